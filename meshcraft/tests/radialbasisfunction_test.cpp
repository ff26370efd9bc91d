// Radial basis functions against a dense solve of the same bordered system.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "dense_reference.h"
#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/BorderedSystem.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/RadialBasisFunction.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::AllNeighbours;
using grdtest::MakeGrid;
using grdtest::RandomData;

namespace {

// Kinds 0 and 1 have no finite value at zero distance when r2 is 0. The tests expect 1 / kTau and
// -log(kTau) there instead.
const double kTau = std::exp(-354.54478285641);

// phi of the kinds, written out, with the anisotropic squared distance.
long double Phi(int kind, double r2, double angle, double ratio, double dx, double dy) {
  const long double t = angle * 3.14159265358979323846L / 180;
  // The offset is turned so that u runs along the angle and v across it, and the ratio stretches v
  // alone. For angle 0, ratio 2 and a step of 1 in y, s is 4 before r2 is added.
  const long double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
  const long double s = u * u + ratio * ratio * v * v + r2;
  switch (kind) {
    case 0: return 1 / std::sqrt(s);
    case 1: return -std::log(s);
    case 2: return -std::sqrt(s);
    case 3: return s * std::sqrt(s);
    // The guard supplies the limit of s log s at 0, where the product itself would be NaN. Kinds 0
    // and 1 have no such guard, so callers must give them r2 above 0 whenever a distance can be
    // zero, as on the matrix diagonal.
    default: return s > 0 ? s * std::log(s) : 0;
  }
}

// The estimate at (x, y) from [A P^T; P 0] [w; c] = [z; 0].
double DenseEstimate(const std::vector<CDatum>& data, int kind, double r2, double angle, double ratio, double x,
                     double y) {
  // Kinds 0 and 2 are bordered by a constant, the others by 1, x and y. Sixteen data therefore
  // give a system of 17 or 19 unknowns.
  const size_t n = data.size(), m = (kind == 0 || kind == 2) ? 1 : 3, size = n + m;
  grdtest::DenseMatrix M(size, std::vector<long double>(size, 0));
  std::vector<long double> b(size, 0), sol;
  auto f = [](double px, double py, size_t k) { return k == 0 ? 1.0 : (k == 1 ? px : py); };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      M[i][j] = Phi(kind, r2, angle, ratio, data[j].X() - data[i].X(), data[j].Y() - data[i].Y());
    // Writing the border on both sides keeps M symmetric. The lower rows have a right side of 0,
    // which forces the weights to be orthogonal to the polynomial terms; for the constant, they
    // sum to zero.
    for (size_t k = 0; k < m; ++k) M[i][n + k] = M[n + k][i] = f(data[i].X(), data[i].Y(), k);
    b[i] = data[i].Z();
  }
  // EXPECT is used because ASSERT returns without a value and would not compile in a function that
  // returns double.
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
// Kinds 0 and 1 appear with r2 above 0 alone, because the reference Phi has no finite value for
// them at zero distance. The search test below picks entries by index, so reordering the table
// changes what it covers.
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
  // At zero distance s equals r2 = 4, and kind 3 gives 4 * sqrt(4) = 8.
  EXPECT_DOUBLE_EQ(CBasisFunction(3, 4, 0, 1).Evaluate(RPoint(1, 1), RPoint(1, 1)), 8);
  // Ratio 2 across the angle: a step of 1 along +Y counts as 2.
  EXPECT_DOUBLE_EQ(CBasisFunction(2, 0, 0, 2).Evaluate(0, 0, 0, 1), -2);
  grdtest::ScopedRecorder quiet;
  EXPECT_THROW(CBasisFunction(5, 0, 0, 1).Phi(1), int);
}

