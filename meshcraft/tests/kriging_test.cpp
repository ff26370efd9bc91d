// Kriging: checks, the two grids, the standard deviations and the two
// cross-validations, against dense solves of the kriging system written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "dense_reference.h"
#include "gridding_support.h"
#include "interpolation_support.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/Kriging.h"
#include "test_support.h"

using namespace grd;
using grdtest::ErrorOf;
using grdtest::AllNeighbours;
using grdtest::MakeGrid;
using grdtest::RandomData;

namespace {

// Spherical of scale 1 and range 6 plus linear of slope 0.05, written out.
double Gamma(double x0, double y0, double x1, double y1) {
  // The spherical part climbs to its sill of 1 at h = 6 and stays there. For h = 3 the ratio is
  // 0.5, giving 0.5 x (1.5 - 0.125) = 0.6875, and the linear part adds 0.15.
  const double h = std::hypot(x1 - x0, y1 - y0), r = h / 6;
  const double s = r >= 1 ? 1 : r * (1.5 - 0.5 * r * r);
  return s + 0.05 * h;
}
// The same variogram as Gamma, in the form the library takes. The two must be changed together, or
// the dense solves no longer describe what is being tested.
std::vector<VarioComponent> Model() {
  return {VarioComponent(8, 1, 0, 0, 6, 6), VarioComponent(2, 0.05, 0, 0, 1, 1)};
}

// Kriging refuses data to which no duplicate rule has been applied, so most tests pass their data
// through here first. The argument is a copy; the caller's data stay as they were.
CData Filtered(CData d) {
  d.FilterDuplicates(2, 0, 0, false);
  return d;
}

// Holds the variance, not the deviation; ExpectNodesMatch takes the root before comparing.
struct Reference {
  double estimate, variance;
};

// The mean of f over the cell of width w and height h centred on (x, y), by
// the three-point Gauss-Legendre rule in each direction.
double CellMean(double x, double y, double w, double h, const std::function<double(double, double)>& f) {
  // Nodes and weights for the unit interval. The weights sum to 1, so the result is a mean and
  // needs no division by the cell's area.
  const double a[3] = {0.887298335, 0.5, 0.112701665}, u[3] = {5 / 18.0, 8 / 18.0, 5 / 18.0};
  double m = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      m += u[i] * u[j] * f(a[i] * (x - w / 2) + (1 - a[i]) * (x + w / 2), a[j] * (y - h / 2) + (1 - a[j]) * (y + h / 2));
  return m;
}

// Universal kriging at (x, y) in the primal form: [G F; F^T 0] [l; mu] =
// [g0; f0], estimate l.z, variance l.g0 + mu.f0. terms: 1 or 3. With a cell
// (w, h > 0) g0 holds the cell means and the variance loses the cell's own.
Reference PrimalKriging(const std::vector<CDatum>& data, int terms, double x, double y, double w = 0,
                        double h = 0) {
  const size_t n = data.size(), m = static_cast<size_t>(terms), size = n + m;
  // Starts at zero, which also supplies the block of zeros in the lower right corner that the
  // loops below do not write.
  grdtest::DenseMatrix M(size, std::vector<long double>(size, 0));
  std::vector<long double> b(size, 0), sol;
  // The drift terms: a constant for k = 0, then x and y. With one term this is ordinary kriging,
  // with three it has a linear drift.
  auto f = [](double px, double py, size_t k) { return k == 0 ? 1.0 : (k == 1 ? px : py); };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      M[i][j] = i == j ? 0 : Gamma(data[i].X(), data[i].Y(), data[j].X(), data[j].Y());
    for (size_t k = 0; k < m; ++k) M[i][n + k] = M[n + k][i] = f(data[i].X(), data[i].Y(), k);
    const double xi = data[i].X(), yi = data[i].Y();
    b[i] = w > 0 ? CellMean(x, y, w, h, [&](double px, double py) { return Gamma(px, py, xi, yi); })
                 : Gamma(xi, yi, x, y);
  }
  for (size_t k = 0; k < m; ++k) b[n + k] = f(x, y, k);
  // The variance sum below uses b again, so the solve must leave the right-hand side as it was.
  EXPECT_TRUE(grdtest::DenseSolve(M, b, sol));
  long double e = 0, v = 0;
  for (size_t i = 0; i < n; ++i) {
    e += sol[i] * data[i].Z();
    v += sol[i] * b[i];
  }
  for (size_t k = 0; k < m; ++k) v += sol[n + k] * b[n + k];
  // The mean of Gamma between two points of the cell, each running over the nine quadrature
  // points. It is taken off because averaging over a cell removes the variation inside it.
  if (w > 0)
    v -= CellMean(x, y, w, h, [&](double px, double py) {
      return CellMean(x, y, w, h, [&](double qx, double qy) { return Gamma(qx, qy, px, py); });
    });
  return {static_cast<double>(e), static_cast<double>(v)};
}

