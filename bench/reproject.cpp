// Reprojection of a map document: 100 000 areas of 50 vertices each, spread
// over the conterminous United States, from longitude/latitude to Albers
// (one pass) and from Albers to UTM (two passes: the inverse with the datum
// step, then the forward), each as the one undo step of ChangeMapProjection.
// The target: under 4 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "AlbersProjection.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "reproject/DocumentReprojection.h"
#include "shell/MapApp.h"

namespace {

constexpr int kAreas = 100000;
constexpr int kVertices = 50;

CProjection Utm()
{
  CProjection p;
  p.params.type = kProjUTM;
  SetUTMZoneParams(&p, 14);
  return p;
}

// A geographic document of the areas (page coordinates under its mapping).
std::unique_ptr<CPlotDoc> MakeDocument()
{
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  GRECT map{-125, 50, -66, 24};
  ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (int i = 0; i < kAreas; ++i) {
    const double cx = -124 + (i % 500) * 0.116;
    const double cy = 25 + (i / 500) * 0.12;
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * kVertices));
    for (int k = 0; k < kVertices - 1; ++k) {
      const double a = -2 * M_PI * k / (kVertices - 1);
      v[k] = {cx + 0.05 * std::cos(a), cy + 0.05 * std::sin(a)};
    }
    v[kVertices - 1] = v[0];
    MapToPagePoints(v, v, kVertices);
    auto* area = new DL_Area;
    area->SetVertices(v, kVertices, nullptr, 1);
    list->AddObject(area);
    area->UpdateBounds(true, true, true, true, true, true);
  }
  doc->ComputeBounds(true, false, true, true, false, false, false, false);
  return doc;
}

void Change(benchmark::State& state, bool fromAlbers)
{
  g_nonInteractive = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CPlotDoc> doc = MakeDocument();
    {
      CurrentDocScope scope(doc.get(), nullptr);
      if (fromAlbers && !ChangeMapProjection(ConterminousAlbers(), true, false))
        state.SkipWithError("the first change failed");
      state.ResumeTiming();
      if (!ChangeMapProjection(fromAlbers ? Utm() : ConterminousAlbers(), true, false))
        state.SkipWithError("the change failed");
      state.PauseTiming();
      ClearDocumentUndo(doc.get());
      doc.reset();
    }
    state.ResumeTiming();
  }
  state.counters["vertices"] = static_cast<double>(kAreas) * kVertices;
}

void GeographicToAlbers(benchmark::State& state) { Change(state, false); }
void AlbersToUtm(benchmark::State& state) { Change(state, true); }
BENCHMARK(GeographicToAlbers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AlbersToUtm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
