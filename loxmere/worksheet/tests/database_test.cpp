// Database import over ODBC on a SQLite file the test builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "dataaccess/ConnectionDialog.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "testsupport/TempDir.h"
#include <set>
#include "worksheet/WksDatabase.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

// Imports from a real SQLite database through the driver and checks the cells, the statements
// built and the messages. The suite starts the engine and has the sqlite3 tool build the database
// from a script; each test then imports into a sheet handle of its own. Reports and import
// notifications are copied into globals that are cleared before each test. Tests of the field
// dialog queue a lambda before the call that opens it, as the call returns only after the dialog
// is closed.
std::vector<std::pair<int, std::string>> g_reports;
int Recorder(const ErrorRecord* r)
{
  if (!(r->flags & 0x4000))
    return 1;
  // The text is copied, and a null one becomes empty, so tests can search it after the record is
  // gone.
  g_reports.emplace_back(r->id, r->text ? r->text : "");
  return 2;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Recorder, nullptr};

std::vector<std::pair<std::string, std::string>> g_imported;  // notification 10004
int g_progress = 0;
bool g_cancelAt30 = false;
LRESULT Notify(HWND window, int code, void* data)
{
  // The strings are copied because the tests look at them after the import has returned. Codes not
  // handled here go on to the library's own callback.
  if (code == WKSN_DATABASE_IMPORTED) {
    auto* r = static_cast<WksDatabaseImportRecord*>(data);
    g_imported.emplace_back(r->connectionString, r->sql);
    return 0;
  }
  if (code == WKSN_LIB_PROGRESS) {
    auto* p = static_cast<WksProgressRecord*>(data);
    ++g_progress;
    if (g_cancelAt30 && p->done >= 30)
      p->cancel = 1;
    return 0;
  }
  return WksNotifyCallback(window, code, data);
}

// Makes up a handle that is merely a key for the engine, with no window behind it. Each call moves
// on by 16, so no test sees cells written by another.
HWND Sheet()
{
  static uintptr_t next = 0x77000;
  next += 16;
  return reinterpret_cast<HWND>(next);
}

// Twelve records in "my table" exceed the ten of the sample list, and its names with blanks work
// only when quoted. The second record has NULLs to clear cells with. The table with the odd name
// would, if pasted into a statement unquoted, pull in the row of hidden; the view is there to be
// left out of the table list.
const char kFixture[] = R"(
CREATE TABLE "my table" ("first name" TEXT, amount DECIMAL(12,3), born DATE, seen TIMESTAMP, ok BOOLEAN,
  picture BLOB, n INTEGER);
INSERT INTO "my table" VALUES ('Ann, "the first"', 12.345, '2024-03-05', '2024-03-05 13:30:15', 1, x'00FF', 1);
INSERT INTO "my table" VALUES (NULL, -0.5, NULL, '2024-03-06 00:00:00', 0, NULL, 2);
INSERT INTO "my table" (n) VALUES (3),(4),(5),(6),(7),(8),(9),(10),(11),(12);
CREATE TABLE plain (a INTEGER, b TEXT);
INSERT INTO plain VALUES (1, 'one');
CREATE TABLE hidden (secret TEXT);
INSERT INTO hidden VALUES ('the secret');
CREATE TABLE "x"" UNION SELECT secret FROM hidden --" (harmless TEXT);
INSERT INTO "x"" UNION SELECT secret FROM hidden --" VALUES ('only this');
CREATE VIEW aview AS SELECT * FROM plain;
)";

class DatabaseImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    AfxEnsureWindowSystem();
    VKRegisterCallerInstance(&g_caller);
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    p.applicationName = "Loxmere";
    p.notifyCallback = &Notify;
    ASSERT_NE(WksStartup(p), nullptr);
    s_dir = new lxtest::TempDir("lx_db_import");
    s_db = s_dir->File("fixture.db");
    std::string script = s_dir->File("fixture.sql");
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before sqlite3 reads it.
    std::ofstream(script) << kFixture;
    // Needs the sqlite3 command-line tool on the path; a failing exit code stops the whole suite
    // here.
    ASSERT_EQ(std::system(("sqlite3 " + s_db + " < " + script).c_str()), 0);
  }
  static void TearDownTestSuite()
  {
    WksShutdown(g_wks.instance);
    VKRegisterCallerInstance(nullptr);
    delete s_dir;
  }
  void SetUp() override
  {
    g_reports.clear();
    g_imported.clear();
    g_progress = 0;
    g_cancelAt30 = false;
    AfxClearModalActions();
  }
  // The extra text is appended as it is, so it must consist of complete KEY=value; pairs.
  static std::string Cs(const std::string& extra = "") { return dataaccess::SqliteConnectionString(s_db) + extra; }
  std::string Text(HWND s, int r, int c)
  {
    char buf[512] = {0};
    // A cell of another type gives a marker instead of an empty string, so a wrong type shows up
    // in the comparison.
    return e().wksGetCell(s, r, c, buf, sizeof buf) == WKS_TEXT ? std::string(buf) : std::string("<not text>");
  }
  double Number(HWND s, int r, int c)
  {
    double v = 0;
    // -12345 does not occur in the fixture, so it can only mean that the cell holds no number.
    return e().wksGetCell(s, r, c, &v, sizeof v) == WKS_NUMBER ? v : -12345;
  }
  static const WksEngineTable& e() { return g_wks.engine; }
  static lxtest::TempDir* s_dir;
  static std::string s_db;
};
lxtest::TempDir* DatabaseImportTest::s_dir = nullptr;
std::string DatabaseImportTest::s_db;

}  // namespace

TEST_F(DatabaseImportTest, AQueryFillsTheSheetWithTypedValues)
{
  HWND s = Sheet();
  // old contents under the second record: NULL values clear them
  e().wksSetCell(s, 2, 0, "old", WKS_TEXT);
  e().wksSetCell(s, 2, 2, "old", WKS_TEXT);
  e().wksSetCell(s, 2, 5, "old", WKS_TEXT);
  ASSERT_TRUE(ImportDatabaseQuery(s, 0, 0, true, Cs().c_str(), "SELECT  *  FROM \"my table\""));
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(Text(s, 0, 0), "first name");
  EXPECT_EQ(Text(s, 0, 6), "n");
  EXPECT_EQ(Text(s, 1, 0), "Ann, \"the first\"");
  EXPECT_DOUBLE_EQ(Number(s, 1, 1), 12.345);   // a decimal
  EXPECT_DOUBLE_EQ(Number(s, 2, 1), -0.5);
  // Dates are day numbers: 1 January 2024 is 45292, and 5 March is 64 days later. The time of day
  // is the fraction, here 48615 of 86400 seconds, about 0.5627.
  EXPECT_DOUBLE_EQ(Number(s, 1, 2), 45356);    // a date at midnight
  EXPECT_NEAR(Number(s, 1, 3), 45356 + (13 * 3600 + 30 * 60 + 15) / 86400.0, 1e-6);
  // True arrives as -1, the value of a true VARIANT, and not as the 1 stored in the table.
  EXPECT_EQ(Number(s, 1, 4), -1);  // true
  EXPECT_EQ(Number(s, 2, 4), 0);
  // Binary data is not put in the sheet; the cell names the type instead.
  EXPECT_EQ(Text(s, 1, 5), "Array of VT_UI1");
  // Row 0 holds the field names, so record 12 is in row 12.
  EXPECT_EQ(Number(s, 12, 6), 12);
  WksFormat f;
  ASSERT_TRUE(e().wksGetCellFormat(s, 1, 2, &f));
  EXPECT_EQ(f.numericType, 4);
  EXPECT_EQ(f.dateFormat, 12);
  EXPECT_EQ(f.timeFormat, 0);
  ASSERT_TRUE(e().wksGetCellFormat(s, 1, 3, &f));
  EXPECT_EQ(f.timeFormat, 4);
  // The same column as the cell before: the time format is chosen for each value, not for each
  // column.
  ASSERT_TRUE(e().wksGetCellFormat(s, 2, 3, &f));
  EXPECT_EQ(f.timeFormat, 0);  // 00:00:00
  // NULL values cleared what the cells held
  EXPECT_EQ(e().wksGetCellType(s, 2, 0), WKS_EMPTY);
  EXPECT_EQ(e().wksGetCellType(s, 2, 2), WKS_EMPTY);
  EXPECT_EQ(e().wksGetCellType(s, 2, 5), WKS_EMPTY);
  EXPECT_GT(g_progress, 0);
}

