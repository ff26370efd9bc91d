// Macrobench's windows off screen: the Sheet menu, closing while a script
// runs, the run-and-close road, the Help items of the settings file, the
// recent files, the Colors and script error dialogs, the About box and the
// System File Information dialog, and the busy dialog of slow calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/HelpCalls.h"
#include "afx/ListBoxDraw.h"
#include "afx/Wnd.h"
#include "com/LocalServer.h"
#include "macrobenchui/App.h"
#include "macrobenchui/Dialogs.h"
#include "macrobenchui/Frames.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"
#include "testsupport/TempDir.h"
#include "testmain/MenuInput.h"
#include "win/registry.h"
#include "zadeva/ModuleInfo.h"
// the small automation object of the local server's own tests, served by this program
#include "../../../platform/com/tests/sample_server.h"

using namespace macrobench;

namespace {

// Collects the text of each message box in the order shown, across the whole test. SetUp empties
// it, and tests read back() when only the latest message matters.
std::vector<std::string> g_boxes;
// The button that Box reports as pressed. It holds until a test changes it, and SetUp puts it back
// to IDOK.
int g_answer = IDOK;
int Box(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return g_answer;
}

// Binary mode keeps the "\r\n" of the scripts and settings as they are written here. An existing
// file is replaced, and the stream closes on return, so a program started next reads the complete
// text.
void Write(const std::string& path, const std::string& text)
{
  std::ofstream f(path, std::ios::binary);
  f << text;
}

using Clock = std::chrono::steady_clock;

// Pumps until the condition holds or the time is up.
template <class F>
bool PumpUntil(F done, int ms)
{
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so one that already holds gives true without
  // pumping, and one that comes true in the last round still counts.
  while (!done()) {
    if (Clock::now() > end) return false;
    // Timers and posted messages are delivered here. Without this call a condition that waits for
    // a close or a timer could not come true.
    AfxPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A hidden window whose timers run test steps.
class StepWindow : public CFrameWnd {
public:
  // The step at index i belongs to timer i + 1, because a timer number of 0 is not used.
  std::vector<std::function<void()>> steps;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_TIMER && wParam >= 1 && wParam <= steps.size()) {
      // A window timer repeats until it is killed. Killing it before the step makes the step run
      // once, even when the step itself pumps messages for longer than its interval.
      KillTimer(wParam);
      steps[wParam - 1]();
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
  // The number of steps after the push is the timer's number, so the first step gets timer 1. The
  // window must have been created, and the delay counts from this call, not from the step before.
  void At(int ms, std::function<void()> step)
  {
    steps.push_back(std::move(step));
    SetTimer(steps.size(), UINT(ms));
  }
};

// Gives each test its own folder, registry file and settings file, and a clean set of hooks. The
// program is not started here: a test calls Start itself, after changing the settings file or
// building a command line if it needs to.
class MacrobenchWindows : public ::testing::Test {
protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    g_boxes.clear();
    g_answer = IDOK;
    AfxSetMessageBoxHook(Box);
    // The queue of modal actions is shared by the whole process. An action left by an earlier test
    // would otherwise answer the first dialog of this one.
    AfxClearModalActions();
    ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
    // The variable naming the registry file is set before the reset, so that what is read
    // afterwards belongs to this test's folder.
    lxwin::RegistryReset();
    Write(dir.str() + "/macrobench.ini", ini);
  }
  void TearDown() override
  {
    // The sinks that tests install write into vectors local to the test body, so they must not
    // stay installed once that body has returned.
    AfxSetHelpSink(nullptr);
    AfxClearModalActions();
    AfxSetMessageBoxHook(nullptr);
  }
  // Starts the program with the settings file of the test folder.
  CMacrobenchApp& Start(const CommandLine& cl = {})
  {
    // The new application is built before the assignment destroys the one held. Tests that start a
    // second time therefore call app.reset() first, so that two applications do not exist side by
    // side.
    app = std::make_unique<CMacrobenchApp>();
    // An EXPECT and not an ASSERT, because the ASSERT macros of the test framework return without
    // a value and this function has to return one.
    EXPECT_TRUE(app->Start(dir.str(), cl));
    return *app;
  }
  // Looks the workspace up through the current application. After app.reset() and another Start it
  // has to be asked for again, as a reference taken earlier belongs to the old program.
  ScriptWorkspace& Host() { return app->MainFrame()->View()->Host(); }
  std::string Script(const std::string& name, const std::string& text)
  {
    std::string p = dir.str() + "/" + name;
    Write(p, text);
    return p;
  }

  // Declared before app, so it is destroyed after it: the folder still exists while the
  // application shuts down and writes what it keeps.
  lxtest::TempDir dir;
  // SetUp writes this default text. A test that needs other settings assigns a new text and writes
  // the file again before Start, which is when the file is read.
  std::string ini = "[Application]\r\nApp=Tests\r\nTime Out=500\r\n";
  std::unique_ptr<CMacrobenchApp> app;
};

TEST_F(MacrobenchWindows, SheetMenuListsTheFirstNineScriptsAndMarksModifiedOnes)
{
  Start();
  ScriptWorkspace& h = Host();
  // Starts from no sheets at all, so that the scripts loaded next get the numbers 1 to 10 and
  // s1.bas is sheet 1.
  h.ExecuteCommand(kCmdCloseAll);
  // Ten scripts are one more than the menu has room for, so the last one has to be left out.
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(h.LoadScript(Script("s" + std::to_string(i) + ".bas", "Sub Main\r\nEnd Sub\r\n")));
  // sheets 2 and 5 are edited
  h.ShowSheet(2);
  // The editor works on the sheet being shown, so each edit has to follow the ShowSheet of its own
  // sheet.
  h.Editor().SetText("Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
  h.Editor().SetModified(true);
  h.ShowSheet(5);
  h.Editor().SetText("Sub Main\r\nEnd Sub\r\n' more\r\n");
  h.Editor().SetModified(true);
  h.ShowSheet(3);

  CMenu* sheet = app->MainFrame()->Menu().GetSubMenu(5);
  ASSERT_NE(sheet, nullptr);
  // The message carries the popup to fill as a CMenu pointer in wParam and its position in lParam.
  // The test hands over a copy and reads the result from that.
  CMenu shown;
  shown.CopyFrom(*sheet);
  app->MainFrame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&shown), 5);
  ASSERT_EQ(shown.GetMenuItemCount(), 5u + 9u);
  std::vector<std::string> texts;
  for (UINT i = 5; i < shown.GetMenuItemCount(); ++i) {
    CString t;
    shown.GetMenuString(i, t, MF_BYPOSITION);
    texts.emplace_back(static_cast<const char*>(t));
    // Positions 5 to 13 carry the commands 22801 to 22809: at i = 5 the sum is 22800 + 1, at i =
    // 13 it is 22800 + 9.
    EXPECT_EQ(shown.GetMenuItemID(int(i)), 22800u + (i - 4));
  }
  // The text is the access digit, the file name without its folder, " *" when the script is
  // modified, and the shortcut after a tab.
  EXPECT_EQ(texts[0], "&1 s1.bas\tCtrl+1");
  EXPECT_EQ(texts[1], "&2 s2.bas *\tCtrl+2");
  EXPECT_EQ(texts[4], "&5 s5.bas *\tCtrl+5");
  EXPECT_EQ(texts[8], "&9 s9.bas\tCtrl+9");
  EXPECT_TRUE(shown.GetMenuState(22803, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(shown.GetMenuState(22801, MF_BYCOMMAND) & MF_CHECKED);
  // a second showing starts again from the five fixed items
  app->MainFrame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&shown), 5);
  // If the handler only appended, the second showing would have 14 + 9 = 23 items.
  EXPECT_EQ(shown.GetMenuItemCount(), 14u);
  // Ctrl+7's command shows the seventh script
  app->MainFrame()->SendMessage(WM_COMMAND, 22807);
  EXPECT_EQ(h.GetCurrentSheet(), 7);
  g_answer = IDNO;
}

// RunScript does not return while the endless loop runs, so the timers of a StepWindow act as the
// user from inside it. The close comes at 100 ms and is tried again every 500 ms; End at 1250 ms
// falls between the tries at 1100 and 1600 ms.
TEST_F(MacrobenchWindows, ClosingWhileAScriptRunsIsRetriedEvery500msUntilItHasEnded)
{
  Start();
  ScriptWorkspace& h = Host();
  h.Editor().SetText("Sub Main\r\n  Do\r\n  Loop\r\nEnd Sub\r\n");
  // The script counts as unmodified, so that the running macro is the one reason left for refusing
  // to close.
  h.Editor().SetModified(false);
  CMainFrame* frame = app->MainFrame();
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  bool closedWhileRunning = false;
  // The close is posted, so the frame handles it from the message loop after this timer step has
  // returned.
  steps.At(100, [&]() { frame->PostMessage(WM_CLOSE); });
  steps.At(1250, [&]() {
    // Read before End is given, as this is the last moment at which the script is known to be
    // running.
    closedWhileRunning = frame->GetSafeHwnd() == nullptr;
    h.ExecuteCommand(kCmdEnd);
  });
  const auto start = Clock::now();
  EXPECT_EQ(h.RunScript(), 1);  // returns when End stopped the loop
  const auto ended = Clock::now() - start;
  EXPECT_FALSE(closedWhileRunning);
  // (the window system's timers may fire up to 5 % early)
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(ended).count(), 1150);
  // The run has ended but the window is still there. It closes at the next retry, which needs the
  // messages that PumpUntil delivers.
  EXPECT_FALSE(h.IsRunning());
  // refused at 100, 600 and 1100 ms; the retry at 1600 ms closes
  EXPECT_TRUE(PumpUntil([&]() { return frame->GetSafeHwnd() == nullptr; }, 3000));
  // The retries at 600 and 1100 ms are refused and make two. The one at 1600 ms, which closes the
  // window, may be counted as the third.
  EXPECT_GE(frame->m_closeRetries, 2);
  EXPECT_LE(frame->m_closeRetries, 3);
}

