// The scattered data set: points, housekeeping and the data filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/BreakLines.h"
#include "meshcraft/Data.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

TEST(Datum, PredicatesByStatus) {
  struct Case {
    int id, status;
    bool active, duplicate, excluded, superseded, deleted;
    int group;
  };
  // Status 3 means retained in group 3, -7 means deleted from group 7, and 0 means no group. The
  // excluded and superseded codes are negative-like special cases that belong to no group. The
  // largest group tested, 0x7FFFFFFE, must survive the change of sign. With ID 0 every predicate
  // is false, whatever the status.
  const Case cases[] = {
      {5, 0, true, false, false, false, false, 0},
      {5, 3, true, true, false, false, false, 3},
      {5, -7, false, true, false, false, true, 7},
      {5, CDatum::kExcluded, false, false, true, false, false, 0},
      {5, CDatum::kSuperseded, false, false, false, true, false, 0},
      {5, -0x7FFFFFFE, false, true, false, false, true, 0x7FFFFFFE},
      {0, 0, false, false, false, false, false, 0},
      {0, CDatum::kExcluded, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    CDatum d(1, 2, 3, c.id, c.status);
    EXPECT_EQ(d.IsActive(), c.active) << c.status;
    EXPECT_EQ(d.IsDuplicate(), c.duplicate) << c.status;
    EXPECT_EQ(d.IsExcluded(), c.excluded) << c.status;
    EXPECT_EQ(d.IsSuperseded(), c.superseded) << c.status;
    EXPECT_EQ(d.IsDeleted(), c.deleted) << c.status;
    EXPECT_EQ(d.GetGroup(), c.group) << c.status;
  }
  // A negative ID is what marks a point as artificial.
  CDatum a(1, 2, 3, -4);
  EXPECT_TRUE(a.IsArtificial());
  EXPECT_FALSE(a.IsOriginal());
  a.Invalidate();
  EXPECT_TRUE(a.IsInvalid());
}

TEST(Datum, OrderAndEqualityIgnoreStatus) {
  EXPECT_TRUE(CDatum(1, 2, 3, 4, 0) == CDatum(1, 2, 3, 4, -9));
  EXPECT_FALSE(CDatum(1, 2, 3, 4) == CDatum(1, 2, 3, 5));
  EXPECT_TRUE(CDatum(1, 9, 9, 9) < CDatum(2, 0, 0, 0));
  EXPECT_TRUE(CDatum(1, 1, 9, 9) < CDatum(1, 2, 0, 0));
  EXPECT_TRUE(CDatum(1, 1, 1, 9) < CDatum(1, 1, 2, 0));
  EXPECT_TRUE(CDatum(1, 1, 1, 1) < CDatum(1, 1, 1, 2));
  EXPECT_TRUE(CDatum(1, 1, 1, 2) > CDatum(1, 1, 1, 1));
  // The order goes by X, then Y, Z and ID. Two points that differ only in status are therefore
  // equal, and neither is less than the other.
  EXPECT_FALSE(CDatum(1, 1, 1, 1, 5) < CDatum(1, 1, 1, 1, 0));
  CDatum zero;
  EXPECT_EQ(zero.X(), 0);
  EXPECT_EQ(zero.ID(), 0);
  EXPECT_EQ(CDatum(1, 2, 3).ID(), 0);
}

TEST(Datum, ArtificialIdsContinueOneSequence) {
  // The sequence counts downwards and is shared by all data sets, so its start depends on what ran
  // before. The test compares with the first value drawn and never with a fixed number.
  int first = CDatum::NextArtificialID();
  EXPECT_LT(first, 0);
  EXPECT_EQ(CDatum::NextArtificialID(), first - 1);
  CData a, b;
  a.AddDatum(0, 0, 1, 1);
  a.AddDatum(0, 0, 2, 2);
  // The copy is made before filtering, so each set creates its own average. The two calls above
  // used first and first - 1, which leaves first - 2 for a and first - 3 for b.
  b = a;
  ASSERT_TRUE(a.FilterDuplicates(14, 0, 0, false));
  ASSERT_TRUE(b.FilterDuplicates(14, 0, 0, false));
  EXPECT_EQ(a.Active().back().ID(), first - 2);
  EXPECT_EQ(b.Active().back().ID(), first - 3);
}

TEST(Data, InvalidPointStaysUntilTheNextFilter) {
  CData d;
  // ID 0 makes the datum invalid: it stays in the active list, but nActive and nOriginal leave it
  // out.
  d.AddDatum(0, 0, 0, 0);
  d.AddDatum(1, 1, 1, 1);
  EXPECT_EQ(d.Active().size(), 2u);
  EXPECT_EQ(d.nActive(), 1);
  EXPECT_EQ(d.nOriginal(), 1);
  ASSERT_TRUE(d.FilterExclusions(nullptr, "x", false));
  EXPECT_EQ(d.Active().size(), 2u);  // a null filter does nothing
  // Rejects nothing, so the only point that can leave the active list is the invalid one. Any
  // non-null filter run is enough to move it to the removed list.
  struct None : CData::CExclusionFilter {
    bool Excludes(const CDatum&) const override { return false; }
  } none;
  ASSERT_TRUE(d.FilterExclusions(&none, "none", false));
  EXPECT_EQ(d.Active().size(), 1u);
  ASSERT_EQ(d.Removed().size(), 1u);
  EXPECT_EQ(d.Removed()[0].ID(), 0);
}

TEST(Data, SortOrdersBothListsAndShowsProgress) {
  ScopedRecorder rec;
  CData d;
  const int n = 20000;
  // 7919 shares no factor with 20000, so X takes each value from 0 to 19999 once, in scrambled
  // order.
  for (int i = 0; i < n; ++i) d.AddDatum((i * 7919) % n, i % 3, 0, i + 1);
  ASSERT_TRUE(d.Sort(true));
  EXPECT_TRUE(std::is_sorted(d.Active().begin(), d.Active().end()));
  EXPECT_TRUE(d.Valid() & CData::VALID_SORTED);
  ASSERT_EQ(rec->Count(GRD_CB_PROGRESS_START), 1);
  EXPECT_EQ(rec->events[0].text, "Sorting the data...");
  EXPECT_EQ(rec->events[0].flags, 3);
  // 20000 points in chunks of 8192 need three steps, the last one partial.
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 3);  // chunks of 8192
  rec->events.clear();
  EXPECT_TRUE(d.Sort(true));  // already sorted: no progress scope
  EXPECT_TRUE(rec->events.empty());
  CData empty;
  EXPECT_TRUE(empty.Sort(false));
  EXPECT_TRUE(rec->events.empty());
}

