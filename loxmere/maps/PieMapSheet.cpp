// The "Pie Map" property sheet.
#include "maps/PieMapSheet.h"

#include <algorithm>
#include <cmath>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "attributes/SamplePainters.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/MapTypeDefaults.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieMap.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "thematic/ChartRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

// Lets the user edit a pie map on a private copy of the layer's pie record, which the sheet owns
// together with the chosen columns, the ID column and the statistics. Both pages hold only a
// pointer to the sheet and reach that copy through Edit(), so they share one state. Changing the
// variables rebuilds or reorders the copy's slices, after which the list and boxes are shown
// afresh from it. Text boxes and most choices reach the copy only when a page is saved, while the
// font, fill and line dialogs write into it directly. Saving checks the pages, and Apply then
// hands the copy to the layer and remembers the slice settings for later maps.
enum : int {
  IDC_VARS = 100, IDC_AVAILABLE = 101, IDC_MINR = 102, IDC_MAXR = 104, IDC_GLOBAL = 107, IDC_ADD = 108,
  IDC_REMOVE = 109, IDC_LINEFILL = 106, IDC_DATAMIN = 112, IDC_DATAMAX = 113, IDC_NEGATIVE = 114, IDC_MAPPING = 115, IDC_UP = 117,
  IDC_UPWARD = 118, IDC_DOWNWARD = 119, IDC_DOWN = 120, IDC_ZERO = 125, IDC_PID = 302, IDC_DATAFILE = 400,
  IDC_BROWSE = 401, IDC_APPLY = 12321, IDC_LIMITS_LABEL = 124, IDC_STATISTICS = 116,
};
// The controls of the second page have their own numbering, which overlaps the first: 102 is
// IDC_MINR there and IDL_OFFSET here. This works because each page looks an id up in its own
// window, so an id must never be used with the other page.
enum : int {
  IDL_FONT = 108, IDL_OFFSET = 102, IDL_X_LABEL = 103, IDL_X = 104, IDL_Y_LABEL = 105, IDL_Y = 106, IDL_PERCENT = 107,
  IDL_OUTSIDE = 110, IDL_3D = 111, IDL_MAX_WALL = 114, IDL_UNIFORM_WALL = 116, IDL_WALL_FILL = 118,
  IDL_PROPORTION = 119, IDL_TEXT_OFFSET_LABEL = 120, IDL_TEXT_OFFSET = 121, IDL_LEADS = 123, IDL_HORZ = 125,
  IDL_LEAD = 126, IDL_MIN_WALL = 127, IDL_LEAD_COLOR = 131, IDL_TEXT_COLOR = 132,
};

constexpr const char* kSection = "Pie Vars";
// The position in this list is the value stored in sizeMapping, so the order must not change. The
// same holds for kOffsets and offsetType, where index 5, "User Defined", is also tested by number.
const char* const kMappings[] = {"Vary percentage", "Vary radii", "Vary percentage and radii"};
const char* const kNegatives[] = {"Ignore negative values", "Use absolute values"};
const char* const kProportions[] = {"Linear", "Square root"};
const char* const kOffsets[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};
// Colours for new slices by position, in COLORREF form 0x00BBGGRR. The length is repeated as the
// modulus in LoadSliceDefaults, so the two must change together.
constexpr COLORREF kDefaultColours[20] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xCC99FF,
                                          0xCC0099, 0x336699, 0x0066FF, 0x000000, 0x4D4D4D, 0x808080, 0xB3B3B3,
                                          0xE6E6E6, 0x660000, 0x993300, 0xFF6666, 0xFF9966, 0xFF9999};

// The cast is unchecked, so the id has to belong to a list box on that window; a missing control
// gives null, which the callers here do not test for.
CListBox* List(CWnd* w, int id) { return static_cast<CListBox*>(w->GetDlgItem(id)); }
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

// Clears the bit first and then sets it if asked, so the other flags keep their state. The cast is
// needed because the bit operations are done in int.
void SetFlag(PieMapData* r, WORD flag, bool on) { r->flags = static_cast<WORD>((r->flags & ~flag) | (on ? flag : 0)); }

// A new slice of a position: remembered, or built in without a user.
void LoadSliceDefaults(PieSlice* slice, int position)
{
  // The palette repeats after 20 slices: position 21 takes colour 1. The built-in fill and radii
  // are set first, so they stand as they are when the program runs without a user.
  InitFillBundle(&slice->fill, kDefaultColours[position % 20], RGB(255, 255, 255), 2, -2, 1.0, 2);
  LONG minRadius = 125, maxRadius = 250;
  if (!g_nonInteractive) {
    GetProfileFill(kSection, position, &slice->fill);
    GetProfileNumberedLong(kSection, "MinRad", position, minRadius, minRadius);
    GetProfileNumberedLong(kSection, "MaxRad", position, maxRadius, maxRadius);
  }
  slice->minRadius = minRadius;
  slice->maxRadius = maxRadius;
  slice->dataMin = slice->dataMax = 0.0;
}

}  // namespace

