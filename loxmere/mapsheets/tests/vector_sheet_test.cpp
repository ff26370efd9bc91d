// The "Vector Map" sheet driven off screen through command 1094's road on
// the sample states with "Area (sq km)" linked: the variable on the Data
// page, frequencies and lengths on the options page; OK grids and applies as
// one undo step, Cancel leaves none, lengths out of order keep the sheet
// open; the names of the grid and triangles files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "base/DataFiles.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorMap.h"
#include "maps/tests/symbol_road_support.h"
#include "mapsheets/MapSheets.h"
#include "mapsheets/VectorMapSheet.h"
#include "meshcraft/Data.h"
#include "shell/DefaultSettings.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

constexpr int kArea = 2;

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
CWnd* Page(CWnd* d, int i)
{
  static_cast<CPropertySheet*>(d)->SetActivePage(i);
  return static_cast<CPropertySheet*>(d)->GetPage(i);
}

class VectorSheetTest : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterVectorMap();
    InstallMapSheets();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    SetDefSetInt(DS_gdMethod, GRID_METHOD_INVERSE_DISTANCE);
    SetDefSetInt(DS_gdNcol, 40);
    SetDefSetInt(DS_gdNrow, 40);
    SetDefSetInt(DS_vecColorMethod, VECCOLOR_UNIFORM);
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = kArea;
    extent = layer->GetExtent();
  }
  void TearDown() override
  {
    SetVectorMapDialogRunner(nullptr);
    StatesRoad::TearDown();
  }
  // The options page's frequencies and lengths (inches), then the button.
  void Queue(const char* shaftMin, const char* headMin, const char* headMax, int button)
  {
    AfxQueueModalAction([=, this](CWnd* d) {
      CWnd* data = Page(d, 0);
      static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
      Command(data, 100, CBN_SELCHANGE);
      CWnd* options = Page(d, 2);
      options->SetDlgItemText(3662, "4");
      options->SetDlgItemText(3663, "4");
      options->SetDlgItemText(3654, shaftMin);
      options->SetDlgItemText(3656, "0.8");
      options->SetDlgItemText(3647, headMin);
      options->SetDlgItemText(3649, headMax);
      options->SetDlgItemText(3650, "0.05");
      options->SetDlgItemText(3651, "0.1");
      Command(d, button, BN_CLICKED);
      stayedOpen = d->GetSafeHwnd() && d->IsWindowVisible();
      if (stayedOpen)
        Command(d, IDCANCEL, BN_CLICKED);
    });
  }
  RECT extent{};
  bool stayedOpen = false;
};

TEST_F(VectorSheetTest, OkGridsTheVariableAndDrawsArrowsAsOneStep)
{
  const std::vector<COLORREF> base = Picture(*doc, extent, 600, 400);
  const int before = doc->m_nUndoCount;
  Queue("0.2", "0.05", "0.1", IDOK);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  EXPECT_FALSE(stayedOpen);
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  auto* rec = dynamic_cast<VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, kArea);
  EXPECT_EQ(rec->xFrequency, 4);
  EXPECT_EQ(rec->yFrequency, 4);
  EXPECT_EQ(rec->minShaft, 200);
  EXPECT_EQ(rec->maxShaft, 800);
  EXPECT_EQ(rec->source.method, GRID_METHOD_INVERSE_DISTANCE);
  ASSERT_TRUE(rec->grid1.HasNodes());
  ASSERT_TRUE(rec->grid2.HasNodes());
  EXPECT_EQ(rec->grid2.GetNCol(), 40);
  const std::vector<COLORREF> shot = Picture(*doc, extent, 600, 400);
  int changed = 0;
  for (size_t i = 0; i < shot.size(); ++i)
    changed += shot[i] != base[i];
  EXPECT_GT(changed, 200);
  // LX_KEEP_ROAD_MAPS names a folder that keeps the map, to be opened in the
  // program.
  if (const char* keep = std::getenv("LX_KEEP_ROAD_MAPS")) {
    const std::string path = std::string(keep) + "/vectors.vkm";
    EXPECT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  }
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Picture(*doc, extent, 600, 400) == base);
}

