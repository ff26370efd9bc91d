// Grid calculus: local derivative operators against closed forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridFrame.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using gridops_test::SampleGrid;
using grdtest::ScopedRecorder;

namespace {

constexpr double kPi = 3.141592653589793;

// One operation with its arguments bound, so that tables of cases can run different operators
// through the same code. The result is false when the operation was cancelled.
typedef std::function<bool(CGridCalculus&)> Operation;

// Runs an operation on a fresh output of the input's size.
CGrid Derive(CGrid& input, const Operation& op) {
  CGrid out(input.GetNRow(), input.GetNCol());
  CGridCalculus calc(input, out);
  // This is EXPECT and not ASSERT because googletest allows ASSERT only in functions that return
  // void.
  EXPECT_TRUE(op(calc));
  return out;
}

// x over [0, 5] (dx 1), y over [0, 2] (dy 0.5).
CGrid Sample(const std::function<double(double, double)>& f, int nRow = 5, int nCol = 6) {
  // The upper limits follow from the node counts, so the spacing stays 1 by 0.5 for any size: 7
  // rows give y up to 3.
  return SampleGrid(nRow, nCol, 0, nCol - 1, 0, 0.5 * (nRow - 1), f);
}

// Positions are derived from the limits of the grid passed in. For an output grid this also checks
// that the operation copied the geometry, since wrong limits would give wrong expected values.
double X(const CGrid& g, int c) { return g.GetXMin() + c * g.GetXSize(); }
double Y(const CGrid& g, int r) { return g.GetYMin() + r * g.GetYSize(); }

// Every inner node against expected(x, y); the border blank.
void ExpectInside(const CGrid& out, const std::function<double(double, double)>& expected, double tol,
                  const std::string& what, int border = 1) {
  for (int r = 0; r < out.GetNRow(); ++r)
    for (int c = 0; c < out.GetNCol(); ++c) {
      // The border is as wide as the reach of the operator: 1 for differences between direct
      // neighbours, 2 for the biharmonic operator.
      const bool inside = r >= border && r < out.GetNRow() - border && c >= border && c < out.GetNCol() - border;
      if (!inside) {
        EXPECT_EQ(out.GetNode(r, c), kBlank) << what << " border " << r << "," << c;
        continue;
      }
      const double e = expected(X(out, c), Y(out, r));
      // The tolerance is absolute near zero and relative for large values: with tol 1e-12 an
      // expected 99 may be off by 1e-10.
      EXPECT_NEAR(out.GetNode(r, c), e, tol * (1 + std::fabs(e))) << what << " at " << r << "," << c;
    }
}

}  // namespace

TEST(GridCalculus, PlaneDerivatives) {
  const double a = 0.5, b = -0.25;
  CGrid g = Sample([=](double x, double y) { return a * x + b * y + 3; });
  // Differences are exact on a plane up to rounding, which allows the tight tolerances. The
  // gradient is sqrt(0.25 + 0.0625), about 0.559, and the slope about 29.2 degrees.
  const double grad = std::hypot(a, b);
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeGradientOperator(); }),
               [=](double, double) { return grad; }, 1e-14, "gradient");
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeLaplacianOperator(); }),
               [](double, double) { return 0.0; }, 1e-12, "laplacian");
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeTerrainSlope(); }),
               [=](double, double) { return std::atan(grad) * 180 / kPi; }, 1e-13, "slope");
  // Directions are in degrees counterclockwise from +x: 0 gives the x derivative and 90 the y
  // derivative. Aspect uses a different convention, clockwise from +y.
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeDirectionalFirstDerivative(0); }),
               [=](double, double) { return a; }, 1e-14, "first derivative at 0");
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeDirectionalFirstDerivative(90); }),
               [=](double, double) { return b; }, 1e-14, "first derivative at 90");
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeDirectionalSecondDerivative(30); }),
               [](double, double) { return 0.0; }, 1e-12, "second derivative");
  // The biharmonic operator needs two nodes on each side, so 7 x 7 nodes leave a 3 x 3 centre to
  // compare.
  CGrid big = Sample([=](double x, double y) { return a * x + b * y + 3; }, 7, 7);
  ExpectInside(Derive(big, [](CGridCalculus& c) { return c.ComputeBiharmonicOperator(); }),
               [](double, double) { return 0.0; }, 1e-10, "biharmonic", 2);
}

