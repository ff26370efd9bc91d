/*
 * Builds the 236-colour application palette once and answers small display, projection and
 * random-number questions; the random seed is shared by the whole process, so setting the same
 * seed repeats the same sequence.
 */
#include "app/AppPalette.h"

#include <climits>

namespace lxapp {

const std::array<PaletteEntry, kPaletteSize>& AppPaletteEntries()
{
  static const std::array<PaletteEntry, kPaletteSize> entries = [] {
    std::array<PaletteEntry, kPaletteSize> e{};
    int i = 0;
    // Red varies slowest, so a cube colour sits at r * 36 + g * 6 + b: 5, 5, 5 is entry 215 and
    // the greys start at 216.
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

bool DisplayNeedsPalette(bool rasterDisplay, bool hasPalette, int paletteSize, int reservedEntries)
{
  return rasterDisplay && hasPalette && paletteSize - reservedEntries >= kPaletteSize;
}

namespace {
uint32_t g_randomSeed = 1;
}

void SetRandomSeed(uint32_t seed) { g_randomSeed = seed; }
uint32_t GetRandomSeed() { return g_randomSeed; }
int NextRandom()
{
  // From seed 1 the state becomes 2745024 and the result is 41.
  g_randomSeed = g_randomSeed * 214013u + 2531011u;
  return int((g_randomSeed >> 16) & 0x7FFF);
}

bool IsProjectionSet(int type) { return type != -1 && type != 0; }
bool ProjectionUsesSphere(int type, int ellipsoidCode) { return IsProjectionSet(type) && ellipsoidCode == 49; }

}  // namespace lxapp
