// Modified Shepard's method: nodal functions, the grid and cross-validation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/ModifiedShepard.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::MakeGrid;

namespace {

// All six terms up to second degree are present, the xy term included, so a nodal function fitted
// to a full quadratic can match this surface exactly and a lost term shows as an error.
double Quadratic(double x, double y) { return 2 - 0.5 * x + 0.75 * y + 0.1 * x * x - 0.2 * x * y + 0.05 * y * y; }

// The seed fixes the points, so a failing case can be run again. IDs run from 1 to n, which leaves
// 99 free for the datum that the cross-validation test adds.
CData QuadraticData(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 10);
  CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, Quadratic(x, y), i);
  }
  return d;
}

}  // namespace

TEST(ModifiedShepard, BoxEnclosesTheEllipse) {
  // Lengths 4 and 1 at 90 degrees: the ellipse of radius 1 spans 2 in X and 8 in Y.
  const CShepardParameters run(0, 90, 4, 1);
  EXPECT_NEAR(run.BoxWidthFactor(), 2, 1e-12);
  EXPECT_NEAR(run.BoxHeightFactor(), 8, 1e-12);
  // Equal lengths make the ellipse a circle of radius 2, so the angle must drop out and the width
  // is 2 * 2 = 4.
  const CShepardParameters tilted(0, 45, 2, 2);
  EXPECT_NEAR(tilted.BoxWidthFactor(), 4, 1e-12);
}

TEST(ModifiedShepard, NodalFunctionDegreeFollowsTheNeighbours) {
  const CShepardParameters run(0, 30, 5, 3);
  const CDatum self(1, 1, Quadratic(1, 1), 1);
  std::vector<CDatum> all = {self};
  const double pts[][2] = {{2, 1.5}, {0.2, 2}, {1.5, -0.5}, {-0.5, 0.3}, {2.2, 2.4}, {0.5, -1}, {3, 0}};
  int id = 2;
  for (const auto& p : pts) all.emplace_back(p[0], p[1], Quadratic(p[0], p[1]), id++);
  // The neighbour list starts with the datum itself, so count is one more than the number of real
  // neighbours. The full set goes in as the third argument each time, whatever the count.
  auto build = [&](int count) {
    CNodalFunction f;
    f.Build(self, std::vector<CDatum>(all.begin(), all.begin() + count), all, run);
    return f;
  };
  // Two entries: constant.
  const CNodalFunction constant = build(2);
  EXPECT_EQ(constant.Value(7, -3, run), self.Z());
  // Four entries: linear, no quadratic terms.
  const CNodalFunction linear = build(4);
  // Coefficients 1 and 2 are the slopes and 3 to 5 the second-degree terms, which must be exactly
  // zero and not merely small.
  EXPECT_NE(linear.Coefficients()[1], 0);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(linear.Coefficients()[k], 0);
  // Eight entries of a quadratic: the quadratic itself, anywhere.
  const CNodalFunction full = build(8);
  for (double x : {-3.0, 0.0, 4.5})
    for (double y : {-2.0, 1.0, 6.0}) EXPECT_NEAR(full.Value(x, y, run), Quadratic(x, y), 1e-10) << x << "," << y;
  // Neighbours that all share the datum's place give zero rows: constant.
  std::vector<CDatum> same(7, CDatum(1, 1, 9, 5));
  // Entry 0 is the datum with Z = Quadratic(1, 1) = 2.2, while the other six share its place but
  // carry Z 9. A result of 2.2 therefore shows that their values do not leak into the constant.
  same[0] = self;
  CNodalFunction stuck;
  stuck.Build(self, same, all, run);
  EXPECT_EQ(stuck.Value(3, 3, run), self.Z());
  // The radius of influence reaches the farthest weighting neighbour.
  EXPECT_NEAR(full.RadiusOfInfluence(), run.Anisotropy().Length(3 - 1, 0 - 1), 1e-12);
  // The weight falls to zero at the radius itself. Seen from (1, 1), the point (3, 0) lies at
  // offset (2, -1), which sets the radius; (2, 0.5) lies at (1, -0.5), half as far in any
  // anisotropy, so its weight is positive.
  EXPECT_EQ(full.Weight(3, 0, run), 0);
  EXPECT_GT(full.Weight(2, 0.5, run), 0);
}

// When each nodal function equals the same quadratic, their weighted mean is that quadratic
// whatever the weights are. The grid must then match to rounding, with isotropic and with rotated,
// unequal ranges.
TEST(ModifiedShepard, ReproducesAQuadraticAtEveryReachedNode) {
  CData d = QuadraticData(60, 61);
  struct Case {
    double angle, range1, range2;
  };
  for (const Case& c : {Case{0, 20, 20}, Case{30, 25, 12}}) {
    SCOPED_TRACE(c.angle);
    CGrid g = MakeGrid(11, 11, 0, 10, 0, 10);
    ASSERT_TRUE(ModifiedShepard_Grid(g, d, 0, 12, 8, c.angle, c.range1, c.range2));
    int reached = 0;
    for (int i = 0; i < 11; ++i)
      for (int j = 0; j < 11; ++j) {
        // A node that no datum reaches holds the blank value and has no estimate to compare.
        if (g.GetNode(i, j) >= g.GetBlankVal()) continue;
        ++reached;
        EXPECT_NEAR(g.GetNode(i, j), Quadratic(j, i), 1e-9) << i << "," << j;
      }
    // Without this bound the loop could pass by skipping nodes; more than 100 of the 121 must be
    // compared.
    EXPECT_GT(reached, 100);
  }
}

