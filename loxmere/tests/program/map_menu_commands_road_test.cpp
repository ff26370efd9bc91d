// Commands of the Map, Analysis, Image and Help menus in the program as it
// starts: Select Transparent Colors sent without a single selected bitmap
// reports "Select a bitmap object first." and starts no tool; Add Regions
// toggles its check mark; Clear Regions takes the regions away in one
// "Deletion" step; Thin Boundary hides the selection's handles while its
// dialog is open; Blended Boundary Bitmap opens its dialog also when no
// boundary is visible, with the size it remembers; Delete Territory takes the active territory (or the
// last one) from its objects and renumbers those after it, Undo puts them
// back; the Help menu's Problem Report opens the mail message
// with its subject, the support text and its closing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Shell.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryMap.h"
#include "thematic/MapTypeData.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class MapMenuCommandsRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\nSupportMail=help@maker.example\n");
  }
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* Square(double x, double y, double side)
  {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(200, 40, 40), 0, -2, 1.0f, 2);
    return CreateAreaFromArrays(List(), {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, {5},
                                &line, &fill, 1);
  }
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
};

TEST_F(MapMenuCommandsRoad, SelectTransparentColorsWithoutABitmapSaysSoAndStartsNoTool)
{
  ASSERT_NE(view, nullptr);
  DL_Area* area = Square(1000, 1000, 2000);
  ASSERT_NE(area, nullptr);
  area->Select(0, false, false);
  EXPECT_FALSE(Enabled(1149)) << "the menu offers it only for one selected bitmap";
  ui.dialogs.clear();
  frame->SendMessage(WM_COMMAND, 1149);  // as an accelerator would
  AfxPumpMessages();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Select a bitmap object first.");
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
}

TEST_F(MapMenuCommandsRoad, AddRegionsTogglesAndClearRegionsIsOneDeletionStep)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Square(1000, 1000, 2000), nullptr);
  const bool was = doc->m_addRegions;
  ChooseFromMenu("Analysis", 1130);
  EXPECT_NE(doc->m_addRegions, was);
  CCmdUI state;
  state.m_nID = 1130;
  state.DoUpdate(frame, TRUE);
  EXPECT_EQ(state.m_nCheck, doc->m_addRegions ? 1 : 0);
  ChooseFromMenu("Analysis", 1130);
  EXPECT_EQ(doc->m_addRegions, was);

  // a region drawn by rectangle, then cleared
  EXPECT_FALSE(Enabled(1131)) << "no region yet";
  ChooseFromMenu("Analysis", 1126);
  ASSERT_EQ(CurrentToolId(), 1126);
  RECT client;
  view->GetClientRect(&client);
  lxtest::Drag(view, POINT{client.right / 4, client.bottom / 4}, POINT{client.right / 2, client.bottom / 2});
  AfxPumpMessages();
  ASSERT_NE(List()->FindLastMarked(), nullptr) << "a region";
  ASSERT_TRUE(Enabled(1131));
  const int before = List()->GetCount();
  ChooseFromMenu("Analysis", 1131);
  EXPECT_EQ(List()->FindLastMarked(), nullptr);
  EXPECT_LT(List()->GetCount(), before);
  EXPECT_NE(UndoMenuText().find("Deletion"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_NE(List()->FindLastMarked(), nullptr) << "Undo brings the region back";
}

TEST_F(MapMenuCommandsRoad, ProblemReportOpensTheMailMessage)
{
  std::vector<std::string> opened;
  AfxShellOpenHook old = AfxSetShellOpenHook([&](const char* target) -> INT_PTR {
    opened.push_back(target);
    return 33;
  });
  ChooseFromMenu("Help", 1155);
  AfxSetShellOpenHook(old);
  ASSERT_EQ(opened.size(), 1u);
  const std::string& link = opened[0];
  EXPECT_EQ(link.rfind("mailto:help@maker.example?subject=Loxmere%207:%20Problem%20Report&body=", 0), 0u) << link;
  EXPECT_EQ(link.find(' '), std::string::npos) << "blanks as %20";
  const std::string closing = "%0A%0AI've%20encountered%20a%20problem.";
  ASSERT_GE(link.size(), closing.size());
  EXPECT_EQ(link.substr(link.size() - closing.size()), closing);
}

TEST_F(MapMenuCommandsRoad, DeleteTerritoryRenumbersTheObjectsAfterTheOneDeleted)
{
  ASSERT_NE(view, nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  std::vector<DL_Area*> areas;
  for (int i = 0; i < 5; ++i) {
    areas.push_back(Square(1000 + 3000 * i, 1000, 2000));
    ASSERT_NE(areas.back(), nullptr);
  }
  TerritoryMapData* d = CreateTerritoryMapData();
  LoadTerritoryDefaults(d);
  InitTerritoryRecords(d, 4, -1);
  InstallLayerRecord(layer, d, MAP_TERRITORY);
  // territories 0 to 3 and one object in none
  for (int i = 0; i < 4; ++i) SetObjectTerritory(areas[static_cast<size_t>(i)], i, false);
  SetObjectTerritory(areas[4], -1, false);
  auto numbers = [&] {
    std::vector<int> out;
    for (DL_Area* a : areas) out.push_back(GetObjectTerritory(a, d->numTerritories));
    return out;
  };
  ASSERT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3, -1}));
  d->index = 1;
  frame->SendMessage(WM_COMMAND, 1276, 0);
  AfxPumpMessages();
  ASSERT_EQ(d->numTerritories, 3);
  EXPECT_EQ(numbers(), (std::vector<int>{0, -1, 1, 2, -1})) << "1 gone, 2 and 3 moved down, 0 kept";
  EXPECT_EQ(d->index, 1) << "still below the count";
  ChooseFromMenu("Edit", 57643);
  d = dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->numTerritories, 4);
  EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3, -1})) << "Undo puts the numbers back";

  // none active: the last territory goes, its objects are in none
  d->index = -1;
  frame->SendMessage(WM_COMMAND, 1276, 0);
  AfxPumpMessages();
  EXPECT_EQ(d->numTerritories, 3);
  EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, -1, -1}));
}

