// The "Bar Map" property sheet.
#include "maps/BarMapSheet.h"

#include <algorithm>
#include <cfloat>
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
#include "maps/BarLayout.h"
#include "maps/BarMap.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ChartRecords.h"
#include "win/crtformat.h"
#include "win/messages.h"

using namespace dlghelp;

namespace {

// The two pages are separate dialogs, so the same number can mean different controls: 112 is the
// global data box here and the horizontal box among the IDL_ ids. A page has to look its controls
// up with its own set.
enum : int {
  IDC_VARS = 100, IDC_AVAILABLE = 101, IDC_MINH = 102, IDC_MAXH = 104, IDC_ADD = 107, IDC_REMOVE = 108,
  IDC_WIDTH = 109, IDC_PROPORTIONAL = 111, IDC_GLOBAL = 112, IDC_NEGATIVE = 113, IDC_STATS = 115,
  IDC_BASEVALUE = 116, IDC_THICKNESS = 118, IDC_3D = 120, IDC_MARK = 122, IDC_INCREMENT = 124, IDC_BASELINE = 130,
  IDC_UP = 133, IDC_UPWARD = 134, IDC_DOWNWARD = 135, IDC_DOWN = 136, IDC_PID = 302, IDC_LINEFILL = 106,
  IDC_BASELINE_LOOK = 132, IDC_DATAFILE = 400, IDC_BROWSE = 401,
  IDC_OFFSET = 103, IDC_HORIZONTAL = 112 + 1000, IDC_APPLY = 12321,
};
// The look page's ids (its own template).
enum : int {
  IDL_FONT = 114, IDL_LEAD = 121, IDL_OFFSET = 103, IDL_X = 105, IDL_Y = 107, IDL_HORIZONTAL = 112, IDL_TEXT = 113,
  IDL_TEXT_COLOR = 116, IDL_SHORTEST_LEAD = 122, IDL_LEAD_ENDS = 124, IDL_ALIGN = 127, IDL_UNIFORM_SIDE = 128,
  IDL_SIDE_FILL = 129, IDL_SIDE_SAMPLE = 130, IDL_SHADE = 131, IDL_STACK = 132, IDL_LEAD_COLOR = 133,
  IDL_TEXT_SIDE = 134,
};
// The text side in the two low flag bits of the value font: 0 right of the
// bars, 2 left of them, 1 centred over them.
const struct {
  const char* text;
  WORD side;
} kTextSides[] = {{"right of bars", 0}, {"left of bars", 2}, {"center of bars", 1}};

// The position in this list is what Save stores as offsetType, and row 5 is tested by number
// wherever the x and y offsets matter, so the order must stay as it is.
const char* const kOffsets[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};

struct FlagBox {
  int id;
  WORD flag;
};
// This table drives both directions, ticking the boxes from the record and storing them back. A
// flag bit that is not listed here passes through a save unchanged.
constexpr FlagBox kMainFlags[] = {{IDC_PROPORTIONAL, BAR_PROPORTIONAL}, {IDC_GLOBAL, BAR_GLOBAL},
                                  {IDC_NEGATIVE, BAR_NEGATIVE},         {IDC_MARK, BAR_MARKS},
                                  {IDC_BASELINE, BAR_BASELINE},         {IDC_3D, BAR_3D}};
constexpr FlagBox kLookFlags[] = {{IDL_HORIZONTAL, BAR_HORIZONTAL},     {IDL_STACK, BAR_STACKED},
                                  {IDL_SHADE, BAR_SHADING},             {IDL_TEXT, BAR_DATA_TEXT},
                                  {IDL_UNIFORM_SIDE, BAR_ONE_SIDE_FILL}, {IDL_TEXT_COLOR, BAR_TEXT_BAR_COLOR},
                                  {IDL_LEAD_COLOR, BAR_LEAD_BAR_COLOR}, {IDL_ALIGN, BAR_ALIGN_HORZ_TEXT}};

// The casts are unchecked, so the id has to name a control of that kind in the window's own
// template.
CListBox* List(CWnd* w, int id) { return static_cast<CListBox*>(w->GetDlgItem(id)); }
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

// A chosen column that the worksheet does not list still gets a readable name: column 7 becomes
// "Column 7".
std::string LabelOf(PlotLayer* layer, int column)
{
  for (const LayerColumn& c : GetLayerColumns(layer))
    if (c.column == column)
      return c.label;
  return "Column " + std::to_string(column);
}

}  // namespace

