#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

#include "afx/Exceptions.h"
#include "base/Geometry.h"
#include "core/Globals.h"
#include "testsupport/InternalError.h"

namespace {

TEST(GRect, WorldLimitsAreTheStartUpLimits) {
  EXPECT_TRUE(IsInsideWorldLimits(GRECT{-120000000, -120000000, 120000000, 120000000}));
  EXPECT_FALSE(IsInsideWorldLimits(GRECT{-120000001, 0, 0, 0}));
  EXPECT_FALSE(IsInsideWorldLimits(GRECT{0, 0, 0, 120000000.5}));
}

// ---------------------------------------------------------------------------
// Distances and angles

TEST(Distances, PointToSegmentClampsToTheEnds) {
  const GPOINT a{0, 0}, b{10, 0};
  EXPECT_EQ(PointSegmentDistanceSq({5, 3}, a, b), 9);
  EXPECT_EQ(PointSegmentDistanceSq({-3, 4}, a, b), 25);
  EXPECT_EQ(PointSegmentDistanceSq({13, 4}, a, b), 25);
  EXPECT_EQ(PointSegmentDistanceSq({3, 4}, a, a), 25);  // zero-length segment
  GPOINT out;
  EXPECT_EQ(*NearestPointOnSegment({5, 3}, a, b, &out), (GPOINT{5, 0}));
  EXPECT_EQ(*NearestPointOnSegment({5, 3}, a, a, &out), a);
  EXPECT_EQ(PointSegmentDistanceSqInt({5, 3}, {0, 0}, {10, 0}), 9);
  POINT io;
  NearestPointOnSegmentInt({7, 9}, {0, 0}, {10, 10}, &io);
  EXPECT_EQ(io, (POINT{8, 8}));
  NearestPointOnSegmentInt({-7, -9}, {0, 0}, {-10, -10}, &io);
  EXPECT_EQ(io, (POINT{-8, -8}));  // truncated toward zero
}

TEST(Distances, NearestSegmentFirstOfEqualWins) {
  const GPOINT pts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  double d = 0;
  EXPECT_EQ(NearestSegment(pts, 4, {5, 5}, &d), 0);  // three segments at 5: the first wins
  EXPECT_EQ(d, 25);
  EXPECT_EQ(NearestSegment(pts, 4, {9, 6}, &d), 1);
  EXPECT_EQ(NearestSegment(pts, 1, {9, 6}, &d), 0);
  EXPECT_EQ(d, 1e300);
  const POINT ip[3] = {{0, 0}, {10, 0}, {10, 10}};
  int id = 0;
  EXPECT_EQ(NearestSegmentInt(ip, 3, {12, 7}, &id), 1);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(NearestSegmentInt(ip, 1, {12, 7}, &id), 0);
  EXPECT_EQ(id, INT_MAX);
  EXPECT_EQ(NearestVertexInt(ip, 3, {9, 9}), 2);
  EXPECT_EQ(NearestVertexInt(ip, 3, {5, 0}), 0);  // equal distances: the first
}

TEST(Distances, LengthsAndRectEdges) {
  const GPOINT pts[3] = {{0, 0}, {3, 4}, {3, 10}};
  EXPECT_EQ(PolylineLength(pts, 3), 11);
  EXPECT_EQ(PolylineLength(pts, 1), 0);
  EXPECT_EQ(VectorLengthInt(3, 4), 5);
  EXPECT_EQ(VectorLengthInt(1, 1), 1);  // 1.414 rounds to 1
  EXPECT_EQ(PointToRectEdgeDistanceSq({2, 5}, RECT{0, 0, 10, 10}), 4);
  EXPECT_EQ(PointDistanceSqInt({0, 0}, {INT_MAX, 0}), static_cast<double>(INT_MAX) * INT_MAX);
}

TEST(Angles, VectorAngleTable) {
  struct Case {
    double dx, dy, want;
  };
  const Case cases[] = {
      {0, 0, 4.7123889803847},   {1, 0, 0},
      {0, -1, 1.5707963267949},  {0, 1, 4.7123889803847},
      {-1, 0, 3.1415926535898},  {1, -1, std::atan(1.0)},
      {-1, -1, 3.1415926535898 - std::atan(1.0)},
      {1, 1, 6.2831853071796 - std::atan(1.0)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(VectorAngle(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
}

TEST(Angles, PseudoAngleIsMonotone) {
  EXPECT_EQ(PseudoAngleInt(5, 5, 5, 5), 0);
  EXPECT_EQ(PseudoAngleInt(0, 0, 1, 0), 0);
  EXPECT_EQ(PseudoAngleInt(0, 0, 0, 1), 1);
  EXPECT_EQ(PseudoAngleInt(0, 0, -1, 0), 2);
  EXPECT_EQ(PseudoAngleInt(0, 0, 0, -1), 3);
  EXPECT_EQ(PseudoAngleInt(0, 0, 1, -1), 3.5);
}

TEST(Angles, NormalizeDegreesAndRotation) {
  EXPECT_EQ(NormalizeDegrees(-90), 270);
  EXPECT_EQ(NormalizeDegrees(720), 0);
  EXPECT_EQ(NormalizeDegrees(361.5), 1.5);
  SetPointRotation(900, 10, 10);  // 90 degrees about (10, 10)
  POINT pts[2] = {{20, 10}, {10, 10}};
  RotatePointsInt(pts, 2);
  EXPECT_EQ(pts[0], (POINT{10, 0}));
  EXPECT_EQ(pts[1], (POINT{10, 10}));
  RotatePointsInt(pts, 0);
  SetPointRotation(0, 0, 0);
}

// ---------------------------------------------------------------------------
// Lines and segments

TEST(Lines, LineIntersectionSnapsAndRefusesParallels) {
  GPOINT out{-1, -1};
  ASSERT_TRUE(LineIntersection({0, 0}, {10, 0}, {5, -5}, {5, 5}, &out));
  EXPECT_EQ(out, (GPOINT{5, 0}));
  EXPECT_FALSE(LineIntersection({0, 0}, {10, 0}, {0, 1}, {10, 1}, &out));
  EXPECT_EQ(out, (GPOINT{5, 0}));  // unchanged
  // Within 1e-6 of an input point the result takes its coordinates exactly.
  ASSERT_TRUE(LineIntersection({0, 0}, {1, 1}, {1e-7, 0}, {1e-7, 5}, &out));
  EXPECT_EQ(out, (GPOINT{0, 0}));
}

TEST(Lines, PointOnSegmentClassTable) {
  const GPOINT a{0, 0}, b{10, 0};
  EXPECT_EQ(PointOnSegmentClass(a, b, {5, 0}), 2);
  EXPECT_EQ(PointOnSegmentClass(a, b, {0, 0}), 2);
  EXPECT_EQ(PointOnSegmentClass(a, b, {10, 0}), 2);
  EXPECT_EQ(PointOnSegmentClass(a, b, {-1, 0}), 1);
  EXPECT_EQ(PointOnSegmentClass(a, b, {11, 0}), 3);
  EXPECT_EQ(PointOnSegmentClass(a, b, {5, 0.5}), 2);  // about one unit of tolerance
  EXPECT_EQ(PointOnSegmentClass(a, b, {5, 1.5}), 0);
  EXPECT_EQ(PointOnSegmentClass(a, a, {0, 0}), 0);  // a zero-length segment has no line
  EXPECT_TRUE(PointBetweenSegmentEnds({0, 3}, {10, 3}, {10, 99}));  // y not tested
  EXPECT_FALSE(PointBetweenSegmentEnds({0, 3}, {10, 4}, {5, 5}));
}

struct SegCase {
  GPOINT c, d;
  int want;
  GPOINT at;
};
class SegmentIntersectionTable : public ::testing::TestWithParam<SegCase> {};

TEST_P(SegmentIntersectionTable, HalfOpenEnds) {
  const SegCase& s = GetParam();
  GPOINT out{-99, -99};
  EXPECT_EQ(SegmentIntersection({0, 0}, {10, 0}, s.c, s.d, &out), s.want);
  if (s.want) {
    EXPECT_EQ(out, s.at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentIntersectionTable,
    ::testing::Values(SegCase{{0, 0}, {0, 10}, 0, {}},         // shared start point
                      SegCase{{5, 5}, {5, 0}, 2, {5, 0}},      // d touches
                      SegCase{{5, 5}, {5, -5}, 1, {5, 0}},     // proper crossing
                      SegCase{{5, 0}, {5, 5}, 0, {}},          // c on a-b: start points never count
                      SegCase{{5, 5}, {6, 6}, 0, {}},          // same side
                      SegCase{{12, 5}, {12, -5}, 0, {}},       // beyond b
                      SegCase{{15, 5}, {15, 0}, 0, {}}));      // d on the line, outside a-b

TEST(Segments, TouchOnAVerticalSegmentNeedsTheYRange) {
  // b = (5, 20) lies on the infinite line of the vertical segment (5, 0)-(5,
  // 10) but beyond its end: no touch.
  GPOINT out;
  EXPECT_EQ(SegmentIntersection({0, 20}, {5, 20}, {5, 0}, {5, 10}, &out), 0);
  EXPECT_EQ(SegmentIntersection({0, 5}, {5, 5}, {5, 0}, {5, 10}, &out), 2);
  EXPECT_EQ(out, (GPOINT{5, 5}));
  // d on the line of a vertical a-b, beyond it.
  EXPECT_EQ(SegmentIntersection({0, 0}, {0, 10}, {-5, 20}, {0, 20}, &out), 0);
  EXPECT_EQ(SegmentIntersection({0, 0}, {0, 10}, {-5, 5}, {0, 5}, &out), 2);
  // b equal to c is not a touch.
  EXPECT_EQ(SegmentIntersection({0, 5}, {5, 0}, {5, 0}, {5, 10}, &out), 0);
}

TEST(Segments, IntersectAndParallelCases) {
  GPOINT out;
  EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}, &out));
  EXPECT_EQ(out, (GPOINT{5, 5}));
  EXPECT_FALSE(SegmentsIntersect({0, 0}, {1, 1}, {0, 10}, {10, 0}, &out));
  // Collinear overlap: the parallel cases of SegmentIntersectionPoint.
  EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {5, 0}, {20, 0}, &out));
  ASSERT_TRUE(SegmentIntersectionPoint({0, 0}, {10, 0}, {20, 0}, {5, 0}, &out));
  EXPECT_EQ(out, (GPOINT{5, 0}));  // d on a-b
  ASSERT_TRUE(SegmentIntersectionPoint({0, 0}, {10, 0}, {20, 0}, {0, 0}, &out));
  EXPECT_EQ(out, (GPOINT{10, 0}));  // d = a: b preferred when on c-d
  EXPECT_FALSE(SegmentIntersectionPoint({0, 0}, {10, 0}, {20, 0}, {30, 0}, &out));
  EXPECT_TRUE(SegmentsParallelOverlap({0, 0}, {10, 0}, {5, 0}, {20, 0}));
  EXPECT_FALSE(SegmentsParallelOverlap({0, 0}, {10, 0}, {11, 0}, {20, 0}));
  EXPECT_FALSE(SegmentsParallelOverlap({0, 0}, {10, 0}, {5, 0}, {5, 5}));
}

TEST(Segments, SegmentIntersectsRectEdges) {
  const GRECT r{0, 0, 10, 10};
  EXPECT_TRUE(SegmentIntersectsRect(r, {-5, 5}, {5, 5}));
  EXPECT_TRUE(SegmentIntersectsRect(r, {5, -5}, {5, 20}));  // vertical through top and bottom
  EXPECT_FALSE(SegmentIntersectsRect(r, {2, 2}, {8, 8}));   // inside, meets no edge
  EXPECT_FALSE(SegmentIntersectsRect(r, {20, 0}, {30, 10}));
  // On the line of the right edge, beyond the rectangle.
  EXPECT_FALSE(SegmentIntersectsRect(r, {5, 20}, {10, 20}));
}

// ---------------------------------------------------------------------------
// Point in polygon

// The outer square of side 10 and a square lake of side 2 inside it.
const GPOINT kLakePoly[10] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                              {4, 4}, {6, 4},  {6, 6},   {4, 6},  {4, 4}};
const int kLakeCounts[2] = {5, 5};

TEST(PointInPolygon, RingTable) {
  const GPOINT* sq = kLakePoly;
  struct Case {
    GPOINT p;
    int want;
  };
  const Case cases[] = {
      {{5, 5}, 1},   {{0, 0}, 0},    {{10, 10}, 0},  {{5, 0}, 0},   {{0, 5}, 0},  {{10, 5}, 0},
      {{5, 10}, 0},  {{20, 5}, -1},  {{-1, -1}, -1}, {{5, -1}, -1}, {{5, 11}, -1}, {{1e9, 1e9}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInRing(c.p, sq, 5), c.want) << c.p.x << "," << c.p.y;
  EXPECT_EQ(PointInRing({5, 5}, sq, 1), -1);
  // Plain pairs and the integer forms give the same answers.
  const double xy[10] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  const POINT ip[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const int ixy[10] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  for (const Case& c : cases) {
    EXPECT_EQ(PointInRing(c.p.x, c.p.y, xy, 5), c.want);
    if (std::fabs(c.p.x) < 1e8) {
      const POINT q{static_cast<LONG>(c.p.x), static_cast<LONG>(c.p.y)};
      EXPECT_EQ(PointInRingInt(q, ip, 5), c.want);
      EXPECT_EQ(PointInRingInt(q.x, q.y, ixy, 5), c.want);
    }
  }
  EXPECT_EQ(PointInRingInt(POINT{0, 0}, ip, 1), -1);
}

TEST(PointInPolygon, RayThroughAVertexCountsOnce) {
  // A diamond: the ray from (0, -5) towards +y passes the vertex (0, 10).
  const GPOINT diamond[5] = {{0, 0}, {10, 10}, {0, 20}, {-10, 10}, {0, 0}};
  EXPECT_EQ(PointInRing({0, 5}, diamond, 5), 1);
  EXPECT_EQ(PointInRing({0, -5}, diamond, 5), -1);
  EXPECT_EQ(PointInRing({0, 25}, diamond, 5), -1);
  EXPECT_EQ(PointInRing({5, 5}, diamond, 5), 0);  // on a sloped edge
}

TEST(PointInPolygon, LakeIsOutsideAndAreaSubtractsIt) {
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, {5, 5}), -2);
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, {2, 2}), 1);
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, {4, 5}), 0);
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, {20, 5}), -1);
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, 1, {5, 5}), 1);  // lake skipped
  EXPECT_EQ(PolyPolygonArea(kLakePoly, 10, kLakeCounts, 2), 96);
  EXPECT_EQ(PolyPolygonArea(kLakePoly, 10, kLakeCounts, 0), 0);
  // One ring: all vertices form it, and skipping it gives -1.
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 5, kLakeCounts, 1, 7, {5, 5}), 1);
  EXPECT_EQ(PointInPolyPolygon(kLakePoly, 5, kLakeCounts, 1, 0, {5, 5}), -1);
}

