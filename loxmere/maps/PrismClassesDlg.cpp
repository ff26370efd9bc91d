// The colour classes dialog of the prism map.
#include "maps/PrismClassesDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/TableCtl.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "attributes/EditPrompts.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMapSheet.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SpectrumDialogs.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

enum : int {
  IDC_COUNT = 103, IDC_COUNTSPIN = 104, IDC_METHOD = 106, IDC_TABLE = 107, IDC_COLUMN = 110, IDC_USER = 111,
  IDC_MINLABEL = 112, IDC_MIN = 113, IDC_MAXLABEL = 114, IDC_MAX = 115, IDC_OTHER = 117, IDC_STATS = 120,
  IDC_INCREMENT = 121, IDC_INCLABEL = 122, IDC_INCUNIT = 123, IDC_INCSPIN = 124, IDC_LOAD = 126, IDC_SAVE = 127,
  IDC_SAVEWKS = 128,
};
constexpr int kPrismMapType = 1086;
// These values are positions in kMethods and in the method combo box, whose selection index is
// stored as classMethod unchanged, so the order of the names must not change.
constexpr int kUserDefined = 2, kStdDev = 3, kEqualIntervals = 1;
const char* const kMethods[] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                "Jenks' Natural breaks"};
// Column positions matter: cell clicks and drawing test for them by number, with 0 and 1 the
// limits, 4 the colour and 5 the name.
const char* const kHeadings[] = {">=Minimum", "<Maximum", "%", "Count", "Color", "Name"};
const int kWidths[] = {50, 50, 26, 28, 27, 30};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }

// Place of a class on the spectrum from 0 to 1: row 2 of 5 classes gives 2 / 4 = 0.5. A single
// class gets 0, which avoids dividing by zero.
double Position(int row, int count) { return count > 1 ? static_cast<double>(row) / (count - 1) : 0.0; }

}  // namespace

// Class table that paints its colour column itself and asks the dialog for the colour at draw
// time, so after a colour change a RedrawRows is enough and no cell text has to be set.
class CPrismClassesDlg::ClassTable : public vkc::CTableCtl {
 public:
  explicit ClassTable(CPrismClassesDlg* dlg) : m_dlg(dlg) {}
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    // False leaves the cell undrawn here; those columns show the text set by FillTable.
    if (column != 4) return false;
    vkc::FillRectColor(hdc, rect, RGB(255, 255, 255));
    // The inset of 2 pixels per side leaves a white frame around the colour. In a cell 4 pixels
    // wide or high, or smaller, nothing of the inner rectangle remains, hence the check before
    // filling it.
    RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    if (inner.right > inner.left && inner.bottom > inner.top) vkc::FillRectColor(hdc, inner, m_dlg->ClassColor(row));
    return true;
  }

 private:
  CPrismClassesDlg* m_dlg;
};

// Works on a private copy of the sheet's edit copy and of its class limits. The sheet sees changes
// when OK copies them back, so closing the dialog any other way drops them.
CPrismClassesDlg::CPrismClassesDlg(CPrismMapSheet* sheet)
    : CLXDialog(551, nullptr), m_sheet(sheet), m_work(std::make_unique<PrismMapData>())
{
  m_work->CopyFrom(*sheet->GetEditCopy());
  m_classMin = sheet->m_classMin;
  m_classMax = sheet->m_classMax;
}

CPrismClassesDlg::~CPrismClassesDlg() = default;

vkc::CTableCtl* CPrismClassesDlg::GetClassTable() const { return m_table.get(); }

// The class colour is kept in the reserved field of ValueClass as a COLORREF. Rows outside the
// class array come out white, so the table may ask for a row that no longer exists.
COLORREF CPrismClassesDlg::ClassColor(int row) const
{
  const ::ClassTable& c = m_work->colorClasses;
  if (!c.classes || row < 0 || row >= c.numClasses) return RGB(255, 255, 255);
  return static_cast<COLORREF>(c.classes[row].reserved);
}