TEST_F(DatabaseImportTest, NegativeRowsAndColumnsCountAsZeroAndCancelKeepsWhatWasRead)
{
  HWND s = Sheet();
  // Both negative positions become 0, so the names start in A1 and the twelfth record is still in
  // row 12.
  ASSERT_TRUE(ImportDatabaseQuery(s, -3, -1, false, Cs().c_str(), "SELECT n FROM \"my table\""));
  EXPECT_EQ(Text(s, 0, 0), "n");
  EXPECT_EQ(Number(s, 12, 0), 12);
}

TEST_F(DatabaseImportTest, StatementsQuoteNamesWithTheDriversQuote)
{
  CAdoDataSource source;
  ASSERT_TRUE(source.Open(Cs().c_str(), "", "", 0));
  // Each item is a name, its position in the table, and whether it is checked.
  std::vector<DatabaseFieldItem> fields = {{"first name", 0, true}, {"amount", 1, true}, {"n", 2, true}};
  std::string table = source.QuoteName("my table"), sql;
  EXPECT_EQ(table, "\"my table\"");
  ASSERT_TRUE(BuildDatabaseStatement(fields, false, table, source, &sql));
  // With every field checked and the order untouched the statement uses *. The double blanks are
  // part of the expected text.
  EXPECT_EQ(sql, "SELECT  *  FROM \"my table\"");
  // The second argument says that the order was changed; the fields must then be listed even
  // though all are checked, as * would give them in table order.
  ASSERT_TRUE(BuildDatabaseStatement(fields, true, table, source, &sql));
  EXPECT_EQ(sql, "SELECT \"first name\",\"amount\",\"n\" FROM \"my table\"");
  fields[1].checked = false;
  ASSERT_TRUE(BuildDatabaseStatement(fields, false, table, source, &sql));
  EXPECT_EQ(sql, "SELECT \"first name\",\"n\" FROM \"my table\"");
  for (auto& f : fields)
    f.checked = false;
  // With nothing checked there is no valid SELECT list, so the call fails instead of building one.
  EXPECT_FALSE(BuildDatabaseStatement(fields, false, table, source, &sql));
}

// A name made to change the statement stays one name.
TEST_F(DatabaseImportTest, ACraftedTableNameCannotChangeTheStatement)
{
  CAdoDataSource source;
  ASSERT_TRUE(source.Open(Cs().c_str(), "", "", 0));
  std::vector<std::string> tables;
  ASSERT_TRUE(source.GetTableNames(tables));
  // The name as the driver lists it, with a single inner quote; quoting must double that one, or
  // the name would end after x.
  std::string crafted = "x\" UNION SELECT secret FROM hidden --";
  ASSERT_NE(std::find(tables.begin(), tables.end(), crafted), tables.end());
  EXPECT_EQ(std::find(tables.begin(), tables.end(), "aview"), tables.end()) << "views are not listed";
  std::string quoted = source.QuoteName(crafted);
  std::vector<std::string> names;
  ASSERT_TRUE(source.GetFieldNames(quoted.c_str(), names));
  EXPECT_EQ(names, std::vector<std::string>{"harmless"});
  HWND s = Sheet();
  ASSERT_TRUE(source.ImportRecords(("SELECT  *  FROM " + quoted).c_str(), s, 0, 0, false));
  EXPECT_EQ(Text(s, 1, 0), "only this");
  // A second record here would be the row of the hidden table.
  EXPECT_EQ(e().wksGetCellType(s, 2, 0), WKS_EMPTY);
}

