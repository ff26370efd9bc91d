// The spatial-analysis engines side by side with the peer engines on the same
// data: GEOS for set operations and buffers, qhull for Delaunay and hulls.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <shapefil.h>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "analysis/BufferZone.h"
#include "analysis/ConvexHull.h"
#include "analysis/IntersectionPoints.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/area.h"
#include "analysis/tests/states_layer.h"

namespace {

// The rings of one area lie end to end in points, and counts gives the number of vertices in each,
// in the same order. Ring k therefore starts at the sum of the counts before it. Where a ring
// repeats its first vertex at the end, that repeat is counted too.
struct Shape {
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

const std::vector<Shape>& States()
{
  // Read on the first call and kept for the whole run. Callers fetch it before their timed loops,
  // so the file access is not measured.
  static std::vector<Shape> states = [] {
    std::vector<Shape> out;
    std::vector<std::vector<GPOINT>> shapes;
    std::vector<std::vector<int>> rings;
    lxtest::ReadShapeRings(lxtest::SamplePath("us_states.shp"), 1.0, shapes, rings, 0);
    for (size_t i = 0; i < shapes.size(); ++i) out.push_back({std::move(shapes[i]), std::move(rings[i])});
    return out;
  }();
  return states;
}

const std::vector<Shape>& RandomPolygons()
{
  static std::vector<Shape> polys = [] {
    // The fixed seed gives the same polygons in each run, which keeps times comparable between
    // runs.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 1000), rad(2, 12), f(0.5, 1);
    std::vector<Shape> out;
    for (int i = 0; i < 10000; ++i) {
      Shape s;
      const double cx = pos(rng), cy = pos(rng), r = rad(rng);
      for (int k = 0; k < 8; ++k) {
        const double a = k * 2 * M_PI / 8;
        // The x and y offsets are shrunk by separate draws, so a vertex need not lie on the ray at
        // angle a. With r = 10 and k = 1 each offset falls between about 3.5 and 7.1. The factors
        // are positive, so each vertex keeps its quadrant and the ring does not cross itself.
        s.points.push_back({cx + r * f(rng) * std::cos(a), cy + r * f(rng) * std::sin(a)});
      }
      // Eight corners and the repeated first one make the count of 9 below.
      s.points.push_back(s.points.front());
      s.counts.push_back(9);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return polys;
}

std::vector<AreaCopy> Copies(const std::vector<Shape>& shapes)
{
  std::vector<AreaCopy> c;
  for (size_t i = 0; i < shapes.size(); ++i) {
    AreaCopy a;
    // A shape for which no copy can be made is left out, so the result may be shorter than shapes.
    // The index passed on is the one in shapes and differs from the position in c after such a
    // gap.
    if (MakeAreaCopy(shapes[i].points.data(), shapes[i].counts.data(), static_cast<int>(shapes[i].counts.size()),
                     static_cast<int>(i), a))
      c.push_back(std::move(a));
  }
  return c;
}

// Makes a polygon without holes from n vertices, with the closing vertex counted in n. The caller
// owns the result.
GEOSGeometry* GeosPolygon(GEOSContextHandle_t ctx, const GPOINT* p, int n)
{
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(n), 2);
  for (int i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), p[i].x, p[i].y);
  // GEOS accepts a linear ring only if its last coordinate equals its first exactly, so the last
  // one is overwritten with p[0]. If n left out the closing vertex, this would lose a real corner.
  GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(n - 1), p[0].x, p[0].y);
  // The ring takes over seq and the polygon takes over the ring, so destroying the polygon
  // releases all three.
  return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}

// Each ring a valid polygon, gathered in one collection.
GEOSGeometry* GeosCollection(GEOSContextHandle_t ctx, const std::vector<Shape>& shapes)
{
  std::vector<GEOSGeometry*> parts;
  for (const Shape& s : shapes) {
    size_t off = 0;
    for (int c : s.counts) {
      // No ring is treated as a hole here; each becomes a filled polygon of its own.
      GEOSGeometry* g = GeosPolygon(ctx, &s.points[off], c);
      off += static_cast<size_t>(c);
      // The repaired geometry is a new one and g stays ours, hence the destroy on the next line.
      // Repair matters because a union may fail on rings that cross themselves.
      GEOSGeometry* v = GEOSMakeValid_r(ctx, g);
      GEOSGeom_destroy_r(ctx, g);
      parts.push_back(v);
    }
  }
  // The collection takes over the geometries but not the array that lists them. Destroying the
  // collection frees all parts, so they must not be destroyed singly.
  return GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size()));
}