TEST(PointInPolygon, AnyAndAllRules) {
  const GPOINT* sq = kLakePoly;
  const GPOINT in{5, 5}, edge{0, 5}, out{20, 5};
  const GPOINT inEdge[2] = {in, edge}, outEdge[2] = {out, edge}, inOut[2] = {in, out};
  EXPECT_TRUE(PointsInPolygon(inOut, 2, sq, 5, true, false));
  EXPECT_FALSE(PointsInPolygon(outEdge, 2, sq, 5, true, false));
  EXPECT_TRUE(PointsInPolygon(outEdge, 2, sq, 5, true, true));
  EXPECT_FALSE(PointsInPolygon(inOut, 2, sq, 5, false, true));
  EXPECT_TRUE(PointsInPolygon(inEdge, 2, sq, 5, false, true));
  EXPECT_FALSE(PointsInPolygon(inEdge, 2, sq, 5, false, false));
  // Over the polygon with a lake, a point in the lake is outside.
  const GPOINT lake[1] = {{5, 5}};
  EXPECT_FALSE(PointsInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, lake, 1, true, true));
  EXPECT_FALSE(PointsInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, lake, 1, false, true));
  const GPOINT land[1] = {{1, 1}};
  EXPECT_TRUE(PointsInPolyPolygon(kLakePoly, 10, kLakeCounts, 2, -1, land, 1, false, false));
}

