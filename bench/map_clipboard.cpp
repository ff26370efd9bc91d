// Copy and paste of 100 000 selected areas of 50 vertices each (5 000 000
// vertices) through the private clipboard format, from one map document
// into another (target: under 2 s for both; the copy records the objects'
// picture too), a second paste into the layer that holds the first, and
// the stream's two halves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "afx/Input.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "exchange/MapClipboard.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "vazudur2/Gdc.h"
#include "win/registry.h"

namespace {

// Times a copy and paste between documents, a second paste, and the writing and reading of the
// private stream on their own. Each benchmark takes a source from MakeDocument, in which every
// area is selected, and those that paste or read fill a new target on each pass. CurrentDocScope
// makes the source current while it is copied or written and the target current while it is
// filled. Targets lose their undo records and are destroyed with the clock paused, so teardown
// stays out of the figures.
constexpr int kAreas = 100000;
constexpr int kVertices = 50;

// Sets the areas out in rows of 300, with centres 1000 units apart and a radius of 400, so that no
// two touch. Area 301, for example, is centred on (1000, 1000).
std::unique_ptr<CPlotDoc> MakeDocument()
{
  // The initialiser of a function static runs once per process, so later calls skip it and the
  // registry file and the non-interactive flag are in place before the first document is built.
  static bool once = [] {
    std::string path = (std::filesystem::temp_directory_path() / "lx_bench_clipboard_registry").string();
    ::setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    lxwin::RegistryReset();
    g_nonInteractive = 1;  // pasted objects are centred on the page origin
    return true;
  }();
  (void)once;
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope current(doc.get(), nullptr);
  CDisplayList* list = doc->m_layers.GetFirstLayer()->GetDisplayList();
  for (int k = 0; k < kAreas; ++k) {
    const double cx = (k % 300) * 1000.0, cy = (k / 300) * 1000.0;
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * kVertices));
    // 49 distinct points go round the circle; the fiftieth slot is kept for the closing vertex.
    for (int i = 0; i < kVertices - 1; ++i) {
      const double a = 6.283185307179586 * i / (kVertices - 1);
      v[i] = {cx + 400 * std::cos(a), cy + 400 * std::sin(a)};
    }
    // The ring is closed by copying the first vertex, which makes both ends equal bit for bit; a
    // computed cos and sin of the full turn could differ by rounding.
    v[kVertices - 1] = v[0];
    auto* area = new DL_Area;
    area->SetVertices(v, kVertices, nullptr, 1);
    // The bounds are the square around the circle, -400 to 400 both ways for area 0. Centres are
    // whole numbers, so the casts to LONG lose nothing.
    area->m_bounds = RECT{static_cast<LONG>(cx - 400), static_cast<LONG>(cy - 400), static_cast<LONG>(cx + 400),
                          static_cast<LONG>(cy + 400)};
    area->m_flags |= DOF_SELECTED;
    list->AddObject(area);
  }
  list->MarkStale();
  return doc;
}

void BM_CopyAndPaste100kAreas(benchmark::State& state)
{
  std::unique_ptr<CPlotDoc> source = MakeDocument();
  for (auto _ : state) {
    auto target = std::make_unique<CPlotDoc>();
    {
      CurrentDocScope current(source.get(), nullptr);
      if (!CopyMapObjects(source.get()))
        return state.SkipWithError("the copy failed");
    }
    CurrentDocScope current(target.get(), nullptr);
    // The count check makes a paste that succeeds but brings in too few areas fail the benchmark.
    if (!PasteMapObjects(target.get()) || target->m_layers.GetFirstLayer()->GetDisplayList()->GetCount() != kAreas)
      return state.SkipWithError("the paste failed");
    state.PauseTiming();
    ClearDocumentUndo(target.get());
    target.reset();
    state.ResumeTiming();
  }
  state.counters["vertices"] = static_cast<double>(kAreas) * kVertices;
  // Read after the loop, so it describes the picture left by the last copy; without a metafile the
  // counter is 0.
  state.counters["picture records"] =
      MapClipboard().metafile ? static_cast<double>(GetEnhMetaFileRecordCount(MapClipboard().metafile)) : 0;
}
BENCHMARK(BM_CopyAndPaste100kAreas)->Unit(benchmark::kMillisecond)->Iterations(2);

// The second paste of the same copy: into a layer that already holds the
// 100 000 areas of the first.
void BM_PasteAgain100kAreas(benchmark::State& state)
{
  std::unique_ptr<CPlotDoc> source = MakeDocument();
  {
    CurrentDocScope current(source.get(), nullptr);
    if (!CopyMapObjects(source.get()))
      return state.SkipWithError("the copy failed");
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<CPlotDoc>();
    CurrentDocScope current(target.get(), nullptr);
    if (!PasteMapObjects(target.get()))
      return state.SkipWithError("the paste failed");
    state.ResumeTiming();
    // 200 000 objects prove that the second paste added to the first and did not replace it.
    if (!PasteMapObjects(target.get()) ||
        target->m_layers.GetFirstLayer()->GetDisplayList()->GetCount() != 2 * kAreas)
      return state.SkipWithError("the second paste failed");
    state.PauseTiming();
    ClearDocumentUndo(target.get());
    target.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteAgain100kAreas)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two halves apart: the private stream written, and read back into a
// new document.
void BM_WriteStream100kAreas(benchmark::State& state)
{
  std::unique_ptr<CPlotDoc> source = MakeDocument();
  CurrentDocScope current(source.get(), nullptr);
  for (auto _ : state) {
    HGLOBAL block = WriteClipboardObjects(source.get());
    if (!block)
      return state.SkipWithError("the copy failed");
    state.PauseTiming();
    GlobalFree(block);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteStream100kAreas)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadStream100kAreas(benchmark::State& state)
{
  std::unique_ptr<CPlotDoc> source = MakeDocument();
  HGLOBAL block = nullptr;
  {
    CurrentDocScope current(source.get(), nullptr);
    block = WriteClipboardObjects(source.get());
  }
  for (auto _ : state) {
    auto target = std::make_unique<CPlotDoc>();
    CurrentDocScope current(target.get(), nullptr);
    // The stream is read here by a direct call, so the benchmark opens and closes the undo step
    // itself, and both calls are timed.
    BeginUndo(7314);
    if (!ReadClipboardObjects(block, target.get()))
      return state.SkipWithError("the paste failed");
    EndUndo(true);
    state.PauseTiming();
    ClearDocumentUndo(target.get());
    target.reset();
    state.ResumeTiming();
  }
  // Every pass reads the same block, so it may be freed only after the loop.
  GlobalFree(block);
}
BENCHMARK(BM_ReadStream100kAreas)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace


