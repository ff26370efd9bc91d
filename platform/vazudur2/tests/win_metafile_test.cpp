// The player of 16-bit Windows metafiles: pictures written record by record
// from the format's description, played and drawn into a bitmap; damaged
// pictures refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/WinMetafile.h"

namespace {

// Writes 16-bit metafiles word by word and checks what PlayWindowsMetafile makes of them. Wmf
// gathers records in body; Bytes puts the file header in front, and on request the placeable one,
// taking the size from body, so it is called after the last record. The tests draw the resulting
// handle into a Bitmap, sample its pixels and then delete the handle, which is theirs. Damaged
// pictures come from altering good bytes or from records that contradict themselves, and must give
// a null handle.
class Wmf {
 public:
  void Rec(WORD fn, std::vector<int16_t> params, const std::vector<BYTE>& tail = {})
  {
    // The size counts words and includes itself (two) and the function number (one); an odd tail
    // is rounded up and padded below. A rectangle with four parameters takes 7 words, 14 bytes.
    size_t words = 3 + params.size() + (tail.size() + 1) / 2;
    Put32(static_cast<DWORD>(words));
    Put16(fn);
    for (int16_t p : params)
      Put16(static_cast<WORD>(p));
    for (BYTE b : tail)
      body.push_back(b);
    if (tail.size() % 2)
      body.push_back(0);
  }
  // A colour takes two words, the low one first: RGB(0, 0, 255) is 0x00FF0000 and gives 0, then
  // 0x00FF. The two lists hold the parameters on either side of it.
  void Color(WORD fn, std::vector<int16_t> before, COLORREF c, std::vector<int16_t> after = {})
  {
    before.push_back(static_cast<int16_t>(c & 0xFFFF));
    before.push_back(static_cast<int16_t>(c >> 16));
    before.insert(before.end(), after.begin(), after.end());
    Rec(fn, before);
  }
  std::vector<BYTE> Bytes(bool placeable = false) const
  {
    std::vector<BYTE> out;
    auto p16 = [&](WORD v) {
      out.push_back(static_cast<BYTE>(v));
      out.push_back(static_cast<BYTE>(v >> 8));
    };
    if (placeable) {
      p16(0xCDD7);
      p16(0x9AC6);
      p16(0);
      for (int16_t v : {0, 0, 100, 100})
        p16(static_cast<WORD>(v));
      p16(1440);
      p16(0), p16(0), p16(0);
    }
    // Counted in words with the 18-byte header but without the placeable one. The division is
    // exact because Rec pads its records to whole words.
    DWORD size = static_cast<DWORD>((18 + body.size()) / 2);
    p16(1), p16(9), p16(0x300), p16(static_cast<WORD>(size)), p16(static_cast<WORD>(size >> 16)), p16(3);
    p16(20), p16(0), p16(0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  std::vector<BYTE> body;

 private:
  void Put16(WORD v)
  {
    body.push_back(static_cast<BYTE>(v));
    body.push_back(static_cast<BYTE>(v >> 8));
  }
  void Put32(DWORD v)
  {
    Put16(static_cast<WORD>(v));
    Put16(static_cast<WORD>(v >> 16));
  }
};

// A window of 100 x 100: a red-filled rectangle on the left, a blue-filled
// ellipse lower right, a green polygon upper right, a line.
Wmf Scene(bool withWindow = true, bool end = true)
{
  Wmf w;
  if (withWindow) {
    w.Rec(0x020B, {0, 0});
    w.Rec(0x020C, {100, 100});
  }
  // Objects are numbered from 0 in the order they are made, and 0x012D selects by that number, so
  // one inserted here would shift the indices used below.
  w.Color(0x02FA, {5, 0, 0}, 0);               // pen 0: none
  w.Color(0x02FC, {0}, RGB(255, 0, 0), {0});   // brush 1: red
  w.Color(0x02FC, {0}, RGB(0, 0, 255), {0});   // brush 2: blue
  w.Color(0x02FC, {0}, RGB(0, 160, 0), {0});   // brush 3: green
  w.Rec(0x012D, {0});
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {90, 40, 10, 10});  // rectangle: bottom, right, top, left
  w.Rec(0x012D, {2});
  w.Rec(0x0418, {95, 95, 60, 60});  // ellipse
  w.Rec(0x012D, {3});
  // The count comes first, then x and y pairs: (60, 10), (95, 10), (95, 45).
  w.Rec(0x0324, {3, 60, 10, 95, 10, 95, 45});  // polygon
  w.Rec(0x0103, {8});                           // mapping mode: skipped
  w.Rec(0x01F0, {3});
  if (end)
    w.Rec(0x0000, {});
  return w;
}

// Draws into a new bitmap on each call, so samples do not affect one another. The handle stays
// with the caller.
COLORREF PlayedAt(HENHMETAFILE mf, int x, int y)
{
  Bitmap b(100, 100);
  IMARECT frame{0, 0, 100, 100};
  EXPECT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  return b.At(x, y);
}

TEST(WinMetafile, ShapesAreDrawnWhereTheWindowPutsThem)
{
  std::vector<BYTE> bits = Scene().Bytes();
  WinMetafileStats stats;
  HENHMETAFILE mf = PlayWindowsMetafile(bits.data(), bits.size(), &stats);
  ASSERT_NE(mf, nullptr);
  // Rectangle, ellipse and polygon. Records that set the window or make, select and delete objects
  // count neither as drawn nor as skipped.
  EXPECT_EQ(stats.drawn, 3);
  EXPECT_EQ(stats.skipped, 1);
  IMARECT f;
  ASSERT_TRUE(GetEnhMetaFileFrame(mf, &f));
  EXPECT_EQ(f.right - f.left, 100);
  Bitmap b(100, 100);
  IMARECT frame{0, 0, 100, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  EXPECT_EQ(b.At(25, 50), RGB(255, 0, 0));
  EXPECT_EQ(b.At(78, 78), RGB(0, 0, 255));
  // The polygon's slanted edge is y = x - 50, at 35 for this column, so row 20 lies inside.
  EXPECT_EQ(b.At(85, 20), RGB(0, 160, 0));
  EXPECT_EQ(b.At(50, 50), RGB(255, 255, 255));
  DeleteEnhMetaFile(mf);
}

TEST(WinMetafile, ANegativeWindowExtentFlipsThePicture)
{
  Wmf w;
  w.Rec(0x020B, {100, 0});
  // Parameters come y first, so the origin is (0, 100) and the height -100. A window y lands on
  // row 100 - y, which puts the rectangle's 0 to 20 on rows 80 to 100.
  w.Rec(0x020C, {-100, 100});  // y grows upwards from 100
  w.Color(0x02FA, {5, 0, 0}, 0);
  w.Color(0x02FC, {0}, RGB(255, 0, 0), {0});
  w.Rec(0x012D, {0});
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {20, 100, 0, 0});  // the lowest fifth of the window
  w.Rec(0x0000, {});
  std::vector<BYTE> bits = w.Bytes();
  HENHMETAFILE mf = PlayWindowsMetafile(bits.data(), bits.size());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(PlayedAt(mf, 50, 95), RGB(255, 0, 0));
  EXPECT_EQ(PlayedAt(mf, 50, 5), RGB(255, 255, 255));
  DeleteEnhMetaFile(mf);
}

TEST(WinMetafile, ThePlaceableBoxGivesTheWindow)
{
  // Without window records, the box from (0, 0) to (100, 100) in the placeable header has to
  // supply the same mapping.
  std::vector<BYTE> bits = Scene(false).Bytes(true);
  HENHMETAFILE mf = PlayWindowsMetafile(bits.data(), bits.size());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(PlayedAt(mf, 25, 50), RGB(255, 0, 0));
  DeleteEnhMetaFile(mf);
}

TEST(WinMetafile, TextAndFontsArePlayed)
{
  Wmf w;
  w.Rec(0x020B, {0, 0});
  w.Rec(0x020C, {100, 200});
  std::vector<BYTE> face = {'D', 'e', 'j', 'a', 'V', 'u', ' ', 'S', 'a', 'n', 's', 0};
  // Height, width, two angles and weight, then four words holding eight one-byte fields; the face
  // name follows as the tail.
  std::vector<int16_t> font = {-40, 0, 0, 0, 700, 0, 0, 0, 0};
  w.Rec(0x02FB, font, face);
  w.Rec(0x012D, {0});
  w.Color(0x0209, {}, RGB(0, 0, 0));
  // Characters are packed two to a word, low byte first: 0x4548 is 0x48 'H', then 0x45 'E'.
  w.Rec(0x0521, {4, 0x4548, 0x4C4C, 10, 20});  // "HELL" at (20, 10)
  w.Rec(0x0000, {});
  std::vector<BYTE> bits = w.Bytes();
  WinMetafileStats stats;
  HENHMETAFILE mf = PlayWindowsMetafile(bits.data(), bits.size(), &stats);
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(stats.drawn, 1);
  Bitmap b(200, 100);
  IMARECT frame{0, 0, 200, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      dark += b.At(x, y) != RGB(255, 255, 255);
  // A low bound, since the exact number of inked pixels depends on how the glyphs are rendered.
  EXPECT_GT(dark, 20);
  DeleteEnhMetaFile(mf);
}

TEST(WinMetafile, DamagedPicturesAreRefused)
{
  std::vector<BYTE> good = Scene().Bytes();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", std::vector<BYTE>(good.begin(), good.begin() + 18)});
  {
    std::vector<BYTE> b = good;
    b[0] = 7;  // not a metafile type
    cases.push_back({"type", b});
  }
  {
    std::vector<BYTE> b(good.begin(), good.end() - 6);  // no end record
    cases.push_back({"no end", b});
  }
  {
    std::vector<BYTE> b = good;
    // The header's 18 bytes and two window records of five words each come before it, which puts
    // the size field at byte 38.
    b[18 + 10 * 2 + 0] = 0xFF;  // first pen record's size beyond the data
    b[18 + 10 * 2 + 1] = 0xFF;
    cases.push_back({"record size", b});
  }
  {
    Wmf w = Scene(true, false);
    w.Rec(0x012D, {40});  // an object never made
    w.Rec(0x0000, {});
    std::vector<BYTE> b = w.Bytes();
    cases.push_back({"object index", b});
  }
  {
    Wmf w;
    w.Rec(0x020C, {100, 100});
    // So many points would need 60000 words after the count, and the record has two.
    w.Rec(0x0324, {30000, 1, 2});  // a count past its record
    w.Rec(0x0000, {});
    cases.push_back({"polygon count", w.Bytes()});
  }
  {
    Wmf w;
    w.Rec(0x0418, {1, 1, 0, 0});  // no window at all
    w.Rec(0x0000, {});
    cases.push_back({"no window", w.Bytes()});
  }
  for (const Case& c : cases)
    EXPECT_EQ(PlayWindowsMetafile(c.bytes.data(), c.bytes.size()), nullptr) << c.name;
}

}  // namespace
