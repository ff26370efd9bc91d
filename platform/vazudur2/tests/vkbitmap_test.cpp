// Packed bitmaps: headers checked against their bytes, the compressed block,
// masks, and the image operations. The median and convolution results are
// those of scipy.ndimage (median_filter, convolve; mode "reflect", results
// clipped to 0..255) on the hand-made 6 x 5 picture below.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vazudur2/VKBitmap.h"

namespace {

const int kGrey[5][6] = {{10, 200, 30, 40, 250, 60},
                         {70, 80, 90, 100, 110, 5},
                         {255, 0, 128, 64, 32, 16},
                         {1, 2, 3, 4, 5, 6},
                         {90, 180, 45, 135, 225, 15}};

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
      BYTE* p = dib.data() + 40 + 20 * (4 - y) + 3 * x;
      p[0] = p[1] = p[2] = static_cast<BYTE>(kGrey[y][x]);
    }
  CBitmapImage image;
  EXPECT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  return image;
}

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
  const int median3[5][6] = {{70, 70, 80, 90, 60, 60}, {70, 80, 80, 90, 60, 32}, {70, 70, 64, 64, 16, 6},
                             {90, 45, 45, 45, 16, 15}, {90, 45, 45, 45, 15, 15}};
  const int median5[5][6] = {{80, 70, 80, 80, 60, 60}, {30, 40, 40, 40, 40, 40}, {70, 70, 70, 45, 32, 32},
                             {80, 90, 90, 45, 16, 16}, {45, 45, 45, 15, 15, 15}};
  const int laplacian1[5][6] = {{0, 255, 0, 0, 255, 0}, {0, 0, 22, 96, 53, 0}, {255, 0, 255, 0, 0, 5},
                                {0, 0, 0, 0, 0, 0}, {0, 255, 0, 131, 255, 0}};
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
  EXPECT_TRUE(image.MedianFilter(11));
  for (int f : {0, 18})
    EXPECT_FALSE(image.SpatialFilter(f)) << f;
  for (int f = 1; f <= 17; ++f) {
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
  EXPECT_EQ(bits.GetPackedSize(), mask.size());
}

TEST(VKBitmapOperations, ToneChangesAndGreyScale)
{
  CBitmapImage image = GreyImage();
  ASSERT_TRUE(image.ChangeBrightness(0.1));
  EXPECT_EQ(image.GetPixelColor(0, 0), RGB(36, 36, 36));  // 10 + 25.5
  EXPECT_EQ(image.GetPixelColor(0, 2), RGB(255, 255, 255));
  CBitmapImage flat = GreyImage();
  ASSERT_TRUE(flat.ChangeContrast(-1));
  EXPECT_EQ(flat.GetPixelColor(1, 0), RGB(128, 128, 128));
  CBitmapImage sharp = GreyImage();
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
  std::vector<BYTE> target(REDezoress_GetUncompressedSize(wrong.data(), wrong.size()));
  EXPECT_NE(REDezoress_Decode(wrong.data(), wrong.size(), target.data(), target.size()), 0);
}

}  // namespace
