// The library's own metafiles: recording, playing into frames, the stored
// form and paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "win/crt.h"

namespace {

// Records whatever `draw` does on a recorder of the frame (recorder pixels
// at 96 per inch).
template <typename F>
HENHMETAFILE Record(const IMARECT& frame, F draw, const char* description = "scene") {
  // The handle goes from the recorder to `g` for drawing and back again for deletion. The caller
  // owns the metafile returned and has to delete it.
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, description);
  // A failure here is only noted and the function runs on, since the ASSERT macros cannot be used
  // in a function that returns a value.
  EXPECT_NE(rec, nullptr);
  CGDC g;
  g.SetHGDC(rec);
  draw(g);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  // The device is detached from `g` before it is deleted, so `g` does not go out of scope still
  // holding it. The metafile is taken first, while the recorder exists.
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  return mf;
}

// Counts the differing pixels in the top left w x h, so 0 means identical and a failure shows how
// far apart the pictures are.
int Differences(const Bitmap& a, const Bitmap& b, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST(Metafile, PlayedAtItsOwnSizeItIsTheSamePicture) {
  const int W = 320, H = 300;
  HENHMETAFILE mf = Record({0, 0, double(W), double(H)}, [](CGDC& g) { Scene(g); });
  ASSERT_NE(mf, nullptr);
  // The scene is drawn once straight onto a bitmap and once by way of the metafile. Comparing the
  // two needs no stored reference picture.
  Bitmap direct(W, H), played(W, H);
  Scene(direct.gdc);
  IMARECT frame{0, 0, double(W), double(H)}, covered{};
  // The frame has the recorder's own size, so the scale is 1 and no rounding can excuse a
  // differing pixel. The last argument receives the rectangle covered.
  ASSERT_TRUE(played.gdc.WinEnhMetafile(mf, &frame, &covered));
  EXPECT_EQ(Differences(direct, played, W, H), 0);
  EXPECT_EQ(covered.right, W);
  EXPECT_EQ(covered.bottom, H);
  // Nothing was drawn while recording: the recorder has no pixels
  EXPECT_GT(GetEnhMetaFileRecordCount(mf), 20u);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, TheRecordersMappingAndTransformsArePlayedToo) {
  // Page units of a thousandth of an inch mapped to the recorder's pixels,
  // a translation on the transform stack, and a clip.
  auto draw = [](CGDC& g) {
    g.SetMapMode(IMA_MM_ANISOTROPIC);
    g.SetWindowExt(1000, 1000);
    g.SetViewportExt(96, 96);
    g.PushCTM();
    IMAXFORM shift{1, 0, 0, 1, 500, 0};
    g.SetCTM(&shift, 1);
    // The clip is given in the shifted units, so it covers x 500 to 750 on the page, which is 48
    // to 72 in pixels.
    IMARECT clip{0, 0, 250, 1000};
    g.SetClipRect(&clip);
    SolidFill(g, kRed);
    g.SetLineStyle(IMA_LS_NULL);
    g.Rectangle(0, 0, 500, 500);  // 48 x 48 pixels at x 48, clipped to 24 wide
    g.PopCTM();
    // The clip does not go away with the popped transform. Left in place it would cut off the blue
    // rectangle, which lies at x 0 to 24.
    g.ClearClip();
    SolidFill(g, kBlue);
    g.Rectangle(0, 500, 250, 750);
  };
  HENHMETAFILE mf = Record({0, 0, 96, 96}, draw);
  Bitmap direct(96, 96), played(96, 96);
  draw(direct.gdc);
  IMARECT frame{0, 0, 96, 96};
  ASSERT_TRUE(played.gdc.WinEnhMetafile(mf, &frame, nullptr));
  EXPECT_EQ(Differences(direct, played, 96, 96), 0);
  EXPECT_EQ(played.At(50, 10), kRed);
  // x 80 lies inside the red rectangle (48 to 96) but beyond the clip's edge at 72, so it tells a
  // clip that was played from one that was lost.
  EXPECT_EQ(played.At(80, 10), kWhite);  // clipped
  EXPECT_EQ(played.At(10, 60), kBlue);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, APictureScalesIntoItsFrameLinesIncluded) {
  // A vertical line of 62.5 thousandths (6 recorder pixels at 96 per inch)
  auto draw = [](CGDC& g) {
    g.SetLineColor(kBlack);
    g.SetLineWidth(62.5);
    IMAPOINT line[] = {{50, 10}, {50, 90}};
    g.Polyline(line, 2);
  };
  HENHMETAFILE mf = Record({0, 0, 100, 100}, draw);
  Bitmap b(200, 200);
  IMARECT frame{0, 0, 200, 200};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  // Twice as long and twice as wide
  EXPECT_EQ(b.CountRow(100, kBlack), 12);
  int column = b.CountColumn(100, kBlack);
  // The line runs 80 units, 160 pixels when doubled. The upper bound allows 12 more, half the
  // pen's width at either end, for line caps.
  EXPECT_GE(column, 160);
  EXPECT_LE(column, 172);
  // Into a frame offset on the page, half the size
  Bitmap c(200, 200);
  IMARECT small{100, 100, 150, 150};
  ASSERT_TRUE(c.gdc.WinEnhMetafile(mf, &small, nullptr));
  // The frame is 50 wide for a 100-wide picture, so 6 pixels become 3 and the line at x 50 lands
  // on 100 + 25 = 125.
  EXPECT_EQ(c.CountRow(125, kBlack), 3);
  EXPECT_EQ(c.At(125, 125), kBlack);
  // Where the line would lie if the scale were applied but the frame's offset forgotten.
  EXPECT_EQ(c.At(25, 25), kWhite);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, PlayingLeavesTheTargetAsItWas) {
  // The recording changes colours, text height, transform, clip and draw mode and puts none of
  // them back, so whatever is intact afterwards was restored by the player.
  HENHMETAFILE mf = Record({0, 0, 10, 10}, [](CGDC& g) {
    g.SetLineColor(kRed);
    g.SetFillColor(kRed);
    g.SetTextHeight(50);
    g.PushCTM();
    IMAXFORM scale{3, 0, 0, 3, 0, 0};
    g.SetCTM(&scale, 0);
    IMARECT clip{0, 0, 1, 1};
    g.SetClipRect(&clip);
    g.SetDrawMode(R2_XORPEN);
    g.Rectangle(0, 0, 5, 5);  // the transform is still pushed at the end
  });
  Bitmap b(100, 100);
  IMARECT targetClip{0, 0, 60, 60};
  b.gdc.SetClipRect(&targetClip);
  b.gdc.SetLineColor(kBlue);
  b.gdc.SetFillColor(kBlue);
  b.gdc.SetTextHeight(12);
  IMARECT frame{0, 0, 100, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  IMAXFORM ctm{};
  b.gdc.GetCTM(&ctm);
  // The scale of 3 was never popped in the recording, so the player has to undo pushes the picture
  // left open.
  EXPECT_EQ(ctm.m11, 1);
  EXPECT_EQ(ctm.dx, 0);
  EXPECT_EQ(b.gdc.GetTextHeight(), 12);
  EXPECT_EQ(b.gdc.GetDrawMode(), R2_COPYPEN);
  IMARECT box{};
  ASSERT_TRUE(b.gdc.GetClipBox(&box));
  // Neither the recorded clip of one unit nor the frame's size of 100 may remain in place of the
  // target's 60.
  EXPECT_EQ(box.right, 60);
  b.gdc.SetLineStyle(IMA_LS_NULL);
  b.gdc.SetFillStyle(IMA_FS_SOLID);
  // The fill colour is deliberately not set again: blue at (30, 30) shows that the target's own
  // colour came back and not the recorded red.
  b.gdc.Rectangle(0, 0, 100, 100);
  EXPECT_EQ(b.At(30, 30), kBlue);
  EXPECT_EQ(b.At(70, 70), kWhite);  // the target's clip holds again
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, ARecordedClipNeverWidensTheTargetsClip) {
  HENHMETAFILE mf = Record({0, 0, 100, 100}, [](CGDC& g) {
    IMARECT wide{0, 0, 100, 100};
    g.SetClipRect(&wide);
    SolidFill(g, kRed);
    g.SetLineStyle(IMA_LS_NULL);
    g.Rectangle(0, 0, 100, 100);
  });
  Bitmap b(100, 100);
  IMARECT clip{0, 0, 50, 100};
  b.gdc.SetClipRect(&clip);
  IMARECT frame{0, 0, 100, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  // The recorded clip is cut with the target's: 0 to 100 and 0 to 50 leave 0 to 50, so x 25 is
  // painted and x 75 is not.
  EXPECT_EQ(b.At(25, 50), kRed);
  EXPECT_EQ(b.At(75, 50), kWhite);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, MetafilesRecordedInsideMetafilesPlay) {
  HENHMETAFILE inner = Record({0, 0, 10, 10}, [](CGDC& g) {
    SolidFill(g, kBlue);
    g.SetLineStyle(IMA_LS_NULL);
    g.Rectangle(0, 0, 10, 10);
  });
  // Playing onto a recorder stores the inner picture in the outer one along with its target
  // rectangle.
  HENHMETAFILE outer = Record({0, 0, 100, 100}, [inner](CGDC& g) {
    IMARECT where{50, 50, 100, 100};
    EXPECT_TRUE(g.WinEnhMetafile(inner, &where, nullptr));
  });
  DeleteEnhMetaFile(inner);  // the outer one holds its own copy
  Bitmap b(100, 100);
  IMARECT frame{0, 0, 100, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(outer, &frame, nullptr));
  EXPECT_EQ(b.At(75, 75), kBlue);
  EXPECT_EQ(b.At(25, 25), kWhite);
  DeleteEnhMetaFile(outer);
}

TEST(Metafile, ImagesAndMasksAreKeptInTheRecording) {
  // 2 x 2 green pixels, 24 bits, bottom-up; the mask hides the top row.
  struct {
    BITMAPINFOHEADER h;
  } img{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
  // Each row is 2 pixels of 3 bytes, padded from 6 to 8. With a positive height the first row in
  // memory is the bottom one.
  unsigned char px[16] = {0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  struct {
    // The colour table has to follow the header directly, as in a BITMAPINFO, because the struct
    // is passed as one.
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } mask{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  // Rows of one-bit pixels are padded to 4 bytes. 0xC0 sets the two leftmost bits, so both pixels
  // of the bottom row are 1 and shown, while the top row's are 0 and hidden.
  unsigned char mb[8] = {0xC0, 0, 0, 0, 0x00, 0, 0, 0};  // bottom row shown
  HENHMETAFILE mf = Record({0, 0, 20, 20}, [&](CGDC& g) {
    IMARECT dest{0, 0, 20, 20};
    EXPECT_TRUE(g.DrawDIB(reinterpret_cast<BITMAPINFO*>(&img), px, &dest,
                          reinterpret_cast<BITMAPINFO*>(&mask), mb));
  });
  std::memset(px, 0, sizeof px);  // the recording has its own copy
  Bitmap b(20, 20);
  IMARECT frame{0, 0, 20, 20};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  // The 2 x 2 image is stretched to 20 x 20, so y 15 falls in the bottom row and y 5 in the hidden
  // top one.
  EXPECT_EQ(b.At(5, 15), RGB(0, 255, 0));
  EXPECT_EQ(b.At(5, 5), kWhite);
  DeleteEnhMetaFile(mf);
}

// --- the stored form ---------------------------------------------------------

std::vector<BYTE> BitsOf(HENHMETAFILE mf) {
  // The first call, without a buffer, only asks for the size; the second has to fill exactly that
  // many bytes.
  UINT n = GetEnhMetaFileBits(mf, 0, nullptr);
  std::vector<BYTE> bits(n);
  EXPECT_EQ(GetEnhMetaFileBits(mf, n, bits.data()), n);
  return bits;
}

TEST(MetafileBits, StoredAndReadBackByteForByte) {
  HENHMETAFILE mf = Record({0, 0, 320, 300}, [](CGDC& g) { Scene(g); }, "Loxmere");
  std::vector<BYTE> bits = BitsOf(mf);
  // A buffer one byte too small is refused with 0 and not filled in part.
  EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(bits.size() - 1), bits.data()), 0u);
  HENHMETAFILE back = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
  ASSERT_NE(back, nullptr);
  // Comparing the bytes is stricter than comparing pictures: it also covers the header, the
  // description and the order of records.
  EXPECT_EQ(BitsOf(back), bits);
  ENHMETAHEADER a{}, b{};
  ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof a, &a), sizeof a);
  ASSERT_EQ(GetEnhMetaFileHeader(back, sizeof b, &b), sizeof b);
  EXPECT_EQ(a.nRecords, b.nRecords);
  EXPECT_EQ(a.nBytes, bits.size());
  EXPECT_EQ(b.nBytes, bits.size());
  EXPECT_EQ(a.rclFrame.right, 320);
  char desc[64];
  // Seven letters and two terminators make 9; the second terminator, at index 8, ends the list of
  // strings.
  ASSERT_EQ(GetEnhMetaFileDescriptionA(back, sizeof desc, desc), 9u);
  EXPECT_STREQ(desc, "Loxmere");
  EXPECT_EQ(desc[8], 0);
  Bitmap one(320, 300), two(320, 300);
  IMARECT frame{0, 0, 320, 300};
  one.gdc.WinEnhMetafile(mf, &frame, nullptr);
  two.gdc.WinEnhMetafile(back, &frame, nullptr);
  EXPECT_EQ(Differences(one, two, 320, 300), 0);
  // Through a file
  char path[] = "/tmp/lx_mf_XXXXXX";
  // mkstemp writes the chosen name into `path`, which is why that is an array and not a pointer to
  // a literal. The descriptor is closed at once, as the copy goes by name.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  HENHMETAFILE copy = CopyEnhMetaFile(mf, path);
  ASSERT_NE(copy, nullptr);
  HENHMETAFILE read = GetEnhMetaFile(path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(BitsOf(read), bits);
  // The file goes once its bytes have been compared; reading a path that no longer exists then has
  // to give null.
  std::remove(path);
  EXPECT_EQ(GetEnhMetaFile(path), nullptr);
  for (HENHMETAFILE h : {mf, back, copy, read}) DeleteEnhMetaFile(h);
}

// The stored form written here by hand from its description: signature,
// version, header bytes, total bytes, record count, frame, resolution,
// description; records of operation, length and data.
struct Writer {
  std::vector<BYTE> b;
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i))); }
  // Copies the double as it lies in memory, which is the stored order on a little-endian host.
  void D(double v) {
    unsigned char r[8];
    std::memcpy(r, &v, 8);
    b.insert(b.end(), r, r + 8);
  }
};

