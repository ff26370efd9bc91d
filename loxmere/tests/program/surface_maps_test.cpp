// Surface maps in the program's real windows, off screen: the sample terrain's
// scattered X, Y, Z rows loaded as the map layer's data (Load Data), made
// points by a pin map on their coordinates, then the contour and gradient
// maps made from their sheets with the defaults they open with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "base/DataFiles.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ContourLevels.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/GridMethodDlgs.h"
#include "maps/GridPage.h"
#include "shell/DefaultSettings.h"
#include "testsupport/TempDir.h"
#include "mapview/DrawThread.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "zadeva/zadeva.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "automation_fixture.h"
#include "program_fixture.h"
#include "view_picture.h"
#include "status_texts.h"
#include "gauge_watch.h"
#include "worksheet_entry.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "thematic/GridMapRecords.h"
#include "thematic/LevelCells.h"
#include "thematic/LevelRangeDlg.h"
#include "thematic/LevelTable.h"
#include "win/messages.h"

namespace {

std::string SamplePath(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return static_cast<const char*>(text);
}

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// OK on a sheet; one that stays open (it refused) is a failure, and is
// cancelled so that the test goes on.
void PressOK(CWnd* sheet)
{
  Command(sheet, IDOK);
  if (sheet->GetSafeHwnd() && sheet->IsWindowVisible()) {
    ADD_FAILURE() << "the sheet stayed open after OK";
    Command(sheet, IDCANCEL);
  }
}

CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }

void Choose(CWnd* page, int id, int index)
{
  Combo(page, id)->SetCurSel(index);
  Command(page, id, CBN_SELCHANGE);
}

// The program's messages as they were shown.
std::vector<std::string> g_messages;
int RecordMessage(const char* text, const char*, UINT)
{
  g_messages.emplace_back(text ? text : "");
  return IDOK;
}

// A column list's entry for the column whose heading is the given text.
void ChooseColumn(CWnd* page, int id, const char* heading)
{
  CComboBox* combo = Combo(page, id);
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    const std::string item = static_cast<const char*>(text);
    if (item.size() >= std::strlen(heading) && item.compare(item.size() - std::strlen(heading), std::string::npos, heading) == 0) {
      Choose(page, id, i);
      return;
    }
  }
  ADD_FAILURE() << "no column " << heading;
}

// The contour sheet's data on "Z" and its Levels page shown: the page's
// level list (null without one).
CLevelTableCtl* ShowLevelsOnZ(CContourMapSheet* sheet)
{
  ChooseColumn(sheet->GetActivePage(), 100, "Z");
  CContourLevelsPage& page = sheet->GetLevelsPage();
  sheet->SetActivePage(&page);
  return page.GetLevelList();
}

class SurfaceMaps : public lxtest::ProgramFixture {
 protected:
  // The program's own default settings beside it, as it is installed.
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    // The import filters the program finds beside itself.
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    g_messages.clear();
    ui.dialogs.clear();
    oldHook = AfxSetMessageBoxHook(&RecordMessage);
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    for (const std::string& m : g_messages) std::printf("message: %s\n", m.c_str());
    for (const auto& m : ui.dialogs) std::printf("message: %s\n", m.text.c_str());
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }

  // File > Load Data with the sample terrain: the file dialog answered with
  // its path, the ID column dialog with OK.
  void LoadTerrain()
  {
    std::vector<std::string> seen;
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(SamplePath("terrain.dat").c_str());
      files->Accept();
    });
    AfxQueueModalAction([&](CWnd* d) {
      seen.push_back(Caption(d));
      Command(d, IDOK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1002));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }

  // Map > Pin Map over the X and Y columns: one point per row.
  void PinTerrain()
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      CPropertyPage* general = sheet->GetPage(0);
      ChooseColumn(general, 107, "X");
      ChooseColumn(general, 108, "Y");
      PressOK(d);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }

  // Map > Contour Map over the pinned terrain's Z column, with what more the
  // sheet is given before OK; the status bar's texts of the run come back.
  std::vector<std::string> ContourMapStatusTexts(const std::function<void(CContourMapSheet*)>& more = {})
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CContourMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      ChooseColumn(sheet->GetActivePage(), 100, "Z");
      if (more) more(sheet);
      PressOK(d);
    });
    lxtest::StatusTexts texts;
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
    AfxPumpMessages();
    EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
    return texts.Shown();
  }

  // The map window's picture once its drawing ended.
  CPicture ViewPicture()
  {
    return lxtest::SettledViewPicture(doc, view);
  }
  int CountPoints() const
  {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      n += o->IsBoundaryObject();
    }
    return n;
  }

  PlotLayer* layer = nullptr;
  AfxMessageBoxHook oldHook = nullptr;
};

// The names on the sheet's tabs, as the user reads them.
std::vector<std::string> TabTexts(CPropertySheet* sheet)
{
  std::vector<std::string> texts;
  CTabCtrl* tab = sheet->GetTabControl();
  for (int i = 0; tab && i < tab->GetItemCount(); ++i) texts.push_back(static_cast<const char*>(tab->GetItemText(i)));
  return texts;
}

// Pixels of the picture whose colour is far from grey: blue-ish and red-ish.
struct Hues {
  int blue = 0, red = 0;
};
Hues CountHues(const CPicture& p)
{
  Hues h;
  for (uint32_t c : p.pixels) {
    const int r = (c >> 16) & 0xFF, b = c & 0xFF;
    h.blue += b > r + 100;
    h.red += r > b + 100;
  }
  return h;
}

// The Contour Map command on the terrain's points: the sheet opens on its
// Data page, the method is the one map.set holds (Kriging), the levels it
// offers lie within the data, the Levels table shows several levels at
// once, and OK with "Fill Contours" makes a contour map whose levels lie
// within the grid, its bands filled with the level colours in the window.
TEST_F(SurfaceMaps, ContourMapFromTheTerrainPointsOpensOnTheDataPageWithStoredDefaults)
{
  LoadTerrain();
  PinTerrain();
  ASSERT_EQ(CountPoints(), 2000);
  const CPicture before = ViewPicture();
  std::vector<std::string> tabs;
  int active = -1, method = -1;
  std::string shown;
  std::vector<double> offered;
  double dataMin = 0, dataMax = 0;
  int tableHeight = 0, rowHeight = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    tabs = TabTexts(sheet);
    active = sheet->GetActiveIndex();
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    const ContourMapData& r = *sheet->GetEditCopy();
    dataMin = r.source.dataLimits[4];
    dataMax = r.source.dataLimits[5];
    for (int i = 0; i < r.levels.GetCount(); ++i) offered.push_back(r.levels[i].value);
    method = r.source.method;
    sheet->SetActivePage(&sheet->GetGridPage());
    CComboBox* methods = Combo(&sheet->GetGridPage(), 2147);
    CString text;
    if (methods->GetCurSel() >= 0) methods->GetLBText(methods->GetCurSel(), text);
    shown = static_cast<const char*>(text);
    CContourLevelsPage& levels = sheet->GetLevelsPage();
    sheet->SetActivePage(&levels);
    RECT box{};
    levels.GetDlgItem(1010)->GetClientRect(&box);
    tableHeight = box.bottom - box.top;
    rowHeight = levels.GetLevelList()->DialogUnitsToPixelsY(8);
    levels.CheckDlgButton(1009, 1);  // "&Fill Contours"
    Command(&levels, 1009);
    CContourOptionsPage& options = sheet->GetOptionsPage();
    sheet->SetActivePage(&options);
    options.CheckDlgButton(1107, 1);  // "&Draw contours on top of the layer"
    Command(&options, 1107);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_FALSE(tabs.empty());
  EXPECT_EQ(tabs[0], "Data");
  EXPECT_EQ(active, 0);
  EXPECT_EQ(method, GRID_METHOD_KRIGING);
  EXPECT_EQ(shown, "Kriging");
  // The offered levels: ascending, within the data's Z range (their ends
  // rounded).
  ASSERT_GE(offered.size(), 2u);
  EXPECT_LT(dataMin, dataMax);
  const double slack = (dataMax - dataMin) / 50;
  for (size_t i = 0; i < offered.size(); ++i) {
    EXPECT_GE(offered[i], dataMin - slack) << i;
    EXPECT_LE(offered[i], dataMax + slack) << i;
    if (i) {
      EXPECT_GT(offered[i], offered[i - 1]) << i;
    }
  }
  // The table shows at least eight rows.
  EXPECT_GE(tableHeight, 8 * rowHeight);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;

  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // The Data page's choices reached the layer: its variable and value range.
  EXPECT_EQ(layer->m_nDataColumns, 1);
  EXPECT_EQ(layer->m_dataColumns[0], 2);
  EXPECT_DOUBLE_EQ(layer->m_valueMin, dataMin);
  EXPECT_DOUBLE_EQ(layer->m_valueMax, dataMax);
  EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
  EXPECT_EQ(rec->source.dataCount, 2000);
  // The labels' font is left aligned and vertically centred.
  EXPECT_EQ(rec->font.flags & 0x000F, 0x000C);
  const grd::CGrid& grid = rec->source.grid;
  ASSERT_GE(rec->levels.GetCount(), 2);
  const double margin = (grid.GetZMax() - grid.GetZMin()) / 50;
  for (int i = 0; i < rec->levels.GetCount(); ++i) {
    EXPECT_GE(rec->levels[i].value, grid.GetZMin() - margin) << i;
    EXPECT_LE(rec->levels[i].value, grid.GetZMax() + margin) << i;
  }
  // The bands in the window: the spectrum's blue and red where the pins
  // alone left none.
  const CPicture after = ViewPicture();
  SavePicture((lxtest::TestOutputDir() + "/surface_contour_fill.png").c_str(), after);
  const Hues was = CountHues(before), now = CountHues(after);
  EXPECT_GT(now.blue, was.blue + after.width * after.height / 50);
  EXPECT_GT(now.red, was.red + after.width * after.height / 50);
}

