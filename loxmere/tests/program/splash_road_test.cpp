// The splash window of the started program: it shows at the end of the main
// frame's start, the first click only takes it away, a message box takes
// it away before it shows, and a start for automation shows none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SplashWindow.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class SplashRoad : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    CSplashWnd::HideSplash();
    ProgramFixture::TearDown();
  }
};

TEST_F(SplashRoad, ShowsAfterStartAndTheFirstClickOnlyTakesItAway)
{
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
  CMessageLoopInput loop(&g_app);  // the click reaches the program as in its message loop
  // with the Point tool on, the click that takes the splash away puts no point
  ChooseFromMenu("Draw", 1055);
  RECT client;
  view->GetClientRect(&client);
  const POINT at{client.right / 2 + 30, client.bottom / 2 + 20};
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  EXPECT_EQ(list->GetCount(), 0);
  lxtest::Click(view, at);
  AfxPumpMessages();
  EXPECT_EQ(list->GetCount(), 1);
}

bool g_splashDuringBox = true;

TEST_F(SplashRoad, AMessageBoxTakesItAwayFirst)
{
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
  g_splashDuringBox = true;
  AfxMessageBoxHook old = AfxSetMessageBoxHook([](const char*, const char*, UINT) {
    g_splashDuringBox = CSplashWnd::GetSplash() != nullptr;
    return IDOK;
  });
  AfxMessageBox("A box during start-up", MB_OK);
  AfxSetMessageBoxHook(old);
  EXPECT_FALSE(g_splashDuringBox);
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
}

class SplashOfAnAutomationStart : public lxtest::ProgramFixture {
 protected:
  std::vector<std::string> Arguments() const override { return {"/Automation"}; }
};

TEST_F(SplashOfAnAutomationStart, ShowsNone)
{
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  EXPECT_FALSE(CSplashWnd::IsSplashEnabled());
}

}  // namespace
