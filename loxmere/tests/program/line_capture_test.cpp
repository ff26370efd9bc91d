// Line capture in the program's real map window, off screen: the drawing
// tools started from their commands, the vertices entered with the mouse
// and keys. A press held for a quarter second streams freehand vertices,
// Shift shows the zoom cursors, the pointer on the window's edge scrolls
// the map, and a spline's preview snaps onto vertices with Ctrl.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "core/Globals.h"
#include "objects/DL_Text.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "core/ProgramContext.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/TensionSpline.h"
#include "testmain/TestInput.h"
#include "tools/DrawingTools.h"
#include "tools/LineCapture.h"
#include "tools/ReshapeTool.h"
#include "tools/ToolFeedback.h"
#include "screenshot/Picture.h"
#include "program_fixture.h"
#include "shape_fixture.h"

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
  // An area on the active layer whose corners are the window's points
  // (100,100)-(200,200); its corners in map units, or none when it could
  // not be made.
  std::vector<GPOINT> SquareArea()
  {
    std::vector<GPOINT> corners;
    for (const POINT d : {POINT{100, 100}, POINT{200, 100}, POINT{200, 200}, POINT{100, 200}}) {
      GPOINT g{double(d.x), double(d.y)};
      view->DeviceToLogicalD(&g, 1);
      corners.push_back(GPOINT{std::round(g.x), std::round(g.y)});
    }
    CurrentDocScope scope(doc, view);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
    std::copy(corners.begin(), corners.end(), block);
    block[4] = corners[0];
    if (!CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0, block, 5, nullptr, 1, nullptr,
                          nullptr, 1))
      return {};
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    return corners;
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

