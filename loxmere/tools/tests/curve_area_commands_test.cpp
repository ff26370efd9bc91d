// Connecting and breaking curves and the island commands of areas, on the
// active layer of a map window: each result read back, undone and redone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/Geometry.h"
#include "base/Undo.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/GeometryBuffers.h"
#include "tools/AreaCommands.h"
#include "tools/CurveCommands.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
// Copies the vertices out, so a result taken before a command can still be compared after the
// command has changed or replaced the object.
std::vector<GPOINT> VerticesOf(DisplayObject* o)
{
  GPOINT* v = nullptr;
  const int n = o->GetVertices(&v);
  return std::vector<GPOINT>(v, v + n);
}

class CurveAreaCommandsTest : public tools_test::MapWindowTest {
 protected:
  DL_Curve* AddCurve(std::vector<GPOINT> pts) { return tools_test::AddCurve(List(), pts); }

  DL_Area* AddArea(const std::vector<GPOINT>& pts, const std::vector<int>& rings)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 180, 90), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    return CreateAreaFromArrays(List(), pts, rings, &line, &fill, 1);
  }
  // The list is walked from its head, so later objects in the result lie above earlier ones; the
  // tests read stacking order from the indexes.
  std::vector<DisplayObject*> Objects()
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = List()->GetHeadPosition(); pos;) out.push_back(List()->GetNextObject(pos));
    return out;
  }
  std::vector<DisplayObject*> OfKind(int kind)
  {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : Objects())
      if (o->m_kind == kind) out.push_back(o);
    return out;
  }
  // SendMessage returns after the command has been handled, so the list can be inspected on the
  // next line.
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  // The size check is fatal to keep the loop from indexing past the end of got. It returns from
  // this helper alone, so the calling test carries on after a mismatch.
  static void ExpectPoints(const std::vector<GPOINT>& got, const std::vector<GPOINT>& want)
  {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
  }
};

TEST_F(CurveAreaCommandsTest, ConnectJoinsTheNearestEndsInOrder)
{
  AddCurve({{0, 0}, {10, 0}})->Select(0, false, false);
  // The second curve is stored running towards the first. The closest ends are (10, 0) and (11,
  // 0), one unit apart, so its points have to be reversed to give 11 before 20 in the joined
  // curve.
  AddCurve({{20, 0}, {11, 0}})->Select(0, false, false);
  Command(1111);
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_TRUE(curves[0]->IsSelected());
  ExpectPoints(VerticesOf(curves[0]), {{0, 0}, {10, 0}, {11, 0}, {20, 0}});
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 2u);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 1u);
}

TEST_F(CurveAreaCommandsTest, ConnectingThreeCurvesWithCoincidentEndsKeepsEveryVertex)
{
  AddCurve({{0, 0}, {100, 0}})->Select(0, false, false);
  // This curve runs from 200 back to 100, so it too must be turned round before its ends meet
  // those of its neighbours.
  AddCurve({{200, 0}, {100, 0}})->Select(0, false, false);
  AddCurve({{200, 0}, {300, 50}})->Select(0, false, false);
  AddCurve({{5000, 5000}, {6000, 5000}});  // not selected: stays
  EXPECT_TRUE(ConnectCurves());
  const auto curves = OfKind(DOK_CURVE);
  // The unselected curve keeps index 0 and the joined one comes after it, although its sources
  // were added earlier.
  ASSERT_EQ(curves.size(), 2u);
  // Three curves of two points give six vertices: the joints at 100 and 200 stay in twice, with no
  // merging of equal points.
  ExpectPoints(VerticesOf(curves[1]), {{0, 0}, {100, 0}, {100, 0}, {200, 0}, {200, 0}, {300, 50}});
  // fewer than two curves: nothing
  List()->DeselectAll(false, false);
  curves[0]->Select(0, false, false);
  EXPECT_FALSE(ConnectCurves());
}

