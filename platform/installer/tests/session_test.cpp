// The installer session: the package database, queries taken apart safely,
// properties and folders through the installer calls, messages of quiet
// runs, and the launchers' Exec quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/DesktopEntry.h"
#include "installer/Msi.h"

namespace {

// Several tests lean on the oddities here: CRLF and bare LF line ends, a blank line between
// tables, DOCS listed before its parent INSTALLDIR, and the it's row one field short. A tidied
// package would still parse but would no longer cover those cases.
const char kPackage[] =
    "# a small package\r\n"
    "[Property]\r\n"
    "Property\tValue\r\n"
    "ProductName\tLoxmere\r\n"
    "Quote\tit's\\tdone\r\n"
    "\r\n"
    "[Directory]\n"
    "Directory\tDirectory_Parent\tDefaultDir\n"
    "DOCS\tINSTALLDIR\tdoc\n"
    "INSTALLDIR\tTARGETDIR\tlib/loxmere\n"
    "SAME\tTARGETDIR\t.\n"
    "[Shortcut]\n"
    "Shortcut\tDirectory_\tName\n"
    "loxmere\tProgramMenuFolder\tLoxmere\n"
    "it's\tDesktopFolder\n"
    "[Registry]\n"
    "Registry\tRoot\tKey\n"
    "LocalMachineBaseKey\t2\tSoftware\\Veltmark\\Loxmere\\7\n";

// Every test starts from a parsed package with resolved folders. The order in SetUp matters:
// TARGETDIR is the root that the Directory rows hang from, so it is set before ResolveDirectories
// runs.
struct SessionTest : ::testing::Test {
  void SetUp() override
  {
    std::string error;
    ASSERT_TRUE(session.Database().Parse(kPackage, &error)) << error;
    session.ApplyPropertyTable();
    session.SetProperty("TARGETDIR", "/opt/lx");
    ASSERT_TRUE(session.ResolveDirectories(&error)) << error;
    db = MsiGetActiveDatabase(session.Handle());
    ASSERT_NE(db, 0u);
  }
  // TearDown runs before the members are destroyed, so the database handle is given back while its
  // session still exists.
  void TearDown() override { MsiCloseHandle(db); }
  // The first value of a query through the calls, or the failing result.
  std::string Select(const std::string& query, UINT* result)
  {
    // Both handles start at 0, so the closes at the end have a defined value to pass even when the
    // execute or the fetch fails.
    MSIHANDLE view = 0, record = 0;
    *result = MsiDatabaseOpenViewA(db, query.c_str(), &view);
    // A query that cannot be opened leaves no view to execute or close.
    if (*result)
      return "";
    *result = MsiViewExecute(view, 0);
    std::string out;
    if (!*result)
      *result = MsiViewFetch(view, &record);
    // Each step runs only while the result is still 0, so the caller sees the code of the first
    // step that failed.
    if (!*result) {
      char text[256];
      DWORD size = sizeof text;
      *result = MsiRecordGetStringA(record, 1, text, &size);
      out = text;
    }
    MsiCloseHandle(record);
    MsiCloseHandle(view);
    return out;
  }
  lxinst::Session session;
  MSIHANDLE db = 0;
};

}  // namespace

TEST_F(SessionTest, TablesRowsAndEscapes)
{
  const lxinst::Table* shortcut = session.Database().Find("Shortcut");
  ASSERT_NE(shortcut, nullptr);
  ASSERT_EQ(shortcut->rows.size(), 2u);
  EXPECT_EQ(shortcut->rows[1][2], "");  // a short row gets empty fields
  // The literal's double backslash puts a backslash and a t into the package text, and the parser
  // makes a real tab of them.
  EXPECT_EQ(session.Database().Find("Property")->rows[1][1], "it's\tdone");
  // A backslash before other characters stays as it is, so the \V, \L and \7 of a registry key
  // need no escaping.
  EXPECT_EQ(session.Database().Find("Registry")->rows[0][2], "Software\\Veltmark\\Loxmere\\7");

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"row\tbefore\n", "line 1: row outside a table"},
      {"[A]\nx\n1\t2\n", "line 3: more fields than columns"},
      {"[A b]\n", "line 1: bad table name"},
      {"[A]\nx\n[A]\nx\n", "line 3: table A given twice"},
  };
  for (const auto& c : bad) {
    // A fresh database for each case shows that a failed parse leaves no tables behind, even in
    // the last case, where the first table A was complete before the error.
    lxinst::PackageDatabase other;
    std::string error;
    EXPECT_FALSE(other.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(other.Tables().empty());
  }
}

