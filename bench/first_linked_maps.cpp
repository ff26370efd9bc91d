// The first thematic maps over 100 000 linked areas whose worksheet rows
// are in another order than the areas, each object's row not yet known:
// a territory map and a hatch map of 5 classes built through their
// dialogs' roads, with the scans of the ID column answered by its index
// (argument 1) against the old scan of the column's texts row after row
// (argument 0), in the same run. Before each build the rows kept in the
// objects, the next-row hint and the read column are dropped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "labelled_squares.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet_support.h"

namespace {

constexpr int kCount = 100000;

struct World {
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
  LXWksDoc* sheet = nullptr;
  PlotLayer* territories = nullptr;
  PlotLayer* hatch = nullptr;
};

World& TheWorld()
{
  // kept to the end of the run (the engine and the window system go first)
  static World& w = *new World;
  if (w.doc)
    return w;
  wksbench::StartWithOwnRegistry("first_linked_maps");
  g_logPerInch = 1000;
  g_nonInteractive = 1;
  InstallLinkServices();
  InstallWorksheetValueSources();
  RegisterTerritoryMap();
  RegisterHatchMap();
  w.doc = std::make_unique<CPlotDoc>();
  w.scope = std::make_unique<CurrentDocScope>(w.doc.get(), nullptr);
  w.territories = w.doc->m_layers.GetFirstLayer();
  w.hatch = w.doc->m_layers.AddLayer("Hatch", false);
  w.sheet = CreateLinkedWorksheet(false);
  HWND s = w.sheet->GetSheetWindow();
  g_wks.engine.wksSetCell(s, 0, 0, "PID", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 1, "Value", WKS_TEXT);
  std::vector<int> order(kCount);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int r = 0; r < kCount; ++r) {
    const int i = order[static_cast<size_t>(r)];
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    g_wks.engine.wksSetCell(s, r + 1, 0, id, WKS_TEXT);
    const double v = (i % 1000) * 1.5;
    g_wks.engine.wksSetCell(s, r + 1, 1, &v, WKS_NUMBER);
  }
  for (PlotLayer* layer : {w.territories, w.hatch}) {
    layer->m_pWorksheet = w.sheet;
    lxbench::AddLabelledSquares(layer->GetDisplayList(), kCount);
  }
  return w;
}

// Every object's row forgotten, and the column read anew.
void Forget(PlotLayer* layer)
{
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (int* row = list->GetNextObject(pos)->IDNumberRef())
      *row = -1;
  SetNextRowHint(-1);
  SetColumnTextReading(true);
}

// The rows the objects keep after a build: every area found its row.
int AreasWithRows(PlotLayer* layer)
{
  int n = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (const int* row = list->GetNextObject(pos)->IDNumberRef())
      n += *row >= 1;
  return n;
}

void BM_FirstTerritoryMap(benchmark::State& state)
{
  World& w = TheWorld();
  SetIdIndexLookup(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    Forget(w.territories);
    state.ResumeTiming();
    CUndoSuspendScope suspend;
    CTerritoryMapSheet sheet(w.territories, nullptr);
    const int columns[1] = {1};
    if (!sheet.InitFromLayer(0, columns, 1) || !sheet.Apply())
      state.SkipWithError("no territory map");
  }
  SetIdIndexLookup(true);
  if (AreasWithRows(w.territories) != kCount)
    state.SkipWithError("areas without their rows");
  state.SetLabel(state.range(0) ? "index" : "scan");
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_FirstTerritoryMap)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstTerritoryMap)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstHatchMap(benchmark::State& state)
{
  World& w = TheWorld();
  SetIdIndexLookup(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    Forget(w.hatch);
    state.ResumeTiming();
    CUndoSuspendScope suspend;
    CHatchMapDlg dlg(w.hatch, &w.doc->GetFillPatternTable(), nullptr);
    if (dlg.InitFromLayer(false, 0, 1, 5, 1, -1) != 1 || !dlg.Apply())
      state.SkipWithError("no hatch map");
  }
  SetIdIndexLookup(true);
  if (AreasWithRows(w.hatch) != kCount)
    state.SkipWithError("areas without their rows");
  state.SetLabel(state.range(0) ? "index" : "scan");
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_FirstHatchMap)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstHatchMap)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
