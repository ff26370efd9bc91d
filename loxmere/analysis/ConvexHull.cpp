#include "analysis/ConvexHull.h"

#include <algorithm>

namespace {

double Cross(const GPOINT& o, const GPOINT& a, const GPOINT& b)
{
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

bool ConvexHullRing(const GPOINT* points, int n, std::vector<GPOINT>& ring)
{
  ring.clear();
  if (n < 3) return false;
  // The four extremes, each the first point reaching it.
  int ixMin = 0, iyMin = 0, ixMax = 0, iyMax = 0;
  for (int i = 1; i < n; ++i) {
    const GPOINT& p = points[i];
    if (p.x < points[ixMin].x) ixMin = i;
    if (p.y < points[iyMin].y) iyMin = i;
    if (p.x > points[ixMax].x) ixMax = i;
    if (p.y > points[iyMax].y) iyMax = i;
  }
  // Points strictly inside the quadrilateral of the extremes cannot be hull
  // vertices; only the others are sorted.
  const GPOINT q[4] = {points[ixMin], points[iyMin], points[ixMax], points[iyMax]};
  std::vector<GPOINT> rest;
  rest.reserve(static_cast<size_t>(n) / 8 + 16);
  for (int i = 0; i < n; ++i) {
    const GPOINT& p = points[i];
    if (Cross(q[0], q[1], p) > 0 && Cross(q[1], q[2], p) > 0 && Cross(q[2], q[3], p) > 0 &&
        Cross(q[3], q[0], p) > 0)
      continue;
    rest.push_back(p);
  }
  std::sort(rest.begin(), rest.end(), [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
  const int m = static_cast<int>(rest.size());
  if (m < 3) return false;
  std::vector<GPOINT> h(2 * static_cast<size_t>(m) + 1);
  int k = 0;
  for (int i = 0; i < m; ++i) {  // lower chain
    while (k >= 2 && Cross(h[k - 2], h[k - 1], rest[i]) <= 0) --k;
    h[k++] = rest[i];
  }
  for (int i = m - 2, t = k + 1; i >= 0; --i) {  // upper chain
    while (k >= t && Cross(h[k - 2], h[k - 1], rest[i]) <= 0) --k;
    h[k++] = rest[i];
  }
  h.resize(k - 1);  // the last repeats the first
  if (h.size() < 3) return false;
  // Start at the first point of least x when it is a vertex.
  const GPOINT first = points[ixMin];
  auto at = std::find(h.begin(), h.end(), first);
  if (at != h.end()) std::rotate(h.begin(), at, h.end());
  ring = std::move(h);
  ring.push_back(ring.front());
  return true;
}