// The solvers stop at a residual about 1e-9 of the data, so estimates are
// compared to 1e-8 of the data's Z range.
TEST(RadialBasisFunction, AllDataAgreesWithDenseSolve) {
  // The default search selects the route that uses all data at once. Nodes are 2.5 apart, with row
  // i giving y and column j giving x.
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
    // The neighbour count equals the number of data, so the search should find the whole set at
    // each node, and its local systems must give the same estimates as one global solve.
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
  // The positions are distinct integers and the grid has a spacing of 1 over [0, 4], so each datum
  // sits on the node at row y, column x. A repeated position would give the matrix two equal rows
  // and make it singular.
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
  // The sizes 751 and 750 lie on either side of the limit for solving all data in one system.
  CData d = RandomData(20, 33), many = RandomData(751, 34), limit = RandomData(750, 34);
  CSearch all;
  CBreakLines lines, one;
  CBreakLine line;
  line.AddDatum(CDatum(1, 1, 0));
  line.AddDatum(CDatum(2, 2, 0));
  // One line with two vertices makes the set non-empty, which is enough for this method to refuse
  // it.
  one.Lines().push_back(line);
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  // Apart from the argument under test, the calls use accepted values, so 25001 can be traced to
  // that argument; 0 means no error was raised.
  auto run = [&](CData& data, CSearch& s, int kind, double r2, double angle, double ratio, CBreakLines& b) {
    return ErrorOf([&] { RadialBasisFunction_Grid(g, data, s, kind, r2, angle, ratio, b); });
  };
  EXPECT_EQ(run(d, all, 5, 0, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, -1, 0, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, 2, -0.1, 0, 1, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 360.5, 1, lines), 25001);
  // The two refused ratios are 2^-52 and its reciprocal 2^52, so both ends of the range are
  // excluded. The angle differs: 360 and -360 themselves are accepted.
  EXPECT_EQ(run(d, all, 2, 0, 0, DBL_EPSILON, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 0, 4503599627370496.0, lines), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 0, 1, one), 25001);
  EXPECT_EQ(run(d, all, 2, 0, 360, 1, lines), 0);
  EXPECT_EQ(run(d, all, 2, 0, -360, 1, lines), 0);
  EXPECT_EQ(run(many, all, 2, 0, 0, 1, lines), 25001);
  // The neighbour limit is checked on the search settings, not on the data found: d holds 20 data
  // and the call is still refused.
  CSearch wide = AllNeighbours(751);
  EXPECT_EQ(run(d, wide, 2, 0, 0, 1, lines), 25001);
  // 750 data over all data are accepted (checked, then solved).
  CGrid tiny = MakeGrid(2, 2, 0, 10, 0, 10);
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(RadialBasisFunction_Grid(tiny, limit, all, 2, 0.01, 0, 1, lines)); }), 0);
  // Cross-validation has no limit of 750.
  CCrossValidationRules rules;
  rules.m_nPoints = 2;
  CResults results;
  // Both the 751 data and this search were refused for gridding above, yet cross-validation must
  // accept them together. The small radii narrow the neighbourhoods that have to be solved.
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
  // Nodes are 10 apart, so node (1, 1) is at (5, 5) among the data and node (3, 3) is at (25, 25),
  // beyond the search radius of 3. A node without enough neighbours gets the blank value, and the
  // call as a whole still succeeds.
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
  // Path 0 solves over all data, path 1 through a neighbour search. Both must match a dense solve
  // on the other 13 data, but N differs: path 0 reports 14, path 1 the 13 neighbours used.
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
  // Leaving one of 14 data out gives exactly 13, so each datum meets this limit. The failure is
  // shown in N per result, while the call returns true.
  s.minTotalData = 13;
  CResults results;
  ASSERT_TRUE(RadialBasisFunction_CrossValidation(results, rules, d, s, 3, 0.5, 0, 1, lines));
  for (const CResult& r : results.Results()) EXPECT_EQ(r.N(), -3);
}

namespace {

// Adapts a basis function to the dual solver, so that the test can build and solve the system
// itself and inspect weights that the grid call does not return. Pair supplies values between two
// data and Point those between a datum and an estimate position.
class TestBasisKernel : public CDualKernel {
 public:
  explicit TestBasisKernel(const CBasisFunction& phi) : CDualKernel(phi.Terms()), m_Phi(phi) {}
  double Pair(const CDatum& a, const CDatum& b) const override { return m_Phi.Evaluate(a.X(), a.Y(), b.X(), b.Y()); }
  double Point(const CDatum& d, const RPoint& p) const override { return m_Phi.Evaluate(d.X(), d.Y(), p.x, p.y); }

