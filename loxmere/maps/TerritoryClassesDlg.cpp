// The classes dialog of the territory map.
#include "maps/TerritoryClassesDlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "attributes/EditPrompts.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismClasses.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"
#include "link/MapVariables.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

// Edits the class limits that divide one worksheet column into territories, working directly on
// the edit copy owned by the sheet. The handlers in OnCommand store a choice in that copy or in
// the sheet's user limits and then call Recompute, which classifies, counts and refreshes the
// controls. Loaded classes take the same path, while a limit typed in the table is only followed
// by a new count. Recompute, LoadClasses and SetClassLimit test for a window before touching
// controls, so they also work without one. OnOK makes the last checks and sets the flag that marks
// the territories as made by classes.
enum : int {
  IDC_COLUMN = 2224, IDC_COUNT = 2225, IDC_COUNTSPIN = 2226, IDC_LOAD = 2227, IDC_SAVE = 2228, IDC_METHOD = 2230,
  IDC_INCLABEL = 2231, IDC_INCREMENT = 2232, IDC_INCSPIN = 2233, IDC_INCUNIT = 2234, IDC_TABLE = 2235,
  IDC_SAVEWKS = 2236, IDC_USER = 2237, IDC_MIN = 2240, IDC_MAX = 2241, IDC_STATS = 2242, IDC_GLOBAL = 2243,
};
// The order must match the CLASS_ constants, because the list index is stored unchanged as
// classMethod and the constants are used as list indexes. A new method also needs the count of 5
// in OnInitDialog and the 0..4 check in UpdateMethodControls changed.
const char* const kMethods[] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                "Jenks' Natural breaks"};
// The headings state the rule for a class: the minimum belongs to it, the maximum does not. The
// first two also serve as the label when a limit is asked for.
const char* const kColumns[] = {">=Minimum", "<Maximum", "%", "Count"};
const int kWidths[] = {50, 50, 26, 28};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
CButton* Button(CWnd* dlg, int id) { return static_cast<CButton*>(dlg->GetDlgItem(id)); }

}  // namespace

// Defined here so that the header needs only a forward declaration.
class CTerritoryClassesDlg::ClassTable : public vkc::CTableCtl {};

CTerritoryClassesDlg::CTerritoryClassesDlg(CTerritoryMapSheet* sheet, CWnd* parent)
    : CLXDialog(653, parent), m_sheet(sheet)
{
}

// Must stay in this file, below ClassTable: the unique_ptr member needs the complete type to
// delete the table.
CTerritoryClassesDlg::~CTerritoryClassesDlg() = default;

TerritoryMapData* CTerritoryClassesDlg::GetData() const { return m_sheet->GetEditCopy(); }

// The result is returned and also kept in m_ok. Call it after the edit copy holds the new column,
// method, count or flags, since it reads them from there.
bool CTerritoryClassesDlg::Recompute(double minimum, double maximum, bool adjustCount, bool quiet)
{
  TerritoryMapData& d = *GetData();
  // At least one class must exist before going on, because the first and last elements are read
  // below.
  if (!d.classes || d.numClasses < 1)
    InitTerritoryClasses(&d, 1);
  bool ok = false;
  if (d.classMethod == CLASS_STD_DEVIATION && m_guard) {
    ok = BuildIntervalClasses(1091, d.classes, d.numClasses, d.sdIncrement, d.classes[0].min,
                              d.classes[d.numClasses - 1].max, m_stats) > 0;
    CountObjectsInTerritoryClasses(m_sheet->GetLayer(), m_sheet->m_pidColumn, minimum, maximum, &d);
  } else {
    ok = ClassifyTerritoryMap(m_sheet->GetLayer(), m_sheet->m_pidColumn, &d, minimum, maximum, adjustCount, quiet,
                              &m_interval, &m_stats);
  }
  m_ok = ok;
  // Without a window only the edit copy, the interval and the statistics are updated. With one,
  // the count is written back from the edit copy because classifying may have changed it, and a
  // failed classification disables OK.
  if (GetSafeHwnd()) {
    if (!m_guard)
      UpdateMethodControls();
    SetDlgItemInt(IDC_COUNT, static_cast<UINT>(d.numClasses));
    FillTable();
    if (CWnd* okButton = GetDlgItem(IDOK))
      okButton->EnableWindow(ok);
  }
  return ok;
}

