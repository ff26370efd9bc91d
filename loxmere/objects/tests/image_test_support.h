// Test support for images: packed device-independent bitmaps made by hand
// (the 40-byte header, the colour table, then the rows, the bottom one
// first, each a whole number of 4-byte words) and the images of them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "vazudur2/Gdi.h"
#include "vazudur2/VKBitmap.h"
#include "win/types.h"

namespace lxtest {

// The bytes of one row of w pixels of the bits.
inline size_t PackedRowBytes(int w, int bits) { return (static_cast<size_t>(w) * bits + 31) / 32 * 4; }

// A packed bitmap of w x h pixels of the bits (with a colour table of all
// its entries for 8 bits or fewer): every byte after the header is fill.
inline std::vector<BYTE> PackedDib(int w, int h, int bits = 24, BYTE fill = 0)
{
  const size_t colours = bits <= 8 ? size_t{1} << bits : 0;
  std::vector<BYTE> dib(40 + 4 * colours + PackedRowBytes(w, bits) * static_cast<size_t>(h), fill);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  std::memcpy(dib.data(), &header, 40);
  return dib;
}

// A packed bitmap of 24 bits a pixel painted by colour(x, y), y = 0 the top
// row.
inline std::vector<BYTE> PaintedDib(int w, int h, const std::function<COLORREF(int, int)>& colour)
{
  std::vector<BYTE> dib = PackedDib(w, h);
  const size_t row = PackedRowBytes(w, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, y);
      BYTE* p = dib.data() + 40 + row * static_cast<size_t>(h - 1 - y) + 3 * static_cast<size_t>(x);
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return dib;
}

// The image of a packed bitmap (a failure of the test where it is refused).
inline CBitmapImage ImageOfDib(const std::vector<BYTE>& dib)
{
  CBitmapImage image;
  EXPECT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  return image;
}

// An image of 24 bits a pixel painted by colour(x, y), y = 0 the top row.
inline CBitmapImage PaintedImage(int w, int h, const std::function<COLORREF(int, int)>& colour)
{
  return ImageOfDib(PaintedDib(w, h, colour));
}

}  // namespace lxtest
