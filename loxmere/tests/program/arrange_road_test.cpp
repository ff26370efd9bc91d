// The Arrange menu in the started program: Align Objects > Left moves the
// selected objects to the selection's left edge in one "Align" step, and
// objects already aligned move nothing, leave the map unmodified and add no
// step; Move to Front puts the selected object on top of the drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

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

}  // namespace
