// Metafiles between programs: the clipboard's blocks, a metafile as an SVG
// document of its frame's size, SVG documents recorded as metafiles (their
// sizes, shapes, texts and images), and the clipboard's SVG type.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/MetafileExchange.h"
#include "vazudur2/MetafileRecords.h"

namespace {

// Sends metafiles out of the program and back as plain blocks, as picture blocks with a
// METAFILEPICT header, as SVG text and over the clipboard, and checks that the drawing survives.
// The pictures come from a callback drawing on a recording device, from SVG text or from
// hand-written bytes. Where a path must be exact the stored bytes are compared; elsewhere a
// visitor collects the shapes from the stored records, or the picture is rendered and pixels are
// probed. Frames are in pixels of 1/96 inch and physical SVG sizes in 0.01 mm, so 192 pixels
// correspond to 5080. Whoever receives a metafile handle from a helper deletes it.
template <typename F>
HENHMETAFILE Record(const IMARECT& frame, F draw) {
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "exchange");
  CGDC g;
  g.SetHGDC(rec);
  draw(g);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  // The metafile is closed before its device is deleted. Detaching keeps g from holding a deleted
  // device when it goes out of scope.
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  return mf;
}

// A red square of 48 pixels at (24, 24) in a frame of 192 x 96 pixels.
HENHMETAFILE RedSquare() {
  return Record({0, 0, 192, 96}, [](CGDC& g) {
    g.SetFillColor(RGB(255, 0, 0));
    g.SetFillStyle(IMA_FS_SOLID);
    g.SetLineStyle(IMA_LS_NULL);
    g.Rectangle(24, 24, 72, 72);
  });
}

std::vector<BYTE> Stored(HENHMETAFILE mf) {
  // With no buffer the call returns the number of bytes needed; the second call fills the vector.
  std::vector<BYTE> b(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(b.size()), b.data());
  return b;
}

// What a walk of the stored form meets.
struct Seen : imamf::MetafileVisitor {
  struct Shape {
    std::vector<imamf::Point> points;
    // The number of points in each ring, in the order of points: {4, 4} means the first four
    // points form one ring and the next four another. Polylines leave it empty.
    std::vector<int> rings;
    uint32_t fill = 0, line = 0;
    int32_t lineStyle = 0, fillStyle = 0;
    double width = 0;
  };
  std::vector<Shape> polygons, polylines;
  std::vector<std::string> texts;
  // The text vectors run in parallel: index i in texts, textAt, textHeights and textAngles is the
  // same text record.
  std::vector<imamf::Point> textAt;
  std::vector<double> textHeights, textAngles;
  std::vector<std::vector<double>> images;
  bool Polyline(const imamf::WalkState& s, const std::vector<imamf::Point>& p) override {
    // The values follow the field order of Shape, so the two zeros are fill and fillStyle, which
    // an open line does not use. Reordering the fields would change the meaning of this line and
    // of the one in Polygon.
    polylines.push_back({p, {}, 0, s.lineColor, s.lineStyle, 0, s.DeviceLineWidth()});
    return true;
  }
  bool Polygon(const imamf::WalkState& s, const std::vector<imamf::Point>& p, const std::vector<int>& r) override {
    polygons.push_back({p, r, s.fillColor, s.lineColor, s.lineStyle, s.fillStyle, s.DeviceLineWidth()});
    return true;
  }
  bool Text(const imamf::WalkState& s, imamf::Point at, const std::string& t, bool) override {
    texts.push_back(t);
    textAt.push_back(at);
    textHeights.push_back(s.textHeight);
    textAngles.push_back(s.textAngle);
    return true;
  }
  bool Image(const imamf::WalkState&, const double r[4], const imamf::StoredDib&, const imamf::StoredDib&) override {
    images.push_back({r[0], r[1], r[2], r[3]});
    return true;
  }
};
Seen Walk(HENHMETAFILE mf) {
  Seen seen;
  const std::vector<BYTE> b = Stored(mf);
  // A fatal ASSERT_EQ works only in functions returning void. When this expectation fails the test
  // goes on with the shapes met so far.
  EXPECT_EQ(imamf::WalkMetafile(b.data(), b.size(), seen), imamf::kWalkDone);
  return seen;
}

