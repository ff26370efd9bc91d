// The grid: shared node blocks, copy on write, limits and validation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "meshcraft/Grid.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

// Each node holds row * 100 + column, so a value names its own position: 203 is row 2, column 3.
// The limits give a spacing of 1 in x and y. The z limits come last because they are computed from
// the nodes just written.
CGrid MakeGrid(int rows, int cols) {
  CGrid g(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g.SetNode(r, c, r * 100 + c);
  g.SetXMin(0);
  g.SetXMax(cols - 1);
  g.SetYMin(0);
  g.SetYMax(rows - 1);
  g.UpdateZLimits();
  return g;
}

}  // namespace

TEST(Grid, InitialState) {
  CGrid g;
  EXPECT_EQ(g.GetFileFormat(), 6);
  EXPECT_EQ(g.GetBlankVal(), 1.70141e38);
  std::uint64_t bits;
  double blank = g.GetBlankVal();
  // Comparing the bit pattern pins the blank value exactly; memcpy reads it without breaking the
  // aliasing rules.
  std::memcpy(&bits, &blank, 8);
  EXPECT_EQ(bits, 0x47DFFFFDBD19D02Cull);
  EXPECT_EQ(g.GetNRow(), 0);
  EXPECT_EQ(g.GetNCol(), 0);
  // A new grid starts with minimum above maximum, an inverted range that marks its limits as
  // empty.
  EXPECT_EQ(g.GetXMin(), 3.4028234663852886e38);
  EXPECT_EQ(g.GetZMax(), -3.4028234663852886e38);
  EXPECT_EQ(g.GetData(), nullptr);
  EXPECT_STREQ(g.GetFileName(), "");
  EXPECT_EQ(g.GetRotation(), 0.0);
}

TEST(Grid, CopiesShareOneBlockUntilWritten) {
  CGrid a = MakeGrid(3, 4);
  CGrid b(a);
  EXPECT_EQ(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetRefCount(), 2);
  // The first write to a shared block gives b a block of its own, which is why both counts below
  // are back at 1 and a still reads 102.
  b.SetNode(1, 2, -5.0);
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetNode(1, 2), 102.0);
  EXPECT_EQ(b.GetNode(1, 2), -5.0);
  EXPECT_EQ(b.GetNode(2, 3), 203.0);  // all other nodes copied
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(b.GetRefCount(), 1);
}

TEST(Grid, WriteToAPrivateBlockIsInPlace) {
  CGrid a = MakeGrid(2, 2);
  const double* before = a.GetData();
  // With a count of 1 nobody else can see the write, so no copy is made and the pointer stays the
  // same.
  a.SetNode(0, 0, 9.0);
  EXPECT_EQ(a.GetData(), before);
  EXPECT_EQ(a.GetNode(0, 0), 9.0);
}

TEST(Grid, AssignmentCopiesTheHeaderAndSharesTheNodes) {
  CGrid a = MakeGrid(2, 3);
  a.SetFileName("surface.grd");
  a.SetRotation(12.5);
  a.SetBlankVal(99.0);
  a.SetFileFormat(2);
  CFaults f;
  f.AddPolyline({{0, 0}, {1, 1}});
  a.SetFaults(f);
  CGrid b;
  b = a;
  EXPECT_EQ(b.GetRefCount(), 2);
  EXPECT_STREQ(b.GetFileName(), "surface.grd");
  EXPECT_EQ(b.GetRotation(), 12.5);
  EXPECT_EQ(b.GetBlankVal(), 99.0);
  EXPECT_EQ(b.GetFileFormat(), 2);
  EXPECT_TRUE(b.GetFaults() == f);
  EXPECT_EQ(b.GetNRow(), 2);
  EXPECT_EQ(b.GetNCol(), 3);
  EXPECT_FALSE(b.StatisticsValid());
  // Assigning over a grid releases its old block.
  CGrid c = MakeGrid(2, 2);
  // The block is now held by a, b and c, hence the count of 3.
  c = a;
  EXPECT_EQ(a.GetRefCount(), 3);
}

TEST(Grid, SelfAssignmentKeepsTheNodes) {
  CGrid a = MakeGrid(3, 3);
  const double* before = a.GetData();
  CGrid& alias = a;
  // An assignment that released its old block before taking the new one would free the very nodes
  // it is about to share. The pointer, the count and the values must all survive.
  a = alias;
  EXPECT_EQ(a.GetData(), before);
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(a.GetNode(2, 2), 202.0);
  a.Copy(a);
  EXPECT_EQ(a.GetNode(1, 1), 101.0);
}

TEST(Grid, LastOwnerFreesTheBlock) {
  // The first owner lives on the heap so that it can be destroyed while b still refers to the
  // block; b must then be left as the only owner.
  CGrid* a = new CGrid(MakeGrid(2, 2));
  CGrid b(*a);
  delete a;
  EXPECT_EQ(b.GetRefCount(), 1);
  EXPECT_EQ(b.GetNode(1, 1), 101.0);
  b.FreeMatrix();
  EXPECT_EQ(b.GetData(), nullptr);
}