TEST_F(CurveAreaCommandsTest, BreakAtAPointCutsInTwoAndOnlyTheSecondIsSelected)
{
  DL_Curve* c = AddCurve({{1000, 1000}, {3000, 1000}, {3000, 3000}});
  // Set before the cut, so that the check further down shows the attribute being carried over to
  // the first piece.
  c->AssignAttrib1("road");
  c->Select(0, false, false);
  {
    // BreakCurveAtPoint is called here without its tool, so the test opens the undo step itself;
    // the undo at the end of the test takes this step back.
    CUndoScope undo(7367);
    ASSERT_TRUE(BreakCurveAtPoint({2000, 1100}));  // nearest point (2000, 1000) on the first segment
    undo.End(true);
  }
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 2u);
  // The cut point ends the first piece and starts the second, so the two still meet without a gap.
  ExpectPoints(VerticesOf(curves[0]), {{1000, 1000}, {2000, 1000}});
  ExpectPoints(VerticesOf(curves[1]), {{2000, 1000}, {3000, 1000}, {3000, 3000}});
  EXPECT_FALSE(curves[0]->IsSelected());
  EXPECT_TRUE(curves[1]->IsSelected());
  EXPECT_EQ(std::string(curves[0]->Attrib1.c_str()), "road");
  // beyond the first vertex on the first segment's extension: nothing
  List()->DeselectAll(false, false);
  curves[0]->Select(0, false, false);
  EXPECT_FALSE(BreakCurveAtPoint({500, 1000}));
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 2u);
  // The refused second break left no step of its own, so this takes back the first one and
  // restores the single curve.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 1u);
}

TEST_F(CurveAreaCommandsTest, BreakingASplineGivesTwoPlainCurvesOfItsSplinePoints)
{
  DL_Curve* c = AddCurve({{1000, 1000}, {2000, 3000}, {3000, 1000}, {4000, 3000}});
  // With m_options at 1 the four points become control points of a spline. The tension of 0.8
  // differs from the 1.0 expected of the pieces, so a piece that merely inherited it would be
  // noticed.
  c->m_options = 1;
  c->m_tension = 0.8;
  std::vector<GPOINT> drawn;
  {
    GPOINT* v = nullptr;
    CAutoBuffer buffer;
    const int n = c->DrawnVertices(&v, &buffer);
    // The points are copied while the buffer still exists, because v may point into it and the
    // buffer ends with this block.
    drawn.assign(v, v + n);
  }
  // More points than the four given shows that the curve really is drawn as a spline; otherwise
  // the rest would test a plain break.
  ASSERT_GT(drawn.size(), 4u);
  c->Select(0, false, false);
  // a point just off the middle of a spline segment
  const size_t mid = drawn.size() / 2;
  // The middle of the chord between two neighbouring drawn points lies on the drawn line itself,
  // so the cut should fall exactly here and not at a projected point.
  const GPOINT at{(drawn[mid].x + drawn[mid + 1].x) / 2, (drawn[mid].y + drawn[mid + 1].y) / 2};
  {
    CUndoScope undo(7367);
    ASSERT_TRUE(BreakCurveAtPoint(at));
    undo.End(true);
  }
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 2u);
  std::vector<GPOINT> joined;
  for (DisplayObject* o : curves) {
    auto* piece = static_cast<DL_Curve*>(o);
    EXPECT_FALSE(piece->IsSpline());
    EXPECT_EQ(piece->m_tension, 1.0);
    const std::vector<GPOINT> v = VerticesOf(piece);
    joined.insert(joined.end(), v.begin(), v.end());
  }
  // the pieces hold the spline points and the break point twice
  ASSERT_EQ(joined.size(), drawn.size() + 2);
  // The expected run is the drawn points up to mid, the break point twice, then the rest. With 40
  // drawn points mid is 20, which gives 21 + 2 + 19 = 42.
  std::vector<GPOINT> want(drawn.begin(), drawn.begin() + mid + 1);
  want.push_back(at);
  want.push_back(at);
  want.insert(want.end(), drawn.begin() + mid + 1, drawn.end());
  ExpectPoints(joined, want);
}

