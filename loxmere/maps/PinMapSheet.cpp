// The "Pin Map" property sheet.
#include "maps/PinMapSheet.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/EditPrompts.h"
#include "attributes/MarkerFontEdits.h"
#include "attributes/SamplePainters.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/PinClasses.h"
#include "maps/PinCreation.h"
#include "maps/PinLocations.h"
#include "projection/DatumConverter.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileNameEdit.h"
#include "shell/MapApp.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// These numbers and those in the next two enums have to match the controls of dialog templates
// 540, 541 and 542, since GetDlgItem finds a control by its number alone. Numbers repeat between
// the enums (100 to 120 and others), so an id has meaning only together with its page.
enum : int {
  IDG_FILE = 400, IDG_METHOD = 101, IDG_PROJECTION = 110, IDG_PID = 302, IDG_ATT1 = 111, IDG_ATT2 = 112,
  IDG_LINK = 113, IDG_ATT1COL = 114, IDG_ATT2COL = 115, IDG_LINKCOL = 116, IDG_XLABEL = 105, IDG_YLABEL = 106,
  IDG_X = 107, IDG_Y = 108, IDG_CONDITION = 118, IDG_CONDCOL = 117, IDG_OP = 119, IDG_VALUE = 120,
  IDG_APPEND = 104, IDG_SCALE = 109,
};
// The numbers 109 to 114 form one run: the X and Y labels, their fields and the spins 111 and 114.
// CPinMapLabelsPage::EnableControls switches them as a range, so a control put between them would
// be switched too.
enum : int {
  IDL_SHOW = 100, IDL_COLUMN = 104, IDL_ANGLE = 105, IDL_FONT = 115, IDL_FORMAT = 116, IDL_POSITION = 108,
  IDL_XLABEL = 109, IDL_X = 110, IDL_YLABEL = 112, IDL_Y = 113,
};
// IDC_APPLY is the one entry here that the sheet handles: CPinMapSheet::OnCommand tests for it,
// not the Classes page.
enum : int {
  IDK_PINMETHOD = 118, IDK_CLASSCOL = 109, IDK_SYMBOLCOL = 116, IDK_ANGLEDATA = 133, IDK_ANGLECOL = 132,
  IDK_COUNT = 101, IDK_METHOD = 103, IDK_INCREMENT = 122, IDK_TABLE = 100, IDK_USER = 110, IDK_MIN = 112,
  IDK_MAX = 114, IDK_STATS = 120, IDK_FIXEDANGLE = 127, IDK_FREQUENCY = 125, IDK_LOAD = 130, IDK_SAVE = 131,
  IDK_SAVEWKS = 135, IDC_APPLY = 12321, IDK_INCLABEL = 121, IDK_INCUNIT = 123, IDK_INCSPIN = 124,
  IDK_LIMITS = 129, IDK_CLASSGROUP = 105, IDK_CLASSLABEL = 106, IDK_SYMBOLLABEL = 115, IDK_MINLABEL = 111,
  IDK_MAXLABEL = 113,
};
// The class table's columns.
enum : int { COL_MIN, COL_MAX, COL_PERCENT, COL_COUNT, COL_SYMBOL, COL_SIZE, COL_NAME, COL_TOTAL };
// In the order of the COL_ values, which index both this array and the widths. The first two texts
// also serve as the prompt when OnCellClick asks for a limit.
const char* const kClassColumns[] = {">=Minimum", "<Maximum", "%", "Count", "Symbol", "Size", "Name"};
const int kClassWidths[] = {48, 48, 25, 28, 15, 28, 30};

// The position in each of these lists is the number kept in the record, so reordering a list
// changes the meaning of existing maps and stored defaults. Here the first two entries are the
// ones that need a second column; ShowMethod and Save test for them with <= PINLOC_CITY_STATE.
const char* const kMethods[] = {"Coordinate", "US City and State", "US 5-Digit ZIP Code", "Other Location File"};
const char* const kOperators[] = {"=", "<>", "<", ">", "<=", ">="};
// The labels page tests for "User Defined" by its position, 5, to decide whether the offset fields
// count.
const char* const kPositions[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};
// The positions are compared with PIN_UNIFORM, PIN_NUMERIC_CLASSES, PIN_SYMBOL_COLUMN and
// PIN_TEXT_CLASSES, so list and constants have to change together.
const char* const kPinMethods[] = {"Use uniform symbol", "Bin classes from numeric values in class column",
                                   "Use symbol from symbol column", "Bin classes from string values in class column"};
// CLASS_USER_DEFINED is passed straight to SetCurSel, so that constant has to remain the position
// of "User Defined" here.
const char* const kClassMethods[] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                     "Jenks' Natural breaks"};

// The cast is unchecked, so id has to name a combo box. A missing control gives null, which
// FillColumns and ChosenColumn test for.
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

// A page's up-down controls taken over with their ranges, steps and wrap.
struct SpinSetup {
  // The number of the up-down control in the dialog template, not that of the edit field beside
  // it.
  int id;
  vkc::CSpinDoubleCtrl* spin;
  double lo, hi, step;
  // SPIN_WRAP to go round at the ends of the range, SPIN_CLAMP to stop there.
  int wrap;
};
// Each spin object is a member of the page and takes over the template's control by subclassing
// it, so this has to run once the dialog's controls exist. A spin that already has a window is
// passed over, because a window must not be subclassed twice by the same object.
void SetUpSpins(CWnd* page, std::initializer_list<SpinSetup> spins)
{
  for (const SpinSetup& s : spins)
    if (!s.spin->GetSafeHwnd() && s.spin->SubclassDlgItem(s.id, page)) {
      // Range, step and wrap are in place before Attach is called.
      s.spin->SetRange(s.lo, s.hi, s.step, s.wrap);
      s.spin->Attach();
    }
}

// The four hooks stay null until their setters further down are called, and each use tests for
// that. Without this one, PrepareRecords returns 0 whenever a location file has to be asked for.
PinLocationFileChooser g_locationChooser = nullptr;
// Without it the Projection button does nothing.
PinProjectionChooser g_projectionChooser = nullptr;
// Without it ValidateDataSource accepts the source as soon as PrepareRecords has found usable
// records.
PinProjectionResolver g_projectionResolver = nullptr;
// Without it RunPinMapSheet does not open the sheet for a layer whose worksheet has no rows.
PinDataFileOpener g_dataFileOpener = nullptr;

// The bit is cleared first and then set again if wanted, so the other flags survive: flags 5 with
// flag 4 switched off gives 1, and switched on again gives 5. The cast is needed because the bit
// operations yield an int.
void SetFlag(PinMapData* r, WORD flag, bool on) { r->flags = static_cast<WORD>((r->flags & ~flag) | (on ? flag : 0)); }

// A combo of the worksheet's columns showing column; the column of the
// chosen item, or keep when none is chosen.
void FillColumns(CWnd* page, int id, const std::vector<LayerColumn>& columns, int column)
{
  CComboBox* c = Combo(page, id);
  if (!c)
    return;
  // Emptying the list first lets the same combo be filled again after another data file is opened.
  c->ResetContent();
  int sel = -1;
  // Items go in by the vector's order, and ChosenColumn later uses the item's position as the
  // vector's index. The combo must therefore not sort its items, and no extra item may be put in
  // front.
  for (size_t i = 0; i < columns.size(); ++i) {
    c->AddString(columns[i].label.c_str());
    if (columns[i].column == column)
      sel = static_cast<int>(i);
  }
  // If the column is not in the list, sel is still -1 and the combo shows no choice. The pages'
  // Save methods look for exactly that state and refuse to go on where the column is required.
  c->SetCurSel(sel);
}

// The vector has to be the one the combo was filled from; with a different one the position would
// name another column.
int ChosenColumn(CWnd* page, int id, const std::vector<LayerColumn>& columns, int keep)
{
  CComboBox* c = Combo(page, id);
  const int sel = c ? c->GetCurSel() : -1;
  // A negative position (no combo or no choice) and one past the end of the vector both give keep,
  // so the record's column stays as it was.
  return sel >= 0 && sel < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(sel)].column : keep;
}

// The column if the worksheet has it, else its first one; numeric: the
// first column with numbers unless the column has them.
int FitColumn(const std::vector<LayerColumn>& columns, int column, bool numeric)
{
  // With no columns there is nothing to fit to, and front() and back() below must not be called on
  // an empty vector.
  if (columns.empty())
    return column;
  for (const LayerColumn& c : columns)
    if (c.column == column && (!numeric || c.numeric))
      return column;
  // If no column holds numbers, control falls through to the clamp, so a numeric request can still
  // end in a column without numbers.
  if (numeric)
    for (const LayerColumn& c : columns)
      if (c.numeric)
        return c.column;
  // The nearest end of the list is taken: with columns 2 to 6, column 9 becomes 6 and column 0
  // becomes 2. std::clamp needs its low end not above its high end, so the list has to run in
  // ascending column order.
  return std::clamp(column, columns.front().column, columns.back().column);
}

// Returns the stored default as a value, so it can be used inside an expression or assigned to a
// field that is not an int32_t. Callers that pass DSCHECK_ANY give 0 and 0 for the limits.
int ReadInt(int index, int def, int check, int min, int max)
{
  // Starting from def means the result is def if the call leaves v untouched.
  int32_t v = def;
  GetDefSetInt(index, def, v, check, min, max);
  return v;
}

// A refusal to leave a page: the control gets the focus.
bool Refuse(CWnd* page, int id)
{
  // The return value is always false, so a Save method can set the focus and report the failure in
  // one statement. OnKillActive turns that into FALSE, which keeps the page in front, and
  // SavePages stops there.
  FocusDlgItem(page, id);
  return false;
}

}  // namespace

// ---- General ----------------------------------------------------------------------

CPinMapGeneralPage::CPinMapGeneralPage(CPinMapSheet* sheet) : CPropertyPage(540), m_sheet(sheet) {}

// Defined here, where CFileNameEdit is a complete type, as deleting the object held by m_file
// requires.
CPinMapGeneralPage::~CPinMapGeneralPage() = default;

