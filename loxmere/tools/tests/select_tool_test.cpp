// The select tool in a map window: picks, toggles, stacks, drags, sizes and
// keyboard moves, each read back from the document, undone and redone.
#include <gtest/gtest.h>

#include <functional>

#include "core/Globals.h"
#include "document/InsetList.h"
#include "geom/Rect.h"
#include "mapview/SelectionHandles.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
using tools_test::AddSquare;

class SelectToolTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    // three overlapping squares (a stack at 4000..5000) and one apart
    AddSquare(List(), 3000, 3000, 2000);  // 0
    AddSquare(List(), 3500, 3500, 2000);  // 1
    AddSquare(List(), 4000, 4000, 2000);  // 2 (top)
    AddSquare(List(), 8000, 8000, 1000);  // 3
    List()->DeselectAll(false, false);
  }
  CSelectTool* Tool() { return dynamic_cast<CSelectTool*>(doc->GetCurrentTool()); }
};

TEST_F(SelectToolTest, TheSelectToolIsTheBottomOfEveryStack)
{
  ASSERT_EQ(doc->GetToolCount(), 1);
  ASSERT_NE(Tool(), nullptr);
  lxtest::Key(&view, VK_ESCAPE);  // never ends it
  EXPECT_EQ(doc->GetToolCount(), 1);
}

TEST_F(SelectToolTest, AClickPicksTheTopmostObjectAndAnEmptySpotClears)
{
  lxtest::Click(&view, Device(4500, 4500));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{2});
  lxtest::Click(&view, Device(3200, 3200));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{0});
  lxtest::Click(&view, Device(8500, 8500));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
  lxtest::Click(&view, Device(1000, 9000));
  EXPECT_TRUE(SelectedIndexes().empty());
}

TEST_F(SelectToolTest, ShiftClickTogglesOneObjectAndKeepsTheRest)
{
  lxtest::Click(&view, Device(3200, 3200));
  lxtest::Click(&view, Device(8500, 8500), lxtest::kLeft, lxtest::kShift);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 3}));
  lxtest::Click(&view, Device(3200, 3200), lxtest::kLeft, lxtest::kShift);
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
}

TEST_F(SelectToolTest, CtrlClicksWalkDownAStackOfThreeAndWrapToTheTop)
{
  const POINT p = Device(4600, 4600);  // inside all three
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    lxtest::Click(&view, p, lxtest::kLeft, lxtest::kControl);
    ASSERT_EQ(SelectedIndexes().size(), 1u);
    seen.push_back(SelectedIndexes()[0]);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 2}));
}

TEST_F(SelectToolTest, TabSelectsThePreviousObjectAndWraps)
{
  lxtest::Key(&view, VK_TAB);
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});  // nothing selected: the last
  lxtest::Key(&view, VK_TAB);
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{2});
  lxtest::Click(&view, Device(3200, 3200));
  lxtest::Key(&view, VK_TAB);
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});  // the first wraps to the last
}

TEST_F(SelectToolTest, ADragMovesTheSelectionByThePointersDeltaAsOneUndoStep)
{
  DisplayObject* moved = At(3);
  lxtest::Click(&view, Device(8500, 8500));
  const RECT before = moved->m_bounds;
  const POINT from = Device(8500, 8500);
  const POINT to{from.x + 40, from.y - 25};
  lxtest::MouseMove(&view, from);
  lxtest::Drag(&view, from, to);
  const POINT a = Page(from), b = Page(to);
  const int dx = b.x - a.x, dy = b.y - a.y;
  ASSERT_NE(dx, 0);
  EXPECT_EQ(moved->m_bounds.left, before.left + dx);
  EXPECT_EQ(moved->m_bounds.right, before.right + dx);
  EXPECT_EQ(moved->m_bounds.top, before.top + dy);
  EXPECT_EQ(moved->m_bounds.bottom, before.bottom + dy);
  EXPECT_FALSE(Tool()->IsDragging());
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(moved->m_bounds.left, before.left);
  EXPECT_EQ(moved->m_bounds.top, before.top);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(moved->m_bounds.left, before.left + dx);
}

