/*
 * Turns points between longitude/latitude and map units through a projection library, and keeps,
 * stores, compares and sets up the parameters this needs. A conversion runs an inverse, a datum
 * shift and a forward step, each only where it applies, and every step rewrites the caller's
 * points in place. The library handle is built from params on first use and then kept. Code that
 * edits params directly after that must call CreateHandle, or conversions go on with the old
 * values; assigning a CProjection drops the handle by itself. Results below 1 stop a chain of
 * steps.
 */
#include "projection/Projection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "afx/Archive.h"
#include "core/Messages.h"
#include "geom/Rect.h"
#include "projection/DatumConverter.h"

using namespace ZORide;

// ---------------------------------------------------------------------------
// Library records

namespace {

// The record and its library form name their fields alike: one copy serves
// both directions.
template <class To, class From>
void CopyProjectionFields(To& to, const From& from)
{
  // Fields are matched by name, so the two records may differ in layout and field types. A new
  // parameter has to be added here, in both stream operators and in ProjectionPartEqual, or it is
  // lost on the way or ignored in comparisons.
  to.type = from.type;
  to.scale = from.scale;
  to.falseEasting = from.falseEasting;
  to.falseNorthing = from.falseNorthing;
  to.centralLat = from.centralLat;
  to.centralLon = from.centralLon;
  to.latOf1stPt = from.latOf1stPt;
  to.latOf2ndPt = from.latOf2ndPt;
  to.reserved1 = from.reserved1;
  to.lonOf1stPt = from.lonOf1stPt;
  to.lonOf2ndPt = from.lonOf2ndPt;
  to.reserved2 = from.reserved2;
  to.centralScaleFactor = from.centralScaleFactor;
  to.south = from.south;
  to.stateZone = from.stateZone;
  to.useAzimuthalForm = from.useAzimuthalForm;
  to.azimuthDegrees = from.azimuthDegrees;
  to.cartesianCoord = from.cartesianCoord;
  to.applyOffset = from.applyOffset;
  to.ellipsoid = from.ellipsoid;
  to.majorRadius = from.majorRadius;
  to.flattening = from.flattening;
}

template <class To, class From>
void CopyDatumFields(To& to, const From& from)
{
  to.method = from.method;
  to.role = from.role;
  to.ellipsoid = from.ellipsoid;
  to.pmShift = from.pmShift;
  to.deltaX = from.deltaX;
  to.deltaY = from.deltaY;
  to.deltaZ = from.deltaZ;
  to.xRotation = from.xRotation;
  to.yRotation = from.yRotation;
  to.zRotation = from.zRotation;
  to.scaleFactor = from.scaleFactor;
  to.majorRadius = from.majorRadius;
  to.flattening = from.flattening;
}

}  // namespace

void ProjectionParams::ToLibraryRecord(PROJDATA* out) const
{
  // The copy only assigns named fields; clearing first gives padding and any other member of the
  // library record a fixed zero value.
  std::memset(out, 0, sizeof *out);
  CopyProjectionFields(*out, *this);
}

void ProjectionParams::FromLibraryRecord(const PROJDATA& in) { CopyProjectionFields(*this, in); }

void DatumParamsToLibrary(const DatumParams& in, DATUM2WGS84* out)
{
  std::memset(out, 0, sizeof *out);
  CopyDatumFields(*out, in);
}

void DatumParamsFromLibrary(const DATUM2WGS84& in, DatumParams* out) { CopyDatumFields(*out, in); }

// ---------------------------------------------------------------------------
// CProjection

CProjection::CProjection() { SetDefaultProjectionParams(this); }

// The handle is not copied: each object owns and deletes its own, and the copy makes one when it
// first converts. The mutex and the atomic cannot be copied either, which is why the members are
// listed by hand.
CProjection::CProjection(const CProjection& other)
    : params(other.params), datumType(other.datumType), datum(other.datum), storedReserved(other.storedReserved)
{
}

CProjection& CProjection::operator=(const CProjection& other)
{
  // Self-assignment keeps the handle. Otherwise the old one must go, since it was built from the
  // parameters about to be replaced; the next conversion builds another.
  if (this != &other) {
    DeleteHandle();
    params = other.params;
    datumType = other.datumType;
    datum = other.datum;
    storedReserved = other.storedReserved;
  }
  return *this;
}