// The classes are resized first, then classified with adjustCount off, unlike a change of column
// or method, because here the count is the user's own choice.
void CTerritoryClassesDlg::SetClassCount(int count)
{
  TerritoryMapData& d = *GetData();
  InitTerritoryClasses(&d, count);
  Recompute(m_sheet->m_userMin, m_sheet->m_userMax, false, false);
}

void CTerritoryClassesDlg::UpdateMethodControls()
{
  const TerritoryMapData& d = *GetData();
  const int method = d.classMethod;
  // A method outside the five known ones is an error in the data, not a user mistake, so it throws
  // instead of showing a message.
  if (method < 0 || method > 4) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The increment box serves two methods. For equal intervals it shows the computed class width
  // and is disabled; for standard deviations it is an input, with its unit and spin control shown.
  const bool intervals = method == CLASS_EQUAL_INTERVALS, sd = method == CLASS_STD_DEVIATION;
  GetDlgItem(IDC_INCLABEL)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCREMENT)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCUNIT)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCSPIN)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCREMENT)->EnableWindow(sd);
  // The previous flag is saved and put back rather than cleared, so a caller that had already set
  // it keeps it. While it is set, the increment handler in OnCommand ignores the box.
  const bool was = m_guard;
  m_guard = true;
  if (intervals)
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%lf", m_interval).c_str());
  else if (sd)
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%.2lf", d.sdIncrement).c_str());
  m_guard = was;
  std::string text;
  FormatStatisticsText(m_stats, nullptr, &text);
  SetDlgItemText(IDC_STATS, text.c_str());
}

void CTerritoryClassesDlg::FillTable()
{
  const TerritoryMapData& d = *GetData();
  // There is no table until OnInitDialog creates it, yet limits can be set or classes loaded
  // before that.
  if (!m_table)
    return;
  m_table->SetRowCount(d.numClasses);
  for (int i = 0; i < d.numClasses; ++i) {
    const TerritoryClass& c = d.classes[i];
    // Up to 14 significant digits without trailing zeros: 1234.5 stays 1234.5 and a third becomes
    // 0.33333333333333.
    m_table->SetCellText(i, 0, lxwin::CrtFormat("%.14lG", c.min).c_str());
    m_table->SetCellText(i, 1, lxwin::CrtFormat("%.14lG", c.max).c_str());
    m_table->SetCellText(i, 2, lxwin::CrtFormat("%.1lf", c.percentage).c_str());
    m_table->SetCellText(i, 3, lxwin::CrtFormat("%d", c.count).c_str());
  }
  m_table->RedrawRows();
}

