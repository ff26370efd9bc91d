#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "analysis/ConvexHull.h"
#include "analysis/TriangulationVoronoi.h"
#include "base/Geometry.h"
#include "peers.h"

namespace {

std::vector<GPOINT> RandomSites(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<GPOINT> p(n);
  for (auto& q : p) q = {u(rng), u(rng)};
  return p;
}

// Three nearly collinear sites at the bottom, whose circle (through all
// three, far above the rest) is the first event queued, and sites above
// them on both sides.
std::vector<GPOINT> FarEventSites()
{
  return {{0, 0}, {500, -0.001}, {1000, 0}, {20, 0.5}, {150, 0.9}, {870, 0.3}, {960, 0.7}};
}

TEST(Triangulation, TrianglesEqualTheDelaunayProgramsOn10000Sites)
{
  const auto sites = RandomSites(10000, 11);
  CTriangulationVoronoi tv(false);
  tv.AddSites(sites.data(), static_cast<int>(sites.size()), nullptr);
  ASSERT_TRUE(tv.Run());
  std::map<std::pair<double, double>, int> index;
  for (int i = 0; i < static_cast<int>(sites.size()); ++i) index[{sites[i].x, sites[i].y}] = i;
  std::set<std::array<int, 3>> ours;
  for (const TriangleRecord& t : tv.Triangles()) {
    std::array<int, 3> k{};
    for (int c = 0; c < 3; ++c) k[c] = index.at({t.corners[c].x, t.corners[c].y});
    std::sort(k.begin(), k.end());
    ours.insert(k);
  }
  EXPECT_EQ(ours.size(), tv.Triangles().size());  // no triangle twice
  const auto lines = peers::RunQhull("qdelaunay Qt i", sites);
  ASSERT_GT(lines.size(), 1u) << "qdelaunay did not run";
  std::set<std::array<int, 3>> peer;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::array<int, 3> k{};
    in >> k[0] >> k[1] >> k[2];
    std::sort(k.begin(), k.end());
    peer.insert(k);
  }
  EXPECT_EQ(ours, peer);
  // Every Delaunay edge is reported once per bisector, joining two sites.
  EXPECT_GE(tv.Segments().size(), sites.size() * 2);
}

// The cell of site i by brute force: the box cut by the half-planes nearer
// to site i than to each other site.
std::vector<GPOINT> BruteCell(const std::vector<GPOINT>& sites, int i, double x0, double x1, double y0, double y1)
{
  std::vector<GPOINT> poly{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const GPOINT s = sites[i];
  for (size_t j = 0; j < sites.size() && !poly.empty(); ++j) {
    if (static_cast<int>(j) == i) continue;
    // Measured from site i: far from the origin, |t|² − |s|² would lose
    // the digits that decide a thin cell.
    const GPOINT t = sites[j];
    const double nx = t.x - s.x, ny = t.y - s.y;
    const double c = (nx * nx + ny * ny) / 2;
    auto side = [&](const GPOINT& p) { return nx * (p.x - s.x) + ny * (p.y - s.y) - c; };
    std::vector<GPOINT> out;
    for (size_t k = 0; k < poly.size(); ++k) {
      const GPOINT a = poly[k], b = poly[(k + 1) % poly.size()];
      const double fa = side(a), fb = side(b);
      if (fa <= 0) out.push_back(a);
      if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) {
        const double t2 = fa / (fa - fb);
        out.push_back({a.x + t2 * (b.x - a.x), a.y + t2 * (b.y - a.y)});
      }
    }
    poly.swap(out);
  }
  poly.push_back(poly.front());
  return poly;
}

TEST(Thiessen, CellsEqualTheVoronoiCellsClippedToTheBox)
{
  const auto sites = RandomSites(300, 5);
  CTriangulationVoronoi tv(true);
  tv.AddSites(sites.data(), static_cast<int>(sites.size()), nullptr);
  ASSERT_TRUE(tv.Run());
  ASSERT_EQ(tv.Cells().size(), sites.size());
  std::vector<GPOINT> ordered;
  for (int i = 0; i < tv.SiteCount(); ++i) ordered.push_back(tv.SitePosition(i));
  double total = 0;
  for (int i = 0; i < tv.SiteCount(); ++i) {
    std::vector<GPOINT> ring;
    EXPECT_TRUE(tv.AssembleCellRing(tv.Cells()[i], ring)) << i;
    ASSERT_GT(ring.size(), 3u) << i;
    const double ours = std::fabs(PolygonSignedArea(ring.data(), static_cast<int>(ring.size())));
    const auto brute = BruteCell(ordered, i, tv.pxmin, tv.pxmax, tv.pymin, tv.pymax);
    const double ref = std::fabs(PolygonSignedArea(brute.data(), static_cast<int>(brute.size())));
    EXPECT_NEAR(ours, ref, 1e-9 * ref) << i;
    EXPECT_EQ(PointInRing(ordered[i], ring.data(), static_cast<int>(ring.size())), 1) << i;
    total += ours;
  }
  const double box = (tv.pxmax - tv.pxmin) * (tv.pymax - tv.pymin);
  EXPECT_NEAR(total, box, 1e-9 * box);
}

