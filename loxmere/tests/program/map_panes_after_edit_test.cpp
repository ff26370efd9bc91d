// A map made from the Map menu while one state is selected: the Data
// Manager, showing the statistics of the selected object, lists the state's
// statistics for the map's variable at once (a base map has none). Another
// layer made active in the Layers dialog leaves the state unselected and the
// Data Manager empty.
#include <gtest/gtest.h>

#include <string>

#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "mapview/LayersDlg.h"
#include "panes/DataManagers.h"
#include "testmain/TestInput.h"
#include "thematic/MapTypeData.h"
#include "states_fixture.h"

namespace {

class MapPanesAfterEdit : public lxtest::StatesFixture {
 protected:
  DL_Area* State(const char* pid) { return lxtest::StateByPid(layer, pid); }
  // The Data Manager shown, Kansas clicked on the map and selected.
  void ShowKansas(CDataManagerBar** data, DL_Area** kansas)
  {
    frame->ShowControlBar(&frame->Pane(PaneData), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    *data = CDataManagerBar::GetInstance();
    ASSERT_NE(*data, nullptr);
    *kansas = State("KS");
    ASSERT_NE(*kansas, nullptr);
    POINT at{static_cast<LONG>((*kansas)->CentroidRef()->x), static_cast<LONG>((*kansas)->CentroidRef()->y)};
    view->LogicalToDevice(&at, 1);
    lxtest::Click(view, at);
    AfxPumpMessages();
    ASSERT_TRUE((*kansas)->IsSelected());
  }
};

TEST_F(MapPanesAfterEdit, TheDataManagerShowsTheSelectedStatesStatisticsOfTheNewMap)
{
  CDataManagerBar* data = nullptr;
  DL_Area* kansas = nullptr;
  ShowKansas(&data, &kansas);
  if (HasFatalFailure())
    return;
  data->OnStatisticsButton();
  AfxPumpMessages();
  EXPECT_EQ(data->Grid().GetRowCount(), 0) << "a base map has no statistics";

  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 5); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  ASSERT_TRUE(kansas->IsSelected());
  CLXSuperGridCtrl& grid = data->Grid();
  ASSERT_GT(grid.GetRowCount(), 2) << "the pane was not told of the new map";
  EXPECT_STREQ(grid.GetCell(0, 1).GetString(), "KS");
  EXPECT_STREQ(grid.GetCell(1, 1).GetString(), "Farms");
  EXPECT_NE(std::string(grid.GetTitle().GetString()).find("KS"), std::string::npos) << grid.GetTitle().GetString();
}

TEST_F(MapPanesAfterEdit, AnotherLayerMadeActiveInTheLayersDialogEmptiesTheDataManager)
{
  CDataManagerBar* data = nullptr;
  DL_Area* kansas = nullptr;
  ShowKansas(&data, &kansas);
  if (HasFatalFailure())
    return;
  const int shown = data->Grid().GetRowCount();
  {
    CurrentDocScope scope(doc, view);
    doc->GetLayerList().AddLayer("Roads", false);
  }
  bool opened = false;
  AfxQueueModalAction([&opened](CWnd* d) {
    auto* dialog = dynamic_cast<CLayersDlg*>(d);
    opened = dialog != nullptr;
    if (dialog)
      dialog->EditRowCell(0, 3);  // Roads, the top row, made active
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1099, 0);
  AfxPumpMessages();
  ASSERT_TRUE(opened);
  ASSERT_STREQ(doc->GetActiveLayer()->GetName().GetString(), "Roads");
  EXPECT_FALSE(kansas->IsSelected());
  ASSERT_GT(shown, 0) << "Kansas was shown";
  EXPECT_EQ(data->Grid().GetRowCount(), 0) << "the pane still shows " << data->Grid().GetTitle().GetString();
}

}  // namespace
