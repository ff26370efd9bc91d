// The SVG contexts: the picture drawn on a bitmap and written as SVG, the
// SVG turned into pixels by an independent rasteriser (rsvg-convert); the
// document's form (SVG 1.1, clip paths, patterns, text as text, images as
// PNG data) read back as XML; a failed write.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "testsupport/TempDir.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"

namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scene of the drawing tests and what only clips, patterns and images
// show: a clipped ellipse, a hatch inside a clip (the hatch's own clip
// narrows the context's), a pattern with a clear background, a dashed line
// and a bitmap.
void ClippedScene(CGDC& g) {
  Scene(g);
  IMARECT clip{10, 240, 120, 300};
  g.SetClipRect(&clip);
  g.SetLineStyle(IMA_LS_NULL);
  SolidFill(g, kRed);
  g.Ellipse(60, 250, 200, 330);
  g.SetFillStyle(IMA_FS_CROSS);
  g.SetFillColor(kBlack);
  g.SetFillBkMode(IMA_TRANSPARENT);
  IMAPOINT tri[] = {{0, 250}, {100, 250}, {0, 300}};
  g.Polygon(tri, 3);
  g.ClearClip();
  const WORD checks[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  g.SetFillPattern8x8(checks);
  g.SetFillColor(RGB(0, 128, 0));
  g.SetFillPatternOrigin(0, 0);
  g.Rectangle(220, 230, 260, 262);
  g.SetLineStyle(IMA_LS_DASH);
  g.SetLineWidth(20);
  g.SetLineColor(kBlue);
  IMAPOINT dash[] = {{10, 296}, {310, 296}};
  g.Polyline(dash, 2);
  // a bottom-up bitmap of four colours, drawn pixel for pixel
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, 40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> px(40 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) px[size_t(y) * 40 + x] = y < 20 ? (x < 20 ? 0xFF0000 : 0x00FF00) : (x < 20 ? 0x0000FF : 0xFFFF00);
  IMARECT into{270, 230, 310, 270};
  g.DrawDIB(&bi, px.data(), &into);
}

bool Close(QRgb p, QRgb q) {
  return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) <= 48;
}

// Pixels that differ outside the rectangle left out: a pixel differs when
// no pixel within one of its place in the other picture has its colour
// (edges may round either way).
int Differing(const QImage& a, const QImage& b, const QRect& leftOut) {
  const auto close = Close;
  int differ = 0;
  for (int y = 1; y < a.height() - 1; ++y)
    for (int x = 1; x < a.width() - 1; ++x) {
      if (leftOut.contains(x, y)) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = close(a.pixel(x, y), b.pixel(x + dx, y + dy));
      differ += !found;
    }
  return differ;
}