// Aspect is the compass direction of steepest descent, clockwise from +y. A surface rising to +x
// falls towards -x, which is 270. One that faces +y gives 360 and not 0. The last case has zx = 1
// and zy = 0.5 * 2 = 1, so it falls diagonally, at 225.
TEST(GridCalculus, AspectFacesDownhill) {
  struct Case {
    const char* what;
    double a, b, aspect;
  } cases[] = {{"rising to +x", 2, 0, 270},  {"rising to +y", 0, 2, 180}, {"rising to -y", 0, -2, 360},
               {"rising to -x", -2, 0, 90},  {"rising to +x+y", 1, 0.5, 225}};
  for (const Case& k : cases) {
    const double a = k.a, b = k.b;
    CGrid g = Sample([=](double x, double y) { return a * x + b * 2 * y; });  // dy 0.5: zy = b * 2
    const double expected = k.aspect;
    ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeTerrainAspect(1e-30); }),
                 [=](double, double) { return expected; }, 1e-14, k.what);
  }
}

TEST(GridCalculus, QuadricAgainstClosedForms) {
  // z = x^2 + 3xy + 2y^2: central differences are exact for quadratics.
  CGrid g = Sample([](double x, double y) { return x * x + 3 * x * y + 2 * y * y; });
  // The second derivatives are constant, while the first derivatives vary from node to node. Both
  // first derivatives vanish only at the origin, a corner node, so no inner node divides by zero
  // in the curvatures below.
  const double zxx = 2, zyy = 4, zxy = 3;
  auto zx = [](double x, double y) { return 2 * x + 3 * y; };
  auto zy = [](double x, double y) { return 3 * x + 4 * y; };
  auto p = [&](double x, double y) { return zx(x, y) * zx(x, y) + zy(x, y) * zy(x, y); };
  // The second derivative along the gradient, divided by p * (1 + p)^1.5. The sqrt(q) * q is that
  // power 1.5.
  auto profile = [&](double x, double y) {
    const double gx = zx(x, y), gy = zy(x, y), pp = p(x, y), q = 1 + pp;
    return (zxx * gx * gx + 2 * zxy * gx * gy + zyy * gy * gy) / (std::sqrt(q) * q * pp);
  };
  // The second derivative along the contour line, times p. Plan and tangential curvature share it
  // and differ in the divisor: p^1.5 for plan, p * sqrt(1 + p) for tangential.
  auto planNumerator = [&](double x, double y) {
    const double gx = zx(x, y), gy = zy(x, y);
    return zxx * gy * gy - 2 * zxy * gx * gy + zyy * gx * gx;
  };
  auto plan = [&](double x, double y) { return planNumerator(x, y) / (std::sqrt(p(x, y)) * p(x, y)); };
  auto tangential = [&](double x, double y) { return planNumerator(x, y) / (p(x, y) * std::sqrt(1 + p(x, y))); };
  const double t = 30 * kPi / 180, c = std::cos(t), s = std::sin(t);
  // At 30 degrees this is 2 * 0.75 + 6 * 0.433 + 4 * 0.25, about 5.098, the same at every node.
  const double second = zxx * c * c + 2 * zxy * s * c + zyy * s * s;
  // Directional curvature is unsigned: the absolute second derivative is divided by (1 +
  // first^2)^1.5, so a ridge and a valley of the same shape give the same value.
  auto curvature = [&](double x, double y) {
    const double first = zx(x, y) * c + zy(x, y) * s;
    return std::fabs(second) / std::pow(1 + first * first, 1.5);
  };
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeProfileCurvature(1e-30); }), profile, 1e-9, "profile");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputePlanCurvature(1e-30); }), plan, 1e-9, "plan");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeTangentialCurvature(1e-30); }), tangential, 1e-9,
               "tangential");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeLaplacianOperator(); }),
               [](double, double) { return 6.0; }, 1e-12, "laplacian");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeGradientOperator(); }),
               [&](double x, double y) { return std::sqrt(p(x, y)); }, 1e-12, "gradient");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeDirectionalSecondDerivative(30); }),
               [&](double, double) { return second; }, 1e-12, "second derivative");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeDirectionalCurvature(30); }), curvature, 1e-9,
               "directional curvature");
  ExpectInside(Derive(g, [](CGridCalculus& k) { return k.ComputeDirectionalFirstDerivative(30); }),
               [&](double x, double y) { return zx(x, y) * c + zy(x, y) * s; }, 1e-12, "first derivative");
}

