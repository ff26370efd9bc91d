/*
 * Runs the Query dialog from stored settings to a finished query, and reads and writes the Where
 * texts kept in query files and in the history. QueryCmd sets the layer, loads the settings into
 * the dialog's fields and shows it; OnInitDialog copies the fields to the controls, and Validate
 * copies the controls back. RunQuery then packs the fields into a request for the expression query
 * and stores settings and history only when that succeeds. OK closes the dialog before the query
 * runs, while Apply runs it with the dialog open, so both depend on Validate having filled the
 * fields first.
 */
#include "link/QueryDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/ExpressionQuery.h"
#include "link/MapVariables.h"
#include "link/QueryText.h"
#include "link/QueryZones.h"
#include "link/QueryPickList.h"
#include "mapview/StatusBar.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/FileDialogs.h"
#include "shell/ListControlDlg.h"
#include "shell/MapApp.h"
#include "shell/Swatches.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// Controls are addressed below by these numbers, so a change here must be matched in the handlers.
// A number belongs to its dialog only: 117 is the line-and-fill swatch in 571 but a drop-down list
// in 572, and 114 is a check box in 571 but a swatch in 572.
const char kQueryDialogs[] = R"(
DIALOG 571 "Query"
  PUSHBUTTON 125 "Object &Data Column"
  PUSHBUTTON 126 "Object A&ttribute" ROW
  LTEXT -1 "&Operator" ROW
  LTEXT -1 "F&unction" ROW
  LISTBOX 103 ""
  LISTBOX 106 "" ROW
  LISTBOX 105 "" ROW
  LISTBOX 107 "" ROW
  LTEXT 121 ""
  DROPDOWNLIST 101 ""
  LISTBOX 120 "" MULTI ROW
  LTEXT -1 "I&n" ROW
  DROPDOWNLIST 102 "" ROW
  LTEXT -1 "&Where"
  EDIT 112 "" MULTILINE
  CHECKBOX 123 "Match ca&se in string values"
  PUSHBUTTON 124 "Query &History" ROW
  PUSHBUTTON 108 "Load Qu&ery" ROW
  PUSHBUTTON 109 "Sa&ve Query" ROW
  PUSHBUTTON 122 "&Clear Where Edit Box" ROW
  CHECKBOX 113 "&Include boundaries that partially touch the specified zones"
  CHECKBOX 114 "Apply action to all visible &layers"
  GROUPBOX 115 "Properties"
  LTEXT 116 "Line/&fill"
  OWNERDRAW 117 "" ROW
  LTEXT 118 "Sy&mbol" ROW
  OWNERDRAW 119 "" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
  PUSHBUTTON 12321 "&Apply" ROW
END
DIALOG 572 "Query Map Data"
  LTEXT -1 "&Data statistics:"
  DROPDOWNLIST 117 "" ROW
  EDIT 116 "" MULTILINE READONLY
  DROPDOWNLIST 108 ""
  EDIT 107 "" ROW
  DROPDOWNLIST 102 "" ROW
  LISTBOX 109 "" MULTI
  LTEXT 118 "Sp&ecify data or object:" ROW
  LISTCTRL 115 "" REPORT ROW
  LTEXT 120 "The nth value:"
  EDIT 121 "" ROW
  PUSHBUTTON 119 "Sho&w All Boundary Objects" ROW
  GROUPBOX 110 "Properties"
  LTEXT 111 "Line/&fill"
  OWNERDRAW 112 "" ROW
  LTEXT 113 "&Symbol" ROW
  OWNERDRAW 114 "" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
  PUSHBUTTON 12321 "&Apply" ROW
END
DIALOG 615 "Query History"
  LISTBOX 100 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";

// The position of an entry is the action's value: the combo box selection is compared with the QA_
// constants and stored as m_action. Reordering the texts would change what a stored setting means.
const char* const kActions[] = {"Select",           "Show",           "Apply properties to", "Create worksheet with",
                                "Create report with", "Create layer with", "Create symbol on"};
// As with the actions, the position in the combo box is the zone value that is compared with
// QZ_MAP and stored in m_zone.
const char* const kZones[] = {"Buffered Areas", "Buffer Zones", "Regions", "Map"};
// Each name carries its own mask bit, so the kinds may be reordered here without changing the
// meaning of a stored mask.
const struct {
  const char* name;
  WORD bit;
} kKinds[] = {{"Points", QK_POINTS},         {"Areas", QK_AREAS},
              {"Curves", QK_CURVES},         {"Rectangles", QK_RECTANGLES},
              {"Rounded Rectangles", QK_ROUNDED_RECTANGLES}, {"Squares", QK_SQUARES},
              {"Ellipses", QK_ELLIPSES},     {"Circles", QK_CIRCLES}};
