// The prism map sheet with the shared "Data" page first, driven off screen
// through command 1086's road on the sample states: the height variable and
// the user limits chosen on the page reach the map and its heights.
#include <gtest/gtest.h>

#include <cfloat>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "mapsheets/MapSheets.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SharedRecords.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class PrismDataPageTest : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterPrismMap();
    InstallMapSheets();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = 3;  // the longitudes, to be changed on the page
  }
  void TearDown() override
  {
    SetPrismDataPageHooks(PrismDataPageHooks{});
    StatesRoad::TearDown();
  }
};

TEST_F(PrismDataPageTest, TheHeightVariableAndLimitsOfTheDataPageReachTheMap)
{
  CString firstTab;
  int pages = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPrismMapSheet*>(d);
    CPropertyPage* data = sheet->GetDataPage();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(sheet->GetPage(0), data);
    EXPECT_EQ(sheet->GetPage(1), &sheet->GetOptionsPage());
    EXPECT_EQ(sheet->GetPage(2), &sheet->GetLightPage());
    pages = sheet->GetPageCount();
    data->GetDlgItemText(400, firstTab);  // the data file
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(2);  // "Area (sq km)"
    Command(data, 100, CBN_SELCHANGE);
    data->CheckDlgButton(105, 1);
    Command(data, 105, BN_CLICKED);
    data->SetDlgItemText(107, "100000");
    data->SetDlgItemText(109, "500000");
    Command(data, 107, EN_KILLFOCUS);
    Command(data, 109, EN_KILLFOCUS);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  EXPECT_EQ(pages, 3);
  EXPECT_NE(std::string(firstTab).find("us_states.csv"), std::string::npos);
  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  auto* rec = dynamic_cast<PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, 2);
  EXPECT_TRUE(rec->variable.options & VAR_USER_LIMITS);
  EXPECT_EQ(layer->m_dataColumns[0], 2);
  // Only states within the limits stand as prisms; the rest lie flat.
  int prisms = 0, flat = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA) continue;
    (o->GetValue() < 2147483647.0 && o->GetValue() >= 0 ? prisms : flat)++;
  }
  EXPECT_GT(prisms, 5);
  EXPECT_GT(flat, 5);
}

}  // namespace
