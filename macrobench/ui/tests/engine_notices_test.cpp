// What the engine tells Macrobench's window while a script runs, driven from
// the menus off screen: the debug windows and the commands follow a run as
// it starts, stops and ends, and while a script's message box waits the
// engine is modal (its commands and the menu bar are off until it goes).
// Scripts with class and object modules run from the window as well, and
// Browse lists the members of the objects they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/Wnd.h"
#include "com/LocalServer.h"
#include "macrobenchui/App.h"
#include "macrobenchui/Frames.h"
#include "testmain/TestInput.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

#include "../../../platform/com/tests/sample_server.h"

using namespace macrobench;

namespace {

std::function<void(const std::string&)> g_onBox;
int Box(const char* text, const char*, UINT)
{
  if (g_onBox) g_onBox(text ? text : "");
  return IDOK;
}

constexpr UINT kRun = 22771, kEnd = 22773, kStepInto = 22778;
constexpr int kMacroMenu = 3;

class MacrobenchEngineNotices : public ::testing::Test {
protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    g_onBox = nullptr;
    AfxSetMessageBoxHook(Box);
    ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
    lxwin::RegistryReset();
    std::ofstream(dir.str() + "/macrobench.ini", std::ios::binary) << "[Application]\r\nApp=Tests\r\n";
    app = std::make_unique<CMacrobenchApp>();
    ASSERT_TRUE(app->Start(dir.str(), CommandLine{}));
  }
  void TearDown() override
  {
    g_onBox = nullptr;
    AfxSetMessageBoxHook(nullptr);
  }
  CMainFrame* Frame() { return app->MainFrame(); }
  ScriptWorkspace& Host() { return Frame()->View()->Host(); }
  basic::EditorWindow& Editor() { return Host().Editor(); }
  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = dir.str() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  bool ItemEnabled(int menu, UINT id)
  {
    CMenu* popup = Frame()->Menu().GetSubMenu(menu);
    if (!popup) return false;
    CMenu shown;
    shown.CopyFrom(*popup);
    Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&shown), menu);
    return !(shown.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
  }
  bool Choose(int menu, UINT id)
  {
    if (!ItemEnabled(menu, id)) return false;
    Frame()->SendMessage(WM_COMMAND, id);
    return true;
  }
  std::vector<std::string> Loaded() { return Editor().PaneLines(basic::EditorWindow::kLoadedPane); }

  lxtest::TempDir dir;
  std::unique_ptr<CMacrobenchApp> app;
};

// While the script's message box waits, the Loaded window shows the script
// running, and the engine is modal: End is off in the Macro menu and on the
// editor's toolbar, the menu bar takes no clicks and the application's
// modeless operation is off. Once the box is answered the script goes on,
// and at its end everything is back.
TEST_F(MacrobenchEngineNotices, AScriptsMessageBoxMakesTheEngineModalWhileItWaits)
{
  const std::string path = Write("notice.bas", "Sub Main\r\n  MsgBox \"waiting\"\r\n  Debug.Print \"after\"\r\nEnd Sub\r\n");
  ASSERT_TRUE(Host().LoadScript(path));
  struct Seen {
    std::string text;
    std::vector<std::string> loaded;
    bool endItem = true, endButton = true, menuBar = true, modeless = true, modal = false;
  } seen;
  g_onBox = [&](const std::string& text) {
    seen.text = text;
    seen.loaded = Loaded();
    seen.endItem = ItemEnabled(kMacroMenu, kEnd);
    Editor().UpdateToolbar();
    seen.endButton = Editor().IsToolbarButtonEnabled(kCmdEnd);
    seen.menuBar = Frame()->MenuBar().IsWindowEnabled() != 0;
    seen.modeless = app->ModelessEnabled();
    seen.modal = Host().InModalState();
  };
  ASSERT_TRUE(Choose(kMacroMenu, kRun));
  EXPECT_EQ(seen.text, "waiting");
  EXPECT_EQ(seen.loaded, (std::vector<std::string>{"(Untitled 1)", "notice.bas (running)"}));
  EXPECT_TRUE(seen.modal);
  EXPECT_FALSE(seen.modeless);
  EXPECT_FALSE(seen.menuBar);
  EXPECT_FALSE(seen.endItem);
  EXPECT_FALSE(seen.endButton);
  // answered: the script went on to its end
  EXPECT_EQ(Host().Output(), std::vector<std::string>{"after"});
  EXPECT_FALSE(Host().InModalState());
  EXPECT_TRUE(app->ModelessEnabled());
  EXPECT_TRUE(Frame()->MenuBar().IsWindowEnabled());
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"(Untitled 1)", "notice.bas"}));
  EXPECT_TRUE(ItemEnabled(kMacroMenu, kRun));
}