TEST(Data, CancelledSortLeavesASortedPrefix) {
  ScopedRecorder rec;
  rec->cancelAfterFractions = 0;
  CData d;
  // X falls from 10000 to 1, so a sorted first chunk alone is not enough: the smallest 8192 values
  // must be moved in from the far end, which puts X = 8192 at position 8191. The tail is unsorted,
  // so the sorted flag must stay off.
  for (int i = 0; i < 10000; ++i) d.AddDatum(10000 - i, 0, 0, i + 1);
  EXPECT_FALSE(d.Sort(true));
  EXPECT_FALSE(d.Valid() & CData::VALID_SORTED);
  const auto& a = d.Active();
  EXPECT_TRUE(std::is_sorted(a.begin(), a.begin() + 8192));
  EXPECT_EQ(a[0].X(), 1);
  EXPECT_EQ(a[8191].X(), 8192);
}

TEST(Data, AreCollinear) {
  // Fewer than three points can never span an area, so the answer is true for every tolerance.
  CData two;
  two.AddDatum(0, 0, 0, 1);
  two.AddDatum(1, 1, 0, 2);
  EXPECT_TRUE(two.AreCollinear(DBL_EPSILON));
  CData sameX;
  for (int i = 0; i < 4; ++i) sameX.AddDatum(5, i, 0, i + 1);
  EXPECT_TRUE(sameX.AreCollinear(DBL_EPSILON));
  CData sameY;
  for (int i = 0; i < 4; ++i) sameY.AddDatum(i, 5, 0, i + 1);
  EXPECT_TRUE(sameY.AreCollinear(DBL_EPSILON));
  CData diagonal;
  for (int i = 0; i < 5; ++i) diagonal.AddDatum(i, 2 * i + 1, 0, i + 1);
  EXPECT_TRUE(diagonal.AreCollinear(DBL_EPSILON));
  CData triangle;
  triangle.AddDatum(0, 0, 0, 1);
  triangle.AddDatum(10, 0, 0, 2);
  // The triangle has base 10 and height 1, so its area is 5. That is far above DBL_EPSILON * 100,
  // about 2.2e-14, but below the 10 that a tolerance of 0.1 allows.
  triangle.AddDatum(5, 1, 0, 3);
  EXPECT_FALSE(triangle.AreCollinear(DBL_EPSILON));
  EXPECT_TRUE(triangle.AreCollinear(0.1));  // area 5 <= 0.1 * 100
}

