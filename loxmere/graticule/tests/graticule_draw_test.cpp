// The graticule's pieces and drawing: limited lines keep all their ticks, a
// last line at End, the breaks and fine steps of an azimuthal world, no
// duplicate ticks where the 180 degree meridian meets the -180 one, and the
// measuring pass that draws nothing but covers everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "afx/Wnd.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "graticule/Graticule.h"
#include "graticule/GraticuleDraw.h"
#include "shell/DefaultSettings.h"
#include "view/DrawingContexts.h"

namespace {

class GraticuleDrawTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    doc->SetPageSize(10000, 8000);
    const RECT& r = doc->GetPageRect();
    doc->m_mapFrame.pageMapRect = GRECT{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    InitGraticuleRecord(&G());
  }
  GraticuleRecord& G() { return doc->m_mapFrame.graticule; }
  void Axis(GraticuleAxis* a, double start, double end, double inc, WORD flags)
  {
    a->Start = start;
    a->End = end;
    a->Increment = inc;
    a->Flags = flags;
  }
  void Count(int parts, int* lines, int* ticks)
  {
    std::vector<GraticulePiece> pieces;
    ASSERT_TRUE(BuildGraticulePieces(*doc, G(), parts, &pieces));
    *lines = *ticks = 0;
    for (const auto& p : pieces)
      if (!p.label)
        (p.tick ? *ticks : *lines) += p.fill ? 0 : 1;
  }
  void World(int type)
  {
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = type;
    doc->m_mapFrame.coordSystem.params.centralLon = -100;
    doc->m_mapFrame.coordSystem.params.latOf1stPt = 40;
    doc->m_mapFrame.mapRect = GRECT{-2.1e7, 2.1e7, 2.1e7, -2.1e7};
    G().GratUnitType = 3;
    G().Flags = GRAT_SHOW_LON;
    Axis(&G().Lon, -180, 180, 20, GRAX_START_TICKS | GRAX_END_TICKS);
    Axis(&G().Lat, -90, 90, 10, 0);
  }
};

TEST_F(GraticuleDrawTest, LimitedLongitudesDrawTwoLinesAndFiveSetsOfTicks)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->m_mapFrame.mapRect = GRECT{0, 50, 50, 0};
  G().Flags = GRAT_SHOW_LON | GRAT_LIMIT_LON;
  Axis(&G().Lon, 0, 40, 10, GRAX_START_TICKS | GRAX_END_TICKS);
  Axis(&G().Lat, 0, 40, 10, 0);
  int lines = 0, ticks = 0;
  Count(GRAT_PART_LINES, &lines, &ticks);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(ticks, 10);
  // a start tick points south of the line's start by the offset
  std::vector<GraticulePiece> pieces;
  BuildGraticulePieces(*doc, G(), GRAT_PART_LINES, &pieces);
  const GraticulePiece& tick = pieces[1];
  ASSERT_TRUE(tick.tick);
  EXPECT_NEAR(tick.points[1].x, tick.points[0].x, 1e-9);
  EXPECT_NEAR(tick.points[1].y - tick.points[0].y, g_logPerInch * 50 / 1000.0, 1e-6);  // y grows downwards
}

TEST_F(GraticuleDrawTest, AnIncrementThatDoesNotDivideTheRangeEndsWithALineAtEnd)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->m_mapFrame.mapRect = GRECT{0, 50, 50, 0};
  G().Flags = GRAT_SHOW_LON;
  Axis(&G().Lon, 0, 25, 10, 0);
  Axis(&G().Lat, 0, 40, 10, 0);
  std::vector<GraticulePiece> pieces;
  ASSERT_TRUE(BuildGraticulePieces(*doc, G(), GRAT_PART_LINES, &pieces));
  ASSERT_EQ(pieces.size(), 4u);
  GPOINT end{25, 0};
  MapToPage(*doc, &end, &end, 1);
  EXPECT_NEAR(pieces.back().points[0].x, end.x, 1e-9);
}

