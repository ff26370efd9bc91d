// Per-type defaults from the settings table and from map limits.
#include <gtest/gtest.h>

#include "base/Rect.h"
#include "projection/ProjectionDefaults.h"
#include "shell/DefaultSettings.h"
#include "shell/tests/message_test_support.h"

namespace {

// Checks where projection parameters get their starting values: from stored settings, from
// built-in fallbacks when a setting is missing or unusable, and from the edges of a map. The tests
// share one global table, g_defaultSettings, so the fixture resets it before and after each test.
// Values enter through SetDefSetText or SaveProjectionDefaults and come back through
// LoadProjectionDefaults or InitPerTypeParams. The map-limits test puts nothing in the table and
// calls ComputeFromMapLimits directly.
class ProjectionDefaults : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    Reset();
  }
  void TearDown() override
  {
    Reset();
    MessageFixture::TearDown();
  }
  static void Reset()
  {
    FreeDefaultSettings();
    for (int i = 0; i < DS_COUNT; ++i)
      g_defaultSettings[i].flags = DSMARK_RUN;
  }
};

}  // namespace

TEST_F(ProjectionDefaults, AnEmptyTableGivesTheBracketedDefaults)
{
  ProjectionParams all[kProjectionTypeCount];
  InitPerTypeParams(all);
  struct Case {
    int type;
    double centralLon, centralLat, lat1, lat2, csf;
  } cases[] = {
      {2, -95.5, 21.8958, 29.5, 45.5, 1},
      {5, -95.5, 21.8958, 29.5, 45.5, 1},
      {26, -95.5, 21.8958, 29.5, 45.5, 1},
      {6, -90, 90, 0, 0, 1},
      {1, 0, 40, 0, 0, 1},
      {13, -100, 0, 36, 0, 1},
      {28, -100, 0, 40, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ProjectionParams& p = all[c.type];
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.centralLon, c.centralLon);
    EXPECT_EQ(p.centralLat, c.centralLat);
    EXPECT_EQ(p.latOf1stPt, c.lat1);
    EXPECT_EQ(p.latOf2ndPt, c.lat2);
    EXPECT_EQ(p.centralScaleFactor, c.csf);
    EXPECT_EQ(p.falseEasting, 0);
    EXPECT_EQ(p.falseNorthing, 0);
    EXPECT_EQ(p.scale, 1);
    EXPECT_EQ(p.ellipsoid, 47);
  }
  const ProjectionParams& ho = all[12];
  EXPECT_EQ(ho.lonOf1stPt, -122.3);
  EXPECT_EQ(ho.lonOf2ndPt, -80.2);
  EXPECT_EQ(ho.azimuthDegrees, -25);
  EXPECT_EQ(ho.useAzimuthalForm, 1);
  EXPECT_EQ(ho.cartesianCoord, 1);
  EXPECT_EQ(ho.applyOffset, 0);
  EXPECT_EQ(all[25].lonOf2ndPt, -90);
  EXPECT_EQ(all[25].latOf1stPt, 45);
  // Missing settings must fall back silently, without a message to the user.
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ProjectionDefaults, UnusableSettingsGiveTheDefault)
{
  // Range and syntax failures give the default: latitude 95, longitude -181, scale 0, central
  // scale factor -1 and the word "west". The rows with -33.5, 2.5 and -1e7 show that a usable
  // value, negative ones included, does get through.
  struct Case {
    int index;
    const char* value;
    int type;
    double ProjectionParams::*field;
    double want;
  } cases[] = {
      {DS_alOrgLat, "95", 2, &ProjectionParams::centralLat, 21.8958},
      {DS_alOrgLat, "-33.5", 2, &ProjectionParams::centralLat, -33.5},
      {DS_meScale, "0", 1, &ProjectionParams::scale, 1},
      {DS_meScale, "2.5", 1, &ProjectionParams::scale, 2.5},
      {DS_alOrgLon, "west", 2, &ProjectionParams::centralLon, -95.5},
      {DS_alOrgLon, "-181", 2, &ProjectionParams::centralLon, -95.5},
      {DS_alFalseEasting, "-1e7", 2, &ProjectionParams::falseEasting, -1e7},
      {DS_psCentralScaleFactor, "-1", 6, &ProjectionParams::centralScaleFactor, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Several rows write the same setting, so each starts from a reset table.
    Reset();
    ASSERT_TRUE(SetDefSetText(c.index, c.value));
    ProjectionParams p;
    p.type = c.type;
    LoadProjectionDefaults(&p, c.type);
    EXPECT_EQ(p.*c.field, c.want);
  }
}

TEST_F(ProjectionDefaults, ObliqueMercatorPointsRoundTripUnderTheirStoredKeys)
{
  ProjectionParams p;
  p.type = 25;
  p.lonOf1stPt = 10;
  p.latOf1stPt = 20;
  p.lonOf2ndPt = 30;
  p.latOf2ndPt = 40;
  p.centralScaleFactor = 0.5;
  p.scale = 2;
  SaveProjectionDefaults(p, 25);
  // The keys do not pair with the fields as their names suggest: DS_omLatPoint1 holds lonOf2ndPt
  // (30) and DS_omLonPoint2 holds latOf1stPt (20). Save and load must keep the same pairing, or
  // existing settings would load with swapped coordinates.
  EXPECT_STREQ(GetDefSetValue(DS_omLonPoint1), "10");
  EXPECT_STREQ(GetDefSetValue(DS_omLatPoint1), "30");
  EXPECT_STREQ(GetDefSetValue(DS_omLonPoint2), "20");
  EXPECT_STREQ(GetDefSetValue(DS_omLatPoint2), "40");
  EXPECT_STREQ(GetDefSetValue(DS_omScale), "2");
  ProjectionParams back;
  LoadProjectionDefaults(&back, 25);
  EXPECT_EQ(back.lonOf1stPt, 10);
  EXPECT_EQ(back.latOf1stPt, 20);
  EXPECT_EQ(back.lonOf2ndPt, 30);
  EXPECT_EQ(back.latOf2ndPt, 40);
  EXPECT_EQ(back.centralScaleFactor, 0.5);
  EXPECT_EQ(back.scale, 2);
}

TEST_F(ProjectionDefaults, HotineFlagsAreIntegersAndSomeTypesWriteNothing)
{
  ProjectionParams p;
  p.useAzimuthalForm = 0;
  p.cartesianCoord = 1;
  p.applyOffset = 1;
  SaveProjectionDefaults(p, 12);
  EXPECT_STREQ(GetDefSetValue(DS_hoUseAzimuthalForm), "0");
  EXPECT_STREQ(GetDefSetValue(DS_hoApplyOffset), "1");
  // A stored flag other than 0 or 1 must not reach the record as it stands; 7 loads as 1.
  ASSERT_TRUE(SetDefSetText(DS_hoCartesianCoord, "7"));
  ProjectionParams back;
  LoadProjectionDefaults(&back, 12);
  EXPECT_EQ(back.cartesianCoord, 1);
  EXPECT_EQ(back.useAzimuthalForm, 0);
  // Clears what the type 12 save left behind, which the scan for null values below would otherwise
  // find.
  Reset();
  for (int type : {0, 4, 9, 10}) {
    SaveProjectionDefaults(p, type);
    for (int i = 0; i < DS_COUNT; ++i)
      ASSERT_EQ(GetDefSetValue(i), nullptr) << type << " " << i;
  }
}

TEST_F(ProjectionDefaults, ComputedFromMapLimits)
{
  // The centre is (10, 55) and the height 30. Type 2 sets its parallels a sixth of the height
  // inside the edges: 40 + 5 and 70 - 5. The two-point form of type 12 moves a quarter inwards: 55
  // ± 7.5 and -10 + 10, 30 - 10. Type 25 takes the east and west edges as longitudes, with
  // latitudes 2% of the height from the centre: 55 ± 0.6.
  GRECT limits{-10, 70, 30, 40};  // west, north, east, south (y up)
  struct Case {
    int type;
    bool azimuthal;
    double centralLon, centralLat, lat1, lat2, lon1, lon2;
  } cases[] = {
      {2, false, 10, 55, 45, 65, 0, 0},
      {1, false, 10, 55, 0, 0, 0, 0},
      {3, false, 10, 0, 0, 0, 0, 0},
      {20, false, 10, 0, 55, 0, 0, 0},
      {12, true, 0, 55, 0, 0, 10, 0},
      {12, false, 0, 0, 62.5, 47.5, 0, 20},
      {25, false, 0, 0, 55.6, 54.4, 30, -10},
      {14, false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ProjectionParams p;
    p.centralLat = 0;
    // Must be set before the call, because type 12 uses it to choose between centre and two-point
    // results.
    p.useAzimuthalForm = c.azimuthal;
    ComputeFromMapLimits(&p, c.type, limits);
    EXPECT_DOUBLE_EQ(p.centralLon, c.centralLon);
    EXPECT_DOUBLE_EQ(p.centralLat, c.centralLat);
    EXPECT_DOUBLE_EQ(p.latOf1stPt, c.lat1);
    EXPECT_DOUBLE_EQ(p.latOf2ndPt, c.lat2);
    EXPECT_DOUBLE_EQ(p.lonOf1stPt, c.lon1);
    EXPECT_DOUBLE_EQ(p.lonOf2ndPt, c.lon2);
  }
}
