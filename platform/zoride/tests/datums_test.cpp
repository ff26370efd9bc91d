// Datum shifts against cct on the same EPSG transformation, the datum table
// and the handle's failure reports.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "zoride/zoride.h"

using namespace ZORide;

namespace {

// One expected shift: lon and lat in degrees on the datum with this code, and the same place on
// WGS 84. epsg is the transformation that DatEpsgTransformation must report for the code, so a row
// ties the numbers to the operation that gave them.
struct DatumReference {
  int code, epsg;
  double lon, lat, wgsLon, wgsLat;
};
const DatumReference kDatumReferences[] = {
#include "datum_values.inc"
};

// Zeroing the whole record leaves the source and dest parameter blocks empty. They matter only
// when a side is DATUM_USER, and a test must then fill them itself.
DATUMXFORM Xform(int source, int dest)
{
  DATUMXFORM x;
  std::memset(&x, 0, sizeof x);
  x.sourceDatum = source;
  x.destDatum = dest;
  return x;
}

// Metres between two geographic points (short distances).
double Metres(double lon1, double lat1, double lon2, double lat2)
{
  // The figures are the WGS 84 axis and flattening, used even when the points are on another
  // datum. For gaps of about a centimetre the choice of ellipsoid makes no difference that the
  // checks could see.
  return GeodDistance(6378137.0, 0.0033528106647474805, lon1, lat1, lon2, lat2);
}

}  // namespace

TEST(ZORideDatums, ShiftsToWgs84AgreeWithCctOnTheSameEpsgTransformation)
{
  for (const DatumReference& r : kDatumReferences) {
    SCOPED_TRACE("datum " + std::to_string(r.code));
    EXPECT_EQ(DatEpsgTransformation(r.code), r.epsg);
    HDATUM h = DatCreateDatum(Xform(r.code, DATUM_WGS84));
    ASSERT_NE(h, nullptr);
    DATUMPOINT p{r.lon, r.lat};
    ASSERT_TRUE(DatConvertDatum(h, &p, 1));
    EXPECT_FALSE(DatHadUnplottables(h));
    // 0.01 m is roughly 1e-7 degree of latitude, so comparing metres gives one limit that means
    // the same at each latitude.
    EXPECT_LT(Metres(p.x, p.y, r.wgsLon, r.wgsLat), 0.01);
    DatDeleteDatum(h);
    // And back.
    h = DatCreateDatum(Xform(DATUM_WGS84, r.code));
    ASSERT_NE(h, nullptr);
    // The way back starts from the reference point, not from p, so an error of the forward shift
    // can neither hide nor add to one here.
    DATUMPOINT q{r.wgsLon, r.wgsLat};
    ASSERT_TRUE(DatConvertDatum(h, &q, 1));
    EXPECT_LT(Metres(q.x, q.y, r.lon, r.lat), 0.01);
    DatDeleteDatum(h);
  }
}

