// The "Line Graph Map" property sheet.
#include "mapsheets/LineGraphMapSheet.h"

#include <algorithm>
#include <cmath>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/MapTypeDefaults.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "maps/ChartMapSupport.h"
#include "maps/LineGraphMap.h"
#include "maps/MapTypeProtocol.h"
#include "mapsheets/DataPageVariable.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "thematic/ChartRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"
#include "win/crtformat.h"
#include "worksheet/LXWorksheet.h"
#include "win/messages.h"

namespace {

// IDC_XLABEL to IDC_Y must stay consecutive (105 to 108), because EnableControls hands them to
// EnableDlgItemRange as one range. IDC_APPLY is a button of the sheet, not of the options page,
// and is handled in the sheet's OnCommand.
enum : int {
  IDC_WIDTH = 111, IDC_WIDTH_SPIN = 116, IDC_HEIGHT = 114, IDC_HEIGHT_SPIN = 118, IDC_BASE = 110,
  IDC_BASE_SPIN = 117, IDC_OFFSET = 104, IDC_XLABEL = 105, IDC_X = 106, IDC_YLABEL = 107, IDC_Y = 108,
  IDC_X_SPIN = 122, IDC_Y_SPIN = 121, IDC_BREAK = 134, IDC_BREAK_LABEL = 135, IDC_BREAK_LINE = 136,
  IDC_BREAK_VALUE = 137, IDC_BREAK_VALUE_LABEL = 138, IDC_BASELINE = 130, IDC_BASELINE_LABEL = 131,
  IDC_BASELINE_LINE = 132, IDC_GRAPH = 109, IDC_PROFILE = 113, IDC_NEGATIVE = 143, IDC_NEGATIVE_LOOK = 142,
  IDC_DESCENDING = 139, IDC_HORIZONTAL = 140, IDC_APPLY = 12321,
};

// Save stores the selected index as offsetType, so the order here is the order of the stored
// values. A new entry also needs the count and the upper bound in OnInitDialog changed.
const char* const kOffsets[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};

// Clears the bit first and then sets it again when on, so the other bits keep their state: flags
// 0x0005 with flag 0x0001 switched off becomes 0x0004.
void SetFlag(LineGraphMapData* r, WORD flag, bool on)
{
  r->flags = static_cast<WORD>((r->flags & ~flag) | (on ? flag : 0));
}

// The look a new map takes without remembered settings.
void FactoryLook(LineGraphMapData* r)
{
  r->flags = 0;
  InitFillBundle(&r->fill, 0x0000FF, 0xFFFFFF, 2, -7, 1.0, 2);
  InitLineBundle(&r->line, 0, 0, 0);
  InitFillBundle(&r->profileFill, 0xFF0000, 0xFFFFFF, 2, -2, 1.0, 2);
  InitLineBundle(&r->profileLine, 0, 0, 0);
  InitFillBundle(&r->negativeFill, 0x0000FF, 0xFFFFFF, 2, -7, 1.0, 2);
  InitLineBundle(&r->negativeLine, 0, 0, 0);
  InitLineBundle(&r->baseLine, 0, 0, 0);
  InitLineBundle(&r->breakLine, 0x00FF00, 0, 0);
  // Sizes are held in thousandths of an inch: 500 is shown as 0.50 and 10 as 0.01.
  r->width = 500;
  r->graphHeight = 500;
  r->baseHeight = 10;
  r->offsetType = OFFSET_CENTER;
  r->offsetX = r->offsetY = 0;
}

// The remembered look: settings 334 to 351, whose fills and lines fall back
// on the map's default fill and line (the rest as the factory look).
void RememberedLook(LineGraphMapData* r)
{
  FactoryLook(r);
  LoadLineGraphDefaults(r);
}

// Thousandths of an inch shown in inches.
void ShowInches(CWnd* page, int id, int thousandths)
{
  // Two decimals match the 0.01 step of the spin buttons.
  page->SetDlgItemText(id, lxwin::CrtFormat("%.2f", thousandths / 1000.0).c_str());
}

// Reads a length in inches into thousandths. On bad input the control gets the focus and *out
// keeps its old value, so a caller can stop at the first failure. Rounding matters here: 1.005 *
// 1000 comes out just below 1005 in binary, and a plain cast would store 1004.
bool ReadInches(CWnd* page, int id, double min, double max, int* out)
{
  double v = 0;
  if (!GetDlgItemDouble(page, id, v, 4, min, max)) {
    FocusDlgItem(page, id);
    return false;
  }
  *out = static_cast<int>(std::lround(v * 1000.0));
  return true;
}

}  // namespace

