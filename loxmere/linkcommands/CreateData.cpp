/*
 * Asks for a column to build in the active layer's worksheet and hands the answer to
 * CreateWorksheetData. CreateDataCmd fills the dialog's public members from the layer and the
 * remembered choices, runs the dialog, and reads the same members back after OK. The output list
 * works in positions while the members hold column numbers, so the first used column links the
 * two. A cancelled dialog leaves the remembered choices as they were.
 */
#include "linkcommands/CreateData.h"

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/ColumnLists.h"
#include "link/MapVariables.h"
#include "link/WorksheetData.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"

namespace {

const char kCreateDataDialog[] = R"(
DIALOG 640 "Create Data Column"
  LTEXT -1 "Cre&ate:"
  DROPDOWNLIST 100 "" ROW
  LTEXT 105 "&Input column:"
  DROPDOWNLIST 101 "" ROW
  LTEXT -1 "&Output column:"
  DROPDOWNLIST 102 "" ROW
  CHECKBOX 103 "&First row as label"
  CHECKBOX 104 "Inclu&de points from all visible layers"
  CHECKBOX 106 "&View worksheet after operation"
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

}  // namespace

// Returns the one instance by reference, so CreateDataCmd remembers a choice simply by writing
// through it.
CreateDataChoices& GetCreateDataChoices()
{
  static CreateDataChoices choices;
  return choices;
}

CCreateDataColumnDlg::CCreateDataColumnDlg(CWnd* parent) : CLXDialog(640, parent)
{
  // The static's initialiser runs once, so later dialogs do not register template 640 again.
  static const bool registered = AfxRegisterDialogTemplates(kCreateDataDialog);
  (void)registered;
}

BOOL CCreateDataColumnDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CComboBox* kinds = Combo(this, 100);
  kinds->AddString("Counts of each unique data value from input data column");
  // Without areas the second entry is missing, so a remembered kind 1 must fall back to 0 before
  // SetCurSel is given a position the list lacks.
  if (!m_noAreas)
    kinds->AddString("Point counts within each area");
  else if (m_kind == 1)
    m_kind = 0;
  kinds->SetCurSel(m_kind);
  FillColumnCombo(Combo(this, 101), m_worksheet);
  // A local copy is passed by address below, so the call cannot alter either member.
  int column = m_kind == 1 ? m_idColumn : m_inputColumn;
  SelectComboColumn(Combo(this, 101), m_worksheet, &column);
  FillColumnCombo(Combo(this, 102), m_worksheet);
  char letters[3];
  // The unused column after the data goes last in the output list, which OnOK relies on when it
  // turns a position into a column.
  const std::string fresh =
      std::string("Column ") + ColumnNumberToLetters(m_outputColumn, letters) + ": Currently No Data";
  Combo(this, 102)->AddString(fresh.c_str());
  SetComboColumn(m_worksheet, Combo(this, 102), m_outputColumn);
  CheckDlgButton(103, m_firstRowLabel ? 1 : 0);
  CheckDlgButton(104, m_allVisibleLayers ? 1 : 0);
  CheckDlgButton(106, m_viewWorksheet ? 1 : 0);
  ApplyKind();
  return TRUE;
}

// Runs once at the start and again at each change of the kind list, keeping the label and the
// layers box in step with it.
void CCreateDataColumnDlg::ApplyKind()
{
  const int kind = Combo(this, 100)->GetCurSel();
  SetDlgItemText(105, kind == 1 ? "P&ID column:" : "&Input column:");
  if (CWnd* all = GetDlgItem(104))
    all->EnableWindow(kind == 1);
}

BOOL CCreateDataColumnDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 100 && HIWORD(wParam) == CBN_SELCHANGE)
    ApplyKind();
  return CLXDialog::OnCommand(wParam, lParam);
}

// Each early return skips CLXDialog::OnOK, so the dialog stays open with its controls as they are.
void CCreateDataColumnDlg::OnOK()
{
  int fr, fc, lr, lc;
  const int output = Combo(this, 102)->GetCurSel();
  const int kind = Combo(this, 100)->GetCurSel();
  if (!GetUsedExtent(m_worksheet, &fr, &fc, &lr, &lc) || output < 0 || kind < 0)
    return;
  const int column = GetComboColumn(m_worksheet, Combo(this, 101));
  if (column < 0)
    return;
  // Positions count from the first used column: with columns 2 to 5 in use, the entry for new data
  // is position 4, giving column 6.
  m_outputColumn = output + fc;
  if (kind == 1) {
    // The layers box is read for kind 1 alone; for kind 0 it is disabled and the earlier choice
    // survives.
    m_allVisibleLayers = IsDlgButtonChecked(104) != 0;
    // The PID column is read to match the areas, so the counts may not be written over it.
    if (column == m_outputColumn) {
      ReportControlError(GetSafeHwnd(), 102, 5232);
      return;
    }
    m_idColumn = column;
  } else {
    m_inputColumn = column;
  }
  m_kind = kind;
  m_firstRowLabel = IsDlgButtonChecked(103) != 0;
  m_viewWorksheet = IsDlgButtonChecked(106) != 0;
  CLXDialog::OnOK();
}

bool CreateDataCmd(CWnd* parent)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  int fr, fc, lr, lc;
  if (!layer || !GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc)) {
    SET_ERRLOC();
    ReportError(5233);
    return false;
  }
  CreateDataChoices& c = GetCreateDataChoices();
  CCreateDataColumnDlg dialog(parent);
  dialog.m_worksheet = layer->m_pWorksheet;
  dialog.m_kind = c.kind;
  dialog.m_idColumn = layer->m_idColumn;
  // A remembered column may lie outside this worksheet: with columns 0 to 3 in use, a remembered 5
  // becomes 3, the last one.
  dialog.m_inputColumn = c.inputColumn >= fc && c.inputColumn <= lc ? c.inputColumn : lc;
  dialog.m_outputColumn = lc + 1;
  dialog.m_firstRowLabel = c.firstRowLabel;
  dialog.m_allVisibleLayers = c.allVisibleLayers;
  dialog.m_viewWorksheet = c.viewWorksheet;
  bool areas = false;
  CDisplayList* list = layer->GetDisplayList();
  // The search ends at the first area, since one is enough to offer kind 1; a null list counts as
  // no areas.
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos && !areas;)
    areas = list->GetNextObject(pos)->m_kind == DOK_AREA;
  dialog.m_noAreas = !areas;
  if (dialog.DoModal() != IDOK)
    return false;
  // Stored before the column is made, so the choices are remembered even if that fails. The PID
  // column is not among them, as it comes from the layer each time.
  c.kind = dialog.m_kind;
  c.inputColumn = dialog.m_inputColumn;
  c.firstRowLabel = dialog.m_firstRowLabel;
  c.allVisibleLayers = dialog.m_allVisibleLayers;
  c.viewWorksheet = dialog.m_viewWorksheet;
  CreateDataOptions options;
  options.kind = dialog.m_kind;
  options.inputColumn = dialog.m_inputColumn;
  options.pidColumn = dialog.m_idColumn;
  options.outputColumn = dialog.m_outputColumn;
  options.firstRowLabel = dialog.m_firstRowLabel;
  options.allVisibleLayers = dialog.m_allVisibleLayers;
  const bool ok = CreateWorksheetData(options);
  if (ok && dialog.m_viewWorksheet)
    GetWorksheetWindows().Show(layer->m_pWorksheet, true);
  return ok;
}
