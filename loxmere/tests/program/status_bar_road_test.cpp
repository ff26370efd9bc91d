// The main frame's status bar as the started program makes it: its four
// panes sized to their template texts, and a progress request from another
// thread turned into a gauge by the program's own message loop.
#include <gtest/gtest.h>

#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gauge_watch.h"
#include "mapview/StatusBar.h"
#include "program_fixture.h"

namespace {

class StatusBarRoad : public lxtest::ProgramFixture {
 protected:
  CMapStatusBar& Bar() { return frame->StatusBar(); }
  std::string Pane(int i) { return Bar().GetPaneText(i).str(); }
  int PaneWidth(int i)
  {
    UINT id, style;
    int width = 0;
    Bar().GetPaneInfo(i, id, style, width);
    return width;
  }
};

// The frame's bar is the program's one bar, with the frame's standard id;
// pane 0 stretches, and the measure pane (template " dx=-000.0000 cm, ...")
// is wider than the layer pane (" Max layer name width ") and narrower than
// the position pane (two signed coordinates).
TEST_F(StatusBarRoad, TheFramesBarHasFourPanesSizedToTheirTemplates)
{
  ASSERT_EQ(g_app.m_pStatusBar, &Bar());
  EXPECT_EQ(Bar().GetDlgCtrlID(), 59393);
  EXPECT_EQ(Bar().GetParent(), frame);
  ASSERT_EQ(Bar().GetCount(), 4);
  EXPECT_TRUE(Bar().GetPaneStyle(0) & SBPS_STRETCH);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(Bar().GetPaneStyle(i) & SBPS_STRETCH) << i;
  EXPECT_GT(PaneWidth(3), 0);
  EXPECT_GT(PaneWidth(2), PaneWidth(3));
  EXPECT_GT(PaneWidth(1), PaneWidth(2));
}

// A worker thread's progress request becomes a gauge with the time remaining
// in pane 2 once the program's loop runs; a second thread is ignored while
// the first owns the request; the owner's fraction of 1 takes the gauge away
// and the next thread is served again.
TEST_F(StatusBarRoad, AThreadsRequestBecomesAGaugeInTheProgramsLoop)
{
  lxtest::GaugeWatch watch;
  std::thread owner;
  auto request = [this](const char* text, double fraction) {
    std::thread worker([this, text, fraction] { Bar().RequestProgress(text, fraction); });
    worker.join();
  };
  // The owner is one thread throughout: it asks, waits and asks again.
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  double next = 0.25;
  owner = std::thread([&] {
    for (int mine = 1; mine <= 3; ++mine) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return step == 2 * mine - 2; });
      Bar().RequestProgress("Working...", next);
      step = 2 * mine - 1;
      cv.notify_all();
    }
  });
  auto ownerAsks = [&](double fraction) {
    std::unique_lock<std::mutex> lock(m);
    next = fraction;
    ++step;
    cv.notify_all();
    const int done = step + 1;
    cv.wait(lock, [&] { return step == done; });
  };
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return step == 1; });
  }
  ASSERT_EQ(Bar().GetThreadGauge(), nullptr) << "nothing until the loop runs";
  AfxPumpMessages();
  ASSERT_NE(Bar().GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(0), "Working...");

  request("Other", 0.5);  // dropped: another thread owns the request
  AfxPumpMessages();
  EXPECT_EQ(Pane(0), "Working...");

  ownerAsks(0.5);
  AfxPumpMessages();
  ASSERT_NE(Bar().GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(2).rfind("Time remaining", 0), 0u) << Pane(2);
  EXPECT_EQ(Pane(2).find("Esc"), std::string::npos) << Pane(2);

  ownerAsks(1.0);
  owner.join();
  AfxPumpMessages();
  EXPECT_EQ(Bar().GetThreadGauge(), nullptr);

  request("Next", 0.5);
  AfxPumpMessages();
  ASSERT_NE(Bar().GetThreadGauge(), nullptr);
  EXPECT_EQ(Pane(0), "Next");
  request("Next", 1.0);
  AfxPumpMessages();
  EXPECT_EQ(Bar().GetThreadGauge(), nullptr);
}

}  // namespace
