// The Data Manager and Coordinates Manager panes: the one selected object
// of the active layer in detail. The Data Manager lists the worksheet row
// linked to the object (one grid row per worksheet column) and writes an
// edited value into the worksheet cell; after its "Stats" button it gives
// the statistics of the object's value in every column the layer's map
// uses (its rank, percentiles and the column's quartiles). The Coordinates
// Manager lists the
// object's centre and vertices and moves the object or a vertex, or deletes
// a vertex, as one undo step.
#pragma once

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "app/MainFrame.h"
#include "geom/Rect.h"
#include "panes/PaneSupport.h"

class CPlotDoc;
struct DataStatistics;
class DisplayObject;
class PlotLayer;
class CEdit;
class LXWksDoc;

// The text grid of the two panes.
class CLXSuperGridCtrl : public CWnd {
 public:
  enum Mode { ModeData = 0, ModeStatistics = 1, ModeCoordinates = 2 };
  enum : UINT { kEditorId = 100 };

  BOOL CreateGrid(CWnd* parent, UINT id, const RECT& rect, Mode mode);

  void InitDataColumns();
  void InitCoordinateColumns();
  // The columns of the data view ("Column", "Data Value") and of the
  // statistics ("Category", "Data Column 1" ...); the rows are not refilled.
  void SetDataViewColumns();
  void SetStatisticsColumns();
  int GetMode() const { return m_mode; }

  // --- What is shown ----------------------------------------------------------
  void ShowLayer(PlotLayer* layer);
  // follow: a shown object that is still selected stays; otherwise the grid
  // is filled again for the object.
  void ShowObject(DisplayObject* object, bool follow);
  void RefillObject(DisplayObject* object);
  bool FillForObject(DisplayObject* object);
  void ClearRows();
  // The layer's worksheet changed: when the grid's layer is linked to it, the
  // rows are emptied and, unless clearOnly, the one selected object listed
  // again.
  void OnWorksheetChanged(LXWksDoc* worksheet, bool clearOnly);
  void UpdateTitle(DisplayObject* object);
  CString GetTitle() const { return m_title; }
  DisplayObject* GetObject() const { return m_object; }
  PlotLayer* GetLayer() const { return m_layer; }
  // Coordinates in the document's page units instead of its display units
  // (what Ctrl+Shift held while the grid fills gives).
  void SetRawPageUnits(bool on) { m_rawPageUnits = on; }
  bool IsRawPageUnits() const { return m_rawPageUnits; }

  // --- Rows and columns --------------------------------------------------------
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  CString GetCell(int row, int column) const;
  void SetCell(int row, int column, const char* text);
  CString GetColumnHeader(int column) const;
  int GetSelectedRow() const { return m_selectedRow; }
  void SelectOnlyRow(int row);

  // --- Editing -------------------------------------------------------------------
  // The editor over a cell (null when the cell cannot be edited).
  CEdit* EditCell(int row, int column);
  CEdit* GetEditor() const { return m_editor; }
  void EndEdit(bool commit);
  // Data mode: a row for the worksheet column after the listed ones
  // ("Column <letters>", empty value) with the editor open on its value; the
  // clicked row (when any) is selected first. Null when the layer is locked
  // or nothing is listed.
  CEdit* AppendColumnRow(int clickedRow);
  // Writes the text of a data row into the linked worksheet cell.
  bool CommitDataValue(int row, const char* text);
  // Moves the object (centre row) or a vertex; false (with message 5042 for
  // a text that is no number) when nothing changed.
  bool CommitCoordinate(int row, int column, const char* text);
  // Deletes the vertex of the selected row (5191/5193 when too few remain).
  bool DeleteSelectedVertex();
  bool HandleKey(UINT virtualKey);

  int GetRowHeight() const { return m_rowHeight; }
  int GetHeaderHeight() const { return m_headerHeight; }
  void Paint(HDC hdc, const RECT& clip);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 public:
  // --- Text rows of other windows (the analysis dialogs) ---------------------------
  // A column titled header, inserted at index (past the end: appended), or
  // the existing one retitled.
  void SetColumn(int index, const char* header, int widthChars);
  void AddRow(const std::vector<CString>& cells);
  // The rows as tab-separated lines under the column headers, with the
  // width of each column in characters: its widest text, header or cell.
  std::string GetReportText(std::vector<int>* widths) const;
  // The report of the rows (commands 1041 and 1188 of the grid's menus):
  // the report window titled by the mode, "Object Data", "Object
  // Statistics" or "Object Coordinates", tab stops at the running sums of
  // the widths; false without a layer.
  bool CreateReport();
  // The grid's menu: 127 (1041 "&Data Report") in the data and statistics
  // modes, 128 (1188 "&Coordinates Report") for coordinates.
  UINT GetReportMenuId() const { return m_mode == ModeCoordinates ? 128 : 127; }

