// The symbol map sheet with the shared "Data" page first, driven off screen
// through command 1085's road on the sample states: the size variable and
// the user limits chosen on the page reach the map.
#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "maps/MapTypeProtocol.h"
#include "maps/SymbolMap.h"
#include "maps/SymbolMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "mapsheets/MapSheets.h"
#include "thematic/SharedRecords.h"
#include "thematic/SymbolRecords.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class SymbolDataPageTest : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterSymbolMap();
    InstallMapSheets();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = 3;  // the longitudes, to be changed on the page
  }
  void TearDown() override
  {
    SetSymbolDataPageHooks(SymbolDataPageHooks{});
    StatesRoad::TearDown();
  }
};

TEST_F(SymbolDataPageTest, TheVariableAndLimitsOfTheDataPageReachTheMap)
{
  CString firstTab;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CSymbolMapSheet*>(d);
    CPropertyPage* data = sheet->GetDataPage();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(sheet->GetPage(0), data);
    data->GetDlgItemText(400, firstTab);  // the data file
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(2);  // "Area (sq km)"
    Command(data, 100, CBN_SELCHANGE);
    data->CheckDlgButton(105, 1);
    Command(data, 105, BN_CLICKED);
    data->SetDlgItemText(107, "1000");
    data->SetDlgItemText(109, "500000");
    Command(data, 107, EN_KILLFOCUS);
    Command(data, 109, EN_KILLFOCUS);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_SYMBOL, false, ""));
  EXPECT_NE(std::string(firstTab).find("us_states.csv"), std::string::npos);
  ASSERT_EQ(layer->GetMapType(), MAP_SYMBOL);
  auto* rec = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, 2);
  EXPECT_TRUE(rec->variable.options & VAR_USER_LIMITS);
  EXPECT_EQ(rec->variable.userMin, 1000);
  EXPECT_EQ(rec->variable.userMax, 500000);
  EXPECT_EQ(layer->m_dataColumns[0], 2);
}

}  // namespace
