/*
 * Exercises insertion into vectors that are kept sorted, for integers, doubles, strings, keyed
 * positions and points. Each insert searches for the place of the new element, and flags decide
 * about order, letter case and whether an equal element may be added. The vector must already be
 * sorted by the same rule the call uses, or the search has no meaning. String and keyed inserts
 * report an index, while the others report a truth value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SortedVector.h"

namespace {

TEST(SortedVector, DuplicatesRefusedOrAllowed) {
  std::vector<int32_t> v{1, 3, 5, 7};
  // The result is true although the duplicate 5 was refused, so it does not tell whether the
  // vector grew.
  EXPECT_TRUE(SortedInsertInt(v, 5, true, false));
  EXPECT_EQ(v, (std::vector<int32_t>{1, 3, 5, 7}));
  EXPECT_TRUE(SortedInsertInt(v, 5, true, true));
  EXPECT_EQ(v, (std::vector<int32_t>{1, 3, 5, 5, 7}));
  EXPECT_TRUE(SortedInsertInt(v, -2, true, false));
  EXPECT_TRUE(SortedInsertInt(v, 4, true, false));
  EXPECT_EQ(v, (std::vector<int32_t>{-2, 1, 3, 4, 5, 5, 7}));
}

TEST(SortedVector, DescendingOrder) {
  std::vector<int32_t> v{7, 5, 3};
  // The third argument selects ascending order and the fourth allows duplicates; 9, 1 and 4 then
  // cover the front, the back and the middle.
  SortedInsertInt(v, 9, false, false);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 7, 5, 3}));
  SortedInsertInt(v, 1, false, false);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 7, 5, 3, 1}));
  SortedInsertInt(v, 4, false, false);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 7, 5, 4, 3, 1}));
  std::vector<double> d{3.5, 1.5};
  SortedInsertDouble(d, 2.5, false, false);
  SortedInsertDouble(d, 2.5, false, false);
  EXPECT_EQ(d, (std::vector<double>{3.5, 2.5, 1.5}));
}

TEST(SortedVector, UnsignedComparesUnsigned) {
  std::vector<uint32_t> v{1, 0x7FFFFFFF};
  // Compared as a signed number 0x80000000 would be negative and land before 1; here it has to
  // come last.
  SortedInsertUnsigned(v, 0x80000000u, true, false);
  SortedInsertUnsigned(v, 0, true, false);
  EXPECT_EQ(v, (std::vector<uint32_t>{0, 1, 0x7FFFFFFF, 0x80000000u}));
}

TEST(SortedVector, EmptyVectorsReceiveAtIndexZero) {
  std::vector<uint32_t> u;
  std::vector<int32_t> i;
  std::vector<double> d;
  std::vector<std::string> s;
  std::vector<SortedKeyEntry> k;
  std::vector<GPOINT> p;
  EXPECT_TRUE(SortedInsertUnsigned(u, 4, true, false));
  EXPECT_TRUE(SortedInsertInt(i, 4, false, false));
  EXPECT_TRUE(SortedInsertDouble(d, 4, true, false));
  EXPECT_EQ(SortedInsertString(s, std::string("x"), true, false, false, true), 0);
  EXPECT_EQ(SortedInsertKeyed(k, "x", {1, 2}, false, false, true), 0);
  EXPECT_TRUE(SortedInsertPoint(p, {1, 2}, false));
  EXPECT_EQ(u.size() + i.size() + d.size() + s.size() + k.size() + p.size(), 6u);
}

TEST(SortedVector, StringsWithAndWithoutCase) {
  // This list is sorted only when case is ignored, which matches the flag passed below.
  std::vector<std::string> v{"alpha", "MAIN", "zeta"};
  // Without regard to case Main equals MAIN: its index, nothing inserted.
  EXPECT_EQ(SortedInsertString(v, std::string("Main"), true, false, true, true), 1);
  EXPECT_EQ(v.size(), 3u);
  // Byte order: "MAIN" < "alpha" < "zeta"; the list above is not sorted that
  // way, so work on a list that is.
  std::vector<std::string> b{"MAIN", "alpha", "zeta"};
  EXPECT_EQ(SortedInsertString(b, std::string("Main"), true, false, false, true), 1);
  EXPECT_EQ(b, (std::vector<std::string>{"MAIN", "Main", "alpha", "zeta"}));
  // With insert clear only the position is reported.
  EXPECT_EQ(SortedInsertString(b, std::string("beta"), true, false, false, false), 3);
  EXPECT_EQ(b.size(), 4u);
  std::vector<std::string> desc{"c", "b", "a"};
  EXPECT_EQ(SortedInsertString(desc, std::string("bb"), false, false, false, true), 1);
  EXPECT_EQ(desc, (std::vector<std::string>{"c", "bb", "b", "a"}));
}

TEST(SortedVector, KeyedEntriesKeepTheirPositions) {
  std::vector<SortedKeyEntry> v;
  SortedInsertKeyed(v, "Oslo", {1, 1}, true, false, true);
  SortedInsertKeyed(v, "Bergen", {2, 2}, true, false, true);
  // Keyed inserts take no order flag: the three flags allow duplicates, ignore case and perform
  // the insertion.
  EXPECT_EQ(SortedInsertKeyed(v, "Oslo", {3, 3}, true, false, true), 1);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].key, "Bergen");
  EXPECT_EQ(v[1].pos, (GPOINT{3, 3}));  // before the equal one it hit
  EXPECT_EQ(v[2].pos, (GPOINT{1, 1}));
  EXPECT_EQ(SortedInsertKeyed(v, "oslo", {4, 4}, false, true, true), 1);  // refused: equal without case
  EXPECT_EQ(v.size(), 3u);
}

TEST(SortedVector, PointsByYThenXWithTolerance) {
  std::vector<GPOINT> v{{1, 2}};
  // The x values differ by 4e-7, which counts as equal, so the point is refused. Unlike the
  // integer insert, a refusal returns false here.
  EXPECT_FALSE(SortedInsertPoint(v, {1.0000004, 2}, false));
  EXPECT_EQ(v.size(), 1u);
  EXPECT_TRUE(SortedInsertPoint(v, {1.0000004, 2}, true));
  EXPECT_EQ(v.size(), 2u);
  std::vector<GPOINT> w{{0, 2}};
  // y is compared first, so (5, 1) goes before (0, 2) despite its larger x.
  EXPECT_TRUE(SortedInsertPoint(w, {5, 1}, false));
  EXPECT_EQ(w[0], (GPOINT{5, 1}));
  EXPECT_TRUE(SortedInsertPoint(w, {-3, 2}, false));  // same y: x decides
  EXPECT_EQ(w, (std::vector<GPOINT>{{5, 1}, {-3, 2}, {0, 2}}));
  // Greater y but smaller x than the last point: searched, not appended blindly.
  EXPECT_TRUE(SortedInsertPoint(w, {-10, 2.5}, false));
  EXPECT_EQ(w.back(), (GPOINT{-10, 2.5}));
  // 1.5 falls between the y values 1 and 2, hence index 1.
  EXPECT_TRUE(SortedInsertPoint(w, {-10, 1.5}, false));
  EXPECT_EQ(w[1], (GPOINT{-10, 1.5}));
}

}  // namespace
