// The reshape tool in a map window: a vertex shared by three areas moves in
// all three (with Shift in the primary only), Esc writes nothing back,
// Enter writes one "Reshape" step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/MessageFixture.h"
#include "objects/DL_Curve.h"
#include "tools/ReshapeTool.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
// Copies the vertices out of the object, so that a list taken earlier still shows the old state
// after an edit. A ring repeats its first vertex at the end, so a square yields five.
std::vector<GPOINT> VerticesOf(DisplayObject* o)
{
  GPOINT* v = nullptr;
  const int n = o->GetVertices(&v);
  return std::vector<GPOINT>(v, v + n);
}

// Compares exactly, without tolerance; this works because the tests look for whole page units,
// including those that Page returns.
bool HasVertexAt(DisplayObject* o, double x, double y)
{
  for (const GPOINT& p : VerticesOf(o))
    if (p.x == x && p.y == y) return true;
  return false;
}

// Three squares meet at (5000, 5000) and a fourth lies apart; only the first is selected, which
// makes it the primary. Edits collect in the tool's edit list while the objects keep their
// vertices; Enter writes them to the objects as one undo step and Esc drops them. The copies in
// "before" are what the tests compare with.
class ReshapeToolTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    // The previous message receiver is kept and put back in TearDown, because ui is a member and
    // is destroyed with the fixture.
    previousUi = SetMessageUi(&ui);
    // three squares meeting at (5000, 5000)
    tools_test::AddSquare(List(), 4000, 4000, 1000);
    tools_test::AddSquare(List(), 5000, 4000, 1000);
    tools_test::AddSquare(List(), 4000, 5000, 1000);
    tools_test::AddSquare(List(), 8000, 8000, 500);  // shares nothing
    List()->DeselectAll(false, false);
    At(0)->Select(0, false, false);
    for (int i = 0; i < 4; ++i) before.push_back(VerticesOf(At(i)));
  }
  void TearDown() override
  {
    SetMessageUi(previousUi);
    MapWindowTest::TearDown();
  }
  CReshapeTool* Tool() { return dynamic_cast<CReshapeTool*>(doc->GetCurrentTool()); }
  // Starts exactly on the shared vertex; dx and dy are window pixels, not page units.
  void DragSharedVertexBy(int dx, int dy, unsigned modifiers = 0)
  {
    const POINT p = Device(5000, 5000);
    lxtest::Drag(&view, p, POINT{p.x + dx, p.y + dy}, modifiers);
  }
  std::vector<std::vector<GPOINT>> before;
  lxtest::RecordingUi ui;
  IMessageUi* previousUi = nullptr;
};

TEST_F(ReshapeToolTest, TheEditListHoldsThePrimaryAndItsNeighbours)
{
  view.SendMessage(WM_COMMAND, 1115, 0);
  ASSERT_NE(Tool(), nullptr);
  // The primary comes first, followed by the two squares that touch it; the fourth shares no
  // vertex and is left out.
  ASSERT_EQ(Tool()->EditList().size(), 3u);
  EXPECT_EQ(Tool()->EditList()[0].object, At(0));
}

TEST_F(ReshapeToolTest, ASharedVertexMovesInAllThreeAndEnterWritesOneStep)
{
  view.SendMessage(WM_COMMAND, 1115, 0);
  DragSharedVertexBy(20, 10);
  // The expected place goes through the same pixel conversion as the drag, since a pixel rarely
  // falls on a round page unit.
  const POINT moved = Page(POINT{Device(5000, 5000).x + 20, Device(5000, 5000).y + 10});
  // nothing written before the tool ends
  EXPECT_EQ(VerticesOf(At(0)).size(), before[0].size());
  EXPECT_TRUE(HasVertexAt(At(0), 5000, 5000));
  lxtest::Key(&view, VK_RETURN);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(HasVertexAt(At(i), 5000, 5000)) << i;
    EXPECT_TRUE(HasVertexAt(At(i), moved.x, moved.y)) << i;
  }
  EXPECT_EQ(VerticesOf(At(3)).size(), before[3].size());
  // the first vertex of the primary's ring is its closing copy too
  const std::vector<GPOINT> v0 = VerticesOf(At(0));
  EXPECT_EQ(v0.front().x, v0.back().x);
  ASSERT_TRUE(UndoLastTransaction());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasVertexAt(At(i), 5000, 5000)) << i;
  // The first undo took back all three areas, and nothing else is left in the journal.
  EXPECT_FALSE(UndoLastTransaction());  // one step
  ASSERT_TRUE(RedoLastTransaction());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasVertexAt(At(i), moved.x, moved.y)) << i;
}

