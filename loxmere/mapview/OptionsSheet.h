// The "Options" property sheet: the General page (544: selection, drawing
// and editing options, default attributes, handle size, aperture, undo
// levels, recent files), Rulers and Grid (545), Units (546) and Default
// Settings (547: the records of the current settings file as a tree by
// dialog). Commands 1005 (first page) and 1160 (second page) of the map
// view. After OK only what changed is written back: into the program's
// options, the document, the view and its rulers, and the "Settings"
// section of the registry profile; ShowFlags, xSnap and ySnap are written
// every time.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "shell/FileNameEdit.h"

class CPlotDoc;
class CPlotView;
class CPlotFrame;
class COptionsSheet;
class CComboBox;

enum : int {
  IDD_OPTIONS_GENERAL = 544,
  IDD_OPTIONS_RULERS = 545,
  IDD_OPTIONS_UNITS = 546,
  IDD_OPTIONS_SETTINGS = 547,
};

// --- Unit lists (item data: the unit code) --------------------------------
// Page units; nothing selected for a code not in the list.
void FillPageUnitCombo(CComboBox* combo, int selected);
// The coordinate display units, the page units included; code 3 selected
// for a code not in the list.
void FillCoordUnitComboPage(CComboBox* combo, int selected, bool referenced);
// The distance units (14 shows as "Lat/Lon" for a referenced document; the
// "Unit of 1" only when offered); the first entry for a code not in the list.
void FillDistanceUnitCombo(CComboBox* combo, int selected, bool referenced, bool unitOfOne);
// The area units; nothing selected for a code not in the list.
void FillAreaUnitCombo(CComboBox* combo, int selected, bool referenced);

// --- The settings-file text of the Default Settings page --------------------
// The option list of a record's comment: the labels behind "$Opt(", each up
// to its "=", with the number written behind the "=" (its position when
// none is written).
struct SettingOption {
  std::string label;
  int value = 0;
};
// False when the comment has no "$Opt(". description gets the comment up to
// the list.
bool ParseSettingOptions(const std::string& comment, std::vector<SettingOption>& options, std::string* description);
// The combo entry for a stored value: 1 + the option whose number it is, 0
// ("Internal Default") for an empty value, a value that is no option's
// number; a value that does not begin with a number counts as 0.
int SettingOptionEntry(const std::vector<SettingOption>& options, const std::string& value);
// The text stored for a combo entry: "" for entry 0, else the option's number.
std::string SettingOptionValue(const std::vector<SettingOption>& options, int entry);

// The settings file as the page holds it: the text read, edited lines
// appended behind it, and where every line starts.
class CSettingsText {
 public:
  // Reads the file; false when it cannot be opened.
  bool Read(const char* path);
  void SetText(const std::string& text);
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  std::string GetLine(int index) const;
  // The line rebuilt with the mark (0 none, 1 "+", 2 "*") and the value,
  // copied behind the text; false when the record grows too long.
  bool ReplaceLine(int index, int mark, const char* value);
  // Whether the line lives behind the text that was read (was edited).
  bool IsEdited(int index) const { return m_lines[static_cast<size_t>(index)] >= m_readLength; }
  const std::string& Buffer() const { return m_buffer; }
  size_t ReadLength() const { return m_readLength; }

 private:
  std::string m_buffer;
  size_t m_readLength = 0;
  std::vector<size_t> m_lines;
};

// The heading of a comment-only line ("$Hdr(" ... ")"), or false.
bool SettingHeading(const std::string& comment, std::string& heading);

// --- The pages ------------------------------------------------------------------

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
  vkc::CSpinDoubleCtrl m_handleSpin;
  vkc::CSpinDoubleCtrl m_apertureSpin;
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

// Runs the sheet on the current map view and its frame, starting on the
// page (0 General, 1 Rulers and Grid); true after OK. Without a view in a
// map frame: the internal error, false.
bool ShowOptionsSheet(int startPage);
bool ShowOptionsSheet(CPlotView* view, CPlotFrame* frame, int startPage);

// The program's symbol sizing method (1 exact, 2 proportional), passed to
// the image library; "Settings"/SymbolSizingMethod.
int GetSymbolSizingMethod();
void SetSymbolSizingMethod(int method);