TEST(PointInPolygon, EllipseBoxAndRoundRect) {
  const RECT box{100, 100, 110, 120};  // w 10, h 20 placed at the origin
  EXPECT_TRUE(PointInEllipseBox({5, 10}, box));
  EXPECT_TRUE(PointInEllipseBox({0, 10}, box));
  EXPECT_FALSE(PointInEllipseBox({1, 1}, box));
  EXPECT_FALSE(PointInEllipseBox({0, 0}, RECT{0, 0, 0, 5}));

  const GRECT r{0, 0, 100, 50};
  EXPECT_TRUE(PointInRoundRect(r, 10, 10, {50, 25}));
  EXPECT_TRUE(PointInRoundRect(r, 10, 10, {50, 0}));  // edge, outside the corners
  EXPECT_FALSE(PointInRoundRectStrict(r, 10, 10, {50, 0}));
  EXPECT_FALSE(PointInRoundRect(r, 10, 10, {1, 1}));  // cut off by the corner
  EXPECT_TRUE(PointInRoundRect(r, 10, 10, {3, 3}));   // inside the corner arc
  EXPECT_TRUE(PointInRoundRect(r, 10, 10, {0, 10}));  // on the arc's end
  EXPECT_FALSE(PointInRoundRectStrict(r, 10, 10, {10, 0}));
  EXPECT_FALSE(PointInRoundRect(r, 10, 10, {99, 49}));
  EXPECT_TRUE(PointInRoundRect(r, 0, 0, {0, 0}));  // no corners
}

