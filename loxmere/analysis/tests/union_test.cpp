#include <gtest/gtest.h>
#include <shapefil.h>

#include <random>
#include <string>

#include "analysis/area.h"
#include "base/Geometry.h"
#include "peers.h"

namespace {

// The polygon class rounds every vertex to 2^-30 of the largest coordinate
// of an operation; results agree with the peer to that rounding, which over
// the outlines' lengths comes to some 1e-8 of the areas.
constexpr double kAgreement = 1e-7;

AreaCopy Ring(std::vector<GPOINT> pts, int source)
{
  pts.push_back(pts.front());
  AreaCopy c;
  const int n = static_cast<int>(pts.size());
  EXPECT_TRUE(MakeAreaCopy(pts.data(), &n, 1, source, c));
  return c;
}

AreaCopy Box(double x0, double y0, double x1, double y1, int source)
{
  return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, source);
}

GEOSGeometry* PolygonGeom(const peers::Geos& g, const CImaPolygon& p)
{
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  PolygonRings(p, pts, counts);
  return g.FromRings(pts, counts);
}

// Union of all copies by the groups, as one geometry.
GEOSGeometry* GroupsGeom(const peers::Geos& g, const std::vector<UnionGroup>& groups,
                         const std::vector<AreaCopy>& copies)
{
  std::vector<GEOSGeometry*> parts;
  for (const auto& grp : groups) {
    if (!grp.merged.empty()) {
      parts.push_back(PolygonGeom(g, grp.polygon));
    } else {
      const AreaCopy& c = copies[grp.seed];
      parts.push_back(g.FromRings(c.points, c.ringCounts));
    }
  }
  GEOSGeometry* coll = GEOSGeom_createCollection_r(g.ctx(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                   static_cast<unsigned>(parts.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(g.ctx(), coll);
  g.Free(coll);
  return u;
}

GEOSGeometry* PeerUnion(const peers::Geos& g, const std::vector<AreaCopy>& copies)
{
  std::vector<GEOSGeometry*> parts;
  for (const auto& c : copies) parts.push_back(g.FromRings(c.points, c.ringCounts));
  GEOSGeometry* coll = GEOSGeom_createCollection_r(g.ctx(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                   static_cast<unsigned>(parts.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(g.ctx(), coll);
  g.Free(coll);
  return u;
}

std::vector<AreaCopy> States(double scale)
{
  std::vector<AreaCopy> out;
  SHPHandle h = SHPOpen((std::string(LX_SOURCE_DIR) + "/samples/us_states.shp").c_str(), "rb");
  if (h == nullptr) return out;
  int n = 0, type = 0;
  SHPGetInfo(h, &n, &type, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    SHPObject* o = SHPReadObject(h, i);
    if (o == nullptr) continue;
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    for (int p = 0; p < o->nParts; ++p) {
      const int b = o->panPartStart[p], e = p + 1 < o->nParts ? o->panPartStart[p + 1] : o->nVertices;
      for (int v = b; v < e; ++v) pts.push_back({o->padfX[v] * scale, o->padfY[v] * scale});
      counts.push_back(e - b);
    }
    SHPDestroyObject(o);
    AreaCopy c;
    if (MakeAreaCopy(pts.data(), counts.data(), static_cast<int>(counts.size()), static_cast<int>(out.size()), c))
      out.push_back(std::move(c));
  }
  SHPClose(h);
  return out;
}

TEST(AreaUnion, StatesEqualThePeersUnaryUnion)
{
  const auto states = States(1000);  // page units of 1/1000 degree
  ASSERT_GE(states.size(), 49u);
  std::vector<UnionGroup> groups;
  ASSERT_GT(UnionAreaGroups(states, false, groups), 0);
  peers::Geos g;
  GEOSGeometry* ours = GroupsGeom(g, groups, states);
  GEOSGeometry* peer = PeerUnion(g, states);
  const double area = g.Area(peer);
  EXPECT_LE(g.SymDiffArea(ours, peer), kAgreement * area);
  g.Free(ours);
  g.Free(peer);
}

TEST(AreaUnion, RandomPolygonsEqualThePeersUnaryUnion)
{
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> pos(0, 100), rad(1, 8);
  std::vector<AreaCopy> copies;
  for (int i = 0; i < 200; ++i) {
    const double cx = pos(rng), cy = pos(rng), r = rad(rng);
    std::vector<GPOINT> ring;
    for (int k = 0; k < 7; ++k) {
      const double a = k * 2 * M_PI / 7;
      const double rr = r * (0.5 + 0.5 * std::uniform_real_distribution<double>(0, 1)(rng));
      ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    copies.push_back(Ring(ring, i));
  }
  std::vector<UnionGroup> groups;
  ASSERT_GT(UnionAreaGroups(copies, false, groups), 0);
  peers::Geos g;
  GEOSGeometry* ours = GroupsGeom(g, groups, copies);
  GEOSGeometry* peer = PeerUnion(g, copies);
  EXPECT_LE(g.SymDiffArea(ours, peer), kAgreement * g.Area(peer));
  g.Free(ours);
  g.Free(peer);
}

// A map of side × side cells on a jittered lattice; each wavy border is
// made once and walked by both its cells, so neighbours share it bit for
// bit. *total: the sum of the cells' areas.
std::vector<AreaCopy> TouchingCells(int side, double* total)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2), wave(-0.08, 0.08);
  auto at = [side](int i, int j) { return j * (side + 1) + i; };
  std::vector<GPOINT> corner((side + 1) * (side + 1));
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i) {
      const bool rim = i == 0 || j == 0 || i == side || j == side;
      corner[at(i, j)] = {i + (rim ? 0 : jitter(rng)), j + (rim ? 0 : jitter(rng))};
    }
  auto border = [&](const GPOINT& a, const GPOINT& b) {
    std::vector<GPOINT> v;
    for (int k = 1; k <= 3; ++k) {
      const double t = k / 4.0, w = wave(rng);
      v.push_back({a.x + t * (b.x - a.x) - w * (b.y - a.y), a.y + t * (b.y - a.y) + w * (b.x - a.x)});
    }
    return v;
  };
  std::vector<std::vector<GPOINT>> across((side + 1) * (side + 1)), up((side + 1) * (side + 1));
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i) {
      if (i < side) across[at(i, j)] = border(corner[at(i, j)], corner[at(i + 1, j)]);
      if (j < side) up[at(i, j)] = border(corner[at(i, j)], corner[at(i, j + 1)]);
    }
  std::vector<AreaCopy> cells;
  *total = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      std::vector<GPOINT> r{corner[at(i, j)]};
      const auto& bottom = across[at(i, j)];
      const auto& right = up[at(i + 1, j)];
      const auto& top = across[at(i, j + 1)];
      const auto& left = up[at(i, j)];
      r.insert(r.end(), bottom.begin(), bottom.end());
      r.push_back(corner[at(i + 1, j)]);
      r.insert(r.end(), right.begin(), right.end());
      r.push_back(corner[at(i + 1, j + 1)]);
      r.insert(r.end(), top.rbegin(), top.rend());
      r.push_back(corner[at(i, j + 1)]);
      r.insert(r.end(), left.rbegin(), left.rend());
      cells.push_back(Ring(r, static_cast<int>(cells.size())));
      *total += std::fabs(PolygonSignedArea(cells.back().points.data(), static_cast<int>(cells.back().points.size())));
    }
  return cells;
}

TEST(AreaUnion, CellsSharingTheirBordersVertexForVertexGiveOneRing)
{
  // The union is the map's outline alone, with no sliver between cells.
  double total = 0;
  const std::vector<AreaCopy> cells = TouchingCells(32, &total);
  std::vector<UnionGroup> groups;
  ASSERT_EQ(UnionAreaGroups(cells, false, groups), 1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].merged.size(), cells.size() - 1);
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  PolygonRings(groups[0].polygon, pts, counts);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_NEAR(std::fabs(PolygonSignedArea(pts.data(), counts[0])), total, 1e-6 * total);
}

TEST(AreaUnion, TheUnionIsTheSameForAnyNumberOfThreads)
{
  double total = 0;
  const std::vector<AreaCopy> cells = TouchingCells(24, &total);
  std::vector<AreaCopy> apart = cells;
  for (AreaCopy& c : apart)  // every fourth cell moved away: several groups
    if (c.source % 4 == 0)
      for (GPOINT& p : c.points) p.x += 100;
  for (const std::vector<AreaCopy>* copies : std::vector<const std::vector<AreaCopy>*>{&cells, &apart}) {
    std::vector<UnionGroup> one, four;
    ASSERT_GT(UnionAreaGroups(*copies, false, one, {}, 1), 0);
    ASSERT_GT(UnionAreaGroups(*copies, false, four, {}, 4), 0);
    ASSERT_EQ(one.size(), four.size());
    for (size_t g = 0; g < one.size(); ++g) {
      EXPECT_EQ(one[g].seed, four[g].seed);
      EXPECT_EQ(one[g].merged, four[g].merged);
      EXPECT_EQ(one[g].polygon.Contours(), four[g].polygon.Contours());
    }
  }
}

// The union of a group written out as the pairs it is made of: its members
// in the order they joined (the seed, then the merged ones), then level by
// level part 2k with part 2k + 1, an odd last part going up as it is, every
// step on the grid of the largest coordinate of all parts.
CImaPolygon UnionLevelByLevel(const std::vector<AreaCopy>& copies, const UnionGroup& group)
{
  std::vector<int> order{group.seed};
  order.insert(order.end(), group.merged.begin(), group.merged.end());
  std::vector<CImaPolygon> parts;
  double extent = 0;
  for (int source : order) {
    const AreaCopy& c = copies[static_cast<size_t>(source)];
    parts.emplace_back(c.points.data(), c.ringCounts.data(), static_cast<int>(c.ringCounts.size()));
    extent = std::fmax(extent, parts.back().LargestCoordinate());
  }
  while (parts.size() > 1) {
    std::vector<CImaPolygon> next;
    for (size_t k = 0; 2 * k + 1 < parts.size(); ++k) {
      EXPECT_TRUE(parts[2 * k].Union(parts[2 * k + 1], extent));
      next.push_back(std::move(parts[2 * k]));
    }
    if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
    parts.swap(next);
  }
  return parts.front();
}

// Wavy outlines around points of a disc, each overlapping many others, so
// that the whole set is one group and every union crosses edges.
std::vector<AreaCopy> OverlappingOutlines(int n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<AreaCopy> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * u(gen), d = 4 * std::sqrt(n * u(gen));
    const double cx = 100 + d * std::cos(a), cy = 100 + d * std::sin(a), r = 8 + 6 * u(gen);
    const double phase = 2 * M_PI * u(gen);
    std::vector<GPOINT> pts;
    for (int v = 0; v < 24; ++v) {
      const double t = 2 * M_PI * v / 24;
      const double rr = r * (1 + 0.25 * std::sin(5 * t + phase));
      pts.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
    }
    out.push_back(Ring(pts, i));
  }
  return out;
}

