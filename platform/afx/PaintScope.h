// A paint being handled on the interface thread, held by whoever delivers
// one: meanwhile CWnd::UpdateWindow only asks for a paint, since the window
// system cannot paint a window inside another window's paint.
#pragma once

class AfxPaintScope {
 public:
  AfxPaintScope();
  ~AfxPaintScope();
  AfxPaintScope(const AfxPaintScope&) = delete;
  AfxPaintScope& operator=(const AfxPaintScope&) = delete;
};
bool AfxIsPainting();
