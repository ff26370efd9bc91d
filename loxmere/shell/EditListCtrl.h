// The program's report list for dialogs: grid lines, one marked row shown
// with image 1, and in-place editing of the cells of columns 1 and up
// through a small edit box laid over the cell. Cells read back as checked
// numbers report their message and reopen the editor on the cell.
#pragma once

#include "afx/Controls.h"

class CCellEdit : public CEdit {
 public:
  CCellEdit(int item, int column, const char* initialText);
  // Ends the edit (losing the focus does): tells the list's parent
  // (LVN_ENDLABELEDIT from the list; no text when cancelled), then goes.
  LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void PostNcDestroy() override { delete this; }
  void PreSubclassWindow() override;
  int m_item;
  int m_column;
  CString m_initial;
  BYTE m_cancelled = 0;
  DECLARE_MESSAGE_MAP()
};

class CEditListCtrl : public CListCtrl {
 public:
  enum { kCellEditId = 100 };  // the editor's control id
  // Columns with their header texts and widths in characters ((width + 2)
  // x the average character width of the control's font).
  void InsertColumns(const char* const* headers, const int* widths, int count);
  int AddRow2(LVITEM& item, const char* t0, const char* t1, int row);
  int AddRow3(LVITEM& item, const char* t0, const char* t1, const char* t2, int row);
  int AddRow4(LVITEM& item, const char* t0, const char* t1, const char* t2, const char* t3, int row);
  void SetMarkedRow(int row);
  int GetMarkedRow() const;
  int HitTestCell(POINT point, int& column) const;
  CCellEdit* EditCell(int row, int column);
  // The cell as a number passing the check kind (the kinds of the dialog
  // helpers; 0 and 1 take any value). Text that is no number reads as 0.
  bool GetCellDouble(int row, int column, double& value, int check, double low, double high);
  int GetColumnCount() const { return CListCtrl::GetColumnCount(); }

  // Left button: focus, mark the row, then edit the clicked cell of a
  // column above 0 when the control has the edit-labels style.
  void OnLButtonDown(UINT nFlags, POINT point);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnScrollRequest(WPARAM wParam, LPARAM lParam);
  void OnCellTextChange();
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()

 protected:
  int m_firstEditableColumn = 1;
};

// The variant that keeps the first three columns fixed: clicks there only
// mark the row; columns 3 and up are edited.
class CEditListCtrlFixedCols : public CEditListCtrl {
 public:
  CEditListCtrlFixedCols() { m_firstEditableColumn = 3; }
};

// Level-1 report about a cell, then the cell is opened for editing.
bool ReportListCellError(CEditListCtrl* list, int row, int column, int id, ...);
