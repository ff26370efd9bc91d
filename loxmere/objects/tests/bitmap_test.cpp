// Image objects: the record at each version it branches on, with packed
// bitmaps and compressed blocks made by hand from their formats (the zlib
// stream as one stored block), damaged sizes, transparency by mask and by
// colour, pixel to page conversion and drawing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "base/tests/undo_test_support.h"
#include "core/Globals.h"
#include "objects/DL_Bitmap.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "view/DrawingContexts.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Le16(Bytes& b, unsigned v)
{
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Le32(Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// BITMAPINFOHEADER by its fields.
Bytes Header(int width, int height, int bits, uint32_t sizeImage, uint32_t colours)
{
  Bytes b;
  Le32(b, 40);
  Le32(b, static_cast<uint32_t>(width));
  Le32(b, static_cast<uint32_t>(height));
  Le16(b, 1);
  Le16(b, static_cast<unsigned>(bits));
  Le32(b, 0);  // BI_RGB
  Le32(b, sizeImage);
  Le32(b, 2835);
  Le32(b, 2835);
  Le32(b, colours);
  Le32(b, 0);
  return b;
}

// A 2 x 2 24-bit image: top row red, green; bottom row blue, white. Rows are
// stored bottom first, each padded to 8 bytes.
Bytes Image2x2()
{
  Bytes b = Header(2, 2, 24, 16, 0);
  const unsigned char rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,   // blue, white
                                  0, 0, 0xFF, 0, 0xFF, 0, 0, 0};        // red, green
  b.insert(b.end(), rows, rows + 16);
  return b;
}

// A 2 x 2 mask hiding the top right pixel: colour table black, white; rows
// of 4 bytes, bottom first.
Bytes Mask2x2()
{
  Bytes b = Header(2, 2, 1, 0, 2);
  const unsigned char table[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  b.insert(b.end(), table, table + 8);
  const unsigned char rows[8] = {0xC0, 0, 0, 0, 0x80, 0, 0, 0};
  b.insert(b.end(), rows, rows + 8);
  return b;
}

// The compressed block: block length, expanded length, and a zlib stream
// holding the data as one stored deflate block, with its Adler-32.
Bytes Block(const Bytes& data, int lengthError = 0)
{
  Bytes z = {0x78, 0x01, 0x01};
  Le16(z, static_cast<unsigned>(data.size()));
  Le16(z, static_cast<unsigned>(~data.size() & 0xFFFF));
  z.insert(z.end(), data.begin(), data.end());
  uint32_t a = 1, s = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    s = (s + a) % 65521;
  }
  const uint32_t adler = s << 16 | a;
  for (int i = 3; i >= 0; --i)
    z.push_back(static_cast<unsigned char>(adler >> (8 * i)));
  Bytes b;
  Le32(b, static_cast<uint32_t>(z.size() + 8));
  Le32(b, static_cast<uint32_t>(data.size() + lengthError));
  b.insert(b.end(), z.begin(), z.end());
  return b;
}

struct BitmapRecord {
  int version = 704;
  Bytes image = Image2x2();
  Bytes mask;
  std::vector<uint32_t> colours;
  int blockLengthError = 0;
  // Sizes written in place of the true ones (n of the image, m of the mask).
  int64_t imageSize = -1, maskSize = -1;
  Bytes Make() const
  {
    lxtest::RecordBytes e;
    e.listStart(0, 0xFFFF, 1);
    e.u32(1).newClass("DL_Bitmap").header(12, 0, 0, 0, 20, 20, 2, version >= 500);
    e.u16(1).f64(0).f64(0).f64(20).f64(20);
    const Bytes stored = version >= 500 ? Block(image, blockLengthError) : image;
    e.u32(static_cast<uint32_t>(imageSize >= 0 ? imageSize : static_cast<int64_t>(stored.size())));
    e.b.insert(e.b.end(), stored.begin(), stored.end());
    if (version >= 500) {
      e.u32(static_cast<uint32_t>(maskSize >= 0 ? maskSize : static_cast<int64_t>(mask.size())));
      e.b.insert(e.b.end(), mask.begin(), mask.end());
    }
    if (version >= 600) {
      e.u32(static_cast<uint32_t>(colours.size()));
      for (uint32_t c : colours)
        e.u32(c);
    }
    e.u16(0xABCE);
    return e.b;
  }
};

int Read(CDisplayList& list, int version, const Bytes& bytes)
{
  CObjectStreamContext ctx;
  ctx.fileVersion = version;
  CObjectStreamScope scope(&ctx);
  return lxtest::ReadList(list, bytes, false);
}

DL_Bitmap* First(CDisplayList& list) { return dynamic_cast<DL_Bitmap*>(list.GetObjectAt(list.GetHeadPosition())); }

TEST(BitmapRecord, EachVersionReadsItsFields)
{
  struct Case {
    int version;
    bool mask;
    std::vector<uint32_t> colours;
  };
  const Case cases[] = {{499, false, {}}, {550, false, {}}, {550, true, {}}, {600, true, {0x00FF00}}, {704, false, {}}};
  for (const Case& c : cases) {
    BitmapRecord r;
    r.version = c.version;
    if (c.mask)
      r.mask = Mask2x2();
    r.colours = c.colours;
    CDisplayList list(DLO_NONE, nullptr);
    ASSERT_EQ(Read(list, c.version, r.Make()), -1) << c.version;
    DL_Bitmap* b = First(list);
    ASSERT_NE(b, nullptr);
    VKBITMAPINFO info;
    ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(b->m_image.GetPixelColor(0, 0), RGB(255, 0, 0)) << c.version;
    EXPECT_EQ(b->m_image.GetPixelColor(1, 1), RGB(255, 255, 255)) << c.version;
    EXPECT_EQ(b->m_pMask != nullptr, c.mask) << c.version;
    EXPECT_EQ(b->m_nTransparentColors, static_cast<int>(c.colours.size())) << c.version;
    EXPECT_EQ(b->m_options, 1);
    EXPECT_EQ(b->m_frame.right, 20);
  }
}

TEST(BitmapRecord, WrittenRecordCarriesMaskSizeAndColourCountAndReadsBack)
{
  BitmapRecord r;
  r.mask = Mask2x2();
  r.colours = {0x0000FF, 0xFFFFFF};
  CDisplayList list(DLO_NONE, nullptr);
  ASSERT_EQ(Read(list, 704, r.Make()), -1);
  list.m_state = 0;
  const Bytes written = lxtest::WriteList(list, false);
  CDisplayList again(DLO_NONE, nullptr);
  ASSERT_EQ(Read(again, 704, written), -1);
  DL_Bitmap* b = First(again);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->m_pMask, nullptr);
  EXPECT_EQ(b->m_pMask->GetPackedSize(), Mask2x2().size());
  ASSERT_EQ(b->m_nTransparentColors, 2);
  EXPECT_EQ(b->m_pTransparentColors[1], 0xFFFFFFu);
  EXPECT_EQ(b->m_image.GetPixelColor(1, 0), RGB(0, 255, 0));
  // Saved again: the same bytes.
  again.m_state = 0;
  EXPECT_EQ(lxtest::WriteList(again, false), written);
  // Without a mask the size 0 is written, without colours the count 0.
  delete b->m_pMask;
  b->m_pMask = nullptr;
  std::free(b->m_pTransparentColors);
  b->m_pTransparentColors = nullptr;
  b->m_nTransparentColors = 0;
  const Bytes bare = lxtest::WriteList(again, false);
  ASSERT_GE(bare.size(), 10u);
  const size_t end = bare.size() - 2;
  EXPECT_EQ(std::vector<unsigned char>(bare.begin() + static_cast<long>(end) - 8, bare.begin() + static_cast<long>(end)),
            (std::vector<unsigned char>(8, 0)));
}