// A script's InputBox asks in a dialog of the program: its title, prompt
// and default are the script's, OK gives what the user typed and Cancel
// nothing; the engine is modal while it waits.
TEST_F(MacrobenchEngineNotices, AScriptsInputBoxAsksTheUser)
{
  const std::string path = Write("ask.bas", "Sub Main\r\n  Debug.Print \"[\" & InputBox(\"Your name?\", \"Greeting\", \"Ann\") & \"]\"\r\n"
                                            "  Debug.Print \"[\" & InputBox(\"Again?\") & \"]\"\r\nEnd Sub\r\n");
  ASSERT_TRUE(Host().LoadScript(path));
  struct Seen {
    std::string title, prompt, initial;
    bool modeless = true;
  };
  std::vector<Seen> seen;
  AfxClearModalActions();
  AfxQueueModalAction([&](CWnd* d) {
    Seen s;
    CString text;
    d->GetWindowText(text);
    s.title = static_cast<const char*>(text);
    d->GetDlgItemText(1561, text);
    s.prompt = static_cast<const char*>(text);
    d->GetDlgItemText(1562, text);
    s.initial = static_cast<const char*>(text);
    s.modeless = app->ModelessEnabled();
    seen.push_back(s);
    d->SetDlgItemText(1562, "Bea");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([&](CWnd* d) {
    Seen s;
    CString text;
    d->GetWindowText(text);
    s.title = static_cast<const char*>(text);
    d->GetDlgItemText(1561, text);
    s.prompt = static_cast<const char*>(text);
    seen.push_back(s);
    d->SetDlgItemText(1562, "typed, then cancelled");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(Choose(kMacroMenu, kRun));
  AfxClearModalActions();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Greeting");
  EXPECT_EQ(seen[0].prompt, "Your name?");
  EXPECT_EQ(seen[0].initial, "Ann");
  EXPECT_FALSE(seen[0].modeless);
  EXPECT_EQ(seen[1].title, "Macrobench");
  EXPECT_EQ(seen[1].prompt, "Again?");
  EXPECT_EQ(Host().Output(), (std::vector<std::string>{"[Bea]", "[]"}));
  EXPECT_TRUE(app->ModelessEnabled());
}

// A script stopped at a statement shows in the Loaded window as running
// (the stopped notice) and End from the menu resets it (the reset notice):
// the window then shows it stopped.
TEST_F(MacrobenchEngineNotices, StoppingAndEndingAScriptShowInTheLoadedWindow)
{
  const std::string path = Write("steps.bas", "Sub Main\r\n  Debug.Print 1\r\n  Debug.Print 2\r\nEnd Sub\r\n");
  ASSERT_TRUE(Host().LoadScript(path));
  ASSERT_TRUE(Choose(kMacroMenu + 1, kStepInto));
  ASSERT_TRUE(Host().IsInBreak());
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"(Untitled 1)", "steps.bas (running)"}));
  ASSERT_TRUE(Choose(kMacroMenu, kEnd));
  EXPECT_FALSE(Host().IsRunning());
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"(Untitled 1)", "steps.bas"}));
  EXPECT_FALSE(ItemEnabled(kMacroMenu, kEnd));
}

