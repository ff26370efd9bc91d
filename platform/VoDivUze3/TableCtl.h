// The attribute library's table control (window class "VK_TableCtl"): a
// grid of rows under a row of column headings, as the class tables of the
// map dialogs show them. Cells hold texts; a derived class may draw any
// cell itself (DrawCell, into a device context of the cell's size). A click
// on a cell and a click on a column heading are sent to the parent as
// WM_NOTIFY notices with the row and column. Column widths are in the
// control's units: a quarter of the average character width of its font.
//
// The control also works as a table of items (Initialize): item i stands in
// row i / columns and column i % columns, a derived class paints each one
// (DrawItem), one item is selected (SetCurSel, GetCurSel), and the parent
// hears WM_NOTIFY notices with an NMTABLEITEM: code 1 when the selection
// moved, 2 on a double-click, 4 when an item was chosen with the mouse or
// the Enter key. Classes that allow it reorder items by dragging (OnDrag).
#pragma once

#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "afx/WinDefs.h"
#include "win/win.h"

namespace vkc {

constexpr char kTableCtlClass[] = "VK_TableCtl";

// Notice codes of the table control.
constexpr UINT TCN_CELLCLICK = 0U - 1201U;    // a cell was clicked
constexpr UINT TCN_COLUMNCLICK = 0U - 1202U;  // a column heading was clicked

// Notice codes of the table of items.
constexpr UINT TBLN_SELCHANGE = 1;   // the selection moved
constexpr UINT TBLN_DBLCLK = 2;      // an item was double-clicked
constexpr UINT TBLN_ITEMCHOSEN = 4;  // an item was clicked or Enter pressed

struct NMTABLEITEM {
  NMHDR hdr;
  int item;
};

// Styles of the table of items: lines between the cells, the column
// headings shown, a vertical scroll bar when the rows do not fit.
enum : DWORD { TBLS_GRID = 0x1, TBLS_HEADERS = 0x4, TBLS_SCROLL = 0x8 };

// States of an item being drawn.
enum : UINT { TBLIS_SELECTED = 0x1, TBLIS_FOCUS = 0x10 };

struct NMTABLECELL {
  NMHDR hdr;
  int row;       // -1 for a heading
  int column;
  UINT keys;     // MK_CONTROL, MK_SHIFT held during the click
};

class CTableCtl : public CWnd {
 public:
  CTableCtl();
  ~CTableCtl() override;

  // Creates the control as a child window.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Takes over the dialog's item of that id (the template's "VK_TableCtl"
  // placeholder): the table fills it.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // Columns: heading and width in control units; returns the index.
  int InsertColumn(int column, const char* heading, int width);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  void SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;  // control units
  int GetColumnPixels(int column) const;
  std::string GetColumnHeading(int column) const;

  // Rows: every cell empty when added.
  void SetRowCount(int rows);
  int GetRowCount() const { return m_rows; }
  void SetCellText(int row, int column, const char* text);
  std::string GetCellText(int row, int column) const;
  // The cell's rectangle in the control's client pixels (empty when it is
  // out of range).
  RECT GetCellRect(int row, int column) const;
  // Repaints one row or (row -1) every row.
  void RedrawRows(int row = -1);

  // Sends the notice of a click at a cell (row -1: the heading), as the
  // mouse does.
  void NotifyClick(int row, int column, UINT keys);

  // Draws a cell into hdc (the cell's rectangle, origin at 0, 0); false
  // leaves the cell to the control, which writes its text.
  virtual bool DrawCell(HDC hdc, const RECT& rect, int row, int column) { return false; }

  // Control units to pixels for the font of the control.
  int UnitsToPixels(int units) const;
  // Vertical dialog units (an eighth of the font's height) to pixels.
  int DialogUnitsToPixelsY(int units) const;

  // --- The table of items ---
  // rows: the rows shown in the control's height (> 0), or minus the row
  // height in pixels minus 1 (< 0); columns: items per row (at least 1);
  // count: the items; widths (control units) and headers of the columns,
  // either may be null (columns then share the width, no headings); style:
  // TBLS_* bits. The selection goes to item 0 (none without items).
  BOOL Initialize(int rows, int columns, int count, const int* widths, const char* const* headers, DWORD style);
  bool IsItemTable() const { return m_itemColumns > 0; }
  int GetItemColumns() const { return m_itemColumns; }
  void SetItemCount(int count);
  int GetItemCount() const { return m_itemCount; }
  // Selects an item (clamped to the items; -1 none) and shows it; no notice.
  void SetCurSel(int item);
  int GetCurSel() const { return m_curSel; }
  // The item's rectangle in client pixels (empty when out of range).
  RECT GetItemRect(int item) const;
  // The item under a client point, or -1.
  int ItemFromPoint(POINT pt) const;
  void RedrawItem(int item);

  // Paints item `item` into the cell rectangle of hdc (state TBLIS_* bits).
  virtual void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) {}
  // The selection moved to item (by the mouse or the keyboard): the base
  // selects it and sends notice 1.
  virtual void OnSelChange(int item);
  // A double-click on an item: the base sends notice 2.
  virtual void OnDoubleClick(int item);
  // Dragging item `from` onto item `to` (classes whose CanDrag is true):
  // the base selects `to` and repaints.
  virtual bool CanDrag() const { return false; }
  virtual void OnDrag(int from, int to);

  // As the mouse does on an item: a click selects it (OnSelChange when it
  // moved) and sends notice 4; a double-click follows with OnDoubleClick.
  void ClickItem(int item);
  void DoubleClickItem(int item);
  // As the keyboard does: arrows, Home, End, Page keys move the selection;
  // Enter sends notice 4. True when the key was taken.
  bool PressKey(UINT key);

 protected:
  void SendItemNotice(UINT code, int item);

 private:
  void LayoutItems();
  bool DrawItemCell(HDC hdc, const RECT& rect, int row, int column);
  int m_itemColumns = 0;  // 0: a plain grid of texts
  int m_itemCount = 0;
  int m_itemRows = 0;     // rows shown (> 0) or minus row height minus 1
  int m_curSel = -1;
  DWORD m_itemStyle = 0;
  bool m_stretch = false;  // columns share the width

 private:
  struct Column {
    std::string heading;
    int width = 0;
  };
  friend class TableCtlAccess;
  bool AttachTable();
  std::vector<Column> m_columns;
  int m_rows = 0;
  std::vector<std::vector<std::string>> m_cells;  // per row, per column
  void* m_table = nullptr;           // the grid widget
};

}  // namespace vkc
