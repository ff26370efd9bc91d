// The Map Projection dialog and its shared chooser logic, and the Convert
// Projection command.
#include "reproject/ProjectionDialogs.h"

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/Units.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "collar/MapCollarDialog.h"
#include "collar/MapCollarDraw.h"
#include "document/PlotDoc.h"
#include "graticule/Graticule.h"
#include "graticule/GraticuleSheet.h"
#include "mapview/PlotView.h"
#include "reproject/DocumentReprojection.h"
#include "reproject/ReprojectDataFile.h"
#include "VoDivUze3/LabelFormat.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

CComboBox* Combo(CWnd* dialog, int id) { return static_cast<CComboBox*>(dialog->GetDlgItem(id)); }

// Shared entry of the combo fillers. A null combo, or one without a window, goes to ThrowError
// before its list is touched. Emptying the list lets a combo be filled again after each change of
// type without duplicate entries.
CComboBox* CheckedCombo(CComboBox* combo)
{
  if (!combo || !combo->GetSafeHwnd()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  combo->ResetContent();
  return combo;
}

void AddItem(CComboBox* combo, const char* name, int code)
{
  // AddString returns the index the entry really got, which in a sorted combo need not be the last
  // one, so the code is attached at that index. A negative result means the entry was not added.
  const int at = combo->AddString(name);
  if (at >= 0)
    combo->SetItemData(at, static_cast<DWORD_PTR>(static_cast<intptr_t>(code)));
}

int SelectedCode(CComboBox* combo, int fallback) { return SelectedComboItemData(combo, fallback); }

void Enable(CWnd* dialog, int id, bool enable)
{
  if (CWnd* w = dialog->GetDlgItem(id))
    w->EnableWindow(enable);
}

void Show(CWnd* dialog, int id, bool show)
{
  // A hidden control is disabled too, because a hidden but enabled control can still be reached by
  // its keyboard mnemonic. Showing it enables it again, whatever its state was before.
  if (CWnd* w = dialog->GetDlgItem(id)) {
    w->EnableWindow(show);
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

// For these types the zone gives the parameters and the type gives the datum, so the chooser
// bypasses the per-type record, the Settings dialog and the datum choice for them.
bool IsStatePlane(int type) { return type == kProjStatePlane27 || type == kProjStatePlane83; }

}  // namespace

int SelectedComboItemData(CComboBox* combo, int fallback)
{
  // A null combo and an empty selection (GetCurSel gives -1) both end in the fallback, so callers
  // pass the value they already hold to keep it unchanged.
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<int>(static_cast<intptr_t>(combo->GetItemData(sel)));
}

bool SelectComboItemData(CComboBox* combo, int code)
{
  // The scan goes by code and not by position, since entries can be left out by the fillers or
  // reordered by the combo. The first match wins, and the combo must not be null here.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<int>(static_cast<intptr_t>(combo->GetItemData(i))) == code) {
      combo->SetCurSel(i);
      return true;
    }
  // Clearing the selection keeps an older entry from passing for the requested code. A later
  // SelectedComboItemData then returns its fallback.
  combo->SetCurSel(-1);
  return false;
}

void FillProjectionCombo(CComboBox* combo, bool withUnknown)
{
  CheckedCombo(combo);
  char name[80];
  for (int type = 0; type < kProjectionTypeCount; ++type) {
    // SelectCurrentProjection looks an entry up by this same name, so the text must go into the
    // list unaltered.
    ZORide::ProjGetProjectionInfo(type, name);
    AddItem(combo, name, type);
  }
  if (withUnknown)
    AddItem(combo, "Unknown", kProjUnknown);
}

void FillUTMZoneCombo(CComboBox* combo)
{
  CheckedCombo(combo);
  char name[256];
  // Codes 1 to 60 are named without the south flag and 61 to 120 with it, so one number carries
  // both zone and hemisphere. SetUTMZoneParams later receives this code.
  for (int zone = 1; zone <= 120; ++zone) {
    // The last argument must match the one in FormatUTMZoneName, because the current zone is
    // selected by comparing the two texts exactly.
    ZORide::ProjUTMZoneNumberToName(zone, zone > 60, name, 256, 2);
    AddItem(combo, name, zone);
  }
}

void FillStatePlaneZoneCombo(CComboBox* combo, bool nad27)
{
  CheckedCombo(combo);
  char name[80];
  int fips = 0;
  for (int zone = 0; zone < ZORide::kStateZoneCount; ++zone) {
    // The item data stays the library's zone index, so an omitted zone shifts the positions after
    // it but not their codes.
    if (nad27 && (zone == 75 || zone == 79 || zone == 110))
      continue;
    if (ZORide::ProjGetStateZoneInfo(zone, name, &fips))
      AddItem(combo, name, zone);
  }
}

void FillDatumCombo(CComboBox* combo)
{
  CheckedCombo(combo);
  AddItem(combo, "User Defined", 0);
  char name[80];
  // Only datums that DatReversible accepts are listed. A projection holding another one leaves the
  // combo without a selection, and the handlers then fall back to its own datumType.
  for (int code = 1; code <= ZORide::kDatumCount; ++code)
    if (ZORide::DatReversible(code) && ZORide::DatGetDatumName(code, name))
      AddItem(combo, name, code);
}

void FillEllipsoidCombo(CComboBox* combo)
{
  CheckedCombo(combo);
  AddItem(combo, "User Defined", 0);
  char name[80];
  // EllipsoidInfo fills these in, but only the name is used here.
  double radius = 0, flattening = 0;
  for (int code = 1; code <= ZORide::kEllipsoidCount; ++code)
    if (ZORide::EllipsoidInfo(code, name, &radius, &flattening))
      AddItem(combo, name, code);
}

void FillLinearUnitCombo(CComboBox* combo, int selected)
{
  CheckedCombo(combo);
  for (const DistanceUnit& u : kDistanceUnits)
    AddItem(combo, u.name, u.code);
  // A unit code missing from the list leaves the combo without a selection.
  SelectComboItemData(combo, selected);
}

std::string FormatUTMZoneName(const CProjection& projection)
{
  char name[256];
  // The zone comes from the central longitude, not from a stored zone number. In the UTM system a
  // central longitude of -93 belongs to zone 15, for instance.
  ZORide::ProjUTMZoneNumberToName(ZORide::ProjUTMLonToZoneNumber(projection.params.centralLon),
                                  projection.params.south != 0, name, 256, 2);
  return name;
}

std::string SuitabilityTextOf(int type)
{
  // Types that suit the same areas share a case. The degree sign is written as its two UTF-8
  // bytes, and the default returns at once so that the closing caution is not added to it.
  const char* text = nullptr;
  switch (type) {
    case 0: case 13: text = "World, continent/ocean, region/sea, large scale, medium scale."; break;
    case 1: text = "World, region/sea."; break;
    case 2: text = "Continent/ocean, region/sea, large scale."; break;
    case 3: case 8: case 14: case 15: case 22: text = "World."; break;
    case 4: text = "Grid of quads, each with six degrees across, or area within 15\xC2\xB0 from the central longitude."; break;
    case 5: case 12: case 25: text = "Continent/ocean, region/sea, large scale, medium scale."; break;
    case 6:
      text = "Hemisphere, continent/ocean, region/sea, large/medium scale within +/-90 degrees of central longitude.";
      break;
    case 7: text = "Hemisphere."; break;
    case 9: case 10: text = "The specified zone of the United States."; break;
    case 11: text = "Large scale, medium scale of the United States."; break;
    case 16: text = "Region/sea predominantly north-south in extent."; break;
    case 17: case 18:
      text = "Area within 15\xC2\xB0 from the central longitude, large area with north-south in extent.";
      break;
    case 19: case 23: case 24: text = "World, continent/ocean."; break;
    case 20: text = "Hemisphere, continent/ocean, region/sea."; break;
    case 21: case 27: text = "Continent/ocean, region/sea."; break;
    case 26: text = "Area within a few degrees of latitude and lying on one side of the Equator."; break;
    case 28: text = "World, continent, the United States, large scale for Micronesia."; break;
    default: return "Unknown.";
  }
  return std::string(text) + "\nOther scales may cause undesirable results.";
}

void SuitabilityText(CWnd* control, int type)
{
  if (control)
    control->SetWindowText(SuitabilityTextOf(type).c_str());
}

void SelectDatum(CWnd* customButton, CProjection* projection, int code)
{
  // The datum is set first, because the scale factor test below looks at the record this call
  // leaves behind.
  SetProjectionDatum(projection, code);
  if (code == 0) {
    if (customButton)
      customButton->EnableWindow(TRUE);
    if (projection->datum.scaleFactor == 0)
      projection->datum.scaleFactor = 1;
  } else if (customButton) {
    customButton->EnableWindow(FALSE);
  }
}

// --- ProjectionChoice -------------------------------------------------------

ProjectionChoice::ProjectionChoice()
{
  // A new chooser starts without a projection, but each type's record is initialised now, so a
  // type the user switches to later already has parameters.
  projection.params.type = kProjUnknown;
  InitPerTypeParams(perType);
}

void ProjectionChoice::ShowUnits(CWnd* dialog, bool show)
{
  Show(dialog, ids.unitsLabel, show);
  Show(dialog, ids.units, show);
  // The value 14 is what SaveProjectionSelection stores when no units apply, so unit 3 is
  // preselected in its place. The member itself stays 14 until the user picks a unit or the
  // selection is saved, when the combo is read.
  if (show)
    FillLinearUnitCombo(Combo(dialog, ids.units), units == 14 ? 3 : units);
}

bool ProjectionChoice::SelectCurrentProjection(CWnd* dialog)
{
  // The projection combo must be filled before this method runs, since the type is found there by
  // its name.
  dialog->CheckDlgButton(ids.datumCheck, applyDatum ? 1 : 0);
  const int type = projection.params.type;
  char name[80] = "";
  if (type >= 0 && type < kProjectionTypeCount)
    ZORide::ProjGetProjectionInfo(type, name);
  CComboBox* combo = Combo(dialog, ids.projection);
  // A type outside the library's range leaves the name empty and is looked up as "Unknown". That
  // entry exists only when the combo was filled with withUnknown, otherwise the method returns
  // false.
  const int at = combo->FindStringExact(-1, name[0] ? name : "Unknown");
  if (at < 0)
    return false;
  combo->SetCurSel(at);
  // The incoming parameters are copied into the type's own record, which OnSettings edits and
  // SaveProjectionSelection copies back. Without this the save would replace them with the initial
  // values.
  if (projection.IsProjected())
    perType[type] = projection.params;
  ShowUnits(dialog, !unitsHidden && projection.IsProjected());
  return true;
}

void ProjectionChoice::OnProjectionTypeChanged(CWnd* dialog, bool initialising)
{
  // The old type is kept before it is overwritten, both as the fallback for an empty selection and
  // to tell below whether the units must appear or vanish.
  const int previous = projection.params.type;
  const int type = SelectedCode(Combo(dialog, ids.projection), previous);
  projection.params.type = type;
  if (!unitsHidden) {
    // Only crossing between types above 0 and the rest touches the units. A change from type 4 to
    // type 5 leaves the combo alone, so the chosen unit survives. While initialising both types
    // are normally equal, and SelectCurrentProjection has already set the units.
    if (previous <= 0 && type > 0)
      ShowUnits(dialog, true);
    else if (previous > 0 && type <= 0)
      ShowUnits(dialog, false);
  }
  CComboBox* zone = Combo(dialog, ids.zone);
  CComboBox* datum = Combo(dialog, ids.datum);
  const auto datumControls = [&](bool enable) {
    for (int id : {ids.datumLabel, ids.datum, ids.custom})
      Enable(dialog, id, enable);
  };
  if (type == kProjUTM) {
    Enable(dialog, ids.settings, true);
    Enable(dialog, ids.zoneLabel, true);
    Enable(dialog, ids.zone, true);
    datumControls(applyDatum);
    Enable(dialog, ids.datumCheck, true);
    FillUTMZoneCombo(zone);
    // Only the type in projection.params has changed so far, so the list opens at the zone of the
    // central longitude the projection already had. If no entry has that text, the -1 returned
    // clears the selection.
    zone->SetCurSel(zone->FindStringExact(-1, FormatUTMZoneName(projection).c_str()));
    // A switch to UTM made by the user starts from NAD83, while opening the dialog on a UTM
    // projection keeps the datum it came with.
    if (!initialising)
      projection.datumType = ZORide::DATUM_NAD83;
    SelectComboItemData(datum, projection.datumType);
  } else if (IsStatePlane(type)) {
    Enable(dialog, ids.settings, false);
    Enable(dialog, ids.zoneLabel, true);
    Enable(dialog, ids.zone, true);
    // The datum follows from the type, NAD27 or NAD83, so its controls are shown for information
    // only and stay disabled.
    datumControls(false);
    Enable(dialog, ids.datumCheck, true);
    FillStatePlaneZoneCombo(zone, type == kProjStatePlane27);
    SelectComboItemData(zone, projection.params.stateZone);
    projection.datumType = type == kProjStatePlane27 ? ZORide::DATUM_NAD27 : ZORide::DATUM_NAD83;
    SelectComboItemData(datum, projection.datumType);
  } else if (type == kProjUnknown) {
    for (int id : {ids.settings, ids.zoneLabel, ids.zone, ids.datumLabel, ids.datum, ids.custom, ids.datumCheck})
      Enable(dialog, id, false);
    zone->ResetContent();
  } else {
    // Latitude/longitude has no settings to edit. The zone list is emptied as well, so no zone
    // from an earlier type stays on display.
    Enable(dialog, ids.settings, type != kProjLatLon);
    Enable(dialog, ids.zoneLabel, false);
    Enable(dialog, ids.zone, false);
    zone->ResetContent();
    datumControls(applyDatum);
    Enable(dialog, ids.datumCheck, true);
    SelectComboItemData(datum, projection.datumType);
  }
  SuitabilityText(dialog->GetDlgItem(ids.suitability), type);
  // This must follow the branches above, because it reads the datum combo they have just set. It
  // loads the datum's record and brings the Custom button into line with the choice.
  OnDatumChanged(dialog);
  // Opening the dialog must not alter the projection's parameters, so only a user's change derives
  // new ones. They go into the type's record, where the Settings dialog shows them and the save
  // picks them up.
  if (!initialising && autoComputeFromLimits && limitsKnown && type >= 0 && type < kProjectionTypeCount)
    ComputeFromMapLimits(&perType[type], type, limits);
}

void ProjectionChoice::OnDatumChanged(CWnd* dialog)
{
  // State plane types have had their datum set by the type, and an unknown projection has none to
  // choose, so neither reads the combo.
  const int type = projection.params.type;
  if (IsStatePlane(type) || type == kProjUnknown)
    return;
  if (applyDatum) {
    SelectDatum(dialog->GetDlgItem(ids.custom), &projection,
                SelectedCode(Combo(dialog, ids.datum), projection.datumType));
  } else {
    for (int id : {ids.datumLabel, ids.datum, ids.custom})
      Enable(dialog, id, false);
  }
}

void ProjectionChoice::OnDatumCheck(CWnd* dialog)
{
  applyDatum = dialog->IsDlgButtonChecked(ids.datumCheck) != 0;
  const int type = projection.params.type;
  // Turning the conversion on applies the datum now selected, falling back to the projection's
  // own. Turning it off only disables the controls; the datum in the projection stays as it was.
  if (applyDatum && !IsStatePlane(type)) {
    Enable(dialog, ids.datumLabel, true);
    Enable(dialog, ids.datum, true);
    SelectDatum(dialog->GetDlgItem(ids.custom), &projection,
                SelectedCode(Combo(dialog, ids.datum), projection.datumType));
  } else {
    for (int id : {ids.datumLabel, ids.datum, ids.custom})
      Enable(dialog, id, false);
  }
}

void ProjectionChoice::OnSettings(CWnd* dialog)
{
  const int type = projection.params.type;
  // These types have no editable record, so the command does nothing even if the button can be
  // pressed.
  if (type <= 0 || type >= kProjectionTypeCount || IsStatePlane(type))
    return;
  CProjectionSettingsDlg settings(dialog);
  // The dialog works on a copy, so Cancel leaves the record untouched. On OK only the type's
  // record changes; projection.params follows in SaveProjectionSelection.
  settings.params = perType[type];
  settings.params.type = type;
  settings.limits = limits;
  settings.limitsKnown = limitsKnown;
  settings.hideCompute = !offerCompute;
  if (settings.DoModal() == IDOK)
    perType[type] = settings.params;
}

void ProjectionChoice::OnCustom(CWnd* dialog)
{
  CCustomDatumDlg custom(dialog);
  // The edited datum lasts only while datumType is 0, since SaveProjectionSelection reloads the
  // record of any other code. SelectDatum enables the button for code 0 only.
  custom.datum = projection.datum;
  if (custom.DoModal() == IDOK)
    projection.datum = custom.datum;
}

void ProjectionChoice::SaveProjectionSelection(CWnd* dialog)
{
  // Code 0 is skipped because its values come from the Custom dialog and must not be overwritten.
  if (projection.datumType != 0)
    projection.LoadDatum(projection.datumType);
  const int type = projection.params.type;
  if (IsStatePlane(type)) {
    // The type, zone and datum form a unit here, so the datum conversion is switched on regardless
    // of the check box.
    SetStatePlaneZoneParams(&projection, SelectedCode(Combo(dialog, ids.zone), projection.params.stateZone));
    applyDatum = true;
  } else if (type > 0 && type < kProjectionTypeCount) {
    // The whole record is copied first and the UTM zone applied after it; in the other order the
    // copy would wipe out the zone's parameters. Types up to 0 skip this and keep
    // projection.params as they are.
    projection.params = perType[type];
    projection.params.type = type;
    if (type == kProjUTM)
      SetUTMZoneParams(&projection, SelectedCode(Combo(dialog, ids.zone), 1));
  }
  // Units matter only for a projected type in a chooser that shows them. Otherwise 14 is stored,
  // even if a unit had been picked before.
  if (unitsHidden || type <= 0)
    units = 14;
  else
    units = SelectedCode(Combo(dialog, ids.units), units);
}

bool ProjectionChoice::HandleCommand(CWnd* dialog, int id, int code)
{
  // Both the control and its notification must match. Other notifications of the same controls
  // return false, so the owner passes them on to its base class.
  if (id == ids.projection && code == CBN_SELCHANGE)
    OnProjectionTypeChanged(dialog, false);
  else if (id == ids.datum && code == CBN_SELCHANGE)
    OnDatumChanged(dialog);
  else if (id == ids.datumCheck && code == BN_CLICKED)
    OnDatumCheck(dialog);
  else if (id == ids.settings && code == BN_CLICKED)
    OnSettings(dialog);
  else if (id == ids.custom && code == BN_CLICKED)
    OnCustom(dialog);
  else if (id == ids.units && code == CBN_SELCHANGE)
    units = SelectedCode(Combo(dialog, ids.units), units);
  else
    return false;
  return true;
}

namespace {

void ShowInfoLine(CWnd* dialog, int id, const CString& text)
{
  // An empty text removes the line from view. A text that is given is only written, as the control
  // is expected to be visible already.
  if (text.IsEmpty())
    Show(dialog, id, false);
  else
    dialog->SetDlgItemText(id, text);
}

void ShowLimits(CWnd* dialog, const GRECT& limits, const vkc::LABELFORMAT* format)
{
  const auto limit = [&](int id, double v) {
    // Without a document's label format the value gets up to nine significant digits, so
    // 1234567.891 reads 1234567.89.
    dialog->SetDlgItemText(id,
                           format ? vkc::FormatNumberString(format, v).c_str() : lxwin::CrtFormat("%.9lG", v).c_str());
  };
  limit(122, limits.left);
  limit(124, limits.right);
  limit(123, limits.bottom);
  limit(125, limits.top);
}

}  // namespace

// --- CMapProjectionDlg ------------------------------------------------------

CMapProjectionDlg::CMapProjectionDlg(CWnd* parent) : CLXDialog(555, parent) {}

BOOL CMapProjectionDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // Limits count as known only when the projection they belong to is known. Settings and the
  // automatic derivation of parameters both depend on this flag.
  choice.limitsKnown = choice.projection.params.type != kProjUnknown;
  if (!caption.IsEmpty())
    SetWindowText(caption);
  ShowInfoLine(this, 108, infoLine1);
  ShowInfoLine(this, 109, infoLine2);

  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc) {
    GRECT geo{}, map{};
    int count = 0, maxPoints = 0;
    bool removed = false;
    // The geographic extent is taken, not the one in map coordinates. If none can be computed, the
    // limits set by the caller remain.
    if (ComputeDocumentExtent(doc->m_mapFrame.coordSystem, &geo, &map, &count, &maxPoints, &removed))
      choice.limits = geo;
  }
  if (hideLimits) {
    // The range covers the whole limits group, including the four values that ShowLimits writes to
    // 122 to 125.
    for (int id = 112; id <= 125; ++id)
      Show(this, id, false);
  } else {
    ShowLimits(this, choice.limits, doc ? doc->GetNumberFormat() : nullptr);
  }
  if (hideApply)
    Show(this, 12321, false);
  if (hideSettings)
    Show(this, 102, false);
  // Both lists must be full before the selection below, which searches them by name and by code.
  FillProjectionCombo(Combo(this, choice.ids.projection), choice.withUnknown);
  FillDatumCombo(Combo(this, choice.ids.datum));
  if (!choice.SelectCurrentProjection(this)) {
    // The type is not in the list, so the dialog cancels itself and the caller sees the same
    // result as for a user's Cancel.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // Setting a combo's selection from code sends no CBN_SELCHANGE, so the handler is called
  // directly to put the dependent controls in order. Passing true keeps the projection's datum and
  // parameters.
  choice.OnProjectionTypeChanged(this, true);
  return TRUE;
}

