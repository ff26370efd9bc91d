/*
 * Finds the areas that overlap or touch a given area, and holds helpers for nearest segments,
 * shape kinds and a pane refresh. The neighbour search runs from cheap to costly: bounding
 * rectangles first, then vertices of one outline in the other, then edges that cross. Both
 * outlines are taken through their transforms by GetObjectOutline. The refresh goes through one
 * shared function pointer, so a request does nothing until one is installed.
 */
#include "analysis/Neighbors.h"

#include <algorithm>

#include "analysis/ResultLayer.h"
#include "base/Geometry.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"

namespace {

bool RectsMeet(const RECT& a, const RECT& b)
{
  // Inclusive on purpose: bounds that share only a border, such as right 10 and left 10, still
  // meet.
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

// Orientation of c against the line a-b: > 0 left, < 0 right, 0 on it.
double Turn(const GPOINT& a, const GPOINT& b, const GPOINT& c)
{
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The segments of each ring (closed), those that touch the rectangle.
template <class Fn>
void ForEachSegment(const std::vector<GPOINT>& rings, const std::vector<int>& counts, const RECT& near, Fn fn)
{
  size_t first = 0;
  for (int n : counts) {
    for (int i = 0; i < n; ++i) {
      const GPOINT& a = rings[first + static_cast<size_t>(i)];
      // The modulo closes the ring: with n = 4 the last segment runs from vertex 3 back to vertex
      // 0.
      const GPOINT& b = rings[first + static_cast<size_t>((i + 1) % n)];
      if (std::max(a.x, b.x) < near.left || std::min(a.x, b.x) > near.right || std::max(a.y, b.y) < near.top ||
          std::min(a.y, b.y) > near.bottom)
        continue;
      // A true answer from fn ends the walk over all rings, not just the current one.
      if (fn(a, b))
        return;
    }
    first += static_cast<size_t>(n);
  }
}

// Two outlines whose edges cross, though neither holds a vertex of the
// other (two bars laid across each other).
bool EdgesCross(const std::vector<GPOINT>& a, const std::vector<int>& ac, const std::vector<GPOINT>& b,
                const std::vector<int>& bc, const RECT& common)
{
  bool crossed = false;
  ForEachSegment(a, ac, common, [&](const GPOINT& p, const GPOINT& q) {
    ForEachSegment(b, bc, common, [&](const GPOINT& r, const GPOINT& s) {
      // The signs must differ strictly on both segments, so a mere touch is no crossing. For
      // (0,4)-(10,4) and (4,0)-(4,10) the turns are -40, 60, 40 and -60: crossed.
      const double d1 = Turn(p, q, r), d2 = Turn(p, q, s), d3 = Turn(r, s, p), d4 = Turn(r, s, q);
      crossed = ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
      return crossed;
    });
    // Passes the inner hit on, so the outer walk stops before another pair can overwrite crossed.
    return crossed;
  });
  return crossed;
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
    // The overlap of both bounds, never inverted because RectsMeet has passed. A crossing lies in
    // both, so EdgesCross can skip segments outside it.
    const RECT common{std::max(o->m_bounds.left, area->m_bounds.left), std::max(o->m_bounds.top, area->m_bounds.top),
                      std::min(o->m_bounds.right, area->m_bounds.right),
                      std::min(o->m_bounds.bottom, area->m_bounds.bottom)};
    if (AnyVertexIn(b, area->m_bounds, a, ac) || AnyVertexIn(a, o->m_bounds, b, bc) ||
        EdgesCross(a, ac, b, bc, common)) {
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
      // s counts within its part, so the part's start is added: segment 1 of the second part after
      // a part of 4 points becomes 5.
      index = first + s;
    }
    first += n;
  }
  if (distance) *distance = best;
  return index;
}

// Depends on the order of the kind values: a kind placed between DOK_RECT and DOK_CIRCLE would
// count as solid too.
bool IsSolidShapeKind(const DisplayObject* o) { return o && o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE; }

ObjectManagerRefresh SetObjectManagerRefresh(ObjectManagerRefresh refresh)
{
  // The former pointer is returned so that a caller can put it back later.
  ObjectManagerRefresh old = g_refresh;
  g_refresh = refresh;
  return old;
}

void RefreshObjectManagerIfShowing(CDocument* doc, CDisplayList* list)
{
  if (g_refresh && doc) g_refresh(doc, list);
}
