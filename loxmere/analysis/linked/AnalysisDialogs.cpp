/*
 * Runs the dialogs for dispersing points, rearranging text, querying within a distance, sorting
 * objects and placing a weighted mean center, then hands the choices to the functions that do the
 * work. A map command reaches a Run function, which checks for a document or layer, loads starting
 * values into a dialog object, shows it, and on OK saves the choices before starting the work. The
 * dialogs edit their own members, so Cancel leaves the stored settings and the session's globals
 * as they were. Values for later runs live partly in file-level globals and partly in the default
 * settings. InstallAnalysisDialogCommands must run before the menu commands can arrive here.
 */
#include "linked/AnalysisDialogs.h"

#include <cstdio>
#include <string>

#include "afx/CmdTarget.h"
#include "VoDivUze3/OwnerDraw.h"
#include "afx/Controls.h"
#include "analysis/DisperseDlg.h"
#include "attributes/AttributeEdits.h"
#include "attributes/DialogBases.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/ColumnLists.h"
#include "link/QueryDialog.h"
#include "link/MapVariables.h"
#include "linked/DistFromSelObjDlg.h"
#include "linked/LinkedData.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// The cast is unchecked and callers use the result directly, so the id must belong to a combo box
// that the dialog really has.
CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// An id the dialog lacks is skipped, so callers can loop over lists of ids without testing each.
void Enable(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

// Hiding a window does not disable it, so both states are switched together; a hidden control then
// cannot be reached by keyboard.
void Show(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id)) {
    w->ShowWindow(on ? SW_SHOW : SW_HIDE);
    w->EnableWindow(on ? TRUE : FALSE);
  }
}

// Rows are replaced, not appended. The selection is a row index, which several dialogs here store
// directly as the option's value, so the order of the items matters.
void FillCombo(CComboBox* combo, std::initializer_list<const char*> items, int selection)
{
  combo->ResetContent();
  for (const char* item : items) combo->AddString(item);
  combo->SetCurSel(selection);
}

// A page length of a field in thousandths of an inch; false (message 5042)
// when the text is no number.
bool ReadPageLength(CWnd* dlg, int id, double* internal)
{
  CString text;
  dlg->GetDlgItemText(id, text);
  double v = 0;
  if (!dlghelp::ScanNumber(text.c_str(), v)) {
    ReportControlError(dlg->GetSafeHwnd(), id, 5042);
    return false;
  }
  *internal = dlghelp::PageToInternal(v);
  return true;
}

// Reads the number as a double and drops the fraction: "12.9" gives 12 and "-12.9" gives -12. On
// text that is no number it reports message 5042 at the field and leaves the value unchanged.
bool ReadInt(CWnd* dlg, int id, int* value)
{
  CString text;
  dlg->GetDlgItemText(id, text);
  double v = 0;
  if (!dlghelp::ScanNumber(text.c_str(), v)) {
    ReportControlError(dlg->GetSafeHwnd(), id, 5042);
    return false;
  }
  *value = static_cast<int>(v);
  return true;
}

// The moving limits and lead choices the two dispersal dialogs share:
// ids of the maximum distance, the increment, the angle, the lead, its
// colour choice and its place.
struct MoveFields {
  int maximum, increment, angle, lead, colour, bottom;
};
template <class Options>
bool ReadMoveFields(CWnd* dlg, const MoveFields& ids, Options& o, bool& useColour)
{
  // The lengths are read into doubles first and then cut to whole internal units, because the
  // options keep them as int.
  double maximum = 0, increment = 0;
  // The reads stop at the first failure, so the user gets one message for one field. The angle
  // goes straight into the options, so a later failure can leave them partly changed; callers pass
  // a copy.
  if (!ReadPageLength(dlg, ids.maximum, &maximum) || !ReadPageLength(dlg, ids.increment, &increment) ||
      !ReadInt(dlg, ids.angle, &o.angleIncrement))
    return false;
  o.maximumDistance = static_cast<int>(maximum);
  o.distanceIncrement = static_cast<int>(increment);
  o.createLead = dlg->IsDlgButtonChecked(ids.lead) != 0;
  useColour = dlg->IsDlgButtonChecked(ids.colour) != 0;
  o.leadAtBottom = dlg->IsDlgButtonChecked(ids.bottom) != 0;
  return true;
}

// Walks the active layer's display list and stops at the first selected object that the given test
// accepts. No active layer or no list gives false.
bool ActiveLayerHasSelected(bool (*kind)(const DisplayObject*))
{
  PlotLayer* layer = GetCurrentActiveLayer();
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected() && kind(o)) return true;
  }
  return false;
}