TEST(BitmapRecord, DamagedSizesAreRefusedWhole)
{
  struct Case {
    const char* name;
    BitmapRecord record;
  };
  std::vector<Case> cases;
  {
    BitmapRecord r;  // the expanded length says one byte more than the stream holds
    r.blockLengthError = 1;
    cases.push_back({"expanded length", r});
  }
  {
    BitmapRecord r;  // an expanded length no block of this size can hold
    r.blockLengthError = 0x3FFF0000;
    cases.push_back({"expanded length beyond the block", r});
  }
  {
    BitmapRecord r;  // biSizeImage below the rows: the reader would run off the block
    r.version = 499;
    r.image = Header(2, 2, 24, 4, 0);
    r.image.resize(r.image.size() + 16, 0);
    cases.push_back({"image size field", r});
  }
  {
    BitmapRecord r;  // a width far beyond the bytes there are
    r.version = 499;
    r.image = Header(5000, 2, 24, 0, 0);
    r.image.resize(r.image.size() + 16, 0);
    cases.push_back({"width", r});
  }
  {
    BitmapRecord r;  // a colour table larger than any
    r.version = 499;
    r.image = Header(2, 2, 8, 0, 100000);
    r.image.resize(r.image.size() + 16, 0);
    cases.push_back({"colour count of the header", r});
  }
  {
    BitmapRecord r;  // a mask of another size
    r.mask = Header(4, 2, 1, 0, 2);
    r.mask.resize(r.mask.size() + 8 + 8, 0);
    cases.push_back({"mask size", r});
  }
  {
    BitmapRecord r;  // a mask of 8 bits
    r.mask = Header(2, 2, 8, 0, 0);
    r.mask.resize(r.mask.size() + 1024 + 8, 0);
    cases.push_back({"mask depth", r});
  }
  for (const int64_t n : {int64_t(0), int64_t(0x7FFFFFFF), int64_t(0xFFFFFFFF)}) {
    BitmapRecord r;  // n of the image: none, or far beyond the record
    r.imageSize = n;
    cases.push_back({"image size n", r});
    BitmapRecord old = r;
    old.version = 499;
    cases.push_back({"image size n of a raw bitmap", old});
  }
  {
    BitmapRecord r;  // m of the mask beyond the record
    r.mask = Mask2x2();
    r.maskSize = 0x7FFFFFF0;
    cases.push_back({"mask size m", r});
  }
  for (const Case& c : cases) {
    CDisplayList list(DLO_NONE, nullptr);
    EXPECT_NE(Read(list, c.record.version, c.record.Make()), -1) << c.name;
    EXPECT_EQ(list.GetCount(), 0) << c.name;
  }
  // Counts beyond what the record can hold.
  BitmapRecord r;
  Bytes b = r.Make();
  Bytes huge = b;
  huge[huge.size() - 6] = 0xFF, huge[huge.size() - 5] = 0xFF, huge[huge.size() - 4] = 0xFF,
  huge[huge.size() - 3] = 0x7F;  // colour count
  CDisplayList list(DLO_NONE, nullptr);
  EXPECT_NE(Read(list, 704, huge), -1);
  EXPECT_EQ(list.GetCount(), 0);
}