// Builds a whole stored form around finished records. Their sizes are summed first because the
// total stands in the header, ahead of them.
std::vector<BYTE> HandMade(const std::vector<std::vector<BYTE>>& records, const std::string& desc) {
  size_t body = 0;
  for (const auto& r : records) body += r.size();
  Writer w;
  for (char c : std::string("LXMF")) w.b.push_back(static_cast<BYTE>(c));
  w.U32(1);
  // Comes to 64 bytes and the description: 65 with "x", 75 with the 11 bytes of "Maker" and
  // "Title". The edits of the damaged forms count their offsets from this.
  uint32_t header = static_cast<uint32_t>(4 + 4 + 4 + 4 + 4 + 32 + 8 + 4 + desc.size());
  w.U32(header);
  w.U32(static_cast<uint32_t>(header + body));
  w.U32(static_cast<uint32_t>(records.size()));
  for (double v : {0.0, 0.0, 10.0, 10.0}) w.D(v);
  w.U32(96);
  w.U32(96);
  w.U32(static_cast<uint32_t>(desc.size()));
  w.b.insert(w.b.end(), desc.begin(), desc.end());
  for (const auto& r : records) w.b.insert(w.b.end(), r.begin(), r.end());
  return w.b;
}

std::vector<BYTE> Op(uint32_t op, const std::vector<BYTE>& data) {
  Writer w;
  w.U32(op);
  w.U32(static_cast<uint32_t>(data.size()));
  w.b.insert(w.b.end(), data.begin(), data.end());
  return w.b;
}
std::vector<BYTE> U32s(std::initializer_list<uint32_t> v) {
  Writer w;
  for (uint32_t x : v) w.U32(x);
  return w.b;
}

