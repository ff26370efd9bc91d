// The manager panes in the program's real windows, off screen: the program
// starts with its new map document, three layers and a layer of areas (with
// ID labels) are made in it, and the main frame's Layer Manager and Object
// Manager show them; a click on a row selects the area on the map, and a
// click of the select tool on the map selects the row. The states of
// samples/us_states.shp come in through the program's import and their
// worksheet through its Load Data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "app/LibraryBinding.h"
#include "app/tests/program_startup_fixture.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_draw_test_support.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/tests/objects_test_support.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/LinkCommands.h"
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
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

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
    InstallMore();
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
  // What a test adds to the program before it starts.
  virtual void InstallMore() {}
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

namespace {

// The program with its boundary import and its data links.
class StatesInProgram : public PanesInProgram {
 protected:
  void InstallMore() override
  {
    // the program's own folder: its import filters, data-access library,
    // worksheet engine and the engine's file filters
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
    InstallBoundaryImport(g_app);
    InstallDataLinks(g_app, windows);
    InstallMapTypes();
  }
  // File > Import with samples/us_states.shp into the new map's layer, and
  // Map > Load Data with samples/us_states.csv (its first column the IDs).
  void ImportAndLinkStates()
  {
    SetImportFileDialog([](const char*, const std::string&, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
    });
    GetMainFrame()->SendMessage(WM_COMMAND, 1000, 0);
    AfxPumpMessages();
    states = doc->GetActiveLayer();
    ASSERT_NE(states, nullptr);
    SetDataFileDialog([](const char*, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.csv"};
    });
    AfxQueueModalAction([](CWnd* dlg) { static_cast<CSelectIDColumnDlg*>(dlg)->OnOK(); });
    GetMainFrame()->SendMessage(WM_COMMAND, 1002, 0);
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u) << "the ID column dialog did not open";
    ASSERT_NE(states->GetLinkedWorksheet(), nullptr);
  }
  // The Object Manager's row of the state with the PID (-1: none).
  int RowOfState(const char* pid)
  {
    CObjectListCtrl& grid = objects->List();
    for (int r = 0; r < grid.GetRowCount(); ++r)
      if (DL_Text* label = grid.GetRowObject(r)->GetPIDLabel(); label && label->m_text == pid)
        return r;
    return -1;
  }
  // A click on the middle of a row of the Object Manager.
  void ClickRow(int row)
  {
    CObjectListCtrl& grid = objects->List();
    grid.EnsureRowVisible(row);
    lxtest::Click(&grid, POINT{120, grid.GetHeaderHeight() + (row - grid.GetTopRow()) * grid.GetRowHeight() + 4});
    AfxPumpMessages();
  }
  void TearDown() override
  {
    // the program ends without asking about changed documents
    if (windows.files)
      windows.files->m_askSave = [](const char*) { return IDNO; };
    if (windows.worksheets)
      windows.worksheets->m_askSave = [](const char*) { return IDNO; };
    SetDataFileDialog(nullptr);
    SetImportFileDialog(nullptr);
    PanesInProgram::TearDown();
    SetWorksheetWindows(nullptr);
    SetProgramFolderForLoader(nullptr);
    VKSetProgramFolder(nullptr);
  }
};

