// The interactive geocoding dialog (604) after a batch against the
// program's street files: the records left, the streets of their county,
// picking a street resolves a record and the report counters follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GeoTestSupport.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeUi.h"
#include "geocoding/ManualGeocodeDlg.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "win/messages.h"

namespace {

// Drives the interactive geocoding dialog through a real batch run and checks what the user sees
// and what reaches the sheet. The fixture fills a small sheet, sets the ZIP tables and installs
// the dialog as the batch's interactive runner. A test queues an action and then calls
// GeocodeRecords; the action runs on the open dialog, works its controls by messages and copies
// what it finds into locals, which are checked after the batch returns. The tables, the runner and
// the queued actions are global, so TearDown clears them.
class ManualGeocode : public lxtest::MessageFixture {
protected:
  void SetUp() override {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    userData = std::make_unique<lxtest::UserDataFolder>(dir);
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    ResetZipRowHint();
    SetInteractiveGeocodeRunner(&RunManualGeocodeDialog);
    sheet.SetText(0, 0, "Address");
    sheet.SetText(1, 0, "151 Zebra St, Chicago, IL 60601");
    sheet.SetText(2, 0, "301 Main St, Chicago, IL 60601");
    sheet.SetText(3, 0, "151 Main St, Chicago, IL 60601");
    // Without a ZIP this record takes the dialog's other path: its streets are listed for the
    // county and box 103 is locked.
    sheet.SetText(4, 0, "5 Yak Rd, Chicago, IL");
  }
  void TearDown() override {
    SetInteractiveGeocodeRunner(nullptr);
    // An action that was queued but never consumed would hold references to the finished test's
    // locals and could run in a later test's dialog.
    AfxClearModalActions();
    SetZipLookupTables(nullptr, nullptr);
    userData.reset();
    MessageFixture::TearDown();
  }
  GeocodeSettings Settings() {
    GeocodeSettings s;
    s.dataFolder = lxtest::GeoData("StreetData");
    s.longitudeColumn = 1;
    s.latitudeColumn = 2;
    s.resultColumn = 3;
    s.writeResultText = true;
    // Without closest match 301 Main St stays unresolved, which makes it one of the three records
    // the dialog gets; 151 Main St is matched in the batch and does not reach it.
    s.closestMatch = false;
    s.interactive = true;
    return s;
  }
  MemoryCells sheet;
  std::unique_ptr<lxtest::UserDataFolder> userData;
};

std::vector<std::string> Texts(const std::vector<CManualGeocodeDlg::StreetItem>& items) {
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(i.text);
  return out;
}

}  // namespace

