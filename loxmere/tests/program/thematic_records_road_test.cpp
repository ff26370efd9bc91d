// The thematic records of a map's layer through the program's File menu:
// each kind of map made from the Map menu on the sample states, saved with
// File > Save As, closed and opened again with File > Open, comes back with
// the same record and the same posted-data settings (posted from Map >
// Post Data..., one undo step); and a class count
// changed in the Hatch Map dialog is one step Edit > Undo takes back to the
// old record; the dialog saves its class table as a worksheet file. Post
// Data... on a layer posting nothing offers one variable; Cancel posts none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/LegendAppearance.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "maps/Classification.h"
#include "maps/TerritoryManager.h"
#include "objects/DisplayObject.h"
#include "testsupport/ArchiveBytes.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/ThematicFile.h"
#include "worksheet/WksFileDialogs.h"
#include "states_fixture.h"
#include "testmain/TestInput.h"

namespace {

namespace fs = std::filesystem;

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The "Post Data" dialog: the PID column the states' names, "Farms" the one
// variable, posted above the centroids, OK.
void PostFarms(CWnd* d)
{
  ASSERT_NE(dynamic_cast<CPostDlg*>(d), nullptr);
  lxtest::ChoosePostedFarms(d);
  static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->SetCurSel(3);  // Above
  Command(d, CPostDlg::IDC_OFFSET_TYPE, CBN_SELCHANGE);
  Command(d, IDOK);
}

class ThematicRecordsRoad : public lxtest::StatesFixture {
 protected:
  // The layer's record and posted-data settings as the document file holds
  // them, written with its document current.
  lxtest::Bytes RecordBytes()
  {
    CurrentDocScope scope(doc, view);
    CObjectStreamContext objects;
    CObjectStreamScope stream(&objects);
    return lxtest::StoreBytes([&](CArchive& ar) {
      SerializeMapTypeData(ar, layer->GetMapTypeData(), layer->GetMapType());
      SerializePostSettings(ar, layer->PostSettingsSlot());
    });
  }
  // File > Save As to the path, File > Close, File > Open of it: the map
  // opened is the fixture's document and its active layer the fixture's
  // layer from then on.
  void SaveCloseAndOpen(const fs::path& path)
  {
    const size_t documents = windows.files->Documents().size();
    ChooseFromMenu("File", 57604, {lxtest::ChooseFile(path.string())});
    ASSERT_TRUE(fs::exists(path));
    ChooseFromMenu("File", 57602);
    ASSERT_LT(windows.files->Documents().size(), documents);
    layer = nullptr;
    doc = nullptr;
    view = nullptr;
    ChooseFromMenu("File", 57601, {lxtest::ChooseFile(path.string())});
    doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr) << "the map did not open";
    ASSERT_EQ(fs::path(doc->GetPathName().GetString()), path);
    POSITION first = doc->GetFirstViewPosition();
    view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
    ASSERT_NE(view, nullptr);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
  }
};

