// Spline smoothing onto new node counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshcraft/Grid.h"
#include "meshcraft/SplineSmooth.h"
#include "grid_fixtures.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

// Nodes 0 .. 100 over x 10..20 and y -5..5.
CGrid RandomGrid(int rows, int cols, unsigned seed) {
  CGrid g = grdtest::RandomGrid(rows, cols, seed, 100.0, 0.0);
  grdtest::SetLimits(g, 10, 20, -5, 5);
  return g;
}

// Second derivatives of the natural spline through y at unit spacing, by
// plain Gaussian elimination of the full system.
std::vector<double> NaturalMoments(const std::vector<double>& y) {
  const int n = static_cast<int>(y.size());
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  a[0][0] = a[n - 1][n - 1] = 1.0;
  for (int i = 1; i < n - 1; ++i) {
    a[i][i - 1] = 1.0;
    a[i][i] = 4.0;
    a[i][i + 1] = 1.0;
    a[i][n] = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
  }
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j <= n; ++j) a[i][j] -= f * a[k][j];
    }
  std::vector<double> m(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = a[i][n];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * m[j];
    m[i] = s / a[i][i];
  }
  return m;
}

}  // namespace

TEST(SplineSmooth, UnchangedCountsReproduceTheNodes) {
  const CGrid in = RandomGrid(7, 9, 1);
  CGrid out;
  ASSERT_TRUE(SplineSmooth(in, out, 7, 9));
  ASSERT_EQ(out.GetNRow(), 7);
  ASSERT_EQ(out.GetNCol(), 9);
  EXPECT_EQ(out.GetXMin(), 10);
  EXPECT_EQ(out.GetXMax(), 20);
  EXPECT_EQ(out.GetYMin(), -5);
  EXPECT_EQ(out.GetYMax(), 5);
  // The constant terms use 0.16666667 for 1/6: a node is off by at most
  // 3.4e-9 times the spline's second derivative there.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(out.GetNode(r, c), in.GetNode(r, c), 1e-5) << r << "," << c;

  // A plane has no curvature: its nodes come back exactly.
  CGrid plane(4, 5);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) plane.SetNode(r, c, 3.0 * r - 2.0 * c + 0.5);
  grdtest::SetLimits(plane, 0, 4, 0, 3);
  ASSERT_TRUE(SplineSmooth(plane, out, 4, 5));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.GetNode(r, c), plane.GetNode(r, c));
}

TEST(SplineSmooth, DoubledColumnsLieOnTheNaturalSpline) {
  const CGrid in = RandomGrid(2, 6, 2);
  CGrid out;
  ASSERT_TRUE(SplineSmooth(in, out, 2, 11));
  for (int r = 0; r < 2; ++r) {
    std::vector<double> y(6);
    for (int c = 0; c < 6; ++c) y[c] = in.GetNode(r, c);
    const std::vector<double> m = NaturalMoments(y);
    for (int i = 0; i < 5; ++i) {
      // S(i + 1/2) = (y(i) + y(i+1)) / 2 - (M(i) + M(i+1)) / 16
      const double half = (y[i] + y[i + 1]) / 2 - (m[i] + m[i + 1]) / 16;
      EXPECT_NEAR(out.GetNode(r, 2 * i + 1), half, 1e-6) << r << "," << i;
      EXPECT_NEAR(out.GetNode(r, 2 * i), y[i], 1e-5);
    }
  }
}

TEST(SplineSmooth, SegmentsOfALineWithBlanks) {
  const double B = CGrid::kDefaultBlank;
  const double v[] = {1.0, 2.0, 4.0, B, 5.0, 7.0, B, B, 3.0};
  SplineWork work(9);
  std::vector<SplineSegment> s(9);
  BuildSplineSegments(v, 9, B, work, s.data());
  // The run 5, 7 between blanks is linear.
  EXPECT_EQ(EvalSplineSegments(8, 4.0, s.data()), 5.0);
  EXPECT_NEAR(EvalSplineSegments(8, 4.25, s.data()), 5.5, 1e-15);
  EXPECT_NEAR(EvalSplineSegments(8, 5.0, s.data()), 7.0, 1e-15);
  // Strictly inside an interval touching a blank: no value.
  for (double x : {2.5, 3.0, 3.5, 5.5, 6.5, 7.5})
    EXPECT_EQ(EvalSplineSegments(8, x, s.data()), kSplineNoValue) << x;
  // On non-blank nodes next to blanks the node keeps its value.
  EXPECT_EQ(EvalSplineSegments(8, 8.0, s.data()), 3.0);
  EXPECT_EQ(s[2].d, kSplineNoValue);
  EXPECT_EQ(s[3].c, kSplineNoValue);
  EXPECT_EQ(s[3].d, 5.0);
  EXPECT_EQ(s[6].d, B);  // the blank on the right of a blank
}