HENHMETAFILE FromSvg(const std::string& svg, SvgPictureSize* size = nullptr) {
  return MetafileFromSvg(svg.data(), svg.size(), size);
}

TEST(MetafileExchange, BlocksOfTheStoredFormAndOfMetafilePictures) {
  HENHMETAFILE mf = RedSquare();
  ASSERT_NE(mf, nullptr);
  HGLOBAL block = MetafileToBlock(mf);
  ASSERT_NE(block, nullptr);
  const std::vector<BYTE> stored = Stored(mf);
  ASSERT_EQ(GlobalSize(block), stored.size());
  // The block is locked here and again in the next statement. Locks are counted, hence the two
  // GlobalUnlock calls below.
  EXPECT_EQ(std::memcmp(GlobalLock(block), stored.data(), stored.size()), 0);
  HENHMETAFILE back = MetafileFromBlock(GlobalLock(block), GlobalSize(block));
  GlobalUnlock(block);
  GlobalUnlock(block);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Stored(back), stored);
  DeleteEnhMetaFile(back);
  GlobalFree(block);

  // Making a block does not take mf over: it is used again here and is deleted only at the end of
  // the test.
  HGLOBAL pict = MetafilePictToBlock(METAFILEPICT{8, -3, -1}, mf);
  ASSERT_NE(pict, nullptr);
  // The header's three values take 12 bytes, and the stored metafile follows them directly.
  ASSERT_EQ(GlobalSize(pict), 12 + stored.size());
  METAFILEPICT header{};
  back = MetafileFromPictBlock(GlobalLock(pict), GlobalSize(pict), &header);
  GlobalUnlock(pict);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(header.mm, 8);
  EXPECT_EQ(header.xExt, -3);
  EXPECT_EQ(header.yExt, -1);
  EXPECT_EQ(Stored(back), stored);
  DeleteEnhMetaFile(back);
  GlobalFree(pict);

  // a 16-bit Windows metafile behind the header: one rectangle
  const unsigned char wmf[] = {
      1, 0, 9, 0, 0, 3, 0x1C, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0,  // header: 28 words, 1 object, largest 5
      5, 0, 0, 0, 0x0C, 0x02, 100, 0, 200, 0,                    // SetWindowExt 200 x 100
      7, 0, 0, 0, 0x1B, 0x04, 90, 0, 180, 0, 10, 0, 20, 0,       // Rectangle (20, 10)-(180, 90)
      3, 0, 0, 0, 0, 0};                                         // end
  std::vector<BYTE> wmfPict(12 + sizeof wmf);
  const METAFILEPICT iso{7, 5080, 2540};
  std::memcpy(wmfPict.data(), &iso, 12);
  std::memcpy(wmfPict.data() + 12, wmf, sizeof wmf);
  back = MetafileFromPictBlock(wmfPict.data(), wmfPict.size(), &header);
  ASSERT_NE(back, nullptr) << "played into a metafile of the library";
  EXPECT_EQ(header.mm, 7);
  IMARECT frame{};
  ASSERT_TRUE(GetEnhMetaFileFrame(back, &frame));
  // The width follows the picture's own window extent of 200, not the header: 5080 hundredths of a
  // millimetre would be 5080 / 2540 * 96 = 192 pixels.
  EXPECT_DOUBLE_EQ(frame.right - frame.left, 200);
  EXPECT_EQ(Walk(back).polygons.size(), 1u);
  DeleteEnhMetaFile(back);
  // too short, and a damaged picture
  EXPECT_EQ(MetafileFromPictBlock(wmfPict.data(), 8, &header), nullptr);
  // The 12 skips the METAFILEPICT header, so this overwrites the third byte of the Windows
  // metafile's own header, where a 9 stood.
  wmfPict[12 + 2] = 7;
  EXPECT_EQ(MetafileFromPictBlock(wmfPict.data(), wmfPict.size(), &header), nullptr);
  EXPECT_EQ(MetafileFromBlock("LXMF", 4), nullptr);
  DeleteEnhMetaFile(mf);
}

