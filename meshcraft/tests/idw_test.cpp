// Inverse distance to a power.
#include <gtest/gtest.h>

#include <cmath>

#include "gridding_support.h"
#include "meshcraft/InverseDistance.h"
#include "test_support.h"

using namespace grd;
using grdtest::MakeGrid;
using grdtest::RandomData;
using grdtest::ScopedRecorder;

namespace {

// A sector search that should still find everything: the radius of 1000 is far beyond the test
// data, and one sector may hold n points. Used with n equal to the data count it must agree with
// the search over all data.
CSearch AllInOneSector(int n) {
  CSearch s;
  s.sectorSearch = 1;
  s.radius1 = s.radius2 = 1000;
  s.nSectors = 1;
  s.maxPerSector = n;
  s.maxEmptySectors = 0;
  s.minTotalData = 1;
  s.maxTotalData = n;
  return s;
}

}  // namespace

TEST(InverseDistance, WeightsAreInverseSquares) {
  // Node (0, 0) of a 3 x 3 grid over [0, 2] x [0, 2]; data at distances 1,
  // 2 and 4.
  CData data;
  data.AddDatum(1, 0, 10, 1);
  data.AddDatum(0, 2, 40, 2);
  data.AddDatum(4, 0, 100, 3);
  CFaults faults;
  CBreakLines lines;
  CSearch all;
  CGrid grid = MakeGrid(3, 3, 0, 2, 0, 2);
  ASSERT_TRUE(InverseDistance_Grid(grid, data, all, 2, 0, 0, 1, faults, lines));
  // The sum is 10 + 10 + 6.25 = 26.25 over weights of 1.3125, which is 20.
  EXPECT_DOUBLE_EQ(grid.GetNode(0, 0), (10 * 1 + 40 * 0.25 + 100 / 16.0) / (1 + 0.25 + 1 / 16.0));
  // The two nearest only: weights 1 and 1/4.
  CSearch two = AllInOneSector(2);
  CGrid nearest = MakeGrid(3, 3, 0, 2, 0, 2);
  ASSERT_TRUE(InverseDistance_Grid(nearest, data, two, 2, 0, 0, 1, faults, lines));
  // Without the third datum this is 20 / 1.25 = 16, clearly apart from the 20 above, so the limit
  // of two points shows in the result.
  EXPECT_DOUBLE_EQ(nearest.GetNode(0, 0), (10 + 40 * 0.25) / 1.25);
  // A node on a datum takes its value (the capped weight outweighs the rest).
  EXPECT_NEAR(grid.GetNode(0, 1), 10, 1e-60);
  // Smoothing pulls the node away from the datum.
  CGrid smooth = MakeGrid(3, 3, 0, 2, 0, 2);
  // The same node as in the check above, now with smoothing 0.5. The datum under the node no
  // longer outweighs the others, which draw the value up from 10 towards 40 and 100.
  ASSERT_TRUE(InverseDistance_Grid(smooth, data, all, 2, 0.5, 0, 1, faults, lines));
  EXPECT_GT(std::fabs(smooth.GetNode(0, 1) - 10), 1);
}

TEST(InverseDistance, AnisotropyRatio) {
  // Ratio 2, angle 0: 1 unit north weighs as much as 2 units east.
  CData data;
  data.AddDatum(2, 0, 10, 1);
  data.AddDatum(0, 1, 20, 2);
  data.AddDatum(-2, 0, 30, 3);
  CFaults faults;
  CBreakLines lines;
  CGrid grid = MakeGrid(2, 2, 0, 1, 0, 1);
  // Squared weighting distances 4, 4 and 4: equal weights.
  CSearch all;
  ASSERT_TRUE(InverseDistance_Grid(grid, data, all, 2, 0, 0, 2, faults, lines));
  EXPECT_DOUBLE_EQ(grid.GetNode(0, 0), 20);
}

