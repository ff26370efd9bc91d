// The worksheet's automation objects in process: Range("A1:T100000").Value
// read as one array and written back (target under 0.3 s each way), and
// single-cell Value puts through the dispatch interface.
#include <benchmark/benchmark.h>

#include "com/com.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksHost.h"
#include "worksheet_support.h"

namespace {

// Times the worksheet's automation objects as a client sees them: by member name through dispatch
// calls, with a Range object fetched before the timed loop. Each benchmark has a sheet number of
// its own, so the values one puts never reach the sheet another reads. The host object is global
// because the library keeps a pointer to it in g_wks.
WksHost g_host;

IDispatch* Document(uintptr_t n, int rows = 100000)
{
  if (!wksbench::Start())
    return nullptr;
  g_wks.host = &g_host;
  HWND sheet = reinterpret_cast<HWND>(0x9000000 + (n << 4));
  // the framework calls a benchmark more than once: the sheet is made once
  if (IDispatch* made = GetWksAutomationObject(sheet, false))
    return made;
  // Filled through the engine directly, so automation costs nothing here; the row count matters
  // only on the call that makes the sheet.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 20; ++c) {
      double v = r + c * 0.5;
      g_wks.engine.wksSetCell(sheet, r, c, &v, WKS_NUMBER);
    }
  if (!CreateWksDocumentAutomationObject(sheet))
    return nullptr;
  return GetWksAutomationObject(sheet, false);
}

ComPtr<IDispatch> Range(IDispatch* doc, const char* address)
{
  VARIANT r;
  // A call that fails or answers with something other than an object gives an empty pointer, which
  // the callers test before timing.
  if (DispatchCall(doc, "Range", DISPATCH_METHOD, {VariantBstr(address)}, &r) < 0 || r.vt != VT_DISPATCH)
    return {};
  return ComPtr<IDispatch>(r.pdispVal);
}

void BM_ReadA1T100000(benchmark::State& state)
{
  IDispatch* doc = Document(1);
  auto range = doc ? Range(doc, "A1:T100000") : ComPtr<IDispatch>();
  if (!range) {
    state.SkipWithError("no worksheet");
    return;
  }
  for (auto _ : state) {
    VARIANT v;
    // The whole block must come back as one array of variants, 100 000 × 20 = 2 000 000 elements.
    if (DispatchGet(range.get(), "Value", &v) < 0 || v.vt != (VT_ARRAY | VT_VARIANT))
      state.SkipWithError("no array");
    benchmark::DoNotOptimize(v.parray);
  }
}
BENCHMARK(BM_ReadA1T100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteA1T100000(benchmark::State& state)
{
  IDispatch* doc = Document(2);
  auto range = doc ? Range(doc, "A1:T100000") : ComPtr<IDispatch>();
  if (!range) {
    state.SkipWithError("no worksheet");
    return;
  }
  VARIANT v;
  // Read once before the timing, so the loop measures puts alone and writes the sheet's own values
  // back.
  DispatchGet(range.get(), "Value", &v);
  for (auto _ : state)
    if (DispatchPut(range.get(), "Value", v) < 0)
      state.SkipWithError("put failed");
}
BENCHMARK(BM_WriteA1T100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SingleCellPuts(benchmark::State& state)
{
  // A thousand rows are enough, since only B2 is written.
  IDispatch* doc = Document(3, 1000);
  if (!doc)
    state.SkipWithError("no document");
  auto cell = doc ? Range(doc, "B2:B2") : ComPtr<IDispatch>();
  if (!cell) {
    state.SkipWithError("no worksheet");
    return;
  }
  double x = 0;
  // The number grows with each put, so no put repeats the value before it.
  for (auto _ : state)
    DispatchPut(cell.get(), "Value", VariantR8(x += 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleCellPuts);

}  // namespace

BENCHMARK_MAIN();
