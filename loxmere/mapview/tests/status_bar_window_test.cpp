// The status bar as a window of a main frame: the gauge is the general
// library's "VK_Gauge" control over pane 1.
#include <gtest/gtest.h>

#include "afx/Wnd.h"
#include "docking/Docking.h"
#include "mapview/StatusBar.h"
#include "mapview/tests/TestSupport.h"
#include "zadeva/zadeva.h"

namespace {
long g_clock = 0;
long TestClock() { return g_clock; }

class StatusBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterGauge(nullptr));
    ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 500), nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(bar.CreatePanes(&frame));
    AfxPumpMessages();  // the frame lays out its bar
    SetMapStatusBar(&bar);
    oldClock = SetGaugeClock(TestClock);
    g_clock = 5000;
  }
  void TearDown() override
  {
    SetGaugeClock(oldClock);
    SetMapStatusBar(nullptr);
    bar.DestroyWindow();
    frame.DestroyWindow();
  }
  CBCGPMDIFrameWnd frame;
  CMapStatusBar bar;
  GaugeClock oldClock = nullptr;
};

TEST_F(StatusBarWindowTest, DefaultGaugeIsTheGaugeControlInTheBar)
{
  {
    CStatusGauge g("Importing", 0, 100);
    ASSERT_NE(g.GetWindow(), nullptr);
    auto* control = dynamic_cast<CGaugeCtrl*>(g.GetWindow()->control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetWindowClassName(), CString("VK_Gauge"));
    EXPECT_EQ(control->GetDlgCtrlID(), static_cast<int>(GAUGE_CONTROL_ID));
    EXPECT_EQ(control->GetParent(), &bar);
    EXPECT_EQ(bar.GetDlgItem(GAUGE_CONTROL_ID), control);
    // The colour message came at creation; hidden until the first interval.
    EXPECT_EQ(control->GetBackColor(), RGB(192, 192, 192));
    EXPECT_FALSE(control->IsWindowVisible());
    g_clock += 50;
    g.SetFraction(0.3);
    EXPECT_FALSE(control->IsWindowVisible());
    EXPECT_EQ(control->GetPercent(), 0);
    g_clock += 60;
    g.SetFraction(0.424);
    EXPECT_TRUE(control->IsWindowVisible());
    EXPECT_EQ(control->GetPercent(), 42);
    g.Restart();
    EXPECT_EQ(control->GetPercent(), 0);
    // Over pane 1: right of the stretching pane 0, inside the bar.
    RECT r, c;
    control->GetWindowRect(&r);
    bar.GetWindowRect(&c);
    EXPECT_GE(r.left, c.left);
    EXPECT_LE(r.right, c.right);
    EXPECT_GT(r.right - r.left, 0);
  }
  // The gauge's window goes with it.
  EXPECT_EQ(bar.GetDlgItem(GAUGE_CONTROL_ID), nullptr);
  EXPECT_EQ(bar.GetUpdateCount(), 1);
}
}  // namespace
