// The import road over the program's filters and the sample boundaries:
// objects, identifiers, the fit of the map, undo and the failures.
#include <cmath>
#include <set>

#include "base/Undo.h"
#include "document/PageCoordinates.h"
#include "data/tests/import_test_support.h"

using lxtest::ImportFixture;
using lxtest::OneFile;
using lxtest::Sample;

namespace {

size_t TotalRings(const std::vector<DL_Area*>& areas)
{
  size_t n = 0;
  for (DL_Area* a : areas)
    n += a->m_nRings;
  return n;
}
long TotalVertices(const std::vector<DL_Area*>& areas)
{
  long n = 0;
  for (DL_Area* a : areas)
    n += a->m_nVertices;
  return n;
}

}  // namespace

TEST_F(ImportFixture, ShapefileGivesItsStatesWithPidsFromTheTable)
{
  ASSERT_EQ(Import(OneFile(Sample("us_states.shp"))), 1) << ::testing::PrintToString(MessageIds());
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 49u);
  EXPECT_EQ(TotalRings(areas), 185u);
  EXPECT_EQ(TotalVertices(areas), 5322);
  std::set<std::string> pids;
  for (DL_Area* a : areas)
    pids.insert(Pid(a));
  EXPECT_EQ(pids.size(), 49u);
  EXPECT_EQ(Pid(areas[0]), "AL");
  EXPECT_EQ(Sid(areas[0]), "Alabama");
  EXPECT_TRUE(pids.count("DC"));
  // the .prj made the document latitude/longitude
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  // the boundary file is remembered by the layer
  ASSERT_EQ(doc->GetActiveLayer()->m_boundaryFiles.GetSize(), 1);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ImportFixture, GeographicFitKeepsTheGroundAspectAndCentresTheMap)
{
  ASSERT_EQ(Import(OneFile(Sample("us_states.shp"))), 1);
  const GPOINT s = doc->m_mapToPageScale;
  EXPECT_NEAR(std::fabs(s.x) / std::fabs(s.y), std::cos(36.96417 * M_PI / 180), 1e-9);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.y, 0);
  // centred on the page: the map rectangle's corners sit symmetric about 0
  const GRECT& m = doc->m_mapFrame.mapRect;
  EXPECT_DOUBLE_EQ(m.left, -124.73415);
  EXPECT_DOUBLE_EQ(m.top, 49.3832);
  const GRECT& p = doc->m_mapFrame.pageMapRect;
  EXPECT_NEAR(p.left, -p.right, 1e-6 * p.right);
  EXPECT_NEAR(p.top, -p.bottom, 1e-6 * p.bottom);
  // the fit uses the page less one inch each way, full in one direction
  const RECT& page = doc->GetPageRect();
  const double pw = page.right - page.left - g_logPerInch;
  const double ph = page.bottom - page.top - g_logPerInch;
  const double w = p.right - p.left;
  const double h = p.bottom - p.top;
  EXPECT_LE(w, pw * (1 + 1e-9));
  EXPECT_LE(h, ph * (1 + 1e-9));
  EXPECT_TRUE(std::fabs(w - pw) < 1e-6 * pw || std::fabs(h - ph) < 1e-6 * ph);
  // every area lies on the page rectangle of the map
  for (DL_Area* a : Areas()) {
    EXPECT_GE(a->m_bounds.left, p.left - 1);
    EXPECT_LE(a->m_bounds.right, p.right + 1);
  }
}

TEST_F(ImportFixture, BoundaryTextFileGivesOneAreaPerObject)
{
  ASSERT_EQ(Import(OneFile(Sample("us_states.bna"))), 1) << ::testing::PrintToString(MessageIds());
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 185u);
  EXPECT_EQ(TotalVertices(areas), 5322);
  // the first name is the primary identifier by default
  EXPECT_EQ(Pid(areas[0]), "Alabama");
  EXPECT_EQ(Sid(areas[0]), "AL");
}

TEST_F(ImportFixture, SecondNameFieldAsPrimaryGivesTheCodes)
{
  g_nonInteractive = 1;
  ASSERT_EQ(Import(OneFile(Sample("us_states.bna")), "PrimaryIDField=2"), 1);
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 185u);
  std::set<std::string> pids;
  for (DL_Area* a : areas)
    pids.insert(Pid(a));
  // the codes of the table of states
  std::ifstream csv(Sample("us_states.csv"));
  std::string line;
  std::getline(csv, line);
  std::set<std::string> codes;
  while (std::getline(csv, line))
    codes.insert(line.substr(0, line.find(',')));
  EXPECT_EQ(pids, codes);
}

