/*
 * Pins down how the rectangle and box functions treat empty, touching, inverted and fractional
 * input. The double rectangle is tested in both y orientations, and a parameterized suite runs the
 * double and integer overloads of the intersection tests on the same cases. The integer rectangle
 * and the three-dimensional box follow with their own sentinels. Expected values are small enough
 * to check by hand, and they are compared as whole rectangles where possible, so a swapped edge
 * shows up.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "geom/Rect.h"

namespace {

TEST(GRect, EmptySentinelsInBothOrientations) {
  GRECT down, up;
  down.SetEmpty();
  up.SetEmptyFlipped();
  // The parentheses around the braced value keep its commas from splitting the macro arguments.
  EXPECT_EQ(down, (GRECT{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}));
  EXPECT_EQ(up, (GRECT{DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX}));
  EXPECT_TRUE(down.IsEmpty());
  EXPECT_FALSE(down.IsEmptyFlipped());
  EXPECT_TRUE(up.IsEmptyFlipped());
  EXPECT_FALSE(up.IsEmpty());
  // An inverted rectangle that is not the sentinel is not empty.
  EXPECT_FALSE((GRECT{5, 5, 1, 1}).IsEmpty());
}

// Union must work from a sentinel without an emptiness test: the first rectangle replaces it, and
// joining two sentinels leaves one. Both orientations are checked, since the wrong sentinel would
// leave top and bottom at their extremes.
TEST(GRect, UnionAbsorbsTheEmptySentinel) {
  const GRECT r{1, 2, 3, 4};
  GRECT e;
  e.SetEmpty();
  e.Union(r);
  EXPECT_EQ(e, r);

  GRECT a, b;
  a.SetEmpty();
  b.SetEmpty();
  a.Union(b);
  EXPECT_TRUE(a.IsEmpty());

  const GRECT up{1, 4, 3, 2};
  GRECT ef;
  ef.SetEmptyFlipped();
  ef.UnionFlipped(up);
  EXPECT_EQ(ef, up);
  GRECT ef2;
  ef2.SetEmptyFlipped();
  ef.SetEmptyFlipped();
  ef.UnionFlipped(ef2);
  EXPECT_TRUE(ef.IsEmptyFlipped());
}

TEST(GRect, FlippedGrowthByPoints) {
  GRECT r;
  r.SetEmptyFlipped();
  r.ExtendByPointFlipped({1, 1});
  r.ExtendByPointFlipped({3, 5});
  // The y-up order puts the larger y second: points (1, 1) and (3, 5) give top 5 and bottom 1.
  EXPECT_EQ(r, (GRECT{1, 5, 3, 1}));
  const GPOINT pts[2] = {{1, 1}, {3, 5}};
  GRECT s;
  EXPECT_EQ(s.SetBoundsFlipped(pts, 2), 0);
  EXPECT_EQ(s, r);
}

TEST(GRect, SetBoundsOverZeroOneAndUnsetPoints) {
  // Starts as a real rectangle at the origin, so the empty result below proves that SetBounds
  // resets old edges before it grows.
  GRECT r{0, 0, 0, 0};
  EXPECT_EQ(r.SetBounds(nullptr, 0), 0);
  EXPECT_TRUE(r.IsEmpty());
  const GPOINT one{2, 3};
  r.SetBounds(&one, 1);
  EXPECT_EQ(r, (GRECT{2, 3, 2, 3}));
  // The first and third points each have one unset coordinate and are dropped whole; (1, 1) and
  // (2, 4) remain and give {1, 1, 2, 4}.
  const GPOINT pts[4] = {{DBL_MAX, 5}, {1, 1}, {5, DBL_MAX}, {2, 4}};
  r.SetBoundsSkipUnset(pts, 4);
  EXPECT_EQ(r, (GRECT{1, 1, 2, 4}));
}

TEST(GRect, ToRectOutwardCoversTheDoubleRectangle) {
  RECT out;
  (GRECT{0.5, -0.5, 1.5, 2.0}).ToRectOutward(&out);
  EXPECT_EQ(out, (RECT{0, -1, 2, 2}));
  (GRECT{-1.5, -2.25, -0.5, -0.0}).ToRectOutward(&out);
  EXPECT_EQ(out, (RECT{-2, -3, 0, 0}));
}

// Edges must be whole numbers, because the test also casts b to an integer rectangle and expects
// the same answers.
struct IntersectCase {
  GRECT a, b;
  double margin;
  bool intersects, withMargin;
};

class GRectIntersect : public ::testing::TestWithParam<IntersectCase> {};

TEST_P(GRectIntersect, TouchingCountsOnlyWithoutMargin) {
  const IntersectCase& c = GetParam();
  EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
  // Without a margin the test is symmetric, so swapping the operands must not change the answer.
  EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
  EXPECT_EQ(c.a.IntersectsWithMargin(c.b, c.margin), c.withMargin);
  const RECT ib{static_cast<LONG>(c.b.left), static_cast<LONG>(c.b.top), static_cast<LONG>(c.b.right),
                static_cast<LONG>(c.b.bottom)};
  EXPECT_EQ(c.a.IntersectsIntRect(ib), c.intersects);
  EXPECT_EQ(c.a.IntersectsIntRectWithMargin(ib, c.margin), c.withMargin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GRectIntersect,
    ::testing::Values(IntersectCase{{0, 0, 10, 10}, {10, 0, 20, 10}, 0, true, false},   // right edge touches
                      IntersectCase{{0, 0, 10, 10}, {0, 10, 10, 20}, 0, true, false},   // bottom edge touches
                      IntersectCase{{0, 0, 10, 10}, {11, 0, 20, 10}, 0, false, false},  // apart
                      IntersectCase{{0, 0, 10, 10}, {5, 5, 15, 15}, 0, true, true},     // overlap
                      IntersectCase{{0, 0, 10, 10}, {5, 5, 15, 15}, 5, true, false},    // overlap == margin
                      IntersectCase{{0, 0, 10, 10}, {5, 5, 15, 15}, 4, true, true},
                      IntersectCase{{0, 0, 10, 10}, {10, 10, 20, 20}, 0, true, false}));  // corner

// The result is {5, 5, 1, 1}: inverted on both axes, yet different from the sentinel, so IsEmpty
// stays false.
TEST(GRect, IntersectOfDisjointIsInvertedNotEmpty) {
  GRECT a{0, 0, 1, 1};
  a.Intersect(GRECT{5, 5, 6, 6});
  EXPECT_GT(a.left, a.right);
  EXPECT_GT(a.top, a.bottom);
  EXPECT_FALSE(a.IsEmpty());
}

TEST(GRect, EdgePointsInsideInclusiveOutsideStrict) {
  const GRECT r{0, 0, 10, 10};
  // Four points lie on one edge each and the last on a corner; each is inside for the inclusive
  // test and outside for the strict one.
  for (GPOINT p : {GPOINT{0, 5}, GPOINT{10, 5}, GPOINT{5, 0}, GPOINT{5, 10}, GPOINT{0, 0}}) {
    EXPECT_TRUE(r.ContainsPoint(p));
    EXPECT_FALSE(r.ContainsPointStrict(p));
  }
  EXPECT_TRUE(r.ContainsPointStrict({5, 5}));
  EXPECT_FALSE(r.ContainsPoint({-0.001, 5}));
}

TEST(GRect, ContainmentInBothOrientations) {
  const GRECT r{0, 0, 10, 10};
  EXPECT_TRUE(r.Contains(GRECT{0, 0, 10, 10}));
  EXPECT_FALSE(r.ContainsStrict(GRECT{0, 0, 10, 10}));
  EXPECT_TRUE(r.ContainsStrict(GRECT{1, 1, 9, 9}));
  EXPECT_TRUE(r.ContainsIntRect(RECT{0, 0, 10, 10}));
  EXPECT_FALSE(r.ContainsIntRectStrict(RECT{0, 0, 10, 10}));
  const GRECT up{0, 10, 10, 0};
  EXPECT_TRUE(up.ContainsFlipped(GRECT{1, 9, 9, 1}));
  // Top 11 lies above the outer top of 10, which in y-up order means outside.
  EXPECT_FALSE(up.ContainsFlipped(GRECT{1, 11, 9, 1}));
}

TEST(GRect, InflateOffsetNormalizeCorners) {
  GRECT r{0, 0, 10, 20};
  r.Inflate(1, 2);
  EXPECT_EQ(r, (GRECT{-1, -2, 11, 22}));
  GRECT up{0, 20, 10, 0};
  up.InflateFlipped(1, 2);
  EXPECT_EQ(up, (GRECT{-1, 22, 11, -2}));
  // Continues from the inflated {-1, -2, 11, 22}, so moving by (1, 2) gives {0, 0, 12, 24}.
  r.Offset(1, 2);
  EXPECT_EQ(r, (GRECT{0, 0, 12, 24}));
  GRECT inv{10, 20, 0, 0};
  inv.Normalize();
  EXPECT_EQ(inv, (GRECT{0, 0, 10, 20}));
  GPOINT c[4];
  inv.GetCorners(c);
  EXPECT_EQ(c[0], (GPOINT{0, 0}));
  EXPECT_EQ(c[1], (GPOINT{10, 0}));
  EXPECT_EQ(c[2], (GPOINT{10, 20}));
  EXPECT_EQ(c[3], (GPOINT{0, 20}));
}

TEST(GRect, InsideLimitsOnBothAxes) {
  EXPECT_TRUE((GRECT{-10, -10, 10, 10}).IsInside(-10, 10));
  // Each failing case breaks one edge alone, in the order left, bottom, top, right, so a forgotten
  // comparison cannot hide behind another.
  EXPECT_FALSE((GRECT{-10.5, 0, 0, 0}).IsInside(-10, 10));
  EXPECT_FALSE((GRECT{0, 0, 0, 10.5}).IsInside(-10, 10));
  EXPECT_FALSE((GRECT{0, -11, 0, 0}).IsInside(-10, 10));
  EXPECT_FALSE((GRECT{0, 0, 11, 0}).IsInside(-10, 10));
}

TEST(GPoint, AngleIsZeroForATinyVector) {
  // Both components sit exactly on the threshold, which checks that the limit itself still counts
  // as tiny.
  EXPECT_EQ((GPOINT{1e-6, -1e-6}).Angle(), 0);
  EXPECT_DOUBLE_EQ((GPOINT{0, 1}).Angle(), std::atan2(1.0, 0.0));
  EXPECT_DOUBLE_EQ((GPOINT{-1, 0}).Angle(), std::atan2(0.0, -1.0));
}

TEST(IntRect, EmptySentinelGrowsByPoints) {
  RECT r;
  EXPECT_EQ(RectSetEmpty(&r), &r);
  EXPECT_EQ(r, (RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
  const POINT pts[3] = {{5, -2}, {-3, 7}, {0, 0}};
  RectFromPoints(pts, 3, &r);
  EXPECT_EQ(r, (RECT{-3, -2, 5, 7}));
  // The rectangle still holds the bounds from the call before, so zero points must bring back the
  // sentinel.
  RectFromPoints(pts, 0, &r);
  EXPECT_EQ(r, (RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
  RECT e;
  RectSetEmpty(&e);
  RECT u{1, 2, 3, 4};
  RectUnion(&e, &u);
  EXPECT_EQ(e, u);
}

TEST(IntRect, GrowingByDoublesRoundsOutward) {
  RECT r;
  RectSetEmpty(&r);
  const GPOINT p{1.5, -2.5};
  RectExtendByGPoint(&p, &r);
  EXPECT_EQ(r, (RECT{1, -3, 2, -2}));
  RECT s{0, 0, 10, 10};
  const GRECT g{-0.5, 2, 10.25, 10};
  RectUnionGRect(&s, &g);
  // Only left and right lie outside s and are rounded; top 2 is within it and bottom 10 is equal.
  EXPECT_EQ(s, (RECT{-1, 0, 11, 10}));  // equal edges stay
}

TEST(IntRect, IntersectionsAndContainment) {
  const RECT a{0, 0, 10, 10}, touch{10, 0, 20, 10}, apart{11, 0, 20, 10};
  EXPECT_TRUE(RectsIntersect(&a, &touch));
  EXPECT_FALSE(RectsIntersect(&a, &apart));
  EXPECT_FALSE(RectsIntersectInflated(&a, &touch, 0));
  const RECT over{5, 5, 15, 15};
  EXPECT_TRUE(RectsIntersectInflated(&a, &over, 4));
  // The overlap is 5 units wide, so a margin of 5 reaches the edge (5 < 5 is false) while 4
  // passes.
  EXPECT_FALSE(RectsIntersectInflated(&a, &over, 5));
  RECT empty;
  RectSetEmpty(&empty);
  EXPECT_FALSE(RectsIntersectInflated(&a, &empty, 3));  // no overflow on the sentinel
  RECT i = a;
  RectIntersect(&i, &over);
  EXPECT_EQ(i, (RECT{5, 5, 10, 10}));
  const POINT edge{10, 10};
  EXPECT_TRUE(RectContainsPoint(&edge, &a));
  // Shares the left and right edges with a, so it is contained inclusively but not strictly.
  const RECT inner{0, 1, 10, 9};
  EXPECT_TRUE(RectContainsRect(&a, &inner));
  EXPECT_FALSE(RectContainsRectStrict(&a, &inner));
  RECT n{10, 10, 0, 0};
  RectNormalize(&n);
  EXPECT_EQ(n, a);
  RectInflate(&n, 1, 2);
  EXPECT_EQ(n, (RECT{-1, -2, 11, 12}));
  POINT c[4];
  RectGetCorners(&a, c);
  EXPECT_EQ(c[1], (POINT{10, 0}));
  EXPECT_EQ(c[3], (POINT{0, 10}));
}

TEST(Box3D, EmptyUsesTenToThe300AndCornersRunBottomFaceFirst) {
  CBox3D b;
  b.SetEmpty();
  EXPECT_EQ(b.xmin, 1e300);
  EXPECT_EQ(b.xmax, -1e300);
  const GPOINT3 pts[2] = {{0, 0, 0}, {1, 2, 3}};
  b.SetBounds(pts, 2);
  EXPECT_TRUE(b.ContainsPoint(1, 2, 3));
  EXPECT_FALSE(b.ContainsPoint(1, 2, 3.01));
  GPOINT3 c[8];
  b.GetCorners(c);
  const GPOINT3 want[8] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0},
                           {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(c[i].x, want[i].x) << i;
    EXPECT_EQ(c[i].y, want[i].y) << i;
    EXPECT_EQ(c[i].z, want[i].z) << i;
  }
  // The fields run xmin, xmax, ymin, ymax, zmin, zmax, so this box spans x from -1 to 0 and y from
  // 0 to 5.
  CBox3D other{-1, 0, 0, 5, 0, 0};
  b.Union(other);
  EXPECT_EQ(b.xmin, -1);
  EXPECT_EQ(b.ymax, 5);
}

}  // namespace
