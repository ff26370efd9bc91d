// The Geocode command end to end: the sample states imported through the
// program's filters, a worksheet of twelve addresses linked to the layer
// through the real worksheet engine, command 1243 through the map window's
// routing with dialog 603 answered from the test for each street source;
// the output columns F, G and H, the report, and on Yes the pin map command
// with its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "GeoTestSupport.h"
#include "afx/Dialog.h"
#include "afx/Controls.h"
#include "base/Undo.h"
#include "linkcommands/LinkCommands.h"
#include "data/tests/import_test_support.h"
#include "document/MapTypeDispatch.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeCommands.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "mapview/PlotView.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

const char* const kRows[12] = {
    "151 Main St, Chicago, IL 60601",     "250 Main St, Chicago, IL 60602",  "11 Elm Rd, Chicago, IL 60601",
    "Main St & N Oak Ave, Chicago, IL 60601", "5 Zebra St, Chicago, IL 60601", "Main St",
    "1 Main St, Federal Triangle, DC",    "100 Main St, Washington, DC 20001", "310 Main St, Wheaton, IL 60602",
    "5 Shore Line Dr, Alameda, CA 94501", "1050 Park St, Alameda, CA 94501", "2 Unknown Rd, Nowhere, IL 99999",
};

int g_pinCalls = 0;
bool PinEdit(bool, PlotLayer*, const char*) {
  ++g_pinCalls;
  return true;
}

class GeocodeRoad : public lxtest::ImportFixture {
protected:
  void SetUp() override {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    g_nonInteractive = 1;
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.shp"))), 1);
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    NewSheet();
    ASSERT_EQ(layer->GetLinkedWorksheet(), sheet);
    userData = std::make_unique<lxtest::UserDataFolder>(dir);
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    ResetZipRowHint();
    InstallGeocodeCommands();
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    oldPin = SetMapTypeEntries(1087, MapTypeEntries{&PinEdit});
    g_pinCalls = 0;
  }
  void TearDown() override {
    SetMapTypeEntries(1087, oldPin);
    AfxClearModalActions();
    SetZipLookupTables(nullptr, nullptr);
    userData.reset();
    view.DestroyWindow();
    doc->RemoveView(&view);
    ImportFixture::TearDown();
  }
  // A fresh worksheet of the twelve addresses (columns A to E) linked to
  // the layer in place of the one before.
  void NewSheet() {
    if (sheet) DetachWorksheetFromLayer(sheet, layer);
    sheet = CreateWorksheetDocument();
    ASSERT_NE(sheet, nullptr);
    std::vector<std::vector<std::string>> rows{{"Address", "City", "State", "ZIP", "Note"}};
    for (const char* r : kRows) rows.push_back({r, "", "", "", "x"});
    linktest::Fill(sheet, rows);
    AttachWorksheetToLayer(sheet, layer, "", "");
  }
  // Command 1243 with the dialog answered: the source and its folder, the
  // result string on.
  void Geocode(int source, const std::string& folder) {
    AfxQueueModalAction([=](CWnd* d) {
      static_cast<CComboBox*>(d->GetDlgItem(113))->SetCurSel(source);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(113, CBN_SELCHANGE), 0);
      d->SetDlgItemText(112, folder.c_str());
      static_cast<CButton*>(d->GetDlgItem(108))->SetCheck(1);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(108, BN_CLICKED), 0);
      static_cast<CButton*>(d->GetDlgItem(115))->SetCheck(0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    view.SendMessage(WM_COMMAND, 1243, 0);
  }
  std::string Cell(int row, int column) {
    WorksheetCells cells(sheet);
    return cells.CellText(row, column);
  }
  double Number(int row, int column) {
    WorksheetCells cells(sheet);
    double v = 1e300;
    cells.CellNumber(row, column, &v);
    return v;
  }
  CPlotView view;
  PlotLayer* layer = nullptr;
  LXWksDoc* sheet = nullptr;
  std::unique_ptr<lxtest::UserDataFolder> userData;
  MapTypeEntries oldPin;
};

}  // namespace

