// The bar sheet's variables: removing the second of three moves the third
// up into the second position's fill, moving keeps a variable's own fill and
// statistics, one variable cannot be removed, and runs without a user take
// the built-in values rather than the remembered ones.
#include <gtest/gtest.h>

#include "core/Messages.h"
#include "document/tests/doc_test_support.h"
#include "maps/BarSheetVariables.h"
#include "thematic/ChartRecords.h"

namespace {

class BarSheetVariablesTest : public lxtest::DocFixture {
 protected:
  void TearDown() override
  {
    // One test sets this flag to 1; later tests expect a run with a user.
    g_nonInteractive = 0;
    DocFixture::TearDown();
  }
};

TEST_F(BarSheetVariablesTest, RemovingKeepsFillsWithPositions)
{
  BarSheetVariables v;
  v.Rebuild({4, 5, 6});
  ASSERT_EQ(v.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v.Edit()->Bars()[i].fill.fgColor, v.DefaultFill(i).fgColor);
    // Widths of 100, 200 and 300 mark the variables, so that after a removal or a move it can be
    // seen which one stands where.
    v.Edit()->Bars()[i].width = 100 * (i + 1);
  }
  EXPECT_EQ(v.DefaultFill(0).fgColor, 0x0000FFu);
  EXPECT_EQ(v.DefaultFill(1).fgColor, 0x00FF00u);
  v.Statistics()[2].count = 33;
  // Column, width and statistics of the third variable move from index 2 to index 1 together. Only
  // the fill at index 1 stays, unlike in a move, where the fill travels with its variable.
  ASSERT_TRUE(v.Remove(1));
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Columns(), (std::vector<int>{4, 6}));
  EXPECT_EQ(v.Edit()->Bars()[1].column, 6);
  EXPECT_EQ(v.Edit()->Bars()[1].width, 300);                          // the third's values
  EXPECT_EQ(v.Edit()->Bars()[1].fill.fgColor, v.DefaultFill(1).fgColor);  // position 2's fill
  EXPECT_EQ(v.Statistics()[1].count, 33);
  EXPECT_EQ(v.Edit()->Bars()[0].width, 100);
}

TEST_F(BarSheetVariablesTest, MovingKeepsTheVariablesOwnFill)
{
  BarSheetVariables v;
  v.Rebuild({4, 5, 6});
  for (int i = 0; i < 3; ++i)
    v.Edit()->Bars()[i].width = 100 * (i + 1);
  v.Statistics()[0].count = 7;
  // The variable is taken out and put back at index 2 while the others close up: 4, 5, 6 becomes
  // 5, 6, 4. An exchange of the two would have given 6, 5, 4.
  ASSERT_TRUE(v.Move(0, 2));  // "Down": to the last place
  EXPECT_EQ(v.Columns(), (std::vector<int>{5, 6, 4}));
  EXPECT_EQ(v.Edit()->Bars()[2].column, 4);
  EXPECT_EQ(v.Edit()->Bars()[2].width, 100);
  EXPECT_EQ(v.Edit()->Bars()[2].fill.fgColor, v.DefaultFill(0).fgColor);
  EXPECT_EQ(v.Edit()->Bars()[0].fill.fgColor, v.DefaultFill(1).fgColor);
  EXPECT_EQ(v.Statistics()[2].count, 7);
  ASSERT_TRUE(v.Move(2, 1));  // "Upward"
  EXPECT_EQ(v.Columns(), (std::vector<int>{5, 4, 6}));
  // With three variables the last valid target is index 2, so 3 is refused.
  EXPECT_FALSE(v.Move(0, 3));
}

TEST_F(BarSheetVariablesTest, OneVariableCannotBeRemoved)
{
  BarSheetVariables v;
  v.Rebuild({2});
  EXPECT_FALSE(v.CanRemove());
  EXPECT_FALSE(v.Remove(0));
  EXPECT_EQ(v.Count(), 1);
  // The limit follows the current count: a rebuild with two variables allows removal again.
  v.Rebuild({2, 3});
  EXPECT_TRUE(v.CanRemove());
}

TEST_F(BarSheetVariablesTest, RunsWithoutAUserTakeTheBuiltInValues)
{
  BarSheetVariables first;
  first.Rebuild({1, 2});
  first.Edit()->Bars()[0].width = 333;
  first.Edit()->Bars()[1].maxHeight = 999;
  // Only position 0 gets an increment. It is the one remembered for all positions, which is why
  // position 1 of the next object shows 12.
  first.Edit()->Bars()[0].markIncrement = 12;
  first.StoreDefaults();

  // A separate object, so the values can reach it only through what StoreDefaults kept.
  BarSheetVariables remembered;
  remembered.Rebuild({1, 2});
  EXPECT_EQ(remembered.Edit()->Bars()[0].width, 333);
  EXPECT_EQ(remembered.Edit()->Bars()[1].maxHeight, 999);
  EXPECT_EQ(remembered.Edit()->Bars()[1].markIncrement, 12);  // position 0's increment

  // Has to be set before Rebuild, which chooses between remembered and built-in values. The stored
  // 333, 999 and 12 must not show up below.
  g_nonInteractive = 1;
  BarSheetVariables automation;
  automation.Rebuild({1, 2});
  EXPECT_EQ(automation.Edit()->Bars()[0].width, 100);
  EXPECT_EQ(automation.Edit()->Bars()[1].maxHeight, 750);
  EXPECT_EQ(automation.Edit()->Bars()[0].markIncrement, 1000000);
  EXPECT_EQ(automation.Edit()->Bars()[1].thickness, 50);
}

TEST_F(BarSheetVariablesTest, ANewMapsIncrementIsMeanMinusMinimum)
{
  BarSheetVariables v;
  v.Rebuild({1, 2, 3});
  // The mean 15.7 less the minimum 3.0 is 12.7, which is at least 1 and so is cut to 12. For the
  // second variable 0.9 less 0.5 is below 1 and keeps its fraction.
  v.Statistics()[0] = DataStatistics{3, 3, 3.0, 30.0, 47.1, 15.7, 27.0, 1.0};
  v.Statistics()[1] = DataStatistics{2, 2, 0.5, 1.3, 1.8, 0.9, 0.8, 0.1};
  v.SetIncrementsFromStatistics();
  EXPECT_EQ(v.Edit()->Bars()[0].markIncrement, 12.0);        // 12.7
  // The comparison is exact, so the expected value is formed by the same subtraction.
  EXPECT_EQ(v.Edit()->Bars()[1].markIncrement, 0.9 - 0.5);   // 0.4 stays
  EXPECT_EQ(v.Edit()->Bars()[2].markIncrement, 1000000.0);   // no statistics
}

}  // namespace