 private:
  // Held by reference, so the basis function must outlive the kernel. The test declares phi first,
  // which means it is destroyed last.
  const CBasisFunction& m_Phi;
};

// 750 data over [0, 1000]^2 (a mean spacing of about 36), a slope, a wave
// and a bump.
std::vector<CDatum> LargestData() {
  std::vector<CDatum> data;
  // The unsigned product wraps by definition, so this generator repeats exactly, whereas the
  // standard distributions may differ between libraries.
  unsigned state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // The shift binds tighter than the mask, so bits 8 to 23 are taken, giving steps of 1/65536 in
    // [0, 1).
    return (state >> 8 & 0xffff) / 65536.0;
  };
  for (int i = 1; i <= RBF_MAX_DATA; ++i) {
    const double x = 1000 * next(), y = 1000 * next();
    data.emplace_back(x, y, 0.01 * x + std::sin(y / 50) + 3 * std::exp(-((x - 400) * (x - 400) + (y - 600) * (y - 600)) / 4e4), i);
  }
  return data;
}

}  // namespace

// The all-data system of the largest size, well conditioned (thin plate
// spline) and badly conditioned (multiquadric with R^2 the squared mean
// spacing): the weights meet the solver's residual threshold (1e-9 of the
// data) in the long-double sums of the reference, lie close to the
// reference's weights, and the grid agrees with the reference's estimates;
// the grid is the same on any number of threads.
TEST(RadialBasisFunction, LargestAllDataSystemAgreesWithTheDenseReference) {
  const std::vector<CDatum> data = LargestData();
  const size_t n = data.size();
  // The first r2 follows from the spacing: 1000^2 / 750 is about 1333 area units per datum, or
  // 36.5 squared.
  for (const Case& k : {Case{2, 1333, 0, 1}, Case{4, 0, 0, 1}, Case{0, 500, 30, 1.5}}) {
    const size_t m = (k.kind == 0 || k.kind == 2) ? 1 : 3, size = n + m;
    grdtest::DenseMatrix M(size, std::vector<long double>(size, 0));
    std::vector<long double> b(size, 0), ref;
    auto f = [](double px, double py, size_t t) { return t == 0 ? 1.0 : (t == 1 ? px : py); };
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j)
        M[i][j] = Phi(k.kind, k.r2, k.angle, k.ratio, data[j].X() - data[i].X(), data[j].Y() - data[i].Y());
      for (size_t t = 0; t < m; ++t) M[i][n + t] = M[n + t][i] = f(data[i].X(), data[i].Y(), t);
      b[i] = data[i].Z();
    }
    ASSERT_TRUE(grdtest::DenseSolve(M, b, ref));

    const CBasisFunction phi(k.kind, k.r2, k.angle, k.ratio);
    const TestBasisKernel kernel(phi);
    CDualSystem s;
    // At zero distance the shifted squared distance is r2 itself, so Phi(r2) is the value for the
    // diagonal. The build must come before the solve, and the weights w and coefficients c are
    // read after it.
    s.Build(data, kernel, phi.Phi(k.r2));
    CGrdProgress progress("test", 3, 300);
    ASSERT_TRUE(SolveDenseOrReport(s, progress, nullptr, 25028)) << k.kind;
    long double residual = 0, zeta = 0, wmax = 0, wdiff = 0;
    for (size_t i = 0; i < n; ++i) {
      long double r = data[i].Z();
      // Accumulating in long double keeps the rounding of this check well below the residual it
      // measures.
      for (size_t j = 0; j < n; ++j) r -= s.A(static_cast<int>(i), static_cast<int>(j)) * static_cast<long double>(s.w(static_cast<int>(j)));
      for (size_t t = 0; t < m; ++t) r -= s.P(static_cast<int>(t), static_cast<int>(i)) * static_cast<long double>(s.c(static_cast<int>(t)));
      residual += r * r;
      zeta += static_cast<long double>(data[i].Z()) * data[i].Z();
      wmax = std::fmax(wmax, std::fabs(ref[i]));
      wdiff = std::fmax(wdiff, std::fabs(s.w(static_cast<int>(i)) - ref[i]));
    }
    // Both sides are sums of squares, so a factor of 1e-18 here corresponds to 1e-9 in the norm.
    EXPECT_LT(static_cast<double>(residual), 1e-18 * static_cast<double>(zeta)) << k.kind;
    EXPECT_LT(static_cast<double>(wdiff / wmax), 1e-8) << k.kind;

    CData d;
    for (const CDatum& p : data) d.AddDatum(p.X(), p.Y(), p.Z(), p.ID());
    CGrid grids[2];
    for (int g = 0; g < 2; ++g) {
      // The thread setting outlasts the grid call, hence the reset to 0 after the loop.
      SetGriddingThreads(g == 0 ? 1 : 4);
      // Nine rows and eleven columns over 1000 units give steps of 125 in y and 100 in x, as used
      // in the comparison below.
      grids[g].Allocate(9, 11);
      grids[g].SetXMin(0);
      grids[g].SetXMax(1000);
      grids[g].SetYMin(0);
      grids[g].SetYMax(1000);
      CSearch search;
      CBreakLines lines;
      ASSERT_TRUE(RadialBasisFunction_Grid(grids[g], d, search, k.kind, k.r2, k.angle, k.ratio, lines));
    }
    SetGriddingThreads(0);
    double zMin = data[0].Z(), zMax = zMin;
    for (const CDatum& p : data) zMin = std::fmin(zMin, p.Z()), zMax = std::fmax(zMax, p.Z());
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 11; ++j) {
        const double x = 100.0 * j, y = 125.0 * i;
        long double e = 0;
        for (size_t t = 0; t < m; ++t) e += ref[n + t] * f(x, y, t);
        for (size_t q = 0; q < n; ++q) e += ref[q] * Phi(k.kind, k.r2, k.angle, k.ratio, x - data[q].X(), y - data[q].Y());
        EXPECT_NEAR(grids[0].GetNode(i, j), static_cast<double>(e), 1e-8 * (zMax - zMin)) << k.kind << " " << i << "," << j;
        // Exact equality is intended: how rows are shared among threads must not alter even the
        // last bit.
        EXPECT_EQ(grids[1].GetNode(i, j), grids[0].GetNode(i, j)) << k.kind << " " << i << "," << j;
      }
  }
}

