// Worksheet files: opening and saving a CSV table of 1 000 000 rows × 20
// columns (18 of numbers, 2 of texts) through the worksheet library, the
// engine and its text filter, beside Python's csv module reading the same
// file (targets: open and save each under 4 s and at least as fast as
// Python's reader). The Python run is skipped when python3 is missing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "afx/Wnd.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "worksheet_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 20;

using wksbench::Start;

const fs::path& Folder()
{
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lx_bench_wks_files_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The table, written once.
const fs::path& Table()
{
  static const fs::path path = [] {
    fs::path p = Folder() / "table.csv";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::string line;
    for (int r = 0; r < kRows; ++r) {
      line.clear();
      for (int c = 0; c < kCols; ++c) {
        if (c)
          line += ',';
        if (c == 1 || c == 11)
          line += "\"Station " + std::to_string(r % 9973) + "\"";
        else
          line += std::to_string(r * 0.001 + c * 1.25);
      }
      line += "\r\n";
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

HWND Sheet(uintptr_t n) { return reinterpret_cast<HWND>(0xB0000 + (n << 4)); }

void BM_OpenCsv(benchmark::State& state)
{
  if (!Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const fs::path& table = Table();
  uintptr_t n = 0;
  for (auto _ : state) {
    HWND s = Sheet(++n);
    if (!ReadWorksheetIntoSheet(s, table.c_str(), "", kWksOpenNoProgress, WKS_FORMAT_CSV)) {
      state.SkipWithError("the table was not read");
      return;
    }
    state.PauseTiming();
    g_wks.engine.wksReleaseWindow(s);
    state.ResumeTiming();
  }
  state.counters["cells"] = double(kRows) * kCols;
}
BENCHMARK(BM_OpenCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SaveCsv(benchmark::State& state)
{
  if (!Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  HWND s = Sheet(999);
  if (!ReadWorksheetIntoSheet(s, Table().c_str(), "", kWksOpenNoProgress, WKS_FORMAT_CSV)) {
    state.SkipWithError("the table was not read");
    return;
  }
  fs::path out = Folder() / "saved.csv";
  for (auto _ : state) {
    if (!SaveWorksheetFile(s, out.c_str(), WKS_FORMAT_CSV, "")) {
      state.SkipWithError("the table was not saved");
      return;
    }
  }
  g_wks.engine.wksReleaseWindow(s);
}
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The peer: Python's csv module reading the same file into lists of rows.
void BM_PythonCsvRead(benchmark::State& state)
{
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) {
    state.SkipWithError("python3 is not installed");
    return;
  }
  const fs::path& table = Table();
  std::string cmd = "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=''))); "
                    "assert len(rows)==" + std::to_string(kRows) + "\" " + table.string();
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("python3 failed");
      return;
    }
  }
}
BENCHMARK(BM_PythonCsvRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
