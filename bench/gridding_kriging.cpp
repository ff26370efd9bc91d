// Kriging of 10 000 random points onto a 500 x 500 grid with a sector
// search of 64 neighbours (4 sectors of 16), point kriging with a spherical
// model, and the all-data worker over 750 points. Counters: nodes per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "gridding_support.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/Kriging.h"

namespace {

const int kSide = 500;

// The random data with duplicates (within 2 of each other) filtered out.
grd::CData MakeData(int n) {
  grd::CData d = gridbench::RandomData(n, 7);
  d.FilterDuplicates(2, 0, 0, false);
  return d;
}

// Arg: drift (0 none, 1 linear).
void BM_KrigingSectorSearch(benchmark::State& state) {
  grd::CData data = MakeData(10000);
  grd::CGrid grid = gridbench::SquareGrid(kSide), unused;
  grd::CSearch search = gridbench::FourSectors(100, 16, 8, 64);
  std::vector<grd::VarioComponent> model = {grd::VarioComponent(8, 1, 0, 0, 150, 150)};
  grd::CBreakLines lines;
  const int drift = static_cast<int>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::Kriging_Grid(grid, data, search, model, drift, 0, lines, unused, false));
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_KrigingSectorSearch)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Arg: threads (0 = all cores).
void BM_KrigingAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = MakeData(750);
  grd::CGrid grid = gridbench::SquareGrid(kSide), unused;
  grd::CSearch search;
  std::vector<grd::VarioComponent> model = {grd::VarioComponent(2, 1, 0, 0, 100, 100)};
  grd::CBreakLines lines;
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::Kriging_Grid(grid, data, search, model, 0, 0, lines, unused, false));
  grd::SetGriddingThreads(0);
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_KrigingAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
