// The light direction control and the anisotropy ellipse, drawn into
// pictures and driven by their mouse handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "spectrum_test_support.h"
#include "thematic/AnisotropyCtrl.h"
#include "thematic/LightDirCtl.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"

using namespace lxtest;

namespace {

class LightDir : public ::testing::Test {
 protected:
  void SetUp() override
  {
    oldX = g_screenDpiX;
    oldY = g_screenDpiY;
    g_screenDpiX = g_screenDpiY = 96;
  }
  void TearDown() override
  {
    g_screenDpiX = oldX;
    g_screenDpiY = oldY;
  }
  int oldX = 0, oldY = 0;
};

TEST_F(LightDir, NewControlShowsTheSunRightOfTheCentreAt45Degrees)
{
  CLightDirCtl c;
  Canvas p(101, 101);
  c.DrawItem(&p.item);
  const POINT centre = c.GetCentre();
  EXPECT_EQ(50, centre.x);
  const POINT sun = c.SunCentre();
  EXPECT_EQ(50 + int(std::lround(std::cos(3.1415926535898 / 4) * 40)), sun.x);
  EXPECT_EQ(50, sun.y);
  EXPECT_EQ(RGB(255, 255, 0), p.At(sun.x, sun.y));  // the yellow sun disc
  EXPECT_TRUE(p.DarkNear(centre.x, centre.y - 20));  // the cross hair
  EXPECT_TRUE(p.DarkNear(centre.x - 40, centre.y));  // the disc's rim
}

TEST_F(LightDir, ClicksSetTheAngles)
{
  CLightDirCtl c;
  Canvas p(101, 101);
  c.DrawItem(&p.item);
  struct Case {
    POINT at;
    double h, v;
  } cases[] = {
      {{50, 50}, 0, 90},
      {{50, 30}, 90, std::acos(0.5) * 180 / 3.1415926535898},
      {{50, 70}, -90, std::acos(0.5) * 180 / 3.1415926535898},
      {{100, 50}, 0, 0},    // outside the disc: height 0
      {{0, 0}, 135, 0},
  };
  for (const Case& k : cases) {
    c.OnLButtonDown(0, k.at);
    c.OnLButtonUp(0, k.at);
    double h = -1, v = -1;
    c.GetAngles(h, v);
    EXPECT_NEAR(k.h, h, 1e-9) << k.at.x << "," << k.at.y;
    EXPECT_NEAR(k.v, v, 1e-9) << k.at.x << "," << k.at.y;
  }
  // a drag moves the sun while the button is held
  c.OnLButtonDown(0, POINT{50, 50});
  c.OnMouseMove(0, POINT{30, 50});
  double h = 0, v = 0;
  c.GetAngles(h, v);
  EXPECT_NEAR(180, h, 1e-9);
  c.OnLButtonUp(0, POINT{30, 50});
  c.OnMouseMove(0, POINT{50, 50});  // released: nothing
  c.GetAngles(h, v);
  EXPECT_NEAR(180, h, 1e-9);
}

// Before the control is first drawn it has no disc: a press and a drag
// change no angle; once drawn, the same press sets them.
TEST_F(LightDir, APressBeforeTheFirstDrawingChangesNothing)
{
  CLightDirCtl c;
  double h0 = -1, v0 = -1;
  c.GetAngles(h0, v0);
  c.OnLButtonDown(0, POINT{50, 30});
  c.OnMouseMove(0, POINT{30, 50});
  c.OnLButtonUp(0, POINT{30, 50});
  double h = -1, v = -1;
  c.GetAngles(h, v);
  EXPECT_EQ(h0, h);
  EXPECT_EQ(v0, v);
  Canvas p(101, 101);
  c.DrawItem(&p.item);
  c.OnLButtonDown(0, POINT{50, 30});
  c.OnLButtonUp(0, POINT{50, 30});
  c.GetAngles(h, v);
  EXPECT_NEAR(90, h, 1e-9);
}

TEST_F(LightDir, DiscIsRoundInAControlTwiceAsWideAsHigh)
{
  CLightDirCtl c;
  Canvas p(200, 100);
  c.DrawItem(&p.item);
  EXPECT_EQ(c.GetHalfSize().cx, c.GetHalfSize().cy);
  EXPECT_EQ(50, c.GetHalfSize().cy);
  // the rim as far to the right as down from the centre
  const POINT m = c.GetCentre();
  EXPECT_TRUE(p.DarkNear(m.x, m.y + 40));
  EXPECT_TRUE(p.DarkNear(m.x - 40, m.y));
  EXPECT_FALSE(p.DarkNear(m.x - 80, m.y, 2));
}

TEST(Anisotropy, SettersNormaliseAndRepaintOnlyOnChange)
{
  CAnisotropyCtrl c;
  for (double bad : {0.0, -2.0, 1e-39, 1e39}) {
    c.SetRatioAngle(bad, 0, 1);
    EXPECT_EQ(1.0, c.GetRatio()) << bad;
  }
  const int before = c.GetInvalidations();
  c.SetRatioAngle(0.5, 30, 4);
  c.SetRatioAngle(0.5, 30, 4);
  EXPECT_EQ(before + 1, c.GetInvalidations());
  c.SetRatioAngle(0.5, 390, 4);
  EXPECT_EQ(before + 1, c.GetInvalidations());
  EXPECT_NEAR(-30 * 3.1415926535898 / 180, c.GetAngle(), 1e-12);
  c.SetAxes(0, 5, 30, 4);
  EXPECT_EQ(1.0, c.GetRatio());
  c.SetAxes(4, 2, 30, 4);
  EXPECT_EQ(0.5, c.GetRatio());
}

std::vector<COLORREF> Draw(double ratio, double degrees, int sectors, int w = 120, int h = 120)
{
  CAnisotropyCtrl c;
  c.SetRatioAngle(ratio, degrees, sectors);
  Canvas p(w, h);
  c.DrawItem(&p.item);
  return p.All();
}

TEST(Anisotropy, SameAnglesDrawTheSamePixels)
{
  EXPECT_EQ(Draw(0.4, 30, 3), Draw(0.4, 390, 3));
  EXPECT_NE(Draw(0.4, 30, 3), Draw(0.4, 60, 3));
  EXPECT_EQ(Draw(0, 0, 1), Draw(1, 0, 1));   // a ratio of 0 draws a circle
  EXPECT_EQ(Draw(-3, 0, 1), Draw(1, 0, 1));  // so does a negative one
  EXPECT_NE(Draw(0.5, 0, 1), Draw(1, 0, 1));
}

TEST(Anisotropy, FourSectorsDrawLinesAtRightAngles)
{
  CAnisotropyCtrl c;
  c.SetRatioAngle(1, 0, 4);
  Canvas p(121, 121);
  c.DrawItem(&p.item);
  // the centre is (61, 61); the radius 400 of 1000 is 48 pixels
  for (auto [x, y] : {std::pair{81, 61}, {41, 61}, {61, 81}, {61, 41}})
    EXPECT_TRUE(p.DarkNear(x, y)) << x << "," << y;
  EXPECT_FALSE(p.DarkNear(75, 75));  // no line on the diagonal
  CAnisotropyCtrl one;
  Canvas q(121, 121);
  one.DrawItem(&q.item);
  EXPECT_FALSE(q.DarkNear(81, 61));  // one sector: the grey axis only
  bool grey = false;
  for (int y = 60; y <= 62; ++y)
    grey |= q.At(81, y) == RGB(170, 170, 170);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(q.DarkNear(109, 61));  // the circle
}

}  // namespace
