// Radial basis functions of 2000 random points onto a 500 x 500 grid: the
// multiquadric over a sector search of 64 neighbours (4 sectors of 16), and
// over all data for the largest all-data system (750 points). Counters:
// nodes per second.
#include <benchmark/benchmark.h>

#include "gridding_support.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/RadialBasisFunction.h"

namespace {

const int kSide = 500;

// Args: basis kind, R^2 (multiquadric: about a twentieth of the squared
// data spacing of 22).
void BM_RadialBasisSectorSearch(benchmark::State& state) {
  grd::CData data = gridbench::RandomData(2000, 9);
  grd::CGrid grid = gridbench::SquareGrid(kSide);
  grd::CSearch search = gridbench::FourSectors(200, 16, 8, 64);
  grd::CBreakLines lines;
  const int kind = static_cast<int>(state.range(0));
  const double r2 = static_cast<double>(state.range(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::RadialBasisFunction_Grid(grid, data, search, kind, r2, 0, 1, lines));
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_RadialBasisSectorSearch)->Args({2, 20})->Args({4, 0})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Arg: threads (0 = all cores).
void BM_RadialBasisAllData(benchmark::State& state) {
  grd::SetGriddingThreads(static_cast<int>(state.range(0)));
  grd::CData data = gridbench::RandomData(750, 9);
  grd::CGrid grid = gridbench::SquareGrid(kSide);
  grd::CSearch search;
  grd::CBreakLines lines;
  for (auto _ : state)
    benchmark::DoNotOptimize(grd::RadialBasisFunction_Grid(grid, data, search, 2, 20, 0, 1, lines));
  grd::SetGriddingThreads(0);
  gridbench::CountNodes(state, kSide);
}
BENCHMARK(BM_RadialBasisAllData)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
