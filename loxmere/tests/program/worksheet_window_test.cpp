#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

using WorksheetWindow = lxtest::ProgramFixture;

// Runs the program's own message loop until a modal action ends it (or a
// watchdog does after 20 s): keys posted to a window arrive through the
// loop's translation of the accelerators, as a user's keys do.
int RunProgramLoop()
{
  std::atomic<bool> ended{false};
  std::thread watchdog([&ended] {
    for (int i = 0; i < 200 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended)
      PostQuitMessage(7);
  });
  const int code = g_app.Run();
  ended = true;
  watchdog.join();
  return code;
}

TEST_F(WorksheetWindow, CtrlSOnAnUntitledMapOpensSaveAs)
{
  ASSERT_NE(view, nullptr);
  CSplashWnd::HideSplash();
  view->SetFocus();
  AfxPumpMessages();
  std::vector<CString> types;
  bool asked = false;
  AfxQueueModalAction([&](CWnd* d) {
    if (auto* f = dynamic_cast<CFileDialog*>(d)) {
      asked = !f->m_bOpenFileDialog;
      types = f->GetNameFilters();
    }
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    PostQuitMessage(0);
  });
  lxtest::PostKey(view, 'S', lxtest::kControl);
  EXPECT_EQ(RunProgramLoop(), 0);
  AfxClearModalActions();
  EXPECT_TRUE(asked);
  ASSERT_FALSE(types.empty());
  EXPECT_NE(types[0].Find("*.vkm"), -1) << types[0];
}

}  // namespace