TEST(InverseDistance, TheThreeWorkersAgree) {
  CData data = RandomData(60, 11);
  const int n = data.nActive();
  CBreakLines lines;
  CFaults none;
  CFaults far;  // a fault that blocks no way between nodes and data
  far.AddPolyline({{500, 500}, {501, 502}});
  struct Case {
    double power, smoothing, angle, ratio;
  };
  // The cases leave the plain squared distance in turn: powers 3 and 1.5, rotated axes, and ratios
  // on both sides of 1, so a shortcut for one setting cannot hide a difference in another.
  for (const Case& c : {Case{2, 0.05, 0, 1}, Case{3, 0.2, 30, 2}, Case{1.5, 0, -75, 0.5}}) {
    SCOPED_TRACE(c.power);
    CSearch all;
    CSearch sector = AllInOneSector(n);
    // Three grids with the same geometry, one for each way through the gridder: all data, all data
    // with a fault present, and a sector search.
    CGrid g1 = MakeGrid(13, 11, 0.3, 9.7, 0.2, 9.9), g2 = g1, g3 = g1;
    ASSERT_TRUE(InverseDistance_Grid(g1, data, all, c.power, c.smoothing, c.angle, c.ratio, none, lines));
    ASSERT_TRUE(InverseDistance_Grid(g2, data, all, c.power, c.smoothing, c.angle, c.ratio, far, lines));
    ASSERT_TRUE(InverseDistance_Grid(g3, data, sector, c.power, c.smoothing, c.angle, c.ratio, none, lines));
    for (int i = 0; i < 13; ++i)
      for (int j = 0; j < 11; ++j) {
        const double z = g1.GetNode(i, j);
        // Relative bounds, because the workers may add the same terms in a different order and
        // then differ in the last digits.
        EXPECT_NEAR(g2.GetNode(i, j), z, 1e-12 * std::fabs(z));
        EXPECT_NEAR(g3.GetNode(i, j), z, 1e-12 * std::fabs(z));
      }
    // Cross-validation: the all-data and the sector worker agree too.
    CCrossValidationRules rules;
    // Zero tolerances leave out just the point under test, which is why the sector search reports
    // n - 1 data.
    rules.m_XTol = rules.m_YTol = 0;
    CResults r1, r2;
    ASSERT_TRUE(InverseDistance_CrossValidation(r1, rules, data, all, c.power, c.smoothing, c.angle, c.ratio, none,
                                                lines));
    ASSERT_TRUE(InverseDistance_CrossValidation(r2, rules, data, sector, c.power, c.smoothing, c.angle, c.ratio,
                                                none, lines));
    ASSERT_EQ(r1.Results().size(), static_cast<size_t>(n));
    ASSERT_EQ(r2.Results().size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const CResult& a = r1.Results()[static_cast<size_t>(k)];
      const CResult& b = r2.Results()[static_cast<size_t>(k)];
      ASSERT_EQ(a.ID(), b.ID());
      EXPECT_NEAR(a.E(), b.E(), 1e-12 * std::fabs(a.E()));
      EXPECT_DOUBLE_EQ(a.R(), a.E() - a.Z());
      EXPECT_EQ(a.N(), n);      // the whole active list
      EXPECT_EQ(b.N(), n - 1);  // the data left after the point itself
    }
    r1.ComputeStatistics();
    EXPECT_EQ(r1.nActive(), n);
  }
}

TEST(InverseDistance, CrossValidationLeavesOutThePointAndItsNeighbourhood) {
  CData data;
  data.AddDatum(0, 0, 0, 1);
  data.AddDatum(0.1, 0, 100, 2);  // within the tolerances of point 1
  data.AddDatum(5, 0, 10, 3);
  data.AddDatum(0, 5, 30, 4);
  CCrossValidationRules rules;
  // Point 2 lies 0.1 from point 1, inside the tolerance of 0.2, so the two are left out together.
  rules.m_XTol = rules.m_YTol = 0.2;
  rules.m_nPoints = 4;
  CSearch all;
  CFaults faults;
  CBreakLines lines;
  CResults results;
  ASSERT_TRUE(InverseDistance_CrossValidation(results, rules, data, all, 2, 0, 0, 1, faults, lines));
  const CResult& p1 = results.Results()[0];
  ASSERT_EQ(p1.ID(), 1);
  // Points 3 and 4 are both 5 away, so the estimate is (10 + 30) / 2. Had point 2 stayed, its
  // weight of 1 / 0.01 = 100 against 0.04 each would have pulled it close to 100.
  EXPECT_DOUBLE_EQ(p1.E(), 20);  // equal weights of 3 and 4 only
  // A sector search that keeps only two: after leaving out 1 and 2 nothing
  // is left beyond the minimum.
  CSearch two;
  two.sectorSearch = 1;
  // Within radius 1, points 1 and 2 find each other and points 3 and 4 find only themselves.
  two.radius1 = two.radius2 = 1;
  two.nSectors = 1;
  two.maxPerSector = 3;
  two.minTotalData = 1;
  two.maxTotalData = 3;
  CResults sector;
  ASSERT_TRUE(InverseDistance_CrossValidation(sector, rules, data, two, 2, 0, 0, 1, faults, lines));
  // A negative count marks a point without an estimate. -3 means the search succeeded but leaving
  // out the neighbourhood took all it found; -2, further down, means the search itself fell short
  // of its minimum.
  EXPECT_EQ(sector.Results()[0].N(), -3);
  EXPECT_EQ(sector.Results()[2].N(), -3);  // point 3 finds only itself
  two.minTotalData = 2;
  ASSERT_TRUE(InverseDistance_CrossValidation(sector, rules, data, two, 2, 0, 0, 1, faults, lines));
  EXPECT_EQ(sector.Results()[2].N(), -2);  // now its search fails
}

