// Free rotation of the selection by dragging, and the angles it uses.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/RotateTool.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
TEST(RotateAngles, NormalizeIntoZeroTo360)
{
  // The result lies from 0 up to but not including 360: a full turn is 0, and 725 loses two turns,
  // 725 - 720 = 5.
  EXPECT_DOUBLE_EQ(NormalizeRotation(-90), 270);
  EXPECT_DOUBLE_EQ(NormalizeRotation(360), 0);
  EXPECT_DOUBLE_EQ(NormalizeRotation(725), 5);
  EXPECT_DOUBLE_EQ(NormalizeRotation(-360), 0);
}

TEST(RotateAngles, FromThePivot)
{
  // Angles grow from the +x axis towards +y, and the answer is already normalised, so straight
  // along -y is 270 and not -90.
  EXPECT_NEAR(AngleFromPivot({0, 0}, {1, 0}), 0, 1e-12);
  EXPECT_NEAR(AngleFromPivot({0, 0}, {0, 1}), 90, 1e-9);
  EXPECT_NEAR(AngleFromPivot({0, 0}, {0, -1}), 270, 1e-9);
  EXPECT_NEAR(AngleFromPivot({5, 5}, {5, 5}), 0, 1e-12);  // the pivot itself
}

class RotateToolTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    tools_test::AddSquare(List(), 3000, 3000, 4000);  // centre (5000, 5000)
    List()->SelectAll();
  }
  // A device point at the angle (degrees) and distance (page units) from the centre.
  POINT At(double degrees, double distance)
  {
    const double r = degrees * 3.1415926535898 / 180;
    // The point is rounded to whole page units and then to a pixel, so its real angle differs
    // slightly from the one asked for.
    return Device(static_cast<int>(std::lround(5000 + distance * std::cos(r))),
                  static_cast<int>(std::lround(5000 + distance * std::sin(r))));
  }
};

TEST_F(RotateToolTest, FromTenToThreeHundredFiftyDegreesTurnsByTwenty)
{
  view.SendMessage(WM_COMMAND, 1075, 0);
  auto* tool = dynamic_cast<CRotateTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  lxtest::MousePress(&view, At(10, 1500));
  ASSERT_TRUE(tool->IsTracking());
  // The rotation is the start angle minus the current one: 10 - 350 = -340, normalised to 20.
  lxtest::MouseMove(&view, At(350, 1500), lxtest::kLeft);
  // about 20 degrees at this pixel size; exactly the rule at the pixels' page points
  EXPECT_NEAR(tool->GetRotation(), 20.0, 1.5);
  // The press point is taken in whole page units but the pointer keeps its fractions. The 1e-9
  // tolerance below holds only with this same mix.
  const POINT from = Page(At(10, 1500));
  GPOINT to{double(At(350, 1500).x), double(At(350, 1500).y)};
  view.DeviceToLogicalD(&to, 1);
  const double expected = NormalizeRotation(AngleFromPivot({5000, 5000}, {double(from.x), double(from.y)}) -
                                            AngleFromPivot({5000, 5000}, to));
  EXPECT_NEAR(tool->GetRotation(), expected, 1e-9);
  lxtest::MouseRelease(&view, At(350, 1500));
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  // the square turned about its centre: its bounds grew
  const RECT& b = List()->GetObjectAt(0, false)->m_bounds;
  // At 20 degrees a side of 4000 spans about 4000 * (0.940 + 0.342) = 5127, while the centre stays
  // at 5000.
  EXPECT_GT(b.right - b.left, 4000);
  EXPECT_NEAR((b.left + b.right) / 2.0, 5000, 2);
  ASSERT_TRUE(UndoLastTransaction());
  const RECT& u = List()->GetObjectAt(0, false)->m_bounds;
  EXPECT_EQ(u.left, 3000);
  EXPECT_EQ(u.right, 7000);
}

TEST_F(RotateToolTest, APressOutsideTheSelectionDoesNothingAndEscEnds)
{
  view.SendMessage(WM_COMMAND, 1075, 0);
  auto* tool = dynamic_cast<CRotateTool*>(doc->GetCurrentTool());
  // The square ends at 7000, so this press is clear of it on both axes.
  lxtest::MousePress(&view, Device(9000, 9000));
  EXPECT_FALSE(tool->IsTracking());
  lxtest::MouseRelease(&view, Device(9000, 9000));
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(List()->GetObjectAt(0, false)->m_bounds.left, 3000);
}
}  // namespace
