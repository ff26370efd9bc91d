// Cropping a bitmap object to outlines: the plain trim of a hand-made
// bitmap (rows and columns checked pixel by pixel), masks made through an
// ellipse and two rectangles (checked by point-in-polygon on the pixel
// centres), a round mask surviving a trim, and a curve that is no outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/tests/doc_test_support.h"
#include "maps/BoundaryBitmap.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Solid.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace {

// Builds small documents by hand, crops or blends their selected objects, and compares the
// resulting pixels, masks, frames and object counts with values worked out in the tests. Gradient
// writes a pixel's own column and row into its colour, so a cropped pixel tells which source pixel
// it came from. Of copies a VKBitmap's packed DIB into Pixels, whose readers count rows from the
// top. The fixtures create the document first and then put objects into the active layer's list,
// where selection decides what an operation works on. Undo is checked by taking back one
// transaction and looking at the list or the image again.
constexpr int kW = 100, kH = 80;

// A 24-bit bitmap whose pixel (x, y from the top) is (R x, G y, B 7).
std::vector<BYTE> Gradient()
{
  // DIB rows are padded to four bytes. A row of 100 pixels at 24 bits takes 300, which needs no
  // padding, but addresses still go by the stride so that another width works too.
  const LONG stride = DibRowBytes(kW, 24);
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * kH, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = kW;
  h->biHeight = kH;
  h->biPlanes = 1;
  h->biBitCount = 24;
  h->biCompression = BI_RGB;
  BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A positive biHeight means the rows are stored bottom up: row 0 from the top lies at stored
      // row 79. Within a pixel the bytes run blue, green, red.
      BYTE* p = bits + static_cast<size_t>(kH - 1 - y) * stride + 3 * x;
      p[0] = 7;
      // Coordinates fit into a byte because the picture is 100 x 80. With a side above 256 the
      // values would wrap and a colour would no longer name one pixel.
      p[1] = static_cast<BYTE>(y);
      p[2] = static_cast<BYTE>(x);
    }
  return dib;
}

// A one-bit mask of the size, set inside the circle.
std::vector<BYTE> RoundMask(int w, int h, double cx, double cy, double r)
{
  const LONG stride = DibRowBytes(w, 1);
  // The two palette entries lie between the header and the bits, so they count in the size. The
  // zero fill leaves all pixels clear to begin with.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + static_cast<size_t>(stride) * h, 0);
  auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  hd->biSize = sizeof(BITMAPINFOHEADER);
  hd->biWidth = w;
  hd->biHeight = h;
  hd->biPlanes = 1;
  hd->biBitCount = 1;
  hd->biCompression = BI_RGB;
  hd->biClrUsed = 2;
  auto* colors = reinterpret_cast<RGBQUAD*>(hd + 1);
  // Entry 0 stays black from the zero fill, so a set bit is white.
  colors[1] = {255, 255, 255, 0};
  BYTE* bits = reinterpret_cast<BYTE*>(colors + 2);
  // A pixel is set when its centre, half a pixel in from its corner, lies inside the circle. The
  // leftmost pixel of a byte is its highest bit: x = 10 is byte 1, bit 0x20.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r) bits[static_cast<size_t>(h - 1 - y) * stride + x / 8] |= 0x80 >> (x % 8);
  return dib;
}

