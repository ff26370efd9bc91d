// The worksheet's Sort as the command runs it (one undoable action around
// SortWorksheetRange), sorting rows × 20 columns by one column, beside
// pandas sort_values (python3-pandas, a stable sort, the sorted frame made)
// on the same values, at 100 000 and 1 000 000 rows (10 000 000 × 20 does
// not fit twice in memory here). Target: at most 1 × pandas. Ours and pandas
// alternate within each iteration; the counters give the minimum and the
// median of each and their ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"
#include "beside_peer.h"
#include "worksheet_support.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND Handle(uintptr_t n) { return reinterpret_cast<HWND>(0x7300000 + (n << 4)); }

constexpr int kColumns = 20;

// The key of row r: 100 000 values, so equal keys abound (their rows must
// keep their order). Computed the same way on both sides.
double KeyOf(int r) { return static_cast<double>((static_cast<uint64_t>(r) * 2654435761ull) % 4294967296ull % 100000ull); }

// Column 0 the key; columns 4k+3 texts "name <row>", the others numbers.
void Fill(HWND s, int rows)
{
  const WksEngineTable& e = g_wks.engine;
  for (int r = 0; r < rows; ++r) {
    const double k = KeyOf(r);
    e.wksSetCell(s, r, 0, &k, WKS_NUMBER);
  }
  for (int c = 1; c < kColumns; ++c)
    for (int r = 0; r < rows; ++r) {
      if (c % 4 == 3) {
        const std::string t = "name " + std::to_string(r);
        e.wksSetCell(s, r, c, t.c_str(), WKS_TEXT);
      } else {
        const double v = r + c * 0.25;
        e.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
    }
}

// pandas on the same frame; the seconds of sort_values alone, or -1.
double PandasSeconds(int rows)
{
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command =
      python + " -c \"import time\nimport numpy as np\nimport pandas as pd\nn=" + std::to_string(rows) +
      "\nr=np.arange(n,dtype=np.uint64)\ncols={}\n"
      "cols[0]=((r*np.uint64(2654435761))%np.uint64(4294967296)%np.uint64(100000)).astype(np.float64)\n"
      "for c in range(1," + std::to_string(kColumns) +
      "):\n"
      "  cols[c]=np.array(['name '+str(i) for i in range(n)],dtype=object) if c%4==3 else np.arange(n)+c*0.25\n"
      "df=pd.DataFrame(cols)\n"
      "t=time.perf_counter()\nout=df.sort_values(0,kind='stable')\nprint(time.perf_counter()-t)\"";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  double s = -1;
  if (std::fscanf(p, "%lf", &s) != 1) s = -1;
  return ::pclose(p) == 0 ? s : -1;
}

void BM_SortByAColumnBesidePandas(benchmark::State& state)
{
  if (!wksbench::Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> ours, pandas;
  uintptr_t n = 0;
  for (auto _ : state) {
    HWND s = Handle(++n);
    Fill(s, rows);
    const auto start = Clock::now();
    BeginWksAction(s, 19220);
    const bool ok = SortWorksheetRange(s, 0, 0, rows - 1, kColumns - 1, 0, -1, -1, 0);
    g_wks.engine.wksEndAction(s, ok);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // the sorted keys ascend; rows of equal keys keep their order
    bool sorted = ok;
    double lastKey = -1, lastRow = -1;
    for (int r = 0; r < rows && sorted; ++r) {
      double k = 0, v = 0;
      g_wks.engine.wksGetCell(s, r, 0, &k, sizeof k);
      g_wks.engine.wksGetCell(s, r, 1, &v, sizeof v);  // the row's own number + 0.25
      sorted = k > lastKey || (k == lastKey && v > lastRow);
      lastKey = k;
      lastRow = v;
    }
    g_wks.engine.wksClearSheet(s);
    const double peer = PandasSeconds(rows);
    if (!sorted || peer < 0) {
      state.SkipWithError(sorted ? "python3-pandas did not run" : "the sort failed");
      return;
    }
    ours.push_back(seconds);
    pandas.push_back(peer);
    state.SetIterationTime(seconds);
  }
  besidepeer::Report(state, ours, pandas, "pandas", 1.0);
}
BENCHMARK(BM_SortByAColumnBesidePandas)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