TEST(AreaUnion, AGroupIsUnitedPairByPairLevelByLevelOnAnyNumberOfThreads)
{
  // Sizes that leave an odd part at several levels, and a power of two.
  for (int n : {2, 3, 7, 37, 64, 101}) {
    const std::vector<AreaCopy> copies = OverlappingOutlines(n, 1000 + static_cast<unsigned>(n));
    for (int threads : {1, 2, 3, 4, 6}) {
      std::vector<UnionGroup> groups;
      ASSERT_EQ(UnionAreaGroups(copies, false, groups, {}, threads), 1) << n << " outlines";
      ASSERT_EQ(groups.size(), 1u) << n << " outlines";
      ASSERT_EQ(groups[0].merged.size(), copies.size() - 1) << n << " outlines";
      EXPECT_EQ(groups[0].polygon.Contours(), UnionLevelByLevel(copies, groups[0]).Contours())
          << n << " outlines, " << threads << " threads";
    }
  }
}

TEST(AreaUnion, UnionsRunWhileTheGroupIsFoundGiveTheLevelByLevelUnion)
{
  // Groups of many members, whose first unions run beside the search. A
  // last member reaching out from the middle of the disc to x = reach: at
  // 200 its coordinates stay in the binade of the others', so the grid is
  // known early; at 900 they have a larger binary exponent, so the grid is
  // known only when it joins, and no union may run before on the finer one.
  for (int n : {64, 65, 200, 257}) {
    for (double reach : {0.0, 200.0, 900.0}) {
      std::vector<AreaCopy> copies = OverlappingOutlines(n, 2000 + static_cast<unsigned>(n));
      if (reach > 0) copies.push_back(Box(100, 100, reach, 101, n));
      for (int threads : {1, 2, 6}) {
        std::vector<UnionGroup> groups;
        ASSERT_EQ(UnionAreaGroups(copies, false, groups, {}, threads), 1) << n << " outlines";
        ASSERT_EQ(groups.size(), 1u) << n << " outlines";
        ASSERT_EQ(groups[0].merged.size(), copies.size() - 1) << n << " outlines";
        EXPECT_EQ(groups[0].polygon.Contours(), UnionLevelByLevel(copies, groups[0]).Contours())
            << n << " outlines, reaching to " << reach << ", " << threads << " threads";
      }
    }
  }
}