// An owned copy of a packed DIB with its measures beside it. Whoever fills it must set w, h and
// bpp to match the data, because the row addresses are computed from them and not from the header.
struct Pixels {
  int w = 0, h = 0, bpp = 0;
  std::vector<BYTE> dib;
  const BYTE* Row(int y) const
  {
    const auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    // Up to 8 bits a palette precedes the pixels. A biClrUsed of 0 stands for the full table, so
    // 256 entries at 8 bits; deeper pictures are taken to have none.
    const size_t colors = hd->biBitCount <= 8 ? (hd->biClrUsed ? hd->biClrUsed : (1u << hd->biBitCount)) : 0;
    return dib.data() + hd->biSize + colors * sizeof(RGBQUAD) + static_cast<size_t>(h - 1 - y) * DibRowBytes(w, bpp);
  }
  // Reads three bytes a pixel, so it suits 24-bit pictures. A point outside records a failure and
  // yields black, which lets the test run on without reading beyond the buffer.
  COLORREF At(int x, int y) const
  {
    if (x < 0 || y < 0 || x >= w || y >= h) {
      ADD_FAILURE() << "pixel " << x << "," << y << " is off the " << w << " x " << h << " picture";
      return 0;
    }
    const BYTE* p = Row(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  bool Bit(int x, int y) const
  {
    // A point off the picture is a fault of the test, never a transparent pixel.
    if (x < 0 || y < 0 || x >= w || y >= h) {
      ADD_FAILURE() << "pixel " << x << "," << y << " is off the " << w << " x " << h << " picture";
      return false;
    }
    return (Row(y)[x / 8] & (0x80 >> (x % 8))) != 0;
  }
};

// The bytes are copied out, so the result stays as it was when the bitmap object is cropped or
// undone later.
Pixels Of(const VKBitmap& b)
{
  Pixels p;
  VKBITMAPINFO info{};
  b.GetBitmapInfo(&info);
  p.w = info.width;
  p.h = info.height;
  p.bpp = info.bitsPerPixel;
  const auto* start = reinterpret_cast<const BYTE*>(b.LockImage());
  p.dib.assign(start, start + b.GetPackedSize());
  return p;
}

// Even-odd test over all rings together: a ray crossing toggles the answer, so a point inside both
// an outer ring and a hole is toggled twice and ends up outside. The rings lie one after another
// in points, and start is the index of the current one.
bool InsideRings(const OutlineRings& o, double x, double y)
{
  bool in = false;
  size_t start = 0;
  for (int n : o.counts) {
    // The first round joins the last point to the first. Where a ring already repeats its first
    // point, that edge has no length and cannot count as a crossing.
    for (int i = 0, j = n - 1; i < n; j = i++) {
      const GPOINT& a = o.points[start + i];
      const GPOINT& b = o.points[start + j];
      // The two ends must lie on different sides of y, so horizontal edges drop out before the
      // division by b.y - a.y. Comparing with > at both ends counts a vertex at exactly that
      // height for one of two edges passing through it.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    start += static_cast<size_t>(n);
  }
  return in;
}

class BitmapCropTest : public lxtest::DocFixture {
 protected:
  // The base set-up comes first, since doc is used right after it. A failed ASSERT here makes
  // googletest skip the test body, so the tests can rely on bitmap being there.
  void SetUp() override
  {
    DocFixture::SetUp();
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
    CBitmapImage image;
    const std::vector<BYTE> dib = Gradient();
    ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
    // 100 page units a pixel.
    bitmap = CreateBitmapObject(list, image, nullptr, GRECT{0, 0, 10000, 8000}, 1);
    ASSERT_NE(bitmap, nullptr);
    // The crop works on the selected bitmap, so the tests need to add nothing but the outlines.
    bitmap->Select(0, false, false);
    InitLineBundle(&line, 0, 0, 0);
    InitFillBundle(&fill, RGB(255, 255, 255), RGB(255, 255, 255), 2, -2, 1.0, 2);
  }
  // Adds a shape and selects it, which makes it a cropping outline beside the bitmap. EXPECT with
  // a null check is used because ASSERT cannot return from a function that has a result.
  DL_Solid* Solid(BYTE kind, const GRECT& r)
  {
    DL_Solid* s = CreateSolidObject(list, kind, 0, 0, r, &line, &fill, 0, 0, 1);
    EXPECT_NE(s, nullptr);
    if (s) s->Select(0, false, false);
    return s;
  }
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  DL_Bitmap* bitmap = nullptr;
  LINEBUNDLE line;
  FILLBUNDLE fill;
};

TEST(TrimPackedDib, RowsAndColumnsAreTheOnesAsked)
{
  const std::vector<BYTE> dib = Gradient();
  // From the very top row: no row outside the image is read.
  const std::vector<BYTE> t = TrimPackedDib(dib.data(), dib.size(), RECT{10, 0, 29, 14});
  ASSERT_FALSE(t.empty());
  Pixels p;
  // Right and bottom of the RECT belong to the part kept: columns 10 to 29 are 20 pixels and rows
  // 0 to 14 are 15.
  p.w = 20;
  p.h = 15;
  p.bpp = 24;
  p.dib = t;
  EXPECT_EQ(p.At(0, 0), RGB(10, 0, 7));
  EXPECT_EQ(p.At(19, 14), RGB(29, 14, 7));
  // Column 5 of the part is source column 10 + 5 = 15, and the row is unchanged because the cut
  // starts at row 0.
  EXPECT_EQ(p.At(5, 9), RGB(15, 9, 7));
  // Clipped to the image; nothing left gives nothing.
  const std::vector<BYTE> edge = TrimPackedDib(dib.data(), dib.size(), RECT{90, 70, 200, 200});
  ASSERT_FALSE(edge.empty());
  // Of columns 90 to 200 the image has 90 to 99, which makes 10.
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(edge.data())->biWidth, 10);
  EXPECT_TRUE(TrimPackedDib(dib.data(), dib.size(), RECT{200, 0, 300, 10}).empty());
  // One-bit rows keep their bits.
  const std::vector<BYTE> mask = RoundMask(kW, kH, 50, 40, 20);
  // Column 33 is the second bit of byte 4, so the rows cannot be copied as whole bytes; the bits
  // have to be shifted. Columns 33 to 70 make 38 and rows 20 to 60 make 41.
  const std::vector<BYTE> m = TrimPackedDib(mask.data(), mask.size(), RECT{33, 20, 70, 60});
  Pixels q;
  q.w = 38;
  q.h = 41;
  q.bpp = 1;
  q.dib = m;
  // Adding 33 and 20 takes a pixel of the part back to its source place, where the circle's own
  // formula must give the same answer.
  for (int y = 0; y < q.h; ++y)
    for (int x = 0; x < q.w; ++x) ASSERT_EQ(q.Bit(x, y), std::hypot(x + 33 + 0.5 - 50, y + 20 + 0.5 - 40) < 20) << x << "," << y;
}

TEST_F(BitmapCropTest, OneRectangleTrimsWithoutAMaskInOneUndoStep)
{
  // At 100 units a pixel this covers columns 20 to 49 and rows 0 to 29, hence the 30 x 30 picture
  // and the colours expected at its corners.
  Solid(DOK_RECT, GRECT{2000, 0, 5000, 3000});  // from the top edge
  ASSERT_TRUE(CropBitmapToOutlines(layer, false));
  const Pixels p = Of(bitmap->m_image);
  EXPECT_EQ(p.w, 30);
  EXPECT_EQ(p.h, 30);
  EXPECT_EQ(p.At(0, 0), RGB(20, 0, 7));
  EXPECT_EQ(p.At(29, 29), RGB(49, 29, 7));
  // The trimmed picture is exactly the rectangle, so no pixel has to be hidden and no mask is
  // made.
  EXPECT_EQ(bitmap->m_pMask, nullptr);
  EXPECT_EQ(bitmap->m_frame.left, 2000);
  EXPECT_EQ(bitmap->m_frame.bottom, 3000);
  // A single undo must bring back both the image and the frame; with two transactions one of the
  // checks below would fail.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Of(bitmap->m_image).w, kW);
  EXPECT_EQ(bitmap->m_frame.right, 10000);
}

TEST_F(BitmapCropTest, ARoundMaskSurvivesATrim)
{
  const std::vector<BYTE> mask = RoundMask(kW, kH, 50, 40, 20);
  bitmap->m_pMask = new CBitmapImage;
  ASSERT_TRUE(bitmap->m_pMask->ChangeFromDIB(mask.data(), mask.size()));
  // Keeps columns 25 to 74 and rows 15 to 64. The circle's centre moves from (50, 40) to (25, 25),
  // so image and mask must be cut by the same amount.
  Solid(DOK_RECT, GRECT{2500, 1500, 7500, 6500});
  ASSERT_TRUE(CropBitmapToOutlines(layer, false));
  ASSERT_NE(bitmap->m_pMask, nullptr);
  const Pixels m = Of(*bitmap->m_pMask);
  ASSERT_EQ(m.w, 50);
  ASSERT_EQ(m.h, 50);
  EXPECT_TRUE(m.Bit(25, 25));   // the centre stays shown
  // The corner pixel's centre is 24.5 away from the circle's centre on both axes, about 34.6 in
  // all, against a radius of 20.
  EXPECT_FALSE(m.Bit(0, 0));    // a corner outside the circle stays transparent
  EXPECT_FALSE(m.Bit(49, 49));
}

TEST_F(BitmapCropTest, AnEllipseGivesAMaskTransparentExactlyOutsideIt)
{
  DL_Solid* e = Solid(DOK_ELLIPSE, GRECT{1000, 1000, 9000, 7000});
  // Taken before the crop and used as the yardstick for the mask, in page units.
  const OutlineRings outline = GetObjectOutline(e);
  ASSERT_FALSE(outline.points.empty());
  ASSERT_TRUE(CropBitmapToOutlines(layer, false));
  ASSERT_NE(bitmap->m_pMask, nullptr);
  const Pixels img = Of(bitmap->m_image);
  const Pixels m = Of(*bitmap->m_pMask);
  ASSERT_EQ(m.w, img.w);
  const GRECT& f = bitmap->m_frame;
  // Page units per mask pixel, taken from the frame after the crop, so that a mask pixel can be
  // placed on the page and tested against the outline.
  const double ux = (f.right - f.left) / m.w, uy = (f.bottom - f.top) / m.h;
  int wrong = 0, inside = 0, checked = 0;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const double px = f.left + (x + 0.5) * ux, py = f.top + (y + 0.5) * uy;
      // Pixels whose centre lies within a pixel of the outline are left out.
      bool near = false;
      // Compares the centre with the eight points one pixel away from it; if one of them answers
      // differently, the outline passes close by and rounding may decide the bit.
      for (double dx : {-ux, 0.0, ux})
        for (double dy : {-uy, 0.0, uy}) near = near || InsideRings(outline, px + dx, py + dy) != InsideRings(outline, px, py);
      if (near) continue;
      const bool in = InsideRings(outline, px, py);
      ++checked;
      inside += in;
      // Counts errors both ways: a pixel shown outside the ellipse and one hidden inside it.
      wrong += m.Bit(x, y) != in;
      // Inside, the pixels are the bitmap's own.
      if (in && m.Bit(x, y)) {
        const COLORREF c = img.At(x, y);
        // The bitmap spans 100 units a pixel from page origin 0, so px / 100 is the source column
        // that Gradient stored as red. For px = 5050 red should be 50, give or take one.
        EXPECT_NEAR(GetRValue(c), static_cast<int>(px / 100), 1);
        EXPECT_NEAR(GetGValue(c), static_cast<int>(py / 100), 1);
      }
    }
  EXPECT_EQ(wrong, 0);
  // Makes sure the loop has tested something: with few pixels left after the border was skipped, a
  // count of no errors would prove little. The next line asks for more than 200 pixels outside as
  // well.
  EXPECT_GT(inside, 1000);
  EXPECT_GT(checked, inside + 200);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Of(bitmap->m_image).w, kW);
}

