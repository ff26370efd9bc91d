/*
 * Packs a function and its argument into the two parameters of a posted message and unpacks them
 * in the window procedure, so the pair needs no storage of its own.
 */
#include "afx/DeferredCall.h"

#include "afx/Wnd.h"

namespace {

class CDeferredCallWnd final : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message != kAfxDeferredCallMessage)
      return CWnd::WindowProc(message, wParam, lParam);
    auto fn = reinterpret_cast<AfxDeferredFn>(lParam);
    auto* argument = reinterpret_cast<void*>(wParam);
    if (fn)
      fn(argument);
    // Ends in PostNcDestroy, which deletes this object, so no member may be touched afterwards.
    DestroyWindow();
    return 0;
  }
  void PostNcDestroy() override { delete this; }
};

}  // namespace

bool PostDeferredCall(AfxDeferredFn function, void* argument)
{
  if (!function)
    return false;  // nothing to call is a caller's error
  AfxEnsureWindowSystem();
  auto* w = new CDeferredCallWnd;
  if (!w->CreateEx(0, "STATIC", "", 0, CRect(0, 0, 0, 0), nullptr, 0)) {
    delete w;
    return false;
  }
  if (!w->PostMessage(kAfxDeferredCallMessage, reinterpret_cast<WPARAM>(argument), reinterpret_cast<LPARAM>(function))) {
    // PostNcDestroy deletes w here, so no delete follows.
    w->DestroyWindow();
    return false;
  }
  return true;
}
