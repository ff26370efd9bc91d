/*
 * Measures how much ground a page unit covers, and uses that for the map scale, the scale bars and
 * the rescaling of a whole document. MeasureDocumentScale is the base: GetMapScale turns its ratio
 * into the denominator of 1:n, and new scale bars take their unit, spacing and description from
 * it. ScaleMapCoordinates changes the map frame, insets, clip outline and objects together, after
 * which the scale bars have to be refreshed. ApplyMapLimits replaces the clip outline. Most
 * changes are recorded for undo before they are made, so callers open the undo step around them,
 * and InstallMapScale connects these functions to the scale bars, map types and file reading.
 */
#include "furniture/MapScale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Transform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentFile.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/StatusBar.h"
#include "objects/GeometryBuffers.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "projection/Projection.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"

namespace {

CAffine2D Translation(double x, double y) { return CAffine2D{1, 0, 0, 1, x, y}; }

bool InsideDrawingSpace(const GRECT& r)
{
  // The comparisons are strict: a rectangle that touches the edge of the space counts as outside.
  return r.left > g_logSpaceMin && r.top > g_logSpaceMin && r.right < g_logSpaceMax && r.bottom < g_logSpaceMax;
}

// Two opposite corners are enough because the transforms passed here only scale and shift; a
// rotation would need four. Sorting covers a negative factor: 0 to 10 scaled by -1 becomes -10 to
// 0.
GRECT Through(const CAffine2D& q, const GRECT& r)
{
  GPOINT a{r.left, r.top}, b{r.right, r.bottom};
  a = q.Apply(a);
  b = q.Apply(b);
  return GRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The latitude of the measuring line of a projection type; false: the map's.
bool TrueScaleLatitude(const ProjectionParams& p, double* latitude)
{
  // The poles are left out because a parallel there shrinks to a point and has no length to
  // measure.
  auto inside = [](double v) { return v > -89.999999 && v < 89.999999; };
  switch (p.type) {
    case 1: case 3: case 15:
      *latitude = 0;
      return true;
    case 2: case 5: case 26:
      // The first usable parallel wins: 90 and 45 give 45. When neither is usable, false leaves
      // the caller's latitude untouched.
      if (inside(p.latOf1stPt)) { *latitude = p.latOf1stPt; return true; }
      if (inside(p.latOf2ndPt)) { *latitude = p.latOf2ndPt; return true; }
      return false;
    case 13: case 20: case 21: case 27: case 28:
      if (inside(p.latOf1stPt)) { *latitude = p.latOf1stPt; return true; }
      return false;
    // NoteOf repeats these fixed latitudes in its text, so a change here has to be made there too.
    case 8: *latitude = 44.73; return true;
    case 14: case 22: *latitude = 38.0; return true;
    case 23: *latitude = 40.5; return true;
    case 24: *latitude = 49.266667; return true;
    default:
      return false;
  }
}

// Writes at most 256 bytes with the terminating zero, so the buffer must hold that many. Numbers
// take the bar's own label format, and the bytes C2 B0 are the degree sign in UTF-8.
bool NoteOf(const DL_Scale* bar, char* buffer)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  const ProjectionParams& p = doc->m_mapFrame.coordSystem.params;
  char a[257], b[257];
  auto fmt = [&](double v, char* out) { vkc::FormatNumber(&bar->m_labelFormat, v, out, 256); };
  std::string text;
  switch (p.type) {
    case -1: text = "Parallel True to Scale: Anywhere in the map"; break;
    case 2: case 5: case 26:
      fmt(p.latOf1stPt, a), fmt(p.latOf2ndPt, b);
      text = std::string("Parallels True to Scale: ") + a + "\xC2\xB0 and " + b + "\xC2\xB0";
      break;
    case 6: text = "Scale increases away from the center of the projection"; break;
    case 7: text = "Scale is true on all circles centered at the pole of the projection"; break;
    case 11: text = "Scale true along central meridian, and along each parallel"; break;
    case 12: case 25: text = "Scale true along chosen central line"; break;
    case 16: text = "Scale true along central meridian, and along lines perpendicular to central meridian"; break;
    case 19: text = "Scale is true on all parallels"; break;
    case 8: case 14: case 22: case 23: case 24: {
      const double v = p.type == 8 ? 44.73 : p.type == 23 ? 40.5 : p.type == 24 ? 49.266667 : 38.0;
      fmt(v, a);
      text = std::string("Parallels True to Scale: -") + a + "\xC2\xB0 and " + a + "\xC2\xB0";
      break;
    }
    default:
      // Other types show the latitude stored with the bar when it was measured.
      fmt(bar->m_trueScaleLatitude, a);
      text = std::string("Parallel True to Scale: ") + a + "\xC2\xB0";
  }
  std::snprintf(buffer, 256, "%s", text.c_str());
  return true;
}

// The measuring hook gets no document, so it works on the current one; callers such as
// ForEachScaleBar make theirs current first.
bool MeasureCurrent(int* unit, double* latitude, double* perUnit, double* width)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc && MeasureDocumentScale(doc, unit, latitude, perUnit, width);
}

