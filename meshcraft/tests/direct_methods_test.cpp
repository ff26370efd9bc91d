// Nearest neighbour and moving average.
#include <gtest/gtest.h>

#include <cmath>

#include "gridding_support.h"
#include "meshcraft/MovingAverage.h"
#include "meshcraft/NearestNeighbor.h"
#include "test_support.h"

using namespace grd;
using grdtest::MakeGrid;
using grdtest::RandomData;
using grdtest::ScopedRecorder;

// With angle 0 the first radius, 10, runs along x and the second, 1, along y. GetNode takes row
// then column, so node (0, 1) lies at x = 40, y = 0, and the datum at (5, 0) is 35 away, well past
// the radius of 10.
TEST(NearestNeighbor, NearestInsideTheEllipse) {
  CData data;
  data.AddDatum(5, 0, 1, 1);   // 5 east of node (0, 0)
  data.AddDatum(0, 2, 2, 2);   // 2 north: outside radius2 = 1
  data.AddDatum(40, 40, 3, 3);
  CFaults faults;
  CBreakLines lines;
  CGrid grid = MakeGrid(2, 2, 0, 40, 0, 40);
  ASSERT_TRUE(NearestNeighbor_Grid(grid, data, 0, 10, 1, faults, lines));
  EXPECT_EQ(grid.GetNode(0, 0), 1);
  EXPECT_EQ(grid.GetNode(1, 1), 3);                 // on a datum
  EXPECT_EQ(grid.GetNode(0, 1), grid.GetBlankVal());  // nothing within the ellipse
  // Turned by 90 degrees the northern datum wins.
  ASSERT_TRUE(NearestNeighbor_Grid(grid, data, 90, 10, 1, faults, lines));
  // The radius of 10 now lies along y, so the datum at (0, 2) is at 0.2 of its radius while the
  // one at (5, 0) is 5 radii out.
  EXPECT_EQ(grid.GetNode(0, 0), 2);
}

TEST(NearestNeighbor, FaultsAndRadiusChecks) {
  CData data;
  data.AddDatum(1, 0, 10, 1);  // straight across the fault
  data.AddDatum(-1.5, 0, 20, 2);
  data.AddDatum(9, 9, 30, 3);
  CFaults faults;
  // The fault stands between node (0, 0) and the datum at (1, 0). Round either end the path is 2 x
  // sqrt(0.5² + 3²), about 6.08, so that datum also drops out of the radius of 2, and the one at
  // distance 1.5 on the near side supplies the value.
  faults.AddPolyline({{0.5, -3}, {0.5, 3}});
  CBreakLines lines;
  CGrid grid = MakeGrid(2, 2, 0, 9, 0, 9);
  ASSERT_TRUE(NearestNeighbor_Grid(grid, data, 0, 2, 2, faults, lines));
  EXPECT_EQ(grid.GetNode(0, 0), 20);  // the way around the fault is longer
  // Here the blocked datum is the only one within reach, so the node must be blanked rather than
  // take a value through the fault.
  CData alone;
  alone.AddDatum(1, 0, 10, 1);
  alone.AddDatum(30, 30, 0, 2);
  alone.AddDatum(30, 0, 0, 3);
  CGrid g2 = MakeGrid(2, 2, 0, 9, 0, 9);
  ASSERT_TRUE(NearestNeighbor_Grid(g2, alone, 0, 2, 2, faults, lines));
  EXPECT_EQ(g2.GetNode(0, 0), g2.GetBlankVal());

  // The upper limit on a radius scales with the larger extent of the data, here 10.5 along x (from
  // -1.5 to 9), times 2^52.
  const double range = std::max(data.XRange(), data.YRange());
  struct Case {
    double angle, r1, r2;
    bool ok;
  };
  // An angle of 360 is still accepted and the smallest normal double is already refused. In the
  // last case each radius is far below the upper limit, but their ratio of 1e20 is refused.
  for (const Case& c : {Case{360, 1, 1, true}, Case{-360.5, 1, 1, false}, Case{0, 2.2250738585072014e-308, 1, false},
                        Case{0, range * 4503599627370496.0, 1, false}, Case{0, 1, range * 4503599627370496.0, false},
                        Case{0, range * 4503599627370496.0 * 0.999, range * 4503599627370496.0 * 0.999, true},
                        Case{0, 1e10, 1e-10, false}}) {
    ScopedRecorder rec;
    CGrid g = MakeGrid(2, 2, 0, 9, 0, 9);
    if (c.ok)
      EXPECT_TRUE(NearestNeighbor_Grid(g, data, c.angle, c.r1, c.r2, faults, lines));
    else
      EXPECT_THROW(NearestNeighbor_Grid(g, data, c.angle, c.r1, c.r2, faults, lines), int);
  }
}

TEST(NearestNeighbor, CrossValidation) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  data.AddDatum(0.05, 0, 2, 2);  // within the tolerance of point 1
  data.AddDatum(3, 0, 3, 3);
  data.AddDatum(3, 1.5, 4, 4);
  data.AddDatum(20, 20, 5, 5);   // alone
  // A neighbour whose offsets lie within both tolerances is left out of the estimate, so
  // near-duplicates cannot predict each other.
  CCrossValidationRules rules;
  rules.m_XTol = rules.m_YTol = 0.1;
  CFaults faults;
  CBreakLines lines;
  CResults results;
  ASSERT_TRUE(NearestNeighbor_CrossValidation(results, rules, data, 0, 2, 2, faults, lines));
  const std::vector<CResult>& r = results.Results();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].N(), -3);  // its only neighbour lies within the tolerances
  // N is the number of data used when positive and a reason code when negative. Point 3 sees only
  // the datum 1.5 to the north, so E is 4 and R is the estimate minus the measured value, 4 - 3.
  EXPECT_EQ(r[2].N(), 1);
  EXPECT_EQ(r[2].E(), 4);
  EXPECT_EQ(r[2].R(), 1);
  EXPECT_EQ(r[4].N(), -2);  // alone in its ellipse
}

