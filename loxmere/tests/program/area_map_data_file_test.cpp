// The data of the area maps as a user gives it. The "Data file:" box of
// the Hatch Map, Density Map and Cartogram Map dialogs, another data file
// picked with its Open File button: the combos list the new file's
// columns, the statistics are its, and the layer takes the file only when
// the dialog applies (Cancel leaves the layer's own). And a map command on an empty
// map: the boundaries are asked for first, then the data file, then the
// map's own dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "app/MainFrame.h"
#include "base/Undo.h"
#include "data/ImportFilterLoader.h"
#include "linkcommands/DataFileDialog.h"
#include "maps/CartogramMap.h"
#include "maps/DotDensity.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;
using lxtest::Text;
std::vector<std::string> Items(CWnd* w, int id)
{
  std::vector<std::string> out;
  auto* combo = static_cast<CComboBox*>(w->GetDlgItem(id));
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    CString t;
    combo->GetLBText(i, t);
    out.emplace_back(static_cast<const char*>(t));
  }
  return out;
}
std::string Selected(CWnd* w, int id)
{
  auto* combo = static_cast<CComboBox*>(w->GetDlgItem(id));
  CString t;
  if (combo && combo->GetCurSel() >= 0)
    combo->GetLBText(combo->GetCurSel(), t);
  return static_cast<const char*>(t);
}

class AreaMapDataFile : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    lxtest::StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    // The states' IDs and names and ten times their farms, as "Acres".
    acres = (programDir / "acres_states.csv").string();
    std::ifstream in(lxtest::kStatesChartData);
    std::ofstream out(acres, std::ios::binary);
    std::string line;
    bool heading = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      const std::vector<std::string> cells = lxtest::CsvCells(line);
      if (cells.size() < 7)
        continue;
      out << cells[0] << ',' << cells[1] << ','
          << (heading ? std::string("Acres") : std::to_string(std::stoi(cells[6]) * 10)) << "\r\n";
      heading = false;
    }
    linkedBefore = layer->m_dataPath;
  }
  void MapCommand(int id, AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  // What the dialog shows after the file was picked.
  struct Seen {
    std::string box, variable, pid, dotValue, max;
    std::vector<std::string> variables;
  };
  void PickAcres(CWnd* d, Seen* seen)
  {
    lxtest::OpenThroughFileBox(d, 400, acres);
    seen->box = Text(d, 400);
    seen->variables = Items(d, 100);
    seen->variable = Selected(d, 100);
    seen->pid = Selected(d, 302);
    seen->dotValue = Text(d, 105);
    seen->max = Text(d, 108);
  }
  std::string acres;
  std::string linkedBefore;
};