// ---- Pie Data -----------------------------------------------------------------

CPieMapMainPage::CPieMapMainPage(CPieMapSheet* sheet) : CPropertyPage(536), m_sheet(sheet) {}

BOOL CPieMapMainPage::OnInitDialog()
{
  // The combo boxes are filled before a choice is made in them, as a selection needs its row to
  // exist. Without an edit copy they stay on their first rows.
  CPropertyPage::OnInitDialog();
  FillColumns();
  FillComboBox(Combo(this, IDC_MAPPING), kMappings, 3, 0);
  FillComboBox(Combo(this, IDC_NEGATIVE), kNegatives, 2, 0);
  const PieMapData* rec = m_sheet->Edit();
  if (rec) {
    Combo(this, IDC_MAPPING)->SetCurSel(std::clamp(rec->sizeMapping, 0, 2));
    Combo(this, IDC_NEGATIVE)->SetCurSel((rec->flags & PIE_ABSOLUTE) ? 1 : 0);
    CheckDlgButton(IDC_GLOBAL, (rec->flags & PIE_GLOBAL) ? 1 : 0);
    CheckDlgButton(IDC_ZERO, (rec->flags & PIE_MIN_RADIUS_AT_ZERO) ? 1 : 0);
  }
  ShowVariables(0);
  return TRUE;
}

// Fills both lists in the order GetLayerColumns gives. OnCommand later uses the row of the ID
// combo as an index into that same sequence, so neither the order nor the set of rows may differ
// from it.
void CPieMapMainPage::FillColumns()
{
  const std::vector<LayerColumn> columns = GetLayerColumns(m_sheet->Layer());
  Combo(this, IDC_PID)->ResetContent();
  List(this, IDC_AVAILABLE)->ResetContent();
  SetDlgItemText(IDC_DATAFILE, ChartDataFileText(m_sheet->Layer()).c_str());
  // Stays -1 when the worksheet lacks the ID column, which leaves the combo without a selection
  // instead of showing a wrong column.
  int pidIndex = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    Combo(this, IDC_PID)->AddString(columns[i].label.c_str());
    List(this, IDC_AVAILABLE)->AddString(columns[i].label.c_str());
    // The worksheet column number travels with the row, as it can differ from the row index. Using
    // i as the row relies on the list box adding strings at the end, unsorted.
    List(this, IDC_AVAILABLE)->SetItemData(static_cast<int>(i), static_cast<DWORD_PTR>(columns[i].column));
    if (columns[i].column == m_sheet->IdColumn())
      pidIndex = static_cast<int>(i);
  }
  Combo(this, IDC_PID)->SetCurSel(pidIndex);
}

void CPieMapMainPage::ChangeDataFile()
{
  // The boxes still describe the old variables, so they are stored before the slices are rebuilt.
  SaveCurrent();
  PlotLayer* layer = m_sheet->Layer();
  if (!OpenChartDataFile(layer, this))
    return;
  // The variables the new worksheet holds too stay chosen, the first of
  // its columns when it has none of them.
  const std::vector<int> kept = ColumnsKeptByNewDataFile(layer, m_sheet->Columns(), &m_sheet->IdColumn());
  // The slices are rebuilt before the ranges are computed, and the ranges before the display,
  // since ShowVariables reads the limits and statistics they leave. FillColumns comes after the ID
  // column has been passed by address, so it selects whatever that holds by then.
  m_sheet->Resize(kept);
  FillColumns();
  m_sheet->RefreshRanges(false);
  ShowVariables(0);
}

