// Packed device-independent bitmaps: the standard colour tables, the
// ordered dither, row padding, and a bitmap section turned into a packed DIB
// that an independent reader (Pillow, through a .bmp file with a file
// header written here from the format's description) reads with the same
// pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/MemoryBlocks.h"
#include "exchange/Dib.h"

namespace fs = std::filesystem;

namespace {

// The colour table starts right behind the 40-byte header, inside the same block, so the returned
// pointer is good only until that block is freed.
const RGBQUAD* Table(const BITMAPINFOHEADER* h)
{
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(h) + 40);
}

TEST(Dib, StandardTablesOfEachDepth)
{
  BITMAPINFOHEADER* one = InitDIBHeader(3, 2, 1, 0);
  EXPECT_EQ(one->biClrUsed, 2u);
  EXPECT_EQ(Table(one)[1].rgbRed, 255);
  EXPECT_EQ(Table(one)[0].rgbGreen, 0);
  // Header 40, two colour entries of 4 bytes, then two rows: 3 pixels of 1 bit need one byte,
  // which is padded to 4.
  EXPECT_EQ(DIBBlockSize(one), 40 + 8 + 4 * 2);
  FreeIfSet(one);
  BITMAPINFOHEADER* four = InitDIBHeader(1, 1, 4, 0);
  EXPECT_EQ(Table(four)[1].rgbRed, 0x7F) << "half intensity is 127";
  EXPECT_EQ(Table(four)[1].rgbBlue, 0);
  EXPECT_EQ(Table(four)[11].rgbBlue, 0xFF);
  EXPECT_EQ(Table(four)[14].rgbGreen, 0xC0);
  FreeIfSet(four);
  BITMAPINFOHEADER* eight = InitDIBHeader(1, 1, 8, 0);
  const RGBQUAD* t = Table(eight);
  // entry 215: all six levels; 43 = blue 1, green 1, red 1
  EXPECT_EQ(t[215].rgbRed, 255);
  // Red counts 36 per level, green and blue share the 6 and the 1, and a level is 255 / 5 = 51. So
  // 43 = 36 + 6 + 1 is one level of each, and 36 is one level of red alone.
  EXPECT_EQ(t[43].rgbBlue, 51);
  EXPECT_EQ(t[43].rgbGreen, 51);
  EXPECT_EQ(t[43].rgbRed, 51);
  EXPECT_EQ(t[36].rgbRed, 51);
  EXPECT_EQ(t[36].rgbBlue, 0);
  // The greys follow the 216 cube entries: entry 216 + k is 255 * k / 19, cut down. k = 2 gives 26
  // where rounding would give 27, and k = 18 gives 241 instead of 242.
  EXPECT_EQ(t[217].rgbRed, 13) << "greys by integer division";
  EXPECT_EQ(t[218].rgbGreen, 26);
  EXPECT_EQ(t[234].rgbBlue, 241);
  EXPECT_EQ(t[235].rgbBlue, 255);
  EXPECT_EQ(t[236].rgbRed, 0);
  EXPECT_EQ(t[255].rgbGreen, 0);
  FreeIfSet(eight);
  BITMAPINFOHEADER* deep = InitDIBHeader(2, 2, 24, 0);
  EXPECT_EQ(DIBColorCount(deep), 0);
  // No table at this depth. A row of 2 pixels is 6 bytes, padded to 8.
  EXPECT_EQ(DIBBlockSize(deep), 40 + 2 * 8);
  FreeIfSet(deep);
}

// A channel value splits into whole levels of 51 and a remainder; the level goes up by one where
// the matrix entry is below the remainder. 50 is level 0 with remainder 50, 102 is level 2 with
// remainder 0.
TEST(Dib, DitherLevels)
{
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(DitherLevel(255, x, y), 5) << "a remainder of 0 never adds one";
      EXPECT_EQ(DitherLevel(0, x, y), 0);
      const int fifty = DitherLevel(50, x, y);
      EXPECT_TRUE(fifty == 0 || fifty == 1);
      EXPECT_EQ(fifty, DitherMatrixEntry(x, y) < 50 ? 1 : 0);
    }
  EXPECT_EQ(DitherMatrixEntry(0, 0), 0);
  EXPECT_EQ(DitherMatrixEntry(0, 7), 50);
  EXPECT_EQ(DitherMatrixEntry(1, 0), 25);
  EXPECT_EQ(DitherMatrixEntry(9, 8), 25) << "the matrix repeats every 8 pixels";
  EXPECT_EQ(DitherLevel(50, 0, 7), 0) << "entry 50 is not below 50";
  EXPECT_EQ(DitherLevel(50, 0, 0), 1);
  EXPECT_EQ(DitherLevel(102, 3, 3), 2);
}