bool IsPointObject(const DisplayObject* o) { return o->m_kind == DOK_POINT; }
bool IsTextObject(const DisplayObject* o)
{
  // ID labels count as text here whatever their kind value is.
  return o->m_kind == DOK_TEXT || o->IsIDLabel();
}

// ---------------------------------------------------------------------------
// The "Lead properties" button of the dispersal dialogs shows the lead line
// with its ends, in the current document's line styles.
void AttachLeadSwatch(CWnd* dialog, vkc::CDrawnWnd& button, UINT id, const LINEBUNDLE* line, const LINEENDSTYLE* ends)
{
  // The drawing function keeps the pointers, not copies, so the line and ends must outlive the
  // button. They are members of the dialog's options, and an edit shows as soon as the button is
  // invalidated. The style table is looked up once, here, and is null without a document.
  CPlotDoc* doc = GetCurrentPlotDoc();
  const vkc::CLineStyleTable* styles = doc ? &doc->GetLineStyleTable() : nullptr;
  button.SubclassSwatch(id, dialog, [=](LPDRAWITEMSTRUCT item) { DrawLineSwatch(item, line, styles, ends); });
}

// ---------------------------------------------------------------------------
// Disperse Points (dialog 625)

DisperseOptions g_disperse;

// Works on a copy of the session's last options. The lead line and ends in that copy are replaced
// by RunLeaderLineDialog before the dialog is shown.
class CDisperseDlg : public CLXDialog {
 public:
  CDisperseDlg() : CLXDialog(625, nullptr) { EnsureProgramDialogs(); }
  DisperseOptions options = g_disperse;

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    FillCombo(Combo(this, 117), {"Within distance from one another", "Overlapped"}, options.onlyOverlapped ? 1 : 0);
    // Decides whether the second row of combo 106 exists. If the last run used selected points but
    // none is selected now, the list has one row, row 0 is chosen, and OnOK stores selectedOnly as
    // false.
    m_selectedChoice = ActiveLayerHasSelected(IsPointObject);
    if (m_selectedChoice)
      FillCombo(Combo(this, 106), {"Selectable points of all layers", "Selected points of the current layer"},
                options.selectedOnly ? 1 : 0);
    else
      FillCombo(Combo(this, 106), {"Selectable points of all layers"}, 0);
    // The row is the value of method: 0 goes around the clock, 1 takes random positions.
    FillCombo(Combo(this, 100), {"Around clock with incremental angles", "Random positions"}, options.method);
    SetDlgItemPageLength(this, 115, options.checkingDistance, 2);
    SetDlgItemPageLengthInt(this, 101, options.maximumDistance, 2);
    SetDlgItemPageLengthInt(this, 113, options.distanceIncrement, 2);
    SetDlgItemText(104, std::to_string(options.angleIncrement).c_str());
    CheckDlgButton(107, options.createLead);
    CheckDlgButton(110, options.useEdgeColour);
    CheckDlgButton(111, options.leadAtBottom);
    AttachLeadSwatch(this, m_leadButton, 109, &options.leadLine, &options.leadEnds);
    // Must follow the filling of the combos and check boxes, since it derives the enabled state
    // from what they show.
    UpdateControls();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == 117 || id == 100) && code == CBN_SELCHANGE) {
      UpdateControls();
      return TRUE;
    }
    if (id == 107 && code == BN_CLICKED) {
      UpdateControls();
      return TRUE;
    }
    if (id == 109 && code == BN_CLICKED) {
      // The editor changes the options in place, ahead of OK. Cancel still drops the change,
      // because the caller copies nothing back unless the dialog ends with IDOK.
      EditLineAttributes(&options.leadLine, &options.leadEnds, this);
      m_leadButton.Invalidate(FALSE);
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    // Fields are read into a copy, which also carries over the lead line and ends edited so far.
    // If a field or the final validation fails, the dialog stays open and options keeps its
    // earlier values.
    DisperseOptions o = options;
    o.onlyOverlapped = Combo(this, 117)->GetCurSel() == 1;
    o.selectedOnly = m_selectedChoice && Combo(this, 106)->GetCurSel() == 1;
    o.method = Combo(this, 100)->GetCurSel() == 1 ? 1 : 0;
    if (!ReadPageLength(this, 115, &o.checkingDistance) ||
        !ReadMoveFields(this, MoveFields{101, 113, 104, 107, 110, 111}, o, o.useEdgeColour) ||
        !ValidateDisperseOptions(o))
      return;
    options = o;
    EndDialog(IDOK);
  }

 private:
  void UpdateControls()
  {
    // Checking distance matters for "Within distance from one another", and the increment and
    // angle for the clock method. Disabled fields keep their text, and OnOK still reads them, so
    // it must remain a number.
    const bool within = Combo(this, 117)->GetCurSel() == 0;
    Enable(this, 115, within);
    Enable(this, 116, within);
    const bool clock = Combo(this, 100)->GetCurSel() == 0;
    for (int id : {113, 114, 104, 105}) Enable(this, id, clock);
    const bool lead = IsDlgButtonChecked(107) != 0;
    for (int id : {109, 110, 111}) Enable(this, id, lead);
  }
  bool m_selectedChoice = false;
  vkc::CDrawnWnd m_leadButton;
};

