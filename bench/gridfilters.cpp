// Grid operations on a 4000 x 4000 grid: a 5 x 5 filter, and blanking by a
// polygon of 10 000 vertices (a star whose spikes cross every row many times).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "meshcraft/DigitalFilter.h"
#include "meshcraft/GridBlank.h"
#include "meshcraft/Grid.h"
#include "win/crt.h"

namespace {

// Both benchmarks start from the same 16 million node grid of seeded pseudo-random values, built
// outside the timed loop. The filter takes it as a constant input and writes to a second grid.
// Blanking gets a fresh copy in each iteration, made with the clock stopped, and its polygon comes
// from a temporary file written beforehand and removed after the loop.
constexpr int kSize = 4000;

// Coordinates run from 0 to 3999, so nodes are 1 apart. The z limits are updated last, once all
// values are in place.
grd::CGrid MakeGrid() {
  grd::CGrid g(kSize, kSize);
  CrtRandom rng(7);
  double* p = g.GetWritableData();
  for (long i = 0; i < static_cast<long>(kSize) * kSize; ++i) p[i] = rng.Next();
  g.SetXMin(0);
  g.SetXMax(kSize - 1);
  g.SetYMin(0);
  g.SetYMax(kSize - 1);
  g.UpdateZLimits();
  return g;
}

void BM_Filter5x5(benchmark::State& state) {
  const grd::CGrid in = MakeGrid();
  std::unique_ptr<grd::CDigitalFilter> f(grd::CDigitalFilter::New(static_cast<int>(state.range(0))));
  f->EdgeMethod(grd::CDigitalFilter::EDGE_MIRROR);
  grd::CGrid out(in);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f->Apply(in, out, 1));
  }
}
// Moving average (a convolution) and median (a selection).
BENCHMARK(BM_Filter5x5)->Arg(0)->Arg(51)->Unit(benchmark::kMillisecond)->Iterations(1);

// mkstemp creates the file and fills in its unique name; the descriptor is closed because the file
// is reopened by name. The caller removes it.
std::string WriteStarPolygon() {
  char name[] = "/tmp/gridfilters_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  std::FILE* f = std::fopen(name, "w");
  const int n = 10000;
  std::fprintf(f, "%d 1\n", n);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    // Even vertices lie 700 from the centre (2000, 2000) and odd ones 1900, so the spikes stay
    // within 100 to 3900, inside the grid. Vertex 0 is (2700, 2000).
    const double r = (i % 2 ? 1900.0 : 700.0);
    std::fprintf(f, "%.6f %.6f\n", 2000.0 + r * std::cos(a), 2000.0 + r * std::sin(a));
  }
  std::fclose(f);
  return name;
}

void BM_Blank10000Vertices(benchmark::State& state) {
  const grd::CGrid base = MakeGrid();
  const std::string path = WriteStarPolygon();
  for (auto _ : state) {
    state.PauseTiming();
    grd::CGrid g(base);
    // Called for its effect alone, so that any cost of making the nodes writable falls outside the
    // timing.
    g.GetWritableData();
    state.ResumeTiming();
    benchmark::DoNotOptimize(grd::BlankGrid(g, path.c_str()));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Blank10000Vertices)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
