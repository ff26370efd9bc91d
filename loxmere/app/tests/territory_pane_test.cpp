// The Territory Manager pane of the main frame: empty and hidden without a
// document, one row per territory of the active territory layer with its
// name and object count, and a picture of the pane with its rows.
#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "app/tests/main_frame_support.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "objects/DL_Area.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

class TerritoryPaneTest : public lxtest::MainFrameFixture {
 protected:
  TerritoryPaneTest() : MainFrameFixture("TerritoryPaneTest") {}
};

TEST_F(TerritoryPaneTest, TheManagerListsTheActiveLayersTerritories)
{
  CMainFrame f;
  Make(f);
  CTerritoryManagerBar* manager = GetTerritoryManager();
  ASSERT_NE(manager, nullptr);
  CTerritoryListCtrl& list = *manager->GetListCtrl();
  EXPECT_EQ(UINT(list.GetDlgCtrlID()), 186u);
  // No document: empty.
  f.UpdatePanesForDocument(nullptr);
  EXPECT_EQ(list.GetItemCount(), 0);

  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, 0, 0, 0);
  InitFillBundle(&fill, RGB(0, 160, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  std::vector<DL_Area*> areas;
  for (int i = 0; i < 5; ++i) {
    const double x = i * 1000.0;
    areas.push_back(CreateAreaFromArrays(layer->GetDisplayList(), {{x, 0}, {x + 900, 0}, {x + 900, 900}, {x, 900}, {x, 0}},
                                         {5}, &line, &fill, 1));
  }
  TerritoryMapData* d = CreateTerritoryMapData();
  LoadTerritoryDefaults(d);
  InitTerritoryRecords(d, 3, -1);
  std::snprintf(d->territories[0].name, sizeof d->territories[0].name, "North");
  const int numbers[] = {0, 0, 1, 0, 2};
  for (int i = 0; i < 5; ++i)
    SetObjectTerritory(areas[static_cast<size_t>(i)], numbers[i], false);
  d->flag1 = 1;  // statistics stale: computed before they show
  InstallLayerRecord(layer, d, MAP_TERRITORY);
  // The pane hidden: the document is followed without computing anything.
  f.Pane(PaneTerritory).ShowControlBar(FALSE, FALSE, FALSE);
  AfxPumpMessages();
  ASSERT_FALSE(manager->IsPaneShown());
  doc->SetModifiedFlag(false);
  f.UpdatePanesForDocument(doc.get());
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(d->flag1, 1);
  EXPECT_FALSE(doc->IsModified());

  // Shown: the statistics are computed and listed.
  f.Pane(PaneTerritory).ShowControlBar(TRUE, FALSE, TRUE);
  f.Pane(PaneTerritory).ActivateTab();
  AfxPumpMessages();
  f.UpdatePanesForDocument(doc.get());
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(std::string(list.GetItemText(0, 1)), "North");
  EXPECT_EQ(std::string(list.GetItemText(0, 3)), "3");
  EXPECT_EQ(std::string(list.GetItemText(1, 1)), "Territory 2");
  EXPECT_EQ(std::string(list.GetItemText(1, 3)), "1");
  EXPECT_EQ(std::string(list.GetItemText(2, 3)), "1");
  EXPECT_EQ(d->flag1, 0);
  EXPECT_EQ(d->flag2, 1);
  EXPECT_TRUE(doc->IsModified());

  // The pane's picture shows its rows: dark text pixels inside the list.
  AfxPumpMessages();
  EXPECT_TRUE(list.GetStyle() & WS_VISIBLE);
  const std::string shot = lxtest::ShotPath("territory-manager.png");
  ASSERT_TRUE(SaveWindowShot(&list, shot.c_str()));
  CPicture picture;
  ASSERT_TRUE(LoadPicture(shot.c_str(), picture));
  ASSERT_FALSE(picture.IsEmpty());
  int dark = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      dark += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 96;
    }
  EXPECT_GT(dark, 50);

  // The document goes: the list empties.
  f.ClearMapPanes();
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(TerritoryPaneTest, TheFirstTerritoryMapShowsTheManager)
{
  g_app.WriteVersionedProfileInt("Settings", "ShowTerManager", 0);
  CMainFrame f;
  Make(f);
  f.Pane(PaneTerritory).ShowControlBar(FALSE, FALSE, FALSE);
  ASSERT_FALSE(f.Pane(PaneTerritory).IsVisible());
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, 0, 0, 0);
  InitFillBundle(&fill, RGB(0, 160, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(), {{0, 0}, {900, 0}, {900, 900}, {0, 900}, {0, 0}},
                                       {5}, &line, &fill, 1);
  *area->ValueRef() = 7;
  // The sheet without a window, as an automation call drives it.
  CTerritoryMapSheet sheet(layer, nullptr);
  sheet.InitFromLayer(-1, nullptr, 0);
  EXPECT_EQ(*area->ValueRef(), 0);  // every object starts in territory 1
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(layer->GetMapType(), MAP_TERRITORY);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "ShowTerManager", 0), 1);
  EXPECT_TRUE(f.Pane(PaneTerritory).IsVisible());
  // Shown already: a second map leaves the pane as the user has it.
  f.Pane(PaneTerritory).ShowControlBar(FALSE, FALSE, FALSE);
  ASSERT_TRUE(sheet.Apply());
  EXPECT_FALSE(f.Pane(PaneTerritory).IsVisible());
}

}  // namespace
