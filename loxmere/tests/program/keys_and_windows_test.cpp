// The program's keys and its document windows in the real windows, off
// screen: every key of the menus' key tables typed on the map window gives
// the command its table names, whatever the window system's own shortcuts
// would do with it; the Window menu's commands arrange the document
// windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/Shell.h"
#include "afx/TextViewer.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/DocumentViewer.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

// The messages that reached the windows while keys were typed: commands
// and requests to close a window. They are kept from their handlers, so
// that no command's dialog or document window gets in the way.
struct Arrival {
  UINT message;
  UINT id;
  bool operator==(const Arrival& o) const { return message == o.message && id == o.id; }
};
void PrintTo(const Arrival& a, std::ostream* os)
{
  *os << (a.message == WM_COMMAND ? "command " : a.message == WM_CLOSE ? "close " : "system command ") << a.id;
}
std::vector<Arrival> g_arrived;
AfxWndProcFn g_passOn = nullptr;

LRESULT Record(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_COMMAND) {
    g_arrived.push_back({message, LOWORD(wParam)});
    return 0;
  }
  if (message == WM_CLOSE || message == WM_SYSCOMMAND) {
    g_arrived.push_back({message, UINT(wParam)});
    return 0;
  }
  return g_passOn ? g_passOn(wnd, message, wParam, lParam) : AfxCallWndProc(wnd, message, wParam, lParam);
}

std::string KeyName(const ACCEL& a)
{
  std::string name;
  if (a.fVirt & FCONTROL)
    name += "Ctrl+";
  if (a.fVirt & FSHIFT)
    name += "Shift+";
  if (a.fVirt & FALT)
    name += "Alt+";
  if (a.key >= VK_F1 && a.key <= VK_F12)
    return name + "F" + std::to_string(a.key - VK_F1 + 1);
  if (a.key >= 'A' && a.key <= 'Z')
    return name + char(a.key);
  return name + "#" + std::to_string(a.key);
}

std::vector<ACCEL> Table(UINT id)
{
  HACCEL table = LoadAccelerators(nullptr, id);
  std::vector<ACCEL> accels(size_t(table ? CopyAcceleratorTable(table, nullptr, 0) : 0));
  if (table) {
    CopyAcceleratorTable(table, accels.data(), int(accels.size()));
    DestroyAcceleratorTable(table);
  }
  return accels;
}

class KeysAndWindows : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    CSplashWnd::HideSplash();  // a first key would only take it away
    AfxPumpMessages();
  }
  void TearDown() override
  {
    if (g_passOn) {
      AfxSetWndProc(g_passOn);
      g_passOn = nullptr;
    }
    ProgramFixture::TearDown();
  }
  // From here on the commands and close requests are recorded, not run.
  void RecordArrivals()
  {
    g_arrived.clear();
    g_passOn = AfxSetWndProc(&Record);
  }
};

TEST_F(KeysAndWindows, EveryKeyOfTheMapWindowGivesItsTablesCommand)
{
  // the map window's keys, then the main frame's that it leaves free
  std::vector<ACCEL> keys = Table(101);
  ASSERT_FALSE(keys.empty());
  for (const ACCEL& a : Table(100)) {
    bool shadowed = false;
    for (const ACCEL& k : keys)
      shadowed |= k.key == a.key && (k.fVirt & (FSHIFT | FCONTROL | FALT)) == (a.fVirt & (FSHIFT | FCONTROL | FALT));
    if (!shadowed)
      keys.push_back(a);
  }
  // the keys go the way of the program's message loop
  CMessageLoopInput loop(&g_app);
  view->SetFocus();
  AfxPumpMessages();
  RecordArrivals();
  for (const ACCEL& a : keys) {
    SCOPED_TRACE(KeyName(a) + " -> " + std::to_string(a.cmd));
    ASSERT_TRUE(a.fVirt & FVIRTKEY);
    unsigned modifiers = 0;
    if (a.fVirt & FSHIFT)
      modifiers |= lxtest::kShift;
    if (a.fVirt & FCONTROL)
      modifiers |= lxtest::kControl;
    if (a.fVirt & FALT)
      modifiers |= lxtest::kAlt;
    g_arrived.clear();
    lxtest::Key(view, a.key, modifiers);
    AfxPumpMessages();
    EXPECT_EQ(g_arrived, (std::vector<Arrival>{{WM_COMMAND, a.cmd}}));
  }
}

}  // namespace

