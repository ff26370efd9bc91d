// The application object's overrides and the later start-up steps: an
// exception escaping a message handler, the terminate handler, the update
// check, the default user tools, dropped files, the file types, embedding
// and registration, ODBC and the message filter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "app/SplashWindow.h"
#include "program_startup_fixture.h"
#include "base/tests/data_env_support.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "shell/CommandLine.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "win/registry.h"
#include "testsupport/MessageFixture.h"

namespace fs = std::filesystem;

namespace {

using lxtest::DataEnvFixture;
using lxtest::ReadFile;
using lxtest::WriteFile;

// What a message handler throws.
enum class Throw { Nothing, UserException, FileException, StdException, LibraryException };
Throw g_throw = Throw::Nothing;
int g_handled = 0;

// Counts the call before it throws, so a test can tell a handler that threw from one that was
// never reached. The cases need no break: apart from Nothing, each leaves by an exception. The
// class library's exceptions travel as pointers, the other two as objects, and the guard has to
// catch both kinds.
void ThrowAsAsked()
{
  ++g_handled;
  switch (g_throw) {
    case Throw::Nothing: return;
    case Throw::UserException: AfxThrowUserException();
    case Throw::FileException: AfxThrowFileException(CFileException::fileNotFound, -1, "lost.vkm");
    case Throw::StdException: throw std::runtime_error("vector too long");
    case Throw::LibraryException: throw VKException();
  }
}

// Each handler goes through ThrowAsAsked, so one window can raise the chosen exception from a
// creation, paint, timer or command message. As WM_CREATE is among them, g_throw must be Nothing
// while a test makes the window, unless the failing creation is what it tests.
class CThrowingWnd : public CWnd {
 public:
  LRESULT OnCreateMsg(WPARAM, LPARAM)
  {
    ThrowAsAsked();
    return 0;
  }
  LRESULT OnPaintMsg(WPARAM, LPARAM)
  {
    ThrowAsAsked();
    return 0;
  }
  void OnTimer(UINT_PTR) { ThrowAsAsked(); }
  void OnCommandThrow() { ThrowAsAsked(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_MESSAGE(WM_CREATE, OnCreateMsg)
  ON_MESSAGE(WM_PAINT, OnPaintMsg)
  ON_WM_TIMER()
  ON_COMMAND(4242, OnCommandThrow)
END_MESSAGE_MAP()

class StartupFixture : public lxtest::ProgramStartupFixture {
 protected:
  // These settings are global to the process and would carry over into the next test. With the
  // window procedure set back to null, the class library's own one is in use again, which the test
  // without the guard relies on.
  void TearDown() override
  {
    CMapApp::SetLocalMonthForTests(0);
    AfxSetWndProc(nullptr);
    g_errFlags = 146;
    g_throw = Throw::Nothing;
    ProgramStartupFixture::TearDown();
  }
  // Puts the program name in front, as the parser gets the arguments in the form of argv. Call it
  // before InitInstance, which acts on m_cmdInfo.
  void Parse(std::vector<const char*> args)
  {
    args.insert(args.begin(), "loxmere");
    g_app.m_cmdInfo.ParseCommandLine(int(args.size()), args.data());
  }
  // Without map.ini InitInstance fails, so a test that needs a complete start calls this first.
  // Each extra setting is a whole key=value line with its newline, and lands in the [Loxmere]
  // section.
  void WriteMapIni(const std::string& extra = "") { WriteFile(programDir / "map.ini", "[Loxmere]\n" + extra); }
};

}  // namespace

// --- Exceptions escaping a message handler -----------------------------------

TEST_F(StartupFixture, AnExceptionInAHandlerIsReportedAndTheMessageGetsItsResult)
{
  AfxSetWndProc(&WndProcExceptionGuard);
  g_errFlags = 146 | 0x3;  // level 3 too: the technical-support line is shown
  struct Case {
    Throw what;
    UINT message;
    WPARAM wParam;
    // What SendMessage must return. After a class library exception a command counts as handled
    // and gives 1, while paint and timer give 0; a standard exception or a VKException gives 0
    // even for a command.
    LRESULT result;
    std::vector<std::string> texts;  // the messages shown, in order
  } cases[] = {
      {Throw::FileException, WM_PAINT, 0, 0, {"lost.vkm"}},
      {Throw::FileException, WM_COMMAND, 4242, 1, {"lost.vkm"}},
      {Throw::FileException, WM_TIMER, 7, 0, {"lost.vkm"}},
      {Throw::UserException, WM_COMMAND, 4242, 1, {"Unhandled CUserException"}},
      {Throw::UserException, WM_PAINT, 0, 0, {"Unhandled CUserException"}},
      {Throw::StdException, WM_COMMAND, 4242, 0,
       {"Unhandled Microsoft Standard Library Exception: vector too long"}},
      {Throw::StdException, WM_TIMER, 7, 0, {"Unhandled Microsoft Standard Library Exception: vector too long"}},
      {Throw::LibraryException, WM_COMMAND, 4242, 0, {}},
      {Throw::Nothing, WM_COMMAND, 4242, 1, {}},
  };
  CThrowingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "thrower", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  for (const Case& c : cases) {
    ui.dialogs.clear();
    g_throw = c.what;
    // Creating the window has already counted one call, and so has each earlier round.
    g_handled = 0;
    // No case expects 12345, so a result that was never assigned shows up.
    LRESULT r = 12345;
    EXPECT_NO_THROW(r = wnd.SendMessage(c.message, c.wParam, 0));
    EXPECT_EQ(g_handled, 1) << c.message;
    EXPECT_EQ(r, c.result) << int(c.what) << " " << c.message;
    // A mismatch must end the test here, as the loop below indexes dialogs by the expected texts.
    // For VKException both are empty: it is swallowed without a message.
    ASSERT_EQ(ui.dialogs.size(), c.texts.size()) << int(c.what) << " " << c.message;
    for (size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_NE(ui.dialogs[i].text.find(c.texts[i]), std::string::npos) << ui.dialogs[i].text;
  }
  // the window goes on working
  g_throw = Throw::Nothing;
  g_handled = 0;
  wnd.SendMessage(WM_TIMER, 7, 0);
  EXPECT_EQ(g_handled, 1);
}

TEST_F(StartupFixture, AWindowWhoseCreationThrowsIsNotMade)
{
  AfxSetWndProc(&WndProcExceptionGuard);
  // Set before CreateEx, so the exception comes out of WM_CREATE. The guard must turn it into a
  // refused creation, not into the plain 0 it gives for a paint message, which would let the
  // window live.
  g_throw = Throw::FileException;
  CThrowingWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, nullptr, "thrower", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("lost.vkm"), std::string::npos);
}

TEST_F(StartupFixture, WithoutTheProgramsGuardAStandardExceptionStillReachesTheCaller)
{
  // the class library's own procedure catches its own exceptions only
  CThrowingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "thrower", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  g_throw = Throw::StdException;
  EXPECT_THROW(wnd.SendMessage(WM_TIMER, 1, 0), std::runtime_error);
  g_throw = Throw::FileException;
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 4242, 0), 1);
}

TEST_F(StartupFixture, StartupInstallsTheGuard)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  EXPECT_EQ(AfxGetWndProc(), &WndProcExceptionGuard);
  g_app.ExitInstance();
}

