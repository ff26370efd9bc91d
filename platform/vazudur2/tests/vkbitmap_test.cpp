// Packed bitmaps: headers checked against their bytes, the compressed block,
// masks, and the image operations. The median and convolution results are
// those of scipy.ndimage (median_filter, convolve; mode "reflect", results
// clipped to 0..255) on the hand-made 6 x 5 picture below.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vazudur2/VKBitmap.h"

namespace {

// Builds small packed bitmaps in memory, hands them to CBitmapImage and compares the pixels,
// indices and sizes it reports with values worked out independently. GreyImage loads this picture
// afresh wherever a result is compared, because the operations change the image in place;
// ExpectGrey then reads the result back. Header and PackedImage write the input bytes by hand, so
// the header checks and the colour conversion rest on known layouts. The compressed block tests
// stand apart: they pass plain bytes through the REDezoress functions and back, then damage or
// shorten the block and expect a refusal.
const int kGrey[5][6] = {{10, 200, 30, 40, 250, 60},
                         {70, 80, 90, 100, 110, 5},
                         {255, 0, 128, 64, 32, 16},
                         {1, 2, 3, 4, 5, 6},
                         {90, 180, 45, 135, 225, 15}};

// Returns the 40 header bytes alone; the caller appends colour table and rows. A colour count of 0
// means the full table of the depth, 256 entries for 8 bits.
std::vector<BYTE> Header(int width, int height, int bits, DWORD sizeImage = 0, DWORD colours = 0)
{
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biSizeImage = sizeImage;
  h.biClrUsed = colours;
  std::vector<BYTE> b(40);
  std::memcpy(b.data(), &h, 40);
  return b;
}

// The grey picture as a 24-bit image (rows 20 bytes: 18 and padding).
CBitmapImage GreyImage()
{
  std::vector<BYTE> dib = Header(6, 5, 24);
  dib.resize(40 + 20 * 5, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Rows of a bitmap with positive height are stored bottom first, so picture row 0 goes last:
      // for y = 0 its offset is 40 + 20 * 4 = 120.
      BYTE* p = dib.data() + 40 + 20 * (4 - y) + 3 * x;
      p[0] = p[1] = p[2] = static_cast<BYTE>(kGrey[y][x]);
    }
  CBitmapImage image;
  // An ASSERT would return without a value, which a function returning an image cannot do, so a
  // failed load is recorded here and the image still returned.
  EXPECT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  return image;
}

// Compares through GetPixelColor, not the raw bytes, so the same check serves 24-bit results and
// the 8-bit image of GrayScale, whose indices go through a colour table.
void ExpectGrey(const VKBitmap& image, const int want[5][6], const char* what)
{
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const BYTE v = static_cast<BYTE>(want[y][x]);
      EXPECT_EQ(image.GetPixelColor(x, y), RGB(v, v, v)) << what << " at " << x << "," << y;
    }
}

