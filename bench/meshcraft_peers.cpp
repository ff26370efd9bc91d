// Meshcraft beside the array library and the scientific library of Python
// on the same inputs: radial basis functions over all of 750 points onto
// 200 x 200 nodes (multiquadric with R^2 = 1333, the squared mean data
// spacing, and the thin plate spline), moving averages of 3 x 3 (replicated
// edge) and 9 x 9 (mirrored edge) and the 5 x 5 Gaussian low-pass over
// 4000 x 4000 nodes, the volume of a 2001 x 2001 grid and the slope of a
// 2000 x 2000 grid. The library runs on 4 threads where it threads.
//
// With MESHCRAFT_PEER_DIR set, each benchmark writes its inputs and its
// result there as raw little-endian doubles (name.bin) beside a line of
// text (name.txt) giving the shapes and parameters; bench/meshcraft_peers.py
// runs this program, times the peer on those files and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gridding_support.h"
#include "meshcraft/DigitalFilter.h"
#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/GridVolume.h"
#include "meshcraft/RadialBasisFunction.h"

namespace {

constexpr int kThreads = 4;

const char* PeerDir() { return std::getenv("MESHCRAFT_PEER_DIR"); }

void Dump(const std::string& name, const double* p, size_t n) {
  if (!PeerDir()) return;
  const std::string path = std::string(PeerDir()) + "/" + name + ".bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (std::fwrite(p, sizeof(double), n, f) != n) std::abort();
  std::fclose(f);
}

void Describe(const std::string& name, const std::string& text) {
  if (!PeerDir()) return;
  const std::string path = std::string(PeerDir()) + "/" + name + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::abort();
  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
}

void DumpGrid(const std::string& name, const grd::CGrid& g) {
  Dump(name, g.GetData(), static_cast<size_t>(g.GetNRow()) * g.GetNCol());
}

// 750 points of [0, 1000]^2, z = 0.01 x + sin(y / 50) + a bump.
grd::CData RbfData(std::vector<double>& xyz) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 1000);
  grd::CData d;
  for (int i = 1; i <= 750; ++i) {
    const double x = u(rng), y = u(rng);
    const double z = 0.01 * x + std::sin(y / 50) + 3 * std::exp(-((x - 400) * (x - 400) + (y - 600) * (y - 600)) / 4e4);
    d.AddDatum(x, y, z, i);
    xyz.insert(xyz.end(), {x, y, z});
  }
  return d;
}

// Args: basis kind, R^2.
void BM_RbfAllData(benchmark::State& state) {
  grd::SetGriddingThreads(kThreads);
  std::vector<double> xyz;
  grd::CData data = RbfData(xyz);
  grd::CGrid grid;
  grid.Allocate(200, 200);
  grid.SetXMin(0);
  grid.SetXMax(1000);
  grid.SetYMin(0);
  grid.SetYMax(1000);
  grd::CSearch search;
  grd::CBreakLines lines;
  const int kind = static_cast<int>(state.range(0));
  const double r2 = static_cast<double>(state.range(1));
  for (auto _ : state) {
    if (!grd::RadialBasisFunction_Grid(grid, data, search, kind, r2, 0, 1, lines)) state.SkipWithError("failed");
  }
  grd::SetGriddingThreads(0);
  const std::string name = "rbf_" + std::to_string(kind);
  Dump(name + "_data", xyz.data(), xyz.size());
  DumpGrid(name + "_ours", grid);
  Describe(name, "750 200 200 " + std::to_string(r2));
}
BENCHMARK(BM_RbfAllData)->Args({grd::RBF_MULTIQUADRIC, 1333})->Args({grd::RBF_THIN_PLATE_SPLINE, 0})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// Args: kind, size, edge method.
void BM_Filter(benchmark::State& state) {
  grd::SetGriddingThreads(kThreads);
  const grd::CGrid in = gridbench::RoughSurface(4000, 4000, 7);
  std::unique_ptr<grd::CDigitalFilter> f(grd::CDigitalFilter::New(static_cast<int>(state.range(0))));
  const int size = static_cast<int>(state.range(1));
  f->Resize(size, size);
  f->EdgeMethod(static_cast<int>(state.range(2)));
  grd::CGrid out(in);
  out.GetWritableData();
  for (auto _ : state) {
    if (!f->Apply(in, out, 1)) state.SkipWithError("cancelled");
  }
  grd::SetGriddingThreads(0);
  const std::string name = "filter_" + std::to_string(state.range(0)) + "_" + std::to_string(size) + "_" +
                           std::to_string(state.range(2));
  DumpGrid(name + "_in", in);
  DumpGrid(name + "_ours", out);
  std::vector<double> w;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) w.push_back(f->Weight(r, c));
  Dump(name + "_weights", w.data(), w.size());
  Describe(name, "4000 4000 " + std::to_string(size));
}
BENCHMARK(BM_Filter)
    ->Args({0, 3, grd::CDigitalFilter::EDGE_REPLICATE})
    ->Args({0, 9, grd::CDigitalFilter::EDGE_MIRROR})
    ->Args({3, 5, grd::CDigitalFilter::EDGE_MIRROR})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

void BM_Volume(benchmark::State& state) {
  grd::SetGriddingThreads(kThreads);
  grd::CGrid g = gridbench::RoughSurface(2001, 2001, 3);
  double results[grd::CGridVolume::RESULT_COUNT] = {};
  for (auto _ : state) {
    grd::CGridVolume v(&g, 0, nullptr, -20, 1);
    if (!v.Compute()) state.SkipWithError("failed");
    v.GetResults(results);
  }
  grd::SetGriddingThreads(0);
  DumpGrid("volume_in", g);
  Dump("volume_ours", results, grd::CGridVolume::RESULT_COUNT);
  Describe("volume", "2001 2001 0.5 0.5");
}
BENCHMARK(BM_Volume)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

void BM_Slope(benchmark::State& state) {
  grd::SetGriddingThreads(kThreads);
  grd::CGrid in = gridbench::RoughSurface(2000, 2000, 5);
  grd::CGrid out(in);
  out.GetWritableData();
  for (auto _ : state) {
    grd::CGridCalculus calculus(in, out);
    if (!calculus.ComputeTerrainSlope()) state.SkipWithError("cancelled");
  }
  grd::SetGriddingThreads(0);
  DumpGrid("slope_in", in);
  DumpGrid("slope_ours", out);
  Describe("slope", "2000 2000 " + std::to_string(1000.0 / 1999) + " " + std::to_string(1000.0 / 1999));
}
BENCHMARK(BM_Slope)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