// A Ctrl+press on a vertex of an area starts a trace; the boundary is
// followed only once the press streams (a quarter second held) with Ctrl
// down: quicker Ctrl moves add nothing.
TEST_F(LineCaptureRoad, ATraceFollowsTheBoundaryOnlyWhileStreaming)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> corners = SquareArea();
  ASSERT_EQ(corners.size(), 4u);
  Start(TOOL_CURVE);
  lxtest::MousePress(view, POINT{100, 100}, lxtest::kLeft, lxtest::kControl);
  ASSERT_NE(Capture(), nullptr);
  ASSERT_TRUE(Capture()->IsTracing());
  ASSERT_EQ(Capture()->Vertices().size(), 1u);
  EXPECT_FALSE(Capture()->IsStreaming());
  lxtest::MouseMove(view, POINT{196, 102}, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(Capture()->Vertices().size(), 1u) << "no trace before the press streams";
  Wait(320);
  ASSERT_TRUE(Capture()->IsStreaming());
  lxtest::MouseMove(view, POINT{198, 101}, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  ASSERT_EQ(Capture()->Vertices().size(), 2u) << "streaming with Ctrl follows the boundary";
  EXPECT_EQ(Capture()->Vertices().back().x, corners[1].x);
  EXPECT_EQ(Capture()->Vertices().back().y, corners[1].y);
  lxtest::MouseRelease(view, POINT{198, 101}, lxtest::kLeft, lxtest::kControl);
  lxtest::Key(view, VK_ESCAPE);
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
  // each cursor of the capture has a picture of its own: the magnifiers,
  // the pencil and the tape measure
  const std::vector<UINT> ids{250, 251, 260, 269, IDC_TOOL_CROSSHAIR};
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j)
      EXPECT_NE(ToolCursorImage(ids[i], nullptr, nullptr), ToolCursorImage(ids[j], nullptr, nullptr))
          << ids[i] << " " << ids[j];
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
  // the edges as they are when the pointer gets there: the frame may have
  // laid out its bars again since, a pixel or two higher or lower in the
  // fonts of the machine
  for (int side = 0; side < 3; ++side) {  // right, bottom, left
    view->GetViewClientRect(&client);
    const POINT at = side == 0   ? POINT{client.right - 1, middle.y}
                     : side == 1 ? POINT{middle.x, client.bottom - 1}
                                 : POINT{client.left, middle.y};
    const bool horizontal = side != 1;
    GPOINT before{double(middle.x), double(middle.y)};
    view->DeviceToLogicalD(&before, 1);
    lxtest::MouseMove(view, at);
    AfxPumpMessages();
    GPOINT after{double(middle.x), double(middle.y)};
    view->DeviceToLogicalD(&after, 1);
    if (horizontal) {
      EXPECT_NE(before.x, after.x) << at.x;
      EXPECT_EQ(before.y, after.y);
    } else {
      EXPECT_NE(before.y, after.y) << at.y;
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

// "Save line after measuring" ticked on the Options sheet: Measure Distance
// from the Analysis menu then keeps the measured line as a curve whose
// primary label is the distance the status bar showed, one undo step;
// unticked again, a measurement leaves the map as it was.
TEST_F(LineCaptureRoad, AMeasuredLineIsKeptWithItsDistanceWhenTheOptionIsTicked)
{
  ASSERT_NE(view, nullptr);
  const bool saved = g_saveLineAfterMeasuring;
  auto tick = [this](bool on) {
    ChooseFromMenu("Tools", 1005, {[on](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     ASSERT_EQ(sheet->GetActiveIndex(), 0);
                     CWnd* box = sheet->GetActivePage()->GetDlgItem(150);
                     ASSERT_NE(box, nullptr);
                     static_cast<CButton*>(box)->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
                     sheet->PressButton(PSBTN_OK);
                   }});
  };
  // a map with something on it: a curve drawn from the Draw menu
  ChooseFromMenu("Draw", TOOL_CURVE);
  lxtest::Click(view, POINT{30, 150});
  lxtest::MouseMove(view, POINT{90, 170});
  lxtest::DoubleClick(view, POINT{90, 170});
  AfxPumpMessages();
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const int before = list->GetCount();
  ASSERT_GT(before, 0);
  const int curves = Curves();
  auto measure = [this]() {
    ChooseFromMenu("Analysis", TOOL_MEASURE_DISTANCE);
    EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_MEASURE_DISTANCE);
    for (const POINT& p : {POINT{60, 60}, POINT{200, 90}, POINT{240, 200}}) {
      lxtest::MouseMove(view, p);
      lxtest::Click(view, p);
    }
    lxtest::MouseMove(view, POINT{240, 200});
    const std::string shown = GetMapStatusBar()->GetPaneText(2).GetString();
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
    return shown;
  };
  tick(true);
  EXPECT_TRUE(g_saveLineAfterMeasuring);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "SaveLineAfterMeasuring", 0), 1u);
  const std::string undoBefore = UndoMenuText();
  const std::string shown = measure();
  EXPECT_FALSE(shown.empty());
  ASSERT_EQ(Curves(), curves + 1);
  EXPECT_EQ(list->GetCount(), before + 2) << "the curve and its label";
  DL_Curve* curve = LastCurve();
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(curve->GetPIDLabel(), nullptr);
  EXPECT_EQ(std::string(curve->GetPIDLabel()->m_text.c_str()), shown);
  EXPECT_EQ(curve->GetSIDLabel(), nullptr);
  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), before);
  EXPECT_EQ(UndoMenuText(), undoBefore);
  tick(false);
  EXPECT_FALSE(g_saveLineAfterMeasuring);
  measure();
  EXPECT_EQ(list->GetCount(), before);
  EXPECT_EQ(UndoMenuText(), undoBefore) << "no step either";
  g_saveLineAfterMeasuring = saved;
}

