// The PNG files of the raster export, read back by the window system's
// own PNG reader: every pixel, the resolution, pictures large enough to be
// compressed in several bands.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>

#include "vazudur2/PngEncoder.h"

namespace {

// A picture whose rows and columns all differ, with flat runs too (the
// filter's neighbours matter at every edge), alpha bits left random.
QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t rgb = (x / 7 + y / 5) % 3 == 0 ? 0x00FFFFFFu : ((seed >> 8) & 0xFFFFFFu);
      row[x] = rgb | (seed << 24);
    }
  }
  return img;
}

TEST(PngEncoder, TheReaderGetsEveryPixelBack) {
  struct Case {
    int w, h, dpi;
  };
  // single pixels and rows, odd widths, and one picture of several bands
  for (Case c : {Case{1, 1, 96}, Case{1, 9, 0}, Case{9, 1, 300}, Case{37, 23, 96}, Case{2100, 1500, 200}}) {
    const QImage img = Picture(c.w, c.h);
    std::string png;
    ASSERT_TRUE(ima::EncodePng(reinterpret_cast<const uint32_t*>(img.constBits()), c.w, c.h, size_t(img.bytesPerLine()),
                               c.dpi, &png))
        << c.w << "x" << c.h;
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG")) << c.w;
    ASSERT_EQ(back.size(), img.size());
    EXPECT_FALSE(back.hasAlphaChannel());
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) wrong += (back.pixel(x, y) & 0xFFFFFF) != (img.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
    if (c.dpi) {
      EXPECT_EQ(back.dotsPerMeterX(), int(c.dpi / 0.0254 + 0.5)) << c.w;
    }
  }
}

TEST(PngEncoder, RefusesWhatPngCannotHold) {
  const uint32_t pixel = 0;
  std::string png;
  EXPECT_FALSE(ima::EncodePng(&pixel, 0, 1, 4, 96, &png));
  EXPECT_FALSE(ima::EncodePng(&pixel, 1, -1, 4, 96, &png));
  EXPECT_FALSE(ima::EncodePng(nullptr, 1, 1, 4, 96, &png));
  EXPECT_TRUE(png.empty());
}

}  // namespace