// Rebuilds the list of chosen variables, selects one and shows its slice. The selection is forced
// into range: with 3 variables a request for 5 selects 2, and with none m_current becomes 0.
void CPieMapMainPage::ShowVariables(int select)
{
  // Filling controls can send notifications back to the page. While the guard is set OnCommand
  // passes them on unhandled, so a half-filled page is not saved over the edit copy.
  m_guard = true;
  CListBox* vars = List(this, IDC_VARS);
  vars->ResetContent();
  for (int column : m_sheet->Columns()) {
    // A chosen column that the worksheet does not list keeps this plain label, so that the row
    // count still matches the slice count.
    std::string label = "Column " + std::to_string(column);
    for (const LayerColumn& c : GetLayerColumns(m_sheet->Layer()))
      if (c.column == column)
        label = c.label;
    vars->AddString(label.c_str());
  }
  const int n = static_cast<int>(m_sheet->Columns().size());
  m_current = std::clamp(select, 0, std::max(0, n - 1));
  if (n > 0)
    vars->SetCurSel(m_current);
  ShowCurrent();
  // At least one variable has to remain, so removal needs two or more.
  GetDlgItem(IDC_REMOVE)->EnableWindow(n >= 2);
  GetDlgItem(IDC_UP)->EnableWindow(n > 1 && m_current > 0);
  GetDlgItem(IDC_UPWARD)->EnableWindow(n > 1 && m_current > 0);
  GetDlgItem(IDC_DOWNWARD)->EnableWindow(n > 1 && m_current < n - 1);
  GetDlgItem(IDC_DOWN)->EnableWindow(n > 1 && m_current < n - 1);
  m_guard = false;
}

void CPieMapMainPage::ShowCurrent()
{
  // The record is fetched anew on each call, because Resize replaces the object and a kept pointer
  // would dangle.
  PieMapData* rec = m_sheet->Edit();
  if (!rec || m_current >= rec->numSlices)
    return;
  const PieSlice& s = rec->Slices()[m_current];
  SetDlgItemInt(IDC_MINR, static_cast<UINT>(s.minRadius));
  SetDlgItemInt(IDC_MAXR, static_cast<UINT>(s.maxRadius));
  // In mode 3 each slice has its own data range; in the other modes one range of the record serves
  // all slices.
  const bool perSlice = rec->sizeMapping == 3;
  double lo = perSlice ? s.dataMin : rec->rangeMin;
  double hi = perSlice ? s.dataMax : rec->rangeMax;
  SetDlgItemText(IDC_LIMITS_LABEL, rec->sizeMapping == 0 ? "Data sum of variables" : "Data limits");
  SetDlgItemText(IDC_DATAMIN, (rec->flags & PIE_MIN_RADIUS_AT_ZERO) ? "0" : lxwin::CrtFormat("%.9lG", lo).c_str());
  SetDlgItemText(IDC_DATAMAX, lxwin::CrtFormat("%.9lG", hi).c_str());
  std::string statistics;
  // The statistics can be shorter than the slice list, for example before ranges have been
  // computed, so the index is checked and the text is then left empty.
  if (static_cast<size_t>(m_current) < m_sheet->Statistics().size())
    FormatStatisticsText(m_sheet->Statistics()[static_cast<size_t>(m_current)], nullptr, &statistics);
  SetDlgItemText(IDC_STATISTICS, statistics.c_str());
}

// Stores the page in the slice at m_current and in the record's flags. Both radii are checked
// before anything is written, so a false return leaves the edit copy unchanged. With no such slice
// there is nothing to store, which counts as success.
bool CPieMapMainPage::SaveCurrent()
{
  PieMapData* rec = m_sheet->Edit();
  if (!rec || m_current >= rec->numSlices)
    return true;
  CString text;
  double lo = 0, hi = 0;
  for (int id : {IDC_MINR, IDC_MAXR}) {
    GetDlgItemText(id, text);
    double v = 0;
    if (!ScanNumber(text, v) || v < 0 || v > 2000) {
      SET_ERRLOC();
      ReportControlError(GetSafeHwnd(), id, 5051, 0.0, 2000.0);
      return false;
    }
    (id == IDC_MINR ? lo : hi) = v;
  }
  // Radii typed in reverse are put in order: 300 and 100 are stored as minimum 100 and maximum
  // 300.
  if (hi < lo)
    std::swap(lo, hi);
  PieSlice& s = rec->Slices()[m_current];
  s.minRadius = static_cast<int>(std::lround(lo));
  s.maxRadius = static_cast<int>(std::lround(hi));
  // One radius pair for all slices unless each has its own.
  if (rec->sizeMapping != 3)
    for (int i = 0; i < rec->numSlices; ++i) {
      rec->Slices()[i].minRadius = s.minRadius;
      rec->Slices()[i].maxRadius = s.maxRadius;
    }
  SetFlag(rec, PIE_GLOBAL, IsDlgButtonChecked(IDC_GLOBAL));
  SetFlag(rec, PIE_MIN_RADIUS_AT_ZERO, IsDlgButtonChecked(IDC_ZERO));
  SetFlag(rec, PIE_ABSOLUTE, Combo(this, IDC_NEGATIVE)->GetCurSel() == 1);
  // GetCurSel gives -1 when nothing is selected, which is stored as mode 0.
  rec->sizeMapping = std::max(0, Combo(this, IDC_MAPPING)->GetCurSel());
  // Has to follow the assignment above, so that the flag agrees with the new mode; the other page
  // tests PIE_RADII_VARY as well as sizeMapping.
  rec->SyncSizeMappingFlag();
  return true;
}

