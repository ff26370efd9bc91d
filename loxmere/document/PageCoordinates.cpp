/*
 * Converts positions and lengths between page units, map units, metres and the coordinate display
 * units, and formats them as text. The base is a linear mapping between the two rectangles of the
 * document's map frame; projections and unit factors are applied on the map side of it. Display
 * units 1 and 2 are inches and centimetres on the page, 3 is degrees, 4 is metres, and higher
 * units are converted by way of metres. Many functions work on the current document and change
 * their point arrays in place. Results also depend on the global page limits, the logical units
 * per inch, the helper projections and, in some functions, the ruler origin.
 */
#include "document/PageCoordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "base/Geometry.h"
#include "base/Units.h"
#include "document/PlotDoc.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "projection/Projection.h"

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("PageCoordinates", line); }

const CPlotDoc& Doc() { return RequireCurrentPlotDoc(); }

// The flag is only ever set here, not cleared, so one flag can collect the outcome for x and y.
// The caller has to start it at false.
double ClampPage(double v, bool* clamped)
{
  if (v < g_logSpaceMin) {
    *clamped = true;
    return g_logSpaceMin;
  }
  if (v > g_logSpaceMax) {
    *clamped = true;
    return g_logSpaceMax;
  }
  return v;
}

const CProjection& CoordSystem(const CPlotDoc& doc) { return doc.m_mapFrame.coordSystem; }

// The line number comes from the caller, so that the internal error points to the function that
// needed a coordinate system and not to this helper.
const CProjection& RequireCoordSystem(const CPlotDoc& doc, int line)
{
  const CProjection& cs = CoordSystem(doc);
  if (cs.IsNone())
    InternalError(line);
  return cs;
}

// Forward / inverse projection of a projected system; false when a point
// failed or there is no projection.
bool Project(const CProjection& cs, GPOINT* points, int n, bool forward)
{
  // The cast relies on GPOINT and PROJPOINT having the same layout. A result other than 1 counts
  // as failure.
  PROJPOINT* p = reinterpret_cast<PROJPOINT*>(points);
  return (forward ? cs.Forward(p, n) : cs.Inverse(p, n)) == 1;
}

// The application's helper projection (flag: equidistant cylindrical, else
// Albers) in either direction; false when it is not set up or a point failed.
bool HelperProjection(GPOINT* points, int n, bool flag, bool forward)
{
  const CProjection& p = g_defaultProjections[flag ? 1 : 0];
  if (!p.IsProjected() || n <= 0)
    return false;
  // The work is done on a copy, so after a failure the caller's points are unchanged and can still
  // go through the fallback formula.
  std::vector<PROJPOINT> work(reinterpret_cast<PROJPOINT*>(points), reinterpret_cast<PROJPOINT*>(points) + n);
  if (ProjectPoints(p, !forward, nullptr, work.data(), n) != 1)
    return false;
  std::memcpy(points, work.data(), sizeof(GPOINT) * static_cast<size_t>(n));
  return true;
}

void Degree(std::string& s) { s += "\xC2\xB0"; }  // the degree sign

std::string Num(const LABELFORMAT* format, double v)
{
  char buf[80];
  vkc::FormatNumber(format, v, buf, sizeof buf);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// The linear mapping

bool MapToPage(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n)
{
  const GRECT& p = doc.m_mapFrame.pageMapRect;
  const GRECT& m = doc.m_mapFrame.mapRect;
  double mw = m.right - m.left;
  double mh = m.bottom - m.top;
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    // The source point is copied before the target is written, so src and dst may be the same
    // array; many callers convert in place.
    GPOINT s = src[i];
    bool clamped = false;
    double x = 0;
    double y = 0;
    // With map x from 0 to 200 on a page from 1000 to 5000, x = 50 gives 1000 + 4000 x 50 / 200 =
    // 2000. A map rectangle without width gives 0 and a false result, but the remaining points are
    // still converted.
    if (mw != 0)
      x = ClampPage(p.left + (p.right - p.left) * (s.x - m.left) / mw, &clamped);
    else
      ok = false;
    if (mh != 0)
      y = ClampPage(p.top + (p.bottom - p.top) * (s.y - m.top) / mh, &clamped);
    else
      ok = false;
    if (clamped)
      ok = false;
    dst[i] = {x, y};
  }
  return ok;
}

