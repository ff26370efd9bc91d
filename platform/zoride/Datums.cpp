// Datums: each code's shift to WGS 84 is its EPSG Helmert transformation in
// proj.db; a datum conversion is a PROJ pipeline through geocentric
// coordinates (source to WGS 84, WGS 84 to destination).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "zoride/zoride.h"
#include "zoride/zorideInternal.h"

namespace ZORide {

// What an HDATUM points to: one finished pipeline, with the outcome of the last conversion kept in
// its slot.
struct DatumHandle {
  explicit DatumHandle(std::string definition) : pj(std::move(definition)) {}
  ThreadedPJ pj;
};

namespace {

// One remembered lookup; tried with ok false means the database gave no usable answer, and it is
// not asked again.
struct CachedDatum {
  bool tried = false;
  bool ok = false;
  DATUM2WGS84 params{};
};

std::mutex g_cacheLock;
// Indexed directly by datum code, so entry 0 stays unused. Access is under g_cacheLock.
CachedDatum g_cache[kDatumCount + 1];

void SetEllipsoid(DATUM2WGS84* p, double a, double f)
{
  p->majorRadius = a;
  p->flattening = f;
  p->ellipsoid = MatchEllipsoid(a, f);
}

// Fills the record from the EPSG entries of the code. WGS 84 needs no lookup: it is its own
// target, with zero shifts. On false the record may be partly filled and must not be used.
bool LoadFromDatabase(DatumType code, DATUM2WGS84* p)
{
  std::memset(p, 0, sizeof *p);
  p->scaleFactor = 0.0;
  if (code == DATUM_WGS84) {
    p->method = 3;
    SetEllipsoid(p, EllipsoidRadius(47), EllipsoidFlattening(47));
    return true;
  }
  int geographic = DatEpsgGeographic(code);
  int transformation = DatEpsgTransformation(code);
  if (!geographic || !transformation)
    return false;
  // PROJ contexts must not be used by two threads at once, so the thread's own is taken. Only
  // plain numbers go into the record, which lets the cached result serve other threads.
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  std::string g = std::to_string(geographic);
  std::string t = std::to_string(transformation);
  PJ* crs = proj_create_from_database(ctx, "EPSG", g.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
  PJ* op = proj_create_from_database(ctx, "EPSG", t.c_str(), PJ_CATEGORY_COORDINATE_OPERATION, 0,
                                     nullptr);
  bool ok = false;
  double v[7] = {};
  // Fails when the operation cannot be expressed as three or seven Helmert parameters; the datum
  // then counts as unavailable.
  if (crs && op && proj_coordoperation_get_towgs84_values(ctx, op, v, 7, 0)) {
    PJ* ell = proj_get_ellipsoid(ctx, crs);
    double a = 0, b = 0, invf = 0;
    int computed = 0;
    if (ell && proj_ellipsoid_get_parameters(ctx, ell, &a, &b, &computed, &invf)) {
      // A sphere has no inverse flattening and is reported as 0, which becomes flattening 0 here
      // instead of a division by zero.
      SetEllipsoid(p, a, invf > 0 ? 1 / invf : 0.0);
      ok = true;
    }
    if (ell)
      proj_destroy(ell);
    PJ* pm = proj_get_prime_meridian(ctx, crs);
    double lon = 0, toRad = 0;
    // Converts the meridian's own unit to degrees through radians: 10 grads times pi / 200 times
    // 180 / pi is 9 degrees.
    if (pm && proj_prime_meridian_get_parameters(ctx, pm, &lon, &toRad, nullptr))
      p->pmShift = lon * toRad * 180.0 / M_PI;
    if (pm)
      proj_destroy(pm);
  }
  if (op)
    proj_destroy(op);
  if (crs)
    proj_destroy(crs);
  if (!ok)
    return false;
  p->deltaX = v[0];
  p->deltaY = v[1];
  p->deltaZ = v[2];
  // A scale change alone also needs the seven-parameter method 2. For example, {-87, -98, -121, 0,
  // 0, 0, 0} gives method 3, translation only.
  bool rotated = v[3] != 0 || v[4] != 0 || v[5] != 0 || v[6] != 0;
  p->method = rotated ? 2 : 3;
  if (rotated) {
    p->xRotation = v[3];
    p->yRotation = v[4];
    p->zRotation = v[5];
    p->scaleFactor = v[6];
  }
  return true;
}

// The cartesian step of a side.
std::string Cart(const DATUM2WGS84& p)
{
  double a = p.majorRadius;
  double f = p.flattening;
  // A known ellipsoid number takes precedence over the radius and flattening in the record; those
  // count only when the number is 0.
  if (p.ellipsoid != 0)
    EllipsoidInfo(p.ellipsoid, nullptr, &a, &f);
  // Written as negated comparisons so that NaN is refused as well.
  if (!(a > 0) || !(f >= 0 && f < 1))
    return "";
  return "+proj=cart +a=" + FormatExact(a) + (f == 0 ? " +b=" + FormatExact(a) : " +f=" + FormatExact(f));
}

// The Helmert step from the side's datum to WGS 84; empty for method 0.
std::string Helmert(const DATUM2WGS84& p)
{
  if (p.method != 2 && p.method != 3)
    return "";
  std::string s = "+proj=helmert +x=" + FormatExact(p.deltaX) + " +y=" + FormatExact(p.deltaY) + " +z=" + FormatExact(p.deltaZ);
  // Rotations are in arc seconds and scale in parts per million, as both the database call and
  // PROJ's helmert step use them. The convention must be named because the opposite one reverses
  // the rotation signs.
  if (p.method == 2)
    s += " +rx=" + FormatExact(p.xRotation) + " +ry=" + FormatExact(p.yRotation) + " +rz=" + FormatExact(p.zRotation) +
         " +s=" + FormatExact(p.scaleFactor) + " +convention=position_vector";
  return s;
}

// Only DATUM_USER reads the caller's own parameters; for other codes they are ignored in favour of
// the table's.
bool Resolve(DatumType code, const DATUM2WGS84& own, DATUM2WGS84* out)
{
  if (code == DATUM_USER) {
    *out = own;
    return true;
  }
  return DatGetDatumParams(code, out);
}

}  // namespace

bool DatGetDatumParams(DatumType code, DATUM2WGS84* params)
{
  if (code < 1 || code > kDatumCount || !params)
    return false;
  // Held during the database lookup too, so two threads asking for the same new datum load it
  // once.
  std::lock_guard<std::mutex> guard(g_cacheLock);
  CachedDatum& c = g_cache[code];
  if (!c.tried) {
    c.tried = true;
    c.ok = LoadFromDatabase(code, &c.params);
  }
  if (!c.ok)
    return false;
  // The role belongs to the caller's record, not to the datum, so it survives the copy.
  uint8_t role = params->role;
  *params = c.params;
  params->role = role;
  return true;
}

std::string DatGeographicWellKnownText(DatumType code)
{
  const int geographic = DatEpsgGeographic(code);
  if (!geographic)
    return "";
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  const std::string g = std::to_string(geographic);
  return TakeEsriWellKnownText(ctx, proj_create_from_database(ctx, "EPSG", g.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
}

// Builds the chain source degrees, geocentric, WGS 84, geocentric, destination degrees. Null when
// a datum or ellipsoid is unusable or PROJ rejects the pipeline; otherwise the caller releases the
// handle with DatDeleteDatum.
HDATUM DatCreateDatum(const DATUMXFORM& xform)
{
  DATUM2WGS84 src{};
  DATUM2WGS84 dst{};
  if (!Resolve(xform.sourceDatum, xform.source, &src) || !Resolve(xform.destDatum, xform.dest, &dst))
    return nullptr;
  std::string srcCart = Cart(src);
  std::string dstCart = Cart(dst);
  if (srcCart.empty() || dstCart.empty())
    return nullptr;
  std::string def = "+proj=pipeline";
  // Moves longitudes to Greenwich while they are still in degrees, the unit of pmShift; the last
  // step undoes this for the destination's meridian.
  if (src.pmShift != 0)
    def += " +step +proj=affine +xoff=" + FormatExact(src.pmShift);
  def += " +step +proj=unitconvert +xy_in=deg +xy_out=rad";
  def += " +step " + srcCart;
  std::string h = Helmert(src);
  if (!h.empty())
    def += " +step " + h;
  h = Helmert(dst);
  // The destination's parameters also lead to WGS 84, so the step runs inverted to come back from
  // it.
  if (!h.empty())
    def += " +step +inv " + h;
  def += " +step +inv " + dstCart;
  def += " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
  if (dst.pmShift != 0)
    def += " +step +proj=affine +xoff=" + FormatExact(-dst.pmShift);
  auto* handle = new DatumHandle(def);
  // Builds the pipeline now, so that a bad definition fails here and not at the first conversion.
  if (!handle->pj.Get()->pj) {
    delete handle;
    return nullptr;
  }
  return handle;
}

// Converts the points in place. True means the conversion ran, not that every point succeeded;
// DatHadUnplottables tells that afterwards.
bool DatConvertDatum(HDATUM h, DATUMPOINT* points, int n)
{
  ThreadedPJ::Slot* slot = h ? h->pj.Prepare() : nullptr;
  if (!slot)
    return false;
  if (n <= 0 || !points)
    return true;
  // Latitudes beyond 90 degrees, or NaN, turn the whole point into the DBL_MAX marker before PROJ
  // sees it. Points already marked are left alone.
  for (int i = 0; i < n; ++i)
    if (points[i].y != DBL_MAX && !(std::fabs(points[i].y) <= 90.0))
      points[i] = {DBL_MAX, DBL_MAX};
  slot->result = TransformPoints(slot->pj, PJ_FWD, &points[0].x, n) ? 1 : 0;
  return true;
}

bool DatHadUnplottables(HDATUM h) { return h && h->pj.Get()->result != 0; }

void DatDeleteDatum(HDATUM h) { delete h; }

}  // namespace ZORide
