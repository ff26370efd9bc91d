// The "Contour Map" property sheet and its "Levels" and "Contour Options"
// pages.
#include "maps/ContourMapSheet.h"

#include <algorithm>
#include <cmath>

#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/DataFiles.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/MapTypeDefaults.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/ContourLevelDlgs.h"
#include "maps/ContourLevels.h"
#include "maps/ContourMap.h"
#include "maps/GridDriver.h"
#include "maps/GridPage.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"
#include "shell/AttribSettings.h"
#include "thematic/GridMapRecords.h"
#include "thematic/LevelRangeDlg.h"
#include "win/messages.h"

namespace {

// These numbers tie the code to the controls of the two dialog templates (654 for Levels, 668 for
// Contour Options), so a number changed here must change in the template too. The two pages use
// separate ranges, which lets the control constants share one enum.
enum : int {
  // Levels
  IDC_COUNT = 1001, IDC_COUNTSPIN = 1002, IDC_CLASSMETHOD = 1003, IDC_LEVELINFO = 1004, IDC_INCREMENT = 1005,
  IDC_INCSPIN = 1006, IDC_INCUNIT = 1007, IDC_INCLABEL = 1013, IDC_AUTO = 1008, IDC_FILL = 1009, IDC_LIST = 1010,
  IDC_ADD = 1011, IDC_DELETE = 1012, IDC_LOAD = 1014, IDC_SAVE = 1015,
  // Contour Options
  IDC_SMOOTH = 1101, IDC_AMOUNT = 1102, IDC_BLANKFILL = 1103, IDC_BLANKLINE = 1104, IDC_ONTOP = 1107, IDC_BOX = 1105, IDC_LIMIT = 1106, IDC_KEEPC = 1108,
};
// The position in this list is the classMethod value kept in the record and in the stored
// defaults, since the combo's selection index is written straight to the field. Reordering or
// inserting entries would change what saved maps mean; the METHOD_ constants below must match
// positions 1 to 3.
const char* const kClassMethods[5] = {"Equal Number", "Equal Intervals", "User Defined", "Standard deviation",
                                      "Jenks' Natural breaks"};
// As with the class methods, the position is the stored value: the selection index becomes
// levelSourceType unchanged.
const char* const kLevelInfo[2] = {"Based on worksheet data set", "Based on grid nodes"};
const char* const kAmounts[3] = {"Low", "Medium", "High"};
// Names just the methods this page treats specially; indexes 0 and 4 need no name because they are
// passed on to the classification as they are.
enum : int { METHOD_EQUAL_INTERVALS = 1, METHOD_USER = 2, METHOD_SD = 3 };

// The contour flag bits remembered one setting each: bit, setting, default.
struct FlagSetting {
  WORD bit;
  int index;
  int def;
};
// One table serves both directions: InitFromLayer reads these settings into a new map's flags and
// StoreDefaults writes them back, so a row added here is both remembered and restored.
// CONTOUR_LINE_TYPE is left out because its setting holds the opposite of the bit, and both places
// handle it separately.
const FlagSetting kFlagSettings[] = {
    {CONTOUR_FILL, DS_conFill, 0},          {CONTOUR_SMOOTH, DS_conSmooth, 0},
    {CONTOUR_HACHURE_DIR, DS_conHachDir, 0}, {CONTOUR_LABELS_UPRIGHT, DS_conLabUp, 0},
    {CONTOUR_HACHURE_ALL, DS_conHachAll, 0}, {CONTOUR_SOLID_HACHURES, DS_conSolidHach, 0},
    {CONTOUR_MIN_HACHURE_WIDTH, DS_conMinHachWidth, 0}, {CONTOUR_ON_TOP, DS_conContourOnTop, 0},
    {CONTOUR_LIMIT_TO_AREA, DS_conLimitToArea, 1}, {CONTOUR_BOX, DS_conContourBox, 0},
    {CONTOUR_KEEP, DS_conKeepContours, 0},   {CONTOUR_AUTO_LEVELS, DS_conAutoLevel, 0},
};





// The cast is unchecked, so the id must belong to a combo box on the given page.
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

}  // namespace

// ---- Levels ------------------------------------------------------------------------

CContourLevelsPage::CContourLevelsPage(CContourMapSheet* sheet) : CPropertyPage(654), m_sheet(sheet) {}
CContourLevelsPage::~CContourLevelsPage() = default;

// Reads the flag from the edit copy at the time of the call, so the answer follows the Fill check
// box without a state of its own.
bool CContourLevelsPage::IsContourFillOn() const { return (m_sheet->GetEditCopy()->flags & CONTOUR_FILL) != 0; }
// Changes the method in the combo and in the record together. It must run before Reclassify after
// a hand edit: under any other method Reclassify would compute the levels again and the edit would
// be lost.
void CContourLevelsPage::OnLevelsEdited() { Combo(this, IDC_CLASSMETHOD)->SetCurSel(METHOD_USER), m_sheet->GetEditCopy()->classMethod = METHOD_USER; }
// Counts members again for the levels as they stand, without moving them. Levels taken from the
// grid are given no value source, so the worksheet is read just for levels based on data; the
// variable's range is passed along with whether the user's limits apply.
void CContourLevelsPage::RecountBandStatistics()
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  std::unique_ptr<MapValueSource> values =
      r.levelSourceType == CONTOUR_LEVELS_FROM_GRID ? nullptr
                                                    : MakeLayerValueSource(m_sheet->GetLayer(), m_sheet->m_idColumn, r.variable.column);
  CountContourLevelMembers(values.get(), &r, (r.variable.options & VAR_USER_LIMITS) != 0, r.variable.userMin,
                           r.variable.userMax);
}