TEST_F(MacrobenchWindows, EndingSessionWhileAScriptRunsIsRefusedWithTheMessage)
{
  Start();
  ScriptWorkspace& h = Host();
  h.Editor().SetText("Sub Main\r\n  Do\r\n  Loop\r\nEnd Sub\r\n");
  h.Editor().SetModified(false);
  CMainFrame* frame = app->MainFrame();
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  // Starts at -1, which is neither TRUE nor FALSE, so a step that did not run cannot pass for a
  // refusal.
  LRESULT answer = -1;
  // Sent and not posted, because the answer is the return value. End follows 100 ms later, so the
  // script is still in its loop when the question comes.
  steps.At(50, [&]() { answer = frame->SendMessage(0x0011); });
  steps.At(150, [&]() { h.ExecuteCommand(kCmdEnd); });
  h.RunScript();
  EXPECT_EQ(answer, FALSE);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Macro still active.\n\nEnd all macros before quitting Windows.");
  // The same question is answered TRUE once the script has ended, which ties the refusal to the
  // running script.
  EXPECT_EQ(frame->SendMessage(0x0011), TRUE);
}

TEST_F(MacrobenchWindows, RunFlagRunsTheScriptPollsWithoutSpinningAndCloses)
{
  // Timer counts the seconds since midnight and falls back to 0 there. The second condition ends
  // the loop in that case, where Timer - t would be negative and the wait would last nearly a day.
  std::string path = Script("wait.bas",
                            "Sub Main\r\n  Dim t As Single\r\n  t = Timer\r\n  Do While Timer - t < 0.3 And Timer >= t\r\n"
                            "  Loop\r\n  Debug.Print \"done\"\r\nEnd Sub\r\n");
  CommandLine cl;
  cl.file = path;
  cl.run = true;
  Start(cl);
  CMainFrame* frame = app->MainFrame();
  ScriptWorkspace& h = Host();
  // Closing takes away the window handle but not the frame object, which the application still
  // holds. That is why the output and the poll count can be read afterwards.
  EXPECT_TRUE(PumpUntil([&]() { return frame->GetSafeHwnd() == nullptr; }, 5000));
  ASSERT_EQ(h.Output().size(), 1u);
  EXPECT_EQ(h.Output()[0], "done");
  // the poll looks again every 20 ms at most, not as fast as the queue goes
  EXPECT_GE(frame->m_pollRounds, 1);
  // A run of 0.3 s looked at every 20 ms makes about 15 rounds. The limit of 40 leaves room for a
  // slow machine and is still far below what a spinning loop would reach.
  EXPECT_LE(frame->m_pollRounds, 40);
}

TEST_F(MacrobenchWindows, RunFlagStopsPollingAtABreakpointAndStaysOpen)
{
  std::string path = Script("stop.bas", "Sub Main\r\n  Dim i As Long\r\n  i = 1\r\n  i = 2\r\nEnd Sub\r\n");
  CommandLine cl;
  cl.file = path;
  cl.run = true;
  Start(cl);
  ScriptWorkspace& h = Host();
  h.Editor().SetBreakpoints({4});
  // The change is also reported through the callback by hand, with the same line as the editor was
  // given.
  h.Editor().onBreakpointsChanged({4});
  CMainFrame* frame = app->MainFrame();
  EXPECT_TRUE(PumpUntil([&]() { return h.IsInBreak(); }, 3000));
  // The condition is never true, so this simply pumps for 200 ms. That is about ten rounds of a 20
  // ms poll, in which a close that should not happen would show.
  PumpUntil([] { return false; }, 200);
  EXPECT_NE(frame->GetSafeHwnd(), nullptr);
  EXPECT_EQ(h.Editor().NextStatementLine(), 4);
  h.ExecuteCommand(kCmdEnd);
}

// The first table separates the parts with blanks, commas and tabs, and its seven entries give
// five items. In the second, Bad uses up one of the five places without adding an item, so Five is
// the last one taken and Six is dropped.
TEST_F(MacrobenchWindows, HelpItemsOfTheSettingsFileGoAheadOfTheHelpMenu)
{
  struct Case {
    std::string items;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"One=one.chm 15 101\r\nTwo=two.hlp,1,202\r\nThree=three.chm\t15\t303\r\nFour=four.chm 15 404\r\n"
       "Five=five.chm 15 505\r\nSix=six.chm 15 606\r\nSeven=seven.chm 15 707\r\n",
       {"One", "Two", "Three", "Four", "Five"}},
      // a value without its data number adds nothing and still counts
      {"One=one.chm 15 101\r\nBad=bad.chm 15\r\nThree=three.chm 15 303\r\nFour=four.chm 15 404\r\n"
       "Five=five.chm 15 505\r\nSix=six.chm 15 606\r\n",
       {"One", "Three", "Four", "Five"}},
  };
  for (const Case& c : cases) {
    ini = "[Application]\r\nApp=Tests\r\n[Help Items]\r\n" + c.items;
    Write(dir.str() + "/macrobench.ini", ini);
    Start();
    CMenu* help = app->MainFrame()->Menu().GetSubMenu(6);
    ASSERT_NE(help, nullptr);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      CString t;
      help->GetMenuString(UINT(i), t, MF_BYPOSITION);
      EXPECT_EQ(std::string(static_cast<const char*>(t)), c.texts[i]);
      // The commands follow the items shown and not the lines of the file: in the second table
      // Three is the second item and gets 22832, although it stands on the third line.
      EXPECT_EQ(help->GetMenuItemID(int(i)), 22831u + i);
    }
    // The program's own first item must come directly after the last expected one, which shows
    // that no further entry was added.
    CString after;
    help->GetMenuString(UINT(c.texts.size()), after, MF_BYPOSITION);
    EXPECT_EQ(std::string(static_cast<const char*>(after)), "&Help Topics");
    app.reset();
  }
  // choosing the second item of the first table calls the older help program
  ini = "[Application]\r\nApp=Tests\r\n[Help Items]\r\n" + cases[0].items;
  Write(dir.str() + "/macrobench.ini", ini);
  Start();
  std::vector<AfxHelpCall> calls;
  AfxSetHelpSink([&](const AfxHelpCall& call) {
    calls.push_back(call);
    return true;
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 22832);
  app->MainFrame()->SendMessage(WM_COMMAND, 22833);
  ASSERT_EQ(calls.size(), 2u);
  // The ending of the file picks the help system, .hlp the older one and .chm HTML help. The
  // entry's two numbers are passed on as command and data, so "two.hlp,1,202" gives command 1 with
  // data 202.
  EXPECT_EQ(calls[0].system, AfxHelpSystem::kWinHelp);
  EXPECT_EQ(calls[0].command, 1u);
  EXPECT_EQ(calls[0].data, 202u);
  EXPECT_NE(calls[0].file.find("/two.hlp"), std::string::npos);
  EXPECT_EQ(calls[1].system, AfxHelpSystem::kHtmlHelp);
  EXPECT_EQ(calls[1].command, 15u);
  EXPECT_EQ(calls[1].data, 303u);
}