// The copies are made before the loop, so that the timing covers the union and the handling of its
// result, not the preparation of the input.
void UnionOurs(benchmark::State& state, const std::vector<Shape>& shapes)
{
  const auto copies = Copies(shapes);
  for (auto _ : state) {
    std::vector<UnionGroup> groups;
    benchmark::DoNotOptimize(UnionAreaGroups(copies, false, groups));
  }
}

// Conversion to GEOS and the repair of the rings happen before the loop, matching what UnionOurs
// leaves untimed.
void UnionGeos(benchmark::State& state, const std::vector<Shape>& shapes)
{
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSGeometry* coll = GeosCollection(ctx, shapes);
  for (auto _ : state) {
    // The union leaves coll untouched, so one collection serves all iterations, while each result
    // has to be freed.
    GEOSGeometry* u = GEOSUnaryUnion_r(ctx, coll);
    GEOSGeom_destroy_r(ctx, u);
  }
  GEOSGeom_destroy_r(ctx, coll);
  GEOS_finish_r(ctx);
}

void BM_UnionStates(benchmark::State& s) { UnionOurs(s, States()); }
void BM_UnionStates_Geos(benchmark::State& s) { UnionGeos(s, States()); }
void BM_UnionRandom10000(benchmark::State& s) { UnionOurs(s, RandomPolygons()); }
void BM_UnionRandom10000_Geos(benchmark::State& s) { UnionGeos(s, RandomPolygons()); }
BENCHMARK(BM_UnionStates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionStates_Geos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionRandom10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionRandom10000_Geos)->Unit(benchmark::kMillisecond);

// A map of n touching cells: a jittered lattice whose cell borders are
// wavy lines of 6 vertices, each border stored once, so that neighbours
// share their borders bit for bit (as the areas of one boundary file do).
const std::vector<Shape>& TouchingCells(int n)
{
  // Maps are kept by n, so a repeated request returns the same cells without drawing new random
  // numbers.
  static std::map<int, std::vector<Shape>> made;
  auto found = made.find(n);
  if (found != made.end()) return found->second;
  // The cells form a square, so n is only met approximately: 1000 gives side 32 and 1024 cells,
  // 10000 gives exactly 100 by 100, and 100000 gives side 316 and 99856 cells.
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> jitter(-20, 20), wave(-8, 8);
  std::vector<GPOINT> corner((side + 1) * (side + 1));
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i) {
      // Corners on the outer frame stay on the lattice. Inner ones move by at most 20 in each
      // direction, which leaves neighbours at least 60 apart, so the division by len in border
      // never meets zero.
      const bool edge = i == 0 || j == 0 || i == side || j == side;
      corner[j * (side + 1) + i] = {i * 100.0 + (edge ? 0 : jitter(rng)), j * 100.0 + (edge ? 0 : jitter(rng))};
    }
  constexpr int kInner = 4;
  // The inner vertices of the border from corner a to corner b.
  auto border = [&](const GPOINT& a, const GPOINT& b) {
    std::vector<GPOINT> v;
    for (int k = 1; k <= kInner; ++k) {
      const double t = static_cast<double>(k) / (kInner + 1);
      // The vertex is moved sideways by w along the unit normal (-dy, dx) / len. From (0, 0) to
      // (100, 0) with k = 1 and w = 5, t is 0.2 and the vertex is (20, 5).
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy), w = wave(rng);
      v.push_back({a.x + t * dx - w * dy / len, a.y + t * dy + w * dx / len});
    }
    return v;
  };
  // Every call of border draws new random offsets, so each border is made once here, before the
  // cells, and then read by both neighbours. Making it per cell would leave gaps and overlaps. A
  // row of across holds side borders, a row of up holds side + 1.
  std::vector<std::vector<GPOINT>> across(side * (side + 1)), up((side + 1) * side);
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i < side; ++i) across[j * side + i] = border(corner[j * (side + 1) + i], corner[j * (side + 1) + i + 1]);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i <= side; ++i)
      up[j * (side + 1) + i] = border(corner[j * (side + 1) + i], corner[(j + 1) * (side + 1) + i]);
  std::vector<Shape> out;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      Shape s;
      // Adds the inner vertices only; the corners are pushed between the calls. Borders are stored
      // left to right and bottom to top, so a counterclockwise ring reads its top and left ones
      // backwards.
      auto add = [&](const std::vector<GPOINT>& v, bool forward) {
        if (forward)
          s.points.insert(s.points.end(), v.begin(), v.end());
        else
          s.points.insert(s.points.end(), v.rbegin(), v.rend());
      };
      s.points.push_back(corner[j * (side + 1) + i]);
      add(across[j * side + i], true);
      s.points.push_back(corner[j * (side + 1) + i + 1]);
      add(up[j * (side + 1) + i + 1], true);
      s.points.push_back(corner[(j + 1) * (side + 1) + i + 1]);
      add(across[(j + 1) * side + i], false);
      s.points.push_back(corner[(j + 1) * (side + 1) + i]);
      add(up[j * (side + 1) + i], false);
      s.points.push_back(s.points.front());
      // Four corners, four borders of 4 inner vertices and the closing vertex make 21.
      s.counts.push_back(static_cast<int>(s.points.size()));
      out.push_back(std::move(s));
    }
  // A std::map does not move its elements when others are added, so references returned earlier
  // stay valid.
  return made.emplace(n, std::move(out)).first->second;
}

