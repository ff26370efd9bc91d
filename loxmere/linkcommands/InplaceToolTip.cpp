/*
 * Places and shows a one-line pop-up over a cell. ShowTip remembers the text and cell it was
 * given, and PlaceInplaceTip turns the cell and the measured text width into the window's
 * rectangle. Reset drops that memory, so the next ShowTip isn't taken for a repeat. Create must
 * come first for anything to appear on screen.
 */
#include "linkcommands/InplaceToolTip.h"

#include <algorithm>

#include "afx/WinDefs.h"

#ifndef WS_EX_LAYOUTRTL
#define WS_EX_LAYOUTRTL 0x00400000L
#endif

RECT PlaceInplaceTip(const RECT& cell, int textWidth, bool rightToLeft, const RECT& work)
{
  const int width = textWidth + 2 * CLXInplaceToolTipCtrl::kMargin;
  RECT r = cell;
  if (rightToLeft)
    r.left = cell.right - width;
  else
    r.right = cell.left + width;
  const int workWidth = work.right - work.left;
  // With a work area of 0 to 1024, a cell at left 900 and a text 200 wide, the width is 220 and
  // the right edge 1120, so the tip moves to 804..1024. Top and bottom stay the cell's.
  if (width > workWidth) {
    r.left = work.left;
    r.right = work.right;
  } else if (r.right > work.right) {
    r.left = work.right - width;
    r.right = work.right;
  } else if (r.left < work.left) {
    r.left = work.left;
    r.right = work.left + width;
  }
  return r;
}

bool CLXInplaceToolTipCtrl::Create(CWnd* owner)
{
  m_owner = owner;
  // a label draws the single line of text on the info background
  const RECT none{0, 0, 0, 0};
  return CWnd::CreateEx(0, "Static", "", WS_POPUP | WS_BORDER, none, owner, 0) != FALSE;
}

int CLXInplaceToolTipCtrl::MeasureText(const std::string& text) const
{
  return static_cast<int>(text.size()) * 7;
}

void CLXInplaceToolTipCtrl::ShowTip(const RECT& rect, const char* text)
{
  const std::string t = text ? text : "";
  if (t == m_text && std::equal(&rect.left, &rect.left + 4, &m_rect.left))
    return;
  m_text = t;
  m_rect = rect;
  RECT work{0, 0, 1024, 768};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const bool rtl = m_owner && (m_owner->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  m_shown = PlaceInplaceTip(rect, MeasureText(t), rtl, work);
  // Text and rectangles are stored even without a window, so the placement can be read before
  // Create.
  if (!GetSafeHwnd())
    return;
  SetWindowText(t.c_str());
  SetWindowPos(nullptr, m_shown.left, m_shown.top, m_shown.right - m_shown.left, m_shown.bottom - m_shown.top,
               SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(SW_SHOWNOACTIVATE);
  UpdateWindow();
}

void CLXInplaceToolTipCtrl::Hide()
{
  if (GetSafeHwnd())
    ShowWindow(SW_HIDE);
}

void CLXInplaceToolTipCtrl::Reset()
{
  m_text.clear();
  m_rect = RECT{0, 0, 0, 0};
  Hide();
}

LRESULT CLXInplaceToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_SETFONT)
    m_font = reinterpret_cast<HFONT>(wParam);
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && m_owner && m_owner->GetSafeHwnd()) {
    if (message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL)
      Hide();
    // The casts to short keep positions left of or above the window negative; a plain LOWORD would
    // make -5 into 65531.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(&p);
    m_owner->ScreenToClient(&p);
    return m_owner->SendMessage(message, wParam,
                                MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