// The distance kept with a measured line stands at the line's end along it
// and reads from left to right whichever way the line was drawn: drawn
// rightwards the text runs on to the right of the end, drawn leftwards it is
// turned by half a turn and ends at the line's end (alignment bit 2), both
// in the vertical middle.
TEST_F(LineCaptureRoad, AMeasuredDistanceStandsAtTheLinesEndAndReadsLeftToRight)
{
  ASSERT_NE(view, nullptr);
  const bool saved = g_saveLineAfterMeasuring;
  g_saveLineAfterMeasuring = true;
  // a map with something on it: a curve drawn from the Draw menu
  ChooseFromMenu("Draw", TOOL_CURVE);
  lxtest::Click(view, POINT{30, 250});
  lxtest::MouseMove(view, POINT{90, 270});
  lxtest::DoubleClick(view, POINT{90, 270});
  AfxPumpMessages();
  for (bool leftwards : {false, true}) {
    SCOPED_TRACE(leftwards ? "drawn leftwards" : "drawn rightwards");
    ChooseFromMenu("Analysis", TOOL_MEASURE_DISTANCE);
    const POINT from{leftwards ? 240 : 60, 120}, to{leftwards ? 60 : 240, 120};
    for (const POINT& p : {from, to}) {
      lxtest::MouseMove(view, p);
      lxtest::Click(view, p);
    }
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    DL_Curve* curve = LastCurve();
    ASSERT_NE(curve, nullptr);
    DL_Text* label = curve->GetPIDLabel();
    ASSERT_NE(label, nullptr);
    GPOINT* v = nullptr;
    const int n = curve->GetVertices(&v);
    ASSERT_GE(n, 2);
    EXPECT_DOUBLE_EQ(label->m_anchor.x, v[n - 1].x);
    EXPECT_DOUBLE_EQ(label->m_anchor.y, v[n - 1].y);
    EXPECT_EQ(label->GetAlignment(), leftwards ? 0xE : 0xC);
    // never upside down: a turn of none or a whole one
    EXPECT_GT(label->m_pTransform ? label->m_pTransform->m11 : 1.0, 0.99);
    // upright: wider than high, on the far side of the end from the line
    const RECT& b = label->m_bounds;
    EXPECT_GT(b.right - b.left, b.bottom - b.top);
    const double end = v[n - 1].x, width = b.right - b.left;
    if (leftwards) {
      EXPECT_LE(b.right, end + width / 10);
      EXPECT_LT(b.left, end - width / 2);
    } else {
      EXPECT_GE(b.left, end - width / 10);
      EXPECT_GT(b.right, end + width / 2);
    }
    EXPECT_LE(b.top, label->m_anchor.y);
    EXPECT_GE(b.bottom, label->m_anchor.y);
  }
  g_saveLineAfterMeasuring = saved;
}

// The Reshape tool in the map window: the objects being edited leave the
// map's picture while their copies are shown over it, and come back when
// the tool ends; rings too short or left open are edited closed.
class ReshapeRoad : public LineCaptureRoad {
 protected:
  // A point of the page by fractions of its width and height.
  GPOINT Page(double fx, double fy) const
  {
    const RECT& r = doc->m_pageRect;
    return GPOINT{std::floor(r.left + fx * (r.right - r.left)), std::floor(r.top + fy * (r.bottom - r.top))};
  }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* Area(const std::vector<GPOINT>& ring, COLORREF colour)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, colour, RGB(255, 255, 255), 2, -2, 1.0f, 2);
    if (ring.size() >= 3) return CreateAreaFromArrays(List(), ring, {static_cast<int>(ring.size())}, &line, &fill, 1);
    // a ring shorter than any drawn one, as a damaged or foreign file may
    // hold it
    const GPOINT& p = ring.front();
    DL_Area* area = CreateAreaFromArrays(List(), {p, GPOINT{p.x + 10, p.y}, GPOINT{p.x, p.y + 10}, p}, {4}, &line,
                                         &fill, 1);
    if (!area) return nullptr;
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * ring.size()));
    std::copy(ring.begin(), ring.end(), block);
    area->SetVertices(block, static_cast<int>(ring.size()), nullptr, 1);
    area->UpdateBounds(false, true, true, true, true, true);
    return area;
  }
  DL_Curve* Curve(const std::vector<GPOINT>& pts)
  {
    LINEBUNDLE line;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (pts.size() + 1)));
    std::copy(pts.begin(), pts.end(), block);
    if (pts.size() >= 2) return CreateCurveObject(List(), 0, 0.0, block, static_cast<int>(pts.size()), &line, nullptr, 1);
    // a single vertex, as only a foreign file holds it
    auto* two = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
    two[0] = pts[0];
    two[1] = GPOINT{pts[0].x + 10, pts[0].y};
    DL_Curve* curve = CreateCurveObject(List(), 0, 0.0, two, 2, &line, nullptr, 1);
    if (!curve) {
      std::free(block);
      return nullptr;
    }
    curve->SetVertices(block, 1);
    curve->UpdateBounds(false, true, true, true, true, true);
    return curve;
  }
  void SelectOnly(DisplayObject* o)
  {
    List()->DeselectAll(false, false);
    o->Select(0, false, false);
  }
  const CReshapeTool* Reshape() const { return dynamic_cast<CReshapeTool*>(doc->GetCurrentTool()); }
  POINT Device(const GPOINT& p) const
  {
    POINT d{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
    view->LogicalToDevice(&d, 1);
    return d;
  }
  CPicture Settled()
  {
    CPicture shot, again;
    for (int round = 0; round < 20; ++round) {
      AfxPumpMessages();
      view->UpdateWindow();
      GrabWindowPicture(view, shot);
      AfxPumpMessages();
      view->UpdateWindow();
      GrabWindowPicture(view, again);
      if (shot.pixels == again.pixels) break;
    }
    return shot;
  }
};

