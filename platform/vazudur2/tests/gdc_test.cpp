// The image library's output context on its devices, checked on pixels.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "bitmap_fixture.h"
#include "testsupport/TempDir.h"

namespace {

// Runs of one colour along a row: their lengths.
std::vector<int> Runs(const Bitmap& b, int y, int x0, int x1, COLORREF c) {
  // Lengths are collected from left to right, so the gaps between runs are not recorded.
  std::vector<int> runs;
  int n = 0;
  for (int x = x0; x < x1; ++x) {
    if (b.At(x, y) == c) {
      ++n;
    } else if (n) {
      runs.push_back(n);
      n = 0;
    }
  }
  // A run that reaches x1 has no differing pixel after it to end it, so it is added here.
  if (n) runs.push_back(n);
  return runs;
}


TEST(GdcLines, WidthsInThousandthsOfAnInch) {
  struct Case {
    double thousandths;
    int minPx, maxPx;
  } cases[] = {{0, 1, 1}, {10, 1, 1}, {100, 9, 11}, {250, 23, 25}};
  for (const Case& c : cases) {
    Bitmap b(200, 80);
    b.gdc.SetLineColor(kBlack);
    b.gdc.SetLineWidth(c.thousandths);
    IMAPOINT pts[2] = {{20, 40}, {180, 40}};
    ASSERT_TRUE(b.gdc.Polyline(pts, 2));
    // Column 100 is the middle of the line, away from whatever its ends look like.
    int n = b.CountColumn(100, kBlack);
    EXPECT_GE(n, c.minPx) << c.thousandths;
    EXPECT_LE(n, c.maxPx) << c.thousandths;
  }
}

TEST(GdcLines, StylesOnPixels) {
  // solid: one run; dashed styles: several runs; style 5: nothing at all
  for (int style = IMA_LS_SOLID; style <= IMA_LS_NULL; ++style) {
    Bitmap b(400, 20);
    b.gdc.SetLineColor(kBlack);
    b.gdc.SetLineStyle(style);
    IMAPOINT pts[2] = {{0, 10}, {400, 10}};
    b.gdc.Polyline(pts, 2);
    std::vector<int> runs = Runs(b, 10, 0, 400, kBlack);
    if (style == IMA_LS_SOLID) {
      EXPECT_EQ(runs.size(), 1u);
    } else if (style == IMA_LS_NULL) {
      EXPECT_TRUE(runs.empty());
    } else {
      EXPECT_GT(runs.size(), 4u) << style;
    }
  }
  // A custom dash of half an inch on, half off: 48 pixels at 96 per inch
  Bitmap b(400, 20);
  b.gdc.SetLineColor(kBlack);
  double dash[2] = {500, 500};
  b.gdc.SetLineDashes(dash, 2);
  IMAPOINT pts[2] = {{0, 10}, {400, 10}};
  b.gdc.Polyline(pts, 2);
  std::vector<int> runs = Runs(b, 10, 0, 400, kBlack);
  // A period of 96 pixels fits four times into 400 with a part left over. With three runs or more,
  // the second one has a gap on both sides and must be a whole dash.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_NEAR(runs[1], 48, 1);
  EXPECT_NEAR(runs[0], 48, 1);
}

TEST(GdcFills, HatchesAreEveryEighthPixelAtScreenResolution) {
  Bitmap b(100, 100);
  // Without an outline the pixels counted below come from the fill alone.
  b.gdc.SetLineStyle(IMA_LS_NULL);
  b.gdc.SetFillStyle(IMA_FS_HORIZONTAL);
  b.gdc.SetFillColor(kBlue);
  b.gdc.SetFillBkMode(IMA_TRANSPARENT);
  ASSERT_TRUE(b.gdc.Rectangle(10, 10, 90, 90));
  EXPECT_EQ(b.CountColumn(50, kBlue), 10);  // 80 pixels / 8
  EXPECT_EQ(b.CountColumn(50, kWhite), 90);  // transparent between the lines
  EXPECT_EQ(b.CountRow(5, kBlue), 0);       // nothing outside

  Bitmap v(100, 100);
  v.gdc.SetLineStyle(IMA_LS_NULL);
  v.gdc.SetFillStyle(IMA_FS_VERTICAL);
  v.gdc.SetFillColor(kBlue);
  v.gdc.SetFillBkColor(kRed);
  v.gdc.SetFillBkMode(IMA_OPAQUE);
  // Scale 2 doubles the spacing from 8 to 16 pixels, so 64 pixels hold 4 lines and the opaque
  // background takes the other 60.
  v.gdc.SetFillPatternScale(2);
  v.gdc.Rectangle(0, 0, 64, 64);
  EXPECT_EQ(v.CountRow(30, kBlue), 4);  // every 16 pixels
  EXPECT_EQ(v.CountRow(30, kRed), 60);  // the opaque background
}

TEST(GdcFills, PixelPatternAndPicture) {
  Bitmap b(64, 64);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  // 0xAA is 10101010 and 0x55 is 01010101, so alternate rows are shifted by one pixel and make a
  // checkerboard.
  const WORD checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  b.gdc.SetFillPattern8x8(checker);
  b.gdc.SetFillColor(kBlack);
  b.gdc.SetFillBkColor(kWhite);
  b.gdc.SetFillBkMode(IMA_OPAQUE);
  b.gdc.SetFillPatternOrigin(0, 0);
  b.gdc.Rectangle(0, 0, 32, 32);
  int black = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      black += b.At(x, y) == kBlack;
      if (x > 0) {
        EXPECT_NE(b.At(x, y), b.At(x - 1, y)) << x << "," << y;
      }
    }
  // Half of 32 x 32 pixels.
  EXPECT_EQ(black, 512);

