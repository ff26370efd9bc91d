// The cells of the contour level grid: one row per level, the columns
// "Level", "%", "Count", "Line", "Fill", "Label" and "Hach". The painter and
// the double-click action of a cell, which the level grid control (on the
// attribute library's table control) calls for its items.
#pragma once

#include "VoDivUze3/Tables.h"
#include "thematic/LevelTable.h"
#include "win/win.h"

class CWnd;

enum : int {
  LEVEL_COL_VALUE = 0,
  LEVEL_COL_PERCENT = 1,
  LEVEL_COL_COUNT = 2,
  LEVEL_COL_LINE = 3,
  LEVEL_COL_FILL = 4,
  LEVEL_COL_LABEL = 5,
  LEVEL_COL_HACH = 6,
  LEVEL_COLUMNS = 7,
};

// Header and width (dialog units) of a column.
const char* LevelColumnHeader(int column);
int LevelColumnWidth(int column);
// The text of a text column ("%.10lG", "%.2f", "%d", "Yes" / "No").
std::string LevelCellText(const LevelRecord& level, int column);

// Paints one cell: framed black when selected (white otherwise), white
// inside; texts centred; the line as a horizontal stroke no thicker than
// the cell allows; the fill as a swatch, "NONE" for no fill, grey while the
// contour map does not fill.
void DrawLevelCell(HDC hdc, const RECT& cell, const LevelRecord& level, int column, bool selected, bool focused,
                   bool fillOn, const vkc::CLineStyleTable* lines, const vkc::CFillPatternTable* fills);

// The double-click on item (column item % columns of level item /
// columns): the value is edited with the "Z Level" prompt, the label and
// hachure flags switched; the statistics columns change nothing. Line and
// fill edits go to the given editors (null: not offered). True when the
// level changed.
using LevelLineEditor = bool (*)(LINEBUNDLE* line, vkc::CLineStyleTable* table);
using LevelFillEditor = bool (*)(FILLBUNDLE* fill, vkc::CFillPatternTable* table);
bool LevelCellDoubleClick(CLevelTable& table, int item, int columns, bool fillOn, CWnd* parent,
                          vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills,
                          LevelLineEditor editLine = nullptr, LevelFillEditor editFill = nullptr);
