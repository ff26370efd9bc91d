/*
 * Edits a map's scale bar in a modal dialog, for a bar being created as well as one already on the
 * map. The dialog works on its own copy of the settings: some controls write to the copy at once,
 * the rest are read and checked together before a commit. Apply then copies the settings to the
 * bar, stores them as defaults for later bars, and places a new bar and hands it to the active
 * layer. OK closes the dialog first and commits afterwards, while the Apply button commits with
 * the dialog still open. The command and the property hook lead to the same dialog class, and both
 * learn from its applied state whether anything was committed.
 */
#include "furniture/ScaleBarDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "attributes/AttributeEdits.h"
#include "attributes/Attributes.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/DialogNumbers.h"
#include "furniture/MapScale.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "tools/PlacementTool.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

enum : int {
  IDD_SCALE_BAR = 560,
  IDC_SPACING = 100,
  IDC_CYCLES = 102,
  IDC_LINE = 104,
  IDC_FONT = 105,
  IDC_FORMAT = 106,
  IDC_ANGLE = 107,
  IDC_ANGLE_SPIN = 108,
  IDC_CYCLES_SPIN = 112,
  IDC_STD_PARALLEL = 117,
  IDC_STD_ABOVE = 118,
  IDC_LABEL_ABOVE = 119,
  IDC_UNIT_ABOVE = 120,
  IDC_UNIT = 121,
  IDC_DESCRIPTION = 122,
  IDC_SUBDIVISION = 123,
  IDC_DESC_ABOVE = 124,
  IDC_SUBDIVISIONS = 125,
  IDC_SUBDIVISIONS_SPIN = 126,
  IDC_SUBDIVISIONS_LABEL = 127,
  IDC_DEFAULT_SIZE = 128,
  IDC_SHOW_UNIT = 129,
  IDC_STYLE = 130,
  IDC_PREVIEW = 133,
  IDC_SHOW_RF = 131,
  IDC_RF_ABOVE = 132,
  IDC_APPLY = 12321,
};

// The position in this list is both the combo box index and the stored m_style value, so a
// reordering would change the style of existing bars.
const char* const kStyleNames[8] = {"Single bar alternate", "Single bar unfilled", "Double bar alternate",
                                    "Double bar unfilled",  "Comb",                "Double-sided comb",
                                    "Rail",                 "Zigzag"};

struct FlagBox {
  int id;
  WORD bit;
};
// Serves both directions: OnInitDialog ticks the boxes from it and ExchangeFromControls rebuilds
// the flags from zero with it. A flag without an entry here would therefore be cleared by the next
// commit.
constexpr FlagBox kFlagBoxes[] = {
    {IDC_STD_PARALLEL, SBF_SHOW_STD_PARALLEL}, {IDC_STD_ABOVE, SBF_STD_PARALLEL_ABOVE},
    {IDC_LABEL_ABOVE, SBF_LABEL_ABOVE},        {IDC_UNIT_ABOVE, SBF_UNIT_NAME_ABOVE},
    {IDC_DESC_ABOVE, SBF_DESCRIPTION_ABOVE},   {IDC_SUBDIVISION, SBF_SHOW_SUBDIVISION},
    {IDC_SHOW_UNIT, SBF_SHOW_UNIT_NAME},       {IDC_SHOW_RF, SBF_SHOW_RF_SCALE},
    {IDC_RF_ABOVE, SBF_RF_SCALE_ABOVE},
};

}  // namespace

// Used both to load the dialog's copy and to write it back. Anchor, transform and bounds are left
// out, so a commit does not move the bar through this call. A field added here also needs a line
// in RecordScaleBarForUndo, or undo would not bring it back.
void CopyScaleBarSettings(DL_Scale* to, const DL_Scale& from)
{
  to->m_scaleFlags = from.m_scaleFlags;
  to->m_numCycles = from.m_numCycles;
  to->m_subDivision = from.m_subDivision;
  to->m_style = from.m_style;
  to->m_labelRotation = from.m_labelRotation;
  to->m_cycleSpacing = from.m_cycleSpacing;
  CopyLineBundle(&to->m_line, &from.m_line);
  CopyFontBundle(&to->m_labelFont, &from.m_labelFont);
  CopyLabelFormat(&to->m_labelFormat, &from.m_labelFormat);
  to->m_unitType = from.m_unitType;
  to->m_description = from.m_description;
  to->m_unitName = from.m_unitName;
  to->m_trueScaleLatitude = from.m_trueScaleLatitude;
  to->m_unitsPerPageUnit = from.m_unitsPerPageUnit;
}

