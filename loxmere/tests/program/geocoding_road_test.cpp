// Geocoding as a user meets it in the program's windows, off screen: the
// tests' own ZIP tables lie beside the program (where the data-file search
// finds them) and their street files in a folder of their own; the states
// are imported through File > Import and a table of addresses linked with
// File > Load Data; Tools > Geocode asks for its choices in its dialog and
// fills the columns after the table's last one from each street source;
// Tools > Street Map draws a street file through its options dialog, and
// Tools > Convert Street Sources writes the street file of a source file
// beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "base/Undo.h"
#include "data/Import.h"
#include "document/PlotLayer.h"
#include "geocoding/GeocodeCommands.h"
#include "geocoding/GeocodeListsDlg.h"
#include "geocoding/GeocodeMatch.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/Gdi.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"

namespace {

namespace fs = std::filesystem;

fs::path GeoFixture(const char* name)
{
  return fs::path(LX_SOURCE_DIR) / "loxmere" / "geocoding" / "tests" / "data" / name;
}

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

using lxtest::ChooseFile;

// The entry of a column list whose text ends with the heading given.
int ColumnEntry(CWnd* dialog, int id, const std::string& heading)
{
  auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
  if (!combo)
    return -1;
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    const std::string item = static_cast<const char*>(text);
    if (item.size() >= heading.size() && item.compare(item.size() - heading.size(), std::string::npos, heading) == 0)
      return i;
  }
  return -1;
}

class GeocodingRoad : public lxtest::ProgramFixture {
 protected:
  // The program as installed, with the ZIP tables beside it.
  void BeforeStart() override
  {
    lxtest::InstallAsShipped(programDir);
    for (const char* table : {"ExtendedZIP5.CSV", "AlternateFIPS4ZIP.CSV"})
      fs::copy_file(GeoFixture(table), programDir / table, fs::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CSplashWnd::HideSplash();
    // the tables of an earlier test are not this program's
    SetZipLookupTables(nullptr, nullptr);
    ResetZipRowHint();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    for (CDocument* d : windows.worksheets->Documents())
      d->SetModifiedFlag(false);
    ProgramFixture::TearDown();
    SetZipLookupTables(nullptr, nullptr);
    lxtest::UninstallAsShipped();
  }
  int Curves()
  {
    int n = 0;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION p = list ? list->GetHeadPosition() : nullptr; p;)
      n += list->GetNextObject(p)->m_kind == 1;
    return n;
  }
  // The states imported through File > Import and a table of the
  // addresses given (one per state, from AL on) linked by File > Load Data:
  // the worksheet linked to the active layer.
  LXWksDoc* StatesWithAddresses(const std::vector<std::string>& addresses)
  {
    static const char* const states[] = {"AL", "AZ", "AR", "CA", "CO"};
    const fs::path table = dir / "addresses.csv";
    {
      std::ofstream out(table, std::ios::binary);
      out << "PID,Address\r\n";
      for (size_t i = 0; i < addresses.size(); ++i)
        out << states[i] << "," << addresses[i] << "\r\n";
    }
    ChooseFromMenu("File", 1000, {ChooseFile((fs::path(LX_SOURCE_DIR) / "samples" / "us_states.shp").string())});
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    if (!layer || !layer->GetDisplayList()->GetHeadPosition()) {
      ADD_FAILURE() << "the import made no objects: " << Told();
      return nullptr;
    }
    ChooseFromMenu("File", 1002, {ChooseFile(table.string()), [](CWnd* d) { Command(d, IDOK); }});
    EXPECT_NE(layer->GetLinkedWorksheet(), nullptr) << Told();
    ui.dialogs.clear();
    return layer->GetLinkedWorksheet();
  }
  // The geocoding dialog answered: the address column, the street source
  // and its folder among the fixtures (the program's own street files by
  // default), the result text, the interactive step as asked.
  static void AnswerGeocodeDialog(CWnd* d, bool interactive, int source = 0, const char* folder = "StreetData")
  {
    const int address = ColumnEntry(d, 100, "Address");
    ASSERT_GE(address, 0);
    static_cast<CComboBox*>(d->GetDlgItem(100))->SetCurSel(address);
    Command(d, 100, CBN_SELCHANGE);
    static_cast<CComboBox*>(d->GetDlgItem(113))->SetCurSel(source);
    Command(d, 113, CBN_SELCHANGE);
    d->SetDlgItemText(112, GeoFixture(folder).string().c_str());
    static_cast<CButton*>(d->GetDlgItem(108))->SetCheck(1);
    Command(d, 108);
    static_cast<CButton*>(d->GetDlgItem(115))->SetCheck(interactive ? 1 : 0);
    Command(d, 115);
    Command(d, IDOK);
  }
  std::string Told()
  {
    std::string s;
    for (const lxtest::DialogCall& d : ui.dialogs)
      s += "[" + d.caption + ": " + d.text + "] ";
    return s;
  }
};

