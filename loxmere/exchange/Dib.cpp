/*
 * Computes the layout of packed bitmaps, allocates and fills them, and reduces 24-bit pixels to 8
 * bits. The size, table and pixel positions all derive from the header, so a header must be filled
 * before its pixels can be located. Heap and global variants share the size check, the header
 * filling and the dithering, and differ in who allocates and how the block is released. Conversion
 * from a bitmap handle runs through one template that receives the allocator as a function. The
 * dithering writes colour indexes that match the order in which the 8-bit table is built.
 */
#include "exchange/Dib.h"

#include <algorithm>
#include <cstring>

#include "afx/Exceptions.h"
#include "base/MemoryBlocks.h"

namespace {

// Read as eight groups of eight: x & 7 picks the group and y & 7 the entry in it, so the pattern
// repeats every 8 pixels both ways.
const BYTE kDither[64] = {0,  38, 9,  47, 2,  40, 11, 50, 25, 12, 35, 22, 27, 15, 37, 24, 6,  44, 3,  41, 8,  47,
                          5,  43, 31, 19, 28, 15, 34, 21, 31, 18, 1,  39, 11, 49, 0,  39, 10, 48, 27, 14, 36, 23,
                          26, 13, 35, 23, 7,  46, 4,  43, 7,  45, 3,  42, 33, 20, 30, 17, 32, 19, 29, 16};

// Written as 0xRRGGBB; Quad turns each entry into the blue, green, red order of RGBQUAD.
const DWORD kSixteen[16] = {0x000000, 0x7F0000, 0x007F00, 0x7F7F00, 0x00007F, 0x7F007F, 0x007F7F, 0x7F7F7F,
                            0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xC0C0C0, 0xFFFFFF};

RGBQUAD* Table(BITMAPINFOHEADER* h)
{
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(h) + sizeof(BITMAPINFOHEADER));
}

RGBQUAD Quad(DWORD rrggbb)
{
  return RGBQUAD{static_cast<BYTE>(rrggbb & 0xFF), static_cast<BYTE>((rrggbb >> 8) & 0xFF),
                 static_cast<BYTE>((rrggbb >> 16) & 0xFF), 0};
}

// Offset of the first pixel: 8 bits with biClrUsed 0 give 40 + 256 * 4 = 1064, plain 24 bits give
// 40, and BI_BITFIELDS adds 12 bytes for the masks.
int HeaderAndTable(const BITMAPINFOHEADER* h)
{
  return static_cast<int>(sizeof(BITMAPINFOHEADER)) + DIBColorCount(h) * 4 + (h->biCompression == BI_BITFIELDS ? 12 : 0);
}

// A negative biHeight marks a top-down bitmap; sizes and loops need the number of rows.
int Height(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

}  // namespace

int DIBColorCount(const BITMAPINFOHEADER* h)
{
  // A count set in the header wins at every depth, because the table then takes up that room even
  // before 24-bit pixels.
  if (h->biClrUsed)
    return static_cast<int>(h->biClrUsed);
  return h->biBitCount <= 8 ? 1 << h->biBitCount : 0;
}

int DIBRowSize(int width, int bits)
{
  return static_cast<int>(DibRowBytes(width, bits));
}

int DIBBlockSize(const BITMAPINFOHEADER* h)
{
  return HeaderAndTable(h) + DIBRowSize(h->biWidth, h->biBitCount) * Height(h);
}

BYTE* DIBBits(BITMAPINFOHEADER* h)
{
  return reinterpret_cast<BYTE*>(h) + HeaderAndTable(h);
}

// Writes no more entries than the header counts, so a shortened table is not overrun. biBitCount
// and the colour count have to be set before the call.
void InitDIBColorTable(BITMAPINFOHEADER* h)
{
  RGBQUAD* t = Table(h);
  const int n = DIBColorCount(h);
  switch (h->biBitCount) {
    case 1:
      if (n > 0)
        t[0] = Quad(0);
      if (n > 1)
        t[1] = Quad(0xFFFFFF);
      break;
    case 4:
      for (int i = 0; i < std::min(n, 16); ++i)
        t[i] = Quad(kSixteen[i]);
      break;
    case 8:
      // Blue changes fastest, then green, then red. Entry 100 has blue 100 % 6 = 4, green 16 % 6 =
      // 4 and red 2, which gives 204, 204 and 102. The dithering computes its indexes in the same
      // order, so the two must change together.
      for (int i = 0; i < std::min(n, 256); ++i) {
        if (i < 216)
          t[i] = RGBQUAD{static_cast<BYTE>((i % 6) * 51), static_cast<BYTE>(((i / 6) % 6) * 51),
                         static_cast<BYTE>(((i / 36) % 6) * 51), 0};
        else if (i < 236) {
          // Twenty greys from 0 at entry 216 to 255 at entry 235; entry 225 gives 9 * 255 / 19 =
          // 120.
          const BYTE g = static_cast<BYTE>(((i - 216) * 255) / 19);
          t[i] = RGBQUAD{g, g, g, 0};
        } else
          t[i] = RGBQUAD{0, 0, 0, 0};
      }
      break;
    default:
      break;
  }
}