double RefreshCurrentMapScale()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return 1.0;
  // The old value is kept when the measurement fails; a new one is recorded for undo before it is
  // stored.
  double n = doc->m_mapScaleDenominator;
  if (GetMapScale(doc, doc->m_pageUnits, &n)) {
    RecordUndoValue(&doc->m_mapScaleDenominator);
    doc->m_mapScaleDenominator = n;
  }
  return doc->m_mapScaleDenominator;
}

double CurrentMapScale()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? doc->m_mapScaleDenominator : 1.0;
}

int CurrentPageUnits()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return doc ? doc->m_pageUnits : 1;
}

const char* UnitNameOf(int unit)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  return GetLinearUnitName(doc && !doc->m_mapFrame.coordSystem.IsNone(), unit);
}

void StoreMapScale(double denominator)
{
  // Unlike RefreshCurrentMapScale, this stores the value without an undo record.
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->m_mapScaleDenominator = denominator;
}

void UpdateScalesHook(CPlotDoc* doc) { UpdateScaleObjects(doc, nullptr); }

void ScaleHook(CPlotDoc* doc, const RECT& bounds, double factor, const GPOINT& topLeft)
{
  // A result of 0 means that the scaling was refused or nothing moved, so the bars are left alone.
  if (ScaleMapCoordinates(doc, factor, factor, bounds, topLeft) > 0)
    UpdateScaleObjects(doc, nullptr);
}

}  // namespace