// Operation codes of the stored form
constexpr uint32_t kFillColorOp = 21, kFillStyleOp = 24, kLineStyleOp = 14, kPolygonOp = 43;

// A square from 2 to 8 in the 10 x 10 frame, so a target of 100 x 100 shows it from 20 to 80 with
// a margin all round.
std::vector<std::vector<BYTE>> RedSquare() {
  Writer pts;
  pts.U32(4);
  for (double v : {2.0, 2.0, 8.0, 2.0, 8.0, 8.0, 2.0, 8.0}) pts.D(v);
  return {Op(kFillColorOp, U32s({0x0000FF})), Op(kFillStyleOp, U32s({uint32_t(-2)})),
          Op(kLineStyleOp, U32s({5})), Op(kPolygonOp, pts.b)};
}

TEST(MetafileBits, AHandMadePictureIsRead) {
  // The length is given because the constructor would otherwise stop at the zero byte between the
  // two strings.
  std::string desc("Maker\0Title", 11);
  std::vector<BYTE> bits = HandMade(RedSquare(), desc);
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetEnhMetaFileRecordCount(mf), 4u);
  char buf[32];
  // 11 bytes with the inner zero, and two terminators behind them. "Title" starts at index 6,
  // after "Maker" and its zero.
  ASSERT_EQ(GetEnhMetaFileDescriptionA(mf, sizeof buf, buf), 13u);
  EXPECT_STREQ(buf, "Maker");
  EXPECT_STREQ(buf + 6, "Title");
  Bitmap b(100, 100);
  IMARECT frame{0, 0, 100, 100};
  ASSERT_TRUE(b.gdc.WinEnhMetafile(mf, &frame, nullptr));
  EXPECT_EQ(b.At(50, 50), kRed);
  EXPECT_EQ(b.At(10, 10), kWhite);
  EXPECT_EQ(b.At(85, 50), kWhite);
  EXPECT_EQ(BitsOf(mf), bits);
  DeleteEnhMetaFile(mf);
  // An operation this version does not know is skipped
  auto records = RedSquare();
  // Placed first, so the square is only painted if the reader steps over the unknown operation's
  // 12 data bytes by its length.
  records.insert(records.begin(), Op(999, U32s({1, 2, 3})));
  bits = HandMade(records, "");
  mf = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetEnhMetaFileDescriptionA(mf, sizeof buf, buf), 0u);
  Bitmap c(100, 100);
  ASSERT_TRUE(c.gdc.WinEnhMetafile(mf, &frame, nullptr));
  EXPECT_EQ(c.At(50, 50), kRed);
  DeleteEnhMetaFile(mf);
}