TEST_F(SelectToolTest, TwoPixelsAreAClickAndThreeADrag)
{
  DisplayObject* obj = At(3);
  lxtest::Click(&view, Device(8500, 8500));
  const RECT before = obj->m_bounds;
  const POINT p = Device(8500, 8500);
  lxtest::MouseMove(&view, p);
  lxtest::Drag(&view, p, POINT{p.x + 2, p.y}, 0, 1);
  EXPECT_EQ(obj->m_bounds.left, before.left);
  lxtest::MouseMove(&view, p);
  lxtest::Drag(&view, p, POINT{p.x + 3, p.y}, 0, 1);
  EXPECT_NE(obj->m_bounds.left, before.left);
}

TEST_F(SelectToolTest, ArrowKeysMoveTheSelectionByPixelsWhenReleased)
{
  DisplayObject* obj = At(3);
  lxtest::Click(&view, Device(8500, 8500));
  const RECT before = obj->m_bounds;
  lxtest::KeyDown(&view, VK_RIGHT);
  lxtest::KeyDown(&view, VK_RIGHT, 0, true);
  lxtest::KeyDown(&view, VK_RIGHT, 0, true);
  EXPECT_TRUE(Tool()->IsKeyboardMoving());
  EXPECT_EQ(obj->m_bounds.left, before.left);  // nothing until the key is released
  lxtest::KeyUp(&view, VK_RIGHT);
  EXPECT_FALSE(Tool()->IsKeyboardMoving());
  const POINT a = Page(POINT{0, 0}), b = Page(POINT{3, 0});
  EXPECT_NEAR(obj->m_bounds.left - before.left, b.x - a.x, 1);
  EXPECT_EQ(obj->m_bounds.top, before.top);
}

TEST_F(SelectToolTest, ArrowsOnALockedLayerShowTheNotAllowedCursorAndMoveNothing)
{
  DisplayObject* obj = At(3);
  lxtest::Click(&view, Device(8500, 8500));
  const RECT before = obj->m_bounds;
  doc->GetActiveLayer()->SetLocked(true, false);
  lxtest::KeyDown(&view, VK_LEFT);
  EXPECT_EQ(AfxCursorId(doc->GetToolCursor()), static_cast<UINT>(IDC_TOOL_NOT_ALLOWED));
  EXPECT_FALSE(Tool()->IsKeyboardMoving());
  lxtest::KeyUp(&view, VK_LEFT);
  const POINT p = Device(8500, 8500);
  lxtest::MouseMove(&view, p);
  lxtest::Drag(&view, p, POINT{p.x + 30, p.y + 30});
  EXPECT_EQ(obj->m_bounds.left, before.left);
  EXPECT_EQ(obj->m_bounds.top, before.top);
}

TEST_F(SelectToolTest, AKeyOtherThanTheArrowsCancelsADrag)
{
  DisplayObject* obj = At(3);
  lxtest::Click(&view, Device(8500, 8500));
  const RECT before = obj->m_bounds;
  const POINT p = Device(8500, 8500);
  lxtest::MouseMove(&view, p);
  lxtest::MousePress(&view, p);
  lxtest::MouseMove(&view, POINT{p.x + 20, p.y + 20}, lxtest::kLeft);
  EXPECT_TRUE(Tool()->IsDragging());
  lxtest::Key(&view, VK_ESCAPE);
  lxtest::MouseRelease(&view, POINT{p.x + 20, p.y + 20});
  EXPECT_FALSE(Tool()->IsDragging());
  EXPECT_EQ(obj->m_bounds.left, before.left);
}

// ---------------------------------------------------------------------------
// The rectangle of a drag