// The Levels page edits its levels as the user does: choosing the Level
// column asks for an evenly spaced range, a double click on a Label cell
// switches the level's label and on a Level cell asks for its value, Save
// writes a level file and Load reads one back; OK gives the map those levels.
TEST_F(SurfaceMaps, TheLevelsPageEditsItsLevelsThroughItsListTheRangeDialogAndLevelFiles)
{
  LoadTerrain();
  PinTerrain();
  lxtest::TempDir dir("lx_contour_levels");
  const std::string file = dir.File("mine.lvl");
  auto values = [](const CLevelTable& t) {
    std::vector<double> v;
    for (int i = 0; i < t.GetCount(); ++i) v.push_back(t[i].value);
    return v;
  };
  std::string limits;
  std::vector<double> ranged, edited, saved, loaded;
  int labelOnce = -1, labelTwice = -1;
  std::string header;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    CLevelTableCtl* list = ShowLevelsOnZ(sheet);
    ASSERT_NE(list, nullptr);
    CContourLevelsPage& page = sheet->GetLevelsPage();
    const CLevelTable& levels = sheet->GetEditCopy()->levels;
    // the Level column: the range dialog
    // the Level column chosen, the range dialog given first, last, interval
    auto range = [&](const char* first, const char* last, const char* interval) {
      AfxQueueModalAction([&](CWnd* dialog) {
        CString text;
        dialog->GetDlgItemText(IDC_LR_LIMITS, text);
        limits = static_cast<const char*>(text);
        dialog->SetDlgItemText(IDC_LR_MINIMUM, first);
        dialog->SetDlgItemText(IDC_LR_MAXIMUM, last);
        dialog->SetDlgItemText(IDC_LR_INTERVAL, interval);
        Command(dialog, IDOK);
      });
      list->ClickItem(0 * LEVEL_COLUMNS + LEVEL_COL_VALUE);
      AfxPumpMessages();
    };
    range("0", "100", "25");
    ranged = values(levels);
    // the Label cell of the second level, once and twice
    const int before = levels[1].flags & 1;
    list->DoubleClickItem(1 * LEVEL_COLUMNS + LEVEL_COL_LABEL);
    labelOnce = (levels[1].flags & 1) != before;
    list->DoubleClickItem(1 * LEVEL_COLUMNS + LEVEL_COL_LABEL);
    labelTwice = (levels[1].flags & 1) != before;
    // the Level cell of the third level: its value
    AfxQueueModalAction([](CWnd* prompt) {
      prompt->SetDlgItemText(100, "60");
      Command(prompt, IDOK);
    });
    list->DoubleClickItem(2 * LEVEL_COLUMNS + LEVEL_COL_VALUE);
    AfxPumpMessages();
    edited = values(levels);
    // Save, then another range, then Load the saved file back
    // the page's file buttons, their file dialog given the level file
    auto fileButton = [&](int id) {
      AfxQueueModalAction([&](CWnd* w) {
        auto* box = dynamic_cast<CFileDialog*>(w);
        ASSERT_NE(box, nullptr);
        box->SetFileNameText(file.c_str());
        box->Accept();
      });
      Command(&page, id);
      AfxPumpMessages();
    };
    fileButton(1015);
    saved = values(levels);
    range("10", "20", "5");
    fileButton(1014);
    loaded = values(levels);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_NE(limits.find(" to "), std::string::npos) << limits;
  EXPECT_EQ(ranged, (std::vector<double>{0, 25, 50, 75, 100}));
  EXPECT_EQ(labelOnce, 1);
  EXPECT_EQ(labelTwice, 0);
  EXPECT_EQ(edited, (std::vector<double>{0, 25, 60, 75, 100}));
  EXPECT_EQ(saved, edited);
  std::ifstream in(file);
  std::getline(in, header);
  EXPECT_EQ(header, "LVL2\r");  // a text file's lines end in CR LF
  EXPECT_EQ(loaded, edited);
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(values(rec->levels), edited);
}

// The range dialog of the Levels page: "Use Defaults" proposes a rounded
// range reaching an interval beyond the grid's limits on both sides; a
// minimum above the maximum and an interval of 0 are refused with their
// messages and the dialog stays; Cancel leaves the levels as they were.
TEST_F(SurfaceMaps, TheRangeDialogProposesDefaultsBeyondTheGridAndRefusesABadRange)
{
  LoadTerrain();
  PinTerrain();
  std::string limits;
  double first = 0, last = 0, interval = 0;
  bool stayed = false;
  std::vector<std::string> refusals;
  std::vector<double> before, after;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    CLevelTableCtl* list = ShowLevelsOnZ(sheet);
    ASSERT_NE(list, nullptr);
    const CLevelTable& levels = sheet->GetEditCopy()->levels;
    for (int i = 0; i < levels.GetCount(); ++i)
      before.push_back(levels[i].value);
    AfxQueueModalAction([&](CWnd* dialog) {
      CString text;
      dialog->GetDlgItemText(IDC_LR_LIMITS, text);
      limits = static_cast<const char*>(text);
      Command(dialog, IDC_LR_DEFAULTS);
      auto number = [&](int id) {
        CString t;
        dialog->GetDlgItemText(id, t);
        return std::atof(t.GetString());
      };
      first = number(IDC_LR_MINIMUM);
      last = number(IDC_LR_MAXIMUM);
      interval = number(IDC_LR_INTERVAL);
      const size_t shown = ui.dialogs.size();
      dialog->SetDlgItemText(IDC_LR_MINIMUM, "10");
      dialog->SetDlgItemText(IDC_LR_MAXIMUM, "5");
      Command(dialog, IDOK);
      dialog->SetDlgItemText(IDC_LR_MINIMUM, "0");
      dialog->SetDlgItemText(IDC_LR_MAXIMUM, "10");
      dialog->SetDlgItemText(IDC_LR_INTERVAL, "0");
      Command(dialog, IDOK);
      stayed = dialog->IsWindowVisible() != FALSE;
      for (size_t i = shown; i < ui.dialogs.size(); ++i)
        refusals.push_back(ui.dialogs[i].text);
      Command(dialog, IDCANCEL);
    });
    list->ClickItem(0 * LEVEL_COLUMNS + LEVEL_COL_VALUE);
    AfxPumpMessages();
    for (int i = 0; i < levels.GetCount(); ++i)
      after.push_back(levels[i].value);
    Command(sheet, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  const size_t to = limits.find(" to ");
  ASSERT_NE(to, std::string::npos) << limits;
  const double gridMin = std::atof(limits.substr(0, to).c_str()), gridMax = std::atof(limits.substr(to + 4).c_str());
  ASSERT_LT(gridMin, gridMax) << limits;
  EXPECT_GT(interval, 0);
  EXPECT_LT(first, gridMin) << "a whole interval below the grid";
  EXPECT_GT(last, gridMax) << "a whole interval above the grid";
  EXPECT_GE(first, gridMin - 2 * interval);
  EXPECT_LE(last, gridMax + 2 * interval);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0], "Minimum contour > maximum contour");
  EXPECT_EQ(refusals[1], "Value must be > 0");
  EXPECT_EQ(after, before) << "Cancel leaves the levels";
}

// The Gradient Map command on the terrain's points: the sheet opens on its
// Data page, then "Gridding" and "Gradient Options", with the method
// map.set holds; OK on the elevations colours the map from blue to red.
TEST_F(SurfaceMaps, GradientMapFromTheTerrainPointsOpensOnTheDataPageWithStoredDefaults)
{
  LoadTerrain();
  PinTerrain();
  ASSERT_EQ(CountPoints(), 2000);
  std::vector<std::string> tabs;
  int active = -1;
  std::string shown;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    tabs = TabTexts(sheet);
    active = sheet->GetActiveIndex();
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    sheet->SetActivePage(&sheet->GetGridPage());
    CComboBox* methods = Combo(&sheet->GetGridPage(), 2147);
    CString text;
    if (methods->GetCurSel() >= 0) methods->GetLBText(methods->GetCurSel(), text);
    shown = static_cast<const char*>(text);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Data", "Gridding", "Gradient Options"}));
  EXPECT_EQ(active, 0);
  EXPECT_EQ(shown, "Kriging");
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
  EXPECT_EQ(rec->source.dataCount, 2000);
  // The map's picture (under the pins in the window): the spectrum's blue
  // at the low ground, its red at the peaks.
  ASSERT_TRUE(rec->picture);
  const GradientImage& image = *rec->picture;
  int blue = 0, red = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const COLORREF c = image.Pixel(x, y);
      blue += GetBValue(c) > GetRValue(c) + 100;
      red += GetRValue(c) > GetBValue(c) + 100;
    }
  EXPECT_GT(blue, image.width * image.height / 20);
  EXPECT_GT(red, image.width * image.height / 50);
}

// Border colour triangles make no grid: mapping the colours by "Grid Z
// limits" spans the spectrum over the data's own limits, whatever limits
// the user had typed before.
TEST_F(SurfaceMaps, BorderColourTrianglesByGridZLimitsSpanTheDataLimits)
{
  LoadTerrain();
  PinTerrain();
  int typedMethod = -1;
  double shownMin = 0, dataMin = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_BORDER_COLOR);
    CGradientOptionsPage& options = sheet->GetOptionsPage();
    sheet->SetActivePage(&options);
    options.SetDlgItemText(2211, "-5");  // "Data for mi&n color"
    options.SetDlgItemText(2210, "5");   // "Data for ma&x color"
    typedMethod = sheet->GetEditCopy()->colorMethod;
    Choose(&options, 120, 1);  // "Grid Z limits"
    shownMin = sheet->GetEditCopy()->colors.dataMin;
    dataMin = sheet->GetEditCopy()->variable.userMin;
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(typedMethod, 2);  // typing a limit made the colours user defined
  // The page's range follows the choice at once.
  EXPECT_NE(dataMin, -5);
  EXPECT_DOUBLE_EQ(shownMin, dataMin);
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_BORDER_COLOR);
  EXPECT_EQ(rec->colorMethod, 1);
  EXPECT_LT(rec->variable.userMin, rec->variable.userMax);
  EXPECT_DOUBLE_EQ(rec->colors.dataMin, rec->variable.userMin);
  EXPECT_DOUBLE_EQ(rec->colors.dataMax, rec->variable.userMax);
}

