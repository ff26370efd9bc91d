// Faults and the fault file.
#include <gtest/gtest.h>

#include <string>

#include "meshcraft/FaultPolylines.h"
#include "meshcraft/Faults.h"
#include "meshcraft/Grid.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;
using grdtest::TempDir;

// SetVertexCount sizes one polyline and GetVertexCount sums them all, here 3 + 1 = 4. Vertices
// made by resizing start at zero, which the file reader's cancel case below also relies on.
TEST(Faults, ResizingAndCounts) {
  CFaults f;
  f.SetPolylineCount(2);
  f.SetVertexCount(0, 3);
  f.SetVertexCount(1, 1);
  EXPECT_EQ(f.GetVertexCount(), 4);
  EXPECT_EQ(f.GetPolyline(0)[2].x, 0.0);
  f.GetPolyline(0)[2].x = 5;
  // The copy is taken between the two writes to the same vertex. It must still hold 5 after the
  // source is set to 6, so the two sets share no vertices.
  CFaults copy(f);
  f.GetPolyline(0)[2].x = 6;
  EXPECT_EQ(copy.GetPolyline(0)[2].x, 5);
  f.Empty();
  EXPECT_EQ(f.GetVertexCount(), 0);
  CGrid g;
  // By now f is empty, so the 4 vertices read back through the grid can only come from the copy.
  g.SetFaults(copy);
  EXPECT_EQ(g.GetFaults().GetVertexCount(), 4);
}

// Each row loads one small file and checks the result, the polylines left in the set and the
// reported line. A format error keeps the polylines completed before it and drops the one being
// read: "single number vertex" fails inside its second polyline and leaves only the first.
TEST(Faults, FileCasesTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    std::vector<int> counts;  // vertices per polyline afterwards
    // Lines count from 1. When the file ends too early, the number is one past its last line:
    // "short file" has 3 lines and reports 4.
    int errorLine;            // 0 = no report
  };
  // The count is read as a real number: 2.5 gives 2, while 3.99995 is close enough to give 4.
  // Counts that come to 0 or 1 skip the polyline without an error, but -3, infinity and values
  // beyond int are format errors. A blank line ends reading successfully, so the "zz" after it is
  // not looked at.
  const Case cases[] = {
      {"empty file", "", true, {}, 0},
      {"first line blank", "\n2\n0 0\n1 1\n", true, {}, 0},
      {"count with flag", "2,1\n0,0\n1.5,2\n", true, {2}, 0},
      {"count 3.99995", "3.99995\n0 0\n1 1\n2 2\n3 3\n", true, {4}, 0},
      {"count 2.5", "2.5\n0 0\n1 1\n", true, {2}, 0},
      {"count -0.5 skipped", "-0.5\n2\n0 0\n1 1\n", true, {2}, 0},
      {"one vertex skipped", "1\n5 5\n2\n0 0\n1 1\n", true, {2}, 0},
      {"blank line ends the file", "2\n0 0\n1 1\n   \n2\nzz\n", true, {2}, 0},
      {"single number vertex", "2\n0 0\n1 1\n2\n3 3\n4\n", false, {2}, 6},
      {"word as header", "2\n0 0\n1 1\nabc\n", false, {2}, 4},
      {"short file", "3\n0 0\n1 1\n", false, {}, 4},
      {"negative count", "-3\n0 0\n", false, {}, 1},
      {"count beyond int", "3e9\n0 0\n", false, {}, 1},
      {"count beyond the file", "1000000000\n0 0\n1 1\n", false, {}, 4},
      {"non-finite count", "inf\n0 0\n", false, {}, 1},
  };
  for (const Case& c : cases) {
    // A new recorder for each row keeps one row's error out of the next row's count.
    ScopedRecorder rec;
    TempDir dir;
    std::string path = dir.File("case.bln");
    grdtest::WriteBytes(path, c.bytes);
    CFaults f;
    f.SetPolylineCount(3);  // replaced by the load
    EXPECT_EQ(f.LoadFromFile(path.c_str()), c.ok) << c.what;
    // This has to be an ASSERT, because the loop below indexes the polylines by the expected
    // count.
    ASSERT_EQ(f.GetPolylineCount(), static_cast<int>(c.counts.size())) << c.what;
    for (size_t i = 0; i < c.counts.size(); ++i)
      EXPECT_EQ(f.GetPolyline(static_cast<int>(i)).size(), static_cast<size_t>(c.counts[i])) << c.what;
    auto errors = rec->Errors();
    if (c.errorLine == 0) {
      EXPECT_TRUE(errors.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].id, 25055) << c.what;
    EXPECT_EQ(errors[0].text, "Bad format in line " + std::to_string(c.errorLine) + " of file " + path) << c.what;
  }
}