TEST_F(MacrobenchWindows, ClientHelpFilesComeFromTheLocalFolderJoinedWithOneSeparator)
{
  ini = "[Application]\r\nApp=Tests\r\n[Help Items]\r\nGuide=docs\\Guide.CHM 15 9\r\nOld=old.hlp 1 2\r\n";
  Write(dir.str() + "/macrobench.ini", ini);
  Start();
  std::vector<AfxHelpCall> calls;
  AfxSetHelpSink([&](const AfxHelpCall& call) {
    calls.push_back(call);
    return true;
  });
  // Written after Start, as is the folder in the loop below, so both settings have to be looked up
  // when the help item is chosen.
  WriteSetting("Client", 1);
  // The folder is given once without and once with its closing slash, and both must give the same
  // path with a single slash before the file name.
  for (const char* local : {"/srv/help", "/srv/help/"}) {
    app->WriteProfileString("Settings", "LocalDir", local);
    app->MainFrame()->SendMessage(WM_COMMAND, 22831);
  }
  // a client takes only .chm files from the folder; .hlp files stay beside the program
  app->MainFrame()->SendMessage(WM_COMMAND, 22832);
  ASSERT_EQ(calls.size(), 3u);
  // Only the file name of "docs\\Guide.CHM" is joined to the folder, the "docs" part is dropped,
  // and the ending is recognised in capitals.
  EXPECT_EQ(calls[0].file, "/srv/help/Guide.CHM");
  EXPECT_EQ(calls[1].file, "/srv/help/Guide.CHM");
  EXPECT_EQ(calls[0].owner, nullptr);
  EXPECT_NE(calls[2].file.find("/old.hlp"), std::string::npos);
  // rfind with position 0 can match only at the start of the text, so any result other than 0
  // means the path does not begin with the client's folder.
  EXPECT_NE(calls[2].file.rfind("/srv/help", 0), 0u);
}

TEST_F(MacrobenchWindows, ARecentScriptThatWasDeletedIsReportedAndRemoved)
{
  Start();
  std::string kept = Script("kept.bas", "Sub Main\r\nEnd Sub\r\n");
  std::string gone = Script("gone.bas", "Sub Main\r\nEnd Sub\r\n");
  app->AddToRecentFileList(kept);
  // The file added last goes to the front, so the deleted script is the first entry, the one that
  // command 57616 opens.
  app->AddToRecentFileList(gone);
  ASSERT_EQ(app->RecentFiles().size(), 2u);
  ::unlink(gone.c_str());
  app->MainFrame()->SendMessage(WM_COMMAND, 57616);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Unable to open " + gone + ".");
  ASSERT_EQ(app->RecentFiles().size(), 1u);
  EXPECT_EQ(app->RecentFiles()[0], kept);
  CString first;
  app->MainFrame()->Menu().GetSubMenu(0)->GetMenuString(57616, first, MF_BYCOMMAND);
  EXPECT_EQ(std::string(static_cast<const char*>(first)), "&1 " + kept);
  // GetMenuState gives -1 for a command that is not in the menu, so the second entry has
  // disappeared and was not merely greyed.
  EXPECT_EQ(app->MainFrame()->Menu().GetSubMenu(0)->GetMenuState(57617, MF_BYCOMMAND), UINT(-1));
  // the kept one opens as a sheet
  app->MainFrame()->SendMessage(WM_COMMAND, 57616);
  EXPECT_EQ(Host().GetSheetPath(0), kept);
}

TEST_F(MacrobenchWindows, OpeningAScriptThatCannotBeReadStillCountsAsAnOpen)
{
  Start();
  CMacrobenchDoc* doc = app->Document();
  const int before = Host().GetSheetCount();
  // The result does not tell whether the script was loaded. That shows in the sheet count and in
  // the message.
  EXPECT_TRUE(doc->OnOpenDocument((dir.str() + "/none.bas").c_str()));
  EXPECT_EQ(Host().GetSheetCount(), before);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Unable to open " + dir.str() + "/none.bas.");
  // the application's open hands the document back all the same
  EXPECT_EQ(app->OpenDocumentFile((dir.str() + "/other.bas").c_str()), doc);
  EXPECT_EQ(Host().GetSheetCount(), before);
}

TEST_F(MacrobenchWindows, AScriptNamedOnTheCommandLineThatCannotBeReadLeavesTheProgramOpen)
{
  CommandLine cl;
  cl.file = dir.str() + "/missing.bas";
  Start(cl);
  ASSERT_NE(app->MainFrame()->GetSafeHwnd(), nullptr);
  EXPECT_TRUE(app->MainFrame()->IsWindowVisible());
  // No empty script takes the place of the one that could not be read, so the script opened below
  // becomes sheet 1.
  EXPECT_EQ(Host().GetSheetCount(), 0);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Unable to open " + cl.file + ".");
  // a script opened afterwards shows as usual
  std::string path = Script("later.bas", "Sub Main\r\nEnd Sub\r\n");
  EXPECT_TRUE(app->Document()->OnOpenDocument(path.c_str()));
  EXPECT_EQ(Host().GetSheetCount(), 1);
  EXPECT_EQ(Host().GetSheetPath(1), path);
}

TEST_F(MacrobenchWindows, ColorsResetGivesTheDefaultsAndCancelKeepsTheColours)
{
  Start();
  CMacrobenchView* view = app->MainFrame()->View();
  basic::EditorWindow& ed = view->Host().Editor();
  // OK after Reset: the five defaults, written to the profile
  for (int i = 0; i < 5; ++i) ed.SetColor(i, 0x123456);
  // A modal dialog blocks the command that opens it, so what the user does in it has to be queued
  // first. The action runs while the dialog is open and must close it, or the command would not
  // return.
  AfxQueueModalAction([](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 23787);
  // A COLORREF keeps red in its lowest byte and blue in its third, so 0x808000 is half green and
  // half blue, and 255 is pure red.
  EXPECT_EQ(ed.GetColor(2), 0x808000u);
  EXPECT_EQ(ed.GetColor(3), 0x8000u);
  EXPECT_EQ(ed.GetColor(4), 255u);
  EXPECT_EQ(ed.GetColor(1), 0x800000u);
  EXPECT_EQ(ed.GetColor(0), 0xC00000u);
  // The fallback of -5 cannot be mistaken for a stored colour, so a value that was not written to
  // the profile would be noticed.
  EXPECT_EQ(ReadSetting("Error Color", -5), 255);
  // Change... on the comments, then Cancel: nothing changes
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CListBox*>(d->GetDlgItem(1000))->SetCurSel(1);
    // Queued from inside the first action, just before Change... is pressed: the colour dialog
    // opens within that message and takes this action, and the message returns when it has closed.
    AfxQueueModalAction([](CWnd* c) {
      static_cast<CColorDialog*>(c)->SetCurrentColor(0x00FF00FF);
      static_cast<CDialog*>(c)->EndDialog(IDOK);
    });
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
    // The chosen colour is held in the list item's data while the dialog is open, so Cancel can
    // drop it without the editor having seen it.
    EXPECT_EQ(static_cast<CListBox*>(d->GetDlgItem(1000))->GetItemData(1), 0x00FF00FFu);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 23787);
  EXPECT_EQ(ed.GetColor(3), 0x8000u);
  // Change... with nothing selected does nothing
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CListBox*>(d->GetDlgItem(1000))->SetCurSel(-1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 23787);
  // An empty queue shows that each command did open its dialog. Without that, unchanged colours
  // would prove nothing.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(ed.GetColor(3), 0x8000u);
}