BOOL CMapProjectionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Apply belongs to the dialog and not to the shared chooser, so it is handled before the chooser
  // sees the command.
  if (id == 12321 && code == BN_CLICKED) {
    OnApply();
    return TRUE;
  }
  if (choice.HandleCommand(this, id, code))
    return TRUE;
  return CLXDialog::OnCommand(wParam, lParam);
}

void CMapProjectionDlg::OnOK()
{
  // The zone and units are read from the controls, so this has to happen before the base class
  // closes the dialog.
  choice.SaveProjectionSelection(this);
  CLXDialog::OnOK();
}

void CMapProjectionDlg::OnApply()
{
  CWaitCursor wait;
  choice.SaveProjectionSelection(this);
  ChangeMapProjection(choice.projection, choice.applyDatum, false);
  // The applied projection may differ in kind from the one the dialog opened with, so the flag is
  // worked out again for later use of Settings.
  choice.limitsKnown = choice.projection.params.type != kProjUnknown;
}

// --- CProjectionPage --------------------------------------------------------

CProjectionPage::CProjectionPage() : CPropertyPage(555)
{
  m_strCaption = "Projection";
  // The page never derives parameters from limits it keeps to itself.
  choice.offerCompute = false;
}

BOOL CProjectionPage::OnInitDialog()
{
  CDialog::OnInitDialog();
  choice.limitsKnown = choice.projection.params.type != kProjUnknown;
  ShowInfoLine(this, 108, infoLine1);
  ShowInfoLine(this, 109, infoLine2);
  if (hideLimits) {
    for (int id = 112; id <= 125; ++id)
      Show(this, id, false);
  } else {
    // The page shows the limits its owner supplied; the document contributes only its number
    // format.
    CPlotDoc* doc = GetCurrentPlotDoc();
    ShowLimits(this, choice.limits, doc ? doc->GetNumberFormat() : nullptr);
  }
  // The template is shared with the Map Projection dialog, and a page relies on the buttons of its
  // sheet instead.
  for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), 12321})
    Show(this, id, false);
  if (hideSettings)
    Show(this, choice.ids.settings, false);
  FillProjectionCombo(Combo(this, choice.ids.projection), choice.withUnknown);
  FillDatumCombo(Combo(this, choice.ids.datum));
  if (!choice.SelectCurrentProjection(this)) {
    // Clearing the flag keeps OnApply from saving a selection that was never set up, and lets the
    // owner see that the page's data must not be read.
    valid = false;
    if (CPropertySheet* sheet = GetSheet())
      sheet->EndDialog(IDCANCEL);
    return TRUE;
  }
  choice.OnProjectionTypeChanged(this, true);
  return TRUE;
}

