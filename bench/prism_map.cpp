// Prism maps: 10 000 prisms of 50 vertices each rendered with OpenGL into a
// picture of about 2048 x 2048 pixels (target: under 2 s) and the cached
// redraw that blits that picture without rendering (target: under 20 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"

namespace {

// Builds one document whose layer holds a grid of areas, turns it into a prism map, and times
// drawing it in two states. The fixture stores a height for each area in this map, and the value
// source installed through the factory answers lookups from it by object pointer. A first small
// draw yields the picture rectangle, which both benchmarks then use as their window. One benchmark
// marks the map for rendering before each draw. The other draws once untimed and then repeats the
// draw unmarked. Both report how many renders took place, which shows whether the intended path
// was measured.
std::unordered_map<DisplayObject*, double> g_heights;

class Heights : public MapValueSource {
 public:
  explicit Heights(PlotLayer* layer) : m_layer(layer) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    // An object missing from the table returns false and leaves *value untouched, so callers must
    // test the result first.
    auto it = g_heights.find(object);
    if (it == g_heights.end()) return false;
    *value = it->second;
    return true;
  }
  // Zero rows and a failing row lookup leave the per-object lookup as the only source of values.
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return "B"; }

 private:
  PlotLayer* m_layer;
};

std::unique_ptr<MapValueSource> MakeHeights(PlotLayer* layer, int, int) { return std::make_unique<Heights>(layer); }

struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_prism_" + std::to_string(getpid()) + ".reg";
    // The process id in the path keeps concurrent runs on separate registry files; it is set
    // before the window system starts.
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    SetLayerValueSourceFactory(MakeHeights);
    RegisterPrismMap();
    g_nonInteractive = 1;
    doc = new CPlotDoc;
    layer = doc->GetActiveLayer();
    CDisplayList* list = layer->GetDisplayList();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    // A 100 x 100 grid of 49-sided outlines, closed: 50 vertices each.
    for (int i = 0; i < 10000; ++i) {
      // Cells are 40000 units wide, so centres run from -1980000 (i = 0) to 1980000 (i = 99) in x.
      // A radius of 17000 leaves a 6000 unit gap between neighbours.
      const double cx = -2000000 + (i % 100) * 40000.0 + 20000, cy = -2000000 + (i / 100) * 40000.0 + 20000;
      std::vector<GPOINT> ring;
      for (int k = 0; k < 49; ++k) {
        const double a = k * 2 * 3.14159265358979 / 49;
        ring.push_back({cx + 17000 * std::cos(a), cy + 17000 * std::sin(a)});
      }
      // Repeating the first point makes 49 + 1 = 50 vertices, which must match the part count {50}
      // passed below.
      ring.push_back(ring.front());
      InitFillBundle(&fill, RGB(i % 256, (i / 256) % 256, 160), RGB(255, 255, 255), 2, -2, 1.0, 2);
      // 7919 shares no factor with 1000, so neighbours differ widely (0, 919, 838, ...) and each
      // height from 0 to 999 occurs ten times.
      g_heights[CreateAreaFromArrays(list, ring, {50}, &line, &fill, 1)] = (i * 7919) % 1000;
    }
    auto* rec = new PrismMapData;
    rec->variable.column = 1;
    rec->zMin = 50;
    rec->zMax = 1000;
    rec->rotation = 30;
    rec->tilt = 45;
    rec->distance = 20;
    rec->percent = 75;
    rec->flags = PRISM_PERSPECTIVE;
    rec->materialFlags = 0x1 | 0x4;  // lighting and edges
    rec->horzLight = -45;
    rec->vertLight = 65;
    rec->colorMethod = 1;
    RebuildPrismMap(layer, rec, true, false);
    InstallLayerRecord(layer, rec, MAP_PRISM);
    // The picture rectangle once, then a context showing it at 2048 pixels.
    Draw(512, nullptr);
    PrismPictureInfo info;
    GetPrismPictureInfo(layer, &info);
    picture = info.imageRect;
  }
  void Draw(int pixels, const GRECT* window)
  {
    CDibGDC dc(pixels, pixels, 32);
    Map(dc, pixels, window);
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    doc->Draw(&dc, &all, false);
  }
  // Without a window, 8000000 units cover the bitmap, twice the grid's width, leaving room around
  // it. With one, x and y scale independently, so a picture that isn't square still fills the
  // square bitmap.
  void Map(CDibGDC& dc, int pixels, const GRECT* window)
  {
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    if (window) {
      dc.SetWindowOrg(window->left, window->top);
      dc.SetWindowExt(window->right - window->left, window->bottom - window->top);
    } else {
      dc.SetWindowOrg(-4000000, -4000000);
      dc.SetWindowExt(8000000, 8000000);
    }
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(pixels, pixels);
  }
  CPlotDoc* doc;
  PlotLayer* layer;
  GRECT picture{0, 0, 0, 0};
};

Fixture& Get()
{
  // Built on the first call, which both benchmarks make ahead of their timed loops, and shared by
  // them afterwards.
  static Fixture f;
  return f;
}

void BM_RenderTenThousandPrisms(benchmark::State& state)
{
  state.counters["target_ms"] = 2000;
  Fixture& f = Get();
  CDibGDC dc(2048, 2048, 32);
  f.Map(dc, 2048, &f.picture);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // The fixture has already drawn the map, so only the difference from this count belongs to the
  // loop.
  const auto before = GetPrismRenderCount();
  for (auto _ : state) {
    MarkPrismForRender(f.layer);
    f.doc->Draw(&dc, &all, false);
  }
  PrismPictureInfo info;
  GetPrismPictureInfo(f.layer, &info);
  state.counters["width"] = info.width;
  state.counters["height"] = info.height;
  state.counters["renders"] = static_cast<double>(GetPrismRenderCount() - before);
}
BENCHMARK(BM_RenderTenThousandPrisms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CachedPrismRedraw(benchmark::State& state)
{
  state.counters["target_ms"] = 20;
  Fixture& f = Get();
  CDibGDC dc(2048, 2048, 32);
  f.Map(dc, 2048, &f.picture);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // Any render still due happens here, before the count is read and timing starts.
  f.doc->Draw(&dc, &all, false);
  const auto before = GetPrismRenderCount();
  for (auto _ : state) f.doc->Draw(&dc, &all, false);
  state.counters["renders"] = static_cast<double>(GetPrismRenderCount() - before);
}
BENCHMARK(BM_CachedPrismRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
