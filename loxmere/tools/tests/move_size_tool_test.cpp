// Move/Size All: the whole map moved or sized by the handles around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "document/InsetList.h"
#include "mapview/StatusBar.h"
#include "tools/MoveSizeTool.h"
#include "tools/SelectTool.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
// The squares cover 3000 to 5000 and 6000 to 7000 on both axes, so the whole map spans 3000 to
// 7000. Some tests drive the tool with commands and mouse input; others call TransformEntireMap or
// TransformInset directly, where a "from" and a "to" rectangle define the change.
class MoveSizeToolTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    tools_test::AddSquare(List(), 3000, 3000, 2000);
    tools_test::AddSquare(List(), 6000, 6000, 1000);
    List()->DeselectAll(false, false);
  }
  // Middle of handle i in window pixels; the rectangles are those the view holds for the running
  // tool, so a tool has to be started first.
  POINT HandleCentre(int i)
  {
    const RECT& r = view.Handles().rects[i];
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(MoveSizeToolTest, ASideHandleScalesOneAxisOfTheWholeMap)
{
  view.SendMessage(WM_COMMAND, 1096, 0);
  auto* tool = dynamic_cast<CMoveSizeTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  const RECT target = tool->GetTarget();
  // The target is the union of both squares: left from the first, right from the second (6000 +
  // 1000).
  EXPECT_EQ(target.left, 3000);
  EXPECT_EQ(target.right, 7000);
  ASSERT_EQ(view.Handles().count, 8);
  // Handle 5 sits on the right side, so dragging it changes the width and leaves the left edge as
  // the fixed line.
  const POINT right = HandleCentre(5);
  lxtest::MouseMove(&view, right);
  lxtest::Drag(&view, right, POINT{right.x + 30, right.y});
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  const RECT a = At(0)->m_bounds, b = At(1)->m_bounds;
  EXPECT_EQ(a.left, 3000);  // the left edge stays
  // Each x is scaled from the left edge at 3000: if the width grew from 4000 to 4400, the edge at
  // 7000 would go to 7400.
  EXPECT_GT(b.right, 7000);
  EXPECT_EQ(a.top, 3000);   // the other axis is untouched
  EXPECT_EQ(a.bottom, 5000);
  EXPECT_EQ(b.bottom, 7000);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(At(1)->m_bounds.right, 7000);
}

TEST_F(MoveSizeToolTest, TheMapCoordinatesOfAMovedObjectStay)
{
  GPOINT before{4000, 4000};
  GPOINT mapBefore;
  doc->PageToMap(&before, &mapBefore, 1);
  const RECT target{3000, 3000, 7000, 7000};
  const GRECT from{3000, 3000, 7000, 7000}, to{3500, 3000, 7500, 7000};
  (void)target;
  // Both rectangles are 4000 wide and high, so this is a pure move by 500 to the right; the page
  // point (4000, 4000) becomes (4500, 4000) and must keep its map coordinates.
  TransformEntireMap(doc.get(), from, to, true, true);
  EXPECT_EQ(At(0)->m_bounds.left, 3500);
  GPOINT moved{4500, 4000}, mapAfter;
  doc->PageToMap(&moved, &mapAfter, 1);
  // The tolerance grows with the coordinate but never falls below 1e-9, so values near zero do not
  // demand an exact match.
  EXPECT_NEAR(mapAfter.x, mapBefore.x, 1e-9 * std::max(1.0, std::fabs(mapBefore.x)));
  EXPECT_NEAR(mapAfter.y, mapBefore.y, 1e-9 * std::max(1.0, std::fabs(mapBefore.y)));
}

TEST_F(MoveSizeToolTest, EscEndsTheToolAndChangesNothing)
{
  view.SendMessage(WM_COMMAND, 1096, 0);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(At(0)->m_bounds.left, 3000);
  EXPECT_FALSE(UndoLastTransaction());
}
}  // namespace

