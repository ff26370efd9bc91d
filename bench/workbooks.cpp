// Workbook codecs: a sheet of 100 000 rows by 20 columns (numbers, texts
// and dates) written and read as .xlsx.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "xlsx/XlsxCodec.h"

namespace {

// Times writing and reading one generated workbook through a temporary .xlsx file that both
// benchmarks share. The write benchmark leaves its file behind; the read benchmark uses it, or
// makes it first when run alone, and deletes it at the end. Building the workbook stays outside
// the timed loops.
wkstable::Workbook BigBook()
{
  wkstable::Workbook book;
  book.sheets.emplace_back();
  auto& s = book.sheets[0];
  s.name = "Data";
  s.Reserve(100000);
  for (int r = 0; r < 100000; ++r)
    for (int c = 0; c < 20; ++c) {
      // Columns 1, 6, 11 and 16 hold texts, 4, 9, 14 and 19 dates, the other twelve numbers; the
      // date values cycle from 40000 to 42999.
      if (c % 5 == 1)
        s.Set(r, c, wkstable::Cell::Txt("row " + std::to_string(r) + ", col " + std::to_string(c)));
      else if (c % 5 == 4)
        s.Set(r, c, wkstable::Cell::Dat(40000 + r % 3000));
      else
        s.Set(r, c, wkstable::Cell::Num(r * 0.25 + c));
    }
  return book;
}

std::string BenchPath() { return (std::filesystem::temp_directory_path() / "lx_bench_workbook.xlsx").string(); }

void BM_XlsxWrite100kx20(benchmark::State& state)
{
  wkstable::Workbook book = BigBook();
  std::string error;
  for (auto _ : state)
    if (!xlsxcodec::WriteXlsx(BenchPath(), book, error))
      state.SkipWithError(error.c_str());
}
BENCHMARK(BM_XlsxWrite100kx20)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XlsxRead100kx20(benchmark::State& state)
{
  std::string error;
  if (!std::filesystem::exists(BenchPath()))
    xlsxcodec::WriteXlsx(BenchPath(), BigBook(), error);
  for (auto _ : state) {
    // A new workbook for each pass, so its destruction is timed too.
    wkstable::Workbook book;
    if (!xlsxcodec::ReadXlsx(BenchPath(), book, error) || book.sheets[0].RowCount() != 100000)
      state.SkipWithError("read failed");
  }
  std::remove(BenchPath().c_str());
}
BENCHMARK(BM_XlsxRead100kx20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