TEST(VKBitmapOperations, MedianAndConvolutionsAsScipyGivesThem)
{
  // Reflection repeats the edge pixel: the window around (0, 0) holds 10 four times, 70 twice, 80
  // once and 200 twice, and the fifth of these nine is 70.
  const int median3[5][6] = {{70, 70, 80, 90, 60, 60}, {70, 80, 80, 90, 60, 32}, {70, 70, 64, 64, 16, 6},
                             {90, 45, 45, 45, 16, 15}, {90, 45, 45, 45, 15, 15}};
  const int median5[5][6] = {{80, 70, 80, 80, 60, 60}, {30, 40, 40, 40, 40, 40}, {70, 70, 70, 45, 32, 32},
                             {80, 90, 90, 45, 16, 16}, {45, 45, 45, 15, 15, 15}};
  // The numbers are four times the centre less its four neighbours: at (2, 1) 360 - (30 + 128 + 80
  // + 100) = 22, at (0, 0) 40 - 290 = -250, clipped to 0.
  const int laplacian1[5][6] = {{0, 255, 0, 0, 255, 0}, {0, 0, 22, 96, 53, 0}, {255, 0, 255, 0, 0, 5},
                                {0, 0, 0, 0, 0, 0}, {0, 255, 0, 131, 255, 0}};
  // The row below less the row above, each weighted 1, 2, 1: at (0, 0) 290 - 230 = 60. The
  // opposite sign would be clipped to 0 there, so the table also fixes the direction.
  const int sobelH[5][6] = {{60, 0, 60, 40, 0, 0}, {255, 0, 20, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
                            {0, 112, 85, 252, 255, 190}, {255, 255, 255, 255, 255, 247}};
  CBitmapImage a = GreyImage();
  ASSERT_TRUE(a.MedianFilter(3));
  ExpectGrey(a, median3, "median 3");
  CBitmapImage b = GreyImage();
  ASSERT_TRUE(b.MedianFilter(5));
  ExpectGrey(b, median5, "median 5");
  CBitmapImage c = GreyImage();
  ASSERT_TRUE(c.SpatialFilter(1));
  ExpectGrey(c, laplacian1, "Laplacian 1");
  CBitmapImage d = GreyImage();
  ASSERT_TRUE(d.SpatialFilter(7));
  ExpectGrey(d, sobelH, "Sobel horizontal");
}

TEST(VKBitmapOperations, ArgumentsOutOfRangeAndOtherDepthsChangeNothing)
{
  CBitmapImage image = GreyImage();
  for (int n : {2, 12, 4, 0})
    EXPECT_FALSE(image.MedianFilter(n)) << n;
  // The largest window reaches five pixels to each side of its centre, as many as the picture has
  // rows; 12 above is the first size past it.
  EXPECT_TRUE(image.MedianFilter(11));
  for (int f : {0, 18})
    EXPECT_FALSE(image.SpatialFilter(f)) << f;
  for (int f = 1; f <= 17; ++f) {
    // A fresh picture for each number keeps one filter's output from becoming the next one's
    // input. The refused 0 and 18 lie just outside the range tried here.
    CBitmapImage each = GreyImage();
    EXPECT_TRUE(each.SpatialFilter(f)) << f;
  }
  EXPECT_FALSE(image.ChangeBrightness(1.5));
  // A 1-bit image is refused by every operation and left as it was.
  std::vector<BYTE> mask = MakeMaskDib(3, 3);
  CBitmapImage bits;
  ASSERT_TRUE(bits.ChangeFromDIB(mask.data(), mask.size()));
  EXPECT_FALSE(bits.Sharpen(0.5));
  EXPECT_FALSE(bits.MedianFilter(3));
  EXPECT_FALSE(bits.GrayScale());
  // A change of depth would alter the colour table or the rows, and with them the packed size.
  EXPECT_EQ(bits.GetPackedSize(), mask.size());
}

TEST(VKBitmapOperations, ToneChangesAndGreyScale)
{
  CBitmapImage image = GreyImage();
  ASSERT_TRUE(image.ChangeBrightness(0.1));
  // The sum 35.5 has to round up; cutting off the fraction would give 35.
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(36, 36, 36));  // 10 + 25.5
  // This pixel starts at 255, so the addition must stop at white and not wrap round to a dark
  // value.
  EXPECT_EQ(image.GetPixelColor(0, 2), RGB(255, 255, 255));
  CBitmapImage flat = GreyImage();
  ASSERT_TRUE(flat.ChangeContrast(-1));
  // Contrast -1 takes away the whole distance from the middle grey: the 200 at this place becomes
  // 128.
  EXPECT_EQ(flat.GetPixelColor(1, 0), RGB(128, 128, 128));
  CBitmapImage sharp = GreyImage();
  // An amount of 0 is valid: the call succeeds and leaves the pixels alone, unlike an argument out
  // of range, which returns false.
  ASSERT_TRUE(sharp.Sharpen(0));
  EXPECT_EQ(sharp.GetPackedSize(), GreyImage().GetPackedSize());
  ExpectGrey(sharp, kGrey, "sharpen 0");
  CBitmapImage grey = GreyImage();
  ASSERT_TRUE(grey.GrayScale());
  VKBITMAPINFO info;
  ASSERT_TRUE(grey.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 8);
  ExpectGrey(grey, kGrey, "grey scale");
}

