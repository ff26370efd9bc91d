// The map window itself in the program's real windows, off screen: the
// pointer's position read inside the active inset, Auto Redraw and Redraw
// from the View menu, and the selection's handles and outlines laid by the
// select tool's clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/WindowDC.h"

namespace {

class MapViewRoad : public lxtest::ProgramFixture {
 protected:
  GPOINT Page(double fx, double fy) const { return lxtest::PagePoint(doc, fx, fy); }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* Square(double fx, double fy, double s, COLORREF colour = RGB(200, 40, 40))
  {
    return lxtest::PageBox(doc, fx, fy, s, s, colour);
  }
  POINT Device(const GPOINT& p) const { return lxtest::DevicePoint(view, p); }
  RECT DeviceRect(RECT r) const
  {
    view->LogicalToDevice(&r);
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
  }
  COLORREF Pixel(POINT p) { return lxtest::WindowPixel(view, p); }
  std::string PositionText()
  {
    CMapStatusBar* bar = GetMapStatusBar();
    return bar ? static_cast<const char*>(bar->GetPaneText(1)) : "";
  }
  static void Numbers(const std::string& text, double& x, double& y) { lxtest::PositionNumbers(text, x, y); }
  // Page inches of a page point, as the status bar counts them (from the
  // page's left and bottom).
  GPOINT Inches(const GPOINT& p) const
  {
    const RECT& page = doc->m_pageRect;
    return GPOINT{(p.x - page.left) / g_logPerInch, (page.bottom - p.y) / g_logPerInch};
  }
  double PixelInches() const
  {
    POINT a{0, 0}, b{1, 1};
    view->DeviceToLogical(&a, 1);
    view->DeviceToLogical(&b, 1);
    return std::abs(double(b.x - a.x)) / g_logPerInch;
  }
};

// With an inset active, the pointer inside the inset's box shows the
// position of the point of the map the inset shows there; outside the box
// the page point itself.
TEST_F(MapViewRoad, InsideTheActiveInsetThePositionIsTheOneOfTheMapItShows)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Square(0.7, 0.2, 0.1), nullptr);
  // the map reaches across the page: the inset's box stays in its lower left
  ASSERT_NE(Square(0.02, 0.02, 0.05), nullptr);
  ASSERT_NE(Square(0.9, 0.9, 0.05), nullptr);
  ChooseFromMenu("Map", 1265);  // a new inset, the active one
  const InsetRecord* inset = doc->m_insets.GetActive();
  ASSERT_NE(inset, nullptr);
  const RECT box = inset->FrameBounds();
  const GPOINT inBox{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};
  ASSERT_TRUE(inset->FrameContains(inBox));
  CAffine2D toContent;
  ASSERT_TRUE(inset->contentTransform.Invert(&toContent));
  doc->m_coordDisplayUnits = 1;  // page inches
  const double pixel = PixelInches() / std::min(1.0, std::abs(inset->zoom)) + 1e-6;

  // the pointer is read at the pixel it lands on
  POINT at = Device(inBox);
  lxtest::MouseMove(view, at);
  AfxPumpMessages();
  POINT landed = at;
  view->DeviceToLogical(&landed, 1);
  const GPOINT shown = toContent.Apply(GPOINT{double(landed.x), double(landed.y)});
  ASSERT_GT(std::abs(shown.x - landed.x) + std::abs(shown.y - landed.y), 20 * pixel * g_logPerInch)
      << "the inset shows another part of the map";
  std::string text = PositionText();
  double x = 0, y = 0;
  Numbers(text, x, y);
  const GPOINT expected = Inches(shown);
  EXPECT_NEAR(x, expected.x, 2 * pixel) << text;
  EXPECT_NEAR(y, expected.y, 2 * pixel) << text;

  // outside the box: the page position of the pointer
  const GPOINT outside = Page(0.75, 0.25);
  ASSERT_FALSE(inset->FrameContains(outside));
  at = Device(outside);
  lxtest::MouseMove(view, at);
  AfxPumpMessages();
  landed = at;
  view->DeviceToLogical(&landed, 1);
  text = PositionText();
  Numbers(text, x, y);
  const GPOINT plain = Inches(GPOINT{double(landed.x), double(landed.y)});
  EXPECT_NEAR(x, plain.x, 2 * PixelInches() + 1e-6) << text;
  EXPECT_NEAR(y, plain.y, 2 * PixelInches() + 1e-6) << text;
}

// Auto Redraw turned off from the View menu: the window drawn again draws
// the page without the map; Redraw draws the map once; Auto Redraw turned
// on again draws it at once.
TEST_F(MapViewRoad, WithoutAutoRedrawOnlyRedrawDrawsTheMap)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Square(0.3, 0.3, 0.2, RGB(200, 40, 40)), nullptr);
  const POINT inside = Device(Page(0.4, 0.4));
  doc->InvalidateViews(nullptr);
  const COLORREF red = RGB(200, 40, 40);
  ASSERT_EQ(Pixel(inside), red) << "the square is drawn";
  ChooseFromMenu("View", 1033);
  EXPECT_FALSE(view->m_autoRedraw);
  doc->InvalidateViews(nullptr);
  const COLORREF page = Pixel(inside);
  EXPECT_NE(page, red) << "the page without the map";
  ChooseFromMenu("View", 1032);
  EXPECT_EQ(Pixel(inside), red) << "Redraw draws the map";
  doc->InvalidateViews(nullptr);
  EXPECT_EQ(Pixel(inside), page) << "once";
  ChooseFromMenu("View", 1033);
  EXPECT_TRUE(view->m_autoRedraw);
  EXPECT_EQ(Pixel(inside), red) << "Auto Redraw on draws the map again";
}

