// The zoom tools in a map window: click zooms, realtime zoom and pan by
// dragging, each one undo step; the tools' ending rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "document/InsetList.h"
#include "geom/Rect.h"
#include "mapview/ZoomCommands.h"
#include "tools/SelectTool.h"
#include "tools/ZoomTools.h"
#include "tools/tests/ToolsTestSupport.h"
#include "view/DrawingContexts.h"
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

// The zoom code's view of the current document's active inset, as the inset
// manager gives it in the program.
bool CurrentActiveInset(ZoomInsetState* out)
{
  InsetRecord* inset = ActiveInsetOf(GetCurrentPlotDoc());
  if (!inset) return false;
  out->zoom = &inset->zoom;
  out->origin = &inset->origin;
  out->frame = inset->FrameBounds();
  out->transform = &inset->contentTransform;
  return true;
}

// The active inset: 1500..3500 of the map (the square at 2000..3000) in a
// box at 6000..9000.
InsetRecord& AddActiveInset(CPlotDoc* doc)
{
  return tools_test::AddActiveInset(doc, GRECT{1500, 1500, 3500, 3500}, GRECT{6000, 6000, 9000, 9000});
}

TEST_F(ZoomToolsTest, AZoomClickInTheActiveInsetZoomsTheMapInsideItAndNotTheView)
{
  const ActiveInsetHook previous = SetActiveInsetHook(CurrentActiveInset);
  InsetRecord& inset = AddActiveInset(doc.get());
  const CAffine2D before = inset.contentTransform;
  const double viewZoom = view.GetZoom(), insetZoom = inset.zoom;

  Command(1025);
  const POINT click = Device(7000, 8000);
  const POINT q = Page(click);
  lxtest::Click(&view, click);
  EXPECT_NEAR(view.GetZoom(), viewZoom, viewZoom * 1e-12);  // the view stays
  EXPECT_NEAR(inset.zoom, insetZoom * 2, 1e-12);
  // the map point under the click stays there, the map around it grows twice
  CAffine2D back;
  ASSERT_TRUE(before.Invert(&back));
  const GPOINT c = back.Apply(GPOINT{double(q.x), double(q.y)});
  const GPOINT stays = inset.contentTransform.Apply(c);
  EXPECT_NEAR(stays.x, q.x, 1e-6);
  EXPECT_NEAR(stays.y, q.y, 1e-6);
  const GPOINT aside = inset.contentTransform.Apply(GPOINT{c.x + 100, c.y});
  const GPOINT asideBefore = before.Apply(GPOINT{c.x + 100, c.y});
  EXPECT_NEAR(aside.x - q.x, 2 * (asideBefore.x - q.x), 1e-6);
  // one undo step gives back the inset's zoom and content
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(inset.zoom, insetZoom, 1e-12);
  EXPECT_EQ(std::memcmp(&inset.contentTransform, &before, sizeof before), 0);

  // a click outside the frame zooms the view as before
  Command(1025);
  lxtest::Click(&view, Device(3000, 3000));
  EXPECT_NEAR(view.GetZoom(), viewZoom * 2, viewZoom * 1e-9);
  EXPECT_NEAR(inset.zoom, insetZoom, 1e-12);
  SetActiveInsetHook(previous);
}

