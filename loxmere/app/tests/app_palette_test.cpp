// Application palette, dither brushes, colour interpolation, random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/AppPalette.h"

using namespace lxapp;

// Pins exact results of the palette, dither, interpolation, random number and clamping helpers.
// The palette holds 216 colour cube entries, then 20 greys; dithering picks between two
// neighbouring entries for each of 64 ranks. Expected values are literals, so a change of rounding
// or entry order shows up here.
TEST(AppPalette, CubeThenGreys)
{
  const auto& e = AppPaletteEntries();
  // entry = r*36 + g*6 + b
  EXPECT_EQ(e[0].red, 0);
  EXPECT_EQ(e[1 * 36 + 2 * 6 + 3].red, 51);
  EXPECT_EQ(e[1 * 36 + 2 * 6 + 3].green, 102);
  EXPECT_EQ(e[1 * 36 + 2 * 6 + 3].blue, 153);
  EXPECT_EQ(e[215].red, 255);
  EXPECT_EQ(e[216].red, 0);
  EXPECT_EQ(e[217].red, 13);   // 255/19
  EXPECT_EQ(e[226].green, 134);  // 10*255/19
  EXPECT_EQ(e[235].blue, 255);
  for (const auto& p : e)
    EXPECT_EQ(p.flags, PC_NOCOLLAPSE);
}

TEST(AppPalette, DitherRanksArePermutation)
{
  auto r = DitherRanks();
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[8 * 4 + 4], 0);
  // Sorting the local copy proves each rank 0 to 63 occurs once, so a threshold of n selects
  // exactly n cells.
  std::sort(r.begin(), r.end());
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(r[i], i);
}

TEST(AppPalette, Grey128Dithers36RanksToEntry226)
{
  // Grey 128 lies between entry 225 (9*255/19 = 120) and entry 226 (134), so (128-120)*64/14 = 36
  // ranks take the lighter one.
  auto t = DitherColorTable(RGB(128, 128, 128));
  EXPECT_EQ(std::count(t.begin(), t.end(), WORD(226)), 36);
  EXPECT_EQ(std::count(t.begin(), t.end(), WORD(225)), 28);
  EXPECT_EQ(t[35], 226);
  EXPECT_EQ(t[36], 225);
}

TEST(AppPalette, ColourDitherGivesCubeEntries)
{
  // red 0x33 (exact level 1), green 0 and blue 255: every rank shows 1*36+0+5
  auto t = DitherColorTable(RGB(51, 0, 255));
  for (WORD w : t)
    EXPECT_EQ(w, 41);
  // red 25: level 0, lo 0, hi 51, n = 25*64/51 = 31 ranks show red index 1
  t = DitherColorTable(RGB(25, 0, 0));
  EXPECT_EQ(std::count(t.begin(), t.end(), WORD(36)), 31);
  EXPECT_EQ(std::count(t.begin(), t.end(), WORD(0)), 33);
}

TEST(AppPalette, BrushKinds)
{
  struct Case {
    COLORREF colour;
    bool palette;
    bool dithered;
  } cases[] = {
      {RGB(255, 0, 0), true, false},     {RGB(255, 0, 255), true, false}, {RGB(0, 0, 0), true, false},
      {RGB(128, 128, 128), true, true},  {RGB(10, 200, 30), true, true},  {RGB(10, 200, 30), false, false},
  };
  // The last two cases share a colour and differ only in the palette flag, which alone turns
  // dithering off.
  for (const auto& c : cases) {
    ColorBrush b = CreateColorBrush(c.colour, c.palette);
    EXPECT_EQ(b.dithered, c.dithered) << std::hex << c.colour;
    if (!b.dithered) {
      EXPECT_EQ(b.solid, c.colour);
    }
  }
}

TEST(AppPalette, DisplayNeedsPalette)
{
  EXPECT_TRUE(DisplayNeedsPalette(true, true, 256, 20));
  EXPECT_FALSE(DisplayNeedsPalette(true, true, 256, 21));
  EXPECT_FALSE(DisplayNeedsPalette(true, false, 256, 20));
  EXPECT_FALSE(DisplayNeedsPalette(false, true, 256, 20));
}

TEST(AppPalette, InterpolateColor)
{
  // 0.5*255 = 127.5 is truncated to 127; the next two calls show fractions outside 0 to 1 held at
  // the end colours.
  EXPECT_EQ(InterpolateColor(RGB(0, 0, 0), RGB(255, 255, 255), 0.5), RGB(127, 127, 127));
  EXPECT_EQ(InterpolateColor(RGB(10, 20, 30), RGB(200, 20, 0), -1), RGB(10, 20, 30));
  EXPECT_EQ(InterpolateColor(RGB(10, 20, 30), RGB(200, 20, 0), 1.5), RGB(200, 20, 0));
  // truncation toward zero on a falling channel: 30 + int(0.5 * -30) = 15; 30 + int(0.1*-25)=28
  EXPECT_EQ(InterpolateColor(RGB(100, 20, 30), RGB(0, 20, 5), 0.1), RGB(90, 20, 28));
}

TEST(AppPalette, RandomSequence)
{
  SetRandomSeed(1);
  // From seed 1 the state becomes 214013 + 2531011 = 2745024, and dropping its low 16 bits leaves
  // 41.
  EXPECT_EQ(NextRandom(), 41);
  EXPECT_EQ(NextRandom(), 18467);
  EXPECT_EQ(NextRandom(), 6334);
  // Unsigned arithmetic wraps modulo 2^32; three steps must match three draws, so each draw
  // advances the state once.
  uint32_t seed = 1;
  for (int i = 0; i < 3; ++i)
    seed = seed * 214013u + 2531011u;
  EXPECT_EQ(GetRandomSeed(), seed);
}

TEST(AppPalette, ClampAndProjectionHelpers)
{
  EXPECT_EQ(ClampDoubleToInt(-3e9), INT_MIN);
  EXPECT_EQ(ClampDoubleToInt(3e9), INT_MAX);
  EXPECT_EQ(ClampDoubleToInt(-2.9), -2);
  EXPECT_EQ(ClampDoubleToInt(2147483647.0), INT_MAX);
  EXPECT_FALSE(IsProjectionSet(-1));
  EXPECT_FALSE(IsProjectionSet(0));
  EXPECT_TRUE(IsProjectionSet(3));
  EXPECT_TRUE(ProjectionUsesSphere(3, 49));
  // Zero counts as no projection, so 49 gives true only alongside a set one.
  EXPECT_FALSE(ProjectionUsesSphere(0, 49));
  EXPECT_FALSE(ProjectionUsesSphere(3, 12));
}
