/*
 * Places imported points on the map in one of two ways, chosen by the import block: a stored
 * matrix or affine transform, or a library system fitted beforehand with Create. Both overwrite
 * the caller's point array.
 */
#include "projection/GeoRef.h"

#include "base/Undo.h"

// Forward casts GPOINT arrays to the library's type, so a size mismatch would misread every point
// after the first.
static_assert(sizeof(GPOINT) == sizeof(ZORide::GEOREFPOINT), "the library's points are GPOINTs");

CGeoRefSystem::~CGeoRefSystem() { Release(); }

bool CGeoRefSystem::Create(const ZORide::GEOREF& georef)
{
  Release();
  m_handle = ZORide::RefCreateSystem(georef);
  return m_handle != nullptr;
}

void CGeoRefSystem::Release()
{
  if (m_handle)
    ZORide::RefDeleteSystem(m_handle);
  // Clearing the handle lets Release run again, as from the destructor, without a second delete.
  m_handle = nullptr;
}

bool CGeoRefSystem::Forward(GPOINT* points, int n)
{
  if (!m_handle)
    return false;
  return ZORide::RefForward(m_handle, reinterpret_cast<ZORide::GEOREFPOINT*>(points), n);
}

CCoordTransform::CCoordTransform() { matrix.SetIdentity(); }

void CCoordTransform::SetAffine(double a0, double a1, double a2, double a3, double a4, double a5)
{
  affine[0] = a0;
  affine[1] = a1;
  affine[2] = a2;
  affine[3] = a3;
  affine[4] = a4;
  affine[5] = a5;
  matrix.SetIdentity();
  mode = 2;
  set = 1;
}

void CCoordTransform::SetMatrix(const CMatrix4x4& m)
{
  matrix = m;
  mode = 1;
  set = 1;
}

bool CCoordTransform::Apply(CCoordTransform* t, GPOINT* points, int n)
{
  if (!t)
    ThrowInternalErrorAt("GeoRef", __LINE__);
  if (t->mode == 1)
    t->matrix.TransformPoints(points, points, n);
  else if (t->mode == 2)
    ApplyAffine(t, points, n);
  return true;
}

void CCoordTransform::ApplyAffine(CCoordTransform* t, GPOINT* points, int n)
{
  if (!t)
    ThrowInternalErrorAt("GeoRef", __LINE__);
  const double* a = t->affine;
  for (int i = 0; i < n; ++i) {
    // Both old coordinates are read first because y' also needs the old x. With parameters 2, 0,
    // 10, 0, 3, -5 the point (4, 1) becomes (18, -2).
    double x = points[i].x, y = points[i].y;
    points[i].x = a[0] * x + a[1] * y + a[2];
    points[i].y = a[3] * x + a[4] * y + a[5];
  }
}

void ApplyImportTransform(ImportGeoReference* block, GPOINT* points, int n)
{
  if (block->useTransform)
    CCoordTransform::Apply(&block->transform, points, n);
  else
    block->system.Forward(points, n);
}
