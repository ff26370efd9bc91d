// Geodesic lengths and areas on WGS 84 against GeodSolve and Planimeter.
#include <gtest/gtest.h>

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