TEST(VKBitmapHeaders, SizesAreCheckedAgainstTheBytes)
{
  struct Case {
    const char* name;
    std::vector<BYTE> header;
    size_t extra;
    bool good;
  };
  // The number counts the bytes after the header. Two 24-bit pixels take 6 bytes, padded to 8, so
  // two rows need 16; an 8-bit row is padded from 2 to 4, hence 1024 + 8. An image size field of 0
  // is accepted; another value may exceed the rows but not fall below them.
  const Case cases[] = {
      {"24-bit 2 x 2", Header(2, 2, 24), 16, true},
      {"one byte short", Header(2, 2, 24), 15, false},
      {"image size below the rows", Header(2, 2, 24, 4), 16, false},
      {"larger image size field", Header(2, 2, 24, 20), 20, true},
      {"8 bits with its table", Header(2, 2, 8), 1024 + 8, true},
      {"table too large", Header(2, 2, 8, 0, 300), 4 * 300 + 8, false},
      {"bit count 7", Header(2, 2, 7), 64, false},
      {"width 0", Header(0, 2, 24), 16, false},
      {"top-down rows", Header(2, -2, 24), 16, true},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> dib = c.header;
    dib.resize(dib.size() + c.extra, 0);
    CBitmapImage image;
    EXPECT_EQ(image.ChangeFromDIB(dib.data(), dib.size()) != 0, c.good) << c.name;
  }
}

// Blocks of several megabytes are deflated in pieces at once into one zlib
// stream: zlib's own inflater gives the bytes back (checking the stream's
// Adler-32), the same block always gives the same bytes, and a damaged
// checksum is refused. Sizes at and around the pieces' bounds.
TEST(CompressedBlock, LargeBlocksComeBackFromOneStream)
{
  const size_t mib = size_t(1) << 20;
  for (size_t length : {2 * mib + 1, 3 * mib, 3 * mib - 1, 5 * mib + mib / 2, 9 * mib + 17}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> data(length);
    // The fixed seed and the wrapping 32-bit arithmetic give the same data on each run. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (size_t i = 0; i < length; ++i) {
      x = x * 1103515245u + 12345u;
      // runs and noise, as an image's rows have
      data[i] = static_cast<BYTE>((i / 4096) % 3 == 0 ? (i / 97) & 0xFF : x >> 24);
    }
    std::vector<BYTE> block, again;
    ASSERT_EQ(REDezoress_Encode(data.data(), data.size(), &block), 0);
    ASSERT_EQ(REDezoress_Encode(data.data(), data.size(), &again), 0);
    EXPECT_EQ(block, again);
    EXPECT_LT(block.size(), length);
    EXPECT_EQ(REDezoress_GetCompressedSize(block.data(), block.size()), block.size());
    EXPECT_EQ(REDezoress_GetUncompressedSize(block.data(), block.size()), length);
    std::vector<BYTE> back(length);
    ASSERT_EQ(REDezoress_Decode(block.data(), block.size(), back.data(), back.size()), 0);
    EXPECT_TRUE(back == data);
    std::vector<BYTE> damaged = block;
    // A zlib stream ends with its four checksum bytes, and this one is among them: the data still
    // inflates as before, and only the comparison of checksums can notice.
    damaged[damaged.size() - 2] ^= 0x40;
    EXPECT_NE(REDezoress_Decode(damaged.data(), damaged.size(), back.data(), back.size()), 0);
  }
}

