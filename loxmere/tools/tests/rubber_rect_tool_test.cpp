// The rubber-band tools in a map window: the block selection started from
// the select tool or by its command, zoom to a rectangle, the shape's
// geometry and its inverted pixels, and the Show Objects dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "tools/RubberRectTool.h"
#include "tools/SelectTool.h"
#include "tools/ShowObjectsDlg.h"
#include "tools/tests/ToolsTestSupport.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
using tools_test::AddSquare;

class RubberRectTest : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    // a grid of 4 x 4 squares of 1000 at 1000, 3000, 5000, 7000
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) AddSquare(List(), 1000 + 2000 * col, 1000 + 2000 * row, 1000);
    List()->DeselectAll(false, false);
    savedPartial = g_partialSel;
    g_partialSel = false;
  }
  void TearDown() override
  {
    g_partialSel = savedPartial;
    MapWindowTest::TearDown();
  }
  int TopId() { return doc->GetCurrentTool()->GetToolId(); }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  COLORREF Pixel(int x, int y)
  {
    HDC dc = GetDC(view.m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(view.m_hWnd, dc);
    return c;
  }
  // The indexes of the squares a page rectangle holds whole (or touches).
  std::vector<int> BruteForce(RECT r, bool touch)
  {
    r = RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
             std::max(r.top, r.bottom)};
    std::vector<int> out;
    int i = 0;
    for (POSITION pos = List()->GetHeadPosition(); pos; ++i) {
      DisplayObject* o = List()->GetNextObject(pos);
      const RECT& b = o->m_bounds;
      const RECT n{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                   std::max(b.top, b.bottom)};
      const bool inside = n.left >= r.left && n.right <= r.right && n.top >= r.top && n.bottom <= r.bottom;
      const bool meets = n.left <= r.right && n.right >= r.left && n.top <= r.bottom && n.bottom >= r.top;
      if (touch ? meets : inside) out.push_back(i);
    }
    return out;
  }
  bool savedPartial = false;
};

TEST(RubberRectGeometry, CentredShapesAreSquareAndTheOthersRunFromTheAnchor)
{
  struct Case {
    int mode;
    POINT point;
    RECT expected;
  };
  const POINT anchor{100, 200};
  const Case cases[] = {
      {RUBBER_CIRCLE, {130, 190}, {70, 230, 130, 170}},  // 30 right, 10 up: half-size 30 about the anchor
      {RUBBER_SQUARE, {90, 240}, {140, 160, 60, 240}},   // the larger |dy| wins, signs kept
      {RUBBER_CIRCLE_REGION, {100, 200}, {100, 200, 100, 200}},
      {RUBBER_SQUARE_REGION, {80, 180}, {120, 220, 80, 180}},
      {RUBBER_RECT, {130, 190}, {100, 200, 130, 190}},
      {RUBBER_ROUND_RECT, {40, 260}, {100, 200, 40, 260}},
      {RUBBER_ELLIPSE, {130, 190}, {100, 200, 130, 190}},
  };
  for (const Case& c : cases) {
    const RECT r = RubberRectFor(c.mode, anchor, c.point);
    EXPECT_EQ(r.left, c.expected.left) << c.mode;
    EXPECT_EQ(r.top, c.expected.top) << c.mode;
    EXPECT_EQ(r.right, c.expected.right) << c.mode;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.mode;
  }
}

TEST(RubberRectGeometry, OutlinePixelsFollowTheShape)
{
  const RECT r{10, 20, 50, 40};
  // a rectangle: the border of a 41 x 21 box, each pixel once
  const auto rect = RubberShapePixels(RUBBER_RECT, r, false, 12, 12);
  EXPECT_EQ(rect.size(), static_cast<size_t>(2 * 41 + 2 * 19));
  for (const auto& [x, y] : rect) EXPECT_TRUE(x == 10 || x == 50 || y == 20 || y == 40);
  // dotted: every second pixel of the same outline
  const auto dotted = RubberShapePixels(RUBBER_RECT, r, true, 12, 12);
  EXPECT_NEAR(static_cast<double>(dotted.size()), rect.size() / 2.0, 2.0);
  for (const auto& [x, y] : dotted) EXPECT_EQ((x + y) % 2, 0);
  // an ellipse: every pixel near the ellipse, the four extremes present
  const auto ellipse = RubberShapePixels(RUBBER_ELLIPSE, r, false, 12, 12);
  std::set<std::pair<int, int>> set(ellipse.begin(), ellipse.end());
  EXPECT_EQ(set.size(), ellipse.size());
  for (const auto& [x, y] : ellipse) {
    const double u = (x - 30.0) / 20.0, v = (y - 30.0) / 10.0;
    EXPECT_NEAR(std::sqrt(u * u + v * v), 1.0, 0.12) << x << "," << y;
  }
  for (const auto& p : {std::pair{10, 30}, {50, 30}, {30, 20}, {30, 40}}) EXPECT_TRUE(set.count(p)) << p.first;
  // rounded corners: the corners themselves are left out, the edges' middles are in
  const auto round = RubberShapePixels(RUBBER_ROUND_RECT, r, false, 12, 12);
  std::set<std::pair<int, int>> rs(round.begin(), round.end());
  EXPECT_FALSE(rs.count({10, 20}));
  EXPECT_FALSE(rs.count({50, 40}));
  EXPECT_TRUE(rs.count({30, 20}));
  EXPECT_TRUE(rs.count({10, 30}));
}