CProjection::~CProjection() { DeleteHandle(); }

// EnsureHandle gives out the pointer and then holds no lock, so no other thread may be converting
// with this object while its handle is deleted. Calling this without a handle does nothing.
void CProjection::DeleteHandle()
{
  std::lock_guard<std::mutex> guard(m_handleLock);
  if (HPROJ h = m_handle.exchange(nullptr))
    ProjDeleteProjection(h);
}

HPROJ CProjection::EnsureHandle() const
{
  // The handle is checked once without the lock, so the usual call costs one atomic load, and
  // again under the lock, because another thread may have made it while this one waited. The
  // acquire load pairs with the release store below, so a thread that sees the pointer also sees
  // what was written before it.
  if (HPROJ h = m_handle.load(std::memory_order_acquire))
    return h;
  // Types -1 and 0 never get a handle, so Forward and Inverse return -1 for them; callers test
  // IsProjected first.
  if (!IsProjected())
    return nullptr;
  std::lock_guard<std::mutex> guard(m_handleLock);
  if (HPROJ h = m_handle.load())
    return h;
  PROJDATA d;
  params.ToLibraryRecord(&d);
  HPROJ h = ProjCreateProjection(d);
  // A null from a failed creation is stored as well, which leaves the state as it was, and the
  // next call tries again.
  m_handle.store(h, std::memory_order_release);
  return h;
}

void CProjection::GetEllipsoid(double* radius, double* flattening) const
{
  // The record's own values are the starting point and stay in force for kEllipsoidUser; for other
  // codes the library is asked by code, so the record's radius and flattening need not be in step
  // with it.
  double a = params.majorRadius, f = params.flattening;
  if (params.ellipsoid != kEllipsoidUser)
    EllipsoidInfo(params.ellipsoid, nullptr, &a, &f);
  *radius = a;
  *flattening = f;
}

bool CProjection::CreateHandle()
{
  // Without this, EnsureHandle would find the existing handle and return it, and edited parameters
  // would not take effect.
  DeleteHandle();
  return EnsureHandle() != nullptr;
}

int CProjection::Forward(PROJPOINT* points, int n) const
{
  HPROJ h = EnsureHandle();
  if (!h)
    return -1;
  // The caller's latitudes and longitudes are nudged before the library sees them, so the input is
  // altered even when the call then fails.
  AdjustForForward(params, points, n);
  if (!ProjForward(h, points, n))
    return -1;
  // The library call can succeed while single points fail; a ProjResult of 1 reports that and
  // becomes 0 here, other values become 1.
  return ProjResult(h) == 1 ? 0 : 1;
}

int CProjection::Inverse(PROJPOINT* points, int n) const
{
  HPROJ h = EnsureHandle();
  if (!h)
    return -1;
  if (!ProjInverse(h, points, n))
    return -1;
  return ProjResult(h) == 1 ? 0 : 1;
}

bool CProjection::LoadDatum(int code)
{
  if (code == DATUM_USER)
    return false;
  DATUM2WGS84 d;
  std::memset(&d, 0, sizeof d);
  // The whole record is copied back over datum below, so the present role is put in first to carry
  // it through the lookup. On failure datum stays as it was. The method does not set datumType;
  // callers such as SetStatePlaneZoneParams do that themselves.
  d.role = datum.role;
  if (!DatGetDatumParams(code, &d))
    return false;
  DatumParamsFromLibrary(d, &datum);
  return true;
}

void CProjection::GetLibraryDatum(DATUM2WGS84* out) const { DatumParamsToLibrary(datum, out); }

// ---------------------------------------------------------------------------
// Stored form

