/*
 * Runs the modal dialog in which the user names the filter for a file, and hands the choice to the
 * filter loader as an index into its list. InstallImportTypeChooser registers the template and
 * gives RunImportTypeDialog to the loader, which calls it later with its own list and the file
 * name. OnOK checks and stores the selected row; cancelling, or a run without a user, is answered
 * with -1.
 */
#include "data/ImportFilterChooser.h"

#include <cstdio>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "core/Messages.h"
#include "win/files.h"

namespace {

const char kTemplate[] = R"(DIALOG 14310 "Import File Types"
  LTEXT -1 "File type not recognized!"
  LTEXT 102 ""
  LTEXT -1 "Select a file type:"
  LISTBOX 101 "" NOTIFY
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

constexpr UINT kChooserHelp = 14398;

void EnsureTemplate()
{
  // Both the installer and the dialog's constructor come here, so the test keeps the template from
  // being registered twice.
  if (!AfxFindDialogTemplate(CImportTypeDlg::IDD))
    AfxRegisterDialogTemplates(kTemplate);
}

int RunImportTypeDialog(const std::vector<ImportFilterRecord>& list, const char* fileName)
{
  // a call without a user (automation) has nobody to choose: as cancelled
  if (g_nonInteractive)
    return -1;
  CImportTypeDlg dialog(list, fileName, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK)
    return -1;
  return dialog.GetChosen();
}

}  // namespace

BEGIN_MESSAGE_MAP(CImportTypeDlg, CDialog)
ON_LBN_DBLCLK(CImportTypeDlg::IDC_TYPES, OnDblClkTypes)
END_MESSAGE_MAP()

CImportTypeDlg::CImportTypeDlg(const std::vector<ImportFilterRecord>& list, const char* fileName, CWnd* pParent)
    : CDialog(IDD, pParent), m_list(list)
{
  EnsureTemplate();
  m_nIDHelp = kChooserHelp;
  char name[256];
  std::snprintf(name, sizeof name, "%s", fileName ? fileName : "");
  m_fileName = name;
}

BOOL CImportTypeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (CWnd* file = GetDlgItem(IDC_FILE))
    file->SetWindowText(m_fileName);
  if (auto* types = static_cast<CListBox*>(GetDlgItem(IDC_TYPES))) {
    // Rows are added in list order and the template asks for no sorting, so OnOK can use the row
    // number directly as the index into m_list. The longest line, 39 + 3 + 4 + 1 = 47 characters,
    // fits the 64 bytes.
    for (const ImportFilterRecord& r : m_list) {
      char line[64];
      std::snprintf(line, sizeof line, "%s (.%s)", r.description, r.extension);
      types->AddString(line);
    }
  }
  return TRUE;
}

void CImportTypeDlg::OnOK()
{
  auto* types = static_cast<CListBox*>(GetDlgItem(IDC_TYPES));
  const int selected = types ? types->GetCurSel() : -1;
  if (selected < 0 || selected >= static_cast<int>(m_list.size())) {
    MessageBeep(MB_OK);
    return;
  }
  m_chosen = selected;
  EndDialog(IDOK);
}

void CImportTypeDlg::OnDblClkTypes() { OnOK(); }

void InstallImportTypeChooser()
{
  EnsureTemplate();
  SetImportFilterChooser(RunImportTypeDialog);
}
