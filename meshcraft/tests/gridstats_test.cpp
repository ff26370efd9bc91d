// Grid statistics and the grid report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/GridStats.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using grdtest::RecordingReport;
using grdtest::ScopedRecorder;

namespace {

// 3 x 3, nodes 1..9 row by row, x and y 0..2.
CGrid OneToNine() {
  CGrid g(3, 3);
  // Integer division gives the row and the remainder the column, so i = 5 puts 6 into node (1, 2).
  for (int i = 0; i < 9; ++i) g.SetNode(i / 3, i % 3, i + 1);
  g.SetXMin(0);
  g.SetXMax(2);
  g.SetYMin(0);
  g.SetYMax(2);
  // The stored Z limits are separate from the statistics; the short report prints them without
  // computing anything.
  g.UpdateZLimits();
  return g;
}

}  // namespace

TEST(GridStats, OneToNine) {
  CGrid g = OneToNine();
  CGrid& s = g;
  // Nothing is computed until a statistic is asked for. The nNodes() call below does the work for
  // all of them, so the order of these checks matters.
  EXPECT_FALSE(s.AreStatsValid());
  EXPECT_EQ(s.nNodes(), 9);
  EXPECT_TRUE(s.AreStatsValid());
  EXPECT_EQ(s.nFilled(), 9);
  EXPECT_EQ(s.nBlanked(), 0);
  EXPECT_EQ(s.ZMinimum(), 1);
  EXPECT_EQ(s.ZLowerQuartile(), 3);
  EXPECT_EQ(s.ZMedian(), 5);
  EXPECT_EQ(s.ZUpperQuartile(), 7);
  EXPECT_EQ(s.ZMaximum(), 9);
  EXPECT_EQ(s.ZMidrange(), 5);
  EXPECT_EQ(s.ZRange(), 8);
  EXPECT_EQ(s.ZInterQuartileRange(), 4);
  // The distances from the median 5 are 0, 1, 1, 2, 2, 3, 3, 4, 4, and their middle one is 2.
  EXPECT_EQ(s.ZMedianAbsDev(), 2);
  EXPECT_EQ(s.ZMean(), 5);
  EXPECT_EQ(s.ZTrimMean(), 5);  // (45 - 1 - 9) / 7
  // The squared deviations add up to 60 and are divided by the node count 9, not by 8.
  EXPECT_DOUBLE_EQ(s.ZVariance(), 60.0 / 9.0);
  EXPECT_DOUBLE_EQ(s.ZStandardDeviation(), std::sqrt(60.0 / 9.0));
  EXPECT_DOUBLE_EQ(s.ZCoefVariation(), std::sqrt(60.0 / 9.0) / 5.0);
  EXPECT_EQ(s.ZCoefSkewness(), 0);
  EXPECT_DOUBLE_EQ(s.ZMeanSquare(), 285.0 / 9.0);
  EXPECT_DOUBLE_EQ(s.ZRootMeanSquare(), std::sqrt(285.0 / 9.0));
  ASSERT_EQ(s.ZnCells(), 20);
  // Value z goes to cell (z - 1) x 20 / 8, the maximum to the last cell.
  std::vector<std::int32_t> cells(20, 0);
  // Positions are cut to whole cells: 2 lands at 2.5 and goes to cell 2, while 9 lands at 20, one
  // past the end, and is put into 19.
  for (int cell : {0, 2, 5, 7, 10, 12, 15, 17, 19}) cells[cell] = 1;
  EXPECT_EQ(s.ZCells(), cells);
}

TEST(GridStats, BlankNodesAreLeftOut) {
  CGrid g = OneToNine();
  g.BlankNode(2, 2);  // 9
  // A value beyond the blank value counts as blank as well, so 2..8 remain, again with mean 5.
  g.SetNode(0, 0, 2e38);  // above the blank value
  CGrid& s = g;
  EXPECT_EQ(s.nNodes(), 9);
  EXPECT_EQ(s.nFilled(), 7);
  EXPECT_EQ(s.nBlanked(), 2);
  EXPECT_EQ(s.ZMinimum(), 2);
  EXPECT_EQ(s.ZMaximum(), 8);
  EXPECT_EQ(s.ZMean(), 5);
}

