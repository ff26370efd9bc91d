// The in-place tooltip of the tree panes: a pop-up over a cell that shows
// the cell's whole text, as wide as the text plus a margin of 10 pixels on
// each side, kept inside the desktop's work area, never activated; mouse
// input reaching it goes on to the owner window (buttons hide it first).
#pragma once

#include <string>

#include "afx/Wnd.h"

// The tip's rectangle for a cell (screen coordinates) and a text width:
// from the cell's left edge (its right edge for a right-to-left owner),
// then kept inside the work area (wider than it: the work area's width).
RECT PlaceInplaceTip(const RECT& cell, int textWidth, bool rightToLeft, const RECT& workArea);

class CLXInplaceToolTipCtrl : public CWnd {
 public:
  static constexpr int kMargin = 10;
  bool Create(CWnd* owner);
  // Nothing when rectangle and text are the ones shown.
  void ShowTip(const RECT& rect, const char* text);
  void Hide();
  void Reset();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The width of a text in the tip's font (pixels); the average character
  // width of the program's dialog font by default.
  int MeasureText(const std::string& text) const;

  const RECT& GetTipRect() const { return m_rect; }
  const std::string& GetTipText() const { return m_text; }
  RECT m_shown{0, 0, 0, 0};  // where the window went

 private:
  CWnd* m_owner = nullptr;
  std::string m_text;
  RECT m_rect{0, 0, 0, 0};
  HFONT m_font = nullptr;
};
