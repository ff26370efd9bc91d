// The colour table of the attribute library: a grid of swatches of the
// library's palette on the table control. Choosing a swatch makes its
// colour current, shows its name in a label beside the table (0: none) and
// tells the parent with the table's notice 1. A current colour outside the
// palette is shown in the last cell.
#pragma once

#include "VoDivUze3/TableCtl.h"
#include "win/win.h"

namespace vkc {

// The palette: 44 colours, a row of greys then hues dark, full and light,
// eleven to a row.
constexpr int kPaletteSize = 44;
COLORREF GetPaletteColor(int index);
// The palette index of a colour, or -1.
int FindPaletteColor(COLORREF color);

class CColorTabCtl : public CTableCtl {
 public:
  CColorTabCtl() = default;
  ~CColorTabCtl() override = default;
  // rows x columns swatches (each at least 1), the label's id, the current
  // colour and the table's style.
  BOOL Initialize(int rows, int columns, UINT labelId, COLORREF color, DWORD style);
  COLORREF GetColor() const { return m_color; }
  // Makes the colour current (shown in the last cell when not in the
  // palette); no notice.
  void SetColor(COLORREF color);
  // The colour of a cell.
  COLORREF GetItemColor(int item) const;

  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override;
  void OnSelChange(int item) override;

 private:
  void ShowName();
  UINT m_labelId = 0;
  COLORREF m_color = 0;
  COLORREF m_extra = CLR_INVALID;  // the last cell's colour when not the palette's
};

}  // namespace vkc
