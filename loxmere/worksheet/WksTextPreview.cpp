#include "worksheet/WksTextPreview.h"

#include <algorithm>
#include <cstdio>

#include "shell/MapApp.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
const std::string kEmpty;
int GutterFor(int rows) { return rows <= 99 ? 3 : rows <= 999 ? 4 : 5; }
}  // namespace

CDatPreviewCtrl::CDatPreviewCtrl() = default;
CDatPreviewCtrl::~CDatPreviewCtrl() = default;

void CDatPreviewCtrl::Changed()
{
  int total = 0;
  for (int w : m_widths)
    total += w;
  m_leftChar = std::clamp(m_leftChar, 0, std::max(0, total - 1));
  m_topRow = std::clamp(m_topRow, 0, std::max(0, m_rows - 1));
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
  m_firstRow = n;
  Changed();
}

void CDatPreviewCtrl::SetSize(int rows, int columns)
{
  m_rows = std::max(rows, 0);
  m_cols = std::max(columns, 0);
  m_texts.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols), std::string());
  m_gutter = GutterFor(m_rows);
  m_widths.resize(static_cast<size_t>(m_cols), 10);
  Changed();
}

void CDatPreviewCtrl::SetCell(int row, int column, const std::string& text)
{
  if (row < 0 || column < 0 || row >= m_rows || column >= m_cols)
    return;
  m_texts[static_cast<size_t>(row) * static_cast<size_t>(m_cols) + static_cast<size_t>(column)] = text;
  if (GetSafeHwnd())
    Invalidate();
}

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
  m_breaks = positions ? *positions : std::vector<int>();
  Changed();
}

int CDatPreviewCtrl::PageChars() const
{
  RECT r{0, 0, 0, 0};
  if (GetSafeHwnd())
    GetClientRect(&r);
  int w = r.right - r.left - (m_rowNumbers ? m_gutter * m_charWidth : 0);
  return std::max(1, w / m_charWidth);
}

int CDatPreviewCtrl::PageRows() const
{
  RECT r{0, 0, 0, 0};
  if (GetSafeHwnd())
    GetClientRect(&r);
  int h = r.bottom - r.top - (m_ruler ? m_rowHeight : 0);
  return std::max(1, h / m_rowHeight);
}

void CDatPreviewCtrl::ScrollTo(int leftChar, int topRow)
{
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
  double cx = 8, cy = 14;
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
    int x = gutterPx - m_leftChar * m_charWidth;
    for (int c = 0; c < m_cols && x < width; ++c) {
      int w = m_widths[static_cast<size_t>(c)] * m_charWidth;
      const std::string& t = GetCell(r, c);
      if (x + w > gutterPx && !t.empty()) {
        // characters left of the grid are skipped
        size_t skip = x < gutterPx ? static_cast<size_t>((gutterPx - x + m_charWidth - 1) / m_charWidth) : 0;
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
      std::snprintf(n, sizeof n, "%d", m_firstRow + m_topRow + i);
      double tw = 0, th = 0;
      dc.GetTextExtent(n, &tw, &th);
      dc.TextOut((gutterPx - tw) / 2, y + (m_rowHeight - th) / 2, n);
    }
  }
  dc.Flush();
}

BEGIN_MESSAGE_MAP(CDatPreviewCtrl, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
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

LRESULT CDatPreviewCtrl::OnEraseBackgroundMsg(WPARAM, LPARAM) { return 1; }
