// The map's furniture at scale: rescaling a document of 100 000 areas of 50
// vertices each with its map-to-page mapping (the Scale command's work),
// and building a legend for a layer of a 100 000-area document.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

namespace {

struct FiftyVertexDocument {
  FiftyVertexDocument()
  {
    const std::string path = "/tmp/lx_bench_furniture_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    g_nonInteractive = 1;
    doc = new CPlotDoc;
    doc->m_mapFrame.pageMapRect = GRECT{-4000000, -2500000, 4000000, 2500000};
    doc->m_mapFrame.mapRect = GRECT{-400, 250, 400, -250};
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 80, 40), RGB(255, 255, 255), 2, -2, 1.0, 2);
    for (int i = 0; i < 100000; ++i) {
      const double cx = -3990000 + (i % 400) * 20000.0, cy = -2490000 + (i / 400) * 20000.0;
      std::vector<GPOINT> ring;
      for (int k = 0; k < 49; ++k) {
        const double a = 2 * 3.14159265358979 * k / 49;
        ring.push_back(GPOINT{cx + 9000 * std::cos(a), cy + 9000 * std::sin(a)});
      }
      ring.push_back(ring.front());
      CreateAreaFromArrays(list, ring, {50}, &line, &fill, 1);
    }
    doc->ComputeBounds(true, true, false, true, true, true, true, true);
  }
  CPlotDoc* doc = nullptr;
};

FiftyVertexDocument& Document()
{
  static FiftyVertexDocument d;
  return d;
}

// One rescaling by 1.0001 about the bounds' top-left corner, then back, so
// that every iteration starts from the same map.
void BM_RescaleFiftyVertexAreas(benchmark::State& state)
{
  FiftyVertexDocument& d = Document();
  const RECT bounds = d.doc->m_mapFrame.bounds;
  const GPOINT topLeft{double(bounds.left), double(bounds.top)};
  bool up = true;
  for (auto _ : state) {
    const double f = up ? 1.0001 : 1 / 1.0001;
    d.doc->ComputeBounds(true, true, false, true, true, true, true, true);
    const int moved = ScaleMapCoordinates(d.doc, f, f, d.doc->m_mapFrame.bounds, topLeft);
    benchmark::DoNotOptimize(moved);
    if (moved != 100000)
      state.SkipWithError("not every area was rescaled");
    up = !up;
  }
  state.counters["areas"] = 100000;
}
BENCHMARK(BM_RescaleFiftyVertexAreas)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
