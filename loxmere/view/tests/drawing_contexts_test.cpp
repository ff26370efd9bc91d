// The program's drawing contexts and shading utilities, checked on pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Exceptions.h"
#include "core/Messages.h"
#include "view/DrawingContexts.h"
#include "testsupport/InternalError.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

LINEBUNDLE Line(COLORREF c, int style, int width) {
  LINEBUNDLE l;
  InitLineBundle(&l, c, style, width);
  return l;
}

// The colour the band rule gives to pixel column x of a ShadeRect of
// length L whose highlight end lies `fromHighlight` pixels before x's far side.
COLORREF BandColour(COLORREF base, COLORREF hi, long L, long fromHighlight) {
  // A band is a 128th of the length, at least one pixel. A whole band takes the colour of its far
  // edge m, counted from the highlight, so the pure highlight never appears, and the cap at L
  // makes the last band exactly the base. For L = 333 and fromHighlight = 5, band is 2, k is 2 and
  // m is 6; a red going from 250 to 20 gives 250 - 230 * 6 / 333 = 246.
  long band = L / 128 > 1 ? L / 128 : 1;
  long k = fromHighlight / band;
  long m = (k + 1) * band < L ? (k + 1) * band : L;
  auto ch = [&](int h, int b) { return static_cast<int>(h + static_cast<long long>(b - h) * m / L); };
  return RGB(ch(GetRValue(hi), GetRValue(base)), ch(GetGValue(hi), GetGValue(base)),
             ch(GetBValue(hi), GetBValue(base)));
}

// Splits the columns from x0 up to but not including x1 into runs of equal colour. Neighbouring
// bands that happened to share a colour would count as one run.
std::vector<int> RunLengths(const CDibGDC& dib, int y, int x0, int x1) {
  std::vector<int> runs;
  for (int x = x0; x < x1; ++x) {
    // The first column has no left neighbour in the range and must open a run, or back() would be
    // called on an empty vector.
    if (x > x0 && dib.GetDibPixel(x, y) == dib.GetDibPixel(x - 1, y))
      ++runs.back();
    else
      runs.push_back(1);
  }
  return runs;
}

class ShadedBar : public ::testing::TestWithParam<int> {};

TEST_P(ShadedBar, BandsAndColoursFollowTheIntegerRule) {
  const int width = GetParam();
  // Red differs by 230 between the two colours, which is more than one step per full band at both
  // tested widths (1.15 for one-pixel bands over 200 pixels). Each run of equal pixels is
  // therefore one band, which the run checks below rely on.
  const COLORREF base = RGB(20, 100, 240), hi = RGB(250, 250, 250);
  CDibGDC dib(width + 20, 40, 32);
  dib.FillDib(kWhite);
  // No outline, so the border rows and columns show the shading itself.
  LINEBUNDLE invisible = Line(0, 5, 0);
  RECT r{0, 5, width, 35};
  DrawShadedBar(&dib, r, base, hi, &invisible);
  const int third = width / 3;
  // The highlight sits at the seam and the distance to it grows both ways. For width 300 the seam
  // is between columns 99 and 100, and both have distance 0. Rows 5 and 34 are the first and last
  // inside the rectangle, as its bottom, 35, is exclusive.
  for (int x = 0; x < width; ++x) {
    COLORREF want = x < third ? BandColour(base, hi, third, third - 1 - x)
                              : BandColour(base, hi, width - third, x - third);
    ASSERT_EQ(dib.GetDibPixel(x, 20), want) << "column " << x;
    ASSERT_EQ(dib.GetDibPixel(x, 5), want);
    ASSERT_EQ(dib.GetDibPixel(x, 34), want);
  }
  EXPECT_EQ(dib.GetDibPixel(width, 20), kWhite);
  EXPECT_EQ(dib.GetDibPixel(10, 4), kWhite);
  EXPECT_EQ(dib.GetDibPixel(10, 35), kWhite);
  // Band widths read from the pixels: equal colours run for a band's width.
  int leftBand = third / 128 > 1 ? third / 128 : 1;
  int rightBand = (width - third) / 128 > 1 ? (width - third) / 128 : 1;
  std::vector<int> left = RunLengths(dib, 20, 0, third);
  std::vector<int> right = RunLengths(dib, 20, third, width);
  // The base end gets what remains: the leftmost band of the left third and
  // the rightmost band of the rest.
  for (size_t i = 1; i < left.size(); ++i) EXPECT_EQ(left[i], leftBand) << i;
  // For width 1000 the left part has 167 runs, so its first is 333 - 2 * 166 = 1 pixel wide.
  EXPECT_EQ(left.front(), third - leftBand * (static_cast<int>(left.size()) - 1));
  for (size_t i = 0; i + 1 < right.size(); ++i) EXPECT_EQ(right[i], rightBand) << i;
  // Only an upper limit: at width 300 the last band is a full one, at 1000 it is cut to 2 of 5
  // pixels.
  EXPECT_LE(right.back(), rightBand);
  // The far ends show the base colour, the middle seam the highlight's neighbours.
  EXPECT_EQ(dib.GetDibPixel(0, 20), base);
  EXPECT_EQ(dib.GetDibPixel(width - 1, 20), base);
}

