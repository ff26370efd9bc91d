// Boundary > Reshape in the program's map window, off screen, on two states
// sharing an edge: a dragged shared corner moves in both (with Shift in the
// reshaped one alone), Enter writes one "Reshape" step that Undo takes back,
// Esc leaves everything as it was, Edit > Delete and Cut take the selected
// corner (from both, from the reshaped one) instead of the state, and the
// command refuses a selection that is not one area or curve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "afx/Frame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "reshape_fixture.h"
#include "shape_fixture.h"

namespace {

class ReshapeSharedCorner : public lxtest::ReshapeFixture {
 protected:
  void SetUp() override
  {
    ReshapeFixture::SetUp();
    if (HasFatalFailure())
      return;
    left = Square(origin.x);
    right = Square(origin.x + side);  // shares the left one's right edge
    ASSERT_TRUE(left && right);
    List()->DeselectAll(false, false);
    left->Select(0, false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  DL_Area* Square(double x) { return lxtest::AddRectangle(List(), GPOINT{x, origin.y}, side, side); }
  static bool Has(DisplayObject* o, const GPOINT& p)
  {
    for (const GPOINT& q : Vertices(o))
      if (q.x == p.x && q.y == p.y)
        return true;
    return false;
  }
  // The shared top corner: the left state's second vertex.
  GPOINT SharedCorner() const { return GPOINT{origin.x + side, origin.y}; }
  void Reshape()
  {
    ChooseFromMenu("Boundary", 1115);
    ASSERT_EQ(CurrentToolId(), 1115);
  }

  DL_Area* left = nullptr;
  DL_Area* right = nullptr;
};

TEST_F(ReshapeSharedCorner, ASharedCornerDraggedMovesInBothAndEnterIsOneStepForUndo)
{
  const std::vector<GPOINT> leftBefore = Vertices(left), rightBefore = Vertices(right);
  const int undo = doc->m_nUndoCount;
  struct Case {
    unsigned modifiers;
    bool neighbourFollows;
  } cases[] = {{0, true}, {lxtest::kShift, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    Reshape();
    const POINT from = Device(SharedCorner());
    const POINT to{from.x + 12, from.y - 9};
    lxtest::MousePress(view, from);
    lxtest::MouseMove(view, POINT{from.x + 4, from.y - 3}, lxtest::kLeft, c.modifiers);
    lxtest::MouseMove(view, to, lxtest::kLeft, c.modifiers);
    lxtest::MouseRelease(view, to, lxtest::kLeft, c.modifiers);
    AfxPumpMessages();
    EXPECT_EQ(Vertices(left), leftBefore) << "nothing written while the tool runs";
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    ASSERT_EQ(CurrentToolId(), TOOL_SELECT);
    EXPECT_FALSE(Has(left, SharedCorner())) << "the corner moved";
    EXPECT_EQ(Has(right, SharedCorner()), !c.neighbourFollows);
    EXPECT_EQ(doc->m_nUndoCount, undo + 1) << "one step";
    EXPECT_NE(UndoMenuText().find("Reshape"), std::string::npos) << UndoMenuText();
    ChooseFromMenu("Edit", ID_EDIT_UNDO);
    EXPECT_EQ(Vertices(left), leftBefore);
    EXPECT_EQ(Vertices(right), rightBefore);
    List()->DeselectAll(false, false);
    left->Select(0, false, false);
  }
}

TEST_F(ReshapeSharedCorner, EscAfterADragLeavesTheStatesAndTheUndoList)
{
  const std::vector<GPOINT> leftBefore = Vertices(left), rightBefore = Vertices(right);
  const int undo = doc->m_nUndoCount;
  Reshape();
  const POINT from = Device(SharedCorner());
  lxtest::Drag(view, from, POINT{from.x + 15, from.y + 15});
  AfxPumpMessages();
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  EXPECT_EQ(Vertices(left), leftBefore);
  EXPECT_EQ(Vertices(right), rightBefore);
  EXPECT_EQ(doc->m_nUndoCount, undo);
}

// Delete from the Edit menu takes the selected corner from both states,
// Cut from the reshaped one alone; the states themselves stay.
TEST_F(ReshapeSharedCorner, EditDeleteAndCutTakeTheSelectedCorner)
{
  struct Case {
    UINT command;
    bool fromTheNeighbour;
  } cases[] = {{57632, true}, {57635, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t leftCount = Vertices(left).size(), rightCount = Vertices(right).size();
    Reshape();
    lxtest::Click(view, Device(SharedCorner()));
    AfxPumpMessages();
    ChooseFromMenu("Edit", c.command);
    ASSERT_EQ(CurrentToolId(), 1115) << "the tool stays";
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    ASSERT_NE(List()->FindObject(left), nullptr) << "the state is not deleted";
    EXPECT_EQ(Vertices(left).size(), leftCount - 1);
    EXPECT_FALSE(Has(left, SharedCorner()));
    EXPECT_EQ(Vertices(right).size(), c.fromTheNeighbour ? rightCount - 1 : rightCount);
    EXPECT_EQ(Has(right, SharedCorner()), !c.fromTheNeighbour);
    ChooseFromMenu("Edit", ID_EDIT_UNDO);
    List()->DeselectAll(false, false);
    left->Select(0, false, false);
  }
}

TEST_F(ReshapeSharedCorner, TwoSelectedStatesAreRefused)
{
  right->Select(0, false, false);
  ui.dialogs.clear();
  frame->SendMessage(WM_COMMAND, 1115);
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), 1115);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Select a single Area or Curve to reshape");
}

}  // namespace