// Each side must lie in 1 to 32767. A size outside that range throws the int 25001 and leaves the
// grid without a block.
TEST(Grid, AllocateOutsideTheLimitsThrowsTheInternalError) {
  ScopedRecorder rec;
  const int cases[][2] = {{0, 5}, {5, 0}, {5, 32768}, {32768, 5}, {-1, 1}};
  for (const auto& c : cases) {
    CGrid g;
    try {
      g.Allocate(c[0], c[1]);
      FAIL() << c[0] << " x " << c[1];
    } catch (int id) {
      EXPECT_EQ(id, 25001);
    }
    EXPECT_EQ(g.GetData(), nullptr);
  }
  // Every refused size also reports one error through the callback before the exception arrives,
  // so the counts match.
  EXPECT_EQ(rec->Errors().size(), std::size(cases));
}

TEST(Grid, AllocateKeepsGeometryAndGivesAPrivateBlock) {
  CGrid a = MakeGrid(2, 2);
  CGrid b(a);
  // Allocating on a sharer drops its reference instead of resizing the common block, so a keeps
  // its nodes. The limits are not rescaled: xMax is still 1 from the two-column grid, and a caller
  // must set it for the five new columns.
  b.Allocate(4, 5);
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(b.GetRefCount(), 1);
  EXPECT_EQ(b.GetNRow(), 4);
  EXPECT_EQ(b.GetNCol(), 5);
  EXPECT_EQ(b.GetXMax(), 1.0);
}

TEST(Grid, BlankValueIsTheThreshold) {
  CGrid g = MakeGrid(1, 3);
  g.SetNode(0, 0, g.GetBlankVal());
  // A node is blank when its value is at or above the blank value. The next double below it is
  // therefore still data, while 2e38 is blank too.
  g.SetNode(0, 1, std::nextafter(g.GetBlankVal(), 0.0));
  EXPECT_TRUE(g.IsBlanked(0, 0));
  EXPECT_FALSE(g.IsBlanked(0, 1));
  double z = 0;
  // The form with an output argument tells by its result whether the node holds data.
  EXPECT_FALSE(g.GetNode(0, 0, z));
  EXPECT_TRUE(g.GetNode(0, 2, z));
  EXPECT_EQ(z, 2.0);
  g.BlankNode(0, 2);
  EXPECT_TRUE(g.IsBlanked(0, 2));
  EXPECT_TRUE(g.IsBlanked(2e38));
}

TEST(Grid, NodeLayoutIsRowMajorAfterTheCount) {
  CGrid g = MakeGrid(3, 4);
  const double* p = g.GetData();
  EXPECT_EQ(p[1 * 4 + 3], 103.0);
  // The reference count is a 32-bit integer that starts 8 bytes before the first node, so code
  // that changes the block layout must keep that distance.
  const std::int32_t* count = reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(p) - 8);
  EXPECT_EQ(*count, 1);
}

TEST(Grid, UpdateZLimitsSkipsBlanks) {
  CGrid g = MakeGrid(2, 2);
  // The blanked node held 101, the largest value; the maximum must fall to 100, from node (1, 0).
  g.BlankNode(1, 1);
  g.UpdateZLimits();
  EXPECT_EQ(g.GetZMin(), 0.0);
  EXPECT_EQ(g.GetZMax(), 100.0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) g.BlankNode(r, c);
  // With no data left the limits return to the inverted empty range.
  g.UpdateZLimits();
  EXPECT_EQ(g.GetZMin(), 3.4028234663852886e38);
  EXPECT_EQ(g.GetZMax(), -3.4028234663852886e38);
}

TEST(Grid, Spacing) {
  CGrid g = MakeGrid(3, 5);
  // Five columns have four intervals, so 8 / 4 gives a spacing of 2. A single column has no
  // interval, and reversed limits no usable one; both yield 0 and not a division by zero or a
  // negative step.
  g.SetXMax(8);
  EXPECT_EQ(g.GetXSize(), 2.0);
  EXPECT_EQ(g.GetYSize(), 1.0);
  CGrid one = MakeGrid(3, 1);
  EXPECT_EQ(one.GetXSize(), 0.0);
  g.SetXMax(-1);
  EXPECT_EQ(g.GetXSize(), 0.0);
}

TEST(Grid, ValidateAllBlankReportsZLimitsWithTheFileName) {
  ScopedRecorder rec;
  CGrid g = MakeGrid(3, 3);
  g.SetFileName("blank.grd");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g.BlankNode(r, c);
  g.UpdateZLimits();
  // The x and y limits are in order here, so the inverted z limits are the first check to fail.
  EXPECT_FALSE(g.Validate(0x38));
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, GRD_CB_ERROR);
  EXPECT_EQ(errors[0].id, 25011);
  EXPECT_EQ(errors[0].text, "blank.grd: zMin >= zMax");
  // Reading the last error also clears it, so the second call returns 0.
  EXPECT_EQ(GetLastError(), 25011u);
  EXPECT_EQ(GetLastError(), 0u);
}

