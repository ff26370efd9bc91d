// The "Options" property sheet and its four pages.
#include "mapview/OptionsPages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "VoDivUze3/VkcDC.h"
#include "vazudur2/ImaSettings.h"
#include "afx/Controls.h"
#include "afx/Frame.h"
#include "afx/WinDefs.h"
#include "attributes/AttribDefaults.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "core/StringTable.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"

namespace {

constexpr char kSettings[] = "Settings";

enum : int {
  // General
  IDC_OPT_LINE = 120, IDC_OPT_FILL = 121, IDC_OPT_SYMBOL = 122, IDC_OPT_FONT = 123, IDC_OPT_NUMBER = 144,
  IDC_OPT_HATCH = 145, IDC_OPT_PATH = 146, IDC_OPT_SIZING = 147, IDC_OPT_THEME = 148, IDC_OPT_BITMAPS = 149,
  IDC_OPT_SAVELINE = 150, IDC_OPT_INFOAREA = 151, IDC_OPT_DBLCLK = 152, IDC_OPT_REFINE = 153, IDC_OPT_THICK = 154,
  IDC_OPT_UPDATE = 155, IDC_OPT_PAGE = 2662, IDC_OPT_SURROUND = 2664, IDC_OPT_HANDLE = 2665,
  IDC_OPT_HANDLE_SPIN = 2666, IDC_OPT_APERTURE = 2667, IDC_OPT_APERTURE_SPIN = 2668, IDC_OPT_UNDO = 2675,
  IDC_OPT_UNDO_SPIN = 2676, IDC_OPT_BACKUP = 2677, IDC_OPT_RECENT = 2678, IDC_OPT_RECENT_SPIN = 2679,
  // Rulers and Grid
  IDC_OPT_RULERS = 2660, IDC_OPT_GRID = 2661, IDC_OPT_HRULER_LABEL = 2680, IDC_OPT_HRULER = 2681,
  IDC_OPT_HRULER_SPIN = 2682, IDC_OPT_HGRID_LABEL = 2683, IDC_OPT_HGRID = 2684, IDC_OPT_HGRID_SPIN = 2685,
  IDC_OPT_HSNAP = 2686, IDC_OPT_HSHOWPOS = 2687, IDC_OPT_VRULER_LABEL = 2690, IDC_OPT_VRULER = 2691,
  IDC_OPT_VRULER_SPIN = 2692, IDC_OPT_VGRID_LABEL = 2693, IDC_OPT_VGRID = 2694, IDC_OPT_VGRID_SPIN = 2695,
  IDC_OPT_VSNAP = 2696, IDC_OPT_VSHOWPOS = 2697,
  // Units
  IDC_OPT_COORDUNITS = 139, IDC_OPT_PAGEUNITS = 140, IDC_OPT_DISTUNITS = 142, IDC_OPT_AREAUNITS = 143,
  // Default Settings
  IDC_DS_TREE = 3601, IDC_DS_DESCRIPTION = 3602, IDC_DS_VALUECOMBO = 3603, IDC_DS_VALUEEDIT = 3605,
  IDC_DS_PERSISTENCE = 3607, IDC_DS_FILE = 3608,
};

// Stands for an empty value. ShowRecord puts it into the edit or the list and CommitRecord
// compares the edit with it, so both must use this one text.
constexpr char kInternalDefault[] = "Internal Default";

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

// The code is attached to the index AddString returns, so it stays with its text even if the list
// sorts its entries.
int AddItem(CComboBox* combo, const char* text, int code)
{
  const int at = combo->AddString(text);
  combo->SetItemData(at, static_cast<DWORD_PTR>(code));
  return at;
}

// Selects the entry whose item data is the code; false when there is none.
bool SelectCode(CComboBox* combo, int code)
{
  // The first match wins; without one the current selection is left as it was, and the callers
  // decide on a substitute.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<int>(combo->GetItemData(i)) == code) {
      combo->SetCurSel(i);
      return true;
    }
  return false;
}

int SelectedCode(CComboBox* combo, int fallback)
{
  // A missing list or one without a selection gives the fallback, so a unit the list could not
  // show keeps its value.
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<int>(combo->GetItemData(sel));
}

bool SameLine(const LINEBUNDLE& a, const LINEBUNDLE& b)
{
  // The Same functions compare field by field. Apply copies and stores a default only when they
  // answer false, so a field added to a bundle has to be added here too, or a change of it alone
  // would be lost.
  return a.color == b.color && a.style == b.style && a.width == b.width && a.realWidth == b.realWidth;
}
bool SameFill(const FILLBUNDLE& a, const FILLBUNDLE& b)
{
  return a.fgColor == b.fgColor && a.bgColor == b.bgColor && a.bkMode == b.bkMode && a.pattern == b.pattern &&
         a.scale == b.scale && a.cover == b.cover;
}
bool SameFont(const FONTBUNDLE& a, const FONTBUNDLE& b)
{
  return a.flags == b.flags && a.font == b.font && a.height == b.height && a.color == b.color &&
         a.reserved == b.reserved && a.bkColor == b.bkColor;
}
bool SameMarker(const MARKERBUNDLE& a, const MARKERBUNDLE& b)
{
  return a.font == b.font && a.symbol == b.symbol && a.size == b.size && a.fillColor == b.fillColor &&
         a.reserved == b.reserved && a.lineColor == b.lineColor;
}
bool SameFormat(const LABELFORMAT& a, const LABELFORMAT& b)
{
  // Prefix and suffix are compared by their characters, the other fields by value.
  return a.kind == b.kind && a.digits == b.digits && a.flags == b.flags && std::strcmp(a.prefix, b.prefix) == 0 &&
         std::strcmp(a.suffix, b.suffix) == 0;
}

bool GetFlag(const char* key, bool def) { return g_app.GetVersionedProfileInt(kSettings, key, def ? 1 : 0) != 0; }
void StoreInt(const char* key, int value) { g_app.WriteVersionedProfileInt(kSettings, key, value); }

// A coordinate system kind of -1 means that the document has none.
bool HasCoordSystem(const CPlotDoc* doc) { return doc && doc->GetCoordSystemKind() != -1; }

int g_symbolSizing = 0;  // 0: not read yet

// The template id, with the program's templates registered (a page takes
// its tab text from its template when it is made).
UINT ProgramTemplate(UINT id)
{
  // Called for the argument of the base class constructor, and so before the base looks up the
  // template.
  EnsureProgramDialogs();
  return id;
}

// Page lengths are shown with two decimals: a text left as it was shown
// keeps the exact value it was shown for.
void ExchangePageLength(CDataExchange* pDX, int id, int& value, CString& shown)
{
  if (!pDX->m_bSaveAndValidate) {
    // The text is read back right after it was written, so shown holds exactly what the edit
    // displays, rounding and unit included.
    DDX_PageLength(pDX, id, value, 2);
    pDX->m_pDlgWnd->GetDlgItemText(id, shown);
    return;
  }
  CString now;
  pDX->m_pDlgWnd->GetDlgItemText(id, now);
  // DDX_PageLength overwrites value with the number in the text. For 63 thousandths the edit shows
  // 0.06 in, which reads back as 60; with the text unchanged the 63 kept here is restored. Without
  // this, confirming the sheet untouched would shrink the handles.
  const int before = value;
  DDX_PageLength(pDX, id, value, 2);
  if (now == shown)
    value = before;
}

}  // namespace

void CPageLengthSpin::WriteValue(double value)
{
  // Without a buddy edit there is nothing to write to. A page unit of 2 is shown as cm, other
  // units as in.
  if (CWnd* edit = GetBuddyEdit()) {
    char text[64];
    std::snprintf(text, sizeof text, vkc::GetPageUnits() == 2 ? "%.2f cm" : "%.2f in", value);
    edit->SetWindowText(text);
  }
}