TEST_F(BitmapCropTest, TwoRectanglesGoThroughTheRenderAndLeaveTheGapTransparent)
{
  Solid(DOK_RECT, GRECT{1000, 1000, 4000, 7000});
  Solid(DOK_RECT, GRECT{6000, 1000, 9000, 7000});
  ASSERT_TRUE(CropBitmapToOutlines(layer, false));
  ASSERT_NE(bitmap->m_pMask, nullptr);
  const Pixels m = Of(*bitmap->m_pMask);
  // The picture spans both rectangles, 1000 to 9000 by 1000 to 7000, so 80 x 60. The left one
  // takes columns 0 to 29 and the right one 50 to 79; 15, 65 and 40 are the middles of the two and
  // of the gap.
  EXPECT_EQ(m.w, 80);
  EXPECT_EQ(m.h, 60);
  EXPECT_TRUE(m.Bit(15, 30));
  EXPECT_TRUE(m.Bit(65, 30));
  EXPECT_FALSE(m.Bit(40, 30));  // between the rectangles
}

TEST_F(BitmapCropTest, ACurveIsNoOutline)
{
  auto* v = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
  v[0] = {1000, 1000};
  v[1] = {9000, 7000};
  DL_Curve* c = CreateCurveObject(list, 0, 0, v, 2, &line, nullptr, 1);
  ASSERT_NE(c, nullptr);
  c->Select(0, false, false);
  // The curve is selected beside the bitmap but encloses nothing, so the crop gives up and the
  // picture keeps its full width.
  EXPECT_FALSE(CropBitmapToOutlines(layer, false));
  EXPECT_EQ(Of(bitmap->m_image).w, kW);
}

