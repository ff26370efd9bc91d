// The manager panes over large documents: the Object Manager's refill for
// a layer of 100 000 objects (target under 0.5 s), the Object Manager
// following a map selection change of one object without a refill (target
// under 5 ms), and a repaint of the layer tree with 1 000 layers (target
// under 20 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "afx/Wnd.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "vazudur2/Gdi.h"

namespace {

const bool kRegistry = [] {
  const std::string path = "/tmp/lx_panes_bench_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  return true;
}();

std::unique_ptr<CPlotDoc> MakeDocument(int count)
{
  auto doc = std::make_unique<CPlotDoc>();
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const int side = 400;
  for (int i = 0; i < count; ++i) {
    auto* a = new DL_Area;
    auto* v = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
    const double x = (i % side) * 100.0, y = (i / side) * 100.0;
    v[0] = {x, y};
    v[1] = {x + 90, y};
    v[2] = {x + 90, y + 90};
    v[3] = {x, y + 90};
    v[4] = {x, y};
    a->SetVertices(v, 5, nullptr, 1);
    a->m_bounds = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 90), static_cast<LONG>(y + 90)};
    list->AddObject(a);
  }
  list->MarkStale();
  return doc;
}

void BM_ObjectManagerRefillHundredThousandObjects(benchmark::State& state)
{
  auto doc = MakeDocument(100000);
  CurrentDocScope scope(doc.get(), nullptr);
  CObjectManagerBar pane;
  pane.CreateIn(nullptr);
  pane.MoveWindow(0, 0, 800, 400);
  for (auto _ : state) {
    pane.AttachDocument(doc.get());
    AfxPumpMessages();
    benchmark::DoNotOptimize(pane.List().GetRowCount());
  }
  pane.Clear();
}
BENCHMARK(BM_ObjectManagerRefillHundredThousandObjects)->Unit(benchmark::kMillisecond);

void BM_ObjectManagerFollowsOneSelectionChange(benchmark::State& state)
{
  auto doc = MakeDocument(100000);
  CurrentDocScope scope(doc.get(), nullptr);
  CObjectManagerBar pane;
  pane.CreateIn(nullptr);
  pane.MoveWindow(0, 0, 800, 400);
  pane.AttachDocument(doc.get());
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  POSITION pos = list->GetHeadPosition();
  DisplayObject* a = list->GetNextObject(pos);
  DisplayObject* b = list->GetNextObject(pos);
  bool first = true;
  for (auto _ : state) {
    // the select tool's change: one object off, another on
    (first ? b : a)->Deselect(false, false);
    (first ? a : b)->Select(0, false, false);
    first = !first;
    pane.Refresh(false);
    AfxPumpMessages();
    benchmark::DoNotOptimize(pane.List().GetSelectedRowCount());
  }
  pane.Clear();
}
BENCHMARK(BM_ObjectManagerFollowsOneSelectionChange)->Unit(benchmark::kMillisecond);

void BM_LayerTreeRepaintThousandLayers(benchmark::State& state)
{
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  for (int i = 1; i < 1000; ++i)
    doc->GetLayerList().AddLayer(nullptr, false);
  CLayerManagerBar pane;
  pane.CreateIn(nullptr);
  pane.MoveWindow(0, 0, 300, 800);
  pane.AttachDocument(doc.get());
  RECT client{};
  pane.Tree().GetClientRect(&client);
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateSizedDIBSection(dc, client.right, -client.bottom, 32, nullptr, &bits);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (auto _ : state) {
    pane.Tree().Paint(dc, client);
    GdiFlush();
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  pane.Clear();
}
BENCHMARK(BM_LayerTreeRepaintThousandLayers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureWindowSystem();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
