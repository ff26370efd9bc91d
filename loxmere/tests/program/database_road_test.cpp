// Database tables as layer data in the program's real windows, off screen,
// with the data-access library the program loads at start-up: Load Data
// links a table of a database file (Pick a Table when the file names none),
// Browse Database Records pages through its records and copies one into a
// report, Query with Database selects the states its Where text names,
// Reload Database and Reload Data read the changed table into the hatch
// map, and a map saved and opened again links the same table without
// asking.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "analysis/DataReport.h"
#include "app/AppCommands.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/DatabaseLayers.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataFileDialog.h"
#include "linkcommands/DataPage.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/ObjectManagerBar.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"
#include "states_fixture.h"
#include "system_tools.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

namespace fs = std::filesystem;
using lxtest::Command;
using lxtest::RowNamed;
using lxtest::Text;

std::vector<std::string> g_boxes;  // "caption: text"
int RecordBox(const char* text, const char* caption, UINT)
{
  g_boxes.emplace_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  return IDNO;
}

std::string Cell(LXWksDoc* worksheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), row, col, buffer, sizeof buffer);
  return buffer;
}

// Statements run on the database by the system's own sqlite3.
void Sqlite(const std::string& db, const std::string& statements)
{
  const std::string tool = lxtest::SystemTool("sqlite3");
  ASSERT_FALSE(tool.empty()) << "scripts/setup installs sqlite3";
  const std::string file = db + ".sql";
  std::ofstream(file) << statements << "\n";
  ASSERT_EQ(std::system((tool + " " + db + " < " + file).c_str()), 0) << statements;
}

// The sample table of states in a database file, with a system table, a
// table whose name holds a bracket and a table of one record.
void MakeStatesDatabase(const std::string& db)
{
  std::string sql = lxtest::ReadWholeFile(LX_SOURCE_DIR "/platform/dataaccess/tests/fixtures/us_states.sql");
  const std::string mark = "@CSV@";
  const std::string csv = LX_SOURCE_DIR "/samples/us_states.csv";
  for (size_t at; (at = sql.find(mark)) != std::string::npos;)
    sql.replace(at, mark.size(), csv);
  Sqlite(db, sql);
}

std::vector<std::string> ListLines(CWnd* dialog, int id)
{
  auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
  std::vector<std::string> lines;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    CString t;
    list->GetText(i, t);
    lines.emplace_back(static_cast<const char*>(t));
  }
  return lines;
}

std::vector<std::string> ComboItems(CWnd* dialog, int id)
{
  auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
  std::vector<std::string> items;
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    CString t;
    combo->GetLBText(i, t);
    items.emplace_back(static_cast<const char*>(t));
  }
  return items;
}