TEST_F(ReshapeRoad, TheEditedObjectsLeaveThePictureWhileTheToolRuns)
{
  ASSERT_NE(view, nullptr);
  const GPOINT a = Page(0.2, 0.2), b = Page(0.4, 0.2), c = Page(0.4, 0.4), d = Page(0.2, 0.4);
  const GPOINT e = Page(0.6, 0.2), f = Page(0.6, 0.4);
  DL_Area* primary = Area({a, b, c, d, a}, RGB(200, 40, 40));
  DL_Area* neighbour = Area({b, e, f, c, b}, RGB(40, 40, 200));  // shares the edge b-c
  DL_Area* apart = Area({Page(0.2, 0.6), Page(0.3, 0.6), Page(0.3, 0.7), Page(0.2, 0.7), Page(0.2, 0.6)},
                        RGB(40, 200, 40));
  SelectOnly(primary);
  doc->InvalidateViews(nullptr);
  // inside each area, off every outline
  const POINT inPrimary = Device(Page(0.27, 0.33)), inNeighbour = Device(Page(0.53, 0.27)),
              inApart = Device(Page(0.25, 0.65));
  const CPicture before = Settled();
  ASSERT_FALSE(before.IsEmpty());
  frame->SendMessage(WM_COMMAND, TOOL_RESHAPE, 0);
  ASSERT_NE(Reshape(), nullptr);
  ASSERT_EQ(Reshape()->EditList().size(), 2u);
  EXPECT_TRUE(primary->IsHidden());
  EXPECT_TRUE(neighbour->IsHidden());
  EXPECT_FALSE(apart->IsHidden());
  const CPicture during = Settled();
  EXPECT_NE(during.At(inPrimary.x, inPrimary.y), before.At(inPrimary.x, inPrimary.y)) << "no fill under the feedback";
  EXPECT_NE(during.At(inNeighbour.x, inNeighbour.y), before.At(inNeighbour.x, inNeighbour.y));
  EXPECT_EQ(during.At(inApart.x, inApart.y), before.At(inApart.x, inApart.y));
  lxtest::Key(view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_FALSE(primary->IsHidden());
  EXPECT_FALSE(neighbour->IsHidden());
  EXPECT_TRUE(primary->IsSelected());
  const CPicture after = Settled();
  EXPECT_EQ(after.At(inPrimary.x, inPrimary.y), before.At(inPrimary.x, inPrimary.y));
  EXPECT_EQ(after.At(inNeighbour.x, inNeighbour.y), before.At(inNeighbour.x, inNeighbour.y));
}

// An area ring stored open gets its closing copy, a two-vertex ring is
// padded to three vertices and closed, a one-vertex curve is edited as two
// vertices one page unit apart.
TEST_F(ReshapeRoad, ShortAndOpenRingsAreEditedClosed)
{
  ASSERT_NE(view, nullptr);
  const GPOINT p = Page(0.3, 0.3), q = Page(0.5, 0.3), r = Page(0.5, 0.5), s = Page(0.3, 0.5);
  struct Case {
    const char* what;
    bool area;
    std::vector<GPOINT> stored;
    std::vector<GPOINT> edited;
  };
  const std::vector<Case> cases{
      {"open ring", true, {p, q, r, s}, {p, q, r, s, p}},
      {"two-vertex ring", true, {p, q}, {p, q, q, p}},
      {"one-vertex curve", false, {p}, {p, GPOINT{p.x + 1, p.y}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayObject* o = c.area ? static_cast<DisplayObject*>(Area(c.stored, RGB(200, 40, 40)))
                              : static_cast<DisplayObject*>(Curve(c.stored));
    ASSERT_NE(o, nullptr);
    SelectOnly(o);
    frame->SendMessage(WM_COMMAND, TOOL_RESHAPE, 0);
    ASSERT_NE(Reshape(), nullptr);
    const ReshapeEditCopy& copy = Reshape()->EditList()[0];
    ASSERT_EQ(copy.vertices.size(), c.edited.size());
    for (size_t i = 0; i < c.edited.size(); ++i) {
      EXPECT_EQ(copy.vertices[i].x, c.edited[i].x) << i;
      EXPECT_EQ(copy.vertices[i].y, c.edited[i].y) << i;
    }
    EXPECT_EQ(copy.rings, std::vector<int>{static_cast<int>(c.edited.size())});
    lxtest::Key(view, VK_ESCAPE);
    GPOINT* v = nullptr;
    EXPECT_EQ(o->GetVertices(&v), static_cast<int>(c.stored.size())) << "Esc stores nothing";
    List()->DeselectAll(false, false);
    DeleteDisplayObject(o);
  }
}

// The neighbours' segments that stay where they are are drawn solid over
// the map; those that move with the selected vertex are drawn inverted,
// and a segment the primary shows already is not drawn again.
TEST_F(ReshapeRoad, FixedNeighbourSegmentsAreSolid)
{
  ASSERT_NE(view, nullptr);
  const GPOINT a = Page(0.2, 0.2), b = Page(0.4, 0.2), c = Page(0.4, 0.4), d = Page(0.2, 0.4);
  const GPOINT e = Page(0.6, 0.2), f = Page(0.6, 0.4);
  DL_Area* primary = Area({a, b, c, d, a}, RGB(200, 40, 40));
  Area({b, e, f, c, b}, RGB(40, 40, 200));
  // under the neighbour's far edge and part of its top edge, sharing no
  // vertex with the primary
  Area({Page(0.55, 0.1), Page(0.7, 0.1), Page(0.7, 0.5), Page(0.55, 0.5), Page(0.55, 0.1)}, RGB(40, 200, 40));
  SelectOnly(primary);
  doc->InvalidateViews(nullptr);
  frame->SendMessage(WM_COMMAND, TOOL_RESHAPE, 0);
  ASSERT_NE(Reshape(), nullptr);
  ASSERT_EQ(Reshape()->EditList().size(), 2u);
  const POINT onFar = Device(Page(0.6, 0.3)), onTop = Device(Page(0.58, 0.2));
  const POINT farGround{onFar.x + 3, onFar.y}, topGround{onTop.x, onTop.y + 3};
  auto rgb = [](const CPicture& pic, POINT p) { return pic.At(p.x, p.y) & 0xFFFFFFu; };
  CPicture shown = Settled();
  const uint32_t green = rgb(shown, farGround);
  ASSERT_EQ(rgb(shown, topGround), green);
  ASSERT_NE(green, 0u);
  // nothing selected: every neighbour segment is fixed
  EXPECT_EQ(rgb(shown, onFar), 0u);
  EXPECT_EQ(rgb(shown, onTop), 0u);
  // the shared corner selected: the top edge moves with it, the far edge stays
  const POINT corner = Device(b);
  lxtest::MousePress(view, corner);
  lxtest::MouseRelease(view, corner);
  ASSERT_GE(Reshape()->GetSelectedVertex(), 0);
  shown = Settled();
  EXPECT_EQ(rgb(shown, onFar), 0u);
  EXPECT_EQ(rgb(shown, onTop), green ^ 0xFFFFFFu);
  lxtest::Key(view, VK_ESCAPE);
}

// A spline area's outline is shown as its spline, not as the straight
// segments between its vertices.
TEST_F(ReshapeRoad, ASplineIsShownAsItsCurve)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> ring{Page(0.3, 0.3), Page(0.6, 0.3), Page(0.45, 0.6), Page(0.3, 0.3)};
  DL_Area* spline = lxtest::AddSplineArea(List(), ring, 0.01, RGB(200, 40, 40));
  ASSERT_NE(spline, nullptr);
  ASSERT_TRUE(spline->IsSpline());
  SelectOnly(spline);
  doc->InvalidateViews(nullptr);
  frame->SendMessage(WM_COMMAND, TOOL_RESHAPE, 0);
  ASSERT_NE(Reshape(), nullptr);
  const CPicture shown = Settled();
  auto rgb = [&](POINT p) { return shown.At(p.x, p.y) & 0xFFFFFFu; };
  const uint32_t paper = rgb(Device(Page(0.9, 0.9)));
  // the chord between the first two vertices is no part of the outline
  const POINT chord = Device(GPOINT{(ring[0].x + ring[1].x) / 2, (ring[0].y + ring[1].y) / 2});
  EXPECT_EQ(rgb(chord), paper);
  // the curve through the vertices is
  std::vector<POINT> whole;
  for (int i = 0; i < 3; ++i) whole.push_back(POINT{static_cast<LONG>(ring[i].x), static_cast<LONG>(ring[i].y)});
  std::vector<POINT> curve(30);
  int count = 30;
  ASSERT_TRUE(TensionSplineCurveInt(whole.data(), 3, true, curve.data(), &count, 0.01));
  const POINT onCurve = Device(GPOINT{double(curve[5].x), double(curve[5].y)});
  int inverted = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) inverted += rgb(POINT{onCurve.x + dx, onCurve.y + dy}) == (paper ^ 0xFFFFFFu);
  EXPECT_GT(inverted, 0) << "the spline's outline runs through " << onCurve.x << "," << onCurve.y;
  lxtest::Key(view, VK_ESCAPE);
}

}  // namespace

