// Regions, brushes and clip regions of device contexts.
#include <gtest/gtest.h>

#include "afx/Wnd.h"
#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {

// Checks region arithmetic on bare handles first, then its effect on drawing through device
// contexts. A table of cases feeds one parameterised test that combines two overlapping squares
// and probes the result's kind, its box, a point inside and a point outside. The later tests
// select a region as the clip of a bitmap's context and paint a window through its update region,
// then read pixels back to see where the drawing landed. Region handles stay with the test after
// being selected or used to invalidate, so each test deletes those it creates.
struct RegionCase {
  int mode;
  int kind;
  RECT box;
  POINT in, out;
};

// a = (0, 0)-(10, 10), b = (5, 0)-(15, 10)
class Combine : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Combine, ModesGiveTheirRegions) {
  const RegionCase& c = GetParam();
  // CombineRgn writes into an existing region, so d must be a valid handle, though its first
  // content, an empty rectangle, is replaced.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10), d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
  RECT box{};
  EXPECT_EQ(GetRgnBox(d, &box), c.kind);
  EXPECT_EQ(box.left, c.box.left);
  EXPECT_EQ(box.top, c.box.top);
  EXPECT_EQ(box.right, c.box.right);
  EXPECT_EQ(box.bottom, c.box.bottom);
  EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y));
  // Right and bottom edges are exclusive: the RGN_OR box ends at 15, so (15, 5) is already
  // outside.
  EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y));
  for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
}

// RGN_XOR leaves columns 0 to 5 and 10 to 15, two rectangles with a gap. That makes it the complex
// case, and (7, 5) in the gap is outside although the box covers it.
INSTANTIATE_TEST_SUITE_P(
    Modes, Combine,
    ::testing::Values(RegionCase{RGN_AND, SIMPLEREGION, {5, 0, 10, 10}, {7, 5}, {3, 5}},
                      RegionCase{RGN_OR, SIMPLEREGION, {0, 0, 15, 10}, {12, 5}, {15, 5}},
                      RegionCase{RGN_XOR, COMPLEXREGION, {0, 0, 15, 10}, {2, 5}, {7, 5}},
                      RegionCase{RGN_DIFF, SIMPLEREGION, {0, 0, 5, 10}, {4, 9}, {5, 5}},
                      RegionCase{RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 5}}));

TEST(Regions, OffsetEmptyAndBadHandles) {
  HRGN r = CreateRectRgn(10, 10, 0, 0);  // corners in any order
  RECT box{};
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(OffsetRgn(r, 5, -5), SIMPLEREGION);
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, -5);
  // Left equals right, so the region is empty despite its height of 5, yet the handle is valid and
  // can serve as a destination.
  HRGN e = CreateRectRgn(3, 3, 3, 8);
  EXPECT_EQ(GetRgnBox(e, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(e, e, r, 99), RGN_ERROR);
  // RGN_OR needs both sources, while RGN_COPY reads only the first and accepts a null second one.
  EXPECT_EQ(CombineRgn(e, r, nullptr, RGN_OR), RGN_ERROR);
  EXPECT_EQ(CombineRgn(e, r, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(e, r));
  HBRUSH brush = CreateSolidBrush(kRed);
  EXPECT_EQ(GetRgnBox(reinterpret_cast<HRGN>(brush), &box), RGN_ERROR);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(r));  // once only
  EXPECT_TRUE(DeleteObject(e));
}

TEST(Regions, AClipRegionLimitsTheContextsDrawing) {
  // The drawing thread's way: only the out-of-date region of the picture
  // is drawn again.
  Bitmap b(40, 30);
  HRGN invalid = CreateRectRgn(0, 0, 10, 30);
  HRGN band = CreateRectRgn(30, 20, 40, 30);
  // The destination may also be a source. The strip and the corner square do not touch, so the
  // union is complex.
  CombineRgn(invalid, invalid, band, RGN_OR);
  DeleteObject(band);
  EXPECT_EQ(SelectClipRgn(b.dc(), invalid), COMPLEXREGION);
  DeleteObject(invalid);  // the context keeps its own copy
  RECT box{};
  EXPECT_EQ(GetClipBox(b.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 40);
  SolidFill(b.gdc, kRed);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  b.gdc.Rectangle(0, 0, 40, 30);
  EXPECT_EQ(b.At(5, 5), kRed);
  EXPECT_EQ(b.At(35, 25), kRed);
  // This point and the next lie inside the clip's box but in neither rectangle, so clipping to the
  // box alone would fail here.
  EXPECT_EQ(b.At(20, 15), kWhite);
  EXPECT_EQ(b.At(35, 5), kWhite);
  HBRUSH blue = CreateSolidBrush(kBlue);
  HRGN all = CreateRectRgn(0, 0, 40, 30);
  EXPECT_TRUE(FillRgn(b.dc(), all, blue));
  EXPECT_EQ(b.At(5, 25), kBlue);
  EXPECT_EQ(b.At(20, 15), kWhite);
  // Without a clip region everything can be drawn again
  SelectClipRgn(b.dc(), nullptr);
  EXPECT_EQ(GetClipBox(b.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 30);
  RECT r{15, 10, 25, 20};
  EXPECT_TRUE(FillRect(b.dc(), &r, blue));
  EXPECT_EQ(b.At(20, 15), kBlue);
  EXPECT_EQ(b.At(20, 9), kWhite);
  DeleteObject(all);
  DeleteObject(blue);
}

class CClipWnd : public CWnd {
 public:
  RECT box{};
  LRESULT OnPaintMsg(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    // A wider clip region stays inside the update region
    HRGN wide = CreateRectRgn(0, 0, 100, 100);
    SelectClipRgn(dc, wide);
    DeleteObject(wide);
    // Read after the wider region is selected, so the box shows what the selection left of the
    // update region.
    GetClipBox(dc, &box);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(m_hWnd, &ps);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClipWnd, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
END_MESSAGE_MAP()

TEST(Regions, InvalidatedRegionsArePaintedAndNothingElse) {
  AfxEnsureWindowSystem();
  CClipWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "clip", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  EnableWindowPainting(wnd.m_hWnd);
  // Clears what is still pending, so the paint below covers just the region invalidated here.
  ValidateRect(wnd.m_hWnd, nullptr);
  HRGN r = CreateRectRgn(10, 10, 20, 20);
  HRGN s = CreateRectRgn(30, 30, 40, 40);
  CombineRgn(r, r, s, RGN_OR);
  ASSERT_TRUE(InvalidateRgn(wnd.m_hWnd, r, FALSE));
  // UpdateWindow has WM_PAINT handled before it returns, so wnd.box is filled for the next lines.
  UpdateWindow(wnd.m_hWnd);
  EXPECT_EQ(wnd.box.left, 10);
  EXPECT_EQ(wnd.box.right, 40);
  HDC dc = GetDC(wnd.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 15, 15), kRed);
  EXPECT_EQ(GetPixel(dc, 35, 35), kRed);
  EXPECT_EQ(GetPixel(dc, 25, 25), kWhite);
  EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
  ReleaseDC(wnd.m_hWnd, dc);
  DeleteObject(r);
  DeleteObject(s);
  wnd.DestroyWindow();
}

}  // namespace
