// The Object Manager pane of the started program while a script unlinks a
// legend through the Application object: the legend's object is gone and
// its parts stand in its place, and the pane's rows follow at once, before
// they are painted again (no row is left on the object taken away).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "automation/AutoObjects.h"
#include "com/Variant.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "states_map_fixture.h"

namespace {

using ObjectManagerUnlinkedLegend = lxtest::StatesMapFixture;

// The object a member gives (empty when it gives none).
ComPtr<IDispatch> Object(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
{
  VARIANT r;
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(d, name, flags, args, &r, &ei), S_OK) << name << " " << ei.bstrDescription;
  return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
}

TEST_F(ObjectManagerUnlinkedLegend, ItsRowsFollowALegendAScriptUnlinks)
{
  if (!frame->Pane(PaneObject).IsVisible()) ChooseFromMenu("View", 1040);
  ASSERT_TRUE(frame->Pane(PaneObject).IsVisible());
  CObjectManagerBar* pane = CObjectManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
  ComPtr<IDispatch> layer = Object(document.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
  ASSERT_TRUE(layer);
  Object(layer.get(), "LoadDataFile", DISPATCH_METHOD,
         {VariantBstr(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv")});
  ComPtr<IDispatch> map = Object(document.get(), "CreateHatchMap", DISPATCH_METHOD,
                                 {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1),
                                  VariantI4(3), VariantI4(5)});
  ASSERT_TRUE(map);
  ComPtr<IDispatch> legend = Object(map.get(), "CreateLegend", DISPATCH_METHOD, {VariantR8(1), VariantR8(2)});
  ASSERT_TRUE(legend);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  pane->Refresh(true);
  AfxPumpMessages();
  CObjectListCtrl& grid = pane->List();
  ASSERT_EQ(grid.GetRowCount(), list->CountObjects(true));
  const int before = grid.GetRowCount();
  VARIANT r;
  ASSERT_EQ(DispatchCall(legend.get(), "UnlinkLegend", DISPATCH_METHOD, {}, &r), S_OK);
  // at once, without waiting for the pane to look again
  EXPECT_GT(list->CountObjects(true), before) << "the legend stands as its parts";
  EXPECT_EQ(grid.GetRowCount(), list->CountObjects(true));
  int strays = 0;
  for (int row = 0; row < grid.GetRowCount(); ++row) strays += list->FindObject(grid.GetRowObject(row)) == nullptr;
  EXPECT_EQ(strays, 0) << "rows on objects the map no longer holds";
}

}  // namespace
