// The projection conversion of a map as a user runs it, beside GDAL. Ours:
// Loxmere started off screen, a script run by "macrobench script.bas /x"
// imports a longitude/latitude shapefile with its .prj (10 000 and 100 000
// polygons of 100 vertices, bench/lonlat_shapefile.h) into a new map and converts the
// map to Albers (ConvertProjection); the time is the conversion's call and
// the script's next call, which is answered once the program has drawn the
// converted map in its window (the user's wait for the new map), both timed
// inside the script. The peers: GDAL's Python binding transforming every
// geometry of the same file to the same Albers (OGR's Transform, the read
// left out), and ogr2ogr -t_srs writing the file converted (a whole
// process: read, transform, write). Ours and the peers alternate within
// each iteration. Target: ours at most 1 x either peer. (Ten times the
// larger size does not fit in memory beside the peers.)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "lonlat_shapefile.h"
#include "../macrobench/host/tests/started_loxmere.h"

namespace {

constexpr int kVertices = 100;
const char kAlbers[] = "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +datum=WGS84 +units=m";

const char kScript[] = R"BAS(
Sub Main
  Dim app As Object, d As Object, l As Object, p As Object, t0 As Double, t1 As Double, t2 As Double
  Set app = GetObject(, "Loxmere.Application")
  Set d = app.Documents.Add
  Set l = d.Import("@F@.shp")
  Set p = d.CreateProjectionObject
  p.ProjectionType = 2
  p.CentralLat = 23
  p.CentralLon = -96
  p.LatOf1stPt = 29.5
  p.LatOf2ndPt = 45.5
  t0 = Timer
  d.ConvertProjection p, False
  t1 = Timer
  Set p = d.CopyDocProjection
  t2 = Timer
  Debug.Print "converted " & (t1 - t0) & " " & (t2 - t1) & " " & p.ProjectionType
  d.Close 2
End Sub
)BAS";

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// GDAL transforming every geometry of the file: the seconds of the
// transforms alone, negative when it cannot run.
double GdalTransformSeconds(const std::string& shp, int polygons)
{
  double s = -1;
  long long n = 0;
  const bool ran = besidepeer::RunPythonPeer(
      std::string("import time\n"
                  "from osgeo import ogr, osr\n"
                  "src=osr.SpatialReference(); src.ImportFromEPSG(4326)\n"
                  "src.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
                  "dst=osr.SpatialReference(); dst.ImportFromProj4('") +
          kAlbers +
          "')\n"
          "dst.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
          "ct=osr.CoordinateTransformation(src,dst)\n"
          "ds=ogr.Open('" +
          shp +
          "')\n"
          "gs=[f.GetGeometryRef().Clone() for f in ds.GetLayer(0)]\n"
          "t=time.perf_counter()\n"
          "ok=sum(1 for g in gs if g.Transform(ct)==0)\n"
          "print(time.perf_counter()-t,ok)",
      &s, &n);
  return ran && n == polygons ? s : -1;
}

// ogr2ogr converting the file into the folder given: its whole process's
// seconds, negative when it did not run.
double Ogr2ogrSeconds(const std::string& shp, const std::string& folder)
{
  const std::string out = folder + "/albers";
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  const std::string command = "ogr2ogr -f 'ESRI Shapefile' -t_srs '" + std::string(kAlbers) + "' '" + out + "' '" +
                              shp + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double s = Seconds(start);
  const bool made = std::filesystem::exists(out + "/" + std::filesystem::path(shp).filename().string());
  std::filesystem::remove_all(out, ec);
  return rc == 0 && made ? s : -1;
}

void BM_ConvertProjectionBesideGdal(benchmark::State& state)
{
  const int polygons = static_cast<int>(state.range(0));
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("lx_bench_reproject_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  const std::string base = folder + "/lonlat";
  lxbench::WriteLonLatShapefile(base, polygons, kVertices, true);
  {
    mbtest::StartedLoxmere loxmere(folder);
    if (!loxmere.Running()) {
      state.SkipWithError("Loxmere did not start");
      return;
    }
    const std::string text = mbtest::Replaced(kScript, "@F@", base);
    std::vector<double> ours, call, gdal, ogr;
    for (auto _ : state) {
      std::string printed;
      const int rc = loxmere.RunScript("reproject.bas", text, &printed);
      double convert = -1, next = -1;
      int type = -1;
      const size_t at = printed.find("converted ");
      if (rc != 0 || at == std::string::npos ||
          std::sscanf(printed.c_str() + at, "converted %lf %lf %d", &convert, &next, &type) != 3 || type != 2) {
        state.SkipWithError(("the script failed: " + printed).c_str());
        break;
      }
      const double g = GdalTransformSeconds(base + ".shp", polygons);
      const double o = Ogr2ogrSeconds(base + ".shp", folder);
      if (g < 0 || o < 0) {
        state.SkipWithError("GDAL did not run (scripts/setup --bench)");
        break;
      }
      ours.push_back(convert + next);
      call.push_back(convert);
      gdal.push_back(g);
      ogr.push_back(o);
      state.SetIterationTime(convert + next);
    }
    if (!ours.empty()) {
      besidepeer::Report(state, ours, gdal, "gdal", 1.0);
      state.counters["call_alone_min_ms"] = 1000 * besidepeer::Min(call);
      state.counters["call_alone_med_ms"] = 1000 * besidepeer::Median(call);
      state.counters["ogr2ogr_min_ms"] = 1000 * besidepeer::Min(ogr);
      state.counters["ogr2ogr_med_ms"] = 1000 * besidepeer::Median(ogr);
      state.counters["ratio_ogr2ogr_min"] = besidepeer::Min(ours) / besidepeer::Min(ogr);
      state.counters["ratio_ogr2ogr_med"] = besidepeer::Median(ours) / besidepeer::Median(ogr);
      state.counters["vertices"] = static_cast<double>(polygons) * kVertices;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ConvertProjectionBesideGdal)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
