// Map > Move/Size All Layers in the program's map window, off screen: a
// drag onto the window's edge scrolls the map, the arrow keys move the whole
// map in one step, a key other than an arrow or a click without a drag
// ends the tool with nothing changed, and a side handle dragged over a map
// with a scale bar asks whether the bar is sized too.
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
#include "objects/DL_ScaleBar.h"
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

// A side handle of the whole map dragged while the active layer holds a
// scale bar asks whether the bar is to be sized too: No sizes the map and
// leaves the bar, Yes sizes the bar with it; a move asks nothing.
TEST_F(MoveSizeRoad, SizingTheMapWithAScaleBarAsksFirst)
{
  RECT client;
  view->GetClientRect(&client);
  const POINT at{client.right / 2, client.bottom - 60};
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK); });
  AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  DL_Scale* bar = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos && !bar;)
    bar = dynamic_cast<DL_Scale*>(list->GetNextObject(pos));
  ASSERT_NE(bar, nullptr) << "a scale bar placed";
  list->DeselectAll(false, false);
  const RECT areaBefore = area->m_bounds, barBefore = bar->m_bounds;
  auto dragRightSide = [&] {
    Start();
    const RECT h = view->Handles().rects[5];
    const POINT side{(h.left + h.right) / 2, (h.top + h.bottom) / 2};
    lxtest::MouseMove(view, side);
    lxtest::Drag(view, side, POINT{side.x + 40, side.y});
    AfxPumpMessages();
  };
  ui.dialogs.clear();
  ui.answer = 2;  // No
  dragRightSide();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text,
            "Resizing scale bars may result in incorrect measurement of the map. Do you want to resize scale bars?");
  EXPECT_GT(area->m_bounds.right - area->m_bounds.left, areaBefore.right - areaBefore.left) << "the map is sized";
  EXPECT_EQ(bar->m_bounds.right - bar->m_bounds.left, barBefore.right - barBefore.left) << "No leaves the bar";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  ASSERT_EQ(area->m_bounds.right, areaBefore.right);

  ui.dialogs.clear();
  ui.answer = 1;  // Yes
  dragRightSide();
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_GT(bar->m_bounds.right - bar->m_bounds.left, barBefore.right - barBefore.left) << "Yes sizes the bar";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);

  // a move asks nothing and takes the bar along
  ui.dialogs.clear();
  Start();
  const POINT inside = Middle();
  lxtest::MouseMove(view, inside);
  lxtest::Drag(view, inside, POINT{inside.x + 20, inside.y});
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_GT(bar->m_bounds.left, barBefore.left) << "the bar moved with the map";
}

// Esc while the map is being dragged: nothing is applied and the tool ends.
TEST_F(MoveSizeRoad, EscDuringADragAppliesNothing)
{
  const RECT bounds = area->m_bounds;
  const int undo = doc->m_nUndoCount;
  Start();
  const POINT from = Middle();
  lxtest::MouseMove(view, from);
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, POINT{from.x + 10, from.y + 4}, lxtest::kLeft);
  lxtest::MouseMove(view, POINT{from.x + 30, from.y + 12}, lxtest::kLeft);
  AfxPumpMessages();
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), 1096) << "Esc ends the tool";
  lxtest::MouseRelease(view, POINT{from.x + 30, from.y + 12});
  AfxPumpMessages();
  EXPECT_EQ(area->m_bounds.left, bounds.left);
  EXPECT_EQ(area->m_bounds.top, bounds.top);
  EXPECT_EQ(doc->m_nUndoCount, undo) << "no step";
  EXPECT_NE(CWnd::GetCapture(), view) << "the mouse is let go";
}

}  // namespace