// ---------------------------------------------------------------------------
// Auto Rearrange Text (dialog 626)

RearrangeTextOptions g_rearrange;

// Follows the same pattern as the point dialog, with its own control ids and a third method; the
// lead settings are again supplied from outside before the dialog opens.
class CDisperseTextDlg : public CLXDialog {
 public:
  CDisperseTextDlg() : CLXDialog(626, nullptr) { EnsureProgramDialogs(); }
  RearrangeTextOptions options = g_rearrange;

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    // As with points, the choice of selected text is offered just when the active layer has some,
    // and m_selectedChoice makes OnOK ignore the combo otherwise.
    m_selectedChoice = ActiveLayerHasSelected(IsTextObject);
    if (m_selectedChoice)
      FillCombo(Combo(this, 101), {"Selectable text of all layers", "Selected text of the current layer"},
                options.selectedOnly ? 1 : 0);
    else
      FillCombo(Combo(this, 101), {"Selectable text of all layers"}, 0);
    // The row is stored as method, 0 to 2 in this order, so new rows would have to go at the end
    // to keep existing values valid.
    FillCombo(Combo(this, 100), {"Move around clock", "Move in 4 directions", "Random positions"}, options.method);
    CheckDlgButton(102, options.okToOverlapPoints);
    SetDlgItemPageLengthInt(this, 103, options.maximumDistance, 1);
    SetDlgItemPageLengthInt(this, 106, options.distanceIncrement, 1);
    SetDlgItemText(110, std::to_string(options.angleIncrement).c_str());
    CheckDlgButton(111, options.createLead);
    CheckDlgButton(114, options.useTextColour);
    CheckDlgButton(116, options.leadAtBottom);
    AttachLeadSwatch(this, m_leadButton, 113, &options.leadLine, &options.leadEnds);
    UpdateControls();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == 100 && code == CBN_SELCHANGE) || (id == 111 && code == BN_CLICKED)) {
      UpdateControls();
      return TRUE;
    }
    if (id == 113 && code == BN_CLICKED) {
      EditLineAttributes(&options.leadLine, &options.leadEnds, this);
      m_leadButton.Invalidate(FALSE);
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    RearrangeTextOptions o = options;
    o.selectedOnly = m_selectedChoice && Combo(this, 101)->GetCurSel() == 1;
    // GetCurSel gives -1 when no row is chosen; the lower bound turns that into method 0.
    o.method = std::max(0, Combo(this, 100)->GetCurSel());
    o.okToOverlapPoints = IsDlgButtonChecked(102) != 0;
    if (!ReadMoveFields(this, MoveFields{103, 106, 110, 111, 114, 116}, o, o.useTextColour) ||
        !ValidateRearrangeTextOptions(o))
      return;
    options = o;
    EndDialog(IDOK);
  }

 private:
  void UpdateControls()
  {
    // Distance increment and angle are enabled for the clock method alone; moving in 4 directions
    // and random positions both disable them, while the maximum distance stays open to all three.
    const bool clock = Combo(this, 100)->GetCurSel() == 0;
    for (int id : {106, 107, 110, 109}) Enable(this, id, clock);
    const bool lead = IsDlgButtonChecked(111) != 0;
    for (int id : {113, 114, 116}) Enable(this, id, lead);
  }
  bool m_selectedChoice = false;
  vkc::CDrawnWnd m_leadButton;
};

// The lead attributes of a run: the stored ones, else the document's line.
void ReadLeadSettings(int lineIndex, int endsIndex, LINEBUNDLE* line, LINEENDSTYLE* ends)
{
  // Zeroed first so that the fallback line has defined contents even when there is no document to
  // supply its default.
  LINEBUNDLE def{};
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->GetDefaultLine(&def);
  GetDefSetLine(lineIndex, &def, line);
  const LINEENDSTYLE none{};
  GetDefSetLineEnds(endsIndex, &none, ends);
}

// ---------------------------------------------------------------------------
// Query within Range (dialog 515)

