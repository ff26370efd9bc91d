// A script of 10 hatch maps beside python3 with shapely and PIL making the
// same maps. Ours: "macrobench script.bas /x" attached to Loxmere started off
// screen; for each map the script imports the states' boundary file, loads
// its table, makes a hatch map of the area column in 5 classes, exports the
// map as PNG and closes the document. The peer (bench/hatch_maps_peer.py)
// reads the same files, makes shapely polygons of the rings, puts the same
// column in 5 classes of equal number and draws each state with PIL on a
// picture of the size ours exported, saved as PNG. Each side is timed as a
// whole process (the script runner's start and the interpreter's with its
// imports included), the two alternating in each iteration. Target: ours at
// most 1 × the peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "../macrobench/host/tests/started_loxmere.h"

namespace {

constexpr int kMaps = 10;

const char kScript[] = R"BAS(
Sub Main
  Dim app As Object, d As Object, l As Object, m As Object, i As Integer, made As Integer
  Set app = GetObject(, "Loxmere.Application")
  For i = 1 To @N@
    Set d = app.Documents.Add
    Set l = d.Import("@S@/us_states.shp")
    l.LoadDataFile "@S@/us_states.csv"
    Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
    If d.Export("@O@/map" & i & ".png") Then made = made + 1
    d.Close 2
  Next i
  Debug.Print "made " & made
End Sub
)BAS";

using besidepeer::PngSize;
using besidepeer::Seconds;

void BM_TenHatchMapsBesidePythonShapelyPil(benchmark::State& state)
{
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("lx_bench_hatch_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  {
    mbtest::StartedLoxmere loxmere(folder);
    if (!loxmere.Running()) {
      state.SkipWithError("Loxmere did not start");
      return;
    }
    const std::string samples = LX_SOURCE_DIR "/samples";
    std::string text = mbtest::Replaced(kScript, "@S@", samples);
    text = mbtest::Replaced(text, "@O@", folder);
    text = mbtest::Replaced(text, "@N@", std::to_string(kMaps));
    std::vector<double> ours, peer;
    for (auto _ : state) {
      std::string printed;
      auto start = std::chrono::steady_clock::now();
      const int rc = loxmere.RunScript("maps.bas", text, &printed);
      const double s = Seconds(start);
      int width = 0, height = 0;
      if (rc != 0 || printed.find("made " + std::to_string(kMaps)) == std::string::npos ||
          !PngSize(folder + "/map1.png", &width, &height)) {
        state.SkipWithError(("the script failed: " + printed).c_str());
        break;
      }
      const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
      const std::string command = python + " " LX_SOURCE_DIR "/bench/hatch_maps_peer.py " + samples +
                                  "/us_states.shp " + samples + "/us_states.dbf " + samples + "/us_states.csv " +
                                  std::to_string(width) + " " + std::to_string(height) + " " +
                                  std::to_string(kMaps) + " " + folder + " 2>&1";
      start = std::chrono::steady_clock::now();
      std::FILE* p = ::popen(command.c_str(), "r");
      double inside = -1;
      int made = 0;
      const bool read = p && std::fscanf(p, "%lf %d", &inside, &made) == 2;
      const bool ran = p && ::pclose(p) == 0;
      const double py = Seconds(start);
      if (!read || !ran || made != kMaps) {
        state.SkipWithError("python3 with shapely and PIL did not run (scripts/setup --bench)");
        break;
      }
      ours.push_back(s);
      peer.push_back(py);
      state.counters["png_width"] = width;
      state.counters["png_height"] = height;
      state.counters["peer_maps_alone_ms"] = 1000 * inside;
      state.SetIterationTime(s);
    }
    besidepeer::Report(state, ours, peer, "python", 1.0);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_TenHatchMapsBesidePythonShapelyPil)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
