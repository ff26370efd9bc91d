// The graticule's range over a projected map: 100 000 areas of 50 vertices
// in Albers over the conterminous United States, every vertex taken back to
// longitude/latitude by ComputeGraticuleLimits. The target: under 2 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AlbersProjection.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "graticule/Graticule.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"

namespace {

// Builds a document of small round areas in longitude/latitude, projects them forward and stores
// them in page units, so that the timed call has to undo both steps. MakeDocument must set the
// projection and the map-to-page transform before it converts the first vertex. The benchmark then
// times the limits alone and checks them against the known extent.
constexpr int kAreas = 100000;
constexpr int kVertices = 50;

// An Albers document of the areas, made directly in map coordinates.
std::unique_ptr<CPlotDoc> MakeDocument()
{
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  doc->m_mapFrame.coordSystem = ConterminousAlbers();
  const CProjection& albers = doc->m_mapFrame.coordSystem;
  PROJPOINT corners[2] = {{-125, 24}, {-66, 50}};
  albers.Forward(corners, 2);
  // Parallels are curved in Albers, so two corners do not bound the map exactly; the margin of 5e5
  // on each side makes room.
  GRECT map{corners[0].x - 5e5, corners[1].y + 5e5, corners[1].x + 5e5, corners[0].y - 5e5};
  ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  std::vector<PROJPOINT> ring(kVertices);
  for (int i = 0; i < kAreas; ++i) {
    // Centres run from -124 to -66.116 in longitude and from 25 to 48.88 in latitude, 500 to a
    // row.
    const double cx = -124 + (i % 500) * 0.116;
    const double cy = 25 + (i / 500) * 0.12;
    for (int k = 0; k < kVertices - 1; ++k) {
      const double a = -2 * M_PI * k / (kVertices - 1);
      ring[k] = {cx + 0.05 * std::cos(a), cy + 0.05 * std::sin(a)};
    }
    ring[kVertices - 1] = ring[0];
    albers.Forward(ring.data(), kVertices);
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * kVertices));
    for (int k = 0; k < kVertices; ++k)
      v[k] = {ring[k].x, ring[k].y};
    MapToPagePoints(v, v, kVertices);
    auto* area = new DL_Area;
    area->SetVertices(v, kVertices, nullptr, 1);
    list->AddObject(area);
    area->UpdateBounds(true, true, true, true, true, true);
  }
  doc->ComputeBounds(true, false, true, true, false, false, false, false);
  return doc;
}

void GraticuleLimitsOfProjectedAreas(benchmark::State& state)
{
  state.counters["target_ms"] = 2000;
  g_nonInteractive = 1;
  std::unique_ptr<CPlotDoc> doc = MakeDocument();
  // The scope inside MakeDocument ended with that call, so the document is made current again.
  CurrentDocScope scope(doc.get(), nullptr);
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  g.GratUnitType = 3;
  for (auto _ : state) {
    ComputeGraticuleLimits(&g);
    benchmark::DoNotOptimize(g.Lon.Start);
  }
  // The areas reach west to -124.05 and south to 24.95; rounded down to multiples of 4 these give
  // -128 and 24.
  if (g.Lon.Increment != 4 || g.Lon.Start != -128 || g.Lat.Start != 24)
    state.SkipWithError("unexpected range");
  state.counters["vertices"] = static_cast<double>(kAreas) * kVertices;
}
BENCHMARK(GraticuleLimitsOfProjectedAreas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