TEST_F(GeocodeRoad, EachSourceFillsTheColumnsAfterTheLastUsedOne) {
  struct Source {
    int type;
    const char* folder;
    double x1, y1;        // row 1
    const char* row9;     // result of 310 Main St, Wheaton
    const char* row11;    // result of 1050 Park St
  } sources[] = {
      {0, "StreetData", 3, 0.5, "Exact match", "Exact match"},
      {1, "Vendor", 3, 0.5, "Approximated", "Exact match"},
      {2, "Shp", 3, 0.5, "Approximated", "No match"},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.folder);
    ui.dialogs.clear();
    ui.answer = 2;  // no pin map
    NewSheet();
    Geocode(s.type, lxtest::GeoData(s.folder));
    EXPECT_EQ(Cell(0, 5), "Longitude");
    EXPECT_EQ(Cell(0, 6), "Latitude");
    EXPECT_EQ(Cell(0, 7), "Result String");
    EXPECT_NEAR(Number(1, 5), s.x1, 1e-6);
    EXPECT_NEAR(Number(1, 6), s.y1, 1e-6);
    EXPECT_EQ(Cell(1, 7), "Exact match");
    EXPECT_EQ(Cell(3, 7), "Exact match");
    EXPECT_NEAR(Number(3, 5), 5, 1e-6);  // 11 Elm Rd: the one-number range
    EXPECT_NEAR(Number(3, 6), 0, 1e-6);
    EXPECT_EQ(Cell(4, 7), "Exact match");
    EXPECT_NEAR(Number(4, 5), 1, 1e-6);  // the crossing of MAIN ST and N OAK AV
    EXPECT_EQ(Cell(5, 7), "Street not found");
    EXPECT_EQ(Cell(6, 7), "Unsupported address format");
    EXPECT_EQ(Cell(8, 7), "ZIP centroid used");
    EXPECT_NEAR(Number(8, 5), -77.02, 1e-6);
    EXPECT_EQ(Cell(9, 7), s.row9);
    EXPECT_EQ(Cell(11, 7), s.row11);
    EXPECT_EQ(Cell(12, 7), "No match");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Geocoding Report");
    EXPECT_EQ(ui.dialogs[0].text.rfind("Geocoding is complete.\n\n", 0), 0u);
    EXPECT_NE(ui.dialogs[0].text.find("Total record(s): 12\n"), std::string::npos);
  }
  EXPECT_EQ(g_pinCalls, 0);
}

TEST_F(GeocodeRoad, TheReportOfOwnFilesAndYesStartsThePinMap) {
  ui.answer = 1;
  Geocode(0, lxtest::GeoData("StreetData"));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text,
            "Geocoding is complete.\n\n6 record(s) with exact match.\n1 record(s) approximated.\n1 record(s) "
            "assigned ZIP centroids\n0 record(s) with no exact match.\n1 record(s) with no match.\n1 record(s) with "
            "no matching street.\n1 record(s) can't find geocoding file. See result string for detail.\n1 "
            "record(s) not supported with specified input columns.\n\nTotal record(s): 12\n\nWould you like to "
            "open Pin Map dialog?    ");
  EXPECT_EQ(g_pinCalls, 1);
  int32_t v = 0;
  ASSERT_TRUE(GetDefSetInt(416, 0, v, DSCHECK_ANY, 0, 0));
  EXPECT_EQ(v, 5);
  ASSERT_TRUE(GetDefSetInt(417, 0, v, DSCHECK_ANY, 0, 0));
  EXPECT_EQ(v, 6);
  ASSERT_TRUE(GetDefSetInt(415, 0, v, DSCHECK_ANY, 0, 0));
  EXPECT_EQ(v, 14);
  // the dialog's choices were kept
  ASSERT_TRUE(GetDefSetInt(717, 9, v, DSCHECK_ANY, 0, 0));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(GeocodeRoad, ALayerWithoutWorksheetAsksAndStops) {
  ASSERT_TRUE(DetachWorksheetFromLayer(sheet, layer));
  ui.answer = 2;
  EXPECT_FALSE(RunGeocodeCommand(layer));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Geocoding requires a data file containing addresses"), std::string::npos);
}

// Yes to "load a data file now?": the data file dialog links the chosen
// file in one undo step "Data File", with the ID column of the default
// settings, and the geocoding dialog follows; a cancelled file choice
// links nothing and keeps no undo step.
TEST_F(GeocodeRoad, YesLoadsADataFileAndGeocodingGoesOn) {
  ASSERT_TRUE(DetachWorksheetFromLayer(sheet, layer));
  ASSERT_EQ(layer->GetLinkedWorksheet(), nullptr);
  const std::string csv = (dir / "addresses.csv").string();
  {
    std::ofstream out(csv, std::ios::binary);
    out << "Address,City,State,ZIP\r\n151 Main St,Chicago,IL,60601\r\n";
  }
  ui.answer = 1;
  // the file choice cancelled
  SetDataFileDialog([](const char*, const char*) { return std::vector<std::string>{}; });
  char before[256] = "";
  const bool hadUndo = GetUndoMenuText(before, false);
  EXPECT_FALSE(RunGeocodeCommand(layer));
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  char after[256] = "";
  EXPECT_EQ(GetUndoMenuText(after, false), hadUndo);
  EXPECT_STREQ(after, before);
  // the file chosen: linked, and dialog 603 opens over it
  SetDefSetInt(DS_datPID, 2);
  SetDataFileDialog([csv](const char*, const char*) { return std::vector<std::string>{csv}; });
  bool dialogShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    dialogShown = d->GetDlgItem(113) != nullptr;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ui.dialogs.clear();
  RunGeocodeCommand(layer);
  AfxClearModalActions();
  SetDataFileDialog(nullptr);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(layer->m_idColumn, 2);
  EXPECT_TRUE(doc->IsModified());
  char text[256] = "";
  ASSERT_TRUE(GetUndoMenuText(text, false));
  EXPECT_NE(std::string(text).find("Data File"), std::string::npos) << text;
  WorksheetCells cells(layer->GetLinkedWorksheet());
  EXPECT_EQ(cells.CellText(1, 0), "151 Main St");
}
