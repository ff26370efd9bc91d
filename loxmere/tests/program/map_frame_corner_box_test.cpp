// The corner of a map window where its two rulers meet: with the rulers
// shown (View > Rulers) the frame draws a box there, outlined and filled
// like the rulers' own faces; without rulers the view covers the corner.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Frame.h"
#include "afx/PropSheet.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "screenshot/Picture.h"

namespace {

class MapFrameCorner : public lxtest::ProgramFixture {
 protected:
  CPlotFrame* Child() { return dynamic_cast<CPlotFrame*>(frame->MDIGetActive()); }

  // View > Rulers until the rulers are shown as asked.
  void ShowRulers(bool show)
  {
    if (view->m_rulersShown != show) view->SendMessage(WM_COMMAND, 1035, 0);
    AfxPumpMessages();
    ASSERT_EQ(view->m_rulersShown, show);
  }
};

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }
bool Dark(uint32_t pixel)
{
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r + g + b < 3 * 96;
}

TEST_F(MapFrameCorner, ShownRulersMeetInAnOutlinedBox)
{
  ASSERT_NE(view, nullptr);
  CPlotFrame* child = Child();
  ASSERT_NE(child, nullptr);
  child->MDIRestore();
  ShowRulers(true);
  const FrameLayout& layout = child->GetLayout();
  // The corner: as wide as the vertical ruler, as high as the horizontal one.
  const int w = layout.vRuler.right, t = layout.hRuler.bottom;
  ASSERT_GT(w, 4);
  ASSERT_GT(t, 4);
  child->Invalidate();
  AfxPumpMessages();
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(child, shot));
  ASSERT_GT(shot.width, w);
  ASSERT_GT(shot.height, t);
  // The view and rulers overlap the box's right and bottom edges; its top
  // and left edges and its inside are the frame's own drawing.
  EXPECT_TRUE(Dark(shot.At(0, 0))) << std::hex << shot.At(0, 0);
  EXPECT_TRUE(Dark(shot.At(w / 2, 0))) << "top edge " << std::hex << shot.At(w / 2, 0);
  EXPECT_TRUE(Dark(shot.At(0, t / 2))) << "left edge " << std::hex << shot.At(0, t / 2);
  const uint32_t inside = shot.At(w / 2, t / 2);
  EXPECT_EQ(Rgb(inside), 0xFFFFFFu) << "filled white " << std::hex << inside;
  for (int x = 1; x < w - 3; ++x)
    for (int y = 1; y < t - 3; ++y)
      ASSERT_EQ(Rgb(shot.At(x, y)), Rgb(inside)) << "one fill inside the box at " << x << "," << y;

  // Without rulers the view fills the frame and nothing of the box shows.
  ShowRulers(false);
  EXPECT_EQ(child->GetLayout().view.left, 0);
  EXPECT_EQ(child->GetLayout().view.top, 0);
}

}  // namespace

namespace {

// View > Rulers chosen twice: the rulers come and go back, "ShowFlags" is
// written at once each time and ends as it was; the grid's bit is not
// touched.
TEST_F(MapFrameCorner, RulersChosenTwiceFromTheViewMenuLeaveEverythingAsItWas)
{
  const bool shown = view->m_rulersShown;
  const int flags = view->m_showFlags;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1035));
  AfxPumpMessages();
  EXPECT_NE(view->m_rulersShown, shown);
  EXPECT_EQ(static_cast<int>(g_app.GetVersionedProfileInt("Settings", "ShowFlags", -1)), flags ^ 1)
      << "written at once";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1035));
  AfxPumpMessages();
  EXPECT_EQ(view->m_rulersShown, shown);
  EXPECT_EQ(view->m_showFlags, flags);
  EXPECT_EQ(static_cast<int>(g_app.GetVersionedProfileInt("Settings", "ShowFlags", -1)), flags);
}

}  // namespace

namespace {

std::vector<std::vector<UINT>> g_rulerMenus;
// The ruler's menu recorded and its one item chosen.
UINT ChooseTheRulersItem(CMenu* menu)
{
  const std::vector<UINT> ids = lxtest::MenuItemIds(menu);
  g_rulerMenus.push_back(ids);
  return ids.empty() ? 0 : ids.front();
}

// The rulers' own roads to their settings: the context menu of the top
// ruler holds "Ruler and Grid Settings..." alone, and choosing it opens
// Options on its rulers page; a double click on the left ruler does the
// same.
TEST_F(MapFrameCorner, TheRulersMenuAndDoubleClickOpenTheRulerAndGridSettings)
{
  CPlotFrame* child = Child();
  ASSERT_NE(child, nullptr);
  ShowRulers(true);
  int page = -1;
  CString title;
  auto cancelSheet = [&](CWnd* w) {
    auto* sheet = dynamic_cast<CPropertySheet*>(w);
    ASSERT_NE(sheet, nullptr);
    page = sheet->GetActiveIndex();
    w->GetWindowText(title);
    sheet->PressButton(PSBTN_CANCEL);
  };
  g_rulerMenus.clear();
  const AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChooseTheRulersItem);
  AfxQueueModalAction(cancelSheet);
  RECT r;
  child->HorizontalRuler().GetWindowRect(&r);
  child->HorizontalRuler().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child->HorizontalRuler().GetSafeHwnd()),
                                       MAKELPARAM(r.left + 20, r.top + 5));
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  ASSERT_EQ(g_rulerMenus.size(), 1u);
  EXPECT_EQ(g_rulerMenus[0], std::vector<UINT>{1160});
  EXPECT_EQ(page, 1) << "the rulers page";
  EXPECT_STREQ(title.c_str(), "Options");
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  page = -1;
  AfxQueueModalAction(cancelSheet);
  child->VerticalRuler().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 20));
  AfxPumpMessages();
  EXPECT_EQ(page, 1) << "the double click opens the same page";
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

}  // namespace