// A script whose class module uses Me, makes its own parts with Dim As New
// at module level and changes the ByRef arguments of its members, and an
// object module, run from the window as the user runs them.
TEST_F(MacrobenchEngineNotices, ClassAndObjectModulesRunFromTheWindow)
{
  Write("Tally.cls", "Public N As Long\r\n");
  Write("Account.cls",
        "Option Explicit\r\nPrivate mBalance As Double\r\nDim History As New Tally\r\n"
        "Sub Deposit(ByVal amount As Double)\r\n  mBalance = mBalance + amount\r\n  History.N = History.N + 1\r\nEnd Sub\r\n"
        "Function Self() As Object\r\n  Set Self = Me\r\nEnd Function\r\n"
        "Sub TakeFee(ByRef fee As Double, ByVal rate As Double)\r\n  fee = mBalance * rate\r\n"
        "  mBalance = mBalance - fee\r\n  rate = 0\r\nEnd Sub\r\n"
        "Property Get Balance() As Double\r\n  Balance = mBalance\r\nEnd Property\r\n"
        "Property Get Count() As Long\r\n  Count = History.N\r\nEnd Property\r\n");
  Write("Ledger.obm", "Private mLines As Long\r\nSub Note()\r\n  mLines = mLines + 1\r\nEnd Sub\r\n"
                      "Property Get Lines() As Long\r\n  Lines = mLines\r\nEnd Property\r\n");
  const std::string path =
      Write("bank.bas",
            "'#Uses \"Tally.cls\" \"Account.cls\" \"Ledger.obm\"\r\nDim Acc As New Account\r\n"
            "Sub Main\r\n  Dim fee As Double, rate As Double\r\n  rate = 0.5\r\n  Acc.Deposit 30\r\n  Acc.Deposit 10\r\n"
            "  Acc.TakeFee fee, rate\r\n  Ledger.Note\r\n  Ledger.Note\r\n"
            "  Debug.Print fee & \" \" & rate & \" \" & Acc.Balance & \" \" & Acc.Count\r\n"
            "  Debug.Print (Acc.Self Is Acc) & \" \" & Ledger.Lines\r\nEnd Sub\r\n");
  ASSERT_TRUE(Host().LoadScript(path));
  ASSERT_TRUE(Choose(kMacroMenu, kRun));
  EXPECT_EQ(Host().LastError().description, "");
  EXPECT_EQ(Host().Output(), (std::vector<std::string>{"20 0.5 20 2", "True 2"}));
}

}  // namespace

namespace {

// Debug > Browse on a name of the script: the members of the object it
// names, from its module, in the Browse dialog; a name of no object is
// told in a message and shows no dialog.
TEST_F(MacrobenchEngineNotices, BrowseListsTheMembersOfTheObjectUnderTheCaret)
{
  constexpr UINT kBrowse = 22783;
  constexpr int kDebugMenu = 4;
  Write("Ledger.obm", "Private mLines As Long\r\nSub Note(ByVal text As String)\r\n  mLines = mLines + 1\r\nEnd Sub\r\n"
                      "Property Get Lines() As Long\r\n  Lines = mLines\r\nEnd Property\r\n");
  Write("Tally.cls", "Public N As Long\r\nFunction Twice() As Long\r\n  Twice = N * 2\r\nEnd Function\r\n");
  const std::string path = Write("browse.bas", "'#Uses \"Ledger.obm\" \"Tally.cls\"\r\nSub Main\r\n  Dim t As New Tally\r\n"
                                               "  Dim count As Long\r\n  t.N = 2\r\n  Ledger.Note \"x\"\r\nEnd Sub\r\n");
  ASSERT_TRUE(Host().LoadScript(path));
  std::vector<std::string> shown;
  std::string heading;
  auto readDialog = [&](CWnd* d) {
    CString text;
    d->GetDlgItemText(1201, text);
    heading = static_cast<const char*>(text);
    shown.clear();
    auto* list = static_cast<CListBox*>(d->GetDlgItem(1202));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      list->GetText(i, text);
      shown.push_back(static_cast<const char*>(text));
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  AfxClearModalActions();
  // nothing runs: the object module's one instance
  Editor().SetCaret(6, 4);
  AfxQueueModalAction(readDialog);
  ASSERT_TRUE(Choose(kDebugMenu, kBrowse));
  EXPECT_EQ(heading, "Ledger (Ledger)");
  EXPECT_EQ(shown, (std::vector<std::string>{"Sub Note(ByVal text As String)", "Property Get Lines() As Long",
                                             "Dim mLines As Long"}));
  // stopped in Main: the local instance of the class
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Choose(kDebugMenu, kStepInto));
  ASSERT_TRUE(Host().IsInBreak());
  Editor().SetCaret(5, 3);
  AfxQueueModalAction(readDialog);
  ASSERT_TRUE(Choose(kDebugMenu, kBrowse));
  EXPECT_EQ(heading, "t (Tally)");
  EXPECT_EQ(shown, (std::vector<std::string>{"Function Twice() As Long", "Dim N As Long"}));
  // a number names no object
  std::vector<std::string> boxes;
  g_onBox = [&](const std::string& text) { boxes.push_back(text); };
  shown.clear();
  Editor().SetCaret(4, 8);
  Choose(kDebugMenu, kBrowse);
  EXPECT_EQ(boxes, std::vector<std::string>{"count is not an object."});
  EXPECT_TRUE(shown.empty());
  AfxClearModalActions();
  Host().ExecuteCommand(kCmdEnd);
}

}  // namespace

