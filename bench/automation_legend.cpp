// A legend over twenty hatch layers edited through its automation object:
// each put writes the blocks back into the layers and rebuilds the legend,
// as the Legend properties do.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "automation/AutoGuard.h"
#include "automation/maps/MapObjects.h"
#include "base/Undo.h"
#include "com/com.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/LegendBuild.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "objects/DL_Area.h"

namespace {

// Builds one document whose layers each hold a row of ten rectangles and a hatch map, gathers the
// layers into one legend, then times property puts on it. Fixture() builds the data on its first
// call and keeps it for the rest of the process, so every timed round edits the same legend. The
// benchmark checks that the legend was made and that twenty blocks are collected before it times
// anything. A put finds its block by the layer's name, taken from the fixture's list of layers.
constexpr int kLayers = 20;
constexpr int kAreasPerLayer = 10;

struct LegendOfTwentyLayers {
  LegendOfTwentyLayers()
  {
    const std::string path = "/tmp/lx_bench_legend_" + std::to_string(getpid()) + ".reg";
    // The process id in the path gives each running process a file of its own. The variable is set
    // before the calls below, so whatever they read from the environment finds it.
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    InstallAutomationErrorHook();
    RegisterHatchMap();
    mapautomation::InstallMapAutomation();
    g_nonInteractive = 1;
    doc = new CPlotDoc;
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(0, 128, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
    // Stays open until the constructor returns, so it spans the areas, the maps and the legend
    // calls alike.
    CUndoSuspendScope suspend;
    for (int l = 0; l < kLayers; ++l) {
      PlotLayer* layer = l == 0 ? doc->GetActiveLayer() : doc->GetLayerList().AddLayer(nullptr, true);
      layers.push_back(layer);
      for (int i = 0; i < kAreasPerLayer; ++i) {
        const double x = -400000 + i * 40000.0, y = -200000 + l * 20000.0;
        std::vector<GPOINT> ring = {{x, y}, {x + 30000, y}, {x + 30000, y + 15000}, {x, y + 15000}, {x, y}};
        // Layer 3, area 4 gets 3 * 10 + 4 = 34, so the values run from 0 to 199 without a
        // duplicate. The ring has five vertices because the last repeats the first.
        values[CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, &line, &fill, 1)] = l * 10.0 + i;
      }
    }
    // On the heap instead of a local, so that it outlives the constructor and is still in place
    // when the timed puts rebuild the legend.
    valueScope = new maptest::ValuesScope(&values, -1);
    SetLayerColumnsHook([](PlotLayer*) {
      return std::vector<LayerColumn>{{0, "Column A: PID", false}, {1, "Column B: Values", true}};
    });
    for (PlotLayer* layer : layers) {
      CurrentDocScope scope(doc, nullptr);
      ActiveLayerScope active(&doc->GetLayerList(), layer);
      CHatchMapDlg dlg(layer, &doc->GetFillPatternTable(), nullptr);
      dlg.InitFromLayer(false, 0, 1, 5, 1, -1);
      dlg.Apply();
    }
    void* out = nullptr;
    mapautomation::GetLayerMapObject(layers[0], IID_IDispatch, &out);
    ComPtr<IDispatch> map = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
    VARIANT r;
    DispatchCall(map.get(), "CreateLegend", DISPATCH_METHOD, {VariantR8(0.5), VariantR8(0.5)}, &r);
    VariantClear(&r);
    // Starts at 1 because CreateLegend was called on the map of layer 0. The returned object goes
    // into the ComPtr before VariantClear releases the variant's own reference.
    for (int l = 1; l < kLayers; ++l) {
      if (DispatchCall(map.get(), "AddLayerToLegend", DISPATCH_METHOD,
                       {VariantBstr(static_cast<const char*>(layers[static_cast<size_t>(l)]->GetName()))}, &r) == S_OK &&
          r.vt == VT_DISPATCH)
        legend = ComPtr<IDispatch>(r.pdispVal);
      VariantClear(&r);
    }
  }
  CPlotDoc* doc = nullptr;
  std::vector<PlotLayer*> layers;
  std::map<DisplayObject*, double> values;
  maptest::ValuesScope* valueScope = nullptr;
  ComPtr<IDispatch> legend;
};

LegendOfTwentyLayers& Fixture()
{
  static LegendOfTwentyLayers f;
  return f;
}

// 100 puts, five on each block: its columns and its title.
void BM_HundredLegendPutsOnTwentyLayers(benchmark::State& state)
{
  LegendOfTwentyLayers& f = Fixture();
  LegendSettingsArray blocks;
  CollectLegendLayers(f.doc, f.layers[0], blocks);
  if (!f.legend || blocks.size() != static_cast<size_t>(kLayers)) {
    state.SkipWithError("no legend over the twenty layers");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    CUndoSuspendScope suspend;
    ++round;
    for (int i = 0; i < 100; ++i) {
      const VARIANT name = VariantBstr(static_cast<const char*>(f.layers[static_cast<size_t>(i % kLayers)]->GetName()));
      // kLayers is even, so odd blocks get only NumColumns and even blocks only Title. The column
      // count stays within 1 to 3 and differs from the block's previous put: block 1 in round 1
      // gets 3, 2, 1, 3, 2, and round 2 begins with 1.
      const HRESULT hr =
          i % 2 ? DispatchCall(f.legend.get(), "NumColumns", DISPATCH_PROPERTYPUT, {name, VariantI4(1 + (round + i) % 3)},
                               nullptr)
                : DispatchCall(f.legend.get(), "Title", DISPATCH_PROPERTYPUT,
                               {name, VariantBstr("Block " + std::to_string(round + i))}, nullptr);
      if (hr != S_OK) {
        state.SkipWithError("a put failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_HundredLegendPutsOnTwentyLayers)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
