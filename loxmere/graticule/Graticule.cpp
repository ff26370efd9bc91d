// The graticule's range and its defaults from map.set.
#include "graticule/Graticule.h"
#include "graticule/GraticuleDraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "afx/Input.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"

// Works out the value range and line interval of a graticule and fills in its style from stored
// settings. ApplyGraticuleDefaults sets the unit first, then has the limits computed in that unit,
// and last builds the flags. The limits come from an extent of drawn vertices or of the page
// outline, which NiceRange widens to round multiples. For -180..180 the span 360 has the power of
// ten 100; 5 and 10 give 72 and 36 steps, 20 gives 18, so the lines run from -180 to 200 by 20.
void NiceRange(double a, double b, double* start, double* end, double* interval)
{
  const double c = std::fabs(b - a);
  if (c <= 2.220446e-16) {
    *start = a;
    *end = b;
    *interval = 1;
    return;
  }
  const double e = std::pow(10.0, std::floor(std::log10(c)));
  double g = e;
  for (double f : {0.05, 0.1, 0.2, 0.4, 0.5, 1.0})
    if (c / (e * f) < 22) {
      g = e * f;
      break;
    }
  *start = std::floor(a / g) * g;
  *end = std::floor(b / g) * g + g;
  *interval = std::max(g, 0.001);
}

namespace {

// Starts inverted, so the first accepted point sets all four sides and Valid stays false until
// then. A coordinate of DBL_MAX counts as a failed conversion and is left out.
struct Extent {
  double left = DBL_MAX, top = DBL_MAX, right = -DBL_MAX, bottom = -DBL_MAX;
  bool Add(const GPOINT& p)
  {
    if (p.x == DBL_MAX || p.y == DBL_MAX || !std::isfinite(p.x) || !std::isfinite(p.y))
      return false;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    return true;
  }
  bool Valid() const { return left <= right && top <= bottom; }
  GRECT Rect() const { return GRECT{left, top, right, bottom}; }
};

bool Inside(const RECT* clip, const GPOINT& p)
{
  return !clip || (p.x >= clip->left && p.x <= clip->right && p.y >= clip->top && p.y <= clip->bottom);
}

// Longitudes are clamped to -180..180 for these projection types.
bool ClampsLongitude(int type)
{
  // Types outside 4..28 and the ones listed keep the rounded longitudes, which may then run past
  // 180.
  if (type < 4 || type > 28)
    return false;
  for (int t : {5, 8, 11, 13, 14, 19, 22, 23, 24, 26})
    if (t == type)
      return false;
  return true;
}

}  // namespace

bool ComputeMapVertexExtent(CPlotDoc& doc, int unit, const RECT* clip, GRECT* out)
{
  Extent e;
  bool contributed = false;
  std::vector<GPOINT> points;
  points.reserve(10);
  for (POSITION lp = doc.m_layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = doc.m_layers.GetNextLayer(lp);
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    if (!list || !layer->IsVisible())
      continue;
    for (POSITION op = list->GetHeadPosition(); op;) {
      DisplayObject* o = list->GetNextObject(op);
      if (!o || o->IsHidden())
        continue;
      switch (o->m_kind) {
        case DOK_TEXT: case DOK_LEGEND: case DOK_PID: case DOK_SID: case DOK_SCALE: continue;
        default: break;
      }
      GPOINT* v = nullptr;
      CAutoBuffer pb, cb;
      const int n = o->GetDrawVertices(&v, nullptr, &pb, &cb, true);
      if (n <= 0 || !v)
        continue;
      points.clear();
      // The clip is in page units, so points are tested before the conversions below overwrite
      // them in place.
      for (int i = 0; i < n; ++i)
        if (Inside(clip, v[i]))
          points.push_back(v[i]);
      if (points.empty())
        continue;
      const int m = static_cast<int>(points.size());
      PageToMap(doc, points.data(), points.data(), m);
      MapToCoordUnits(doc, unit, points.data(), m, false);
      bool any = false;
      // Add stands first so that it runs for each point; with the operands swapped, the first
      // success would stop the others from being added.
      for (const GPOINT& p : points)
        any = e.Add(p) || any;
      contributed = contributed || any;
    }
  }
  // With no object point converted, the four corners of the clip or page stand in, and one corner
  // that fails to convert makes the whole result false.
  if (!contributed) {
    const RECT r = clip ? *clip : doc.GetPageRect();
    GPOINT corners[4] = {{double(r.left), double(r.top)},
                         {double(r.right), double(r.top)},
                         {double(r.right), double(r.bottom)},
                         {double(r.left), double(r.bottom)}};
    PageToMap(doc, corners, corners, 4);
    MapToCoordUnits(doc, unit, corners, 4, false);
    for (const GPOINT& p : corners)
      if (!e.Add(p))
        return false;
  }
  // A single point is accepted as an extent when it came from an object, but not when the page
  // corners collapsed to it.
  if (!e.Valid() || (e.left == e.right && e.top == e.bottom && !contributed))
    return false;
  *out = e.Rect();
  return true;
}

