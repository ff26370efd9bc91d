// The "Map Collar" dialog (648) on a working copy of the document's collar
// record and the "Tick Settings" dialog (649) on one tick style; command
// 1206 opens the first. OK and Apply store the working record in the
// document as one undo step "Map Collar" each; OK also makes its values the
// map.set defaults.
#pragma once

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "document/MapCollarRecord.h"

class CPlotDoc;

enum : int {
  IDD_MAP_COLLAR = 648,
  IDD_TICK_SETTINGS = 649,
  // "Map Collar"
  IDC_MC_UNITS = 2050, IDC_MC_XMIN = 2051, IDC_MC_XMAX = 2052, IDC_MC_YMIN = 2053, IDC_MC_YMAX = 2054,
  IDC_MC_DEFAULT_LIMITS = 2071, IDC_MC_LINEFILL = 2044, IDC_MC_SHOW_INNER = 2061, IDC_MC_IN_UNITS = 2032,
  IDC_MC_IN_SPACING = 2034, IDC_MC_IN_MAJOR = 2045, IDC_MC_IN_SHOW_MINOR = 2035, IDC_MC_IN_SUBDIV = 2037,
  IDC_MC_IN_SUBDIV_SPIN = 2038, IDC_MC_IN_MINOR = 2046, IDC_MC_SHOW_OUTER = 2062, IDC_MC_OUT_UNITS = 2039,
  IDC_MC_OUT_SPACING = 2040, IDC_MC_OUT_MAJOR = 2048, IDC_MC_OUT_SHOW_MINOR = 2041, IDC_MC_OUT_SUBDIV = 2043,
  IDC_MC_OUT_SUBDIV_SPIN = 2047, IDC_MC_OUT_MINOR = 2049, IDC_MC_SHOW_UNIT_NAME = 2033, IDC_MC_CLEAR = 2072,
  IDC_MC_APPLY = 12321,
  // the labels that follow their controls' enabled state
  IDC_MC_IN_UNITS_LABEL = 2080, IDC_MC_IN_SPACING_LABEL = 2081, IDC_MC_IN_SUBDIV_LABEL = 2082,
  IDC_MC_OUT_UNITS_LABEL = 2083, IDC_MC_OUT_SPACING_LABEL = 2084, IDC_MC_OUT_SUBDIV_LABEL = 2085,
  // "Tick Settings"
  IDC_TS_LENGTH = 2046, IDC_TS_LENGTH_SPIN = 2051, IDC_TS_LINE = 2052, IDC_TS_SHOW_LABEL = 2043,
  IDC_TS_OFFSET = 2065, IDC_TS_OFFSET_LABEL = 2066, IDC_TS_OFFSET_SPIN = 2067, IDC_TS_ANGLE = 2068,
  IDC_TS_ANGLE_SPIN = 2069, IDC_TS_ANGLE_LABEL = 2070, IDC_TS_FREQ_LABEL = 2071, IDC_TS_FREQ = 2072,
  IDC_TS_FREQ_SPIN = 2073, IDC_TS_FONT = 2054, IDC_TS_FORMAT = 2053, IDC_TS_SAME_ORIENT = 2044,
};

class CTickSettingsDlg : public CLXDialog {
 public:
  explicit CTickSettingsDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The values of the controls into the working style; false (with the
  // message) when one is refused.
  bool SaveValues();

  CollarTickStyle style;

 private:
  void EnableLabels();
  CPlotDoc* m_doc;
  vkc::CDrawnWnd m_lineButton;
  vkc::CSpinDoubleCtrl m_lengthSpin, m_offsetSpin;
  vkc::CSpinIntCtrl m_freqSpin, m_angleSpin;
};

class CMapCollarDlg : public CLXDialog {
 public:
  explicit CMapCollarDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The controls into the working record; false when a value is refused.
  bool SaveValues();
  // The working record into the document: one undo step "Map Collar".
  bool Apply();

  MapCollarRecord work;
  CPlotDoc* doc;
  int applied = 0;

 private:
  void ShowLimits(const GPOINT out[2]);
  void ShowSpacing(bool inner);
  void EnableStates();
  void EditTickStyle(CollarTickStyle* style);
  vkc::CDrawnWnd m_lineFillButton;
  vkc::CSpinIntCtrl m_inSubdivSpin, m_outSubdivSpin;
  bool m_guard = false;
};

// Command 1206; true.
bool OnMapCollarCommand();
// Stores the record in the document as one undo step "Map Collar" and
// redraws its views; false without a document.
bool ApplyMapCollar(CPlotDoc* doc, const MapCollarRecord& record);