TEST_F(ManualGeocode, PickingAStreetResolvesARecord) {
  std::string label, labelAfter, firstRow, error;
  std::vector<std::string> streets, vicinity, noZip;
  size_t rows = 0, rowsAfter = 0;
  bool vicinityLocked = false;
  bool shot = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CManualGeocodeDlg*>(d);
    CString t;
    d->GetDlgItemText(106, t);
    label = t.GetString();
    rows = dlg->Rows().size();
    int zebra = 0;
    for (size_t r = 0; r < dlg->Rows().size(); ++r)
      if (dlg->Rows()[r].record->streetName == "ZEBRA ST") zebra = static_cast<int>(r);
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(100));
    firstRow = list->GetItemText(zebra, 0).GetString();
    error = list->GetItemText(zebra, 1).GetString();
    std::string png = lxtest::TestOutputDir() + "/interactive_geocoding.png";
    shot = SaveWindowShot(d, png.c_str()) && std::filesystem::file_size(png) > 0;
    streets = Texts(dlg->Streets());
    // the record without ZIP lists the county's every street
    for (size_t r = 0; r < dlg->Rows().size(); ++r)
      if (dlg->Rows()[r].record->zip.empty()) {
        dlg->SelectRow(static_cast<int>(r));
        noZip = Texts(dlg->Streets());
        // Locked means ticked and disabled together, so the user cannot turn the wider listing off
        // for a record without a ZIP.
        vicinityLocked = static_cast<CButton*>(d->GetDlgItem(103))->GetCheck() && !d->GetDlgItem(103)->IsWindowEnabled();
      }
    dlg->SelectRow(zebra);
    // SetCheck changes the box without notifying the dialog, so the BN_CLICKED command has to
    // follow before the street list is read.
    static_cast<CButton*>(d->GetDlgItem(103))->SetCheck(0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    streets = Texts(dlg->Streets());
    static_cast<CButton*>(d->GetDlgItem(103))->SetCheck(1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    vicinity = Texts(dlg->Streets());
    // Back to the short list, because the selection below goes by position: index 1 is MAIN ST
    // among the five streets listed with the box cleared.
    static_cast<CButton*>(d->GetDlgItem(103))->SetCheck(0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    // MAIN ST for the first record (151 ZEBRA ST)
    static_cast<CAbbrevListCtrl*>(d->GetDlgItem(101))->SelectOnly(1);
    // Button 102 applies the selected street to the selected record; once that places it, the
    // record leaves the list, so 3 rows become 2.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    rowsAfter = dlg->Rows().size();
    d->GetDlgItemText(106, t);
    labelAfter = t.GetString();
    // Delete removes nothing
    d->GetDlgItem(100)->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  std::string report;
  GeocodeCounters c;
  ASSERT_TRUE(GeocodeRecords(Settings(), &sheet, &report, &c));
  EXPECT_TRUE(shot);
  EXPECT_EQ(label,
            "&The following 3 records cannot be geocoded automatically. Further condition or info is needed.");
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(firstRow, "151 ZEBRA ST, Chicago, IL 60601");
  EXPECT_EQ(error, "Street not found");
  EXPECT_EQ(streets, (std::vector<std::string>{"ELM RD, CHICAGO", "MAIN ST, CHICAGO", "MAPLE ST, CHICAGO",
                                                "N OAK AV, CHICAGO", "PARK PL, CHICAGO"}));
  // The ticked box widens the list from 5 streets to 7, the same number the record without a ZIP
  // gets.
  EXPECT_EQ(vicinity.size(), 7u);
  EXPECT_EQ(noZip.size(), 7u);
  EXPECT_EQ(noZip[0], "ELM RD, ");
  EXPECT_TRUE(vicinityLocked);
  EXPECT_EQ(rowsAfter, 2u);
  EXPECT_EQ(labelAfter,
            "&The following 2 records cannot be geocoded automatically. Further condition or info is needed.");
  // the record now lies on MAIN ST, and the counters follow
  double x = 0, y = 0;
  ASSERT_TRUE(sheet.CellNumber(1, 1, &x));
  ASSERT_TRUE(sheet.CellNumber(1, 2, &y));
  // House number 151 is kept and just the street replaced, so the point is the one 151 Main St
  // gets in a direct match.
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 0.5);
  EXPECT_EQ(sheet.CellText(1, 3), "Exact match");
  // Row 3, matched in the batch, and row 1, placed through the dialog, make 2. Yak Rd remains as
  // the missing street and 301 Main St as the number out of range, so the total stays at 4.
  EXPECT_EQ(c.exact, 2);
  EXPECT_EQ(c.noStreet, 1);
  EXPECT_EQ(c.noExactMatch, 1);
  EXPECT_EQ(c.Total(), 4);
  EXPECT_NE(report.find("2 record(s) with exact match."), std::string::npos);
}

TEST_F(ManualGeocode, GeocodeAllWithCentroidsClosesWhenNothingIsLeft) {
  // the dialog closes by itself once every record is placed
  AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0); });
  std::string report;
  GeocodeCounters c;
  // Replaces the address that had no ZIP, since a ZIP centroid needs a ZIP to look up.
  sheet.SetText(4, 0, "5 Yak Rd, Chicago, IL 60602");
  ASSERT_TRUE(GeocodeRecords(Settings(), &sheet, &report, &c));
  // every record left got its ZIP centroid
  EXPECT_EQ(c.zipCentroid, 3);
  EXPECT_EQ(c.exact, 1);
  EXPECT_EQ(c.Total(), 4);
  EXPECT_EQ(sheet.CellText(1, 3), "ZIP centroid used");
  double x = 0;
  ASSERT_TRUE(sheet.CellNumber(4, 1, &x));
  EXPECT_DOUBLE_EQ(x, 4);
}

namespace {

// The gauge the street listing shows, as the user interface sees it.
class GaugeUi : public IGeocodeUi {
 public:
  // Keeps the text of each gauge so a test can look for one by name and compare the number begun
  // with the number ended.
  void BeginGauge(const std::string& text, long count) override { begun.push_back(text); }
  bool StepGauge(long done) override { return true; }
  void EndGauge() override { ++ended; }
  std::vector<std::string> begun;
  int ended = 0;
};

}  // namespace

TEST_F(ManualGeocode, DeleteKeepsBothListsAndBox104SetsTheClosestMatchFlag)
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
    // The box opens ticked, so the run 0, 1, 0 changes it each time and shows the flag following
    // in both directions.
    for (int state : {0, 1, 0}) {
      box->SetCheck(state);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
      flags.push_back(dlg->m_useClosestMatch);
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  GaugeUi ui;
  IGeocodeUi* previousUi = SetGeocodeUi(&ui);
  std::string report;
  GeocodeCounters c;
  GeocodeSettings settings = Settings();
  settings.closestMatch = true;
  // The result is kept instead of asserted at once: a failing ASSERT returns from the test, and
  // the global pointer would go on naming the local ui after it is destroyed.
  const bool ran = GeocodeRecords(settings, &sheet, &report, &c);
  SetGeocodeUi(previousUi);
  ASSERT_TRUE(ran);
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
