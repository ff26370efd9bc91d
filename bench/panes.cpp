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

#include "core/Messages.h"  // AreaGridDocument.h uses it
#include "AreaGridDocument.h"
#include "afx/Wnd.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "vazudur2/Gdi.h"

namespace {

// The map-type benchmarks' document of 100 000 areas.
CPlotDoc* Document()
{
  static benchdoc::AreaGridDocument d = benchdoc::MakeAreaGridDocument("panes");
  return d.doc;
}

void BM_ObjectManagerRefillHundredThousandObjects(benchmark::State& state)
{
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CObjectManagerBar pane;
  pane.CreateIn(nullptr);
  pane.MoveWindow(0, 0, 800, 400);
  for (auto _ : state) {
    pane.AttachDocument(doc);
    AfxPumpMessages();
    benchmark::DoNotOptimize(pane.List().GetRowCount());
  }
  pane.Clear();
}
BENCHMARK(BM_ObjectManagerRefillHundredThousandObjects)->Unit(benchmark::kMillisecond);

void BM_ObjectManagerFollowsOneSelectionChange(benchmark::State& state)
{
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CObjectManagerBar pane;
  pane.CreateIn(nullptr);
  pane.MoveWindow(0, 0, 800, 400);
  pane.AttachDocument(doc);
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
  const std::string registry = "/tmp/lx_bench_panes_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", registry.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureWindowSystem();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