// Copies the sheet's record into the controls. Nothing goes back until Save, apart from append,
// which is reset at once when there is no placed map.
BOOL CPinMapGeneralPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  PinMapData* r = m_sheet->Edit();
  PlotLayer* layer = m_sheet->Layer();
  // The data file with its Open File button.
  m_file = std::make_unique<CFileNameEdit>();
  CString name = ChartDataFileText(layer).c_str();
  // FALSE gives the exchange the direction from data to controls.
  CDataExchange dx(this, FALSE);
  DDX_FileNameEdit(&dx, IDG_FILE, *m_file, name, FNE_OPENFILE);
  SetDlgItemText(IDG_FILE, name);
  // A value outside the list is shown as the nearest entry, for example 7 as entry 3. The record
  // itself changes only when Save reads the combo back.
  FillComboBox(Combo(this, IDG_METHOD), kMethods, 4, std::clamp(r->locMethod, 0, 3));
  FillComboBox(Combo(this, IDG_OP), kOperators, 6, std::clamp(r->conditionOp, 0, 5));
  FillColumnCombos();
  SetDlgItemText(IDG_VALUE, r->conditionText);
  CheckDlgButton(IDG_ATT1, (r->flags & PIN_ATTRIB1) ? 1 : 0);
  CheckDlgButton(IDG_ATT2, (r->flags & PIN_ATTRIB2) ? 1 : 0);
  CheckDlgButton(IDG_LINK, (r->flags & PIN_HYPERLINK) ? 1 : 0);
  CheckDlgButton(IDG_CONDITION, (r->flags & PIN_CONDITION) ? 1 : 0);
  CPlotDoc* doc = layer->GetDocument();
  // Appending needs a map that is already placed in the document. Without one the box is cleared
  // and disabled, so Save reads it back as 0.
  const bool haveMap = doc && (doc->m_mapFrame.flags & MFF_PLACED);
  if (!haveMap)
    r->append = 0;
  CheckDlgButton(IDG_APPEND, r->append ? 1 : 0);
  GetDlgItem(IDG_APPEND)->EnableWindow(haveMap);
  CheckDlgButton(IDG_SCALE, r->scaleMap ? 1 : 0);
  // Both helpers read the controls rather than the record, so they have to come after the combo
  // and the check boxes have been set.
  ShowMethod();
  EnableChecks();
  return TRUE;
}

// Used when the page opens and again after another data file is chosen. It shows the columns in
// the record, so these have to be fitted to the worksheet beforehand; InitFromLayer and
// TakeNewDataFile do that.
void CPinMapGeneralPage::FillColumnCombos()
{
  PinMapData* r = m_sheet->Edit();
  const auto& columns = m_sheet->Columns();
  FillColumns(this, IDG_PID, columns, m_sheet->PidColumn());
  FillColumns(this, IDG_ATT1COL, columns, r->attrib1Column);
  FillColumns(this, IDG_ATT2COL, columns, r->attrib2Column);
  FillColumns(this, IDG_LINKCOL, columns, r->hyperlinkColumn);
  FillColumns(this, IDG_CONDCOL, columns, r->conditionColumn);
  FillColumns(this, IDG_X, columns, r->xColumn);
  FillColumns(this, IDG_Y, columns, r->yColumn);
}

// If no file is opened, page and record stay as they are. Otherwise TakeNewDataFile has to run
// before the combos are filled, because it renews the column list and fits the record's columns to
// it.
void CPinMapGeneralPage::OnNewDataFile()
{
  PlotLayer* layer = m_sheet->Layer();
  if (!OpenChartDataFile(layer, this))
    return;
  m_sheet->TakeNewDataFile();
  SetDlgItemText(IDG_FILE, ChartDataFileText(layer).c_str());
  FillColumnCombos();
}

void CPinMapGeneralPage::ShowMethod()
{
  // GetCurSel gives -1 when nothing is chosen; max turns that into the first method.
  const int method = std::max(0, Combo(this, IDG_METHOD)->GetCurSel());
  // City and ZIP methods take no projection from the user: PrepareRecords replaces it with a fresh
  // one for them, so the button is disabled.
  GetDlgItem(IDG_PROJECTION)->EnableWindow(method != PINLOC_CITY_STATE && method != PINLOC_ZIP);
  // Methods 2 and 3 share the "Location ID" label, and the X combo then holds the column of those
  // IDs. The ampersand marks the access key.
  const char* xLabel = method == 0 ? "&X coordinate:" : method == 1 ? "C&ity:" : "L&ocation ID:";
  SetDlgItemText(IDG_XLABEL, xLabel);
  SetDlgItemText(IDG_YLABEL, method == 0 ? "&Y coordinate:" : "S&tate:");
  // Coordinates need X and Y, and cities need city and state. ZIP codes and location files use one
  // column, so the second label and combo are hidden, and Save does not ask for a choice there.
  const int show = method <= PINLOC_CITY_STATE ? SW_SHOW : SW_HIDE;
  GetDlgItem(IDG_YLABEL)->ShowWindow(show);
  GetDlgItem(IDG_Y)->ShowWindow(show);
}

// A column combo is usable only while its box is checked. The condition box governs three
// controls: column, operator and value.
void CPinMapGeneralPage::EnableChecks()
{
  GetDlgItem(IDG_ATT1COL)->EnableWindow(IsDlgButtonChecked(IDG_ATT1) != 0);
  GetDlgItem(IDG_ATT2COL)->EnableWindow(IsDlgButtonChecked(IDG_ATT2) != 0);
  GetDlgItem(IDG_LINKCOL)->EnableWindow(IsDlgButtonChecked(IDG_LINK) != 0);
  const bool condition = IsDlgButtonChecked(IDG_CONDITION) != 0;
  for (int id : {IDG_CONDCOL, IDG_OP, IDG_VALUE})
    GetDlgItem(id)->EnableWindow(condition);
}

// Checks the required choices in order and then writes the record. On a refusal the columns, flags
// and condition keep their earlier values; the location method has been stored by then, since the
// test of the Y column reads it.
bool CPinMapGeneralPage::Save()
{
  PinMapData* r = m_sheet->Edit();
  // A page that was never opened has no window and thus no changes, so it counts as saved.
  // SavePages depends on this when the user visits only some of the tabs.
  if (!GetSafeHwnd() || !r)
    return true;
  const auto& columns = m_sheet->Columns();
  r->locMethod = std::max(0, Combo(this, IDG_METHOD)->GetCurSel());
  if (Combo(this, IDG_PID)->GetCurSel() < 0)
    return Refuse(this, IDG_PID);
  if (Combo(this, IDG_X)->GetCurSel() < 0)
    return Refuse(this, IDG_X);
  if (r->locMethod <= PINLOC_CITY_STATE && Combo(this, IDG_Y)->GetCurSel() < 0)
    return Refuse(this, IDG_Y);
  // Each box is paired with the combo that must have a choice while the box is checked. With the
  // box clear, a combo without a choice is accepted and ChosenColumn keeps the record's column.
  const std::pair<int, int> checked[] = {
      {IDG_ATT1, IDG_ATT1COL}, {IDG_ATT2, IDG_ATT2COL}, {IDG_LINK, IDG_LINKCOL}, {IDG_CONDITION, IDG_CONDCOL}};
  for (auto [box, combo] : checked)
    if (IsDlgButtonChecked(box) && Combo(this, combo)->GetCurSel() < 0)
      return Refuse(this, combo);
  // PidColumn() is assigned to here: the ID column belongs to the sheet, not to the record, and
  // reaches the layer for good only through ApplyPinMap.
  m_sheet->PidColumn() = ChosenColumn(this, IDG_PID, columns, m_sheet->PidColumn());
  r->xColumn = ChosenColumn(this, IDG_X, columns, r->xColumn);
  r->yColumn = ChosenColumn(this, IDG_Y, columns, r->yColumn);
  r->attrib1Column = ChosenColumn(this, IDG_ATT1COL, columns, r->attrib1Column);
  r->attrib2Column = ChosenColumn(this, IDG_ATT2COL, columns, r->attrib2Column);
  r->hyperlinkColumn = ChosenColumn(this, IDG_LINKCOL, columns, r->hyperlinkColumn);
  r->conditionColumn = ChosenColumn(this, IDG_CONDCOL, columns, r->conditionColumn);
  r->conditionOp = std::max(0, Combo(this, IDG_OP)->GetCurSel());
  CString text;
  GetDlgItemText(IDG_VALUE, text);
  r->conditionText = text;
  SetFlag(r, PIN_ATTRIB1, IsDlgButtonChecked(IDG_ATT1) != 0);
  SetFlag(r, PIN_ATTRIB2, IsDlgButtonChecked(IDG_ATT2) != 0);
  SetFlag(r, PIN_HYPERLINK, IsDlgButtonChecked(IDG_LINK) != 0);
  SetFlag(r, PIN_CONDITION, IsDlgButtonChecked(IDG_CONDITION) != 0);
  r->append = IsDlgButtonChecked(IDG_APPEND) ? 1 : 0;
  r->scaleMap = IsDlgButtonChecked(IDG_SCALE) ? 1 : 0;
  return true;
}

// Returning FALSE stops the change of tab, with the focus already on the control that Save
// refused.
BOOL CPinMapGeneralPage::OnKillActive() { return Save() ? CPropertyPage::OnKillActive() : FALSE; }

BOOL CPinMapGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The low word of wParam is the control's number, the high word its notification code. Both have
  // to match, because one control sends several codes.
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == IDG_METHOD) {
    ShowMethod();
    return TRUE;
  }
  if (code == BN_CLICKED && (id == IDG_ATT1 || id == IDG_ATT2 || id == IDG_LINK || id == IDG_CONDITION)) {
    EnableChecks();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDG_PROJECTION) {
    OnSetDataSourceProjection();
    return TRUE;
  }
  if (id == IDG_FILE && code == FNEN_OPENFILE) {
    OnNewDataFile();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// The chooser works on copies, so a cancelled dialog leaves the record untouched. The three values
// are written back together once it succeeds.
void CPinMapGeneralPage::OnSetDataSourceProjection()
{
  PinMapData* r = m_sheet->Edit();
  if (!r || !g_projectionChooser)
    return;
  CProjection projection = r->projection;
  int units = r->coordUnits;
  // This choice matters in PrepareRecords, which overwrites the source's datum with the map's as
  // long as flag2 is 0.
  bool datumAssigned = r->flag2 != 0;  // the user assigned the data source's datum
  if (!g_projectionChooser(this, &projection, &units, &datumAssigned))
    return;
  r->projection = projection;
  r->coordUnits = units;
  r->flag2 = datumAssigned ? 1 : 0;
}

// ---- Labels -----------------------------------------------------------------------

CPinMapLabelsPage::CPinMapLabelsPage(CPinMapSheet* sheet) : CPropertyPage(541), m_sheet(sheet) {}

// Copies the record into the controls first and sets up the spins after that. EnableControls comes
// last because it reads the check box and the position combo.
BOOL CPinMapLabelsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  PinMapData* r = m_sheet->Edit();
  CheckDlgButton(IDL_SHOW, (r->flags & PIN_SHOW_LABELS) ? 1 : 0);
  FillColumns(this, IDL_COLUMN, m_sheet->Columns(), r->labelColumn);
  SetDlgItemIntSigned(this, IDL_ANGLE, r->labelAngle);
  FillComboBox(Combo(this, IDL_POSITION), kPositions, 6, CheckedPinOffsetType(r->offsetType));
  SetDlgItemPageLength(this, IDL_X, r->offsetX, 2);
  SetDlgItemPageLength(this, IDL_Y, r->offsetY, 2);
  // the angle wraps round, the offsets stop at their ends
  SetUpSpins(this, {{106, &m_angleSpin, -360, 360, 5, vkc::SPIN_WRAP},
                    {111, &m_xSpin, -10, 10, 0.01, vkc::SPIN_CLAMP},
                    {114, &m_ySpin, -10, 10, 0.01, vkc::SPIN_CLAMP}});
  EnableControls();
  return TRUE;
}

