// The owner-drawn report grid of the object panes: one row per display
// object of one display list, with a visibility check box, the object's
// type text and further columns of the object's information. It keeps the
// map selection and its rows' selection in step, toggles visibility from
// the check box or the space bar, edits text cells in place, reorders the
// selected objects by dragging rows and maps Ctrl with the movement keys to
// the drawing-order commands. Every change to the map is one undo step.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/Controls.h"
#include "afx/CString.h"

class CDisplayList;
class CPlotDoc;
class DisplayObject;
class PlotLayer;

class SuperGridCtrl : public CWnd {
 public:
  SuperGridCtrl();
  ~SuperGridCtrl() override;

  enum : UINT { kEditorId = 4660, kLabelEditorId = 4659, kDragTimer = 1 };
  // What a left click hits.
  enum ClickResult { ClickNoItem = 0, ClickToggled = 1, ClickOnItem = 2, ClickLocked = 3 };

  BOOL CreateGrid(CWnd* parent, UINT id, const RECT& rect);

  // --- Columns -----------------------------------------------------------------
  int InsertColumn(int index, const char* header, int format, int width);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  int GetColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  CString GetColumnHeader(int column) const;
  void DeleteAllColumns() { m_columns.clear(); }
  bool HasCheckBoxes() const { return m_checkBoxes; }
  void SetCheckBoxes(bool on) { m_checkBoxes = on; }

  // --- Rows ------------------------------------------------------------------------
  // The list shown and the layer that owns it (null: the grid is inert).
  void SetDisplayList(CDisplayList* list, PlotLayer* layer)
  {
    m_list = list;
    m_layer = list ? layer : nullptr;
  }
  CDisplayList* GetDisplayList() const { return m_list; }
  void InsertRow(DisplayObject* object, int row);
  void InsertRowAfter(DisplayObject* object, int row);
  void DeleteRow(int row);
  void DeleteAllRows();
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  DisplayObject* GetRowObject(int row) const;
  bool IsRowSelected(int row) const;
  void SetRowSelected(int row, bool selected);
  int GetSelectedRowCount() const;
  int GetFirstSelected() const;
  void RedrawRow(int row);
  void SetCurrentColumn(int column);
  int GetCurrentColumn() const { return m_currentColumn; }
  int GetAnchorRow() const { return m_anchorRow; }
  void SetAnchorRow(int row) { m_anchorRow = row; }
  void EnsureRowVisible(int row);
  int GetTopRow() const { return m_topRow; }
  int GetRowHeight() const { return m_rowHeight; }
  int GetHeaderHeight() const { return m_headerHeight; }
  int GetRowsPerPage() const;
  // Switches repainting off while many rows change.
  void SetRedraw(bool on);
  // The average character width of the grid's font.
  int GetAverageCharWidth() const { return m_charWidth; }
  void SetAverageCharWidth(int width) { m_charWidth = width > 0 ? width : 1; }

  // --- Map actions ---------------------------------------------------------------
  bool SetSelectedVisibility(bool show);
  bool ToggleSelectedVisibility();
  // The rows' objects become the map selection (Shift: the range between
  // the first and the last selected row).
  void SelectObjectsFromRows();
  // A click on a row with the Shift and Ctrl rules of a list.
  void OnRowClick(int row);
  void OnRowClickWith(int row, bool shift, bool control);
  // The in-place editor over a text cell (null when the cell is no text).
  CEdit* EditSubItem(int row, int column);
  CEdit* GetEditor() const { return m_editor; }
  // Ends the in-place edit; with commit the text goes to OnEndEdit.
  void EndEdit(bool commit);
  // Moves the selected objects to the place of the drop row's object in
  // drawing order (past the end: to the front); true when one moved.
  bool DropSelectionAt(int dropRow);

  // Hit test of a point: the row (-1 none) and column; for a left click the
  // check box toggles the row's object.
  int HitRow(POINT point, int* column) const;
  int ClickHitTest(POINT point, int* row, int* column, bool toggle);
  // The header column under a point, -1 when none.
  int HitHeader(POINT point) const;
  // The grid's keys; true when used.
  bool HandleKey(UINT virtualKey);

  // --- Overridables ----------------------------------------------------------------
  virtual void DrawItem(HDC hdc, int row, const RECT& rect);
  virtual COLORREF GetFocusCellColor() const { return RGB(0, 0, 0xC0); }
  virtual bool IsEditing() const { return m_editor != nullptr; }
  virtual void OnRowLButtonDown(UINT flags, POINT point, int row, int column);
  virtual void OnHeaderClick(int column) {}
  // The text of an ended edit (never called for a cancelled one).
  virtual void OnEndEdit(int row, int column, const char* text);
  // Keys before the grid's own handling; true when used.
  virtual bool PreprocessKey(UINT virtualKey) { return false; }
  virtual void OnContextMenuAt(POINT screen) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's messages are all handled in WindowProc; the map only says
  // which of them the window takes.
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC hdc, const RECT& clip);

 protected:
  // A line (kind 1), fill (2), marker (3) or font (4) sample of the
  // object's own attributes in a cell.
  // The image of a dragged row, with its top-left corner at (x, y): as wide
  // as the first column and as high as a row, the row's type text on
  // nothing (the window colour is the image's mask).
  void DrawDragImage(HDC hdc, int row, int x, int y) const;
  void DrawSampleCell(HDC hdc, const RECT& cell, DisplayObject* o, int kind) const;
  CPlotDoc* Document() const;
  PlotLayer* Layer() const;
  bool ToolRemains() const;
  // Refuses (message 5207) on a locked layer.
  bool LayerLocked() const;
  void ChangeVisibility(int mode);  // 0 hide, 1 show, 2 toggle
  void DeselectAllObjects();
  void StopDrag();
  // A tick of the drag timer: the rows scroll a line towards the edge the
  // pointer is near; the timer stops at the end of the rows.
  void OnDragTimer();
  int ColumnLeft(int column) const;

  struct Column {
    CString header;
    int format = 0;
    int width = 0;
  };
  std::vector<Column> m_columns;
  std::vector<DisplayObject*> m_rows;
  std::vector<uint8_t> m_selected;
  CDisplayList* m_list = nullptr;
  PlotLayer* m_layer = nullptr;
  bool m_checkBoxes = true;
  int m_currentColumn = -1;
  int m_anchorRow = -1;
  int m_topRow = 0;
  int m_scrollX = 0;
  int m_rowHeight = 18;
  int m_headerHeight = 20;
  int m_charWidth = 7;
  bool m_redraw = true;
  // dragging
  bool m_buttonDown = false;
  bool m_dragging = false;
  int m_dragRow = -1, m_dropRow = -1;
  int m_dragY = 0;
  POINT m_downPoint{0, 0};
  // the dragged row's image follows the pointer, held where it was taken
  POINT m_dragPoint{0, 0};
  POINT m_dragHotSpot{0, 0};
  // editing
  CEdit* m_editor = nullptr;
  int m_editRow = -1, m_editColumn = -1;
};

// The header of an information column (0..13), shared with the object
// report; the empty string for other kinds.
const char* ObjectInfoColumnName(int kind);
