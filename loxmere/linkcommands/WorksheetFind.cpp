#include "linkcommands/WorksheetFind.h"

#include <cstdlib>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "core/Messages.h"
#include "link/MapVariables.h"
#include "link/WorksheetData.h"
#include "mapview/StatusBar.h"
#include "shell/MapApp.h"
#include "worksheet/LXWorksheet.h"

namespace {

const char kFindDialog[] = R"(
DIALOG 664 "Find String"
  LTEXT -1 "Fi&nd what:"
  COMBOBOX 2296 "" ROW
  LTEXT -1 "F&rom"
  DROPDOWNLIST 2299 "" ROW
  EDIT 2300 "" ROW
  CHECKBOX 2297 "Match &case"
  CHECKBOX 2298 "&Match whole words only"
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";

FindDialogFn g_findDialog;

bool AskFind(WorksheetFindState& state)
{
  if (g_findDialog)
    return g_findDialog(state);
  CFindStringDlg dialog(state, nullptr);
  return dialog.DoModal() == IDOK;
}

}  // namespace

WorksheetFindState& GetWorksheetFindState()
{
  static WorksheetFindState state;
  return state;
}

void SetWorksheetFindDialog(FindDialogFn dialog)
{
  g_findDialog = std::move(dialog);
}

CFindStringDlg::CFindStringDlg(WorksheetFindState& state, CWnd* parent) : CLXDialog(664, parent), m_state(state)
{
  static const bool registered = AfxRegisterDialogTemplates(kFindDialog);
  (void)registered;
}

BOOL CFindStringDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  FillComboFromSearchList(static_cast<CComboBox*>(GetDlgItem(2296)), m_state.text);
  auto* from = static_cast<CComboBox*>(GetDlgItem(2299));
  for (const char* k : {"a specific column", "a specific row", "the entire worksheet"})
    from->AddString(k);
  from->SetCurSel(m_state.kind);
  if (m_state.kind == 1) {
    SetDlgItemText(2300, std::to_string(m_state.columnOrRow + 1).c_str());
  } else {
    char letters[3];
    SetDlgItemText(2300, ColumnNumberToLetters(m_state.columnOrRow, letters));
  }
  CheckDlgButton(2297, (m_state.options & 2) ? 1 : 0);
  CheckDlgButton(2298, (m_state.options & 1) ? 1 : 0);
  return TRUE;
}

void CFindStringDlg::OnOK()
{
  CString text, where;
  GetDlgItemText(2296, text);
  GetDlgItemText(2300, where);
  const int kind = static_cast<CComboBox*>(GetDlgItem(2299))->GetCurSel();
  int columnOrRow = 0;
  if (kind == 0) {
    columnOrRow = LettersToColumnNumber(where);
    if (columnOrRow < 0) {
      ReportControlError(GetSafeHwnd(), 2300, 5124);
      return;
    }
  } else if (kind == 1) {
    columnOrRow = std::atoi(where) - 1;
    if (columnOrRow < 0) {
      ReportControlError(GetSafeHwnd(), 2300, 5045, 1.0);
      return;
    }
  }
  m_state.text = text;
  AddToSearchList(text);
  m_state.kind = kind < 0 ? 2 : kind;
  m_state.columnOrRow = columnOrRow;
  m_state.options = (IsDlgButtonChecked(2297) ? 2 : 0) | (IsDlgButtonChecked(2298) ? 1 : 0);
  CLXDialog::OnOK();
}

bool WorksheetFindCmd(LXWksDoc* worksheet, bool next)
{
  if (!worksheet)
    return false;
  WorksheetFindState& state = GetWorksheetFindState();
  if (!next || state.text.IsEmpty() || state.endReached) {
    state.endReached = false;
    if (!AskFind(state))
      return false;
  }
  int row = 0, column = 0;
  if (FindWorksheetText(worksheet, state.text, state.options, state.kind, state.columnOrRow, &row, &column))
    return true;
  static const char kEnd[] = "Find reached the end of search";
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->SetPaneTextNow(0, kEnd);
  AfxShowMessageBox(kEnd, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  state.endReached = true;
  return false;
}
