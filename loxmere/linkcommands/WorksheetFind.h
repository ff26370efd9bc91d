// Find and Find Next in the program's worksheet windows, with the "Find
// String" dialog (664); the find state is kept for the run of the program.
#pragma once

#include <functional>

#include "afx/CString.h"
#include "attributes/DialogBases.h"

class LXWksDoc;

struct WorksheetFindState {
  CString text;
  int options = 0;  // bit 0 whole words only, bit 1 match case
  int kind = 0;     // 0 a column, 1 a row, 2 the entire worksheet
  int columnOrRow = 0;
  bool endReached = true;
};
WorksheetFindState& GetWorksheetFindState();

class CFindStringDlg : public CLXDialog {
 public:
  CFindStringDlg(WorksheetFindState& state, CWnd* parent);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  WorksheetFindState& m_state;
  // The worksheet searched: its columns and used rows (none: the dialog
  // offers column A and takes any row).
  LXWksDoc* m_worksheet = nullptr;

 private:
  // "a specific column": the column list; "a specific row": the row box;
  // "the entire worksheet": neither.
  void ApplyScope();
};

// The dialog the command opens (tests install their own; null: the dialog).
using FindDialogFn = std::function<bool(WorksheetFindState& state)>;
void SetWorksheetFindDialog(FindDialogFn dialog);

// Find (next: false) or Find Next (true) in the worksheet: the dialog for
// Find, an empty text or after the end was reached; nothing found shows
// "Find reached the end of search" and the next Find Next asks again.
bool WorksheetFindCmd(LXWksDoc* worksheet, bool next);