// 300 tests the one-pixel minimum, since 100 / 128 is 0; 1000 tests the division.
INSTANTIATE_TEST_SUITE_P(Widths, ShadedBar, ::testing::Values(300, 1000));

TEST(ShadedBarEdges, BandsAreA128thOfEachPartLong) {
  // 300: thirds of 100 and 200 give bands of 1 and 1; 1000: 333 and 667
  // give bands of 2 and 5.
  CDibGDC dib(1020, 10, 32);
  dib.FillDib(kWhite);
  LINEBUNDLE invisible = Line(0, 5, 0);
  DrawShadedBar(&dib, RECT{0, 0, 1000, 10}, RGB(0, 0, 0), RGB(255, 255, 255), &invisible);
  std::vector<int> right = RunLengths(dib, 5, 333, 1000);
  EXPECT_EQ(right[0], 5);
  EXPECT_EQ(right.size(), 134u);  // 133 bands of 5 and the remaining 2
  EXPECT_EQ(right.back(), 2);
  // Bands are counted from the seam, so the run beside it is full and the odd pixel falls at
  // column 0.
  std::vector<int> left = RunLengths(dib, 5, 0, 333);
  EXPECT_EQ(left.back(), 2);
  EXPECT_EQ(left.size(), 167u);  // 166 bands of 2 and the remaining 1
}

TEST(ShadedBarEdges, OutlineAndDegenerateRectangles) {
  CDibGDC dib(60, 40, 32);
  dib.FillDib(kWhite);
  LINEBUNDLE black = Line(RGB(0, 0, 0), 0, 0);
  DrawShadedBar(&dib, RECT{10, 10, 40, 30}, RGB(0, 0, 255), RGB(255, 255, 255), &black);
  EXPECT_EQ(dib.GetDibPixel(10, 20), RGB(0, 0, 0));
  EXPECT_EQ(dib.GetDibPixel(20, 10), RGB(0, 0, 0));
  EXPECT_NE(dib.GetDibPixel(20, 20), RGB(0, 0, 0));
  // Zero width becomes 2 units wide
  CDibGDC thin(20, 20, 32);
  thin.FillDib(kWhite);
  LINEBUNDLE invisible = Line(0, 5, 0);
  DrawShadedBar(&thin, RECT{5, 2, 5, 18}, RGB(0, 0, 255), RGB(255, 255, 255), &invisible);
  // Columns 5 and 6 are painted and 7 is not: the left edge stays and the right edge moves.
  EXPECT_NE(thin.GetDibPixel(5, 10), kWhite);
  EXPECT_NE(thin.GetDibPixel(6, 10), kWhite);
  EXPECT_EQ(thin.GetDibPixel(7, 10), kWhite);
  // Zero height: the top moves up by 2
  CDibGDC flat(20, 20, 32);
  flat.FillDib(kWhite);
  DrawShadedBar(&flat, RECT{2, 10, 17, 10}, RGB(0, 0, 255), RGB(255, 255, 255), &invisible);
  EXPECT_NE(flat.GetDibPixel(8, 8), kWhite);
  EXPECT_NE(flat.GetDibPixel(8, 9), kWhite);
  EXPECT_EQ(flat.GetDibPixel(8, 10), kWhite);
  EXPECT_EQ(flat.GetDibPixel(8, 7), kWhite);
}