// g_symbolSizing only tells whether the library has been given a method; the method itself is
// asked of the library each time.
int GetSymbolSizingMethod()
{
  // Start-up hands the stored method to the image library; until then it
  // is read here once.
  if (g_symbolSizing == 0) {
    g_symbolSizing = 1;
    ImaSetSymbolSizingMethod(ReadSymbolSizingMethod());
  }
  return ImaGetSymbolSizingMethod();
}

void SetSymbolSizingMethod(int method)
{
  // Marks the method as set, so that a later GetSymbolSizingMethod does not replace it with the
  // stored one. Nothing is written to the profile here; Apply does that.
  g_symbolSizing = 1;
  ImaSetSymbolSizingMethod(method);
}

int ReadSymbolSizingMethod()
{
  // A missing entry gives 2, and so does a stored number other than 1, such as 0 or 7. The result
  // is therefore 1 or 2.
  return g_app.GetVersionedProfileInt(kSettings, "SymbolSizingMethod", 2) == 1 ? 1 : 2;
}

void HandDrawingSettingsToImageLibrary()
{
  // Passes the current program options on to the image library, which keeps its own copies; Apply
  // has to repeat these calls when one of the options changes.
  ImaSetSimulateHatch(g_app.m_simulateHatch.Get());
  ImaSetThickLineAsPolygon(g_app.m_thickLineAsPolygon.Get());
  SetSymbolSizingMethod(ReadSymbolSizingMethod());
}

namespace {
// Null until SetOptionsGraticuleLimits is called; Apply tests it and otherwise leaves the limits
// of the graticule alone.
void (*g_graticuleLimits)(GraticuleRecord* record) = nullptr;
}

void SetOptionsGraticuleLimits(void (*compute)(GraticuleRecord* record)) { g_graticuleLimits = compute; }

// --- Unit lists ---------------------------------------------------------------

void FillPageUnitCombo(CComboBox* combo, int selected)
{
  combo->ResetContent();
  for (const UnitName& u : kPageUnits)
    AddItem(combo, u.name, u.code);
  // An unknown unit is shown as no selection, and SelectedCode then keeps the value the page had.
  if (!SelectCode(combo, selected))
    combo->SetCurSel(-1);
}

void FillCoordUnitComboPage(CComboBox* combo, int selected, int coordSystemKind, bool excludePage)
{
  // Decides which codes are offered. Without a coordinate system these are the codes up to 3, and
  // excludePage then leaves just 3. With one, the full list is offered unless excludePage is set.
  const bool referenced = coordSystemKind != -1;
  combo->ResetContent();
  for (const CoordUnit& u : kCoordUnits) {
    if (excludePage && u.code <= 2)
      continue;
    if (!referenced && u.code > 3)
      continue;
    // Reached with page units excluded and a coordinate system present. Kind 0 keeps code 3 alone;
    // another kind drops 3 and keeps the codes above it.
    if (referenced && excludePage && (coordSystemKind == 0) != (u.code == 3))
      continue;
    // The name can depend on whether there is a coordinate system; the table's own name steps in
    // when the lookup gives none.
    const char* name = GetCoordUnitName(referenced, u.code);
    AddItem(combo, name && *name ? name : u.name, u.code);
  }
  if (!SelectCode(combo, selected))
    SelectCode(combo, 3);
}

void FillDistanceUnitCombo(CComboBox* combo, int selected, bool referenced, bool unitOfOne)
{
  combo->ResetContent();
  for (const DistanceUnit& u : kDistanceUnits) {
    // Code 15 is offered only to callers that ask for it with unitOfOne, as the Units page does.
    if (u.code == 15 && !unitOfOne)
      continue;
    const char* name = GetLinearUnitName(referenced, u.code);
    AddItem(combo, name && *name ? name : u.name, u.code);
  }
  // A unit that is not in the list falls back to the first entry, unlike the area units below,
  // which are then left unselected.
  if (!SelectCode(combo, selected) && combo->GetCount() > 0)
    combo->SetCurSel(0);
}

void FillAreaUnitCombo(CComboBox* combo, int selected, bool referenced)
{
  combo->ResetContent();
  for (const AreaUnit& u : kAreaUnits) {
    const char* name = GetAreaUnitName(referenced, u.code);
    AddItem(combo, name && *name ? name : u.name, u.code);
  }
  if (!SelectCode(combo, selected))
    combo->SetCurSel(-1);
}

// --- Settings-file text -----------------------------------------------------------

bool ParseSettingOptions(const std::string& comment, std::vector<SettingOption>& options, std::string* description)
{
  options.clear();
  // For the comment "Grid $Opt(Off=0, On=1)" the description becomes "Grid " and the options are
  // Off with 0 and On with 1. The 5 added below is the length of "$Opt(".
  const size_t at = comment.find("$Opt(");
  if (at == std::string::npos)
    return false;
  if (description)
    *description = comment.substr(0, at);
  size_t pos = at + 5;
  for (;;) {
    // Each round takes one label up to its equals sign. After "On=1" just the bracket is left, no
    // further sign is found and the loop ends.
    const size_t eq = comment.find('=', pos);
    if (eq == std::string::npos)
      break;
    SettingOption option;
    option.label = comment.substr(pos, eq - pos);
    size_t p = eq + 1;
    // the number written behind "=" is the value the label stands for
    while (p < comment.size() && std::isspace(static_cast<unsigned char>(comment[p])))
      ++p;
    // Remembers the place before a sign, to return to if no digits follow.
    const size_t digits = p;
    bool negative = false;
    if (p < comment.size() && comment[p] == '-') {
      negative = true;
      ++p;
    }
    long number = 0;
    bool any = false;
    while (p < comment.size() && std::isdigit(static_cast<unsigned char>(comment[p]))) {
      // Digits are taken in while the number is below 100000000, so it never exceeds 999999999 and
      // fits an int. Further digits are skipped but still consumed, so they do not end up in the
      // next label.
      if (number < 100000000)
        number = number * 10 + (comment[p] - '0');
      any = true;
      ++p;
    }
    // A minus without digits is given back and becomes part of the following text.
    if (!any)
      p = digits;
    // Without a number the label stands for its position: in "A=,B=" A gets 0 and B gets 1.
    option.value = any ? static_cast<int>(negative ? -number : number) : static_cast<int>(options.size());
    options.push_back(option);
    // The next label starts at the first character that is no digit, space or comma.
    while (p < comment.size() &&
           (std::isdigit(static_cast<unsigned char>(comment[p])) || std::isspace(static_cast<unsigned char>(comment[p])) ||
            comment[p] == ','))
      ++p;
    pos = p;
  }
  return true;
}

int SettingOptionEntry(const std::vector<SettingOption>& options, const std::string& value)
{
  // Gives an index into the list ShowRecord builds, where 0 is the internal default and option i
  // stands at i + 1. With the values 0 and 1, the text "1" gives entry 2. A blank value or a
  // number that is no option gives 0.
  size_t p = 0;
  while (p < value.size() && std::isspace(static_cast<unsigned char>(value[p])))
    ++p;
  if (p == value.size())
    return 0;
  const int v = std::atoi(value.c_str() + p);
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].value == v)
      return static_cast<int>(i) + 1;
  return 0;
}

std::string SettingOptionValue(const std::vector<SettingOption>& options, int entry)
{
  // The way back from SettingOptionEntry: entry 2 is the option at index 1. Entry 0 and the -1 of
  // an empty selection give an empty text, which stands for the internal default.
  if (entry <= 0 || entry > static_cast<int>(options.size()))
    return std::string();
  return std::to_string(options[static_cast<size_t>(entry - 1)].value);
}