namespace {

// Adds the points in the given order through AddDatum. Only coordinates and ID are passed on, so a
// status set in the list is dropped.
CData Group(std::initializer_list<CDatum> points) {
  CData d;
  for (const CDatum& p : points) d.AddDatum(p.X(), p.Y(), p.Z(), p.ID());
  return d;
}

}  // namespace

TEST(DataFilters, DuplicateRulesTable) {
  // One group of four members within tolerance; which ID is kept.
  struct Case {
    int rule;
    int kept;  // 0: none retained
  };
  // Rules 2 and 3 keep the lowest and highest ID. Rules 4 to 6 keep the minimum, maximum and
  // median X, 7 to 9 the same for Y, and 10 to 12 for Z. With four members the lower middle value
  // counts as the median: Z sorts to 1, 3, 5, 9, so rule 12 keeps Z = 3, ID 4. Rule 1 and the
  // numbers outside the table keep nothing.
  const Case cases[] = {
      {1, 0},  {2, 1},  {3, 4},  {4, 3},  {5, 1},  {6, 2},  {7, 2},  {8, 4},
      {9, 3},  {10, 1}, {11, 2}, {12, 4}, {99, 0}, {-3, 0},
  };
  for (const Case& c : cases) {
    // X: 0.3 0.1 0.0 0.2 (IDs 1..4); Y: 0.2 0.0 0.1 0.3; Z: 1 9 5 3.
    CData d = Group({CDatum(0.3, 0.2, 1, 1), CDatum(0.1, 0.0, 9, 2), CDatum(0.0, 0.1, 5, 3), CDatum(0.2, 0.3, 3, 4)});
    ASSERT_TRUE(d.FilterDuplicates(c.rule, 1, 1, false));
    EXPECT_EQ(d.nDupGroup(), 1) << c.rule;
    EXPECT_EQ(d.nDeleted(), c.kept ? 3 : 4) << c.rule;
    if (c.kept) {
      ASSERT_EQ(d.Active().size(), 1u) << c.rule;
      EXPECT_EQ(d.Active()[0].ID(), c.kept) << c.rule;
      // The survivor carries its group number as a positive status.
      EXPECT_EQ(d.Active()[0].Status(), 1) << c.rule;
    } else {
      EXPECT_TRUE(d.Active().empty()) << c.rule;
    }
    // The rule is stored as passed, even 99 or -3, so code that reads it back must not use it as a
    // table index unchecked.
    EXPECT_EQ(d.DupRule(), c.rule);
  }
}