// Copies the classes into the table cells. Column 4 gets no text because ClassTable draws it from
// ClassColor, which is why the rows are redrawn at the end.
void CPrismClassesDlg::FillTable()
{
  // The table is created in OnInitDialog; calls before that have nothing to fill.
  if (!m_table) return;
  const ::ClassTable& c = m_work->colorClasses;
  const int n = c.classes ? c.numClasses : 0;
  m_table->SetRowCount(n);
  for (int i = 0; i < n; ++i) {
    const ValueClass& v = c.classes[i];
    m_table->SetCellText(i, 0, lxwin::CrtFormat("%.14lG", v.min).c_str());
    m_table->SetCellText(i, 1, lxwin::CrtFormat("%.14lG", v.max).c_str());
    m_table->SetCellText(i, 2, lxwin::CrtFormat("%.1lf", v.percentage).c_str());
    m_table->SetCellText(i, 3, lxwin::CrtFormat("%d", v.count).c_str());
    m_table->SetCellText(i, 5, v.name);
  }
  m_table->RedrawRows();
}

// Matches the increment controls to the method and rewrites the increment and the class count. The
// equal-interval width comes from m_interval, so this has to run after ClassifyPrismMap has
// updated it.
void CPrismClassesDlg::ShowMethodControls()
{
  if (!GetSafeHwnd()) return;
  const ::ClassTable& c = m_work->colorClasses;
  const bool intervals = c.classMethod == kEqualIntervals, sd = c.classMethod == kStdDev;
  GetDlgItem(IDC_INCLABEL)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCREMENT)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCUNIT)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCSPIN)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  // With equal intervals the field shows a computed width and stays read-only; with standard
  // deviation it is an input.
  GetDlgItem(IDC_INCREMENT)->EnableWindow(sd);
  // The former guard state is put back rather than cleared, so a caller that already holds the
  // guard keeps it.
  const bool was = m_guard;
  m_guard = true;
  if (intervals)
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%lf", m_interval).c_str());
  else if (sd)
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%.2lf", c.sdIncrement).c_str());
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(c.numClasses));
  m_guard = was;
}

// Runs the chosen method on the working copy with the current limits and the sheet's chosen
// worksheet, then brings the controls in line with the result. It also works without a window, in
// which case just the data changes. Returns whether values were found.
bool CPrismClassesDlg::Reclassify(bool recount, bool silent)
{
  ::ClassTable& c = m_work->colorClasses;
  // An unknown method is an internal error; OK is disabled first so that the bad state cannot be
  // accepted.
  if (c.classMethod < 0 || c.classMethod > 4) {
    if (GetSafeHwnd())
      if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Classifying needs at least one class to write to.
  if (!c.classes || c.numClasses < 1) InitPrismClasses(&c, 1, true);
  {
    // Messages of the methods are kept for what the user asked for.
    const int saved = g_nonInteractive;
    if (silent) g_nonInteractive = 1;
    m_found = ClassifyPrismMap(m_sheet->GetLayer(), m_work.get(), m_classMin, m_classMax, recount, &m_stats, &m_interval,
                               m_sheet->ChosenWorksheet());
    g_nonInteractive = saved;
  }
  if (GetSafeHwnd()) {
    ShowMethodControls();
    // While the guard is set the statistics text is left as it is; the table and the OK button are
    // still updated.
    if (!m_guard) {
      std::string text;
      FormatStatisticsText(m_stats, nullptr, &text);
      SetDlgItemText(IDC_STATS, text.c_str());
    }
    FillTable();
    // Without values in the class variable there is nothing to accept, so OK stays disabled until
    // a later classification finds some.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_found);
  }
  return m_found;
}

// Resizes the class array, spreads the spectrum over the new count and classifies again. Colours
// picked for single classes are replaced, as are the remembered ones InitPrismClasses puts in,
// unless AssignClassColors fails.
void CPrismClassesDlg::SetClassCount(int count)
{
  ::ClassTable& c = m_work->colorClasses;
  count = std::clamp(count, 1, kMaxValueClasses);
  InitPrismClasses(&c, count, true);
  std::vector<COLORREF> colors(static_cast<size_t>(count));
  if (AssignClassColors(c.classColors, count, colors.data()))
    for (int i = 0; i < count; ++i) c.classes[i].reserved = static_cast<int>(colors[static_cast<size_t>(i)]);
  Reclassify(false, true);
}

// Applies a typed limit: column 0 is the minimum, column 1 the maximum. The members are then
// counted directly instead of through Reclassify.
void CPrismClassesDlg::SetClassLimit(int row, int column, double value)
{
  ::ClassTable& c = m_work->colorClasses;
  if (!c.classes || row < 0 || row >= c.numClasses || (column != 0 && column != 1)) return;
  const double old = column == 0 ? c.classes[row].min : c.classes[row].max;
  // An unchanged value must not switch the method to user defined.
  if (old == value) return;
  // Limits set by hand no longer follow from a computed method.
  c.classMethod = kUserDefined;
  if (GetSafeHwnd()) Combo(this, IDC_METHOD)->SetCurSel(kUserDefined);
  const bool user = (c.colorColumnFlags & 0x1) != 0;
  // Keeps neighbours joined: with classes 0 to 10 and 10 to 20, setting the maximum of row 0 to 12
  // also makes the minimum of row 1 12. With user limits, an edit at either end moves m_classMin
  // or m_classMax as well, so both fields are rewritten below.
  SetContiguousClassLimit(c.classes, c.numClasses, row, column == 1, value, user, &m_classMin, &m_classMax);
  if (GetSafeHwnd() && user) {
    SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_classMin).c_str());
    SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_classMax).c_str());
  }
  CountPrismClassMembers(m_sheet->GetLayer(), *m_work, m_classMin, m_classMax, m_sheet->ChosenWorksheet());
  FillTable();
}

