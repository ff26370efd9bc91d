// Minimum curvature: planes, the pass sequence, failing convergence, flat
// data, one geometry in cross-validation, faults.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "meshcraft/GridFrame.h"
#include "meshcraft/MinimumCurvature.h"
#include "test_support.h"

namespace {

grd::CGrid MakeGrid(int rows, int cols, double lo, double hi) {
  grd::CGrid g(rows, cols);
  g.SetXMin(lo);
  g.SetXMax(hi);
  g.SetYMin(lo);
  g.SetYMax(hi);
  return g;
}

template <class F>
grd::CData Sample(int n, unsigned seed, double lo, double hi, F f) {
  grd::CData data;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  for (int i = 0; i < n; ++i) {
    const double x = u(gen), y = u(gen);
    data.AddDatum(x, y, f(x, y), i + 1);
  }
  return data;
}

bool Grid(grd::CGrid& g, grd::CData& d, double maxResidual, int maxIterations = 100000) {
  grd::CFaults faults;
  grd::CBreakLines lines;
  return grd::MinimumCurvature_Grid(g, d, maxResidual, maxIterations, 1, 0, 0, 1.0, faults, lines);
}

TEST(MinimumCurvatureTest, PlaneDataGiveThePlane) {
  auto plane = [](double x, double y) { return 12 + 0.75 * x - 2.25 * y; };
  grd::CData data = Sample(30, 3, 0, 10, plane);
  grd::CGrid grid = MakeGrid(21, 26, 0, 10);
  ASSERT_TRUE(Grid(grid, data, 1e-3 * data.ZRange()));
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 26; ++j) EXPECT_NEAR(grid.GetNode(i, j), plane(j * 10.0 / 25, i * 10.0 / 20), 1e-9);
}

TEST(MinimumCurvatureTest, PassSequenceAndTexts) {
  grdtest::ScopedRecorder rec;
  grd::CData data = Sample(12, 4, 0, 10, [](double x, double y) { return std::sin(x) + y; });
  grd::CGrid grid = MakeGrid(100, 100, 0, 10);
  ASSERT_TRUE(Grid(grid, data, 1e-2 * data.ZRange()));
  const grdtest::CallbackEvent* start = nullptr;
  for (const auto& e : rec->events)
    if (e.code == grd::GRD_CB_PROGRESS_START && e.text == "Gridding using minimum curvature: intializing...")
      start = &e;
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->flags, 1);
  EXPECT_EQ(start->n, 300);
  std::vector<std::string> passes;
  for (const auto& e : rec->events)
    if (e.code == grd::GRD_CB_PROGRESS_TEXT && e.text.find("...") + 3 == e.text.size() &&
        e.text.find("iteration") == std::string::npos)
      passes.push_back(e.text);
  EXPECT_EQ(passes, (std::vector<std::string>{
                        "Gridding using minimum curvature: pass 1 of 5...", "Gridding using minimum curvature: pass 2 of 5...",
                        "Gridding using minimum curvature: pass 3 of 5...", "Gridding using minimum curvature: pass 4 of 5...",
                        "Gridding using minimum curvature: pass 5 of 5...",
                        "Gridding using minimum curvature: filling the grid..."}));
}

TEST(MinimumCurvatureTest, NoConvergenceReports25026AndLeavesGrid) {
  grdtest::ScopedRecorder rec;
  grd::CData data = Sample(40, 5, 0, 10, [](double x, double y) { return std::sin(x) * std::cos(y); });
  grd::CGrid grid = MakeGrid(30, 30, 0, 10);
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) grid.SetNode(i, j, -5);
  EXPECT_FALSE(Grid(grid, data, 1e-9 * data.ZRange(), 3));
  ASSERT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].id, 25026);
  EXPECT_EQ(rec->Errors()[0].text, "Minimum Curvature did not converge");
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) ASSERT_EQ(grid.GetNode(i, j), -5);
}

