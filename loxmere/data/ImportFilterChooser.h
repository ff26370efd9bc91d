// The type chooser of the import filter loader, "Import File Types": asked
// when no filter of the list, or more than one, claims a file's extension.
// It names the file, lists every filter as its description and extension
// and answers the filter the user picks.
#pragma once

#include <vector>

#include "afx/Dialog.h"
#include "data/ImportFilterLoader.h"

class CImportTypeDlg : public CDialog {
 public:
  enum { IDD = 14310, IDC_TYPES = 101, IDC_FILE = 102 };
  CImportTypeDlg(const std::vector<ImportFilterRecord>& list, const char* fileName, CWnd* pParent);

  // The index of the chosen filter in the list, -1 before OK.
  int GetChosen() const { return m_chosen; }

  BOOL OnInitDialog() override;
  // OK and a double click in the list: the selected filter closes the
  // dialog; without a selection a beep sounds and the dialog stays.
  void OnOK() override;
  void OnDblClkTypes();

 private:
  const std::vector<ImportFilterRecord>& m_list;
  CString m_fileName;
  int m_chosen = -1;
  DECLARE_MESSAGE_MAP()
};

// Registers the chooser's template and makes it the loader's type chooser
// (start-up of the boundary import).
void InstallImportTypeChooser();