// Each item of the Colors list is its name on the window colour (the
// highlight when selected) and a swatch of its colour from 110 pixels in to
// 5 before the right edge, 3 inside the top and bottom.
TEST_F(MacrobenchWindows, TheColorsListShowsEachColourAsASwatch)
{
  Start();
  CColorsDlg dialog(app->MainFrame());
  for (int i = 0; i < 5; ++i) dialog.m_colors[i] = ColorsDefault(i);
  // One colour differs from its default, so a list that drew the defaults instead of the dialog's
  // own colours would fail here.
  dialog.m_colors[3] = RGB(10, 200, 30);
  bool looked = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(1000));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->GetStyle() & LBS_OWNERDRAWFIXED);
    // A COLORREF has blue in the high byte and the pixels have red there, so the outer two bytes
    // change places: RGB(10, 200, 30) is 0x1EC80A as a COLORREF and 0x0AC81E as a pixel.
    auto pixel = [](COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); };
    int w = 0, h = 0;
    for (int i = 0; i < 5; ++i) {
      const std::vector<uint32_t> px = ListBoxItemPixels(list, i, &w, &h);
      ASSERT_GT(w, 130) << i;
      ASSERT_GT(h, 8) << i;
      // The pixels lie row after row, so point (x, y) is at y * w + x.
      auto at = [&](int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; };
      // The first row is expected to be selected when the dialog opens, and so drawn on the
      // highlight colour.
      const uint32_t back = pixel(AfxGetSysColor(i == 0 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      EXPECT_EQ(at(110, 3), pixel(dialog.m_colors[i])) << i;
      // The last pixel inside the swatch: its right edge is at w - 5 and its bottom at h - 3, and
      // neither belongs to it. The checks below look at the first pixels outside.
      EXPECT_EQ(at(w - 6, h - 4), pixel(dialog.m_colors[i])) << i;
      EXPECT_NE(at(109, h / 2), pixel(dialog.m_colors[i])) << i;  // the swatch starts at 110
      EXPECT_EQ(at(w - 5, h / 2), back) << i;
      EXPECT_EQ(at(120, 2), back) << i;
      EXPECT_EQ(at(120, h - 3), back) << i;
      // the name, left of the swatch
      int inked = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 100; ++x) inked += at(x, y) != back;
      EXPECT_GT(inked, 10) << i;
    }
    looked = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  dialog.DoModal();
  // All checks above run inside the dialog's action. If the dialog did not open, or an ASSERT left
  // the action early, this flag stays false and the test fails.
  EXPECT_TRUE(looked);
}

// Each case raises an error with a help file and a context, presses Help in the dialog and looks
// at the call that results. The file name arrives in small letters. A context of &H30000 + 5164 is
// passed on whole, while &H60000 + 12 arrives as 12.
TEST_F(MacrobenchWindows, AnUnhandledServerErrorOpensTheErrorDialogWhoseHelpAsksForItsContext)
{
  struct Case {
    std::string raise;
    std::string file;
    AfxHelpSystem system;
    UINT command;
    DWORD_PTR context;
  };
  const std::vector<Case> cases = {
      {"5164, \"Loxmere\", \"The number of classes must be from 1 to 100.\", \"Loxmere.chm\", &H30000 + 5164",
       "loxmere.chm", AfxHelpSystem::kHtmlHelp, 15, 0x30000 + 5164},
      {"5164, \"Loxmere\", \"The number of classes must be from 1 to 100.\", \"LOXMERE.CHM\", &H60000 + 12",
       "loxmere.chm", AfxHelpSystem::kHtmlHelp, 15, 12},
      {"5164, \"Loxmere\", \"The number of classes must be from 1 to 100.\", \"Old.HLP\", 77", "old.hlp",
       AfxHelpSystem::kWinHelp, 1, 77},
  };
  Start();
  ScriptWorkspace& h = Host();
  for (const Case& c : cases) {
    h.Editor().SetText("Sub Main\r\n  Err.Raise " + c.raise + "\r\nEnd Sub\r\n");
    std::vector<AfxHelpCall> calls;
    // A new sink for each case, because the vector it writes to lives for one round of the loop.
    AfxSetHelpSink([&](const AfxHelpCall& call) {
      calls.push_back(call);
      return true;
    });
    std::string shownText;
    int dialogs = 0;
    AfxQueueModalAction([&](CWnd* d) {
      ++dialogs;
      CString t;
      d->GetDlgItemText(1006, t);
      shownText = static_cast<const char*>(t);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0);
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
    h.RunScript();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shownText, "The number of classes must be from 1 to 100.");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].system, c.system);
    EXPECT_EQ(calls[0].file, c.file);
    EXPECT_EQ(calls[0].command, c.command);
    EXPECT_EQ(calls[0].data, c.context);
    EXPECT_EQ(h.Editor().ErrorLine(), 2);
  }
  // an error without a help file opens no dialog; the error line shows it
  h.Editor().SetText("Sub Main\r\n  Dim a(3) As Long\r\n  a(9) = 1\r\nEnd Sub\r\n");
  // This action is meant to stay unused: the one action still pending after the run shows that no
  // dialog opened. It is cleared at the end so that it cannot answer a later dialog.
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDOK); });
  h.RunScript();
  EXPECT_EQ(AfxPendingModalActions(), 1u);
  EXPECT_EQ(h.Editor().ErrorLine(), 3);
  AfxClearModalActions();
}