// For tests that need no deviations: the flag is false and an empty grid fills the argument. The
// model comes by value so that callers can pass a temporary.
bool Grid(CGrid& g, CData& d, CSearch& s, std::vector<VarioComponent> model, int drift, int type) {
  CBreakLines lines;
  CGrid unused;
  return Kriging_Grid(g, d, s, model, drift, type, lines, unused, false);
}

// The nodes of rows x cols of the estimates g (and of also, when given) and
// of their deviations sd against ref(row, column).
void ExpectNodesMatch(int rows, int cols, const CGrid& g, const CGrid& sd,
                      const std::function<Reference(int, int)>& ref, const CGrid* also = nullptr) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const Reference r = ref(i, j);
      EXPECT_NEAR(g.GetNode(i, j), r.estimate, 1e-7) << i << "," << j;
      if (also) {
        EXPECT_NEAR(also->GetNode(i, j), r.estimate, 1e-7) << i << "," << j;
      }
      // A looser bound than for the estimates, since the root magnifies errors near zero: a
      // variance off by 1e-12 at a datum is a deviation off by 1e-6.
      EXPECT_NEAR(sd.GetNode(i, j), std::sqrt(r.variance), 1e-6) << i << "," << j;
    }
}

}  // namespace

TEST(Kriging, DuplicateRuleMustHaveBeenApplied) {
  CData never = RandomData(10, 3);
  CData all = RandomData(10, 3);
  // Filtering with rule 0 counts the same as not filtering, so these data are refused like those
  // never filtered. Only rule 2, applied by Filtered, gets through.
  all.FilterDuplicates(0, 0, 0, false);
  CData first = Filtered(RandomData(10, 3));
  ASSERT_EQ(never.DupRule(), 0);
  CSearch s;
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  EXPECT_EQ(ErrorOf([&] { Grid(g, never, s, Model(), 0, 0); }), 25001);
  EXPECT_EQ(ErrorOf([&] { Grid(g, all, s, Model(), 0, 0); }), 25001);
  // -999 is the value the grid was filled with; finding it here shows that the refusal came before
  // any node was written.
  EXPECT_EQ(g.GetNode(1, 1), -999);
  EXPECT_TRUE(Grid(g, first, s, Model(), 0, 0));
  EXPECT_NE(g.GetNode(1, 1), -999);
}

TEST(Kriging, ArgumentChecks) {
  // A quadratic drift has six terms (1, x, y, x^2, xy, y^2), so five data are too few and six are
  // just enough.
  CData five = Filtered(RandomData(5, 4)), six = Filtered(RandomData(6, 4));
  CData many = Filtered(RandomData(751, 5));
  CSearch all;
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  EXPECT_EQ(ErrorOf([&] { Grid(g, five, all, Model(), 2, 0); }), 25001);
  EXPECT_TRUE(Grid(g, six, all, Model(), 2, 0));
  EXPECT_EQ(ErrorOf([&] { Grid(g, six, all, Model(), 3, 0); }), 25001);
  EXPECT_EQ(ErrorOf([&] { Grid(g, six, all, Model(), 0, 2); }), 25001);
  EXPECT_EQ(ErrorOf([&] { Grid(g, six, all, {}, 0, 0); }), 25001);
  EXPECT_EQ(ErrorOf([&] { Grid(g, six, all, {VarioComponent(5, 1, 2, 0, 1, 1)}, 0, 0); }), 25001);
  // 751 data over all data; 751 neighbours; 750 neighbours run.
  EXPECT_EQ(ErrorOf([&] { Grid(g, many, all, Model(), 0, 0); }), 25001);
  CSearch wide = AllNeighbours(751);
  // The short radius keeps each node's system small although the limit is in the hundreds. What is
  // refused at 751 is the number in the rules, not a count of data found.
  wide.radius1 = wide.radius2 = 0.6;
  EXPECT_EQ(ErrorOf([&] { Grid(g, many, wide, Model(), 0, 0); }), 25001);
  wide.maxTotalData = wide.maxPerSector = 750;
  CGrid small = MakeGrid(2, 2, 4, 6, 4, 6);
  EXPECT_TRUE(Grid(small, many, wide, Model(), 0, 0));
  // A grid of one row has no node spacing: reported, nothing written.
  CGrid row = MakeGrid(1, 3, 0, 10, 0, 10);
  {
    grdtest::ScopedRecorder r;
    // Unlike the bad arguments above, this failure is reported and returned as false, not thrown,
    // so ErrorOf would not see it.
    EXPECT_FALSE(Grid(row, six, all, Model(), 0, 0));
    EXPECT_FALSE(r->events.empty());
  }
  EXPECT_EQ(row.GetNode(0, 1), -999);
  CSearch two = AllNeighbours(6);
  two.sectorSearch = 2;
  EXPECT_EQ(ErrorOf([&] { Grid(g, six, two, Model(), 0, 0); }), 25001);
}

