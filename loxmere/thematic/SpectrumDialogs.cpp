/*
 * Runs the two spectrum dialogs, whose public members carry the values in and out. In the fill
 * dialog, OnInitDialog loads the controls from the members, and the handlers then copy each edit
 * back at once. Changes of pattern or cover mode also go through UpdatePatternControls, which
 * decides what is enabled and which values are forced. The single-spectrum dialog does the same
 * for one button.
 */
#include "thematic/SpectrumDialogs.h"

#include "core/Messages.h"
#include "shell/DialogHelpers.h"

BEGIN_MESSAGE_MAP(CFillSpectrumDlg, CLXDialog)
ON_NOTIFY(vkc::DBN_CHANGED, IDC_FS_PATTERN, OnPatternChanged)
ON_NOTIFY(vkc::DBN_CHANGED, IDC_FS_FOREGROUND, OnForegroundChanged)
ON_NOTIFY(vkc::DBN_CHANGED, IDC_FS_BACKGROUND, OnBackgroundChanged)
ON_EN_CHANGE(IDC_FS_SCALE, OnScaleChange)
ON_BN_CLICKED(IDC_FS_TILING, OnTiling)
ON_BN_CLICKED(IDC_FS_STRETCHING, OnStretching)
ON_BN_CLICKED(IDC_FS_PRESET, OnPreset)
END_MESSAGE_MAP()

CFillSpectrumDlg::CFillSpectrumDlg(CWnd* parent) : CLXDialog(IDD_FILL_SPECTRUM, parent) { EnsureProgramDialogs(); }

CSpectrumOnlyDlg::CSpectrumOnlyDlg(CWnd* parent) : CLXDialog(IDD_SPECTRUM_ONLY, parent) { EnsureProgramDialogs(); }

void CFillSpectrumDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  // Data exchange runs again whenever values are saved, and a control that is already attached
  // must not be subclassed twice.
  if (!m_fgButton.GetSafeHwnd())
    m_fgButton.SubclassDlgItem(IDC_FS_FOREGROUND, this);
  if (!m_bgButton.GetSafeHwnd())
    m_bgButton.SubclassDlgItem(IDC_FS_BACKGROUND, this);
  if (!m_patternButton.GetSafeHwnd())
    m_patternButton.SubclassDlgItem(IDC_FS_PATTERN, this);
  DDX_CBIndex(pDX, IDC_FS_BKMODE, m_bkMode);
  vkc::DDX_Spin(pDX, IDC_FS_SCALE_SPIN, m_scaleSpin, 0.1, 10, 0.1, vkc::SPIN_WRAP);
  DDX_Double(pDX, IDC_FS_SCALE, m_scale);
  // Must directly follow the exchange of the scale, so that a refused value puts the focus back in
  // that field.
  DDV_DoubleRange(pDX, m_scale, 4, 0.1, 10);
}

BOOL CFillSpectrumDlg::OnInitDialog()
{
  static const char* const modes[] = {"Opaque", "Transparent"};
  // The list is filled before the base class runs the first data exchange, which selects entry
  // m_bkMode and needs the entries to exist. That exchange also attaches the three buttons, so
  // they are set up only after it.
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_FS_BKMODE)), modes, 2, m_bkMode);
  CLXDialog::OnInitDialog();
  if (CWnd* preset = GetDlgItem(IDC_FS_PRESET)) {
    preset->EnableWindow(m_offerPreset);
    preset->ShowWindow(m_offerPreset ? SW_SHOW : SW_HIDE);
  }
  m_fg.dataMin = m_bg.dataMin = 0;
  m_fg.dataMax = m_bg.dataMax = 1;
  m_fgButton.SetColorMap(m_fg, IDD_FILL_SPECTRUM);
  m_bgButton.SetColorMap(m_bg, IDD_FILL_SPECTRUM);
  m_patternButton.Initialize(m_pattern, m_fillTable, 0, 15);
  // From here on OnScaleChange takes edits; the notices raised while the controls were being
  // filled are ignored.
  m_inited = true;
  UpdatePatternControls();
  SetFocus();
  // FALSE keeps the framework from moving the focus to the first control.
  return FALSE;
}

