// The map objects in this process: a PIDCol get by name through IDispatch
// against the layer's Name get, and a hatch NumClasses put on 100 000 areas
// against the hatch dialog's own road (its edit copy given the count,
// classified and applied, as its OK does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/maps/MapObjects.h"
#include "base/Undo.h"
#include "com/com.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "hundred_thousand_areas.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "thematic/ClassedAreaRecords.h"

namespace {

struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_map_objects_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    InstallAutomationErrorHook();
    RegisterHatchMap();
    mapautomation::InstallMapAutomation();
    g_nonInteractive = 1;
    // two documents of the same areas and values: one for the object, one
    // for the dialog's road
    for (int d = 0; d < 2; ++d) {
      docs[d] = new CPlotDoc;
      std::vector<DL_Area*> areas;
      lxbench::AddHundredThousandAreas(docs[d]->GetActiveLayer()->GetDisplayList(), &areas);
      for (size_t i = 0; i < areas.size(); ++i)
        values[areas[i]] = static_cast<double>((i * 7919) % 100000);
    }
    valueScope = new maptest::ValuesScope(&values, -1);
    SetLayerColumnsHook([](PlotLayer*) {
      return std::vector<LayerColumn>{{0, "Column A: PID", false}, {1, "Column B: Values", true}};
    });
    CUndoSuspendScope suspend;
    for (CPlotDoc* doc : docs) {
      CurrentDocScope scope(doc, nullptr);
      CHatchMapDlg dlg(doc->GetActiveLayer(), &doc->GetFillPatternTable(), nullptr);
      dlg.InitFromLayer(false, 0, 1, 5, 1, -1);
      dlg.Apply();
    }
    void* out = nullptr;
    mapautomation::GetLayerMapObject(docs[0]->GetActiveLayer(), IID_IDispatch, &out);
    map = static_cast<IDispatch*>(out);
    layer = automation::LayerObject(docs[0]->GetActiveLayer());
  }
  CPlotDoc* docs[2] = {};
  std::map<DisplayObject*, double> values;
  maptest::ValuesScope* valueScope = nullptr;
  IDispatch* map = nullptr;
  IDispatch* layer = nullptr;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

void BM_PIDColGet(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state) {
    VARIANT r;
    benchmark::DoNotOptimize(DispatchGet(f.map, "PIDCol", &r));
  }
}

void BM_LayerNameGet(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state) {
    VARIANT r;
    benchmark::DoNotOptimize(DispatchGet(f.layer, "Name", &r));
  }
}

void BM_HatchNumClassesPut(benchmark::State& state)
{
  Fixture& f = Get();
  int n = 5;
  for (auto _ : state) {
    n = n == 5 ? 6 : 5;
    if (DispatchPut(f.map, "NumClasses", VariantI4(n)) != S_OK)
      state.SkipWithError("the put failed");
  }
}

void BM_HatchDialogOk(benchmark::State& state)
{
  Fixture& f = Get();
  CPlotDoc* doc = f.docs[1];
  PlotLayer* layer = doc->GetActiveLayer();
  int n = 5;
  for (auto _ : state) {
    n = n == 5 ? 6 : 5;
    CUndoSuspendScope suspend;
    CurrentDocScope scope(doc, nullptr);
    CHatchMapDlg dlg(layer, &doc->GetFillPatternTable(), nullptr);
    dlg.InitFromLayer(false, -1, -1, 0, -1, -1);
    dlg.ResizeClasses(n);
    dlg.MarkChanged();
    if (!dlg.ComputeClasses(false, true) || !dlg.Apply())
      state.SkipWithError("the dialog's road failed");
    doc->InvalidateViews(nullptr);
  }
}

}  // namespace

BENCHMARK(BM_PIDColGet)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LayerNameGet)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HatchNumClassesPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HatchDialogOk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
