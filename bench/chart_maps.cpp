// The chart and cartogram maps: 10 000 3-D pies of 5 slices with their
// percentage texts and 10 000 bar charts of 5 variables with value texts
// drawn into a 2000 x 1500 picture (targets under 1 s each), the Dorling
// circles of 3 000 zones over 500 passes (under 2 s) and the dispersal of
// 1 000 non-contiguous outlines (under 5 s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BarMap.h"
#include "maps/CartogramCompute.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieMap.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"

namespace {

// Times two kinds of work: drawing thousands of charts into one picture, and computing cartogram
// shapes from a plain grid that needs no document. For the drawing, Layer fills g_cells with a
// number per area and column, and the factory it installs hands the maps a Cells object that reads
// them back. The map is applied once before the loop, so only clearing the picture and drawing are
// timed. The layer and the picture are built on first use and shared by both chart benchmarks.
std::map<std::pair<DisplayObject*, int>, double> g_cells;

// Looks values up by object and column only. The row methods report no rows, so a caller has to
// ask through GetObjectValue.
class Cells : public MapValueSource {
 public:
  Cells(PlotLayer* layer, int column) : m_layer(layer), m_column(column) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    // A pair without an entry returns false and leaves *value untouched.
    auto it = g_cells.find({object, m_column});
    if (it == g_cells.end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return "B"; }