TEST_F(ThematicRecordsRoad, EachMapKindComesBackFromItsFileWithTheRecordItWasSavedWith)
{
  const struct {
    UINT command;
    int mapType;
    AfxModalAction dialog;
  } rows[] = {
      {1081, MAP_HATCH, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); }},
      {1082, MAP_DENSITY, lxtest::ChooseDensityColumn},
      {1083, MAP_PIE,
       [](CWnd* d) {
         lxtest::ChooseChartColumns(d, 108);
         Command(d, IDOK);
       }},
      {1084, MAP_BAR,
       [](CWnd* d) {
         lxtest::ChooseChartColumns(d, 107);
         Command(d, IDOK);
       }},
      {1085, MAP_SYMBOL, [](CWnd* d) { Command(d, IDOK); }},
      {1086, MAP_PRISM, [](CWnd* d) { Command(d, IDOK); }},
      {1088, MAP_LINEGRAPH, [](CWnd* d) { Command(d, IDOK); }},
      {1092, MAP_CARTOGRAM,
       [](CWnd* d) {
         auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
         variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
         Command(d, 100, CBN_SELCHANGE);
         static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);  // Dorling circles
         Command(d, 115, CBN_SELCHANGE);
         Command(d, IDOK);
       }},
      {1091, MAP_TERRITORY, [](CWnd* d) { Command(d, IDOK); }},
      {1089, MAP_FLOW, [](CWnd* d) { Command(d, IDOK); }},
      {1087, MAP_PIN,
       [](CWnd* d) {
         CWnd* page = static_cast<CPropertySheet*>(d)->GetPage(0);
         for (const auto& [id, column] : {std::pair{107, "Centroid longitude"}, std::pair{108, "Centroid latitude"}}) {
           auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
           ASSERT_NE(combo, nullptr) << id;
           combo->SetCurSel(lxtest::RowNamed(combo, column, true));
           Command(page, id, CBN_SELCHANGE);
         }
         Command(d, IDOK);
       }},
  };
  // the states' farms posted above them (Map > Post Data...), one step
  MapCommand(1195, PostFarms);
  const PostSettings* post = *layer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 1);
  EXPECT_EQ(post->Variables()[0].offsetType, 3);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr);
  ChooseFromMenu("Edit", 57644);
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  const fs::path folder = dir / "maps";
  fs::create_directories(folder);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    MapCommand(row.command, row.dialog);
    ASSERT_EQ(layer->GetMapType(), row.mapType);
    ASSERT_NE(layer->GetMapTypeData(), nullptr);
    lxtest::Bytes saved = RecordBytes();
    if (row.mapType == MAP_TERRITORY) {
      // the territory record's index is not taken from the file: -1 after
      // reading (after the presence byte, type, flags, variable count and
      // the count of statistics shown)
      ASSERT_GT(saved.size(), 15u);
      std::fill(saved.begin() + 11, saved.begin() + 15, 0xFF);
    }
    const std::string name = layer->GetName().GetString();
    SaveCloseAndOpen(folder / ("map" + std::to_string(row.command) + ".vkm"));
    if (HasFatalFailure())
      return;
    EXPECT_STREQ(layer->GetName().GetString(), name.c_str());
    ASSERT_EQ(layer->GetMapType(), row.mapType);
    ASSERT_NE(layer->GetMapTypeData(), nullptr);
    EXPECT_EQ(layer->GetMapTypeData()->typeId, row.mapType - 981);
    EXPECT_EQ(RecordBytes(), saved);
    ASSERT_NE(*layer->PostSettingsSlot(), nullptr) << "the posted data came back";
    EXPECT_EQ((*layer->PostSettingsSlot())->GetCount(), 1);
    // the territory manager computes the territories' statistics of a map
    // read, which marks it modified
    if (row.mapType != MAP_TERRITORY) {
      EXPECT_FALSE(doc->IsModified());
    }
  }
}

// The grid-based kinds: the gradient, vector and contour sheets on "Farms",
// OK; the record with its gridded result comes back from the file.
TEST_F(ThematicRecordsRoad, TheGridBasedKindsComeBackFromTheirFilesWithTheirGrids)
{
  const struct {
    UINT command;
    int mapType;
  } rows[] = {{1090, MAP_GRADIENT}, {1094, MAP_VECTOR}, {1093, MAP_CONTOUR}};
  const fs::path folder = dir / "grids";
  fs::create_directories(folder);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    MapCommand(row.command, [](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr);
      sheet->SetActivePage(0);
      CWnd* page = sheet->GetPage(0);
      auto* column = static_cast<CComboBox*>(page->GetDlgItem(100));
      ASSERT_NE(column, nullptr);
      column->SetCurSel(lxtest::RowNamed(column, "Farms", true));
      Command(page, 100, CBN_SELCHANGE);
      Command(d, IDOK);
      if (d->GetSafeHwnd() && d->IsWindowVisible()) {
        ADD_FAILURE() << "the sheet stayed open";
        Command(d, IDCANCEL);
      }
    });
    ASSERT_EQ(layer->GetMapType(), row.mapType);
    const lxtest::Bytes saved = RecordBytes();
    SaveCloseAndOpen(folder / ("grid" + std::to_string(row.command) + ".vkm"));
    if (HasFatalFailure())
      return;
    ASSERT_EQ(layer->GetMapType(), row.mapType);
    EXPECT_EQ(RecordBytes(), saved);
  }
}

