// The graticule's range: the rounding to nice lines, the limits of a
// document (the world fallback, a range without width, the clamps) and the
// defaults from map.set, also through turning a graticule layer on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "document/PlotLayer.h"
#include "document/tests/doc_test_support.h"
#include "graticule/Graticule.h"
#include "objects/DL_Curve.h"
#include "shell/DefaultSettings.h"

namespace {

// Each range gets a step that divides it into fewer than 22 parts: -180..180 takes 20, which makes
// 18 parts. The expected end lies one step past b, so 180 becomes 200 and 11 becomes 11.05. For
// 0..0.001 the end still shows a step of 0.00005, while the interval handed back is raised to
// 0.001.
TEST(NiceRange, RoundsOutwardToAStepOfFewerThan22Lines)
{
  struct Case {
    double a, b, start, end, interval;
  };
  const Case cases[] = {
      {-180, 180, -180, 200, 20},
      {10, 11, 10, 11.05, 0.05},
      {-90, 90, -90, 100, 10},
      {0, 100, 0, 105, 5},       // one step beyond b even on a multiple
      {0, 0.001, 0, 0.00105, 0.001},  // the interval never below 0.001
      {5, 5, 5, 5, 1},
      {30, 20, 30, 20.5, 0.5},   // reversed: from a's step to one past b's
  };
  for (const Case& c : cases) {
    double s = 0, e = 0, i = 0;
    NiceRange(c.a, c.b, &s, &e, &i);
    // Steps such as 0.05 have no exact binary form, so the results are compared within a
    // tolerance, and the message names the range that failed.
    EXPECT_NEAR(s, c.start, 1e-9) << c.a << ".." << c.b;
    EXPECT_NEAR(e, c.end, 1e-9) << c.a << ".." << c.b;
    EXPECT_NEAR(i, c.interval, 1e-12) << c.a << ".." << c.b;
  }
}

class GraticuleTest : public lxtest::DocFixture {
 protected:
  // The base class comes first because dir and doc are used right after it. Loading map.set for
  // each test matters because some tests change settings. The map frame covers the whole 10000 by
  // 8000 page, so mapRect maps straight onto the page edges.
  void SetUp() override
  {
    DocFixture::SetUp();
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    doc->SetPageSize(10000, 8000);
    const RECT& r = doc->GetPageRect();
    doc->m_mapFrame.pageMapRect = GRECT{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    RectSetEmpty(&doc->m_mapFrame.bounds);
  }
  // The hook is cleared before the base teardown, so a hook set during one test does not reach the
  // next one.
  void TearDown() override
  {
    SetGraticuleDefaultsHook(nullptr);
    DocFixture::TearDown();
  }
  // Gives the live record, not a copy, so tests both prepare it and read the results through this.
  GraticuleRecord& G() { return doc->m_mapFrame.graticule; }
};

TEST_F(GraticuleTest, APageThatConvertsNowhereGivesTheWorld)
{
  // an orthographic map far larger than the globe: no page point inverts
  doc->m_mapFrame.coordSystem.params.type = 7;
  doc->m_mapFrame.mapRect = GRECT{-1e9, 1e9, 1e9, -1e9};
  ComputeGraticuleLimits(&G());
  EXPECT_EQ(G().Lon.Start, -180);
  EXPECT_EQ(G().Lon.End, 180);  // 200, clamped
  EXPECT_EQ(G().Lon.Increment, 20);
  EXPECT_EQ(G().Lat.Start, -90);
  // Rounding -90..90 with a step of 10 ends at 100, as in the NiceRange case, and the clamp brings
  // it back to 90.
  EXPECT_EQ(G().Lat.End, 90);
  EXPECT_EQ(G().Lat.Increment, 10);
}

TEST_F(GraticuleTest, UnclampedTypesKeepTheRoundedWorld)
{
  doc->m_mapFrame.coordSystem.params.type = 14;  // not clamped in longitude
  doc->m_mapFrame.mapRect = GRECT{-1e12, 1e12, 1e12, -1e12};
  ComputeGraticuleLimits(&G());
  // The same world range as above, but the rounded 200 stays because this type is not clamped in
  // longitude. Latitude is still cut from 100 to 90.
  EXPECT_EQ(G().Lon.End, 200);
  EXPECT_EQ(G().Lat.End, 90);
}

TEST_F(GraticuleTest, ARangeWithoutWidthIsWidenedByOne)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  doc->SetPageSize(0, 8000);  // a page of no width
  const RECT& page = doc->GetPageRect();
  ASSERT_EQ(page.left, page.right);
  // The frame runs from -5000 to 5000 and holds map x from 0 to 20, so a page edge at 0 lands on x
  // = 10. Both page edges give 10, the range is widened to 10..11, and its step of 0.05 puts the
  // end at 11.05. Latitude 20..40 takes a step of 1 and ends at 41.
  doc->m_mapFrame.pageMapRect = GRECT{-5000, double(page.top), 5000, double(page.bottom)};
  doc->m_mapFrame.mapRect = GRECT{0, 40, 20, 20};
  ComputeGraticuleLimits(&G());
  EXPECT_NEAR(G().Lon.Start, 10, 1e-9);
  EXPECT_NEAR(G().Lon.End, 11.05, 1e-9);
  EXPECT_NEAR(G().Lon.Increment, 0.05, 1e-12);
  EXPECT_NEAR(G().Lat.Start, 20, 1e-9);
  EXPECT_NEAR(G().Lat.End, 41, 1e-9);
}

TEST_F(GraticuleTest, AProjectedMapTakesItsVerticesInLongitudeLatitude)
{
  doc->m_mapFrame.coordSystem.params.type = kProjMercator;
  doc->m_mapFrame.coordSystem.params.centralLat = 0;
  doc->m_mapFrame.coordSystem.params.centralLon = 0;
  // 1000 km a side about the origin
  doc->m_mapFrame.mapRect = GRECT{-5e5, 4e5, 5e5, -4e5};
  PlotLayer* layer = doc->m_layers.AddLayer(nullptr, true);
  auto* curve = new DL_Curve;
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
  const RECT& r = doc->GetPageRect();
  const double w = r.right - r.left, h = r.bottom - r.top;
  v[0] = {r.left + w / 4, r.top + h / 4};  // map (-2.5e5, 2e5)
  v[1] = {r.left + 3 * w / 4, r.top + 3 * h / 4};  // map (2.5e5, -2e5)
  curve->SetVertices(v, 2);
  layer->GetDisplayList()->AddObject(curve);
  GRECT e{};
  ASSERT_TRUE(ComputeMapVertexExtent(*doc, 3, nullptr, &e));
  // With the central meridian at 0, Mercator longitude is x divided by the earth radius, in
  // radians: 250000 / 6378137 is about 0.0392, or 2.2458 degrees.
  EXPECT_NEAR(e.left, -2.5e5 / 6378137 * 180 / M_PI, 1e-6);
  EXPECT_NEAR(e.right, 2.5e5 / 6378137 * 180 / M_PI, 1e-6);
  // In this extent top holds the southern latitude and bottom the northern one, the reverse of
  // mapRect above.
  EXPECT_LT(e.top, 0);
  EXPECT_GT(e.bottom, 0);
  ComputeGraticuleLimits(&G());
  EXPECT_NEAR(G().Lon.Start, -2.4, 1e-9);  // -2.2458..2.2458: 0.2 gives 22.5 steps, so 0.4
  // The last multiple of 0.4 not beyond 2.2458 is 2.0, and one step more gives 2.4.
  EXPECT_NEAR(G().Lon.End, 2.4, 1e-9);
  EXPECT_NEAR(G().Lon.Increment, 0.4, 1e-12);
}

TEST_F(GraticuleTest, DefaultsWithLatitudeShownRefreshOnlyTheLongitudeAxis)
{
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  ASSERT_TRUE(SetDefSetInt(DS_lonGratFreq, 7));
  ASSERT_TRUE(SetDefSetInt(DS_latGratFreq, 9));
  // Latitude is already shown, so its own values 2 and 5 must survive while longitude takes the 7
  // from the settings. The two settings differ, so a mix-up of the axes would show.
  G().Flags = GRAT_SHOW_LAT | GRAT_OVER_MAP;
  G().Lat.LabelFrequency = 2;
  G().Lat.Start = 5;
  ApplyGraticuleDefaults(&G());
  EXPECT_EQ(G().Lon.LabelFrequency, 7);
  EXPECT_EQ(G().Lat.LabelFrequency, 2);
  EXPECT_EQ(G().Lat.Start, 5);
  EXPECT_EQ(G().Flags, GRAT_SHOW_LAT | GRAT_OVER_MAP);
}

TEST_F(GraticuleTest, LongitudeLatitudeDocumentsEndWithUnitType3)
{
  struct Case {
    int projection;
    int setting;
    int expected;
  };
  // Projection 0 and kProjUnknown turn a setting of 5 into 3, but a setting of 2 is kept, and
  // Mercator keeps its 5.
  const Case cases[] = {{0, 5, 3}, {kProjUnknown, 5, 3}, {kProjUnknown, 2, 2}, {kProjMercator, 5, 5}};
  for (const Case& c : cases) {
    doc->m_mapFrame.coordSystem.params.type = c.projection;
    doc->m_mapFrame.mapRect = GRECT{-10, 10, 10, -10};
    ASSERT_TRUE(SetDefSetInt(DS_gratUnits, c.setting));
    G().Flags = GRAT_SHOW_LON;  // no range computation
    ApplyGraticuleDefaults(&G());
    EXPECT_EQ(G().GratUnitType, c.expected) << c.projection << " " << c.setting;
  }
}

TEST_F(GraticuleTest, AGraticuleShownNowhereIsTurnedOnWithTheFlagsOfMapSet)
{
  doc->m_mapFrame.coordSystem.params.type = 0;
  doc->m_mapFrame.mapRect = GRECT{-100, 45, -80, 25};
  ApplyGraticuleDefaults(&G());
  EXPECT_EQ(G().Flags, GRAT_SHOW_LON | GRAT_SHOW_LAT | GRAT_UNDER_MAP | GRAT_ON_ACTIVE_LAYER |
                           GRAT_BKFILL_UNDER_ALL | GRAT_FLIP_TEXT);
  EXPECT_EQ(G().Lon.Start, -100);
  // The 20 degrees from -100 to -80 take a step of 1, and the end goes one step past -80.
  EXPECT_EQ(G().Lon.End, -79);
  EXPECT_EQ(G().Lon.Increment, 1);
  ASSERT_TRUE(SetDefSetInt(DS_gratUnderMap, 0));
  ASSERT_TRUE(SetDefSetInt(DS_gratAuto, 1));
  // The flags are cleared again because a graticule that is already shown keeps its flags, and the
  // two changed settings would then have no effect.
  G().Flags = 0;
  ApplyGraticuleDefaults(&G());
  EXPECT_EQ(G().Flags & (GRAT_UNDER_MAP | GRAT_OVER_MAP | GRAT_AUTO_RANGE), GRAT_OVER_MAP | GRAT_AUTO_RANGE);
}

TEST_F(GraticuleTest, TurningAGraticuleLayerOnAppliesTheDefaults)
{
  InstallGraticule();
  doc->m_mapFrame.coordSystem.params.type = 0;
  doc->m_mapFrame.mapRect = GRECT{-100, 45, -80, 25};
  PlotLayer* layer = doc->m_layers.AddLayer(nullptr, true);
  layer->SetGraticuleLayer(true);
  EXPECT_TRUE(layer->IsGraticuleLayer());
  EXPECT_EQ(G().Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT), GRAT_SHOW_LON | GRAT_SHOW_LAT);
  // The start is the lower edge of mapRect, which shows that switching the layer on computed the
  // range as well as setting the flags.
  EXPECT_EQ(G().Lat.Start, 25);
  layer->SetGraticuleLayer(false);
  EXPECT_FALSE(G().Shown());
}

}  // namespace