// On the terrain's points alone (no areas on any layer) "&Limit image to
// areas" is unchecked and disabled on the Gradient Options page, and the map
// made is not limited, although a new map starts with the limit on.
TEST_F(SurfaceMaps, WithoutAreasTheGradientCannotBeLimitedToThem)
{
  LoadTerrain();
  PinTerrain();
  bool enabled = true, checked = true, limitedBefore = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    limitedBefore = (sheet->GetEditCopy()->flags & 0x4) != 0;
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    CGradientOptionsPage& options = sheet->GetOptionsPage();
    sheet->SetActivePage(&options);
    enabled = options.GetDlgItem(117)->IsWindowEnabled() != FALSE;
    checked = options.IsDlgButtonChecked(117) != 0;
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(limitedBefore);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(checked);
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(rec->flags & 0x4);
}

// Pixels that the gradient's spectrum colours: blue to red through purple,
// far from grey.
int CountSpectrum(const CPicture& p)
{
  int n = 0;
  for (uint32_t c : p.pixels) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    n += std::max(r, b) > g + 100;
  }
  return n;
}

class SurfaceMapsOnStates : public SurfaceMaps {
 protected:
  // File > Import of the sample states, then their table linked by PID.
  void ImportStates() { ImportStates(SamplePath("us_states.csv")); }
  // The states with the table of the given file linked to them.
  void ImportStates(const std::string& table)
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(SamplePath("us_states.shp").c_str());
      files->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_GT(CountPoints(), 40);
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(table.c_str());
      files->Accept();
    });
    AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1002));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
  // The Gradient Map command on the states' areas, the options page as
  // set: "Limit image to areas" as asked, the areas drawn without their
  // fill; then the map's picture in the window.
  CPicture GradientOfAreas(bool limit, const std::function<void(CGradientMapSheet*)>& more = {})
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      if (sheet->GetActiveIndex() == 0) ChooseColumn(sheet->GetActivePage(), 100, "Area (sq km)");
      CGradientOptionsPage& options = sheet->GetOptionsPage();
      sheet->SetActivePage(&options);
      EXPECT_TRUE(options.GetDlgItem(117)->IsWindowEnabled());
      options.CheckDlgButton(117, limit ? 1 : 0);  // "&Limit image to areas"
      options.CheckDlgButton(119, 1);              // "&Don't draw area fill"
      if (more) more(sheet);
      PressOK(d);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_EQ(layer->GetMapType(), MAP_GRADIENT);
    return ViewPicture();
  }
};

// "Limit image to areas" (on for a new map) keeps the gradient inside the
// states: the sea and the land beyond the borders within the map's bounds
// stay unpainted, which the same map without the option paints.
TEST_F(SurfaceMapsOnStates, GradientLimitedToAreasLeavesTheSpaceBetweenThemUnpainted)
{
  ImportStates();
  const CPicture limited = GradientOfAreas(true);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & 0x4);
  const CPicture whole = GradientOfAreas(false);
  rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(rec->flags & 0x4);
  SavePicture((lxtest::TestOutputDir() + "/surface_gradient_limited.png").c_str(), limited);
  SavePicture((lxtest::TestOutputDir() + "/surface_gradient_whole.png").c_str(), whole);
  const int inside = CountSpectrum(limited), all = CountSpectrum(whole);
  EXPECT_GT(inside, all / 3);
  // Beyond the states: about a quarter of their bounding box.
  EXPECT_GT(all - inside, all / 8) << inside << " of " << all;
  // Nowhere does the limited picture colour what the whole one leaves.
  int extra = 0;
  for (size_t i = 0; i < limited.pixels.size() && i < whole.pixels.size(); ++i) {
    const uint32_t c = limited.pixels[i];
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    extra += std::max(r, b) > g + 100 && limited.pixels[i] != whole.pixels[i];
  }
  EXPECT_LT(extra, inside / 50);
}

// A new gradient map starts with the border colour and the spectrum the
// last one was made with ("Grid.clr"), not black and blue to red.
TEST_F(SurfaceMapsOnStates, NewGradientMapStartsWithTheLastBorderColourAndSpectrum)
{
  ImportStates();
  const COLORREF green = RGB(0, 160, 0), yellow = RGB(255, 255, 0), teal = RGB(0, 128, 128);
  GradientOfAreas(true, [&](CGradientMapSheet* sheet) {
    GradientMapData& r = *sheet->GetEditCopy();
    EXPECT_EQ(r.cornerColor, RGB(0, 0, 0));
    r.cornerColor = teal;
    r.colors.SetTwoColors(green, yellow);
  });
  layer->ResetToBaseMap();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  COLORREF border = 0, first = 0, last = 0;
  GradientOfAreas(true, [&](CGradientMapSheet* sheet) {
    const GradientMapData& r = *sheet->GetEditCopy();
    border = r.cornerColor;
    first = r.colors.GetColor(0.0);
    last = r.colors.GetColor(1.0);
  });
  EXPECT_EQ(border, teal);
  EXPECT_EQ(first, green);
  EXPECT_EQ(last, yellow);
  EXPECT_TRUE(std::filesystem::exists(std::string(GetUserDataFilePath("Grid.clr"))));
}

// Triangulation with Border Color Interpolation on the states: their
// values are read under the "Checking boundaries..." gauge, and the map
// is shaded from them.
TEST_F(SurfaceMapsOnStates, BorderColourTrianglesReadTheBoundariesUnderTheirGauge)
{
  ImportStates();
  lxtest::StatusTexts texts;
  const CPicture picture = GradientOfAreas(true, [&](CGradientMapSheet* sheet) {
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_BORDER_COLOR);
  });
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_BORDER_COLOR);
  EXPECT_TRUE(texts.Showed("Checking boundaries...")) << ::testing::PrintToString(texts.Shown());
  EXPECT_GT(CountSpectrum(picture), 1000);
}

// Triangulation with Border Color Interpolation over a column that holds a
// value for two states only: those two are triangulated with the four
// corners in the border colour and the map is made (no "3 or more" refusal,
// which is the gridding methods' rule).
TEST_F(SurfaceMapsOnStates, BorderColourTrianglesOfTwoValuesMakeTheMap)
{
  lxtest::TempDir dir;
  const std::string table = dir.str() + "/two_states.csv";
  {
    std::ifstream in(SamplePath("us_states.csv"));
    std::ofstream out(table);
    std::string line;
    const auto trimmed = [&line] {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
    };
    std::getline(in, line);
    trimmed();
    out << line << ",Two\n";
    while (std::getline(in, line)) {
      trimmed();
      const std::string pid = line.substr(0, line.find(','));
      out << line << "," << (pid == "AL" ? "10" : pid == "AZ" ? "90" : "") << "\n";
    }
  }
  ImportStates(table);
  ui.dialogs.clear();
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    if (sheet->GetActiveIndex() == 0) ChooseColumn(sheet->GetActivePage(), 100, "Two");
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_BORDER_COLOR);
    PressOK(d);
  });
  EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  for (const auto& shown : ui.dialogs) ADD_FAILURE() << shown.text;
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_BORDER_COLOR);
  ASSERT_TRUE(rec->picture);
  EXPECT_GT(CountSpectrum(ViewPicture()), 100);
}

// Esc in the "Checking boundaries..." gauge stops the triangles: the map
// keeps the picture it had.
TEST_F(SurfaceMapsOnStates, EscInTheBoundariesGaugeKeepsTheBorderColourMapAsItWas)
{
  ImportStates();
  auto borderColour = [&](CGradientMapSheet* sheet) {
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_BORDER_COLOR);
  };
  GradientOfAreas(true, borderColour);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const auto picture = rec->picture;
  ASSERT_TRUE(picture);
  lxtest::GaugeWatch watch;
  watch.PressEscOn("Checking boundaries...");
  GradientOfAreas(true, [&](CGradientMapSheet* sheet) {
    borderColour(sheet);
    sheet->GetEditCopy()->cornerColor = RGB(0, 128, 128);
  });
  EXPECT_TRUE(watch.Showed("Checking boundaries..."));
  rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->picture, picture);
}

// "Limit image to areas" is made once, when the map is built, under the
// "Rendering interpolations..." gauge; without the option no such gauge
// shows.
TEST_F(SurfaceMapsOnStates, GradientLimitedToAreasIsRenderedUnderItsGauge)
{
  ImportStates();
  {
    lxtest::StatusTexts texts;
    GradientOfAreas(false);
    EXPECT_FALSE(texts.Showed("Rendering interpolations...")) << ::testing::PrintToString(texts.Shown());
  }
  lxtest::StatusTexts texts;
  GradientOfAreas(true);
  EXPECT_TRUE(texts.Showed("Rendering interpolations...")) << ::testing::PrintToString(texts.Shown());
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->picture);
  EXPECT_FALSE(rec->picture->mask.empty());
}

// Esc in the "Rendering interpolations..." gauge ends the build: the map
// keeps the picture and the options it had.
TEST_F(SurfaceMapsOnStates, EscInTheRenderingGaugeKeepsTheGradientAsItWas)
{
  ImportStates();
  const CPicture whole = GradientOfAreas(false);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const auto picture = rec->picture;
  ASSERT_TRUE(picture);
  lxtest::GaugeWatch watch;
  watch.PressEscOn("Rendering interpolations...");
  GradientOfAreas(true);
  EXPECT_TRUE(watch.Showed("Rendering interpolations..."));
  rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->picture, picture);
  EXPECT_FALSE(rec->flags & 0x4);
  EXPECT_EQ(CountSpectrum(ViewPicture()), CountSpectrum(whole));
}