// ---------------------------------------------------------------------------
// Polylines and polygons

TEST(Polygons, SelfIntersectionTable) {
  const GPOINT eight[5] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  EXPECT_TRUE(PolyPolygonSelfIntersects(eight, 5, nullptr, 1));
  EXPECT_FALSE(PolyPolygonSelfIntersects(kLakePoly, 5, nullptr, 1));
  EXPECT_FALSE(PolyPolygonSelfIntersects(kLakePoly, 10, kLakeCounts, 2));
  EXPECT_FALSE(PolyPolygonSelfIntersects(eight, 5, nullptr, 0));
  // Touching itself at (2, 2) from both sides without crossing.
  const GPOINT touch[7] = {{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}, {0, 0}};
  EXPECT_FALSE(PolyPolygonSelfIntersects(touch, 7, nullptr, 1));
  // Passing through the shared vertex (2, 2) from one side to the other.
  const GPOINT through[7] = {{0, 0}, {4, 0}, {2, 2}, {1, 4}, {4, 4}, {2, 2}, {0, 0}};
  EXPECT_TRUE(PolyPolygonSelfIntersects(through, 7, nullptr, 1));
  // The same with both visits running straight through the vertex: the
  // chord of the first visit passes through the vertex itself.
  const GPOINT straight[7] = {{0, 0}, {4, 0}, {2, 2}, {0, 4}, {4, 4}, {2, 2}, {0, 0}};
  EXPECT_TRUE(PolyPolygonSelfIntersects(straight, 7, nullptr, 1));
  // Straight through on one visit, touching from one side on the other.
  const GPOINT straightTouch[7] = {{0, 0}, {4, 0}, {2, 2}, {0, 4}, {0, 2}, {2, 2}, {0, 0}};
  EXPECT_FALSE(PolyPolygonSelfIntersects(straightTouch, 7, nullptr, 1));
  // A vertex of the ring touching an edge from inside: a touch.
  const GPOINT spike[6] = {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}};
  EXPECT_FALSE(PolyPolygonSelfIntersects(spike, 6, nullptr, 1));
  // Two rings crossing each other.
  const GPOINT two[10] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                          {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  EXPECT_TRUE(PolyPolygonSelfIntersects(two, 10, kLakeCounts, 2));
}

