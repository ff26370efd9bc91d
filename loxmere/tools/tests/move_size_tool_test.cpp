// Move/Size All: the whole map moved or sized by the handles around it.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/MoveSizeTool.h"
#include "tools/SelectTool.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
class MoveSizeToolTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    tools_test::AddSquare(List(), 3000, 3000, 2000);
    tools_test::AddSquare(List(), 6000, 6000, 1000);
    List()->DeselectAll(false, false);
  }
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
  EXPECT_EQ(target.left, 3000);
  EXPECT_EQ(target.right, 7000);
  ASSERT_EQ(view.Handles().count, 8);
  const POINT right = HandleCentre(5);
  lxtest::MouseMove(&view, right);
  lxtest::Drag(&view, right, POINT{right.x + 30, right.y});
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  const RECT a = At(0)->m_bounds, b = At(1)->m_bounds;
  EXPECT_EQ(a.left, 3000);  // the left edge stays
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
  TransformEntireMap(doc.get(), from, to, true, true);
  EXPECT_EQ(At(0)->m_bounds.left, 3500);
  GPOINT moved{4500, 4000}, mapAfter;
  doc->PageToMap(&moved, &mapAfter, 1);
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
  ASSERT_EQ(doc->GetToolCount(), 2);
  StartSelectTool(doc.get());  // the one at the bottom becomes current again
  EXPECT_EQ(doc->GetToolCount(), 1);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
}
}  // namespace
