// Drawing areas and curves by line capture in a map window, and measuring.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "base/Geometry.h"
#include "core/Globals.h"
#include "objects/DL_Text.h"
#include "objects/DL_Area.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "objects/DL_Curve.h"
#include "testsupport/MessageFixture.h"
#include "tools/DrawingTools.h"
#include "tools/LineCapture.h"
#include "tools/ToolFeedback.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
// Adds a recording message interface to the map window, so a tool that reports a problem leaves an
// entry in ui.dialogs for the test to look at.
class DrawingToolsTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    // The interface in use before is kept and put back in TearDown, because ui is a member of the
    // fixture and is gone once the test object is destroyed.
    previousUi = SetMessageUi(&ui);
  }
  void TearDown() override
  {
    SetMessageUi(previousUi);
    MapWindowTest::TearDown();
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  int TopId() { return doc->GetCurrentTool()->GetToolId(); }
  // Clicks the device points, the last one a double click.
  void ClickLine(const std::vector<POINT>& pts, unsigned modifiers = 0)
  {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      // The pointer is moved to each point before the click, as a real mouse would do, so the tool
      // has seen the position when the button goes down.
      lxtest::MouseMove(&view, pts[i], 0, modifiers);
      lxtest::Click(&view, pts[i], lxtest::kLeft, modifiers);
    }
    // The list must hold at least one point, since back() is taken without a check. A list of one
    // becomes a lone double click.
    lxtest::MouseMove(&view, pts.back(), 0, modifiers);
    lxtest::DoubleClick(&view, pts.back(), lxtest::kLeft, modifiers);
  }
  // Converts in doubles and keeps the fraction that Page() of the base class loses by working on
  // whole POINTs. That is what allows tolerances as small as 1e-6 in the comparisons.
  GPOINT PageD(POINT p)
  {
    GPOINT g{double(p.x), double(p.y)};
    view.DeviceToLogicalD(&g, 1);
    return g;
  }
  lxtest::RecordingUi ui;
  IMessageUi* previousUi = nullptr;
};

TEST_F(DrawingToolsTest, AnAreaByClicksHasItsVerticesAtTheClickedPagePoints)
{
  Command(1051);
  ASSERT_EQ(TopId(), TOOL_AREA);
  const std::vector<POINT> pts{{50, 50}, {150, 60}, {120, 160}};
  ClickLine(pts);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* area = dynamic_cast<DL_Area*>(At(0));
  ASSERT_NE(area, nullptr);
  GPOINT* v = nullptr;
  const int n = area->GetVertices(&v);
  ASSERT_EQ(n, 4);  // closed
  // The three expected corners are kept without a closing copy. Swapping the first and the third
  // reverses a triangle, as the middle one stays where it is.
  std::vector<GPOINT> expected{PageD(pts[0]), PageD(pts[1]), PageD(pts[2])};
  // stored with a positive ring: the order may be reversed
  if (PolygonSignedArea(expected.data(), 3) < 0) std::swap(expected[0], expected[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v[i].x, expected[static_cast<size_t>(i)].x, 1e-6) << i;
    EXPECT_NEAR(v[i].y, expected[static_cast<size_t>(i)].y, 1e-6) << i;
  }
  EXPECT_EQ(v[3].x, v[0].x);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 1);
}

TEST_F(DrawingToolsTest, ClockwiseAndCounterClockwiseStoreOneOrientation)
{
  Command(1051);
  ClickLine({{50, 50}, {150, 50}, {150, 150}});
  Command(1051);
  // The same triangle clicked in the opposite order. Both stored rings must come out with a
  // positive signed area, so other code need not care which way round the user drew.
  ClickLine({{150, 150}, {150, 50}, {50, 50}});
  ASSERT_EQ(List()->GetCount(), 2);
  GPOINT *a = nullptr, *b = nullptr;
  const int na = At(0)->GetVertices(&a), nb = At(1)->GetVertices(&b);
  EXPECT_GT(PolygonSignedArea(a, na), 0);
  EXPECT_GT(PolygonSignedArea(b, nb), 0);
}

