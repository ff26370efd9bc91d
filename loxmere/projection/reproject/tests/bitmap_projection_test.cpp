// Image objects resampled through a point conversion: where the pixels go,
// cells whose corners are lost, turned images, the texture tiles, images of
// a palette, failures, and undo.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <functional>

#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "view/DrawingContexts.h"
#include "projection/reproject/BitmapProjection.h"
#include "projection/reproject/DocumentReprojection.h"
#include "reproject/tests/reproject_test_support.h"
#include "vazudur2/ImaPolygon.h"

namespace {

// A 64 x 32 checkerboard of 8-pixel squares, black at the top left.
CBitmapImage Checkerboard()
{
  return lxtest::PaintedImage(64, 32, [](int x, int y) {
    return ((x / 8 + y / 8) % 2) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  });
}

struct Shift {
  double dx, dy, scale;
  double unsetBeyondX = DBL_MAX;  // points right of this are lost
  int result = 1;
};

int Convert(GPOINT* p, int n, void* context)
{
  const Shift& s = *static_cast<const Shift*>(context);
  if (s.result < 0)
    return -1;
  int r = 1;
  for (int i = 0; i < n; ++i) {
    if (p[i].x > s.unsetBeyondX) {
      p[i] = {DBL_MAX, DBL_MAX};
      r = 0;
      continue;
    }
    p[i] = {p[i].x * s.scale + s.dx, p[i].y * s.scale + s.dy};
  }
  return r;
}

class BitmapProjection : public lxtest::DocFixture {
 protected:
  DL_Bitmap* Make(GRECT frame)
  {
    bitmap.reset(CreateBitmapObject(nullptr, Checkerboard(), nullptr, frame, 1));
    return bitmap.get();
  }
  // The colour of the new picture at a page point.
  COLORREF At(const DL_Bitmap* b, double x, double y, bool* visible = nullptr)
  {
    VKBITMAPINFO info;
    b->m_image.GetBitmapInfo(&info);
    const int px = static_cast<int>((x - b->m_frame.left) / (b->m_frame.right - b->m_frame.left) * info.width);
    const int py = static_cast<int>((y - b->m_frame.top) / (b->m_frame.bottom - b->m_frame.top) * info.height);
    if (visible)
      *visible = b->m_pMask && b->m_pMask->GetPixelIndex(px, py) == 1;
    return b->m_image.GetPixelColor(px, py);
  }
  std::unique_ptr<DL_Bitmap> bitmap;
};

TEST_F(BitmapProjection, PixelsGoWhereTheConversionPutsTheirPlaces)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  Shift s{1000, 500, 2};
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1);
  EXPECT_DOUBLE_EQ(b->m_frame.left, 1000);
  EXPECT_DOUBLE_EQ(b->m_frame.top, 500);
  EXPECT_DOUBLE_EQ(b->m_frame.right, 1000 + 12800);
  EXPECT_DOUBLE_EQ(b->m_frame.bottom, 500 + 6400);
  VKBITMAPINFO info;
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 1000);  // at least 1000 pixels across
  EXPECT_EQ(info.height, 500);
  // The middle of each square of the first two rows of squares, through the
  // conversion: black, white, black ...
  for (int sq = 0; sq < 8; ++sq)
    for (int sr = 0; sr < 2; ++sr) {
      const double x = (sq * 8 + 4) * 100.0, y = (sr * 8 + 4) * 100.0;
      bool visible = false;
      const COLORREF want = (sq + sr) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
      EXPECT_EQ(At(b, x * 2 + 1000, y * 2 + 500, &visible), want) << sq << " " << sr;
      EXPECT_TRUE(visible);
    }
  // The corner pixels of the image land at the corners of the new frame.
  EXPECT_EQ(At(b, 1000 + 10, 500 + 10), RGB(0, 0, 0));
  EXPECT_EQ(At(b, 1000 + 12800 - 10, 500 + 6400 - 10), RGB(0, 0, 0));  // 8 x 4 squares: the last is black
  EXPECT_EQ(b->m_bounds.left, 1000);
  EXPECT_EQ(b->m_bounds.bottom, 6900);
}

TEST_F(BitmapProjection, LostCornersLeaveTransparentCells)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  Shift s{0, 0, 1, 3200};  // the right half cannot be converted
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1);
  EXPECT_NEAR(b->m_frame.right, 3200, 1e-6);  // the extent of what is left
  bool visible = false;
  At(b, 1600, 1600, &visible);
  EXPECT_TRUE(visible);
  // All points lost: nothing to show; the image is left for removal.
  DL_Bitmap* c = Make({0, 0, 6400, 3200});
  Shift gone{0, 0, 1, -1};
  EXPECT_EQ(ProjectBitmapObject(c, Convert, &gone), 0);
  Shift failing{0, 0, 1};
  failing.result = -1;
  EXPECT_EQ(ProjectBitmapObject(c, Convert, &failing), -1);
  VKBITMAPINFO info;
  ASSERT_TRUE(c->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);  // untouched
}

