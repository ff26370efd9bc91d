// Small painting helpers of the library's controls: solid rectangles and
// frames in a colour, and the paint of a window that draws itself as an
// owner-drawn control (its DrawItem gets the whole client area).
#pragma once

#include <functional>

#include "afx/Controls.h"
#include "afx/Wnd.h"
#include "afx/WinDefs.h"

namespace vkc {

void FillRectColor(HDC hdc, const RECT& rect, COLORREF color);
// A frame one pixel wide just inside the rectangle.
void FrameRectColor(HDC hdc, const RECT& rect, COLORREF color);
// Answers WM_PAINT: the update area filled with the face colour (unless it
// is CLR_INVALID), then draw with an owner-draw record of the whole client
// area (ODT_BUTTON, ODA_DRAWENTIRE, disabled state when the window is).
void PaintOwnerDrawnWindow(CWnd* wnd, COLORREF face, const std::function<void(LPDRAWITEMSTRUCT)>& draw);

// An owner-drawn button that paints itself: its window, made or taken over
// from a template, asks for its paint messages (its WM_PAINT handler draws).
class CPaintedButton : public CButton {
 public:
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
};

// A window that paints itself with draw (the samples of the library's
// dialogs, taking over an owner-drawn template control).
class CDrawnWnd : public CWnd {
 public:
  std::function<void(HDC, const RECT&)> draw;
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  // Takes over the template control id and paints it with drawItem, given
  // the owner-draw record of a button (ODT_BUTTON, the control's id,
  // ODA_DRAWENTIRE) for the whole client area: a dialog's sample swatch.
  BOOL SubclassSwatch(UINT id, CWnd* parent, std::function<void(LPDRAWITEMSTRUCT)> drawItem);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace vkc