TEST_F(SessionTest, QueriesAreTakenApartNeverPasted)
{
  // A doubled quote inside a quoted value stands for one quote, so 'it''s' finds the row it's. A
  // result of 0 means that a row was fetched and its first field read.
  const struct {
    const char* query;
    UINT result;
    const char* value;
  } cases[] = {
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='loxmere'", 0, "ProgramMenuFolder"},
      {"select `Directory_` from `Shortcut` where `Shortcut`='loxmere'", 0, "ProgramMenuFolder"},
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='it''s'", 0, "DesktopFolder"},
      {"SELECT `Key` FROM `Registry`", 0, "Software\\Veltmark\\Loxmere\\7"},
      // the classic attempt is one value that no row has
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='x'' OR ''a''=''a'", MSI_ERROR_NO_MORE_ITEMS, ""},
      // and pasted in unquoted it is no statement at all
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='x' OR 'a'='a'", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='x'; DROP `Shortcut`", MSI_ERROR_BAD_QUERY_SYNTAX,
       ""},
      {"SELECT Directory_ FROM Shortcut", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Dir`ectory_` FROM `Shortcut`", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Other`.`Shortcut`='x'", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Directory_` FROM `Shortcut` WHERE `Shortcut`.`Shortcut`='open", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Nothing` FROM `Shortcut`", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
      {"SELECT `Directory_` FROM `Missing`", MSI_ERROR_BAD_QUERY_SYNTAX, ""},
  };
  for (const auto& c : cases) {
    UINT result = 99;
    // Select has to be called first, because it fills the result that the next check reads.
    EXPECT_EQ(Select(c.query, &result), c.value) << c.query;
    EXPECT_EQ(result, c.result) << c.query;
  }
}

TEST_F(SessionTest, PropertiesAndTargetPathsThroughTheCalls)
{
  const MSIHANDLE h = session.Handle();
  char text[256];
  DWORD size = sizeof text;
  ASSERT_EQ(MsiGetPropertyA(h, "ProductName", text, &size), 0u);
  EXPECT_STREQ(text, "Loxmere");
  // The size goes in as the buffer's capacity and comes back as the length without the terminator,
  // 7 for Loxmere. It is therefore set again before each call that depends on it.
  EXPECT_EQ(size, 7u);

  // 255 characters fit the 256 of a custom action; 256 do not
  ASSERT_EQ(MsiSetPropertyA(h, "Long", std::string(255, 'a').c_str()), 0u);
  size = sizeof text;
  EXPECT_EQ(MsiGetPropertyA(h, "Long", text, &size), 0u);
  ASSERT_EQ(MsiSetPropertyA(h, "Long", std::string(256, 'a').c_str()), 0u);
  size = sizeof text;
  EXPECT_EQ(MsiGetPropertyA(h, "Long", text, &size), MSI_ERROR_MORE_DATA);
  // On overflow the size reports the whole value's length, again without the terminator: a buffer
  // for these 256 characters needs 257.
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(std::string(text).size(), 255u);  // as much as fits, ended

  size = sizeof text;
  ASSERT_EQ(MsiGetTargetPathA(h, "DOCS", text, &size), 0u);
  // DOCS is doc under INSTALLDIR, which is lib/loxmere under TARGETDIR, /opt/lx. The parts are
  // joined from the root down, and the path ends in a slash.
  EXPECT_STREQ(text, "/opt/lx/lib/loxmere/doc/");  // rows in any order
  size = sizeof text;
  ASSERT_EQ(MsiGetTargetPathA(h, "SAME", text, &size), 0u);
  // A folder of . adds nothing to its parent's path.
  EXPECT_STREQ(text, "/opt/lx/");
  size = sizeof text;
  EXPECT_EQ(MsiGetTargetPathA(h, "NOWHERE", text, &size), MSI_ERROR_DIRECTORY);
  // Resolving also stores each folder's path as a property of the same name, which is how Format
  // can fill in [INSTALLDIR].
  EXPECT_EQ(session.GetProperty("INSTALLDIR"), "/opt/lx/lib/loxmere/");
  // A doubled opening bracket gives one literal bracket, so [[x] becomes [x] and is not looked up
  // as a property.
  EXPECT_EQ(session.Format("[INSTALLDIR]loxmere [[x] [ProductName]"), "/opt/lx/lib/loxmere/loxmere [x] Loxmere");

  // handles of the wrong kind
  EXPECT_EQ(MsiGetPropertyA(db, "ProductName", text, &size), MSI_ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsiGetActiveDatabase(db), 0u);
  EXPECT_EQ(MsiCloseHandle(h), MSI_ERROR_INVALID_HANDLE);  // the session is the driver's
  EXPECT_EQ(MsiCloseHandle(123456), MSI_ERROR_INVALID_HANDLE);
}