namespace {

// Before any run a line typed into the Immediate window is answered in the
// module of the current script, and the script runs afterwards.
TEST_F(MacrobenchEngineNotices, TheImmediateWindowAnswersBeforeAnyRun)
{
  constexpr UINT kImmediate = 32797;
  Editor().SetText("Sub Main\r\n  Debug.Print \"ran\"\r\nEnd Sub\r\n");
  ASSERT_TRUE(Choose(2, kImmediate));  // shown, with the keys
  for (char c : std::string("print 42\n")) {
    if (c == '\n') lxtest::Key(Frame()->View(), VK_RETURN);
    else if (c >= 'a' && c <= 'z') lxtest::Key(Frame()->View(), unsigned(c - 'a' + 'A'));
    else lxtest::Key(Frame()->View(), unsigned(c));
  }
  EXPECT_EQ(Editor().ImmediateText(), "print 42\n42\n");
  ASSERT_TRUE(Choose(kMacroMenu, kRun));
  EXPECT_EQ(Host().Output(), std::vector<std::string>{"ran"});
}

}  // namespace

namespace {

void SetDefault(const std::string& key, const std::string& value)
{
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k), ERROR_SUCCESS);
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(k);
}

// Browse on an automation object the script made: the members of its
// interface in the type library the settings file names.
TEST_F(MacrobenchEngineNotices, BrowseListsTheMembersOfAnAutomationObjectOfTheReferencedLibrary)
{
  constexpr UINT kBrowse = 22783;
  const std::string lib = Write("sample.typelib", sample::kText);
  SetDefault("TypeLib\\{22222222-0000-0000-0000-000000000001}\\1.0\\0\\linux", lib);
  SetDefault("Sample.Thing\\CLSID", GuidToString(sample::ThingClass()));
  // this program serves the class itself
  auto* factory = new sample::CThingFactory;
  DWORD cookie = 0;
  ASSERT_GE(CoRegisterClassObject(sample::ThingClass(), factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), 0);
  factory->Release();
  app.reset();
  Write("macrobench.ini", "[Application]\r\nApp=Tests\r\n[Type Library]\r\nType Library ID={22222222-0000-0000-0000-000000000001}\r\n");
  app = std::make_unique<CMacrobenchApp>();
  ASSERT_TRUE(app->Start(dir.str(), CommandLine{}));
  Editor().SetText("Sub Main\r\n  Dim thing As Object\r\n  Set thing = CreateObject(\"Sample.Thing\")\r\n"
                   "  thing.Width = 2\r\nEnd Sub\r\n");
  Editor().SetBreakpoints({4});
  Editor().onBreakpointsChanged({4});
  ASSERT_TRUE(Choose(kMacroMenu, kRun));
  ASSERT_TRUE(Host().IsInBreak()) << Host().LastError().description;
  std::vector<std::string> shown;
  std::string heading;
  AfxClearModalActions();
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetDlgItemText(1201, text);
    heading = static_cast<const char*>(text);
    auto* list = static_cast<CListBox*>(d->GetDlgItem(1202));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      list->GetText(i, text);
      shown.push_back(static_cast<const char*>(text));
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  Editor().SetCaret(4, 4);
  ASSERT_TRUE(Choose(4, kBrowse));
  AfxClearModalActions();
  EXPECT_EQ(heading, "thing (Object)");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Property Get Width() As Double");
  EXPECT_EQ(shown[1], "Property Let Width(ByVal Value As Double)");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Property Get _NewEnum() As Unknown"), 0);  // restricted
  Host().ExecuteCommand(kCmdEnd);
  CoRevokeClassObject(cookie);
}

}  // namespace