// --- The terminate handler -----------------------------------------------------


TEST(StartupTerminate, TerminateReportsTheInternalErrorAndEndsWithExitCode1)
{
  // In this style the child runs the test program again from its start instead of going on from a
  // fork, so threads of the parent cannot disturb it. The message dialog and the terminate handler
  // are replaced in the child only, and the expected text is looked for in the child's error
  // stream, hence the echo.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The message dialog of the child: the text on the error stream.
        static lxtest::RecordingUi ui;
        ui.echo = true;
        SetMessageUi(&ui);
        g_errFlags = 146;
        std::set_terminate(&CMapApp::OnTerminate);
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "\\[Internal Error");
}

// --- The update check ------------------------------------------------------------

TEST_F(StartupFixture, UpdateCheckValues)
{
  // The flag and the month lead to separate calls. For {1, 4, 5, true} the non-zero CheckUpdate
  // gives kind 0, then month 4 differing from 5 gives kind 1. With {0, 5, 5, true} the month is
  // already checked and nothing is called; with {2, 12, 1, false} the months differ but the
  // periodic check is not allowed, so only kind 0 remains.
  struct Case {
    int checkUpdate, checkedMonth, month;
    bool allow;
    std::vector<int> calls;
  } cases[] = {
      {0, 0, 5, false, {}},
      {1, 5, 5, false, {0}},
      {0, 4, 5, true, {1}},
      {1, 4, 5, true, {0, 1}},
      {0, 5, 5, true, {}},
      {2, 12, 1, false, {0}},
  };
  WriteMapIni();
  for (const Case& c : cases) {
    std::vector<int> calls;
    g_app.m_startupSteps.checkForUpdate = [&calls](int kind) { calls.push_back(kind); };
    g_app.WriteVersionedProfileInt("Settings", "CheckUpdate", c.checkUpdate);
    g_app.WriteVersionedProfileInt("Settings", "CheckedMonth", c.checkedMonth);
    g_app.WriteVersionedProfileInt("Settings", "AllowCheckForUpdatePeriodically", c.allow ? 1 : 0);
    CMapApp::SetLocalMonthForTests(c.month);
    ASSERT_TRUE(g_app.InitInstance());
    EXPECT_EQ(calls, c.calls) << c.checkUpdate << " " << c.checkedMonth << " " << c.allow;
    // CheckUpdate is 1 while the program runs and 0 once ExitInstance is through. A run that ends
    // without ExitInstance therefore leaves 1 behind, and the next start makes the kind 0 call.
    EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "CheckUpdate", -1), 1u);
    g_app.ExitInstance();
    EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "CheckUpdate", -1), 0u);
    EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "CheckedMonth", -1), UINT(c.checkedMonth));
  }
}

