// Ring repair and polygon conversion, checked against references computed
// here: the area a repaired ring set covers is compared with a count of
// grid cell centres inside the original by the even-odd rule, and every
// grid point's membership with the plain ray count.
#include <cmath>

#include "base/Geometry.h"
#include "base/Undo.h"
#include "objects/RingRepair.h"
#include "objects/tests/geometry_test_support.h"
#include "vazudur2/ImaPolygon.h"
#include "win/crt.h"

using namespace lxtest;

namespace {

// Grid points of a step over a box, offset from any vertex of the tests.
template <class F>
void ForGrid(double x0, double y0, double x1, double y1, double step, F f)
{
  for (double y = y0 + step * 0.37; y < y1; y += step)
    for (double x = x0 + step * 0.41; x < x1; x += step)
      f(x, y);
}

CImaPolygon PolygonOf(const std::vector<Ring>& rings)
{
  CImaPolygon p;
  for (const Ring& r : rings) {
    int n = static_cast<int>(r.size());
    p.AddContours(r.data(), &n, 1);
  }
  return p;
}

}  // namespace

class RingRepair : public GeometryFixture {
 protected:
  CDisplayList list;
};

TEST_F(RingRepair, NormalizeClosesBySnappingOrByAddingAVertex)
{
  Ring nearly{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1e-7, 0}};
  DL_Area* a = MakeArea(&list, {nearly});
  NormalizeRings(a);
  ASSERT_EQ(a->m_nVertices, 5);
  EXPECT_EQ(a->m_pVertices[4], (GPOINT{0, 0}));
  Ring open{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.5, 0}};
  DL_Area* b = MakeArea(&list, {open});
  NormalizeRings(b);
  ASSERT_EQ(b->m_nVertices, 6);
  EXPECT_EQ(b->m_pVertices[5], (GPOINT{0, 0}));
  // Repeated vertices: removed in a long ring, moved in a short one.
  DL_Area* c = MakeArea(&list, {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{20, 0}, {20, 0}, {25, 5}, {20, 0}}});
  NormalizeRings(c);
  std::vector<int> counts = c->RingCountVector();
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[1], 4);
  EXPECT_EQ(c->m_pVertices[6], (GPOINT{20.1, 0}));
}

TEST_F(RingRepair, BowTieBecomesTwoTriangles)
{
  Ring bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  DL_Area* a = MakeArea(&list, {bow});
  ASSERT_NE(a, nullptr);
  const RECT before = a->m_bounds;
  const GPOINT labelBefore = a->m_centroid;
  {
    CUndoScope undo(7326);
    EXPECT_TRUE(RepairAreaRings(a));
    undo.End(true);
  }
  ASSERT_EQ(a->m_nRings, 2);
  std::vector<int> counts = a->RingCountVector();
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 4);
  EXPECT_NEAR(a->m_area, 50.0, 1e-9);
  EXPECT_NEAR(a->m_length, 2 * (10 + 2 * std::sqrt(50.0)), 1e-9);
  EXPECT_EQ(a->m_bounds.left, before.left);
  EXPECT_EQ(a->m_bounds.right, before.right);
  EXPECT_EQ(a->m_centroid, labelBefore);
  // Both triangles positive, no crossings left, and the same region.
  std::vector<Ring> rings = RingsOfArea(*a);
  for (const Ring& r : rings)
    EXPECT_GT(SignedArea(r), 0);
  std::vector<int> rc = a->RingCountVector();
  EXPECT_FALSE(PolyPolygonSelfIntersects(a->m_pVertices, a->m_nVertices, rc.data(), 2));
  ForGrid(-1, -1, 11, 11, 0.25, [&](double x, double y) {
    ASSERT_EQ(InRingsRef(rings, x, y), InRingRef(bow, x, y)) << x << "," << y;
  });
  // Undo restores the crossing ring.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(a->m_nRings, 1);
  ASSERT_EQ(a->m_nVertices, 5);
  EXPECT_EQ(a->m_pVertices[1], (GPOINT{10, 10}));
}

