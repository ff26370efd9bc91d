// The options record of the area operations and its three helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/AreaOperationOptions.h"

namespace {
TEST(AreaOperationOptions, KeepsCopiesOfWhatItIsGiven)
{
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(10, 20, 30), 2, 7);
  int target = 0;
  // The third text is passed as null and the fifth as "", and both must read back as empty
  // strings.
  AreaOperationOptions o(&target, &line, nullptr, 3, 4, 1, 0, 1, 0, "a", "b", nullptr, "d", "", "f", "g", "h", 1);
  EXPECT_EQ(o.count1, 3);
  EXPECT_EQ(o.count2, 4);
  EXPECT_EQ(o.flag1, 1);
  EXPECT_EQ(o.flag2, 0);
  EXPECT_EQ(o.flag3, 1);
  EXPECT_EQ(o.createFlag, 1);
  EXPECT_EQ(o.target, &target);
  const char* want[8] = {"a", "b", "", "d", "", "f", "g", "h"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::string(o.texts[i].c_str()), want[i]) << i;
  EXPECT_EQ(o.line.color, RGB(10, 20, 30));
  line.color = RGB(1, 1, 1);  // an own copy
  EXPECT_EQ(o.line.color, RGB(10, 20, 30));
}

TEST(AreaOperationOptions, RemoveIndexAndShift)
{
  // A false result means the value was found: its entry becomes -1 and larger entries behind it
  // drop by one, so removing 3 from {0, 3, 5} gives {0, -1, 4}. An absent value still shifts the
  // larger ones, and the result is true.
  struct Case {
    std::vector<int> in;
    int value;
    std::vector<int> out;
    bool result;
  };
  const Case cases[] = {
      {{0, 3, 5}, 3, {0, -1, 4}, false},
      {{0, 3, 5}, 9, {0, 3, 5}, true},
      {{0, 3, 5}, 1, {0, 2, 4}, true},
      {{3, 1, 3}, 3, {3, 1, -1}, false},  // met from the back; the elements before it unchanged
      {{}, 0, {}, true},
  };
  for (const Case& c : cases) {
    // The call edits the vector in place, so each case works on a copy.
    std::vector<int> v = c.in;
    EXPECT_EQ(RemoveIndexAndShift(v, c.value), c.result);
    EXPECT_EQ(v, c.out);
  }
}

TEST(AreaOperationOptions, AnyPointInRingCountsTheEdge)
{
  const std::vector<GPOINT> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // One point is enough: (20, 20) lies outside, but (10, 5) sits on the side x = 10.
  EXPECT_TRUE(AnyPointInRing({{20, 20}, {10, 5}}, ring));  // on the edge
  EXPECT_TRUE(AnyPointInRing({{5, 5}}, ring));
  EXPECT_FALSE(AnyPointInRing({{20, 20}, {-1, 5}}, ring));
  EXPECT_FALSE(AnyPointInRing({}, ring));
}

TEST(AreaOperationOptions, AllIndexedEntriesPositive)
{
  const std::vector<IndexedCount> table{{1}, {0}, {3}};
  EXPECT_TRUE(AllIndexedEntriesPositive({}, table));
  // Entry 1 holds 0 but is not indexed here, so it does not count; adding index 1 below turns the
  // result false.
  EXPECT_TRUE(AllIndexedEntriesPositive({0, 2}, table));
  EXPECT_FALSE(AllIndexedEntriesPositive({0, 1, 2}, table));
}
}  // namespace