TEST(Thiessen, ThreeCollinearSitesGiveOnlyTheMiddleCell)
{
  CTriangulationVoronoi tv(true);
  const GPOINT sites[3] = {{0, 0}, {10, 0}, {20, 0}};
  tv.AddSites(sites, 3, nullptr);
  ASSERT_TRUE(tv.Run());
  std::vector<int> sizes;
  std::vector<double> areas;
  for (const auto& cell : tv.Cells()) {
    std::vector<GPOINT> ring;
    tv.AssembleCellRing(cell, ring);
    sizes.push_back(static_cast<int>(ring.size()));
    areas.push_back(std::fabs(PolygonSignedArea(ring.data(), static_cast<int>(ring.size()))));
  }
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_LE(sizes[0], 3);
  EXPECT_GT(sizes[1], 3);
  EXPECT_LE(sizes[2], 3);
  // The middle cell is the strip between the two edges across the box.
  EXPECT_NEAR(areas[1], 10 * (tv.pymax - tv.pymin), 1e-9);
  CTriangulationVoronoi tri(false);
  tri.AddSites(sites, 3, nullptr);
  ASSERT_TRUE(tri.Run());
  EXPECT_TRUE(tri.Triangles().empty());
}

TEST(Thiessen, SitesWithinTheToleranceMerge)
{
  CTriangulationVoronoi tv(false);
  tv.AddSite({1, 1}, nullptr);
  tv.AddSite({1 + 5e-7, 1 - 5e-7}, nullptr);
  tv.AddSite({0, 0}, nullptr);
  tv.AddSite({2, 0}, nullptr);
  tv.AddSite({2 + 2e-6, 0}, nullptr);
  EXPECT_EQ(tv.SiteCount(), 4);
  // Ordered by y, then x.
  EXPECT_EQ(tv.SitePosition(0).x, 0);
  EXPECT_EQ(tv.SitePosition(1).x, 2);
  EXPECT_EQ(tv.SitePosition(3).y, 1);
  ASSERT_TRUE(tv.Run());
  EXPECT_EQ(tv.Triangles().size(), 2u);
}

TEST(Thiessen, ASiteAddedAfterTheSitesWereCountedKeepsTheFirstSource)
{
  // The sites are merged when counted; a later site on a held position is
  // dropped, the held one keeping its source.
  auto* a = reinterpret_cast<DisplayObject*>(0x10);
  auto* b = reinterpret_cast<DisplayObject*>(0x20);
  auto* c = reinterpret_cast<DisplayObject*>(0x30);
  CTriangulationVoronoi tv(true);
  tv.AddSite({0, 0}, a);
  tv.AddSite({0, 0}, c);
  tv.AddSite({5, 5}, b);
  ASSERT_EQ(tv.SiteCount(), 2);
  tv.AddSite({5, 5}, c);
  tv.AddSite({5 + 1e-7, 5}, c);
  ASSERT_EQ(tv.SiteCount(), 2);
  EXPECT_EQ(tv.SiteSource(0), a);
  EXPECT_EQ(tv.SiteSource(1), b);
}

TEST(Thiessen, ReChainingThatFindsTheSameConnectionEnds)
{
  // Two segments end on the left box edge and a third lies apart: the
  // connection along the box does not reach the chain, and would be found
  // again after every re-chaining.
  CTriangulationVoronoi tv(true);
  tv.pxmin = 0;
  tv.pxmax = 10;
  tv.pymin = 0;
  tv.pymax = 10;
  ThiessenCell cell;
  cell.x = 5;
  cell.y = 5;
  cell.segments = {{6, 6, 7, 7}, {0, 1, 3, 1}, {0, 3, 3, 3}};
  std::vector<GPOINT> ring;
  EXPECT_FALSE(tv.AssembleCellRing(cell, ring));
  EXPECT_FALSE(ring.empty());
}

TEST(Thiessen, CancelStopsTheSweep)
{
  const auto sites = RandomSites(500, 3);
  CTriangulationVoronoi tv(true);
  tv.AddSites(sites.data(), 500, nullptr);
  int calls = 0;
  EXPECT_FALSE(tv.Run([&](int, int) { return ++calls < 100; }));
  EXPECT_EQ(calls, 100);
}