// The select tool's clicks lay the handles: a click and a Shift click on
// two squares put eight green handles around both and a dotted outline
// around each; a click on an empty spot takes them away; a click on one
// leaves its handles and no outline; a
// press on the outer corner of a handle (its edge) sizes the selection.
TEST_F(MapViewRoad, TheHandlesAndOutlinesFollowTheSelectToolsClicks)
{
  ASSERT_NE(view, nullptr);
  DL_Area* a = Square(0.2, 0.2, 0.1);
  DL_Area* b = Square(0.5, 0.4, 0.1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  List()->DeselectAll(false, false);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  const RECT devA = DeviceRect(a->m_bounds), devB = DeviceRect(b->m_bounds);
  // a pixel of each outline's top edge, where the dotted line has a dot
  const POINT edgeA{devA.left + 4, devA.top}, edgeB{devB.left + 4, devB.top};
  const COLORREF plainA = Pixel(edgeA), plainB = Pixel(edgeB);

  lxtest::Click(view, Device(Page(0.25, 0.25)));
  lxtest::Click(view, Device(Page(0.55, 0.45)), lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  ASSERT_TRUE(a->IsSelected());
  ASSERT_TRUE(b->IsSelected());
  const SelectionHandleState& handles = view->Handles();
  ASSERT_EQ(handles.count, 8);
  ASSERT_GE(handles.shown, 1);
  // the handles lie outside the union of both, touching it grown by a pixel
  const RECT both{std::min(devA.left, devB.left) - 1, std::min(devA.top, devB.top) - 1,
                  std::max(devA.right, devB.right) + 1, std::max(devA.bottom, devB.bottom) + 1};
  EXPECT_EQ(handles.rects[0].right, both.left);
  EXPECT_EQ(handles.rects[0].bottom, both.top);
  EXPECT_EQ(handles.rects[4].left, both.right);
  EXPECT_EQ(handles.rects[4].top, both.bottom);
  EXPECT_EQ(handles.rects[4].right - handles.rects[4].left, g_handleWidth);
  for (int i = 0; i < 8; ++i) {
    const RECT& r = handles.rects[i];
    EXPECT_EQ(Pixel(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), RGB(0, 255, 0)) << "handle " << i;
    EXPECT_EQ(Pixel(POINT{r.left, r.top}), RGB(0, 0, 0)) << "the black border of handle " << i;
  }
  EXPECT_NE(Pixel(edgeA), plainA) << "A's dotted outline";
  EXPECT_NE(Pixel(edgeB), plainB) << "B's dotted outline";
  // a repaint from the picture keeps them
  view->InvalidateRulersAndView(1);
  EXPECT_NE(Pixel(edgeA), plainA);
  EXPECT_EQ(Pixel(POINT{handles.rects[3].left + 1, handles.rects[3].top + 1}), RGB(0, 255, 0));

  // a click on an empty spot clears the selection: no handles, no outlines
  lxtest::Click(view, Device(Page(0.8, 0.15)));
  AfxPumpMessages();
  EXPECT_EQ(List()->GetSelectedCount(), 0);
  EXPECT_EQ(handles.count, 0);
  EXPECT_EQ(Pixel(edgeA), plainA);
  EXPECT_EQ(Pixel(edgeB), plainB);
  EXPECT_NE(Pixel(POINT{handles.rects[3].left + 1, handles.rects[3].top + 1}), RGB(0, 255, 0));

  // one alone: its own handles, no outline
  lxtest::Click(view, Device(Page(0.25, 0.25)));
  AfxPumpMessages();
  ASSERT_TRUE(a->IsSelected());
  ASSERT_FALSE(b->IsSelected());
  EXPECT_EQ(handles.rects[4].left, devA.right + 1);
  EXPECT_EQ(handles.rects[4].top, devA.bottom + 1);
  EXPECT_EQ(Pixel(edgeA), plainA) << "no outline around a single selection";
  EXPECT_EQ(Pixel(edgeB), plainB) << "B's outline is gone";

  // the outer corner of the bottom-right handle is on its edge: it hits it
  const POINT corner{handles.rects[4].right, handles.rects[4].bottom};
  {
    CurrentDocScope scope(doc, view);
    EXPECT_EQ(HitTestHandle(corner), 4);
  }
  const RECT before = a->m_bounds;
  lxtest::MouseMove(view, corner);
  lxtest::Drag(view, corner, POINT{corner.x + 30, corner.y + 20});
  AfxPumpMessages();
  EXPECT_EQ(a->m_bounds.left, before.left) << "the opposite corner stays";
  EXPECT_EQ(a->m_bounds.top, before.top);
  EXPECT_GT(a->m_bounds.right, before.right) << "the square is sized";
  EXPECT_GT(a->m_bounds.bottom, before.bottom);
  EXPECT_EQ(handles.rects[4].left, DeviceRect(a->m_bounds).right + 1) << "the handles follow";
}

}  // namespace