namespace {

// Another window taking the mouse while a line is entered ends the line
// with the vertices clicked so far: the curve or spline curve is made from
// them, as Enter would; with a single vertex nothing is made.
TEST_F(LineCaptureRoad, AnotherWindowTakingTheMouseEndsTheLineWithItsVertices)
{
  ASSERT_NE(view, nullptr);
  for (int command : {int(TOOL_CURVE), int(TOOL_SPLINE_CURVE)}) {
    SCOPED_TRACE(command);
    Start(command);
    ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), command);
    for (const POINT& p : {POINT{60, 60}, POINT{120, 70}, POINT{150, 130}})
      lxtest::Click(view, p);
    ASSERT_NE(Capture(), nullptr);
    ASSERT_TRUE(Capture()->IsActive());
    ASSERT_EQ(Capture()->Vertices().size(), 3u);
    const int before = Curves();
    frame->SetCapture();
    AfxPumpMessages();
    ReleaseCapture();
    EXPECT_EQ(Curves(), before + 1) << "the line was made";
    EXPECT_NE(doc->GetCurrentTool()->GetToolId(), command) << "the tool ended with it";
  }
  // one vertex: the capture ends and makes nothing
  Start(TOOL_CURVE);
  lxtest::Click(view, POINT{80, 80});
  ASSERT_TRUE(Capture() && Capture()->IsActive());
  const int before = Curves();
  frame->SetCapture();
  ReleaseCapture();
  AfxPumpMessages();
  EXPECT_EQ(Curves(), before);
}