CArchive& operator<<(CArchive& ar, const CProjection& p)
{
  const ProjectionParams& q = p.params;
  // Casts fix the width of each item, and the order here must match operator>> exactly. The sizes
  // add up to 4 + 96 for type and doubles, 36 up to flattening, 4 for datumType, 9 up to the datum
  // ellipsoid, 80 for its doubles and 4 at the end: 233 bytes.
  ar << static_cast<int>(q.type);
  for (double v : {q.scale, q.falseEasting, q.falseNorthing, q.centralLat, q.centralLon, q.latOf1stPt,
                   q.latOf2ndPt, q.reserved1, q.lonOf1stPt, q.lonOf2ndPt, q.reserved2, q.centralScaleFactor})
    ar << v;
  ar << q.south << static_cast<int>(q.stateZone) << q.useAzimuthalForm << q.azimuthDegrees << q.cartesianCoord
     << q.applyOffset << static_cast<int>(q.ellipsoid) << q.majorRadius << q.flattening;
  ar << static_cast<int>(p.datumType);
  const DatumParams& d = p.datum;
  ar << static_cast<int>(d.method) << static_cast<BYTE>(d.role ? 1 : 0) << static_cast<int>(d.ellipsoid);
  for (double v : {d.majorRadius, d.flattening, d.pmShift, d.deltaX, d.deltaY, d.deltaZ, d.xRotation,
                   d.yRotation, d.zRotation, d.scaleFactor})
    ar << v;
  ar << static_cast<int>(p.storedReserved);
  return ar;
}

CArchive& operator>>(CArchive& ar, CProjection& p)
{
  // Reading goes into a copy, so an exception from the archive halfway leaves p with its old
  // values and its handle.
  CProjection r(p);
  ProjectionParams& q = r.params;
  int i = 0;
  ar >> i;
  q.type = i;
  for (double* v : {&q.scale, &q.falseEasting, &q.falseNorthing, &q.centralLat, &q.centralLon, &q.latOf1stPt,
                    &q.latOf2ndPt, &q.reserved1, &q.lonOf1stPt, &q.lonOf2ndPt, &q.reserved2,
                    &q.centralScaleFactor})
    ar >> *v;
  ar >> q.south >> i;
  q.stateZone = i;
  ar >> q.useAzimuthalForm >> q.azimuthDegrees >> q.cartesianCoord >> q.applyOffset >> i;
  q.ellipsoid = i;
  ar >> q.majorRadius >> q.flattening >> i;
  r.datumType = i;
  DatumParams& d = r.datum;
  BYTE role = 0;
  ar >> i >> role;
  d.method = i;
  // Any nonzero byte becomes 1, so role holds just 0 or 1, as DatumPartEqual compares it directly.
  d.role = role ? 1 : 0;
  ar >> i;
  d.ellipsoid = i;
  for (double* v : {&d.majorRadius, &d.flattening, &d.pmShift, &d.deltaX, &d.deltaY, &d.deltaZ, &d.xRotation,
                    &d.yRotation, &d.zRotation, &d.scaleFactor})
    ar >> *v;
  ar >> i;
  r.storedReserved = i;
  // Only a complete record replaces the projection (and its handle).
  p = r;
  return ar;
}

// ---------------------------------------------------------------------------
// Defaults and helpers

void SetDefaultProjectionParams(CProjection* projection)
{
  ProjectionParams& p = projection->params;
  // Resetting the whole record first clears what an earlier type left behind, such as zone, false
  // origin or flags. The handle is not touched, so a projection that has already converted needs
  // CreateHandle afterwards.
  p = ProjectionParams();
  p.type = kProjUnknown;
  p.centralLat = 21.8958;
  p.centralLon = -95.5;
  p.latOf1stPt = 29.5;
  p.latOf2ndPt = 45.5;
  p.azimuthDegrees = 1;
  projection->datumType = DATUM_WGS84;
  DatumParams& d = projection->datum;
  d = DatumParams();
  d.method = 3;
  d.role = 0;
  d.ellipsoid = kEllipsoidWGS84;
  d.majorRadius = EllipsoidRadius(kEllipsoidWGS84);
  d.flattening = EllipsoidFlattening(kEllipsoidWGS84);
  d.scaleFactor = 1;
}

// The constructor leaves both entries at type -1, where conversions return -1, until the two
// functions below give them a type.
CProjection g_defaultProjections[2];

void InitAlbersMetreProjection(CProjection* projection)
{
  // The defaults leave scale at 1 map unit per metre, which is what makes the output metres; only
  // the type and the origin differ from them.
  SetDefaultProjectionParams(projection);
  projection->params.type = kProjAlbers;
  projection->params.centralLat = 22;
  projection->params.centralLon = -95;
  projection->params.latOf1stPt = 29.5;
  projection->params.latOf2ndPt = 45.5;
}