TEST_F(DrawingToolsTest, TwoClicksEncloseNothingAndAreReported)
{
  Command(1051);
  // The second point is the double click that finishes the line, so the tool is left with two
  // corners and no surface.
  ClickLine({{50, 50}, {150, 50}});
  EXPECT_EQ(List()->GetCount(), 0);
  EXPECT_FALSE(ui.dialogs.empty());
}

TEST_F(DrawingToolsTest, EscAfterOneClickCreatesNothingAndEndsTheTool)
{
  Command(1052);
  lxtest::Click(&view, POINT{40, 40});
  // The capture is checked as active before Esc is sent; without that, a click that never started
  // a line would let the test pass.
  EXPECT_TRUE(dynamic_cast<CLineInputTool*>(doc->GetCurrentTool())->Capture().IsActive());
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(List()->GetCount(), 0);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  // The mouse capture must be released along with the tool, or later mouse events would still go
  // to the view.
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(DrawingToolsTest, ACurveByClicksAndEnterAndTheRightButtonTakesAVertexBack)
{
  Command(1052);
  lxtest::Click(&view, POINT{40, 40});
  lxtest::Click(&view, POINT{90, 40});
  lxtest::Click(&view, POINT{90, 90});
  // The position of a right click does not matter: (200, 200) adds no vertex. Three vertices
  // shrink to two, and the last one is then (90, 40).
  lxtest::Click(&view, POINT{200, 200}, lxtest::kRight);  // takes (90, 90) back
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* curve = dynamic_cast<DL_Curve*>(At(0));
  ASSERT_NE(curve, nullptr);
  GPOINT* v = nullptr;
  ASSERT_EQ(curve->GetVertices(&v), 2);
  EXPECT_NEAR(v[1].x, PageD(POINT{90, 40}).x, 1e-6);
}

TEST_F(DrawingToolsTest, AltKeepsTheSegmentsAtMultiplesOf45Degrees)
{
  Command(1052);
  lxtest::Click(&view, POINT{100, 100});
  // From (100, 100) the pointer is 100 across and 40 down, an angle of about 21.8 degrees. That is
  // below 22.5, halfway to the diagonal, so the segment becomes horizontal and keeps the y of its
  // start.
  lxtest::Click(&view, POINT{200, 140}, lxtest::kLeft, lxtest::kAlt);  // shallow: horizontal
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 1);
  GPOINT* v = nullptr;
  ASSERT_EQ(At(0)->GetVertices(&v), 2);
  EXPECT_DOUBLE_EQ(v[1].y, v[0].y);
}

// The nearest of the eight directions changes at 22.5 degrees, a slope of about 0.414: (10, 4) has
// slope 0.4 and goes flat, (10, 5) has 0.5 and goes diagonal. A diagonal takes the shorter of the
// two distances, so (10, 5) gives (5, 5) and not the projection (7.5, 7.5); the signs are kept, as
// (-6, -5) to (-5, -5) shows.
TEST(ConstrainTo45, SnapsToTheNearestDirection)
{
  struct Case {
    GPOINT in, out;
  } cases[] = {
      {{10, 4}, {10, 0}}, {{10, 5}, {5, 5}},   {{1, 3}, {0, 3}},   {{-10, 4}, {-10, 0}},
      {{-6, -5}, {-5, -5}}, {{0, 7}, {0, 7}},  {{10, -30}, {0, -30}},
  };
  for (const Case& c : cases) {
    const GPOINT r = ConstrainTo45(GPOINT{0, 0}, c.in);
    EXPECT_DOUBLE_EQ(r.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_DOUBLE_EQ(r.y, c.out.y) << c.in.x << "," << c.in.y;
  }
}

TEST_F(DrawingToolsTest, CtrlSnapsAClickToTheNearestVertexOfAnObject)
{
  tools_test::AddSquare(List(), 2000, 2000, 1000);
  // Nothing is selected when the line starts, so the snap has to find the vertex on an unselected
  // object.
  List()->DeselectAll(false, false);
  Command(1052);
  // This is 30 and 20 units off the corner at (2000, 2000), about a pixel away on this window. The
  // stored vertex must be the corner exactly, which a click without the snap would not give.
  POINT nearCorner = Device(2030, 1980);
  lxtest::Click(&view, nearCorner, lxtest::kLeft, lxtest::kControl);
  lxtest::Click(&view, POINT{250, 250});
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 2);
  GPOINT* v = nullptr;
  // The square is index 0, so the new curve is index 1.
  ASSERT_EQ(At(1)->GetVertices(&v), 2);
  EXPECT_DOUBLE_EQ(v[0].x, 2000);
  EXPECT_DOUBLE_EQ(v[0].y, 2000);
}