  // A picture of 2 x 1 pixels (red, blue) tiled across the rectangle
  Bitmap p(64, 16);
  p.gdc.SetLineStyle(IMA_LS_NULL);
  const DWORD pic[2] = {0xFF0000, 0x0000FF};
  p.gdc.SetFillPicture(pic, 2, 1);
  p.gdc.Rectangle(0, 0, 40, 8);
  EXPECT_EQ(p.CountRow(4, kRed), 20);
  EXPECT_EQ(p.CountRow(4, kBlue), 20);
  // Equal counts would also come from a picture stretched over the rectangle; differing neighbours
  // show that it is repeated at its own size.
  EXPECT_NE(p.At(10, 4), p.At(11, 4));
}

TEST(GdcFills, PolygonWithHoleLeavesTheLakeUnfilled) {
  Bitmap b(100, 100);
  SolidFill(b.gdc, kBlue);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  // Both rings run in the same direction, so the lake comes from the even-odd rule; filling by
  // winding number would cover it.
  IMAPOINT pts[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {40, 40}, {60, 40}, {60, 60}, {40, 60}};
  int rings[] = {4, 4};
  ASSERT_TRUE(b.gdc.PolyPolygon(pts, rings, 2));
  EXPECT_EQ(b.At(50, 50), kWhite);  // the lake
  EXPECT_EQ(b.At(20, 50), kBlue);   // the land
  EXPECT_EQ(b.At(5, 5), kWhite);
  // 80 pixels of land less the 20 of the lake.
  EXPECT_EQ(b.CountRow(50, kBlue), 60);
}