BOOL CProjectionPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (choice.HandleCommand(this, LOWORD(wParam), HIWORD(wParam)))
    return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CProjectionPage::OnApply()
{
  // A sheet creates a page's window when the page is first shown. A page never visited has no
  // controls to read, so its choice keeps the values the owner set.
  if (valid && GetSafeHwnd())
    choice.SaveProjectionSelection(this);
  return TRUE;
}

// --- Convert Projection -----------------------------------------------------

bool OnConvertProjection()
{
  CWaitCursor wait;
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  CurrentDocScope scope(doc, ProgramContext().GetCurrentView(true));
  // Without a coordinate system there is nothing to convert from, so the command stops with a
  // message before the dialog is built.
  if (doc->m_mapFrame.coordSystem.IsNone()) {
    SET_ERRLOC();
    ReportError(5094);
    return false;
  }
  CMapProjectionDlg dialog;
  // The dialog edits a copy, and the document's own coordinate system stays as it is until
  // ChangeMapProjection runs after OK.
  dialog.choice.projection = doc->m_mapFrame.coordSystem;
  dialog.choice.withUnknown = false;
  dialog.choice.autoComputeFromLimits = true;
  if (dialog.DoModal() != IDOK)
    return false;
  return ChangeMapProjection(dialog.choice.projection, dialog.choice.applyDatum, false);
}

