// Kriging of 10 000 random points onto a 500 x 500 grid with a sector
// search of 64 neighbours (4 sectors of 16), point kriging with a spherical
// model, and the all-data worker over 750 points. Counters: nodes per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "meshcraft/GridFrame.h"
#include "meshcraft/Kriging.h"

namespace {

const int kSide = 500;

grd::CData MakeData(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1000);
  grd::CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, 0.01 * x + std::sin(y / 50), i);
  }
  d.FilterDuplicates(2, 0, 0, false);
  return d;
}

grd::CGrid MakeGrid() {
  grd::CGrid g;
  g.Allocate(kSide, kSide);
  g.SetXMin(0);
  g.SetXMax(1000);
  g.SetYMin(0);
  g.SetYMax(1000);
  return g;
}

void Finish(benchmark::State& state) {
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate);
}

// Arg: drift (0 none, 1 linear).
void BM_KrigingSectorSearch(benchmark::State& state) {
  grd::CData data = MakeData(10000);
  grd::CGrid grid = MakeGrid(), unused;
  grd::CSearch search;
  search.sectorSearch = 1;
  search.radius1 = search.radius2 = 100;
  search.nSectors = 4;
  search.maxPerSector = 16;
  search.maxEmptySectors = 1;
  search.minTotalData = 8;
  search.maxTotalData = 64;
  std::vector<grd::VarioComponent> model = {grd::VarioComponent(8, 1, 0, 0, 150, 150)};
  grd::CBreakLines lines;
  const int drift = static_cast<int>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::Kriging_Grid(grid, data, search, model, drift, 0, lines, unused, false));
  Finish(state);
}
BENCHMARK(BM_KrigingSectorSearch)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Arg: threads (0 = all cores).
void BM_KrigingAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = MakeData(750);
  grd::CGrid grid = MakeGrid(), unused;
  grd::CSearch search;
  std::vector<grd::VarioComponent> model = {grd::VarioComponent(2, 1, 0, 0, 100, 100)};
  grd::CBreakLines lines;
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::Kriging_Grid(grid, data, search, model, 0, 0, lines, unused, false));
  grd::SetGriddingThreads(0);
  Finish(state);
}
BENCHMARK(BM_KrigingAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
