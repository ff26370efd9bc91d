// Local polynomials against least-squares fits made here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dense_reference.h"
#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/LocalPolynomial.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::Ellipse;
using grdtest::MakeGrid;

namespace {

// The weighted least-squares constant term at (cx, cy), written out.
double Reference(const std::vector<CDatum>& data, int order, double power, double r1, double r2, double angle,
                 double cx, double cy) {
  // The angle is given in degrees and the trigonometric calls need radians, so 30 becomes about
  // 0.5236.
  const double t = angle * 3.141592653589793 / 180;
  const size_t terms = order == 1 ? 3 : (order == 2 ? 6 : 10);
  grdtest::DenseMatrix rows;
  std::vector<long double> rhs, c;
  for (const CDatum& d : data) {
    const double dx = d.X() - cx, dy = d.Y() - cy;
    // Rotates the offset into the ellipse's own axes and divides by each radius, so the distance
    // is 1 exactly on the ellipse whatever its shape.
    const double u = (dx * std::cos(t) + dy * std::sin(t)) / r1, v = (-dx * std::sin(t) + dy * std::cos(t)) / r2;
    const double dist = std::sqrt(u * u + v * v);
    if (dist > 1) continue;  // outside the search
    // A datum on the ellipse gets weight 0 for any positive power but 1 for power 0, where all
    // neighbours count alike. At distance 0.5 with power 2 the weight is 0.25.
    const double w = power == 0 ? 1 : std::pow(std::fmax(1 - dist, 0.0), power);
    // The terms are sorted by degree, so the first 3, 6 or 10 form a complete polynomial of order
    // 1, 2 or 3. Reordering them across those bounds would fit the wrong polynomial. They use the
    // plain offsets, not the rotated ones: the ellipse only selects and weights.
    const long double all[10] = {1, dx, dy, dx * dy, dx * dx, dy * dy, dx * dx * dy, dx * dy * dy, dx * dx * dx,
                                 dy * dy * dy};
    rows.emplace_back(all, all + terms);
    // Row and right side are both scaled by w, so each squared residual counts with w squared.
    for (long double& x : rows.back()) x *= w;
    rhs.push_back(w * d.Z());
  }
  EXPECT_TRUE(grdtest::LeastSquares(rows, rhs, c));
  // Offsets are measured from (cx, cy), so every term but the constant vanishes there and c[0] is
  // the estimate itself.
  return static_cast<double>(c[0]);
}

}  // namespace

TEST(LocalPolynomial, MatchesWeightedLeastSquares) {
  CData d = grdtest::RandomData(80, 41);
  const std::vector<CDatum> list = d.Active();
  struct Case {
    int order;
    double power, r1, r2, angle;
  };
  // Together the cases cover all three orders, power 0, a fractional power, unequal radii and
  // rotation in both directions.
  const Case cases[] = {{1, 0, 4, 4, 0}, {2, 0, 5, 3, 30}, {2, 2, 5, 5, 0}, {3, 1.5, 6, 4, -60}, {1, 3, 4, 6, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " power " << c.power);
    CSearch s = Ellipse(c.r1, c.r2, c.angle, 80);
    CBreakLines lines;
    // Five nodes over 1 to 9 lie 2 apart, hence the 1 + 2 * j and 1 + 2 * i below: node (2, 3) is
    // at x = 7, y = 5.
    CGrid g = MakeGrid(5, 5, 1, 9, 1, 9);
    ASSERT_TRUE(LocalPolynomial_Grid(g, d, s, c.power, c.order, lines));
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(g.GetNode(i, j), Reference(list, c.order, c.power, c.r1, c.r2, c.angle, 1 + 2.0 * j, 1 + 2.0 * i),
                    1e-9)
            << i << "," << j;
  }
}

TEST(LocalPolynomial, OrderOneThroughThreePointsIsThePlane) {
  CData d;
  // All three data lie on z = 1 + 2x - 3y; this one has z = 1.4. Three points fix three
  // coefficients exactly, so the weights of power 2 cannot change the result, which is 1 at the
  // origin.
  d.AddDatum(0.5, 0.2, 1 + 2 * 0.5 - 3 * 0.2, 1);
  d.AddDatum(-0.4, 0.6, 1 + 2 * -0.4 - 3 * 0.6, 2);
  d.AddDatum(0.1, -0.7, 1 + 2 * 0.1 - 3 * -0.7, 3);
  // Far data that no node's ellipse reaches.
  d.AddDatum(50, 50, 99, 4);
  CSearch s = Ellipse(1, 1, 0, 10);
  CBreakLines lines;
  CGrid g = MakeGrid(2, 2, 0, 100, 0, 100);
  ASSERT_TRUE(LocalPolynomial_Grid(g, d, s, 2, 1, lines));
  EXPECT_NEAR(g.GetNode(0, 0), 1, 1e-13);
}

