// Data metrics and its catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gridding_support.h"
#include "meshcraft/DataMetrics.h"
#include "test_support.h"

using namespace grd;
using grdtest::MakeGrid;
using grdtest::ScopedRecorder;

namespace {

// The metric at node (0, 0) of a 2 x 2 grid over [x0, x0 + 1] x [y0, y0 + 1]
// with a search that keeps every datum within the radius.
double MetricAtOrigin(CData& data, int metric, double radius = 1000, double x0 = 0, double y0 = 0) {
  CGrid grid = MakeGrid(2, 2, x0, x0 + 1, y0, y0 + 1);
  CSearch search;
  search.sectorSearch = 1;
  search.radius1 = search.radius2 = radius;
  // Both limits exceed the largest data set used here, so the radius alone decides which data are
  // selected.
  search.maxPerSector = 100;
  search.maxTotalData = 100;
  CFaults faults;
  CBreakLines lines;
  // EXPECT_TRUE is required because the ASSERT macros return without a value and cannot be used in
  // a function that returns double.
  EXPECT_TRUE(DataMetrics_Grid(grid, data, search, metric, faults, lines));
  return grid.GetNode(0, 0);
}

}  // namespace

TEST(DataMetricsCatalogue, TreeAndLookup) {
  const CDataMetricsTreeNode* root = CDataMetricsTreeNode::TreeRoot();
  EXPECT_STREQ(root->name, "Z Order Statistics");
  int rows = 0, groups = 0;
  std::set<int> ids;
  // A negative depth ends the table. Depth 1 rows are group headings without a metric; the 5
  // headings and 24 distinct metrics make up the 29 rows.
  for (const CDataMetricsTreeNode* r = root; r->depth >= 0; ++r, ++rows) {
    if (r->depth == 1) {
      ++groups;
      EXPECT_EQ(r->metric, -1);
      EXPECT_STREQ(r->description, " ");
    } else {
      ids.insert(r->metric);
    }
  }
  EXPECT_EQ(rows, 29);
  EXPECT_EQ(groups, 5);
  EXPECT_EQ(ids.size(), 24u);
  EXPECT_STREQ(root[29].name, "END-OF-LIST SENTINAL");
  EXPECT_STREQ(root[15].name, "Sum");
  // A row position is not a metric number, as headings take up rows too. Lookups have to go
  // through FromMetric.
  EXPECT_EQ(root[15].metric, 14);
  // Headings carry metric -1, so looking up -1 finds the first of them, the root.
  EXPECT_EQ(CDataMetricsTreeNode::FromMetric(-1), root);
  EXPECT_EQ(CDataMetricsTreeNode::FromMetric(24), nullptr);
  for (int k = 0; k <= 23; ++k) {
    const CDataMetricsTreeNode* r = CDataMetricsTreeNode::FromMetric(k);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->metric, k);
    EXPECT_EQ(r->depth, 2);
  }
  EXPECT_STREQ(CDataMetricsTreeNode::FromMetric(22)->description, "Terrain slope of the samples within the search.");
  CDataMetricsTreeNode copy{};
  copy = root[1];
  EXPECT_STREQ(copy.name, "Minimum");
}

TEST(DataMetrics, StatisticsOfTwoData) {
  // Node (0, 0); data z 1 at (3, 4) and z 3 at (0, 1), a third far outside.
  CData data;
  data.AddDatum(3, 4, 1, 1);
  data.AddDatum(0, 1, 3, 2);
  data.AddDatum(100, 100, 50, 3);
  const double nan = std::nan("");
  struct Case {
    int metric;
    double value;
  };
  // Z values 1 and 3 have mean 2 and standard deviation 1, so their ratio is 0.5; the root mean
  // square is sqrt((1 + 9) / 2) = sqrt(5). The distances are 1 and 5. Density divides by a circle
  // through the farthest selected datum, radius 5, not by the search radius of 6. Metric 21 is the
  // distance to the centroid (1.5, 2.5).
  const Case cases[] = {
      {0, 1},  {1, 1},   {2, 3},  {3, 3},  {4, 3},   {5, 2},  {6, 2},  {7, 2},
      {8, 2},  {9, 1},   {10, 1}, {11, 0.5}, {12, 2}, {13, std::sqrt(5.0)}, {14, 4}, {15, 2},
      {16, 2 / (3.141592653589793 * 25)}, {17, 1}, {18, 5}, {19, 5}, {20, 3},
      {21, std::hypot(1.5, 2.5)}, {22, nan}, {23, nan},
  };
  for (const Case& c : cases) {
    const double v = MetricAtOrigin(data, c.metric, 6);
    // NaN stands for a blank node, since two data cannot define a plane. It never compares equal
    // to itself, so it needs a branch of its own.
    if (std::isnan(c.value))
      EXPECT_EQ(v, CGrid::kDefaultBlank) << c.metric;
    else
      EXPECT_DOUBLE_EQ(v, c.value) << c.metric;
  }
}

TEST(DataMetrics, EmptySelectionsAndBlanks) {
  CData data;
  data.AddDatum(50, 50, 1, 1);
  data.AddDatum(60, 50, -3, 2);
  data.AddDatum(50, 60, 1, 3);
  for (int metric = 0; metric <= 23; ++metric) {
    const double v = MetricAtOrigin(data, metric, 5);  // nothing within 5 of the node
    // Count and density are true zeros when nothing is found; the other metrics have no value and
    // blank the node.
    EXPECT_EQ(v, (metric == 15 || metric == 16) ? 0 : CGrid::kDefaultBlank) << metric;
  }
  EXPECT_EQ(MetricAtOrigin(data, 11), CGrid::kDefaultBlank);  // mean below 0
  // Every selected datum on the node: no density.
  CData onNode;
  onNode.AddDatum(0, 0, 1, 1);
  onNode.AddDatum(0, 0, 2, 2);
  onNode.AddDatum(9, 9, 2, 3);
  EXPECT_EQ(MetricAtOrigin(onNode, 16, 1), CGrid::kDefaultBlank);
  EXPECT_EQ(MetricAtOrigin(onNode, 17, 1), 0);
}