// "Keep contours after switching to base map" with "Limit contours to
// areas": the curves the contours leave behind lie within the states;
// without the limit part of them lies beyond.
TEST_F(SurfaceMapsOnStates, KeptContoursLimitedToAreasStayWithinThem)
{
  ImportStates();
  std::vector<DL_Area*> states;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_AREA) states.push_back(static_cast<DL_Area*>(o));
  ASSERT_GT(states.size(), 40u);
  // The share of the newly kept curves' segment middles that lie in a
  // state.
  std::set<DisplayObject*> counted;
  auto keptWithin = [&](bool limit) {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CContourMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      if (sheet->GetActiveIndex() == 0) ChooseColumn(sheet->GetActivePage(), 100, "Area (sq km)");
      CContourLevelsPage& levels = sheet->GetLevelsPage();
      sheet->SetActivePage(&levels);
      levels.CheckDlgButton(1009, 0);  // "&Fill Contours"
      Command(&levels, 1009);
      CContourOptionsPage& options = sheet->GetOptionsPage();
      sheet->SetActivePage(&options);
      options.CheckDlgButton(1106, limit ? 1 : 0);  // "Limit contours to areas"
      Command(&options, 1106);
      options.CheckDlgButton(1108, 1);  // "Keep contours after switching to base map"
      Command(&options, 1108);
      PressOK(d);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
    AfxPumpMessages();
    EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1080));
    AfxPumpMessages();
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
    int inside = 0, all = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_CURVE || !counted.insert(o).second) continue;
      GPOINT* pts = nullptr;
      int rings = 0;
      CAutoBuffer pb, cb;
      const int n = o->GetDrawVertices(&pts, &rings, &pb, &cb, true);
      for (int i = 0; i + 1 < n; ++i) {
        const GPOINT mid{(pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2};
        ++all;
        inside += std::any_of(states.begin(), states.end(), [&](DL_Area* a) { return a->LocatePoint(mid) >= 0; });
      }
    }
    EXPECT_GT(all, 100);
    return all ? static_cast<double>(inside) / all : 0.0;
  };
  EXPECT_GT(keptWithin(true), 0.98);
  EXPECT_LT(keptWithin(false), 0.9);
}

// A new contour map starts with the line and fill spectra the last one was
// made with ("ContourLine.clr", "ContourFillFg.clr", "ContourFillBg.clr").
TEST_F(SurfaceMapsOnStates, NewContourMapStartsWithTheLastSpectra)
{
  ImportStates();
  const COLORREF green = RGB(0, 160, 0), yellow = RGB(255, 255, 0), teal = RGB(0, 128, 128),
                 orange = RGB(255, 128, 0), grey = RGB(96, 96, 96), pink = RGB(255, 160, 200);
  struct Spectra {
    COLORREF line[2], fg[2], bg[2];
  } seen{};
  auto contour = [&](const std::function<void(ContourMapData&)>& edit) {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CContourMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      if (sheet->GetActiveIndex() == 0) ChooseColumn(sheet->GetActivePage(), 100, "Area (sq km)");
      ContourMapData& r = *sheet->GetEditCopy();
      seen = {{r.lineColors.GetColor(0.0), r.lineColors.GetColor(1.0)},
              {r.fillFgColors.GetColor(0.0), r.fillFgColors.GetColor(1.0)},
              {r.fillBgColors.GetColor(0.0), r.fillBgColors.GetColor(1.0)}};
      edit(r);
      PressOK(d);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
  };
  contour([&](ContourMapData& r) {
    r.lineColors.SetTwoColors(green, yellow);
    r.fillFgColors.SetTwoColors(teal, orange);
    r.fillBgColors.SetTwoColors(grey, pink);
  });
  layer->ResetToBaseMap();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  contour([](ContourMapData&) {});
  EXPECT_EQ(seen.line[0], green);
  EXPECT_EQ(seen.line[1], yellow);
  EXPECT_EQ(seen.fg[0], teal);
  EXPECT_EQ(seen.fg[1], orange);
  EXPECT_EQ(seen.bg[0], grey);
  EXPECT_EQ(seen.bg[1], pink);
  for (const char* name : {"ContourLine.clr", "ContourFillFg.clr", "ContourFillBg.clr"})
    EXPECT_TRUE(std::filesystem::exists(std::string(GetUserDataFilePath(name)))) << name;
}

// Commands that make areas of the states of a gradient map, the originals
// not kept: the map grids again from the states left, the new area without
// a record among them no datum. Union of Areas (a set operation) and Convex
// Hull per group (a creation run), each on three neighbouring states.
TEST_F(SurfaceMapsOnStates, AreasMadeOfTheMapsStatesGridItAgain)
{
  ImportStates();
  struct Run {
    UINT id;
    const char* caption;
    std::vector<const char*> states;
    std::function<void(CWnd*)> set;
  };
  const Run runs[] = {
      {1103, "Union of Areas", {"KS", "NE", "IA"},
       [](CWnd* d) { static_cast<CButton*>(d->GetDlgItem(100))->SetCheck(BST_UNCHECKED); }},  // the originals go
      {1193, "Create Convex Hull", {"TX", "OK", "NM"}, [](CWnd* d) {
         static_cast<CComboBox*>(d->GetDlgItem(122))->SetCurSel(0);  // per group
         Command(d, 122, CBN_SELCHANGE);
         static_cast<CButton*>(d->GetDlgItem(119))->SetCheck(BST_UNCHECKED);  // on the states' layer
         Command(d, 119);
         static_cast<CButton*>(d->GetDlgItem(123))->SetCheck(BST_UNCHECKED);  // the originals go
       }}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.caption);
    layer->ResetToBaseMap();
    GradientOfAreas(true);
    auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    const int before = rec->source.dataCount;
    ASSERT_GT(before, 40);
    CDisplayList* list = layer->GetDisplayList();
    list->DeselectAll(false, false);
    int selected = 0;
    for (const char* pid : run.states)
      if (DisplayObject* state = list->FindByPID(pid, -1)) {
        state->Select(0, false, false);
        ++selected;
      }
    ASSERT_EQ(selected, 3);
    list->MarkSelectionStale();
    std::string caption;
    AfxQueueModalAction([&](CWnd* d) {
      caption = Caption(d);
      run.set(d);
      Command(d, IDOK);
    });
    view->SendMessage(WM_COMMAND, run.id);
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_EQ(caption, run.caption);
    EXPECT_EQ(list->FindByPID(run.states[0], -1), nullptr);
    ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
    rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->source.dataCount, before - selected);
  }
}

// What the status bar's gauges showed, sampled whenever a gauge reads its
// clock.
struct GaugeSamples {
  GaugeClock clock = nullptr;
  std::vector<int> shown;  // percentages of visible gauges, in order
  int gauges = 0;          // the most gauge controls seen at once
  CPicture bar;
  RECT rect{}, pane{};  // the gauge's and the second pane's, in the bar
  int percent = 0;
  long now = 0;  // the gauge's clock: a second on at every look, whatever the machine's speed
} g_gauge;

long SampleGauges()
{
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    int n = 0;
    for (int i = 0; CWnd* c = bar->GetChild(i); ++i) {
      auto* gauge = dynamic_cast<CGaugeCtrl*>(c);
      if (!gauge || gauge->GetDlgCtrlID() != GAUGE_CONTROL_ID) continue;
      ++n;
      if (gauge->IsWindowVisible() && (g_gauge.shown.empty() || g_gauge.shown.back() != gauge->GetPercent())) {
        g_gauge.shown.push_back(gauge->GetPercent());
        // Once it is a third full: where it lies against the second pane and
        // what the bar shows there.
        if (gauge->GetPercent() > 30 && g_gauge.bar.IsEmpty()) {
          GrabWindowPicture(bar, g_gauge.bar);
          RECT g{}, b{};
          gauge->GetWindowRect(&g);
          bar->GetWindowRect(&b);
          g_gauge.rect = RECT{g.left - b.left, g.top - b.top, g.right - b.left, g.bottom - b.top};
          g_gauge.percent = gauge->GetPercent();
          bar->GetItemRect(1, &g_gauge.pane);
        }
      }
    }
    g_gauge.gauges = std::max(g_gauge.gauges, n);
  }
  g_gauge.now += 1000;
  return g_gauge.now;
}

// A gridding's progress in the status bar: the gauge shows and its
// percentage grows while the contour map's data are kriged.
TEST_F(SurfaceMaps, GriddingMovesTheStatusBarGauge)
{
  LoadTerrain();
  PinTerrain();
  ASSERT_EQ(CountPoints(), 2000);
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    g_gauge = GaugeSamples();
    g_gauge.clock = SetGaugeClock(&SampleGauges);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  SetGaugeClock(g_gauge.clock);
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  std::string seen;
  for (int p : g_gauge.shown) seen += std::to_string(p) + " ";
  EXPECT_GE(g_gauge.gauges, 1);
  SavePicture((lxtest::TestOutputDir() + "/surface_gauge.png").c_str(), g_gauge.bar);
  // The gauge lies on the second pane and nothing of the bar covers it: the
  // filled part left of its percentage is one colour, not the bar's.
  ASSERT_FALSE(g_gauge.bar.IsEmpty());
  const RECT& g = g_gauge.rect;
  const RECT& pane = g_gauge.pane;
  EXPECT_GE(g.left, pane.left);
  EXPECT_LE(g.right, pane.right);
  EXPECT_GT(g.right - g.left, (pane.right - pane.left) / 2);
  const int filled = (g.right - g.left) * g_gauge.percent / 100;
  const uint32_t ink = g_gauge.bar.At(g.left + 2, (g.top + g.bottom) / 2);
  EXPECT_NE(ink, g_gauge.bar.At(pane.right + 4, (g.top + g.bottom) / 2));
  int other = 0;
  for (int y = g.top + 2; y < g.bottom - 2; ++y)
    for (int x = g.left + 2; x < g.left + filled / 3; ++x) other += g_gauge.bar.At(x, y) != ink;
  EXPECT_EQ(other, 0);
  ASSERT_FALSE(g_gauge.shown.empty());
  EXPECT_GT(*std::max_element(g_gauge.shown.begin(), g_gauge.shown.end()), 0) << seen;
  EXPECT_GE(g_gauge.shown.size(), 3u) << seen;
}

// Once started, a gridding runs to its end: Esc held all through it stops
// nothing, and the time remaining it shows carries no cancel hint.
struct HeldEsc {
  GaugeClock clock = nullptr;
  long now = 0;
  std::vector<std::string> remaining;  // the third pane's texts, each change once
} g_held;

