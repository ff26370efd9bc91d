// The whole choropleth beside QGIS and mapnik: a longitude/latitude
// shapefile of 100 000 areas with its .prj imported, its VALUE column put in
// 5 classes and the map rendered into a PNG. Ours: "macrobench script.bas /x"
// attached to Loxmere started off screen, the script adding a document of
// the page size that exports at about 2000 x 1500, importing the file,
// loading its table, making a hatch map of the column in 5 classes and
// exporting the PNG. The peers (bench/choropleth_peers.py, python3-qgis and
// python3-mapnik from scripts/setup --bench) load the same file, classify
// the same column in 5 classes of equal number and render it, filled and
// outlined, into a PNG of the size ours exported. Ours is timed as the whole
// script process (Macrobench's start included); each peer from its layer's
// load to its PNG written (the interpreter's start, its imports and QGIS's
// own start left out); the three alternate within each iteration. Targets:
// ours at most 0.5 of QGIS and at most 1 of mapnik.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "lonlat_shapefile.h"
#include "../macrobench/host/tests/started_loxmere.h"

namespace {

const char kScript[] = R"BAS(
Sub Main
  Dim app As Object, d As Object, l As Object, m As Object, made As Integer
  Set app = GetObject(, "Loxmere.Application")
  Set d = app.Documents.Add
  d.PageUnits = 1
  d.PageSetup.Width = @W@
  d.PageSetup.Height = @H@
  Set l = d.Import("@F@.shp")
  l.LoadDataFile "@F@.dbf"
  Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=2, NumClasses:=5)
  If d.Export("@O@/ours.png") Then made = 1
  d.Close 2
  Debug.Print "made " & made
End Sub
)BAS";

using besidepeer::PngSize;
using besidepeer::Seconds;

// One peer's map: its own seconds (negative when it did not run).
double PeerMap(const char* mode, const std::string& shp, int width, int height, const std::string& out)
{
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = python + " " LX_SOURCE_DIR "/bench/choropleth_peers.py " + mode + " " + shp + " " +
                              std::to_string(width) + " " + std::to_string(height) + " " + out + " 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  double seconds = -1;
  int classes = 0;
  const bool read = p && std::fscanf(p, "%lf %d", &seconds, &classes) == 2;
  const bool ran = p && ::pclose(p) == 0;
  return read && ran && classes == 5 ? seconds : -1;
}

void BM_ChoroplethBesideQgisAndMapnik(benchmark::State& state)
{
  const int polygons = static_cast<int>(state.range(0));
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("lx_bench_choropleth_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  const std::string base = folder + "/areas";
  lxbench::WriteLonLatShapefile(base, polygons, 100, true);
  {
    mbtest::StartedLoxmere loxmere(folder);
    if (!loxmere.Running()) {
      state.SkipWithError("Loxmere did not start");
      return;
    }
    // the page (inches) that exports at about 2000 x 1500 on a 96 dpi screen
    std::string text = mbtest::Replaced(kScript, "@F@", base);
    text = mbtest::Replaced(text, "@O@", folder);
    text = mbtest::Replaced(text, "@W@", "20.8333");
    text = mbtest::Replaced(text, "@H@", "15.625");
    std::vector<double> ours, qgis, mapnik;
    for (auto _ : state) {
      std::string printed;
      const auto start = std::chrono::steady_clock::now();
      const int rc = loxmere.RunScript("choropleth.bas", text, &printed);
      const double s = Seconds(start);
      int width = 0, height = 0;
      if (rc != 0 || printed.find("made 1") == std::string::npos || !PngSize(folder + "/ours.png", &width, &height)) {
        state.SkipWithError(("the script failed: " + printed).c_str());
        break;
      }
      const double q = PeerMap("qgis", base + ".shp", width, height, folder + "/qgis.png");
      const double m = PeerMap("mapnik", base + ".shp", width, height, folder + "/mapnik.png");
      if (q < 0 || m < 0) {
        state.SkipWithError("python3-qgis or python3-mapnik did not run (scripts/setup --bench)");
        break;
      }
      ours.push_back(s);
      qgis.push_back(q);
      mapnik.push_back(m);
      state.counters["png_width"] = width;
      state.counters["png_height"] = height;
      state.SetIterationTime(s);
    }
    besidepeer::Report(state, ours, qgis, "qgis", 0.5);
    if (!mapnik.empty()) {
      state.counters["mapnik_min_ms"] = 1000 * besidepeer::Min(mapnik);
      state.counters["mapnik_med_ms"] = 1000 * besidepeer::Median(mapnik);
      state.counters["ratio_mapnik_min"] = besidepeer::Min(ours) / besidepeer::Min(mapnik);
      state.counters["ratio_mapnik_med"] = besidepeer::Median(ours) / besidepeer::Median(mapnik);
      state.counters["target_ratio_mapnik"] = 1.0;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ChoroplethBesideQgisAndMapnik)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