// Each of the three street sources in turn (the program's own street files,
// the vendor's segment files, the street shapefiles), each run writing the
// three columns after the last one used.
TEST_F(GeocodingRoad, ToolsGeocodeFillsTheColumnsAfterTheTableFromEachStreetSource)
{
  LXWksDoc* data = StatesWithAddresses({"\"151 Main St, Chicago, IL 60601\"", "\"5 Zebra St, Chicago, IL 60601\"",
                                        "Main St"});
  ASSERT_NE(data, nullptr);
  struct Source {
    int type;
    const char* folder;
    char firstColumn;
  } sources[] = {{0, "StreetData", 'C'}, {1, "Vendor", 'F'}, {2, "Shp", 'I'}};
  for (const Source& source : sources) {
    SCOPED_TRACE(source.folder);
    ui.dialogs.clear();
    // the output columns the dialog proposes
    std::string longitude, latitude, result;
    ui.answer = 2;  // no pin map after the report
    ChooseFromMenu("Tools", 1243, {[&](CWnd* d) {
             auto text = [d](int id) {
               auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
               CString t;
               if (combo && combo->GetCurSel() >= 0)
                 combo->GetLBText(combo->GetCurSel(), t);
               return std::string(static_cast<const char*>(t));
             };
             longitude = text(104);
             latitude = text(105);
             result = text(109);
             AnswerGeocodeDialog(d, false, source.type, source.folder);
           }});
    const int c = source.firstColumn - 'A';
    EXPECT_EQ(longitude.rfind(std::string("Column ") + char('A' + c), 0), 0u) << longitude;
    EXPECT_EQ(latitude.rfind(std::string("Column ") + char('A' + c + 1), 0), 0u) << latitude;
    EXPECT_EQ(result.rfind(std::string("Column ") + char('A' + c + 2), 0), 0u) << result;
    ASSERT_EQ(ui.dialogs.size(), 1u) << Told();
    EXPECT_EQ(ui.dialogs[0].caption, "Geocoding Report");
    EXPECT_NE(ui.dialogs[0].text.find("1 record(s) with exact match."), std::string::npos) << Told();
    EXPECT_NE(ui.dialogs[0].text.find("Total record(s): 3\n"), std::string::npos) << Told();

    WorksheetCells cells(data);
    EXPECT_EQ(cells.CellText(0, c), "Longitude");
    EXPECT_EQ(cells.CellText(0, c + 1), "Latitude");
    EXPECT_EQ(cells.CellText(0, c + 2), "Result String");
    double x = 1e300, y = 1e300;
    ASSERT_TRUE(cells.CellNumber(1, c, &x));
    ASSERT_TRUE(cells.CellNumber(1, c + 1, &y));
    EXPECT_NEAR(x, 3, 1e-6);
    EXPECT_NEAR(y, 0.5, 1e-6);
    EXPECT_EQ(cells.CellText(1, c + 2), "Exact match");
    EXPECT_EQ(cells.CellText(2, c + 2), "Street not found");
    EXPECT_EQ(cells.CellText(3, c + 2), "Unsupported address format");
  }
  EXPECT_TRUE(doc->IsModified());
}

