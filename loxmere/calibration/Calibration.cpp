// The "Calibrate" sheet and command 1097, and the application of new
// corners to the current document.
#include "calibration/Calibration.h"

#include <cfloat>
#include <cmath>

#include "afx/Archive.h"
#include "afx/Input.h"
#include "attributes/GraticuleStyle.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/LayerDraw.h"
#include "document/LayerUndo.h"
#include "document/PageCoordinates.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "mapview/StatusBar.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "document/Tool.h"
#include "graticule/Graticule.h"
#include "reproject/DocumentReprojection.h"
#include "win/crtformat.h"
#include "win/messages.h"

IMPLEMENT_SERIAL(CCalibPoint, CObject, 0)

void CCalibPoint::Serialize(CArchive& ar)
{
  // Loading must read in exactly this order, and the flag travels as a 16-bit WORD rather than as
  // a bool. A change to either branch needs the same change in the other, or archives already
  // written no longer load correctly.
  if (ar.IsStoring()) {
    ar << m_value1 << m_value2 << m_value3 << m_value4;
    ar << static_cast<WORD>(m_flag ? 1 : 0);
    ar << m_value5 << m_value6;
  } else {
    WORD flag = 0;
    ar >> m_value1 >> m_value2 >> m_value3 >> m_value4;
    ar >> flag;
    m_flag = flag != 0;
    ar >> m_value5 >> m_value6;
  }
}

// Returns a reference, so the same call reads the entry and assigns it. The static lives inside
// the function and therefore exists at the first call, whatever the order in which other globals
// are initialized.
StartDigitizeLimitsFn& StartDigitizeLimitsEntry()
{
  static StartDigitizeLimitsFn entry = nullptr;
  return entry;
}

