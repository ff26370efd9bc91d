/*
 * Checks the planar primitives against values worked out by hand, and the sign of the triangle
 * area against exact arithmetic. Much of it pins down borders: which shapes are closed, which
 * relations are strict, and what touching, collinear or zero-size input gives. An undefined value
 * is followed through the operations as well, since it has to come out as undefined, empty or zero
 * instead of as a plausible number. The tests share no state and can run in any order. Exact
 * comparison is used where small whole coordinates leave no rounding, and a tolerance where
 * normalizing or square roots do.
 */
#include "meshcraft/PlanarGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "exact_dyadic.h"

using namespace grd;

// A diamond angle runs from 0 to 4 over a full turn, one unit per quadrant, and needs no
// trigonometry. Within the first quadrant it is y / (x + y), so (1, 1) gives 0.5; (1, -1) is
// halfway through the fourth and gives 3.5. A point seen from itself has no direction and gives 0.
TEST(PlanarGeometry, DiamondAngles) {
  RPoint o(0, 0);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(1, 0)), 0);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(0, 1)), 1);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(-1, 0)), 2);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(0, -1)), 3);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(1, -1)), 3.5);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(1, 1)), 0.5);
  EXPECT_EQ(o.DiamondAngleTo(RPoint(-1, -1)), 2.5);
  EXPECT_EQ(o.DiamondAngleTo(o), 0);
  // Ranges run counterclockwise and may wrap: 3 to 1 passes through 4, which is 0, and so holds
  // 0.5. The end is excluded, 0 to 4 closes on itself and holds nothing, and -3.5 is taken as 0.5.
  EXPECT_TRUE(DiamondAngleInRange(0.5, 3, 1));
  EXPECT_FALSE(DiamondAngleInRange(1, 0, 1));
  EXPECT_FALSE(DiamondAngleInRange(2, 0, 4));
  EXPECT_TRUE(DiamondAngleInRange(-3.5, 0, 1));
}

// An end that lies inside the other segment counts as an intersection, but a shared end or a
// collinear overlap does not. Callers may therefore chain segments end to end without a hit.
TEST(PlanarGeometry, SegmentIntersectionCases) {
  struct Case {
    RSegment a, b;
    bool expected;
  } cases[] = {
      {{0, 0, 4, 0}, {2, 0, 2, 3}, true},    // T-junction
      {{0, 0, 4, 4}, {0, 4, 4, 0}, true},    // proper crossing
      {{0, 0, 2, 0}, {2, 0, 3, 5}, false},   // shared end
      {{0, 0, 4, 0}, {2, 0, 6, 0}, false},   // collinear overlap
      {{0, 0, 4, 0}, {0, 0, 4, 0}, false},   // identical
      {{0, 0, 2, 0}, {2, 0, 5, 0}, false},   // collinear, end to end
      {{0, 0, 1, 1}, {3, 0, 4, 5}, false},   // disjoint
      {{0, 0, 1, 0}, {2, -1, 2, 1}, false},  // the line meets, the segment does not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersects(c.b), c.expected) << c.a.start.x << "," << c.a.end.x;
    // The relation must be symmetric; the T-junction is the telling case, as the end that touches
    // belongs to the other segment after the swap.
    EXPECT_EQ(c.b.Intersects(c.a), c.expected);
  }
}