// A hatch map's legend made from Map > Legend... with "No edge" ticked: the
// layer's legend look (its record) and the legend come back from the file.
TEST_F(ThematicRecordsRoad, TheLegendsLookComesBackFromTheFile)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, client.bottom - 60};
  AfxQueueModalAction([](CWnd* d) {
    d->CheckDlgButton(114, 1);  // no edge
    Command(d, 114);
    Command(d, IDOK);
  });
  AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1197));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_NE(layer->m_pLegend, nullptr);
  EXPECT_EQ(layer->m_legendProps.options & 0x0080, 0x0080);
  auto look = [this] {
    CurrentDocScope scope(doc, view);
    CObjectStreamContext objects;
    CObjectStreamScope stream(&objects);
    return lxtest::StoreBytes([&](CArchive& ar) { layer->m_legendProps.Write(ar); });
  };
  const lxtest::Bytes saved = look();
  const RECT bounds = layer->m_pLegend->m_bounds;
  SaveCloseAndOpen(dir / "legend.vkm");
  if (HasFatalFailure())
    return;
  ASSERT_NE(layer->m_pLegend, nullptr) << "the legend object came back";
  EXPECT_EQ(look(), saved);
  EXPECT_NEAR(layer->m_pLegend->m_bounds.left, bounds.left, 2);
  EXPECT_NEAR(layer->m_pLegend->m_bounds.top, bounds.top, 2);
}

TEST_F(ThematicRecordsRoad, ANewHatchClassCountIsOneStepUndoTakesBackToTheOldRecord)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  const auto* four = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(four, nullptr);
  ASSERT_EQ(four->numRanges, 4);
  const lxtest::Bytes before = RecordBytes();
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 6); });
  const auto* six = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->numRanges, 6);
  ChooseFromMenu("Edit", 57643);
  const auto* back = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numRanges, 4);
  EXPECT_EQ(RecordBytes(), before);
  ChooseFromMenu("Edit", 57644);
  const auto* again = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->numRanges, 6);
}

// The Hatch Map dialog's "Save Class Info to Worksheet File" button: the
// worksheet's "Save As" proposes the hatch map's own file name and the file written
// holds a heading row and a row per class of the map, "No Data" the last.
TEST_F(ThematicRecordsRoad, TheHatchDialogSavesItsClassTableAsAWorksheetFile)
{
  const fs::path path = dir / "classes.dat";
  std::string proposed, options;
  bool worksheetDialog = false;
  MapCommand(1081, [&](CWnd* d) {
    // five classes and "No Data" in the dialog, then the button
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
    Command(d, 100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "5");
    Command(d, 103, EN_KILLFOCUS);
    d->CheckDlgButton(105, 1);
    Command(d, 105);
    // the worksheet's "Save As" with its formats, then the data file's
    // export options
    AfxQueueModalAction([&](CWnd* w) {
      worksheetDialog = dynamic_cast<CWksSaveDialog*>(w) != nullptr;
      auto* files = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      proposed = files->GetFileNameText().GetString();
      files->SetFileNameText(path.string().c_str());
      files->Accept();
    });
    AfxQueueModalAction([&](CWnd* w) {
      CString caption;
      w->GetWindowText(caption);
      options = caption.c_str();
      static_cast<CDialog*>(w)->OnOK();
    });
    Command(d, 126);
    Command(d, IDOK);
  });
  EXPECT_TRUE(worksheetDialog);
  EXPECT_EQ(options, "VKI Data Export Options");
  EXPECT_EQ(proposed, "HatchMapClasses.dat");
  ASSERT_TRUE(fs::exists(path));
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\r")
      lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u) << "a heading and six classes";
  for (const char* heading : {">=Minimum", "<Maximum", "Percentage", "Count", "Name"})
    EXPECT_NE(lines[0].find(heading), std::string::npos) << lines[0];
  // a row per class of the map made, in its order, the "No Data" class last
  const auto* hatch = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(hatch, nullptr);
  ASSERT_EQ(hatch->GetClassCount(), 6);
  EXPECT_EQ(hatch->Classes()[5].classFlags, 1);
  for (int i = 0; i < 6; ++i) {
    const std::string& row = lines[static_cast<size_t>(i) + 1];
    const std::string name = hatch->Classes()[i].name;
    EXPECT_EQ(row.substr(row.rfind(',') + 1, name.size()), name) << row;
    EXPECT_NE(row.find("," + std::to_string(hatch->Classes()[i].count) + ","), std::string::npos) << row;
  }
}