// The union of n touching cells beside GEOS UnaryUnion on the same cells,
// alternating; both should give one ring (target: at most 1 × GEOS).
void BM_UnionTouchingBesideGeos(benchmark::State& state)
{
  const auto& cells = TouchingCells(static_cast<int>(state.range(0)));
  const auto copies = Copies(cells);
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSGeometry* coll = GeosCollection(ctx, cells);
  std::vector<double> ours, peer;
  int rings = 0, geosRings = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<UnionGroup> groups;
    const int made = UnionAreaGroups(copies, false, groups);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A negative result means failure. The loop is left with break, not return, so that the GEOS
    // collection and context are still released below.
    if (made < 0) {
      state.SkipWithError("the union failed");
      break;
    }
    rings = 0;
    // A group with an empty merged list counts as one ring without its polygon being asked.
    for (const UnionGroup& g : groups) rings += g.merged.empty() ? 1 : static_cast<int>(g.polygon.GetNumContours());
    start = std::chrono::steady_clock::now();
    GEOSGeometry* u = GEOSUnaryUnion_r(ctx, coll);
    peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    geosRings = 0;
    // For a single polygon GEOS reports one geometry and hands back the polygon itself, so this
    // loop also covers a union that is not a collection. Each part counts its outer ring and its
    // holes.
    for (int g = 0; g < GEOSGetNumGeometries_r(ctx, u); ++g)
      geosRings += 1 + GEOSGetNumInteriorRings_r(ctx, GEOSGetGeometryN_r(ctx, u, g));
    GEOSGeom_destroy_r(ctx, u);
    // With UseManualTime the benchmark's own time is this value alone; the GEOS time shows up only
    // through Report.
    state.SetIterationTime(ours.back());
  }
  GEOSGeom_destroy_r(ctx, coll);
  GEOS_finish_r(ctx);
  state.counters["rings"] = rings;
  state.counters["geos_rings"] = geosRings;
  besidepeer::Report(state, ours, peer, "geos", 1.0);
}
BENCHMARK(BM_UnionTouchingBesideGeos)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BufferStateRings(benchmark::State& state)
{
  const auto& st = States();
  for (auto _ : state) {
    for (const Shape& s : st) {
      size_t off = 0;
      for (int c : s.counts) {
        PointVec zone;
        RingCounts zc;
        // The address of c serves as a ring count array of length one, so each ring is buffered by
        // itself, as in the GEOS benchmark.
        BuildAreaBufferOutline(&s.points[off], &c, 1, 0.25, false, 0.01, zone, zc);
        off += static_cast<size_t>(c);
        benchmark::DoNotOptimize(zone.data());
      }
    }
  }
}
void BM_BufferStateRings_Geos(benchmark::State& state)
{
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> rings;
  for (const Shape& s : States()) {
    size_t off = 0;
    for (int c : s.counts) {
      // The polygons are built before the loop and go to the buffer without the repair that
      // GeosCollection applies.
      rings.push_back(GeosPolygon(ctx, &s.points[off], c));
      off += static_cast<size_t>(c);
    }
  }
  for (auto _ : state)
    for (GEOSGeometry* g : rings) GEOSGeom_destroy_r(ctx, GEOSBuffer_r(ctx, g, 0.25, 8));
  // No collection has taken over these polygons, so each is freed here, before the context goes.
  for (GEOSGeometry* g : rings) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
}
BENCHMARK(BM_BufferStateRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferStateRings_Geos)->Unit(benchmark::kMillisecond);

