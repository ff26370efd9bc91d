/*
 * Checks the unit conversions, great-circle helpers, length formatting and unit names against
 * literal values and against the unit tables themselves. The loops walk a table, convert a value
 * there and back, and compare the result with the table's own columns, so the columns have to
 * agree with each other. Distance, coordinate and area units are numbered separately: code 4 is
 * centimetres as a distance, metres as a coordinate and acres as an area. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "base/Units.h"

namespace {

TEST(Units, DistanceFactorsOfTheTable) {
  // 1609.344 times the factor 0.00062136363636364 used further down is about 0.999988, so the mile
  // is checked to 1e-4 and not for equality.
  EXPECT_NEAR(MetresToLinearUnit(1, 1609.344), 1.0, 1e-4);
  EXPECT_EQ(MetresToLinearUnit(6, 1), 3.28084);
  // The US survey foot differs from the foot above by about two parts in a million; a loose
  // tolerance would not tell codes 6 and 7 apart.
  EXPECT_EQ(MetresToLinearUnit(7, 1), 3.2808333333333333);
  // A degree counts as a distance unit: 69.172 miles per degree divided by the miles in a metre
  // gives about 111322.9 metres.
  EXPECT_DOUBLE_EQ(LinearUnitToMetres(14, 1), 69.172 / 0.00062136363636364);
  EXPECT_NEAR(LinearUnitToMetres(14, 1), 111322.9, 0.05);
  EXPECT_DOUBLE_EQ(LinearUnitToMetres(15, 1), 6370997);
  EXPECT_EQ(MetresToLinearUnit(99, 7.5), 7.5);  // unknown code: unchanged
  EXPECT_EQ(LinearUnitToMetres(0, 7.5), 7.5);
}

TEST(Units, EveryDistanceUnitConvertsBothWaysAndAgreesWithItsArcColumns) {
  std::set<int> codes;
  for (const DistanceUnit& u : kDistanceUnits) {
    codes.insert(u.code);
    EXPECT_EQ(MetresToLinearUnit(u.code, 1), u.perMetre) << u.name;
    EXPECT_NEAR(LinearUnitToMetres(u.code, MetresToLinearUnit(u.code, 1234.5)), 1234.5, 1e-9) << u.name;
    // Units per degree of arc = metres per degree x units per metre, and the
    // degrees per unit are its inverse.
    EXPECT_NEAR(u.perDegree / (111322.8969 * u.perMetre), 1, 1e-6) << u.name;
    EXPECT_NEAR(u.degreesPerUnit * u.perDegree, 1, 1e-6) << u.name;
  }
  // Fifteen distinct whole numbers with 1 the lowest and 15 the highest leave no gap, so the three
  // checks together pin the codes to 1 to 15.
  EXPECT_EQ(codes.size(), 15u);
  EXPECT_EQ(*codes.begin(), 1);
  EXPECT_EQ(*codes.rbegin(), 15);
}

TEST(Units, EveryCoordUnitConvertsBothWaysWithItsLabel) {
  // Indexed by unit code, so a new code above 16 needs a longer array, or the loop below reads
  // past its end.
  const char* labels[17] = {"",   "",   "",   "lat/lon", "m",    "km",   "cm",    "mm", "mi",
                            "nuat", "yd", "ft", "usft",    "in",   "link", "chain", "rod"};
  for (const CoordUnit& u : kCoordUnits) {
    // Starts non-empty so that the empty labels of codes 1 and 2 prove the call wrote to it.
    std::string label = "x";
    const double v = MetresToCoordUnit(u.code, CoordUnitToMetres(u.code, 250.0), true, &label);
    EXPECT_NEAR(v, 250.0, 1e-9) << u.name;
    EXPECT_EQ(label, labels[u.code]) << u.name;
    if (u.code > 2) {
      EXPECT_EQ(MetresToCoordUnit(u.code, 1, false, nullptr), u.perMetre) << u.name;
    }
  }
  // The page units have no factor; an unknown code has no label.
  EXPECT_EQ(MetresToCoordUnit(1, 3, false, nullptr), 3);
  std::string label = "x";
  EXPECT_EQ(MetresToCoordUnit(42, 3, true, &label), 3);
  EXPECT_EQ(label, "");
  // One degree of arc in metres is one degree in lat/lon.
  EXPECT_NEAR(MetresToCoordUnit(3, 69.172 / 0.00062136363636364, false, nullptr), 1.0, 1e-12);
}

TEST(Units, EveryAreaUnitHasItsFactor) {
  const struct {
    int code;
    double factor;
  } want[16] = {{1, 3.86092768143e-7},   {2, 1e-6},           {4, 0.000247096},       {5, 0.0001},
                {8, 10.76391110562},     {9, 10.76386736114}, {10, 1.19599},          {3, 1},
                {11, 2.91553349106e-7},  {12, 1550.003},      {6, 10000},             {7, 1000000},
                {13, 24.70993719035},    {14, 0.002470993718999}, {15, 0.03953589950399},
                {16, 8.069209689898e-11}};
  // Position and code differ here: code 3, with factor 1, stands eighth. The table is read by
  // position to pin its order, while the conversion is asked by code.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kAreaUnits[i].code, want[i].code);  // display order
    EXPECT_EQ(SquareMetresToAreaUnit(want[i].code, 2.0), 2.0 * want[i].factor) << want[i].code;
  }
  EXPECT_EQ(SquareMetresToAreaUnit(17, 2.0), 2.0);
  // A square mile and an acre in square metres come back as about one (the
  // table's factors are rounded to a few parts in 1e5).
  EXPECT_NEAR(SquareMetresToAreaUnit(1, 1609.344 * 1609.344), 1, 1e-4);
  EXPECT_NEAR(SquareMetresToAreaUnit(4, 4046.8564224), 1, 1e-4);
}

TEST(Units, DegreesAndGreatCircles) {
  EXPECT_NEAR(LinearUnitToDegrees(69.172, 1, true), 1, 1e-9);
  EXPECT_EQ(LinearUnitToDegrees(2.5, 14, true), 2.5);
  // -1 is the failure value, both when the last argument is false and for an unknown unit.
  EXPECT_EQ(LinearUnitToDegrees(1, 1, false), -1);
  EXPECT_EQ(LinearUnitToDegrees(1, 99, true), -1);

  double d = -5;
  ASSERT_TRUE(GreatCircleDistance(0, 0, 1, 0, &d, 1, true));
  EXPECT_NEAR(d, 69.172, 1e-9);
  ASSERT_TRUE(GreatCircleDistance(10, 20, 10, 20, &d, 1, true));
  EXPECT_EQ(d, 0);
  ASSERT_TRUE(GreatCircleDistance(0, 0, 0, 1, &d, 14, true));
  EXPECT_NEAR(d, 1, 1e-9);
  // Coordinates are longitude first. These two points lie opposite each other on the equator, 180
  // degrees apart, the longest distance possible.
  ASSERT_TRUE(GreatCircleDistance(0, 0, 180, 0, &d, 3, true));
  EXPECT_NEAR(d, 180 * 111322.8969, 1e-3);
  // A value no distance can have, so the check after the two refused calls proves that failure
  // leaves the output alone.
  d = -5;
  EXPECT_FALSE(GreatCircleDistance(0, 0, 1, 0, &d, 1, false));
  EXPECT_FALSE(GreatCircleDistance(0, 0, 1, 0, &d, 99, true));
  EXPECT_EQ(d, -5);
  // Points a little over the tolerance apart still give a number.
  ASSERT_TRUE(GreatCircleDistance(45.1, 45.1, 45.1 + 2e-6, 45.1, &d, 3, true));
  EXPECT_FALSE(std::isnan(d));
  // At latitude 45.1 a step in longitude shrinks by the cosine of the latitude: 2e-6 degrees is
  // 0.223 m on the equator and about 0.157 m here.
  EXPECT_NEAR(d, 2e-6 * 111322.8969 * std::cos(45.1 * 0.017453292519943334), 0.05);

  const double line[6] = {0, 0, 1, 0, 1, 1};
  // Three longitude and latitude pairs make two legs of one degree each, so 138.344 miles. A
  // single point has no leg, and a false last argument gives 0 here, not -1.
  EXPECT_NEAR(PolylineGeoLength(line, 3, 1, true), 2 * 69.172, 1e-6);
  EXPECT_EQ(PolylineGeoLength(line, 1, 1, true), 0);
  EXPECT_EQ(PolylineGeoLength(line, 3, 1, false), 0);
}

TEST(Units, LongitudeAtDistance) {
  double lon = 0;
  ASSERT_TRUE(LongitudeAtDistance(69.172, 10, 0, 0, &lon, 1, true));
  EXPECT_NEAR(lon, 11, 1e-9);
  // At latitude 60 the cosine is 0.5, so one degree of arc spans about two degrees of longitude
  // and the result lies near 12.
  ASSERT_TRUE(LongitudeAtDistance(1, 10, 60, 60, &lon, 14, true));
  EXPECT_GT(lon, 11.9);  // a degree of arc spans more longitude at 60 degrees
  EXPECT_FALSE(LongitudeAtDistance(1, 10, 0, 0, &lon, 1, false));
  // No point at latitude 80 lies 30 degrees of arc from (10, 80).
  lon = 7;
  // Two points at latitude 80 are at most 20 degrees of arc apart, over the pole, so 30 is out of
  // reach and the output keeps its 7.
  EXPECT_FALSE(LongitudeAtDistance(30, 10, 80, 80, &lon, 14, true));
  EXPECT_EQ(lon, 7);
}

TEST(Units, FormattedLengthsCarryTheSuffixWhenReferenced) {
  vkc::LABELFORMAT fmt;
  vkc::InitFixedLabelFormat(&fmt);
  char buf[256];
  FormatLinearValue(9, 2.5, buf, true, &fmt);
  EXPECT_STREQ(buf, "2.50 naut");
  FormatLinearValue(9, 2.5, buf, false, &fmt);
  EXPECT_STREQ(buf, "2.50");
  // The buffer still holds 2.50 here, so the empty text shows that an unknown code clears it.
  FormatLinearValue(99, 2.5, buf, true, &fmt);
  EXPECT_STREQ(buf, "");
  const struct {
    int code;
    const char* suffix;
  } suffixes[] = {{1, " mi"},   {2, " km"},    {3, " m"},      {4, " cm"},   {5, " mm"},
                  {6, " ft"},   {7, " usft"},  {8, " yd"},     {9, " naut"}, {10, " in"},
                  {11, " link"}, {12, " chain"}, {13, " rod"}, {14, " lat/lon"}, {15, " unit of 1"}};
  for (const auto& s : suffixes) {
    FormatLinearValue(s.code, 1, buf, true, &fmt);
    EXPECT_EQ(std::string(buf), std::string("1.00") + s.suffix) << s.code;
  }
}

TEST(Units, NamesFollowTheDocumentsReference) {
  for (const DistanceUnit& u : kDistanceUnits) EXPECT_STREQ(GetLinearUnitName(false, u.code), "Map Units");
  for (const AreaUnit& u : kAreaUnits) EXPECT_STREQ(GetAreaUnitName(false, u.code), "Square Map Units");
  EXPECT_STREQ(GetLinearUnitName(true, 9), "Nautical Miles");
  EXPECT_STREQ(GetLinearUnitName(true, 7), "US Feet");
  EXPECT_STREQ(GetLinearUnitName(true, 14), "Lat/Lon");
  EXPECT_STREQ(GetLinearUnitName(true, 15), "Unit of 1");
  EXPECT_STREQ(GetLinearUnitName(true, 0), "");
  EXPECT_STREQ(GetAreaUnitName(true, 16), "Square Lat/Lon");
  EXPECT_STREQ(GetAreaUnitName(true, 4), "Acres");
  EXPECT_STREQ(GetAreaUnitName(true, 17), "");
  EXPECT_STREQ(GetCoordUnitName(true, 12), "US feet");
  EXPECT_STREQ(GetCoordUnitName(true, 3), "Lat/Lon");
  EXPECT_STREQ(GetCoordUnitName(false, 3), "Map Units");
  // Page units keep their own name when the flag is false, and an unknown code stays empty instead
  // of becoming Map Units.
  EXPECT_STREQ(GetCoordUnitName(false, 2), "Page Centimeters");
  EXPECT_STREQ(GetCoordUnitName(false, 17), "");
  EXPECT_STREQ(GetGeoOutputUnitName(3), "Lat/Lon");
  EXPECT_STREQ(GetGeoOutputUnitName(4), "Meters");
  EXPECT_STREQ(GetGeoOutputUnitName(1), "");
  EXPECT_STREQ(kPageUnits[0].name, "Inches");
  EXPECT_STREQ(kPageUnits[1].name, "Centimeters");
  // With the second argument held at 49 the first one picks the word; with the first at 5 the
  // second matters too, as 12 gives meters.
  EXPECT_STREQ(GetMapUnitsWord(-1, 49), "map units");
  EXPECT_STREQ(GetMapUnitsWord(0, 49), "lat/lon");
  EXPECT_STREQ(GetMapUnitsWord(5, 49), "unit of 1");
  EXPECT_STREQ(GetMapUnitsWord(5, 12), "meters");
}

}  // namespace
