/*
 * Drives the keyboard substitute for the mouse, where the space bar posts button messages and the
 * arrow keys move the cursor. A fake host supplies the cursor, clock and modifier keys and records
 * what is posted, so no real window or input is involved. Each test feeds key messages to the
 * handler and then inspects the host.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ToolKeys.h"

namespace {

// Records one posted message; the window is left out because the tests pass the same null handle
// throughout.
struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A window whose client area starts at screen (100, 200) and spans 300 x 300.
class FakeHost : public IToolKeyHost {
 public:
  POINT GetCursorPos() override { return cursor; }
  void SetCursorPos(POINT p) override { cursor = p; }
  int HitTest(HWND, POINT s) override {
    return s.x >= 100 && s.x < 400 && s.y >= 200 && s.y < 500 ? HTCLIENT : HTCAPTION;
  }
  POINT ScreenToClient(HWND, POINT s) override { return {s.x - 100, s.y - 200}; }
  bool IsKeyDown(int vk) override { return (vk == VK_CONTROL && ctrl) || (vk == VK_SHIFT && shift); }
  void PostMessage(HWND, UINT msg, WPARAM w, LPARAM l) override { posted.push_back({msg, w, l}); }
  // Time stands still unless a test changes now, which makes the double-click interval exact.
  DWORD GetTime() override { return now; }
  UINT GetDoubleClickTime() override { return 500; }

  POINT cursor{150, 260};
  bool ctrl = false, shift = false;
  DWORD now = 10000;
  std::vector<Posted> posted;
};

class ToolKeys : public ::testing::Test {
 protected:
  // The previous host is put back in TearDown, because host_ dies with the fixture and must not
  // stay installed.
  void SetUp() override { previous_ = SetToolKeyHost(&host_); }
  void TearDown() override { SetToolKeyHost(previous_); }
  FakeHost host_;
  IToolKeyHost* previous_ = nullptr;
  HWND wnd_ = nullptr;
};

TEST_F(ToolKeys, TwoSpacePressesWithinTheDoubleClickTime) {
  EXPECT_EQ(HandleToolKey(wnd_, WM_KEYDOWN, VK_SPACE, 1), VK_SPACE);
  EXPECT_EQ(HandleToolKey(wnd_, WM_KEYUP, VK_SPACE, 1), VK_SPACE);
  // 300 ms is within the 500 ms limit, so the next press is a double click; the 1000 ms added
  // later exceed it.
  host_.now += 300;
  HandleToolKey(wnd_, WM_KEYDOWN, VK_SPACE, 1);
  host_.now += 1000;
  HandleToolKey(wnd_, WM_KEYDOWN, VK_SPACE, 1);  // too late: a plain press again
  ASSERT_EQ(host_.posted.size(), 4u);
  EXPECT_EQ(host_.posted[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(host_.posted[0].lParam, MAKELPARAM(50, 60));  // client coordinates
  EXPECT_EQ(host_.posted[1].msg, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(host_.posted[2].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(host_.posted[3].msg, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST_F(ToolKeys, RepeatedSpaceIsIgnored) {
  HandleToolKey(wnd_, WM_KEYDOWN, VK_SPACE, 1);
  // Bit 30 of lParam says the key was already down, which marks an auto-repeat.
  HandleToolKey(wnd_, WM_KEYDOWN, VK_SPACE, 1 | (1u << 30));
  EXPECT_EQ(host_.posted.size(), 1u);
}

TEST_F(ToolKeys, HeldArrowAccelerates) {
  HandleToolKey(wnd_, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(host_.cursor, (POINT{151, 260}));
  HandleToolKey(wnd_, WM_KEYDOWN, VK_RIGHT, 1 | (1u << 30));
  HandleToolKey(wnd_, WM_KEYDOWN, VK_RIGHT, 1 | (1u << 30));
  EXPECT_EQ(host_.cursor, (POINT{156, 260}));  // 1 + 2 + 3
  EXPECT_EQ(HandleToolKey(wnd_, WM_KEYUP, VK_RIGHT, 1), VK_RIGHT);
  HandleToolKey(wnd_, WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(host_.cursor, (POINT{156, 259}));  // the step is back to 1
  // No key-up came after VK_UP, so the step keeps growing across directions: left moves by 2 and
  // down by 3.
  HandleToolKey(wnd_, WM_KEYDOWN, VK_LEFT, 1);
  HandleToolKey(wnd_, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(host_.cursor, (POINT{154, 262}));
  EXPECT_TRUE(host_.posted.empty());
}

TEST_F(ToolKeys, OtherKeysAndMessages) {
  EXPECT_EQ(HandleToolKey(wnd_, WM_KEYDOWN, 'A', 1), 0);
  // The character message of the space bar is reported as handled, yet it posts nothing.
  EXPECT_NE(HandleToolKey(wnd_, WM_CHAR, VK_SPACE, 1), 0);
  EXPECT_TRUE(host_.posted.empty());
  EXPECT_EQ(host_.cursor, (POINT{150, 260}));
}

TEST_F(ToolKeys, KeyStateAndNonClientForm) {
  host_.ctrl = host_.shift = true;
  PostMouseMessageAtCursor(wnd_, WM_LBUTTONDOWN);
  host_.cursor = {50, 50};  // outside the client area
  // Outside the client area wParam carries the hit-test code instead of the key flags, and lParam
  // stays in screen coordinates.
  PostMouseMessageAtCursor(wnd_, WM_LBUTTONDOWN);
  ASSERT_EQ(host_.posted.size(), 2u);
  EXPECT_EQ(host_.posted[0].wParam, static_cast<WPARAM>(MK_CONTROL | MK_SHIFT));
  EXPECT_EQ(host_.posted[1].msg, static_cast<UINT>(WM_NCLBUTTONDOWN));
  EXPECT_EQ(host_.posted[1].wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(host_.posted[1].lParam, MAKELPARAM(50, 50));
}

}  // namespace