std::vector<GPOINT> WavyRing(int n)
{
  std::vector<GPOINT> r;
  for (int i = 0; i < n; ++i) {
    const double a = i * 2 * M_PI / n;
    // The radius swings between 97 and 103 in 40 waves round the circle. With n = 10000 each wave
    // has 250 vertices.
    const double rad = 100 + 3 * std::sin(a * 40);
    r.push_back({rad * std::cos(a), rad * std::sin(a)});
  }
  r.push_back(r.front());
  return r;
}

void BM_BufferRing10000(benchmark::State& state)
{
  const auto ring = WavyRing(10000);
  // Counts the closing vertex as well, so it is 10001 here.
  const int n = static_cast<int>(ring.size());
  for (auto _ : state) {
    PointVec zone;
    RingCounts zc;
    BuildAreaBufferOutline(ring.data(), &n, 1, 2.0, false, 0.01, zone, zc);
    benchmark::DoNotOptimize(zone.data());
  }
}
BENCHMARK(BM_BufferRing10000)->Unit(benchmark::kMillisecond);

std::vector<GPOINT> RandomPoints(int n)
{
  // The seed is fixed, so our engine and qhull get the same points for the same n.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 1e4);
  std::vector<GPOINT> p(n);
  for (auto& q : p) q = {u(rng), u(rng)};
  return p;
}

void BM_Delaunay1M(benchmark::State& state)
{
  const auto pts = RandomPoints(1000000);
  for (auto _ : state) {
    // Each iteration starts with a new object, has its option set and its sites added before Run,
    // and reads the triangles afterwards.
    CTriangulationVoronoi tv(false);
    tv.collectSegments = false;  // the triangles, as the area output makes them
    tv.AddSites(pts.data(), static_cast<int>(pts.size()), nullptr);
    tv.Run();
    benchmark::DoNotOptimize(tv.Triangles().data());
  }
}

void RunQhull(benchmark::State& state, const char* options, int n)
{
  const auto pts = RandomPoints(n);
  // Qhull reads one flat array of x, y, x, y and so on, built once before the timing.
  std::vector<coordT> coords;
  for (const auto& p : pts) {
    coords.push_back(p.x);
    coords.push_back(p.y);
  }
  for (auto _ : state) {
    qhT qh_qh;
    qhT* qh = &qh_qh;
    QHULL_LIB_CHECK
    qh_zero(qh, stderr);
    // False tells qhull that it does not own coords and must not free them, since the array is
    // used again in the next iteration.
    const int err = qh_new_qhull(qh, 2, n, coords.data(), False, const_cast<char*>(options), nullptr, stderr);
    benchmark::DoNotOptimize(err);
    // Qhull is released in two steps: this call frees the long memory blocks, and qh_memfreeshort
    // then frees the short ones. Both are needed in each iteration or memory would grow.
    qh_freeqhull(qh, !qh_ALL);
    int curlong, totlong;
    qh_memfreeshort(qh, &curlong, &totlong);
  }
}

// The option d asks for the Delaunay triangulation, and Qt splits facets with more than three
// corners, so that the result consists of triangles like ours.
void BM_Delaunay1M_Qhull(benchmark::State& state) { RunQhull(state, "qhull d Qt Qbb Qc Qz", 1000000); }
BENCHMARK(BM_Delaunay1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Delaunay1M_Qhull)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Hull1M(benchmark::State& state)
{
  const auto pts = RandomPoints(1000000);
  for (auto _ : state) {
    std::vector<GPOINT> ring;
    ConvexHullRing(pts.data(), static_cast<int>(pts.size()), ring);
    benchmark::DoNotOptimize(ring.data());
  }
}
// Without the option d the same routine computes the convex hull of the points.
void BM_Hull1M_Qhull(benchmark::State& state) { RunQhull(state, "qhull", 1000000); }
BENCHMARK(BM_Hull1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hull1M_Qhull)->Unit(benchmark::kMillisecond);

void BM_Crossings100000(benchmark::State& state)
{
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(0, 1e4), d(-30, 30);
  // 1000 walks of 100 segments each give the 100000 segments of the benchmark's name.
  std::vector<OutlineRecord> outlines(1000);
  for (auto& o : outlines) {
    GPOINT p{u(rng), u(rng)};
    o.points.push_back(p);
    for (int k = 0; k < 100; ++k) {
      p = {p.x + d(rng), p.y + d(rng)};
      o.points.push_back(p);
    }
    // The start and 100 steps make 101 vertices. The walk is not closed, and the count must match
    // the size of points.
    o.ringCounts = {101};
  }
  for (auto _ : state) {
    std::vector<CrossingRecord> c;
    FindCrossings(outlines, c);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_Crossings100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
