// The general library's colour palette window ("VK_Palette2"): a grid of
// colour cells, one of which may be selected by mouse or keys. Message
// 0x400 sets the cell spacing (lParam: low word the gap, high word the
// border, in pixels), 0x401 the number of cells (wParam). A new selection
// is announced to the parent as WM_COMMAND with the window's id and code 1.
#pragma once

#include <vector>

#include "afx/Wnd.h"

constexpr UINT VKPM_SETSPACING = 0x400;
constexpr UINT VKPM_SETCOUNT = 0x401;
constexpr UINT VKPN_SELCHANGE = 1;

class CVKPalette : public CWnd {
 public:
  // Makes the window over the rectangle of the parent (client coordinates).
  BOOL Create(CWnd* parent, const RECT& rect, UINT id);
  // The cells' colours (0x00BBGGRR); the count stays as set by 0x401.
  void SetColors(const std::vector<COLORREF>& colors);
  int GetCount() const { return m_count; }
  COLORREF GetColor(int index) const;
  // The selected cell, -1 for none; SetSelection(-1) clears it.
  int GetSelection() const { return m_selection; }
  void SetSelection(int index);
  int GetCaret() const { return m_caret; }
  // What a click on the cell does: selects it and tells the parent.
  void ClickCell(int index);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Where the selection is announced (null: the parent).
  void SetNotifyWindow(CWnd* window) { m_notify = window; }

  int m_gap = 5, m_border = 4;

 private:
  friend class PaletteWidget;
  std::vector<COLORREF> m_colors;
  int m_count = 0, m_selection = -1, m_caret = 0;
  void* m_widget = nullptr;
  CWnd* m_notify = nullptr;
};