TEST(DataMetrics, PlaneSlopeAndAspect) {
  const double slope = std::atan(std::sqrt(13.0)) * 180 / 3.141592653589793;
  // The gradient is (2, 3), so downhill is (-2, -3). Its angle counterclockwise from +x is 270 -
  // 33.69 = 236.31 degrees.
  const double aspect = 270 - std::atan2(2.0, 3.0) * 180 / 3.141592653589793;
  EXPECT_NEAR(slope, 74.4986, 5e-5);
  EXPECT_NEAR(aspect, 236.3099, 5e-5);
  // Twelve data in a neighbourhood of 100 around the node, near the origin
  // and at projected coordinates.
  for (double x0 : {0.0, 5e5}) {
    const double y0 = x0 * 10;
    CData data;
    for (int k = 0; k < 12; ++k) {
      const double x = x0 + 100 * std::cos(k * 0.7) * (0.3 + 0.05 * k), y = y0 + 100 * std::sin(k * 1.3) * 0.8;
      // The terms add up to z = 2x + 3y + 5 for both origins, so the same slope and aspect are
      // expected. At the far origin Z is near 1.6e7, which would expose a fit that loses digits to
      // large coordinates.
      data.AddDatum(x, y, 2 * (x - x0) + 3 * (y - y0) + 5 + (2 * x0 + 3 * y0), k + 1);
    }
    SCOPED_TRACE(x0);
    EXPECT_NEAR(MetricAtOrigin(data, 22, 1000, x0, y0), slope, 1e-9);
    EXPECT_NEAR(MetricAtOrigin(data, 23, 1000, x0, y0), aspect, 1e-9);
  }
  // Gentle gradients far from the origin keep their precision too.
  CData gentle;
  for (int k = 0; k < 12; ++k) {
    const double x = 5e5 + 37 * std::cos(k * 2.1), y = 5e6 + 41 * std::sin(k * 0.9);
    gentle.AddDatum(x, y, 0.02 * (x - 5e5) + 0.03 * (y - 5e6) + 100, k + 1);
  }
  EXPECT_NEAR(MetricAtOrigin(gentle, 22, 1000, 5e5, 5e6), std::atan(std::sqrt(0.02 * 0.02 + 0.03 * 0.03)) * 180 / 3.141592653589793, 1e-8);
  // Directions of the aspect: a plane falling toward +x gives 360.
  CData east;
  // These data lie on z = -x. The downhill direction is +x itself, and it is reported as 360
  // rather than 0.
  east.AddDatum(0, 0, 0, 1);
  east.AddDatum(1, 0, -1, 2);
  east.AddDatum(0, 1, 0, 3);
  EXPECT_DOUBLE_EQ(MetricAtOrigin(east, 23), 360);
  // A horizontal plane has slope 0; collinear data have none.
  CData flat;
  flat.AddDatum(0, 0, 4, 1);
  flat.AddDatum(1, 0, 4, 2);
  flat.AddDatum(0, 1, 4, 3);
  EXPECT_EQ(MetricAtOrigin(flat, 22), 0);
  CData line;
  // All four data lie on one line, so many planes fit. The node must be blank even where rounding
  // at large coordinates could suggest a small area.
  line.AddDatum(5e5, 5e6, 1, 1);
  line.AddDatum(5e5 + 1, 5e6 + 1, 2, 2);
  line.AddDatum(5e5 + 3, 5e6 + 3, 3, 3);
  line.AddDatum(5e5 + 7, 5e6 + 7, 3, 4);
  EXPECT_EQ(MetricAtOrigin(line, 22, 1000, 5e5, 5e6), CGrid::kDefaultBlank);
}

TEST(DataMetrics, ChecksAndBreaklinesOnly) {
  ScopedRecorder rec;
  CData data;
  data.AddDatum(0, 0, 1, 1);
  CSearch search;
  CFaults faults;
  CBreakLines lines;
  CGrid grid = MakeGrid(3, 3, 0, 2, 0, 2);
  // Valid metrics run from 0 to 23, so both neighbours of that range must throw.
  EXPECT_THROW(DataMetrics_Grid(grid, data, search, 24, faults, lines), int);
  EXPECT_THROW(DataMetrics_Grid(grid, data, search, -1, faults, lines), int);
  EXPECT_EQ(rec->Errors().back().file, "DataMetrics.cpp");
  CData empty;
  // Without data and breaklines the call throws, even for metric 15, which could have answered 0.
  EXPECT_THROW(DataMetrics_Grid(grid, empty, search, 15, faults, lines), int);
  // No data but a breakline: its nearest point is what the search finds.
  CBreakLine b;
  b.AddDatum(CDatum(0, 1, 6, 0));
  b.AddDatum(CDatum(2, 1, 6, 0));
  lines.Lines().push_back(b);
  CSearch sector;
  sector.sectorSearch = 1;
  // The breakline lies at y = 1 with Z = 6. Node (1, 1) is on it and gets 6, while node (0, 0) is
  // 1 away, outside the radius of 0.5, and is blanked.
  sector.radius1 = sector.radius2 = 0.5;
  ASSERT_TRUE(DataMetrics_Grid(grid, empty, sector, 8, faults, lines));
  EXPECT_EQ(grid.GetNode(1, 1), 6);
  EXPECT_EQ(grid.GetNode(0, 0), CGrid::kDefaultBlank);
}