TEST(Kriging, StandardDeviationNeedsSearchAndSameGeometry) {
  CData d = Filtered(RandomData(20, 6));
  CSearch all, near = AllNeighbours(20);
  CBreakLines lines;
  auto model = Model();
  CGrid g = MakeGrid(4, 4, 0, 10, 0, 10);
  CGrid sd = MakeGrid(4, 4, 0, 10, 0, 10, -5);
  // Differs from g only in its right edge, 11 instead of 10, which is enough to make it unfit for
  // the deviations.
  CGrid wrong = MakeGrid(4, 4, 0, 11, 0, 10, -5);
  EXPECT_EQ(ErrorOf([&] { Kriging_Grid(g, d, all, model, 0, 0, lines, sd, true); }), 25001);
  EXPECT_EQ(ErrorOf([&] { Kriging_Grid(g, d, near, model, 0, 0, lines, wrong, true); }), 25001);
  // With the flag off the same mismatched grid is accepted, and its fill of -5 must survive.
  ASSERT_TRUE(Kriging_Grid(g, d, near, model, 0, 0, lines, wrong, false));
  EXPECT_EQ(wrong.GetNode(2, 2), -5);
  ASSERT_TRUE(Kriging_Grid(g, d, near, model, 0, 0, lines, sd, true));
  EXPECT_GT(sd.GetNode(2, 2), 0);
}

TEST(Kriging, PointKrigingHonoursTheData) {
  // Data on nodes of a 5 x 5 grid over [0, 4] x [0, 4].
  const int at[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}, {0, 4}, {4, 0}, {2, 2}, {1, 1}, {3, 0}};
  CData d;
  int id = 1;
  // The formula has no meaning beyond giving uneven values; id is advanced after the comma, once
  // the datum has been added with it.
  for (const auto& p : at) d.AddDatum(p[0], p[1], 0.7 * p[0] - 0.3 * p[1] * p[1] + id % 3, id), ++id;
  d.FilterDuplicates(2, 0, 0, false);
  for (int drift = 0; drift <= 2; ++drift) {
    SCOPED_TRACE(drift);
    CSearch s;
    CGrid g = MakeGrid(5, 5, 0, 4, 0, 4);
    ASSERT_TRUE(Grid(g, d, s, Model(), drift, 0));
    // Spacing is 1 from the origin, so a datum's y is its row and its x its column.
    for (const CDatum& p : d.Active()) EXPECT_NEAR(g.GetNode(int(p.Y()), int(p.X())), p.Z(), 1e-8);
  }
  // A nugget with a value at zero separation smooths instead.
  CSearch s;
  CGrid g = MakeGrid(5, 5, 0, 4, 0, 4);
  ASSERT_TRUE(Grid(g, d, s, {VarioComponent(4, 0.3, 0, 0, 1, 1), VarioComponent(2, 1, 0, 0, 1, 1)}, 0, 0));
  double far = 0;
  for (const CDatum& p : d.Active()) far = std::fmax(far, std::fabs(g.GetNode(int(p.Y()), int(p.X())) - p.Z()));
  EXPECT_GT(far, 1e-3);
}

