/*
 * Holds a grid of texts for preview and paints it through a GDI-like drawing context, with a
 * row-number gutter, a character ruler, dividing lines and its own scroll bars. Setters change the
 * state and go through Changed, which clamps the scroll position and invalidates; SetCell only
 * invalidates, since it alters no size. Measure turns that state into a pixel layout that the
 * paging, scrolling, painting and click code share. SetSize comes before the SetCell calls because
 * it empties the texts, and AutoSizeColumns comes after them because it reads the texts.
 * Horizontal positions count characters and vertical ones count rows; pixels appear only in layout
 * and painting.
 */
#include "worksheet/WksTextPreview.h"

#include <algorithm>
#include <cstdio>

#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

#ifndef SB_LINEUP
// The Win32 scroll codes, for platforms whose headers lack them. Only SB_LINEUP is tested, so the
// eight are taken or defined as one set.
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#endif

namespace {
// GetCell returns a reference, so its answer for a cell outside the grid needs an object that
// outlives the call.
const std::string kEmpty;
constexpr int kBar = 12;  // the scroll bars' thickness in pixels
// The digits of the largest row count plus one character of room: 99 rows need 2 + 1 = 3, 999 need
// 4, and 5 is the limit.
int GutterFor(int rows) { return rows <= 99 ? 3 : rows <= 999 ? 4 : 5; }
}  // namespace

CDatPreviewCtrl::CDatPreviewCtrl() = default;
CDatPreviewCtrl::~CDatPreviewCtrl() = default;

int CDatPreviewCtrl::TotalChars() const
{
  int total = 0;
  for (int w : m_widths)
    total += w;
  return total;
}

// Without a window the client rectangle stays zero, and the early return leaves both bars off.
// Gutter and ruler are taken off before the bars are decided, so the grid sizes can be negative in
// a tiny window; PageChars and PageRows raise them to at least 1.
CDatPreviewCtrl::Layout CDatPreviewCtrl::Measure() const
{
  Layout l;
  RECT r{0, 0, 0, 0};
  if (GetSafeHwnd())
    GetClientRect(&r);
  l.width = r.right - r.left;
  l.height = r.bottom - r.top;
  l.gridLeft = m_rowNumbers ? m_gutter * m_charWidth : 0;
  l.gridTop = m_ruler ? m_rowHeight : 0;
  l.gridWidth = l.width - l.gridLeft;
  l.gridHeight = l.height - l.gridTop;
  if (l.width <= 0 || l.height <= 0)
    return l;
  l.vbar = m_rows * m_rowHeight > l.gridHeight;
  if (l.vbar)
    l.gridWidth -= kBar;
  // The width tested here is already less the vertical bar, so a vertical bar alone can bring on
  // the horizontal one.
  l.hbar = TotalChars() * m_charWidth > l.gridWidth;
  if (l.hbar) {
    l.gridHeight -= kBar;
    // The horizontal bar takes height and can in turn force the vertical one. With 10 rows of 17
    // pixels in a grid 175 high, 170 fits; after the bar's 12 pixels only 163 are left, so the
    // vertical bar appears too.
    if (!l.vbar && m_rows * m_rowHeight > l.gridHeight) {
      l.vbar = true;
      l.gridWidth -= kBar;
    }
  }
  return l;
}

CDatPreviewCtrl::ScrollRange CDatPreviewCtrl::GetScrollRange(bool vertical) const
{
  ScrollRange s;
  // The maximum is the last index, not the count, and an empty grid gives 0.
  s.max = std::max(0, (vertical ? m_rows : TotalChars()) - 1);
  s.page = vertical ? PageRows() : PageChars();
  return s;
}

bool CDatPreviewCtrl::HasScrollBar(bool vertical) const
{
  Layout l = Measure();
  return vertical ? l.vbar : l.hbar;
}

