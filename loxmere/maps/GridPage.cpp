// The "Gridding" page and the road to the methods' option dialogs.
#include "maps/GridPage.h"

#include <algorithm>
#include <cmath>

#include "afx/Controls.h"
#include "core/Messages.h"
#include "maps/GridDriver.h"
#include "maps/GridMethodDlgs.h"
#include "meshcraft/Data.h"
#include "shell/DialogHelpers.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

enum : int {
  IDC_METHOD = 2147, IDC_ADVANCED = 2148, IDC_COLUMNS = 2139, IDC_COLUMNSPIN = 2140, IDC_ROWS = 2144,
  IDC_ROWSPIN = 2145, IDC_OUTPUT = 2337, IDC_ALLLAYERS = 116, IDC_KEEP = 117,
};
constexpr int kMinNodes = 2, kMaxNodes = 10000;

const char* const kMethodNames[13] = {"Data Metrics",
                                      "Inverse Distance to a Power",
                                      "Kriging",
                                      "Local Polynomial",
                                      "Minimum Curvature",
                                      "Modified Shepard's Method",
                                      "Moving Average",
                                      "Natural Neighbor",
                                      "Nearest Neighbor",
                                      "Polynomial Regression",
                                      "Radial Basis Function",
                                      "Triangulation with Linear Interpolation",
                                      "Triangulation with Border Color Interpolation"};

// Methods whose options this build edits.
bool HasOptionsDialog(int method)
{
  return method == GRID_METHOD_MINIMUM_CURVATURE || method == GRID_METHOD_POLYNOMIAL_REGRESSION;
}

}  // namespace

const char* GridMethodName(int method) { return method >= 0 && method <= 12 ? kMethodNames[method] : ""; }

CGridPage::CGridPage(int ownerKind) : CPropertyPage(660), m_owner(ownerKind) {}

void CGridPage::SetBlock(GridSource* block, grd::CData* data)
{
  m_block = block;
  m_data = data;
}

BOOL CGridPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GridSource& b = *m_block;
  b.flag2 = 0;
  b.flag3 = 0;
  // Writing grid and triangle files on request is offered through the
  // gridding block alone in this build.
  GetDlgItem(IDC_OUTPUT)->EnableWindow(FALSE);
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD));
  const int count = m_allowMethod12 ? 13 : 12;
  if (b.method < 0 || b.method >= count) b.method = GRID_METHOD_KRIGING;
  FillComboBox(combo, kMethodNames, count, b.method);
  for (int id : {IDC_COLUMNSPIN, IDC_ROWSPIN}) static_cast<CSpinButtonCtrl*>(GetDlgItem(id))->SetRange32(kMinNodes, kMaxNodes);
  m_firstSelection = true;
  UpdateData(FALSE);
  OnCommand(MAKEWPARAM(IDC_METHOD, CBN_SELCHANGE), 0);
  return TRUE;
}

void CGridPage::Enable()
{
  const int method = m_block->method;
  const bool enough = m_data && m_data->nActive() >= 3;
  GetDlgItem(IDC_ADVANCED)->EnableWindow(enough && method != GRID_METHOD_BORDER_COLOR && HasOptionsDialog(method));
  for (int id : {IDC_COLUMNS, IDC_COLUMNSPIN, IDC_ROWS, IDC_ROWSPIN})
    GetDlgItem(id)->EnableWindow(method != GRID_METHOD_BORDER_COLOR);
}

void CGridPage::Notify(bool dataChanged, bool refilter)
{
  m_block->flag5 = 1;
  if (m_onOptionsChanged) m_onOptionsChanged(dataChanged, refilter);
}

