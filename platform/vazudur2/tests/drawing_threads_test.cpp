// Drawing threads each draw into their own image at once, as the map views'
// drawing threads do, while the drawing caches fill: the marker pictures
// each thread keeps, the glyph runs each thread shapes, the advances all
// threads share (past the number of fonts kept, so the shared cache starts
// again while others read it), and the fills left out because they set no
// pixel. Every picture is the one the same scene gives drawn alone.
#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/TextAdvances.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// A scene of small solid shapes (many too small to set a pixel), runs of
// markers of every shape and plain texts in many fonts, all from the seed.
QImage DrawScene(unsigned seed) {
  Bitmap b(kWidth, kHeight);
  CGDC& g = b.gdc;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), unit(0, 1);
  const COLORREF colours[] = {RGB(200, 30, 30), RGB(20, 140, 40), RGB(30, 30, 180), RGB(230, 200, 0),
                              RGB(120, 0, 120)};
  auto colour = [&] { return colours[size_t(unit(rng) * std::size(colours)) % std::size(colours)]; };

  g.SetFillStyle(IMA_FS_SOLID);
  for (int i = 0; i < 300; ++i) {
    const double cx = x(rng), cy = y(rng), size = unit(rng) * 4;
    const int n = 3 + int(unit(rng) * 4);
    std::vector<IMAPOINT> poly;
    for (int k = 0; k < n; ++k) poly.push_back({cx + unit(rng) * size, cy + unit(rng) * size});
    g.SetFillColor(colour());
    g.SetLineStyle(i % 3 ? IMA_LS_NULL : IMA_LS_SOLID);
    g.SetLineColor(colour());
    EXPECT_TRUE(g.Polygon(poly.data(), n));
  }

  g.SetMarkerFace("");
  for (int shape = IMA_MK_SQUARE; shape < IMA_MK_COUNT; ++shape) {
    g.SetMarker(-1 - shape);
    g.SetMarkerColors(colour(), colour());
    std::vector<IMAPOINT> pts;
    std::vector<double> sizes;
    for (int i = 0; i < 80; ++i) {
      pts.push_back({x(rng), y(rng)});
      sizes.push_back(unit(rng) * 40);
    }
    EXPECT_TRUE(g.DrawMarkers(pts.data(), sizes.data(), nullptr, int(pts.size())));
  }

  const char* faces[] = {"DejaVu Sans", "DejaVu Serif", "Nimbus Sans", "DejaVu Sans Mono"};
  const std::string chars = "AVTWYLPFakoeyrw.,-'0123456789 ()/%&";
  g.SetTextBkMode(IMA_TRANSPARENT);
  g.SetTextAlign(IMA_TA_LEFT | IMA_TA_BASELINE);
  // Fonts of the seed's own (face, style and height), 480 of them over the
  // six scenes: the shared cache keeps fewer.
  const unsigned first = ((seed % 100) * 2 + (seed >= 100)) * 80;
  for (unsigned i = 0; i < 80; ++i) {
    const unsigned k = first + i;
    g.SetTextFace(faces[k % 4]);
    g.SetTextAttrib(k / 4 % 2 ? 7 : 4);
    g.SetTextHeight(6 + k / 8 % 60);
    g.SetTextColor(colour());
    std::string t;
    for (int n = 1 + int(unit(rng) * 12); n-- > 0;) t += chars[size_t(unit(rng) * chars.size()) % chars.size()];
    EXPECT_TRUE(g.TextOut(x(rng), y(rng), t.c_str()));
  }
  return b.ToImage();
}

TEST(DrawingCaches, ThreadsDrawingAtOnceGiveThePicturesDrawnAlone) {
  // Two pairs of threads: the threads of a pair draw the same scenes (the
  // same fonts met at once), the pairs different ones.
  constexpr int kThreads = 4, kRounds = 3;
  const long before = imatext::PlainTextCount();
  std::vector<std::vector<QImage>> drawn(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t, &drawn] {
        for (int r = 0; r < kRounds; ++r) drawn[t].push_back(DrawScene(unsigned((t % 2) * 100 + r)));
      });
    for (std::thread& t : threads) t.join();
  }
  // The texts were measured from the shared advances.
  EXPECT_GT(imatext::PlainTextCount() - before, 0);
  const QImage blank = Bitmap(kWidth, kHeight).ToImage();
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < kRounds; ++r) {
      const QImage alone = DrawScene(unsigned((t % 2) * 100 + r));
      EXPECT_NE(alone, blank);
      EXPECT_TRUE(drawn[t][size_t(r)] == alone) << "thread " << t << " round " << r;
    }
}

}  // namespace