TEST(GridCalculus, BiharmonicOfAQuartic) {
  // x^4 + y^4 + x^2 y^2: 24 + 24 + 2 x 4.
  CGrid g = Sample([](double x, double y) { return x * x * x * x + y * y * y * y + x * x * y * y; }, 7, 8);
  // Fourth differences are exact for a quartic, so the tolerance covers rounding only. The 7 x 8
  // grid leaves 3 x 4 nodes inside the border of 2.
  ExpectInside(Derive(g, [](CGridCalculus& c) { return c.ComputeBiharmonicOperator(); }),
               [](double, double) { return 56.0; }, 1e-9, "biharmonic", 2);
}

TEST(GridCalculus, IntegratedVolume) {
  CGrid one = gridops_test::FilledGrid(4, 5, 1.0);
  CGrid out = Derive(one, [](CGridCalculus& c) { return c.ComputeIntegratedVolume(); });
  // Each node receives the volume between the grid's first corner and itself. Over a surface of
  // height 1 with unit cells that is the number of cells, so the last node, (3, 4), holds 12.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(out.GetNode(j, k), j * k);
  EXPECT_EQ(out.GetZMin(), 1);  // row 0 and column 0 take no part
  EXPECT_EQ(out.GetZMax(), 12);
  // xy is bilinear: the trapezoidal cells are exact, X^2 Y^2 / 4.
  CGrid xy = Sample([](double x, double y) { return x * y; });
  CGrid v = Derive(xy, [](CGridCalculus& c) { return c.ComputeIntegratedVolume(); });
  for (int j = 0; j < 5; ++j)
    for (int k = 0; k < 6; ++k) {
      const double x = X(xy, k), y = Y(xy, j);
      // A cell contributes the mean of its four corners times its area. At x = 5, y = 2 the sum is
      // 25 * 4 / 4 = 25.
      EXPECT_NEAR(v.GetNode(j, k), x * x * y * y / 4, 1e-12);
    }
  // A blank cell blanks everything above and to the right of it.
  one.BlankNode(1, 1);
  CGrid b = Derive(one, [](CGridCalculus& c) { return c.ComputeIntegratedVolume(); });
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(b.GetNode(j, k), j == 0 || k == 0 ? 0.0 : kBlank) << j << "," << k;
}

TEST(GridCalculus, ThreeByThreeComputesOnlyTheCentre) {
  CGrid g = SampleGrid(3, 3, 0, 2, 0, 2, [](double x, double y) { return x * x + y; });
  CGrid out = Derive(g, [](CGridCalculus& c) { return c.ComputeLaplacianOperator(); });
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.GetNode(r, c), r == 1 && c == 1 ? 2.0 : kBlank);
  // The z limits come from the computed nodes alone; with a single one, both are 2. The x and y
  // limits are taken over from the input.
  EXPECT_EQ(out.GetZMin(), 2);
  EXPECT_EQ(out.GetZMax(), 2);
  EXPECT_EQ(out.GetXMax(), 2);
  // These grids are too small to have a node two steps from every edge. The operation still
  // succeeds, with all nodes blank and the z limits left inverted at DBL_MAX and -DBL_MAX.
  for (int n : {3, 4}) {
    CGrid small = SampleGrid(n, n, 0, 1, 0, 1, [](double x, double) { return x; });
    CGrid bi = Derive(small, [](CGridCalculus& c) { return c.ComputeBiharmonicOperator(); });
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) EXPECT_EQ(bi.GetNode(r, c), kBlank);
    EXPECT_EQ(bi.GetZMin(), DBL_MAX);
    EXPECT_EQ(bi.GetZMax(), -DBL_MAX);
  }
}