// Acres: the largest value 540, so 200 dots for it make a dot value of 2.7.
TEST_F(AreaMapDataFile, TheDensityDialogTakesAnotherDataFileOnlyWhenItApplies)
{
  Seen cancelled;
  MapCommand(1082, [&](CWnd* d) {
    PickAcres(d, &cancelled);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_NE(cancelled.box.find("acres_states.csv"), std::string::npos) << cancelled.box;
  EXPECT_EQ(cancelled.variables.size(), 3u) << ::testing::PrintToString(cancelled.variables);
  EXPECT_NE(cancelled.variable.find("Acres"), std::string::npos) << cancelled.variable;
  EXPECT_NE(cancelled.pid.find("PID"), std::string::npos) << cancelled.pid;
  EXPECT_EQ(cancelled.dotValue, "2.7");
  // Cancel: the layer keeps its own file and stays a base map
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  EXPECT_NE(layer->GetMapType(), MAP_DENSITY);

  Seen applied;
  MapCommand(1082, [&](CWnd* d) {
    PickAcres(d, &applied);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(applied.dotValue, "2.7");
  ASSERT_EQ(layer->GetMapType(), MAP_DENSITY);
  EXPECT_NE(std::string(layer->m_dataPath).find("acres_states.csv"), std::string::npos) << layer->m_dataPath;
  auto* record = dynamic_cast<DensityMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->varColumn, 2);
  EXPECT_DOUBLE_EQ(record->dotValue, 2.7);

  // one undo step takes the map and the data file back
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  EXPECT_NE(layer->GetMapType(), MAP_DENSITY);
  doc->SetModifiedFlag(false);
}

TEST_F(AreaMapDataFile, TheCartogramDialogTakesAnotherDataFileOnlyWhenItApplies)
{
  Seen cancelled;
  MapCommand(1092, [&](CWnd* d) {
    PickAcres(d, &cancelled);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_NE(cancelled.box.find("acres_states.csv"), std::string::npos) << cancelled.box;
  EXPECT_EQ(cancelled.variables.size(), 3u) << ::testing::PrintToString(cancelled.variables);
  EXPECT_NE(cancelled.variable.find("Acres"), std::string::npos) << cancelled.variable;
  EXPECT_EQ(cancelled.max, "540");
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  EXPECT_NE(layer->GetMapType(), MAP_CARTOGRAM);

  Seen applied;
  MapCommand(1092, [&](CWnd* d) {
    PickAcres(d, &applied);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(applied.max, "540");
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  EXPECT_NE(std::string(layer->m_dataPath).find("acres_states.csv"), std::string::npos) << layer->m_dataPath;
  auto* record = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->varColumn, 2);
  EXPECT_DOUBLE_EQ(record->rangeMax, 540.0);
  doc->SetModifiedFlag(false);
}

// The Hatch Map dialog's box: the classes are those of the new file's
// column, which the layer takes on OK only.
TEST_F(AreaMapDataFile, TheHatchDialogTakesAnotherDataFileOnlyWhenItApplies)
{
  Seen cancelled;
  MapCommand(1081, [&](CWnd* d) {
    PickAcres(d, &cancelled);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_NE(cancelled.box.find("acres_states.csv"), std::string::npos) << cancelled.box;
  EXPECT_EQ(cancelled.variables.size(), 3u) << ::testing::PrintToString(cancelled.variables);
  EXPECT_NE(cancelled.variable.find("Acres"), std::string::npos) << cancelled.variable;
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  EXPECT_NE(layer->GetMapType(), MAP_HATCH);

  Seen applied;
  MapCommand(1081, [&](CWnd* d) {
    PickAcres(d, &applied);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  EXPECT_NE(std::string(layer->m_dataPath).find("acres_states.csv"), std::string::npos) << layer->m_dataPath;
  auto* record = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->varColumn, 2);
  ASSERT_GT(record->numRanges, 0);
  EXPECT_DOUBLE_EQ(record->Classes()[record->numRanges - 1].max, 540.0) << "the classes reach the acres' largest";
  doc->SetModifiedFlag(false);
}

// The Pie Data page links the file it browses to at once: Cancel gives the
// layer its own data file back.
TEST_F(AreaMapDataFile, ThePieSheetCancelledKeepsTheLayersDataFile)
{
  LXWksDoc* before = layer->GetLinkedWorksheet();
  std::string shownAfterPick;
  MapCommand(1083, [&, this](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(0);
    AfxPumpMessages();
    CWnd* page = sheet->GetPage(0);
    AfxQueueModalAction([this](CWnd* w) {
      auto* file = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(file, nullptr);
      file->SetFileNameText(acres.c_str());
      file->Accept();
    });
    Command(page, 401, BN_CLICKED);  // "&Browse..."
    AfxPumpMessages();
    shownAfterPick = Text(page, 400);
    sheet->PressButton(PSBTN_CANCEL);
  });
  EXPECT_NE(shownAfterPick.find("acres_states.csv"), std::string::npos) << shownAfterPick;
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  EXPECT_EQ(layer->GetLinkedWorksheet(), before);
  EXPECT_NE(layer->GetMapType(), MAP_PIE);
  // and the map made afterwards reads the layer's own file
  MapCommand(1083, [&](CWnd* d) {
    lxtest::ChooseChartColumns(d, 108);
    static_cast<CPropertySheet*>(d)->PressButton(PSBTN_OK);
  });
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_EQ(std::string(layer->m_dataPath), linkedBefore);
  doc->SetModifiedFlag(false);
}

// A Dorling cartogram of the farms with "&Keep cartogram after switching
// to base map" and without keeping the areas: Map > Base Map makes an area
// of each circle with its state's ID and removes the states' own areas, in
// one undo step that Edit > Undo takes back.
TEST_F(AreaMapDataFile, BaseMapTurnsTheKeptCartogramIntoAreasInOneUndoStep)
{
  const auto areas = [&](bool labelled) {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      n += o->m_kind == DOK_AREA && (!labelled || o->GetPIDLabel());
    }
    return n;
  };
  const int statesAreas = areas(false);
  MapCommand(1092, [&](CWnd* d) {
    const int farms = lxtest::RowNamed(d->GetDlgItem(100), "Farms", true);
    ASSERT_GE(farms, 0);
    static_cast<CComboBox*>(d->GetDlgItem(100))->SetCurSel(farms);
    Command(d, 100, CBN_SELCHANGE);
    static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);  // Dorling
    Command(d, 115, CBN_SELCHANGE);
    d->CheckDlgButton(114, 1);
    Command(d, 114, BN_CLICKED);
    d->CheckDlgButton(111, 0);
    Command(d, 111, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  auto* record = dynamic_cast<CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  const int circles = record->numCircles;
  ASSERT_GT(circles, 40) << "a circle for each area with farms";

  const int steps = doc->m_nUndoCount;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1080));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(areas(false), statesAreas) << "each area with a circle replaced by its circle";
  EXPECT_EQ(areas(true), circles) << "each circle carries its state's ID";
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  // the circles are round: each new area's box is a square
  CDisplayList* list = layer->GetDisplayList();
  int squares = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind != DOK_AREA)
      continue;
    const RECT& b = o->m_bounds;
    squares += std::abs((b.right - b.left) - (b.bottom - b.top)) <= 2 + (b.right - b.left) / 50;
  }
  EXPECT_GE(squares, circles);

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  EXPECT_EQ(areas(false), statesAreas);
  doc->SetModifiedFlag(false);
}

// Map > Density Map on the empty first map: Cancel in the import's open
// dialog ends the command with nothing asked more; then the states'
// shapefile chosen there, the states' data file in "Open Data File" and
// its ID column accepted lead to the Density Map dialog, whose OK makes the
// map on them.
class PrepareAreaLayerRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
    VKSetProgramFolder(nullptr);
  }
};

TEST_F(PrepareAreaLayerRoad, AMapCommandOnAnEmptyMapAsksForBoundariesThenData)
{
  std::vector<std::string> asked;
  auto openDialog = [&](const std::string& file) {
    AfxQueueModalAction([&asked, file](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      asked.emplace_back(d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : "");
      if (file.empty()) {
        d->EndDialog(IDCANCEL);
        return;
      }
      d->SetFileNameText(file.c_str());
      d->Accept();
    });
  };
  PlotLayer* layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);

  openDialog("");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1082));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(layer->GetDisplayList() == nullptr || layer->GetDisplayList()->IsEmpty());
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(ui.dialogs.size(), 0u) << "a cancelled import tells nothing";

  asked.clear();
  bool densityShown = false;
  openDialog(LX_SOURCE_DIR "/samples/us_states.shp");
  openDialog(lxtest::kStatesChartData);
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    densityShown = std::string(caption) == "Density Map";
    const int farms = lxtest::RowNamed(d->GetDlgItem(100), "Farms", true);
    ASSERT_GE(farms, 0);
    static_cast<CComboBox*>(d->GetDlgItem(100))->SetCurSel(farms);
    Command(d, 100, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1082));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Open Data File");
  EXPECT_TRUE(densityShown);
  ASSERT_NE(layer->GetDisplayList(), nullptr);
  EXPECT_FALSE(layer->GetDisplayList()->IsEmpty());
  EXPECT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_DENSITY);
  doc->SetModifiedFlag(false);
}

}  // namespace