TEST_F(DrawingToolsTest, MeasureDistanceWithoutACoordinateSystemIsTheMapLength)
{
  Command(1133);
  lxtest::Click(&view, POINT{40, 40});
  lxtest::Click(&view, POINT{140, 40});
  lxtest::Key(&view, VK_RETURN);
  EXPECT_EQ(List()->GetCount(), 0);  // measuring creates nothing
  // The expected length is taken from the same two pixels through page to map coordinates, so
  // rounding of the clicks cannot cause a difference.
  GPOINT m[2] = {PageD(POINT{40, 40}), PageD(POINT{140, 40})};
  doc->PageToMap(m, m, 2);
  double expected = std::hypot(m[1].x - m[0].x, m[1].y - m[0].y);
  // the tool has ended; the length went to the hook
  static double measured = -1;
  // The variable is static so that the hook, a lambda without captures, can write to it. Its
  // initialiser runs just once, so the value is set again here; -1 cannot be a length and shows
  // that the hook was not called.
  measured = -1;
  SetMeasureResultHook([](const char*, double v) { measured = v; });
  Command(1133);
  lxtest::Click(&view, POINT{40, 40});
  lxtest::Click(&view, POINT{140, 40});
  lxtest::Key(&view, VK_RETURN);
  // The hook is taken off before the check, so it does not stay installed for the tests that
  // follow.
  SetMeasureResultHook(nullptr);
  EXPECT_NEAR(measured, expected, 1e-6 * std::max(1.0, expected));
}