TEST_F(ReshapeToolTest, WithShiftOnlyThePrimaryMoves)
{
  view.SendMessage(WM_COMMAND, 1115, 0);
  DragSharedVertexBy(20, 10, lxtest::kShift);
  lxtest::Key(&view, VK_RETURN);
  EXPECT_FALSE(HasVertexAt(At(0), 5000, 5000));
  // The neighbours keep the old corner, so Shift pulls the primary away from them.
  EXPECT_TRUE(HasVertexAt(At(1), 5000, 5000));
  EXPECT_TRUE(HasVertexAt(At(2), 5000, 5000));
}

TEST_F(ReshapeToolTest, EscLeavesTheRecordsIdenticalAndTheJournalUnchanged)
{
  view.SendMessage(WM_COMMAND, 1115, 0);
  DragSharedVertexBy(30, 30);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  for (int i = 0; i < 4; ++i) {
    const std::vector<GPOINT> now = VerticesOf(At(i));
    // The sizes must agree before memcmp, which reads now.size() points from both lists.
    ASSERT_EQ(now.size(), before[static_cast<size_t>(i)].size());
    EXPECT_EQ(0, std::memcmp(now.data(), before[static_cast<size_t>(i)].data(), now.size() * sizeof(GPOINT))) << i;
  }
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(ReshapeToolTest, OnlyASingleAreaOrCurveCanBeReshaped)
{
  // With the second square added two areas are selected, so the command reports once through the
  // recorded messages and the select tool stays current.
  At(1)->Select(0, false, false);
  view.SendMessage(WM_COMMAND, 1115, 0);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(ReshapeToolTest, TheVertexBoxesAreDrawnOverThePicture)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const POINT corner = Device(4000, 4000);
  // The box reaches 3 pixels to each side of the vertex: x + 3 is its right edge, and x + 5 is
  // already outside.
  const int half = 3;  // the default handle size on a 96 dpi screen
  // on the box's right edge, and beside it off every outline: the edited
  // objects are out of the picture, so both show the map without them
  const POINT probes[4] = {{corner.x + half, corner.y - 2}, {corner.x + half, corner.y + 2},
                           {corner.x + half + 2, corner.y - 2}, {corner.x + half + 2, corner.y + 2}};
  // Reads the four probes from the window as it is painted; UpdateWindow has to come before each
  // call.
  auto read = [&] {
    std::vector<COLORREF> px;
    HDC dc = GetDC(view.m_hWnd);
    for (const POINT& p : probes) px.push_back(GetPixel(dc, p.x, p.y));
    ReleaseDC(view.m_hWnd, dc);
    return px;
  };
  const std::vector<COLORREF> plain = read();
  view.SendMessage(WM_COMMAND, 1115, 0);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const std::vector<COLORREF> boxed = read();
  // Probes 0 and 1 lie on the box, 2 and 3 beside them in the same rows. The edge inverts what is
  // below it, so XOR with 0xFFFFFF must turn one into the other; white, for instance, becomes
  // black.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(boxed[static_cast<size_t>(i)], boxed[static_cast<size_t>(i + 2)] ^ 0xFFFFFFu) << i;
  lxtest::Key(&view, VK_ESCAPE);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  EXPECT_EQ(read(), plain);
}
}  // namespace

