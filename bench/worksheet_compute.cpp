// Sorting and statistics through the worksheet library over the engine:
// sorting 1 000 000 rows × 20 columns by two keys (target under 3 s), and
// every statistic of a column of 1 000 000 numbers (target under 0.5 s),
// and the transform "C = A * 2 + B" over 1 000 000 rows with each
// evaluator (target under 1 s each), and a Find of an absent text over
// 1 000 000 × 20 (target under 4 s).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "afx/Wnd.h"
#include "worksheet/WksFindReplace.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatistics.h"
#include "worksheet/WksTransform.h"
#include "worksheet/WksTransformCommand.h"
#include "worksheet_support.h"

namespace {

// Times sorting, statistics, transforms and searching on sheets filled directly through the
// engine. Each benchmark starts the library, fills its sheets outside the timing and then calls
// the worksheet function under test. Sheets are told apart by made-up window handles, and the
// numbers passed here do not overlap between benchmarks. Settings changed for a run, the evaluator
// flag and the message box hook, are global and are put back afterwards.
HWND Handle(uintptr_t n) { return reinterpret_cast<HWND>(0x7000000 + (n << 4)); }

// Keys in columns 0 (100 distinct numbers) and 1 (random numbers); the
// other columns hold numbers and, every fourth, texts.
void Fill(HWND s, int rows, int cols, unsigned seed)
{
  // A fixed seed gives the same rows on every run, which keeps timings comparable.
  std::mt19937 rng(seed);
  const WksEngineTable& e = g_wks.engine;
  for (int r = 0; r < rows; ++r) {
    // With 1 000 000 rows about 10 000 share each first key, so the second key decides much of the
    // order.
    double k0 = static_cast<double>(rng() % 100), k1 = static_cast<double>(rng() % 1000000);
    e.wksSetCell(s, r, 0, &k0, WKS_NUMBER);
    e.wksSetCell(s, r, 1, &k1, WKS_NUMBER);
  }
  for (int c = 2; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      if (c % 4 == 3) {
        std::string t = "name " + std::to_string(r);
        e.wksSetCell(s, r, c, t.c_str(), WKS_TEXT);
      } else {
        double v = r + c * 0.25;
        e.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
    }
}

void BM_SortTwoKeys(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0)), cols = 20;
  uintptr_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HWND s = Handle(++n);
    // Every pass sorts a newly filled sheet, because sorting the previous one again would time
    // data already in order.
    Fill(s, rows, cols, static_cast<unsigned>(n));
    state.ResumeTiming();
    // Column 0 ascending, then column 1 descending; -1 leaves the third key unused.
    if (!SortWorksheetRange(s, 0, 0, rows - 1, cols - 1, 0, 1, -1, WKS_SORT_KEY2_DESCENDING))
      state.SkipWithError("the sort failed");
    // Clearing stays out of the timing and drops the 20 000 000 cells before the next fill.
    state.PauseTiming();
    g_wks.engine.wksClearSheet(s);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortTwoKeys)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AllStatistics(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  HWND s = Handle(999);
  std::mt19937 rng(5);
  std::normal_distribution<double> normal(50, 10);
  for (int r = 0; r < rows; ++r) {
    double v = normal(rng);
    g_wks.engine.wksSetCell(s, r, 0, &v, WKS_NUMBER);
  }
  WksColumnStatistics st(s, 0, 0, rows - 1);
  for (auto _ : state) {
    // The mask sets the lowest 27 bits, asking for all the statistics in one call.
    if (!st.Compute(0x07FFFFFF))
      state.SkipWithError("the statistics failed");
    benchmark::DoNotOptimize(st.Item(21).value);
  }
}
BENCHMARK(BM_AllStatistics)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Transform(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const int rows = 1000000;
  // Argument 0 runs the numbers-only evaluator and 1 the typed one; each has its own sheet, 2000
  // or 2001.
  g_wks.davere2 = state.range(0) != 0;
  HWND s = Handle(2000 + static_cast<uintptr_t>(state.range(0)));
  for (int r = 0; r < rows; ++r) {
    // Row 10 holds A = 10 and B = 5, so the transform gives C = 25.
    double a = r, b = r * 0.5;
    g_wks.engine.wksSetCell(s, r, 0, &a, WKS_NUMBER);
    g_wks.engine.wksSetCell(s, r, 1, &b, WKS_NUMBER);
  }
  for (auto _ : state) {
    // Parsing is inside the loop and counted, though it happens once per pass against a million
    // evaluated rows.
    WksTransform t(WKS_TRANSFORM_COLUMNS);
    if (!ParseTransform(t, s, 0, "C = A * 2 + B")) {
      state.SkipWithError("the equation did not parse");
      break;
    }
    WksTransformRun run(s, t, false);
    if (!RunTransform(run, s, 0, rows - 1))
      state.SkipWithError("the run failed");
  }
  // The label must be chosen before the flag is reset below.
  state.SetLabel(g_wks.davere2 ? "typed evaluator" : "numbers-only evaluator");
  g_wks.davere2 = false;
}
BENCHMARK(BM_Transform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Answers OK at once, so that no message box can stop the search to wait for a user.
int NoBox(const char*, const char*, UINT) { return IDOK; }

void BM_FindAbsent(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const int rows = 1000000, cols = 20;
  HWND s = Handle(3000);
  // The texts are all "name <row>", so the target matches nowhere and the search cannot end early.
  Fill(s, rows, cols, 9);
  AfxMessageBoxHook old = AfxSetMessageBoxHook(&NoBox);
  for (auto _ : state) {
    WksFindRequest q;
    q.view = s;
    q.target = "absent text";
    q.flags = WKS_FIND_PHRASE;
    // A RECT runs left, top, right, bottom: columns 0 to 19 and rows 0 to 999 999, both ends
    // included.
    q.area = RECT{0, 0, cols - 1, rows - 1};
    if (FindReplaceInSheet(s, q))
      state.SkipWithError("an absent text was found");
  }
  AfxSetMessageBoxHook(old);
}
BENCHMARK(BM_FindAbsent)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
