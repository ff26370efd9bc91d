// Ring repair and union of 10 000 random polygons of 100 vertices each.
// Repair: every ring crosses itself (its vertices visit the angles in a
// scrambled order), so each area goes through normalisation, the
// self-intersection repair and the orientation. Union: the polygons,
// spread so that neighbours overlap, are united pairwise into one set.
// Each also beside GEOS on the same rings (MakeValid of each polygon; the
// UnaryUnion of all), the two alternating in each iteration (target: at
// most 1 × GEOS).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "beside_peer.h"

#include "analysis/area.h"
#include "objects/DL_Area.h"
#include "objects/RingRepair.h"
#include "vazudur2/ImaPolygon.h"
#include "win/crt.h"

namespace {

constexpr int kPolygons = 10000;
constexpr int kVertices = 100;

// kPolygons rings of kVertices corners plus the closing vertex.
std::vector<std::vector<GPOINT>> MakeRings(bool crossing)
{
  CrtRandom rnd(1);
  std::vector<std::vector<GPOINT>> rings;
  rings.reserve(kPolygons);
  for (int k = 0; k < kPolygons; ++k) {
    const double cx = (k % 100) * 1000.0 + rnd.Next() % 200;
    const double cy = (k / 100) * 1000.0 + rnd.Next() % 200;
    std::vector<GPOINT> r;
    r.reserve(kVertices + 1);
    for (int i = 0; i < kVertices; ++i) {
      // Crossing rings step through the angles by 7 of 100 turns.
      const int step = crossing ? (i * 7) % kVertices : i;
      const double a = 6.283185307179586 * step / kVertices;
      // Crossing rings take random radii; the others wavy outlines that
      // overlap their neighbours 1000 units away, as boundaries of a map do.
      const double radius = crossing ? 300 + rnd.Next() % 500 : 550 + 100 * std::sin(3 * a + k) + rnd.Next() % 40;
      r.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    r.push_back(r.front());
    rings.push_back(std::move(r));
  }
  return rings;
}

void BM_RepairAreaRings(benchmark::State& state)
{
  const std::vector<std::vector<GPOINT>> rings = MakeRings(true);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DL_Area*> areas;
    areas.reserve(rings.size());
    for (const auto& r : rings) {
      auto* a = new DL_Area;
      auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * r.size()));
      for (size_t i = 0; i < r.size(); ++i)
        v[i] = r[i];
      a->SetVertices(v, static_cast<int>(r.size()), nullptr, 1);
      areas.push_back(a);
    }
    state.ResumeTiming();
    long vertices = 0;
    for (DL_Area* a : areas) {
      RepairAreaRings(a);
      vertices += a->m_nVertices;
    }
    benchmark::DoNotOptimize(vertices);
    state.PauseTiming();
    for (DL_Area* a : areas)
      delete a;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_RepairAreaRings)->Unit(benchmark::kMillisecond);

// The rings united pairwise, level by level in list order.
CImaPolygon UnitePairwise(const std::vector<std::vector<GPOINT>>& rings)
{
  std::vector<CImaPolygon> level;
  level.reserve(rings.size());
  for (const auto& r : rings) {
    int n = static_cast<int>(r.size());
    level.emplace_back(r.data(), &n, 1);
  }
  while (level.size() > 1) {
    std::vector<CImaPolygon> next;
    next.reserve(level.size() / 2 + 1);
    for (size_t i = 0; i + 1 < level.size(); i += 2) {
      level[i].Union(level[i + 1]);
      next.push_back(std::move(level[i]));
    }
    if (level.size() % 2)
      next.push_back(std::move(level.back()));
    level.swap(next);
  }
  return std::move(level.front());
}

void BM_UnionOfPolygons(benchmark::State& state)
{
  const std::vector<std::vector<GPOINT>> rings = MakeRings(false);
  for (auto _ : state) {
    const CImaPolygon united = UnitePairwise(rings);
    benchmark::DoNotOptimize(united.GetTotalVertexCount());
    state.counters["contours"] = united.GetNumContours();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_UnionOfPolygons)->Unit(benchmark::kMillisecond);

double Since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<GEOSGeometry*> GeosPolygons(GEOSContextHandle_t ctx, const std::vector<std::vector<GPOINT>>& rings)
{
  std::vector<GEOSGeometry*> out;
  for (const auto& r : rings) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(r.size()), 2);
    for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), r[i].x, r[i].y);
    out.push_back(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
  }
  return out;
}