// On a map in longitude and latitude the length is along great circles: a
// haversine here, 69.172 miles to the degree of arc.
TEST_F(DrawingToolsTest, MeasureDistanceOnLongitudeAndLatitudeIsTheGreatCircleLength)
{
  // the page's 10000 units across are 10 degrees from 0, down from 50 N
  doc->m_mapFrame.coordSystem.params.type = 0;
  // Guards the setup: if the type set above did not count as longitude and latitude, the tool
  // would measure a plane length and the comparison would be meaningless.
  ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsGeographic());
  doc->m_mapFrame.pageMapRect = GRECT{0, 0, 10000, 10000};
  // The top is 50 and the bottom 40, so latitude falls as page y grows: the page point (5000,
  // 5000) is 5 degrees east, 45 north.
  doc->m_mapFrame.mapRect = GRECT{0, 50, 10, 40};
  doc->m_distUnits = 1;  // miles
  static double measured = -1;
  measured = -1;
  SetMeasureResultHook([](const char*, double v) { measured = v; });
  const std::vector<POINT> clicks{{40, 60}, {250, 80}, {150, 260}};
  Command(1133);
  for (const POINT& c : clicks) lxtest::Click(&view, c);
  lxtest::Key(&view, VK_RETURN);
  SetMeasureResultHook(nullptr);
  // The haversine formula gives the arc in radians; dividing by k turns it into degrees. Two
  // points one degree apart on a meridian therefore come out at 69.172 miles.
  auto haversineMiles = [](GPOINT a, GPOINT b) {
    const double k = 3.14159265358979323846 / 180;
    const double s1 = std::sin((b.y - a.y) * k / 2), s2 = std::sin((b.x - a.x) * k / 2);
    const double arc = 2 * std::asin(std::sqrt(s1 * s1 + std::cos(a.y * k) * std::cos(b.y * k) * s2 * s2));
    return arc / k * 69.172;
  };
  double expected = 0;
  // Three clicks make two legs, and the expected length is their sum. The loop condition adds to i
  // instead of subtracting from size(), which is unsigned.
  for (size_t i = 0; i + 1 < clicks.size(); ++i) {
    GPOINT m[2] = {PageD(clicks[i]), PageD(clicks[i + 1])};
    doc->PageToMap(m, m, 2);
    // Checks that the clicks fall on the ten-degree sheet, so that the latitudes used in the
    // cosines are real ones.
    ASSERT_GT(m[0].y, 40.0);
    ASSERT_LT(m[0].x, 10.0);
    expected += haversineMiles(m[0], m[1]);
  }
  // A floor on the expected value, because the tolerance below is relative and would mean little
  // for a length near zero.
  EXPECT_GT(expected, 100.0);
  EXPECT_NEAR(measured, expected, 1e-6 * expected);
  // the same in kilometres
  doc->m_distUnits = 2;
  measured = -1;
  SetMeasureResultHook([](const char*, double v) { measured = v; });
  Command(1133);
  for (const POINT& c : clicks) lxtest::Click(&view, c);
  lxtest::Key(&view, VK_RETURN);
  SetMeasureResultHook(nullptr);
  // The tolerance is a thousandth of the miles figure, about 0.06 percent of the kilometres, so
  // the tool's kilometres per degree need not equal 69.172 * 1.609344, about 111.32, to the last
  // digit.
  EXPECT_NEAR(measured, expected * 1.609344, 1e-3 * expected);
}

// Each drawing tool shows its own cursor while it waits for the first click.
TEST_F(DrawingToolsTest, EachDrawingToolShowsItsOwnCursor)
{
  struct Case {
    UINT command;
    UINT cursor;
  };
  for (const Case& c : {Case{1052, 271u}, Case{1133, 269u}, Case{1053, 265u}, Case{1051, 270u}, Case{1054, 264u}}) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    // The drawing tools use their command number as tool id, so one number serves for both the
    // command and the check.
    ASSERT_EQ(TopId(), static_cast<int>(c.command));
    EXPECT_EQ(doc->GetToolCursor(), LoadToolCursor(c.cursor));
    // Ending the tool this way also puts the next case back at the selection tool, so every cursor
    // is seen from the same starting point.
    Command(c.command);  // the same command again ends the tool
    EXPECT_EQ(TopId(), TOOL_SELECT);
  }
}

