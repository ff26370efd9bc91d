// Minimum curvature at the grid's edges and corners, with any relaxation
// factor: against a direct solution of the finite-difference system, on a
// smooth surface sampled densely (data on edge and corner nodes), mirrored
// data, a fault line and cross-validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "meshcraft/GridFrame.h"
#include "meshcraft/MinimumCurvature.h"
#include "gridding_support.h"
#include "test_support.h"

namespace {

// The least-curvature surface on R x K nodes of unit spacing (tension 0),
// solved directly: the biharmonic equation at every free node, the given
// value at every fixed node, and around the level two rings of ghost
// values bound by the natural conditions at every edge node, fixed or free
// (no second derivative across the edge, no change of the Laplacian across
// it) and no twist at the corners. Ghost positions outside both index
// ranges share one value per corner. Gaussian elimination with partial
// pivoting on the whole padded system.
class CDenseSurface {
 public:
  CDenseSurface(int rows, int cols) : R(rows), K(cols), W(cols + 4), N((rows + 4) * (cols + 4)) {}

  void Fix(int i, int j, double z) { m_fixed.push_back({i * K + j, z}); }

  std::vector<double> Solve() const {
    std::vector<double> A(static_cast<size_t>(N) * N, 0.0), b(static_cast<size_t>(N), 0.0);
    int row = 0;
    auto put = [&](const Terms& t, double rhs) {
      for (const auto& [col, w] : t) A[static_cast<size_t>(row) * N + col] += w;
      b[static_cast<size_t>(row++)] = rhs;
    };
    std::vector<int> fixedAt(static_cast<size_t>(R) * K, -1);
    for (size_t n = 0; n < m_fixed.size(); ++n) fixedAt[static_cast<size_t>(m_fixed[n].first)] = static_cast<int>(n);
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < K; ++j) {
        const int f = fixedAt[static_cast<size_t>(i) * K + j];
        if (f >= 0) {
          put({{Id(i, j), 1}}, m_fixed[static_cast<size_t>(f)].second);
          continue;
        }
        Terms t;  // the Laplacian of the Laplacian
        Laplacian(i, j + 1, 1, t);
        Laplacian(i, j - 1, 1, t);
        Laplacian(i + 1, j, 1, t);
        Laplacian(i - 1, j, 1, t);
        Laplacian(i, j, -4, t);
        put(t, 0);
      }
    for (int i = 0; i < R; ++i) {
      put({{Id(i, -1), 1}, {Id(i, 0), -2}, {Id(i, 1), 1}}, 0);
      put({{Id(i, K), 1}, {Id(i, K - 1), -2}, {Id(i, K - 2), 1}}, 0);
      Terms l, r;
      Laplacian(i, 1, 1, l);
      Laplacian(i, -1, -1, l);
      put(l, 0);
      Laplacian(i, K - 2, 1, r);
      Laplacian(i, K, -1, r);
      put(r, 0);
    }
    for (int j = 0; j < K; ++j) {
      put({{Id(-1, j), 1}, {Id(0, j), -2}, {Id(1, j), 1}}, 0);
      put({{Id(R, j), 1}, {Id(R - 1, j), -2}, {Id(R - 2, j), 1}}, 0);
      Terms l, r;
      Laplacian(1, j, 1, l);
      Laplacian(-1, j, -1, l);
      put(l, 0);
      Laplacian(R - 2, j, 1, r);
      Laplacian(R, j, -1, r);
      put(r, 0);
    }
    const int corner[4][2] = {{0, 0}, {0, K - 1}, {R - 1, 0}, {R - 1, K - 1}};
    for (const auto& c : corner) {
      const int i = c[0], j = c[1], di = i == 0 ? 1 : -1, dj = j == 0 ? 1 : -1;
      put({{Id(i + di, j + dj), 1}, {Id(i - di, j - dj), 1}, {Id(i + di, j - dj), -1}, {Id(i - di, j + dj), -1}}, 0);
    }
    // Padded positions no equation names (the shared corner quadrants).
    std::vector<char> named(static_cast<size_t>(N), 0);
    for (int r = 0; r < row; ++r)
      for (int c = 0; c < N; ++c)
        if (A[static_cast<size_t>(r) * N + c] != 0) named[static_cast<size_t>(c)] = 1;
    for (int c = 0; c < N; ++c)
      if (!named[static_cast<size_t>(c)]) put({{c, 1}}, 0);
    EXPECT_EQ(row, N);

