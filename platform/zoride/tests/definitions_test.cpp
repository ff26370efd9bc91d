// Projection records from the descriptions in .prj files (well-known text
// written out by hand in the form those files use), PROJ strings and EPSG
// codes.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstring>
#include <string>

#include "zoride/zoride.h"

using namespace ZORide;

namespace {

const char* kUtm15N =
    "PROJCS[\"WGS_1984_UTM_Zone_15N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",-93.0],PARAMETER[\"Scale_Factor\",0.9996],"
    "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

const char* kAlbersNad83 =
    "PROJCS[\"USA_Contiguous_Albers_Equal_Area_Conic\",GEOGCS[\"GCS_North_American_1983\","
    "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Albers\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",-96.0],PARAMETER[\"Standard_Parallel_1\",29.5],"
    "PARAMETER[\"Standard_Parallel_2\",45.5],PARAMETER[\"Latitude_Of_Origin\",37.5],UNIT[\"Meter\",1.0]]";

// Lambert conformal conic in US survey feet on NAD27 (Kansas North).
const char* kLccFeetNad27 =
    "PROJCS[\"NAD_1927_StatePlane_Kansas_North_FIPS_1501\",GEOGCS[\"GCS_North_American_1927\","
    "DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",2000000.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-98.0],"
    "PARAMETER[\"Standard_Parallel_1\",38.71666666666667],PARAMETER[\"Standard_Parallel_2\",39.78333333333333],"
    "PARAMETER[\"Latitude_Of_Origin\",38.33333333333334],UNIT[\"Foot_US\",0.3048006096012192]]";

const char* kRobinson =
    "PROJCS[\"World_Robinson\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Robinson\"],PARAMETER[\"False_Easting\",0.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]";

const char* kGeographic =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

PROJDATA Read(const char* text, DatumType* datum, bool* ok)
{
  PROJDATA d;
  std::memset(&d, 0, sizeof d);
  *ok = ProjFromDefinition(text, &d, datum);
  return d;
}

}  // namespace

TEST(ZORideDefinitions, UtmZoneFromPrjText)
{
  DatumType datum = -1;
  bool ok = false;
  PROJDATA d = Read(kUtm15N, &datum, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.type, 4);
  EXPECT_EQ(ProjUTMLonToZoneNumber(d.centralLon), 15);
  EXPECT_EQ(d.south, 0);
  // copies: the record is packed, and the checks bind their values by reference
  EXPECT_DOUBLE_EQ(double{d.scale}, 1.0);
  EXPECT_EQ(double{d.falseEasting}, 0.0);  // the zone's own 500 000 is implied by the type
  EXPECT_EQ(d.ellipsoid, 47);
  EXPECT_EQ(datum, DATUM_WGS84);
  // the same zone through its EPSG code and a PROJ string; the southern one
  d = Read("EPSG:32615", &datum, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.type, 4);
  EXPECT_EQ(ProjUTMLonToZoneNumber(d.centralLon), 15);
  d = Read("+proj=utm +zone=33 +south +datum=WGS84 +units=m +type=crs", &datum, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.type, 4);
  EXPECT_EQ(ProjUTMLonToZoneNumber(d.centralLon), 33);
  EXPECT_EQ(d.south, 1);
}

TEST(ZORideDefinitions, AlbersOnNad83)
{
  DatumType datum = -1;
  bool ok = false;
  PROJDATA d = Read(kAlbersNad83, &datum, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.type, 2);
  EXPECT_NEAR(d.centralLon, -96, 1e-12);
  EXPECT_NEAR(d.centralLat, 37.5, 1e-12);
  EXPECT_NEAR(d.latOf1stPt, 29.5, 1e-12);
  EXPECT_NEAR(d.latOf2ndPt, 45.5, 1e-12);
  EXPECT_EQ(datum, DATUM_NAD83);
  EXPECT_NEAR(d.majorRadius, 6378137.0, 1e-6);
}

TEST(ZORideDefinitions, LambertInSurveyFeetOnNad27)
{
  DatumType datum = -1;
  bool ok = false;
  PROJDATA d = Read(kLccFeetNad27, &datum, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.type, 5);
  EXPECT_NEAR(d.centralLon, -98, 1e-12);
  EXPECT_NEAR(d.latOf1stPt, 38.71666666666667, 1e-12);
  EXPECT_NEAR(d.latOf2ndPt, 39.78333333333333, 1e-12);
  EXPECT_NEAR(d.centralLat, 38.33333333333334, 1e-12);
  // the false easting in metres, the map unit as feet per metre
  EXPECT_NEAR(d.falseEasting, 2000000 * 0.3048006096012192, 1e-6);
  EXPECT_NEAR(d.scale, 1 / 0.3048006096012192, 1e-9);
  EXPECT_EQ(d.ellipsoid, 15);
  EXPECT_EQ(datum, DATUM_NAD27);
  // the record converts as the description does: a point of Kansas against
  // PROJ's own pipeline of the text
  d.type = 5;
  HPROJ h = ProjCreateProjection(d);
  ASSERT_NE(h, nullptr);
  PROJPOINT p{-97.5, 39.2};
  ASSERT_TRUE(ProjForward(h, &p, 1));
  ProjDeleteProjection(h);
  PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:4267", kLccFeetNad27, nullptr);
  ASSERT_NE(pj, nullptr);
  PJ_COORD c = proj_coord(39.2, -97.5, 0, 0);  // EPSG:4267 is latitude first
  c = proj_trans(pj, PJ_FWD, c);
  proj_destroy(pj);
  EXPECT_NEAR(p.x, c.xy.x, 1e-3);
  EXPECT_NEAR(p.y, c.xy.y, 1e-3);
}

TEST(ZORideDefinitions, OthersAreNotUnderstood)
{
  DatumType datum = -1;
  bool ok = true;
  Read(kRobinson, &datum, &ok);
  EXPECT_FALSE(ok);  // no method code the program knows
  Read(kGeographic, &datum, &ok);
  EXPECT_FALSE(ok);
  Read("PROJCS[broken", &datum, &ok);
  EXPECT_FALSE(ok);
  Read("", &datum, &ok);
  EXPECT_FALSE(ok);
}