TEST_F(RingRepair, NestedRingsAlternateTheirOrientation)
{
  // All three given the same orientation (negative), inner first.
  Ring outer{{0, 0}, {0, 30}, {30, 30}, {30, 0}, {0, 0}};
  Ring middle{{5, 5}, {5, 25}, {25, 25}, {25, 5}, {5, 5}};
  Ring inner{{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}};
  std::vector<GPOINT> pts;
  for (const Ring* r : {&inner, &outer, &middle})
    pts.insert(pts.end(), r->begin(), r->end());
  std::vector<int> counts{5, 5, 5};
  EXPECT_TRUE(OrientRings(pts, counts, false));
  EXPECT_GT(SignedArea(Ring(pts.begin() + 5, pts.begin() + 5 + 5)), 0);    // outer +
  EXPECT_LT(SignedArea(Ring(pts.begin() + 10, pts.begin() + 10 + 5)), 0);   // middle -
  EXPECT_GT(SignedArea(Ring(pts.begin(), pts.begin() + 5)), 0);        // inner +
  EXPECT_FALSE(OrientRings(pts, counts, false));          // already right
  EXPECT_TRUE(OrientRings(pts, counts, true));
  EXPECT_LT(SignedArea(Ring(pts.begin() + 5, pts.begin() + 5 + 5)), 0);
  EXPECT_GT(SignedArea(Ring(pts.begin() + 10, pts.begin() + 10 + 5)), 0);
}

TEST_F(RingRepair, LongNestedRingsAlternateTheirOrientation)
{
  // Rings of many vertices, all clockwise; each lies in the one before and
  // a lake's island touches the lake's ring at one vertex.
  auto circle = [](double r, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
      const double a = -6.283185307179586 * i / n;
      ring.push_back({std::round(1000 * r * std::cos(a)) / 1000, std::round(1000 * r * std::sin(a)) / 1000});
    }
    ring.push_back(ring.front());
    return ring;
  };
  const Ring outer = circle(100, 400), lake = circle(80, 300), island = circle(60, 200);
  Ring touching = island;
  touching[0] = lake[0];
  touching.back() = lake[0];
  for (const Ring* innermost : std::vector<const Ring*>{&island, &touching}) {
    std::vector<GPOINT> pts;
    for (const Ring* r : {innermost, &outer, &lake}) pts.insert(pts.end(), r->begin(), r->end());
    std::vector<int> counts{static_cast<int>(innermost->size()), static_cast<int>(outer.size()),
                            static_cast<int>(lake.size())};
    EXPECT_TRUE(OrientRings(pts, counts, false));
    const auto ring = [&](int k) {
      const int at = RingStart(counts, k);
      return Ring(pts.begin() + at, pts.begin() + at + counts[static_cast<size_t>(k)]);
    };
    EXPECT_GT(SignedArea(ring(1)), 0);  // outer
    EXPECT_LT(SignedArea(ring(2)), 0);  // lake
    EXPECT_GT(SignedArea(ring(0)), 0);  // island
    EXPECT_FALSE(OrientRings(pts, counts, false));
  }
}

