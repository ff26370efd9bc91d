// The track bar tells its parent of the user's moves as scroll messages,
// from real events of the window system: a drag of the thumb, keys.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Controls.h"
#include "afx/TrackBar.h"
#include "afx/WinDefs.h"
#include "afx/Wnd.h"
#include "testmain/TestInput.h"

namespace {

// One scroll message as the parent saw it. pos is what the message carried and posNow what the
// control answered at that moment; comparing them shows whether the bar had already moved.
struct Scroll {
  UINT message;
  int code;
  int pos;
  int posNow;  // the control's position while the message is handled
  LPARAM from;
};

class CScrollParent : public CWnd {
 public:
  // Takes the message apart: the low word is the code, the high word the position, and lp the
  // bar's window handle. The cast to short keeps the sign of the position. If the handle leads to
  // no window, posNow is recorded as -1.
  LRESULT Note(UINT m, WPARAM wp, LPARAM lp)
  {
    auto* bar = static_cast<CSliderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(lp)));
    log.push_back({m, LOWORD(wp), static_cast<short>(HIWORD(wp)), bar ? bar->GetPos() : -1, lp});
    if (echo && bar)
      bar->SetPos(bar->GetPos());  // a handler showing the value it took
    return 0;
  }
  LRESULT OnHScrollMsg(WPARAM wp, LPARAM lp) { return Note(WM_HSCROLL, wp, lp); }
  LRESULT OnVScrollMsg(WPARAM wp, LPARAM lp) { return Note(WM_VSCROLL, wp, lp); }
  std::vector<Scroll> log;
  // When set, the handler writes the position back to the bar, which must not cause a further
  // message.
  bool echo = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CScrollParent, CWnd)
ON_MESSAGE(WM_HSCROLL, OnHScrollMsg)
ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
END_MESSAGE_MAP()

class SliderTest : public ::testing::Test {
 protected:
  // The window system has to be up before the first window is made. The two bars differ in
  // TBS_VERT and in range, 0 to 100 across and 0 to 90 down.
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(parent.Create(nullptr, "bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(across.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 40), &parent, 101));
    ASSERT_TRUE(down.Create(WS_CHILD | WS_VISIBLE | TBS_VERT, CRect(330, 10, 360, 250), &parent, 102));
    across.SetRange(0, 100);
    down.SetRange(0, 90);
  }
  void TearDown() override { parent.DestroyWindow(); }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  CScrollParent parent;
  CSliderCtrl across, down;
};

TEST_F(SliderTest, DraggingTheThumbTracksEachPositionThenEndsTheTrack)
{
  across.SetPos(10);
  EXPECT_TRUE(parent.log.empty());  // the program's own position is not told
  RECT thumb, channel;
  AfxGetSliderThumbRect(&across, &thumb);
  AfxGetSliderChannelRect(&across, &channel);
  ASSERT_LT(thumb.left, thumb.right);
  ASSERT_LT(channel.left, channel.right);
  const POINT from = Centre(thumb);
  // The target is three quarters along the channel at the thumb's own height, which is why the
  // final position is expected between 50 and 100 and not at an exact value.
  const POINT to{channel.left + (channel.right - channel.left) * 3 / 4, from.y};
  lxtest::Drag(&across, from, to, 0, 6);
  ASSERT_GE(parent.log.size(), 3u);
  const size_t n = parent.log.size();
  int last = 10;
  // Everything but the last two entries is a step of the drag; those two are the final position
  // and the end of the track.
  for (size_t i = 0; i + 2 < n; ++i) {
    const Scroll& s = parent.log[i];
    EXPECT_EQ(s.message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(s.code, TB_THUMBTRACK) << i;
    EXPECT_GT(s.pos, last) << i;  // moving right, each step further
    EXPECT_EQ(s.from, reinterpret_cast<LPARAM>(across.GetSafeHwnd()));
    last = s.pos;
  }
  EXPECT_GT(last, 50);
  EXPECT_LT(last, 100);
  EXPECT_EQ(parent.log[n - 2].code, TB_THUMBPOSITION);
  EXPECT_EQ(parent.log[n - 2].pos, last);
  EXPECT_EQ(parent.log[n - 1].code, TB_ENDTRACK);
  EXPECT_EQ(across.GetPos(), last);
}

TEST_F(SliderTest, AVerticalBarSendsVerticalScrollsAndAHandlersOwnSetPosIsNotToldAgain)
{
  parent.echo = true;
  RECT thumb, channel;
  AfxGetSliderThumbRect(&down, &thumb);
  AfxGetSliderChannelRect(&down, &channel);
  const POINT from = Centre(thumb);
  // Ends two thirds of the way down the channel. Positions grow downwards, so the bar must leave
  // 0.
  lxtest::Drag(&down, from, POINT{from.x, channel.bottom - (channel.bottom - channel.top) / 3}, 0, 3);
  ASSERT_GE(parent.log.size(), 3u);
  int tracks = 0;
  for (const Scroll& s : parent.log) {
    EXPECT_EQ(s.message, static_cast<UINT>(WM_VSCROLL));
    if (s.code == TB_THUMBTRACK) {
      ++tracks;
      EXPECT_EQ(s.posNow, s.pos);  // the bar is where the thumb is
    }
  }
  // The drag has three steps, so a fourth track message could only come from the handler's own
  // SetPos.
  EXPECT_LE(tracks, 3);  // one a step of the drag, none from the echo
  EXPECT_GT(down.GetPos(), 0);
}

TEST_F(SliderTest, KeysGiveLineAndEndRequestsAfterThePositionMoved)
{
  across.SetPos(40);
  across.SetFocus();
  // The cases build on each other: from 40, right gives 41, left returns to 40, Home goes to 0 and
  // End to 100. Reordering them changes the expected positions.
  struct Case {
    unsigned key;
    int code;
    int pos;
  } cases[] = {{VK_RIGHT, TB_LINEDOWN, 41}, {VK_LEFT, TB_LINEUP, 40}, {VK_HOME, TB_TOP, 0}, {VK_END, TB_BOTTOM, 100}};
  for (const Case& c : cases) {
    parent.log.clear();
    lxtest::Key(&across, c.key);
    // One keystroke gives two messages, the request and then the end of the track; the bar has
    // already moved when the first arrives.
    ASSERT_EQ(parent.log.size(), 2u) << c.key;
    EXPECT_EQ(parent.log[0].code, c.code) << c.key;
    EXPECT_EQ(parent.log[0].posNow, c.pos) << c.key;
    EXPECT_EQ(parent.log[1].code, TB_ENDTRACK) << c.key;
    EXPECT_EQ(across.GetPos(), c.pos) << c.key;
  }
}

}  // namespace
