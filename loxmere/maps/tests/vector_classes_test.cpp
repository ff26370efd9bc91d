// The magnitude classes of vector maps: membership, standard-deviation
// limits worked out by hand, counts over node values, the check of user
// limits, remembered class values, and the legend's samples and columns.
#include <gtest/gtest.h>

#include <cfloat>

#include "core/Globals.h"
#include "document/tests/doc_test_support.h"
#include "maps/Classification.h"
#include "maps/VectorClasses.h"
#include "thematic/GridMapRecords.h"
#include "thematic/SharedRecords.h"

namespace {

class VectorClassesTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // Messages still land in ui.dialogs with this set, which the test of user limits relies on.
    g_nonInteractive = 1;
  }
  // Replaces the table with one class per pair. The colours 100, 101, 102 and so on differ by
  // class, so a colour found tells which class it came from.
  void Limits(std::initializer_list<std::pair<double, double>> limits)
  {
    // Comes before the loop, which writes into the classes set up here.
    InitVectorClasses(&table, static_cast<int>(limits.size()), true);
    int i = 0;
    for (const auto& [lo, hi] : limits) {
      table.classes[i].min = lo;
      table.classes[i].max = hi;
      table.classes[i].reserved = 100 + i;
      ++i;
    }
  }
  VectorClassTable table;
};

TEST_F(VectorClassesTest, ValuesFallIntoHalfOpenClassesTheLastClosed)
{
  Limits({{0, 10}, {10, 20}, {20, 30}});
  // A value on a shared limit goes to the upper class, so 10 is in class 1, but 30 stays in class
  // 2 because no class follows. Values outside all classes give -1.
  const std::pair<double, int> cases[] = {{0, 0}, {9.99, 0}, {10, 1}, {29.9, 2}, {30, 2}, {30.5, -1}, {-1, -1}};
  for (const auto& [v, cls] : cases)
    EXPECT_EQ(FindVectorClass(table.classes, table.numClasses, v), cls) << v;
  int colour = 0;
  EXPECT_TRUE(FindClassColor(table.classes, table.numClasses, 10, &colour));
  EXPECT_EQ(colour, 101);
  EXPECT_FALSE(FindClassColor(table.classes, table.numClasses, 30.5, &colour));  // all other magnitudes
}

TEST_F(VectorClassesTest, StandardDeviationClassesAroundAMeanOf50)
{
  DataStatistics stats;
  stats.mean = 50;
  stats.stdDev = 10;
  // The class width is this increment times the standard deviation, here 1 * 10.
  table.sdIncrement = 1;
  // Six classes: centred on the mean the boundaries 25 .. 75 give seven
  // classes over 20..80, so a boundary goes on the mean.
  InitVectorClasses(&table, 6, true);
  // The limits run 20, 30, 40 and on to 80, with the mean of 50 between the third and fourth
  // classes.
  ComputeStdDevClassLimits(20, 80, stats, &table);
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(table.classes[i].min, 20 + 10 * i) << i;
    EXPECT_DOUBLE_EQ(table.classes[i].max, 30 + 10 * i) << i;
  }
  // Seven classes fit the centred layout; the last is cut to end at 80.
  InitVectorClasses(&table, 7, true);
  ComputeStdDevClassLimits(20, 80, stats, &table);
  // The middle class is centred on the mean, 45 to 55, and steps of 10 lead out to 25 and 75. The
  // two end classes stop at the data limits, so they are only 5 wide.
  const double expected[7][2] = {{20, 25}, {25, 35}, {35, 45}, {45, 55}, {55, 65}, {65, 75}, {75, 80}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(table.classes[i].min, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(table.classes[i].max, expected[i][1]) << i;
  }
}

