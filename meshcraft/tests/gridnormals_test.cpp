// Grid normals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshcraft/GridNormals.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using gridops_test::SampleGrid;

namespace {

void ExpectNormal(const double n[3], double u, double v, const char* what) {
  const double h = std::sqrt(u * u + v * v + 1);
  EXPECT_NEAR(n[0], u / h, 1e-15) << what;
  EXPECT_NEAR(n[1], v / h, 1e-15) << what;
  EXPECT_NEAR(n[2], 1 / h, 1e-15) << what;
}

}  // namespace

TEST(GridNormals, FlatGridPointsUp) {
  CGrid g = gridops_test::FilledGrid(3, 4, 7.5);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      double n[3];
      CalcGridNormal(g, r, c, true, 0, n);
      EXPECT_EQ(n[0], 0);
      EXPECT_EQ(n[1], 0);
      EXPECT_EQ(n[2], 1);
    }
}

TEST(GridNormals, PlaneGivesItsNormalEverywhere) {
  // z = 2x - 0.5y on spacing 0.5 x 2: (-dz/dx, -dz/dy, 1) normalised.
  CGrid g = SampleGrid(4, 5, 0, 2, 0, 6, [](double x, double y) { return 2 * x - 0.5 * y; });
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      double n[3];
      CalcGridNormal(g, r, c, true, 0, n);
      ExpectNormal(n, -2, 0.5, "plane");
    }
}

TEST(GridNormals, EdgesUseOneSidedDifferences) {
  // z = x^2 along a row: central differences in the middle, one-sided ones
  // at the ends.
  CGrid g = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double) { return x * x; });
  double n[3];
  CalcGridNormal(g, 1, 0, true, 0, n);
  ExpectNormal(n, (0.0 - 1.0) / 1.0, 0, "column 0: (Zc - Ze) / dx");
  CalcGridNormal(g, 1, 3, true, 0, n);
  ExpectNormal(n, (4.0 - 9.0) / 1.0, 0, "last column: (Zw - Zc) / dx");
  CalcGridNormal(g, 1, 1, true, 0, n);
  ExpectNormal(n, (0.0 - 4.0) / 2.0, 0, "inside: (Zw - Ze) / 2dx");
}

TEST(GridNormals, SkippedBlanks) {
  CGrid g = SampleGrid(3, 3, 0, 2, 0, 2, [](double x, double y) { return 3 * x + y * y; });
  g.BlankNode(1, 1);
  double n[3];
  // A blank centre with both neighbours in a direction: central differences.
  CalcGridNormal(g, 1, 1, true, 0, n);
  ExpectNormal(n, (0.0 - 6.0) / 2.0, (0.0 - 4.0) / 2.0, "blank centre");
  // Next to the blank: only one neighbour in x, and the centre present.
  CalcGridNormal(g, 1, 0, true, 0, n);
  ExpectNormal(n, 0, (0.0 - 4.0) / 2.0, "west of blank: no east neighbour");
  // A blank centre with one neighbour in a direction gets 0 there.
  g.BlankNode(0, 0);
  CalcGridNormal(g, 0, 0, true, 0, n);
  ExpectNormal(n, 0, 0, "blank corner, east and north present");
}

TEST(GridNormals, SubstitutedBlanksLeanTowardTheSubstitute) {
  CGrid g = gridops_test::FilledGrid(3, 3, 10);
  g.BlankNode(1, 2);
  double n[3];
  CalcGridNormal(g, 1, 1, false, 0, n);
  ExpectNormal(n, (10.0 - 0.0) / 2.0, 0, "east node counts as 0");
  EXPECT_GT(n[0], 0);  // leans east, down toward the 0
  CalcGridNormal(g, 1, 2, false, 0, n);  // the blank centre itself is 0
  ExpectNormal(n, (10.0 - 0.0) / 1.0, (10.0 - 10.0) / 2.0, "blank centre as 0");
}

TEST(GridNormals, AllNormalsInRowOrderAsFloats) {
  CGrid g = SampleGrid(3, 4, 0, 3, 0, 2, [](double x, double y) { return std::sin(x) * y; });
  g.BlankNode(2, 1);
  std::vector<float> all(3 * 3 * 4, -5.0f);
  CalcAllGridNormals(g, true, 0, all.data());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      double n[3];
      CalcGridNormal(g, r, c, true, 0, n);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(all[(r * 4 + c) * 3 + k], static_cast<float>(n[k]));
    }
}

TEST(GridNormals, NodeOutsideTheGridIsAnInternalError) {
  grdtest::ScopedRecorder rec;
  CGrid g = gridops_test::FilledGrid(3, 3, 1);
  double n[3];
  EXPECT_THROW(CalcGridNormal(g, 3, 0, true, 0, n), int);
  EXPECT_THROW(CalcGridNormal(g, 0, -1, true, 0, n), int);
  g.FreeMatrix();
  EXPECT_THROW(CalcGridNormal(g, 0, 0, true, 0, n), int);
}
