// Breaklines: bounds, nearest point, crossing check and the breakline file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/BreakLines.h"
#include "meshcraft/PlanarGeometry.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;
using grdtest::TempDir;

namespace {

// Vertices go in through AddDatum in list order, which fixes the direction of the line and the
// vertex numbers the tests refer to.
CBreakLine Line(std::initializer_list<CDatum> vertices) {
  CBreakLine b;
  for (const CDatum& v : vertices) b.AddDatum(v);
  return b;
}

}  // namespace

TEST(BreakLine, BoundsFollowTheVertices) {
  CBreakLine empty;
  // Without vertices the minimum is the largest double, the neutral start of a running minimum.
  EXPECT_EQ(empty.XMin(), 1.7976931348623157e308);
  // All coordinates are negative on purpose: a maximum that started from 0 would stay at 0 instead
  // of reaching -3 and -1.
  CBreakLine b = Line({CDatum(-5, -1, 0), CDatum(-3, -7, 0), CDatum(-9, -2, 0)});
  EXPECT_EQ(b.XMin(), -9);
  EXPECT_EQ(b.XMax(), -3);
  EXPECT_EQ(b.YMin(), -7);
  EXPECT_EQ(b.YMax(), -1);
}

TEST(BreakLine, Representative) {
  const CAnisotropy iso(0, 1);
  CBreakLine b = Line({CDatum(0, 0, 1, 0, 7), CDatum(10, 0, 3, 0, 0)});
  // x = 15 lies past the last vertex, so the nearest point stops at (10, 0) and takes that
  // vertex's z of 3.
  CDatum beyond = b.Representative(RPoint(15, 2), iso);
  EXPECT_EQ(beyond.X(), 10);
  EXPECT_EQ(beyond.Y(), 0);
  EXPECT_EQ(beyond.Z(), 3);
  EXPECT_LT(beyond.ID(), 0);
  // (5, 4) projects to the middle of the segment, so z is interpolated: 1 + 0.5 * (3 - 1) = 2. An
  // interpolated point gets status 0, although vertex 0 has status 7.
  CDatum middle = b.Representative(RPoint(5, 4), iso);
  EXPECT_DOUBLE_EQ(middle.X(), 5);
  EXPECT_DOUBLE_EQ(middle.Z(), 2);
  EXPECT_EQ(middle.ID(), beyond.ID() - 1);  // strictly decreasing IDs
  EXPECT_EQ(middle.Status(), 0);
  CDatum before = b.Representative(RPoint(-3, 0), iso);
  EXPECT_EQ(before.Status(), 7);  // vertex 0 itself, with its status
  // A single vertex forms no segment, yet it must still be returned, again under a negative ID.
  CBreakLine single = Line({CDatum(2, 2, 9)});
  CDatum s = single.Representative(RPoint(0, 0), iso);
  EXPECT_EQ(s.Z(), 9);
  EXPECT_LT(s.ID(), 0);
  // With no vertices there is no nearest point. This is reported as std::out_of_range, not as the
  // int thrown for internal errors.
  EXPECT_THROW(CBreakLine().Representative(RPoint(0, 0), iso), std::out_of_range);
}

// Two breaklines may meet at an end point they share, but an end that rests on the interior of the
// other counts as a crossing. Each case puts one pair in a fresh set.
TEST(BreakLines, CrossingCheck) {
  struct Case {
    const char* what;
    CBreakLine a, b;
    bool valid;
  };
  const Case cases[] = {
      {"disjoint", Line({CDatum(0, 0, 0), CDatum(1, 0, 0)}), Line({CDatum(0, 1, 0), CDatum(1, 1, 0)}), true},
      {"crossing", Line({CDatum(0, 0, 0), CDatum(2, 2, 0)}), Line({CDatum(0, 2, 0), CDatum(2, 0, 0)}), false},
      {"shared end", Line({CDatum(0, 0, 0), CDatum(1, 1, 0)}), Line({CDatum(1, 1, 0), CDatum(2, 0, 0)}), true},
      {"end on interior", Line({CDatum(0, 0, 0), CDatum(2, 0, 0)}), Line({CDatum(1, 0, 0), CDatum(1, 5, 0)}), false},
  };
  for (const Case& c : cases) {
    CBreakLines lines;
    lines.Lines() = {c.a, c.b};
    EXPECT_EQ(lines.IsValid(), c.valid) << c.what;
  }
  CBreakLines self;  // a breakline may cross itself
  // The first and third segments cross at (1, 1); only crossings between different breaklines make
  // a set invalid.
  self.Lines().push_back(Line({CDatum(0, 0, 0), CDatum(2, 2, 0), CDatum(2, 0, 0), CDatum(0, 2, 0)}));
  EXPECT_TRUE(self.IsValid());
  EXPECT_TRUE(CBreakLines().IsValid());
  EXPECT_EQ(self.GetVertexCount(), 4);
}

TEST(BreakLines, LoadsAFileMadeByHand) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("b.bln");
  // One file mixes CRLF, LF and lone CR line ends, and comma, space and tab separators. Text after
  // the count or after the third number is ignored, and the last line needs no terminator.
  grdtest::WriteBytes(path, "2\r\n0,0,1\r\n10,0,3\r\n3 extra\n1 1 1\n2,2,2,\"a,b\"\r3\t3\t3 junk");
  CBreakLines lines;
  ASSERT_TRUE(lines.LoadFromFile(path.c_str()));
  ASSERT_EQ(lines.GetCount(), 2);
  const CBreakLine& a = lines.Lines()[0];
  EXPECT_EQ(a.Vertices().size(), 2u);
  EXPECT_EQ(a.XMin(), 0);
  EXPECT_EQ(a.XMax(), 10);
  EXPECT_EQ(a.YMin(), 0);
  EXPECT_EQ(a.YMax(), 0);
  EXPECT_EQ(a.Vertices()[1].Z(), 3);
  EXPECT_EQ(lines.Lines()[1].Vertices().size(), 3u);
  EXPECT_TRUE(rec->Errors().empty());
  ASSERT_TRUE(lines.LoadFromFile(path.c_str()));  // loading appends
  EXPECT_EQ(lines.GetCount(), 4);
}

