// The contour map road end to end on the sample terrain: its 2 000 points
// imported through the program's boundary filter as point objects, their
// elevations linked through the real worksheet engine, the "Contour Map"
// sheet driven to OK with kriging, the traced lines in the map's picture,
// and on reopening the saved map no gridding while the data file is
// unchanged, a new grid after one value changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/ContourLevels.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/states_fixture.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

struct TerrainPoint {
  std::string x, y, z;  // as the sample file writes them
};

std::vector<TerrainPoint> ReadTerrain()
{
  std::ifstream in(lxtest::Sample("terrain.dat"));
  std::vector<TerrainPoint> points;
  std::string line;
  std::getline(in, line);  // X,Y,Z
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::stringstream s(line);
    TerrainPoint p;
    if (std::getline(s, p.x, ',') && std::getline(s, p.y, ',') && std::getline(s, p.z, ','))
      points.push_back(p);
  }
  return points;
}

class ContourRoad : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    RegisterContourMap();
    layer = doc->GetActiveLayer();
    points = ReadTerrain();
    ASSERT_EQ(points.size(), 2000u);
    // The points as a boundary file of one-point records, named T1, T2 ...
    std::string bna;
    for (size_t i = 0; i < points.size(); ++i)
      bna += "\"T" + std::to_string(i + 1) + "\",\"T" + std::to_string(i + 1) + "\",1\r\n" + points[i].x + "," +
             points[i].y + "\r\n";
    const std::string bnaPath = WriteText("terrain_points.bna", bna);
    dataPath = WriteData(points);
    g_nonInteractive = 1;  // the import takes the option string as it is
    ASSERT_EQ(Import(lxtest::OneFile(bnaPath), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, dataPath.data(), "", nullptr, false));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    SetPrepareLayerHook(nullptr);
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    ImportFixture::TearDown();
  }
  std::string WriteData(const std::vector<TerrainPoint>& pts)
  {
    std::string csv = "PID,Elevation\r\n";
    for (size_t i = 0; i < pts.size(); ++i) csv += "T" + std::to_string(i + 1) + "," + pts[i].z + "\r\n";
    return WriteText("terrain.csv", csv);
  }
  // The document's picture of the layer's extent.
  static CPicture Picture(CPlotDoc& in, const RECT& e, int width, int height)
  {
    std::unique_ptr<CDibGDC> context = maptest::SampleStates::PictureContext(e, width, height);
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    CurrentDocScope scope(&in, nullptr);
    EXPECT_TRUE(in.Draw(context.get(), &all, false));
    return lxtest::PictureOf(*context, width, height);
  }

  PlotLayer* layer = nullptr;
  std::vector<TerrainPoint> points;
  std::string dataPath;
};

TEST_F(ContourRoad, KrigedTerrainShowsItsTracedLinesAndReopensWithoutGridding)
{
  const RECT e = layer->GetExtent();
  const CPicture before = Picture(*doc, e, 640, 400);
  int method = -1;
  std::string variable;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CContourMapSheet*>(d);
    method = static_cast<CComboBox*>(sheet->GetGridPage().GetDlgItem(2147))->GetCurSel();
    // Red lines, so that the picture tells them from the black points.
    ContourMapData& r = *sheet->GetEditCopy();
    CContourOptionsPage& options = sheet->GetOptionsPage();
    sheet->SetActivePage(&options);
    options.CheckDlgButton(1107, 1);  // "&Draw contours on top of the layer"
    Command(&options, 1107, BN_CLICKED);
    r.minLine.color = RGB(255, 0, 0);
    r.lineFirst = 1;
    r.lineSet = 1;
    r.lineSkip = 0;
    ApplyContourLevelAttributes(&r, 4);
    Command(d, IDOK, BN_CLICKED);
  });
  const std::uint64_t griddings = GetGriddingCount();
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(method, GRID_METHOD_KRIGING);
  EXPECT_EQ(GetGriddingCount(), griddings + 1);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
  EXPECT_EQ(rec->source.dataCount, 2000);
  // The sample's values lie within a few hundred metres of 0 .. 1 400.
  EXPECT_GT(rec->source.grid.GetZMax(), 1000);
  EXPECT_LT(rec->source.grid.GetZMin(), 200);
  ASSERT_TRUE(rec->contents && rec->contents->lines);
  size_t traced = 0;
  for (const ContourLine& line : *rec->contents->lines)
    traced += !(line.flags & CONTOUR_LINE_BLANK_EDGE) && line.points.size() >= 2;
  EXPECT_GT(traced, 10u);

  // The picture: red lines where the points alone left the page white.
  const CPicture after = Picture(*doc, e, 640, 400);
  int red = 0, redBefore = 0;
  for (size_t i = 0; i < after.pixels.size(); ++i) {
    red += after.pixels[i] == 0xFFFF0000u;
    redBefore += before.pixels[i] == 0xFFFF0000u;
  }
  EXPECT_EQ(redBefore, 0);
  EXPECT_GT(red, 2000);
  SavePicture((lxtest::TestOutputDir() + "/contour_road_terrain.png").c_str(), after);
  // The lines run across the map: red in every fifth of its width.
  for (int band = 0; band < 5; ++band) {
    int inBand = 0;
    for (int y = 0; y < after.height; ++y)
      for (int x = band * after.width / 5; x < (band + 1) * after.width / 5; ++x) inBand += after.At(x, y) == 0xFFFF0000u;
    EXPECT_GT(inBand, 50) << band;
  }

  // Saved and reopened on the same data file: the stored grid stands.
  const std::string path = (dir / "terrain.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  const int rows = rec->source.grid.GetNRow(), cols = rec->source.grid.GetNCol();
  const double node = rec->source.grid.GetNode(rows / 2, cols / 2);
  const std::vector<double> nodes(rec->source.grid.GetData(), rec->source.grid.GetData() + size_t(rows) * cols);
  {
    const std::uint64_t start = GetGriddingCount();
    CPlotDoc reopened;
    {
      CurrentDocScope scope(&reopened, nullptr);
      ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    }
    EXPECT_EQ(GetGriddingCount(), start);
    auto* loaded = dynamic_cast<ContourMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->source.grid.GetNode(rows / 2, cols / 2), node);
    ASSERT_TRUE(loaded->contents && loaded->contents->lines);
    EXPECT_FALSE(loaded->contents->lines->empty());
  }

  // One elevation raised while no document holds the worksheet: the digest
  // differs and the map grids anew.
  ASSERT_TRUE(DetachLayerDataFile(layer));
  ASSERT_EQ(FindOpenWorksheetByPath(dataPath.c_str(), ""), nullptr);
  std::vector<TerrainPoint> changed = points;
  changed[0].z = "1999.5";
  WriteData(changed);
  {
    const std::uint64_t start = GetGriddingCount();
    CPlotDoc reopened;
    {
      CurrentDocScope scope(&reopened, nullptr);
      ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    }
    EXPECT_EQ(GetGriddingCount(), start + 1);
    auto* loaded = dynamic_cast<ContourMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->source.grid.GetNRow(), rows);
    ASSERT_EQ(loaded->source.grid.GetNCol(), cols);
    int differing = 0;
    for (size_t i = 0; i < nodes.size(); ++i) differing += loaded->source.grid.GetData()[i] != nodes[i];
    EXPECT_GT(differing, 0);
  }
}

}  // namespace