// A long draw that polls between items, as draw routines do.
int LongDraw(CProgressGDC& dc, int items) {
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(0, 128, 0), kWhite, 2, -2, 1, 2);
  dc.SetFillBundle(&fill, nullptr);
  int drawn = 0;
  for (int i = 0; i < items; ++i) {
    // The modulo keeps the triangles between x = 0 and 55, within the 64 pixel wide bitmaps used
    // below.
    GPOINT tri[3] = {{double(i % 50), 0}, {double(i % 50 + 5), 10}, {double(i % 50), 10}};
    dc.Polygon(tri, 3);
    ++drawn;
    // Polled after the item is drawn and counted, so the item that triggers the stop is part of
    // the result.
    if (dc.CallProgress()) break;
  }
  return drawn;
}

struct Poll {
  int calls = 0;
  int stopAt = 0;
};
// Answers true from call number stopAt onwards, not just once, so a caller that goes on polling
// keeps being told to stop.
bool StopAfter(CProgressGDC*, void* arg) {
  auto* p = static_cast<Poll*>(arg);
  return ++p->calls >= p->stopAt;
}

TEST(CallProgress, StopsWhenTheCallbackSaysSo) {
  Poll poll{0, 25};
  CDibGDC dib(64, 16, 32, StopAfter, &poll);
  // The 25th poll follows the 25th triangle, so drawn items and calls agree.
  EXPECT_EQ(LongDraw(dib, 100000), 25);
  EXPECT_EQ(poll.calls, 25);
}

TEST(CallProgress, NeverStopsWithoutCallbackOrDuringAutomation) {
  CDibGDC plain(64, 16, 32);
  EXPECT_FALSE(plain.CallProgress());
  // Would stop at the very first poll, so 1000 drawn items and zero calls show that the callback
  // isn't consulted while g_nonInteractive is set.
  Poll poll{0, 1};
  CDibGDC dib(64, 16, 32, StopAfter, &poll);
  // The flag is global, so it is put back for the tests that follow; the last check needs it back
  // as well.
  unsigned char saved = g_nonInteractive;
  g_nonInteractive = 1;
  EXPECT_EQ(LongDraw(dib, 1000), 1000);
  EXPECT_EQ(poll.calls, 0);
  g_nonInteractive = saved;
  EXPECT_TRUE(dib.CallProgress());
}