void ComputeGraticuleLimits(GraticuleRecord* g)
{
  CWaitCursor wait;
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    ComputeGraticuleLimitsOf(*doc, g);
}

void ComputeGraticuleLimitsOf(CPlotDoc& docRef, GraticuleRecord* g)
{
  CPlotDoc* doc = &docRef;
  if (!g)
    return;
  RECT r = doc->m_mapFrame.bounds;
  if (r.right <= r.left || r.bottom <= r.top)
    r = doc->GetPageRect();
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  Extent e;
  // An unprojected map needs only the page-to-map step, so its limits are in map units and
  // GratUnitType plays no part.
  if (!cs.IsProjected()) {
    GPOINT corners[4] = {{double(r.left), double(r.top)},
                         {double(r.right), double(r.top)},
                         {double(r.right), double(r.bottom)},
                         {double(r.left), double(r.bottom)}};
    PageToMap(*doc, corners, corners, 4);
    for (const GPOINT& p : corners)
      e.Add(p);
  } else {
    GRECT vertices{};
    if (ComputeMapVertexExtent(*doc, g->GratUnitType, nullptr, &vertices)) {
      e.Add({vertices.left, vertices.top});
      e.Add({vertices.right, vertices.bottom});
    } else {
      // Sixteen points around the outline are used because a straight page edge can curve in
      // coordinates and reach further than its corners.
      GPOINT outline[16];
      SubdividedRectOutline(outline, r.left, r.top, r.right, r.bottom);
      PageToMap(*doc, outline, outline, 16);
      MapToCoordUnits(*doc, g->GratUnitType, outline, 16, false);
      for (const GPOINT& p : outline)
        e.Add(p);
      if (!e.Valid()) {
        e.Add({-180, -90});
        e.Add({180, 90});
      }
    }
  }
  if (!e.Valid()) {
    e.Add({-180, -90});
    e.Add({180, 90});
  }
  // NiceRange would return a zero-length range for a zero span. Widened by 1, a span at 5 becomes
  // 5..6 with an interval of 0.05.
  if (e.right == e.left)
    e.right = e.left + 1;
  if (e.bottom == e.top)
    e.bottom = e.top + 1;
  NiceRange(e.left, e.right, &g->Lon.Start, &g->Lon.End, &g->Lon.Increment);
  NiceRange(e.top, e.bottom, &g->Lat.Start, &g->Lat.End, &g->Lat.Increment);
  // NiceRange ends one step beyond the last value, so latitudes -90..90 come back as -90..100 by
  // 10 and are cut to 90 here.
  if (cs.IsProjected() && g->GratUnitType == 3) {
    g->Lat.Start = std::max(g->Lat.Start, -90.0);
    g->Lat.End = std::min(g->Lat.End, 90.0);
    if (ClampsLongitude(cs.params.type)) {
      g->Lon.Start = std::max(g->Lon.Start, -180.0);
      g->Lon.End = std::min(g->Lon.End, 180.0);
    }
  }
}

