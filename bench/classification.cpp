// Statistics and class limits of a classed map's variable: global statistics
// with equal number over a million rows (target under 300 ms), natural
// breaks of 100 000 values into 10 classes (target under 200 ms; the
// split-by-split form of the same rule costs k x n^2 and is measured on
// 2 000 values beside the fast form on the same values).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "maps/Classification.h"
#include "thematic/ClassedAreaRecords.h"

namespace {

std::vector<double> LogNormal(int n, unsigned seed)
{
  std::mt19937_64 gen(seed);
  std::lognormal_distribution<double> dist(8.0, 1.5);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v)
    x = std::round(dist(gen) * 100.0) / 100.0;
  return v;
}

class RowSource : public MapValueSource {
 public:
  explicit RowSource(std::vector<double> rows) : m_rows(std::move(rows)) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return nullptr; }
  bool GetObjectValue(DisplayObject*, double*) override { return false; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  bool GetRowValue(int row, double* value) override
  {
    *value = m_rows[static_cast<size_t>(row)];
    return true;
  }
  std::string GetColumnLetters() const override { return "C"; }

 private:
  std::vector<double> m_rows;
};

void GlobalStatisticsAndEqualNumber(benchmark::State& state)
{
  RowSource source(LogNormal(1000000, 1));
  StatisticsOptions options;
  options.global = true;
  std::vector<HatchClass> table(6);
  for (auto _ : state) {
    DataStatistics stats;
    double lo, hi;
    benchmark::DoNotOptimize(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr));
    benchmark::DoNotOptimize(ClassifyEqualNumber(source, 1081, table.data(), 6, options, true, &stats));
  }
}
BENCHMARK(GlobalStatisticsAndEqualNumber)->Unit(benchmark::kMillisecond);

void NaturalBreaks(benchmark::State& state)
{
  std::vector<double> v = LogNormal(static_cast<int>(state.range(0)), 2);
  std::sort(v.begin(), v.end());
  std::vector<HatchClass> table(10);
  for (auto _ : state)
    benchmark::DoNotOptimize(ComputeNaturalBreaks(1081, table.data(), 10, v.front(), v.back(), v.data(),
                                                  static_cast<int>(v.size())));
}
BENCHMARK(NaturalBreaks)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

void NaturalBreaksSplitBySplit(benchmark::State& state)
{
  std::vector<double> v = LogNormal(static_cast<int>(state.range(0)), 2);
  std::sort(v.begin(), v.end());
  std::vector<SortedGroup> groups;
  for (auto _ : state) {
    ComputeNaturalBreakGroupsDirect(v.data(), static_cast<int>(v.size()), 10, &groups);
    benchmark::DoNotOptimize(groups.data());
  }
}
BENCHMARK(NaturalBreaksSplitBySplit)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