TEST(ModifiedShepard, InterpolatesWithoutSmoothing) {
  CData d;
  // Whole coordinates from 0 to 4 put each datum on a node of the 5 by 5 grid, so the fit is read
  // straight from the grid, with Y as the row and X as the column.
  const int at[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}, {0, 4}, {4, 0}, {2, 3}, {1, 1}, {3, 2}};
  int id = 1;
  for (const auto& p : at) d.AddDatum(p[0], p[1], std::sin(p[0] + 2.0 * p[1]), id++);
  CGrid g = MakeGrid(5, 5, 0, 4, 0, 4), smooth = MakeGrid(5, 5, 0, 4, 0, 4);
  ASSERT_TRUE(ModifiedShepard_Grid(g, d, 0, 6, 5, 0, 10, 10));
  ASSERT_TRUE(ModifiedShepard_Grid(smooth, d, 0.5, 6, 5, 0, 10, 10));
  double apart = 0;
  for (const CDatum& p : d.Active()) {
    EXPECT_NEAR(g.GetNode(int(p.Y()), int(p.X())), p.Z(), 1e-12);
    apart = std::fmax(apart, std::fabs(smooth.GetNode(int(p.Y()), int(p.X())) - p.Z()));
  }
  // Smoothing has to move the surface off the data, but a single datum that shifts by more than
  // 0.001 is enough.
  EXPECT_GT(apart, 1e-3);
}

TEST(ModifiedShepard, NodesBeyondEveryRadiusAreBlank) {
  CData d = QuadraticData(20, 62);
  // Nodes lie at 0, 50 and 100 while the data stay within [0, 10]. Node (1, 1) is at least 40 *
  // sqrt(2) = 56.6 from a datum, beyond the range of 30, and node (0, 0) is the corner of the data
  // square.
  CGrid g = MakeGrid(3, 3, 0, 100, 0, 100);
  ASSERT_TRUE(ModifiedShepard_Grid(g, d, 0, 5, 3, 0, 30, 30));
  EXPECT_LT(g.GetNode(0, 0), g.GetBlankVal());
  EXPECT_EQ(g.GetNode(2, 2), g.GetBlankVal());
  EXPECT_EQ(g.GetNode(1, 1), g.GetBlankVal());
}

TEST(ModifiedShepard, ArgumentChecks) {
  CData d = QuadraticData(12, 63);
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  // The largest accepted count is 32766, even with only 12 data to search; 0 and 32767 are refused
  // below.
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(ModifiedShepard_Grid(g, d, 0, 32766, 32766, 0, 20, 20)); }), 0);
  EXPECT_LT(g.GetNode(1, 1), g.GetBlankVal());
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 32767, 5, 0, 20, 20); }), 25001);
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 5, 32767, 0, 20, 20); }), 25001);
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 0, 5, 0, 20, 20); }), 25001);
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 5, 0, 0, 20, 20); }), 25001);
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, -1, 5, 5, 0, 20, 20); }), 25001);
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 5, 5, 361, 20, 20); }), 25001);
  // The range 1e-39 is positive and still refused, so the lower bound is not zero itself.
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_Grid(g, d, 0, 5, 5, 0, 1e-39, 20); }), 25001);
  CCrossValidationRules rules;
  CResults results;
  EXPECT_EQ(ErrorOf([&] { ModifiedShepard_CrossValidation(results, rules, d, 0, 32767, 5, 0, 20, 20); }), 25001);
}

TEST(ModifiedShepard, CrossValidationLeavesEachDatumOut) {
  CData d = QuadraticData(40, 64);
  CCrossValidationRules rules;
  CResults results;
  ASSERT_TRUE(ModifiedShepard_CrossValidation(results, rules, d, 0, 10, 6, 0, 20, 20));
  ASSERT_EQ(results.Results().size(), 40u);
  // The quadratic has six coefficients and 39 data remain when one is left out, so the estimate
  // loses nothing. N counts data used and stays below 40, because the point itself must not take
  // part.
  for (const CResult& r : results.Results()) {
    // The others still describe the quadratic exactly.
    EXPECT_NEAR(r.E(), Quadratic(r.X(), r.Y()), 1e-9) << r.ID();
    EXPECT_NEAR(r.R(), r.E() - r.Z(), 1e-15);
    EXPECT_GT(r.N(), 0);
    EXPECT_LT(r.N(), 40);
  }
  // A point that no other datum reaches is deactivated with -4.
  CData lone = QuadraticData(10, 65);
  lone.AddDatum(500, 500, 1, 99);
  CCrossValidationRules only;
  // Only the lower limits are raised, which leaves the datum at (500, 500) as the one point
  // validated; the other ten lie within [0, 10], far beyond the range of 30.
  only.m_XMin = only.m_YMin = 400;
  CResults one;
  ASSERT_TRUE(ModifiedShepard_CrossValidation(one, only, lone, 0, 5, 3, 0, 30, 30));
  ASSERT_EQ(one.Results().size(), 1u);
  EXPECT_EQ(one.Results()[0].N(), -4);
}
