// Contour levels: the five classifications over grid nodes, standard
// deviation levels, member counts against a brute count, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "maps/Classification.h"
#include "maps/ContourLevels.h"
#include "meshcraft/Grid.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "thematic/GridMapRecords.h"

namespace {

// Tests here work on one record: the helpers fill its grid, the test sets its levels, and the code
// under test writes counts or levels back into it. gtest builds a new fixture for each test, so
// neither grid nor levels carry over.
class ContourLevelsTest : public lxtest::MessageFixture {
 protected:
  // Fills row by row and starts the values again when they run out, so a short list can cover a
  // larger grid. The list must not be empty, as its size is the divisor of the modulo.
  void MakeGrid(int rows, int cols, const std::vector<double>& values)
  {
    record.source.grid = CMapGrid(rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        record.source.grid.SetNode(r, c, values[static_cast<size_t>(r * cols + c) % values.size()]);
    // Nodes are set one at a time, so the limits are refreshed once at the end; the classification
    // test compares its first level with GetZMin.
    record.source.grid.UpdateZLimits();
  }
  // The fixed seed gives the same nodes on every run. Values run from 0 to just under 1000 (99.99
  // to the power 1.5) and crowd towards the low end, so equal intervals and equal counts give
  // different levels.
  void RandomGrid(int rows, int cols)
  {
    std::vector<double> v;
    unsigned s = 7;
    for (int i = 0; i < rows * cols; ++i) {
      s = s * 1103515245u + 12345u;
      v.push_back(std::pow(((s >> 8) % 10000) / 100.0, 1.5));  // skewed
    }
    MakeGrid(rows, cols, v);
  }
  // Needs levels in ascending order. A node on a level belongs to that level, and where two levels
  // are equal the upper one takes it. Nodes below the first level are counted nowhere.
  std::vector<int> BruteCounts() const
  {
    const CLevelTable& l = record.levels;
    std::vector<int> counts(static_cast<size_t>(l.GetCount()), 0);
    const grd::CGrid& g = record.source.grid;
    for (int r = 0; r < g.GetNRow(); ++r)
      for (int c = 0; c < g.GetNCol(); ++c) {
        const double z = g.GetNode(r, c);
        if (g.IsBlanked(z))
          continue;
        for (int k = l.GetCount() - 1; k >= 0; --k)
          if (z >= l[k].value) {
            ++counts[static_cast<size_t>(k)];
            break;
          }
      }
    return counts;
  }

  ContourMapData record;
};

}  // namespace

TEST_F(ContourLevelsTest, MembersAreCountedIntoTheirBands)
{
  MakeGrid(3, 3, {-1, 0, 5, 10, 19.9, 20, 35, 1.70141e38, 0});
  record.levels.SetLevelCount(3);
  record.levels[0].value = 0;
  record.levels[1].value = 10;
  record.levels[2].value = 20;
  CountContourLevelMembers(nullptr, &record, false, 0, 0);
  EXPECT_EQ(record.levels[0].count, 3);  // 0, 5, 0
  EXPECT_EQ(record.levels[1].count, 2);  // 10, 19.9
  EXPECT_EQ(record.levels[2].count, 2);  // 20, 35 (the last takes all above)
  // Seven of the nine nodes are the base of the percentages: -1 lies below the first level and
  // 1.70141e38 is blanked.
  EXPECT_DOUBLE_EQ(record.levels[0].percentage, 300.0 / 7);
  EXPECT_DOUBLE_EQ(record.levels[2].percentage, 200.0 / 7);
  // Limits leave values out.
  CountContourLevelMembers(nullptr, &record, true, 1, 30);
  // Within 1 to 30, the first band keeps only 5 of 0, 5, 0, and the last keeps 20 but loses 35.
  EXPECT_EQ(record.levels[0].count, 1);
  EXPECT_EQ(record.levels[2].count, 1);
  // No value falls: 0 % everywhere, no division by zero.
  record.levels[0].value = 100;
  record.levels[1].value = 200;
  record.levels[2].value = 300;
  CountContourLevelMembers(nullptr, &record, false, 0, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record.levels[i].count, 0);
    EXPECT_EQ(record.levels[i].percentage, 0.0);
  }
}

