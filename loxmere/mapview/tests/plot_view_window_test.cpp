// The map view as a real window: painted through WM_PAINT from its drawing
// object's picture, off screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/afx.h"
#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "shell/MapApp.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
const bool kRegistry = mapview_test::UsePrivateRegistry();
constexpr int W = 220, H = 160;

void AddAreas(CPlotDoc& doc, int count)
{
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  for (int i = 0; i < count; ++i) {
    const double x = -500000 + (i % 6) * 160000.0, y = -400000 + (i / 6) * 180000.0;
    mapview_test::AddFilledArea(list, {{x, y}, {x + 120000, y}, {x + 140000, y + 130000}, {x, y + 100000}, {x, y}}, i);
  }
}

// The window's pixels as 0x00BBGGRR colours.
std::vector<COLORREF> WindowPixels(HWND wnd)
{
  std::vector<COLORREF> px(static_cast<size_t>(W) * H);
  HDC dc = GetDC(wnd);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) px[static_cast<size_t>(y) * W + x] = GetPixel(dc, x, y);
  ReleaseDC(wnd, dc);
  return px;
}

class PlotViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    view.m_showFlags = 0;
    AddAreas(doc, 24);
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, CRect(0, 0, W, H), nullptr, 0));
    RECT c;
    view.GetClientRect(&c);
    ASSERT_EQ(c.right, W);
    ASSERT_EQ(c.bottom, H);
    view.OnSize(0, W, H);
    view.ZoomToRect(-600000, -500000, 600000, 500000, false, false, nullptr, nullptr);
  }
  void TearDown() override
  {
    view.DestroyWindow();
    doc.RemoveView(&view);
  }
  CPlotDoc doc;
  CPlotView view;
};

TEST_F(PlotViewWindowTest, PaintedWindowEqualsTheDirectDrawing)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(view.m_hWnd, &left, FALSE));  // all of it was painted
  EXPECT_FALSE(view.GetDrawThread()->HasInvalidRegion());
  const std::vector<COLORREF> shown = WindowPixels(view.m_hWnd);
  const std::vector<COLORREF> direct = mapview_test::DrawDirectly(doc, view, W, H);
  int differing = 0, inked = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    differing += shown[i] != direct[i];
    inked += direct[i] != RGB(255, 255, 255);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, W * H / 10);
}

TEST_F(PlotViewWindowTest, InvalidatedRectangleRepaintsOnlyThatRectangle)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  // Scribble over the whole window: whatever is painted again shows the map.
  HDC dc = GetDC(view.m_hWnd);
  ASSERT_TRUE(PatBlt(dc, 0, 0, W, H, PATCOPY, RGB(255, 0, 255)));
  ReleaseDC(view.m_hWnd, dc);
  // A device rectangle through the view's own road (the drawing object and
  // the window's update region).
  RECT d{40, 30, 120, 90};
  RECT logical = d;
  view.DeviceToLogical(&logical);
  view.InvalidateLogicalRect(&logical);
  RECT u{};
  ASSERT_TRUE(GetUpdateRect(view.m_hWnd, &u, FALSE));
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  EXPECT_FALSE(GetUpdateRect(view.m_hWnd, &u, FALSE));
  const std::vector<COLORREF> shown = WindowPixels(view.m_hWnd);
  const std::vector<COLORREF> direct = mapview_test::DrawDirectly(doc, view, W, H);
  int insideWrong = 0, outsideRepainted = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      // The invalidation is the logical rectangle grown by a pixel; its
      // device rectangle is at least d.
      const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
      const bool near = x >= d.left - 3 && x < d.right + 3 && y >= d.top - 3 && y < d.bottom + 3;
      if (inside) insideWrong += shown[i] != direct[i];
      if (!near) outsideRepainted += shown[i] != RGB(255, 0, 255);
    }
  EXPECT_EQ(insideWrong, 0);
  EXPECT_EQ(outsideRepainted, 0);
}