TEST(AreaUnion, AreaMeetingTheUnionOnlyThroughALaterOneJoinsInTheNextPass)
{
  // X, Y, Z in list order: Z overlaps X, Y overlaps only Z, and Y's bounds
  // do not meet X's.
  std::vector<AreaCopy> c{Box(0, 0, 10, 10, 0), Box(30, 0, 40, 10, 1), Box(8, 2, 32, 8, 2)};
  std::vector<UnionGroup> groups;
  ASSERT_EQ(UnionAreaGroups(c, false, groups), 1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].seed, 0);
  EXPECT_EQ(groups[0].merged, (std::vector<int>{2, 1}));
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  PolygonRings(groups[0].polygon, pts, counts);
  EXPECT_EQ(counts.size(), 1u);
  EXPECT_NEAR(std::fabs(PolyPolygonArea(pts.data(), static_cast<int>(pts.size()), counts.data(), 1)),
              100 + 100 + 24 * 6 - 2 * 2 * 6, 1e-6);
}

TEST(AreaUnion, InsideMergesAndDisjointStays)
{
  std::vector<AreaCopy> c{Box(0, 0, 10, 10, 0), Box(2, 2, 4, 4, 1), Box(50, 50, 60, 60, 2)};
  std::vector<UnionGroup> groups;
  ASSERT_EQ(UnionAreaGroups(c, false, groups), 1);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].merged, (std::vector<int>{1}));
  EXPECT_TRUE(groups[1].merged.empty());
  EXPECT_EQ(groups[1].seed, 2);
}