TEST(GridCalculus, MinimumGradient) {
  CGrid flat = gridops_test::FilledGrid(4, 4, 2.0);
  // The flat grid has a gradient of 0, below even the tiny minimum of 1e-30. The direction of
  // descent is undefined there, so the operators that depend on it must blank the node.
  for (const Operation& op : {Operation([](CGridCalculus& c) { return c.ComputeTerrainAspect(1e-30); }),
                              Operation([](CGridCalculus& c) { return c.ComputePlanCurvature(1e-30); }),
                              Operation([](CGridCalculus& c) { return c.ComputeProfileCurvature(1e-30); }),
                              Operation([](CGridCalculus& c) { return c.ComputeTangentialCurvature(1e-30); }),
                              // Without a minimum a flat node is undefined: blank too.
                              Operation([](CGridCalculus& c) { return c.ComputePlanCurvature(0); })}) {
    CGrid out = Derive(flat, op);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(out.GetNode(r, c), kBlank);
  }
  // A gradient of exactly the minimum is computed; just below it is not.
  CGrid half = Sample([](double x, double) { return 0.5 * x; });
  // With a spacing of 1 the difference is (1.5 - 0.5) / 2, exactly 0.5 in binary. The comparison
  // is therefore tested at equality, and nextafter then raises the minimum by the smallest
  // possible step.
  CGrid at = Derive(half, [](CGridCalculus& c) { return c.ComputeTerrainAspect(0.5); });
  EXPECT_EQ(at.GetNode(2, 2), 270);
  CGrid above = Derive(half, [](CGridCalculus& c) { return c.ComputeTerrainAspect(std::nextafter(0.5, 1.0)); });
  EXPECT_EQ(above.GetNode(2, 2), kBlank);
}

// First differences read only the four neighbours, so they yield a value at a blank centre. Second
// differences read the centre as well and must give a blank there.
TEST(GridCalculus, BlankCentreWithFourNeighbours) {
  CGrid g = Sample([](double x, double y) { return x + 2 * y; });
  g.BlankNode(2, 2);
  struct Case {
    const char* what;
    Operation op;
    bool computed;
  } cases[] = {
      {"gradient", [](CGridCalculus& c) { return c.ComputeGradientOperator(); }, true},
      {"slope", [](CGridCalculus& c) { return c.ComputeTerrainSlope(); }, true},
      {"aspect", [](CGridCalculus& c) { return c.ComputeTerrainAspect(1e-30); }, true},
      {"first", [](CGridCalculus& c) { return c.ComputeDirectionalFirstDerivative(10); }, true},
      {"laplacian", [](CGridCalculus& c) { return c.ComputeLaplacianOperator(); }, false},
      {"plan", [](CGridCalculus& c) { return c.ComputePlanCurvature(1e-30); }, false},
      {"second", [](CGridCalculus& c) { return c.ComputeDirectionalSecondDerivative(10); }, false},
  };
  for (const Case& k : cases) {
    CGrid out = Derive(g, k.op);
    // Being below the blank value is what marks a node as computed; the numbers themselves are
    // checked in the other tests.
    if (k.computed)
      EXPECT_LT(out.GetNode(2, 2), kBlank) << k.what;
    else
      EXPECT_EQ(out.GetNode(2, 2), kBlank) << k.what;
    // The right-hand neighbour of (2, 1) is the blank node, so both kinds of operator blank it.
    EXPECT_EQ(out.GetNode(2, 1), kBlank) << k.what << " next to the blank";
  }
}