bool SettingHeading(const std::string& comment, std::string& heading)
{
  const size_t at = comment.find("$Hdr(");
  if (at == std::string::npos)
    return false;
  // For "$Hdr(Grid)" the bracket is at 9 and the marker at 0, so 9 - 0 - 5 = 4 characters are
  // taken. Without a closing bracket the rest of the comment is the heading.
  const size_t end = comment.find(')', at + 5);
  heading = comment.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
  return true;
}

void CSettingsText::SetText(const std::string& text)
{
  m_buffer = text;
  // Marks where the text as read ends; ReplaceLine puts its records behind this point.
  m_readLength = m_buffer.size();
  m_lines.clear();
  size_t start = 0;
  // The loop runs one step past the last character, so that a final line without a line end is
  // recorded too.
  for (size_t i = 0; i <= m_buffer.size(); ++i) {
    if (i == m_buffer.size() || m_buffer[i] == '\r' || m_buffer[i] == '\n') {
      // Empty lines get no entry, which also takes care of CR followed by LF. In "a=1\r\n\r\nb=2"
      // the lines start at 0 and 7, so an index here is not the line number in the file.
      if (i > start)
        m_lines.push_back(start);
      start = i + 1;
    }
  }
}

bool CSettingsText::Read(const char* path)
{
  // Opened as binary, so that the line ends reach SetText unchanged. If the file cannot be opened,
  // the text held before stays.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  SetText(all.str());
  return true;
}

std::string CSettingsText::GetLine(int index) const
{
  if (index < 0 || index >= GetLineCount())
    return std::string();
  const size_t start = m_lines[static_cast<size_t>(index)];
  size_t end = start;
  // Only the start of a line is stored, so its end is searched for on each call. The result is a
  // copy without the line end.
  while (end < m_buffer.size() && m_buffer[end] != '\r' && m_buffer[end] != '\n')
    ++end;
  return m_buffer.substr(start, end - start);
}

bool CSettingsText::ReplaceLine(int index, int mark, const char* value)
{
  if (index < 0 || index >= GetLineCount())
    return false;
  std::string line = GetLine(index);
  // Works on the copy, so a record that cannot be rewritten leaves the buffer and the offsets as
  // they were. An empty value is passed on as null.
  if (!RewriteSettingRecord(line, mark, value && *value ? value : nullptr))
    return false;
  // The rewritten record may end in a line end of its own; it is removed, since exactly one is
  // added below.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  // The new record goes to the end of the buffer and the line's offset is moved there; in a buffer
  // of 500 characters it starts at 500. The old characters stay in place, so no other offset
  // shifts and the index held by the tree item remains right.
  m_lines[static_cast<size_t>(index)] = m_buffer.size();
  m_buffer += line;
  m_buffer += '\n';
  return true;
}

// --- General --------------------------------------------------------------------

CGeneralPage::CGeneralPage() : CPropertyPage(ProgramTemplate(IDD_OPTIONS_GENERAL))
{
  // The five bundles have to be set up before Load copies into them, and each needs its release in
  // the destructor; a bundle added here needs one there.
  InitDefaultLineBundle(&m_defLine);
  InitDefaultFillBundle(&m_defFill);
  InitDefaultFontBundle(&m_defFont);
  InitDefaultMarkerBundle(&m_defMarker);
  InitDefaultLabelFormat(&m_defNumberFormat);
}

CGeneralPage::~CGeneralPage()
{
  ReleaseLabelFormat(&m_defNumberFormat);
  ReleaseMarkerBundle(&m_defMarker);
  ReleaseFontBundle(&m_defFont);
  ReleaseFillBundle(&m_defFill);
  ReleaseLineBundle(&m_defLine);
}

BOOL CGeneralPage::OnInitDialog()
{
  // The list is filled before the base class call, because that call moves the page's data into
  // the controls and selects an entry of this list.
  CComboBox* sizing = Combo(this, IDC_OPT_SIZING);
  sizing->ResetContent();
  sizing->AddString("Exact");
  sizing->AddString("Proportional");
  return CPropertyPage::OnInitDialog();
}

void CGeneralPage::DoDataExchange(CDataExchange* pDX)
{
  CPropertyPage::DoDataExchange(pDX);
  DDX_FileNameEdit(pDX, IDC_OPT_PATH, m_defaultPathEdit, m_defaultPath, FNE_OPENFILE);
  DDX_Text(pDX, IDC_OPT_PATH, m_defaultPath);
  // The spin steps within 0.02 to 0.5 inch; the check below repeats the range as 20 to 500
  // thousandths for numbers typed into the edit.
  vkc::DDX_SpinPageUnits(pDX, IDC_OPT_HANDLE_SPIN, m_handleSpin, 0.02, 0.5, 0.01, vkc::SPIN_CLAMP);
  ExchangePageLength(pDX, IDC_OPT_HANDLE, m_handleSize, m_handleShown);
  // The range checks belong to reading the controls. While the page is being filled the value
  // comes from the program and is not checked.
  if (pDX->m_bSaveAndValidate)
    DDV_PageLengthRange(pDX, m_handleSize, 4, 20, 500);
  vkc::DDX_SpinPageUnits(pDX, IDC_OPT_APERTURE_SPIN, m_apertureSpin, 0, 0.5, 0.01, vkc::SPIN_CLAMP);
  ExchangePageLength(pDX, IDC_OPT_APERTURE, m_aperture, m_apertureShown);
  if (pDX->m_bSaveAndValidate)
    DDV_PageLengthRange(pDX, m_aperture, 4, 0, 500);
  vkc::DDX_Spin(pDX, IDC_OPT_UNDO_SPIN, m_undoSpin, 0, 100, 1, vkc::SPIN_CLAMP);
  DDX_Int(pDX, IDC_OPT_UNDO, m_undoLevels);
  if (pDX->m_bSaveAndValidate)
    DDV_IntRange(pDX, m_undoLevels, 4, 0, 100);
  vkc::DDX_Spin(pDX, IDC_OPT_RECENT_SPIN, m_recentSpin, 0, 16, 1, vkc::SPIN_CLAMP);
  DDX_Int(pDX, IDC_OPT_RECENT, m_recentFiles);
  if (pDX->m_bSaveAndValidate)
    DDV_IntRange(pDX, m_recentFiles, 4, 0, 16);
  DDX_CheckBool(pDX, IDC_OPT_BACKUP, m_backup);
  DDX_CheckBool(pDX, IDC_OPT_HATCH, m_simulateHatch);
  DDX_CheckBool(pDX, IDC_OPT_THICK, m_thickLinesAsPolygons);
  DDX_CheckBool(pDX, IDC_OPT_THEME, m_showThemeOfHidden);
  // The check box asks the opposite of m_projectBitmaps, so it works on an inverted copy that is
  // turned back only when the page is read.
  unsigned char doNotProject = m_projectBitmaps ? 0 : 1;
  DDX_CheckBool(pDX, IDC_OPT_BITMAPS, doNotProject);
  if (pDX->m_bSaveAndValidate)
    m_projectBitmaps = doNotProject ? 0 : 1;
  DDX_CheckBool(pDX, IDC_OPT_SAVELINE, m_saveLineAfterMeasuring);
  DDX_CheckBool(pDX, IDC_OPT_INFOAREA, m_infoArea);
  DDX_CheckBool(pDX, IDC_OPT_DBLCLK, m_dblClkEndsSpline);
  DDX_CheckBool(pDX, IDC_OPT_REFINE, m_refineBlockSelect);
  DDX_CheckBool(pDX, IDC_OPT_UPDATE, m_allowUpdateCheck);
  DDX_CheckBool(pDX, IDC_OPT_PAGE, m_showPage);
  DDX_CheckBool(pDX, IDC_OPT_SURROUND, m_fullySurround);
  CComboBox* sizing = Combo(this, IDC_OPT_SIZING);
  // Entry 0 is method 1 and entry 1 is method 2. With no entry selected the method becomes 1.
  if (pDX->m_bSaveAndValidate)
    m_symbolSizing = sizing->GetCurSel() == 1 ? 2 : 1;
  else
    sizing->SetCurSel(m_symbolSizing == 1 ? 0 : 1);
}