// On entry *unit is the wanted unit, on return the one really used. *unitsPerPageUnit is ground
// distance per logical page unit, and *mapWidth is the map's width in the same unit.
bool MeasureDocumentScale(CPlotDoc* doc, int* unit, double* latitude, double* unitsPerPageUnit, double* mapWidth)
{
  doc->ComputeBounds(true, true, false, false, true, true, true, true);
  RECT r = doc->m_mapFrame.bounds;
  // An empty map is measured over the page instead, so that there is a width to work with.
  if (r.right <= r.left || r.bottom <= r.top)
    r = doc->m_pageRect;
  const double middle = (static_cast<double>(r.top) + r.bottom) / 2;
  GPOINT page[2] = {{double(r.left), middle}, {double(r.right), middle}};
  GPOINT map[2];
  PageToMap(*doc, page, map, 2);
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  const double pageWidth = std::fabs(static_cast<double>(r.right) - r.left);
  // Without a coordinate system the ratio is plain map width over page width: 500 map units across
  // 2000 logical units give 0.25.
  if (cs.IsNone()) {
    *unit = kUnitMapUnits;
    *mapWidth = std::fabs(map[1].x - map[0].x);
    *latitude = map[0].y;
    *unitsPerPageUnit = pageWidth > 0 ? *mapWidth / pageWidth : 0;
  } else {
    // Map units mean nothing on the ground once a coordinate system is known, so miles take their
    // place.
    if (*unit == kUnitMapUnits)
      *unit = kUnitMiles;
    PROJPOINT ll[2] = {{map[0].x, map[0].y}, {map[1].x, map[1].y}};
    double span = std::fabs(map[1].x - map[0].x);
    double lat1 = map[0].y, lat2 = map[1].y;
    // The ends of the middle line are needed in degrees. Unprojected coordinates are used as they
    // stand; if the inverse projection fails, a span of 10 degrees at the equator stands in.
    if (cs.IsProjected()) {
      if (cs.Inverse(ll, 2) == 1) {
        span = std::fabs(ll[1].x - ll[0].x);
        lat1 = ll[0].y;
        lat2 = ll[1].y;
      } else {
        span = 10;
        lat1 = lat2 = 0;
      }
    }
    (void)lat2;
    // The latitude at the left end of the middle line serves unless the projection has a measuring
    // line of its own.
    double lat = lat1;
    TrueScaleLatitude(cs.params, &lat);
    const double c = cs.params.centralLon;
    *latitude = lat;
    double distance = 0;
    // Ten degrees of longitude around the central meridian are measured on the ground and then on
    // the page. If they cover 400 miles and 2000 logical units, the ratio is 0.2 miles per unit;
    // at 40 miles per degree, a map spanning 25 degrees is 1000 miles wide.
    if (!GreatCircleDistance(c - 5, lat, c + 5, lat, &distance, *unit, true) || distance == 0)
      return false;
    // The length stays 1 when the segment cannot be projected or has no extent on the page, which
    // keeps the division below defined.
    double length = 1;
    PROJPOINT seg[2] = {{c - 5, lat}, {c + 5, lat}};
    if (!cs.IsProjected() || cs.Forward(seg, 2) == 1) {
      GPOINT m2[2] = {{seg[0].x, seg[0].y}, {seg[1].x, seg[1].y}};
      GPOINT p2[2];
      MapToPage(*doc, m2, p2, 2);
      length = std::hypot(p2[1].x - p2[0].x, p2[1].y - p2[0].y);
      if (!(length > 0))
        length = 1;
    }
    *unitsPerPageUnit = distance / length;
    *mapWidth = distance / 10 * span;
  }
  // Catches a zero ratio, as from a map of no width, and also a value that is not a number.
  if (!(*unitsPerPageUnit > 0)) {
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  return true;
}

bool GetMapScale(CPlotDoc* doc, WORD pageUnits, double* out)
{
  int unit = pageUnits == PU_INCHES ? 10 : 4;
  double latitude, perUnit, width;
  if (!MeasureDocumentScale(doc, &unit, &latitude, &perUnit, &width))
    return false;
  // A document without a coordinate system has no ground unit: its map
  // units count as metres.
  if (unit == kUnitMapUnits)
    perUnit = pageUnits == PU_INCHES ? perUnit / 0.0254 : perUnit * 100;
  // Ground length per logical unit times logical units per inch gives ground length per page inch.
  // If an inch held 1000 units and each covered 24 inches, n would be 24000; the same in
  // centimetres is 60.96 * 1000 / 2.54 = 24000.
  double n = perUnit * g_logPerInch;
  if (pageUnits != PU_INCHES)
    n /= 2.54;
  *out = n;
  return true;
}

// The order matters: the unit type from the settings is the wish passed to the measurement, and
// the unit name and description are made from what the measurement returns.
void InitScaleFromSettings(CPlotDoc* doc, DL_Scale* bar)
{
  int32_t v = 0;
  GetDefSetInt(DS_sbBarStyle, 0, v, DSCHECK_GE_LE, 0, 7);
  bar->m_style = v;
  GetDefSetInt(DS_sbNCycle, 4, v, DSCHECK_ANY, 0, 0);
  bar->m_numCycles = v;
  GetDefSetInt(DS_sbNSubdiv, 5, v, DSCHECK_GE_LE, 1, 10);
  bar->m_subDivision = v;
  GetDefSetInt(DS_sbLabAng, 0, v, DSCHECK_ANY, 0, 0);
  bar->m_labelRotation = v;
  GetDefSetInt(DS_sbUnitType, 1, v, DSCHECK_GE_LE, 1, 15);
  bar->m_unitType = v;
  GetDefSetLine(DS_sbLine, &doc->m_defLine, &bar->m_line);
  GetDefSetFont(DS_sbFont, &doc->m_defFont, &bar->m_labelFont);
  double n = doc->m_mapScaleDenominator;
  if (GetMapScale(doc, doc->m_pageUnits, &n))
    doc->m_mapScaleDenominator = n;
  // The unit may come back changed, for example to map units, so it is stored in the bar again.
  int unit = bar->m_unitType;
  double latitude = 0, perUnit = 1, width = 0;
  if (MeasureDocumentScale(doc, &unit, &latitude, &perUnit, &width)) {
    bar->m_unitType = unit;
    bar->m_trueScaleLatitude = latitude;
    bar->m_unitsPerPageUnit = perUnit;
    // Twice the cycle count is passed, so 4 cycles pass 8. The count is read without a range, and
    // max turns 0 into 1.
    bar->m_cycleSpacing = NiceCycleSpacing(std::fabs(width), 2 * std::max(1, bar->m_numCycles), perUnit);
  }
  // The measured spacing is the default here, so a spacing kept in the settings takes precedence.
  double spacing = bar->m_cycleSpacing;
  if (GetDefSetDouble(DS_sbCycleSp, spacing, spacing, DSCHECK_ANY, 0, 0))
    bar->m_cycleSpacing = spacing;
  const RECT b = doc->m_mapFrame.bounds;
  // This is the middle of the bar, half an inch below the map; AddScaleObject moves it to the left
  // end.
  bar->m_anchor = GPOINT{static_cast<double>((b.left + b.right) / 2), static_cast<double>(b.bottom + g_logPerInch / 2)};
  LABELFORMAT format;
  InitDefaultLabelFormat(&format);
  GetDefSetLabelFormat(DS_sbLabFmt, &format, &bar->m_labelFormat);
  bar->m_unitName = GetLinearUnitName(!doc->m_mapFrame.coordSystem.IsNone(), bar->m_unitType);
  bar->m_description = FormatScaleDescription(doc->m_pageUnits, bar->m_unitsPerPageUnit, bar->m_unitName.c_str());
  // Values are joined as read, so a setting has to hold its flag's own bit and not a plain 1. The
  // defaults give 1 + 64 + 16 + 32 + 128 = 241.
  const struct {
    int index;
    int def;
  } flags[] = {{DS_sbShowStdParallel, 1},   {DS_sbShowStdParallelAbove, 0}, {DS_sbShowLabelAbove, 0},
               {DS_sbShowUnitName, 64},     {DS_sbShowUnitNameAbove, 0},    {DS_sbShowDescAbove, 16},
               {DS_sbShowSubdivision, 32},  {DS_sbShowRFScale, 128},        {DS_sbShowRFScaleAbove, 0}};
  WORD word = 0;
  for (const auto& f : flags) {
    int32_t value = f.def;
    GetDefSetInt(f.index, f.def, value, DSCHECK_GE_LE, 0, 65535);
    word = f.index == DS_sbShowStdParallel ? static_cast<WORD>(value) : static_cast<WORD>(word | value);
  }
  bar->m_scaleFlags = word;
}

bool AddScaleObject(CPlotDoc*, CDisplayList* list, DL_Scale* bar)
{
  // Turns the middle into the left end: 4 cycles of 500 units move the anchor 1000 to the left.
  // The spacing must be set by now, and a second call would shift the bar again.
  bar->m_anchor.x -= bar->GetCyclePageLength() * bar->m_numCycles / 2;
  bar->m_kind = DOK_SCALE;
  delete bar->m_pTransform;
  bar->m_pTransform = nullptr;
  {
    // The write scope covers just the change to the list and ends before the bounds and undo work.
    CModelWriteScope write;
    list->AddObject(bar);
  }
  bar->UpdateBounds(false, false, false, false, false, false);
  RecordUndoObjectInsertion(bar);
  MarkCurrentDocumentModified();
  return true;
}

namespace {

// Every scale bar of the document, each layer made active in list order.
template <class F>
void ForEachScaleBar(CPlotDoc* doc, F visit)
{
  // The hooks behind a scale bar look up the current document, which need not be the one being
  // visited.
  CurrentDocScope scope(doc, nullptr);
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = doc->m_layers.GetNextLayer(pos);
    ActiveLayerScope active(&doc->m_layers, layer);
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* bar = dynamic_cast<DL_Scale*>(list->GetNextObject(p)))
        visit(bar);
  }
}

}  // namespace