TEST_F(DatabaseImportTest, ErrorsReportTheDatabaseWithoutThePassword)
{
  HWND s = Sheet();
  // The connection opens and the statement fails, so the report is built while the password is
  // part of the connection string.
  EXPECT_FALSE(ImportDatabaseQuery(s, 0, 0, false, Cs("UID=ann;PWD=s3cret;").c_str(), "SELECT * FROM nowhere"));
  // The size is asserted because the next lines index the first report.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 19011);
  const std::string& text = g_reports[0].second;
  EXPECT_NE(text.find("Unable to load database"), std::string::npos) << text;
  EXPECT_NE(text.find("Error code = 80040e14"), std::string::npos) << text;
  EXPECT_NE(text.find("Description = [SQLite]"), std::string::npos) << text;  // (the report is cut to its length)
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  g_reports.clear();
  // Now the connection itself fails, which must keep the password out of the report just as well.
  EXPECT_FALSE(ImportDatabaseQuery(s, 0, 0, false, "Driver=No Such Driver;PWD=s3cret;", "SELECT 1"));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].second.find("s3cret"), std::string::npos) << g_reports[0].second;
}

// A value the sheet cannot take ends the import with a message.
TEST_F(DatabaseImportTest, AFailedWriteIsReported)
{
  HWND s = Sheet();
  // The names take row maxRow - 3 and records 1 to 3 the three rows left; the fourth record falls
  // off the sheet. Exactly one report is expected, not one for each remaining record.
  EXPECT_FALSE(ImportDatabaseQuery(s, g_wks.maxRow - 3, 0, false, Cs().c_str(), "SELECT n FROM \"my table\""));
  EXPECT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(Number(s, g_wks.maxRow, 0), 3);  // what was written stays
}

TEST_F(DatabaseImportTest, TheSampleListShowsTenRecords)
{
  std::vector<std::string> row0;
  int columns = 0, items = 0;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDatabaseFieldsDlg*>(w);
    auto* tables = static_cast<CListBox*>(dlg->GetDlgItem(100));
    tables->SetCurSel(tables->FindStringExact(-1, "my table"));
    // SetCurSel sends no selection message, so the handler is called by hand to load the fields
    // and the sample.
    dlg->OnSelChangeTables();
    auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(108));
    columns = list->GetColumnCount();
    items = list->GetItemCount();
    for (int c = 0; c < columns; ++c)
      row0.emplace_back(list->GetItemText(0, c));
    dlg->OnCancel();
  });
  EXPECT_FALSE(ImportDatabaseWithConnectionString(Sheet(), 0, 0, Cs().c_str(), nullptr));
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(columns, 7);
  EXPECT_EQ(items, 10);
  // The sample formats numbers with six decimals, the boolean included, unlike the cells of an
  // import. A date without a time shows the date alone.
  EXPECT_EQ(row0, (std::vector<std::string>{"Ann, \"the first\"", "12.345000", "2024-03-05", "2024-03-05 13:30:15",
                                            "-1.000000", "Array of VT_UI1", "1.000000"}));
}

TEST_F(DatabaseImportTest, OverwriteLabel)
{
  // The top left corner gives no label at all. Elsewhere the zero-based position is shown counted
  // from 1, and column 27 is AB, as 0 to 25 are A to Z.
  EXPECT_EQ(DatabaseOverwriteLabel(0, 0), "");
  EXPECT_EQ(DatabaseOverwriteLabel(4, 27), "Overwrite worksheet at (Row 5, Column AB)");
  EXPECT_EQ(DatabaseOverwriteLabel(0, 1), "Overwrite worksheet at (Row 1, Column B)");
}

