// The gradient picture through the off-screen OpenGL target: node pixels in
// their spectrum colours, blanked nodes and values out of range in the
// border colour, the size cap; and the legend's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "maps/GradientMap.h"
#include "meshcraft/Grid.h"
#include "thematic/ColorMap.h"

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
