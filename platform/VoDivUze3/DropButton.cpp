/*
 * Draws a push button with a drop arrow and turns a press into a chooser. Making a window and
 * taking over a dialog control both ask for paint messages, so WM_PAINT arrives in WindowProc and
 * goes through PaintOwnerDrawnWindow to DrawItem. A click comes back from the parent through
 * OnChildNotify and runs DropDown, which calls the overridable OnDropDown and tells the parent
 * when that reports a change.
 */
#include "VoDivUze3/DropButton.h"

#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace vkc {

namespace {
constexpr int kArrowWidth = 12;

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF c) { FillRectColor(hdc, RECT{l, t, r, b}, c); }
}  // namespace

BOOL CDropButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!CWnd::Create("Button", text, style | WS_CHILD | BS_OWNERDRAW, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  return TRUE;
}

BOOL CDropButton::SubclassDlgItem(UINT id, CWnd* parent)
{
  if (!CWnd::SubclassDlgItem(id, parent))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  Invalidate(FALSE);
  return TRUE;
}

// An item from (0, 0) to (100, 20) gives (3, 3) to (86, 17): 12 pixels of arrow column and 2 of
// margin go at the right.
RECT CDropButton::ContentRect(const RECT& item)
{
  return RECT{item.left + 3, item.top + 3, item.right - kArrowWidth - 2, item.bottom - 3};
}

void CDropButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  if (!item || !item->hDC)
    return;
  const RECT& r = item->rcItem;
  HDC dc = item->hDC;
  Fill(dc, r.left, r.top, r.right, r.bottom, RGB(240, 240, 240));
  // raised frame
  Fill(dc, r.left, r.top, r.right, r.top + 1, RGB(255, 255, 255));
  Fill(dc, r.left, r.top, r.left + 1, r.bottom, RGB(255, 255, 255));
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, RGB(105, 105, 105));
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, RGB(105, 105, 105));
  // the arrow: a downward triangle in the middle of its column
  const int cx = r.right - kArrowWidth / 2 - 2, cy = (r.top + r.bottom) / 2;
  const COLORREF arrow = (item->itemState & 0x0004 /* disabled */) ? RGB(160, 160, 160) : RGB(0, 0, 0);
  // Row 0 is 7 pixels wide (cx - 3 up to cx + 4, exclusive); each row loses one at both ends, so
  // row 3 is a single pixel.
  for (int row = 0; row < 4; ++row)
    Fill(dc, cx - 3 + row, cy - 1 + row, cx + 4 - row, cy + row, arrow);
}

bool CDropButton::DropDown()
{
  if (!OnDropDown())
    return false;
  if (CWnd* parent = GetParent()) {
    NMHDR nm{};
    nm.hwndFrom = m_hWnd;
    nm.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.code = DBN_CHANGED;
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
  }
  // The parent's handler has run by now and may have destroyed the window, hence the test.
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, FALSE);
  return true;
}

void CDropButton::PositionDropDown(CWnd* popup) const
{
  if (!popup || !m_hWnd)
    return;
  RECT button{}, own{};
  GetWindowRect(&button);
  popup->GetWindowRect(&own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  int x = button.left, y = button.bottom;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (sw > 0 && x + w > sw)
    x = sw - w;
  // A popup that would pass the bottom edge flips above the button instead of sliding up over it.
  if (sh > 0 && y + h > sh)
    y = button.top - h;
  popup->SetWindowPos(nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CDropButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  // The click counts as handled whether or not the value changed.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    DropDown();
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CDropButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_PAINT) {
    // CLR_INVALID skips the background fill, as DrawItem covers the whole rectangle itself.
    PaintOwnerDrawnWindow(this, CLR_INVALID, [this](LPDRAWITEMSTRUCT item) { DrawItem(item); });
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace vkc