TEST(GdcFills, ClipPolygonAndTransformStack) {
  Bitmap b(100, 100);
  SolidFill(b.gdc, kRed);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  IMARECT clip{0, 0, 50, 100};
  b.gdc.SetClipRect(&clip);
  // The rectangle covers the whole bitmap, so the white at x = 75 is the clip's doing.
  b.gdc.Rectangle(0, 0, 100, 100);
  EXPECT_EQ(b.At(25, 50), kRed);
  EXPECT_EQ(b.At(75, 50), kWhite);
  b.gdc.ClearClip();

  ASSERT_TRUE(b.gdc.PushCTM());
  // The last two numbers are the translation: x moves by 60 and y stays.
  IMAXFORM shift{1, 0, 0, 1, 60, 0};
  b.gdc.SetCTM(&shift, 1);
  SolidFill(b.gdc, kBlue);
  b.gdc.Rectangle(0, 0, 10, 10);  // lands at 60..70
  ASSERT_TRUE(b.gdc.PopCTM());
  b.gdc.Rectangle(0, 90, 10, 100);  // back at the origin
  EXPECT_EQ(b.At(65, 5), kBlue);
  EXPECT_EQ(b.At(5, 5), kRed);  // the clipped red from before
  EXPECT_EQ(b.At(5, 95), kBlue);
  // One push was made and already popped, so the stack is empty and a further pop must report
  // failure.
  EXPECT_FALSE(b.gdc.PopCTM());
}

TEST(GdcMapping, AnisotropicWindowToViewport) {
  Bitmap b(200, 100);
  b.gdc.SetMapMode(IMA_MM_ANISOTROPIC);
  // Page of 1000 x 1000 units, y up, onto 200 x 100 pixels
  b.gdc.SetWindowOrg(0, 1000);
  // The negative height turns the y axis: page y 250 becomes (250 - 1000) * 100 / -1000 = 75
  // pixels from the top, and x 500 becomes 500 * 200 / 1000 = 100.
  b.gdc.SetWindowExt(1000, -1000);
  b.gdc.SetViewportOrg(0, 0);
  b.gdc.SetViewportExt(200, 100);
  IMAPOINT p{500, 250};
  b.gdc.LPtoDP(&p, 1);
  EXPECT_DOUBLE_EQ(p.x, 100);
  EXPECT_DOUBLE_EQ(p.y, 75);
  b.gdc.DPtoLP(&p, 1);
  EXPECT_NEAR(p.y, 250, 1e-9);
  SolidFill(b.gdc, kRed);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  // Lands on pixels 0..100 across and 50..100 down, so the probes at (50, 25) and (150, 75) fall
  // just above and to the right of it.
  b.gdc.Rectangle(0, 0, 500, 500);  // the lower-left quarter
  EXPECT_EQ(b.At(50, 75), kRed);
  EXPECT_EQ(b.At(50, 25), kWhite);
  EXPECT_EQ(b.At(150, 75), kWhite);
}

TEST(GdcImages, MaskLeavesPixelsUntouched) {
  Bitmap b(8, 8);
  // 2 x 1 red/green image; mask keeps only the first pixel
  struct {
    BITMAPINFOHEADER h;
  } img{};
  img.h = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Bytes are in blue, green, red order: 0, 0, 255 is red and 0, 255, 0 is green. Two pixels take
  // 6 bytes, padded to 8 because DIB rows end on a 4-byte boundary.
  unsigned char px[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } mask{};
  mask.h = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  mask.c[1] = {255, 255, 255, 0};
  // The highest bit is the leftmost pixel, so 0x80 selects the first pixel only. The image is
  // stretched to 8 x 8, where each source pixel covers four columns: x = 1 shows the first and x =
  // 6 the second.
  unsigned char mbits[4] = {0x80, 0, 0, 0};
  IMARECT dest{0, 0, 8, 8};
  ASSERT_TRUE(b.gdc.DrawDIB(reinterpret_cast<BITMAPINFO*>(&img), px, &dest,
                            reinterpret_cast<BITMAPINFO*>(&mask), mbits));
  EXPECT_EQ(b.At(1, 3), kRed);
  EXPECT_EQ(b.At(6, 3), kWhite);
  // The same picture without the mask now paints the right half too, so the white seen before came
  // from the mask.
  ASSERT_TRUE(b.gdc.DrawDIB(reinterpret_cast<BITMAPINFO*>(&img), px, &dest));
  EXPECT_EQ(b.At(6, 3), RGB(0, 255, 0));
  // GetPixel must agree with At, which reads the bits directly.
  EXPECT_EQ(b.gdc.GetPixel(6, 3), RGB(0, 255, 0));
}