const char* const kOperators[] = {"=", "<>", ">", "<", ">=", "<=", "+", "-", "*", "/", "AND", "OR", "NOT"};
// The row of the function list is used as an index into this table, so the list must show the
// entries in this order. The names are stored bare; the parentheses are added when the list is
// filled and when a call is inserted.
const struct {
  const char* name;
  const char* description;
} kFunctions[] = {
    {"acos", "acos(X):  Arc cosine of X"},
    {"asin", "asin(X):  Arc sine of X"},
    {"atan", "atan(X):  Arc tangent of X"},
    {"atan2", "atan2(X,Y):  Arc tangent of X divided by Y"},
    {"ceil", "ceil(X):  Next integer greater than or equal to X"},
    {"cos", "cos(X):  Cosine of X"},
    {"cosh", "cosh(X):  Hyperbolic cosine of X"},
    {"d2r", "d2r(X):  Convert X degrees to radians"},
    {"exp", "exp(X):  Exponential of X (e to the X)"},
    {"fabs", "fabs(X):  Absolute value of X"},
    {"floor", "floor(X):  Next integer less than or equal to X"},
    {"fmod", "fmod(X,Y):  Remainder of X divided by Y"},
    {"if", "if(X, Y, Z):  If X is non-zero, returns Y.  If X is zero, returns Z"},
    {"j0", "j0(X):  Bessel function of first kind (order 0) at X"},
    {"j1", "j1(X):  Bessel function of first kind (order 1) at X"},
    {"jn", "jn(X,Y):  Bessel function of first kind (order X) at Y"},
    {"ln", "ln(X):  Natural logarithm of X"},
    {"log10", "log10(X):  Common logarithm of X"},
    {"max", "max(X,Y):  Larger of X and Y"},
    {"min", "min(X,Y):  Smaller of X and Y"},
    {"pow", "pow(X,Y):  X raised to the Y-th power"},
    {"r2d", "r2d(X):  Convert X radians to degrees"},
    {"randn", "randn(X,Y):  Normally distributed random number with mean X and standard deviation Y"},
    {"randu", "randu(X):  Uniformally distributed random number in the range [0,X)"},
    {"sin", "sin(X):  Sine of X"},
    {"sinh", "sinh(X):  Hyperbolic sine of X"},
    {"sqrt", "sqrt(X):  Square root of X"},
    {"tan", "tan(X):  Tangent of X"},
    {"tanh", "tanh(X):  Hyperbolic tangent of X"},
    {"y0", "y0(X):  Bessel function of second kind (order 0) at X"},
    {"y1", "y1(X):  Bessel function of second kind (order 1) at X"},
    {"yn", "yn(X,Y):  Bessel function of second kind (order X) at Y"},
};
// Serves as the format for both writing and reading the first line, so the two cannot drift apart;
// it must stay valid for snprintf and sscanf alike.
constexpr char kVersionLine[] = "Loxmere Query Version %d";
constexpr int kQueryFileVersion = 1;

// Empty until a chooser is installed; an empty std::function tests false, which selects the
// program's own file dialogs.
QueryFileDialogFn g_queryFileDialog;

// These helpers cast without checking, so the caller must pass the number of a control of that
// type. A number the dialog lacks gives null.
CListBox* List(CWnd* dlg, int id) { return static_cast<CListBox*>(dlg->GetDlgItem(id)); }
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CEdit* Edit(CWnd* dlg, int id) { return static_cast<CEdit*>(dlg->GetDlgItem(id)); }

// Does nothing for a control the dialog lacks, so the update methods can also serve a template
// without some of these controls.
void Enable(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->EnableWindow(on);
}