// Changes one class and leaves the spectrum alone, so the next respreading of the spectrum
// overwrites it. The row must be valid; OnCellEdit checks it beforehand.
void CPrismClassesDlg::SetColorAt(int row, COLORREF color)
{
  ::ClassTable& c = m_work->colorClasses;
  c.classes[row].reserved = static_cast<int>(color);
}

void CPrismClassesDlg::OnCellEdit(int row, int column, bool ctrl)
{
  ::ClassTable& c = m_work->colorClasses;
  if (!c.classes || row < 0 || row >= c.numClasses) return;
  switch (column) {
    case 0:
    case 1: {
      // Passed to the prompt as the current limit and taken back as the new one.
      double v = column == 0 ? c.classes[row].min : c.classes[row].max;
      if (PromptForValue("Class Limit", column == 0 ? ">=Minimum" : "<Maximum", v, this)) SetClassLimit(row, column, v);
      break;
    }
    // Percentage and count are results of the classification, so a click on them gets a message
    // instead of an editor.
    case 2:
    case 3:
      SET_ERRLOC();
      ReportError(5059);
      break;
    case 4: {
      CColorDialog dialog(ClassColor(row), CC_RGBINIT | CC_FULLOPEN, this);
      if (dialog.DoModal() != IDOK) break;
      if (ctrl) {
        // The spectrum takes the colour at the class's position; every class follows.
        c.classColors.SetNodeColor(Position(row, c.numClasses), dialog.GetColor());
        std::vector<COLORREF> colors(static_cast<size_t>(c.numClasses));
        if (AssignClassColors(c.classColors, c.numClasses, colors.data()))
          for (int i = 0; i < c.numClasses; ++i) c.classes[i].reserved = static_cast<int>(colors[static_cast<size_t>(i)]);
      } else {
        SetColorAt(row, dialog.GetColor());
      }
      if (m_table) m_table->RedrawRows();
      break;
    }
    case 5: {
      CEditStrDlg dialog(this);
      dialog.m_name = c.classes[row].name;
      // Same length as the %.31s that stores the name below.
      dialog.m_maxLength = 31;
      if (dialog.DoModal() == IDOK && strcasecmp(dialog.m_name, c.classes[row].name) != 0) {
        std::snprintf(c.classes[row].name, sizeof c.classes[row].name, "%.31s", static_cast<const char*>(dialog.m_name));
        FillTable();
      }
      break;
    }
    default:
      break;
  }
}