    for (int c = 0; c < N; ++c) {
      int p = c;
      for (int r = c + 1; r < N; ++r)
        if (std::fabs(A[static_cast<size_t>(r) * N + c]) > std::fabs(A[static_cast<size_t>(p) * N + c])) p = r;
      if (p != c) {
        for (int k = 0; k < N; ++k) std::swap(A[static_cast<size_t>(p) * N + k], A[static_cast<size_t>(c) * N + k]);
        std::swap(b[static_cast<size_t>(p)], b[static_cast<size_t>(c)]);
      }
      for (int r = c + 1; r < N; ++r) {
        const double f = A[static_cast<size_t>(r) * N + c] / A[static_cast<size_t>(c) * N + c];
        if (f == 0) continue;
        for (int k = c; k < N; ++k) A[static_cast<size_t>(r) * N + k] -= f * A[static_cast<size_t>(c) * N + k];
        b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(c)];
      }
    }
    std::vector<double> x(static_cast<size_t>(N));
    for (int r = N - 1; r >= 0; --r) {
      double s = b[static_cast<size_t>(r)];
      for (int k = r + 1; k < N; ++k) s -= A[static_cast<size_t>(r) * N + k] * x[static_cast<size_t>(k)];
      x[static_cast<size_t>(r)] = s / A[static_cast<size_t>(r) * N + r];
    }
    std::vector<double> nodes(static_cast<size_t>(R) * K);
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < K; ++j) nodes[static_cast<size_t>(i) * K + j] = x[static_cast<size_t>(Id(i, j))];
    return nodes;
  }

 private:
  using Terms = std::vector<std::pair<int, double>>;
  int Id(int i, int j) const {
    if (i < 0 && j < 0) i = j = -1;
    if (i < 0 && j >= K) i = -1, j = K;
    if (i >= R && j < 0) i = R, j = -1;
    if (i >= R && j >= K) i = R, j = K;
    return (i + 2) * W + (j + 2);
  }
  void Laplacian(int i, int j, double s, Terms& t) const {
    t.push_back({Id(i, j + 1), s});
    t.push_back({Id(i, j - 1), s});
    t.push_back({Id(i + 1, j), s});
    t.push_back({Id(i - 1, j), s});
    t.push_back({Id(i, j), -4 * s});
  }
  int R, K, W, N;
  std::vector<std::pair<int, double>> m_fixed;
};

// rows x cols nodes over [lo, hi]^2.
grd::CGrid MakeGrid(int rows, int cols, double lo, double hi) { return grdtest::MakeGrid(rows, cols, lo, hi, lo, hi); }

bool Grid(grd::CGrid& g, grd::CData& d, double maxResidual, double relaxation, grd::CFaults faults = {}) {
  grd::CBreakLines lines;
  return grd::MinimumCurvature_Grid(g, d, maxResidual, 1000000, 1, 0, 0, relaxation, faults, lines);
}

// z = x^2 / 4 at four inner nodes and one datum on the left edge.
grd::CData EightByEightData() {
  grd::CData data;
  const double pts[5][3] = {{2, 2, 1}, {5, 2, 6.25}, {2, 5, 1}, {5, 5, 6.25}, {0, 3, 0}};
  for (int n = 0; n < 5; ++n) data.AddDatum(pts[n][0], pts[n][1], pts[n][2], n + 1);
  return data;
}

TEST(MinimumCurvatureEdgesTest, EightByEightFollowsTheDatumOnTheEdge) {
  CDenseSurface dense(8, 8);
  grd::CData data = EightByEightData();
  for (const grd::CDatum& d : data.Active()) dense.Fix(static_cast<int>(d.Y()), static_cast<int>(d.X()), d.Z());
  const std::vector<double> expected = dense.Solve();
  // The direct solution itself: the left column from row 4 down to row 0.
  const struct {
    int row;
    double z;
  } column[] = {{4, -0.50}, {2, -0.79}, {1, -1.94}, {0, -3.15}};
  for (const auto& c : column) EXPECT_NEAR(expected[static_cast<size_t>(c.row) * 8], c.z, 0.01) << c.row;

  const double maxResidual = 1e-6;
  for (double relaxation : {1.0, 1.25, 1.4, 1.9}) {
    grdtest::ScopedRecorder rec;
    grd::CGrid grid = MakeGrid(8, 8, 0, 7);
    ASSERT_TRUE(Grid(grid, data, maxResidual, relaxation)) << relaxation;
    EXPECT_TRUE(rec->Errors().empty());
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(grid.GetNode(i, j), expected[static_cast<size_t>(i) * 8 + j], maxResidual)
            << relaxation << " at " << i << ' ' << j;
  }
}

