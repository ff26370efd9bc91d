// The gradient picture through the off-screen OpenGL target: node pixels in
// their spectrum colours, blanked nodes and values out of range in the
// border colour, the size cap; and the legend's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "maps/GradientMap.h"
#include "meshcraft/Grid.h"
#include "thematic/ColorMap.h"
#include "view/DrawingContexts.h"

namespace {

constexpr COLORREF kBorder = RGB(10, 200, 30);

bool Near(COLORREF a, COLORREF b, int tol = 1)
{
  return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

grd::CGrid TwoByTwo(double a, double b, double c, double d)
{
  grd::CGrid g(2, 2);
  g.SetXMin(0);
  g.SetXMax(100);
  g.SetYMin(0);
  g.SetYMax(50);
  g.SetNode(0, 0, a);
  g.SetNode(0, 1, b);
  g.SetNode(1, 0, c);
  g.SetNode(1, 1, d);
  g.UpdateZLimits();
  return g;
}

}  // namespace

TEST(GradientMap, NodePixelsTakeTheirSpectrumColours)
{
  ColorMap colors;
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 3);
  const grd::CGrid grid = TwoByTwo(0, 1, 2, 3);
  const auto image = RenderGradientGridImage(grid, colors, kBorder, 64, 48);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 64);
  ASSERT_EQ(image->height, 48);
  struct Corner {
    int x, y;
    double z;
  };
  for (const Corner& c : {Corner{0, 0, 0}, Corner{63, 0, 1}, Corner{0, 47, 2}, Corner{63, 47, 3}}) {
    const COLORREF expected = colors.GetColorForValue(c.z);
    EXPECT_TRUE(Near(image->Pixel(c.x, c.y), expected))
        << c.x << "," << c.y << ": " << std::hex << image->Pixel(c.x, c.y) << " vs " << expected;
  }
  // Between the nodes the colours blend: the centre lies between both ends.
  const COLORREF mid = image->Pixel(32, 24);
  EXPECT_GT(GetRValue(mid), 40);
  EXPECT_GT(GetBValue(mid), 40);
}

// A ramp along x: each pixel's colour is the ramp's at the pixel's place,
// whether the nodes fit the renderer's textures (one texel per node) or are
// too many for it (the cells shaded one by one); the tiles of the picture
// join without a seam.
TEST(GradientMap, PixelsFollowTheRampAcrossTilesWithFewOrVeryManyNodes)
{
  ColorMap colors;
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 1);
  for (int cols : {301, 30001}) {
    grd::CGrid grid(3, cols);
    grid.SetXMin(0);
    grid.SetXMax(1000);
    grid.SetYMin(0);
    grid.SetYMax(10);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < cols; ++c) grid.SetNode(r, c, static_cast<double>(c) / (cols - 1));
    grid.UpdateZLimits();
    const int width = 1500;  // three tiles
    const auto image = RenderGradientGridImage(grid, colors, kBorder, width, 4);
    ASSERT_TRUE(image) << cols;
    int worst = 0;
    for (int x = 0; x < width; ++x) {
      const COLORREF expected = colors.GetColor(static_cast<double>(x) / (width - 1));
      for (int y = 0; y < 4; ++y) {
        const COLORREF got = image->Pixel(x, y);
        worst = std::max({worst, std::abs(GetRValue(got) - GetRValue(expected)),
                          std::abs(GetBValue(got) - GetBValue(expected))});
      }
    }
    EXPECT_LE(worst, 2) << cols;
  }
}