TEST_F(CurveAreaCommandsTest, TheBreakToolCutsWhereItIsClicked)
{
  DL_Curve* c = AddCurve({{1000, 5000}, {9000, 5000}});
  c->Select(0, false, false);
  Command(1116);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_BREAK_CURVE);
  const POINT click = Device(4000, 5000);
  // The click is a whole pixel and seldom hits x = 4000 exactly, so the expected cut is worked out
  // from the pixel back to the page, in doubles.
  GPOINT at{double(click.x), double(click.y)};
  view.DeviceToLogicalD(&at, 1);
  lxtest::Click(&view, click);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_NEAR(VerticesOf(curves[0]).back().x, at.x, 1e-9);
  // The cut is the nearest point on a horizontal curve, so y is exactly that of the curve even if
  // the pixel lies a little above or below it.
  EXPECT_EQ(VerticesOf(curves[0]).back().y, 5000);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 1u);
}

TEST_F(CurveAreaCommandsTest, TwoCrossingsOfAnAreaGiveThreePiecesAndATouchNone)
{
  AddArea({{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}, {2000, 2000}}, {5});
  // At y = 3000 this line enters the square at x = 2000 and leaves it at x = 4000; these two cuts
  // give the three pieces.
  DL_Curve* across = AddCurve({{1000, 3000}, {5000, 3000}});
  // touches the area's corner with its own vertex and turns back: no crossing
  DL_Curve* touch = AddCurve({{1000, 1000}, {2000, 2000}, {1000, 2500}});
  across->Select(0, false, false);
  touch->Select(0, false, false);
  Command(1118);
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 4u);  // three pieces and the untouched curve
  // the pieces stand in reverse order of the cut, where the source stood
  ExpectPoints(VerticesOf(curves[0]), {{4000, 3000}, {5000, 3000}});
  ExpectPoints(VerticesOf(curves[1]), {{2000, 3000}, {4000, 3000}});
  ExpectPoints(VerticesOf(curves[2]), {{1000, 3000}, {2000, 3000}});
  // Comparing the pointers shows that the touching curve is the same object as before and not a
  // rebuilt copy, even though it was selected for the command as well.
  EXPECT_EQ(curves[3], touch);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 2u);
}

TEST_F(CurveAreaCommandsTest, TheStepBetweenTwoRingsIsNoEdge)
{
  // two rings; the step from the first ring's end (2000, 2000) to the second's start (6000, 2000)
  // would cross the curve at x = 5000
  AddArea({{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}, {2000, 2000},
           {6000, 2000}, {8000, 2000}, {8000, 4000}, {6000, 4000}, {6000, 2000}},
          {5, 5});
  // The curve passes y = 2000 in the gap between the rings, which spans x = 4000 to 6000. Treating
  // the vertex array as one continuous line would find a false crossing there.
  DL_Curve* c = AddCurve({{5000, 1000}, {5000, 3000}});
  c->Select(0, false, false);
  EXPECT_FALSE(BreakCurvesAtIntersections());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 1u);
  // With no crossing found there must be no empty undo step either, so there is nothing to take
  // back.
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(CurveAreaCommandsTest, AVerticalSegmentEndingOnAnotherLineBeyondItTouchesNothing)
{
  // the vertical curve ends at (3000, 5000), on the infinite line of the other's segment (1000..2000)
  DL_Curve* other = AddCurve({{1000, 5000}, {2000, 5000}});
  DL_Curve* c = AddCurve({{3000, 3000}, {3000, 5000}, {3500, 6000}});
  (void)other;
  c->Select(0, false, false);
  EXPECT_FALSE(BreakCurvesAtIntersections());
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 2u);
  GPOINT x;
  // The intersection is asked for in both argument orders, since a vertical first segment and a
  // vertical second one can take different paths. The lines meet at (3000, 5000), but the
  // horizontal segment stops at x = 2000, so both answers are 0.
  EXPECT_EQ(SegmentIntersection({3000, 3000}, {3000, 5000}, {1000, 5000}, {2000, 5000}, &x), 0);
  EXPECT_EQ(SegmentIntersection({1000, 5000}, {2000, 5000}, {3000, 3000}, {3000, 5000}, &x), 0);
}