TEST(Polygons, PolylinesAndPolygonsMeeting) {
  const GPOINT p[3] = {{0, 0}, {10, 0}, {10, 10}};
  const GPOINT q[2] = {{5, -5}, {5, 5}};
  GPOINT out;
  ASSERT_TRUE(PolylinesIntersection(p, 3, q, 2, true, &out));
  EXPECT_EQ(out, (GPOINT{5, 0}));
  const GPOINT far[2] = {{50, 50}, {60, 60}};
  EXPECT_FALSE(PolylinesIntersection(p, 3, far, 2, false, &out));
  const GPOINT two[10] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                          {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  EXPECT_TRUE(PolyPolygonsIntersect(two, 5, nullptr, 1, two + 5, 5, nullptr, 1, true, &out));
  EXPECT_FALSE(PolyPolygonsIntersect(two, 3, nullptr, 1, two + 5, 5, nullptr, 1, true, &out));
  EXPECT_FALSE(PolyPolygonsIntersect(kLakePoly, 5, nullptr, 1, kLakePoly + 5, 5, nullptr, 1, true, &out));
  const GPOINT neighbour[5] = {{10, 2}, {20, 2}, {20, 8}, {10, 8}, {10, 2}};
  EXPECT_TRUE(PolyPolygonsShareParallelEdge(kLakePoly, 5, nullptr, 1, neighbour, 5, nullptr, 1));
  EXPECT_FALSE(PolyPolygonsShareParallelEdge(kLakePoly, 5, nullptr, 1, two + 5, 5, nullptr, 1));
  EXPECT_TRUE(SegmentCrossesPolyPolygon(kLakePoly, 10, kLakeCounts, 2, {5, 2}, {5, 5}, &out));
  EXPECT_EQ(out, (GPOINT{5, 4}));
  EXPECT_FALSE(SegmentCrossesPolyPolygon(kLakePoly, 10, kLakeCounts, 2, {1, 1}, {2, 2}, &out));
  EXPECT_TRUE(SegmentCrossesPolyPolygon(kLakePoly, 5, nullptr, 1, {5, 5}, {5, 15}, &out));
}

TEST(Polygons, RectTouchesPolyline) {
  const POINT ring[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{50, 50, 50, 50}, ring, 5));   // single point inside
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{0, 50, 0, 50}, ring, 5));     // single point on the edge
  EXPECT_FALSE(RectTouchesPolylineInt(RECT{200, 5, 200, 5}, ring, 5));
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{-10, 40, 10, 60}, ring, 5));  // crosses the left edge
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{40, 40, 60, 60}, ring, 5));   // inside the ring
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{-10, -10, 200, 200}, ring, 5));  // holds the first vertex
  EXPECT_FALSE(RectTouchesPolylineInt(RECT{200, 200, 300, 300}, ring, 5));
  const POINT tri[4] = {{0, 0}, {100, 100}, {0, 100}, {0, 0}};
  EXPECT_TRUE(RectTouchesPolylineInt(RECT{40, 30, 60, 50}, tri, 4));  // crosses the diagonal
  EXPECT_FALSE(RectTouchesPolylineInt(RECT{60, 0, 100, 30}, tri, 4));
}