class CQueryWithinRangeDlg : public CLXDialog {
 public:
  // The caller must fill the public fields before DoModal, the three style tables above all, and
  // reads the results from the same fields after IDOK.
  CQueryWithinRangeDlg() : CLXDialog(515, nullptr) { EnsureProgramDialogs(); }
  int action = 0;
  // typeMask has one bit for each object type, as in the kinds table of OnInitDialog; the starting
  // value 1 means points. In flags, bit 1 is check box 107 and bit 2 is check box 108.
  WORD typeMask = 1, flags = 0;
  double distance = 10;
  FILLBUNDLE fill{};
  LINEBUNDLE line{};
  MARKERBUNDLE marker{};
  std::string unitName;
  const vkc::CLineStyleTable* lineStyles = nullptr;
  const vkc::CFillPatternTable* fillPatterns = nullptr;
  const vkc::CFontTable* fonts = nullptr;

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    // The swatch buttons draw with these tables, so a caller that left one unset is stopped here,
    // before any drawing.
    if (!lineStyles || !fillPatterns || !fonts) ThrowError(-1);
    FillCombo(Combo(this, 101),
              {"Select", "Show", "Apply properties to", "Create worksheet with", "Create report with",
               "Create layer with", "Create symbol on"},
              action);
    EnableForAction(action);
    // Actions 0, 3 and 5 leave box 108 cleared by EnableForAction. With action 3 and stored flags
    // of 2, the box therefore opens clear and the bit is gone after OK.
    if (action != 0 && action != 3 && action != 5) CheckDlgButton(108, (flags & 2) != 0);
    auto* types = static_cast<CListBox*>(GetDlgItem(114));
    static const struct {
      const char* text;
      WORD bit;
    } kinds[] = {{"Points", 0x1},      {"Areas", 0x2},   {"Curves", 0x4},    {"Rectangles", 0x8},
                 {"Rounded Rectangles", 0x10}, {"Squares", 0x20}, {"Ellipses", 0x40}, {"Circles", 0x80}};
    for (const auto& k : kinds) {
      const int i = types->AddString(k.text);
      // Each row carries its own bit, so OnOK can build the mask without relying on the order of
      // the rows.
      types->SetItemData(i, k.bit);
      types->SetSel(i, (typeMask & k.bit) != 0);
    }
    // Called after the rows are selected; a stored mask of 0 selects none and opens the dialog
    // with OK disabled.
    EnableOk();
    SetDlgItemDouble(this, 105, "%lG", distance);
    SetDlgItemText(106, unitName.c_str());
    CheckDlgButton(107, (flags & 1) != 0);
    // The buttons get the addresses of this dialog's line, fill and marker, so the edits in
    // OnCommand need just a repaint to show up.
    AttachQuerySwatches(this, m_lineFillButton, 110, m_symbolButton, 109, &line, &fill, &marker, lineStyles,
                        fillPatterns, fonts);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED && id == 110) {
      if (EditLineAndFillAttributes(&line, nullptr, &fill, nullptr)) m_lineFillButton.Invalidate();
      return TRUE;
    }
    if (code == BN_CLICKED && id == 109) {
      EditMarkerAttributes(&marker, true, 2, this);
      m_symbolButton.Invalidate();
      return TRUE;
    }
    if (code == CBN_SELCHANGE && id == 101) {
      EnableForAction(Combo(this, 101)->GetCurSel());
      return TRUE;
    }
    if (code == LBN_SELCHANGE && id == 114) {
      EnableOk();
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    auto* types = static_cast<CListBox*>(GetDlgItem(114));
    if (Combo(this, 101)->GetCurSel() < 0) {
      ReportControlError(GetSafeHwnd(), 101, 5124);
      return;
    }
    // Joins the bits of the selected rows: Points and Circles give 0x1 | 0x80 = 0x81. An empty
    // selection gives 0, which is refused just below.
    WORD mask = 0;
    for (int i = 0; i < types->GetCount(); ++i)
      if (types->GetSel(i) > 0) mask |= static_cast<WORD>(types->GetItemData(i));
    if (mask == 0) {
      ReportControlError(GetSafeHwnd(), 114, 5124);
      return;
    }
    double d = 0;
    // The distance must be greater than 0. The members are assigned after this last check, so a
    // refused entry leaves the earlier values in place.
    if (!GetDlgItemDouble(this, 105, d, DSCHECK_GT, 0, 0)) return;
    distance = d;
    typeMask = mask;
    action = Combo(this, 101)->GetCurSel();
    flags = static_cast<WORD>((IsDlgButtonChecked(107) ? 1 : 0) | (IsDlgButtonChecked(108) ? 2 : 0));
    EndDialog(IDOK);
  }

 private:
  vkc::CDrawnWnd m_lineFillButton, m_symbolButton;

  void EnableItem(int id, bool on)
  {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  }
  // Selecting, creating a worksheet and creating a layer work on the active
  // layer and take no properties; the symbol takes only the symbol.
  void EnableForAction(int a)
  {
    const bool oneLayer = a == 0 || a == 3 || a == 5;
    // The box is cleared as well as disabled, because OnOK reads its state either way. Going back
    // to another action enables it again but does not restore the tick.
    if (oneLayer) CheckDlgButton(108, 0);
    EnableItem(108, !oneLayer);
    // Action 6 enables 113, 112 and 109 but not 111 and 110; action 2 enables all five, and the
    // other actions none.
    const bool properties = a == 2, symbol = a == 6;
    EnableItem(113, properties || symbol);
    EnableItem(111, properties);
    EnableItem(110, properties);
    EnableItem(112, properties || symbol);
    EnableItem(109, properties || symbol);
  }
  void EnableOk()
  {
    // Stops at the first selected row. A missing list counts as no selection and disables OK.
    auto* types = static_cast<CListBox*>(GetDlgItem(114));
    bool any = false;
    for (int i = 0; types && i < types->GetCount() && !any; ++i) any = types->GetSel(i) > 0;
    EnableItem(IDOK, any);
  }
};