TEST_F(CurveAreaCommandsTest, CombineDeletesEverySelectedObjectOfTheLayer)
{
  DL_Area* a = AddArea({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}}, {5});
  DL_Area* b = AddArea({{3000, 1000}, {4000, 1000}, {4000, 2000}, {3000, 2000}, {3000, 1000}}, {5});
  // The curve adds nothing to the combined area. It is selected to pin down that the command
  // removes it along with the two source areas.
  DL_Curve* curve = AddCurve({{1000, 5000}, {2000, 5000}});
  a->Select(0, false, false);
  b->Select(0, false, false);
  curve->Select(0, false, false);
  Command(1102);
  const auto areas = OfKind(DOK_AREA);
  ASSERT_EQ(areas.size(), 1u);
  // OfKind has already filtered by m_kind, which is what the static cast relies on.
  auto* made = static_cast<DL_Area*>(areas[0]);
  EXPECT_EQ(made->m_nRings, 2);
  // the first ring from the topmost selected area
  EXPECT_EQ(VerticesOf(made)[0].x, 3000);
  EXPECT_TRUE(made->IsSelected());
  EXPECT_TRUE(OfKind(DOK_CURVE).empty());  // the selected curve went with the combined areas
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(OfKind(DOK_AREA).size(), 2u);
  ASSERT_EQ(OfKind(DOK_CURVE).size(), 1u);
  // Undo has to bring back the very same object, not an equal one, so pointers held from before
  // the command are valid again.
  EXPECT_EQ(OfKind(DOK_CURVE)[0], curve);
}

TEST_F(CurveAreaCommandsTest, SplitMakesOneSelectedAreaPerRingInItsPlaceAndReverseTwiceRestores)
{
  DL_Area* before = AddArea({{100, 100}, {200, 100}, {200, 200}, {100, 100}}, {4});
  // Three rings of four points each, the closing copy included, with starts at x = 1000, 3000 and
  // 5000 so that every piece can be told by its first vertex.
  DL_Area* three = AddArea({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 1000},
                            {3000, 1000}, {4000, 1000}, {4000, 2000}, {3000, 1000},
                            {5000, 1000}, {6000, 1000}, {6000, 2000}, {5000, 1000}},
                           {4, 4, 4});
  DL_Area* after = AddArea({{100, 8000}, {200, 8000}, {200, 8100}, {100, 8000}}, {4});
  three->Select(0, false, false);
  // The result is 1 although three pieces come out, and 0 further down where nothing is split, so
  // it must not be read as the number of pieces.
  EXPECT_EQ(SplitIslandsLakes(), 1);
  const auto objects = Objects();
  // Two neighbours plus three pieces. The neighbours at index 0 and 4 show that the pieces took
  // the place of their source and were not added on top.
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(objects[0], before);
  EXPECT_EQ(objects[4], after);
  // the last ring first, each one ring and selected
  EXPECT_EQ(VerticesOf(objects[1])[0].x, 5000);
  EXPECT_EQ(VerticesOf(objects[3])[0].x, 1000);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(static_cast<DL_Area*>(objects[i])->m_nRings, 1);
    EXPECT_TRUE(objects[i]->IsSelected());
  }
  // a one-ring area is not split
  List()->DeselectAll(false, false);
  before->Select(0, false, false);
  EXPECT_EQ(SplitIslandsLakes(), 0);
  // reverse twice
  const auto v0 = VerticesOf(before);
  const BYTE cw = before->m_clockwise;
  Command(1114);
  const auto v1 = VerticesOf(before);
  EXPECT_EQ(v1.front().x, v0.back().x);
  EXPECT_EQ(v1[1].x, v0[2].x);
  // The stored direction flag has to flip together with the vertex order; if it stayed, it would
  // contradict the ring.
  EXPECT_NE(before->m_clockwise, cw);
  Command(1114);
  ExpectPoints(VerticesOf(before), v0);
  EXPECT_EQ(before->m_clockwise, cw);
  ASSERT_TRUE(UndoLastTransaction());
  // Each reverse is a step of its own: one undo after two of them gives the once-reversed ring v1,
  // not the original.
  ExpectPoints(VerticesOf(before), v1);
}
}  // namespace
