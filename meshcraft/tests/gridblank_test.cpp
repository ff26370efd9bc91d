// Blanking a grid by the polygons of a blanking file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "meshcraft/GridBlank.h"
#include "meshcraft/Grid.h"
#include "grid_fixtures.h"
#include "test_support.h"
#include "win/crt.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

typedef std::set<std::pair<int, int>> NodeSet;  // (row, col)

// 11 x 11 nodes over 0..10 in x and y: node (r, c) lies at x = c, y = r.
CGrid MakeGrid() {
  return grdtest::FunctionGrid(11, 11, [](int r, int c) { return r * 100.0 + c; });
}

NodeSet Blanked(const CGrid& g) {
  NodeSet s;
  for (int r = 0; r < g.GetNRow(); ++r)
    for (int c = 0; c < g.GetNCol(); ++c)
      if (g.IsBlanked(r, c)) s.insert({r, c});
  return s;
}

NodeSet Rect(int r0, int r1, int c0, int c1) {
  NodeSet s;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) s.insert({r, c});
  return s;
}

class GridBlankTest : public ::testing::Test {
 protected:
  // Blanks a fresh grid by a file of the given text.
  NodeSet Blank(const std::string& text, bool expected = true) {
    grid = MakeGrid();
    path = dir.File("blank.bln");
    grdtest::WriteBytes(path, text);
    EXPECT_EQ(BlankGrid(grid, path.c_str()), expected) << text;
    return Blanked(grid);
  }
  grdtest::TempDir dir;
  std::string path;
  CGrid grid;
};

// The square 2..8 x 2..8 as a closed ring of five vertices.
const char* kSquareClosed = "5 1\r\n2 2\r\n8 2\r\n8 8\r\n2 8\r\n2 2\r\n";

// Inside: 2 < y < 8 (the bottom and top edges touch the scan lines of rows 2
// and 8 without crossing them) and 2 < x <= 8 (a crossing must lie strictly
// left of the node).
const NodeSet kSquareInside = Rect(3, 7, 3, 8);

}  // namespace

TEST_F(GridBlankTest, AnOpenPolygonIsClosed) {
  EXPECT_EQ(Blank(kSquareClosed), kSquareInside);
  EXPECT_EQ(Blank("4 1\n2 2\n8 2\n8 8\n2 8\n"), kSquareInside);
  EXPECT_EQ(Blank("4 1\r2 2\r8 2\r8 8\r2 8"), kSquareInside);  // CR line ends, no final line end
  EXPECT_EQ(Blank("4, 1\n2,2\n8 , 2\n8,8\n2,8,\"x,y\"\n"), kSquareInside);
}

TEST_F(GridBlankTest, InsideAndOutsideAreComplementary) {
  const NodeSet inside = Blank(kSquareClosed);
  const NodeSet outside = Blank("5 0\n2 2\n8 2\n8 8\n2 8\n2 2\n");
  EXPECT_EQ(outside.size() + inside.size(), 121u);
  for (const auto& node : inside) EXPECT_EQ(outside.count(node), 0u);
  EXPECT_EQ(Blank("5 2\n2 2\n8 2\n8 8\n2 8\n2 2\n"), NodeSet());
  EXPECT_EQ(Blank("5 7.9\n2 2\n8 2\n8 8\n2 8\n2 2\n"), NodeSet());
  EXPECT_EQ(Blank("5 1.9\n2 2\n8 2\n8 8\n2 8\n2 2\n"), kSquareInside);  // the flag is truncated
}

