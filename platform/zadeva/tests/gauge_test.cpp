/*
 * Tests the class registry and the gauge control through its messages and its painted pixels. The
 * fixture registers the gauge class and makes a top-level parent before each test, since a gauge
 * can be created only with both in place. Painting is checked by grabbing the widget into an image
 * and comparing pixels with the background colour set by message.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <memory>

#include "afx/Wnd.h"
#include "zadeva/zadeva.h"

namespace {
class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterGauge(nullptr));
    ASSERT_TRUE(parent.Create(nullptr, "bar", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 40), nullptr, 0));
  }
  void TearDown() override { parent.DestroyWindow(); }
  // grab() renders the widget into a pixmap, so the parent need not be shown on screen.
  QImage Picture(CWnd* w) { return static_cast<QWidget*>(w->GetWidget())->grab().toImage(); }
  CWnd parent;
};

TEST(GaugeClasses, RegisteredClassesAreKnown)
{
  EXPECT_TRUE(RegisterRuler(nullptr));
  EXPECT_TRUE(RegisterBitEdit(nullptr));
  EXPECT_TRUE(IsZadevaClassRegistered("VK_Ruler"));
  EXPECT_TRUE(IsZadevaClassRegistered("VK_BitEdit"));
  EXPECT_FALSE(IsZadevaClassRegistered("VK_Nothing"));
  EXPECT_FALSE(IsZadevaClassRegistered(nullptr));
  // The unknown class alone is enough for null here.
  EXPECT_EQ(CreateZadevaWindow("VK_Nothing", WS_CHILD, CRect(0, 0, 5, 5), nullptr, 1), nullptr);
}

TEST_F(GaugeTest, ChildWithItsIdHiddenUntilShown)
{
  std::unique_ptr<CWnd> w(CreateZadevaWindow("VK_Gauge", WS_CHILD, CRect(10, 2, 110, 18), &parent, 50));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetDlgCtrlID(), 50);
  EXPECT_EQ(w->GetParent(), &parent);
  EXPECT_EQ(w->GetWindowClassName(), CString("VK_Gauge"));
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_NE(dynamic_cast<CGaugeCtrl*>(w.get()), nullptr);
  // A gauge needs a parent window.
  EXPECT_EQ(CreateZadevaWindow("VK_Gauge", WS_CHILD, CRect(0, 0, 5, 5), nullptr, 50), nullptr);
}

TEST_F(GaugeTest, PercentageMessageFillsThatShareOfTheBar)
{
  // A local gauge is destroyed at the end of the test body, before TearDown destroys its parent.
  CGaugeCtrl gauge;
  ASSERT_TRUE(gauge.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 16), &parent, 50));
  gauge.SendMessage(VKGM_SETCOLOR, 1, RGB(10, 200, 30));
  struct Case {
    WPARAM sent;
    // Sent as a huge unsigned value, -5 turns negative again in the control's signed cast and
    // clamps to 0.
    int shown;
  } cases[] = {{0, 0}, {25, 25}, {100, 100}, {250, 100}, {static_cast<WPARAM>(-5), 0}};
  for (const Case& c : cases) {
    gauge.SendMessage(VKGM_SETPERCENT, c.sent, 0);
    EXPECT_EQ(gauge.GetPercent(), c.shown) << c.sent;
    const QImage img = Picture(&gauge);
    // The same integer formula as the painting: 25 percent of 200 pixels gives 50.
    const int filled = 200 * c.shown / 100;
    // Away from the text in the middle: bar colour left of the edge, the
    // background colour right of it.
    const QColor back(10, 200, 30);
    // Row 2 is above the centred text; the limits keep samples at columns 1 and 198 clear of the
    // edge.
    if (filled > 2) { EXPECT_NE(img.pixelColor(1, 2), back) << c.sent; }
    if (filled < 198) { EXPECT_EQ(img.pixelColor(198, 2), back) << c.sent; }
    if (filled >= 198) { EXPECT_NE(img.pixelColor(198, 2), back) << c.sent; }
  }
}

TEST_F(GaugeTest, ColourMessageNeedsWParamOne)
{
  CGaugeCtrl gauge;
  ASSERT_TRUE(gauge.Create(WS_CHILD, CRect(0, 0, 50, 10), &parent, 50));
  gauge.SendMessage(VKGM_SETCOLOR, 1, RGB(1, 2, 3));
  EXPECT_EQ(gauge.GetBackColor(), RGB(1, 2, 3));
  // With wParam 0 the message is ignored, so the earlier colour must remain.
  gauge.SendMessage(VKGM_SETCOLOR, 0, RGB(9, 9, 9));
  EXPECT_EQ(gauge.GetBackColor(), RGB(1, 2, 3));
}

TEST_F(GaugeTest, GaugeNeedsTheChildStyle)
{
  CGaugeCtrl gauge;
  EXPECT_FALSE(gauge.Create(0, CRect(0, 0, 50, 10), &parent, 50));
  EXPECT_EQ(gauge.m_hWnd, nullptr);
}
}  // namespace