TEST(ComputeDragRect, CornersKeepTheAspectRatioUnlessAltIsHeld)
{
  const RECT start{0, 0, 100, 50};  // w0 100, h0 50
  struct Case {
    int handle, dx, dy;
    bool alt;
    RECT expected;
  } cases[] = {
      // bottom-right corner (4), the top-left (0, 0) fixed; the corner
      // stays within the box of the fixed corner and the pointer
      {4, 100, 0, false, {0, 0, 100, 50}},    // pointer (200, 50): the height holds it
      {4, 0, 50, false, {0, 0, 100, 50}},     // pointer (100, 100): the width holds it
      {4, 100, 50, false, {0, 0, 200, 100}},  // along the diagonal
      {4, -50, -25, false, {0, 0, 50, 25}},
      {4, 100, 0, true, {0, 0, 200, 50}},     // Alt: the pointer exactly
      // top-left corner (0), the bottom-right (100, 50) fixed
      {0, -100, -50, false, {-100, -50, 100, 50}},
      {0, -100, 10, true, {-100, 10, 100, 50}},
      // past the fixed corner: the derived side follows the pointer's side
      {4, -150, -100, false, {0, 0, -50, -25}},
  };
  for (const Case& c : cases) {
    const RECT r = ComputeDragRect(start, c.dx, c.dy, c.handle, c.alt, nullptr);
    EXPECT_EQ(r.left, c.expected.left) << c.handle << " " << c.dx << "," << c.dy;
    EXPECT_EQ(r.top, c.expected.top) << c.handle << " " << c.dx << "," << c.dy;
    EXPECT_EQ(r.right, c.expected.right) << c.handle << " " << c.dx << "," << c.dy;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.handle << " " << c.dx << "," << c.dy;
  }
}

TEST(ComputeDragRect, TheCornerRuleAsW0H0W1H1)
{
  // handle 4 from the origin: the new corner (w1, h1) before the rule
  struct Case {
    int w0, h0, w1, h1, w, h;
  } cases[] = {
      {100, 50, 300, 100, 200, 100},  // h0 w1 = 15000 > w0 h1 = 10000: the height follows
      {100, 50, 150, 100, 150, 75},   // 7500 < 10000: the width follows
      {100, 100, 30, 30, 30, 30},
      {3, 2, 4, 10, 4, 3},            // 8 < 30: width follows, height 4 * 2 / 3 = 2.67 -> 3
  };
  for (const Case& c : cases) {
    const RECT start{0, 0, c.w0, c.h0};
    const RECT r = ComputeDragRect(start, c.w1 - c.w0, c.h1 - c.h0, 4, false, nullptr);
    EXPECT_EQ(r.right - r.left, c.w) << c.w0 << "x" << c.h0 << " -> " << c.w1 << "x" << c.h1;
    EXPECT_EQ(r.bottom - r.top, c.h) << c.w0 << "x" << c.h0 << " -> " << c.w1 << "x" << c.h1;
  }
}

TEST(ComputeDragRect, AZeroHeightSelectionByACornerStaysFlat)
{
  const RECT flat{0, 0, 100, 0};  // a horizontal curve
  // the pointer level with the fixed corner: no division by zero
  RECT r = ComputeDragRect(flat, 50, 0, 4, false, nullptr);
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(r.bottom, 0);
  r = ComputeDragRect(flat, 50, 40, 4, false, nullptr);
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(r.bottom, 0);
  const RECT upright{0, 0, 0, 100};
  r = ComputeDragRect(upright, 0, 50, 4, false, nullptr);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 150);
  const RECT dot{10, 10, 10, 10};
  r = ComputeDragRect(dot, 30, 30, 4, false, nullptr);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 10);
}

TEST(ComputeDragRect, SidesMoveOneEdgeAndMovesStayInThePageSpace)
{
  const RECT start{0, 0, 100, 50};
  RECT r = ComputeDragRect(start, 30, 99, 5, false, nullptr);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 50);
  r = ComputeDragRect(start, 99, -20, 7, false, nullptr);
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 100);
  const RECT nearMax{g_logSpaceMax - 100, 0, g_logSpaceMax - 10, 50};
  r = ComputeDragRect(nearMax, 500, 0, kMoveHandle, false, nullptr);
  EXPECT_EQ(r.right, g_logSpaceMax);  // at the limit the offset stops
  EXPECT_EQ(r.left, g_logSpaceMax - 90);
  const RECT atMin{g_logSpaceMin, 0, g_logSpaceMin + 10, 50};
  r = ComputeDragRect(atMin, -500, 7, kMoveHandle, false, nullptr);
  EXPECT_EQ(r.left, g_logSpaceMin);
  EXPECT_EQ(r.top, 7);
}