class DatabaseRoad : public lxtest::StatesFixture {
 protected:
  // The data-access library beside the program is found at start-up.
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    lxtest::PutShippedSettings(programDir);
  }
  // The boundaries only: the tests link the database themselves.
  std::string StatesDataFile() override { return ""; }
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(HasDatabaseLibrary()) << "the program loaded no data-access library";
    data = root / "data";
    fs::create_directories(data);
    db = (data / "states.db").string();
    MakeStatesDatabase(db);
    if (HasFatalFailure())
      return;
    oldHook = AfxSetMessageBoxHook(&RecordBox);
    g_boxes.clear();
    ui.dialogs.clear();
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    StatesFixture::TearDown();
  }

  // The program's data-file dialog answered with the file.
  static void QueueDataFile(const std::string& path)
  {
    AfxQueueModalAction([path](CWnd* d) {
      ASSERT_NE(dynamic_cast<CDataFileDialog*>(d), nullptr);
      lxtest::ChooseFile(path)(d);
    });
  }
  // Map > Pin Map on the places linked to the layer, located through
  // "Other Location File": queueLocation answers the location file's
  // dialogs, then the location columns dialog takes the key, x and y
  // columns (columnsAsked: set when it opened), OK.
  void MakePinsThroughALocationFile(const std::function<void()>& queueLocation, int key, int x, int y,
                                    bool* columnsAsked)
  {
    AfxQueueModalAction([&, key, x, y, columnsAsked](CWnd* d) {
      CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
      auto* method = static_cast<CComboBox*>(general->GetDlgItem(101));
      method->SetCurSel(method->FindStringExact(-1, "Other Location File"));
      Command(general, 101, CBN_SELCHANGE);
      static_cast<CComboBox*>(general->GetDlgItem(302))->SetCurSel(0);
      static_cast<CComboBox*>(general->GetDlgItem(107))->SetCurSel(0);  // the places' codes
      queueLocation();
      AfxQueueModalAction([key, x, y, columnsAsked](CWnd* c) {
        *columnsAsked = true;
        static_cast<CComboBox*>(c->GetDlgItem(101))->SetCurSel(key);
        static_cast<CComboBox*>(c->GetDlgItem(102))->SetCurSel(x);
        static_cast<CComboBox*>(c->GetDlgItem(103))->SetCurSel(y);
        Command(c, IDOK, BN_CLICKED);
      });
      Command(d, IDOK, BN_CLICKED);
      if (d->IsWindowVisible()) {  // refused: said, and the sheet goes
        ADD_FAILURE() << "the sheet stayed: " << (ui.dialogs.empty() ? "" : ui.dialogs.back().text);
        Command(d, IDCANCEL, BN_CLICKED);
      }
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
    AfxPumpMessages();
    AfxClearModalActions();
  }
  // The pins of the fixture's layer.
  int PinCount()
  {
    int pins = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      pins += list->GetNextObject(pos)->m_kind == DOK_POINT ? 1 : 0;
    return pins;
  }
  // File > Close of the map, File > Open of its file: the map opened (the
  // fixture's layer its active layer), null when none opened.
  CPlotDoc* CloseAndOpenAgain(const fs::path& saved)
  {
    ChooseFromMenu("File", 57602);
    layer = nullptr;
    ChooseFromMenu("File", 57601, {lxtest::ChooseFile(saved.string())});
    auto* opened = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    if (!opened || fs::path(opened->GetPathName().GetString()) != saved)
      return nullptr;
    layer = opened->GetActiveLayer();
    return opened;
  }
  // File > Save of a map over its own file, which it writes anew.
  void SaveOverItself(CPlotDoc* map, const fs::path& saved)
  {
    map->SetModifiedFlag(true);
    fs::remove(saved);
    ChooseFromMenu("File", 57603);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(map->IsModified());
  }
  // The data-file dialog answered with the database, then "Pick a Table"
  // with the table (picked: set when it opened).
  void QueueDatabaseChoice(const std::string& table, bool* picked)
  {
    QueueDataFile(db);
    QueuePickTable(table, picked);
  }
  // "Pick a Table" answered with the table (picked: set when it opened).
  static void QueuePickTable(const std::string& table, bool* picked)
  {
    AfxQueueModalAction([table, picked](CWnd* p) {
      auto* combo = static_cast<CComboBox*>(p->GetDlgItem(102));
      *picked = combo != nullptr;
      if (combo)
        combo->SetCurSel(RowNamed(combo, table.c_str(), true));
      Command(p, IDOK, BN_CLICKED);
    });
  }
  // Load Data (Ctrl+G) of the states' chart data, the ID column dialog
  // closed with OK.
  void LoadChartData()
  {
    QueueDataFile(lxtest::kStatesChartData);
    AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });  // the ID column
    frame->SendMessage(WM_COMMAND, 1002);
    AfxPumpMessages();
    AfxClearModalActions();
  }
  // Load Data (Ctrl+G) with the database file chosen; "Pick a Table"
  // answered with `table` when it opens (its tables kept in `offered`);
  // the ID column dialog closed with OK.
  void LoadDatabase(const std::string& path, const std::string& table, bool* picked = nullptr)
  {
    QueueDataFile(path);
    AfxQueueModalAction([this, table, picked](CWnd* d) {
      CString caption;
      d->GetWindowText(caption);
      if (std::string(caption) == "Pick a Table") {
        if (picked)
          *picked = true;
        offered = ComboItems(d, 102);
        auto* combo = static_cast<CComboBox*>(d->GetDlgItem(102));
        combo->SetCurSel(RowNamed(combo, table.c_str(), true));
        Command(d, IDOK, BN_CLICKED);
        // the ID column dialog comes next
        AfxQueueModalAction([](CWnd* w) { Command(w, IDOK, BN_CLICKED); });
        return;
      }
      Command(d, IDOK, BN_CLICKED);
    });
    frame->SendMessage(WM_COMMAND, 1002);
    AfxPumpMessages();
    AfxClearModalActions();
  }
  // Query with Database (Ctrl+Shift+B) selecting the areas whose PID the
  // table's records matching `where` name.
  void QueryAreas(const char* table, const char* where)
  {
    AfxQueueModalAction([table, where](CWnd* d) {
      auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
      kinds->SetSel(0, FALSE);
      kinds->SetSel(1, TRUE);  // areas
      Command(d, 120, LBN_SELCHANGE);
      d->SetDlgItemText(123, table);
      d->SetDlgItemText(124, "PID");
      d->SetDlgItemText(112, where);
      Command(d, IDOK, BN_CLICKED);
    });
    frame->SendMessage(WM_COMMAND, 1320);
    AfxPumpMessages();
    AfxClearModalActions();
  }
  std::vector<std::string> Selected()
  {
    std::vector<std::string> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected() && o->GetPIDLabel() && (out.empty() || out.back() != o->GetPIDLabel()->m_text.str()))
        out.push_back(o->GetPIDLabel()->m_text.str());
    }
    return out;
  }
  // A hatch map of the areas (the table's third column) in five classes
  // of equal number.
  void HatchMapOfAreas()
  {
    MapCommand(1081, [](CWnd* d) {
      auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
      variable->SetCurSel(RowNamed(variable, "Column C", true));
      Command(d, 100, CBN_SELCHANGE);
      d->SetDlgItemText(103, "5");
      Command(d, 103, EN_KILLFOCUS);
      static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);
      Command(d, 115, CBN_SELCHANGE);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  }

  fs::path data;
  std::string db;
  std::vector<std::string> offered;
  AfxMessageBoxHook oldHook = nullptr;
};

