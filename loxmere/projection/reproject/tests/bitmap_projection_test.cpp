// Image objects resampled through a point conversion: where the pixels go,
// cells whose corners are lost, turned images, failures, and undo.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Bitmap.h"
#include "projection/reproject/DocumentReprojection.h"
#include "reproject/tests/reproject_test_support.h"

namespace {

// A 64 x 32 checkerboard of 8-pixel squares, black at the top left.
CBitmapImage Checkerboard()
{
  const int w = 64, h = 32;
  const size_t row = 64 * 3;
  std::vector<BYTE> dib(40 + row * h);
  BITMAPINFOHEADER bh{};
  bh.biSize = 40;
  bh.biWidth = w;
  bh.biHeight = h;
  bh.biPlanes = 1;
  bh.biBitCount = 24;
  std::memcpy(dib.data(), &bh, 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE v = ((x / 8 + y / 8) % 2) ? 0xFF : 0x00;
      BYTE* p = dib.data() + 40 + row * static_cast<size_t>(h - 1 - y) + 3 * static_cast<size_t>(x);
      p[0] = p[1] = p[2] = v;
    }
  CBitmapImage image;
  EXPECT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  return image;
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

}  // namespace