TEST_F(BitmapCropTest, OutlinesMissingTheBitmapAreReported)
{
  // Starts at 20000, beyond the bitmap's right edge at 10000 and its bottom at 8000.
  Solid(DOK_RECT, GRECT{20000, 20000, 30000, 30000});
  EXPECT_FALSE(CropBitmapToOutlines(layer, false));
  // ASSERT and not EXPECT, because back() on an empty list is undefined.
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "The cropping regions must intersect with the selected bitmap");
}

TEST_F(BitmapCropTest, RemovingTheOutlinesIsPartOfTheSameStep)
{
  Solid(DOK_RECT, GRECT{2000, 0, 5000, 3000});
  // Counted with the rectangle already in the list, so removing it must leave one object less.
  const int before = list->GetCount();
  ASSERT_TRUE(CropBitmapToOutlines(layer, true));
  EXPECT_EQ(list->GetCount(), before - 1);
  EXPECT_TRUE(bitmap->IsSelected());
  // The one undo has to bring back the outline and the uncropped image together.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), before);
  EXPECT_EQ(Of(bitmap->m_image).w, kW);
}

TEST_F(BitmapCropTest, TheCommandAsksWhetherToRemoveTheOutlines)
{
  // Goes before the command, which opens its dialog further down.
  ASSERT_TRUE(RegisterProgramDialogs());
  EXPECT_FALSE(CanCropBitmap());  // only the bitmap is selected
  Solid(DOK_RECT, GRECT{2000, 0, 5000, 3000});
  ASSERT_TRUE(CanCropBitmap());
  bool checked = false;
  // Queued beforehand because the command does not return until its dialog is closed. The action
  // notes the first state of the check box, clears it and presses OK; the captured locals outlive
  // the command.
  AfxQueueModalAction([&](CWnd* d) {
    checked = static_cast<CDialog*>(d)->IsDlgButtonChecked(100) != 0;
    static_cast<CDialog*>(d)->CheckDlgButton(100, 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int before = list->GetCount();
  ASSERT_TRUE(RunCropBitmapCommand());
  EXPECT_TRUE(checked);  // checked at first
  // The cleared box acts like passing false to CropBitmapToOutlines: the picture is cut to 30
  // columns but the rectangle remains in the list.
  EXPECT_EQ(list->GetCount(), before);  // the outline stays
  EXPECT_EQ(Of(bitmap->m_image).w, 30);
  // Empties the queue so that an action left over from this test cannot answer a dialog of a later
  // one.
  AfxClearModalActions();
}

// ---- Blended boundary bitmaps ------------------------------------------------

class BlendTest : public lxtest::DocFixture {
 protected:
  // Puts no object into the list, unlike the crop fixture; the empty-layer test depends on that.
  void SetUp() override
  {
    DocFixture::SetUp();
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
  }
  // Adds a closed square as an area: the first corner is repeated at the end, so four corners make
  // a ring count of 5. Pattern -2 gives a filled square and -1 a hollow one.
  DL_Area* Square(double x, double y, double size, COLORREF fillColor, COLORREF edge, int pattern = -2)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, edge, 0, 0);
    InitFillBundle(&fill, fillColor, RGB(255, 255, 255), 2, pattern, 1.0, 2);
    std::vector<GPOINT> ring = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    return CreateAreaFromArrays(list, ring, {5}, &line, &fill, 1);
  }
  // A selected grey rectangle over everything: the texture source.
  DL_Solid* Source(const GRECT& r)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(200, 200, 200), 5, 0);
    InitFillBundle(&fill, RGB(200, 200, 200), RGB(200, 200, 200), 2, -2, 1.0, 2);
    DL_Solid* s = CreateSolidObject(list, DOK_RECT, 0, 0, r, &line, &fill, 0, 0, 1);
    s->Select(0, false, false);
    return s;
  }
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
};