// The titles of the worksheet's used columns into the list.
void FillColumnTitleList(CListBox* list, CWksDoc* worksheet)
{
  // Emptying comes before the extent test, so a missing or empty worksheet leaves an empty list
  // rather than the former titles.
  list->ResetContent();
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  size_t longest = 0;
  for (int c = fc; c <= lc; ++c) {
    // The title is taken from the first used row. List row i stands for column fc + i, which
    // PickValue relies on to get back to the column.
    const std::string title = WorksheetColumnTitle(worksheet, fr, c);
    list->AddString(title.c_str());
    longest = std::max(longest, title.size());
  }
  // The extent is in pixels, estimated at 10 per character: a longest title of 24 characters gives
  // 240, enough for the list to scroll sideways to its end.
  list->SetHorizontalExtent(static_cast<int>(longest) * 10);
}

}  // namespace

void AttachQuerySwatches(CWnd* dialog, vkc::CDrawnWnd& lineFill, UINT lineFillId, vkc::CDrawnWnd& symbol,
                         UINT symbolId, const LINEBUNDLE* line, const FILLBUNDLE* fill, const MARKERBUNDLE* marker,
                         const vkc::CLineStyleTable* lineStyles, const vkc::CFillPatternTable* fillPatterns,
                         const vkc::CFontTable* fonts)
{
  // Builds the structure an owner-drawn button would receive for a full repaint, so the shared
  // swatch routines can draw from a plain device context and rectangle.
  auto item = [](UINT id, HDC hdc, const RECT& rect) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = id;
    d.itemAction = ODA_DRAWENTIRE;
    d.hDC = hdc;
    d.rcItem = rect;
    return d;
  };
  // The drawing function is set only when the control was found and subclassed. It captures the
  // pointers, not the bundles, so a repaint after an edit shows the new attributes without
  // attaching again.
  if (lineFill.SubclassDlgItem(lineFillId, dialog))
    lineFill.draw = [=](HDC hdc, const RECT& rect) {
      DRAWITEMSTRUCT d = item(lineFillId, hdc, rect);
      DrawLineFillSwatch(&d, line, lineStyles, fill, fillPatterns);
    };
  if (symbol.SubclassDlgItem(symbolId, dialog))
    symbol.draw = [=](HDC hdc, const RECT& rect) {
      DRAWITEMSTRUCT d = item(symbolId, hdc, rect);
      DrawSymbolSwatch(&d, marker, fonts);
    };
}

// A numeric or empty heading cell does not count as a title: a first row holding the number 1990
// in column 2 gives "Column C".
std::string WorksheetColumnTitle(CWksDoc* worksheet, int row, int column)
{
  char cell[256];
  if (g_wks.engine.wksGetCell(SheetOf(worksheet), row, column, cell, sizeof cell) == WKS_TEXT) {
    // Ends the text at the buffer's last byte in case the cell filled all 256, so that the
    // conversion to a string stops within the buffer.
    cell[sizeof cell - 1] = 0;
    return cell;
  }
  char letters[3];
  return std::string("Column ") + ColumnNumberToLetters(column, letters);
}

namespace {

// Single entry for both directions, so an installed chooser replaces the open and the save dialog
// together. False means no path was chosen, and the callers then stop without touching the
// settings.
bool ChooseQueryFile(bool save, CString& path)
{
  if (g_queryFileDialog)
    return g_queryFileDialog(save, path);
  return save ? BrowseSaveFileString(nullptr, 7081, "mqe", path)
              : BrowseOpenFileString(nullptr, 7081, "mqe", path, nullptr);
}

}  // namespace

void EnsureQueryDialogs()
{
  // The initialiser of a function-local static runs once, on the first call, so each dialog
  // constructor can call this without registering the templates twice.
  static const bool registered = AfxRegisterDialogTemplates(kQueryDialogs);
  (void)registered;
}

void SetQueryFileDialog(QueryFileDialogFn dialog)
{
  g_queryFileDialog = std::move(dialog);
}

// ---- Query files ------------------------------------------------------------------

bool WriteQueryFile(const char* path, const char* where)
{
  // Opened in binary mode because the line ends are converted by hand below; text mode on Windows
  // would add a second CR to each.
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    SET_ERRLOC();
    ReportError(5012, path);
    return false;
  }
  // text mode: every line feed goes out as CR LF
  char first[64];
  std::snprintf(first, sizeof first, kVersionLine, kQueryFileVersion);
  // A null Where text is written as an empty one, leaving a file with only its version line.
  std::string text = std::string(first) + "\n" + (where ? where : "");
  std::string out;
  out.reserve(text.size() + 8);
  // Every line feed gets a CR, even one that already has it: "a CR LF b" from the edit box becomes
  // "a CR CR LF b". ReadQueryFile removes exactly one CR, so the text comes back unchanged.
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result counts too, since buffered bytes may fail to reach the disk only at this point.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // Removes the partial file, which could otherwise be loaded later as a shortened query. It
    // must follow the fclose, because Windows does not delete a file the program still holds open.
    std::remove(path);
    SET_ERRLOC();
    ReportError(5014, path);
  }
  return ok;
}

