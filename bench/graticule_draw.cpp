// A world graticule at 1 degree on an azimuthal equidistant map drawn into
// a 2000 x 2000 picture: 361 meridians and 181 parallels through the
// projection, with their breaks and fine steps. The target: under 40 ms.
// The lines are projected on up to eight threads, each projecting only the
// points its line needs within half a pixel ("drawn" counts those kept at
// 2000 pixels, "points" the densely stepped lines of measuring), and a
// redrawing of the same graticule over the same map takes them again.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "graticule/GraticuleDraw.h"
#include "view/DrawingContexts.h"

namespace {

void WorldGraticuleAzimuthalEquidistant(benchmark::State& state)
{
  state.counters["target_ms"] = 40;
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  doc->SetPageSize(10000, 10000);
  const RECT page = doc->GetPageRect();
  doc->m_mapFrame.pageMapRect = GRECT{double(page.left), double(page.top), double(page.right), double(page.bottom)};
  doc->m_mapFrame.mapRect = GRECT{-2.1e7, 2.1e7, 2.1e7, -2.1e7};
  CProjection& p = doc->m_mapFrame.coordSystem;
  p.params.type = kProjAzimuthalEquidistant;
  p.params.centralLon = -100;
  p.params.latOf1stPt = 40;
  if (state.range(1) != 0) {
    // the same map on a sphere of the Earth's mean radius: the library's
    // spherical formula
    p.params.ellipsoid = 0;
    p.params.majorRadius = 6371007.0;
    p.params.flattening = 0;
  }
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  InitGraticuleRecord(&g);
  g.Flags = GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_OVER_MAP;
  g.GratUnitType = 3;
  g.Lon.Start = -180;
  g.Lon.End = 180;
  g.Lon.Increment = 1;
  g.Lat.Start = -90;
  g.Lat.End = 90;
  g.Lat.Increment = 1;
  g.Lon.Flags = g.Lat.Flags = GRAX_START_TICKS | GRAX_END_TICKS;
  CDibGDC dc(2000, 2000, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(page.left, page.top);
  dc.SetWindowExt(page.right - page.left, page.bottom - page.top);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(2000, 2000);
  // 1: a redrawing (the lines' points of the drawing before are taken
  // again); 2: a first drawing (the map a hair different each time, so that
  // every point is projected); 0: the first drawing's lines only.
  const int mode = static_cast<int>(state.range(0));
  long round = 0;
  for (auto _ : state) {
    if (mode != 1) {
      const double f = 1 + 1e-12 * static_cast<double>(++round);
      doc->m_mapFrame.mapRect = GRECT{-2.1e7 * f, 2.1e7 * f, 2.1e7 * f, -2.1e7 * f};
    }
    if (mode != 0) {
      dc.FillDib(RGB(255, 255, 255));
      if (!DrawGraticule(doc.get(), &dc, &page, false, 3))
        state.SkipWithError("stopped");
    } else {
      std::vector<GraticulePiece> built;
      BuildGraticulePieces(*doc, g, 3, &built);
      benchmark::DoNotOptimize(built.data());
    }
  }
  std::vector<GraticulePiece> pieces;
  BuildGraticulePieces(*doc, g, 3, &pieces);
  size_t points = 0;
  for (const auto& piece : pieces)
    points += piece.points.size();
  state.counters["pieces"] = static_cast<double>(pieces.size());
  state.counters["points"] = static_cast<double>(points);
  // the points drawn at 2000 pixels
  GraticuleScreenStep screen;
  screen.centre = {(page.left + page.right) / 2.0, (page.top + page.bottom) / 2.0};
  screen.tenPixels = {(page.right - page.left) / 200.0, (page.bottom - page.top) / 200.0};
  BuildGraticulePieces(*doc, g, 3, &pieces, &screen);
  points = 0;
  for (const auto& piece : pieces)
    points += piece.points.size();
  state.counters["drawn"] = static_cast<double>(points);
}
// Args: mode, sphere (0 the WGS 84 ellipsoid, 1 a sphere).
BENCHMARK(WorldGraticuleAzimuthalEquidistant)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