TEST(Kriging, EstimatesAndDeviationsMatchDenseSolve) {
  CData d = Filtered(RandomData(60, 21));
  ASSERT_EQ(d.nActive(), 60);
  CBreakLines lines;
  for (int drift = 0; drift <= 1; ++drift) {
    SCOPED_TRACE(drift);
    auto model = Model();
    // Deviations are only available with a sector search, so g and sd use one that takes in all 60
    // data. The grid ga goes through the all-data path, and the same reference must fit both.
    CSearch near = AllNeighbours(60), all;
    CGrid g = MakeGrid(6, 6, 0, 10, 0, 10), sd = MakeGrid(6, 6, 0, 10, 0, 10), ga = MakeGrid(6, 6, 0, 10, 0, 10);
    ASSERT_TRUE(Kriging_Grid(g, d, near, model, drift, 0, lines, sd, true));
    ASSERT_TRUE(Grid(ga, d, all, model, drift, 0));
    std::vector<CDatum> list = d.Active();
    const int terms = drift == 0 ? 1 : 3;
    ExpectNodesMatch(6, 6, g, sd, [&](int i, int j) { return PrimalKriging(list, terms, 2.0 * j, 2.0 * i); }, &ga);
  }
}

TEST(Kriging, ChangingNeighbourhoodsMatchDenseSolves) {
  // The nearest 12 of 60: consecutive nodes share part of their data, whose
  // matrix elements and weights are carried over from node to node.
  CData d = Filtered(RandomData(60, 25));
  CBreakLines lines;
  auto model = Model();
  CSearch near = AllNeighbours(12);
  CGrid g = MakeGrid(7, 9, 0, 10, 0, 10), sd = MakeGrid(7, 9, 0, 10, 0, 10);
  ASSERT_TRUE(Kriging_Grid(g, d, near, model, 1, 0, lines, sd, true));
  const std::vector<CDatum> list = d.Active();
  ExpectNodesMatch(7, 9, g, sd, [&](int i, int j) {
    const double x = 10.0 * j / 8, y = 10.0 * i / 6;
    std::vector<CDatum> nearest = list;
    // A plain sort of all the data for each node, independent of the library's search, so a wrong
    // choice of neighbours fails here as well as a wrong solve.
    std::sort(nearest.begin(), nearest.end(), [&](const CDatum& a, const CDatum& b) {
      return std::hypot(a.X() - x, a.Y() - y) < std::hypot(b.X() - x, b.Y() - y);
    });
    nearest.resize(12);
    return PrimalKriging(nearest, 3, x, y);
  });
}

TEST(Kriging, BlockEstimatesAndDeviationsMatchDenseSolve) {
  CData d = Filtered(RandomData(40, 26));
  CBreakLines lines;
  auto model = Model();
  CSearch near = AllNeighbours(40);
  CGrid g = MakeGrid(5, 6, 0, 10, 0, 8), sd = MakeGrid(5, 6, 0, 10, 0, 8);
  ASSERT_TRUE(Kriging_Grid(g, d, near, model, 1, 1, lines, sd, true));
  const std::vector<CDatum> list = d.Active();
  // The block is the grid cell centred on the node, so its sides are the spacings: 10 / 5 = 2 and
  // 8 / 4 = 2.
  ExpectNodesMatch(5, 6, g, sd, [&](int i, int j) { return PrimalKriging(list, 3, 2.0 * j, 2.0 * i, 2, 2); });
}

TEST(Kriging, DeviationVanishesOnADatum) {
  CData d;
  const double pts[][3] = {{0, 0, 1}, {2, 0, 3}, {0, 2, 2}, {2, 2, 5}, {1, 1, 4}, {3, 1, 0}};
  int id = 1;
  for (const auto& p : pts) d.AddDatum(p[0], p[1], p[2], id++);
  d.FilterDuplicates(2, 0, 0, false);
  CSearch near = AllNeighbours(6);
  CBreakLines lines;
  auto model = Model();
  CGrid g = MakeGrid(3, 3, 0, 2, 0, 2), sd = MakeGrid(3, 3, 0, 2, 0, 2);
  ASSERT_TRUE(Kriging_Grid(g, d, near, model, 0, 0, lines, sd, true));
  // The node at (1, 1) is the fifth datum, with value 4. The node checked last, at (1, 0), has no
  // datum but three of them one unit away, so some uncertainty must remain.
  EXPECT_NEAR(sd.GetNode(1, 1), 0, 1e-6);
  EXPECT_NEAR(g.GetNode(1, 1), 4, 1e-9);
  EXPECT_GT(sd.GetNode(0, 1), 0.1);
}