bool CDatPreviewCtrl::Scroll(bool vertical, int code, int trackPos)
{
  ScrollRange s = GetScrollRange(vertical);
  // The last position that still shows a full page: 50 rows with a page of 20 give max 49 and last
  // 49 - 20 + 1 = 30. It is 0 when everything fits.
  const int last = std::max(0, s.max - s.page + 1);
  // A reference, so the assignment below moves the member itself.
  int& pos = vertical ? m_topRow : m_leftChar;
  int to = pos;
  switch (code) {
    case SB_LINEUP: to = pos - 1; break;
    case SB_LINEDOWN: to = pos + 1; break;
    case SB_PAGEUP: to = pos - s.page; break;
    case SB_PAGEDOWN: to = pos + s.page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = trackPos; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = last; break;
    // Unknown codes change nothing; the click handler passes -1 on purpose when the thumb itself
    // is hit.
    default: return false;
  }
  to = std::clamp(to, 0, last);
  if (to == pos)
    return false;
  pos = to;
  if (GetSafeHwnd())
    Invalidate();
  return true;
}

// Run after every change that can shrink the content or the page, so that the scroll position
// never points past the new last page.
void CDatPreviewCtrl::Changed()
{
  ScrollRange h = GetScrollRange(false), v = GetScrollRange(true);
  m_leftChar = std::clamp(m_leftChar, 0, std::max(0, h.max - h.page + 1));
  m_topRow = std::clamp(m_topRow, 0, std::max(0, v.max - v.page + 1));
  if (GetSafeHwnd())
    Invalidate();
}

void CDatPreviewCtrl::SetShowRowNumbers(bool on)
{
  if (on != m_rowNumbers) {
    m_rowNumbers = on;
    Changed();
  }
}

void CDatPreviewCtrl::SetShowRuler(bool on)
{
  if (on != m_ruler) {
    m_ruler = on;
    Changed();
  }
}

void CDatPreviewCtrl::SetFirstRowNumber(int n)
{
  // Affects only the numbers painted in the gutter; cells are still addressed from 0.
  m_firstRow = n;
  Changed();
}

void CDatPreviewCtrl::SetSize(int rows, int columns)
{
  m_rows = std::max(rows, 0);
  m_cols = std::max(columns, 0);
  // Stored row by row: the text of a cell is at row * m_cols + column. A new column count would
  // shift every index, so the texts are emptied rather than kept.
  m_texts.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols), std::string());
  m_gutter = GutterFor(m_rows);
  // Resizing keeps the widths of columns that remain; only added ones start at 10.
  m_widths.resize(static_cast<size_t>(m_cols), 10);
  Changed();
}

// Cells outside the grid are ignored. The column width is not adapted here, so a longer text is
// cut when painted until AutoSizeColumns runs.
void CDatPreviewCtrl::SetCell(int row, int column, const std::string& text)
{
  if (row < 0 || column < 0 || row >= m_rows || column >= m_cols)
    return;
  m_texts[static_cast<size_t>(row) * static_cast<size_t>(m_cols) + static_cast<size_t>(column)] = text;
  if (GetSafeHwnd())
    Invalidate();
}

// The reference points into m_texts and must not be kept across a SetSize.
const std::string& CDatPreviewCtrl::GetCell(int row, int column) const
{
  if (row < 0 || column < 0 || row >= m_rows || column >= m_cols)
    return kEmpty;
  return m_texts[static_cast<size_t>(row) * static_cast<size_t>(m_cols) + static_cast<size_t>(column)];
}

int CDatPreviewCtrl::GetColumnWidth(int column) const
{
  return column >= 0 && column < m_cols ? m_widths[static_cast<size_t>(column)] : 0;
}

void CDatPreviewCtrl::AutoSizeColumns(int column)
{
  for (int c = 0; c < m_cols; ++c) {
    if (column >= 0 && c != column)
      continue;
    // Lengths count bytes of the string, and a column without any text gets width 0.
    size_t longest = 0;
    for (int r = 0; r < m_rows; ++r)
      longest = std::max(longest, GetCell(r, c).size());
    m_widths[static_cast<size_t>(c)] = static_cast<int>(longest);
  }
  Changed();
}