// The block behind the header must already have room for the colour table, because the last step
// writes it.
void FillDIBInfoHeader(BITMAPINFOHEADER* h, int bits, int colors, int width, int height)
{
  std::memset(h, 0, sizeof *h);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bits);
  h->biCompression = BI_RGB;
  h->biClrUsed = h->biClrImportant = static_cast<DWORD>(colors);
  InitDIBColorTable(h);
}

namespace {
int Colors(int bits, int colors)
{
  return colors ? colors : (bits <= 8 ? 1 << bits : 0);
}
// The size is computed in 64 bits and refused with the memory exception when it passes 2^31 - 1 or
// the width is negative, before anything is allocated. A 24-bit picture of 3 x 2 pixels has rows
// of 12 bytes and takes 40 + 24 = 64.
int FullSize(int width, int height, int bits, int colors)
{
  const long long size = static_cast<long long>(sizeof(BITMAPINFOHEADER)) + Colors(bits, colors) * 4LL +
                         static_cast<long long>(DIBRowSize(width, bits)) * (height < 0 ? -height : height);
  if (width < 0 || size > 0x7FFFFFFF)
    AfxThrowMemoryException();
  return static_cast<int>(size);
}
}  // namespace

BITMAPINFOHEADER* InitDIBHeader(int width, int height, int bits, int colors)
{
  const int size = FullSize(width, height, bits, colors);
  auto* h = static_cast<BITMAPINFOHEADER*>(CheckedMalloc(size));
  std::memset(h, 0, static_cast<size_t>(size));  // row padding included
  FillDIBInfoHeader(h, bits, Colors(bits, colors), width, height);
  return h;
}

// The block is returned unlocked and belongs to the caller, who has to lock it to reach the
// header.
HGLOBAL AllocDIBBlock(int width, int height, int bits, int colors)
{
  const int size = FullSize(width, height, bits, colors);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
  if (!block)
    AfxThrowMemoryException();
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  std::memset(h, 0, static_cast<size_t>(size));
  FillDIBInfoHeader(h, bits, Colors(bits, colors), width, height);
  GlobalUnlock(block);
  return block;
}

int DitherMatrixEntry(int x, int y)
{
  return kDither[(x & 7) * 8 + (y & 7)];
}

// For v = 128 the level is 2 with remainder 26: an entry of 0 raises it to 3, an entry of 38
// leaves it at 2. Over an area the mix approaches the original value.
int DitherLevel(int v, int x, int y)
{
  return v / 51 + (DitherMatrixEntry(x, y) < v % 51 ? 1 : 0);
}

void DitherRGBToDIB8(BITMAPINFOHEADER* dib, const BYTE* rgb, int width, int height)
{
  // Source and destination rows are padded separately, so each has its own stride. Row y goes to
  // row y without flipping, and the DIB must hold at least width x height pixels.
  const int sourceRow = DIBRowSize(width, 24);
  const int destRow = DIBRowSize(dib->biWidth, 8);
  BYTE* out = DIBBits(dib);
  for (int y = 0; y < height; ++y) {
    const BYTE* s = rgb + static_cast<size_t>(y) * static_cast<size_t>(sourceRow);
    BYTE* d = out + static_cast<size_t>(y) * static_cast<size_t>(destRow);
    for (int x = 0; x < width; ++x, s += 3) {
      const int b = DitherLevel(s[0], x, y), g = DitherLevel(s[1], x, y), r = DitherLevel(s[2], x, y);
      // The index into the colour cube: r = 2, g = 4, b = 4 gives (12 + 4) * 6 + 4 = 100, the
      // entry with red 102, green 204 and blue 204.
      d[x] = static_cast<BYTE>((r * 6 + g) * 6 + b);
    }
  }
}

BITMAPINFOHEADER* CreateDIBFromBits(int width, int height, const BYTE* rgb)
{
  BITMAPINFOHEADER* h = InitDIBHeader(width, height, 8, 256);
  DitherRGBToDIB8(h, rgb, width, height);
  return h;
}

HGLOBAL Create8BitDIB(int width, int height, const BYTE* rgb)
{
  HGLOBAL block = AllocDIBBlock(width, height, 8, 256);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  DitherRGBToDIB8(h, rgb, width, height);
  GlobalUnlock(block);
  return block;
}

BITMAPINFOHEADER* DIBTo8BitDIB(const BITMAPINFOHEADER* dib)
{
  if (!dib || dib->biBitCount != 24)
    return nullptr;
  const BYTE* pixels = reinterpret_cast<const BYTE*>(dib) + HeaderAndTable(dib);
  return CreateDIBFromBits(dib->biWidth, Height(dib), pixels);
}

