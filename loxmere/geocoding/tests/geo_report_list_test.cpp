// The report lists of the interactive geocoding dialog: columns measured in
// average characters of the list's font, items with their data, a Delete
// key that deletes nothing (where the abbreviation lists' own list deletes),
// and in dialog 604 check box 104 and the street listing's gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GeoTestSupport.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "geocoding/GeoReportList.h"
#include "geocoding/GeocodeUi.h"
#include "geocoding/ManualGeocodeDlg.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "win/messages.h"

namespace {

const char* kTemplate = R"(
DIALOG 9611 "Lists"
  LISTCTRL 100 "" REPORT SINGLESEL
  LISTCTRL 101 "" REPORT SINGLESEL
  DEFPUSHBUTTON 1 "OK"
END
)";

class ListsDlg : public CDialog {
 public:
  ListsDlg() : CDialog(9611) {}
  void DoDataExchange(CDataExchange* pDX) override
  {
    if (!report.GetSafeHwnd()) {
      DDX_Control(pDX, 100, report);
      DDX_Control(pDX, 101, plain);
    }
  }
  CGeoReportList report;
  CAbbrevListCtrl plain;
};

TEST(GeoReportList, ColumnsAreWidthsTimesTheAverageCharacterOfTheFont)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  ListsDlg dlg;
  AfxQueueModalAction([&](CWnd* d) {
    CGeoReportList& list = dlg.report;
    list.SetupThreeColumns("Address", 35, "Error String", 18, "Crossroads", 22);
    const int cw = list.GetAverageCharWidth();
    ASSERT_GT(cw, 0);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(0), 35 * cw);
    EXPECT_EQ(list.GetColumnWidth(1), 18 * cw);
    EXPECT_EQ(list.GetColumnWidth(2), 22 * cw);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_GRIDLINES);
    // items: texts, sub-items and data where they were put
    EXPECT_EQ(list.InsertThreeTexts("1 A St", "Street not found", "A ST/B ST", 0), 0);
    EXPECT_EQ(list.InsertItemWithData("2 C St", 77, 0), 0);
    EXPECT_TRUE(list.SetSubItemText("No match", 0, 1));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_STREQ(list.GetItemText(0, 0), "2 C St");
    EXPECT_STREQ(list.GetItemText(0, 1), "No match");
    EXPECT_EQ(list.GetItemData(0), 77u);
    EXPECT_STREQ(list.GetItemText(1, 0), "1 A St");
    EXPECT_STREQ(list.GetItemText(1, 1), "Street not found");
    EXPECT_STREQ(list.GetItemText(1, 2), "A ST/B ST");
    EXPECT_EQ(list.GetItemData(1), 0u);
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
}

TEST(GeoReportList, DeleteRemovesNothingWhereTheEditableListDeletes)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  ListsDlg dlg;
  int reportLeft = -1, plainLeft = -1, otherKey = -1;
  AfxQueueModalAction([&](CWnd* d) {
    dlg.report.SetupThreeColumns("a", 5, "b", 5, "c", 5);
    dlg.plain.SetupOneColumn("a", 5);
    for (int i = 0; i < 3; ++i) {
      dlg.report.InsertThreeTexts("x", "y", "z", i);
      dlg.plain.AddItem("x", i);
    }
    dlg.report.SelectOnly(1);
    dlg.plain.SelectOnly(1);
    dlg.report.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    dlg.plain.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    reportLeft = dlg.report.GetItemCount();
    plainLeft = dlg.plain.GetItemCount();
    // other keys keep the list's handling: End selects the last row
    dlg.report.SendMessage(WM_KEYDOWN, VK_END, 0);
    otherKey = dlg.report.GetSelectedItem();
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(reportLeft, 3);
  EXPECT_EQ(plainLeft, 2);
  EXPECT_EQ(otherKey, 2);
}

// The gauge the street listing shows, as the user interface sees it.
class GaugeUi : public IGeocodeUi {
 public:
  void BeginGauge(const std::string& text, long count) override { begun.push_back(text); }
  bool StepGauge(long done) override { return true; }
  void EndGauge() override { ++ended; }
  std::vector<std::string> begun;
  int ended = 0;
};

class InteractiveLists : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    userData = std::make_unique<lxtest::UserDataFolder>(dir);
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    ResetZipRowHint();
    SetInteractiveGeocodeRunner(&RunManualGeocodeDialog);
    previousUi = SetGeocodeUi(&ui);
    sheet.SetText(0, 0, "Address");
    sheet.SetText(1, 0, "151 Zebra St, Chicago, IL 60601");
    sheet.SetText(2, 0, "151 Main St, Chicago, IL 60601");
  }
  void TearDown() override
  {
    SetGeocodeUi(previousUi);
    SetInteractiveGeocodeRunner(nullptr);
    AfxClearModalActions();
    SetZipLookupTables(nullptr, nullptr);
    userData.reset();
    MessageFixture::TearDown();
  }
  GeocodeSettings Settings()
  {
    GeocodeSettings s;
    s.dataFolder = lxtest::GeoData("StreetData");
    s.longitudeColumn = 1;
    s.latitudeColumn = 2;
    s.resultColumn = 3;
    s.writeResultText = true;
    s.closestMatch = true;
    s.interactive = true;
    return s;
  }
  MemoryCells sheet;
  std::unique_ptr<lxtest::UserDataFolder> userData;
  GaugeUi ui;
  IGeocodeUi* previousUi = nullptr;
};

}  // namespace

TEST_F(InteractiveLists, DeleteKeepsBothListsAndBox104SetsTheClosestMatchFlag)
{
  int records = -1, streets = -1, recordsAfter = -1, streetsAfter = -1;
  std::vector<bool> flags;
  bool checkedAtOpening = false;
  double recordWidth = 0, cw = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CManualGeocodeDlg*>(d);
    auto* recordList = static_cast<CListCtrl*>(d->GetDlgItem(100));
    auto* streetList = static_cast<CAbbrevListCtrl*>(d->GetDlgItem(101));
    records = recordList->GetItemCount();
    streets = streetList->GetItemCount();
    streetList->SelectOnly(0);
    recordList->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    streetList->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    recordsAfter = recordList->GetItemCount();
    streetsAfter = streetList->GetItemCount();
    recordWidth = recordList->GetColumnWidth(0);
    cw = recordList->GetAverageCharWidth();
    auto* box = static_cast<CButton*>(d->GetDlgItem(104));
    checkedAtOpening = box->GetCheck() != 0;
    for (int state : {0, 1, 0}) {
      box->SetCheck(state);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
      flags.push_back(dlg->m_useClosestMatch);
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  std::string report;
  GeocodeCounters c;
  ASSERT_TRUE(GeocodeRecords(Settings(), &sheet, &report, &c));
  ASSERT_GT(records, 0);
  ASSERT_GT(streets, 0);
  EXPECT_EQ(recordsAfter, records);
  EXPECT_EQ(streetsAfter, streets);
  EXPECT_TRUE(checkedAtOpening);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
  // two columns: "Address" is 55 characters of the list's font and more
  EXPECT_GE(recordWidth, 55 * cw);
  // the street listing showed its gauge and ended it
  EXPECT_NE(std::find(ui.begun.begin(), ui.begun.end(), "Preparing to display street names..."), ui.begun.end());
  EXPECT_EQ(ui.ended, static_cast<int>(ui.begun.size()));
}