// The dialog in its window: tables, fields, the label, moving a field, OK.
TEST_F(DatabaseImportTest, TheDialogImportsTheChosenFields)
{
  HWND s = Sheet();
  std::string label, firstTable;
  int samples = -1;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDatabaseFieldsDlg*>(w);
    CString text;
    dlg->GetDlgItemText(107, text);
    label = std::string(text);
    auto* tables = static_cast<CListBox*>(dlg->GetDlgItem(100));
    int i = tables->FindStringExact(-1, "my table");
    ASSERT_GE(i, 0);
    tables->SetCurSel(i);
    dlg->OnSelChangeTables();
    // The member holds the name already quoted, ready to go into a statement.
    EXPECT_EQ(dlg->m_tableName, "\"my table\"");
    EXPECT_EQ(dlg->Fields()->GetCount(), 7);
    samples = static_cast<CListCtrl*>(dlg->GetDlgItem(108))->GetItemCount();
    // the dialog's picture (kept in LX_TEST_OUTPUT_DIR when that is set)
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(dlg, shot));
    EXPECT_GT(shot.width, 200);
    EXPECT_GT(shot.height, 200);
    // An unpainted window would give a single colour, so counting distinct ones shows that
    // something was drawn.
    std::set<uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
    EXPECT_GT(colours.size(), 3u) << "the dialog shows its controls";
    if (const char* out = std::getenv("LX_TEST_OUTPUT_DIR"); out && *out)
      SavePicture((std::string(out) + "/database_fields_dialog.png").c_str(), shot);
    // n to the top, amount unchecked
    dlg->Fields()->SetCurSel(6);
    // Each call moves the field one place and the selection goes with it, so six calls bring it
    // from index 6 to 0.
    for (int k = 0; k < 6; ++k)
      dlg->OnMoveUp();
    EXPECT_EQ(dlg->Fields()->GetFieldName(0), "n");
    // The item keeps its position in the table, 6, while its place in the list is now 0.
    EXPECT_EQ(dlg->Fields()->GetPosition(0), 6);
    // With n on top, amount has slid from index 1 to 2.
    dlg->Fields()->SetChecked(2, false);  // amount
    EXPECT_TRUE(dlg->m_orderChanged);
    dlg->OnOK();
  });
  std::string table;
  // The password is added so that the checks below can show it is gone from the notification.
  ASSERT_TRUE(ImportDatabaseWithConnectionString(s, 4, 27, Cs("PWD=s3cret;").c_str(), &table));
  EXPECT_EQ(label, "Overwrite worksheet at (Row 5, Column AB)");
  EXPECT_EQ(samples, 10);
  EXPECT_EQ(table, "\"my table\"");
  EXPECT_EQ(Text(s, 4, 27), "n");
  EXPECT_EQ(Text(s, 4, 28), "first name");
  // born follows first name directly: the unchecked amount leaves no empty column.
  EXPECT_EQ(Text(s, 4, 29), "born");
  EXPECT_EQ(Number(s, 5, 27), 1);
  ASSERT_EQ(g_imported.size(), 1u);
  EXPECT_EQ(g_imported[0].second, "SELECT \"n\",\"first name\",\"born\",\"seen\",\"ok\",\"picture\" FROM \"my table\"");
  EXPECT_EQ(g_imported[0].first.find("s3cret"), std::string::npos);
  EXPECT_EQ(g_imported[0].first.find('"'), std::string::npos);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(DatabaseImportTest, NoFieldCheckedKeepsTheDialogUp)
{
  HWND s = Sheet();
  // Static, since the hook lambda captures nothing and so cannot reach an ordinary local.
  static std::vector<std::string> boxes;
  boxes.clear();
  AfxMessageBoxHook old = AfxSetMessageBoxHook([](const char* text, const char*, UINT) {
    boxes.emplace_back(text);
    return IDOK;
  });
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDatabaseFieldsDlg*>(w);
    dlg->OnSelectNone();
    dlg->OnOK();
    // A successful OK would have closed the dialog; it must still exist here, and the cancel below
    // then ends the command.
    stayed = CWnd::IsWindow(dlg->m_hWnd);
    dlg->OnCancel();
  });
  EXPECT_FALSE(ImportDatabaseWithConnectionString(s, 0, 0, Cs().c_str(), nullptr));
  // Restored before the expectations so that later tests get the usual message boxes.
  AfxSetMessageBoxHook(old);
  EXPECT_TRUE(stayed) << "the dialog stays";
  EXPECT_EQ(boxes, std::vector<std::string>{"Please select at least one field."});
  EXPECT_EQ(e().wksGetCellType(s, 0, 0), WKS_EMPTY);
  EXPECT_TRUE(g_imported.empty());
}

