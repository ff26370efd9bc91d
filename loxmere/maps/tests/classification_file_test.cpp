// Class files: the written layout (read back by Python's configparser),
// hand-written files of another kind, refused versions and counts, and the
// failures of opening and writing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "VoDivUze3/Tables.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "afx/Dialog.h"
#include "core/Globals.h"
#include "shell/FileDialogs.h"
#include "testsupport/MessageFixture.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;

// Writes and reads class files with SaveClassFile and LoadClassFile, checking the text on disk,
// the loaded table and the messages shown. SetUp builds three hatch classes that most tests save,
// while tests of reading alone write their own files. A loaded table belongs to the caller, who
// gives it back through FreeClassFileTable with the kind it was requested as and its count.
// Failures are recognised by the dialogs that the base fixture records in ui.
class ClassFiles : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    classes = AllocFillClassArray(3);
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
      // The limits join up: 0 to 10.5, 10.5 to 21, and 21 to 31.5, where the last upper limit is
      // replaced after the loop.
      classes[i].min = i * 10.5;
      classes[i].max = (i + 1) * 10.5;
      InitFillBundle(&classes[i].fill, colors[i], RGB(255, 255, 255), 2, -2, 1.0, 2);
      std::snprintf(classes[i].name, sizeof classes[i].name, "Class %d", i + 1);
    }
    // An upper limit that is not set, so the tests also cover how this special value is written
    // and read.
    classes[2].max = kNoDataValue;
  }
  void TearDown() override
  {
    // The count must match the one given to AllocFillClassArray.
    FreeFillClassArray(3, classes);
    MessageFixture::TearDown();
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // The texts of all recorded dialogs in order. Comparing the whole vector also catches an extra
  // message, not just a missing one.
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> t;
    for (const auto& d : ui.dialogs)
      t.push_back(d.text);
    return t;
  }

  HatchClass* classes = nullptr;
};

TEST_F(ClassFiles, AWrittenHatchFileHasTheProfileLayoutAndReadsBack)
{
  const std::string path = Path("hatch.cls");
  ASSERT_TRUE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, path.c_str(), true, nullptr));
  const std::string text = lxtest::ReadFile(path);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("[Class Version]\nVer=1\nType=1\nClasses=3\n[Class 0]\nMinMax=0 10.5\nFill=", 0), 0u) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The third class starts at 2 * 10.5 = 21, written without decimals; its upper limit is the
  // kNoDataValue from SetUp, cut to 14 digits.
  EXPECT_NE(text.find("MinMax=21 1.7976931348623E+308\n"), std::string::npos) << text;

  // The table comes back untyped: its element type follows from the kind requested in the call,
  // here HatchClass.
  void* table = nullptr;
  ASSERT_EQ(LoadClassFile(nullptr, path.c_str(), CLSKIND_HATCH, nullptr, &table), 3);
  HatchClass* read = static_cast<HatchClass*>(table);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].min, classes[i].min);
    EXPECT_EQ(read[i].max, classes[i].max);  // "not set" survives the 14 digits
    EXPECT_EQ(read[i].fill.fgColor, classes[i].fill.fgColor);
    EXPECT_EQ(read[i].fill.pattern, classes[i].fill.pattern);
    EXPECT_STREQ(read[i].name, classes[i].name);
  }
  FreeClassFileTable(CLSKIND_HATCH, table, 3);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ClassFiles, AWrittenFileParsesWithConfigparser)
{
  if (access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "no /usr/bin/python3";
  const std::string path = Path("parse.cls");
  ASSERT_TRUE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, path.c_str(), true, nullptr));
  // Each failed assert makes Python exit with a non-zero status, which the test sees through
  // std::system. Interpolation is off so that a '%' in a value would be read as plain text.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.read(sys.argv[1])\n"
      "v=c['Class Version']\n"
      "assert v['Ver']=='1' and v['Type']=='1' and v['Classes']=='3'\n"
      "assert [s for s in c.sections()]==['Class Version','Class 0','Class 1','Class 2']\n"
      "assert c['Class 1']['MinMax']=='10.5 21' and c['Class 2']['Name']=='Class 3'\n"
      "assert c['Class 0']['Fill'].startswith('\"Red\"')\n";
  lxtest::WriteFile(dir / "check.py", script);
  const std::string command = "/usr/bin/python3 " + (dir / "check.py").string() + " " + path;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(ClassFiles, AHandWrittenColourFileGivesHatchFillsOfTheNamedColours)
{
  const std::string path = Path("prism.cls");
  // A colour file (Type=2) with CRLF line ends, requested as hatch classes. The loader has to turn
  // each colour into a fill, and the second class has no Name line.
  lxtest::WriteFile(path,
                    "[Class Version]\r\nVer=1\r\nType=2\r\nClasses=2\r\n"
                    "[Class 0]\r\nMinMax=0 5\r\nColor=Red\r\nName=Low\r\n"
                    "[Class 1]\r\nMinMax=5 9.25\r\nColor=Blue\r\n");
  void* table = nullptr;
  ASSERT_EQ(LoadClassFile(nullptr, path.c_str(), CLSKIND_HATCH, nullptr, &table), 2);
  HatchClass* read = static_cast<HatchClass*>(table);
  EXPECT_EQ(read[0].fill.fgColor, RGB(255, 0, 0));
  EXPECT_EQ(read[1].fill.fgColor, RGB(0, 0, 255));
  // 16777215 is RGB(255, 255, 255). The file gives nothing but the colour, so the background,
  // mode, pattern and cover are values the loader supplies.
  EXPECT_EQ(read[1].fill.bgColor, 16777215u);
  EXPECT_EQ(read[1].fill.bkMode, 2);
  EXPECT_EQ(read[1].fill.pattern, -2);
  EXPECT_EQ(read[1].fill.cover, 2);
  EXPECT_EQ(read[1].max, 9.25);
  EXPECT_STREQ(read[0].name, "Low");
  // A missing name is accepted and reads as an empty string.
  EXPECT_STREQ(read[1].name, "");
  FreeClassFileTable(CLSKIND_HATCH, table, 2);
}