namespace {

void SetDouble(CWnd* dlg, int id, double v)
{
  char text[64];
  // Fourteen significant digits hide binary rounding, so 0.1 shows as 0.1, and %G drops trailing
  // zeros.
  std::snprintf(text, sizeof text, "%.14G", v);
  dlg->SetDlgItemText(id, text);
}

// The object manager is refreshed only when the dialog has committed something; a plain Cancel
// leaves it alone.
void EditBar(DisplayObject* object)
{
  auto* bar = static_cast<DL_Scale*>(object);
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc && RunScaleBarDialog(doc, bar, false))
    if (CFrameServices* frame = GetFrameServices())
      frame->RefreshObjectInManager(bar);
}

class CScaleBarCommands : public CCmdTarget {
 public:
  void OnScaleBar()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      RunScaleBarCommand(doc);
  }
  void OnUpdateScaleBar(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    // A new bar goes into the active layer's display list, hence the need for an active layer that
    // is not locked.
    ui->Enable(doc && doc->GetActiveLayer() && !doc->GetActiveLayer()->IsLocked());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScaleBarCommands, CCmdTarget)
ON_COMMAND(1244, OnScaleBar)
ON_UPDATE_COMMAND_UI(1244, OnUpdateScaleBar)
END_MESSAGE_MAP()

CScaleBarCommands g_scaleBarCommands;

}  // namespace

// Folds any whole angle into 0 to 359. The remainder keeps the sign of its operand, so -90 stays
// -90 and becomes 270 by the added turn; 360 gives 0 and 725 gives 5.
int NormaliseLabelAngle(int degrees)
{
  int a = degrees % 360;
  if (a < 0)
    a += 360;
  return a;
}

void RecalculateScaleForUnit(CPlotDoc* doc, int cycles, int unit, CString* unitName, CString* description,
                             double* unitsPerPageUnit, double* trueScaleLatitude, double* cycleSpacing)
{
  *unitName = GetLinearUnitName(!doc->m_mapFrame.coordSystem.IsNone(), unit);
  double width = 0;
  // Measured through a local copy, so that a unit written back by the measurement does not reach
  // the caller. The spacing is replaced only when the measurement succeeds; otherwise the caller's
  // value stands. The description comes last because it uses the newly measured units per page
  // unit.
  int measured = unit;
  if (MeasureDocumentScale(doc, &measured, trueScaleLatitude, unitsPerPageUnit, &width))
    *cycleSpacing = NiceCycleSpacing(std::fabs(width), 2 * std::max(1, cycles), *unitsPerPageUnit);
  *description = FormatScaleDescription(doc->m_pageUnits, *unitsPerPageUnit, unitName->c_str());
}

CScaleBarDlg::CScaleBarDlg(CPlotDoc* doc, DL_Scale* bar, bool isNew, CWnd* parent)
    : CLXDialog(IDD_SCALE_BAR, parent), m_doc(doc), m_bar(bar), m_isNew(isNew)
{
  EnsureProgramDialogs();
  // From here on the dialog changes only this copy; the bar itself stays untouched until Apply,
  // which is what makes Cancel work.
  CopyScaleBarSettings(&m_copy, *bar);
  m_mapScale = doc->m_mapScaleDenominator;
  // An existing bar may have been made at another map scale, so its scale figures are measured
  // again. A new bar keeps the values its caller has set up and the document's stored denominator.
  if (!isNew) {
    GetMapScale(doc, doc->m_pageUnits, &m_mapScale);
    int unit = m_copy.m_unitType;
    double width = 0;
    MeasureDocumentScale(doc, &unit, &m_copy.m_trueScaleLatitude, &m_copy.m_unitsPerPageUnit, &width);
    RefreshScaleBarDescription(doc, &m_copy);
  }
}

