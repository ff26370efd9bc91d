// The territory map's object over 100 000 linked areas whose worksheet rows
// are in another order than the areas: the assignments written into the
// worksheet (target under 500 ms), territories made by a 10 x 10 grid
// (target under 100 ms), and the statistics of a PIDCol put against the
// sheet's own recompute and OK (target within 1.2 times).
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
#include "attributes/Attributes.h"
#include "automation/AutoBase.h"
#include "automation/maps/MapObjects.h"
#include "labelled_squares.h"
#include "base/Undo.h"
#include "com/com.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet_support.h"
#include "zadeva/General.h"

namespace {

constexpr int kCount = 100000;

struct World {
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
  LXWksDoc* sheet = nullptr;
  PlotLayer* layer = nullptr;
  IDispatch* map = nullptr;
};

World& TheWorld()
{
  // kept to the end of the run (the engine and the window system go first)
  static World& w = *new World;
  if (w.doc)
    return w;
  wksbench::StartWithOwnRegistry("territory_object");
  g_logPerInch = 1000;
  g_nonInteractive = 1;
  InstallLinkServices();
  InstallWorksheetValueSources();
  InstallAutomationErrorHook();
  RegisterTerritoryMap();
  mapautomation::InstallMapAutomation();
  w.doc = std::make_unique<CPlotDoc>();
  w.scope = std::make_unique<CurrentDocScope>(w.doc.get(), nullptr);
  w.layer = w.doc->m_layers.GetFirstLayer();
  w.sheet = CreateLinkedWorksheet(false);
  w.layer->m_pWorksheet = w.sheet;
  HWND s = w.sheet->GetSheetWindow();
  g_wks.engine.wksSetCell(s, 0, 0, "PID", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 1, "Value", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 2, "Other", WKS_TEXT);
  // the rows in a shuffled order of the areas
  std::vector<int> order(kCount);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int r = 0; r < kCount; ++r) {
    const int i = order[static_cast<size_t>(r)];
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    g_wks.engine.wksSetCell(s, r + 1, 0, id, WKS_TEXT);
    double v = (i % 1000) * 1.5;
    g_wks.engine.wksSetCell(s, r + 1, 1, &v, WKS_NUMBER);
    v = i % 7;
    g_wks.engine.wksSetCell(s, r + 1, 2, &v, WKS_NUMBER);
  }
  lxbench::AddLabelledSquares(w.layer->GetDisplayList(), kCount);
  {
    CUndoSuspendScope suspend;
    CTerritoryMapSheet sheet(w.layer, nullptr);
    const int columns[1] = {1};
    if (!sheet.InitFromLayer(0, columns, 1) || !sheet.Apply()) {
      std::fprintf(stderr, "no territory map\n");
      std::exit(1);
    }
  }
  void* out = nullptr;
  if (mapautomation::GetLayerMapObject(w.layer, IID_IDispatch, &out) != S_OK) {
    std::fprintf(stderr, "no map object\n");
    std::exit(1);
  }
  w.map = static_cast<IDispatch*>(out);
  return w;
}

HRESULT Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args)
{
  VARIANT result;
  EXCEPINFO info{};
  return DispatchCall(d, name, flags, args, &result, &info);
}

void BM_SaveTerritoryAssignments(benchmark::State& state)
{
  state.counters["target_ms"] = 500;
  World& w = TheWorld();
  for (auto _ : state) {
    CUndoSuspendScope suspend;
    if (Call(w.map, "SaveTerritoryAssignments", DISPATCH_METHOD,
             {VariantBool(true), VariantI4(4), VariantBool(true), VariantI4(5)}) != S_OK)
      state.SkipWithError("the call failed");
  }
  // every row took its area's territory number
  HWND s = w.sheet->GetSheetWindow();
  int written = 0;
  for (int r = 1; r <= kCount; ++r) {
    double n = 0;
    written += g_wks.engine.wksGetCell(s, r, 3, &n, sizeof n) == WKS_NUMBER && n >= 1;
  }
  if (written != kCount)
    state.SkipWithError("rows without their territory number");
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_SaveTerritoryAssignments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CreateTerritoriesFromGrids(benchmark::State& state)
{
  state.counters["target_ms"] = 100;
  World& w = TheWorld();
  for (auto _ : state) {
    CUndoSuspendScope suspend;
    if (Call(w.map, "CreateTerritoriesFromGrids", DISPATCH_METHOD, {VariantI4(10), VariantI4(10)}) != S_OK)
      state.SkipWithError("the call failed");
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_CreateTerritoriesFromGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The statistics again by a PIDCol put (the edit copy's statistics, then
// the commit through the sheet's Apply) ...
void BM_PIDColPutStatistics(benchmark::State& state)
{
  state.counters["target_times_sheet_ok"] = 1.2;
  World& w = TheWorld();
  for (auto _ : state) {
    CUndoSuspendScope suspend;
    if (Call(w.map, "PIDCol", DISPATCH_PROPERTYPUT, {VariantI4(1)}) != S_OK)
      state.SkipWithError("the put failed");
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_PIDColPutStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// ... and by the sheet's own road: loaded from the layer, recomputed, applied.
void BM_SheetStatisticsAndOk(benchmark::State& state)
{
  World& w = TheWorld();
  for (auto _ : state) {
    CUndoSuspendScope suspend;
    CTerritoryMapSheet sheet(w.layer, nullptr);
    if (!sheet.InitFromLayer(-1, nullptr, 0) || sheet.Recompute(true) <= 0 || !sheet.Apply())
      state.SkipWithError("the sheet failed");
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_SheetStatisticsAndOk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
