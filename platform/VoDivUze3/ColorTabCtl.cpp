/*
 * Computes palette colours from their index and keeps one current colour in step with the grid's
 * selection and a name label. Initialize comes first, because SetColor needs the item count it
 * establishes. Code sets the colour through SetColor and a selection through OnSelChange; both
 * update m_color and end up in ShowName.
 */
#include "VoDivUze3/ColorTabCtl.h"

#include <algorithm>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/Tables.h"

namespace vkc {

namespace {
// Eleven hues: red, orange, yellow, yellow-green, green, sea green, cyan,
// azure, blue, violet, magenta.
constexpr COLORREF kHues[11] = {RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0), RGB(128, 255, 0),
                                RGB(0, 255, 0),   RGB(0, 255, 128), RGB(0, 255, 255), RGB(0, 128, 255),
                                RGB(0, 0, 255),   RGB(128, 0, 255), RGB(255, 0, 255)};

COLORREF Scale(COLORREF c, int num, int den)
{
  return RGB(GetRValue(c) * num / den, GetGValue(c) * num / den, GetBValue(c) * num / den);
}

COLORREF Lighten(COLORREF c)
{
  // Halfway to white, rounded down: 0 becomes 127, 128 becomes 191, 255 stays.
  return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}
}  // namespace

COLORREF GetPaletteColor(int index)
{
  if (index < 0 || index >= kPaletteSize)
    return CLR_INVALID;
  const int row = index / 11, column = index % 11;
  switch (row) {
    case 0: {
      // Multiplying before dividing reaches 255 exactly at column 10; column 5 gives 1275 / 10 =
      // 127.
      const int v = column * 255 / 10;  // black to white
      return RGB(v, v, v);
    }
    case 1: return Scale(kHues[column], 1, 2);
    case 2: return kHues[column];
    default: return Lighten(kHues[column]);
  }
}

int FindPaletteColor(COLORREF color)
{
  color &= 0xFFFFFF;
  for (int i = 0; i < kPaletteSize; ++i)
    if (GetPaletteColor(i) == color)
      return i;
  return -1;
}

BOOL CColorTabCtl::Initialize(int rows, int columns, UINT labelId, COLORREF color, DWORD style)
{
  if (rows < 1 || columns < 1)
    return FALSE;
  m_labelId = labelId;
  // A 5 x 11 grid asks for 55 cells but gets 44.
  const int count = std::min(rows * columns, kPaletteSize);
  if (!CTableCtl::Initialize(rows, columns, count, nullptr, nullptr, style))
    return FALSE;
  SetColor(color);
  return TRUE;
}

COLORREF CColorTabCtl::GetItemColor(int item) const
{
  if (item < 0 || item >= GetItemCount())
    return CLR_INVALID;
  if (item == GetItemCount() - 1 && m_extra != CLR_INVALID)
    return m_extra;
  return GetPaletteColor(item);
}

void CColorTabCtl::SetColor(COLORREF color)
{
  m_color = color & 0xFFFFFF;
  int index = FindPaletteColor(m_color);
  // Palette colours beyond a small grid land here too: with 2 x 11 cells, pure red (index 22)
  // takes cell 21.
  if (index < 0 || index >= GetItemCount()) {
    // outside the cells shown: it takes the last cell
    m_extra = m_color;
    index = GetItemCount() - 1;
  } else if (index == GetItemCount() - 1) {
    // Without this reset GetItemColor would go on returning the substitute for the last cell.
    // Selecting any other cell leaves the substitute on offer.
    m_extra = CLR_INVALID;
  }
  SetCurSel(index);
  RedrawRows();
  ShowName();
}

void CColorTabCtl::ShowName()
{
  if (!m_labelId)
    return;
  CWnd* parent = GetParent();
  if (CWnd* label = parent ? parent->GetDlgItem(int(m_labelId)) : nullptr)
    label->SetWindowText(GetGlobalColorTable().LookupRGB(m_color).c_str());
}

void CColorTabCtl::OnSelChange(int item)
{
  const COLORREF c = GetItemColor(item);
  if (c != CLR_INVALID)
    m_color = c;
  // Colour and label are updated before the base handler runs, so code it reaches already gets the
  // new colour from GetColor.
  ShowName();
  CTableCtl::OnSelChange(item);
}

void CColorTabCtl::DrawItem(HDC hdc, int item, const RECT& rect, UINT state)
{
  const COLORREF c = GetItemColor(item);
  if (c == CLR_INVALID)
    return;
  FillRectColor(hdc, rect, RGB(255, 255, 255));
  const RECT swatch{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
  FillRectColor(hdc, swatch, c);
  FrameRectColor(hdc, swatch, RGB(128, 128, 128));
  // Both frames fit in the two-pixel margin around the swatch, leaving its colour uncovered.
  if (state & TBLIS_SELECTED) {
    FrameRectColor(hdc, rect, RGB(0, 0, 0));
    FrameRectColor(hdc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, RGB(0, 0, 0));
  }
}

}  // namespace vkc
