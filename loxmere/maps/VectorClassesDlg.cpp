// The "Vector Color Classes" dialog.
#include "maps/VectorClassesDlg.h"

#include <cstdio>
#include <strings.h>
#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/DropButton.h"
#include "VoDivUze3/TableCtl.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "attributes/EditPrompts.h"
#include "attributes/SamplePainters.h"
#include "core/Messages.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorClasses.h"
#include "meshcraft/Grid.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ColorMap.h"
#include "thematic/SpectrumDialogs.h"
#include "thematic/GridMapRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

enum : int {
  IDC_COUNT = 2342, IDC_COUNTSPIN = 2343, IDC_METHOD = 2344, IDC_INCLABEL = 2345, IDC_INCREMENT = 2346,
  IDC_INCUNIT = 2347, IDC_LOAD = 2348, IDC_SAVE = 2349, IDC_TABLE = 2350, IDC_SAVEWKS = 2352, IDC_INCSPIN = 2353, IDC_OTHERS = 2355,
};
// The position of each text is the table's classMethod value, because OnCommand stores the combo
// box selection into the table unchanged. A new method goes at the end, or stored class tables
// change their meaning.
const char* const kMethods[] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                "Jenks' Natural breaks"};
// The column index is the contract between FillTable, DrawCell and OnCellEdit: 0 and 1 are the
// limits, 2 and 3 are computed, 4 is painted as a swatch and 5 is the name. Moving a column means
// changing all three.
const char* const kColumns[] = {">=Minimum", "<Maximum", "%", "Count", "Color", "Name"};
const int kWidths[] = {50, 50, 26, 28, 27, 30};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
// A class's place along the spectrum.
double Position(int row, int count) { return count > 1 ? static_cast<double>(row) / (count - 1) : 0.0; }

}  // namespace

// The class table: limits, share, count, a swatch of the colour and the name.
class CVectorClassesDlg::ClassTable : public vkc::CTableCtl {
 public:
  explicit ClassTable(CVectorClassesDlg* owner) : m_owner(owner) {}
  // Paints the swatch of column 4 straight from the dialog's live table, so a new colour needs a
  // redraw and no cell text. Returns false for other columns and for rows beyond the classes.
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    const VectorClassTable& t = m_owner->GetTable();
    if (column != 4 || !t.classes || row >= t.numClasses)
      return false;
    FILLBUNDLE fill;
    // The class colour is kept in the field named reserved, as an int, here and throughout the
    // dialog.
    InitFillBundle(&fill, static_cast<COLORREF>(t.classes[row].reserved), RGB(255, 255, 255), 2, -2, 1.0, 2);
    LINEBUNDLE line;
    InitLineBundle(&line, 0, 0, 0);
    const RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    DrawFillSample(hdc, inner, &fill, &line, nullptr, nullptr);
    return true;
  }

 private:
  // Not owned. The dialog holds this table in m_control, so the pointer is good for as long as the
  // table exists.
  CVectorClassesDlg* m_owner;
};

// Works on a copy of the class table, so a cancelled dialog leaves the caller's classes alone. The
// gradient grid is kept as a pointer and must outlive the dialog; it may be null, in which case
// nothing can be classified.
CVectorClassesDlg::CVectorClassesDlg(const VectorClassTable& table, COLORREF others, const grd::CGrid* gradient,
                                     int colorMethod, CWnd* parent)
    : CLXDialog(672, parent), m_others(others), m_gradient(gradient), m_colorMethod(colorMethod)
{
  m_table.CopyFrom(table);
  // Guarantees at least one class, which the class count box and the table rows start from.
  if (!m_table.classes || m_table.numClasses == 0)
    InitVectorClasses(&m_table, 1, false);
}

// Defined here because the header only forward-declares ClassTable and CColorButton, and the
// unique_ptr members need the complete types to delete them.
CVectorClassesDlg::~CVectorClassesDlg() = default;

// Runs the table's method over the gradient grid and stores the outcome in m_classified, which
// also decides whether OK is enabled. Without a grid the result is false. The limits and counts
// change in m_table, and callers refill the visible table themselves.
bool CVectorClassesDlg::Reclassify(bool countFollowsIncrement)
{
  // Cleared on each run. The increment handler sets it to 1 after calling this method, and setting
  // it before would be lost here.
  m_table.option = 0;
  m_classified = m_gradient && ClassifyVectorMap(*m_gradient, &m_table, m_classifying && m_table.classMethod == 3,
                                                 &m_interval, countFollowsIncrement);
  // The method is public and may run before the window exists, so the controls are touched only
  // once there is a handle.
  if (GetSafeHwnd()) {
    UpdateIncrementControls(true);
    GetDlgItem(IDOK)->EnableWindow(m_classified);
  }
  return m_classified;
}