namespace {

// The packed DIB of a bitmap section into a block the allocator gives.
template <class Alloc>
bool ConvertBitmap(HBITMAP bitmap, Alloc alloc)
{
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc)
    return false;
  HGDIOBJ old = SelectObject(dc, bitmap);
  void* bits = nullptr;
  const BITMAPINFOHEADER* src = old ? GetSelectedDibHeader(dc, &bits) : nullptr;
  bool ok = false;
  if (src && bits && src->biWidth > 0) {
    // The depth is rounded up to one the packed form supports: 16 and 32 bits both become 24,
    // which has no table.
    const int planesBits = src->biBitCount * std::max<int>(src->biPlanes, 1);
    const int depth = planesBits <= 1 ? 1 : planesBits <= 4 ? 4 : planesBits <= 8 ? 8 : 24;
    const int colors = depth <= 8 ? 1 << depth : 0;
    const int w = src->biWidth, h = Height(src);
    BITMAPINFOHEADER* out = alloc(w, h, depth, colors);
    out->biHeight = h;  // bottom-up
    // Filling the header left the image size 0, so it is set here from the padded rows.
    out->biSizeImage = static_cast<DWORD>(DIBRowSize(w, depth) * h);
    const int srcRow = DIBRowSize(w, src->biBitCount);
    const int dstRow = DIBRowSize(w, depth);
    const BYTE* in = static_cast<const BYTE*>(bits);
    BYTE* dst = DIBBits(out);
    if (depth <= 8) {
      const int srcColors = DIBColorCount(src);
      // The source table is found through biSize, since the header of a bitmap section may be
      // longer than the plain 40 bytes.
      const auto* srcTable = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(src) + src->biSize);
      RGBQUAD* table = Table(out);
      // Entries the source lacks are set to black, replacing the standard colours the allocator
      // put there.
      for (int i = 0; i < colors; ++i)
        table[i] = i < srcColors ? srcTable[i] : RGBQUAD{0, 0, 0, 0};
    }
    for (int y = 0; y < h; ++y) {
      // rows bottom-up in the DIB: a top-down source is read from its end
      const BYTE* s = in + static_cast<size_t>(src->biHeight < 0 ? h - 1 - y : y) * static_cast<size_t>(srcRow);
      BYTE* d = dst + static_cast<size_t>(y) * static_cast<size_t>(dstRow);
      // Equal depths have equal row sizes, so the padded row is copied whole.
      if (depth <= 8 && src->biBitCount == depth) {
        std::memcpy(d, s, static_cast<size_t>(dstRow));
      } else if (src->biBitCount == 24) {
        std::memcpy(d, s, static_cast<size_t>(w) * 3);
      } else if (src->biBitCount == 32) {
        for (int x = 0; x < w; ++x) {
          d[3 * x] = s[4 * x];
          d[3 * x + 1] = s[4 * x + 1];
          d[3 * x + 2] = s[4 * x + 2];
        }
      } else if (src->biBitCount == 16) {
        for (int x = 0; x < w; ++x) {
          const unsigned p = static_cast<unsigned>(s[2 * x]) | (static_cast<unsigned>(s[2 * x + 1]) << 8);
          const unsigned b = p & 31, g = (p >> 5) & 31, r = (p >> 10) & 31;
          // Five bits are spread over eight by repeating the top bits: 31 becomes 248 + 7 = 255
          // and 16 becomes 128 + 4 = 132, so full intensity stays full.
          d[3 * x] = static_cast<BYTE>((b << 3) | (b >> 2));
          d[3 * x + 1] = static_cast<BYTE>((g << 3) | (g >> 2));
          d[3 * x + 2] = static_cast<BYTE>((r << 3) | (r >> 2));
        }
      } else {
        std::memcpy(d, s, static_cast<size_t>(std::min(srcRow, dstRow)));
      }
    }
    ok = true;
  }
  // The caller's bitmap must leave the context before the context is deleted.
  if (old)
    SelectObject(dc, old);
  DeleteDC(dc);
  return ok;
}

}  // namespace

BITMAPINFOHEADER* BitmapToDIBBlock(HBITMAP bitmap)
{
  BITMAPINFOHEADER* result = nullptr;
  if (!ConvertBitmap(bitmap, [&](int w, int h, int bits, int colors) {
        return result = InitDIBHeader(w, h, bits, colors);
      })) {
    FreeIfSet(result);
    return nullptr;
  }
  return result;
}

HGLOBAL BitmapToDIB(HBITMAP bitmap)
{
  HGLOBAL block = nullptr;
  const bool ok = ConvertBitmap(bitmap, [&](int w, int h, int bits, int colors) {
    block = AllocDIBBlock(w, h, bits, colors);
    // The lock taken here stays for the whole conversion and is undone after it.
    return static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  });
  if (block)
    GlobalUnlock(block);
  if (!ok && block) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}