// With SaveLineAfterMeasuring on, the measured line stays as a curve whose
// primary label is the measured text, placed at the curve's end along the
// line, in one "Creation" step; with it off nothing is made or recorded.
TEST_F(DrawingToolsTest, SaveLineAfterMeasuringKeepsTheLineWithTheDistanceAsItsLabel)
{
  doc->m_mapFrame.coordSystem.params.type = 0;
  doc->m_mapFrame.pageMapRect = GRECT{0, 0, 10000, 10000};
  doc->m_mapFrame.mapRect = GRECT{0, 50, 10, 40};
  doc->m_distUnits = 1;  // miles
  // The setting is a global that outlives the test, so its value is kept here and restored after
  // the last measurement, before the fatal checks that could leave the function early.
  const bool previous = g_saveLineAfterMeasuring;
  static std::string text;
  text.clear();
  // The text is copied into a string inside the hook, so nothing depends on how long the pointer
  // passed in remains valid.
  SetMeasureResultHook([](const char* t, double) { text = t; });
  const std::vector<POINT> clicks{{40, 60}, {250, 80}, {300, 200}};

  g_saveLineAfterMeasuring = false;
  char before[256] = {0};
  // The undo state is recorded first and compared afterwards, so the check holds whether or not a
  // step was there already.
  const bool hadUndo = GetUndoMenuText(before, false);
  Command(1133);
  for (const POINT& c : clicks) lxtest::Click(&view, c);
  lxtest::Key(&view, VK_RETURN);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(List()->GetCount(), 0);
  char after[256] = {0};
  EXPECT_EQ(GetUndoMenuText(after, false), hadUndo);
  EXPECT_STREQ(after, before) << "no undo step";

  g_saveLineAfterMeasuring = true;
  // Emptied so that the text compared with the label must come from this second measurement and
  // not from the first.
  text.clear();
  Command(1133);
  for (const POINT& c : clicks) lxtest::Click(&view, c);
  lxtest::Key(&view, VK_RETURN);
  g_saveLineAfterMeasuring = previous;
  SetMeasureResultHook(nullptr);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(TopId(), TOOL_SELECT);
  ASSERT_EQ(List()->GetCount(), 2) << "the curve and its primary label";
  auto* curve = dynamic_cast<DL_Curve*>(At(0));
  ASSERT_NE(curve, nullptr);
  GPOINT* v = nullptr;
  const int n = curve->GetVertices(&v);
  ASSERT_EQ(n, 3);
  // The three clicks must be the three vertices in their order; a tolerance of one page unit is
  // far below the size of a pixel here.
  for (int i = 0; i < n; ++i) {
    const GPOINT p = PageD(clicks[static_cast<size_t>(i)]);
    EXPECT_NEAR(v[i].x, p.x, 1) << i;
    EXPECT_NEAR(v[i].y, p.y, 1) << i;
  }
  // The link is checked from both sides: the curve names the label as its primary one, and the
  // label names the curve as its owner. The label is also an object of the list, at index 1 after
  // the curve.
  DL_Text* label = curve->GetPIDLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(curve->GetSIDLabel(), nullptr);
  EXPECT_EQ(label, At(1));
  EXPECT_EQ(label->m_pOwner, curve);
  EXPECT_EQ(std::string(label->m_text.c_str()), text);
  EXPECT_NE(text.find("mi"), std::string::npos) << text;
  // Three bits are looked at, 0x100, 0x20 and 0x10; the first two must be set and the last clear.
  EXPECT_EQ(label->m_labelFlags & 0x130, 0x120) << "at the end, along the line";
  EXPECT_TRUE(label->m_labelFlags & 0x8000);
  // Comparing the distances to both ends tests the placement without fixing the exact offset of
  // the label from the line.
  const double toEnd = std::hypot(label->m_anchor.x - v[n - 1].x, label->m_anchor.y - v[n - 1].y);
  const double toStart = std::hypot(label->m_anchor.x - v[0].x, label->m_anchor.y - v[0].y);
  EXPECT_LT(toEnd, toStart);
  char menu[256] = {0};
  ASSERT_TRUE(GetUndoMenuText(menu, false));
  EXPECT_NE(std::string(menu).find("Creation"), std::string::npos) << menu;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 0) << "the curve and its label go in one step";
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 2);
}

TEST_F(DrawingToolsTest, TheRubberBandIsDrawnOverThePictureAndGoneAfterTheLine)
{
  Command(1052);
  lxtest::Click(&view, POINT{40, 100});
  lxtest::MouseMove(&view, POINT{200, 100});
  auto* tool = dynamic_cast<CLineInputTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(tool->Capture().IsActive());
  // One vertex is stored; the other end of the band is the pointer, which is not a vertex until it
  // is clicked.
  ASSERT_EQ(tool->Capture().Vertices().size(), 1u);
  RECT upd{};
  EXPECT_TRUE(GetUpdateRect(view.m_hWnd, &upd, FALSE)) << upd.left << " " << upd.right;
  // The move has merely marked the area for painting, as the check before shows. Painting is
  // forced here, since the pixel is read straight from the window.
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  HDC dc = GetDC(view.m_hWnd);
  // The band runs from (40, 100) to (200, 100), so (120, 100) is its midpoint.
  const COLORREF during = GetPixel(dc, 120, 100);
  ReleaseDC(view.m_hWnd, dc);
  lxtest::Key(&view, VK_ESCAPE);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  dc = GetDC(view.m_hWnd);
  const COLORREF after = GetPixel(dc, 120, 100);
  ReleaseDC(view.m_hWnd, dc);
  EXPECT_NE(during, after);
  // The pixel ten rows lower was never under the band, so it serves as the background colour and
  // no fixed colour has to be written down.
  EXPECT_EQ(after, GetPixel(dc = GetDC(view.m_hWnd), 120, 110));  // the background again
  ReleaseDC(view.m_hWnd, dc);
}
}  // namespace

