#include "VoDivUze3/FillPatternButton.h"

#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/WindowDC.h"

namespace vkc {

namespace {
void Pixel(HDC hdc, int x, int y, COLORREF c) { FillRectColor(hdc, RECT{x, y, x + 1, y + 1}, c); }

// Whether a built-in hatch (-3 horizontal ... -8 diagonal cross) covers the
// pixel of an 8 x 8 cell.
bool HatchAt(int pattern, int x, int y)
{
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

void CFillPatternButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  CDropButton::DrawItem(item);
  if (!item || !item->hDC)
    return;
  const RECT r = ContentRect(item->rcItem);
  PATITEM entry;
  const bool fromTable = m_pattern >= 0 && m_table && m_table->Get(m_pattern, &entry);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      bool on = false;
      if (m_pattern == -2)
        on = true;
      else if (m_pattern <= -3 && m_pattern >= -8)
        on = HatchAt(m_pattern, x - r.left, y - r.top);
      else if (fromTable)
        on = (entry.rows[(y - r.top) & 7] >> (7 - ((x - r.left) & 7))) & 1;
      Pixel(item->hDC, x, y, on ? m_color : RGB(255, 255, 255));
    }
}

}  // namespace vkc