TEST(Triangulation, TrianglesGoToTheSinkWhenCollected)
{
  const GPOINT sites[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 11}};
  CTriangulationVoronoi tv(false);
  std::vector<TriangleRecord> sink;
  tv.collectTriangles = true;
  tv.triangleSink = &sink;
  for (int i = 0; i < 4; ++i) tv.AddSite(sites[i], nullptr, 100 + i);
  ASSERT_TRUE(tv.Run());
  EXPECT_TRUE(tv.Triangles().empty());
  ASSERT_EQ(sink.size(), 2u);
  double area = 0;
  for (const auto& t : sink) {
    const GPOINT ring[4] = {t.corners[0], t.corners[1], t.corners[2], t.corners[0]};
    area += std::fabs(PolygonSignedArea(ring, 4));
    for (int c = 0; c < 3; ++c) EXPECT_GE(t.values[c], 100);
  }
  EXPECT_NEAR(area, 105, 1e-9);
}

}  // namespace

namespace {

// The area of a convex cell from its corners in any order.
double ConvexArea(std::vector<GPOINT> pts)
{
  GPOINT c{0, 0};
  for (const GPOINT& p : pts) {
    c.x += p.x / pts.size();
    c.y += p.y / pts.size();
  }
  std::sort(pts.begin(), pts.end(), [&](const GPOINT& a, const GPOINT& b) {
    return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
  });
  pts.push_back(pts.front());
  return std::fabs(PolygonSignedArea(pts.data(), static_cast<int>(pts.size())));
}

TEST(Thiessen, CellsEqualTheVoronoiProgramsCellsInsideTheBox)
{
  const auto sites = RandomSites(500, 23);
  CTriangulationVoronoi tv(true);
  tv.AddSites(sites.data(), static_cast<int>(sites.size()), nullptr);
  ASSERT_TRUE(tv.Run());
  std::map<std::pair<double, double>, int> ours;
  for (int i = 0; i < tv.SiteCount(); ++i) ours[{tv.SitePosition(i).x, tv.SitePosition(i).y}] = i;
  // "o": the vertex count and region count, the vertices (the first one at
  // infinity), then each input site's region as vertex indices.
  const auto lines = peers::RunQhull("qvoronoi o", sites);
  ASSERT_GT(lines.size(), 2u) << "qvoronoi did not run";
  std::istringstream head(lines[1]);
  int vertices = 0, regions = 0;
  head >> vertices >> regions;
  ASSERT_EQ(regions, static_cast<int>(sites.size()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(2 + vertices + regions));
  std::vector<GPOINT> v(static_cast<size_t>(vertices));
  for (int k = 0; k < vertices; ++k) {
    std::istringstream in(lines[static_cast<size_t>(2 + k)]);
    in >> v[static_cast<size_t>(k)].x >> v[static_cast<size_t>(k)].y;
  }
  int compared = 0;
  for (int r = 0; r < regions; ++r) {
    std::istringstream in(lines[static_cast<size_t>(2 + vertices + r)]);
    int n = 0;
    in >> n;
    std::vector<GPOINT> corners;
    bool inside = true;
    for (int k = 0; k < n; ++k) {
      int idx = 0;
      in >> idx;
      if (idx == 0) inside = false;  // unbounded: the box cuts it
      const GPOINT& p = v[static_cast<size_t>(idx)];
      if (p.x <= tv.pxmin || p.x >= tv.pxmax || p.y <= tv.pymin || p.y >= tv.pymax) inside = false;
      corners.push_back(p);
    }
    if (!inside) continue;
    const int mine = ours.at({sites[static_cast<size_t>(r)].x, sites[static_cast<size_t>(r)].y});
    std::vector<GPOINT> ring;
    ASSERT_TRUE(tv.AssembleCellRing(tv.Cells()[static_cast<size_t>(mine)], ring)) << r;
    const double peer = ConvexArea(corners);
    EXPECT_NEAR(std::fabs(PolygonSignedArea(ring.data(), static_cast<int>(ring.size()))), peer, 1e-9 * peer) << r;
    ++compared;
  }
  EXPECT_GT(compared, 400);  // all but the cells on the hull
}

}  // namespace

namespace {

long double Orient(const GPOINT& a, const GPOINT& b, const GPOINT& c)
{
  return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
         (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
}

// More than rounding inside the circle through a, b, c (counter-clockwise):
// the determinant against a bound from the size of its terms.
bool InsideCircle(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d)
{
  const long double ax = static_cast<long double>(a.x) - d.x, ay = static_cast<long double>(a.y) - d.y;
  const long double bx = static_cast<long double>(b.x) - d.x, by = static_cast<long double>(b.y) - d.y;
  const long double cx = static_cast<long double>(c.x) - d.x, cy = static_cast<long double>(c.y) - d.y;
  const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const long double det = a2 * (bx * cy - cx * by) - b2 * (ax * cy - cx * ay) + c2 * (ax * by - bx * ay);
  const long double bound = 1e-12L * (a2 * (fabsl(bx * cy) + fabsl(cx * by)) + b2 * (fabsl(ax * cy) + fabsl(cx * ay)) +
                                      c2 * (fabsl(ax * by) + fabsl(bx * ay)));
  return det > bound;
}

// Site sets for the brute-force check, each with what makes it hard.
std::vector<std::pair<std::string, std::vector<GPOINT>>> DelaunayCases()
{
  std::vector<std::pair<std::string, std::vector<GPOINT>>> cases;
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int n : {3, 4, 7, 50, 300}) {
    std::vector<GPOINT> p(static_cast<size_t>(n));
    for (auto& q : p) q = {u(rng), u(rng)};
    cases.push_back({"random " + std::to_string(n), p});
  }
  {  // four sites on one circle everywhere
    std::vector<GPOINT> p;
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) p.push_back({i * 10.0, j * 10.0});
    std::shuffle(p.begin(), p.end(), rng);
    cases.push_back({"grid", p});
  }
  {  // many sites on few positions, and pairs closer than the merging tolerance
    std::vector<GPOINT> p;
    for (int i = 0; i < 200; ++i) p.push_back({std::floor(u(rng) / 100) * 100, std::floor(u(rng) / 100) * 100});
    for (int i = 0; i < 60; ++i) {
      const GPOINT q{u(rng), u(rng)};
      p.push_back(q);
      p.push_back({q.x + 4e-7, q.y - 3e-7});
    }
    cases.push_back({"merged", p});
  }
  {  // a strip a thousand times wider than high: circle events far beyond the sites
    std::vector<GPOINT> p;
    for (int i = 0; i < 2000; ++i) p.push_back({u(rng), u(rng) * 1e-3});
    cases.push_back({"strip", p});
  }
  cases.push_back({"far event", FarEventSites()});
  return cases;
}

TEST(Triangulation, TrianglesPassTheBruteForceDelaunayCheck)
{
  // Every triangle is made of three merged sites, turns, comes once and has
  // no other site inside its circumcircle (co-circular sites may lie on it);
  // together the triangles cover the sites' convex hull.
  for (const auto& [name, points] : DelaunayCases()) {
    SCOPED_TRACE(name);
    CTriangulationVoronoi tv(false);
    tv.AddSites(points.data(), static_cast<int>(points.size()), nullptr);
    ASSERT_TRUE(tv.Run());
    std::vector<GPOINT> sites;
    std::map<std::pair<double, double>, int> index;
    for (int i = 0; i < tv.SiteCount(); ++i) {
      sites.push_back(tv.SitePosition(i));
      index[{sites.back().x, sites.back().y}] = i;
    }
    std::set<std::array<int, 3>> seen;
    int notEmpty = 0;
    long double area = 0;
    for (const TriangleRecord& t : tv.Triangles()) {
      std::array<int, 3> k{};
      for (int c = 0; c < 3; ++c) {
        const auto it = index.find({t.corners[c].x, t.corners[c].y});
        ASSERT_NE(it, index.end());
        k[c] = it->second;
      }
      GPOINT a = t.corners[0], b = t.corners[1], c = t.corners[2];
      const long double o = Orient(a, b, c);
      ASSERT_NE(o, 0);
      if (o < 0) std::swap(b, c);
      area += fabsl(o) / 2;
      std::sort(k.begin(), k.end());
      EXPECT_TRUE(seen.insert(k).second);
      for (int i = 0; i < static_cast<int>(sites.size()); ++i)
        if (i != k[0] && i != k[1] && i != k[2] && InsideCircle(a, b, c, sites[static_cast<size_t>(i)])) {
          ++notEmpty;
          break;
        }
    }
    EXPECT_EQ(notEmpty, 0);
    std::vector<GPOINT> hull;
    ASSERT_TRUE(ConvexHullRing(sites.data(), static_cast<int>(sites.size()), hull));
    const double hullArea = std::fabs(PolygonSignedArea(hull.data(), static_cast<int>(hull.size())));
    EXPECT_NEAR(static_cast<double>(area), hullArea, 1e-9 * hullArea);
  }
}

TEST(Thiessen, AFarCircleEventWaitsForItsTurn)
{
  // The circle event of the three bottom sites lies far above the others;
  // queued first, it must not hold back the events of the sites above.
  const auto sites = FarEventSites();
  CTriangulationVoronoi tv(true);
  tv.AddSites(sites.data(), static_cast<int>(sites.size()), nullptr);
  ASSERT_TRUE(tv.Run());
  std::vector<GPOINT> ordered;
  for (int i = 0; i < tv.SiteCount(); ++i) ordered.push_back(tv.SitePosition(i));
  for (int i = 0; i < tv.SiteCount(); ++i) {
    std::vector<GPOINT> ring;
    EXPECT_TRUE(tv.AssembleCellRing(tv.Cells()[static_cast<size_t>(i)], ring)) << i;
    const auto brute = BruteCell(ordered, i, tv.pxmin, tv.pxmax, tv.pymin, tv.pymax);
    const double ref = std::fabs(PolygonSignedArea(brute.data(), static_cast<int>(brute.size())));
    EXPECT_NEAR(std::fabs(PolygonSignedArea(ring.data(), static_cast<int>(ring.size()))), ref, 1e-9 * ref) << i;
  }
}

}  // namespace

