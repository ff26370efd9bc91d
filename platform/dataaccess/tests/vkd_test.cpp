// The data-access library as the program loads it: its entry, its data
// sources over a SQLite file made from the sample table of states, one
// statement per call on a read-only connection, quoted names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dataaccess/VkdInterface.h"
#include "testsupport/TempDir.h"

namespace {

// Builds the database with the fixture script in the test's own directory and hands back its path.
// The check is EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string StatesDatabase(const lxtest::TempDir& dir)
{
  std::string db = dir.File("states.db");
  EXPECT_EQ(std::system((LX_SOURCE_DIR "/platform/dataaccess/tests/fixtures/make_states_db.sh " + db + " " LX_SOURCE_DIR).c_str()), 0);
  return db;
}

// Counts through the sqlite3 command-line tool instead of the library, so the answer does not
// depend on the code being tested. It is -1 when the tool cannot be started or prints no number,
// which no real count can equal.
int SqliteCount(const std::string& db, const char* table)
{
  std::string cmd = "sqlite3 " + db + " 'SELECT COUNT(*) FROM " + table + "'";
  FILE* p = popen(cmd.c_str(), "r");
  int n = -1;
  if (p) {
    if (std::fscanf(p, "%d", &n) != 1)
      n = -1;
    pclose(p);
  }
  return n;
}

// Loads the library afresh for each test and reaches it only through the function table that
// VKD_INFO fills. gtest makes a new fixture object per test, so session, directory and database
// are not shared between tests.
class Vkd : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // RTLD_NOW resolves the symbols while loading, so an unresolved function shows up here with
    // the dlerror text and not in the middle of a test.
    module = dlopen(LX_VKDA_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto info = reinterpret_cast<VkdInfoFn>(dlsym(module, "VKD_INFO"));
    ASSERT_NE(info, nullptr);
    // Version 2 is asked for first and must be refused; only version 3 fills the table.
    DataAccessInfo old{2, 0};
    EXPECT_FALSE(info(&old, &fns));
    DataAccessInfo v3{3, 0};
    ASSERT_TRUE(info(&v3, &fns));
    // OpenSession answers null unless the version in this struct is 3, so the defaults of
    // DataAccessStart have to carry that number.
    DataAccessStart start;
    session = fns.open(&start);
    ASSERT_NE(session, nullptr);
    db = StatesDatabase(dir);
  }
  // Runs even when SetUp stopped at a failed ASSERT, hence the null checks. The session goes
  // first: fns.close points into the module, and calling it after dlclose would jump into unloaded
  // code.
  void TearDown() override
  {
    if (session)
      fns.close(session);
    if (module)
      dlclose(module);
  }
  bool Open(int32_t* c, int32_t* d) { return fns.openDataSource(nullptr, session, c, d, db.c_str()) == 1; }
  // The reason of the last failed call, cut to 511 characters. A later success does not clear it,
  // so it says something only right after a failure.
  std::string Error()
  {
    char text[512] = "";
    fns.lastError(session, text, sizeof text);
    return text;
  }
  lxtest::TempDir dir;
  void* module = nullptr;
  DataAccessFns fns{};
  void* session = nullptr;
  std::string db;
};

// Serves both listTables and listFields; the context must be a vector of strings. The name is
// copied because the pointer is only lent for the call.
void AddName(const char* name, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); }

struct Rows {
  std::vector<std::vector<DataAccessField>> rows;
};
// Copies the row's fields out, since they lie in a batch that the library frees once its rows are
// handed over. Answering 1 asks for the next row.
int KeepRow(const DataAccessField* fields, void* context, int count)
{
  static_cast<Rows*>(context)->rows.emplace_back(fields, fields + count);
  return 1;
}
// Keeps the first field of a record when it has a value: status is 0 for NULL, and such a record
// is passed over without ending the read. The text lives only during the callback, so it is copied
// into a string.
int KeepRecord(const DataAccessRecord* r, void* context, void*)
{
  if (r->status == 1)
    static_cast<std::vector<std::string>*>(context)->push_back(r->text);
  return 1;
}

