// A Dorling cartogram of the states' farms kept as objects when Map > Base
// Map switches the layer back, in the started program: the Object Manager
// lists the new areas in place of the states' own, and the circles are
// drawn where the map shows them.
#include <gtest/gtest.h>

#include <set>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

class CartogramObjects : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
};

TEST_F(CartogramObjects, TheObjectManagerListsTheAreasMadeOfTheCircles)
{
  CObjectManagerBar* pane = ShowObjectManager();
  ASSERT_NE(pane, nullptr);
  MapCommand(MAP_CARTOGRAM, [](CWnd* d) {
    lxtest::ChooseNamed(d, 100, "Farms");
    static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);  // Dorling
    Command(d, 115, CBN_SELCHANGE);
    d->CheckDlgButton(114, 1);  // keep the cartogram
    Command(d, 114, BN_CLICKED);
    d->CheckDlgButton(111, 0);  // not the areas
    Command(d, 111, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  pane->Refresh(true);
  AfxPumpMessages();

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1080));  // Base Map
  AfxPumpMessages();
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  std::set<DisplayObject*> areas;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_AREA)
      areas.insert(o);
  CObjectListCtrl& grid = pane->List();
  std::set<DisplayObject*> listed;
  for (int r = 0; r < grid.GetRowCount(); ++r)
    if (DisplayObject* o = grid.GetRowObject(r); o && o->m_kind == DOK_AREA)
      listed.insert(o);
  EXPECT_EQ(listed, areas) << "every area of the layer has its row, and only those";
}

}  // namespace