TEST_F(MapMenuCommandsRoad, ThinBoundaryHidesTheHandlesWhileItsDialogIsOpen)
{
  ASSERT_NE(view, nullptr);
  const RECT& page = doc->m_pageRect;
  const double side = (page.right - page.left) / 5.0;
  DL_Area* area = Square((page.left + page.right) / 2.0 - side / 2, (page.top + page.bottom) / 2.0 - side / 2, side);
  ASSERT_NE(area, nullptr);
  doc->InvalidateViews(nullptr);
  AfxPumpMessages();
  POINT inside{(area->m_bounds.left + area->m_bounds.right) / 2, (area->m_bounds.top + area->m_bounds.bottom) / 2};
  view->LogicalToDevice(&inside, 1);
  lxtest::Click(view, inside);
  AfxPumpMessages();
  ASSERT_TRUE(area->IsSelected());
  ASSERT_GE(view->Handles().shown, 1);
  int shownWhileOpen = -1;
  ChooseFromMenu("Boundary", 1109, {[&](CWnd* d) {
                   shownWhileOpen = view->Handles().shown;
                   d->SendMessage(WM_COMMAND, IDCANCEL, 0);
                 }});
  EXPECT_EQ(shownWhileOpen, 0) << "no handles over the boundaries being thinned";
  EXPECT_GE(view->Handles().shown, 1) << "and back after the dialog";
  EXPECT_EQ(view->Handles().count, 8);
}

// The bitmap's size follows the proportions of the visible boundaries; when
// none is visible the dialog still opens, with the size it remembers.
TEST_F(MapMenuCommandsRoad, BlendedBoundaryBitmapOpensItsDialogAlsoWithoutVisibleBoundaries)
{
  ASSERT_NE(view, nullptr);
  DL_Area* wide = lxtest::PageBox(doc, 0.1, 0.4, 0.8, 0.1);
  ASSERT_NE(wide, nullptr);
  const double aspect = double(wide->m_bounds.right - wide->m_bounds.left) / (wide->m_bounds.bottom - wide->m_bounds.top);
  ASSERT_GT(aspect, 4.0);
  int width = 0, height = 0;
  auto read = [&](CWnd* d) {
    width = int(d->GetDlgItemInt(105));
    height = int(d->GetDlgItemInt(106));
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  };
  ChooseFromMenu("Image", 1140, {read});
  ASSERT_GT(width, 0);
  EXPECT_NEAR(double(width) / height, aspect, 2.0 * aspect / height) << width << " x " << height;
  const int fromExtent = height;

  wide->m_flags |= DOF_HIDDEN;
  width = height = 0;
  ChooseFromMenu("Image", 1140, {read});
  EXPECT_GT(width, 0) << "the dialog opened";
  EXPECT_GT(height, 0);
  EXPECT_NE(height, fromExtent) << "no extent: the height is not worked out from the hidden boundary";
}

}  // namespace
