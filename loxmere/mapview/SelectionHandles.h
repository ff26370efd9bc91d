// The eight handles around the selection of the active layer in the current
// map view, the outlines of a multiple selection, and their hit test. They
// are drawn on the window over the picture, never into it.
#pragma once

#include <vector>

#include "win/win.h"

class CPlotDoc;
class CPlotView;

// The handle state a map view keeps.
struct SelectionHandleState {
  int shown = 0;           // nesting count of ShowHandles
  WORD count = 0;          // 0 or 8
  RECT rects[8] = {};      // 0 top-left, 1 left, 2 bottom-left, 3 bottom, 4 bottom-right,
                           // 5 right, 6 top-right, 7 top
  RECT bounds{0, 0, 0, 0}; // union of the eight
};

// Handle width and height in screen pixels (from g_handleSize).
extern int g_handleWidth;
extern int g_handleHeight;
bool InitSelectionHandles(bool enable);

// The eight rectangles around a device rectangle (already inflated by one
// pixel), touching it from outside.
void ComputeHandleRects(const RECT& r, int w, int h, RECT out[8], RECT* bounds);
// The first handle containing the point (edges included), -1 for none.
int HitTestHandleRects(const SelectionHandleState& state, POINT p);

// On the current map view:
void InvalidateSelection(const RECT* pageRect);
bool ShowHandles(bool show);
int HitTestHandle(POINT devicePoint);
// With a 32-bit DIB device context: draws; without: invalidates what they cover.
void DrawHandles(HDC hdc);
// The same on a given view.
void InvalidateSelectionOf(CPlotView* view, const RECT* pageRect);
void DrawHandlesOf(CPlotView* view, HDC hdc);
bool ShowHandlesOf(CPlotView* view, bool show);

// The document's hide and show pair (the document's user-interface calls):
// a hide takes the handles of the current view away when it shows the
// document and they are shown; its show lays them again around the
// selection and shows them as they were. Pairs nest.
void HideDocumentHandles(CPlotDoc* doc);
void ShowDocumentHandles(CPlotDoc* doc);

// Hides the handles for its lifetime; recomputes and shows them at the end
// when they were shown.
class CHideHandles {
 public:
  CHideHandles();
  ~CHideHandles();
  CHideHandles(const CHideHandles&) = delete;
  CHideHandles& operator=(const CHideHandles&) = delete;

 private:
  bool m_wasShown;
};