TEST(RubberRectGeometry, ThousandthsOfAnInchInPageUnits)
{
  const int saved = g_logPerInch;
  g_logPerInch = 1000000;
  EXPECT_EQ(PageUnitsFromThousandths(1000), 1000000);
  EXPECT_EQ(PageUnitsFromThousandths(3), 3000);
  g_logPerInch = 1000;
  EXPECT_EQ(PageUnitsFromThousandths(1500), 1500);
  g_logPerInch = 300;
  EXPECT_EQ(PageUnitsFromThousandths(5), 2);  // 1.5 rounds up
  g_logPerInch = saved;
}

TEST_F(RubberRectTest, ADragFromEmptySpaceSelectsWhatLiesInsideTheBand)
{
  const RECT page{500, 500, 5600, 4200};  // holds the squares at 1000 and 3000 of rows 0 and 1, 5000 touched
  lxtest::MousePress(&view, Device(page.left, page.top));
  lxtest::MouseMove(&view, Device(page.left + 300, page.top + 300), lxtest::kLeft);
  ASSERT_EQ(TopId(), TOOL_BLOCK_SELECT);  // the select tool handed over
  auto* band = dynamic_cast<CBlockSelectTool*>(doc->GetCurrentTool());
  ASSERT_NE(band, nullptr);
  EXPECT_FALSE(band->GetRefine());
  // the band starts where the button went down, not where the drag was noticed
  const POINT anchorDevice = Device(band->GetAnchor().x, band->GetAnchor().y);
  EXPECT_EQ(anchorDevice.x, Device(page.left, page.top).x);
  EXPECT_EQ(anchorDevice.y, Device(page.left, page.top).y);
  lxtest::MouseMove(&view, Device(page.right, page.bottom), lxtest::kLeft);
  EXPECT_TRUE(band->IsDrawn());
  lxtest::MouseRelease(&view, Device(page.right, page.bottom));
  EXPECT_EQ(TopId(), TOOL_SELECT);  // one rectangle, then it ends
  const RECT used{Page(Device(page.left, page.top)).x, Page(Device(page.left, page.top)).y,
                  Page(Device(page.right, page.bottom)).x, Page(Device(page.right, page.bottom)).y};
  const std::vector<int> expected = BruteForce(used, false);
  EXPECT_EQ(expected, (std::vector<int>{0, 1, 4, 5}));
  EXPECT_EQ(SelectedIndexes(), expected);
}

TEST_F(RubberRectTest, WithPartialSelTouchingObjectsJoinAndTheCommandAddsToTheSelection)
{
  g_partialSel = true;
  const bool savedRefine = g_refineBlockSelect;
  g_refineBlockSelect = false;
  lxtest::Click(&view, Device(7500, 7500));  // square 15
  ASSERT_EQ(SelectedIndexes(), std::vector<int>{15});
  const RECT page{500, 500, 3500, 1500};
  const RECT used{Page(Device(page.left, page.top)).x, Page(Device(page.left, page.top)).y,
                  Page(Device(page.right, page.bottom)).x, Page(Device(page.right, page.bottom)).y};
  const std::vector<int> touched = BruteForce(used, true);
  EXPECT_EQ(touched, (std::vector<int>{0, 1}));
  Command(1015);  // no press of the select tool: what was selected stays
  lxtest::Drag(&view, Device(page.left, page.top), Device(page.right, page.bottom));
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 15}));
  // from the select tool the press on empty space cleared the selection first
  lxtest::Click(&view, Device(7500, 7500));
  lxtest::Drag(&view, Device(page.left, page.top), Device(page.right, page.bottom));
  EXPECT_EQ(SelectedIndexes(), touched);
  g_refineBlockSelect = savedRefine;
}

