// Start-up and shutdown, the settings of the run and the command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/DataFiles.h"
#include "base/tests/data_env_support.h"
#include "shell/CommandLine.h"
#include "shell/DefaultSettings.h"
#include "core/Globals.h"
#include "shell/RunSettings.h"
#include "shell/MapApp.h"

// Checks the command line, the run settings and the start and end of the program, first through
// direct calls and then by running the real program. Arguments become a command-line object,
// map.ini and the profile fill global settings, and the start-up tests run both through the one
// global application object. Because those globals outlive a test, the in-process fixtures save or
// reset them around each test. The process tests start a child with its own environment instead
// and judge it by exit code, error output and the files it leaves. Where the built program is
// absent, they are skipped rather than failed.
extern char** environ;

namespace {

using lxtest::DataEnvFixture;
using lxtest::ReadFile;
using lxtest::WriteFile;
namespace fs = std::filesystem;

// Values written through the versioned profile calls with section "Settings" are found under this
// key, so the tests can compare what the program wrote with what lies in the registry store.
const char kSettingsKey[] = "Software\\Veltmark\\Loxmere\\7\\Settings";

// ---------------------------------------------------------------------------
// Command line

CMapCommandLineInfo Parse(std::vector<const char*> args)
{
  // The parser gets the same layout as main does, with the program name in slot 0. Without it the
  // first real argument would sit in that slot.
  args.insert(args.begin(), "loxmere");
  CMapCommandLineInfo info;
  info.ParseCommandLine(static_cast<int>(args.size()), args.data());
  return info;
}

// Switches work with "/" or "-" and in either letter case. The log switch may be as short as "l"
// or run on as "logfile", whereas the report switch must match as a whole word, so "/reports"
// leaves it off.
TEST(CommandLine, Switches)
{
  for (auto args : std::vector<std::vector<const char*>>{{"/lOG"}, {"/logfile"}, {"-l"}, {"/L"}}) {
    CMapCommandLineInfo info = Parse(args);
    EXPECT_TRUE(info.m_bLogAll) << args[0];
    EXPECT_FALSE(info.m_bReport);
  }
  EXPECT_TRUE(Parse({"/report"}).m_bReport);
  EXPECT_TRUE(Parse({"-REPORT"}).m_bReport);
  EXPECT_FALSE(Parse({"/reports"}).m_bReport);
  EXPECT_FALSE(Parse({"/report"}).m_bLogAll);

  // Registering, unregistering and embedding each turn the splash screen off. Only the first two
  // also change the shell command; a run with no arguments keeps the splash and the FileNew
  // command.
  CMapCommandLineInfo reg = Parse({"/RegServer"});
  EXPECT_TRUE(reg.m_bRegisterServer);
  EXPECT_EQ(reg.m_nShellCommand, CMapCommandLineInfo::AppRegister);
  EXPECT_FALSE(reg.m_bShowSplash);

  CMapCommandLineInfo unreg = Parse({"/Unregserver"});
  EXPECT_EQ(unreg.m_nShellCommand, CMapCommandLineInfo::AppUnregister);
  EXPECT_FALSE(unreg.m_bShowSplash);

  CMapCommandLineInfo embedded = Parse({"-Embedding"});
  EXPECT_TRUE(embedded.m_bRunEmbedded);
  EXPECT_FALSE(embedded.m_bShowSplash);
  EXPECT_TRUE(Parse({}).m_bShowSplash);
  EXPECT_EQ(Parse({}).m_nShellCommand, CMapCommandLineInfo::FileNew);
}

TEST(CommandLine, SettingsFile)
{
  // Whatever follows "set" in the same argument is taken as the file name, so "/setmy.set" yields
  // "my.set".
  CMapCommandLineInfo joined = Parse({"/setmy.set"});
  EXPECT_TRUE(joined.m_bSettingsFileGiven);
  EXPECT_EQ(joined.m_strSettingsFile, CString("my.set"));

  // A bare "/set" claims the next argument. The document name must then stay empty and the command
  // FileNew, or the settings file would be opened as a map.
  CMapCommandLineInfo apart = Parse({"/set", "my.set"});
  EXPECT_TRUE(apart.m_bSettingsFileGiven);
  EXPECT_EQ(apart.m_strSettingsFile, CString("my.set"));
  EXPECT_EQ(apart.m_strFileName, CString(""));
  EXPECT_EQ(apart.m_nShellCommand, CMapCommandLineInfo::FileNew);

  // The word after /set is the settings file, not the document; a later one
  // is the document.
  CMapCommandLineInfo both = Parse({"/SET", "county.vkm", "other.vkm"});
  EXPECT_EQ(both.m_strSettingsFile, CString("county.vkm"));
  EXPECT_EQ(both.m_strFileName, CString("other.vkm"));
  EXPECT_EQ(both.m_nShellCommand, CMapCommandLineInfo::FileOpen);

  // The extension ".set" is added only to a name that has none: "mine" becomes "mine.set", but
  // "mine.txt" stays. With no settings file given the path is empty, not a lone ".set".
  EXPECT_EQ(Parse({"/set", "mine"}).GetSettingsFilePath(), CString("mine.set"));
  EXPECT_EQ(Parse({"/set", "mine.txt"}).GetSettingsFilePath(), CString("mine.txt"));
  EXPECT_EQ(Parse({}).GetSettingsFilePath(), CString(""));
}

TEST(CommandLine, DocumentsAndPrinting)
{
  CMapCommandLineInfo open = Parse({"/tmp/a.vkm"});
  EXPECT_EQ(open.m_nShellCommand, CMapCommandLineInfo::FileOpen);
  EXPECT_EQ(open.m_strFileName, CString("/tmp/a.vkm"));

  // The print switch sets the command and the plain argument after it supplies the file. The file
  // name must not turn the command back into FileOpen.
  CMapCommandLineInfo print = Parse({"/p", "a.vkm"});
  EXPECT_EQ(print.m_nShellCommand, CMapCommandLineInfo::FilePrint);
  EXPECT_EQ(print.m_strFileName, CString("a.vkm"));

  // After "/pt" the plain arguments are taken by position: document, printer, driver, port.
  CMapCommandLineInfo printTo = Parse({"/pt", "a.vkm", "Printer", "Driver", "Port"});
  EXPECT_EQ(printTo.m_nShellCommand, CMapCommandLineInfo::FilePrintTo);
  EXPECT_EQ(printTo.m_strPrinterName, CString("Printer"));
  EXPECT_EQ(printTo.m_strDriverName, CString("Driver"));
  EXPECT_EQ(printTo.m_strPortName, CString("Port"));

  // A lone "-" is a parameter, not a switch; so is an absolute path.
  EXPECT_EQ(Parse({"-"}).m_strFileName, CString("-"));
  // This path has no second slash to mark it as a path, so what decides is that it exists on disk.
  EXPECT_EQ(Parse({"/tmp"}).m_strFileName, CString("/tmp"));  // exists
  // A leading "/" starts both switches and absolute paths. "/Report" is a switch, while
  // "/no/such/file.vkm" counts as a path through its further slashes although no such file exists.
  // The doubt concerns only "/": "-x/y" stays a switch despite its slash.
  EXPECT_TRUE(CMapCommandLineInfo::IsSwitch("/Report"));
  EXPECT_TRUE(CMapCommandLineInfo::IsSwitch("-x/y"));
  EXPECT_FALSE(CMapCommandLineInfo::IsSwitch("/no/such/file.vkm"));
  // A settings path joined to its switch has further slashes too, yet must be recognised as the
  // switch. The argument after it is then free to be the document.
  CMapCommandLineInfo joined = Parse({"/set/home/u/my.set", "/home/u/a.vkm"});
  EXPECT_EQ(joined.m_strSettingsFile, CString("/home/u/my.set"));
  EXPECT_EQ(joined.m_strFileName, CString("/home/u/a.vkm"));
}

// The document named on the command line becomes a full path against the
// folder the program was started in; printer names are no paths.
TEST(CommandLine, TheDocumentIsFoundFromTheStartFolder)
{
  struct Case {
    std::vector<const char*> args;
    const char* folder;
    const char* file;
  } cases[] = {
      {{"a.vkm"}, "/home/u/maps", "/home/u/maps/a.vkm"},
      {{"./states/a.vkm"}, "/home/u", "/home/u/states/a.vkm"},
      {{"../b/a.vkm"}, "/home/u/maps", "/home/u/b/a.vkm"},
      {{"/srv/a.vkm"}, "/home/u", "/srv/a.vkm"},
      {{"/pt", "a.vkm", "Printer"}, "/home/u", "/home/u/a.vkm"},
      {{"/Report"}, "/home/u", ""},
  };
  // For example, "../b/a.vkm" started from "/home/u/maps" goes up one level and gives
  // "/home/u/b/a.vkm". An absolute name ignores the folder, and an empty name stays empty instead
  // of turning into the folder itself.
  for (const Case& c : cases) {
    CMapCommandLineInfo info = Parse(c.args);
    info.ResolveFileName(c.folder);
    EXPECT_EQ(info.m_strFileName, CString(c.file)) << c.args[0];
    // Only the "/pt" case has three arguments, so this picks it out to show that resolving the
    // document leaves "Printer" without a folder in front.
    if (c.args.size() == 3) {
      EXPECT_EQ(info.m_strPrinterName, CString(c.args[2]));
    }
  }
}

// ---------------------------------------------------------------------------
// Settings of the run

class RunSettings : public DataEnvFixture {
 protected:
  void SetUp() override
  {
    DataEnvFixture::SetUp();
    // The order here is the order in which TearDown puts the values back, so a new entry has to be
    // added at the same position in both. The unsigned g_logSpace is cast because the list holds
    // plain ints.
    saved = {g_logPerInch, g_logSpaceMin, g_logSpaceMax, static_cast<int>(g_logSpace)};
  }
  void TearDown() override
  {
    g_logPerInch = saved[0];
    g_logSpaceMin = saved[1];
    g_logSpaceMax = saved[2];
    g_logSpace = static_cast<unsigned>(saved[3]);
    DataEnvFixture::TearDown();
  }
  // Goes through a real file, as start-up does. The limits are computed second because they depend
  // on the g_logSpace and g_logPerInch that the reading has just set.
  void ReadIni(const std::string& body)
  {
    fs::path ini = root / "map.ini";
    WriteFile(ini, body);
    ReadMapIniRunSettings(ini.c_str());
    SetPageCoordinateLimits(g_logSpace);
  }
  std::vector<int> saved;
};

TEST_F(RunSettings, MapIniValuesAndLimits)
{
  // The limit is LogPerInch * LogSpace / 2 on either side of zero: 1000000 * 240 / 2 = 120000000.
  // LogSpace values 10 and 2000 are accepted, while 5 and 3000 fall back to 240, and a LogPerInch
  // of 0 falls back to 1000000. With 2000000000 and 2000 the result would be 2000000000000, beyond
  // an int, so it stops at INT_MAX.
  const struct {
    const char* ini;
    int logPerInch;
    uint32_t errFlags;
    int limit;
  } cases[] = {
      {"[Loxmere]\r\nLogPerInch=1000000\r\nErrFlags=146\r\nLogSpace=240\r\n", 1000000, 146,
       120000000},
      {"[Loxmere]\nLogSpace=5\n", 1000000, 146, 120000000},
      {"[Loxmere]\nLogSpace=3000\n", 1000000, 146, 120000000},
      {"[Loxmere]\nLogSpace=-100\n", 1000000, 146, 120000000},  // read unsigned
      {"[Loxmere]\nLogPerInch=0\nLogSpace=10\n", 1000000, 146, 5000000},
      {"[Loxmere]\nLogPerInch=1000\nLogSpace=2000\nErrFlags=335\n", 1000, 335, 1000000},
      {"[Loxmere]\nLogPerInch=2000000000\nLogSpace=2000\n", 2000000000, 146, INT_MAX},  // saturated
      {"[Other]\nLogSpace=100\n", 1000000, 146, 120000000},
      {"", 1000000, 146, 120000000},
  };
  for (const auto& c : cases) {
    // The odd value 7 proves that the reader sets the flags itself: a file without ErrFlags must
    // give the default 146, not keep what was there. The cases also follow one another without a
    // reset, so the default must win over the previous case's numbers.
    g_errFlags = 7;
    ReadIni(c.ini);
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(g_logPerInch, c.logPerInch);
    EXPECT_EQ(g_errFlags, c.errFlags);
    EXPECT_EQ(g_logSpaceMax, c.limit);
    EXPECT_EQ(g_logSpaceMin, -c.limit);
    EXPECT_EQ(g_maxPoints, 0x0FFFFFFF);
  }
  g_errFlags = 146;
  // A file that does not exist is no typing error, so it must not raise a dialog.
  ReadMapIniRunSettings((root / "no-such.ini").c_str());
  EXPECT_EQ(g_errFlags, 146u);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(RunSettings, ATypingErrorIsReportedAndTheDefaultUsed)
{
  ReadIni("[Loxmere]\nErrFlags=abc\nLogSpace=wide\n");
  EXPECT_EQ(g_errFlags, 146u);  // messages stay switched on
  EXPECT_EQ(g_logSpaceMax, 120000000);
  // There is one dialog for each bad value, ErrFlags before LogSpace. The size is asserted because
  // the next lines index into the list.
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_NE(ui.dialogs[0].text.find("\"abc\" of ErrFlags"), std::string::npos) << ui.dialogs[0].text;
  EXPECT_NE(ui.dialogs[1].text.find("\"wide\" of LogSpace"), std::string::npos);
}

TEST_F(RunSettings, MessageSwitches)
{
  // In hex, 146 is 0x92 and 335 is 0x14F. The first argument replaces the flags with 335, which
  // drops the dialog bit 0x10; the second only adds 0x410F to what is there. With both, the result
  // is 0x14F | 0x410F = 0x414F, so the order of replacing before adding matters.
  g_errFlags = 146;
  ApplyMessageSwitches(false, false);
  EXPECT_EQ(g_errFlags, 146u);
  ApplyMessageSwitches(true, false);
  EXPECT_EQ(g_errFlags, 335u);
  g_errFlags = 146;
  ApplyMessageSwitches(false, true);
  EXPECT_EQ(g_errFlags, 146u | 0x410Fu);
  EXPECT_EQ(g_errFlags & 0xF, 0xFu);      // all levels
  EXPECT_TRUE(g_errFlags & 0x10);         // the dialog stays
  EXPECT_TRUE(g_errFlags & 0x4000);       // report window
  g_errFlags = 146;
  ApplyMessageSwitches(true, true);
  EXPECT_EQ(g_errFlags, 335u | 0x410Fu);
  EXPECT_TRUE(g_errFlags & 0x40);
  EXPECT_TRUE(g_errFlags & 0x100);
}

TEST_F(RunSettings, ProfileValues)
{
  // A stored handle size of 0 is not used as it stands but gives 63. Backup is a yes/no setting
  // for which any nonzero number, here 5, means yes, and PartialSel is left unwritten to show its
  // default of false.
  g_app.WriteVersionedProfileInt("Settings", "HandleSize", 0);
  g_app.WriteVersionedProfileInt("Settings", "Aperture", 12);
  g_app.WriteVersionedProfileInt("Settings", "PageUnits", 2);
  g_app.WriteVersionedProfileInt("Settings", "Backup", 5);
  g_app.WriteVersionedProfileInt("Settings", "DblClkToEndSplineDraw", 0);
  ReadProfileRunSettings();
  EXPECT_EQ(g_handleSize, 63);
  EXPECT_EQ(g_aperture, 12);
  EXPECT_EQ(g_pageUnits, 2);
  EXPECT_TRUE(g_backupOnSave);
  EXPECT_FALSE(g_partialSel);
  EXPECT_FALSE(g_dblClkToEndSplineDraw);
  g_app.WriteVersionedProfileInt("Settings", "DblClkToEndSplineDraw", 1);
  ReadProfileRunSettings();
  EXPECT_TRUE(g_dblClkToEndSplineDraw);

  g_backupOnSave = false;
  g_partialSel = true;
  g_showThemeOfHiddenObj = true;
  // With false, Backup and PartialSel are not written. Backup still reads 5 although the global is
  // now false, which shows that the stored value was not even rewritten in another form. With
  // true, the same global is stored as 0.
  WriteProfileRunSettings(false);
  EXPECT_EQ(RegistryDword(kSettingsKey, "Backup"), DWORD(5));  // untouched
  EXPECT_EQ(RegistryDword(kSettingsKey, "ShowThemeOfHiddenObj"), DWORD(1));
  EXPECT_EQ(RegistryDword(kSettingsKey, "CheckUpdate"), DWORD(0));
  WriteProfileRunSettings(true);
  EXPECT_EQ(RegistryDword(kSettingsKey, "Backup"), DWORD(0));
  EXPECT_EQ(RegistryDword(kSettingsKey, "PartialSel"), DWORD(1));
  // These globals are not among the values the fixture restores, so the test puts them back for
  // those that follow.
  g_showThemeOfHiddenObj = false;
  g_partialSel = false;
}

// ---------------------------------------------------------------------------
// Start-up and shutdown run in this process

class Startup : public RunSettings {
 protected:
  void SetUp() override
  {
    RunSettings::SetUp();
    g_app.m_cmdInfo = CMapCommandLineInfo();
  }
  void TearDown() override
  {
    g_app.m_cmdInfo = CMapCommandLineInfo();
    g_app.m_startupFinished = false;
    g_errFlags = 146;
    RunSettings::TearDown();
  }
  void Ship(const char* name, const std::string& body) { WriteFile(programDir / name, body); }
};

TEST_F(Startup, MakesUserCopiesAndReadsTheUsersMapIni)
{
  Ship("map.ini", "[Loxmere]\nLogSpace=100\n");
  Ship("attrib.ini", "[Attrib]\n");
  Ship("STREET.ABB", "ST STREET\n");
  // The user's own map.ini is never replaced.
  fs::create_directories(UserData());
  // The user's file differs from the shipped one so that the source of the settings can be told:
  // 1000 * 50 / 2 gives the 25000 expected below, while the shipped LogSpace of 100 would give
  // another limit.
  WriteFile(UserData() / "map.ini", "[Loxmere]\nLogSpace=50\nLogPerInch=1000\n");

  ASSERT_TRUE(g_app.InitInstance());
  EXPECT_TRUE(g_app.m_startupFinished);
  EXPECT_EQ(std::string(g_app.m_mapIniPath), (UserData() / "map.ini").string());
  EXPECT_EQ(ReadFile(UserData() / "map.ini"), "[Loxmere]\nLogSpace=50\nLogPerInch=1000\n");
  EXPECT_EQ(ReadFile(UserData() / "attrib.ini"), "[Attrib]\n");
  EXPECT_EQ(ReadFile(UserData() / "STREET.ABB"), "ST STREET\n");
  EXPECT_FALSE(fs::exists(UserData() / "STREET.DEF"));
  EXPECT_EQ(g_logPerInch, 1000);
  EXPECT_EQ(g_logSpaceMax, 25000);
  EXPECT_EQ(g_app.GetHelpFilePath(), CString((programDir / "map.chm").string()));
  EXPECT_EQ(fs::current_path(), programDir);  // no DefaultPath, no LocalDir

  // The check above does not stop the test when it fails, so the flag is set here to make sure
  // ExitInstance takes the path that stores Backup.
  g_app.m_startupFinished = true;
  EXPECT_EQ(g_app.ExitInstance(), 0);
  EXPECT_EQ(RegistryDword(kSettingsKey, "CheckUpdate"), DWORD(0));
  EXPECT_TRUE(RegistryDword(kSettingsKey, "Backup").has_value());
}

TEST_F(Startup, MissingMapIniEndsStartup)
{
  EXPECT_FALSE(g_app.InitInstance());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Unable to find map.ini");
  // ExitInstance is called even after a failed start-up and still stores the settings that do not
  // depend on m_startupFinished, such as CheckUpdate.
  g_app.ExitInstance();
  // Backup and PartialSel are written only after a finished start-up.
  EXPECT_FALSE(RegistryDword(kSettingsKey, "Backup").has_value());
  EXPECT_FALSE(RegistryDword(kSettingsKey, "PartialSel").has_value());
  EXPECT_EQ(RegistryDword(kSettingsKey, "ShowThemeOfHiddenObj"), DWORD(0));
  EXPECT_EQ(RegistryDword(kSettingsKey, "CheckUpdate"), DWORD(0));
}

TEST_F(Startup, LogSwitchTracesTheSequence)
{
  Ship("map.ini", "[Loxmere]\n");
  fs::path log = root / "run.msg";
  // The log path must be set before InitInstance, as the first traced line is written during
  // start-up.
  SetMessageLogPath(log.c_str());
  g_app.m_cmdInfo = Parse({"/log"});
  ASSERT_TRUE(g_app.InitInstance());
  // The map.ini names no ErrFlags, so the 335 comes from the switch alone.
  EXPECT_EQ(g_errFlags, 335u);
  g_app.ExitInstance();
  std::string text = ReadFile(log);
  size_t fpu = text.find("Floating point control word = ");
  size_t init = text.find("Initializing " + (programDir / "loxmere").string() +
                          "  Version 7.4.2986 - Nov 16 2009");
  size_t ini = text.find("Initializing " + (UserData() / "map.ini").string());
  size_t defaults = text.find("Initializing default value system");
  size_t finished = text.find("Init finished");
  size_t terminating = text.find("Terminating vkwks.dll");
  // A text that is not found has the position npos, the largest size_t, which would pass as the
  // right-hand side of the comparisons below. Each position is therefore asserted to exist before
  // the order is checked.
  ASSERT_NE(fpu, std::string::npos) << text;
  ASSERT_NE(init, std::string::npos) << text;
  ASSERT_NE(ini, std::string::npos) << text;
  ASSERT_NE(defaults, std::string::npos);
  ASSERT_NE(finished, std::string::npos);
  ASSERT_NE(terminating, std::string::npos);
  EXPECT_LT(fpu, init);
  EXPECT_LT(init, ini);
  EXPECT_LT(ini, defaults);
  EXPECT_LT(defaults, finished);
  EXPECT_LT(finished, terminating);
  EXPECT_TRUE(ui.dialogs.empty());  // no dialogs with the log switch
}

TEST_F(Startup, RegServerEndsStartupEarly)
{
  Ship("map.ini", "[Loxmere]\n");
  fs::path log = root / "run.msg";
  SetMessageLogPath(log.c_str());
  // The log switch is there only to show how far start-up gets: it reaches the default value
  // system but never "Init finished". InitInstance returns false here without an error, so
  // m_startupFinished stays false and Backup is not stored at exit.
  g_app.m_cmdInfo = Parse({"/RegServer", "/log"});
  EXPECT_FALSE(g_app.InitInstance());
  EXPECT_FALSE(g_app.m_startupFinished);
  g_app.ExitInstance();
  std::string text = ReadFile(log);
  EXPECT_NE(text.find("Initializing default value system"), std::string::npos) << text;
  EXPECT_EQ(text.find("Init finished"), std::string::npos) << text;
  EXPECT_FALSE(RegistryDword(kSettingsKey, "Backup").has_value());
}

TEST_F(Startup, ADamagedRegistryStoreIsReportedAndStartupGoesOn)
{
  Ship("map.ini", "[Loxmere]\n");
  WriteFile(registryFile,
            "[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]\n"
            "\"MRUSize\"=dword:00000006\n"
            "this line is no registry line\n"
            "\"HandleSize\"=dword:zz\n");
  // Makes the store load again from the file just written; otherwise the damaged lines would not
  // be seen by this process.
  lxwin::RegistryReset();
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_FALSE(ui.dialogs.empty());
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // dialog begins with the load problem.
  EXPECT_EQ(ui.dialogs[0].text.rfind(lxwin::RegistryLoadProblem(), 0), 0u) << ui.dialogs[0].text;
  EXPECT_EQ(g_app.GetMRUSize(), 6);  // what could be read is kept
  g_app.ExitInstance();
}

// ---------------------------------------------------------------------------
// The program itself

// build*/bin/loxmere beside this test program (build*/loxmere/shell/).
fs::path ProgramBinary()
{
  // readlink adds no terminating zero. The zeroed buffer and the byte held back from its size make
  // sure the path ends properly.
  char self[PATH_MAX] = {0};
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    return {};
  // From build/loxmere/shell/startup_test the three steps up give build, and from there
  // build/bin/loxmere. When the link can't be read the function returns an empty path, which the
  // fixture treats as a program that is not built.
  return fs::path(self).parent_path().parent_path().parent_path() / "bin" / "loxmere";
}

// The exit code stays -1 when the program can't be started, and is also -1 when a signal ended it,
// so neither case can be taken for a real exit code of 0 or 1.
struct RunResult {
  int exitCode = -1;
  std::string err;
};

// Builds on the data fixture and not on RunSettings, because the settings change in the child
// process and this process's globals are not touched.
class ProgramRun : public DataEnvFixture {
 protected:
  void SetUp() override
  {
    DataEnvFixture::SetUp();
    fs::path built = ProgramBinary();
    // Skipping in SetUp also keeps the test body from running, so the bodies can rely on the
    // copied program being there.
    if (!fs::exists(built))
      GTEST_SKIP() << "the program is not built: " << built;
    // An installed copy: its parent folder is no build tree.
    fs::copy_file(built, programDir / "loxmere");
    fs::permissions(programDir / "loxmere", fs::perms::owner_all);
    // the worksheet engine is installed beside the program
    fs::path engine = built.parent_path() / "libvkwks.so";
    if (fs::exists(engine))
      fs::copy_file(engine, programDir / "libvkwks.so");
    home = root / "home";
    fs::create_directories(home);
    ShipStartupDataFiles();
  }

  // Starts the program, waits for its end and returns its exit code with what it wrote to standard
  // error. The environment is built from nothing, so the developer's own home folder, registry
  // store and locale settings don't reach the child. An empty folder leaves the child in this
  // process's current folder.
  RunResult Run(std::vector<std::string> args, const fs::path& folder = {},
                const std::vector<std::string>& moreEnvironment = {})
  {
    fs::path errFile = root / "stderr.txt";
    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                    "LX_REGISTRY_FILE=" + registryFile.string(),
                                    "LX_APPDATA_DIR=" + userBase.string(),
                                    "LX_COMMON_APPDATA_DIR=" + commonBase.string(),
                                    "PATH=/usr/bin:/bin"};
    // the sanitizer build's settings (its suppressions of leaks in the
    // system's libraries) hold for the program as for the test
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name))
        env.push_back(std::string(name) + "=" + value);
    // Added before the pointer list is made: envp points into the strings of env, and growing the
    // vector afterwards could move them.
    env.insert(env.end(), moreEnvironment.begin(), moreEnvironment.end());
    std::vector<char*> envp;
    for (auto& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = (programPath.empty() ? programDir / "loxmere" : programPath).string();
    // The program name goes in first for the same reason, as argv points into args. Both pointer
    // lists must end with a null pointer.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so the error file is opened before the child
    // changes its folder.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
      posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    RunResult result;
    // posix_spawn returns the error number itself and does not rely on errno. On failure there is
    // no child to wait for.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
      return result;
    int status = 0;
    // A signal may interrupt the wait without the child having ended, so only that error is
    // retried. Reading the error file comes after the wait, when the child has finished writing.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(errFile);
    return result;
  }

