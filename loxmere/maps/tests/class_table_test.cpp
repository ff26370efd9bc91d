// Class tables saved as worksheet files: the rows read back by an
// independent reader (Python's csv module), the default name under
// automation, nothing written for no classes, and no success reported for a
// save that failed or a Save As that was cancelled. The worksheet engine is
// started by the environment of this test program (hatch_road_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "core/Messages.h"
#include "maps/MapTypeProtocol.h"
#include "testsupport/MessageFixture.h"
#include "thematic/ClassedAreaRecords.h"
#include "worksheet/WksFileDialogs.h"

namespace {

namespace fs = std::filesystem;

// Saves an eight-row class table through SaveClassTableToWorksheet and judges the outcome by the
// return value, the path string and the files on disk. SetUp fills the record that the tests pass
// in, and CsvRows has Python parse a saved file independently of the worksheet code. A test either
// sets g_nonInteractive to save without dialogs or queues modal actions that answer them. The
// flag, the action queue and the working folder outlive a single test, so TearDown resets them.
class ClassTable : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    saved = fs::current_path();
    record = std::make_unique<HatchMapData>(8);
    record->SetClassCounts(6, 2);
    for (int i = 0; i < 8; ++i) {
      HatchClass& c = record->Classes()[i];
      // Row i runs from 10 * i to 10 * i + 10: i = 5 gives 50 to 60 with count 8, which is what
      // the test of nine rows expects in rows[6].
      c.min = 10.0 * i;
      c.max = 10.0 * i + 10;
      c.percentage = 12.5f;
      c.count = static_cast<WORD>(i + 3);
      std::snprintf(c.name, sizeof c.name, "%s", i < 6 ? ("Class " + std::to_string(i + 1)).c_str()
                                                       : i == 6 ? "No Data" : "All Others");
    }
  }
  void TearDown() override
  {
    g_nonInteractive = 0;
    // Drops actions that were queued but not used, so they cannot answer a dialog of a later test.
    AfxClearModalActions();
    fs::current_path(saved);
    MessageFixture::TearDown();
  }
  // The rows of the file as Python's csv module reads them, one a line,
  // cells joined by '|'.
  std::vector<std::string> CsvRows(const fs::path& file)
  {
    fs::path script = fs::path(dir) / "rows.py";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // Python starts. The delimiter is sniffed from the heading line, so comma, tab and semicolon
    // files give the same rows.
    std::ofstream(script) << "import csv, sys\n"
                             "text = open(sys.argv[1], newline='').read()\n"
                             "dialect = csv.Sniffer().sniff(text.splitlines()[0], delimiters=',\\t;')\n"
                             "for row in csv.reader(text.splitlines(), dialect):\n"
                             "    if row: print('|'.join(c.strip() for c in row))\n";
    fs::path out = fs::path(dir) / "rows.txt";
    // The shell splits this line at blanks, so the paths must not contain any.
    std::string cmd = "/usr/bin/python3 " + script.string() + " " + file.string() + " > " + out.string();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
      rows.push_back(line);
    return rows;
  }

  fs::path saved;
  std::unique_ptr<HatchMapData> record;
};

TEST_F(ClassTable, SixRangesAndBothSpecialClassesGiveNineRows)
{
  if (access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "no /usr/bin/python3";
  g_nonInteractive = 1;
  std::string path = (fs::path(dir) / "classes.dat").string();
  ASSERT_TRUE(SaveClassTableToWorksheet(1081, record->Classes(), 8, &path, nullptr));
  std::vector<std::string> rows = CsvRows(path);
  // One heading row and eight classes; ASSERT stops here before rows[8] is indexed on a shorter
  // result.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], ">=Minimum|<Maximum|Percentage|Count|Name");
  EXPECT_EQ(rows[1], "0|10|12.5|3|Class 1");
  EXPECT_EQ(rows[6], "50|60|12.5|8|Class 6");
  // Only the text after the last '|' is compared, which leaves the other cells of the special
  // classes open.
  EXPECT_EQ(rows[7].substr(rows[7].rfind('|') + 1), "No Data");
  EXPECT_EQ(rows[8].substr(rows[8].rfind('|') + 1), "All Others");
}

TEST_F(ClassTable, AnEmptyPathUnderAutomationWritesTheDefaultName)
{
  // The default name has no folder, so the file lands in the working folder.
  fs::current_path(dir);
  g_nonInteractive = 1;
  std::string path;
  ASSERT_TRUE(SaveClassTableToWorksheet(1081, record->Classes(), 8, &path, nullptr));
  // The path is also an output: the name that was used comes back in the caller's string.
  EXPECT_EQ(path, "HatchMapClasses.dat");
  EXPECT_TRUE(fs::exists(fs::path(dir) / "HatchMapClasses.dat"));
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

TEST_F(ClassTable, NoClassesWriteNothing)
{
  fs::current_path(dir);
  g_nonInteractive = 1;
  std::string path;
  EXPECT_FALSE(SaveClassTableToWorksheet(1081, record->Classes(), 0, &path, nullptr));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(fs::exists(fs::path(dir) / "HatchMapClasses.dat"));
}

TEST_F(ClassTable, AFailedSaveIsNoSuccess)
{
  g_nonInteractive = 1;
  std::string path = (fs::path(dir) / "no such folder" / "classes.dat").string();
  EXPECT_FALSE(SaveClassTableToWorksheet(1081, record->Classes(), 8, &path, nullptr));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ClassTable, ACancelledSaveAsIsNoSuccess)
{
  fs::current_path(dir);
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  std::string path;
  EXPECT_FALSE(SaveClassTableToWorksheet(1081, record->Classes(), 8, &path, nullptr));
  EXPECT_FALSE(fs::exists(fs::path(dir) / "HatchMapClasses.dat"));
}

TEST_F(ClassTable, TheSaveAsDialogProposesTheDefaultName)
{
  fs::path chosen = fs::path(dir) / "chosen.dat";
  // The queued lambdas capture nothing, so they can share these strings with the test only because
  // they are static.
  static std::string proposed;
  static std::string target;
  target = chosen.string();
  static std::string options;
  AfxQueueModalAction([](CWnd* d) {
    // the worksheet library's Save As, where the format is chosen
    auto* f = dynamic_cast<CWksSaveDialog*>(d);
    // A failed ASSERT leaves only this lambda, not the test around it.
    ASSERT_NE(f, nullptr);
    proposed = static_cast<const char*>(f->GetFileNameText());
    f->SetFileNameText(target.c_str());
    f->Accept();
  });
  // Queued second because the export options dialog follows the Save As dialog.
  AfxQueueModalAction([](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    options = caption.GetString();
    static_cast<CDialog*>(d)->OnOK();
  });
  std::string path;
  EXPECT_TRUE(SaveClassTableToWorksheet(1081, record->Classes(), 8, &path, nullptr));
  EXPECT_EQ(proposed, "HatchMapClasses.dat");
  EXPECT_EQ(options, "VKI Data Export Options");
  EXPECT_EQ(path, chosen.string());
  EXPECT_TRUE(fs::exists(chosen));
}

}  // namespace