TEST(Polygons, CrossingAtASharedVertex) {
  // p runs left to right through x = (5, 5); q runs bottom to top through it.
  const GPOINT p[3] = {{0, 5}, {5, 5}, {10, 5}};
  const GPOINT qCross[3] = {{5, 0}, {5, 5}, {5, 10}};
  const GPOINT qTouch[3] = {{5, 0}, {5, 5}, {6, 0}};  // comes and goes on one side
  EXPECT_TRUE(SegmentCrossingAtVertex(p, 3, 0, false, qCross, 3, 0, false, {5, 5}));
  EXPECT_FALSE(SegmentCrossingAtVertex(p, 3, 0, false, qTouch, 3, 0, false, {5, 5}));
  // No outgoing vertex after x on an open polyline.
  const GPOINT end[2] = {{0, 5}, {5, 5}};
  EXPECT_FALSE(SegmentCrossingAtVertex(end, 2, 0, false, qCross, 3, 0, false, {5, 5}));
}

TEST(Polygons, SignedAreaReverseAndOffset) {
  const GPOINT ccw[5] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};  // counter-clockwise y-up
  EXPECT_EQ(PolygonSignedArea(ccw, 5), 12);
  EXPECT_EQ(PolygonSignedArea(ccw, 4), 12);  // unclosed ring: same area
  EXPECT_EQ(PolygonSignedArea(ccw, 2), 0);
  GPOINT cw[5];
  std::copy(ccw, ccw + 5, cw);
  EXPECT_EQ(ReversePoints(cw, 5), 0);
  EXPECT_EQ(cw[1], (GPOINT{0, 3}));
  EXPECT_EQ(PolygonSignedArea(cw, 5), -12);
  EXPECT_EQ(PolyPolygonArea(cw, 5, nullptr, 1), -12);  // one ring: signed
  GPOINT out;
  ASSERT_TRUE(PerpendicularOffsetPoint({0, 0}, {1, 0}, 2, &out));
  EXPECT_EQ(out, (GPOINT{1, 2}));
  ASSERT_TRUE(PerpendicularOffsetPoint({3, 3}, {3, 3}, 2, &out));
  EXPECT_EQ(out, (GPOINT{3, 3}));
}