TEST_F(Vkd, TablesAndFieldsOfTheSourceAndItsRows)
{
  int32_t c = 0, d = 0;
  ASSERT_TRUE(Open(&c, &d)) << Error();
  EXPECT_NE(c, 0);
  std::vector<std::string> tables;
  ASSERT_EQ(fns.listTables(session, c, d, &AddName, &tables), 1);
  // The names come in whatever order the driver lists them, so they are sorted before the
  // comparison.
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"MSysObjects", "one", "us_states", "we]ird"}));
  // Table names are compared without regard to case.
  EXPECT_EQ(fns.tableExists(session, c, d, "US_STATES"), 1);
  EXPECT_EQ(fns.tableExists(session, c, d, "nothing"), 0);
  EXPECT_EQ(fns.tableUsable(session, c, d, "we]ird"), 1);
  int n = 0;
  ASSERT_EQ(fns.tableInfo(session, c, d, "us_states", kDataInfoRecordCount, 0, &n, nullptr, 0), 1);
  EXPECT_EQ(n, 49);
  ASSERT_EQ(fns.tableInfo(session, c, d, "us_states", kDataInfoFieldCount, 0, &n, nullptr, 0), 1);
  EXPECT_EQ(n, 6);
  char name[128] = "";
  // Field indexes start at 0, so 2 is the third column, the same one whose number is checked as
  // rows[0][2] further down.
  ASSERT_EQ(fns.tableInfo(session, c, d, "us_states", kDataInfoFieldName, 2, &n, name, sizeof name), 1);
  EXPECT_STREQ(name, "Area (sq km)");
  std::vector<std::string> fields;
  ASSERT_EQ(fns.listFields(session, c, d, "we]ird", &AddName, &fields), 1);
  EXPECT_EQ(fields, (std::vector<std::string>{"odd \"name\"", "n"}));
  // a name with the quote and a bracket stays one name
  char quoted[128] = "";
  // The ten characters we]ird "x" become fourteen: the two inner quotes are doubled and one is put
  // at each end. The bracket is left as it is.
  ASSERT_GT(fns.quoteName(session, c, d, "we]ird \"x\"", quoted, sizeof quoted), 0);
  EXPECT_STREQ(quoted, "\"we]ird \"\"x\"\"\"");
  ASSERT_GT(fns.quoteName(session, c, d, "we]ird", quoted, sizeof quoted), 0);
  Rows rows;
  ASSERT_EQ(fns.readDataTable(session, c, d, (std::string("SELECT * FROM ") + quoted).c_str(), &KeepRow, &rows), 1)
      << Error();
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[0][0].type, kDataFieldText);
  EXPECT_STREQ(rows.rows[0][0].text, "x");
  EXPECT_EQ(rows.rows[1][0].type, 0);  // NULL: an empty field
  EXPECT_EQ(rows.rows[1][1].type, kDataFieldNumber);
  EXPECT_EQ(rows.rows[1][1].number, 2);
  Rows states;
  ASSERT_EQ(fns.readDataTable(session, c, d, "SELECT * FROM \"us_states\"", &KeepRow, &states), 1);
  ASSERT_EQ(states.rows.size(), 49u);
  EXPECT_STREQ(states.rows[0][0].text, "AL");
  EXPECT_EQ(states.rows[0][2].number, 135998);
  EXPECT_EQ(fns.closeDataSource(session, &c, &d), 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 0);
  // Closing set both ids to 0, which stands for no data source, so the call finds nothing and
  // answers 0.
  EXPECT_EQ(fns.tableExists(session, c, d, "us_states"), 0);
}