namespace {
TEST_F(MoveSizeToolTest, PushingTheSelectToolEndsTheMoveSizeToolAboveIt)
{
  view.SendMessage(WM_COMMAND, 1096, 0);
  // The select tool lies at the bottom of the stack and the move/size tool above it.
  ASSERT_EQ(doc->GetToolCount(), 2);
  StartSelectTool(doc.get());  // the one at the bottom becomes current again
  EXPECT_EQ(doc->GetToolCount(), 1);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
}

// An active inset: 2500..5500 of the map in a box at 500..2000 (half size).
InsetRecord& AddActiveInset(CPlotDoc* doc)
{
  return tools_test::AddActiveInset(doc, GRECT{2500, 2500, 5500, 5500}, GRECT{500, 500, 2000, 2000});
}

TEST_F(MoveSizeToolTest, TheInsetsToolMovesTheFrameWithItsContentAndSizesItAtTheSameScale)
{
  InsetRecord& inset = AddActiveInset(doc.get());
  const RECT mapBefore = At(0)->m_bounds;
  const GPOINT shown{4000, 4000};  // a map point inside the inset
  // At half size, with 2500 shown at 500, x = 4000 appears at 500 + 1500 * 0.5 = 1250.
  const GPOINT atBefore = inset.contentTransform.Apply(shown);
  CMapStatusBar bar;
  ASSERT_TRUE(bar.SetupPanes());
  CMapStatusBar* previousBar = GetMapStatusBar();
  // The pane text is checked on a bar of the test's own. The earlier one is put back below,
  // because bar is a local object and the global pointer would outlive it.
  SetMapStatusBar(&bar);
  StartMoveSizeTool(TOOL_MOVE_SIZE_INSET);
  EXPECT_STREQ(bar.GetPaneText(0), "Move/size inset");
  SetMapStatusBar(previousBar);
  auto* tool = dynamic_cast<CMoveSizeTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetToolId(), TOOL_MOVE_SIZE_INSET);
  const RECT target = tool->GetTarget();
  EXPECT_EQ(target.left, 500);
  EXPECT_EQ(target.right, 2000);

  // a move: the frame and what it shows go together, the map stays
  const RECT to{1500, 800, 3000, 2300};
  // The size stays 1500 x 1500, so this is a move by (1000, 300), and the content must shift by
  // the same amounts.
  TransformInset(doc.get(), target, to);
  EXPECT_EQ(inset.FrameBounds().left, 1500);
  EXPECT_EQ(inset.FrameBounds().top, 800);
  EXPECT_EQ(inset.FrameBounds().right, 3000);
  const GPOINT atAfter = inset.contentTransform.Apply(shown);
  EXPECT_NEAR(atAfter.x, atBefore.x + 1000, 1e-6);
  EXPECT_NEAR(atAfter.y, atBefore.y + 300, 1e-6);
  // Compares all four edges at once: moving an inset must not touch the map's own objects.
  EXPECT_EQ(std::memcmp(&At(0)->m_bounds, &mapBefore, sizeof mapBefore), 0);
  ASSERT_TRUE(UndoLastTransaction());
  // The reference taken at the start is read again, so the undo has to restore this very record.
  EXPECT_EQ(inset.FrameBounds().left, 500);
  EXPECT_NEAR(inset.contentTransform.Apply(shown).x, atBefore.x, 1e-6);

  // a resize: a bigger frame, the content at the same scale and place
  TransformInset(doc.get(), RECT{500, 500, 2000, 2000}, RECT{500, 500, 3500, 2000});
  EXPECT_EQ(inset.FrameBounds().right, 3500);
  EXPECT_NEAR(inset.contentTransform.Apply(shown).x, atBefore.x, 1e-6);
  EXPECT_NEAR(inset.contentTransform.m11, 0.5, 1e-12);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(inset.FrameBounds().right, 2000);
}

TEST_F(MoveSizeToolTest, MovingTheWholeMapLeavesEveryInsetShowingTheSamePart)
{
  InsetRecord& inset = AddActiveInset(doc.get());
  const GPOINT shown{4000, 4000};
  const GPOINT at = inset.contentTransform.Apply(shown);
  const GRECT from{3000, 3000, 7000, 7000}, to{3500, 3200, 7500, 7200};
  // A move by (500, 200). The content transform has to absorb it: x went from 4000 to 1250 as 4000
  // * 0.5 - 750, and afterwards 4500 * 0.5 - 1000 gives 1250 again.
  TransformEntireMap(doc.get(), from, to, true, true);
  EXPECT_EQ(At(0)->m_bounds.left, 3500);
  // the map point moved to (4500, 4200) shows where (4000, 4000) was shown
  const GPOINT now = inset.contentTransform.Apply(GPOINT{4500, 4200});
  EXPECT_NEAR(now.x, at.x, 1e-6);
  EXPECT_NEAR(now.y, at.y, 1e-6);
  EXPECT_EQ(inset.FrameBounds().left, 500);  // the frame stays
  // One undo has to take back the objects and the inset's content transform together.
  ASSERT_TRUE(UndoLastTransaction());
  const GPOINT back = inset.contentTransform.Apply(shown);
  EXPECT_NEAR(back.x, at.x, 1e-6);
  EXPECT_EQ(At(0)->m_bounds.left, 3000);
}
}  // namespace
