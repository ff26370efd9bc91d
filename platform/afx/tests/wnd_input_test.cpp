// Key, wheel and capture messages of a plain window, from real events of
// the window system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "testmain/TestInput.h"

namespace {
// One message as it reached the window. shiftDown is sampled while the message is being handled,
// since by the time a test looks at the log the key state may have changed.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool shiftDown;
};

// Logs the messages named in its map, in order of arrival, and answers each with 0. Messages
// outside the map leave no entry, so the log sizes in the tests count only these six kinds.
class CInputWnd : public CWnd {
 public:
  LRESULT Record(UINT m, WPARAM wp, LPARAM lp)
  {
    // GetKeyState sets the top bit of its short result while the key is down, which makes the
    // value negative.
    log.push_back({m, wp, lp, GetKeyState(VK_SHIFT) < 0});
    return 0;
  }
  LRESULT OnKeyDownMsg(WPARAM wp, LPARAM lp) { return Record(WM_KEYDOWN, wp, lp); }
  LRESULT OnKeyUpMsg(WPARAM wp, LPARAM lp) { return Record(WM_KEYUP, wp, lp); }
  LRESULT OnSysKeyDownMsg(WPARAM wp, LPARAM lp) { return Record(WM_SYSKEYDOWN, wp, lp); }
  LRESULT OnWheelMsg(WPARAM wp, LPARAM lp) { return Record(WM_MOUSEWHEEL, wp, lp); }
  LRESULT OnCaptureChangedMsg(WPARAM wp, LPARAM lp) { return Record(WM_CAPTURECHANGED, wp, lp); }
  LRESULT OnMoveMsg(WPARAM wp, LPARAM lp) { return Record(WM_MOUSEMOVE, wp, lp); }
  std::vector<Received> log;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CInputWnd, CWnd)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
ON_MESSAGE(WM_KEYUP, OnKeyUpMsg)
ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDownMsg)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMsg)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
ON_MESSAGE(WM_MOUSEMOVE, OnMoveMsg)
END_MESSAGE_MAP()

class WndInputTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(wnd.Create(nullptr, "input", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150), nullptr, 0));
  }
  void TearDown() override { wnd.DestroyWindow(); }
  CInputWnd wnd;
};