BOOL CPieMapMainPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Without an edit copy none of the cases below can work, as they use its slices and flags
  // without testing for null.
  if (m_guard || !m_sheet->Edit())
    return CPropertyPage::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_BROWSE:
      if (code == BN_CLICKED) {
        ChangeDataFile();
        return TRUE;
      }
      break;
    case IDC_VARS:
      if (code == LBN_SELCHANGE) {
        // The boxes belong to the slice at the old m_current, so they are stored before the index
        // moves; in the other order the old radii would land in the newly selected slice.
        SaveCurrent();
        m_current = std::max(0, List(this, IDC_VARS)->GetCurSel());
        ShowVariables(m_current);
        return TRUE;
      }
      break;
    case IDC_ADD:
      if (code == BN_CLICKED) {
        // Resize copies slices from the edit copy, so radii still only in the boxes have to be
        // stored first.
        SaveCurrent();
        int sel = List(this, IDC_AVAILABLE)->GetCurSel();
        if (sel < 0)
          return TRUE;
        std::vector<int> columns = m_sheet->Columns();
        if (columns.size() >= static_cast<size_t>(kMaxPieVariables)) {
          SET_ERRLOC();
          ReportError(5142, kMaxPieVariables);
          return TRUE;
        }
        columns.push_back(static_cast<int>(List(this, IDC_AVAILABLE)->GetItemData(sel)));
        m_sheet->Resize(columns);
        m_sheet->RefreshRanges(true);
        ShowVariables(0);
        return TRUE;
      }
      break;
    case IDC_REMOVE:
      if (code == BN_CLICKED) {
        int sel = List(this, IDC_VARS)->GetCurSel();
        if (m_sheet->Remove(sel)) {
          m_sheet->RefreshRanges(true);
          // Keeps the same row selected, or the one before it when the last row went: removing row
          // 2 of 3 leaves 2 rows and selects row 1, removing row 0 selects the new row 0.
          ShowVariables(sel < static_cast<int>(m_sheet->Columns().size()) ? sel : sel - 1);
        }
        return TRUE;
      }
      break;
    case IDC_UP:
    case IDC_UPWARD:
    case IDC_DOWNWARD:
    case IDC_DOWN:
      if (code == BN_CLICKED) {
        SaveCurrent();
        const int n = static_cast<int>(m_sheet->Columns().size());
        int sel = List(this, IDC_VARS)->GetCurSel();
        // With 4 variables and row 2 selected the targets are 0, 1, 3 and 3 in the order of the
        // ids. A missing selection or a target beyond either end is not caught here; Move refuses
        // it.
        int to = id == IDC_UP ? 0 : id == IDC_UPWARD ? sel - 1 : id == IDC_DOWNWARD ? sel + 1 : n - 1;
        if (m_sheet->Move(sel, to))
          ShowVariables(to);
        return TRUE;
      }
      break;
    case IDC_LINEFILL:
      // The outline of every slice with the current slice's fill, in one dialog.
      if (code == BN_CLICKED && m_current < m_sheet->Edit()->numSlices) {
        EditLineAndFillAttributes(&m_sheet->Edit()->outline, nullptr, &m_sheet->Edit()->Slices()[m_current].fill, nullptr);
        return TRUE;
      }
      break;
    case IDC_GLOBAL:
    case IDC_ZERO:
      if (code == BN_CLICKED) {
        // The ranges depend on these flags, so the box goes into the record before they are
        // computed, and the limits are shown after.
        SaveCurrent();
        m_sheet->RefreshRanges(false);
        ShowCurrent();
        return TRUE;
      }
      break;
    case IDC_NEGATIVE:
    case IDC_MAPPING:
    case IDC_PID:
      if (code == CBN_SELCHANGE) {
        if (id == IDC_PID) {
          const std::vector<LayerColumn> columns = GetLayerColumns(m_sheet->Layer());
          int sel = Combo(this, IDC_PID)->GetCurSel();
          // The ID column is set before the ranges are refreshed, because RefreshRanges passes it
          // on to the computation.
          if (sel >= 0 && sel < static_cast<int>(columns.size()))
            m_sheet->IdColumn() = columns[sel].column;
        }
        SaveCurrent();
        m_sheet->RefreshRanges(false);
        ShowCurrent();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- Pie Properties -----------------------------------------------------------

CPieMapLookPage::CPieMapLookPage(CPieMapSheet* sheet) : CPropertyPage(537), m_sheet(sheet) {}

BOOL CPieMapLookPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  FillComboBox(Combo(this, IDL_PROPORTION), kProportions, 2, 0);
  FillComboBox(Combo(this, IDL_OFFSET), kOffsets, 6, 0);
  const PieMapData* rec = m_sheet->Edit();
  if (!rec)
    return TRUE;
  Combo(this, IDL_PROPORTION)->SetCurSel((rec->flags & PIE_SQRT_RADIUS) ? 1 : 0);
  // A stored type above 5 is shown as "User Defined", the last row.
  Combo(this, IDL_OFFSET)->SetCurSel(std::min<int>(rec->offsetType, 5));
  // TRUE asks for signed text, so a negative offset such as -250 appears as such and not as a huge
  // unsigned number.
  SetDlgItemInt(IDL_X, static_cast<UINT>(rec->offsetX), TRUE);
  SetDlgItemInt(IDL_Y, static_cast<UINT>(rec->offsetY), TRUE);
  SetDlgItemInt(IDL_MIN_WALL, static_cast<UINT>(rec->minWallHeight));
  SetDlgItemInt(IDL_MAX_WALL, static_cast<UINT>(rec->maxWallHeight));
  SetDlgItemInt(IDL_TEXT_OFFSET, static_cast<UINT>(rec->textOffset));
  // a 3-D pie only where the slices vary
  CheckDlgButton(IDL_3D, (rec->flags & PIE_3D) && rec->sizeMapping == 0 ? 1 : 0);
  // Percentage texts need at least two slices and a mode in which the radii do not vary.
  // OnSetActive and EnableControls use the same condition and must stay in agreement with it.
  const bool texts = rec->numSlices >= 2 && !(rec->flags & PIE_RADII_VARY);
  CheckDlgButton(IDL_PERCENT, texts && (rec->flags & PIE_PERCENT) ? 1 : 0);
  const struct {
    int id;
    WORD flag;
  } boxes[] = {{IDL_OUTSIDE, PIE_TEXT_OUTSIDE}, {IDL_HORZ, PIE_HORZ_TEXT},          {IDL_UNIFORM_WALL, PIE_ONE_WALL_FILL},
               {IDL_LEADS, PIE_TEXT_LEADS},     {IDL_TEXT_COLOR, PIE_TEXT_SLICE_COLOR}, {IDL_LEAD_COLOR, PIE_LEAD_SLICE_COLOR}};
  for (const auto& b : boxes)
    CheckDlgButton(b.id, (rec->flags & b.flag) ? 1 : 0);
  // The drawing functions capture the sheet, not the record: the record object is replaced
  // whenever the variables change, and each drawing then finds the current one.
  CPieMapSheet* sheet = m_sheet;
  if (m_wallFillSample.SubclassDlgItem(IDL_WALL_FILL, this))
    m_wallFillSample.draw = [sheet](HDC hdc, const RECT& rect) {
      if (const PieMapData* r = sheet->Edit())
        DrawFillSample(hdc, rect, &r->wallFill, &r->outline);
    };
  if (m_leadSample.SubclassDlgItem(IDL_LEAD, this))
    m_leadSample.draw = [sheet](HDC hdc, const RECT& rect) {
      if (const PieMapData* r = sheet->Edit())
        DrawLineSample(hdc, rect, &r->leadLine, &r->leadEnds);
    };
  EnableControls();
  return TRUE;
}