 private:
  struct Column {
    CString header;
    int width = 0;
    int format = 0;
  };
  bool FillDataRows(DisplayObject* object);
  bool FillStatistics(DisplayObject* object);
  bool FillCoordinates(DisplayObject* object);
  // Grid column `column` of the statistics: label in "Object PID", the
  // variable's name, and (for a numeric value) its rank among the sorted
  // active values and the statistics of them.
  void AddStatisticsColumn(int column, const char* label, const CString& name, const double* value,
                           const DataStatistics& stats, const std::vector<double>& sorted);
  // "Data Column %d" at grid column index (made 10 characters wide when missing).
  void SetDataColumn(int index);
  CString ColumnName(HWND sheet, int firstRow, int column) const;
  CPlotDoc* Document() const;
  bool ToDisplay(GPOINT* p) const;
  bool FromDisplay(GPOINT* p) const;
  CString FormatValue(double v) const;
  int WorksheetRowOfObject(DisplayObject* object, int* firstCol) const;

  Mode m_mode = ModeData;
  DisplayObject* m_object = nullptr;
  PlotLayer* m_layer = nullptr;
  bool m_rawPageUnits = false;
  std::vector<Column> m_columns;
  std::vector<std::vector<CString>> m_rows;
  int m_selectedRow = -1;
  int m_topRow = 0;
  int m_rowHeight = 18, m_headerHeight = 20, m_charWidth = 7;
  CString m_title;
  CEdit* m_editor = nullptr;
  int m_editRow = -1, m_editColumn = -1;
  CString m_editOriginal;
};

// The common part of the two panes.
class CObjDataManagerBar : public CPaneWindow, public CPaneContents {
 public:
  bool CreateIn(CWnd* bar, UINT paneId, UINT gridId, CLXSuperGridCtrl::Mode mode);
  CLXSuperGridCtrl& Grid() { return m_grid; }
  CPlotDoc* GetAttachedDocument() const { return m_doc; }
  bool IsShown() const;
  // Prism and cartogram layers are not shown in the Coordinates Manager.
  bool Excluded(PlotLayer* layer) const;

  void AttachPlotDocument(CPlotDoc* doc, PlotLayer* layer);
  void DetachPlotDocument(CPlotDoc* doc);
  void ShowObjectOf(CPlotDoc* doc, DisplayObject* object, bool follow);
  // A worksheet of the attached document changed (see the grid's
  // OnWorksheetChanged); nothing while the pane is hidden.
  void RefreshForLayer(CPlotDoc* doc, LXWksDoc* worksheet, bool clearOnly);
  void SetTitle(bool plain);
  CString GetTitle() const { return m_title; }
  void Layout(int cx, int cy) override;

  // --- What the main frame asks of its panes ---------------------------------
  void AttachDocument(CDocument* doc) override;
  void Clear() override;
  void Refresh(bool whole) override;
  void ShowSelectedObject(CDocument* doc, void* object) override;
  bool CancelEditing() override;
  // The grid's reports (1041, 1188).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  CLXSuperGridCtrl m_grid;
  CPlotDoc* m_doc = nullptr;
  CString m_title;
};

class CDataManagerBar : public CObjDataManagerBar {
 public:
  enum : UINT { kGridId = 176, kDataButtonId = 177, kStatsButtonId = 179, kPaneId = 175 };
  bool CreateIn(CWnd* bar);
  static CDataManagerBar* GetInstance();
  CDataManagerBar();
  ~CDataManagerBar() override;
  void Layout(int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The buttons' switches: the caller checks and unchecks the two buttons
  // first. Nothing happens while the current tool cannot be ended.
  void OnDataButton();
  void OnStatisticsButton();
  CButton& DataButton() { return m_dataButton; }
  CButton& StatsButton() { return m_statsButton; }

 private:
  CButton m_dataButton;
  CButton m_statsButton;
};

class CCoordManagerBar : public CObjDataManagerBar {
 public:
  bool GetChosenVertexRow(void** object, int* row) override;
  enum : UINT { kGridId = 184, kPaneId = 183 };
  bool CreateIn(CWnd* bar)
  {
    return CObjDataManagerBar::CreateIn(bar, kPaneId, kGridId, CLXSuperGridCtrl::ModeCoordinates);
  }
  static CCoordManagerBar* GetInstance();
  CCoordManagerBar();
  ~CCoordManagerBar() override;
};