namespace {

// Site sets whose cells leave the box more than once or hold box corners:
// thin strips (a cell crossing the strip is cut by the box at both sides),
// and ordinary random sets.
std::vector<std::pair<std::string, std::vector<GPOINT>>> CellCases()
{
  std::vector<std::pair<std::string, std::vector<GPOINT>>> cases;
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0, 1);
  auto add = [&](const std::string& name, std::vector<GPOINT> p) {
    cases.push_back({"horizontal " + name, p});
    for (GPOINT& q : p) std::swap(q.x, q.y);
    cases.push_back({"vertical " + name, p});
  };
  for (int n : {300, 2000}) {
    std::vector<GPOINT> p(static_cast<size_t>(n));
    for (auto& q : p) q = {1000 * u(rng), u(rng)};
    add("random " + std::to_string(n), p);
  }
  for (int n : {400, 2000}) {  // zigzag: every site half a step on, one up or down
    std::vector<GPOINT> p;
    for (int i = 0; i < n; ++i) p.push_back({i * 1000.0 / n, (i % 2) * 1.0});
    add("zigzag " + std::to_string(n), p);
  }
  {  // two rows of a grid: square cells, four cells at each vertex
    std::vector<GPOINT> p;
    for (int i = 0; i < 2000; ++i) p.push_back({(i % 1000) * 1.0, (i / 1000) * 1.0});
    add("two rows 2000", p);
  }
  for (int n : {5, 40, 1000}) cases.push_back({"random " + std::to_string(n), RandomSites(n, 100 + n)});
  return cases;
}