// The rectangle collects the bounds from before and after the refresh, so a repaint covers both
// the old and the new place. Null is allowed when no repaint area is wanted.
int UpdateScaleObjects(CPlotDoc* doc, RECT* rect)
{
  if (rect)
    RectSetEmpty(rect);
  ForEachScaleBar(doc, [&](DL_Scale* bar) {
    if (rect)
      RectUnion(rect, &bar->m_bounds);
    bar->RefreshScale();
    if (rect)
      RectUnion(rect, &bar->m_bounds);
  });
  return 1;
}

// Only the text is made again, for the page units passed in; the stored ratio is used without
// measuring.
void UpdateScaleDescriptions(CPlotDoc* doc, int pageUnits)
{
  ForEachScaleBar(doc, [&](DL_Scale* bar) {
    RecordUndoString(&bar->m_description);
    bar->m_description = FormatScaleDescription(pageUnits, bar->m_unitsPerPageUnit, bar->m_unitName.c_str());
    doc->InvalidateViews(&bar->m_bounds);
  });
}

// Returns the number of objects moved, or 0 when the result would leave the drawing space. The
// bounds' top left corner lands on topLeft.
int ScaleMapCoordinates(CPlotDoc* doc, double xFactor, double yFactor, const RECT& bounds, const GPOINT& topLeft)
{
  // A factor of 0 means no change on that axis; used as it is, it would flatten the map and leave
  // q without an inverse.
  if (xFactor == 0)
    xFactor = 1;
  if (yFactor == 0)
    yFactor = 1;
  // Shift to the origin, scale, shift to the new place. With left 100, factor 2 and a new left of
  // 50, x = 130 goes to 30, 60 and then 110.
  CAffine2D q = Translation(-bounds.left, -bounds.top);
  CAffine2D s = kIdentityAffine;
  s.Scale(xFactor, yFactor);
  q.MultiplyInPlace(s);
  q.MultiplyInPlace(Translation(topLeft.x, topLeft.y));
  MapFrameRecord& frame = doc->m_mapFrame;
  GRECT page = Through(q, frame.pageMapRect);
  GRECT map = frame.mapRect;
  // The frame rectangle can be larger than the map itself. If it no longer fits, the map's bounds
  // and their map coordinates become the new frame, taken through the mapping still in force; if
  // those do not fit either, nothing has been changed yet.
  if (!InsideDrawingSpace(page)) {
    const GRECT b{double(bounds.left), double(bounds.top), double(bounds.right), double(bounds.bottom)};
    GPOINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
    GPOINT mapped[2];
    PageToMap(*doc, corners, mapped, 2);
    page = Through(q, b);
    map = GRECT{mapped[0].x, mapped[0].y, mapped[1].x, mapped[1].y};
    if (!InsideDrawingSpace(page)) {
      if (!g_nonInteractive)
        ReportDrawingSpaceExceeded();
      return 0;
    }
  }
  RecordUndoValue(&frame.pageMapRect);
  RecordUndoValue(&frame.mapRect);
  RecordUndoValue(&doc->m_pageOrigin);
  RecordUndoValue(&doc->m_mapOrigin);
  RecordUndoValue(&doc->m_mapToPageScale);
  frame.pageMapRect = page;
  frame.mapRect = map;
  // The insets show the same part of the map where they are.
  if (!doc->m_insets.insets.empty()) {
    RecordUndoInsetMarker();
    CAffine2D inverse = kIdentityAffine;
    q.Invert(&inverse);
    for (InsetRecord& inset : doc->m_insets.insets) {
      RecordUndoValue(&inset.contentTransform);
      // The inverse takes a new coordinate back to the old one before the inset's former transform
      // applies: 110 returns to 130 and lands where it did before.
      CAffine2D t = inverse;
      t.MultiplyInPlace(inset.contentTransform);
      inset.contentTransform = t;
    }
  }
  // The clip outline follows the map.
  PolygonRecord& outline = frame.outline;
  if (outline.points && outline.count > 0) {
    // The points are changed in place and their number stays, so the bounds and the bytes are
    // enough for undo.
    RecordUndoValue(&outline.bounds);
    RecordUndoBytes(outline.points, static_cast<int>(sizeof(GPOINT) * static_cast<size_t>(outline.count)));
    GRECT r{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int i = 0; i < outline.count; ++i) {
      outline.points[i] = q.Apply(outline.points[i]);
      r.left = std::min(r.left, outline.points[i].x), r.right = std::max(r.right, outline.points[i].x);
      r.top = std::min(r.top, outline.points[i].y), r.bottom = std::max(r.bottom, outline.points[i].y);
    }
    outline.bounds = r;
  }
  // Origins and scale describe the same mapping as the two frame rectangles and have to change
  // with them.
  doc->m_pageOrigin = GPOINT{page.left, page.top};
  doc->m_mapOrigin = GPOINT{map.left, map.top};
  doc->m_mapToPageScale.x *= xFactor;
  doc->m_mapToPageScale.y *= yFactor;
  // The question comes once, at the first layer with a legend. Without a user the legends are
  // resized.
  bool resizeLegends = true;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    if (doc->m_layers.GetNextLayer(pos)->m_pLegend) {
      resizeLegends = g_nonInteractive || AskYesNo(5128) == 1;
      break;
    }
  }
  int moved = 0;
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  int total = 0, seen = 0;
  // Objects are counted beforehand so that the gauge knows its total.
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    total += doc->m_layers.GetNextLayer(pos)->GetDisplayList()->GetCount();
  CStatusGauge gauge("Scaling coordinates...", 0, 0);
  // Opened after the question, so it is not held while the user makes up their mind.
  CModelWriteScope write;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    CDisplayList* list = doc->m_layers.GetNextLayer(pos)->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* obj = list->GetNextObject(p);
      gauge.Step(++seen, total, 256);
      // An ID label goes with its owner (a selected one is left to itself
      // by the owner's move).
      if (obj->IsIDLabel() &&
          (obj->GetParentObject() || (static_cast<DL_Text*>(obj)->m_pOwner && !obj->IsSelected())))
        continue;
      if (obj->m_kind == DOK_LEGEND && !resizeLegends)
        continue;
      if (obj->m_kind == DOK_SCALE) {
        // A scale bar keeps its size and follows the map.
        const RECT before = obj->m_bounds;
        // Only the centre goes through q, and the bar is shifted by the difference: a centre
        // moving from 130 to 110 shifts it by -20.
        const GPOINT c0{(before.left + before.right) / 2.0, (before.top + before.bottom) / 2.0};
        const GPOINT c1 = q.Apply(c0);
        const CAffine2D shift = Translation(c1.x - c0.x, c1.y - c0.y);
        RectUnion(&oldArea, &before);
        obj->SetTransform(&shift, 2, 1.0, false, true);
        obj->UpdateBounds(false, false, false, false, false, true);
        RectUnion(&newArea, &obj->m_bounds);
        ++moved;
        continue;
      }
      obj->TransformBy(&oldArea, &newArea, &moved, &q, yFactor, true, true);
    }
    // Marked even if nothing in the list moved.
    list->MarkStale();
  }
  return moved;
}