// Flag 8 checks the dimensions and 0x10 the x and y limits. Validation stops at its first failure,
// so a grid with both axes reversed reports x alone.
TEST(Grid, ValidateChecksInOrder) {
  struct Case {
    const char* what;
    int rows, cols;
    double xMin, xMax, yMin, yMax;
    int flags;
    int id;  // 0 = passes
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Comparisons with NaN are false, so a NaN limit does not count as reversed. Minus infinity is
  // also below 1 but is still refused, so infinite limits are tested separately.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"one row", 1, 4, 0, 3, 0, 1, 8, 25014, "Grid dimensions must be 2 to 10000"},
      {"dims ok", 2, 4, 0, 3, 0, 1, 8, 0, ""},
      {"x reversed", 2, 2, 3, 1, 0, 1, 0x10, 25009, "g.grd: xMin >= xMax"},
      {"x equal", 2, 2, 1, 1, 0, 1, 0x10, 25009, "g.grd: xMin >= xMax"},
      {"x infinite", 2, 2, -inf, 1, 0, 1, 0x10, 25009, "g.grd: xMin >= xMax"},
      {"y reversed", 2, 2, 0, 1, 5, 1, 0x10, 25010, "g.grd: yMin >= yMax"},
      {"x before y", 2, 2, 3, 1, 5, 1, 0x10, 25009, "g.grd: xMin >= xMax"},
      {"nan limit passes", 2, 2, nan, 1, 0, 1, 0x10, 0, ""},
      {"not checked", 2, 2, 3, 1, 5, 1, 0x20, 0, ""},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps the errors of earlier cases out of the count.
    ScopedRecorder rec;
    CGrid g = MakeGrid(c.rows, c.cols);
    g.SetFileName("g.grd");
    g.SetXMin(c.xMin);
    g.SetXMax(c.xMax);
    g.SetYMin(c.yMin);
    g.SetYMax(c.yMax);
    EXPECT_EQ(g.Validate(c.flags), c.id == 0) << c.what;
    auto errors = rec->Errors();
    if (c.id == 0) {
      EXPECT_TRUE(errors.empty()) << c.what;
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.what;
      EXPECT_EQ(errors[0].id, c.id) << c.what;
      EXPECT_EQ(errors[0].text, c.text) << c.what;
    }
  }
}

TEST(Grid, ValidateFlatBlankedAndNaN) {
  ScopedRecorder rec;
  CGrid flat = MakeGrid(2, 2);
  flat.SetFileName("flat.grd");
  // Equal z limits pass flag 0x20 but fail flag 2, which needs some relief to contour.
  flat.SetZMin(5);
  flat.SetZMax(5);
  EXPECT_TRUE(flat.Validate(0x20));
  EXPECT_FALSE(flat.Validate(2));
  CGrid nanGrid = MakeGrid(3, 3);
  // Two bad nodes are planted, and only the first in row order is reported.
  nanGrid.SetNode(2, 1, std::nan(""));
  nanGrid.SetNode(2, 2, std::nan(""));
  EXPECT_FALSE(nanGrid.Validate(1));
  CGrid blanked = MakeGrid(2, 2);
  // Flag 4 judges by the z minimum alone: the nodes themselves still hold ordinary values.
  blanked.SetZMin(blanked.GetBlankVal());
  EXPECT_FALSE(blanked.Validate(4));
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].text, "flat.grd is horizontal-planar. Cannot contour");
  EXPECT_EQ(errors[1].text, "Bad grid node at row 2, col 1");
  EXPECT_EQ(errors[2].text, "Entire grid is blanked.  Cannot plot");
}

TEST(Grid, FileNameIsCutToTheBuffer) {
  CGrid g;
  std::string longName(400, 'n');
  g.SetFileName(longName.c_str());
  // 259 characters and the terminator take 260 bytes.
  EXPECT_EQ(std::strlen(g.GetFileName()), 259u);
}

TEST(Grid, SetNodeWithoutABlockIsAnInternalError) {
  ScopedRecorder rec;
  CGrid g;
  EXPECT_THROW(g.SetNode(0, 0, 1.0), int);
}

// Both outcomes are accepted, as they depend on the machine. 32767 * 32767 nodes of 8 bytes are
// 8589410312 bytes, or 8191.50 MB. That is more than 32 bits can hold, so a size computed in 32
// bits would show up as a wrong figure in the message.
TEST(Grid, LargestAllocationSucceedsOrReportsItsFullSize) {
  ScopedRecorder rec;
  CGrid g;
  try {
    g.Allocate(32767, 32767);
    EXPECT_EQ(g.GetRefCount(), 1);  // the block is not touched, so this is cheap
    g.FreeMatrix();
  } catch (int id) {
    EXPECT_EQ(id, 25008);
    ASSERT_EQ(rec->Errors().size(), 1u);
    EXPECT_EQ(rec->Errors()[0].text.substr(0, 54), "Insufficient memory for the requested grid (8191.50 MB");
    EXPECT_EQ(g.GetData(), nullptr);
  }
}