TEST(SplineSmooth, ABlankBlanksTheNodesStrictlyBetweenItsNeighbours) {
  CGrid in = RandomGrid(5, 5, 3);
  in.BlankNode(2, 2);
  in.UpdateZLimits();
  CGrid out;
  ASSERT_TRUE(SplineSmooth(in, out, 9, 9));  // node (2, 2) becomes (4, 4)
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      // Only the nodes strictly between the blank's neighbours (output
      // rows and columns 2 and 6) lose their value.
      const bool lost = r >= 3 && r <= 5 && c >= 3 && c <= 5;
      const bool onNode = r % 2 == 0 && c % 2 == 0;
      EXPECT_EQ(out.IsBlanked(r, c), lost) << r << "," << c;
      if (onNode && !lost) {
        EXPECT_NEAR(out.GetNode(r, c), in.GetNode(r / 2, c / 2), 1e-5);
      }
    }
  }
}

TEST(SplineSmooth, FewerRowsThanTheInput) {
  const CGrid in = RandomGrid(9, 4, 4);
  CGrid out;
  ASSERT_TRUE(SplineSmooth(in, out, 5, 4));
  EXPECT_EQ(out.GetNRow(), 5);
  EXPECT_EQ(out.GetNCol(), 4);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.GetNode(r, c), in.GetNode(2 * r, c), 1e-5);
}

// The output marks nodes without a value with its own blank value, also when
// it differs from the input's, and never splines through them.
TEST(SplineSmooth, TheOutputsOwnBlankValue) {
  CGrid in = RandomGrid(6, 6, 5);
  in.BlankNode(2, 3);
  in.BlankNode(5, 5);
  in.BlankNode(5, 4);
  in.UpdateZLimits();
  CGrid out;
  out.SetBlankVal(1.0e30);
  ASSERT_TRUE(SplineSmooth(in, out, 11, 11));
  int blanks = 0;
  for (int r = 0; r < 11; ++r) {
    for (int c = 0; c < 11; ++c) {
      const double z = out.GetNode(r, c);
      if (z >= 1.0e30) {
        EXPECT_EQ(z, 1.0e30);
        ++blanks;
      } else {
        EXPECT_LT(std::fabs(z), 1000.0) << r << "," << c;
      }
    }
  }
  EXPECT_GT(blanks, 0);
  EXPECT_EQ(out.GetNode(4, 6), 1.0e30);
  EXPECT_EQ(out.GetNode(10, 10), 1.0e30);
}

TEST(SplineSmooth, ErrorsProgressAndCancel) {
  const CGrid in = RandomGrid(3, 4, 6);
  {
    ScopedRecorder rec;
    CGrid out;
    EXPECT_THROW(SplineSmooth(in, out, 1, 4), int);
    EXPECT_THROW(SplineSmooth(in, out, 4, 0), int);
    CGrid stale(in);
    stale.SetZMin(CGrid::kEmptyMin);
    stale.SetZMax(CGrid::kEmptyMax);
    EXPECT_FALSE(SplineSmooth(stale, out, 4, 4));
    ASSERT_EQ(rec->Errors().size(), 3u);
    EXPECT_EQ(rec->Errors()[0].id, 25001);
    EXPECT_EQ(rec->Errors()[2].id, 25011);
  }
  {
    ScopedRecorder rec;
    CGrid out;
    ASSERT_TRUE(SplineSmooth(in, out, 5, 6));
    EXPECT_EQ(rec->events.front().text, "Creating grid...");
    EXPECT_EQ(rec->events.front().flags, 3);
    EXPECT_EQ(rec->events.front().n, 300);
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 3 + 6);  // input rows, then output columns
    EXPECT_EQ(rec->events.back().code, GRD_CB_PROGRESS_END);
    std::vector<double> f;
    for (const auto& e : rec->events)
      if (e.code == GRD_CB_PROGRESS_FRACTION) f.push_back(e.fraction);
    EXPECT_DOUBLE_EQ(f[1], 6.0 / 48);
    EXPECT_DOUBLE_EQ(f[3], 18.0 / 48);
  }
  {
    ScopedRecorder rec;
    rec->cancelAfterFractions = 4;
    CGrid out;
    EXPECT_FALSE(SplineSmooth(in, out, 5, 6));
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 5);
    EXPECT_TRUE(rec->Errors().empty());
  }
}

TEST(SplineSmooth, TheOutputMayBeTheInput) {
  CGrid g = RandomGrid(4, 4, 7);
  const CGrid before(g);
  ASSERT_TRUE(SplineSmooth(g, g, 7, 7));
  EXPECT_EQ(g.GetNRow(), 7);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(g.GetNode(2 * r, 2 * c), before.GetNode(r, c), 1e-5);
}
