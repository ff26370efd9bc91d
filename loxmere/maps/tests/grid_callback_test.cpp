// The gridding library's callback as the program answers it, code by code:
// messages through the dispatcher (the internal error with its location),
// questions asked or answered silently under automation, gauges made,
// polled (a gridding runs to its end: Esc stops no gauge) and ended,
// unknown codes ignored.
#include <gtest/gtest.h>

#include <string>

#include "maps/GridCallback.h"
#include "mapview/StatusBar.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"
#include "testsupport/MessageFixture.h"

namespace {

class GridCallbackTest : public lxtest::MessageFixture {};

bool g_escPressed = false;
bool Poll() { return g_escPressed; }

}  // namespace

TEST_F(GridCallbackTest, MessagesAndQuestions)
{
  const grd::GrdErrorRecord internal{25001, "Kriging.cpp", 321, "Internal Error"};
  const grd::GrdErrorRecord plain{25026, "MinimumCurvature.cpp", 77, "Did not converge"};
  EXPECT_EQ(GridCallback(grd::GRD_CB_ERROR, 0, &plain), 0);
  EXPECT_EQ(GridCallback(grd::GRD_CB_ERROR, 0, &internal), 0);
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_NE(ui.dialogs[0].text.find("Did not converge"), std::string::npos);
  EXPECT_EQ(ui.dialogs[0].text.find("MinimumCurvature.cpp"), std::string::npos);
  EXPECT_NE(ui.dialogs[1].text.find("Kriging.cpp"), std::string::npos);
  EXPECT_NE(ui.dialogs[1].text.find("321"), std::string::npos);
  EXPECT_EQ(ui.dialogs[0].buttonSet, 0);

  struct Case {
    unsigned char nonInteractive;
    int answer;
    std::intptr_t result;
    size_t dialogs;
  };
  const Case cases[] = {{0, 1, 1, 1}, {0, 2, 2, 1}, {1, 2, 1, 0}};
  for (const Case& c : cases) {
    ui.dialogs.clear();
    ui.answer = c.answer;
    g_nonInteractive = c.nonInteractive;
    EXPECT_EQ(GridCallback(grd::GRD_CB_QUESTION, 0, &plain), c.result);
    ASSERT_EQ(ui.dialogs.size(), c.dialogs);
    if (c.dialogs) {
      EXPECT_EQ(ui.dialogs[0].buttonSet, 1);  // OK / Cancel
    }
  }
  g_nonInteractive = 0;
}

TEST_F(GridCallbackTest, GaugesAndUnknownCodes)
{
  InterruptPoll old = SetInterruptPoll(Poll);
  g_escPressed = false;
  const grd::GrdProgressStart cancellable{"Gridding...", GAUGE_ESC_CANCELS | GAUGE_TIME_REMAINING, 100};
  const grd::GrdProgressStart fixed{"Gridding...", GAUGE_TIME_REMAINING, 100};
  const std::intptr_t a = GridCallback(grd::GRD_CB_PROGRESS_START, 0, &cancellable);
  const std::intptr_t b = GridCallback(grd::GRD_CB_PROGRESS_START, 0, &fixed);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);  // scopes nest: two gauges at once
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_TEXT, a, "Solving..."), 0);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_RESTART, a, nullptr), 0);
  const double half = 0.5;
  EXPECT_EQ(GridCallback(grd::GRD_CB_CONTINUE, a, nullptr), 1);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_FRACTION, a, &half), 1);
  // Esc: neither gauge stops the work, even the one asked for as cancellable.
  g_escPressed = true;
  EXPECT_EQ(GridCallback(grd::GRD_CB_CONTINUE, a, nullptr), 1);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_FRACTION, a, &half), 1);
  EXPECT_EQ(GridCallback(grd::GRD_CB_CONTINUE, b, nullptr), 1);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_FRACTION, b, &half), 1);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_END, b, nullptr), 0);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_END, a, nullptr), 0);
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_END, 0, nullptr), 0);
  SetInterruptPoll(old);

  for (unsigned code : {0u, 10u, 11u, 1000u})
    EXPECT_EQ(GridCallback(code, 1, nullptr), 0) << code;
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(GridCallbackTest, LibraryReportsReachTheUser)
{
  grd::GrdCallback previous = grd::SetGrdCallback(GridCallback);
  GRD_REPORT(25026);
  grd::SetGrdCallback(previous);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_FALSE(ui.dialogs[0].text.empty());
}

TEST_F(GridCallbackTest, ReportWindowsShowWhatTheLibraryWrites)
{
  const grd::GrdReportWindow rect{100, 100, 400, 500};
  for (std::intptr_t flag : {std::intptr_t{0}, std::intptr_t{1}}) {
    auto* report = reinterpret_cast<grd::CGrdReport*>(GridCallback(grd::GRD_CB_REPORT_WINDOW, flag, &rect));
    ASSERT_NE(report, nullptr);
    report->Heading(1, "Data Report");
    report->Printf("Count:\t%d\n", 25);
    const std::string text = GridReportText(report);
    EXPECT_NE(text.find("Data Report"), std::string::npos);
    EXPECT_NE(text.find("Count:\t25\n"), std::string::npos);
    delete report;  // the library frees it; the window stays for the user
  }
  EXPECT_EQ(GridCallback(grd::GRD_CB_REPORT_WINDOW, 1, nullptr), 0);
}

namespace {
int g_clockReads = 0;
long CountingClock()
{
  ++g_clockReads;
  return 0;
}
}  // namespace

// Reports of progress per datum reach the gauge (and its clock) only when
// they move a thousandth or every few hundred reports.
TEST_F(GridCallbackTest, ProgressPerDatumIsPassedOnSparingly)
{
  InterruptPoll old = SetInterruptPoll(Poll);
  GaugeClock oldClock = SetGaugeClock(CountingClock);
  g_escPressed = false;
  const grd::GrdProgressStart start{"Reading...", GAUGE_ESC_CANCELS, 100};
  const std::intptr_t h = GridCallback(grd::GRD_CB_PROGRESS_START, 0, &start);
  ASSERT_NE(h, 0);
  g_clockReads = 0;
  for (int i = 0; i < 100000; ++i) {
    const double f = i / 1e6;
    ASSERT_EQ(GridCallback(grd::GRD_CB_PROGRESS_FRACTION, h, &f), 1);
  }
  EXPECT_LT(g_clockReads, 1000);
  EXPECT_GT(g_clockReads, 0);
  g_escPressed = true;
  int reports = 0;
  const double f = 0.1;
  while (reports < 1000 && GridCallback(grd::GRD_CB_PROGRESS_FRACTION, h, &f) == 1) ++reports;
  EXPECT_EQ(reports, 1000);  // Esc stops no gridding
  EXPECT_EQ(GridCallback(grd::GRD_CB_PROGRESS_END, h, nullptr), 0);
  SetGaugeClock(oldClock);
  SetInterruptPoll(old);
}