BOOL CGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_OPT_LINE: OnLine(); return TRUE;
      case IDC_OPT_FILL: OnFill(); return TRUE;
      case IDC_OPT_SYMBOL: OnSymbol(); return TRUE;
      case IDC_OPT_FONT: OnFont(); return TRUE;
      case IDC_OPT_NUMBER: OnNumericFormat(); return TRUE;
      default: break;
    }
  }
  // Sent by the path edit's own button, so it carries the id of the edit and not that of a
  // separate control.
  if (id == IDC_OPT_PATH && code == FNEN_OPENFILE) {
    OnBrowseDefaultPath();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// The five editors work on the copies held by the page. The document's defaults change in Apply,
// so cancelling the sheet drops what was edited here.
void CGeneralPage::OnLine() { EditLineAttributes(&m_defLine, nullptr, this); }
void CGeneralPage::OnFill() { EditFillAttributes(&m_defFill, this); }
void CGeneralPage::OnSymbol() { EditMarkerAttributes(&m_defMarker, true, 2, this); }
void CGeneralPage::OnFont() { EditFontAttributes(&m_defFont, nullptr, true, true, this); }
void CGeneralPage::OnNumericFormat() { EditLabelFormat(&m_defNumberFormat, false, this); }

void CGeneralPage::OnBrowseDefaultPath()
{
  CString text;
  GetDlgItemText(IDC_OPT_PATH, text);
  CFolderBrowser browser(text, 0, this);
  // Writes to the edit alone; m_defaultPath follows when the page is read.
  if (browser.Browse() == 1)
    SetDlgItemText(IDC_OPT_PATH, browser.GetFolder());
}

// --- Rulers and Grid ----------------------------------------------------------

CRulersGridPage::CRulersGridPage() : CPropertyPage(ProgramTemplate(IDD_OPTIONS_RULERS)) {}
CRulersGridPage::~CRulersGridPage() = default;

void CRulersGridPage::DoDataExchange(CDataExchange* pDX)
{
  CPropertyPage::DoDataExchange(pDX);
  DDX_CheckBool(pDX, IDC_OPT_RULERS, m_showRulers);
  DDX_CheckBool(pDX, IDC_OPT_GRID, m_showGrid);
  // The four pairs share one range of 1 to 99, so they are handled in a loop. A further count
  // needs its spin, edit, control and value in one row.
  const struct {
    int spin, edit;
    vkc::CSpinIntCtrl* ctrl;
    int* value;
  } counts[] = {
      {IDC_OPT_HRULER_SPIN, IDC_OPT_HRULER, &m_hRulerSpin, &m_hRulerDiv},
      {IDC_OPT_HGRID_SPIN, IDC_OPT_HGRID, &m_hGridSpin, &m_hGridDiv},
      {IDC_OPT_VRULER_SPIN, IDC_OPT_VRULER, &m_vRulerSpin, &m_vRulerDiv},
      {IDC_OPT_VGRID_SPIN, IDC_OPT_VGRID, &m_vGridSpin, &m_vGridDiv},
  };
  for (const auto& c : counts) {
    vkc::DDX_Spin(pDX, c.spin, *c.ctrl, 1, 99, 1, vkc::SPIN_CLAMP);
    DDX_Int(pDX, c.edit, *c.value);
    if (pDX->m_bSaveAndValidate)
      DDV_IntRange(pDX, *c.value, 4, 1, 99);
  }
  DDX_CheckBool(pDX, IDC_OPT_HSNAP, m_hSnap);
  DDX_CheckBool(pDX, IDC_OPT_VSNAP, m_vSnap);
  DDX_CheckBool(pDX, IDC_OPT_HSHOWPOS, m_hShowPos);
  DDX_CheckBool(pDX, IDC_OPT_VSHOWPOS, m_vShowPos);
}

BOOL CRulersGridPage::OnSetActive()
{
  // Asked at each activation, so the labels follow the unit held by the Units page. A page without
  // a sheet takes 1, which gives the same texts as other units than 2.
  const int units = m_pSheet ? m_pSheet->m_units.m_pageUnits : 1;
  const char* ruler = LoadStringText(units == 2 ? 7020 : 7021);
  const char* grid = LoadStringText(units == 2 ? 7088 : 7089);
  SetDlgItemText(IDC_OPT_HRULER_LABEL, ruler);
  SetDlgItemText(IDC_OPT_VRULER_LABEL, ruler);
  SetDlgItemText(IDC_OPT_HGRID_LABEL, grid);
  SetDlgItemText(IDC_OPT_VGRID_LABEL, grid);
  return CPropertyPage::OnSetActive();
}

// --- Units ------------------------------------------------------------------------

CUnitsPage::CUnitsPage() : CPropertyPage(ProgramTemplate(IDD_OPTIONS_UNITS)) {}

BOOL CUnitsPage::OnInitDialog()
{
  // Nothing is transferred to the lists by this call, since DoDataExchange returns early in that
  // direction; they are filled below from the members Load has set.
  CPropertyPage::OnInitDialog();
  const bool referenced = HasCoordSystem(m_pDoc);
  FillPageUnitCombo(Combo(this, IDC_OPT_PAGEUNITS), m_pageUnits);
  FillCoordUnitComboPage(Combo(this, IDC_OPT_COORDUNITS), m_coordDisplayUnits,
                         m_pDoc ? m_pDoc->GetCoordSystemKind() : -1);
  FillDistanceUnitCombo(Combo(this, IDC_OPT_DISTUNITS), m_distUnits, referenced, true);
  FillAreaUnitCombo(Combo(this, IDC_OPT_AREAUNITS), m_areaUnits, referenced);
  return TRUE;
}

void CUnitsPage::DoDataExchange(CDataExchange* pDX)
{
  CPropertyPage::DoDataExchange(pDX);
  // From here on the lists are read, which happens when the sheet is confirmed.
  if (!pDX->m_bSaveAndValidate)
    return;
  m_pageUnits = SelectedCode(Combo(this, IDC_OPT_PAGEUNITS), m_pageUnits);
  m_coordDisplayUnits = SelectedCode(Combo(this, IDC_OPT_COORDUNITS), m_coordDisplayUnits);
  m_distUnits = SelectedCode(Combo(this, IDC_OPT_DISTUNITS), m_distUnits);
  m_areaUnits = SelectedCode(Combo(this, IDC_OPT_AREAUNITS), m_areaUnits);
  // what the sheet applies next is in the new units
  if (m_pDoc && m_pDoc->GetPageUnits() != m_pageUnits) {
    // Changes the document before Apply runs. Apply therefore compares with the unit the sheet
    // opened with and not with the document's, and ShowOptionsSheet puts the old unit back if the
    // sheet is cancelled after all.
    m_pDoc->SetPageUnits(static_cast<WORD>(m_pageUnits));
    vkc::SetPageUnits(m_pageUnits);
  }
}

// --- Default Settings -----------------------------------------------------------

CDefaultSettingsPage::CDefaultSettingsPage() : CPropertyPage(ProgramTemplate(IDD_OPTIONS_SETTINGS)) {}

BOOL CDefaultSettingsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  // 199 is also the length ShowRecord cuts a value to, so the edit cannot hold more than is shown.
  if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_DS_VALUEEDIT)))
    edit->LimitText(199);
  // The order matters: the index of an entry is the mark of the record, used as it is by
  // ShowRecord and CommitRecord.
  CComboBox* persistence = Combo(this, IDC_DS_PERSISTENCE);
  persistence->ResetContent();
  persistence->AddString("Always reset");
  persistence->AddString("Current session only");
  persistence->AddString("All sessions");
  ReadSettingsFile();
  return TRUE;
}

