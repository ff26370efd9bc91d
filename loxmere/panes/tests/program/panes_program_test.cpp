// The manager panes in the program's real windows, off screen: the program
// starts with its new map document, three layers and a layer of areas (with
// ID labels) are made in it, and the main frame's Layer Manager and Object
// Manager show them; a click on a row selects the area on the map, and a
// click of the select tool on the map selects the row.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Input.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "app/tests/program_startup_fixture.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_draw_test_support.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/tests/objects_test_support.h"
#include "link/WorksheetLinks.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/ClassedAreaRecords.h"
#include "panes/DataManagers.h"
#include "panes/LayerManagerBar.h"
#include "panes/ManagerPanes.h"
#include "panes/ObjectManagerBar.h"
#include "screenshot/Picture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "tools/MapTools.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

class PanesInProgram : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    windows.interactive = false;
    InstallPropertyInspector(g_app, windows);
    InstallManagerPanes(g_app, windows);
    InstallMapTools();
    // a layer lets go of its worksheet as in the program: the last release
    // destroys the document (and its automation object)
    InstallLinkServices();
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
    const char* args[] = {"loxmere"};
    g_app.m_cmdInfo.ParseCommandLine(1, args);
    ASSERT_TRUE(g_app.InitInstance());
    AfxPumpMessages();
    ASSERT_NE(GetMainFrame(), nullptr);
    ASSERT_EQ(windows.files->Documents().size(), 1u);
    doc = dynamic_cast<CPlotDoc*>(windows.files->Documents()[0]);
    ASSERT_NE(doc, nullptr);
    layers = CLayerManagerBar::GetInstance();
    objects = CObjectManagerBar::GetInstance();
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(objects, nullptr);
  }
  void TearDown() override
  {
    if (GetMainFrame())
      g_app.ExitInstance();
    ProgramStartupFixture::TearDown();
  }
  // Layers "Rivers" (the first), "States" (active, with the areas) and
  // "Roads" (on top); every area has a PID label.
  void MakeMap()
  {
    CurrentDocScope scope(doc, nullptr);
    CLayerList& list = doc->GetLayerList();
    PlotLayer* first = list.GetFirstLayer();
    first->SetName("Rivers");
    states = list.AddLayer("States", false);
    list.AddLayer("Roads", false);
    list.SetActiveLayer(states);
    const int step = 500000;
    for (int i = 0; i < 4; ++i) {
      DL_Area* a = lxtest::AddFilledSquare(states, -1200000 + i * step, -400000, 400000, RGB(0, 120 + 30 * i, 0));
      ASSERT_NE(a, nullptr);
      lxtest::AddLabel(*states->GetDisplayList(), a, DOK_PID, ("S" + std::to_string(i)).c_str(),
                       RECT{0, 0, 10, 10});
      areas.push_back(a);
    }
    doc->InvalidateViews(nullptr);
    GetMainFrame()->UpdatePanesForDocument(doc);
    AfxPumpMessages();
  }
  CString PaneTitle(int pane)
  {
    CString title;
    GetMainFrame()->Pane(pane).GetWindowText(title);
    return title;
  }
  CPlotView* View()
  {
    POSITION first = doc->GetFirstViewPosition();
    return first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
  }
  bool Shot(CPicture& picture)
  {
    for (int round = 0; round < 20; ++round) {
      AfxPumpMessages();
      if (GrabWindowPicture(GetMainFrame(), picture))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Save(const CPicture& picture, const char* name)
  {
    const char* out = std::getenv("LX_TEST_OUTPUT_DIR");
    SavePicture(((out ? std::filesystem::path(out) : dir) / name).string().c_str(), picture);
  }
  // Pixels of a colour inside a window's part of the frame's picture.
  int CountIn(const CPicture& picture, CWnd* wnd, uint32_t rgb)
  {
    RECT frame, area;
    GetMainFrame()->GetWindowRect(&frame);
    wnd->GetWindowRect(&area);
    OffsetRect(&area, -frame.left, -frame.top);
    int count = 0;
    for (int y = std::max<int>(0, area.top); y < std::min<int>(picture.height, area.bottom); ++y)
      for (int x = std::max<int>(0, area.left); x < std::min<int>(picture.width, area.right); ++x)
        count += (picture.At(x, y) & 0xFFFFFF) == rgb;
    return count;
  }

  CPlotDoc* doc = nullptr;
  CLayerManagerBar* layers = nullptr;
  CObjectManagerBar* objects = nullptr;
  PlotLayer* states = nullptr;
  std::vector<DL_Area*> areas;
};

TEST_F(PanesInProgram, TheMainFrameShowsTheLayerAndObjectManagers)
{
  MakeMap();
  EXPECT_STREQ(PaneTitle(PaneLayer).GetString(), "Layer Manager - States");
  EXPECT_STREQ(PaneTitle(PaneObject).GetString(), "Object Manager - Total objects: 4");
  // the tree: three layers in reverse list order, the active one marked by
  // its red triangle
  CLayerTreeCtrl& tree = layers->Tree();
  ASSERT_EQ(tree.GetRowCount(), 3);
  std::vector<std::string> names;
  for (int r = 0; r < 3; ++r) {
    LayerTreeItem item;
    tree.GetRowItem(r, &item);
    names.push_back(item.layer->GetName().GetString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Roads", "States", "Rivers"}));
  EXPECT_TRUE(tree.IsWindowVisible());
  EXPECT_TRUE(objects->List().IsWindowVisible());
  CPicture picture;
  ASSERT_TRUE(Shot(picture));
  Save(picture, "panes-main-frame.png");
  EXPECT_GT(CountIn(picture, &tree, 0xFF0000), 10) << "no active-layer marker in the tree";
  // another active layer: the title follows
  {
    CurrentDocScope scope(doc, nullptr);
    doc->GetLayerList().MarkAllLayers(false);
    doc->GetLayerList().GetFirstLayer()->SetManagerSelected(true);
    tree.SetFocusItem({doc->GetLayerList().GetFirstLayer(), 0});
    ASSERT_TRUE(layers->RunCommand(ID_LAYER_ACTIVATE));
  }
  EXPECT_STREQ(PaneTitle(PaneLayer).GetString(), "Layer Manager - Rivers");
  EXPECT_STREQ(PaneTitle(PaneObject).GetString(), "Object Manager");
}

TEST_F(PanesInProgram, ARowClickSelectsTheAreaAndAMapClickSelectsTheRow)
{
  MakeMap();
  CObjectListCtrl& grid = objects->List();
  ASSERT_EQ(grid.GetRowCount(), 4);
  // row 1 is the third area (rows run from the top object down)
  grid.EnsureRowVisible(1);
  const int shown = 1 - grid.GetTopRow();
  const POINT rowPoint{120, grid.GetHeaderHeight() + shown * grid.GetRowHeight() + grid.GetRowHeight() / 2};
  lxtest::Click(&grid, rowPoint);
  AfxPumpMessages();
  EXPECT_TRUE(areas[2]->IsSelected());
  EXPECT_EQ(states->GetDisplayList()->GetSelectedCount(), 1);
  EXPECT_STREQ(PaneTitle(PanePI).GetString(), "Property Inspector - Area");
  // a click of the select tool on the first area selects its row
  CPlotView* view = View();
  ASSERT_NE(view, nullptr);
  GPOINT centre{double(areas[0]->m_bounds.left + areas[0]->m_bounds.right) / 2,
                double(areas[0]->m_bounds.top + areas[0]->m_bounds.bottom) / 2};
  view->LogicalToDeviceD(&centre, 1);
  lxtest::Click(view, POINT{int(centre.x), int(centre.y)});
  AfxPumpMessages();
  ASSERT_TRUE(areas[0]->IsSelected());
  EXPECT_FALSE(areas[2]->IsSelected());
  EXPECT_TRUE(grid.IsRowSelected(3));
  EXPECT_FALSE(grid.IsRowSelected(1));
}

TEST_F(PanesInProgram, TheFramesSettingsKeepTheObjectManagersColumnWidths)
{
  CObjectListCtrl& grid = objects->List();
  grid.SetColumnWidth(9, 7 * grid.GetAverageCharWidth() + 2);
  GetMainFrame()->StoreWindowSettings();
  LONG stored = -1;
  ASSERT_TRUE(GetProfileNumberedLong("Toolbars\\ObjPropMan", "ColWidth", 9, 0, stored));
  EXPECT_EQ(stored, 7);
}

TEST_F(PanesInProgram, TheDataAndCoordinatesManagersShowTheSelectedArea)
{
  MakeMap();
  // the areas' data, linked to their layer
  LXWksDoc* worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  HWND sheet = worksheet->GetSheetWindow();
  const char* header[] = {"ID", "State", "Population"};
  for (int c = 0; c < 3; ++c)
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, c, header[c], WKS_TEXT));
  for (int r = 0; r < 4; ++r) {
    const std::string id = "S" + std::to_string(r), name = "State " + std::to_string(r);
    const double people = 1000.0 * (r + 1);
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r + 1, 0, id.c_str(), WKS_TEXT));
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r + 1, 1, name.c_str(), WKS_TEXT));
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r + 1, 2, &people, WKS_NUMBER));
  }
  states->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/states.csv", true);
  states->m_idColumn = 0;
  CObjectListCtrl& grid = objects->List();
  grid.EnsureRowVisible(2);
  const POINT rowPoint{120, grid.GetHeaderHeight() + (2 - grid.GetTopRow()) * grid.GetRowHeight() + 4};
  lxtest::Click(&grid, rowPoint);  // row 2: the second area, "S1"
  AfxPumpMessages();
  ASSERT_TRUE(areas[1]->IsSelected());
  CDataManagerBar* data = CDataManagerBar::GetInstance();
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(data, nullptr);
  ASSERT_NE(coords, nullptr);
  // the panes show what is selected even while their tabs are behind others
  data->ShowObjectOf(doc, areas[1], true);
  coords->ShowObjectOf(doc, areas[1], true);
  ASSERT_EQ(data->Grid().GetRowCount(), 3);
  EXPECT_STREQ(data->Grid().GetCell(1, 1).GetString(), "State 1");
  EXPECT_STREQ(data->Grid().GetCell(2, 1).GetString(), "2000");
  EXPECT_EQ(std::string(PaneTitle(PaneData).GetString()),
            std::string("Data Manager - ") + areas[1]->GetDescription().GetString());
  EXPECT_EQ(coords->Grid().GetRowCount(), 1 + 5);
  GetMainFrame()->Pane(PaneData).ActivateTab();
  AfxPumpMessages();
  EXPECT_TRUE(data->Grid().IsWindowVisible());
  CPicture picture;
  ASSERT_TRUE(Shot(picture));
  Save(picture, "panes-data-manager.png");
  states->ReleaseWorksheets(false);
}