TEST_F(BitmapProjection, TurnedImageEndsUntransformed)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  CAffine2D* m = b->EnsureTransform();
  m->Translate(-3200, -1600);
  m->Rotate(std::acos(-1.0) / 2);
  m->Translate(3200, 1600);
  b->UpdateBounds(true, true, true, true, true, true);
  Shift s{0, 0, 1};
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1);
  ASSERT_NE(b->m_pTransform, nullptr);
  EXPECT_TRUE(b->m_pTransform->IsIdentity());
  // Turned by a quarter: 3200 wide and 6400 high on the page now.
  EXPECT_NEAR(b->m_frame.right - b->m_frame.left, 3200, 1e-6);
  EXPECT_NEAR(b->m_frame.bottom - b->m_frame.top, 6400, 1e-6);
}

TEST_F(BitmapProjection, UndoGivesTheImageItsPixelsAndFrameBack)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  Shift s{100, 0, 1};
  ASSERT_TRUE(BeginUndo(5145));
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1);
  EndUndo(true);
  EXPECT_DOUBLE_EQ(b->m_frame.left, 100);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_DOUBLE_EQ(b->m_frame.left, 0);
  VKBITMAPINFO info;
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(b->m_image.GetPixelColor(9, 0), RGB(255, 255, 255));
  EXPECT_EQ(b->m_pMask, nullptr);  // it had none
  // Redo puts the new picture and its mask back.
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_DOUBLE_EQ(b->m_frame.left, 100);
  ASSERT_NE(b->m_pMask, nullptr);
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 1000);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(b->m_pMask, nullptr);
}

// A 24-bit image painted by colour(x, y), row 0 at the top.
CBitmapImage Painted(int w, int h, const std::function<COLORREF(int, int)>& colour)
{
  return lxtest::PaintedImage(w, h, colour);
}

// An image of 1, 4 or 8 bits a pixel: a checkerboard of 8-pixel squares of
// palette entries 0 (black) and 1 (white), the other entries grey.
CBitmapImage PaletteCheckerboard(int w, int h, int bits)
{
  const int colors = 1 << bits;
  const size_t row = lxtest::PackedRowBytes(w, bits);
  std::vector<BYTE> dib = lxtest::PackedDib(w, h, bits);
  for (int i = 0; i < colors; ++i) {
    const BYTE v = i == 0 ? 0 : i == 1 ? 255 : 128;
    BYTE* q = dib.data() + 40 + 4 * i;
    q[0] = q[1] = q[2] = v;
  }
  BYTE* bitsStart = dib.data() + 40 + 4 * colors;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned v = (x / 8 + y / 8) % 2;
      BYTE* r = bitsStart + row * static_cast<size_t>(h - 1 - y);
      const int bit = x * bits;
      r[bit >> 3] |= static_cast<BYTE>(v << (8 - bits - (bit & 7)));
    }
  return lxtest::ImageOfDib(dib);
}

// A colour that tells the pixel column it came from.
COLORREF ColumnColour(int x, int) { return RGB(x & 0xFF, x >> 8, 77); }

TEST(BitmapTiles, TheTileRuleByImageSize)
{
  struct Case {
    int w, h;
    bool tiled;
    int across, down;
    std::vector<std::array<int, 4>> cells;  // first/last column, first/last row
  };
  const Case cases[] = {
      {1023, 1023, false, 1, 1, {{0, 199, 0, 99}}},
      {1024, 10, true, 1, 1, {{0, 199, 0, 99}}},
      {10, 1024, true, 1, 1, {{0, 199, 0, 99}}},
      {1025, 10, true, 2, 1, {{0, 99, 0, 99}, {100, 199, 0, 99}}},
      {5000, 500, true, 5, 1, {{0, 39, 0, 99}, {40, 79, 0, 99}, {80, 119, 0, 99}, {120, 159, 0, 99}, {160, 199, 0, 99}}},
      {3000, 2100, true, 3, 3,
       {{0, 66, 0, 33}, {67, 133, 0, 33}, {134, 199, 0, 33},
        {0, 66, 34, 67}, {67, 133, 34, 67}, {134, 199, 34, 67},
        {0, 66, 68, 99}, {67, 133, 68, 99}, {134, 199, 68, 99}}},
  };
  for (const Case& c : cases) {
    const BitmapTilePlan plan = PlanBitmapTiles(c.w, c.h);
    EXPECT_EQ(plan.tiled, c.tiled) << c.w << " x " << c.h;
    EXPECT_EQ(plan.across, c.across) << c.w << " x " << c.h;
    EXPECT_EQ(plan.down, c.down) << c.w << " x " << c.h;
    std::vector<std::array<int, 4>> got;
    for (int ty = 0; ty < plan.down; ++ty)
      for (int tx = 0; tx < plan.across; ++tx) {
        BitmapTileCells t;
        if (GetBitmapTileCells(plan, tx, ty, &t))
          got.push_back({t.firstColumn, t.lastColumn, t.firstRow, t.lastRow});
      }
    EXPECT_EQ(got, c.cells) << c.w << " x " << c.h;
  }
}