void CFillSpectrumDlg::UpdatePatternControls()
{
  auto enable = [this](std::initializer_list<int> ids, bool on) {
    for (int id : ids)
      if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on);
  };
  auto scaleOne = [this]() {
    // The member is set first, so a change notice from the edit field finds the same value and
    // does nothing.
    m_scale = 1.0;
    SetDlgItemDouble(this, IDC_FS_SCALE, nullptr, 1.0);
  };
  // Shows a cover mode without touching m_cover. A bitmap set to tiling therefore returns to
  // tiling after a vector pattern, which shows stretching, was chosen in between.
  auto checkCover = [this](int cover) {
    CheckDlgButton(IDC_FS_TILING, cover == 1);
    CheckDlgButton(IDC_FS_STRETCHING, cover == 2);
  };
  const bool builtInHatch = m_pattern >= -8 && m_pattern <= -3;
  enable({IDC_FS_BACKGROUND, IDC_FS_BACKGROUND_LABEL}, m_pattern != -2);
  vkc::PATITEM item;
  bool bk = builtInHatch;
  if (!bk && m_fillTable && m_fillTable->GetCount() > 0 && m_fillTable->Get(m_pattern, &item)) {
    const int category = item.GetTypeCategory();
    bk = category == 1 || category == 3;
  }
  // A first setting that the branches below replace for patterns of -8 and above; it stands only
  // for patterns under -8.
  enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, bk);
  // Negative patterns have no scale or cover mode to choose, so the scale goes to 1 and both
  // groups are disabled.
  if (m_pattern < 0) {
    scaleOne();
    enable({IDC_FS_SCALE, IDC_FS_SCALE_SPIN, IDC_FS_SCALE_LABEL}, false);
    checkCover(2);
    enable({IDC_FS_COVER_GROUP, IDC_FS_TILING, IDC_FS_STRETCHING}, false);
    if (builtInHatch)
      enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, true);
    else if (m_pattern == -2 || m_pattern == -1)
      enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, false);
    return;
  }
  // From 0 up the pattern must be an entry of the fill table; a missing table or entry is an
  // internal error.
  if (!m_fillTable || !m_fillTable->Get(m_pattern, &item)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  switch (item.GetType()) {
    case vkc::PAT_BITMAP:
      if (m_cover != 1 && m_cover != 2) {
        SET_ERRLOC();
        ThrowError(-1);
      }
      enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, false);
      // Bitmaps alone offer the cover choice, and the scale can be edited only while tiling.
      // Stretching leaves m_scale as it was, so switching back finds the old factor.
      enable({IDC_FS_SCALE, IDC_FS_SCALE_SPIN, IDC_FS_SCALE_LABEL}, m_cover == 1);
      checkCover(m_cover);
      enable({IDC_FS_COVER_GROUP, IDC_FS_TILING, IDC_FS_STRETCHING}, true);
      break;
    case vkc::PAT_PIXEL:
      enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, false);
      scaleOne();
      enable({IDC_FS_SCALE, IDC_FS_SCALE_SPIN, IDC_FS_SCALE_LABEL}, false);
      checkCover(2);
      enable({IDC_FS_COVER_GROUP, IDC_FS_TILING, IDC_FS_STRETCHING}, false);
      break;
    case vkc::PAT_VECTOR:
      // Vector patterns keep the scale entered by the user, while pixel patterns reset it to 1.
      enable({IDC_FS_BKMODE, IDC_FS_BKMODE_LABEL}, true);
      enable({IDC_FS_SCALE, IDC_FS_SCALE_SPIN, IDC_FS_SCALE_LABEL}, true);
      checkCover(2);
      enable({IDC_FS_COVER_GROUP, IDC_FS_TILING, IDC_FS_STRETCHING}, false);
      break;
    default:
      SET_ERRLOC();
      ThrowError(-1);
  }
}

void CFillSpectrumDlg::OnPatternChanged(NMHDR*, LRESULT* result)
{
  m_pattern = m_patternButton.GetPattern();
  UpdatePatternControls();
  if (result)
    *result = 0;
}

void CFillSpectrumDlg::OnForegroundChanged(NMHDR*, LRESULT* result)
{
  // Copied on each change and not on OK, so m_fg holds the edit even if the dialog is then
  // cancelled.
  m_fgButton.GetColorMap(m_fg);
  if (result)
    *result = 0;
}

void CFillSpectrumDlg::OnBackgroundChanged(NMHDR*, LRESULT* result)
{
  m_bgButton.GetColorMap(m_bg);
  if (result)
    *result = 0;
}

void CFillSpectrumDlg::OnScaleChange()
{
  if (!m_inited)
    return;
  CString text;
  GetDlgItemText(IDC_FS_SCALE, text);
  double v = 0;
  // Text that is out of range while typing, such as 0 or 25, leaves the last accepted scale in
  // place; the range check of the data exchange reports it when the dialog is confirmed.
  if (dlghelp::ScanNumber(text, v) && v >= 0.1 && v <= 10 && v != m_scale)
    m_scale = v;
}

void CFillSpectrumDlg::OnTiling()
{
  m_cover = 1;
  // Refreshes the controls because the scale fields follow the cover mode of a bitmap.
  UpdatePatternControls();
}

void CFillSpectrumDlg::OnStretching()
{
  m_cover = 2;
  UpdatePatternControls();
}

void CFillSpectrumDlg::OnPreset()
{
  // The dialog ends the same way as with OK; this flag is what tells the two apart.
  m_presetRequested = true;
  OnOK();
}

BEGIN_MESSAGE_MAP(CSpectrumOnlyDlg, CLXDialog)
ON_NOTIFY(vkc::DBN_CHANGED, IDC_SO_SPECTRUM, OnSpectrumChanged)
END_MESSAGE_MAP()

BOOL CSpectrumOnlyDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // This class has no data exchange of its own, so the button is attached here, once the dialog
  // window exists and before it receives the spectrum.
  if (!m_button.GetSafeHwnd())
    m_button.SubclassDlgItem(IDC_SO_SPECTRUM, this);
  m_button.SetColorMap(m_spectrum, IDD_SPECTRUM_ONLY);
  return TRUE;
}

void CSpectrumOnlyDlg::OnSpectrumChanged(NMHDR*, LRESULT* result)
{
  m_button.GetColorMap(m_spectrum);
  if (result)
    *result = 0;
}