void InitEquidistantMetreProjection(CProjection* projection)
{
  SetDefaultProjectionParams(projection);
  projection->params.type = kProjEquidistantCylindrical;
  projection->params.centralLon = 0;
  projection->params.latOf1stPt = 0;
}

void AdjustForForward(const ProjectionParams& p, PROJPOINT* points, int n)
{
  auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
  for (int i = 0; i < n; ++i) {
    PROJPOINT& q = points[i];
    // DBL_MAX marks a point that an earlier step could not convert. Clamping would hide that: for
    // type 1 a y of DBL_MAX would become 89.9999 and pass as a real latitude.
    if (q.x == DBL_MAX || q.y == DBL_MAX)
      continue;
    switch (p.type) {
      case 1: q.y = clamp(q.y, -89.9999, 89.9999); break;
      case 5: q.y = clamp(q.y, -85, 89); break;
      case 6:
        q.y = clamp(q.y, -89.9999, 89.9999);
        // Latitudes within 0.0001 degree of the equator all move to the north side, so -0.00005
        // becomes 0.0001.
        if (std::fabs(q.y) < 0.0001)
          q.y = 0.0001;
        break;
      case 8:
        if (std::fabs(q.y) < 0.0001)
          q.y = 0.0001;
        break;
      case 15:
        // Both the central meridian and the equator are avoided, each by 0.0001 degree to the
        // positive side.
        if (std::fabs(q.x - p.centralLon) < 0.0001)
          q.x = p.centralLon + 0.0001;
        if (std::fabs(q.y) < 0.0001)
          q.y = 0.0001;
        break;
      case 20:
        if (q.y == -p.latOf1stPt) {
          double c = std::fabs(q.x - p.centralLon) - 180;
          if (std::fabs(c) < 0.0001)
            q.x = c < 0 ? p.centralLon - 180 - 0.0001 : p.centralLon - 180 + 0.0001;
        }
        break;
      case 28:
        // This concerns the point opposite the centre. With centralLon -100 and latOf1stPt 40 that
        // is longitude 80, latitude -40: d is 0 and x becomes 79.995. The latitude test is exact,
        // so a point at -39.999 is left alone.
        if (q.y == -p.latOf1stPt) {
          double d = (p.centralLon + 180) - q.x;
          if (std::fabs(d) < 0.005)
            q.x = d < 0 ? p.centralLon + 180 + 0.005 : p.centralLon + 180 - 0.005;
        }
        break;
      default: break;
    }
  }
}