 private:
  PlotLayer* m_layer;
  int m_column;
};

std::unique_ptr<MapValueSource> MakeCells(PlotLayer* layer, int, int column)
{
  return std::make_unique<Cells>(layer, column);
}

// 10 000 small areas over a 2 000 000 x 1 500 000 page, values in columns 1..5.
struct Layer {
  Layer()
  {
    const std::string path = "/tmp/lx_bench_chart_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    // Has to be in place before a map is applied, or the map would not get its numbers from
    // g_cells.
    SetLayerValueSourceFactory(MakeCells);
    g_logPerInch = 100000;
    layer = doc.GetActiveLayer();
    CDisplayList* list = layer->GetDisplayList();
    for (int i = 0; i < 10000; ++i) {
      // Fills 125 columns by 80 rows, exactly the page: 125 * 16000 = 2 000 000 and 80 * 18750 = 1
      // 500 000. Area 130 falls in column 5, row 1, at (80000, 18750).
      double x = (i % 125) * 16000.0, y = (i / 125) * 18750.0;
      std::vector<GPOINT> ring = {{x, y}, {x + 15000, y}, {x + 15000, y + 17000}, {x, y + 17000}, {x, y}};
      DL_Area* a = CreateAreaFromArrays(list, ring, {5}, nullptr, nullptr, 1);
      for (int c = 1; c <= 5; ++c)
        g_cells[{a, c}] = 1 + (i * 31 + c * 17) % 97;
    }
  }
  CPlotDoc doc;
  PlotLayer* layer = nullptr;
};

// g_cells is keyed by raw area pointers, which stay usable because this static keeps the document
// until the process exits.
Layer& Get()
{
  static Layer f;
  return f;
}

// The picture, made once; each pass clears it and draws the layer.
CDibGDC& Picture()
{
  static CDibGDC* dc = [] {
    auto* p = new CDibGDC(2000, 1500, 32);
    p->SetMapMode(IMA_MM_ANISOTROPIC);
    p->SetWindowOrg(0, 0);
    // 1000 page units per pixel in both directions, so nothing is stretched; an area of 15000 by
    // 17000 covers 15 by 17 pixels.
    p->SetWindowExt(2000000, 1500000);
    p->SetViewportOrg(0, 0);
    p->SetViewportExt(2000, 1500);
    return p;
  }();
  return *dc;
}

void DrawInto(Layer& f, bool (*draw)(PlotLayer*, CProgressGDC*, const RECT*, bool, const InsetRecord*))
{
  CDibGDC& dc = Picture();
  dc.FillDib(RGB(255, 255, 255));
  // Spans the full logical range instead of the page, so that the rectangle leaves no area out of
  // the drawing.
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  draw(f.layer, &dc, &all, false, nullptr);
}

void BM_Pies3DWithTexts(benchmark::State& state)
{
  state.counters["target_ms"] = 1000;
  Layer& f = Get();
  PieMapData rec(5);
  rec.flags = PIE_3D | PIE_PERCENT | PIE_TEXT_OUTSIDE | PIE_HORZ_TEXT | PIE_TEXT_LEADS;
  rec.font.height = 4;
  for (int i = 0; i < 5; ++i) {
    // Columns count from 1 to match the keys Layer wrote; column 0 would find no values.
    rec.Slices()[i].column = i + 1;
    rec.Slices()[i].minRadius = 40;
    rec.Slices()[i].maxRadius = 70;
    // With five slices the red part ends at 200 and the green at 95. A seventh slice would push
    // red to 300, past a byte.
    InitFillBundle(&rec.Slices()[i].fill, RGB(50 * i, 255 - 40 * i, 100), RGB(255, 255, 255), 2, -2, 1.0, 2);
  }
  if (!ApplyPieMap(f.layer, rec, 0))
    state.SkipWithError("no pie map");
  for (auto _ : state)
    DrawInto(f, DrawPieMap);
}
BENCHMARK(BM_Pies3DWithTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BarsWithTexts(benchmark::State& state)
{
  state.counters["target_ms"] = 1000;
  Layer& f = Get();
  BarMapData rec(5);
  rec.flags = BAR_DATA_TEXT | BAR_BASELINE | BAR_3D;
  rec.font.height = 4;
  for (int i = 0; i < 5; ++i) {
    BarClass& b = rec.Bars()[i];
    b.column = i + 1;
    b.width = 20;
    b.minHeight = 10;
    b.maxHeight = 120;
    b.thickness = 20;
    InitFillBundle(&b.fill, RGB(50 * i, 255 - 40 * i, 100), RGB(255, 255, 255), 2, -2, 1.0, 2);
  }
  if (!ApplyBarMap(f.layer, rec, 0))
    state.SkipWithError("no bar map");
  for (auto _ : state)
    DrawInto(f, DrawBarMap);
}
BENCHMARK(BM_BarsWithTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The shapes in areas borrow their vertices from rings, so rings must outlive them and stay
// unchanged. A copied Grid would still point into the original's rings.
struct Grid {
  explicit Grid(int columns, int rows, double side)
  {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        double x = c * side, y = r * side;
        rings.push_back({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
      }
    for (size_t i = 0; i < rings.size(); ++i) {
      CartogramAreaShape s;
      s.vertices = rings[i].data();
      s.vertexCount = 5;
      s.hasValue = true;
      // 7919 shares no factor with 1000, so each run of 1000 zones gets all the values from 1 to
      // 1000 in scattered order: zone 1 gets 920, zone 2 gets 839.
      s.value = 1 + (i * 7919) % 1000;
      s.labelPoint = GPOINT{rings[i][0].x + side / 2, rings[i][0].y + side / 2};
      areas.push_back(s);
    }
  }
  std::vector<std::vector<GPOINT>> rings;
  std::vector<CartogramAreaShape> areas;
};

void BM_Dorling3000Zones500Passes(benchmark::State& state)
{
  state.counters["target_ms"] = 2000;
  Grid grid(60, 50, 1000.0);
  CartogramSettings settings;
  settings.passes = 500;
  std::vector<CartogramShape> shapes;
  CartogramComputeStats stats;
  for (auto _ : state)
    ComputeDorlingCircles(grid.areas, settings, &shapes, nullptr, &stats);
  state.counters["zones"] = static_cast<double>(shapes.size());
  state.counters["radius_factor"] = stats.radiusFactor;
  // The cast comes first so that the division is not done in whole numbers. 3 000 000 visits over
  // 500 passes and 3000 zones would give 2.
  state.counters["tree_visits_per_zone_pass"] =
      static_cast<double>(stats.treeVisits) / stats.passesRun / static_cast<double>(shapes.size());
}
BENCHMARK(BM_Dorling3000Zones500Passes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_NonContiguous1000Outlines(benchmark::State& state)
{
  state.counters["target_ms"] = 5000;
  Grid grid(40, 25, 1000.0);
  std::vector<CartogramShape> shapes;
  for (auto _ : state) {
    // Passed by a pointer the computation may write through, so a new object each time lets every
    // pass start from the defaults.
    CartogramSettings settings;
    ComputeNonContiguousShapes(grid.areas, &settings, &shapes);
  }
  state.counters["outlines"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_NonContiguous1000Outlines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
