// Geodesic lengths and areas on WGS 84 against GeodSolve and Planimeter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zoride/zoride.h"

using namespace ZORide;

namespace {

const double kA = 6378137.0;
const double kF = 0.0033528106647474805;

struct Line {
  const char* label;
  double lon1, lat1, lon2, lat2, metres;
};
const Line kLines[] = {
#include "geodesic_values.inc"
};

struct Polygon {
  const char* label;
  std::vector<PROJPOINT> points;
  double perimeter, area;
};
const Polygon kPolygons[] = {
#include "polygon_values.inc"
};

}  // namespace

TEST(ZORideGeodesics, LinesWithinAMillimetreOfGeodSolve)
{
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.label);
    EXPECT_NEAR(GeodDistance(kA, kF, l.lon1, l.lat1, l.lon2, l.lat2), l.metres, 1e-3);
    PROJPOINT pts[] = {{l.lon1, l.lat1}, {l.lon2, l.lat2}};
    EXPECT_NEAR(GeodPolylineLength(kA, kF, pts, 2), l.metres, 1e-3);
  }
}

TEST(ZORideGeodesics, PolylineLengthIsTheSumOfItsLegs)
{
  PROJPOINT pts[] = {{0, 0}, {90, 0}, {90, 45}};
  double legs = GeodDistance(kA, kF, 0, 0, 90, 0) + GeodDistance(kA, kF, 90, 0, 90, 45);
  EXPECT_NEAR(GeodPolylineLength(kA, kF, pts, 3), legs, 1e-6);
  EXPECT_EQ(GeodPolylineLength(kA, kF, pts, 1), 0.0);
}

TEST(ZORideGeodesics, PolygonAreasWithinASquareMetreOfPlanimeter)
{
  for (const Polygon& p : kPolygons) {
    SCOPED_TRACE(p.label);
    double perimeter = 0;
    EXPECT_NEAR(GeodPolygonArea(kA, kF, p.points.data(), static_cast<int>(p.points.size()), &perimeter), p.area, 1.0);
    EXPECT_NEAR(perimeter, p.perimeter, 1e-3);
    // Closed by repeating the first vertex, and in the other direction.
    std::vector<PROJPOINT> closed(p.points.rbegin(), p.points.rend());
    closed.push_back(closed.front());
    EXPECT_NEAR(GeodPolygonArea(kA, kF, closed.data(), static_cast<int>(closed.size())), p.area, 1.0);
  }
  PROJPOINT two[] = {{0, 0}, {1, 1}};
  EXPECT_EQ(GeodPolygonArea(kA, kF, two, 2), 0.0);
}

// Short segments take a cheaper road than the full inverse problem; their
// lengths must stay within a few parts in a billion of it, on the ellipsoid
// and on a sphere, at every latitude up to the poles and across the
// antimeridian (which the short road leaves to the inverse problem).
TEST(ZORideGeodesics, ShortSegmentsAgreeWithTheInverseProblem)
{
  struct Case {
    const char* label;
    double a, f, span;
  };
  const Case cases[] = {
      {"ellipsoid, 0.01 degree", kA, kF, 0.01},
      {"ellipsoid, 0.001 degree", kA, kF, 0.001},
      {"ellipsoid, 0.02 degree (inverse problem)", kA, kF, 0.02},
      {"sphere, 0.01 degree", 6370997.0, 0.0, 0.01},
  };
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xFFFFFF) / double(0xFFFFFF);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    double worst = 0;
    for (int k = 0; k < 20000; ++k) {
      const double lat = -90 + 180 * next(), lon = -180 + 360 * next();
      PROJPOINT pts[] = {{lon, lat}, {lon + c.span * (2 * next() - 1), std::clamp(lat + c.span * (2 * next() - 1), -90.0, 90.0)}};
      const double full = GeodDistance(c.a, c.f, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
      const double got = GeodPolylineLength(c.a, c.f, pts, 2);
      if (full > 0)
        worst = std::max(worst, std::fabs(got - full) / full);
      else
        EXPECT_LT(got, 1e-6);
    }
    EXPECT_LT(worst, 1e-8);
  }
  // Either side of the antimeridian: 0.002 degree of longitude, not 359.998.
  PROJPOINT across[] = {{179.999, 10}, {-179.999, 10}};
  EXPECT_NEAR(GeodPolylineLength(kA, kF, across, 2), GeodDistance(kA, kF, 179.999, 10, -179.999, 10), 1e-6);
  EXPECT_LT(GeodPolylineLength(kA, kF, across, 2), 250.0);
}