namespace {

// Without document tabs (the Document Tabs command, its setting off at
// start-up) the map windows are windows of the MDI area.
class WindowsWithoutTabs : public KeysAndWindows {
 protected:
  void BeforeStart() override { g_app.WriteVersionedProfileInt("Settings", "MDITabs", 0); }
  void SetUp() override
  {
    KeysAndWindows::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_FALSE(frame->AreMDITabs());
    frame->SendMessage(WM_COMMAND, 57600);  // File > New: a second map
    AfxPumpMessages();
    ASSERT_EQ(frame->m_children.size(), 2u);
    ASSERT_TRUE(AreaSize(area));
  }
  // The room of the MDI area: the union of the tiled windows, or that of a
  // maximised one.
  bool AreaSize(SIZE& size)
  {
    RECT r{};
    CMDIChildWnd* child = frame->m_children.back();
    if (child->GetMDIState() != 1) {
      child->MDIMaximize();
      AfxPumpMessages();
    }
    if (!child->GetMDIRect(&r))
      return false;
    size = SIZE{r.right - r.left, r.bottom - r.top};
    return size.cx > 100 && size.cy > 100;
  }
  RECT Rect(CMDIChildWnd* c)
  {
    RECT r{};
    EXPECT_TRUE(c->GetMDIRect(&r));
    return r;
  }
  static bool Overlap(const RECT& a, const RECT& b)
  {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  SIZE area{};
};

TEST_F(WindowsWithoutTabs, EveryMapWindowKeepsAProperSizeAndTheProgramsIcon)
{
  // both were maximised in turn; the first one shown normal again is a
  // window of its own size, not a title bar
  for (CMDIChildWnd* c : frame->m_children) {
    c->MDIRestore();
    AfxPumpMessages();
    const RECT r = Rect(c);
    EXPECT_EQ(c->GetMDIState(), 3);
    EXPECT_GE(r.right - r.left, area.cx / 2);
    EXPECT_GE(r.bottom - r.top, area.cy / 2);
    RECT client{};
    c->GetClientRect(&client);
    EXPECT_GE(client.bottom, area.cy / 3);
    // with the program's icon, not the window system's
    EXPECT_TRUE(AfxShowsProgramIcon(c));
  }
}

TEST_F(WindowsWithoutTabs, WindowMenuCascadesTilesAndArrangesTheMapWindows)
{
  CMDIChildWnd* first = frame->m_children[0];
  CMDIChildWnd* second = frame->m_children[1];
  for (UINT id : {57649u, 57650u, 57651u})
    EXPECT_TRUE(Enabled(id)) << id;

  // Window > Cascade: normal windows, each a step further down and right
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57650));
  AfxPumpMessages();
  RECT a = Rect(first), b = Rect(second);
  EXPECT_EQ(first->GetMDIState(), 3);
  EXPECT_EQ(second->GetMDIState(), 3);
  EXPECT_NE(a.left, b.left);
  EXPECT_NE(a.top, b.top);
  EXPECT_EQ(a.left - b.left > 0, a.top - b.top > 0);
  EXPECT_GE(a.bottom - a.top, area.cy / 2);

  // Window > Tile: one above the other, together filling the area
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57651));
  AfxPumpMessages();
  a = Rect(first);
  b = Rect(second);
  EXPECT_FALSE(Overlap(a, b));
  EXPECT_EQ(a.right - a.left, area.cx);
  EXPECT_EQ(b.right - b.left, area.cx);
  EXPECT_EQ((a.bottom - a.top) + (b.bottom - b.top), area.cy);

  // Window > Arrange Icons: the minimised windows in a row at the bottom
  first->MDIMinimize();
  second->MDIMinimize();
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57649));
  AfxPumpMessages();
  a = Rect(first);
  b = Rect(second);
  EXPECT_FALSE(Overlap(a, b));
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.bottom, area.cy);
}

TEST_F(WindowsWithoutTabs, TheWindowMenuIsGreyedWithTabsAndWithoutWindows)
{
  frame->SendMessage(WM_COMMAND, 1047);  // Document Tabs on
  AfxPumpMessages();
  ASSERT_TRUE(frame->AreMDITabs());
  for (UINT id : {57649u, 57650u, 57651u})
    EXPECT_FALSE(Enabled(id)) << id;
  frame->SendMessage(WM_COMMAND, 1047);  // and off
  AfxPumpMessages();
  for (UINT id : {57649u, 57650u, 57651u})
    EXPECT_TRUE(Enabled(id)) << id;
  windows.files->DiscardAll();
  AfxPumpMessages();
  for (UINT id : {57649u, 57650u, 57651u})
    EXPECT_FALSE(Enabled(id)) << id;
}

}  // namespace