long SampleRemaining()
{
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    const std::string text = bar->GetPaneText(2).c_str();
    if (!text.empty() && (g_held.remaining.empty() || g_held.remaining.back() != text))
      g_held.remaining.push_back(text);
  }
  g_held.now += 1000;  // every report of progress is shown
  return g_held.now;
}

bool EscHeld() { return true; }

TEST_F(SurfaceMaps, EscDoesNotStopAGriddingOnceStarted)
{
  LoadTerrain();
  PinTerrain();
  ASSERT_EQ(CountPoints(), 2000);
  g_held = HeldEsc();
  InterruptPoll poll = nullptr;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    g_held.clock = SetGaugeClock(&SampleRemaining);
    poll = SetInterruptPoll(&EscHeld);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  SetInterruptPoll(poll);
  SetGaugeClock(g_held.clock);
  EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->source.grid.GetData(), nullptr);
  EXPECT_GE(rec->levels.GetCount(), 2);
  ASSERT_FALSE(g_held.remaining.empty());
  bool timeShown = false;
  for (const std::string& text : g_held.remaining) {
    timeShown = timeShown || text.rfind("Time remaining", 0) == 0;
    EXPECT_EQ(text.find("Esc"), std::string::npos) << text;
  }
  EXPECT_TRUE(timeShown);
}

// Standard-deviation levels based on the grid nodes: the steps between the
// levels are the chosen increment of the data's standard deviation (not the
// grid nodes'), and the levels span the grid's Z range.
TEST_F(SurfaceMaps, StandardDeviationLevelsOnTheGridNodesStepByTheDatasDeviation)
{
  std::vector<double> z;
  {
    std::ifstream in(SamplePath("terrain.dat"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) z.push_back(std::stod(line.substr(line.rfind(',') + 1)));
  }
  ASSERT_EQ(z.size(), 2000u);
  double mean = 0;
  for (double v : z) mean += v;
  mean /= z.size();
  double squares = 0;
  for (double v : z) squares += (v - mean) * (v - mean);
  const double deviation = std::sqrt(squares / (z.size() - 1));

  LoadTerrain();
  PinTerrain();
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    sheet->SetActivePage(2);  // Levels
    CWnd* levels = sheet->GetActivePage();
    ASSERT_NE(dynamic_cast<CContourLevelsPage*>(levels), nullptr);
    Choose(levels, 1003, 3);  // "Standard deviation"
    Choose(levels, 1004, 1);  // "Based on grid nodes"
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->classMethod, 3);
  ASSERT_EQ(rec->levelSourceType, CONTOUR_LEVELS_FROM_GRID);
  const grd::CGrid& grid = rec->source.grid;
  const int n = rec->levels.GetCount();
  ASSERT_GE(n, 4);
  EXPECT_DOUBLE_EQ(rec->levels[0].value, grid.GetZMin());
  EXPECT_DOUBLE_EQ(rec->levels[n - 1].value, grid.GetZMax());
  const double step = rec->sdIncrement * deviation;
  ASSERT_GT(step, 0);
  int steps = 0;
  for (int i = 1; i + 1 < n - 1; ++i) {
    if (rec->levels[i + 1].value >= grid.GetZMax()) break;
    EXPECT_NEAR(rec->levels[i + 1].value - rec->levels[i].value, step, step * 1e-6) << i;
    ++steps;
  }
  EXPECT_GE(steps, 1);
}


// The contour sheet opened on the terrain's points with the Z column, for a
// test to drive its pages; cancelled afterwards.
void OpenContourSheet(CMainFrame* frame, const std::function<void(CContourMapSheet*)>& use)
{
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    use(sheet);
    if (sheet->GetSafeHwnd() && sheet->IsWindowVisible()) Command(sheet, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
}

// The gridding page with a method chosen from its list.
CGridPage& GridPageWithMethod(CContourMapSheet* sheet, int method)
{
  CGridPage& page = sheet->GetGridPage();
  sheet->SetActivePage(&page);
  Choose(&page, 2147, method);
  return page;
}

// The tree item whose text is given, searched depth first.
HTREEITEM FindTreeItem(CTreeCtrl* tree, HTREEITEM from, const char* text)
{
  for (HTREEITEM item = from; item; item = tree->GetNextSiblingItem(item)) {
    if (std::string(static_cast<const char*>(tree->GetItemText(item))) == text) return item;
    if (HTREEITEM inner = FindTreeItem(tree, tree->GetChildItem(item), text)) return inner;
  }
  return nullptr;
}

std::string ItemText(CWnd* dialog, int id)
{
  char text[512] = {};
  dialog->GetDlgItemText(id, text, sizeof text);
  return text;
}

// Pixels of a picture in the colour given.
int CountColour(const CPicture& p, uint32_t rgb)
{
  int n = 0;
  for (uint32_t c : p.pixels) n += (c & 0xFFFFFF) == rgb;
  return n;
}

// Data Metrics has its options too: "Advanced Options..." opens the "Data
// Metrics Options" sheet, whose tree holds Meshcraft's catalogue with the
// current metric selected; choosing another shows its description and OK
// makes it the map's metric. The Search page's preview draws a radial
// line for each sector and turns with the angle.
TEST_F(SurfaceMaps, DataMetricsOptionsChooseTheMetricFromItsTreeAndPreviewTheSearch)
{
  LoadTerrain();
  PinTerrain();
  bool advancedEnabled = false;
  std::string caption, selected, description;
  std::vector<std::string> pages;
  int metric = -1;
  CPicture oneSector, eightSectors, turned;
  OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
    sheet->GetEditCopy()->source.options.dataMetric = 15;
    CGridPage& page = GridPageWithMethod(sheet, GRID_METHOD_DATA_METRICS);
    advancedEnabled = page.GetDlgItem(2148)->IsWindowEnabled();
    AfxQueueModalAction([&](CWnd* d) {
      auto* options = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(options, nullptr);
      caption = Caption(d);
      pages = TabTexts(options);
      CWnd* general = options->GetPage(0);
      auto* tree = static_cast<CTreeCtrl*>(general->GetDlgItem(2118));
      ASSERT_NE(tree, nullptr);
      if (HTREEITEM item = tree->GetSelectedItem()) selected = static_cast<const char*>(tree->GetItemText(item));
      HTREEITEM median = FindTreeItem(tree, tree->GetRootItem(), "Median");
      ASSERT_NE(median, nullptr);
      EXPECT_NE(tree->GetParentItem(median), nullptr);  // under its group
      tree->SelectItem(median);
      AfxPumpMessages();
      description = ItemText(general, 2119);
      options->SetActivePage(1);
      CWnd* search = options->GetPage(1);
      search->CheckDlgButton(2080, 0);  // search on
      Command(search, 2080);
      search->SetDlgItemText(2101, "10");
      search->SetDlgItemText(2098, "4");
      search->SetDlgItemText(2104, "0");
      search->SetDlgItemText(2082, "1");
      AfxPumpMessages();
      CWnd* preview = search->GetDlgItem(2106);
      ASSERT_NE(preview, nullptr);
      GrabWindowPicture(preview, oneSector);
      search->SetDlgItemText(2082, "8");
      AfxPumpMessages();
      GrabWindowPicture(preview, eightSectors);
      search->SetDlgItemText(2104, "45");
      AfxPumpMessages();
      GrabWindowPicture(preview, turned);
      Command(d, IDOK);
    });
    Command(&page, 2148);
    metric = sheet->GetEditCopy()->source.options.dataMetric;
  });
  EXPECT_TRUE(advancedEnabled);
  EXPECT_EQ(caption, "Data Metrics Options");
  EXPECT_EQ(pages, (std::vector<std::string>{"General", "Search"}));
  EXPECT_EQ(selected, "Count");
  EXPECT_EQ(description, "Median Z value within the search.");
  EXPECT_EQ(metric, 2);
  // The anisotropy control: grey cross-hair axes under the black ellipse;
  // the radial lines (black) come with the sectors; the drawing turns.
  ASSERT_FALSE(oneSector.IsEmpty());
  EXPECT_GT(CountColour(oneSector, 0xAAAAAA), 20);
  const int circle = CountColour(oneSector, 0x000000);
  EXPECT_GT(circle, 20);
  EXPECT_GT(CountColour(eightSectors, 0x000000), circle + 20);
  int moved = 0;
  for (size_t i = 0; i < turned.pixels.size() && i < eightSectors.pixels.size(); ++i)
    moved += (turned.pixels[i] & 0xFFFFFF) == 0x000000 && (eightSectors.pixels[i] & 0xFFFFFF) != 0x000000;
  EXPECT_GT(moved, 10);
}

// The extent of a picture's pixels in one colour, and the side of the
// square the isotropic drawing fills.
struct Extent {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return right < left ? 0 : right - left + 1; }
  int Height() const { return bottom < top ? 0 : bottom - top + 1; }
};
Extent ExtentOf(const CPicture& p, uint32_t rgb)
{
  Extent e;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y) & 0xFFFFFF) == rgb) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
  return e;
}

