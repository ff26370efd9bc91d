/*
 * Drives the map view without a visible window and checks what it paints, what it marks for
 * repainting and what it tells the rulers, status bar and main frame. The first fixture attaches a
 * view to a document; tests size the view by hand, call PaintInto and then look at pixels or at
 * the draw thread's invalid region. A second fixture adds a recording frame and a status bar to
 * follow activation. Several settings are process-wide (draw procs, current status bar, active
 * view, screen updating), so tests that change them put them back before ending.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "mapview/Rulers.h"
#include "mapview/SelectionHandles.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "base/Rounding.h"
#include "shell/FrameServices.h"
#include "core/Globals.h"
#include "VoDivUze3/VkcDC.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"
#include "testsupport/InternalError.h"

namespace {
// Initialised at namespace scope, so the call runs during static initialisation, before the first
// test body.
const bool kRegistry = mapview_test::UsePrivateRegistry();

// Copies the points into a malloc block with room for one more point than given; that last element
// stays uninitialised. The block must be released with free, not delete[].
GPOINT* Block(const std::vector<GPOINT>& pts)
{
  auto* b = static_cast<GPOINT*>(std::malloc((pts.size() + 1) * sizeof(GPOINT)));
  std::memcpy(b, pts.data(), pts.size() * sizeof(GPOINT));
  return b;
}

// A document of areas and curves on its active layer, in one inch around
// the page centre.
void AddAreasAndCurves(CPlotDoc& doc, int count)
{
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  LINEBUNDLE line;
  for (int i = 0; i < count; ++i) {
    // Lays the objects out in rows of seven. For i = 9 the column is 2 and the row 1, so x =
    // -220000 and y = -240000. With 30 objects the last row starts at y = 240000, which stays
    // inside the rectangle the drawing test zooms to.
    const double x = -500000 + (i % 7) * 140000.0, y = -400000 + (i / 7) * 160000.0;
    mapview_test::AddFilledArea(list, {{x, y}, {x + 100000, y}, {x + 120000, y + 110000}, {x, y + 90000}, {x, y}}, i);
    // The blue part runs through 0, 40, 80, 120 and 160 and then repeats, so neighbouring curves
    // differ in colour.
    InitLineBundle(&line, RGB(200, 0, 40 * (i % 5)), 0, 10);
    std::vector<GPOINT> c = {{x - 20000, y + 120000}, {x + 60000, y + 60000}, {x + 130000, y + 140000}};
    CreateCurveObject(list, 0, 1.0, Block(c), static_cast<int>(c.size()), &line, nullptr, 1);
  }
}

// Holds a document with one attached view. TearDown detaches the view first; after that the
// members are destroyed in reverse order, the view before the document.
class PlotViewTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    // No page outline and no rulers by default, so that pictures hold just the map. Tests that
    // need them set SHOW_PAGE or SHOW_RULERS themselves.
    view.m_showFlags = 0;
  }
  void TearDown() override { doc.RemoveView(&view); }
  CPlotDoc doc;
  CPlotView view;
};

TEST_F(PlotViewTest, DocumentDrawnThroughTheViewEqualsTheDirectDrawing)
{
  AddAreasAndCurves(doc, 30);
  view.OnSize(0, 240, 180);
  view.ZoomToRect(-600000, -500000, 600000, 500000, false, false, nullptr, nullptr);
  CDibGDC screen(240, 180, 32);
  // Black is not the paper colour, so a pixel the paint fails to reach shows up as a difference
  // where the direct drawing is white.
  screen.FillDib(RGB(0, 0, 0));
  view.PaintInto(screen.GetAssociatedDC(), nullptr);

  // The same document drawn straight through the drawing stack into a
  // picture of the same kind.
  const std::vector<COLORREF> direct = mapview_test::DrawDirectly(doc, view, 240, 180);
  // Stops here if the direct drawing recorded a failure, before its pixels are indexed below.
  ASSERT_FALSE(HasFailure());

  int differing = 0, inked = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      // The direct picture is stored row by row, 240 pixels to a row: pixel (3, 2) is element 2 *
      // 240 + 3 = 483.
      const COLORREF a = screen.GetDibPixel(x, y), b = direct[static_cast<size_t>(y) * 240 + x];
      // Counted rather than expected pixel by pixel, so a broken drawing gives one message instead
      // of up to 43200.
      if (a != b) ++differing;
      if (b != RGB(255, 255, 255)) ++inked;
    }
  EXPECT_EQ(differing, 0);
  // Guards the comparison above: two blank pictures would be equal too. At least 4321 of the 43200
  // pixels must differ from white.
  EXPECT_GT(inked, 240 * 180 / 10);  // the map covers a good part of the window
}

TEST_F(PlotViewTest, InvalidateLogicalRectInflatesByOnePixel)
{
  view.OnSize(0, 200, 100);
  view.PaintInto(nullptr, nullptr);  // draws and forgets the first region
  view.ClearWindowUpdate();
  // Left 10 lies beyond right 5, so the rectangle is empty and must add nothing to the region, not
  // even the one-pixel margin.
  RECT empty{10, 10, 5, 20};
  view.InvalidateLogicalRect(&empty);
  EXPECT_FALSE(view.GetDrawThread()->HasInvalidRegion());
  RECT r{0, 0, 100000, 100000};
  // LogicalToDevice converts in place, so a copy is converted and r stays in logical units for the
  // call below.
  RECT d = r;
  view.LogicalToDevice(&d);
  view.InvalidateLogicalRect(&r);
  const RECT box = view.GetDrawThread()->GetInvalidRegion().GetBox();
  EXPECT_EQ(box.left, d.left - 1);
  EXPECT_EQ(box.top, d.top - 1);
  EXPECT_EQ(box.right, d.right + 1);
  EXPECT_EQ(box.bottom, d.bottom + 1);
  EXPECT_TRUE(view.WindowEraseRequested());
  // The document reaches its views through the same road.
  view.PaintInto(nullptr, nullptr);
  // A null rectangle stands for the whole window: 200 * 100 = 20000 pixels. The paint just before
  // emptied the region, so this area comes from the document's call alone.
  doc.InvalidateViews(nullptr);
  EXPECT_EQ(view.GetDrawThread()->GetInvalidRegion().Area(), 200 * 100);
}

// Counts calls across both draw procs below. It is a global because the procs are plain functions
// without a context argument; tests set it to zero before painting.
int g_drawCalls = 0;
CPlotView* g_cancelView = nullptr;
// Draws nothing and reports a completed drawing, so a test sees how often the view asks for the
// map.
bool CountingDraw(PlotLayer*, CProgressGDC*, const RECT*, bool, const InsetRecord*)
{
  ++g_drawCalls;
  return true;
}
// Cancels from inside the drawing, on the view and on its draw thread, then returns the opposite
// of CallProgress: once CallProgress answers true, the proc reports an unfinished drawing.
// g_cancelView must be set before painting, as it is used unchecked.
bool CancellingDraw(PlotLayer*, CProgressGDC* dc, const RECT*, bool, const InsetRecord*)
{
  ++g_drawCalls;
  g_cancelView->CancelDrawing();
  g_cancelView->GetDrawThread()->Cancel();
  return !dc->CallProgress();
}

TEST_F(PlotViewTest, AutoRedrawOffDrawsTheMapOnlyOnRequest)
{
  doc.GetActiveLayer()->SetMapType(MAP_HATCH);
  // The draw proc table is shared by the whole process, so the previous proc is kept and put back
  // at the end. The checks between are EXPECTs, which do not leave the test early.
  MapTypeDrawProc old = SetMapTypeDrawProc(MAP_HATCH, CountingDraw);
  g_drawCalls = 0;
  view.m_autoRedraw = false;
  view.OnSize(0, 100, 100);
  view.PaintInto(nullptr, nullptr);
  EXPECT_EQ(g_drawCalls, 0);
  // The request is good for one completed paint. The first paint afterwards calls the proc and
  // clears the flag; the second RedrawAll comes without a request and leaves the count at 1.
  view.m_redrawRequested = true;
  view.RedrawAll();
  view.PaintInto(nullptr, nullptr);
  EXPECT_EQ(g_drawCalls, 1);
  EXPECT_FALSE(view.m_redrawRequested);
  view.RedrawAll();
  view.PaintInto(nullptr, nullptr);
  EXPECT_EQ(g_drawCalls, 1);
  SetMapTypeDrawProc(MAP_HATCH, old);
}

// A cancelled paint must not use up the request or the region, or the map would stay half drawn
// with nothing to trigger the rest.
TEST_F(PlotViewTest, CancelledRenderKeepsRedrawRequestAndRegion)
{
  doc.GetActiveLayer()->SetMapType(MAP_HATCH);
  MapTypeDrawProc old = SetMapTypeDrawProc(MAP_HATCH, CancellingDraw);
  g_cancelView = &view;
  g_drawCalls = 0;
  view.m_autoRedraw = false;
  view.m_redrawRequested = true;
  view.OnSize(0, 100, 100);
  view.PaintInto(nullptr, nullptr);
  EXPECT_EQ(g_drawCalls, 1);
  EXPECT_TRUE(view.m_redrawRequested);
  EXPECT_TRUE(view.GetDrawThread()->HasInvalidRegion());
  // With a proc that completes, the next paint finishes the job without a new request or
  // invalidation: the count goes from 1 to 2, and flag and region are cleared.
  SetMapTypeDrawProc(MAP_HATCH, CountingDraw);
  view.PaintInto(nullptr, nullptr);
  EXPECT_EQ(g_drawCalls, 2);
  EXPECT_FALSE(view.m_redrawRequested);
  EXPECT_FALSE(view.GetDrawThread()->HasInvalidRegion());
  SetMapTypeDrawProc(MAP_HATCH, old);
}

TEST_F(PlotViewTest, ScreenUpdatingOffDrawsNothing)
{
  view.OnSize(0, 50, 50);
  CPlotView::s_screenUpdating = false;
  view.PaintInto(nullptr, nullptr);
  // The flag is static and shared by the views, so it goes back on straight after the paint and
  // before the check. The region must survive, so that the skipped drawing can still be made up
  // later.
  CPlotView::s_screenUpdating = true;
  EXPECT_TRUE(view.GetDrawThread()->HasInvalidRegion());
}

TEST_F(PlotViewTest, PageOutlineWithItsShadow)
{
  view.m_showFlags = SHOW_PAGE;
  view.OnSize(0, 300, 300);
  // Takes in 10000000 by 12000000 logical units, leaving room around the page, because the test
  // reads a pixel just below its bottom edge.
  view.ZoomToRect(-5000000, -6000000, 5000000, 6000000, false, false, nullptr, nullptr);
  CDibGDC screen(300, 300, 32);
  view.PaintInto(screen.GetAssociatedDC(), nullptr);
  RECT page = doc.GetPageRect();
  view.LogicalToDevice(&page);
  // The shadow band below the page is grey, the inside of the page white.
  EXPECT_EQ(screen.GetDibPixel((page.left + page.right) / 2, page.bottom + 2), RGB(128, 128, 128));
  EXPECT_EQ(screen.GetDibPixel((page.left + page.right) / 2, (page.top + page.bottom) / 2),
            RGB(255, 255, 255));
}

TEST_F(PlotViewTest, ZoomChangesRedrawEverything)
{
  view.OnSize(0, 100, 80);
  view.PaintInto(nullptr, nullptr);
  // Confirms that the paint emptied the region, so the area measured next is due to ZoomTo.
  EXPECT_FALSE(view.GetDrawThread()->HasInvalidRegion());
  // The origin moves by 5 logical units and the zoom stays the same; even so the whole window of
  // 100 * 80 = 8000 pixels must be redrawn.
  EXPECT_TRUE(view.ZoomTo(view.GetOrigin().x + 5, view.GetOrigin().y, view.GetZoom(), false, 1, nullptr,
                          nullptr, nullptr));
  EXPECT_EQ(view.GetDrawThread()->GetInvalidRegion().Area(), 100 * 80);
}

TEST_F(PlotViewTest, ScrollingMovesThePictureAndInvalidatesTheStrip)
{
  view.OnSize(0, 100, 80);
  view.ZoomTo(0, 0, 1.0, false, 1, nullptr, nullptr, nullptr);
  view.PaintInto(nullptr, nullptr);
  EXPECT_TRUE(view.OnScrollBy(SIZE{10, 0}, TRUE));
  // After scrolling by 10 in a window 100 wide, the existing picture is reused and just the
  // uncovered columns 90 to 100 need drawing.
  const RECT box = view.GetDrawThread()->GetInvalidRegion().GetBox();
  EXPECT_EQ(box.left, 90);
  EXPECT_EQ(box.right, 100);
  // Empties the strip from the region, so that the zero scroll can be seen to add nothing and to
  // return false.
  view.PaintInto(nullptr, nullptr);
  EXPECT_FALSE(view.OnScrollBy(SIZE{0, 0}, TRUE));
  EXPECT_FALSE(view.GetDrawThread()->HasInvalidRegion());
}

// The grid starts at the left and bottom edges of the page, and its step is one unit divided by
// the divisions of the ruler for that direction.
TEST_F(PlotViewTest, SnappingTakesTheGridPositionAtOrBelow)
{
  CRulerWnd h(true), v(false);
  view.SetRulers(&h, &v);
  h.SetDivisions(4);
  v.SetDivisions(10);
  view.m_snapX = view.m_snapY = true;
  const RECT page = doc.GetPageRect();
  const double stepX = g_logPerInch / 4.0, stepY = g_logPerInch / 10.0;
  struct Case {
    double x, y, sx, sy;
  };
  // The second case tells rounding down from cutting off the fraction: one unit under page.bottom
  // must land a full step lower, where truncation would give page.bottom itself. In the third, 2.5
  // and 3.7 steps become 2 and 3.
  const Case cases[] = {
      {page.left + stepX, page.bottom + 0.0, page.left + stepX, page.bottom + 0.0},  // on the grid
      {page.left + stepX - 1.0, page.bottom - 1.0, page.left + 0.0, page.bottom - stepY},  // just below
      {page.left + 2.5 * stepX, page.bottom + 3.7 * stepY, page.left + 2 * stepX, page.bottom + 3 * stepY},
  };
  for (const Case& c : cases) {
    GPOINT p{c.x, c.y};
    view.SnapToGridD(&p);
    EXPECT_DOUBLE_EQ(p.x, c.sx);
    EXPECT_DOUBLE_EQ(p.y, c.sy);
  }
  // Centimetres: the step is an inch / 2.54 / divisions.
  doc.SetPageUnits(PU_CENTIMETRES);
  // Ten units past the third grid line, so it must snap back to that line.
  GPOINT p{page.left + g_logPerInch / 2.54 / 4 * 3 + 10, 0};
  view.m_snapY = false;
  view.SnapToGridD(&p);
  // The offset of three steps is rounded once, as a whole, before the page edge is added. Rounding
  // the single step first could drift away from this value as the count grows.
  EXPECT_DOUBLE_EQ(p.x, RoundToInt(g_logPerInch / 2.54 / 4 * 3) + static_cast<double>(page.left));
  doc.SetPageUnits(PU_INCHES);
  // The rulers are locals while the view belongs to the fixture and outlives them, so the view has
  // to let go of them here.
  view.SetRulers(nullptr, nullptr);
}

TEST_F(PlotViewTest, RulersTakeTheirOriginFromThePage)
{
  CRulerWnd h(true), v(false);
  view.SetRulers(&h, &v);
  // The result tells whether the state changed: the first call shows the rulers, the second finds
  // them shown already and returns false.
  EXPECT_TRUE(view.ShowRulers(true));
  EXPECT_FALSE(view.ShowRulers(true));
  EXPECT_EQ(h.GetOrigin(), doc.GetPageRect().left);
  EXPECT_EQ(v.GetOrigin(), doc.GetPageRect().bottom);
  EXPECT_EQ(h.GetUnit(), g_logPerInch);
  view.ShowRulers(false);
  view.SetRulers(nullptr, nullptr);
  // With no rulers attached there is nothing to show, and asking for it throws instead of being
  // ignored.
  LX_EXPECT_THROW(view.ShowRulers(true), CUserException);
}

// --- Selection handles ---------------------------------------------------------

TEST(SelectionHandleRects, EightHandlesOutsideTheRectangle)
{
  RECT out[8], bounds;
  ComputeHandleRects(RECT{10, 20, 50, 60}, 6, 6, out, &bounds);
  // The order starts at the top left corner, runs down the left side, along the bottom, up the
  // right side and ends at the top middle. Corner handles touch the rectangle from outside: 10 - 6
  // = 4 and 20 - 6 = 14. Middle ones are centred: (20 + 60) / 2 - 3 = 37.
  const RECT expected[8] = {{4, 14, 10, 20},  {4, 37, 10, 43},  {4, 60, 10, 66},  {27, 60, 33, 66},
                            {50, 60, 56, 66}, {50, 37, 56, 43}, {50, 14, 56, 20}, {27, 14, 33, 20}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[i].left, expected[i].left) << i;
    EXPECT_EQ(out[i].top, expected[i].top) << i;
    EXPECT_EQ(out[i].right, expected[i].right) << i;
    EXPECT_EQ(out[i].bottom, expected[i].bottom) << i;
  }
  EXPECT_EQ(bounds.left, 4);
  EXPECT_EQ(bounds.bottom, 66);
}

TEST(SelectionHandleRects, HitsIncludeEdgesAndTheLowerIndexWins)
{
  SelectionHandleState s;
  ComputeHandleRects(RECT{10, 20, 50, 60}, 6, 6, s.rects, &s.bounds);
  // ComputeHandleRects gets just the rectangles and bounds, so the count, which the hit test
  // relies on, is set by hand.
  s.count = 8;
  // (10, 20) is the right and bottom edge of handle 0 and still counts as a hit, unlike PtInRect,
  // which leaves those edges out. (30, 40) is inside the selection but on no handle, hence -1.
  const struct {
    POINT p;
    int hit;
  } cases[] = {{{4, 14}, 0}, {{10, 20}, 0}, {{7, 40}, 1}, {{30, 66}, 3}, {{56, 66}, 4},
               {{30, 40}, -1}, {{100, 100}, -1}, {{53, 17}, 6}};
  for (const auto& c : cases) EXPECT_EQ(HitTestHandleRects(s, c.p), c.hit) << c.p.x << "," << c.p.y;
  // A tiny selection: handles touch; the first in order wins.
  ComputeHandleRects(RECT{10, 10, 12, 12}, 6, 6, s.rects, &s.bounds);
  // Handle 0 spans 4 to 10 both ways, handle 1 spans 8 to 14 vertically and handle 7 spans 8 to 14
  // horizontally, so (10, 10) lies on all three.
  EXPECT_EQ(HitTestHandleRects(s, POINT{10, 10}), 0);
  // The rectangles still hold their old values; a count of zero alone must prevent a hit.
  s.count = 0;
  EXPECT_EQ(HitTestHandleRects(s, POINT{10, 10}), -1);
}

TEST(SelectionHandleRects, SizeFromTheSetting)
{
  const int saved = g_handleSize;
  g_handleSize = 63;
  InitSelectionHandles(true);
  EXPECT_EQ(g_handleWidth, 6);  // MulDiv(63, 96, 1000): 6.048
  EXPECT_EQ(g_handleHeight, 6);
  g_handleSize = saved;
}

TEST_F(PlotViewTest, HandlesFollowTheSelectionAndNest)
{
  AddAreasAndCurves(doc, 3);
  // Works out the handle size from the present setting, since an earlier test may have left a size
  // made from another one.
  InitSelectionHandles(true);
  view.OnSize(0, 200, 200);
  view.ZoomToRect(-600000, -500000, 600000, 500000, false, false, nullptr, nullptr);
  // InvalidateSelection, ShowHandles and HitTestHandle take no view, so the document and view have
  // to be made current for them.
  CurrentDocScope scope(&doc, &view);
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  // Flags are written directly on the objects, which the list does not notice. MarkSelectionStale
  // must follow, and then InvalidateSelection to bring the handles up to date.
  for (POSITION p = list->GetHeadPosition(); p;) list->GetNextObject(p)->m_flags &= ~DOF_SELECTED;
  list->MarkSelectionStale();
  InvalidateSelection(nullptr);
  EXPECT_EQ(view.Handles().count, 0);  // nothing selected
  POSITION pos = list->GetHeadPosition();
  DisplayObject* first = list->GetNextObject(pos);
  first->m_flags |= DOF_SELECTED;
  list->MarkSelectionStale();
  InvalidateSelection(nullptr);
  ASSERT_EQ(view.Handles().count, 8);
  RECT r = first->m_bounds;
  view.LogicalToDevice(&r);
  // A handle touches the rectangle it is computed from, so the one-pixel gap shows that the
  // object's device bounds were first widened by a pixel.
  EXPECT_EQ(view.Handles().rects[0].right, r.left - 1);
  EXPECT_EQ(view.Handles().rects[4].top, r.bottom + 1);
  EXPECT_EQ(HitTestHandle(POINT{view.Handles().rects[5].left, view.Handles().rects[5].top}), 5);

  // Nesting: shown twice, hidden once: still visible.
  EXPECT_TRUE(ShowHandles(true));
  EXPECT_TRUE(ShowHandles(true));
  EXPECT_TRUE(ShowHandles(false));
  // The shown state is a count: two shows and one hide leave 1.
  EXPECT_EQ(view.Handles().shown, 1);
  // Cleared so that the region checked below can come from the last hide alone.
  view.ClearWindowUpdate();
  EXPECT_TRUE(ShowHandles(false));
  EXPECT_EQ(view.Handles().shown, 0);
  // Hiding invalidates what the handles cover.
  EXPECT_TRUE(view.GetWindowUpdateRegion().Contains(view.Handles().rects[0].left, view.Handles().rects[0].top));

  // Drawn over the picture on paint while shown.
  ShowHandles(true);
  CDibGDC screen(200, 200, 32);
  view.PaintInto(screen.GetAssociatedDC(), nullptr);
  const RECT& h = view.Handles().rects[0];
  // Two pixels in from the corner is the green filling; the corner pixel itself belongs to the
  // black border.
  EXPECT_EQ(screen.GetDibPixel(h.left + 2, h.top + 2), RGB(0, 255, 0));
  EXPECT_EQ(screen.GetDibPixel(h.left, h.top), RGB(0, 0, 0));
  {
    // Takes the count from 1 to 0 for the length of the block and gives it back on leaving.
    CHideHandles hide;
    EXPECT_EQ(view.Handles().shown, 0);
  }
  EXPECT_EQ(view.Handles().shown, 1);
  ShowHandles(false);
}

// --- Activation and frames -----------------------------------------------------

TEST_F(PlotViewTest, ActivationKeepsTheActiveViewAndTheHandles)
{
  view.OnSize(0, 100, 100);
  view.OnActivateView(TRUE, &view, nullptr);
  EXPECT_EQ(g_app.m_pActiveView, &view);
  EXPECT_EQ(g_app.m_activeViewKind, 2);
  EXPECT_EQ(view.Handles().shown, 1);
  // Activating the active view again changes nothing.
  view.OnActivateView(TRUE, &view, nullptr);
  // A second count here would leave the handles shown after the single deactivation below.
  EXPECT_EQ(view.Handles().shown, 1);
  view.OnActivateView(FALSE, nullptr, &view);
  EXPECT_EQ(g_app.m_pActiveView, nullptr);
  EXPECT_EQ(g_app.m_activeViewKind, 0);
  EXPECT_EQ(view.Handles().shown, 0);
}

TEST_F(PlotViewTest, LeavingTheMapViewsClearsTheStatusPanes)
{
  CMapStatusBar bar;
  bar.SetupPanes();
  SetMapStatusBar(&bar);
  doc.GetActiveLayer()->SetName("Counties");
  // A map view becomes active: its document fills the panes.
  view.OnViewActivated(0, reinterpret_cast<LPARAM>(&view));
  EXPECT_EQ(std::string(bar.GetPaneText(3)), "Counties");
  EXPECT_FALSE(std::string(bar.GetPaneText(0)).empty());
  // A worksheet view becomes active after it: the panes are cleared.
  CView worksheet;
  view.OnViewActivated(reinterpret_cast<WPARAM>(&view), reinterpret_cast<LPARAM>(&worksheet));
  for (int pane = 0; pane < 4; ++pane) EXPECT_EQ(std::string(bar.GetPaneText(pane)), "") << pane;
  // Between two views of other kinds nothing happens.
  bar.SetPaneTextNow(1, "kept");
  view.OnViewActivated(reinterpret_cast<WPARAM>(&worksheet), 0);
  EXPECT_EQ(std::string(bar.GetPaneText(1)), "kept");
  // The bar is a local, so the global pointer to it must be dropped before it goes out of scope.
  SetMapStatusBar(nullptr);
}

// What the view asks of the main frame, as calls in order.
class FakeFrameServices : public CFrameServices {
 public:
  void ShowPaneContents(bool show) override { calls.push_back(show ? "show" : "hide"); }
  void UpdatePanesForDocument(CDocument* doc) override
  {
    calls.push_back("update");
    // Kept to compare which document was passed; it is not used otherwise.
    updated = doc;
  }
  void ClearMapPanes() override { calls.push_back("clear"); }
  // Logged although no test expects it: the tests compare whole call lists, so a stray call makes
  // them fail.
  void RefreshPanes(bool, int) override { calls.push_back("refresh"); }
  void UpdatePanesForSelection() override { calls.push_back("selection"); }
  void ShowMapContextMenu(CWnd*, POINT) override { calls.push_back("menu"); }
  std::vector<std::string> calls;
  CDocument* updated = nullptr;
};

// Adds a recording frame and a status bar to the attached view. TearDown takes both away before it
// deactivates the view, so that late calls do not reach them.
class PlotViewFrameTest : public PlotViewTest {
 protected:
  void SetUp() override
  {
    PlotViewTest::SetUp();
    old = SetFrameServices(&frame);
    ASSERT_TRUE(bar.SetupPanes());
    SetMapStatusBar(&bar);
  }
  void TearDown() override
  {
    SetMapStatusBar(nullptr);
    SetFrameServices(old);
    // Some tests end with the view still active; without this g_app would keep a pointer to a
    // destroyed view.
    if (g_app.m_pActiveView == &view) view.OnActivateView(FALSE, nullptr, &view);
    PlotViewTest::TearDown();
  }
  FakeFrameServices frame;
  CFrameServices* old = nullptr;
  CMapStatusBar bar;
};

TEST_F(PlotViewFrameTest, ActivationShowsThePanesOnceAndHandsOverThePageUnits)
{
  doc.SetPageUnits(PU_CENTIMETRES);
  // Set to differ from the document's units, so that the handover on activation can be seen.
  vkc::SetPageUnits(PU_INCHES);
  view.OnActivateView(TRUE, &view, nullptr);
  EXPECT_EQ(frame.calls, std::vector<std::string>({"show"}));
  EXPECT_EQ(vkc::GetPageUnits(), PU_CENTIMETRES);
  // Activating the active view again changes nothing.
  vkc::SetPageUnits(PU_INCHES);
  view.OnActivateView(TRUE, &view, nullptr);
  EXPECT_EQ(frame.calls.size(), 1u);
  // Still inches, so the repeated activation did not write the units again.
  EXPECT_EQ(vkc::GetPageUnits(), PU_INCHES);
  EXPECT_EQ(view.Handles().shown, 1);
  // Deactivation asks nothing of the frame.
  view.OnActivateView(FALSE, nullptr, &view);
  EXPECT_EQ(frame.calls.size(), 1u);
  // Without a main frame activation works alike.
  SetFrameServices(nullptr);
  view.OnActivateView(TRUE, &view, nullptr);
  EXPECT_EQ(g_app.m_pActiveView, &view);
}

TEST_F(PlotViewFrameTest, ViewActivatedMessageCases)
{
  doc.GetActiveLayer()->SetName("Rivers");
  CView worksheet;
  struct Case {
    const char* name;
    CView* deactivated;
    CView* activated;
    std::vector<std::string> calls;
    bool panesCleared;
  } cases[] = {
      {"to a map view", &worksheet, &view, {"update"}, false},
      {"from a map view to a worksheet", &view, &worksheet, {"hide", "clear"}, true},
      {"from a map view to nothing", &view, nullptr, {"hide", "clear"}, true},
      {"between views of other kinds", &worksheet, nullptr, {}, false},
      {"from nothing to nothing", nullptr, nullptr, {}, false},
  };
  for (const Case& c : cases) {
    frame.calls.clear();
    frame.updated = nullptr;
    // Marks the panes, so that untouched panes can be told from cleared ones.
    for (int pane = 0; pane < 4; ++pane) bar.SetPaneTextNow(pane, "old");
    EXPECT_EQ(view.OnViewActivated(reinterpret_cast<WPARAM>(c.deactivated), reinterpret_cast<LPARAM>(c.activated)), 0)
        << c.name;
    EXPECT_EQ(frame.calls, c.calls) << c.name;
    if (c.activated == &view) {
      EXPECT_EQ(frame.updated, &doc) << c.name;
      // The fake frame just records the update, so these texts were put into the bar by the view's
      // side.
      EXPECT_EQ(std::string(bar.GetPaneText(3)), "Rivers") << c.name;
      EXPECT_EQ(std::string(bar.GetPaneText(0)), "Nothing Selected") << c.name;
    }
    // Panes are either emptied or still marked; the map view case is left out here because its
    // texts were checked above.
    for (int pane = 0; pane < 4; ++pane) {
      const std::string text(bar.GetPaneText(pane));
      if (c.panesCleared)
        EXPECT_EQ(text, "") << c.name << " pane " << pane;
      else if (c.activated != &view) {
        EXPECT_EQ(text, "old") << c.name << " pane " << pane;
      }
    }
  }
}

TEST_F(PlotViewFrameTest, MouseMovesAreTrackedOnlyInTheActiveView)
{
  view.OnSize(0, 200, 200);
  bar.SetPaneTextNow(1, "");
  // The view is not active yet, so the move must leave the position pane empty.
  view.OnMouseMove(0, POINT{40, 50});
  EXPECT_EQ(std::string(bar.GetPaneText(1)), "");
  view.OnActivateView(TRUE, &view, nullptr);
  view.OnMouseMove(0, POINT{40, 50});
  EXPECT_NE(std::string(bar.GetPaneText(1)), "");
}

TEST(MapFrame, FirstChildOpensMaximizedWhenMaxViewIsSet)
{
  g_app.m_maxView.Set(true);
  LXMDIChildWnd child;
  // With -1 the caller names no show command and the setting decides; an explicit SW_SHOW wins
  // over it. With the setting off, -1 is passed on unchanged.
  child.ActivateFrame(-1);
  EXPECT_EQ(child.GetLastShowCommand(), SW_SHOWMAXIMIZED);
  child.ActivateFrame(SW_SHOW);
  EXPECT_EQ(child.GetLastShowCommand(), SW_SHOW);
  g_app.m_maxView.Set(false);
  child.ActivateFrame(-1);
  EXPECT_EQ(child.GetLastShowCommand(), -1);
}

TEST_F(PlotViewTest, FrameGivesItsRulersToTheViewAndLaysThemOut)
{
  CPlotFrame frame;
  frame.SetPlotView(&view);
  view.m_showFlags = SHOW_RULERS;
  frame.ActivateFrame(SW_SHOW);
  EXPECT_TRUE(view.m_rulersShown);
  EXPECT_EQ(frame.HorizontalRuler().GetView(), &view);
  EXPECT_EQ(frame.HorizontalRuler().GetOrigin(), doc.GetPageRect().left);
  frame.LayoutRulers(0, 500, 400);
  // Shown rulers take 20 pixels off the left of the view; once hidden, the view gets the full
  // width from 0 to 500 again.
  EXPECT_EQ(frame.GetLayout().view.left, 20);
  EXPECT_EQ(frame.GetLayout().hRuler.bottom, 22);
  view.ShowRulers(false);
  frame.LayoutRulers(0, 500, 400);
  EXPECT_EQ(frame.GetLayout().view.left, 0);
  EXPECT_EQ(frame.GetLayout().view.right, 500);
  // The frame is a local and ends before the view, so the view must not keep its rulers.
  view.SetRulers(nullptr, nullptr);
}

TEST_F(PlotViewTest, TrackMouseShowsThePositionAndMovesTheRulerMarks)
{
  CMapStatusBar bar;
  bar.SetupPanes();
  SetMapStatusBar(&bar);
  CRulerWnd h(true), v(false);
  view.SetRulers(&h, &v);
  view.OnSize(0, 200, 200);
  view.ShowRulers(true);
  view.TrackMouse(50, 60);
  // The expected marks come from the same device-to-logical conversion, since the rulers work in
  // logical units.
  POINT p{50, 60};
  view.DeviceToLogical(&p, 1);
  EXPECT_EQ(h.GetMark(), p.x);
  EXPECT_EQ(v.GetMark(), p.y);
  EXPECT_FALSE(std::string(bar.GetPaneText(1)).empty());
  // A ruler that does not show the position keeps its mark.
  v.SetShowPosition(false);
  view.TrackMouse(80, 90);
  // The vertical mark is now kNoRulerMark, not the earlier p.y, while the horizontal one has moved
  // on with x from 50 to 80.
  EXPECT_EQ(v.GetMark(), kNoRulerMark);
  EXPECT_NE(h.GetMark(), p.x);
  view.ShowRulers(false);
  view.SetRulers(nullptr, nullptr);
  SetMapStatusBar(nullptr);
}
}  // namespace