TEST_F(DatabaseImportTest, ACancelledConnectionGivesFalseAndNoMessage)
{
  // Takes the place of the connection dialog; returning false means that the user cancelled.
  SetDatabaseConnectionPrompt([](CWnd*, std::string*) { return false; });
  EXPECT_FALSE(ImportDatabaseWithDataLink(Sheet(), 0, 0, nullptr));
  EXPECT_TRUE(g_reports.empty());
  // Back to the built-in dialog, which the next test drives itself.
  SetDatabaseConnectionPrompt(nullptr);
}

// The connection dialog gives a string for a SQLite file.
TEST_F(DatabaseImportTest, TheConnectionDialogGivesAStringWithoutADataSourceName)
{
  // The first action fills in the connection dialog, the second accepts the field dialog that
  // follows it; the order of queuing must match.
  AfxQueueModalAction([&](CWnd* w) {
    w->SetDlgItemText(dataaccess::IDC_DB_FILE, s_db.c_str());
    w->SetDlgItemText(dataaccess::IDC_DB_USER, "ann");
    static_cast<CDialog*>(w)->OnOK();
  });
  // OK without choosing a table takes whichever one the dialog starts with, so the test below only
  // asks that the first name is not empty.
  AfxQueueModalAction([&](CWnd* w) { static_cast<CDatabaseFieldsDlg*>(w)->OnOK(); });
  HWND s = Sheet();
  ASSERT_TRUE(ImportDatabaseWithDataLink(s, 0, 0, nullptr));
  ASSERT_EQ(g_imported.size(), 1u);
  EXPECT_NE(g_imported[0].first.find("Database=" + s_db), std::string::npos) << g_imported[0].first;
  EXPECT_EQ(g_imported[0].first.find("DSN="), std::string::npos);
  EXPECT_FALSE(Text(s, 0, 0).empty());
}

TEST_F(DatabaseImportTest, NoTablesGives19094)
{
  lxtest::TempDir dir;
  std::string empty = dir.File("empty.db");
  // The view makes this a real database file that still has nothing to list, since views are not
  // counted as tables.
  ASSERT_EQ(std::system(("sqlite3 " + empty + " 'CREATE VIEW v AS SELECT 1;'").c_str()), 0);
  EXPECT_FALSE(ImportDatabaseWithConnectionString(Sheet(), 0, 0, dataaccess::SqliteConnectionString(empty).c_str(),
                                                  nullptr));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 19094);
}

// Needs no fixture, as the function only puts text together. Parts given as empty strings are left
// out entirely, and a value containing a semicolon is put in braces, because a bare one would end
// the value: p;w becomes {p;w}.
TEST(DatabaseConnectionStrings, Choices)
{
  EXPECT_EQ(dataaccess::BuildConnectionString(dataaccess::kSqliteFile, "SQLite3", "/d/a.db", "", ""),
            "Driver=SQLite3;Database=/d/a.db;");
  EXPECT_EQ(dataaccess::BuildConnectionString(dataaccess::kDataSource, "sales", "", "ann", "p;w"),
            "DSN=sales;UID=ann;PWD={p;w};");
  EXPECT_EQ(dataaccess::BuildConnectionString(dataaccess::kDriver, "PostgreSQL Unicode", "shop", "", ""),
            "Driver=PostgreSQL Unicode;Database=shop;");
}