bool ApplyMapScale(CPlotDoc* doc, double xFactor, double yFactor, const GPOINT& topLeft)
{
  // The handles go while the objects move and are laid again around the
  // selection where it now is.
  CDocumentUi& ui = DocumentUi();
  ui.ShowSelectionHandles(doc, false);
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  // A copy, so the rectangle passed by reference stays fixed while the frame is being changed.
  const RECT bounds = doc->m_mapFrame.bounds;
  const int moved = ScaleMapCoordinates(doc, xFactor, yFactor, bounds, topLeft);
  // Bars and dependent layers are brought up to date after the move, since they are worked out
  // from the new mapping. The handles return in either case.
  if (moved > 0) {
    UpdateScaleObjects(doc, nullptr);
    RECT dirty;
    doc->RefreshDependentLayers(true, &dirty, false);
  }
  doc->InvalidateViews(nullptr);
  ui.ShowSelectionHandles(doc, true);
  doc->SetModifiedFlag(true);
  ui.StatusSelectionCount(doc);
  return moved > 0;
}

void ReportDrawingSpaceExceeded(HWND dialog, int controlId)
{
  // The message states the size of the space in inches: -30000 to 30000 at 1000 units per inch
  // would be 60. Without a dialog the error is reported on its own.
  const double inches = (static_cast<double>(g_logSpaceMax) - g_logSpaceMin) / g_logPerInch;
  if (dialog) {
    ReportControlError(dialog, controlId, 5055, inches);
    return;
  }
  SET_ERRLOC();
  ReportError(5055, inches);
}