// The states of samples/us_states.shp imported through the program's
// import command, samples/us_states.csv linked through its Load Data, and
// two more layers made with the Layer Manager's New button: the main frame
// shows the three layers top first with the states' layer active (bold,
// with the red marker) in the title, the Object Manager counts the 49
// states without their ID labels, a click on a row selects the state on
// the map and shows its CSV row in the Data Manager, and a click on the map
// selects the row.
TEST_F(StatesInProgram, TheImportedAndLinkedStatesShowInThePanes)
{
  CPlotView* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_NO_FATAL_FAILURE(ImportAndLinkStates());
  const std::string statesName = states->GetName().GetString();

  // two new layers from the Layer Manager's tool bar (each new layer goes
  // on top and becomes active); the states' layer is marked by a click on
  // its row, moved forward with the tool bar, activated by a double click
  // on its name, and the mark goes to the top row by a click there
  CLayerTreeCtrl& tree = layers->Tree();
  CPaneButtonBar& bar = layers->ToolBar();
  auto button = [&](UINT id) {
    const RECT r = bar.GetButtonRect(id);
    lxtest::Click(&bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AfxPumpMessages();
  };
  auto namePoint = [&](int row) {
    LayerTreeItem item;
    EXPECT_TRUE(tree.GetRowItem(row, &item));
    const CLayerTreeCtrl::RowLayout l = tree.LayoutRow(item);
    return POINT{(l.textLeft + l.textRight) / 2, (row - tree.GetFirstRow()) * tree.GetRowHeight() + 4};
  };
  button(ID_LAYER_NEW);
  button(ID_LAYER_NEW);
  ASSERT_EQ(tree.GetRowCount(), 3);
  lxtest::Click(&tree, namePoint(2));
  AfxPumpMessages();
  ASSERT_TRUE(states->IsManagerSelected());
  button(ID_LAYER_MOVE_FORWARD);
  lxtest::DoubleClick(&tree, namePoint(1));
  AfxPumpMessages();
  lxtest::Click(&tree, namePoint(0));
  AfxPumpMessages();
  ASSERT_EQ(doc->GetActiveLayer(), states);
  EXPECT_FALSE(states->IsManagerSelected());

  // the rows run from the top layer down: the reverse of the list order
  std::vector<PlotLayer*> listOrder, rowOrder;
  for (POSITION pos = doc->GetLayerList().GetHeadPosition(); pos;)
    listOrder.push_back(doc->GetLayerList().GetNextLayer(pos));
  for (int r = 0; r < tree.GetRowCount(); ++r) {
    LayerTreeItem item;
    ASSERT_TRUE(tree.GetRowItem(r, &item));
    rowOrder.push_back(item.layer);
  }
  ASSERT_EQ(listOrder.size(), 3u);
  EXPECT_EQ(rowOrder, std::vector<PlotLayer*>(listOrder.rbegin(), listOrder.rend()));
  EXPECT_EQ(rowOrder[1], states);
  EXPECT_EQ(std::string(PaneTitle(PaneLayer).GetString()), "Layer Manager - " + statesName);

  // the Object Manager: one row per state, none for the ID labels
  CObjectListCtrl& grid = objects->List();
  EXPECT_STREQ(PaneTitle(PaneObject).GetString(), "Object Manager - Total objects: 49");
  ASSERT_EQ(grid.GetRowCount(), 49);
  EXPECT_GT(states->GetDisplayList()->GetCount(), 49) << "the states carry their ID labels";
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    DisplayObject* o = grid.GetRowObject(r);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_kind, DOK_AREA) << r;
  }

  CPicture picture;
  ASSERT_TRUE(Shot(picture));
  Save(picture, "panes-states.png");
  // the tree's picture: the red marker beside the active row only, and the
  // names of the three rows (the third cut by the pane's bottom)
  RECT frame, treeRect;
  GetMainFrame()->GetWindowRect(&frame);
  tree.GetWindowRect(&treeRect);
  OffsetRect(&treeRect, -frame.left, -frame.top);
  const int rowHeight = tree.GetRowHeight();
  auto rowBand = [&](int row) {
    RECT band = treeRect;
    band.top = treeRect.top + (row - tree.GetFirstRow()) * rowHeight;
    band.bottom = std::min<LONG>(band.top + rowHeight, treeRect.bottom);
    return band;
  };
  auto count = [&](const CPicture& p, const RECT& r, auto&& test) {
    int n = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(p.height, r.bottom); ++y)
      for (int x = std::max<int>(0, r.left); x < std::min<int>(p.width, r.right); ++x)
        n += test(p.At(x, y) & 0xFFFFFF) ? 1 : 0;
    return n;
  };
  auto red = [](uint32_t c) { return c == 0xFF0000; };
  auto ink = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 100; };
  EXPECT_GT(count(picture, rowBand(1), red), 10) << "the active layer's marker";
  EXPECT_EQ(count(picture, rowBand(0), red), 0);
  auto textBand = [&](int row) {
    LayerTreeItem item;
    tree.GetRowItem(row, &item);
    RECT band = rowBand(row);
    band.left = treeRect.left + tree.LayoutRow(item).textLeft;
    return band;
  };
  const int boldInk = count(picture, textBand(1), ink);
  EXPECT_GT(count(picture, textBand(0), ink), 20);
  EXPECT_GT(boldInk, 20);
  EXPECT_GT(count(picture, textBand(2), ink), 5) << "the third row's name shows at the pane's bottom";

  // a click on a row of the Object Manager selects the state on the map,
  // and the Data Manager (its tab brought up) shows the state's CSV row
  GetMainFrame()->Pane(PaneData).ActivateTab();
  AfxPumpMessages();
  DisplayObject* clicked = grid.GetRowObject(1);
  ASSERT_NE(clicked->GetPIDLabel(), nullptr);
  const std::string pid = clicked->GetPIDLabel()->m_text.c_str();
  ClickRow(1);
  EXPECT_TRUE(clicked->IsSelected());
  EXPECT_EQ(states->GetDisplayList()->GetSelectedCount(), 1);
  CDataManagerBar* data = CDataManagerBar::GetInstance();
  ASSERT_NE(data, nullptr);
  CLXSuperGridCtrl& record = data->Grid();
  std::vector<std::string> header, values;
  {
    std::ifstream csv(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
    std::string line;
    auto split = [](const std::string& l) {
      std::vector<std::string> out(1);
      bool quoted = false;
      for (char c : l) {
        if (c == '"')
          quoted = !quoted;
        else if (c == ',' && !quoted)
          out.emplace_back();
        else if (c != '\r')
          out.back() += c;
      }
      return out;
    };
    std::getline(csv, line);
    header = split(line);
    while (std::getline(csv, line))
      if (line.rfind(pid + ",", 0) == 0)
        values = split(line);
  }
  ASSERT_EQ(values.size(), header.size()) << pid;
  ASSERT_EQ(record.GetRowCount(), static_cast<int>(header.size()));
  for (size_t c = 0; c < header.size(); ++c) {
    EXPECT_EQ(std::string(record.GetCell(int(c), 0).GetString()), header[c]);
    const std::string shown = record.GetCell(int(c), 1).GetString();
    if (c >= 2)  // numbers as the worksheet shows them
      EXPECT_DOUBLE_EQ(std::atof(shown.c_str()), std::atof(values[c].c_str())) << header[c];
    else
      EXPECT_EQ(shown, values[c]) << header[c];
  }
  EXPECT_EQ(std::string(PaneTitle(PaneData).GetString()),
            std::string("Data Manager - ") + clicked->GetDescription().GetString());

  // a click of the select tool inside Kansas selects its row only
  const int otherRow = RowOfState("KS");
  ASSERT_GE(otherRow, 0);
  DisplayObject* other = grid.GetRowObject(otherRow);
  GPOINT centre = *other->CentroidRef();
  view->LogicalToDeviceD(&centre, 1);
  lxtest::Click(view, POINT{int(centre.x), int(centre.y)});
  AfxPumpMessages();
  ASSERT_TRUE(other->IsSelected());
  EXPECT_FALSE(clicked->IsSelected());
  EXPECT_TRUE(grid.IsRowSelected(otherRow));
  EXPECT_FALSE(grid.IsRowSelected(1));
  // the selection follows without scrolling the list: the row is scrolled
  // to, as a user would
  grid.EnsureRowVisible(otherRow);
  ASSERT_TRUE(Shot(picture));
  Save(picture, "panes-states-map-click.png");
  // the row shows selected in the frame's picture
  RECT gridRect;
  grid.GetWindowRect(&gridRect);
  OffsetRect(&gridRect, -frame.left, -frame.top);
  RECT selectedBand = gridRect;
  selectedBand.top = gridRect.top + grid.GetHeaderHeight() + (otherRow - grid.GetTopRow()) * grid.GetRowHeight();
  selectedBand.bottom = selectedBand.top + grid.GetRowHeight();
  auto highlight = [](uint32_t c) { return c == 0x0078D7; };
  EXPECT_GT(count(picture, selectedBand, highlight), 100) << "the selected row is shown";
  EXPECT_EQ(count(picture, gridRect, highlight), count(picture, selectedBand, highlight)) << "only that row";

  // another layer activated by a double click on its name: the states'
  // row loses its marker and its bold face
  lxtest::DoubleClick(&tree, namePoint(0));
  AfxPumpMessages();
  lxtest::Click(&tree, namePoint(2));
  AfxPumpMessages();
  ASSERT_EQ(doc->GetActiveLayer(), rowOrder[0]);
  ASSERT_TRUE(Shot(picture));
  EXPECT_EQ(count(picture, rowBand(1), red), 0);
  EXPECT_GT(count(picture, rowBand(0), red), 10);
  const int plainInk = count(picture, textBand(1), ink);
  EXPECT_GT(boldInk, plainInk + plainInk / 8) << "the active layer's name is drawn bold";
  EXPECT_EQ(std::string(PaneTitle(PaneLayer).GetString()),
            std::string("Layer Manager - ") + rowOrder[0]->GetName().GetString());
}