TEST_F(BlendTest, ALargePictureIsRenderedInTilesWithoutSeams)
{
  // One red area of 25 000 x 12 000 units under a grey source.
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  std::vector<GPOINT> ring = {{0, 0}, {25000, 0}, {25000, 12000}, {0, 12000}, {0, 0}};
  ASSERT_NE(CreateAreaFromArrays(list, ring, {5}, &line, &fill, 1), nullptr);
  // Reaches 1000 units beyond the area on all sides, so that the picture lies wholly within the
  // texture.
  Source(GRECT{-1000, -1000, 26000, 13000});
  // The proportions match the area's 25 : 12, which gives 10 units a pixel both ways.
  const int size[2] = {2500, 1200};
  DL_Bitmap* b = MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size);
  ASSERT_NE(b, nullptr);
  int cols = 0, rows = 0;
  GetLastBlendTiles(&cols, &rows);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(rows, 2);
  const Pixels img = Of(b->m_image);
  ASSERT_EQ(img.w, 2500);
  ASSERT_EQ(img.h, 1200);
  // Inside the red square, grey texture tinted red: the same on both sides
  // of every seam.
  const COLORREF inside = img.At(400, 300);
  EXPECT_GT(GetRValue(inside), 100);
  EXPECT_EQ(GetGValue(inside), GetBValue(inside));
  EXPECT_LT(GetGValue(inside), GetRValue(inside) - 80);
  // With three columns of tiles in 2500 pixels the first seam falls near 833. The heights 599 to
  // 601 also take in the place where the seam between the two rows crosses it.
  for (int y : {100, 300, 500, 599, 600, 601}) {
    EXPECT_EQ(img.At(833, y), img.At(834, y)) << y;
    EXPECT_EQ(img.At(835, y), inside) << y;
  }
  // Steps over the seam between the rows, at half of 1200, including columns next to both vertical
  // seams.
  for (int x : {100, 833, 834, 1500, 1667, 1668}) EXPECT_EQ(img.At(x, 599), img.At(x, 600)) << x;
}