// Two Gaussians on a plane over [0, 1000]^2.
double Smooth(double x, double y) {
  return 40 * std::exp(-((x - 300) * (x - 300) + (y - 650) * (y - 650)) / (2 * 150.0 * 150)) -
         25 * std::exp(-((x - 700) * (x - 700) + (y - 300) * (y - 300)) / (2 * 120.0 * 120)) + 0.03 * x - 0.01 * y;
}

// n random samples of the smooth surface, plus samples exactly on every
// corner and along every edge; mirrored left-right when asked.
grd::CData SmoothData(int n, bool mirrored) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<std::pair<double, double>> at;
  for (int i = 0; i < n; ++i) {
    const double x = u(gen), y = u(gen);
    at.push_back({x, y});
  }
  for (double c : {0.0, 1000.0}) {
    at.push_back({c, 0});
    at.push_back({c, 1000});
  }
  for (int k = 1; k < 40; ++k) {
    const double t = 25.0 * k + 3.7;
    at.push_back({t, 0});
    at.push_back({t, 1000});
    at.push_back({0, t});
    at.push_back({1000, t});
  }
  grd::CData data;
  int id = 0;
  for (const auto& [x, y] : at) data.AddDatum(mirrored ? 1000 - x : x, y, Smooth(x, y), ++id);
  return data;
}

struct SmoothRun {
  grd::CGrid grid;
  double zRange;
};

SmoothRun GridSmooth(int n, int side, double limit, double relaxation, bool mirrored) {
  grd::CData data = SmoothData(n, mirrored);
  SmoothRun run{MakeGrid(side, side, 0, 1000), data.ZRange()};
  EXPECT_TRUE(Grid(run.grid, data, limit * run.zRange, relaxation));
  return run;
}

// Dense data onto a fine grid: the surface is right everywhere, at the
// edges too, for every relaxation factor, and the factors agree within the
// convergence limit.
TEST(MinimumCurvatureEdgesTest, SmoothSurfaceFromDenseDataAnyRelaxation) {
  const int n = 25000, side = 500;
  const double limit = 1e-3;
  std::vector<SmoothRun> runs;
  for (double relaxation : {1.0, 1.4, 1.9}) {
    runs.push_back(GridSmooth(n, side, limit, relaxation, false));
    const SmoothRun& run = runs.back();
    double sum = 0, worst = 0, worstEdge = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        const double x = j * 1000.0 / (side - 1), y = i * 1000.0 / (side - 1);
        const double e = std::fabs(run.grid.GetNode(i, j) - Smooth(x, y));
        sum += e * e;
        worst = std::max(worst, e);
        if (i == 0 || j == 0 || i == side - 1 || j == side - 1) worstEdge = std::max(worstEdge, e);
      }
    EXPECT_LT(std::sqrt(sum / side / side), 1.5e-3 * run.zRange) << relaxation;
    EXPECT_LT(worst, 0.01 * run.zRange) << relaxation;
    EXPECT_LT(worstEdge, 0.01 * run.zRange) << relaxation;
  }
  for (size_t r = 1; r < runs.size(); ++r) {
    double most = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j)
        most = std::max(most, std::fabs(runs[r].grid.GetNode(i, j) - runs[0].grid.GetNode(i, j)));
    EXPECT_LT(most, limit * runs[0].zRange) << r;
  }
}