void RefreshScaleBarDescription(CPlotDoc* doc, DL_Scale* bar)
{
  // Only a text beginning like a generated one is rebuilt; rfind with position 0 tests just the
  // start. "1 inch on map = 5 miles" is replaced, while a description such as "Approximate scale"
  // is kept.
  const std::string d = bar->m_description.c_str();
  if (d.rfind("1 inch on map =", 0) == 0 || d.rfind("1 centimeter on map =", 0) == 0)
    bar->m_description = FormatScaleDescription(doc->m_pageUnits, bar->m_unitsPerPageUnit, bar->m_unitName.c_str());
}

// Without a coordinate system only map units make sense, whatever was asked for. With one, map
// units are not offered, so they give way to the document's distance unit, or to miles when that
// is map units too.
int ScaleBarUnitFor(const CPlotDoc* doc, int unit)
{
  if (doc->m_mapFrame.coordSystem.IsNone())
    return kUnitMapUnits;
  if (unit == kUnitMapUnits)
    return doc->m_distUnits != kUnitMapUnits ? doc->m_distUnits : kUnitMiles;
  return unit;
}

// Has to run before the first change to the bar, since it records the values to go back to. The
// document's scale denominator is included because Apply overwrites it together with the bar's
// settings.
void RecordScaleBarForUndo(CPlotDoc* doc, DL_Scale* bar)
{
  RecordUndoObjectRect(bar);
  if (bar->m_pTransform)
    RecordUndoTransform(bar);
  bar->RecordUndo();
  RecordUndoValue(&bar->m_scaleFlags);
  RecordUndoValue(&bar->m_style);
  RecordUndoValue(&bar->m_numCycles);
  RecordUndoValue(&bar->m_subDivision);
  RecordUndoValue(&bar->m_line);
  RecordUndoValue(&bar->m_labelFont);
  RecordUndoValue(&bar->m_labelFormat);
  RecordUndoValue(&bar->m_labelRotation);
  RecordUndoValue(&bar->m_cycleSpacing);
  RecordUndoValue(&bar->m_unitType);
  RecordUndoValue(&bar->m_unitsPerPageUnit);
  RecordUndoValue(&bar->m_trueScaleLatitude);
  RecordUndoString(&bar->m_description);
  RecordUndoString(&bar->m_unitName);
  RecordUndoValue(&doc->m_mapScaleDenominator);
}

// Takes back a stretching of the bar and puts its anchor at the top-left corner of the old bounds.
// Returns false, with nothing changed, when there is no transform, the old bounds have no width,
// or the scale is already 1.
bool ResetScaleBarSize(DL_Scale* bar, const RECT& before)
{
  if (!bar->m_pTransform || before.right <= before.left)
    return false;
  const CAffine2D& m = *bar->m_pTransform;
  // The lengths of the matrix rows are the scale factors, free of any rotation. A pure turn by 30
  // degrees gives hypot(0.866, 0.5) = 1 and is left as it is; a row of (2, 0) gives 2 and leads to
  // the reset, which drops any rotation as well.
  const double sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
  if (std::fabs(sx - 1) <= 0.00001 && std::fabs(sy - 1) <= 0.00001)
    return false;
  bar->m_pTransform->SetIdentity();
  bar->m_anchor = GPOINT{double(before.left), double(before.top)};
  return true;
}

