// Triangulation with linear interpolation and natural neighbour gridding:
// planes reproduced inside the hull, blanks outside, cross-validation with
// too few or collinear data left, the jitter generator.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "meshcraft/NaturalNeighbor.h"
#include "meshcraft/Triangulation.h"
#include "test_support.h"
#include "win/crt.h"

namespace {

// Linear interpolation gives a plane back whatever the triangles are, so the expected value is
// known at any point without knowing the triangulation.
double Plane(double x, double y) { return 3.5 + 0.25 * x - 1.5 * y; }

// The data stay within 1 to 9, which leaves a rim of nodes outside the hull on a grid over 0 to
// 10. A fixed seed gives the same data on each run, and the identifiers start at 1.
grd::CData PlaneData(int n, unsigned seed) {
  grd::CData data;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(1.0, 9.0);
  for (int i = 0; i < n; ++i) {
    const double x = u(gen), y = u(gen);
    data.AddDatum(x, y, Plane(x, y), i + 1);
  }
  return data;
}

grd::CGrid MakeGrid(int rows, int cols, double lo, double hi) {
  grd::CGrid g(rows, cols);
  g.SetXMin(lo);
  g.SetXMax(hi);
  g.SetYMin(lo);
  g.SetYMax(hi);
  return g;
}

typedef bool (*GridMethod)(grd::CGrid&, grd::CData&, double, double, grd::CTriangulation*);
typedef bool (*CvMethod)(grd::CResults&, grd::CCrossValidationRules&, grd::CData&, double, double);

// One gridding method with its cross-validation. Both methods share the same signatures, so each
// TEST_P below runs unchanged for either.
struct Method {
  const char* name;
  GridMethod grid;
  CvMethod cv;
};

class TriMethodTest : public ::testing::TestWithParam<Method> {};

TEST_P(TriMethodTest, ReproducesPlaneInsideHullAndBlanksOutside) {
  grd::CData data = PlaneData(60, 5);
  grd::CGrid grid = MakeGrid(41, 41, 0, 10);
  grd::CTriangulation tri;
  ASSERT_TRUE(GetParam().grid(grid, data, 30, 0.5, &tri));
  // The hull as a polygon of the data (counter-clockwise).
  grd::RPolygon hull;
  // The hull holds indices into tri.points, not coordinates.
  for (int h : tri.hull) hull.Append(tri.points[h]);
  int inside = 0;
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 41; ++j) {
      // Forty steps over 10 units give a spacing of 0.25; the row sets y and the column x.
      const double x = j * 0.25, y = i * 0.25, z = grid.GetNode(i, j);
      if (!hull.Contains(grd::RPoint(x, y))) {
        EXPECT_TRUE(grid.IsBlanked(z)) << i << ' ' << j;
      } else if (!grid.IsBlanked(z)) {
        // A blanked node inside the hull is not a failure by itself. The count keeps the test from
        // passing on a mostly blank grid: over 500 of the 1681 nodes must hold a value.
        ++inside;
        EXPECT_NEAR(z, Plane(x, y), 1e-9) << i << ' ' << j;
      }
    }
  EXPECT_GT(inside, 500);
}

TEST_P(TriMethodTest, CrossValidationWithTooFewOrCollinearDataLeft) {
  {  // three data: leaving one out leaves two
    grd::CData data;
    data.AddDatum(0, 0, 1, 1);
    data.AddDatum(4, 0, 2, 2);
    data.AddDatum(0, 4, 3, 3);
    grd::CResults results;
    grd::CCrossValidationRules rules;
    ASSERT_TRUE(GetParam().cv(results, rules, data, 0, 1));
    // Two data span no triangle. The run still succeeds, and each result carries -3 in place of a
    // count.
    for (const grd::CResult& r : results.Results()) EXPECT_EQ(r.N(), -3);
  }
  {  // three data on a line and one off it: leaving out the fourth leaves
     // collinear data; the others lie outside the hull of the rest
    grd::CData data;
    data.AddDatum(0, 0, 1, 1);
    data.AddDatum(1, 1, 2, 2);
    data.AddDatum(2, 2, 3, 3);
    data.AddDatum(2, 0, 4, 4);
    grd::CResults results;
    grd::CCrossValidationRules rules;
    ASSERT_TRUE(GetParam().cv(results, rules, data, 0, 1));
    ASSERT_EQ(results.Results().size(), 4u);
    EXPECT_EQ(results.Results()[3].N(), -3);
    // Without (0, 0) the rest form a proper triangle, (1, 1), (2, 2), (2, 0), but the point lies
    // outside it: that gives -1, as opposed to -3 for no triangle at all.
    EXPECT_EQ(results.Results()[0].N(), -1);
  }
}