void CGridPage::DoDataExchange(CDataExchange* pDX)
{
  GridSource& b = *m_block;
  if (!pDX->m_bSaveAndValidate) {
    CheckDlgButton(IDC_ALLLAYERS, b.allLayers ? 1 : 0);
    CheckDlgButton(IDC_KEEP, b.flag4 ? 1 : 0);
    SetDlgItemIntSigned(this, IDC_COLUMNS, b.columns);
    SetDlgItemIntSigned(this, IDC_ROWS, b.rows);
    if (m_onPageChange) m_onPageChange(2);
    Enable();
    return;
  }
  unsigned columns = 0, rows = 0;
  if (!GetDlgItemRounded(this, IDC_COLUMNS, columns, 4, kMinNodes, kMaxNodes)) {
    pDX->PrepareEditCtrl(IDC_COLUMNS);
    pDX->Fail();
  }
  if (!GetDlgItemRounded(this, IDC_ROWS, rows, 4, kMinNodes, kMaxNodes)) {
    pDX->PrepareEditCtrl(IDC_ROWS);
    pDX->Fail();
  }
  if (b.method == GRID_METHOD_MINIMUM_CURVATURE && std::min(columns, rows) < 4) {
    const int id = columns <= rows ? IDC_COLUMNS : IDC_ROWS;
    ReportControlError(GetSafeHwnd(), id, 5242);
    pDX->PrepareEditCtrl(id);
    pDX->Fail();
  }
  const bool changed = static_cast<int>(columns) != b.columns || static_cast<int>(rows) != b.rows;
  b.columns = static_cast<int>(columns);
  b.rows = static_cast<int>(rows);
  if (changed) Notify(false, false);
}

void CGridPage::ReadCounts(bool checked)
{
  GridSource& b = *m_block;
  unsigned columns = static_cast<unsigned>(b.columns), rows = static_cast<unsigned>(b.rows);
  const int kind = checked ? 4 : 0;
  if (!GetDlgItemRounded(this, IDC_COLUMNS, columns, kind, kMinNodes, kMaxNodes)) columns = static_cast<unsigned>(b.columns);
  if (!GetDlgItemRounded(this, IDC_ROWS, rows, kind, kMinNodes, kMaxNodes)) rows = static_cast<unsigned>(b.rows);
  columns = std::clamp<unsigned>(columns, kMinNodes, kMaxNodes);
  rows = std::clamp<unsigned>(rows, kMinNodes, kMaxNodes);
  if (static_cast<int>(columns) == b.columns && static_cast<int>(rows) == b.rows) return;
  b.columns = static_cast<int>(columns);
  b.rows = static_cast<int>(rows);
  Notify(false, false);
}

BOOL CGridPage::OnKillActive()
{
  ReadCounts(false);
  return CPropertyPage::OnKillActive();
}

BOOL CGridPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  GridSource& b = *m_block;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_METHOD && code == CBN_SELCHANGE) {
    const int method = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))->GetCurSel();
    const bool changed = method >= 0 && method != b.method;
    if (method >= 0) b.method = method;
    Enable();
    if (m_firstSelection) m_firstSelection = false;
    else if (changed) Notify(true, true);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_ALLLAYERS) {
    const BYTE on = IsDlgButtonChecked(IDC_ALLLAYERS) ? 1 : 0;
    if (on != b.allLayers) {
      b.allLayers = on;
      Notify(true, false);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_KEEP) {
    b.flag4 = IsDlgButtonChecked(IDC_KEEP) ? 1 : 0;
    if (!b.flag4 && b.method != GRID_METHOD_BORDER_COLOR && m_data) {
      ComputeDefaultGridParameters(&b, m_data, false);
      b.flag5 = 1;
    }
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == IDC_COLUMNS || id == IDC_ROWS)) {
    ReadCounts(true);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_ADVANCED) {
    if (m_data && EditMethodOptions(this, &b, *m_data)) Notify(false, false);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

bool CGridPage::EditMethodOptions(CWnd* parent, GridSource* block, const grd::CData& data)
{
  switch (block->method) {
    case GRID_METHOD_MINIMUM_CURVATURE: {
      CMinCurvatureOptionsDlg dlg(block->options, const_cast<grd::CData&>(data).ZRange(), parent);
      if (dlg.DoModal() != IDOK) return false;
      block->options = dlg.m_options;
      break;
    }
    case GRID_METHOD_POLYNOMIAL_REGRESSION: {
      CPolyRegressionOptionsDlg dlg(block->options, const_cast<grd::CData&>(data).nActive(), parent);
      if (dlg.DoModal() != IDOK) return false;
      block->options = dlg.m_options;
      break;
    }
    default:
      return false;
  }
  block->flag5 = 1;
  return true;
}