// Drawn in the tiles of the rule, every column of the image lands where it
// was (an unchanged conversion), across the seams of the tiles too.
TEST_F(BitmapProjection, TexturePassesFollowTheTileRuleWithoutSeams)
{
  struct Case {
    int w, h;
    size_t tiles;
  };
  for (const Case c : {Case{1023, 1023, 1}, Case{1024, 10, 1}, Case{1025, 10, 2}, Case{5000, 500, 5}}) {
    bitmap.reset(CreateBitmapObject(nullptr, Painted(c.w, c.h, ColumnColour), nullptr,
                                    GRECT{0, 0, double(c.w), double(c.h)}, 1));
    DL_Bitmap* b = bitmap.get();
    Shift same{0, 0, 1};
    ASSERT_EQ(ProjectBitmapObject(b, Convert, &same), 1);
    const BitmapRenderRecord& r = GetLastBitmapRender();
    EXPECT_EQ(r.plan.tiled, c.w >= 1024 || c.h >= 1024) << c.w;
    EXPECT_EQ(r.tiles.size(), c.tiles) << c.w;
    EXPECT_EQ(r.outputWidth, std::max(c.w, 1000)) << c.w;
    int wrong = 0, hidden = 0, checked = 0;
    for (int x = 0; x < c.w; x += 7) {
      bool visible = false;
      const COLORREF got = At(b, x + 0.5, c.h / 2.0, &visible);
      const int column = GetRValue(got) + 256 * GetGValue(got);
      ++checked;
      wrong += std::abs(column - x) > 1 || GetBValue(got) != 77;
      hidden += !visible;
    }
    EXPECT_EQ(wrong, 0) << c.w << " x " << c.h << " of " << checked;
    EXPECT_EQ(hidden, 0) << c.w << " x " << c.h;
  }
}

// A turned image of 1100 pixels goes through the tiled pass too: each
// tile's texture covers the turned tile, so every column lands where the
// turn put it and the result is upright.
TEST_F(BitmapProjection, ATurnedLargeImageIsDrawnInTiles)
{
  const int w = 1100, h = 20;
  bitmap.reset(CreateBitmapObject(nullptr, Painted(w, h, ColumnColour), nullptr, GRECT{0, 0, double(w), double(h)}, 1));
  DL_Bitmap* b = bitmap.get();
  CAffine2D* m = b->EnsureTransform();
  m->Translate(-550, -10);
  m->Rotate(std::acos(-1.0) / 2);
  m->Translate(550, 10);
  b->UpdateBounds(true, true, true, true, true, true);
  const CAffine2D turn = *m;
  Shift same{0, 0, 1};
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &same), 1);
  const BitmapRenderRecord& r = GetLastBitmapRender();
  EXPECT_TRUE(r.plan.tiled);
  EXPECT_EQ(r.tiles.size(), 2u);
  EXPECT_TRUE(b->m_pTransform->IsIdentity());
  EXPECT_NEAR(b->m_frame.right - b->m_frame.left, 20, 1e-6);
  EXPECT_NEAR(b->m_frame.bottom - b->m_frame.top, 1100, 1e-6);
  int wrong = 0;
  for (int x = 2; x < w - 2; x += 9) {
    const GPOINT p = turn.Apply(GPOINT{x + 0.5, 10});
    bool visible = false;
    const COLORREF got = At(b, p.x, p.y, &visible);
    wrong += !visible || std::abs(GetRValue(got) + 256 * GetGValue(got) - x) > 2;
  }
  EXPECT_EQ(wrong, 0);
}