// 100 000 samples onto 1000 x 1000 nodes at the default relaxation, data on
// edge and corner nodes among them: the surface within 1.5e-3 of the z range
// in RMS and 1 % at worst, the mirrored data give the mirrored grid within
// the convergence limit, and so do relaxation factors of 1.4 and 1.9.
TEST(MinimumCurvatureEdgesTest, FullSizeSurfaceAndItsMirror) {
  const int n = 100000, side = 1000;
  const double limit = 1e-3;
  const SmoothRun plain = GridSmooth(n, side, limit, 1.0, false);
  const SmoothRun mirror = GridSmooth(n, side, limit, 1.0, true);
  double sum = 0, worst = 0, mirrored = 0;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double e = std::fabs(plain.grid.GetNode(i, j) - Smooth(j * 1000.0 / (side - 1), i * 1000.0 / (side - 1)));
      sum += e * e;
      worst = std::max(worst, e);
      mirrored = std::max(mirrored, std::fabs(plain.grid.GetNode(i, j) - mirror.grid.GetNode(i, side - 1 - j)));
    }
  EXPECT_LT(std::sqrt(sum / side / side), 1.5e-3 * plain.zRange);
  EXPECT_LT(worst, 0.01 * plain.zRange);
  EXPECT_LT(mirrored, limit * plain.zRange);
  // Other relaxation factors give the same grid within the limit.
  for (double relaxation : {1.4, 1.9}) {
    const SmoothRun other = GridSmooth(n, side, limit, relaxation, false);
    double most = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) most = std::max(most, std::fabs(other.grid.GetNode(i, j) - plain.grid.GetNode(i, j)));
    EXPECT_LT(most, limit * plain.zRange) << relaxation;
  }
}

// Mirrored data give the mirrored grid: within the convergence limit on the
// dense case, to 1e-9 once the solve converges far enough for the order of
// the sweep not to show. The relaxation visits the nodes in an order that
// is not its own mirror image (the subsets, the tiles and the blocks are
// counted from the left), so a solve that stops at the limit leaves a
// mirrored remainder of its own; a limit of 1e-10 leaves none above 1e-9,
// on the full 1000 x 1000 grid too.
TEST(MinimumCurvatureEdgesTest, MirroredDataGiveTheMirroredGrid) {
  const struct {
    int n, side;
    double limit, relaxation, tolerance;  // limit and tolerance relative to the z range
  } cases[] = {{25000, 500, 1e-3, 1.4, 1e-3}, {1500, 60, 1e-10, 1.4, 1e-9}, {100000, 1000, 1e-10, 1.8, 1e-9}};
  for (const auto& c : cases) {
    const SmoothRun plain = GridSmooth(c.n, c.side, c.limit, c.relaxation, false);
    const SmoothRun mirror = GridSmooth(c.n, c.side, c.limit, c.relaxation, true);
    double most = 0;
    for (int i = 0; i < c.side; ++i)
      for (int j = 0; j < c.side; ++j)
        most = std::max(most, std::fabs(plain.grid.GetNode(i, j) - mirror.grid.GetNode(i, c.side - 1 - j)));
    EXPECT_LT(most, c.tolerance * plain.zRange) << c.side;
  }
}

// A step of 10 along x = 5.05 with a fault on it that reaches beyond the
// grid's edges: the step stays between the two columns beside the fault in
// every row, edge rows included, and without the fault it is smoothed out;
// relaxation 1.0 and 1.9 give the same faulted surface.
TEST(MinimumCurvatureEdgesTest, FaultLineIsHonoured) {
  auto surface = [](double x, double y) { return 0.5 * x + 0.2 * y + (x > 5.05 ? 10 : 0); };
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(0, 10);
  grd::CData data;
  for (int n = 1; n <= 400; ++n) {
    const double x = u(gen), y = u(gen);
    if (std::fabs(x - 5) < 0.3) continue;
    data.AddDatum(x, y, surface(x, y), n);
  }
  grd::CFaults fault;
  fault.AddPolyline({{5.05, -1}, {5.05, 11}});
  const double limit = 1e-4 * data.ZRange();
  std::vector<grd::CGrid> faultedGrids;
  for (double relaxation : {1.0, 1.9}) {
    for (int faulted = 0; faulted < 2; ++faulted) {
      grd::CGrid grid = MakeGrid(41, 41, 0, 10);
      ASSERT_TRUE(Grid(grid, data, limit, relaxation, faulted ? fault : grd::CFaults())) << relaxation;
      // Columns 20 and 21 lie at x = 5 and 5.25.
      double least = 1e300, most = -1e300;
      for (int i = 0; i < 41; ++i) {
        const double step = grid.GetNode(i, 21) - grid.GetNode(i, 20) - 0.5 * 0.25;
        least = std::min(least, step);
        most = std::max(most, step);
      }
      if (faulted) {
        EXPECT_GT(least, 7) << relaxation;
        EXPECT_LT(most, 10.5) << relaxation;
        faultedGrids.push_back(grid);
      } else {
        EXPECT_LT(most, 5) << relaxation;
      }
    }
  }
  double most = 0;
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 41; ++j)
      most = std::max(most, std::fabs(faultedGrids[0].GetNode(i, j) - faultedGrids[1].GetNode(i, j)));
  EXPECT_LT(most, limit);
}