BOOL CScaleBarDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Filling the edit fields sends change notifications; the guard keeps OnCommand from acting on
  // them while the controls are only half set up.
  m_guard = true;
  CheckDlgButton(IDC_DEFAULT_SIZE, 0);
  const bool referenced = !m_doc->m_mapFrame.coordSystem.IsNone();
  m_copy.m_unitType = ScaleBarUnitFor(m_doc, m_copy.m_unitType);
  if (auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT))) {
    units->ResetContent();
    for (const DistanceUnit& u : kDistanceUnits) {
      // With a coordinate system this skips map units; without one it skips everything except map
      // units.
      if ((u.code == kUnitMapUnits) == referenced)
        continue;
      const int at = units->AddString(GetLinearUnitName(referenced, u.code));
      // The unit code travels with the entry, because the list position does not match the code;
      // OnCommand reads it back from here.
      units->SetItemData(at, static_cast<DWORD_PTR>(u.code));
      if (u.code == m_copy.m_unitType)
        units->SetCurSel(at);
    }
  }
  if (auto* styles = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE))) {
    styles->ResetContent();
    for (const char* name : kStyleNames)
      styles->AddString(name);
    // A stored style outside 0 to 7 shows as the first one.
    styles->SetCurSel(m_copy.m_style >= 0 && m_copy.m_style <= 7 ? m_copy.m_style : 0);
  }
  for (const FlagBox& f : kFlagBoxes)
    CheckDlgButton(f.id, (m_copy.m_scaleFlags & f.bit) ? 1 : 0);
  SetDlgItemText(IDC_DESCRIPTION, m_copy.m_description.c_str());
  SetDouble(this, IDC_SPACING, m_copy.m_cycleSpacing);
  SetDlgItemText(IDC_CYCLES, std::to_string(m_copy.m_numCycles).c_str());
  SetDlgItemText(IDC_SUBDIVISIONS, std::to_string(m_copy.m_subDivision).c_str());
  SetDlgItemText(IDC_ANGLE, std::to_string(m_copy.m_labelRotation).c_str());
  {
    CDataExchange dx(this, FALSE);
    vkc::DDX_Spin(&dx, IDC_ANGLE_SPIN, m_angleSpin, -360, 360, 5, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(&dx, IDC_CYCLES_SPIN, m_cyclesSpin, 1, 10, 1, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(&dx, IDC_SUBDIVISIONS_SPIN, m_subdivisionsSpin, 1, 10, 1, vkc::SPIN_CLAMP);
  }
  // Upper limit for a typed spacing: with a starting value of 50, up to 500 is accepted. It is set
  // again when the unit changes, since the spacing is then in another unit.
  m_largestSpacing = 10 * m_copy.m_cycleSpacing;
  EnableDependents();
  if (m_preview.SubclassDlgItem(IDC_PREVIEW, this))
    m_preview.draw = [this](HDC hdc, const RECT& rect) { DrawPreview(hdc, rect); };
  m_guard = false;
  return TRUE;
}

// Draws a sample from the current state of the controls, not yet committed, with four cycles
// whatever number is entered.
void CScaleBarDlg::DrawPreview(HDC hdc, const RECT& rect)
{
  CHdcGDC dc(hdc);
  const IMARECT clip{static_cast<double>(rect.left), static_cast<double>(rect.top), static_cast<double>(rect.right),
                     static_cast<double>(rect.bottom)};
  dc.SetClipRect(&clip);
  LINEBUNDLE line;
  vkc::InitLineBundle(&line, 0, 0, 0);
  dc.SetLineBundle(&line, &vkc::GetGlobalLineStyleTable());
  dc.SetFillColor(line.color);
  dc.SetFillStyle(IMA_FS_SOLID);
  auto* styles = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE));
  const int style = styles && styles->GetCurSel() >= 0 ? styles->GetCurSel() : m_copy.m_style;
  int subdivisions = m_copy.m_subDivision;
  ReadDialogInt(this, IDC_SUBDIVISIONS, &subdivisions);
  // Styles 1 to 6 are drawn 16 high starting 4 below the top, styles 0 and 7 only 8 high starting
  // at 8, so both kinds are centred on the same line.
  const bool tall = style >= 1 && style <= 6;
  // Leaves a margin of 2 on either side and rounds down to whole pixels: a width of 125 gives
  // floor(121 / 4) = 30 for each cycle.
  const double cycle = std::floor((rect.right - rect.left - 4) / 4.0);
  const GPOINT origin{static_cast<double>(rect.left + 2), static_cast<double>(rect.top + (tall ? 4 : 8))};
  GRECT bar;
  // The number is clamped because the field can hold an unfinished or out-of-range entry while the
  // user types; it is checked properly only in ExchangeFromControls.
  DrawScaleBarShape(&dc, style, origin, IsDlgButtonChecked(IDC_SUBDIVISION) ? SBF_SHOW_SUBDIVISION : 0, 4,
                    std::clamp(subdivisions, 1, 10), cycle, tall ? 16 : 8, &bar);
}