bool PageToCoordUnits(const CPlotDoc& doc, GPOINT* points, int n)
{
  // Both steps run even if the first fails, and the result tells of either failure;
  // CoordUnitsToPage stops at the first. Both overwrite the points passed in.
  const bool mapped = PageToMap(doc, points, points, n);
  return MapToCoordUnits(doc, doc.m_coordDisplayUnits, points, n, false) && mapped;
}

bool CoordUnitsToPage(const CPlotDoc& doc, GPOINT* points, int n)
{
  return CoordUnitsToMap(doc, doc.m_coordDisplayUnits, points, n, false) && MapToPage(doc, points, points, n);
}

// Compares the frame's page and map rectangles: 5000 logical units over 10 display units give 500.
// Both outputs stay untouched when the map rectangle has no usable size.
bool LogicalUnitsPerDisplayUnit(const CPlotDoc& doc, double* x, double* y)
{
  const GRECT& page = doc.m_mapFrame.pageMapRect;
  const GRECT& map = doc.m_mapFrame.mapRect;
  GPOINT corners[2] = {{map.left, map.top}, {map.right, map.bottom}};
  MapToCoordUnits(doc, doc.m_coordDisplayUnits, corners, 2, false);
  const double w = std::fabs(corners[1].x - corners[0].x), h = std::fabs(corners[1].y - corners[0].y);
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
    return false;
  *x = std::fabs(page.right - page.left) / w;
  *y = std::fabs(page.bottom - page.top) / h;
  return *x > 0 && *y > 0;
}