TEST(PlanarGeometry, DistancesAndRectangles) {
  // A segment of zero length acts as a point, so the projection must not divide by its length.
  EXPECT_EQ(RPoint(5, 0).SquaredDistance(RSegment(0, 0, 0, 0)), 25);
  EXPECT_EQ(RPoint(1, 2).SquaredDistance(RSegment(0, 0, 4, 0)), 4);
  // The foot of the perpendicular is beyond the end, so the distance is taken to (4, 0): 2 squared
  // is 4.
  EXPECT_EQ(RPoint(6, 0).SquaredDistance(RSegment(0, 0, 4, 0)), 4);
  // Corners may come in any order; the constructor sorts them.
  RRect r(3, 4, 1, 2);
  EXPECT_EQ(r, RRect(1, 2, 3, 4));
  EXPECT_EQ(r.xMin, 1);
  EXPECT_EQ(r.yMax, 4);
  RRect u(RPoint(0, 0), RPoint());
  EXPECT_TRUE(u.IsUndefined());
  EXPECT_EQ(u.Width(), 0);
  // An undefined rectangle is neutral in a union, so a bounding box can be gathered starting from
  // one.
  EXPECT_EQ(RRect::Union(RRect(), RRect(0, 0, 1, 1)), RRect(0, 0, 1, 1));
  EXPECT_EQ(RRect::Union(RRect(0, 0, 1, 1), RRect()), RRect(0, 0, 1, 1));
  // Rectangles that share only an edge still intersect, in a defined rectangle of width zero; only
  // a real gap gives an undefined one.
  EXPECT_EQ(RRect(0, 0, 1, 1).Intersection(RRect(1, 0, 2, 1)), RRect(1, 0, 1, 1));
  EXPECT_TRUE(RRect(0, 0, 1, 1).Intersection(RRect(2, 0, 3, 1)).IsUndefined());
  EXPECT_EQ(RPoint(3, 3).SquaredDistance(RRect(0, 0, 1, 1)), 8);
  EXPECT_EQ(RPoint(0.5, 1).SquaredDistance(RRect(0, 0, 1, 1)), 0);
  // Segment against rectangle, borders included.
  RRect box(0, 0, 2, 2);
  EXPECT_TRUE(box.Intersects(RSegment(1, 1, 5, 5)));
  EXPECT_TRUE(box.Intersects(RSegment(-1, 1, 3, 1)));
  EXPECT_TRUE(box.Intersects(RSegment(-1, 3, 3, -1)));
  EXPECT_FALSE(box.Intersects(RSegment(-1, 2.5, 3, 4)));
  // At x = 0 this segment is already at y = 3, above the corner (0, 2), although its bounding box
  // overlaps the rectangle. The next one reaches x = 0 at y = 1.75 and enters.
  EXPECT_FALSE(box.Intersects(RSegment(-2, 1, 1, 4)));
  EXPECT_TRUE(box.Intersects(RSegment(-1, 0.5, 1, 3)));  // from the left to above, through the box
  EXPECT_FALSE(box.Intersects(RSegment(3, 0, 3, 2)));
}

TEST(PlanarGeometry, LinesAndHalfPlanes) {
  RLine l(3, 4, -10);
  // The coefficients are divided by 5, the length of (3, 4), and the sign is turned as well, so
  // -10 becomes 2. Code that needs a side must test a point rather than rely on the signs it
  // passed in.
  EXPECT_DOUBLE_EQ(l.a, -0.6);
  EXPECT_DOUBLE_EQ(l.b, -0.8);
  EXPECT_DOUBLE_EQ(l.c, 2);
  EXPECT_TRUE(RLine(0, 0, 5).IsNull());
  // The point names the side to keep. At (-1, 0) the line's value is negative, so positiveSide is
  // false, and the line x = 0 itself belongs to the half-plane.
  RHalfPlane h(RLine(1, 0, 0), RPoint(-1, 0));
  EXPECT_FALSE(h.positiveSide);
  EXPECT_TRUE(h.Contains(RPoint(0, 5)));
  EXPECT_FALSE(h.Contains(RPoint(1, 5)));
  EXPECT_FALSE(RHalfPlane::Undefined().Contains(RPoint(0, 0)));
  RPoint x = IntersectLines(RLine(RPoint(0, 0), RPoint(2, 2)), RLine(RPoint(0, 2), RPoint(2, 0)));
  EXPECT_DOUBLE_EQ(x.x, 1);
  EXPECT_DOUBLE_EQ(x.y, 1);
  EXPECT_TRUE(IntersectLines(RLine(RPoint(0, 0), RPoint(1, 0)), RLine(RPoint(0, 1), RPoint(1, 1))).IsUndefined());
  RPoint y = IntersectSegmentLines(RSegment(0, 0, 4, 0), RSegment(1, -1, 1, 1));
  EXPECT_DOUBLE_EQ(y.x, 1);
  EXPECT_DOUBLE_EQ(y.y, 0);
  RLine bis = RLine::PerpendicularBisector(RPoint(0, 0), RPoint(2, 2));
  // The bisector is x + y = 2. Its normalized coefficients involve 1 / sqrt(2), which is not
  // exact, hence the tolerance.
  EXPECT_NEAR(bis.Value(RPoint(2, 0)), 0, 1e-15);
  EXPECT_NEAR(bis.Value(RPoint(0, 2)), 0, 1e-15);
}

