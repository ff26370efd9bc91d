// The zoom commands of the map view: the first fit of the page (1201), Fit
// to Window, Page, Actual Size and the Ctrl+plus/minus steps, with their
// undo transactions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "afx/Wnd.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "core/Globals.h"
#include "shell/MapApp.h"

namespace {
const bool kRegistry = mapview_test::UsePrivateRegistry();

class ZoomCommandTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    view.m_showFlags = 0;
    view.OnSize(0, W, H);
  }
  void TearDown() override
  {
    CurrentDocScope scope(&doc, &view);
    ClearDocumentUndo(&doc);
    doc.RemoveView(&view);
  }
  bool Command(UINT id) { return view.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE; }
  bool Enabled(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.m_bEnabled != FALSE;
  }
  // The page's device rectangle in the view's present mapping.
  RECT PageOnScreen()
  {
    RECT r = doc.GetPageRect();
    view.LogicalToDevice(&r);
    return r;
  }
  static constexpr int W = 400, H = 300;
  CPlotDoc doc;
  CPlotView view;
};

TEST_F(ZoomCommandTest, FirstUpdateFitsThePageIntoTheWindow)
{
  ASSERT_TRUE(Command(1201));
  // The page less the zoom margin of 100 thousandths of an inch on each side.
  const double sx = static_cast<double>(g_screenDpiX) / g_logPerInch;
  const double sy = static_cast<double>(g_screenDpiY) / g_logPerInch;
  const int mx = MulDiv(100, g_screenDpiX, 1000), my = MulDiv(100, g_screenDpiY, 1000);
  const RECT page = doc.GetPageRect();
  const double zoom = std::min((W - 2.0 * mx) / ((page.right - page.left) * sx),
                               (H - 2.0 * my) / ((page.bottom - page.top) * sy));
  EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
  // The page's centre at the window's centre.
  const int cx = (page.left + page.right) / 2, cy = (page.top + page.bottom) / 2;
  EXPECT_EQ(view.GetOrigin().x, W / 2 - static_cast<int>(cx * sx * zoom));
  EXPECT_EQ(view.GetOrigin().y, H / 2 - static_cast<int>(cy * sy * zoom));
  // The tall page touches the margin at the top and the bottom.
  const RECT onScreen = PageOnScreen();
  EXPECT_NEAR(onScreen.top, my, 1);
  EXPECT_NEAR(onScreen.bottom, H - my, 1);
  EXPECT_NEAR((onScreen.left + onScreen.right) / 2, W / 2, 1);
  // The scroll bars follow: the position is the distance from the edge of
  // the whole page space, the range the space in pixels.
  POINT spaceCorner{g_logSpaceMin, g_logSpaceMin};
  view.LogicalToDevice(&spaceCorner, 1);
  EXPECT_EQ(view.HorzBar().pos, -spaceCorner.x);
  EXPECT_EQ(view.VertBar().pos, -spaceCorner.y);
  POINT spaceEnd{g_logSpaceMax, g_logSpaceMax};
  view.LogicalToDevice(&spaceEnd, 1);
  EXPECT_EQ(view.HorzBar().total, std::min(spaceEnd.x - spaceCorner.x + 1, static_cast<LONG>(view.GetSpan())));
  // Nothing went onto the undo list.
  CurrentDocScope scope(&doc, &view);
  EXPECT_EQ(doc.m_nUndoCount, 0);
}

