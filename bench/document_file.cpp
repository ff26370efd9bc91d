// Saving and opening a map document of 100 000 areas of 50 vertices each
// (one layer), in memory; the rate is the file's bytes per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "win/registry.h"

namespace {

// Times writing a large map document to bytes in memory and reading such bytes back. MakeDocument
// switches to a private registry, then fills the first layer of a new document with round areas.
// Saving reuses one document for all passes, while opening prepares the bytes once and reads them
// into a new document each time.
constexpr int kAreas = 100000;
constexpr int kVertices = 50;

// A private registry, so that documents are made without the user's.
void UsePrivateRegistry()
{
  // The switch happens once per process. The variable is set before RegistryReset, and
  // MakeDocument calls this ahead of creating its document.
  static bool done = false;
  if (done)
    return;
  done = true;
  std::string path = (std::filesystem::temp_directory_path() / "lx_bench_docfile_registry").string();
  ::setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  lxwin::RegistryReset();
  g_nonInteractive = 1;
}

std::unique_ptr<CPlotDoc> MakeDocument()
{
  UsePrivateRegistry();
  auto doc = std::make_unique<CPlotDoc>();
  // Makes the new document the current one while its objects are added, and ends when the function
  // returns.
  CurrentDocScope current(doc.get(), nullptr);
  CDisplayList* list = doc->m_layers.GetFirstLayer()->GetDisplayList();
  for (int k = 0; k < kAreas; ++k) {
    // 300 areas to a row, 1000 units apart: number 301 is centred on (1000, 1000). With a radius
    // of 400, neighbours stay 200 apart.
    const double cx = (k % 300) * 1000.0;
    const double cy = (k / 300) * 1000.0;
    // One point more than kVertices, for closing the ring. This function does not free the block
    // after passing it to SetVertices.
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (kVertices + 1)));
    for (int i = 0; i < kVertices; ++i) {
      const double a = 6.283185307179586 * i / kVertices;
      v[i] = {cx + 400 * std::cos(a), cy + 400 * std::sin(a)};
    }
    v[kVertices] = v[0];
    auto* area = new DL_Area;
    area->SetVertices(v, kVertices + 1, nullptr, 1);
    area->m_bounds = RECT{static_cast<LONG>(cx - 400), static_cast<LONG>(cy - 400),
                          static_cast<LONG>(cx + 400), static_cast<LONG>(cy + 400)};
    list->AddObject(area);
  }
  return doc;
}

void BM_SaveDocument(benchmark::State& state)
{
  std::unique_ptr<CPlotDoc> doc = MakeDocument();
  std::vector<BYTE> bytes;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later passes need not grow the buffer again, and leaves the
    // size of a single file for the rate.
    bytes.clear();
    if (!SaveDocumentToBytes(*doc, bytes, "bench.vkm"))
      state.SkipWithError("save failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state)
{
  std::vector<BYTE> bytes;
  {
    // The inner block destroys the source document before timing starts; only its bytes remain.
    std::unique_ptr<CPlotDoc> doc = MakeDocument();
    SaveDocumentToBytes(*doc, bytes, "bench.vkm");
  }
  for (auto _ : state) {
    // Creating and destroying the document fall within the loop, so both are part of the measured
    // time.
    auto doc = std::make_unique<CPlotDoc>();
    CurrentDocScope current(doc.get(), nullptr);
    if (!OpenDocumentFromBytes(*doc, bytes.data(), bytes.size(), "bench.vkm"))
      state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
