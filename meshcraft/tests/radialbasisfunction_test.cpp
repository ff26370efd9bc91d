// Radial basis functions against a dense solve of the same bordered system.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "dense_reference.h"
#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/RadialBasisFunction.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::AllNeighbours;
using grdtest::MakeGrid;
using grdtest::RandomData;

namespace {

const double kTau = std::exp(-354.54478285641);

// phi of the kinds, written out, with the anisotropic squared distance.
long double Phi(int kind, double r2, double angle, double ratio, double dx, double dy) {
  const long double t = angle * 3.14159265358979323846L / 180;
  const long double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
  const long double s = u * u + ratio * ratio * v * v + r2;
  switch (kind) {
    case 0: return 1 / std::sqrt(s);
    case 1: return -std::log(s);
    case 2: return -std::sqrt(s);
    case 3: return s * std::sqrt(s);
    default: return s > 0 ? s * std::log(s) : 0;
  }
}

// The estimate at (x, y) from [A P^T; P 0] [w; c] = [z; 0].
double DenseEstimate(const std::vector<CDatum>& data, int kind, double r2, double angle, double ratio, double x,
                     double y) {
  const size_t n = data.size(), m = (kind == 0 || kind == 2) ? 1 : 3, size = n + m;
  grdtest::DenseMatrix M(size, std::vector<long double>(size, 0));
  std::vector<long double> b(size, 0), sol;
  auto f = [](double px, double py, size_t k) { return k == 0 ? 1.0 : (k == 1 ? px : py); };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      M[i][j] = Phi(kind, r2, angle, ratio, data[j].X() - data[i].X(), data[j].Y() - data[i].Y());
    for (size_t k = 0; k < m; ++k) M[i][n + k] = M[n + k][i] = f(data[i].X(), data[i].Y(), k);
    b[i] = data[i].Z();
  }
  EXPECT_TRUE(grdtest::DenseSolve(M, b, sol));
  long double e = 0;
  for (size_t k = 0; k < m; ++k) e += sol[n + k] * f(x, y, k);
  for (size_t j = 0; j < n; ++j) e += sol[j] * Phi(kind, r2, angle, ratio, x - data[j].X(), y - data[j].Y());
  return static_cast<double>(e);
}

struct Case {
  int kind;
  double r2, angle, ratio;
};
const Case kCases[] = {
    {0, 1, 0, 1},   {0, 0.5, 30, 2}, {1, 1, 0, 1},  {1, 0.25, -45, 0.5}, {2, 1, 0, 1}, {2, 0, 0, 1},
    {2, 2, 60, 3},  {3, 0, 0, 1},    {3, 1, 20, 2}, {4, 0, 0, 1},        {4, 1, 0, 1}, {4, 0.5, 90, 1.5},
};

}  // namespace

TEST(RadialBasisFunction, ValueAtZeroDistance) {
  EXPECT_EQ(CBasisFunction(2, 0, 0, 1).Phi(0), 0);
  EXPECT_DOUBLE_EQ(CBasisFunction(0, 0, 0, 1).Phi(0), std::exp(354.54478285641));
  EXPECT_DOUBLE_EQ(CBasisFunction(1, 0, 0, 1).Phi(0), -std::log(kTau));
  EXPECT_EQ(CBasisFunction(4, 0, 0, 1).Phi(0), 0);
  EXPECT_DOUBLE_EQ(CBasisFunction(3, 4, 0, 1).Evaluate(RPoint(1, 1), RPoint(1, 1)), 8);
  // Ratio 2 across the angle: a step of 1 along +Y counts as 2.
  EXPECT_DOUBLE_EQ(CBasisFunction(2, 0, 0, 2).Evaluate(0, 0, 0, 1), -2);
  grdtest::ScopedRecorder quiet;
  EXPECT_THROW(CBasisFunction(5, 0, 0, 1).Phi(1), int);
}

// The solvers stop at a residual about 1e-9 of the data, so estimates are
// compared to 1e-8 of the data's Z range.
TEST(RadialBasisFunction, AllDataAgreesWithDenseSolve) {
  CData d = RandomData(16, 31);
  const double tolerance = 1e-8 * d.ZRange();
  const std::vector<CDatum> list = d.Active();
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " r2 " << c.r2 << " angle " << c.angle);
    CSearch all;
    CBreakLines lines;
    CGrid g = MakeGrid(5, 5, 0, 10, 0, 10);
    ASSERT_TRUE(RadialBasisFunction_Grid(g, d, all, c.kind, c.r2, c.angle, c.ratio, lines));
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(g.GetNode(i, j), DenseEstimate(list, c.kind, c.r2, c.angle, c.ratio, 2.5 * j, 2.5 * i), tolerance)
            << i << "," << j;
  }
}