void CScaleBarDlg::RedrawPreview()
{
  if (m_preview.GetSafeHwnd())
    m_preview.Invalidate(FALSE);
}

// Greys out the controls that have no effect while their check box is off. Needed once at the
// start and again after each click on one of the four boxes.
void CScaleBarDlg::EnableDependents()
{
  auto enable = [&](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(IDC_RF_ABOVE, IsDlgButtonChecked(IDC_SHOW_RF) != 0);
  enable(IDC_STD_ABOVE, IsDlgButtonChecked(IDC_STD_PARALLEL) != 0);
  for (int id : {IDC_SUBDIVISIONS_LABEL, IDC_SUBDIVISIONS, IDC_SUBDIVISIONS_SPIN})
    enable(id, IsDlgButtonChecked(IDC_SUBDIVISION) != 0);
  enable(IDC_UNIT_ABOVE, IsDlgButtonChecked(IDC_SHOW_UNIT) != 0);
}

void CScaleBarDlg::ShowUnitAndDescription()
{
  // Guarded like the first filling, so that setting the texts is not taken for user input.
  m_guard = true;
  SetDlgItemText(IDC_DESCRIPTION, m_copy.m_description.c_str());
  SetDouble(this, IDC_SPACING, m_copy.m_cycleSpacing);
  m_guard = false;
}

BOOL CScaleBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_SHOW_RF:
    case IDC_STD_PARALLEL:
    case IDC_SHOW_UNIT:
    case IDC_SUBDIVISION:
      if (code == BN_CLICKED) {
        EnableDependents();
        if (id == IDC_SUBDIVISION)
          RedrawPreview();
        return TRUE;
      }
      break;
    case IDC_STYLE:
      if (code == CBN_SELCHANGE)
        RedrawPreview();
      break;
    case IDC_CYCLES:
    case IDC_SUBDIVISIONS:
      if (code == EN_CHANGE)
        RedrawPreview();
      break;
    case IDC_UNIT:
      if (code == CBN_SELCHANGE) {
        auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT));
        const int sel = units ? units->GetCurSel() : -1;
        if (sel >= 0) {
          m_copy.m_unitType = static_cast<int>(units->GetItemData(sel));
          // The number of cycles is taken from the control because the copy receives it only at a
          // commit, and the proposed spacing depends on it. The new unit also replaces the
          // description and spacing shown, including typed ones.
          int cycles = m_copy.m_numCycles;
          ReadDialogInt(this, IDC_CYCLES, &cycles);
          RecalculateScaleForUnit(m_doc, cycles, m_copy.m_unitType, &m_copy.m_unitName, &m_copy.m_description,
                                  &m_copy.m_unitsPerPageUnit, &m_copy.m_trueScaleLatitude, &m_copy.m_cycleSpacing);
          m_largestSpacing = 10 * m_copy.m_cycleSpacing;
          ShowUnitAndDescription();
        }
        return TRUE;
      }
      break;
    case IDC_FONT:
      if (code == BN_CLICKED) {
        // Font, number format and line are edited directly in the copy, so they need no reading
        // back in ExchangeFromControls.
        EditFontAttributes(&m_copy.m_labelFont, nullptr, false, false, this);
        return TRUE;
      }
      break;
    case IDC_FORMAT:
      if (code == BN_CLICKED) {
        EditLabelFormat(&m_copy.m_labelFormat, false, this);
        return TRUE;
      }
      break;
    case IDC_LINE:
      if (code == BN_CLICKED) {
        EditLineAttributes(&m_copy.m_line, nullptr, this);
        RedrawPreview();
        return TRUE;
      }
      break;
    case IDC_APPLY:
      if (code == BN_CLICKED) {
        // The dialog stays open in either case; invalid input is reported and nothing is
        // committed.
        if (ExchangeFromControls())
          Apply(true);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Reads and checks the controls before a commit. The copy is written only after all checks have
// passed, so a rejected entry leaves it as it was.
bool CScaleBarDlg::ExchangeFromControls()
{
  double spacing = 0;
  // Written as a negated comparison so that a value that is not a number is refused along with
  // zero and negative ones.
  if (!ReadDialogDouble(this, IDC_SPACING, &spacing) || !(spacing > 0)) {
    ReportControlError(GetSafeHwnd(), IDC_SPACING, 5044, 0.0);
    return false;
  }
  int cycles = 0, subdivisions = 0, angle = 0;
  if (!ReadDialogInt(this, IDC_CYCLES, &cycles) || cycles < 1 || cycles > 10) {
    ReportControlError(GetSafeHwnd(), IDC_CYCLES, 5051, 1.0, 10.0);
    return false;
  }
  if (!ReadDialogInt(this, IDC_SUBDIVISIONS, &subdivisions) || subdivisions < 1 || subdivisions > 10) {
    ReportControlError(GetSafeHwnd(), IDC_SUBDIVISIONS, 5051, 1.0, 10.0);
    return false;
  }
  if (!ReadDialogInt(this, IDC_ANGLE, &angle)) {
    ReportControlError(GetSafeHwnd(), IDC_ANGLE, 5051, -360.0, 360.0);
    return false;
  }
  if (spacing > m_largestSpacing) {
    ReportControlError(GetSafeHwnd(), IDC_SPACING, 5049, 0.0, m_largestSpacing);
    return false;
  }
  CString description;
  GetDlgItemText(IDC_DESCRIPTION, description);
  WORD flags = 0;
  for (const FlagBox& f : kFlagBoxes)
    if (IsDlgButtonChecked(f.id))
      flags |= f.bit;
  auto* styles = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE));
  m_copy.m_style = styles && styles->GetCurSel() >= 0 ? styles->GetCurSel() : 0;
  m_copy.m_scaleFlags = flags;
  m_copy.m_cycleSpacing = spacing;
  m_copy.m_numCycles = cycles;
  m_copy.m_subDivision = subdivisions;
  // Any whole number is accepted as an angle and folded into 0 to 359 here.
  m_copy.m_labelRotation = NormaliseLabelAngle(angle);
  m_copy.m_description = description;
  m_defaultSize = IsDlgButtonChecked(IDC_DEFAULT_SIZE) != 0;
  return true;
}