TEST_F(SessionTest, FoldersThatLeaveTheirParentAreRefused)
{
  // A session of its own, since the fixture's folders are already resolved. From /opt/lx the entry
  // ../etc would lead to /opt/etc, outside the parent.
  lxinst::Session other;
  std::string error;
  ASSERT_TRUE(other.Database().Parse("[Directory]\nDirectory\tDirectory_Parent\tDefaultDir\nUP\tTARGETDIR\t../etc\n",
                                     &error));
  other.SetProperty("TARGETDIR", "/opt/lx");
  EXPECT_FALSE(other.ResolveDirectories(&error));
  EXPECT_EQ(error, "folder UP leaves its parent");
}

TEST_F(SessionTest, QuietRunsNeverWaitOnABox)
{
  int shown = 0;
  // The handler holds a reference to shown, which ends with the test body, so no message may go
  // through the session after that.
  session.SetBoxHandler([&](const std::string&, const std::string&) { ++shown; });
  session.SetQuiet(true);
  EXPECT_EQ(MsiSessionMessageA(session.Handle(), "VKRemovePSAPI", "text"), 0u);
  EXPECT_EQ(shown, 0);
  // This must stop the test on failure, because back() on an empty log is undefined.
  ASSERT_FALSE(session.LogLines().empty());
  EXPECT_EQ(session.LogLines().back(), "VKRemovePSAPI: text");
  session.SetQuiet(false);
  MsiSessionMessageA(session.Handle(), "c", "t");
  EXPECT_EQ(shown, 1);
}

TEST_F(SessionTest, HandlesOfAGoneSessionAreClosedWithIt)
{
  // The count is compared with a starting value because the fixture's own session and database
  // handles are already open.
  const UINT before = MsiOpenHandleCount();
  {
    lxinst::Session temporary;
    MsiGetActiveDatabase(temporary.Handle());
    // One handle is the session's and one the database's. The latter is not closed by hand, so the
    // session's end has to do it.
    EXPECT_EQ(MsiOpenHandleCount(), before + 2);
  }
  EXPECT_EQ(MsiOpenHandleCount(), before);
}

TEST(DesktopEntry, ExecArgumentsSurviveQuotingAndEscapes)
{
  const std::vector<std::string> arguments = {
      "/opt/odd \"dir\" & x; y/loxmere", "plain", "back\\slash", "$HOME`id`", "50%",
  };
  std::string exec;
  for (const std::string& a : arguments)
    exec += (exec.empty() ? "" : " ") + lxinst::QuoteExecArgument(a);
  // through the file's string escapes and back
  const std::string inFile = lxinst::EscapeDesktopValue(exec + " %f");
  // The second group has an Exec of its own, which would show up if the reader did not keep to the
  // first group.
  const std::string text = "[Desktop Entry]\nName=x\nExec=" + inFile + "\n[Other]\nExec=no\n";
  std::vector<std::string> back;
  ASSERT_TRUE(lxinst::SplitExec(lxinst::DesktopEntryValue(text, "Exec"), back));
  // The %f added after the arguments is a field code and is dropped, while the percent sign of 50%
  // comes back as text.
  EXPECT_EQ(back, arguments);

  // written by hand as the desktop's files write it
  ASSERT_TRUE(lxinst::SplitExec(lxinst::UnescapeDesktopValue("\"/a b/c\\\\\"d\" --x %U %%"), back));
  EXPECT_EQ(back, (std::vector<std::string>{"/a b/c\"d", "--x", "%"}));
  EXPECT_FALSE(lxinst::SplitExec("\"open", back));
  // Inside quotes a backslash may not stand before just any character; \q is refused, not passed
  // through.
  EXPECT_FALSE(lxinst::SplitExec("\"bad \\q\"", back));
}
