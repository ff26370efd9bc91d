// Test support for the geometry of areas and curves: a map document with
// the object services (coordinate system kind, units, a page-to-map
// mapping) and independent references computed here, not by the code under
// test: ring membership by a plain ray count and areas by counting grid
// cell centres.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/ObjectDocument.h"
#include "objects/tests/objects_test_support.h"
#include "base/tests/undo_test_support.h"

// A map document with a coordinate system of the test's choice. Page to
// map: map = (page - origin) * scale, y kept as it is unless flipY.
class CGeoTestDoc : public CPlotDoc, public CObjectDocument {
  DECLARE_DYNAMIC(CGeoTestDoc)
 public:
  int kind = -1;
  int distanceUnit = 1;
  int areaUnit = 1;
  double scale = 1.0;
  bool failInverse = false;
  int activeMapType = 0;
  CDisplayList* activeList = nullptr;
  int invalidations = 0;

  int GetCoordSystemKind() const override { return kind; }
  bool PageToMap(const GPOINT* src, GPOINT* dst, int n) const override
  {
    for (int i = 0; i < n; ++i)
      dst[i] = {src[i].x * scale, src[i].y * scale};
    return true;
  }
  bool MapToLonLat(GPOINT* p, int n) const override
  {
    if (kind == 0)
      return true;
    if (kind < 0 || failInverse)
      return false;
    for (int i = 0; i < n; ++i)  // the "projection": map units are tenths of degrees
      p[i] = {p[i].x / 10, p[i].y / 10};
    return true;
  }
  int GetDistanceUnit() const override { return distanceUnit; }
  int GetAreaUnit() const override { return areaUnit; }
  int GetLayerMapType(const CDisplayList*) const override { return activeMapType; }
  CDisplayList* GetActiveList() const override { return activeList; }
  void InvalidateViews(const RECT*) override { ++invalidations; }
};

namespace lxtest {

using Ring = std::vector<GPOINT>;

inline bool InRingRef(const Ring& r, double x, double y)
{
  bool odd = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    if ((r[i].y > y) != (r[j].y > y) && x < r[j].x + (y - r[j].y) * (r[i].x - r[j].x) / (r[i].y - r[j].y))
      odd = !odd;
  return odd;
}

// Inside an odd number of the rings.
inline bool InRingsRef(const std::vector<Ring>& rings, double x, double y)
{
  bool odd = false;
  for (const Ring& r : rings)
    odd ^= InRingRef(r, x, y);
  return odd;
}

inline std::vector<Ring> RingsOfArea(const DL_Area& a)
{
  std::vector<Ring> rings;
  int at = 0;
  for (int k : a.RingCountVector()) {
    rings.emplace_back(a.m_pVertices + at, a.m_pVertices + at + k);
    at += k;
  }
  return rings;
}

inline Ring SquareRing(double x0, double y0, double size)
{
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
}

inline double SignedArea(const Ring& r)
{
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i)
    s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return s / 2;
}

template <class T>
T* MallocCopy(const std::vector<T>& v)
{
  auto* p = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  for (size_t i = 0; i < v.size(); ++i)
    p[i] = v[i];
  return p;
}

// An area of the given rings in the list (bounds updated, no undo).
inline DL_Area* MakeArea(CDisplayList* list, const std::vector<Ring>& rings, WORD options = 0)
{
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  for (const Ring& r : rings) {
    pts.insert(pts.end(), r.begin(), r.end());
    counts.push_back(static_cast<int>(r.size()));
  }
  return CreateAreaObject(list, 0, options, 1.0, MallocCopy(pts), static_cast<int>(pts.size()),
                          counts.size() > 1 ? MallocCopy(counts) : nullptr, static_cast<int>(counts.size()),
                          nullptr, nullptr, 1);
}

inline DL_Curve* MakeCurve(CDisplayList* list, const std::vector<GPOINT>& pts, WORD options = 0)
{
  return CreateCurveObject(list, options, 1.0, MallocCopy(pts), static_cast<int>(pts.size()), nullptr, nullptr, 1);
}

// The fixture: the journal's document current, plus a geographic or
// projected document made current on demand.
class GeometryFixture : public UndoFixture {
 protected:
  void UseDocument(int kind)
  {
    geo = std::make_unique<CGeoTestDoc>();
    geo->kind = kind;
    geoScope = std::make_unique<CurrentDocScope>(geo.get(), nullptr);
  }
  void TearDown() override
  {
    geoScope.reset();
    geo.reset();
    UndoFixture::TearDown();
  }
  std::unique_ptr<CGeoTestDoc> geo;
  std::unique_ptr<CurrentDocScope> geoScope;
};

}  // namespace lxtest