TEST_F(GraticuleDrawTest, AzimuthalWorldMeridiansBreakAtTheAntipodeAndStepFinelyNearTheOppositeMeridian)
{
  World(kProjAzimuthalEquidistant);
  std::vector<GPOINT> pts;
  int k = 0;
  GraticuleMeridianPoints(*doc, G(), -100, 0.6, &pts, &k);
  ASSERT_GT(k, 1);
  ASSERT_LT(k, static_cast<int>(pts.size()) - 1);
  GPOINT below{-100, -40.0001}, above{-100, -39.9999};
  CoordUnitsToMap(*doc, 3, &below, 1, false);
  MapToPage(*doc, &below, &below, 1);
  CoordUnitsToMap(*doc, 3, &above, 1, false);
  MapToPage(*doc, &above, &above, 1);
  EXPECT_NEAR(pts[k - 1].x, below.x, 1e-6);
  EXPECT_NEAR(pts[k - 1].y, below.y, 1e-6);
  EXPECT_NEAR(pts[k].x, above.x, 1e-6);
  EXPECT_NEAR(pts[k].y, above.y, 1e-6);
  // 5 degrees from the opposite meridian: 0.1 degree steps over 180 degrees
  GraticuleMeridianPoints(*doc, G(), 75, 0.6, &pts, &k);
  EXPECT_GT(pts.size(), 1790u);
  // far from it the step given stays
  GraticuleMeridianPoints(*doc, G(), -60, 0.6, &pts, &k);
  EXPECT_LT(pts.size(), 310u);
}

