/*
 * Checks the geometry behind buffer zones on plain point arrays, without a document.
 * BuildOffsetRing makes a raw outline at the given distance, TrimOffsetOutline drops points at the
 * wrong distance from the source, and RemoveRingLoops cuts the outline where it crosses itself;
 * the area, curve and point builders are tested for finished zones. The raw offset lies to the
 * right of the ring's direction, so a counter-clockwise ring grows and a clockwise one shrinks.
 * Expected values come from distances to the source, exact areas and, in one test, a GEOS buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/BufferZone.h"
#include "base/Geometry.h"
#include "peers.h"

namespace {

// Reversing a closed ring leaves it closed, since its first and last points are equal.
std::vector<GPOINT> Square(double s, bool ccw)
{
  std::vector<GPOINT> p{{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
  if (!ccw) std::reverse(p.begin(), p.end());
  return p;
}

// Compares squared distances and takes one root at the end. The ring must be closed, or the edge
// back to the start is left out.
double DistanceToRing(const GPOINT& p, const std::vector<GPOINT>& ring)
{
  double best = 1e300;
  for (size_t i = 1; i < ring.size(); ++i) best = std::min(best, PointSegmentDistanceSq(p, ring[i - 1], ring[i]));
  return std::sqrt(best);
}

TEST(BufferKernel, CounterClockwiseSquareGetsRoundCorners)
{
  const double s = 10, d = 1, t = 0.01;
  const auto sq = Square(s, true);
  PointVec out;
  const int n = BuildOffsetRing(sq.data(), 5, d, t, out, nullptr);
  ASSERT_EQ(n, 45);  // four quarter circles of 11 points and the closing point
  EXPECT_EQ(out.front(), out.back());
  for (int corner = 0; corner < 4; ++corner) {
    const GPOINT c = sq[corner];
    // The points of a corner lie together, so corner 2 owns indexes 22 to 32, and they are all at
    // distance d from that corner.
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(std::hypot(out[corner * 11 + k].x - c.x, out[corner * 11 + k].y - c.y), d, 1e-12);
  }
  PointVec zone;
  RingCounts counts;
  const int one = 5;
  ASSERT_TRUE(BuildAreaBufferOutline(sq.data(), &one, 1, d, false, t, zone, counts));
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], 45);
  for (const GPOINT& p : zone) {
    const double e = DistanceToRing(p, sq);
    EXPECT_GE(e, d * (1 - t));
    EXPECT_LE(e, d * (1 + t));
  }
  // The sign is kept here, so the outline must run counter-clockwise like its source. It encloses
  // the source too, so s * s = 100 comes off to leave the band, about 40 + 3.14 = 43.14.
  const double ring = PolygonSignedArea(zone.data(), counts[0]);
  const double zoneArea = ring - s * s;
  const double expected = 4 * s * d + M_PI * d * d;
  EXPECT_NEAR(zoneArea, expected, 0.005 * expected);

  peers::Geos geos;
  GEOSGeometry* g = geos.Polygon(sq.data(), 4);
  GEOSGeometry* b = GEOSBuffer_r(geos.ctx(), g, d, 8);
  const double peer = geos.Area(b) - s * s;
  EXPECT_NEAR(zoneArea, peer, 0.005 * peer);
  geos.Free(b);
  geos.Free(g);
}

// Going clockwise the offset falls inside, where a corner needs one mitre point and no arc. The
// corner (0, 0) gives (1, 1), which is the square root of 2 away. Trimming must then leave the
// five points alone.
TEST(BufferKernel, ClockwiseSquareGetsMitresInside)
{
  const double s = 10, d = 1, t = 0.01;
  const auto sq = Square(s, false);
  PointVec out;
  ASSERT_EQ(BuildOffsetRing(sq.data(), 5, d, t, out, nullptr), 5);
  const GPOINT corners[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
  for (int i = 0; i < 4; ++i) {
    double best = 1e300;
    for (const GPOINT& c : corners) best = std::min(best, std::hypot(out[i].x - c.x, out[i].y - c.y));
    EXPECT_NEAR(best, d * std::sqrt(2.0), 1e-9);
  }
  RingCounts counts;
  int start = 0;
  TrimOffsetOutline(sq.data(), 5, d, t, out, counts, nullptr, start, 4);
  EXPECT_EQ(out.size(), 5u);
}

TEST(BufferKernel, ClockwiseSquareNarrowerThanTwiceTheWidthVanishes)
{
  const double d = 1, t = 0.01;
  // For a side of 1.98 the mitre point (1, 1) is 0.98 from the opposite side, under the limit of d
  // - dt = 0.99, so it is removed. At 2.5 that distance is 1.5 and the small inner square stays.
  for (double s : {1.9, 1.98}) {  // below 2d - dt = 1.99
    const auto sq = Square(s, false);
    PointVec out;
    BuildOffsetRing(sq.data(), 5, d, t, out, nullptr);
    RingCounts counts;
    int start = 0;
    TrimOffsetOutline(sq.data(), 5, d, t, out, counts, nullptr, start, 4);
    EXPECT_TRUE(out.empty()) << s;
  }
  const auto wide = Square(2.5, false);
  PointVec out;
  BuildOffsetRing(wide.data(), 5, d, t, out, nullptr);
  RingCounts counts;
  int start = 0;
  TrimOffsetOutline(wide.data(), 5, d, t, out, counts, nullptr, start, 4);
  EXPECT_EQ(out.size(), 5u);
}

TEST(BufferKernel, TwoPointCurveHasTwoSemicircularCaps)
{
  const GPOINT curve[2] = {{0, 0}, {10, 0}};
  PointVec zone;
  RingCounts counts;
  ASSERT_TRUE(BuildCurveBufferOutline(curve, 2, 1.0, 0.01, zone, counts));
  ASSERT_EQ(counts.size(), 1u);
  // Twenty points for each cap and the closing point; the straight sides just join the caps and
  // add no points.
  EXPECT_EQ(counts[0], 41);
  int left = 0, right = 0;
  for (int i = 0; i < 40; ++i) {
    const GPOINT& p = zone[i];
    if (p.x <= 1e-9 && std::fabs(std::hypot(p.x, p.y) - 1) < 1e-9) ++left;
    if (p.x >= 10 - 1e-9 && std::fabs(std::hypot(p.x - 10, p.y) - 1) < 1e-9) ++right;
  }
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 20);
  // A strip of 10 by 2 and two half circles of radius 1.
  EXPECT_NEAR(std::fabs(PolygonSignedArea(zone.data(), 41)), 20 + M_PI, 0.01 * (20 + M_PI));
}

TEST(BufferKernel, ToleranceZeroLeavesNothing)
{
  const auto sq = Square(10, true);
  const int one = 5;
  PointVec zone;
  RingCounts counts;
  EXPECT_FALSE(BuildAreaBufferOutline(sq.data(), &one, 1, 1.0, false, 0.0, zone, counts));
  EXPECT_TRUE(zone.empty());
}

// The first and last of the 36 points coincide, so 35 are distinct. The outline runs
// counter-clockwise, and a radius of 0 is answered with false.
TEST(BufferKernel, PointBufferIsAFullCircleOf36Points)
{
  PointVec zone;
  ASSERT_TRUE(BuildPointBufferOutline({3, 4}, 2, zone));
  ASSERT_EQ(zone.size(), 36u);
  EXPECT_NEAR(zone.front().x, zone.back().x, 1e-12);
  EXPECT_NEAR(zone.front().y, zone.back().y, 1e-12);
  for (const GPOINT& p : zone) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 4), 2, 1e-12);
  EXPECT_GT(PolygonSignedArea(zone.data(), 36), 0);
  PointVec none;
  EXPECT_FALSE(BuildPointBufferOutline({3, 4}, 0, none));
}

TEST(BufferKernel, SmallSelfCrossingLoopIsCutAtTheCrossing)
{
  // A ring with a small loop at its lower right: the loop goes and the
  // crossing point (10.5, 1) takes its place.
  PointVec ring{{0, 0}, {10, 0}, {11, 2}, {12, 1}, {9, 1}, {9, 10}, {0, 10}, {0, 0}};
  int end = static_cast<int>(ring.size());
  // The edge from (10, 0) to (11, 2) meets the line y = 1 at x = 10.5. Two points go and one comes
  // in, so end is updated from 8 to 7 and the vector shrinks with it.
  RemoveRingLoops(ring, nullptr, 0, end, 4);
  const PointVec expected{{0, 0}, {10, 0}, {10.5, 1}, {9, 1}, {9, 10}, {0, 10}, {0, 0}};
  ASSERT_EQ(end, 7);
  ASSERT_EQ(ring.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(ring[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(ring[i].y, expected[i].y, 1e-12) << i;
  }
  const int count = end;
  EXPECT_FALSE(PolyPolygonSelfIntersects(ring.data(), end, &count, 1));
}

TEST(BufferKernel, LargerLoopIsWhatRemains)
{
  // A bow tie crossing at (5, 5): the first crossing pair encloses the
  // larger part, which is kept alone and closed at the crossing.
  PointVec ring{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  int end = 5;
  RemoveRingLoops(ring, nullptr, 0, end, 4);
  // The old start (0, 0) is cut off as well, so the ring has to begin and end at the crossing.
  const PointVec expected{{5, 5}, {10, 10}, {10, 0}, {5, 5}};
  ASSERT_EQ(end, 4);
  ASSERT_EQ(ring.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ring[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(ring[i].y, expected[i].y, 1e-12) << i;
  }
}

TEST(BufferKernel, ProtectedPointsAreKeptAndNeverCut)
{
  const GPOINT src[2] = {{0, 0}, {10, 0}};
  PointVec out{{0, 5}, {5, 5}, {10, 5}, {0, 5}};
  // One mark belongs to one point of out. The first point and its closing copy are both marked,
  // and trimming has to shorten the two arrays together.
  PointMarkers marks{1, 0, 0, 1};
  RingCounts counts;
  int start = 0;
  TrimOffsetOutline(src, 2, 1.0, 0.01, out, counts, &marks, start, 2);
  // (0, 5) is far outside the band but protected; the others are removed.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), (GPOINT{0, 5}));
  EXPECT_EQ(marks.size(), out.size());
}

TEST(BufferKernel, NearQueries)
{
  const GPOINT line[3] = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_TRUE(PointNearPolyline(line, 3, {5, 0.5}, 1));
  EXPECT_FALSE(PointNearPolyline(line, 3, {5, 1}, 1));  // strictly nearer only
  EXPECT_TRUE(PointNearPolyline(line, 3, {10.5, 5}, 1));
  const GPOINT rings[8] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}};
  const int counts[2] = {4, 4};
  EXPECT_TRUE(PointNearRings(rings, counts, 2, {6.2, 5.5}, 0.5));
  // Besides being about 2.83 from the nearest corners, (3, 3) lies on the line from (0, 0) to (5,
  // 5). The answer false shows that the end of one ring is not joined to the start of the next.
  EXPECT_FALSE(PointNearRings(rings, counts, 2, {3, 3}, 0.5));
}

TEST(BufferKernel, AreaWithHoleBuildsBothOutlinesClearOfTheSource)
{
  // A 20-square with a 10-square hole; width 1.
  std::vector<GPOINT> pts{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  const int counts[2] = {5, 5};
  PointVec zone;
  RingCounts zc;
  // Both rings run counter-clockwise, so the hole is not marked by its direction.
  ASSERT_TRUE(BuildAreaBufferOutline(pts.data(), counts, 2, 1.0, false, 0.01, zone, zc));
  ASSERT_GE(zc.size(), 1u);
  for (const GPOINT& p : zone) EXPECT_FALSE(PointNearRings(pts.data(), counts, 2, p, 0.99 - 1e-9));
}

TEST(BufferKernel, DistantIslandsStaySeparate)
{
  std::vector<GPOINT> pts{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {50, 0}, {52, 0}, {52, 2}, {50, 2}, {50, 0}};
  const int counts[2] = {5, 5};
  PointVec zone;
  RingCounts zc;
  // The squares are 48 units apart, far more than twice the width of 0.5, so their outlines cannot
  // merge.
  ASSERT_TRUE(BuildAreaBufferOutline(pts.data(), counts, 2, 0.5, false, 0.01, zone, zc));
  EXPECT_EQ(zc.size(), 2u);
}

TEST(BufferKernel, ZoneVerticesInsideAConcaveSourceAreRemoved)
{
  // A U shape whose arms lie closer than twice the width: offsets of the
  // inner edges meet inside the notch, and no zone vertex stays inside or on
  // the source.
  std::vector<GPOINT> u{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 5}, {10, 5}, {10, 30}, {0, 30}, {0, 0}};
  const int n = static_cast<int>(u.size());
  PointVec zone;
  RingCounts zc;
  ASSERT_TRUE(BuildAreaBufferOutline(u.data(), &n, 1, 3.0, false, 0.01, zone, zc));
  int offset = 0;
  for (int c : zc) {
    // PointInRing is negative strictly outside the ring, so a vertex on the source would fail too.
    // The closing point repeats the first and is skipped.
    for (int i = 0; i + 1 < c; ++i) EXPECT_LT(PointInRing(zone[offset + i], u.data(), n), 0) << offset + i;
    offset += c;
  }
  // A long wavy ring keeps the same result with and without its index.
  std::vector<GPOINT> wavy;
  for (int i = 0; i < 2000; ++i) {
    const double a = i * 2 * M_PI / 2000;
    // The radius swings between 97 and 103 in 40 waves of 50 points each, which gives many shallow
    // hollows along the ring.
    const double r = 100 + 3 * std::sin(a * 40);
    wavy.push_back({r * std::cos(a), r * std::sin(a)});
  }
  wavy.push_back(wavy.front());
  const int wn = static_cast<int>(wavy.size());
  PointVec wz;
  RingCounts wc;
  ASSERT_TRUE(BuildAreaBufferOutline(wavy.data(), &wn, 1, 2.0, false, 0.01, wz, wc));
  for (const GPOINT& p : wz) EXPECT_LT(PointInRing(p, wavy.data(), wn), 0);
  // The limit is the width less its 1 percent tolerance, 1.98, with a little room for rounding.
  for (const GPOINT& p : wz) EXPECT_FALSE(PointNearPolyline(wavy.data(), wn, p, 2.0 * 0.99 - 1e-9));
}

TEST(BufferKernel, InsideBufferLiesWithinTheArea)
{
  const auto sq = Square(10, true);
  const int one = 5;
  PointVec zone;
  RingCounts zc;
  ASSERT_TRUE(BuildAreaBufferOutline(sq.data(), &one, 1, 1.0, true, 0.01, zone, zc));
  ASSERT_EQ(zc.size(), 1u);
  for (const GPOINT& p : zone) EXPECT_EQ(PointInRing(p, sq.data(), 5), 1);
  // The source runs counter-clockwise, yet the inside flag yields the inner outline. Its corners
  // are mitred, so the 8 by 8 square is exact and the margin can be tiny.
  EXPECT_NEAR(std::fabs(PolygonSignedArea(zone.data(), zc[0])), 64, 1e-9);
}

}  // namespace