TEST_F(BlendTest, EdgesShowUnlessALaterFilledObjectCoversThem)
{
  Source(GRECT{-20000, -20000, 20000, 20000});
  Square(-10000, -10000, 10000, RGB(0, 255, 0), RGB(0, 0, 255));           // edges at x = -10000 and 0
  // Added after the green square, and the order matters: an edge can be hidden by what comes later
  // in the list, and this square is later but has no fill.
  Square(-5000, -8000, 10000, RGB(255, 255, 255), RGB(0, 0, 255), -1);     // hollow, over the edge x = 0
  Square(-12000, 2000, 4000, RGB(255, 0, 0), RGB(255, 0, 0));              // filled, over the edge x = -10000
  const int size[2] = {400, 400};
  DL_Bitmap* b = MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size);
  ASSERT_NE(b, nullptr);
  const Pixels img = Of(b->m_image);
  const Pixels m = Of(*b->m_pMask);
  const GRECT& f = b->m_frame;
  // Turns a page point into a pixel of the picture by its share of the frame, so the test does not
  // depend on the exact extent chosen for it.
  auto px = [&](double x, double y) { return POINT{static_cast<LONG>((x - f.left) * img.w / (f.right - f.left)),
                                                   static_cast<LONG>((y - f.top) * img.h / (f.bottom - f.top))}; };
  // Looks one pixel to the left and right as well, since a thin edge may land in a neighbouring
  // column after rounding. Blue must dominate clearly, so a tinted texture does not pass for an
  // edge.
  auto blueAt = [&](double x, double y) {
    for (int dx = -1; dx <= 1; ++dx) {
      const POINT p = px(x, y);
      const COLORREF c = img.At(p.x + dx, p.y);
      if (GetBValue(c) > 150 && GetRValue(c) < 80 && GetGValue(c) < 80) return true;
    }
    return false;
  };
  // The green square's right edge runs from y = -10000 to 0 and the hollow square from -8000 to
  // 2000, so -6000 is where they overlap.
  EXPECT_TRUE(blueAt(0, -6000));       // under the hollow square: still seen
  EXPECT_FALSE(blueAt(-10000, 3000));  // under the red square: hidden
  EXPECT_TRUE(blueAt(-10000, -6000));  // elsewhere on the same edge
  // The picture spans the boundary objects only; inside it but outside
  // every object the bitmap is transparent.
  for (const POINT out : {px(3000, -9500), px(-11000, -5000), px(2500, 4500)}) EXPECT_FALSE(m.Bit(out.x, out.y));
  // Inside the green square and left of the hollow one, so the bitmap has to be opaque here.
  const POINT in = px(-7000, -7000);
  EXPECT_TRUE(m.Bit(in.x, in.y));
}