// ---------------------------------------------------------------------------
// Curves

struct FreeDeleter {
  void operator()(GPOINT* p) const { std::free(p); }
};
using PointBlock = std::unique_ptr<GPOINT, FreeDeleter>;

TEST(Curves, BezierSubdivideAppendsTwoToTheDepthPoints) {
  GPOINT buf[20];
  for (int depth = 1; depth <= 4; ++depth) {
    GPOINT* w = buf;
    BezierSubdivide(w, {0, 0}, {0, 10}, {10, 10}, {10, 0}, depth);
    EXPECT_EQ(w - buf, 1 << depth);
    EXPECT_EQ(w[-1], (GPOINT{10, 0}));
  }
  GPOINT* w = buf;
  BezierSubdivide(w, {0, 0}, {0, 10}, {10, 10}, {10, 0}, 1);
  EXPECT_EQ(buf[0], (GPOINT{5, 7.5}));  // the curve's midpoint
}

TEST(Curves, BezierToPolylineCounts) {
  const GPOINT c[7] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {20, -10}, {20, 0}};
  GPOINT* raw = nullptr;
  ASSERT_EQ(BezierToPolyline(4, c, &raw), 17);
  PointBlock one(raw);
  EXPECT_EQ(raw[0], c[0]);
  EXPECT_EQ(raw[16], c[3]);
  ASSERT_EQ(BezierToPolyline(7, c, &raw), 33);
  PointBlock two(raw);
  EXPECT_EQ(raw[32], c[6]);
}

