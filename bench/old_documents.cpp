// The document side of the older files and of merging:
// - opening a map document of the older stream family (version 10640): one
//   layer of 100 000 areas of 50 vertices each (5 000 000 vertices),
//   written in memory from the layout; the rate is the file's bytes per
//   second. The target is under 2 s per open;
// - pasting a document of 100 000 areas in UTM zone 15 into a latitude/
//   longitude one (every vertex projected); the target is under 3 s;
// - applying the Layers dialog's rows (reversed order, every other layer
//   hidden) over 1 000 layers; the target is under 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/MergeDocument.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/LayersDlg.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "reproject/DocumentReprojection.h"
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

// A document of n squares of 5 vertices laid out on a grid of map
// coordinates from (x0, y0) with the step, under a transform fitted to map.
void AddSquares(CPlotDoc& doc, int n, double x0, double y0, double step)
{
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  for (int k = 0; k < n; ++k) {
    const double x = x0 + (k % 300) * step, y = y0 + (k / 300) * step;
    std::vector<GPOINT> ring{{x, y}, {x + step / 2, y}, {x + step / 2, y + step / 2}, {x, y + step / 2}, {x, y}};
    MapToPagePoints(ring.data(), ring.data(), 5);
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
    std::copy(ring.begin(), ring.end(), v);
    auto* a = new DL_Area;
    a->SetVertices(v, 5, nullptr, 1);
    list->AddObject(a);
    a->UpdateBounds(true, true, true, true, true, true);
  }
}

void BM_PasteUtmDocumentIntoLatLon(benchmark::State& state)
{
  UsePrivateRegistry();
  InstallMergeProjection();
  static CPlotDoc* source = [] {
    auto* s = new CPlotDoc;
    CurrentDocScope current(s, nullptr);
    s->m_mapFrame.coordSystem.params.type = kProjUTM;
    SetUTMZoneParams(&s->m_mapFrame.coordSystem, 15);
    GRECT map{300000, 4400000, 700000, 4000000};
    ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, false, true);
    s->m_mapFrame.flags |= MFF_PLACED;
    AddSquares(*s, kAreas, 310000, 4010000, 1000);
    return s;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<CPlotDoc>();
    {
      CurrentDocScope current(target.get(), nullptr);
      target->m_mapFrame.coordSystem.params.type = kProjLatLon;
      GRECT map{-100, 42, -88, 34};
      ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true);
      target->m_mapFrame.flags |= MFF_PLACED;
      AddSquares(*target, 1, -95, 37, 0.5);
    }
    state.ResumeTiming();
    {
      CurrentDocScope current(target.get(), nullptr);
      CUndoScope undo(7359);
      if (target->MergeDocument(source, true) != 1)
        state.SkipWithError("the paste failed");
      undo.End(true);
    }
    if (target->m_layers.GetLastLayer()->GetDisplayList()->GetCount() != kAreas)
      state.SkipWithError("not every area was pasted");
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAreas);
}
BENCHMARK(BM_PasteUtmDocumentIntoLatLon)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void BM_ApplyLayersDialogOver1000Layers(benchmark::State& state)
{
  UsePrivateRegistry();
  constexpr int kLayers = 1000;
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope current(doc.get(), nullptr);
  for (int i = 1; i < kLayers; ++i)
    doc->m_layers.AddLayer(nullptr, false);
  for (auto _ : state) {
    CUndoScope undo(7364);
    CLayersDlg dlg(doc.get());
    dlg.LoadRows();
    // every other row hidden, and the rows reversed as the buttons do it
    const int n = static_cast<int>(dlg.Rows().size());
    for (int i = 0; i < n; i += 2)
      dlg.EditRowCell(i, CLayersDlg::COL_VISIBLE);
    for (int i = 1; i < n; ++i) {
      dlg.MarkRow(i);
      dlg.MoveMarkedRow(103);  // "Move to Front"
    }
    if (!dlg.Apply())
      state.SkipWithError("the rows were not applied");
    undo.End(true);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLayers);
}
BENCHMARK(BM_ApplyLayersDialogOver1000Layers)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