TEST(Dib, OnePixelWideRowsArePaddedToFourBytes)
{
  // two rows of one pixel: each source row 3 bytes of colour and 1 of padding
  const BYTE rgb[8] = {255, 255, 255, 0xEE, 0, 0, 255, 0xEE};  // white, red
  // Source bytes run blue, green, red. The 0xEE padding shows a wrong row step: at 3 bytes per row
  // the second pixel would start with 0xEE and not come out red. Both colours use just levels 0
  // and 5, which dithering leaves alone, so the indexes are exact.
  BITMAPINFOHEADER* dib = CreateDIBFromBits(1, 2, rgb);
  EXPECT_EQ(DIBRowSize(1, 8), 4);
  EXPECT_EQ(DIBBlockSize(dib), 40 + 1024 + 8);
  const BYTE* pixels = DIBBits(dib);
  EXPECT_EQ(pixels[0], 215) << "white";
  // The second row starts at byte 4, and 5 * 36 = 180.
  EXPECT_EQ(pixels[4], 180) << "red: level 5 of red";
  // the 8-bit copy of a packed 24-bit DIB gives the same pixels
  BITMAPINFOHEADER* deep = InitDIBHeader(1, 2, 24, 0);
  // The source rows already have the 4-byte step of a 24-bit DIB one pixel wide, so both rows go
  // over in one copy, padding included.
  std::memcpy(DIBBits(deep), rgb, 8);
  BITMAPINFOHEADER* copy = DIBTo8BitDIB(deep);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DIBBits(copy)[0], 215);
  EXPECT_EQ(DIBBits(copy)[4], 180);
  EXPECT_EQ(DIBTo8BitDIB(copy), nullptr) << "only 24-bit DIBs";
  HGLOBAL block = Create8BitDIB(1, 2, rgb);
  ASSERT_NE(block, nullptr);
  auto* global = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  // The global-memory variant must match in header, table and pixels alike.
  EXPECT_EQ(std::memcmp(global, dib, static_cast<size_t>(DIBBlockSize(dib))), 0);
  GlobalUnlock(block);
  GlobalFree(block);
  FreeIfSet(dib);
  FreeIfSet(deep);
  FreeIfSet(copy);
}

// A .bmp file: the 14-byte file header "BM", the file size, two reserved
// words and the offset of the pixels, then the packed DIB.
void WriteBmp(const fs::path& path, const BITMAPINFOHEADER* dib)
{
  const int size = DIBBlockSize(dib);
  // What precedes the pixels is found by subtracting them from the block, so any colour table is
  // counted. For 5 x 3 at 24 bits: 14 + 88 - 16 * 3 = 54. The height may be negative for top-down
  // rows, hence the absolute value.
  const int offset = 14 + size - DIBRowSize(dib->biWidth, dib->biBitCount) * std::abs(dib->biHeight);
  // Zero-filled, which leaves the reserved words at bytes 6 to 9 at 0.
  std::vector<BYTE> file(14);
  file[0] = 'B';
  file[1] = 'M';
  const uint32_t total = static_cast<uint32_t>(14 + size);
  std::memcpy(&file[2], &total, 4);
  const uint32_t at = static_cast<uint32_t>(offset);
  std::memcpy(&file[10], &at, 4);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dib);
  file.insert(file.end(), bytes, bytes + size);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // another process opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