// Inverse Distance's "Advanced Options..." with the options as they start
// (ratio 1, angle 0, equal radii, one sector): both pages' anisotropy
// controls show the round ellipse over the grey axes as soon as they are
// seen, in a square of 96 pixels at least, 800 of the 1000 units of the
// smaller side across; a ratio of 2 halves its height, an angle of 90
// stands it up, and the search radii of the Search page draw there
// likewise.
TEST_F(SurfaceMaps, InverseDistanceOptionsDrawTheAnisotropyEllipseFromTheStart)
{
  LoadTerrain();
  PinTerrain();
  struct Seen {
    const char* what;
    CPicture picture;
  };
  std::vector<Seen> seen;
  OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
    GriddingOptions& o = sheet->GetEditCopy()->source.options;
    o.anisotropyRatio = 1;
    o.anisotropyAngle = 0;
    o.noSearch = 1;  // the search on
    o.searchRadius1 = o.searchRadius2 = 10;
    o.searchAngle = 0;
    o.numSectors = 1;
    CGridPage& page = GridPageWithMethod(sheet, GRID_METHOD_INVERSE_DISTANCE);
    AfxQueueModalAction([&](CWnd* d) {
      auto* options = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(options, nullptr);
      auto grab = [&](CWnd* page, const char* what) {
        AfxPumpMessages();
        Seen s{what, {}};
        EXPECT_TRUE(GrabWindowPicture(page->GetDlgItem(2106), s.picture)) << what;
        seen.push_back(s);
      };
      // each page: as opened, its ratio or second radius halved, turned by 90
      const struct {
        const char* names[3];
        int halving;
        const char* half;
      } kPages[2] = {{{"general as opened", "general ratio 2", "general ratio 2 at 90"}, 2157, "2"},
                     {{"search as opened", "search radii 10 and 5", "search radii 10 and 5 at 90"}, 2098, "5"}};
      for (int i = 0; i < 2; ++i) {
        options->SetActivePage(i);
        CWnd* page = options->GetPage(i);
        ASSERT_NE(page->GetDlgItem(2106), nullptr);
        grab(page, kPages[i].names[0]);
        page->SetDlgItemText(kPages[i].halving, kPages[i].half);
        grab(page, kPages[i].names[1]);
        page->SetDlgItemText(2104, "90");
        grab(page, kPages[i].names[2]);
      }
      Command(d, IDCANCEL);
    });
    Command(&page, 2148);
  });
  ASSERT_EQ(seen.size(), 6u);
  // round, wide, tall on each page
  const int shape[3][2] = {{800, 800}, {800, 400}, {400, 800}};
  for (size_t i = 0; i < seen.size(); ++i) {
    const CPicture& p = seen[i].picture;
    ASSERT_FALSE(p.IsEmpty()) << seen[i].what;
    const int side = std::min(p.width, p.height);
    EXPECT_GE(side, 96) << seen[i].what << ": a square of its own";
    const Extent axes = ExtentOf(p, 0xAAAAAA), ellipse = ExtentOf(p, 0x000000);
    EXPECT_GT(CountColour(p, 0xAAAAAA), side / 2) << seen[i].what << ": the grey axes";
    EXPECT_NEAR(axes.Width(), side, 3) << seen[i].what;
    EXPECT_NEAR(ellipse.Width(), side * shape[i % 3][0] / 1000.0, 3) << seen[i].what << ": the black ellipse";
    EXPECT_NEAR(ellipse.Height(), side * shape[i % 3][1] / 1000.0, 3) << seen[i].what << ": the black ellipse";
  }
}

// The other gridding methods' options dialogs, opened by "Advanced
// Options..." with round ellipses in their options: each shows its
// anisotropy control at once, the round ellipse over the grey axes in a
// square of 96 pixels at least.
TEST_F(SurfaceMaps, EveryGriddingOptionsDialogDrawsItsRoundEllipseAsItOpens)
{
  LoadTerrain();
  PinTerrain();
  const struct {
    int method;
    int control;
  } kDialogs[] = {
      {GRID_METHOD_MINIMUM_CURVATURE, 2106}, {GRID_METHOD_MODIFIED_SHEPARD, 2106},
      {GRID_METHOD_MOVING_AVERAGE, 2106},    {GRID_METHOD_NATURAL_NEIGHBOR, 2106},
      {GRID_METHOD_NEAREST_NEIGHBOR, 2116},  {GRID_METHOD_TRIANGULATION, 2106},
  };
  for (const auto& k : kDialogs) {
    SCOPED_TRACE(k.method);
    CPicture seen;
    bool opened = false;
    OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
      GriddingOptions& o = sheet->GetEditCopy()->source.options;
      o.anisotropyRatio = 1;
      o.anisotropyAngle = 0;
      o.radius1 = o.radius2 = 10;
      o.searchRadius1 = o.searchRadius2 = 10;
      o.searchAngle = 0;
      CGridPage& page = GridPageWithMethod(sheet, k.method);
      AfxQueueModalAction([&](CWnd* d) {
        opened = true;
        AfxPumpMessages();
        EXPECT_TRUE(GrabWindowPicture(d->GetDlgItem(k.control), seen));
        Command(d, IDCANCEL);
      });
      Command(&page, 2148);
    });
    ASSERT_TRUE(opened);
    ASSERT_FALSE(seen.IsEmpty());
    const int side = std::min(seen.width, seen.height);
    EXPECT_GE(side, 96);
    const Extent axes = ExtentOf(seen, 0xAAAAAA), ellipse = ExtentOf(seen, 0x000000);
    EXPECT_NEAR(axes.Width(), side, 3);
    EXPECT_NEAR(axes.Height(), side, 3);
    EXPECT_NEAR(ellipse.Width(), side * 0.8, 3);
    EXPECT_NEAR(ellipse.Height(), side * 0.8, 3);
  }
}

// Answers the overwrite question with Cancel, every other message with OK.
std::vector<std::string> g_refused;
int RefuseOverwrite(const char* text, const char*, UINT)
{
  const std::string t = text ? text : "";
  g_messages.push_back(t);
  if (t.find("Replace existing") != std::string::npos) {
    g_refused.push_back(t);
    return IDCANCEL;
  }
  return IDOK;
}

// "Output to File" on a grid or triangles file that is there already: when
// the user keeps it, the file dialog ("Save Grid As", "Export Triangles")
// offers another name, the gridding writes that one and the old file stays.
TEST_F(SurfaceMaps, OutputToAFileTheUserKeepsOffersAnotherName)
{
  LoadTerrain();
  PinTerrain();
  struct Case {
    bool grid;
    const char* kept;
    const char* chosen;
    const char* title;
  };
  const Case cases[] = {{true, "kept.grd", "chosen.grd", "Save Grid As"},
                        {false, "kept.bna", "chosen.bna", "Export Triangles"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    lxtest::TempDir dir("lx_grid_output_kept");
    const std::string kept = dir.File(c.kept), chosen = dir.File(c.chosen);
    lxtest::WriteFile(kept, "keep me\n");
    g_refused.clear();
    std::string title;
    bool closed = false;
    AfxSetMessageBoxHook(&RefuseOverwrite);
    OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
      CGridPage& page = GridPageWithMethod(sheet, GRID_METHOD_TRIANGULATION);
      AfxQueueModalAction([&](CWnd* out) {
        out->CheckDlgButton(2338, c.grid ? 1 : 0);
        out->CheckDlgButton(2340, c.grid ? 0 : 1);
        out->SetDlgItemText(c.grid ? 2339 : 2341, kept.c_str());
        AfxQueueModalAction([&](CWnd* w) {
          auto* f = dynamic_cast<CFileDialog*>(w);
          ASSERT_NE(f, nullptr) << Caption(w);
          title = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
          f->SetFileNameText(chosen.c_str());
          f->Accept();
        });
        ui.answer = 2;  // the message dialogs' second button: Cancel
        ui.dialogs.clear();
        Command(out, IDOK);
        ui.answer = 1;
        for (const auto& m : ui.dialogs)
          if (m.text.find("Replace existing") != std::string::npos) g_refused.push_back(m.text);
        closed = !out->GetSafeHwnd() || !out->IsWindowVisible();
        if (!closed) Command(out, IDCANCEL);
      });
      Command(&page, 2337);
    });
    AfxSetMessageBoxHook(&RecordMessage);
    EXPECT_EQ(g_refused.size(), 1u);
    EXPECT_EQ(title, c.title);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    std::ifstream in(kept);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
    AfxClearModalActions();
  }
}

// A minimum curvature gridding held to two iterations without tension
// cannot converge: the gridding library's message reaches the user through
// the program's message dialog and no contour map is made.
TEST_F(SurfaceMaps, TheGriddingLibrarysMessageReachesTheUser)
{
  LoadTerrain();
  PinTerrain();
  g_messages.clear();
  ui.dialogs.clear();
  OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
    CGridPage& page = GridPageWithMethod(sheet, GRID_METHOD_MINIMUM_CURVATURE);
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(2193, "2");
      d->SetDlgItemText(2196, "0");
      d->SetDlgItemText(2197, "0");
      Command(d, IDOK);
    });
    Command(&page, 2148);
    Command(sheet, IDOK);
  });
  AfxClearModalActions();
  std::string said;
  for (const auto& m : ui.dialogs) said += m.text + "\n";
  for (const auto& m : g_messages) said += m + "\n";
  EXPECT_NE(said.find("Minimum Curvature did not converge"), std::string::npos) << said;
  // the program shows it: the library's own fallback, which names the
  // source line, was not used
  EXPECT_EQ(said.find("Line "), std::string::npos) << said;
}

// The grid format map.set remembers is a choice of the list (b, a, x): "x"
// gives a new contour map the XYZ format and output files named after the
// data ending "_out.dat" and "_out.vkb"; OK remembers the file kind of the
// format the map was made with.
class SurfaceMapsRememberingXyz : public SurfaceMaps {
 protected:
  void BeforeStart() override
  {
    SurfaceMaps::BeforeStart();
    std::ifstream in(programDir / "map.set");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("gdFileFormat* = 2");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("gdFileFormat* = 2"), "gdFileFormat* = x");
    lxtest::WriteFile(programDir / "map.set", text);
  }
};

TEST_F(SurfaceMapsRememberingXyz, ANewContourMapTakesTheRememberedGridFormatAndFileNames)
{
  LoadTerrain();
  PinTerrain();
  int format = 0;
  std::string grid, triangles, shown;
  OpenContourSheet(frame, [&](CContourMapSheet* sheet) {
    const GridSource& s = sheet->GetEditCopy()->source;
    format = s.fileFormat;
    grid = s.name1.GetString();
    triangles = s.name2.GetString();
    CGridPage& page = GridPageWithMethod(sheet, GRID_METHOD_TRIANGULATION);
    AfxQueueModalAction([&](CWnd* out) {
      shown = ItemText(out, 2339);
      Command(out, IDCANCEL);
    });
    Command(&page, 2337);
    // The format chosen in "Save Grid As" is what OK remembers.
    sheet->GetEditCopy()->source.fileFormat = 1;
    PressOK(sheet);
  });
  EXPECT_EQ(format, 3);
  EXPECT_EQ(std::filesystem::path(grid).filename().string(), "terrain_out.dat");
  EXPECT_EQ(std::filesystem::path(triangles).filename().string(), "terrain_out.vkb");
  EXPECT_EQ(shown, grid);
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  int kind = -1;
  GetDefSetChoice(DS_gdFileFormat, -1, kind, 0);
  EXPECT_EQ(kind, 0);  // "b", the binary grid
  int remembered = 0;
  ChooseRememberedGridFormat(DS_gdFileFormat, 2, &remembered);
  EXPECT_EQ(remembered, 1);
}

