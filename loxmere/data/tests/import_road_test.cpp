// The import road over the program's filters and the sample boundaries:
// objects, identifiers, the fit of the map, undo and the failures.
#include <cmath>
#include <set>

#include "base/Undo.h"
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