BOOL CContourLevelsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  ContourMapData& r = *m_sheet->GetEditCopy();
  FillComboBox(Combo(this, IDC_CLASSMETHOD), kClassMethods, 5, std::clamp(r.classMethod, 0, 4));
  FillComboBox(Combo(this, IDC_LEVELINFO), kLevelInfo, 2, std::clamp(r.levelSourceType, 0, 1));
  // The arrows stop at 100, but the count field itself accepts typed numbers up to 400 when it
  // loses the focus.
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNTSPIN))->SetRange32(1, 100);
  static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_INCSPIN))->SetRange32(1, 1000);
  m_list = std::make_unique<CLevelTableCtl>();
  // The list in the template's place, tall enough for a dozen levels under
  // its headings and wide enough for its seven columns.
  vkc::ReplaceDlgItemWith(this, IDC_LIST, 360, 240, [this](const RECT& r) -> CWnd* {
    // The new window keeps the id IDC_LIST, which OnNotify relies on to recognise the list's
    // messages. A failed creation gives null, and the fallback below then attaches the list object
    // to the template's own control. The list stays owned by m_list.
    return m_list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, r, this, IDC_LIST) ? m_list.get() : nullptr;
  });
  if (!m_list->GetSafeHwnd()) m_list->SubclassDlgItem(IDC_LIST, this);
  CPlotDoc* doc = m_sheet->GetLayer()->GetDocument();
  // The list works directly on the edit copy's level table, not on a copy of it. Code that changes
  // the levels must therefore call RefreshItems afterwards to bring the display into line.
  m_list->Attach(&r.levels, LEVEL_COLUMNS, doc ? &doc->GetLineStyleTable() : nullptr,
                 doc ? &doc->GetFillPatternTable() : nullptr, this);
  UpdateData(FALSE);
  return TRUE;
}

// Fits the increment controls to the method. Equal intervals show the computed spacing read-only
// with the automatic option, standard deviation shows an editable multiple with its spin and unit,
// and the other methods hide the whole group.
void CContourLevelsPage::ShowIncrement()
{
  const ContourMapData& r = *m_sheet->GetEditCopy();
  const bool intervals = r.classMethod == METHOD_EQUAL_INTERVALS, sd = r.classMethod == METHOD_SD;
  for (int id : {IDC_INCREMENT, IDC_INCLABEL}) GetDlgItem(id)->ShowWindow(intervals || sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCSPIN)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_INCUNIT)->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_AUTO)->ShowWindow(intervals ? SW_SHOW : SW_HIDE);
  static_cast<CEdit*>(GetDlgItem(IDC_INCREMENT))->SetReadOnly(!sd);
  // The guard marks text the page writes itself; while it is set, the focus handlers for the count
  // and the increment ignore their fields and do not take the text as user input.
  m_guard = true;
  if (sd) SetDlgItemDouble(this, IDC_INCREMENT, "%.2lf", r.sdIncrement);
  else if (intervals) SetDlgItemDouble(this, IDC_INCREMENT, "%.10lG", r.interval);
  m_guard = false;
  // At least one level must remain, so deletion is offered from two levels up; the command handler
  // tests the count again before it deletes.
  GetDlgItem(IDC_DELETE)->EnableWindow(r.levels.GetCount() > 1);
}

// Brings levels, attributes and display into step after a change. Calculated methods get new level
// values, user-defined levels keep theirs, and the controls are refreshed if the page has a
// window. Callers that have already resized the level table must pass countChanged as true,
// because the comparison with the count on entry cannot see their change.
void CContourLevelsPage::Reclassify(bool countChanged)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  std::unique_ptr<MapValueSource> values =
      MakeLayerValueSource(m_sheet->GetLayer(), m_sheet->m_idColumn, r.variable.column);
  DataStatistics stats;
  double interval = r.interval;
  const int before = r.levels.GetCount();
  if (r.classMethod != METHOD_USER) {
    // Before the first gridding there are no grid nodes: the levels come
    // from the data's values meanwhile, so that they lie within the data.
    const grd::CGrid& grid = r.source.grid;
    // A usable grid needs rows, columns and a Z range that is not reversed; a freshly constructed
    // or reset grid does not count as gridded.
    const bool gridded = grid.GetNRow() > 0 && grid.GetNCol() > 0 && grid.GetZMax() >= grid.GetZMin();
    const int type = r.levelSourceType;
    // The source type is swapped just for the classification call and put back afterwards, so the
    // user's choice of grid nodes survives and takes effect once a grid exists. Without a value
    // source there is nothing to fall back on and the type stays as it is.
    if (type == CONTOUR_LEVELS_FROM_GRID && !gridded && values) r.levelSourceType = CONTOUR_LEVELS_FROM_DATA;
    ClassifyContourLevels(&r, values.get(), false, &interval, (r.variable.options & VAR_USER_LIMITS) != 0,
                          r.variable.userMin, r.variable.userMax, m_sheet->m_incrementFixed, true, &stats);
    r.levelSourceType = type;
    r.interval = interval;
  }
  // Attributes are spread over the levels again when their number changed, for example when a
  // method turns 10 levels into 7. With an unchanged count this step is skipped, so styles the
  // user gave to single levels are kept.
  if (countChanged || r.levels.GetCount() != before) ApplyContourLevelAttributes(&r, 31);
  // The sheet calls this while it is still being initialised, before the page has a window. The
  // record is complete by this point; what follows concerns controls alone.
  if (!GetSafeHwnd()) return;
  if (m_list && m_list->GetSafeHwnd()) m_list->RefreshItems();
  m_guard = true;
  SetDlgItemIntSigned(this, IDC_COUNT, r.levels.GetCount());
  m_guard = false;
  ShowIncrement();
}