  fs::path home;
  fs::path programPath;  // empty: the installed copy
};

// The program started where the build put it (build/bin/loxmere, the data
// files beside it) is a program like an installed one: start-up makes the
// user's own copies of the data files and writes nothing beside the program
// but its message log.
TEST_F(ProgramRun, TheBuiltProgramMakesTheUsersCopiesAndLeavesItsFolderAlone)
{
  const fs::path built = ProgramBinary();
  const fs::path folder = built.parent_path();
  if (!fs::exists(folder / "map.set"))
    GTEST_SKIP() << "the data files are not beside the built program";
  // Maps each file name to its size and time of last change, joined as size@time. Comparing the
  // two maps at the end shows a file that was added, removed, resized or rewritten with the same
  // length. The message log is left out because the program may write it.
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "loxmere.msg")
      before[entry.path().filename().string()] = std::to_string(fs::file_size(entry.path())) + "@" +
          std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
  programPath = built;
  RunResult run = Run({});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The list of names ends with a null pointer. Each file must exist and have the same content as
  // the one beside the program.
  for (const char* const* name = g_userDataFiles; *name; ++name) {
    EXPECT_TRUE(fs::exists(UserData() / *name)) << *name;
    EXPECT_EQ(ReadFile(UserData() / *name), ReadFile(folder / *name)) << *name;
  }
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "loxmere.msg")
      after[entry.path().filename().string()] = std::to_string(fs::file_size(entry.path())) + "@" +
          std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
  EXPECT_EQ(after, before);
}

