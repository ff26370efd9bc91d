// View > Report > Map Document...: the "Map Report Options" check box
// decides whether the report ranks the objects by their data after each
// column's statistics, and the choice is offered again the next time.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/Report.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "analysis/DataReport.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"
#include "states_fixture.h"
#include "zadeva/General.h"

namespace {

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class MapReportRanking : public lxtest::StatesFixture {
 protected:
  // A hatch map of "Farms" in five classes.
  void HatchMap()
  {
    MapCommand(1081, [](CWnd* d) {
      auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
      variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
      Command(d, 100, CBN_SELCHANGE);
      Command(d, IDOK);
    });
  }
  // The report of command 1045 with the ranking box set to `ranking`; the
  // box as the dialog showed it first.
  std::string Report(bool ranking, bool* shown)
  {
    AfxQueueModalAction([&](CWnd* d) {
      *shown = d->IsDlgButtonChecked(100) != 0;
      d->CheckDlgButton(100, ranking ? 1 : 0);
      Command(d, IDOK);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1045, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    const vkc::CReport* window = CDataReport::LastWindow();
    return window ? window->GetPlainText() : std::string();
  }
};

TEST_F(MapReportRanking, TheOptionAddsTheObjectsStandingAndIsOfferedAgain)
{
  HatchMap();
  const char* standing = "   Object standing in descending order by its linked data for this map\n";
  bool shown = true;
  const std::string plain = Report(false, &shown);
  EXPECT_FALSE(shown);  // off until the user sets it
  EXPECT_NE(plain.find("   Map statistics on column\tFarms\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find(standing), std::string::npos) << plain;
  const std::string ranked = Report(true, &shown);
  EXPECT_FALSE(shown);
  EXPECT_NE(ranked.find(standing), std::string::npos) << ranked;
  EXPECT_NE(ranked.find("      Rank\tData\tObject PID\n"), std::string::npos) << ranked;
  // one line per linked state, the largest value ranked highest
  EXPECT_NE(ranked.find("\n      49\t"), std::string::npos) << ranked;
  Report(true, &shown);
  EXPECT_TRUE(shown);  // kept for the next report
}

// The document's MapReport member ranks the objects when its IncludeStanding
// is true and leaves the ranking out by default.
TEST_F(MapReportRanking, TheAutomationMemberPassesItsStandingFlag)
{
  HatchMap();
  ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
  ASSERT_TRUE(document);
  const char* standing = "Object standing in descending order";
  VARIANT r;
  ASSERT_EQ(DispatchCall(document.get(), "MapReport", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  EXPECT_EQ(CDataReport::LastWindow()->GetPlainText().find(standing), std::string::npos);
  VARIANT yes;
  yes.vt = VT_BOOL;
  yes.boolVal = VARIANT_TRUE;
  ASSERT_EQ(DispatchCall(document.get(), "MapReport", DISPATCH_METHOD, {yes}, &r), S_OK);
  EXPECT_NE(CDataReport::LastWindow()->GetPlainText().find(standing), std::string::npos);
}

}  // namespace