void CDefaultSettingsPage::DoDataExchange(CDataExchange* pDX)
{
  CPropertyPage::DoDataExchange(pDX);
  // The file edit only displays a path and offers its button; what it hands back is not kept.
  CString none;
  DDX_FileNameEdit(pDX, IDC_DS_FILE, m_fileEdit, none, FNE_OPENFILE);
  if (pDX->m_bSaveAndValidate)
    CommitRecord();
}

void CDefaultSettingsPage::ReadSettingsFile()
{
  CTreeCtrl* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_DS_TREE));
  // Filling the controls sends the same notifications as typing does. While this is set, OnCommand
  // does not take them for edits by the user.
  m_filling = true;
  // Cleared before the items are deleted: deleting can change the selection, and the CommitRecord
  // that follows must not use an item that is gone.
  m_shown = nullptr;
  tree->DeleteAllItems();
  // Emptied first, so that a missing or unreadable file leaves no lines of the previous one and
  // the tree stays empty.
  m_text.SetText(std::string());
  m_modified = false;
  m_dirty = false;
  const std::string path = GetCurrentSettingsFile();
  SetDlgItemText(IDC_DS_FILE, path.empty() ? "No setting file loaded" : path.c_str());
  if (!path.empty()) {
    // Comes before the reading, so that the text shown is the file as it stands after the write.
    WriteBackSettingsFile(path.c_str());
    if (!m_text.Read(path.c_str())) {
      SET_ERRLOC();
      ReportError(5015, path.c_str());
    }
  }
  // Records in front of the first heading go to the top level of the tree; later ones go below the
  // heading last met.
  HTREEITEM heading = TVI_ROOT;
  for (int i = 0; i < m_text.GetLineCount(); ++i) {
    const std::string line = m_text.GetLine(i);
    const SettingRecordFields fields = SplitSettingRecord(line.c_str());
    if (!fields.name.empty()) {
      HTREEITEM item = tree->InsertItem(fields.name.substr(0, 79).c_str(), heading);
      // The line index links the item to its record in m_text. Headings carry -1 instead, which
      // ShowRecord takes as nothing to show.
      tree->SetItemData(item, static_cast<DWORD_PTR>(i));
      continue;
    }
    std::string text;
    if (fields.hasComment && SettingHeading(fields.comment, text)) {
      heading = tree->InsertItem(text.c_str(), TVI_ROOT);
      tree->SetItemData(heading, static_cast<DWORD_PTR>(-1));
    }
  }
  ShowRecord(nullptr);
  m_filling = false;
}

void CDefaultSettingsPage::ShowRecord(HTREEITEM item)
{
  CTreeCtrl* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_DS_TREE));
  // ReadSettingsFile calls this while it is filling itself, so the earlier state is put back at
  // the end and not simply set to false.
  const bool wasFilling = m_filling;
  m_filling = true;
  m_shown = nullptr;
  m_options.clear();
  CComboBox* valueCombo = Combo(this, IDC_DS_VALUECOMBO);
  CComboBox* persistence = Combo(this, IDC_DS_PERSISTENCE);
  const int index = item ? static_cast<int>(static_cast<intptr_t>(tree->GetItemData(item))) : -1;
  // Nothing to show: the value fields are emptied and disabled, and m_shown stays null, so that
  // CommitRecord has nothing to write.
  if (index < 0) {
    SetDlgItemText(IDC_DS_VALUEEDIT, "");
    SetDlgItemText(IDC_DS_DESCRIPTION, "");
    valueCombo->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_DS_VALUEEDIT)->ShowWindow(SW_SHOW);
    m_comboShown = false;
    for (int id : {IDC_DS_VALUECOMBO, IDC_DS_VALUEEDIT, IDC_DS_PERSISTENCE})
      GetDlgItem(id)->EnableWindow(FALSE);
    persistence->SetCurSel(-1);
  } else {
    m_shown = item;
    const SettingRecordFields fields = SplitSettingRecord(m_text.GetLine(index).c_str());
    const std::string value = fields.value.substr(0, 199);
    std::string comment = fields.comment.substr(0, 349);
    std::string description;
    // A comment with options is shown as a list with its descriptive part only; another one leaves
    // the value as free text.
    if (ParseSettingOptions(comment, m_options, &description)) {
      comment = description;
      valueCombo->ResetContent();
      // Has to be the first entry, since SettingOptionEntry and SettingOptionValue count the
      // options from 1.
      valueCombo->AddString(kInternalDefault);
      for (const SettingOption& option : m_options)
        valueCombo->AddString(option.label.c_str());
      valueCombo->SetCurSel(SettingOptionEntry(m_options, value));
      GetDlgItem(IDC_DS_VALUEEDIT)->ShowWindow(SW_HIDE);
      valueCombo->ShowWindow(SW_SHOW);
      m_comboShown = true;
    } else {
      SetDlgItemText(IDC_DS_VALUEEDIT, value.empty() ? kInternalDefault : value.c_str());
      valueCombo->ShowWindow(SW_HIDE);
      GetDlgItem(IDC_DS_VALUEEDIT)->ShowWindow(SW_SHOW);
      m_comboShown = false;
    }
    persistence->SetCurSel(fields.mark);
    SetDlgItemText(IDC_DS_DESCRIPTION, comment.c_str());
    for (int id : {IDC_DS_VALUECOMBO, IDC_DS_VALUEEDIT, IDC_DS_PERSISTENCE})
      GetDlgItem(id)->EnableWindow(TRUE);
  }
  // The fields now match the record, so edits are counted from here.
  m_dirty = false;
  m_filling = wasFilling;
}

void CDefaultSettingsPage::CommitRecord()
{
  // Does nothing without an edit, so callers can use it freely before they leave a record.
  if (!m_dirty || !m_shown)
    return;
  CTreeCtrl* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_DS_TREE));
  const int index = static_cast<int>(static_cast<intptr_t>(tree->GetItemData(m_shown)));
  if (index < 0 || !GetDlgItem(IDC_DS_VALUEEDIT)->IsWindowEnabled()) {
    SET_ERRLOC();
    ReportError(-1);
    return;
  }
  std::string value;
  if (m_comboShown) {
    // Turns the selected entry into the option's number; the first entry gives an empty value.
    value = SettingOptionValue(m_options, Combo(this, IDC_DS_VALUECOMBO)->GetCurSel());
  } else {
    CString text;
    GetDlgItemText(IDC_DS_VALUEEDIT, text);
    value = static_cast<const char*>(text);
    if (value == kInternalDefault)  // exactly these letters
      value.clear();
  }
  // With nothing selected the record gets mark 0, the first entry of the list.
  int mark = Combo(this, IDC_DS_PERSISTENCE)->GetCurSel();
  if (mark < 0)
    mark = 0;
  m_text.ReplaceLine(index, mark, value.c_str());
  m_dirty = false;
  // Says that m_text differs from the file. Nothing is applied or written until SaveChanges is
  // answered with yes.
  m_modified = true;
}

bool CDefaultSettingsPage::SaveChanges()
{
  // Takes in the record still being edited, or its change would be missing from the test below.
  CommitRecord();
  if (!m_modified)
    return true;
  const std::string path = GetCurrentSettingsFile();
  const char* format = LoadStringText(7008);
  char text[1024];
  std::snprintf(text, sizeof text, format && *format ? format : "Save changes to '%s'?", path.c_str());
  // Cancel returns false and stops the caller. No returns true but leaves m_modified set, so the
  // question comes again the next time.
  const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return false;
  if (answer == IDYES) {
    for (int i = 0; i < m_text.GetLineCount(); ++i) {
      // Only the records rewritten on this page are applied. One that cannot be parsed is reported
      // and the loop goes on with the next.
      if (!m_text.IsEdited(i))
        continue;
      if (!ParseSettingRecord(m_text.GetLine(i).c_str(), true)) {
        SET_ERRLOC();
        ReportError(-1);
      }
    }
    m_modified = false;
    // Comes after the records were parsed, so that the file is written from the settings they have
    // just changed.
    WriteBackSettingsFile(path.c_str());
  }
  return true;
}

