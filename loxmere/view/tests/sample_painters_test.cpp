// The attribute sample painters on a memory device context.
#include <gtest/gtest.h>

#include <cstring>

#include "VoDivUze3/Attrib.h"
#include "attributes/SamplePainters.h"
#include "view/DrawingContexts.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A white 32-bit cell bitmap selected into a memory context.
class Cell {
 public:
  // The positive height makes the section bottom-up, and filling each byte with 0xFF makes it
  // white, the state against which ink is counted.
  Cell(int w, int h) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bm_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bm_);
    std::memset(bits_, 0xFF, static_cast<size_t>(w) * h * 4);
  }
  // A bitmap can't be deleted while it is selected into a context, so the old one goes back first.
  ~Cell() {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  COLORREF At(int x, int y) const {
    // Turns a top-down y into a bottom-up row: At(0, 0) in a 60 by 20 cell reads row 19, byte 19 *
    // 60 * 4 = 4560. Rows of 32-bit pixels need no padding.
    const auto* p = static_cast<const unsigned char*>(bits_) + (static_cast<size_t>(h_ - 1 - y) * w_ + x) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += At(x, y) == c;
    return n;
  }
  // Anything not exactly white counts, so blended or grey pixels are ink too.
  int Ink() const { return w_ * h_ - Count(kWhite); }
  // For a horizontal line this count is its thickness in pixels.
  int InkInColumn(int x) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) n += At(x, y) != kWhite;
    return n;
  }
  HDC dc() const { return dc_; }
  RECT rect() const { return RECT{0, 0, w_, h_}; }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bm_;
  HGDIOBJ old_;
  void* bits_ = nullptr;
};

LINEBUNDLE Line(COLORREF c, int style, int width) {
  LINEBUNDLE l;
  InitLineBundle(&l, c, style, width);
  return l;
}

TEST(SamplePainters, NarrowCellsShowNothingButTheLineBundleSample) {
  LINEBUNDLE line = Line(RGB(0, 0, 0), 0, 0);
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(255, 0, 0), kWhite, 2, -2, 1, 2);
  MARKERBUNDLE marker;
  marker.fillColor = RGB(255, 0, 0);
  FONTBUNDLE font;
  RECT r{0, 0, 3, 20};
  // All four painters share this one cell, so a single stray pixel from any of them fails the
  // test.
  Cell c(3, 20);
  DrawLineSample(c.dc(), r, &line, nullptr);
  DrawFillSample(c.dc(), r, &fill, &line);
  DrawMarkerSample(c.dc(), r, &marker);
  DrawFontSample(c.dc(), r, &font, "Ab");
  EXPECT_EQ(c.Ink(), 0);
  Cell wide(8, 20);
  RECT w{0, 0, 8, 20};
  DrawLineBundleSample(wide.dc(), w, &line, nullptr, true);
  EXPECT_GT(wide.Ink(), 0);
}

TEST(SamplePainters, LineWidthsAreFortiethsAndTwentieths) {
  // 800 thousandths: the bundle sample draws 20 (about 2 pixels), the line
  // sample 40 (about 4 pixels); 39 draws the thinnest line in the first.
  struct Case {
    int width;
    bool bundle;
    int minPx, maxPx;
  } cases[] = {{800, true, 2, 2}, {800, false, 4, 4}, {39, true, 1, 1}, {39, false, 1, 1}};
  for (const Case& k : cases) {
    Cell c(60, 20);
    LINEBUNDLE line = Line(RGB(0, 0, 0), 0, k.width);
    if (k.bundle)
      DrawLineBundleSample(c.dc(), c.rect(), &line, nullptr, true);
    else
      DrawLineSample(c.dc(), c.rect(), &line, nullptr);
    // Column 30 is the middle of the 60-pixel cell, away from the ends of the line.
    int n = c.InkInColumn(30);
    EXPECT_GE(n, k.minPx) << k.width << k.bundle;
    EXPECT_LE(n, k.maxPx) << k.width << k.bundle;
    EXPECT_EQ(c.InkInColumn(0), 0);  // kept inside the cell
    EXPECT_EQ(c.InkInColumn(59), 0);
  }
}