TEST_F(PlotViewWindowTest, ScrollingMovesTheWindowAndPaintsTheUncoveredStrip)
{
  view.ZoomToRect(-300000, -250000, 300000, 250000, false, false, nullptr, nullptr);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  ASSERT_TRUE(view.HorzBar().Enabled());
  const std::vector<COLORREF> before = WindowPixels(view.m_hWnd);
  constexpr int kStep = 30;
  ASSERT_TRUE(view.OnScrollBy(SIZE{kStep, 0}, TRUE));
  RECT u{};
  ASSERT_TRUE(GetUpdateRect(view.m_hWnd, &u, FALSE));
  EXPECT_EQ(u.left, W - kStep);  // only the uncovered strip on the right is out of date
  EXPECT_EQ(u.right, W);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const std::vector<COLORREF> shown = WindowPixels(view.m_hWnd);
  const std::vector<COLORREF> direct = mapview_test::DrawDirectly(doc, view, W, H);
  // What stayed visible moved with the window, pixel for pixel; the strip
  // is the map at the new position.
  int moved = 0, strip = 0, inked = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      if (x < W - kStep)
        moved += shown[i] != before[i + kStep];
      else
        strip += shown[i] != direct[i];
      inked += x >= W - kStep && shown[i] != RGB(255, 255, 255);
    }
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(strip, 0);
  EXPECT_GT(inked, 0);
}
TEST_F(PlotViewWindowTest, HandlesAndOutlinesAreDrawnOverThePictureOnTheWindow)
{
  InitSelectionHandles(true);
  CurrentDocScope scope(&doc, &view);
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;) list->GetNextObject(p)->m_flags &= ~DOF_SELECTED;
  POSITION pos = list->GetHeadPosition();
  DisplayObject* first = list->GetNextObject(pos);
  DisplayObject* second = list->GetNextObject(pos);
  first->m_flags |= DOF_SELECTED;
  second->m_flags |= DOF_SELECTED;
  list->MarkSelectionStale();
  InvalidateSelection(nullptr);
  ASSERT_EQ(view.Handles().count, 8);
  ShowHandles(true);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const std::vector<COLORREF> shown = WindowPixels(view.m_hWnd);
  const std::vector<COLORREF> direct = mapview_test::DrawDirectly(doc, view, W, H);
  auto at = [&](const std::vector<COLORREF>& px, LONG x, LONG y) { return px[static_cast<size_t>(y) * W + x]; };
  // A handle: green inside a black border, on the window.
  const RECT& h = view.Handles().rects[0];
  ASSERT_GE(h.left, 0);
  ASSERT_GE(h.top, 0);
  EXPECT_EQ(at(shown, h.left + 2, h.top + 2), RGB(0, 255, 0));
  EXPECT_EQ(at(shown, h.left, h.top), RGB(0, 0, 0));
  // Each selected object's outline: every other pixel of its frame (one
  // pixel larger to the right and bottom) mixed not-exclusive-or with dark
  // blue over the map; the pixels between are the map's.
  for (DisplayObject* o : {first, second}) {
    RECT r = o->m_bounds;
    view.LogicalToDevice(&r);
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right + 1 < W && r.bottom < H);
    for (LONG x = r.left; x <= r.right; ++x) {
      const COLORREF under = at(direct, x, r.top), c = at(shown, x, r.top);
      if ((x - r.left) % 2 == 0)
        EXPECT_EQ(c, RGB(GetRValue(under) ^ 0xFF, GetGValue(under) ^ 0xFF, GetBValue(under) ^ 0x7F)) << x;
      else
        EXPECT_EQ(c, under) << x;
    }
  }
  ShowHandles(false);
  // Hiding asks the window to paint the handles' places again: the map only.
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const std::vector<COLORREF> after = WindowPixels(view.m_hWnd);
  EXPECT_EQ(at(after, h.left + 2, h.top + 2), at(direct, h.left + 2, h.top + 2));
}
TEST_F(PlotViewWindowTest, PartialPictureGoesStraightOntoTheWindow)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  HDC dc = GetDC(view.m_hWnd);
  ASSERT_TRUE(PatBlt(dc, 0, 0, W, H, PATCOPY, RGB(255, 0, 255)));
  ReleaseDC(view.m_hWnd, dc);
  // What a long drawing shows of its region on the way, without a paint.
  CDrawRegion region(RECT{10, 10, 60, 50});
  region.Union(RECT{100, 80, 150, 120});
  view.ShowPartialPicture(view.GetDrawThread(), region);
  RECT u{};
  EXPECT_FALSE(GetUpdateRect(view.m_hWnd, &u, FALSE));
  const std::vector<COLORREF> shown = WindowPixels(view.m_hWnd);
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const COLORREF expected =
          region.Contains(x, y) ? view.GetDrawThread()->GetPixel(x, y) : RGB(255, 0, 255);
      wrong += shown[static_cast<size_t>(y) * W + x] != expected;
    }
  EXPECT_EQ(wrong, 0);
}
}  // namespace