// Replaces the working classes with those of a class file. If the file yields no class, the
// working copy stays as it was and the result is false.
bool CPrismClassesDlg::LoadClasses(const char* path)
{
  void* table = nullptr;
  const int n = LoadClassFile(this, path, CLSKIND_PRISM, nullptr, &table);
  if (n < 1) return false;
  ::ClassTable& c = m_work->colorClasses;
  // Sizes the array before it is overwritten; a file with more than kMaxValueClasses classes is
  // cut to that number.
  InitPrismClasses(&c, std::min(n, kMaxValueClasses), true);
  const auto* loaded = static_cast<const ValueClass*>(table);
  for (int i = 0; i < c.numClasses; ++i) c.classes[i] = loaded[i];
  // Takes n, the number of classes loaded, and not the possibly smaller number kept.
  FreeClassFileTable(CLSKIND_PRISM, table, n);
  // The limits from the file are to stand as they are, so the method becomes user defined and the
  // members are counted without classifying again.
  c.classMethod = kUserDefined;
  if (GetSafeHwnd()) {
    Combo(this, IDC_METHOD)->SetCurSel(kUserDefined);
    SetDlgItemInt(IDC_COUNT, static_cast<UINT>(c.numClasses));
  }
  CountPrismClassMembers(m_sheet->GetLayer(), *m_work, m_classMin, m_classMax, m_sheet->ChosenWorksheet());
  FillTable();
  return true;
}

BOOL CPrismClassesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  RECT r{0, 0, 0, 0};
  // The placeholder supplies the position and size for the table. Its rectangle must be read
  // before it is destroyed, and it has to go before the table is created under the same id.
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ClassTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  for (int i = 0; i < 6; ++i) m_table->InsertColumn(i, kHeadings[i], kWidths[i]);
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNTSPIN))) spin->SetRange32(1, kMaxValueClasses);
  if (!m_incrementSpin.GetSafeHwnd() && m_incrementSpin.SubclassDlgItem(IDC_INCSPIN, this)) {
    m_incrementSpin.SetRange(0.1, 100, 0.1, vkc::SPIN_CLAMP);
    m_incrementSpin.Attach();
  }
  // Comes last because it fills the table created above. Silent, so that opening the dialog does
  // not bring up the methods' messages.
  Reclassify(true, true);
  return TRUE;
}