TEST(PlanarGeometry, TrianglesAndCircumcircles) {
  EXPECT_EQ(SignedArea(RPoint(0, 0), RPoint(1, 0), RPoint(0, 1)), 0.5);
  EXPECT_EQ(SignedArea(RPoint(0, 0), RPoint(0, 1), RPoint(1, 0)), -0.5);
  EXPECT_EQ(SignedArea(RPoint(0, 0), RPoint(), RPoint(1, 0)), 0);
  RCircle c = RTriangle(RPoint(0, 0), RPoint(2, 0), RPoint(0, 2)).Circumcircle();
  EXPECT_DOUBLE_EQ(c.centre.x, 1);
  EXPECT_DOUBLE_EQ(c.centre.y, 1);
  EXPECT_DOUBLE_EQ(c.radius, std::sqrt(2.0));
  // The centre is compared exactly here, where the triangle's own method is allowed a few units in
  // the last place.
  RCircle d = CircumcircleDD(0, 0, 2, 0, 0, 2);
  EXPECT_EQ(d.centre.x, 1);
  EXPECT_EQ(d.centre.y, 1);
  EXPECT_DOUBLE_EQ(d.radius, std::sqrt(2.0));
  RCircle e = RTriangle(RPoint(0, 0), RPoint(1, 1), RPoint(2, 2)).Circumcircle();
  // Collinear corners have no circumcircle: the centre is undefined and the radius is the largest
  // double.
  EXPECT_TRUE(e.centre.IsUndefined());
  EXPECT_EQ(e.radius, DBL_MAX);
  EXPECT_TRUE(CircumcircleDD(0, 0, 1, 1, 2, 2).centre.IsUndefined());

  RTriangle ccw(RPoint(0, 0), RPoint(2, 0), RPoint(0, 2)), cw(RPoint(0, 0), RPoint(0, 2), RPoint(2, 0));
  EXPECT_TRUE(ccw.IsCounterclockwise());
  EXPECT_FALSE(cw.IsCounterclockwise());
  EXPECT_EQ(ccw.Area(), 2);
  EXPECT_EQ(cw.Area(), 2);
  EXPECT_TRUE(cw.Contains(RPoint(1, 1)));  // on an edge
  EXPECT_TRUE(cw.Contains(RPoint(0, 0)));
  EXPECT_FALSE(cw.Contains(RPoint(1.5, 1.5)));
  // The circle has centre (1, 1) and squared radius 2. For (1.9, 1.9) the squared distance is
  // 1.62, for (2.1, 2.1) it is 2.42, and (2, 2) gives exactly 2, which counts as outside. The
  // answer must not depend on the triangle's orientation.
  EXPECT_TRUE(ccw.InCircumcircle(RPoint(1.9, 1.9)));
  EXPECT_TRUE(cw.InCircumcircle(RPoint(1.9, 1.9)));
  EXPECT_FALSE(cw.InCircumcircle(RPoint(2.1, 2.1)));
  EXPECT_FALSE(ccw.InCircumcircle(RPoint(2, 2)));  // on the circle

  RPolygon poly(cw);
  // A clockwise triangle is reversed on the way in, so its last corner comes first and the signed
  // area is positive.
  EXPECT_EQ(poly.Vertices().front(), RPoint(2, 0));
  EXPECT_GT(poly.SignedArea(), 0);
  EXPECT_EQ(poly.SignedArea(), 2);
}

