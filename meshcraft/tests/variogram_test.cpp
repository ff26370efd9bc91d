// Variogram components, nested models and cell averages.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshcraft/Data.h"
#include "meshcraft/VariogramModel.h"
#include "test_support.h"

using namespace grd;

namespace {

// The model of one component with isotropic range `range`.
CVariogramModel One(int type, double scale, double param, double range) {
  // The same length goes into both axes and the angle is 0, so the result depends on distance
  // alone.
  return CVariogramModel({VarioComponent(type, scale, param, 0, range, range)});
}

}  // namespace

TEST(VariogramModel, DefaultComponentIsLinear) {
  // A default component is type 2 with scale 1 and length 1, so its value is the plain distance:
  // the points (0,0) and (3,4) give 5.
  VarioComponent c;
  EXPECT_EQ(c.type, 2);
  EXPECT_EQ(c.scale, 1);
  EXPECT_EQ(c.length1, 1);
  const CVariogramModel m({c});
  EXPECT_DOUBLE_EQ(m.Gamma(RPoint(0, 0), RPoint(3, 4)), 5);
}

TEST(VariogramModel, KindValues) {
  // A tolerance of 0 asks for the exact double. It is used where the model reaches its sill,
  // starts from zero or divides without rounding.
  struct Case {
    const char* name;
    int type;
    double scale, param, range, separation, expected, tolerance;
  };
  const double e1 = 1 - std::exp(-1.0);
  // The expected values follow from the separation divided by the range. The spherical case has h
  // = 5/10, and 1.5 * 0.5 - 0.5 * 0.125 = 0.6875. The exponential at 800 must equal its scale of
  // 2, and the wave at distance 0 must give 0 although sin(h)/h is undefined there.
  const Case cases[] = {
      {"spherical half range", 8, 1, 0, 10, 5, 0.6875, 1e-15},
      {"spherical at range", 8, 1, 0, 10, 10, 1, 0},
      {"spherical beyond", 8, 1, 0, 10, 25, 1, 0},
      {"cubic", 10, 1, 0, 1, 0.5, 0.759765625, 1e-15},
      {"cubic scaled", 10, 3, 0, 2, 1, 3 * 0.759765625, 1e-14},
      {"pentaspherical", 11, 1, 0, 1, 0.5, 0.79296875, 1e-15},
      {"quadratic", 6, 2, 0, 1, 0.5, 1.5, 1e-15},
      {"exponential at 1", 0, 1, 0, 1, 1, e1, 1e-15},
      {"exponential far", 0, 2, 0, 1, 800, 2, 0},
      {"gaussian at 1", 1, 1, 0, 1, 1, e1, 1e-15},
      {"rational quadratic", 7, 1, 0, 1, 1, 0.5, 1e-15},
      {"wave at pi", 9, 1, 0, 1, 3.141592653589793, 1, 1e-15},
      {"wave coincident", 9, 1, 0, 1, 0, 0, 0},
      {"power 1.5", 5, 1, 1.5, 1, 4, 8, 1e-14},
      {"power 1.999", 5, 1, 1.999, 1, 2, std::pow(2.0, 1.999), 1e-14},
      {"linear", 2, 2, 0, 4, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CVariogramModel m = One(c.type, c.scale, c.param, c.range);
    EXPECT_NEAR(m.Gamma(RPoint(1, 1), RPoint(1 + c.separation, 1)), c.expected, c.tolerance);
  }
}

TEST(VariogramModel, LogarithmicSignDecidesValidity) {
  // s ln r with r = sqrt(2)/length: positive for length 1, negative for 2.
  const CVariogramModel m = One(3, 1, 0, 1);
  // ln(sqrt(2)) is about 0.3466. Coincident points, checked next, must give a large but finite
  // negative number and not minus infinity.
  EXPECT_NEAR(m.Gamma(RPoint(0, 0), RPoint(1, 1)), 0.34657359, 1e-8);
  EXPECT_NEAR(m.Gamma(RPoint(0, 0), RPoint(0, 0)), -177.272391428205, 1e-9);
  EXPECT_THROW(One(3, 1, 0, 2), int);
  // The constructor throws for length 2, but Add accepts the same component. Gamma still returns
  // ln(sqrt(2)/2), and only IsValid tells that the model is unusable.
  CVariogramModel by;
  by.Add(CLogarithmicComponent(CAnisotropy(0, 2, 2), 1));
  EXPECT_NEAR(by.Gamma(RPoint(0, 0), RPoint(1, 1)), -0.34657359, 1e-8);
  EXPECT_FALSE(by.IsValid());
}

TEST(VariogramModel, NuggetUsesRawCoordinates) {
  // Coincident points give 0.5 and different points add the step of 2, which makes 2.5. A gap of
  // 1e-300 must still count as different; its square would underflow to 0, so a test on squared
  // distance would miss it.
  const CVariogramModel m({VarioComponent(4, 0.5, 2, 45, 1e-3, 7)});
  EXPECT_EQ(m.Gamma(RPoint(3, 4), RPoint(3, 4)), 0.5);
  EXPECT_EQ(m.Gamma(RPoint(0, 0), RPoint(1e-300, 0)), 2.5);
  EXPECT_THROW(CVariogramModel({VarioComponent(4, 0, 0, 0, 1, 1)}), int);
  EXPECT_THROW(CVariogramModel({VarioComponent(4, -1, 2, 0, 1, 1)}), int);
}

TEST(VariogramModel, RefusedDescriptions) {
  grdtest::ScopedRecorder quiet;
  // An empty list is refused too. The last entry puts a good component before a bad one: a single
  // bad component must refuse the whole model.
  const std::vector<std::vector<VarioComponent>> refused = {
      {},
      {VarioComponent(12, 1, 0, 0, 1, 1)},
      {VarioComponent(-1, 1, 0, 0, 1, 1)},
      {VarioComponent(5, 1, 2, 0, 1, 1)},      // power 2 is no variogram
      {VarioComponent(5, 1, 0, 0, 1, 1)},      // nor power 0
      {VarioComponent(8, -1, 0, 0, 1, 1)},     // negative scale
      {VarioComponent(8, 1, 0, 400, 1, 1)},    // angle
      {VarioComponent(8, 1, 0, 0, 0, 1)},      // length
      {VarioComponent(2, 1, 0, 0, 1, 1), VarioComponent(7, 1, 0, 0, -3, 1)},
  };
  for (size_t k = 0; k < refused.size(); ++k) {
    SCOPED_TRACE(k);
    try {
      CVariogramModel m(refused[k]);
      // Reached only when the constructor did not throw. The handler below takes an int, so an
      // exception of another type fails the test instead of passing as a refusal.
      ADD_FAILURE() << "accepted";
    } catch (int id) {
      EXPECT_EQ(id, 25001);
    }
  }
}

TEST(VariogramModel, NestedModelSumsInOrderAndDescribes) {
  const std::vector<VarioComponent> parts = {VarioComponent(4, 0.25, 1, 0, 1, 1),
                                             VarioComponent(8, 2, 0, 30, 10, 5),
                                             VarioComponent(5, 0.1, 1.5, 0, 3, 3)};
  const CVariogramModel m(parts);
  ASSERT_EQ(m.Components().size(), 3u);
  const RPoint p(1, 2), q(4, 6);
  double sum = 0;
  // The linear component has scale 0 and adds nothing, so each temporary model gives the value of
  // one part alone.
  for (const VarioComponent& c : parts) sum += CVariogramModel({c, VarioComponent(2, 0, 0, 0, 1, 1)}).Gamma(p, q);
  EXPECT_DOUBLE_EQ(m.Gamma(p, q), sum);
  // The spherical part by hand: rotate by -30 degrees, divide by 10 and 5.
  const double t = 30 * 3.141592653589793 / 180, dx = 3, dy = 4;
  const double u = (dx * std::cos(t) + dy * std::sin(t)) / 10, v = (-dx * std::sin(t) + dy * std::cos(t)) / 5;
  // Here u is about 0.460 and v about 0.393, so r is about 0.605 and lies inside the range. The
  // spherical part is then about 1.593, the nugget gives 0.25 + 1 and the power part about 0.215.
  const double r = std::sqrt(u * u + v * v);
  const double spherical = r >= 1 ? 2 : 2 * r * (1.5 - 0.5 * r * r);
  const double power = 0.1 * std::pow(5.0 / 3.0, 1.5);
  EXPECT_NEAR(m.Gamma(p, q), 1.25 + spherical + power, 1e-13);

  // Describe must return only the parameters that a kind uses: two for the nugget and the power
  // model, but one for the spherical model, whose param of 0 is left out.
  const CComponentDescription d0 = m.Components()[0]->Describe();
  EXPECT_EQ(d0.kind, 4);
  EXPECT_EQ(d0.params, (std::vector<double>{0.25, 1}));
  const CComponentDescription d1 = m.Components()[1]->Describe();
  EXPECT_EQ(d1.kind, 8);
  EXPECT_EQ(d1.anisotropy.Angle(), 30);
  EXPECT_EQ(d1.params, (std::vector<double>{2}));
  const CComponentDescription d2 = m.Components()[2]->Describe();
  EXPECT_EQ(d2.kind, 5);
  EXPECT_EQ(d2.params, (std::vector<double>{0.1, 1.5}));
}

TEST(VariogramModel, CopiesOwnTheirComponents) {
  CVariogramModel a({VarioComponent(8, 1, 0, 0, 10, 10)});
  CVariogramModel b(a);
  CVariogramModel c;
  c = a;
  // Clearing the source shows that the copy constructor and the assignment each made their own
  // components; shared ones would be gone from b and c.
  a.Clear();
  EXPECT_FALSE(a.IsValid());
  EXPECT_DOUBLE_EQ(b.Gamma(RPoint(0, 0), RPoint(5, 0)), 0.6875);
  EXPECT_DOUBLE_EQ(c.Gamma(RPoint(0, 0), RPoint(5, 0)), 0.6875);
  // Self-assignment must not clear the component list before copying from it.
  c = c;
  EXPECT_EQ(c.Components().size(), 1u);
  CLinearComponent mine(CAnisotropy(), 1);
  c.Add(mine);
  // Add stores a copy, so the model does not depend on the lifetime of the local object. The sum
  // is then 0.6875 + 5, and the third values of the data points, 9 and 1, play no part.
  EXPECT_NE(c.Components()[1], static_cast<CVariogramComponent*>(&mine));
  EXPECT_DOUBLE_EQ(c.Gamma(CDatum(0, 0, 9), CDatum(5, 0, 1)), 5.6875);
}

TEST(VariogramModel, CellAverages) {
  const RRect cell(0, 0, 2, 4);
  // A nugget of step 1 is 1 almost everywhere.
  const CVariogramModel nugget({VarioComponent(4, 0, 1, 0, 1, 1)});
  EXPECT_NEAR(nugget.Gamma(RPoint(0.3, 0.7), cell), 1, 1e-15);
  // The linear model from the cell's own centre: positive though 0 there.
  const CVariogramModel linear({VarioComponent()});
  EXPECT_GT(linear.Gamma(RPoint(1, 2), cell), 0);
  // A quadratic-in-r component (rational quadratic is not; use power with
  // p near 2 checked against a hand-made 9-point rule).
  const CVariogramModel m({VarioComponent(8, 1, 0, 0, 3, 3)});
  // Nodes and weights of the three-point Gauss-Legendre rule on [0,1]. The weights add up to 1, so
  // the weighted sum is already an average and needs no division by the area. Across the width of
  // 2 the nodes lie at about 0.225, 1 and 1.775.
  const double a[3] = {0.887298335, 0.5, 0.112701665}, u[3] = {5 / 18.0, 8 / 18.0, 5 / 18.0};
  const RPoint p(5, 1);
  double expected = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      expected += u[i] * u[j] * m.Gamma(RPoint(a[i] * 0 + (1 - a[i]) * 2, a[j] * 0 + (1 - a[j]) * 4), p);
  EXPECT_NEAR(m.Gamma(p, cell), expected, 1e-15);
  EXPECT_DOUBLE_EQ(m.Gamma(CDatum(5, 1, 0), cell), m.Gamma(p, cell));
  // Cell to cell: the average of the point-to-cell averages.
  const RRect other(4, 0, 6, 2);
  double cc = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      cc += u[i] * u[j] * m.Gamma(RPoint(a[i] * 0 + (1 - a[i]) * 2, a[j] * 0 + (1 - a[j]) * 4), other);
  EXPECT_NEAR(m.Gamma(cell, other), cc, 1e-15);
  // For the linear model the mean squared form is exact: gamma = r^2 via a
  // power of 1.999 is close to the closed form of the mean of |s - p|^2.
  const CVariogramModel nearSquare({VarioComponent(5, 1, 1.999999, 0, 1, 1)});
  // The model refuses an exponent of exactly 2, so one just below it is used. The three-point rule
  // is exact for r^2, which leaves only the small difference in the exponent and rounding between
  // the result and 5/3.
  const RPoint centre(1, 2);
  // Mean of (x-1)^2 + (y-2)^2 over [0,2]x[0,4] is 1/3 + 4/3.
  EXPECT_NEAR(nearSquare.Gamma(centre, cell), 5.0 / 3.0, 1e-4);
}
