// The program's keys and its document windows in the real windows, off
// screen: every key of the menus' key tables typed on the map window gives
// the command its table names, whatever the window system's own shortcuts
// would do with it; the Window menu's commands arrange the document
// windows.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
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