bool CTerritoryClassesDlg::LoadClasses(const char* path)
{
  void* table = nullptr;
  const int n = LoadClassFile(this, path, CLSKIND_TERRITORY, nullptr, &table);
  // Leaves before anything is changed, so a load that yields no classes keeps the present ones.
  if (n < 1)
    return false;
  TerritoryMapData& d = *GetData();
  d.FreeClasses();
  // A file with more classes than the maximum is cut to its first ones; the loop below therefore
  // runs to numClasses and not to n.
  InitTerritoryClasses(&d, std::min(n, kMaxTerritoryClasses));
  const auto* loaded = static_cast<const TerritoryClass*>(table);
  // Only limits and names come from the file. Counts and percentages depend on this map's objects
  // and are worked out again by Recompute.
  for (int i = 0; i < d.numClasses; ++i) {
    d.classes[i].min = loaded[i].min;
    d.classes[i].max = loaded[i].max;
    std::memcpy(d.classes[i].name, loaded[i].name, sizeof d.classes[i].name);
  }
  // Takes the full count n from the file, not the reduced class count, since it releases the table
  // as it was loaded.
  FreeClassFileTable(CLSKIND_TERRITORY, table, n);
  // Has to be set before Recompute, which would otherwise classify by the former method. Selecting
  // the entry by code sends no CBN_SELCHANGE, so OnCommand does not classify a second time.
  d.classMethod = CLASS_USER_DEFINED;
  if (GetSafeHwnd())
    Combo(this, IDC_METHOD)->SetCurSel(CLASS_USER_DEFINED);
  Recompute(m_sheet->m_userMin, m_sheet->m_userMax, false, false);
  return true;
}

void CTerritoryClassesDlg::SetClassLimit(int row, int column, double value)
{
  TerritoryMapData& d = *GetData();
  if (!d.classes || row < 0 || row >= d.numClasses || (column != 0 && column != 1))
    return;
  // Confirming an unchanged value must not turn a computed method into "User Defined".
  if ((column == 0 ? d.classes[row].min : d.classes[row].max) == value)
    return;
  d.classMethod = CLASS_USER_DEFINED;
  if (GetSafeHwnd())
    Combo(this, IDC_METHOD)->SetCurSel(CLASS_USER_DEFINED);
  const bool user = (d.flags & TF_USER_LIMITS) != 0;
  // A limit is shared by two neighbours: with classes 0 to 10 and 10 to 20, moving the first
  // maximum to 12 has to move the second minimum to 12 as well. The sheet's user limits are passed
  // by address because an edit at either end can change them.
  SetContiguousClassLimit(d.classes, d.numClasses, row, column == 1, value, user, &m_sheet->m_userMin,
                          &m_sheet->m_userMax);
  if (GetSafeHwnd() && user) {
    SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_sheet->m_userMin).c_str());
    SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_sheet->m_userMax).c_str());
  }
  // Counts only, without Recompute, so the limits just entered are not classified again.
  CountObjectsInTerritoryClasses(m_sheet->GetLayer(), m_sheet->m_pidColumn, m_sheet->m_userMin, m_sheet->m_userMax,
                                 &d);
  FillTable();
}

void CTerritoryClassesDlg::OnCellEdit(int row, int column)
{
  TerritoryMapData& d = *GetData();
  if (!d.classes || row < 0 || row >= d.numClasses)
    return;
  // The prompt starts from the current limit and changes only the local v; a cancelled prompt
  // leaves the class alone. Percentage and count are results, so a click on them gets a message
  // instead.
  if (column == 0 || column == 1) {
    double v = column == 0 ? d.classes[row].min : d.classes[row].max;
    if (PromptForValue("Class Limit", kColumns[column], v, this))
      SetClassLimit(row, column, v);
  } else if (column == 2 || column == 3) {
    SET_ERRLOC();
    ReportError(5059);
  }
}

