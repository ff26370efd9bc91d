// Fills left out because they set no pixel: the rule checked against the
// raster painter itself, and the context drawing such a fill.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/RasterFill.h"

namespace {

// Whether the raster painter, without antialiasing, sets a pixel filling
// the polygon.
bool PainterSetsAPixel(const std::vector<QPointF>& poly) {
  QImage img(12, 12, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(poly.data(), static_cast<int>(poly.size()), Qt::OddEvenFill);
  }
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

TEST(RasterFill, AFillSaidToSetNoPixelSetsNoneOnThePainter) {
  // small polygons at random places, their corners often on halves and
  // sixty-fourths of a pixel, where the rasteriser rounds
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> at(2.0, 9.0), size(0.0, 1.3), unit(0.0, 1.0);
  int skipped = 0, tried = 0;
  for (int i = 0; i < 60000; ++i) {
    const double x = at(rng), y = at(rng), w = size(rng), h = size(rng);
    const int n = 3 + static_cast<int>(unit(rng) * 5);
    std::vector<QPointF> poly;
    for (int k = 0; k < n; ++k) {
      double px = x + unit(rng) * w, py = y + unit(rng) * h;
      const double snap = unit(rng);
      if (snap < 0.25) {
        px = std::round(px * 2) / 2;
        py = std::round(py * 2) / 2;
      } else if (snap < 0.5) {
        px = std::round(px * 64) / 64;
        py = std::round(py * 64) / 64;
      }
      poly.push_back(QPointF(px, py));
    }
    ++tried;
    if (!ima::FillSetsNoPixel(poly.data(), n)) continue;
    ++skipped;
    ASSERT_FALSE(PainterSetsAPixel(poly)) << "polygon " << i;
  }
  // the rule is not empty: most fills of shapes this small are left out
  EXPECT_GT(skipped, tried / 3);
}

TEST(RasterFill, BoundsHoldingAPixelCentreOnBothAxesMayFill) {
  struct Case {
    double x0, y0, x1, y1;
    bool none;
  } cases[] = {
      {10.1, 10.1, 10.4, 10.4, true},    // between two centres on both axes
      {10.1, 10.1, 10.4, 12.0, true},    // tall but between centres across
      {10.3, 10.3, 10.7, 10.7, false},   // around the centre (10.5, 10.5)
      {10.0, 10.0, 10.5, 10.5, false},   // touching the centre
      {10.0, 10.0, 10.44, 10.44, false}, // within the margin of it
      {10.57, 3.0, 11.43, 9.0, true},    // just clear of both centres
      {5.0, 5.0, 6.0, 6.0, false},       // a whole pixel always holds one
  };
  for (const Case& c : cases) {
    const QPointF poly[4] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
    EXPECT_EQ(ima::FillSetsNoPixel(poly, 4), c.none) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
  const QPointF bad[3] = {{0, 0}, {std::nan(""), 1}, {1, 1}};
  EXPECT_FALSE(ima::FillSetsNoPixel(bad, 3));
  EXPECT_FALSE(ima::FillSetsNoPixel(nullptr, 0));
}

TEST(RasterFill, TheContextDrawsTheOutlineOfAShapeWhoseFillSetsNoPixel) {
  Bitmap b(20, 20);
  b.gdc.SetFillStyle(IMA_FS_SOLID);
  b.gdc.SetFillColor(RGB(200, 0, 0));
  // a sliver with no pixel centre inside across: nothing without a line
  b.gdc.SetLineStyle(IMA_LS_NULL);
  IMAPOINT sliver[4] = {{5.1, 3.0}, {5.4, 3.0}, {5.4, 12.0}, {5.1, 12.0}};
  ASSERT_TRUE(b.gdc.Polygon(sliver, 4));
  for (int y = 0; y < 20; ++y) EXPECT_EQ(b.CountRow(y, RGB(255, 255, 255)), 20) << y;
  // with a line its outline still shows, and no pixel of the fill
  b.gdc.SetLineStyle(IMA_LS_SOLID);
  b.gdc.SetLineColor(RGB(0, 0, 0));
  ASSERT_TRUE(b.gdc.Polygon(sliver, 4));
  EXPECT_GE(b.CountColumn(5, RGB(0, 0, 0)), 8);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(b.CountRow(y, RGB(200, 0, 0)), 0) << y;
  // a fill around a pixel centre fills it
  IMAPOINT small[4] = {{12.2, 12.2}, {12.8, 12.2}, {12.8, 12.8}, {12.2, 12.8}};
  b.gdc.SetLineStyle(IMA_LS_NULL);
  ASSERT_TRUE(b.gdc.Polygon(small, 4));
  EXPECT_EQ(b.At(12, 12), RGB(200, 0, 0));

}
}  // namespace