// An error whose help file is the engine's own (in any letter case, in any
// folder) opens no dialog; another file whose name merely ends alike does.
TEST_F(MacrobenchWindows, AnErrorWithTheEnginesOwnHelpFileOpensNoDialog)
{
  Start();
  ScriptWorkspace& h = Host();
  const struct {
    const char* file;
    int dialogs;
  } cases[] = {{"SBE6_000.HLP", 0}, {"/opt/help/Sbe6_000.hlp", 0}, {"mybasic.hlp", 1}, {"basic.hlp", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    h.Editor().SetText(std::string("Sub Main\r\n  Err.Raise 1000, \"src\", \"Went wrong.\", \"") + c.file +
                       "\", 5\r\nEnd Sub\r\n");
    int dialogs = 0;
    AfxQueueModalAction([&](CWnd* d) {
      ++dialogs;
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
    h.RunScript();
    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_EQ(h.Editor().ErrorLine(), 2);
    // Where no dialog opened, the action is still queued. It refers to this round's counter, so it
    // must be gone before the next round begins.
    AfxClearModalActions();
  }
}

// The error dialog's layout: a long message makes it taller, never narrower
// than the two buttons with the icon's margin; the buttons stay centred one
// and a half button heights above the bottom.
TEST_F(MacrobenchWindows, TheErrorDialogGrowsWithItsTextAndCentresItsButtons)
{
  Start();
  struct Shape {
    RECT dialog, area, text, ok, help, icon;
  };
  // Opens the dialog with the given message and measures it from a queued action, while its
  // windows exist. The rectangles are copied out because the controls are gone once DoModal
  // returns.
  auto shape = [&](const std::string& message) {
    Shape out{};
    CScriptErrorDlg dialog(app->MainFrame());
    dialog.m_text = message;
    AfxQueueModalAction([&](CWnd* d) {
      d->GetWindowRect(&out.dialog);
      d->GetClientRect(&out.area);
      auto place = [&](int id, RECT& r) {
        d->GetDlgItem(id)->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates. They are converted so that the controls can
        // be compared with the client area; the dialog's own rectangle stays unconverted, as only
        // its size is used.
        d->ScreenToClient(&r);
      };
      place(1006, out.text);
      place(IDOK, out.ok);
      place(1005, out.help);
      place(1010, out.icon);
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
    dialog.DoModal();
    return out;
  };
  std::string longText;
  // Sixty times 45 characters make a message of 2700, far more than fits on one line.
  for (int i = 0; i < 60; ++i) longText += "The number of classes must be from 1 to 100. ";
  const Shape small = shape("Failed.");
  const Shape large = shape(longText);
  for (const Shape* s : {&small, &large}) {
    const int w = int(s->ok.right - s->ok.left), h = int(s->ok.bottom - s->ok.top);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(s->help.right - s->help.left, w);
    EXPECT_EQ(s->help.left - s->ok.right, w / 6);
    EXPECT_EQ(s->ok.top, s->help.top);
    // Half a button height stays free below the buttons: with h = 24 their top is 12 + 24 = 36
    // above the bottom of the client area.
    EXPECT_EQ(s->ok.top, s->area.bottom - h / 2 - h);
    // Equal margins on both sides mean that the left edge of OK and the right edge of Help add up
    // to the client width. One pixel is allowed for an odd remainder.
    EXPECT_LE(std::abs(int(s->ok.left + s->help.right) - int(s->area.right)), 1);
    // The right edge of the icon serves as the margin on each side. With w = 72 and an icon ending
    // at 40 the least width is 144 + 12 + 80 = 236.
    EXPECT_GE(s->dialog.right - s->dialog.left, 2 * w + w / 6 + 2 * int(s->icon.right));
    EXPECT_LT(s->text.bottom, s->ok.top + 2);
  }
  auto text = [](const Shape& s) {
    char t[200];
    std::snprintf(t, sizeof t, "dialog %ldx%ld text %ld,%ld-%ld,%ld ok %ld,%ld", long(s.dialog.right - s.dialog.left),
                  long(s.dialog.bottom - s.dialog.top), long(s.text.left), long(s.text.top), long(s.text.right),
                  long(s.text.bottom), long(s.ok.left), long(s.ok.top));
    return std::string(t);
  };
  SCOPED_TRACE("small " + text(small) + ", large " + text(large));
  // the long message wraps: the dialog is taller, its text many lines high
  EXPECT_GT(large.dialog.bottom - large.dialog.top, small.dialog.bottom - small.dialog.top + 60);
  EXPECT_GT(large.text.bottom - large.text.top, 5 * (small.text.bottom - small.text.top));
}

TEST_F(MacrobenchWindows, TheErrorDialogNamesAHelpFileItCannotShow)
{
  Start();
  CScriptErrorDlg dialog(app->MainFrame());
  dialog.m_text = "Failed.";
  // This ending belongs to neither help system, so Help has nothing to call and names the file in
  // a message, in small letters.
  dialog.m_helpFile = "Manual.PDF";
  dialog.m_helpContext = 4;
  AfxQueueModalAction([](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0);
    EXPECT_NE(d->GetSafeHwnd(), nullptr);  // the dialog stays open
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dialog.DoModal();
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Help file 'manual.pdf' not found.");
}

TEST_F(MacrobenchWindows, TheErrorDialogsHelpTakesTheFileInAnyCaseAndStaysOpen)
{
  Start();
  std::vector<AfxHelpCall> calls;
  AfxSetHelpSink([&](const AfxHelpCall& call) {
    calls.push_back(call);
    return true;
  });
  // The calls add up over both files, so after the first round there is one and after the second
  // there are two. The branch below uses that count to tell which file it is looking at.
  for (const char* file : {"C:\\Help\\Guide.HLP", "Docs\\Manual.CHM"}) {
    CScriptErrorDlg dialog(app->MainFrame());
    dialog.m_text = "Failed.";
    dialog.m_helpFile = file;
    dialog.m_helpContext = 1207;
    CWnd* shown = nullptr;
    bool open = false;
    AfxQueueModalAction([&](CWnd* d) {
      shown = d;
      d->SendMessage(WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0);
      // Read after Help has been handled and before EndDialog, so it tells whether Help itself
      // closed the dialog.
      open = d->GetSafeHwnd() != nullptr;
      static_cast<CDialog*>(d)->EndDialog(IDOK);
    });
    dialog.DoModal();
    EXPECT_TRUE(open) << file;
    ASSERT_FALSE(calls.empty()) << file;
    if (calls.size() == 1) {
      // the older help program, owned by the dialog, with the context command
      EXPECT_EQ(calls[0].system, AfxHelpSystem::kWinHelp);
      EXPECT_EQ(calls[0].owner, shown);
      EXPECT_EQ(calls[0].file, "c:\\help\\guide.hlp");
      EXPECT_EQ(calls[0].command, 1u);
      EXPECT_EQ(calls[0].data, 1207u);
    } else {
      // the HTML help system, without owner, with its context command
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[1].system, AfxHelpSystem::kHtmlHelp);
      EXPECT_EQ(calls[1].owner, nullptr);
      EXPECT_EQ(calls[1].file, "docs\\manual.chm");
      EXPECT_EQ(calls[1].command, 15u);
      EXPECT_EQ(calls[1].data, 1207u);
    }
  }
  EXPECT_EQ(calls.size(), 2u);
  // Neither file may bring up the message about a help file that was not found.
  EXPECT_TRUE(g_boxes.empty());
  AfxSetHelpSink({});
}

TEST_F(MacrobenchWindows, EachRadioButtonOfSystemFileInformationReplacesAllTheRows)
{
  Start();
  // the rows each selection gives, straight from the module list
  auto expected = [](int selection) {
    std::vector<std::string> names;
    HMQ list = MQStart(selection);
    for (int i = 0; i < MQCount(list); ++i)
      if (const MQINFO* info = MQGetInfo(list, i)) names.push_back(info->name);
    MQFinish(list);
    std::sort(names.begin(), names.end());
    return names;
  };
  auto rows = [](CListCtrl* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->GetItemCount(); ++i) names.push_back(static_cast<const char*>(list->GetItemText(i, 0)));
    return names;
  };
  std::vector<std::vector<std::string>> seen;
  std::vector<int> widths;
  std::vector<std::string> headers;
  bool allChecked = false;
  AfxQueueModalAction([&](CWnd* d) {
    // The file information dialog opens from within the About box, so its action is queued by the
    // outer one, before the button that opens it is pressed.
    AfxQueueModalAction([&](CWnd* s) {
      auto* list = static_cast<CListCtrl*>(s->GetDlgItem(1405));
      allChecked = s->IsDlgButtonChecked(1409) && !s->IsDlgButtonChecked(1410) && !s->IsDlgButtonChecked(1407);
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        widths.push_back(list->GetColumnWidth(c));
        char text[64] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        list->GetColumn(c, &column);
        headers.push_back(text);
      }
      seen.push_back(rows(list));
      // With the rows seen at the start this gives five lists. Button 1407 comes twice with
      // another selection in between, so rows that were added instead of replaced would make the
      // two lists differ.
      for (int id : {1410, 1407, 1409, 1407}) {
        s->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        seen.push_back(rows(list));
      }
      static_cast<CDialog*>(s)->EndDialog(IDOK);
    });
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), 0);
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 57664);
  EXPECT_TRUE(allChecked);
  EXPECT_EQ(headers, (std::vector<std::string>{"Name", "Version", "Date", "Size"}));
  EXPECT_EQ(widths, (std::vector<int>{250, 80, 120, 60}));
  ASSERT_EQ(seen.size(), 5u);
  // Button 1409, checked at the start, stands for selection 3 of the module list, 1410 for
  // selection 2 and 1407 for selection 1.
  EXPECT_EQ(seen[0], expected(3));
  EXPECT_EQ(seen[1], expected(2));
  EXPECT_EQ(seen[2], expected(1));
  EXPECT_EQ(seen[3], expected(3));
  EXPECT_EQ(seen[4], seen[2]);
  EXPECT_FALSE(seen[2].empty());
  EXPECT_GE(seen[0].size(), seen[2].size());
}

TEST_F(MacrobenchWindows, SystemFileInformationShowsSizesInThousandsOfBytes)
{
  // The size is divided by 1000 and not by 1024, which would give 1464k, and the remainder is cut
  // off, so 999 bytes show as 0k.
  EXPECT_EQ(MQSizeToText(1500000, MQSizeText::kKilobytes), "1500k");
  EXPECT_EQ(MQSizeToText(999, MQSizeText::kKilobytes), "0k");
  EXPECT_EQ(MQSizeToText(1500000, MQSizeText::kBytes), "1500000");
  Start();
  std::string about, notices;
  int rowsAll = 0, rowsMemory = 0;
  bool sorted = true, sizesInK = true;
  AfxQueueModalAction([&](CWnd* d) {
    CString t;
    d->GetDlgItemText(1008, t);
    about = static_cast<const char*>(t);
    d->GetDlgItemText(1009, t);
    notices = static_cast<const char*>(t);
    AfxQueueModalAction([&](CWnd* s) {
      auto* list = static_cast<CListCtrl*>(s->GetDlgItem(1405));
      rowsAll = list->GetItemCount();
      for (int i = 0; i < rowsAll; ++i) {
        std::string size = static_cast<const char*>(list->GetItemText(i, 3));
        if (size.empty() || size.back() != 'k') sizesInK = false;
        // Each name is compared with the one in the row before. Equal names may follow one
        // another, as different modules can share a name.
        if (i && std::string(static_cast<const char*>(list->GetItemText(i - 1, 0))) >
                     std::string(static_cast<const char*>(list->GetItemText(i, 0))))
          sorted = false;
      }
      s->SendMessage(WM_COMMAND, MAKEWPARAM(1407, BN_CLICKED), 0);
      rowsMemory = list->GetItemCount();
      static_cast<CDialog*>(s)->EndDialog(IDOK);
    });
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), 0);
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 57664);
  EXPECT_EQ(about, "Macrobench for Windows 1.0.0.0");
  EXPECT_NE(notices.find('\n'), std::string::npos);
  EXPECT_GT(rowsAll, 0);
  EXPECT_GT(rowsMemory, 0);
  EXPECT_LE(rowsMemory, rowsAll);
  EXPECT_TRUE(sorted);
  EXPECT_TRUE(sizesInK);
}

TEST_F(MacrobenchWindows, ASlowCallShowsTheBusyDialogOnceAfterTheTimeOutAndNeverWithMinusOne)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  EXPECT_EQ(frame->m_timeOutMs, 500);
  // Setting a hook gives back the one in place, which is the frame's own. The test can then call
  // it directly with made-up waiting times, without a slow server.
  com::PendingCallHook hook = com::SetPendingCallHook(nullptr);
  ASSERT_TRUE(hook);
  // one call waiting 2 s, told every 50 ms
  for (int ms = 50; ms <= 2000; ms += 50) hook(ms);
  // The hook was told 40 times, 31 of them at 500 ms or more, yet one dialog was shown: it is
  // counted once for each call and not for each report.
  EXPECT_EQ(frame->m_busyDialogs, 1);
  // a second slow call shows it once more
  for (int ms = 50; ms <= 800; ms += 50) hook(ms);
  // The waiting time fell from 2000 back to 50 ms, which is how the frame can tell that a new call
  // has begun.
  EXPECT_EQ(frame->m_busyDialogs, 2);
  app.reset();
  ini = "[Application]\r\nApp=Tests\r\nTime Out=-1\r\n";
  Write(dir.str() + "/macrobench.ini", ini);
  Start();
  EXPECT_EQ(app->MainFrame()->m_timeOutMs, -1);
  // With -1 the frame installs no hook at all, so there is nothing that could open the dialog.
  EXPECT_FALSE(com::SetPendingCallHook(nullptr));
}