TEST(MinimumCurvatureTest, FlatDataGridToTheConstant) {
  grdtest::ScopedRecorder rec;
  grd::CData data = Sample(25, 6, 0, 10, [](double, double) { return 7.3; });
  grd::CGrid grid = MakeGrid(17, 23, 0, 10);
  ASSERT_TRUE(Grid(grid, data, 0.0));
  EXPECT_TRUE(rec->Errors().empty());
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 23; ++j) EXPECT_NEAR(grid.GetNode(i, j), 7.3, 1e-9);
}

TEST(MinimumCurvatureTest, RejectsBadArguments) {
  grdtest::ScopedRecorder rec;
  grd::CData data = Sample(10, 7, 0, 10, [](double x, double) { return x; });
  grd::CFaults f;
  grd::CBreakLines b;
  const double zr = data.ZRange();
  struct Case {
    int rows;
    double maxResidual, ratio, relaxation;
    bool ok;
  } cases[] = {{4, zr, 1, 1, true},          {3, zr, 1, 1, false},       {4, zr * 1.01, 1, 1, false},
               {4, zr, 4503599627370496.0, 1, false}, {4, zr, 1, 2, false}, {4, zr, 1, 0, false}};
  for (const Case& c : cases) {
    grd::CGrid grid = MakeGrid(c.rows, 4, 0, 10);
    if (c.ok) EXPECT_TRUE(grd::MinimumCurvature_Grid(grid, data, c.maxResidual, 1000, c.ratio, 0, 1, c.relaxation, f, b));
    else EXPECT_THROW(grd::MinimumCurvature_Grid(grid, data, c.maxResidual, 1000, c.ratio, 0, 1, c.relaxation, f, b), int);
  }
}

// The estimate at a validation point is the surface of the other data on the
// grid the validation stands for, also when the data cover only part of it.
TEST(MinimumCurvatureTest, CrossValidationUsesTheGridGeometry) {
  auto f = [](double x, double y) { return 0.2 * x * x + std::sin(y); };
  grd::CData data = Sample(60, 8, 1, 9, f);
  const grd::CDatum probe = data.Active()[7];
  grd::CCrossValidationRules rules;
  rules.m_XMin = rules.m_XMax = probe.X();
  rules.m_YMin = rules.m_YMax = probe.Y();
  grd::CResults results;
  grd::CGridGeom geom(11, 11, 0, 10, 0, 10);
  grd::CFaults faults;
  grd::CBreakLines lines;
  const double maxResidual = 1e-7 * data.ZRange();
  ASSERT_TRUE(grd::MinimumCurvature_CrossValidation(results, rules, data, geom, maxResidual, 200000, 1, 0, 0, 1.0,
                                                    faults, lines));
  ASSERT_EQ(results.Results().size(), 1u);
  const grd::CResult& r = results.Results()[0];
  ASSERT_GT(r.N(), 0);

  // The same surface without the point, gridded on geom; the plane of all
  // data is kept by giving the grid the same trend (the point sits on a node
  // of neither, so bilinear interpolation of the grid is the comparison).
  grd::CData rest;
  for (const grd::CDatum& d : data.Active())
    if (d.ID() != probe.ID()) rest.AddDatum(d.X(), d.Y(), d.Z(), d.ID());
  grd::CGrid grid = MakeGrid(11, 11, 0, 10);
  ASSERT_TRUE(Grid(grid, rest, maxResidual, 200000));
  const double gx = probe.X(), gy = probe.Y();
  const int c = static_cast<int>(gx), w = static_cast<int>(gy);
  const double fx = gx - c, fy = gy - w;
  const double e = (1 - fx) * (1 - fy) * grid.GetNode(w, c) + fx * (1 - fy) * grid.GetNode(w, c + 1) +
                   fx * fy * grid.GetNode(w + 1, c + 1) + fy * (1 - fx) * grid.GetNode(w + 1, c);
  // The trend planes differ (all data versus the rest), the surfaces agree
  // to a small part of the data's range.
  EXPECT_NEAR(r.E(), e, 0.02 * data.ZRange());
  EXPECT_NEAR(r.R(), r.E() - probe.Z(), 1e-12);

  // A point outside geom's limits is out of bounds.
  grd::CGridGeom small(11, 11, 0, 2, 0, 2);
  ASSERT_TRUE(grd::MinimumCurvature_CrossValidation(results, rules, data, small, maxResidual, 1000, 1, 0, 0, 1.0,
                                                    faults, lines));
  EXPECT_EQ(results.Results()[0].N(), -1);
}