// ---- Line Graph Options -------------------------------------------------------------

CLineGraphOptionsPage::CLineGraphOptionsPage(CLineGraphMapSheet* sheet) : CPropertyPage(535), m_sheet(sheet) {}

// Fills the controls from the sheet's edit copy. The spin buttons are tied to their edits before
// any text is set, and EnableControls runs last because it reads the combo box and check boxes
// filled above.
BOOL CLineGraphOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  const LineGraphMapData* r = m_sheet->Edit();
  struct Spin {
    int id;
    int edit;
    double min, max;
  };
  // Limits in inches, the same ones Save passes to ReadInches, so typing and spinning accept the
  // same values. Change both together.
  const Spin spins[5] = {{IDC_WIDTH_SPIN, IDC_WIDTH, 0.01, 10},
                         {IDC_HEIGHT_SPIN, IDC_HEIGHT, 0.01, 10},
                         {IDC_BASE_SPIN, IDC_BASE, 0, 10},
                         {IDC_X_SPIN, IDC_X, -32, 32},
                         {IDC_Y_SPIN, IDC_Y, -32, 32}};
  for (int i = 0; i < 5; ++i) {
    // A spin button that can't be subclassed is skipped, and its edit still works by typing.
    if (m_spins[i].SubclassDlgItem(spins[i].id, this)) {
      m_spins[i].SetBuddyEdit(GetDlgItem(spins[i].edit));
      m_spins[i].SetRange(spins[i].min, spins[i].max, 0.01, vkc::SPIN_CLAMP);
      m_spins[i].Attach();
    }
  }
  // An offset type above 5 selects the last entry, so a record with an unexpected value still
  // shows a choice.
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET)), kOffsets, 6, r ? std::min<int>(r->offsetType, 5) : 0);
  if (r) {
    ShowInches(this, IDC_WIDTH, r->width);
    ShowInches(this, IDC_HEIGHT, r->graphHeight);
    ShowInches(this, IDC_BASE, r->baseHeight);
    ShowInches(this, IDC_X, r->offsetX);
    ShowInches(this, IDC_Y, r->offsetY);
    // The break value is in the units of the data, not in inches, hence the 14 significant digits
    // and no scaling.
    SetDlgItemText(IDC_BREAK_VALUE, lxwin::CrtFormat("%.14lG", r->breakValue).c_str());
    CheckDlgButton(IDC_BREAK, (r->flags & LG_BREAKLINE) ? 1 : 0);
    CheckDlgButton(IDC_BASELINE, (r->flags & LG_BASELINE) ? 1 : 0);
    // Bit 0x0001 belongs to the negative look's check box, and Save writes the same bit.
    CheckDlgButton(IDC_NEGATIVE, (r->flags & 0x0001) ? 1 : 0);
    CheckDlgButton(IDC_DESCENDING, (r->flags & LG_DESCENDING) ? 1 : 0);
    CheckDlgButton(IDC_HORIZONTAL, (r->flags & LG_HORIZONTAL) ? 1 : 0);
  }
  EnableControls();
  return TRUE;
}

