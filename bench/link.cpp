// Map variables and expression queries over linked data: VariableValue for
// 100 000 objects over a 100 000-row sheet sorted by its IDs, walked in
// sheet order (target: under 30 ms) and shuffled without cached rows
// (target: under 300 ms), and one query over 100 000 linked areas
// (target: under 1 s); the bordering neighbours of one area among 100 000
// (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "analysis/Neighbors.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/ExpressionQuery.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

constexpr int kCount = 100000;

// A square area 10 units wide at (x, y), added to the list.
DL_Area* AddSquare(CDisplayList* list, double x, double y)
{
  auto* a = new DL_Area;
  auto* pts = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  pts[0] = {x, y};
  pts[1] = {x + 10, y};
  pts[2] = {x + 10, y + 10};
  pts[3] = {x, y + 10};
  pts[4] = {x, y};
  a->SetVertices(pts, 5, nullptr, 1);
  a->m_bounds = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 10), static_cast<LONG>(y + 10)};
  list->AddObject(a);
  return a;
}

struct World {
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
  LXWksDoc* sheet = nullptr;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> areas;
};

World& TheWorld()
{
  // kept to the end of the run (the engine and the window system go first)
  static World& w = *new World;
  if (w.doc)
    return w;
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.applicationName = "bench";
  if (!WksStartup(p)) {
    std::fprintf(stderr, "the worksheet engine does not start\n");
    std::exit(1);
  }
  InstallLinkServices();
  w.doc = std::make_unique<CPlotDoc>();
  w.scope = std::make_unique<CurrentDocScope>(w.doc.get(), nullptr);
  w.layer = w.doc->m_layers.GetFirstLayer();
  w.sheet = CreateLinkedWorksheet(false);
  w.layer->m_pWorksheet = w.sheet;
  HWND s = w.sheet->GetSheetWindow();
  g_wks.engine.wksSetCell(s, 0, 0, "PID", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 1, "Value", WKS_TEXT);
  CDisplayList* list = w.layer->GetDisplayList();
  for (int i = 0; i < kCount; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    g_wks.engine.wksSetCell(s, i + 1, 0, id, WKS_TEXT);
    double v = i % 1000;
    g_wks.engine.wksSetCell(s, i + 1, 1, &v, WKS_NUMBER);
    DL_Area* a = AddSquare(list, (i % 300) * 20, (i / 300) * 20);
    DL_Text* label = MakeTextObject(DOK_PID, id, a->m_bounds);
    list->AddObject(label);
    label->m_pOwner = a;
    *a->PIDLabelRef() = label;
    w.areas.push_back(a);
  }
  return w;
}

void BM_VariableValueSheetOrder(benchmark::State& state)
{
  state.counters["target_ms"] = 30;
  World& w = TheWorld();
  for (auto _ : state) {
    for (DL_Area* a : w.areas)
      a->m_idNumber = -1;
    SetNextRowHint(-1);
    double sum = 0, v;
    for (DL_Area* a : w.areas)
      if (VariableValue(a, w.sheet, 0, 1, &v, 0, -1))
        sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VariableValueSheetOrder)->Unit(benchmark::kMillisecond);

void BM_VariableValueShuffled(benchmark::State& state)
{
  state.counters["target_ms"] = 300;
  World& w = TheWorld();
  std::vector<DL_Area*> order = w.areas;
  std::mt19937 rng(11);
  std::shuffle(order.begin(), order.end(), rng);
  for (auto _ : state) {
    for (DL_Area* a : order)
      a->m_idNumber = -1;
    SetNextRowHint(-1);
    double sum = 0, v;
    for (DL_Area* a : order)
      if (VariableValue(a, w.sheet, 0, 1, &v, 0, -1))
        sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VariableValueShuffled)->Unit(benchmark::kMillisecond);

void BM_QueryOverLinkedAreas(benchmark::State& state)
{
  state.counters["target_ms"] = 1000;
  World& w = TheWorld();
  QueryRequest r;
  r.layer = w.layer;
  r.expression = "[Value] > 500 AND PID <> \"ID0000*\"";
  r.action = QA_SELECT;
  int matched = 0;
  for (auto _ : state) {
    QueryResult out;
    RunExpressionQuery(r, &out);
    matched = out.matched;
  }
  state.counters["matched"] = matched;
}
BENCHMARK(BM_QueryOverLinkedAreas)->Unit(benchmark::kMillisecond);

// The bordering neighbours of one area among 100 000 squares that touch
// their neighbours edge to edge (target: under 50 ms).
void BM_NeighborsOfOneAmong100000(benchmark::State& state)
{
  state.counters["target_ms"] = 50;
  World& w = TheWorld();
  static PlotLayer* grid = nullptr;
  static DL_Area* middle = nullptr;
  if (!grid) {
    grid = w.doc->m_layers.AddLayer("Grid", false);
    CDisplayList* list = grid->GetDisplayList();
    for (int i = 0; i < kCount; ++i) {
      DL_Area* a = AddSquare(list, (i % 316) * 10, (i / 316) * 10);
      if (i == 158 * 316 + 158)
        middle = a;
    }
  }
  size_t found = 0;
  for (auto _ : state)
    found = FindNeighbors(grid->GetDisplayList(), middle, false).size();
  state.counters["neighbours"] = static_cast<double>(found);
}
BENCHMARK(BM_NeighborsOfOneAmong100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