void CDatPreviewCtrl::SetBreaks(const std::vector<int>* positions)
{
  m_showBreaks = positions != nullptr;
  // The positions are copied, so the caller's vector may go away. A non-null but empty vector
  // still selects break mode and simply draws no lines.
  m_breaks = positions ? *positions : std::vector<int>();
  Changed();
}

int CDatPreviewCtrl::PageChars() const
{
  Layout l = Measure();
  // At least 1, so that paging always moves and the last position never passes the last index.
  return std::max(1, l.gridWidth / m_charWidth);
}

int CDatPreviewCtrl::PageRows() const
{
  Layout l = Measure();
  return std::max(1, l.gridHeight / m_rowHeight);
}

void CDatPreviewCtrl::ScrollTo(int leftChar, int topRow)
{
  // Any values may be stored here because Changed clamps them before they are used.
  m_leftChar = leftChar;
  m_topRow = topRow;
  Changed();
}

void CDatPreviewCtrl::Paint(HDC target, int width, int height)
{
  CHdcGDC dc(target);
  if (!dc.GetHGDC())
    return;
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(RGB(255, 255, 255));
  dc.Rectangle(0, 0, width, height);
  dc.SetTextFace("Courier");
  dc.SetTextHeight(12);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  // Used only if the font cannot be measured.
  double cx = 8, cy = 14;
  // Ten zeros are measured and averaged to lessen rounding: 77 pixels give 7.7, stored as 8. The
  // result replaces the metrics that Measure uses, so paging and hit tests follow the font painted
  // last.
  if (dc.GetTextExtent("0000000000", &cx, &cy) && cx > 0) {
    m_charWidth = std::max(1, static_cast<int>(cx / 10 + 0.5));
    m_rowHeight = static_cast<int>(cy) + 3;
  }
  const int gutterPx = m_rowNumbers ? m_gutter * m_charWidth : 0;
  const int top = m_ruler ? m_rowHeight : 0;
  dc.SetLineWidth(0);
  // the ruler: ticks at every character, longer at 5 and 10, numbers at 10
  if (m_ruler) {
    dc.SetLineStyle(IMA_LS_NULL);
    dc.SetFillColor(RGB(212, 208, 200));
    dc.Rectangle(0, 0, width, top);
    dc.SetLineStyle(IMA_LS_SOLID);
    dc.SetLineColor(0);
    dc.MoveTo(0, top - 1);
    dc.LineTo(width, top - 1);
    dc.SetTextColor(0);
    for (int pos = m_leftChar; gutterPx + (pos - m_leftChar) * m_charWidth < width; ++pos) {
      int x = gutterPx + (pos - m_leftChar) * m_charWidth;
      // Tick lengths in pixels: position 20 gets 4, 25 gets 2 and 23 gets 1. Multiples of 10 are
      // drawn a second time one pixel to the left to look bolder.
      int len = pos % 10 == 0 ? 4 : pos % 5 == 0 ? 2 : 1;
      dc.MoveTo(x, top - 1);
      dc.LineTo(x, top - 1 - len);
      if (pos % 10 == 0) {
        dc.MoveTo(x - 1, top - 1);
        dc.LineTo(x - 1, top - 1 - len);
        char n[16];
        std::snprintf(n, sizeof n, "%d", pos);
        double tw = 0, th = 0;
        dc.GetTextExtent(n, &tw, &th);
        dc.SetTextHeight(9);
        dc.TextOut(x - tw / 2, 0, n);
        dc.SetTextHeight(12);
      }
    }
  }
  // the texts, gray
  dc.SetTextColor(RGB(128, 128, 128));
  for (int r = m_topRow; r < m_rows && top + (r - m_topRow) * m_rowHeight < height; ++r) {
    int y = top + (r - m_topRow) * m_rowHeight + 1;
    // Starts left of the gutter by the scrolled distance. With a 24 pixel gutter, 8 pixel
    // characters and m_leftChar 5, x is 24 - 40 = -16.
    int x = gutterPx - m_leftChar * m_charWidth;
    for (int c = 0; c < m_cols && x < width; ++c) {
      int w = m_widths[static_cast<size_t>(c)] * m_charWidth;
      const std::string& t = GetCell(r, c);
      if (x + w > gutterPx && !t.empty()) {
        // characters left of the grid are skipped
        size_t skip = x < gutterPx ? static_cast<size_t>((gutterPx - x + m_charWidth - 1) / m_charWidth) : 0;
        // The length is the column's width less the skipped characters, and the min keeps that
        // unsigned subtraction from going below zero. In the case above with a column 10 wide,
        // skip is 5 and characters 5 to 9 are drawn at the gutter's edge.
        if (skip < t.size())
          dc.TextOut(x + static_cast<int>(skip) * m_charWidth, y, t.substr(skip, static_cast<size_t>(w / m_charWidth) - std::min(skip, static_cast<size_t>(w / m_charWidth))).c_str());
      }
      x += w;
    }
  }
  // lines: the breaks, or one after each column
  dc.SetLineStyle(IMA_LS_SOLID);
  dc.SetLineColor(RGB(0, 0, 0));
  auto vline = [&](int chars) {
    int x = gutterPx + (chars - m_leftChar) * m_charWidth;
    if (x >= gutterPx && x < width) {
      dc.MoveTo(x, top);
      dc.LineTo(x, height);
    }
  };
  if (m_showBreaks) {
    for (int b : m_breaks)
      if (b >= m_leftChar)
        vline(b);
  } else {
    int sum = 0;
    // The running total is the right edge of each column: widths 10 and 5 draw lines at 10 and 15.
    for (int w : m_widths)
      vline(sum += w);
  }
  // the row numbers in button frames
  if (m_rowNumbers) {
    dc.SetTextColor(0);
    for (int i = 0; top + i * m_rowHeight < height; ++i) {
      int y = top + i * m_rowHeight;
      dc.SetLineStyle(IMA_LS_SOLID);
      dc.SetLineColor(RGB(128, 128, 128));
      dc.SetFillColor(RGB(212, 208, 200));
      dc.Rectangle(0, y, gutterPx, y + m_rowHeight);
      char n[16];
      // With first number 1 and m_topRow 30, the top frame shows 31.
      std::snprintf(n, sizeof n, "%d", m_firstRow + m_topRow + i);
      double tw = 0, th = 0;
      dc.GetTextExtent(n, &tw, &th);
      dc.TextOut((gutterPx - tw) / 2, y + (m_rowHeight - th) / 2, n);
    }
  }
  // the scroll bars: a track with a thumb of the page's share
  const Layout l = Measure();
  auto bar = [&](bool vertical) {
    ScrollRange s = GetScrollRange(vertical);
    int pos = vertical ? m_topRow : m_leftChar;
    int x0 = vertical ? width - kBar : 0, y0 = vertical ? 0 : height - kBar;
    int len = vertical ? height - (l.hbar ? kBar : 0) : width - (l.vbar ? kBar : 0);
    dc.SetLineStyle(IMA_LS_SOLID);
    dc.SetLineColor(RGB(160, 160, 160));
    dc.SetFillColor(RGB(235, 235, 235));
    if (vertical)
      dc.Rectangle(x0, y0, width, y0 + len);
    else
      dc.Rectangle(x0, y0, x0 + len, height);
    const int count = s.max + 1;
    // The thumb covers the page's share of the track but never less than kBar, so it stays easy to
    // hit. With 50 rows, a page of 20 and a track of 340 it is 136 long.
    int thumb = std::max(kBar, len * std::min(s.page, count) / std::max(1, count));
    // Position 0 puts the thumb at the start and the last position puts its end at the track's
    // end: (340 - 136) * 30 / 30 = 204, and 204 + 136 = 340.
    int at = count > s.page ? (len - thumb) * pos / std::max(1, count - s.page) : 0;
    dc.SetFillColor(RGB(170, 170, 170));
    if (vertical)
      dc.Rectangle(x0 + 2, y0 + at, width - 2, y0 + at + thumb);
    else
      dc.Rectangle(x0 + at, y0 + 2, x0 + at + thumb, height - 2);
  };
  if (l.vbar)
    bar(true);
  if (l.hbar)
    bar(false);
  if (l.vbar && l.hbar) {
    dc.SetLineStyle(IMA_LS_NULL);
    dc.SetFillColor(RGB(212, 208, 200));
    dc.Rectangle(width - kBar, height - kBar, width, height);
  }
  dc.Flush();
}