TEST(Kriging, BlockQuadraticDriftGivesCellMean) {
  struct Case {
    double x0, y0, tolerance;
  };
  // At the origin and in projected coordinates.
  const Case cases[] = {{0, 0, 1e-8}, {5e5, 5e6, 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0);
    CData d;
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0, 4);
    for (int i = 1; i <= 15; ++i) {
      const double x = c.x0 + u(rng), y = c.y0 + u(rng);
      // The values are exactly quadratic, so the drift can fit them without residual and the
      // variogram has no influence on the result.
      d.AddDatum(x, y, (x - c.x0) * (x - c.x0), i);
    }
    d.FilterDuplicates(2, 0, 0, false);
    CSearch all;
    CGrid g = MakeGrid(5, 5, c.x0, c.x0 + 4, c.y0, c.y0 + 4);
    ASSERT_TRUE(Grid(g, d, all, Model(), 2, 1));
    // The mean of x^2 over a cell one wide around j is ((j + 0.5)^3 - (j - 0.5)^3) / 3 = j^2 +
    // 1/12. The extra 1/12 is what separates block from point kriging here.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) EXPECT_NEAR(g.GetNode(i, j), j * j + 1.0 / 12, c.tolerance) << i << "," << j;
    // Point kriging of the same data reproduces x^2 itself.
    CGrid p = MakeGrid(5, 5, c.x0, c.x0 + 4, c.y0, c.y0 + 4);
    ASSERT_TRUE(Grid(p, d, all, Model(), 2, 0));
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(p.GetNode(3, j), j * j, c.tolerance) << j;
  }
}

TEST(Kriging, ProjectedCoordinatesKeepTheirPrecision) {
  // The same data at the origin and shifted to (5e5, 5e6): the grids agree.
  auto q = [](double u, double v) { return 1 + 0.5 * u - 0.25 * v + 0.1 * u * u + 0.05 * u * v - 0.02 * v * v; };
  CGrid grids[2];
  const double shift[2][2] = {{0, 0}, {5e5, 5e6}};
  for (int k = 0; k < 2; ++k) {
    CData d;
    // The same seed in both rounds draws the same offsets, so the two data sets differ only by the
    // shift.
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 1; i <= 40; ++i) {
      const double a = u(rng), b = u(rng);
      // The sine is not part of the quadratic drift, so the estimates also depend on the kriging
      // weights and not on the drift alone.
      d.AddDatum(shift[k][0] + a, shift[k][1] + b, q(a, b) + std::sin(a / 7), i);
    }
    d.FilterDuplicates(2, 0, 0, false);
    CSearch all;
    grids[k] = MakeGrid(6, 6, shift[k][0], shift[k][0] + 100, shift[k][1], shift[k][1] + 100);
    // At y = 5e6 a raw square is 2.5e13, where neighbouring doubles are about 0.004 apart.
    // Agreement to 1e-6 therefore needs the drift terms formed in local coordinates.
    ASSERT_TRUE(Grid(grids[k], d, all, {VarioComponent(2, 1, 0, 0, 10, 10)}, 2, 0));
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(grids[1].GetNode(i, j), grids[0].GetNode(i, j), 1e-6) << i << "," << j;
}

TEST(Kriging, SearchFailureBlanksNode) {
  CData d = Filtered(RandomData(40, 9));
  CSearch s = AllNeighbours(10);
  s.radius1 = s.radius2 = 3;
  s.minTotalData = 3;
  // The nodes are 10 apart and the search reaches 3, so nodes far from the data find fewer than
  // three and get the blank value.
  CGrid g = MakeGrid(4, 4, 0, 30, 0, 30);
  ASSERT_TRUE(Grid(g, d, s, Model(), 0, 0));
  EXPECT_LT(g.GetNode(0, 0), g.GetBlankVal());
  EXPECT_EQ(g.GetNode(3, 3), g.GetBlankVal());
  EXPECT_EQ(g.GetNode(0, 3), g.GetBlankVal());
}