// Lines drawn on a device project only the points they need: each is made
// of points of the densely stepped line, keeps its ends, their neighbours
// and its break, and every dense point lies within a pixel of it.
TEST_F(GraticuleDrawTest, LinesOnADeviceKeepFewerPointsAndStayWithinAPixelOfTheDenseOnes)
{
  World(kProjAzimuthalEquidistant);
  Axis(&G().Lon, -180, 180, 1, GRAX_START_TICKS | GRAX_END_TICKS);
  Axis(&G().Lat, -90, 90, 1, 0);
  // the page 2000 pixels across
  const RECT& page = doc->GetPageRect();
  const double pixel = (page.right - page.left) / 2000.0, tolerance = pixel / 2;
  struct Line {
    bool meridian;
    double value, step;
  };
  const Line lines[] = {
      {true, -100, 0.6},   // through the centre, broken at the antipode
      {true, 75, 0.6},     // 5 degrees from the opposite meridian: fine steps
      {true, 80, 0.6},     // the one that meets the antipode
      {true, -60, 0.6},    // curved
      {true, 0, 0.2},      // finely stepped
      {false, 0, 0.6},     // the equator, broken at the opposite meridian
      {false, -40, 0.6},   // the antipode's parallel
      {false, -39, 0.6},   // next to it
      {false, 85, 0.6},    // a small circle about the pole
      {false, -89, 0.6},   // about the other pole, near the map's rim
  };
  size_t dense = 0, kept = 0;
  for (const Line& l : lines) {
    SCOPED_TRACE((l.meridian ? "meridian " : "parallel ") + std::to_string(l.value));
    std::vector<GPOINT> all, few;
    int kAll = 0, kFew = 0;
    if (l.meridian) {
      GraticuleMeridianPoints(*doc, G(), l.value, l.step, &all, &kAll);
      GraticuleMeridianPoints(*doc, G(), l.value, l.step, &few, &kFew, tolerance);
    } else {
      GraticuleParallelPoints(*doc, G(), l.value, l.step, &all, &kAll);
      GraticuleParallelPoints(*doc, G(), l.value, l.step, &few, &kFew, tolerance);
    }
    ASSERT_GE(all.size(), 4u);
    dense += all.size();
    kept += few.size();
    ASSERT_GE(few.size(), 4u);
    EXPECT_LE(few.size(), all.size());
    // the kept points are dense points in their order; where each falls
    std::vector<size_t> at;
    size_t j = 0;
    for (const GPOINT& p : few) {
      while (j < all.size() && !(all[j].x == p.x && all[j].y == p.y))
        ++j;
      ASSERT_LT(j, all.size()) << "a point that is not on the dense line";
      at.push_back(j++);
    }
    EXPECT_EQ(at[0], 0u);
    EXPECT_EQ(at[1], 1u);
    EXPECT_EQ(at[at.size() - 2], all.size() - 2);
    EXPECT_EQ(at.back(), all.size() - 1);
    // the break falls between the same points
    if (kAll > 0) {
      ASSERT_GT(kFew, 0);
      EXPECT_EQ(at[kFew - 1], static_cast<size_t>(kAll - 1));
      EXPECT_EQ(at[kFew], static_cast<size_t>(kAll));
    } else {
      EXPECT_EQ(kFew, 0);
    }
    // every dense point within a pixel of the kept piece it belongs to
    for (size_t i = 0; i < all.size(); ++i) {
      const bool second = kAll > 0 && i >= static_cast<size_t>(kAll);
      const size_t from = second ? kFew : 0, to = second || kAll == 0 ? few.size() : kFew;
      double best = 1e300;
      for (size_t k = from; k + 1 < to; ++k) {
        const GPOINT a = few[k], b = few[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((all[i].x - a.x) * dx + (all[i].y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(all[i].x - a.x - t * dx, all[i].y - a.y - t * dy));
      }
      ASSERT_LE(best, pixel) << "dense point " << i << " of " << all.size();
    }
  }
  // most points are left out
  EXPECT_LT(kept * 3, dense);
}

TEST_F(GraticuleDrawTest, TheMeridianAt180AddsNoTicksWhereItMeetsTheOneAtMinus180)
{
  World(kProjAzimuthalEquidistant);
  int lines = 0, ticks = 0;
  Count(GRAT_PART_LINES, &lines, &ticks);
  EXPECT_EQ(ticks, 18 * 2);
  G().Lon.Start = -160;  // no -180 meridian: the 180 one keeps its ticks
  Count(GRAT_PART_LINES, &lines, &ticks);
  EXPECT_EQ(ticks, 18 * 2);
  EXPECT_EQ(lines % 2, 0);
}

TEST_F(GraticuleDrawTest, MeasuringDrawsNothingButCoversWhatDrawingDraws)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->m_mapFrame.mapRect = GRECT{0, 50, 50, 0};
  G().Flags = GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_SHOW_BKFILL;
  Axis(&G().Lon, 10, 40, 10, GRAX_START_TICKS);
  Axis(&G().Lat, 10, 40, 10, GRAX_END_TICKS);
  const RECT page = doc->GetPageRect();
  const int w = 200, h = 160;
  CDibGDC dc(w, h, 32);
  lxtest::ShowExtent(dc, page, w, h);
  ASSERT_TRUE(DrawGraticule(doc.get(), &dc, &page, true, 3));
  const RECT measured = G().DrawnExtent;
  int dark = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      dark += (dc.GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255);
  EXPECT_EQ(dark, 0);
  // the fill spans 10..40; the longitudes' start ticks stick out south, the
  // latitudes' end ticks east
  GPOINT corners[2] = {{10, 40}, {40, 10}};
  MapToPage(*doc, corners, corners, 2);
  EXPECT_EQ(measured.left, static_cast<LONG>(std::floor(corners[0].x)));
  EXPECT_EQ(measured.top, static_cast<LONG>(std::floor(corners[0].y)));
  EXPECT_GT(measured.right, corners[1].x + 1);
  EXPECT_GT(measured.bottom, corners[1].y + 1);
  ASSERT_TRUE(DrawGraticule(doc.get(), &dc, &page, false, 3));
  EXPECT_EQ(G().DrawnExtent.left, measured.left);
  EXPECT_EQ(G().DrawnExtent.bottom, measured.bottom);
  EXPECT_EQ(G().DrawnExtent.right, measured.right);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      dark += (dc.GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255);
  EXPECT_GT(dark, 0);
}

TEST_F(GraticuleDrawTest, LabelsGoAtTheTickEndsOfEveryNthLine)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->m_mapFrame.mapRect = GRECT{0, 50, 50, 0};
  G().Flags = GRAT_SHOW_LON | GRAT_LIMIT_LON;
  Axis(&G().Lon, 0, 40, 10, GRAX_START_TICKS | GRAX_END_TICKS | GRAX_START_LABELS | GRAX_END_LABELS);
  Axis(&G().Lat, 0, 40, 10, 0);
  std::vector<GraticulePiece> pieces;
  ASSERT_TRUE(BuildGraticulePieces(*doc, G(), GRAT_PART_LINES, &pieces));
  int labels = 0;
  const GraticulePiece* lastTick = nullptr;
  for (const auto& p : pieces) {
    if (p.tick)
      lastTick = &p;
    if (!p.label)
      continue;
    ++labels;
    ASSERT_NE(lastTick, nullptr);
    // at the tick's outer end, right-aligned at the start, left at the end
    EXPECT_NEAR(p.anchor.x, lastTick->points[1].x, 1e-9);
    EXPECT_NEAR(p.anchor.y, lastTick->points[1].y, 1e-9);
    const bool start = p.anchor.y > lastTick->points[0].y - 1e-9 && p.anchor.y >= lastTick->points[0].y;
    EXPECT_EQ(p.align, start ? 2 : 0);
    EXPECT_EQ(start ? p.text.back() : p.text.front(), ' ') << p.text;
  }
  EXPECT_EQ(labels, 10);
  G().Lon.LabelFrequency = 2;
  BuildGraticulePieces(*doc, G(), GRAT_PART_LINES, &pieces);
  labels = 0;
  for (const auto& p : pieces)
    labels += p.label;
  EXPECT_EQ(labels, 6);  // lines 0, 2 and 4
}