// Loading copies the record into the controls. Saving just validates, because the handlers of this
// page write their changes to the edit copy as they happen.
void CContourLevelsPage::DoDataExchange(CDataExchange* pDX)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  if (!pDX->m_bSaveAndValidate) {
    m_guard = true;
    SetDlgItemIntSigned(this, IDC_COUNT, r.levels.GetCount());
    m_guard = false;
    CheckDlgButton(IDC_FILL, (r.flags & CONTOUR_FILL) ? 1 : 0);
    CheckDlgButton(IDC_AUTO, (r.flags & CONTOUR_AUTO_LEVELS) ? 1 : 0);
    Combo(this, IDC_CLASSMETHOD)->SetCurSel(std::clamp(r.classMethod, 0, 4));
    Combo(this, IDC_LEVELINFO)->SetCurSel(std::clamp(r.levelSourceType, 0, 1));
    if (m_list && m_list->GetSafeHwnd()) m_list->RefreshItems();
    ShowIncrement();
    return;
  }
  // User-defined levels must ascend.
  if (r.classMethod == METHOD_USER)
    for (int i = 1; i < r.levels.GetCount(); ++i)
      if (!(r.levels[i].value > r.levels[i - 1].value)) {
        ReportError(5071, i + 1);
        pDX->Fail();
      }
}