TEST(DibGDC, CallersHeaderStaysAsItWas) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } info{};
  // The size in the header, 7 by 3, differs on purpose from the 40 by 20 asked for: the bitmap
  // must take the arguments, and the header must not be rewritten to match.
  info.h = {sizeof(BITMAPINFOHEADER), 7, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  auto before = info;
  CDibGDC dib(40, 20, 24, nullptr, nullptr, reinterpret_cast<BITMAPINFO*>(&info));
  EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0);
  EXPECT_EQ(dib.GetWidth(), 40);
  EXPECT_EQ(dib.GetBitCount(), 24);
  // 40 pixels of 3 bytes make 120, already a multiple of 4, so there is no padding.
  EXPECT_EQ(dib.GetRowBytes(), 120);
  ASSERT_NE(dib.GetBits(), nullptr);
  // Bottom-up rows: a mark at the top of the picture is the last row in memory.
  dib.FillDib(kWhite);
  dib.SetFillColor(RGB(255, 0, 0));
  dib.SetFillStyle(IMA_FS_SOLID);
  dib.SetLineStyle(IMA_LS_NULL);
  dib.CGDC::Rectangle(0, 0, 1, 1);
  // Skips 19 of the 20 rows. A 24-bit pixel is stored blue, green, red, so index 2 is the red
  // byte.
  const auto* last = static_cast<const unsigned char*>(dib.GetBits()) + 19 * 120;
  EXPECT_EQ(last[2], 255);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(dib.GetGDCType(), GDC_BITMAP);
  EXPECT_NE(dib.GetOutputCaps(IMA_CAP_DEVICE_PIXELS), 0);
}

TEST(DibGDC, BadSizeIsAFatalReport) {
  LX_EXPECT_THROW(CDibGDC(0, 10, 32), CUserException);
  try {
    CDibGDC bad(-3, 10, 32);
  } catch (CUserException* e) {
    // The exception arrives as a pointer, and the handler that ends it has to delete it.
    e->Delete();
  }
}

TEST(DeviceGDC, TypesOutsideOneToSixAreInternalErrors) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int type : {0, 7}) {
    try {
      CDeviceGDC g(dc, type);
      // Reached only when the constructor accepts the type.
      ADD_FAILURE() << type;
    } catch (CUserException* e) {
      e->Delete();
    }
  }
  // One device context serves all six objects in turn; it outlives each of them and is deleted by
  // the test.
  for (int type = 1; type <= 6; ++type) {
    CDeviceGDC g(dc, type);
    EXPECT_EQ(g.GetGDCType(), type);
    EXPECT_EQ(g.GetAssociatedDC(), dc);
  }
  DeleteDC(dc);
  LX_EXPECT_THROW(CWindowGDC(nullptr), CUserException);
  // A null handle is accepted here and stands for the screen, unlike in CWindowGDC above.
  CHdcGDC screen(nullptr);
  EXPECT_NE(screen.GetHGDC(), nullptr);
  EXPECT_EQ(screen.GetGDCType(), GDC_SCREEN);
}