// The dialog's "Abbreviations" button opens the abbreviation lists; with the
// interactive step on, the address whose street was not found comes to the
// interactive dialog, and a street picked there places it.
TEST_F(GeocodingRoad, TheInteractiveStepPlacesAnAddressOnTheStreetPicked)
{
  LXWksDoc* data = StatesWithAddresses({"\"151 Zebra St, Chicago, IL 60601\"", "\"151 Main St, Chicago, IL 60601\""});
  ASSERT_NE(data, nullptr);
  bool lists = false;
  std::string record, streets;
  ui.answer = 2;
  ChooseFromMenu("Tools", 1243,
         {[](CWnd* d) {
            Command(d, 111);  // Abbreviations...
            AnswerGeocodeDialog(d, true);
          },
          [&](CWnd* d) {
            lists = d->GetDlgItem(101) && d->GetDlgItem(102) && d->GetDlgItem(103);
            // the keys of an abbreviation list: Delete takes the selected
            // pair and selects the next, End and Home go to the last and the
            // first
            auto* pairs = static_cast<CAbbrevListCtrl*>(d->GetDlgItem(101));
            ASSERT_TRUE(pairs);
            const int n = pairs->GetItemCount();
            ASSERT_GE(n, 3);
            pairs->SetFocus();
            pairs->SelectOnly(1);
            lxtest::Key(pairs, VK_DELETE);
            AfxPumpMessages();
            EXPECT_EQ(pairs->GetItemCount(), n - 1);
            EXPECT_EQ(pairs->GetSelectedItem(), 1);
            lxtest::Key(pairs, VK_END);
            EXPECT_EQ(pairs->GetSelectedItem(), n - 2);
            lxtest::Key(pairs, VK_HOME);
            EXPECT_EQ(pairs->GetSelectedItem(), 0);
            // a key the list's handler passes on keeps the list's own handling
            lxtest::Key(pairs, VK_DOWN);
            EXPECT_EQ(pairs->GetSelectedItem(), 1);
            Command(d, IDCANCEL);
          },
          [&](CWnd* d) {
            auto* records = static_cast<CListCtrl*>(d->GetDlgItem(100));
            auto* names = static_cast<CAbbrevListCtrl*>(d->GetDlgItem(101));
            ASSERT_TRUE(records && names);
            ASSERT_EQ(records->GetItemCount(), 1);
            record = records->GetItemText(0, 0).GetString() + std::string("|") + records->GetItemText(0, 1).GetString();
            int main = -1;
            for (int i = 0; i < names->GetItemCount(); ++i) {
              streets += std::string(names->GetItemText(i, 0).GetString()) + ";";
              if (std::string(names->GetItemText(i, 0).GetString()).rfind("MAIN ST", 0) == 0)
                main = i;
            }
            ASSERT_GE(main, 0) << streets;
            // Delete in either list removes nothing: they are read, not edited
            const int streetCount = names->GetItemCount();
            names->SelectOnly(main);
            records->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            for (CListCtrl* l : {records, static_cast<CListCtrl*>(names)}) {
              l->SetFocus();
              lxtest::Key(l, VK_DELETE);
              AfxPumpMessages();
            }
            EXPECT_EQ(records->GetItemCount(), 1);
            EXPECT_EQ(names->GetItemCount(), streetCount);
            Command(d, 102);  // geocode the record on the street picked: the last one, the dialog closes
            if (d->GetSafeHwnd() && d->IsWindowVisible())
              Command(d, IDOK);
          }});
  EXPECT_TRUE(lists);
  EXPECT_EQ(record, "151 ZEBRA ST, Chicago, IL 60601|Street not found");
  EXPECT_NE(streets.find("MAIN ST, CHICAGO;"), std::string::npos) << streets;
  WorksheetCells cells(data);
  for (int row : {1, 2}) {
    double x = 1e300, y = 1e300;
    ASSERT_TRUE(cells.CellNumber(row, 2, &x)) << row;
    ASSERT_TRUE(cells.CellNumber(row, 3, &y)) << row;
    EXPECT_NEAR(x, 3, 1e-6) << row;
    EXPECT_NEAR(y, 0.5, 1e-6) << row;
    EXPECT_EQ(cells.CellText(row, 4), "Exact match") << row;
  }
  ASSERT_EQ(ui.dialogs.size(), 1u) << Told();
  EXPECT_NE(ui.dialogs[0].text.find("2 record(s) with exact match."), std::string::npos) << Told();
}

TEST_F(GeocodingRoad, ToolsStreetMapDrawsAStreetFileThroughItsOptionsDialog)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(Curves(), 0);
  bool options = false;
  ChooseFromMenu("Tools", 1312, {ChooseFile(GeoFixture("StreetData/IL/17031.str").string()), [&options](CWnd* d) {
                           options = d->GetDlgItem(2128) != nullptr;  // the dialog of the street map's options
                           Command(d, IDOK);
                         }});
  EXPECT_TRUE(options);
  EXPECT_EQ(Curves(), 8) << Told();
  // Edit > Undo takes the streets away again: one step
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(Curves(), 0);
}

TEST_F(GeocodingRoad, ToolsConvertStreetSourcesWritesTheStreetFileBesideTheSource)
{
  const fs::path sources = dir / "sources";
  fs::create_directories(sources);
  fs::copy_file(GeoFixture("gbs/17031.gbs"), sources / "17031.gbs");
  ChooseFromMenu("Tools", 1311, {ChooseFile((sources / "17031.gbs").string())});
  ASSERT_EQ(ui.dialogs.size(), 1u) << Told();
  EXPECT_EQ(ui.dialogs[0].caption, "Conversion successful") << Told();
  EXPECT_EQ(ui.dialogs[0].text.rfind("Start: Day ", 0), 0u) << Told();
  EXPECT_TRUE(fs::exists(sources / "17031.STR"));
  // and the street file it wrote draws as a street map
  ui.dialogs.clear();
  ChooseFromMenu("Tools", 1312, {ChooseFile((sources / "17031.STR").string()), [](CWnd* d) { Command(d, IDOK); }});
  EXPECT_EQ(Curves(), 8) << Told();
}

}  // namespace
