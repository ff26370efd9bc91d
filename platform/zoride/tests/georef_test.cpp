// Least-squares georeference fits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zoride/zoride.h"

using namespace ZORide;

namespace {

// The large offsets put the results far from the source values, as map coordinates often are, so
// the fit must keep its precision across very different magnitudes.
GEOREFPOINT Affine(const GEOREFPOINT& p)
{
  return {0.8 * p.x - 0.35 * p.y + 512000.25, 0.3 * p.x + 1.1 * p.y - 4120000.5};
}

// Both coordinates share the divisor w. It stays near 1 for the points used here, for example
// 0.004 - 0.08 + 1 = 0.924 at (10, 400), so no point comes near a division by zero.
GEOREFPOINT Projective(const GEOREFPOINT& p)
{
  double w = 0.0004 * p.x - 0.0002 * p.y + 1;
  return {(2 * p.x + 0.5 * p.y + 10) / w, (-0.25 * p.x + 1.5 * p.y - 3) / w};
}

GEOREFPOINT Quadratic(const GEOREFPOINT& p)
{
  return {1 + 2 * p.x + 3 * p.y + 0.01 * p.x * p.x - 0.02 * p.x * p.y + 0.005 * p.y * p.y,
          -4 + 0.5 * p.x - p.y + 0.003 * p.x * p.x + 0.001 * p.x * p.y - 0.004 * p.y * p.y};
}

// The points follow a grid of four columns, bent by the terms in i * i so that even the first
// three, (0, 0), (107, 25) and (228, 100), are not on one line. Each is paired with its exact
// image under f.
std::vector<GEOREFCONTROLPOINT> Controls(GEOREFPOINT (*f)(const GEOREFPOINT&), int n)
{
  std::vector<GEOREFCONTROLPOINT> c;
  for (int i = 0; i < n; ++i) {
    GEOREFPOINT s{100.0 * (i % 4) + 7 * i * i, 80.0 * (i / 4) + 25 * ((i * i) % 5)};
    c.push_back({s, f(s)});
  }
  return c;
}

}  // namespace

TEST(ZORideGeoRef, FitsReproduceKnownTransforms)
{
  struct Case {
    const char* label;
    int method;
    GEOREFPOINT (*f)(const GEOREFPOINT&);
    int points;
  } cases[] = {
      {"affine from three points", GEOREF_AFFINE, Affine, 3},
      {"affine from twelve points", GEOREF_AFFINE, Affine, 12},
      {"projective", GEOREF_PROJECTIVE, Projective, 9},
      {"second order", GEOREF_POLYNOMIAL2, Quadratic, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto controls = Controls(c.f, c.points);
    GEOREF g;
    g.method = c.method;
    g.count = c.points;
    g.points = controls.data();
    HGEOREF h = RefCreateSystem(g);
    ASSERT_NE(h, nullptr);
    EXPECT_LT(RefResidual(h), 1e-6);
    // None of these is a control point, so they test the transform itself and not just its
    // agreement at the fitted points.
    GEOREFPOINT probes[] = {{-50, 20}, {333.5, 123.25}, {10, 400}};
    for (GEOREFPOINT p : probes) {
      GEOREFPOINT expected = c.f(p);
      ASSERT_TRUE(RefForward(h, &p, 1));
      // The tolerance grows with the coordinates: affine results near 4.6 million in total are
      // allowed about 0.005. The floor of 1 keeps it from vanishing near the origin.
      double size = std::fmax(1.0, std::fabs(expected.x) + std::fabs(expected.y));
      EXPECT_NEAR(p.x, expected.x, 1e-9 * size);
      EXPECT_NEAR(p.y, expected.y, 1e-9 * size);
    }
    RefDeleteSystem(h);
  }
}

TEST(ZORideGeoRef, DescriptionsThatDoNotDetermineAFitGiveNull)
{
  auto four = Controls(Affine, 4);
  // Six points are plenty by count, but all lie on y = 2x + 1, which leaves the transform across
  // that line undetermined.
  std::vector<GEOREFCONTROLPOINT> collinear;
  for (int i = 0; i < 6; ++i) {
    GEOREFPOINT s{1.0 * i, 2.0 * i + 1};
    collinear.push_back({s, Affine(s)});
  }
  struct Case {
    const char* label;
    int method;
    const std::vector<GEOREFCONTROLPOINT>* points;
    int count;
  } cases[] = {
      {"two points for an affine fit", GEOREF_AFFINE, &four, 2},
      {"three points for a projective fit", GEOREF_PROJECTIVE, &four, 3},
      {"four points for a second-order fit", GEOREF_POLYNOMIAL2, &four, 4},
      {"collinear points", GEOREF_AFFINE, &collinear, 6},
      {"unknown method", 7, &four, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GEOREF g;
    g.method = c.method;
    // The count comes from the case, not the vector, so the same four points can stand for two or
    // three.
    g.count = c.count;
    g.points = c.points->data();
    EXPECT_EQ(RefCreateSystem(g), nullptr);
  }
  GEOREFPOINT p{1, 2};
  EXPECT_FALSE(RefForward(nullptr, &p, 1));
  EXPECT_EQ(p.x, 1);
}

TEST(ZORideGeoRef, ResidualOfAnInexactFit)
{
  auto c = Controls(Affine, 5);
  // Five points leave the fit overdetermined. With three it would pass through the moved point
  // exactly and the residual would show nothing.
  c[2].map.x += 1.0;  // one point off by a unit
  GEOREF g;
  g.count = 5;
  g.points = c.data();
  HGEOREF h = RefCreateSystem(g);
  ASSERT_NE(h, nullptr);
  EXPECT_GT(RefResidual(h), 0.1);
  EXPECT_LT(RefResidual(h), 1.0);
  RefDeleteSystem(h);
}
