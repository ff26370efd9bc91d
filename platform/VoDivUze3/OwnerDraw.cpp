/*
 * Lets windows paint themselves through the owner-draw interface of buttons. A window first asks
 * for its paint messages when it is made or taken over; its WM_PAINT then reaches
 * PaintOwnerDrawnWindow, which builds the draw record and calls back. CDrawnWnd adds a replaceable
 * draw function, which SubclassSwatch fills with an adapter for routines that expect such a
 * record.
 */
#include "VoDivUze3/OwnerDraw.h"

#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace vkc {

void FillRectColor(HDC hdc, const RECT& rect, COLORREF color)
{
  if (!hdc || rect.right <= rect.left || rect.bottom <= rect.top)
    return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rect, brush);
  // The brush belongs to this call; leaving it would use up a GDI object with each rectangle
  // drawn.
  DeleteObject(brush);
}

void FrameRectColor(HDC hdc, const RECT& r, COLORREF color)
{
  // Right and bottom edges are exclusive, so the last column is right - 1.
  FillRectColor(hdc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  FillRectColor(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  FillRectColor(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  FillRectColor(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void PaintOwnerDrawnWindow(CWnd* wnd, COLORREF face, const std::function<void(LPDRAWITEMSTRUCT)>& draw)
{
  if (!wnd || !wnd->m_hWnd)
    return;
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(wnd->m_hWnd, &ps);
  if (hdc) {
    if (face != CLR_INVALID)
      FillRectColor(hdc, ps.rcPaint, face);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = UINT(wnd->GetDlgCtrlID());
    item.itemAction = ODA_DRAWENTIRE;
    // The bit 0x0004 is the disabled state, the same one CDropButton::DrawItem tests to grey its
    // arrow.
    item.itemState = wnd->IsWindowEnabled() ? 0 : 0x0004;
    item.hwndItem = wnd->m_hWnd;
    item.hDC = hdc;
    wnd->GetClientRect(&item.rcItem);
    if (draw)
      draw(&item);
  }
  // Pairs with BeginPaint even when that gave no device context.
  EndPaint(wnd->m_hWnd, &ps);
}

BOOL CDrawnWnd::SubclassSwatch(UINT id, CWnd* parent, std::function<void(LPDRAWITEMSTRUCT)> drawItem)
{
  if (!SubclassDlgItem(id, parent))
    return FALSE;
  // The id and the routine are captured by value because the function outlives this call. The
  // record's state stays 0, so a disabled swatch is drawn as an enabled one.
  draw = [id, drawItem](HDC hdc, const RECT& rect) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = hdc;
    item.rcItem = rect;
    drawItem(&item);
  };
  return TRUE;
}

BOOL CPaintedButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!CButton::Create(text, style | BS_OWNERDRAW, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  return TRUE;
}

BOOL CPaintedButton::SubclassDlgItem(UINT id, CWnd* parent)
{
  if (!CButton::SubclassDlgItem(id, parent))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  Invalidate(FALSE);
  return TRUE;
}

BOOL CDrawnWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
  if (!CWnd::SubclassDlgItem(id, parent))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  return TRUE;
}

LRESULT CDrawnWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_PAINT) {
    // The white fill comes first, so a window whose draw is still empty shows plain white.
    PaintOwnerDrawnWindow(this, RGB(255, 255, 255), [this](LPDRAWITEMSTRUCT item) {
      if (draw)
        draw(item->hDC, item->rcItem);
    });
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace vkc
