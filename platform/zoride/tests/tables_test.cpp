// Names, ellipsoids, zones and UTM helpers; the sidecar file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "zoride/zoride.h"

using namespace ZORide;

// Checks the library's fixed tables and UTM arithmetic by direct lookups, probing the valid codes
// and the first codes outside them, then checks the sidecar reader and writer through real files.
// The sidecar tests build a path in the temporary folder, write the file, read it back into fresh
// records and remove it at the end. The tests share no state, so they can run in any order.
TEST(ZORideTables, EllipsoidsTheProgramNames)
{
  struct Case {
    int code;
    const char* name;
    double radius, flattening;
  } cases[] = {
      {47, "WGS 84", 6378137.0, 0.0033528106647474805},
      {15, "Clarke 1866", 6378206.4, (6378206.4 - 6356583.8) / 6378206.4},
      {49, "Unit Sphere", 1.0, 0.0},
      {27, "GRS 1980", 6378137.0, 1 / 298.257222101},
  };
  for (const Case& c : cases) {
    char name[80];
    double r = 0, f = 0;
    ASSERT_TRUE(EllipsoidInfo(c.code, name, &r, &f));
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(r, c.radius);
    // The expected flattening is worked out here from axes or an inverse flattening, so its last
    // bits may differ from the table's; the radius must match exactly.
    EXPECT_NEAR(f, c.flattening, 1e-15);
    EXPECT_EQ(EllipsoidRadius(c.code), c.radius);
    EXPECT_EQ(EllipsoidFlattening(c.code), f);
  }
  for (int code = 1; code <= kEllipsoidCount; ++code)
    EXPECT_TRUE(EllipsoidInfo(code, nullptr, nullptr, nullptr)) << code;
  // Starts non-empty so that the check below proves a failed lookup clears the name.
  char name[80] = "x";
  EXPECT_FALSE(EllipsoidInfo(0, name, nullptr, nullptr));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(EllipsoidInfo(56, nullptr, nullptr, nullptr));
  EXPECT_EQ(EllipsoidRadius(56), 0.0);
}

TEST(ZORideTables, ProjectionAndZoneNames)
{
  char name[80];
  ProjGetProjectionInfo(0, name);
  EXPECT_STREQ(name, "Latitude/Longitude");
  ProjGetProjectionInfo(2, name);
  EXPECT_STREQ(name, "Albers Equal-Area Conic");
  ProjGetProjectionInfo(28, name);
  EXPECT_STREQ(name, "Azimuthal Equidistant");
  // -1 and 29 are the nearest codes outside the valid range 0 to 28.
  ProjGetProjectionInfo(-1, name);
  EXPECT_STREQ(name, "");
  ProjGetProjectionInfo(29, name);
  EXPECT_STREQ(name, "");
  int fips = 0;
  ASSERT_TRUE(ProjGetStateZoneInfo(0, name, &fips));
  EXPECT_STREQ(name, "Alabama East");
  EXPECT_EQ(fips, 0);
  ASSERT_TRUE(ProjGetStateZoneInfo(141, name, nullptr));
  EXPECT_STREQ(name, "Wyoming West Central");
  EXPECT_FALSE(ProjGetStateZoneInfo(142, name, &fips));
  EXPECT_EQ(fips, -1);
  // Type 9 selects the NAD27 code and type 10 the NAD83 one; type 4 is not a state-plane type, so
  // it gives 0.
  EXPECT_EQ(ProjStateZoneEpsg(0, 9), 26729);
  EXPECT_EQ(ProjStateZoneEpsg(0, 10), 26929);
  EXPECT_EQ(ProjStateZoneEpsg(0, 4), 0);
}

TEST(ZORideTables, UtmZones)
{
  struct Case {
    double lon;
    int zone;
  } cases[] = {{-180, 1}, {-177.5, 1}, {-174, 2}, {-93, 15}, {0, 31}, {179.99, 60}, {180, 1}, {540, 1}, {-186, 60}};
  // Zones are 6 degrees wide from -180, and a boundary belongs to the zone east of it: -174 gives
  // 6 / 6 + 1 = 2. Longitudes outside the range wrap first, so 180 and 540 count as -180 (zone 1)
  // and -186 as 174 (zone 60).
  for (const Case& c : cases)
    EXPECT_EQ(ProjUTMLonToZoneNumber(c.lon), c.zone) << c.lon;
  // The result is the zone's central meridian, 6 * zone - 183: 6 - 183 = -177. Southern zones are
  // numbered 60 higher, so 75 equals 15.
  EXPECT_EQ(ProjUTMZoneNumberToLon(1), -177);
  EXPECT_EQ(ProjUTMZoneNumberToLon(15), -93);
  EXPECT_EQ(ProjUTMZoneNumberToLon(75), -93);  // southern numbering
  EXPECT_EQ(ProjUTMZoneNumberToLon(60), 177);
  char name[256];
  ProjUTMZoneNumberToName(15, false, name, sizeof name, 2);
  EXPECT_STREQ(name, "UTM Zone 15 North");
  ProjUTMZoneNumberToName(33, true, name, sizeof name, 2);
  EXPECT_STREQ(name, "UTM Zone 33 South");
}