// ---------------------------------------------------------------------------
// Sort (dialog 579)

struct SortChoices {
  // These are the choices for the first sort of the session; RunSortObjectsDialog overwrites them
  // after each OK.
  bool ascending = true, ignoreCase = true, labelInFirstRow = true, absoluteValues = false;
  int dataColumn = 0;
  // The sort key last used from the menu command. Other callers of RunSortObjectsDialog pass their
  // own variable, so their key does not change this one.
  int commandType = 0;
} g_sort;

// Whether the data rows of the column hold a text cell.
bool ColumnHoldsText(CWksDoc* worksheet, int column, bool skipLabel)
{
  int fr, fc, lr, lc;
  // A sheet without a used range holds no text.
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc)) return false;
  auto* sheet = static_cast<LXWksDoc*>(worksheet);
  // The cell's contents are read but not used; the type returned by the engine decides.
  char text[512];
  // With a label row the scan starts one row lower, so a heading above numbers does not make the
  // column text. For used rows 1 to 5 it looks at rows 2 to 5, and it stops at the first text
  // cell.
  for (int r = fr + (skipLabel ? 1 : 0); r <= lr; ++r)
    if (g_wks.engine.wksGetCell(sheet->GetSheetWindow(), r, column, text, sizeof text - 1) == WKS_TEXT) return true;
  return false;
}