// A record read with another logical resolution (a paste from a program
// of twice the units per inch): the frame doubles, the pixels stay; at
// factor 1 the frame's values are left exactly as stored.
TEST(BitmapRecord, APasteAtFactorTwoDoublesTheFrameOnly)
{
  BitmapRecord r;
  r.mask = Mask2x2();
  for (const double factor : {2.0, 1.0}) {
    CDisplayList list(DLO_NONE, nullptr);
    CObjectStreamContext ctx;
    ctx.factor = factor;
    ctx.clipboard = true;
    CObjectStreamScope scope(&ctx);
    ASSERT_EQ(lxtest::ReadList(list, r.Make(), false), -1) << factor;
    DL_Bitmap* b = First(list);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_frame.left, 0) << factor;
    EXPECT_EQ(b->m_frame.right, 20 * factor) << factor;
    EXPECT_EQ(b->m_frame.bottom, 20 * factor) << factor;
    VKBITMAPINFO info;
    ASSERT_TRUE(b->m_image.GetBitmapInfo(&info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(b->m_image.GetPixelColor(1, 0), RGB(0, 255, 0));
    ASSERT_NE(b->m_pMask, nullptr);
    EXPECT_EQ(b->m_pMask->GetPackedSize(), Mask2x2().size());
  }
}

class BitmapTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  void SetUp() override
  {
    UndoFixture::SetUp();
    list.m_showKinds = 0xFFFFFFFF;
  }
  DL_Bitmap* Make(GRECT frame)
  {
    CBitmapImage image;
    const Bytes dib = Image2x2();
    EXPECT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
    return CreateBitmapObject(&list, image, nullptr, frame, 1);
  }
  // The colour at the middle of each image pixel of a 20 x 20 picture.
  static std::vector<COLORREF> Quarters(const CDibGDC& dib)
  {
    return {dib.GetDibPixel(5, 5), dib.GetDibPixel(15, 5), dib.GetDibPixel(5, 15), dib.GetDibPixel(15, 15)};
  }
};

