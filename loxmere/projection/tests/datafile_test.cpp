// The X/Y conversion of a data file's table, its units and its sidecar.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/Units.h"
#include "projection/DataFileReprojection.h"

namespace {

CProjection Geographic()
{
  // The datum stays at its default here; the datum test sets another on the returned copy.
  CProjection p;
  p.params.type = 0;
  return p;
}

CProjection Utm15()
{
  // The scale is left at 1, so coordinates come out in metres; the feet test relies on this as its
  // base.
  CProjection p;
  p.params.type = 4;
  SetUTMZoneParams(&p, 15);
  return p;
}

XYTable Sample()
{
  // One row per kind of input: a header, plain numbers, a row with one text cell beside a number,
  // and a number padded with blanks that still has to parse.
  return {{"Name", "Lon", "Lat"},
          {"Minneapolis", "-93.265", "44.9778"},
          {"Des Moines", "-93.6091", "41.5868"},
          {"unknown", "n/a", "41.0"},
          {"St. Louis", " -90.1994 ", "38.627"}};
}

// The process id keeps parallel runs from sharing a file. It follows the extension, as in
// points.csv1234.
std::string TempPath(const char* name) { return std::string(::testing::TempDir()) + name + std::to_string(::getpid()); }

}  // namespace

TEST(DataFileReprojection, GeographicToUtmAndBack)
{
  XYTable t = Sample();
  XYConversionCounts c;
  ASSERT_TRUE(ReprojectXYTable(&t, 1, 2, Geographic(), Utm15(), false, &c));
  // Five rows: three convert, while the header and the "n/a" row count as not numeric. One bad
  // cell is enough to leave its whole row alone, so "41.0" keeps its text.
  EXPECT_EQ(c.converted, 3);
  EXPECT_EQ(c.notNumeric, 2);
  EXPECT_EQ(c.unconvertible, 0);
  EXPECT_EQ(t[0][1], "Lon");  // the header and the text row stay
  EXPECT_EQ(t[3][1], "n/a");
  EXPECT_EQ(t[3][2], "41.0");
  EXPECT_EQ(t[1][0], "Minneapolis");
  // Minneapolis in zone 15 (TransverseMercatorProj -k 0.9996 -l -93:
  // -20894.117537, 4980518.419954).
  EXPECT_NEAR(std::stod(t[1][1]), 500000 - 20894.117537, 1e-3);
  EXPECT_NEAR(std::stod(t[1][2]), 4980518.419954, 1e-3);
  // The way back reads the text written by the first call, so the tolerance also covers the
  // rounding of the cells.
  ASSERT_TRUE(ReprojectXYTable(&t, 1, 2, Utm15(), Geographic(), false, &c));
  XYTable original = Sample();
  // Rows 0 and 3 are left out because std::stod throws on their text.
  for (size_t r : {1u, 2u, 4u})
    for (size_t col : {1u, 2u})
      EXPECT_NEAR(std::stod(t[r][col]), std::stod(original[r][col]), 1e-7) << r << " " << col;
}

TEST(DataFileReprojection, FeetMultiplyOncePerFile)
{
  CProjection remembered = Utm15();
  XYTable metres = Sample();
  ASSERT_TRUE(ReprojectXYTable(&metres, 1, 2, Geographic(), remembered, false, nullptr));
  for (int file = 0; file < 2; ++file) {
    // Were the scale applied to the shared projection, the second file would get 3.28084 twice,
    // about 10.76 in all.
    CProjection copy = remembered;  // the remembered projection keeps its scale
    ApplyDataUnits(6, &copy);
    EXPECT_DOUBLE_EQ(copy.params.scale, 3.28084);
    EXPECT_EQ(remembered.params.scale, 1);
    XYTable feet = Sample();
    ASSERT_TRUE(ReprojectXYTable(&feet, 1, 2, Geographic(), copy, false, nullptr));
    EXPECT_NEAR(std::stod(feet[1][1]), std::stod(metres[1][1]) * 3.28084, 1e-6);
  }
}