// Commits the copy; expects ExchangeFromControls to have succeeded just before. Can run several
// times for one dialog: after the first success a new bar counts as an existing one, so later
// calls record undo values and do not place it again.
bool CScaleBarDlg::Apply(bool fromApplyButton)
{
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(7331);  // "Create Scale Bar"
  DL_Scale* bar = m_bar;
  // Kept from before any change: it gives the corner for the size reset and the old area to be
  // redrawn.
  const RECT before = bar->m_bounds;
  if (!m_isNew)
    RecordScaleBarForUndo(m_doc, bar);
  if (m_defaultSize)
    ResetScaleBarSize(bar, before);
  CopyScaleBarSettings(bar, m_copy);
  bar->m_subDivision = std::max(1, bar->m_subDivision);
  m_doc->m_mapScaleDenominator = m_mapScale;
  SetDefSetInt(DS_sbBarStyle, bar->m_style);
  SetDefSetInt(DS_sbNCycle, bar->m_numCycles);
  SetDefSetInt(DS_sbNSubdiv, bar->m_subDivision);
  SetDefSetInt(DS_sbLabAng, bar->m_labelRotation);
  SetDefSetInt(DS_sbUnitType, bar->m_unitType);
  SetDefSetLine(DS_sbLine, &bar->m_line);
  SetDefSetFont(DS_sbFont, &bar->m_labelFont);
  SetDefSetDouble(DS_sbCycleSp, bar->m_cycleSpacing);
  SetDefSetLabelFormat(DS_sbLabFmt, &bar->m_labelFormat);
  // This list and the next are read in parallel, so their orders must match entry by entry. The
  // masked bit itself is stored, not 1, which means that any nonzero value stands for on.
  const int flagSettings[9] = {DS_sbShowStdParallel, DS_sbShowStdParallelAbove, DS_sbShowLabelAbove,
                               DS_sbShowUnitName,    DS_sbShowUnitNameAbove,    DS_sbShowDescAbove,
                               DS_sbShowSubdivision, DS_sbShowRFScale,          DS_sbShowRFScaleAbove};
  const WORD bits[9] = {SBF_SHOW_STD_PARALLEL, SBF_STD_PARALLEL_ABOVE, SBF_LABEL_ABOVE,
                        SBF_SHOW_UNIT_NAME,    SBF_UNIT_NAME_ABOVE,    SBF_DESCRIPTION_ABOVE,
                        SBF_SHOW_SUBDIVISION,  SBF_SHOW_RF_SCALE,      SBF_RF_SCALE_ABOVE};
  for (int i = 0; i < 9; ++i)
    SetDefSetInt(flagSettings[i], bar->m_scaleFlags & bits[i]);
  // The placement below needs the bar's size under its new settings, so the bounds are brought up
  // to date first.
  bar->UpdateBounds(false, false, false, false, false, m_isNew);
  if (m_isNew) {
    // Without an active layer m_isNew stays true, which tells RunScaleBarCommand that it still
    // owns the bar and has to delete it.
    PlotLayer* layer = m_doc->GetActiveLayer();
    if (!layer)
      return false;
    if (fromApplyButton || g_nonInteractive) {
      // Centred on the page origin: AddScaleObject centres on the anchor's x.
      const double half = (bar->m_bounds.bottom - bar->m_bounds.top) / 2.0;
      bar->m_anchor.x = 0;
      // Moves the top edge to -half, which puts the middle at 0: bounds from 100 to 140 give half
      // = 20 and a shift of -120, hence -20 to 20.
      bar->m_anchor.y += -half - bar->m_bounds.top;
    } else {
      // Placed by the user; cancelled, it stays below the map.
      const RECT b = bar->m_bounds;
      RECT place;
      if (PlaceRectangleInView(m_doc, b.right - b.left, b.bottom - b.top, &place)) {
        bar->m_anchor.x = (place.left + place.right) / 2.0;
        // Shifts the anchor by the distance between the old and the chosen top edge, as the anchor
        // need not lie on that edge itself.
        bar->m_anchor.y += place.top - b.top;
      }
    }
    AddScaleObject(m_doc, layer->GetDisplayList(), bar);
    // The bar is now in the layer's display list and no longer the command's to delete.
    m_isNew = false;
  }
  undo.End(true);
  // Old and new bounds together, so that the bar's former place is cleared as well.
  RECT dirty = before;
  RectUnion(&dirty, &bar->m_bounds);
  m_doc->InvalidateViews(&dirty);
  m_doc->SetModifiedFlag(true);
  m_applied = true;
  return true;
}

