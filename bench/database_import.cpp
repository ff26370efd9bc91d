// Database import through ODBC: 1 000 000 rows of a SQLite file (an integer,
// a real, a text and a date each) read through the data-access layer, and
// imported into a worksheet by the database import (target: under 5 s).
// The sqlite3 program reading the same rows is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataaccess/Ado.h"
#include "worksheet/WksDatabase.h"
#include "worksheet_support.h"

namespace {

constexpr int kRows = 1000000;

const std::string& Database()
{
  static std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "lx_bench_million.db").string();
    std::filesystem::remove(p);
    std::string cmd = "sqlite3 " + p +
                      " \"CREATE TABLE t (id INTEGER, x DOUBLE, name TEXT, day DATE);"
                      " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kRows) +
                      ") INSERT INTO t SELECT i, i * 0.5, 'name ' || i, date('2000-01-01', '+' || (i % 9000) || ' days')"
                      " FROM n;\"";
    if (std::system(cmd.c_str()) != 0)
      p.clear();
    return p;
  }();
  return path;
}

void BM_OdbcRecordset1M(benchmark::State& state)
{
  if (Database().empty())
    return state.SkipWithError("sqlite3 could not build the database");
  for (auto _ : state) {
    dataaccess::Connection c;
    c.Open(dataaccess::SqliteConnectionString(Database()), "", "", 0);
    dataaccess::Recordset rs;
    rs.Open(dataaccess::Command{&c, "SELECT * FROM t"}, dataaccess::adOpenStatic, dataaccess::adLockBatchOptimistic,
            dataaccess::adCmdUnknown);
    long n = 0;
    double sum = 0;
    while (!rs.IsEOF()) {
      sum += rs.GetFields().Item(1).Value.dblVal;
      ++n;
      rs.MoveNext();
    }
    if (n != kRows)
      state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_OdbcRecordset1M)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OdbcImportIntoSheet1M(benchmark::State& state)
{
  if (Database().empty())
    return state.SkipWithError("sqlite3 could not build the database");
  if (!wksbench::Start())
    return state.SkipWithError("the worksheet engine did not start");
  uintptr_t next = 0x51000;
  for (auto _ : state) {
    HWND sheet = reinterpret_cast<HWND>(next += 16);
    if (!ImportDatabaseQuery(sheet, 0, 0, true, dataaccess::SqliteConnectionString(Database()).c_str(),
                             "SELECT * FROM t"))
      state.SkipWithError("the import failed");
  }
}
BENCHMARK(BM_OdbcImportIntoSheet1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the sqlite3 program reading every row.
void BM_Sqlite3Program1M(benchmark::State& state)
{
  if (Database().empty())
    return state.SkipWithError("sqlite3 could not build the database");
  for (auto _ : state)
    if (std::system(("sqlite3 " + Database() + " 'SELECT * FROM t' > /dev/null").c_str()) != 0)
      state.SkipWithError("sqlite3 failed");
}
BENCHMARK(BM_Sqlite3Program1M)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
