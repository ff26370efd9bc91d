// Line capture in the program's real map window, off screen: the drawing
// tools started from their commands, the vertices entered with the mouse
// and keys. A press held for a quarter second streams freehand vertices,
// Shift shows the zoom cursors, the pointer on the window's edge scrolls
// the map, and a spline's preview snaps onto vertices with Ctrl.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "testmain/TestInput.h"
#include "tools/DrawingTools.h"
#include "tools/LineCapture.h"
#include "tools/ToolFeedback.h"
#include "screenshot/Picture.h"
#include "program_fixture.h"

namespace {

class LineCaptureRoad : public lxtest::ProgramFixture {
 protected:
  void Start(int command)
  {
    frame->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    AfxPumpMessages();
  }
  const CLineCapture* Capture() const
  {
    auto* tool = dynamic_cast<CLineInputTool*>(doc->GetCurrentTool());
    return tool ? &tool->Capture() : nullptr;
  }
  // The event loop runs for the time given, as it does while a user holds
  // the button still.
  static void Wait(int ms)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      AfxPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AfxPumpMessages();
  }
  int Curves() const
  {
    int n = 0;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (dynamic_cast<DL_Curve*>(list->GetNextObject(pos))) ++n;
    return n;
  }
  DL_Curve* LastCurve() const
  {
    DL_Curve* last = nullptr;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* c = dynamic_cast<DL_Curve*>(list->GetNextObject(pos))) last = c;
    return last;
  }
};

// A press held still for 250 ms starts freehand streaming (the pencil, or
// the tape measure for Measure Distance): each move with the button down
// is a vertex, until the button comes up; then the clicks place vertices
// again. A quick drag only moves the rubber band.
TEST_F(LineCaptureRoad, AHeldPressStreamsAVertexAtEveryMove)
{
  ASSERT_NE(view, nullptr);
  struct Case {
    int command;
    UINT cursor;
  };
  for (const Case& c : {Case{TOOL_CURVE, 260u}, Case{TOOL_MEASURE_DISTANCE, 269u}}) {
    SCOPED_TRACE(c.command);
    Start(c.command);
    ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), c.command);
    const HCURSOR toolCursor = doc->GetToolCursor();
    lxtest::MousePress(view, POINT{60, 60});
    ASSERT_NE(Capture(), nullptr);
    EXPECT_FALSE(Capture()->IsStreaming());
    Wait(320);
    ASSERT_TRUE(Capture()->IsStreaming()) << "streaming starts 250 ms after the press";
    EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(c.cursor));
    const std::vector<POINT> moves{{70, 64}, {80, 70}, {90, 78}, {100, 90}, {104, 104}};
    for (const POINT& p : moves) {
      lxtest::MouseMove(view, p, lxtest::kLeft);
      AfxPumpMessages();
    }
    EXPECT_EQ(Capture()->Vertices().size(), moves.size() + 1);
    lxtest::MouseMove(view, moves.back(), lxtest::kLeft);  // the same point adds nothing
    EXPECT_EQ(Capture()->Vertices().size(), moves.size() + 1);
    lxtest::MouseRelease(view, moves.back());
    EXPECT_FALSE(Capture()->IsStreaming());
    EXPECT_EQ(doc->GetToolCursor(), toolCursor) << "the tool's cursor comes back";
    // a quick drag: moves before the quarter second are no vertices
    lxtest::Drag(view, POINT{140, 120}, POINT{180, 150});
    EXPECT_EQ(Capture()->Vertices().size(), moves.size() + 2);
    if (c.command == TOOL_MEASURE_DISTANCE) {
      EXPECT_GT(Capture()->GetLength(), 0);
      lxtest::Key(view, VK_ESCAPE);
      continue;
    }
    const int before = Curves();
    lxtest::Key(view, VK_RETURN);
    ASSERT_EQ(Curves(), before + 1);
    GPOINT* v = nullptr;
    EXPECT_EQ(LastCurve()->GetVertices(&v), static_cast<int>(moves.size()) + 2);
  }
}

// Shift during a capture shows the zoom-in magnifier, Ctrl with it the
// zoom-out one; letting Ctrl go shows zoom-in again, letting Shift go the
// tool's own cursor.
TEST_F(LineCaptureRoad, ShiftAndCtrlShowTheZoomCursors)
{
  ASSERT_NE(view, nullptr);
  Start(TOOL_AREA);
  const HCURSOR toolCursor = doc->GetToolCursor();
  lxtest::Click(view, POINT{50, 50});
  ASSERT_NE(Capture(), nullptr);
  lxtest::KeyDown(view, VK_SHIFT, lxtest::kShift);
  EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(250));
  lxtest::KeyDown(view, VK_CONTROL, lxtest::kShift | lxtest::kControl);
  EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(251));
  lxtest::KeyUp(view, VK_CONTROL, lxtest::kShift);
  EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(250));
  lxtest::KeyUp(view, VK_SHIFT);
  EXPECT_EQ(doc->GetToolCursor(), toolCursor);
  EXPECT_TRUE(Capture()->IsActive());
  lxtest::Key(view, VK_ESCAPE);
}