TEST_F(BlendTest, TheSelectedSourceRemovedIsOneUndoStepWithTheBitmap)
{
  DL_Area* sq = Square(0, 0, 10000, RGB(0, 255, 0), RGB(0, 0, 0));
  Source(GRECT{0, 0, 10000, 10000});
  sq->Deselect(false, false);  // only the source is selected
  const int before = list->GetCount();
  const int size[2] = {100, 100};
  // The caller opens the transaction around the call, so that removing the source and adding the
  // bitmap become one step. EndUndo is told whether a bitmap was made.
  BeginUndo(7312);
  DL_Bitmap* b = MakeBlendedBoundaryBitmap(layer, 1, nullptr, true, size);
  EndUndo(b != nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(list->GetCount(), before);  // the source went, the bitmap came
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), before);
  int bitmaps = 0;
  // The number of objects is the same before and after the undo, so it proves nothing by itself.
  // Finding no bitmap shows that the step was taken back, and the equal count then means the
  // source has returned.
  for (POSITION pos = list->GetHeadPosition(); pos;) bitmaps += list->GetNextObject(pos)->m_kind == DOK_BITMAP;
  EXPECT_EQ(bitmaps, 0);
}

TEST_F(BlendTest, TwoHundredFiftySixColoursGiveAPalettePictureOfTheSameLook)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  std::vector<GPOINT> ring = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}};
  ASSERT_NE(CreateAreaFromArrays(list, ring, {5}, &line, &fill, 1), nullptr);
  Source(GRECT{-1000, -1000, 11000, 11000});
  const int size[2] = {200, 200};
  // Both pictures come from the same objects and size and differ in the last argument, the depth.
  DL_Bitmap* deep = MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size, 24);
  DL_Bitmap* flat = MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size, 8);
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(flat, nullptr);
  VKBITMAPINFO a{}, b{};
  ASSERT_TRUE(deep->m_image.GetBitmapInfo(&a));
  ASSERT_TRUE(flat->m_image.GetBitmapInfo(&b));
  EXPECT_EQ(a.bitsPerPixel, 24);
  EXPECT_EQ(b.bitsPerPixel, 8);
  EXPECT_EQ(b.width, 200);
  EXPECT_EQ(b.height, 200);
  // Each pixel is the nearest of the 6 x 6 x 6 cube or the greys: no
  // channel moves by more than half a cube step (25.5).
  for (int y = 10; y < 200; y += 37)
    for (int x = 10; x < 200; x += 41) {
      const COLORREF c24 = deep->m_image.GetPixelColor(x, y), c8 = flat->m_image.GetPixelColor(x, y);
      // The cube's levels are 51 apart (0, 51, 102 and so on), so a whole-number channel is at
      // most 25 from the nearest one; 26 leaves one to spare.
      EXPECT_LE(std::abs(GetRValue(c24) - GetRValue(c8)), 26) << x << "," << y;
      EXPECT_LE(std::abs(GetGValue(c24) - GetGValue(c8)), 26) << x << "," << y;
      EXPECT_LE(std::abs(GetBValue(c24) - GetBValue(c8)), 26) << x << "," << y;
    }
  // The transparency is the same for both depths.
  EXPECT_EQ(Of(*deep->m_pMask).dib, Of(*flat->m_pMask).dib);
}

