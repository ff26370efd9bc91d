// The direct gridding methods on 100 000 random points and a 1000 x 1000
// grid: inverse distance with all data (the datum-by-datum worker, on one
// thread and on all cores), inverse distance with a sector search, and
// moving average. Counters: nodes per second.
#include <benchmark/benchmark.h>

#include <random>

#include "meshcraft/GridFrame.h"
#include "meshcraft/InverseDistance.h"
#include "meshcraft/MovingAverage.h"

namespace {

const int kPoints = 100000;
const int kSide = 1000;

grd::CData MakeData(int n) {
  std::mt19937 rng(7);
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

// Arg: threads (0 = all cores).
void BM_InverseDistanceAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = MakeData(kPoints);
  grd::CGrid grid = MakeGrid();
  grd::CSearch search;
  grd::CFaults faults;
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::InverseDistance_Grid(grid, data, search, 2, 0, 0, 1, faults, lines));
  grd::SetGriddingThreads(0);
  Finish(state);
}
BENCHMARK(BM_InverseDistanceAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_InverseDistanceSectorSearch(benchmark::State& state) {
  grd::CData data = MakeData(kPoints);
  grd::CGrid grid = MakeGrid();
  grd::CSearch search;
  search.sectorSearch = 1;
  search.radius1 = search.radius2 = 20;
  search.nSectors = 4;
  search.maxPerSector = 4;
  search.maxEmptySectors = 1;
  search.minTotalData = 4;
  search.maxTotalData = 16;
  grd::CFaults faults;
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::InverseDistance_Grid(grid, data, search, 2, 0, 0, 1, faults, lines));
  Finish(state);
}
BENCHMARK(BM_InverseDistanceSectorSearch)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Radius 10: about 30 data per ellipse, 300 nodes per datum.
void BM_MovingAverage(benchmark::State& state) {
  grd::CData data = MakeData(kPoints);
  grd::CGrid grid = MakeGrid();
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::MovingAverage_Grid(grid, data, 0, 10, 10, 1, lines));
  Finish(state);
}
BENCHMARK(BM_MovingAverage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