TEST_F(ZoomCommandTest, FirstUpdateOfAWindowPostsTheFit)
{
  AfxEnsureWindowSystem();
  CPlotDoc windowDoc;
  windowDoc.SetPageSize(8500, 11000);
  CPlotView windowView;
  windowDoc.AddView(&windowView);
  windowView.m_showFlags = 0;
  ASSERT_TRUE(windowView.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
  windowView.OnSize(0, W, H);
  EXPECT_DOUBLE_EQ(windowView.GetZoom(), 1.0);
  windowView.OnInitialUpdate();
  AfxPumpMessages();
  RECT page = windowDoc.GetPageRect();
  windowView.LogicalToDevice(&page);
  EXPECT_NEAR(page.top, MulDiv(100, g_screenDpiY, 1000), 1);
  EXPECT_NEAR(page.bottom, H - MulDiv(100, g_screenDpiY, 1000), 1);
  windowView.DestroyWindow();
  windowDoc.RemoveView(&windowView);
}

TEST_F(ZoomCommandTest, PageAndActualSizeAreUndoneAsZoom)
{
  ASSERT_TRUE(Command(1201));
  const double fitted = view.GetZoom();
  const POINT fittedOrigin = view.GetOrigin();
  ASSERT_TRUE(Command(1023));
  EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
  // The page's top-left corner at the window's top-left corner.
  const RECT actual = PageOnScreen();
  EXPECT_NEAR(actual.left, 0, 1);
  EXPECT_NEAR(actual.top, 0, 1);
  {
    CurrentDocScope scope(&doc, &view);
    EXPECT_EQ(doc.m_nUndoCount, 1);
    char text[256];
    ASSERT_TRUE(GetUndoMenuText(text, false));
    EXPECT_NE(std::string(text).find("Zoom"), std::string::npos) << text;
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_DOUBLE_EQ(view.GetZoom(), fitted);
  EXPECT_EQ(view.GetOrigin().x, fittedOrigin.x);
  EXPECT_EQ(view.GetOrigin().y, fittedOrigin.y);
  // Page after a zoom in comes back to the fitted page, one more step.
  ASSERT_TRUE(Command(1238));
  EXPECT_DOUBLE_EQ(view.GetZoom(), 2 * fitted);
  ASSERT_TRUE(Command(1022));
  EXPECT_DOUBLE_EQ(view.GetZoom(), fitted);
  EXPECT_EQ(view.GetOrigin().x, fittedOrigin.x);
  CurrentDocScope scope(&doc, &view);
  EXPECT_EQ(doc.m_nUndoCount, 2);
}

TEST_F(ZoomCommandTest, FitToWindowNeedsObjectsAndFitsThem)
{
  EXPECT_FALSE(Enabled(1021));
  CDisplayList* list = doc.GetActiveLayer()->GetDisplayList();
  mapview_test::AddFilledArea(list, {{-100000, -50000}, {300000, -50000}, {300000, 150000}, {-100000, 150000}, {-100000, -50000}}, 1);
  EXPECT_TRUE(Enabled(1021));
  ASSERT_TRUE(Command(1021));
  const RECT b = doc.m_mapFrame.bounds;
  RECT d = b;
  view.LogicalToDevice(&d);
  // The wide drawing fills the window's width less the margins.
  const int mx = MulDiv(100, g_screenDpiX, 1000);
  EXPECT_NEAR(d.left, mx, 1);
  EXPECT_NEAR(d.right, W - mx, 1);
  EXPECT_GT(d.top, 0);
  EXPECT_LT(d.bottom, H);
  CurrentDocScope scope(&doc, &view);
  EXPECT_EQ(doc.m_nUndoCount, 1);
}

TEST_F(ZoomCommandTest, CtrlPlusAndMinusZoomAboutThePageCentre)
{
  ASSERT_TRUE(Command(1201));
  struct Case {
    UINT id;
    double factor;
  } cases[] = {{1238, 2.0}, {1239, 0.5}, {1239, 0.5}};
  for (const Case& c : cases) {
    const double before = view.GetZoom();
    ASSERT_TRUE(Command(c.id));
    EXPECT_DOUBLE_EQ(view.GetZoom(), before * c.factor) << c.id;
    // The page centre stays at the window's centre.
    POINT centre{0, 0};
    view.LogicalToDevice(&centre, 1);
    EXPECT_NEAR(centre.x, W / 2, 1) << c.id;
    EXPECT_NEAR(centre.y, H / 2, 1) << c.id;
  }
  {
    CurrentDocScope scope(&doc, &view);
    EXPECT_EQ(doc.m_nUndoCount, 3);
  }
  // Inside another command's transaction, or with recording suspended,
  // nothing happens.
  const double z = view.GetZoom();
  {
    CurrentDocScope scope(&doc, &view);
    CUndoScope other(7306);
    ASSERT_TRUE(Command(1238));
  }
  EXPECT_DOUBLE_EQ(view.GetZoom(), z);
  {
    CUndoSuspendScope suspended;
    ASSERT_TRUE(Command(1238));
  }
  EXPECT_DOUBLE_EQ(view.GetZoom(), z);
}
}  // namespace
