// Markers drawn together give the picture of drawing them one by one, for
// every built-in shape, with sizes, turns, fractional positions, markers
// that meet and markers that do not, under a scaled and turned mapping
// (unturned markers in an unturned mapping at their centres rounded to whole
// pixels and their sizes to sixteenths of a pixel), under a clip region; a recorder still gets one record set per
// marker.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bitmap_fixture.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"

namespace {

struct Marks {
  std::vector<IMAPOINT> pts;
  std::vector<double> sizes, angles;
};

Marks RandomMarks(unsigned seed, int count, bool turned) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(-20, 420), y(-20, 320), size(0, 30), angle(-360, 360);
  Marks m;
  for (int i = 0; i < count; ++i) {
    m.pts.push_back({x(rng), y(rng)});
    // A few of no size and a few whole positions
    double s = i % 17 == 0 ? 0 : size(rng);
    if (i % 5 == 0) m.pts.back() = {std::round(m.pts.back().x), std::round(m.pts.back().y)};
    m.sizes.push_back(s);
    m.angles.push_back(turned && i % 3 ? angle(rng) : 0.0);
  }
  return m;
}

void Prepare(CGDC& g, int shape, bool turnedMapping) {
  g.SetMapMode(IMA_MM_ANISOTROPIC);
  g.SetWindowOrg(0, 0);
  g.SetWindowExt(400, 300);
  g.SetViewportOrg(0, 0);
  g.SetViewportExt(400, 300);
  if (turnedMapping) {
    g.PushCTM();
    g.RotateCTM(12.5, 200, 150);
  }
  g.SetMarker(-1 - shape);
  g.SetMarkerFace("");
  g.SetMarkerColors(RGB(200, 30, 30), RGB(0, 0, 120));
}

// The pixels where the two pictures differ.
int Differing(const Bitmap& a, const Bitmap& b, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST(MarkerRuns, TogetherAsOneByOne) {
  for (int shape = IMA_MK_SQUARE; shape < IMA_MK_COUNT; ++shape)
    for (int variant = 0; variant < 4; ++variant) {
      const bool turned = variant & 1, turnedMapping = variant & 2;
      // Sparse markers mostly stand apart; dense ones meet all the time.
      for (int count : {60, 600, 2000}) {
        const Marks m = RandomMarks(unsigned(shape * 31 + variant * 7 + count), count, turned);
        // The reference on a 24-bit picture, which the painter draws
        // marker by marker; copied pictures need a 32-bit one.
        Bitmap one(400, 300, 24), all(400, 300);
        Prepare(one.gdc, shape, turnedMapping);
        Prepare(all.gdc, shape, turnedMapping);
        // Copied pictures of unturned markers stand on whole pixels.
        const bool rounded = !turned && !turnedMapping;
        for (size_t i = 0; i < m.pts.size(); ++i) {
          // ... and are sized to sixteenths of a pixel.
          one.gdc.SetMarkerSize(rounded ? std::round(m.sizes[i] * 16) / 16 : m.sizes[i]);
          if (m.angles[i] != 0) {
            one.gdc.PushCTM();
            one.gdc.RotateCTM(m.angles[i], m.pts[i].x, m.pts[i].y);
          }
          const IMAPOINT at = rounded ? IMAPOINT{std::round(m.pts[i].x), std::round(m.pts[i].y)} : m.pts[i];
          one.gdc.DrawMarker(&at, 1);
          if (m.angles[i] != 0) one.gdc.PopCTM();
        }
        ASSERT_TRUE(all.gdc.DrawMarkers(m.pts.data(), m.sizes.data(), turned ? m.angles.data() : nullptr,
                                        int(m.pts.size())));
        EXPECT_EQ(Differing(one, all, 400, 300), 0)
            << "shape " << shape << " turned " << turned << " mapping " << turnedMapping << " count " << count;
      }
    }
}

// In a scaled mapping under a clip region of two rectangles and a clip
// rectangle of the context's own, markers of
// every shape (large ones too) land on the pixels of drawing them one by one
// at their device centres and sizes rounded, and nothing outside the clip
// changes.
TEST(MarkerRuns, UnturnedMarkersUnderAClipAndAScaledMapping) {
  for (int shape = IMA_MK_SQUARE; shape < IMA_MK_COUNT; ++shape) {
    Marks m = RandomMarks(unsigned(shape * 13 + 5), 400, false);
    for (IMAPOINT& q : m.pts) q = {q.x * 0.5, q.y * 0.5};
    for (double& z : m.sizes) z *= 0.5;
    Bitmap one(400, 300, 24), all(400, 300);
    for (Bitmap* b : {&one, &all}) {
      HRGN a = CreateRectRgn(20, 30, 180, 250), c = CreateRectRgn(150, 100, 390, 200);
      CombineRgn(a, a, c, RGN_OR);
      SelectClipRgn(b->dc(), a);
      DeleteObject(a);
      DeleteObject(c);
      b->gdc.SetMapMode(IMA_MM_ANISOTROPIC);
      b->gdc.SetWindowOrg(-10, -10);
      b->gdc.SetWindowExt(200, 150);
      b->gdc.SetViewportOrg(0, 0);
      b->gdc.SetViewportExt(400, 300);
      b->gdc.SetMarker(-1 - shape);
      b->gdc.SetMarkerFace("");
      b->gdc.SetMarkerColors(RGB(200, 30, 30), RGB(0, 0, 120));
      // The context's own clip: a rectangle on fractional pixels.
      const IMARECT r{0.3, 2.7, 187.2, 141.6};
      b->gdc.SetClipRect(&r);
    }
    std::vector<double> sizes = m.sizes;
    sizes[1] = 90;  // past the largest copied picture
    for (size_t i = 0; i < m.pts.size(); ++i) {
      // The device centre rounded, back in logical units.
      // (A scale of 2 gives whole device centres back exactly.)
      const double dx = std::round((m.pts[i].x + 10) * 2), dy = std::round((m.pts[i].y + 10) * 2);
      const IMAPOINT at{dx / 2 - 10, dy / 2 - 10};
      one.gdc.SetMarkerSize(std::round(sizes[i] * 2 * 16) / 16 / 2);
      one.gdc.DrawMarker(&at, 1);
    }
    ASSERT_TRUE(all.gdc.DrawMarkers(m.pts.data(), sizes.data(), nullptr, int(m.pts.size())));
    EXPECT_EQ(Differing(one, all, 400, 300), 0) << "shape " << shape;
    int outside = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const bool in = ((x >= 20 && x < 180 && y >= 30 && y < 250) || (x >= 150 && x < 390 && y >= 100 && y < 200)) &&
                        x >= 20 && x <= 395 && y >= 25 && y <= 304;
        outside += !in && all.At(x, y) != RGB(255, 255, 255);
      }
    EXPECT_EQ(outside, 0) << "shape " << shape;
  }
}