// A redraw copies the stored picture at the device's resolution: the whole
// picture into a smaller view, or the part a zoomed view shows; each device
// pixel takes the picture's pixel under its centre.
TEST(GradientMap, RedrawsShowThePicturesPixelsUnderTheViewsPixels)
{
  ColorMap colors;
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 3);
  const auto image = RenderGradientGridImage(TwoByTwo(0, 1, 2, 3), colors, kBorder, 400, 200);
  ASSERT_TRUE(image);
  const double W = image->width, H = image->height;
  // The picture's outer edges in map units (pixel centres at the corners).
  const double hx = 100.0 / (W - 1) / 2, hy = 50.0 / (H - 1) / 2;
  const double left = -hx, bottom = -hy, pw = (100 + 2 * hx) / W, ph = (50 + 2 * hy) / H;
  struct View {
    double x, y, w, h;  // the window: left, bottom, width, height in map units
  };
  for (const View& view : {View{-hx, -hy, 100 + 2 * hx, 50 + 2 * hy}, View{10, 5, 30, 15}}) {
    CDibGDC dc(120, 60, 32);
    dc.FillDib(RGB(255, 255, 255));
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(view.x, view.y + view.h);
    dc.SetWindowExt(view.w, -view.h);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(120, 60);
    DrawGradientPicture(&dc, *image);
    int differing = 0;
    for (int v = 0; v < 60; ++v)
      for (int u = 0; u < 120; ++u) {
        const double x = view.x + (u + 0.5) * view.w / 120, y = view.y + view.h - (v + 0.5) * view.h / 60;
        const int i = std::clamp(static_cast<int>((x - left) / pw), 0, image->width - 1);
        const int j = std::clamp(static_cast<int>((y - bottom) / ph), 0, image->height - 1);
        differing += !Near(dc.GetDibPixel(u, v), image->Pixel(i, j), 4);
      }
    EXPECT_LE(differing, 120 * 60 / 50) << view.w;
  }
}

TEST(GradientMap, BlanksAndOutOfRangeValuesShowTheBorderColour)
{
  ColorMap colors;
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 3);
  const grd::CGrid grid = TwoByTwo(1.70141e38, 1, 2, 7);  // one blank, one above the range
  EXPECT_EQ(GradientNodeColor(colors, 1.70141e38, grid.GetBlankVal(), kBorder), kBorder);
  EXPECT_EQ(GradientNodeColor(colors, 7, grid.GetBlankVal(), kBorder), kBorder);
  EXPECT_EQ(GradientNodeColor(colors, 3 + 1e-7, grid.GetBlankVal(), kBorder), colors.GetColor(1));
  const auto image = RenderGradientGridImage(grid, colors, kBorder, 40, 40);
  ASSERT_TRUE(image);
  EXPECT_TRUE(Near(image->Pixel(0, 0), kBorder));
  EXPECT_TRUE(Near(image->Pixel(39, 39), kBorder));
  EXPECT_TRUE(Near(image->Pixel(39, 0), colors.GetColorForValue(1)));
  // A single-value range colours every node with position 0.
  ColorMap flat;
  flat.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 2, 2);
  EXPECT_EQ(GradientNodeColor(flat, 2, 1e38, kBorder), RGB(0, 0, 255));
}

TEST(GradientMap, PicturesAreCappedAt4096)
{
  ColorMap colors;
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 3);
  const grd::CGrid grid = TwoByTwo(0, 1, 2, 3);
  const auto image = RenderGradientGridImage(grid, colors, kBorder, 8192, 4096);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 4096);
  EXPECT_EQ(image->height, 2048);
  EXPECT_FALSE(RenderGradientGridImage(grd::CGrid(1, 5), colors, kBorder, 10, 10));
}

TEST(GradientMap, LegendValues)
{
  struct Case {
    double lo, hi;
    int n;
    bool ascending;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {0, 100, 5, true, {0, 25, 50, 75, 100}},
      {0.5, 99.5, 5, true, {1, 25, 49, 73, 99}},
      {0, 100, 5, false, {100, 75, 50, 25, 0}},
      {0, 1, 3, true, {0, 0.5, 1}},
      {25, 25, 1, true, {25}},  // one class: no division by zero
      {3, 9, 0, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GradientLegendValues(c.lo, c.hi, c.n, c.ascending), c.expected) << c.lo << " " << c.hi << " " << c.n;
}