// The crossing rings repaired, each area by RepairAreaRings beside GEOS
// MakeValid of each polygon; the first state.range(0) rings (GEOS takes
// minutes over all of them).
void BM_RepairAreaRingsBesideGeosMakeValid(benchmark::State& state)
{
  std::vector<std::vector<GPOINT>> rings = MakeRings(true);
  rings.resize(static_cast<size_t>(state.range(0)));
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons = GeosPolygons(ctx, rings);
  std::vector<double> ours, peer;
  for (auto _ : state) {
    std::vector<DL_Area*> areas;
    for (const auto& r : rings) {
      auto* a = new DL_Area;
      auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * r.size()));
      std::copy(r.begin(), r.end(), v);
      a->SetVertices(v, static_cast<int>(r.size()), nullptr, 1);
      areas.push_back(a);
    }
    auto start = std::chrono::steady_clock::now();
    long madeRings = 0;
    for (DL_Area* a : areas) {
      RepairAreaRings(a);
      madeRings += a->m_nRings;
    }
    ours.push_back(Since(start));
    for (DL_Area* a : areas) delete a;
    start = std::chrono::steady_clock::now();
    long parts = 0;
    for (GEOSGeometry* g : polygons) {
      GEOSGeometry* valid = GEOSMakeValid_r(ctx, g);
      parts += GEOSGetNumGeometries_r(ctx, valid);
      GEOSGeom_destroy_r(ctx, valid);
    }
    peer.push_back(Since(start));
    state.counters["rings"] = static_cast<double>(madeRings);
    state.counters["geos_parts"] = static_cast<double>(parts);
    state.SetIterationTime(ours.back());
  }
  for (GEOSGeometry* g : polygons) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
  besidepeer::Report(state, ours, peer, "geos", 1.0);
}
BENCHMARK(BM_RepairAreaRingsBesideGeosMakeValid)->Arg(100)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The overlapping outlines united by unite (which gives the rings it made,
// or -1) beside GEOS UnaryUnion of the same polygons.
template <class Unite>
void UniteBesideGeosUnaryUnion(benchmark::State& state, const std::vector<std::vector<GPOINT>>& rings, Unite unite)
{
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons = GeosPolygons(ctx, rings);
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, polygons.data(),
                                                  static_cast<unsigned>(polygons.size()));
  std::vector<double> ours, peer;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const int contours = unite();
    ours.push_back(Since(start));
    if (contours < 0) {
      state.SkipWithError("the union failed");
      break;
    }
    state.counters["contours"] = contours;
    start = std::chrono::steady_clock::now();
    GEOSGeometry* u = GEOSUnaryUnion_r(ctx, all);
    peer.push_back(Since(start));
    int geosContours = 0;
    for (int g = 0; g < GEOSGetNumGeometries_r(ctx, u); ++g)
      geosContours += 1 + GEOSGetNumInteriorRings_r(ctx, GEOSGetGeometryN_r(ctx, u, g));
    state.counters["geos_contours"] = geosContours;
    GEOSGeom_destroy_r(ctx, u);
    state.SetIterationTime(ours.back());
  }
  GEOSGeom_destroy_r(ctx, all);
  GEOS_finish_r(ctx);
  besidepeer::Report(state, ours, peer, "geos", 1.0);
}

// Pairwise in list order, as BM_UnionOfPolygons unites them.
void BM_UnionOfPolygonsBesideGeosUnaryUnion(benchmark::State& state)
{
  const std::vector<std::vector<GPOINT>> rings = MakeRings(false);
  UniteBesideGeosUnaryUnion(state, rings, [&] { return static_cast<int>(UnitePairwise(rings).GetNumContours()); });
}
BENCHMARK(BM_UnionOfPolygonsBesideGeosUnaryUnion)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// As the area union command unites them (UnionAreaGroups: the touching
// found, then the cascade on up to 6 threads).
void BM_UnionAreaGroupsBesideGeosUnaryUnion(benchmark::State& state)
{
  const std::vector<std::vector<GPOINT>> rings = MakeRings(false);
  std::vector<AreaCopy> copies;
  for (size_t i = 0; i < rings.size(); ++i) {
    AreaCopy c;
    const int n = static_cast<int>(rings[i].size());
    if (MakeAreaCopy(rings[i].data(), &n, 1, static_cast<int>(i), c)) copies.push_back(std::move(c));
  }
  UniteBesideGeosUnaryUnion(state, rings, [&] {
    std::vector<UnionGroup> groups;
    if (UnionAreaGroups(copies, false, groups) < 0) return -1;
    int contours = 0;
    for (const UnionGroup& g : groups) contours += g.merged.empty() ? 1 : static_cast<int>(g.polygon.GetNumContours());
    return contours;
  });
}
BENCHMARK(BM_UnionAreaGroupsBesideGeosUnaryUnion)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
