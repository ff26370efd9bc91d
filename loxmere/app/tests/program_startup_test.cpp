// The program's start-up with its windows: the trace of a normal start with
// the log switch, the missing map.ini, and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "afx/DocView.h"
#include "afx/WinApp.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "docking/Docking.h"
#include "app/ProgramStartup.h"
#include "base/tests/data_env_support.h"
#include "document/PlotDoc.h"
#include "shell/CommandLine.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"

namespace {
// A bare document class with no data of its own, so that start-up can make its new document
// through runtime class information without bringing in the plot document. Tests that open or save
// a real map install CPlotDoc instead.
class CStartDoc : public CDocument {
  DECLARE_DYNCREATE(CStartDoc)
};
IMPLEMENT_DYNCREATE(CStartDoc, CDocument)

using lxtest::DataEnvFixture;
using lxtest::ReadFile;
using lxtest::WriteFile;

// Runs the real start-up steps against temporary data folders. InstallProgramStartup fills the
// steps of the global g_app and ties them to the windows member, which is how a test sees what
// start-up created. Because g_app outlives each test, whatever a test changes in it has to be put
// back in TearDown.
class ProgramStartup : public DataEnvFixture {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    DataEnvFixture::SetUp();
    ShipStartupDataFiles();
    g_app.m_cmdInfo = CMapCommandLineInfo();
    // Saved before InstallProgramStartup replaces the steps; taken afterwards, the copy would hold
    // this test's own steps and TearDown would restore nothing.
    saved = g_app.m_startupSteps;
    InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CStartDoc));
  }
  void TearDown() override
  {
    // The installed steps work on the windows member, which goes away with the fixture, so they
    // must not stay in g_app beyond this point.
    g_app.m_startupSteps = saved;
    g_app.m_cmdInfo = CMapCommandLineInfo();
    g_app.m_startupFinished = false;
    g_errFlags = 146;
    DataEnvFixture::TearDown();
  }
  void Parse(std::vector<const char*> args)
  {
    // ParseCommandLine expects the usual argv layout with the program name first. Parse({"/l"})
    // therefore passes two arguments, "loxmere" and "/l".
    args.insert(args.begin(), "loxmere");
    g_app.m_cmdInfo.ParseCommandLine(int(args.size()), args.data());
  }
  ProgramWindows windows;
  CStartupSteps saved;
};
}  // namespace

TEST_F(ProgramStartup, LogSwitchWritesTheTraceSequence)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  Parse({"/l"});
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_NE(GetMainFrame(), nullptr);
  EXPECT_TRUE(GetMainFrame()->IsWindowVisible());
  ASSERT_TRUE(windows.files);
  EXPECT_EQ(windows.files->Documents().size(), 1u);  // the shell's new document
  EXPECT_TRUE(windows.startupDonePosted);
  g_app.ExitInstance();
  EXPECT_EQ(GetMainFrame(), nullptr);

  // Read only after ExitInstance, since the last three expected lines belong to shutdown.
  std::string text = ReadFile(logPath);
  const std::string expected[] = {
      "Initializing " + (programDir / "loxmere").string() + "  Version 7.4.2986 - Nov 16 2009",
      "Initializing " + (UserData() / "map.ini").string(),
      "Initializing OLE",
      "Initializing zadeva subsystem",
      "Initializing vkwks.dll",
      "Initializing vazudur2.dll",
      "Initializing vkcomlib",
      "Initializing handles",
      "Initializing vkimport",
      "Initializing default value system",
      "Initializing VK Data Access system",
      "Init finished",
      "Terminating vkwks.dll",
      "Terminating vazudur2.dll",
      "Terminating zadeva subsystem",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    // Each search starts where the previous match ended, so the lines must appear in this order,
    // while other text may stand between them. A line that occurs only before the previous match
    // counts as missing.
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    at = found + line.size();
  }
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ProgramStartup, MissingMapIniEndsStartupWith5015)
{
  // SetUp ships the other data files but no map.ini, and this test is the one that does not write
  // it, so the search for it fails.
  EXPECT_FALSE(g_app.InitInstance());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find map.ini");
  EXPECT_EQ(GetMainFrame(), nullptr);  // nothing after the failed step ran
  // ExitInstance is called after a failed InitInstance as well, so shutdown has to cope with a
  // start that stopped part way.
  g_app.ExitInstance();
}