namespace {

// The clip outline as it was (bounds, count, vertices), put back on undo;
// the replay records the outline it replaces, for redo.
bool RecordUndoClipOutline(PolygonRecord* outline);

bool RestoreClipOutline(int code, void* target, void* data)
{
  // Other codes need no work: the data is one plain block without pointers of its own.
  if (code != 1)
    return true;
  auto* outline = static_cast<PolygonRecord*>(target);
  const auto* bytes = static_cast<const unsigned char*>(data);
  GRECT bounds;
  int32_t count = 0;
  std::memcpy(&bounds, bytes, sizeof bounds);
  std::memcpy(&count, bytes + sizeof bounds, sizeof count);
  // The present outline must be recorded before it is freed, or redo would have nothing to put
  // back. If that fails, the outline is left as it is.
  if (!RecordUndoClipOutline(outline))
    return false;
  outline->Free();
  outline->bounds = bounds;
  // A count of 0 leaves the outline empty, as Free made it.
  if (count > 0) {
    outline->points = new GPOINT[static_cast<size_t>(count)];
    std::memcpy(outline->points, bytes + sizeof bounds + sizeof count, sizeof(GPOINT) * static_cast<size_t>(count));
    outline->count = count;
  }
  return true;
}

bool RecordUndoClipOutline(PolygonRecord* outline)
{
  const int32_t count = outline->points ? outline->count : 0;
  // The block holds the bounds, the count and then the points; RestoreClipOutline reads them in
  // the same order, so the two must change together.
  const size_t length = sizeof(GRECT) + sizeof count + sizeof(GPOINT) * static_cast<size_t>(std::max(0, count));
  auto* data = static_cast<unsigned char*>(RecordUndoCallback(outline, static_cast<int>(length), RestoreClipOutline));
  if (!data)
    return false;
  std::memcpy(data, &outline->bounds, sizeof(GRECT));
  std::memcpy(data + sizeof(GRECT), &count, sizeof count);
  if (count > 0)
    std::memcpy(data + sizeof(GRECT) + sizeof count, outline->points, sizeof(GPOINT) * static_cast<size_t>(count));
  return true;
}

}  // namespace