TEST_F(StartupFixture, AFailedStartupNeverChecksForUpdates)
{
  std::vector<int> calls;
  g_app.m_startupSteps.checkForUpdate = [&calls](int kind) { calls.push_back(kind); };
  // With this flag a complete start would make the kind 0 call, so the empty list shows that the
  // failure came first. ExitInstance still clears the flag.
  g_app.WriteVersionedProfileInt("Settings", "CheckUpdate", 1);
  EXPECT_FALSE(g_app.InitInstance());  // no map.ini
  EXPECT_TRUE(calls.empty());
  g_app.ExitInstance();
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "CheckUpdate", -1), 0u);
}

// --- Docking managers and user tools ------------------------------------------

TEST_F(StartupFixture, TwoDefaultUserToolsWhenTheListIsEmpty)
{
  WriteMapIni(std::string(kUsgsOnlineSetting) + "=https://geodata.example.gov/\n" + kGeocodingServiceSetting +
              "=https://geocode.example.org/\n");
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_TRUE(windows.workspace);
  EXPECT_NE(windows.workspace->GetContextMenuManager(), nullptr);
  EXPECT_NE(windows.workspace->GetKeyboardManager(), nullptr);
  CBCGPUserToolsManager* tools = windows.workspace->GetUserToolsManager();
  ASSERT_NE(tools, nullptr);
  // The tools' own commands follow the entry command: 1221 is the entry, 1222 the first tool, 1223
  // the second.
  EXPECT_EQ(tools->GetToolsEntryCmd(), 1221u);
  EXPECT_EQ(tools->GetMaxTools(), 10);
  ASSERT_EQ(tools->GetUserTools().GetCount(), 2);
  struct Expected {
    const char* label;
    const char* command;
    UINT id;
  } expected[] = {{"USGS Online", "https://geodata.example.gov/", 1222},
                  {"Online Geocoding Service", "https://geocode.example.org/", 1223}};
  POSITION pos = tools->GetUserTools().GetHeadPosition();
  for (const Expected& e : expected) {
    auto* tool = static_cast<CBCGPUserTool*>(tools->GetUserTools().GetNext(pos));
    EXPECT_EQ(tool->m_strLabel, CString(e.label));
    EXPECT_EQ(tool->m_strCommand, CString(e.command));
    EXPECT_EQ(tool->GetCommandId(), e.id);
  }
  // one more start with the list there adds nothing
  CBCGPUserTool* first = static_cast<CBCGPUserTool*>(tools->GetUserTools().GetHead());
  // One tool is left, so the list is shorter than the defaults but not empty. Running the step
  // again must not bring the removed tool back: a user who deletes one default tool keeps it
  // deleted while another remains.
  tools->RemoveTool(first);
  ASSERT_EQ(tools->GetUserTools().GetCount(), 1);
  g_app.m_startupSteps.loadFindHistoryAndTools();
  EXPECT_EQ(tools->GetUserTools().GetCount(), 1);
  g_app.ExitInstance();
}