// A value edited in the Data Manager, in the program with the states'
// hatch map of "Area (sq km)": a double click on the value opens the cell's
// editor, Return writes the number into the linked worksheet as one step of
// the worksheet's undo, and the map follows (Kansas takes the class of the
// largest states); the worksheet's Undo brings the value and the class back.
TEST_F(StatesInProgram, ADataManagerEditGoesToTheWorksheetAndTheMapFollows)
{
  ASSERT_NO_FATAL_FAILURE(ImportAndLinkStates());
  AfxQueueModalAction([](CWnd* d) {
    auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    for (int i = 0; i < variable->GetCount(); ++i) {
      CString text;
      variable->GetLBText(i, text);
      if (std::string(text).find("Area (sq km)") != std::string::npos)
        variable->SetCurSel(i);
    }
    command(100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "5");  // five classes
    command(103, EN_KILLFOCUS);
    command(IDOK, BN_CLICKED);
  });
  GetMainFrame()->SendMessage(WM_COMMAND, MAP_HATCH, 0);  // Map > Hatch Map
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u) << "the hatch map dialog did not open";
  ASSERT_EQ(states->GetMapType(), MAP_HATCH);
  CObjectListCtrl& grid = objects->List();
  const int ks = RowOfState("KS"), tx = RowOfState("TX");
  ASSERT_GE(ks, 0);
  ASSERT_GE(tx, 0);
  auto* kansas = dynamic_cast<DL_Area*>(grid.GetRowObject(ks));
  auto* texas = dynamic_cast<DL_Area*>(grid.GetRowObject(tx));
  ASSERT_NE(kansas, nullptr);
  ASSERT_NE(texas, nullptr);
  // a state's class shows in the map window's picture at its centroid
  CPlotView* view = View();
  ASSERT_NE(view, nullptr);
  auto colourOf = [&](DL_Area* state) {
    CPicture picture;
    EXPECT_TRUE(Shot(picture));
    RECT frame, area;
    GetMainFrame()->GetWindowRect(&frame);
    view->GetWindowRect(&area);
    GPOINT at = *state->CentroidRef();
    view->LogicalToDeviceD(&at, 1);
    const int x = area.left - frame.left + int(at.x), y = area.top - frame.top + int(at.y);
    return x >= 0 && y >= 0 && x < picture.width && y < picture.height ? picture.At(x, y) & 0xFFFFFF : 0xFFFFFFFFu;
  };
  const uint32_t kansasBefore = colourOf(kansas), texasColour = colourOf(texas);
  ASSERT_NE(kansasBefore, texasColour) << "Kansas is not among the largest states";
  ASSERT_NE(texasColour, 0xFFFFFFu) << "Texas is filled";

  GetMainFrame()->Pane(PaneData).ActivateTab();
  AfxPumpMessages();
  ClickRow(ks);
  CDataManagerBar* data = CDataManagerBar::GetInstance();
  ASSERT_NE(data, nullptr);
  CLXSuperGridCtrl& record = data->Grid();
  ASSERT_GE(record.GetRowCount(), 3);
  ASSERT_STREQ(record.GetCell(2, 0).GetString(), "Area (sq km)");
  const std::string old = record.GetCell(2, 1).GetString();
  // a double click on the value opens the editor; Return ends it
  lxtest::DoubleClick(&record, POINT{150, record.GetHeaderHeight() + 2 * record.GetRowHeight() + record.GetRowHeight() / 2});
  AfxPumpMessages();
  CEdit* editor = record.GetEditor();
  ASSERT_NE(editor, nullptr) << "no editor over the value";
  CString shown;
  editor->GetWindowText(shown);
  EXPECT_EQ(std::string(shown.GetString()), old);
  editor->SetWindowText("700000");
  lxtest::KeyDown(editor, VK_RETURN);  // the editor goes with it
  AfxPumpMessages();
  EXPECT_EQ(record.GetEditor(), nullptr);
  EXPECT_STREQ(record.GetCell(2, 1).GetString(), "700000");
  LXWksDoc* worksheet = states->GetLinkedWorksheet();
  HWND sheet = worksheet->GetSheetWindow();
  int sheetRow = -1;
  for (int r = 1; r <= 60 && sheetRow < 0; ++r) {
    char id[16] = {};
    g_wks.engine.wksGetCellText(sheet, r, 0, id, sizeof id);
    if (std::string(id) == "KS")
      sheetRow = r;
  }
  ASSERT_GT(sheetRow, 0);
  double value = 0;
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet, sheetRow, 2, &value, sizeof value), WKS_NUMBER);
  EXPECT_DOUBLE_EQ(value, 700000);
  EXPECT_EQ(colourOf(kansas), texasColour) << "the map follows the new value";
  // Undo in the worksheet's window (Map > Worksheet opens it): the value
  // and the class come back
  GetMainFrame()->SendMessage(WM_COMMAND, 1003, 0);
  AfxPumpMessages();
  POSITION first = worksheet->GetFirstViewPosition();
  CView* sheetView = first ? worksheet->GetNextView(first) : nullptr;
  ASSERT_NE(sheetView, nullptr) << "no worksheet window";
  sheetView->SendMessage(WM_COMMAND, ID_WKS_UNDO, 0);
  AfxPumpMessages();
  if (auto* mapWindow = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()))
    mapWindow->MDIActivate();  // the map's window in front again
  AfxPumpMessages();
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet, sheetRow, 2, &value, sizeof value), WKS_NUMBER);
  EXPECT_DOUBLE_EQ(value, std::atof(old.c_str()));
  EXPECT_EQ(colourOf(kansas), kansasBefore) << "the map follows the undone value";
}