// Converted points that come back unset: a cell with one lost corner is
// drawn as the triangle of the other three, one with two or more stays
// empty, transparent through the mask.
TEST_F(BitmapProjection, OneAndTwoLostCornersOfACell)
{
  // 1000 x 500 pixels over 20000 x 10000: a cell is 100 x 100 page units,
  // 5 x 5 pixels of the new picture.
  struct Lose {
    std::vector<GPOINT> points;
    static int Run(GPOINT* p, int n, void* context)
    {
      const auto& lost = static_cast<const Lose*>(context)->points;
      int r = 1;
      for (int i = 0; i < n; ++i)
        for (const GPOINT& q : lost)
          if (std::fabs(p[i].x - q.x) < 1e-6 && std::fabs(p[i].y - q.y) < 1e-6) {
            p[i] = {DBL_MAX, DBL_MAX};
            r = 0;
          }
      return r;
    }
  };
  auto visibleAt = [&](DL_Bitmap* b, double x, double y) {
    bool visible = false;
    At(b, x, y, &visible);
    return visible;
  };
  // One lost mesh point (row 50, column 100): the four cells around it
  // lose their triangles next to it, keep those away from it.
  {
    DL_Bitmap* b = Make({0, 0, 20000, 10000});
    bitmap.reset(CreateBitmapObject(nullptr, Painted(1000, 500, [](int, int) { return RGB(0, 0, 255); }), nullptr,
                                    GRECT{0, 0, 20000, 10000}, 1));
    b = bitmap.get();
    Lose one{{{10000, 5000}}};
    ASSERT_EQ(ProjectBitmapObject(b, Lose::Run, &one), 1);
    EXPECT_EQ(GetLastBitmapRender().outputWidth, 1000);
    for (const GPOINT d : {GPOINT{-1, -1}, GPOINT{1, -1}, GPOINT{1, 1}, GPOINT{-1, 1}}) {
      EXPECT_FALSE(visibleAt(b, 10000 + d.x * 25, 5000 + d.y * 25)) << d.x << " " << d.y;  // next to it
      EXPECT_TRUE(visibleAt(b, 10000 + d.x * 80, 5000 + d.y * 80)) << d.x << " " << d.y;   // far corner
      EXPECT_TRUE(visibleAt(b, 10000 + d.x * 250, 5000 + d.y * 250)) << d.x << " " << d.y; // the next cells
    }
    EXPECT_EQ(At(b, 10000 + 80, 5000 + 80), RGB(0, 0, 255));
  }
  // Two lost points side by side (row 50, columns 100 and 101): the two
  // cells sharing that edge are empty, each end's outer cells triangles.
  {
    bitmap.reset(CreateBitmapObject(nullptr, Painted(1000, 500, [](int, int) { return RGB(0, 0, 255); }), nullptr,
                                    GRECT{0, 0, 20000, 10000}, 1));
    DL_Bitmap* b = bitmap.get();
    Lose two{{{10000, 5000}, {10100, 5000}}};
    ASSERT_EQ(ProjectBitmapObject(b, Lose::Run, &two), 1);
    for (const double dy : {-1.0, 1.0}) {
      for (const double fx : {0.2, 0.5, 0.8})
        for (const double fy : {0.2, 0.5, 0.8})
          EXPECT_FALSE(visibleAt(b, 10000 + fx * 100, 5000 + dy * fy * 100)) << fx << " " << fy << " " << dy;
      EXPECT_TRUE(visibleAt(b, 10000 - 80, 5000 + dy * 80)) << dy;   // left cell, far corner
      EXPECT_TRUE(visibleAt(b, 10100 + 80, 5000 + dy * 80)) << dy;   // right cell, far corner
      EXPECT_FALSE(visibleAt(b, 10100 + 25, 5000 + dy * 25)) << dy;  // right cell, next to the lost point
    }
  }
}

// Images of a palette come back with 8 bits a pixel of the application's
// 236 colours; true-colour images keep the rendering's 24 bits.
TEST_F(BitmapProjection, PaletteImagesComeBackWith236Colours)
{
  for (const int bits : {1, 4, 8, 24}) {
    const CBitmapImage image = bits == 24 ? Checkerboard() : PaletteCheckerboard(64, 32, bits);
    bitmap.reset(CreateBitmapObject(nullptr, image, nullptr, GRECT{0, 0, 6400, 3200}, 1));
    DL_Bitmap* b = bitmap.get();
    Shift s{0, 0, 1};
    ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1) << bits;
    VKBITMAPINFO info;
    ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
    EXPECT_EQ(info.width, 1000) << bits;
    const BITMAPINFOHEADER& h = b->m_image.Info()->bmiHeader;
    EXPECT_EQ(info.bitsPerPixel, bits == 24 ? 24 : 8) << bits;
    EXPECT_EQ(h.biClrUsed, bits == 24 ? 0u : 236u) << bits;
    // The squares keep their colours: black at the top left.
    EXPECT_EQ(At(b, 400, 400), RGB(0, 0, 0)) << bits;
    EXPECT_EQ(At(b, 1200, 400), RGB(255, 255, 255)) << bits;
    EXPECT_EQ(At(b, 1200, 1200), RGB(0, 0, 0)) << bits;
  }
}

// A rendering that cannot be made (here: the converted extent is a sliver
// no picture can hold) leaves the image exactly as it was, at its place,
// and records nothing; the reprojection keeps it instead of removing it.
TEST_F(BitmapProjection, AFailedRenderingKeepsTheImage)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  const std::vector<BYTE> before(reinterpret_cast<const BYTE*>(b->m_image.LockImage()),
                                 reinterpret_cast<const BYTE*>(b->m_image.LockImage()) + b->m_image.GetPackedSize());
  // x squeezed a billion times: 1000 pixels across would need 5e11 down.
  auto squeeze = [](GPOINT* p, int n, void*) {
    for (int i = 0; i < n; ++i)
      p[i].x *= 1e-9;
    return 1;
  };
  ASSERT_TRUE(BeginUndo(5145));
  EXPECT_EQ(ProjectBitmapObject(b, squeeze, nullptr), 1);
  EndUndo(true);
  EXPECT_FALSE(UndoLastTransaction());  // nothing was recorded
  const std::vector<BYTE> after(reinterpret_cast<const BYTE*>(b->m_image.LockImage()),
                                reinterpret_cast<const BYTE*>(b->m_image.LockImage()) + b->m_image.GetPackedSize());
  EXPECT_EQ(after, before);
  EXPECT_EQ(b->m_pMask, nullptr);
  EXPECT_DOUBLE_EQ(b->m_frame.right, 6400);
  EXPECT_DOUBLE_EQ(b->m_frame.bottom, 3200);
}