// ---- Bar Data ---------------------------------------------------------------

CBarMapMainPage::CBarMapMainPage(CBarMapSheet* sheet) : CPropertyPage(538), m_sheet(sheet) {}

BOOL CBarMapMainPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  FillColumns();
  const BarMapData* rec = m_sheet->Variables().Edit();
  // With no record every box starts unticked. These boxes belong to the whole map, so they are set
  // once here and not again when another variable is shown.
  for (const FlagBox& b : kMainFlags)
    CheckDlgButton(b.id, rec && (rec->flags & b.flag) ? 1 : 0);
  ShowVariables(0);
  return TRUE;
}

void CBarMapMainPage::FillColumns()
{
  PlotLayer* layer = m_sheet->Layer();
  const std::vector<LayerColumn> columns = GetLayerColumns(layer);
  Combo(this, IDC_PID)->ResetContent();
  List(this, IDC_AVAILABLE)->ResetContent();
  // Stays -1 when the ID column is not in the worksheet, which leaves the combo with nothing
  // selected.
  int pidIndex = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    Combo(this, IDC_PID)->AddString(columns[i].label.c_str());
    List(this, IDC_AVAILABLE)->AddString(columns[i].label.c_str());
    // The item data holds the worksheet column number, and the add button reads it from there
    // instead of taking the list position for a column.
    List(this, IDC_AVAILABLE)->SetItemData(static_cast<int>(i), static_cast<DWORD_PTR>(columns[i].column));
    if (columns[i].column == m_sheet->IdColumn())
      pidIndex = static_cast<int>(i);
  }
  Combo(this, IDC_PID)->SetCurSel(pidIndex);
  SetDlgItemText(IDC_DATAFILE, ChartDataFileText(layer).c_str());
}

void CBarMapMainPage::ChangeDataFile()
{
  // The boxes are read into the record first, because ShowVariables at the end fills them again
  // from it.
  SaveCurrent();
  PlotLayer* layer = m_sheet->Layer();
  if (!OpenChartDataFile(layer, this))
    return;
  BarSheetVariables& vars = m_sheet->Variables();
  // The columns refilled from the new worksheet; the variables it has too
  // stay chosen, the first of its columns when it has none of them.
  const std::vector<int> kept = ColumnsKeptByNewDataFile(layer, vars.Columns(), &m_sheet->IdColumn());
  // The variables are rebuilt before the controls are refilled. ColumnsKeptByNewDataFile was given
  // the address of the ID column, so FillColumns has to run after it to select the ID column now
  // in force.
  vars.Rebuild(kept);
  FillColumns();
  m_sheet->RefreshStatistics(false);
  ShowVariables(0);
}

void CBarMapMainPage::ShowVariables(int select)
{
  // The list's own notifications while it is refilled are not the user's.
  m_guard = true;
  CListBox* vars = List(this, IDC_VARS);
  vars->ResetContent();
  for (int column : m_sheet->Variables().Columns())
    vars->AddString(LabelOf(m_sheet->Layer(), column).c_str());
  // An index out of range is pulled to the nearest variable: 5 with three variables becomes 2, and
  // -1 becomes 0. With no variables the result is 0, which ShowCurrent and SaveCurrent catch by
  // comparing it with numBars.
  m_current = std::clamp(select, 0, std::max(0, m_sheet->Variables().Count() - 1));
  if (m_sheet->Variables().Count() > 0)
    vars->SetCurSel(m_current);
  ShowCurrent();
  UpdateButtons();
  m_guard = false;
}