// A boundary whose name is 70 002 characters long, imported with File >
// Import: the name is kept whole and the Object Manager paints its row
// with the start of the name that fits the cell.
TEST_F(StatesInProgram, AVeryLongNameIsImportedWholeAndItsRowIsPainted)
{
  const std::string name(70002, 'W');
  const std::filesystem::path file = dir / "long.bna";
  std::ofstream(file, std::ios::binary) << "\"" << name << "\",\"OH\",5\r\n0,0\r\n4,0\r\n4,4\r\n0,4\r\n0,0\r\n";
  SetImportFileDialog([file](const char*, const std::string&, const char*) {
    return std::vector<std::string>{file.string()};
  });
  GetMainFrame()->SendMessage(WM_COMMAND, 1000, 0);
  AfxPumpMessages();
  SetImportFileDialog(nullptr);
  CObjectListCtrl& grid = objects->List();
  int row = -1;
  for (int r = 0; r < grid.GetRowCount(); ++r)
    if (DL_Text* label = grid.GetRowObject(r)->GetPIDLabel(); label && label->m_text.GetLength() > 1000)
      row = r;
  ASSERT_GE(row, 0) << "no row holds the long name";
  EXPECT_EQ(std::string(grid.GetRowObject(row)->GetPIDLabel()->m_text.GetString()), name);
  CPicture picture;
  ASSERT_TRUE(Shot(picture));
  // the row's cells were drawn: dark text on the list's light ground
  int dark = 0;
  RECT frame, area;
  GetMainFrame()->GetWindowRect(&frame);
  grid.GetWindowRect(&area);
  OffsetRect(&area, -frame.left, -frame.top);
  for (int y = std::max<int>(0, area.top); y < std::min<int>(picture.height, area.bottom); ++y)
    for (int x = std::max<int>(0, area.left); x < std::min<int>(picture.width, area.right); ++x) {
      const uint32_t c = picture.At(x, y);
      dark += ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
    }
  EXPECT_GT(dark, 20);
}

}  // namespace