// Pictures of two million pixels and more are converted in bands of rows at
// once: every pixel of every depth lands where a small picture's would (one
// orientation for the whole picture, rows at the bands' bounds included).
TEST(GdcImages, LargePicturesOfEveryDepthComeThroughWhole) {
  // 2100 x 1003 is 2,106,300 pixels, just above 2^21 = 2,097,152.
  const int w = 2100, h = 1003;  // over 2^21 pixels; rows not a multiple of the bands
  auto colour = [](int x, int y) { return RGB((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF); };
  for (int bpp : {24, 32, 8, 1}) {
    SCOPED_TRACE(bpp);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD c[256];
    } info{};
    // The palette length is 256 for 8 bits and 2 for 1 bit; the deeper formats have no palette.
    info.h = {sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bpp), BI_RGB, 0, 0, 0, bpp <= 8 ? DWORD(1u << bpp) : 0u, 0};
    // RGBQUAD is in blue, green, red order. The entries differ from one another, so a wrong index
    // shows up as a wrong colour.
    for (int i = 0; i < 256; ++i) info.c[i] = {BYTE(255 - i), BYTE(i), BYTE(i * 5), 0};
    const LONG stride = DibRowBytes(w, bpp);
    std::vector<unsigned char> bits(size_t(stride) * h);
    std::vector<COLORREF> expected(size_t(w) * h);  // by picture row from the top
    for (int y = 0; y < h; ++y) {
      // The rows are stored bottom-up, while expected is indexed from the top, so picture row y
      // goes to stored row h - 1 - y.
      unsigned char* row = bits.data() + size_t(h - 1 - y) * stride;  // bottom-up
      for (int x = 0; x < w; ++x) {
        const COLORREF c = colour(x, y);
        int index = (x + 3 * y) % 256;
        switch (bpp) {
          case 24:
          case 32:
            row[x * (bpp / 8)] = GetBValue(c);
            row[x * (bpp / 8) + 1] = GetGValue(c);
            row[x * (bpp / 8) + 2] = GetRValue(c);
            expected[size_t(y) * w + x] = c;
            break;
          case 8:
            row[x] = BYTE(index);
            expected[size_t(y) * w + x] = RGB(info.c[index].rgbRed, info.c[index].rgbGreen, info.c[index].rgbBlue);
            break;
          default:
            // Runs of three pixels do not line up with the eight pixels of a byte, so a mistake in
            // bit order or offset changes the picture. Bits are only ever set, which relies on the
            // buffer starting out zeroed.
            index = (x / 3 + y) & 1;
            if (index) row[x >> 3] |= BYTE(0x80 >> (x & 7));
            expected[size_t(y) * w + x] = RGB(info.c[index].rgbRed, info.c[index].rgbGreen, info.c[index].rgbBlue);
        }
      }
    }
    Bitmap b(w, h);
    IMARECT dest{0, 0, double(w), double(h)};
    ASSERT_TRUE(b.gdc.DrawDIB(reinterpret_cast<BITMAPINFO*>(&info), bits.data(), &dest));
    // the picture's own orientation, read off its first row
    const bool flipped = b.At(5, 0) != expected[5];
    // Mismatches are counted and checked once, so a failure does not print a message for each of
    // two million pixels.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong += b.At(x, y) != expected[size_t(flipped ? h - 1 - y : y) * w + x];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GdcMetafile, RecordedPictureScalesIntoItsFrame) {
  IMARECT frame{0, 0, 100, 100};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "test");
  ASSERT_NE(rec, nullptr);
  CGDC g;
  g.SetHGDC(rec);
  SolidFill(g, kRed);
  g.SetLineStyle(IMA_LS_NULL);
  g.Rectangle(0, 0, 50, 50);
  EXPECT_EQ(g.GetGDCType(), GDC_METAFILE);
  // Closing yields the recorded picture; the device itself is still there and is deleted
  // afterwards, detached from g first.
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetEnhMetaFileRecordCount(mf), 4u);  // every call is a record
  EXPECT_STREQ(GetEnhMetaFileDescription(mf), "test");

  Bitmap b(200, 200);
  // A frame of 100 units on a target of 200 pixels doubles the picture, so the rectangle 0..50
  // reaches pixel 100: (90, 90) is inside it and (110, 110) is not.
  IMARECT target{0, 0, 200, 200};
  IMARECT played{};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &target, &played));
  EXPECT_EQ(b.At(90, 90), kRed);     // 50 units became 100 pixels
  EXPECT_EQ(b.At(110, 110), kWhite);
  EXPECT_DOUBLE_EQ(played.right, 200);
  DeleteEnhMetaFile(mf);
}

