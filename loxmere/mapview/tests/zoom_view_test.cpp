/*
 * Drives a zooming, scrolling view without a window and checks the numbers it computes. Tests
 * either plant a mapping directly, to check the conversions by themselves, or call OnSize first
 * and then zoom or scroll, because an empty client rectangle makes ZoomTo refuse. The mapping
 * under test is device = logical * scale * zoom + origin, with limits that keep the window inside
 * the page space. Results are read back from the view, from the status bar that the fixture
 * installs as a global, and, for inset mode, from globals that a hook hands to the view.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "mapview/StatusBar.h"
#include "mapview/ZoomView.h"
#include "core/Globals.h"
#include "mapview/tests/TestSupport.h"
#include "view/DrawingContexts.h"

namespace {
// A namespace-scope initializer runs before main starts the tests, so the registry switch is made
// before a fixture or view is constructed.
const bool kRegistry = mapview_test::UsePrivateRegistry();

// A view without a window whose mapping the tests set directly.
class TestZoomView : public CZoomView {
 public:
  // Writes the mapping fields without going through ZoomTo, so no limit adjusts them and the
  // expected values can be worked out by hand.
  void SetMapping(double scaleX, double scaleY, double zoom, POINT origin)
  {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_zoom = zoom;
    m_origin = origin;
  }
  int beforeZoomCalls = 0;
  // Counts the calls with code 0 and ignores other codes, so the count follows one kind of
  // notification.
  void OnBeforeZoom(int code, void*, bool) override
  {
    if (code == 0) ++beforeZoomCalls;
  }
};

class ZoomViewTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    bar.SetupPanes();
    // The global keeps a pointer to a member of this fixture. TearDown has to clear it, since the
    // fixture is destroyed after each test and the pointer would dangle.
    SetMapStatusBar(&bar);
  }
  void TearDown() override { SetMapStatusBar(nullptr); }
  CMapStatusBar bar;
};

// Both expected results start from the same input point; they are two separate conversions, not a
// round trip. In the first row the inverse gives (3 - 10) / 0.5 = -14 and (2 + 20) / 0.25 = 88.
struct ConversionCase {
  double scaleX, scaleY, zoom;
  POINT origin;
  POINT in;
  POINT toDevice;   // LogicalToDevice(in)
  POINT toLogical;  // DeviceToLogical(in)
};

TEST_F(ZoomViewTest, ConversionsRoundHalfAwayFromZero)
{
  const ConversionCase cases[] = {
      // scale 0.5 / 0.25 and zoom 1: 3 * 0.5 + 10 = 11.5 -> 12; 2 * 0.25 - 20 = -19.5 -> -20
      {0.5, 0.25, 1.0, {10, -20}, {3, 2}, {12, -20}, {-14, 88}},
      // -1.5 + 10 = 8.5 -> 9; -0.5 - 20 = -20.5 -> -21
      {0.5, 0.25, 1.0, {10, -20}, {-3, -2}, {9, -21}, {-26, 72}},
      {0.5, 0.25, 1.0, {10, -20}, {-41, 0}, {-11, -20}, {-102, 80}},
      // zoom 4: factor 1 / (0.5 * 4) = 0.5: (13 - 10) * 0.5 = 1.5 -> 2, (7 - 10) * 0.5 = -1.5 -> -2
      {0.5, 0.5, 4.0, {10, 10}, {13, 7}, {36, 24}, {2, -2}},
      {0.5, 0.5, 4.0, {10, 10}, {10, 10}, {30, 30}, {0, 0}},
      // saturation at the int range
      {1e-6, 1e-6, 1.0, {0, 0}, {INT_MAX, INT_MIN}, {2147, -2147}, {INT_MAX, INT_MIN}},
  };
  for (const ConversionCase& c : cases) {
    TestZoomView v;
    v.SetMapping(c.scaleX, c.scaleY, c.zoom, c.origin);
    POINT p = c.in;
    v.LogicalToDevice(&p, 1);
    EXPECT_EQ(p.x, c.toDevice.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.toDevice.y) << c.in.x << "," << c.in.y;
    // The conversions overwrite their argument, so the input is loaded again; otherwise the
    // inverse would run on the device result.
    p = c.in;
    v.DeviceToLogical(&p, 1);
    EXPECT_EQ(p.x, c.toLogical.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.toLogical.y) << c.in.x << "," << c.in.y;
  }
}

TEST_F(ZoomViewTest, SizeAndDoubleConversions)
{
  TestZoomView v;
  // The origin is not zero on purpose: sizes must ignore it while points must include it. The
  // factors are 0.5 * 2 = 1 for x and 0.25 * 2 = 0.5 for y.
  v.SetMapping(0.5, 0.25, 2.0, POINT{7, -3});
  SIZE s[2] = {{3, 6}, {-3, -6}};
  v.LogicalToDeviceSize(s, 2);  // 3 * 1.0 = 3, 6 * 0.5 = 3
  EXPECT_EQ(s[0].cx, 3);
  EXPECT_EQ(s[0].cy, 3);
  EXPECT_EQ(s[1].cx, -3);
  EXPECT_EQ(s[1].cy, -3);
  SIZE d[1] = {{3, 3}};
  v.DeviceToLogicalSize(d, 1);
  EXPECT_EQ(d[0].cx, 3);
  EXPECT_EQ(d[0].cy, 6);
  // The double versions do not round: y becomes -2.5 * 0.5 - 3 = -4.25, and the inverse recovers
  // -2.5 exactly.
  GPOINT g[2] = {{1.25, -2.5}, {0, 0}};
  v.LogicalToDeviceD(g, 2);
  EXPECT_DOUBLE_EQ(g[0].x, 1.25 + 7);
  EXPECT_DOUBLE_EQ(g[0].y, -2.5 * 0.5 - 3);
  EXPECT_DOUBLE_EQ(g[1].x, 7);
  v.DeviceToLogicalD(g, 2);
  EXPECT_DOUBLE_EQ(g[0].x, 1.25);
  EXPECT_DOUBLE_EQ(g[0].y, -2.5);
  GPOINT sz{4, 4};
  v.LogicalToDeviceSizeD(&sz, 1);
  EXPECT_DOUBLE_EQ(sz.x, 4);
  EXPECT_DOUBLE_EQ(sz.y, 2);
  v.DeviceToLogicalSizeD(&sz, 1);
  EXPECT_DOUBLE_EQ(sz.y, 4);
}

TEST_F(ZoomViewTest, ScalesComeFromScreenResolutionAndLogicalUnits)
{
  CZoomView v;
  EXPECT_DOUBLE_EQ(v.GetScaleX(), static_cast<double>(g_screenDpiX) / g_logPerInch);
  EXPECT_EQ(v.GetSpan(), g_logSpaceMax - g_logSpaceMin);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  // At this zoom the factor scale * zoom is 1, so one logical unit covers one pixel.
  EXPECT_DOUBLE_EQ(v.GetMaxZoom(), 1.0 / v.GetScaleX());
}

TEST_F(ZoomViewTest, ZoomingInStopsAtMaximumWithMessage)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  double z = v.GetZoom();
  // With 96 dpi and 1000000 units per inch the maximum is about 10417. Doubling from 1 passes it
  // at the 14th step (16384), so the later rounds press against the limit.
  for (int i = 0; i < 40; ++i) {
    POINT o = v.GetOrigin();
    z = v.GetZoom() * 2;
    v.ZoomTo(o.x, o.y, z, false, 1, nullptr, nullptr, nullptr);
  }
  EXPECT_DOUBLE_EQ(v.GetZoom(), v.GetMaxZoom());
  EXPECT_EQ(std::string(bar.GetPaneText(0)), "At maximum zoom");
  EXPECT_NE(bar.GetTimedMessageTimer(), 0u);
  // The timer restores the default text.
  bar.SetDefaultText("Nothing Selected");
  // Passing the pending timer's own id takes the place of the timer firing, as no message loop
  // runs here. The default text must be set before this call, because the handler puts it into the
  // pane.
  bar.OnTimedMessageTimer(bar.GetTimedMessageTimer());
  EXPECT_EQ(std::string(bar.GetPaneText(0)), "Nothing Selected");
}

TEST_F(ZoomViewTest, ZoomingOutStopsWhereThePageSpaceJustCoversTheWindow)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  for (int i = 0; i < 40; ++i) {
    POINT o = v.GetOrigin();
    v.ZoomTo(o.x, o.y, v.GetZoom() / 2, false, 1, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(std::string(bar.GetPaneText(0)), "At minimum zoom");
  // Width is the limiting axis (400 > 300): the space is exactly 400 wide.
  const double minZoom = 400.0 / (v.GetSpan() * v.GetScaleX());
  // The tolerance is relative to the expected value, since the minimum zoom is a very small
  // number.
  EXPECT_NEAR(v.GetZoom(), minZoom, minZoom * 1e-12);
  RECT space{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  v.LogicalToDevice(&space);
  EXPECT_LE(space.left, 0);
  // 399 is the last pixel column of a window 400 wide, so the right edge may round to it without
  // exposing anything beyond the page.
  EXPECT_GE(space.right, 399);
}

TEST_F(ZoomViewTest, NothingOutsideThePageLimitsIsEverVisible)
{
  struct Request {
    int ox, oy;
    double zoom;
  };
  const Request requests[] = {
      {0, 0, 1.0},        {5000000, 5000000, 1.0}, {-50000, 30000, 1.0}, {100000, -100000, 0.5},
      {0, 0, 1e-9},       {INT_MAX / 2, 0, 3.0},   {-INT_MAX / 2, INT_MAX / 2, 10.0},
      {12345, 678, 1e-4},
  };
  for (const Request& r : requests) {
    // A new view for each request keeps one clamped result from influencing the next.
    TestZoomView v;
    v.OnSize(0, 640, 480);
    v.ZoomTo(r.ox, r.oy, r.zoom, false, 1, nullptr, nullptr, nullptr);
    RECT space{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    v.LogicalToDevice(&space);
    EXPECT_LE(space.left, 0) << r.ox << " " << r.zoom;
    EXPECT_LE(space.top, 0) << r.oy << " " << r.zoom;
    EXPECT_GE(space.right, 639) << r.ox << " " << r.zoom;
    EXPECT_GE(space.bottom, 479) << r.oy << " " << r.zoom;
    // The scroll position is the distance from the space's edge.
    EXPECT_EQ(v.GetScrollPosition(0), -space.left);
    EXPECT_EQ(v.GetScrollPosition(1), -space.top);
    // The scroll total is in pixels and the span in logical units. A pixel never covers less than
    // one unit at the maximum zoom, so the total cannot exceed the span.
    EXPECT_LE(v.HorzBar().total, v.GetSpan());
  }
}

TEST_F(ZoomViewTest, ZoomToAnswersWhetherSomethingChangedAndCallsTheHook)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  // Sizing the view may already have called the hook, so the test compares against this starting
  // count.
  const int before = v.beforeZoomCalls;
  POINT o = v.GetOrigin();
  EXPECT_FALSE(v.ZoomTo(o.x, o.y, v.GetZoom(), false, 1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(v.ZoomTo(o.x - 10, o.y, v.GetZoom(), false, 1, nullptr, nullptr, nullptr));
  // Two calls are expected although the first request changed nothing: the hook runs before the
  // view finds out whether there is a change.
  EXPECT_EQ(v.beforeZoomCalls, before + 2);
}

TEST_F(ZoomViewTest, EmptyTargetStoresNothing)
{
  TestZoomView v;  // no size yet: empty client rectangle
  EXPECT_FALSE(v.ZoomTo(100, 100, 0.5, false, 1, nullptr, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  EXPECT_EQ(v.GetOrigin().x, 0);
}

TEST_F(ZoomViewTest, ZoomToRectFitsAndIgnoresDegenerateRectangles)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  const double z0 = v.GetZoom();
  // Zero width, zero height and reversed corners are each refused, and the zoom checked below must
  // still be the starting one.
  EXPECT_FALSE(v.ZoomToRect(10, 10, 10, 500, false, false, nullptr, nullptr));
  EXPECT_FALSE(v.ZoomToRect(10, 10, 500, 10, false, false, nullptr, nullptr));
  EXPECT_FALSE(v.ZoomToRect(500, 500, 10, 10, false, false, nullptr, nullptr));
  // the extent of a layer with nothing in it
  RECT none;
  RectSetEmpty(&none);
  EXPECT_FALSE(v.ZoomToRect(none.left, none.top, none.right, none.bottom, false, false, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(v.GetZoom(), z0);

  // One inch square: 400 x 300 pixels, so the height limits: 300 / 96 per inch.
  EXPECT_TRUE(v.ZoomToRect(0, 0, 1000000, 1000000, false, false, nullptr, nullptr));
  // At zoom 1 the square is 96 pixels wide. Fitting the width would allow 400 / 96 = 4.17, but the
  // height allows 3.125, and the smaller value wins.
  EXPECT_NEAR(v.GetZoom(), 300.0 / 96.0, 1e-9);
  POINT c{500000, 500000};
  v.LogicalToDevice(&c, 1);
  EXPECT_NEAR(c.x, 200, 1);
  EXPECT_NEAR(c.y, 150, 1);
}

TEST_F(ZoomViewTest, ZoomMarginInDeviceAndLogicalUnits)
{
  TestZoomView v;
  RECT r{0, 0, 400, 300};
  v.ApplyZoomMargin(false, &r, false);  // 100 thousandths at 96 dpi: MulDiv(100, 96, 1000) = 10
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 390);
  RECT h{0, 0, 400, 300};
  // With the first argument true the margin is half as large: 5 pixels instead of 10.
  v.ApplyZoomMargin(true, &h, false);
  EXPECT_EQ(h.top, 5);
  RECT l{0, 0, 1000000, 1000000};
  v.ApplyZoomMargin(false, &l, true);
  // In logical units the same 100 thousandths of an inch are 100000 of the 1000000 units per inch,
  // with no dpi involved.
  EXPECT_EQ(l.left, 100000);
}

TEST_F(ZoomViewTest, ActualSizePutsThePointAtTheTopLeft)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ShowAtActualSize(-2000000, -1000000);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  // At 96 dpi the point lies at -2000000 * 0.000096 = -192 and -96 pixels before the origin is
  // added, so the origin has to become (192, 96).
  POINT p{-2000000, -1000000};
  v.LogicalToDevice(&p, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(ZoomViewTest, ScrollingStopsAtTheEndsAndHonoursDisabledBars)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ZoomTo(0, 0, 1.0, false, 1, nullptr, nullptr, nullptr);
  const POINT o = v.GetOrigin();
  const int pos = v.GetScrollPosition(0);
  EXPECT_TRUE(v.OnScrollBy(SIZE{25, 0}, TRUE));
  EXPECT_EQ(v.GetScrollPosition(0), pos + 25);
  // Scroll position and origin move in opposite directions by the same amount, so their sum stays
  // constant.
  EXPECT_EQ(v.GetOrigin().x, o.x - 25);
  // Past the start: stops at 0.
  EXPECT_TRUE(v.OnScrollBy(SIZE{INT_MIN / 2, 0}, TRUE));
  EXPECT_EQ(v.GetScrollPosition(0), 0);
  EXPECT_FALSE(v.OnScrollBy(SIZE{-5, 0}, TRUE));
  // Past the end: the scroll limit.
  v.OnScroll(ZSB_BOTTOM | (0xFF << 8), 0, TRUE);
  EXPECT_EQ(v.GetScrollPosition(0), v.HorzBar().Limit());
  EXPECT_FALSE(v.OnScrollBy(SIZE{5, 0}, TRUE));
  // A bar that is absent keeps its axis.
  v.VertBar().present = false;
  const int vpos = v.GetScrollPosition(1);
  EXPECT_FALSE(v.OnScrollBy(SIZE{0, 40}, TRUE));
  EXPECT_EQ(v.GetScrollPosition(1), vpos);
}

TEST_F(ZoomViewTest, ScrollCodesMoveByLinesPagesAndThumb)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ZoomTo(0, 0, 10.0, false, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(v.GetLineStep().cx, 40);   // 10 % of 400
  EXPECT_EQ(v.GetPageStep().cy, 270);  // 90 % of 300
  const int p0 = v.GetScrollPosition(0);
  v.OnHScroll(ZSB_LINEDOWN, 0);
  EXPECT_EQ(v.GetScrollPosition(0), p0 + 40);
  v.OnHScroll(ZSB_PAGEUP, 0);
  // A page is 90 % of the 400 pixel width, so paging up takes back 360.
  EXPECT_EQ(v.GetScrollPosition(0), p0 + 40 - 360);
  // Thumb tracking uses the 32-bit track position, beyond 16 bits.
  v.SetTrackPosition(0, 100000);
  // The position argument 0x1234 differs from the stored track position on purpose: the result
  // must be the stored 100000.
  v.OnHScroll(ZSB_THUMBTRACK, 0x1234);
  EXPECT_EQ(v.GetScrollPosition(0), 100000);
  v.OnHScroll(ZSB_ENDSCROLL, 0);
  EXPECT_EQ(v.GetScrollPosition(0), 100000);
  v.OnVScroll(ZSB_TOP, 0);
  EXPECT_EQ(v.GetScrollPosition(1), 0);
}

TEST_F(ZoomViewTest, ScrollLineAtEdgeKeepsThePagePosition)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ZoomTo(0, 0, 1.0, false, 1, nullptr, nullptr, nullptr);
  POINT inside{200, 150};
  EXPECT_EQ(v.ScrollLineAtEdge(&inside, false), 0);
  POINT left{0, 150};
  // A copy is converted because the device point itself is needed for the scroll call below.
  POINT logical = left;
  v.DeviceToLogical(&logical, 1);
  const int pos = v.GetScrollPosition(0);
  EXPECT_EQ(v.ScrollLineAtEdge(&left, false), 1);
  EXPECT_EQ(v.GetScrollPosition(0), pos - 40);
  // The call also moves the point it is given, by the 40 pixels the content shifted, so that it
  // stays over the same spot on the page.
  POINT back = left;
  v.DeviceToLogical(&back, 1);
  // One pixel at zoom 1 spans 1 / scale logical units, which is the rounding error allowed here.
  EXPECT_NEAR(back.x, logical.x, 1.0 / v.GetScaleX());
  POINT bottom{200, 299};
  EXPECT_EQ(v.ScrollLineAtEdge(&bottom, false), 2);
}

TEST_F(ZoomViewTest, ResizeKeepsZoomUnlessBelowTheMinimum)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ZoomTo(0, 0, 0.1, false, 1, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 0.1);
  v.OnSize(0, 500, 350);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 0.1);
  // At the minimum for 400 pixels, a window ten times wider raises the zoom.
  v.OnSize(0, 400, 300);
  v.ZoomTo(v.GetOrigin().x, v.GetOrigin().y, 1e-9, false, 1, nullptr, nullptr, nullptr);
  const double z2 = v.GetZoom();
  EXPECT_NEAR(z2, 400.0 / (v.GetSpan() * v.GetScaleX()), 1e-12);
  // The minimum zoom is proportional to the limiting width, so 4000 pixels instead of 400 need ten
  // times the zoom.
  v.OnSize(0, 4000, 350);
  EXPECT_NEAR(v.GetZoom(), z2 * 10, z2 * 1e-9);
}

TEST(DevicePointBuffer, InlineUpToFiftyPoints)
{
  TestZoomView v;
  v.SetMapping(0.5, 0.5, 1.0, POINT{1, 2});
  POINT pts[51];
  // Point i maps to (i + 1, 2 * i + 2), for example point 49, (98, 196), to (50, 100).
  for (int i = 0; i < 51; ++i) pts[i] = POINT{2 * i, 4 * i};
  CDevicePointBuffer small(&v, pts, 50);
  EXPECT_FALSE(small.OnHeap());
  EXPECT_EQ(small.Points()[49].x, 50);
  EXPECT_EQ(small.Points()[49].y, 100);
  CDevicePointBuffer large(&v, pts, 51);
  EXPECT_TRUE(large.OnHeap());
  EXPECT_EQ(large.Points()[50].x, 51);
  // A rectangle is held as its two corners; the second, (10, 20), maps to (6, 12).
  CDevicePointBuffer rect(&v, RECT{0, 0, 10, 20});
  EXPECT_EQ(rect.Count(), 2);
  EXPECT_EQ(rect.Points()[1].y, 12);
  // The source points are not changed.
  EXPECT_EQ(pts[50].x, 100);
}

// Inset mode: the active inset's zoom, origin and transform change.
double g_insetZoom = 1.0;
POINT g_insetOrigin{0, 0};
CAffine2D g_insetTransform;
// The hook is a plain function that returns addresses, so the inset's state lives in globals and
// the view writes its results straight into them.
bool TestInset(ZoomInsetState* out)
{
  out->zoom = &g_insetZoom;
  out->origin = &g_insetOrigin;
  out->frame = RECT{-1000000, -1000000, 1000000, 1000000};
  out->transform = &g_insetTransform;
  return true;
}

TEST_F(ZoomViewTest, InsetModeChangesTheInsetAndItsTransform)
{
  TestZoomView v;
  v.OnSize(0, 400, 300);
  v.ZoomTo(0, 0, 1e-3 * 1000, false, 1, nullptr, nullptr, nullptr);
  const double viewZoom = v.GetZoom();
  const POINT viewOrigin = v.GetOrigin();
  g_insetZoom = 1.0;
  g_insetOrigin = POINT{0, 0};
  g_insetTransform.SetIdentity();
  ActiveInsetHook old = SetActiveInsetHook(TestInset);
  const double scale = 1.0;
  // This is a copy by value: the view changes the global transform during the call, while the
  // starting transform must stay as it was.
  const CAffine2D before = g_insetTransform;
  const POINT point{0, 0};
  EXPECT_TRUE(v.ZoomTo(5, 5, 2.0, true, 1, &point, &scale, &before));
  // The hook is global, so it is put back at once to keep later tests out of inset mode.
  SetActiveInsetHook(old);
  EXPECT_DOUBLE_EQ(v.GetZoom(), viewZoom);
  EXPECT_EQ(v.GetOrigin().x, viewOrigin.x);
  EXPECT_DOUBLE_EQ(g_insetZoom, 2.0);
  // Mode 1 zooms about the frame's centre (0, 0) by the ratio 2 / 1.
  EXPECT_DOUBLE_EQ(g_insetTransform.m11, 2.0);
  EXPECT_DOUBLE_EQ(g_insetTransform.dx, 0.0);
}
}  // namespace