TEST_F(ZoomToolsTest, PanningAndDraggingInTheActiveInsetMoveAndZoomOnlyTheMapInsideIt)
{
  const ActiveInsetHook previous = SetActiveInsetHook(CurrentActiveInset);
  InsetRecord& inset = AddActiveInset(doc.get());
  const CAffine2D before = inset.contentTransform;
  const double viewZoom = view.GetZoom(), insetZoom = inset.zoom;
  const POINT viewOrigin = view.GetOrigin();
  const GPOINT shown{2500, 2500};
  const GPOINT at = before.Apply(shown);

  // pan: the inset's content follows the pointer, the view stays
  Command(1030);
  const POINT from = Device(7500, 7500), to{from.x + 30, from.y - 12};
  lxtest::MouseMove(&view, from);
  lxtest::Drag(&view, from, to);
  EXPECT_EQ(view.GetOrigin().x, viewOrigin.x);
  EXPECT_EQ(view.GetOrigin().y, viewOrigin.y);
  const POINT a = Page(from), b = Page(to);
  const GPOINT now = inset.contentTransform.Apply(shown);
  EXPECT_NEAR(now.x - at.x, b.x - a.x, 2.0);
  EXPECT_NEAR(now.y - at.y, b.y - a.y, 2.0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(std::memcmp(&inset.contentTransform, &before, sizeof before), 0);

  // realtime zoom: up by half the frame's height doubles the inset's zoom
  Command(1029);
  RECT frame = inset.FrameBounds();
  view.LogicalToDevice(&frame);
  const int h = std::abs(frame.bottom - frame.top);
  const POINT press = Device(7500, 7500);
  lxtest::MouseMove(&view, press);
  lxtest::Drag(&view, press, POINT{press.x, press.y - h / 2});
  EXPECT_NEAR(view.GetZoom(), viewZoom, viewZoom * 1e-12);
  EXPECT_NEAR(inset.zoom / insetZoom, 1.0 + 2.0 * (h / 2) / h, 1e-9);
  // about the frame's centre: it shows what it showed, the rest grows
  CAffine2D back;
  ASSERT_TRUE(before.Invert(&back));
  const GPOINT centreOfMap = back.Apply(GPOINT{7500, 7500});
  const GPOINT centreNow = inset.contentTransform.Apply(centreOfMap);
  EXPECT_NEAR(centreNow.x, 7500, 1e-6);
  EXPECT_NEAR(centreNow.y, 7500, 1e-6);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(inset.zoom, insetZoom, 1e-12);
  EXPECT_EQ(std::memcmp(&inset.contentTransform, &before, sizeof before), 0);
  SetActiveInsetHook(previous);
}

TEST_F(ZoomToolsTest, AZoomRectangleOverTheActiveInsetFillsItsFrameWithWhatItCovers)
{
  const ActiveInsetHook previous = SetActiveInsetHook(CurrentActiveInset);
  InsetRecord& inset = AddActiveInset(doc.get());  // 1.5 times the map
  const CAffine2D before = inset.contentTransform;
  const double viewZoom = view.GetZoom();
  Command(1027);
  // the lower-left quarter of the frame (device y runs the other way)
  lxtest::Drag(&view, Device(6000, 6000), Device(7500, 7500));
  EXPECT_NEAR(view.GetZoom(), viewZoom, viewZoom * 1e-12);
  // twice the scale, the rectangle's centre now at the frame's centre
  EXPECT_NEAR(inset.contentTransform.m11, 2 * before.m11, 0.05 * before.m11);
  CAffine2D back;
  ASSERT_TRUE(before.Invert(&back));
  const GPOINT centre = inset.contentTransform.Apply(back.Apply(GPOINT{6750, 6750}));
  EXPECT_NEAR(centre.x, 7500, 60);
  EXPECT_NEAR(centre.y, 7500, 60);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(std::memcmp(&inset.contentTransform, &before, sizeof before), 0);
  SetActiveInsetHook(previous);
}
// Zoom Selected and Fit to Window of the inset with an active inset: what
// they fit fills the inset's frame less half the zoom margin (0.05 in, 50000
// page units), centred, the view untouched. A page of 10 x 10 inches; the
// inset shows 1.5..3.5 in the box 6..9 inches: x' = 6e6 + 1.5 (x - 1.5e6).
class InsetZoomTest : public tools_test::MapWindowTest {
 protected:
  static constexpr int K = 1000000;  // one inch
  void SetUp() override
  {
    MapWindowTest::SetUp();
    doc->SetPageSize(10 * K, 10 * K);
    view.ZoomToRect(0, 0, 10 * K, 10 * K, false, false, nullptr, nullptr);
    square = tools_test::AddSquare(List(), 2 * K, 2 * K, K);
    // a square outside the part of the map the inset shows
    outside = tools_test::AddSquare(List(), 5 * K, 5 * K, 6 * K / 10);
    List()->DeselectAll(false, false);
    inset = &tools_test::AddActiveInset(doc.get(), GRECT{1.5 * K, 1.5 * K, 3.5 * K, 3.5 * K},
                                        GRECT{6.0 * K, 6.0 * K, 9.0 * K, 9.0 * K});
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  // The inset's zoom after a fit of the page rectangle r (as the inset shows
  // it): the frame's pixels less half the margin over r's pixels at zoom 1.
  double FittedZoom(const RECT& r)
  {
    RECT frame = inset->FrameBounds();
    view.LogicalToDevice(&frame);
    const int mx = MulDiv(100, g_screenDpiX, 1000) / 2, my = MulDiv(100, g_screenDpiY, 1000) / 2;
    return std::min((frame.right - frame.left - 2.0 * mx) / ((r.right - r.left) * view.GetScaleX()),
                    (frame.bottom - frame.top - 2.0 * my) / ((r.bottom - r.top) * view.GetScaleY()));
  }
  COLORREF Pixel(const GPOINT& page)
  {
    const POINT p = Device(static_cast<int>(page.x), static_cast<int>(page.y));
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  DisplayObject* square = nullptr;
  DisplayObject* outside = nullptr;
  InsetRecord* inset = nullptr;
};

TEST_F(InsetZoomTest, ZoomSelectedFillsTheActiveInsetsFrameWithTheSelection)
{
  const CAffine2D before = inset->contentTransform;
  const double viewZoom = view.GetZoom(), insetZoom = inset->zoom;
  const POINT viewOrigin = view.GetOrigin();
  square->Select(0, false, false);  // 2..3 in, shown at 6.75..8.25
  Command(1028);
  // 2.9 / 1.5 of that about the centre: x'' = 2.9 x + 0.25 in on both axes
  const CAffine2D& m = inset->contentTransform;
  EXPECT_NEAR(m.m11, 2.9, 1e-12);
  EXPECT_NEAR(m.m22, 2.9, 1e-12);
  EXPECT_NEAR(m.m12, 0.0, 1e-12);
  EXPECT_NEAR(m.m21, 0.0, 1e-12);
  EXPECT_NEAR(m.dx, 0.25 * K, 1e-6);
  EXPECT_NEAR(m.dy, 0.25 * K, 1e-6);
  EXPECT_NEAR(inset->zoom, FittedZoom(RECT{6750000, 6750000, 8250000, 8250000}), 1e-12);
  EXPECT_EQ(view.GetZoom(), viewZoom);
  EXPECT_EQ(view.GetOrigin().x, viewOrigin.x);
  EXPECT_EQ(view.GetOrigin().y, viewOrigin.y);
  // one "Zoom" step: undone and redone
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(std::memcmp(&inset->contentTransform, &before, sizeof before), 0);
  EXPECT_EQ(inset->zoom, insetZoom);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_NEAR(inset->contentTransform.m11, 2.9, 1e-12);
  EXPECT_NEAR(inset->contentTransform.dx, 0.25 * K, 1e-6);
}

TEST_F(InsetZoomTest, ZoomSelectedBringsASelectionFromOutsideTheInsetsPartIntoItsFrame)
{
  outside->Select(0, false, false);  // 5..5.6 in, shown at 11.25..12.15
  const RECT bounds = outside->m_bounds;
  Command(1028);
  // 2.9 / 0.9 about the centre 11.7 onto the frame's centre 7.5
  const double s = 1.5 * 2.9 / 0.9;
  EXPECT_NEAR(inset->contentTransform.m11, s, 1e-12);
  EXPECT_NEAR(inset->contentTransform.m22, s, 1e-12);
  const GPOINT lo = inset->contentTransform.Apply(GPOINT{double(bounds.left), double(bounds.top)});
  const GPOINT hi = inset->contentTransform.Apply(GPOINT{double(bounds.right), double(bounds.bottom)});
  EXPECT_NEAR(lo.x, 6.05 * K, 1e-3);
  EXPECT_NEAR(hi.x, 8.95 * K, 1e-3);
  EXPECT_NEAR(lo.y, 6.05 * K, 1e-3);
  EXPECT_NEAR(hi.y, 8.95 * K, 1e-3);
  // without the inset the view fits the selection again
  doc->m_insets.SetActive(-1);
  const CAffine2D kept = inset->contentTransform;
  Command(1028);
  EXPECT_EQ(std::memcmp(&inset->contentTransform, &kept, sizeof kept), 0);
  RECT onScreen = bounds;
  view.LogicalToDevice(&onScreen);
  const int mx = MulDiv(100, g_screenDpiX, 1000);
  EXPECT_NEAR(onScreen.left, mx, 1);
  EXPECT_NEAR(onScreen.right, W - mx, 1);
}

TEST_F(InsetZoomTest, FitToWindowOfTheInsetFitsItsLayersAndShowsThemInTheFrame)
{
  RECT content;
  RectSetEmpty(&content);
  ASSERT_TRUE(doc->ComputeInsetContentBounds(&content, false, true, true, true, true));
  ASSERT_EQ(content.left, 2 * K);  // the two squares
  ASSERT_EQ(content.right, 56 * K / 10);
  ASSERT_EQ(content.bottom, 56 * K / 10);
  {
    CUndoScope undo(7305);
    FitToWindow(true);
    undo.End(true);
  }
  // shown at 6.75..12.15 on both axes: 2.9 / 5.4 about 9.45
  EXPECT_NEAR(inset->contentTransform.m11, 1.5 * 2.9 / 5.4, 1e-12);
  const GPOINT lo = inset->contentTransform.Apply(GPOINT{2.0 * K, 2.0 * K});
  const GPOINT hi = inset->contentTransform.Apply(GPOINT{5.6 * K, 5.6 * K});
  EXPECT_NEAR(lo.x, 6.05 * K, 1e-3);
  EXPECT_NEAR(hi.x, 8.95 * K, 1e-3);
  EXPECT_NEAR(lo.y, 6.05 * K, 1e-3);
  EXPECT_NEAR(hi.y, 8.95 * K, 1e-3);
  // the picture: both squares inside the frame, the frame's white between
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const CAffine2D& m = inset->contentTransform;
  EXPECT_EQ(Pixel(m.Apply(GPOINT{2.5 * K, 2.5 * K})), RGB(200, 180, 90));
  EXPECT_EQ(Pixel(m.Apply(GPOINT{5.3 * K, 5.3 * K})), RGB(200, 180, 90));
  EXPECT_EQ(Pixel(m.Apply(GPOINT{4.0 * K, 4.0 * K})), RGB(255, 255, 255));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(inset->contentTransform.m11, 1.5, 1e-12);
  // an inset of no layers: nothing
  inset->layers.clear();
  const CAffine2D kept = inset->contentTransform;
  FitToWindow(true);
  EXPECT_EQ(std::memcmp(&inset->contentTransform, &kept, sizeof kept), 0);
}

TEST_F(InsetZoomTest, AFrameSmallerThanTheMarginIsFilledAndNotMirrored)
{
  // a box of 0.06 in: half the zoom margin on each side would leave -0.04 in
  inset->frame.m_rect = GRECT{1.5 * K, 1.5 * K, 3.5 * K, 3.5 * K};
  CAffine2D m;
  RectToRectTransform(GRECT{1.5 * K, 1.5 * K, 3.5 * K, 3.5 * K}, GRECT{6.0 * K, 6.0 * K, 6.06 * K, 6.06 * K}, &m);
  *inset->frame.EnsureTransform() = m;
  inset->frame.m_bounds = RECT{6 * K, 6 * K, 606 * K / 100, 606 * K / 100};
  inset->contentTransform = m;
  square->Select(0, false, false);
  Command(1028);
  const GPOINT lo = inset->contentTransform.Apply(GPOINT{2.0 * K, 2.0 * K});
  const GPOINT hi = inset->contentTransform.Apply(GPOINT{3.0 * K, 3.0 * K});
  EXPECT_GT(inset->contentTransform.m11, 0.0);
  EXPECT_NEAR(lo.x, 6.0 * K, 1);
  EXPECT_NEAR(hi.x, 6.06 * K, 1);
}
}  // namespace
