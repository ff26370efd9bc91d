// The digital filter catalogue tree.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "meshcraft/DigitalFilter.h"
#include "meshcraft/FilterCatalogue.h"

using namespace grd;

TEST(FilterCatalogue, WalkingVisitsEveryRowBeforeTheSentinel) {
  int rows = 0, groups = 0, lowPass = 0;
  std::set<int> kinds;
  // Starting from 0 forces the first row to be at level 1, because a row may be at most one level
  // deeper than the one before it. Going back up may skip levels.
  int previousLevel = 0;
  // The pointer is declared outside the loop so that the sentinel it stops on can be examined
  // afterwards.
  const CDigitalFilterTreeNode* row = CDigitalFilterTreeNode::TreeRoot();
  for (; row->level != -1; ++row) {
    ++rows;
    ASSERT_GE(row->level, 1);
    EXPECT_LE(row->level, previousLevel + 1) << row->name;  // depth-first order
    previousLevel = row->level;
    ASSERT_NE(row->name, nullptr);
    ASSERT_NE(row->description, nullptr);
    EXPECT_NE(std::string(row->description), "") << row->name;
    // Kind -1 marks a group heading. The sentinel carries it too, so the walk has to stop on level
    // and not on kind.
    if (row->kind == -1) {
      ++groups;
      // The comparison adds 0 or 1. The heading occurs twice in the tree, so a group's name does
      // not identify it.
      lowPass += std::string(row->name) == "Low-pass Filters";
      continue;
    }
    EXPECT_TRUE(row->level == 3 || row->level == 4) << row->name;
    // The second member of the result is false for a kind already in the set, which catches
    // duplicates.
    EXPECT_TRUE(kinds.insert(row->kind).second) << row->kind;
  }
  EXPECT_EQ(rows, 80);
  EXPECT_EQ(groups, 16);
  // With 64 distinct kinds, a smallest of 0 and a largest of 63, no number in the range is
  // missing. Together with the 16 groups they make up the 80 rows.
  EXPECT_EQ(kinds.size(), 64u);
  EXPECT_EQ(*kinds.begin(), 0);
  EXPECT_EQ(*kinds.rbegin(), 63);
  EXPECT_EQ(lowPass, 2);
  EXPECT_EQ(row->kind, -1);
  EXPECT_STREQ(row->name, "END-OF-LIST SENTINAL");
  EXPECT_STREQ(row->description, " ");
}

// Looks rows up by filter kind. Since 63 is found at level 3 and 0 at level 4, callers cannot
// assume a fixed depth for filters.
TEST(FilterCatalogue, FromMetric) {
  const CDigitalFilterTreeNode* row = CDigitalFilterTreeNode::FromMetric(0);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "Moving Average (mxn)");
  EXPECT_EQ(row->level, 4);
  row = CDigitalFilterTreeNode::FromMetric(63);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "Robinson 5-level (3x3)");
  EXPECT_EQ(row->level, 3);
  // Group headings share kind -1, so this lookup cannot select a particular one; it gives the
  // root.
  EXPECT_EQ(CDigitalFilterTreeNode::FromMetric(-1), CDigitalFilterTreeNode::TreeRoot());
  EXPECT_STREQ(CDigitalFilterTreeNode::TreeRoot()->name, "Linear Convolution Filters");
  // A kind past the last one gives null and not the sentinel row, so callers must check before
  // using the result.
  EXPECT_EQ(CDigitalFilterTreeNode::FromMetric(64), nullptr);
  EXPECT_STREQ(CDigitalFilterTreeNode::FromMetric(6)->description, "X-pattern moving average. ");
  // Descriptions are compared exactly, including the trailing blank. A filter with nothing to say
  // has a single blank, which keeps the field from being empty.
  EXPECT_STREQ(CDigitalFilterTreeNode::FromMetric(9)->description, " ");
  // Rows can be copied and reassigned as plain values without disturbing the table.
  CDigitalFilterTreeNode copy = *CDigitalFilterTreeNode::FromMetric(59);
  copy = *CDigitalFilterTreeNode::FromMetric(12);
  EXPECT_EQ(copy.kind, 12);
  EXPECT_STREQ(copy.name, "Mean Removal (3x3)");
}

// The names tell the filters' sizes: "(mxn)" ones can be resized, the others
// have the size in their name.
TEST(FilterCatalogue, NamesAgreeWithTheFilters) {
  for (int kind = 0; kind < 64; ++kind) {
    const std::string name = CDigitalFilterTreeNode::FromMetric(kind)->name;
    std::unique_ptr<CDigitalFilter> f(CDigitalFilter::New(kind));
    if (name.find("(mxn)") != std::string::npos) {
      EXPECT_TRUE(f->Flags() & CDigitalFilter::FILTER_RESIZABLE) << name;
    } else {
      const std::string size = std::to_string(f->nRow()) + "x" + std::to_string(f->nCol());
      EXPECT_NE(name.find("(" + size + ")"), std::string::npos) << name;
      EXPECT_FALSE(f->Flags() & CDigitalFilter::FILTER_RESIZABLE) << name;
    }
  }
}