bool ReadQueryFile(const char* path, CString& where)
{
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    SET_ERRLOC();
    ReportError(5015, path);
    return false;
  }
  std::string raw;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    raw.append(buffer, n);
  std::fclose(f);
  // text mode: CR LF reads as a line feed
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // Only a CR directly before a line feed is dropped. In CR CR LF the first CR is followed by
    // another CR and stays, the second goes, and the edit box gets the CR LF it needs for a line
    // break.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
      continue;
    text += raw[i];
  }
  // The first line feed separates the version line from the Where text. Without one the whole
  // content is taken as the version line, and a valid version then gives an empty Where text.
  const size_t end = text.find('\n');
  const std::string first = text.substr(0, std::min<size_t>(end == std::string::npos ? text.size() : end, 255));
  int version = 0;
  // sscanf returns 1 only when the fixed words matched and a number followed, so any other kind of
  // file is refused here, before its version is compared.
  if (text.empty() || std::sscanf(first.c_str(), kVersionLine, &version) != 1) {
    SET_ERRLOC();
    ReportError(5025, path, ".mqe");
    return false;
  }
  if (version != kQueryFileVersion) {
    SET_ERRLOC();
    ReportError(5073);
    return false;
  }
  where = end == std::string::npos ? "" : text.substr(end + 1).c_str();
  return true;
}

// ---- History ----------------------------------------------------------------------

std::vector<CString> LoadQueryHistory()
{
  std::vector<CString> history;
  for (int n = 0; n < kQueryHistorySize; ++n) {
    CString text;
    // Empty or missing slots are skipped, not treated as the end, so entries behind a gap are
    // still found and move up in the list.
    if (GetProfileFindText("Query", n, text) && !text.IsEmpty())
      history.push_back(text);
  }
  return history;
}

// The position in the list is the slot number, so the newest entry goes to slot 0 and the order
// survives the next load.
void SaveQueryHistory(const std::vector<CString>& history)
{
  for (size_t n = 0; n < history.size() && n < static_cast<size_t>(kQueryHistorySize); ++n)
    if (!history[n].IsEmpty())
      WriteProfileFindText("Query", static_cast<int>(n), history[n]);
}

void AddToQueryHistory(std::vector<CString>& history, const char* text)
{
  std::string t = text ? text : "";
  const size_t b = t.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return;
  // The length is last - first + 1. For two spaces, "[A] > 5" and a line break, the first kept
  // character is at 2 and the last at 8, giving 7 characters.
  t = t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
  const CString entry(t.c_str());
  // The equal entry is removed before the size is checked. Repeating an expression in a full
  // history thus leaves 14 entries and drops no other; a new expression finds 15 and pushes out
  // the last, the oldest.
  history.erase(std::remove_if(history.begin(), history.end(), [&](const CString& h) { return h == entry; }),
                history.end());
  if (history.size() >= static_cast<size_t>(kQueryHistorySize))
    history.resize(kQueryHistorySize - 1);
  history.insert(history.begin(), entry);
}

// ---- The base dialog --------------------------------------------------------------

CQueryDlgBase::CQueryDlgBase(UINT id, CWnd* parent) : CLXDialog(id, parent)
{
  EnsureQueryDialogs();
}