TEST_F(RingRepair, EqualRingsApartAreBothOuter)
{
  Ring a{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  Ring b{{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}};
  std::vector<GPOINT> pts(a);
  pts.insert(pts.end(), b.begin(), b.end());
  std::vector<int> counts{5, 5};
  OrientRings(pts, counts, false);
  EXPECT_GT(SignedArea(Ring(pts.begin(), pts.begin() + 5)), 0);
  EXPECT_GT(SignedArea(Ring(pts.begin() + 5, pts.begin() + 5 + 5)), 0);
}

TEST_F(RingRepair, SliversSpikesAndDuplicatesDoNotBecomeRings)
{
  // A sliver contour of area 0.5 beside a real square; a square with a
  // spike that goes out and back along the same vertices.
  Ring sliver{{100, 0}, {101, 0}, {101, 1}, {100, 0}};
  Ring spiky{{0, 0}, {10, 0}, {10, 5}, {15, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 10}, {0, 0}};
  CImaPolygon p;
  for (const Ring* r : {&sliver, &spiky}) {
    int n = static_cast<int>(r->size());
    p.AddContours(r->data(), &n, 1);
  }
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  ASSERT_TRUE(PolygonToRings(p, pts, counts, false));
  ASSERT_EQ(counts.size(), 1u);
  Ring ring(pts.begin(), pts.end());
  EXPECT_EQ(ring.front(), ring.back());
  EXPECT_NEAR(SignedArea(ring), 100.0, 1e-12);
  for (const GPOINT& v : ring)
    EXPECT_NE(v, (GPOINT{15, 5}));
  for (size_t i = 1; i < ring.size(); ++i)
    EXPECT_NE(ring[i], ring[i - 1]);
  // Nothing usable: false and no area.
  CImaPolygon onlySliver;
  int n = 4;
  onlySliver.AddContours(sliver.data(), &n, 1);
  EXPECT_FALSE(PolygonToRings(onlySliver, pts, counts, false));
  EXPECT_EQ(CreateAreaFromImaPolygon(onlySliver, &list, nullptr, nullptr, false), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(RingRepair, DropNestedKeepsOnlyOuterRings)
{
  CImaPolygon p = PolygonOf({SquareRing(0, 0, 10), SquareRing(2, 2, 3), SquareRing(20, 0, 5)});
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  ASSERT_TRUE(PolygonToRings(p, pts, counts, true));
  EXPECT_EQ(counts.size(), 2u);
  ASSERT_TRUE(PolygonToRings(p, pts, counts, false));
  EXPECT_EQ(counts.size(), 3u);
}

TEST_F(RingRepair, UnionOfRandomPolygonsMatchesGridMembership)
{
  // Random star-shaped and crossing rings; the union's area computed as an
  // area object is compared with the cells inside any input ring.
  CrtRandom rnd;
  rnd.Seed(7);
  std::vector<Ring> inputs;
  for (int k = 0; k < 6; ++k) {
    double cx = 10 + (rnd.Next() % 30), cy = 10 + (rnd.Next() % 30);
    Ring r;
    const int n = 7 + static_cast<int>(rnd.Next() % 6);
    for (int i = 0; i < n; ++i) {
      double ang = 6.283185307179586 * (i * 2 % n) / n;  // steps over the star: crossings
      double rad = 3 + (rnd.Next() % 800) / 100.0;
      r.push_back({cx + rad * std::cos(ang), cy + rad * std::sin(ang)});
    }
    r.push_back(r.front());
    inputs.push_back(r);
  }
  CImaPolygon all;
  for (const Ring& r : inputs) {
    CImaPolygon one = PolygonOf({r});
    CImaPolygon self(one);
    ASSERT_TRUE(one.Intersection(self));  // the even-odd region of the ring
    ASSERT_TRUE(all.Union(one));
  }
  DL_Area* a = CreateAreaFromImaPolygon(all, &list, nullptr, nullptr, false);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsSelected());
  // Contours of the union below an area of 1 are slivers that no ring keeps:
  // a point in such a hole becomes inside, in such an island outside.
  std::vector<Ring> slivers;
  for (const auto& c : all.Contours()) {
    Ring r(c.begin(), c.end());
    r.push_back(r.front());
    if (std::fabs(SignedArea(r)) < 1.0)
      slivers.push_back(r);
  }
  int covered = 0, mismatches = 0;
  const double step = 0.125;
  ForGrid(-5, -5, 55, 55, step, [&](double x, double y) {
    bool want = false;
    for (const Ring& r : inputs)
      want |= InRingRef(r, x, y);
    want ^= InRingsRef(slivers, x, y);
    covered += want;
    mismatches += (a->LocatePoint({x, y}) == 1) != want;
  });
  EXPECT_EQ(mismatches, 0);
  EXPECT_NEAR(a->m_area, covered * step * step, 0.02 * a->m_area);
}

TEST_F(RingRepair, RingStartAndTheRingTree)
{
  std::vector<int> counts{5, -4, 6};
  EXPECT_EQ(RingStart(counts, 0), 0);
  EXPECT_EQ(RingStart(counts, 2), 9);
  EXPECT_EQ(RingStart(counts, 3), -1);
  EXPECT_EQ(RingStart(counts, -1), -1);
  // Ring 0 holds ring 1, which holds ring 2: the tree builds an island
  // with a lake holding an island.
  std::vector<GPOINT> pts;
  for (const Ring& r : {SquareRing(0, 0, 30), SquareRing(5, 5, 20), SquareRing(10, 10, 10)})
    pts.insert(pts.end(), r.begin(), r.end());
  std::vector<int> c3{5, 5, 5};
  std::vector<RingTreeEntry> tree(3);
  tree[0].children = {1};
  tree[1].children = {2};
  CImaPolygon out;
  ASSERT_TRUE(PolygonFromRingTree(pts.data(), c3, tree, 0, out));
  EXPECT_EQ(tree[0].state, -2);
  EXPECT_EQ(tree[2].state, -2);
  EXPECT_FALSE(PolygonFromRingTree(pts.data(), c3, tree, 1, out));
  EXPECT_EQ(out.PointInside({2, 2}), 1);
  EXPECT_EQ(out.PointInside({7, 7}), -1);
  EXPECT_EQ(out.PointInside({15, 15}), 1);
}

TEST_F(RingRepair, EntriesSortedByBoundsArea)
{
  std::vector<BoundsAreaEntry> entries;
  const double sizes[] = {5, 1, 9, 3, 3, 7};
  for (DWORD i = 0; i < 6; ++i)
    InsertByBoundsArea({i, 0, GRECT{0, 0, sizes[i], sizes[i]}}, entries);
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_LE(entries[i - 1].rect.right, entries[i].rect.right);
}

TEST_F(RingRepair, CollectedGeometryIsTransformed)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  MakeArea(&list, {SquareRing(0, 0, 10)})->Select(0, false, false);
  *a->EnsureTransform() = CAffine2D{1, 0, 0, 1, 100, 0};
  std::vector<AreaGeometryRecord> records;
  CollectListAreas(&list, false, records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].points[0], (GPOINT{100, 0}));
  EXPECT_EQ(records[0].counts, std::vector<int>{5});
  records.clear();
  CollectListAreas(&list, true, records);
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(RingRepair, BufferOutlineCleanup)
{
  // A spike of a few degrees at (20, 5) is cut; a ring of 4 with a spike goes.
  std::vector<GPOINT> pts{{0, 0}, {10, 0}, {20, 5}, {10, 1}, {10, 10}, {0, 10}, {0, 0}};
  std::vector<int> counts{7};
  RemoveSpikes(pts, 0, counts);
  ASSERT_EQ(counts.size(), 1u);
  for (const GPOINT& v : pts)
    EXPECT_NE(v, (GPOINT{20, 5}));
  EXPECT_EQ(pts.front(), pts.back());
  std::vector<GPOINT> thin{{0, 0}, {10, 0}, {0, 0.1}, {0, 0}};
  std::vector<int> thinCounts{4};
  RemoveSpikes(thin, 0, thinCounts);
  EXPECT_TRUE(thinCounts.empty());
  // Vertices inside a polygon go.
  Ring clip = SquareRing(-1, -1, 4);
  int clipCount = 5;
  std::vector<GPOINT> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1, 1}, {0, 0}};
  std::vector<int> ringCounts{6};
  RemoveVerticesInside(ringCounts, clip.data(), 5, &clipCount, 1, ring);
  ASSERT_EQ(ringCounts.size(), 1u);
  EXPECT_EQ(ringCounts[0], 4);
  // A ring inside another that does not cross the polygon goes.
  std::vector<GPOINT> nested;
  for (const Ring& r : {SquareRing(0, 0, 20), SquareRing(5, 5, 2), SquareRing(15, 15, 2)})
    nested.insert(nested.end(), r.begin(), r.end());
  std::vector<int> nestedCounts{5, 5, 5};
  Ring crossing = SquareRing(14, 14, 2);
  RemoveFreeNestedRings(crossing.data(), 5, &clipCount, 1, nested, nestedCounts);
  EXPECT_EQ(nestedCounts.size(), 2u);
}