TEST_F(StartupFixture, AUserToolWithoutAnAddressIsNotAdded)
{
  WriteMapIni(std::string(kGeocodingServiceSetting) + "=https://geocode.example.org/\n");
  ASSERT_TRUE(g_app.InitInstance());
  CBCGPUserToolsManager* tools = windows.workspace->GetUserToolsManager();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->GetUserTools().GetCount(), 1);
  EXPECT_EQ(static_cast<CBCGPUserTool*>(tools->GetUserTools().GetHead())->m_strLabel,
            CString("Online Geocoding Service"));
  g_app.ExitInstance();
}

// --- Dropped files ------------------------------------------------------------------

TEST_F(StartupFixture, FilesDroppedOnTheMainFrameOpenAsDocuments)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_TRUE(windows.files);
  CMainFrame* frame = GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->GetExStyle() & WS_EX_ACCEPTFILES);
  // two saved map documents, closed again
  std::vector<std::string> paths;
  // Saving and closing puts the maps on disk with no document open for them, so the drop has to
  // load them from their files.
  for (const char* name : {"first.vkm", "second.vkm"}) {
    CDocument* doc = windows.files->FileNew();
    ASSERT_NE(doc, nullptr);
    std::string path = (cwd / name).string();
    ASSERT_TRUE(windows.files->FileSaveAs(doc, path.c_str()));
    ASSERT_TRUE(windows.files->CloseDocument(doc));
    paths.push_back(path);
  }
  for (CDocument* doc : windows.files->Documents())
    windows.files->CloseDocument(doc);  // the shell's new document
  ASSERT_TRUE(windows.files->Documents().empty());

  // a drop on another window opens nothing
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
  const char* files[] = {paths[0].c_str(), paths[1].c_str()};
  other.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxCreateDropHandle(files, 2)), 0);
  EXPECT_TRUE(windows.files->Documents().empty());

  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxCreateDropHandle(files, 2)), 0);
  std::vector<CDocument*> docs = windows.files->Documents();
  ASSERT_EQ(docs.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(fs::path(static_cast<const char*>(docs[i]->GetPathName())).filename(), fs::path(paths[i]).filename());
  g_app.ExitInstance();
}

// --- File types --------------------------------------------------------------------

namespace {
std::string ClassesValue(const char* key)
{
  char buffer[1024] = {0};
  LONG size = sizeof buffer;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, buffer, &size) != ERROR_SUCCESS)
    return "<none>";
  return buffer;
}
}  // namespace

TEST_F(StartupFixture, StartupRegistersTheMapFileType)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  // The commands hold this path in quotes, so that a directory with spaces stays one argument; the
  // icon value holds it bare, followed by the icon index.
  const std::string program = (programDir / "loxmere").string();
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {".vkm", "Loxmere.Map"},
      {"Loxmere.Map", "Map Document"},
      {"Loxmere.Map\\shell\\open\\command", "\"" + program + "\" \"%1\""},
      {"Loxmere.Map\\shell\\print\\command", "\"" + program + "\" /p \"%1\""},
      {"Loxmere.Map\\DefaultIcon", program + ",1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassesValue(c.key), c.value) << c.key;
  g_app.ExitInstance();
}

TEST_F(StartupFixture, AnotherProgramsExtensionIsLeftAlone)
{
  // 13 is the length of Other.Program without its terminating zero.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".vkm", REG_SZ, "Other.Program", 13), ERROR_SUCCESS);
  RegisterShellFileTypes(false);
  EXPECT_EQ(ClassesValue(".vkm"), "Other.Program");
  EXPECT_EQ(ClassesValue("Loxmere.Map"), "Map Document");
  EXPECT_EQ(ClassesValue("Loxmere.Map\\shell\\print\\command"), "<none>");  // the plain form only
}

// --- Embedding, registration, unregistration ------------------------------------

