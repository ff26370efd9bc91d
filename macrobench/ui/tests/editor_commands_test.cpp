// Macrobench's script view driven as a user drives it, off screen: keys
// typed into the editor and read by the program's own message loop, the
// menu commands of the Edit and View menus, the editor's toolbar, the
// Immediate window with what Debug.Print writes, the font kept between
// runs, and the window's place on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/HelpCalls.h"
#include "afx/Wnd.h"
#include "macrobenchui/App.h"
#include "macrobenchui/Frames.h"
#include "testmain/TestInput.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

using namespace macrobench;

namespace {

void PumpMessagesFor(int ms)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    AfxPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> g_boxes;
int Box(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return IDOK;
}

// A hidden window whose timers run steps while the program's own message
// loop runs (keys reach the accelerators only through that loop).
class StepWindow : public CFrameWnd {
public:
  std::vector<std::function<void()>> steps;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_TIMER && wParam >= 1 && wParam <= steps.size()) {
      KillTimer(wParam);
      steps[wParam - 1]();
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
  void At(int ms, std::function<void()> step)
  {
    steps.push_back(std::move(step));
    SetTimer(steps.size(), UINT(ms));
  }
  // Runs the program's loop once to take up an end of the loop asked for
  // earlier (a main window closed outside the loop asks for one).
  void TakeUpPendingQuit(CWinApp& app)
  {
    At(1, []() { PostQuitMessage(0); });
    app.Run();
    KillTimer(steps.size());
  }
};

class MacrobenchEditing : public ::testing::Test {
protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    g_boxes.clear();
    AfxSetMessageBoxHook(Box);
    AfxClearModalActions();
    ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
    lxwin::RegistryReset();
    std::ofstream(dir.str() + "/macrobench.ini", std::ios::binary) << "[Application]\r\nApp=Tests\r\nTime Out=500\r\n";
  }
  void TearDown() override
  {
    AfxClearModalActions();
    AfxSetMessageBoxHook(nullptr);
  }
  CMacrobenchApp& Start()
  {
    app = std::make_unique<CMacrobenchApp>();
    EXPECT_TRUE(app->Start(dir.str(), CommandLine{}));
    return *app;
  }
  CMainFrame* Frame() { return app->MainFrame(); }
  CMacrobenchView* View() { return app->MainFrame()->View(); }
  ScriptWorkspace& Host() { return View()->Host(); }
  basic::EditorWindow& Editor() { return Host().Editor(); }
  // Types text into the editor, key by key.
  void Type(const std::string& text)
  {
    for (char c : text) {
      if (c == '\n') lxtest::Key(View(), VK_RETURN);
      else if (c >= 'a' && c <= 'z') lxtest::Key(View(), unsigned(c - 'a' + 'A'));
      else if (c >= 'A' && c <= 'Z') lxtest::Key(View(), unsigned(c), lxtest::kShift);
      else lxtest::Key(View(), unsigned(c));
    }
  }
  // Chooses a menu command as the menu does: its item is looked at when
  // the menu opens (a disabled item cannot be chosen), then it is sent.
  bool Choose(int menu, UINT id)
  {
    if (!ItemEnabled(menu, id)) return false;
    Frame()->SendMessage(WM_COMMAND, id);
    return true;
  }
  // The state of a menu item when its menu (0 File, 1 Edit, 2 View, 3
  // Macro, 4 Debug) opens.
  UINT ItemState(int menu, UINT id)
  {
    CMenu* popup = Frame()->Menu().GetSubMenu(menu);
    if (!popup) return UINT(-1);
    CMenu shown;
    shown.CopyFrom(*popup);
    Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&shown), menu);
    return shown.GetMenuState(id, MF_BYCOMMAND);
  }
  bool ItemEnabled(int menu, UINT id) { return !(ItemState(menu, id) & (MF_GRAYED | MF_DISABLED)); }
  bool ItemChecked(int menu, UINT id) { return (ItemState(menu, id) & MF_CHECKED) != 0; }

  lxtest::TempDir dir;
  std::unique_ptr<CMacrobenchApp> app;
};