BEGIN_MESSAGE_MAP(CDatPreviewCtrl, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_MESSAGE(WM_HSCROLL, OnHScrollMsg)
ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMsg)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackgroundMsg)
END_MESSAGE_MAP()

LRESULT CDatPreviewCtrl::OnCreateMsg(WPARAM, LPARAM)
{
  EnableWindowPainting(m_hWnd);
  return 0;
}

LRESULT CDatPreviewCtrl::OnPaintMsg(WPARAM, LPARAM)
{
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc)
    return 0;
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  if (w > 0 && h > 0) {
    CDibGDC picture(w, h, 32);  // drawn off screen, then copied: no flicker
    if (HDC image = picture.GetAssociatedDC()) {
      Paint(image, w, h);
      BitBlt(dc, 0, 0, w, h, image, 0, 0, SRCCOPY);
    }
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// Nonzero tells the system that the background is done; Paint fills the whole area itself.
LRESULT CDatPreviewCtrl::OnEraseBackgroundMsg(WPARAM, LPARAM) { return 1; }

LRESULT CDatPreviewCtrl::OnHScrollMsg(WPARAM wParam, LPARAM)
{
  Scroll(false, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
  return 0;
}

LRESULT CDatPreviewCtrl::OnVScrollMsg(WPARAM wParam, LPARAM)
{
  Scroll(true, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
  return 0;
}

// A click on a bar's track pages toward the click.
LRESULT CDatPreviewCtrl::OnLButtonDownMsg(WPARAM, LPARAM lParam)
{
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  const Layout l = Measure();
  auto page = [&](bool vertical, int at, int len) {
    ScrollRange s = GetScrollRange(vertical);
    const int count = s.max + 1, pos = vertical ? m_topRow : m_leftChar;
    // The same thumb arithmetic as in Paint; change both together, or clicks will no longer match
    // what is drawn.
    int thumb = std::max(kBar, len * std::min(s.page, count) / std::max(1, count));
    int start = count > s.page ? (len - thumb) * pos / std::max(1, count - s.page) : 0;
    // With a thumb from 102 to 238, a click at 90 pages back, one at 238 pages forward and one
    // between does nothing.
    Scroll(vertical, at < start ? SB_PAGEUP : at >= start + thumb ? SB_PAGEDOWN : -1);
  };
  if (l.vbar && x >= l.width - kBar && y < l.height - (l.hbar ? kBar : 0))
    page(true, y, l.height - (l.hbar ? kBar : 0));
  else if (l.hbar && y >= l.height - kBar && x < l.width - (l.vbar ? kBar : 0))
    page(false, x, l.width - (l.vbar ? kBar : 0));
  return 0;
}

LRESULT CDatPreviewCtrl::OnMouseWheelMsg(WPARAM wParam, LPARAM)
{
  const int delta = static_cast<short>(HIWORD(wParam));
  // Each wheel message moves three rows, whatever the size of its delta; only the sign is used.
  for (int i = 0; i < 3; ++i)
    Scroll(true, delta > 0 ? SB_LINEUP : SB_LINEDOWN);
  return 0;
}
