// The two "Color Spectrum" dialogs of the thematic maps: the class fill
// (dialog 523: a fill pattern, foreground and background spectra, the
// background mode, the pattern scale and the cover mode) and the single
// spectrum (dialog 554). Both work on spectra with data limits 0..1.
#pragma once

#include "VoDivUze3/FillPatternButton.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "thematic/ColorMapButton.h"

enum : int {
  IDD_FILL_SPECTRUM = 523,
  IDC_FS_PATTERN = 100,
  IDC_FS_BKMODE = 101,
  IDC_FS_BKMODE_LABEL = 102,
  IDC_FS_FOREGROUND = 103,
  IDC_FS_BACKGROUND = 104,
  IDC_FS_BACKGROUND_LABEL = 105,
  IDC_FS_PRESET = 106,
  IDC_FS_SCALE_LABEL = 107,
  IDC_FS_SCALE = 108,
  IDC_FS_SCALE_SPIN = 109,
  IDC_FS_COVER_GROUP = 110,
  IDC_FS_TILING = 111,
  IDC_FS_STRETCHING = 112,
  IDD_SPECTRUM_ONLY = 554,
  IDC_SO_SPECTRUM = 100,
};

class CFillSpectrumDlg : public CLXDialog {
 public:
  explicit CFillSpectrumDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enabling and values of the controls that depend on the pattern and the
  // cover mode.
  void UpdatePatternControls();

  void OnPatternChanged(NMHDR* nm, LRESULT* result);
  void OnForegroundChanged(NMHDR* nm, LRESULT* result);
  void OnBackgroundChanged(NMHDR* nm, LRESULT* result);
  void OnScaleChange();
  void OnTiling();
  void OnStretching();
  void OnPreset();
  DECLARE_MESSAGE_MAP()

 public:
  CColorMapButton m_fgButton;
  CColorMapButton m_bgButton;
  vkc::CFillPatternButton m_patternButton;
  vkc::CSpinDoubleCtrl m_scaleSpin;
  ColorMap m_fg;
  ColorMap m_bg;
  const vkc::CFillPatternTable* m_fillTable = nullptr;
  int m_bkMode = 0;  // 0 "Opaque", 1 "Transparent"
  int m_pattern = -2;
  double m_scale = 1.0;
  SHORT m_cover = 2;  // 1 tiling, 2 stretching
  bool m_presetRequested = false;
  bool m_offerPreset = false;

 private:
  bool m_inited = false;
};

class CSpectrumOnlyDlg : public CLXDialog {
 public:
  explicit CSpectrumOnlyDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnSpectrumChanged(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 public:
  CColorMapButton m_button;
  ColorMap m_spectrum;
};