TEST_F(VectorClassesTest, CountsSkipBlankNodes)
{
  Limits({{0, 10}, {10, 20}});
  // 1 and 5 fall into the first class, 10 and 20 into the second. 25 is in no class but still
  // counts towards the total; DBL_MAX is skipped just like the blank value 1e30.
  const double nodes[] = {1, 5, 10, 20, 25, DBL_MAX, 1e30};
  CountVectorClassMembers(&table, nodes, 7, 1e30);
  EXPECT_EQ(table.classes[0].count, 2);
  EXPECT_EQ(table.classes[1].count, 2);
  // 2 of 5 nodes; the two shares add up to 80 because 25 has no class.
  EXPECT_DOUBLE_EQ(table.classes[0].percentage, 40);  // of the 5 counted nodes
  EXPECT_DOUBLE_EQ(table.classes[1].percentage, 40);
}

TEST_F(VectorClassesTest, UserLimitsMayLeaveGapsButNotOverlap)
{
  Limits({{0, 10}, {12, 20}});
  EXPECT_TRUE(ValidateVectorClasses(table));
  EXPECT_TRUE(ui.dialogs.empty());
  Limits({{0, 10}, {9, 20}});
  EXPECT_FALSE(ValidateVectorClasses(table));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Class 2 limits are out of order or not conformal to overall limits");
  // A single class is refused too when its maximum lies below its minimum.
  Limits({{5, 3}});
  EXPECT_FALSE(ValidateVectorClasses(table));
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(VectorClassesTest, NewClassesTakeTheRememberedLimitsAndColours)
{
  // Replaces the 1 from SetUp before any class values are saved or loaded.
  g_nonInteractive = 0;
  // Only index 1 is remembered, so classes 0 and 2 show what a new class gets without saved
  // values.
  SaveVectorClassMinMax(1, 2.5, 7.25);
  SaveVectorClassColor(1, RGB(255, 0, 0));
  COLORREF colour = 0;
  ASSERT_TRUE(LoadVectorClassColor(1, &colour));
  EXPECT_EQ(colour, RGB(255, 0, 0));
  // Nothing was saved for index 0, and the function reports that by returning false.
  EXPECT_FALSE(LoadVectorClassColor(0, &colour));
  // Set before the resize, so that the new classes are made under user-defined limits.
  table.classMethod = CLASS_USER_DEFINED;
  ResizeVectorClasses(&table, 3, true);
  ASSERT_EQ(table.numClasses, 3);
  EXPECT_EQ(table.classes[1].min, 2.5);
  EXPECT_EQ(table.classes[1].max, 7.25);
  EXPECT_EQ(static_cast<COLORREF>(table.classes[1].reserved), RGB(255, 0, 0));
  EXPECT_EQ(table.classes[0].min, 0);
  // Default names count from one, so index 2 is "Class 3".
  EXPECT_STREQ(table.classes[2].name, "Class 3");
}

TEST_F(VectorClassesTest, LegendSamplesNeverShowTheMinimum)
{
  // The range is cut into as many steps as samples, 100 / 5 = 20, and the first sample lies one
  // step above the minimum.
  const std::vector<double> hundred = VectorLegendSamples(0, 100, 5);
  EXPECT_EQ(hundred, (std::vector<double>{20, 40, 60, 80, 100}));
  const std::vector<double> unit = VectorLegendSamples(0, 1, 4);
  EXPECT_EQ(unit, (std::vector<double>{0.25, 0.5, 0.75, 1}));
  // A step above 10 becomes whole; the last sample is exactly the maximum.
  const std::vector<double> odd = VectorLegendSamples(0.5, 100.7, 4);
  // The step of 100.2 / 4 = 25.05 becomes 25, the distance between the first three samples.
  EXPECT_EQ(odd, (std::vector<double>{26, 51, 76, 100}));
  // Entries left over after an even split go to the first columns: 7 over 3 is 2 each, and the
  // first takes the extra one.
  EXPECT_EQ(SplitLegendColumns(7, 3), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(SplitLegendColumns(6, 3), (std::vector<int>{2, 2, 2}));
  // With no columns the result is an empty list.
  EXPECT_TRUE(SplitLegendColumns(5, 0).empty());
}

}  // namespace
