/*
 * Checks that a set of arbitrary segments is turned into a network whose edges meet only at shared
 * end points. BuildSegmentNetwork replaces the segments by the edges in place, fills the vertices,
 * reports the grid step and returns the number of edges. Small cases compare counts and snapped
 * coordinates; random ones rely on ExpectPlanar, which tests each pair of edges with exact
 * orientation signs. Exact arithmetic matters because a rounded sign could hide a crossing or
 * invent one.
 */
#include "meshcraft/SegmentNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "exact_dyadic.h"

using namespace grd;

namespace {

int Orient(const RPoint& a, const RPoint& b, const RPoint& c) {
  return exact::Orientation(a.x, a.y, b.x, b.y, c.x, c.y);
}

// True when the two closed segments have a point in common other than an end
// point that they share (exact arithmetic on the returned coordinates).
bool MeetOutsideSharedEnd(const RSegment& e, const RSegment& f) {
  // Disjoint bounding boxes settle most pairs cheaply, before any exact arithmetic is needed.
  RRect be = RRect::Bound(e), bf = RRect::Bound(f);
  if (be.xMax < bf.xMin || bf.xMax < be.xMin || be.yMax < bf.yMin || bf.yMax < be.yMin) return false;
  int o1 = Orient(e.start, e.end, f.start), o2 = Orient(e.start, e.end, f.end);
  int o3 = Orient(f.start, f.end, e.start), o4 = Orient(f.start, f.end, e.end);
  // A positive product means that both ends of one segment lie strictly on the same side of the
  // other, so they cannot touch. A zero is let through, since an end lying on the other segment is
  // a contact.
  if (o1 * o2 > 0 || o3 * o4 > 0) return false;
  bool shared = e.start == f.start || e.start == f.end || e.end == f.start || e.end == f.end;
  if (o1 == 0 && o2 == 0) {
    // Collinear: the overlap along the line must be at most a shared end.
    auto along = [&](const RPoint& p) { return std::fabs(e.end.x - e.start.x) >= std::fabs(e.end.y - e.start.y) ? p.x : p.y; };
    double a0 = std::min(along(e.start), along(e.end)), a1 = std::max(along(e.start), along(e.end));
    double b0 = std::min(along(f.start), along(f.end)), b1 = std::max(along(f.start), along(f.end));
    // Segments from 0 to 2 and from 2 to 3 give lo = hi = 2, which is allowed if that point is a
    // shared end. From 0 to 2 and from 1 to 3 give 1 and 2, a real overlap.
    double lo = std::max(a0, b0), hi = std::min(a1, b1);
    if (lo > hi) return false;
    return !(lo == hi && shared);
  }
  // Segments on different lines have at most one common point, so if they share an end, that end
  // is it. Without one, the contact is a crossing or a T-junction.
  return !shared;
}

// Requires distinct vertices, edge ends that match a vertex exactly, and edges directed from the
// smaller point to the larger, which also excludes edges of zero length. The pairwise check is
// quadratic, so the inputs must stay small.
void ExpectPlanar(const std::vector<RSegment>& edges, const std::vector<RPoint>& vertices) {
  std::set<RPoint> vs(vertices.begin(), vertices.end());
  EXPECT_EQ(vs.size(), vertices.size());
  for (const RSegment& e : edges) {
    EXPECT_TRUE(vs.count(e.start)) << e.start.x << " " << e.start.y;
    EXPECT_TRUE(vs.count(e.end));
    EXPECT_TRUE(e.start < e.end);
  }
  int bad = 0;
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j)
      if (MeetOutsideSharedEnd(edges[i], edges[j])) ++bad;
  EXPECT_EQ(bad, 0);
}

}  // namespace

TEST(SegmentNetwork, CrossingGivesFourEdgesAndFiveVertices) {
  std::vector<RSegment> s = {RSegment(0, 0, 4, 3), RSegment(0, 3, 4, 0)};
  std::vector<RPoint> v;
  double step = 0;
  EXPECT_EQ(BuildSegmentNetwork(s, v, step), 4);
  EXPECT_EQ(v.size(), 5u);
  // The longer side of the extent, 4, is divided into 2147483647 steps. The crossing at (2, 1.5)
  // is rounded to that grid, so it is looked for within one step and not by equality.
  EXPECT_DOUBLE_EQ(step, 4 / 2147483647.0);
  bool centre = false;
  for (const RPoint& p : v)
    if (std::fabs(p.x - 2) <= step && std::fabs(p.y - 1.5) <= step) centre = true;
  EXPECT_TRUE(centre);
  ExpectPlanar(s, v);
}