// F5 (Run) and F9 (Toggle Break), pressed in the editor, reach their
// commands through the program's message loop.
TEST_F(MacrobenchEditing, F5RunsTheScriptAndF9TogglesABreakpoint)
{
  Start();
  Editor().SetText("Sub Main\r\n  Debug.Print \"five\"\r\n  Debug.Print \"six\"\r\nEnd Sub\r\n");
  Editor().SetModified(false);
  Editor().SetCaret(3, 1);
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  steps.TakeUpPendingQuit(*app);
  std::vector<int> breaks;
  std::vector<std::string> printed;
  bool inBreak = false;
  steps.At(50, [&]() { lxtest::PostKey(View(), VK_F9); });
  steps.At(150, [&]() {
    breaks = Editor().Breakpoints();
    lxtest::PostKey(View(), VK_F5);
  });
  steps.At(400, [&]() {
    printed = Host().Output();
    inBreak = Host().IsInBreak();
    Host().ExecuteCommand(kCmdEnd);
    Frame()->PostMessage(WM_CLOSE);
  });
  app->Run();
  EXPECT_EQ(breaks, std::vector<int>{3});
  EXPECT_EQ(printed, std::vector<std::string>{"five"});
  EXPECT_TRUE(inBreak);
}

}  // namespace

namespace {

// Without a saved placement the window opens inside the work area, with
// room above it for its title bar.
TEST_F(MacrobenchEditing, TheWindowOpensOnTheScreenBelowItsTitleBar)
{
  Start();
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  RECT r{};
  Frame()->GetWindowRect(&r);
  EXPECT_GE(r.top, work.top + 20) << "no room for the title bar";
  EXPECT_GE(r.left, work.left);
  EXPECT_LE(r.right, work.right);
  EXPECT_LE(r.bottom, work.bottom);
  EXPECT_GT(r.right - r.left, 200);
  EXPECT_GT(r.bottom - r.top, 200);
  EXPECT_TRUE(Frame()->IsWindowVisible());
}

}  // namespace