// Brings the page up to date each time it is shown. Boxes that no longer apply are unchecked and
// not merely disabled, since Save reads the check of the percentage box without looking at the
// condition again.
BOOL CPieMapLookPage::OnSetActive()
{
  // the size mapping and the variables on the other page decide the 3-D
  // pie and the percentage texts
  if (const PieMapData* rec = m_sheet->Edit(); rec && GetSafeHwnd()) {
    if (rec->sizeMapping != 0)
      CheckDlgButton(IDL_3D, 0);
    if (rec->numSlices < 2 || (rec->flags & PIE_RADII_VARY))
      CheckDlgButton(IDL_PERCENT, 0);
  }
  EnableControls();
  return CPropertyPage::OnSetActive();
}

// Works down a chain of dependencies: percentage texts allow the outside placement, which allows
// the leads, which allow the lead's line and colour. Each step includes the one before, so a box
// still checked under a disabled parent does not enable anything.
void CPieMapLookPage::EnableControls()
{
  const PieMapData* rec = m_sheet->Edit();
  if (!rec)
    return;
  auto enable = [this](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  const bool user = Combo(this, IDL_OFFSET)->GetCurSel() == 5;
  for (int id : {IDL_X_LABEL, IDL_X, IDL_Y_LABEL, IDL_Y})
    enable(id, user);
  enable(IDL_3D, rec->sizeMapping == 0);
  // Tests the mode as well as the box, because the box can still be checked when the mode rules
  // the 3-D pie out.
  const bool threeD = rec->sizeMapping == 0 && IsDlgButtonChecked(IDL_3D);
  for (int id : {IDL_MIN_WALL, IDL_MAX_WALL, IDL_UNIFORM_WALL})
    enable(id, threeD);
  enable(IDL_WALL_FILL, threeD && IsDlgButtonChecked(IDL_UNIFORM_WALL));
  const bool texts = rec->numSlices >= 2 && !(rec->flags & PIE_RADII_VARY);
  enable(IDL_PERCENT, texts);
  const bool percent = texts && IsDlgButtonChecked(IDL_PERCENT);
  enable(IDL_OUTSIDE, percent);
  enable(IDL_FONT, percent);
  const bool outside = percent && IsDlgButtonChecked(IDL_OUTSIDE);
  for (int id : {IDL_TEXT_COLOR, IDL_LEADS, IDL_HORZ, IDL_TEXT_OFFSET_LABEL, IDL_TEXT_OFFSET})
    enable(id, outside);
  const bool leads = outside && IsDlgButtonChecked(IDL_LEADS);
  enable(IDL_LEAD_COLOR, leads);
  enable(IDL_LEAD, leads);
}

// Reads and checks all lengths into a local table before touching the record, so an error leaves
// the record as it was. A page without a window has nothing to read, and the edit copy keeps its
// values.
bool CPieMapLookPage::Save()
{
  PieMapData* rec = m_sheet->Edit();
  if (!rec || !GetSafeHwnd())
    return true;
  // lengths in thousandths of an inch
  struct Length {
    int id;
    int value;
    double low, high;
    bool read;
  };
  const int sel = Combo(this, IDL_OFFSET)->GetCurSel();
  // Each value starts as the stored one. X and Y are read only for "User Defined"; for the other
  // placements the old offsets are written back unchanged.
  Length lengths[] = {{IDL_X, rec->offsetX, -10000, 10000, sel == 5},
                      {IDL_Y, rec->offsetY, -10000, 10000, sel == 5},
                      {IDL_MIN_WALL, rec->minWallHeight, 0, 4000, true},
                      {IDL_MAX_WALL, rec->maxWallHeight, 0, 4000, true},
                      {IDL_TEXT_OFFSET, rec->textOffset, 0, 10000, true}};
  CString text;
  for (Length& l : lengths) {
    if (!l.read)
      continue;
    double v = 0;
    GetDlgItemText(l.id, text);
    if (!ScanNumber(text, v) || v < l.low || v > l.high) {
      SET_ERRLOC();
      ReportControlError(GetSafeHwnd(), l.id, 5051, l.low, l.high);
      return false;
    }
    l.value = static_cast<int>(std::lround(v));
  }
  rec->offsetX = lengths[0].value;
  rec->offsetY = lengths[1].value;
  // Wall heights typed in reverse are put in order: 500 and 200 become minimum 200 and maximum
  // 500.
  rec->minWallHeight = std::min(lengths[2].value, lengths[3].value);
  rec->maxWallHeight = std::max(lengths[2].value, lengths[3].value);
  rec->textOffset = lengths[4].value;
  SetFlag(rec, PIE_SQRT_RADIUS, Combo(this, IDL_PROPORTION)->GetCurSel() == 1);
  rec->offsetType = static_cast<WORD>(std::max(0, sel));
  // The mode is tested again, so the stored flag cannot claim a 3-D pie for varying radii.
  SetFlag(rec, PIE_3D, IsDlgButtonChecked(IDL_3D) && rec->sizeMapping == 0);
  SetFlag(rec, PIE_PERCENT, IsDlgButtonChecked(IDL_PERCENT));
  SetFlag(rec, PIE_TEXT_OUTSIDE, IsDlgButtonChecked(IDL_OUTSIDE));
  SetFlag(rec, PIE_HORZ_TEXT, IsDlgButtonChecked(IDL_HORZ));
  SetFlag(rec, PIE_ONE_WALL_FILL, IsDlgButtonChecked(IDL_UNIFORM_WALL));
  SetFlag(rec, PIE_TEXT_LEADS, IsDlgButtonChecked(IDL_LEADS));
  SetFlag(rec, PIE_TEXT_SLICE_COLOR, IsDlgButtonChecked(IDL_TEXT_COLOR));
  SetFlag(rec, PIE_LEAD_SLICE_COLOR, IsDlgButtonChecked(IDL_LEAD_COLOR));
  return true;
}

BOOL CPieMapLookPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  PieMapData* rec = m_sheet->Edit();
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (rec && code == BN_CLICKED) {
    switch (id) {
      case IDL_FONT:
        // The attribute dialogs get pointers into the edit copy, so their result is there without
        // Save. The samples are invalidated afterwards because they draw from the same fields.
        EditFontAttributes(&rec->font, nullptr, false, false, this);
        return TRUE;
      case IDL_WALL_FILL:
        EditFillAttributes(&rec->wallFill, this);
        m_wallFillSample.Invalidate();
        return TRUE;
      case IDL_LEAD:
        EditLineAttributes(&rec->leadLine, &rec->leadEnds, this);
        m_leadSample.Invalidate();
        return TRUE;
      case IDL_3D:
      case IDL_UNIFORM_WALL:
      case IDL_PERCENT:
      case IDL_OUTSIDE:
      case IDL_LEADS:
        // These boxes govern other controls, so only the enabling is refreshed here; their state
        // enters the record in Save.
        EnableControls();
        return TRUE;
      default:
        break;
    }
  }
  if (rec && code == CBN_SELCHANGE && id == IDL_OFFSET) {
    EnableControls();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ------------------------------------------------------------------

CPieMapSheet::CPieMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Pie Map", parent), m_layer(layer), m_main(this), m_look(this)
{
  // Takes the Help button off the sheet. The pages are members of the sheet and are added by
  // address, so they last as long as it does.
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_main);
  AddPage(&m_look);
}

CPieMapSheet::~CPieMapSheet() = default;

void CPieMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CPieMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Columns beyond kMaxPieVariables are dropped. The old record is destroyed at the end, so pointers
// taken from Edit() before the call are invalid after it.
void CPieMapSheet::Resize(const std::vector<int>& columns)
{
  std::vector<int> chosen(columns.begin(), columns.begin() + std::min<size_t>(columns.size(), kMaxPieVariables));
  auto fresh = std::make_unique<PieMapData>(static_cast<int>(chosen.size()));
  if (m_edit)
    fresh->CopyFrom(*m_edit);
  for (int i = 0; i < fresh->numSlices; ++i) {
    if (m_edit && i < m_edit->numSlices)
      fresh->Slices()[i].CopyFrom(m_edit->Slices()[i]);
    else
      LoadSliceDefaults(&fresh->Slices()[i], i);
    // Set after the copy, which may have brought the old column along. With slices for columns 3,
    // 5 and 7, Resize({5, 7}) keeps the looks of slices 0 and 1 and gives them columns 5 and 7.
    fresh->Slices()[i].column = chosen[i];
  }
  m_columns = chosen;
  m_edit = std::move(fresh);
}

// Refuses the last remaining variable and an index out of range. The later variables move up a
// position and so take over the fill and radii found there.
bool CPieMapSheet::Remove(int index)
{
  if (m_columns.size() < 2 || index < 0 || index >= static_cast<int>(m_columns.size()))
    return false;
  std::vector<int> columns = m_columns;
  columns.erase(columns.begin() + index);
  Resize(columns);
  return true;
}

bool CPieMapSheet::Move(int from, int to)
{
  const int n = static_cast<int>(m_columns.size());
  if (from < 0 || from >= n || to < 0 || to >= n)
    return false;
  // Copied out first, because the slices are written back in place and would otherwise overwrite
  // ones still to be read.
  std::vector<PieSlice> slices(n);
  for (int i = 0; i < n; ++i)
    slices[i].CopyFrom(m_edit->Slices()[i]);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i)
    order[i] = i;
  // Shifts the variables between the two positions by one. With 4 variables, moving 0 to 2 gives
  // the order 1, 2, 0, 3, and moving 3 to 1 gives 0, 3, 1, 2. Equal positions leave the order
  // alone and still succeed.
  if (from < to)
    std::rotate(order.begin() + from, order.begin() + from + 1, order.begin() + to + 1);
  else if (from > to)
    std::rotate(order.begin() + to, order.begin() + from, order.begin() + from + 1);
  for (int i = 0; i < n; ++i) {
    m_edit->Slices()[i].CopyFrom(slices[order[i]]);
    m_columns[i] = slices[order[i]].column;
  }
  return true;
}