TEST(DataFilters, ArtificialRules) {
  struct Case {
    int rule;
    double z;
  };
  // The three Z values 1, 2 and 7 give a sum of 10, a mean of 10 / 3 and a midrange of (1 + 7) / 2
  // = 4. X and Y are 0, 0.3 and 0.6 in some order, so they come to 0.3 under each rule; rule 13
  // sums Z only, as a sum of X would be 0.9.
  const Case cases[] = {{13, 10}, {14, 10.0 / 3.0}, {15, 4}};
  for (const Case& c : cases) {
    CData d = Group({CDatum(0, 0, 1, 1), CDatum(0.3, 0.6, 2, 2), CDatum(0.6, 0.3, 7, 3), CDatum(50, 50, 0, 4)});
    ASSERT_TRUE(d.FilterDuplicates(c.rule, 1, 1, false));
    ASSERT_EQ(d.Active().size(), 2u);
    const CDatum& a = d.Active().back();
    EXPECT_TRUE(a.IsArtificial());
    EXPECT_EQ(a.Status(), 1);
    EXPECT_DOUBLE_EQ(a.X(), 0.3);
    EXPECT_DOUBLE_EQ(a.Y(), 0.3);
    EXPECT_DOUBLE_EQ(a.Z(), c.z) << c.rule;
    EXPECT_EQ(d.nDupGroup(), 1);
    EXPECT_EQ(d.nDeleted(), 3);
    EXPECT_EQ(d.nArtificial(), 1);
    EXPECT_EQ(d.nRetained(), 1);
    // All three members go, since the artificial point replaces them; -1 marks them as deleted
    // from group 1.
    for (const CDatum& r : d.Removed()) EXPECT_EQ(r.Status(), -1);
  }
}

TEST(DataFilters, RandomKeepsOneMember) {
  CData d = Group({CDatum(0, 0, 1, 1), CDatum(0, 0, 2, 2), CDatum(0, 0, 3, 3)});
  ASSERT_TRUE(d.FilterDuplicates(16, 0, 0, false));
  ASSERT_EQ(d.Active().size(), 1u);
  // The choice is random, so only the range of the surviving ID can be checked.
  EXPECT_GE(d.Active()[0].ID(), 1);
  EXPECT_LE(d.Active()[0].ID(), 3);
}

TEST(DataFilters, GroupsAreSeededInSortedOrder) {
  // A (0,0), B (0.8,0), C (1.6,0) with tolerance 1: A and B group, C stays.
  CData d = Group({CDatum(1.6, 0, 0, 3), CDatum(0, 0, 0, 1), CDatum(0.8, 0, 0, 2)});
  ASSERT_TRUE(d.FilterDuplicates(2, 1, 1, false));
  ASSERT_EQ(d.Active().size(), 2u);
  EXPECT_EQ(d.Active()[0].ID(), 1);
  EXPECT_EQ(d.Active()[0].Status(), 1);
  EXPECT_EQ(d.Active()[1].ID(), 3);
  EXPECT_EQ(d.Active()[1].Status(), 0);
  EXPECT_EQ(d.nDupGroup(), 1);
}

TEST(DataFilters, FirstKeepsTheSmallestIdEvenWhenNotTheSeed) {
  // ID 9 has the smallest X and seeds the group, yet the rule looks at all members and keeps ID 2.
  CData d = Group({CDatum(0, 0, 0, 9), CDatum(0.5, 0, 0, 2), CDatum(0.7, 0, 0, 5)});
  ASSERT_TRUE(d.FilterDuplicates(2, 1, 1, false));
  ASSERT_EQ(d.Active().size(), 1u);
  EXPECT_EQ(d.Active()[0].ID(), 2);
}

