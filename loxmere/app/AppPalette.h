// The application palette of 256-colour displays, the ordered-dither brushes
// that show other colours on them, colour interpolation and the program's
// reproducible random numbers.
#pragma once

#include <array>
#include <cstdint>

#include "win/win.h"

namespace lxapp {

constexpr int kPaletteSize = 236;     // 216 cube entries, then 20 greys
constexpr int kGreyBase = 216;

struct PaletteEntry {
  BYTE red, green, blue, flags;
};
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// The 236 entries of the application palette.
const std::array<PaletteEntry, kPaletteSize>& AppPaletteEntries();

// The 8 x 8 ordered-dither ranks (row-major), 0..63.
const std::array<BYTE, 64>& DitherRanks();

// The colour table of the dither pattern for a colour: for each rank, the
// palette entry a pixel of that rank shows.
std::array<WORD, 64> DitherColorTable(COLORREF colour);

// Whether every channel is 0 or 255.
bool IsPureColor(COLORREF colour);

// What CreateColorBrush makes.
struct ColorBrush {
  bool dithered = false;
  COLORREF solid = 0;               // when not dithered
  std::array<WORD, 64> table{};     // when dithered: palette index by rank
};
// A solid brush unless the palette is in use and the colour is not pure.
ColorBrush CreateColorBrush(COLORREF colour, bool paletteInUse);

// Whether a display needs the application palette: a raster display with a
// palette of at least 236 free entries.
bool DisplayNeedsPalette(bool rasterDisplay, bool hasPalette, int paletteSize, int reservedEntries);

COLORREF InterpolateColor(COLORREF a, COLORREF b, double t);

void SetRandomSeed(uint32_t seed);
uint32_t GetRandomSeed();
int NextRandom();  // 0..32767

int ClampDoubleToInt(double x);

bool IsProjectionSet(int type);
// type set and ellipsoid code 49 (the sphere)
bool ProjectionUsesSphere(int type, int ellipsoidCode);

}  // namespace lxapp