// Recomputes the data ranges in the edit copy and the statistics of its variables. It fails
// without slices, which is the normal result for a new map with no columns chosen.
bool CPieMapSheet::RefreshRanges(bool quiet)
{
  if (!m_edit || m_edit->numSlices == 0)
    return false;
  return ComputePieDataRanges(m_layer, m_edit.get(), m_idColumn, quiet, &m_stats);
}

// Continues from the layer's pie map when it has one, and then the ID column is the layer's and
// the idColumn argument is not used. Columns passed in take precedence over those of the existing
// slices.
bool CPieMapSheet::InitFromLayer(int idColumn, const std::vector<int>& columns)
{
  const auto* current = dynamic_cast<const PieMapData*>(m_layer->GetMapTypeData());
  std::vector<int> chosen = columns;
  if (m_layer->GetMapType() == MAP_PIE && current) {
    m_idColumn = m_layer->m_idColumn;
    m_edit = std::make_unique<PieMapData>(current->numSlices);
    m_edit->CopyWithSlices(*current);
    if (chosen.empty())
      for (int i = 0; i < current->numSlices; ++i)
        chosen.push_back(current->Slices()[i].column);
  } else {
    int32_t pid = 0;
    if (!g_nonInteractive)
      GetDefSetInt(DS_datPID, 0, pid, DSCHECK_GE, 0, 0);
    m_idColumn = idColumn >= 0 ? idColumn : pid;
    // A new map starts from the look remembered in the default settings.
    PieMapData remembered(0);
    LoadPieDefaults(&remembered);
    // Starts with no slices, so that Resize gives every position its remembered or built-in slice
    // settings.
    m_edit = std::make_unique<PieMapData>(0);
    m_edit->CopyFrom(remembered);
  }
  Resize(chosen);
  m_edit->SyncSizeMappingFlag();
  return RefreshRanges(true);
}