TEST(Kriging, ThreadCountDoesNotChangeTheGrid) {
  CData d = Filtered(RandomData(50, 14));
  CSearch all;
  CGrid one = MakeGrid(40, 30, 0, 10, 0, 10), many = MakeGrid(40, 30, 0, 10, 0, 10);
  SetGriddingThreads(1);
  ASSERT_TRUE(Grid(one, d, all, Model(), 1, 1));
  SetGriddingThreads(5);
  ASSERT_TRUE(Grid(many, d, all, Model(), 1, 1));
  SetGriddingThreads(0);
  // Exact equality, not a tolerance: a node's value must not depend on which thread computes it or
  // what that thread did before.
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 30; ++j) ASSERT_EQ(one.GetNode(i, j), many.GetNode(i, j));
}

TEST(Kriging, CrossValidationHoldsOutEachDatum) {
  CData d = Filtered(RandomData(30, 17));
  CCrossValidationRules rules;
  CBreakLines lines;
  auto model = Model();
  const std::vector<CDatum> list = d.Active();
  for (int path = 0; path <= 1; ++path) {
    SCOPED_TRACE(path);
    // The first round searches all data, the second uses a sector search. Both must match a solve
    // over the other 29, but they count differently: the first reports the whole list of 30, the
    // second the 29 it used.
    CSearch s = path == 0 ? CSearch() : AllNeighbours(30);
    CResults results;
    ASSERT_TRUE(Kriging_CrossValidation(results, rules, d, s, model, 1, 0, lines));
    ASSERT_EQ(results.Results().size(), 30u);
    for (const CResult& r : results.Results()) {
      std::vector<CDatum> others;
      for (const CDatum& p : list)
        if (p.ID() != r.ID()) others.push_back(p);
      const Reference ref = PrimalKriging(others, 3, r.X(), r.Y());
      EXPECT_NEAR(r.E(), ref.estimate, 1e-7) << r.ID();
      EXPECT_NEAR(r.R(), r.E() - r.Z(), 1e-15);
      EXPECT_EQ(r.N(), path == 0 ? 30 : 29);
    }
  }
}

TEST(Kriging, CrossValidationToleranceLeavesTooFew) {
  CData d = Filtered(RandomData(20, 2));
  CCrossValidationRules rules;
  // Wider than the spread of the data, so leaving out a point's neighbourhood leaves out
  // everything and no estimate is possible.
  rules.m_XTol = rules.m_YTol = 100;
  CBreakLines lines;
  auto model = Model();
  CSearch s = AllNeighbours(20);
  CResults results;
  ASSERT_TRUE(Kriging_CrossValidation(results, rules, d, s, model, 0, 0, lines));
  for (const CResult& r : results.Results()) EXPECT_EQ(r.N(), -3);
}

namespace {
// Refuses every fraction and every question whether to go on; counts errors.
int g_errors = 0;
// The callback is a plain function pointer and cannot capture, so the error count lives in a
// global that the test resets before use.
std::intptr_t Refuse(unsigned code, std::intptr_t, const void*) {
  if (code == GRD_CB_ERROR) ++g_errors;
  // The start must be accepted, or the run would end before it reached the solve that the test
  // wants to interrupt.
  if (code == GRD_CB_PROGRESS_START) return 1;
  return code == GRD_CB_PROGRESS_FRACTION || code == GRD_CB_CONTINUE ? 0 : 1;
}
}  // namespace

TEST(Kriging, CancelDuringSolveReportsNothing) {
  CData d = Filtered(RandomData(80, 23));
  CSearch all;
  CGrid g = MakeGrid(3, 3, 0, 10, 0, 10);
  g_errors = 0;
  // The earlier callback is kept and put back before the checks, so a failing check cannot leave
  // Refuse in place for other tests.
  const GrdCallback before = SetGrdCallback(&Refuse);
  const bool ok = Grid(g, d, all, Model(), 0, 0);
  SetGrdCallback(before);
  EXPECT_FALSE(ok);
  // A cancel is not an error: the call returns false, reports nothing and leaves the grid at its
  // fill value.
  EXPECT_EQ(g_errors, 0);
  EXPECT_EQ(g.GetNode(1, 1), -999);
}
