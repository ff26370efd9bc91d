/*
 * Asks the user for the kinds of object, width and tolerance of a buffer zone, then hands them to
 * CreateBufferZones. RunBufferZoneCommand loads the saved settings into the dialog's members
 * before the modal loop and reads them back only after OK. Width and tolerance travel through
 * DoDataExchange, while the check boxes are filled in OnInitDialog and read in OnOK.
 */
#include "analysis/BufferZoneDlg.h"

#include "analysis/BufferZoneCommand.h"
#include "base/Units.h"
#include "document/PlotDoc.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"

IMPLEMENT_DYNAMIC(CBufferZoneDlg, CLXDialog)

namespace {
enum : int {
  IDD_BUFFER_ZONE = 504,
  IDC_WIDTH = 101,
  IDC_UNIT = 102,
  IDC_POINT = 103,
  IDC_AREA = 104,
  IDC_CURVE = 105,
  IDC_TOLERANCE = 106,
  IDC_TOLERANCE_SPIN = 107,
  IDC_DEFAULT_TOLERANCE = 108,
};
}  // namespace

CBufferZoneDlg::CBufferZoneDlg(CWnd* parent) : CLXDialog(IDD_BUFFER_ZONE, parent) { EnsureProgramDialogs(); }

BOOL CBufferZoneDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CheckDlgButton(IDC_POINT, (m_kinds & BZ_POINTS) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_AREA, (m_kinds & BZ_AREAS) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CURVE, (m_kinds & BZ_CURVES) ? BST_CHECKED : BST_UNCHECKED);
  CPlotDoc* doc = GetCurrentPlotDoc();
  const bool referenced = doc != nullptr && doc->GetCoordSystemKind() >= 0;
  SetDlgItemText(IDC_UNIT, GetLinearUnitName(referenced, doc ? doc->GetDistanceUnit() : 0));
  return TRUE;
}

void CBufferZoneDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  DDX_Double(pDX, IDC_WIDTH, m_width);
  DDV_DoubleRange(pDX, m_width, 10, 0, 0);  // "Value must not be 0"
  vkc::DDX_Spin(pDX, IDC_TOLERANCE_SPIN, m_spin, 0, 0.5, 0.01, vkc::SPIN_WRAP);
  DDX_Double(pDX, IDC_TOLERANCE, m_tolerance);
  // The tolerance is a fraction of the width: at width 10, 0.01 accepts outline points between 9.9
  // and 10.1 away, 0.5 between 5 and 15.
  DDV_DoubleRange(pDX, m_tolerance, 4, 0, 0.5);
}

void CBufferZoneDlg::OnOK()
{
  // The ticks combine as bits, so points and curves give 1 | 4 = 5; with none ticked the result is
  // 0 and no zone is made.
  m_kinds = static_cast<std::uint16_t>((IsDlgButtonChecked(IDC_POINT) == BST_CHECKED ? BZ_POINTS : 0) |
                                       (IsDlgButtonChecked(IDC_AREA) == BST_CHECKED ? BZ_AREAS : 0) |
                                       (IsDlgButtonChecked(IDC_CURVE) == BST_CHECKED ? BZ_CURVES : 0));
  CLXDialog::OnOK();
}

BOOL CBufferZoneDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_DEFAULT_TOLERANCE && HIWORD(wParam) == BN_CLICKED) {
    OnDefaultTolerance();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CBufferZoneDlg::OnDefaultTolerance()
{
  m_tolerance = 0.01;
  // Writes this one control directly, so a half-typed width is neither validated nor overwritten.
  SetDlgItemDouble(this, IDC_TOLERANCE, "%.14lG", m_tolerance);
}

bool RunBufferZoneCommand()
{
  std::uint16_t kinds = 2;
  double width = 10;
  GetDefSetUShort(DS_bzFlags, 2, kinds, DSCHECK_GE_LE, 0, 65535);
  GetDefSetDouble(DS_bzDist, 10, width, DSCHECK_ANY, -1.7976931348623157e308, 1.7976931348623157e308);
  CBufferZoneDlg dlg;
  dlg.m_tolerance = 0.01;
  dlg.m_width = width;
  dlg.m_kinds = kinds;
  if (dlg.DoModal() != IDOK) return false;
  // Saved before the zones are built, so the choices persist even if none results; the tolerance
  // is not saved and restarts at 0.01.
  SetDefSetDouble(DS_bzDist, dlg.m_width);
  SetDefSetInt(DS_bzFlags, dlg.m_kinds);
  return CreateBufferZones(dlg.m_kinds, dlg.m_width, dlg.m_tolerance);
}