// This test program as the server of a Sample.Thing whose Wait member takes
// as long as it is asked to: it serves until its last client has gone.
TEST(BusyServerProcess, Serve)
{
  // An ordinary run of all tests also comes past here, and would wait for clients that do not
  // exist. The variable is set by the test that has this program started as a server.
  if (!std::getenv("LX_MACROBENCH_SERVE")) GTEST_SKIP() << "runs only as the server process of the busy-dialog test";
  std::atomic<bool> done{false};
  // The server stops when the last connection has closed, not at the first one to close.
  com::SetConnectionClosedHook([&] {
    if (com::ConnectionCount() == 0) done = true;
  });
  auto* factory = new sample::CThingFactory;
  DWORD cookie = 0;
  // _exit ends the process at once without going back to the test framework. The exit code tells
  // what happened: 4 the class could not be registered, 5 no end came within 60 s, 0 the clients
  // have gone.
  if (CoRegisterClassObject(sample::ThingClass(), factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie) < 0)
    ::_exit(4);
  // The registration keeps a reference of its own, so the one from new can be given up here.
  factory->Release();
  const auto start = Clock::now();
  // The limit of 60 s keeps a server from staying behind when no client connects or one does not
  // let go.
  while (!done && Clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  CoRevokeClassObject(cookie);
  com::StopLocalServer();
  ::_exit(done ? 0 : 5);
}

// A script's call that takes 2 s in another program: with "Time Out" 500
// the busy dialog shows once while it waits; with -1 it never does.
TEST_F(MacrobenchWindows, ARealTwoSecondCallShowsTheBusyDialogOnceAndWithMinusOneNever)
{
  const std::string clsid = GuidToString(sample::ThingClass());
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\LocalServer32").c_str(), &key), ERROR_SUCCESS);
  // On Linux this link points to the program that is running, wherever it was built. The path is
  // put in quotes below in case it contains blanks.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "\"" + self + "\" --gtest_filter=BusyServerProcess.Serve";
  // The size of a REG_SZ value includes the closing zero, hence the + 1.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), DWORD(command.size() + 1));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Sample.Thing\\CLSID", &key), ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()), DWORD(clsid.size() + 1));
  RegCloseKey(key);
  ::setenv("LX_MACROBENCH_SERVE", "1", 1);
  // The server process inherits the environment, so the variable that lets Serve run has to be set
  // before this script creates its object.
  const std::string script =
      "Sub Main\r\n  Dim t As Object\r\n  Set t = CreateObject(\"Sample.Thing\")\r\n  t.Wait 2000\r\n"
      "  Debug.Print \"waited\"\r\nEnd Sub\r\n";
  auto busyBoxes = [] {
    int n = 0;
    for (const std::string& b : g_boxes) n += b.find("the other program is busy") != std::string::npos;
    return n;
  };
  for (const int timeOut : {500, -1}) {
    SCOPED_TRACE("Time Out " + std::to_string(timeOut));
    app.reset();
    Write(dir.str() + "/macrobench.ini", "[Application]\r\nApp=Tests\r\nTime Out=" + std::to_string(timeOut) + "\r\n");
    Start();
    // Emptied after the start, so that the count below covers the run of the script and nothing
    // the start may have shown.
    g_boxes.clear();
    ScriptWorkspace& h = Host();
    h.Editor().SetText(script);
    const auto t0 = Clock::now();
    EXPECT_EQ(h.RunScript(), 1);
    // The call lasts 2000 ms in another process. The 10 ms less allow for small differences in
    // timing between the two.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(1990));
    ASSERT_EQ(h.Output().size(), 1u);
    EXPECT_EQ(h.Output()[0], "waited");
    EXPECT_EQ(app->MainFrame()->m_busyDialogs, timeOut == -1 ? 0 : 1);
    EXPECT_EQ(busyBoxes(), timeOut == -1 ? 0 : 1);
  }
  ::unsetenv("LX_MACROBENCH_SERVE");
  g_answer = IDNO;
}

// A type library registered on the machine (units.typelib with unitFeet = 6).
void RegisterUnitsLibrary(const std::string& folder)
{
  Write(folder + "/units.typelib",
        "library Units {5D0F1E2A-0000-4000-8000-00000000C001} 1.0 1033 \"Units\"\n"
        "enum Units\n  unitFeet = 6\nend\n");
  HKEY key;
  // The key is made of the library's id, its version, its language and the platform, and its
  // default value is the path of the file. A failed ASSERT leaves this helper alone; the calling
  // test goes on.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TypeLib\\{5D0F1E2A-0000-4000-8000-00000000C001}\\1.0\\0\\linux", &key),
            ERROR_SUCCESS);
  const std::string file = folder + "/units.typelib";
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(key);
}

