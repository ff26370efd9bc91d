// Grid resampling: nearest node, bilinear with blank corners, cubic
// convolution and the clipped forms.
#include <gtest/gtest.h>

#include <cmath>

#include "meshcraft/GridResample.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using gridops_test::SampleGrid;

namespace {

// 4 x 5 over x 10..18 (spacing 2), y -1..2 (spacing 1).
CGrid Surface() {
  return SampleGrid(4, 5, 10, 18, -1, 2, [](double x, double y) { return 0.5 * x * x - 3 * x * y + y * y * y; });
}

// One cell over [0, 1]^2 with the corners z00 = 1, z01 = 2, z10 = 3, z11 = 5.
CGrid OneCell(int blanks) {
  CGrid g(2, 2);
  g.SetXMin(0);
  g.SetXMax(1);
  g.SetYMin(0);
  g.SetYMax(1);
  const double z[4] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i) g.SetNode(i / 2, i % 2, (blanks >> i) & 1 ? kBlank : z[i]);
  return g;
}

}  // namespace

TEST(GridResample, EveryMethodReturnsTheNodeAtANode) {
  CGrid g = Surface();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      for (int m : {0, 1, 2}) {
        const double x = 10 + 2 * c, y = -1 + r;
        EXPECT_DOUBLE_EQ(Resample(g, x, y, m), g.GetNode(r, c)) << r << "," << c << " method " << m;
      }
}

TEST(GridResample, NearestRoundsHalfUp) {
  CGrid g = Surface();
  EXPECT_EQ(Resample(g, 10.99, -0.51, 0), g.GetNode(0, 0));
  EXPECT_EQ(Resample(g, 11.0, -0.5, 0), g.GetNode(1, 1));
  EXPECT_EQ(Resample(g, 13.2, 1.7, 0), g.GetNode(3, 2));
}

TEST(GridResample, BilinearIsExactForBilinearSurfaces) {
  auto f = [](double x, double y) { return 2 + 0.25 * x - 3 * y + 0.5 * x * y; };
  CGrid g = SampleGrid(4, 5, 10, 18, -1, 2, f);
  for (double x : {10.0, 10.3, 12.9, 17.99, 18.0})
    for (double y : {-1.0, -0.2, 0.5, 1.75, 2.0}) EXPECT_NEAR(Resample(g, x, y, 1), f(x, y), 1e-12);
  CGrid cell = OneCell(0);
  EXPECT_EQ(Resample(cell, 0.5, 0.5, 1), (1 + 2 + 3 + 5) / 4.0);
}

TEST(GridResample, CubicIsExactForQuadraticsInside) {
  auto f = [](double x, double y) { return 1 + 2 * x - y + 0.3 * x * x - 0.7 * x * y + 0.2 * y * y; };
  CGrid g = SampleGrid(8, 9, 0, 8, 0, 7, f);
  for (double x : {1.5, 3.25, 6.9})
    for (double y : {1.1, 2.5, 5.75}) EXPECT_NEAR(Resample(g, x, y, 2), f(x, y), 1e-12) << x << "," << y;
  // Along a row and along a column only.
  EXPECT_NEAR(Resample(g, 3.4, 4.0, 2), f(3.4, 4.0), 1e-12);
  EXPECT_NEAR(Resample(g, 3.0, 4.6, 2), f(3.0, 4.6), 1e-12);
}

TEST(GridResample, CubicOnTheFirstRowRepeatsIt) {
  CGrid g = Surface();
  const double x = 12.0, t = 0.4, y = -1 + t;
  // Column 1, rows -1 (the first row again), 0, 1, 2.
  auto f1 = [](double s) { return (1.5 * s - 2.5) * s * s + 1; };
  auto f2 = [](double s) { return ((-0.5 * s + 2.5) * s - 4) * s + 2; };
  const double expected = f2(t + 1) * g.GetNode(0, 1) + f1(t) * g.GetNode(0, 1) + f1(1 - t) * g.GetNode(1, 1) +
                          f2(2 - t) * g.GetNode(2, 1);
  EXPECT_DOUBLE_EQ(Resample(g, x, y, 2), expected);
}