BOOL CPieMapSheet::OnInitDialog()
{
  // The edit copy is made before the base class initialises the sheet. -1 and an empty list leave
  // the ID column and the variables to the existing map or the defaults.
  InitFromLayer(-1, {});
  return CLXPropertySheet::OnInitDialog();
}

// Stops at the first failure. The data page goes first because Save on the look page tests
// sizeMapping, which SaveCurrent has just stored. A data page without a window is passed over,
// along with its checks.
bool CPieMapSheet::SavePages()
{
  if (m_main.GetSafeHwnd()) {
    CWaitCursor wait;
    if (!m_main.SaveCurrent())
      return false;
    // global data: some object has a value of the first variable
    if (m_edit && (m_edit->flags & PIE_GLOBAL) && !m_columns.empty() &&
        !RequireLinkedData(m_layer, nullptr, m_idColumn, m_columns.front(), LinkedObjects::Boundaries))
      return false;
    // the ranges again, told: a variable without data keeps the page
    if (!m_columns.empty() && !RefreshRanges(false))
      return false;
  }
  return m_look.Save();
}

bool CPieMapSheet::Apply()
{
  if (!m_edit || m_columns.empty())
    return false;
  CWaitCursor wait;
  for (int i = 0; i < m_edit->numSlices; ++i) {
    // radii given the wrong way round are swapped in the edit copy too
    PieSlice& s = m_edit->Slices()[i];
    if (s.maxRadius < s.minRadius)
      std::swap(s.minRadius, s.maxRadius);
    // Stored by position, under the names LoadSliceDefaults reads, so the next new slice at
    // position i starts with this fill and these radii.
    WriteProfileFill(kSection, i, &s.fill);
    WriteProfileNumberedLong(kSection, "MinRad", i, s.minRadius);
    WriteProfileNumberedLong(kSection, "MaxRad", i, s.maxRadius);
  }
  SetDefSetInt(DS_datPID, m_idColumn);
  return ApplyPieMap(m_layer, *m_edit, m_idColumn);
}

// Marks the sheet as applied only after both pages were saved and at least one variable is chosen.
// The map itself is not written here.
bool CPieMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    if (!SavePages() || m_columns.empty())
      return true;
    m_applied = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

BOOL CPieMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    // The undo step advances only after a successful apply, so a refused one does not start a new
    // step.
    if (SavePages() && Apply())
      NextChartUndoStep(m_layer);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool RunPieMapSheet(PlotLayer* layer, const char*)
{
  // The sheet and its edit copy live only for this call, so whatever was not applied by its end is
  // lost.
  CPieMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