TEST(BreakLines, FileCasesTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    int lines;         // breaklines in the set afterwards
    int id;            // 0 = no report
    std::string text;  // message with "%s" for the path
  };
  const Case cases[] = {
      {"count 3.9 reads as 3", "3.9\n0 0 0\n1 1 1\n2 2 2\n", true, 1, 0, ""},
      {"count 1", "1\n0 0 0\n", false, 0, 25055, "Bad format in line 1 of file %s"},
      {"negative count", "-4\n0 0 0\n", false, 0, 25055, "Bad format in line 1 of file %s"},
      {"non-numeric count", "two\n0 0 0\n0 0 0\n", false, 0, 25055, "Bad format in line 1 of file %s"},
      {"count beyond int", "99999999999\n0 0 0\n", false, 0, 25055, "Bad format in line 1 of file %s"},
      {"huge count", "2000000000\n0 0 0\n0 0 0\n", false, 0, 25055, "Bad format in line 4 of file %s"},
      {"missing z", "2\n0 0 0\n5,6\n", false, 0, 25056, "Missing Z coordinate, File %s, Line 3"},
      {"single number", "2\n5\n1 1 1\n", false, 0, 25055, "Bad format in line 2 of file %s"},
      {"short file", "2\n0 0 0\n", false, 0, 25055, "Bad format in line 3 of file %s"},
      {"blank line at the end", "2\n0 0 0\n1 1 1\n\n", false, 1, 25055, "Bad format in line 4 of file %s"},
      {"second breakline bad", "2\n0 0 0\n1 1 1\n2\n0 0\n", false, 1, 25056, "Missing Z coordinate, File %s, Line 5"},
      {"empty file", "", false, 0, 25055, "Bad format in line 1 of file %s"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps the error count below from including reports of earlier
    // cases.
    ScopedRecorder rec;
    TempDir dir;
    std::string path = dir.File("case.bln");
    grdtest::WriteBytes(path, c.bytes);
    CBreakLines lines;
    EXPECT_EQ(lines.LoadFromFile(path.c_str()), c.ok) << c.what;
    EXPECT_EQ(lines.GetCount(), c.lines) << c.what;
    auto errors = rec->Errors();
    if (c.id == 0) {
      EXPECT_TRUE(errors.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].id, c.id) << c.what;
    std::string expected = c.text;
    // The message is compared whole, so the two characters of the placeholder give way to this
    // case's temporary path.
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(errors[0].text, expected) << c.what;
  }
}

TEST(BreakLines, MissingFileAndUnwritablePath) {
  ScopedRecorder rec;
  TempDir dir;
  CBreakLines lines;
  std::string missing = dir.File("none.bln");
  EXPECT_FALSE(lines.LoadFromFile(missing.c_str()));
  // The set needs a breakline here: saving an empty one succeeds without touching the path, so the
  // open error would not occur.
  lines.Lines().push_back(Line({CDatum(0, 0, 0), CDatum(1, 1, 1)}));
  std::string bad = dir.File("no/such/dir.bln");
  EXPECT_FALSE(lines.SaveToFile(bad.c_str()));
  auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text, "Unable to find " + missing);
  EXPECT_EQ(errors[1].text, "Unable to open " + bad);
}

// The input is already in the form the writer produces: commas, CRLF and exponents of three
// digits, as in 1e+020. Any change in number formatting shows up as a byte difference.
TEST(BreakLines, SaveRoundTripIsByteExact) {
  TempDir dir;
  std::string in = dir.File("in.bln"), out = dir.File("out.bln");
  const std::string bytes =
      "2\r\n0,0,1\r\n10.5,-2.25,3\r\n"
      "3\r\n1e+020,0.1,-7\r\n123456.789,2.5e-007,0\r\n1,2,3\r\n";
  grdtest::WriteBytes(in, bytes);
  CBreakLines lines;
  ASSERT_TRUE(lines.LoadFromFile(in.c_str()));
  ASSERT_TRUE(lines.SaveToFile(out.c_str()));
  EXPECT_EQ(grdtest::ReadBytes(out), bytes);
}

TEST(BreakLines, SavingAnEmptySetWritesNothing) {
  TempDir dir;
  std::string path = dir.File("keep.bln");
  grdtest::WriteBytes(path, "old");
  // The save returns true and leaves the old contents alone; it does not truncate the file.
  EXPECT_TRUE(CBreakLines().SaveToFile(path.c_str()));
  EXPECT_EQ(grdtest::ReadBytes(path), "old");
}

TEST(BreakLines, ProgressAndCancel) {
  ScopedRecorder rec;
  TempDir dir;
  std::string path = dir.File("p.bln");
  grdtest::WriteBytes(path, "2\n0 0 0\n1 1 1\n2\n0 0 0\n1 1 1\n");
  // Zero lets no progress fraction pass before the recorder cancels. The load then returns false
  // with the first of the two breaklines kept, and a cancel is not reported as an error.
  rec->cancelAfterFractions = 0;
  CBreakLines lines;
  EXPECT_FALSE(lines.LoadFromFile(path.c_str()));
  EXPECT_EQ(lines.GetCount(), 1);  // read before the cancel
  EXPECT_TRUE(rec->Errors().empty());
  EXPECT_EQ(rec->events[0].text, "Reading breakline file...");
  EXPECT_EQ(rec->events[0].flags, 3);
}
