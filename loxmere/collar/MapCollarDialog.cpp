/*
 * Runs the dialogs that edit a map collar and writes the result to the document. The command
 * copies the document's record into the dialog's own record, work, and loads the stored defaults
 * if no collar is shown. On opening, the dialog settles units, limits and spacing in work; later
 * edits go there too. SaveValues checks the typed fields and must succeed before work is applied.
 * The document changes only through ApplyMapCollar, called by the Apply button or by the command
 * after the dialog ends with IDOK. The tick dialog likewise edits a copy of one style.
 */
#include "collar/MapCollarDialog.h"

#include <cmath>
#include <string>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "collar/MapCollar.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

void Enable(CWnd* d, int id, bool on)
{
  if (CWnd* w = d->GetDlgItem(id))
    w->EnableWindow(on);
}

// Shows up to 14 significant digits without trailing zeros, so 12.5 appears as "12.5". A number
// read back from the field can thus differ slightly from the one stored.
void SetNumber(CWnd* d, int id, double v) { d->SetDlgItemText(id, lxwin::CrtFormat("%.14lG", v).c_str()); }

void AddItem(CComboBox* combo, const char* name, int code, int selected)
{
  // The code travels as item data at the position AddString returns. Readers must use that data
  // and not the list position, since units can be left out or sorted.
  const int at = combo->AddString(name);
  combo->SetItemData(at, static_cast<DWORD_PTR>(code));
  if (code == selected)
    combo->SetCurSel(at);
}

int Selected(CComboBox* combo, int fallback)
{
  // A missing combo and one without a selection both give the caller's fallback.
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<int>(combo->GetItemData(sel));
}

bool Referenced(const CPlotDoc* doc) { return doc && !doc->m_mapFrame.coordSystem.IsNone(); }

// The coordinate units of the limits: without a coordinate system the page
// units and map units only.
void FillLimitUnits(CComboBox* combo, const CPlotDoc* doc, int selected)
{
  combo->ResetContent();
  const bool referenced = Referenced(doc);
  for (const CoordUnit& u : kCoordUnits) {
    if (!referenced && u.code > 3)
      continue;
    AddItem(combo, GetCoordUnitName(referenced, u.code), u.code, selected);
  }
  // The wanted unit may not be listed, such as code 5 without a coordinate system. The first entry
  // is then selected, and the caller has to read the selection back to learn of it.
  if (combo->GetCurSel() < 0 && combo->GetCount() > 0)
    combo->SetCurSel(0);
}

// The distance units of a tick set: map units only without a coordinate
// system, else every unit that has a coordinate unit to be drawn in.
void FillSpacingUnits(CComboBox* combo, const CPlotDoc* doc, int selected)
{
  combo->ResetContent();
  const bool referenced = Referenced(doc);
  for (const DistanceUnit& u : kDistanceUnits) {
    // Code 15 has to stay out because CollarDistanceToCoordUnit accepts only 1 to 14. Code 14, map
    // units, is what NormalizeCollarUnits replaces once there is a coordinate system.
    if (referenced ? (u.code == 14 || u.code == 15) : u.code != 14)
      continue;
    AddItem(combo, GetLinearUnitName(referenced, u.code), u.code, selected);
  }
  if (combo->GetCurSel() < 0 && combo->GetCount() > 0)
    combo->SetCurSel(0);
}

// A field that holds an optional number: false with the reader's message
// for text that is no number; true (value unchanged) for an empty field.
bool OptionalNumber(CWnd* d, int id, double* value)
{
  CString text;
  d->GetDlgItemText(id, text);
  std::string s = text.c_str();
  // Spaces and tabs alone count as empty, so the caller's value stands.
  if (s.find_first_not_of(" \t") == std::string::npos)
    return true;
  // Reads into a copy so that a rejected text leaves the caller's value untouched.
  double v = *value;
  if (!GetDlgItemDouble(d, id, v, 1, 0, 0))
    return false;
  *value = v;
  return true;
}

void SubclassSwatch(vkc::CDrawnWnd* button, int id, CWnd* parent, std::function<void(DRAWITEMSTRUCT*)> draw)
{
  button->SubclassSwatch(static_cast<UINT>(id), parent, std::move(draw));
}

}  // namespace

// --- "Tick Settings" -----------------------------------------------------------