// Collects standard output only. A command that cannot start or fails gives empty or short text,
// which the caller's comparison then reports.
std::string RunCommand(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

TEST(Dib, ABitmapBecomesAPackedDibThatPillowReads)
{
  // the system's interpreter, where Debian's python3-pil lives
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  const fs::path dir = fs::temp_directory_path() / ("lx_dib_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (int depth : {24, 32, 16}) {
    const int w = 5, h = 3;
    void* bits = nullptr;
    HBITMAP bitmap = CreateSizedDIBSection(nullptr, w, h, depth, nullptr, &bits);
    ASSERT_NE(bitmap, nullptr) << depth;
    // a pattern of colours through the section's own rows
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const BITMAPINFOHEADER* header = GetSelectedDibHeader(dc, &bits);
    ASSERT_NE(header, nullptr);
    const int row = DIBRowSize(w, depth);
    std::vector<std::string> expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // the picture's row y (top first)
        const int stored = header->biHeight > 0 ? h - 1 - y : y;
        BYTE* p = static_cast<BYTE*>(bits) + stored * row + x * (depth / 8);
        // Each channel changes differently with x and y, so swapped channels or flipped rows
        // change the result.
        int r = 40 * x, g = 80 * y, b = 255 - 30 * x;
        if (depth == 16) {
          // Five bits per channel, red highest, low byte first. At x = 1, y = 1 the colour 40, 80,
          // 225 becomes 5, 10, 28, packed as 0x155C.
          const unsigned v = static_cast<unsigned>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          p[0] = static_cast<BYTE>(v & 0xFF);
          p[1] = static_cast<BYTE>(v >> 8);
          // The expected colour is the 5-bit value widened to 8 by repeating its top three bits
          // below: 40 becomes 41, 80 becomes 82, 225 becomes 231. This must come after packing,
          // which needs the unwidened values.
          r = ((r >> 3) << 3) | (r >> 5);
          g = ((g >> 3) << 3) | (g >> 5);
          b = ((b >> 3) << 3) | (b >> 5);
        } else {
          p[0] = static_cast<BYTE>(b);
          p[1] = static_cast<BYTE>(g);
          p[2] = static_cast<BYTE>(r);
        }
        expected.push_back(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
      }
    // The bitmap has to leave the device context before it is converted and deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    BITMAPINFOHEADER* dib = BitmapToDIBBlock(bitmap);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biBitCount, 24) << "more than 8 bits become 24";
    EXPECT_GT(dib->biHeight, 0) << "rows bottom-up";
    const fs::path file = dir / ("bitmap" + std::to_string(depth) + ".bmp");
    WriteBmp(file, dib);
    const std::string read = RunCommand(python + " -c \"from PIL import Image; im = Image.open('" + file.string() +
                                 "').convert('RGB'); print(im.size); "
                                 "[print('%d,%d,%d' % im.getpixel((x, y))) for y in range(im.size[1]) "
                                 "for x in range(im.size[0])]\"");
    std::string want = "(5, 3)\n";
    for (const std::string& e : expected)
      want += e + "\n";
    EXPECT_EQ(read, want) << depth;
    HGLOBAL global = BitmapToDIB(bitmap);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(std::memcmp(GlobalLock(global), dib, static_cast<size_t>(DIBBlockSize(dib))), 0);
    GlobalUnlock(global);
    GlobalFree(global);
    FreeIfSet(dib);
    DeleteObject(bitmap);
  }
  // an 8-bit section keeps its own colour table
  BITMAPINFOHEADER* info = InitDIBHeader(2, 2, 8, 0);
  // RGBQUAD is ordered blue, green, red, so the 3 is the red checked below. The entry differs from
  // the standard table, which shows that the section's own colours are carried over.
  reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + 40)[7] = RGBQUAD{1, 2, 3, 0};
  void* bits = nullptr;
  HBITMAP eight = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(eight, nullptr);
  static_cast<BYTE*>(bits)[0] = 7;
  BITMAPINFOHEADER* dib = BitmapToDIBBlock(eight);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->biBitCount, 8);
  EXPECT_EQ(Table(dib)[7].rgbRed, 3);
  EXPECT_EQ(DIBBits(dib)[0], 7);
  FreeIfSet(dib);
  FreeIfSet(info);
  DeleteObject(eight);
  EXPECT_EQ(BitmapToDIBBlock(nullptr), nullptr) << "no bits, no DIB";
  fs::remove_all(dir);
}

}  // namespace
