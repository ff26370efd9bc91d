/*
 * Turns a colour into a solid brush or a table of 64 palette entries, one for each dither rank.
 * Each channel falls between two neighbouring palette levels, and RanksAbove decides how many
 * ranks show the upper one.
 */
#include "thematic/SpectrumColors.h"

#include <atomic>

const std::array<BYTE, 64>& DitherRanks()
{
  static const std::array<BYTE, 64> ranks = {
      1,  59, 15, 55, 2,  56, 12, 52,  //
      43, 27, 39, 23, 40, 24, 36, 20,  //
      11, 51, 7,  61, 8,  48, 4,  62,  //
      35, 19, 45, 29, 32, 16, 46, 30,  //
      3,  57, 13, 53, 0,  58, 14, 54,  //
      41, 25, 37, 21, 42, 26, 38, 22,  //
      9,  49, 5,  63, 10, 50, 6,  60,  //
      33, 17, 47, 31, 34, 18, 44, 28};
  return ranks;
}

namespace {
// The number of ranks that show the next level up for a channel value with
// the given number of steps (19 for greys, 5 for the cube).
int RanksAbove(int v, int steps, int& level)
{
  // Returns 0 to 64. With v = 128 and 5 steps, level is 2, lo 102 and hi 153, so 26 * 64 / 51
  // gives 32: half the ranks show level 3. At 255 there is no higher level, which keeps the index
  // inside the palette.
  level = v * steps / 255;
  if (level == steps)
    return 0;
  int lo = level * 255 / steps;
  int hi = (level * 255 + 255) / steps;
  return (v - lo) * 64 / (hi - lo);
}

// Relaxed access is enough because the flag stands alone and publishes no other data.
std::atomic<bool> g_usesPalette{false};
}  // namespace

std::array<WORD, 64> DitherColorTable(COLORREF colour)
{
  std::array<WORD, 64> table{};
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (r == g && g == b) {
    int level = 0;
    int n = RanksAbove(r, 19, level);
    for (int rank = 0; rank < 64; ++rank)
      table[rank] = WORD(kDitherGreyBase + level + (rank < n ? 1 : 0));
    return table;
  }
  // Builds red * 36 + green * 6 + blue. RGB(128, 0, 255) gives 3 * 36 + 5 = 113 for ranks below 32
  // and 2 * 36 + 5 = 77 for the others.
  for (int v : {r, g, b}) {
    int level = 0;
    int n = RanksAbove(v, 5, level);
    for (int rank = 0; rank < 64; ++rank)
      table[rank] = WORD(table[rank] * 6 + level + (rank < n ? 1 : 0));
  }
  return table;
}

bool IsPureColor(COLORREF colour)
{
  for (int c : {int(GetRValue(colour)), int(GetGValue(colour)), int(GetBValue(colour))})
    if (c != 0 && c != 255)
      return false;
  return true;
}

ColorBrush CreateColorBrush(COLORREF colour, bool paletteInUse)
{
  ColorBrush brush;
  if (!paletteInUse || IsPureColor(colour)) {
    // Drops the top byte of the COLORREF, leaving the three channels.
    brush.solid = colour & 0xFFFFFF;
    return brush;
  }
  brush.dithered = true;
  brush.table = DitherColorTable(colour);
  return brush;
}

bool AppUsesPalette() { return g_usesPalette.load(std::memory_order_relaxed); }
void SetAppUsesPalette(bool uses) { g_usesPalette.store(uses, std::memory_order_relaxed); }
