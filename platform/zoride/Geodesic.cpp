// Geodesic lengths and areas through PROJ's geodesic routines.
#include <geodesic.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "zoride/zoride.h"

namespace ZORide {

double GeodDistance(double a, double f, double lon1, double lat1, double lon2, double lat2,
                    double* azi1, double* azi2)
{
  geod_geodesic g;
  geod_init(&g, a, f);
  double s = 0, z1 = 0, z2 = 0;
  geod_inverse(&g, lat1, lon1, lat2, lon2, &s, &z1, &z2);
  if (azi1)
    *azi1 = z1;
  if (azi2)
    *azi2 = z2;
  return s;
}

namespace {

// Below this span in degrees, a segment is measured on the ellipsoid's
// radii of curvature at its middle latitude: against the full inverse
// problem that stays within 5e-9 of the length (4 micrometres on a span of
// 0.01 degree), and it is many times cheaper. Street and boundary segments
// are nearly all this short.
constexpr double kShortSpan = 0.01;
constexpr double kShortLatitude = 89;

bool ShortSegment(const PROJPOINT& p, const PROJPOINT& q)
{
  return std::fabs(q.x - p.x) <= kShortSpan && std::fabs(q.y - p.y) <= kShortSpan &&
         std::fabs(p.y) <= kShortLatitude && std::fabs(q.y) <= kShortLatitude;
}

double ShortSegmentLength(double a, double e2, const PROJPOINT& p, const PROJPOINT& q)
{
  constexpr double kRad = M_PI / 180;
  const double mid = (p.y + q.y) * (0.5 * kRad);
  const double s = std::sin(mid);
  const double w = 1 - e2 * s * s;
  const double sw = std::sqrt(w);
  const double north = a * (1 - e2) / (w * sw);   // meridian radius
  const double east = a / sw * std::cos(mid);     // parallel's radius
  return std::hypot(north * (q.y - p.y) * kRad, east * (q.x - p.x) * kRad);
}

}  // namespace

double GeodPolylineLength(double a, double f, const PROJPOINT* points, int n)
{
  geod_geodesic g;
  bool ready = false;
  const double e2 = f * (2 - f);
  double total = 0;
  for (int i = 1; i < n; ++i) {
    const PROJPOINT& p = points[i - 1];
    const PROJPOINT& q = points[i];
    if (p.x == DBL_MAX || q.x == DBL_MAX)
      continue;
    if (ShortSegment(p, q)) {
      total += ShortSegmentLength(a, e2, p, q);
      continue;
    }
    if (!ready) {
      geod_init(&g, a, f);
      ready = true;
    }
    double s = 0;
    geod_inverse(&g, p.y, p.x, q.y, q.x, &s, nullptr, nullptr);
    total += s;
  }
  return total;
}

double GeodPolygonArea(double a, double f, const PROJPOINT* points, int n, double* perimeter)
{
  if (perimeter)
    *perimeter = 0;
  if (n > 1 && points[0].x == points[n - 1].x && points[0].y == points[n - 1].y)
    --n;
  if (n < 3)
    return 0;
  geod_geodesic g;
  geod_init(&g, a, f);
  geod_polygon poly;
  geod_polygon_init(&poly, 0);
  for (int i = 0; i < n; ++i)
    geod_polygon_addpoint(&g, &poly, points[i].y, points[i].x);
  double area = 0, length = 0;
  geod_polygon_compute(&g, &poly, 0, 1, &area, &length);
  if (perimeter)
    *perimeter = length;
  return std::fabs(area);
}

}  // namespace ZORide