TEST_F(StartupFixture, RegServerEndsStartupWithoutSplashOrDocument)
{
  WriteMapIni();
  int registered = 0, created = 0;
  g_app.m_startupSteps.registerAutomationServer = [&registered] {
    ++registered;
    return true;
  };
  g_app.m_startupSteps.createAutomationApplication = [&created] { ++created; };
  Parse({"/RegServer"});
  // False here means a finished job, not an error: the registration is done and there is nothing
  // to run. The counters tell it apart from a start that failed.
  EXPECT_FALSE(g_app.InitInstance());
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  ASSERT_TRUE(windows.files);
  EXPECT_TRUE(windows.files->Documents().empty());
  EXPECT_FALSE(g_app.m_startupFinished);
  g_app.ExitInstance();
}

TEST_F(StartupFixture, EmbeddingShowsNoWindowAndOpensNothing)
{
  WriteMapIni();
  // Start elsewhere, so that the change to the program directory shows at the end of the round.
  fs::current_path(cwd);
  for (const char* sw : {"/Embedding", "-Automation"}) {
    Parse({sw});
    ASSERT_TRUE(g_app.InitInstance()) << sw;
    EXPECT_TRUE(g_app.m_startupFinished);
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
    ASSERT_NE(GetMainFrame(), nullptr);
    EXPECT_FALSE(GetMainFrame()->IsWindowVisible());
    EXPECT_FALSE(windows.startupDonePosted);
    EXPECT_TRUE(windows.files->Documents().empty());
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(programDir)) << sw;
    g_app.ExitInstance();
    // A fresh object drops the switch of this round, so that the next one is tested by itself.
    g_app.m_cmdInfo = CMapCommandLineInfo();
    fs::current_path(cwd);
  }
}

TEST_F(StartupFixture, UnregisterRemovesTheTypeLibraryAndEndsStartup)
{
  WriteMapIni();
  int unregistered = 0, released = 0;
  g_app.m_startupSteps.unregisterTypeLibrary = [&unregistered] { ++unregistered; };
  g_app.m_startupSteps.releaseAutomationLock = [&released] { ++released; };
  Parse({"/Unregserver"});
  EXPECT_FALSE(g_app.InitInstance());
  EXPECT_EQ(unregistered, 1);
  EXPECT_EQ(released, 1);
  g_app.ExitInstance();
}

// --- ODBC, the reference context -------------------------------------------------

TEST_F(StartupFixture, OdbcInstalledFromTheProfileOrTheDataAccessLibrary)
{
  WriteMapIni();
  // A stored 1 is enough even with no library, as in {1, -1, 1, 1}. Otherwise the answer decides,
  // and only exactly 1 counts: an answer of 2 gives 0 and writes nothing. An answer of 1 is
  // written to the profile, so {0, 1, 1, 1} finds 1 there afterwards.
  struct Case {
    int stored;
    int answer;  // -1: no library
    int expected;
    int written;  // -1: nothing written
  } cases[] = {{0, -1, 0, -1}, {0, 0, 0, -1}, {0, 1, 1, 1}, {1, -1, 1, 1}, {0, 2, 0, -1}};
  for (const Case& c : cases) {
    // The value is deleted rather than set to 0, because the check below must see -1, the default
    // for a missing value, when the start writes nothing. This also removes what the previous
    // round wrote.
    HKEY key = g_app.GetSectionKey("7\\Settings");
    ASSERT_NE(key, nullptr);
    RegDeleteValueA(key, "ODBCInstalled");
    RegCloseKey(key);
    if (c.stored)
      g_app.WriteVersionedProfileInt("Settings", "ODBCInstalled", c.stored);
    if (c.answer >= 0)
      g_app.m_startupSteps.dataAccessOdbcInstalled = [&c] { return c.answer; };
    else
      g_app.m_startupSteps.dataAccessOdbcInstalled = nullptr;
    ASSERT_TRUE(g_app.InitInstance());
    EXPECT_EQ(g_odbcInstalled, c.expected) << c.stored << " " << c.answer;
    EXPECT_EQ(int(g_app.GetVersionedProfileInt("Settings", "ODBCInstalled", -1)), c.written);
    EXPECT_NE(g_app.m_pRefDC, nullptr);
    g_app.ExitInstance();
    EXPECT_EQ(g_app.m_pRefDC, nullptr);
  }
}

