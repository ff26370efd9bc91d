// Geocoding over the street data of bench/make_streets.py (50 counties,
// 1 000 000 address ranges): converting the 50 street sources (target:
// under 5 s), batch geocoding 100 000 addresses with the worksheet writes
// (target: at least 25 000 a second on one core), and 1 000 addresses
// against a county of 20 000 segments from the vendor's segment files and
// from a street shapefile (target: under 2 s each), and a street layer of
// 200 000 curves from 20 county street files (target: under 2 s). The data are made once
// in $LX_GEOCODING_BENCH_DIR (default /tmp/lx_geocoding_bench).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/DataFiles.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geocoding/StreetMap.h"
#include "objects/DisplayList.h"
#include "core/Messages.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeMatch.h"
#include "geocoding/StreetConvert.h"

namespace fs = std::filesystem;

namespace {

// Prepares the street data once per process, then times conversion, geocoding and street layer
// building over it. The three geocoding benchmarks go through Run, which differs only in source
// type, folder and address list. The .STR files that Convert writes are the input of both the type
// 0 geocoding and the street layer, so those two convert first, untimed, when the files are not
// there. Benchmarks run in the order of their registration, which is why neither can count on the
// conversion benchmark having run before it.
std::string DataDir() {
  const char* d = std::getenv("LX_GEOCODING_BENCH_DIR");
  return d ? d : "/tmp/lx_geocoding_bench";
}

bool Prepare() {
  // The static initializer runs on the first call only. A failure is remembered too, so later
  // benchmarks skip at once instead of starting the script again.
  static bool ok = [] {
    std::string dir = DataDir();
    // This one file answers for the whole data set; the script is not run again while it exists.
    if (!fs::exists(dir + "/vendor_addresses.txt")) {
      // the system's Python, which has python3-numpy
      std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
      std::string cmd = python + " " LX_SOURCE_DIR "/bench/make_streets.py '" + dir + "' >/dev/null";
      if (std::system(cmd.c_str()) != 0) return false;
    }
    // the program's lists through the data-file search, messages to the log only
    ::setenv("LX_APPDATA_DIR", (dir + "/user").c_str(), 1);
    // The data folder may have been looked up before the variable was set, so the cached answer
    // must go before the copy below asks for a path.
    ResetDataFolderCache();
    fs::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/STREET.ABB", std::string(GetUserDataFilePath("STREET.ABB")),
                  fs::copy_options::overwrite_existing);
    g_errFlags = ERRF_LOG | 1;
    return true;
  }();
  return ok;
}

// Builds a list in the form of a multiple-selection file dialog: the folder, then the bare file
// names, each ended by a NUL, with one more NUL closing the list. Two files a and b give
// "folder\0a\0b\0\0", so the string must be passed on with its length and not as a C string.
std::string SourceList() {
  std::string list = DataDir() + "/gbs";
  list += '\0';
  for (auto& e : fs::directory_iterator(DataDir() + "/gbs")) {
    list += e.path().filename().string();
    list += '\0';
  }
  return list + '\0';
}

bool Convert() {
  // Removed so that each conversion starts without the file left by the one before.
  fs::remove(DataDir() + "/ZIPFIPS.dat");
  CGeocoder rules;
  rules.LoadStreetAbbreviations(false);
  rules.m_streetTypePath = DataDir() + "/STREETTYPE.ABB";
  return ConvertStreetSourceFilesWith(rules, SourceList());
}

std::unique_ptr<GeocodeCells> Csv(const std::string& path) {
  std::string text;
  ReadWholeTextFile(path, &text);
  auto cells = std::make_unique<MemoryCells>();
  cells->LoadCsv(text);
  return cells;
}

// Row 0 holds the heading and the addresses follow from row 1, all in column 0. Columns 1 to 3
// stay free for the longitude, latitude and result that Run asks for.
void LoadSheet(MemoryCells& sheet, const std::string& file) {
  std::ifstream in(DataDir() + "/" + file);
  std::string line;
  int row = 0;
  sheet.SetText(row++, 0, "Address");
  while (std::getline(in, line)) sheet.SetText(row++, 0, line);
}