namespace {
struct BufferCall {
  DL_Area* area = nullptr;
  double page = 0;
  bool inner = false;
  double second = 0;
  int calls = 0;
} g_bufferCall;

bool RecordBuffer(DL_Area* area, CDisplayList*, double page, bool inner, double second)
{
  g_bufferCall = {area, page, inner, second, g_bufferCall.calls + 1};
  return true;
}
}  // namespace

TEST_F(RingRepair, BufferOfAnAreaRepairsItAndHandsThePageDistanceOn)
{
  UseDocument(-1);
  Ring bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  DL_Area* a = MakeArea(&list, {bow});
  AreaBufferBuilder old = SetAreaBufferBuilder(RecordBuffer);
  g_bufferCall = {};
  EXPECT_FALSE(a->CreateBuffer(&list, 4, 5.0, 0));  // curves only
  EXPECT_EQ(g_bufferCall.calls, 0);
  EXPECT_TRUE(a->CreateBuffer(&list, 2 | 4, -5.0, 7.0));
  EXPECT_EQ(g_bufferCall.calls, 1);
  EXPECT_EQ(g_bufferCall.area, a);
  EXPECT_EQ(g_bufferCall.page, 5.0);
  EXPECT_TRUE(g_bufferCall.inner);
  EXPECT_EQ(g_bufferCall.second, 7.0);
  EXPECT_EQ(a->m_nRings, 2);  // repaired before the buffer
  SetAreaBufferBuilder(nullptr);
  EXPECT_FALSE(a->CreateBuffer(&list, 2, 5.0, 0));
  SetAreaBufferBuilder(old);
}