// Map > Post Data... on a layer that posts nothing offers one variable to
// begin with; Cancel leaves the layer posting nothing.
TEST_F(ThematicRecordsRoad, PostDataStartsWithOneVariableAndCancelLeavesNothingPosted)
{
  ASSERT_EQ(*layer->PostSettingsSlot(), nullptr);
  int variables = -1;
  MapCommand(1195, [&variables](CWnd* d) {
    ASSERT_NE(dynamic_cast<CPostDlg*>(d), nullptr);
    variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES))->GetCount();
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(variables, 1);
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr) << "Cancel posts nothing";
  EXPECT_EQ(UndoMenuText().find("Post"), std::string::npos) << UndoMenuText();
}

// The Hatch Map dialog's "Save" writes its classes as a class file; a
// second hatch map of another variable takes them back with "Load": the
// same limits, the classes user defined.
TEST_F(ThematicRecordsRoad, TheHatchDialogSavesItsClassesToAClassFileAndLoadsThemBack)
{
  const fs::path path = dir / "farms.cls";
  auto answerFileDialog = [&path]() {
    AfxQueueModalAction([&path](CWnd* w) {
      auto* files = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      files->SetFileNameText(path.string().c_str());
      files->Accept();
    });
  };
  MapCommand(1081, [&](CWnd* d) {
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
    Command(d, 100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "4");
    Command(d, 103, EN_KILLFOCUS);
    answerFileDialog();
    Command(d, 125);  // Save
    Command(d, IDOK);
  });
  ASSERT_TRUE(fs::exists(path));
  const auto* saved = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->GetClassCount(), 4);
  std::vector<std::pair<double, double>> limits;
  for (int i = 0; i < 4; ++i)
    limits.emplace_back(saved->Classes()[i].min, saved->Classes()[i].max);
  {
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.substr(0, 15), "[Class Version]");
  }

  MapCommand(1081, [&](CWnd* d) {
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    variable->SetCurSel(lxtest::RowNamed(variable, "Water", true));
    Command(d, 100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "2");
    Command(d, 103, EN_KILLFOCUS);
    answerFileDialog();
    Command(d, 124);  // Load
    Command(d, IDOK);
  });
  const auto* loaded = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetClassCount(), 4);
  EXPECT_EQ(loaded->rangeType, CLASS_USER_DEFINED);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(loaded->Classes()[i].min, limits[static_cast<size_t>(i)].first) << i;
    EXPECT_DOUBLE_EQ(loaded->Classes()[i].max, limits[static_cast<size_t>(i)].second) << i;
  }
}

// Apply in the Hatch Map dialog, then Cancel: the applied classes stay, as
// one undo step of their own, and Cancel leaves no empty step behind; Edit >
// Undo takes the map back to the classes it had.
TEST_F(ThematicRecordsRoad, CancelAfterApplyKeepsTheAppliedClassesAsOneStep)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  ASSERT_EQ(dynamic_cast<const HatchMapData*>(layer->GetMapTypeData())->numRanges, 4);
  const int steps = doc->m_nUndoCount;
  MapCommand(1081, [](CWnd* d) {
    d->SetDlgItemText(103, "6");
    Command(d, 103, EN_KILLFOCUS);
    Command(d, 12321);  // Apply
    Command(d, IDCANCEL);
  });
  const auto* applied = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->numRanges, 6);
  EXPECT_EQ(doc->m_nUndoCount, steps + 1) << "the Apply alone";
  ChooseFromMenu("Edit", 57643);
  const auto* back = dynamic_cast<const HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numRanges, 4);
}

}  // namespace