namespace {
using reshape_edit_test_base = ReshapeToolTest;
// Adds inserting and deleting vertices to the shared-corner setup. Between Start and End the tests
// look at the tool's edit list; after End, which presses Enter, they look at the objects
// themselves. Clicking a vertex selects it, and that selection is what Delete and Cut act on.
class ReshapeVertexEditTest : public reshape_edit_test_base {
 protected:
  void Start()
  {
    view.SendMessage(WM_COMMAND, 1115, 0);
    ASSERT_NE(Tool(), nullptr);
  }
  void End() { lxtest::Key(&view, VK_RETURN); }
  DL_Curve* AddCurve(std::vector<GPOINT> pts) { return tools_test::AddCurve(List(), pts); }

};

TEST_F(ReshapeVertexEditTest, CtrlClickOnASharedEdgeInsertsInBothAreasAsOneStep)
{
  Start();
  // The middle of the edge at x = 5000, which is the right side of the first square and the left
  // side of the second.
  const POINT p = Device(5000, 4500);
  lxtest::Click(&view, p, lxtest::kLeft, lxtest::kControl);
  // The click lands on a whole pixel, so the new vertex is expected where that pixel converts back
  // to, not necessarily at (5000, 4500).
  const POINT page = Page(p);
  // The primary's ring runs (4000, 4000), (5000, 4000), (5000, 5000), (4000, 5000) and back; the
  // edge lies between vertices 1 and 2, so the new one takes index 2.
  EXPECT_EQ(Tool()->GetSelectedVertex(), 2);  // after the edge's first vertex
  ASSERT_EQ(Tool()->EditList()[0].vertices.size(), 6u);
  End();
  ASSERT_EQ(VerticesOf(At(0)).size(), 6u);
  ASSERT_EQ(VerticesOf(At(1)).size(), 6u);  // the neighbour on that edge
  EXPECT_EQ(VerticesOf(At(2)).size(), 5u);  // meets only at a corner
  EXPECT_EQ(VerticesOf(At(0))[2].x, page.x);
  EXPECT_EQ(VerticesOf(At(0))[2].y, page.y);
  EXPECT_TRUE(HasVertexAt(At(1), page.x, page.y));
  // in the neighbour the vertex sits between the edge's two ends, which run the other way
  const auto n = VerticesOf(At(1));
  // Here the edge runs upwards, from (5000, 5000) at 3 to the closing copy of (5000, 4000). The
  // insertion takes index 4 and pushes the closing copy to 5.
  EXPECT_EQ(n[3].x, 5000);
  EXPECT_EQ(n[3].y, 5000);
  EXPECT_EQ(n[4].x, page.x);
  EXPECT_EQ(n[5].y, 4000);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(VerticesOf(At(0)).size(), 5u);
  EXPECT_EQ(VerticesOf(At(1)).size(), 5u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(std::memcmp(VerticesOf(At(i)).data(), before[i].data(), sizeof(GPOINT) * 5), 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(VerticesOf(At(1)).size(), 6u);
}

TEST_F(ReshapeVertexEditTest, ShiftCtrlClickInsertsInThePrimaryOnlyAndTheDragMovesTheNewVertex)
{
  Start();
  const POINT p = Device(5000, 4500);
  // The press inserts the vertex and the same drag carries it 15 pixels to the right, so one
  // gesture does both.
  lxtest::Drag(&view, p, POINT{p.x + 15, p.y}, lxtest::kControl | lxtest::kShift);
  End();
  EXPECT_EQ(VerticesOf(At(0)).size(), 6u);
  EXPECT_EQ(VerticesOf(At(1)).size(), 5u);
  const POINT moved = Page(POINT{p.x + 15, p.y});
  EXPECT_EQ(VerticesOf(At(0))[2].x, moved.x);
}

TEST_F(ReshapeVertexEditTest, DeletingTheFirstVertexKeepsTheRingClosedAndATriangleKeepsItsCorners)
{
  Start();
  lxtest::MousePress(&view, Device(4000, 4000));
  lxtest::MouseRelease(&view, Device(4000, 4000));
  // (4000, 4000) is stored at both ends of the ring; the click selects the first copy, index 0.
  ASSERT_EQ(Tool()->GetSelectedVertex(), 0);
  view.SendMessage(WM_COMMAND, 57632, 0);  // Delete: the tool keeps running
  ASSERT_NE(Tool(), nullptr);
  const auto& v = Tool()->EditList()[0].vertices;
  // Five points lose the old corner, and the closing copy now repeats the new first vertex (5000,
  // 4000), which leaves four.
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].x, v[3].x);
  EXPECT_EQ(v[0].y, v[3].y);
  EXPECT_EQ(v[0].x, 5000);
  EXPECT_EQ(v[0].y, 4000);
  // The selection stays on a valid vertex, so the next Delete does have a target and is refused
  // only because of the corner count.
  EXPECT_EQ(Tool()->GetSelectedVertex(), 0);
  view.SendMessage(WM_COMMAND, 57632, 0);  // three corners left: nothing
  EXPECT_EQ(Tool()->EditList()[0].vertices.size(), 4u);
  End();
  const std::vector<GPOINT> triangle{{5000, 4000}, {5000, 5000}, {4000, 5000}, {5000, 4000}};
  const auto stored = VerticesOf(At(0));
  ASSERT_EQ(stored.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stored[i].x, triangle[i].x) << i;
    EXPECT_EQ(stored[i].y, triangle[i].y) << i;
  }
}