namespace {

// Reads six consecutive settings starting at first: flags, label frequency, label offset, line,
// font and label format. The setting indexes must keep that order.
void AxisDefaults(GraticuleAxis* a, int first)
{
  uint16_t flags = a->Flags;
  GetDefSetUShort(first, a->Flags, flags, DSCHECK_GE_LE, 0, 15);
  a->Flags = flags;
  int32_t v = a->LabelFrequency;
  GetDefSetInt(first + 1, a->LabelFrequency, v, DSCHECK_GE_LE, 1, 20);
  a->LabelFrequency = v;
  v = a->LabelOffset;
  GetDefSetInt(first + 2, a->LabelOffset, v, DSCHECK_GE_LE, -10000, 10000);
  a->LabelOffset = v;
  GetDefSetLine(first + 3, &a->Line, &a->Line);
  GetDefSetFont(first + 4, &a->LabelFont, &a->LabelFont);
  GetDefSetLabelFormat(first + 5, &a->LabelFormat, &a->LabelFormat);
}

bool SettingBit(int index, int16_t def)
{
  // Only zero or nonzero matters, so a default such as 4 or 1024 simply means on.
  int16_t v = def;
  GetDefSetShort(index, def, v, DSCHECK_ANY, 0, 0);
  return v != 0;
}

}  // namespace

void ApplyGraticuleDefaults(GraticuleRecord* g)
{
  // A direction already shown keeps its own style; only a hidden one takes the stored values.
  if (!(g->Flags & GRAT_SHOW_LON))
    AxisDefaults(&g->Lon, DS_lonGratFlags);
  if (!(g->Flags & GRAT_SHOW_LAT))
    AxisDefaults(&g->Lat, DS_latGratFlags);
  GetDefSetFill(DS_gratBkFill, &g->BkFill, &g->BkFill);
  int32_t v = g->GratLabUnitType;
  GetDefSetInt(DS_gratLabUnits, g->GratLabUnitType, v, DSCHECK_ANY, 0, 0);
  g->GratLabUnitType = v;
  v = g->GratUnitType;
  GetDefSetInt(DS_gratUnits, g->GratUnitType, v, DSCHECK_ANY, 0, 0);
  g->GratUnitType = v;
  CPlotDoc* doc = GetCurrentPlotDoc();
  const int type = doc ? doc->m_mapFrame.coordSystem.params.type : 0;
  // This must precede the limits, which are computed in GratUnitType. Without a document or with
  // type 0 the unit becomes 3; a negative type allows units up to 3.
  if (type == 0 || (type < 0 && g->GratUnitType > 3))
    g->GratUnitType = 3;
  if (g->Shown())
    return;
  CWaitCursor wait;
  if (doc)
    doc->ComputeBounds(true, false, true, true, false, false, false, false);
  ComputeGraticuleLimits(g);
  // The flags are built from nothing and replace the old ones whole, with one of the under-map and
  // over-map bits set.
  WORD flags = GRAT_SHOW_LON | GRAT_SHOW_LAT;
  flags |= SettingBit(DS_gratUnderMap, 4) ? GRAT_UNDER_MAP : GRAT_OVER_MAP;
  if (SettingBit(DS_gratAuto, 0)) flags |= GRAT_AUTO_RANGE;
  if (SettingBit(DS_gratLimitLon, 0)) flags |= GRAT_LIMIT_LON;
  if (SettingBit(DS_gratLimitLat, 0)) flags |= GRAT_LIMIT_LAT;
  if (SettingBit(DS_gratOnCurLayer, 512)) flags |= GRAT_ON_ACTIVE_LAYER;
  if (SettingBit(DS_gratShowBkFill, 0)) flags |= GRAT_SHOW_BKFILL;
  if (SettingBit(DS_gratBkFillUnderAll, 256)) flags |= GRAT_BKFILL_UNDER_ALL;
  if (SettingBit(DS_gratFlipText, 1024)) flags |= GRAT_FLIP_TEXT;
  g->Flags = flags;
}

void InstallGraticule()
{
  SetGraticuleDefaultsHook(ApplyGraticuleDefaults);
  InstallGraticuleDrawing();
}
