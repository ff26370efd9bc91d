// Delaunay triangulation: the triangle set against an independent
// triangulation in exact integer arithmetic, co-circular points, degenerate
// input, cancelling and the exported orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "meshcraft/Data.h"
#include "meshcraft/DelaunayTriangulation.h"
#include "meshcraft/GrdError.h"
#include "test_support.h"

namespace {

using grd::TriPoint;
// Three point indices. The reference triangulation keeps them counter-clockwise while it works;
// sets hold them sorted by Canonical.
typedef std::array<int, 3> Tri;
// The in-circle determinant is of degree four in the coordinates, about 2^80 on this lattice,
// which 64 bits cannot hold.
typedef __int128 i128;

// Points on a 2^20 lattice of the unit square with x spanning exactly [0, 1]
// and y inside it, so that normalising and rounding to single precision leave
// them unchanged and exact integer predicates see the same points.
std::vector<std::array<std::int64_t, 2>> LatticePoints(int n, unsigned seed) {
  // The first two points are fixed, so n must be at least 2.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::int64_t> d(1, (1 << 20) - 1);
  std::set<std::array<std::int64_t, 2>> seen;
  std::vector<std::array<std::int64_t, 2>> pts;
  // These two points pin x to 0 and 1. The drawn points lie strictly between them, which makes
  // point 1 the only rightmost one; the hull test relies on that.
  pts.push_back({0, 1 << 19});
  pts.push_back({1 << 20, 1 << 18});
  seen.insert(pts[0]);
  seen.insert(pts[1]);
  while (static_cast<int>(pts.size()) < n) {
    std::array<std::int64_t, 2> p{d(gen), d(gen)};
    // Only new points are taken, as a duplicate would break the one-to-one match between points
    // and vertices.
    if (seen.insert(p).second) pts.push_back(p);
  }
  return pts;
}

// Twice the signed area of a, b, c: positive when they turn counter-clockwise, zero when
// collinear. For (0,0), (1,0), (0,1) it is 1.
i128 Orient(const std::array<std::int64_t, 2>& a, const std::array<std::int64_t, 2>& b,
            const std::array<std::int64_t, 2>& c) {
  return static_cast<i128>(b[0] - a[0]) * (c[1] - a[1]) - static_cast<i128>(b[1] - a[1]) * (c[0] - a[0]);
}

// > 0 when d is inside the circle of the counter-clockwise a, b, c.
i128 InCircleExact(const std::array<std::int64_t, 2>& a, const std::array<std::int64_t, 2>& b,
                   const std::array<std::int64_t, 2>& c, const std::array<std::int64_t, 2>& d) {
  // Moving d to the origin leaves a 3 x 3 determinant. With the enclosing triangle at 2^30 the
  // differences stay below 2^31 and each of the three terms is around 2^122, so nothing overflows.
  const i128 ax = a[0] - d[0], ay = a[1] - d[1], bx = b[0] - d[0], by = b[1] - d[1], cx = c[0] - d[0],
             cy = c[1] - d[1];
  const i128 a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx);
}