TEST(Thiessen, EveryCellIsTheVoronoiCellClippedToTheBox)
{
  for (const auto& [name, points] : CellCases()) {
    SCOPED_TRACE(name);
    CTriangulationVoronoi tv(true);
    tv.AddSites(points.data(), static_cast<int>(points.size()), nullptr);
    ASSERT_TRUE(tv.Run());
    std::vector<GPOINT> sites;
    for (int i = 0; i < tv.SiteCount(); ++i) sites.push_back(tv.SitePosition(i));
    ASSERT_EQ(sites.size(), points.size());
    double total = 0;
    int wrong = 0;
    for (int i = 0; i < static_cast<int>(sites.size()); ++i) {
      std::vector<GPOINT> ring;
      EXPECT_TRUE(tv.AssembleCellRing(tv.Cells()[static_cast<size_t>(i)], ring)) << i;
      ASSERT_GT(ring.size(), 3u) << i;
      const int n = static_cast<int>(ring.size());
      const double ours = std::fabs(PolygonSignedArea(ring.data(), n));
      const auto brute = BruteCell(sites, i, tv.pxmin, tv.pxmax, tv.pymin, tv.pymax);
      const double ref = std::fabs(PolygonSignedArea(brute.data(), static_cast<int>(brute.size())));
      if (std::fabs(ours - ref) > 1e-9 * ref || PointInRing(sites[static_cast<size_t>(i)], ring.data(), n) != 1) {
        if (++wrong <= 3) ADD_FAILURE() << "cell " << i << ": area " << ours << ", brute force " << ref;
      }
      total += ours;
    }
    EXPECT_EQ(wrong, 0);
    const double box = (tv.pxmax - tv.pxmin) * (tv.pymax - tv.pymin);
    EXPECT_NEAR(total, box, 1e-9 * box);
  }
}

}  // namespace