TEST_F(RubberRectTest, ATwoPixelMoveOnEmptySpaceIsAClick)
{
  lxtest::Click(&view, Device(1500, 1500));
  ASSERT_EQ(SelectedIndexes(), std::vector<int>{0});
  const POINT p = Device(600, 600);
  lxtest::MousePress(&view, p);
  lxtest::MouseMove(&view, POINT{p.x + 2, p.y + 2}, lxtest::kLeft);
  EXPECT_EQ(TopId(), TOOL_SELECT);
  lxtest::MouseRelease(&view, POINT{p.x + 2, p.y + 2});
  EXPECT_TRUE(SelectedIndexes().empty());  // the click on empty space cleared it
}

TEST_F(RubberRectTest, TheBandIsInvertedOnTheWindowSurvivesARepaintAndIsErasedByEsc)
{
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  const POINT from{20, 20}, to{120, 90};
  const COLORREF before = Pixel(60, 20);  // on the top edge (dotted: 60 + 20 even)
  lxtest::MousePress(&view, from);
  lxtest::MouseMove(&view, POINT{40, 40}, lxtest::kLeft);
  lxtest::MouseMove(&view, to, lxtest::kLeft);
  ASSERT_EQ(TopId(), TOOL_BLOCK_SELECT);
  auto* band = dynamic_cast<CRubberRectTool*>(doc->GetCurrentTool());
  ASSERT_TRUE(band && band->IsDrawn());
  RECT d = band->GetRubberRect();
  view.LogicalToDevice(&d);
  ASSERT_EQ(d.top, 20);
  const COLORREF during = Pixel(60, 20);
  // not-xor with navy: white becomes navy, and any colour is changed
  EXPECT_NE(during, before);
  const COLORREF expected = ~(before ^ kRubberPenColor) & 0xFFFFFF;
  EXPECT_EQ(during, expected);
  // a repaint draws the picture again, the tool's feedback over it
  InvalidateRect(view.m_hWnd, nullptr, FALSE);
  ASSERT_TRUE(UpdateWindow(view.m_hWnd));
  EXPECT_EQ(Pixel(60, 20), during);
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(TopId(), TOOL_SELECT);  // Esc erased the band and ended the tool
  EXPECT_EQ(Pixel(60, 20), before);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  lxtest::MouseRelease(&view, to);
  EXPECT_TRUE(SelectedIndexes().empty());
}

TEST_F(RubberRectTest, TheBlockSelectCommandIsKeptFor1200AndEndedByOtherCommands)
{
  const bool savedRefine = g_refineBlockSelect;
  g_refineBlockSelect = false;
  Command(1015);
  ASSERT_EQ(TopId(), TOOL_BLOCK_SELECT);
  Command(ID_KEEP_TOOL);
  lxtest::Drag(&view, Device(500, 500), Device(2500, 2500));
  EXPECT_EQ(TopId(), TOOL_BLOCK_SELECT);
  lxtest::Drag(&view, Device(6500, 6500), Device(8500, 8500));
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 15}));
  Command(1025);  // another tool's command ends the band and runs
  EXPECT_EQ(TopId(), TOOL_ZOOM_IN);
  EXPECT_EQ(doc->GetToolCount(), 2);
  g_refineBlockSelect = savedRefine;
}

TEST_F(RubberRectTest, ARefinedBlockSelectionHandsTheRectangleToTheDialog)
{
  static RECT seen;
  static int calls;
  calls = 0;
  const SelectInRectDialogHook previous =
      SetSelectInRectDialogHook([](CDisplayList*, const RECT* r, bool) {
        seen = *r;
        ++calls;
      });
  StartBlockSelectTool(true);
  lxtest::Drag(&view, Device(500, 500), Device(2500, 2500));
  SetSelectInRectDialogHook(previous);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.left, Page(Device(500, 500)).x);
  EXPECT_TRUE(SelectedIndexes().empty());  // the dialog decides, not the band
  EXPECT_EQ(TopId(), TOOL_SELECT);
}

