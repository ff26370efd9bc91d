/*
 * Runs Find and Find Next over a worksheet. WorksheetFindCmd decides whether the stored search can
 * be repeated or must first be asked for, passes it to FindWorksheetText and reports a search that
 * found nothing. One static state object links the calls: the dialog fills its controls from it
 * and writes back through the same reference on an accepted OK, so the command reads the new terms
 * from it straight afterwards. Rows and columns are 0-based in the state, while the row box shows
 * and takes 1-based numbers.
 */
#include "linkcommands/WorksheetFind.h"

#include <algorithm>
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
#include "worksheet/WksLibrary.h"

namespace {

const char kFindDialog[] = R"(
DIALOG 664 "Find String"
  LTEXT -1 "Fi&nd what:"
  COMBOBOX 2296 "" ROW
  LTEXT -1 "F&rom"
  DROPDOWNLIST 2299 "" ROW
  LTEXT 2300 "C&ol"
  DROPDOWNLIST 2301 "" ROW
  EDIT 2302 "" ROW
  CHECKBOX 2297 "Match &case"
  CHECKBOX 2298 "&Match whole words only"
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";

// The values double as list positions in combo 2299, so the order in which OnInitDialog adds its
// three strings must match them.
enum : int { kScopeColumn = 0, kScopeRow = 1, kScopeWorksheet = 2 };

// The worksheet's used rows and columns (0-based); false when it does not
// report them.
bool UsedRange(LXWksDoc* worksheet, int* firstRow, int* lastRow, int* lastColumn)
{
  HWND sheet = worksheet ? worksheet->GetSheetWindow() : nullptr;
  // r1 starts below r0, so a call that succeeds without filling in the range still counts as no
  // range. On false the outputs stay untouched and the callers' own defaults hold.
  int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
  if (!sheet || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) || r1 < r0)
    return false;
  *firstRow = r0;
  *lastRow = r1;
  *lastColumn = c1;
  return true;
}

FindDialogFn g_findDialog;

bool AskFind(WorksheetFindState& state, LXWksDoc* worksheet)
{
  if (g_findDialog)
    return g_findDialog(state);
  CFindStringDlg dialog(state, nullptr);
  // Must be set before DoModal, because OnInitDialog reads the used range from it.
  dialog.m_worksheet = worksheet;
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
  // The static initialiser registers the template once, on the first construction, and so before
  // any DoModal needs it.
  static const bool registered = AfxRegisterDialogTemplates(kFindDialog);
  (void)registered;
}

BOOL CFindStringDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  auto* columns = static_cast<CComboBox*>(GetDlgItem(2301));
  int firstRow = 0, lastRow = -1, lastColumn = 0;
  UsedRange(m_worksheet, &firstRow, &lastRow, &lastColumn);
  // The list runs on to the stored column even past the used range, so that SetCurSel below finds
  // its entry: with columns A to C used and column 5 stored, it offers A to F.
  for (int c = 0; c <= std::max(lastColumn, std::max(0, m_state.kind == kScopeColumn ? m_state.columnOrRow : 0)); ++c) {
    char letters[3];
    columns->AddString(ColumnNumberToLetters(c, letters));
  }
  columns->SetCurSel(m_state.kind == kScopeColumn ? m_state.columnOrRow : 0);
  SetDlgItemText(2302, m_state.kind == kScopeRow ? std::to_string(m_state.columnOrRow + 1).c_str() : "1");
  CheckDlgButton(2297, (m_state.options & 2) ? 1 : 0);
  CheckDlgButton(2298, (m_state.options & 1) ? 1 : 0);
  FillComboFromSearchList(static_cast<CComboBox*>(GetDlgItem(2296)), m_state.text);
  auto* from = static_cast<CComboBox*>(GetDlgItem(2299));
  for (const char* k : {"a specific column", "a specific row", "the entire worksheet"})
    from->AddString(k);
  from->SetCurSel(m_state.kind);
  // SetCurSel sends no CBN_SELCHANGE, so the controls are matched to the initial scope here.
  ApplyScope();
  return TRUE;
}

BOOL CFindStringDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 2299 && HIWORD(wParam) == CBN_SELCHANGE) {
    ApplyScope();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CFindStringDlg::ApplyScope()
{
  const int kind = static_cast<CComboBox*>(GetDlgItem(2299))->GetCurSel();
  CWnd* label = GetDlgItem(2300);
  CWnd* column = GetDlgItem(2301);
  CWnd* row = GetDlgItem(2302);
  const bool byColumn = kind == kScopeColumn, byRow = kind == kScopeRow;
  if (byColumn || byRow)
    label->SetWindowText(byColumn ? "C&ol" : "R&ow");
  label->EnableWindow(byColumn || byRow);
  label->ShowWindow(byColumn || byRow ? SW_SHOW : SW_HIDE);
  column->EnableWindow(byColumn);
  column->ShowWindow(byColumn ? SW_SHOW : SW_HIDE);
  row->EnableWindow(byRow);
  row->ShowWindow(byRow ? SW_SHOW : SW_HIDE);
}

void CFindStringDlg::OnOK()
{
  CString text, where;
  GetDlgItemText(2296, text);
  if (text.IsEmpty())
    return;  // nothing to find: the dialog stays
  const int kind = static_cast<CComboBox*>(GetDlgItem(2299))->GetCurSel();
  int columnOrRow = 0;
  if (kind == kScopeColumn) {
    columnOrRow = std::max(0, static_cast<CComboBox*>(GetDlgItem(2301))->GetCurSel());
  } else if (kind == kScopeRow) {
    GetDlgItemText(2302, where);
    // Text that is not a number gives 0 from atoi, hence -1 here, which fails the range check or,
    // without a known range, becomes row 0. With rows 0 to 9 used, "11" gives 10 and is refused
    // with the limits 1 and 10.
    columnOrRow = std::atoi(where) - 1;
    int firstRow = 0, lastRow = -1, lastColumn = 0;
    if (UsedRange(m_worksheet, &firstRow, &lastRow, &lastColumn)) {
      if (columnOrRow < firstRow || columnOrRow > lastRow) {
        ReportControlError(GetSafeHwnd(), 2302, 5051, double(firstRow + 1), double(lastRow + 1));
        return;
      }
    } else if (columnOrRow < 0) {
      columnOrRow = 0;
    }
  }
  // The state is written only once the checks have passed, so a refused entry leaves the previous
  // search as it was.
  m_state.text = text;
  AddToSearchList(text);
  m_state.kind = kind < 0 ? kScopeWorksheet : kind;
  m_state.columnOrRow = columnOrRow;
  m_state.options = (IsDlgButtonChecked(2297) ? 2 : 0) | (IsDlgButtonChecked(2298) ? 1 : 0);
  CLXDialog::OnOK();
}

bool WorksheetFindCmd(LXWksDoc* worksheet, bool next)
{
  if (!worksheet)
    return false;
  WorksheetFindState& state = GetWorksheetFindState();
  // endReached starts out true, so the first Find Next also opens the dialog.
  if (!next || state.text.IsEmpty() || state.endReached) {
    state.endReached = false;
    if (!AskFind(state, worksheet))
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
