/*
 * Checks the crossing finder in two ways. Random segments go through FindCrossings and through an
 * all-pairs loop in integer arithmetic, and the two lists are compared entry by entry. The loop
 * stores its points with AddCrossing, so merging and order follow that function's rules. Small
 * hand-made outlines then pin down the special cases: common points, shared ends, overlaps,
 * self-crossings and the merge tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/IntersectionPoints.h"

namespace {

OutlineRecord Curve(std::vector<GPOINT> pts)
{
  OutlineRecord r;
  // The count has to be read before the next line moves the vector away.
  r.ringCounts = {static_cast<int>(pts.size())};
  r.points = std::move(pts);
  return r;
}

long long Orient(long long ax, long long ay, long long bx, long long by, long long cx, long long cy)
{
  // Positive when c lies left of the line from a to b: a (0,0), b (10,0), c (0,5) gives 10 * 5 - 0
  // * 0 = 50.
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

TEST(Crossings, EqualAnExactAllPairsCheck)
{
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> u(0, 1000);
  std::vector<OutlineRecord> outlines;
  std::vector<std::array<long long, 4>> segs;
  for (int i = 0; i < 400; ++i) {
    const std::array<long long, 4> s{u(rng), u(rng), u(rng), u(rng)};
    segs.push_back(s);
    outlines.push_back(Curve({{double(s[0]), double(s[1])}, {double(s[2]), double(s[3])}}));
  }
  std::vector<CrossingRecord> ours;
  ASSERT_TRUE(FindCrossings(outlines, ours));
  // Exact integer orientation tests; the crossing point from exact rationals.
  std::vector<CrossingRecord> brute;
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const auto& a = segs[i];
      const auto& b = segs[j];
      const long long d1 = Orient(a[0], a[1], a[2], a[3], b[0], b[1]);
      const long long d2 = Orient(a[0], a[1], a[2], a[3], b[2], b[3]);
      const long long d3 = Orient(b[0], b[1], b[2], b[3], a[0], a[1]);
      const long long d4 = Orient(b[0], b[1], b[2], b[3], a[2], a[3]);
      const long long den = (a[2] - a[0]) * (b[3] - b[1]) - (a[3] - a[1]) * (b[2] - b[0]);
      if (den == 0) continue;  // parallel lines never meet
      // Signs are compared strictly, so an end lying on the other segment (orientation 0) still
      // counts as a crossing.
      if ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0) || (d3 > 0 && d4 > 0) || (d3 < 0 && d4 < 0)) continue;
      const long long num = (b[0] - a[0]) * (b[3] - b[1]) - (b[1] - a[1]) * (b[2] - b[0]);
      // t is the position along a. For a (0,0)-(10,10) and b (0,10)-(10,0), num is -100 and den
      // -200, so t is 0.5 and the point (5,5).
      const long double t = static_cast<long double>(num) / den;
      const GPOINT p{static_cast<double>(a[0] + t * (a[2] - a[0])), static_cast<double>(a[1] + t * (a[3] - a[1]))};
      AddCrossing(brute, p, static_cast<int>(i), static_cast<int>(j));
    }
  ASSERT_GT(brute.size(), 1000u);
  // Equal sizes are asserted because the loop indexes both lists with k.
  ASSERT_EQ(ours.size(), brute.size());
  for (size_t k = 0; k < ours.size(); ++k) {
    EXPECT_NEAR(ours[k].x, brute[k].x, 1e-6);
    EXPECT_NEAR(ours[k].y, brute[k].y, 1e-6);
    EXPECT_EQ(ours[k].sources, brute[k].sources);
  }
}

TEST(Crossings, ThreeCurvesThroughOnePointGiveOnePointNamingAllThree)
{
  std::vector<OutlineRecord> o{Curve({{-1, 0}, {1, 0}}), Curve({{0, -1}, {0, 1}}), Curve({{-1, -1}, {1, 1}})};
  std::vector<CrossingRecord> c;
  ASSERT_TRUE(FindCrossings(o, c));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].sources, (std::vector<int>{0, 1, 2}));
  EXPECT_NEAR(c[0].x, 0, 1e-12);
}

TEST(Crossings, SharedEndPointsMeetAndOverlapsDoNot)
{
  std::vector<OutlineRecord> shared{Curve({{0, 0}, {5, 5}}), Curve({{5, 5}, {10, 0}})};
  std::vector<CrossingRecord> c;
  ASSERT_TRUE(FindCrossings(shared, c));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].x, 5);
  std::vector<OutlineRecord> overlap{Curve({{0, 0}, {10, 0}}), Curve({{5, 0}, {15, 0}})};
  c.clear();
  ASSERT_TRUE(FindCrossings(overlap, c));
  EXPECT_TRUE(c.empty());
}

TEST(Crossings, AnOutlineNeverMeetsItself)
{
  // A figure eight: its own crossing is not a crossing between objects.
  std::vector<OutlineRecord> o{Curve({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}})};
  OutlineRecord area;
  // The second ring's corner (28,8) lies on the first ring's slanted edge, so two rings of one
  // object touch without giving a crossing.
  area.points = {{20, 0}, {30, 0}, {30, 10}, {20, 0}, {22, 1}, {28, 1}, {28, 8}, {22, 1}};
  area.ringCounts = {4, 4};
  o.push_back(area);
  std::vector<CrossingRecord> c;
  ASSERT_TRUE(FindCrossings(o, c));
  EXPECT_TRUE(c.empty());
}

TEST(Crossings, MergeWithinTheToleranceKeepsTheFirstPosition)
{
  std::vector<CrossingRecord> c;
  EXPECT_TRUE(AddCrossing(c, {1, 1}, 0, 1));
  // False means merged, yet source 2 still joins the first record, as the last checks show.
  EXPECT_FALSE(AddCrossing(c, {1 + 5e-7, 1 - 5e-7}, 1, 2));
  EXPECT_TRUE(AddCrossing(c, {0, 1}, 0, 2));
  EXPECT_TRUE(AddCrossing(c, {0, 0.5}, 0, 2));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].y, 0.5);
  EXPECT_EQ(c[1].x, 0);
  EXPECT_EQ(c[2].sources, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(c[2].x, 1);
}

}  // namespace
