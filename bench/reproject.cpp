// Reprojection of a map document: 100 000 areas of 50 vertices each, spread
// over the conterminous United States, from longitude/latitude to Albers
// (one pass) and from Albers to UTM (two passes: the inverse with the datum
// step, then the forward), each as the one undo step of ChangeMapProjection.
// The target: under 4 s.
//
// GeographicToAlbersBesideGdal times the first change beside GDAL's
// CoordinateTransformation (python3-gdal, installed by scripts/setup
// --bench) projecting the same 5 000 000 points, alternating; the target is
// at most the peer's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "AlbersProjection.h"
#include "beside_peer.h"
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

// GDAL projecting the same points from longitude/latitude to the same
// Albers: the seconds of TransformPoints alone, negative when it cannot run.
double GdalTransformSeconds()
{
  const std::string v = std::to_string(kVertices - 1);
  double s = -1;
  long long n = 0;
  const bool ran = besidepeer::RunPythonPeer(
      "import time, math\n"
      "from osgeo import osr\n"
      "src=osr.SpatialReference(); src.ImportFromEPSG(4326)\n"
      "src.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
      "dst=osr.SpatialReference(); dst.ImportFromProj4('+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 "
      "+datum=WGS84 +units=m')\n"
      "dst.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
      "ct=osr.CoordinateTransformation(src,dst)\n"
      "pts=[]\n"
      "for i in range(" + std::to_string(kAreas) + "):\n"
      "  cx=-124+(i%500)*0.116; cy=25+(i//500)*0.12\n"
      "  ring=[(cx+0.05*math.cos(-2*math.pi*k/" + v + "),cy+0.05*math.sin(-2*math.pi*k/" + v +
          ")) for k in range(" + v + ")]\n"
      "  pts+=ring+[ring[0]]\n"
      "t=time.perf_counter()\n"
      "out=ct.TransformPoints(pts)\n"
      "print(time.perf_counter()-t,len(out))",
      &s, &n);
  return ran && n == static_cast<long long>(kAreas) * kVertices ? s : -1;
}

void GeographicToAlbersBesideGdal(benchmark::State& state)
{
  g_nonInteractive = 1;
  std::vector<double> ours, peer;
  for (auto _ : state) {
    std::unique_ptr<CPlotDoc> doc = MakeDocument();
    double s = -1;
    {
      CurrentDocScope scope(doc.get(), nullptr);
      const auto start = std::chrono::steady_clock::now();
      const bool ok = ChangeMapProjection(ConterminousAlbers(), true, false);
      s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok)
        s = -1;
      ClearDocumentUndo(doc.get());
      doc.reset();
    }
    const double g = GdalTransformSeconds();
    if (s < 0 || g < 0) {
      state.SkipWithError(s < 0 ? "the change failed" : "python3-gdal did not run (scripts/setup --bench)");
      return;
    }
    ours.push_back(s);
    peer.push_back(g);
    state.SetIterationTime(s);
  }
  state.counters["vertices"] = static_cast<double>(kAreas) * kVertices;
  besidepeer::Report(state, ours, peer, "gdal", 1);
}
BENCHMARK(GeographicToAlbersBesideGdal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
