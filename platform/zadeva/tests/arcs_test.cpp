/*
 * Checks that gfQARDArcToCurve turns an arc, given as a circle's box with start and end points,
 * into evenly spaced points running counter-clockwise. Arc packs the eight numbers the function
 * reads. The cases cover direction, a full turn, the long way round and refused input, which
 * returns 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zadeva/Arcs.h"

namespace {

// The box comes first as left, top, right, bottom; y grows upwards, so the top is cy + r.
std::vector<double> Arc(double cx, double cy, double r, GPOINT s, GPOINT e)
{
  return {cx - r, cy + r, cx + r, cy - r, s.x, s.y, e.x, e.y};
}

TEST(ArcToCurve, QuarterRunsCounterClockwiseOnTheCircle)
{
  const auto arc = Arc(1, 2, 3, {4, 2}, {1, 5});
  std::vector<GPOINT> p(11);
  ASSERT_EQ(gfQARDArcToCurve(arc.data(), 11, p.data(), nullptr), 11);
  EXPECT_NEAR(p.front().x, 4, 1e-12);
  EXPECT_NEAR(p.front().y, 2, 1e-12);
  EXPECT_NEAR(p.back().x, 1, 1e-12);
  EXPECT_NEAR(p.back().y, 5, 1e-12);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(std::hypot(p[i].x - 1, p[i].y - 2), 3, 1e-12);
    if (i > 0) {  // each step turns left around the centre by 9 degrees
      // With radius 3 the cross product is 9 sin(step), and 10 steps over 90 degrees make 9 each.
      const double cross = (p[i - 1].x - 1) * (p[i].y - 2) - (p[i - 1].y - 2) * (p[i].x - 1);
      EXPECT_NEAR(std::asin(cross / 9), 9 * M_PI / 180, 1e-9);
    }
  }
}

TEST(ArcToCurve, StartEqualToEndIsTheFullCircle)
{
  // 36 steps of 10 degrees: index 9 lies at 90 degrees, 18 at 180, 36 back at the start.
  const auto arc = Arc(0, 0, 2, {2, 0}, {2, 0});
  std::vector<GPOINT> p(37);
  GRECT b{};
  ASSERT_EQ(gfQARDArcToCurve(arc.data(), 37, p.data(), &b), 37);
  EXPECT_NEAR(p[9].x, 0, 1e-12);
  EXPECT_NEAR(p[9].y, 2, 1e-12);
  EXPECT_NEAR(p[18].x, -2, 1e-12);
  EXPECT_NEAR(p[36].x, 2, 1e-12);
  EXPECT_NEAR(p[36].y, 0, 1e-12);
  EXPECT_NEAR(b.left, -2, 1e-12);
  EXPECT_NEAR(b.right, 2, 1e-12);
}

TEST(ArcToCurve, ClockwiseNeighboursGiveTheLongWayRound)
{
  // From 90 degrees to 0 degrees counter-clockwise is three quarters.
  const auto arc = Arc(0, 0, 1, {0, 1}, {1, 0});
  std::vector<GPOINT> p(4);
  ASSERT_EQ(gfQARDArcToCurve(arc.data(), 4, p.data(), nullptr), 4);
  EXPECT_NEAR(p[1].x, -1, 1e-12);
  EXPECT_NEAR(p[2].y, -1, 1e-12);
}

TEST(ArcToCurve, RefusesBadInput)
{
  std::vector<GPOINT> p(8);
  const auto ok = Arc(0, 0, 1, {1, 0}, {0, 1});
  EXPECT_EQ(gfQARDArcToCurve(ok.data(), 1, p.data(), nullptr), 0);
  const auto flat = Arc(0, 0, 0, {1, 0}, {0, 1});
  EXPECT_EQ(gfQARDArcToCurve(flat.data(), 8, p.data(), nullptr), 0);
  const auto centre = Arc(0, 0, 1, {0, 0}, {0, 1});
  EXPECT_EQ(gfQARDArcToCurve(centre.data(), 8, p.data(), nullptr), 0);
  // The box is 4 wide but 2 high, so it holds no circle.
  const double oblong[8] = {0, 2, 4, 0, 4, 1, 0, 1};
  EXPECT_EQ(gfQARDArcToCurve(oblong, 8, p.data(), nullptr), 0);
}

}  // namespace