// Takes its state from the controls and not from the edit copy, since the copy is only brought up
// to date by Save. It therefore runs after the controls are filled and again whenever one of the
// deciding controls changes.
void CLineGraphOptionsPage::EnableControls()
{
  const int offset = static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET))->GetCurSel();
  EnableDlgItemRange(this, IDC_XLABEL, IDC_Y, offset == OFFSET_USER);
  // The two spin buttons have ids outside the range above, so they are switched one by one.
  for (int id : {IDC_X_SPIN, IDC_Y_SPIN})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(offset == OFFSET_USER);
  const bool breakLine = IsDlgButtonChecked(IDC_BREAK) != 0;
  for (int id : {IDC_BREAK_LABEL, IDC_BREAK_LINE, IDC_BREAK_VALUE, IDC_BREAK_VALUE_LABEL})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(breakLine);
  const bool baseline = IsDlgButtonChecked(IDC_BASELINE) != 0;
  for (int id : {IDC_BASELINE_LABEL, IDC_BASELINE_LINE})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(baseline);
  if (CWnd* w = GetDlgItem(IDC_NEGATIVE_LOOK))
    w->EnableWindow(IsDlgButtonChecked(IDC_NEGATIVE) != 0);
}

// Reads every control into locals first and writes the edit copy only once all of them have
// passed, so a refused page leaves the copy as it was. A page without a window has nothing to read
// and counts as saved.
bool CLineGraphOptionsPage::Save()
{
  LineGraphMapData* r = m_sheet->Edit();
  if (!r || !GetSafeHwnd())
    return true;
  // The offsets start from the stored ones because their edits are read only for a user-defined
  // offset. Choosing another position keeps the old X and Y for later.
  int width = 0, height = 0, base = 0, x = r->offsetX, y = r->offsetY;
  if (!ReadInches(this, IDC_WIDTH, 0.01, 10, &width) || !ReadInches(this, IDC_HEIGHT, 0.01, 10, &height) ||
      !ReadInches(this, IDC_BASE, 0, 10, &base))
    return false;
  // GetCurSel gives -1 when nothing is selected, which becomes entry 0, Center.
  const int offset = std::max(0, static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET))->GetCurSel());
  if (offset == OFFSET_USER && (!ReadInches(this, IDC_X, -32, 32, &x) || !ReadInches(this, IDC_Y, -32, 32, &y)))
    return false;
  const bool breakLine = IsDlgButtonChecked(IDC_BREAK) != 0;
  double breakValue = r->breakValue;
  // The break value is checked only while the break line is on. With the box off, text that is no
  // number doesn't block the page and the stored value stays.
  if (breakLine && !GetDlgItemDouble(this, IDC_BREAK_VALUE, breakValue, 1, 0, 0)) {
    FocusDlgItem(this, IDC_BREAK_VALUE);
    return false;
  }
  // 10 to 10000 thousandths are the 0.01 to 10 inches accepted above. The base alone may be 0.
  r->width = std::clamp(width, 10, 10000);
  r->graphHeight = std::clamp(height, 10, 10000);
  r->baseHeight = std::clamp(base, 0, 10000);
  r->offsetType = static_cast<WORD>(offset);
  r->offsetX = std::clamp(x, -10000, 10000);
  r->offsetY = std::clamp(y, -10000, 10000);
  r->breakValue = breakValue;
  SetFlag(r, LG_BREAKLINE, breakLine);
  SetFlag(r, LG_BASELINE, IsDlgButtonChecked(IDC_BASELINE) != 0);
  SetFlag(r, 0x0001, IsDlgButtonChecked(IDC_NEGATIVE) != 0);
  SetFlag(r, LG_DESCENDING, IsDlgButtonChecked(IDC_DESCENDING) != 0);
  SetFlag(r, LG_HORIZONTAL, IsDlgButtonChecked(IDC_HORIZONTAL) != 0);
  return true;
}

// FALSE keeps this page active, so the user can't change tabs while a control holds a refused
// value.
BOOL CLineGraphOptionsPage::OnKillActive() { return Save() ? CPropertyPage::OnKillActive() : FALSE; }

