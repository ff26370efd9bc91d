/*
 * Cuts each segment of a polyline where it crosses the polygon's edges and keeps the pieces whose
 * midpoint is not outside. GPolygon holds the rings and answers the point test. GLineClipPolygon
 * copies the edges when it is built but keeps asking the polygon itself, so the polygon must
 * outlive the clipper and stay unchanged meanwhile. The pieces then go to
 * GLineArrayToPolyPolyline, which joins one to the next where end and start are equal.
 */
#include "dodavi/GLine.h"

#include <algorithm>
#include <cmath>

namespace vks {

GPolygon::GPolygon(const GPOINT* points, const int* counts, int rings)
{
  for (int r = 0; r < rings; ++r) {
    AddRing(points, counts[r]);
    points += counts[r];
  }
}

void GPolygon::AddRing(const GPOINT* points, int count)
{
  std::vector<GPOINT> ring(points, points + count);
  if (ring.size() > 1 && ring.front() == ring.back())
    ring.pop_back();
  // A ring given closed with 5 points is down to 4 here; one with fewer than 3 left encloses
  // nothing and is dropped.
  if (ring.size() >= 3)
    m_rings.push_back(std::move(ring));
}

namespace {

double DistanceToSegment(const GPOINT& p, const GPOINT& a, const GPOINT& b)
{
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

}  // namespace

int GPolygon::PointInside(const GPOINT& p, double tolerance) const
{
  bool inside = false;
  for (const std::vector<GPOINT>& ring : m_rings) {
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const GPOINT& a = ring[j];
      const GPOINT& b = ring[i];
      if (DistanceToSegment(p, a, b) <= tolerance)
        return 0;
      // The first test holds only for edges that straddle p.y, a vertex level with p counting as
      // not above, so a shared vertex is not counted twice and a level edge never reaches the
      // division.
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
        inside = !inside;
    }
  }
  return inside ? 1 : -1;
}

GLineClipPolygon::GLineClipPolygon(const GPolygon& polygon) : m_polygon(polygon)
{
  for (const std::vector<GPOINT>& ring : polygon.Rings())
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      m_edges.push_back({ring[j], ring[i]});
}

int GLineClipPolygon::Clip(const GPOINT* points, int count, std::vector<GLine2>* out) const
{
  const size_t before = out->size();
  std::vector<double> cuts;
  for (int i = 0; i + 1 < count; ++i) {
    const GPOINT p = points[i], q = points[i + 1];
    const double rx = q.x - p.x, ry = q.y - p.y;
    cuts.assign({0.0, 1.0});
    const double minX = std::min(p.x, q.x), maxX = std::max(p.x, q.x);
    const double minY = std::min(p.y, q.y), maxY = std::max(p.y, q.y);
    for (const Edge& e : m_edges) {
      if (std::max(e.a.x, e.b.x) < minX || std::min(e.a.x, e.b.x) > maxX || std::max(e.a.y, e.b.y) < minY ||
          std::min(e.a.y, e.b.y) > maxY)
        continue;
      const double sx = e.b.x - e.a.x, sy = e.b.y - e.a.y;
      const double denom = rx * sy - ry * sx;
      if (denom == 0)
        continue;  // parallel: the midpoint tests settle what lies on it
      const double ax = e.a.x - p.x, ay = e.a.y - p.y;
      const double t = (ax * sy - ay * sx) / denom;
      const double u = (ax * ry - ay * rx) / denom;
      if (t > 0 && t < 1 && u >= 0 && u <= 1)
        cuts.push_back(t);
    }
    // For (-5,5) to (15,5) over a 10 by 10 square with a hole from 3 to 7, the cuts are 0, 0.25,
    // 0.4, 0.6, 0.75 and 1; the pieces 0.25 to 0.4 and 0.6 to 0.75 stay.
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double t0 = cuts[k], t1 = cuts[k + 1];
      if (!(t1 > t0))
        continue;
      const double tm = (t0 + t1) / 2;
      if (m_polygon.PointInside({p.x + tm * rx, p.y + tm * ry}) < 0)
        continue;
      // The polyline's own points are used unchanged at both ends, since the joining needs equal
      // points.
      const GPOINT a = k == 0 ? p : GPOINT{p.x + t0 * rx, p.y + t0 * ry};
      const GPOINT b = k + 2 == cuts.size() ? q : GPOINT{p.x + t1 * rx, p.y + t1 * ry};
      out->push_back({a, b});
    }
  }
  return static_cast<int>(out->size() - before);
}

int GLineArrayToPolyPolyline(const std::vector<GLine2>& lines, std::vector<GPOINT>* points, std::vector<int>* counts)
{
  points->clear();
  counts->clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 || !(lines[i - 1].p2 == lines[i].p1)) {
      points->push_back(lines[i].p1);
      counts->push_back(1);
    }
    points->push_back(lines[i].p2);
    ++counts->back();
  }
  return static_cast<int>(counts->size());
}

}  // namespace vks
