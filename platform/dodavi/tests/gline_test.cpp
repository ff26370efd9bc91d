// The line clipper: points inside, on and outside polygons with holes, and
// polylines clipped by them into the runs that remain.
#include <gtest/gtest.h>

#include <vector>

#include "dodavi/GLine.h"

namespace {

// A 10 x 10 square with a 4 x 4 hole in the middle.
vks::GPolygon SquareWithHole()
{
  const GPOINT pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
  const int counts[] = {5, 5};
  return vks::GPolygon(pts, counts, 2);
}

}  // namespace

TEST(GLine, PointInsideByTheEvenOddRule)
{
  const vks::GPolygon poly = SquareWithHole();
  struct Case {
    GPOINT p;
    int expected;
  };
  const Case cases[] = {
      {{1, 1}, 1},   {{5, 5}, -1},  // in the hole
      {{11, 5}, -1}, {{-1, -1}, -1}, {{0, 5}, 0},  // on the outer edge
      {{3, 5}, 0},                                   // on the hole's edge
      {{10, 10}, 0},                                 // a corner
      {{9.999, 5}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(poly.PointInside(c.p), c.expected) << c.p.x << "," << c.p.y;
  EXPECT_TRUE(vks::GPolygon().IsEmpty());
  EXPECT_EQ(vks::GPolygon().PointInside({0, 0}), -1);
}

TEST(GLine, PolylinesAreClippedIntoTheirInsideRuns)
{
  const vks::GPolygon poly = SquareWithHole();
  const vks::GLineClipPolygon clipper(poly);
  // Across the square through the hole: two runs, the hole cut out.
  const GPOINT across[] = {{-5, 5}, {15, 5}};
  std::vector<vks::GLine2> segs;
  EXPECT_EQ(clipper.Clip(across, 2, &segs), 2);
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  ASSERT_EQ(vks::GLineArrayToPolyPolyline(segs, &pts, &counts), 2);
  EXPECT_EQ(pts[0], (GPOINT{0, 5}));
  EXPECT_EQ(pts[1], (GPOINT{3, 5}));
  EXPECT_EQ(pts[2], (GPOINT{7, 5}));
  EXPECT_EQ(pts[3], (GPOINT{10, 5}));
  // A polyline wholly inside stays one run with all its vertices.
  segs.clear();
  const GPOINT inside[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  EXPECT_EQ(clipper.Clip(inside, 4, &segs), 3);
  ASSERT_EQ(vks::GLineArrayToPolyPolyline(segs, &pts, &counts), 1);
  EXPECT_EQ(counts[0], 4);
  // Wholly outside: nothing.
  segs.clear();
  const GPOINT outside[] = {{20, 20}, {30, 20}, {30, 30}};
  EXPECT_EQ(clipper.Clip(outside, 3, &segs), 0);
  // A zigzag leaving and entering: runs alternate with the border.
  segs.clear();
  const GPOINT zig[] = {{1, 1}, {12, 1}, {12, 2}, {1, 2}, {1, 9}, {9, 9}};
  clipper.Clip(zig, 6, &segs);
  ASSERT_EQ(vks::GLineArrayToPolyPolyline(segs, &pts, &counts), 2);
  EXPECT_EQ(counts[0], 2);  // (1,1) -> (10,1)
  EXPECT_EQ(pts[1], (GPOINT{10, 1}));
  EXPECT_EQ(pts[2], (GPOINT{10, 2}));  // back in at the right edge
  EXPECT_EQ(counts[1], 4);
}