TEST(MetafileBits, DamagedFormsAreRefused) {
  // The one-byte description makes the header 65 bytes long, so the first record starts at 65 and
  // its length stands at 69.
  const std::vector<BYTE> good = HandMade(RedSquare(), "x");
  struct Case {
    const char* what;
    std::vector<BYTE> bits;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 20)});
  cases.push_back({"cut in a record", std::vector<BYTE>(good.begin(), good.end() - 3)});
  // Overwrites four bytes of a fresh copy of the good form, so each case has just one fault.
  auto edit = [&](const char* what, size_t at, uint32_t value) {
    std::vector<BYTE> b = good;
    std::memcpy(b.data() + at, &value, 4);
    cases.push_back({what, b});
  };
  edit("other signature", 0, 0x464D4520);
  edit("other version", 4, 2);
  edit("header bytes", 8, 1000);
  edit("total bytes", 12, static_cast<uint32_t>(good.size() + 1));
  edit("record count", 16, 5);
  // In 32 bits, 64 + 0xFFFFFFF0 wraps round to 48, which is less than the file's size. A check on
  // the wrapped sum would let this through.
  edit("description longer than the file", 60, 0xFFFFFFF0u);
  edit("resolution 0", 52, 0);
  // The first record's length running past the end
  edit("record length", 69, 0x7FFFFFFF);
  for (const Case& c : cases)
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bits.size()), c.bits.data()), nullptr) << c.what;
  // No buffer at all, whatever size is claimed, has to be refused as well.
  EXPECT_EQ(SetEnhMetaFileBits(16, nullptr), nullptr);
}