void CBarMapMainPage::ShowCurrent()
{
  BarMapData* rec = m_sheet->Variables().Edit();
  if (!rec || m_current >= rec->numBars)
    return;
  const BarClass& b = rec->Bars()[m_current];
  // With negative bars the box shows 0 whatever minimum is stored. SaveCurrent skips the box in
  // that case, so this 0 does not replace the stored height.
  SetDlgItemInt(IDC_MINH, static_cast<UINT>((rec->flags & BAR_NEGATIVE) ? 0 : b.minHeight));
  SetDlgItemInt(IDC_MAXH, static_cast<UINT>(b.maxHeight));
  SetDlgItemInt(IDC_WIDTH, static_cast<UINT>(b.width));
  SetDlgItemInt(IDC_THICKNESS, static_cast<UINT>(b.thickness));
  // Fourteen significant digits hide binary rounding, so a stored 0.30000000000000004 shows as
  // 0.3. SaveCurrent reads the text back, so digits beyond the fourteenth are lost on the next
  // save.
  SetDlgItemText(IDC_BASEVALUE, lxwin::CrtFormat("%.14lG", b.baseValue).c_str());
  SetDlgItemText(IDC_INCREMENT, lxwin::CrtFormat("%.14lG", b.markIncrement).c_str());
  std::string text;
  CPlotDoc* doc = m_sheet->Layer()->GetDocument();
  const std::vector<DataStatistics>& stats = m_sheet->Variables().Statistics();
  // The statistics are matched to the bars by position. The size test covers a variable for which
  // none have been computed yet, and a count of 0 one without values.
  if (m_current < static_cast<int>(stats.size()) && stats[m_current].count > 0) {
    FormatStatisticsText(stats[m_current], doc ? doc->GetNumberFormat() : nullptr, &text);
    SetDlgItemText(IDC_STATS, text.c_str());
  } else {
    SetDlgItemText(IDC_STATS, "Statistics are unavailable");
  }
}

void CBarMapMainPage::UpdateButtons()
{
  const int n = m_sheet->Variables().Count();
  GetDlgItem(IDC_REMOVE)->EnableWindow(m_sheet->Variables().CanRemove());
  // The move buttons are off at the ends of the list, so a move never leaves it: with three
  // variables and the first one shown, only the two downward buttons are on.
  GetDlgItem(IDC_UP)->EnableWindow(n > 1 && m_current > 0);
  GetDlgItem(IDC_UPWARD)->EnableWindow(n > 1 && m_current > 0);
  GetDlgItem(IDC_DOWNWARD)->EnableWindow(n > 1 && m_current < n - 1);
  GetDlgItem(IDC_DOWN)->EnableWindow(n > 1 && m_current < n - 1);
  // The OK button belongs to the sheet and not to this page. It is off while no variable is
  // chosen, since there would be nothing to draw.
  if (CWnd* ok = m_sheet->GetDlgItem(IDOK))
    ok->EnableWindow(n > 0);
}

// Writes to the variable at m_current, so callers must run it before they change that index or
// refill the boxes. With no record, or no variable at that position, there is nothing to read and
// the result is true.
bool CBarMapMainPage::SaveCurrent()
{
  BarMapData* rec = m_sheet->Variables().Edit();
  if (!rec || m_current >= rec->numBars)
    return true;
  BarClass& b = rec->Bars()[m_current];
  struct Length {
    int id;
    int* field;
  };
  // A null field takes the box out of the loop below. The minimum height is left out for negative
  // bars, because its box shows a 0 that is not the stored value.
  Length lengths[] = {{IDC_MAXH, &b.maxHeight}, {IDC_WIDTH, &b.width}, {IDC_THICKNESS, &b.thickness},
                      {IDC_MINH, (rec->flags & BAR_NEGATIVE) ? nullptr : &b.minHeight}};
  CString text;
  double v = 0;
  for (const Length& l : lengths) {
    if (!l.field)
      continue;
    GetDlgItemText(l.id, text);
    // The range is tested before rounding, so 4000.4 is refused while 3999.6 is accepted and
    // stored as 4000.
    if (!ScanNumber(text, v) || v < 0 || v > 4000) {
      SET_ERRLOC();
      ReportControlError(GetSafeHwnd(), l.id, 5051, 0.0, 4000.0);
      return false;
    }
    *l.field = static_cast<int>(std::lround(v));
  }
  // The two heights may be typed in either order: a maximum of 500 with a minimum of 800 is stored
  // as minimum 500 and maximum 800.
  if (b.maxHeight < b.minHeight)
    std::swap(b.maxHeight, b.minHeight);
  GetDlgItemText(IDC_BASEVALUE, text);
  if (!ScanNumber(text, v)) {
    SET_ERRLOC();
    ReportControlError(GetSafeHwnd(), IDC_BASEVALUE, 5042);
    return false;
  }
  b.baseValue = v;
  GetDlgItemText(IDC_INCREMENT, text);
  // Text that is not a number is no error here; the increment already stored stays in force.
  if (ScanNumber(text, v))
    b.markIncrement = v;
  // Written as a negated comparison so that a NaN is refused along with zero and negative values.
  if ((rec->flags & BAR_MARKS) && !(b.markIncrement > 0)) {
    SET_ERRLOC();
    ReportControlError(GetSafeHwnd(), IDC_INCREMENT, 5044, 0.0);
    return false;
  }
  // The flags are stored last, after every check that can return false, so a refused box leaves
  // them as they were. Each bit is cleared and then set again only if its box is ticked.
  for (const FlagBox& f : kMainFlags)
    rec->flags = static_cast<WORD>((rec->flags & ~f.flag) | (IsDlgButtonChecked(f.id) ? f.flag : 0));
  return true;
}