BOOL CContourLevelsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_COUNT && code == EN_KILLFOCUS && !m_guard) {
    unsigned n = 0;
    // Unreadable, zero or too large input becomes 1 and is written back to the field, so that the
    // text and the count used below agree: 450 turns into 1, while 400 is still accepted.
    if (!GetDlgItemRounded(this, IDC_COUNT, n, 0, 0, 0) || n < 1 || n > 400) {
      n = 1;
      m_guard = true;
      SetDlgItemText(IDC_COUNT, "1");
      m_guard = false;
    }
    // Leaving the field without a new number must not disturb anything. A real change turns
    // automatic levels off, since the user has now fixed the count.
    if (static_cast<int>(n) != r.levels.GetCount()) {
      SetFlagBit(r.flags, CONTOUR_AUTO_LEVELS, false);
      CheckDlgButton(IDC_AUTO, 0);
      // The table is resized first, so Reclassify already finds the new count on entry; that is
      // why it is told explicitly that the count changed.
      r.levels.SetLevelCount(static_cast<int>(n));
      m_sheet->m_incrementFixed = false;
      Reclassify(true);
    }
    return TRUE;
  }
  if ((id == IDC_CLASSMETHOD || id == IDC_LEVELINFO) && code == CBN_SELCHANGE) {
    // With no selection GetCurSel returns -1, which becomes the first entry here. Both combos are
    // read whichever of them sent the message.
    r.classMethod = std::max(0, Combo(this, IDC_CLASSMETHOD)->GetCurSel());
    r.levelSourceType = std::max(0, Combo(this, IDC_LEVELINFO)->GetCurSel());
    m_sheet->m_incrementFixed = false;
    const int before = r.levels.GetCount();
    Reclassify(false);
    if (r.levels.GetCount() != before) Reclassify(true);
    return TRUE;
  }
  if (id == IDC_INCREMENT && code == EN_KILLFOCUS && !m_guard && r.classMethod == METHOD_SD) {
    double inc = 0;
    // A typed multiple must be above zero. Once accepted it is marked as fixed and handed to the
    // classification as such, until a new count, method, level source or data change clears the
    // mark. Refused input is replaced by the stored value through ShowIncrement.
    if (GetDlgItemDouble(this, IDC_INCREMENT, inc, 0, 0, 0) && inc > 0) {
      r.sdIncrement = inc;
      m_sheet->m_incrementFixed = true;
      Reclassify(true);
    } else {
      ShowIncrement();
    }
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_AUTO:
        SetFlagBit(r.flags, CONTOUR_AUTO_LEVELS, IsDlgButtonChecked(IDC_AUTO) != 0);
        Reclassify(false);
        return TRUE;
      case IDC_FILL:
        SetFlagBit(r.flags, CONTOUR_FILL, IsDlgButtonChecked(IDC_FILL) != 0);
        // The flag affects how the list is drawn and not the level values, so a repaint is enough
        // and no classification is run.
        if (m_list) m_list->Invalidate();
        return TRUE;
      case IDC_ADD:
        m_list->InsertLevelAtSelection();
        // The method becomes user-defined first, so the Reclassify that follows leaves the values
        // alone and serves to refresh the list, the count and the increment controls.
        OnLevelsEdited();
        Reclassify(false);
        return TRUE;
      case IDC_LOAD:
      case IDC_SAVE: {
        // Level files: the last names are remembered; after either the
        // levels are the user's own.
        const bool load = id == IDC_LOAD;
        const int setting = load ? DS_conInLvl : DS_conOutLvl;
        CString path;
        // The remembered name is offered as the starting path in interactive use; otherwise the
        // path starts empty. Loading and saving remember their names under separate settings.
        if (g_nonInteractive || !GetDefSetString(setting, "", path)) path = "";
        if (load ? !BrowseOpenFileString(this, 7084, "lvl", path, nullptr) : !BrowseSaveFileString(this, 7084, "lvl", path))
          return TRUE;
        CPlotDoc* doc = m_sheet->GetLayer()->GetDocument();
        vkc::CLineStyleTable* lines = doc ? &doc->GetLineStyleTable() : nullptr;
        vkc::CFillPatternTable* fills = doc ? &doc->GetFillPatternTable() : nullptr;
        const bool ok = load ? r.levels.LoadLvl(this, path.GetString(), &r.minLine, &r.minFill, lines, fills)
                             : r.levels.SaveLvl(this, path.GetString(), lines, fills);
        // A cancelled dialog or a failed transfer ends here, before the name is remembered and
        // before the method changes to user-defined.
        if (!ok) return TRUE;
        if (!g_nonInteractive) SetDefSetText(setting, path.GetString());
        r.classMethod = METHOD_USER;
        Combo(this, IDC_CLASSMETHOD)->SetCurSel(METHOD_USER);
        // Loaded levels bring new band limits, so their members must be counted again. Saving
        // leaves the bands as they were and needs no count.
        if (load) RecountBandStatistics();
        Reclassify(false);
        return TRUE;
      }
      case IDC_DELETE:
        if (r.levels.GetCount() > 1) {
          m_list->DeleteSelectedLevel();
          OnLevelsEdited();
          Reclassify(false);
        }
        return TRUE;
      default:
        break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CContourLevelsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const vkc::NMTABLEITEM*>(lParam);
  // The header's id and code are checked before the item is read, because other controls send
  // smaller structures that have no item field.
  if (nm && nm->hdr.idFrom == IDC_LIST && nm->hdr.code == vkc::TBLN_ITEMCHOSEN && nm->item >= 0) {
    // Cells are numbered row by row, so the remainder gives the column: with seven columns, item 9
    // is column 2 of the second row. The action then applies to that column as a whole and the row
    // is not used.
    OnLevelColumn(nm->item % LEVEL_COLUMNS);
    if (result) *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Opens the editor that belongs to a column and returns whether anything changed. Cancelling the
// range dialog leaves the record untouched. The fill column can be edited just while the fill is
// switched on.
bool CContourLevelsPage::OnLevelColumn(int column)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  CPlotDoc* doc = m_sheet->GetLayer()->GetDocument();
  bool changed = false;
  if (column == LEVEL_COL_VALUE) {
    // Evenly spaced levels over the grid's Z range, or the data's before
    // there is a grid.
    const grd::CGrid& grid = r.source.grid;
    const bool fromGrid = r.levelSourceType == CONTOUR_LEVELS_FROM_GRID && grid.GetNRow() > 0 && grid.GetNCol() > 0 &&
                          grid.GetZMax() >= grid.GetZMin();
    const double lo = fromGrid ? grid.GetZMin() : r.variable.userMin;
    const double hi = fromGrid ? grid.GetZMax() : r.variable.userMax;
    const int n = r.levels.GetCount();
    double first = n > 0 ? r.levels[0].value : lo, last = n > 0 ? r.levels[n - 1].value : hi;
    // A stored interval is preferred; without one the mean spacing is used. Five levels from 10 to
    // 50 give 40 / 4 = 10. A single level, or levels that do not ascend overall, lead to 1.0, so
    // the dialog starts with a positive step.
    double interval = r.interval > 0 ? r.interval : (n > 1 ? (last - first) / (n - 1) : 1.0);
    if (!(interval > 0)) interval = 1.0;
    if (!AskContourLevelRange(first, last, interval, lo, hi, this)) return false;
    r.levels.SetUniformLevels(first, last, interval);
    r.minLevel = first;
    r.maxLevel = last;
    r.interval = interval;
    // The levels are now the user's own, so automatic levels are switched off. Attributes are
    // applied again because the even spacing may have changed the number of levels, and the
    // members are counted for the new bands.
    SetFlagBit(r.flags, CONTOUR_AUTO_LEVELS, false);
    ApplyContourLevelAttributes(&r, 31);
    RecountBandStatistics();
    r.classMethod = METHOD_USER;
    changed = true;
  } else if (column == LEVEL_COL_LINE || column == LEVEL_COL_LABEL || column == LEVEL_COL_HACH ||
             (column == LEVEL_COL_FILL && (r.flags & CONTOUR_FILL))) {
    changed = EditContourLevelColumn(column, &r, doc ? &doc->GetLineStyleTable() : nullptr,
                                     doc ? &doc->GetFillPatternTable() : nullptr, this);
  }
  // The reload shows the new method, count, check boxes and list in one go; it is skipped when the
  // page has no window to load.
  if (changed && GetSafeHwnd()) UpdateData(FALSE);
  return changed;
}

// ---- Contour Options ---------------------------------------------------------------

CContourOptionsPage::CContourOptionsPage(CContourMapSheet* sheet) : CPropertyPage(668), m_sheet(sheet) {}

BOOL CContourOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  FillComboBox(Combo(this, IDC_AMOUNT), kAmounts, 3, std::clamp(m_sheet->GetEditCopy()->smoothAmount, 0, 2));
  ContourMapData& r = *m_sheet->GetEditCopy();
  CPlotDoc* doc = m_sheet->GetLayer()->GetDocument();
  // The two buttons must be attached to their template controls before Initialize gives them the
  // blanked region's styles. Later changes come back through OnNotify, which copies them into the
  // edit copy at once.
  m_blankFill.SubclassDlgItem(IDC_BLANKFILL, this);
  m_blankFill.Initialize(r.blankStyle.fill, doc ? &doc->GetFillPatternTable() : nullptr);
  m_blankLine.SubclassDlgItem(IDC_BLANKLINE, this);
  m_blankLine.Initialize(r.blankStyle.line, doc ? &doc->GetLineStyleTable() : nullptr);
  UpdateData(FALSE);
  return TRUE;
}