// Commas and blanks both separate numbers, CR LF ends are accepted, and text after the second
// number of a vertex does not make the load fail.
TEST(Faults, VertexValues) {
  TempDir dir;
  std::string path = dir.File("v.bln");
  grdtest::WriteBytes(path, "2 1\r\n-1.5,2.25\r\n3 4 \"a,b\"\r\n");
  CFaults f;
  ASSERT_TRUE(f.LoadFromFile(path.c_str()));
  ASSERT_EQ(f.GetPolylineCount(), 1);
  EXPECT_EQ(f.GetPolyline(0)[0].x, -1.5);
  EXPECT_EQ(f.GetPolyline(0)[0].y, 2.25);
}

// The input is already in the writer's own form: CR LF ends, comma separators and three-digit
// exponents as in 1e+020. Values such as 123456789.125 would change if the writer kept only six
// significant digits.
TEST(Faults, SaveRoundTripIsByteExact) {
  TempDir dir;
  std::string in = dir.File("in.bln"), out = dir.File("out.bln");
  const std::string bytes = "2\r\n0,0\r\n1e+020,-2.5\r\n3\r\n0.1,0.2\r\n123456789.125,7\r\n-3,1e-300\r\n";
  grdtest::WriteBytes(in, bytes);
  CFaults f;
  ASSERT_TRUE(f.LoadFromFile(in.c_str()));
  ASSERT_TRUE(f.SaveToFile(out.c_str()));
  EXPECT_EQ(grdtest::ReadBytes(out), bytes);
}

// Saving and loading are not symmetric. The single-vertex polyline is written with the count 1,
// and the reader then skips it, so two polylines go out and one comes back.
TEST(Faults, ShortPolylinesAreWrittenButNotReadBack) {
  TempDir dir;
  std::string path = dir.File("s.bln");
  CFaults f;
  f.AddPolyline({{1, 1}});
  f.AddPolyline({{0, 0}, {2, 2}});
  ASSERT_TRUE(f.SaveToFile(path.c_str()));
  EXPECT_EQ(grdtest::ReadBytes(path), "1\r\n1,1\r\n2\r\n0,0\r\n2,2\r\n");
  CFaults back;
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  ASSERT_EQ(back.GetPolylineCount(), 1);
  EXPECT_EQ(back.GetPolyline(0).size(), 2u);
}

TEST(Faults, EmptySetWritesNothingAndMissingFileReports) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("k.bln");
  grdtest::WriteBytes(path, "old");
  // Saving an empty set succeeds without touching the file, so the old contents remain instead of
  // being truncated.
  EXPECT_TRUE(CFaults().SaveToFile(path.c_str()));
  EXPECT_EQ(grdtest::ReadBytes(path), "old");
  CFaults f;
  std::string missing = dir.File("missing.bln");
  EXPECT_FALSE(f.LoadFromFile(missing.c_str()));
  ASSERT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].id, 25003);
  EXPECT_EQ(rec->Errors()[0].text, "Unable to find " + missing);
}

TEST(Faults, CancelKeepsWhatWasRead) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("c.bln");
  std::string bytes = "2\n0 0\n1 1\n150\n";
  // Each x equals its vertex number, so the values show exactly where reading stopped.
  for (int i = 0; i < 150; ++i) bytes += std::to_string(i) + " 1\n";
  grdtest::WriteBytes(path, bytes);
  rec->cancelAfterFractions = 2;  // at vertex 100 of the second polyline
  CFaults f;
  EXPECT_FALSE(f.LoadFromFile(path.c_str()));
  ASSERT_EQ(f.GetPolylineCount(), 2);
  // The polyline has its full size before its vertices are read. After the cancel, vertices 0 to
  // 99 hold file data and the rest are still zero, unlike a format error, which drops the
  // unfinished polyline.
  ASSERT_EQ(f.GetPolyline(1).size(), 150u);
  EXPECT_EQ(f.GetPolyline(1)[99].x, 99);
  EXPECT_EQ(f.GetPolyline(1)[100].x, 0);
  // A cancel makes the load return false but is not reported as an error, so callers cannot take
  // false to mean that a message was shown.
  EXPECT_TRUE(rec->Errors().empty());
  EXPECT_EQ(rec->events[0].text, "Reading BLN file...");
}

// Empty and single-vertex polylines are kept in place, so an index into the result matches the
// index in the fault set.
TEST(Faults, MakeFaultPolylinesKeepsEverything) {
  CFaults f;
  f.AddPolyline({{1, 2}, {3, 4}});
  f.AddPolyline({});
  f.AddPolyline({{5, 6}});
  FaultPolylines p = MakeFaultPolylines(f);
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(p[0].size(), 2u);
  EXPECT_EQ(p[0][1].x, 3);
  EXPECT_EQ(p[0][1].y, 4);
  EXPECT_TRUE(p[1].empty());
  EXPECT_EQ(p[2][0].y, 6);
}