grd::CFaults Ring(double x0, double y0, double x1, double y1) {
  grd::CFaults f;
  f.AddPolyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
  return f;
}

TEST(MinimumCurvatureFaultsTest, ClosedRegionWithoutDataIsBlank) {
  grd::CData data = Sample(40, 9, 0, 10, [](double x, double y) { return x + y * y * 0.1; });
  // No datum inside the ring.
  grd::CData outside;
  for (const grd::CDatum& d : data.Active())
    if (!(d.X() > 5.5 && d.X() < 9.5 && d.Y() > 5.5 && d.Y() < 9.5)) outside.AddDatum(d.X(), d.Y(), d.Z(), d.ID());
  grd::CGrid grid = MakeGrid(21, 21, 0, 10);
  grd::CFaults faults = Ring(5.75, 5.75, 9.25, 9.25);
  grd::CBreakLines lines;
  ASSERT_TRUE(grd::MinimumCurvature_Grid(grid, outside, 1e-3 * outside.ZRange(), 100000, 1, 0, 0, 1.0, faults, lines));
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) {
      const double x = j * 0.5, y = i * 0.5;
      const bool inside = x > 5.75 && x < 9.25 && y > 5.75 && y < 9.25;
      EXPECT_EQ(grid.IsBlanked(i, j), inside) << i << ' ' << j;
    }
}

TEST(MinimumCurvatureFaultsTest, DatumBehindFaultDoesNotFixItsNode) {
  auto base = [](double x, double y) { return 0.1 * x + 0.05 * y; };
  for (int side = 0; side < 2; ++side) {
    grd::CData sample = Sample(60, 10, 0, 10, base), data;
    for (const grd::CDatum& d : sample.Active())
      if (std::hypot(d.X() - 5, d.Y() - 5) > 1) data.AddDatum(d.X(), d.Y(), d.Z(), d.ID());
    // Node (5, 5) lies at (5, 5); the fault runs at x = 5.2.
    const double x = side == 0 ? 4.9 : 5.3;
    data.AddDatum(x, 5.0, 40, 1000);
    grd::CGrid grid = MakeGrid(11, 11, 0, 10);
    grd::CFaults faults;
    faults.AddPolyline({{5.2, 3.5}, {5.2, 6.5}});
    grd::CBreakLines lines;
    ASSERT_TRUE(grd::MinimumCurvature_Grid(grid, data, 1e-4 * data.ZRange(), 100000, 1, 0, 0, 1.0, faults, lines));
    if (side == 0) EXPECT_NEAR(grid.GetNode(5, 5), 40, 0.1);  // the residual plus the trend at the node
    else EXPECT_LT(grid.GetNode(5, 5), 39) << grid.GetNode(5, 5);
  }
}

}  // namespace