namespace {

// The documents that come with the program when nothing on the desktop
// shows them: the opener reports that it could not open the file.
class ProgramDocuments : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::filesystem::path(LX_SOURCE_DIR) / "loxmere/resources/install/license.htm",
                               programDir / "license.htm", std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    frame->ShowWindow(SW_SHOW);
    CSplashWnd::HideSplash();
    g_app.m_programFolder = (programDir.string() + "/").c_str();
    oldHook = AfxSetShellOpenHook([this](const char* target) -> INT_PTR {
      asked.push_back(target);
      return SE_ERR_NOASSOC;  // no browser
    });
  }
  void TearDown() override
  {
    AfxSetShellOpenHook(oldHook);
    ProgramFixture::TearDown();
  }
  AfxShellOpenHook oldHook;
  std::vector<std::string> asked;
};

TEST_F(ProgramDocuments, LicenseAgreementShowsInTheProgramsWindowWithoutABrowser)
{
  bool clicked = false;
  AfxQueueModalAction([&](CWnd* about) {
    about->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // "&License Agreement"
    clicked = true;
    EXPECT_NE(about->GetSafeHwnd(), nullptr);  // the box stays open
    static_cast<CDialog*>(about)->EndDialog(IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Help", 57664));  // About Loxmere
  AfxPumpMessages();
  ASSERT_TRUE(clicked);
  const std::string license = (programDir / "license.htm").string();
  ASSERT_EQ(asked, (std::vector<std::string>{"file://" + license}));
  CTextViewerWnd* window = ProgramDocumentWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_EQ(window->GetFile(), license);
  CString title;
  window->GetWindowText(title);
  EXPECT_EQ(title, "License Agreement");
  // the page's words, not its markup
  const std::string page = lxtest::ReadFile(license);
  const std::string shown = window->GetShownText().str();
  EXPECT_EQ(shown.find("<"), std::string::npos);
  EXPECT_NE(page.find("License"), std::string::npos);
  EXPECT_NE(shown.find("License"), std::string::npos);
  EXPECT_GT(shown.size(), page.size() / 4);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ProgramDocuments, HelpContentsSayWhatIsMissingOrShowTheHelpInTheProgramsWindow)
{
  // no help file beside the program: the message names it
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Help", 57666));  // Contents
  AfxPumpMessages();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + std::string(g_app.GetHelpFilePath()));
  EXPECT_EQ(ProgramDocumentWindow() ? ProgramDocumentWindow()->IsWindowVisible() : FALSE, FALSE);

  // a help page the desktop does not show comes in the program's window
  const std::filesystem::path page = programDir / "help.htm";
  lxtest::WriteFile(page, "<html><body><h1>Contents</h1><p>Making a hatch map</p></body></html>");
  g_app.SetHelpFilePath(page.c_str());
  ui.dialogs.clear();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Help", 57666));
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty());
  ASSERT_NE(ProgramDocumentWindow(), nullptr);
  EXPECT_TRUE(ProgramDocumentWindow()->IsWindowVisible());
  EXPECT_EQ(ProgramDocumentWindow()->GetFile(), page.string());
  EXPECT_NE(ProgramDocumentWindow()->GetShownText().str().find("Making a hatch map"), std::string::npos);
}

}  // namespace