// Runs at opening and after a change of the check box or the position. The offset controls need
// two conditions, labels shown and the position "User Defined".
void CPinMapLabelsPage::EnableControls()
{
  const bool show = IsDlgButtonChecked(IDL_SHOW) != 0;
  for (int id : {IDL_COLUMN, IDL_ANGLE, IDL_FONT, IDL_FORMAT, IDL_POSITION})
    GetDlgItem(id)->EnableWindow(show);
  const bool user = show && Combo(this, IDL_POSITION)->GetCurSel() == 5;
  // The range reaches from the X label, 109, to the second spin, 114, and so includes the spins,
  // which have no names in the enum.
  EnableDlgItemRange(this, IDL_XLABEL, 114, user);
}

// Reads and checks everything into local variables first and then writes the record, so a refused
// angle or offset leaves the record as it was.
bool CPinMapLabelsPage::Save()
{
  PinMapData* r = m_sheet->Edit();
  if (!GetSafeHwnd() || !r)
    return true;
  double angle = 0;
  if (!GetDlgItemDouble(this, IDL_ANGLE, angle, 1, 0, 0))
    return Refuse(this, IDL_ANGLE);
  // The offsets start with the record's values and are written back unchanged unless the fields
  // are read below, so switching to "Left" and later back to "User Defined" does not lose them.
  int x = r->offsetX, y = r->offsetY;
  const int position = std::max(0, Combo(this, IDL_POSITION)->GetCurSel());
  // The fields are checked under the same conditions that enable them. Otherwise the user could be
  // held on the page by a field that cannot be edited.
  if (position == 5 && IsDlgButtonChecked(IDL_SHOW)) {
    if (!GetDlgItemPageLength(this, IDL_X, x, 4, -10000, 10000))
      return Refuse(this, IDL_X);
    if (!GetDlgItemPageLength(this, IDL_Y, y, 4, -10000, 10000))
      return Refuse(this, IDL_Y);
  }
  // Brings the angle into 0 to 359 after dropping its fraction. The remainder keeps the sign of
  // the angle in C++, hence the correction on the next line: -45.7 becomes -45 and then 315, 725
  // becomes 5, and -360 becomes 0.
  const int whole = static_cast<int>(std::trunc(angle)) % 360;
  r->labelAngle = whole < 0 ? whole + 360 : whole;
  r->offsetType = static_cast<WORD>(position);
  r->offsetX = x;
  r->offsetY = y;
  r->labelColumn = ChosenColumn(this, IDL_COLUMN, m_sheet->Columns(), r->labelColumn);
  SetFlag(r, PIN_SHOW_LABELS, IsDlgButtonChecked(IDL_SHOW) != 0);
  // The low four flag bits are dropped at each save and the others kept: 0x0013 becomes 0x0010.
  r->font.flags = static_cast<WORD>(r->font.flags & ~0x000F);
  return true;
}

BOOL CPinMapLabelsPage::OnKillActive() { return Save() ? CPropertyPage::OnKillActive() : FALSE; }

BOOL CPinMapLabelsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // The font and format dialogs below change this working record directly, so their results do not
  // wait for Save. The layer's own data is untouched until the sheet is applied.
  PinMapData* r = m_sheet->Edit();
  if (code == BN_CLICKED && id == IDL_SHOW) {
    EnableControls();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDL_POSITION) {
    EnableControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDL_FONT) {
    EditFontAttributes(&r->font, nullptr, false, false, this);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDL_FORMAT) {
    EditLabelFormat(&r->labelFormat, false, this);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- Classes ----------------------------------------------------------------------

// The class table: each class's marker drawn in its cell, as large as the
// cell's smaller side; the control writes the other texts.
class CPinMapClassesPage::ClassTable : public vkc::CTableCtl {
 public:
  explicit ClassTable(CPinMapClassesPage* owner) : m_owner(owner) {}
  // Returns false for the cells the control is to write itself, and true once a marker has been
  // drawn. The row is checked against the record as well, since the table and the class array are
  // resized at different moments.
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    const PinMapData* r = m_owner->m_sheet->Edit();
    if (column != COL_SYMBOL || !r || row < 0 || row >= r->numClasses)
      return false;
    // The square is centred in the cell. In a cell of 40 by 20 at the origin the side is 20, x is
    // (0 + 40 - 20) / 2 = 10 and y is 0, so the marker fills 10 to 30 across.
    const int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
    const int x = (rect.left + rect.right - side) / 2, y = (rect.top + rect.bottom - side) / 2;
    const RECT square{x, y, x + side, y + side};
    // A layer without a document passes a null font table.
    CPlotDoc* doc = m_owner->m_sheet->Layer()->GetDocument();
    DrawMarkerSample(hdc, square, &r->classes[row].marker, doc ? &doc->GetFontTable() : nullptr);
    return true;
  }

 private:
  // Not owned: the page owns the table, so the pointer stays good as long as the table exists.
  CPinMapClassesPage* m_owner;
};

// The statistics object is created with the page, so the methods can use m_stats without a test.
// Recompute has it filled, ShowPinClassStatistics prints it, and OnIncrementChanged takes the mean
// and the deviation from it.
CPinMapClassesPage::CPinMapClassesPage(CPinMapSheet* sheet)
    : CPropertyPage(542), m_sheet(sheet), m_stats(std::make_unique<DataStatistics>())
{
}

// Has to stay in this source file: ClassTable is defined only here, and deleting the table needs
// the complete type.
CPinMapClassesPage::~CPinMapClassesPage() = default;

// Called by the sheet after another data file is taken, and only while this page has a window. The
// class rows are rewritten too, because the sheet may just have computed them anew.
void CPinMapClassesPage::RefillColumns()
{
  PinMapData* r = m_sheet->Edit();
  const auto& columns = m_sheet->Columns();
  FillColumns(this, IDK_CLASSCOL, columns, r->varColumn);
  FillColumns(this, IDK_SYMBOLCOL, columns, r->symbolColumn);
  FillColumns(this, IDK_ANGLECOL, columns, r->symbolAngleColumn);
  ShowClasses();
}

// Null until OnInitDialog has created the table; the page remains its owner.
vkc::CTableCtl* CPinMapClassesPage::GetClassTable() const { return m_table.get(); }

BOOL CPinMapClassesPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  RECT area{0, 0, 0, 0};
  // The template reserves the table's place with a dummy control. Its rectangle is read in screen
  // coordinates and converted to the page's, and it is destroyed before the table is created under
  // the same number, so that GetDlgItem cannot find the wrong window.
  if (CWnd* placeholder = GetDlgItem(IDK_TABLE)) {
    placeholder->GetWindowRect(&area);
    ScreenToClient(&area);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ClassTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, area, this, IDK_TABLE);
  for (int c = 0; c < COL_TOTAL; ++c)
    m_table->InsertColumn(c, kClassColumns[c], kClassWidths[c]);
  PinMapData* r = m_sheet->Edit();
  const auto& columns = m_sheet->Columns();
  FillComboBox(Combo(this, IDK_PINMETHOD), kPinMethods, 4, std::clamp(r->pinMethod, 0, 3));
  FillComboBox(Combo(this, IDK_METHOD), kClassMethods, 5, std::clamp(r->classMethod, 0, 4));
  FillColumns(this, IDK_CLASSCOL, columns, r->varColumn);
  FillColumns(this, IDK_SYMBOLCOL, columns, r->symbolColumn);
  FillColumns(this, IDK_ANGLECOL, columns, r->symbolAngleColumn);
  CheckDlgButton(IDK_ANGLEDATA, (r->flags & PIN_ANGLE_FROM_COLUMN) ? 1 : 0);
  CheckDlgButton(IDK_USER, (r->flags & PIN_USER_LIMITS) ? 1 : 0);
  // Writing to an edit field sends EN_CHANGE at once, which OnCommand would take for typing and
  // answer by rebuilding the classes. The flag holds that back for the two fields that react to
  // it.
  m_quietFields = true;
  SetDlgItemInt(IDK_COUNT, r->numClasses);
  SetDlgItemDouble(this, IDK_INCREMENT, "%.2lf", r->sdIncrement);
  m_quietFields = false;
  // The limits come from the sheet, not from the record. These fields react to losing the focus
  // and not to a change of text, so they need no quiet flag.
  SetDlgItemDouble(this, IDK_MIN, "%.14lG", m_sheet->userMin);
  SetDlgItemDouble(this, IDK_MAX, "%.14lG", m_sheet->userMax);
  SetDlgItemIntSigned(this, IDK_FIXEDANGLE, r->symbolAngle);
  SetDlgItemInt(IDK_FREQUENCY, static_cast<UINT>(std::clamp(r->frequency, 1, 100)));
  // the angle wraps round, the counts and the increment stop at their ends
  SetUpSpins(this, {{102, &m_countSpin, 1, 100, 1, vkc::SPIN_CLAMP},
                    {IDK_INCSPIN, &m_incrementSpin, 0.1, 100, 0.1, vkc::SPIN_CLAMP},
                    {128, &m_angleSpin, -360, 360, 5, vkc::SPIN_WRAP},
                    {126, &m_frequencySpin, 1, 100, 1, vkc::SPIN_CLAMP}});
  EnableControls();
  // Recompute throws when numeric classes have no class array, so that is tested here. It fills
  // m_stats, which are new and empty each time the page object is made.
  if (r->pinMethod == PIN_NUMERIC_CLASSES && r->classes)
    Recompute(false, true, false);
  else
    ShowPinClassStatistics();
  ShowClasses();
  return TRUE;
}

