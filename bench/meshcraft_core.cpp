// Meshcraft core: statistics of a million data points; copying and writing a
// 4000 x 4000 grid (copy on write of a 128 MB node block).
#include <benchmark/benchmark.h>

#include "meshcraft/Data.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/Grid.h"
#include "win/crt.h"

namespace {

// Times the data and grid classes on inputs of fixed seed or plain formula, so that runs are
// comparable. The point statistics copy their data set within the loop, because a copy starts
// without cached results; that copy is therefore timed too. The grid benchmarks separate three
// costs: a copy that is only read, a copy whose first write duplicates the node block, and writes
// to a grid that shares its block with no other.
grd::CData MakeData(int n) {
  grd::CData d;
  CrtRandom rng(3);
  for (int i = 1; i <= n; ++i) {
    // The second draw supplies the fraction: draws of 5 and 16384 give 5.5. This makes repeated
    // coordinates far rarer than whole numbers would.
    double x = rng.Next() + rng.Next() / 32768.0;
    double y = rng.Next() + rng.Next() / 32768.0;
    d.AddDatum(x, y, rng.Next(), i);
  }
  return d;
}

void BM_UnivariateStats1e6(benchmark::State& state) {
  std::vector<double> values(1000000);
  CrtRandom rng(5);
  // Two draws are joined into one larger number, so 1 and 2 give 32770.
  for (double& v : values) v = rng.Next() * 32768.0 + rng.Next();
  for (auto _ : state) {
    // A new copy gives every pass the values in their original order, whatever the statistics
    // object does with its input.
    std::vector<double> work = values;
    grd::CUnivariateStats s(work);
    benchmark::DoNotOptimize(s.Median());
  }
}
BENCHMARK(BM_UnivariateStats1e6)->Unit(benchmark::kMillisecond);

void BM_DataStatistics1e6(benchmark::State& state) {
  const grd::CData data = MakeData(1000000);
  for (auto _ : state) {
    grd::CData d(data);  // fresh caches
    benchmark::DoNotOptimize(d.ZMedian());
    benchmark::DoNotOptimize(d.R2());
    benchmark::DoNotOptimize(d.nActive());
  }
}
BENCHMARK(BM_DataStatistics1e6)->Unit(benchmark::kMillisecond);

void BM_NeighborStatistics1e6(benchmark::State& state) {
  const grd::CData data = MakeData(1000000);
  for (auto _ : state) {
    grd::CData d(data);
    benchmark::DoNotOptimize(d.SMean());
  }
}
BENCHMARK(BM_NeighborStatistics1e6)->Unit(benchmark::kMillisecond);

void BM_GridCopy4000(benchmark::State& state) {
  grd::CGrid g(4000, 4000);
  for (auto _ : state) {
    grd::CGrid copy(g);
    benchmark::DoNotOptimize(copy.GetData());
  }
}
BENCHMARK(BM_GridCopy4000);

void BM_GridCopyAndWrite4000(benchmark::State& state) {
  grd::CGrid g(4000, 4000);
  double* p = g.GetWritableData();
  for (int i = 0; i < 4000 * 4000; ++i) p[i] = i;
  for (auto _ : state) {
    grd::CGrid copy(g);
    copy.SetNode(0, 0, -1.0);  // the first write copies the block
    benchmark::DoNotOptimize(copy.GetData());
  }
  // One pass duplicates 128 000 000 bytes; the LL factors keep the product in 64 bits.
  state.SetBytesProcessed(state.iterations() * 4000LL * 4000LL * 8);
}
BENCHMARK(BM_GridCopyAndWrite4000)->Unit(benchmark::kMillisecond);

void BM_GridWriteAllNodes4000(benchmark::State& state) {
  grd::CGrid g(4000, 4000);
  double* p = g.GetWritableData();
  for (int i = 0; i < 4000 * 4000; ++i) p[i] = 0;  // pages touched once
  for (auto _ : state) {
    for (int r = 0; r < 4000; ++r)
      for (int c = 0; c < 4000; ++c) g.SetNode(r, c, r + c);
    benchmark::DoNotOptimize(g.GetData());
  }
  state.SetItemsProcessed(state.iterations() * 4000LL * 4000LL);
}
BENCHMARK(BM_GridWriteAllNodes4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