TEST_F(ReshapeVertexEditTest, DeleteTakesTheSharedVertexFromTheNeighboursAndCutOnlyFromThePrimary)
{
  Start();
  lxtest::Click(&view, Device(5000, 5000));
  ASSERT_EQ(Tool()->GetSelectedVertex(), 2);
  view.SendMessage(WM_COMMAND, 57635, 0);  // Cut: the primary only
  EXPECT_EQ(Tool()->EditList()[0].vertices.size(), 4u);
  EXPECT_EQ(Tool()->EditList()[1].vertices.size(), 5u);
  EXPECT_EQ(Tool()->EditList()[2].vertices.size(), 5u);
  // Esc throws the cut away, so the Delete below starts again from three whole squares.
  lxtest::Key(&view, VK_ESCAPE);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VerticesOf(At(i)).size(), 5u);
  Start();
  lxtest::Click(&view, Device(5000, 5000));
  view.SendMessage(WM_COMMAND, 57632, 0);  // Delete: the neighbours too
  End();
  // The corner belonged to all three rings, so each goes from five stored points to four.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(VerticesOf(At(i)).size(), 4u) << i;
    EXPECT_FALSE(HasVertexAt(At(i), 5000, 5000)) << i;
  }
  EXPECT_EQ(VerticesOf(At(3)).size(), 5u);
  ASSERT_TRUE(UndoLastTransaction());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasVertexAt(At(i), 5000, 5000)) << i;
}

TEST_F(ReshapeVertexEditTest, CtrlClickBeyondACurvesEndAppendsAndATwoVertexCurveIsSplit)
{
  // The tool takes a single object, so the square selected in SetUp has to be released before the
  // curve is selected.
  List()->DeselectAll(false, false);
  DL_Curve* longer = AddCurve({{1000, 8000}, {2000, 8000}, {3000, 8000}});
  longer->Select(0, false, false);
  Start();
  lxtest::Click(&view, Device(3600, 8000), lxtest::kLeft, lxtest::kControl);
  // The click is 600 units past the last vertex; the new one goes behind index 2 and becomes
  // number 3.
  EXPECT_EQ(Tool()->GetSelectedVertex(), 3);
  lxtest::Click(&view, Device(1500, 8050), lxtest::kLeft, lxtest::kControl);  // near the first segment
  // Between 1000 and 2000 the new vertex takes index 1 and moves the later ones up, so the vertex
  // appended before is found at 4 below.
  EXPECT_EQ(Tool()->GetSelectedVertex(), 1);
  End();
  auto v = VerticesOf(longer);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[4].x, Page(Device(3600, 8000)).x);
  EXPECT_EQ(v[3].x, 3000);
  EXPECT_EQ(v[1].x, Page(Device(1500, 8050)).x);
  // two vertices: beyond the end still goes between them
  List()->DeselectAll(false, false);
  DL_Curve* two = AddCurve({{1000, 9000}, {3000, 9000}});
  two->Select(0, false, false);
  Start();
  lxtest::Click(&view, Device(3600, 9000), lxtest::kLeft, lxtest::kControl);
  // The click lies beyond 3000, yet the vertex goes between the two ends, giving the order 1000,
  // about 3600, 3000.
  EXPECT_EQ(Tool()->GetSelectedVertex(), 1);
  // a two-vertex curve loses no vertex
  view.SendMessage(WM_COMMAND, 57632, 0);
  view.SendMessage(WM_COMMAND, 57632, 0);
  // The first Delete removed the inserted vertex, going from three to two; the second found only
  // two left and changed nothing.
  EXPECT_EQ(Tool()->EditList()[0].vertices.size(), 2u);
  End();
  v = VerticesOf(two);
  ASSERT_EQ(v.size(), 2u);
}
}  // namespace