// A database file whose tables none is named like the file: "Pick a Table"
// offers its tables without the system table; the chosen one fills the
// layer's worksheet and stays the layer's source.
TEST_F(DatabaseRoad, LoadDataPicksATableOfTheDatabaseForTheLayer)
{
  EXPECT_FALSE(Enabled(1132)) << "no database source yet";
  bool picked = false;
  LoadDatabase(db, "us_states", &picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(offered, (std::vector<std::string>{"us_states", "we]ird", "one"}));
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  EXPECT_EQ(Cell(worksheet, 0, 0), "AL");
  EXPECT_EQ(Cell(worksheet, 48, 0), "WY");
  EXPECT_EQ(GetDatabaseRowCounter(), 49);
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
  EXPECT_EQ(std::string(layer->m_dataPath), db);
  EXPECT_TRUE(Enabled(1132));
  EXPECT_TRUE(Enabled(1320));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;

  // a file named like its table loads it without asking
  const std::string named = (data / "one.db").string();
  fs::copy_file(db, named);
  picked = false;
  LoadDatabase(named, "");
  EXPECT_FALSE(picked);
  EXPECT_EQ(GetLayerTableName(layer), "one");
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 0, 1), "only");
  // its window (File > WorkSheet) keeps Save from writing over the database
  ChooseFromMenu("File", 1003);
  ASSERT_EQ(frame->GetActiveDocument(), layer->GetLinkedWorksheet());
  EXPECT_FALSE(Enabled(57603)) << "the data live in the database";
  EXPECT_TRUE(Enabled(57604));
}

// The Data page of a map sheet (Line Graph Map) opens a database with its
// Open File button: the table's columns are offered, and OK gives the layer
// the table with its connection, so the database commands reach it.
TEST_F(DatabaseRoad, TheDataPageOpensADatabaseTableForTheLayer)
{
  char path[512];
  std::snprintf(path, sizeof path, "%s", lxtest::kStatesChartData);
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  EXPECT_FALSE(Enabled(1132));
  bool pageFound = false, picked = false;
  std::string shownFile;
  std::vector<std::string> variables;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(0);
    auto* page = dynamic_cast<CDataPage*>(sheet->GetPage(0));
    if (page && page->m_fileEdit.GetSafeHwnd()) {
      pageFound = true;
      QueueDatabaseChoice("us_states", &picked);
      page->m_fileEdit.SendMessage(WM_COMMAND, ID_FNE_OPENFILE, 0);
      shownFile = Text(page, 400);
      variables = ComboItems(page, 100);
    }
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));  // Line Graph Map
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_TRUE(pageFound);
  EXPECT_TRUE(picked) << "Pick a Table";
  EXPECT_EQ(shownFile, db);
  EXPECT_EQ(variables.size(), 6u) << ::testing::PrintToString(variables);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 0, 0), "AL");
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
  int32_t c = 0, d = 0;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_NE(c, 0);
  EXPECT_TRUE(Enabled(1132));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
}

// Pins located through another location file that is a database: the
// table chosen becomes the layer's location worksheet, its columns are
// asked, and each row of the pins' data stands at its state's centroid.
TEST_F(DatabaseRoad, PinsAreLocatedThroughATableOfADatabase)
{
  lxtest::WriteFile(data / "places.csv", "Code,Place\r\nCA,Sacramento\r\nTX,Austin\r\n");
  char path[512];
  std::snprintf(path, sizeof path, "%s", (data / "places.csv").string().c_str());
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  bool picked = false, columnsAsked = false;
  // the table's PID, centroid longitude and latitude
  MakePinsThroughALocationFile([&] { QueueDatabaseChoice("us_states", &picked); }, 0, 3, 4, &columnsAsked);
  EXPECT_TRUE(picked) << "Pick a Table";
  EXPECT_TRUE(columnsAsked);
  ASSERT_NE(layer->GetAuxWorksheet(), nullptr);
  EXPECT_EQ(Cell(layer->GetAuxWorksheet(), 0, 0), "AL");
  EXPECT_EQ(std::string(layer->m_auxSheetName), "us_states");
  EXPECT_EQ(std::string(layer->m_auxDataPath), db);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  EXPECT_EQ(PinCount(), 2);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;

  // saved and opened again, then saved over itself and opened once more:
  // the layer keeps the location table's place and its worksheet
  const fs::path saved = data / "pins.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(saved.string())});
  ASSERT_TRUE(fs::exists(saved));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CPlotDoc* opened = CloseAndOpenAgain(saved);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(layer->GetMapType(), MAP_PIN);
    EXPECT_EQ(std::string(layer->m_auxSheetName), "us_states");
    EXPECT_EQ(std::string(layer->m_auxDataPath), db);
    ASSERT_NE(layer->GetAuxWorksheet(), nullptr);
    EXPECT_EQ(Cell(layer->GetAuxWorksheet(), 0, 0), "AL");
    SaveOverItself(opened, saved);
  }
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
}