// The Data Manager's "Stats" button in the main frame: a click on it shows
// the selected area's place among the values of its hatch map's column,
// and "Data" brings the linked row back.
TEST_F(PanesInProgram, TheStatsButtonShowsTheSelectedAreasStatistics)
{
  MakeMap();
  const LayerValueSourceFactory oldValues = SetLayerValueSourceFactory(nullptr);
  InstallWorksheetValueSources();
  LXWksDoc* worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  HWND sheet = worksheet->GetSheetWindow();
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, 0, "ID", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, 1, "Population", WKS_TEXT));
  for (int r = 0; r < 4; ++r) {
    const std::string id = "S" + std::to_string(r);
    const double people = 1000.0 * (r + 1);
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r + 1, 0, id.c_str(), WKS_TEXT));
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r + 1, 1, &people, WKS_NUMBER));
  }
  states->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/states.csv", true);
  states->m_idColumn = 0;
  auto* hatch = new HatchMapData(2);
  hatch->varColumn = 1;
  states->SetMapType(MAP_HATCH);
  states->SetMapTypeData(hatch);
  CDataManagerBar* data = CDataManagerBar::GetInstance();
  ASSERT_NE(data, nullptr);
  GetMainFrame()->Pane(PaneData).ActivateTab();
  AfxPumpMessages();
  {
    CurrentDocScope scope(doc, nullptr);
    states->GetDisplayList()->DeselectAll(false, false);
    areas[1]->Select(0, true, true);  // "S1", 2000 people
  }
  data->ShowObjectOf(doc, areas[1], true);
  ASSERT_TRUE(data->StatsButton().IsWindowVisible());
  lxtest::Click(&data->StatsButton(), POINT{20, 10});
  AfxPumpMessages();
  CLXSuperGridCtrl& grid = data->Grid();
  ASSERT_EQ(grid.GetMode(), CLXSuperGridCtrl::ModeStatistics);
  EXPECT_EQ(data->StatsButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(data->DataButton().GetCheck(), BST_UNCHECKED);
  ASSERT_EQ(grid.GetRowCount(), 13);
  EXPECT_STREQ(grid.GetCell(0, 1).GetString(), "S1");
  EXPECT_STREQ(grid.GetCell(1, 1).GetString(), "Population");
  EXPECT_STREQ(grid.GetCell(2, 1).GetString(), "Top 3 of 4");
  EXPECT_STREQ(grid.GetColumnHeader(0).GetString(), "Category");
  EXPECT_EQ(std::string(PaneTitle(PaneData).GetString()),
            std::string("Data Manager - ") + areas[1]->GetDescription().GetString());
  CPicture picture;
  ASSERT_TRUE(Shot(picture));
  Save(picture, "panes-data-manager-stats.png");
  lxtest::Click(&data->DataButton(), POINT{20, 10});
  AfxPumpMessages();
  EXPECT_EQ(grid.GetMode(), CLXSuperGridCtrl::ModeData);
  ASSERT_EQ(grid.GetRowCount(), 2);
  EXPECT_STREQ(grid.GetCell(1, 1).GetString(), "2000");
  states->SetMapType(MAP_BASE);
  states->SetMapTypeData(nullptr);
  delete hatch;
  states->ReleaseWorksheets(false);
  SetLayerValueSourceFactory(oldValues);
}

}  // namespace

