// The map report of a flow map that connects the states' centres, in the
// started program: its statistics take the rows that name two different
// states, and the ranking lists each such pair with its value, largest
// first; a row to an unknown state or from a state to itself is left out.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/Report.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "analysis/DataReport.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "states_fixture.h"

namespace {

class FlowMapReport : public lxtest::StatesFixture {
 protected:
  // Trips between states; the last two rows name no pair of two states.
  std::string StatesDataFile() override
  {
    const std::string file = (programDir / "trips.csv").string();
    lxtest::WriteStateTrips(file, "ME,XX,80\nTX,TX,90\n");
    return file;
  }
};

TEST_F(FlowMapReport, TheRankingListsEachPairOfStatesWithItsTrips)
{
  MapCommand(MAP_FLOW, [](CWnd* d) {
    lxtest::ChooseNamed(d, 120, "Connect centroids");
    lxtest::ChooseNamed(d, 119, "To");
    lxtest::ChooseNamed(d, 101, "Trips");
    lxtest::Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_FLOW);
  // View > Report > Map Document with the objects' standing; the option
  // is the program's for the run, and it is set back as it was found
  auto mapReport = [this](bool standing, bool* was) {
    AfxQueueModalAction([standing, was](CWnd* d) {
      *was = d->IsDlgButtonChecked(100) != 0;
      d->CheckDlgButton(100, standing ? 1 : 0);
      lxtest::Command(d, IDOK, BN_CLICKED);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1045, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    const vkc::CReport* report = CDataReport::LastWindow();
    return report ? report->GetPlainText() : std::string();
  };
  bool found = false, ignored = false;
  const std::string text = mapReport(true, &found);
  mapReport(found, &ignored);
  const size_t stats = text.find("   Map statistics on column\tTrips\n");
  ASSERT_NE(stats, std::string::npos) << text;
  EXPECT_NE(text.find("      Number of linked objects\t8\n", stats), std::string::npos) << text;
  EXPECT_NE(text.find("      Data max\t66.00\n", stats), std::string::npos) << text;
  const size_t ranking = text.find("      Rank\tData\tObject PID Pair\n", stats);
  ASSERT_NE(ranking, std::string::npos) << text;
  const size_t top = text.find("      8\t66.00\tID - SC\n", ranking);
  const size_t bottom = text.find("      1\t17.00\tME - CA\n", ranking);
  EXPECT_NE(top, std::string::npos) << text;
  EXPECT_NE(bottom, std::string::npos) << text;
  EXPECT_LT(top, bottom) << "largest first";
  EXPECT_EQ(text.find("XX", ranking), std::string::npos) << "no state XX";
  EXPECT_EQ(text.find("TX - TX", ranking), std::string::npos) << "not from a state to itself";
}

}  // namespace
