// The coordinate system and georeference an export device is told through
// its escapes: the projection record (6), the datum (7) and the control
// points (10) make the .prj beside a shapefile and the tie points and world
// file of a georeferenced TIFF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vazudur2/ExportWriters.h"
#include "vazudur2/Gdc.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command)
{
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Lambert conformal conic on GRS 80, `unitsPerMetre` output units a metre.
ZORide::PROJDATA Lambert(double unitsPerMetre)
{
  ZORide::PROJDATA p{};
  p.type = 5;
  p.scale = unitsPerMetre;
  p.centralLat = 23;
  p.centralLon = -96;
  p.latOf1stPt = 29.5;
  p.latOf2ndPt = 45.5;
  p.ellipsoid = 0;
  p.majorRadius = 6378137;
  p.flattening = 1 / 298.257222101;
  return p;
}

class ExportGeodesyTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    RegisterStandardExportFormats();
    dir = fs::temp_directory_path() / ("lx_geodesy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // One square written to `name` in the format of `code`, the escapes sent
  // by `tell` after the device opened.
  template <class Tell>
  bool Write(const std::string& name, int code, bool geographic, Tell tell)
  {
    IMAEXPORTDATA data;
    const int index = FindExportFormatByCode(code);
    if (index < 0)
      return false;
    data.format = *g_imaFnTab.GetExportFormat(index);
    data.nDeviceWidth = 40;
    data.nDeviceHeight = 20;
    data.mapCorners[0] = {0, 20};
    data.mapCorners[1] = {40, 0};
    data.geographic = geographic;
    IMAEXPFILE file{};
    std::snprintf(file.szFileName, sizeof file.szFileName, "%s", (dir / name).string().c_str());
    file.nFormat = index;
    HGDC device = g_imaFnTab.OpenExportDevice(&data, &file, index);
    if (!device)
      return false;
    tell(device);
    const IMAPOINT square[4] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    bool ok = g_imaFnTab.Polygon(device, square, 4) != FALSE;
    ok = g_imaFnTab.CloseExportDevice(device) != FALSE && ok;
    g_imaFnTab.DeleteDevice(device);
    return ok;
  }
  fs::path dir;
};

TEST_F(ExportGeodesyTest, TheProjectionRecordMakesThePrjInItsOutputUnits)
{
  const ZORide::PROJDATA feet = Lambert(1 / 0.3048);
  ASSERT_TRUE(Write("ft.shp", 137, false, [&](HGDC d) { g_imaFnTab.ExportEscape(d, IMA_ESC_PROJECTION, &feet); }));
  const std::string prj = ReadAll(dir / "ft.prj");
  ASSERT_EQ(prj.rfind("PROJCS[", 0), 0u) << prj;
  if (!Have("projinfo"))
    GTEST_SKIP() << "projinfo is not installed";
  const std::string info = Shell("projinfo --single-line '" + prj + "' -o PROJ");
  for (const char* term : {"+proj=lcc", "+lat_1=29.5", "+lon_0=-96", "+units=ft"})
    EXPECT_NE(info.find(term), std::string::npos) << term << "\n" << info;
}

TEST_F(ExportGeodesyTest, ProjectedOutputWithoutAProjectionRecordGetsNoPrj)
{
  ASSERT_TRUE(Write("none.shp", 137, false, [](HGDC) {}));
  EXPECT_TRUE(fs::exists(dir / "none.shp"));
  EXPECT_FALSE(fs::exists(dir / "none.prj"));
}

// Longitude and latitude are on the datum the export names: its own
// geographic system, WGS 84 when it names none the library knows.
TEST_F(ExportGeodesyTest, GeographicOutputIsOnTheDatumOfEscapeSeven)
{
  struct Case {
    const char* file;
    int datum;
    const char* term;
  };
  for (const Case& c : {Case{"nad27.shp", ZORide::DATUM_NAD27, "+datum=NAD27"},
                        Case{"wgs.shp", ZORide::DATUM_WGS84, "+datum=WGS84"},
                        Case{"user.shp", ZORide::DATUM_USER, "+datum=WGS84"}}) {
    IMAEXPDATUM datum{};
    datum.nDatum = c.datum;
    ASSERT_TRUE(Write(c.file, 137, true, [&](HGDC d) { g_imaFnTab.ExportEscape(d, IMA_ESC_DATUM, &datum); }));
    const std::string prj = ReadAll((dir / c.file).replace_extension(".prj"));
    ASSERT_EQ(prj.rfind("GEOGCS[", 0), 0u) << c.file << ": " << prj;
    if (!Have("projinfo"))
      continue;
    const std::string info = Shell("projinfo --single-line '" + prj + "' -o PROJ");
    EXPECT_NE(info.find(c.term), std::string::npos) << c.file << "\n" << info;
  }
}

// The georeferenced TIFF ties the pixels where the control points of
// escape 10 put them, not where the extent's corners would.
TEST_F(ExportGeodesyTest, TheGeoreferenceControlPointsAreTheTiffsTiePoints)
{
  const ZORide::GEOREFCONTROLPOINT controls[4] = {{{0, 20}, {100, 300}},
                                                  {{40, 20}, {500, 300}},
                                                  {{40, 0}, {500, 500}},
                                                  {{0, 0}, {100, 500}}};
  IMAEXPGEOREF georef{};
  georef.nKind = 2;
  georef.ref.count = 4;
  georef.ref.points = controls;
  ASSERT_TRUE(Write("g.tiff", 125, false, [&](HGDC d) { g_imaFnTab.ExportEscape(d, IMA_ESC_GEOREFERENCE, &georef); }));
  // world file: 10 units a pixel across, -10 down, the centre of the
  // top-left pixel
  std::istringstream tfw(ReadAll(dir / "g.tfw"));
  std::vector<double> world(6);
  for (double& v : world)
    tfw >> v;
  EXPECT_EQ(world, (std::vector<double>{10, 0, 0, -10, 105, 495}));
  if (!Have("listgeo"))
    GTEST_SKIP() << "listgeo is not installed";
  const std::string geo = Shell("listgeo " + (dir / "g.tiff").string());
  const size_t at = geo.find("ModelTiepointTag (8,3):");
  ASSERT_NE(at, std::string::npos) << geo;
  std::istringstream in(geo.substr(at + 23));
  std::vector<double> ties(24);
  for (double& v : ties)
    in >> v;
  EXPECT_EQ(ties, (std::vector<double>{0, 20, 0, 100, 300, 0, 40, 20, 0, 500, 300, 0,
                                       40, 0, 0, 500, 500, 0, 0, 0, 0, 100, 500, 0}))
      << geo;
}

}  // namespace