// A 1-bit mask of the size, set (visible) where visible(x, y) says.
CBitmapImage* MaskOf(int w, int h, const std::function<bool(int, int)>& visible)
{
  std::vector<BYTE> dib = MakeMaskDib(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!visible(x, y))
        SetMaskBit(dib, x, y, false);
  auto* mask = new CBitmapImage;
  EXPECT_TRUE(mask->ChangeFromDIB(dib.data(), dib.size()));
  return mask;
}

double AreaOf(const CImaPolygon& p)
{
  double a = 0;
  for (const std::vector<GPOINT>& c : p.Contours())
    for (size_t i = 0; i < c.size(); ++i) {
      const GPOINT& u = c[i];
      const GPOINT& v = c[(i + 1) % c.size()];
      a += u.x * v.y - v.x * u.y;
    }
  return std::fabs(a / 2);  // contours and holes carry their own signs
}

// The mask, 8 x 6 (# visible):
//   ..####..
//   ..####..
//   ######..
//   ##..##..
//   ######.#
//   .......#
const char* const kMaskRows[6] = {"..####..", "..####..", "######..", "##..##..", "######.#", ".......#"};

TEST(BitmapMaskTracing, TheRegionIsTheVisibleArea)
{
  std::unique_ptr<CBitmapImage> mask(MaskOf(8, 6, [](int x, int y) { return kMaskRows[y][x] == '#'; }));
  int visible = 0;
  for (const char* row : kMaskRows)
    visible += static_cast<int>(std::count(row, row + 8, '#'));
  // The runs, repeated runs of consecutive rows taken as one rectangle.
  CImaPolygon runs;
  TraceMaskRegion(*mask, RECT{0, 0, 8, 6}, nullptr, &runs, false);
  EXPECT_EQ(runs.GetNumContours(), 6u);  // rows 0-1, 2, 3 (two), 4 (two, one going on into row 5)
  EXPECT_DOUBLE_EQ(AreaOf(runs), visible);
  CImaPolygon region;
  TraceMaskRegion(*mask, RECT{0, 0, 8, 6}, nullptr, &region, true);
  EXPECT_DOUBLE_EQ(AreaOf(region), visible);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(region.PointInside({x + 0.5, y + 0.5}) > 0, kMaskRows[y][x] == '#') << x << " " << y;
  // Through a map mode onto the page, and a part of the mask only.
  BitmapMapMode mode;
  mode.width = 8;
  mode.height = 6;
  mode.page = GRECT{100, 200, 180, 260};
  CImaPolygon part;
  TraceMaskRegion(*mask, RECT{0, 2, 8, 4}, &mode, &part, true);
  EXPECT_DOUBLE_EQ(AreaOf(part), (6 + 4) * 100.0);  // rows 2 and 3, 10 x 10 page units a pixel
  EXPECT_GT(part.PointInside({105, 225}), 0);
  EXPECT_LT(part.PointInside({125, 235}), 0);  // the hole of row 3
  EXPECT_LT(part.PointInside({125, 205}), 0);  // row 0 is not in the part
}

TEST(BitmapMaskTracing, DensifyInsertsPointsAtTheSpacing)
{
  std::vector<GPOINT> points = {{0, 0}, {10, 0}, {10, 4}, {0, 0}, {5, 5}, {6, 5}};
  std::vector<int> rings = {4, 2};
  DensifyOutline(&points, &rings, 3);
  const std::vector<GPOINT> want = {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}, {10, 3}, {10, 4},
                                    // the diagonal of length sqrt(116) = 10.77: 3, 6, 9 along it
                                    {10 - 30 / std::sqrt(116.0), 4 - 12 / std::sqrt(116.0)},
                                    {10 - 60 / std::sqrt(116.0), 4 - 24 / std::sqrt(116.0)},
                                    {10 - 90 / std::sqrt(116.0), 4 - 36 / std::sqrt(116.0)},
                                    {0, 0}, {5, 5}, {6, 5}};
  ASSERT_EQ(points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(points[i].x, want[i].x, 1e-12) << i;
    EXPECT_NEAR(points[i].y, want[i].y, 1e-12) << i;
  }
  EXPECT_EQ(rings, (std::vector<int>{11, 2}));
}