CTickSettingsDlg::CTickSettingsDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(IDD_TICK_SETTINGS, parent), m_doc(doc) {}

void CTickSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
  vkc::DDX_SpinPageUnits(pDX, IDC_TS_LENGTH_SPIN, m_lengthSpin, 0, 1, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_SpinPageUnits(pDX, IDC_TS_OFFSET_SPIN, m_offsetSpin, 0, 1, 0.01, vkc::SPIN_CLAMP);
  // The 20 limits the spin button only. SaveValues accepts a higher typed frequency, and it brings
  // any typed angle into 0 to 359.
  vkc::DDX_Spin(pDX, IDC_TS_FREQ_SPIN, m_freqSpin, 1, 20, 1, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_TS_ANGLE_SPIN, m_angleSpin, -360, 360, 5, vkc::SPIN_CLAMP);
}

BOOL CTickSettingsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  SetDlgItemPageLengthInt(this, IDC_TS_LENGTH, style.TickLength, 2);
  SetDlgItemPageLengthInt(this, IDC_TS_OFFSET, style.LabOffset, 2);
  SetDlgItemIntSigned(this, IDC_TS_FREQ, style.LabFreq);
  SetDlgItemIntSigned(this, IDC_TS_ANGLE, style.LabAngle);
  CheckDlgButton(IDC_TS_SHOW_LABEL, style.TickShowLab ? 1 : 0);
  CheckDlgButton(IDC_TS_SAME_ORIENT, style.SameLabOrient ? 1 : 0);
  // The swatch reads the style each time it is painted, so invalidating the button is enough after
  // an edit.
  SubclassSwatch(&m_lineButton, IDC_TS_LINE, this, [this](DRAWITEMSTRUCT* item) {
    DrawSwatchFrame(item);
    DrawLineSwatch(item, &style.TickLine, m_doc ? &m_doc->GetLineStyleTable() : nullptr);
  });
  // Reads the check box, so it must come after the boxes have been set.
  EnableLabels();
  return TRUE;
}

void CTickSettingsDlg::EnableLabels()
{
  const bool on = IsDlgButtonChecked(IDC_TS_SHOW_LABEL) != 0;
  for (int id : {int(IDC_TS_FORMAT), int(IDC_TS_FONT), int(IDC_TS_SAME_ORIENT)})
    Enable(this, id, on);
  // Relies on the ids from the offset field to the frequency spin being consecutive in the
  // resources. Ids in the range that have no control are skipped by Enable, but an unrelated
  // control given an id there would be switched too.
  for (int id = IDC_TS_OFFSET; id <= IDC_TS_FREQ_SPIN; ++id)
    Enable(this, id, on);
}

// Reads every number before it changes the style, so a rejected field leaves the style as it was.
// With labels switched off, the offset, frequency and angle are neither checked nor stored, and
// leftover text in those disabled fields cannot block OK.
bool CTickSettingsDlg::SaveValues()
{
  int length = 0, offset = 0;
  if (!GetDlgItemPageLength(this, IDC_TS_LENGTH, length, 4, 0, 1000))
    return false;
  const bool labels = IsDlgButtonChecked(IDC_TS_SHOW_LABEL) != 0;
  double freq = style.LabFreq, angle = style.LabAngle;
  offset = style.LabOffset;
  if (labels) {
    if (!GetDlgItemPageLength(this, IDC_TS_OFFSET, offset, 4, 0, 1000))
      return false;
    // any whole number of at least 1: a frequency below 1 would label
    // nothing sensible
    if (!GetDlgItemDouble(this, IDC_TS_FREQ, freq, 2, 1, 0))
      return false;
    if (!GetDlgItemDouble(this, IDC_TS_ANGLE, angle, 1, 0, 0))
      return false;
  }
  style.TickLength = length;
  style.TickShowLab = labels ? 1 : 0;
  style.SameLabOrient = IsDlgButtonChecked(IDC_TS_SAME_ORIENT) ? 1 : 0;
  if (labels) {
    style.LabOffset = offset;
    // Drops the fraction and caps the value before the cast, which would be undefined beyond the
    // 32-bit range: 2.7 becomes 2 and 3e9 becomes 2147483647.
    style.LabFreq = static_cast<int32_t>(std::min(std::trunc(freq), 2147483647.0));
    // Brings the angle into 0 to 359. fmod keeps the sign, so -450.5 is cut to -450, leaves -90
    // and becomes 270, while 360 becomes 0.
    const long long whole = std::llround(std::fmod(std::trunc(angle), 360.0));
    style.LabAngle = static_cast<int32_t>(whole < 0 ? whole + 360 : whole);
  }
  return true;
}