TEST(GdcText, AlignedBlocksAndExtents) {
  Bitmap b(200, 100);
  b.gdc.SetTextHeight(20);
  b.gdc.SetTextColor(kBlack);
  // Centre and top alignment put the anchor in the middle of the block's upper edge, so the bounds
  // are symmetric about x = 0 and start at y = 0.
  b.gdc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_TOP));
  IMARECT one{}, two{};
  ASSERT_TRUE(b.gdc.MTXGetTextBounds("Map", &one));
  ASSERT_TRUE(b.gdc.MTXGetTextBounds("Map\r\nMap", &two));
  EXPECT_NEAR(one.left, -one.right, 1e-9);  // centred on the anchor
  EXPECT_DOUBLE_EQ(one.top, 0);
  EXPECT_NEAR(two.bottom, 2 * one.bottom, 1e-9);
  double cx = 0, cy = 0;
  ASSERT_TRUE(b.gdc.GetTextExtent("Map", &cx, &cy));
  EXPECT_NEAR(cx, one.right - one.left, 1e-9);
  IMARECT drawn{};
  // Unlike the bounds above, which are relative to the anchor, the rectangle returned here is used
  // in the bitmap's own coordinates.
  ASSERT_TRUE(b.gdc.MTXTextOut(100, 10, "Map", &drawn));
  int dark = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      // Anything not white counts as ink, so the grey pixels of smoothed edges must lie within the
      // bounds too.
      bool ink = b.At(x, y) != kWhite;
      bool in = x >= drawn.left - 1 && x <= drawn.right + 1 && y >= drawn.top - 1 && y <= drawn.bottom + 1;
      dark += ink && in;
      outside += ink && !in;
    }
  // Without a minimum of ink, a text that drew nothing would pass the check below.
  EXPECT_GT(dark, 30);
  EXPECT_EQ(outside, 0);
}