TEST(Curves, WrongControlCountIsAnInternalError) {
  const GPOINT c[5] = {};
  GPOINT* raw = nullptr;
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { BezierToPolyline(5, c, &raw); }));
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { BezierToPolyline(0, c, &raw); }));
  EXPECT_EQ(raw, nullptr);
}

TEST(Curves, TooManyVerticesReturnsZero) {
  const int saved = g_maxPoints;
  g_maxPoints = 17;  // capacity 17 is not below the limit
  const GPOINT c[4] = {};
  GPOINT* raw = nullptr;
  EXPECT_EQ(BezierToPolyline(4, c, &raw), 0);
  EXPECT_EQ(raw, nullptr);
  g_maxPoints = saved;
}

TEST(Curves, EllipseToBezierGives65PointsAroundTheRect) {
  GPOINT* raw = nullptr;
  ASSERT_EQ(EllipseToBezier({0, 0, 100, 50}, &raw), 65);
  PointBlock b(raw);
  EXPECT_EQ(raw[0], (GPOINT{0, 25}));
  EXPECT_EQ(raw[16], (GPOINT{50, 0}));   // top
  EXPECT_EQ(raw[32], (GPOINT{100, 25}));  // right
  EXPECT_EQ(raw[48], (GPOINT{50, 50}));  // bottom
  EXPECT_EQ(raw[64], (GPOINT{0, 25}));
  for (int i = 0; i < 65; ++i) {
    const double u = (raw[i].x - 50) / 50, v = (raw[i].y - 25) / 25;
    EXPECT_NEAR(u * u + v * v, 1, 0.01) << i;
  }
}

TEST(Curves, RoundRectReducesRadiiAndGives69Points) {
  GPOINT radii{80, 5};
  GPOINT* raw = nullptr;
  ASSERT_EQ(RoundRectToPolyline({0, 0, 100, 40}, &radii, &raw), 69);
  PointBlock b(raw);
  EXPECT_EQ(radii, (GPOINT{50, 5}));  // the caller's radii changed
  EXPECT_EQ(raw[0], (GPOINT{0, 5}));
  EXPECT_EQ(raw[16], (GPOINT{50, 0}));
  EXPECT_EQ(raw[68], raw[0]);
  GPOINT big{500, 500};
  ASSERT_EQ(RoundRectToPolyline({0, 0, 100, 40}, &big, &raw), 69);
  PointBlock c(raw);
  EXPECT_EQ(big, (GPOINT{50, 20}));
  GRECT bounds;
  bounds.SetBounds(raw, 69);
  EXPECT_EQ(bounds, (GRECT{0, 0, 100, 40}));
}

TEST(Curves, EllipsePointsRunRoundFromTheRight) {
  GPOINT out[4 * 6 + 1];
  EXPECT_EQ(EllipsePoints({0, 0, 20, 10}, 0, out), 0);
  ASSERT_EQ(EllipsePoints({0, 0, 20, 10}, 6, out), 25);
  EXPECT_EQ(out[0], (GPOINT{20, 5}));
  EXPECT_NEAR(out[6].x, 10, 1e-9);
  EXPECT_NEAR(out[6].y, 10, 1e-9);
  EXPECT_NEAR(out[12].x, 0, 1e-9);
  EXPECT_NEAR(out[12].y, 5, 1e-9);
  EXPECT_NEAR(out[18].x, 10, 1e-9);
  EXPECT_NEAR(out[18].y, 0, 1e-9);
  EXPECT_EQ(out[24], out[0]);
  // Mirror symmetry is exact.
  EXPECT_DOUBLE_EQ(out[3].x - 10, 10 - out[9].x);
  EXPECT_EQ(out[3].y, out[9].y);
  EXPECT_DOUBLE_EQ(out[3].y - 5, 5 - out[21].y);
}

}  // namespace