// Pins located through a location file that is a worksheet file: saved,
// opened and saved again over itself, the map still knows its location
// file, and opened once more its pins are located through it.
TEST_F(DatabaseRoad, ALocationFileOutlivesASecondSave)
{
  lxtest::WriteFile(data / "places.csv", "Code,Place\r\nCA,Sacramento\r\nTX,Austin\r\n");
  const fs::path locations = data / "where.csv";
  lxtest::WriteFile(locations, "Key,Lon,Lat\r\nTX,-97.7,30.3\r\nCA,-121.5,38.6\r\n");
  char path[512];
  std::snprintf(path, sizeof path, "%s", (data / "places.csv").string().c_str());
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  bool columnsAsked = false;
  // Key, Lon, Lat
  MakePinsThroughALocationFile([&] { QueueDataFile(locations.string()); }, 0, 1, 2, &columnsAsked);
  EXPECT_TRUE(columnsAsked);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  ASSERT_NE(layer->GetAuxWorksheet(), nullptr);
  EXPECT_EQ(fs::path(layer->m_auxDataPath.c_str()), locations);
  EXPECT_EQ(PinCount(), 2);

  const fs::path saved = data / "pins.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(saved.string())});
  ASSERT_TRUE(fs::exists(saved));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CPlotDoc* opened = CloseAndOpenAgain(saved);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(layer->GetMapType(), MAP_PIN);
    EXPECT_EQ(fs::path(layer->m_auxDataPath.c_str()), locations);
    ASSERT_NE(layer->GetAuxWorksheet(), nullptr);
    EXPECT_EQ(Cell(layer->GetAuxWorksheet(), 1, 0), "CA");  // sorted by its key
    EXPECT_EQ(PinCount(), 2);
    SaveOverItself(opened, saved);  // the location file goes with it
  }
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
}

// The worksheet window's Merge takes a database's table in at the active
// cell, below the rows the worksheet held.
TEST_F(DatabaseRoad, MergeInTheWorksheetWindowTakesATableAtTheActiveCell)
{
  char path[512];
  std::snprintf(path, sizeof path, "%s", lxtest::kStatesChartData);
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  ChooseFromMenu("File", 1003);  // WorkSheet
  LXWksDoc* before = layer->GetLinkedWorksheet();
  ASSERT_NE(before, nullptr);
  POSITION first = before->GetFirstViewPosition();
  CView* sheetView = first ? before->GetNextView(first) : nullptr;
  ASSERT_NE(sheetView, nullptr);
  const std::string header = Cell(before, 0, 0);
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 60, 0);
  bool picked = false;
  QueueDatabaseChoice("us_states", &picked);
  sheetView->SendMessage(WM_COMMAND, 19100);  // Merge
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(picked);
  LXWksDoc* merged = layer->GetLinkedWorksheet();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(Cell(merged, 0, 0), header) << "the rows held stay";
  EXPECT_EQ(Cell(merged, 60, 0), "AL");
  EXPECT_EQ(Cell(merged, 61, 1), "Arizona");
  EXPECT_EQ(Cell(merged, 108, 0), "WY");
  EXPECT_EQ(std::string(layer->m_dataPath), lxtest::kStatesChartData) << "a merge keeps the layer's data file";
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
}

// Edit > Undo after Load Data takes the table back with its link: the
// layer is without data again and the database commands are off; Redo
// gives the table back.
TEST_F(DatabaseRoad, UndoOfLoadDataTakesTheTableBack)
{
  LoadDatabase(db, "us_states");
  ASSERT_EQ(GetLayerTableName(layer), "us_states");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(GetLayerTableName(layer), "");
  int32_t c = 1, d = 1;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(Enabled(1132));
  EXPECT_FALSE(Enabled(1320));
  EXPECT_TRUE(Enabled(57644)) << "Redo";
  ChooseFromMenu("Edit", 57644);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
  EXPECT_TRUE(Enabled(1132));
  // the connection works again: Reload Database reads the table
  Sqlite(db, "UPDATE us_states SET Name = 'Alabama!' WHERE PID = 'AL';");
  frame->SendMessage(WM_COMMAND, 1321);
  AfxPumpMessages();
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 0, 1), "Alabama!");
}

// Redo of Load Data of a worksheet file links the file again (Undo had
// taken it away; Redo left the layer without data).
TEST_F(DatabaseRoad, RedoOfLoadDataLinksTheFileAgain)
{
  LoadChartData();
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_STREQ(layer->m_dataPath, "");
  ChooseFromMenu("Edit", 57644);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(std::string(layer->m_dataPath), lxtest::kStatesChartData);
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 1, 0), "AL");
}