// Each validation point is estimated from the surface of the other data on
// the grid the validation stands for: the direct solution of those data,
// with and without data on edge nodes.
TEST(MinimumCurvatureEdgesTest, CrossValidationMatchesTheDirectSurface) {
  auto f = [](double x, double y) { return 0.3 * x * x - 0.1 * x * y + 2 * std::sin(y / 2); };
  for (int onEdges = 0; onEdges < 2; ++onEdges) {
    std::mt19937 gen(21 + onEdges);
    std::uniform_real_distribution<double> u(onEdges ? 0.0 : 1.0, onEdges ? 11.0 : 10.0);
    grd::CData data;
    for (int n = 1; n <= 30; ++n) {
      const double x = u(gen), y = u(gen);
      data.AddDatum(x, y, f(x, y), n);
    }
    if (onEdges) {
      data.AddDatum(0, 11, f(0, 11), 31);
      data.AddDatum(11, 4.2, f(11, 4.2), 32);
    }
    grd::CCrossValidationRules rules;
    grd::CResults results;
    grd::CGridGeom geom(12, 12, 0, 11, 0, 11);
    grd::CFaults faults;
    grd::CBreakLines lines;
    const double maxResidual = 1e-9 * data.ZRange();
    ASSERT_TRUE(grd::MinimumCurvature_CrossValidation(results, rules, data, geom, maxResidual, 1000000, 1, 0, 0, 1.4,
                                                      faults, lines));
    ASSERT_EQ(results.Results().size(), data.Active().size());
    int edgeNodes = 0;
    for (const grd::CResult& r : results.Results()) {
      ASSERT_GT(r.N(), 0);
      // The other data, each node holding the mean of the data nearest it,
      // taken as residuals from the trend plane of all data: a datum off its
      // node stands for the plane's value at the node plus its residual.
      auto plane = [&](double x, double y) { return data.A() * x + data.B() * y + data.C(); };
      std::vector<double> sum(144, 0.0);
      std::vector<int> count(144, 0);
      for (const grd::CDatum& d : data.Active()) {
        if (d.ID() == r.ID()) continue;
        const int i = static_cast<int>(std::lround(d.Y())), j = static_cast<int>(std::lround(d.X()));
        sum[static_cast<size_t>(i) * 12 + j] += d.Z() - plane(d.X(), d.Y());
        ++count[static_cast<size_t>(i) * 12 + j];
      }
      CDenseSurface dense(12, 12);
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
          if (count[static_cast<size_t>(i) * 12 + j] > 0) {
            dense.Fix(i, j, sum[static_cast<size_t>(i) * 12 + j] / count[static_cast<size_t>(i) * 12 + j] + plane(j, i));
            if (i == 0 || j == 0 || i == 11 || j == 11) ++edgeNodes;
          }
      const std::vector<double> v = dense.Solve();
      int c = std::min(10, static_cast<int>(r.X())), w = std::min(10, static_cast<int>(r.Y()));
      const double fx = r.X() - c, fy = r.Y() - w;
      auto at = [&](int i, int j) { return v[static_cast<size_t>(i) * 12 + j]; };
      const double e = (1 - fx) * (1 - fy) * at(w, c) + fx * (1 - fy) * at(w, c + 1) + fx * fy * at(w + 1, c + 1) +
                       fy * (1 - fx) * at(w + 1, c);
      EXPECT_NEAR(r.E(), e, 1e-6 * data.ZRange()) << onEdges << " point " << r.ID();
    }
    if (onEdges) EXPECT_GT(edgeNodes, 0);
    else EXPECT_EQ(edgeNodes, 0);
  }
}

}  // namespace
