// Projection records from a coordinate system's own description (the
// well-known text of a .prj file, a PROJ string or "EPSG:<code>"), read
// through PROJ.
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zoride/zoride.h"
#include "zoride/zorideInternal.h"

namespace ZORide {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// Owns a PJ of the thread's context.
struct PJDeleter {
  void operator()(PJ* p) const
  {
    if (p)
      proj_destroy(p);
  }
};
using Object = std::unique_ptr<PJ, PJDeleter>;

// The conversion's parameters by EPSG code: angles in degrees, lengths in
// metres, scales as they are.
class Parameters {
 public:
  Parameters(PJ_CONTEXT* ctx, PJ* conversion) : m_ctx(ctx), m_conversion(conversion) {}
  bool Get(int epsg, double* value) const
  {
    const int count = proj_coordoperation_get_param_count(m_ctx, m_conversion);
    const std::string code = std::to_string(epsg);
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      const char* auth = nullptr;
      const char* id = nullptr;
      double v = 0;
      double factor = 0;
      const char* unitCategory = nullptr;
      if (!proj_coordoperation_get_param(m_ctx, m_conversion, i, &name, &auth, &id, &v, nullptr, &factor, nullptr,
                                         nullptr, nullptr, &unitCategory))
        continue;
      if (!id || code != id)
        continue;
      if (unitCategory && std::strcmp(unitCategory, "angular") == 0)
        v = v * factor * kDegPerRad;
      else if (unitCategory && std::strcmp(unitCategory, "linear") == 0)
        v = v * factor;
      *value = v;
      return true;
    }
    return false;
  }
  double Or(int epsg, double fallback) const
  {
    double v = fallback;
    Get(epsg, &v);
    return v;
  }

 private:
  PJ_CONTEXT* m_ctx;
  PJ* m_conversion;
};

bool Near(double a, double b, double tolerance = 1e-9) { return std::fabs(a - b) <= tolerance; }

// The projection part of the record from the conversion's method; false for
// methods the program has no type for.
bool FillProjection(int method, const Parameters& p, PROJDATA* out)
{
  const double fe = p.Or(8806, p.Or(8826, 0));
  const double fn = p.Or(8807, p.Or(8827, 0));
  out->falseEasting = fe;
  out->falseNorthing = fn;
  switch (method) {
    case 9807: {  // transverse Mercator: a UTM zone when it is one
      const double lat0 = p.Or(8801, 0);
      const double lon0 = p.Or(8802, 0);
      const double k = p.Or(8805, 1);
      const int zone = ProjUTMLonToZoneNumber(lon0);
      if (Near(lat0, 0) && Near(k, 0.9996) && Near(fe, 500000, 1e-6) && (Near(fn, 0, 1e-6) || Near(fn, 1e7, 1e-6)) &&
          Near(ProjUTMZoneNumberToLon(zone), lon0)) {
        out->type = 4;
        out->centralLon = lon0;
        out->centralScaleFactor = 0.9996;
        out->south = fn > 0 ? 1 : 0;
        out->falseEasting = 0;  // the zone's own are implied
        out->falseNorthing = 0;
        return true;
      }
      out->type = 17;
      out->centralLat = lat0;
      out->centralLon = lon0;
      out->centralScaleFactor = k;
      return true;
    }
    case 9822:  // Albers equal area
      out->type = 2;
      out->centralLat = p.Or(8821, 0);
      out->centralLon = p.Or(8822, 0);
      out->latOf1stPt = p.Or(8823, 0);
      out->latOf2ndPt = p.Or(8824, 0);
      return true;
    case 9802:  // Lambert conformal conic, two standard parallels
      out->type = 5;
      out->centralLat = p.Or(8821, 0);
      out->centralLon = p.Or(8822, 0);
      out->latOf1stPt = p.Or(8823, 0);
      out->latOf2ndPt = p.Or(8824, 0);
      return true;
    case 9801:  // the one-parallel form, without a scale at the origin
      if (!Near(p.Or(8805, 1), 1))
        return false;
      out->type = 5;
      out->centralLat = out->latOf1stPt = out->latOf2ndPt = p.Or(8801, 0);
      out->centralLon = p.Or(8802, 0);
      return true;
    case 9804:  // Mercator on the equator
      if (!Near(p.Or(8805, 1), 1) || !Near(p.Or(8801, 0), 0))
        return false;
      out->type = 1;
      out->centralLon = p.Or(8802, 0);
      out->centralLat = 0;
      return true;
    case 9805:  // Mercator with a standard parallel
      out->type = 1;
      out->centralLon = p.Or(8802, 0);
      out->centralLat = p.Or(8823, 0);
      return true;
    case 9820:  // Lambert azimuthal equal area
      out->type = 20;
      out->latOf1stPt = p.Or(8801, 0);
      out->centralLon = p.Or(8802, 0);
      return true;
    case 1028:  // equidistant cylindrical
    case 1029:
      out->type = 13;
      out->latOf1stPt = p.Or(8823, 0);
      out->centralLon = p.Or(8802, 0);
      return true;
    case 9806:  // Cassini-Soldner
      out->type = 16;
      out->centralLat = p.Or(8801, 0);
      out->centralLon = p.Or(8802, 0);
      return true;
    default:
      return false;
  }
}