TEST(GridStats, AllBlankGridIsValidWithZeros) {
  CGrid g = gridops_test::FilledGrid(3, 4, kBlank);
  CGrid& s = g;
  EXPECT_EQ(s.nFilled(), 0);
  EXPECT_EQ(s.nBlanked(), 12);
  EXPECT_EQ(s.nNodes(), 12);
  EXPECT_TRUE(s.AreStatsValid());
  // With no filled node, the statistics are 0 and not the result of a division by the count. They
  // still count as valid, because the nodes have been looked at.
  for (double v : {s.ZMinimum(), s.ZMedian(), s.ZMaximum(), s.ZMean(), s.ZVariance(), s.ZTrimMean(),
                   s.ZCoefVariation(), s.ZRootMeanSquare()})
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(s.ZnCells(), 0);
  EXPECT_TRUE(s.ZCells().empty());
}

TEST(GridStats, ConstantGrid) {
  CGrid g = gridops_test::FilledGrid(4, 5, 3.25);
  CGrid& s = g;
  EXPECT_EQ(s.ZRange(), 0);
  EXPECT_EQ(s.ZStandardDeviation(), 0);
  EXPECT_EQ(s.ZCoefSkewness(), 0);
  EXPECT_EQ(s.ZCoefVariation(), 0);
  ASSERT_EQ(s.ZnCells(), 20);
  // A range of 0 gives no cell width, so all 20 nodes are counted in the first cell.
  EXPECT_EQ(s.ZCells()[0], 20);
}

TEST(GridStats, SetNodeMakesTheNextCallRecompute) {
  CGrid g = OneToNine();
  CGrid& s = g;
  EXPECT_EQ(s.ZMaximum(), 9);
  // The statistics computed just above have to be dropped here. With 50 in place of 5 the fifth of
  // the nine sorted values is 6, the new median.
  g.SetNode(1, 1, 50);
  EXPECT_FALSE(s.AreStatsValid());
  EXPECT_EQ(s.ZMaximum(), 50);
  EXPECT_EQ(s.ZMedian(), 6);
  // A copy starts with invalid statistics and computes its own.
  CGrid copy = g;
  EXPECT_FALSE(copy.StatisticsValid());
  EXPECT_EQ(copy.ZMaximum(), 50);
}

TEST(GridStats, TrimmedMeanOfMoreThanTwenty) {
  // 1..40: k = 2, the mean of 3..38.
  CGrid g(5, 8);
  // Stored in falling order, so the trimming cannot rely on the order of the nodes.
  for (int i = 0; i < 40; ++i) g.SetNode(i / 8, i % 8, 40 - i);
  CGrid& s = g;
  EXPECT_EQ(s.ZTrimMean(), 20.5);
  EXPECT_EQ(s.ZnCells(), 20);
}

TEST(GridStats, WithoutNodesEverythingIsZeroAndStaysInvalid) {
  CGrid g(3, 3);
  g.FreeMatrix();
  CGrid& s = g;
  EXPECT_EQ(s.nNodes(), 0);
  EXPECT_EQ(s.ZMean(), 0);
  // Unlike the grid of blanks, a grid without a node block never reaches the valid state, although
  // its statistics are also returned as 0.
  EXPECT_FALSE(s.AreStatsValid());
}