namespace {

constexpr UINT kUndo = 57643, kRedo = 57644, kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 57632,
               kSelectAll = 57642, kFind = 57636, kReplace = 57641, kFindNext = 57640;
constexpr UINT kToolbar = 59392, kFont = 22793, kImmediate = 32797, kWatch = 32801, kStack = 32802;
constexpr UINT kLoaded = 32803, kStepToCursor = 22780;
constexpr UINT kStepInto = 22778, kAddWatch = 22782, kQuickWatch = 22781, kRun = 22771;

// Typed text is undone and redone from the Edit menu; Cut, Copy, Paste,
// Delete and Select All work on the selection and are enabled only when
// they can act.
TEST_F(MacrobenchEditing, EditMenuUndoesRedoesAndMovesTextThroughTheClipboard)
{
  Start();
  Editor().SetText("Sub Main\r\nEnd Sub\r\n");
  Editor().SetCaret(2, 1);
  EXPECT_FALSE(ItemEnabled(1, kUndo));
  EXPECT_FALSE(ItemEnabled(1, kRedo));
  Type("\n");
  Editor().SetCaret(2, 1);
  Type("dim total");
  EXPECT_EQ(Editor().Text(), "Sub Main\r\ndim total\r\nEnd Sub\r\n");
  ASSERT_TRUE(Choose(1, kUndo));  // the typing
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n\r\nEnd Sub\r\n");
  EXPECT_TRUE(ItemEnabled(1, kRedo));
  ASSERT_TRUE(Choose(1, kRedo));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\ndim total\r\nEnd Sub\r\n");
  EXPECT_FALSE(ItemEnabled(1, kRedo));

  // nothing selected: Cut, Copy and Delete are off
  EXPECT_FALSE(ItemEnabled(1, kCut));
  EXPECT_FALSE(ItemEnabled(1, kCopy));
  EXPECT_FALSE(ItemEnabled(1, kDelete));
  Editor().Select(2, 5, 5);  // "total"
  ASSERT_TRUE(Choose(1, kCut));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\ndim \r\nEnd Sub\r\n");
  Editor().SetCaret(1, 9);
  Type(" ");
  ASSERT_TRUE(Choose(1, kPaste));
  EXPECT_EQ(Editor().Text(), "Sub Main total\r\ndim \r\nEnd Sub\r\n");
  Editor().Select(1, 1, 3);  // "Sub"
  ASSERT_TRUE(Choose(1, kCopy));
  Editor().SetCaret(2, 5);
  ASSERT_TRUE(Choose(1, kPaste));
  EXPECT_EQ(Editor().Text(), "Sub Main total\r\ndim Sub\r\nEnd Sub\r\n");
  Editor().Select(1, 9, 6);  // " total"
  ASSERT_TRUE(Choose(1, kDelete));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\ndim Sub\r\nEnd Sub\r\n");
  ASSERT_TRUE(Choose(1, kSelectAll));
  EXPECT_EQ(Editor().SelectedText(), "Sub Main\r\ndim Sub\r\nEnd Sub\r\n");
  ASSERT_TRUE(Choose(1, kDelete));
  EXPECT_EQ(Editor().Text(), "");
  EXPECT_FALSE(ItemEnabled(1, kSelectAll));
  EXPECT_FALSE(ItemEnabled(1, kFind));
}

// Find finds (going round the script), Find Next finds the same text
// again, Replace changes the match and moves on, Replace All changes all.
TEST_F(MacrobenchEditing, FindFindsAndFindNextAndReplaceFollow)
{
  Start();
  Editor().SetText("Sub Main\r\n  Dim count As Long\r\n  count = 1\r\n  Debug.Print Count\r\nEnd Sub\r\n");
  Editor().SetCaret(3, 1);
  EXPECT_FALSE(ItemEnabled(1, kFindNext));  // nothing looked for yet
  int notFound = -1;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(1152, "count");
    d->CheckDlgButton(1041, BST_CHECKED);  // match case
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Find Next
    notFound = static_cast<CFindTextDlg*>(d)->m_notFound;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(Choose(1, kFind));
  EXPECT_EQ(notFound, 0);
  EXPECT_EQ(Editor().CaretLine(), 3);
  EXPECT_EQ(Editor().SelectedText(), "count");
  // Find Next (F3's command): round the script to line 2, "Count" does not match the case
  ASSERT_TRUE(ItemEnabled(1, kFindNext));
  ASSERT_TRUE(Choose(1, kFindNext));
  EXPECT_EQ(Editor().CaretLine(), 2);
  EXPECT_EQ(Editor().SelectedText(), "count");
  // a text that is not there selects nothing new
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(1152, "missing");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    notFound = static_cast<CFindTextDlg*>(d)->m_notFound;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(Choose(1, kFind));
  EXPECT_EQ(notFound, 1);
  EXPECT_EQ(Editor().CaretLine(), 2);
  // Replace: whole words, any case
  Editor().SetCaret(1, 1);
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(1152, "count");
    d->SetDlgItemText(1153, "n");
    d->CheckDlgButton(1041, BST_UNCHECKED);
    d->CheckDlgButton(1040, BST_CHECKED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // finds line 2
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), 0);  // replaces it, finds line 3
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(Choose(1, kReplace));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n  Dim n As Long\r\n  count = 1\r\n  Debug.Print Count\r\nEnd Sub\r\n");
  EXPECT_EQ(Editor().CaretLine(), 3);
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(1153, "n");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED), 0);  // Replace All
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(Choose(1, kReplace));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n  Dim n As Long\r\n  n = 1\r\n  Debug.Print n\r\nEnd Sub\r\n");
  // one Undo takes Replace All back
  ASSERT_TRUE(Choose(1, kUndo));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n  Dim n As Long\r\n  count = 1\r\n  Debug.Print Count\r\nEnd Sub\r\n");
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

// View > Toolbar shows and hides the editor's toolbar over the text (kept
// for the next start); its Run button runs the script.
TEST_F(MacrobenchEditing, TheToolbarShowsFollowsItsMenuItemAndRuns)
{
  Start();
  EXPECT_TRUE(ItemChecked(2, kToolbar));
  ASSERT_TRUE(Editor().ToolbarShown());
  const int withBar = Editor().LineTop(1);
  EXPECT_GT(Editor().ToolbarHeight(), 0);
  EXPECT_GE(withBar, Editor().ToolbarHeight());
  Editor().SetText("Sub Main\r\n  Debug.Print \"button\"\r\nEnd Sub\r\n");
  Editor().SetModified(false);
  Frame()->SendMessage(WM_IDLEUPDATECMDUI);
  EXPECT_FALSE(Editor().IsToolbarButtonEnabled(kCmdEnd));
  EXPECT_FALSE(Editor().IsToolbarButtonEnabled(kCmdQuickWatch));
  ASSERT_TRUE(Editor().PressToolbarButton(kCmdRun));
  EXPECT_EQ(Host().Output(), std::vector<std::string>{"button"});
  // stopped at a breakpoint, End and Quick Watch can be pressed
  Editor().SetBreakpoints({2});
  Editor().onBreakpointsChanged({2});
  ASSERT_TRUE(Editor().PressToolbarButton(kCmdRun));
  ASSERT_TRUE(Host().IsInBreak());
  Frame()->SendMessage(WM_IDLEUPDATECMDUI);
  EXPECT_TRUE(Editor().IsToolbarButtonEnabled(kCmdEnd));
  EXPECT_TRUE(Editor().IsToolbarButtonEnabled(kCmdQuickWatch));
  ASSERT_TRUE(Editor().PressToolbarButton(kCmdEnd));
  EXPECT_FALSE(Host().IsRunning());

  ASSERT_TRUE(Choose(2, kToolbar));
  EXPECT_FALSE(Editor().ToolbarShown());
  EXPECT_FALSE(ItemChecked(2, kToolbar));
  EXPECT_LT(Editor().LineTop(1), withBar);
  EXPECT_FALSE(Editor().PressToolbarButton(kCmdRun));
  app.reset();
  Start();
  EXPECT_FALSE(Editor().ToolbarShown());
  ASSERT_TRUE(Choose(2, kToolbar));
  EXPECT_TRUE(Editor().ToolbarShown());
}