namespace {
// The tension is shared by all line captures through a static accessor, and the tests change it.
// It is saved and restored around each test so that none starts with a value left by another.
class SplineToolsTest : public DrawingToolsTest {
 protected:
  void SetUp() override
  {
    DrawingToolsTest::SetUp();
    savedTension = CLineCapture::Tension();
  }
  void TearDown() override
  {
    // Tension() returns a reference, so assigning to the call sets the shared value.
    CLineCapture::Tension() = savedTension;
    DrawingToolsTest::TearDown();
  }
  double savedTension = 0.01;
};

TEST_F(SplineToolsTest, TheTensionStepsByAHundredthAndStopsAtZeroAndOne)
{
  CLineCapture::Tension() = 0.985;
  Command(1053);
  ASSERT_EQ(TopId(), TOOL_SPLINE_CURVE);
  lxtest::Click(&view, POINT{40, 40});
  // From 0.985 the first step gives 0.995, the second would give 1.005 and is held at 1, and the
  // third changes nothing. The exact comparison below therefore tests the limit and not a rounded
  // sum.
  for (int i = 0; i < 3; ++i) lxtest::Key(&view, VK_UP);
  EXPECT_EQ(CLineCapture::Tension(), 1.0);
  // A hundred steps would cover the whole range from 1 to 0; the extra fifty push against the
  // lower limit.
  for (int i = 0; i < 150; ++i) lxtest::Key(&view, VK_DOWN);
  EXPECT_EQ(CLineCapture::Tension(), 0.0);
  lxtest::Key(&view, VK_UP);
  EXPECT_DOUBLE_EQ(CLineCapture::Tension(), 0.01);
  lxtest::Key(&view, VK_ESCAPE);  // Esc: nothing made
  EXPECT_EQ(List()->GetCount(), 0);
}

TEST_F(SplineToolsTest, ASplineCurveKeepsTheClicksThePointerAndTheTension)
{
  CLineCapture::Tension() = 0.5;
  Command(1053);
  const std::vector<POINT> clicks{{40, 40}, {120, 60}, {160, 140}};
  for (const POINT& p : clicks) {
    lxtest::MouseMove(&view, p);
    lxtest::Click(&view, p);
  }
  // The pointer rests here without a click. It counts as the fourth point in the preview, and
  // Enter makes it the last vertex.
  lxtest::MouseMove(&view, POINT{220, 120});
  auto* tool = dynamic_cast<CLineInputTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  // four points: the preview is the spline, ten points a vertex
  EXPECT_GE(tool->Capture().SplinePreview().size(), 30u);
  // The key comes after the clicks, so the curve has to take the tension at the moment it is
  // finished: 0.5 + 0.01 = 0.51.
  lxtest::Key(&view, VK_UP);
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* c = dynamic_cast<DL_Curve*>(At(0));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsSpline());
  EXPECT_DOUBLE_EQ(c->GetTension(), 0.51);
  GPOINT* v = nullptr;
  // Three clicks and the pointer; the stored vertices are these control points, not the thirty or
  // more points of the preview.
  ASSERT_EQ(c->GetVertices(&v), 4);
  const GPOINT last = PageD(POINT{220, 120});
  EXPECT_NEAR(v[3].x, last.x, 1.0);
  EXPECT_NEAR(v[3].y, last.y, 1.0);
  EXPECT_NEAR(v[0].x, PageD(clicks[0]).x, 1.0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(List()->GetCount(), 0);
}

TEST_F(SplineToolsTest, EnterRightAfterTheFirstClickGivesTwoVerticesAtIt)
{
  Command(1053);
  lxtest::Click(&view, POINT{80, 80});
  // The pointer has not moved since the click, so the point Enter adds falls on the first one. The
  // curve is made all the same and is not rejected for having no length.
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 1);
  GPOINT* v = nullptr;
  ASSERT_EQ(At(0)->GetVertices(&v), 2);
  EXPECT_EQ(v[0].x, v[1].x);
  EXPECT_EQ(v[0].y, v[1].y);
}