TEST(PlanarGeometry, PolygonClipping) {
  RPolygon square;
  for (RPoint p : {RPoint(0, 0), RPoint(2, 0), RPoint(2, 2), RPoint(0, 2)}) square.Append(p);
  // Keep x <= 1.
  RPolygon left = square.Clipped(RHalfPlane(RLine(1, 0, -1), RPoint(0, 0)));
  ASSERT_EQ(left.Count(), 4);
  EXPECT_DOUBLE_EQ(left.SignedArea(), 2);
  EXPECT_TRUE(left.Contains(RPoint(0.5, 1)));
  EXPECT_FALSE(left.Contains(RPoint(1.5, 1)));
  // The first vertex outside: the exit over the closing edge comes last.
  RPolygon right = square.Clipped(RHalfPlane(RLine(1, 0, -1), RPoint(2, 0)));
  // The walk starts at (0, 0), which is cut off. It enters at (1, 0), keeps (2, 0) and (2, 2), and
  // leaves at (1, 2), so the order stays counterclockwise.
  std::vector<RPoint> v(right.Vertices().begin(), right.Vertices().end());
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], RPoint(1, 0));
  EXPECT_EQ(v[1], RPoint(2, 0));
  EXPECT_EQ(v[3], RPoint(1, 2));
  EXPECT_DOUBLE_EQ(right.SignedArea(), 2);
  // Everything outside.
  EXPECT_TRUE(square.Clipped(RHalfPlane(RLine(1, 0, -5), RPoint(6, 0))).IsEmpty());
  EXPECT_TRUE(square.Clipped(RHalfPlane::Undefined()).IsEmpty());
}

// Near-collinear triples with offsets of a few 1e-17 from the line: the sign
// of the signed area must be the exact sign.
TEST(PlanarGeometry, OrientationOfNearCollinearPointsIsExact) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> offset(-40, 40), scale(0, 3);
  int naiveWrong = 0, checked = 0;
  for (int k = 0; k < 20000; ++k) {
    // The offsets reach 4e-16. Near 1 that is only a few steps between neighbouring doubles, while
    // at 1/512 the doubles lie far closer together, so both coarse and fine deviations are
    // covered.
    double s = std::ldexp(1.0, -3 * scale(rng));  // coordinates of 1, 1/8, 1/64, 1/512
    RPoint a(unit(rng) * s, unit(rng) * s), b(unit(rng) * s, unit(rng) * s);
    double t = unit(rng);
    RPoint c(a.x + t * (b.x - a.x) + offset(rng) * 1e-17, a.y + t * (b.y - a.y) + offset(rng) * 1e-17);
    RPoint pts[3] = {a, b, c};
    int r = k % 3;  // every vertex in turn as the reference point
    const RPoint &p0 = pts[r], &p1 = pts[(r + 1) % 3], &p2 = pts[(r + 2) % 3];
    // The reference uses the doubles as they were stored, so the rounding in c does not matter:
    // the question is the orientation of these very points, not of the ideal ones.
    int expected = exact::Orientation(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
    double area = SignedArea(p0, p1, p2);
    int got = area > 0 ? 1 : (area < 0 ? -1 : 0);
    ASSERT_EQ(got, expected) << k;
    // Twice the signed area in plain doubles, taken relative to p2. It only measures how hard the
    // cases are.
    double naive = (p0.x - p2.x) * (p1.y - p2.y) - (p1.x - p2.x) * (p0.y - p2.y);
    if ((naive > 0 ? 1 : (naive < 0 ? -1 : 0)) != expected) ++naiveWrong;
    ++checked;
  }
  EXPECT_EQ(checked, 20000);
  EXPECT_GT(naiveWrong, 0);  // the cases are hard enough to fool plain doubles
}

