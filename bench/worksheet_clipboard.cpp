// The worksheet clipboard through the worksheet library: copying a block of
// 100 000 rows × 20 columns (numbers and texts) from one sheet and pasting
// it into another, including the rendering of the tab-separated text that
// another program would ask for (target: copy and paste under 2 s).
#include <benchmark/benchmark.h>

#include <string>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "win/messages.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "worksheet_support.h"

namespace {

// The clipboard's owner renders promised formats as the main frame does.
class Owner : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_RENDERFORMAT) {
      RenderWksClipboardFormat(static_cast<unsigned>(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

HWND Handle(uintptr_t n) { return reinterpret_cast<HWND>(n << 4); }

void Fill(HWND s, int rows, int cols)
{
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      if (c % 4 == 3) {
        std::string t = "name " + std::to_string(r);
        g_wks.engine.wksSetCell(s, r, c, t.c_str(), WKS_TEXT);
      } else {
        double v = r + c * 0.25;
        g_wks.engine.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
    }
}

using wksbench::Start;

// The engine started, the clipboard's owner and a source sheet with the
// block selected; null when the engine did not start.
CWnd* Prepare(benchmark::State& state, HWND src)
{
  if (!Start()) {
    state.SkipWithError("the worksheet engine did not start");
    return nullptr;
  }
  static Owner owner;
  if (!owner.GetSafeHwnd())
    owner.Create(nullptr, "owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
  Fill(src, 100000, 20);
  WksRange block{0, 0, 99999, 19};
  g_wks.engine.wksAddSelection(src, &block);
  return &owner;
}

void BM_CopyAndPaste100000x20(benchmark::State& state)
{
  HWND src = Handle(1);
  CWnd* owner = Prepare(state, src);
  if (!owner)
    return;
  uintptr_t next = 10;
  for (auto _ : state) {
    HWND dst = Handle(next++);
    g_wks.engine.wksSetActiveCell(dst, 0, 0);
    if (!CopyWksSelection(src, owner->GetSafeHwnd()) || !PasteWksClipboard(dst, owner->GetSafeHwnd()))
      state.SkipWithError("copy or paste failed");
    state.PauseTiming();
    g_wks.engine.wksReleaseWindow(dst);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyAndPaste100000x20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tab-separated text another program reads, rendered from the copy.
void BM_RenderText100000x20(benchmark::State& state)
{
  HWND src = Handle(2);
  CWnd* owner = Prepare(state, src);
  if (!owner)
    return;
  for (auto _ : state) {
    state.PauseTiming();
    CopyWksSelection(src, owner->GetSafeHwnd());
    state.ResumeTiming();
    OpenClipboard(owner->GetSafeHwnd());
    benchmark::DoNotOptimize(GetClipboardData(CF_TEXT));
    CloseClipboard();
  }
}
BENCHMARK(BM_RenderText100000x20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
