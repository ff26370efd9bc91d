#include "thematic/ColorMapButton.h"

#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/Controls.h"
#include "core/Messages.h"
#include "shell/DialogHelpers.h"
#include "thematic/CustomColorMapDlg.h"

int SelectNamedSpectrum(CColorSpecTable& table, const ColorMap& spectrum)
{
  NamedColorMap entry("Unknown", spectrum);
  entry.spectrum.dataMin = 0;
  entry.spectrum.dataMax = 1;
  const int index = table.Find(entry, CColorSpecTable::FIND_SPECTRUM);
  if (index >= 0)
    return index;
  return table.InsertSpectrum(table.GetSize(), entry, true);
}

void CColorMapButton::SetColorMap(const ColorMap& spectrum, UINT dialogId)
{
  m_spectrum.Copy(spectrum);
  m_dialogId = dialogId;
  if (m_hWnd)
    Invalidate(FALSE);
}

void CColorMapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
  vkc::CDropButton::DrawItem(item);
  if (item && item->hDC)
    m_spectrum.DrawSpectrum(item->hDC, ContentRect(item->rcItem));
}

namespace {
// The button takes the chosen nodes and reference range with its own data
// limits.
void TakeKeepingLimits(ColorMap& target, const ColorMap& chosen)
{
  const double dataMin = target.dataMin, dataMax = target.dataMax;
  target.Copy(chosen);
  target.dataMin = dataMin;
  target.dataMax = dataMax;
}
}  // namespace

bool CColorMapButton::OnDropDown()
{
  CColorMapPopupDlg popup(this);
  popup.m_chosen.Copy(m_spectrum);
  if (popup.DoModal() == IDOK) {
    TakeKeepingLimits(m_spectrum, popup.m_chosen);
    return true;
  }
  if (!popup.m_customRequested)
    return false;
  vkc::RegisterSpectrumCtrlClass(nullptr);
  ColorMap edited(m_spectrum);
  if (!EditCustomColorMap(edited, GetParent()))
    return false;
  TakeKeepingLimits(m_spectrum, edited);
  return true;
}

BEGIN_MESSAGE_MAP(CColorMapPopupDlg, CLXDialog)
ON_LBN_SELCHANGE(IDC_SP_TABLE, OnSelChange)
ON_BN_CLICKED(IDC_SP_CUSTOM, OnCustom)
END_MESSAGE_MAP()

CColorMapPopupDlg::CColorMapPopupDlg(CColorMapButton* owner)
    : CLXDialog(IDD_SPECTRUM_POPUP, owner ? owner->GetParent() : nullptr), m_owner(owner)
{
  EnsureProgramDialogs();
}

BOOL CColorMapPopupDlg::OnInitDialog()
{
  if (!m_owner) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  CLXDialog::OnInitDialog();
  const int index = SelectNamedSpectrum(g_colorSpectra, m_chosen);
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SP_TABLE));
  g_colorSpectra.FillListBox(list);
  if (list)
    list->SetCurSel(index);
  SetDlgItemText(IDC_SP_NAME, g_colorSpectra.GetNamePtr(index));
  m_owner->PositionDropDown(this);
  return TRUE;
}

void CColorMapPopupDlg::OnSelChange()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SP_TABLE));
  const int sel = list ? list->GetCurSel() : -1;
  if (sel >= 0 && sel < g_colorSpectra.GetSize())
    SetDlgItemText(IDC_SP_NAME, g_colorSpectra.GetNamePtr(sel));
  PostMessage(WM_COMMAND, IDOK, 0);
}

void CColorMapPopupDlg::OnOK()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SP_TABLE));
  const int sel = list ? list->GetCurSel() : -1;
  if (sel >= 0 && sel < g_colorSpectra.GetSize())
    m_chosen.Copy(g_colorSpectra.GetSpectrum(sel));
  CLXDialog::OnOK();
}

void CColorMapPopupDlg::OnCustom()
{
  m_customRequested = true;
  PostMessage(WM_COMMAND, IDCANCEL, 0);
}