namespace {

// Large levels are swept by several threads, each on a strip of columns,
// band by band; the nodes of a subset never read each other and each band
// reads only what the subsets before it left, so the grid is the same on
// any number of threads, with and without nodes beside a fault.
TEST(MinimumCurvatureTest, ThreadsDoNotChangeTheGrid) {
  grd::CData data = Sample(300, 12, 0, 10, [](double x, double y) { return std::sin(x) + 0.3 * y + (x > 6.1 ? 2 : 0); });
  grd::CFaults fault;
  fault.AddPolyline({{6.1, -1}, {6.1, 4}, {5.0, 11}});
  for (int faulted = 0; faulted < 2; ++faulted) {
    std::vector<grd::CGrid> grids;
    for (int threads : {1, 3, 8}) {
      grd::CGrid grid = MakeGrid(460, 460, 0, 10);
      const int saved = grd::GetGriddingThreads();
      grd::SetGriddingThreads(threads);
      grd::CFaults none;
      grd::CBreakLines lines;
      const bool ok = grd::MinimumCurvature_Grid(grid, data, 0.05 * data.ZRange(), 100000, 1, 0, 0, 1.4,
                                                 faulted ? fault : none, lines);
      grd::SetGriddingThreads(saved);
      ASSERT_TRUE(ok) << faulted << ' ' << threads;
      grids.push_back(grid);
    }
    for (size_t g = 1; g < grids.size(); ++g)
      for (int i = 0; i < 460; ++i)
        for (int j = 0; j < 460; ++j)
          ASSERT_EQ(grids[0].GetNode(i, j), grids[g].GetNode(i, j)) << faulted << ' ' << g << ' ' << i << ' ' << j;
  }
}

// The work memory of a call may be memory that earlier calls wrote: a
// grid comes out the same bit for bit whatever was gridded before it in
// the process, with and without faults.
TEST(MinimumCurvatureTest, AGridDoesNotDependOnTheGridsMadeBeforeIt) {
  grd::CData data = Sample(400, 31, 0, 10, [](double x, double y) { return std::cos(0.7 * x) * y + 0.2 * x; });
  grd::CData other = Sample(900, 32, -5, 25, [](double x, double y) { return 50 + std::sin(x * y); });
  grd::CFaults fault;
  fault.AddPolyline({{4.2, -1}, {5.1, 6}, {4.0, 11}});
  for (int faulted = 0; faulted < 2; ++faulted) {
    grd::CFaults none;
    grd::CBreakLines lines;
    auto grid = [&](grd::CData& d, int rows, int cols, double lo, double hi, const grd::CFaults& f) {
      grd::CGrid g = MakeGrid(rows, cols, lo, hi);
      grd::CFaults copy = f;
      EXPECT_TRUE(grd::MinimumCurvature_Grid(g, d, 0.05 * d.ZRange(), 100000, 1, 0, 0, 1.0, copy, lines));
      return g;
    };
    const grd::CGrid first = grid(data, 200, 180, 0, 10, faulted ? fault : none);
    for (int rows : {100, 200, 360}) {
      grid(other, rows, 300, -5, 25, none);
      grid(other, rows, 150, -5, 25, fault);
      const grd::CGrid again = grid(data, 200, 180, 0, 10, faulted ? fault : none);
      for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 180; ++j)
          ASSERT_EQ(first.GetNode(i, j), again.GetNode(i, j)) << faulted << ' ' << rows << ' ' << i << ' ' << j;
    }
  }
}

// Work memory that an earlier grid wrote is cleared at a call's start on
// the team's threads: a grid of a few hundred thousand nodes made in the
// room of other grids, of its size and larger, comes out as it did first.
TEST(MinimumCurvatureTest, AGridMadeInTheRoomOfOtherLargeGridsIsTheSame) {
  grd::CData data = Sample(3000, 33, 0, 10, [](double x, double y) { return std::cos(0.7 * x) * y + 0.2 * x; });
  grd::CData other = Sample(5000, 34, -5, 25, [](double x, double y) { return 50 + std::sin(x * y); });
  grd::CFaults none;
  grd::CBreakLines lines;
  auto grid = [&](grd::CData& d, int rows, int cols, double lo, double hi) {
    grd::CGrid g = MakeGrid(rows, cols, lo, hi);
    EXPECT_TRUE(grd::MinimumCurvature_Grid(g, d, 0.05 * d.ZRange(), 100000, 1, 0, 0, 1.0, none, lines));
    return g;
  };
  const grd::CGrid first = grid(data, 420, 400, 0, 10);
  for (int rows : {420, 520}) {
    grid(other, rows, 400, -5, 25);
    const grd::CGrid again = grid(data, 420, 400, 0, 10);
    for (int i = 0; i < 420; ++i)
      for (int j = 0; j < 400; ++j) ASSERT_EQ(first.GetNode(i, j), again.GetNode(i, j)) << rows << ' ' << i << ' ' << j;
  }
}

}  // namespace