BOOL CTerritoryClassesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // The id and code are tested before the cast, because only this notification from the table
  // carries a cell record behind its header.
  if (hdr && static_cast<int>(hdr->idFrom) == IDC_TABLE && hdr->code == vkc::TCN_CELLCLICK) {
    const auto* cell = reinterpret_cast<const vkc::NMTABLECELL*>(lParam);
    OnCellEdit(cell->row, cell->column);
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CTerritoryClassesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  TerritoryMapData& d = *GetData();
  CComboBox* columns = Combo(this, IDC_COLUMN);
  int selected = -1, firstNumeric = -1;
  // m_columns runs parallel to the list, so entry i stands for m_columns[i]. This needs a list
  // that keeps the order of adding; a sorted one would pair labels with wrong columns.
  for (const LayerColumn& c : GetLayerColumns(m_sheet->GetLayer())) {
    const int at = columns->AddString(c.label.c_str());
    m_columns.push_back(c.column);
    if (c.column == d.classVarColumn)
      selected = at;
    if (firstNumeric < 0 && c.numeric && c.column != m_sheet->m_pidColumn)
      firstNumeric = at;
  }
  // When the stored column is not in the list, the first numeric column other than the ID column
  // is taken and written to the edit copy, so that Recompute below works on the column shown. With
  // no such column the list stays without a selection.
  if (selected < 0 && firstNumeric >= 0) {
    selected = firstNumeric;
    d.classVarColumn = m_columns[static_cast<size_t>(firstNumeric)];
  }
  columns->SetCurSel(selected);
  FillComboBox(Combo(this, IDC_METHOD), kMethods, 5, d.classMethod);
  Button(this, IDC_GLOBAL)->SetCheck((d.flags & TF_GLOBAL_DATA) ? 1 : 0);
  Button(this, IDC_USER)->SetCheck((d.flags & TF_USER_LIMITS) ? 1 : 0);
  SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_sheet->m_userMin).c_str());
  SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_sheet->m_userMax).c_str());
  GetDlgItem(IDC_MIN)->EnableWindow((d.flags & TF_USER_LIMITS) != 0);
  GetDlgItem(IDC_MAX)->EnableWindow((d.flags & TF_USER_LIMITS) != 0);
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNTSPIN)))
    spin->SetRange32(1, kMaxTerritoryClasses);
  if (m_incrementSpin.SubclassDlgItem(IDC_INCSPIN, this)) {
    m_incrementSpin.SetRange(0.1, 100, 0.1, vkc::SPIN_CLAMP);
    m_incrementSpin.Attach();
  }
  // Starts with as many classes as there are territories, within the permitted range: 0
  // territories give 1 class.
  InitTerritoryClasses(&d, std::clamp(d.numTerritories, 1, kMaxTerritoryClasses));
  RECT r{0, 0, 0, 0};
  // The dialog's placeholder only marks the place. Its rectangle is converted from screen to
  // client coordinates and read before the window is destroyed; the table then takes over its id,
  // which OnNotify looks for.
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ClassTable>();
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  for (int c = 0; c < 4; ++c)
    m_table->InsertColumn(c, kColumns[c], kWidths[c]);
  // Comes last because it fills the table, the count, the increment and the statistics and sets
  // the state of OK, so the controls and table columns must exist.
  Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, false);
  return TRUE;
}

void CTerritoryClassesDlg::OnOK()
{
  TerritoryMapData& d = *GetData();
  if (d.classMethod == CLASS_STD_DEVIATION) {
    // An increment of 0 would make classes of no width: more than 0.
    double v = 0;
    // Leaving the box with bad text is silently ignored in OnCommand, so the value is checked
    // again here, and a bad one keeps the dialog open.
    if (!GetDlgItemDouble(this, IDC_INCREMENT, v, DSCHECK_GT, 0, 0))
      return;
    d.sdIncrement = v;
  }
  // With global data on, the objects themselves are checked against the chosen column; if the
  // check fails, the message names the column by its letters and the dialog stays open.
  if (d.flags & TF_GLOBAL_DATA) {
    PlotLayer* layer = m_sheet->GetLayer();
    if (!ObjectHasLinkedData(d.classVarColumn, layer->GetDisplayList(), layer->GetLinkedWorksheet(),
                             m_sheet->m_pidColumn)) {
      char letters[3];
      SET_ERRLOC();
      ReportError(5098, ColumnNumberToLetters(d.classVarColumn, letters));
      return;
    }
  }
  // Limits typed by hand or loaded are validated before closing; a single class has no neighbour
  // to disagree with and is let through.
  if (d.classMethod == CLASS_USER_DEFINED && d.numClasses > 1 &&
      !ValidateUserClasses(d, m_sheet->m_userMin, m_sheet->m_userMax))
    return;
  // Set after all checks, so a refused OK does not mark the territories as made by classes.
  d.flags |= TF_BY_CLASSES;
  CLXDialog::OnOK();
}

