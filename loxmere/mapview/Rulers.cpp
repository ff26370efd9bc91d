/*
 * Works out and paints the tick marks, numbers and moving position mark of a ruler window beside a
 * map view. GetRulerLevels turns a division count into tick levels, ComputeRulerMarks turns those
 * into device positions, and Paint draws them with the view's zoom and mapping. WM_PAINT runs
 * Paint on an offscreen picture and copies the update rectangle to the window. The position mark
 * is kept as a page coordinate and drawn by inversion, so the same call draws and erases it. A
 * view has to be set before anything is painted.
 */
#include "mapview/Rulers.h"
#include "core/AutomationOwner.h"

#include <algorithm>
#include <cmath>

#include "afx/Frame.h"
#include "afx/HelpHitTest.h"
#include "base/Rounding.h"
#include "mapview/ZoomView.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

// Halves the count until it reaches 1 or turns odd; the odd rest becomes the factor. 12 goes 12,
// 6, 3 and gives 4 levels with factor 3, so ComputeRulerMarks splits a unit into 1, 3, 6 and 12
// parts. A count of 1 or less skips the loop and gives one level with factor 2.
void GetRulerLevels(int divisions, int* levels, int* factor)
{
  int a = divisions, n = 1;
  while (a > 1) {
    ++n;
    if (a % 2 != 0) break;
    a /= 2;
  }
  *levels = n;
  *factor = a > 1 ? a : 2;
}

void ComputeRulerMarks(double d, double x0, int clipStart, int clipEnd, int thickness, int divisions,
                       bool vertical, const std::function<int(const char*)>& textWidth,
                       std::vector<RulerTick>* ticks, std::vector<RulerLabel>* labels,
                       const std::function<int(const char*)>& textHeight)
{
  // Written as a negated test so that a NaN is turned away as well as zero and negative values,
  // since d is a divisor and the loop step below.
  if (!(d > 0)) return;
  int levels, factor;
  GetRulerLevels(divisions, &levels, &factor);
  // The last unit position at or before the clip start: with d = 100, x0 = 30 and clipStart = 250
  // it is floor(2.2) * 100 + 30 = 230. Starting there keeps the subdivisions that lie between that
  // unit and the clip edge.
  const double s = std::floor((clipStart - x0) / d) * d + x0;
  int m = 1;
  for (int l = levels; l >= 1; --l) {
    // Lengths fall evenly with the level: thickness 19 and 5 levels give 20, 16, 12, 8 and 4
    // pixels.
    const int length = MulDiv(thickness + 1, l, levels);
    for (double u = s; u <= clipEnd; u += d) {
      for (int i = 0; i < m; ++i) {
        if (m % 2 == 0 && i % 2 == 0) continue;  // coincides with a coarser tick
        const int X = RoundToInt(u + i * d / m);
        if (X >= clipStart && X <= clipEnd && ticks) ticks->push_back(RulerTick{X, length});
      }
    }
    // Stops before a finer level once the spacing just laid out is under 3 pixels. With d = 20 and
    // 16 divisions the spacings are 20, 10, 5 and 2, so the level of 16 parts is left out.
    if (static_cast<int>(d / m) < 3) break;
    m = m == 1 ? factor : m * 2;
  }
  if (!labels) return;
  // Runs one unit past the clip end because a label stands before its tick, so the label of a unit
  // outside the clip can still reach into it.
  for (double u = s; u < clipEnd + d; u += d) {
    int value = RoundToInt((u - x0) / d);
    if (vertical) value = -value;
    CString text;
    text.Format("%d", value);
    const int w = textWidth ? textWidth(text) : 0;
    const int along = vertical && textHeight ? textHeight(text) : w;
    if (w < RoundToInt(d) - 2) labels->push_back(RulerLabel{RoundToInt(u) - along - 1, text});
  }
}

FrameLayout ComputeFrameLayout(int cw, int ch, int t, int aspectX, int aspectY)
{
  // Scales the vertical ruler's width by the aspect so both rulers look equally thick. With t =
  // 18, equal aspects and a 400 by 300 client, w is 20 and the view gets x 18, y 18, width 382,
  // height 282; the rulers overlap its edges slightly.
  const int w = MulDiv(t + 2, aspectY, aspectX);
  FrameLayout f;
  f.hRuler = RECT{w - 1, 0, cw - w + 2, t + 2};
  f.vRuler = RECT{0, t + 1, w, ch - t};
  f.view = RECT{w - 2, t, cw - w + 2, ch - t};
  return f;
}

// ---------------------------------------------------------------------------