TEST_F(WndInputTest, KeysArriveAsVirtualKeysWithRepeatAndTransitionFlags)
{
  struct Case {
    unsigned vk;
  } cases[] = {{VK_LEFT}, {VK_UP}, {VK_RIGHT}, {VK_DOWN}, {VK_TAB}, {VK_SPACE}, {VK_DELETE}, {VK_PRIOR}, {VK_NEXT}, {'A'}};
  for (const Case& c : cases) {
    // The log is emptied for each key, so entry 0 is always the press and entry 1 the release.
    wnd.log.clear();
    lxtest::Key(&wnd, c.vk);
    ASSERT_EQ(wnd.log.size(), 2u) << c.vk;
    EXPECT_EQ(wnd.log[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(wnd.log[0].wParam, c.vk);
    EXPECT_EQ(LOWORD(wnd.log[0].lParam), 1);  // repeat count
    // The high word of lParam holds the flags. A fresh press has neither bit; a release has both,
    // because the key was down before and is now going up.
    EXPECT_EQ(HIWORD(wnd.log[0].lParam) & (KF_REPEAT | KF_UP), 0);
    EXPECT_EQ(wnd.log[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(HIWORD(wnd.log[1].lParam) & (KF_REPEAT | KF_UP), KF_REPEAT | KF_UP);
  }
}

TEST_F(WndInputTest, AHeldKeyRepeatsWithoutReleasesAndModifiersAreKnownDuringTheMessage)
{
  lxtest::KeyDown(&wnd, VK_RIGHT, lxtest::kShift);
  // The last argument marks an automatic repeat. It arrives as a second WM_KEYDOWN with KF_REPEAT
  // set and no WM_KEYUP in between, so the three calls give three entries.
  lxtest::KeyDown(&wnd, VK_RIGHT, lxtest::kShift, true);
  lxtest::KeyUp(&wnd, VK_RIGHT, lxtest::kShift);
  ASSERT_EQ(wnd.log.size(), 3u);
  EXPECT_TRUE(wnd.log[0].shiftDown);
  EXPECT_EQ(HIWORD(wnd.log[0].lParam) & KF_REPEAT, 0);
  EXPECT_EQ(wnd.log[1].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(HIWORD(wnd.log[1].lParam) & KF_REPEAT, KF_REPEAT);
  EXPECT_TRUE(wnd.log[1].shiftDown);
  EXPECT_EQ(wnd.log[2].message, static_cast<UINT>(WM_KEYUP));
}

TEST_F(WndInputTest, AltMakesSystemKeys)
{
  lxtest::KeyDown(&wnd, 'F', lxtest::kAlt);
  ASSERT_EQ(wnd.log.size(), 1u);
  // With Alt held the press comes as WM_SYSKEYDOWN instead of WM_KEYDOWN, still with the plain key
  // code, and KF_ALTDOWN is set in the flags.
  EXPECT_EQ(wnd.log[0].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(wnd.log[0].wParam, static_cast<WPARAM>('F'));
  EXPECT_EQ(HIWORD(wnd.log[0].lParam) & KF_ALTDOWN, KF_ALTDOWN);
}

TEST_F(WndInputTest, TheWheelGivesItsDeltaKeysAndScreenPoint)
{
  lxtest::Wheel(&wnd, POINT{30, 40}, -120, lxtest::kControl);
  ASSERT_EQ(wnd.log.size(), 1u);
  // The high word of wParam is the signed delta, here one notch backwards, and the low word holds
  // the modifier keys.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wnd.log[0].wParam), -WHEEL_DELTA);
  EXPECT_EQ(GET_KEYSTATE_WPARAM(wnd.log[0].wParam), MK_CONTROL);
  // The wheel is turned at a client point, but the message carries screen coordinates, so the
  // expected point is converted first.
  POINT screen{30, 40};
  wnd.ClientToScreen(&screen);
  EXPECT_EQ(GET_X_LPARAM(wnd.log[0].lParam), screen.x);
  EXPECT_EQ(GET_Y_LPARAM(wnd.log[0].lParam), screen.y);
}

TEST_F(WndInputTest, MovesWithoutButtonsArriveAndReleasingTheCaptureTellsTheWindow)
{
  lxtest::MouseMove(&wnd, POINT{12, 13});
  ASSERT_EQ(wnd.log.size(), 1u);
  EXPECT_EQ(wnd.log[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  wnd.SetCapture();
  EXPECT_EQ(CWnd::GetCapture(), &wnd);
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // The message is in the log as soon as ReleaseCapture returns; no turn of the event loop is
  // needed.
  EXPECT_EQ(wnd.log.back().message, static_cast<UINT>(WM_CAPTURECHANGED));
}

// Another window taking the mouse tells the one that held it, naming the
// window that took it; a window taking the mouse it holds hears nothing.
TEST_F(WndInputTest, AnotherWindowTakingTheCaptureTellsTheWindowThatHeldIt)
{
  CInputWnd other;
  ASSERT_TRUE(other.Create(nullptr, "other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  wnd.SetCapture();
  // The second call comes from the window that already holds the mouse and must not log a change.
  wnd.SetCapture();
  EXPECT_TRUE(wnd.log.empty());
  // SetCapture returns the window that held the mouse before, and the loser is told before the
  // call returns.
  EXPECT_EQ(other.SetCapture(), &wnd);
  ASSERT_EQ(wnd.log.size(), 1u);
  EXPECT_EQ(wnd.log[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
  EXPECT_EQ(reinterpret_cast<HWND>(wnd.log[0].lParam), other.GetSafeHwnd());
  EXPECT_EQ(CWnd::GetCapture(), &other);
  ReleaseCapture();
  // The release concerns only the window holding the mouse by then, so the first window's log
  // doesn't grow.
  EXPECT_EQ(wnd.log.size(), 1u);
  // The second window belongs to this test alone, so TearDown would not destroy it.
  other.DestroyWindow();
}

TEST_F(WndInputTest, TheCursorPositionFollowsTheMouseAndCanBeSet)
{
  lxtest::MouseMove(&wnd, POINT{20, 25});
  // The mouse was moved in client coordinates, while GetCursorPos answers in screen coordinates.
  POINT screen{20, 25};
  wnd.ClientToScreen(&screen);
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, screen.x);
  EXPECT_EQ(p.y, screen.y);
  // These are screen coordinates, so they are read back without conversion.
  SetCursorPos(5, 6);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
}

TEST(DoubleClickTime, IsTheSystemsUnlessSet)
{
  // Zero takes away a value set earlier, so that the system's own time can be read. That time
  // varies between machines and is therefore compared with itself.
  AfxSetDoubleClickTime(0);
  const UINT system = GetDoubleClickTime();
  EXPECT_GT(system, 0u);
  AfxSetDoubleClickTime(123);
  EXPECT_EQ(GetDoubleClickTime(), 123u);
  // Also leaves the setting cleared for the tests that run afterwards.
  AfxSetDoubleClickTime(0);
  EXPECT_EQ(GetDoubleClickTime(), system);
}
}  // namespace