TEST(MetafileBits, DamagedRecordDataNeverHarmsThePlayer) {
  // Any byte of the records changed: the form may still be accepted, and
  // playing it must stay inside its data (run under the sanitizers too).
  HENHMETAFILE mf = Record({0, 0, 64, 64}, [](CGDC& g) {
    Scene(g);
    g.SetTextHeight(12);
    g.TextOut(5, 5, "Map");
    WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // The pattern, the text and the polygons add records that carry lengths or counts, where a
    // changed byte can point past the data.
    g.SetFillPattern8x8(rows);
    int n = 4;
    IMAPOINT q[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    g.SetClipPolygon(q, &n, 1);
    g.PolyPolygon(q, &n, 1);
  });
  std::vector<BYTE> bits = BitsOf(mf);
  DeleteEnhMetaFile(mf);
  CrtRandom random;
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  random.Seed(7);
  Bitmap b(64, 64);
  IMARECT frame{0, 0, 64, 64};
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<BYTE> damaged = bits;
    // The header takes 64 + 5 bytes with the description "scene", so 72 is still inside the first
    // record's operation code and the header is never touched.
    size_t at = 72 + static_cast<size_t>(random.Next()) % (damaged.size() - 72);
    damaged[at] = static_cast<BYTE>(random.Next());
    // Every third round also sets the next byte to 0xFF, which tends to make huge counts and
    // lengths. At the last byte it overwrites the same one, so as not to write past the end.
    if (round % 3 == 0) damaged[at + (at + 1 < damaged.size() ? 1 : 0)] = 0xFF;
    HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(damaged.size()), damaged.data());
    if (!h) continue;
    ++accepted;
    // The result is not checked, since damaged data may play or fail. What counts is that the call
    // returns without reading outside its bytes.
    b.gdc.WinEnhMetafile(h, &frame, nullptr);
    DeleteEnhMetaFile(h);
  }
  // Makes sure the loop tested the player: if nearly all the forms were refused, the rounds would
  // pass without playing anything.
  EXPECT_GT(accepted, 100);
}

