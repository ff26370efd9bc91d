// The Arrange menu in the started program: Align Objects > Left moves the
// selected objects to the selection's left edge in one "Align" step, and
// objects already aligned move nothing, leave the map unmodified and add no
// step; Move to Front puts the selected object on top of the drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/WinApp.h"
#include "app/SplashWindow.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ArrangeRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    list = doc->GetActiveLayer()->GetDisplayList();
    CurrentDocScope scope(doc, view);
    for (int i = 0; i < 3; ++i) {
      objects.push_back(CreateAreaObject(list, 0, 0, 0.0, lxtest::SquareBlock(1000 + 700 * i, 1000 + 300 * i, 500), 4,
                                         nullptr, 1, nullptr, nullptr, 1));
      ASSERT_NE(objects.back(), nullptr);
    }
  }
  std::vector<DisplayObject*> Order()
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      out.push_back(list->GetNextObject(pos));
    return out;
  }
  CDisplayList* list = nullptr;
  std::vector<DisplayObject*> objects;
};

TEST_F(ArrangeRoad, AlignLeftMovesOnceAndAlignedObjectsStayUnmodified)
{
  objects[1]->Select(0, false, false);
  objects[2]->Select(0, false, false);
  const int left = objects[1]->m_bounds.left;
  const int movedFrom = objects[2]->m_bounds.left;
  ASSERT_NE(left, movedFrom);
  doc->SetModifiedFlag(false);
  ChooseFromMenu("Arrange", 1300);
  EXPECT_EQ(objects[2]->m_bounds.left, left);
  EXPECT_EQ(objects[1]->m_bounds.left, left);
  EXPECT_EQ(objects[0]->m_bounds.left, 1000);  // not selected
  EXPECT_TRUE(doc->IsModified());
  EXPECT_NE(UndoMenuText().find("Align"), std::string::npos) << UndoMenuText();
  // again: nothing to move
  doc->SetModifiedFlag(false);
  ChooseFromMenu("Arrange", 1300);
  EXPECT_FALSE(doc->IsModified());
  // the one undo step is still the first alignment
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(objects[2]->m_bounds.left, movedFrom);
  EXPECT_FALSE(Enabled(57643));
}

TEST_F(ArrangeRoad, MoveToFrontPutsTheSelectedObjectOnTop)
{
  objects[0]->Select(0, false, false);
  ChooseFromMenu("Arrange", 1070);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{objects[1], objects[2], objects[0]}));
  EXPECT_NE(UndoMenuText().find("Move To Front"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Arrange", 1071);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{objects[0], objects[1], objects[2]}));
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{objects[1], objects[2], objects[0]}));
}

// The four order keys on the map window with several objects selected: the
// selected objects keep their order among themselves; a move that cannot
// move anything adds no step; one Undo puts the whole order back.
TEST_F(ArrangeRoad, TheOrderKeysKeepTheSelectedObjectsTogetherAndAMoveOfNothingAddsNoStep)
{
  CMessageLoopInput loop(&g_app);  // the keys reach the program as in its message loop
  CSplashWnd::HideSplash();        // a key while it shows only hides it
  CurrentDocScope scope(doc, view);
  objects.push_back(CreateAreaObject(list, 0, 0, 0.0, lxtest::SquareBlock(3200, 1900, 500), 4, nullptr, 1, nullptr,
                                     nullptr, 1));
  ASSERT_NE(objects.back(), nullptr);
  DisplayObject *k = objects[0], *l = objects[1], *m = objects[2], *n = objects[3];
  ASSERT_EQ(Order(), (std::vector<DisplayObject*>{k, l, m, n}));
  auto select = [&](std::vector<DisplayObject*> chosen) {
    list->DeselectAll(false, false);
    for (DisplayObject* o : chosen) o->Select(0, false, false);
  };
  auto key = [&](UINT vk, bool ctrl, bool shift) {
    view->SetFocus();
    AfxPumpMessages();
    lxtest::Key(view, vk, (ctrl ? lxtest::kControl : 0u) | (shift ? lxtest::kShift : 0u));
    AfxPumpMessages();
  };
  select({l, n});
  const int steps = doc->m_nUndoCount;
  key(VK_PRIOR, false, true);  // Shift+PgUp: to front
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{k, m, l, n}));
  EXPECT_NE(UndoMenuText().find("Move To Front"), std::string::npos) << UndoMenuText();
  key(VK_NEXT, false, true);  // Shift+PgDn: to back
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{l, n, k, m}));
  EXPECT_NE(UndoMenuText().find("Move to Back"), std::string::npos) << UndoMenuText();
  key(VK_PRIOR, false, true);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{k, m, l, n}));
  EXPECT_EQ(doc->m_nUndoCount, steps + 3);
  // already in front: nothing moves one step forward, no step
  key(VK_PRIOR, true, false);  // Ctrl+PgUp
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{k, m, l, n}));
  EXPECT_EQ(doc->m_nUndoCount, steps + 3);
  // the two at the back one step forward: the nearer to the front first
  select({k, m});
  key(VK_PRIOR, true, false);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{l, k, m, n}));
  EXPECT_NE(UndoMenuText().find("Order Change"), std::string::npos) << UndoMenuText();
  key(VK_NEXT, true, false);  // Ctrl+PgDn: back again
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{k, m, l, n}));
  EXPECT_EQ(doc->m_nUndoCount, steps + 5);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Order(), (std::vector<DisplayObject*>{l, k, m, n}));
  // with nothing selected the order items are not offered
  list->DeselectAll(false, false);
  EXPECT_FALSE(Enabled(1070));
  EXPECT_FALSE(Enabled(1072));
}

}  // namespace