namespace {

// In degrees 1e-8 is about a millimetre on the ground, enough to absorb rounding. Flattening is
// itself only about 0.003, so it gets the tighter limit of EqF: 1e-12 changes the polar radius by
// about 6 micrometres.
bool Eq(double a, double b) { return std::fabs(a - b) <= 1e-8; }
bool EqF(double a, double b) { return std::fabs(a - b) <= 1e-12; }

// Only the parameters that the type uses are compared, so leftovers from another type do not make
// two equal systems differ. For types -1 and 0 not even the ellipsoid counts here.
bool ProjectionPartEqual(const ProjectionParams& a, const ProjectionParams& b)
{
  if (a.type != b.type)
    return false;
  int t = a.type;
  if (t == -1 || t == 0)
    return true;
  // The zone stands for the origin, parallels and ellipsoid of these types, so zone and map unit
  // are enough.
  if (t == 9 || t == 10)
    return a.stateZone == b.stateZone && Eq(a.scale, b.scale);
  bool own = true;
  switch (t) {
    case 1: case 7: case 11: case 16:
      own = Eq(a.centralLon, b.centralLon) && Eq(a.centralLat, b.centralLat);
      break;
    case 2: case 5: case 26:
      own = Eq(a.centralLon, b.centralLon) && Eq(a.centralLat, b.centralLat) && Eq(a.latOf1stPt, b.latOf1stPt) &&
            Eq(a.latOf2ndPt, b.latOf2ndPt);
      break;
    case 3: case 8: case 15: case 19: case 22: case 23: case 24:
      own = Eq(a.centralLon, b.centralLon);
      break;
    case 4:
      own = Eq(a.centralLon, b.centralLon) && a.south == b.south;
      break;
    case 6: case 17: case 18:
      own = Eq(a.centralLon, b.centralLon) && Eq(a.centralLat, b.centralLat) &&
            Eq(a.centralScaleFactor, b.centralScaleFactor);
      break;
    case 13: case 20: case 21: case 27: case 28:
      own = Eq(a.centralLon, b.centralLon) && Eq(a.latOf1stPt, b.latOf1stPt);
      break;
    case 14:
      break;
    case 25:
      own = Eq(a.lonOf1stPt, b.lonOf1stPt) && Eq(a.latOf1stPt, b.latOf1stPt) && Eq(a.lonOf2ndPt, b.lonOf2ndPt) &&
            Eq(a.latOf2ndPt, b.latOf2ndPt) && Eq(a.centralScaleFactor, b.centralScaleFactor);
      break;
    case 12:
      // The longitude of the first point serves both forms of this type, so it is compared before
      // the split; the rest depends on whether the azimuth form or the two-point form is in use.
      own = a.useAzimuthalForm == b.useAzimuthalForm && Eq(a.centralScaleFactor, b.centralScaleFactor) &&
            Eq(a.lonOf1stPt, b.lonOf1stPt);
      if (own && a.useAzimuthalForm)
        own = Eq(a.centralLat, b.centralLat) && Eq(a.azimuthDegrees, b.azimuthDegrees) &&
              a.cartesianCoord == b.cartesianCoord && a.applyOffset == b.applyOffset;
      else if (own)
        own = Eq(a.latOf1stPt, b.latOf1stPt) && Eq(a.lonOf2ndPt, b.lonOf2ndPt) && Eq(a.latOf2ndPt, b.latOf2ndPt);
      break;
    default:
      break;
  }
  if (!own)
    return false;
  if (!Eq(a.falseEasting, b.falseEasting) || !Eq(a.falseNorthing, b.falseNorthing) || !Eq(a.scale, b.scale) ||
      a.ellipsoid != b.ellipsoid)
    return false;
  // Radius and flattening count only for a user ellipsoid; otherwise the equal code already
  // settles them.
  if (a.ellipsoid == kEllipsoidUser)
    return Eq(a.majorRadius, b.majorRadius) && EqF(a.flattening, b.flattening);
  return true;
}

bool DatumPartEqual(const CProjection& a, const CProjection& b)
{
  const DatumParams& x = a.datum;
  const DatumParams& y = b.datum;
  if (a.datumType != b.datumType || x.method != y.method || x.role != y.role)
    return false;
  // Only methods 2 and 3 use the shift values, so for the others equal code, method and role
  // suffice. Rotations and scale factor belong to method 2 alone and are compared last.
  if (x.method != 2 && x.method != 3)
    return true;
  if (x.ellipsoid != y.ellipsoid || !Eq(x.deltaX, y.deltaX) || !Eq(x.deltaY, y.deltaY) || !Eq(x.deltaZ, y.deltaZ) ||
      !Eq(x.pmShift, y.pmShift))
    return false;
  if (x.ellipsoid == kEllipsoidUser && (!Eq(x.majorRadius, y.majorRadius) || !EqF(x.flattening, y.flattening)))
    return false;
  if (x.method == 2)
    return Eq(x.xRotation, y.xRotation) && Eq(x.yRotation, y.yRotation) && Eq(x.zRotation, y.zRotation) &&
           Eq(x.scaleFactor, y.scaleFactor);
  return true;
}

}  // namespace

bool ProjectionParamsEqual(const CProjection& a, const CProjection& b)
{
  if (!ProjectionPartEqual(a.params, b.params))
    return false;
  // The state-plane types fix their datum; UTM's datum is the user's choice
  // and is compared like every other type's.
  int t = a.params.type;
  // Both types are known to be equal at this point, so testing the first is enough. Type 0 goes on
  // to the datum comparison.
  if (t == -1 || t == 9 || t == 10)
    return true;
  return DatumPartEqual(a, b);
}