// "Pick a Table" without a choice says so and stays; Cancel leaves the
// layer without data and the database closed.
TEST_F(DatabaseRoad, PickATableRefusesAnEmptyChoiceAndCancelLinksNothing)
{
  bool stayed = false;
  QueueDataFile(db);
  AfxQueueModalAction([&stayed](CWnd* d) {
    static_cast<CComboBox*>(d->GetDlgItem(102))->SetCurSel(-1);
    Command(d, IDOK, BN_CLICKED);
    stayed = d->IsWindowVisible() != 0;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Insufficient Data: Unable to get table"}));
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  int32_t c = 1, d = 1;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(Enabled(1132));
}

// Browse Database Records: the layer's table at its first record, the
// moves and Go To of the record box, another table of the database, and
// Copy writing the record's lines into a report window.
TEST_F(DatabaseRoad, BrowseDatabaseRecordsPagesThroughTheTableAndCopiesARecord)
{
  LoadDatabase(db, "us_states");
  ASSERT_EQ(GetLayerTableName(layer), "us_states");
  struct Seen {
    std::string count, number;
    std::vector<std::string> lines;
    std::vector<bool> moves;
  };
  std::vector<Seen> seen;
  std::vector<std::string> tables;
  bool copyEnabled = false;
  auto look = [&seen](CWnd* d) {
    Seen s;
    s.count = Text(d, 108);
    s.number = Text(d, 104);
    s.lines = ListLines(d, 107);
    for (int id : {101, 109, 110, 103})
      s.moves.push_back(d->GetDlgItem(id)->IsWindowEnabled() != 0);
    seen.push_back(s);
  };
  ChooseFromMenu("Analysis", 1132, {[&](CWnd* d) {
                   CString caption;
                   d->GetWindowText(caption);
                   EXPECT_EQ(std::string(caption), "Browse Database");
                   tables = ComboItems(d, 105);
                   look(d);                                  // 0: first record
                   Command(d, 110, BN_CLICKED), look(d);     // 1: next
                   Command(d, 103, BN_CLICKED), look(d);     // 2: last
                   Command(d, 109, BN_CLICKED), look(d);     // 3: previous
                   d->SetDlgItemText(104, "5");
                   Command(d, 501, BN_CLICKED), look(d);     // 4: Go To the fifth
                   d->SetDlgItemText(104, "50");
                   Command(d, 501, BN_CLICKED), look(d);     // 5: beyond the count: stays
                   Command(d, 101, BN_CLICKED), look(d);     // 6: first
                   copyEnabled = d->GetDlgItem(102)->IsWindowEnabled() != 0;
                   Command(d, 102, BN_CLICKED);              // Copy
                   auto* combo = static_cast<CComboBox*>(d->GetDlgItem(105));
                   combo->SetCurSel(RowNamed(combo, "one", true));
                   Command(d, 105, CBN_SELCHANGE), look(d);  // 7: the table of one record
                   Command(d, IDOK, BN_CLICKED);
                 }});
  EXPECT_EQ(tables, (std::vector<std::string>{"us_states", "we]ird", "one"}));
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].count, "of 49");
  EXPECT_EQ(seen[0].number, "1");
  ASSERT_GE(seen[0].lines.size(), 3u);
  EXPECT_EQ(seen[0].lines[0], "PID\tAL");
  EXPECT_EQ(seen[0].lines[1], "Name\tAlabama");
  EXPECT_EQ(seen[0].lines[2], "Area (sq km)\t135998");
  EXPECT_EQ(seen[0].moves, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(seen[1].number, "2");
  EXPECT_EQ(seen[1].lines[0], "PID\tAZ");
  EXPECT_EQ(seen[1].moves, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(seen[2].number, "49");
  EXPECT_EQ(seen[2].lines[0], "PID\tWY");
  EXPECT_EQ(seen[2].moves, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(seen[3].number, "48");
  EXPECT_EQ(seen[3].lines[0], "PID\tWI");
  EXPECT_EQ(seen[4].number, "5");
  EXPECT_EQ(seen[4].lines[0], "PID\tCO");
  EXPECT_EQ(seen[5].lines[0], "PID\tCO") << "a record number beyond the count moves nowhere";
  EXPECT_EQ(seen[6].lines[0], "PID\tAL");
  EXPECT_EQ(seen[7].count, "of 1");
  EXPECT_EQ(seen[7].lines, (std::vector<std::string>{"PID\tCA", "note\tonly"}));
  EXPECT_EQ(seen[7].moves, (std::vector<bool>{false, false, false, false}));
  // Copy: the lines of the record shown, in a report window
  EXPECT_TRUE(copyEnabled);
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  EXPECT_NE(text.find("PID\tAL"), std::string::npos) << text;
  EXPECT_NE(text.find("Name\tAlabama"), std::string::npos) << text;
  EXPECT_NE(text.find("Rings\t2"), std::string::npos) << text;
  // the layer's table stays the layer's source
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
}

// Query with Database (Ctrl+Shift+B): the layer's table and ID field
// proposed, the Where text built by double-clicks, Apply selecting the
// states over 300 000 square kilometres and staying, a blank PID field
// refused with its message, OK keeping the query for the next time.
TEST_F(DatabaseRoad, QueryWithDatabaseSelectsTheStatesItsWhereNames)
{
  LoadDatabase(db, "us_states");
  struct {
    std::string table, pid, where, whereAfterTable, table2;
    std::vector<std::string> fields, fieldsOfOne, operators, functions, selectedAfterApply;
  } seen;
  std::string refused;
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Query Boundaries with Database");
    seen.table = Text(d, 123);
    seen.pid = Text(d, 124);
    seen.fields = ListLines(d, 103);
    seen.operators = ListLines(d, 105);
    seen.functions = ListLines(d, 107);
    auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
    kinds->SetSel(0, FALSE);
    kinds->SetSel(1, TRUE);  // areas
    Command(d, 120, LBN_SELCHANGE);
    // the Where text from the lists: a field in brackets, an operator
    // between blanks
    d->SetDlgItemText(112, "");
    auto* fields = static_cast<CListBox*>(d->GetDlgItem(103));
    fields->SetCurSel(RowNamed(fields, "Area (sq km)", false));
    Command(d, 103, LBN_DBLCLK);
    auto* ops = static_cast<CListBox*>(d->GetDlgItem(105));
    ops->SetCurSel(ops->FindStringExact(-1, ">"));
    Command(d, 105, LBN_DBLCLK);
    static_cast<CEdit*>(d->GetDlgItem(112))->ReplaceSel("300000");
    seen.where = Text(d, 112);
    // Apply runs and the dialog stays
    Command(d, 12321, BN_CLICKED);
    seen.selectedAfterApply = Selected();
    // a table picked in the list shows its fields; a double-click puts its
    // name into the table box that had the focus last
    auto* tables = static_cast<CListBox*>(d->GetDlgItem(122));
    tables->SetCurSel(RowNamed(tables, "one", false));
    Command(d, 122, LBN_SELCHANGE);
    seen.fieldsOfOne = ListLines(d, 103);
    d->SetDlgItemText(123, "");
    Command(d, 123, EN_KILLFOCUS);
    tables->SetCurSel(RowNamed(tables, "us_states", false));
    Command(d, 122, LBN_SELCHANGE);
    Command(d, 122, LBN_DBLCLK);
    seen.table2 = Text(d, 123);
    seen.whereAfterTable = Text(d, 112);
    // no PID field: refused at its box
    d->SetDlgItemText(124, " \t");
    Command(d, IDOK, BN_CLICKED);
    refused = ui.dialogs.empty() ? "" : ui.dialogs.back().text;
    d->SetDlgItemText(124, "PID");
    Command(d, IDOK, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1320);  // Ctrl+Shift+B
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(refused, "Please select a field");
  EXPECT_EQ(seen.table, "us_states");
  EXPECT_EQ(seen.pid, "PID") << "the name of the layer's ID column";
  EXPECT_EQ(seen.fields, (std::vector<std::string>{"PID", "Name", "Area (sq km)", "Centroid longitude",
                                                   "Centroid latitude", "Rings"}));
  ASSERT_GE(seen.operators.size(), 2u);
  EXPECT_EQ(seen.operators[seen.operators.size() - 2], "LIKE");
  EXPECT_EQ(seen.operators.back(), "BETWEEN");
  EXPECT_EQ(seen.functions,
            (std::vector<std::string>{"avg()", "count()", "first()", "last()", "max()", "min()", "sum()"}));
  EXPECT_EQ(seen.where, "[Area (sq km)] > 300000");
  EXPECT_EQ(seen.selectedAfterApply, (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  EXPECT_EQ(seen.fieldsOfOne, (std::vector<std::string>{"PID", "note"}));
  EXPECT_EQ(seen.table2, "us_states");
  EXPECT_EQ(seen.whereAfterTable, seen.where) << "the table's name went to the table box";
  EXPECT_EQ(Selected(), (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  CString kept;
  GetDefSetString(FindDefSetIndex("dqExpr"), "", kept);
  EXPECT_EQ(std::string(kept), "[Area (sq km)] > 300000");
  int objects = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    objects += list->GetNextObject(pos)->IsSelected() ? 1 : 0;
  EXPECT_GT(objects, 4) << "California's islands are areas of their own";
  EXPECT_EQ(frame->StatusBar().GetPaneText(0).str(), std::to_string(objects) + " selected");
}

// Show: the states the query names shown, every other area hidden, in one
// undo step "Query Boundaries" that Edit > Undo takes back.
TEST_F(DatabaseRoad, QueryWithDatabaseShowsTheStatesItNamesInOneUndoStep)
{
  LoadDatabase(db, "us_states");
  CDisplayList* list = layer->GetDisplayList();
  auto hiddenObjects = [list] {
    int n = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      n += list->GetNextObject(pos)->IsHidden() ? 1 : 0;
    return n;
  };
  const int hiddenBefore = hiddenObjects();
  AfxQueueModalAction([](CWnd* d) {
    auto* actions = static_cast<CComboBox*>(d->GetDlgItem(101));
    actions->SetCurSel(actions->FindStringExact(-1, "Show"));
    Command(d, 101, CBN_SELCHANGE);
    auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
    kinds->SetSel(0, FALSE);
    kinds->SetSel(1, TRUE);
    Command(d, 120, LBN_SELCHANGE);
    d->SetDlgItemText(112, "[Area (sq km)] > 300000");
    Command(d, IDOK, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1320);
  AfxPumpMessages();
  AfxClearModalActions();
  std::vector<std::string> shown;
  int hidden = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsHidden())
      ++hidden;
    else if (o->GetPIDLabel() && (shown.empty() || shown.back() != o->GetPIDLabel()->m_text.str()))
      shown.push_back(o->GetPIDLabel()->m_text.str());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  EXPECT_GT(hidden, hiddenBefore + 40);
  EXPECT_NE(UndoMenuText().find("Query Boundaries"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(hiddenObjects(), hiddenBefore);
}

// A Where text the database refuses: the reason is told and the dialog
// comes back with the values typed; nothing is selected.
TEST_F(DatabaseRoad, ARefusedStatementShowsTheDialogAgainWithItsValues)
{
  LoadDatabase(db, "us_states");
  std::string whereShownAgain;
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(112, "[No such field] > 1");
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction([&whereShownAgain](CWnd* d) {
    whereShownAgain = Text(d, 112);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1320);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog came back";
  AfxClearModalActions();
  EXPECT_EQ(whereShownAgain, "[No such field] > 1");
  EXPECT_EQ(ui.dialogs.size(), 1u) << "the library's reason";
  EXPECT_TRUE(Selected().empty());
}

// A changed table read again: Reload Database (Ctrl+Shift+J) and Reload
// Data both take the table from the database and rebuild the hatch map.
TEST_F(DatabaseRoad, ReloadReadsTheChangedTableIntoTheHatchMap)
{
  LoadDatabase(db, "us_states");
  HatchMapOfAreas();
  auto lowest = [this] {
    auto* record = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
    return record && record->numRanges > 0 ? record->Classes()[0].min : -1.0;
  };
  auto highest = [this] {
    auto* record = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
    return record && record->numRanges > 0 ? record->Classes()[record->numRanges - 1].max : -1.0;
  };
  EXPECT_DOUBLE_EQ(highest(), 702595.0) << "Texas is the largest";

  Sqlite(db, "UPDATE us_states SET \"Area (sq km)\" = 1 WHERE PID = 'TX';");
  frame->SendMessage(WM_COMMAND, 1321);  // Ctrl+Shift+J
  AfxPumpMessages();
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 41, 2), "1");
  EXPECT_DOUBLE_EQ(lowest(), 1.0) << "the classes follow the table read again";
  EXPECT_LT(highest(), 702595.0);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;

  Sqlite(db, "UPDATE us_states SET \"Area (sq km)\" = 702595 WHERE PID = 'TX';");
  ChooseFromMenu("File", 1281);  // Reload Data
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 41, 2), "702595");
  EXPECT_DOUBLE_EQ(highest(), 702595.0);
  EXPECT_GT(lowest(), 1.0);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
}

// The map saved and opened again: its layer links the same table of the
// database, without asking for one.
TEST_F(DatabaseRoad, AMapOpenedAgainLinksItsTableWithoutAsking)
{
  LoadDatabase(db, "us_states");
  HatchMapOfAreas();
  const std::string path = (root / "states.vkm").string();
  doc->SetPathName(path.c_str(), false);
  frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
  AfxPumpMessages();
  ASSERT_TRUE(fs::exists(path));
  layer->GetLinkedWorksheet()->SetModifiedFlag(false);
  ASSERT_TRUE(windows.files->CloseDocument(doc));
  doc = nullptr;
  view = nullptr;
  layer = nullptr;
  bool asked = false;
  AfxQueueModalAction([&asked](CWnd* d) {
    asked = true;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  doc = dynamic_cast<CPlotDoc*>(windows.commands->OpenDocumentFile(path.c_str()));
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(asked) << "a dialog opened";
  layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 0, 0), "AL");
  int32_t c = 0, d = 0;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_NE(c, 0) << "the connection is kept for reloading";
}

// Map > Reproject Data File with a database chosen: "Pick a Table" asks
// for one of its tables, and the reprojection dialog shows it read, named
// as a table in the database's folder.
TEST_F(DatabaseRoad, ReprojectDataFileReadsATableOfTheDatabase)
{
  AfxQueueModalAction(lxtest::ChooseFile(db));
  bool picked = false;
  QueuePickTable("us_states", &picked);
  std::string input;
  int samples = -1;
  AfxQueueModalAction([&input, &samples](CWnd* d) {
    CString text;
    d->GetDlgItemText(121, text);
    input = static_cast<const char*>(text);
    if (auto* list = static_cast<CListCtrl*>(d->GetDlgItem(120)))
      samples = list->GetItemCount();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  frame->SendMessage(WM_COMMAND, 1241);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(picked);
  EXPECT_EQ(input, (data / "us_states.dat").string());
  EXPECT_GT(samples, 0) << "the table's rows are shown";
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// A table whose name holds a closing bracket is read as one table, its
// field of no value left as an empty cell.
TEST_F(DatabaseRoad, ATableNamedWithABracketIsReadWithItsEmptyField)
{
  LoadDatabase(db, "we]ird");
  EXPECT_EQ(GetLayerTableName(layer), "we]ird");
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  EXPECT_EQ(Cell(worksheet, 0, 0), "x");
  EXPECT_EQ(Cell(worksheet, 0, 1), "1");
  EXPECT_EQ(Cell(worksheet, 1, 0), "");
  EXPECT_EQ(g_wks.engine.wksGetCellType(worksheet->GetSheetWindow(), 1, 0), WKS_EMPTY);
  EXPECT_EQ(Cell(worksheet, 1, 1), "2");
  EXPECT_EQ(Cell(worksheet, 2, 1), "") << "two records, two rows";
  EXPECT_EQ(GetDatabaseRowCounter(), 2);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// A worksheet file loaded after a table closes the layer's database: the
// database commands go off, whether the file is read or an open window of
// it is attached.
TEST_F(DatabaseRoad, AWorksheetFileLoadedAfterATableClosesTheDatabase)
{
  LoadDatabase(db, "us_states");
  ASSERT_TRUE(Enabled(1132));
  LoadChartData();
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 1, 0), "AL");
  int32_t c = 1, d = 1;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_EQ(c, 0) << "read";
  EXPECT_FALSE(Enabled(1132));
  EXPECT_FALSE(Enabled(1320));

  LXWksDoc* csvSheet = layer->GetLinkedWorksheet();
  LoadDatabase(db, "us_states");
  ASSERT_TRUE(Enabled(1132));
  EXPECT_NE(layer->GetLinkedWorksheet(), csvSheet);
  EXPECT_FALSE(layer->GetLinkedWorksheet()->IsModified()) << "the table is as the database holds it";
  LXWksDoc* shown = dynamic_cast<LXWksDoc*>(windows.commands->OpenDocumentFile(lxtest::kStatesChartData));
  ASSERT_NE(shown, nullptr);
  AfxPumpMessages();
  frame->MDIActivate(view->GetParentFrame());
  AfxPumpMessages();
  LoadChartData();
  EXPECT_EQ(layer->GetLinkedWorksheet(), shown) << "the open window's worksheet";
  c = d = 1;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_EQ(c, 0) << "attached";
  EXPECT_FALSE(Enabled(1132));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// A table edited in its worksheet and kept when other data are loaded is
// saved to a new file: the database is not written over.
TEST_F(DatabaseRoad, AnEditedTableIsSavedToANewFileNotOverTheDatabase)
{
  LoadDatabase(db, "us_states");
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  const std::string before = lxtest::ReadWholeFile(db);
  const CString text = "Alabama?";
  g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 0, 1, static_cast<const char*>(text), WKS_TEXT);
  worksheet->SetModifiedFlag(true);
  std::string asked;
  windows.worksheets->m_askSave = [&asked](const char* what) {
    asked = what;
    return IDYES;
  };
  bool saveDialog = false;
  // asked before the data file is chosen
  AfxQueueModalAction([&saveDialog](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    saveDialog = f && !f->m_bOpenFileDialog;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_NE(asked.find(db), std::string::npos) << asked;
  EXPECT_TRUE(saveDialog) << "a new file is asked for";
  EXPECT_EQ(lxtest::ReadWholeFile(db), before);
  EXPECT_EQ(layer->GetLinkedWorksheet(), worksheet) << "the save given up keeps the table";
}

// A blank Where selects the states whose PID a record of the table holds
// (the one-record table names California); a PID that differs only in its
// letter case matches nothing.
TEST_F(DatabaseRoad, ABlankWhereSelectsTheStatesTheTableNamesInTheirOwnCase)
{
  LoadDatabase(db, "us_states");
  auto queryTableOne = [this] { QueryAreas("one", ""); };
  queryTableOne();
  EXPECT_EQ(Selected(), (std::vector<std::string>{"CA"}));
  Sqlite(db, "UPDATE one SET PID = 'ca';");
  queryTableOne();
  EXPECT_TRUE(Selected().empty()) << Selected().front();
}

// Select while the Object Manager shows the layer: the rows of the states the
// query named are the selected rows, and no other row is.
TEST_F(DatabaseRoad, QueryWithDatabaseSelectsTheRowsInTheObjectManager)
{
  LoadDatabase(db, "us_states");
  CObjectManagerBar* pane = ShowObjectManager();
  ASSERT_NE(pane, nullptr);
  QueryAreas("us_states", "[Area (sq km)] > 300000");
  ASSERT_EQ(Selected(), (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  std::set<std::string> rows;
  int selectedRows = 0, selectedObjects = 0;
  CObjectListCtrl& grid = pane->List();
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    DisplayObject* o = grid.GetRowObject(r);
    selectedObjects += o->IsSelected();
    if (grid.IsRowSelected(r)) {
      ++selectedRows;
      if (o->GetPIDLabel())
        rows.insert(o->GetPIDLabel()->m_text.str());
    }
  }
  EXPECT_EQ(rows, (std::set<std::string>{"CA", "MT", "NM", "TX"}));
  EXPECT_EQ(selectedRows, selectedObjects);
}

}  // namespace
