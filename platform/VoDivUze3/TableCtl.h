// The attribute library's table control (window class "VK_TableCtl"): a
// grid of rows under a row of column headings, as the class tables of the
// map dialogs show them. Cells hold texts; a derived class may draw any
// cell itself (DrawCell, into a device context of the cell's size). A click
// on a cell and a click on a column heading are sent to the parent as
// WM_NOTIFY notices with the row and column. Column widths are in the
// control's units: a quarter of the average character width of its font.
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
