// Fitting a text into a grid cell (the manager panes' rows): a 70 002-
// character attribute shortened to a cell 150 pixels wide (target: well
// under a millisecond; it took minutes when each dropped character meant
// measuring the whole text again).
#include <benchmark/benchmark.h>

#include <string>

#include "panes/PaneSupport.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"

namespace {

void BM_FitCellTextOfSeventyThousandCharacters(benchmark::State& state)
{
  HDC memory = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateSizedDIBSection(memory, 400, -40, 32, nullptr, &bits);
  HGDIOBJ old = SelectObject(memory, bitmap);
  {
    CHdcGDC dc(memory);
    SetupTreeFont(dc, false);
    const CString text(std::string(70002, 'W').c_str());
    for (auto _ : state)
      benchmark::DoNotOptimize(FitCellText(dc, text, 150).GetLength());
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
BENCHMARK(BM_FitCellTextOfSeventyThousandCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace
