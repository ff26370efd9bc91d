// Boundary > Reshape in the program's map window at its edges: Edit > Delete
// takes no corner from a triangle, and deleting a square's first corner
// keeps the ring closed; Ctrl+click inserts into the nearest segment of a
// curve, beyond the end of a curve of three vertices appends, and on a
// two-vertex curve goes between, and on an edge two squares share into both
// (with Shift into the reshaped one alone); the command chosen again while the tool
// runs, or a double click, ends the tool writing the edits; a point selected
// is not offered by the menu, and the command sent all the same is refused
// with 5089.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "reshape_fixture.h"
#include "shape_fixture.h"
#include "testmain/TestInput.h"

namespace {

class ReshapeEdges : public lxtest::ReshapeFixture {
 protected:
  DisplayObject* Area(const std::vector<GPOINT>& closedRing)
  {
    CurrentDocScope scope(doc, view);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * closedRing.size()));
    std::copy(closedRing.begin(), closedRing.end(), block);
    return CreateAreaObject(List(), 0, 0, 0.0, block, static_cast<int>(closedRing.size()), nullptr, 1, nullptr,
                            nullptr, 1);
  }
  DisplayObject* Curve(const std::vector<GPOINT>& points)
  {
    CurrentDocScope scope(doc, view);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (points.size() + 1)));
    std::copy(points.begin(), points.end(), block);
    LINEBUNDLE line;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    return CreateCurveObject(List(), 0, 1.0, block, static_cast<int>(points.size()), &line, nullptr, 3);
  }
  void SelectOnly(DisplayObject* o)
  {
    List()->DeselectAll(false, false);
    o->Select(0, false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  void Reshape(DisplayObject* o)
  {
    SelectOnly(o);
    ChooseFromMenu("Boundary", 1115);
    ASSERT_EQ(CurrentToolId(), 1115);
  }
  // A click on a vertex selects it.
  void PickVertex(const GPOINT& v)
  {
    const POINT d = Device(v);
    lxtest::MouseMove(view, d);
    lxtest::Click(view, d);
    AfxPumpMessages();
  }
  // Ctrl+click: a vertex inserted where the pointer is.
  void CtrlClick(POINT d)
  {
    lxtest::KeyDown(view, VK_CONTROL, lxtest::kControl);
    lxtest::MouseMove(view, d, 0, lxtest::kControl);
    lxtest::Click(view, d, lxtest::kLeft, lxtest::kControl);
    lxtest::KeyUp(view, VK_CONTROL);
    AfxPumpMessages();
  }
  void Enter()
  {
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    ASSERT_NE(CurrentToolId(), 1115);
  }

};

TEST_F(ReshapeEdges, DeleteTakesNoCornerFromATriangleAndTheFirstCornerOfASquareKeepsItClosed)
{
  const GPOINT a = origin, b{origin.x + side, origin.y}, c{origin.x, origin.y + side};
  DisplayObject* triangle = Area({a, b, c, a});
  ASSERT_NE(triangle, nullptr);
  Reshape(triangle);
  PickVertex(b);
  ChooseFromMenu("Edit", 57632);
  EXPECT_EQ(CurrentToolId(), 1115) << "Delete keeps the tool";
  Enter();
  EXPECT_EQ(Vertices(triangle).size(), 4u) << "three corners and the closing one stay";

  const GPOINT s0{origin.x + 2 * side, origin.y};
  DisplayObject* square = Area({s0, {s0.x + side, s0.y}, {s0.x + side, s0.y + side}, {s0.x, s0.y + side}, s0});
  ASSERT_NE(square, nullptr);
  Reshape(square);
  PickVertex(s0);
  ChooseFromMenu("Edit", 57632);
  Enter();
  const std::vector<GPOINT> v = Vertices(square);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FALSE(v.front().x == s0.x && v.front().y == s0.y) << "the first corner went";
  EXPECT_EQ(v.back().x, v.front().x) << "the closing vertex follows the new first";
  EXPECT_EQ(v.back().y, v.front().y);
}

TEST_F(ReshapeEdges, CtrlClickInsertsIntoTheNearestSegmentOrAppendsBeyondACurvesEnd)
{
  // an L of three vertices: A - B across, B - C down
  const GPOINT A = origin, B{origin.x + side, origin.y}, C{origin.x + side, origin.y + side};
  DisplayObject* l = Curve({A, B, C});
  ASSERT_NE(l, nullptr);
  Reshape(l);
  // beyond C, straight on down
  const POINT beyond{Device(C).x, Device(C).y + (Device(C).y - Device(B).y) / 2};
  CtrlClick(beyond);
  // near the middle of A - B
  const POINT middle{(Device(A).x + Device(B).x) / 2, Device(A).y + 2};
  CtrlClick(middle);
  Enter();
  std::vector<GPOINT> v = Vertices(l);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].x, A.x);
  EXPECT_NEAR(v[1].x, Page(middle).x, 1) << "inserted after A";
  EXPECT_EQ(v[2].x, B.x);
  EXPECT_EQ(v[3].x, C.x);
  EXPECT_NEAR(v[4].y, Page(beyond).y, 1) << "appended after the end";

  // a two-vertex curve: the new vertex goes between, also beyond its end
  const GPOINT D{origin.x, origin.y + 2 * side}, E{origin.x + side, origin.y + 2 * side};
  DisplayObject* two = Curve({D, E});
  ASSERT_NE(two, nullptr);
  Reshape(two);
  const POINT past{Device(E).x + (Device(E).x - Device(D).x) / 2, Device(E).y};
  CtrlClick(past);
  Enter();
  v = Vertices(two);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].x, D.x);
  EXPECT_NEAR(v[1].x, Page(past).x, 1) << "between the two";
  EXPECT_EQ(v[2].x, E.x);
}

TEST_F(ReshapeEdges, TheCommandAgainOrADoubleClickEndsTheToolWritingTheEdits)
{
  const GPOINT a = origin, b{origin.x + side, origin.y}, c{origin.x + side, origin.y + side}, d{origin.x, origin.y + side};
  DisplayObject* square = Area({a, b, c, d, a});
  ASSERT_NE(square, nullptr);
  RECT client;
  view->GetClientRect(&client);
  int undo = doc->m_nUndoCount;
  int step = 0;
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "the command again" : "a double click");
    Reshape(square);
    const GPOINT corner = Vertices(square)[1];
    const POINT from = Device(corner), to{from.x + 15, from.y - 10 + step};
    step += 7;
    lxtest::MouseMove(view, from);
    lxtest::MousePress(view, from);
    lxtest::MouseMove(view, POINT{from.x + 5, from.y - 3}, lxtest::kLeft);
    lxtest::MouseMove(view, to, lxtest::kLeft);
    lxtest::MouseRelease(view, to);
    AfxPumpMessages();
    EXPECT_EQ(Vertices(square)[1].x, corner.x) << "nothing written yet";
    if (again)
      ChooseFromMenu("Boundary", 1115);
    else
      lxtest::DoubleClick(view, POINT{client.right - 20, client.bottom - 20});
    AfxPumpMessages();
    EXPECT_NE(CurrentToolId(), 1115) << "the tool ended and no other began";
    EXPECT_NEAR(Vertices(square)[1].x, Page(to).x, 1) << "the edit written";
    EXPECT_EQ(doc->m_nUndoCount, undo + 1);
    EXPECT_NE(UndoMenuText().find("Reshape"), std::string::npos) << UndoMenuText();
    undo = doc->m_nUndoCount;
  }
}

TEST_F(ReshapeEdges, APointSelectedIsRefused)
{
  ChooseFromMenu("Draw", 1055);  // Point
  RECT client;
  view->GetClientRect(&client);
  lxtest::Click(view, POINT{client.right / 3, client.bottom / 3});
  AfxPumpMessages();
  DisplayObject* point = nullptr;
  for (POSITION pos = List()->GetHeadPosition(); pos;)
    if (DisplayObject* o = List()->GetNextObject(pos); o->m_kind == DOK_POINT)
      point = o;
  ASSERT_NE(point, nullptr);
  SelectOnly(point);
  EXPECT_FALSE(Enabled(1115)) << "the menu offers no Reshape for a point";
  // the command sent all the same is refused
  ui.dialogs.clear();
  frame->SendMessage(WM_COMMAND, 1115, 0);
  AfxPumpMessages();
  EXPECT_NE(CurrentToolId(), 1115);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Select a single Area or Curve to reshape");
}

// Ctrl+click on the edge two squares share puts the new vertex into both,
// so that the edge stays joined; with Shift as well into the reshaped
// square alone.
TEST_F(ReshapeEdges, AVertexInsertedOnASharedEdgeGoesIntoBothUnlessShiftIsHeld)
{
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "with Shift" : "without Shift");
    const double y = origin.y + (shift ? 2 * side : 0);
    const GPOINT a{origin.x, y}, b{origin.x + side, y}, c{origin.x + side, y + side}, d{origin.x, y + side};
    const GPOINT e{origin.x + 2 * side, y}, f{origin.x + 2 * side, y + side};
    DisplayObject* left = Area({a, b, c, d, a});
    DisplayObject* right = Area({b, e, f, c, b});  // shares b - c
    ASSERT_TRUE(left && right);
    Reshape(left);
    const POINT pb = Device(b), pc = Device(c);
    const POINT on{pb.x, (pb.y + pc.y) / 2};
    const unsigned keys = lxtest::kControl | (shift ? unsigned(lxtest::kShift) : 0u);
    lxtest::KeyDown(view, VK_CONTROL, lxtest::kControl);
    lxtest::MouseMove(view, on, 0, keys);
    lxtest::Click(view, on, lxtest::kLeft, keys);
    lxtest::KeyUp(view, VK_CONTROL);
    AfxPumpMessages();
    Enter();
    EXPECT_EQ(Vertices(left).size(), 6u) << "a vertex more in the reshaped square";
    EXPECT_EQ(Vertices(right).size(), shift ? 5u : 6u);
  }
}

}  // namespace