TEST(GridCalculus, ProgressTextsAndCancel) {
  CGrid g = Sample([](double x, double y) { return x * y; }, 6, 5);
  struct Case {
    const char* text;
    Operation op;
  } cases[] = {
      {"Profile Curvature", [](CGridCalculus& c) { return c.ComputeProfileCurvature(1e-30); }},
      {"Plan Curvature", [](CGridCalculus& c) { return c.ComputePlanCurvature(1e-30); }},
      {"Tangential Curvature", [](CGridCalculus& c) { return c.ComputeTangentialCurvature(1e-30); }},
      {"Gradient", [](CGridCalculus& c) { return c.ComputeGradientOperator(); }},
      {"Laplacian", [](CGridCalculus& c) { return c.ComputeLaplacianOperator(); }},
      {"Terrain Slope", [](CGridCalculus& c) { return c.ComputeTerrainSlope(); }},
      {"Terrain Aspect", [](CGridCalculus& c) { return c.ComputeTerrainAspect(1e-30); }},
      {"Directional First Derivative", [](CGridCalculus& c) { return c.ComputeDirectionalFirstDerivative(5); }},
      {"Directional Second Derivative", [](CGridCalculus& c) { return c.ComputeDirectionalSecondDerivative(5); }},
      {"Directional Curvature", [](CGridCalculus& c) { return c.ComputeDirectionalCurvature(5); }},
  };
  for (const Case& k : cases) {
    ScopedRecorder rec;
    rec->cancelAfterFractions = 1;  // the report of row 2
    // The marker 7777 and the odd limits set below show afterwards what the cancelled run has
    // touched.
    CGrid out = gridops_test::FilledGrid(6, 5, 7777);
    out.SetXMin(-1);
    out.SetZMax(-2);
    CGridCalculus calc(g, out);
    EXPECT_FALSE(k.op(calc)) << k.text;
    ASSERT_FALSE(rec->events.empty());
    EXPECT_EQ(rec->events[0].text, k.text);
    EXPECT_EQ(rec->events[0].flags, 3);
    EXPECT_EQ(rec->events[0].n, 300);
    // The end of the progress is reported once even when the run is cancelled, so that a display
    // can be closed.
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
    // The edge row is blank even after a cancelled run.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.GetNode(0, c), kBlank);
    // A computed node is below both the marker and the blank value, so this one check excludes an
    // untouched node and a blanked one.
    EXPECT_LT(out.GetNode(1, 2), 7777) << k.text;  // row 1 was done
    // The inner nodes from row 2 on still hold the marker: cancelling takes effect before the
    // reported row is computed.
    for (int r = 2; r <= 4; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(out.GetNode(r, c), 7777) << k.text;
    // The limits of the output are replaced only on success, so a cancelled run leaves them as
    // they were.
    EXPECT_EQ(out.GetXMin(), -1);
    EXPECT_EQ(out.GetZMax(), -2);
  }
}

TEST(GridCalculus, OutputMayBeTheInput) {
  CGrid g = Sample([](double x, double y) { return x * x * y + y; });
  CGrid separate = Derive(g, [](CGridCalculus& c) { return c.ComputeLaplacianOperator(); });
  CGrid same = g;
  const CGrid keep = g;
  // Here the results overwrite the nodes they are computed from. The operator must work from the
  // original values: if row 2 read an already replaced row 1, the result would differ from the
  // separate run. The grid g, which shared its block with same, must keep its nodes.
  CGridCalculus calc(same, same);
  ASSERT_TRUE(calc.ComputeLaplacianOperator());
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(same.GetNode(r, c), separate.GetNode(r, c));
      EXPECT_EQ(g.GetNode(r, c), keep.GetNode(r, c));
    }
}

TEST(GridCalculus, ConstructorChecks) {
  ScopedRecorder rec;
  auto make = [](int rows, int cols) { return gridops_test::FilledGrid(rows, cols, 1.0); };
  // True only for the internal error 25001; a constructor that succeeds gives false. Both grids
  // are passed by reference, as the calculus object works on the caller's own grids.
  auto fails = [](CGrid& in, CGrid& out) {
    try {
      CGridCalculus c(in, out);
    } catch (int id) {
      return id == 25001;
    }
    return false;
  };
  // Too few columns, then too few rows: each side needs at least 3 nodes to have an inner one.
  CGrid thin = make(5, 2), thinOut = make(5, 2);
  EXPECT_TRUE(fails(thin, thinOut));
  CGrid flat = make(2, 5), flatOut = make(2, 5);
  EXPECT_TRUE(fails(flat, flatOut));
  CGrid in = make(4, 5), other = make(5, 4);
  EXPECT_TRUE(fails(in, other));
  CGrid turned = make(4, 5), out = make(4, 5);
  // Equal x limits give a spacing of 0, by which no difference can be divided.
  turned.SetXMax(turned.GetXMin());
  EXPECT_TRUE(fails(turned, out));
  // The input is the valid grid from above, so the refusal can only come from the output, which
  // has its dimensions but no nodes.
  CGrid noNodes = make(4, 5);
  noNodes.FreeMatrix();
  EXPECT_TRUE(fails(in, noNodes));
  // 3 x 3 is the smallest size accepted.
  CGrid fine = make(3, 3), fineOut = make(3, 3);
  EXPECT_FALSE(fails(fine, fineOut));
}

