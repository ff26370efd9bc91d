// A flow map connecting the states' centres, made with Map > Flow in the
// program's windows off screen: its lines are drawn under the "Draw flow
// lines..." gauge, and Esc there stops the pass until the map is drawn
// again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "screenshot/Picture.h"
#include "states_fixture.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;

long g_now = 0;
long AdvancingClock() { return g_now += 200; }
std::vector<std::string> g_shown;
std::string g_escAt;  // the gauge text whose Esc stops it ("" none)
bool WatchStatusBar()
{
  CMapStatusBar* bar = GetMapStatusBar();
  const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
  if (!text.empty() && (g_shown.empty() || g_shown.back() != text))
    g_shown.push_back(text);
  return !g_escAt.empty() && text == g_escAt;
}

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The row of a combo box whose text holds the name.
int RowNamed(CComboBox* combo, const char* name)
{
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    if (std::string(text).find(name) != std::string::npos)
      return i;
  }
  return -1;
}

void Choose(CWnd* d, int id, const char* name)
{
  auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
  ASSERT_NE(combo, nullptr) << id;
  const int row = name ? RowNamed(combo, name) : 1;
  ASSERT_GE(row, 0) << name;
  combo->SetCurSel(row);
  Command(d, id, CBN_SELCHANGE);
}

class FlowLinesGauge : public lxtest::StatesFixture {
 protected:
  // Trips between states, each state's postal code first.
  std::string StatesDataFile() override
  {
    const fs::path file = root / "trips.csv";
    lxtest::WriteStateTrips(file.string());
    return file.string();
  }
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    const RECT& page = doc->m_pageRect;
    view->ZoomToRect(page.left, page.top, page.right, page.bottom, false, false, nullptr, nullptr);
    AfxPumpMessages();
  }
  void TearDown() override
  {
    if (oldClock) {
      SetGaugeClock(oldClock);
      SetInterruptPoll(oldPoll);
    }
    StatesFixture::TearDown();
  }

  // Map > Flow: centres connected, from the PID column to "To", "Trips" the value.
  void MakeFlowMap()
  {
    AfxQueueModalAction([](CWnd* d) {
      Choose(d, 120, "Connect centroids");
      Choose(d, 119, "To");
      Choose(d, 101, "Trips");
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", MAP_FLOW));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    ASSERT_EQ(layer->GetMapType(), MAP_FLOW);
  }
  void WatchGauges(const std::string& escAt)
  {
    if (!oldClock) {
      oldClock = SetGaugeClock(AdvancingClock);
      oldPoll = SetInterruptPoll(WatchStatusBar);
    }
    g_shown.clear();
    g_escAt = escAt;
  }
  bool Shown(const std::string& text) const
  {
    for (const std::string& s : g_shown)
      if (s.rfind(text, 0) == 0)
        return true;
    return false;
  }
  CPicture Picture()
  {
    CPicture shot;
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    view->UpdateWindow();
    EXPECT_TRUE(GrabWindowPicture(view, shot));
    AfxPumpMessages();
    return shot;
  }

  GaugeClock oldClock = nullptr;
  InterruptPoll oldPoll = nullptr;
};

TEST_F(FlowLinesGauge, TheLinesAreDrawnUnderTheirGaugeAndEscStopsThePass)
{
  ASSERT_NO_FATAL_FAILURE(MakeFlowMap());
  WatchGauges("");
  const CPicture whole = Picture();
  EXPECT_TRUE(Shown("Draw flow lines...")) << ::testing::PrintToString(g_shown);

  WatchGauges("Draw flow lines...");
  const CPicture stopped = Picture();
  EXPECT_TRUE(Shown("Draw flow lines..."));
  EXPECT_TRUE(stopped.pixels != whole.pixels) << "Esc leaves the lines undrawn";

  WatchGauges("");
  EXPECT_TRUE(Picture().pixels == whole.pixels) << "drawn again, the lines are back";
}

}  // namespace