BOOL CTerritoryClassesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  TerritoryMapData& d = *GetData();
  switch (id) {
    case IDC_COLUMN:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, IDC_COLUMN)->GetCurSel();
        // Choosing the same entry again does nothing, which spares a new classification.
        if (sel >= 0 && m_columns[static_cast<size_t>(sel)] != d.classVarColumn) {
          d.classVarColumn = m_columns[static_cast<size_t>(sel)];
          Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, false);
        }
        return TRUE;
      }
      break;
    case IDC_COUNT:
      if (code == EN_KILLFOCUS) {
        unsigned count = 0;
        if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxTerritoryClasses)) {
          SetDlgItemText(IDC_COUNT, "1");
          return TRUE;
        }
        // Passing through the box without changing the count must not rebuild the classes.
        if (static_cast<int>(count) != d.numClasses || m_guard)
          SetClassCount(static_cast<int>(count));
        return TRUE;
      }
      break;
    case IDC_METHOD:
      if (code == CBN_SELCHANGE) {
        const int method = Combo(this, IDC_METHOD)->GetCurSel();
        if (method >= 0 && method != d.classMethod) {
          d.classMethod = method;
          Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, false);
        }
        return TRUE;
      }
      break;
    case IDC_INCREMENT:
      if (code == EN_KILLFOCUS && d.classMethod == CLASS_STD_DEVIATION && !m_guard) {
        CString text;
        GetDlgItemText(IDC_INCREMENT, text);
        double v = 0;
        // Text that is not a number above 0 leaves the stored increment in force, without a
        // message.
        if (!ScanNumber(text, v) || !(v > 0))
          return TRUE;
        d.sdIncrement = v;
        Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, false);
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
    case IDC_USER:
      if (code == BN_CLICKED) {
        const WORD flag = id == IDC_GLOBAL ? TF_GLOBAL_DATA : TF_USER_LIMITS;
        if (Button(this, id)->GetCheck())
          d.flags |= flag;
        else
          d.flags &= static_cast<WORD>(~flag);
        if (id == IDC_USER) {
          GetDlgItem(IDC_MIN)->EnableWindow((d.flags & TF_USER_LIMITS) != 0);
          GetDlgItem(IDC_MAX)->EnableWindow((d.flags & TF_USER_LIMITS) != 0);
        }
        // Quiet, as for the two limits below: while options are still being set, a column without
        // data shows as a disabled OK rather than a message.
        Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, true);
        return TRUE;
      }
      break;
    case IDC_MIN:
    case IDC_MAX:
      if (code == EN_KILLFOCUS) {
        CString text;
        GetDlgItemText(id, text);
        double v = 0;
        // Text that is not a number is ignored and the sheet keeps its former limit.
        if (ScanNumber(text, v)) {
          (id == IDC_MIN ? m_sheet->m_userMin : m_sheet->m_userMax) = v;
          Recompute(m_sheet->m_userMin, m_sheet->m_userMax, true, true);
        }
        return TRUE;
      }
      break;
    case IDC_LOAD:
      if (code == BN_CLICKED) {
        LoadClasses(nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVE:
      if (code == BN_CLICKED) {
        SaveClassFile(this, CLSKIND_TERRITORY, d.classes, d.numClasses, nullptr, false, nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVEWKS:
      if (code == BN_CLICKED) {
        std::string path;
        SaveClassTableToWorksheet(1091, d.classes, d.numClasses, &path, this);
        return TRUE;
      }
      break;
    default:
      break;
  }
  // Notifications not handled above, including other codes from the same controls and the OK and
  // Cancel buttons, go on to the base class.
  return CLXDialog::OnCommand(wParam, lParam);
}