bool MapToPage(const GPOINT* src, GPOINT* dst, int n) { return MapToPage(Doc(), src, dst, n); }

bool MapToPageInt(const POINT* src, POINT* dst, int n)
{
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    GPOINT g{static_cast<double>(src[i].x), static_cast<double>(src[i].y)};
    // The call stands before ok in the expression so that later points are converted even after
    // one has failed.
    ok = MapToPage(&g, &g, 1) && ok;
    // Fractions are cut towards zero, not rounded: 2.7 gives 2 and -2.7 gives -2.
    dst[i] = {static_cast<LONG>(std::trunc(g.x)), static_cast<LONG>(std::trunc(g.y))};
  }
  return ok;
}

// Uses the horizontal scale alone, so the result holds for vertical lengths only if both scales
// agree. The sign is kept, and a map rectangle without width gives 0.
double MapLengthToPage(double d)
{
  const CPlotDoc& doc = Doc();
  double mw = doc.m_mapFrame.mapRect.right - doc.m_mapFrame.mapRect.left;
  if (mw == 0)
    return 0;
  bool clamped = false;
  return ClampPage(d * ((doc.m_mapFrame.pageMapRect.right - doc.m_mapFrame.pageMapRect.left) / mw),
                   &clamped);
}

bool PageToMap(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n)
{
  return PageToMapBetween(doc.m_mapFrame.pageMapRect, doc.m_mapFrame.mapRect, src, dst, n);
}

// The inverse of MapToPage for any pair of rectangles: p is the page side and m the map side.
// Nothing is clamped. An axis on which p has no extent gives 0 for each point and makes the result
// false.
bool PageToMapBetween(const GRECT& p, const GRECT& m, const GPOINT* src, GPOINT* dst, int n)
{
  double pw = p.right - p.left;
  double ph = p.bottom - p.top;
  bool ok = pw != 0 && ph != 0;
  for (int i = 0; i < n; ++i) {
    GPOINT s = src[i];
    dst[i].x = pw != 0 ? m.left + (m.right - m.left) * (s.x - p.left) / pw : 0;
    dst[i].y = ph != 0 ? m.top + (m.bottom - m.top) * (s.y - p.top) / ph : 0;
  }
  return ok;
}

bool PageToMap(const GPOINT* src, GPOINT* dst, int n) { return PageToMap(Doc(), src, dst, n); }

bool PageToMapInt(const POINT* src, GPOINT* dst, int n)
{
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    GPOINT g{static_cast<double>(src[i].x), static_cast<double>(src[i].y)};
    ok = PageToMap(&g, &dst[i], 1) && ok;
  }
  return ok;
}