BOOL CQueryDlgBase::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // The swatches need all three tables to draw, so the dialog refuses to open without them. They
  // must be set before DoModal, which LoadSettings does when it finds a document.
  if (!m_fonts || !m_lineStyles || !m_fillPatterns) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  CComboBox* actions = Combo(this, 101);
  for (const char* a : kActions)
    actions->AddString(a);
  actions->SetCurSel(m_action);
  CListBox* kinds = List(this, 120);
  for (const auto& k : kKinds) {
    const int at = kinds->AddString(k.name);
    // The bit travels with the list item, so Validate can rebuild the mask from the selected rows
    // without knowing their order.
    kinds->SetItemData(at, k.bit);
    kinds->SetSel(at, (m_kindMask & k.bit) != 0);
  }
  CComboBox* zones = Combo(this, 102);
  for (const char* z : kZones)
    zones->AddString(z);
  zones->SetCurSel(m_zone);
  // Partial boundaries mean nothing for the whole map, so the box starts unticked for that zone
  // even when the stored option is set.
  CheckDlgButton(113, m_zone != QZ_MAP && (m_options & QO_PARTIAL) ? 1 : 0);
  CheckDlgButton(114, (m_options & QO_ALL_LAYERS) ? 1 : 0);
  CheckDlgButton(123, (m_options & QO_MATCH_CASE) ? 1 : 0);
  // These three read the current selections of the controls, so they must run after the lists
  // above have been filled and selected.
  UpdateActionControls();
  UpdateZoneControls();
  UpdateOkButton();
  CListBox* operators = List(this, 105);
  for (const char* o : kOperators)
    operators->AddString(o);
  SetDlgItemText(112, m_where);
  m_target = 112;
  if (!m_ownLists) {
    if (m_layer && m_layer->m_pWorksheet)
      FillColumnTitleList(List(this, 103), m_layer->m_pWorksheet);
    CListBox* attributes = List(this, 106);
    for (const ObjectInfoField& f : g_objectInfoFields)
      attributes->AddString(f.name);
    CListBox* functions = List(this, 107);
    for (const auto& fn : kFunctions)
      functions->AddString((std::string(fn.name) + "()").c_str());
    SetDlgItemText(121, kFunctions[0].description);
  }
  // the swatches of the properties
  AttachQuerySwatches(this, m_lineFillButton, 117, m_symbolButton, 119, &m_line, &m_fill, &m_marker, m_lineStyles,
                      m_fillPatterns, m_fonts);
  return TRUE;
}

// Enables what the chosen action can use. Applying properties opens both swatches, creating
// symbols only the symbol swatch, and other actions neither. Select, create worksheet and create
// layer work on one layer, so the all-layers box is unticked as well as disabled; otherwise
// Validate would still read its tick.
void CQueryDlgBase::UpdateActionControls()
{
  const int action = Combo(this, 101)->GetCurSel();
  const bool oneLayerOnly = action == QA_SELECT || action == QA_CREATE_WORKSHEET || action == QA_CREATE_LAYER;
  if (oneLayerOnly)
    CheckDlgButton(114, 0);
  Enable(this, 114, !oneLayerOnly);
  const bool properties = action == QA_APPLY_PROPERTIES;
  const bool symbol = action == QA_CREATE_SYMBOL;
  Enable(this, 115, properties || symbol);
  Enable(this, 116, properties);
  Enable(this, 117, properties);
  Enable(this, 118, properties || symbol);
  Enable(this, 119, properties || symbol);
}

void CQueryDlgBase::UpdateZoneControls()
{
  const bool map = Combo(this, 102)->GetCurSel() == QZ_MAP;
  // Unticked as well as disabled, because Validate reads the tick whether or not the box is
  // enabled.
  if (map)
    CheckDlgButton(113, 0);
  Enable(this, 113, !map);
}

void CQueryDlgBase::UpdateOkButton()
{
  Enable(this, 1, List(this, 120)->GetSelCount() > 0);
}

// The three selections are gathered in locals and checked before a field is assigned, so a failed
// check leaves the fields as they were.
bool CQueryDlgBase::Validate()
{
  CListBox* kinds = List(this, 120);
  WORD mask = 0;
  for (int i = 0; i < kinds->GetCount(); ++i)
    if (kinds->GetSel(i) > 0)
      mask |= static_cast<WORD>(kinds->GetItemData(i));
  // OK is disabled while no kind is selected, but Apply is not, so the empty mask has to be caught
  // here.
  if (!mask) {
    ReportControlError(GetSafeHwnd(), 120, 5124);
    return false;
  }
  const int action = Combo(this, 101)->GetCurSel();
  if (action < 0) {
    ReportControlError(GetSafeHwnd(), 101, 5124);
    return false;
  }
  const int zone = Combo(this, 102)->GetCurSel();
  if (zone < 0) {
    ReportControlError(GetSafeHwnd(), 102, 5124);
    return false;
  }
  m_kindMask = mask;
  m_action = action;
  m_zone = zone;
  // Rebuilt from zero, so an option that was unticked does not survive from the loaded settings.
  m_options = 0;
  if (IsDlgButtonChecked(113))
    m_options |= QO_PARTIAL;
  if (IsDlgButtonChecked(114))
    m_options |= QO_ALL_LAYERS;
  if (IsDlgButtonChecked(123))
    m_options |= QO_MATCH_CASE;
  GetDlgItemText(112, m_where);
  // Computed from the text just read, so the flag and m_where agree when RunQuery passes them
  // both.
  m_whereIsBlank = IsBlankWhere(m_where);
  return true;
}

