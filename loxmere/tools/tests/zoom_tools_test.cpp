// The zoom tools in a map window: click zooms, realtime zoom and pan by
// dragging, each one undo step; the tools' ending rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mapview/ZoomCommands.h"
#include "tools/SelectTool.h"
#include "tools/ZoomTools.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
class ZoomToolsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    tools_test::AddSquare(List(), 2000, 2000, 1000);
    List()->DeselectAll(false, false);
  }
  int TopId() { return doc->GetCurrentTool()->GetToolId(); }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
};

TEST_F(ZoomToolsTest, AZoomInClickDoublesTheZoomAndCentresThePoint)
{
  Command(1025);
  ASSERT_EQ(TopId(), TOOL_ZOOM_IN);
  const double zoom = view.GetZoom();
  const POINT click{60, 80};
  const POINT page = Page(click);
  lxtest::Click(&view, click);
  EXPECT_NEAR(view.GetZoom(), zoom * 2, zoom * 1e-9);
  const POINT now = Device(page.x, page.y);
  EXPECT_NEAR(now.x, W / 2, 1);
  EXPECT_NEAR(now.y, H / 2, 1);
  EXPECT_EQ(TopId(), TOOL_SELECT);  // one zoom, then the tool ends
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(view.GetZoom(), zoom, zoom * 1e-9);
}

TEST_F(ZoomToolsTest, ZoomOutHalvesAndAKeptToolStays)
{
  Command(1026);
  Command(ID_KEEP_TOOL);
  const double zoom = view.GetZoom();
  lxtest::Click(&view, POINT{150, 150});
  lxtest::Click(&view, POINT{150, 150});
  EXPECT_NEAR(view.GetZoom(), zoom / 4, zoom * 1e-9);
  EXPECT_EQ(TopId(), TOOL_ZOOM_OUT);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(TopId(), TOOL_SELECT);
}

TEST_F(ZoomToolsTest, ChoosingTheToolAgainOnlyEndsItAndAnotherCommandStartsItsTool)
{
  Command(1025);
  Command(1025);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  Command(1025);
  Command(1026);
  EXPECT_EQ(TopId(), TOOL_ZOOM_OUT);
  EXPECT_EQ(doc->GetToolCount(), 2);
}

TEST_F(ZoomToolsTest, DraggingUpByHalfTheHeightDoublesInOneUndoStep)
{
  Command(1029);
  const double zoom = view.GetZoom();
  const POINT origin = view.GetOrigin();
  lxtest::Drag(&view, POINT{100, 200}, POINT{100, 200 - H / 2}, 0, 6);
  EXPECT_NEAR(view.GetZoom(), zoom * 2, zoom * 1e-6);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(view.GetZoom(), zoom, zoom * 1e-9);
  EXPECT_EQ(view.GetOrigin().x, origin.x);
  EXPECT_EQ(view.GetOrigin().y, origin.y);
  EXPECT_FALSE(UndoLastTransaction());  // the drag was a single step
}

TEST_F(ZoomToolsTest, DraggingDownByHalfTheHeightHalves)
{
  Command(1029);
  const double zoom = view.GetZoom();
  lxtest::Drag(&view, POINT{100, 50}, POINT{100, 50 + H / 2}, 0, 3);
  EXPECT_NEAR(view.GetZoom(), zoom / 2, zoom * 1e-6);
}

TEST(RealtimeZoomFactor, DependsOnlyOnTheOffset)
{
  EXPECT_DOUBLE_EQ(RealtimeZoomFactor(200, 50, 300), 2.0);
  EXPECT_DOUBLE_EQ(RealtimeZoomFactor(50, 200, 300), 0.5);
  EXPECT_DOUBLE_EQ(RealtimeZoomFactor(80, 80, 300), 1.0);
  EXPECT_DOUBLE_EQ(RealtimeZoomFactor(80, 10, 0), 1.0);
}

TEST_F(ZoomToolsTest, PanningMovesTheContentsWithThePointer)
{
  Command(1030);
  const POINT before = Device(2500, 2500);
  lxtest::Drag(&view, POINT{100, 100}, POINT{130, 90});
  const POINT after = Device(2500, 2500);
  EXPECT_EQ(after.x - before.x, 30);
  EXPECT_EQ(after.y - before.y, -10);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  ASSERT_TRUE(UndoLastTransaction());
  const POINT undone = Device(2500, 2500);
  EXPECT_EQ(undone.x, before.x);
  EXPECT_EQ(undone.y, before.y);
}

TEST_F(ZoomToolsTest, ZoomSelectedFitsTheSelectionAndDoesNothingWithoutOne)
{
  Command(1028);  // nothing selected: nothing happens
  const POINT untouched = Device(2500, 2500);
  List()->SelectAll();
  Command(1028);
  // the square fills the window less the margin: its centre is the window's
  const POINT centre = Device(2500, 2500);
  EXPECT_NEAR(centre.x, W / 2, 2);
  EXPECT_NEAR(centre.y, H / 2, 2);
  const POINT corner = Device(3000, 3000);
  EXPECT_GT(std::abs(corner.x - centre.x), W / 4);
  EXPECT_NE(untouched.x, centre.x);
}
}  // namespace

namespace {
// The colour of the test squares' fill.
int CountFill(HWND hwnd, int w, int h)
{
  HDC dc = GetDC(hwnd);
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) == RGB(200, 180, 90)) ++n;
  ReleaseDC(hwnd, dc);
  return n;
}

TEST_F(ZoomToolsTest, FullScreenShowsTheMapScaledToTheScreenAndEscClosesIt)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const int inView = CountFill(view.m_hWnd, W, H);
  ASSERT_GT(inView, 0);
  Command(1024);
  CWnd* full = GetFullScreenWindow();
  ASSERT_NE(full, nullptr);
  RECT r;
  full->GetClientRect(&r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  ASSERT_TRUE(UpdateWindow(full->m_hWnd));
  const double a = std::min(double(r.bottom) / H, double(r.right) / W);
  const int onScreen = CountFill(full->m_hWnd, r.right, r.bottom);
  EXPECT_NEAR(onScreen, inView * a * a, inView * a * a * 0.1);
  EXPECT_FALSE(UndoLastTransaction());  // nothing recorded
  lxtest::KeyDown(full, VK_ESCAPE);  // the window is gone after the press
  EXPECT_EQ(GetFullScreenWindow(), nullptr);
}

TEST_F(ZoomToolsTest, AClickClosesTheFullScreenWindow)
{
  ASSERT_TRUE(ShowFullScreen());
  EXPECT_FALSE(ShowFullScreen());  // one at a time
  lxtest::MousePress(GetFullScreenWindow(), POINT{10, 10});  // gone after the press
  EXPECT_EQ(GetFullScreenWindow(), nullptr);
}
}  // namespace