// Reads the method from the combo, not from the record, so the two may differ while the page is
// being edited. The limit fields need both the numeric method and the checked box.
void CPinMapClassesPage::EnableControls()
{
  const int method = std::max(0, Combo(this, IDK_PINMETHOD)->GetCurSel());
  // Skips a control that the template lacks, so one missing label does not stop the rest.
  const auto enable = [this](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  for (int id : {IDK_SYMBOLLABEL, IDK_SYMBOLCOL})
    enable(id, method == PIN_SYMBOL_COLUMN);
  for (int id : {IDK_CLASSGROUP, IDK_CLASSLABEL, IDK_CLASSCOL})
    enable(id, method == PIN_NUMERIC_CLASSES || method == PIN_TEXT_CLASSES);
  for (int id : {IDK_LIMITS, IDK_USER, IDK_COUNT, IDK_METHOD, IDK_LOAD, IDK_SAVE})
    enable(id, method == PIN_NUMERIC_CLASSES);
  const bool user = method == PIN_NUMERIC_CLASSES && IsDlgButtonChecked(IDK_USER);
  for (int id : {IDK_MINLABEL, IDK_MIN, IDK_MAXLABEL, IDK_MAX})
    enable(id, user);
  enable(IDK_ANGLECOL, IsDlgButtonChecked(IDK_ANGLEDATA) != 0);
}

// For texts the program writes itself, which must not count as typing. The old state of the flag
// is put back rather than false, so a call made while the flag is already set does not end the
// quiet too early.
void CPinMapClassesPage::SetFieldQuietly(int id, const char* text)
{
  const bool was = m_quietFields;
  m_quietFields = true;
  SetDlgItemText(id, text);
  m_quietFields = was;
}

// Equal intervals: the last interval width in the disabled increment field;
// standard deviation: the increment with its unit and spin; otherwise the
// increment fields hidden.
void CPinMapClassesPage::ShowIncrementFields(int classMethod, bool enable)
{
  const PinMapData* r = m_sheet->Edit();
  // Any other method, including the -1 that callers pass to mean "none", makes both false and
  // hides all four controls.
  const bool intervals = classMethod == CLASS_EQUAL_INTERVALS, sd = classMethod == CLASS_STD_DEVIATION;
  for (int id : {IDK_INCLABEL, IDK_INCREMENT, IDK_INCUNIT, IDK_INCSPIN}) {
    CWnd* w = GetDlgItem(id);
    if (!w)
      continue;
    const bool shown = sd || (intervals && (id == IDK_INCLABEL || id == IDK_INCREMENT));
    w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    // With equal intervals the width is a result, so its field is shown but disabled. Only the
    // standard deviation's increment can be typed.
    w->EnableWindow(shown && sd && enable);
  }
  if (intervals)
    SetFieldQuietly(IDK_INCREMENT, lxwin::CrtFormat("%lf", m_interval).c_str());
  else if (sd && r)
    SetFieldQuietly(IDK_INCREMENT, lxwin::CrtFormat("%.2lf", r->sdIncrement).c_str());
}

// Depends on what Recompute last left in m_stats and m_interval; nothing is calculated here. For
// the other pin methods the text stays empty, which clears figures left from numeric classes.
void CPinMapClassesPage::ShowPinClassStatistics()
{
  const PinMapData* r = m_sheet->Edit();
  if (!GetSafeHwnd() || !r)
    return;
  const bool numeric = r->pinMethod == PIN_NUMERIC_CLASSES;
  ShowIncrementFields(numeric ? r->classMethod : -1, numeric);
  std::string text;
  if (numeric)
    FormatStatisticsText(*m_stats, nullptr, &text);
  SetDlgItemText(IDK_STATS, text.c_str());
}

// Classifies the data again for the record as it now stands. The flag silent leaves the count
// field and the statistics alone, adjust is handed on to ClassifyPinMap, and quiet makes the run
// non-interactive and holds back report 5098. The table is rewritten in either case.
bool CPinMapClassesPage::Recompute(bool silent, bool adjust, bool quiet)
{
  PinMapData* r = m_sheet->Edit();
  if (!r)
    return false;
  PlotLayer* layer = m_sheet->Layer();
  CWksDoc* data = layer->GetLinkedWorksheet();
  // These two methods have a single class, and its count is the number of records PrepareRecords
  // accepts. With a location file that call can open the chooser, so this branch may show a
  // dialog.
  if (r->pinMethod == PIN_UNIFORM || r->pinMethod == PIN_SYMBOL_COLUMN) {
    if (!r->classes)
      InitPinClasses(data, r, 1, false);
    r->classes[0].count = m_sheet->PrepareRecords();
    ShowClasses();
    return true;
  }
  // Text classes are built by InitPinClasses alone, so there is nothing to classify here and the
  // table is left as it is.
  if (r->pinMethod == PIN_TEXT_CLASSES)
    return true;
  if (!r->classes) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Without the user's limits the whole range of a double is passed, which excludes no finite
  // value.
  const bool user = (r->flags & PIN_USER_LIMITS) != 0;
  const double lo = user ? m_sheet->userMin : -DBL_MAX, hi = user ? m_sheet->userMax : DBL_MAX;
  // The layer still has its old ID column, while the sheet may have another that is not applied
  // yet. The sheet's column is lent to the layer for the calculation, and the old one has to be
  // put back before returning, or a cancelled sheet would leave the layer changed.
  const int oldId = layer->m_idColumn;
  layer->m_idColumn = m_sheet->PidColumn();
  // The previous value is restored, not 0, so a run that was non-interactive from the start stays
  // so.
  const int saved = g_nonInteractive;
  if (quiet)
    g_nonInteractive = 1;
  // Begins with the last width, so the value is defined even if ClassifyPinMap does not set it. It
  // is kept for equal intervals only, the one method whose width is shown.
  double interval = m_interval;
  const bool found = ClassifyPinMap(layer, data, r, lo, hi, adjust, m_stats.get(), &interval);
  g_nonInteractive = saved;
  if (r->classMethod == CLASS_EQUAL_INTERVALS)
    m_interval = interval;
  if (!found && r->classMethod == CLASS_USER_DEFINED && !adjust && !quiet) {
    // The column letters are made while the sheet's ID column is still lent to the layer, so this
    // has to stay ahead of the line that restores it.
    const std::string letters = MakeLayerValueSource(layer, layer->m_idColumn, r->varColumn)->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  layer->m_idColumn = oldId;
  if (!silent && GetSafeHwnd()) {
    // The record's count is the one to show after classification. It is written quietly, or the
    // change would arrive in OnNumberChanged as if it had been typed.
    SetFieldQuietly(IDK_COUNT, lxwin::CrtFormat("%d", static_cast<int>(r->numClasses)).c_str());
    ShowPinClassStatistics();
  }
  ShowClasses();
  return found;
}

// Starts the classes afresh for a new pin method or a new text column. Despite the count of 1
// passed to it, InitPinClasses can leave more classes for text values, which is why the field then
// shows numClasses.
void CPinMapClassesPage::ResetToSingleClass()
{
  PinMapData* r = m_sheet->Edit();
  if (!r)
    return;
  r->classMethod = CLASS_USER_DEFINED;
  CWksDoc* data = m_sheet->Layer()->GetLinkedWorksheet();
  InitPinClasses(data, r, 1, r->pinMethod == PIN_NUMERIC_CLASSES);
  // Same rule as in Recompute: the single class counts the accepted records. It must follow
  // InitPinClasses, which provides classes[0].
  if (r->pinMethod == PIN_UNIFORM || r->pinMethod == PIN_SYMBOL_COLUMN)
    r->classes[0].count = m_sheet->PrepareRecords();
  if (GetSafeHwnd()) {
    // The -1 hides the increment fields, whatever class method was shown before.
    ShowIncrementFields(-1, false);
    Combo(this, IDK_METHOD)->SetCurSel(CLASS_USER_DEFINED);
    const int shown = r->pinMethod == PIN_TEXT_CLASSES ? static_cast<int>(r->numClasses) : 1;
    SetFieldQuietly(IDK_COUNT, lxwin::CrtFormat("%d", shown).c_str());
  }
  ShowClasses();
}

// The record gets the new method first, because the helpers called here read it from there. The
// old statistics are cleared or shown first, and then the classes are rebuilt for the new method.
void CPinMapClassesPage::OnPinMethodChanged()
{
  PinMapData* r = m_sheet->Edit();
  r->pinMethod = std::max(0, Combo(this, IDK_PINMETHOD)->GetCurSel());
  EnableControls();
  ShowPinClassStatistics();
  if (r->pinMethod != PIN_NUMERIC_CLASSES)
    ResetToSingleClass();
  else
    Recompute(false, true, false);
}

// The number of classes typed: 1 to 100 (text classes: more than one); a
// wrong entry is reported and the field set to 1.
void CPinMapClassesPage::OnNumberChanged()
{
  PinMapData* r = m_sheet->Edit();
  CString text;
  GetDlgItemText(IDK_COUNT, text);
  std::string typed = static_cast<const char*>(text);
  // Trims both ends. For a text of blanks alone find_first_not_of gives npos, so all of it is
  // erased; the second search then also gives npos, and npos + 1 is 0, which erases nothing from
  // the empty string.
  typed.erase(0, typed.find_first_not_of(" \t"));
  typed.erase(typed.find_last_not_of(" \t") + 1);
  if (typed.empty())
    return;  // still being typed
  char* end = nullptr;
  long n = std::strtol(typed.c_str(), &end, 10);
  // The whole text has to be a number: "12" passes, while "12a" fails because end stops at the
  // "a".
  const bool good = end && *end == 0 && (r->pinMethod == PIN_TEXT_CLASSES ? n > 1 : (n >= 1 && n <= 100));
  if (!good) {
    dlghelp::ReportCheckFailure(4, 1, 100, this, IDK_COUNT);
    // Written quietly, since an ordinary write would call this method again from within itself.
    SetFieldQuietly(IDK_COUNT, "1");
    n = 1;
  }
  // An unchanged count ends here, so limits, names and markers already edited are not rebuilt.
  if (n == r->numClasses)
    return;
  InitPinClasses(m_sheet->Layer()->GetLinkedWorksheet(), r, static_cast<int>(n), r->pinMethod != PIN_TEXT_CLASSES);
  // Here adjust is false, unlike the page's other calls. That is what allows Recompute to send
  // report 5098 for user-defined classes.
  if (r->pinMethod == PIN_NUMERIC_CLASSES)
    Recompute(false, false, false);
  ShowClasses();
}

// A standard-deviation increment typed: fitted over the classes' range to at
// most 100 classes, the classes rebuilt for it around the mean.
void CPinMapClassesPage::OnIncrementChanged()
{
  PinMapData* r = m_sheet->Edit();
  // The fitting needs existing classes for the range and statistics with at least one active value
  // for the mean and deviation. Without them the typed number waits in its field until Save reads
  // it.
  if (r->pinMethod != PIN_NUMERIC_CLASSES || r->classMethod != CLASS_STD_DEVIATION || !r->classes ||
      r->numClasses < 1 || m_stats->active <= 0)
    return;
  CString text;
  GetDlgItemText(IDK_INCREMENT, text);
  double increment = 0;
  // Half-typed, unreadable, zero or negative input is passed over without a message, because this
  // runs at each keystroke. Save does the reporting check.
  if (!dlghelp::ScanNumber(text, increment) || increment <= 0)
    return;
  double factor = increment;
  // The range from the first class's lower limit to the last one's upper limit has to be read
  // before the classes are rebuilt below.
  const double lo = r->classes[0].min, hi = r->classes[r->numClasses - 1].max;
  // The factor goes in as typed and may come back changed; the return value is the number of
  // classes to make.
  const int count = AdjustLevelInterval(false, &factor, lo, hi, m_stats->stdDev, m_stats->mean, true);
  // For a moment the first class spans the whole range, because RefillIntervals passes
  // classes[0].min and classes[0].max to BuildIntervalClasses as the range to divide.
  r->classes[0].max = hi;
  r->sdIncrement = factor;
  // The field is rewritten only if the increment had to be changed, so a number that fits stays
  // just as the user typed it.
  if (factor != increment)
    SetFieldQuietly(IDK_INCREMENT, lxwin::CrtFormat("%.2lf", factor).c_str());
  SetFieldQuietly(IDK_COUNT, lxwin::CrtFormat("%d", std::max(1, count)).c_str());
  InitPinClasses(m_sheet->Layer()->GetLinkedWorksheet(), r, std::max(1, count), true);
  RefillIntervals();
}

// Expects the first class to hold the whole range on entry. The counting comes after the user's
// limits are put on the outer classes, because those limits decide which values belong there.
void CPinMapClassesPage::RefillIntervals()
{
  PinMapData* r = m_sheet->Edit();
  // 1087 is the pin map's type number.
  BuildIntervalClasses(1087, r->classes, r->numClasses, r->sdIncrement, r->classes[0].min, r->classes[0].max, *m_stats);
  if (r->flags & PIN_USER_LIMITS) {
    r->classes[0].min = m_sheet->userMin;
    r->classes[r->numClasses - 1].max = m_sheet->userMax;
  }
  CountMembers();
  ShowClasses();
}

// Moves the choice into the record and, when it is switched on, puts the sheet's limits on the
// outer classes. When it is switched off, Recompute passes the full range instead. That run is
// quiet, so ClassifyPinMap works as in a non-interactive session.
void CPinMapClassesPage::OnUserLimitsChanged()
{
  PinMapData* r = m_sheet->Edit();
  const bool user = IsDlgButtonChecked(IDK_USER) != 0;
  SetFlag(r, PIN_USER_LIMITS, user);
  if (user && r->classes && r->numClasses > 0) {
    r->classes[0].min = m_sheet->userMin;
    r->classes[r->numClasses - 1].max = m_sheet->userMax;
  }
  EnableControls();
  if (r->pinMethod == PIN_NUMERIC_CLASSES && r->classes)
    Recompute(false, true, true);
}

// Serves both limit fields, with id telling which. Text that is not a number changes nothing.
void CPinMapClassesPage::OnLimitEdited(int id)
{
  PinMapData* r = m_sheet->Edit();
  CString text;
  GetDlgItemText(id, text);
  double value = 0;
  if (!dlghelp::ScanNumber(text, value))
    return;
  (id == IDK_MIN ? m_sheet->userMin : m_sheet->userMax) = value;
  // The conditional expression yields the field itself, so the value is assigned to the lower
  // limit of the first class or the upper limit of the last.
  if ((r->flags & PIN_USER_LIMITS) && r->classes && r->numClasses > 0)
    (id == IDK_MIN ? r->classes[0].min : r->classes[r->numClasses - 1].max) = value;
  if (r->pinMethod == PIN_NUMERIC_CLASSES && r->classes)
    Recompute(false, true, true);
}

// Rewrites the whole table from the record, and is therefore called after every change to the
// classes. Other methods may call it before the page is opened, when there is no table yet.
void CPinMapClassesPage::ShowClasses()
{
  if (!m_table)
    return;
  const PinMapData* r = m_sheet->Edit();
  const int n = r ? r->numClasses : 0;
  // Sizes are kept in thousandths of an inch. A marker of size 200 shows as 200 * 0.001 = "0.20
  // in", or as 200 * 0.00254 = 0.508, "0.51 cm".
  const bool cm = g_pageUnits == 2;
  m_table->SetRowCount(n);
  for (int i = 0; i < n; ++i) {
    const MarkerClass& c = r->classes[i];
    m_table->SetCellText(i, COL_MIN, lxwin::CrtFormat("%.14lG", c.min).c_str());
    m_table->SetCellText(i, COL_MAX, lxwin::CrtFormat("%.14lG", c.max).c_str());
    m_table->SetCellText(i, COL_PERCENT, lxwin::CrtFormat("%.1lf", c.percentage).c_str());
    m_table->SetCellText(i, COL_COUNT, lxwin::CrtFormat("%d", c.count).c_str());
    // Left empty because ClassTable::DrawCell paints the marker there.
    m_table->SetCellText(i, COL_SYMBOL, "");
    m_table->SetCellText(i, COL_SIZE, cm ? lxwin::CrtFormat("%.2lf cm", c.marker.size * 0.00254).c_str()
                                         : lxwin::CrtFormat("%.2lf in", c.marker.size * 0.001).c_str());
    // One byte longer than the name's field and filled with zeros, so the copy ends with a zero
    // even if the name takes up the whole field.
    char name[sizeof c.name + 1] = {};
    std::memcpy(name, c.name, sizeof c.name);
    m_table->SetCellText(i, COL_NAME, name);
  }
  // A new marker does not alter the text of its cell, which is always empty, so the rows are
  // redrawn explicitly.
  m_table->RedrawRows(-1);
}

// Counts the values in the classes as they are, without moving a limit. Used after limits were set
// by hand, loaded or built from intervals, with the same lower and upper bounds that Recompute
// uses.
void CPinMapClassesPage::CountMembers()
{
  PinMapData* r = m_sheet->Edit();
  const bool user = (r->flags & PIN_USER_LIMITS) != 0;
  CountPinClassMembers(m_sheet->Layer()->GetLinkedWorksheet(), user ? m_sheet->userMin : -DBL_MAX,
                       user ? m_sheet->userMax : DBL_MAX, r);
}

// A case that changed the class breaks out of the switch and reaches ShowClasses; a cancelled or
// refused edit returns and leaves the table alone.
void CPinMapClassesPage::OnCellClick(int row, int column)
{
  PinMapData* r = m_sheet->Edit();
  if (!r || row < 0 || row >= r->numClasses || column < 0 || column >= COL_TOTAL)
    return;
  MarkerClass& c = r->classes[row];
  switch (column) {
    case COL_MIN:
    case COL_MAX: {
      // Only numeric classes have limits that mean anything, so a click here does nothing for the
      // other methods.
      if (r->pinMethod != PIN_NUMERIC_CLASSES)
        return;
      double value = column == COL_MIN ? c.min : c.max;
      const double old = value;
      if (!PromptForValue("Class Limit", kClassColumns[column], value, this) || value == old)
        return;
      // Limits set by hand no longer follow any formula, so the method becomes "User Defined".
      // Otherwise the next calculation would use the old method.
      r->classMethod = CLASS_USER_DEFINED;
      if (GetSafeHwnd())
        Combo(this, IDK_METHOD)->SetCurSel(CLASS_USER_DEFINED);
      const bool user = (r->flags & PIN_USER_LIMITS) != 0;
      if (column == COL_MIN) {
        c.min = value;
        // Neighbouring classes share a limit, so both sides are moved to avoid a gap or an
        // overlap: with 0 to 10 and 10 to 20, a new minimum of 12 in the second row gives 0 to 12
        // and 12 to 20. At the ends of the table there is no neighbour, and the sheet's user limit
        // follows instead if it is in force.
        if (row > 0) {
          r->classes[row - 1].max = value;
        } else if (user) {
          m_sheet->userMin = value;
          SetDlgItemDouble(this, IDK_MIN, "%.14lG", value);
        }
      } else {
        c.max = value;
        if (row + 1 < r->numClasses) {
          r->classes[row + 1].min = value;
        } else if (user) {
          m_sheet->userMax = value;
          SetDlgItemDouble(this, IDK_MAX, "%.14lG", value);
        }
      }
      // The members are counted again but not reclassified, which leaves the limit just entered in
      // place.
      CountMembers();
      break;
    }
    // Percentage and count are results of the classification, so a click is answered with a
    // message.
    case COL_PERCENT:
    case COL_COUNT:
      SET_ERRLOC();
      ReportError(5059);
      return;
    case COL_SYMBOL:
    case COL_SIZE:
      if (!EditMarkerAttributes(&c.marker, true, 2, this))
        return;
      break;
    case COL_NAME: {
      CEditStrDlg dialog(this);
      dialog.m_prompt = "Edit Name";
      char name[sizeof c.name + 1] = {};
      std::memcpy(name, c.name, sizeof c.name);
      dialog.m_name = name;
      dialog.m_maxLength = 31;
      if (dialog.DoModal() != IDOK || strcasecmp(dialog.m_name, name) == 0)
        return;
      // strncpy writes no terminator after a full 31 characters, so the bytes behind them have to
      // be zero already.
      std::memset(c.name, 0, sizeof c.name);
      std::strncpy(c.name, dialog.m_name, 31);
      break;
    }
    default:
      return;
  }
  ShowClasses();
}

// Replaces the classes by those of a class file and returns false, with the record's classes
// unchanged, if the method is not numeric or nothing was read. A null name is what the Load button
// passes.
bool CPinMapClassesPage::LoadClasses(const char* fileName)
{
  PinMapData* r = m_sheet->Edit();
  // The choice in the combo may not be saved yet, so it is taken over first and then tested.
  if (r && GetSafeHwnd())
    r->pinMethod = std::max(0, Combo(this, IDK_PINMETHOD)->GetCurSel());
  if (!r || r->pinMethod != PIN_NUMERIC_CLASSES)
    return false;
  void* loaded = nullptr;
  const int n = LoadClassFile(this, fileName, 3, nullptr, &loaded);
  if (n < 1 || !loaded)
    return false;
  auto* classes = static_cast<MarkerClass*>(loaded);
  // The lead values are not taken from the file, so they are put aside before AllocClasses renews
  // the array and then given back by position. With 3 old classes and 5 loaded ones, rows 0 to 2
  // get their values back and rows 3 and 4 get 0.
  std::vector<WORD> leads;
  for (int i = 0; i < r->numClasses; ++i)
    leads.push_back(r->classes[i].lead);
  r->AllocClasses(n);
  for (int i = 0; i < r->numClasses; ++i) {
    MarkerClass& c = r->classes[i];
    const MarkerClass& from = classes[i];
    c.lead = i < static_cast<int>(leads.size()) ? leads[static_cast<size_t>(i)] : 0;
    c.min = from.min;
    c.max = from.max;
    // The marker is copied by its fields, since the loaded table is freed below and the record has
    // to keep its own copy.
    c.marker.CopyFields(from.marker);
    std::memcpy(c.name, from.name, sizeof c.name);
    // Ends the name even if the one in the file fills the whole field.
    c.name[sizeof c.name - 1] = 0;
  }
  // Has to follow the copying loop, with the same kind and count the table was loaded with.
  FreeClassFileTable(3, loaded, n);
  // The limits come from the file and not from a formula, so they count as user-defined.
  r->classMethod = CLASS_USER_DEFINED;
  if (GetSafeHwnd()) {
    Combo(this, IDK_METHOD)->SetCurSel(CLASS_USER_DEFINED);
    // The record has its new count before the field is written, so the change this raises finds
    // the same number in OnNumberChanged and rebuilds nothing.
    SetDlgItemInt(IDK_COUNT, static_cast<UINT>(r->numClasses));
  }
  CountMembers();
  ShowClasses();
  return true;
}

// Gives false without a record or classes; the && chain then never reaches SaveClassFile.
bool CPinMapClassesPage::SaveClasses(const char* fileName)
{
  const PinMapData* r = m_sheet->Edit();
  // A named file is written as named; without a name the save dialog asks.
  const bool named = fileName && *fileName;
  return r && r->classes && SaveClassFile(this, 3, r->classes, r->numClasses, fileName, named, nullptr);
}

// Clicks in the class table arrive as notifications. ClassTableClick recognises them and fills in
// row and column; anything else goes on to the base class.
BOOL CPinMapClassesPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  int row = 0, column = 0;
  UINT keys = 0;
  if (ClassTableClick(lParam, IDK_TABLE, &row, &column, &keys)) {
    OnCellClick(row, column);
    *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Checks the fields that matter for the chosen method, writes the record and then has the sheet
// compute the classes from it. The computation must come last, because ComputeClasses reads
// method, column, flags and increment from the record.
bool CPinMapClassesPage::Save()
{
  PinMapData* r = m_sheet->Edit();
  if (!GetSafeHwnd() || !r)
    return true;
  const auto& columns = m_sheet->Columns();
  const int method = std::max(0, Combo(this, IDK_PINMETHOD)->GetCurSel());
  // The values start with the record's own where a field may go unread, so a disabled count or
  // increment does not lose its setting.
  double count = r->numClasses, angle = 0, frequency = 1, increment = r->sdIncrement;
  if (method == PIN_NUMERIC_CLASSES && !GetDlgItemDouble(this, IDK_COUNT, count, 4, 1, 100))
    return Refuse(this, IDK_COUNT);
  if (!GetDlgItemDouble(this, IDK_FIXEDANGLE, angle, 1, 0, 0))
    return Refuse(this, IDK_FIXEDANGLE);
  if (!GetDlgItemDouble(this, IDK_FREQUENCY, frequency, 4, 1, 100))
    return Refuse(this, IDK_FREQUENCY);
  const int classMethod = std::max(0, Combo(this, IDK_METHOD)->GetCurSel());
  // The increment field is used only by the standard deviation; with equal intervals it shows a
  // calculated width, which must not be stored as sdIncrement.
  if (method == PIN_NUMERIC_CLASSES && classMethod == CLASS_STD_DEVIATION &&
      !GetDlgItemDouble(this, IDK_INCREMENT, increment, 4, 0.1, 100))
    return Refuse(this, IDK_INCREMENT);
  const bool user = IsDlgButtonChecked(IDK_USER) != 0;
  if (method == PIN_NUMERIC_CLASSES && user) {
    double lo = 0, hi = 0;
    if (!GetDlgItemDouble(this, IDK_MIN, lo, 1, 0, 0))
      return Refuse(this, IDK_MIN);
    if (!GetDlgItemDouble(this, IDK_MAX, hi, 1, 0, 0))
      return Refuse(this, IDK_MAX);
    // Stored as a pair once both fields are read, so a bad maximum does not leave a new minimum
    // with an old maximum.
    m_sheet->userMin = lo;
    m_sheet->userMax = hi;
  }
  if (method == PIN_SYMBOL_COLUMN && Combo(this, IDK_SYMBOLCOL)->GetCurSel() < 0)
    return Refuse(this, IDK_SYMBOLCOL);
  if (IsDlgButtonChecked(IDK_ANGLEDATA) && Combo(this, IDK_ANGLECOL)->GetCurSel() < 0)
    return Refuse(this, IDK_ANGLECOL);
  // Brought into 0 to 359 as on the Labels page: -90 becomes 270 and 450 becomes 90.
  const int whole = static_cast<int>(std::trunc(angle)) % 360;
  r->symbolAngle = whole < 0 ? whole + 360 : whole;
  r->frequency = static_cast<int>(frequency);
  r->pinMethod = method;
  r->classMethod = classMethod;
  r->sdIncrement = increment;
  r->varColumn = ChosenColumn(this, IDK_CLASSCOL, columns, r->varColumn);
  r->symbolColumn = ChosenColumn(this, IDK_SYMBOLCOL, columns, r->symbolColumn);
  r->symbolAngleColumn = ChosenColumn(this, IDK_ANGLECOL, columns, r->symbolAngleColumn);
  SetFlag(r, PIN_ANGLE_FROM_COLUMN, IsDlgButtonChecked(IDK_ANGLEDATA) != 0);
  // The flag is dropped for the other methods even if the box is still checked, since the limits
  // apply to numeric classes alone.
  SetFlag(r, PIN_USER_LIMITS, method == PIN_NUMERIC_CLASSES && user);
  // The other methods ask for one class; text classes can end up with more, as InitPinClasses sets
  // their number.
  const int wanted = method == PIN_NUMERIC_CLASSES ? static_cast<int>(count) : 1;
  if (!m_sheet->ComputeClasses(false, wanted))
    return Refuse(this, IDK_MAX);
  ShowClasses();
  // Only limits set by hand are validated, and only from two classes up. Without user limits the
  // outer limits of the classes themselves are used as the bounds.
  if (method == PIN_NUMERIC_CLASSES && classMethod == CLASS_USER_DEFINED && r->numClasses >= 2 &&
      !ValidatePinClasses(*r, user ? m_sheet->userMin : r->classes[0].min,
                          user ? m_sheet->userMax : r->classes[r->numClasses - 1].max))
    return false;
  return true;
}

BOOL CPinMapClassesPage::OnKillActive() { return Save() ? CPropertyPage::OnKillActive() : FALSE; }

BOOL CPinMapClassesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  PinMapData* r = m_sheet->Edit();
  // Tested without r because EnableControls reads nothing but the controls. The branches that
  // change the record test it first.
  if (code == BN_CLICKED && id == IDK_ANGLEDATA) {
    EnableControls();
    return TRUE;
  }
  if (r && code == CBN_SELCHANGE && id == IDK_PINMETHOD) {
    OnPinMethodChanged();
    return TRUE;
  }
  if (r && code == CBN_SELCHANGE && id == IDK_METHOD) {
    r->classMethod = std::max(0, Combo(this, IDK_METHOD)->GetCurSel());
    if (r->pinMethod == PIN_NUMERIC_CLASSES && r->classes)
      Recompute(false, true, false);
    return TRUE;
  }
  if (r && code == CBN_SELCHANGE && id == IDK_CLASSCOL) {
    r->varColumn = ChosenColumn(this, IDK_CLASSCOL, m_sheet->Columns(), r->varColumn);
    // Text classes come from the values of the column, so a new column means building them afresh.
    // The others keep their classes and are calculated again.
    if (r->pinMethod == PIN_TEXT_CLASSES)
      ResetToSingleClass();
    else if (r->classes)
      Recompute(false, true, false);
    return TRUE;
  }
  // The flag tells the user's typing from the program's own writes, which SetFieldQuietly marks.
  if (r && code == EN_CHANGE && id == IDK_COUNT && !m_quietFields) {
    OnNumberChanged();
    return TRUE;
  }
  if (r && code == EN_CHANGE && id == IDK_INCREMENT && !m_quietFields) {
    OnIncrementChanged();
    return TRUE;
  }
  if (r && code == BN_CLICKED && id == IDK_USER) {
    OnUserLimitsChanged();
    return TRUE;
  }
  // The limits are taken when the focus leaves the field, so a half-typed number does not set off
  // a calculation at each key.
  if (r && code == EN_KILLFOCUS && (id == IDK_MIN || id == IDK_MAX)) {
    OnLimitEdited(id);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDK_LOAD) {
    LoadClasses(nullptr);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDK_SAVE) {
    SaveClasses(nullptr);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDK_SAVEWKS) {
    const PinMapData* r = m_sheet->Edit();
    std::string path;
    if (r && r->classes)
      SaveClassTableToWorksheet(MAP_PIN, r->classes, r->numClasses, &path, this);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet --------------------------------------------------------------------

CPinMapSheet::CPinMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Pin Map", parent), m_layer(layer), m_general(this), m_labels(this), m_classes(this)
{
  // Clearing this flag leaves the sheet without a Help button.
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  // The order of the calls is the order of the tabs. The pages are members of the sheet, so they
  // exist as long as it does and are not deleted separately.
  AddPage(&m_general);
  AddPage(&m_labels);
  AddPage(&m_classes);
}

CPinMapSheet::~CPinMapSheet() = default;

// Opens the step that the changes of one application are recorded in. RunPinMapSheet calls it
// before RecordClassesForUndo, so the old classes fall into that step.
void CPinMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CPinMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Builds the working record from one of two sources. A layer that already has a pin map is copied
// and the arguments are not used; otherwise the stored defaults are read and an argument of 0 or
// more replaces its default. A negative argument means "not given".
bool CPinMapSheet::InitFromLayer(int locMethod, int coordUnits, int append, int pidColumn, int xColumn, int yColumn,
                                 int labelColumn, int classColumn, int symbolColumn)
{
  // Tells OnInitDialog that the record exists, so a caller's arguments are not overwritten by a
  // second run without them.
  m_initialised = true;
  m_columns = GetLayerColumns(m_layer);
  // The pages edit this separate record, and the layer keeps its own until ApplyPinMap. Cancelling
  // therefore needs no undoing of these edits.
  m_edit = std::make_unique<PinMapData>();
  PinMapData* r = m_edit.get();
  // The cast gives null if the layer's data is of another kind or absent; the defaults are then
  // used.
  const auto* current = dynamic_cast<const PinMapData*>(m_layer->GetMapTypeData());
  if (m_layer->GetMapType() == MAP_PIN && current) {
    m_pidColumn = m_layer->m_idColumn;
    r->CopyFrom(*current);
    // For an existing map the user's limits are found in the outer classes, where they were put
    // when the classes were made. In the other cases the layer's stored value range serves.
    const bool user = (r->flags & PIN_USER_LIMITS) && r->pinMethod != PIN_UNIFORM && r->numClasses > 0;
    userMin = user ? r->classes[0].min : m_layer->m_valueMin;
    userMax = user ? r->classes[r->numClasses - 1].max : m_layer->m_valueMax;
  } else {
    m_pidColumn = ReadInt(DS_datPID, 0, DSCHECK_ANY, 0, 0);
    r->flags = static_cast<WORD>(ReadInt(DS_pinFlags, 0, DSCHECK_GE_LE, 0, 1009));
    r->coordUnits = ReadInt(DS_pinCoordUnits, 14, DSCHECK_ANY, 0, 0);
    if (r->coordUnits == 15)
      r->coordUnits = 14;
    r->xColumn = ReadInt(DS_pinXCol, 1, DSCHECK_ANY, 0, 0);
    r->yColumn = ReadInt(DS_pinYCol, 2, DSCHECK_ANY, 0, 0);
    r->varColumn = ReadInt(DS_pinVarCol, 3, DSCHECK_ANY, 0, 0);
    r->labelColumn = ReadInt(DS_pinLabCol, 1, DSCHECK_ANY, 0, 0);
    r->symbolColumn = ReadInt(DS_pinSymCol, 3, DSCHECK_ANY, 0, 0);
    r->offsetType = static_cast<WORD>(CheckedPinOffsetType(ReadInt(DS_pinOffsetType, 2, DSCHECK_GE_LE, 0, 6)));
    r->offsetX = ReadInt(DS_pinOffsetX, 0, DSCHECK_ANY, 0, 0);
    r->offsetY = ReadInt(DS_pinOffsetY, 0, DSCHECK_ANY, 0, 0);
    r->symbolAngle = ReadInt(DS_pinSymAngle, 0, DSCHECK_ANY, 0, 0);
    r->labelAngle = ReadInt(DS_pinLabAngle, 0, DSCHECK_ANY, 0, 0);
    r->frequency = ReadInt(DS_pinFreqency, 1, DSCHECK_GE_LE, 1, 100);
    r->append = ReadInt(DS_pinAppend, 1, DSCHECK_GE_LE, 0, 1) != 0;
    bool scale = false;
    GetDefSetBool(DS_pinScaleMap, false, scale);
    r->scaleMap = scale ? 1 : 0;
    // The document's default font is only the fallback for a font missing from the stored
    // defaults.
    FONTBUNDLE font;
    if (CPlotDoc* doc = m_layer->GetDocument())
      font = doc->m_defFont;
    GetDefSetFont(DS_pinFont, &font, &r->font);
    LABELFORMAT format;
    GetDefSetLabelFormat(DS_pinLabFmt, &format, &r->labelFormat);
    r->locMethod = ReadInt(DS_pinLocMethod, 0, DSCHECK_GE_LE, 0, 3);
    r->pinMethod = ReadInt(DS_pinPinMethod, 0, DSCHECK_GE_LE, 0, 3);
    GetDefSetDouble(DS_pinSDUnitsInc, 1.0, r->sdIncrement, DSCHECK_GE_LE, 0, DBL_MAX);
    r->classMethod = ReadInt(DS_pinClassMethod, 0, DSCHECK_GE_LE, 0, 4);
    int classes = ReadInt(DS_pinNumClasses, 5, DSCHECK_ANY, 0, 0);
    // A count of 0 or less becomes 1, and so does 250 unless text classes are stored, for which
    // 100 is no limit. The cap on the next line keeps the number within a WORD.
    if (classes < 1 || (classes > 100 && r->pinMethod != PIN_TEXT_CLASSES))
      classes = 1;
    r->numClasses = static_cast<WORD>(std::min(classes, 65535));
    GetDefSetDouble(DS_pinUserLimMin, m_layer->m_valueMin, userMin, DSCHECK_ANY, 0, 0);
    GetDefSetDouble(DS_pinUserLimMax, m_layer->m_valueMax, userMax, DSCHECK_ANY, 0, 0);
    r->attrib1Column = ReadInt(DS_pinAtt1Col, 1, DSCHECK_ANY, 0, 0);
    r->attrib2Column = ReadInt(DS_pinAtt2Col, 1, DSCHECK_ANY, 0, 0);
    r->hyperlinkColumn = ReadInt(DS_pinHyperlinkCol, 1, DSCHECK_ANY, 0, 0);
    r->conditionColumn = ReadInt(DS_pinConditionCol, 2, DSCHECK_ANY, 0, 0);
    r->conditionOp = ReadInt(DS_pinOp, 0, DSCHECK_GE_LE, 0, 5);
    GetDefSetString(DS_pinConditionStr, "", r->conditionText);
    r->symbolAngleColumn = ReadInt(DS_pinSymAngleCol, 1, DSCHECK_ANY, 0, 0);
    // In a non-interactive run these fields get fixed values, so the map does not depend on what
    // the last user of the sheet stored. The columns and the location method still come from the
    // defaults, and the arguments below can replace them.
    if (g_nonInteractive) {
      r->offsetType = 2;
      r->offsetX = r->offsetY = 0;
      r->flags = 0;
      r->labelAngle = r->symbolAngle = 0;
      r->frequency = 1;
      r->font.CopyFields(FONTBUNDLE{});
      r->font.height = 12;
      r->font.color = 0;
      r->font.bkColor = 0xFFFFFF;
      r->labelFormat.kind = vkc::LF_FIXED;
      r->labelFormat.digits = 2;
      r->sdIncrement = 1;
      r->pinMethod = PIN_NUMERIC_CLASSES;
      r->classMethod = 0;
      userMin = userMax = 0;
      r->numClasses = 1;
    }
    if (locMethod >= 0)
      r->locMethod = std::min(locMethod, 3);
    if (append >= 0)
      r->append = append != 0;
    if (coordUnits >= 0)
      r->coordUnits = coordUnits;
    if (xColumn >= 0)
      r->xColumn = xColumn;
    if (yColumn >= 0)
      r->yColumn = yColumn;
    // Naming a label column also turns the labels on. This has to come after the non-interactive
    // branch, which sets all flags to 0.
    if (labelColumn >= 0) {
      r->labelColumn = labelColumn;
      r->flags |= PIN_SHOW_LABELS;
    }
    if (classColumn >= 0)
      r->varColumn = classColumn;
    if (symbolColumn >= 0)
      r->symbolColumn = symbolColumn;
    if (pidColumn >= 0)
      m_pidColumn = pidColumn;
  }
  // Stored or given columns may not exist in this worksheet, so each is fitted after the arguments
  // are in. X and Y must be numeric only for coordinates; city names and IDs may be text.
  m_pidColumn = FitColumn(m_columns, m_pidColumn, false);
  r->attrib1Column = FitColumn(m_columns, r->attrib1Column, false);
  r->attrib2Column = FitColumn(m_columns, r->attrib2Column, false);
  r->hyperlinkColumn = FitColumn(m_columns, r->hyperlinkColumn, false);
  r->xColumn = FitColumn(m_columns, r->xColumn, r->locMethod == PINLOC_COORDINATE);
  r->yColumn = FitColumn(m_columns, r->yColumn, r->locMethod == PINLOC_COORDINATE);
  r->varColumn = FitColumn(m_columns, r->varColumn, r->pinMethod == PIN_NUMERIC_CLASSES);
  r->labelColumn = FitColumn(m_columns, r->labelColumn, false);
  r->symbolColumn = FitColumn(m_columns, r->symbolColumn, false);
  r->symbolAngleColumn = FitColumn(m_columns, r->symbolAngleColumn, true);
  if (CPlotDoc* doc = m_layer->GetDocument())
    r->projection = doc->m_mapFrame.coordSystem;
  // Without a projection the coordinates cannot be in projected units, so any stored unit is
  // replaced by 14, the default read above.
  if (r->projection.IsNone() || r->projection.IsGeographic())
    r->coordUnits = 14;
  // A copied record has its classes already, perhaps edited by hand, so only a new one is
  // computed. A failure does not stop the sheet from opening.
  if (!(m_layer->GetMapType() == MAP_PIN && current))
    ComputeClasses(true);
  // PrepareRecords compares with this to see whether the location file still has to be asked for.
  m_initialLocMethod = r->locMethod;
  return true;
}

// The record outlives the change of file, so its column numbers are fitted to the new worksheet
// before anything is computed or shown. The General page calls this and then refills its own
// combos.
void CPinMapSheet::TakeNewDataFile()
{
  PinMapData* r = m_edit.get();
  m_columns = GetLayerColumns(m_layer);
  m_pidColumn = FitColumn(m_columns, m_pidColumn, false);
  r->attrib1Column = FitColumn(m_columns, r->attrib1Column, false);
  r->attrib2Column = FitColumn(m_columns, r->attrib2Column, false);
  r->hyperlinkColumn = FitColumn(m_columns, r->hyperlinkColumn, false);
  r->conditionColumn = FitColumn(m_columns, r->conditionColumn, false);
  r->xColumn = FitColumn(m_columns, r->xColumn, true);
  r->yColumn = FitColumn(m_columns, r->yColumn, true);
  r->varColumn = FitColumn(m_columns, r->varColumn, true);
  r->labelColumn = FitColumn(m_columns, r->labelColumn, false);
  r->symbolColumn = FitColumn(m_columns, r->symbolColumn, false);
  r->symbolAngleColumn = FitColumn(m_columns, r->symbolAngleColumn, true);
  // The classes describe the old data and are computed again, quietly as long as the Classes page
  // has no window.
  if (r->classes)
    ComputeClasses(!m_classes.GetSafeHwnd());
  // A page without a window needs no refill, since its OnInitDialog will read the renewed list and
  // record.
  if (m_classes.GetSafeHwnd())
    m_classes.RefillColumns();
  if (m_labels.GetSafeHwnd())
    FillColumns(&m_labels, IDL_COLUMN, m_columns, r->labelColumn);
}

// Rebuilds the class array for the record's pin method. A count below 1 means the present number,
// but at least one class. The result is false when numeric values cannot be classified or text
// classes come out empty.
bool CPinMapSheet::ComputeClasses(bool quiet, int count, bool fromIncrement)
{
  PinMapData* r = m_edit.get();
  if (count < 1)
    count = std::max<int>(1, r->numClasses);
  CWksDoc* data = m_layer->GetLinkedWorksheet();
  switch (r->pinMethod) {
    case PIN_NUMERIC_CLASSES: {
      // The array has to be built with the wanted size before ClassifyPinMap can set its limits
      // and counts.
      InitPinClasses(data, r, count, true);
      if (!r->classes)
        return false;
      const double lo = (r->flags & PIN_USER_LIMITS) ? userMin : -DBL_MAX;
      const double hi = (r->flags & PIN_USER_LIMITS) ? userMax : DBL_MAX;
      // The sheet's ID column is lent to the layer during the calculation, as in
      // CPinMapClassesPage::Recompute, and has to be taken back on success and failure alike.
      const int oldId = m_layer->m_idColumn;
      m_layer->m_idColumn = m_pidColumn;
      const bool ok = ClassifyPinMap(m_layer, data, r, lo, hi, fromIncrement);
      m_layer->m_idColumn = oldId;
      if (!ok && quiet)
        return false;
      return ok;
    }
    case PIN_TEXT_CLASSES:
      InitPinClasses(data, r, count, false);
      return r->numClasses > 0;
    // A uniform symbol and a symbol column use one class whatever count was asked for. Its member
    // count is not set here; the Classes page does that through PrepareRecords.
    default:
      InitPinClasses(data, r, 1, false);
      return true;
  }
}

// Each setter replaces the earlier hook, and null switches it off again. The hooks are shared by
// all pin map sheets, so they have to be set before a sheet needs them.
void SetPinLocationFileChooser(PinLocationFileChooser chooser) { g_locationChooser = chooser; }
void SetPinProjectionChooser(PinProjectionChooser chooser) { g_projectionChooser = chooser; }
void SetPinProjectionResolver(PinProjectionResolver resolver) { g_projectionResolver = resolver; }
void SetPinDataFileOpener(PinDataFileOpener opener) { g_dataFileOpener = opener; }

// Settles the location file, projection, units and datum in the record, then checks the data rows
// and keeps their extent. Returns the number of accepted records, with 0 also standing for a
// cancelled or missing location file. The order matters, as CheckPinRecords reads the settled
// record.
int CPinMapSheet::PrepareRecords()
{
  CWaitCursor wait;
  PinMapData* r = m_edit.get();
  // A location file is asked for unless the map was located through the
  // layer's location file already.
  if (r->locMethod == PINLOC_FILE && (r->locMethod != m_initialLocMethod || !m_layer->GetAuxWorksheet())) {
    // The chooser writes into these buffers, which start with the layer's present file. The layer
    // gets the new names only after the choice succeeded and its worksheet is there.
    char path[kDataPathSize] = "", sheetName[kSheetNameSize] = "";
    std::snprintf(path, sizeof path, "%s", m_layer->m_auxDataPath.c_str());
    std::snprintf(sheetName, sizeof sheetName, "%s", m_layer->m_auxSheetName.c_str());
    if (!g_locationChooser || !g_locationChooser(m_layer, GetSafeHwnd() ? this : nullptr, path, sheetName) ||
        !m_layer->GetAuxWorksheet())
      return 0;
    m_layer->m_auxDataPath = path;
    m_layer->m_auxSheetName = sheetName;
    // Marks the file as settled, so the next Apply does not ask for it again.
    m_initialLocMethod = PINLOC_FILE;
  }
  // City names and ZIP codes carry no coordinate system of their own, so whatever was chosen
  // before is replaced by a default one.
  if (r->locMethod == PINLOC_CITY_STATE || r->locMethod == PINLOC_ZIP) {
    r->projection = CProjection();
    r->projection.params.type = 0;
  }
  // Must follow the reset above, so that cities and ZIP codes get unit 14 as well.
  if (!r->projection.IsProjected())
    r->coordUnits = 14;
  // Unless the user gave the source its own datum it lies on the map's.
  if (!r->flag2)
    if (const CPlotDoc* doc = m_layer->GetDocument()) {
      r->projection.datumType = doc->m_mapFrame.coordSystem.datumType;
      r->projection.datum = doc->m_mapFrame.coordSystem.datum;
    }
  PinCheckResult check;
  const PinLocationFile location = LayerPinLocationFile(m_layer);
  const int accepted = CheckPinRecords(m_layer->GetLinkedWorksheet(), &location, *r, &check);
  // Kept in the order left, top, right, bottom, which ValidateDataSource relies on when it builds
  // its rectangle.
  m_extent[0] = check.extent.left;
  m_extent[1] = check.extent.top;
  m_extent[2] = check.extent.right;
  m_extent[3] = check.extent.bottom;
  return accepted;
}

// Writes the settings that InitFromLayer reads back for the next new pin map; a setting added in
// one place needs its partner in the other. The limits are taken from the layer, so Apply has to
// store the user's limits there first.
void CPinMapSheet::StoreDefaults()
{
  const PinMapData* r = m_edit.get();
  SetDefSetDouble(DS_pinUserLimMin, m_layer->m_valueMin);
  SetDefSetDouble(DS_pinUserLimMax, m_layer->m_valueMax);
  // No more than 100 markers are stored, though text classes can be more numerous.
  for (int i = 0; i < std::min<int>(r->numClasses, 100); ++i)
    WriteProfileMarker("Pin Classes", i, &r->classes[i].marker);
  const std::pair<int, int> ints[] = {
      {DS_pinXCol, r->xColumn}, {DS_pinYCol, r->yColumn}, {DS_pinConditionCol, r->conditionColumn},
      {DS_pinOp, r->conditionOp}, {DS_pinCoordUnits, r->coordUnits}, {DS_pinVarCol, r->varColumn},
      {DS_pinFlags, r->flags}, {DS_pinOffsetType, r->offsetType}, {DS_pinOffsetX, r->offsetX},
      {DS_pinOffsetY, r->offsetY}, {DS_pinLabAngle, r->labelAngle}, {DS_pinSymAngle, r->symbolAngle},
      {DS_pinFreqency, r->frequency}, {DS_pinAppend, r->append}, {DS_pinScaleMap, r->scaleMap},
      {DS_pinLabCol, r->labelColumn}, {DS_pinAtt1Col, r->attrib1Column}, {DS_pinAtt2Col, r->attrib2Column},
      {DS_pinHyperlinkCol, r->hyperlinkColumn}, {DS_pinSymAngleCol, r->symbolAngleColumn},
      {DS_pinSymCol, r->symbolColumn}, {DS_pinLocMethod, r->locMethod}, {DS_pinPinMethod, r->pinMethod},
      {DS_pinClassMethod, r->classMethod}, {DS_pinNumClasses, r->numClasses}, {DS_datPID, m_pidColumn}};
  for (auto [index, value] : ints)
    SetDefSetInt(index, value);
  SetDefSetText(DS_pinConditionStr, r->conditionText);
  SetDefSetDouble(DS_pinSDUnitsInc, r->sdIncrement);
  SetDefSetFont(DS_pinFont, &r->font);
  SetDefSetLabelFormat(DS_pinLabFmt, &r->labelFormat);
}

// The document takes the source's system when it has none; pins added to a
// map in another system are converted.
bool CPinMapGeneralPage::ValidateDataSource()
{
  // No usable record means there is nothing to place. The call also fills m_extent, which is
  // needed below, so it has to come first.
  if (m_sheet->PrepareRecords() <= 0)
    return false;
  PinMapData* r = m_sheet->Edit();
  CPlotDoc* doc = m_sheet->Layer()->GetDocument();
  if (!doc || !g_projectionResolver)
    return true;
  // The resolver may give the document a system, so the present empty one is recorded for undo
  // beforehand.
  if (doc->m_mapFrame.coordSystem.IsNone())
    RecordUndoProjection(&doc->m_mapFrame.coordSystem);
  const double* e = m_sheet->m_extent;
  const GRECT extent{e[0], e[1], e[2], e[3]};
  // The resolver gets copies, and the record takes them over only when it succeeds. A cancelled
  // question leaves the record's choices as they were.
  bool convert = r->flag1 != 0, append = r->append != 0;
  CDatumConverter datum;
  if (!g_projectionResolver(doc, r->projection, extent, &convert, &append, &datum))
    return false;
  r->flag1 = convert ? 1 : 0;
  r->append = append ? 1 : 0;
  r->flag3 = datum.HasDatumShift() ? 1 : 0;
  return true;
}

// Carries the working record over to the layer. The data source is validated first, so a failure
// there returns before the layer's limits, the defaults or the map are touched. SavePages has to
// run beforehand, as nothing is read from the controls here.
bool CPinMapSheet::Apply()
{
  if (!m_edit)
    return false;
  if (!m_general.ValidateDataSource())
    return false;
  CWaitCursor wait;
  // Has to precede StoreDefaults, which takes these limits from the layer.
  if (m_edit->pinMethod == PIN_NUMERIC_CLASSES && (m_edit->flags & PIN_USER_LIMITS)) {
    m_layer->m_valueMin = userMin;
    m_layer->m_valueMax = userMax;
  }
  StoreDefaults();
  return ApplyPinMap(m_layer, *m_edit, m_pidColumn);
}

// Stops at the first page that refuses, which has then set the focus to the control in question.
// The Classes page comes last, after the General page has stored the ID column its classification
// uses.
bool CPinMapSheet::SavePages()
{
  return m_general.Save() && m_labels.Save() && m_classes.Save();
}

// The record has to exist before the base class sets up the pages, because their OnInitDialog
// methods read it without a test.
BOOL CPinMapSheet::OnInitDialog()
{
  if (!m_initialised)
    InitFromLayer();
  return CLXPropertySheet::OnInitDialog();
}

// Returning true here stops the closing. Other commands, such as Cancel, go straight to the base
// class without saving.
bool CPinMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    // Applied here: a failure keeps the sheet open.
    if (!SavePages() || !Apply())
      return true;
    // Set for OK only, not for the Apply button, and only after the map was made. RunPinMapSheet
    // learns of it through AppliedOnOK.
    m_applied = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

// Each successful Apply closes its undo step and opens the next, so several applications can be
// undone one by one. The command counts as handled even when a page refuses or applying fails, and
// the sheet stays open.
BOOL CPinMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    if (SavePages() && Apply())
      NextChartUndoStep(m_layer);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

// Runs the sheet for one layer. The result tells whether the sheet was shown, not whether anything
// was applied; that goes to EndMapDialogRoad as keep.
bool RunPinMapSheet(PlotLayer* layer, const char*)
{
  CPinMapSheet sheet(layer, nullptr);
  CUndoStepGuard guard;
  // The step has to be open before the classes are recorded and before the sheet can apply
  // anything.
  sheet.BeginUndoStep();
  // Pins are made from the data rows: no boundary objects are needed.
  LXWksDoc* data = layer->GetLinkedWorksheet();
  // The end values of -1 describe an empty range, so last >= first holds only if a range with at
  // least one row was reported. The worksheet and the engine's function pointer are tested before
  // the call, left to right.
  int first = 0, last = -1, firstColumn = 0, lastColumn = -1;
  const bool rows = data && g_wks.engine.wksGetUsedRange &&
                    g_wks.engine.wksGetUsedRange(data->GetSheetWindow(), &first, &firstColumn, &last, &lastColumn) &&
                    last >= first;
  // The opener is asked only when the worksheet has no rows; if it is missing or refuses, the
  // sheet is not shown.
  const int ready = rows || (g_dataFileOpener && g_dataFileOpener(layer)) ? 1 : 0;
  bool result = ready == -1;
  bool keep = false;
  if (ready >= 1) {
    sheet.RecordClassesForUndo();
    sheet.DoModal();
    // Read after DoModal, as the value is settled when the sheet closes with OK.
    keep = sheet.AppliedOnOK();
    result = true;
  }
  // Reached on every path, also when no sheet was shown, so the undo step begun above is always
  // brought to an end, with keep telling whether the result stays.
  EndMapDialogRoad(layer, keep);
  return result;
}