TEST_F(BlendTest, AnEmptyLayerMakesNothing)
{
  const int size[2] = {100, 100};
  EXPECT_EQ(MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size), nullptr);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(BlendTest, TheCommandRunsTheDialogAndMakesTheBitmapInOneStep)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  DL_Area* sq = Square(0, 0, 20000, RGB(0, 255, 0), RGB(0, 0, 0));
  sq->Deselect(false, false);
  Square(20000, 0, 20000, RGB(255, 0, 0), RGB(0, 0, 0))->Deselect(false, false);  // the extent is 2 : 1
  Source(GRECT{0, 0, 40000, 20000});
  int shownHeight = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    EXPECT_TRUE(dlg->IsDlgButtonChecked(101));  // objects are selected
    // Setting the width makes the dialog work out the height at once: 300 at 2 : 1 gives 150. It
    // is read back before OK, while the controls still exist.
    dlg->SetDlgItemText(105, "300");             // the height follows the aspect
    char buf[20] = {0};
    dlg->GetDlgItemText(106, buf, sizeof buf);
    shownHeight = std::atoi(buf);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int before = list->GetCount();
  {
    // Makes the fixture's document the current one for the command; the block ends that before the
    // undo.
    CurrentDocScope current(doc.get(), nullptr);
    ASSERT_TRUE(RunBlendedBoundaryBitmapCommand());
  }
  EXPECT_EQ(shownHeight, 150);
  EXPECT_EQ(list->GetCount(), before);  // the selected source was removed, the bitmap added
  DL_Bitmap* made = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_BITMAP) made = static_cast<DL_Bitmap*>(o);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Of(made->m_image).w, 300);
  EXPECT_EQ(Of(made->m_image).h, 150);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->GetCount(), before);
  AfxClearModalActions();
}

TEST_F(BlendTest, AFileSourceWithoutAFileIsRefusedAndTheDialogStays)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  // Deselected at once, so there is no selection to serve as texture and the dialog is left with
  // the file source.
  Square(0, 0, 20000, RGB(0, 255, 0), RGB(0, 0, 0))->Deselect(false, false);
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    EXPECT_FALSE(dlg->GetDlgItem(101)->IsWindowEnabled());  // nothing selected
    // OK without a file must bring up the message and leave the dialog open, which the window
    // handle read next confirms.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stayed = dlg->GetSafeHwnd() != nullptr;
    // The refused OK left the modal loop running, so the action has to cancel, or the command
    // would not return. Cancelling makes it return false.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  {
    CurrentDocScope current(doc.get(), nullptr);
    EXPECT_FALSE(RunBlendedBoundaryBitmapCommand());
  }
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Please load a bitmap file as texture source first");
  AfxClearModalActions();
}

}  // namespace