// The gradient map follows its worksheet: a cell outside its columns
// changes nothing; a new elevation gives the map the data's new range and
// the spectrum with it; a column left without numbers makes the layer a
// base map (its message 5098 is held back while the linked layers are
// updated).
TEST_F(SurfaceMaps, AGradientMapFollowsTheEditsOfItsColumnsAlone)
{
  LoadTerrain();
  PinTerrain();
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_TRIANGULATION);
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1090));
  AfxPumpMessages();
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  const auto* rec = dynamic_cast<const GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->colorMethod, 0);
  const int column = rec->variable.column;
  ASSERT_LT(rec->variable.userMax, 100000);
  lxtest::WorksheetEntry entry;
  ASSERT_TRUE(entry.Open(frame, windows, layer));
  const std::uint64_t griddings = GetGriddingCount();
  entry.Enter(5, column + 3, 12345);
  EXPECT_EQ(layer->GetMapTypeData(), rec);
  EXPECT_EQ(GetGriddingCount(), griddings);
  entry.Enter(5, column, 100000);
  rec = dynamic_cast<const GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_GT(GetGriddingCount(), griddings);
  EXPECT_DOUBLE_EQ(rec->variable.userMax, 100000);
  EXPECT_DOUBLE_EQ(rec->colors.dataMax, 100000);
  ASSERT_GT(entry.LastRow(), 100);
  entry.EnterTextInEveryRow(column, "n/a");
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  entry.worksheet->SetModifiedFlag(false);  // nothing to save at the end
}

// A filled contour map shows its stages on the status bar's gauge: the
// levels traced, then the segments linked into bands.
TEST_F(SurfaceMaps, FilledContoursShowTheLinkingOfTheirSegments)
{
  LoadTerrain();
  PinTerrain();
  const std::vector<std::string> shown = ContourMapStatusTexts([](CContourMapSheet* sheet) {
    sheet->SetActivePage(&sheet->GetGridPage());
    Choose(&sheet->GetGridPage(), 2147, GRID_METHOD_TRIANGULATION);
    CContourLevelsPage& levels = sheet->GetLevelsPage();
    sheet->SetActivePage(&levels);
    levels.CheckDlgButton(1009, 1);  // "&Fill Contours"
    Command(&levels, 1009);
  });
  const auto traced = std::find(shown.begin(), shown.end(), "Calculating levels...");
  const auto linked = std::find(shown.begin(), shown.end(), "Linking contour segments...");
  EXPECT_NE(traced, shown.end());
  ASSERT_NE(linked, shown.end());
  EXPECT_LT(traced, linked);
}

// A gridding first reads the layer's values under the "Checking
// boundaries..." gauge, then grids them; the levels are traced after.
TEST_F(SurfaceMaps, GriddingReadsTheDataUnderTheCheckingBoundariesGauge)
{
  LoadTerrain();
  PinTerrain();
  const std::vector<std::string> shown = ContourMapStatusTexts();
  const auto read = std::find(shown.begin(), shown.end(), "Checking boundaries...");
  const auto traced = std::find(shown.begin(), shown.end(), "Calculating levels...");
  ASSERT_NE(read, shown.end());
  ASSERT_NE(traced, shown.end());
  EXPECT_LT(read, traced);
}

// With diagnostics on (level 4), a gridding logs its entry into and its
// exit from the gridding library.
TEST_F(SurfaceMaps, DiagnosticsLogTheGriddingSystemsEntryAndExit)
{
  LoadTerrain();
  PinTerrain();
  const unsigned saved = g_errFlags;
  g_errFlags = (g_errFlags & ~ERRF_LEVEL_MASK) | 4 | ERRF_DIALOG;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CContourMapSheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    ChooseColumn(sheet->GetActivePage(), 100, "Z");
    ui.dialogs.clear();
    PressOK(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  g_errFlags = saved;
  ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
  std::vector<std::string> texts;
  for (const auto& m : ui.dialogs) texts.push_back(m.text);
  auto entering = std::find(texts.begin(), texts.end(), "Entering Grid System");
  ASSERT_NE(entering, texts.end());
  EXPECT_NE(std::find(entering, texts.end(), "Exiting Grid System"), texts.end());
  ui.dialogs.clear();
}

// ---- the contour levels through a script ----

using lxtest::ScriptAnswer;
using lxtest::ScriptCall;
using lxtest::ScriptObject;

// A script's array of doubles (one dimension, or two when asked).
VARIANT DoubleArray(const std::vector<double>& values, bool twoDimensions = false)
{
  VARIANT a;
  a.vt = VT_ARRAY | VT_R8;
  a.parray = ArrayToSafeArray(VT_R8, int(values.size()), values.data());
  if (twoDimensions) {
    a.parray->cDims = 2;
    a.parray->rgsabound = {SAFEARRAYBOUND{2, 0}, SAFEARRAYBOUND{uint32_t(values.size() / 2), 0}};
  }
  return a;
}

// The contour map of the pinned terrain, made from the Map menu, and its
// levels as a script reaches them: the layer's map object, its Levels.
class SurfaceMapsScripted : public SurfaceMaps {
 protected:
  void SetUp() override
  {
    SurfaceMaps::SetUp();
    if (HasFatalFailure()) return;
    LoadTerrain();
    PinTerrain();
    ContourMapStatusTexts();
    ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
    ComPtr<IDispatch> layerObject = ComPtr<IDispatch>::Attach(automation::LayerObject(layer));
    map = ScriptObject(layerObject.get(), "GetMap", DISPATCH_METHOD);
    ASSERT_TRUE(map);
    levels = ScriptObject(map.get(), "Levels", DISPATCH_PROPERTYGET);
    ASSERT_TRUE(levels);
  }
  void TearDown() override
  {
    levels.Reset();
    map.Reset();
    SurfaceMaps::TearDown();
  }
  // The layer's levels as the map draws them.
  const CLevelTable& Drawn() const
  {
    auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
    EXPECT_NE(rec, nullptr);
    static const CLevelTable none;
    return rec ? rec->levels : none;
  }
  std::vector<double> DrawnValues() const
  {
    std::vector<double> v;
    for (int i = 0; i < Drawn().GetCount(); ++i) v.push_back(Drawn()[i].value);
    return v;
  }
  // The levels carrying a flag, 1-based.
  std::vector<int> Flagged(WORD flag) const
  {
    std::vector<int> v;
    for (int i = 0; i < Drawn().GetCount(); ++i)
      if (Drawn()[i].flags & flag) v.push_back(i + 1);
    return v;
  }
  HRESULT Run(const char* name, const std::vector<VARIANT>& args)
  {
    ScriptAnswer a = ScriptCall(levels.get(), name, DISPATCH_METHOD, args);
    EXPECT_EQ(a.hr, S_OK) << name << ": " << a.failure;
    return a.hr;
  }
  std::string Refusal(const char* name, const std::vector<VARIANT>& args)
  {
    ScriptAnswer a = ScriptCall(levels.get(), name, DISPATCH_METHOD, args);
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION) << name;
    return a.failure;
  }
  long Count()
  {
    ScriptAnswer a = ScriptCall(levels.get(), "Count", DISPATCH_PROPERTYGET);
    EXPECT_EQ(a.hr, S_OK);
    return a.value.lVal;
  }
  ComPtr<IDispatch> map, levels;
};