void CTickSettingsDlg::OnOK()
{
  // Returning without the base call keeps the dialog open for a correction.
  if (!SaveValues())
    return;
  CLXDialog::OnOK();
}

BOOL CTickSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_TS_SHOW_LABEL:
        EnableLabels();
        return TRUE;
      case IDC_TS_LINE:
        if (EditLineAttributes(&style.TickLine, nullptr, this))
          m_lineButton.Invalidate(FALSE);
        return TRUE;
      case IDC_TS_FONT:
        EditFontAttributes(&style.TickLabFont, nullptr, false, true, this);
        return TRUE;
      case IDC_TS_FORMAT:
        EditLabelFormat(&style.TickLabFormat, false, this);
        return TRUE;
      default: break;
    }
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// --- "Map Collar" ----------------------------------------------------------------

CMapCollarDlg::CMapCollarDlg(CPlotDoc* d, CWnd* parent) : CLXDialog(IDD_MAP_COLLAR, parent), doc(d)
{
  // If the caller leaves this set, UpdateUnits only converts the limits it finds in work. The
  // command copies the document's record over it.
  work.ShowCollar = 1;
}

void CMapCollarDlg::DoDataExchange(CDataExchange* pDX)
{
  vkc::DDX_Spin(pDX, IDC_MC_IN_SUBDIV_SPIN, m_inSubdivSpin, 1, 10, 1, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_MC_OUT_SUBDIV_SPIN, m_outSubdivSpin, 1, 10, 1, vkc::SPIN_CLAMP);
}

void CMapCollarDlg::ShowLimits(const GPOINT out[2])
{
  // out holds (left, top) and (right, bottom). Page y grows downwards and map y upwards, so the
  // top point supplies Y Max and the bottom one Y Min.
  SetNumber(this, IDC_MC_XMIN, out[0].x);
  SetNumber(this, IDC_MC_XMAX, out[1].x);
  SetNumber(this, IDC_MC_YMIN, out[1].y);
  SetNumber(this, IDC_MC_YMAX, out[0].y);
}

void CMapCollarDlg::ShowSpacing(bool inner)
{
  // Setting a field's text sends EN_CHANGE at once, and the guard marks it as not typed by the
  // user. The guard is cleared on leaving and not put back to its earlier state, so callers must
  // finish their own guarded part first, as OnInitDialog does.
  m_guard = true;
  SetNumber(this, inner ? IDC_MC_IN_SPACING : IDC_MC_OUT_SPACING, (inner ? work.Inner : work.Outer).TickSpacing);
  m_guard = false;
}

BOOL CMapCollarDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Zeros are shown as limits when there is no document.
  GPOINT out[2] = {{0, 0}, {0, 0}};
  if (doc) {
    CurrentDocScope scope(doc, nullptr);
    // Comes before the controls are filled because it can change the tick units, spacing and
    // limits that they show.
    work.UpdateUnits(*doc, out);
  }
  // Keeps the filling of the subdivision fields from being taken for typing in OnCommand.
  m_guard = true;
  ShowLimits(out);
  FillLimitUnits(Combo(this, IDC_MC_UNITS), doc, work.LimUnitType);
  FillSpacingUnits(Combo(this, IDC_MC_IN_UNITS), doc, work.Inner.UnitType);
  FillSpacingUnits(Combo(this, IDC_MC_OUT_UNITS), doc, work.Outer.UnitType);
  CheckDlgButton(IDC_MC_SHOW_INNER, work.Inner.ShowTick ? 1 : 0);
  CheckDlgButton(IDC_MC_IN_SHOW_MINOR, work.Inner.ShowMinorTick ? 1 : 0);
  CheckDlgButton(IDC_MC_SHOW_OUTER, work.Outer.ShowTick ? 1 : 0);
  CheckDlgButton(IDC_MC_OUT_SHOW_MINOR, work.Outer.ShowMinorTick ? 1 : 0);
  CheckDlgButton(IDC_MC_SHOW_UNIT_NAME, work.ShowUnitName ? 1 : 0);
  SetDlgItemIntSigned(this, IDC_MC_IN_SUBDIV, work.Inner.NumSubDivisions);
  SetDlgItemIntSigned(this, IDC_MC_OUT_SUBDIV, work.Outer.NumSubDivisions);
  m_guard = false;
  ShowSpacing(true);
  ShowSpacing(false);
  // FillLimitUnits may have fallen back to its first entry. Reading the choice back makes later
  // conversions use the unit that the combo shows.
  work.LimUnitType = Selected(Combo(this, IDC_MC_UNITS), work.LimUnitType);
  SubclassSwatch(&m_lineFillButton, IDC_MC_LINEFILL, this, [this](DRAWITEMSTRUCT* item) {
    DrawSwatchFrame(item);
    DrawLineFillSwatch(item, &work.CollarLine, doc ? &doc->GetLineStyleTable() : nullptr, &work.CollarFill,
                       doc ? &doc->GetFillPatternTable() : nullptr);
  });
  EnableStates();
  return TRUE;
}

