// The analysis reports in the started program: the map report's listing of
// the worksheet rows no object of the layer uses, under the titles of the
// columns the map shows and at tab stops that fit its widest cells; the
// Browse Database dialog's Copy, which lists the record in a report window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "afx/Dialog.h"
#include "analysis/DataReport.h"
#include "afx/Controls.h"
#include "link/DatabaseLayers.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

// The states with two more rows that no state's ID matches.
class MapReportRows : public lxtest::StatesFixture {
 protected:
  std::string StatesDataFile() override
  {
    const std::filesystem::path path = programDir / "states_and_others.csv";
    std::ifstream in(lxtest::kStatesChartData);
    std::ofstream out(path);
    out << in.rdbuf();
    out << "XX,Nowhere,1,0,0,1,7,1,1\n";
    out << "QQQQQQQQQQQQ,Far away,1,0,0,1,1234567,1,1\n";
    return path.string();
  }
};

TEST_F(MapReportRows, UnlinkedRowsShowTheMapsColumnAtStopsOfTheirWidths)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 5); });
  AfxQueueModalAction([](CWnd* d) { lxtest::Command(d, IDOK, BN_CLICKED); });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(1045, 0), 0);
  AfxPumpMessages();
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  EXPECT_NE(text.find("   Rows of data unlinked to objects in this layer\t2\n"), std::string::npos) << text;
  const size_t header = text.find("       PID\tFarms\n");
  ASSERT_NE(header, std::string::npos) << text;
  EXPECT_NE(text.find("       XX\t7\t\n", header), std::string::npos) << text;
  EXPECT_NE(text.find("       QQQQQQQQQQQQ\t1234567\t\n", header), std::string::npos) << text;

  // Column 0 is as wide as its widest cell with the indent (19), the Farms
  // column as its title or value (7): stops after 19 and after 26 characters.
  EXPECT_EQ(report->GetTabStopsAt("QQQQQQQQQQQQ"), (std::vector<int>{ReportTabStop(19), ReportTabStop(26)}));
  EXPECT_EQ(report->GetTabStopsAt("       PID\tFarms"), (std::vector<int>{ReportTabStop(19), ReportTabStop(26)}));
  // in the report's colour for the rows
  EXPECT_EQ(report->GetTextColorAt("QQQQQQQQQQQQ"), 0x336699u);
}

// The program as installed, its data-access library loaded at start-up, the
// active layer's source a database of the sample states.
class BrowseDatabase : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(HasDatabaseLibrary());
    const std::string db = (programDir / "states.db").string();
    ASSERT_EQ(std::system(("PATH=/usr/local/bin:/usr/bin:/bin " LX_SOURCE_DIR "/platform/dataaccess/tests/fixtures/make_states_db.sh " + db +
                           " " LX_SOURCE_DIR).c_str()),
              0);
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    ASSERT_TRUE(OpenDatabaseForLayer(nullptr, layer, db.c_str(), "us_states", 0));
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    ProgramFixture::TearDown();
    lxtest::UninstallAsShipped();
  }
  PlotLayer* layer = nullptr;
};

TEST_F(BrowseDatabase, CopyListsTheRecordShownInAReportWindow)
{
  const vkc::CReport* before = CDataReport::LastWindow();
  std::vector<std::string> shown;
  bool copyEnabled = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->SendMessage(WM_COMMAND, 110, 0);  // the next record
    auto* list = static_cast<CListBox*>(d->GetDlgItem(107));
    for (int i = 0; i < list->GetCount(); ++i) {
      CString t;
      list->GetText(i, t);
      shown.push_back(t.str());
    }
    copyEnabled = d->GetDlgItem(102)->IsWindowEnabled() != 0;
    d->SendMessage(WM_COMMAND, 102, 0);  // Copy
    static_cast<CDialog*>(d)->OnOK();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", ID_BROWSE_DATABASE));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(copyEnabled);
  ASSERT_FALSE(shown.empty());
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(report, before);
  std::string expected;
  for (const std::string& line : shown)
    if (!line.empty())
      expected += line + "\n";
  EXPECT_EQ(report->GetPlainText(), expected);
  EXPECT_NE(expected.find("AZ"), std::string::npos) << expected;  // the second state
}

}  // namespace