// Copied or not, the marker size is the last marker's after.
TEST(MarkerRuns, TheLastSizeStays) {
  Bitmap one(100, 100), all(100, 100);
  Prepare(one.gdc, IMA_MK_CIRCLE, false);
  Prepare(all.gdc, IMA_MK_CIRCLE, false);
  const IMAPOINT pts[2] = {{20, 20}, {70, 30}}, after{50, 70};
  const double sizes[2] = {4, 13};
  for (int i = 0; i < 2; ++i) {
    one.gdc.SetMarkerSize(sizes[i]);
    one.gdc.DrawMarker(&pts[i], 1);
  }
  one.gdc.DrawMarker(&after, 1);
  all.gdc.SetMarkerSize(30);
  ASSERT_TRUE(all.gdc.DrawMarkers(pts, sizes, nullptr, 2));
  all.gdc.DrawMarker(&after, 1);
  EXPECT_EQ(Differing(one, all, 100, 100), 0);
  EXPECT_NE(all.At(50, 70), RGB(255, 255, 255));
}

TEST(MarkerRuns, ARecorderTakesEachMarkerAsItsOwnCalls) {
  IMARECT frame{0, 0, 100, 100};
  CGDC rec;
  rec.SetHGDC(g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "markers"));
  ASSERT_NE(rec.GetHGDC(), nullptr);
  rec.SetMarker(-1 - IMA_MK_CIRCLE);
  const IMAPOINT pts[3] = {{10, 10}, {40, 10}, {70, 10}};
  const double sizes[3] = {5, 6, 7}, angles[3] = {0, 30, 0};
  ASSERT_TRUE(rec.DrawMarkers(pts, sizes, angles, 3));
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec.GetHGDC());
  g_imaFnTab.DeleteDevice(rec.DetachHGDC());
  ASSERT_NE(mf, nullptr);
  // The marker, three sizes and three markers, and the turned one's push,
  // turn and pop.
  EXPECT_EQ(GetEnhMetaFileRecordCount(mf), 1u + 3 + 3 + 3);
  DeleteEnhMetaFile(mf);
}

}  // namespace