namespace {

constexpr int kCalibrationUndo = 7360;

// Nine significant digits, for display: 1234567.891 shows as 1234567.89.
std::string Number(double v) { return lxwin::CrtFormat("%.9lG", v); }

bool MetresCorners(const CPlotDoc& doc, const CProjection& projection)
{
  return projection.IsProjected() && doc.m_coordDisplayUnits > 3;
}

// The corners of the rectangle as two points: lower left, upper right.
void Corners(const GRECT& r, GPOINT p[2])
{
  // Index 0 is the lower left everywhere in this file. SetCorners relies on that order, and so
  // does the choice of message in ApplyCalibrationCorners.
  p[0] = GPOINT{r.left, r.bottom};
  p[1] = GPOINT{r.right, r.top};
}

void SetCorners(GRECT* r, const GPOINT p[2])
{
  r->left = p[0].x;
  r->bottom = p[0].y;
  r->right = p[1].x;
  r->top = p[1].y;
}

// The saved values are in the document's own coordinates, so they go back without conversion.
// Restoring the flags also takes back the MFF_PLACED that ApplyCalibration may have set before it
// failed.
void RestoreSaved(CPlotDoc& doc, const CalibrationState& s)
{
  doc.m_mapFrame.pageMapRect = s.savedPageRect;
  doc.m_mapFrame.mapRect = s.savedMapRect;
  doc.m_mapFrame.coordSystem = s.savedProjection;
  doc.m_mapFrame.flags = s.savedFlags;
}

// The sheet of the state, the projection page set up for a calibration.
void PrepareSheet(CCalibrateSheet& sheet, const CPlotDoc& doc, const CalibrationState& state)
{
  sheet.corners.state = state;
  sheet.corners.coordUnits = doc.m_coordDisplayUnits;
  sheet.projection.choice.projection = state.projection;
  sheet.projection.choice.withUnknown = true;
  GRECT geo{}, map{};
  int count = 0, maxPoints = 0;
  bool removed = false;
  // The projection page gets limits only when an extent could be computed; otherwise its limits
  // stay as they were constructed.
  if (ComputeDocumentExtent(state.projection, &geo, &map, &count, &maxPoints, &removed))
    sheet.projection.choice.limits = geo;
}

// Shows the sheet until its corners apply; then either hands over to the
// digitizing (true, the undo step left open) or applies the calibration and
// closes the undo step. Cancel restores the document and drops the step.
bool RunSheet(CPlotDoc& doc, CalibrationState state, bool applyFirst)
{
  // The sheet shown again after digitizing new corners leaves the status bar.
  const bool refreshStatus = !applyFirst;
  // Each pass builds a new sheet from state, so whatever has to survive a repeat must be copied
  // into state before the continue.
  for (;;) {
    CCalibrateSheet sheet;
    PrepareSheet(sheet, doc, state);
    // Corners that come from digitizing go into the document before the sheet appears. The call
    // works on a copy of the projection and its result is not used, because the same check runs
    // again when the sheet ends with OK. Clearing applyFirst limits this to the first pass.
    if (applyFirst) {
      CProjection p = sheet.projection.choice.projection;
      ApplyCalibrationCorners(state.mapRect, &p, state.pageRect);
      applyFirst = false;
    }
    if (sheet.DoModal() != IDOK) {
      RestoreSaved(doc, state);
      doc.InvalidateViews(nullptr);
      EndUndo(false);
      return false;
    }
    // Taken over before the check, so corners that are refused reappear in the next sheet as the
    // user typed them.
    state = sheet.corners.state;
    CProjection projection = sheet.projection.choice.projection;
    if (!ApplyCalibrationCorners(state.mapRect, &projection, state.pageRect)) {
      // Shown again with what the check changed (an Unknown projection).
      state.projection = projection;
      continue;
    }
    state.projection = projection;
    // the selection's text shows coordinates of the new corners
    if (CMapStatusBar* bar = refreshStatus ? GetMapStatusBar() : nullptr)
      bar->ShowSelectionCount();
    // The new corners are already in the document here, but the layers have not been transformed.
    // The undo step stays open, and state carries the saved values along so that ResumeCalibration
    // can still restore them.
    if (sheet.corners.recalibrate && StartDigitizeLimitsEntry())
      return StartDigitizeLimitsEntry()(&doc, state);
    const bool ok = ApplyCalibration();
    if (!ok) {
      // A map that cannot be fitted to the page leaves the document as it
      // was, not with the corners half applied.
      RestoreSaved(doc, state);
      doc.InvalidateViews(nullptr);
    }
    EndUndo(ok);
    return ok;
  }
}

}  // namespace

// --- The corner page (505) ----------------------------------------------------

CCalibCornerPage::CCalibCornerPage() : CPropertyPage(505) {}

BOOL CCalibCornerPage::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(113, this);
  static const char* const headers[] = {"Corner", "Current X", "Current Y"};
  static const int widths[] = {15, 22, 22};
  m_list.InsertColumns(headers, widths, 3);
  LVITEM item{};
  m_list.AddRow3(item, "Upper right", Number(state.mapRect.right).c_str(), Number(state.mapRect.top).c_str(), 0);
  m_list.AddRow3(item, "Lower left", Number(state.mapRect.left).c_str(), Number(state.mapRect.bottom).c_str(), 1);
  if (!state.projection.IsNone())
    SetDlgItemText(114, state.projection.IsProjected() && coordUnits > 3 ? "Units:  Meters" : "Units:  Lat/Lon");
  if (CWnd* button = GetDlgItem(112))
    button->EnableWindow(StartDigitizeLimitsEntry() != nullptr);
  recalibrate = false;
  return TRUE;
}

