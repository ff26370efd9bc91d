// Database tables as layer data: 1 000 000 rows of 5 columns of a SQLite
// file read through the data-access library (libvkda.so, over ODBC) into a
// worksheet (target: under 5 s). The sqlite3 program's CSV export of the
// same rows is measured beside it.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataaccess/VkdInterface.h"
#include "link/DatabaseLayers.h"
#include "worksheet_support.h"

namespace {

// Times the loading of a SQLite table into a worksheet through a library opened at run time, with
// a CSV export by sqlite3 as the yardstick. Database builds the file once, and StartLibrary fills
// g_fns and g_session; both must have succeeded before the timed loop, which calls through that
// table. Each pass opens the data source, loads table t into a new sheet and closes the source
// again.
constexpr int kRows = 1000000;

const std::string& Database()
{
  // Built on the first call only. A file left by an earlier run is removed first, since CREATE
  // TABLE fails if t exists; a failed build leaves the path empty, which callers test.
  static std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "lx_bench_layer_million.db").string();
    std::filesystem::remove(p);
    std::string cmd = "sqlite3 " + p +
                      " \"CREATE TABLE t (PID TEXT, name TEXT, x DOUBLE, n INTEGER, y DOUBLE);"
                      " WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                      std::to_string(kRows) +
                      ") INSERT INTO t SELECT 'P' || i, 'name ' || i, i * 0.5, i % 1000, i / 7.0 FROM s;\"";
    if (std::system(cmd.c_str()) != 0)
      p.clear();
    return p;
  }();
  return path;
}

DataAccessFns g_fns{};
void* g_session = nullptr;

bool StartLibrary()
{
  // A session that is already open is kept, so a repeated call does not load the library twice.
  if (g_session)
    return true;
  // RTLD_NOW resolves every symbol here, so an incomplete library fails at once and not in
  // mid-run. The module stays open because g_fns points into it.
  void* module = dlopen(LX_VKDA_FILE, RTLD_NOW | RTLD_LOCAL);
  auto info = module ? reinterpret_cast<VkdInfoFn>(dlsym(module, "VKD_INFO")) : nullptr;
  DataAccessInfo v3{3, 0};
  if (!info || !info(&v3, &g_fns))
    return false;
  DataAccessStart start;
  g_session = g_fns.open(&start);
  SetDatabaseLibrary(g_session, &g_fns);
  return g_session != nullptr;
}

void BM_DatabaseTableIntoSheet1Mx5(benchmark::State& state)
{
  if (Database().empty())
    return state.SkipWithError("sqlite3 could not build the database");
  if (!wksbench::Start() || !StartLibrary())
    return state.SkipWithError("the worksheet engine or the data-access library did not start");
  SetDatabaseStatusSink([](const char*) {});
  uintptr_t next = 0x61000;
  for (auto _ : state) {
    int32_t c = 0, d = 0;
    if (g_fns.openDataSource(nullptr, g_session, &c, &d, Database().c_str()) != 1)
      return state.SkipWithError("the data source did not open");
    // Sheet handles are made-up numbers 16 apart, beginning at 0x61010, so each pass fills a
    // different sheet.
    HWND sheet = reinterpret_cast<HWND>(next += 16);
    // The row count is compared as well, so a load that stops early is not reported as a fast one.
    if (!LoadDatabaseTableIntoSheet(nullptr, c, d, "t", sheet, false, 0) || GetDatabaseRowCounter() != kRows)
      state.SkipWithError("the load failed");
    g_fns.closeDataSource(g_session, &c, &d);
  }
}
BENCHMARK(BM_DatabaseTableIntoSheet1Mx5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the sqlite3 program exporting every row as CSV.
void BM_Sqlite3CsvExport1Mx5(benchmark::State& state)
{
  if (Database().empty())
    return state.SkipWithError("sqlite3 could not build the database");
  for (auto _ : state)
    if (std::system(("sqlite3 -csv " + Database() + " 'SELECT * FROM t' > /dev/null").c_str()) != 0)
      state.SkipWithError("sqlite3 failed");
}
BENCHMARK(BM_Sqlite3CsvExport1Mx5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