BOOL CContourOptionsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  ContourMapData& r = *m_sheet->GetEditCopy();
  if (nm && nm->code == vkc::DBN_CHANGED && nm->idFrom == IDC_BLANKFILL) {
    r.blankStyle.fill = m_blankFill.GetFill();
    return TRUE;
  }
  if (nm && nm->code == vkc::DBN_CHANGED && nm->idFrom == IDC_BLANKLINE) {
    r.blankStyle.line = m_blankLine.GetLine();
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

void CContourOptionsPage::Enable()
{
  const ContourMapData& r = *m_sheet->GetEditCopy();
  GetDlgItem(IDC_AMOUNT)->EnableWindow((r.flags & CONTOUR_SMOOTH) != 0);
  // Limiting the contours to areas makes sense just where areas exist. When the grid takes in all
  // layers, an area in some other layer is enough.
  const bool areas = r.source.allLayers ? m_sheet->SomeLayerHasAreas() : m_sheet->LayerHasAreas();
  GetDlgItem(IDC_LIMIT)->EnableWindow(areas);
}

void CContourOptionsPage::DoDataExchange(CDataExchange* pDX)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  if (!pDX->m_bSaveAndValidate) {
    const bool areas = r.source.allLayers ? m_sheet->SomeLayerHasAreas() : m_sheet->LayerHasAreas();
    // The flag is cleared in the record and not just in the check box. Otherwise a map without
    // areas would carry a limit that the disabled control no longer lets the user remove.
    if (!areas) SetFlagBit(r.flags, CONTOUR_LIMIT_TO_AREA, false);
    CheckDlgButton(IDC_SMOOTH, (r.flags & CONTOUR_SMOOTH) ? 1 : 0);
    CheckDlgButton(IDC_BOX, (r.flags & CONTOUR_BOX) ? 1 : 0);
    CheckDlgButton(IDC_LIMIT, (r.flags & CONTOUR_LIMIT_TO_AREA) ? 1 : 0);
    CheckDlgButton(IDC_ONTOP, (r.flags & CONTOUR_ON_TOP) ? 1 : 0);
    CheckDlgButton(IDC_KEEPC, (r.flags & CONTOUR_KEEP) ? 1 : 0);
    Combo(this, IDC_AMOUNT)->SetCurSel(std::clamp(r.smoothAmount, 0, 2));
    Enable();
    return;
  }
  // The check boxes have already been written by OnCommand, so the smoothing amount is the one
  // value left to fetch. A missing selection, -1, is raised to 0.
  r.smoothAmount = std::clamp(Combo(this, IDC_AMOUNT)->GetCurSel(), 0, 2);
}

BOOL CContourOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  ContourMapData& r = *m_sheet->GetEditCopy();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_SMOOTH:
        SetFlagBit(r.flags, CONTOUR_SMOOTH, IsDlgButtonChecked(IDC_SMOOTH) != 0);
        break;
      case IDC_BOX:
        SetFlagBit(r.flags, CONTOUR_BOX, IsDlgButtonChecked(IDC_BOX) != 0);
        // The box and the limit to areas exclude each other: switching one on clears the other's
        // flag and check mark. Both may be off together.
        if (r.flags & CONTOUR_BOX) {
          SetFlagBit(r.flags, CONTOUR_LIMIT_TO_AREA, false);
          CheckDlgButton(IDC_LIMIT, 0);
          // An invisible blanked-region line becomes solid with the box.
          if (r.blankStyle.line.style == 5) {
            r.blankStyle.line.style = 0;
            if (m_blankLine.GetSafeHwnd()) m_blankLine.SetLine(r.blankStyle.line);
          }
        }
        break;
      case IDC_LIMIT:
        SetFlagBit(r.flags, CONTOUR_LIMIT_TO_AREA, IsDlgButtonChecked(IDC_LIMIT) != 0);
        if (r.flags & CONTOUR_LIMIT_TO_AREA) {
          SetFlagBit(r.flags, CONTOUR_BOX, false);
          CheckDlgButton(IDC_BOX, 0);
        }
        break;
      case IDC_ONTOP:
        SetFlagBit(r.flags, CONTOUR_ON_TOP, IsDlgButtonChecked(IDC_ONTOP) != 0);
        break;
      case IDC_KEEPC:
        SetFlagBit(r.flags, CONTOUR_KEEP, IsDlgButtonChecked(IDC_KEEPC) != 0);
        break;
      default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
    Enable();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ---------------------------------------------------------------------

CContourMapSheet::CContourMapSheet(PlotLayer* layer, CWnd* parent)
    : CGridMapSheet("Contour Map", layer, parent), m_edit(std::make_unique<ContourMapData>()),
      m_grid(GRID_OWNER_CONTOUR), m_levels(this), m_options(this)
{
  // The grid page keeps working on the edit copy's gridding block and the sheet's data. The edit
  // copy must therefore stay the same object while the sheet lives, which is why InitFromLayer
  // copies into it and does not replace it.
  m_grid.SetBlock(&m_edit->source, &m_data);
  m_grid.m_onOptionsChanged = [this](bool dataChanged, bool) {
    // Changed data is announced before the refresh: kind 1 marks the data as out of date, and kind
    // 2 gathers them again just when that mark is set.
    if (dataChanged) OnDataPageChange(1);
    OnDataPageChange(2);
  };
  m_grid.m_onPageChange = [this](int kind) { OnDataPageChange(kind); };
  AddDataPage();
  AddPage(&m_grid);
  AddPage(&m_levels);
  AddPage(&m_options);
}

CContourMapSheet::~CContourMapSheet() = default;

