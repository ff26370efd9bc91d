// The line graph's ordered values and outlines: distinct ascending values,
// the break index below, above and between the values, profiles of n + 2
// and n + 3 points, the value part, the descending and horizontal mark
// transforms of a known anchor, and marks of the extreme objects kept when
// user limits narrow the range.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "maps/LineGraphProfile.h"
#include "thematic/ChartRecords.h"

namespace {

class LineGraphProfileTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = g_logPerInch;
    g_logPerInch = 1000;
    record.width = 400;
    record.graphHeight = 200;
    record.baseHeight = 10;
  }
  void TearDown() override { g_logPerInch = saved; }
  int saved = 0;
  LineGraphMapData record;
};

TEST(LineGraphOrderedValues, DistinctAscending)
{
  std::vector<double> v;
  int at = -1;
  EXPECT_TRUE(InsertSortedUnique(&v, 5, &at));
  EXPECT_TRUE(InsertSortedUnique(&v, 1, &at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(InsertSortedUnique(&v, 5, &at));
  EXPECT_EQ(at, 1);
  EXPECT_TRUE(InsertSortedUnique(&v, 3, &at));
  EXPECT_EQ(v, (std::vector<double>{1, 3, 5}));

  LineGraphProfileInput in;
  in.values = {4, -2, 4, 8, 6};
  LineGraphProfileResult r = BuildLineGraphOrderedValues(in);
  EXPECT_EQ(r.ordered, (std::vector<double>{-2, 4, 6, 8}));
  EXPECT_EQ(r.inserted, 4);
  in.absolute = true;
  r = BuildLineGraphOrderedValues(in);
  EXPECT_EQ(r.ordered, (std::vector<double>{2, 4, 6, 8}));
  EXPECT_EQ(r.dataMin, 2);
  EXPECT_EQ(r.dataMax, 8);
}

TEST(LineGraphOrderedValues, BreakIndex)
{
  struct Case {
    double breakValue;
    std::vector<double> ordered;
    int index;
    int inserted;
  };
  const Case cases[] = {
      {0.5, {1, 2, 3, 4}, 0, 4},     // below every value
      {9.0, {1, 2, 3, 4}, 3, 4},     // above
      {2.5, {1, 2, 2.5, 3, 4}, 2, 5},  // between: an entry of its own
      {3.0, {1, 2, 3, 4}, 2, 4},     // equal to a value
  };
  for (const Case& c : cases) {
    LineGraphProfileInput in;
    in.values = {4, 1, 3, 2};
    in.breakLine = true;
    in.breakValue = c.breakValue;
    LineGraphProfileResult r = BuildLineGraphOrderedValues(in);
    EXPECT_EQ(r.ordered, c.ordered) << c.breakValue;
    EXPECT_EQ(r.breakIndex, c.index) << c.breakValue;
    EXPECT_EQ(r.inserted, c.inserted) << c.breakValue;
  }
}

TEST_F(LineGraphProfileTest, ProfileTablesOfNPlusTwoAndThreePoints)
{
  LineGraphProfileInput in;
  in.values = {10, 30, 20};
  StoreLineGraphOrderedValues(&record, BuildLineGraphOrderedValues(in));
  ASSERT_EQ(record.numColumns, 3);
  EXPECT_EQ(record.columns[1].x, 200);
  EXPECT_EQ(record.columns[1].y, -110);
  std::vector<GPOINT> p = LineGraphProfileOutline(record);
  const std::vector<GPOINT> withBase = {{0, -10}, {200, -110}, {400, -210}, {400, 0}, {0, 0}, {0, -10}};
  EXPECT_EQ(p, withBase);
  record.baseHeight = 0;
  p = LineGraphProfileOutline(record);
  const std::vector<GPOINT> noBase = {{0, 0}, {200, -100}, {400, -200}, {400, 0}, {0, 0}};
  EXPECT_EQ(p, noBase);
  EXPECT_EQ(LineGraphValueOutline(p, 3, 1, false), (std::vector<GPOINT>{{0, 0}, {200, -100}, {200, 0}, {0, 0}}));
  EXPECT_TRUE(LineGraphValueOutline(p, 3, 3, false).empty());
  // One value range: every point at the base.
  in.values = {7, 7, 7, 7};
  LineGraphProfileResult one = BuildLineGraphOrderedValues(in);
  EXPECT_EQ(one.inserted, 1);
}

TEST_F(LineGraphProfileTest, MarkTransformsOfAKnownAnchor)
{
  // W = 400, H = 210; the profile's bottom left (0, 0) and top right (400, -210).
  const GPOINT anchor{1000, 2000};
  struct Case {
    WORD flags;
    GPOINT bottomLeft;
    GPOINT topRight;
  };
  const Case cases[] = {
      {0, {800, 2105}, {1200, 1895}},
      {LG_DESCENDING, {1200, 2105}, {800, 1895}},
      {LG_HORIZONTAL, {895, 1800}, {1105, 2200}},
      {LG_DESCENDING | LG_HORIZONTAL, {895, 2200}, {1105, 1800}},
  };
  for (const Case& c : cases) {
    record.flags = c.flags;
    CAffine2D m = LineGraphMarkTransform(record, anchor);
    GPOINT a = m.Apply(GPOINT{0, 0});
    GPOINT b = m.Apply(GPOINT{400, -210});
    EXPECT_NEAR(a.x, c.bottomLeft.x, 1e-9) << c.flags;
    EXPECT_NEAR(a.y, c.bottomLeft.y, 1e-9) << c.flags;
    EXPECT_NEAR(b.x, c.topRight.x, 1e-9) << c.flags;
    EXPECT_NEAR(b.y, c.topRight.y, 1e-9) << c.flags;
  }
}

TEST_F(LineGraphProfileTest, UserLimitsKeepTheMarksOfTheExtremeObjects)
{
  // Objects hold 3, 5, 7 and 12; the limits 2..10 leave 12 out.
  LineGraphProfileInput in;
  in.values = {3, 5, 7, 12};
  in.userLimits = true;
  in.limitMin = 2;
  in.limitMax = 10;
  record.variable.options = VAR_USER_LIMITS;
  LineGraphProfileResult r = BuildLineGraphOrderedValues(in);
  EXPECT_EQ(r.ordered, (std::vector<double>{2, 3, 5, 7, 10}));
  StoreLineGraphOrderedValues(&record, r);
  EXPECT_EQ(record.variable.userMin, 2);
  EXPECT_EQ(record.variable.userMax, 10);
  // The profile starts and ends at the limits.
  std::vector<GPOINT> p = LineGraphProfileOutline(record);
  EXPECT_EQ(p.front().y, -10);
  EXPECT_EQ(p[4].y, -210);
  EXPECT_EQ(FindLineGraphEntry(record, 3), 1);  // the smallest in-limit value
  EXPECT_EQ(FindLineGraphEntry(record, 7), 3);  // the largest
  EXPECT_EQ(FindLineGraphEntry(record, 5), 2);
  EXPECT_EQ(FindLineGraphEntry(record, 12), -1);  // outside the limits
  EXPECT_EQ(FindLineGraphEntry(record, 4), -1);   // not a value of the data
}

}  // namespace
