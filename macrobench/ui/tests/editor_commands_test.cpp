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
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "macrobenchui/App.h"
#include "macrobenchui/Frames.h"
#include "testmain/TestInput.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

using namespace macrobench;

namespace {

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
  // Runs the program's message loop: the steps run from its timers, the
  // last one closes the main window, which ends the loop.
  void RunLoop(StepWindow& steps) { app->Run(); (void)steps; }
  std::string Command(UINT id) { return std::to_string(id); }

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
