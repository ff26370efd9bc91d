// The move/size tool with an inset, in the program's windows: the Inset
// Manager's Move/Size Inset button and the arrow keys move the inset's box
// and its content with it, in one step that Undo takes back; a corner
// dragged makes the box larger and keeps the content's scale; Map >
// Move/Size All Layers moving the map leaves the inset showing the same part
// of it; a move that would carry part of the map out of the drawing space
// is refused with 5055 and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/MainFrame.h"
#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "panes/InsetManagerBar.h"
#include "panes/PaneButtonBar.h"
#include "program_fixture.h"
#include "shape_fixture.h"
#include "testmain/TestInput.h"

namespace {

constexpr UINT kNewInset = 1265, kMoveSizeInset = 1266, kMoveSizeAll = 1096;

class MoveSizeInsetRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    square = lxtest::AddPageRectangle(list, doc->m_pageRect, 0.3, 0.3, 0.2, 0.2);
    ASSERT_NE(square, nullptr);
    list->DeselectAll(false, false);
    ChooseFromMenu("Map", kNewInset);
    ASSERT_NE(doc->m_insets.GetActive(), nullptr);
    ASSERT_NE(CInsetManagerBar::GetInstance(), nullptr);
    CInsetManagerBar::GetInstance()->UpdateButtons();
  }
  const InsetRecord& Inset() const { return *doc->m_insets.GetActive(); }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }
  // The Inset Manager's Move/Size Inset button pressed.
  void StartInsetTool()
  {
    CPaneButtonBar* bar = &CInsetManagerBar::GetInstance()->ToolBar();
    ASSERT_TRUE(bar->IsButtonEnabled(kMoveSizeInset));
    const RECT r = bar->GetButtonRect(kMoveSizeInset);
    lxtest::ClickChildAt(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AfxPumpMessages();
    ASSERT_EQ(CurrentToolId(), int(kMoveSizeInset));
    lxtest::MouseMove(view, POINT{5, 5});
    AfxPumpMessages();
  }
  // Three presses of the right arrow and its release.
  void ArrowRight()
  {
    lxtest::KeyDown(view, VK_RIGHT);
    lxtest::KeyDown(view, VK_RIGHT, 0, true);
    lxtest::KeyDown(view, VK_RIGHT, 0, true);
    lxtest::KeyUp(view, VK_RIGHT);
    AfxPumpMessages();
  }
  POINT Device(LONG x, LONG y) const
  {
    POINT p{x, y};
    view->LogicalToDevice(&p, 1);
    return p;
  }
  // The page units of one device pixel across.
  double Pixel() const
  {
    GPOINT p[2] = {{0, 0}, {1, 0}};
    view->DeviceToLogicalD(p, 2);
    return std::fabs(p[1].x - p[0].x) + 1;
  }
  static GPOINT Centre(const RECT& r) { return GPOINT{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0}; }

  DL_Area* square = nullptr;
};

TEST_F(MoveSizeInsetRoad, TheArrowKeysMoveTheInsetsBoxAndItsContentInOneStep)
{
  const RECT box = Inset().FrameBounds();
  const CAffine2D placed = Inset().contentTransform;
  const GPOINT p = Centre(square->m_bounds);
  const int undo = doc->m_nUndoCount;
  StartInsetTool();
  ArrowRight();
  const RECT moved = Inset().FrameBounds();
  const double d = moved.left - box.left;
  ASSERT_GT(d, 0) << "the box moved right";
  // the keyboard moves the box in device pixels: its corner comes back to
  // page units within a pixel
  EXPECT_NEAR(moved.right - moved.left, box.right - box.left, 1) << "moved, not sized";
  EXPECT_NEAR(moved.top, box.top, Pixel());
  // the content goes with the box
  const GPOINT before = placed.Apply(p), after = Inset().contentTransform.Apply(p);
  EXPECT_NEAR(after.x - before.x, d, 1);
  EXPECT_NEAR(after.y, before.y, 1);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(Inset().FrameBounds().left, box.left);
  EXPECT_NEAR(Inset().contentTransform.Apply(p).x, before.x, 1e-6);
}