BOOL CBarMapMainPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  BarSheetVariables& vars = m_sheet->Variables();
  // While ShowVariables refills the list, its messages go straight to the base class, so none of
  // them can save boxes into the wrong variable or move m_current.
  if (m_guard)
    return CPropertyPage::OnCommand(wParam, lParam);
  if (code == BN_CLICKED && (id == IDC_LINEFILL || id == IDC_BASELINE_LOOK) && vars.Edit()) {
    BarMapData* rec = vars.Edit();
    if (id == IDC_LINEFILL) {
      // The outline of every bar with the current bar's fill, in one dialog.
      if (m_current < rec->numBars)
        EditLineAndFillAttributes(&rec->outline, nullptr, &rec->Bars()[m_current].fill, nullptr);
    } else {
      // 3-D bars stand on a slab along the baseline: its fill too
      if (IsDlgButtonChecked(IDC_3D) && IsDlgButtonChecked(IDC_BASELINE))
        EditFillAttributes(&rec->baselineFill, this);
      EditLineAttributes(&rec->baseline, nullptr, this);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BROWSE) {
    ChangeDataFile();
    return TRUE;
  }
  switch (id) {
    case IDC_VARS:
      if (code == LBN_SELCHANGE) {
        // m_current still names the variable whose values are in the boxes, so they are saved
        // before it moves to the new selection.
        SaveCurrent();
        // GetCurSel gives -1 when nothing is selected, which is taken as the first variable.
        m_current = std::max(0, List(this, IDC_VARS)->GetCurSel());
        ShowCurrent();
        UpdateButtons();
        return TRUE;
      }
      break;
    case IDC_ADD:
      if (code == BN_CLICKED) {
        SaveCurrent();
        CListBox* available = List(this, IDC_AVAILABLE);
        std::vector<int> columns = vars.Columns();
        int sel = available->GetCurSel();
        if (sel >= 0) {
          if (columns.size() >= static_cast<size_t>(kMaxBarVariables)) {
            SET_ERRLOC();
            ReportError(5142, kMaxBarVariables);
            return TRUE;
          }
          // The new column goes to the end of the list, so the count before the rebuild is its
          // position afterwards: with three variables, the added one is number 3.
          const int added = vars.Count();
          columns.push_back(static_cast<int>(available->GetItemData(sel)));
          vars.Rebuild(columns);
          // The computation is quiet, so a column without data can be added without a message;
          // SavePages repeats it aloud later. The increment is derived only after it succeeds,
          // because before that the statistics may hold no entry for the new variable.
          // Proportional bars are left out of this step.
          if (m_sheet->RefreshStatistics(true) && !(vars.Edit()->flags & BAR_PROPORTIONAL)) {
            const DataStatistics& s = vars.Statistics()[added];
            vars.Edit()->Bars()[added].markIncrement = BarIncrementFromStatistics(s.mean, s.min);
          }
          ShowVariables(0);
        }
        return TRUE;
      }
      break;
    case IDC_REMOVE:
      if (code == BN_CLICKED) {
        if (!vars.CanRemove())
          return TRUE;
        // The shown variable is the one being removed, so its boxes need no saving. Afterwards the
        // one that moved into its place is shown, or the new last one: removing number 2 of 0 to 2
        // shows number 1, and removing number 0 shows number 0 again.
        int sel = List(this, IDC_VARS)->GetCurSel();
        if (vars.Remove(sel))
          ShowVariables(sel < vars.Count() ? sel : vars.Count() - 1);
        return TRUE;
      }
      break;
    case IDC_UP:
    case IDC_UPWARD:
    case IDC_DOWNWARD:
    case IDC_DOWN:
      if (code == BN_CLICKED) {
        SaveCurrent();
        int sel = List(this, IDC_VARS)->GetCurSel();
        // From position 2 of five variables the four buttons lead to 0, 1, 3 and 4. The selection
        // follows the moved variable to its new place.
        int to = id == IDC_UP ? 0 : id == IDC_UPWARD ? sel - 1 : id == IDC_DOWNWARD ? sel + 1 : vars.Count() - 1;
        if (vars.Move(sel, to))
          ShowVariables(to);
        return TRUE;
      }
      break;
    case IDC_PID:
      if (code == CBN_SELCHANGE) {
        const std::vector<LayerColumn> columns = GetLayerColumns(m_sheet->Layer());
        int sel = Combo(this, IDC_PID)->GetCurSel();
        // FillColumns adds the combo's rows in the order of GetLayerColumns, so the row is used
        // directly as an index into the same list.
        if (sel >= 0 && sel < static_cast<int>(columns.size()))
          m_sheet->IdColumn() = columns[sel].column;
        // The ranges and statistics are computed with the ID column, so those of the previous one
        // no longer apply.
        m_sheet->RefreshStatistics(false);
        ShowCurrent();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- Bar Properties ---------------------------------------------------------

BOOL CBarMapLookPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The font, line and fill dialogs work directly on the edit copy, so their results are there
  // without Save. The check boxes, combos and number boxes reach it only through Save.
  BarMapData* rec = m_sheet->Variables().Edit();
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED && rec) {
    switch (id) {
      case IDL_FONT:
        EditFontAttributes(&rec->font, nullptr, false, false, this);
        return TRUE;
      case IDL_LEAD:
        EditLineAttributes(&rec->leadLine, &rec->leadEnds, this);
        return TRUE;
      case IDL_SIDE_FILL:
        EditFillAttributes(&rec->sideFill3D, this);
        // The sample paints from the record each time, so a repaint is all it takes to show the
        // new fill.
        m_sideFillSample.Invalidate();
        return TRUE;
      case IDL_STACK:
        // stacked bars share the current variable's width and thickness
        if (IsDlgButtonChecked(IDL_STACK))
          for (int i = 1; i < rec->numBars; ++i) {
            // The lengths come from the first variable, whichever one is selected on the data
            // page: widths of 200, 150 and 300 all become 200. Clearing the box later does not
            // bring the old lengths back.
            rec->Bars()[i].width = rec->Bars()[0].width;
            rec->Bars()[i].thickness = rec->Bars()[0].thickness;
          }
        // Stacking decides which text sides are possible, so the list is rebuilt first and the
        // controls are enabled from the side that is then selected.
        FillTextSides(ChosenTextSide());
        EnableControls();
        return TRUE;
      case IDL_HORIZONTAL:
      case IDL_TEXT:
        FillTextSides(ChosenTextSide());
        EnableControls();
        return TRUE;
      case IDL_UNIFORM_SIDE:
        EnableControls();
        return TRUE;
      default:
        break;
    }
  }
  if (code == CBN_SELCHANGE && (id == IDL_OFFSET || id == IDL_TEXT_SIDE)) {
    EnableControls();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

CBarMapLookPage::CBarMapLookPage(CBarMapSheet* sheet) : CPropertyPage(539), m_sheet(sheet) {}

BOOL CBarMapLookPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  FillComboBox(Combo(this, IDL_OFFSET), kOffsets, 6, 0);
  BarMapData* rec = m_sheet->Variables().Edit();
  if (rec) {
    // A stored type above 5 is shown as "User Defined", the last row.
    Combo(this, IDL_OFFSET)->SetCurSel(std::min<int>(rec->offsetType, 5));
    for (const FlagBox& b : kLookFlags)
      CheckDlgButton(b.id, (rec->flags & b.flag) ? 1 : 0);
    // Offsets can be negative and are shown as signed numbers; unsigned, -250 would appear as
    // 4294967046.
    SetDlgItemInt(IDL_X, static_cast<UINT>(rec->offsetX), TRUE);
    SetDlgItemInt(IDL_Y, static_cast<UINT>(rec->offsetY), TRUE);
    SetDlgItemInt(IDL_LEAD_ENDS, static_cast<UINT>(rec->vertLead));
    SetDlgItemInt(IDL_SHORTEST_LEAD, static_cast<UINT>(rec->horzLead));
    FillTextSides(rec->font.flags & 3);
    if (m_sideFillSample.SubclassDlgItem(IDL_SIDE_SAMPLE, this)) {
      // The sample fetches the record through the sheet at each painting instead of keeping a
      // pointer to it, so it shows the current fill and outline even after the variables were
      // rebuilt.
      CBarMapSheet* sheet = m_sheet;
      m_sideFillSample.draw = [sheet](HDC hdc, const RECT& rect) {
        if (const BarMapData* r = sheet->Variables().Edit())
          DrawFillSample(hdc, rect, &r->sideFill3D, &r->outline);
      };
    }
  }
  EnableControls();
  return TRUE;
}

BOOL CBarMapLookPage::OnSetActive()
{
  // "&3D bar" on the other page decides the side fill's controls
  EnableControls();
  return CPropertyPage::OnSetActive();
}

void CBarMapLookPage::FillTextSides(int side)
{
  CComboBox* sides = Combo(this, IDL_TEXT_SIDE);
  if (!sides)
    return;
  // The choice of sides depends on two boxes together. Upright bars side by side and horizontal
  // stacked bars get all three sides; the other two combinations, and a page with the texts
  // switched off, get only "right of bars".
  const bool horizontal = IsDlgButtonChecked(IDL_HORIZONTAL) != 0;
  const bool stacked = IsDlgButtonChecked(IDL_STACK) != 0;
  // texts on either side or centred only where they stand in rows above
  // the bars
  const bool all = IsDlgButtonChecked(IDL_TEXT) && horizontal == stacked;
  sides->ResetContent();
  // When the wanted side is not offered, the first row is selected. A centred text therefore
  // becomes "right of bars" once the bars no longer allow centring, and allowing it again does not
  // restore the old choice.
  int selected = 0;
  for (const auto& entry : kTextSides) {
    if (!all && entry.side != 0)
      continue;
    const int at = sides->AddString(entry.text);
    // Rows and side values differ, since row 1 stands for side 2, so the side is kept with the row
    // and ChosenTextSide reads it from there.
    sides->SetItemData(at, entry.side);
    if (entry.side == side)
      selected = at;
  }
  sides->SetCurSel(selected);
}

int CBarMapLookPage::ChosenTextSide()
{
  CComboBox* sides = Combo(this, IDL_TEXT_SIDE);
  const int at = sides ? sides->GetCurSel() : -1;
  // With no selection the side is 0, right of the bars.
  return at >= 0 ? static_cast<int>(sides->GetItemData(at)) : 0;
}

// Reads the side now selected in the combo, so after a change of orientation, stacking or texts it
// must run after FillTextSides.
void CBarMapLookPage::EnableControls()
{
  auto enable = [this](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  const bool user = Combo(this, IDL_OFFSET)->GetCurSel() == 5;
  enable(IDL_X, user);
  enable(IDL_Y, user);
  // The setting belongs to the other page, so the sheet is asked for it. The side fill and its
  // sample need both 3-D bars and the uniform side box.
  const bool threeD = m_sheet->ThreeDimensional();
  enable(IDL_UNIFORM_SIDE, threeD);
  const bool uniform = threeD && IsDlgButtonChecked(IDL_UNIFORM_SIDE);
  enable(IDL_SIDE_FILL, uniform);
  enable(IDL_SIDE_SAMPLE, uniform);
  const bool text = IsDlgButtonChecked(IDL_TEXT) != 0;
  for (int id : {IDL_FONT, IDL_TEXT_COLOR, IDL_TEXT_SIDE, IDL_LEAD_ENDS, IDL_LEAD_COLOR, IDL_LEAD})
    enable(id, text);
  // Side 1 is centred text, for which the shortest lead is not offered.
  enable(IDL_SHORTEST_LEAD, text && ChosenTextSide() != 1);
  enable(IDL_ALIGN, text && IsDlgButtonChecked(IDL_HORIZONTAL) && !IsDlgButtonChecked(IDL_STACK));
}

bool CBarMapLookPage::Save()
{
  BarMapData* rec = m_sheet->Variables().Edit();
  // A page that was never opened has no window and no boxes to read; the record already holds its
  // values, so this counts as success.
  if (!rec || !GetSafeHwnd())
    return true;
  // the lengths in thousandths of an inch: offsets within 10 inches either
  // way, leads within 10 inches
  struct Length {
    int id;
    int* field;
    double low, high;
  };
  // The numbers go into local copies first, and the record is written only when all of them have
  // passed, so a refused box leaves it untouched.
  int offsetX = rec->offsetX, offsetY = rec->offsetY, vertLead = rec->vertLead, horzLead = rec->horzLead;
  const int sel = Combo(this, IDL_OFFSET)->GetCurSel();
  // The offsets are read only for "User Defined". With another placement their boxes are disabled,
  // so text left in them cannot block the save and the stored offsets stay.
  const Length lengths[] = {{IDL_X, sel == 5 ? &offsetX : nullptr, -10000, 10000},
                            {IDL_Y, sel == 5 ? &offsetY : nullptr, -10000, 10000},
                            {IDL_LEAD_ENDS, &vertLead, 0, 10000},
                            {IDL_SHORTEST_LEAD, &horzLead, 0, 10000}};
  CString text;
  double v = 0;
  for (const Length& l : lengths) {
    if (!l.field)
      continue;
    GetDlgItemText(l.id, text);
    if (!ScanNumber(text, v) || v < l.low || v > l.high) {
      SET_ERRLOC();
      ReportControlError(GetSafeHwnd(), l.id, 5051, l.low, l.high);
      return false;
    }
    *l.field = static_cast<int>(std::lround(v));
  }
  rec->offsetX = offsetX, rec->offsetY = offsetY, rec->vertLead = vertLead, rec->horzLead = horzLead;
  rec->offsetType = static_cast<WORD>(sel >= 0 ? sel : 0);
  for (const FlagBox& b : kLookFlags)
    rec->flags = static_cast<WORD>((rec->flags & ~b.flag) | (IsDlgButtonChecked(b.id) ? b.flag : 0));
  // The text side shares this word with other font flags, so only the two low bits are replaced.
  rec->font.flags = static_cast<WORD>((rec->font.flags & ~3) | (ChosenTextSide() & 3));
  // Shading turns the fill of every bar solid. The pattern each bar had is overwritten in the edit
  // copy and does not return when shading is switched off.
  if (rec->flags & BAR_SHADING)
    for (int i = 0; i < rec->numBars; ++i)
      rec->Bars()[i].fill.pattern = vkc::FP_SOLID;
  return true;
}

// ---- The sheet ----------------------------------------------------------------

CBarMapSheet::CBarMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Bar Map", parent), m_layer(layer), m_main(this), m_look(this)
{
  // Without this flag the sheet has no Help button.
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_main);
  AddPage(&m_look);
}

CBarMapSheet::~CBarMapSheet() = default;

void CBarMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CBarMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

bool CBarMapSheet::RefreshStatistics(bool quiet)
{
  BarMapData* rec = m_vars.Edit();
  if (!rec || rec->numBars == 0)
    return false;
  // The statistics are collected in a local list and handed over only on success, so after a
  // failure the previous ones remain. The data ranges go directly into the edit copy.
  std::vector<DataStatistics> stats;
  bool ok = ComputeBarDataRanges(m_layer, rec, m_idColumn, quiet, &stats);
  if (ok)
    m_vars.Statistics() = stats;
  return ok;
}

// There are two ways in. A layer that already has a bar map gives its record and ID column; any
// other layer gives its data columns and the remembered look. Columns passed by the caller take
// precedence in both cases.
bool CBarMapSheet::InitFromLayer(int idColumn, const std::vector<int>& columns)
{
  const auto* current = dynamic_cast<const BarMapData*>(m_layer->GetMapTypeData());
  std::vector<int> chosen = columns;
  if (m_layer->GetMapType() == MAP_BAR && current) {
    m_idColumn = m_layer->m_idColumn;
    if (chosen.empty())
      for (int i = 0; i < current->numBars; ++i)
        chosen.push_back(current->Bars()[i].column);
    m_vars.Rebuild({});
    m_vars.Rebuild(chosen);
    m_vars.Edit()->CopyFrom(*current);
    for (int i = 0; i < std::min(current->numBars, m_vars.Count()); ++i) {
      // Looks are handed over by position: with bars on columns 5 and 9 and chosen columns 7 and
      // 3, column 7 takes the look of 5. The column is set after the copy so that the chosen one
      // stands. Variables beyond the old number of bars are not touched here.
      m_vars.Edit()->Bars()[i].CopyFrom(current->Bars()[i]);
      m_vars.Edit()->Bars()[i].column = chosen[i];
    }
  } else {
    m_newMap = true;
    int32_t pid = 0;
    if (!g_nonInteractive)
      GetDefSetInt(DS_datPID, 0, pid, DSCHECK_GE, 0, 0);
    // An ID column given by the caller wins over the remembered one; -1 asks for the remembered
    // one, or for 0 when running without a user.
    m_idColumn = idColumn >= 0 ? idColumn : pid;
    // The limit counts the columns looked at, so if the ID column is among the first 20, at most
    // 19 variables are chosen.
    if (chosen.empty())
      for (int i = 0; i < std::min<int>(m_layer->m_nDataColumns, kMaxBarVariables); ++i)
        if (m_layer->m_dataColumns[i] != m_idColumn)
          chosen.push_back(m_layer->m_dataColumns[i]);
    // Only columns of the worksheet.
    std::vector<int> known;
    for (const LayerColumn& c : GetLayerColumns(m_layer))
      known.push_back(c.column);
    // When the worksheet reports no columns at all there is nothing to compare with, and the
    // chosen list is kept whole instead of being emptied.
    if (!known.empty())
      chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                  [&](int c) { return std::find(known.begin(), known.end(), c) == known.end(); }),
                   chosen.end());
    // A new map starts from the look remembered in the default settings.
    BarMapData remembered(0);
    LoadBarDefaults(&remembered);
    m_vars.Rebuild({});
    m_vars.Edit()->CopyFrom(remembered);
    m_vars.Rebuild(chosen);
  }
  bool ok = RefreshStatistics(true);
  // Only a new map gets its increments from the data; an existing one keeps those stored with its
  // bars.
  if (ok && m_newMap)
    m_vars.SetIncrementsFromStatistics();
  return ok;
}

