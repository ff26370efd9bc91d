// The fill pattern button: a drop button whose face shows a fill pattern
// (none, solid, a built-in hatch or an entry of the document's fill-pattern
// table). Its value is the pattern number; the chooser that drops down
// from it comes with the library's table control.
#pragma once

#include "VoDivUze3/DropButton.h"
#include "VoDivUze3/Tables.h"

namespace vkc {

class CFillPatternButton : public CDropButton {
 public:
  // The pattern, the document's fill-pattern table (not owned), the colour
  // the face draws with and the kinds of patterns offered (bits: 1 none,
  // 2 solid, 4 hatches, 8 table patterns).
  void Initialize(int pattern, const CFillPatternTable* table, COLORREF color, int kinds);
  int GetPattern() const { return m_pattern; }
  void SetPattern(int pattern);
  const CFillPatternTable* GetTable() const { return m_table; }
  COLORREF GetColor() const { return m_color; }
  void SetColor(COLORREF color);
  int GetKinds() const { return m_kinds; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The chooser of the offered patterns (AttribDialogs.h).
  bool OnDropDown() override;

 private:
  int m_pattern = -2;
  const CFillPatternTable* m_table = nullptr;
  COLORREF m_color = 0;
  int m_kinds = 15;
};

// Paints a pattern swatch into rect: solid, a built-in hatch or a table
// pattern in the colour on white; no fill as white with a grey cross.
void DrawPatternSwatch(HDC hdc, const RECT& rect, int pattern, const CFillPatternTable* table, COLORREF color);

}  // namespace vkc