TEST_F(BitmapProjection, TheOutlineFollowsTheFrameOrTheMask)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});  // 64 x 32 pixels, 100 page units each
  std::vector<GPOINT> points;
  std::vector<int> rings;
  ASSERT_EQ(GetBitmapOutline(b, false, &points, &rings), 2 * 64 + 2 * 32);
  EXPECT_EQ(rings, std::vector<int>{192});
  EXPECT_EQ(points[0], (GPOINT{0, 0}));
  EXPECT_EQ(points[64], (GPOINT{6400, 0}));
  EXPECT_EQ(points[65], (GPOINT{6400, 100}));
  EXPECT_EQ(points[96], (GPOINT{6400, 3200}));
  EXPECT_EQ(points[160], (GPOINT{0, 3200}));
  EXPECT_EQ(points[191], (GPOINT{0, 100}));
  // A mask of the left half: its area densified to about two pixels.
  b->m_pMask = MaskOf(64, 32, [](int x, int) { return x < 32; });
  ASSERT_GT(GetBitmapOutline(b, false, &points, &rings), 0);
  ASSERT_EQ(rings.size(), 1u);
  GRECT r = kEmptyGRect;
  r.ExtendByPoints(points.data(), static_cast<int>(points.size()));
  EXPECT_DOUBLE_EQ(r.right, 3200);
  EXPECT_DOUBLE_EQ(r.bottom, 3200);
  for (size_t i = 1; i < points.size(); ++i)
    EXPECT_LE(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y), 199 + 1e-6) << i;
  // Forced, the frame again.
  EXPECT_EQ(GetBitmapOutline(b, true, &points, &rings), 192);
}

// Clipping the mesh to a rectangle whose edges fall inside cells: points
// inside stay, points outside go, and the cells the edges cut give their
// parts of the rectangle to the boundary region, so that the whole cells
// left and the boundary parts together cover the rectangle exactly.
TEST(BitmapMeshClip, CellsAndBoundaryPartsCoverTheRegion)
{
  std::vector<GPOINT> mesh;
  for (int r = 0; r <= 100; ++r)
    for (int c = 0; c <= 200; ++c)
      mesh.push_back({double(c), double(r)});
  const GPOINT rect[4] = {{10.5, 5.25}, {150.3, 5.25}, {150.3, 77.7}, {10.5, 77.7}};
  const int four = 4;
  const CImaPolygon region(rect, &four, 1);
  CImaPolygon boundary;
  ASSERT_TRUE(ClipGridToOutline(region, mesh.data(), static_cast<int>(mesh.size()), true, &boundary));
  int kept = 0;
  for (int r = 0; r <= 100; ++r)
    for (int c = 0; c <= 200; ++c) {
      const bool inside = c >= 11 && c <= 150 && r >= 6 && r <= 77;
      EXPECT_EQ(!IsUnsetPoint(mesh[static_cast<size_t>(r * 201 + c)]), inside) << r << " " << c;
      kept += inside;
    }
  EXPECT_EQ(kept, 140 * 72);
  // Whole cells: 139 x 71 of them.
  EXPECT_NEAR(139.0 * 71 + AreaOf(boundary), (150.3 - 10.5) * (77.7 - 5.25), 1e-4);
  // The boundary parts lie in the cut cells: 2 x 139 + 2 x 71 sides and 4 corners.
  EXPECT_EQ(boundary.GetNumContours(), 2u * 139 + 2u * 71 + 4u);
  // A region covering the whole mesh leaves it alone, one missing it
  // clears it.
  std::vector<GPOINT> all;
  for (int r = 0; r <= 100; ++r)
    for (int c = 0; c <= 200; ++c)
      all.push_back({double(c), double(r)});
  const GPOINT big[4] = {{-1, -1}, {201, -1}, {201, 101}, {-1, 101}};
  CImaPolygon none;
  ASSERT_TRUE(ClipGridToOutline(CImaPolygon(big, &four, 1), all.data(), static_cast<int>(all.size()), true, &none));
  EXPECT_EQ(none.GetNumContours(), 0u);
  std::vector<GPOINT> fresh;
  for (int r = 0; r <= 100; ++r)
    for (int c = 0; c <= 200; ++c)
      fresh.push_back({double(c), double(r)});
  EXPECT_EQ(all.size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i)
    ASSERT_EQ(all[i], fresh[i]) << i;
  const GPOINT away[4] = {{300, 300}, {310, 300}, {310, 310}, {300, 310}};
  ASSERT_TRUE(ClipGridToOutline(CImaPolygon(away, &four, 1), all.data(), static_cast<int>(all.size()), true, &none));
  for (const GPOINT& p : all)
    ASSERT_TRUE(IsUnsetPoint(p));
}