void SetUTMZoneParams(CProjection* projection, int zone)
{
  // One number carries zone and hemisphere: 75 is zone 15 south, so south becomes 1, and the full
  // number goes to the library for the central meridian. The type is left to the caller.
  if (zone < 1 || zone > 120)
    zone = 1;
  ProjectionParams& p = projection->params;
  p.centralLon = ProjUTMZoneNumberToLon(zone);
  p.centralScaleFactor = 0.9996;
  p.south = zone > 60 ? 1 : 0;
  p.scale = 1;
  p.centralLat = 0;
  p.falseEasting = 0;
  p.falseNorthing = 0;
}

void SetStatePlaneZoneParams(CProjection* projection, int zone)
{
  if (zone < 0 || zone > 141)
    zone = 0;
  ProjectionParams& p = projection->params;
  p.stateZone = zone;
  // A unit that is already chosen survives a change of zone; only an unset 0 is replaced.
  if (p.scale == 0)
    p.scale = 1;
  p.falseEasting = 0;
  p.falseNorthing = 0;
  p.ellipsoid = kEllipsoidClarke1866;
  p.majorRadius = EllipsoidRadius(kEllipsoidClarke1866);
  p.flattening = EllipsoidFlattening(kEllipsoidClarke1866);
  // The datum follows from the type, so the caller must set params.type before calling; with
  // another type the datum stays as it is.
  if (p.type == kProjStatePlane27) {
    projection->datumType = DATUM_NAD27;
    projection->LoadDatum(DATUM_NAD27);
  } else if (p.type == kProjStatePlane83) {
    projection->datumType = DATUM_NAD83;
    projection->LoadDatum(DATUM_NAD83);
  }
}