BOOL CBarMapSheet::OnInitDialog()
{
  // The pages fill their controls from the edit copy, so it has to be ready before the base call.
  // The result is ignored: the sheet opens even for a layer without usable data, and SavePages
  // reports that later.
  InitFromLayer(-1, {});
  return CLXPropertySheet::OnInitDialog();
}

bool CBarMapSheet::ThreeDimensional()
{
  // Once the page exists its box is asked, because a tick reaches the record's flag only with the
  // next SaveCurrent.
  if (m_main.GetSafeHwnd())
    return m_main.IsDlgButtonChecked(IDC_3D) != 0;
  return m_vars.Edit() && (m_vars.Edit()->flags & BAR_3D);
}

bool CBarMapSheet::SavePages()
{
  if (m_main.GetSafeHwnd()) {
    CWaitCursor wait;
    if (!m_main.SaveCurrent())
      return false;
    // global data: some object has a value of the first variable
    const BarMapData* rec = m_vars.Edit();
    // This looks only at the first variable. It runs after SaveCurrent, so the global flag tested
    // is the one now ticked on the page.
    if (rec && (rec->flags & BAR_GLOBAL) && m_vars.Count() > 0 &&
        !RequireLinkedData(m_layer, nullptr, m_idColumn, m_vars.Columns().front(), LinkedObjects::Boundaries))
      return false;
    // the ranges again, told: a variable without data keeps the sheet
    if (m_vars.Count() > 0 && !RefreshStatistics(false))
      return false;
  }
  return m_look.Save();
}

bool CBarMapSheet::Apply()
{
  if (!m_vars.Edit() || m_vars.Count() == 0)
    return false;
  CWaitCursor wait;
  m_vars.StoreDefaults();
  // InitFromLayer reads this setting back as the ID column of the next new map.
  SetDefSetInt(DS_datPID, m_idColumn);
  // The layer receives a copy, so the sheet can go on editing its own record after "&Apply"
  // without changing the map already drawn.
  return ApplyBarMap(m_layer, *m_vars.Edit(), m_idColumn);
}

bool CBarMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    // Here true means that the sheet must not close. The count is tested separately because
    // SavePages can succeed with no variables.
    if (!SavePages() || m_vars.Count() == 0)
      return true;  // stays open
    // Nothing is applied at this point; the mark only records that OK was accepted, and
    // AppliedOnOK passes it on.
    m_applied = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

BOOL CBarMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    // The next undo step is opened only after a successful apply. A refused box or a failed apply
    // leaves the current step open, and the sheet stays up in either case.
    if (SavePages() && Apply())
      NextChartUndoStep(m_layer);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool RunBarMapSheet(PlotLayer* layer, const char*)
{
  CBarMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