// Fills the edit copy either from the layer's present contour map or, for a new map, from the
// remembered defaults. It then reads the data without showing messages; the result says whether
// usable data were found. Default grid parameters and first levels are calculated for new maps
// alone, so an existing map keeps its own.
bool CContourMapSheet::InitFromLayer()
{
  NoteAreas();
  ContourMapData& r = *m_edit;
  const auto* current = dynamic_cast<const ContourMapData*>(m_layer->GetMapTypeData());
  m_wasContour = m_layer->GetMapType() == MAP_CONTOUR && current;
  if (m_wasContour) {
    r.CopyFrom(*current);
    m_idColumn = m_layer->m_idColumn;
  } else {
    int variable = -1;
    ChooseNewMapColumns(m_layer, m_newIdColumn, m_newVariableColumn, &m_idColumn, &variable);
    // If no variable column could be chosen, the index is still -1 and becomes column 0.
    r.variable.column = std::max(0, variable);
    r.variable.options = 0;
    GridSource& s = r.source;
    s.method = StoredInt(DS_gdMethod, GRID_METHOD_KRIGING, 0, 12);
    // A remembered border colour method is not taken over for contours; kriging replaces it.
    if (s.method == GRID_METHOD_BORDER_COLOR) s.method = GRID_METHOD_KRIGING;
    ChooseRememberedGridFormat(DS_gdFileFormat, 2, &s.fileFormat);
    {
      std::string grid, triangles;
      GridOutputFileNames(m_layer->m_dataPath, GetProgramFolder(), s.fileFormat, &grid, &triangles);
      s.name1 = grid.c_str();
      s.name2 = triangles.c_str();
    }
    s.rows = StoredInt(DS_gdNrow, 100, 2, 10000);
    s.columns = StoredInt(DS_gdNcol, 100, 2, 10000);
    s.allLayers = static_cast<BYTE>(StoredInt(DS_gdAllLayers, 0, 0, 1));
    if (!g_nonInteractive) LoadGridMapDefaults(&s.options);
    r.flags = 0;
    for (const FlagSetting& f : kFlagSettings) SetFlagBit(r.flags, f.bit, StoredInt(f.index, f.def, 0, 1) != 0);
    // conLineType 0 is "uniform" (bit 3 set).
    SetFlagBit(r.flags, CONTOUR_LINE_TYPE, StoredInt(DS_conLineType, 0, 0, 1) == 0);
    r.levels.SetLevelCount(StoredInt(DS_conLevelCount, 10, 1, 400));
    r.classMethod = StoredInt(DS_conClassMethod, 0, 0, 4);
    r.sdIncrement = StoredDouble(DS_conSDUnitsInc, 1.0, 1e-9, 1e9);
    r.levelSourceType = StoredInt(DS_conLevelSrcType, CONTOUR_LEVELS_FROM_GRID, 0, 1);
    r.smoothAmount = StoredInt(DS_conSmoothAmt, 0, 0, 2);
    r.labelLineDist = StoredInt(DS_conLLDist, 2000, 0, 32000);
    r.labelEdgeDist = StoredInt(DS_conLEDist, 500, 0, 32000);
    r.curveTolerance = StoredDouble(DS_conCurveTol, 1.015, 1, 1e9);
    r.labelFirst = StoredInt(DS_conLabFirst, 1, 1, 1000);
    r.labelSet = StoredInt(DS_conLabSet, 0, 0, 1000);
    r.labelSkip = StoredInt(DS_conLabSkip, 0, 0, 1000);
    r.hachureLength = StoredInt(DS_conHachLen, 50, 0, 1000);
    r.hachFirst = StoredInt(DS_conHachFirst, 1, 1, 1000);
    r.hachSet = StoredInt(DS_conHachSet, 0, 0, 1000);
    r.hachSkip = StoredInt(DS_conHachSkip, 0, 0, 1000);
    r.maxLineWidth = StoredInt(DS_conMaxLineWidth, 0, 0, 500);
    r.lineFirst = StoredInt(DS_conLineFirst, 1, 1, 1000);
    r.lineSet = StoredInt(DS_conLineSet, 0, 0, 1000);
    r.lineSkip = StoredInt(DS_conLineSkip, 0, 0, 1000);
    r.fillFirst = StoredInt(DS_conFillFirst, 1, 1, 1000);
    r.fillSet = StoredInt(DS_conFillSet, 0, 0, 1000);
    r.fillSkip = StoredInt(DS_conFillSkip, 0, 0, 1000);
    InitLineBundle(&r.minLine, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&r.minFill, RGB(0, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
    InitLineBundle(&r.blankStyle.line, RGB(0, 0, 0), 5, 0);
    InitFillBundle(&r.blankStyle.fill, RGB(255, 255, 255), RGB(255, 255, 255), 2, -1, 1.0, 2);
    r.hachureEnds.start = static_cast<BYTE>(StoredInt(DS_conHachESStart, 0, 0, 4));
    r.hachureEnds.end = static_cast<BYTE>(StoredInt(DS_conHachESEnd, 0, 0, 4));
    r.hachureEnds.scale = StoredDouble(DS_conHachESScale, 1.0, 1e-9, 1e9);
    if (!g_nonInteractive) {
      // The remembered bundles, each falling back on the one just set.
      const LINEBUNDLE minLine = r.minLine, blankLine = r.blankStyle.line;
      const FILLBUNDLE minFill = r.minFill, blankFill = r.blankStyle.fill;
      const FONTBUNDLE font = r.font;
      const LABELFORMAT format = r.labelFormat;
      GetDefSetLine(DS_conMinLine, &minLine, &r.minLine);
      GetDefSetLine(DS_conBlnLine, &blankLine, &r.blankStyle.line);
      GetDefSetFill(DS_conMinFill, &minFill, &r.minFill);
      GetDefSetFill(DS_conBlnFill, &blankFill, &r.blankStyle.fill);
      GetDefSetFont(DS_conFont, &font, &r.font);
      GetDefSetLabelFormat(DS_conLabFmt, &format, &r.labelFormat);
    }
    r.lineColors.SetTwoColors(0xFF0000, 0x0000FF);
    r.fillFgColors.SetTwoColors(0xFF0000, 0x0000FF);
    r.fillBgColors.SetTwoColors(0xFF0000, 0x0000FF);
    if (!g_nonInteractive) {
      // The spectra the last contour map was made with.
      r.lineColors.InitFromDefaultFile(0.0, 1.0, DS_conLineClr);
      r.fillFgColors.InitFromDefaultFile(0.0, 1.0, DS_conFillFgClr);
      r.fillBgColors.InitFromDefaultFile(0.0, 1.0, DS_conFillBgClr);
    }
    // Without a user, the choices that shape the result are set to fixed values after the settings
    // were read, so they do not depend on what was last remembered.
    if (g_nonInteractive) {
      s.method = GRID_METHOD_TRIANGULATION;
      r.classMethod = 0;
      r.sdIncrement = 1.0;
      r.levelSourceType = CONTOUR_LEVELS_FROM_GRID;
      r.levels.SetLevelCount(10);
    }
    // Comes after the level count, the minimum styles and the spectra have been settled, so the
    // attributes are made from the final values.
    ApplyContourLevelAttributes(&r, 31);
  }
  m_loaded = ComputeDataRange(true);
  m_userMin = r.variable.userMin;
  m_userMax = r.variable.userMax;
  if (m_loaded && !m_wasContour) {
    ComputeDefaultGridParameters(&r.source, &m_data, true);
    m_levels.Reclassify(false);
  }
  return m_loaded;
}

// Reads the layer's values into the sheet's data, updates the block's statistics from them and
// validates the grid parameters. m_data is replaced just after a successful read, so a failed one
// leaves the earlier data in place.
bool CContourMapSheet::GatherData()
{
  ContourMapData& r = *m_edit;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(m_layer, m_idColumn, r.variable.column);
  if (!values) return false;
  grd::CData data;
  int objects = 0;
  if (!ReadGridDataFromSource(r.source.method, m_layer, *values, r.source.allLayers != 0,
                              (r.variable.options & VAR_ABSOLUTE) != 0, (r.variable.options & VAR_USER_LIMITS) != 0,
                              r.variable.userMin, r.variable.userMax, &objects, &r.source.limits, &data))
    return false;
  m_data = data;
  CopyUnivariateStats(&r.source, m_data);
  return ValidateGridParameters(&r.source, &m_data, &m_duplicateRule, &m_filtered, false, true);
}

// Finds the variable's range and then gathers the data. Without user limits the range follows the
// column: values 3, 8 and 20 give 3 to 20. User limits are left as they are and restrict the
// statistics instead. No source or no counted value returns false, with message 5098 unless
// silent.
bool CContourMapSheet::ComputeDataRange(bool silent)
{
  ContourMapData& r = *m_edit;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(m_layer, m_idColumn, r.variable.column);
  StatisticsOptions o;
  o.limits = (r.variable.options & VAR_USER_LIMITS) != 0;
  o.lower = r.variable.userMin;
  o.upper = r.variable.userMax;
  DataStatistics stats;
  double lo = 0, hi = 0;
  if (!values || ComputeColumnStatistics(*values, o, &lo, &hi, &stats, nullptr) <= 0) {
    if (!silent) {
      const std::string letters = values ? values->GetColumnLetters() : std::string();
      SET_ERRLOC();
      ReportError(5098, letters.c_str());
    }
    return false;
  }
  if (!o.limits) {
    r.variable.userMin = lo;
    r.variable.userMax = hi;
  }
  return GatherData();
}

// Kind 1 reports new data, kind 2 asks for the data to be brought up to date, and kind 0 just
// releases a fixed increment. Splitting 1 from 2 lets several changes pass before the values are
// gathered once.
void CContourMapSheet::OnDataPageChange(int kind)
{
  ContourMapData& r = *m_edit;
  if (kind == 1) {
    m_dataChanged = true;
    // Stays raised until an Apply has built a map from the new data.
    r.source.flag5 = 1;
    m_incrementFixed = false;
    // New data: the grid made before no longer holds, and levels of a
    // method follow the new values.
    r.source.grid = CMapGrid();
    // Must follow the clearing of the grid: Reclassify then finds no nodes and takes the levels
    // from the new values, even when grid nodes are the chosen source.
    m_levels.Reclassify(false);
  } else if (kind == 2 && m_dataChanged) {
    const double before[4] = {r.source.dataLimits[4], r.source.dataLimits[5], 0, static_cast<double>(r.source.dataCount)};
    // If gathering fails, the mark stays set and the next request tries again.
    if (GatherData()) {
      m_dataChanged = false;
      const bool same = before[0] == r.source.dataLimits[4] && before[1] == r.source.dataLimits[5] &&
                        before[3] == r.source.dataCount;
      // Grid parameters are worked out afresh just when the data's limits or number really differ,
      // and not while flag4 is set. Going from 120 to 121 data counts as a difference; reading the
      // same 120 data again keeps the present parameters.
      if (!same && !r.source.flag4) ComputeDefaultGridParameters(&r.source, &m_data, false);
    }
  } else if (kind == 0) {
    m_incrementFixed = false;
  }
}

// Stored by every Apply, a script's commit too: a put leaves the same
// defaults as the same change made in the sheet.
void CContourMapSheet::StoreDefaults()
{
  const ContourMapData& r = *m_edit;
  SetDefSetInt(DS_gdMethod, r.source.method);
  SetDefSetInt(DS_gdFileFormat, GridExportFormatToFileKind(std::clamp(r.source.fileFormat, 0, 6)));
  SetDefSetInt(DS_gdNrow, r.source.rows);
  SetDefSetInt(DS_gdNcol, r.source.columns);
  SetDefSetInt(DS_gdAllLayers, r.source.allLayers ? 1 : 0);
  SaveGridMapDefaults(&r.source.options);
  for (const FlagSetting& f : kFlagSettings) SetDefSetInt(f.index, (r.flags & f.bit) ? 1 : 0);
  SetDefSetInt(DS_conLineType, (r.flags & CONTOUR_LINE_TYPE) ? 0 : 1);
  SetDefSetInt(DS_conLevelCount, r.levels.GetCount());
  SetDefSetInt(DS_conClassMethod, r.classMethod);
  SetDefSetDouble(DS_conSDUnitsInc, r.sdIncrement);
  SetDefSetInt(DS_conLevelSrcType, r.levelSourceType);
  SetDefSetDouble(DS_conMin, r.minLevel);
  SetDefSetDouble(DS_conMax, r.maxLevel);
  SetDefSetDouble(DS_conInt, r.interval);
  SetDefSetInt(DS_conSmoothAmt, r.smoothAmount);
  // The level attributes the level dialogs edit.
  SetDefSetInt(DS_conLLDist, r.labelLineDist);
  SetDefSetInt(DS_conLEDist, r.labelEdgeDist);
  SetDefSetDouble(DS_conCurveTol, r.curveTolerance);
  SetDefSetInt(DS_conLabFirst, r.labelFirst);
  SetDefSetInt(DS_conLabSet, r.labelSet);
  SetDefSetInt(DS_conLabSkip, r.labelSkip);
  SetDefSetInt(DS_conHachESStart, r.hachureEnds.start);
  SetDefSetInt(DS_conHachESEnd, r.hachureEnds.end);
  SetDefSetDouble(DS_conHachESScale, r.hachureEnds.scale);
  SetDefSetInt(DS_conHachLen, r.hachureLength);
  SetDefSetInt(DS_conHachFirst, r.hachFirst);
  SetDefSetInt(DS_conHachSet, r.hachSet);
  SetDefSetInt(DS_conHachSkip, r.hachSkip);
  SetDefSetLine(DS_conMinLine, &r.minLine);
  SetDefSetInt(DS_conMaxLineWidth, r.maxLineWidth);
  SetDefSetInt(DS_conLineFirst, r.lineFirst);
  SetDefSetInt(DS_conLineSet, r.lineSet);
  SetDefSetInt(DS_conLineSkip, r.lineSkip);
  SetDefSetFill(DS_conMinFill, &r.minFill);
  SetDefSetInt(DS_conFillFirst, r.fillFirst);
  SetDefSetInt(DS_conFillSet, r.fillSet);
  SetDefSetInt(DS_conFillSkip, r.fillSkip);
  SetDefSetLine(DS_conBlnLine, &r.blankStyle.line);
  SetDefSetFill(DS_conBlnFill, &r.blankStyle.fill);
  SetDefSetFont(DS_conFont, &r.font);
  SetDefSetLabelFormat(DS_conLabFmt, &r.labelFormat);
  // The three spectra, for the next new contour map.
  const struct {
    ColorMap* colors;
    const char* name;
    int setting;
  } spectra[] = {{&m_edit->lineColors, "ContourLine.clr", DS_conLineClr},
                 {&m_edit->fillFgColors, "ContourFillFg.clr", DS_conFillFgClr},
                 {&m_edit->fillBgColors, "ContourFillBg.clr", DS_conFillBgClr}};
  for (const auto& s : spectra)
    if (s.colors->GetCount() >= 2) s.colors->SaveClr(nullptr, s.name, s.setting, true);
}

// Builds on a separate copy and installs it in the layer after success. A failure therefore leaves
// the edit copy as it was for another try, although the defaults have been stored by then.
bool CContourMapSheet::Apply()
{
  CWaitCursor wait;
  if (!ComputeDataRange(false)) return false;
  ContourMapData& r = *m_edit;
  // The labels are left aligned and centred on their line.
  r.font.flags = static_cast<WORD>((r.font.flags & ~0x000F) | 0x000C);
  // If a record arrives with both options set, the limit to areas wins over the box.
  if (r.flags & CONTOUR_LIMIT_TO_AREA) SetFlagBit(r.flags, CONTOUR_BOX, false);
  StoreDefaults();
  std::unique_ptr<ContourMapData> copy(CreateContourMapData());
  copy->CopyFrom(r);
  // A build that fails keeps the layer's ID column and previous map.
  if (!WithSheetIdColumn(true, [&] { return BuildContourMap(copy.get(), m_layer, !g_nonInteractive, false); }))
    return false;
  r.source = copy->source;  // the grid made stays with the edit copy for the next Apply
  // The new grid already covers the changed data. The mark is cleared in both records, as the edit
  // copy and the built copy hold separate gridding blocks.
  r.source.flag5 = 0;
  copy->source.flag5 = 0;
  // Releasing the pointer hands the built record over to the installation, so the local owner no
  // longer deletes it.
  InstallBuilt(copy.release(), MAP_CONTOUR, r.variable.column);
  return true;
}

// Returning true from the OK branch keeps the sheet open. The checks run in order of dependence:
// the data page is taken first, then the range is computed, then the grid is made. Other commands
// go straight to the base class.
bool CContourMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    CWaitCursor wait;
    // Grids now: a failure or levels wholly outside the grid keep the
    // sheet open.
    ContourMapData& r = *m_edit;
    if (!TakeDataPage() || !ComputeDataRange(false)) return true;
    // Gridding goes into a local block, so the edit copy takes over a finished grid and is not
    // left with a partial one.
    GridSource gridded;
    if (!WithSheetIdColumn(false, [&] { return GridLayerValues(&r.source, r.variable, m_layer, false, &gridded); }))
      return true;
    r.source = gridded;
    const int n = r.levels.GetCount();
    const grd::CGrid& grid = r.source.grid;
    // The test relies on ascending levels, so the first and last are enough. On a grid from 0 to
    // 50, levels from 60 to 100 are refused because 60 > 50, while a first level of exactly 50
    // passes.
    if (r.classMethod == METHOD_USER &&
        (n == 0 || r.levels[0].value > grid.GetZMax() || r.levels[n - 1].value < grid.GetZMin())) {
      ReportError(5270, "");
      return true;
    }
    // Set after all checks have passed, so a refused OK does not count as pressed.
    m_okPressed = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

bool RunContourMapSheet(PlotLayer* layer, const char*)
{
  CContourMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