bool PageToMapSkipUnset(const GPOINT* src, GPOINT* dst, int n)
{
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    // DBL_MAX marks a point that is not set. It is passed on unchanged and does not affect the
    // result, because scaling it would destroy the mark.
    if (src[i].x == DBL_MAX || src[i].y == DBL_MAX)
      dst[i] = src[i];
    else
      ok = PageToMap(&src[i], &dst[i], 1) && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Metres

void GeographicToMetres(GPOINT* points, int n, bool flag)
{
  // The helper projection is tried first; the formula below is the fallback for when it is not set
  // up or a point fails. MetresToGeographic makes the same choice, so a round trip needs the same
  // flag both ways.
  if (HelperProjection(points, n, flag, true))
    return;
  for (int i = 0; i < n; ++i) {
    double lon = points[i].x;
    double lat = points[i].y;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it counts half
    // of kMetresPerDegree. A degree of latitude is taken as 110567 m everywhere.
    points[i].x = lon * kMetresPerDegree * std::cos(lat * kPi / 180);
    points[i].y = lat * 110567.0;
  }
}

void MetresToGeographic(GPOINT* points, int n, bool flag)
{
  if (HelperProjection(points, n, flag, false))
    return;
  for (int i = 0; i < n; ++i) {
    // The factor is 1 / 110567. The latitude has to be found first, since its cosine is needed to
    // turn x back into a longitude.
    double lat = points[i].y * 9.044289887579e-6;
    double c = std::cos(lat * kPi / 180);
    points[i].y = lat;
    points[i].x = c != 0 ? points[i].x / (kMetresPerDegree * c) : 0;
  }
}

namespace {

// Map units of a projected system to metres (toMetres) or back: v / e, on
// the sphere of radius 1 v x 6370997 / e; e = 0 or 1 (not on the sphere)
// leaves the points unchanged.
void ScaleProjected(GPOINT* points, int n, const CProjection& cs, bool toMetres)
{
  double e = cs.UnitsPerMetre();
  if (e == 0 || (e == 1 && cs.params.ellipsoid != 49))
    return;
  // On the unit sphere with e = 1, a coordinate of 0.5 becomes 0.5 x 6370997 = 3185498.5 m. The
  // way back uses the reciprocal, and e = 0 has already been turned away above, so neither
  // division is by that zero.
  double f = cs.params.ellipsoid == 49 ? kUnitSphereRadius / e : 1 / e;
  if (!toMetres)
    f = 1 / f;
  for (int i = 0; i < n; ++i) {
    points[i].x *= f;
    points[i].y *= f;
  }
}

}  // namespace

void ProjectedToMetres(GPOINT* points, int n, const CProjection& cs, bool flag)
{
  // Without a coordinate system the points stay as they are. The flag matters only for geographic
  // systems, where it selects the helper projection.
  if (cs.IsNone())
    return;
  if (cs.IsGeographic())
    GeographicToMetres(points, n, flag);
  else
    ScaleProjected(points, n, cs, true);
}

void MetresToProjected(GPOINT* points, int n, const CProjection& cs, bool flag)
{
  if (cs.IsNone())
    return;
  if (cs.IsGeographic())
    MetresToGeographic(points, n, flag);
  else
    ScaleProjected(points, n, cs, false);
}

bool PageToProjectedMetres(const GPOINT* src, GPOINT* dst, int n, bool flag)
{
  const CPlotDoc& doc = Doc();
  const CProjection& cs = RequireCoordSystem(doc, __LINE__);
  // The result tells only whether the page mapping worked; the conversion to metres runs in either
  // case.
  bool ok = PageToMap(doc, src, dst, n);
  ProjectedToMetres(dst, n, cs, flag);
  return ok;
}

bool MetresToPage(GPOINT* src, GPOINT* dst, int n, bool flag)
{
  const CPlotDoc& doc = Doc();
  // The source array itself is converted to map units, so the caller's metre values are gone after
  // the call.
  MetresToProjected(src, n, RequireCoordSystem(doc, __LINE__), flag);
  return MapToPage(doc, src, dst, n);
}

bool MapToGeographic(const CPlotDoc& doc, const GPOINT* src, GPOINT* dst, int n)
{
  // The source points are page positions. They are mapped to map units and, for a projected
  // system, projected back to degrees. If the page mapping fails, dst is left in map units.
  const CProjection& cs = RequireCoordSystem(doc, __LINE__);
  if (!PageToMap(doc, src, dst, n))
    return false;
  if (cs.IsProjected())
    return Project(cs, dst, n, false);
  return true;
}

bool PageToMapOrMetres(const GPOINT* src, GPOINT* dst, int n, bool flag)
{
  if (!CoordSystem(Doc()).IsNone())
    return PageToProjectedMetres(src, dst, n, flag);
  return PageToMap(src, dst, n);
}

// ---------------------------------------------------------------------------
// Coordinate display units

namespace {

// Page inches or centimetres (x from the page's left, y up from its bottom)
// to page units, and back.
void PageInchesToLogical(const CPlotDoc& doc, int unit, GPOINT* points, int n)
{
  // The y axis is counted upwards from the bottom edge whatever the ruler origin is, unlike in
  // CoordToPage. With 1000 logical units per inch and the bottom at 11000, y = 2.54 cm gives
  // 10000.
  const RECT& page = doc.GetPageRect();
  for (int i = 0; i < n; ++i) {
    double x = points[i].x;
    double y = points[i].y;
    if (unit == 2) {
      x /= 2.54;
      y /= 2.54;
    }
    points[i].x = page.left + x * g_logPerInch;
    points[i].y = page.bottom - y * g_logPerInch;
  }
}

void LogicalToPageInches(const CPlotDoc& doc, int unit, GPOINT* points, int n)
{
  const RECT& page = doc.GetPageRect();
  double f = unit == 2 ? 2.54 : 1.0;
  for (int i = 0; i < n; ++i) {
    points[i].x = (points[i].x - page.left) / g_logPerInch * f;
    points[i].y = (page.bottom - points[i].y) / g_logPerInch * f;
  }
}

}  // namespace

bool CoordUnitsToMap(const CPlotDoc& doc, int unit, GPOINT* points, int n, bool flag)
{
  const CProjection& cs = CoordSystem(doc);
  // Page units are handled before the test for a coordinate system because they need only the
  // linear mapping. For the other units, points of a document without a coordinate system are
  // already map units and are left alone.
  if (unit == 1 || unit == 2) {
    PageInchesToLogical(doc, unit, points, n);
    return PageToMap(doc, points, points, n);
  }
  if (cs.IsNone())
    return true;
  // Degrees go straight through the projection and skip the detour by metres that the remaining
  // units take. In a geographic system they are the map units already.
  if (unit == 3)
    return cs.IsProjected() ? Project(cs, points, n, true) : true;
  if (!CoordUnitsToMetres(doc, unit, points, n))
    return false;
  MetresToProjected(points, n, cs, flag);
  return true;
}

bool MapToCoordUnits(const CPlotDoc& doc, int unit, GPOINT* points, int n, bool flag)
{
  const CProjection& cs = CoordSystem(doc);
  if (unit == 1 || unit == 2) {
    // The outcome is kept and the second step still runs, so clamped points also end up in the
    // requested unit.
    bool ok = MapToPage(doc, points, points, n);
    LogicalToPageInches(doc, unit, points, n);
    return ok;
  }
  if (cs.IsNone())
    return true;
  if (unit == 3)
    return cs.IsProjected() ? Project(cs, points, n, false) : true;
  ProjectedToMetres(points, n, cs, flag);
  return MetresToCoordUnits(doc, unit, points, n);
}

bool CoordUnitsToMetres(const CPlotDoc& doc, int unit, GPOINT* points, int n)
{
  const CProjection& cs = CoordSystem(doc);
  if (unit == 1 || unit == 2) {
    PageInchesToLogical(doc, unit, points, n);
    bool ok = PageToMap(doc, points, points, n);
    // Units 1 to 3 need a coordinate system to reach metres, and its absence is an internal error.
    // Units from 4 up do not look at it.
    ProjectedToMetres(points, n, RequireCoordSystem(doc, __LINE__), false);
    return ok;
  }
  if (unit == 3) {
    RequireCoordSystem(doc, __LINE__);
    if (cs.IsProjected() && !Project(cs, points, n, true))
      return false;
    // After the projection the points are in map units, so one call covers both cases: it scales a
    // projected system and converts the degrees of a geographic one.
    ProjectedToMetres(points, n, cs, false);
    return true;
  }
  if (unit == 4)
    return true;
  for (int i = 0; i < n; ++i) {
    points[i].x = CoordUnitToMetres(unit, points[i].x);
    points[i].y = CoordUnitToMetres(unit, points[i].y);
  }
  return true;
}

bool MetresToCoordUnits(const CPlotDoc& doc, int unit, GPOINT* points, int n)
{
  const CProjection& cs = CoordSystem(doc);
  if (unit == 1 || unit == 2) {
    // The steps of CoordUnitsToMetres in reverse order, with the same false flag, so that the two
    // use the same helper projection.
    MetresToProjected(points, n, RequireCoordSystem(doc, __LINE__), false);
    bool ok = MapToPage(doc, points, points, n);
    LogicalToPageInches(doc, unit, points, n);
    return ok;
  }
  if (unit == 3) {
    RequireCoordSystem(doc, __LINE__);
    MetresToProjected(points, n, cs, false);
    return cs.IsProjected() ? Project(cs, points, n, false) : true;
  }
  if (unit == 4)
    return true;
  for (int i = 0; i < n; ++i) {
    points[i].x = MetresToCoordUnit(unit, points[i].x, false, nullptr);
    points[i].y = MetresToCoordUnit(unit, points[i].y, false, nullptr);
  }
  return true;
}

bool CoordToPage(double x, double y, GPOINT* out, int unit)
{
  const CPlotDoc& doc = Doc();
  const RECT& page = doc.GetPageRect();
  bool clamped = false;
  bool ok = true;
  GPOINT p{x, y};
  switch (unit) {
    case 1:
    case 2: {
      double f = unit == 2 ? 1 / 2.54 : 1.0;
      p.x = page.left + x * f * g_logPerInch;
      // Here y follows the ruler origin: down from the top edge or up from the bottom edge.
      p.y = g_rulerOrgAtTopLeft ? page.top + y * f * g_logPerInch
                                : page.bottom - y * f * g_logPerInch;
      break;
    }
    case 3: {
      const CProjection& cs = CoordSystem(doc);
      if (cs.IsProjected()) {
        Project(cs, &p, 1, true);
        // A failed point is recognised by DBL_MAX, not by the result of Project. In that case *out
        // is not written.
        if (p.x == DBL_MAX || p.y == DBL_MAX)
          return false;
      }
      ok = MapToPage(doc, &p, &p, 1);
      break;
    }
    case 4:
      ok = MapToPage(doc, &p, &p, 1);
      break;
    default:
      break;
  }
  out->x = ClampPage(p.x, &clamped);
  out->y = ClampPage(p.y, &clamped);
  return ok;
}

// ---------------------------------------------------------------------------
// Lengths, distances and vertices

double GroundDistanceToPage(const GPOINT& pagePoint, double d)
{
  const CPlotDoc& doc = Doc();
  const CProjection& cs = CoordSystem(doc);
  // Without a coordinate system the distance is a length in map units, and the horizontal scale is
  // enough. Otherwise the point is moved by d along its meridian and the gap is measured on the
  // page. A result of -1 means that this failed.
  if (cs.IsNone())
    return std::fabs(MapLengthToPage(d));
  GPOINT m;
  PageToMap(doc, &pagePoint, &m, 1);
  double degrees = LinearUnitToDegrees(d, doc.m_distUnits, true);
  if (degrees < 0)
    return -1;
  if (cs.IsProjected()) {
    int r = cs.Inverse(reinterpret_cast<PROJPOINT*>(&m), 1);
    // A result of 0 is reported to the user, while a negative one ends the function silently; both
    // return -1.
    if (r == 0) {
      SET_ERRLOC();
      ReportError(5143, "Position is", "");
    }
    if (r < 1)
      return -1;
  }
  // The step goes towards the equator so that it does not run over a pole: from 89 degrees a step
  // of 5 leads to 84, not 94, and from -89 to -84.
  if (m.y >= 0)
    m.y -= degrees;
  else
    m.y += degrees;
  if (cs.IsProjected()) {
    if (!Project(cs, &m, 1, true)) {
      SET_ERRLOC();
      ReportError(5143, "Some vertices are", "");
      return -1;
    }
  }
  GPOINT q;
  MapToPage(doc, &m, &q, 1);
  return std::hypot(q.x - pagePoint.x, q.y - pagePoint.y);
}

double MapHalfExtentForRect(const CPlotDoc& doc, const GRECT& rect)
{
  const CProjection& cs = CoordSystem(doc);
  // Without a coordinate system the answer is half the width in the rectangle's own units. With
  // one it is the ground distance from the centre to the middle of the bottom edge, or of the top
  // edge if the first cannot be computed; 0 means that neither worked.
  if (cs.IsNone())
    return (rect.right - rect.left) / 2;
  GPOINT c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  GPOINT edges[2] = {{c.x, rect.bottom}, {c.x, rect.top}};
  GPOINT mc;
  PageToMap(doc, &c, &mc, 1);
  if (cs.IsProjected())
    Project(cs, &mc, 1, false);
  for (GPOINT e : edges) {
    GPOINT me;
    PageToMap(doc, &e, &me, 1);
    if (cs.IsProjected() && !Project(cs, &me, 1, false))
      continue;
    double out = 0;
    if (GreatCircleDistance(mc.x, mc.y, me.x, me.y, &out, doc.m_distUnits, true))
      return out;
  }
  return 0;
}

int GetObjectVertices(DisplayObject* obj, GPOINT** buffer, int* capacity, GPOINT** out)
{
  // Returns the number of vertices, or 0 for failure and for kinds not listed. *out may point to
  // the object's vertices or to *buffer, so the caller must not free it separately. *buffer must
  // be null or come from malloc, because it is grown with realloc.
  CPlotDoc& doc = RequireCurrentPlotDoc();
  const CAffine2D* t = obj->m_pTransform;
  bool transformed = t && !t->IsIdentity();
  auto grow = [&](int count) {
    if (count <= *capacity)
      return true;
    // The result goes to a separate pointer first, so a failed realloc leaves the old buffer and
    // its capacity valid.
    void* p = std::realloc(*buffer, sizeof(GPOINT) * static_cast<size_t>(count));
    if (!p) {
      SET_ERRLOC();
      ReportError(5001);
      return false;
    }
    *buffer = static_cast<GPOINT*>(p);
    *capacity = count;
    return true;
  };
  auto transform = [&](GPOINT* pts, int count) {
    CMatrix4x4& matrix = doc.DrawingMatrix();
    // The document's drawing matrix is saved, combined with the object's own transform, used on
    // the points and then restored. The push and pop must stay paired, or later drawing would use
    // the changed matrix.
    doc.PushSaveStack(&matrix, sizeof matrix);
    CMatrix4x4 own;
    own.FromAffine(*t);
    own.Multiply(&matrix, matrix);
    matrix.TransformPoints(pts, pts, count);
    doc.PopSaveStack(&matrix, sizeof matrix);
  };
  int kind = obj->m_kind;
  switch (kind) {
    case DOK_AREA:
    case DOK_CURVE: {
      GPOINT* v = nullptr;
      int n = obj->GetVertices(&v);
      // Without a transform the pointer from GetVertices is handed on and *buffer is not used.
      // With one, the points are copied first so that the object's own vertices do not change.
      if (!transformed) {
        *out = v;
        return n;
      }
      if (!grow(n))
        return 0;
      std::memcpy(*buffer, v, sizeof(GPOINT) * static_cast<size_t>(n));
      transform(*buffer, n);
      *out = *buffer;
      return n;
    }
    case DOK_RECT:
    case DOK_ROUNDRECT:
    case DOK_SQUARE:
    case DOK_ELLIPSE:
    case DOK_CIRCLE: {
      GPOINT* v = nullptr;
      CAutoBuffer points;
      CAutoBuffer counts;
      int n = obj->GetDrawVertices(&v, nullptr, &points, &counts, false);
      if (n <= 0 || !grow(n))
        return 0;
      // The vertices are copied even without a transform, because v may point into the local
      // buffers, which end with this case.
      std::memcpy(*buffer, v, sizeof(GPOINT) * static_cast<size_t>(n));
      if (transformed)
        transform(*buffer, n);
      *out = *buffer;
      return n;
    }
    case DOK_LEGEND:
    case DOK_BITMAP:
    case DOK_METAFILE:
    case DOK_SCALE: {
      int n = obj->GetFrameCorners(*buffer);
      if (transformed && n > 0)
        transform(*buffer, n);
      *out = *buffer;
      return n;
    }
    case DOK_POINT:
    case DOK_TEXT:
    case DOK_PID:
    case DOK_SID: {
      const RECT& b = obj->m_bounds;
      // The corners of the bounds, clockwise from the top left, with no transform applied. They
      // are written without growing the buffer, so the caller must bring room for at least four
      // points.
      GPOINT* p = *buffer;
      p[0] = {double(b.left), double(b.top)};
      p[1] = {double(b.right), double(b.top)};
      p[2] = {double(b.right), double(b.bottom)};
      p[3] = {double(b.left), double(b.bottom)};
      *out = p;
      return 4;
    }
    default:
      return 0;
  }
}

void FormatPageLength(char* buf, double length, int pageUnit)
{
  const CPlotDoc& doc = Doc();
  double v;
  const char* suffix;
  if (pageUnit == 1) {
    // With 1000 logical units per inch, a length of 500 gives 0.5 in or 1.27 cm. Another unit is
    // an internal error, so v and suffix are set whenever the text is built.
    v = length / g_logPerInch;
    suffix = " in";
  } else if (pageUnit == 2) {
    v = length / g_logPerInch * 2.54;
    suffix = " cm";
  } else {
    InternalError(__LINE__);
  }
  std::string s = Num(&doc.m_defNumberFormat, v) + suffix;
  std::strcpy(buf, s.c_str());
}

void FormatCursorPosition(const POINT& position, bool logical, char* out)
{
  const CPlotDoc& doc = Doc();
  const LABELFORMAT* f = &doc.m_defNumberFormat;
  std::string s;
  auto pair = [&](double x, double y, const char* unit) {
    s = Num(f, x) + unit + ", " + Num(f, y) + unit;
  };
  if (logical) {
    pair(position.x, position.y, " lu");
  } else {
    const RECT& page = doc.GetPageRect();
    const CProjection& cs = CoordSystem(doc);
    int unit = doc.m_coordDisplayUnits;
    if (unit == 1 || unit == 2) {
      double x = static_cast<double>(position.x - page.left) / g_logPerInch;
      double y = static_cast<double>(g_rulerOrgAtTopLeft ? position.y - page.top
                                                         : page.bottom - position.y) /
                 g_logPerInch;
      if (unit == 2)
        pair(x * 2.54, y * 2.54, " cm");
      else
        pair(x, y, " in");
    } else if (unit == 3 || cs.IsNone()) {
      GPOINT m;
      PageToMapInt(&position, &m, 1);
      if (unit == 3 && cs.IsProjected()) {
        // A negative result is turned into the DBL_MAX mark, so that failures and points already
        // marked lead to the same message.
        if (cs.Inverse(reinterpret_cast<PROJPOINT*>(&m), 1) < 0)
          m = {DBL_MAX, DBL_MAX};
      }
      if (m.x == DBL_MAX || m.y == DBL_MAX) {
        s = "Outside projection limits";
      } else if (!cs.IsNone()) {
        std::string deg;
        Degree(deg);
        pair(m.x, m.y, deg.c_str());
      } else {
        pair(m.x, m.y, "");
      }
    } else {
      GPOINT p{static_cast<double>(position.x), static_cast<double>(position.y)};
      GPOINT m;
      PageToProjectedMetres(&p, &m, 1, true);
      if (m.x == DBL_MAX || m.y == DBL_MAX) {
        s = "Outside projection limits";
      } else {
        std::string lx;
        std::string ly;
        double x = MetresToCoordUnit(unit, m.x, true, &lx);
        double y = MetresToCoordUnit(unit, m.y, true, &ly);
        s = Num(f, x) + " " + lx + ", " + Num(f, y) + " " + ly;
      }
    }
  }
  // The caller's buffer must hold 256 bytes; longer text is cut.
  std::snprintf(out, 256, "%s", s.c_str());
}

void FormatCoordinateValue(char* buf, int size, double value, const GPOINT& pagePos, bool isX,
                           int unit, const LABELFORMAT* format)
{
  const CPlotDoc& doc = Doc();
  const CProjection& cs = CoordSystem(doc);
  // A missing format, or one of kind 3, selects the printf pattern that each branch passes along.
  bool useFormat = format && format->kind != 3;
  auto put = [&](double v, const char* fallback) {
    if (useFormat) {
      char tmp[80];
      vkc::FormatNumber(format, v, tmp, sizeof tmp);
      std::snprintf(buf, static_cast<size_t>(size), "%s", tmp);
    } else {
      std::snprintf(buf, static_cast<size_t>(size), fallback, v);
    }
  };
  // Only this branch and unit 3 print the value passed in. The other units compute the number
  // afresh from pagePos.
  if (cs.IsNone() && unit > 2) {
    put(useFormat ? value : static_cast<double>(static_cast<float>(value)), "%G");
    return;
  }
  const RECT& page = doc.GetPageRect();
  switch (unit) {
    case 1:
    case 2: {
      double d = isX ? pagePos.x - page.left
                     : (g_rulerOrgAtTopLeft ? pagePos.y - page.top : page.bottom - pagePos.y);
      d /= g_logPerInch;
      if (unit == 2)
        d *= 2.54;
      put(d, "%.2f");
      return;
    }
    case 3:
      put(value, "%.3f");
      return;
    default:
      break;
  }
  if (unit >= 4 && unit <= 16) {
    GPOINT m;
    // Both coordinates are converted although only one is printed, because the metres of x can
    // depend on y.
    PageToProjectedMetres(&pagePos, &m, 1, true);
    double v = isX ? m.x : m.y;
    if (unit > 4)
      v = MetresToCoordUnit(unit, v, false, nullptr);
    put(v, "%.3f");
    return;
  }
  // For a unit outside 1 to 16 an error is reported and buf is not written.
  SET_ERRLOC();
  ReportError(-1);
}

bool MappingNeedsRefit(const CPlotDoc& doc, const GRECT& combined)
{
  const MapFrameRecord& f = doc.m_mapFrame;
  // Without a coordinate system the two axes may have different scales, so there is nothing to
  // refit.
  if (f.coordSystem.IsNone())
    return false;
  if (!(f.flags & MFF_PLACED))
    return true;
  double sx = std::fabs(doc.m_mapToPageScale.x), sy = std::fabs(doc.m_mapToPageScale.y);
  const double mw = f.mapRect.right - f.mapRect.left, mh = f.mapRect.bottom - f.mapRect.top;
  if (mw == 0 || mh == 0)
    return true;
  // The scale is checked twice, as stored in the document and as it follows from the two
  // rectangles; in each pair x and y must agree to within 1e-6.
  double rw = std::fabs((f.pageMapRect.right - f.pageMapRect.left) / mw);
  double rh = std::fabs((f.pageMapRect.bottom - f.pageMapRect.top) / mh);
  if (f.coordSystem.IsGeographic()) {
    // A degree of longitude is shorter than one of latitude by the cosine of the middle latitude,
    // so the y scales are reduced before comparing. At 60 degrees, scales of 10 in x and 20 in y
    // count as equal.
    const double c = std::cos((f.mapRect.top + f.mapRect.bottom) / 2 * 0.017453292519943334);
    sy *= c;
    rh *= c;
  }
  if (std::fabs(sx - sy) >= 1e-6 || std::fabs(rw - rh) >= 1e-6)
    return true;
  const GPOINT corners[2] = {{combined.left, combined.top}, {combined.right, combined.bottom}};
  GPOINT page[2];
  if (!MapToPage(doc, corners, page, 2))
    return true;  // clamped to the page range
  // Sorting the corners gives a proper rectangle even where an axis runs in opposite directions on
  // map and page. The mapping is kept only if this rectangle passes the world limits.
  const GRECT pageRect{std::min(page[0].x, page[1].x), std::min(page[0].y, page[1].y),
                       std::max(page[0].x, page[1].x), std::max(page[0].y, page[1].y)};
  return !IsInsideWorldLimits(pageRect);
}