// --- Overrides ---------------------------------------------------------------------

TEST_F(StartupFixture, SecondDigitizerHookIsTheInternalError)
{
  auto hook1 = [](MSG*) -> BOOL { return FALSE; };
  auto hook2 = [](MSG*) -> BOOL { return TRUE; };
  g_app.SetDigitizerHook(hook1);
  EXPECT_EQ(g_app.GetDigitizerHook(), +hook1);
  try {
    // A hook is still set, so this must report the error and throw, leaving hook1 in place. Null
    // releases the slot, and after that another hook is accepted.
    g_app.SetDigitizerHook(hook2);
    ADD_FAILURE() << "no error";
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
    // The class library throws its exceptions by pointer, so whoever catches one has to delete it.
    e->Delete();
  }
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Internal Error"), std::string::npos);
  EXPECT_EQ(g_app.GetDigitizerHook(), +hook1);
  g_app.SetDigitizerHook(nullptr);
  g_app.SetDigitizerHook(hook2);
  EXPECT_EQ(g_app.GetDigitizerHook(), +hook2);
  g_app.SetDigitizerHook(nullptr);
}

TEST_F(StartupFixture, IdleServesTheStatusBarFirst)
{
  std::vector<CMapStatusBar*> served;
  // While there is no status bar the hook is still called, with null, so whatever is set here has
  // to cope with that.
  g_app.m_windowHooks.serviceStatusBar = [&served](CMapStatusBar* bar) { served.push_back(bar); };
  g_app.OnIdle(0);
  auto* bar = reinterpret_cast<CMapStatusBar*>(&served);  // only passed on, never used
  g_app.m_pStatusBar = bar;
  g_app.OnIdle(0);
  g_app.OnIdle(1);
  EXPECT_EQ(served, (std::vector<CMapStatusBar*>{nullptr, bar, bar}));
}

TEST_F(StartupFixture, MessageFilterEnablesMessagesAndLetsTheSplashTakeTheFirstClick)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);  // shown over the new frame
  g_messagesEnabled = 0;
  MSG key{};
  key.hwnd = GetMainFrame()->GetSafeHwnd();
  key.message = WM_MOUSEMOVE;
  g_app.PreTranslateMessage(&key);
  EXPECT_EQ(g_messagesEnabled, 1);
  EXPECT_NE(CSplashWnd::GetSplash(), nullptr);  // a move does not close it
  MSG click = key;
  click.message = WM_LBUTTONDOWN;
  // True means the click is used up and must not be dispatched to the frame.
  EXPECT_TRUE(g_app.PreTranslateMessage(&click));
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  g_app.ExitInstance();
}

TEST_F(StartupFixture, AMessageBoxHidesTheSplashFirst)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
  // Static because the hook is a plain function and cannot capture a local variable. It starts as
  // true, so false at the end proves that the hook ran and found the splash already gone.
  static bool splashWhenAsked;
  splashWhenAsked = true;
  AfxMessageBoxHook old = AfxSetMessageBoxHook([](const char*, const char*, UINT) {
    splashWhenAsked = CSplashWnd::GetSplash() != nullptr;
    return IDOK;
  });
  EXPECT_EQ(AfxMessageBox("question", MB_OK), IDOK);
  AfxSetMessageBoxHook(old);
  EXPECT_FALSE(splashWhenAsked);
  g_app.ExitInstance();
}

TEST_F(StartupFixture, SaveAllModifiedOffersEveryChangedDocument)
{
  WriteMapIni();
  ASSERT_TRUE(g_app.InitInstance());
  CDocument* a = windows.files->Documents().at(0);
  CDocument* b = windows.files->FileNew();
  ASSERT_NE(b, nullptr);
  a->SetModifiedFlag(TRUE);
  b->SetModifiedFlag(TRUE);
  std::vector<std::string> asked;
  // The title is added before the size is looked at, so the size is 1 during the first question:
  // that document gets No, the second Cancel, which makes SaveAllModified return false.
  windows.files->m_askSave = [&asked](const char* title) {
    asked.push_back(title);
    return asked.size() == 1 ? IDNO : IDCANCEL;
  };
  EXPECT_FALSE(g_app.SaveAllModified());  // the second was cancelled
  EXPECT_EQ(asked.size(), 2u);
  asked.clear();
  windows.files->m_askSave = [&asked](const char* title) {
    asked.push_back(title);
    return IDNO;
  };
  // Both documents are asked about again, so the earlier No did not clear the modified flag of the
  // first.
  EXPECT_TRUE(g_app.SaveAllModified());
  EXPECT_EQ(asked.size(), 2u);
  windows.files->m_askSave = nullptr;
  g_app.ExitInstance();
}