TEST_F(ClassFiles, RefusedVersionsAndCountsGive5019AndLeaveTheTable)
{
  // The heads cover a wrong version, counts of zero and above the limit, and no count at all.
  // 4294967297 is 2^32 + 1, which would pass as a count of 1 if it were cut to 32 bits.
  const struct {
    const char* head;
  } cases[] = {{"Ver=2\nType=1\nClasses=1\n"},
               {"Ver=1\nType=1\nClasses=0\n"},
               {"Ver=1\nType=1\nClasses=101\n"},
               {"Ver=1\nType=1\nClasses=10000000\n"},
               {"Ver=1\nType=1\nClasses=4294967297\n"},
               {"Ver=1\nType=1\n"}};
  for (const auto& c : cases) {
    // Cleared for each case, since the check below expects exactly one message.
    ui.dialogs.clear();
    const std::string path = Path("refused.cls");
    lxtest::WriteFile(path, std::string("[Class Version]\n") + c.head + "[Class 0]\nMinMax=0 1\nColor=Red\n");
    // A marker that is never dereferenced. Unlike a null start value, it also shows a loader that
    // sets the pointer to null on refusal.
    void* table = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(LoadClassFile(nullptr, path.c_str(), CLSKIND_HATCH, nullptr, &table), 0) << c.head;
    EXPECT_EQ(table, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Incompatible version of " + path}) << c.head;
  }
}

TEST_F(ClassFiles, AClassWithoutLimitsOrColourRefusesTheFile)
{
  const std::string path = Path("broken.cls");
  // Class 0 is complete and only the colour name of class 1 is unknown. One bad class refuses the
  // whole file, and no partly filled table is handed out.
  lxtest::WriteFile(path, "[Class Version]\nVer=1\nType=2\nClasses=2\n[Class 0]\nMinMax=0 1\nColor=Red\n"
                          "[Class 1]\nMinMax=1 2\nColor=NoSuchColour\n");
  void* table = nullptr;
  EXPECT_EQ(LoadClassFile(nullptr, path.c_str(), CLSKIND_HATCH, nullptr, &table), 0);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Incompatible version of " + path});
}

TEST_F(ClassFiles, AMissingFileGets5015AndTheExtension)
{
  void* table = nullptr;
  // The name has no extension; the expected message shows that ".cls" was added to it.
  const std::string path = Path("nothing");
  EXPECT_EQ(LoadClassFile(nullptr, path.c_str(), CLSKIND_HATCH, nullptr, &table), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to find " + path + ".cls"});
}

TEST_F(ClassFiles, AnUnwritableFolderGives5012)
{
  // Files cannot be created in /proc even by root, so the open fails whatever account runs the
  // tests.
  const std::string path = "/proc/no-such-class-file.cls";
  EXPECT_FALSE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, path.c_str(), true, nullptr));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Unable to open ", 0), 0u) << ui.dialogs[0].text;
}

TEST_F(ClassFiles, AFailedWriteGives5014AndLeavesNoFile)
{
  // The child may write only a few bytes: the file cannot be completed.
  const std::string path = Path("short.cls");
  // The size limit applies to a whole process and a lowered hard limit cannot normally be raised
  // again, so the save runs in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process; when it is ignored, the write returns an error that
    // the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The version section takes 39 bytes (16 + 6 + 7 + 10), so the limit is reached one byte into
    // "[Class 0]".
    rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, path.c_str(), true, nullptr);
    // Checked in the child, because dialogs recorded after the fork exist only in its copy of ui.
    const bool reported = ui.dialogs.size() == 1 && ui.dialogs[0].text == "Unable to write " + path;
    // _exit skips destructors and exit handlers, so the child does not run the fixture's cleanup
    // or the test program's reporting a second time.
    _exit(!saved && reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails if the child was ended by a signal, in which case there is no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(path));
  // Looks for the name anywhere in an entry, so a leftover temporary file named after the target
  // is found too.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find("short"), std::string::npos) << entry.path();
}