// Where the boundary touches a scan line at a vertex without crossing it, the
// nodes of that line are classified as if the vertex were not there.
TEST_F(GridBlankTest, VerticesOnScanLines) {
  // A notch from the top down to (5, 5), a local bottom of the boundary.
  const NodeSet notch = Blank("7 1\n1 1\n9 1\n9 9\n6 9\n5 5\n4 9\n1 9\n");
  NodeSet row5, row7;
  for (const auto& n : notch) {
    if (n.first == 5) row5.insert(n);
    if (n.first == 7) row7.insert(n);
  }
  EXPECT_EQ(row5, Rect(5, 5, 2, 9));  // (5, 5) itself is inside
  NodeSet expected7 = Rect(7, 7, 2, 4);
  for (const auto& n : Rect(7, 7, 6, 9)) expected7.insert(n);
  EXPECT_EQ(row7, expected7);

  // A local top at (5, 5): the scan line through it has no node inside.
  const NodeSet triangle = Blank("3 1\n1 1\n5 5\n9 1\n");
  for (const auto& n : triangle) EXPECT_LT(n.first, 5);
  NodeSet row3;
  for (const auto& n : triangle)
    if (n.first == 3) row3.insert(n);
  EXPECT_EQ(row3, Rect(3, 3, 4, 7));  // crossings at x = 3 and x = 7

  // A vertex in the middle of an edge, where the boundary crosses: counted once.
  EXPECT_EQ(Blank("5 1\n2 2\n8 2\n8 8\n2 8\n2 5\n"), kSquareInside);
  // A horizontal run on a scan line between a rise and a fall: a touch.
  const NodeSet hat = Blank("6 1\n1 1\n3 5\n6 5\n8 1\n8 0.5\n1 0.5\n");
  for (const auto& n : hat) EXPECT_LT(n.first, 5);
}

TEST_F(GridBlankTest, PolygonsApplyInFileOrderAndBlanksStay) {
  const NodeSet both = Blank(std::string(kSquareClosed) + "4 1\n0.5 0.5\n3.5 0.5\n3.5 3.5\n0.5 3.5\n");
  NodeSet expected = kSquareInside;
  for (const auto& n : Rect(1, 3, 1, 3)) expected.insert(n);
  EXPECT_EQ(both, expected);
  // A later "outside" polygon blanks around itself, the earlier blanks stay.
  const NodeSet later = Blank(std::string(kSquareClosed) + "4 0\n4.5 4.5\n9.5 4.5\n9.5 9.5\n4.5 9.5\n");
  EXPECT_EQ(later.size(), 121u - 25u + Rect(5, 7, 5, 8).size());
}

TEST_F(GridBlankTest, ZLimitsAreUpdated) {
  Blank("4 0\n-1 -1\n7.5 -1\n7.5 7.5\n-1 7.5\n");
  EXPECT_EQ(grid.GetZMax(), 707.0);
  EXPECT_EQ(grid.GetZMin(), 0.0);
  Blank("");  // an empty file blanks nothing
  EXPECT_EQ(grid.GetZMax(), 1010.0);
}

TEST_F(GridBlankTest, BadFilesAreRefusedWithTheirLine) {
  const struct {
    std::string text;
    long line;
  } cases[] = {
      {"1 1\n0 0\n", 1},                                    // fewer than 2 vertices
      {"4 -1\n0 0\n1 0\n1 1\n0 1\n", 1},                    // negative flag
      {"4\n0 0\n1 0\n1 1\n0 1\n", 1},                       // one number
      {"corner 1\n", 1},                                    // no number
      {"\n4 1\n0 0\n1 0\n1 1\n0 1\n", 1},                   // blank header line
      {"2147483648 1\n0 0\n1 1\n", 1},                      // count beyond int
      {"4 2147483648\n0 0\n1 0\n1 1\n0 1\n", 1},            // flag beyond int
      {"nan 1\n0 0\n1 1\n", 1},                             // not a count
      {"2000000000 1\n0 0\n1 1\n2 2\n", 5},                 // huge count, missing vertex
      {"2147483647 1\n0 0\n", 3},                           // largest count
      {"3 1\n0 0\n1\n1 1\n", 3},                            // vertex with one number
      {std::string(kSquareClosed) + "3 1\n0 0\n1 x\n", 9},  // after a good polygon
      {"4 1\n" + std::string(300, ' ') + "2 2\n8 2\n8 8\n2 8\n", 2},  // 255 characters a line
  };
  for (const auto& k : cases) {
    ScopedRecorder rec;
    Blank(k.text, false);
    ASSERT_EQ(rec->Errors().size(), 1u) << k.text;
    EXPECT_EQ(rec->Errors()[0].id, 25055);
    EXPECT_EQ(rec->Errors()[0].text, "Bad format in line " + std::to_string(k.line) + " of file " + path) << k.text;
  }
  // Polygons before the bad line have been applied.
  ScopedRecorder rec;
  EXPECT_EQ(Blank(std::string(kSquareClosed) + "3 1\n0 0\n1 x\n", false), kSquareInside);
}