TEST_F(ProgramStartup, AFailingStepEndsStartupWithItsMessage)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  struct Case {
    // A pointer to a data member: it names which step of CStartupSteps to replace, so one loop can
    // break a different step in each round.
    std::function<bool()> CStartupSteps::*step;
    const char* message;  // null: the step reports its own
  } cases[] = {
      {&CStartupSteps::startOle, "Unable to initialize OLE"},
      {&CStartupSteps::startImportLibrary, "Unable to initialize Import system"},
      {&CStartupSteps::startWorksheetLibrary, nullptr},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    // Built afresh in each round, otherwise the step broken in the round before would still fail
    // first and hide the one under test.
    g_app.m_startupSteps = CStartupSteps();
    InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CStartDoc));
    // The member access binds before the assignment, so this replaces just the chosen step and
    // leaves the other installed steps working.
    g_app.m_startupSteps.*c.step = [] { return false; };
    EXPECT_FALSE(g_app.InitInstance());
    EXPECT_FALSE(g_app.m_startupFinished);
    // (the frame reports the missing user tool-bar images and goes on)
    if (c.message) {
      ASSERT_FALSE(ui.dialogs.empty()) << c.message;
      // The last message is compared, not the first, because the frame may already have reported
      // its missing images.
      EXPECT_EQ(ui.dialogs.back().text, c.message);
    } else {
      // A step that reports its own failure must not get a second, general message on top, so no
      // dialog may contain "Unable to initialize".
      for (const auto& d : ui.dialogs)
        EXPECT_EQ(d.text.find("Unable to initialize"), std::string::npos) << d.text;
    }
    g_app.ExitInstance();
  }
}

// The attribute library's settings and the named spectra are found through
// the data-file search; either missing ends start-up with 5015, before the
// document and the main window are shown.
TEST_F(ProgramStartup, AMissingAttributeFileEndsStartupWith5015)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"attrib.ini", "Unable to find Attrib.ini"},
      {"ColorSpectrum.ini", "Unable to find ColorSpectrum.ini"},
  };
  for (const auto& c : cases) {
    // Puts back the file removed in the previous round, so that exactly one is missing each time:
    // in the second round attrib.ini is there again and only ColorSpectrum.ini is gone.
    ShipStartupDataFiles();
    std::filesystem::remove(programDir / c.file);
    std::filesystem::remove(UserData() / c.file);  // a copy an earlier start made
    ui.dialogs.clear();
    EXPECT_FALSE(g_app.InitInstance()) << c.file;
    EXPECT_FALSE(g_app.m_startupFinished);
    bool reported = false;
    for (const auto& d : ui.dialogs)
      reported = reported || d.text == c.message;
    EXPECT_TRUE(reported) << c.file;
    // Start-up may stop before the file commands exist or after; both are accepted as long as no
    // document is open. The null test comes first to guard the call.
    EXPECT_TRUE(windows.files == nullptr || windows.files->Documents().empty()) << c.file;
    g_app.ExitInstance();
  }
}

TEST_F(ProgramStartup, AMissingDocumentOnTheCommandLineEndsStartupWith5015)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  std::string missing = (root / "cwd" / "gone.vkm").string();
  Parse({missing.c_str()});
  EXPECT_FALSE(g_app.InitInstance());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Unable to find " + missing);
  g_app.ExitInstance();
}

namespace {
namespace fs = std::filesystem;

// A map document file as the program writes it.
void WriteMapDocument(const fs::path& path)
{
  fs::create_directories(path.parent_path());
  LXDocTemplate tmpl(101, RUNTIME_CLASS(CPlotDoc), nullptr, nullptr);
  CAppFileCommands files(&tmpl);
  CDocument* doc = files.FileNew();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(files.FileSaveAs(doc, path.c_str()));
  // Drops the document while tmpl, which files refers to, still exists.
  files.DiscardAll();
}
}  // namespace

