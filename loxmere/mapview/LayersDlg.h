// The "Layers" dialog (534): every layer of the current map document in one
// list, top layer first, with its name, visibility, lock, the active layer
// and the graticule layer; rows move, new rows become new layers and rows
// are deleted with their layers. Apply (and OK) write the rows back into
// the document inside the open undo transaction.
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "shell/EditListCtrl.h"
#include "win/types.h"

class CLayersDlg;
class CPlotDoc;
class PlotLayer;

// The list: a click marks the row, a double click edits the cell.
class CLayersListCtrl : public CEditListCtrl {
 public:
  void OnLButtonDown(UINT nFlags, POINT point);
  void OnLButtonDblClk(UINT nFlags, POINT point);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  CLayersDlg* m_dialog = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CLayersDlg : public CLXDialog {
 public:
  enum : WORD { ROW_VISIBLE = 1, ROW_NEW = 2, ROW_LOCKED = 4, ROW_GRATICULE = 8 };
  enum : int { COL_NAME, COL_VISIBLE, COL_LOCKED, COL_ACTIVE, COL_GRATICULE };
  struct Row {
    WORD flags = 0;
    PlotLayer* layer = nullptr;  // none for a new row
    std::string name;
  };

  // Records for undo what Apply changes beyond the layers' own flags.
  explicit CLayersDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  // The rows from the document, the top layer first.
  void LoadRows();
  // A double click on a cell.
  void EditRowCell(int row, int column);
  void RenameRow(int row, const char* name);
  // The row the buttons work on (shown with the marker).
  void MarkRow(int row);
  // The buttons (the move takes the button's id).
  void MoveMarkedRow(int command);
  void SetAllRows(WORD flag, bool on);
  void NewRow();
  void DeleteMarkedRow();
  // Writes the rows into the document; false when refused (nothing changed).
  bool Apply();

  // Whether the document was changed (Apply, or a deleted layer): the
  // undo transaction around the dialog is kept then.
  bool Applied() const { return m_applied; }
  const std::vector<Row>& Rows() const { return m_rows; }
  int ActiveRow() const { return m_active; }

 private:
  void ShowRow(int row);
  void FillList();
  int MarkedRow() const;
  void EnableButtons();
  bool IsPrismRow(int row) const;

  CPlotDoc* m_doc;
  std::vector<Row> m_rows;
  int m_active = -1;
  int m_marked = -1;
  bool m_changed = false;
  bool m_applied = false;
  CLayersListCtrl m_list;
};

// Command 1099 in the map windows: the dialog over the current document in
// the undo transaction "Change layers", kept when the dialog changed the
// document. True when it did.
bool EditAllLayers(CPlotDoc* doc);