TEST(AreaIntersection, ThirdMeetingNoneGivesNothing)
{
  std::vector<AreaCopy> c{Box(0, 0, 10, 10, 0), Box(5, 5, 15, 15, 1), Box(50, 50, 60, 60, 2)};
  CImaPolygon result;
  EXPECT_EQ(IntersectAreaCopies(c, result), 0);
  c.pop_back();
  ASSERT_EQ(IntersectAreaCopies(c, result), 1);
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  PolygonRings(result, pts, counts);
  EXPECT_NEAR(std::fabs(PolygonSignedArea(pts.data(), counts[0])), 25, 1e-9);
  EXPECT_EQ(IntersectAreaCopies({Box(0, 0, 1, 1, 0)}, result), 0);
}

TEST(AreaIntersection, EqualsThePeerOnRandomPairs)
{
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(0, 10);
  peers::Geos g;
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<GPOINT> a, b;
    for (int k = 0; k < 9; ++k) {
      const double ang = k * 2 * M_PI / 9;
      a.push_back({5 + (2 + u(rng) / 3) * std::cos(ang), 5 + (2 + u(rng) / 3) * std::sin(ang)});
      b.push_back({7 + (2 + u(rng) / 3) * std::cos(ang), 6 + (2 + u(rng) / 3) * std::sin(ang)});
    }
    std::vector<AreaCopy> c{Ring(a, 0), Ring(b, 1)};
    CImaPolygon result;
    ASSERT_EQ(IntersectAreaCopies(c, result), 1);
    GEOSGeometry* ours = PolygonGeom(g, result);
    GEOSGeometry* ga = g.FromRings(c[0].points, c[0].ringCounts);
    GEOSGeometry* gb = g.FromRings(c[1].points, c[1].ringCounts);
    GEOSGeometry* peer = GEOSIntersection_r(g.ctx(), ga, gb);
    EXPECT_LE(g.SymDiffArea(ours, peer), kAgreement * g.Area(peer));
    g.Free(ours);
    g.Free(ga);
    g.Free(gb);
    g.Free(peer);
  }
}

}  // namespace