// What Debug.Print writes shows in the Immediate window, which opens for
// it; View > Immediate hides and shows the window, and its check follows.
TEST_F(MacrobenchEditing, DebugPrintShowsInTheImmediateWindow)
{
  Start();
  EXPECT_FALSE(ItemChecked(2, kImmediate));
  Editor().SetText("Sub Main\r\n  Debug.Print \"first\"\r\n  Debug.Print 6 * 7\r\nEnd Sub\r\n");
  ASSERT_TRUE(Choose(3, kRun));
  EXPECT_TRUE(Editor().PaneShown(basic::EditorWindow::kImmediatePane));
  EXPECT_TRUE(ItemChecked(2, kImmediate));
  EXPECT_EQ(Editor().ImmediateText(), "first\n42\n");
  // the window opened for the output; the keys still go to the script
  Editor().SetCaret(1, 1);
  Type("x");
  EXPECT_EQ(Editor().Text().substr(0, 9), "xSub Main");
  EXPECT_EQ(Editor().ImmediateText(), "first\n42\n");
  ASSERT_TRUE(Choose(2, kImmediate));
  EXPECT_FALSE(Editor().PaneShown(basic::EditorWindow::kImmediatePane));
  EXPECT_FALSE(ItemChecked(2, kImmediate));
  ASSERT_TRUE(Choose(2, kImmediate));
  EXPECT_TRUE(ItemChecked(2, kImmediate));
  EXPECT_EQ(Editor().ImmediateText(), "first\n42\n");
}

// Stopped in a script, a line typed into the Immediate window runs there:
// "print total" answers the variable's value under the line.
TEST_F(MacrobenchEditing, ALineTypedIntoTheImmediateWindowRunsWhereTheScriptStopped)
{
  Start();
  Editor().SetText("Sub Main\r\n  Dim total As Long\r\n  total = 41 + 1\r\n  Debug.Print total\r\nEnd Sub\r\n");
  Editor().SetBreakpoints({4});
  Editor().onBreakpointsChanged({4});
  ASSERT_TRUE(Choose(3, kRun));
  ASSERT_TRUE(Host().IsInBreak());
  ASSERT_TRUE(Choose(2, kImmediate));  // shown, with the keys
  Type("print total\n");
  EXPECT_EQ(Editor().ImmediateText(), "print total\n42\n");
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n  Dim total As Long\r\n  total = 41 + 1\r\n  Debug.Print total\r\nEnd Sub\r\n");
  // the edit commands work where the keys are: copied from the Immediate
  // window, pasted into the script once the window is hidden
  ASSERT_TRUE(Choose(1, kSelectAll));
  ASSERT_TRUE(Choose(1, kCopy));
  ASSERT_TRUE(Choose(2, kImmediate));
  Editor().SetCaret(5, 1);
  ASSERT_TRUE(Choose(1, kPaste));
  EXPECT_EQ(Editor().Text(), "Sub Main\r\n  Dim total As Long\r\n  total = 41 + 1\r\n  Debug.Print total\r\n"
                             "print total\r\n42\r\nEnd Sub\r\n");
  Host().ExecuteCommand(kCmdEnd);
}

