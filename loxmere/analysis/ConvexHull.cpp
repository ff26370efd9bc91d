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
  // The four extremes, each the first point reaching it, and four more along
  // the diagonals: points strictly inside the octagon they span cannot be
  // hull vertices, so only the few others are sorted.
  int ixMin = 0, iyMin = 0, ixMax = 0, iyMax = 0, isMin = 0, isMax = 0, idMin = 0, idMax = 0;
  for (int i = 1; i < n; ++i) {
    const GPOINT& p = points[i];
    if (p.x < points[ixMin].x) ixMin = i;
    if (p.y < points[iyMin].y) iyMin = i;
    if (p.x > points[ixMax].x) ixMax = i;
    if (p.y > points[iyMax].y) iyMax = i;
    if (p.x + p.y < points[isMin].x + points[isMin].y) isMin = i;
    if (p.x + p.y > points[isMax].x + points[isMax].y) isMax = i;
    if (p.x - p.y < points[idMin].x - points[idMin].y) idMin = i;
    if (p.x - p.y > points[idMax].x - points[idMax].y) idMax = i;
  }
  // Counter-clockwise from the left: lower left, bottom, lower right, right,
  // upper right, top, upper left.
  const int order[8] = {ixMin, isMin, iyMin, idMax, ixMax, isMax, iyMax, idMin};
  GPOINT q[8];
  int nq = 0;
  for (int k : order)
    if (nq == 0 || points[k] != q[nq - 1]) q[nq++] = points[k];
  while (nq > 1 && q[nq - 1] == q[0]) --nq;
  std::vector<GPOINT> rest;
  rest.reserve(static_cast<size_t>(n) / 64 + 64);
  for (int i = 0; i < n; ++i) {
    const GPOINT& p = points[i];
    bool inside = nq >= 3;
    for (int e = 0; inside && e < nq; ++e) inside = Cross(q[e], q[(e + 1) % nq], p) > 0;
    if (!inside) rest.push_back(p);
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
