// The edges of line capture in the program's map window, with the Curve and
// Area tools started from their commands: Esc after the first click makes
// nothing; the right button takes the vertices off one by one and the last
// one ends the line with nothing made; a click on the last vertex adds
// nothing; with Ctrl and no area or curve on the layer a click snaps onto
// the line's own nearest vertex however far; with Alt the next vertex keeps
// to 45 degrees from the last; a double click ends the line as Enter does;
// Shift with the right button zooms in about the pointer, with Ctrl too
// out, and the line's vertices stay; a trace along a curve stops at its
// ends, and at a corner two squares share it goes on along the one whose
// next corner lies nearer the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "afx/Frame.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "tools/DrawingTools.h"
#include "tools/LineCapture.h"

namespace {

class LineCaptureEdges : public lxtest::ProgramFixture {
 protected:
  void Start(int command)
  {
    frame->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    AfxPumpMessages();
    ASSERT_EQ(CurrentTool(), command);
  }
  int CurrentTool() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  const CLineCapture* Capture() const
  {
    auto* tool = dynamic_cast<CLineInputTool*>(doc->GetCurrentTool());
    return tool && tool->Capture().IsActive() ? &tool->Capture() : nullptr;
  }
  size_t Count() const { return Capture() ? Capture()->Vertices().size() : 0; }
  int Objects() const { return List()->GetCount(); }
  template <class T>
  T* Last() const
  {
    T* last = nullptr;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* o = dynamic_cast<T*>(list->GetNextObject(pos)))
        last = o;
    return last;
  }
  GPOINT Page(POINT d) const
  {
    GPOINT g{double(d.x), double(d.y)};
    view->DeviceToLogicalD(&g, 1);
    return g;
  }
  // An area (closed) or a curve on the active layer through the window's
  // points, at whole page units; those page points.
  std::vector<GPOINT> Shape(const std::vector<POINT>& device, bool area)
  {
    std::vector<GPOINT> page;
    for (const POINT d : device) {
      const GPOINT g = Page(d);
      page.push_back(GPOINT{std::round(g.x), std::round(g.y)});
    }
    CurrentDocScope scope(doc, view);
    const size_t n = page.size() + (area ? 1 : 0);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (n + 1)));
    std::copy(page.begin(), page.end(), block);
    if (area)
      block[page.size()] = page[0];
    LINEBUNDLE line;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    DisplayObject* made =
        area ? static_cast<DisplayObject*>(CreateAreaObject(List(), 0, 0, 0.0, block, int(n), nullptr, 1, nullptr,
                                                            nullptr, 1))
             : static_cast<DisplayObject*>(CreateCurveObject(List(), 0, 1.0, block, int(n), &line, nullptr, 3));
    EXPECT_NE(made, nullptr);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    return page;
  }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  // A Ctrl press onto a vertex that streams at once (the quarter second
  // passed), and moves with the button and Ctrl held.
  void TracePress(POINT p)
  {
    lxtest::MousePress(view, p, lxtest::kLeft, lxtest::kControl);
    ASSERT_NE(Capture(), nullptr);
    ASSERT_TRUE(Capture()->IsTracing());
    view->SendMessage(WM_TIMER, CLineCapture::kStreamTimer, 0);
    ASSERT_TRUE(Capture()->IsStreaming());
  }
  void TraceTo(POINT p)
  {
    lxtest::MouseMove(view, p, lxtest::kLeft, lxtest::kControl);
    AfxPumpMessages();
  }
  static bool Same(const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }
  void Click(POINT p, unsigned keys = 0)
  {
    lxtest::Click(view, p, lxtest::kLeft, keys);
    AfxPumpMessages();
  }
  void RightClick(POINT p, unsigned keys = 0)
  {
    lxtest::Click(view, p, lxtest::kRight, keys);
    AfxPumpMessages();
  }
};