TEST(CompressedBlock, CarriesBothLengthsAndRefusesDamage)
{
  std::vector<BYTE> data(5000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<BYTE>(i * 7 % 251);
  std::vector<BYTE> block;
  ASSERT_EQ(REDezoress_Encode(data.data(), data.size(), &block), 0);
  EXPECT_EQ(REDezoress_GetCompressedSize(block.data(), block.size()), block.size());
  EXPECT_EQ(REDezoress_GetUncompressedSize(block.data(), block.size()), data.size());
  std::vector<BYTE> back(data.size());
  ASSERT_EQ(REDezoress_Decode(block.data(), block.size(), back.data(), back.size()), 0);
  EXPECT_EQ(back, data);
  // The block says it is longer than the bytes there are.
  EXPECT_EQ(REDezoress_GetCompressedSize(block.data(), block.size() - 1), 0u);
  EXPECT_NE(REDezoress_Decode(block.data(), block.size() - 1, back.data(), back.size()), 0);
  // An expanded length that does not match the stream.
  std::vector<BYTE> wrong = block;
  wrong[4] ^= 1;
  // The target takes the length the altered block claims, so the refusal has to come from the
  // stream and not from a buffer of another size.
  std::vector<BYTE> target(REDezoress_GetUncompressedSize(wrong.data(), wrong.size()));
  EXPECT_NE(REDezoress_Decode(wrong.data(), wrong.size(), target.data(), target.size()), 0);
}

}  // namespace

namespace {

// A packed bitmap written from its format's description: header, colour
// table (blue, green, red, reserved), rows bottom first padded to 32 bits.
std::vector<BYTE> PackedImage(int w, int h, int bits, const std::vector<RGBQUAD>& table,
                              const std::vector<unsigned>& pixels /* row 0 at the top */)
{
  // The row's bits rounded up to whole 32-bit words: three 1-bit pixels give 34 / 32 = 1 word, 4
  // bytes; 64 pixels of 24 bits give 192 bytes.
  const size_t row = size_t((w * bits + 31) / 32 * 4);
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + 4 * table.size() + row * size_t(h), 0);
  BITMAPINFOHEADER hd{};
  hd.biSize = sizeof hd;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = WORD(bits);
  hd.biClrUsed = DWORD(table.size());
  std::memcpy(out.data(), &hd, sizeof hd);
  if (!table.empty())
    std::memcpy(out.data() + sizeof hd, table.data(), 4 * table.size());
  BYTE* rows = out.data() + sizeof hd + 4 * table.size();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* line = rows + row * size_t(h - 1 - y);
      const unsigned v = pixels[size_t(y * w + x)];
      // One-bit pixels fill a byte from its highest bit down, so x = 0 is bit 7, and OR-ing them
      // in relies on the zeroed buffer. Depths other than 1 are written as 24-bit, so pass only 1
      // or 24.
      if (bits == 1)
        line[x / 8] |= BYTE((v & 1) << (7 - x % 8));
      else {  // 24: v is 0xRRGGBB
        line[3 * x] = BYTE(v);
        line[3 * x + 1] = BYTE(v >> 8);
        line[3 * x + 2] = BYTE(v >> 16);
      }
    }
  return out;
}

// The application palette and its first nearest entry, by brute force.
std::vector<COLORREF> Palette236()
{
  // A cube colour sits at 36 * r + 6 * g + b, white at 215. The greys fill 216 to 235 and repeat
  // black and white, so the order of the two loops decides which twin is found first.
  std::vector<COLORREF> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(RGB(51 * r, 51 * g, 51 * b));
  for (int k = 0; k < 20; ++k)
    p.push_back(RGB(k * 255 / 19, k * 255 / 19, k * 255 / 19));
  return p;
}

// The strict comparison keeps the first of equally near entries, which settles the duplicates; -1
// marks that nothing has been measured yet.
int BruteNearest(const std::vector<COLORREF>& p, COLORREF c)
{
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < p.size(); ++i) {
    const long dr = long(GetRValue(c)) - GetRValue(p[i]), dg = long(GetGValue(c)) - GetGValue(p[i]),
               db = long(GetBValue(c)) - GetBValue(p[i]);
    const long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      best = int(i);
      bestD = d;
    }
  }
  return best;
}

