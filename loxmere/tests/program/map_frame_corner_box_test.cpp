// The corner of a map window where its two rulers meet: with the rulers
// shown (View > Rulers) the frame draws a box there, outlined and filled
// like the rulers' own faces; without rulers the view covers the corner.
#include <gtest/gtest.h>

#include "afx/Frame.h"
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