TEST_F(MacrobenchWindows, TheTypeLibraryOfTheSettingsFileIsAReferenceOfTheScripts)
{
  RegisterUnitsLibrary(dir.str());
  // The setting gives the id, the version, the language and the name, separated by "#". The id and
  // version match the registered key.
  ini = "[Application]\r\nApp=Tests\r\n[Type Library]\r\nType Library ID={5D0F1E2A-0000-4000-8000-00000000C001}#1.0#0#Units\r\n";
  Write(dir.str() + "/macrobench.ini", ini);
  Start();
  ScriptWorkspace& h = Host();
  h.Editor().SetText("Option Explicit\r\nSub Main\r\n  Debug.Print unitFeet * 2\r\nEnd Sub\r\n");
  EXPECT_EQ(h.RunScript(), 1);
  ASSERT_EQ(h.Output().size(), 1u);
  // The constant unitFeet is 6 and the script prints its double. With Option Explicit an unknown
  // name would have stopped the run instead of counting as empty.
  EXPECT_EQ(h.Output()[0], "12");
  g_answer = IDNO;
}

// Without the settings file's reference the library's names are unknown,
// registered or not: the run stops at the line that names one.
TEST_F(MacrobenchWindows, WithoutTheSettingsFilesReferenceTheLibrarysNamesAreUnknown)
{
  RegisterUnitsLibrary(dir.str());
  Start();
  ScriptWorkspace& h = Host();
  h.Editor().SetText("Option Explicit\r\nSub Main\r\n  Debug.Print unitFeet * 2\r\nEnd Sub\r\n");
  EXPECT_EQ(h.RunScript(), 0);
  // The unknown name is found when the script is read and not when the line is reached, so the
  // result is a syntax error and there is no output.
  EXPECT_EQ(h.LastRunResult(), kRunSyntaxError);
  EXPECT_TRUE(h.Output().empty());
  EXPECT_EQ(h.Editor().ErrorLine(), 3);
  g_answer = IDNO;
}

TEST_F(MacrobenchWindows, RunOfABrokenScriptMarksItsLineInTheWindowAndRunsNothing)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  frame->MoveWindow(0, 0, 640, 400);
  frame->ShowWindow(SW_SHOW);
  ScriptWorkspace& h = Host();
  h.Editor().SetText("Sub Main\r\n  Debug.Print 1\r\n  If 1 = 1 Then\r\n    Debug.Print 2\r\nEnd Sub\r\n");
  frame->SendMessage(WM_COMMAND, 22771);  // Run (F5)
  EXPECT_TRUE(h.Output().empty());
  // the If that has no End If
  EXPECT_EQ(h.Editor().ErrorLine(), 3);
  EXPECT_EQ(h.Editor().CaretLine(), 3);
  // Lets the window paint the marked line before its picture is taken.
  AfxPumpMessages();
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(frame, shot));
  SavePicture((lxtest::TestOutputDir() + "/macrobench_error_line.png").c_str(), shot);
  // rows of the error colour (COLORREF 255: pure red) span about one line
  int redRows = 0;
  for (int y = 0; y < shot.height; ++y) {
    int red = 0;
    for (int x = 0; x < shot.width; ++x)
      if ((shot.At(x, y) & 0xFFFFFFu) == 0xFF0000u) ++red;
    // A row counts when more than a third of it is pure red, so red letters or a small mark do not
    // pass for the coloured line.
    if (red > shot.width / 3) ++redRows;
  }
  // The band may differ from the editor's line height by two rows either way.
  EXPECT_GE(redRows, h.Editor().LineHeight() - 2);
  EXPECT_LE(redRows, h.Editor().LineHeight() + 2);
  g_answer = IDNO;
}

TEST_F(MacrobenchWindows, ThePlacementIsKeptAndOneTooFarRightIsIgnored)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  frame->MoveWindow(40, 30, 500, 300);
  frame->SendMessage(WM_CLOSE);
  ASSERT_EQ(frame->GetSafeHwnd(), nullptr);
  // The rectangle is stored as edges and not as a size: the left edge at 40 and a width of 500 put
  // the right edge at 540.
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "x1", -1)), 40);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "x2", -1)), 540);
  app.reset();
  Start();
  RECT r;
  app->MainFrame()->GetWindowRect(&r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right - r.left, 500);
  // a left edge within one icon of the screen's right edge is restored, one beyond is not
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  // The limit lies 32 pixels before the right edge of the screen: on a screen 1920 wide a left
  // edge of 1888 is restored and one of 1889 is not.
  app->WriteProfileInt("Window Settings", "x1", screen - 32);
  app->WriteProfileInt("Window Settings", "x2", screen + 200);
  EXPECT_TRUE(app->MainFrame()->RestorePlacement());
  app->WriteProfileInt("Window Settings", "x1", screen - 31);
  EXPECT_FALSE(app->MainFrame()->RestorePlacement());
  app->WriteProfileInt("Window Settings", "y2", -1);
  EXPECT_FALSE(app->MainFrame()->RestorePlacement());
}

TEST_F(MacrobenchWindows, AMaximisedFrameStartsMaximisedAgainWithItsNormalRectangle)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  frame->MoveWindow(60, 50, 420, 260);
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  // The change of size may come back from the window system as messages, so they are handled
  // before the rectangle is read.
  AfxPumpMessages();
  RECT big;
  frame->GetWindowRect(&big);
  ASSERT_GT(big.right - big.left, 420);  // the window system has maximised it
  frame->SendMessage(WM_CLOSE);
  ASSERT_EQ(frame->GetSafeHwnd(), nullptr);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "showCmd", -1)), SW_SHOWMAXIMIZED);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "flags", -1)), 0);
  // The edges stored are those of the normal window, not of the maximised one: 60 and 50, then 60
  // + 420 = 480 and 50 + 260 = 310. Otherwise restoring after the next start would give a window
  // as large as the screen.
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "x1", -1)), 60);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "y1", -1)), 50);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "x2", -1)), 480);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "y2", -1)), 310);
  app.reset();
  Start();
  frame = app->MainFrame();
  AfxPumpMessages();
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement expects the caller to fill in the size of the structure first.
  wp.length = sizeof wp;
  ASSERT_TRUE(frame->GetWindowPlacement(&wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 60);
  EXPECT_EQ(wp.rcNormalPosition.top, 50);
  EXPECT_EQ(wp.rcNormalPosition.right, 480);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 310);
  // restoring it gives back the old rectangle
  frame->ShowWindow(SW_RESTORE);
  AfxPumpMessages();
  RECT r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 420);
  EXPECT_EQ(r.bottom - r.top, 260);
}