// The document named on the command line is found from the folder the user
// started the program in, although start-up makes another folder current.
TEST_F(ProgramStartup, ADocumentNamedRelativeToTheStartFolderOpens)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  const fs::path map = root / "work" / "maps" / "one.vkm";
  WriteMapDocument(map);
  fs::create_directories(root / "other");
  struct Case {
    fs::path start;
    const char* argument;
  } cases[] = {
      {root / "work", "maps/one.vkm"},
      {root / "work" / "maps", "./one.vkm"},
      {root / "other", "../work/maps/one.vkm"},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    // Clears the document name parsed in the round before, so each round opens only its own
    // argument.
    g_app.m_cmdInfo = CMapCommandLineInfo();
    g_app.m_startupSteps = CStartupSteps();
    InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CPlotDoc));
    // Set before parsing and start-up, because the relative argument counts from this folder. From
    // root/other, "../work/maps/one.vkm" leads to root/work/maps/one.vkm, the same file as in the
    // other two cases.
    fs::current_path(c.start);
    Parse({c.argument});
    ASSERT_TRUE(g_app.InitInstance()) << c.argument;
    EXPECT_NE(fs::current_path(), c.start) << "start-up made another folder current";
    ASSERT_TRUE(windows.files);
    std::vector<CDocument*> docs = windows.files->Documents();
    ASSERT_EQ(docs.size(), 1u) << c.argument;
    EXPECT_TRUE(docs[0]->IsKindOf(RUNTIME_CLASS(CPlotDoc)));
    // The stored path must be the full one with "." and ".." folded away, whichever way the
    // argument was written.
    EXPECT_EQ(docs[0]->GetPathName().str(), map.string()) << c.argument;
    EXPECT_STREQ(docs[0]->GetTitle(), "one.vkm");
    for (const auto& d : ui.dialogs)
      EXPECT_EQ(d.text.find("one.vkm"), std::string::npos) << d.text;
    g_app.ExitInstance();
  }
}

TEST_F(ProgramStartup, AMissingRelativeDocumentIsReportedWithItsFullPath)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  fs::create_directories(root / "work" / "maps");
  fs::current_path(root / "work");
  Parse({"maps/../maps/gone.vkm"});
  EXPECT_FALSE(g_app.InitInstance());
  ASSERT_FALSE(ui.dialogs.empty());
  // "maps/../maps/gone.vkm" from root/work is reported as root/work/maps/gone.vkm: made absolute
  // and with the detour removed.
  EXPECT_EQ(ui.dialogs.back().text, "Unable to find " + (root / "work" / "maps" / "gone.vkm").string());
  g_app.ExitInstance();
}

namespace {
// Global because the message box hook is a plain function and cannot carry state of its own.
std::vector<std::string> g_questions;
// Stands in for the message box: records the question and answers No, so the close goes on without
// saving and without waiting for a user.
int AnswerNo(const char* text, const char*, UINT)
{
  g_questions.push_back(text);
  return IDNO;
}
}  // namespace

// File > Exit chosen from the menu bar takes the close road of the frame:
// the save question, the settings written back, the end of the run.
TEST_F(ProgramStartup, FileExitFromTheMenuAsksToSaveAndEndsTheProgram)
{
  WriteFile(programDir / "map.ini", "[Loxmere]\n");
  fs::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", programDir / "map.set");
  // a user who answered the file-association prompt for good
  g_app.WriteVersionedProfileInt("Settings", "DisableAssocDlg", 1);
  g_app.m_startupSteps = CStartupSteps();
  InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CPlotDoc));
  ASSERT_TRUE(g_app.InitInstance());
  CMainFrame* frame = GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(windows.files->Documents().size(), 1u);
  // long operations of the run see its input between their steps
  COperationInputQueue* queue = SetOperationInputQueue(nullptr);
  EXPECT_NE(queue, nullptr);
  EXPECT_EQ(queue, windows.inputQueue.get());
  // SetOperationInputQueue returns the queue it replaces, so the only way to look at it here is to
  // take it out; it must be put back before the run.
  SetOperationInputQueue(queue);
  // Without the modified flag the close would have no reason to ask the save question.
  windows.files->Documents()[0]->SetModifiedFlag(true);
  // a setting changed in this run, to be written back at the end
  const std::string folder = (root / "maps" / "start.vkm").string();
  ASSERT_TRUE(SetDefSetText(DS_foVKM, folder.c_str()));
  // Kept as a copy because the file is read again after the program has shut down. The null check
  // is needed since a std::string must not be built from a null pointer.
  const std::string settingsFile = GetCurrentSettingsFile() ? GetCurrentSettingsFile() : "";
  ASSERT_FALSE(settingsFile.empty());
  // Shows that the new value is not on disk yet, so finding it after the run proves that closing
  // wrote it.
  EXPECT_EQ(ReadFile(settingsFile).find(folder), std::string::npos);

  g_questions.clear();
  AfxMessageBoxHook old = AfxSetMessageBoxHook(&AnswerNo);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57665));
  // should the run not end, a watchdog ends it (and the test fails below)
  std::atomic<bool> ended{false};
  std::thread watchdog([&ended] {
    // Two hundred waits of 100 ms give the run about 20 seconds. Checking ended at each wait lets
    // the thread stop within about a tenth of a second once the run is over.
    for (int i = 0; i < 200 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended)
      PostQuitMessage(7);
  });
  const int exitCode = g_app.Run();
  // Must come before join, which would otherwise wait out the whole 20 seconds.
  ended = true;
  watchdog.join();
  AfxSetMessageBoxHook(old);

  // Zero tells a normal close from the 7 that the watchdog posts.
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(g_questions, std::vector<std::string>{"Save changes to Map1?"});
  EXPECT_EQ(GetMainFrame(), nullptr);
  EXPECT_FALSE(windows.files);
  // A null return means the exit took out the queue that start-up had installed.
  EXPECT_EQ(SetOperationInputQueue(nullptr), nullptr);
  // the settings of the run are written back
  EXPECT_NE(ReadFile(settingsFile).find(folder), std::string::npos);
  const char* settingsKey = "Software\\Veltmark\\Loxmere\\7\\Settings";
  EXPECT_TRUE(RegistryString(settingsKey, "MainWindowPos").has_value());
  EXPECT_TRUE(RegistryDword(settingsKey, "Backup").has_value());
  // Comparing with an optional also fails when the value is absent, so it must both exist and be
  // 0.
  EXPECT_EQ(RegistryDword(settingsKey, "CheckUpdate"), std::optional<DWORD>(0));
}