// Loading fills the controls from the working copy. Saving mainly validates: method, column,
// limits and class count were already stored by the OnCommand handlers, and just the standard
// deviation increment is read here.
void CPrismClassesDlg::DoDataExchange(CDataExchange* pDX)
{
  ::ClassTable& c = m_work->colorClasses;
  // Class controls are usable, and their input is checked, when the map is coloured by classes.
  const bool classes = m_work->colorMethod == 0;
  if (!pDX->m_bSaveAndValidate) {
    CComboBox* columns = Combo(this, IDC_COLUMN);
    columns->ResetContent();
    m_columns.clear();
    int selected = -1, firstNumeric = -1;
    for (const LayerColumn& col : m_sheet->GetColumns()) {
      const int at = columns->AddString(col.label.c_str());
      // Parallel to the combo box entries: OnCommand turns a selection index back into a column
      // through this list, so the combo box must keep the order of insertion.
      m_columns.push_back(col.column);
      if (col.column == c.colorColumn) selected = at;
      if (firstNumeric < 0 && col.numeric) firstNumeric = at;
    }
    // A stored column that is not among the sheet's columns is replaced by the first numeric one,
    // in the working copy too, so that display and classification agree.
    if (selected < 0 && firstNumeric >= 0) {
      selected = firstNumeric;
      c.colorColumn = m_columns[static_cast<size_t>(firstNumeric)];
    }
    columns->SetCurSel(selected);
    // The clamp just gives the combo box a valid selection; classMethod itself is not changed.
    FillComboBox(Combo(this, IDC_METHOD), kMethods, 5, std::clamp(c.classMethod, 0, 4));
    CheckDlgButton(IDC_USER, (c.colorColumnFlags & 0x1) ? 1 : 0);
    SetDlgItemText(IDC_MIN, lxwin::CrtFormat("%.14lG", m_classMin).c_str());
    SetDlgItemText(IDC_MAX, lxwin::CrtFormat("%.14lG", m_classMax).c_str());
    for (int id : {IDC_MINLABEL, IDC_MIN, IDC_MAXLABEL, IDC_MAX})
      GetDlgItem(id)->EnableWindow(classes && (c.colorColumnFlags & 0x1));
    for (int id : {IDC_COLUMN, IDC_COUNT, IDC_COUNTSPIN, IDC_METHOD, IDC_USER, IDC_LOAD, IDC_SAVE, IDC_SAVEWKS})
      GetDlgItem(id)->EnableWindow(classes);
    if (!c.classes || c.numClasses < 1) InitPrismClasses(&c, 1, false);
    ShowMethodControls();
    return;
  }
  if (!classes) return;
  unsigned count = 0;
  if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxValueClasses)) {
    pDX->PrepareEditCtrl(IDC_COUNT);
    // A failed check makes UpdateData return FALSE, and the OK handler then keeps the dialog open.
    pDX->Fail();
  }
  if (c.classMethod == kStdDev) {
    double v = 0;
    if (!GetDlgItemDouble(this, IDC_INCREMENT, v, DSCHECK_GT, 0, 0)) {
      pDX->PrepareEditCtrl(IDC_INCREMENT);
      pDX->Fail();
    }
    c.sdIncrement = v;
  }
  // Limits typed by hand can overlap or run backwards, so they are checked for the user-defined
  // method; a single class has no neighbour to conflict with.
  if (c.classMethod == kUserDefined && c.numClasses > 1 &&
      !ValidatePrismClasses(c, (c.colorColumnFlags & 0x1) != 0, m_classMin, m_classMax)) {
    pDX->Fail();
  }
}