// Sorting removes the starting corner and the orientation, in which two triangulations may differ
// while holding the same triangles.
Tri Canonical(int a, int b, int c) {
  Tri t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// Dividing by 2^20 is exact in double. The index remembers the lattice point, since preparing the
// records may reorder them.
std::vector<TriPoint> Records(const std::vector<std::array<std::int64_t, 2>>& pts) {
  std::vector<TriPoint> r;
  for (size_t i = 0; i < pts.size(); ++i)
    r.push_back(TriPoint{pts[i][0] / 1048576.0, pts[i][1] / 1048576.0, static_cast<int>(i)});
  return r;
}

// The mesh refers to positions in the prepared records, so each corner is mapped back through its
// index before sets are compared. The records are changed in place, and callers go on using them
// together with the mesh.
std::set<Tri> BuildSet(std::vector<TriPoint>& records, grd::CDelaunayMesh& mesh) {
  grd::PrepareTriPoints(records);
  grd::CGrdProgress progress("", 3, 300);
  EXPECT_TRUE(mesh.Build(records, progress, true));
  std::set<Tri> out;
  for (const grd::TriIndices& t : mesh.triangles)
    out.insert(Canonical(records[t.v[0]].index, records[t.v[1]].index, records[t.v[2]].index));
  return out;
}

// Plain Bowyer-Watson with exact predicates; the enclosing triangle is far
// enough out that it does not cut off thin hull triangles.
std::set<Tri> BowyerWatson(const std::vector<std::array<std::int64_t, 2>>& pts) {
  std::vector<std::array<std::int64_t, 2>> p = pts;
  const std::int64_t big = std::int64_t(1) << 30;
  const int n = static_cast<int>(pts.size());
  // Corners n, n + 1 and n + 2 are counter-clockwise, the orientation InCircleExact needs. Each
  // point is tested against every current triangle, so the cost grows with the square of n and
  // this suits only moderate sizes.
  p.push_back({-big, -big});
  p.push_back({big, -big});
  p.push_back({0, big});
  std::vector<Tri> tris{{n, n + 1, n + 2}};
  for (int i = 0; i < n; ++i) {
    std::map<std::pair<int, int>, int> boundary;
    std::vector<Tri> keep;
    for (const Tri& t : tris) {
      const i128 v = InCircleExact(p[t[0]], p[t[1]], p[t[2]], p[i]);
      // Four points on one circle allow two valid triangulations, and the comparison with the
      // library would then mean nothing.
      EXPECT_NE(v, 0) << "co-circular quadruple";
      if (v > 0) {
        for (int k = 0; k < 3; ++k) {
          const int a = t[k], b = t[(k + 1) % 3];
          // An edge between two removed triangles is met once in each direction and cancels. What
          // remains is the outline of the cavity around the new point.
          if (boundary.count({b, a})) boundary.erase({b, a});
          else boundary[{a, b}] = 1;
        }
      } else {
        keep.push_back(t);
      }
    }
    // The outline edges keep their counter-clockwise direction, so joining each to the new point,
    // which lies inside, gives counter-clockwise triangles again.
    for (const auto& [e, unused] : boundary) keep.push_back(Tri{e.first, e.second, i});
    tris.swap(keep);
  }
  // Triangles that touch a corner of the enclosing triangle are scaffolding and are left out.
  std::set<Tri> out;
  for (const Tri& t : tris)
    if (t[0] < n && t[1] < n && t[2] < n) out.insert(Canonical(t[0], t[1], t[2]));
  return out;
}

TEST(DelaunayTest, MatchesIndependentTriangulation) {
  const auto pts = LatticePoints(1500, 7);
  std::vector<TriPoint> records = Records(pts);
  grd::CDelaunayMesh mesh;
  EXPECT_EQ(BuildSet(records, mesh), BowyerWatson(pts));
}

TEST(DelaunayTest, TenThousandPointsAreDelaunayWithEulerCounts) {
  const auto pts = LatticePoints(10000, 11);
  std::vector<TriPoint> records = Records(pts);
  grd::CDelaunayMesh mesh;
  const std::set<Tri> tris = BuildSet(records, mesh);
  const int n = 10000, h = static_cast<int>(mesh.hull.size());
  // Euler's formula for n points with h on the hull gives 2n - 2 - h triangles; a square with n =
  // h = 4 has two.
  ASSERT_EQ(static_cast<int>(mesh.triangles.size()), 2 * n - 2 - h);
  EXPECT_EQ(tris.size(), mesh.triangles.size());
  // Every directed edge once; every edge with two triangles locally Delaunay
  // (which makes the whole triangulation Delaunay).
  std::map<std::pair<int, int>, int> opposite;
  // Maps each directed edge to the corner facing it. A failed insertion means two triangles lie on
  // the same side of an edge, so they overlap.
  for (const grd::TriIndices& t : mesh.triangles) {
    int v[3] = {records[t.v[0]].index, records[t.v[1]].index, records[t.v[2]].index};
    ASSERT_GT(Orient(pts[v[0]], pts[v[1]], pts[v[2]]), 0);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(opposite.emplace(std::make_pair(v[k], v[(k + 1) % 3]), v[(k + 2) % 3]).second);
  }
  int interior = 0;
  for (const auto& [e, c] : opposite) {
    auto it = opposite.find({e.second, e.first});
    // An edge without its reverse lies on the hull and has no second triangle to test.
    if (it == opposite.end()) continue;
    ++interior;
    ASSERT_LT(InCircleExact(pts[e.first], pts[e.second], pts[c], pts[it->second]), 0);
  }
  // There are 3n - 3 - 2h inner edges, and each is counted once in either direction.
  EXPECT_EQ(interior, 2 * (3 * n - 3 - 2 * h));
  // The hull: clockwise, convex, from the rightmost point.
  EXPECT_EQ(records[mesh.hull[0]].index, 1);
  for (int k = 0; k < h; ++k) {
    const auto& a = pts[records[mesh.hull[k]].index];
    const auto& b = pts[records[mesh.hull[(k + 1) % h]].index];
    const auto& c = pts[records[mesh.hull[(k + 2) % h]].index];
    // The strict sign also rules out three successive hull points on one line.
    EXPECT_LT(Orient(a, b, c), 0);
  }
}

TEST(DelaunayTest, SmallCases) {
  grd::CGrdProgress progress("", 3, 300);
  {  // a square: two triangles
    std::vector<TriPoint> r{{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}};
    grd::PrepareTriPoints(r);
    grd::CDelaunayMesh mesh;
    ASSERT_TRUE(mesh.Build(r, progress, false));
    EXPECT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.hull.size(), 4u);
    // The corners in sorted order. The fourth lies exactly on the circle of the other three and
    // must not count as inside.
    const double x[4] = {0, 0, 1, 1}, y[4] = {0, 1, 0, 1};
    EXPECT_FALSE(grd::delaunay_detail::InCircle(x, y, 0, 2, 3, 1));
  }
  {  // three points: one counter-clockwise triangle, hull clockwise from the rightmost
    std::vector<TriPoint> r{{0, 0, 0}, {2, 1, 1}, {1, 3, 2}};
    grd::PrepareTriPoints(r);
    grd::CDelaunayMesh mesh;
    ASSERT_TRUE(mesh.Build(r, progress, false));
    ASSERT_EQ(mesh.triangles.size(), 1u);
    const auto& t = mesh.triangles[0];
    const double x[3] = {r[0].x, r[1].x, r[2].x}, y[3] = {r[0].y, r[1].y, r[2].y};
    EXPECT_TRUE(grd::delaunay_detail::CounterClockwise(x, y, t.v[0], t.v[1], t.v[2]));
    // After preparation the order is (0,0), (1,3), (2,1), so the hull runs from (2,1) over (0,0)
    // to (1,3).
    EXPECT_EQ(mesh.hull, (std::vector<int>{2, 0, 1}));
  }
  {  // collinear points: no triangle, no message
    grdtest::ScopedRecorder rec;
    std::vector<TriPoint> r{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    grd::PrepareTriPoints(r);
    grd::CDelaunayMesh mesh;
    // Failure and cancelling both return false; only LastOutcome tells them apart.
    EXPECT_FALSE(mesh.Build(r, progress, false));
    EXPECT_EQ(mesh.LastOutcome(), grd::CDelaunayMesh::NO_TRIANGLE);
    EXPECT_TRUE(rec->Errors().empty());
  }
  {  // fewer than three points: internal error, then 25030
    grdtest::ScopedRecorder rec;
    std::vector<TriPoint> r{{0, 0, 0}, {1, 1, 1}};
    grd::CDelaunayMesh mesh;
    EXPECT_THROW(mesh.Build(r, progress, false), int);
    ASSERT_EQ(rec->Errors().size(), 2u);
    EXPECT_EQ(rec->Errors()[1].id, 25030);
  }
}

TEST(DelaunayTest, NearZeroOrientationUsesDoubleDouble) {
  // Three nearly collinear points whose plain determinant is below the
  // threshold; the exact sign decides.
  const double x[3] = {0, 0.5, 1}, y[3] = {0, 0.5 + 0x1p-40, 1};
  EXPECT_FALSE(grd::delaunay_detail::CounterClockwise(x, y, 0, 1, 2));
  EXPECT_TRUE(grd::delaunay_detail::CounterClockwise(x, y, 0, 2, 1));
  const double y2[3] = {0, 0.5, 1};
  EXPECT_FALSE(grd::delaunay_detail::CounterClockwise(x, y2, 0, 1, 2));
  // Exactly collinear points are counter-clockwise in neither order.
  EXPECT_FALSE(grd::delaunay_detail::CounterClockwise(x, y2, 0, 2, 1));
}

TEST(DelaunayTest, CancellingReturnsFalse) {
  for (int stage = 0; stage < 2; ++stage) {
    grdtest::ScopedRecorder rec;
    auto pts = LatticePoints(2000, 3);
    std::vector<TriPoint> r = Records(pts);
    grd::PrepareTriPoints(r);
    grd::CGrdProgress progress("", 3, 300);
    grd::CDelaunayMesh mesh;
    // Stage 0 cancels during the tesselation, stage 1 while the triangles
    // are taken (after the last merge).
    rec->cancelAfterFractions = stage == 0 ? 10 : 1999;
    EXPECT_FALSE(mesh.Build(r, progress, true));
    EXPECT_EQ(mesh.LastOutcome(), grd::CDelaunayMesh::CANCELLED);
    // No partial triangle list may survive a cancel, even one that arrives while triangles are
    // being collected.
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_TRUE(rec->Errors().empty());
  }
}

TEST(DelaunayTest, ExportOrientation) {
  grd::CData data;
  const double xs[] = {0, 3, 1, 4, 2, 0.5};
  const double ys[] = {0, 0.2, 2, 3, 1, 3.5};
  for (int i = 0; i < 6; ++i) data.AddDatum(xs[i], ys[i], i, i + 1);
  std::vector<TriPoint> r;
  for (int i = 0; i < 6; ++i) r.push_back(TriPoint{xs[i], ys[i], i});
  grd::PrepareTriPoints(r);
  grd::CGrdProgress progress("", 3, 300);
  grd::CDelaunayMesh mesh;
  ASSERT_TRUE(mesh.Build(r, progress, false));
  grd::CTriangulation t;
  // Leftover content that the export must replace: the edge (7, 7) would fail both the count and
  // the range check below.
  t.hull = {99};
  t.edges = {{7, 7}};
  grd::ExportTriangulation(mesh, data, r, t);
  ASSERT_EQ(t.points.size(), 6u);
  EXPECT_EQ(t.triangles.size(), mesh.triangles.size());
  for (const auto& tri : t.triangles)
    EXPECT_LT(grd::SignedArea(t.points[tri.v[0]], t.points[tri.v[1]], t.points[tri.v[2]]), 0);
  ASSERT_GE(t.hull.size(), 3u);
  // Shoelace sum over the exported hull. It is positive, so the hull runs counter-clockwise here
  // although the mesh holds it clockwise.
  double area = 0;
  for (size_t k = 0; k < t.hull.size(); ++k) {
    const grd::RPoint& a = t.points[t.hull[k]];
    const grd::RPoint& b = t.points[t.hull[(k + 1) % t.hull.size()]];
    area += a.x * b.y - a.y * b.x;
  }
  EXPECT_GT(area, 0);
  EXPECT_TRUE(std::is_sorted(t.edges.begin(), t.edges.end()));
  // Each triangle contributes three edges, so one shared by two triangles is counted twice.
  EXPECT_EQ(t.edges.size(), 3 * t.triangles.size());
  for (const auto& e : t.edges) EXPECT_TRUE(e.first >= 0 && e.first < 6 && e.second >= 0 && e.second < 6);
}

}  // namespace