BOOL CCalibCornerPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 112 && HIWORD(wParam) == BN_CLICKED) {
    OnRecalibrate();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CCalibCornerPage::OnRecalibrate()
{
  recalibrate = true;
  if (CPropertySheet* sheet = GetSheet())
    if (sheet->ApplyNow())
      sheet->PressButton(PSBTN_OK);
}

CCalibrateSheet::CCalibrateSheet(CWnd* parent) : CLXPropertySheet("Calibrate", parent)
{
  // Without an Apply button the pages' data reaches the document only after the sheet has closed
  // with OK, which is when RunSheet reads it.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_psh.dwFlags &= ~PSH_HASHELP;
  AddPage(&corners);
  AddPage(&projection);
}

// --- The command ----------------------------------------------------------------

bool MapCornersToCornerUnits(const CPlotDoc& doc, const CProjection& projection, GRECT* corners)
{
  // Coordinates of an unprojected map already are corner units, so they stay untouched and count
  // as converted.
  if (!projection.IsProjected())
    return true;
  GPOINT p[2];
  Corners(*corners, p);
  bool ok = true;
  // The direction opposite to ApplyCalibrationCorners; both choose the metres branch through
  // MetresCorners, so a value converted here returns the same way. The inverse counts as
  // successful when at least one of the two points converted.
  if (MetresCorners(doc, projection))
    ProjectedToMetres(p, 2, projection, false);
  else
    ok = projection.Inverse(reinterpret_cast<PROJPOINT*>(p), 2) >= 1;
  SetCorners(corners, p);
  return ok;
}

bool OnCalibrationCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  // The step is opened and the old values are recorded before anything changes. From here each
  // path has to reach EndUndo: RunSheet calls it, or ResumeCalibration does after a digitizing.
  BeginUndo(kCalibrationUndo);
  RecordUndoDocumentCoordinates(doc);
  RecordUndoProjection(&doc->m_mapFrame.coordSystem);
  PolygonRecord& outline = doc->m_mapFrame.outline;
  // The clip outline is recorded only when it is in use and has points. The byte count comes from
  // the current number of points, so the array is saved whole.
  if ((doc->m_mapFrame.flags & MFF_CLIP_OUTLINE) && outline.points && outline.count > 0) {
    RecordUndoValue(&outline.bounds);
    RecordUndoValue(&outline.count);
    RecordUndoBytes(outline.points, static_cast<int>(sizeof(GPOINT)) * outline.count);
  }
  CalibrationState state;
  // Working and saved values start out equal. Only mapRect is converted to corner units below;
  // savedMapRect keeps the document's coordinates, as RestoreSaved needs.
  state.savedProjection = state.projection = doc->m_mapFrame.coordSystem;
  state.savedPageRect = state.pageRect = doc->m_mapFrame.pageMapRect;
  state.savedMapRect = state.mapRect = doc->m_mapFrame.mapRect;
  state.savedFlags = doc->m_mapFrame.flags;
  // A failed conversion only warns; the sheet still opens, so the corners can be corrected there.
  if (!MapCornersToCornerUnits(*doc, state.projection, &state.mapRect))
    ShowWarning(5143, "The current corners are", "");
  return RunSheet(*doc, state, false);
}

bool CheckCalibrationLatLon(int* type, const GRECT& r)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // The range matters only while the document shows longitude/latitude (code 3). A projection that
  // is already Unknown passes without a question, so a user who has agreed once is not asked
  // again.
  if (*type == kProjUnknown || !doc || doc->m_coordDisplayUnits != 3)
    return true;
  int id = 0, low = 0, high = 0;
  // Longitude is tested first, and one question is asked at most: left = -400 with top = 95 asks
  // 5087 with the limits -360 and 360, and the latitude is not mentioned.
  if (r.left < -360 || r.left > 360 || r.right < -360 || r.right > 360) {
    id = 5087;
    low = -360;
    high = 360;
  } else if (r.top < -90 || r.top > 90 || r.bottom < -90 || r.bottom > 90) {
    id = 5088;
    low = -90;
    high = 90;
  } else {
    return true;
  }
  if (AskOkCancel(id, low, high) != 1)
    return false;
  *type = kProjUnknown;
  return true;
}

