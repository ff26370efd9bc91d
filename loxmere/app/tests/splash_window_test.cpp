// The splash window: shown once over its owner when enabled, gone at the
// first press (which it swallows), before message boxes and at its timer.
#include <gtest/gtest.h>

#include <vector>

#include "afx/WinApp.h"
#include "app/SplashWindow.h"

namespace {
// The splash, its enabled flag and its picture are reached through static calls and so outlive a
// test. TearDown puts all three back, and it runs before the member owner is destroyed, so the
// splash goes before the window it lies over.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 900, 700),
                               nullptr, 0));
  }
  void TearDown() override {
    CSplashWnd::HideSplash();
    CSplashWnd::EnableSplash(false);
    CSplashWnd::RegisterSplashPicture(nullptr, 0, 0);
  }
  CWnd owner;
};

TEST_F(SplashTest, ADisabledSplashIsNeverShown) {
  CSplashWnd::EnableSplash(false);  // started for automation or embedding
  CSplashWnd::ShowSplash(&owner);
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
}

TEST_F(SplashTest, ShownOnceCentredOverItsOwnerWithThePicturesSize) {
  std::vector<DWORD> px(200 * 100, 0x336699);
  CSplashWnd::RegisterSplashPicture(px.data(), 200, 100);
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&owner);
  CSplashWnd* s = CSplashWnd::GetSplash();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->GetRuntimeClass()->m_lpszClassName, "CSplashWnd");
  // Comparing with the mask demands that both bits are set; a test against zero would accept
  // either one.
  EXPECT_EQ(s->GetStyle() & 0x90000000u, 0x90000000u);
  EXPECT_TRUE(AfxHasWindowPicture(s));
  CRect r, o;
  s->GetWindowRect(&r);
  owner.GetWindowRect(&o);
  EXPECT_EQ(r.Width(), 200);
  EXPECT_EQ(r.Height(), 100);
  // The owner runs from 100 to 900, so its middle is 500 and a picture 200 wide belongs at 400 to
  // 600. The tolerance of 1 allows for the integer halving.
  EXPECT_NEAR((r.left + r.right) / 2, (o.left + o.right) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, (o.top + o.bottom) / 2, 1);
  CSplashWnd::ShowSplash(&owner);  // a second call does nothing
  EXPECT_EQ(CSplashWnd::GetSplash(), s);
}

TEST_F(SplashTest, TheFirstPressOnlyClosesTheSplash) {
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&owner);
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
  struct Case {
    UINT message;
    bool hides;
  };
  // The messages that must not close the splash come first, since nothing is left to test after
  // the button press.
  const Case cases[] = {{WM_MOUSEMOVE, false}, {WM_KEYUP, false}, {WM_TIMER, false}, {WM_LBUTTONDOWN, true}};
  for (const Case& c : cases) {
    MSG m{};
    m.hwnd = owner.GetSafeHwnd();
    m.message = c.message;
    EXPECT_EQ(CSplashWnd::FilterMessage(&m), c.hides) << c.message;
  }
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  MSG m{};
  // This message names no window, yet the presses in the loop below must still be swallowed.
  m.message = WM_LBUTTONDOWN;
  EXPECT_FALSE(CSplashWnd::FilterMessage(&m));  // gone: the next click goes on

  const UINT presses[] = {WM_KEYDOWN, WM_SYSKEYDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_NCLBUTTONDOWN,
                          WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
  for (UINT p : presses) {
    CSplashWnd::ShowSplash(&owner);
    ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
    m.message = p;
    EXPECT_TRUE(CSplashWnd::FilterMessage(&m)) << p;
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr) << p;
  }
}

TEST_F(SplashTest, HidingAndTheTimer) {
  CSplashWnd::HideSplash();  // none shown: nothing happens
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&owner);
  ASSERT_NE(CSplashWnd::GetSplash(), nullptr);
  // Passed through FilterMessage, a timer message leaves the splash up; sent to the splash window
  // itself, it closes it.
  CSplashWnd::GetSplash()->SendMessage(WM_TIMER, 1);
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
  CSplashWnd::ShowSplash(&owner);
  CSplashWnd::HideSplash();  // before a message box
  EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
}

TEST_F(SplashTest, TheProgramsOwnPictureIsThereWithoutARegisteredOne) {
  std::vector<DWORD> px;
  int w = 0, h = 0;
  CSplashWnd::GetSplashPicture(px, w, h);
  EXPECT_GT(w, 100);
  EXPECT_GT(h, 100);
  EXPECT_EQ(px.size(), static_cast<size_t>(w) * h);
  // Row h / 2 starts at index h / 2 * w; for 200 by 150 the middle pixel is 75 * 200 + 100 =
  // 15100.
  EXPECT_NE(px[static_cast<size_t>(h / 2) * w + w / 2], px[0]);  // a picture, not one colour
}
}  // namespace
