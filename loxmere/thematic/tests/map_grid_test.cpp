// The grid of the grid-based records: its archive record (a hand-made
// fixture), round trips, shared nodes after assignment, damaged records.
#include <gtest/gtest.h>

#include "thematic/MapGrid.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks the grid's archive record and the sharing of its nodes. GridRecord builds the bytes by
// hand, and the tests read them into a CMapGrid, compare the fields and partly write them back.
// Damaged variants are made by cutting or replacing the end of such a record.
class MapGrid : public ThematicFixture {};

// Order of the record: columns, rows, the limits of x, y and z, the two spacings, the file format,
// the name with its length in one byte, a byte telling whether nodes follow, the nodes row by row,
// and the faults. The spacings 1 and 10 fit only the 3 by 2 grid: (3 - 1) / 2 and (20 - 10) / 1.
Bytes GridRecord(int columns, int rows, bool nodes, int faults) {
  Bytes b;
  Put32(b, static_cast<unsigned long>(columns));
  Put32(b, static_cast<unsigned long>(rows));
  for (double v : {1.0, 3.0, 10.0, 20.0, 0.0, 9.0}) PutDouble(b, v);
  PutDouble(b, 1.0);
  PutDouble(b, 10.0);
  Put32(b, 1);
  Put8(b, 6);
  for (char c : std::string("a.grid")) Put8(b, static_cast<unsigned char>(c));
  Put8(b, nodes ? 1 : 0);
  if (nodes)
    for (int i = 0; i < rows * columns; ++i) PutDouble(b, i * 1.5);
  Put32(b, static_cast<unsigned long>(faults));
  for (int f = 0; f < faults; ++f) {
    Put32(b, 3);
    for (int v = 0; v < 3; ++v) {
      PutDouble(b, f + v);
      PutDouble(b, -f - v);
    }
  }
  return b;
}

TEST_F(MapGrid, RecordReadsSizeLimitsNodesAndFaults) {
  CMapGrid g;
  size_t left = LoadBytes(GridRecord(3, 2, true, 2), [&](CArchive& ar) { g.Serialize(ar); });
  EXPECT_EQ(0u, left);
  EXPECT_EQ(3, g.GetNCol());
  EXPECT_EQ(2, g.GetNRow());
  EXPECT_EQ(1.0, g.GetXMin());
  EXPECT_EQ(3.0, g.GetXMax());
  EXPECT_EQ(10.0, g.GetYMin());
  EXPECT_EQ(20.0, g.GetYMax());
  // Read from the header and not computed, as the largest node is only 7.5.
  EXPECT_EQ(9.0, g.GetZMax());
  EXPECT_EQ(1, g.GetFileFormat());
  EXPECT_STREQ("a.grid", g.GetFileName());
  ASSERT_TRUE(g.HasNodes());
  EXPECT_EQ(0.0, g.GetNode(0, 0));
  // Row 1, column 2 is node 1 * 3 + 2 = 5, and 5 * 1.5 = 7.5.
  EXPECT_EQ(7.5, g.GetNode(1, 2));
  ASSERT_EQ(2, g.GetFaults().GetPolylineCount());
  EXPECT_EQ(3.0, g.GetFaults().GetPolyline(1)[2].x);
  EXPECT_EQ(-3.0, g.GetFaults().GetPolyline(1)[2].y);
  // Written back, the record is the fixture again (spacings as computed).
  EXPECT_EQ(GridRecord(3, 2, true, 2), StoreBytes([&](CArchive& ar) { g.Serialize(ar); }));
}

TEST_F(MapGrid, EmptyGridRoundTrips) {
  CMapGrid g;
  Bytes first = StoreBytes([&](CArchive& ar) { g.Serialize(ar); });
  CMapGrid back;
  // Gives the target nodes first, so that loading an empty grid has to remove them.
  back.Allocate(2, 2);
  LoadBytes(first, [&](CArchive& ar) { back.Serialize(ar); });
  EXPECT_FALSE(back.HasNodes());
  EXPECT_EQ(0, back.GetNRow());
  EXPECT_EQ(first, StoreBytes([&](CArchive& ar) { back.Serialize(ar); }));
}

// The size is kept although no nodes are there, so a caller has to ask HasNodes and not rely on
// the row and column counts.
TEST_F(MapGrid, RecordWithoutNodesKeepsItsHeader) {
  CMapGrid g;
  LoadBytes(GridRecord(40, 30, false, 0), [&](CArchive& ar) { g.Serialize(ar); });
  EXPECT_FALSE(g.HasNodes());
  EXPECT_EQ(40, g.GetNCol());
  EXPECT_EQ(30, g.GetNRow());
}

TEST_F(MapGrid, DamagedRecordsAreRefusedAndLeaveAnEmptyGrid) {
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  };
  Bytes cut = GridRecord(3, 2, true, 0);
  // Takes off the 4 bytes of the fault count and the last two of the six nodes.
  cut.resize(cut.size() - 20);
  Case cases[] = {
      {"zero rows", GridRecord(3, 0, true, 0), CArchiveException::badIndex},
      {"too many columns", GridRecord(40000, 1, true, 0), CArchiveException::badIndex},
      {"nodes beyond the data", cut, CArchiveException::endOfFile},
      {"faults beyond the data", [] {
         Bytes b = GridRecord(1, 1, true, 0);
         // The last 4 bytes are the fault count of 0. They give way to a count of a million with
         // no faults behind it.
         b.resize(b.size() - 4);
         Put32(b, 1000000);
         return b;
       }(), CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    CMapGrid g;
    // Starts with a node, so that the check below shows the old contents gone. Here a failed read
    // empties the object, whereas the level table keeps its levels.
    g.Allocate(1, 1);
    EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(c.bytes, [&](CArchive& ar) { g.Serialize(ar); }); }, c.cause))
        << c.what;
    EXPECT_FALSE(g.HasNodes()) << c.what;
  }
}

TEST_F(MapGrid, AssignmentSharesTheNodesUntilOneIsWritten) {
  CMapGrid a(2, 2);
  a.SetNode(0, 0, 1.0);
  CMapGrid b;
  b = a;
  // Both grids refer to the same nodes. Writing through b gives it nodes of its own first, so a
  // keeps 1.0.
  EXPECT_EQ(2, a.GetRefCount());
  b.SetNode(0, 0, 5.0);
  EXPECT_EQ(1.0, a.GetNode(0, 0));
  EXPECT_EQ(5.0, b.GetNode(0, 0));
}

}  // namespace
