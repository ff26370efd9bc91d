// Map > Move/Size All Layers in the program's map window, off screen: a
// drag onto the window's edge scrolls the map, the arrow keys move the whole
// map in one step, and a key other than an arrow or a click without a drag
// ends the tool with nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "shape_fixture.h"

namespace {

class MoveSizeRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    area = lxtest::AddPageRectangle(list, doc->m_pageRect, 0.3, 0.3, 0.2, 0.2);
    ASSERT_NE(area, nullptr);
    list->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  void Start()
  {
    ChooseFromMenu("Map", 1096);
    ASSERT_EQ(CurrentToolId(), 1096);
    lxtest::MouseMove(view, POINT{5, 5});  // the pointer comes into the window
    AfxPumpMessages();
  }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }
  POINT Middle() const
  {
    RECT b = area->m_bounds;
    view->LogicalToDevice(&b);
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }

  DL_Area* area = nullptr;
};

TEST_F(MoveSizeRoad, ADragOntoTheWindowsEdgeScrollsTheMap)
{
  Start();
  const GPOINT before = UnderTheMiddle();
  const RECT bounds = area->m_bounds;
  const POINT from = Middle();
  const POINT edge = DragDownOntoTheEdge(from, 10);
  const GPOINT after = UnderTheMiddle();
  EXPECT_NE(after.y, before.y) << "the map scrolled";
  EXPECT_EQ(after.x, before.x);
  lxtest::MouseRelease(view, edge);
  AfxPumpMessages();
  EXPECT_GT(area->m_bounds.top, bounds.top) << "the map moved down";
  EXPECT_EQ(area->m_bounds.left, bounds.left);
}

TEST_F(MoveSizeRoad, TheArrowKeysMoveTheWholeMapInOneStep)
{
  Start();
  const RECT bounds = area->m_bounds;
  const int undo = doc->m_nUndoCount;
  lxtest::KeyDown(view, VK_RIGHT);
  lxtest::KeyDown(view, VK_RIGHT, 0, true);
  lxtest::KeyDown(view, VK_RIGHT, 0, true);
  lxtest::KeyUp(view, VK_RIGHT);
  AfxPumpMessages();
  EXPECT_GT(area->m_bounds.left, bounds.left) << "moved right";
  EXPECT_EQ(area->m_bounds.right - area->m_bounds.left, bounds.right - bounds.left) << "moved, not sized";
  EXPECT_EQ(area->m_bounds.top, bounds.top);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_NE(CurrentToolId(), 1096) << "the move ends the tool";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(area->m_bounds.left, bounds.left);
}

TEST_F(MoveSizeRoad, ShiftOrAClickWithoutADragEndsTheToolAndChangesNothing)
{
  const RECT bounds = area->m_bounds;
  const int undo = doc->m_nUndoCount;
  Start();
  lxtest::KeyDown(view, VK_SHIFT, lxtest::kShift);
  lxtest::KeyUp(view, VK_SHIFT);
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), 1096) << "Shift ends the tool";
  Start();
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), 1096) << "a click ends the tool";
  EXPECT_EQ(area->m_bounds.left, bounds.left);
  EXPECT_EQ(area->m_bounds.top, bounds.top);
  EXPECT_EQ(doc->m_nUndoCount, undo) << "no step";
}

}  // namespace