TEST_F(LineCaptureEdges, EscAfterTheFirstClickMakesNothing)
{
  ASSERT_NE(view, nullptr);
  const int before = Objects();
  Start(TOOL_AREA);
  Click(POINT{60, 60});
  ASSERT_EQ(Count(), 1u);
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(Capture(), nullptr);
  EXPECT_EQ(Objects(), before);
  EXPECT_EQ(CurrentTool(), TOOL_SELECT);
  EXPECT_FALSE(doc->IsModified());
}

int g_popups = 0;
UINT CountPopup(CMenu*)
{
  ++g_popups;
  return 0;
}

TEST_F(LineCaptureEdges, TheRightButtonTakesTheVerticesOffAndTheLastEndsTheLine)
{
  ASSERT_NE(view, nullptr);
  g_popups = 0;
  struct Hook {
    AfxPopupMenuHook old = AfxSetPopupMenuHook(&CountPopup);
    ~Hook() { AfxSetPopupMenuHook(old); }
  } hook;
  const int before = Objects();
  Start(TOOL_CURVE);
  for (const POINT p : {POINT{60, 60}, POINT{120, 60}, POINT{120, 120}})
    Click(p);
  ASSERT_EQ(Count(), 3u);
  RightClick(POINT{150, 150});
  EXPECT_EQ(Count(), 2u);
  RightClick(POINT{150, 150});
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(g_popups, 0) << "no context menu while the line is entered";
  ASSERT_NE(Capture(), nullptr) << "one vertex left: the line goes on";
  RightClick(POINT{150, 150});
  EXPECT_EQ(Capture(), nullptr) << "no vertex left: the line is over";
  EXPECT_EQ(Objects(), before);
  EXPECT_EQ(CurrentTool(), TOOL_SELECT);
}

TEST_F(LineCaptureEdges, AClickOnTheLastVertexAddsNothingAndADoubleClickEndsTheLine)
{
  ASSERT_NE(view, nullptr);
  Start(TOOL_CURVE);
  Click(POINT{60, 60});
  Click(POINT{140, 60});
  Click(POINT{140, 60});
  EXPECT_EQ(Count(), 2u);
  lxtest::DoubleClick(view, POINT{140, 130});
  AfxPumpMessages();
  EXPECT_EQ(Capture(), nullptr);
  DL_Curve* curve = Last<DL_Curve>();
  ASSERT_NE(curve, nullptr) << "the double click ends the line as Enter";
  EXPECT_EQ(curve->GetVertexCount(), 3);
}

TEST_F(LineCaptureEdges, WithCtrlAndNothingOnTheLayerAClickSnapsOntoTheLinesOwnVertex)
{
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Objects(), 0);
  Start(TOOL_CURVE);
  Click(POINT{40, 40});
  Click(POINT{200, 40});
  // far from both, nearer the first
  Click(POINT{60, 180}, lxtest::kControl);
  ASSERT_EQ(Count(), 3u);
  const GPOINT first = Capture()->Vertices()[0];
  const GPOINT snapped = Capture()->Vertices()[2];
  EXPECT_EQ(snapped.x, first.x);
  EXPECT_EQ(snapped.y, first.y);
  // without Ctrl the point is used as it is
  Click(POINT{120, 150});
  ASSERT_EQ(Count(), 4u);
  const GPOINT plain = Page(POINT{120, 150});
  EXPECT_NEAR(Capture()->Vertices()[3].x, plain.x, 1);
  EXPECT_NEAR(Capture()->Vertices()[3].y, plain.y, 1);
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
}

