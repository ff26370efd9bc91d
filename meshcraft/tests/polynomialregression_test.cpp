// Polynomial regression against least-squares solves made here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "dense_reference.h"
#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/PolynomialRegression.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::MakeGrid;

namespace {

// Monomials x^i y^j in the order of the library's terms, written out.
std::vector<long double> Terms(double x, double y, int maxX, int maxY, int maxTotal) {
  // With all three limits at 2 the terms come out as 1, y, y^2, x, xy, x^2. The sums below pair
  // these terms with coefficients by index, so a change in loop order here breaks each comparison.
  std::vector<long double> t;
  for (int i = 0; i <= maxX; ++i)
    for (int j = 0; j <= maxY; ++j)
      if (i + j <= maxTotal) t.push_back(std::pow((long double)x, i) * std::pow((long double)y, j));
  return t;
}

// A fixed seed makes the data repeatable. The noise number is drawn even when noise is 0, so
// positions depend on the seed alone, and a smaller n gives the first points of a larger set. IDs
// run from 1 to n.
CData Scatter(int n, unsigned seed, const std::function<double(double, double)>& z, double noise = 0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-3, 5), e(-1, 1);
  CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, z(x, y) + noise * e(rng), i);
  }
  return d;
}

}  // namespace

// The coefficients of z are written as 1 to 6 in the library's term order, so coefficient k must
// come back as k + 1. Swapping the roles of x and y would exchange 3 with 6 and 2 with 4.
TEST(PolynomialRegression, TermOrderIsYWithinX) {
  // z = 1 + 2y + 3y^2 + 4x + 5xy + 6x^2, fitted exactly.
  CData d = Scatter(15, 51, [](double x, double y) { return 1 + 2 * y + 3 * y * y + 4 * x + 5 * x * y + 6 * x * x; });
  CGrid g = MakeGrid(4, 4, 0, 3, 0, 3);
  std::vector<double> c;
  ASSERT_TRUE(PolynomialRegression_Grid(g, d, 2, 2, 2, c));
  ASSERT_EQ(c.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(c[k], k + 1, 1e-10) << k;
  // Node (row 2, column 1) at x = 1, y = 2.
  EXPECT_NEAR(g.GetNode(2, 1), 1 + 4 + 12 + 4 + 10 + 6, 1e-10);
}

TEST(PolynomialRegression, CoefficientsMatchLeastSquares) {
  struct Case {
    int maxX, maxY, maxTotal;
  };
  // The limits act together: {3, 2, 4} keeps 11 of 12 products because x^3 y^2 exceeds the total,
  // {3, 3, 1} is cut down to 1, y, x, {0, 4, 4} has powers of y alone, and {4, 4, 8} keeps all 25.
  // Sixty data leave each fit overdetermined.
  const Case cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 2, 4}, {3, 3, 1}, {0, 4, 4}, {4, 4, 8}};
  CData d = Scatter(60, 52, [](double x, double y) { return std::sin(x) * std::cos(0.5 * y) + 0.1 * x * y; }, 0.2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxX << " " << c.maxY << " " << c.maxTotal);
    grdtest::DenseMatrix rows;
    std::vector<long double> rhs, expected;
    for (const CDatum& p : d.Active()) {
      rows.push_back(Terms(p.X(), p.Y(), c.maxX, c.maxY, c.maxTotal));
      rhs.push_back(p.Z());
    }
    ASSERT_TRUE(grdtest::LeastSquares(rows, rhs, expected));
    CGrid g = MakeGrid(3, 3, -3, 5, -3, 5);
    // The stale entry shows that a successful fit replaces the vector's contents instead of
    // appending to them.
    std::vector<double> got = {99};
    ASSERT_TRUE(PolynomialRegression_Grid(g, d, c.maxX, c.maxY, c.maxTotal, got));
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(static_cast<int>(got.size()), PolynomialRegressionTerms(c.maxX, c.maxY, c.maxTotal));
    // The tolerance is absolute for coefficients near zero and relative for large ones.
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], static_cast<double>(expected[k]), 1e-9 * (1 + std::fabs(static_cast<double>(expected[k]))))
          << k;
    // Every node holds the polynomial.
    long double node = 0;
    // Three nodes over [-3, 5] are 4 apart, so row 2, column 1 is at x = -3 + 4 = 1 and y = 5.
    const std::vector<long double> t = Terms(1, 5, c.maxX, c.maxY, c.maxTotal);
    for (size_t k = 0; k < t.size(); ++k) node += expected[k] * t[k];
    EXPECT_NEAR(g.GetNode(2, 1), static_cast<double>(node), 1e-8);
  }
}

