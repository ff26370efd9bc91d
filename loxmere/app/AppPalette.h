// The application palette of 256-colour displays, the ordered-dither brushes
// that show other colours on them, colour interpolation and the program's
// reproducible random numbers.
#pragma once

#include <array>
#include <cstdint>

#include "base/ClampInt.h"
#include "thematic/SpectrumColors.h"
#include "win/win.h"

namespace lxapp {

constexpr int kPaletteSize = 236;     // 216 cube entries, then 20 greys
constexpr int kGreyBase = kDitherGreyBase;

struct PaletteEntry {
  BYTE red, green, blue, flags;
};
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// The 236 entries of the application palette.
const std::array<PaletteEntry, kPaletteSize>& AppPaletteEntries();

// The dither brushes and the colour interpolation live with the spectra
// that draw with them (thematic/SpectrumColors.h).
using ::ColorBrush;
using ::CreateColorBrush;
using ::DitherColorTable;
using ::DitherRanks;
using ::InterpolateColor;
using ::IsPureColor;

// Whether a display needs the application palette: a raster display with a
// palette of at least 236 free entries.
bool DisplayNeedsPalette(bool rasterDisplay, bool hasPalette, int paletteSize, int reservedEntries);

void SetRandomSeed(uint32_t seed);
uint32_t GetRandomSeed();
int NextRandom();  // 0..32767

using ::ClampDoubleToInt;

bool IsProjectionSet(int type);
// type set and ellipsoid code 49 (the sphere)
bool ProjectionUsesSphere(int type, int ellipsoidCode);

}  // namespace lxapp