TEST_F(BitmapTest, TransparentColourAndMaskLetTheRedBelowShow)
{
  DL_Bitmap* b = Make({0, 0, 20, 20});
  const COLORREF red = RGB(255, 0, 0);
  {
    CDibGDC dib(20, 20, 32);
    dib.FillDib(RGB(0, 0, 0));
    b->Draw(&dib);
    EXPECT_EQ(Quarters(dib), (std::vector<COLORREF>{red, RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}));
  }
  b->m_pTransparentColors = static_cast<COLORREF*>(std::malloc(sizeof(COLORREF)));
  b->m_pTransparentColors[0] = RGB(0, 0, 255);
  b->m_nTransparentColors = 1;
  {
    CDibGDC dib(20, 20, 32);
    dib.FillDib(red);
    b->Draw(&dib);
    EXPECT_EQ(Quarters(dib), (std::vector<COLORREF>{red, RGB(0, 255, 0), red, RGB(255, 255, 255)}));
  }
  const Bytes mask = Mask2x2();  // hides the top right pixel
  b->m_pMask = new CBitmapImage;
  ASSERT_TRUE(b->m_pMask->ChangeFromDIB(mask.data(), mask.size()));
  {
    CDibGDC dib(20, 20, 32);
    dib.FillDib(red);
    b->Draw(&dib);
    EXPECT_EQ(Quarters(dib), (std::vector<COLORREF>{red, red, red, RGB(255, 255, 255)}));
  }
  b->m_flags |= DOF_HIDDEN;
  CDibGDC dib(20, 20, 32);
  dib.FillDib(RGB(1, 2, 3));
  b->Draw(&dib);
  EXPECT_EQ(Quarters(dib), (std::vector<COLORREF>(4, RGB(1, 2, 3))));
}

TEST_F(BitmapTest, PixelsToPageOverTheFrameClampsAndSaysSo)
{
  DL_Bitmap* b = Make({100, 200, 300, 400});
  const POINT px[] = {{0, 0}, {1, 1}, {2, 2}};
  GPOINT pt[3];
  EXPECT_TRUE(b->PixelsToPage(px, pt, 3, true));
  EXPECT_EQ(pt[0], (GPOINT{100, 200}));
  EXPECT_EQ(pt[1], (GPOINT{200, 300}));
  EXPECT_EQ(pt[2], (GPOINT{300, 400}));
  POINT back[3];
  EXPECT_TRUE(b->PageToPixels(pt, back, 3, true));
  EXPECT_EQ(back[1].x, 1);
  EXPECT_EQ(back[2].y, 2);
  DL_Bitmap* far = Make({0, 0, static_cast<double>(g_logSpaceMax), 10});
  const POINT beyond{4, 1};
  GPOINT p;
  EXPECT_FALSE(far->PixelsToPage(&beyond, &p, 1, true));
  EXPECT_EQ(p.x, g_logSpaceMax);
  EXPECT_EQ(p.y, 5);
  EXPECT_TRUE(IsUnsetPoint(GPOINT{DBL_MAX, 0}));
  EXPECT_FALSE(IsUnsetPoint(GPOINT{0, 0}));
}

TEST_F(BitmapTest, InformationVerticesCloneAndUndoableCreation)
{
  ASSERT_TRUE(BeginUndo(7312));
  DL_Bitmap* b = Make({0, 0, 20, 10});
  EndUndo(true);
  EXPECT_EQ(b->m_bounds.right, 20);
  EXPECT_EQ(b->m_bounds.bottom, 10);
  GPOINT* v = nullptr;
  ASSERT_EQ(b->GetVertices(&v), b->GetVertexCount());
  EXPECT_EQ(v[2], (GPOINT{20, 10}));
  CString out;
  b->GetInfoValue(8, out, nullptr);
  EXPECT_EQ(out, "4");
  b->GetInfoValue(5, out, nullptr);
  EXPECT_EQ(out, "NA");
  EXPECT_EQ(b->GetInfoText(),
            "Image size (pixels): 2 wide x 2 high\r\n\r\nImage size (bytes): 16\r\n\r\nImage bits per pixel: "
            "24\r\n\r\n");
  const GRECT moved{5, 5, 45, 25};
  EXPECT_TRUE(b->Notify(11, 0, const_cast<GRECT*>(&moved)));
  EXPECT_EQ(b->m_bounds.right, 45);
  CDisplayList copies(DLO_NONE, nullptr);
  auto* c = dynamic_cast<DL_Bitmap*>(b->Clone(&copies));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_image.GetPixelColor(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(c->m_frame.right, 45);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