BOOL CDefaultSettingsPage::OnApply() { return SaveChanges() ? TRUE : FALSE; }

void CDefaultSettingsPage::OnOpenSettingsFile()
{
  // Pending edits are dealt with before a file is chosen, because reading the new one empties
  // m_text. Cancelling here or in the file dialog leaves the page as it was.
  if (!SaveChanges())
    return;
  CString path;
  if (!BrowseOpenFileString(this, 7075, "set", path, nullptr))
    return;
  if (LoadSettingsFile(path))
    ReadSettingsFile();
}

BOOL CDefaultSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if ((id == IDC_DS_VALUEEDIT && code == EN_CHANGE) || (id == IDC_DS_PERSISTENCE && code == CBN_SELCHANGE) ||
      (id == IDC_DS_VALUECOMBO && code == CBN_SELCHANGE)) {
    // Tells an edit by the user from the page filling its own fields; without it, merely showing a
    // record would mark it as changed.
    if (!m_filling)
      OnSettingChanged();
    return TRUE;
  }
  if (id == IDC_DS_FILE && code == FNEN_OPENFILE) {
    OnOpenSettingsFile();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CDefaultSettingsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == IDC_DS_TREE && header->code == TVN_SELCHANGED) {
    // The order is essential: ShowRecord replaces m_shown and clears m_dirty, so an edit of the
    // record being left has to be written first.
    CommitRecord();
    ShowRecord(static_cast<CTreeCtrl*>(GetDlgItem(IDC_DS_TREE))->GetSelectedItem());
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

// --- The sheet --------------------------------------------------------------------

COptionsSheet::COptionsSheet(UINT startPage) : CLXPropertySheet("Options", nullptr, startPage)
{
  EnsureProgramDialogs();
  // The sheet has no Apply button; the changes are carried out by Apply after the sheet has been
  // closed with OK.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_psh.dwFlags &= ~PSH_HASHELP;
  // The order gives the page numbers for startPage: 0 is General and 1 is Rulers and Grid, as
  // OnOptions and OnRulerGridSettings use them.
  AddPage(&m_general);
  AddPage(&m_rulers);
  AddPage(&m_units);
  AddPage(&m_settings);
  // Lets the rulers page read the unit of the Units page for its labels.
  m_rulers.m_pSheet = this;
}

BOOL COptionsSheet::OnInitDialog() { return CLXPropertySheet::OnInitDialog(); }

// Has to run before the sheet is shown. The three pointers are used untested; ShowOptionsSheet has
// checked them.
void COptionsSheet::Load(CPlotDoc* doc, CPlotView* view, CPlotFrame* frame)
{
  CGeneralPage& g = m_general;
  g.m_defLine.CopyFields(doc->m_defLine);
  g.m_defFill.CopyFields(doc->m_defFill);
  g.m_defMarker.CopyFields(doc->m_defMarker);
  g.m_defFont.CopyFields(doc->m_defFont);
  g.m_defNumberFormat.CopyFields(doc->m_defNumberFormat);
  g.m_undoLevels = GetMaxUndo();
  g.m_recentFiles = g_app.GetMRUSize();
  g.m_backup = g_backupOnSave;
  // The page asks for the opposite of the global flag; Apply turns it back.
  g.m_fullySurround = !g_partialSel;
  g.m_simulateHatch = g_app.m_simulateHatch.Get();
  g.m_thickLinesAsPolygons = g_app.m_thickLineAsPolygon.Get();
  g.m_showThemeOfHidden = g_showThemeOfHiddenObj;
  g.m_projectBitmaps = g_projectBitmap;
  g.m_saveLineAfterMeasuring = g_saveLineAfterMeasuring;
  g.m_dblClkEndsSpline = g_dblClkToEndSplineDraw;
  g.m_refineBlockSelect = g_refineBlockSelect;
  g.m_allowUpdateCheck = g_allowCheckForUpdate;
  g.m_infoArea = GetFlag("Display PI Info Area", false);
  g.m_defaultPath = g_app.GetDefaultPath();
  g.m_symbolSizing = GetSymbolSizingMethod();
  // A size of 0 counts as not set and is shown as 63; the aperture is shown as 50 in the same way.
  g.m_handleSize = g_handleSize ? g_handleSize : 63;
  g.m_aperture = g_aperture ? g_aperture : 50;
  g.m_showPage = (view->m_showFlags & SHOW_PAGE) != 0;

  CRulersGridPage& r = m_rulers;
  r.m_showRulers = (view->m_showFlags & SHOW_RULERS) != 0;
  r.m_showGrid = (view->m_showFlags & SHOW_GRID) != 0;
  r.m_hGridDiv = view->m_gridDivX;
  r.m_vGridDiv = view->m_gridDivY;
  r.m_hSnap = view->m_snapX;
  r.m_vSnap = view->m_snapY;
  r.m_hRulerDiv = frame->HorizontalRuler().GetDivisions();
  r.m_vRulerDiv = frame->VerticalRuler().GetDivisions();
  r.m_hShowPos = frame->HorizontalRuler().GetShowPosition();
  r.m_vShowPos = frame->VerticalRuler().GetShowPosition();

  CUnitsPage& u = m_units;
  // The Units page needs the document later, to choose the unit names and to pass on a new page
  // unit.
  u.m_pDoc = doc;
  u.m_pageUnits = doc->GetPageUnits();
  u.m_coordDisplayUnits = doc->m_coordDisplayUnits;
  u.m_distUnits = doc->m_distUnits;
  u.m_areaUnits = doc->m_areaUnits;

  // Copied from the pages and not from the globals, so that a substitute such as 63 for an unset
  // handle size does not look like a change in Apply.
  Opened& o = m_opened;
  o.handleSize = g.m_handleSize;
  o.aperture = g.m_aperture;
  o.undoLevels = g.m_undoLevels;
  o.recentFiles = g.m_recentFiles;
  o.symbolSizing = g.m_symbolSizing;
  o.backup = g.m_backup;
  o.hatch = g.m_simulateHatch;
  o.thick = g.m_thickLinesAsPolygons;
  o.showTheme = g.m_showThemeOfHidden;
  o.projectBitmaps = g.m_projectBitmaps;
  o.saveLine = g.m_saveLineAfterMeasuring;
  o.infoArea = g.m_infoArea;
  o.dblClk = g.m_dblClkEndsSpline;
  o.refine = g.m_refineBlockSelect;
  o.updateCheck = g.m_allowUpdateCheck;
  o.defaultPath = g.m_defaultPath;
  o.showFlags = view->m_showFlags;
  o.hGridDiv = r.m_hGridDiv;
  o.vGridDiv = r.m_vGridDiv;
  o.hRulerDiv = r.m_hRulerDiv;
  o.vRulerDiv = r.m_vRulerDiv;
  o.hShowPos = r.m_hShowPos;
  o.vShowPos = r.m_vShowPos;
  o.pageUnits = u.m_pageUnits;
  o.coordUnits = u.m_coordDisplayUnits;
  o.distUnits = u.m_distUnits;
  o.areaUnits = u.m_areaUnits;
}

namespace {

// Region circles and squares with a SID label carry a distance in the
// document's distance unit: the value is converted and the label rewritten.
void RelabelRegionShapes(CPlotDoc* doc, int oldUnit, int newUnit)
{
  const bool referenced = HasCoordSystem(doc);
  for (POSITION lp = doc->GetLayerList().GetHeadPosition(); lp;) {
    PlotLayer* layer = doc->GetLayerList().GetNextLayer(lp);
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    if (!list)
      continue;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      // Takes objects of kind 8 or 6 with flag 0x10 set; the tests after it ask for the label and
      // the value. Layers are taken whether visible, locked or neither.
      if (!obj || (obj->m_kind != 8 && obj->m_kind != 6) || !(obj->m_flags & 0x10))
        continue;
      DL_Text* label = obj->GetSIDLabel();
      if (!label || label->m_kind != 11 || !(label->m_labelFlags & 2))
        continue;
      // ValueRef gives access to the number within the object, so the conversion below changes the
      // object itself. It goes through metres: 2 kilometres become 2000 metres and then the new
      // unit.
      double* value = obj->ValueRef();
      if (!value)
        continue;
      *value = MetresToLinearUnit(newUnit, LinearUnitToMetres(oldUnit, *value));
      // The value has been converted by now; a label without text stays without one.
      if (label->m_text.IsEmpty())
        continue;
      char text[256];
      FormatLinearValue(newUnit, *value, text, referenced, &doc->m_defNumberFormat);
      // Copied before the new text is set, as a text of another length can move the bounds. Both
      // areas are repainted, so nothing of the old label stays on the screen.
      const RECT before = label->m_bounds;
      label->SetText(text);
      doc->InvalidateViews(&before);
      doc->InvalidateViews(&label->m_bounds);
    }
  }
}

}  // namespace