TEST_F(Vkd, OneStatementPerCallOnAConnectionThatWritesNothing)
{
  int32_t c = 0, d = 0;
  ASSERT_TRUE(Open(&c, &d));
  std::vector<std::string> pids;
  ASSERT_EQ(fns.queryRecords(session, c, d, "SELECT PID FROM us_states WHERE [Area (sq km)] > 300000", 1, &KeepRecord,
                             &pids, nullptr),
            1)
      << Error();
  EXPECT_EQ(pids, (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  int n = 0;
  EXPECT_EQ(fns.tableInfo(session, c, d, "SELECT PID FROM us_states WHERE Rings > 1", kDataInfoCheckStatement, 0, &n,
                          nullptr, 0),
            1);
  // The entries fail at different stages: the first two hold a second statement, the third does
  // not start as a query, the WITH one passes both text checks and is left to the read-only
  // connection, and the fifth names a table that is not there.
  const char* refused[] = {
      "SELECT PID FROM us_states WHERE 1; DROP TABLE us_states",
      "SELECT PID FROM us_states WHERE Name = 'x'; DELETE FROM us_states",
      "DELETE FROM us_states",
      "WITH t AS (SELECT 1) DELETE FROM us_states",  // one statement, but a write
      "SELECT PID FROM nowhere",
      "SELECT PID FROM us_states WHERE Name = 'open",
  };
  for (const char* sql : refused) {
    pids.clear();
    EXPECT_EQ(fns.queryRecords(session, c, d, sql, 1, &KeepRecord, &pids, nullptr), 0) << sql;
    EXPECT_FALSE(Error().empty()) << sql;
  }
  // Entry 0 is turned down by the text checks, while entry 4 passes them and fails only when the
  // driver prepares it.
  EXPECT_EQ(fns.tableInfo(session, c, d, refused[0], kDataInfoCheckStatement, 0, &n, nullptr, 0), 0);
  EXPECT_EQ(fns.tableInfo(session, c, d, refused[4], kDataInfoCheckStatement, 0, &n, nullptr, 0), 0);
  // a semicolon inside a text or a name is part of it
  pids.clear();
  // The closing semicolon is accepted too, as nothing follows it.
  EXPECT_EQ(fns.queryRecords(session, c, d, "SELECT PID FROM us_states WHERE Name = 'a;b' OR PID = 'TX';", 1,
                             &KeepRecord, &pids, nullptr),
            1);
  EXPECT_EQ(pids, std::vector<std::string>{"TX"});
  fns.closeDataSource(session, &c, &d);
  // Counted after the source is closed and from outside the library: the DROP and DELETE texts
  // above must have left all 49 rows.
  EXPECT_EQ(SqliteCount(db, "us_states"), 49);
}

struct Browsed {
  std::vector<std::string> lines;
  int width = 0;
};
// Each call replaces the lines, so they show the latest record only. Name width and field count
// are neighbouring ints, and swapping them would still compile.
int KeepBrowsed(const DataAccessField* f, void* context, int nameWidth, int count)
{
  auto* b = static_cast<Browsed*>(context);
  b->lines.clear();
  for (int i = 0; i < count; ++i)
    b->lines.push_back(f[i].text);
  b->width = nameWidth;
  return 1;
}

TEST_F(Vkd, BrowsingGoesToARecordAndBack)
{
  int32_t c = 0, d = 0;
  ASSERT_TRUE(Open(&c, &d));
  // The library writes up to fieldCount entries here, so the size must not be below the 6 passed
  // in each call.
  std::vector<DataAccessField> buffer(6);
  void* state = nullptr;
  Browsed b;
  ASSERT_EQ(fns.browseRecords(session, c, d, "us_states", kDataBrowseOpen, 0, 6, &state, buffer.data(), &KeepBrowsed,
                              &b),
            1);
  ASSERT_EQ(b.lines.size(), 6u);
  EXPECT_EQ(b.lines[0], "PID\tAL");
  // The width is that of the longest field name, here 18 characters, not of the values.
  EXPECT_EQ(b.width, static_cast<int>(std::string("Centroid longitude").size()));
  // Records count from 0, so 48 is the last of the 49 and 49, tried below, lies past the end.
  ASSERT_EQ(fns.browseRecords(session, c, d, "us_states", kDataBrowseGoTo, 48, 6, &state, buffer.data(), &KeepBrowsed,
                              &b),
            1);
  EXPECT_EQ(b.lines[0], "PID\tWY");
  // A step back from 48 to 1, which makes the library run its query again and move forward once.
  ASSERT_EQ(fns.browseRecords(session, c, d, "us_states", kDataBrowseGoTo, 1, 6, &state, buffer.data(), &KeepBrowsed,
                              &b),
            1);
  EXPECT_EQ(b.lines[0], "PID\tAZ");
  EXPECT_EQ(fns.browseRecords(session, c, d, "us_states", kDataBrowseGoTo, 49, 6, &state, buffer.data(), &KeepBrowsed,
                              &b),
            0);
  EXPECT_EQ(fns.browseRecords(session, c, d, "us_states", kDataBrowseClose, 0, 6, &state, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(state, nullptr);
}

TEST_F(Vkd, FilesThatAreNoDatabaseAreRefusedWithAReason)
{
  // Starting from 5 shows that a failed open resets the ids to 0.
  int32_t c = 5, d = 5;
  EXPECT_EQ(fns.openDataSource(nullptr, session, &c, &d, dir.File("missing.db").c_str()), 0);
  EXPECT_EQ(c, 0);
  EXPECT_NE(Error().find("does not exist"), std::string::npos) << Error();
  std::string text = dir.File("text.db");
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the open. Its 15 bytes are fewer than the 16 of a SQLite header.
  std::ofstream(text) << "not a database\n";
  EXPECT_EQ(fns.openDataSource(nullptr, session, &c, &d, text.c_str()), 0);
  EXPECT_NE(Error().find("not a database"), std::string::npos) << Error();
  // a wrong password is not repeated in the reason
  EXPECT_EQ(fns.openDataSource(nullptr, session, &c, &d, "Driver={No Such Driver};Server=x;PWD=secret;"), 0);
  EXPECT_EQ(Error().find("secret"), std::string::npos) << Error();
}

// A database server named by LX_TEST_PGSQL (an ODBC connection string,
// e.g. "Driver=PostgreSQL Unicode;Server=localhost;Database=test;UID=...;PWD=...").
TEST_F(Vkd, APostgresqlServerWhenOneIsGiven)
{
  const char* server = std::getenv("LX_TEST_PGSQL");
  // An empty variable counts as unset.
  if (!server || !*server)
    GTEST_SKIP() << "LX_TEST_PGSQL names no PostgreSQL server: skipped";
  int32_t c = 0, d = 0;
  ASSERT_EQ(fns.openDataSource(nullptr, session, &c, &d, server), 1) << Error();
  std::vector<std::string> tables;
  EXPECT_EQ(fns.listTables(session, c, d, &AddName, &tables), 1);
  std::vector<std::string> one;
  EXPECT_EQ(fns.queryRecords(session, c, d, "SELECT 'CA'", 1, &KeepRecord, &one, nullptr), 1) << Error();
  EXPECT_EQ(one, std::vector<std::string>{"CA"});
  // Refused by the library's own text check, before anything goes to the server.
  EXPECT_EQ(fns.queryRecords(session, c, d, "SELECT 1; SELECT 2", 1, &KeepRecord, &one, nullptr), 0);
  EXPECT_EQ(fns.closeDataSource(session, &c, &d), 1);
}

}  // namespace

namespace {

// The default stopAt of -1 is never reached, because seen is at least 1 when the two are compared.
struct Counted {
  int seen = 0, stopAt = -1;
  bool inOrder = true;
};
// Row k must be the number k and the text "r" followed by k; the first call, with seen at 0,
// expects 1 and "r1". The row is counted before the stop test, so stopAt 1 ends the read after one
// row.
int CountRow(const DataAccessField* fields, void* context, int count)
{
  auto* c = static_cast<Counted*>(context);
  if (count != 2 || fields[0].type != kDataFieldNumber || fields[0].number != c->seen + 1 ||
      fields[1].type != kDataFieldText || std::string(fields[1].text) != "r" + std::to_string(c->seen + 1))
    c->inOrder = false;
  ++c->seen;
  return c->seen == c->stopAt ? 0 : 1;
}

}  // namespace

TEST_F(Vkd, ManyRowsComeInOrderAndACallbackCanStopThem)
{
  // more rows than one batch of the reading thread, and a partial last one
  const std::string big = dir.File("rows.db");
  // With batches of 4096 rows, 10001 rows make two full batches and one of 1809.
  ASSERT_EQ(std::system(("sqlite3 " + big +
                         " \"CREATE TABLE t (i INTEGER, s TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1"
                         " FROM n WHERE i < 10001) INSERT INTO t SELECT i, 'r' || i FROM n;\"")
                            .c_str()),
            0);
  int32_t c = 0, d = 0;
  ASSERT_EQ(fns.openDataSource(nullptr, session, &c, &d, big.c_str()), 1) << Error();
  Counted all;
  ASSERT_EQ(fns.readDataTable(session, c, d, "SELECT * FROM t", &CountRow, &all), 1) << Error();
  EXPECT_EQ(all.seen, 10001);
  EXPECT_TRUE(all.inOrder);
  // a callback that answers 0 gets no further row, and the read still succeeds
  for (int stop : {1, 4096, 4097, 9000}) {
    // The stops fall on the first row, on the last row of the first batch, on the first row of the
    // second batch, and inside the third.
    Counted part;
    part.stopAt = stop;
    ASSERT_EQ(fns.readDataTable(session, c, d, "SELECT * FROM t", &CountRow, &part), 1) << stop;
    EXPECT_EQ(part.seen, stop);
    EXPECT_TRUE(part.inOrder);
  }
  // a statement that fails while its rows are read reports through the library
  Counted none;
  // The smallest 64-bit integer has no positive counterpart, so SQLite's abs raises an overflow
  // error when the row is computed.
  EXPECT_EQ(fns.readDataTable(session, c, d, "SELECT abs(-9223372036854775807 - 1) FROM t", &CountRow, &none), 0);
  EXPECT_FALSE(Error().empty());
  // the table is read after another statement on the first connection, too
  int n = 0;
  ASSERT_EQ(fns.tableInfo(session, c, d, "t", kDataInfoRecordCount, 0, &n, nullptr, 0), 1);
  EXPECT_EQ(n, 10001);
  EXPECT_EQ(fns.closeDataSource(session, &c, &d), 1);
}