TEST(PlanarGeometry, CirclesAndRectangleRelations) {
  RCircle c(0, 0, 2);
  // A negative radius is clamped to zero.
  EXPECT_EQ(RCircle(1, 1, -3).radius, 0);
  EXPECT_TRUE(RCircle().IsUndefined());
  EXPECT_TRUE(RCircle().IsEmpty());
  EXPECT_TRUE(c.Contains(RPoint(2, 0)));  // closed
  EXPECT_FALSE(c.Contains(RPoint(2, 0.01)));
  // Touching from inside still counts as contained: distance 1 plus radius 1 equals 2, whereas 1.5
  // + 1 exceeds it.
  EXPECT_TRUE(c.Contains(RCircle(1, 0, 1)));
  EXPECT_FALSE(c.Contains(RCircle(1.5, 0, 1)));
  EXPECT_TRUE(c.Overlaps(RCircle(3.9, 0, 2)));
  EXPECT_FALSE(c.Overlaps(RCircle(4, 0, 2)));  // touching only
  EXPECT_TRUE(c.Contains(RRect(-1, -1, 1, 1)));
  // The corner is 1.5 * sqrt(2) = 2.12 from the centre, outside radius 2, though each side passes
  // within it.
  EXPECT_FALSE(c.Contains(RRect(-1.5, -1.5, 1.5, 1.5)));
  EXPECT_TRUE((RCircle() + RPoint(1, 1)).IsUndefined());
  EXPECT_EQ((c + RPoint(1, 2)).centre, RPoint(1, 2));
  // Both ends are outside the circle; what counts is that the segment passes the centre at
  // distance 1, less than the radius.
  EXPECT_TRUE(RSegment(-3, 1, 3, 1).LiesWithin(c));
  EXPECT_FALSE(RSegment(-3, 2, 3, 2).LiesWithin(c));  // tangent: strict
  RRect r(0, 0, 4, 2);
  EXPECT_TRUE(r.Intersects(RCircle(5, 1, 1.5)));
  EXPECT_FALSE(r.Intersects(RCircle(6, 1, 1.5)));
  EXPECT_TRUE(r.Contains(RRect(1, 0, 4, 2)));
  EXPECT_FALSE(r.Contains(RRect()));
  EXPECT_TRUE(r.Overlaps(RRect(3, 1, 5, 5)));
  EXPECT_FALSE(r.Overlaps(RRect(4, 0, 5, 2)));  // touching only
  EXPECT_TRUE(RRect().IsEmpty());
  // A rectangle of zero width is empty even though it is defined.
  EXPECT_TRUE(RRect(1, 1, 1, 3).IsEmpty());
  EXPECT_EQ(r.Perimeter(), 12);
  EXPECT_EQ(r + RPoint(1, -1), RRect(1, -1, 5, 1));
  EXPECT_TRUE((RRect() + RPoint(1, 1)).IsUndefined());
  EXPECT_EQ(RRect::Centred(RPoint(1, 1), 4, 2), RRect(-1, 0, 3, 2));
  EXPECT_TRUE(AreCollinear(RPoint(0, 0), RPoint(1, 1), RPoint(2, 2)));
  EXPECT_FALSE(AreCollinear(RPoint(0, 0), RPoint(1, 1), RPoint(2, 2.001)));
  // Segments compare equal regardless of direction.
  EXPECT_TRUE(RSegment(0, 0, 1, 0) == RSegment(1, 0, 0, 0));
  EXPECT_TRUE(RSegment(0, 0, 4, 0).IsLeftOfOrOn(RPoint(2, 1)));
  // A point on the line belongs to the side asked about, so the test is not strict.
  EXPECT_TRUE(RSegment(0, 0, 4, 0).IsLeftOfOrOn(RPoint(2, 0)));
  EXPECT_FALSE(RSegment(0, 0, 4, 0).IsLeftOfOrOn(RPoint(2, -1)));
  EXPECT_TRUE(RSegment(0, 0, 4, 0).IsRightOfOrOn(RPoint(2, -1)));
  EXPECT_TRUE((RPoint(1, 1) / 0.0).IsUndefined());
  // Bearings start at the positive Y axis and turn clockwise, so the X direction gives a quarter
  // turn and not 0.
  EXPECT_DOUBLE_EQ(RPoint(0, 0).BearingTo(RPoint(1, 0)), 3.141592653589793 / 2);
}
