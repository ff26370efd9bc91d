/*
 * Supplies the default behaviour of the document interface and the lookups that object code uses
 * to reach a document. A lookup tries the thread's drawing scope first where drawing is concerned,
 * then the current document, then a shared default instance, so callers get a usable reference.
 * Geodesic measures take their ellipsoid from the drawing lookup, while measure formatting takes
 * units and number format from the current document.
 */
#include "objects/ObjectDocument.h"

#include <cmath>
#include <cstddef>
#include <typeinfo>

#include "VoDivUze3/LabelFormat.h"
#include "attributes/Attributes.h"
#include "base/Geometry.h"
#include "base/Units.h"
#include "shell/MapApp.h"
#include "zoride/zoride.h"

CMatrix4x4 CObjectDocument::GetObjectMatrix() const
{
  CMatrix4x4 m;
  m.SetIdentity();
  return m;
}

// Page and map coordinates coincide here, so an in-place call has nothing to copy.
bool CObjectDocument::PageToMap(const GPOINT* src, GPOINT* dst, int n) const
{
  if (dst != src)
    for (int i = 0; i < n; ++i)
      dst[i] = src[i];
  return true;
}

bool CObjectDocument::MapToLonLat(GPOINT*, int) const { return GetCoordSystemKind() == 0; }

void CObjectDocument::MapToMetres(GPOINT* points, int n) const
{
  if (GetCoordSystemKind() != 0)
    return;
  // Geographic documents without a projection service: the plain
  // equirectangular fallback of the metre conversion.
  for (int i = 0; i < n; ++i) {
    // Longitude degrees shrink with the cosine of the latitude: at latitude 60, x is scaled by
    // half of kMetresPerDegree and y becomes 60 * 110567 = 6634020.
    double lat = points[i].y;
    points[i].x = points[i].x * kMetresPerDegree * std::cos(lat * kPi / 180);
    points[i].y = lat * 110567.0;
  }
}

double CObjectDocument::GroundDistanceToPage(const GPOINT&, double distance) const
{
  return std::fabs(distance);
}

void CObjectDocument::GetDefaultLine(LINEBUNDLE* out) const { InitDefaultLineBundle(out); }

void CObjectDocument::GetDefaultFill(FILLBUNDLE* out) const { InitDefaultFillBundle(out); }

void CObjectDocument::GetDefaultFont(FONTBUNDLE* out) const { InitDefaultFontBundle(out); }

CObjectDocument* GetCurrentObjectDocument()
{
  CDocument* doc = g_app.GetCurrentDocument();
  if (!doc)
    return nullptr;
  // Objects ask for the current document all the time. The cast depends only
  // on the document's dynamic type, so its result is kept for the last type
  // met (another type_info object of the same type just casts again).
  thread_local const std::type_info* lastType = nullptr;
  // Within one dynamic type the interface lies at a fixed distance from the CDocument part, so the
  // offset found for one document serves the next of that type. Being per thread, the cache needs
  // no lock.
  thread_local std::ptrdiff_t lastOffset = 0;
  thread_local bool lastIsObjectDocument = false;
  // Dereferencing makes typeid report the dynamic type, which requires the null check above.
  const std::type_info& type = typeid(*doc);
  if (&type != lastType) {
    CObjectDocument* cast = dynamic_cast<CObjectDocument*>(doc);
    // Failed casts are remembered too, so a document without the interface is not cast again on
    // each call.
    lastIsObjectDocument = cast != nullptr;
    lastOffset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(doc) : 0;
    lastType = &type;
    return cast;
  }
  return lastIsObjectDocument ? reinterpret_cast<CObjectDocument*>(reinterpret_cast<char*>(doc) + lastOffset) : nullptr;
}

namespace {
thread_local const CObjectDocument* t_drawingDocument = nullptr;
}  // namespace