// Replaces the target's selection, or inserts at the caret when nothing is selected. The new caret
// is start + length - caretBack: "sqrt()" put in at 10 with caretBack 1 leaves it at 15, between
// the parentheses. A negative caretBack counts as 0.
void CQueryDlgBase::InsertText(const char* text, int caretBack)
{
  CEdit* where = Edit(this, m_target);
  if (!where)
    return;
  where->SetFocus();
  int start = 0, end = 0;
  where->GetSel(start, end);
  where->ReplaceSel(text);
  const int caret = start + static_cast<int>(std::strlen(text)) - std::max(caretBack, 0);
  where->SetSel(caret, caret);
}

// Lets the user choose a value of the selected worksheet column or object attribute and inserts it
// at the insertion target. It returns quietly when no row is selected or the source cannot be
// determined.
void CQueryDlgBase::PickValue(bool fromWorksheet)
{
  CListControlDlg pick(this);
  LayerPickListSource source(m_layer);
  pick.m_pSource = &source;
  pick.m_fromWorksheet = fromWorksheet ? 1 : 0;
  if (fromWorksheet) {
    const int item = List(this, 103)->GetCurSel();
    int fr, fc, lr, lc;
    if (item < 0 || !m_layer || !GetUsedExtent(m_layer->m_pWorksheet, &fr, &fc, &lr, &lc))
      return;
    // The list starts at the first used column, so its row is an offset: with columns from 1 on,
    // row 2 means column 3.
    pick.m_source = fc + item;
  } else {
    const int item = List(this, 106)->GetCurSel();
    if (item < 0)
      return;
    CString name;
    List(this, 106)->GetText(item, name);
    // The pick list needs the attribute's code rather than its row, so the name is looked up in
    // the field table; -1 marks a name that was not found.
    int kind = -1;
    for (const ObjectInfoField& f : g_objectInfoFields)
      if (name == f.name)
        kind = f.infoCode;
    if (kind < 0)
      return;
    pick.m_source = kind;
  }
  if (pick.DoModal() == IDOK && !pick.m_result.IsEmpty())
    InsertText(pick.m_result);
}