TEST(ComputeDragRect, TheMovedCornerIsSnapped)
{
  const RECT start{3, 3, 103, 53};
  auto snap = [](POINT* p) {
    p->x = (p->x + 5) / 10 * 10;
    p->y = (p->y + 5) / 10 * 10;
  };
  const RECT r = ComputeDragRect(start, 24, 24, kMoveHandle, false, snap);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 80);
}

// With an inset active, the select tool works in the map the inset shows:
// a press inside its frame picks there (the square it shows, not what lies
// under the frame on the page), a press outside it does nothing, a drag
// moves nothing, and the rubber band selects through the frame too.
TEST_F(SelectToolTest, InsideTheActiveInsetPicksInTheMapItShowsAndMovesNothing)
{
  // the inset shows 7500..9500 (square 3 at 8000..9000) in a box at 500..2500
  InsetRecord& inset =
      tools_test::AddActiveInset(doc.get(), GRECT{7500, 7500, 9500, 9500}, GRECT{500, 500, 2500, 2500});
  ASSERT_EQ(ActiveInsetOf(doc.get()), &inset);

  // (1500, 1500) in the frame is (8500, 8500) of the map: square 3
  lxtest::Click(&view, Device(1500, 1500));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
  // inside the frame over empty map: nothing
  lxtest::Click(&view, Device(700, 700));
  EXPECT_TRUE(SelectedIndexes().empty());
  lxtest::Click(&view, Device(1500, 1500));
  ASSERT_EQ(SelectedIndexes(), std::vector<int>{3});
  // outside the frame, over square 0 of the page: the press does nothing
  lxtest::Click(&view, Device(3200, 3200));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
  // a drag inside the inset moves nothing and adds no step
  const RECT before = At(3)->m_bounds;
  const POINT from = Device(1500, 1500);
  lxtest::MouseMove(&view, from);
  lxtest::Drag(&view, from, POINT{from.x + 20, from.y + 20});
  EXPECT_EQ(std::memcmp(&At(3)->m_bounds, &before, sizeof before), 0);
  EXPECT_FALSE(CSelectTool::CanEditSelection(doc.get()));
  // the rubber band over the frame selects what it covers of the inset's map
  List()->DeselectAll(false, false);
  const bool savedPartial = g_partialSel, savedRefine = g_refineBlockSelect;
  g_partialSel = false;
  g_refineBlockSelect = false;
  view.SendMessage(WM_COMMAND, 1015, 0);
  lxtest::Drag(&view, Device(900, 900), Device(2200, 2200));  // 7900..9200 of the map
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
  // begun outside the frame it selects nothing
  List()->DeselectAll(false, false);
  view.SendMessage(WM_COMMAND, 1015, 0);
  lxtest::Drag(&view, Device(2900, 2900), Device(5200, 5200));
  EXPECT_TRUE(SelectedIndexes().empty());
  g_partialSel = savedPartial;
  g_refineBlockSelect = savedRefine;

  // without the inset the same press picks on the page again
  doc->m_insets.SetActive(-1);
  lxtest::Click(&view, Device(3200, 3200));
  EXPECT_EQ(SelectedIndexes(), std::vector<int>{0});
}
// Picked inside the active inset, the selection's handles and outlines are
// drawn where the inset shows the objects, and the handles are hit there.
TEST_F(SelectToolTest, InsideTheActiveInsetTheHandlesAreWhereTheInsetShowsTheSelection)
{
  InitSelectionHandles(true);
  AddSquare(List(), 9100, 7600, 300);  // 4, beside square 3
  List()->DeselectAll(false, false);
  // the inset shows 7500..9500 at twice the size in a box at 500..4500:
  // x' = 500 + 2 (x - 7500)
  tools_test::AddActiveInset(doc.get(), GRECT{7500, 7500, 9500, 9500}, GRECT{500, 500, 4500, 4500});
  auto shown = [](const RECT& r) {
    return RECT{500 + 2 * (r.left - 7500), 500 + 2 * (r.top - 7500), 500 + 2 * (r.right - 7500),
                500 + 2 * (r.bottom - 7500)};
  };
  auto pixel = [&](POINT p) {
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  };
  lxtest::Click(&view, Device(2500, 2500));  // (8500, 8500) of the map: square 3
  ASSERT_EQ(SelectedIndexes(), std::vector<int>{3});
  const SelectionHandleState& h = view.Handles();
  ASSERT_EQ(h.count, 8);
  RECT expected = shown(At(3)->m_bounds);
  view.LogicalToDevice(&expected);
  EXPECT_EQ(h.rects[0].right, expected.left - 1);
  EXPECT_EQ(h.rects[0].bottom, expected.top - 1);
  EXPECT_EQ(h.rects[4].left, expected.right + 1);
  EXPECT_EQ(h.rects[4].top, expected.bottom + 1);
  // by pixels: green inside the handle at the inset's place, and none where
  // the square lies on the page
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  EXPECT_EQ(pixel(POINT{h.rects[4].left + 2, h.rects[4].top + 2}), RGB(0, 255, 0));
  EXPECT_EQ(pixel(POINT{h.rects[0].left, h.rects[0].top}), RGB(0, 0, 0));  // the border
  RECT onPage = At(3)->m_bounds;
  view.LogicalToDevice(&onPage);
  EXPECT_NE(pixel(POINT{onPage.right + 3, onPage.bottom + 3}), RGB(0, 255, 0));
  // by hit test: the handle at the inset's place is hit, and the pointer
  // over it shows the sizing cursor; the page's place is not
  const POINT right{(h.rects[5].left + h.rects[5].right) / 2, (h.rects[5].top + h.rects[5].bottom) / 2};
  EXPECT_EQ(HitTestHandle(right), 5);
  lxtest::MouseMove(&view, right);
  EXPECT_EQ(doc->GetToolCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(HitTestHandle(POINT{onPage.right + 3, (onPage.top + onPage.bottom) / 2}), -1);

  // two selected: each object's dotted outline where the inset shows it
  lxtest::Click(&view, Device(shown(At(4)->m_bounds).left + 300, shown(At(4)->m_bounds).top + 300), lxtest::kLeft,
                lxtest::kShift);
  ASSERT_EQ(SelectedIndexes(), (std::vector<int>{3, 4}));
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const POINT corner{expected.left, expected.top};  // the first dot of square 3's outline
  const COLORREF outlined = pixel(corner);
  ShowHandles(false);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const COLORREF plain = pixel(corner);
  ShowHandles(true);
  EXPECT_EQ(outlined, plain ^ RGB(255, 255, 127));  // not-xor of dark blue

  // a press that makes another inset active moves the handles at once, also
  // when that inset does not show the layer and the press picks nothing
  InsetRecord& other =
      tools_test::AddActiveInset(doc.get(), GRECT{7500, 7500, 9500, 9500}, GRECT{6500, 500, 8500, 2500});
  other.layers.clear();
  doc->m_insets.SetActive(0);
  At(3)->Select(0, false, false);  // a new inset clears the selection
  At(4)->Select(0, false, false);
  InvalidateSelection(nullptr);
  EXPECT_EQ(view.Handles().rects[0].right, expected.left - 1);
  const InsetClickHook previous = SetInsetClickHook([](CPlotDoc* d, const GPOINT& page) {
    const int hit = d->m_insets.HitTest(page);
    if (hit == d->m_insets.activeIndex) return false;
    d->m_insets.SetActive(hit);
    return true;
  });
  lxtest::Click(&view, Device(7500, 1500));
  SetInsetClickHook(previous);
  EXPECT_EQ(doc->m_insets.activeIndex, 1);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{3, 4}));
  RECT inOther = At(3)->m_bounds;
  RectUnion(&inOther, &At(4)->m_bounds);
  inOther = RECT{inOther.left - 1000, inOther.top - 7000, inOther.right - 1000, inOther.bottom - 7000};
  view.LogicalToDevice(&inOther);
  EXPECT_EQ(view.Handles().rects[0].right, inOther.left - 1);
  EXPECT_EQ(view.Handles().rects[4].top, inOther.bottom + 1);

  // without an inset the handles go back around the objects on the page
  doc->m_insets.SetActive(-1);
  InvalidateSelection(nullptr);
  RECT both = At(3)->m_bounds;
  RectUnion(&both, &At(4)->m_bounds);
  view.LogicalToDevice(&both);
  EXPECT_EQ(view.Handles().rects[0].right, both.left - 1);
  EXPECT_EQ(view.Handles().rects[4].top, both.bottom + 1);
}
}  // namespace