TEST_F(ImportFixture, UndoOfImportRestoresTheDocument)
{
  const GPOINT scale = doc->m_mapToPageScale;
  const GPOINT origin = doc->m_pageOrigin;
  const GRECT map = doc->m_mapFrame.mapRect;
  const WORD flags = doc->m_mapFrame.flags;
  const int type = doc->m_mapFrame.coordSystem.params.type;
  ASSERT_TRUE(BeginUndo(7319));
  ASSERT_EQ(Import(OneFile(Sample("us_states.shp"))), 1);
  EndUndo(true);
  ASSERT_EQ(Areas().size(), 49u);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Areas().empty());
  EXPECT_EQ(Objects<DL_Text>(DOK_PID).size(), 0u);
  EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
  EXPECT_EQ(doc->m_pageOrigin.x, origin.x);
  EXPECT_EQ(doc->m_pageOrigin.y, origin.y);
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, map.left);
  EXPECT_EQ(doc->m_mapFrame.flags, flags);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, type);
  EXPECT_EQ(doc->GetActiveLayer()->m_boundaryFiles.GetSize(), 0);
}

namespace {

// A shapefile of one square of 20 x 30 km in projected metres, made with
// shapelib's tools.
bool MakeProjectedSquare(const std::string& base)
{
  const std::string q = "'" + base + "'";
  return std::system(("shpcreate " + q + " polygon").c_str()) == 0 &&
         std::system(("shpadd " + q + " 360000 4300000 360000 4330000 380000 4330000 380000 4300000 360000 4300000")
                         .c_str()) == 0;
}

}  // namespace

// A shapefile in UTM zone 15 north (made with shapelib's tools, its .prj the
// well-known text such files carry) appended to the latitude/longitude map of
// the states: its corners land where cs2cs puts them.
TEST_F(ImportFixture, ProjectedShapefileAppendedToALatLonMapMatchesCs2cs)
{
  ASSERT_EQ(Import(OneFile(Sample("us_states.shp"))), 1);
  const size_t states = Areas().size();
  const std::string base = (dir / "kansas_city").string();
  ASSERT_TRUE(MakeProjectedSquare(base));
  WriteText("kansas_city.prj",
            "PROJCS[\"WGS_1984_UTM_Zone_15N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
            "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
            "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
            "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
            "PARAMETER[\"Central_Meridian\",-93.0],PARAMETER[\"Scale_Factor\",0.9996],"
            "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]");
  ASSERT_EQ(Import(OneFile(base + ".shp"), nullptr, true), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);  // the map stays latitude/longitude
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), states + 1);
  DL_Area* added = areas.back();
  ASSERT_EQ(added->m_nVertices, 5);
  // cs2cs -f %.10f EPSG:32615 +to EPSG:4326 of the five corners
  const GPOINT expected[5] = {{-94.6130569643, 38.8376794359},
                              {-94.6192001335, 39.1079136144},
                              {-94.3879544681, 39.1108966614},
                              {-94.3826878945, 38.8406340294},
                              {-94.6130569643, 38.8376794359}};
  GPOINT* v = nullptr;
  added->GetVertices(&v);
  std::vector<GPOINT> lonLat(5);
  PageToMap(*doc, v, lonLat.data(), 5);
  // the import may keep either ring direction
  const bool same = std::fabs(lonLat[1].y - expected[1].y) < 1e-3;
  for (int i = 0; i < 5; ++i) {
    const GPOINT& e = expected[same ? i : 4 - i];
    EXPECT_NEAR(lonLat[i].x, e.x, 1e-6) << i;
    EXPECT_NEAR(lonLat[i].y, e.y, 1e-6) << i;
  }
}

TEST_F(ImportFixture, ProjectedShapefileIntoANewMapAdoptsItsSystem)
{
  const std::string base = (dir / "utm").string();
  ASSERT_TRUE(MakeProjectedSquare(base));
  WriteText("utm.prj",
            "PROJCS[\"NAD_1983_UTM_Zone_14N\",GEOGCS[\"GCS_North_American_1983\","
            "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
            "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
            "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
            "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-99.0],"
            "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]");
  ASSERT_EQ(Import(OneFile(base + ".shp")), 1) << ::testing::PrintToString(MessageIds());
  const CProjection& cs = doc->m_mapFrame.coordSystem;
  EXPECT_EQ(cs.params.type, 4);
  EXPECT_DOUBLE_EQ(cs.params.centralLon, -99);
  EXPECT_EQ(cs.datumType, 1);  // NAD83
  // the map coordinates are the file's own
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 1u);
  GPOINT* v = nullptr;
  areas[0]->GetVertices(&v);
  GPOINT m;
  PageToMap(*doc, &v[0], &m, 1);
  EXPECT_NEAR(m.x, 360000, 1e-6);
  EXPECT_NEAR(m.y, 4300000, 1e-6);
}