TEST_F(RubberRectTest, ZoomToARectangleFillsTheWindowAsOneStep)
{
  const double zoom = view.GetZoom();
  Command(1027);
  ASSERT_EQ(TopId(), TOOL_ZOOM_RECT);
  const RECT page{3000, 3000, 5000, 4000};
  lxtest::Drag(&view, Device(page.left, page.top), Device(page.right, page.bottom));
  EXPECT_EQ(TopId(), TOOL_SELECT);
  EXPECT_GT(view.GetZoom(), zoom * 3);
  const POINT a = Device(page.left, page.top), b = Device(page.right, page.bottom);
  EXPECT_NEAR((a.x + b.x) / 2.0, W / 2.0, 2.0);
  EXPECT_NEAR((a.y + b.y) / 2.0, H / 2.0, 2.0);
  EXPECT_GE(std::min(a.x, b.x), 0);
  EXPECT_LE(std::max(a.x, b.x), W);
  EXPECT_GT(std::abs(b.x - a.x), W * 3 / 4);  // the wider side nearly fills the width
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(view.GetZoom(), zoom, zoom * 1e-9);
  EXPECT_FALSE(UndoLastTransaction());  // one step
}

TEST_F(RubberRectTest, AZeroZoomRectangleZoomsNothingAndEndsTheTool)
{
  const double zoom = view.GetZoom();
  const POINT origin = view.GetOrigin();
  Command(1027);
  lxtest::Click(&view, POINT{100, 100});
  EXPECT_EQ(TopId(), TOOL_SELECT);
  EXPECT_EQ(view.GetZoom(), zoom);
  EXPECT_EQ(view.GetOrigin().x, origin.x);
  EXPECT_FALSE(UndoLastTransaction());
}

// The dialog writes the defaults new display lists read: a settings file
// whose fifteen entries carry the "+" mark (kept for the run), put back after.
class ShowObjectsTest : public RubberRectTest {
 protected:
  void SetUp() override
  {
    RubberRectTest::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    for (int k = 0; k < kShowObjectKinds; ++k) {
      saved[k] = g_defaultSettings[DS_swArea + k];
      g_defaultSettings[DS_swArea + k].flags = DSMARK_RUN;
    }
  }
  void TearDown() override
  {
    for (int k = 0; k < kShowObjectKinds; ++k) g_defaultSettings[DS_swArea + k] = saved[k];
    RubberRectTest::TearDown();
  }
  DefaultSetting saved[kShowObjectKinds];
};

TEST_F(ShowObjectsTest, ClearAllThenOkHidesEveryKindAndWritesTheSettings)
{
  g_nonInteractive = 0;
  const DWORD before = List()->m_showKinds;
  ASSERT_TRUE(before & 1);
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_EQ(d->IsDlgButtonChecked(100), static_cast<UINT>(BST_CHECKED));  // areas shown
    d->SendMessage(WM_COMMAND, MAKEWPARAM(120, 0), 0);                       // Clear All
    static_cast<CDialog*>(d)->OnOK();
  });
  EXPECT_TRUE(ShowObjectsCommand(doc.get()));
  EXPECT_EQ(List()->m_showKinds & 0x7FFF, 0u);
  EXPECT_EQ(List()->m_showKinds & ~0x7FFFu, before & ~0x7FFFu);  // other bits kept
  for (int k = 0; k < kShowObjectKinds; ++k) {
    int32_t v = -1;
    GetDefSetInt(DS_swArea + k, 7, v, DSCHECK_ANY, 0, 0);
    EXPECT_EQ(v, 0) << k;
  }
  EXPECT_EQ(doc->GetActiveLayer()->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  // Check All then OK through the command in the window: all shown again, theme flag on
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_EQ(d->IsDlgButtonChecked(100), static_cast<UINT>(BST_UNCHECKED));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(121, 0), 0);
    static_cast<CDialog*>(d)->OnOK();
  });
  Command(1034);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(List()->m_showKinds & 0x7FFF, 0x7FFFu);
  EXPECT_NE(doc->GetActiveLayer()->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  int32_t v = -1;
  GetDefSetInt(DS_swScale, 7, v, DSCHECK_ANY, 0, 0);
  EXPECT_EQ(v, 1);
  g_nonInteractive = 1;
}

TEST_F(ShowObjectsTest, CancelChangesNothing)
{
  g_nonInteractive = 0;
  const DWORD before = List()->m_showKinds;
  AfxQueueModalAction([](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(120, 0), 0);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(ShowObjectsCommand(doc.get()));
  EXPECT_EQ(List()->m_showKinds, before);
  g_nonInteractive = 1;
}
}  // namespace