BOOL CLineGraphOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  LineGraphMapData* r = m_sheet->Edit();
  if (!r)
    return CPropertyPage::OnCommand(wParam, lParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_BREAK:
      case IDC_BASELINE:
      case IDC_NEGATIVE:
        EnableControls();
        return TRUE;
      case IDC_BREAK_LINE:
        // The attribute dialogs get pointers into the edit copy, so a changed look is there at
        // once and needs no part in Save. The layer sees it only through Apply.
        EditLineAttributes(&r->breakLine, nullptr, this);
        return TRUE;
      case IDC_BASELINE_LINE:
        EditLineAttributes(&r->baseLine, nullptr, this);
        return TRUE;
      case IDC_GRAPH:
        EditLineAndFillAttributes(&r->line, nullptr, &r->fill, nullptr);
        return TRUE;
      case IDC_PROFILE:
        EditLineAndFillAttributes(&r->profileLine, nullptr, &r->profileFill, nullptr);
        return TRUE;
      case IDC_NEGATIVE_LOOK:
        EditLineAndFillAttributes(&r->negativeLine, nullptr, &r->negativeFill, nullptr);
        return TRUE;
      default:
        break;
    }
  }
  if (code == CBN_SELCHANGE && id == IDC_OFFSET) {
    EnableControls();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- The sheet ----------------------------------------------------------------------

CLineGraphMapSheet::CLineGraphMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Line Graph Map", parent), m_layer(layer), m_options(this)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_data);
  AddPage(&m_options);
  // Any kind of change computes the statistics again, without a report, so no message interrupts
  // the user in the middle of choosing.
  m_data.m_onChange = [this](int) { ComputeDataRange(false); };
}

CLineGraphMapSheet::~CLineGraphMapSheet() = default;

void CLineGraphMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CLineGraphMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

// Runs before the sheet has a window, or at the latest from OnInitDialog. The layer's own record
// is only read here: everything the user changes goes into m_edit until Apply.
bool CLineGraphMapSheet::InitFromLayer(bool quiet)
{
  m_initialised = true;
  m_data.SetLayer(m_layer);
  m_data.LoadFromLayer();
  const auto* current = dynamic_cast<const LineGraphMapData*>(m_layer->GetMapTypeData());
  m_edit.reset(CreateLineGraphMapData());
  if (m_layer->GetMapType() == MAP_LINEGRAPH && current) {
    m_new = false;
    m_edit->CopyFrom(*current);
    // CopyFrom brought the ordered values along, and the edit copy does without them. The pointer
    // and the count are cleared with the memory, so that nothing reads or frees the block again.
    std::free(m_edit->columns);
    m_edit->columns = nullptr;
    m_edit->numColumns = 0;
    m_data.m_idColumn = m_layer->m_idColumn;
    m_data.m_valueColumn = current->variable.column;
    // Only these three options belong to the Data page. Other bits of the variable are kept out of
    // its flags.
    m_data.m_flags = static_cast<WORD>(current->variable.options & (DPF_GLOBAL | DPF_USER_LIMITS | DPF_ABSOLUTE));
    m_data.UpdateValueRange(current->variable.userMin, current->variable.userMax);
  } else {
    m_new = true;
    m_data.LoadSettings(-1, -1);
    // A map made without a user must not depend on what the last user chose, so remembered looks,
    // flags and limits are all set aside.
    if (g_nonInteractive) {
      FactoryLook(m_edit.get());
      m_data.m_flags = 0;
      m_data.m_userMin = m_data.m_userMax = 0;
    } else {
      RememberedLook(m_edit.get());
    }
  }
  TakeDataPage();
  const bool ok = ComputeDataRange(!quiet);
  if (ok && m_new) {
    // The break line at the mean, a whole number when one fits inside.
    const double mean = m_stats.mean;
    // With a mean of 12.7 between 3 and 20, 12 lies above the minimum and 13 below the maximum, so
    // the line goes to 12. With a minimum of 12.2, 12 falls outside and 12.7 stays.
    const double whole = std::trunc(mean);
    m_edit->breakValue = (whole > m_stats.min && whole + 1 < m_stats.max) ? whole : mean;
  }
  return ok;
}

void CLineGraphMapSheet::TakeDataPage()
{
  if (m_edit)
    TakeDataPageVariable(m_data, &m_edit->variable);
}