TEST(GridStats, HeaderOnlyGridReadsItsFile) {
  ScopedRecorder rec;
  grdtest::TempDir dir;
  const std::string path = dir.File("three.grd");
  // A text grid: 3 columns, 2 rows, the southern row first.
  grdtest::WriteBytes(path,
                      "DSAA\r\n3 2\r\n0 2\r\n0 1\r\n1 6\r\n1 2 3\r\n4 5 6\r\n");
  CGrid g;
  ASSERT_TRUE(ImportGridHeader(g, path.c_str()));
  // Only the header is in memory at this point; the first statistic asked for below has to load
  // the nodes from the file.
  ASSERT_EQ(g.GetData(), nullptr);
  CGrid& s = g;
  EXPECT_EQ(s.nNodes(), 6);
  EXPECT_EQ(s.ZMean(), 3.5);
  // For an even count the median is the upper of the two middle values, 4 out of 1..6, and not
  // their average 3.5.
  EXPECT_EQ(s.ZMedian(), 4);
  EXPECT_NE(g.GetData(), nullptr);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(GridStats, ReportWithoutStatisticsHasOnlyTheLimits) {
  CGrid g = OneToNine();
  g.SetFileName("a.grd");
  RecordingReport r;
  // A null title leaves out the heading, and false leaves out node counts, spacing and statistics.
  g.GenerateReport(r, nullptr, false);
  EXPECT_EQ(r.log,
            "[c0][tabs 2645 4715 6785 8855 10925 12995 15065 17135 19205 21275]"
            "Grid File Name: \ta.grd\n"
            "Grid Size: \t3 rows x 3 columns\n"
            "\n"
            "X Minimum:\t0\nX Maximum:\t2\n\n"
            "Y Minimum:\t0\nY Maximum:\t2\n\n"
            "Z Minimum:\t1\nZ Maximum:\t9\n");
  // The short report must not start the computation, which could be costly on a large grid.
  EXPECT_FALSE(g.StatisticsValid());
}

TEST(GridStats, FullReport) {
  CGrid g = OneToNine();
  g.SetFileName("C:/grids/nine.grd");
  RecordingReport r;
  g.GenerateReport(r, "Grid Report", true);
  // Compared as one string, so order, tabs and empty lines count too. Numbers carry up to 14
  // significant digits with trailing zeros dropped: sqrt(60 / 9) becomes 2.5819888974716, and
  // whole values print without a decimal point.
  EXPECT_EQ(r.log,
            "[c0][tabs 2645 4715 6785 8855 10925 12995 15065 17135 19205 21275]"
            "[h300][b1]Grid Report\n[b0][h200]\n"
            "Grid File Name: \tC:/grids/nine.grd\n"
            "Grid Size: \t3 rows x 3 columns\n"
            "Total Nodes:\t9\nFilled Nodes:\t9\nBlanked Nodes:\t0\n\n"
            "[h200][b1]Grid Geometry\n[b0][h200]\n"
            "X Minimum:\t0\nX Maximum:\t2\nX Spacing:\t1\n\n"
            "Y Minimum:\t0\nY Maximum:\t2\nY Spacing:\t1\n\n"
            "[h200][b1]Grid Statistics\n[b0][h200]\n"
            "Z Minimum:\t1\nZ 25%-tile:\t3\nZ Median:\t5\nZ 75%-tile:\t7\nZ Maximum:\t9\n\n"
            "Z Midrange:\t5\nZ Range:\t8\nZ Interquartile Range:\t4\nZ Median Abs. Deviation:\t2\n\n"
            "Z Mean:\t5\nZ Trim Mean (10%):\t5\nZ Standard Deviation:\t2.5819888974716\n"
            "Z Variance:\t6.6666666666667\n\n"
            "Z Coef. of Variation:\t0.51639777949432\nZ Coef. of Skewness:\t0\n\n"
            "Z Root Mean Square:\t5.6273143387114\nZ Mean Square:\t31.666666666667\n");
}

TEST(GridStats, ReportNumbersUseThreeDigitExponents) {
  CGrid g = OneToNine();
  g.SetXMax(2e20);
  // A limit equal to the blank value is printed as a plain number, rounded here to six significant
  // digits.
  g.SetZMax(kBlank);
  RecordingReport r;
  g.GenerateReport(r, nullptr, false);
  // Exponents are padded to three digits, so 2e20 reads 2E+020 whatever the platform's own
  // formatting does.
  EXPECT_NE(r.text.find("X Maximum:\t2E+020\n"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("Z Maximum:\t1.70141E+038\n"), std::string::npos) << r.text;
}
