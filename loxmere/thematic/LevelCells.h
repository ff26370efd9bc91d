// The cells of the contour level grid: one row per level, the columns
// "Level", "%", "Count", "Line", "Fill", "Label" and "Hach". The painter and
// the double-click action of a cell, which the level grid control (on the
// attribute library's table control) calls for its items.
#pragma once

#include "VoDivUze3/TableCtl.h"
#include "VoDivUze3/Tables.h"
#include "thematic/LevelTable.h"
#include "win/win.h"

class CGDC;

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

// What the level grid tells the page that holds it, and asks of it.
class CLevelTableOwner {
 public:
  virtual ~CLevelTableOwner() = default;
  // The contour map's fill option: fills are drawn grey and not edited
  // while it is off.
  virtual bool IsContourFillOn() const { return true; }
  // A level's value was edited in the grid.
  virtual void OnLevelsEdited() {}
  // The band statistics ("%" and "Count") are counted again.
  virtual void RecountBandStatistics() {}
};

// The level grid of the contour map's level page: one row per level, item i
// is column i % columns of level i / columns; a double-click edits that
// property of the level.
class CLevelTableCtl : public vkc::CTableCtl {
 public:
  CLevelTableCtl() = default;
  ~CLevelTableCtl() override = default;
  // Rows 8 dialog units high, the columns with their widths and headers,
  // columns x levels items; item 0 selected. With useLineTable the line
  // editor gets the line-style table.
  void Attach(CLevelTable* table, int columns, vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills,
              CLevelTableOwner* owner, bool useLineTable = true);
  void SetLevels(const LevelRecord* levels, int count);
  // The level of the selected item goes; an empty table is the internal
  // error.
  void DeleteSelectedLevel();
  void InsertLevelAtSelection();
  // The item count after the levels changed.
  void RefreshItems();
  CLevelTable* GetLevelTable() const { return m_levels; }
  int GetLevelColumns() const { return m_columns; }
  // The editors of lines and fills (the attribute library's dialogs
  // unless replaced).
  void SetEditors(LevelLineEditor line, LevelFillEditor fill)
  {
    m_editLine = line;
    m_editFill = fill;
  }

  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override;
  void OnDoubleClick(int item) override;

 private:
  bool FillOn() const { return !m_owner || m_owner->IsContourFillOn(); }
  bool m_useLineTable = true;
  int m_columns = 0;
  CLevelTable* m_levels = nullptr;
  vkc::CLineStyleTable* m_lines = nullptr;
  vkc::CFillPatternTable* m_fills = nullptr;
  CLevelTableOwner* m_owner = nullptr;
  LevelLineEditor m_editLine = DefaultLineEditor;
  LevelFillEditor m_editFill = DefaultFillEditor;
  static bool DefaultLineEditor(LINEBUNDLE* line, vkc::CLineStyleTable* table);
  static bool DefaultFillEditor(FILLBUNDLE* fill, vkc::CFillPatternTable* table);
};

// Sets a drawing context's text background mode (IMA_TRANSPARENT or
// IMA_OPAQUE) for the time of a drawing step and keeps the mode it had;
// RestoreBkMode (or the end of the scope) puts that mode back.
class BkModeScope {
 public:
  BkModeScope(CGDC& dc, int mode);
  ~BkModeScope() { RestoreBkMode(); }
  BkModeScope(const BkModeScope&) = delete;
  BkModeScope& operator=(const BkModeScope&) = delete;
  void RestoreBkMode();
  int PreviousMode() const { return m_previous; }

 private:
  CGDC* m_dc;
  int m_previous;
};