void CMapCollarDlg::EnableStates()
{
  // The minor controls need both boxes checked. Switching a set off disables them but leaves the
  // minor box checked, so its state returns when the set is switched on again.
  const auto set = [&](bool show, bool minor, std::initializer_list<int> byShow, std::initializer_list<int> byMinor) {
    for (int id : byShow)
      Enable(this, id, show);
    for (int id : byMinor)
      Enable(this, id, show && minor);
  };
  set(IsDlgButtonChecked(IDC_MC_SHOW_INNER) != 0, IsDlgButtonChecked(IDC_MC_IN_SHOW_MINOR) != 0,
      {IDC_MC_IN_UNITS_LABEL, IDC_MC_IN_UNITS, IDC_MC_IN_SPACING_LABEL, IDC_MC_IN_SPACING, IDC_MC_IN_MAJOR,
       IDC_MC_IN_SHOW_MINOR},
      {IDC_MC_IN_SUBDIV_LABEL, IDC_MC_IN_SUBDIV, IDC_MC_IN_SUBDIV_SPIN, IDC_MC_IN_MINOR});
  set(IsDlgButtonChecked(IDC_MC_SHOW_OUTER) != 0, IsDlgButtonChecked(IDC_MC_OUT_SHOW_MINOR) != 0,
      {IDC_MC_OUT_UNITS_LABEL, IDC_MC_OUT_UNITS, IDC_MC_OUT_SPACING_LABEL, IDC_MC_OUT_SPACING, IDC_MC_OUT_MAJOR,
       IDC_MC_OUT_SHOW_MINOR},
      {IDC_MC_OUT_SUBDIV_LABEL, IDC_MC_OUT_SUBDIV, IDC_MC_OUT_SUBDIV_SPIN, IDC_MC_OUT_MINOR});
}

