/*
 * Checks the map status bar and its progress gauges on a bar that is given panes but no frame
 * window. The fixture makes that bar the global one, which gauges find by themselves, and swaps
 * the clock and the Esc poll for functions that read globals. Time moves only when a test changes
 * g_clock, so whether a gauge is due to update depends on plain arithmetic. Tests then read back
 * pane texts, the gauge window's fields and the bar's update count, which falls by one for each
 * living gauge. The last tests send progress requests from other threads and service them on the
 * test's own thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mapview/StatusBar.h"
#include "mapview/tests/TestSupport.h"
#include "testsupport/InternalError.h"

namespace {
// Counts milliseconds: the time remaining test moves it by 500 for each half second.
long g_clock = 0;
long TestClock() { return g_clock; }

int g_polls = 0;
bool g_escAnswer = false;  // the user's answer after Esc: abort
// True means the user wants to abort. The counter lets a test prove that a call asked, or did not
// ask.
bool TestPoll()
{
  ++g_polls;
  return g_escAnswer;
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(bar.SetupPanes());
    // A gauge's constructor takes no bar, so the bar has to be registered before a test creates
    // one.
    SetMapStatusBar(&bar);
    bar.SetDefaultText("Nothing Selected");
    g_clock = 10000;
    oldClock = SetGaugeClock(TestClock);
    oldPoll = SetInterruptPoll(TestPoll);
    g_polls = 0;
    g_escAnswer = false;
  }
  void TearDown() override
  {
    // The bar is a member of the fixture and dies after this, so the global pointer to it is
    // cleared first.
    SetMapStatusBar(nullptr);
    SetGaugeClock(oldClock);
    SetInterruptPoll(oldPoll);
  }
  std::string Pane(int i) { return std::string(bar.GetPaneText(i)); }
  CMapStatusBar bar;
  GaugeClock oldClock = nullptr;
  InterruptPoll oldPoll = nullptr;
};

TEST_F(StatusBarTest, FourPanesWithTheUpdateCountRaised)
{
  EXPECT_EQ(bar.GetCount(), 4);
  // One is the resting level. A gauge takes it to 0 and a nested one to -1; pane 0 gets its
  // default text back when the count is 1 again.
  EXPECT_EQ(bar.GetUpdateCount(), 1);
  EXPECT_TRUE(bar.GetPaneStyle(0) & SBPS_STRETCH);
  UINT id, style;
  int w1, w3;
  bar.GetPaneInfo(1, id, style, w1);
  bar.GetPaneInfo(3, id, style, w3);
  // Pane 1's template text is the widest of them.
  EXPECT_GT(w1, w3);
  EXPECT_GT(w3, 0);
}

TEST_F(StatusBarTest, ShortGaugeIsNeverShownButItsMessageIs)
{
  {
    CStatusGauge g("Deleting...", 0, 100);
    EXPECT_EQ(Pane(0), "Deleting...");
    EXPECT_EQ(bar.GetUpdateCount(), 0);
    // Half of the 100 ms interval given to the constructor, so the gauge is not yet due to appear.
    g_clock += 50;
    EXPECT_TRUE(g.SetFraction(0.5));
    ASSERT_NE(g.GetWindow(), nullptr);
    EXPECT_FALSE(g.GetWindow()->visible);
  }
  EXPECT_EQ(Pane(0), "Nothing Selected");
  EXPECT_EQ(bar.GetUpdateCount(), 1);
}

TEST_F(StatusBarTest, GaugeShowsAfterItsIntervalAndClampsThePercentage)
{
  CStatusGauge g("Working", GAUGE_TIME_REMAINING, 100);
  g_clock += 101;
  g.SetFraction(0.005);
  EXPECT_TRUE(g.GetWindow()->visible);
  EXPECT_EQ(g.GetWindow()->percent, 1);  // 0.5 rounds to 1
  EXPECT_EQ(Pane(2), "Time remaining: estimating");
  // Past the interval again, so the next fraction is taken; 1.5 would be 150 percent and is held
  // at 100.
  g_clock += 101;
  g.SetFraction(1.5);
  EXPECT_EQ(g.GetWindow()->percent, 100);
  // Within the interval nothing changes.
  g_clock += 50;
  g.SetFraction(0.2);
  EXPECT_EQ(g.GetWindow()->percent, 100);
}

TEST_F(StatusBarTest, TimeRemainingFromTheInjectedClock)
{
  // Progress at a steady 10 % per second: after 4.5 s 45 % is done, and the
  // weighted fit gives (1 - 0.45) / 0.1 + 1 = 6.5, shown as 6 seconds.
  CStatusGauge g("Working", GAUGE_TIME_REMAINING, 100);
  const long start = g_clock;
  for (int i = 1; i <= 9; ++i) {
    // Each step is longer than the 100 ms interval, and all samples lie on one line, 0.05 per 500
    // ms, so the weighting does not change the slope.
    g_clock = start + i * 500;
    g.SetFraction(i * 0.05);
  }
  EXPECT_EQ(Pane(2), "Time remaining: 6 sec");
}

TEST(StatusGaugeText, TimeRemainingForms)
{
  struct Case {
    long seconds;
    const char* text;
  };
  // Minutes are padded to two digits even under an hour, hours are not: 7384 = 2 * 3600 + 3 * 60 +
  // 4 gives 2:03:04.
  const Case cases[] = {
      {1, "Time remaining: 1 sec"},
      {59, "Time remaining: 59 sec"},
      {61, "Time remaining: 01:01"},
      {3599, "Time remaining: 59:59"},
      {3600, "Time remaining: 1:00:00"},
      {7384, "Time remaining: 2:03:04"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(CStatusGauge::FormatTimeRemaining(c.seconds)), c.text) << c.seconds;
}

TEST_F(StatusBarTest, EscCancelsAndStaysCancelled)
{
  CStatusGauge g("Working", GAUGE_ESC_CANCELS | GAUGE_TIME_REMAINING, 100);
  EXPECT_TRUE(g.SetFraction(0.1));
  // The clock has not moved since the gauge was made, yet the poll ran: Esc is noticed without
  // waiting for the display interval.
  EXPECT_EQ(g_polls, 1);
  g_clock += 200;
  g.SetFraction(0.5);
  EXPECT_NE(Pane(2).find("  (Esc to Cancel)"), std::string::npos);
  g_escAnswer = true;
  EXPECT_FALSE(g.SetFraction(0.6));
  g_escAnswer = false;  // no longer asked: it stays cancelled
  EXPECT_FALSE(g.SetFraction(0.7));
  EXPECT_FALSE(g.Step(10, 100, 5));
  EXPECT_FALSE(g.ContinueOrCancel());
  EXPECT_TRUE(g.IsCancelled());
}

TEST_F(StatusBarTest, StepSkipsItemsThatAreNotMultiples)
{
  CStatusGauge g("Working", GAUGE_ESC_CANCELS, 100);
  // 7 is not a multiple of 5, so the call returns true without polling; 10 is one, and 10 of 100
  // gives 10 percent.
  EXPECT_TRUE(g.Step(7, 100, 5));
  EXPECT_EQ(g_polls, 0);
  EXPECT_TRUE(g.Step(10, 100, 5));
  EXPECT_EQ(g_polls, 1);
  g_clock += 200;
  g.Step(10, 100, 5);
  EXPECT_EQ(g.GetWindow()->percent, 10);
  g_clock += 200;
  g.Step(150, 100, 1);  // outside 0..n: fraction 0
  EXPECT_EQ(g.GetWindow()->percent, 0);
}

TEST_F(StatusBarTest, WithoutEscOptionNothingIsPolled)
{
  CStatusGauge g("Working", 0, 100);
  // The poll would answer abort, so a true result shows that it was not consulted.
  g_escAnswer = true;
  EXPECT_TRUE(g.SetFraction(0.3));
  EXPECT_EQ(g_polls, 0);
}

TEST_F(StatusBarTest, NestedGaugesRestoreThePaneOnlyWhenTheOuterEnds)
{
  {
    CStatusGauge outer("Outer", 0, 100);
    {
      CStatusGauge inner("Inner", 0, 100);
      EXPECT_EQ(Pane(0), "Inner");
      EXPECT_EQ(bar.GetUpdateCount(), -1);
    }
    EXPECT_EQ(Pane(0), "Inner");  // count still below 1
    EXPECT_EQ(bar.GetUpdateCount(), 0);
    // Pane writes of the bar wait while a gauge lives.
    bar.ShowActiveLayer();
    bar.SetPaneTextNow(3, "ignored");
    EXPECT_EQ(Pane(3), "");
  }
  EXPECT_EQ(Pane(0), "Nothing Selected");
  EXPECT_EQ(bar.GetUpdateCount(), 1);
}

GaugeWindow* NoWindow(CWnd*, const RECT&) { return nullptr; }

TEST_F(StatusBarTest, GaugeWithoutItsWindowLeavesTheBarWorking)
{
  // Replaced before the gauge is constructed and put back after it has gone, so only this gauge
  // lacks a window.
  GaugeWindowFactory old = SetGaugeWindowFactory(NoWindow);
  {
    CStatusGauge g("Working", 0, 100);
    g_clock += 200;
    EXPECT_TRUE(g.SetFraction(0.5));
  }
  SetGaugeWindowFactory(old);
  EXPECT_EQ(bar.GetUpdateCount(), 1);
  bar.SetPaneTextNow(3, "Layer 1");
  EXPECT_EQ(Pane(3), "Layer 1");
}

TEST_F(StatusBarTest, ClearPaneAndTimedMessages)
{
  bar.SetPaneTextNow(0, "x");
  bar.ClearPane(0);
  EXPECT_EQ(Pane(0), "");
  EXPECT_EQ(std::string(bar.GetDefaultText()), "");
  LX_EXPECT_THROW(bar.ClearPane(4), CUserException);
  // ClearPane(0) emptied the default text too; it is set again because the timed message falls
  // back to it.
  bar.SetDefaultText("Nothing Selected");
  bar.ShowTimedMessage(3000, "At %s zoom", "maximum");
  EXPECT_EQ(Pane(0), "At maximum zoom");
  const UINT_PTR timer = bar.GetTimedMessageTimer();
  ASSERT_NE(timer, 0u);
  // An id other than the pending timer's throws and leaves that timer valid for the next call.
  LX_EXPECT_THROW(bar.OnTimedMessageTimer(timer + 7), CUserException);
  bar.OnTimedMessageTimer(timer);
  EXPECT_EQ(Pane(0), "Nothing Selected");
  bar.ShowTimedMessage(0, nullptr);
  EXPECT_EQ(bar.GetTimedMessageTimer(), 0u);
}

TEST_F(StatusBarTest, AngleAndRadius)
{
  bar.ShowAngle(12.34);
  EXPECT_EQ(Pane(2), "12.3\xC2\xB0");
  bar.ShowRadius(nullptr, 2.5, 2);
  EXPECT_EQ(Pane(2), "Radius = 2.5 km");
  // Unit 14 without a coordinate system: no degree sign.
  bar.ShowRadius(nullptr, 3, 14);
  EXPECT_EQ(Pane(2), "Radius = 3");
}

struct FakeDoc : StatusDocumentInfo {
  int selected = 0;
  int GetSelectedCount() override { return selected; }
  CString GetSingleSelectionText() override { return "Area: Ohio"; }
  // The bottom lies at -500, so bottom minus top is negative; the pane must still read 2000 x 500.
  bool GetSelectionBounds(RECT* r) override
  {
    if (!selected) return false;
    *r = RECT{0, 0, 2000, -500};
    return true;
  }
  CString FormatPageLength(int length) override
  {
    CString s;
    s.Format("%d", length);
    return s;
  }
  CString GetActiveLayerName() override { return "Counties"; }
  CString FormatCursorPosition(int x, int y, bool raw) override
  {
    ++positions;
    CString s;
    s.Format(raw ? "%d lu, %d lu" : "%d, %d", x, y);
    return s;
  }
  CString FormatNumber(double v) override
  {
    CString s;
    s.Format("%.1f", v);
    return s;
  }
  CString FormatLinearValue(int, double v) override { return FormatNumber(v) + " km"; }
  // This is what gives unit 14 its degree sign in the radius text; without a document the sign is
  // left out.
  bool HasCoordinateSystem() override { return true; }
  bool ActiveViewIsMapView() override { return true; }
  int positions = 0;
};

TEST_F(StatusBarTest, SelectionTexts)
{
  FakeDoc doc;
  SetStatusDocumentInfo(&doc);
  const struct {
    int n;
    const char* text;
  } cases[] = {{0, "Nothing Selected"}, {1, "Area: Ohio"}, {12, "12 Objects Selected"}};
  for (const auto& c : cases) {
    doc.selected = c.n;
    bar.ShowSelectionCount();
    EXPECT_EQ(Pane(0), c.text);
    EXPECT_EQ(std::string(bar.GetDefaultText()), c.text);
    EXPECT_EQ(Pane(2), c.n ? "2000 x 500" : "");
  }
  bar.ShowActiveLayer();
  EXPECT_EQ(Pane(3), "Counties");
  bar.ShowRadius(nullptr, 3, 14);
  EXPECT_EQ(Pane(2), "Radius = 3.0\xC2\xB0");
  // The same position twice formats once.
  bar.ShowCursorPosition(5, 6);
  bar.ShowCursorPosition(5, 6);
  EXPECT_EQ(doc.positions, 1);
  bar.SetRawPositionKeys(true);
  // The x differs from the last call, as a repeated position would not be formatted again.
  bar.ShowCursorPosition(7, 6);
  EXPECT_EQ(Pane(1), "7 lu, 6 lu");
  // "   " in pane 0 asks for the selection again.
  bar.SetPaneText(0, "   ");
  doc.selected = 0;
  bar.OnUpdateCmdUI();
  EXPECT_EQ(Pane(0), "Nothing Selected");
  SetStatusDocumentInfo(nullptr);
}

TEST_F(StatusBarTest, ThreadRequestsOneOwnerAtATime)
{
  // Steps the two threads in turn: 1 after the owner's first request, 2 when it may finish, 3
  // after its last. The owner thread stays alive meanwhile, and the gauge is made and removed by
  // ServiceProgressRequest on the test's thread.
  std::atomic<int> step{0};
  std::thread owner([&] {
    bar.RequestProgress("Gridding", 0.25);
    step = 1;
    while (step != 2) std::this_thread::yield();
    bar.RequestProgress("Gridding", 1.0);
    step = 3;
  });
  while (step != 1) std::this_thread::yield();
  bar.ServiceProgressRequest();
  ASSERT_NE(bar.GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(0), "Gridding");
  // Another thread is dropped while the first owns the request.
  std::thread other([this] { bar.RequestProgress("Other", 0.5); });
  // Joined before servicing, so the second request has certainly been made and turned down.
  other.join();
  bar.ServiceProgressRequest();
  EXPECT_EQ(Pane(0), "Gridding");
  // The owner ends its request: the gauge goes.
  step = 2;
  while (step != 3) std::this_thread::yield();
  owner.join();
  bar.ServiceProgressRequest();
  EXPECT_EQ(bar.GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(0), "Nothing Selected");
}

TEST_F(StatusBarTest, ARequestThatEndsAtOnceReleasesTheOwner)
{
  // A fraction of 1.0 ends the request before any servicing, so no gauge appears and a different
  // thread can become the owner.
  std::thread first([this] { bar.RequestProgress("Done", 1.0); });
  first.join();
  bar.ServiceProgressRequest();
  EXPECT_EQ(bar.GetThreadGauge(), nullptr);
  std::thread second([this] { bar.RequestProgress("Next", 0.5); });
  second.join();
  bar.ServiceProgressRequest();
  ASSERT_NE(bar.GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(0), "Next");
}
}  // namespace
