// Projections: each type of the record becomes a PROJ pipeline from
// longitude/latitude in degrees to metres; state-plane zones take the EPSG
// system of their zone and datum from proj.db.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "zoride/zoride.h"
#include "zoride/zorideInternal.h"

namespace ZORide {

// Turns projection records into PROJ definitions and converts points with them. ProjectionStep
// writes the projection itself, Definition wraps it into a pipeline from degrees, and
// ProjCreateProjection keeps the result in a handle that Convert uses in both directions. The map
// scale stays outside the pipeline: Convert multiplies by it after a forward run and divides by it
// before an inverse one. ProjWellKnownText and ProjCheckParams build from the same record text, so
// they accept and refuse records by the same rules.
struct ProjHandle {
  explicit ProjHandle(std::string definition) : pj(std::move(definition)) {}
  ThreadedPJ pj;
  double scale = 1.0;
  // PROJ's inverse is a series good to about 1e-8 degrees: refined by
  // Newton steps on the forward.
  bool refineInverse = false;
};

namespace {

MessageHandler g_messageHandler = nullptr;
// Negative means switched off, 0 means fail, and a positive value is the number of calls still
// allowed through.
std::atomic<long> g_failAfterCalls{-1};

// The failure switch of the tests: true when this call is to fail.
bool FailThisCall()
{
  long left = g_failAfterCalls.load(std::memory_order_relaxed);
  if (left < 0)
    return false;
  if (left == 0)
    return true;
  // Set to 2, two calls pass while the count drops to 1 and 0, and from the third on calls fail
  // until the switch is set again.
  g_failAfterCalls.compare_exchange_strong(left, left - 1, std::memory_order_relaxed);
  return false;
}

// The ellipsoid of a record: the table's for codes 1..55, the record's own
// axis and flattening for 0; empty when unusable.
std::string EllipsoidTerm(int code, double radius, double flattening)
{
  double a = radius;
  double f = flattening;
  if (code != 0) {
    if (!EllipsoidInfo(code, nullptr, &a, &f))
      return "";
  }
  // Written as negated comparisons so that NaN is refused as well.
  if (!(a > 0) || !std::isfinite(a) || !(f >= 0 && f < 1))
    return "";
  // A sphere is given by its radius alone.
  if (f == 0)
    return " +R=" + FormatExact(a);
  return " +a=" + FormatExact(a) + " +f=" + FormatExact(f);
}

// A state-plane zone's projection step in metres, from its EPSG system.
std::string StatePlaneStep(int type, int zone, std::string* problem)
{
  int epsg = ProjStateZoneEpsg(zone, type);
  if (!epsg) {
    *problem = "The state plane zone has no coordinate system on this datum.";
    return "";
  }
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  std::string code = std::to_string(epsg);
  PJ* crs = proj_create_from_database(ctx, "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
  const char* text = crs ? proj_as_proj_string(ctx, crs, PJ_PROJ_5, nullptr) : nullptr;
  // The text belongs to the crs object, so it is copied before proj_destroy.
  std::string def = text ? text : "";
  if (crs)
    proj_destroy(crs);
  if (def.empty()) {
    *problem = "The state plane zone's coordinate system is not in the projection database.";
    return "";
  }
  // The system's projection step, on its ellipsoid, in metres; the datum
  // shift is the program's own step.
  std::istringstream in(def);
  std::string token;
  std::string step;
  while (in >> token) {
    // Units are dropped because the step has to deliver metres; a zone defined in feet would
    // otherwise return feet. The datum shift terms go because shifting is done elsewhere.
    if (token == "+no_defs" || token == "+type=crs" || token.rfind("+towgs84=", 0) == 0 ||
        token.rfind("+nadgrids=", 0) == 0 || token.rfind("+units=", 0) == 0 ||
        token.rfind("+to_meter=", 0) == 0)
      continue;
    // A +datum term carries more than an ellipsoid, so it is replaced by the ellipsoid of that
    // datum.
    if (token == "+datum=NAD27")
      token = "+ellps=clrk66";
    else if (token == "+datum=NAD83")
      token = "+ellps=GRS80";
    // For example, "+proj=lcc +datum=NAD83 +units=us-ft +no_defs" ends up as " +proj=lcc
    // +ellps=GRS80 +units=m".
    step += " " + token;
  }
  return step + " +units=m";
}

// The projection step of a record (without the degree conversion); empty
// with a problem text when the record cannot be used.
std::string ProjectionStep(const PROJDATA& d, std::string* problem)
{
  // State-plane records use their zone and type only: the ellipsoid, origin and false offsets of
  // the record play no part.
  if (d.type == 9 || d.type == 10)
    return StatePlaneStep(d.type, d.stateZone, problem);
  std::string ellps = EllipsoidTerm(d.ellipsoid, d.majorRadius, d.flattening);
  if (ellps.empty()) {
    *problem = "The ellipsoid is not valid.";
    return "";
  }
  std::string lon0 = " +lon_0=" + FormatExact(d.centralLon);
  std::string lat0 = " +lat_0=" + FormatExact(d.centralLat);
  std::string std2 = " +lat_1=" + FormatExact(d.latOf1stPt) + " +lat_2=" + FormatExact(d.latOf2ndPt);
  std::string s;
  double fe = d.falseEasting;
  double fn = d.falseNorthing;
  switch (d.type) {
    case 1: s = "+proj=merc" + lon0 + " +lat_ts=" + FormatExact(d.centralLat); break;
    case 2: s = "+proj=aea" + lat0 + lon0 + std2; break;
    case 3: s = "+proj=mill" + lon0; break;
    case 4: {
      // The central longitude just picks a zone, and the zone's own meridian is what gets used.
      // For -77.3 the zone is 18 and lon_0 becomes -75.
      int zone = ProjUTMLonToZoneNumber(d.centralLon);
      s = "+proj=tmerc +lat_0=0 +lon_0=" + FormatExact(ProjUTMZoneNumberToLon(zone)) + " +k_0=0.9996";
      // The standard UTM offsets are added to the record's own false easting and northing, not put
      // in their place.
      fe += 500000.0;
      if (d.south)
        fn += 10000000.0;
      break;
    }
    case 5: s = "+proj=lcc" + lat0 + lon0 + std2; break;
    case 6: s = "+proj=stere" + lat0 + lon0 + " +k_0=" + FormatExact(d.centralScaleFactor); break;
    case 7: s = "+proj=ortho" + lat0 + lon0; break;
    case 8: s = "+proj=moll" + lon0; break;
    case 11: s = "+proj=poly" + lat0 + lon0; break;
    case 12:
      if (d.useAzimuthalForm) {
        s = "+proj=omerc" + lat0 + " +lonc=" + FormatExact(d.lonOf1stPt) + " +alpha=" + FormatExact(d.azimuthDegrees);
        // +no_rot leaves out the last rotation from the skewed axes to map x and y.
        if (!d.cartesianCoord)
          s += " +no_rot";
        // +no_uoff keeps the origin from being moved to the projection centre.
        if (!d.applyOffset)
          s += " +no_uoff";
      } else {
        // The two-point form takes its origin latitude halfway between the points, so 40 and 50
        // give 45.
        s = "+proj=omerc +lat_0=" + FormatExact((d.latOf1stPt + d.latOf2ndPt) / 2) + " +lon_1=" +
            FormatExact(d.lonOf1stPt) + " +lat_1=" + FormatExact(d.latOf1stPt) + " +lon_2=" + FormatExact(d.lonOf2ndPt) +
            " +lat_2=" + FormatExact(d.latOf2ndPt);
      }
      s += " +k_0=" + FormatExact(d.centralScaleFactor);
      break;
    case 13: s = "+proj=eqc" + lon0 + " +lat_ts=" + FormatExact(d.latOf1stPt); break;
    case 14: s = "+proj=robin +lon_0=0"; break;
    case 15: s = "+proj=vandg" + lon0; break;
    case 16: s = "+proj=cass" + lat0 + lon0; break;
    case 17:
    case 18: s = "+proj=tmerc" + lat0 + lon0 + " +k_0=" + FormatExact(d.centralScaleFactor); break;
    case 19: s = "+proj=sinu" + lon0; break;
    case 20: s = "+proj=laea" + lon0 + " +lat_0=" + FormatExact(d.latOf1stPt); break;
    case 21: s = "+proj=bonne" + lon0 + " +lat_1=" + FormatExact(d.latOf1stPt); break;
    // A Robinson-like world projection with an exact inverse.
    case 22: s = "+proj=natearth" + lon0; break;
    case 23: s = "+proj=eck4" + lon0; break;
    case 24: s = "+proj=eck6" + lon0; break;
    case 25:
      s = "+proj=omerc +lat_0=" + FormatExact((d.latOf1stPt + d.latOf2ndPt) / 2) + " +lon_1=" +
          FormatExact(d.lonOf1stPt) + " +lat_1=" + FormatExact(d.latOf1stPt) + " +lon_2=" + FormatExact(d.lonOf2ndPt) +
          " +lat_2=" + FormatExact(d.latOf2ndPt) + " +k_0=" + FormatExact(d.centralScaleFactor);
      break;
    case 26: s = "+proj=eqdc" + lat0 + lon0 + std2; break;
    case 27: s = "+proj=gnom" + lon0 + " +lat_0=" + FormatExact(d.latOf1stPt); break;
    case 28: s = "+proj=aeqd" + lon0 + " +lat_0=" + FormatExact(d.latOf1stPt); break;
    default: *problem = "The projection type is not known."; return "";
  }
  // PROJ reads x_0 and y_0 in metres whatever the output unit, so the false offsets are in metres
  // before the map scale.
  return s + " +x_0=" + FormatExact(fe) + " +y_0=" + FormatExact(fn) + ellps;
}

// The whole pipeline, with its problem text when it cannot be made.
std::string Definition(const PROJDATA& d, std::string* problem)
{
  // Convert divides by the scale on the inverse, so zero, negative and non-finite scales are
  // stopped here.
  if (!(d.scale > 0) || !std::isfinite(d.scale)) {
    *problem = "The map scale must be greater than 0.";
    return "";
  }
  std::string step = ProjectionStep(d, problem);
  if (step.empty())
    return "";
  // The projection step works in radians while callers pass degrees, hence the unitconvert step in
  // front. Run backwards, the pipeline gives degrees again.
  return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " + step;
}

PJ_COORD Forward1(PJ* pj, double lon, double lat)
{
  PJ_COORD c = proj_coord(lon, lat, 0, 0);
  return proj_trans(pj, PJ_FWD, c);
}

// Newton steps on the forward projection for one inverted point; the point
// stays as it is when a step cannot be taken.
void RefineInverse(PJ* pj, double x, double y, PROJPOINT& p)
{
  // In degrees, about 0.1 m on the ground: wide enough for the difference of two forward results
  // to stand clear of rounding.
  const double step = 1e-6;
  for (int iteration = 0; iteration < 3; ++iteration) {
    PJ_COORD f = Forward1(pj, p.x, p.y);
    PJ_COORD fx = Forward1(pj, p.x + step, p.y);
    PJ_COORD fy = Forward1(pj, p.x, p.y + step);
    // The four slopes of x and y against longitude and latitude, by forward differences. The
    // two-by-two system for the correction is then solved with its determinant.
    double a = (fx.xy.x - f.xy.x) / step, b = (fy.xy.x - f.xy.x) / step;
    double c = (fx.xy.y - f.xy.y) / step, d = (fy.xy.y - f.xy.y) / step;
    double det = a * d - b * c;
    if (!std::isfinite(det) || det == 0 || !std::isfinite(f.xy.x))
      return;
    double ex = x - f.xy.x, ey = y - f.xy.y;
    double dl = (d * ex - b * ey) / det, dp = (a * ey - c * ex) / det;
    // The starting point is already close, so a correction above a thousandth of a degree means
    // the slopes cannot be relied on here, and the point is kept.
    if (!std::isfinite(dl) || !std::isfinite(dp) || std::fabs(dl) > 1e-3 || std::fabs(dp) > 1e-3)
      return;
    p.x += dl;
    p.y += dp;
    if (std::fabs(dl) < 1e-13 && std::fabs(dp) < 1e-13)
      return;
  }
}

bool Convert(HPROJ h, PROJPOINT* points, int n, PJ_DIRECTION direction)
{
  if (FailThisCall())
    return false;
  // Comes before the check for an empty batch, so an unusable handle is reported even with no
  // points to convert.
  ThreadedPJ::Slot* slot = h ? h->pj.Prepare() : nullptr;
  if (!slot)
    return false;
  if (n <= 0 || !points)
    return true;
  double* xy = &points[0].x;
  double s = h->scale;
  // PROJ works in unscaled metres, so the scale comes off first. With scale 0.001 a stored 500
  // becomes 500000. Points marked DBL_MAX are skipped, because scaling would destroy the mark.
  if (direction == PJ_INV && s != 1.0)
    for (int i = 0; i < n; ++i)
      if (points[i].x != DBL_MAX && points[i].y != DBL_MAX) {
        points[i].x /= s;
        points[i].y /= s;
      }
  std::vector<PROJPOINT> targets;
  // The transform overwrites the points, so the metres that RefineInverse aims for are copied
  // beforehand, after the scale has been removed. Without refinement the copy stays empty and the
  // loop below does nothing.
  if (direction == PJ_INV && h->refineInverse)
    targets.assign(points, points + n);
  int failed = TransformPoints(slot->pj, direction, xy, n);
  for (size_t i = 0; i < targets.size(); ++i)
    if (points[i].x != DBL_MAX)
      RefineInverse(slot->pj, targets[i].x, targets[i].y, points[i]);
  if (direction == PJ_FWD && s != 1.0)
    for (int i = 0; i < n; ++i)
      if (points[i].x != DBL_MAX) {
        points[i].x *= s;
        points[i].y *= s;
      }
  // Points that fail do not make the call false; they set this result, which ProjResult reads.
  slot->result = failed ? 1 : 0;
  return true;
}

}  // namespace

HPROJ ProjCreateProjection(const PROJDATA& data)
{
  std::string problem;
  std::string def = Definition(data, &problem);
  if (def.empty())
    return nullptr;
  auto* h = new ProjHandle(def);
  h->scale = data.scale;
  h->refineInverse = data.type == 20;
  // Asking for the PJ at once means that a definition PROJ refuses gives nullptr here instead of a
  // handle that fails later.
  if (!h->pj.Get()->pj) {
    delete h;
    return nullptr;
  }
  return h;
}

void ProjDeleteProjection(HPROJ h) { delete h; }

bool ProjForward(HPROJ h, PROJPOINT* points, int n) { return Convert(h, points, n, PJ_FWD); }

bool ProjInverse(HPROJ h, PROJPOINT* points, int n) { return Convert(h, points, n, PJ_INV); }

int ProjResult(HPROJ h) { return h ? h->pj.Get()->result : 0; }

void ProjSetMessageHandler(MessageHandler handler) { g_messageHandler = handler; }

void ProjFailAfterCalls(long calls) { g_failAfterCalls.store(calls < 0 ? -1 : calls, std::memory_order_relaxed); }

std::string ProjWellKnownText(const PROJDATA& data, double metresPerUnit)
{
  // The scale is not looked at here; the unit of the system comes from metresPerUnit alone.
  if (data.type < 1 || data.type > 28 || !(metresPerUnit > 0) || !std::isfinite(metresPerUnit))
    return "";
  std::string problem;
  std::string step = ProjectionStep(data, &problem);
  if (step.empty())
    return "";
  const std::string metres = " +units=m";
  // State-plane steps already end in metres, the other types carry no unit. Removing it first
  // leaves exactly one unit term, such as +to_meter=0.3048 for feet.
  if (step.size() >= metres.size() && step.compare(step.size() - metres.size(), metres.size(), metres) == 0)
    step.erase(step.size() - metres.size());
  step += metresPerUnit == 1.0 ? metres : " +to_meter=" + FormatExact(metresPerUnit);
  step += " +no_defs +type=crs";
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  return TakeEsriWellKnownText(ctx, proj_create(ctx, step.c_str()));
}

// Takes ownership of crs and destroys it, so the caller must not use it afterwards. The text is
// copied first because it lives inside the object.
std::string TakeEsriWellKnownText(PJ_CONTEXT* ctx, PJ* crs)
{
  if (!crs)
    return "";
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* text = proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, options);
  std::string wkt = text ? text : "";
  proj_destroy(crs);
  return wkt;
}

// Returns 0 for a usable record, 1 for an unknown type, 2 when no definition can be built and 3
// when PROJ refuses it. A message buffer must hold 256 characters and takes precedence: with one
// given, the handler is not called even if report is set.
int ProjCheckParams(const PROJDATA& data, char* message, bool report)
{
  std::string problem;
  int code = 0;
  if (data.type < 1 || data.type > 28) {
    code = 1;
    problem = "The projection type is not known.";
  } else {
    std::string def = Definition(data, &problem);
    if (def.empty()) {
      code = 2;
    } else {
      PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
      PJ* pj = proj_create(ctx, def.c_str());
      if (!pj) {
        code = 3;
        problem = "The projection parameters are not valid: ";
        problem += proj_context_errno_string(ctx, proj_context_errno(ctx));
        problem += ".";
      } else {
        proj_destroy(pj);
      }
    }
  }
  if (code) {
    if (message)
      std::snprintf(message, 256, "%s", problem.c_str());
    else if (report && g_messageHandler)
      g_messageHandler(problem.c_str());
  } else if (message) {
    message[0] = 0;
  }
  return code;
}

}  // namespace ZORide
