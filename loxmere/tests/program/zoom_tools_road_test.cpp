// The zoom tools and Full Screen from the View menu of the program's map
// window, off screen: a click of Zoom In or Out doubles or halves the zoom
// about the clicked point and ends the tool; the tool's own item again
// only ends it; a zoom rectangle fills the window, one of no size zooms
// nothing and still ends the tool; the realtime zoom and pan follow the
// pointer from where the drag began and are one undo step each; Full
// Screen takes the input from the main window until Esc; Ctrl+plus and
// Ctrl+minus stop at the zoom's limits and say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "mapview/ZoomCommands.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ZoomToolsRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(view, nullptr);
    // something to fit: a square in the middle of the page
    const RECT& r = doc->m_pageRect;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0, s = (r.right - r.left) / 8.0;
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(200, 40, 40), 0, -2, 1.0f, 2);
    ASSERT_NE(CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(),
                                   {{cx - s, cy - s}, {cx + s, cy - s}, {cx + s, cy + s}, {cx - s, cy + s}, {cx - s, cy - s}},
                                   {5}, &line, &fill, 1),
              nullptr);
    doc->ComputeBounds(false, false, false, true, false, false, false, false);
    AfxPumpMessages();
  }
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  RECT Client() const
  {
    RECT c;
    view->GetClientRect(&c);
    return c;
  }
  POINT Middle() const
  {
    const RECT c = Client();
    return POINT{c.right / 2, c.bottom / 2};
  }
  POINT PageAt(POINT device) const
  {
    view->DeviceToLogical(&device, 1);
    return device;
  }
  POINT DeviceAt(POINT page) const
  {
    view->LogicalToDevice(&page, 1);
    return page;
  }
};

TEST_F(ZoomToolsRoad, ZoomInAndOutByAClickAboutTheClickedPoint)
{
  // a start where the zoom has room both ways
  ChooseFromMenu("View", 1022);
  const double start = view->GetZoom();
  const POINT clicked{Middle().x / 2, Middle().y / 2};
  const POINT page = PageAt(clicked);
  ChooseFromMenu("View", 1025);
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
  lxtest::Click(view, clicked);
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start * 2, start * 1e-6);
  const POINT now = DeviceAt(page);
  EXPECT_NEAR(now.x, Middle().x, 2) << "the clicked point comes to the middle";
  EXPECT_NEAR(now.y, Middle().y, 2);
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT) << "one zoom ends the tool";
  EXPECT_NE(UndoMenuText().find("Zoom"), std::string::npos) << UndoMenuText();

  ChooseFromMenu("View", 1026);
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_OUT);
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start, start * 1e-6);

  // the tool's own item again only ends it; the other item starts its tool
  ChooseFromMenu("View", 1025);
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
  ChooseFromMenu("View", 1025);
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  EXPECT_NEAR(view->GetZoom(), start, start * 1e-6) << "and zooms nothing";
  ChooseFromMenu("View", 1025);
  ChooseFromMenu("View", 1026);
  EXPECT_EQ(CurrentToolId(), TOOL_ZOOM_OUT);
}

TEST_F(ZoomToolsRoad, AZoomRectangleFillsTheWindowAndOneOfNoSizeOnlyEndsTheTool)
{
  ChooseFromMenu("View", 1022);
  const double start = view->GetZoom();
  ChooseFromMenu("View", 1027);
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_RECT);
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  EXPECT_EQ(view->GetZoom(), start) << "no rectangle, no zoom";
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT) << "the tool ends all the same";

  ChooseFromMenu("View", 1027);
  const POINT m = Middle();
  const POINT from{m.x - m.x / 4, m.y - m.y / 4}, to{m.x + m.x / 4, m.y + m.y / 4};
  const POINT a = PageAt(from), b = PageAt(to);
  lxtest::Drag(view, from, to);
  AfxPumpMessages();
  EXPECT_GT(view->GetZoom(), start * 2.5) << "a quarter of the window fills it";
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  // the rectangle's middle is the window's middle
  const POINT centre = DeviceAt(POINT{(a.x + b.x) / 2, (a.y + b.y) / 2});
  EXPECT_NEAR(centre.x, m.x, 3);
  EXPECT_NEAR(centre.y, m.y, 3);
}