// The program's datum of a geodetic system: NAD83, NAD27 and WGS 84 by their
// EPSG datums, others through the table's geographic systems.
int DatumOf(PJ_CONTEXT* ctx, PJ* geodetic)
{
  Object datum(proj_crs_get_datum_forced(ctx, geodetic));
  if (datum) {
    const char* auth = proj_get_id_auth_name(datum.get(), 0);
    const char* code = proj_get_id_code(datum.get(), 0);
    if (auth && code && std::strcmp(auth, "EPSG") == 0) {
      const int c = std::atoi(code);
      if (c == 6326)
        return DATUM_WGS84;
      if (c == 6269)
        return DATUM_NAD83;
      if (c == 6267)
        return DATUM_NAD27;
    }
    if (const char* name = proj_get_name(datum.get())) {
      const std::string n = name;
      if (n == "World Geodetic System 1984" || n == "D_WGS_1984" || n == "WGS_1984")
        return DATUM_WGS84;
      if (n == "North American Datum 1983" || n == "D_North_American_1983")
        return DATUM_NAD83;
      if (n == "North American Datum 1927" || n == "D_North_American_1927")
        return DATUM_NAD27;
    }
  }
  // the geographic system's own code, or the best match PROJ finds for it
  int epsg = 0;
  const char* auth = proj_get_id_auth_name(geodetic, 0);
  const char* code = proj_get_id_code(geodetic, 0);
  if (auth && code && std::strcmp(auth, "EPSG") == 0) {
    epsg = std::atoi(code);
  } else {
    int* confidence = nullptr;
    if (PJ_OBJ_LIST* found = proj_identify(ctx, geodetic, "EPSG", nullptr, &confidence)) {
      if (proj_list_get_count(found) > 0 && confidence && confidence[0] >= 70) {
        Object best(proj_list_get(ctx, found, 0));
        if (const char* c = best ? proj_get_id_code(best.get(), 0) : nullptr)
          epsg = std::atoi(c);
      }
      proj_int_list_destroy(confidence);
      proj_list_destroy(found);
    }
  }
  if (epsg > 0)
    for (int d = 1; d <= kDatumCount; ++d)
      if (DatEpsgGeographic(d) == epsg)
        return d;
  return -1;
}

}  // namespace

bool ProjFromDefinition(const char* definition, PROJDATA* out, DatumType* datum)
{
  if (!definition || !*definition || !out)
    return false;
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  Object crs(proj_create(ctx, definition));
  if (!crs)
    return false;
  PJ* projected = crs.get();
  Object source;
  if (proj_get_type(projected) == PJ_TYPE_BOUND_CRS) {
    source.reset(proj_get_source_crs(ctx, projected));
    if (!source)
      return false;
    projected = source.get();
  }
  if (proj_get_type(projected) != PJ_TYPE_PROJECTED_CRS)
    return false;
  Object conversion(proj_crs_get_coordoperation(ctx, projected));
  if (!conversion)
    return false;
  const char* methodCode = nullptr;
  const char* methodAuth = nullptr;
  if (!proj_coordoperation_get_method_info(ctx, conversion.get(), nullptr, &methodAuth, &methodCode) || !methodCode)
    return false;
  const int method = methodAuth && std::strcmp(methodAuth, "EPSG") == 0 ? std::atoi(methodCode) : 0;

  PROJDATA d;
  std::memset(&d, 0, sizeof d);
  d.scale = 1;
  d.centralScaleFactor = 1;
  if (!FillProjection(method, Parameters(ctx, conversion.get()), &d))
    return false;

  // map units per metre, from the first axis
  Object cs(proj_crs_get_coordinate_system(ctx, projected));
  double toMetres = 1;
  if (cs && proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &toMetres, nullptr, nullptr,
                                  nullptr) &&
      toMetres > 0)
    d.scale = 1 / toMetres;

  Object geodetic(proj_crs_get_geodetic_crs(ctx, projected));
  if (!geodetic)
    return false;
  Object ellipsoid(proj_get_ellipsoid(ctx, geodetic.get()));
  double a = 0, b = 0, inverseFlattening = 0;
  int computed = 0;
  if (!ellipsoid || !proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &a, &b, &computed, &inverseFlattening))
    return false;
  const double f = inverseFlattening > 0 ? 1 / inverseFlattening : 0;
  d.ellipsoid = MatchEllipsoid(a, f);
  d.majorRadius = a;
  d.flattening = f;
  int code = DatumOf(ctx, geodetic.get());
  if (code < 0)
    code = DATUM_WGS84;  // a datum the table does not name counts as WGS 84
  *out = d;
  if (datum)
    *datum = code;
  return true;
}

}  // namespace ZORide
