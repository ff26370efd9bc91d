// Markers drawn together give the picture of drawing them one by one, for
// every built-in shape, with sizes, turns, fractional positions, markers
// that meet and markers that do not, under a scaled and turned mapping; a
// recorder still gets one record set per marker.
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
        Bitmap one(400, 300), all(400, 300);
        Prepare(one.gdc, shape, turnedMapping);
        Prepare(all.gdc, shape, turnedMapping);
        for (size_t i = 0; i < m.pts.size(); ++i) {
          one.gdc.SetMarkerSize(m.sizes[i]);
          if (m.angles[i] != 0) {
            one.gdc.PushCTM();
            one.gdc.RotateCTM(m.angles[i], m.pts[i].x, m.pts[i].y);
          }
          one.gdc.DrawMarker(&m.pts[i], 1);
          if (m.angles[i] != 0) one.gdc.PopCTM();
        }
        ASSERT_TRUE(all.gdc.DrawMarkers(m.pts.data(), m.sizes.data(), turned ? m.angles.data() : nullptr,
                                        int(m.pts.size())));
        EXPECT_EQ(Differing(one, all, 400, 300), 0)
            << "shape " << shape << " turned " << turned << " mapping " << turnedMapping << " count " << count;
      }
    }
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