TEST_F(GridBlankTest, MissingFileAndInvalidGrid) {
  ScopedRecorder rec;
  grid = MakeGrid();
  const std::string missing = dir.File("none.bln");
  EXPECT_FALSE(BlankGrid(grid, missing.c_str()));
  ASSERT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].id, 25003);
  EXPECT_EQ(rec->Errors()[0].text, "Unable to find " + missing);

  grdtest::WriteBytes(dir.File("ok.bln"), kSquareClosed);
  CGrid stale = MakeGrid();
  stale.SetZMin(CGrid::kEmptyMin);
  stale.SetZMax(CGrid::kEmptyMax);
  EXPECT_FALSE(BlankGrid(stale, dir.File("ok.bln").c_str()));
  EXPECT_EQ(rec->Errors().back().id, 25011);
  EXPECT_TRUE(Blanked(stale).empty());
}

TEST_F(GridBlankTest, ProgressAndCancel) {
  {
    ScopedRecorder rec;
    Blank(std::string(kSquareClosed) + kSquareClosed);
    EXPECT_EQ(rec->events.front().code, GRD_CB_PROGRESS_START);
    EXPECT_EQ(rec->events.front().text, "Calculating...");
    EXPECT_EQ(rec->events.front().flags, 3);
    EXPECT_EQ(rec->events.front().n, 300);
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 22);  // every row of each polygon
    EXPECT_EQ(rec->events.back().code, GRD_CB_PROGRESS_END);
  }
  {
    ScopedRecorder rec;
    rec->cancelAfterFractions = 6;  // before row 6
    const NodeSet partial = Blank(kSquareClosed, false);
    EXPECT_EQ(partial, Rect(3, 5, 3, 8));
    EXPECT_EQ(grid.GetZMax(), 1010.0);
    EXPECT_EQ(grid.GetZMin(), 0.0);
    EXPECT_TRUE(rec->Errors().empty());
  }
}

// The blanking of whole rows agrees with the point test on random polygons
// with vertices on the node lattice (many vertices on scan lines).
TEST_F(GridBlankTest, RowBlankingAgreesWithThePointTest) {
  CrtRandom rng(23);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 3 + rng.Next() % 12;
    std::vector<xy> ring;
    std::string text = std::to_string(n) + " 1\n";
    for (int i = 0; i < n; ++i) {
      xy v{static_cast<double>(rng.Next() % 11), static_cast<double>(rng.Next() % 11)};
      if (trial % 2) v.x += 0.5;  // half of them off the node columns
      ring.push_back(v);
      text += std::to_string(v.x) + " " + std::to_string(v.y) + "\n";
    }
    ring.push_back(ring.front());
    NodeSet expected;
    CPolygonScanLine work;
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 11; ++c)
        if (PointInPolygon(c, r, ring.data(), static_cast<int>(ring.size()), work) == 1) expected.insert({r, c});
    EXPECT_EQ(Blank(text), expected) << text;
  }
}

TEST(PointInPolygon, EvenOddRuleAndEdges) {
  // A self-crossing ring (a bow tie).
  const xy bow[] = {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}};
  CPolygonScanLine work;
  EXPECT_EQ(PointInPolygon(1, 2.5, bow, 5, work), 1);
  EXPECT_EQ(PointInPolygon(3, 2.5, bow, 5, work), 1);
  EXPECT_EQ(PointInPolygon(2, 3.5, bow, 5, work), 0);
  EXPECT_EQ(PointInPolygon(2, 1, bow, 5, work), 0);
  EXPECT_EQ(PointInPolygon(0.5, 1, bow, 5, work), 1);
  const xy square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  EXPECT_EQ(PointInPolygon(0, 1, square, 5, work), 0);  // on the left edge
  EXPECT_EQ(PointInPolygon(2, 1, square, 5, work), 1);  // on the right edge
  EXPECT_EQ(PointInPolygon(1, 1, square, 5, work), 1);
  EXPECT_EQ(PointInPolygon(3, 1, square, 5, work), 0);
}