// Shows the increment box for two methods with different roles: with equal intervals it displays
// the computed class width and is disabled, with standard deviations it is an input with its unit
// and spin button. The other methods hide it. A method above 4 throws.
void CVectorClassesDlg::UpdateIncrementControls(bool setText)
{
  const int method = m_table.classMethod;
  if (method > 4) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  const bool intervals = method == CLASS_EQUAL_INTERVALS, sd = method == CLASS_STD_DEVIATION;
  GetDlgItem(IDC_INCLABEL)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCREMENT)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCUNIT)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCSPIN)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCREMENT)->EnableWindow(sd);
  if (intervals) {
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%lf", m_interval).c_str());
  } else if (sd && setText) {
    // The flag is up while the program itself writes the box, so OnCommand does not take that text
    // for a typed increment. The earlier value is put back instead of false, so a nested call does
    // not lower the flag too soon.
    const bool was = m_classifying;
    m_classifying = true;
    SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%.2lf", m_table.sdIncrement).c_str());
    m_classifying = was;
  }
}

// Copies the table into the control as text. Column 4 gets none, since DrawCell paints it; the
// final RedrawRows is what brings changed swatches to the screen.
void CVectorClassesDlg::FillTable()
{
  // The control is created in OnInitDialog, so before that there is nothing to fill.
  if (!m_control)
    return;
  m_control->SetRowCount(m_table.numClasses);
  for (int i = 0; i < m_table.numClasses; ++i) {
    const ValueClass& c = m_table.classes[i];
    // Fourteen significant digits hide binary rounding: a limit computed as 0.30000000000000004
    // shows as 0.3.
    m_control->SetCellText(i, 0, lxwin::CrtFormat("%.14lG", c.min).c_str());
    m_control->SetCellText(i, 1, lxwin::CrtFormat("%.14lG", c.max).c_str());
    m_control->SetCellText(i, 2, lxwin::CrtFormat("%.1lf", c.percentage).c_str());
    m_control->SetCellText(i, 3, lxwin::CrtFormat("%d", c.count).c_str());
    m_control->SetCellText(i, 5, c.name);
  }
  m_control->RedrawRows();
}

// Changes the number of classes. Existing classes stay while the table is resized, then the limits
// are recomputed with the count fixed, so for standard deviations the increment is fitted to it.
// Colours are spread again from the spectrum, which replaces colours picked by hand.
bool CVectorClassesDlg::SetCount(int count)
{
  ResizeVectorClasses(&m_table, count, true);
  Reclassify(false);
  // Sized after Reclassify, because the count in the table is final only then.
  std::vector<COLORREF> colours(static_cast<size_t>(m_table.numClasses));
  AssignClassColors(m_table.classColors, m_table.numClasses, colours.data());
  for (int i = 0; i < m_table.numClasses; ++i)
    m_table.classes[i].reserved = static_cast<int>(colours[static_cast<size_t>(i)]);
  FillTable();
  return m_classified;
}

BOOL CVectorClassesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  FillComboBox(Combo(this, IDC_METHOD), kMethods, 5, m_table.classMethod);
  RECT r{0, 0, 0, 0};
  // The template's placeholder supplies just the position. It is destroyed before the real table
  // is created, as the table takes over its ID and OnNotify recognises the table by that ID.
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_control = std::make_unique<ClassTable>(this);
  m_control->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  for (int c = 0; c < 6; ++c)
    m_control->InsertColumn(c, kColumns[c], kWidths[c]);
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(m_table.numClasses));
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNTSPIN)))
    spin->SetRange32(1, 100);
  // The handle test keeps the spin button from being subclassed a second time.
  if (!m_incrementSpin.GetSafeHwnd() && m_incrementSpin.SubclassDlgItem(IDC_INCSPIN, this)) {
    m_incrementSpin.SetRange(0.1, 100, 0.1, vkc::SPIN_CLAMP);
    m_incrementSpin.Attach();
  }
  m_othersButton = std::make_unique<vkc::CColorButton>();
  if (m_othersButton->SubclassDlgItem(IDC_OTHERS, this))
    m_othersButton->Initialize(m_others, 672);
  // Runs after the controls exist, since it updates them. With standard deviations the count
  // follows the increment and may differ from the stored one, so the count box is written again
  // afterwards.
  Reclassify(true);
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(m_table.numClasses));
  FillTable();
  return TRUE;
}