TEST_F(LineCaptureEdges, WithAltTheNextVertexKeepsToFortyFiveDegrees)
{
  ASSERT_NE(view, nullptr);
  struct Case {
    POINT to;
    bool horizontal, vertical;  // neither: the diagonal
  };
  // offsets from (100, 100): (50, 20) r = 400, (50, 25) r = 500, (10, 30) r = 3000
  for (const Case c : {Case{{150, 120}, true, false}, Case{{150, 125}, false, false}, Case{{110, 130}, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
    Start(TOOL_CURVE);
    Click(POINT{100, 100});
    Click(c.to, lxtest::kAlt);
    ASSERT_EQ(Count(), 2u);
    const GPOINT a = Capture()->Vertices()[0], b = Capture()->Vertices()[1];
    const GPOINT free = Page(c.to);
    if (c.horizontal) {
      EXPECT_EQ(b.y, a.y);
      EXPECT_NEAR(b.x, free.x, 1);
    } else if (c.vertical) {
      EXPECT_EQ(b.x, a.x);
      EXPECT_NEAR(b.y, free.y, 1);
    } else {
      EXPECT_NEAR(std::fabs(b.x - a.x), std::fabs(b.y - a.y), 1e-9);
      EXPECT_NEAR(std::fabs(b.x - a.x), std::min(std::fabs(free.x - a.x), std::fabs(free.y - a.y)), 1);
    }
    lxtest::Key(view, VK_ESCAPE);
    AfxPumpMessages();
  }
}

TEST_F(LineCaptureEdges, ShiftAndTheRightButtonZoomAboutThePointerAndKeepTheLine)
{
  ASSERT_NE(view, nullptr);
  Start(TOOL_AREA);
  Click(POINT{60, 60});
  Click(POINT{160, 60});
  ASSERT_EQ(Count(), 2u);
  const std::vector<GPOINT> kept = Capture()->Vertices();
  const double start = view->GetZoom();
  RightClick(POINT{110, 110}, lxtest::kShift);
  EXPECT_NEAR(view->GetZoom(), start * 2, start * 1e-6);
  ASSERT_NE(Capture(), nullptr);
  EXPECT_EQ(Capture()->Vertices().size(), kept.size()) << "no vertex taken off";
  RightClick(POINT{110, 110}, lxtest::kShift | lxtest::kControl);
  EXPECT_NEAR(view->GetZoom(), start, start * 1e-6);
  ASSERT_NE(Capture(), nullptr);
  EXPECT_EQ(Capture()->Vertices().size(), kept.size());
  // the line goes on where it was on the map
  Click(POINT{110, 160});
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  DL_Area* area = Last<DL_Area>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetVertexCount(), 4) << "three corners and the closing one";
}

// A spline curve: Up and Down step the tension by a hundredth, shown with
// three decimals in the second status pane and stopping at 0; Enter appends
// the pointer's position as the last vertex, and the curve keeps the
// tension, with which the next spline capture starts.
TEST_F(LineCaptureEdges, TheSplinesTensionStepsByAHundredthAndStaysForTheNextCapture)
{
  ASSERT_NE(view, nullptr);
  auto pane2 = [] { return std::string(GetMapStatusBar()->GetPaneText(2).c_str()); };
  Start(TOOL_SPLINE_CURVE);
  Click(POINT{60, 60});
  Click(POINT{140, 80});
  for (int i = 0; i < 120; ++i)
    lxtest::Key(view, VK_DOWN);
  AfxPumpMessages();
  EXPECT_EQ(pane2(), "Tension: 0.000");
  EXPECT_EQ(CLineCapture::Tension(), 0.0);
  for (int i = 0; i < 3; ++i)
    lxtest::Key(view, VK_UP);
  AfxPumpMessages();
  EXPECT_EQ(pane2(), "Tension: 0.030");
  lxtest::MouseMove(view, POINT{180, 150});
  AfxPumpMessages();
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  DL_Curve* curve = Last<DL_Curve>();
  ASSERT_NE(curve, nullptr);
  EXPECT_DOUBLE_EQ(curve->GetTension(), 0.03);
  GPOINT* v = nullptr;
  ASSERT_EQ(curve->GetVertices(&v), 3) << "the two clicks and the pointer";
  const GPOINT pointer = Page(POINT{180, 150});
  EXPECT_NEAR(v[2].x, pointer.x, 1);
  EXPECT_NEAR(v[2].y, pointer.y, 1);
  // the next capture starts with it; up to 1 and no further
  Start(TOOL_SPLINE_CURVE);
  Click(POINT{60, 160});
  EXPECT_EQ(pane2(), "Tension: 0.030");
  for (int i = 0; i < 120; ++i)
    lxtest::Key(view, VK_UP);
  AfxPumpMessages();
  EXPECT_EQ(pane2(), "Tension: 1.000");
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(Capture(), nullptr);
  CLineCapture::Tension() = 0.01;
}

// A double click ends a spline with the vertices clicked (the setting
// DblClkToEndSplineDraw on, as shipped); with it off the double click adds
// nothing more and the line goes on.
TEST_F(LineCaptureEdges, ADoubleClickEndsASplineOnlyWithItsSetting)
{
  ASSERT_NE(view, nullptr);
  const bool setting = g_dblClkToEndSplineDraw;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    g_dblClkToEndSplineDraw = on;
    const int before = Objects();
    Start(TOOL_SPLINE_CURVE);
    Click(POINT{60, 60});
    Click(POINT{140, 80});
    lxtest::DoubleClick(view, POINT{160, 140});
    AfxPumpMessages();
    if (on) {
      EXPECT_EQ(Capture(), nullptr);
      DL_Curve* curve = Last<DL_Curve>();
      ASSERT_NE(curve, nullptr);
      GPOINT* v = nullptr;
      EXPECT_EQ(curve->GetVertices(&v), 3) << "the double click's first click only";
    } else {
      ASSERT_NE(Capture(), nullptr) << "the line goes on";
      EXPECT_EQ(Count(), 3u);
      lxtest::Key(view, VK_ESCAPE);
      AfxPumpMessages();
      EXPECT_EQ(Objects(), before);
    }
  }
  g_dblClkToEndSplineDraw = setting;
}