// One blank corner: the plane through the other three inside their
// triangle; two or three: only the remaining edge or corner.
TEST(GridResample, BilinearNextToBlankCorners) {
  struct Case {
    int blanks;
    double dx, dy;
    double expected;  // kBlank for a blank result
  } cases[] = {
      {1, 0.75, 0.75, (0.75 + 0.75 - 1) * 5 + 0.25 * 3 + 0.25 * 2},  // z00 blank
      {1, 0.25, 0.25, kBlank},
      {1, 0.5, 0.5, 0.5 * 3 + 0.5 * 2},  // on the triangle's border
      {2, 0.2, 0.6, 0.4 * 3 + 0.4 * 1 + 0.2 * 5},  // z01 blank
      {2, 0.6, 0.2, kBlank},
      {4, 0.6, 0.2, 0.4 * 2 + 0.2 * 5 + 0.4 * 1},  // z10 blank
      {4, 0.2, 0.6, kBlank},
      {8, 0.3, 0.3, 0.4 * 1 + 0.3 * 2 + 0.3 * 3},  // z11 blank
      {8, 0.6, 0.6, kBlank},
      {12, 0.25, 0.0, 1.25},  // z10 and z11 blank: the bottom edge
      {12, 0.25, 0.001, kBlank},
      {3, 0.5, 1.0, 4.0},  // z00, z01 blank: the top edge
      {5, 1.0, 0.5, 3.5},  // z00, z10 blank: the right edge
      {10, 0.0, 0.5, 2.0},  // z01, z11 blank: the left edge
      {10, 0.01, 0.5, kBlank},
      {6, 0.0, 0.0, 1.0},  // diagonal pair blank: only the two corners left
      {6, 1.0, 1.0, 5.0},
      {6, 0.5, 0.5, kBlank},
      {9, 0.0, 1.0, 3.0},
      {9, 1.0, 0.0, 2.0},
      {7, 1.0, 1.0, 5.0},
      {7, 0.9, 1.0, kBlank},
      {11, 0.0, 1.0, 3.0},
      {13, 1.0, 0.0, 2.0},
      {14, 0.0, 0.0, 1.0},
      {14, 0.0, 0.1, kBlank},
      {15, 0.5, 0.5, kBlank},
  };
  for (const Case& k : cases) {
    CGrid g = OneCell(k.blanks);
    const double v = Resample(g, k.dx, k.dy, 1);
    if (k.expected == kBlank)
      EXPECT_EQ(v, kBlank) << "blanks " << k.blanks << " at " << k.dx << "," << k.dy;
    else
      EXPECT_NEAR(v, k.expected, 1e-12) << "blanks " << k.blanks << " at " << k.dx << "," << k.dy;
  }
}

TEST(GridResample, CubicNextToABlankNodeIsBlank) {
  CGrid g = Surface();
  g.BlankNode(2, 3);
  // A stencil holding the blank node: the blank value, never a mixture.
  EXPECT_EQ(Resample(g, 15.0, 0.5, 2), kBlank);  // cell (1, 2), both offsets inside
  EXPECT_EQ(Resample(g, 16.0, 0.5, 2), kBlank);  // along a column through it
  EXPECT_EQ(Resample(g, 15.0, 1.0, 2), kBlank);  // along its row
  // A blank node above the blank value comes back as its own value.
  g.SetNode(2, 3, 3e38);
  EXPECT_EQ(Resample(g, 15.0, 1.0, 2), 3e38);
  // Far enough away the surface is interpolated.
  EXPECT_LT(Resample(g, 11.0, -0.5, 2), kBlank);
}

TEST(GridResample, ClippedResampleAtTheBorder) {
  CGrid g = Surface();
  const double xSize = 2.0;
  double z = -99;
  EXPECT_TRUE(ClippedResample(g, 18 + 0.00005 * xSize, 0.5, 1, z));
  EXPECT_NEAR(z, Resample(g, 18 + 0.00005 * xSize, 0.5, 1), 0);
  EXPECT_LT(ClippedResample(g, 18 + 0.00005 * xSize, 0.5, 1), kBlank);
  z = -99;
  EXPECT_FALSE(ClippedResample(g, 18 + 0.001 * xSize, 0.5, 1, z));
  EXPECT_EQ(z, -99);
  EXPECT_EQ(ClippedResample(g, 18 + 0.001 * xSize, 0.5, 1), kBlank);
  EXPECT_EQ(ClippedResample(g, 12, -1.01, 0), kBlank);
  EXPECT_EQ(ClippedResample(g, 12, 2.01, 2), kBlank);
  EXPECT_EQ(ClippedResample(g, NAN, 1, 1), kBlank);
  // Resample itself extrapolates from the border cell.
  auto plane = [](double x, double y) { return 3 * x - 2 * y; };
  CGrid p = SampleGrid(3, 3, 0, 2, 0, 2, plane);
  EXPECT_NEAR(Resample(p, 3.0, -1.0, 1), plane(3, -1), 1e-12);
}

TEST(GridResample, UnknownMethodAndMissingNodes) {
  CGrid g = Surface();
  EXPECT_EQ(Resample(g, 12, 0, 3), kBlank);
  EXPECT_EQ(Resample(g, 12, 0, -1), kBlank);
  grdtest::ScopedRecorder rec;
  CGrid empty = Surface();
  empty.FreeMatrix();
  EXPECT_THROW(Resample(empty, 12, 0, 1), int);
  CGrid flat = Surface();
  flat.SetXMax(flat.GetXMin());
  EXPECT_THROW(ClippedResample(flat, 12, 0, 1), int);
}
