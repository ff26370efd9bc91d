// Gridding by minimum curvature, Delaunay triangulation and linear
// interpolation on large random data sets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "meshcraft/Data.h"
#include "meshcraft/DelaunayTriangulation.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/Grid.h"
#include "meshcraft/MinimumCurvature.h"
#include "meshcraft/Triangulation.h"

namespace {

// Times a minimum curvature solve, a mesh build and gridding by triangulation, with the input of
// each made before its timed loop. Both gridding benchmarks see the same 100 000 points, as the
// seed is fixed, and fill grids of the same size and limits. The mesh benchmark draws a million
// points in the unit square instead, prepares them once and builds from that one list in every
// iteration.
grd::CData RandomData(int n) {
  grd::CData data;
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(0.0, 1000.0);
  for (int i = 0; i < n; ++i) {
    const double x = u(gen), y = u(gen);
    data.AddDatum(x, y, std::sin(x / 90) * std::cos(y / 70) * 50 + 0.02 * x, i + 1);
  }
  return data;
}

// Both limits lie on nodes, so 1000 nodes a side are 1000 / 999, about 1.001, apart.
grd::CGrid Grid1000() {
  grd::CGrid grid(1000, 1000);
  grid.SetXMin(0);
  grid.SetXMax(1000);
  grid.SetYMin(0);
  grid.SetYMax(1000);
  return grid;
}

void BM_MinimumCurvature100kOnto1000x1000(benchmark::State& state) {
  grd::CData data = RandomData(100000);
  grd::CGrid grid = Grid1000();
  grd::CFaults faults;
  grd::CBreakLines lines;
  for (auto _ : state) {
    // The limit is a thousandth of the z range, so it scales with the data.
    const bool ok = grd::MinimumCurvature_Grid(grid, data, 1e-3 * data.ZRange(), 100000, 1, 0, 0, 1.0, faults, lines);
    if (!ok) state.SkipWithError("did not converge");
  }
}

void BM_Delaunay1M(benchmark::State& state) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<grd::TriPoint> records(1000000);
  // Braces evaluate left to right, so x is drawn before y and the points repeat from run to run.
  for (int i = 0; i < 1000000; ++i) records[i] = grd::TriPoint{u(gen), u(gen), i};
  grd::PrepareTriPoints(records);
  for (auto _ : state) {
    // Progress and mesh are new in each iteration, so every build starts from an empty mesh;
    // making and destroying them is timed too.
    grd::CGrdProgress progress("", 3, 300);
    grd::CDelaunayMesh mesh;
    benchmark::DoNotOptimize(mesh.Build(records, progress, true));
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
  }
}

void BM_Linear100kOnto1000x1000(benchmark::State& state) {
  grd::CData data = RandomData(100000);
  grd::CGrid grid = Grid1000();
  for (auto _ : state) benchmark::DoNotOptimize(grd::Triangulation_Grid(grid, data, 0, 1, nullptr));
}

BENCHMARK(BM_MinimumCurvature100kOnto1000x1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Delaunay1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Linear100kOnto1000x1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