namespace {

std::string TempPath(const char* name)
{
  // The process id keeps test programs running at the same time from sharing a file.
  return std::string(::testing::TempDir()) + name + std::to_string(::getpid());
}

}  // namespace

TEST(ZORideRefFile, WrittenSidecarReadsBack)
{
  PROJDATA d;
  // Clears the reserved and unused bytes too, because the whole record is compared byte by byte
  // below.
  std::memset(&d, 0, sizeof d);
  d.type = 12;
  d.scale = 3.28084;
  d.falseEasting = 500000.125;
  d.centralLat = 40.1;
  d.lonOf1stPt = -122.3;
  d.azimuthDegrees = -25;
  d.centralScaleFactor = 0.9996;
  d.south = 1;
  d.stateZone = 17;
  d.useAzimuthalForm = 1;
  d.cartesianCoord = 1;
  // Code 0 is a user-defined ellipsoid, so the radius and flattening have to survive through the
  // file itself.
  d.ellipsoid = 0;
  d.majorRadius = 6378000.5;
  d.flattening = 1 / 299.0;
  DATUM2WGS84 p{};
  p.method = 2;
  p.role = 1;
  p.ellipsoid = 0;
  p.deltaX = -8.5;
  p.zRotation = 0.842;
  p.scaleFactor = -20.489;
  p.majorRadius = 6377563.396;
  p.flattening = 1 / 299.3249646;
  std::string path = TempPath("sidecar.vkr");
  ASSERT_TRUE(ZORideRefFileWrite(path.c_str(), d, DATUM_USER, &p));
  PROJDATA r;
  int datum = -5;
  DATUM2WGS84 q;
  ASSERT_TRUE(ZORideRefFileRead(path.c_str(), &r, &datum, &q));
  // Passes only if the doubles come back bit for bit and the reader zeroes the bytes that no key
  // fills, since r starts uninitialised.
  EXPECT_EQ(std::memcmp(&r, &d, sizeof d), 0);
  EXPECT_EQ(datum, DATUM_USER);
  EXPECT_EQ(std::memcmp(&q, &p, sizeof p), 0);
  // Text-mode lines.
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  // getline drops only the line feed and the stream is binary, so the carriage return of the CR LF
  // ending stays visible.
  EXPECT_EQ(first, "ProjectionType = 12\r");
  std::remove(path.c_str());
}

TEST(ZORideRefFile, MissingPartsGiveTheNoneCodes)
{
  struct Case {
    const char* label;
    const char* text;
    int type;
    int datum;
  } cases[] = {
      {"empty", "", 999, 254},
      {"datum only, LF lines", "Datum = 2\nDatumMethod = 3\n", 999, 2},
      {"projection only, CR lines", "ProjectionType = 4\rCentralLongitude = -93\r", 4, 254},
      {"unknown keys and bad numbers", "Colour = red\nProjectionType = four\nScale = 1..2\n", 999, 254},
  };
  std::string path = TempPath("partial.vkr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read; opening it again replaces the previous case's text.
    std::ofstream(path, std::ios::binary) << c.text;
    PROJDATA r;
    int datum = 0;
    DATUM2WGS84 q;
    ASSERT_TRUE(ZORideRefFileRead(path.c_str(), &r, &datum, &q));
    EXPECT_EQ(static_cast<int>(r.type), c.type);  // packed: as a value
    EXPECT_EQ(datum, c.datum);
  }
  PROJDATA r;
  int datum = 0;
  EXPECT_TRUE(ZORideRefFileRead(path.c_str(), &r, &datum, nullptr));
  std::remove(path.c_str());
  EXPECT_FALSE(ZORideRefFileRead(path.c_str(), &r, &datum, nullptr));
  EXPECT_EQ(static_cast<int>(r.type), 999);
  EXPECT_EQ(datum, 254);
}
