// The Save Territory Assignments dialog.
#include "maps/TerritoryAssignmentsDlg.h"

#include <string>

#include "afx/Controls.h"
#include "core/Messages.h"
#include "link/MapVariables.h"
#include "worksheet/LXWorksheet.h"
#include "win/messages.h"

// Lets the user pick the worksheet columns that receive territory numbers and names, and refuses
// the column held in m_pidColumn. The constructor proposes two columns past the last one,
// OnInitDialog fills both lists, and EnableControls keeps lists and OK in step with the two check
// boxes. OnOK turns the list selections back into column numbers, which the caller reads from the
// public members; nothing is written to the worksheet here.
bool CSaveAssignmentsDlg::s_viewAfter = false;

namespace {
enum : int { IDC_SAVE_NUMBER = 100, IDC_NUMBER = 101, IDC_SAVE_NAME = 102, IDC_NAME = 103, IDC_VIEW = 104 };
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CButton* Button(CWnd* dlg, int id) { return static_cast<CButton*>(dlg->GetDlgItem(id)); }
}  // namespace

// With a last column of 5, the number is proposed for column 6 and the name for column 7, so the
// defaults overwrite no listed data.
CSaveAssignmentsDlg::CSaveAssignmentsDlg(CWksDoc* worksheet, int firstColumn, int lastColumn, int pidColumn,
                                         CWnd* parent)
    : CLXDialog(674, parent), m_numberColumn(lastColumn + 1), m_nameColumn(lastColumn + 2), m_worksheet(worksheet),
      m_firstColumn(firstColumn), m_lastColumn(lastColumn), m_pidColumn(pidColumn)
{
}

BOOL CSaveAssignmentsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Both lists get the same entries without gaps, so entry i stands for column m_firstColumn + i.
  // OnOK relies on this, so an entry left out or sorted elsewhere would shift the result.
  for (int id : {IDC_NUMBER, IDC_NAME}) {
    CComboBox* combo = Combo(this, id);
    for (int c = m_firstColumn; c <= m_lastColumn; ++c) {
      char label[256];
      ColumnLabel(m_worksheet, c, label);
      combo->AddString(label);
    }
    for (int c = m_lastColumn + 1; c <= m_lastColumn + 2; ++c) {
      char letters[3];
      combo->AddString((std::string("Column ") + ColumnNumberToLetters(c, letters) + ": Currently No Data").c_str());
    }
    combo->SetCurSel((id == IDC_NUMBER ? m_numberColumn : m_nameColumn) - m_firstColumn);
  }
  Button(this, IDC_SAVE_NUMBER)->SetCheck(m_saveNumber ? 1 : 0);
  Button(this, IDC_SAVE_NAME)->SetCheck(m_saveName ? 1 : 0);
  Button(this, IDC_VIEW)->SetCheck(s_viewAfter ? 1 : 0);
  EnableControls();
  return TRUE;
}

void CSaveAssignmentsDlg::EnableControls()
{
  const bool number = Button(this, IDC_SAVE_NUMBER)->GetCheck() != 0;
  const bool name = Button(this, IDC_SAVE_NAME)->GetCheck() != 0;
  GetDlgItem(IDC_NUMBER)->EnableWindow(number);
  GetDlgItem(IDC_NAME)->EnableWindow(name);
  GetDlgItem(IDOK)->EnableWindow(number || name);
}

void CSaveAssignmentsDlg::OnOK()
{
  m_saveNumber = Button(this, IDC_SAVE_NUMBER)->GetCheck() != 0;
  m_saveName = Button(this, IDC_SAVE_NAME)->GetCheck() != 0;
  if (!m_saveNumber && !m_saveName)
    return;
  m_numberColumn = m_firstColumn + Combo(this, IDC_NUMBER)->GetCurSel();
  m_nameColumn = m_firstColumn + Combo(this, IDC_NAME)->GetCurSel();
  // Only a column whose check box is on is tested, so a clash in a disabled list does not block
  // OK. A clash puts the focus on the list at fault and keeps the dialog open.
  for (int id : {IDC_NUMBER, IDC_NAME}) {
    const bool used = id == IDC_NUMBER ? m_saveNumber : m_saveName;
    const int column = id == IDC_NUMBER ? m_numberColumn : m_nameColumn;
    if (used && column == m_pidColumn) {
      SET_ERRLOC();
      ReportError(5232);
      GetDlgItem(id)->SetFocus();
      return;
    }
  }
  // Stored only after the checks pass, so a cancelled or refused dialog leaves the remembered
  // choice alone.
  s_viewAfter = Button(this, IDC_VIEW)->GetCheck() != 0;
  CLXDialog::OnOK();
}

BOOL CSaveAssignmentsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if ((id == IDC_SAVE_NUMBER || id == IDC_SAVE_NAME) && HIWORD(wParam) == BN_CLICKED) {
    EnableControls();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}