TEST(SamplePainters, InvisibleLineShowsTheWordInGreyWhenDisabled) {
  // The bundle is red, yet red must not appear in the disabled cell: the word is drawn in grey
  // there and in black when enabled.
  LINEBUNDLE line = Line(RGB(255, 0, 0), 5, 10);
  Cell off(80, 20);
  DrawLineBundleSample(off.dc(), off.rect(), &line, nullptr, false);
  // The number of glyph pixels depends on the font, so the test asks for more than 10 instead of
  // an exact count.
  EXPECT_GT(off.Count(RGB(179, 179, 179)), 10);
  EXPECT_EQ(off.Count(RGB(255, 0, 0)), 0);
  EXPECT_EQ(off.Count(RGB(0, 0, 0)), 0);
  Cell on(80, 20);
  DrawLineBundleSample(on.dc(), on.rect(), &line, nullptr, true);
  EXPECT_GT(on.Count(RGB(0, 0, 0)), 10);
  EXPECT_EQ(on.Count(RGB(179, 179, 179)), 0);
  // A visible line in a disabled control is grey
  LINEBUNDLE red = Line(RGB(255, 0, 0), 0, 0);
  Cell grey(80, 20);
  DrawLineBundleSample(grey.dc(), grey.rect(), &red, nullptr, false);
  EXPECT_EQ(grey.Count(RGB(255, 0, 0)), 0);
  // A solid line across an 80-pixel cell leaves more than 50 grey pixels even at one pixel thick.
  EXPECT_GT(grey.Count(RGB(179, 179, 179)), 50);
}

TEST(SamplePainters, FillMarkerAndFontSamples) {
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(0, 0, 255), kWhite, 2, -2, 1, 2);
  LINEBUNDLE line = Line(RGB(0, 0, 0), 0, 0);
  Cell f(40, 20);
  DrawFillSample(f.dc(), f.rect(), &fill, &line);
  EXPECT_EQ(f.At(20, 10), RGB(0, 0, 255));
  // Column 2 belongs to the outline and column 1 is still background, which pins the left margin
  // at exactly two pixels.
  EXPECT_EQ(f.At(2, 10), RGB(0, 0, 0));   // the outline at left + 2
  EXPECT_EQ(f.At(20, 2), kWhite);         // above top + 3
  EXPECT_EQ(f.At(1, 10), kWhite);

  MARKERBUNDLE m;
  m.font = -1;
  m.symbol = 0;  // square
  m.fillColor = RGB(255, 0, 0);
  m.lineColor = RGB(255, 0, 0);
  Cell mk(40, 24);
  DrawMarkerSample(mk.dc(), mk.rect(), &m);
  // The cell is 24 high, so its middle is 12 and the marker's centre row 11. A square of 20 around
  // column 20 spans about 10 to 30, which leaves column 5 white.
  EXPECT_EQ(mk.At(20, 11), RGB(255, 0, 0));  // centred one pixel up
  EXPECT_EQ(mk.At(5, 11), kWhite);           // size = height - 4 = 20

  FONTBUNDLE font;
  font.color = RGB(0, 128, 0);
  font.flags = 0x10 | 0xF000;  // bold, with a background box
  font.bkColor = RGB(255, 255, 0);
  Cell t(120, 30);
  DrawFontSample(t.dc(), t.rect(), &font, "Sample");
  // Text and box are counted separately: green proves the glyphs were drawn over the yellow box
  // and not hidden by it.
  EXPECT_GT(t.Count(RGB(0, 128, 0)), 20);
  EXPECT_GT(t.Count(RGB(255, 255, 0)), 100);
  EXPECT_EQ(t.At(1, 1), kWhite);  // the text starts at left + 2, top + 2
}

}  // namespace