// Handles clicks in the class table while the map is coloured by classes; everything else goes to
// the base class.
BOOL CPrismClassesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && static_cast<int>(hdr->idFrom) == IDC_TABLE && m_work->colorMethod == 0) {
    // The wider structure may be read just for the table's own two codes tested below.
    const auto* cell = reinterpret_cast<const vkc::NMTABLECELL*>(lParam);
    if (hdr->code == vkc::TCN_CELLCLICK) {
      OnCellEdit(cell->row, cell->column, (cell->keys & MK_CONTROL) != 0);
      return TRUE;
    }
    if (hdr->code == vkc::TCN_COLUMNCLICK) {
      if (cell->column < 0 || cell->column > 5) {
        SET_ERRLOC();
        ThrowError(-1);
      }
      // The colour heading edits the whole spectrum; clicks on the other headings are taken
      // without effect.
      if (cell->column == 4) {
        // The spectrum the class colours come from.
        ::ClassTable& c = m_work->colorClasses;
        CSpectrumOnlyDlg dialog(this);
        // The dialog edits its own spectrum, so cancelling leaves the class colours untouched.
        dialog.m_spectrum = c.classColors;
        if (dialog.DoModal() == IDOK) {
          c.classColors = dialog.m_spectrum;
          std::vector<COLORREF> colors(static_cast<size_t>(c.numClasses));
          if (c.classes && AssignClassColors(c.classColors, c.numClasses, colors.data()))
            for (int i = 0; i < c.numClasses; ++i) c.classes[i].reserved = static_cast<int>(colors[static_cast<size_t>(i)]);
          if (m_table) m_table->RedrawRows();
        }
      }
      return TRUE;
    }
  }
  return CLXDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CPrismClassesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  ::ClassTable& c = m_work->colorClasses;
  switch (id) {
    case IDOK:
      if (code == BN_CLICKED) {
        // Validation comes before the copying, so a rejected entry leaves the sheet unchanged.
        if (!UpdateData(TRUE)) return TRUE;
        PrismMapData& edit = *m_sheet->GetEditCopy();
        edit.colorClasses.CopyFrom(c);
        edit.undefinedColor = m_work->undefinedColor;
        m_sheet->m_classMin = m_classMin;
        m_sheet->m_classMax = m_classMax;
        EndDialog(IDOK);
        return TRUE;
      }
      break;
    case IDC_COUNT:
      // The count is applied on leaving the field, so typing 12 does not first rebuild the table
      // with one class.
      if (code == EN_KILLFOCUS) {
        unsigned count = 0;
        if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxValueClasses)) {
          // An entry outside 1 to kMaxValueClasses falls back to one class.
          SetDlgItemText(IDC_COUNT, "1");
          count = 1;
        }
        if (static_cast<int>(count) != c.numClasses || m_guard) SetClassCount(static_cast<int>(count));
        return TRUE;
      }
      break;
    case IDC_METHOD:
    case IDC_COLUMN:
      if (code == CBN_SELCHANGE) {
        const int sel = Combo(this, id)->GetCurSel();
        if (sel < 0) return TRUE;
        if (id == IDC_METHOD)
          c.classMethod = sel;
        else
          c.colorColumn = m_columns[static_cast<size_t>(sel)];
        // Not silent: the user chose this method or column and should see its messages.
        Reclassify(true, false);
        return TRUE;
      }
      break;
    case IDC_USER:
      if (code == BN_CLICKED) {
        const bool on = IsDlgButtonChecked(IDC_USER) != 0;
        // Bit 0 switches the user limits; the other bits are kept.
        c.colorColumnFlags = on ? (c.colorColumnFlags | 0x1) : (c.colorColumnFlags & ~0x1);
        // The outer classes take on the user limits: with 0 and 100 and five classes, class 0
        // starts at 0 and class 4 ends at 100.
        if (on && c.classes && c.numClasses > 0) {
          c.classes[0].min = m_classMin;
          c.classes[c.numClasses - 1].max = m_classMax;
        }
        for (int w : {IDC_MINLABEL, IDC_MIN, IDC_MAXLABEL, IDC_MAX}) GetDlgItem(w)->EnableWindow(on);
        Reclassify(true, true);
        return TRUE;
      }
      break;
    case IDC_MIN:
    case IDC_MAX:
      if (code == EN_KILLFOCUS) {
        CString text;
        GetDlgItemText(id, text);
        double v = 0;
        // Text that is not a number leaves the limits as they were.
        if (ScanNumber(text, v)) {
          (id == IDC_MIN ? m_classMin : m_classMax) = v;
          // Without user limits the value is remembered in m_classMin or m_classMax, but the outer
          // classes are not set from it here.
          if ((c.colorColumnFlags & 0x1) && c.classes && c.numClasses > 0)
            (id == IDC_MIN ? c.classes[0].min : c.classes[c.numClasses - 1].max) = v;
          Reclassify(true, true);
        }
        return TRUE;
      }
      break;
    case IDC_INCREMENT:
      // With equal intervals this field is an output and must not be read back as the standard
      // deviation increment.
      if (code == EN_KILLFOCUS && c.classMethod == kStdDev && !m_guard) {
        CString text;
        GetDlgItemText(IDC_INCREMENT, text);
        double v = 0;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!ScanNumber(text, v) || !(v > 0)) return TRUE;
        c.sdIncrement = v;
        Reclassify(true, false);
        return TRUE;
      }
      break;
    case IDC_OTHER:
      if (code == BN_CLICKED) {
        // Goes to the working copy and reaches the sheet with OK.
        CColorDialog dialog(m_work->undefinedColor, CC_RGBINIT | CC_FULLOPEN, this);
        if (dialog.DoModal() == IDOK) m_work->undefinedColor = dialog.GetColor();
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
        // Saves the classes as they stand in the dialog, including changes not yet accepted with
        // OK.
        SaveClassFile(this, CLSKIND_PRISM, c.classes, c.numClasses, nullptr, false, nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVEWKS:
      if (code == BN_CLICKED) {
        std::string path;
        SaveClassTableToWorksheet(kPrismMapType, c.classes, c.numClasses, &path, this);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}