// The sort key is a number from 0 to 11, and 11, linked data, needs a worksheet. The worksheet may
// be null; fixed locks the key chosen by the caller.
class CSortObjectsDlg : public CLXDialog {
 public:
  CSortObjectsDlg(LXWksDoc* worksheet, int type, bool fixed)
      : CLXDialog(579, nullptr), worksheet(worksheet), type(type), fixed(fixed)
  {
    EnsureProgramDialogs();
  }
  LXWksDoc* worksheet;
  int type;
  bool fixed;
  SortChoices choices = g_sort;

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    // The position of a name is its key number, which UpdateControls and SortObjects both rely on,
    // so the order must not change.
    static const char* names[12] = {"Object type",       "PID",           "SID",
                                    "Attribute 1",       "Attribute 2",   "Vertex count",
                                    "Perimeter length",  "Area squared",  "Polygon directions",
                                    "Number of subpolygons", "Hyperlink", "Linked data"};
    CComboBox* by = Combo(this, 103);
    // "Linked data" is left out without a worksheet. The key number is also kept as item data,
    // which OnCommand reads back on a change.
    for (int i = 0; i < (worksheet ? 12 : 11); ++i) by->SetItemData(by->AddString(names[i]), i);
    // A remembered key of 11 from a layer with data would select a row that does not exist here,
    // so it falls back to object type.
    if (!worksheet && type == 11) type = 0;
    by->SetCurSel(type);
    by->EnableWindow(fixed ? FALSE : TRUE);
    if (worksheet) {
      FillColumnCombo(Combo(this, 104), worksheet);
      SelectComboColumn(Combo(this, 104), worksheet, &choices.dataColumn);
    }
    CheckRadioButton(100, 101, choices.ascending ? 100 : 101);
    CheckDlgButton(102, choices.ignoreCase);
    CheckDlgButton(106, choices.labelInFirstRow);
    CheckDlgButton(107, choices.absoluteValues);
    SetWindowText("Sort Objects");
    UpdateControls();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 103 && code == CBN_SELCHANGE) {
      const int sel = Combo(this, 103)->GetCurSel();
      // Without a chosen row there is no item data to take a key from.
      if (sel < 0) ThrowError(-1);
      type = static_cast<int>(Combo(this, 103)->GetItemData(sel));
      UpdateControls();
      return TRUE;
    }
    if (id == 104 && code == CBN_SELCHANGE) {
      // Stored at once rather than on OK, because UpdateControls examines this column to decide
      // which check boxes to show.
      choices.dataColumn = GetComboColumn(worksheet, Combo(this, 104));
      UpdateControls();
      return TRUE;
    }
    if (id == 106 && code == BN_CLICKED) {
      // Also stored at once: leaving out the heading row can change a column from text to numbers
      // and swap the visible boxes.
      choices.labelInFirstRow = IsDlgButtonChecked(106) != 0;
      UpdateControls();
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    // Just these three are collected here; the key, the column and the label choice were kept
    // current by OnCommand.
    choices.ascending = IsDlgButtonChecked(100) != 0;
    choices.ignoreCase = IsDlgButtonChecked(102) != 0;
    choices.absoluteValues = IsDlgButtonChecked(107) != 0;
    EndDialog(IDOK);
  }

 private:
  void UpdateControls()
  {
    // The column controls appear for linked data when the key is not fixed.
    const bool linked = !fixed && worksheet && type == 11;
    for (int id : {104, 105, 106}) Show(this, id, linked);
    // Keys 1 to 4 and 10 are treated as text; key 11 depends on the cells, and the column is
    // scanned for that key alone. Vertex count, key 5, shows neither box, and a numeric linked
    // column shows box 107 for absolute values instead of 102 for case.
    const bool text = (type >= 1 && type <= 4) || type == 10 ||
                      (type == 11 && worksheet && ColumnHoldsText(worksheet, choices.dataColumn, choices.labelInFirstRow));
    Show(this, 102, text);
    Show(this, 107, linked && !text);
  }
};

// ---------------------------------------------------------------------------
// Weighted Mean Center (dialog 651)

int g_negativeValues = 0;

class CWeightedMeanCenterDlg : public CLXDialog {
 public:
  CWeightedMeanCenterDlg(CPlotDoc* doc, PlotLayer* layer) : CLXDialog(651, nullptr), layer(layer), m_doc(doc)
  {
    EnsureProgramDialogs();
  }
  // Has two roles: while the dialog is open it is the layer whose worksheet fills the column
  // lists, and after OK with another layer chosen it is the layer that receives the point.
  PlotLayer* layer;
  int pidColumn = 0, dataColumn = 0, flags = 0;
  bool otherLayer = false;
  MARKERBUNDLE symbol{};

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(2192, otherLayer);
    // Each row's item data is used by OnOK as a layer pointer, so the layers must stay in
    // existence while the dialog is open.
    m_doc->GetLayerList().FillLayerCombo(Combo(this, 2194), false, false, true);
    Enable(this, 2194, otherLayer);
    FillCombo(Combo(this, 2199), {"Ignore negative values", "Use absolute values"}, flags & 1);
    LXWksDoc* sheet = layer->GetLinkedWorksheet();
    FillColumnCombo(Combo(this, 2197), sheet);
    FillColumnCombo(Combo(this, 2198), sheet);
    pidColumn = layer->m_idColumn;
    SelectComboColumn(Combo(this, 2197), sheet, &pidColumn);
    int fr, fc, lr, lc;
    // Proposes the first used column for the data, or the one after it when the first holds the
    // PIDs: with data starting at column 1, PID column 1 gives 2, but PID column 3 gives 1. The
    // command opens this dialog after finding a used extent.
    dataColumn = GetUsedExtent(sheet, &fr, &fc, &lr, &lc) && pidColumn == fc ? fc + 1 : fc;
    SelectNumericComboColumn(Combo(this, 2198), sheet, &dataColumn);
    // The Symbol button shows the symbol the point gets.
    m_symbolButton.SubclassSwatch(2196, this, [this](LPDRAWITEMSTRUCT item) {
      DrawSymbolSwatch(item, &symbol, &m_doc->GetFontTable());
    });
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id == 2192) {
      Enable(this, 2194, IsDlgButtonChecked(2192) != 0);
      return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == 2196) {
      EditMarkerAttributes(&symbol, true, 2, this);
      m_symbolButton.Invalidate(FALSE);
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    // The sheet must be taken before layer is replaced below, since the combo columns belong to
    // the source layer's sheet.
    LXWksDoc* sheet = layer->GetLinkedWorksheet();
    const int pid = GetComboColumn(sheet, Combo(this, 2197)), data = GetComboColumn(sheet, Combo(this, 2198));
    // With either column unchosen the dialog stays open and no member is changed.
    if (pid < 0 || data < 0) return;
    pidColumn = pid;
    dataColumn = data;
    flags = Combo(this, 2199)->GetCurSel() == 1 ? 1 : 0;
    otherLayer = IsDlgButtonChecked(2192) != 0;
    if (otherLayer) {
      const int sel = Combo(this, 2194)->GetCurSel();
      // Without a chosen row the option is dropped, and the point goes to the active layer.
      if (sel < 0) otherLayer = false;
      else layer = reinterpret_cast<PlotLayer*>(Combo(this, 2194)->GetItemData(sel));
    }
    EndDialog(IDOK);
  }

 private:
  CPlotDoc* m_doc;
  vkc::CDrawnWnd m_symbolButton;
};

