// Workbook files (.xls, .xlsx, the Lotus forms) through the worksheet
// library's file road: saved by the filter modules, read back into sheets,
// damaged files refused with one message and the sheet left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "sheet_support.h"
#include "testsupport/TempDir.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"

namespace {

// Ids of the reports that carry flag 0x4000, in the order they came. Being global it outlives a
// test, so SetUp empties it before each one.
std::vector<int> g_reported;
// Reports without flag 0x4000 are answered with 1 and not recorded, so they can't upset the tests
// that count messages. Setting LX_SHOW_REPORTS prints the recorded ones to the standard error,
// which helps when a count is off.
int Recorder(const ErrorRecord* r)
{
  if (r->flags & 0x4000) {
    g_reported.push_back(r->id);
    if (std::getenv("LX_SHOW_REPORTS"))
      std::fprintf(stderr, "report %d: %s\n", r->id, r->text ? r->text : "");
  }
  return r->flags & 0x4000 ? 2 : 1;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Recorder, nullptr};

// The engine starts once per suite, not per test. WorkbookFiles derives from this class but runs
// as a suite of its own, so it gets its own start and stop.
class WorkbookFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override { g_reported.clear(); }
  // A cell of another type yields "<not text>", so a failed comparison shows that the type was
  // wrong and not just the content.
  std::string Text(HWND s, int r, int c)
  {
    char buf[512] = "";
    return e.wksGetCell(s, r, c, buf, sizeof buf) == WKS_TEXT ? std::string(buf) : std::string("<not text>");
  }
  // -12345 stands for "no number here"; a test must not store that value as real data.
  double Number(HWND s, int r, int c)
  {
    double v = 0;
    return e.wksGetCell(s, r, c, &v, sizeof v) == WKS_NUMBER ? v : -12345;
  }
  // The cells are picked to strain a file format: a comma and a line break inside text, a
  // fraction, a negative number, and gaps at (2,1) and (3,0).
  void Fill(HWND s)
  {
    e.wksSetCell(s, 0, 0, "Name", WKS_TEXT);
    e.wksSetCell(s, 0, 1, "Value", WKS_TEXT);
    e.wksSetCell(s, 1, 0, "Smith, John", WKS_TEXT);
    double v = 1.5;
    e.wksSetCell(s, 1, 1, &v, WKS_NUMBER);
    e.wksSetCell(s, 2, 0, "two\nlines", WKS_TEXT);
    v = -42;
    e.wksSetCell(s, 3, 1, &v, WKS_NUMBER);
  }
  lxtest::TempDir dir{"lx_workbook_files"};
  const WksEngineTable& e = g_wks.engine;
};

class WorkbookFiles : public WorkbookFilesTest, public ::testing::WithParamInterface<int> {};

// Format 6 has no branch of its own and falls through to "wk1", as would any number not listed.
const char* Extension(int format)
{
  return format == 5 ? "xls" : format == 18 ? "xlsx" : format == 9 ? "wks" : format == 7 ? "wk3" : format == 8 ? "wk4" : "wk1";
}

}  // namespace