// A row of estimates adds the same terms, in the same order, as the node
// by node sum.
TEST(RadialBasisFunction, RowsAddTheTermsOfSingleEstimates) {
  // The square of 1e-160 is about 1e-320, a subnormal number, while 0 and 250 coincide with data
  // on the row y = 0. With r2 = 0 these reach the zero-distance handling and its immediate
  // surroundings.
  const double xs[] = {0.0, 0.5, 3.25, 10.0, 17.5, 1e-160, 250.0};
  const int count = static_cast<int>(sizeof xs / sizeof xs[0]);
  for (const Case& k : kCases) {
    for (double r2 : {k.r2, 0.0}) {
      const CBasisFunction phi(k.kind, r2, k.angle, k.ratio);
      double row[count], scratch[count], single[count];
      // The non-zero starting values show that AddRow adds to the row instead of overwriting it.
      for (int i = 0; i < count; ++i) row[i] = single[i] = 0.125 * i;
      const double data[][3] = {{0.0, 0.0, 1.5}, {3.25, 2.0, -0.75}, {9.0, -4.0, 2.0}, {250.0, 0.0, 0.3}};
      for (const auto& q : data) {
        phi.AddRow(q[0], q[1], q[2], xs, count, 0.0, row, scratch);
        for (int i = 0; i < count; ++i) single[i] += q[2] * phi.Evaluate(q[0], q[1], xs[i], 0.0);
      }
      // Floating-point sums depend on order, so bitwise equality holds only if both ways add equal
      // terms in the same sequence.
      for (int i = 0; i < count; ++i) EXPECT_EQ(row[i], single[i]) << "kind " << k.kind << " r2 " << r2 << " at " << i;
    }
  }
}