// ---------------------------------------------------------------------------

class CAnalysisDialogCommands : public CCmdTarget {
 public:
  void OnDisperse() { RunDispersePointsCommand(); }
  void OnRearrange() { RunRearrangeTextCommand(); }
  void OnQueryRange() { RunQueryWithinRangeCommand(); }
  void OnWeightedMeanCenter() { RunWeightedMeanCenterCommand(); }
  void OnSortObjects()
  {
    // Without an active layer the command does nothing. Passing the address of commandType lets
    // the dialog start from the last key and store the new one on OK.
    if (PlotLayer* layer = GetCurrentActiveLayer()) RunSortObjectsDialog(layer->GetDisplayList(), &g_sort.commandType, false);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAnalysisDialogCommands, CCmdTarget)
ON_COMMAND(1077, OnDisperse)
ON_COMMAND(1078, OnRearrange)
ON_COMMAND(1122, OnQueryRange)
ON_COMMAND(1209, OnSortObjects)
ON_COMMAND(1267, OnWeightedMeanCenter)
END_MESSAGE_MAP()

CAnalysisDialogCommands g_dialogCommands;

}  // namespace

namespace {

// The dispersal dialogs: their leader line and ends come from the settings
// and go back to them on OK, the options are kept for the session's next
// run, then the work runs.
template <class Dialog, class Options>
bool RunLeaderLineDialog(int lineIndex, int endsIndex, Options* kept, bool (*work)(const Options&))
{
  // Tested before the dialog is built, since both the lead settings and the work concern the
  // current document.
  if (GetCurrentPlotDoc() == nullptr) return false;
  Dialog dlg;
  // Overrides the lead line and ends that came along with the kept options, so the stored settings
  // win.
  ReadLeadSettings(lineIndex, endsIndex, &dlg.options.leadLine, &dlg.options.leadEnds);
  if (dlg.DoModal() != IDOK) return false;
  *kept = dlg.options;
  // Everything is stored before the work starts, so the choices survive even when the work returns
  // false.
  SetDefSetLine(lineIndex, &dlg.options.leadLine);
  SetDefSetLineEnds(endsIndex, &dlg.options.leadEnds);
  return work(dlg.options);
}

}  // namespace

bool RunDispersePointsCommand()
{
  return RunLeaderLineDialog<CDisperseDlg>(DS_dsLeadLine, DS_dsLeadES, &g_disperse, &DispersePoints);
}

bool RunRearrangeTextCommand()
{
  return RunLeaderLineDialog<CDisperseTextDlg>(DS_aatLeadLine, DS_aatLeadES, &g_rearrange, &RearrangeOverlappingText);
}