BOOL CQueryDlgBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Clicking a list or button takes the focus from the edit box, so the box is remembered as it
  // loses it; a later double-click then inserts there. The test precedes the switch and asks a
  // virtual method, so derived dialogs can add boxes of their own.
  if (code == EN_KILLFOCUS && IsInsertionTarget(id))
    m_target = id;
  switch (id) {
    case 101:
      if (code == CBN_SELCHANGE)
        UpdateActionControls();
      break;
    case 102:
      if (code == CBN_SELCHANGE)
        UpdateZoneControls();
      break;
    case 120:
      if (code == LBN_SELCHANGE)
        UpdateOkButton();
      break;
    case 103:
      if (code == LBN_DBLCLK) {
        CString title;
        const int item = List(this, 103)->GetCurSel();
        if (item >= 0) {
          List(this, 103)->GetText(item, title);
          // Column titles go in between square brackets, which keeps a title with spaces together
          // as one name in the expression.
          InsertText(("[" + std::string(title) + "]").c_str());
        }
      }
      break;
    case 106:
    case 105:
      if (code == LBN_DBLCLK) {
        CString text;
        const int item = List(this, id)->GetCurSel();
        if (item >= 0) {
          List(this, id)->GetText(item, text);
          // Operators get a space on both sides so they do not run into their neighbours;
          // attribute names go in as listed.
          InsertText(id == 105 ? (" " + std::string(text) + " ").c_str() : static_cast<const char*>(text));
        }
      }
      break;
    case 107: {
      const int item = List(this, 107)->GetCurSel();
      // With lists of its own the dialog's rows need not match kFunctions, so the listed text
      // itself is inserted and no description is shown. In both cases the caret ends one character
      // before the end, ready for the argument.
      if (m_ownLists) {
        CString name;
        if (item >= 0 && code == LBN_DBLCLK) {
          List(this, 107)->GetText(item, name);
          InsertText(name, 1);
        }
      } else if (item >= 0 && item < static_cast<int>(std::size(kFunctions))) {
        if (code == LBN_SELCHANGE)
          SetDlgItemText(121, kFunctions[item].description);
        if (code == LBN_DBLCLK)
          InsertText((std::string(kFunctions[item].name) + "()").c_str(), 1);
      }
      break;
    }
    case 125:
    case 126:
      if (code == BN_CLICKED)
        PickValue(id == 125);
      break;
    case 122:
      if (code == BN_CLICKED)
        SetDlgItemText(112, "");
      break;
    case 108:
      if (code == BN_CLICKED)
        OnLoadQuery();
      break;
    case 109:
      if (code == BN_CLICKED)
        OnSaveQuery();
      break;
    case 117:
      if (code == BN_CLICKED) {
        // The swatch holds pointers to these bundles, so invalidating it is enough to show the
        // edited attributes.
        if (EditLineAndFillAttributes(&m_line, nullptr, &m_fill, nullptr))
          m_lineFillButton.Invalidate();
      }
      break;
    case 119:
      if (code == BN_CLICKED) {
        EditMarkerAttributes(&m_marker, true, 2, this);
        m_symbolButton.Invalidate();
      }
      break;
    case 12321:
      if (code == BN_CLICKED) {
        // Apply returns without reaching the base class and does not end the dialog. Nothing runs
        // when Validate fails, since it has already reported the control at fault.
        if (Validate())
          RunFromApply();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CQueryDlgBase::OnLoadQuery()
{
  CString path;
  GetDefSetFileNameString(DS_wqMQEFile, "", ".mqe", path);
  if (!ChooseQueryFile(false, path))
    return;
  // The path is remembered before the file is read, so the next file dialog starts from it even if
  // the reading fails.
  SetDefSetText(DS_wqMQEFile, path);
  CString where;
  if (ReadQueryFile(path, where)) {
    m_where = where;
    SetDlgItemText(112, where);
  }
}

void CQueryDlgBase::OnSaveQuery()
{
  CString path;
  GetDefSetFileNameString(DS_wqMQEFile, "", ".mqe", path);
  if (!ChooseQueryFile(true, path))
    return;
  SetDefSetText(DS_wqMQEFile, path);
  // Takes the text straight from the box, not from m_where, which may be older than the latest
  // typing because Validate is what refreshes it.
  CString where;
  GetDlgItemText(112, where);
  WriteQueryFile(path, where);
}

// ---- The worksheet query ------------------------------------------------------------

CWorksheetQueryDlg::CWorksheetQueryDlg(CWnd* parent) : CQueryDlgBase(571, parent), m_history(LoadQueryHistory()) {}

// Must run after m_layer is set, since the document comes from the layer, with the current one as
// fallback only when there is no layer. It supplies the default line, fill and marker and the
// three tables; without a document the tables stay null and OnInitDialog throws.
void CWorksheetQueryDlg::LoadSettings()
{
  CPlotDoc* doc = m_layer ? m_layer->GetDocument() : GetCurrentPlotDoc();
  GetDefSetUShort(DS_wqFlags, 0, m_options, DSCHECK_GE_LE, 0, 7);
  GetDefSetUShort(DS_wqBndFlags, QK_POINTS, m_kindMask, DSCHECK_GE_LE, 0, 255);
  int32_t value = 0;
  // The limits 0 to 6 here and 0 to 3 for the zone are the positions in kActions and kZones, so an
  // accepted value selects an existing entry.
  GetDefSetInt(DS_wqVerb, QA_SELECT, value, DSCHECK_GE_LE, 0, 6);
  m_action = value;
  GetDefSetInt(DS_wqRegion, QZ_MAP, value, DSCHECK_GE_LE, 0, 3);
  m_zone = value;
  GetDefSetString(DS_wqExpr, "", m_where);
  if (doc) {
    LINEBUNDLE line;
    doc->GetDefaultLine(&line);
    GetDefSetLine(DS_wqLine, &line, &m_line);
    FILLBUNDLE fill;
    doc->GetDefaultFill(&fill);
    GetDefSetFill(DS_wqFill, &fill, &m_fill);
    GetDefSetMarker(DS_wqSymbol, &doc->m_defMarker, &m_marker);
    m_fonts = &doc->GetFontTable();
    m_lineStyles = &doc->GetLineStyleTable();
    m_fillPatterns = &doc->GetFillPatternTable();
  }
}

BOOL CWorksheetQueryDlg::OnInitDialog()
{
  return CQueryDlgBase::OnInitDialog();
}

BOOL CWorksheetQueryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 124 && HIWORD(wParam) == BN_CLICKED) {
    CQueryHistoryDlg history(&m_history, this);
    // The choice is an index into m_history and is -1 when the list was empty or had no selection,
    // so both ends are checked before it is used.
    if (history.DoModal() == IDOK && history.m_chosen >= 0 &&
        history.m_chosen < static_cast<int>(m_history.size())) {
      m_where = m_history[static_cast<size_t>(history.m_chosen)];
      SetDlgItemText(112, m_where);
    }
    return TRUE;
  }
  // OK is handled here so that the dialog closes only with valid fields. It does not run the query
  // itself; QueryCmd does so once DoModal has returned.
  if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    if (Validate())
      EndDialog(IDOK);
    return TRUE;
  }
  return CQueryDlgBase::OnCommand(wParam, lParam);
}

