#include "app/AppPalette.h"

#include <climits>

namespace lxapp {

const std::array<PaletteEntry, kPaletteSize>& AppPaletteEntries()
{
  static const std::array<PaletteEntry, kPaletteSize> entries = [] {
    std::array<PaletteEntry, kPaletteSize> e{};
    int i = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          e[i++] = {BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), PC_NOCOLLAPSE};
    for (int k = 0; k < 20; ++k) {
      BYTE v = BYTE(k * 255 / 19);
      e[i++] = {v, v, v, PC_NOCOLLAPSE};
    }
    return e;
  }();
  return entries;
}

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
  level = v * steps / 255;
  if (level == steps)
    return 0;
  int lo = level * 255 / steps;
  int hi = (level * 255 + 255) / steps;
  return (v - lo) * 64 / (hi - lo);
}
}  // namespace

std::array<WORD, 64> DitherColorTable(COLORREF colour)
{
  std::array<WORD, 64> table{};
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (r == g && g == b) {
    int level = 0;
    int n = RanksAbove(r, 19, level);
    for (int rank = 0; rank < 64; ++rank)
      table[rank] = WORD(kGreyBase + level + (rank < n ? 1 : 0));
    return table;
  }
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
    brush.solid = colour;
    return brush;
  }
  brush.dithered = true;
  brush.table = DitherColorTable(colour);
  return brush;
}

bool DisplayNeedsPalette(bool rasterDisplay, bool hasPalette, int paletteSize, int reservedEntries)
{
  return rasterDisplay && hasPalette && paletteSize - reservedEntries >= kPaletteSize;
}

COLORREF InterpolateColor(COLORREF a, COLORREF b, double t)
{
  if (a == b || t <= 0)
    return a;
  if (t >= 1)
    return b;
  auto mix = [t](int ca, int cb) { return ca == cb ? ca : ca + int(t * (cb - ca)); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

namespace {
uint32_t g_randomSeed = 1;
}

void SetRandomSeed(uint32_t seed) { g_randomSeed = seed; }
uint32_t GetRandomSeed() { return g_randomSeed; }
int NextRandom()
{
  g_randomSeed = g_randomSeed * 214013u + 2531011u;
  return int((g_randomSeed >> 16) & 0x7FFF);
}

int ClampDoubleToInt(double x)
{
  if (x < -2147483648.0)
    return INT_MIN;
  if (x > 2147483647.0)
    return INT_MAX;
  return int(x);
}

bool IsProjectionSet(int type) { return type != -1 && type != 0; }
bool ProjectionUsesSphere(int type, int ellipsoidCode) { return IsProjectionSet(type) && ellipsoidCode == 49; }

}  // namespace lxapp
