/*
 * Lets the user choose the output coordinate units and the attribute and worksheet flags of an
 * export. The public members carry the values both ways: OnInitDialog loads them into the
 * controls, and OnOK writes back those that the mode and the coordinate kind leave open to change.
 */
#include "export/ExportOptionsDlg.h"

#include "afx/Controls.h"
#include "app/AppPalette.h"
#include "base/Units.h"
#include "document/PlotDoc.h"
#include "mapview/OptionsSheet.h"

IMPLEMENT_DYNAMIC(CExportOptionsDlg, CLXDialog)

namespace {
enum : int {
  IDD_EXPORT_OPTIONS = 665,
  IDC_UNITS_LABEL = 2221,
  IDC_UNITS = 2222,
  IDC_WKS_DATA = 2223,
  IDC_EXTENDED = 2224,
  IDC_BASIC = 2225,
  IDC_TEXT = 2292,
};
}  // namespace

CExportOptionsDlg::CExportOptionsDlg(CWnd* parent) : CLXDialog(IDD_EXPORT_OPTIONS, parent) {}

int CExportOptionsDlg::CoordinateKind() const
{
  if (!m_pDoc || m_pDoc->m_mapFrame.coordSystem.IsNone())
    return -1;
  if (m_pDoc->m_mapFrame.coordSystem.IsGeographic())
    return 0;
  const ProjectionParams& params = m_pDoc->m_mapFrame.coordSystem.params;
  return lxapp::ProjectionUsesSphere(params.type, params.ellipsoid) ? 1 : 2;
}

BOOL CExportOptionsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // A hidden control can still answer its keyboard mnemonic, so it is disabled as well.
  auto hide = [&](int id) {
    if (CWnd* w = GetDlgItem(id)) {
      w->EnableWindow(FALSE);
      w->ShowWindow(SW_HIDE);
    }
  };
  // The flags a mode does not offer are cleared in the members themselves, since OnOK leaves them
  // alone. This happens on opening, so they stay cleared after a cancel too.
  if (m_mode == 0) {
    m_basicAttributes = m_extendedAttributes = m_worksheetData = false;
    for (int id : {IDC_TEXT, IDC_BASIC, IDC_EXTENDED, IDC_WKS_DATA})
      hide(id);
  } else if (m_mode == 1) {
    m_extendedAttributes = m_worksheetData = false;
    hide(IDC_EXTENDED);
    hide(IDC_WKS_DATA);
  }
  CheckDlgButton(IDC_BASIC, m_basicAttributes ? 1 : 0);
  CheckDlgButton(IDC_EXTENDED, m_extendedAttributes ? 1 : 0);
  CheckDlgButton(IDC_WKS_DATA, m_worksheetData ? 1 : 0);
  const int kind = CoordinateKind();
  if (auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_UNITS))) {
    if (kind != 1)  // the document's coordinate units without the page units
      FillCoordUnitComboPage(units, m_outputUnits, m_pDoc ? m_pDoc->GetCoordSystemKind() : -1, true);
    // Only kind 2 leaves the units open; OnOK makes the same test, so otherwise m_outputUnits
    // keeps the value it came with.
    if (kind != 2) {
      units->EnableWindow(FALSE);
      if (CWnd* label = GetDlgItem(IDC_UNITS_LABEL))
        label->EnableWindow(FALSE);
    }
  }
  return TRUE;
}

void CExportOptionsDlg::OnOK()
{
  if (m_mode >= 1)
    m_basicAttributes = IsDlgButtonChecked(IDC_BASIC) != 0;
  if (m_mode == 2) {
    m_extendedAttributes = IsDlgButtonChecked(IDC_EXTENDED) != 0;
    m_worksheetData = IsDlgButtonChecked(IDC_WKS_DATA) != 0;
  }
  // The unit code is the row's item data, not its index; with no row selected the old code stays.
  if (CoordinateKind() == 2)
    if (auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_UNITS)))
      if (units->GetCurSel() >= 0)
        m_outputUnits = static_cast<int>(units->GetItemData(units->GetCurSel()));
  CLXDialog::OnOK();
}