CObjectDrawScope::CObjectDrawScope(const CObjectDocument* doc) : m_previous(t_drawingDocument)
{
  // Null installs the defaults rather than null, which DrawingObjectDocument would take as no
  // scope and answer with the current document.
  t_drawingDocument = doc ? doc : &GetDefaultObjectDocument();
}

// Restoring the previous document lets scopes nest, provided they end in reverse order on the
// thread that opened them.
CObjectDrawScope::~CObjectDrawScope() { t_drawingDocument = m_previous; }

const CObjectDocument& DrawingObjectDocument()
{
  return t_drawingDocument ? *t_drawingDocument : CurrentObjectDocumentOrDefault();
}

const CObjectDocument& GetDefaultObjectDocument()
{
  static const CObjectDocument defaults;
  return defaults;
}

const CObjectDocument& CurrentObjectDocumentOrDefault()
{
  const CObjectDocument* doc = GetCurrentObjectDocument();
  return doc ? *doc : GetDefaultObjectDocument();
}

void CObjectDocument::GetEllipsoid(double* radius, double* flattening) const
{
  *radius = ZORide::EllipsoidRadius(47);
  *flattening = ZORide::EllipsoidFlattening(47);
}

namespace {

void MeasuringEllipsoid(double* a, double* f)
{
  DrawingObjectDocument().GetEllipsoid(a, f);
  // The negated test also catches a radius that is not a number. Radius 1 with flattening 0
  // becomes kUnitSphereRadius and stays a sphere; radius 1 with flattening 0.003 has both values
  // replaced by those of ellipsoid 47.
  if (!(*a > 10)) {  // the unit sphere and unusable records
    *a = *a == 1 && *f == 0 ? kUnitSphereRadius : ZORide::EllipsoidRadius(47);
    if (*a != kUnitSphereRadius)
      *f = ZORide::EllipsoidFlattening(47);
  }
}

}  // namespace

void GetMeasuringEllipsoid(double* a, double* f) { MeasuringEllipsoid(a, f); }

double GeoPolylineLengthMetresOn(double a, double f, const GPOINT* lonLat, int n)
{
  // The points are passed on by reinterpreting the array, so the two structures must keep matching
  // layouts; this checks their size only.
  static_assert(sizeof(GPOINT) == sizeof(ZORide::PROJPOINT));
  return ZORide::GeodPolylineLength(a, f, reinterpret_cast<const ZORide::PROJPOINT*>(lonLat), n);
}

double GeoPolylineLengthMetres(const GPOINT* lonLat, int n)
{
  double a, f;
  MeasuringEllipsoid(&a, &f);
  return GeoPolylineLengthMetresOn(a, f, lonLat, n);
}

double GeoPolygonAreaSquareMetres(const GPOINT* lonLat, int n)
{
  double a, f;
  MeasuringEllipsoid(&a, &f);
  return ZORide::GeodPolygonArea(a, f, reinterpret_cast<const ZORide::PROJPOINT*>(lonLat), n);
}

// The buffer must hold 256 characters, the limit handed to the formatter.
void FormatDocumentNumber(const CObjectDocument& doc, double v, char* buf)
{
  static const LABELFORMAT general;
  const LABELFORMAT* format = doc.GetNumberFormat();
  vkc::FormatNumber(format ? format : &general, v, buf, 256);
}

void FormatDocumentMeasure(int code, double v, CString& out, double* value)
{
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  // Without a coordinate system the number has no known unit and passes unconverted. Otherwise
  // code 9 converts as a length and any other code as an area.
  if (doc.GetCoordSystemKind() != -1)
    v = code == 9 ? MetresToLinearUnit(doc.GetDistanceUnit(), v) : SquareMetresToAreaUnit(doc.GetAreaUnit(), v);
  char buf[256];
  FormatDocumentNumber(doc, v, buf);
  out = buf;
  // The caller may pass null; otherwise it gets the converted number, not the rounding of the
  // text.
  if (value)
    *value = v;
}
