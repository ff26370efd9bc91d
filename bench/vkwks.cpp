// The worksheet engine: filling 1 000 000 rows × 20 columns with numbers
// through the engine table (target: under 2 s and 400 MB), sorting them by
// one column, and copying 100 000 × 20 cells between two sheets cell by cell
// as the clipboard does (target: under 2 s). Memory is the growth of the
// process's resident set while the sheet is held.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "vkwks/WksEngine.h"
#include "vkwks/testinput/WksTestInput.h"

namespace {

WksEngineTable g_table;
void* g_instance = nullptr;

void Start()
{
  if (g_instance)
    return;
  WksInitRecord init{};
  init.version = 7;
  init.applicationName = "bench";
  g_instance = wksInitialize(&init, &g_table);
}

long ResidentKb()
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n << 4); }

void Fill(HWND s, int rows, int cols)
{
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      double v = r * 0.5 + c;
      g_table.wksSetCell(s, r, c, &v, WKS_NUMBER);
    }
}

void BM_Fill1000000x20(benchmark::State& state)
{
  state.counters["target_ms"] = 2000;
  state.counters["target_MB"] = 400;
  Start();
  uintptr_t next = 100;
  double peak = 0;  // the first fill takes the memory; later fills reuse it
  for (auto _ : state) {
    HWND s = Window(next++);
    long before = ResidentKb();
    Fill(s, 1000000, 20);
    state.PauseTiming();
    peak = std::max(peak, (ResidentKb() - before) / 1024.0);
    state.counters["MB"] = peak;
    g_table.wksReleaseWindow(s);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 20000000LL);
}
BENCHMARK(BM_Fill1000000x20)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sort1000000x20(benchmark::State& state)
{
  Start();
  HWND s = Window(50);
  for (int c = 0; c < 20; ++c)
    for (int r = 0; r < 1000000; ++r) {
      double v = static_cast<double>((r * 7919LL + c) % 1000003);
      g_table.wksSetCell(s, r, c, &v, WKS_NUMBER);
    }
  int key = 0;
  BOOL descending = FALSE;
  for (auto _ : state) {
    WksRange all{0, 0, 999999, 19};
    descending = !descending;
    g_table.wksSortRange(s, &all, &key, &descending, 1);
  }
  g_table.wksReleaseWindow(s);
}
BENCHMARK(BM_Sort1000000x20)->Unit(benchmark::kMillisecond)->Iterations(2);

// Copies as the clipboard does: each value through a 256-byte buffer, then
// the cell's format when it has one of its own; first into the clipboard
// sheet (no undo there), then from it into the target inside one undoable
// "Paste" action.
void BM_CopyPaste100000x20(benchmark::State& state)
{
  state.counters["target_ms"] = 2000;
  Start();
  HWND src = Window(60);
  for (int c = 0; c < 20; ++c)
    for (int r = 0; r < 100000; ++r) {
      if (c % 4 == 3) {
        std::string t = "name " + std::to_string(r);
        g_table.wksSetCell(src, r, c, t.c_str(), WKS_TEXT);
      } else {
        double v = r + c * 0.25;
        g_table.wksSetCell(src, r, c, &v, WKS_NUMBER);
      }
    }
  uintptr_t next = 1000;
  for (auto _ : state) {
    HWND clip = Window(next++), dst = Window(next++);
    char buffer[256];
    for (HWND to : {clip, dst}) {
      HWND from = to == clip ? src : clip;
      if (to == dst)
        g_table.wksBeginAction(to, "Paste");
      for (int r = 0; r < 100000; ++r)
        for (int c = 0; c < 20; ++c) {
          int type = g_table.wksGetCell(from, r, c, buffer, sizeof buffer);
          g_table.wksSetCell(to, r, c, buffer, type);
          if (g_table.wksGetCellFormatSource(from, r, c) == WKS_SOURCE_CELL) {
            WksFormat f;
            g_table.wksGetCellFormat(from, r, c, &f);
            g_table.wksSetCellFormat(to, r, c, &f);
          }
        }
      if (to == dst)
        g_table.wksEndAction(to, TRUE);
    }
    state.PauseTiming();
    g_table.wksReleaseWindow(clip);
    g_table.wksReleaseWindow(dst);
    state.ResumeTiming();
  }
  g_table.wksReleaseWindow(src);
}
BENCHMARK(BM_CopyPaste100000x20)->Unit(benchmark::kMillisecond)->Iterations(2);

// Scrolling a window of 1 000 000 × 20 numbers to its last row and painting
// a screen of it (target: under 16 ms).
void BM_ScrollToLastRowAndPaint(benchmark::State& state)
{
  state.counters["target_ms"] = 16;
  Start();
  HWND sheet = Window(70);
  Fill(sheet, 1000000, 20);
  HWND view = Window(71);
  void* host = CreateGridHostForBench(view, 1280, 900);
  g_table.wksAttachWindow(sheet, view);
  bool bottom = false;
  for (auto _ : state) {
    bottom = !bottom;
    g_table.wksSetActiveCell(view, bottom ? 999999 : 0, bottom ? 19 : 0);
    g_table.wksScrollToActiveCell(view);
    PaintGridHost(host);
  }
  DestroyGridHost(host);
  g_table.wksReleaseWindow(sheet);
}
BENCHMARK(BM_ScrollToLastRowAndPaint)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