// A watch added at the caret shows its variable's value at each step; the
// Stack window shows the calls, the innermost first; Quick Watch shows the
// value and can add the watch; Loaded lists the scripts; Step to Cursor
// stops at the caret's line.
TEST_F(MacrobenchEditing, AWatchShowsItsVariablesValueWhileStepping)
{
  Start();
  Editor().SetText("Sub Main\r\n  Dim i As Long\r\n  i = 1\r\n  i = i + 10\r\n  Twice i\r\nEnd Sub\r\n"
                   "Sub Twice(ByVal n As Long)\r\n  Debug.Print n * 2\r\nEnd Sub\r\n");
  Editor().SetCaret(3, 3);  // on "i"
  ASSERT_TRUE(Choose(4, kAddWatch));
  EXPECT_TRUE(ItemChecked(2, kWatch));
  ASSERT_EQ(Editor().Watches().size(), 1u);
  EXPECT_EQ(Editor().Watches()[0].expression, "i");
  EXPECT_EQ(Editor().Watches()[0].value, "<not running>");
  ASSERT_TRUE(Choose(4, kStepInto));  // stops at Sub Main
  EXPECT_EQ(Editor().NextStatementLine(), 3);
  std::vector<std::string> seen, types;
  for (int k = 0; k < 3 && Host().IsInBreak(); ++k) {
    ASSERT_TRUE(Choose(4, kStepInto));
    seen.push_back(Editor().Watches()[0].value);
    types.push_back(Editor().Watches()[0].type);
  }
  // after "i = 1" and "i = i + 10"; inside Twice there is no i
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "11", "<Variable not defined>"}));
  EXPECT_EQ(types[1], "Long");
  EXPECT_EQ(Editor().NextStatementLine(), 8);
  ASSERT_TRUE(Choose(2, kStack));
  const std::vector<std::string> stack = Editor().PaneLines(basic::EditorWindow::kStackPane);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0].rfind("Twice", 0), 0u) << stack[0];
  EXPECT_EQ(stack[1].rfind("Main", 0), 0u) << stack[1];
  // Quick Watch on "n" in Twice, then Add Watch
  Editor().SetCaret(8, 16);
  std::string shown;
  AfxQueueModalAction([&](CWnd* d) {
    CString v;
    d->GetDlgItemText(1203, v);
    shown = static_cast<const char*>(v);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(1204, BN_CLICKED), 0);
  });
  ASSERT_TRUE(ItemEnabled(4, kQuickWatch));
  ASSERT_TRUE(Choose(4, kQuickWatch));
  EXPECT_EQ(shown, "11");
  ASSERT_EQ(Editor().Watches().size(), 2u);
  EXPECT_EQ(Editor().Watches()[1].expression, "n");
  EXPECT_EQ(Editor().Watches()[1].value, "11");
  // the Loaded window lists the script, running
  ASSERT_TRUE(Choose(2, kLoaded));
  EXPECT_EQ(Editor().PaneLines(basic::EditorWindow::kLoadedPane),
            std::vector<std::string>{"(Untitled 1) (running)"});
  Host().ExecuteCommand(kCmdEnd);
  EXPECT_FALSE(ItemEnabled(4, kQuickWatch));
  // Step to Cursor (F7's command) runs to the caret's line and stops there
  Editor().SetCaret(5, 3);
  ASSERT_TRUE(Choose(4, kStepToCursor));
  ASSERT_TRUE(Host().IsInBreak());
  EXPECT_EQ(Editor().NextStatementLine(), 5);
  EXPECT_EQ(Editor().Watches()[0].value, "11");
  EXPECT_TRUE(Editor().Breakpoints().empty());
  Host().ExecuteCommand(kCmdEnd);
}

// View > Font...: the font chosen is the editor's (its lines grow) and is
// kept as the 60-byte "Font" value, so the next start shows it again;
// Cancel changes nothing.
TEST_F(MacrobenchEditing, AFontChosenChangesTheLineHeightAndComesBackAtTheNextStart)
{
  Start();
  const int before = Editor().LineHeight();
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CFontDialog*>(d)->SetPointSize(360);
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  ASSERT_TRUE(Choose(2, kFont));
  const int after = Editor().LineHeight();
  EXPECT_GT(after, before * 2) << before;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Tests\\Macrobench\\Settings", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 99, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Font", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(type, 0u);
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CFontDialog*>(d)->SetPointSize(80);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(Choose(2, kFont));
  EXPECT_EQ(Editor().LineHeight(), after);
  app.reset();
  Start();
  EXPECT_EQ(Editor().LineHeight(), after);
  PumpMessagesFor(50);
  EXPECT_EQ(Editor().LineHeight(), after);
}

}  // namespace