// The corners are map coordinates with y growing upwards, and they are ignored when the selected
// area is used. The caller opens the undo step.
bool ApplyMapLimits(CPlotDoc* doc, bool selectedArea, bool removeArea, const GPOINT& topLeft, const GPOINT& bottomRight)
{
  MapFrameRecord& frame = doc->m_mapFrame;
  // The handles go first (a removed area takes its own with it) and are
  // laid again at the end.
  struct HandlesHidden {
    explicit HandlesHidden(CPlotDoc* d) : doc(d) { DocumentUi().ShowSelectionHandles(doc, false); }
    // A destructor brings the handles back on the early returns too.
    ~HandlesHidden() { DocumentUi().ShowSelectionHandles(doc, true); }
    CPlotDoc* doc;
  } hidden(doc);
  // Drawing threads clip by the outline.
  CModelWriteScope write;
  // Recorded first, because both branches may change the clip flag.
  RecordUndoValue(&frame.flags);
  if (!selectedArea) {
    if (!(bottomRight.x > topLeft.x) || !(topLeft.y > bottomRight.y)) {
      SET_ERRLOC();
      ReportError(-1);
      return false;
    }
    GPOINT map[2] = {topLeft, bottomRight};
    GPOINT page[2];
    MapToPage(*doc, map, page, 2);
    const GRECT r{std::min(page[0].x, page[1].x), std::min(page[0].y, page[1].y), std::max(page[0].x, page[1].x),
                  std::max(page[0].y, page[1].y)};
    doc->ComputeBounds(true, true, false, true, true, true, false, true);
    const RECT b = doc->m_mapFrame.bounds;
    // Rounding outwards forgives a fraction of a unit: a left edge at 100.4 still holds data
    // starting at 100, since floor gives 100.
    const bool holdsAll = std::floor(r.left) <= b.left && std::floor(r.top) <= b.top && std::ceil(r.right) >= b.right &&
                          std::ceil(r.bottom) >= b.bottom;
    if (holdsAll)
      frame.flags = static_cast<WORD>(frame.flags & ~MFF_CLIP_OUTLINE);
    else
      frame.flags |= MFF_CLIP_OUTLINE;
    // The rectangle is stored even when it holds the whole map and the clip flag has been cleared.
    RecordUndoClipOutline(&frame.outline);
    frame.outline.PolygonFromRect(r);
  } else {
    PlotLayer* layer = doc->GetActiveLayer();
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    DisplayObject* area = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
    if (!area || area->m_kind != DOK_AREA)
      return false;
    GPOINT* v = nullptr;
    int rings = 0;
    CAutoBuffer points, counts;
    const int n = area->GetDrawVertices(&v, &rings, &points, &counts, true);
    if (n <= 2)
      return false;
    frame.flags |= MFF_CLIP_OUTLINE;
    RecordUndoClipOutline(&frame.outline);
    frame.outline.Free();
    // The outline gets its own copy, so it depends neither on the area, which may be removed
    // below, nor on the local buffers.
    frame.outline.points = new GPOINT[static_cast<size_t>(n)];
    frame.outline.count = n;
    // Starting inside out lets the first vertex set all four sides.
    GRECT r{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int i = 0; i < n; ++i) {
      frame.outline.points[i] = v[i];
      r.left = std::min(r.left, v[i].x), r.right = std::max(r.right, v[i].x);
      r.top = std::min(r.top, v[i].y), r.bottom = std::max(r.bottom, v[i].y);
    }
    frame.outline.bounds = r;
    // Comes last, after the vertices have been copied and the area is no longer needed.
    if (removeArea) {
      RECT dirty = area->m_bounds;
      area->RemoveUndoable(&dirty, list->FindObject(area));
    }
  }
  doc->InvalidateViews(nullptr);
  doc->SetModifiedFlag(true);
  return true;
}

namespace {
// Files before 600 keep no map scale: it is measured from the map-to-page
// mapping read; the stored value stays when nothing can be measured.
double StoredFileMapScale(CPlotDoc* doc)
{
  double n = 0;
  if (GetMapScale(doc, doc->GetPageUnits(), &n) && n > 0)
    return n;
  return doc->m_mapScaleDenominator;
}
}  // namespace

void InstallMapScale()
{
  GetDocumentFileHooks().computeMapScale = StoredFileMapScale;
  ScaleBarHooks hooks;
  hooks.measure = MeasureCurrent;
  hooks.refreshMapScale = RefreshCurrentMapScale;
  hooks.mapScale = CurrentMapScale;
  hooks.pageUnits = CurrentPageUnits;
  hooks.trueScaleNote = NoteOf;
  hooks.unitName = UnitNameOf;
  hooks.storeMapScale = StoreMapScale;
  // The new set replaces the old one whole, so the property editor installed elsewhere is carried
  // over.
  hooks.editProperties = GetScaleBarHooks().editProperties;
  SetScaleBarHooks(hooks);
  // Read, changed in three places and written back, so that the other entries survive.
  MapTypeRefreshEntries entries = GetMapTypeRefreshEntries();
  entries.scaleMapCoordinates = ScaleHook;
  entries.updateScaleObjects = UpdateScalesHook;
  entries.updateScaleDescriptions = UpdateScaleDescriptions;
  SetMapTypeRefreshEntries(entries);
}