TEST(ProgramMenus, ContextMenusOfTheMap)
{
  ASSERT_TRUE(RegisterProgramMenus());
  struct Case {
    UINT id;
    std::vector<UINT> has;
    // The lists in has and lacks keep similar menus apart: 1101, 1110 and 1115 belong to menu 105
    // and not to 106, while 1102, 1267 and 1300 are the other way round.
    std::vector<UINT> lacks;
  } cases[] = {
      {104, {1013, 57637, 1266, 1036, 1136}, {57632}},
      {105, {57632, 1101, 1110, 1115, 1264, 1268}, {1102, 1267, 1300}},
      {106, {1102, 1267, 1300, 1305, 1268}, {1101, 1110, 1115}},
      {129, {1266, 1295, 1029, 1028, 1030, 1286}, {1013}},
      {100, {57600, 57601, 57603, 57604, 1268, 1180, 1208, 57664}, {}},
  };
  for (const Case& c : cases) {
    CMenu m;
    ASSERT_TRUE(m.LoadMenu(c.id)) << c.id;
    CMenu* popup = m.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    auto find = [&](UINT cmd) {
      CString text;
      // MF_BYCOMMAND looks through the submenus too and gives the length of the text, 0 when the
      // command is not found.
      return m.GetMenuString(cmd, text, MF_BYCOMMAND) > 0;
    };
    for (UINT cmd : c.has)
      EXPECT_TRUE(find(cmd)) << c.id << " " << cmd;
    for (UINT cmd : c.lacks)
      EXPECT_FALSE(find(cmd)) << c.id << " " << cmd;
  }
}

TEST(ProgramMenus, ContextMenusRegisteredByName)
{
  AfxEnsureWindowSystem();
  // Both menu tests register the menus, in one process or in separate ones, so a repeated call has
  // to succeed as well.
  ASSERT_TRUE(RegisterProgramMenus());
  CBCGPWorkspace workspace;
  // 104, 105, 106, 107, 129 exist so far, and 125 once a Territory Manager was made
  EXPECT_EQ(RegisterContextMenus(workspace), AfxHasMenu(125) ? 6 : 5);
  CBCGPContextMenuManager* manager = workspace.GetContextMenuManager();
  ASSERT_NE(manager, nullptr);
  // Starts at 0 so that a lookup which finds the menu but does not fill in its id fails the
  // comparison below.
  UINT id = 0;
  ASSERT_NE(manager->GetMenuByName("Multi-object context menu", &id), nullptr);
  EXPECT_EQ(id, 106u);
  EXPECT_NE(manager->GetMenuByName("Inset box context menu"), nullptr);
  ASSERT_NE(manager->GetMenuByName("Worksheet context menu", &id), nullptr);
  EXPECT_EQ(id, 107u);
}