// The pointer on the edge of the map window scrolls the map that way, one
// line per move, while the line is entered.
TEST_F(LineCaptureRoad, ThePointerOnTheEdgeScrollsTheMap)
{
  ASSERT_NE(view, nullptr);
  RECT client;
  view->GetViewClientRect(&client);
  const POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  Start(TOOL_CURVE);
  lxtest::Click(view, middle);
  lxtest::Click(view, POINT{middle.x + 20, middle.y});
  struct Edge {
    POINT at;
    bool horizontal;
  };
  for (const Edge& e : {Edge{POINT{client.right - 1, middle.y}, true}, Edge{POINT{middle.x, client.bottom - 1}, false},
                        Edge{POINT{client.left, middle.y}, true}}) {
    GPOINT before{double(middle.x), double(middle.y)};
    view->DeviceToLogicalD(&before, 1);
    lxtest::MouseMove(view, e.at);
    AfxPumpMessages();
    GPOINT after{double(middle.x), double(middle.y)};
    view->DeviceToLogicalD(&after, 1);
    if (e.horizontal) {
      EXPECT_NE(before.x, after.x) << e.at.x;
      EXPECT_EQ(before.y, after.y);
    } else {
      EXPECT_NE(before.y, after.y) << e.at.y;
    }
  }
  ASSERT_NE(Capture(), nullptr);
  EXPECT_EQ(Capture()->Vertices().size(), 2u);
  lxtest::Key(view, VK_ESCAPE);
}

// A spline's preview follows the pointer; with Ctrl it ends on the nearest
// vertex of an object of the active layer instead.
TEST_F(LineCaptureRoad, ASplinePreviewSnapsWithCtrl)
{
  ASSERT_NE(view, nullptr);
  Start(TOOL_CURVE);
  lxtest::Click(view, POINT{200, 60});
  lxtest::Click(view, POINT{260, 80});
  lxtest::Key(view, VK_RETURN);
  ASSERT_NE(LastCurve(), nullptr);
  GPOINT* cv = nullptr;
  ASSERT_EQ(LastCurve()->GetVertices(&cv), 2);
  const GPOINT target = cv[1];
  Start(TOOL_SPLINE_CURVE);
  lxtest::Click(view, POINT{60, 200});
  ASSERT_NE(Capture(), nullptr);
  lxtest::MouseMove(view, POINT{254, 86});
  std::vector<GPOINT> preview = Capture()->SplinePreview();
  ASSERT_FALSE(preview.empty());
  EXPECT_FALSE(preview.back().x == target.x && preview.back().y == target.y) << "no snapping without Ctrl";
  lxtest::MouseMove(view, POINT{254, 86}, 0, lxtest::kControl);
  preview = Capture()->SplinePreview();
  ASSERT_FALSE(preview.empty());
  EXPECT_EQ(preview.back().x, target.x);
  EXPECT_EQ(preview.back().y, target.y);
  lxtest::Key(view, VK_ESCAPE);
}

// Measure Distance shows the running length beside the pointer as well
// as in the status bar: to its right, and to its left when the pointer
// nears the window's right edge; the label goes when the line ends.
TEST_F(LineCaptureRoad, MeasuringShowsTheLengthBesideThePointer)
{
  ASSERT_NE(view, nullptr);
  RECT client;
  view->GetClientRect(&client);
  auto settled = [this](CPicture* shot) {
    for (int i = 0; i < 5; ++i) {
      AfxPumpMessages();
      view->UpdateWindow();
    }
    return GrabWindowPicture(view, *shot);
  };
  Start(TOOL_MEASURE_DISTANCE);
  lxtest::Click(view, POINT{60, 60});
  ASSERT_NE(Capture(), nullptr);
  const POINT pointer{160, 120};
  lxtest::MouseMove(view, pointer);
  ASSERT_TRUE(Capture()->LabelShown());
  EXPECT_FALSE(Capture()->LabelText().empty());
  EXPECT_EQ(Capture()->LabelText(), std::string(GetMapStatusBar()->GetPaneText(2)));
  const RECT right = Capture()->LabelRect();
  EXPECT_GT(right.left, pointer.x) << "to the right of the pointer";
  EXPECT_GT(right.right, right.left);
  CPicture with, without;
  ASSERT_TRUE(settled(&with));
  // near the right edge the label stands left of the pointer
  const POINT nearEdge{client.right - 30, 120};
  lxtest::MouseMove(view, nearEdge);
  ASSERT_TRUE(Capture()->LabelShown());
  EXPECT_LT(Capture()->LabelRect().right, nearEdge.x + 1);
  lxtest::Key(view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  ASSERT_TRUE(settled(&without));
  ASSERT_EQ(with.width, without.width);
  int changed = 0;
  for (int y = std::max(0, int(right.top)); y < std::min(with.height, int(right.bottom)); ++y)
    for (int x = std::max(0, int(right.left)); x < std::min(with.width, int(right.right)); ++x)
      changed += with.At(x, y) != without.At(x, y);
  EXPECT_GT(changed, 0) << "the label's text was on the window, and went with the line";
}

}  // namespace