TEST_F(ContourLevelsTest, FiveClassificationsOverTheGridNodes)
{
  RandomGrid(60, 70);
  record.levelSourceType = CONTOUR_LEVELS_FROM_GRID;
  const grd::CGrid& g = record.source.grid;
  for (int method = 0; method <= 4; ++method) {
    record.classMethod = method;
    // Classification may rewrite the table, so each method starts again from the same six levels.
    record.levels.SetLevelCount(6);
    for (int i = 0; i < 6; ++i)
      record.levels[i].value = 10.0 * i;
    record.sdIncrement = 1;
    DataStatistics stats;
    double interval = 0;
    ASSERT_TRUE(ClassifyContourLevels(&record, nullptr, false, &interval, false, 0, 0, false, true, &stats))
        << method;
    const CLevelTable& l = record.levels;
    ASSERT_GT(l.GetCount(), 1) << method;
    for (int i = 1; i < l.GetCount(); ++i)
      EXPECT_GE(l[i].value, l[i - 1].value) << method;
    if (method != 2) {
      // The first level at the lowest node (rounded down to a whole number
      // when the classes are wider than 10).
      EXPECT_LE(l[0].value, g.GetZMin()) << method;
      EXPECT_GT(l[0].value, g.GetZMin() - 1) << method;
    } else {
      EXPECT_EQ(l[1].value, 10.0);  // user defined: the levels stay
    }
    // Band counts equal a brute count of the nodes.
    const std::vector<int> brute = BruteCounts();
    int total = 0;
    for (int i = 0; i < l.GetCount(); ++i) {
      EXPECT_EQ(l[i].count, brute[static_cast<size_t>(i)]) << method << " level " << i;
      total += l[i].count;
    }
    // Holds only if no node lies below the first level. For the user defined levels that is 0, the
    // lowest value RandomGrid can make.
    EXPECT_EQ(total, 60 * 70) << method;
  }
  // Equal number: the bands hold nearly equal shares.
  record.classMethod = 0;
  // 4200 nodes in five bands make 840 each; the tolerance of one percentage point allows 42 nodes
  // either way.
  record.levels.SetLevelCount(5);
  DataStatistics stats;
  ASSERT_TRUE(ClassifyContourLevels(&record, nullptr, false, nullptr, false, 0, 0, false, true, &stats));
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(record.levels[i].percentage, 20.0, 1.0) << i;
  // Another method code is an internal error.
  record.classMethod = 5;
  EXPECT_TRUE(lxtest::ThrowsException<CUserException>(
      [&] { ClassifyContourLevels(&record, nullptr, false, nullptr, false, 0, 0, false, true, &stats); }));
}

TEST_F(ContourLevelsTest, StandardDeviationLevelsSpanTheRange)
{
  record.levels.SetLevelCount(5);
  record.sdIncrement = 1;
  DataStatistics stats;
  stats.mean = 50;
  stats.stdDev = 10;
  StandardDeviationLevels(0, 100, &record, stats);
  // The ends are the minimum and maximum passed in; the inner levels lie one deviation of 10
  // apart, which leaves a wide last band from 30 to 100.
  const double expected[5] = {0, 10, 20, 30, 100};
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(record.levels[i].value, expected[i]) << i;
  // Inner levels above the maximum become the maximum.
  record.levels.SetLevelCount(8);
  stats.mean = 90;
  stats.stdDev = 20;
  StandardDeviationLevels(0, 100, &record, stats);
  EXPECT_EQ(record.levels[0].value, 0);
  EXPECT_EQ(record.levels[7].value, 100);
  int atMax = 0;
  // The last level is 100 in any case, so only the inner ones can show the clamping.
  for (int i = 1; i < 7; ++i) {
    EXPECT_LE(record.levels[i].value, 100);
    atMax += record.levels[i].value == 100 ? 1 : 0;
  }
  EXPECT_GT(atMax, 0);
}

TEST_F(ContourLevelsTest, AGridWithoutZRangeIsNotClassified)
{
  record.source.grid = CMapGrid(3, 3);
  // A minimum above the maximum marks the missing range. It is set after the grid is assigned,
  // since the assignment would replace it.
  record.source.grid.SetZMin(1);
  record.source.grid.SetZMax(0);
  record.levelSourceType = CONTOUR_LEVELS_FROM_GRID;
  record.classMethod = 1;
  record.levels.SetLevelCount(4);
  DataStatistics stats;
  EXPECT_FALSE(ClassifyContourLevels(&record, nullptr, false, nullptr, false, 0, 0, false, true, &stats));
}
