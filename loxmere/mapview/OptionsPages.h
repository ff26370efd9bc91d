// The pages of the "Options" sheet and the sheet itself (OptionsSheet.h
// has what the program calls): the sheet's own header, for its source and
// its tests.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "mapview/OptionsSheet.h"
#include "shell/FileNameEdit.h"

class CPlotDoc;
class COptionsSheet;

// --- The pages ------------------------------------------------------------------

// The spin of a page length: its edit shows the number with two decimals
// and the page unit ("0.06 in", "0.15 cm").
class CPageLengthSpin : public vkc::CSpinDoubleCtrl {
 protected:
  void WriteValue(double value) override;
};

class CGeneralPage : public CPropertyPage {
 public:
  CGeneralPage();
  ~CGeneralPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnLine();
  void OnFill();
  void OnSymbol();
  void OnFont();
  void OnNumericFormat();
  void OnBrowseDefaultPath();

  CFileNameEdit m_defaultPathEdit;
  vkc::CSpinIntCtrl m_undoSpin;
  vkc::CSpinIntCtrl m_recentSpin;
  CPageLengthSpin m_handleSpin;
  CPageLengthSpin m_apertureSpin;
  int m_handleSize = 0;  // thousandths of an inch
  int m_aperture = 0;
  CString m_handleShown, m_apertureShown;  // the texts the edits were given
  LINEBUNDLE m_defLine;
  FILLBUNDLE m_defFill;
  FONTBUNDLE m_defFont;
  MARKERBUNDLE m_defMarker;
  LABELFORMAT m_defNumberFormat;
  int m_undoLevels = 0;
  unsigned char m_backup = 0;
  unsigned char m_simulateHatch = 0;
  unsigned char m_thickLinesAsPolygons = 0;
  unsigned char m_showThemeOfHidden = 0;
  CString m_defaultPath;
  int m_symbolSizing = 1;  // 1 "Exact", 2 "Proportional"
  unsigned char m_projectBitmaps = 1;  // shown inverted
  unsigned char m_saveLineAfterMeasuring = 0;
  unsigned char m_infoArea = 0;
  unsigned char m_dblClkEndsSpline = 1;
  unsigned char m_refineBlockSelect = 0;
  unsigned char m_allowUpdateCheck = 0;
  unsigned char m_showPage = 0;
  unsigned char m_fullySurround = 0;
  int m_recentFiles = 0;
};

class CRulersGridPage : public CPropertyPage {
 public:
  CRulersGridPage();
  ~CRulersGridPage() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;

  vkc::CSpinIntCtrl m_hRulerSpin;
  vkc::CSpinIntCtrl m_hGridSpin;
  vkc::CSpinIntCtrl m_vRulerSpin;
  vkc::CSpinIntCtrl m_vGridSpin;
  COptionsSheet* m_pSheet = nullptr;
  unsigned char m_showRulers = 0;
  unsigned char m_showGrid = 0;
  int m_vGridDiv = 1;
  int m_hGridDiv = 1;
  int m_hRulerDiv = 16;
  int m_vRulerDiv = 16;
  unsigned char m_hSnap = 0;
  unsigned char m_vSnap = 0;
  unsigned char m_vShowPos = 0;
  unsigned char m_hShowPos = 0;
};

class CUnitsPage : public CPropertyPage {
 public:
  CUnitsPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The lists are read back only when the sheet is confirmed: leaving the
  // page keeps the units in force when the sheet opened for the other pages.
  BOOL OnKillActive() override { return TRUE; }
  void OnOK() override { UpdateData(TRUE); }

  int m_pageUnits = 1;
  int m_coordDisplayUnits = 3;
  int m_distUnits = 1;
  int m_areaUnits = 1;
  CPlotDoc* m_pDoc = nullptr;  // whether it has a coordinate system
};

class CDefaultSettingsPage : public CPropertyPage {
 public:
  CDefaultSettingsPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnSettingChanged() { m_dirty = true; }
  // Reads the current settings file into the tree (5015 when it cannot be
  // read: the tree stays empty).
  void ReadSettingsFile();
  // Shows the record of the tree item (null or a heading: nothing).
  void ShowRecord(HTREEITEM item);
  // Writes the shown record into the text when it was edited.
  void CommitRecord();
  // Asks 7008 for a modified text: false after Cancel; Yes applies the
  // edited records and rewrites the file.
  bool SaveChanges();
  void OnOpenSettingsFile();

  CFileNameEdit m_fileEdit;
  CSettingsText m_text;
  bool m_dirty = false;
  bool m_modified = false;
  HTREEITEM m_shown = nullptr;
  std::vector<SettingOption> m_options;  // of the shown record
  bool m_comboShown = false;

 private:
  bool m_filling = false;
};

class COptionsSheet : public CLXPropertySheet {
 public:
  explicit COptionsSheet(UINT startPage);
  BOOL OnInitDialog() override;

  // Fills the pages from the program's options, the view, its rulers and
  // the document.
  void Load(CPlotDoc* doc, CPlotView* view, CPlotFrame* frame);
  // After OK: writes back what changed.
  void Apply(CPlotDoc* doc, CPlotView* view, CPlotFrame* frame);

  CGeneralPage m_general;
  CRulersGridPage m_rulers;
  CUnitsPage m_units;
  CDefaultSettingsPage m_settings;

  // The values the sheet opened with.
  struct Opened {
    int handleSize, aperture, undoLevels, recentFiles, symbolSizing;
    bool backup, hatch, thick, showTheme, projectBitmaps, saveLine, infoArea, dblClk, refine, updateCheck;
    CString defaultPath;
    WORD showFlags;
    int hGridDiv, vGridDiv, hRulerDiv, vRulerDiv;
    bool hShowPos, vShowPos;
    int pageUnits, coordUnits, distUnits, areaUnits;
  } m_opened{};
};