TEST(DataFileReprojection, DataUnitsByProjectionType)
{
  struct Case {
    int type, units;
    double scale;
    // Units 6 leave the scale at 1 for types 0 and -1, though they give 3.28084 for type 4 above.
    // Units 15 change the ellipsoid and not the scale.
    int ellipsoid;
  } cases[] = {{4, 14, 1, 47}, {0, 6, 1, 47}, {-1, 6, 1, 47}, {4, 15, 1, 49}, {4, 2, 0.001, 47}, {4, 1, MetresToLinearUnit(1, 1.0), 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.units));
    CProjection p;
    p.params.type = c.type;
    ApplyDataUnits(c.units, &p);
    EXPECT_NEAR(p.params.scale, c.scale, 1e-15);
    EXPECT_EQ(p.params.ellipsoid, c.ellipsoid);
  }
}

TEST(DataFileReprojection, UnconvertibleRowsGetEmptyCells)
{
  CProjection ortho;
  ortho.params.type = 7;
  ortho.params.centralLon = -93;
  ortho.params.centralLat = 45;
  // The second point is the antipode of the centre (-93 + 180 = 87, and -45), on the hemisphere an
  // orthographic view cannot show.
  XYTable t = {{"-93", "45"}, {"87", "-45"}, {"-90", "40"}};
  XYConversionCounts c;
  ASSERT_TRUE(ReprojectXYTable(&t, 0, 1, Geographic(), ortho, false, &c));
  EXPECT_EQ(c.converted, 2);
  EXPECT_EQ(c.unconvertible, 1);
  EXPECT_EQ(t[1][0], "");
  EXPECT_EQ(t[1][1], "");
  // The centre projects to the origin, written as a bare "0" without sign or decimals.
  EXPECT_EQ(t[0][0], "0");
  CProjection none;
  EXPECT_FALSE(ReprojectXYTable(&t, 0, 1, none, ortho, false, &c));
}

TEST(DataFileReprojection, DatumShiftOnlyWhenAskedAndTheDatumsDiffer)
{
  CProjection nad27 = Geographic();
  nad27.datumType = 2;
  nad27.LoadDatum(2);
  XYTable plain = {{"-100", "40"}};
  ASSERT_TRUE(ReprojectXYTable(&plain, 0, 1, nad27, Geographic(), false, nullptr));
  // Without the flag the differing datums are ignored, and equal projections give back the same
  // text.
  EXPECT_EQ(plain[0][0], "-100");
  XYTable shifted = {{"-100", "40"}};
  ASSERT_TRUE(ReprojectXYTable(&shifted, 0, 1, nad27, Geographic(), true, nullptr));
  // The shift is about 0.0004 degrees west, some 36 m at this latitude, far above the tolerance.
  EXPECT_NEAR(std::stod(shifted[0][0]), -100.0004176222, 1e-9);  // cct on EPSG:1173
  EXPECT_NEAR(std::stod(shifted[0][1]), 40.0000094828, 1e-9);
}

TEST(DataFileReprojection, SidecarBesideTheFile)
{
  std::string data = TempPath("points.csv");
  // The suffix is appended to the full name and does not replace ".csv".
  EXPECT_EQ(ProjectionSidecarPath(data), data + ".vkr");
  CProjection p = Utm15();
  p.datumType = 2;
  p.LoadDatum(2);
  ASSERT_TRUE(WriteProjectionSidecar(data, p));
  CProjection back;
  ASSERT_TRUE(ReadProjectionSidecar(data, &back));
  EXPECT_TRUE(ProjectionParamsEqual(back, p));
  EXPECT_EQ(back.datum.deltaY, 160);
  // A sidecar with a projection but no datum keeps the previous datum.
  std::ofstream(ProjectionSidecarPath(data), std::ios::binary) << "ProjectionType = 0\r\n";
  // Starts as UTM with datum 2, so the read must replace the type yet leave the datum.
  CProjection kept = back;
  ASSERT_TRUE(ReadProjectionSidecar(data, &kept));
  EXPECT_EQ(kept.params.type, 0);
  EXPECT_EQ(kept.datumType, 2);
  std::remove(ProjectionSidecarPath(data).c_str());
  // With the sidecar gone the read fails and the type read before stays in place.
  EXPECT_FALSE(ReadProjectionSidecar(data, &kept));
  EXPECT_EQ(kept.params.type, 0);
}
