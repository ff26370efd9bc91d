/*
 * Shows a fill pattern on the face of a drop button. The setters store the value and ask for a
 * repaint; DrawItem then lets the base class draw frame and arrow and paints the swatch into the
 * area left of the arrow. The swatch is worked out pixel by pixel, so hatches and table patterns
 * come out the same whatever brushes the device has.
 */
#include "VoDivUze3/FillPatternButton.h"

#include <algorithm>
#include <cstdlib>

#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/WindowDC.h"

namespace vkc {

namespace {
void Pixel(HDC hdc, int x, int y, COLORREF c) { FillRectColor(hdc, RECT{x, y, x + 1, y + 1}, c); }

// Whether a built-in hatch (-3 horizontal ... -8 diagonal cross) covers the
// pixel of an 8 x 8 cell.
bool HatchAt(int pattern, int x, int y)
{
  // The low three bits repeat the cell every 8 pixels: x = 11 falls on column 3 again.
  const int i = x & 7, j = y & 7;
  switch (pattern) {
    case -3: return j == 3;
    case -4: return i == 3;
    case -5: return i == j;
    case -6: return i == 7 - j;
    case -7: return i == 3 || j == 3;
    case -8: return i == j || i == 7 - j;
    default: return false;
  }
}
}  // namespace

void CFillPatternButton::Initialize(int pattern, const CFillPatternTable* table, COLORREF color, int kinds)
{
  m_pattern = pattern;
  m_table = table;
  m_color = color;
  m_kinds = kinds;
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFillPatternButton::SetPattern(int pattern)
{
  m_pattern = pattern;
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFillPatternButton::SetColor(COLORREF color)
{
  m_color = color;
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFillPatternButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  CDropButton::DrawItem(item);
  if (!item || !item->hDC)
    return;
  DrawPatternSwatch(item->hDC, ContentRect(item->rcItem), m_pattern, m_table, m_color);
}

void DrawPatternSwatch(HDC hdc, const RECT& r, int pattern, const CFillPatternTable* table, COLORREF color)
{
  if (!hdc || r.right <= r.left || r.bottom <= r.top)
    return;
  PATITEM entry;
  // The entry is filled in by a successful Get alone, so it is read below just when fromTable is
  // set.
  const bool fromTable = pattern >= 0 && table && table->Get(pattern, &entry);
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      bool on = false;
      COLORREF ink = color;
      if (pattern == -2) {
        on = true;
      } else if (pattern <= -3 && pattern >= -8) {
        on = HatchAt(pattern, x - r.left, y - r.top);
      } else if (fromTable) {
        // Bit 7 of a row byte is the leftmost pixel: offset 0 shifts by 7, offset 7 by 0.
        on = (entry.rows[(y - r.top) & 7] >> (7 - ((x - r.left) & 7))) & 1;
      } else if (pattern == -1) {
        // no fill: a grey cross corner to corner
        const int dx = (x - r.left) * h, dy = (y - r.top) * w;
        // Both offsets are scaled to w * h, which avoids a division. In a 20 x 10 swatch the pixel
        // (10, 5) gives dx = dy = 100 and lies on the falling diagonal.
        on = std::abs(dx - dy) < std::max(w, h) || std::abs(dx - (h - 1 - (y - r.top)) * w) < std::max(w, h);
        ink = RGB(160, 160, 160);
      }
      // A number that matches no branch, such as a table entry that was not found, leaves the
      // swatch white.
      Pixel(hdc, x, y, on ? ink : RGB(255, 255, 255));
    }
}

}  // namespace vkc