TEST(VKBitmapColorDepth, A24BitImageTakesTheNearestOfThe236ApplicationColours)
{
  const int w = 64, h = 70;
  std::vector<unsigned> pixels;
  for (int i = 0; i < w * h; ++i) {  // colours across the cube, and greys
    const unsigned r = unsigned(i * 37) % 256, g = unsigned(i * 101 / 7) % 256, b = unsigned(i * 13) % 256;
    // Greys make the ramp compete with the cube: 105, for example, is nearer to the ramp's 107
    // than to the cube's 102.
    pixels.push_back(i % 5 == 0 ? (r << 16 | r << 8 | r) : (r << 16 | g << 8 | b));
  }
  CBitmapImage image;
  ASSERT_TRUE(image.ChangeFromDIB(PackedImage(w, h, 24, {}, pixels).data(), PackedImage(w, h, 24, {}, pixels).size()));
  // A null palette with the count 236 selects the application palette.
  ASSERT_TRUE(image.ConvertColorDepth(8, nullptr, 236, 1));
  VKBITMAPINFO info{};
  ASSERT_TRUE(image.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(image.Info()->bmiHeader.biClrUsed, 236u);
  const std::vector<COLORREF> palette = Palette236();
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned v = pixels[size_t(y * w + x)];
      const COLORREF c = RGB(v >> 16, (v >> 8) & 255, v & 255);
      const int want = BruteNearest(palette, c);
      // The index is compared besides the colour, since 215 and 235 are both white. Counting gives
      // one failure for the picture instead of thousands.
      wrong += image.GetPixelIndex(x, y) != want || image.GetPixelColor(x, y) != palette[size_t(want)];
    }
  EXPECT_EQ(wrong, 0);
}

TEST(VKBitmapColorDepth, OneBitImagesAGivenPaletteAndRefusals)
{
  // black and white stay exactly themselves
  const std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const std::vector<BYTE> packed = PackedImage(3, 2, 1, bw, {0, 1, 0, 1, 1, 0});
  CBitmapImage one;
  ASSERT_TRUE(one.ChangeFromDIB(packed.data(), packed.size()));
  ASSERT_TRUE(one.ConvertColorDepth(8, nullptr, 236, 1));
  EXPECT_EQ(one.GetPixelColor(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(one.GetPixelColor(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(one.GetPixelColor(0, 1), RGB(255, 255, 255));
  EXPECT_EQ(one.GetPixelIndex(1, 0), 215);  // the cube's white comes before the greys' one
  // a palette of two: each pixel the nearer
  const std::vector<BYTE> colours = PackedImage(2, 1, 24, {}, {0xC80032u, 0x1010F0u});
  CBitmapImage two;
  ASSERT_TRUE(two.ChangeFromDIB(colours.data(), colours.size()));
  // RGBQUAD stores blue first, so the first entry is red. The pixel (200, 0, 50) has squared
  // distances 5525 to red and 82025 to blue, and takes red.
  const RGBQUAD redBlue[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  ASSERT_TRUE(two.ConvertColorDepth(8, redBlue, 2, 1));
  EXPECT_EQ(two.GetPixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(two.GetPixelColor(1, 0), RGB(0, 0, 255));
  // other depths, methods and counts change nothing
  CBitmapImage kept;
  ASSERT_TRUE(kept.ChangeFromDIB(colours.data(), colours.size()));
  const size_t size = kept.GetPackedSize();
  // Refused in turn: depth 4, method 2, a count of 100 without a palette, and a count of 0 with
  // one.
  EXPECT_FALSE(kept.ConvertColorDepth(4, nullptr, 236, 1));
  EXPECT_FALSE(kept.ConvertColorDepth(8, nullptr, 236, 2));
  EXPECT_FALSE(kept.ConvertColorDepth(8, nullptr, 100, 1));
  EXPECT_FALSE(kept.ConvertColorDepth(8, redBlue, 0, 1));
  EXPECT_EQ(kept.GetPackedSize(), size);
  EXPECT_EQ(kept.GetPixelColor(0, 0), RGB(200, 0, 50));
  CBitmapImage empty;
  EXPECT_FALSE(empty.ConvertColorDepth(8, nullptr, 236, 1));
}

}  // namespace