// --- Shutdown ----------------------------------------------------------------------

TEST_F(StartupFixture, ResetDockingWindowsDeletesTheStoredLayoutAtExit)
{
  WriteMapIni();
  for (int reset : {1, 0}) {
    ASSERT_TRUE(g_app.InitInstance());
    g_app.WriteVersionedProfileString("Toolbars", "Layout", "stored");
    // Written after the start, since it is ExitInstance that acts on it. The value is back at 0
    // afterwards, so one request clears the layout at one exit only.
    g_app.WriteVersionedProfileInt("Settings", "Reset Docking Windows", reset);
    g_app.ExitInstance();
    EXPECT_EQ(g_app.GetVersionedProfileString("Toolbars", "Layout", "<gone>"),
              CString(reset ? "<gone>" : "stored"))
        << reset;
    EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "Reset Docking Windows", -1), 0u) << reset;
  }
}

TEST_F(StartupFixture, ShutdownTracesTheLibrariesInOrderAfterAStart)
{
  WriteMapIni();
  Parse({"/logfile"});
  ASSERT_TRUE(g_app.InitInstance());
  std::vector<std::string> order;
  // Copy the real step first: the new one records the call and then runs it, so the reference
  // context is still deleted.
  std::function<void()> deleteRefDC = g_app.m_startupSteps.deleteRefDC;
  g_app.m_startupSteps.deleteRefDC = [&order, deleteRefDC] {
    order.push_back("reference context");
    deleteRefDC();
  };
  g_app.m_startupSteps.shutdownAutomationServer = [&order] { order.push_back("automation"); };
  g_app.m_startupSteps.cleanUpDocking = [&order] { order.push_back("docking"); };
  g_app.ExitInstance();
  EXPECT_EQ(order, (std::vector<std::string>{"reference context", "automation", "docking"}));
  std::string log = ReadFile(logPath);
  // find gives the position of the first match, so a smaller number means an earlier trace. A
  // missing text gives npos, the largest value, and is ruled out before the comparison.
  size_t a = log.find("Terminating vkwks.dll"), b = log.find("Terminating vazudur2.dll"),
         c = log.find("Terminating zadeva subsystem");
  ASSERT_NE(a, std::string::npos) << log;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// --- The application's own commands ---------------------------------------------

TEST_F(StartupFixture, StartupMakesTheApplicationCommandsAndTheStatusBarPointer)
{
  WriteMapIni();
  windows.interactive = false;  // nobody answers the file-association prompt here
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_TRUE(windows.commands);
  EXPECT_EQ(GetAppCommands(), windows.commands.get());
  ASSERT_TRUE(windows.mainFrame);
  EXPECT_EQ(g_app.m_pStatusBar, &windows.mainFrame->StatusBar());
  // Check for Update has no handler of the application object's own: it
  // reaches the application commands through the application
  EXPECT_TRUE(g_app.OnCmdMsg(1158, CN_COMMAND, nullptr, nullptr));
  // An id without a handler must come back false, or the true above would prove nothing about
  // 1158.
  EXPECT_FALSE(g_app.OnCmdMsg(4242, CN_COMMAND, nullptr, nullptr));
  AfxPumpMessages();  // the start-up-done message runs nothing off screen
  g_app.ExitInstance();
  // After the exit the pointers are null and the command finds no target, so 1158 now gives false
  // like an unknown id.
  EXPECT_EQ(GetAppCommands(), nullptr);
  EXPECT_EQ(g_app.m_pCommandTarget, nullptr);
  EXPECT_EQ(g_app.m_pStatusBar, nullptr);
  EXPECT_FALSE(g_app.OnCmdMsg(1158, CN_COMMAND, nullptr, nullptr));
}