TEST(SegmentNetwork, TJunctionsOverlapsAndDuplicates) {
  // The expected counts are those after splitting and merging: a T gives three edges on four
  // vertices, and a reversed copy counts as the same edge. In the last case 1e-12 is far below the
  // step of about 1.9e-9, so the short segment vanishes without splitting the diagonal.
  struct Case {
    std::vector<RSegment> in;
    int edges;
    size_t vertices;
  } cases[] = {
      {{RSegment(0, 0, 4, 0), RSegment(2, 0, 2, 3)}, 3, 4},                          // T
      {{RSegment(0, 0, 2, 0), RSegment(1, 0, 3, 0)}, 3, 4},                          // overlap
      {{RSegment(0, 0, 4, 0), RSegment(1, 0, 2, 0)}, 3, 4},                          // inside
      {{RSegment(0, 0, 4, 1), RSegment(4, 1, 0, 0), RSegment(0, 0, 4, 1)}, 1, 2},    // duplicates
      {{RSegment(0, 0, 1, 1), RSegment(1, 1, 2, 0)}, 2, 3},                          // shared end
      {{RSegment(3, 1, 0, 0)}, 1, 2},                                                // single
      {{RSegment(0, 0, 4, 4), RSegment(1, 1, 1, 1 + 1e-12)}, 1, 2},                  // snaps to a point
  };
  for (Case& c : cases) {
    std::vector<RPoint> v;
    double step = 0;
    EXPECT_EQ(BuildSegmentNetwork(c.in, v, step), c.edges);
    EXPECT_EQ(v.size(), c.vertices);
    ExpectPlanar(c.in, v);
  }
  std::vector<RSegment> overlap = {RSegment(0, 0, 2, 0), RSegment(1, 0, 3, 0)};
  std::vector<RPoint> v;
  double step;
  BuildSegmentNetwork(overlap, v, step);
  // The snapped positions of (0,0), (1,0), (2,0) and (3,0), in order.
  ASSERT_EQ(overlap.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The positions are only near whole numbers, because 1 is not a multiple of the step 3 /
    // 2147483647.
    EXPECT_NEAR(overlap[i].start.x, i, step);
    EXPECT_NEAR(overlap[i].end.x, i + 1, step);
    EXPECT_EQ(overlap[i].start.y, 0);
    if (i > 0) {
      EXPECT_EQ(overlap[i].start, overlap[i - 1].end);
    }
  }
  std::vector<RSegment> single = {RSegment(3, 1, 0, 0)};
  BuildSegmentNetwork(single, v, step);
  // The segment was given from (3, 1) to (0, 0) and comes back with the smaller point first.
  EXPECT_EQ(single[0].start, RPoint(0, 0));
  EXPECT_NEAR(single[0].end.x, 3, step);
  EXPECT_NEAR(single[0].end.y, 1, step);
}

TEST(SegmentNetwork, EarlyExitsAndUnitScale) {
  std::vector<RSegment> none;
  std::vector<RPoint> v = {RPoint(9, 9)};
  double step = 42;
  EXPECT_EQ(BuildSegmentNetwork(none, v, step), 0);
  std::vector<RSegment> dot = {RSegment(1, 1, 1, 1), RSegment(1, 1, 1, 1)};
  EXPECT_EQ(BuildSegmentNetwork(dot, v, step), 0);
  EXPECT_TRUE(dot.empty());
  // When nothing is left to build, vertices and step keep the caller's values, although the
  // degenerate segments themselves are removed.
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(step, 42);
  // An extent of 2147483647 makes the step exactly 1, so snapping is rounding to whole numbers:
  // 10.5 becomes 11, 2.4 becomes 2, 20.49 becomes 20 and 7.5 becomes 8.
  std::vector<RSegment> wide = {RSegment(0, 0, 2147483647.0, 5), RSegment(10.5, 2.4, 20.49, 7.5)};
  EXPECT_EQ(BuildSegmentNetwork(wide, v, step), 2);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(wide[0], RSegment(0, 0, 2147483647.0, 5));
  EXPECT_EQ(wide[1], RSegment(11, 2, 20, 8));
}

// Random segments, with collinear runs and fans through shared points among
// them: the returned edges meet only at shared ends, checked exactly.
TEST(SegmentNetwork, RandomSegmentsBecomeCrossingFree) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0), len(-0.25, 0.25);
    std::vector<RSegment> s;
    for (int i = 0; i < 220; ++i) {
      double x = u(rng), y = u(rng);
      s.emplace_back(x, y, x + len(rng), y + len(rng));
    }
    for (int i = 0; i < 40; ++i) {  // collinear pieces on a few lines
      // Forty pieces share four horizontal lines, so overlaps along a line are frequent.
      double y = 0.1 * (i % 4) + 0.05, x = u(rng);
      s.emplace_back(x, y, x + std::fabs(len(rng)), y);
    }
    for (int i = 0; i < 40; ++i) {  // fans around shared points
      RPoint c(0.25 + 0.5 * (i % 2), 0.5);
      s.emplace_back(c.x, c.y, c.x + len(rng), c.y + len(rng));
    }
    ASSERT_EQ(s.size(), 300u);
    std::vector<RPoint> v;
    double step = 0;
    int n = BuildSegmentNetwork(s, v, step);
    EXPECT_EQ(n, static_cast<int>(s.size()));
    // Crossings split segments, so more edges than the 300 inputs must come out.
    EXPECT_GT(n, 300);
    ExpectPlanar(s, v);
  }
}
