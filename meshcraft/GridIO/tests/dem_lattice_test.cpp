// The USGS DEM header: the node lattice fitted into a UTM quadrangle, the
// column count check of a single row of profiles, and projection
// parameters left blank, on the hand-made quadrangle with fields replaced.
#include <cmath>
#include <cstdio>
#include <string>

#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/GridIO/tests/gridio_support.h"

using namespace gridio_test;
using grd::CGrid;

namespace {

// A right-justified fixed field of the A record.
std::string Field(double v, int width)
{
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, width > 12 ? 15 : 1, v);
  return text;
}

std::string WithField(std::string dem, int offset, const std::string& field)
{
  dem.replace(static_cast<size_t>(offset), field.size(), field);
  return dem;
}

// The quadrangle's A record with the UTM reference system in metres, the
// given corners (SW, NW, NE, SE) and a spacing of 1000 m.
std::string UtmQuadrangle(const double (&corners)[8], int profileColumns)
{
  std::string dem = ReadAll(Fixture("quad.dem"));
  dem = WithField(dem, 156, "     1");
  dem = WithField(dem, 528, "     2");
  for (int i = 0; i < 8; ++i)
    dem = WithField(dem, 546 + 24 * i, Field(corners[i], 24));
  dem = WithField(dem, 816, Field(1000, 12));
  dem = WithField(dem, 828, Field(1000, 12));
  char count[16];
  std::snprintf(count, sizeof count, "%6d", profileColumns);
  return WithField(dem, 858, count);
}

// Whether (x, y) lies inside the convex quadrangle or on its edges.
bool InsideQuadrangle(const double (&c)[8], double x, double y)
{
  for (int i = 0; i < 4; ++i) {
    const double px = c[2 * i], py = c[2 * i + 1];
    const double qx = c[(2 * i + 2) % 8], qy = c[(2 * i + 3) % 8];
    // SW -> NW -> NE -> SE runs clockwise: the inside lies to the right.
    if ((qx - px) * (y - py) - (qy - py) * (x - px) > 0)
      return false;
  }
  return true;
}

TEST(UsgsDemLattice, UtmCornersOffTheLatticeGiveLimitsOnItInsideTheQuadrangle)
{
  grdtest::TempDir dir;
  struct Case {
    const char* name;
    double corners[8];
    double xMin, xMax, yMin, yMax;
  } cases[] = {
      // corners on the lattice keep their places
      {"square", {1000, 1000, 1000, 4000, 3000, 4000, 3000, 1000}, 1000, 3000, 1000, 4000},
      // a slanted north edge: the node under the high corner's whole
      // thousand would lie above it, so the top row moves down one
      {"slanted", {1001, 1001, 1001, 4100, 3000, 3000, 3000, 1001}, 2000, 3000, 2000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grdtest::ScopedRecorder rec;
    const std::string path = dir.File(std::string(c.name) + ".dem");
    grdtest::WriteBytes(path, UtmQuadrangle(c.corners, static_cast<int>((c.xMax - c.xMin) / 1000) + 1));
    CGrid g;
    ASSERT_TRUE(grd::ImportUsgsDemHeader(path.c_str(), g));
    EXPECT_EQ(g.GetXMin(), c.xMin);
    EXPECT_EQ(g.GetXMax(), c.xMax);
    EXPECT_EQ(g.GetYMin(), c.yMin);
    EXPECT_EQ(g.GetYMax(), c.yMax);
    EXPECT_EQ(g.GetNCol(), static_cast<int>((c.xMax - c.xMin) / 1000) + 1);
    EXPECT_EQ(g.GetNRow(), static_cast<int>((c.yMax - c.yMin) / 1000) + 1);
    for (double x : {g.GetXMin(), g.GetXMax()})
      for (double y : {g.GetYMin(), g.GetYMax()}) {
        EXPECT_EQ(std::fmod(x, 1000.0), 0.0);
        EXPECT_EQ(std::fmod(y, 1000.0), 0.0);
        EXPECT_TRUE(InsideQuadrangle(c.corners, x, y)) << x << "," << y;
      }
    EXPECT_TRUE(rec->Errors().empty());
  }
}

// One row of profiles whose column count disagrees with the corners: the
// mismatch is reported once and the grid takes the profiles' count.
TEST(UsgsDemLattice, ASingleRowOfProfilesTakesItsOwnColumnCount)
{
  grdtest::TempDir dir;
  grdtest::ScopedRecorder rec;
  const std::string path = dir.File("wide.dem");
  grdtest::WriteBytes(path, WithField(ReadAll(Fixture("quad.dem")), 858, "     5"));
  CGrid g;
  ASSERT_TRUE(grd::ImportUsgsDemHeader(path.c_str(), g));
  EXPECT_EQ(g.GetNCol(), 5);
  EXPECT_EQ(g.GetXMin(), -100);
  EXPECT_EQ(g.GetXMax(), -98);  // four steps of 1800 arc-seconds
  const auto errors = rec->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].id, 25066);
}

// A projection parameter field of blanks reads as 0 and reports nothing.
TEST(UsgsDemLattice, ABlankProjectionParameterIsNoError)
{
  grdtest::TempDir dir;
  grdtest::ScopedRecorder rec;
  const std::string path = dir.File("blank.dem");
  grdtest::WriteBytes(path, WithField(ReadAll(Fixture("quad.dem")), 168 + 24 * 3, std::string(24, ' ')));
  CGrid g;
  ASSERT_TRUE(grd::ImportUsgsDemHeader(path.c_str(), g));
  EXPECT_EQ(g.GetNCol(), 3);
  EXPECT_EQ(g.GetNRow(), 4);
  EXPECT_TRUE(rec->Errors().empty());
  std::string text;
  ASSERT_TRUE(grd::GetGridInfo(path.c_str(), text));
  EXPECT_NE(text.find("Size:\t4 rows x 3 columns"), std::string::npos) << text;
}

}  // namespace