TEST(MetafileExchange, AMetafileIsAnSvgOfItsFramesSize) {
  HENHMETAFILE mf = RedSquare();
  std::string svg;
  ASSERT_TRUE(MetafileToSvg(mf, &svg));
  // 192 x 96 pixels at 96 per inch: 2 in x 1 in
  EXPECT_NE(svg.find("width=\"50.8mm\""), std::string::npos) << svg.substr(0, 400);
  EXPECT_NE(svg.find("height=\"25.4mm\""), std::string::npos);
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  ASSERT_TRUE(renderer.isValid());
  QImage picture(192, 96, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // Rendered at one output pixel for each frame pixel, so the recorded coordinates can be probed
  // directly: (48, 48) is the middle of the square.
  renderer.render(&painter, QRectF(0, 0, 192, 96));
  // The painter must be finished with the image before its pixels are read.
  painter.end();
  // The mask drops the top byte, which in Format_RGB32 is always 0xFF.
  EXPECT_EQ(picture.pixel(48, 48) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(picture.pixel(100, 48) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(picture.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  // and back: the frame's size again, the square where it was
  SvgPictureSize size;
  HENHMETAFILE back = FromSvg(svg, &size);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(size.physical);
  // 192 / 96 * 2540 = 5080. The tolerance of 1, or 0.01 mm, leaves room for the size having passed
  // through decimal text in the document.
  EXPECT_NEAR(size.width, 5080, 1);
  EXPECT_NEAR(size.height, 2540, 1);
  IMARECT frame{};
  ASSERT_TRUE(GetEnhMetaFileFrame(back, &frame));
  EXPECT_NEAR(frame.right, 192, 1e-6);
  EXPECT_NEAR(frame.bottom, 96, 1e-6);
  Bitmap played(192, 96);
  // The target has the frame's size, so nothing is scaled: the square spans 24 to 72, and x = 20
  // and x = 76 lie four pixels outside it.
  IMARECT into{0, 0, 192, 96};
  ASSERT_TRUE(played.gdc.WinEnhMetafile(back, &into, nullptr));
  EXPECT_EQ(played.At(48, 48), RGB(255, 0, 0));
  EXPECT_EQ(played.At(20, 48), RGB(255, 255, 255));
  EXPECT_EQ(played.At(76, 48), RGB(255, 255, 255));
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(mf);
}

TEST(MetafileExchange, AnSvgsShapesTextsAndImagesAreRecorded) {
  // 2 in x 1 in, user units of 1/100 in
  QImage dot(2, 1, QImage::Format_RGB32);
  dot.setPixel(0, 0, qRgb(0, 0, 255));
  dot.setPixel(1, 0, qRgb(0, 255, 0));
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  dot.save(&png, "PNG");
  // One user unit is 96 / 100 = 0.96 pixel, the factor behind the expected coordinates below: x =
  // 10 becomes 9.6 and 150 becomes 144. The PNG is embedded as base64, so the document needs no
  // outside file.
  const std::string svg =
      "<?xml version=\"1.0\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"2in\" height=\"1in\" viewBox=\"0 0 200 100\">"
      "<path d=\"M10 10 H60 V60 H10 Z M20 20 V50 H50 V20 Z\" fill=\"#0000ff\" stroke=\"#ff0000\" stroke-width=\"2\"/>"
      "<polyline points=\"100,10 150,60 190,10\" fill=\"none\" stroke=\"#00ff00\" stroke-width=\"4\"/>"
      "<text x=\"100\" y=\"90\" font-family=\"DejaVu Sans\" font-size=\"20\" fill=\"#000000\">Ohio</text>"
      "<image x=\"150\" y=\"70\" width=\"40\" height=\"20\" xlink:href=\"data:image/png;base64," +
      png.data().toBase64().toStdString() + "\"/></svg>";
  SvgPictureSize size;
  HENHMETAFILE mf = FromSvg(svg, &size);
  ASSERT_NE(mf, nullptr);
  EXPECT_TRUE(size.physical);
  EXPECT_NEAR(size.width, 5080, 1e-6);
  EXPECT_NEAR(size.height, 2540, 1e-6);
  const Seen seen = Walk(mf);
  // the square with its hole: one poly-polygon with its outline; then the
  // text's glyphs
  ASSERT_EQ(seen.polygons.size(), 2u);
  const Seen::Shape& square = seen.polygons[0];
  // The path's two closed parts become two rings of one polygon. Closing a part adds no repeated
  // point, so each has just its four corners, and points[2] is (60, 60), or 57.6 pixels each way.
  EXPECT_EQ(square.rings, (std::vector<int>{4, 4}));
  EXPECT_EQ(square.fill, RGB(0, 0, 255));
  EXPECT_EQ(square.line, RGB(255, 0, 0));
  EXPECT_EQ(square.lineStyle, IMA_LS_SOLID);
  EXPECT_NEAR(square.width, 2 * 0.96, 1e-9) << "user units of 1/100 in as pixels of 1/96";
  EXPECT_NEAR(square.points[0].x, 9.6, 1e-9);
  EXPECT_NEAR(square.points[0].y, 9.6, 1e-9);
  EXPECT_NEAR(square.points[2].x, 57.6, 1e-9);
  // the open line
  ASSERT_EQ(seen.polylines.size(), 1u);
  ASSERT_EQ(seen.polylines[0].points.size(), 3u);
  EXPECT_NEAR(seen.polylines[0].points[1].x, 144, 1e-9);
  EXPECT_NEAR(seen.polylines[0].points[1].y, 57.6, 1e-9);
  EXPECT_EQ(seen.polylines[0].line, RGB(0, 255, 0));
  // the text as the outlines of its glyphs, filled, on its base line
  const Seen::Shape& text = seen.polygons[1];
  // The exact number of contours depends on the font's outlines, so only a lower bound is asked
  // for.
  EXPECT_GE(text.rings.size(), 4u) << "O, h, i and its dot, o";
  EXPECT_EQ(text.fill, RGB(0, 0, 0));
  EXPECT_EQ(text.lineStyle, IMA_LS_NULL);
  // The limits start reversed, so the first point replaces all four. The base line y = 90 becomes
  // 86.4 pixels and x = 100 becomes 96. The font size of 20 becomes 19.2, so the capital's top
  // must lie between 67.2 and 76.8.
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const imamf::Point& p : text.points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  EXPECT_GE(left, 96);
  EXPECT_LT(left, 100);
  EXPECT_GT(right, 130);
  EXPECT_LT(right, 160);
  EXPECT_NEAR(bottom, 86.4, 0.5) << "no descenders";
  EXPECT_GT(top, 86.4 - 20 * 0.96);
  EXPECT_LT(top, 86.4 - 10 * 0.96);
  // The text was recorded as filled outlines, so no text record may appear as well.
  EXPECT_TRUE(seen.texts.empty());
  // the image in its place
  ASSERT_EQ(seen.images.size(), 1u);
  // The four values are left, top, right and bottom, not a width and height: the right edge is
  // (150 + 40) * 0.96 = 182.4 and the bottom (70 + 20) * 0.96 = 86.4.
  EXPECT_NEAR(seen.images[0][0], 144, 1e-6);
  EXPECT_NEAR(seen.images[0][1], 67.2, 1e-6);
  EXPECT_NEAR(seen.images[0][2], 182.4, 1e-6);
  EXPECT_NEAR(seen.images[0][3], 86.4, 1e-6);
  DeleteEnhMetaFile(mf);
}

TEST(MetafileExchange, SizesOfSvgDocuments) {
  // Every case shares this body because a document that draws nothing gives no metafile, as the
  // last checks show.
  const char* line = "<line x1=\"5\" y1=\"0\" x2=\"5\" y2=\"10\" stroke=\"black\"/></svg>";
  struct Case {
    const char* root;
    bool physical;
    double width, height;  // 0.01 mm, or proportions
    // A physical size is converted at 96 pixels per inch, so 72pt, which is one inch, gives 96.
    // Without one, a viewBox unit counts as a pixel, so a viewBox 30 wide gives a frame 30 wide.
    double frameWidth;     // pixels
  } cases[] = {
      {"width=\"30mm\" height=\"10mm\"", true, 3000, 1000, 30 / 25.4 * 96},
      {"width=\"96\" height=\"48px\"", true, 2540, 1270, 96},
      {"width=\"72pt\" height=\"1in\" viewBox=\"0 0 10 10\"", true, 2540, 2540, 96},
      {"viewBox=\"0 0 30 10\"", false, 30, 10, 30},
      {"width=\"100%\" height=\"100%\" viewBox=\"0,0,300,100\"", false, 300, 100, 300},
  };
  for (const Case& c : cases) {
    const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root + ">" + line;
    SvgPictureSize size;
    HENHMETAFILE mf = FromSvg(svg, &size);
    ASSERT_NE(mf, nullptr) << c.root;
    EXPECT_EQ(size.physical, c.physical) << c.root;
    EXPECT_NEAR(size.width, c.width, 1e-6) << c.root;
    EXPECT_NEAR(size.height, c.height, 1e-6) << c.root;
    IMARECT frame{};
    GetEnhMetaFileFrame(mf, &frame);
    EXPECT_NEAR(frame.right - frame.left, c.frameWidth, 1e-6) << c.root;
    DeleteEnhMetaFile(mf);
  }
  // what is no SVG, or draws nothing
  EXPECT_EQ(FromSvg("<html><body/></html>"), nullptr);
  EXPECT_EQ(FromSvg("not xml at all"), nullptr);
  EXPECT_EQ(FromSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"></svg>"), nullptr);
  EXPECT_EQ(FromSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect"), nullptr);
}

// The clipboard's SVG type: a copied metafile goes to other programs as
// SVG; theirs comes as a metafile and as a metafile picture.
TEST(MetafileExchange, TheClipboardsSvgType) {
  // The clipboard belongs to QGuiApplication, so the window system must be up before it is used.
  AfxEnsureWindowSystem();
  InstallMetafileClipboardFormats();
  HENHMETAFILE mf = RedSquare();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard owns the block from here on, so the test does not free it. The metafile mf stays
  // with the test.
  SetClipboardData(CF_ENHMETAFILE, MetafileToBlock(mf));
  CloseClipboard();
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(md->formats().contains("image/svg+xml"));
  const QByteArray svg = md->data("image/svg+xml");
  EXPECT_TRUE(svg.contains("width=\"50.8mm\"")) << svg.left(300).data();
  // another program's picture without a size of its own, 3 : 1
  auto* theirs = new QMimeData;
  theirs->setData("image/svg+xml",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"><rect width=\"30\" height=\"10\"/></svg>");
  // setMimeData takes ownership of theirs and replaces the earlier content, so theirs is not
  // deleted here and md must not be used any more.
  QGuiApplication::clipboard()->setMimeData(theirs);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard: it is locked and unlocked but not freed, and is used only
  // before CloseClipboard.
  HANDLE pict = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(pict, nullptr);
  METAFILEPICT header{};
  HENHMETAFILE picture = MetafileFromPictBlock(GlobalLock(pict), GlobalSize(pict), &header);
  GlobalUnlock(pict);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(header.mm, 8);
  // The viewBox gives no physical size, so its 30 : 10 goes out as negative extents, which in a
  // metafile picture stand for a ratio instead of hundredths of a millimetre.
  EXPECT_EQ(header.xExt, -30);
  EXPECT_EQ(header.yExt, -10) << "proportions only";
  DeleteEnhMetaFile(picture);
  HANDLE enhanced = GetClipboardData(CF_ENHMETAFILE);
  ASSERT_NE(enhanced, nullptr);
  picture = MetafileFromBlock(GlobalLock(enhanced), GlobalSize(enhanced));
  GlobalUnlock(enhanced);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Walk(picture).polygons.size(), 1u);
  DeleteEnhMetaFile(picture);
  CloseClipboard();
  // proportions that are no whole numbers: in parts of 10^9
  theirs = new QMimeData;
  theirs->setData("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0.3 0.1\">"
                                   "<rect width=\"0.3\" height=\"0.1\"/></svg>");
  QGuiApplication::clipboard()->setMimeData(theirs);
  ASSERT_TRUE(OpenClipboard(nullptr));
  pict = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(pict, nullptr);
  // Only the header at the front of the block is needed, so the metafile behind it is not read.
  std::memcpy(&header, GlobalLock(pict), sizeof header);
  GlobalUnlock(pict);
  // Extents are integers, and 0.3 and 0.1 would both be cut to 0. The larger side is therefore
  // scaled to 10^9, and the other becomes 10^9 * 0.1 / 0.3, or 333333333 as a whole number.
  EXPECT_EQ(header.xExt, -1000000000);
  EXPECT_EQ(header.yExt, -333333333);
  CloseClipboard();
  DeleteEnhMetaFile(mf);
}

}  // namespace