void CScaleBarDlg::OnOK()
{
  // The apply step follows the dialog, so that a new bar can be placed in
  // the map window.
  if (ExchangeFromControls())
    EndDialog(IDOK);
}

// Undoes nothing: what the Apply button has committed stays, and WasApplied still reports it.
void CScaleBarDlg::OnCancel() { EndDialog(IDCANCEL); }

// True as soon as anything was committed, so also after Apply followed by Cancel.
bool RunScaleBarDialog(CPlotDoc* doc, DL_Scale* bar, bool isNew)
{
  CScaleBarDlg dialog(doc, bar, isNew);
  if (dialog.DoModal() == IDOK)
    dialog.Apply(false);
  return dialog.WasApplied();
}

bool RunScaleBarCommand(CPlotDoc* doc)
{
  CurrentDocScope scope(doc, nullptr);
  auto* bar = new DL_Scale;
  InitScaleFromSettings(doc, bar);
  CScaleBarDlg dialog(doc, bar, true);
  if (dialog.DoModal() == IDOK)
    dialog.Apply(false);
  // The bar is freed here unless a commit has put it into a layer. Both conditions matter: the
  // first covers a dialog cancelled without Apply, the second a bar that never reached a display
  // list.
  if (!dialog.WasApplied() || dialog.IsNew()) {
    delete bar;
    return false;
  }
  return true;
}

void InstallScaleBarCommand()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // Starts from the hooks already set and changes just one, so that the others survive. The static
  // flag keeps a second call from adding the command target twice.
  ScaleBarHooks hooks = GetScaleBarHooks();
  hooks.editProperties = [](DL_Scale* bar) { EditBar(bar); };
  SetScaleBarHooks(hooks);
  AddMapCommandTarget(&g_scaleBarCommands);
}
