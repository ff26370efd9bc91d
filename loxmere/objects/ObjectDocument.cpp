#include "objects/ObjectDocument.h"

#include <cmath>

#include "VoDivUze3/LabelFormat.h"
#include "attributes/Attributes.h"
#include "base/Geometry.h"
#include "base/Units.h"
#include "shell/MapApp.h"

CMatrix4x4 CObjectDocument::GetObjectMatrix() const
{
  CMatrix4x4 m;
  m.SetIdentity();
  return m;
}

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

CObjectDocument* GetCurrentObjectDocument()
{
  return dynamic_cast<CObjectDocument*>(g_app.GetCurrentDocument());
}

namespace {
thread_local const CObjectDocument* t_drawingDocument = nullptr;
}  // namespace

CObjectDrawScope::CObjectDrawScope(const CObjectDocument* doc) : m_previous(t_drawingDocument)
{
  t_drawingDocument = doc ? doc : &GetDefaultObjectDocument();
}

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

double GeoPolylineLengthMetres(const GPOINT* lonLat, int n)
{
  // Metres are distance unit 3.
  static_assert(sizeof(GPOINT) == 2 * sizeof(double));
  return PolylineGeoLength(reinterpret_cast<const double*>(lonLat), n, 3, true);
}

void FormatDocumentNumber(const CObjectDocument& doc, double v, char* buf)
{
  static const LABELFORMAT general;
  const LABELFORMAT* format = doc.GetNumberFormat();
  vkc::FormatNumber(format ? format : &general, v, buf, 256);
}

void FormatDocumentMeasure(int code, double v, CString& out, double* value)
{
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  if (doc.GetCoordSystemKind() != -1)
    v = code == 9 ? MetresToLinearUnit(doc.GetDistanceUnit(), v) : SquareMetresToAreaUnit(doc.GetAreaUnit(), v);
  char buf[256];
  FormatDocumentNumber(doc, v, buf);
  out = buf;
  if (value)
    *value = v;
}