// Computes m_stats for the page's current choices. The variable is taken first so that the edit
// copy and the statistics speak of the same column.
bool CLineGraphMapSheet::ComputeDataRange(bool report)
{
  TakeDataPage();
  double limits[2] = {0, 0};
  if (!ComputeDataPageStatistics(m_data, report, limits, &m_stats))
    return false;
  // Without user limits the computed range becomes the variable's limits. With them the user's own
  // numbers must not be overwritten.
  if (!(m_data.m_flags & DPF_USER_LIMITS) && m_edit) {
    m_edit->variable.userMin = limits[0];
    m_edit->variable.userMax = limits[1];
  }
  return true;
}

void CLineGraphMapSheet::StoreDefaults() { SaveLineGraphDefaults(m_edit.get()); }

bool CLineGraphMapSheet::Apply()
{
  if (!m_edit)
    return false;
  CWaitCursor wait;
  TakeDataPage();
  // Only global data need this check before the map is built.
  if ((m_data.m_flags & DPF_GLOBAL) && !m_data.CheckColumnHasData())
    return false;
  StoreDefaults();
  // the page's settings go into the layer before the map is built from it;
  // a map that cannot be built (a report ends an automation call at once)
  // leaves the layer's own settings as they were
  struct LayerSettings {
    PlotLayer* layer;
    double valueMin, valueMax;
    int idColumn;
    WORD dataColumns, dataColumn;
    // Stays false until the map is built, so every other way out of Apply, an exception included,
    // puts the old values back.
    bool built = false;
    ~LayerSettings()
    {
      if (built)
        return;
      layer->m_valueMin = valueMin;
      layer->m_valueMax = valueMax;
      layer->m_idColumn = idColumn;
      layer->m_nDataColumns = dataColumns;
      layer->m_dataColumns[0] = dataColumn;
    }
  } kept{m_layer, m_layer->m_valueMin, m_layer->m_valueMax, m_layer->m_idColumn, m_layer->m_nDataColumns,
         m_layer->m_dataColumns[0]};
  // Must come after kept, which has copied the layer's old values by now. Moved above it, the
  // restore would bring back the new ones.
  m_data.ApplyToLayer();
  kept.built = ApplyLineGraphMap(m_layer, *m_edit, m_data.m_idColumn);
  return kept.built;
}

// UpdateData moves the controls into the Data page's members, and only then can TakeDataPage pass
// them on to the edit copy. A Data page that was never shown has no window and keeps its loaded
// values.
bool CLineGraphMapSheet::SavePages()
{
  if (m_data.GetSafeHwnd() && !m_data.UpdateData(TRUE))
    return false;
  if (!m_options.Save())
    return false;
  TakeDataPage();
  return true;
}

BOOL CLineGraphMapSheet::OnInitDialog()
{
  // A sheet already filled by its caller is not loaded again, which would drop changes made to the
  // edit copy since.
  if (!m_initialised)
    InitFromLayer(false);
  BOOL r = CLXPropertySheet::OnInitDialog();
  // With no values there is nothing to draw, so OK and Apply are switched off and only leaving the
  // sheet remains.
  if (m_stats.count == 0)
    for (int id : {static_cast<int>(IDOK), static_cast<int>(IDC_APPLY)})
      if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(FALSE);
  return r;
}

// For OK, true without the base class's work refuses the command and keeps the sheet open.
// m_applied is set only after all checks have passed, and AppliedOnOK reports it to the caller.
bool CLineGraphMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    if (!SavePages())
      return true;
    if ((m_data.m_flags & DPF_GLOBAL) && !m_data.CheckColumnHasData())
      return true;
    m_applied = true;
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

BOOL CLineGraphMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The next undo step begins only after a successful Apply. The command counts as handled either
  // way, since a failure has left the sheet open for correction.
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    if (SavePages() && Apply())
      NextChartUndoStep(m_layer);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

bool RunLineGraphMapSheet(PlotLayer* layer, const char*)
{
  CLineGraphMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