namespace {

// Every view of every map document (the documents of the map template).
void InvalidateAllMapViews(CPlotDoc* doc)
{
  CDocTemplate* tmpl = doc->GetDocTemplate();
  // A document without a template gives no way to reach the others, so just its own views are
  // repainted.
  if (!tmpl) {
    doc->InvalidateViews(nullptr);
    return;
  }
  for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
    if (auto* each = dynamic_cast<CPlotDoc*>(tmpl->GetNextDoc(pos)))
      each->InvalidateViews(nullptr);
}

}  // namespace

void COptionsSheet::Apply(CPlotDoc* doc, CPlotView* view, CPlotFrame* frame)
{
  CGeneralPage& g = m_general;
  CRulersGridPage& r = m_rulers;
  CUnitsPage& u = m_units;
  // Most steps compare with these opening values, so that an untouched option is neither stored
  // nor repainted.
  const Opened& o = m_opened;

  // 1. default attributes
  if (!SameLine(g.m_defLine, doc->m_defLine)) {
    // The document gets the new default and the program's stored defaults follow from it, together
    // with the table its entries refer to.
    doc->m_defLine.CopyFields(g.m_defLine);
    SaveDefaultLine(&doc->m_defLine, &doc->GetLineStyleTable());
  }
  if (!SameFill(g.m_defFill, doc->m_defFill)) {
    doc->m_defFill.CopyFields(g.m_defFill);
    SaveDefaultFill(&doc->m_defFill, &doc->GetFillPatternTable());
  }
  if (!SameMarker(g.m_defMarker, doc->m_defMarker)) {
    doc->m_defMarker.CopyFields(g.m_defMarker);
    SaveDefaultMarker(&doc->m_defMarker, &doc->GetFontTable());
  }
  if (!SameFont(g.m_defFont, doc->m_defFont)) {
    doc->m_defFont.CopyFields(g.m_defFont);
    SaveDefaultFont(&doc->m_defFont, &doc->GetFontTable());
  }
  if (!SameFormat(g.m_defNumberFormat, doc->m_defNumberFormat)) {
    doc->m_defNumberFormat.CopyFields(g.m_defNumberFormat);
    SaveDefaultLabelFormat(&doc->m_defNumberFormat);
  }
  // 2. undo levels, recent files, backup
  if (g.m_undoLevels != o.undoLevels)
    SetMaxUndo(g.m_undoLevels);
  if (g.m_recentFiles != o.recentFiles)
    g_app.SetMRUSize(g.m_recentFiles);
  g_backupOnSave = g.m_backup != 0;
  // 3. aperture and handle size
  if (g.m_aperture != o.aperture) {
    g_aperture = g.m_aperture;
    StoreInt("Aperture", g.m_aperture);
  }
  if (g.m_handleSize != o.handleSize) {
    // Declared first in the block: its constructor runs before the size changes and its destructor
    // after the handles have been set up anew.
    CHideHandles hidden;
    g_handleSize = g.m_handleSize;
    StoreInt("HandleSize", g.m_handleSize);
    InitSelectionHandles(true);
    view->InvalidateLogicalRect(nullptr);
  }
  // 4. show flags
  const WORD flags = static_cast<WORD>((r.m_showRulers ? SHOW_RULERS : 0) | (r.m_showGrid ? SHOW_GRID : 0) |
                                       (g.m_showPage ? SHOW_PAGE : 0));
  // Kept for the comparison below. The exclusive or leaves the bits that differ, so ShowRulers is
  // called only when the ruler bit has changed, and grid or page alone lead to a redraw.
  const WORD oldFlags = view->m_showFlags;
  // Set before ShowRulers and RedrawAll, so that the view already has the new flags when they run.
  view->m_showFlags = flags;
  StoreInt("ShowFlags", flags);
  if ((flags ^ oldFlags) & SHOW_RULERS)
    view->ShowRulers((flags & SHOW_RULERS) != 0);
  if ((flags ^ oldFlags) & (SHOW_GRID | SHOW_PAGE))
    view->RedrawAll();
  // 5. selection by rectangle
  g_partialSel = !g.m_fullySurround;
  // 6. page units
  if (u.m_pageUnits != o.pageUnits) {
    // The opening unit decides here, because the Units page may have given the document the new
    // one already.
    g_pageUnits = static_cast<uint16_t>(u.m_pageUnits);
    StoreInt("PageUnits", u.m_pageUnits);
    doc->SetPageUnits(static_cast<WORD>(u.m_pageUnits));
    if (flags & SHOW_RULERS)
      view->SetRulerOrigins();
    // the scale bars' descriptions are written for the new page units
    if (const auto describe = GetMapTypeRefreshEntries().updateScaleDescriptions)
      describe(doc, u.m_pageUnits);
    if (const auto update = GetMapTypeRefreshEntries().updateScaleObjects)
      update(doc);
    if (flags & SHOW_GRID)
      view->RedrawAll();
  }
  // Set by the coordinate, distance and area units; step 16 uses it. A new page unit does not
  // count.
  bool unitChanged = false;
  // 7. coordinate display units
  if (u.m_coordDisplayUnits != o.coordUnits) {
    StoreInt("CoordDisplayUnits", u.m_coordDisplayUnits);
    doc->m_coordDisplayUnits = static_cast<WORD>(u.m_coordDisplayUnits);
    unitChanged = true;
    GraticuleRecord& graticule = doc->m_mapFrame.graticule;
    // The limits are worked out again only if the graticule is shown, its range is not automatic,
    // the coordinate system is not of kind 0 and a function for it has been set.
    if (doc->GetCoordSystemKind() != 0 && (graticule.Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT)) &&
        !(graticule.Flags & GRAT_AUTO_RANGE) && g_graticuleLimits)
      g_graticuleLimits(&graticule);
  }
  // 8. distance units
  if (u.m_distUnits != o.distUnits) {
    StoreInt("DistUnits", u.m_distUnits);
    // The values were written in the old unit, so both units are needed; the old one comes from
    // the opening values.
    RelabelRegionShapes(doc, o.distUnits, u.m_distUnits);
    doc->m_distUnits = static_cast<WORD>(u.m_distUnits);
    unitChanged = true;
  }
  // 9. area units
  if (u.m_areaUnits != o.areaUnits) {
    StoreInt("AreaUnits", u.m_areaUnits);
    doc->m_areaUnits = static_cast<WORD>(u.m_areaUnits);
    unitChanged = true;
  }
  // 10. grid
  if (r.m_hGridDiv != o.hGridDiv || r.m_vGridDiv != o.vGridDiv) {
    view->m_gridDivX = r.m_hGridDiv;
    view->m_gridDivY = r.m_vGridDiv;
    StoreInt("xGridDiv", r.m_hGridDiv);
    StoreInt("yGridDiv", r.m_vGridDiv);
    view->RedrawAll();
  }
  // Snapping is taken over and stored each time, without a comparison.
  view->m_snapX = r.m_hSnap != 0;
  view->m_snapY = r.m_vSnap != 0;
  StoreInt("xSnap", r.m_hSnap ? 1 : 0);
  StoreInt("ySnap", r.m_vSnap ? 1 : 0);
  // 11. rulers
  if (r.m_hRulerDiv != o.hRulerDiv) {
    frame->HorizontalRuler().SetDivisions(r.m_hRulerDiv);
    StoreInt("xRulerDiv", r.m_hRulerDiv);
  }
  // The page holds the check as an unsigned char, so it is reduced to true or false before it is
  // compared with the stored bool.
  if ((r.m_hShowPos != 0) != o.hShowPos) {
    frame->HorizontalRuler().SetShowPosition(r.m_hShowPos != 0);
    StoreInt("xShowPos", r.m_hShowPos ? 1 : 0);
  }
  if (r.m_vRulerDiv != o.vRulerDiv) {
    frame->VerticalRuler().SetDivisions(r.m_vRulerDiv);
    StoreInt("yRulerDiv", r.m_vRulerDiv);
  }
  if ((r.m_vShowPos != 0) != o.vShowPos) {
    frame->VerticalRuler().SetShowPosition(r.m_vShowPos != 0);
    StoreInt("yShowPos", r.m_vShowPos ? 1 : 0);
  }
  // 12. default folder
  if (g.m_defaultPath != o.defaultPath)
    g_app.SetDefaultPath(g.m_defaultPath, true);
  // 13. drawing options of the image library
  bool drawingChanged = false;
  if ((g.m_simulateHatch != 0) != o.hatch) {
    g_app.m_simulateHatch.Set(g.m_simulateHatch != 0);
    drawingChanged = true;
  }
  if ((g.m_thickLinesAsPolygons != 0) != o.thick) {
    g_app.m_thickLineAsPolygon.Set(g.m_thickLinesAsPolygons != 0);
    drawingChanged = true;
  }
  // The library has its own copies of both options and is told only after the program's have been
  // set. The flag also widens the repainting in step 15.
  if (drawingChanged) {
    ImaSetSimulateHatch(g_app.m_simulateHatch.Get());
    ImaSetThickLineAsPolygon(g_app.m_thickLineAsPolygon.Get());
  }
  if (g.m_symbolSizing != o.symbolSizing) {
    // Gives the library the method for this session; the entry stored next is what
    // ReadSymbolSizingMethod finds later.
    SetSymbolSizingMethod(g.m_symbolSizing);
    StoreInt("SymbolSizingMethod", g.m_symbolSizing);
    drawingChanged = true;
  }
  // 14. the other options
  g_showThemeOfHiddenObj = g.m_showThemeOfHidden != 0;
  // Sets the global and stores the entry together, and only on a change. A new yes or no option
  // needs its opening value in Opened and one more call below.
  const auto option = [](bool& global, unsigned char value, bool old, const char* key) {
    if ((value != 0) != old) {
      global = value != 0;
      StoreInt(key, value ? 1 : 0);
    }
  };
  option(g_projectBitmap, g.m_projectBitmaps, o.projectBitmaps, "ProjectBitmap");
  option(g_saveLineAfterMeasuring, g.m_saveLineAfterMeasuring, o.saveLine, "SaveLineAfterMeasuring");
  option(g_dblClkToEndSplineDraw, g.m_dblClkEndsSpline, o.dblClk, "DblClkToEndSplineDraw");
  option(g_refineBlockSelect, g.m_refineBlockSelect, o.refine, "RefineBlockSelect");
  option(g_allowCheckForUpdate, g.m_allowUpdateCheck, o.updateCheck, "AllowCheckForUpdatePeriodically");
  if ((g.m_infoArea != 0) != o.infoArea) {
    StoreInt("Display PI Info Area", g.m_infoArea ? 1 : 0);
    if (CFrameServices* panes = GetFrameServices())
      panes->SetInspectorInfoArea(g.m_infoArea != 0);
  }
  // 15. repaint: every map document after a drawing change
  if (drawingChanged)
    InvalidateAllMapViews(doc);
  else
    doc->InvalidateViews(nullptr);
  // 16. a territory map with its geographical summary counts in the units
  if (unitChanged) {
    // Territory is null unless the active layer is of type MAP_TERRITORY and its record is a
    // TerritoryMapData, so the flag test is reached for such layers alone. The recalculation is
    // flagged first and the manager refreshed after it.
    PlotLayer* layer = doc->GetActiveLayer();
    auto* territory = layer && layer->GetMapType() == MAP_TERRITORY
                          ? dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData())
                          : nullptr;
    if (territory && (territory->flags & 0x4)) {
      const MapTypeRefreshEntries& e = GetMapTypeRefreshEntries();
      if (e.flagTerritoryRecompute)
        e.flagTerritoryRecompute(layer);
      if (e.refreshTerritoryManager)
        e.refreshTerritoryManager(doc);
    }
  }
  // 17. the managers and the inspector
  if (CFrameServices* panes = GetFrameServices())
    panes->UpdatePanesForSelection();
}

