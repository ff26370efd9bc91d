// The contour record's level-attribute dialogs, opened from the columns of
// the level list: Line (657), Fill (655), Labels (656) and Hachures (669).
// Each edits copies of its fields of the record, with the levels it affects
// (first level, then so many on and so many off), and writes them back only
// on OK; the caller then applies the record's patterns to the levels.
#pragma once

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/FillPatternButton.h"
#include "VoDivUze3/SpinCtrls.h"
#include "VoDivUze3/Tables.h"
#include "attributes/DialogBases.h"
#include "thematic/ColorMap.h"
#include "thematic/ColorMapButton.h"
#include "win/win.h"

class ContourMapData;

enum : int {
  IDD_CONTOUR_FILL = 655,
  IDD_CONTOUR_LABELS = 656,
  IDD_CONTOUR_LINE = 657,
  IDD_CONTOUR_HACHURES = 669,
  // "Affected Levels"
  IDC_CL_FIRST = 2301,
  IDC_CL_FIRST_SPIN = 2302,
  IDC_CL_SET = 2303,
  IDC_CL_SET_SPIN = 2304,
  IDC_CL_SKIP = 2305,
  IDC_CL_SKIP_SPIN = 2306,
  // Line
  IDC_CL_UNIFORM = 2310,
  IDC_CL_GRADATIONAL = 2311,
  IDC_CL_COLOR_LABEL = 2312,
  IDC_CL_COLOR = 2313,
  IDC_CL_SPECTRUM_LABEL = 2314,
  IDC_CL_SPECTRUM = 2315,
  IDC_CL_WIDTH_LABEL = 2316,
  IDC_CL_WIDTH = 2317,
  IDC_CL_WIDTH_SPIN = 2318,
  IDC_CL_MAXWIDTH_LABEL = 2319,
  IDC_CL_MAXWIDTH = 2320,
  IDC_CL_MAXWIDTH_SPIN = 2321,
  IDC_CL_STYLE = 2322,
  // Fill
  IDC_CF_PATTERN = 2330,
  IDC_CF_FOREGROUND = 2331,
  IDC_CF_BACKGROUND = 2333,
  IDC_CF_MODE_LABEL = 2334,
  IDC_CF_MODE = 2335,
  // Labels
  IDC_CB_TOLERANCE = 2340,
  IDC_CB_LLDIST = 2341,
  IDC_CB_LLDIST_SPIN = 2342,
  IDC_CB_LEDIST = 2343,
  IDC_CB_LEDIST_SPIN = 2344,
  IDC_CB_UPHILL = 2345,
  IDC_CB_FONT = 2346,
  IDC_CB_FORMAT = 2347,
  // Hachures
  IDC_CH_START = 2350,
  IDC_CH_END = 2351,
  IDC_CH_SCALE = 2352,
  IDC_CH_SCALE_SPIN = 2353,
  IDC_CH_LENGTH = 2354,
  IDC_CH_LENGTH_SPIN = 2355,
  IDC_CH_DIRECTION = 2356,
  IDC_CH_CLOSED = 2357,
  IDC_CH_SOLID = 2358,
  IDC_CH_MINWIDTH = 2359,
};

// The mask of ApplyContourLevelAttributes each dialog asks for.
enum : int { CONTOUR_MASK_FILL = 2, CONTOUR_MASK_LINE = 4, CONTOUR_MASK_LABEL = 8, CONTOUR_MASK_HACHURE = 16 };