TEST_F(ClassFiles, KeepFolderPutsANameWithoutFolderIntoTheProgramFolder)
{
  // Makes the scratch folder the program's folder. The folder in the name passed below does not
  // exist, and the file is expected beside the program as kept.cls.
  const std::string program = (dir / "loxmere").string();
  lxwin::SetModuleFileNameOverride(program.c_str());
  EXPECT_TRUE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, "/no/such/folder/kept.cls", true, nullptr));
  // Reset before the check, so the override does not reach later tests.
  lxwin::SetModuleFileNameOverride(nullptr);
  EXPECT_TRUE(fs::exists(dir / "kept.cls"));
}

}  // namespace

namespace {

// Colour class tables (kinds 2 and 6): "Color" holds the colour's name in
// the colour table (or "R G B" for an unnamed one); a hatch file read into
// them gives each class its fill's foreground colour.
TEST_F(ClassFiles, ColourClassTablesOfKindsTwoAndSixWriteAndReadTheirColours)
{
  for (int kind : {CLSKIND_PRISM, CLSKIND_VECTOR}) {
    ColorClass table[3];
    // Red and blue have names in the colour table; the third colour has none and is written as
    // "R12 G34 B56".
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(12, 34, 56)};
    for (int i = 0; i < 3; ++i) {
      table[i].min = i * 2.5;
      table[i].max = (i + 1) * 2.5;
      table[i].color = colors[i];
      std::snprintf(table[i].name, sizeof table[i].name, "C%d", i);
    }
    const std::string path = Path(kind == CLSKIND_PRISM ? "prism.cls" : "vector.cls");
    ASSERT_TRUE(SaveClassFile(nullptr, kind, table, 3, path.c_str(), true, nullptr)) << kind;
    std::string text = lxtest::ReadFile(path);
    EXPECT_NE(text.find("Type=" + std::to_string(kind) + "\n"), std::string::npos) << text;
    // The expected name comes from the colour table itself, so the test does not fix its spelling.
    EXPECT_NE(text.find("Color=" + vkc::GetGlobalColorTable().LookupRGB(RGB(255, 0, 0)) + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Color=R12 G34 B56\n"), std::string::npos) << text;
    void* read = nullptr;
    ASSERT_EQ(LoadClassFile(nullptr, path.c_str(), kind, nullptr, &read), 3) << kind;
    const auto* got = static_cast<const ColorClass*>(read);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].color, colors[i]) << kind << " " << i;
      EXPECT_EQ(got[i].min, table[i].min);
      EXPECT_EQ(got[i].max, table[i].max);
      EXPECT_STREQ(got[i].name, table[i].name);
    }
    FreeClassFileTable(kind, read, 3);
  }
  // A hatch file (kind 1) read as colour classes: the fills' foregrounds.
  const std::string hatch = Path("hatch.cls");
  ASSERT_TRUE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, hatch.c_str(), true, nullptr));
  void* read = nullptr;
  // The table holds ColorClass entries although the file says Type=1: the requested kind decides
  // the layout, so the table is also freed as CLSKIND_PRISM.
  ASSERT_EQ(LoadClassFile(nullptr, hatch.c_str(), CLSKIND_PRISM, nullptr, &read), 3);
  const auto* got = static_cast<const ColorClass*>(read);
  EXPECT_EQ(got[0].color, RGB(255, 0, 0));
  EXPECT_EQ(got[1].color, RGB(0, 255, 0));
  EXPECT_EQ(got[2].color, RGB(0, 0, 255));
  EXPECT_STREQ(got[1].name, "Class 2");
  FreeClassFileTable(CLSKIND_PRISM, read, 3);
}

// Without a name the program's save dialog asks; with backups on, the file
// it replaces is kept as its ".bak" copy, and a name typed without the
// extension gets it.
TEST_F(ClassFiles, TheSaveDialogKeepsABackupOfTheFileItReplaces)
{
  const std::string path = Path("hatch.cls");
  ASSERT_TRUE(SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, path.c_str(), true, nullptr));
  const std::string first = lxtest::ReadFile(path);
  // Makes the second save differ from the first, so that the backup can be told from the new file.
  classes[0].min = -5;
  const bool backup = g_backupOnSave;
  g_backupOnSave = true;
  // Capturing by reference works because the action runs inside the SaveClassFile call below,
  // while the test's locals still exist.
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CMySaveFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->SetFileNameText((dir / "hatch").string().c_str());
    d->Accept();
  });
  // The null name is what brings up the dialog. The typed "hatch" becomes hatch.cls, the file
  // already there.
  const bool saved = SaveClassFile(nullptr, CLSKIND_HATCH, classes, 3, nullptr, false, nullptr);
  // Restored before the ASSERT, which would otherwise leave the flag on when the save fails.
  g_backupOnSave = backup;
  // If no dialog came up, the queued action would still refer to locals of this test, so it is
  // removed here.
  AfxClearModalActions();
  ASSERT_TRUE(saved);
  EXPECT_EQ(lxtest::ReadFile(Path("hatch.bak")), first);
  EXPECT_NE(lxtest::ReadFile(path).find("MinMax=-5 10.5"), std::string::npos);
}

}  // namespace