TEST_F(ProgramRun, StartsWithDefaultsDespiteDamagedFiles)
{
  // One file of each kind is damaged at once: a word and control characters where numbers belong,
  // a settings file that is none, and a registry line without form. The run must still end with 0.
  const std::string mapIni = "[Loxmere]\nErrFlags=lots\nLogSpace=\x01\x02\n";
  const std::string mapSet = "\x01\x02 not a settings file\n";
  WriteFile(programDir / "map.ini", mapIni);
  WriteFile(programDir / "map.set", mapSet);
  WriteFile(registryFile, "[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]\n"
                          "garbage line\n\"MRUSize\"=dword:00000005\n");
  RunResult run = Run({});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // In the child the messages arrive on standard error, where the in-process tests find them in
  // the list of dialogs.
  EXPECT_NE(run.err.find("\"lots\" of ErrFlags"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("registry"), std::string::npos) << run.err;
  // The user's copies were made, and left as they were.
  EXPECT_EQ(ReadFile(UserData() / "map.ini"), mapIni);
  EXPECT_EQ(ReadFile(UserData() / "map.set"), mapSet);
  // The messages are in the log as well.
  std::string log = ReadFile(programDir / "loxmere.msg");
  EXPECT_NE(log.find("\"lots\" of ErrFlags"), std::string::npos) << log;
  // Nothing the user had is lost: the damaged store is kept aside.
  EXPECT_TRUE(fs::exists(registryFile.string() + ".bad") ||
              ReadFile(registryFile).find("MRUSize") != std::string::npos);
}

TEST_F(ProgramRun, MissingMapIniFails)
{
  RunResult run = Run({});
  // The code 1 is the program's own failure; a program that did not start would give -1.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Unable to find map.ini"), std::string::npos) << run.err;
}

// The user starts the program in a folder of their own and names a document
// there that does not exist: the message gives its full path.
TEST_F(ProgramRun, AMissingRelativeDocumentIsReportedWithItsFullPath)
{
  // A usable map.ini lets start-up get past its own files, so that the missing document is what
  // ends the run.
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  const fs::path work = root / "work";
  fs::create_directories(work / "maps");
  // The name is relative to the start folder, so the message has to show root/work/maps/gone.vkm.
  // The maps folder exists and only the document is missing.
  RunResult run = Run({"maps/gone.vkm"}, work);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Unable to find " + (work / "maps" / "gone.vkm").string()), std::string::npos)
      << run.err;
}

// A user whose locale writes numbers with a decimal comma: the program reads
// its own files (the type library's defaults, the settings) with a decimal
// point as everywhere else, starts and ends normally.
TEST_F(ProgramRun, StartsInALocaleWithADecimalComma)
{
  const fs::path locales = root / "locales";
  fs::create_directories(locales);
  const std::string make = "PATH=/usr/bin:/bin; localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                           "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0 || !fs::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma can be made here (the locales' sources are not installed)";
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  // LOCPATH makes the C library look for locales in the private folder, so none has to be
  // installed on the system. Under this locale a C number parser would stop at the point and read
  // "0.5" as 0, which the check for "bad default" is meant to catch.
  RunResult run = Run({}, {}, {"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("bad default"), std::string::npos) << run.err;
}

TEST_F(ProgramRun, HelpPrintsUsage)
{
  // No map.ini is written here, yet the exit code is 0: help is answered without the files a
  // normal start needs.
  RunResult run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.err.empty()) << run.err;
}

}  // namespace
