// The colours of spectra: the program's colour interpolation and the brush
// made for a colour, a solid one or, while the application draws with its
// 236-entry palette, an 8 x 8 ordered-dither pattern of palette entries.
#pragma once

#include <array>

#include "win/win.h"

constexpr int kDitherGreyBase = 216;  // palette: 216 cube entries, then 20 greys

// Each of red, green and blue: a + trunc(t x (b - a)); a channel equal in
// both stays; t at or below 0 gives a, at or above 1 gives b. Top byte 0.
// The channels of a + trunc(t x (b - a)) for t strictly inside 0..1 (a
// channel equal in both gives t x 0 = 0: it stays).
inline COLORREF MixColorInside(COLORREF a, COLORREF b, double t)
{
  const int r = GetRValue(a) + int(t * (int(GetRValue(b)) - int(GetRValue(a))));
  const int g = GetGValue(a) + int(t * (int(GetGValue(b)) - int(GetGValue(a))));
  const int bl = GetBValue(a) + int(t * (int(GetBValue(b)) - int(GetBValue(a))));
  return COLORREF(r | (g << 8) | (bl << 16));
}

inline COLORREF InterpolateColor(COLORREF a, COLORREF b, double t)
{
  a &= 0xFFFFFF;
  b &= 0xFFFFFF;
  if (!(t > 0))
    return a;
  if (t >= 1)
    return b;
  return MixColorInside(a, b, t);
}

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