// Collects all the typed numbers first and changes work only when every one was accepted. The
// checks stop at the first bad field, so the ones after it are not read.
bool CMapCollarDlg::SaveValues()
{
  double spacing[2] = {work.Inner.TickSpacing, work.Outer.TickSpacing};
  double subdiv[2] = {double(work.Inner.NumSubDivisions), double(work.Outer.NumSubDivisions)};
  if (!GetDlgItemDouble(this, IDC_MC_IN_SPACING, spacing[0], 3, 0, 0) ||
      !GetDlgItemDouble(this, IDC_MC_IN_SUBDIV, subdiv[0], 4, 1, 10) ||
      !GetDlgItemDouble(this, IDC_MC_OUT_SPACING, spacing[1], 3, 0, 0) ||
      !GetDlgItemDouble(this, IDC_MC_OUT_SUBDIV, subdiv[1], 4, 1, 10))
    return false;
  // the limits as shown: (X Min, Y Max) and (X Max, Y Min)
  GPOINT out[2] = {{0, 0}, {0, 0}};
  // The current limits are converted again to serve as the values of fields left empty.
  if (doc)
    CollarLimitsToUnit(*doc, work.Limits, work.LimUnitType, out);
  double xMin = out[0].x, xMax = out[1].x, yMin = out[1].y, yMax = out[0].y;
  if (!OptionalNumber(this, IDC_MC_XMIN, &xMin) || !OptionalNumber(this, IDC_MC_XMAX, &xMax) ||
      !OptionalNumber(this, IDC_MC_YMIN, &yMin) || !OptionalNumber(this, IDC_MC_YMAX, &yMax))
    return false;
  work.Inner.TickSpacing = spacing[0];
  work.Outer.TickSpacing = spacing[1];
  work.Inner.NumSubDivisions = static_cast<int32_t>(subdiv[0]);
  work.Outer.NumSubDivisions = static_cast<int32_t>(subdiv[1]);
  work.ShowCollar = 1;
  work.ShowUnitName = IsDlgButtonChecked(IDC_MC_SHOW_UNIT_NAME) ? 1 : 0;
  work.Inner.ShowTick = IsDlgButtonChecked(IDC_MC_SHOW_INNER) ? 1 : 0;
  work.Inner.ShowMinorTick = IsDlgButtonChecked(IDC_MC_IN_SHOW_MINOR) ? 1 : 0;
  work.Outer.ShowTick = IsDlgButtonChecked(IDC_MC_SHOW_OUTER) ? 1 : 0;
  work.Outer.ShowMinorTick = IsDlgButtonChecked(IDC_MC_OUT_SHOW_MINOR) ? 1 : 0;
  // Limits cannot be converted to page units without a document. The other values are already
  // stored, so this still counts as success.
  if (!doc)
    return true;
  GPOINT p[2] = {{xMin, yMax}, {xMax, yMin}};
  // The limits go back the way they came, from coordinate units to map units to page units,
  // because the record keeps page units.
  CoordUnitsToMap(*doc, work.LimUnitType, p, 2, false);
  const bool inside = MapToPage(*doc, p, p, 2);
  // Sorts the corners, so swapped entries still give a proper rectangle: X Min 10 with X Max 5
  // ends with left no greater than right.
  work.Limits = GRECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                      std::max(p[0].y, p[1].y)};
  // Only a warning. The limits are already stored, and the caller goes on as after any success.
  if (!inside)
    ShowWarning(5278, "Part of collar limits", "The limits are automatically reduced.");
  return true;
}

bool ApplyMapCollar(CPlotDoc* doc, const MapCollarRecord& record)
{
  if (!doc)
    return false;
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(7378);
  MapCollarRecord& target = doc->m_mapFrame.collar;
  {
    // Drawing threads copy the record: it changes only while they wait.
    CModelWriteScope write;
    // The old bytes must be recorded before CopyFrom overwrites them, or undo would bring back the
    // new record.
    RecordUndoBytes(&target, static_cast<int>(sizeof target));
    target.CopyFrom(record);
  }
  doc->SetModifiedFlag(true);
  undo.End(true);
  // Comes after the inner block has ended the write scope, so the repaint is asked for when
  // drawing threads no longer have to wait.
  doc->InvalidateViews(nullptr);
  return true;
}

bool CMapCollarDlg::Apply()
{
  if (!ApplyMapCollar(doc, work))
    return false;
  // Counts successful applies only; without a document it stays unchanged.
  ++applied;
  return true;
}

void CMapCollarDlg::OnOK()
{
  // Accepting the values does not touch the document yet. The command does that once DoModal has
  // returned IDOK.
  if (!SaveValues())
    return;
  CLXDialog::OnOK();
}

void CMapCollarDlg::EditTickStyle(CollarTickStyle* style)
{
  CTickSettingsDlg dialog(doc, this);
  // Works on a copy, so Cancel leaves the style alone. The pointer leads into work, so even OK
  // here changes nothing in the document.
  dialog.style = *style;
  if (dialog.DoModal() == IDOK)
    *style = dialog.style;
}