TEST(LocalPolynomial, NeighbourOnTheEllipseWeighsNothing) {
  CData d;
  d.AddDatum(0.5, 0, 2, 1);
  d.AddDatum(0, 0.5, 3, 2);
  d.AddDatum(-0.5, -0.5, 1, 3);
  d.AddDatum(2, 0, 1000, 4);  // on the ellipse of radius 2
  d.AddDatum(40, 40, 0, 5);
  CSearch s = Ellipse(2, 2, 0, 10);
  CBreakLines lines;
  CGrid g = MakeGrid(2, 2, 0, 40, 0, 40);
  ASSERT_TRUE(LocalPolynomial_Grid(g, d, s, 1, 1, lines));
  // The plane through the three others, solved here.
  std::vector<long double> c;
  // Adding the three equations cancels both slopes and leaves 3 * c[0] = 6, so the expected value
  // is 2.
  ASSERT_TRUE(grdtest::DenseSolve({{1, 0.5, 0}, {1, 0, 0.5}, {1, -0.5, -0.5}}, {2, 3, 1}, c));
  EXPECT_NEAR(g.GetNode(0, 0), static_cast<double>(c[0]), 1e-12);
  // With power 0 the datum on the edge counts.
  CGrid flat = MakeGrid(2, 2, 0, 40, 0, 40);
  // With weight 1 the datum of 1000 pulls the constant term from 2 to about 29.7, far beyond the
  // margin of 1 checked below.
  ASSERT_TRUE(LocalPolynomial_Grid(flat, d, s, 0, 1, lines));
  EXPECT_GT(std::fabs(flat.GetNode(0, 0) - g.GetNode(0, 0)), 1);
}

TEST(LocalPolynomial, TooFewNeighboursForTheTermsGiveBlank) {
  CData d;
  const double pts[][2] = {{0.3, 0.1}, {-0.2, 0.4}, {0.1, -0.5}, {-0.4, -0.2}, {30, 30}, {31, 30}, {30, 31}};
  int id = 1;
  for (const auto& p : pts) d.AddDatum(p[0], p[1], p[0] * p[0] + id, id), ++id;
  CSearch s = Ellipse(1, 1, 0, 10);
  CBreakLines lines;
  // Four neighbours at node (0, 0): enough for a plane, not for six terms.
  CGrid plane = MakeGrid(2, 2, 0, 40, 0, 40), quadratic = MakeGrid(2, 2, 0, 40, 0, 40);
  ASSERT_TRUE(LocalPolynomial_Grid(plane, d, s, 1, 1, lines));
  // Same data and search as the plane; only the order differs. The call still returns true,
  // because a node that cannot be estimated is blanked and does not fail the grid.
  ASSERT_TRUE(LocalPolynomial_Grid(quadratic, d, s, 1, 2, lines));
  // The data values here are small and lie below the blank value, so a smaller result shows that
  // the node was estimated.
  EXPECT_LT(plane.GetNode(0, 0), plane.GetBlankVal());
  EXPECT_EQ(quadratic.GetNode(0, 0), quadratic.GetBlankVal());
  // The node that no datum reaches is blank as well.
  EXPECT_EQ(plane.GetNode(1, 0), plane.GetBlankVal());
}

TEST(LocalPolynomial, ArgumentChecks) {
  CData d = grdtest::RandomData(20, 43);
  CBreakLines lines;
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  CSearch s = Ellipse(5, 5, 0, 20), all;
  // A power of exactly 100 is still accepted; the calls below step just outside the limits of the
  // power and of the order, 1 to 3.
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, s, 100, 1, lines); }), 0);
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, s, 100.5, 1, lines); }), 25001);
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, s, -0.1, 1, lines); }), 25001);
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, s, 1, 0, lines); }), 25001);
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, s, 1, 4, lines); }), 25001);
  // A default search, with no ellipse set, is refused by gridding and by cross-validation with the
  // same code.
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_Grid(g, d, all, 1, 1, lines); }), 25001);
  CCrossValidationRules rules;
  CResults results;
  EXPECT_EQ(ErrorOf([&] { LocalPolynomial_CrossValidation(results, rules, d, all, 1, 1, lines); }), 25001);
}

TEST(LocalPolynomial, CrossValidationToleranceIsInclusive) {
  // Validation point 1 at the origin; datum 2 exactly 0.25 away in x.
  CData d;
  const double pts[][3] = {{0, 0, 0}, {0.25, 0.1, 50}, {1, 0.2, 1}, {-0.8, 0.9, 2}, {0.3, -1, 3}, {-1, -0.6, 4}};
  int id = 1;
  for (const auto& p : pts) d.AddDatum(p[0], p[1], p[2], id++);
  CSearch s = Ellipse(3, 3, 0, 10);
  CBreakLines lines;
  CCrossValidationRules rules;
  // Both offsets of datum 2 equal their tolerances exactly: subtracting 0 leaves 0.25 and 0.1
  // unchanged, so no rounding blurs the comparison.
  rules.m_XTol = 0.25;
  rules.m_YTol = 0.1;
  rules.m_XMin = rules.m_XMax = 0;  // only the datum at the origin
  CResults results;
  ASSERT_TRUE(LocalPolynomial_CrossValidation(results, rules, d, s, 0, 1, lines));
  ASSERT_EQ(results.Results().size(), 1u);
  const CResult& r = results.Results()[0];
  // Six data less the validation point and datum 2 leave four; an exclusive tolerance would give
  // five.
  ASSERT_EQ(r.N(), 4);
  std::vector<CDatum> used;
  for (const CDatum& p : d.Active())
    if (p.ID() > 2) used.push_back(p);
  EXPECT_NEAR(r.E(), Reference(used, 1, 0, 3, 3, 0, 0, 0), 1e-12);
  // The datum at the origin has z = 0, so the residual, estimate minus datum, equals the estimate.
  // The opposite sign convention would fail here.
  EXPECT_DOUBLE_EQ(r.R(), r.E());
  // Four neighbours left and minTotalData 4: deactivated with -3.
  CSearch strict = s;
  strict.minTotalData = 4;
  CResults few;
  // The run as a whole still succeeds; the point that could not be estimated is reported through
  // its negative N.
  ASSERT_TRUE(LocalPolynomial_CrossValidation(few, rules, d, strict, 0, 1, lines));
  EXPECT_EQ(few.Results()[0].N(), -3);
}
