// Radial basis functions of 2000 random points onto a 500 x 500 grid: the
// multiquadric over a sector search of 64 neighbours (4 sectors of 16), and
// over all data for the largest all-data system (750 points). Counters:
// nodes per second.
#include <benchmark/benchmark.h>

#include <random>

#include "meshcraft/GridFrame.h"
#include "meshcraft/RadialBasisFunction.h"

namespace {

const int kSide = 500;

grd::CData MakeData(int n) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 1000);
  grd::CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, 0.01 * x + std::sin(y / 50), i);
  }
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

// Args: basis kind, R^2 (multiquadric: about a twentieth of the squared
// data spacing of 22).
void BM_RadialBasisSectorSearch(benchmark::State& state) {
  grd::CData data = MakeData(2000);
  grd::CGrid grid = MakeGrid();
  grd::CSearch search;
  search.sectorSearch = 1;
  search.radius1 = search.radius2 = 200;
  search.nSectors = 4;
  search.maxPerSector = 16;
  search.maxEmptySectors = 1;
  search.minTotalData = 8;
  search.maxTotalData = 64;
  grd::CBreakLines lines;
  const int kind = static_cast<int>(state.range(0));
  const double r2 = static_cast<double>(state.range(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::RadialBasisFunction_Grid(grid, data, search, kind, r2, 0, 1, lines));
  Finish(state);
}
BENCHMARK(BM_RadialBasisSectorSearch)->Args({2, 20})->Args({4, 0})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Arg: threads (0 = all cores).
void BM_RadialBasisAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = MakeData(750);
  grd::CGrid grid = MakeGrid();
  grd::CSearch search;
  grd::CBreakLines lines;
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::RadialBasisFunction_Grid(grid, data, search, 2, 20, 0, 1, lines));
  grd::SetGriddingThreads(0);
  Finish(state);
}
BENCHMARK(BM_RadialBasisAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