int g_griddings = 0;
bool CountedGridding(PlotLayer* layer, VectorMapData* record)
{
  ++g_griddings;
  return GridVectorMapFromLayer(layer, record);
}

// The "Gridding" page between the two: its method and grid size reach the
// record; an unchanged map opened again keeps its grids, a changed size
// grids once more.
TEST_F(VectorSheetTest, TheGriddingPageSetsMethodAndSizeAndRegridsOnlyOnChange)
{
  g_griddings = 0;
  SetVectorGriddingHook(CountedGridding);
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* data = Page(d, 0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
    Command(data, 100, CBN_SELCHANGE);
    auto* sheet = static_cast<CPropertySheet*>(d);
    EXPECT_EQ(sheet->GetPageCount(), 3);
    CWnd* grid = Page(d, 1);
    // One datum per outline with a value: the 49 states and their islands.
    EXPECT_GE(static_cast<CVectorMapSheet*>(d)->GridDataSet().nActive(), 49);
    auto* method = static_cast<CComboBox*>(grid->GetDlgItem(2147));
    EXPECT_EQ(method->GetCurSel(), GRID_METHOD_INVERSE_DISTANCE);
    method->SetCurSel(GRID_METHOD_TRIANGULATION);
    Command(grid, 2147, CBN_SELCHANGE);
    grid->SetDlgItemText(2139, "30");
    grid->SetDlgItemText(2144, "25");
    Page(d, 2);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  auto* rec = dynamic_cast<VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_TRIANGULATION);
  EXPECT_EQ(rec->grid2.GetNCol(), 30);
  EXPECT_EQ(rec->grid2.GetNRow(), 25);
  EXPECT_EQ(g_griddings, 1);

  // Opened again and closed with OK: the stored grids stay.
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* grid = Page(d, 1);
    EXPECT_EQ(static_cast<CComboBox*>(grid->GetDlgItem(2147))->GetCurSel(), GRID_METHOD_TRIANGULATION);
    EXPECT_EQ(grid->GetDlgItemInt(2139), 30u);
    Page(d, 2);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  EXPECT_EQ(g_griddings, 1);

  // A new grid size grids once more.
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* grid = Page(d, 1);
    grid->SetDlgItemText(2139, "20");
    Page(d, 2);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  EXPECT_EQ(g_griddings, 2);
  rec = dynamic_cast<VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->grid2.GetNCol(), 20);
  SetVectorGriddingHook(nullptr);
}

TEST_F(VectorSheetTest, AHeadLongerThanTheShaftIsRefusedWith5276)
{
  const int before = doc->m_nUndoCount;
  Queue("0.5", "0.6", "0.6", IDOK);  // shaft 0.5 with head 0.6
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Symbol width and head size must be <= shaft length");
}

TEST_F(VectorSheetTest, CancelLeavesNoStep)
{
  const int before = doc->m_nUndoCount;
  Queue("0.2", "0.05", "0.1", IDCANCEL);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_VECTOR, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
}

TEST(VectorGridFiles, NamesFollowTheDataFile)
{
  struct Case {
    const char* data;
    int type;
    const char* grid;
    const char* triangles;
  };
  const Case cases[] = {
      {"/data/wells.csv", 2, "/data/wells_out.grd", "/data/wells_out.vkb"},
      {"/data/wells.xls", 3, "/data/wells_out.dat", "/data/wells_out.vkb"},
      {"", 2, "/program/out_out.grd", "/program/out_out.vkb"},
  };
  for (const Case& c : cases) {
    std::string grid, triangles;
    VectorGridFileNames(c.data, "/program", c.type, &grid, &triangles);
    EXPECT_EQ(grid, c.grid) << c.data;
    EXPECT_EQ(triangles, c.triangles) << c.data;
  }
}

}  // namespace