namespace {

// File > New Module > Class Module makes a class module sheet (saved as
// .cls, not run by itself); a script using it runs, and Sheet > Open Uses
// opens the module the script's '#Uses line names.
TEST_F(MacrobenchEditing, ClassModulesAreMadeSavedUsedAndOpenedFromTheirScript)
{
  constexpr UINT kClassModule = 22792, kObjectModule = 22790, kSaveAs = 57604, kOpenUses = 22799,
                 kCloseAll = 22800, kRunScript = 22771;
  Start();
  EXPECT_FALSE(ItemEnabled(5, kOpenUses));  // the new script uses nothing
  ASSERT_TRUE(Choose(0, kClassModule));
  EXPECT_EQ(Host().GetSheetCount(), 2);
  EXPECT_EQ(Host().GetSheetKind(0), SheetKind::Class);
  EXPECT_EQ(Editor().Text(), "Option Explicit\r\n");
  EXPECT_FALSE(ItemEnabled(3, kRunScript));
  Editor().SetText("Option Explicit\r\nPublic Value As Long\r\nFunction Twice()\r\n  Twice = Value * 2\r\nEnd Function\r\n");
  std::string offered;
  const std::string cls = dir.str() + "/Counter.cls";
  AfxQueueModalAction([&](CWnd* d) {
    offered = static_cast<const char*>(static_cast<CFileDialog*>(d)->GetFileNameText());
    static_cast<CFileDialog*>(d)->SetFileNameText(cls.c_str());
    static_cast<CFileDialog*>(d)->Accept();
  });
  ASSERT_TRUE(Choose(0, kSaveAs));
  ASSERT_GE(offered.size(), 4u);
  EXPECT_EQ(offered.substr(offered.size() - 4), ".cls") << offered;
  EXPECT_EQ(Host().GetSheetPath(0), cls);

  const std::string bas = dir.str() + "/main.bas";
  std::ofstream(bas, std::ios::binary) << "'#Uses \"Counter.cls\"\r\nSub Main\r\n  Dim c As Object\r\n"
                                          "  Set c = New Counter\r\n  c.Value = 21\r\n  Debug.Print c.Twice()\r\nEnd Sub\r\n";
  ASSERT_TRUE(Choose(5, kCloseAll));
  EXPECT_EQ(Host().GetSheetCount(), 0);
  ASSERT_TRUE(Host().LoadScript(bas));
  ASSERT_TRUE(Choose(3, kRunScript));
  EXPECT_EQ(Host().Output(), std::vector<std::string>{"42"});
  ASSERT_TRUE(ItemEnabled(5, kOpenUses));
  ASSERT_TRUE(Choose(5, kOpenUses));
  EXPECT_EQ(Host().GetSheetCount(), 2);
  EXPECT_EQ(Host().GetSheetPath(0), cls);
  EXPECT_EQ(Host().GetSheetKind(0), SheetKind::Class);
  EXPECT_NE(Editor().Text().find("Function Twice()"), std::string::npos);
  // an object module sheet too
  ASSERT_TRUE(Choose(0, kObjectModule));
  EXPECT_EQ(Host().GetSheetKind(0), SheetKind::Object);
  EXPECT_EQ(Host().GetSheetCount(), 3);
}

}  // namespace

namespace {

// The keys of the View and Sheet menus reach their commands through the
// program's message loop: Ctrl+E, Ctrl+W, Ctrl+T and Ctrl+L show the
// Immediate, Watch, Stack and Loaded windows, Ctrl+1 and Ctrl+2 the sheets.
TEST_F(MacrobenchEditing, TheMenusKeysReachTheirCommands)
{
  Start();
  Host().NewScript();
  ASSERT_EQ(Host().GetSheetCount(), 2);
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  struct Press {
    unsigned key;
    unsigned modifiers;
  };
  const std::vector<Press> presses = {{'E', lxtest::kControl}, {'W', lxtest::kControl}, {'T', lxtest::kControl},
                                      {'L', lxtest::kControl}, {'1', lxtest::kControl}};
  int at = 50;
  for (const Press& p : presses) {
    steps.At(at, [this, p]() { lxtest::PostKey(View(), p.key, p.modifiers); });
    at += 50;
  }
  steps.TakeUpPendingQuit(*app);
  std::vector<bool> shown;
  int sheet = 0;
  steps.At(at + 100, [&]() {
    for (int pane = 0; pane < basic::EditorWindow::kPaneCount; ++pane) shown.push_back(Editor().PaneShown(pane));
    sheet = Host().GetCurrentSheet();
    lxtest::PostKey(View(), '2', lxtest::kControl);
  });
  steps.At(at + 250, [&]() {
    sheet = sheet * 10 + Host().GetCurrentSheet();
    Frame()->PostMessage(WM_CLOSE);
  });
  app->Run();
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(sheet, 12);  // Ctrl+1 showed the first sheet, Ctrl+2 the second
}

}  // namespace