// A trace along a curve follows it to its end and no further, and does not
// go back past its first vertex either.
TEST_F(LineCaptureEdges, ATraceOnACurveStopsAtItsEnds)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> c = Shape({{100, 100}, {200, 100}, {200, 200}}, false);
  Start(TOOL_CURVE);
  Click(POINT{40, 40});
  TracePress(POINT{101, 99});
  ASSERT_EQ(Count(), 2u);
  TraceTo(POINT{60, 101});  // before the curve's start: nothing there
  EXPECT_EQ(Count(), 2u);
  TraceTo(POINT{198, 101});
  TraceTo(POINT{199, 196});
  ASSERT_EQ(Count(), 4u);
  EXPECT_TRUE(Same(Capture()->Vertices()[3], c[2]));
  TraceTo(POINT{199, 260});  // beyond the end: nothing more
  TraceTo(POINT{260, 199});
  EXPECT_EQ(Count(), 4u);
  lxtest::MouseRelease(view, POINT{260, 199}, lxtest::kLeft, lxtest::kControl);
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
}

// Where two squares share a corner the trace goes on along either of them,
// whichever next corner lies nearer the pointer.
TEST_F(LineCaptureEdges, AtASharedCornerTheTraceTakesTheNeighbourNearerThePointer)
{
  ASSERT_NE(view, nullptr);
  const std::vector<GPOINT> a = Shape({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
  const std::vector<GPOINT> b = Shape({{200, 100}, {300, 100}, {300, 200}, {200, 200}}, true);
  ASSERT_TRUE(Same(a[1], b[0]));
  for (const bool onward : {true, false}) {
    SCOPED_TRACE(onward ? "towards the second square's corner" : "down the first square's side");
    Start(TOOL_CURVE);
    Click(POINT{40, 40});
    TracePress(POINT{101, 99});
    TraceTo(POINT{198, 101});
    ASSERT_EQ(Count(), 3u);
    ASSERT_TRUE(Same(Capture()->Vertices()[2], a[1])) << "on the shared corner";
    if (onward) {
      TraceTo(POINT{296, 102});
      ASSERT_EQ(Count(), 4u);
      EXPECT_TRUE(Same(Capture()->Vertices()[3], b[1])) << "along the second square";
    } else {
      TraceTo(POINT{202, 196});
      ASSERT_EQ(Count(), 4u);
      EXPECT_TRUE(Same(Capture()->Vertices()[3], a[2])) << "the shared side";
    }
    lxtest::MouseRelease(view, POINT{200, 150}, lxtest::kLeft, lxtest::kControl);
    lxtest::Key(view, VK_ESCAPE);
    AfxPumpMessages();
  }
}

}  // namespace