// Bands of rows go to the gridding threads: the nodes and limits of every
// operation are the same on any number of threads, on a grid of several
// bands with blanks.
TEST(GridCalculus, ResultsDoNotDependOnTheThreads) {
  CGrid g = SampleGrid(400, 700, 0, 1400, 0, 800, [](double x, double y) {
    return 50 * std::sin(x / 90) * std::cos(y / 60) + 0.01 * x;
  });
  // The multipliers scatter the blanks without a random generator, so each run gets the same grid.
  // 7919 has no factor in common with 400, so the 300 blanks fall in 300 different rows, and the
  // largest product, 299 * 104729, still fits an int.
  for (int i = 0; i < 300; ++i) g.BlankNode((i * 7919) % 400, (i * 104729) % 700);
  const std::function<bool(CGridCalculus&)> ops[] = {
      [](CGridCalculus& c) { return c.ComputeTerrainSlope(); },
      [](CGridCalculus& c) { return c.ComputeTerrainAspect(1e-9); },
      [](CGridCalculus& c) { return c.ComputeProfileCurvature(1e-9); },
      [](CGridCalculus& c) { return c.ComputeBiharmonicOperator(); },
      [](CGridCalculus& c) { return c.ComputeIntegratedVolume(); },
  };
  int op = 0;
  for (const auto& run : ops) {
    CGrid first;
    for (int threads : {1, 2, 5}) {
      SetGriddingThreads(threads);
      // The output begins as a copy that shares the input's block, so the operation also has to
      // leave the nodes of g alone for the next run.
      CGrid out(g);
      CGridCalculus calc(g, out);
      ASSERT_TRUE(run(calc));
      // The run on one thread is the reference, so 1 must stay first in the list.
      if (threads == 1) {
        first = out;
        continue;
      }
      // The limits are gathered over all bands, so a mistake in combining them would appear here
      // even if every node were right.
      EXPECT_EQ(out.GetZMin(), first.GetZMin()) << op;
      EXPECT_EQ(out.GetZMax(), first.GetZMax()) << op;
      // The comparison is exact, without a tolerance: each node must go through the same
      // arithmetic whichever thread computes it. ASSERT stops at the first difference instead of
      // printing up to 280000.
      for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 700; ++c) ASSERT_EQ(out.GetNode(r, c), first.GetNode(r, c)) << op << " " << r << "," << c;
    }
    ++op;
  }
  // The thread count is a setting outside the calculus objects, so it must not stay at 5 for the
  // tests that follow.
  SetGriddingThreads(0);
  // The slope itself, at a node away from the blanks.
  CGrid out(g);
  CGridCalculus calc(g, out);
  ASSERT_TRUE(calc.ComputeTerrainSlope());
  // 700 columns have 699 intervals and 400 rows have 399.
  const double dx = 1400.0 / 699, dy = 800.0 / 399;
  // Rows 10 to 398 and columns 5 to 698 reach up to the last inner node, next to the far border.
  for (int r : {10, 200, 398})
    for (int c : {5, 350, 698}) {
      // A node with a blank neighbour has no slope to compare. The centre is not tested, because
      // the slope does not read it.
      if (g.GetNode(r, c - 1) >= kBlank || g.GetNode(r, c + 1) >= kBlank || g.GetNode(r - 1, c) >= kBlank ||
          g.GetNode(r + 1, c) >= kBlank)
        continue;
      const double zx = (g.GetNode(r, c + 1) - g.GetNode(r, c - 1)) / (2 * dx);
      const double zy = (g.GetNode(r + 1, c) - g.GetNode(r - 1, c)) / (2 * dy);
      EXPECT_NEAR(out.GetNode(r, c), std::atan(std::sqrt(zx * zx + zy * zy)) * 180 / 3.141592653589793, 1e-12);
    }
}