bool RunQueryWithinRangeCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CQueryWithinRangeDlg dlg;
  // Stored values are checked against the range given here: 0 to 6 matches the seven actions in
  // the combo.
  GetDefSetInt(DS_dfsAction, 0, dlg.action, DSCHECK_GE_LE, 0, 6);
  int mask = 1, flags = 0;
  // Mind the names: DS_dfsFlags stores the object type mask, while DS_dfsMiscFlags stores the two
  // check box bits. The limit 255 is all eight type bits together, and 3 is both boxes.
  GetDefSetInt(DS_dfsFlags, 1, mask, DSCHECK_GE_LE, 0, 255);
  GetDefSetInt(DS_dfsMiscFlags, 0, flags, DSCHECK_GE_LE, 0, 3);
  dlg.typeMask = static_cast<WORD>(mask);
  dlg.flags = static_cast<WORD>(flags);
  // Any stored number is accepted at this point; the demand for a distance above 0 is made when
  // the user presses OK.
  GetDefSetDouble(DS_dfsDist, 10.0, dlg.distance, DSCHECK_ANY, 0, 0);
  GetDefSetLine(DS_dfsLine, &doc->m_defLine, &dlg.line);
  GetDefSetFill(DS_dfsFill, &doc->m_defFill, &dlg.fill);
  GetDefSetMarker(DS_dfsSymbol, &doc->m_defMarker, &dlg.marker);
  // These tables belong to the document and are merely borrowed; unless all three are set, the
  // dialog throws when it opens.
  dlg.lineStyles = &doc->GetLineStyleTable();
  dlg.fillPatterns = &doc->GetFillPatternTable();
  dlg.fonts = &doc->GetFontTable();
  // A negative coordinate system kind means there is no linear unit to name, so the distance is
  // labelled in map units.
  dlg.unitName = doc->GetCoordSystemKind() >= 0 ? GetLinearUnitName(true, doc->GetDistanceUnit()) : "Map Units";
  if (dlg.DoModal() != IDOK) return false;
  SetDefSetInt(DS_dfsAction, dlg.action);
  SetDefSetInt(DS_dfsFlags, dlg.typeMask);
  SetDefSetInt(DS_dfsMiscFlags, dlg.flags);
  SetDefSetDouble(DS_dfsDist, dlg.distance);
  SetDefSetLine(DS_dfsLine, &dlg.line);
  SetDefSetFill(DS_dfsFill, &dlg.fill);
  SetDefSetMarker(DS_dfsSymbol, &dlg.marker);
  QueryRangeArgs args;
  args.action = dlg.action;
  args.typeMask = dlg.typeMask;
  args.flags = dlg.flags;
  args.distance = dlg.distance;
  // The arguments point into the dialog object, which lives until this function returns.
  args.fill = &dlg.fill;
  args.line = &dlg.line;
  args.marker = &dlg.marker;
  return QueryObjectsWithinDistance(args);
}

bool RunSortObjectsDialog(CDisplayList* list, int* type, bool typeFixed)
{
  // The objects to sort come from the caller's list, but the worksheet and ID column come from the
  // active layer, so the list should be that layer's.
  PlotLayer* layer = GetCurrentActiveLayer();
  if (list == nullptr || layer == nullptr) return false;
  CSortObjectsDlg dlg(layer->GetLinkedWorksheet(), *type, typeFixed);
  if (dlg.DoModal() != IDOK) return false;
  // Copied one by one because commandType must be left alone; the key goes back through the type
  // pointer.
  g_sort.ascending = dlg.choices.ascending;
  g_sort.ignoreCase = dlg.choices.ignoreCase;
  g_sort.labelInFirstRow = dlg.choices.labelInFirstRow;
  g_sort.absoluteValues = dlg.choices.absoluteValues;
  g_sort.dataColumn = dlg.choices.dataColumn;
  *type = dlg.type;
  const bool ok = SortObjects(list, dlg.type, dlg.choices.ascending, dlg.choices.ignoreCase, layer->GetLinkedWorksheet(),
                              layer->m_idColumn, dlg.choices.dataColumn, dlg.choices.labelInFirstRow,
                              dlg.choices.absoluteValues);
  // Views are redrawn whatever SortObjects returned, and its result is passed on afterwards.
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->InvalidateViews(nullptr);
  return ok;
}

bool RunWeightedMeanCenterCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  int fr, fc, lr, lc;
  // A missing document, a missing layer and a worksheet without used cells all end in the same
  // message. The layer test must come first, as the second one dereferences it.
  if (layer == nullptr || !GetUsedExtent(layer->GetLinkedWorksheet(), &fr, &fc, &lr, &lc)) {
    ReportError(5233);
    return false;
  }
  CWeightedMeanCenterDlg dlg(doc, layer);
  dlg.flags = g_negativeValues;
  GetDefSetMarker(DS_wmcSymbol, &doc->m_defMarker, &dlg.symbol);
  if (dlg.DoModal() != IDOK) return false;
  g_negativeValues = dlg.flags & 1;
  SetDefSetMarker(DS_wmcSymbol, &dlg.symbol);
  // The target may differ from the active layer, but the column numbers still refer to the active
  // layer's worksheet.
  PlotLayer* target = dlg.otherLayer ? dlg.layer : layer;
  return CreateWeightedMeanCenter(dlg.pidColumn, dlg.dataColumn, dlg.flags, target, &dlg.symbol) != nullptr;
}

void InstallAnalysisDialogCommands()
{
  // Repeated calls add the target just once, so a command is not handled twice. The target is a
  // file-level object because its address stays registered.
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_dialogCommands);
  }
}