namespace {

using MapViewScrolling = KeysAndWindows;

TEST_F(MapViewScrolling, TheMapViewHasScrollBarsAndTheWheelScrollsThem)
{
  AfxPumpMessages();
  // the page space is larger than the window: both bars, beside the client area
  ASSERT_TRUE(view->IsScrollBarShown(SB_HORZ));
  ASSERT_TRUE(view->IsScrollBarShown(SB_VERT));
  RECT client{}, window{};
  view->GetClientRect(&client);
  view->GetWindowRect(&window);
  EXPECT_LT(client.right, window.right - window.left);
  EXPECT_LT(client.bottom, window.bottom - window.top);
  SCROLLINFO si;
  ASSERT_TRUE(view->GetScrollInfo(SB_VERT, &si));
  EXPECT_EQ(si.nPage, UINT(client.bottom));
  EXPECT_EQ(si.nPos, view->GetScrollPosition(1));
  EXPECT_EQ(view->GetScrollPos(SB_HORZ), view->GetScrollPosition(0));

  const POINT at{client.right / 2, client.bottom / 2};
  const int x0 = view->GetScrollPosition(0), y0 = view->GetScrollPosition(1);
  const POINT o0 = view->GetOrigin();
  const int line = view->GetLineStep().cy;
  ASSERT_GT(line, 0);
  // a notch towards the user: down by whole lines, the picture with it
  lxtest::Wheel(view, at, -120);
  AfxPumpMessages();
  const int down = view->GetScrollPosition(1) - y0;
  EXPECT_GT(down, 0);
  EXPECT_EQ(down % line, 0);
  EXPECT_EQ(view->GetOrigin().y, o0.y - down);
  EXPECT_EQ(view->GetScrollPosition(0), x0);
  EXPECT_EQ(view->GetScrollPos(SB_VERT), view->GetScrollPosition(1));
  // and back
  lxtest::Wheel(view, at, 120);
  AfxPumpMessages();
  EXPECT_EQ(view->GetScrollPosition(1), y0);
  EXPECT_EQ(view->GetOrigin().y, o0.y);
  // with Shift: sideways
  lxtest::Wheel(view, at, -120, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_GT(view->GetScrollPosition(0), x0);
  EXPECT_EQ(view->GetScrollPosition(1), y0);
  EXPECT_EQ(view->GetOrigin().x, o0.x - (view->GetScrollPosition(0) - x0));
}

}  // namespace

namespace {

// The file dialogs of the program as it starts: the folder current at
// start-up is the program's own (no default folder is set).
class FileDialogFolders : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    home = std::filesystem::temp_directory_path() / ("lx-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "maps");
    homeEnv = std::make_unique<lxtest::ScopedEnv>("HOME", home.string());
    ProgramFixture::SetUp();
  }
  void TearDown() override
  {
    ProgramFixture::TearDown();
    homeEnv.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  // What the file dialog of a command shows first: its folder, its file
  // types and the one chosen; the dialog is cancelled, or accepts `choose`.
  struct Shown {
    std::string folder;
    std::vector<std::string> filters;
    unsigned filterIndex = 0;
    std::string name;
  };
  Shown Open(const char* menu, UINT id, const std::string& choose = "")
  {
    Shown shown;
    AfxQueueModalAction([&](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      shown.folder = d->GetInitialFolder().str();
      shown.name = std::filesystem::path(d->GetFileNameText().str()).filename().string();
      for (const CString& f : d->GetNameFilters())
        shown.filters.push_back(f.str());
      shown.filterIndex = d->m_ofn.nFilterIndex;
      if (choose.empty()) {
        d->EndDialog(IDCANCEL);
      } else {
        d->SetFileNameText(choose.c_str());
        d->Accept();
      }
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem(menu, id));
    AfxPumpMessages();
    return shown;
  }
  std::filesystem::path home;
  std::unique_ptr<lxtest::ScopedEnv> homeEnv;
};

TEST_F(FileDialogFolders, FileDialogsStartInTheUsersFolderThenInTheLastOneUsed)
{
  ASSERT_NE(view, nullptr);
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), programDir, ec));
  // File > Open, Save As and Load Data: the user's home, not the program's
  // folder
  EXPECT_EQ(Open("File", 57601).folder, home.string());
  EXPECT_EQ(Open("File", 57604).folder, home.string());
  const Shown data = Open("File", 1002);
  EXPECT_EQ(data.folder, home.string());
  // Load Data offers every recognised data file first
  ASSERT_GE(data.filters.size(), 3u);
  EXPECT_EQ(data.filters.front().rfind("All Recognized Types (", 0), 0u) << data.filters.front();
  EXPECT_NE(data.filters.front().find("*.csv"), std::string::npos);
  EXPECT_EQ(data.filters.back(), "All Files (*.*)");
  EXPECT_EQ(data.filterIndex, 1u);

  // a file chosen in a folder: the next dialog starts there
  Open("File", 57601, (home / "maps" / "missing.vkm").string());
  ui.dialogs.clear();
  EXPECT_EQ(Open("File", 1002).folder, (home / "maps").string());
}

TEST_F(FileDialogFolders, SaveAsOfASavedMapStartsInItsFolderWithItsName)
{
  ASSERT_NE(doc, nullptr);
  const std::filesystem::path maps = home / "maps", data = home / "data";
  std::filesystem::create_directories(maps);
  std::filesystem::create_directories(data);
  // a new map: its title with the map files' extension
  const std::string title = static_cast<const char*>(doc->GetTitle());
  // File > Save of a map without a file asks for one; cancelled, it has none
  const Shown cancelled = Open("File", 57603);
  EXPECT_EQ(cancelled.name, title + ".vkm");
  EXPECT_EQ(cancelled.filters, (std::vector<std::string>{"Loxmere Files (*.vkm)", "All Files (*.*)"}));
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  const Shown first = Open("File", 57604, (maps / "first.vkm").string());
  EXPECT_EQ(first.name, title + ".vkm");
  EXPECT_EQ(first.filters, cancelled.filters);
  ASSERT_EQ(std::string(doc->GetPathName()), (maps / "first.vkm").string());
  // another folder used since: Save As still starts at the map's own file
  Open("File", 57601, (data / "missing.vkm").string());
  ui.dialogs.clear();
  ASSERT_EQ(Open("File", 1002).folder, data.string());
  const Shown again = Open("File", 57604);
  EXPECT_EQ(again.folder, maps.string());
  EXPECT_EQ(again.name, "first.vkm");
}

}  // namespace