// Depends on the type number alone; a type not listed, -1 and 0 included, gives false.
bool IsFillLimitedProjection(int type)
{
  switch (type) {
    case 4: case 6: case 7: case 9: case 10: case 12: case 16: case 17: case 18: case 20: case 25: case 27:
    case 28:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Conversions

int ProjectPoints(const CProjection& projection, bool toGeographic, CDatumConverter* datum, PROJPOINT* points, int n)
{
  // Stays 1 when no step applies, as for a geographic system without a datum converter. The
  // converter's direction must suit toGeographic, since it runs after the inverse or before the
  // forward step.
  int result = 1;
  bool projected = projection.IsProjected();
  if (projected && toGeographic) {
    result = projection.Inverse(points, n);
    // A result of 0 also ends the work, so after a partly failed inverse the good points are
    // longitude/latitude but not yet shifted.
    if (result < 1)
      return result;
  }
  if (datum) {
    result = datum->Convert(points, n);
    if (result < 1)
      return result;
  }
  if (projected && !toGeographic)
    return projection.Forward(points, n);
  return result;
}

namespace {

// No points leave the rectangle in its empty state. DBL_MAX is not skipped and would stretch it,
// so TransformExtent comes here only after each step that ran has returned 1.
void Bounds(const PROJPOINT* points, int n, GRECT* r)
{
  r->SetEmptyFlipped();
  for (int i = 0; i < n; ++i)
    r->ExtendByPointFlipped(GPOINT{points[i].x, points[i].y});
}

}  // namespace

bool TransformExtent(const CProjection& source, CDatumConverter* datum, PROJPOINT* points, int n, const CProjection& target,
                     GRECT* targetRect, GRECT* geoRect)
{
  if (source.IsProjected() && source.Inverse(points, n) < 1)
    return false;
  if (datum && datum->Convert(points, n) < 1)
    return false;
  // The geographic bounds have to be taken now, because the forward step overwrites the same
  // array. They are therefore already set if that step then fails.
  if (geoRect)
    Bounds(points, n, geoRect);
  if (target.IsProjected() && target.Forward(points, n) < 1)
    return false;
  if (targetRect)
    Bounds(points, n, targetRect);
  return true;
}

void SetProjectionDatum(CProjection* projection, int code)
{
  projection->datumType = code;
  ZORide::DATUM2WGS84 lib{};
  if (ZORide::DatGetDatumParams(code, &lib)) {
    DatumParamsFromLibrary(lib, &projection->datum);
    // Axis and flattening are taken from the ellipsoid code the library just supplied, so the
    // three agree. For a code it does not know, only datumType changes.
    projection->datum.majorRadius = ZORide::EllipsoidRadius(projection->datum.ellipsoid);
    projection->datum.flattening = ZORide::EllipsoidFlattening(projection->datum.ellipsoid);
  }
}

bool PrepareDatumShift(CDatumConverter* converter, const CProjection& source, const CProjection& destination)
{
  DATUMXFORM& x = converter->Record();
  // Clears what an earlier use left in the converter's record. Known datums are passed by code
  // alone; a full record is filled in only for a user datum.
  std::memset(&x, 0, sizeof x);
  x.sourceDatum = source.datumType;
  x.destDatum = destination.datumType;
  if (source.datumType == DATUM_USER) {
    source.GetLibraryDatum(&x.source);
    // The role is set by the side the projection plays here, whatever its own record says: 0 for
    // source, 1 for destination.
    x.source.role = 0;
  }
  if (destination.datumType == DATUM_USER) {
    destination.GetLibraryDatum(&x.dest);
    x.dest.role = 1;
  }
  return converter->Create();
}

bool RemoveUnsetPoints(PROJPOINT* points, int* n)
{
  int k = 0;
  // Compacts in place: k never passes i, so no point is overwritten before it has been read.
  for (int i = 0; i < *n; ++i)
    if (points[i].x != DBL_MAX && points[i].y != DBL_MAX)
      points[k++] = points[i];
  *n = k;
  return k > 0;
}

bool RemoveUnsetPointsFromRings(PROJPOINT* points, int* n, int* ringCounts, int* ringCount)
{
  std::vector<PROJPOINT> out;
  std::vector<int> counts;
  // A count of 0 or 1 means one ring made of all *n points, and ringCounts is then not read,
  // though it is written at the end and needs room for one entry.
  int rings = *ringCount <= 1 ? 1 : *ringCount;
  int at = 0;
  for (int r = 0; r < rings; ++r) {
    int count = *ringCount <= 1 ? *n : ringCounts[r];
    std::vector<PROJPOINT> ring;
    for (int i = 0; i < count && at + i < *n; ++i) {
      const PROJPOINT& p = points[at + i];
      if (p.x != DBL_MAX && p.y != DBL_MAX)
        ring.push_back(p);
    }
    at += count;
    // Four is the smallest closed ring, a triangle with its first point repeated. The test comes
    // before closing, so an open triangle of three points is dropped.
    if (ring.size() < 4)
      continue;
    // Losing its first point opens a closed ring: of five points four remain, the ends differ, and
    // the new first point is appended to make five again.
    if (ring.front().x != ring.back().x || ring.front().y != ring.back().y)
      ring.push_back(ring.front());
    out.insert(out.end(), ring.begin(), ring.end());
    counts.push_back(static_cast<int>(ring.size()));
  }
  // Nothing has been written back yet, so on false the caller's points and counts are unchanged.
  if (out.empty())
    return false;
  std::copy(out.begin(), out.end(), points);
  *n = static_cast<int>(out.size());
  std::copy(counts.begin(), counts.end(), ringCounts);
  *ringCount = static_cast<int>(counts.size());
  return true;
}

double GeodesicLengthMetres(const CProjection& projection, const PROJPOINT* lonLat, int n)
{
  double a, f;
  projection.GetEllipsoid(&a, &f);
  return GeodPolylineLength(a, f, lonLat, n);
}

double GeodesicAreaSquareMetres(const CProjection& projection, const PROJPOINT* lonLat, int n)
{
  double a, f;
  projection.GetEllipsoid(&a, &f);
  return GeodPolygonArea(a, f, lonLat, n);
}

void InstallProjectionLibraryMessages()
{
  ZORide::ProjSetMessageHandler([](const char* text) {
    SET_ERRLOC();
    ReportError(5249, text ? text : "");
  });
}

bool ProjectionFromDefinition(const char* definition, CProjection* out)
{
  PROJDATA d;
  std::memset(&d, 0, sizeof d);
  DatumType datum = DATUM_WGS84;
  // Everything is built in a local and assigned at the end, so a failure leaves out alone and
  // success also drops its old handle.
  if (!out || !ZORide::ProjFromDefinition(definition, &d, &datum))
    return false;
  CProjection p;
  p.params.FromLibraryRecord(d);
  p.datumType = datum;
  if (datum != DATUM_USER)
    p.LoadDatum(datum);
  *out = p;
  return true;
}