namespace {

// The map frame's commands: Convert Projection and the graticule.
class CProjectionCommands : public CCmdTarget {
 public:
  void OnConvert() { OnConvertProjection(); }
  // OnConvertProjection makes the same check itself and returns false without a document.
  void OnUpdateConvert(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentPlotDoc() != nullptr); }
  void OnGraticule() { OnGraticuleCommand(); }
  void OnMapCollar() { OnMapCollarCommand(); }
  void OnUpdateMapCollar(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  void OnReprojectDataFile() { OnReprojectDataFileCommand(); }
  void OnUpdateReprojectDataFile(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  void OnUpdateGraticule(CCmdUI* pCmdUI) { pCmdUI->Enable(GraticuleCommandEnabled(GetCurrentPlotDoc())); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProjectionCommands, CCmdTarget)
ON_COMMAND(1098, OnConvert)
ON_UPDATE_COMMAND_UI(1098, OnUpdateConvert)
ON_COMMAND(1198, OnGraticule)
ON_UPDATE_COMMAND_UI(1198, OnUpdateGraticule)
ON_COMMAND(1206, OnMapCollar)
ON_UPDATE_COMMAND_UI(1206, OnUpdateMapCollar)
ON_COMMAND(1241, OnReprojectDataFile)
ON_UPDATE_COMMAND_UI(1241, OnUpdateReprojectDataFile)
END_MESSAGE_MAP()

CProjectionCommands g_projectionCommands;

}  // namespace

// After a conversion a graticule whose range is not recomputed at each
// drawing takes the new map's range.
void RecomputeGraticuleAfterConversion()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // A graticule with the automatic range flag is left alone here.
  if (doc && !(doc->m_mapFrame.graticule.Flags & GRAT_AUTO_RANGE))
    ComputeGraticuleLimits(&doc->m_mapFrame.graticule);
}

void InstallProjectionCommands()
{
  // The flag keeps the single command target from being added twice. The steps after it run again
  // on each call.
  static bool installed = false;
  if (!installed)
    AddMapCommandTarget(&g_projectionCommands);
  installed = true;
  InstallMapCollarDrawing();
  GetReprojectionHooks().computeGraticuleLimits = RecomputeGraticuleAfterConversion;
  InstallMergeProjection();
  InstallImportReprojection();
}
