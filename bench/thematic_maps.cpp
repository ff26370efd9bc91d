// Drawing the classed maps: the 100 000-area document of bench/mapview.cpp
// redrawn as a base map and as a hatch map of 6 classes in the same run
// (target: the hatch redraw within 1.2 times the base redraw; the
// "hatch/base" counter is the ratio), and one million dots of a dot density
// map into a 2000 x 1500 picture (target under 3 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/DotDensity.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/crt.h"

namespace {

std::unordered_map<DisplayObject*, double> g_values;

class Values : public MapValueSource {
 public:
  explicit Values(PlotLayer* layer) : m_layer(layer) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    auto it = g_values.find(object);
    if (it == g_values.end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return "C"; }

 private:
  PlotLayer* m_layer;
};

std::unique_ptr<MapValueSource> MakeValues(PlotLayer* layer, int, int) { return std::make_unique<Values>(layer); }

struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_thematic_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    SetLayerValueSourceFactory(MakeValues);
    RegisterHatchMap();
    RegisterDensityMap();
    doc = new CPlotDoc;
    layer = doc->GetActiveLayer();
    CDisplayList* list = layer->GetDisplayList();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    for (int i = 0; i < 100000; ++i) {
      const double x = -4000000 + (i % 400) * 20000.0, y = -2500000 + (i / 400) * 20000.0;
      InitFillBundle(&fill, RGB(i % 256, (i / 256) % 256, 128), RGB(255, 255, 255), 2, -2, 1.0, 2);
      std::vector<GPOINT> ring = {{x, y},          {x + 9000, y - 2000}, {x + 18000, y},
                                  {x + 18000, y + 18000}, {x + 9000, y + 16000}, {x, y + 18000},
                                  {x, y}};
      g_values[CreateAreaFromArrays(list, ring, {7}, &line, &fill, 1)] = (i * 7919) % 100000;
    }
    view = new CPlotView;
    doc->AddView(view);
    view->m_showFlags = 0;
    view->OnSize(0, 800, 500);
    g_nonInteractive = 1;
    hatch = MakeDefaultHatchRecord(1, 6, 0, 0);
    Values source(layer);
    AssignHatchClasses(list, source, &hatch, false, true);
  }
  CPlotDoc* doc;
  PlotLayer* layer;
  CPlotView* view;
  std::unique_ptr<HatchMapData> hatch;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

double RedrawSeconds(Fixture& f, int repeats)
{
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) {
    f.view->RedrawAll();
    f.view->RedrawNow();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_BaseAndHatchRedraw(benchmark::State& state)
{
  Fixture& f = Get();
  f.view->ZoomToRect(-4100000, -2600000, 4100000, 2600000, false, false, nullptr, nullptr);
  double base = 0, hatch = 0;
  for (auto _ : state) {
    f.layer->SetMapTypeData(nullptr);
    f.layer->SetMapType(MAP_BASE);
    base += RedrawSeconds(f, 1);
    f.layer->SetMapTypeData(f.hatch.get());
    f.layer->SetMapType(MAP_HATCH);
    hatch += RedrawSeconds(f, 1);
  }
  f.layer->SetMapTypeData(nullptr);
  f.layer->SetMapType(MAP_BASE);
  state.counters["base_ms"] = base * 1000 / state.iterations();
  state.counters["hatch_ms"] = hatch * 1000 / state.iterations();
  state.counters["hatch/base"] = hatch / base;
}
BENCHMARK(BM_BaseAndHatchRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MillionDots(benchmark::State& state)
{
  CPlotDoc doc;
  PlotLayer* layer = doc.GetActiveLayer();
  std::vector<GPOINT> ring = {{0, 0}, {2000000, 0}, {2000000, 1500000}, {0, 1500000}, {0, 0}};
  DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, nullptr, nullptr, 1);
  g_values[area] = 1000000;
  DensityMapData rec;
  rec.dotValue = 1;
  rec.flags = DENSITY_DOT_SUM;
  InitMarkerBundle(&rec.dotSymbol, -1, 0, 0, RGB(255, 0, 0), RGB(255, 0, 0));
  CDibGDC dc(2000, 1500, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(2000000, 1500000);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(2000, 1500);
  std::unique_ptr<MapValueSource> values = MakeValues(layer, 0, 0);
  for (auto _ : state) {
    dc.FillDib(RGB(255, 255, 255));
    CrtRandom generator(1);
    DrawDensityDots(&dc, area, *values, rec, 0, false, generator);
  }
  g_values.erase(area);
}
BENCHMARK(BM_MillionDots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
