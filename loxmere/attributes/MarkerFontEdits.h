// The "Symbol Properties" dialog (531) behind EditMarkerAttributes, with
// its symbol table, and the "Text Properties" dialog (530) behind
// EditFontAttributes, with its background box. Both work on a copy of the
// record with the current document's font table.
#pragma once

#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/TableCtl.h"
#include "VoDivUze3/Tables.h"
#include "afx/PropSheet.h"
#include "attributes/Attributes.h"
#include "attributes/DialogBases.h"

class CWnd;

// Symbol set item data of the built-in symbols.
constexpr int kDefaultSymbolsSet = -1;

// The symbol table: 224 cells, cell n the marker of symbol n of the font
// (-1 the built-in symbols) in the fill and line colours; a label beside it
// (0: none) shows "Number %d" of the selected cell.
class CSymbolTabCtl : public vkc::CTableCtl {
 public:
  // Columns and rows at least 1, font at least -1 and selection 0..255,
  // else the internal error.
  void Setup(int columns, int rows, UINT labelId, int font, int selection, DWORD flags);
  void SetColors(COLORREF fill, COLORREF line);
  // The face of the symbol font (empty: the built-in symbols).
  void SetFont(int font, const std::string& face);
  int GetFont() const { return m_font; }
  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override;
  void OnSelChange(int item) override;

 private:
  void ShowNumber(int item);
  UINT m_labelId = 0;
  COLORREF m_fill = 0, m_line = 0;
  int m_font = -1;
  std::string m_face;
};

enum : int {
  IDD_SYMBOL_PROPERTIES = 531,
  IDC_SY_SET = 1059,
  IDC_SY_NUMBER = 1060,
  IDC_SY_TABLE = 1061,
  IDC_SY_SIZE_LABEL = 1062,
  IDC_SY_SIZE = 1063,
  IDC_SY_SIZE_SPIN = 1064,
  IDC_SY_FILL_LABEL = 1157,
  IDC_SY_FILL = 1158,
  IDC_SY_LINE_LABEL = 1159,
  IDC_SY_LINE = 1160,
};

// What the "Symbol Properties" dialog and its property-page twin share:
// the record copy, its font table, the options, the change mask and the
// controls, set up from the template and kept in step with the record.
class CSymbolEditing {
 public:
  CSymbolTabCtl* GetSymbolTable() { return &m_symbols; }

  MARKERBUNDLE m_marker;
  vkc::CFontTable* m_fonts = nullptr;
  bool m_showSize = true;
  bool m_showColors = true;
  int m_sizeDecimals = 2;
  WORD m_mask = 0;

 protected:
  void InitSymbolControls(CWnd* host, int templateId);
  void ExchangeSymbolData(CDataExchange* pDX);
  // A control's command; true when it changed the record.
  bool OnSymbolCommand(CWnd* host, int id, int code);
  // A control's notice: 0 not one of them, 1 a change, 2 the table's
  // double-click.
  int OnSymbolNotify(const NMHDR* nm);
  // The size and symbol set into the record; false keeps the window open.
  bool CommitSymbol(CWnd* host);

 private:
  int SelectedSet(CWnd* host) const;
  vkc::CColorButton m_fillButton, m_lineButton;
  vkc::CSpinDoubleCtrl m_sizeSpin;
  CSymbolTabCtl m_symbols;
};

class CSymbolPropertiesDlg : public CLXDialog, public CSymbolEditing {
 public:
  explicit CSymbolPropertiesDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DoDataExchange(CDataExchange* pDX) override { ExchangeSymbolData(pDX); }
};

enum : int { IDD_SYMBOL_PAGE = 532 };

// The symbol page of the object property sheet (template 532 unless
// another is given): the dialog's controls and rules; each change marks
// the page modified. The sheet sets the record copy, font table and
// options before it runs and reads them and the mask afterwards.
class CLXMarkerPropPage : public CPropertyPage, public CSymbolEditing {
 public:
  explicit CLXMarkerPropPage(UINT templateId = IDD_SYMBOL_PAGE);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Whether the last OnOK took the page's values (a refused face keeps
  // the record as it was).
  bool Committed() const { return m_committed; }

 private:
  void DoDataExchange(CDataExchange* pDX) override { ExchangeSymbolData(pDX); }
  UINT m_templateId;
  bool m_committed = false;
};

WORD EditMarkerAttributes(MARKERBUNDLE* marker, bool showSize, int sizeDecimals, CWnd* parent = nullptr);

class CComboBox;
// The symbol sets: each installed face once (item data its place in the
// list of installed fonts), then "Default Symbols" (-1); selected: the
// entry of the font item's face for a symbol font, else the first, and
// "Default Symbols" for -1.
void FillSymbolSetCombo(CComboBox* combo, int symbolFont, const vkc::FONTITEM& item);


enum : int {
  IDD_TEXT_PROPERTIES = 530,
  IDC_TP_FACE = 1070,
  IDC_TP_HEIGHT = 1071,
  IDC_TP_BOLD = 1072,
  IDC_TP_ITALIC = 1073,
  IDC_TP_UNDERLINE = 1074,
  IDC_TP_STRIKEOUT = 1075,
  IDC_TP_COLOR = 1076,
  IDC_TP_HALIGN = 1077,
  IDC_TP_VALIGN = 1078,
  IDC_TP_TEXT_LABEL = 1080,
  IDC_TP_TEXT = 1079,
  IDC_TP_SAMPLE = 1090,
  IDC_TP_BKCOLOR = 1092,
  IDC_TP_BKBOX = 1093,
};

// What the "Text Properties" dialog and its page share: face, height in
// points, bold, italic, underline, strike-out, colour, alignment (option
// bit 1), the text (when one is given), and the background box with its
// colour, on a copy of the record with its font table.
class CFontEditing {
 public:
  FONTBUNDLE m_font;
  vkc::CFontTable* m_fonts = nullptr;
  std::string* m_text = nullptr;  // null: no text to edit
  int m_options = 3;              // 1 alignment offered, 2 colour offered
  WORD m_mask = 0;

 protected:
  void InitFontControls(CWnd* host, int templateId);
  // A control's command or notice; true when it changed the record.
  bool OnFontCommand(CWnd* host, int id, int code);
  bool OnFontNotify(CWnd* host, const NMHDR* nm);
  // Height, face and text into the record; false keeps the window open.
  bool CommitFont(CWnd* host);

 private:
  void SetFlag(WORD bit, bool on, WORD maskBit);
  static std::string FaceShown(const CWnd* host);
  vkc::CColorButton m_colorButton, m_bkButton;
};

class CTextPropertiesDlg : public CLXDialog, public CFontEditing {
 public:
  explicit CTextPropertiesDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The font page of the object property sheet, on the "Text Properties"
// template (530 unless another is given) with its OK and Cancel hidden;
// each change marks the page modified. The sheet sets the record copy and
// font table before it runs and reads them and the mask afterwards.
class CLXFontPropPage : public CPropertyPage, public CFontEditing {
 public:
  explicit CLXFontPropPage(UINT templateId = IDD_TEXT_PROPERTIES);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool Committed() const { return m_committed; }

 private:
  UINT m_templateId;
  bool m_committed = false;
};

WORD EditFontAttributes(FONTBUNDLE* font, std::string* text, bool option1, bool option2, CWnd* parent = nullptr);