TEST(MovingAverage, MeanOfTheDataInsideTheEllipse) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  data.AddDatum(2, 0, 3, 2);   // exactly on the ellipse of node (0, 0)
  data.AddDatum(0, 1.5, 8, 3);
  data.AddDatum(10, 10, 100, 4);
  CBreakLines lines;
  CGrid grid = MakeGrid(2, 2, 0, 10, 0, 10);
  // The last number before the breaklines is the smallest count of data that gives a value; a node
  // with fewer is blanked. The datum at (0, 1.5) is outside the y radius of 1.
  ASSERT_TRUE(MovingAverage_Grid(grid, data, 0, 2, 1, 2, lines));
  EXPECT_EQ(grid.GetNode(0, 0), 2);                    // 1 and 3
  EXPECT_EQ(grid.GetNode(1, 1), grid.GetBlankVal());  // one datum, two needed
  ASSERT_TRUE(MovingAverage_Grid(grid, data, 0, 2, 1, 1, lines));
  EXPECT_EQ(grid.GetNode(1, 1), 100);
  // At 90 degrees radius1 lies along y.
  ASSERT_TRUE(MovingAverage_Grid(grid, data, 90, 2, 1, 1, lines));
  EXPECT_EQ(grid.GetNode(0, 0), 4.5);  // 1 and 8

  ScopedRecorder rec;
  // Refused in turn: a minimum of 5 with only four data, a minimum of 0, an angle just over 360
  // and a zero radius.
  EXPECT_THROW(MovingAverage_Grid(grid, data, 0, 2, 1, 5, lines), int);
  EXPECT_THROW(MovingAverage_Grid(grid, data, 0, 2, 1, 0, lines), int);
  EXPECT_THROW(MovingAverage_Grid(grid, data, 360.000001, 2, 1, 1, lines), int);
  EXPECT_THROW(MovingAverage_Grid(grid, data, 0, 0, 1, 1, lines), int);
  EXPECT_EQ(rec->Errors().back().file, "MovingAverage.cpp");
}

TEST(MovingAverage, ScatteringAndSearchingAgree) {
  CData data = RandomData(200, 21);
  CBreakLines none;
  CBreakLines farAway;  // a breakline beyond every ellipse switches to the search scheme
  CBreakLine b;
  b.AddDatum(CDatum(1000, 1000, 0, 0));
  b.AddDatum(CDatum(1001, 1000, 0, 0));
  farAway.Lines().push_back(b);
  CGrid scatter = MakeGrid(17, 19, -1, 11, 0, 10), search = scatter;
  ASSERT_TRUE(MovingAverage_Grid(scatter, data, 35, 2.5, 1.2, 3, none));
  ASSERT_TRUE(MovingAverage_Grid(search, data, 35, 2.5, 1.2, 3, farAway));
  // Both blanked and filled nodes have to occur, or the comparison above would exercise only one
  // of the two outcomes.
  int blanks = 0;
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 19; ++j) {
      EXPECT_NEAR(search.GetNode(i, j), scatter.GetNode(i, j), 1e-12) << i << " " << j;
      blanks += scatter.GetNode(i, j) == scatter.GetBlankVal();
    }
  EXPECT_GT(blanks, 0);
  EXPECT_LT(blanks, 17 * 19);
}

TEST(MovingAverage, BreaklinePointJoinsTheMean) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  // Every ordinary datum is at least 5 from node (10, 5), outside the radius of 1, and has value
  // 1, so any of them entering the mean would pull it below 7.
  data.AddDatum(10, 0, 1, 2);
  data.AddDatum(0, 10, 1, 3);
  CBreakLines lines;
  CBreakLine b;
  b.AddDatum(CDatum(9, 5, 7, 0));
  b.AddDatum(CDatum(11, 5, 7, 0));
  lines.Lines().push_back(b);
  CGrid grid = MakeGrid(3, 3, 0, 10, 0, 10);
  ASSERT_TRUE(MovingAverage_Grid(grid, data, 0, 1, 1, 1, lines));
  EXPECT_EQ(grid.GetNode(1, 2), 7);  // node (10, 5): only the breakline's point
  EXPECT_EQ(grid.GetNode(1, 1), grid.GetBlankVal());
}

TEST(MovingAverage, CrossValidation) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  data.AddDatum(1, 0, 3, 2);
  data.AddDatum(0, 1, 5, 3);
  data.AddDatum(30, 30, 7, 4);
  CCrossValidationRules rules;
  CBreakLines lines;
  CResults results;
  ASSERT_TRUE(MovingAverage_CrossValidation(results, rules, data, 0, 2, 2, 2, lines));
  const std::vector<CResult>& r = results.Results();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].E(), 4);  // 3 and 5, not its own 1
  EXPECT_EQ(r[0].N(), 2);
  EXPECT_EQ(r[0].R(), 3);
  EXPECT_EQ(r[3].N(), -2);
  // The neighbours are offset by exactly 1 on one axis and 0 on the other, so this also fixes that
  // an offset equal to the tolerance counts as within it. The code changes from -2, too few data
  // in the ellipse, to -3, data present but excluded.
  rules.m_XTol = rules.m_YTol = 1;  // now every neighbour is within the tolerances
  ASSERT_TRUE(MovingAverage_CrossValidation(results, rules, data, 0, 2, 2, 2, lines));
  EXPECT_EQ(results.Results()[0].N(), -3);
}