TEST(GdcDevices, BitmapAndPdfShowTheSamePicture) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  const int W = 320, H = 300, DPI = 96;
  Bitmap b(W, H);
  Scene(b.gdc);

  lxtest::TempDir tempDir("lx_gdc");
  const char* dir = tempDir.c_str();
  std::string pdf = std::string(dir) + "/scene.pdf";
  // The page size is in inches, so W / DPI at 96 dots per inch gives a page as large as the
  // bitmap, pixel for pixel.
  HDC printer = CreatePdfPrinterDC(pdf.c_str(), double(W) / DPI, double(H) / DPI, DPI);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), DPI);
  {
    // The inner scope ends g before the document is ended and its context deleted.
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(printer, GDC_PRINTER));
    ASSERT_EQ(g.GetGDCType(), GDC_PRINTER);
    Scene(g);
  }
  ASSERT_EQ(EndDoc(printer), 1);
  DeleteDC(printer);
  // Rendering at 96 dots per inch without smoothing gives one pixel for each bitmap pixel and no
  // blended edge colours.
  std::string cmd = "pdftoppm -r 96 -aa no -aaVector no -png -singlefile " + pdf + " " + dir + "/scene";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage raster(QString::fromStdString(std::string(dir) + "/scene.png"));
  ASSERT_FALSE(raster.isNull());
  ASSERT_EQ(raster.width(), W);
  ASSERT_EQ(raster.height(), H);
  QImage bitmap = b.ToImage();
  bitmap.save("/tmp/lx_gdc_scene_bitmap.png");
  raster.save("/tmp/lx_gdc_scene_pdf.png");
  // A pixel differs when no pixel within one of its place in the other
  // picture has its colour: edges may fall on the other side of a pixel
  // centre, everything else must be the same.
  auto close = [](QRgb p, QRgb q) {
    // The differences of the three channels are added up, so small rounding of a colour is
    // accepted but a different colour is not.
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) <= 48;
  };
  int differ = 0, same = 0;
  // The outermost pixels are left out so that the 3 x 3 neighbourhood stays within the raster.
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      QRgb p = bitmap.pixel(x, y);
      same += close(p, raster.pixel(x, y));
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = close(p, raster.pixel(x + dx, y + dy));
      differ += !found;
    }
  // At most 95 of the 96,000 pixels may lack a match nearby, and more than 93,120 must match in
  // place, which a picture shifted as a whole could fail even though its neighbours match.
  EXPECT_LT(differ, W * H / 1000) << differ << " pixels differ";
  EXPECT_GT(same, W * H * 97 / 100);
}

