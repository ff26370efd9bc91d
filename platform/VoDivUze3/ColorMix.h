// Spectrum nodes and colour interpolation channel by channel, shared by the
// spectrum control and the program's spectra. Interpolation: a + trunc(t x (b - a)) for red, green and blue;
// t at or below 0 (or not a number) gives a, at or above 1 gives b; the top
// byte of the result is 0.
#pragma once

#include "win/win.h"

namespace vkc {

// A node of a colour spectrum: a position from 0 to 1 and a colour.
struct SPECTRUMNODE {
  double position = 0.0;
  COLORREF color = 0;
};

// The rules of a valid spectrum: at least two nodes, the first at exactly
// 0, the last at exactly 1, positions that never decrease.
inline bool IsValidSpectrum(const SPECTRUMNODE* nodes, int count)
{
  if (!nodes || count < 2 || nodes[0].position != 0.0 || nodes[count - 1].position != 1.0)
    return false;
  for (int i = 1; i < count; ++i)
    if (!(nodes[i].position >= nodes[i - 1].position))
      return false;
  return true;
}

// For t strictly inside 0..1 (a channel equal in both gives t x 0 = 0: it
// stays).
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

}  // namespace vkc