// A territory map opened again while the Territory Manager is closed stays
// unmodified: its statistics wait for the pane. Shown (View > Territory
// Manager), the pane computes and lists them, which marks the map modified;
// opened with the pane shown, the map is marked modified at once.
TEST_F(ThematicRecordsRoad, ATerritoryMapOpenedWithTheManagerClosedIsUnmodified)
{
  EXPECT_EQ(TerritoryMapData().index, -1) << "a record starts without an active territory";
  MapCommand(1091, [](CWnd* d) { Command(d, IDOK); });
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  // the sheet makes the first territory the active one of a new map
  EXPECT_EQ(static_cast<TerritoryMapData*>(layer->GetMapTypeData())->index, 0);
  CBCGPDockingControlBar& pane = frame->Pane(PaneTerritory);
  ASSERT_TRUE(pane.IsVisible()) << "the first territory map shows the manager";
  CTerritoryListCtrl* list = GetTerritoryManager()->GetListCtrl();
  ChooseFromMenu("View", 1202);  // closed
  ASSERT_FALSE(pane.IsVisible());
  SaveCloseAndOpen(dir / "territories.vkm");
  if (HasFatalFailure())
    return;
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  auto* record = dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(record->flag1, 1) << "the statistics wait for the pane";
  EXPECT_EQ(record->index, -1) << "no active territory after reading";

  ChooseFromMenu("View", 1202);  // shown
  ASSERT_TRUE(pane.IsVisible());
  EXPECT_EQ(record->flag1, 0);
  EXPECT_EQ(list->GetItemCount(), record->numTerritories);
  EXPECT_GT(list->GetItemCount(), 0);
  EXPECT_TRUE(doc->IsModified());

  ChooseFromMenu("File", 57603);
  ASSERT_FALSE(doc->IsModified());
  SaveCloseAndOpen(dir / "territories.vkm");
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(doc->IsModified()) << "the pane shown computes the statistics of the map read";
  EXPECT_EQ(list->GetItemCount(), static_cast<TerritoryMapData*>(layer->GetMapTypeData())->numTerritories);
}

namespace {

// The Hatch Map dialog's "Data statistics:" for the variable chosen: the
// count, active and inactive lines, then minimum, maximum, range, sum,
// mean and standard deviation a line each, without a break after the last.
TEST_F(ThematicRecordsRoad, TheHatchDialogShowsTheStatisticsOfTheChosenVariable)
{
  std::string shown;
  MapCommand(1081, [&](CWnd* d) {
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
    Command(d, 100, CBN_SELCHANGE);
    CString text;
    d->GetDlgItemText(121, text);
    shown = text.GetString();
    Command(d, IDCANCEL);
  });
  std::vector<std::string> names;
  std::vector<double> values;
  size_t from = 0;
  while (from <= shown.size()) {
    // the edit control gives its line breaks as line feeds
    size_t end = shown.find('\n', from);
    std::string line = shown.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << shown;
    names.push_back(line.substr(0, tab));
    std::string number = line.substr(tab + 1);
    number.erase(std::remove(number.begin(), number.end(), ','), number.end());
    values.push_back(std::atof(number.c_str()));
    if (end == std::string::npos)
      break;
    from = end + 1;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Active", "Inactive", "Min", "Max", "Range", "Sum", "Mean",
                                             "Std. dev."}))
      << shown;
  ASSERT_EQ(values.size(), 9u);
  EXPECT_GT(values[0], 0);
  EXPECT_EQ(values[0], values[1] + values[2]);
  EXPECT_NEAR(values[5], values[4] - values[3], 1e-6 * std::fabs(values[4]) + 1);
  EXPECT_NEAR(values[7], values[6] / values[1], 1e-3 * std::fabs(values[7]) + 1);
  EXPECT_GT(values[8], 0);
  EXPECT_NE(shown.back(), '\n') << "no break after the last line";
}

}  // namespace