TEST_F(ZoomToolsRoad, TheRealtimeZoomFollowsThePointerAndIsOneUndoStep)
{
  ChooseFromMenu("View", 1022);
  const double start = view->GetZoom();
  const POINT origin = view->GetOrigin();
  ChooseFromMenu("View", 1029);
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_REALTIME);
  const RECT c = Client();
  const POINT from{c.right / 2, c.bottom * 3 / 4};
  lxtest::Drag(view, from, POINT{from.x, from.y - c.bottom / 2}, 0, 8);
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start * 2, start * 0.02) << "up by half the height doubles";
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
  ChooseFromMenu("Edit", 57643);
  EXPECT_NEAR(view->GetZoom(), start, start * 1e-9) << "Undo takes the whole drag back";
  EXPECT_EQ(view->GetOrigin().x, origin.x);
  EXPECT_EQ(view->GetOrigin().y, origin.y);

  ChooseFromMenu("View", 1029);
  lxtest::Drag(view, POINT{from.x, c.bottom / 4}, POINT{from.x, c.bottom * 3 / 4}, 0, 8);
  AfxPumpMessages();
  EXPECT_NEAR(view->GetZoom(), start / 2, start * 0.02) << "down by half the height halves";
}

TEST_F(ZoomToolsRoad, ThePanFollowsThePointerPixelForPixelAndIsOneUndoStep)
{
  ChooseFromMenu("View", 1025);
  lxtest::Click(view, Middle());  // room to pan
  AfxPumpMessages();
  const double zoom = view->GetZoom();
  const POINT origin = view->GetOrigin();
  ChooseFromMenu("View", 1030);
  ASSERT_EQ(CurrentToolId(), TOOL_PAN_REALTIME);
  const HCURSOR idle = doc->GetToolCursor();
  const POINT from = Middle();
  const POINT page = PageAt(from);
  const POINT to{from.x + 30, from.y + 20};
  lxtest::MousePress(view, from);
  AfxPumpMessages();
  EXPECT_NE(doc->GetToolCursor(), idle) << "the grab cursor while dragging";
  lxtest::MouseMove(view, POINT{from.x + 15, from.y + 10}, lxtest::kLeft);
  lxtest::MouseMove(view, to, lxtest::kLeft);
  lxtest::MouseRelease(view, to);
  AfxPumpMessages();
  const POINT now = DeviceAt(page);
  EXPECT_NEAR(now.x, to.x, 1) << "the grabbed point is under the pointer";
  EXPECT_NEAR(now.y, to.y, 1);
  EXPECT_EQ(view->GetZoom(), zoom);
  EXPECT_NE(UndoMenuText().find("Pan"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(view->GetOrigin().x, origin.x);
  EXPECT_EQ(view->GetOrigin().y, origin.y);
}

TEST_F(ZoomToolsRoad, FullScreenTakesTheInputUntilEsc)
{
  ChooseFromMenu("View", 1024);
  CWnd* full = GetFullScreenWindow();
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->IsWindowVisible());
  EXPECT_FALSE(frame->IsWindowEnabled()) << "the main window takes no input";
  RECT r;
  full->GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
  lxtest::KeyDown(full, VK_ESCAPE);  // the press closes it: no window is left for the release
  AfxPumpMessages();
  EXPECT_EQ(GetFullScreenWindow(), nullptr);
  EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(ZoomToolsRoad, TheZoomStepsStopAtTheLimitsAndSaySo)
{
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  auto step = [&](UINT id) {
    frame->SendMessage(WM_COMMAND, id);  // what Ctrl+plus and Ctrl+minus send
    AfxPumpMessages();
    return std::string(static_cast<const char*>(bar->GetPaneText(0)));
  };
  std::string said;
  double last = 0;
  for (int i = 0; i < 80 && said != "At maximum zoom"; ++i) {
    last = view->GetZoom();
    said = step(1238);
  }
  EXPECT_EQ(said, "At maximum zoom");
  const double top = view->GetZoom();
  EXPECT_LT(top, last * 2) << "the last step was cut short";
  step(1238);
  EXPECT_EQ(view->GetZoom(), top) << "no further";

  said.clear();
  for (int i = 0; i < 120 && said != "At minimum zoom"; ++i) said = step(1239);
  EXPECT_EQ(said, "At minimum zoom");
  // the whole page space just covers the window on one axis
  RECT c = Client();
  POINT a{c.left, c.top}, b{c.right, c.bottom};
  view->DeviceToLogical(&a, 1);
  view->DeviceToLogical(&b, 1);
  const double shownX = std::abs(double(b.x) - a.x), shownY = std::abs(double(b.y) - a.y);
  const double space = double(g_logSpaceMax) - g_logSpaceMin;
  EXPECT_TRUE(std::abs(shownX - space) / space < 0.01 || std::abs(shownY - space) / space < 0.01)
      << shownX << " " << shownY << " of " << space;
  EXPECT_LE(shownX, space * 1.01);
  EXPECT_LE(shownY, space * 1.01);
}

}  // namespace