bool ShowOptionsSheet(CPlotView* view, CPlotFrame* frame, int startPage)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  // Calls without a map view, its frame or its document end here with an error report and false,
  // so Load and Apply get valid pointers.
  if (!view || !frame || !doc) {
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  COptionsSheet sheet(static_cast<UINT>(startPage));
  sheet.Load(doc, view, frame);
  // The Units page can change the document's unit on OK while another page still refuses, for
  // example after Cancel in SaveChanges. If the user then cancels the sheet, this value is
  // restored in both places the page has written.
  const int openUnits = doc->GetPageUnits();
  if (sheet.DoModal() != IDOK) {
    doc->SetPageUnits(static_cast<WORD>(openUnits));
    vkc::SetPageUnits(openUnits);
    return false;
  }
  sheet.Apply(doc, view, frame);
  return true;
}

bool ShowOptionsSheet(int startPage)
{
  CView* current = g_app.GetCurrentView(true);
  // A view that is no map view becomes null, and so does its frame; the other overload reports
  // that.
  CPlotView* view = CProgramContext::IsMapView(current) ? static_cast<CPlotView*>(current) : nullptr;
  CPlotFrame* frame = view ? dynamic_cast<CPlotFrame*>(view->GetParentFrame()) : nullptr;
  return ShowOptionsSheet(view, frame, startPage);
}

namespace {

// Connects two commands with the sheet: 1005 opens it on the first page, 1160 on the Rulers and
// Grid page.
class COptionsCommands : public CCmdTarget {
 public:
  void OnOptions() { ShowOptionsSheet(0); }
  void OnRulerGridSettings() { ShowOptionsSheet(1); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COptionsCommands, CCmdTarget)
ON_COMMAND(1005, OnOptions)
ON_COMMAND(1160, OnRulerGridSettings)
END_MESSAGE_MAP()

COptionsCommands g_optionsCommands;

}  // namespace

void InstallOptionsCommands()
{
  // The target is added once, however often this is called.
  static bool installed = false;
  if (!installed)
    AddMapCommandTarget(&g_optionsCommands);
  installed = true;
}