TEST_F(SplineToolsTest, ASplineAreaIsAClosedSplineRingOfOneOrientation)
{
  CLineCapture::Tension() = 0.3;
  Command(1054);
  ASSERT_EQ(TopId(), TOOL_SPLINE_AREA);
  for (const POINT& p : {POINT{50, 50}, POINT{150, 150}}) {
    lxtest::MouseMove(&view, p);
    lxtest::Click(&view, p);
  }
  // Two corners are clicked and the third is the pointer, so the preview is already a ring before
  // Enter is pressed.
  lxtest::MouseMove(&view, POINT{150, 50});
  auto* tool = dynamic_cast<CLineInputTool*>(doc->GetCurrentTool());
  const auto preview = tool->Capture().SplinePreview();
  ASSERT_GE(preview.size(), 3u);
  EXPECT_NEAR(preview.front().x, preview.back().x, 1e-6);  // closed
  lxtest::Key(&view, VK_RETURN);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* a = dynamic_cast<DL_Area*>(At(0));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsSpline());
  EXPECT_DOUBLE_EQ(a->GetTension(), 0.3);
  GPOINT* v = nullptr;
  const int n = a->GetVertices(&v);
  ASSERT_EQ(n, 4);  // three corners and the closing copy
  // A spline area follows the same rule as a plain one: its ring is stored with a positive signed
  // area whichever way the corners were clicked.
  EXPECT_GT(PolygonSignedArea(v, n), 0);
}
}  // namespace

