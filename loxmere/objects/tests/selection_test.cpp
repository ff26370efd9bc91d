// The selection of a display list and the arrangement of the selected
// objects.
#include <gtest/gtest.h>

#include <vector>

#include "base/Undo.h"
#include "objects/tests/objects_test_support.h"
#include "testsupport/InternalError.h"

using namespace lxtest;

namespace {
// Gives the zero-based places of the selected objects counted from the head, so in the fixture a,
// b and c are 0, 1 and 2.
std::vector<int> Selected(CDisplayList& list)
{
  std::vector<int> out;
  int i = 0;
  for (POSITION pos = list.GetHeadPosition(); pos; ++i)
    if (list.GetNextObject(pos)->IsSelected()) out.push_back(i);
  return out;
}

// Lists the objects from head to tail, which is from the bottom of the z-order to the top.
std::vector<DisplayObject*> Order(CDisplayList& list)
{
  std::vector<DisplayObject*> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNextObject(pos));
  return out;
}

class ListSelection : public ::testing::Test {
 protected:
  void SetUp() override
  {
    a = AddSquare(list, 0, 0, 100);
    b = AddSquare(list, 200, 0, 100);
    c = AddSquare(list, 400, 0, 100);
    // Clears whatever selection adding the squares may have left, so the change counts in the
    // tests start from none selected.
    list.DeselectAll(false, false);
  }
  CDisplayList list;
  DL_Area *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(ListSelection, SelectInRectTogglesWithMode8AndCountsTheChanges)
{
  a->Select(0, false, false);
  const RECT r{-10, -10, 310, 110};  // covers a (selected) and b
  // Both changes count: a goes off and b comes on. The right edge at 310 stops short of c at 400.
  EXPECT_EQ(list.SelectInRect(&r, 8, false), 2);
  EXPECT_EQ(Selected(list), std::vector<int>{1});
}

TEST_F(ListSelection, SelectInRectInsideOrTouchingSelectsAndDeselects)
{
  const RECT part{50, 50, 250, 60};  // touches a and b, contains neither
  EXPECT_EQ(list.SelectInRect(&part, 2, false), 0);
  // Adding 1 to mode 2 or 4 accepts objects the rectangle merely touches. Without it they must lie
  // wholly inside.
  EXPECT_EQ(list.SelectInRect(&part, 2 | 1, false), 2);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 1}));
  EXPECT_EQ(list.SelectInRect(&part, 4 | 1, false), 2);
  EXPECT_TRUE(Selected(list).empty());
}

TEST_F(ListSelection, AnInvalidModeChangesNothing)
{
  const RECT r{-10, -10, 510, 110};
  // 6 combines select (2) with deselect (4), and 0 names no action. The rectangle covers all three
  // squares, so the zero counts come from the mode.
  EXPECT_EQ(list.SelectInRect(&r, 6, false), 0);
  EXPECT_EQ(list.SelectInRect(&r, 0, false), 0);
  EXPECT_TRUE(Selected(list).empty());
}

TEST_F(ListSelection, HiddenObjectsAreNeitherSelectedByAllNorByRectangles)
{
  b->m_flags |= DOF_HIDDEN;
  EXPECT_EQ(list.SelectAll(), 2);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 2}));
  EXPECT_EQ(list.DeselectAll(false, false), 2);
  const RECT r{-10, -10, 510, 110};
  EXPECT_EQ(list.SelectInRect(&r, 2, false), 2);
  EXPECT_FALSE(b->IsSelected());
}

TEST_F(ListSelection, InvertSwapsTheSelection)
{
  b->Select(0, false, false);
  EXPECT_EQ(list.InvertSelection(), 3);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 2}));
}

TEST_F(ListSelection, AlignLeftMovesTheOthersToTheSelectionsLeftEdge)
{
  list.SelectAll();
  // -1 leaves that axis alone. The result counts objects moved: a already sits at the left edge,
  // so 2 of 3.
  EXPECT_EQ(list.AlignSelected(0, -1), 2);
  EXPECT_EQ(b->m_bounds.left, 0);
  EXPECT_EQ(c->m_bounds.left, 0);
  EXPECT_EQ(b->m_bounds.top, 0);
  // aligned already: nothing moves a second time
  EXPECT_EQ(list.AlignSelected(0, -1), 0);
  EXPECT_EQ(list.AlignSelected(-1, 0), 0);
}

TEST_F(ListSelection, AlignRejectsUnknownCodes)
{
  list.SelectAll();
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { list.AlignSelected(3, -1); }));
  // -1 is the "leave alone" code, so -2 is the first value below the accepted range.
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { list.AlignSelected(-1, -2); }));
}

TEST_F(ListSelection, MoveResizeMapsTheSelectionBoundsOntoTheTarget)
{
  a->Select(0, false, false);
  b->Select(0, false, false);
  const RECT from{0, 0, 300, 100}, to{1000, 1000, 1600, 1200};  // twice the size
  // Both axes scale by 2 (300 to 600, 100 to 200), so b's left edge goes to 1000 + 200 x 2 = 1400
  // and its bottom to 1000 + 100 x 2 = 1200.
  EXPECT_EQ(list.MoveResizeSelection(&from, &to, false, true, true, true), 2);
  EXPECT_EQ(a->m_bounds.left, 1000);
  EXPECT_EQ(a->m_bounds.right, 1200);
  EXPECT_EQ(b->m_bounds.left, 1400);
  EXPECT_EQ(b->m_bounds.bottom, 1200);
  EXPECT_EQ(c->m_bounds.left, 400);  // unselected stays
}

TEST_F(ListSelection, StepZOrderSkipsSelectedAndStopsAtTheEnds)
{
  // forward from a: past b (selected) to c
  b->Select(0, false, false);
  // A step reorders the list, so the position is looked up again for each call instead of being
  // kept.
  ASSERT_TRUE(list.StepZOrder(a, list.FindObject(a), 1));
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{b, c, a}));
  EXPECT_FALSE(list.StepZOrder(a, list.FindObject(a), 1));  // the top-most
  ASSERT_TRUE(list.StepZOrder(a, list.FindObject(a), -1));
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{b, a, c}));
  // b is at the head, so there is nothing below it to step past and the call reports false. A null
  // position, by contrast, raises an internal error.
  EXPECT_FALSE(list.StepZOrder(b, list.FindObject(b), -1));
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { list.StepZOrder(a, nullptr, 1); }));
}
}  // namespace