TEST_F(MoveSizeInsetRoad, ACornerDraggedSizesTheBoxAndKeepsTheContentsScale)
{
  const RECT box = Inset().FrameBounds();
  const CAffine2D placed = Inset().contentTransform;
  StartInsetTool();
  // the bottom-right handle taken outward
  ASSERT_EQ(view->Handles().count, 8);
  const RECT handle = view->Handles().rects[4];
  const POINT corner{(handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2};
  const POINT opposite = Device(box.left, box.top);
  const int sx = corner.x > opposite.x ? 1 : -1, sy = corner.y > opposite.y ? 1 : -1;
  lxtest::MouseMove(view, corner);
  AfxPumpMessages();
  lxtest::Drag(view, corner, POINT{corner.x + 30 * sx, corner.y + 20 * sy});
  AfxPumpMessages();
  const RECT sized = Inset().FrameBounds();
  EXPECT_GT(sized.right - sized.left, box.right - box.left) << "a larger box";
  EXPECT_NEAR(sized.left, box.left, 1) << "the opposite corner stays";
  EXPECT_NEAR(sized.top, box.top, 1);
  EXPECT_EQ(Inset().contentTransform, placed) << "the content keeps its scale and place";
}

TEST_F(MoveSizeInsetRoad, MovingTheWholeMapLeavesTheInsetShowingTheSamePart)
{
  const CAffine2D placed = Inset().contentTransform;
  const RECT before = square->m_bounds;
  ChooseFromMenu("Map", kMoveSizeAll);
  ASSERT_EQ(CurrentToolId(), int(kMoveSizeAll));
  lxtest::MouseMove(view, POINT{5, 5});
  AfxPumpMessages();
  ArrowRight();
  const RECT after = square->m_bounds;
  ASSERT_GT(after.left, before.left) << "the map moved right";
  // the square's middle, where it is now, is shown where it was shown
  const GPOINT was = placed.Apply(Centre(before)), now = Inset().contentTransform.Apply(Centre(after));
  EXPECT_NEAR(now.x, was.x, 2);
  EXPECT_NEAR(now.y, was.y, 2);
}

TEST_F(MoveSizeInsetRoad, AMoveOutOfTheDrawingSpaceIsRefusedAndChangesNothing)
{
  // a hidden layer's object at the right end of the drawing space: the
  // handles hold the visible map only, the check covers every layer
  PlotLayer* hidden = doc->m_layers.AddLayer("Far", false);
  ASSERT_NE(hidden, nullptr);
  {
    CurrentDocScope scope(doc, view);
    const double size = 1000;
    ASSERT_NE(CreateAreaObject(hidden->GetDisplayList(), 0, 0, 0.0,
                               lxtest::SquareBlock(g_logSpaceMax - size - 10, 0, size), 4, nullptr, 1, nullptr,
                               nullptr, 1),
              nullptr);
  }
  hidden->SetVisible(false, false);
  const RECT before = square->m_bounds;
  const int undo = doc->m_nUndoCount;
  ChooseFromMenu("Map", kMoveSizeAll);
  ASSERT_EQ(CurrentToolId(), int(kMoveSizeAll));
  lxtest::MouseMove(view, POINT{5, 5});
  AfxPumpMessages();
  ui.dialogs.clear();
  ArrowRight();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  const double inches = (double(g_logSpaceMax) - double(g_logSpaceMin)) / g_logPerInch;
  char expected[128];
  std::snprintf(expected, sizeof expected, "Part of the entire map exceeds the drawing space of %.2lf inches", inches);
  EXPECT_EQ(ui.dialogs[0].text, expected);
  EXPECT_EQ(square->m_bounds.left, before.left);
  EXPECT_EQ(doc->m_nUndoCount, undo) << "no step";
}

}  // namespace
