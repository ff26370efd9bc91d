// Meshcraft grid operations on a 4000 x 4000 grid (128 MB of nodes):
// transforms, statistics, resampling, normals, volume, the derivative
// operators, periodogram and correlogram.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridNormals.h"
#include "meshcraft/GridResample.h"
#include "meshcraft/GridStats.h"
#include "meshcraft/GridTransform.h"
#include "meshcraft/GridVolume.h"
#include "win/crt.h"

namespace {

// Times grid operations over one shared surface, which the first call to Surface() builds and
// later calls return unchanged. The transforms and the median get a new copy of it in each
// iteration, the volume and calculus timings make one copy before their loop, and resampling and
// normals read it directly. Transform and Calculus are harnesses: each registration passes in the
// operation to run, and DoNotOptimize keeps its result from being discarded.
constexpr int kSize = 4000;

// A smooth surface with some noise and a few blank nodes.
const grd::CGrid& Surface() {
  static const grd::CGrid g = [] {
    grd::CGrid s(kSize, kSize);
    s.SetXMin(0);
    s.SetXMax(1000);
    s.SetYMin(0);
    s.SetYMax(1000);
    // The fixed seed makes the noise and the blank nodes repeat from run to run, so timings
    // compare like with like.
    CrtRandom rng(7);
    double* p = s.GetWritableData();
    // Nodes lie row by row: row 2, column 5 is index 2 * 4000 + 5 = 8005.
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c)
        p[c + static_cast<std::int64_t>(r) * kSize] =
            100 * std::sin(c * 0.003) * std::cos(r * 0.002) + 0.01 * r + rng.Next() / 32768.0;
    // The draws may hit the same node twice, so 1000 is the upper bound of blanks, among 16
    // million nodes.
    for (int i = 0; i < 1000; ++i) s.BlankNode(rng.Next() % kSize, rng.Next() % kSize);
    // Comes last, as the loops above write through the raw pointer and the limits must reflect the
    // finished nodes.
    s.UpdateZLimits();
    return s;
  }();
  return g;
}

void Transform(benchmark::State& state, bool (*op)(grd::CGrid&)) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new copy each time, so that no operation starts from the result of the one before, such as
    // an offset added to an offset.
    grd::CGrid g(Surface());
    g.GetWritableData();  // a private block, so that the copy is not timed
    state.ResumeTiming();
    benchmark::DoNotOptimize(op(g));
  }
}
BENCHMARK_CAPTURE(Transform, Offset, [](grd::CGrid& g) { return grd::OffsetGrid(g, 1, 2); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transform, Rotate90, [](grd::CGrid& g) { return grd::RotateGrid(g, 90); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transform, Rotate180, [](grd::CGrid& g) { return grd::RotateGrid(g, 180); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transform, MirrorX, [](grd::CGrid& g) { return grd::MirrorXGrid(g); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transform, MirrorY, [](grd::CGrid& g) { return grd::MirrorYGrid(g); })->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State& state) {
  for (auto _ : state) {
    grd::CGrid g(Surface());  // fresh statistics
    benchmark::DoNotOptimize(g.ZMedian());
  }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

// A million points at pseudo-random places.
void BM_Resample(benchmark::State& state) {
  const grd::CGrid& g = Surface();
  std::vector<double> x(1000000), y(1000000);
  CrtRandom rng(11);
  for (size_t i = 0; i < x.size(); ++i) {
    // The second draw fills in the steps of 1000 / 32768, about 0.03, that the first leaves: draws
    // of 16384 and 0 give 500.
    x[i] = (rng.Next() + rng.Next() / 32768.0) * 1000 / 32768.0;
    y[i] = (rng.Next() + rng.Next() / 32768.0) * 1000 / 32768.0;
  }
  const int method = static_cast<int>(state.range(0));
  for (auto _ : state) {
    double s = 0;
    for (size_t i = 0; i < x.size(); ++i) s += grd::ClippedResample(g, x[i], y[i], method);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Resample)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AllNormals(benchmark::State& state) {
  // Three floats per node, 48 million in all, allocated once so that the loop does not time the
  // allocation.
  std::vector<float> normals(3u * kSize * kSize);
  for (auto _ : state) {
    grd::CalcAllGridNormals(Surface(), true, 0, normals.data());
    benchmark::DoNotOptimize(normals.data());
  }
}
BENCHMARK(BM_AllNormals)->Unit(benchmark::kMillisecond);

void BM_Volume(benchmark::State& state) {
  grd::CGrid upper(Surface());
  for (auto _ : state) {
    grd::CGridVolume v(&upper, 0, nullptr, 10.0, 1.0);
    benchmark::DoNotOptimize(v.Compute());
  }
}
BENCHMARK(BM_Volume)->Unit(benchmark::kMillisecond);

void Calculus(benchmark::State& state, std::function<bool(grd::CGridCalculus&)> op) {
  grd::CGrid input(Surface());
  grd::CGrid output(kSize, kSize);
  for (auto _ : state) {
    // The calculator is new in each iteration, while both grids are reused.
    grd::CGridCalculus calc(input, output);
    benchmark::DoNotOptimize(op(calc));
  }
}
// The call is pasted after "c.", arguments included. The expansion ends in the registered
// benchmark's pointer, so an entry can chain further settings.
#define GRID_CALCULUS_BENCH(name, call)                                                           \
  BENCHMARK_CAPTURE(Calculus, name, [](grd::CGridCalculus& c) { return c.call; })->Unit(benchmark::kMillisecond)
GRID_CALCULUS_BENCH(ProfileCurvature, ComputeProfileCurvature(1e-30));
GRID_CALCULUS_BENCH(PlanCurvature, ComputePlanCurvature(1e-30));
GRID_CALCULUS_BENCH(TangentialCurvature, ComputeTangentialCurvature(1e-30));
GRID_CALCULUS_BENCH(Gradient, ComputeGradientOperator());
GRID_CALCULUS_BENCH(Laplacian, ComputeLaplacianOperator());
GRID_CALCULUS_BENCH(Biharmonic, ComputeBiharmonicOperator());
GRID_CALCULUS_BENCH(IntegratedVolume, ComputeIntegratedVolume());
GRID_CALCULUS_BENCH(TerrainSlope, ComputeTerrainSlope());
GRID_CALCULUS_BENCH(TerrainAspect, ComputeTerrainAspect(1e-30));
GRID_CALCULUS_BENCH(DirectionalFirstDerivative, ComputeDirectionalFirstDerivative(30));
GRID_CALCULUS_BENCH(DirectionalSecondDerivative, ComputeDirectionalSecondDerivative(30));
GRID_CALCULUS_BENCH(DirectionalCurvature, ComputeDirectionalCurvature(30));
// One pass only, instead of letting the library repeat until its minimum time is reached.
GRID_CALCULUS_BENCH(Periodogram, ComputeGridPeriodogram())->Iterations(1);
GRID_CALCULUS_BENCH(Correlogram, ComputeGridCorrelogram())->Iterations(1);
#undef GRID_CALCULUS_BENCH

}  // namespace

BENCHMARK_MAIN();