// A masked image (a disc with a square hole) through an unchanged
// conversion at one pixel for one: the new mask is the old one but for
// pixels on its edges, the colours where they were.
TEST_F(BitmapProjection, AMaskedImageKeepsItsTransparency)
{
  const int w = 1000, h = 500;
  auto inside = [](int x, int y) {
    const double dx = x + 0.5 - 500, dy = y + 0.5 - 250;
    const bool hole = x >= 450 && x < 550 && y >= 200 && y < 300;
    return dx * dx + dy * dy <= 200.0 * 200.0 && !hole;
  };
  bitmap.reset(CreateBitmapObject(nullptr, Painted(w, h, ColumnColour), MaskOf(w, h, inside),
                                  GRECT{0, 0, double(w), double(h)}, 1));
  DL_Bitmap* b = bitmap.get();
  std::vector<int> rings;
  int meshCount = 0;
  const std::vector<GPOINT> list = GatherBitmapCoordinates(b, &rings, &meshCount);
  EXPECT_EQ(meshCount, 20301);
  EXPECT_FALSE(rings.empty());
  Shift same{0, 0, 1};
  ASSERT_EQ(ProjectBitmapObject(b, Convert, &same), 1);
  EXPECT_EQ(GetLastBitmapRender().outlineRings, static_cast<int>(rings.size()));
  VKBITMAPINFO info;
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  ASSERT_NE(b->m_pMask, nullptr);
  // The new picture covers the mask's visible extent: the disc's box.
  EXPECT_NEAR(b->m_frame.left, 300, 1e-6);
  EXPECT_NEAR(b->m_frame.right, 700, 1e-6);
  EXPECT_NEAR(b->m_frame.top, 50, 1e-6);
  EXPECT_NEAR(b->m_frame.bottom, 450, 1e-6);
  ASSERT_EQ(info.width, 1000);
  const double k = 400.0 / 1000;  // page units a new pixel
  int wrong = 0, wrongColour = 0, edge = 0;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      const double px = 300 + (x + 0.5) * k, py = 50 + (y + 0.5) * k;
      const int sx = static_cast<int>(px), sy = static_cast<int>(py);
      // Pixels within a source pixel of an edge of the mask may go either way.
      bool nearEdge = false;
      for (int ey = -1; ey <= 1; ++ey)
        for (int ex = -1; ex <= 1; ++ex)
          nearEdge = nearEdge || inside(sx + ex, sy + ey) != inside(sx, sy);
      const bool got = b->m_pMask->GetPixelIndex(x, y) == 1;
      if (nearEdge) {
        ++edge;
        continue;
      }
      wrong += got != inside(sx, sy);
      if (got && inside(sx, sy)) {
        const COLORREF c = b->m_image.GetPixelColor(x, y);
        wrongColour += std::abs(GetRValue(c) + 256 * GetGValue(c) - sx) > 1;
      }
    }
  EXPECT_EQ(wrong, 0) << edge << " pixels on edges";
  EXPECT_EQ(wrongColour, 0);
}

// A drawing thread draws the image inside its read scope while the
// interface thread resamples it and undoes and redoes that: the new image,
// mask, frame and transform are put in under the model's write lock, and
// the journal writes them back under the same lock.
TEST_F(BitmapProjection, DrawingThreadWhileTheImageIsResampledAndUndone)
{
  DL_Bitmap* b = Make({0, 0, 6400, 3200});
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread drawer([&] {
    CDibGDC dib(64, 32, 32);
    while (!stop) {
      CModelReadScope read;
      b->Draw(&dib);
      ++draws;
    }
  });
  for (int i = 0; i < 4; ++i) {
    Shift s{100.0 * (i + 1), 0, 1};
    ASSERT_TRUE(BeginUndo(5145));
    ASSERT_EQ(ProjectBitmapObject(b, Convert, &s), 1);
    EndUndo(true);
    ASSERT_TRUE(UndoLastTransaction());
    ASSERT_TRUE(RedoLastTransaction());
    ASSERT_TRUE(UndoLastTransaction());
  }
  while (draws < 10)
    std::this_thread::yield();
  stop = true;
  drawer.join();
  EXPECT_EQ(b->m_pMask, nullptr);
  EXPECT_DOUBLE_EQ(b->m_frame.left, 0);
  VKBITMAPINFO info;
  ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
}

// A map document changing its projection: an image takes part only with
// the ProjectBitmap setting, and then lands where the new projection puts
// its corners; Undo gives back the saved file.
class BitmapInDocument : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    saved = g_projectBitmap;
    list = doc->m_layers.AddLayer(nullptr, true)->GetDisplayList();
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
    GRECT map{-112, 48, -84, 28};
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true));
    GPOINT c[2] = {{-100, 45}, {-90, 35}};  // upper left, lower right
    MapToPagePoints(c, c, 2);
    bitmap = CreateBitmapObject(nullptr, Checkerboard(), nullptr, GRECT{c[0].x, c[0].y, c[1].x, c[1].y}, 1);
    list->AddObject(bitmap);
  }
  void TearDown() override
  {
    g_projectBitmap = saved;
    DocFixture::TearDown();
  }
  static CProjection Albers() { return reprojecttest::Albers(); }
  std::vector<BYTE> Saved()
  {
    std::vector<BYTE> bytes;
    EXPECT_TRUE(SaveDocumentToBytes(*doc, bytes, "bitmap.vkm"));
    return bytes;
  }
  bool saved = false;
  CDisplayList* list = nullptr;
  DL_Bitmap* bitmap = nullptr;
};

TEST_F(BitmapInDocument, WithoutTheSettingTheImageKeepsItsPlace)
{
  g_projectBitmap = false;
  const GRECT frame = bitmap->m_frame;
  ASSERT_TRUE(ChangeMapProjection(Albers(), false, false));
  EXPECT_EQ(bitmap->m_frame.left, frame.left);
  EXPECT_EQ(bitmap->m_frame.top, frame.top);
  EXPECT_EQ(bitmap->m_frame.right, frame.right);
  EXPECT_EQ(bitmap->m_frame.bottom, frame.bottom);
  VKBITMAPINFO info;
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.width, 64);
}