namespace {

// Command 1062 on two selected areas opens the real properties sheet; a new
// fill colour chosen on its Fill page shows in the map view's pixels and is
// one undo step for both areas.
TEST_F(PanesInProgram, ThePropertiesCommandFillsTheSelectedAreasInOneStep)
{
  MakeMap();
  CPlotView* view = View();
  ASSERT_NE(view, nullptr);
  {
    CurrentDocScope scope(doc, nullptr);
    states->GetDisplayList()->DeselectAll(false, false);
    for (int i : {1, 2})
      areas[size_t(i)]->m_flags |= DOF_SELECTED;
    states->GetDisplayList()->MarkSelectionStale();
    ClearDocumentUndo(doc);
  }
  const uint32_t red = 0xFF0000;
  ASSERT_EQ(vkc::GetPaletteColor(22), RGB(255, 0, 0));
  CPicture before;
  ASSERT_TRUE(Shot(before));
  EXPECT_EQ(CountIn(before, view, red), 0);
  std::string title;
  int pages = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    CString text;
    d->GetWindowText(text);
    title = text.GetString();
    pages = sheet->GetPageCount();
    sheet->SetActivePage(1);
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    static_cast<vkc::CColorButton*>(sheet->GetActivePage()->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  view->SendMessage(WM_COMMAND, 1062, 0);
  AfxPumpMessages();
  EXPECT_EQ(title, "Properties");
  EXPECT_EQ(pages, 3);  // Line, Fill and the labels' ID Position
  EXPECT_EQ(areas[1]->m_fill.fgColor, RGB(255, 0, 0));
  EXPECT_EQ(areas[2]->m_fill.fgColor, RGB(255, 0, 0));
  EXPECT_NE(areas[0]->m_fill.fgColor, RGB(255, 0, 0));
  CPicture after;
  int shown = 0;
  for (int round = 0; round < 40 && shown < 400; ++round) {
    ASSERT_TRUE(Shot(after));
    shown = CountIn(after, view, red);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Save(after, "properties-sheet-fill.png");
  EXPECT_GT(shown, 400);
  CurrentDocScope scope(doc, nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NE(areas[1]->m_fill.fgColor, RGB(255, 0, 0));
  EXPECT_NE(areas[2]->m_fill.fgColor, RGB(255, 0, 0));
  EXPECT_FALSE(UndoLastTransaction());
}

}  // namespace