namespace {

// F1 in the script asks the application's help file (beside the program)
// for the main window's topic; Help Topics for its index.
TEST_F(MacrobenchEditing, F1InTheScriptAndHelpTopicsOpenTheProgramsHelpFile)
{
  Start();
  std::vector<AfxHelpCall> calls;
  AfxSetHelpSink([&](const AfxHelpCall& call) {
    calls.push_back(call);
    return true;
  });
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  steps.TakeUpPendingQuit(*app);
  steps.At(50, [this]() { lxtest::PostKey(View(), VK_F1); });
  steps.At(300, [this]() { Frame()->SendMessage(WM_COMMAND, 57667); });
  steps.At(350, [this]() { Frame()->PostMessage(WM_CLOSE); });
  app->Run();
  AfxSetHelpSink(nullptr);
  const std::string file = ApplicationHelpFile();
  EXPECT_EQ(file.substr(file.rfind('/') + 1), "macrobench.hlp");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].system, AfxHelpSystem::kWinHelp);
  EXPECT_EQ(calls[0].file, file);
  EXPECT_EQ(calls[0].command, 1u);
  EXPECT_EQ(calls[0].data, DWORD_PTR(0x20000 + 128));
  EXPECT_EQ(calls[1].file, file);
  EXPECT_EQ(calls[1].command, 3u);
}

