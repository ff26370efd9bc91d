// The direct gridding methods on 100 000 random points and a 1000 x 1000
// grid: inverse distance with all data (the datum-by-datum worker, on one
// thread and on all cores), inverse distance with a sector search, and
// moving average. Counters: nodes per second.
#include <benchmark/benchmark.h>

#include "gridding_support.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/InverseDistance.h"
#include "meshcraft/MovingAverage.h"

namespace {

const int kPoints = 100000;
const int kSide = 1000;

// Arg: threads (0 = all cores).
void BM_InverseDistanceAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = gridbench::RandomData(kPoints, 7);
  grd::CGrid grid = gridbench::SquareGrid(kSide);
  grd::CSearch search;
  grd::CFaults faults;
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::InverseDistance_Grid(grid, data, search, 2, 0, 0, 1, faults, lines));
  grd::SetGriddingThreads(0);
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_InverseDistanceAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_InverseDistanceSectorSearch(benchmark::State& state) {
  grd::CData data = gridbench::RandomData(kPoints, 7);
  grd::CGrid grid = gridbench::SquareGrid(kSide);
  grd::CSearch search = gridbench::FourSectors(20, 4, 4, 16);
  grd::CFaults faults;
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::InverseDistance_Grid(grid, data, search, 2, 0, 0, 1, faults, lines));
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_InverseDistanceSectorSearch)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Radius 10: about 30 data per ellipse, 300 nodes per datum.
void BM_MovingAverage(benchmark::State& state) {
  grd::CData data = gridbench::RandomData(kPoints, 7);
  grd::CGrid grid = gridbench::SquareGrid(kSide);
  grd::CBreakLines lines;
  for (auto _ : state) benchmark::DoNotOptimize(grd::MovingAverage_Grid(grid, data, 0, 10, 10, 1, lines));
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_MovingAverage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
