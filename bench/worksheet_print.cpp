// Printing a worksheet of 100 Letter pages to a PDF file through the
// worksheet library's print job and the engine's page drawing (target under
// 10 s): six columns of one inch, rows of a quarter inch, headings and
// gridlines, the default header and footer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "afx/CommonDialogs.h"
#include "win/memory.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"
#include "worksheet/WksPrinting.h"
#include "worksheet_support.h"

namespace {

std::string g_last;
void Remember(const char* status) { g_last = status; }

void BM_PrintHundredPagesToPdf(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const WksEngineTable& e = g_wks.engine;
  HWND s = reinterpret_cast<HWND>(0x7800000);
  // 1 inch margins: 6.5 × 9 inches; the heading row takes one row of 35
  const int rows = 100 * 35, cols = 6;
  for (int c = 0; c < cols; ++c)
    e.wksSetColumnWidth(s, c, 1440 - 60);
  e.wksSetDefaultRowHeight(s, 360);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (c == 1) {
        std::string t = "Pine Creek " + std::to_string(r);
        e.wksSetCell(s, r, c, t.c_str(), WKS_TEXT);
      } else {
        double v = r * 10.25 + c;
        e.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
    }
  const std::string pdf = (std::filesystem::temp_directory_path() / "lx-bench-wks-print.pdf").string();
  HGLOBAL names = AfxMakeDevNames("Print to PDF", false);
  HGLOBAL mode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
  SetWksPrintStatusObserver(Remember);
  for (auto _ : state) {
    WksPrintJob job;
    job.hDevNames = names;
    job.hDevMode = mode;
    job.outputFile = pdf.c_str();
    job.documentName = "bench";
    job.lastPage = 65534;
    job.jobFlags = WKS_JOB_GRIDLINES | WKS_JOB_ROW_HEADINGS | WKS_JOB_COLUMN_HEADINGS | WKS_JOB_COLOUR;
    job.leftMargin = job.topMargin = job.rightMargin = job.bottomMargin = 254;
    job.headerMargin = job.footerMargin = 127;
    std::snprintf(job.header, sizeof job.header, "<&><F>");
    std::snprintf(job.footer, sizeof job.footer, "<T><&><D><&>Page <P> of <C>");
    if (!RunWksPrintJob(s, nullptr, &job))
      state.SkipWithError("the print job failed");
  }
  SetWksPrintStatusObserver(nullptr);
  state.SetLabel(g_last);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
  std::filesystem::remove(pdf);
  GlobalFree(names);
  GlobalFree(mode);
  e.wksClearSheet(s);
}
BENCHMARK(BM_PrintHundredPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