TEST_P(WorkbookFiles, SavedAndReadBack)
{
  HWND s = wkstest::Sheets::Fresh();
  Fill(s);
  std::string path = dir.File(std::string("book.") + Extension(GetParam()));
  ASSERT_TRUE(SaveWorksheetFile(s, path.c_str(), GetParam(), ""));
  HWND back = wkstest::Sheets::Fresh();
  // The saved format is not passed here, -3 goes in its place, so the wksGetFileFormat check below
  // compares against what the read itself settled on.
  ASSERT_TRUE(ReadWorksheetIntoSheet(back, path.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_TRUE(g_reported.empty());
  EXPECT_EQ(e.wksGetFileFormat(back), GetParam());
  EXPECT_EQ(Text(back, 0, 0), "Name");
  EXPECT_EQ(Text(back, 1, 0), "Smith, John");
  EXPECT_EQ(Number(back, 1, 1), 1.5);
  EXPECT_EQ(Text(back, 2, 0), "two\nlines");
  EXPECT_EQ(e.wksGetCellType(back, 2, 1), WKS_EMPTY);
  EXPECT_EQ(Number(back, 3, 1), -42);
}

TEST_P(WorkbookFiles, ADamagedFileGivesOneMessageAndLeavesTheSheet)
{
  HWND s = wkstest::Sheets::Fresh();
  Fill(s);
  std::string good = dir.File(std::string("good.") + Extension(GetParam()));
  ASSERT_TRUE(SaveWorksheetFile(s, good.c_str(), GetParam(), ""));
  std::ifstream in(good, std::ios::binary);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string bad = dir.File(std::string("bad.") + Extension(GetParam()));
  // Keeps the first half, so 4097 bytes become 2048. The temporary stream closes at the end of the
  // statement, which puts the bytes in the file before it is read.
  std::ofstream(bad, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  HWND keep = wkstest::Sheets::Fresh();
  e.wksSetCell(keep, 0, 0, "kept", WKS_TEXT);
  // named sheet (no query), and no sheet named: the workbook forms ask the
  // filter for their sheet first, which fails on the damaged file
  for (const char* options : {"Sheet=1", ""}) {
    // Cleared in each round, so the count of one below holds for each option string and not for
    // both together.
    g_reported.clear();
    EXPECT_FALSE(ReadWorksheetIntoSheet(keep, bad.c_str(), options, kWksOpenNoProgress, GetParam())) << options;
    EXPECT_EQ(g_reported.size(), 1u) << options;
    EXPECT_EQ(Text(keep, 0, 0), "kept") << options;
  }
}

// The first sheet of a workbook is the one read without a choice.
TEST_F(WorkbookFilesTest, AWorkbookOfTwoSheetsReadsItsFirst)
{
  std::string path = dir.File("two.xlsx");
  // The workbook is made by a Python helper, so this test needs /usr/bin/python3; a non-zero
  // status ends the test here.
  ASSERT_EQ(std::system(("/usr/bin/python3 " LX_SOURCE_DIR "/platform/filters/wks/table/sheettool.py make-xlsx " + path).c_str()), 0);
  HWND s = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, path.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(s, 0, 0), "Name");
  EXPECT_EQ(Text(s, 1, 0), "Smith, John");
  HWND second = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(second, path.c_str(), "Sheet=Second sheet", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(second, 2, 1), "far");
  EXPECT_TRUE(g_reported.empty());
}

// Each of the six formats runs through both TEST_P bodies, giving twelve tests.
INSTANTIATE_TEST_SUITE_P(Formats, WorkbookFiles, ::testing::Values(5, 18, 6, 7, 8, 9));

// A document holding a sheet picked from a workbook of several sheets is
// titled "file!sheet"; a text file keeps its plain title.
TEST_F(WorkbookFilesTest, ASheetPickedFromAWorkbookTitlesItsDocument)
{
  std::string path = dir.File("two.xlsx");
  ASSERT_EQ(std::system(("/usr/bin/python3 " LX_SOURCE_DIR "/platform/filters/wks/table/sheettool.py make-xlsx " + path).c_str()), 0);
  LXWksDoc doc;
  ASSERT_TRUE(ReadWorksheetIntoSheet(doc.GetSheetWindow(), path.c_str(), "Sheet=Second sheet", kWksOpenNoProgress, -3));
  // SetPathName gets only the path, so the sheet part of the title has to come from the read
  // before it.
  doc.SetPathName(path.c_str(), false);
  EXPECT_STREQ(doc.GetTitle(), "two.xlsx!Second sheet");
  std::string csv = dir.File("plain.csv");
  std::ofstream(csv) << "a,b\n1,2\n";
  LXWksDoc text;
  ASSERT_TRUE(ReadWorksheetIntoSheet(text.GetSheetWindow(), csv.c_str(), "", kWksOpenNoProgress, -3));
  text.SetPathName(csv.c_str(), false);
  EXPECT_STREQ(text.GetTitle(), "plain.csv");
}