TEST(DataFilters, RefilterAndResetRestoreEverything) {
  CData d = Group({CDatum(0, 0, 1, 1), CDatum(0, 0, 2, 2), CDatum(0, 0, 3, 3), CDatum(9, 9, 9, 4)});
  ASSERT_TRUE(d.FilterDuplicates(14, 0, 0, false));
  EXPECT_EQ(d.Active().size(), 2u);
  // Another rule brings back the deleted members first.
  ASSERT_TRUE(d.FilterDuplicates(3, 0, 0, false));
  // The average made by the previous rule must go before regrouping, or it would count as one more
  // coincident point.
  EXPECT_EQ(d.nArtificial(), 0);
  ASSERT_EQ(d.Active().size(), 2u);
  EXPECT_EQ(d.Active()[0].ID(), 3);
  // Rule 0 undoes the duplicate filtering without sorting.
  ASSERT_TRUE(d.FilterDuplicates(0, 0, 0, false));
  EXPECT_EQ(d.Active().size(), 4u);
  EXPECT_TRUE(d.Removed().empty());

  ASSERT_TRUE(d.FilterDuplicates(14, 0, 0, false));
  // The average of the group has Z = 2, so this filter catches only ID 4 with Z = 9. The reset
  // then has to undo both a duplicate and an exclusion pass.
  struct Big : CData::CExclusionFilter {
    bool Excludes(const CDatum& p) const override { return p.Z() > 5; }
  } big;
  ASSERT_TRUE(d.FilterExclusions(&big, "Z > 5", false));
  EXPECT_EQ(d.nExcluded(), 1);
  EXPECT_EQ(d.Filters().size(), 1u);
  d.ResetFilters();
  EXPECT_EQ(d.Active().size(), 4u);
  EXPECT_TRUE(d.Removed().empty());
  EXPECT_TRUE(d.Filters().empty());
  // No artificial point, with its negative ID, may survive the reset, and old group numbers must
  // be cleared.
  for (const CDatum& p : d.Active()) {
    EXPECT_GT(p.ID(), 0);
    EXPECT_EQ(p.Status(), 0);
  }
  EXPECT_EQ(d.DupRule(), 14);  // the rule stays
}

TEST(DataFilters, CopyIsIndependent) {
  CData a = Group({CDatum(0, 0, 1, 1), CDatum(0, 0, 2, 2)});
  // Rule 1 empties the active list of b, so any storage shared with a would show there.
  CData b(a);
  ASSERT_TRUE(b.FilterDuplicates(1, 0, 0, false));
  EXPECT_EQ(a.Active().size(), 2u);
  EXPECT_EQ(a.nDeleted(), 0);
  EXPECT_TRUE(b.Active().empty());
}

TEST(DataFilters, CancelledDuplicateFilterMovesNothing) {
  ScopedRecorder rec;
  CData d = Group({CDatum(0, 0, 1, 1), CDatum(0, 0, 2, 2), CDatum(5, 5, 1, 3), CDatum(5, 5, 2, 4)});
  rec->cancelAfterFractions = 3;  // the sort's two fractions, then the first two points
  EXPECT_FALSE(d.FilterDuplicates(14, 0, 0, true));
  // Grouping was stopped midway, so no point may have left the active list and no average may have
  // been added, even for a pair already visited. The order may still differ, because the sort ran
  // first.
  EXPECT_EQ(d.Active().size(), 4u);
  EXPECT_EQ(d.nArtificial(), 0);
  EXPECT_EQ(rec->events[0].text, "Filtering the duplicate data...");
  EXPECT_EQ(rec->events[0].flags, 3);
}

TEST(DataFilters, BreaklineFilter) {
  CBreakLines lines;
  CBreakLine b;
  b.AddDatum(CDatum(0, 0, 10, 0));
  b.AddDatum(CDatum(10, 0, 20, 0));
  lines.Lines().push_back(b);
  // The breakline runs from (0, 0) to (10, 0) with tolerance 0.1. ID 1 is 0.05 away and is
  // superseded, and ID 2 is 3 away. ID 3 has Y = 0 but lies 10 past the end, so it shows that the
  // segment is not extended.
  CData d = Group({CDatum(5, 0.05, 1, 1), CDatum(5, 3, 1, 2), CDatum(20, 0, 1, 3)});
  CData untouched(d);
  // An empty breakline set succeeds but does not mark the data as filtered.
  ASSERT_TRUE(untouched.FilterForBreakLines(CBreakLines(), 0, 1, 0.1, 0.1, false));
  EXPECT_FALSE(untouched.BreakLineFiltered());
  ASSERT_TRUE(d.FilterForBreakLines(lines, 0, 1, 0.1, 0.1, false));
  EXPECT_TRUE(d.BreakLineFiltered());
  EXPECT_EQ(d.nSuperseded(), 1);
  ASSERT_EQ(d.Removed().size(), 1u);
  EXPECT_EQ(d.Removed()[0].ID(), 1);
  d.ResetFilters();
  EXPECT_FALSE(d.BreakLineFiltered());
  EXPECT_EQ(d.Active().size(), 3u);
}
