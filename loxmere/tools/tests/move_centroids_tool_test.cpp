// The move-centroids tool in a map window: crosses on the selected areas'
// centroids (not on texts), one drag moves them all as one undo step, Esc
// moves nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Undo.h"
#include "objects/DL_Text.h"
#include "tools/MoveCentroidsTool.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
// The fixture selects two squares and a text, and keeps the centroids as they were before a tool
// ran. Command 1108 starts the tool on that selection; a drag or Esc ends it and makes the select
// tool current again.
class MoveCentroidsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    a = tools_test::AddSquare(List(), 2000, 2000, 2000);
    b = tools_test::AddSquare(List(), 6000, 6000, 2000);
    t = MakeTextObject(DOK_TEXT, "note", RECT{1000, 8000, 2000, 8500});
    List()->InsertAfter(nullptr, t);
    List()->SelectAll();
    // These are copies, so later changes through CentroidRef do not alter the expected values.
    ca = *a->CentroidRef();
    cb = *b->CentroidRef();
  }
  // Reads what is on the window now; a caller that expects a fresh picture calls UpdateWindow
  // first.
  COLORREF Pixel(POINT p)
  {
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  // Null whenever another tool is current, which the tests use to see whether this one started.
  CMoveCentroidsTool* Tool() { return dynamic_cast<CMoveCentroidsTool*>(doc->GetCurrentTool()); }
  DL_Area *a = nullptr, *b = nullptr;
  DL_Text* t = nullptr;
  GPOINT ca{}, cb{};
};

TEST_F(MoveCentroidsTest, TwoAreasAndATextShowTwoCrosses)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const POINT da = Device(static_cast<int>(ca.x), static_cast<int>(ca.y));
  const POINT arm{da.x + 5, da.y};  // on the cross's horizontal arm
  const COLORREF before = Pixel(arm);
  view.SendMessage(WM_COMMAND, 1108, 0);
  ASSERT_NE(Tool(), nullptr);
  ASSERT_EQ(Tool()->Centroids().size(), 2u);
  const auto centres = Tool()->MarkerCentres(&view);
  EXPECT_EQ(centres[0].x, da.x);
  EXPECT_EQ(centres[0].y, da.y);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  // The mask keeps the 24 colour bits: white 0xFFFFFF, for instance, becomes 0 and not 0xFF000000.
  EXPECT_EQ(Pixel(arm), ~before & 0xFFFFFF);  // inverted
  lxtest::Key(&view, VK_ESCAPE);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  EXPECT_EQ(Pixel(arm), before);
}

TEST_F(MoveCentroidsTest, OneDragMovesEveryCentroidByTheOffsetAsOneStep)
{
  view.SendMessage(WM_COMMAND, 1108, 0);
  const POINT from{100, 100}, to{130, 80};
  const POINT pf = Page(from), pt = Page(to);
  lxtest::Drag(&view, from, to);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  // The offset is added to the rounded centroid, so a centroid at 3000.25 moved by 200 would end
  // at 3200.
  EXPECT_NEAR(a->CentroidRef()->x, std::lround(ca.x) + (pt.x - pf.x), 1e-9);
  EXPECT_NEAR(a->CentroidRef()->y, std::lround(ca.y) + (pt.y - pf.y), 1e-9);
  EXPECT_NEAR(b->CentroidRef()->x, std::lround(cb.x) + (pt.x - pf.x), 1e-9);
  ASSERT_TRUE(UndoLastTransaction());
  // Undo returns the unrounded values, hence the exact comparison.
  EXPECT_EQ(a->CentroidRef()->x, ca.x);
  EXPECT_EQ(b->CentroidRef()->y, cb.y);
  // A second undo finds nothing, so both areas were moved in one step.
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(MoveCentroidsTest, EscInADragWritesTheHeldCentroidsBackWithoutTheOffset)
{
  // a centroid off the whole units: the tool holds it rounded
  a->CentroidRef()->x += 0.25;
  // Taken after the quarter unit is added: a centroid at 3000.25 is expected as 3000 after Esc and
  // as 3000.25 after the undo.
  const GPOINT exact = *a->CentroidRef();
  view.SendMessage(WM_COMMAND, 1108, 0);
  lxtest::MousePress(&view, POINT{100, 100});
  lxtest::MouseMove(&view, POINT{140, 100}, lxtest::kLeft);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(a->CentroidRef()->x, double(std::lround(exact.x))) << "no offset, the held point";
  EXPECT_EQ(a->CentroidRef()->y, double(std::lround(exact.y)));
  ASSERT_TRUE(UndoLastTransaction()) << "one \"Centroid\" step";
  EXPECT_EQ(a->CentroidRef()->x, exact.x);
  // The button pressed above is let go only now, when Esc has already ended the tool.
  lxtest::MouseRelease(&view, POINT{140, 100});
}

TEST_F(MoveCentroidsTest, NothingToMoveStartsNothing)
{
  List()->DeselectAll(false, false);
  // A text has no centroid to move, so the start is refused although something is selected.
  t->Select(0, false, false);
  EXPECT_FALSE(StartMoveCentroidsTool());
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
}
}  // namespace
