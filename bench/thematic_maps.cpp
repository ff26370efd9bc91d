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
#include "AreaGridDocument.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/crt.h"

namespace {

using benchdoc::g_values;
using benchdoc::MakeValues;
using benchdoc::Values;

// Builds the document and the hatch record once. Classes are assigned here, so the redraw
// benchmark times drawing and not classification.
struct Fixture {
  Fixture()
  {
    const benchdoc::AreaGridDocument d = benchdoc::MakeAreaGridDocument("thematic");
    doc = d.doc;
    layer = d.layer;
    view = d.view;
    CDisplayList* list = layer->GetDisplayList();
    RegisterHatchMap();
    RegisterDensityMap();
    hatch = MakeDefaultHatchRecord(1, 6, 0, 0);
    Values source(layer);
    // Receives the address of the owning pointer, not the record itself, so the callee is able to
    // put another record in its place. Take f.hatch.get() only after this call.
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

// Returns the mean seconds for one redraw. RedrawNow belongs inside the timed span with RedrawAll,
// and the steady clock is not moved by changes to the system time.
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
  // Base and hatch alternate within each pass, so a slow spell of the machine tends to touch both
  // sums. The benchmark's own time covers the pair; the counters below separate them.
  for (auto _ : state) {
    f.layer->SetMapTypeData(nullptr);
    f.layer->SetMapType(MAP_BASE);
    base += RedrawSeconds(f, 1);
    // The layer gets a plain pointer while the fixture's unique_ptr goes on owning the record.
    f.layer->SetMapTypeData(f.hatch.get());
    f.layer->SetMapType(MAP_HATCH);
    hatch += RedrawSeconds(f, 1);
  }
  // Takes the fixture's record out of the layer again and leaves the shared document as a base
  // map.
  f.layer->SetMapTypeData(nullptr);
  f.layer->SetMapType(MAP_BASE);
  state.counters["base_ms"] = base * 1000 / state.iterations();
  state.counters["hatch_ms"] = hatch * 1000 / state.iterations();
  // Both sums cover the same number of redraws, so they divide directly: 0.50 s of base and 0.55 s
  // of hatch give 1.1, within the target of 1.2.
  state.counters["hatch/base"] = hatch / base;
}
BENCHMARK(BM_BaseAndHatchRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MillionDots(benchmark::State& state)
{
  CPlotDoc doc;
  PlotLayer* layer = doc.GetActiveLayer();
  // A closed ring, its fifth point repeating the first, which is why the vertex count passed below
  // is 5.
  std::vector<GPOINT> ring = {{0, 0}, {2000000, 0}, {2000000, 1500000}, {0, 1500000}, {0, 0}};
  DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, nullptr, nullptr, 1);
  // With a dot value of 1, a value of 1000000 asks for one million dots from this single area.
  g_values[area] = 1000000;
  DensityMapData rec;
  rec.dotValue = 1;
  rec.flags = DENSITY_DOT_SUM;
  InitMarkerBundle(&rec.dotSymbol, -1, 0, 0, RGB(255, 0, 0), RGB(255, 0, 0));
  CDibGDC dc(2000, 1500, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  // The window matches the area's rectangle and maps 1000 units to a pixel on both axes, so the
  // area fills the picture: (500000, 300000) lands on pixel (500, 300).
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(2000000, 1500000);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(2000, 1500);
  std::unique_ptr<MapValueSource> values = MakeValues(layer, 0, 0);
  for (auto _ : state) {
    dc.FillDib(RGB(255, 255, 255));
    // A new generator with the same seed on each pass gives the same random sequence, so the
    // passes do equal work.
    CrtRandom generator(1);
    DrawDensityDots(&dc, area, *values, rec, 0, false, generator);
  }
  // The global table is keyed by the area's address. The area's document is local to this
  // function, so the entry must go before that address can be reused by another object.
  g_values.erase(area);
}
BENCHMARK(BM_MillionDots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
