// Redrawing a map view: a document of 100 000 areas drawn through the view's
// drawing object into its picture, at the whole extent and at ten times the
// zoom (where most areas lie outside the window and are skipped).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

namespace {
struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_mapview_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    doc = new CPlotDoc;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    // 400 x 250 areas of 7 vertices over 8 x 5 inches.
    for (int i = 0; i < 100000; ++i) {
      const double x = -4000000 + (i % 400) * 20000.0, y = -2500000 + (i / 400) * 20000.0;
      InitFillBundle(&fill, RGB(i % 256, (i / 256) % 256, 128), RGB(255, 255, 255), 2, -2, 1.0, 2);
      std::vector<GPOINT> ring = {{x, y},          {x + 9000, y - 2000}, {x + 18000, y},
                                  {x + 18000, y + 18000}, {x + 9000, y + 16000}, {x, y + 18000},
                                  {x, y}};
      CreateAreaFromArrays(list, ring, {7}, &line, &fill, 1);
    }
    view = new CPlotView;
    doc->AddView(view);
    view->m_showFlags = 0;
    view->OnSize(0, 800, 500);
  }
  CPlotDoc* doc;
  CPlotView* view;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

void Redraw(benchmark::State& state, double zoomFactor)
{
  Fixture& f = Get();
  f.view->ZoomToRect(-4100000, -2600000, 4100000, 2600000, false, false, nullptr, nullptr);
  if (zoomFactor != 1.0)
    f.view->ZoomAtPoint(0, 0, f.view->GetZoom() * zoomFactor, false, 1, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    f.view->RedrawAll();
    f.view->RedrawNow();
  }
}

void BM_RedrawFullExtent(benchmark::State& state) { Redraw(state, 1.0); }
void BM_RedrawZoom10(benchmark::State& state) { Redraw(state, 10.0); }
}  // namespace

BENCHMARK(BM_RedrawFullExtent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawZoom10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
