// Colour spectra and level files: colours for 10^7 values on a 256-node
// spectrum (binary search beside the plain linear search it replaces, same
// colours), and ".lvl" files of 100 000 levels written and read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "thematic/ColorMap.h"
#include "thematic/LevelTable.h"
#include "thematic/SpectrumColors.h"

namespace {

constexpr int kValues = 10000000;

ColorMap MakeSpectrum()
{
  std::vector<ColorNode> nodes(256);
  // Positions run from exactly 0 to exactly 1, and LinearColor relies on both ends. Node 100, for
  // example, gets RGB(100, 155, 188), as 700 & 255 is 188.
  for (int i = 0; i < 256; ++i)
    nodes[size_t(i)] = {i / 255.0, RGB(i, 255 - i, (i * 7) & 255)};
  ColorMap m;
  m.CopyNodes(nodes.data(), 256);
  // This range is narrower than the one Values() covers, so some lookups fall off either end and
  // take the end colours.
  m.dataMin = -50;
  m.dataMax = 150;
  return m;
}

const std::vector<double>& Values()
{
  // Built on the first call and then shared, so both colour benchmarks look up the same 80 MB of
  // numbers.
  static const std::vector<double> v = [] {
    std::vector<double> out(kValues);
    uint32_t seed = 12345;
    for (double& x : out) {
      // Unsigned arithmetic wraps at 2^32, which the generator depends on. The top 24 bits are
      // then scaled to -60 up to, but not including, 160. The first seed becomes 87628868, its
      // upper part 342300, and x about -55.5.
      seed = seed * 1664525u + 1013904223u;
      x = -60.0 + 220.0 * (seed >> 8) / double(1 << 24);
    }
    return out;
  }();
  return v;
}

// The colour by the linear search of the first node at or above the
// position: the reference the binary search must match.
COLORREF LinearColor(const ColorMap& m, double value)
{
  const double x = m.GetRelativePosition(value);
  const ColorNode* n = m.GetNodes();
  const int count = m.GetCount();
  // Written as a negation so that a NaN position also takes the first colour instead of reaching
  // the search.
  if (!(x > 0))
    return n[0].color;
  if (x >= 1)
    return n[count - 1].color;
  int i = 0;
  // Here x lies strictly between 0 and 1. With a first node at 0 and a last node at 1, the loop
  // stops with i between 1 and count - 1, so both n[i - 1] and n[i] exist.
  while (i < count && n[i].position < x)
    ++i;
  if (n[i].position == x)
    return n[i].color;
  // The fraction is the distance from the lower node over the gap. For x = 0.5 the search stops at
  // node 128, and nodes 127 and 128 each contribute half.
  return InterpolateColor(n[i - 1].color, n[i].color, (x - n[i - 1].position) / (n[i].position - n[i - 1].position));
}

void BM_GetColorForValue(benchmark::State& state)
{
  const ColorMap m = MakeSpectrum();
  const auto& values = Values();
  for (auto _ : state) {
    // Ten million 24-bit colours can add up to about 1.7e14, too much for 32 bits. Handing the sum
    // to DoNotOptimize keeps the lookups from being removed.
    uint64_t sum = 0;
    for (double v : values)
      sum += m.GetColorForValue(v);
    benchmark::DoNotOptimize(sum);
  }
  // same colours as the linear search
  for (size_t i = 0; i < values.size(); ++i)
    if (m.GetColorForValue(values[i]) != LinearColor(m, values[i])) {
      state.SkipWithError("colours differ from the linear search");
      break;
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_GetColorForValue)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_GetColorForValueLinear(benchmark::State& state)
{
  const ColorMap m = MakeSpectrum();
  const auto& values = Values();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (double v : values)
      sum += LinearColor(m, v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_GetColorForValueLinear)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int kLevels = 100000;

std::string LvlPath()
{
  // The process id keeps two runs at once from writing the same file. Both level benchmarks use
  // this path, and each removes the file when done.
  return (std::filesystem::temp_directory_path() / ("lx_bench_levels_" + std::to_string(::getpid()) + ".lvl")).string();
}

CLevelTable MakeLevels()
{
  CLevelTable t;
  // The last level is -1000 + 99999 * 0.125 = 11499.875. The step is a power of two, so these
  // values are exact in a double.
  t.SetUniformLevels(-1000, -1000 + (kLevels - 1) * 0.125, 0.125);
  for (int i = 0; i < t.GetCount(); ++i) {
    t[i].flags = WORD(i & 3);
    t[i].line.color = RGB(i & 255, (i >> 8) & 255, 7);
    t[i].line.width = SHORT(i % 40);
    t[i].fill.fgColor = RGB(3, i & 255, 9);
    t[i].fill.pattern = SHORT(-2 - (i % 7));
  }
  return t;
}

void BM_SaveLvl(benchmark::State& state)
{
  CLevelTable t = MakeLevels();
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
  const std::string path = LvlPath();
  for (auto _ : state)
    if (!t.SaveLvl(nullptr, path.c_str(), &lines, &fills))
      state.SkipWithError("SaveLvl failed");
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveLvl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LoadLvl(benchmark::State& state)
{
  CLevelTable t = MakeLevels();
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
  const std::string path = LvlPath();
  // Written once before the timed loop, so only reading is measured. Each pass then loads into a
  // new, empty table.
  t.SaveLvl(nullptr, path.c_str(), &lines, &fills);
  for (auto _ : state) {
    CLevelTable back;
    if (!back.LoadLvl(nullptr, path.c_str(), nullptr, nullptr, &lines, &fills) || back.GetCount() != kLevels)
      state.SkipWithError("LoadLvl failed");
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLvl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