BOOL CMapCollarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    if (id == IDC_MC_UNITS) {
      const int unit = Selected(Combo(this, IDC_MC_UNITS), work.LimUnitType);
      // The stored limits stay in page units and only their display is converted. The fields are
      // refilled from work.Limits, so switching units back and forth adds no rounding to the
      // record.
      if (unit != work.LimUnitType && doc) {
        work.LimUnitType = unit;
        GPOINT out[2];
        CollarLimitsToUnit(*doc, work.Limits, unit, out);
        ShowLimits(out);
      }
      // Covers the case without a document, where the branch above is skipped.
      work.LimUnitType = unit;
      return TRUE;
    }
    if (id == IDC_MC_IN_UNITS || id == IDC_MC_OUT_UNITS) {
      const bool inner = id == IDC_MC_IN_UNITS;
      CollarTicks& t = inner ? work.Inner : work.Outer;
      const int unit = Selected(Combo(this, id), t.UnitType);
      // Choosing the same unit again keeps a spacing the user has typed. A new unit makes the old
      // number meaningless, so it is computed afresh.
      if (unit != t.UnitType) {
        t.UnitType = unit;
        if (doc)
          DefaultTickSpacing(*doc, &t);
        ShowSpacing(inner);
      }
      return TRUE;
    }
  }
  if (code == EN_CHANGE && (id == IDC_MC_IN_SUBDIV || id == IDC_MC_OUT_SUBDIV) && !m_guard) {
    CString text;
    GetDlgItemText(id, text);
    double v = 0;
    // Follows the typing without messages and takes only whole numbers from 1 to 10. Typing "12"
    // stores 1 after the first key and ignores the second, so work still holds 1; the full check
    // comes in SaveValues.
    if (dlghelp::ScanNumber(text.c_str(), v) && v == std::trunc(v) && v >= 1 && v <= 10)
      (id == IDC_MC_IN_SUBDIV ? work.Inner : work.Outer).NumSubDivisions = static_cast<int32_t>(v);
    return TRUE;
  }
  if (code != BN_CLICKED)
    return CLXDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_MC_SHOW_INNER: case IDC_MC_IN_SHOW_MINOR: case IDC_MC_SHOW_OUTER: case IDC_MC_OUT_SHOW_MINOR:
      // All four flags are read again whichever box was clicked, which keeps work in step with the
      // boxes before the controls are switched.
      work.Inner.ShowTick = IsDlgButtonChecked(IDC_MC_SHOW_INNER) ? 1 : 0;
      work.Inner.ShowMinorTick = IsDlgButtonChecked(IDC_MC_IN_SHOW_MINOR) ? 1 : 0;
      work.Outer.ShowTick = IsDlgButtonChecked(IDC_MC_SHOW_OUTER) ? 1 : 0;
      work.Outer.ShowMinorTick = IsDlgButtonChecked(IDC_MC_OUT_SHOW_MINOR) ? 1 : 0;
      EnableStates();
      return TRUE;
    case IDC_MC_IN_MAJOR: EditTickStyle(&work.Inner.Major); return TRUE;
    case IDC_MC_IN_MINOR: EditTickStyle(&work.Inner.Minor); return TRUE;
    case IDC_MC_OUT_MAJOR: EditTickStyle(&work.Outer.Major); return TRUE;
    case IDC_MC_OUT_MINOR: EditTickStyle(&work.Outer.Minor); return TRUE;
    case IDC_MC_LINEFILL:
      if (EditLineAndFillAttributes(&work.CollarLine, nullptr, &work.CollarFill, nullptr))
        m_lineFillButton.Invalidate(FALSE);
      return TRUE;
    case IDC_MC_DEFAULT_LIMITS:
      if (doc) {
        CurrentDocScope scope(doc, nullptr);
        GPOINT out[2];
        // Replaces the limits in work at once and shows them in the chosen unit. The document
        // stays unchanged until Apply or OK.
        work.SetDefaultLimits(*doc, out);
        ShowLimits(out);
      }
      return TRUE;
    case IDC_MC_CLEAR:
      work.ShowCollar = 0;
      // Ends the dialog without OnOK, because SaveValues would set ShowCollar back to 1. The IDOK
      // result makes the command apply the record with the collar switched off.
      EndDialog(IDOK);
      return TRUE;
    case IDC_MC_APPLY:
      // The dialog stays open, and a later Cancel does not take back what was applied here.
      if (SaveValues())
        Apply();
      return TRUE;
    default: break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

bool OnMapCollarCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // Having no document still counts as a handled command.
  if (!doc)
    return true;
  CMapCollarDlg dialog(doc);
  dialog.work.CopyFrom(doc->m_mapFrame.collar);
  // A shown collar keeps its own settings. Otherwise the stored defaults come first, and the
  // dialog adds limits and spacing when it opens.
  if (!dialog.work.ShowCollar)
    ApplyCollarDefaults(*doc, &dialog.work);
  if (dialog.DoModal() == IDOK) {
    // Also reached after Clear, which ends with IDOK. Apply followed by Cancel does not get here,
    // so the stored defaults then stay as they were.
    SaveCollarDefaults(dialog.work);
    ApplyMapCollar(doc, dialog.work);
  }
  return true;
}
