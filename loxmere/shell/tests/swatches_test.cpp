// The owner-draw swatches drawn into a memory context: the frame, its inner
// rectangle, and what each swatch puts where.
#include <gtest/gtest.h>

#include "afx/Wnd.h"
#include "shell/Swatches.h"
#include "vazudur2/Gdi.h"

namespace {

// Checks the swatch drawing by reading pixels back from an 80 by 24 bitmap. The fixture makes that
// bitmap and paints it white before each test, and Item describes a combo box item that covers it.
// A test hands the item to a draw function, then reads single pixels or counts those of one exact
// colour. DrawSwatchFrame shrinks rcItem in the struct it is given, so an item is not reused for a
// second drawing.
class SwatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    void* bits = nullptr;
    bmp = CreateSizedDIBSection(dc, 80, 24, 32, nullptr, &bits);
    ASSERT_NE(bmp, nullptr);
    old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, 80, 24, PATCOPY, RGB(255, 255, 255));
  }
  void TearDown() override {
    // GDI does not delete a bitmap while a context holds it, so the old one is put back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  DRAWITEMSTRUCT Item(UINT state) {
    DRAWITEMSTRUCT it{};
    it.CtlType = ODT_COMBOBOX;
    it.itemState = state;
    it.hDC = dc;
    it.rcItem = RECT{0, 0, 80, 24};
    return it;
  }
  // Right and bottom are exclusive: RECT{1, 1, 78, 2} is one row of 77 pixels.
  int CountPixels(COLORREF c, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(SwatchTest, TheFrameIsRaisedAndLeavesTheInnerRectangle) {
  DRAWITEMSTRUCT it = Item(0);
  DrawSwatchFrame(&it);
  // The inset is three pixels at left and top but four at right and bottom: 80 - 4 = 76 and 24 - 4
  // = 20.
  EXPECT_EQ(it.rcItem.left, 3);
  EXPECT_EQ(it.rcItem.top, 3);
  EXPECT_EQ(it.rcItem.right, 76);
  EXPECT_EQ(it.rcItem.bottom, 20);
  EXPECT_EQ(GetPixel(dc, 0, 10), RGB(227, 227, 227));   // light outer left
  EXPECT_EQ(GetPixel(dc, 79, 10), RGB(105, 105, 105));  // dark outer right
  EXPECT_EQ(GetPixel(dc, 1, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 78, 10), RGB(160, 160, 160));
  EXPECT_EQ(GetPixel(dc, 40, 12), RGB(255, 255, 255));  // inside untouched
}

TEST_F(SwatchTest, ASelectedItemHasTheBumpEdgeOnePixelLowerRightAndAFocusRectangle) {
  DRAWITEMSTRUCT it = Item(ODS_SELECTED | ODS_FOCUS);
  DrawSwatchFrame(&it);
  EXPECT_EQ(GetPixel(dc, 0, 10), RGB(255, 255, 255));  // shifted: column 0 untouched
  EXPECT_EQ(GetPixel(dc, 1, 10), RGB(255, 255, 255));  // the bump's highlight
  // Selection also fills the inside; the same pixel stays white in an unselected frame.
  EXPECT_EQ(GetPixel(dc, 40, 12), RGB(240, 240, 240));  // with its middle
  // the dotted focus rectangle on the first inset
  EXPECT_GT(CountPixels(RGB(0, 0, 0), RECT{1, 1, 78, 2}), 10);
  EXPECT_EQ(it.rcItem.left, 3);
}

TEST_F(SwatchTest, TheLineRunsThroughTheMiddleInsideTheFrame) {
  DRAWITEMSTRUCT it = Item(0);
  LINEBUNDLE line;
  line.color = RGB(255, 0, 0);
  line.style = 0;
  line.width = 0;
  DrawLineSwatch(&it, &line, nullptr);
  // Whole-number division: an inner rectangle from 3 to 20 gives 23 / 2 = 11.
  const int y = (it.rcItem.top + it.rcItem.bottom) / 2;
  EXPECT_EQ(GetPixel(dc, 40, y), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 40, y - 4), RGB(255, 255, 255));
  EXPECT_NE(GetPixel(dc, it.rcItem.left + 1, y), RGB(255, 0, 0));  // ends kept inside
  EXPECT_EQ(CountPixels(RGB(255, 0, 0), RECT{0, 0, 80, 3}), 0);
}

TEST_F(SwatchTest, LineAndFillOrNone) {
  DRAWITEMSTRUCT it = Item(0);
  LINEBUNDLE line;
  line.color = RGB(0, 0, 255);
  FILLBUNDLE fill;
  fill.fgColor = RGB(0, 200, 0);
  fill.pattern = -2;  // solid
  DrawLineFillSwatch(&it, &line, nullptr, &fill, nullptr);
  EXPECT_EQ(GetPixel(dc, 40, 12), RGB(0, 200, 0));
  EXPECT_GT(CountPixels(RGB(0, 0, 255), RECT{0, 0, 80, 24}), 20);  // the outline

  // White again, or the green of the first drawing would be counted below.
  PatBlt(dc, 0, 0, 80, 24, PATCOPY, RGB(255, 255, 255));
  DRAWITEMSTRUCT none = Item(0);
  fill.pattern = -1;
  DrawLineFillSwatch(&none, &line, nullptr, &fill, nullptr);
  EXPECT_EQ(CountPixels(RGB(0, 200, 0), RECT{0, 0, 80, 24}), 0);
  // the word is drawn in the middle in black
  int dark = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = 20; x < 60; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // Counts dark pixels rather than pure black ones, so softened letter edges may count too.
      // The blue outline fails on its blue of 255, and the scanned area keeps clear of the frame,
      // whose grey of 105 would pass.
      dark += GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128;
    }
  EXPECT_GT(dark, 10);
}

TEST_F(SwatchTest, TheSymbolSitsAtTheCentre) {
  DRAWITEMSTRUCT it = Item(0);
  MARKERBUNDLE m;
  m.font = -1;
  m.symbol = 1;
  m.fillColor = RGB(200, 0, 200);
  m.lineColor = RGB(200, 0, 200);
  DrawSymbolSwatch(&it, &m, nullptr);
  EXPECT_GT(CountPixels(RGB(200, 0, 200), RECT{30, 4, 50, 20}), 3);
  EXPECT_EQ(CountPixels(RGB(200, 0, 200), RECT{0, 0, 20, 24}), 0);
}
}  // namespace