namespace {
// Two squares side by side share the edge x = 4000 from (4000, 2000) to (4000, 4000), so a trace
// can pass from one boundary to the other at a common vertex.
class TraceTest : public DrawingToolsTest {
 protected:
  void SetUp() override
  {
    DrawingToolsTest::SetUp();
    tools_test::AddSquare(List(), 2000, 2000, 2000);  // A
    tools_test::AddSquare(List(), 4000, 2000, 2000);  // B, sharing A's edge x = 4000
    List()->DeselectAll(false, false);
  }
  // Call this while a line tool is the current tool; for another tool the cast gives null and is
  // dereferenced. The tests therefore read the capture before they send Esc.
  const CLineCapture& Cap() { return dynamic_cast<CLineInputTool*>(doc->GetCurrentTool())->Capture(); }
  void MoveHeld(int x, int y) { lxtest::MouseMove(&view, Device(x, y), lxtest::kLeft, lxtest::kControl); }
  // The press held still until it streams (a quarter second): only then do
  // Ctrl moves follow the boundary.
  void HoldUntilStreaming()
  {
    // The wait is 320 ms against a threshold of 250, which leaves some margin on a slow machine.
    // Messages are pumped throughout, because the change to streaming happens while the button is
    // held and no mouse event is sent.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(320);
    while (std::chrono::steady_clock::now() < end) {
      AfxPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AfxPumpMessages();
    ASSERT_TRUE(Cap().IsStreaming());
  }
  // Compares exactly, because traced vertices are copies of stored ones and not converted from
  // pixels. The name hides the At(int) of the base class, so tests here must write
  // MapWindowTest::At to reach an object.
  static bool At(const GPOINT& p, double x, double y) { return p.x == x && p.y == y; }
};

TEST_F(TraceTest, TracingASharedBorderForwardAndBackEndsOnTheStartVertex)
{
  Command(1051);
  // Pressed 10 units from A's corner in both directions; with Ctrl down the press snaps to the
  // corner, and the trace starts from it.
  lxtest::MousePress(&view, Device(2010, 2010), lxtest::kLeft, lxtest::kControl);
  ASSERT_TRUE(Cap().IsTracing());
  ASSERT_EQ(Cap().Vertices().size(), 1u);
  EXPECT_TRUE(At(Cap().Vertices()[0], 2000, 2000));  // snapped onto A's corner
  EXPECT_EQ(Cap().AdjacentObjects().size(), 1u);     // B shares A's vertices
  MoveHeld(4000, 2000);
  EXPECT_EQ(Cap().Vertices().size(), 1u) << "no trace before the press streams";
  HoldUntilStreaming();
  // The same move as before the wait, which had no effect then. Now it follows A's upper edge and
  // adds the vertex at (4000, 2000).
  MoveHeld(4000, 2000);
  ASSERT_EQ(Cap().Vertices().size(), 2u);
  EXPECT_TRUE(At(Cap().Vertices()[1], 4000, 2000));
  MoveHeld(6000, 2000);  // on along B, which shares the vertex
  ASSERT_EQ(Cap().Vertices().size(), 3u);
  EXPECT_TRUE(At(Cap().Vertices()[2], 6000, 2000));
  // The path is now (2000, 2000), (4000, 2000), (6000, 2000), (6000, 4000), the last two taken
  // from B alone.
  MoveHeld(6000, 4000);
  ASSERT_EQ(Cap().Vertices().size(), 4u);
  // and back: each step takes a vertex off, down to the start and no further
  MoveHeld(6000, 2000);
  MoveHeld(4000, 2000);
  MoveHeld(2000, 2000);
  ASSERT_EQ(Cap().Vertices().size(), 1u);
  EXPECT_TRUE(At(Cap().Vertices()[0], 2000, 2000));
  // The pointer goes on past the start, away from both squares. The start vertex must survive
  // this, or the line would be left without a beginning.
  MoveHeld(1500, 2000);
  EXPECT_EQ(Cap().Vertices().size(), 1u);
  lxtest::MouseRelease(&view, Device(1500, 2000), lxtest::kLeft, lxtest::kControl);
  EXPECT_FALSE(Cap().IsTracing());
  lxtest::Key(&view, VK_ESCAPE);
  // Esc drops the unfinished line, so the two squares are all that is left.
  EXPECT_EQ(List()->GetCount(), 2);
}

TEST_F(TraceTest, ReleasingCtrlEndsTheTraceAndKeepsTheTracedVertices)
{
  Command(1051);
  lxtest::MousePress(&view, Device(2010, 2010), lxtest::kLeft, lxtest::kControl);
  HoldUntilStreaming();
  MoveHeld(4000, 2000);
  // Along A's upper edge and down the shared one: the start and two traced corners make three
  // vertices.
  MoveHeld(4000, 4000);
  ASSERT_EQ(Cap().Vertices().size(), 3u);
  // The button is still down here, so it is the release of Ctrl by itself that ends the trace.
  lxtest::KeyUp(&view, VK_CONTROL);
  EXPECT_FALSE(Cap().IsTracing());
  // The release that follows must not add a vertex; the count stays at three.
  lxtest::MouseRelease(&view, Device(4000, 4000));
  EXPECT_EQ(Cap().Vertices().size(), 3u);
  lxtest::Key(&view, VK_RETURN);  // the traced triangle becomes an area
  ASSERT_EQ(List()->GetCount(), 3);
  GPOINT* v = nullptr;
  // The squares are 0 and 1, the new area 2. Its ring has the three traced corners and the closing
  // copy.
  EXPECT_EQ(MapWindowTest::At(2)->GetVertices(&v), 4);
}
}  // namespace
