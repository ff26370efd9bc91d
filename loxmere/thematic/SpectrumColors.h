// The colours of spectra: the program's colour interpolation and the brush
// made for a colour, a solid one or, while the application draws with its
// 236-entry palette, an 8 x 8 ordered-dither pattern of palette entries.
#pragma once

#include <array>

#include "VoDivUze3/ColorMix.h"
#include "win/win.h"

constexpr int kDitherGreyBase = 216;  // palette: 216 cube entries, then 20 greys

// InterpolateColor (VoDivUze3/ColorMix.h): each of red, green and blue
// a + trunc(t x (b - a)); t at or below 0 gives a, at or above 1 gives b.
using vkc::InterpolateColor;
using vkc::MixColorInside;

// The 8 x 8 ordered-dither ranks (row-major), 0..63.
const std::array<BYTE, 64>& DitherRanks();
// For each rank, the palette entry a pixel of that rank shows.
std::array<WORD, 64> DitherColorTable(COLORREF colour);
// Whether every channel is 0 or 255.
bool IsPureColor(COLORREF colour);

struct ColorBrush {
  bool dithered = false;
  COLORREF solid = 0;            // when not dithered
  std::array<WORD, 64> table{};  // when dithered: palette index by rank
};
// A solid brush unless the palette is in use and the colour is not pure.
ColorBrush CreateColorBrush(COLORREF colour, bool paletteInUse);

// Whether the application draws with its palette (false unless the main
// frame found a palette display).
bool AppUsesPalette();
void SetAppUsesPalette(bool uses);