TEST_F(BitmapInDocument, WithTheSettingTheImageFollowsTheProjectionAndUndoRestores)
{
  g_projectBitmap = true;
  const std::vector<BYTE> before = Saved();
  ASSERT_TRUE(ChangeMapProjection(Albers(), false, false));
  // The new frame covers the converted outline of the image's old place.
  CProjection albers = Albers();
  std::vector<GPOINT> edge;
  for (double i = 0; i <= 10; ++i) {
    edge.push_back({-100 + i, 45});
    edge.push_back({-100 + i, 35});
    edge.push_back({-100, 35 + i});
    edge.push_back({-90, 35 + i});
  }
  ASSERT_EQ(albers.Forward(reinterpret_cast<PROJPOINT*>(edge.data()), static_cast<int>(edge.size())), 1);
  MapToPagePoints(edge.data(), edge.data(), static_cast<int>(edge.size()));
  GRECT expected = kEmptyGRect;
  for (const GPOINT& p : edge)
    expected.ExtendByPoint(p);
  const double tolerance = (expected.right - expected.left) / 100;
  EXPECT_NEAR(bitmap->m_frame.left, expected.left, tolerance);
  EXPECT_NEAR(bitmap->m_frame.right, expected.right, tolerance);
  EXPECT_NEAR(bitmap->m_frame.top, expected.top, tolerance);
  EXPECT_NEAR(bitmap->m_frame.bottom, expected.bottom, tolerance);
  VKBITMAPINFO info;
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_GE(info.width, 1000);  // resampled
  ASSERT_TRUE(UndoLastTransaction());
  const std::vector<BYTE> after = Saved();
  size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at])
    ++at;
  EXPECT_EQ(at, before.size()) << "sizes " << before.size() << " " << after.size();
  EXPECT_EQ(after.size(), before.size());
}

// The four corners of a 512 x 512 checkerboard (64-pixel squares; 8 x 8
// blocks of red, green, blue and yellow at the corners) over 100..90 W,
// 45..35 N, reprojected into Albers: each corner block lands where PROJ's
// cs2cs puts its centre, within a pixel and a half of the new picture.
TEST_F(BitmapInDocument, CheckerboardCornersLandWhereCs2csPutsThem)
{
  if (std::system("command -v cs2cs > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "cs2cs is not installed";
  constexpr int kSide = 512;
  const COLORREF corner[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  auto paint = [&](int x, int y) {
    const bool left = x < 8, right = x >= kSide - 8, top = y < 8, bottom = y >= kSide - 8;
    if (top && left) return corner[0];
    if (top && right) return corner[1];
    if (bottom && right) return corner[2];
    if (bottom && left) return corner[3];
    return ((x / 64 + y / 64) % 2) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  };
  const CBitmapImage image = Painted(kSide, kSide, paint);
  ASSERT_TRUE(bitmap->m_image.ChangeFromVKBitmap(image));
  g_projectBitmap = true;
  ASSERT_TRUE(ChangeMapProjection(Albers(), false, false));
  // The centres of the corner blocks, 4 pixels in from each edge.
  const double d = 4.0 * 10 / kSide;
  const GPOINT geo[4] = {{-100 + d, 45 - d}, {-90 - d, 45 - d}, {-90 - d, 35 + d}, {-100 + d, 35 + d}};
  std::string input;
  char line[96];
  for (const GPOINT& g : geo) {
    std::snprintf(line, sizeof line, "%.10f %.10f\n", g.x, g.y);
    input += line;
  }
  const std::string command = "printf '%s' '" + input +
                              "' | cs2cs -f %.4f +proj=longlat +ellps=WGS84 +to +proj=aea +lat_0=23 +lon_0=-96 "
                              "+lat_1=29.5 +lat_2=45.5 +ellps=WGS84";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  GPOINT expected[4];
  for (GPOINT& e : expected) {
    double z = 0;
    ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf", &e.x, &e.y, &z), 3);
  }
  pclose(pipe);
  MapToPagePoints(expected, expected, 4);
  VKBITMAPINFO info;
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  ASSERT_NE(bitmap->m_pMask, nullptr);
  const GRECT& f = bitmap->m_frame;
  const double ux = (f.right - f.left) / info.width, uy = (f.bottom - f.top) / info.height;
  for (int k = 0; k < 4; ++k) {
    // The visible pixels of the corner's colour, their centre on the page.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < info.height; ++y)
      for (int x = 0; x < info.width; ++x)
        if (bitmap->m_image.GetPixelColor(x, y) == corner[k] && bitmap->m_pMask->GetPixelIndex(x, y) == 1) {
          sx += x + 0.5;
          sy += y + 0.5;
          ++n;
        }
    ASSERT_GT(n, 0) << "corner " << k;
    const GPOINT got{f.left + sx / n * ux, f.top + sy / n * uy};
    EXPECT_NEAR(got.x, expected[k].x, 1.5 * ux) << "corner " << k;
    EXPECT_NEAR(got.y, expected[k].y, 1.5 * uy) << "corner " << k;
  }
}

}  // namespace