TEST(InverseDistance, ParameterChecks) {
  struct Case {
    double power, smoothing, angle, ratio;
    bool ok;
  };
  CData data = RandomData(10, 3);
  // The largest smoothing allowed depends on the data: 1000 times the longer side of their extent.
  // That limit itself passes, as does an angle of 360, while the extreme values listed for power
  // and ratio are refused.
  const double range = std::max(data.XRange(), data.YRange());
  const Case cases[] = {
      {2, 0, 0, 1, true},          {2.220446049250313e-16, 0, 0, 1, false},   {4503599627370496.0, 0, 0, 1, false},
      {2, -1e-9, 0, 1, false},     {2, 1000 * range, 0, 1, true}, {2, 1000 * range * 1.000001, 0, 1, false},
      {2, 0, 360, 1, true},        {2, 0, 360.0001, 1, false},  {2, 0, 0, 2.220446049250313e-16, false},
      {2, 0, 0, 4503599627370496.0, false}, {0.4, 0, 0, 1, true}, {0.9, 0.01, 0, 1, true},
  };
  for (const Case& c : cases) {
    ScopedRecorder rec;
    CGrid grid = MakeGrid(4, 4, 0, 10, 0, 10);
    CSearch all;
    CFaults faults;
    CBreakLines lines;
    if (c.ok) {
      EXPECT_TRUE(InverseDistance_Grid(grid, data, all, c.power, c.smoothing, c.angle, c.ratio, faults, lines));
    } else {
      // A refused parameter raises an int, is reported once, and must be caught before gridding
      // starts: the node still holds the -999 the grid was filled with.
      EXPECT_THROW(InverseDistance_Grid(grid, data, all, c.power, c.smoothing, c.angle, c.ratio, faults, lines), int);
      ASSERT_EQ(rec->Errors().size(), 1u);
      EXPECT_EQ(rec->Errors()[0].file, "InverseDistance.cpp");
      EXPECT_EQ(grid.GetNode(0, 0), -999);
    }
  }
}

TEST(InverseDistance, SectorSearchBlanksNodesWithoutData) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  data.AddDatum(1, 0, 2, 2);
  data.AddDatum(0, 1, 3, 3);
  CSearch near;
  near.sectorSearch = 1;
  // The data lie around (0, 0), so the node at (10, 10) has nothing within 2 and must be blanked,
  // while the node at (0, 0) sits on a datum.
  near.radius1 = near.radius2 = 2;
  CFaults faults;
  CBreakLines lines;
  CGrid grid = MakeGrid(2, 2, 0, 10, 0, 10);
  ASSERT_TRUE(InverseDistance_Grid(grid, data, near, 2, 0, 0, 1, faults, lines));
  EXPECT_NEAR(grid.GetNode(0, 0), 1, 1e-60);
  EXPECT_EQ(grid.GetNode(1, 1), grid.GetBlankVal());
  // Breaklines take part like data.
  CBreakLine b;
  // The line runs along x = 9 from y = 9 to 11 and passes within 1 of the node at (10, 10). Its
  // height is 50 throughout, so the estimate is 50 whatever weights its points get.
  b.AddDatum(CDatum(9, 9, 50, 0));
  b.AddDatum(CDatum(9, 11, 50, 0));
  lines.Lines().push_back(b);
  ASSERT_TRUE(InverseDistance_Grid(grid, data, near, 2, 0, 0, 1, faults, lines));
  EXPECT_DOUBLE_EQ(grid.GetNode(1, 1), 50);
}