TEST(MetafileGDC, CloseHandsOverTheRecording) {
  RECT frame{0, 0, 100, 50};
  // Declared outside the block because the recording has to outlive its context.
  HENHMETAFILE mf;
  {
    CMetafileGDC rec(nullptr, &frame, "Loxmere Object");
    ASSERT_NE(rec.GetHGDC(), nullptr);
    FILLBUNDLE fill;
    InitFillBundle(&fill, RGB(0, 0, 255), kWhite, 2, -2, 1, 2);
    rec.SetFillBundle(&fill, nullptr);
    LINEBUNDLE none = Line(0, 5, 0);
    rec.SetLineBundle(&none, nullptr);
    GPOINT sq[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    EXPECT_TRUE(rec.Polygon(sq, 4));
    // From here the recording belongs to the test. The context has no handle left, so a second
    // Close gives null and drawing reports false.
    mf = rec.Close();
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(rec.GetHGDC(), nullptr);
    EXPECT_EQ(rec.Close(), nullptr);
    EXPECT_FALSE(rec.Polygon(sq, 4));
  }
  // Still ours after the context is gone: the attribute calls and the
  // polygon
  EXPECT_GE(GetEnhMetaFileRecordCount(mf), 2u);
  CDibGDC dib(200, 100, 32);
  dib.FillDib(kWhite);
  IMARECT target{0, 0, 200, 100};
  EXPECT_TRUE(dib.WinEnhMetafile(mf, &target, nullptr));
  // The 100 by 50 frame is stretched to 200 by 100, so the square's right edge moves from 50 to
  // 100: column 90 is inside and 110 outside.
  EXPECT_EQ(dib.GetDibPixel(90, 50), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetDibPixel(110, 50), kWhite);
  DeleteEnhMetaFile(mf);
  {
    CMetafileGDC open(nullptr, &frame, "dropped");
    GPOINT line[2] = {{0, 0}, {10, 10}};
    open.Polyline(line, 2);
  }  // deletes its own recording
}

TEST(Utilities, MarkerBundleScopeRestoresTheRecord) {
  MARKERBUNDLE m;
  m.symbol = 3;
  m.fillColor = RGB(1, 2, 3);
  {
    MarkerBundleScope keep(&m);
    m.fillColor = RGB(255, 0, 0);
    m.size = 99;
  }
  EXPECT_EQ(m.fillColor, RGB(1, 2, 3));
  EXPECT_EQ(m.symbol, 3);
  // The size was not set before the scope began, so the default comes back too.
  EXPECT_EQ(m.size, 0.0);
}

TEST(Utilities, GdiSelectGuardPutsTheOldObjectBack) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP a = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ stock = SelectObject(dc, a);
  {
    // With true as its last argument the guard also deletes its object after taking it out of the
    // context.
    GdiSelectGuard guard(dc, b, true);
    EXPECT_EQ(guard.GetOld(), a);
    void* sel = nullptr;
    GetSelectedDibHeader(dc, &sel);
    // The second CreateDIBSection overwrote bits, so it points at b's pixels; equality shows that
    // b is the selected one.
    EXPECT_EQ(sel, bits);
  }
  // SelectObject returns what was selected until now, which shows what the guard left behind.
  EXPECT_EQ(SelectObject(dc, stock), a);  // a was back in place
  EXPECT_FALSE(DeleteObject(b));          // the guard deleted its own object
  EXPECT_TRUE(DeleteObject(a));
  DeleteDC(dc);
}

TEST(Wrappers, MarkersTextAndEllipseThroughTheTable) {
  CDibGDC dib(100, 60, 32);
  dib.FillDib(kWhite);
  MARKERBUNDLE m;
  m.font = -1;
  m.symbol = 1;  // circle
  m.fillColor = RGB(255, 0, 0);
  m.lineColor = RGB(255, 0, 0);
  dib.SetMarkerBundle(&m, nullptr, 10);
  GPOINT at[2] = {{20, 20}, {60, 20}};
  ASSERT_TRUE(dib.DrawMarker(at, 2));
  EXPECT_EQ(dib.GetDibPixel(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(dib.GetDibPixel(60, 20), RGB(255, 0, 0));
  // Halfway between the two markers: they are separate and not joined.
  EXPECT_EQ(dib.GetDibPixel(40, 20), kWhite);
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(0, 0, 255), kWhite, 2, -2, 1, 2);
  dib.SetFillBundle(&fill, nullptr);
  ASSERT_TRUE(dib.Ellipse(GRECT{10, 40, 90, 58}));
  EXPECT_EQ(dib.GetDibPixel(50, 49), RGB(0, 0, 255));
  // Inside the bounding box but outside the curve: with centre (50, 49) and radii 40 and 9, the
  // point gives about 0.95 + 0.79, more than 1.
  EXPECT_EQ(dib.GetDibPixel(11, 41), kWhite);
  FONTBUNDLE font;
  font.color = RGB(0, 0, 0);
  font.flags = 1;  // centred
  dib.SetFontAttributes(&font, nullptr, 12, 4);
  GRECT box{};
  ASSERT_TRUE(dib.MTXTextOutAt(GPOINT{50, 25}, "A", &box));
  // Centred text spreads evenly around its anchor, so the middle of the returned box is the
  // anchor's x.
  EXPECT_NEAR((box.left + box.right) / 2, 50, 1e-6);
  EXPECT_TRUE(dib.TextOutAt(GPOINT{5, 5}, "x"));
}

}  // namespace