TEST_F(MacrobenchWindows, AMinimisedFrameKeepsItsStateAndThatItWasMaximised)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  frame->MoveWindow(70, 40, 400, 250);
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  // Minimised straight from the maximised state, so the placement has to remember both: the
  // command says minimised, and the flag says that restoring leads back to maximised.
  frame->ShowWindow(SW_SHOWMINIMIZED);
  AfxPumpMessages();
  frame->SendMessage(WM_CLOSE);
  ASSERT_EQ(frame->GetSafeHwnd(), nullptr);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "showCmd", -1)), SW_SHOWMINIMIZED);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "flags", -1)), WPF_RESTORETOMAXIMIZED);
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "x1", -1)), 70);
  // The bottom edge of the normal window, 40 + 250 = 290.
  EXPECT_EQ(int(app->GetProfileInt("Window Settings", "y2", -1)), 290);
  app.reset();
  Start();
  AfxPumpMessages();
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(app->MainFrame()->GetWindowPlacement(&wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_EQ(wp.flags, UINT(WPF_RESTORETOMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 70);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 290);
}

TEST_F(MacrobenchWindows, DroppedFilesOpenInTheirOrderAfterTheSavedTabWidth)
{
  Start();
  ScriptWorkspace& h = Host();
  WriteSetting("Tab Width", 6);
  // The engine is set to 2 while 6 is stored, so a width of 6 after the drop shows that the stored
  // value was applied again.
  h.SetTabWidth(2);
  const std::string a = Script("a.bas", "Sub Main\r\nEnd Sub\r\n"), b = Script("b.bas", "Sub Main\r\nEnd Sub\r\n"),
                    c = Script("c.bas", "Sub Main\r\nEnd Sub\r\n");
  const char* files[] = {a.c_str(), b.c_str(), c.c_str()};
  const int before = h.GetSheetCount();
  app->MainFrame()->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxCreateDropHandle(files, 3)), 0);
  ASSERT_EQ(h.GetSheetCount(), before + 3);
  // Sheets are numbered from 1, so the first dropped file is before + 1, and the last one, before
  // + 3, is left showing.
  EXPECT_EQ(h.GetSheetPath(before + 1), a);
  EXPECT_EQ(h.GetSheetPath(before + 3), c);
  EXPECT_EQ(h.GetCurrentSheet(), before + 3);
  EXPECT_EQ(h.TabWidth(), 6);
  // the eighth tab-width item runs engine command 73 and keeps 8
  app->MainFrame()->SendMessage(WM_COMMAND, 32813);
  EXPECT_EQ(h.TabWidth(), 8);
  EXPECT_EQ(ReadSetting("Tab Width", 0), 8);
  EXPECT_EQ(h.IsCommandChecked(73), 1);
  // its check mark follows the engine's answer
  CMenu* view = app->MainFrame()->Menu().GetSubMenu(2);
  ASSERT_NE(view, nullptr);
  CMenu* tabs = view->GetSubMenu(10);
  ASSERT_NE(tabs, nullptr);
  CMenu shown;
  // The check marks are set when the popup is about to be shown, so the message is sent with a
  // copy of it and the marks are read from there.
  shown.CopyFrom(*tabs);
  app->MainFrame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&shown), 0);
  EXPECT_TRUE(shown.GetMenuState(32813, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(shown.GetMenuState(32809, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(MacrobenchWindows, WithoutASettingsFileTheWarningIsShownOnce)
{
  ::unlink((dir.str() + "/macrobench.ini").c_str());
  Start();
  // SetUp has written a settings file, so it is deleted first. Exactly one message may appear, and
  // the time-out falls back to 5000 ms.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Can't find macrobench.ini.  Default settings will be used.");
  EXPECT_EQ(app->MainFrame()->m_timeOutMs, 5000);
}

TEST_F(MacrobenchWindows, FileCommandsFollowTheEngineAndTheStatusBarToggles)
{
  Start();
  ScriptWorkspace& h = Host();
  std::string saved = dir.str() + "/saved.bas";
  h.Editor().SetText("Sub Main\n  Debug.Print 1\nEnd Sub\n");
  h.Editor().SetModified(true);
  // Queued before the command, because saving a script without a file opens the file dialog and
  // waits in it.
  AfxQueueModalAction([&](CWnd* d) {
    static_cast<CFileDialog*>(d)->SetFileNameText(saved.c_str());
    static_cast<CFileDialog*>(d)->Accept();
  });
  app->MainFrame()->SendMessage(WM_COMMAND, 57603);  // Save of a new script asks for its name
  std::ifstream f(saved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The editor was given plain line feeds and the file has "\r\n". It is read in binary mode so
  // that the difference stays visible.
  EXPECT_EQ(text, "Sub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
  EXPECT_FALSE(h.IsSheetModified(0));
  EXPECT_EQ(h.GetSheetPath(0), saved);
  // Close is enabled while a sheet is open, and not when none is
  app->MainFrame()->SendMessage(WM_COMMAND, 57602);
  EXPECT_EQ(h.GetSheetCount(), 0);
  EXPECT_EQ(h.IsCommandEnabled(kCmdSave), 0);
  const bool shown = app->MainFrame()->StatusBarShown();
  app->MainFrame()->SendMessage(WM_COMMAND, 59393);
  EXPECT_NE(app->MainFrame()->StatusBarShown(), shown);
  // The fallback of 7 is neither of the two stored values, so a setting that was not written would
  // be noticed.
  EXPECT_EQ(ReadSetting("Status Bar", 7), shown ? 0 : 1);
}

// A menu item under the pointer shows its prompt in the status bar's message
// pane, without its tool tip; the pane's text comes back when the menu closes.
TEST_F(MacrobenchWindows, AHighlightedMenuItemShowsItsPromptInTheStatusBar)
{
  Start();
  CMainFrame* frame = app->MainFrame();
  const std::string before = static_cast<const char*>(frame->StatusBar().GetPaneText(0));
  // The second prompt contains a slash and an n, not a line break. Nothing in it marks where a
  // tool tip begins, so it is expected whole.
  struct Case {
    const char* menu;
    const char* item;
    const char* prompt;
  } cases[] = {
      {"&Macro", "&Run", "Start or resume the script"},
      {"&Debug", "&Clear All Breaks", "Clear all break points/nClear All Breaks"},
      {"&View", "&Immediate", "Show the immediate evaluation window"},
      {"&Sheet", "Close &All", "Close all scripts"},
      {"&File", "&Open...", "Open an existing script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(lxtest::HoverMenuItem(&frame->MenuBar(), c.menu, c.item));
    EXPECT_EQ(std::string(static_cast<const char*>(frame->StatusBar().GetPaneText(0))), c.prompt);
    // The menu is closed before the next case, and the pane's first text must return within 2 s.
    // Otherwise the next case could start with the prompt of this one.
    ASSERT_TRUE(lxtest::CloseMenu(&frame->MenuBar(), c.menu));
    EXPECT_TRUE(PumpUntil([&]() { return std::string(static_cast<const char*>(frame->StatusBar().GetPaneText(0))) == before; }, 2000));
  }
}

// The window's caption follows the script shown; a script with a file of
// its own joins the recent list when it is shown, a new one without a file
// does not.
TEST_F(MacrobenchWindows, AScriptShownFromItsFileJoinsTheRecentList)
{
  Start();
  const std::string path = dir.str() + "/shown.bas";
  Write(path, "Sub Main\r\nEnd Sub\r\n");
  const size_t before = app->RecentFiles().size();
  Host().NewScript();
  // The new script has been shown as well but has no file, so the list keeps its length.
  EXPECT_EQ(app->RecentFiles().size(), before);
  ASSERT_TRUE(app->Document()->OnOpenDocument(path.c_str()));
  ASSERT_FALSE(app->RecentFiles().empty());
  EXPECT_EQ(app->RecentFiles()[0], path);
  CString title;
  app->MainFrame()->GetWindowText(title);
  EXPECT_NE(std::string(static_cast<const char*>(title)).find("shown.bas"), std::string::npos) << title;
}

}  // namespace