// --- paths ---------------------------------------------------------------------

TEST(Paths, OutlinesAreCollectedInLogicalUnitsAndNotDrawn) {
  Bitmap b(200, 200);
  CGDC& g = b.gdc;
  g.SetMapMode(IMA_MM_ANISOTROPIC);
  // 1000 units on 100 pixels is 0.1 pixel a unit. Points returned in pixels instead of logical
  // units would thus be off by a factor of 10.
  g.SetWindowExt(1000, 1000);
  g.SetViewportExt(100, 100);
  SolidFill(g, kRed);
  ASSERT_TRUE(g.BeginPath());
  g.Rectangle(100, 200, 600, 700);
  IMAPOINT tri[] = {{1000, 1000}, {1500, 1000}, {1250, 1400}};
  g.Polygon(tri, 3);
  ASSERT_TRUE(g.EndPath());
  EXPECT_EQ(b.CountRow(40, kRed), 0);  // nothing drawn
  IMAPOINT* pts = nullptr;
  int* rings = nullptr;
  int npts = 0, nrings = 0;
  // Returns the points of all rings one after another, with the number of points of each ring in a
  // second array. Both arrays belong to the caller, who releases them with free.
  ASSERT_TRUE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  ASSERT_EQ(nrings, 2);
  EXPECT_EQ(rings[0], 4);
  EXPECT_EQ(rings[1], 3);
  EXPECT_EQ(npts, 7);
  const double want[7][2] = {{100, 200}, {600, 200}, {600, 700}, {100, 700}, {1000, 1000}, {1500, 1000}, {1250, 1400}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(pts[i].x, want[i][0], 1e-9) << i;
    EXPECT_NEAR(pts[i].y, want[i][1], 1e-9) << i;
  }
  std::free(pts);
  std::free(rings);
  // Drawing works as before once the path is ended
  g.SetLineStyle(IMA_LS_NULL);
  g.Rectangle(100, 200, 600, 700);
  // The 500 units across are 50 pixels, and row 40 lies between the rectangle's 20 and 70. The
  // line style set above keeps an outline from adding to the count.
  EXPECT_EQ(b.CountRow(40, kRed), 50);
}

