// Dispersal of points and rearrangement of texts: the candidate order, the
// repeatable random places, what counts as a conflict, one undo step.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/DisperseDlg.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"

namespace {

// Without a line break find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class Dispersal : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // Tests that expect a message set this to 0 for a while; setting it here gives each test the
    // same start.
    g_nonInteractive = 1;
    g_logPerInch = 1000;
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  DL_Point* Point(double x, double y) { return CreatePointObject(list, GPOINT{x, y}, nullptr, 0, 1, 0, -1); }
  static GPOINT Centre(DisplayObject* o)
  {
    GPOINT c;
    o->GetCenter(&c);
    return c;
  }
  CDisplayList* list = nullptr;
};

TEST(RectsConflict, OnlyOverlapsOfMoreThanOneUnitBothWays)
{
  const RECT a{0, 0, 10, 10};
  EXPECT_TRUE(RectsConflict(a, RECT{5, 5, 15, 15}));
  EXPECT_FALSE(RectsConflict(a, RECT{10, 0, 20, 10}));  // touching
  EXPECT_FALSE(RectsConflict(a, RECT{9, 0, 20, 10}));   // one unit
  // Overlaps by 2 units in x (8 to 10), just enough. The next case is 5 wide but 1 high and fails,
  // so both directions must exceed one unit.
  EXPECT_TRUE(RectsConflict(a, RECT{8, 0, 20, 10}));
  EXPECT_FALSE(RectsConflict(a, RECT{5, 9, 15, 20}));
}

TEST_F(Dispersal, TheFirstOfTwoAtOnePlaceGoesToAngleZero)
{
  DL_Point* first = Point(1000, 1000);
  DL_Point* second = Point(1000, 1000);
  DisperseOptions o;
  ASSERT_TRUE(DispersePoints(o));
  // The first point moves right with y unchanged, which is angle zero; the second can then stay.
  EXPECT_EQ(Centre(first).x, 1000 + 502);
  EXPECT_EQ(Centre(first).y, 1000);
  EXPECT_EQ(Centre(second).x, 1000);
  EXPECT_EQ(Centre(second).y, 1000);
  // One step puts it back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Centre(first).x, 1000);
}

TEST_F(Dispersal, RandomPlacesRepeatAndComeFromTheFifteenBitGenerator)
{
  DisperseOptions o;
  o.method = 1;
  std::vector<GPOINT> runs[2];
  for (auto& run : runs) {
    std::vector<DL_Point*> pts;
    for (int i = 0; i < 6; ++i) pts.push_back(Point(5000, 5000));
    ASSERT_TRUE(DispersePoints(o));
    for (DL_Point* p : pts) run.push_back(Centre(p));
    // Undo and delete leave the layer empty again, so the second run meets the same six points.
    // Equal results then show that the random sequence starts afresh with each call.
    ASSERT_TRUE(UndoLastTransaction());
    for (DL_Point* p : pts) DeleteDisplayObject(p);
  }
  EXPECT_EQ(runs[0], runs[1]);
  // Seed 1: 41 and 18467 land beyond the limit; 6334 and 26500 give the place.
  EXPECT_EQ(runs[0][0].x, 5000 - 1000 + 6334 * 2000 / 32767);
  // In whole numbers 6334 * 2000 / 32767 is 386 and 26500 * 2000 / 32767 is 1617, giving (4386,
  // 5617), about 870 from the start. The pair before it gives offsets -998 and 127, about 1006
  // away and so over the limit of 1000.
  EXPECT_EQ(runs[0][0].y, 5000 - 1000 + 26500 * 2000 / 32767);
  // The limit is a circle: a corner of the square from which places are drawn would be too far.
  for (const GPOINT& p : runs[0]) EXPECT_LE(std::hypot(p.x - 5000, p.y - 5000), 1000.0);
}

TEST_F(Dispersal, NothingToDoSaysSoUnlessAlone)
{
  Point(0, 0);
  g_nonInteractive = 0;
  ui.dialogs.clear();
  DisperseOptions o;
  // Having nothing to move still counts as success.
  ASSERT_TRUE(DispersePoints(o));
  EXPECT_TRUE(ui.dialogs.empty());  // a single point
  Point(5000, 0);
  ASSERT_TRUE(DispersePoints(o));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(FirstLine(ui.dialogs[0].text), "No point objects are within checking distance.");
  g_nonInteractive = 1;
}

TEST_F(Dispersal, TooCrowdedReportsTheLimit)
{
  for (int i = 0; i < 30; ++i) Point(0, 0);
  g_nonInteractive = 0;
  ui.dialogs.clear();
  DisperseOptions o;
  // The call succeeds even though some points found no place; the message alone tells the user.
  ASSERT_TRUE(DispersePoints(o));
  // Put back before the assertions, so that a failing one cannot leave the test with messages
  // switched on.
  g_nonInteractive = 1;
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(FirstLine(ui.dialogs[0].text), "Unable to move all point objects within moving limits.");
}

TEST_F(Dispersal, ATextOnAPointMovesAndTextsClearEachOther)
{
  DL_Point* p = Point(100, 100);
  DL_Text* t = MakeTextObject(DOK_TEXT, "Label", p->m_bounds);
  list->AddObject(t);
  const RECT before = t->m_bounds;
  RearrangeTextOptions o;
  ASSERT_TRUE(RearrangeOverlappingText(o));
  EXPECT_NE(t->m_bounds.left, before.left);
  EXPECT_FALSE(RectsConflict(t->m_bounds, p->m_bounds));
  // Besides testing undo, this puts the text back on the point, the layout the second half needs.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(t->m_bounds.left, before.left);
  // With points allowed under texts a lone text stays.
  o.okToOverlapPoints = true;
  ASSERT_TRUE(RearrangeOverlappingText(o));
  EXPECT_EQ(t->m_bounds.left, before.left);
}

TEST_F(Dispersal, FourDirectionsTakeTheSmallestDisplacement)
{
  DL_Text* a = MakeTextObject(DOK_TEXT, "A", RECT{0, 0, 400, 100});
  DL_Text* b = MakeTextObject(DOK_TEXT, "B", RECT{0, 50, 400, 150});
  list->AddObject(a);
  list->AddObject(b);
  RearrangeTextOptions o;
  o.method = 1;
  // The texts overlap by 50 in height and 400 in width. A clears B by moving up 50, against 150
  // down or 400 sideways, so up wins.
  ASSERT_TRUE(RearrangeOverlappingText(o));
  // A (first by top) goes above B: its bottom at B's top.
  EXPECT_EQ(a->m_bounds.bottom, 50);
  EXPECT_EQ(a->m_bounds.left, 0);
  // B keeps its place, because touching edges are no conflict.
  EXPECT_EQ(b->m_bounds.top, 50);
}

TEST(DisperseValidation, RangesOfTheDialog)
{
  DisperseOptions o;
  EXPECT_TRUE(ValidateDisperseOptions(o));
  o.checkingDistance = 1000;  // not below the maximum
  EXPECT_FALSE(ValidateDisperseOptions(o));
  // With this option set the same checking distance of 1000 is accepted, so its range no longer
  // matters.
  o.onlyOverlapped = true;
  EXPECT_TRUE(ValidateDisperseOptions(o));
  // onlyOverlapped is still set, so the refusal comes from the increment.
  o.distanceIncrement = 2000;
  EXPECT_FALSE(ValidateDisperseOptions(o));
  RearrangeTextOptions t;
  EXPECT_TRUE(ValidateRearrangeTextOptions(t));
  t.angleIncrement = 91;
  EXPECT_FALSE(ValidateRearrangeTextOptions(t));
}

}  // namespace
