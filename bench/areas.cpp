// Ring repair and union of 10 000 random polygons of 100 vertices each.
// Repair: every ring crosses itself (its vertices visit the angles in a
// scrambled order), so each area goes through normalisation, the
// self-intersection repair and the orientation. Union: the polygons,
// spread so that neighbours overlap, are united pairwise into one set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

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

void BM_UnionOfPolygons(benchmark::State& state)
{
  const std::vector<std::vector<GPOINT>> rings = MakeRings(false);
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(level.front().GetTotalVertexCount());
    state.counters["contours"] = level.front().GetNumContours();
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_UnionOfPolygons)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
