// The territory manager's outputs in the program's real windows, off
// screen: the sample states made a territory map from the Map menu, Texas
// put into a second territory, then "Sa&ve Territory Assignments" writing
// each state's territory into the linked worksheet (one undo step) and
// "&Territories Records" opening the statistics in a worksheet window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/ProgramStartup.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMap.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "app/DocTemplates.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

class TerritoryOutputsRoad : public lxtest::StatesFixture {
 protected:
  // A territory map of the states with a second territory holding Texas.
  TerritoryMapData* TexasInASecondTerritory()
  {
    MapCommand(1091, [](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    EXPECT_EQ(layer->GetMapType(), MAP_TERRITORY);
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1277));
    AfxPumpMessages();
    auto* rec = dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData());
    if (!rec || rec->numTerritories != 2)
      return nullptr;
    rec->index = 1;  // the manager's check mark
    CDisplayList* list = layer->GetDisplayList();
    list->DeselectAll(false, false);
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (DL_Text* label = o->GetPIDLabel(); o->IsBoundaryObject() && label && std::string(label->m_text) == "TX")
        o->Select(0, false, false);
    }
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1275));
    AfxPumpMessages();
    return rec;
  }
  std::string CellText(HWND sheet, int row, int column)
  {
    char text[256] = "";
    g_wks.engine.wksGetCellText(sheet, row, column, text, sizeof text);
    return text;
  }
  int RowOf(const char* id)
  {
    char text[16];
    std::snprintf(text, sizeof text, "%s", id);
    return FindWorksheetRowByID(text, -1, layer->m_idColumn, layer->GetLinkedWorksheet(), 0, -1);
  }
};

TEST_F(TerritoryOutputsRoad, SaveAssignmentsWritesEachStatesTerritoryIntoTheLinkedWorksheet)
{
  TerritoryMapData* rec = TexasInASecondTerritory();
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(GetTerritoryManager(), nullptr);
  ASSERT_TRUE(GetTerritoryManager()->IsPaneShown());
  LXWksDoc* linked = layer->GetLinkedWorksheet();
  const HWND sheet = linked->GetSheetWindow();
  int fr = 0, fc = 0, lr = -1, lc = -1;
  ASSERT_TRUE(GetUsedExtent(linked, &fr, &fc, &lr, &lc));
  int numberColumn = -1, nameColumn = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Save Territory Assignments to Linked Worksheet");
    auto* number = static_cast<CComboBox*>(d->GetDlgItem(101));
    auto* name = static_cast<CComboBox*>(d->GetDlgItem(103));
    numberColumn = fc + number->GetCurSel();
    nameColumn = fc + name->GetCurSel();
    Command(d, IDOK, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1308, 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // The two new columns after the last used one.
  EXPECT_EQ(numberColumn, lc + 1);
  EXPECT_EQ(nameColumn, lc + 2);
  EXPECT_EQ(CellText(sheet, fr, lc + 1), "Territory Number");
  EXPECT_EQ(CellText(sheet, fr, lc + 2), "Territory Name");
  const int tx = RowOf("TX"), ca = RowOf("CA");
  ASSERT_GT(tx, fr);
  ASSERT_GT(ca, fr);
  const std::string second(rec->territories[1].name, strnlen(rec->territories[1].name, sizeof rec->territories[1].name));
  EXPECT_EQ(CellText(sheet, tx, lc + 1), "2");
  EXPECT_EQ(CellText(sheet, tx, lc + 2), second);
  EXPECT_NE(CellText(sheet, ca, lc + 1), "2");
  EXPECT_FALSE(CellText(sheet, ca, lc + 1).empty());

  // One step, "Data File": Undo empties the new columns again and leaves
  // Texas in its territory; Redo writes them once more.
  EXPECT_NE(UndoMenuText().find("Data File"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(CellText(sheet, fr, lc + 1), "");
  EXPECT_EQ(CellText(sheet, fr, lc + 2), "");
  EXPECT_EQ(CellText(sheet, tx, lc + 1), "");
  EXPECT_EQ(CellText(sheet, ca, lc + 2), "");
  int txTerritory = -2;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (DL_Text* label = o->GetPIDLabel(); o->IsBoundaryObject() && label && std::string(label->m_text) == "TX")
      txTerritory = GetObjectTerritory(o, rec->numTerritories);
  }
  EXPECT_EQ(txTerritory, 1);
  ChooseFromMenu("Edit", ID_EDIT_REDO);
  EXPECT_EQ(CellText(sheet, fr, lc + 1), "Territory Number");
  EXPECT_EQ(CellText(sheet, tx, lc + 1), "2");
  EXPECT_EQ(CellText(sheet, tx, lc + 2), second);
}

// Territories Records: the statistics in a new worksheet window titled
// "Territory Statistics"; an open "Data Records in Specified Zone" window
// is closed.
TEST_F(TerritoryOutputsRoad, TerritoriesRecordsOpensTheStatisticsInAWorksheetWindow)
{
  TerritoryMapData* rec = TexasInASecondTerritory();
  ASSERT_NE(rec, nullptr);
  int texasObjects = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject() && GetObjectTerritory(o, rec->numTerritories) == 1)
      ++texasObjects;
  }
  ASSERT_GT(texasObjects, 0);
  // an open "Data Records in Specified Zone" window is closed
  CDialog zone(510);
  ASSERT_TRUE(zone.Create(510));
  g_zoneRecordsDlg = &zone;
  const size_t before = windows.worksheets->Documents().size();
  frame->SendMessage(WM_COMMAND, 1203, 0);
  AfxPumpMessages();
  EXPECT_EQ(zone.GetSafeHwnd(), nullptr);
  EXPECT_EQ(g_zoneRecordsDlg, nullptr);
  if (g_zoneRecordsDlg == &zone)
    g_zoneRecordsDlg = nullptr;
  const auto& documents = windows.worksheets->Documents();
  ASSERT_EQ(documents.size(), before + 1);
  auto* statistics = dynamic_cast<LXWksDoc*>(documents.back());
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(std::string(statistics->GetTitle()), "Territory Statistics");
  EXPECT_NE(windows.worksheets->GetDocumentFrame(statistics), nullptr);
  const HWND sheet = statistics->GetSheetWindow();
  EXPECT_EQ(CellText(sheet, 0, 0), "Name");
  EXPECT_EQ(CellText(sheet, 0, 1), "Counts");
  const std::string second(rec->territories[1].name, strnlen(rec->territories[1].name, sizeof rec->territories[1].name));
  EXPECT_EQ(CellText(sheet, 2, 0), second);
  EXPECT_EQ(CellText(sheet, 2, 1), std::to_string(texasObjects));
  statistics->SetModifiedFlag(false);
}

}  // namespace