TEST(Paths, TextEllipsesAndMarkersGiveRings) {
  Bitmap b(200, 100);
  CGDC& g = b.gdc;
  g.SetTextHeight(40);
  g.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  IMARECT bounds{};
  // The bounds are relative to the text's origin and depend on height and alignment, so both are
  // set before measuring. The checks below add the origin, 10, and allow one unit for rounding.
  ASSERT_TRUE(g.MTXGetTextBounds("HI", &bounds));
  g.BeginPath();
  g.TextOut(10, 10, "HI");
  g.EndPath();
  IMAPOINT* pts = nullptr;
  int* rings = nullptr;
  int npts = 0, nrings = 0;
  ASSERT_TRUE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  EXPECT_GE(nrings, 2);  // one outline per letter at least
  for (int i = 0; i < npts; ++i) {
    EXPECT_GE(pts[i].x, 10 + bounds.left - 1);
    EXPECT_LE(pts[i].x, 10 + bounds.right + 1);
    EXPECT_GE(pts[i].y, 10 + bounds.top - 1);
    EXPECT_LE(pts[i].y, 10 + bounds.bottom + 1);
  }
  std::free(pts);
  std::free(rings);
  // An ellipse is flattened into one ring around its centre; a square
  // marker is one ring of 4
  g.BeginPath();
  g.Ellipse(100, 20, 140, 60);
  g.SetMarker(-1 - IMA_MK_SQUARE);
  g.SetMarkerSize(10);
  IMAPOINT at{170, 50};
  g.DrawMarker(&at, 1);
  g.EndPath();
  ASSERT_TRUE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  // Exactly two rings: beginning a new path drops the text outlines of the one before.
  ASSERT_EQ(nrings, 2);
  EXPECT_GT(rings[0], 8);
  // The box from (100, 20) to (140, 60) has its centre at (120, 40) and a radius of 20. The
  // ellipse was drawn first, so its points start at index 0.
  for (int i = 0; i < rings[0]; ++i) EXPECT_NEAR(std::hypot(pts[i].x - 120, pts[i].y - 40), 20, 0.5);
  EXPECT_EQ(rings[1], 4);
  std::free(pts);
  std::free(rings);
  EXPECT_EQ(b.CountRow(40, RGB(0, 0, 0)), 0);
}

TEST(Paths, NoPolygonWithoutAnEndedPath) {
  Bitmap b(20, 20);
  CGDC& g = b.gdc;
  // The pointers and counts start with values that are neither null nor 0, so the checks show that
  // a failed call overwrites them and a caller may free the pointers regardless.
  IMAPOINT* pts = reinterpret_cast<IMAPOINT*>(1);
  int* rings = reinterpret_cast<int*>(1);
  int npts = 9, nrings = 9;
  EXPECT_FALSE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  EXPECT_EQ(pts, nullptr);
  EXPECT_EQ(nrings, 0);
  g.BeginPath();
  g.Rectangle(1, 1, 5, 5);
  EXPECT_FALSE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));  // still open
  // Aborting throws the open path away: there is nothing left to end, and no earlier path comes
  // back.
  g.AbortPath();
  EXPECT_FALSE(g.EndPath());
  EXPECT_FALSE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  // A path of a lone line has no ring
  g.BeginPath();
  IMAPOINT line[] = {{1, 1}, {9, 9}};
  g.Polyline(line, 2);
  g.EndPath();
  // Two points enclose nothing, so the call fails even though the path itself was ended properly.
  EXPECT_FALSE(g.GetPathPolygon(&pts, &npts, &rings, &nrings));
  // Without a device attached, BeginPath has to report failure.
  CGDC none;
  EXPECT_FALSE(none.BeginPath());
}

}  // namespace