bool ApplyCalibrationCorners(const GRECT& mapRect, CProjection* projection, const GRECT& pageRect)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  // Must come before the conversion, since it may set the type to Unknown and the branch below is
  // chosen from the projection as it then stands. The document is written only after all checks
  // have passed.
  if (!CheckCalibrationLatLon(&projection->params.type, mapRect))
    return false;
  GRECT map = mapRect;
  if (projection->IsProjected()) {
    GPOINT p[2];
    Corners(mapRect, p);
    if (MetresCorners(*doc, *projection)) {
      MetresToProjected(p, 2, *projection, false);
    } else {
      projection->Forward(reinterpret_cast<PROJPOINT*>(p), 2);
      // DBL_MAX marks a point the projection could not convert; 5137 stands for the lower left and
      // 5138 for the upper right. Even after OK the result is false: the caller shows the sheet
      // again, now with the Unknown projection.
      for (int i = 0; i < 2; ++i)
        if (p[i].x == DBL_MAX || p[i].y == DBL_MAX) {
          if (AskOkCancel(i == 0 ? 5137 : 5138) == 1)
            projection->params.type = kProjUnknown;
          return false;
        }
    }
    SetCorners(&map, p);
  }
  doc->m_mapFrame.mapRect = map;
  doc->m_mapFrame.pageMapRect = pageRect;
  doc->m_mapFrame.coordSystem = *projection;
  return true;
}

bool ApplyCalibration()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  // Corners that coincide on either axis cannot be fitted to the page.
  const GRECT& map = doc->m_mapFrame.mapRect;
  const GRECT& page = doc->m_mapFrame.pageMapRect;
  // Equal map corners divide by zero, which in floating point gives infinity or NaN, and equal
  // page corners give 0; the test below catches each case. The sign is not tested, because y runs
  // down on the page: page 100 to 500 against map 40 to 20 gives 400 / -20 = -20, which is valid.
  const double sx = (page.right - page.left) / (map.right - map.left);
  const double sy = (page.bottom - page.top) / (map.bottom - map.top);
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) {
    SET_ERRLOC();
    ReportError(5030);
    return false;
  }
  doc->m_mapFrame.flags |= MFF_PLACED;
  // The transform has to be computed before TransformLayers moves the layers to it.
  if (!ComputeMapToPageTransform(&doc->m_mapFrame.mapRect, &doc->m_mapFrame.pageMapRect, nullptr, nullptr, false,
                                 false))
    return false;
  doc->TransformLayers(true, true, true, false);
  doc->SetModifiedFlag(true);
  if (const auto update = GetMapTypeRefreshEntries().updateScaleObjects)
    update(doc);
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  // Limits of an automatic range are not recomputed here. For the others the old values go into
  // the undo step, still open at this point, before ComputeGraticuleLimits overwrites them.
  if ((g.Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT)) && !(g.Flags & GRAT_AUTO_RANGE)) {
    RecordUndoGraticuleMarker();
    RecordUndoValue(&g.GratUnitType);
    ComputeGraticuleLimits(&g);
  }
  doc->InvalidateViews(nullptr);
  DocumentUi().ObjectManagerAttach(doc);
  PlotLayer* active = doc->GetActiveLayer();
  if (active && active->GetDisplayList() && active->GetDisplayList()->GetSelectedCount() == 1)
    DocumentUi().PropertyInspectorRefresh(doc);
  return true;
}

bool ResumeCalibration(const CalibrationState& original, bool show)
{
  // The copy keeps the values usable even if the reference points into the tool that is deleted
  // below.
  const CalibrationState state = original;
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  delete doc->PopTool();
  // The undo step left open by the first half ends in RunSheet, or below when the digitizing was
  // cancelled.
  if (show)
    return RunSheet(*doc, state, true);
  RestoreSaved(*doc, state);
  doc->InvalidateViews(nullptr);
  EndUndo(false);
  return false;
}
