// Minimum curvature with the coarse-grid correction: the surface at the
// convergence limit is the one a much tighter limit gives, for any
// relaxation factor, and the full grid needs few iterations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "meshcraft/GridFrame.h"
#include "meshcraft/MinimumCurvature.h"
#include "gridding_support.h"
#include "test_support.h"

namespace {

// A hill and a valley on a tilted plane over [0, 1000]^2.
double Surface(double x, double y) {
  return 40 * std::exp(-((x - 300) * (x - 300) + (y - 650) * (y - 650)) / (2 * 150.0 * 150)) -
         25 * std::exp(-((x - 700) * (x - 700) + (y - 300) * (y - 300)) / (2 * 120.0 * 120)) + 0.03 * x - 0.01 * y;
}

// n samples over [0, 1000] x [0, height], the surface stretched over it.
grd::CData Sample(int n, unsigned seed, double height = 1000) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  grd::CData data;
  for (int i = 1; i <= n; ++i) {
    const double x = 1000 * u(gen), y = height * u(gen);
    data.AddDatum(x, y, Surface(x, 1000 * y / height), i);
  }
  return data;
}

struct GridRun {
  grd::CGrid grid;
  int fullSizeIterations = 0;  // the last iteration reported on the full grid
};

GridRun Grid(grd::CData& data, int rows, int cols, double limit, double relaxation, double tension = 0) {
  grdtest::ScopedRecorder rec;
  GridRun run{grdtest::MakeGrid(rows, cols, 0, 1000, 0, 1000.0 * rows / cols)};
  grd::CFaults faults;
  grd::CBreakLines lines;
  EXPECT_TRUE(grd::MinimumCurvature_Grid(run.grid, data, limit * data.ZRange(), 1000000, 1, tension, tension,
                                         relaxation, faults, lines));
  EXPECT_TRUE(rec->Errors().empty());
  for (const auto& e : rec->events) {
    int pass = 0, count = 0, k = 0;
    if (e.code == grd::GRD_CB_PROGRESS_TEXT &&
        std::sscanf(e.text.c_str(), "Gridding using minimum curvature: pass %d of %d, iteration %d", &pass, &count,
                    &k) == 3 &&
        pass == count)
      run.fullSizeIterations = std::max(run.fullSizeIterations, k);
  }
  return run;
}

double Largest(const grd::CGrid& a, const grd::CGrid& b) {
  double most = 0;
  for (int i = 0; i < a.GetNRow(); ++i)
    for (int j = 0; j < a.GetNCol(); ++j) most = std::max(most, std::fabs(a.GetNode(i, j) - b.GetNode(i, j)));
  return most;
}

TEST(MinimumCurvatureMultigridTest, SameSurfaceAsATightLimitInFewIterations) {
  const struct {
    int n, side;
  } cases[] = {{25000, 500}, {4000, 250}};
  for (const auto& c : cases) {
    grd::CData data = Sample(c.n, 17);
    const GridRun tight = Grid(data, c.side, c.side, 1e-7, 1.8);
    for (double relaxation : {1.0, 1.4, 1.8}) {
      const GridRun run = Grid(data, c.side, c.side, 1e-3, relaxation);
      EXPECT_LT(Largest(run.grid, tight.grid), 1e-3 * data.ZRange()) << c.n << ' ' << relaxation;
      // Gauss-Seidel alone needs hundreds to thousands here; with the
      // corrections a few dozen at most.
      EXPECT_LT(run.fullSizeIterations, 50) << c.n << ' ' << relaxation;
    }
  }
}

// Few data leave wide margins and corners free, where both relaxation and
// the corrections move slowly; small levels in tension relax quickly, and
// the corrections then give way to the relaxation alone. Either way the
// surface at the limit is the one a much tighter limit gives.
TEST(MinimumCurvatureMultigridTest, SparseDataAndTensionConvergeToTheTightSurface) {
  const struct {
    int n, rows, cols;
    double tension, within;  // in units of the limit
  } cases[] = {{200, 300, 300, 0, 1}, {2000, 120, 300, 0, 1}, {2000, 120, 300, 0.5, 1}, {2000, 120, 300, 0.9, 1}};
  for (const auto& c : cases) {
    grd::CData data = Sample(c.n, 3, 1000.0 * c.rows / c.cols);
    const GridRun tight = Grid(data, c.rows, c.cols, 1e-7, 1.8, c.tension);
    for (double relaxation : {1.0, 1.4, 1.9}) {
      const GridRun run = Grid(data, c.rows, c.cols, 1e-3, relaxation, c.tension);
      EXPECT_LT(Largest(run.grid, tight.grid), c.within * 1e-3 * data.ZRange())
          << c.n << ' ' << c.rows << ' ' << c.tension << ' ' << relaxation;
    }
  }
}

}  // namespace