// Gives each class its colour from the spectrum, over any picked by hand. If the colours cannot be
// assigned, the classes keep what they have.
void CVectorClassesDlg::SpreadSpectrum()
{
  std::vector<COLORREF> colours(static_cast<size_t>(m_table.numClasses));
  if (m_table.classes && AssignClassColors(m_table.classColors, m_table.numClasses, colours.data()))
    for (int i = 0; i < m_table.numClasses; ++i)
      m_table.classes[i].reserved = static_cast<int>(colours[static_cast<size_t>(i)]);
}

// Edits one cell in m_table and refills the control. The row test comes first because the class is
// then taken by reference.
void CVectorClassesDlg::OnCellEdit(int row, int column, bool ctrl)
{
  if (!m_table.classes || row < 0 || row >= m_table.numClasses)
    return;
  ValueClass& c = m_table.classes[row];
  switch (column) {
    case 0:
    case 1: {
      const double old = column == 0 ? c.min : c.max;
      double v = old;
      // A cancelled prompt or an unchanged value leaves the method alone, so just looking at a
      // limit does not turn the classes into user-defined ones.
      if (!PromptForValue("Class Limit", kColumns[column], v, this) || v == old)
        break;
      // Under another method the next classification would overwrite the edited limit. SetCurSel
      // sends no CBN_SELCHANGE, so this does not start a reclassification through OnCommand.
      m_table.classMethod = CLASS_USER_DEFINED;
      Combo(this, IDC_METHOD)->SetCurSel(CLASS_USER_DEFINED);
      UpdateIncrementControls(false);
      // Neighbours share their boundary. With classes 0 to 10 and 10 to 20, setting the second
      // minimum to 12 also moves the first maximum to 12, and a magnitude of 11 changes class.
      if (column == 0) {
        c.min = v;
        if (row > 0)
          m_table.classes[row - 1].max = v;
      } else {
        c.max = v;
        if (row + 1 < m_table.numClasses)
          m_table.classes[row + 1].min = v;
      }
      // Only counts and percentages are refreshed here; the limits stay as edited.
      if (m_gradient)
        CountVectorClassMembers(&m_table, m_gradient->GetData(), m_gradient->GetNRow() * m_gradient->GetNCol(),
                                m_gradient->GetBlankVal());
      FillTable();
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
      CColorDialog dialog(static_cast<COLORREF>(c.reserved), CC_RGBINIT | CC_FULLOPEN, this);
      if (dialog.DoModal() != IDOK)
        break;
      c.reserved = static_cast<int>(dialog.GetColor());
      if (ctrl) {
        // The spectrum takes the colour at the class's place; every class follows.
        m_table.classColors.SetNodeColor(Position(row, m_table.numClasses), dialog.GetColor());
        // The node lies at row / (count - 1): with 5 classes, row 2 is at 0.5. The other classes
        // then take new colours from the changed spectrum.
        SpreadSpectrum();
      }
      FillTable();
      break;
    }
    case 5: {
      CEditStrDlg dialog(this);
      dialog.m_name = c.name;
      dialog.m_maxLength = 31;
      if (dialog.DoModal() == IDOK && strcasecmp(dialog.m_name, c.name) != 0) {
        std::snprintf(c.name, sizeof c.name, "%.31s", static_cast<const char*>(dialog.m_name));
        FillTable();
      }
      break;
    }
    default:
      break;
  }
}

// Returning without the base call keeps the dialog open. The value read here serves the check
// alone; the table's increment was stored when the box lost the focus.
void CVectorClassesDlg::OnOK()
{
  if (m_colorMethod == 0) {
    if (m_table.classMethod == CLASS_STD_DEVIATION) {
      double v = 0;
      if (!GetDlgItemDouble(this, IDC_INCREMENT, v, DSCHECK_GT, 0, 0))
        return;
    }
    if (m_table.classMethod == CLASS_USER_DEFINED && m_table.numClasses > 1 && !ValidateVectorClasses(m_table))
      return;
  }
  CLXDialog::OnOK();
}

BOOL CVectorClassesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  // Any notification arrives here, so just the common header is read until ID and code match. Row,
  // column and keys have a meaning for the table's own codes only.
  const auto* notice = reinterpret_cast<const vkc::NMTABLECELL*>(lParam);
  if (notice && notice->hdr.idFrom == static_cast<UINT_PTR>(IDC_OTHERS) && notice->hdr.code == vkc::DBN_CHANGED) {
    if (m_othersButton)
      m_others = m_othersButton->GetColor();
    return TRUE;
  }
  if (notice && notice->hdr.idFrom == static_cast<UINT_PTR>(IDC_TABLE) && notice->hdr.code == vkc::TCN_CELLCLICK) {
    OnCellEdit(notice->row, notice->column, (notice->keys & MK_CONTROL) != 0);
    return TRUE;
  }
  if (notice && notice->hdr.idFrom == static_cast<UINT_PTR>(IDC_TABLE) &&
      notice->hdr.code == vkc::TCN_COLUMNCLICK) {
    if (notice->column == 4) {
      CSpectrumOnlyDlg dialog(this);
      // The spectrum dialog edits its own copy, so cancelling changes neither the spectrum nor the
      // class colours.
      dialog.m_spectrum = m_table.classColors;
      if (dialog.DoModal() == IDOK) {
        m_table.classColors = dialog.m_spectrum;
        SpreadSpectrum();
        FillTable();
      }
    }
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, result);
}

