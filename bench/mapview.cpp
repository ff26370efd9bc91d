// Redrawing a map view: a document of 100 000 areas drawn through the view's
// drawing object into its picture, at the whole extent and at ten times the
// zoom (where most areas lie outside the window and are skipped).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "afx/Wnd.h"
#include "hundred_thousand_areas.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"

namespace {
struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_mapview_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    doc = new CPlotDoc;
    lxbench::AddHundredThousandAreas(doc->GetActiveLayer()->GetDisplayList());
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