void Run(benchmark::State& state, int source, const std::string& folder, const std::string& addresses) {
  if (!Prepare()) {
    state.SkipWithError("bench/make_streets.py failed");
    return;
  }
  // One county's file is taken as the sign that the conversion has been done.
  if (source == 0 && !fs::exists(DataDir() + "/STR/17001.STR") && !Convert()) {
    state.SkipWithError("conversion failed");
    return;
  }
  SetZipLookupTables(Csv(DataDir() + "/ExtendedZIP5.CSV"), Csv(DataDir() + "/AlternateFIPS4ZIP.CSV"));
  GeocodeSettings s;
  s.sourceType = source;
  s.dataFolder = DataDir() + "/" + folder;
  s.writeResultText = true;
  s.interactive = false;
  s.longitudeColumn = 1;
  s.latitudeColumn = 2;
  s.resultColumn = 3;
  long rows = 0;
  GeocodeCounters counters;
  for (auto _ : state) {
    state.PauseTiming();
    // Geocoding writes into the sheet, so each pass gets a fresh one and a reset ZIP row hint;
    // otherwise later passes would start from the results of earlier ones. The loading is kept out
    // of the time.
    MemoryCells sheet;
    LoadSheet(sheet, addresses);
    ResetZipRowHint();
    state.ResumeTiming();
    std::string report;
    if (!GeocodeRecords(s, &sheet, &report, &counters)) {
      state.SkipWithError("geocoding failed");
      return;
    }
    // Summed over all passes for the rate per second, while the counters reported below are read
    // once, as they stand after the last pass.
    rows += counters.Total();
  }
  state.SetItemsProcessed(rows);
  state.counters["exact"] = counters.exact;
  state.counters["approximated"] = counters.approximated;
  state.counters["no_street"] = counters.noStreet;
  state.counters["no_match"] = counters.noMatch + counters.noExactMatch;
  state.counters["records"] = counters.Total();
}

void BM_ConvertStreetSources(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("bench/make_streets.py failed");
    return;
  }
  for (auto _ : state)
    if (!Convert()) state.SkipWithError("conversion failed");
  state.SetItemsProcessed(state.iterations() * 1000000);  // address ranges
}

void BM_BatchGeocodeStreetFiles(benchmark::State& state) { Run(state, 0, "STR", "addresses.txt"); }
void BM_VendorSegmentCounty(benchmark::State& state) { Run(state, 1, "Vendor", "vendor_addresses.txt"); }
void BM_ShapefileCounty(benchmark::State& state) { Run(state, 2, "Shp", "vendor_addresses.txt"); }

void BM_StreetMapLayer(benchmark::State& state) {
  if (!Prepare() || (!fs::exists(DataDir() + "/STR/17001.STR") && !Convert())) {
    state.SkipWithError("no street files");
    return;
  }
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(DataDir() + "/STR"))
    if (e.path().extension() == ".STR") files.push_back(e.path().string());
  // Directory order is unspecified, so the names are sorted before cutting to 20; each run then
  // takes the same files. The minimum keeps resize from adding empty names when there are fewer.
  std::sort(files.begin(), files.end());
  files.resize(std::min<size_t>(files.size(), 20));
  const int choices[5] = {0, 1, 2, 3, 4};
  long curves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CPlotDoc>();
    if (!doc->GetActiveLayer()) doc->m_layers.AddLayer(nullptr, true);
    auto scope = std::make_unique<CurrentDocScope>(doc.get(), nullptr);
    std::vector<RoadClassStyle> styles;
    LoadStreetMapStyles(doc.get(), &styles);
    SortStreetMapStyles(&styles);
    state.ResumeTiming();
    // The second argument is false for the first file and true for those after it.
    for (size_t i = 0; i < files.size(); ++i)
      if (!BuildStreetMapLayer(files[i], i > 0, choices, styles, false, {})) {
        state.SkipWithError("build failed");
        return;
      }
    state.PauseTiming();
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    long n = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (list->GetNextObject(pos)->m_kind == DOK_CURVE) ++n;
    curves = n;
    // The scope refers to the document, so it goes first.
    scope.reset();
    doc.reset();
    // The timer must be running again when the loop takes its next step or ends.
    state.ResumeTiming();
  }
  state.counters["curves"] = static_cast<double>(curves);
}

}  // namespace

BENCHMARK(BM_StreetMapLayer)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ConvertStreetSources)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_BatchGeocodeStreetFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VendorSegmentCounty)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShapefileCounty)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
