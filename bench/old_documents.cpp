// Opening a map document of the older stream family (version 10640): one
// layer of 100 000 areas of 50 vertices each (5 000 000 vertices), written
// in memory from the layout; the rate is the file's bytes per second. The
// target is under 2 s per open.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "win/registry.h"

namespace {

constexpr int kAreas = 100000;
constexpr int kVertices = 50;

void UsePrivateRegistry()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  std::string path = (std::filesystem::temp_directory_path() / "lx_bench_olddoc_registry").string();
  ::setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  lxwin::RegistryReset();
  g_nonInteractive = 1;
}

struct Writer {
  std::vector<BYTE> b;
  void U8(unsigned v) { b.push_back(static_cast<BYTE>(v)); }
  void U16(unsigned v) { U8(v), U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void F32(float f)
  {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Zeros(size_t n)
  {
    for (size_t i = 0; i < n; ++i)
      b.push_back(0);
  }
  void At32(size_t at, uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  }
  void At16(size_t at, unsigned v) { b[at] = static_cast<BYTE>(v), b[at + 1] = static_cast<BYTE>(v >> 8); }
};

std::vector<BYTE> MakeFile()
{
  Writer w;
  w.Zeros(92);
  w.At16(80, 10640);
  // Settings: first and active layer 1, the page, no map frame block.
  w.U16(1300);
  size_t s = w.b.size();
  w.Zeros(1300);
  w.At32(s + 4, 1);
  w.At32(s + 8, 1);
  const int32_t page[4] = {-200000, -200000, 200000, 200000};
  for (int i = 0; i < 4; ++i)
    w.At32(s + 92 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(page[i]));
  // Empty line-style and fill-pattern tables, one font.
  w.U16(29773), w.U16(0);
  w.U16(29776), w.U16(0), w.Zeros(6);
  w.U16(29766), w.U16(1), w.Zeros(6);
  const char face[32] = "Arial";
  w.b.insert(w.b.end(), face, face + 32);
  w.U16(0), w.U16(0);
  // The layer record: its next identifier is its own.
  w.U16(939);
  size_t r = w.b.size();
  w.Zeros(939);
  w.At32(r, 1);
  std::memcpy(w.b.data() + r + 8, "Areas", 5);
  w.b[r + 28] = 1;
  for (int k = 0; k < kAreas; ++k) {
    w.U8(1);
    size_t h = w.b.size();
    w.Zeros(103);
    w.b[h + 8] = 1;
    w.At32(h + 89, kVertices);
    const double cx = (k % 300) * 1000.0 - 150000, cy = (k / 300) * 1000.0 - 150000;
    for (int i = 0; i < kVertices; ++i) {
      const double a = 6.283185307179586 * i / (kVertices - 1);
      w.F32(static_cast<float>(cx + 400 * std::cos(a)));
      w.F32(static_cast<float>(cy + 400 * std::sin(a)));
    }
  }
  w.U8(255);
  return w.b;
}

void BM_OpenOldStreamDocument(benchmark::State& state)
{
  UsePrivateRegistry();
  static const std::vector<BYTE> file = MakeFile();
  for (auto _ : state) {
    auto doc = std::make_unique<CPlotDoc>();
    CurrentDocScope current(doc.get(), nullptr);
    if (!OpenOldMapDocumentFromBytes(doc.get(), file.data(), file.size(), "bench.vkm"))
      state.SkipWithError("the file did not open");
    int n = doc->m_layers.GetFirstLayer()->GetDisplayList()->GetCount();
    if (n != kAreas)
      state.SkipWithError("not every area was read");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_OpenOldStreamDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
