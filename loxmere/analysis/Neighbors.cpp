#include "analysis/Neighbors.h"

#include "analysis/ResultLayer.h"
#include "base/Geometry.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"

namespace {

bool RectsMeet(const RECT& a, const RECT& b)
{
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool InRect(const GPOINT& p, const RECT& r) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// A vertex of one outline inside or on the other.
bool AnyVertexIn(const std::vector<GPOINT>& from, const RECT& bounds, const std::vector<GPOINT>& rings,
                 const std::vector<int>& counts)
{
  for (const GPOINT& p : from)
    if (InRect(p, bounds) &&
        PointInPolyPolygon(rings.data(), static_cast<int>(rings.size()), counts.data(), static_cast<int>(counts.size()),
                           -1, p) >= 0)
      return true;
  return false;
}

ObjectManagerRefresh g_refresh = nullptr;

}  // namespace

std::vector<DisplayObject*> FindNeighbors(CDisplayList* list, DisplayObject* area, bool select)
{
  std::vector<DisplayObject*> out;
  std::vector<GPOINT> a, b;
  std::vector<int> ac, bc;
  if (area == nullptr || area->m_kind != DOK_AREA || !GetObjectOutline(area, a, ac)) return out;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o == area || o->m_kind != DOK_AREA || !RectsMeet(o->m_bounds, area->m_bounds)) continue;
    if (!GetObjectOutline(o, b, bc)) continue;
    if (AnyVertexIn(b, area->m_bounds, a, ac) || AnyVertexIn(a, o->m_bounds, b, bc)) {
      out.push_back(o);
      if (select) o->Select(0, false, false);
    }
  }
  return out;
}

int NearestSegmentOfParts(const GPOINT* points, int count, const int* partCounts, int parts, const GPOINT& p,
                          double* distance)
{
  double best = 1e300;
  int index = -1, first = 0;
  for (int k = 0; k < parts; ++k) {
    const int n = partCounts ? partCounts[k] : count;
    double d = 1e300;
    const int s = NearestSegment(points + first, n, p, &d);
    if (d < best) {
      best = d;
      index = first + s;
    }
    first += n;
  }
  if (distance) *distance = best;
  return index;
}

bool IsSolidShapeKind(const DisplayObject* o) { return o && o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE; }

ObjectManagerRefresh SetObjectManagerRefresh(ObjectManagerRefresh refresh)
{
  ObjectManagerRefresh old = g_refresh;
  g_refresh = refresh;
  return old;
}

void RefreshObjectManagerIfShowing(CDocument* doc, CDisplayList* list)
{
  if (g_refresh && doc) g_refresh(doc, list);
}
