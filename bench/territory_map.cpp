// The territory map's long passes over the 100 000-area document: the
// statistics of 20 columns (target under 300 ms), the assignment of every
// area to the cells of a 10 x 10 grid (target under 50 ms), and a refresh of
// the territory list with 1 000 territories (target under 50 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Globals.h"
#include "core/Messages.h"
#include "AreaGridDocument.h"
#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryList.h"
#include "maps/TerritoryMap.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

// Prepares one territory layer for the whole run. The record is filled and its areas assigned to
// grid cells before it is installed in the layer, so the statistics benchmark finds a finished
// record there.
struct Fixture {
  Fixture()
  {
    const benchdoc::AreaGridDocument d = benchdoc::MakeAreaGridDocument("territory");
    doc = d.doc;
    layer = d.layer;
    RegisterTerritoryMap();
    record = CreateTerritoryMapData();
    LoadTerritoryDefaults(record);
    record->numVariables = 20;
    // Takes columns 1 to 20; column 0 is left out.
    for (int j = 0; j < 20; ++j)
      record->columns[j] = j + 1;
    record->statsOption = 7;
    for (WORD k = 0; k < 7; ++k)
      record->statsShown[k] = k;
    // Kept as a member so that BM_GridAssignment can reuse it and time the assignment alone,
    // without taking a snapshot on each pass.
    snapshot = TakeTerritorySnapshot(layer);
    AssignTerritoriesToGridCells(snapshot, 10, 10, record);
    InstallLayerRecord(layer, record, MAP_TERRITORY);
  }
  CPlotDoc* doc;
  PlotLayer* layer;
  TerritoryMapData* record;
  TerritorySnapshot snapshot;
};

Fixture& Get()
{
  // Constructed on the first call, so whichever benchmark runs first pays for the document outside
  // its timed loop, and the others share the result.
  static Fixture f;
  return f;
}

void BM_StatisticsOf20Columns(benchmark::State& state)
{
  Fixture& f = Get();
  int result = 0;
  for (auto _ : state) {
    result = ComputeTerritoryStatistics(f.layer, -1, f.record, true);
    benchmark::DoNotOptimize(result);
  }
  state.counters["objects"] = static_cast<double>(f.snapshot.objects.size());
  state.counters["result"] = result;
}
BENCHMARK(BM_StatisticsOf20Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_GridAssignment(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state)
    AssignTerritoriesToGridCells(f.snapshot, 10, 10, f.record);
  state.counters["objects"] = static_cast<double>(f.snapshot.objects.size());
}
BENCHMARK(BM_GridAssignment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ManagerRefreshOf1000Territories(benchmark::State& state)
{
  Fixture& f = Get();
  std::unique_ptr<TerritoryMapData> data(CreateTerritoryMapData());
  // Works on a copy, because the 1000 territories set up below would otherwise replace the grid
  // cells in the record the other benchmarks share.
  data->CopyFrom(*f.record);
  data->numVariables = 1;
  InitTerritoryRecords(data.get(), 1000, -1);
  for (int t = 0; t < 1000; ++t) {
    // Only stats[0] is filled, matching the single variable set above. The figures differ from row
    // to row but need not agree with each other: territory 10 has 110 objects and a sum of 10005,
    // yet a mean of 100.
    TerritoryStatistics& s = data->territories[t].stats[0];
    s.objectCount = s.dataCount = 100 + t;
    s.sum = 1000.5 * t;
    s.minimum = t;
    s.maximum = 2.0 * t;
    s.mean = 10.0 * t;
    s.range = t;
    s.stdDev = 0.5 * t;
  }
  // Locals are destroyed in reverse order, so the list goes before its parent window, and both go
  // before the data the list was attached to.
  CWnd host;
  host.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0);
  CTerritoryListCtrl list;
  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &host, 186);
  list.AttachEditCopy(data.get(), f.layer);
  for (auto _ : state)
    list.FillList(nullptr, data.get());
  // Reports the rows the control really holds, so an empty or partly filled list shows up beside
  // the time.
  state.counters["rows"] = list.GetItemCount();
}
BENCHMARK(BM_ManagerRefreshOf1000Territories)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