TEST(SvgContext, AnIndependentRasteriserShowsTheBitmapsPicture) {
  if (!Have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert missing";
  const int W = 320, H = 300, DPI = 96;
  Bitmap b(W, H);
  ClippedScene(b.gdc);
  const QImage bitmap = b.ToImage();

  lxtest::TempDir dir("lx_svg");
  const std::string svg = dir.File("scene.svg");
  HDC hdc = CreateSvgDC(svg.c_str(), W, H, DPI);
  ASSERT_NE(hdc, nullptr);
  {
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
    ClippedScene(g);
  }
  ASSERT_EQ(EndDoc(hdc), 1);
  DeleteDC(hdc);
  // edges unsmoothed, as the bitmap draws them
  std::ofstream(dir.File("crisp.css")) << "* { shape-rendering: crispEdges; }\n";
  const std::string cmd = "rsvg-convert -b white -s " + dir.File("crisp.css") + " -o " + dir.File("scene.png") + " " + svg;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const QImage raster = QImage(QString::fromStdString(dir.File("scene.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(raster.width(), W);
  ASSERT_EQ(raster.height(), H);
  // The rasteriser blurs the seams of pattern tiles: the pattern is
  // compared at the middles of its squares.
  const QRect pattern(219, 229, 43, 35);
  EXPECT_LT(Differing(bitmap, raster, pattern), W * H / 1000);
  EXPECT_LT(Differing(raster, bitmap, pattern), W * H / 1000);
  // what a lost clip, pattern or image would change
  struct Probe {
    int x, y;
  };
  for (Probe p : {Probe{110, 270}, Probe{150, 270}, Probe{60, 255}, Probe{221, 233}, Probe{225, 233}, Probe{225, 237},
                  Probe{249, 249}, Probe{253, 249}, Probe{280, 240}, Probe{300, 260}, Probe{130, 245}})
    EXPECT_TRUE(Close(raster.pixel(p.x, p.y), bitmap.pixel(p.x, p.y))) << p.x << "," << p.y;
  EXPECT_EQ(bitmap.pixel(150, 270) & 0xFFFFFF, 0xFFFFFFu) << "the ellipse is clipped";
  EXPECT_EQ(bitmap.pixel(110, 270) & 0xFFFFFF, 0xFF0000u);
}

// The document read as XML: SVG 1.1, every reference defined, a clip
// narrowed by another (a clipped group in the other's), the text as text with its markup
// escaped, the bitmap as PNG data of its pixels.
// One TextOut is one text element, however many runs the painter makes of
// it: characters of other scripts, characters no font of the machine shows
// and characters XML does not allow (a run of them adds nothing).
TEST(SvgContext, OneTextOutIsOneTextElementWhateverTheFonts) {
  const char* texts[] = {"A<&>\"b\"\x01", "Abc \xce\xb1\xce\xb2\xce\xb3 \xd7\xa9\xd7\x9c \xe6\xbc\xa2\xe5\xad\x97 z",
                         "\x01\x02x\x03", "m\xef\xbf\xbd\xf0\x9f\x97\xba n"};
  for (const char* t : texts) {
    std::string out;
    HDC hdc = CreateSvgMemoryDC(&out, 320, 300, 96);
    ASSERT_NE(hdc, nullptr);
    {
      CGDC g;
      g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
      g.SetTextHeight(14);
      g.SetTextColor(kBlue);
      g.SetTextFace("DejaVu Sans");
      g.TextOut(30, 30, t);
    }
    ASSERT_EQ(EndDoc(hdc), 1);
    DeleteDC(hdc);
    QXmlStreamReader xml(QByteArray(out.data(), qsizetype(out.size())));
    int elements = 0;
    QString shown;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
        ++elements;
        shown = xml.readElementText();
      }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, 1) << t;
    // every character XML allows is there (the painter may order the runs of
    // a right-to-left script its own way)
    QString want;
    for (QChar c : QString::fromUtf8(t))
      if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) want += c;
    QString a = shown, b = want;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << t;
  }
}

TEST(SvgContext, TheDocumentIsSvg11WithClipsPatternsTextAndPngImages) {
  std::string out;
  HDC hdc = CreateSvgMemoryDC(&out, 320, 300, 96);
  ASSERT_NE(hdc, nullptr);
  {
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
    ClippedScene(g);
    g.SetTextHeight(14);
    g.SetTextColor(kBlue);
    g.SetTextFace("DejaVu Sans");
    g.TextOut(30, 30, "A<&>\"b\"\x01");
  }
  ASSERT_EQ(EndDoc(hdc), 1);
  DeleteDC(hdc);

  QXmlStreamReader xml(QByteArray(out.data(), qsizetype(out.size())));
  std::set<QString> ids, refs;
  std::map<QString, int> count;
  QString text, version;
  QImage image;
  // the groups open, each true when it clips, and the deepest clip seen
  std::vector<bool> groups;
  int deepest = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g")) groups.pop_back();
    if (token != QXmlStreamReader::StartElement) continue;
    const QString name = xml.name().toString();
    const QXmlStreamAttributes a = xml.attributes();
    ++count[name];
    if (name == "g") {
      groups.push_back(a.hasAttribute("clip-path"));
      deepest = std::max(deepest, int(std::count(groups.begin(), groups.end(), true)));
    }
    if (name == "svg") version = a.value("version").toString();
    if (a.hasAttribute("id")) ids.insert(a.value("id").toString());
    for (const char* attr : {"clip-path", "fill"}) {
      const QString v = a.value(attr).toString();
      if (v.startsWith("url(#")) refs.insert(v.mid(5, v.size() - 6));
    }
    if (name == "text") text = xml.readElementText();
    if (name == "image") {
      const QString href = a.value("http://www.w3.org/1999/xlink", "href").toString();
      ASSERT_TRUE(href.startsWith("data:image/png;base64,")) << href.left(40).toStdString();
      QImage png;
      ASSERT_TRUE(png.loadFromData(QByteArray::fromBase64(href.mid(22).toLatin1()), "PNG"));
      if (png.size() == QSize(40, 40)) image = png;
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(version, "1.1");
  EXPECT_EQ(out.find("vector-effect"), std::string::npos) << "no attribute of the tiny profile";
  EXPECT_EQ(out.find("baseProfile"), std::string::npos);
  for (const QString& r : refs) EXPECT_TRUE(ids.count(r)) << r.toStdString();
  EXPECT_GE(count["clipPath"], 2);
  EXPECT_EQ(deepest, 2) << "the hatch's clip narrows the context's";
  EXPECT_GE(count["pattern"], 1);
  EXPECT_EQ(count["text"], 1);
  EXPECT_EQ(text, QString("A<&>\"b\""));
  ASSERT_EQ(image.size(), QSize(40, 40));
  // a bottom-up DIB: its first row is the picture's last
  EXPECT_EQ(image.pixel(0, 39) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(39, 0) & 0xFFFFFF, 0xFFFF00u);
}

// The picture's size in millimetres: a rasteriser at the picture's
// resolution makes as many pixels of it as it has.
TEST(SvgContext, ItsSizeGivesTheRasteriserItsPixels) {
  if (!Have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert missing";
  lxtest::TempDir dir("lx_svg");
  struct Case {
    int w, h, dpi;
  };
  for (Case c : {Case{800, 344, 96}, Case{320, 300, 96}, Case{192, 96, 96}, Case{1001, 703, 200}}) {
    std::string out;
    HDC hdc = CreateSvgMemoryDC(&out, c.w, c.h, c.dpi);
    ASSERT_NE(hdc, nullptr);
    ASSERT_EQ(EndDoc(hdc), 1);
    DeleteDC(hdc);
    std::ofstream(dir.File("size.svg")) << out;
    const std::string d = std::to_string(c.dpi);
    ASSERT_EQ(std::system(("rsvg-convert -d " + d + " -p " + d + " -o " + dir.File("size.png") + " " + dir.File("size.svg")).c_str()), 0);
    const QImage png(QString::fromStdString(dir.File("size.png")));
    EXPECT_EQ(png.size(), QSize(c.w, c.h)) << c.w << "x" << c.h << " at " << c.dpi;
  }
}

// A picture that cannot be written leaves the earlier file of the name as
// it was and says so, for SVG as for PDF.
TEST(SvgContext, AFailedWriteKeepsTheEarlierFile) {
  lxtest::TempDir dir("lx_svg");
  for (const char* name : {"kept.svg", "kept.pdf"}) {
    const std::string path = dir.File(name);
    std::ofstream(path) << "earlier";
    // the temporary name is taken by a folder: nothing can be written
    std::filesystem::create_directory(path + ".part");
    const bool svg = std::string(name).ends_with(".svg");
    HDC hdc = svg ? CreateSvgDC(path.c_str(), 100, 100, 96) : CreatePdfPrinterDC(path.c_str(), 1, 1, 96);
    ASSERT_NE(hdc, nullptr) << name;
    {
      CGDC g;
      g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
      SolidFill(g, kRed);
      g.Rectangle(10, 10, 50, 50);
    }
    EXPECT_LE(EndDoc(hdc), 0) << name;
    DeleteDC(hdc);
    EXPECT_EQ(Read(path), "earlier") << name;
  }
}

}  // namespace
