// "Global data" in the map dialogs of the started program: the values come
// from every row of the worksheet, but some state must still find its row
// and a number there (for the cartogram always). With a worksheet whose IDs name no
// state, OK reports that the column has no valid data and the dialog stays
// open; the layer stays a base map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotLayer.h"
#include "maps/FlowMap.h"
#include "states_fixture.h"

namespace {

class GlobalDataCheck : public lxtest::StatesFixture {
 protected:
  // Rows whose IDs are no state's postal code.
  std::string StatesDataFile() override
  {
    const std::filesystem::path path = programDir / "unlinked_rows.csv";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "PID,Name,Farms,Forest,Water,To,Trips\n";
    for (int i = 1; i <= 6; ++i)
      out << 'Q' << i << ",Region " << i << ',' << 10 * i << ',' << 3 * i << ',' << i << ",Q" << (i % 6) + 1 << ','
          << 100 + i << '\n';
    return path.string();
  }
  // The dialog's OK with its global box on (or off): what it reported, and
  // whether it stayed open (then it is cancelled).
  struct Outcome {
    std::string message;
    bool stayed = false;
  };
  Outcome OkWithGlobalData(UINT command, const std::function<void(CWnd*)>& choose, int page, int globalBox,
                           bool global = true)
  {
    Outcome outcome;
    ui.dialogs.clear();
    MapCommand(command, [&](CWnd* d) {
      choose(d);
      CWnd* holder = page >= 0 ? static_cast<CPropertySheet*>(d)->GetPage(page) : d;
      holder->CheckDlgButton(globalBox, global ? 1 : 0);
      lxtest::Command(holder, globalBox, BN_CLICKED);
      lxtest::Command(d, IDOK, BN_CLICKED);
      auto* dialog = static_cast<CDialog*>(d);
      outcome.stayed = dialog->m_nModalResult == -1;
      if (!ui.dialogs.empty())
        outcome.message = ui.dialogs.back().text;
      if (outcome.stayed)
        dialog->EndDialog(IDCANCEL);
    });
    return outcome;
  }
};

TEST_F(GlobalDataCheck, NoStateFindsItsRowSoTheMapIsNotMade)
{
  const std::string farms = "There is no valid numeric data (within limits) in column C, or PID is invalid";
  const struct {
    const char* name;
    UINT command;
    std::function<void(CWnd*)> choose;
    int page, globalBox;
    std::string message;
  } cases[] = {
      {"pie", MAP_PIE, [](CWnd* d) { lxtest::ChooseChartColumns(d, 108); }, 0, 107, farms},
      {"bar", MAP_BAR, [](CWnd* d) { lxtest::ChooseChartColumns(d, 107); }, 0, 112, farms},
      {"flow", MAP_FLOW,
       [](CWnd* d) {
         lxtest::ChooseNamed(d, 120, "Connect centroids");
         lxtest::ChooseNamed(d, 119, "To");
         lxtest::ChooseNamed(d, 101, "Trips");
       },
       -1, 109, "There is no valid numeric data (within limits) in column G, or PID is invalid"},
      {"hatch", MAP_HATCH, [](CWnd* d) { lxtest::ChooseNamed(d, 100, "Farms"); }, -1, 104, farms},
      {"dot density", MAP_DENSITY, [](CWnd* d) { lxtest::ChooseNamed(d, 100, "Farms"); }, -1, 102, farms},
      {"cartogram", MAP_CARTOGRAM, [](CWnd* d) { lxtest::ChooseNamed(d, 100, "Farms"); }, -1, 110, farms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = OkWithGlobalData(c.command, c.choose, c.page, c.globalBox);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_TRUE(outcome.stayed);
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  }
}

// Without global data no state finds a row either: the pie and bar dialogs'
// OK recomputes the ranges, reports the first variable's column and stays.
TEST_F(GlobalDataCheck, WithoutGlobalDataThePieAndBarDialogsStayWhenNoStateHasData)
{
  const Outcome pie =
      OkWithGlobalData(MAP_PIE, [](CWnd* d) { lxtest::ChooseChartColumns(d, 108); }, 0, 107, false);
  EXPECT_EQ(pie.message, "There is no valid numeric data (within limits) in column C, or PID is invalid");
  EXPECT_TRUE(pie.stayed);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  const Outcome bar =
      OkWithGlobalData(MAP_BAR, [](CWnd* d) { lxtest::ChooseChartColumns(d, 107); }, 0, 112, false);
  EXPECT_EQ(bar.message, "There is no valid numeric data (within limits) in column C, or PID is invalid");
  EXPECT_TRUE(bar.stayed);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

// The hatch and dot density dialogs without global data, no state finding a
// row: OK reports the variable's column and the dialog stays. (The flow
// map's classes always take every row, so it is made.)
TEST_F(GlobalDataCheck, WithoutGlobalDataTheHatchAndDensityDialogsStayWhenNoStateHasData)
{
  const std::string farms = "There is no valid numeric data (within limits) in column C, or PID is invalid";
  const struct {
    const char* name;
    UINT command;
    std::function<void(CWnd*)> choose;
    int globalBox;
    std::string message;
  } cases[] = {
      {"hatch", MAP_HATCH, [](CWnd* d) { lxtest::ChooseNamed(d, 100, "Farms"); }, 104, farms},
      {"dot density", MAP_DENSITY, [](CWnd* d) { lxtest::ChooseNamed(d, 100, "Farms"); }, 102,
       "Data is nonnumeric or out of limits in column C, or PID is invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = OkWithGlobalData(c.command, c.choose, -1, c.globalBox, false);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_TRUE(outcome.stayed);
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  }
}

}  // namespace