TEST(ZORideDatums, TheProgramsThreeDatumsAndTheirParameters)
{
  struct Case {
    int code;
    const char* name;
    int method;
    int ellipsoid;
    double dx, dy, dz;
  } cases[] = {
      {DATUM_NAD83, "North American Datum 1983", 3, 27, 0, 0, 0},
      {DATUM_NAD27, "North American Datum 1927", 3, 15, -8, 160, 176},
      {DATUM_WGS84, "World Geodetic System 1984", 3, 47, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[80];
    ASSERT_TRUE(DatGetDatumName(c.code, name));
    EXPECT_STREQ(name, c.name);
    DATUM2WGS84 p;
    std::memset(&p, 0, sizeof p);
    // A nonzero role is needed: after the memset, a zero could not show whether the call had left
    // the field alone or cleared it.
    p.role = 1;
    ASSERT_TRUE(DatGetDatumParams(c.code, &p));
    // the record is packed: its fields are compared as values, not bound
    // to references
    EXPECT_EQ(static_cast<int>(p.method), c.method);
    EXPECT_EQ(static_cast<int>(p.role), 1);  // the caller's role stays
    EXPECT_EQ(static_cast<int>(p.ellipsoid), c.ellipsoid);
    EXPECT_EQ(static_cast<double>(p.majorRadius), EllipsoidRadius(c.ellipsoid));
    EXPECT_DOUBLE_EQ(p.deltaX, c.dx);
    EXPECT_DOUBLE_EQ(p.deltaY, c.dy);
    EXPECT_DOUBLE_EQ(p.deltaZ, c.dz);
    EXPECT_TRUE(DatReversible(c.code));
  }
}

TEST(ZORideDatums, EveryCodeOfTheTableHasItsShift)
{
  int bursaWolf = 0;
  for (int code = 1; code <= kDatumCount; ++code) {
    SCOPED_TRACE(code);
    char name[80];
    EXPECT_TRUE(DatGetDatumName(code, name));
    EXPECT_GT(std::strlen(name), 2u);
    DATUM2WGS84 p{};
    ASSERT_TRUE(DatGetDatumParams(code, &p));
    EXPECT_TRUE(p.method == 2 || p.method == 3);
    EXPECT_GT(static_cast<double>(p.majorRadius), 6370000);  // packed: as a value
    // The comparison adds 1 for each entry of method 2 and 0 for the rest.
    bursaWolf += p.method == 2;
  }
  EXPECT_GT(bursaWolf, 20);
  // Codes on both sides of the table must be refused, which also requires kDatumCount to stay
  // below 254.
  for (int code : {-1, 0, 254, 255}) {
    DATUM2WGS84 p{};
    EXPECT_FALSE(DatGetDatumParams(code, &p)) << code;
    EXPECT_FALSE(DatReversible(code)) << code;
  }
}

TEST(ZORideDatums, UserDefinedSidesUseTheirOwnRecords)
{
  // NAD27 given by hand equals code 2.
  DATUMXFORM x = Xform(DATUM_USER, DATUM_WGS84);
  ASSERT_TRUE(DatGetDatumParams(DATUM_NAD27, &x.source));
  x.source.role = 0;
  HDATUM byHand = DatCreateDatum(x);
  HDATUM byCode = DatCreateDatum(Xform(DATUM_NAD27, DATUM_WGS84));
  ASSERT_NE(byHand, nullptr);
  ASSERT_NE(byCode, nullptr);
  DATUMPOINT a{-100, 40}, b{-100, 40};
  ASSERT_TRUE(DatConvertDatum(byHand, &a, 1));
  ASSERT_TRUE(DatConvertDatum(byCode, &b, 1));
  EXPECT_DOUBLE_EQ(a.x, b.x);
  EXPECT_DOUBLE_EQ(a.y, b.y);
  DatDeleteDatum(byHand);
  DatDeleteDatum(byCode);
  // A user side without a usable ellipsoid gives no handle.
  DATUMXFORM bad = Xform(DATUM_USER, DATUM_WGS84);
  // The method alone is set; ellipsoid and radius are still zero from Xform.
  bad.source.method = 3;
  EXPECT_EQ(DatCreateDatum(bad), nullptr);
  EXPECT_EQ(DatCreateDatum(Xform(300, DATUM_WGS84)), nullptr);
}

TEST(ZORideDatums, PointsThatCannotBeShiftedAreUnsetAndReported)
{
  HDATUM h = DatCreateDatum(Xform(DATUM_NAD27, DATUM_NAD83));
  ASSERT_NE(h, nullptr);
  // Latitude 95 lies beyond the pole, and the third point is unset already. The call still returns
  // true for such a batch; DatHadUnplottables tells of the failures.
  DATUMPOINT pts[] = {{-100, 40}, {-100, 95}, {DBL_MAX, DBL_MAX}};
  ASSERT_TRUE(DatConvertDatum(h, pts, 3));
  EXPECT_TRUE(DatHadUnplottables(h));
  EXPECT_NE(pts[0].x, DBL_MAX);
  EXPECT_EQ(pts[1].x, DBL_MAX);
  EXPECT_EQ(pts[1].y, DBL_MAX);
  EXPECT_EQ(pts[2].y, DBL_MAX);
  // A batch without failures must clear the flag left by the previous one.
  DATUMPOINT fine{-90, 30};
  ASSERT_TRUE(DatConvertDatum(h, &fine, 1));
  EXPECT_FALSE(DatHadUnplottables(h));
  DatDeleteDatum(h);
  EXPECT_FALSE(DatConvertDatum(nullptr, &fine, 1));
  EXPECT_FALSE(DatHadUnplottables(nullptr));
}