CRulerWnd::CRulerWnd(bool horizontal) : m_horizontal(horizontal)
{
  // Used when the profile holds no setting: 16 divides by halves all the way down, 10 by 5 and
  // then 2.
  const int def = g_pageUnits == 1 ? 16 : 10;
  m_divisions = static_cast<int>(
      g_app.GetVersionedProfileInt("Settings", horizontal ? "xRulerDiv" : "yRulerDiv", def));
  m_showPosition =
      g_app.GetVersionedProfileInt("Settings", horizontal ? "xShowPos" : "yShowPos", 1) != 0;
}

CRulerWnd::~CRulerWnd() { AutomationOwnerGone(this); }

// Repaints on each call, even with unchanged values; the counter goes up with or without a window.
void CRulerWnd::SetOriginAndUnit(int origin, int unit)
{
  m_origin = origin;
  m_unit = unit;
  ++m_invalidations;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CRulerWnd::SetDivisions(int n)
{
  if (n == m_divisions) return;
  m_divisions = n;
  ++m_invalidations;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CRulerWnd::SetShowPosition(bool show)
{
  if (show == m_showPosition) return;
  m_showPosition = show;
  if (!show) TrackPosition(kNoRulerMark);
}

// Feeds the same number in as x and y and reads back the ruler's own axis, so the caller needs no
// second coordinate. Without a view the result is 0.
int CRulerWnd::MarkDevicePos(int pageCoordinate) const
{
  if (!m_pView) return 0;
  POINT p{pageCoordinate, pageCoordinate};
  m_pView->LogicalToDevice(&p, 1);
  return m_horizontal ? p.x : p.y;
}

// A position outside the surface is skipped, and a DIB that is not 32-bit is left alone. The size
// comes from the DIB header when there is one, otherwise from the device context.
void CRulerWnd::InvertMark(HDC image, int pos)
{
  if (!image) return;
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(image, &bits);
  int w = 0, hh = 0;
  if (h) {
    if (!bits || h->biBitCount != 32) return;
    w = h->biWidth;
    hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  } else {
    w = GetDeviceCaps(image, HORZRES);
    hh = GetDeviceCaps(image, VERTRES);
  }
  // Pattern-invert with the light-grey brush: XOR with 0xC0C0C0.
  if (m_horizontal) {
    if (pos < 0 || pos >= w) return;
    PatBlt(image, pos, 0, 1, hh, PATINVERT, RGB(0xC0, 0xC0, 0xC0));
  } else {
    if (pos < 0 || pos >= hh) return;
    PatBlt(image, 0, pos, w, 1, PATINVERT, RGB(0xC0, 0xC0, 0xC0));
  }
}

// Erases by inverting the old line again, then draws the new one. The old device position is
// computed afresh from the page coordinate, so it meets the drawn line only while the view's
// mapping is unchanged. Without a view the mark is just stored.
void CRulerWnd::TrackPosition(int pageCoordinate, HDC image)
{
  if (!m_pView) {
    m_mark = pageCoordinate;
    return;
  }
  // Without an image the mark moves on the window itself.
  HDC windowDC = !image && m_hWnd ? ::GetDC(m_hWnd) : nullptr;
  if (windowDC) image = windowDC;
  if (m_mark != kNoRulerMark) InvertMark(image, MarkDevicePos(m_mark));
  m_mark = pageCoordinate;
  if (m_mark != kNoRulerMark) InvertMark(image, MarkDevicePos(m_mark));
  if (windowDC) ::ReleaseDC(m_hWnd, windowDC);
}

void CRulerWnd::ScrollRuler(int pixels)
{
  // The window's contents move with the view; the platform scrolls them.
  (void)pixels;
  ++m_invalidations;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Leaves the view, the automation slot and the invalidation count as they are, and requests no
// repaint.
void CRulerWnd::CopyState(const CRulerWnd& o)
{
  m_origin = o.m_origin;
  m_unit = o.m_unit;
  m_divisions = o.m_divisions;
  m_mark = o.m_mark;
  m_horizontal = o.m_horizontal;
  m_showPosition = o.m_showPosition;
}

void CRulerWnd::Paint(HDC target, const RECT& clip, int clientWidth, int clientHeight)
{
  if (!m_pView) return;
  CHdcGDC dc(target);
  if (!dc.GetHGDC()) return;
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(RGB(255, 255, 255));
  dc.Rectangle(clip.left, clip.top, clip.right, clip.bottom);
  dc.SetTextFace("HELV");
  dc.SetTextHeight(6);
  dc.SetTextColor(0);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  const double scale = m_horizontal ? m_pView->GetScaleX() : m_pView->GetScaleY();
  const double d = m_pView->GetZoom() * scale * m_unit;
  GPOINT o{static_cast<double>(m_origin), static_cast<double>(m_origin)};
  // The fractional mapping keeps the origin unrounded; each tick is rounded on its own, so the
  // error does not shift the whole scale.
  m_pView->LogicalToDeviceD(&o, 1);
  const double x0 = m_horizontal ? o.x : o.y;
  const int thickness = m_horizontal ? clientHeight : clientWidth;
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
  auto extent = [&](const char* text, bool height) {
    double cx = 0, cy = 0;
    dc.GetTextExtent(text, &cx, &cy);
    return static_cast<int>(std::ceil(height ? cy : cx));
  };
  ComputeRulerMarks(d, x0, m_horizontal ? clip.left : clip.top, m_horizontal ? clip.right : clip.bottom,
                    thickness, m_divisions, !m_horizontal, [&](const char* t) { return extent(t, false); },
                    &ticks, &labels, [&](const char* t) { return extent(t, true); });
  dc.SetLineStyle(IMA_LS_SOLID);
  dc.SetLineColor(0);
  dc.SetLineWidth(0);
  // Ticks grow from the bottom edge of the horizontal ruler and the right edge of the vertical
  // one.
  for (const RulerTick& t : ticks) {
    if (m_horizontal) {
      dc.MoveTo(t.pos, clientHeight);
      dc.LineTo(t.pos, clientHeight - t.length);
    } else {
      dc.MoveTo(clientWidth, t.pos);
      dc.LineTo(clientWidth - t.length, t.pos);
    }
  }
  for (const RulerLabel& l : labels) {
    if (m_horizontal)
      dc.TextOut(l.pos, 0, l.text);
    else
      dc.TextOut(0, l.pos, l.text);
  }
  // The inversion below works on the target's pixels directly, so the drawing has to be finished
  // first.
  dc.Flush();
  if (m_showPosition && m_mark != kNoRulerMark) {
    const int pos = MarkDevicePos(m_mark);
    const int lo = m_horizontal ? clip.left : clip.top, hi = m_horizontal ? clip.right : clip.bottom;
    if (pos >= lo && pos < hi) InvertMark(target, pos);
  }
}

BEGIN_MESSAGE_MAP(CRulerWnd, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackgroundMsg)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMsg)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

LRESULT CRulerWnd::OnHelpHitTest(WPARAM, LPARAM) { return m_horizontal ? 327849 : 327850; }

// A double click opens the ruler and grid settings of the view.
LRESULT CRulerWnd::OnLButtonDblClkMsg(WPARAM, LPARAM)
{
  if (m_pView && m_pView->GetSafeHwnd())
    m_pView->SendMessage(WM_COMMAND, kRulerGridSettingsCommand, 0);
  return Default();
}

// The ruler's menu of one item; the top-level frame routes its command to
// the active view.
LRESULT CRulerWnd::OnContextMenuMsg(WPARAM, LPARAM lParam)
{
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, kRulerGridSettingsCommand, "Ruler and Grid Settings...");
  CWnd* owner = GetTopLevelParent();
  // The coordinates are signed 16-bit values: on a monitor left of the primary one, 0xFFF6 has to
  // become -10, not 65526.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, static_cast<short>(LOWORD(lParam)),
                      static_cast<short>(HIWORD(lParam)), owner ? owner : this);
  return 0;
}

BOOL CRulerWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id)
{
  return CWnd::Create(className ? className : "VK_Ruler", windowName, style, rect, parent, id);
}

LRESULT CRulerWnd::OnCreateMsg(WPARAM, LPARAM)
{
  EnableWindowPainting(m_hWnd);
  return 0;
}

LRESULT CRulerWnd::OnPaintMsg(WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return 0;
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  const RECT& r = ps.rcPaint;
  if (w > 0 && h > 0 && r.right > r.left && r.bottom > r.top) {
    // The picture covers the full size, so Paint can use window coordinates without an offset
    // while the copy is limited to the update rectangle.
    CDibGDC picture(w, h, 32);
    HDC image = picture.GetAssociatedDC();
    if (image) {
      Paint(image, r, w, h);
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, image, r.left, r.top, SRCCOPY);
    }
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// Reports the background as erased; Paint fills the clip white itself, which avoids a flash in
// between.
LRESULT CRulerWnd::OnEraseBackgroundMsg(WPARAM, LPARAM) { return 1; }