// With the script window closed, the menus' commands find no editor and
// the program still closes (nothing reaches the editor that went with it).
TEST_F(MacrobenchEditing, ClosingTheScriptWindowLeavesAProgramThatCloses)
{
  Start();
  StepWindow steps;
  ASSERT_TRUE(steps.Create(nullptr, "steps", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
  steps.TakeUpPendingQuit(*app);
  bool gone = false, immediate = true;
  steps.At(20, [&]() { Frame()->MDIGetActive()->SendMessage(WM_CLOSE); });
  steps.At(150, [&]() {
    gone = View()->GetSafeHwnd() == nullptr;
    Frame()->SendMessage(WM_IDLEUPDATECMDUI);
    immediate = ItemEnabled(2, kImmediate);
    Frame()->SendMessage(WM_COMMAND, kImmediate);
    Frame()->PostMessage(WM_CLOSE);
  });
  app->Run();
  EXPECT_TRUE(gone);
  EXPECT_FALSE(immediate);
  EXPECT_EQ(Frame()->GetSafeHwnd(), nullptr);
}

}  // namespace

namespace {

// View > Always Split shows a second view of the script over the first
// (what is typed in one shows in the other), is checked while on, and is
// on again at the next start.
TEST_F(MacrobenchEditing, AlwaysSplitShowsTheScriptTwiceAndIsKept)
{
  constexpr UINT kAlwaysSplit = 32804;
  Start();
  EXPECT_FALSE(ItemChecked(2, kAlwaysSplit));
  ASSERT_TRUE(Choose(2, kAlwaysSplit));
  ASSERT_TRUE(Editor().IsSplit());
  EXPECT_TRUE(ItemChecked(2, kAlwaysSplit));
  EXPECT_EQ(ReadSetting("Always Split", -1), 1);
  Editor().SetText("Sub Main\r\nEnd Sub\r\n");
  Editor().SetCaret(2, 1);
  Type("dim x\n");
  EXPECT_EQ(Editor().Text(), "Sub Main\r\ndim x\r\nEnd Sub\r\n");
  EXPECT_TRUE(Editor().SplitWidget() != nullptr);
  app.reset();
  Start();
  EXPECT_TRUE(Editor().IsSplit());
  EXPECT_TRUE(ItemChecked(2, kAlwaysSplit));
  ASSERT_TRUE(Choose(2, kAlwaysSplit));
  EXPECT_FALSE(Editor().IsSplit());
  EXPECT_EQ(ReadSetting("Always Split", -1), 0);
}

}  // namespace

namespace {

// Edit > References... lists the registered type libraries by name; one
// checked is a reference of the scripts (its names can be used), one
// unchecked no longer is.
TEST_F(MacrobenchEditing, ReferencesChosenInTheDialogAreTheScriptsReferences)
{
  constexpr UINT kReferences = 32795;
  const std::string file = dir.str() + "/units.typelib";
  std::ofstream(file, std::ios::binary) << "library Units {5D0F1E2A-0000-4000-8000-00000000C002} 1.0 1033 \"Units\"\n"
                                           "enum Units\n  unitFeet = 6\nend\n";
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TypeLib\\{5D0F1E2A-0000-4000-8000-00000000C002}\\1.0\\0\\linux", &key),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(key);
  const char name[] = "Units of length";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "TypeLib\\{5D0F1E2A-0000-4000-8000-00000000C002}\\1.0", REG_SZ, name,
                         DWORD(sizeof name - 1)),
            ERROR_SUCCESS);
  Start();
  Editor().SetText("Option Explicit\r\nSub Main\r\n  Debug.Print unitFeet * 2\r\nEnd Sub\r\n");
  // with no reference the name is unknown: nothing runs
  ASSERT_TRUE(Choose(3, kRun));
  EXPECT_TRUE(Host().Output().empty());
  EXPECT_EQ(Editor().ErrorLine(), 3);
  // checked in the dialog
  auto setCheck = [](CWnd* d, bool on, bool* was) {
    auto* tree = static_cast<CTreeCtrl*>(d->GetDlgItem(1300));
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
      if (tree->GetItemText(item) != "Units of length") continue;
      *was = tree->GetCheck(item) != FALSE;
      tree->SetCheck(item, on);
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  bool was = true;
  AfxQueueModalAction([&](CWnd* d) { setCheck(d, true, &was); });
  ASSERT_TRUE(Choose(1, kReferences));
  EXPECT_FALSE(was);
  ASSERT_EQ(Host().References().size(), 1u);
  ASSERT_TRUE(Choose(3, kRun));
  EXPECT_EQ(Host().Output(), std::vector<std::string>{"12"});
  // unchecked again
  was = false;
  AfxQueueModalAction([&](CWnd* d) { setCheck(d, false, &was); });
  ASSERT_TRUE(Choose(1, kReferences));
  EXPECT_TRUE(was);
  EXPECT_TRUE(Host().References().empty());
  ASSERT_TRUE(Choose(3, kRun));
  EXPECT_EQ(Host().Output().size(), 1u);
  EXPECT_EQ(Editor().ErrorLine(), 3);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

// The script file name opened in the window, and the window's caption.
class MacrobenchCaption : public MacrobenchEditing {
 protected:
  void OpenScript(const std::string& name)
  {
    Start();
    const std::string path = dir.str() + "/" + name;
    std::ofstream(path, std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
    ASSERT_TRUE(app->Document()->OnOpenDocument(path.c_str()));
  }
  std::string Caption()
  {
    CString title;
    Frame()->GetWindowText(title);
    return std::string(static_cast<const char*>(title));
  }
};

// The engine's caption notice follows the text: the window's caption gets
// " *" as the first key modifies an opened script, and loses it when Undo
// takes the text back to the file's.
TEST_F(MacrobenchCaption, TheCaptionShowsTheScriptModifiedAsItIsTyped)
{
  OpenScript("caption.bas");
  ASSERT_NE(Caption().find("caption.bas"), std::string::npos) << Caption();
  EXPECT_EQ(Caption().find(" *"), std::string::npos) << Caption();
  Editor().SetCaret(2, 1);
  Type("x");
  EXPECT_NE(Caption().find("caption.bas *"), std::string::npos) << Caption();
  ASSERT_TRUE(Choose(1, kUndo));
  EXPECT_EQ(Caption().find(" *"), std::string::npos) << Caption();
}

// A caption the same as the document's title leaves the window's title as
// it is; one that differs from it replaces the window's title.
TEST_F(MacrobenchCaption, ACaptionLikeTheDocumentsTitleLeavesTheWindowsTitle)
{
  OpenScript("same.bas");
  const std::string engine = View()->Host().GetCaption();
  ASSERT_EQ(engine, "Macrobench - same.bas");
  ASSERT_EQ(Caption().rfind(engine, 0), 0u) << Caption();
  // the document titled as the engine's caption: the window keeps its own
  app->Document()->SetTitle(engine.c_str());
  Frame()->SetWindowText("kept");
  ASSERT_TRUE(Choose(1, kSelectAll));
  EXPECT_EQ(Caption().rfind("kept", 0), 0u) << Caption();
  // titled otherwise: the window shows the engine's caption again
  app->Document()->SetTitle("other");
  Frame()->SetWindowText("kept");
  ASSERT_TRUE(Choose(1, kSelectAll));
  EXPECT_EQ(Caption().rfind(engine, 0), 0u) << Caption();
}

}  // namespace