TEST(RadialBasisFunction, SearchWithEveryNeighbourAgreesWithDenseSolve) {
  CData d = RandomData(16, 32);
  const double tolerance = 1e-8 * d.ZRange();
  for (const Case& c : {kCases[1], kCases[6], kCases[9]}) {
    SCOPED_TRACE(c.kind);
    CSearch near = AllNeighbours(16);
    CBreakLines lines;
    CGrid g = MakeGrid(4, 4, 0, 10, 0, 10);
    ASSERT_TRUE(RadialBasisFunction_Grid(g, d, near, c.kind, c.r2, c.angle, c.ratio, lines));
    const std::vector<CDatum> list = d.Active();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(g.GetNode(i, j), DenseEstimate(list, c.kind, c.r2, c.angle, c.ratio, 10.0 * j / 3, 10.0 * i / 3),
                    tolerance);
  }
}

TEST(RadialBasisFunction, HonoursTheData) {
  CData d;
  const int at[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}, {0, 4}, {4, 0}, {2, 3}, {1, 1}};
  int id = 1;
  for (const auto& p : at) d.AddDatum(p[0], p[1], std::cos(p[0]) + 0.3 * p[1], id++);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    CSearch all;
    CBreakLines lines;
    CGrid g = MakeGrid(5, 5, 0, 4, 0, 4);
    ASSERT_TRUE(RadialBasisFunction_Grid(g, d, all, c.kind, c.r2, c.angle, c.ratio, lines));
    for (const CDatum& p : d.Active()) EXPECT_NEAR(g.GetNode(int(p.Y()), int(p.X())), p.Z(), 1e-8);
  }
}

TEST(RadialBasisFunction, ArgumentChecks) {
  CData d = RandomData(20, 33), many = RandomData(751, 34), limit = RandomData(750, 34);
  CSearch all;
  CBreakLines lines, one;
  CBreakLine line;
  line.AddDatum(CDatum(1, 1, 0));
  line.AddDatum(CDatum(2, 2, 0));
  one.Lines().push_back(line);
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  auto run = [&](CData& data, CSearch& s, int kind, double r2, double angle, double ratio, CBreakLines& b) {
    return ErrorOf([&] { RadialBasisFunction_Grid(g, data, s, kind, r2, angle, ratio, b); });
  };
  EXPECT_EQ(run(d, all, 5, 0, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, -1, 0, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, 2, -0.1, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 360.5, 1, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 0, DBL_EPSILON, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 0, 4503599627370496.0, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 0, 1, one), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 360, 1, lines), 0);
  EXPECT_EQ(run(d, all, 2, 0, -360, 1, lines), 0);
  EXPECT_EQ(run(many, all, 2, 0, 0, 1, lines), 25001);
  CSearch wide = AllNeighbours(751);
  EXPECT_EQ(run(d, wide, 2, 0, 0, 1, lines), 25001);
  // 750 data over all data are accepted (checked, then solved).
  CGrid tiny = MakeGrid(2, 2, 0, 10, 0, 10);
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(RadialBasisFunction_Grid(tiny, limit, all, 2, 0.01, 0, 1, lines)); }), 0);
  // Cross-validation has no limit of 750.
  CCrossValidationRules rules;
  rules.m_nPoints = 2;
  CResults results;
  wide.radius1 = wide.radius2 = 0.6;
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(RadialBasisFunction_CrossValidation(results, rules, many, wide, 2, 1, 0, 1, lines)); }),
            0);
}

TEST(RadialBasisFunction, SearchFailureBlanksNode) {
  CData d = RandomData(40, 35);
  CSearch s = AllNeighbours(12);
  s.radius1 = s.radius2 = 3;
  s.minTotalData = 4;
  CBreakLines lines;
  CGrid g = MakeGrid(4, 4, -5, 25, -5, 25);
  ASSERT_TRUE(RadialBasisFunction_Grid(g, d, s, 4, 0, 0, 1, lines));
  EXPECT_LT(g.GetNode(1, 1), g.GetBlankVal());
  EXPECT_EQ(g.GetNode(3, 3), g.GetBlankVal());
}

TEST(RadialBasisFunction, CrossValidationLeavesEachDatumOut) {
  CData d = RandomData(14, 36);
  const double tolerance = 1e-8 * d.ZRange();
  const std::vector<CDatum> list = d.Active();
  CCrossValidationRules rules;
  CBreakLines lines;
  for (int path = 0; path <= 1; ++path) {
    SCOPED_TRACE(path);
    CSearch s = path == 0 ? CSearch() : AllNeighbours(14);
    CResults results;
    ASSERT_TRUE(RadialBasisFunction_CrossValidation(results, rules, d, s, 3, 0.5, 0, 1, lines));
    ASSERT_EQ(results.Results().size(), 14u);
    for (const CResult& r : results.Results()) {
      std::vector<CDatum> others;
      for (const CDatum& p : list)
        if (p.ID() != r.ID()) others.push_back(p);
      EXPECT_NEAR(r.E(), DenseEstimate(others, 3, 0.5, 0, 1, r.X(), r.Y()), tolerance) << r.ID();
      EXPECT_EQ(r.N(), path == 0 ? 14 : 13);
    }
  }
  // A neighbourhood left with exactly minTotalData neighbours is -3.
  CSearch s = AllNeighbours(14);
  s.minTotalData = 13;
  CResults results;
  ASSERT_TRUE(RadialBasisFunction_CrossValidation(results, rules, d, s, 3, 0.5, 0, 1, lines));
  for (const CResult& r : results.Results()) EXPECT_EQ(r.N(), -3);
}
