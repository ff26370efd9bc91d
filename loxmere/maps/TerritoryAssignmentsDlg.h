// "Save Territory Assignments to Linked Worksheet" (dialog 674): the columns
// that take each object's territory number and name; the worksheet's
// columns, then two new ones ("Currently No Data").
#pragma once

#include "attributes/DialogBases.h"

class CWksDoc;

class CSaveAssignmentsDlg : public CLXDialog {
 public:
  // Columns from firstColumn to lastColumn and two new ones after them.
  CSaveAssignmentsDlg(CWksDoc* worksheet, int firstColumn, int lastColumn, int pidColumn, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  bool m_saveNumber = true;
  bool m_saveName = true;
  int m_numberColumn;
  int m_nameColumn;
  // Remembered while the program runs (off at first).
  static bool s_viewAfter;

 private:
  void EnableControls();
  CWksDoc* m_worksheet;
  int m_firstColumn, m_lastColumn, m_pidColumn;
};