bool CWorksheetQueryDlg::RunFromApply()
{
  return RunQuery(true);
}

// Uses the fields as the last successful Validate left them. The request gets pointers to the
// dialog's own bundles, so the dialog must live until the query returns.
bool CWorksheetQueryDlg::RunQuery(bool fromApply)
{
  QueryRequest r;
  r.layer = m_layer;
  r.expression = static_cast<const char*>(m_where);
  r.action = m_action;
  r.kindMask = m_kindMask;
  r.zone = m_zone;
  r.options = m_options;
  r.blankWhere = m_whereIsBlank;
  r.fill = &m_fill;
  r.line = &m_line;
  r.marker = &m_marker;
  r.fromApply = fromApply;
  const bool ok = RunExpressionQuery(r);
  // A failed query stores nothing, so the settings keep the last values that worked and the
  // history holds only expressions that ran.
  if (ok) {
    SetDefSetInt(DS_wqFlags, m_options);
    SetDefSetInt(DS_wqBndFlags, m_kindMask);
    SetDefSetInt(DS_wqRegion, m_zone);
    SetDefSetInt(DS_wqVerb, m_action);
    SetDefSetText(DS_wqExpr, m_where);
    SetDefSetLine(DS_wqLine, &m_line);
    SetDefSetFill(DS_wqFill, &m_fill);
    SetDefSetMarker(DS_wqSymbol, &m_marker);
    AddToQueryHistory(m_history, m_where);
  }
  // Done after a failure too; the bar is null when there is no status bar to update.
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  return ok;
}

// ---- History dialog -------------------------------------------------------------------

CQueryHistoryDlg::CQueryHistoryDlg(const std::vector<CString>* history, CWnd* parent)
    : CLXDialog(615, parent), m_history(history)
{
  EnsureQueryDialogs();
}

BOOL CQueryHistoryDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CListBox* list = List(this, 100);
  int longest = 0;
  for (const CString& h : *m_history) {
    // Rows follow the order of the history, so the selected row can be returned directly as an
    // index into the caller's list.
    list->AddString(h);
    longest = std::max(longest, static_cast<int>(h.GetLength()));
  }
  list->SetHorizontalExtent(longest * 10);
  if (list->GetCount() > 0)
    list->SetCurSel(0);
  return TRUE;
}

void CQueryHistoryDlg::OnOK()
{
  // Read before the base class ends the dialog, while the list still exists.
  m_chosen = List(this, 100)->GetCurSel();
  CLXDialog::OnOK();
}

BOOL CQueryHistoryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // A double-click selects the row first and then acts as OK, so OnOK finds the clicked entry.
  if (LOWORD(wParam) == 100 && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// ---- The command --------------------------------------------------------------------

bool QueryCmd(CWnd* parent)
{
  PlotLayer* layer = GetCurrentActiveLayer();
  if (!layer)
    return false;
  CWorksheetQueryDlg dialog(parent);
  dialog.m_layer = layer;
  dialog.LoadSettings();
  bool ran = false;
  // The dialog object outlives each DoModal, so after a failed query it opens again with the
  // fields Validate had stored and the user can correct the expression. Cancel ends the loop.
  while (dialog.DoModal() == IDOK) {
    if (dialog.RunQuery(false)) {
      ran = true;
      break;
    }
  }
  SaveQueryHistory(dialog.m_history);
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  return ran;
}