BOOL CVectorClassesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case IDC_COUNT:
      // Waits until the box loses the focus, so typing 12 does not first classify with 1.
      if (code == EN_KILLFOCUS) {
        unsigned count = 0;
        if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxClassCount)) {
          SetDlgItemText(IDC_COUNT, "1");
          return TRUE;
        }
        // An unchanged count must not reach SetCount, which would replace hand-picked colours with
        // those of the spectrum.
        if (static_cast<int>(count) == m_table.numClasses && !m_classifying)
          return TRUE;
        SetCount(static_cast<int>(count));
        return TRUE;
      }
      break;
    case IDC_METHOD:
      if (code == CBN_SELCHANGE) {
        m_table.classMethod = Combo(this, IDC_METHOD)->GetCurSel();
        Reclassify(true);
        SetDlgItemInt(IDC_COUNT, static_cast<UINT>(m_table.numClasses));
        FillTable();
        return TRUE;
      }
      break;
    case IDC_INCREMENT:
      if (code == EN_KILLFOCUS && m_table.classMethod == CLASS_STD_DEVIATION && !m_classifying) {
        CString text;
        GetDlgItemText(IDC_INCREMENT, text);
        double v = 0;
        // Text that is no number, or a value not above zero, is ignored and the old increment
        // stays in force. The negated comparison also turns away NaN.
        if (!ScanNumber(text, v) || !(v > 0))
          return TRUE;
        m_table.sdIncrement = v;
        Reclassify(true);
        m_table.option = 1; // the classes follow the increment typed
        SetDlgItemInt(IDC_COUNT, static_cast<UINT>(m_table.numClasses));
        FillTable();
        return TRUE;
      }
      break;
    case IDC_LOAD:
      // A class file of colour classes: the user-defined method over its
      // limits and colours.
      if (code == BN_CLICKED) {
        void* loaded = nullptr;
        const int n = LoadClassFile(this, nullptr, 6, nullptr, &loaded);
        if (n >= 1 && loaded) {
          const auto* classes = static_cast<const ColorClass*>(loaded);
          InitVectorClasses(&m_table, n, true);
          // Bounded by both counts, in case the table holds fewer classes than the file delivered.
          for (int i = 0; i < n && i < m_table.numClasses; ++i) {
            ValueClass& c = m_table.classes[i];
            c.min = classes[i].min;
            c.max = classes[i].max;
            c.reserved = static_cast<int>(classes[i].color);
            std::snprintf(c.name, sizeof c.name, "%s", classes[i].name);
          }
          // The loaded array belongs to this handler and is freed once its values are copied.
          FreeClassFileTable(6, loaded, n);
          // Set before Reclassify, so that the limits from the file are kept and just their
          // members are counted.
          m_table.classMethod = CLASS_USER_DEFINED;
          Combo(this, IDC_METHOD)->SetCurSel(CLASS_USER_DEFINED);
          SetDlgItemInt(IDC_COUNT, static_cast<UINT>(m_table.numClasses));
          Reclassify(false);
          FillTable();
        }
        return TRUE;
      }
      break;
    case IDC_SAVE:
      if (code == BN_CLICKED) {
        // Limits, colours and names go into the file. Percentages and counts do not; loading
        // computes them again for the grid at hand.
        std::vector<ColorClass> classes(static_cast<size_t>(m_table.numClasses));
        for (int i = 0; i < m_table.numClasses; ++i) {
          const ValueClass& c = m_table.classes[i];
          classes[static_cast<size_t>(i)].min = c.min;
          classes[static_cast<size_t>(i)].max = c.max;
          classes[static_cast<size_t>(i)].color = static_cast<COLORREF>(c.reserved);
          std::snprintf(classes[static_cast<size_t>(i)].name, sizeof classes[0].name, "%s", c.name);
        }
        SaveClassFile(this, 6, classes.data(), m_table.numClasses, nullptr, false, nullptr);
        return TRUE;
      }
      break;
    case IDC_SAVEWKS:
      if (code == BN_CLICKED) {
        std::string path;
        SaveClassTableToWorksheet(1094, m_table.classes, m_table.numClasses, &path, this);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}
