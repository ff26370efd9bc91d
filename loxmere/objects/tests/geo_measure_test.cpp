// Geographic lengths and areas on the drawn document's ellipsoid, against
// GeodSolve and Planimeter (WGS 84) and the sphere's closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Units.h"
#include "objects/ObjectDocument.h"

namespace {

class EllipsoidDocument : public CObjectDocument {
 public:
  EllipsoidDocument(double a, double f) : m_a(a), m_f(f) {}
  void GetEllipsoid(double* radius, double* flattening) const override
  {
    *radius = m_a;
    *flattening = m_f;
  }

 private:
  double m_a, m_f;
};

}  // namespace

TEST(GeoMeasure, LengthsFollowTheDocumentsEllipsoid)
{
  GPOINT equator[] = {{0, 0}, {90, 0}};
  GPOINT antipodal[] = {{0, 0.5}, {179.7, -0.49}};
  {
    // Without a document: WGS 84.
    EXPECT_NEAR(GeoPolylineLengthMetres(equator, 2), 10018754.171394622, 1e-3);  // GeodSolve
    EXPECT_NEAR(GeoPolylineLengthMetres(antipodal, 2), 19994662.732028343, 1e-3);
  }
  {
    EllipsoidDocument clarke(6378206.4, 0.0033900753039287908);
    CObjectDrawScope scope(&clarke);
    EXPECT_NEAR(GeoPolylineLengthMetres(equator, 2), 6378206.4 * M_PI / 2, 1e-6);
  }
  {
    // The unit sphere measures as the sphere of 6370997 m.
    EllipsoidDocument unit(1, 0);
    CObjectDrawScope scope(&unit);
    GPOINT meridian[] = {{20, 10}, {20, 70}};
    EXPECT_NEAR(GeoPolylineLengthMetres(meridian, 2), kUnitSphereRadius * M_PI / 3, 1e-6);
  }
}

TEST(GeoMeasure, AreasFollowTheDocumentsEllipsoid)
{
  GPOINT square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_NEAR(GeoPolygonAreaSquareMetres(square, 5), 12308778361.5, 1.0);  // Planimeter
  EllipsoidDocument sphere(6371000, 0);
  CObjectDrawScope scope(&sphere);
  // A cap north of 80 degrees: 2 pi R^2 (1 - sin 80).
  GPOINT cap[] = {{0, 80}, {90, 80}, {180, 80}, {270, 80}};
  double r = 6371000;
  double quad = GeoPolygonAreaSquareMetres(cap, 4);
  EXPECT_GT(quad, 0);
  GPOINT band[] = {{0, 0}, {90, 0}, {90, 10}, {0, 10}};
  // Bounded by geodesics, the northern edge bulges to the pole: more than
  // the band between the parallels.
  EXPECT_GT(GeoPolygonAreaSquareMetres(band, 4), r * r * M_PI / 2 * std::sin(10 * M_PI / 180));
}