// A PDF page is given only the vertices of an outline that move it by a
// thirty-second of a pixel or more: a circle of 4000 vertices comes out
// with a few hundred and the same pixels, a zigzag of a quarter of a pixel
// keeps every vertex.
TEST(GdcDevices, PdfPagesLeaveOutVerticesThePageCannotShow) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  const int W = 240, H = 240, DPI = 96;
  std::vector<IMAPOINT> circle(4000), zigzag(201);
  // Neighbouring vertices are about 0.16 pixels apart, so leaving one out moves the outline by far
  // less than a thirty-second of a pixel.
  for (size_t i = 0; i < circle.size(); ++i) {
    const double a = 2 * M_PI * double(i) / double(circle.size());
    circle[i] = {120 + 100 * std::cos(a), 115 + 100 * std::sin(a)};
  }
  // The swing of 0.25 pixels is well above 1/32 = 0.03125, so no vertex may be dropped.
  for (size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = {10 + 0.5 * double(i), 228 + (i % 2 ? 0.25 : 0)};
  // a straight line of many vertices with arrows at its ends: the arrows
  // point along the line whatever vertices are left out
  std::vector<IMAPOINT> arrow(101);
  for (size_t i = 0; i < arrow.size(); ++i) arrow[i] = {20 + 2 * double(i), 10 + 0.2 * double(i)};
  auto draw = [&](CGDC& g) {
    g.SetLineColor(kBlack);
    g.SetLineWidth(0);
    SolidFill(g, RGB(0, 160, 0));
    g.Polygon(circle.data(), int(circle.size()));
    g.SetLineEnds(2, 2);
    g.SetLineEndScale(0.5);
    g.Polyline(arrow.data(), int(arrow.size()));
    // The line ends are reset so that the zigzag gets no arrows and stays the last path on the
    // page.
    g.SetLineEnds(0, 0);
    g.Polyline(zigzag.data(), int(zigzag.size()));
  };
  Bitmap b(W, H);
  draw(b.gdc);

  lxtest::TempDir tempDir("lx_gdc");
  const std::string pdf = tempDir.File("thin.pdf");
  HDC printer = CreatePdfPrinterDC(pdf.c_str(), double(W) / DPI, double(H) / DPI, DPI);
  ASSERT_NE(printer, nullptr);
  {
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(printer, GDC_PRINTER));
    draw(g);
  }
  ASSERT_EQ(EndDoc(printer), 1);
  DeleteDC(printer);

  // the page's drawing: the stream with the path operators
  std::ifstream in(pdf, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string content;
  // The text searched for also matches the tail of an endstream line. What follows there is not
  // compressed data, so qUncompress returns an empty array and the piece is passed over.
  for (size_t at = file.find("stream\n"); at != std::string::npos; at = file.find("stream\n", at + 1)) {
    const size_t end = file.find("endstream", at);
    if (end == std::string::npos) break;
    // The length 4 is given explicitly because the bytes include zeros, which would end a plain
    // string.
    QByteArray packed("\x00\x10\x00\x00", 4);  // qUncompress's expected size first
    // The 7 skips the marker itself, "stream" and its line feed.
    packed.append(file.data() + at + 7, qsizetype(end - at - 7));
    const QByteArray plain = qUncompress(packed);
    if (plain.contains(" m\n")) content = plain.toStdString();
  }
  ASSERT_FALSE(content.empty());
  std::vector<int> lines;  // line vertices of each path
  // Looks at the two characters before each line feed: a move operator opens a new path with no
  // line vertices yet, and a line operator adds one to the path opened last.
  for (size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at) {
    if (at >= 2 && content.compare(at - 2, 2, " m") == 0) lines.push_back(0);
    if (at >= 2 && content.compare(at - 2, 2, " l") == 0 && !lines.empty()) ++lines.back();
  }
  ASSERT_GE(lines.size(), 4u);  // the fill, the outline, the arrowed line (and its arrows), the zigzag
  // The filled circle is written as two paths, its fill and then its outline, so their vertices
  // are compared with 2 x 4000.
  const int circleLines = lines[0] + lines[1];
  EXPECT_GT(circleLines, 100);
  // All 101 vertices lie on one straight line, so one move and one line are enough.
  EXPECT_EQ(lines[2], 1) << "the straight line from end to end";
  EXPECT_LT(circleLines, 1000) << "of 2 x 4000";
  // 201 vertices make one move and 200 lines.
  EXPECT_EQ(lines.back(), 200) << "every vertex of the zigzag";

  const std::string cmd = "pdftoppm -r 96 -aa no -aaVector no -png -singlefile " + pdf + " " + tempDir.File("thin");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage raster(QString::fromStdString(tempDir.File("thin.png")));
  ASSERT_EQ(raster.size(), QSize(W, H));
  const QImage bitmap = b.ToImage();
  int differ = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      bool found = false;
      // The mask drops the alpha byte, which the two images need not share; the colours themselves
      // must match exactly.
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = (bitmap.pixel(x, y) & 0xFFFFFF) == (raster.pixel(x + dx, y + dy) & 0xFFFFFF);
      differ += !found;
    }
  EXPECT_LT(differ, W * H / 1000) << differ << " pixels differ";
}

TEST(GdiSubset, SectionsAndSelection) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 13, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP a = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(bits, nullptr);
  HGDIOBJ stock = SelectObject(dc, a);
  ASSERT_NE(stock, nullptr);
  // A bitmap cannot be deleted while a context has it selected; once the old object is selected
  // back, the same call succeeds.
  EXPECT_FALSE(DeleteObject(a));  // still selected
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 13);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  // SelectObject returns the object it replaces, here the section.
  EXPECT_EQ(SelectObject(dc, stock), a);
  EXPECT_TRUE(DeleteObject(a));
  // 7 bits per pixel is no valid depth. The failed call must also clear bits, which still holds
  // the pointer from the first section.
  info.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  // Rows are rounded up to 4 bytes: 13 pixels of 3 bytes are 39, giving 40, and 61 bits fill 8
  // bytes, already a multiple of 4.
  EXPECT_EQ(DibRowBytes(13, 24), 40);
  EXPECT_EQ(DibRowBytes(61, 1), 8);
}

}  // namespace