// Every member of a contour map's Levels, called by a script on the map the
// user made: each change reaches the layer's levels and the map window.
TEST_F(SurfaceMapsScripted, TheLevelsObjectGivesTheContourMapItsLevels)
{
  // the same object each time; its application and its parent, the map
  EXPECT_EQ(ScriptObject(map.get(), "Levels", DISPATCH_PROPERTYGET).get(), levels.get());
  ComPtr<IDispatch> app = ComPtr<IDispatch>::Attach(automation::GetApplicationObject());
  EXPECT_EQ(ScriptObject(levels.get(), "Application", DISPATCH_PROPERTYGET).get(), app.get());
  EXPECT_EQ(ScriptObject(levels.get(), "Parent", DISPATCH_PROPERTYGET).get(), map.get());
  ASSERT_GE(Drawn().GetCount(), 2);
  EXPECT_EQ(Count(), Drawn().GetCount());
  // the enumeration lists every level in order
  {
    ScriptAnswer e = ScriptCall(levels.get(), "_NewEnum", DISPATCH_PROPERTYGET);
    ASSERT_EQ(e.hr, S_OK);
    ASSERT_TRUE(e.value.vt == VT_UNKNOWN || e.value.vt == VT_DISPATCH);
    ComPtr<IUnknown> unknown(e.value.punkVal);
    IEnumVARIANT* walk = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
    std::vector<double> listed;
    VARIANT item;
    ULONG got = 0;
    while (walk->Next(1, &item, &got) == S_OK && got == 1) {
      ScriptAnswer v = ScriptCall(item.pdispVal, "Value", DISPATCH_PROPERTYGET);
      listed.push_back(v.value.dblVal);
      VariantClear(&item);
    }
    walk->Release();
    EXPECT_EQ(listed, DrawnValues());
  }
  // Item outside 1 to the count
  EXPECT_EQ(ScriptCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(0)}).hr, DISP_E_BADINDEX);
  EXPECT_EQ(ScriptCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(Count() + 1)}).hr, DISP_E_BADINDEX);

  // evenly spaced levels: the map draws them, kept as the user's (the
  // bands filled and drawn over the points, to be seen in the window)
  ASSERT_EQ(DispatchPut(map.get(), "FillContours", VariantBool(true)), S_OK);
  ASSERT_EQ(DispatchPut(map.get(), "ContourOnTop", VariantBool(true)), S_OK);
  ASSERT_EQ(DispatchPut(map.get(), "LimitContoursToArea", VariantBool(false)), S_OK);
  const CPicture many = ViewPicture();
  ASSERT_EQ(Run("AutoGenerate", {VariantR8(0), VariantR8(100), VariantR8(10)}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(dynamic_cast<ContourMapData*>(layer->GetMapTypeData())->classMethod, 2);  // user defined
  EXPECT_EQ(Refusal("AutoGenerate", {VariantR8(0), VariantR8(100), VariantR8(0)}), "Parameter 3 must be > 0");
  EXPECT_EQ(Refusal("AutoGenerate", {VariantR8(100), VariantR8(0), VariantR8(10)}),
            "Minimum contour > maximum contour");
  EXPECT_EQ(Count(), 11);

  // levels given as they stand, not sorted; one level in the window
  ASSERT_EQ(Run("Set", {DoubleArray({30, 10, 20})}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{30, 10, 20}));
  EXPECT_EQ(Refusal("Set", {DoubleArray({1, 2, 3, 4}, true)}),
            "Levels must be a singly dimensioned array of type double");
  EXPECT_EQ(Refusal("Set", {DoubleArray({})}), "Number of levels must be >= 1");
  EXPECT_EQ(DrawnValues(), (std::vector<double>{30, 10, 20}));
  const CPicture oneGiven = [&] {
    const grd::CGrid& grid = dynamic_cast<ContourMapData*>(layer->GetMapTypeData())->source.grid;
    EXPECT_EQ(Run("Set", {DoubleArray({(grid.GetZMin() + grid.GetZMax()) / 2})}), S_OK);
    return ViewPicture();
  }();
  EXPECT_EQ(Drawn().GetCount(), 1);
  // the window shows the new levels: the spectrum's bands of the many
  // levels give way to the one level's white band
  const int bandsBlue = CountHues(many).blue;
  EXPECT_GT(bandsBlue, many.width * many.height / 50);
  EXPECT_LT(CountHues(oneGiven).blue, bandsBlue / 10);

  // label and hachure patterns
  ASSERT_EQ(Run("AutoGenerate", {VariantR8(0), VariantR8(50), VariantR8(10)}), S_OK);
  ASSERT_EQ(Run("SetLabelFrequency", {VariantI4(2), VariantI4(1), VariantI4(1)}), S_OK);
  EXPECT_EQ(Flagged(LEVEL_LABEL), (std::vector<int>{2, 4, 6}));
  ASSERT_EQ(Run("SetHachFrequency", {VariantI4(1), VariantI4(1), VariantI4(2)}), S_OK);
  EXPECT_EQ(Flagged(LEVEL_HACHURE), (std::vector<int>{1, 4}));
  EXPECT_EQ(Flagged(LEVEL_LABEL), (std::vector<int>{2, 4, 6}));
  ASSERT_EQ(Run("SetHachFrequency", {VariantI4(1), VariantI4(0), VariantI4(0)}), S_OK);
  EXPECT_TRUE(Flagged(LEVEL_HACHURE).empty());
  EXPECT_EQ(Refusal("SetLabelFrequency", {VariantI4(0), VariantI4(1), VariantI4(1)}), "Parameter 1 must be >= 1");
  EXPECT_EQ(Refusal("SetHachFrequency", {VariantI4(1), VariantI4(-1), VariantI4(1)}), "Parameter 2 must be >= 0");
  EXPECT_EQ(Flagged(LEVEL_LABEL), (std::vector<int>{2, 4, 6}));

  // level files: ".lvl" given to a name without one, another kept; a file
  // read back is sorted without repeats
  lxtest::TempDir dir("lx_script_levels");
  ASSERT_EQ(Run("SaveFile", {VariantBstr(dir.File("mine"))}), S_OK);
  std::ifstream saved(dir.File("mine.lvl"));
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first, "LVL2\r");
  ASSERT_EQ(Run("Set", {DoubleArray({30, 10, 20, 20})}), S_OK);
  ASSERT_EQ(Run("SaveFile", {VariantBstr(dir.File("given.txt"))}), S_OK);
  EXPECT_TRUE(std::filesystem::exists(dir.File("given.txt")));
  ASSERT_EQ(Run("LoadFile", {VariantBstr(dir.File("mine"))}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(Flagged(LEVEL_LABEL), (std::vector<int>{2, 4, 6}));
  ASSERT_EQ(Run("LoadFile", {VariantBstr(dir.File("given.txt"))}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{10, 20, 30}));
  EXPECT_NE(Refusal("LoadFile", {VariantBstr(dir.File("missing"))}).find("Unable to find"), std::string::npos);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{10, 20, 30}));

  // levels added and deleted by place
  ASSERT_EQ(Run("AddLevel", {VariantI4(2)}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{10, 15, 20, 30}));
  ASSERT_EQ(Run("AddLevel", {VariantI4(1)}), S_OK);
  ASSERT_EQ(Run("AddLevel", {VariantI4(6)}), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{10, 10, 15, 20, 30, 30}));
  ASSERT_EQ(Run("AddLevel", {VariantI4(0)}), S_OK);
  EXPECT_EQ(Count(), 6);
  ASSERT_EQ(Run("AddLevel", {VariantI4(9)}), S_OK);  // past the end: default levels up to it
  EXPECT_EQ(Count(), 9);
  EXPECT_EQ(DrawnValues().size(), 9u);
  ASSERT_EQ(Run("DeleteLevel", {VariantI4(1)}), S_OK);
  ASSERT_EQ(Run("DeleteLevel", {VariantI4(Count())}), S_OK);
  ASSERT_EQ(Run("DeleteLevel", {VariantI4(0)}), S_OK);
  ASSERT_EQ(Run("DeleteLevel", {VariantI4(99)}), S_OK);
  EXPECT_EQ(Count(), 7);
  std::vector<double> kept = DrawnValues();
  kept.resize(5);
  EXPECT_EQ(kept, (std::vector<double>{10, 15, 20, 30, 30}));
}

// Every member of one Level of a contour map, called by a script: its value,
// line, fill and flags reach the layer's level, and a held Level keeps to its
// level when others are added before it.
TEST_F(SurfaceMapsScripted, ALevelObjectEditsItsLevelOfTheContourMap)
{
  ASSERT_EQ(Run("AutoGenerate", {VariantR8(0), VariantR8(40), VariantR8(10)}), S_OK);
  ComPtr<IDispatch> second = ScriptObject(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(2)});
  ASSERT_TRUE(second);
  EXPECT_EQ(ScriptObject(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(2)}).get(), second.get());
  ComPtr<IDispatch> app = ComPtr<IDispatch>::Attach(automation::GetApplicationObject());
  EXPECT_EQ(ScriptObject(second.get(), "Application", DISPATCH_PROPERTYGET).get(), app.get());
  // the parent is the map, not the collection
  EXPECT_EQ(ScriptObject(second.get(), "Parent", DISPATCH_PROPERTYGET).get(), map.get());
  // the value: read, and written without sorting the table
  EXPECT_DOUBLE_EQ(ScriptCall(second.get(), "Value", DISPATCH_PROPERTYGET).value.dblVal, 10);
  ASSERT_EQ(DispatchPut(second.get(), "Value", VariantR8(35)), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{0, 35, 20, 30, 40}));
  // its line and its fill
  ComPtr<IDispatch> line = ScriptObject(second.get(), "Line", DISPATCH_PROPERTYGET);
  ASSERT_TRUE(line);
  ASSERT_EQ(DispatchPut(line.get(), "Color", VariantI4(RGB(250, 0, 0))), S_OK);
  EXPECT_EQ(Drawn()[1].line.color, RGB(250, 0, 0));
  ComPtr<IDispatch> fill = ScriptObject(second.get(), "Fill", DISPATCH_PROPERTYGET);
  ASSERT_TRUE(fill);
  ASSERT_EQ(DispatchPut(fill.get(), "ForeColor", VariantI4(RGB(0, 200, 0))), S_OK);
  EXPECT_EQ(Drawn()[1].fill.fgColor, RGB(0, 200, 0));
  // the label and hachure flags, each alone
  struct Flag {
    const char* member;
    WORD flag;
  } flags[] = {{"ShowLabel", LEVEL_LABEL}, {"ShowHach", LEVEL_HACHURE}};
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.member);
    const WORD others = Drawn()[1].flags & ~f.flag;
    ASSERT_EQ(DispatchPut(second.get(), f.member, VariantBool(true)), S_OK);
    EXPECT_EQ(Drawn()[1].flags, others | f.flag);
    EXPECT_EQ(ScriptCall(second.get(), f.member, DISPATCH_PROPERTYGET).value.boolVal, VARIANT_TRUE);
    ASSERT_EQ(DispatchPut(second.get(), f.member, VariantBool(false)), S_OK);
    EXPECT_EQ(Drawn()[1].flags, others);
    EXPECT_EQ(ScriptCall(second.get(), f.member, DISPATCH_PROPERTYGET).value.boolVal, VARIANT_FALSE);
  }
  // a held level and its line follow the level when one is added in front
  ComPtr<IDispatch> third = ScriptObject(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(3)});
  ComPtr<IDispatch> thirdLine = ScriptObject(third.get(), "Line", DISPATCH_PROPERTYGET);
  ASSERT_EQ(Run("AddLevel", {VariantI4(1)}), S_OK);
  ASSERT_EQ(DispatchPut(third.get(), "Value", VariantR8(25)), S_OK);
  ASSERT_EQ(DispatchPut(thirdLine.get(), "Color", VariantI4(RGB(0, 0, 240))), S_OK);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{0, 0, 35, 25, 30, 40}));
  EXPECT_EQ(Drawn()[3].line.color, RGB(0, 0, 240));
  // a deleted level's objects are cut off
  ASSERT_EQ(Run("DeleteLevel", {VariantI4(4)}), S_OK);
  VARIANT r;
  EXPECT_EQ(DispatchGet(third.get(), "Value", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(thirdLine.get(), "Color", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DrawnValues(), (std::vector<double>{0, 0, 35, 30, 40}));
}

}  // namespace