// A spline capture shows its tension hint in the first status pane while it
// runs; when it ends, Enter or Esc, the pane tells the selection again.
TEST_F(LineCaptureRoad, TheSplineHintLeavesTheStatusBarWhenTheCaptureEnds)
{
  ASSERT_NE(view, nullptr);
  const std::string hint = "Use up/down arrow keys to adjust tension (0.0 - 1.0)";
  for (unsigned key : {unsigned(VK_ESCAPE), unsigned(VK_RETURN)}) {
    SCOPED_TRACE(key);
    Start(TOOL_SPLINE_CURVE);
    lxtest::Click(view, POINT{60, 60});
    lxtest::Click(view, POINT{120, 90});
    ASSERT_EQ(std::string(GetMapStatusBar()->GetPaneText(0)), hint);
    lxtest::Key(view, key);
    AfxPumpMessages();
    EXPECT_EQ(std::string(GetMapStatusBar()->GetPaneText(0)), "Nothing Selected");
  }
}

// A trace along a square's boundary: moving on adds the corners one by one,
// moving back takes them off again down to the corner where it started and
// never further; Enter and the right button do nothing meanwhile; letting
// Ctrl (a key other than Shift) go ends the trace and the traced corners
// stay in the line.
TEST_F(LineCaptureRoad, ATraceGoesBackNoFurtherThanItsStartAndCtrlUpKeepsIt)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> corners = SquareArea();
  ASSERT_EQ(corners.size(), 4u);
  Start(TOOL_CURVE);
  lxtest::Click(view, POINT{40, 40});  // a first vertex of the line
  lxtest::MousePress(view, POINT{101, 99}, lxtest::kLeft, lxtest::kControl);  // onto the corner
  ASSERT_NE(Capture(), nullptr);
  ASSERT_TRUE(Capture()->IsTracing());
  ASSERT_EQ(Capture()->Vertices().size(), 2u);
  EXPECT_EQ(Capture()->GetTraceStart(), 1);
  view->SendMessage(WM_TIMER, CLineCapture::kStreamTimer, 0);  // the press held a quarter second
  ASSERT_TRUE(Capture()->IsStreaming());
  auto move = [&](POINT p) {
    lxtest::MouseMove(view, p, lxtest::kLeft, lxtest::kControl);
    AfxPumpMessages();
  };
  move(POINT{198, 101});
  move(POINT{199, 196});
  ASSERT_EQ(Capture()->Vertices().size(), 4u) << "two corners followed";
  EXPECT_EQ(Capture()->Vertices()[3].x, corners[2].x);
  EXPECT_EQ(Capture()->Vertices()[3].y, corners[2].y);
  // back: the corners come off, to the start and no further
  move(POINT{198, 104});
  EXPECT_EQ(Capture()->Vertices().size(), 3u);
  move(POINT{104, 101});
  EXPECT_EQ(Capture()->Vertices().size(), 2u);
  move(POINT{60, 101});
  EXPECT_EQ(Capture()->Vertices().size(), 2u) << "never past the start";
  EXPECT_EQ(Capture()->Vertices()[1].x, corners[0].x);
  move(POINT{198, 101});
  ASSERT_EQ(Capture()->Vertices().size(), 3u);
  // Enter and the right button keep the trace's vertices (a key coming up
  // would end the trace)
  lxtest::KeyDown(view, VK_RETURN, lxtest::kControl);
  lxtest::MousePress(view, POINT{198, 101}, lxtest::kRight, lxtest::kControl);
  AfxPumpMessages();
  ASSERT_TRUE(Capture() && Capture()->IsActive());
  EXPECT_EQ(Capture()->Vertices().size(), 3u);
  // Ctrl up ends the trace; the vertices stay
  lxtest::KeyUp(view, VK_CONTROL);
  AfxPumpMessages();
  EXPECT_FALSE(Capture()->IsTracing());
  EXPECT_EQ(Capture()->Vertices().size(), 3u);
  lxtest::MouseRelease(view, POINT{198, 101});
  const int before = Curves();
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  ASSERT_EQ(Curves(), before + 1);
  GPOINT* v = nullptr;
  EXPECT_EQ(LastCurve()->GetVertices(&v), 3);
}