// With the constant as sole term, least squares reduces to the mean of Z. The grid is then flat,
// which is why opposite corners can be compared exactly.
TEST(PolynomialRegression, OrderZeroIsTheMean) {
  CData d = Scatter(7, 53, [](double x, double y) { return x + 2 * y; });
  CGrid g = MakeGrid(3, 3, 0, 1, 0, 1);
  std::vector<double> c;
  ASSERT_TRUE(PolynomialRegression_Grid(g, d, 0, 0, 0, c));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0], d.ZMean(), 1e-14);
  EXPECT_EQ(g.GetNode(0, 0), g.GetNode(2, 2));
  EXPECT_EQ(PolynomialRegressionTerms(3, 3, 1), 3);
}

TEST(PolynomialRegression, RefusalsLeaveCoefficients) {
  // Six terms need six data.
  CData six = Scatter(6, 54, [](double x, double y) { return x * y; });
  // Same seed as above, so these are the first five of the six data, and the missing datum alone
  // decides the outcome.
  CData five = Scatter(5, 54, [](double x, double y) { return x * y; });
  CGrid g = MakeGrid(3, 3, 0, 1, 0, 1);
  std::vector<double> c = {7, 8};
  EXPECT_TRUE(PolynomialRegression_Grid(g, six, 2, 2, 2, c));
  // The successful fit above stored six coefficients, so the marker values must be set again
  // before the refusal is tested.
  c = {7, 8};
  {
    grdtest::ScopedRecorder r;
    EXPECT_FALSE(PolynomialRegression_Grid(g, five, 2, 2, 2, c));
    ASSERT_FALSE(r->events.empty());
    EXPECT_EQ(r->events.back().text, "There is insufficient data for the requested polynomial regression.");
  }
  EXPECT_EQ(c, (std::vector<double>{7, 8}));
  // Coordinates about 1e6 with orders 15 and 15.
  CData big;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(1e6, 1.001e6);
  // These orders give 16 * 16 = 256 terms, since the largest total, 30, is below 31. With 300 data
  // the count suffices, so the refusal comes from the solve: x^15 is near 1e90 and the powers are
  // almost proportional over so narrow a range.
  for (int i = 1; i <= 300; ++i) big.AddDatum(u(rng), u(rng), i, i);
  {
    grdtest::ScopedRecorder r;
    EXPECT_FALSE(PolynomialRegression_Grid(g, big, 15, 15, 31, c));
    ASSERT_FALSE(r->events.empty());
    EXPECT_EQ(r->events.back().text, "The requested maximum polynomial orders are too large for the data set.");
  }
  // Each call puts one argument just outside its range: order 16, total 32, order -1. Orders of 15
  // and a total of 31 passed this check above and returned false instead.
  EXPECT_EQ(ErrorOf([&] { PolynomialRegression_Grid(g, six, 16, 0, 0, c); }), 25001);
  EXPECT_EQ(ErrorOf([&] { PolynomialRegression_Grid(g, six, 0, 0, 32, c); }), 25001);
  EXPECT_EQ(ErrorOf([&] { PolynomialRegression_Grid(g, six, 0, -1, 0, c); }), 25001);
}

// The residuals are expected from one fit to all 30 data, with no datum left out, so N is 30
// throughout. The noise matters: x^2 - y lies within the fitted terms, and without noise the
// residuals would vanish.
TEST(PolynomialRegression, CrossValidationResidualIsTheFitsOwn) {
  CData d = Scatter(30, 55, [](double x, double y) { return x * x - y; }, 0.5);
  CGrid g = MakeGrid(3, 3, 0, 1, 0, 1);
  std::vector<double> c;
  ASSERT_TRUE(PolynomialRegression_Grid(g, d, 2, 1, 2, c));
  CCrossValidationRules rules;
  CResults results;
  ASSERT_TRUE(PolynomialRegression_CrossValidation(results, rules, d, 2, 1, 2));
  ASSERT_EQ(results.Results().size(), 30u);
  for (const CResult& r : results.Results()) {
    const std::vector<long double> t = Terms(r.X(), r.Y(), 2, 1, 2);
    long double fit = 0;
    for (size_t k = 0; k < t.size(); ++k) fit += c[k] * t[k];
    EXPECT_NEAR(r.E(), static_cast<double>(fit), 1e-12);
    // The sign convention is estimate minus measured value.
    EXPECT_DOUBLE_EQ(r.R(), r.E() - r.Z());
    EXPECT_EQ(r.N(), 30);
  }
}