TEST(GraticuleLabels, LeftwardTextIsTurnedUprightWhenAsked)
{
  double h = 0, g = 0;
  int align = 2;
  ASSERT_TRUE(GraticuleLabelTurn({-3, 0}, false, &h, &g, &align));
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(g, -1);
  EXPECT_EQ(align, 2);
  ASSERT_TRUE(GraticuleLabelTurn({-3, 0}, true, &h, &g, &align));
  EXPECT_DOUBLE_EQ(g, 1);
  EXPECT_EQ(align, 0);
  // a line running up the page: the text reads upwards, as drawn
  ASSERT_TRUE(GraticuleLabelTurn({0, -5}, true, &h, &g, &align));
  EXPECT_DOUBLE_EQ(h, 1);
  EXPECT_DOUBLE_EQ(g, 0);
  EXPECT_EQ(align, 0);
  EXPECT_FALSE(GraticuleLabelTurn({0, 0}, true, &h, &g, &align));
}

TEST_F(GraticuleDrawTest, AMeridiansLabelReadsAlongTheMeridian)
{
  AfxEnsureWindowSystem();
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->m_mapFrame.mapRect = GRECT{0, 50, 50, 0};
  G().Flags = GRAT_SHOW_LON;
  Axis(&G().Lon, 25, 25, 10, GRAX_START_LABELS);
  Axis(&G().Lat, 20, 40, 10, 0);
  G().Lon.LabelOffset = 300;
  G().Lon.LabelFont.height = 24;
  G().Lon.Line.style = vkc::LS_INVISIBLE;
  const RECT page = doc->GetPageRect();
  const int w = 400, h = 320;
  CDibGDC dc(w, h, 32);
  lxtest::ShowExtent(dc, page, w, h);
  ASSERT_TRUE(DrawGraticule(doc.get(), &dc, &page, false, GRAT_PART_LINES));
  int l = w, r = -1, t = h, b = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((dc.GetDibPixel(x, y) & 0xFFFFFF) != RGB(255, 255, 255)) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  ASSERT_GE(r, 0) << "no label drawn";
  EXPECT_GT(b - t, r - l);  // taller than wide: the text runs up the page
  // and it lies south of the line's start
  GPOINT south{25, 20};
  MapToPage(*doc, &south, &south, 1);
  EXPECT_GT(t, (south.y - page.top) * h / (page.bottom - page.top));
}

}  // namespace

namespace {

// The projected lines are kept for redrawing: the same graticule over the
// same map gives the same points, a change of the projection, the map's
// place or the ranges gives the new ones (the lines spread over threads
// give what one thread gives).
TEST_F(GraticuleDrawTest, ARedrawingReusesTheLinesOnlyWhileNothingTheyDependOnChanged)
{
  World(kProjAzimuthalEquidistant);
  G().Lon.Increment = 1;  // many lines: they are projected on several threads
  const auto lines = [&] {
    std::vector<GraticulePiece> pieces;
    EXPECT_TRUE(BuildGraticulePieces(*doc, G(), GRAT_PART_LINES, &pieces));
    std::vector<std::vector<GPOINT>> out;
    for (const auto& p : pieces)
      if (!p.tick && !p.label)
        out.push_back(p.points);
    return out;
  };
  const auto first = lines();
  ASSERT_GT(first.size(), 300u);
  // one line by itself, on this thread
  std::vector<GPOINT> alone;
  int k = 0;
  GraticuleMeridianPoints(*doc, G(), -60, 180.0 / 50, &alone, &k);
  ASSERT_GT(k, 1);  // broken at the antipode: the first piece ends there
  bool found = false;
  for (const auto& l : first) {
    if (static_cast<int>(l.size()) != k)
      continue;
    bool equal = true;
    for (int i = 0; i < k; ++i)
      equal = equal && l[i].x == alone[i].x && l[i].y == alone[i].y;
    found = found || equal;
  }
  EXPECT_TRUE(found);
  const auto same = [](const std::vector<std::vector<GPOINT>>& a, const std::vector<std::vector<GPOINT>>& b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].size() != b[i].size())
        return false;
      for (size_t j = 0; j < a[i].size(); ++j)
        if (a[i][j].x != b[i][j].x || a[i][j].y != b[i][j].y)
          return false;
    }
    return true;
  };
  EXPECT_TRUE(same(lines(), first));
  doc->m_mapFrame.coordSystem.params.centralLon = -90;
  const auto turned = lines();
  EXPECT_FALSE(same(turned, first));
  doc->m_mapFrame.coordSystem.params.centralLon = -100;
  EXPECT_TRUE(same(lines(), first));
  doc->m_mapFrame.mapRect = GRECT{-2.2e7, 2.2e7, 2.2e7, -2.2e7};
  EXPECT_FALSE(same(lines(), first));
  doc->m_mapFrame.mapRect = GRECT{-2.1e7, 2.1e7, 2.1e7, -2.1e7};
  G().Lat.End = 80;
  EXPECT_FALSE(same(lines(), first));
}

}  // namespace