// A trace step takes the pointer as every input point: with Alt down the
// direction from the last vertex keeps to a multiple of 45 degrees, so a
// pointer near the next corner but turned onto the diagonal stays at the
// corner reached.
TEST_F(LineCaptureRoad, ATraceStepKeepsTheAltConstraintOfTheInputPoints)
{
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(SquareArea().size(), 4u);
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt);
    Start(TOOL_CURVE);
    lxtest::Click(view, POINT{40, 40});
    lxtest::MousePress(view, POINT{101, 99}, lxtest::kLeft, lxtest::kControl);
    ASSERT_NE(Capture(), nullptr);
    ASSERT_TRUE(Capture()->IsTracing());
    view->SendMessage(WM_TIMER, CLineCapture::kStreamTimer, 0);
    lxtest::MouseMove(view, POINT{198, 101}, lxtest::kLeft, lxtest::kControl);
    AfxPumpMessages();
    ASSERT_EQ(Capture()->Vertices().size(), 3u);
    const unsigned keys = lxtest::kControl | (alt ? unsigned(lxtest::kAlt) : 0u);
    lxtest::MouseMove(view, POINT{160, 196}, lxtest::kLeft, keys);
    AfxPumpMessages();
    EXPECT_EQ(Capture()->Vertices().size(), alt ? 3u : 4u);
    lxtest::KeyUp(view, VK_CONTROL);
    lxtest::MouseRelease(view, POINT{160, 196});
    lxtest::Key(view, VK_ESCAPE);
    AfxPumpMessages();
  }
}

}  // namespace