// What the four dialogs share: the affected levels (first at least 1, set
// and skip at least 0, spins 1 or 0 to 20), read into the given fields.
class CContourLevelDlg : public CLXDialog {
 public:
  CContourLevelDlg(UINT templateId, ContourMapData* record, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  int m_first = 1;
  int m_set = 0;
  int m_skip = 0;

 protected:
  // The dialog's own fields: shown, or read and checked (Fail on a bad one).
  virtual void Exchange(CDataExchange* pDX) = 0;
  // The copies into the record (after every field passed).
  virtual void Store() = 0;
  ContourMapData* m_record;

 private:
  vkc::CSpinIntCtrl m_firstSpin, m_setSpin, m_skipSpin;
};

// Line (657): uniform (one colour, "Line &width:") or gradational (a
// colour spectrum, "Min &width:" and "&Max width:", 0 to 0.5 inch), and the
// line style.
class CContourLineDlg : public CContourLevelDlg {
 public:
  CContourLineDlg(ContourMapData* record, const vkc::CLineStyleTable* styles, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  bool m_uniform = true;
  LINEBUNDLE m_line;
  int m_maxWidth = 0;
  ColorMap m_colors;

 protected:
  void Exchange(CDataExchange* pDX) override;
  void Store() override;

 private:
  void ShowType();
  const vkc::CLineStyleTable* m_styles;
  vkc::CColorButton m_colorButton;
  CColorMapButton m_spectrumButton;
  vkc::CSpinDoubleCtrl m_widthSpin, m_maxSpin;
};

// Fill (655): the pattern, foreground and background spectra and the
// background mode ("Opaque" kind 2, "Transparent" kind 1). Without a
// pattern the mode is "Transparent" and fixed; a pixel pattern of the
// table is "Opaque" and fixed; the hatches and other table patterns leave
// it free.
class CContourFillDlg : public CContourLevelDlg {
 public:
  CContourFillDlg(ContourMapData* record, const vkc::CFillPatternTable* patterns, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int m_pattern = -2;
  int m_kind = 2;
  ColorMap m_fg;
  ColorMap m_bg;

  // The mode a pattern forces (1 or 2), or 0 when the user chooses.
  static int ForcedKind(int pattern, const vkc::CFillPatternTable* table);
  // As choosing a pattern on the pattern button: the mode follows.
  void ChoosePattern(int pattern);

 protected:
  void Exchange(CDataExchange* pDX) override;
  void Store() override;

 private:
  void ShowMode();
  const vkc::CFillPatternTable* m_patterns;
  vkc::CFillPatternButton m_patternButton;
  CColorMapButton m_fgButton, m_bgButton;
};

// Labels (656): the curve tolerance (at least 1), the label-to-label
// (0 to 32 inches) and label-to-edge (0 to 10 inches) distances, upright
// labels, the font (its alignment becomes vertically centred) and the
// number format.
class CContourLabelsDlg : public CContourLevelDlg {
 public:
  CContourLabelsDlg(ContourMapData* record, CWnd* parent = nullptr);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  double m_tolerance = 1.015;
  int m_labelDist = 2000;
  int m_edgeDist = 500;
  bool m_uphill = false;
  FONTBUNDLE m_font;
  LABELFORMAT m_format;

 protected:
  void Exchange(CDataExchange* pDX) override;
  void Store() override;

 private:
  vkc::CSpinDoubleCtrl m_labelSpin, m_edgeSpin;
};

// Hachures (669): start and end marks, their scale (above 0), the length
// (0 to 1 inch), the direction, closed contours only, solid and thinnest
// hachure lines.
class CContourHachuresDlg : public CContourLevelDlg {
 public:
  CContourHachuresDlg(ContourMapData* record, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  LINEENDSTYLE m_ends;
  int m_length = 50;
  bool m_downhill = false;
  bool m_closedOnly = true;
  bool m_solid = false;
  bool m_minWidth = false;

 protected:
  void Exchange(CDataExchange* pDX) override;
  void Store() override;

 private:
  vkc::CSpinDoubleCtrl m_scaleSpin, m_lengthSpin;
};

// Opens the dialog of a level-list column (3 line, 4 fill, 5 labels, 6
// hachures) on the record; on OK the record's patterns are applied to its
// levels with the dialog's mask. True on OK.
bool EditContourLevelColumn(int column, ContourMapData* record, const vkc::CLineStyleTable* styles,
                            const vkc::CFillPatternTable* patterns, CWnd* parent);