TEST_P(TriMethodTest, CrossValidationEstimatesPlane) {
  grd::CData data = PlaneData(40, 9);
  grd::CResults results;
  grd::CCrossValidationRules rules;
  ASSERT_TRUE(GetParam().cv(results, rules, data, 0, 1));
  int active = 0;
  for (const grd::CResult& r : results.Results()) {
    // Data on the hull fall outside the hull of the others once left out, so -1 is the one
    // non-positive result expected here.
    if (r.N() <= 0) {
      EXPECT_EQ(r.N(), -1);
      continue;
    }
    ++active;
    EXPECT_NEAR(r.E(), Plane(r.X(), r.Y()), 1e-9);
  }
  // Guards against a run in which nearly every datum was skipped and no estimate was compared.
  EXPECT_GT(active, 20);
}

TEST_P(TriMethodTest, RejectsBadArguments) {
  grdtest::ScopedRecorder rec;
  grd::CData data = PlaneData(10, 1);
  // Each call has one bad argument: first the 10000 rows, then, on a small grid that passes the
  // size check, the third argument 361 and the fourth 0.
  grd::CGrid grid = MakeGrid(10000, 5, 0, 10);
  EXPECT_THROW(GetParam().grid(grid, data, 0, 1, nullptr), int);
  grid = MakeGrid(5, 5, 0, 10);
  EXPECT_THROW(GetParam().grid(grid, data, 361, 1, nullptr), int);
  EXPECT_THROW(GetParam().grid(grid, data, 0, 0, nullptr), int);
}

// The lambda names the instances after Method::name, so a failure shows as /linear or /natural
// rather than by index.
INSTANTIATE_TEST_SUITE_P(Methods, TriMethodTest,
                         ::testing::Values(Method{"linear", grd::Triangulation_Grid, grd::Triangulation_CrossValidation},
                                           Method{"natural", grd::NaturalNeighbor_Grid,
                                                  grd::NaturalNeighbor_CrossValidation}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriangulationGridTest, ThreePointsFillTheirTriangleAndReportProgress) {
  grdtest::ScopedRecorder rec;
  grd::CData data;
  data.AddDatum(0, 0, 0, 1);
  data.AddDatum(4, 0, 4, 2);
  data.AddDatum(0, 4, 8, 3);
  grd::CGrid grid = MakeGrid(5, 5, 0, 4);
  ASSERT_TRUE(grd::Triangulation_Grid(grid, data, 0, 1, nullptr));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      // The three data lie on z = x + 2y and the nodes are 1 apart, so node (1, 2) is 2 + 2 = 4.
      // Nodes on the slanted edge, i + j = 4, belong to the triangle and hold a value.
      if (i + j <= 4) EXPECT_DOUBLE_EQ(grid.GetNode(i, j), j + 2.0 * i);
      else EXPECT_TRUE(grid.IsBlanked(i, j));
    }
  const grdtest::CallbackEvent* start = nullptr;
  // Looks for the start by its text, so other progress starts may come before or after it. The
  // pointer into events stays valid because nothing is recorded after the gridding.
  for (const auto& e : rec->events)
    if (e.code == grd::GRD_CB_PROGRESS_START && e.text == "Gridding using Delaunay triangulation: initializing...")
      start = &e;
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->flags, 3);
}

TEST(NaturalNeighborGridTest, NodeOnDatumTakesItsValueAndJitterUsesCrtGenerator) {
  grd::CData data;
  const double pts[][3] = {{0, 0, 1}, {10, 0, 5}, {10, 10, 2}, {0, 10, 7}, {5, 5, 11}, {2, 7, 3}};
  for (int i = 0; i < 6; ++i) data.AddDatum(pts[i][0], pts[i][1], pts[i][2], i + 1);
  grd::CGrid grid = MakeGrid(11, 11, 0, 10);
  // After seed 1 the generator's first number is 41. Drawing anything else after the gridding
  // shows that the gridding took numbers from it.
  lx_srand(1);
  ASSERT_TRUE(grd::NaturalNeighbor_Grid(grid, data, 0, 1, nullptr));
  EXPECT_EQ(grid.GetNode(5, 5), 11);
  // Row first: the datum at x = 2, y = 7 sits on node (7, 2).
  EXPECT_EQ(grid.GetNode(7, 2), 3);
  // The square's corners are co-circular with nodes on their circle: the
  // jitter draws from the program's 15-bit generator.
  EXPECT_NE(lx_rand(), 41);
  // The outermost nodes lie on the edge of the hull and are left out. Inside it an estimate is a
  // weighted mean of the data, so it stays between their extremes 1 and 11, with a little slack.
  for (int i = 1; i < 10; ++i)
    for (int j = 1; j < 10; ++j) {
      const double z = grid.GetNode(i, j);
      ASSERT_FALSE(grid.IsBlanked(z)) << i << ' ' << j;
      EXPECT_GE(z, 1 - 1e-4);
      EXPECT_LE(z, 11 + 1e-4);
    }
}

}  // namespace
