// Boundary > Thin Boundary on the sample states in the program's windows,
// off screen: the thinning shows its gauge while the borders are thinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"

namespace {

using BoundaryThinning = lxtest::StatesMapFixture;

// What the status bar's first pane showed whenever a gauge read its clock.
GaugeClock g_clock = nullptr;
std::vector<std::string> g_texts;
long SampleStatusText()
{
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    const std::string text = bar->GetPaneText(0).c_str();
    if (g_texts.empty() || g_texts.back() != text) g_texts.push_back(text);
  }
  return g_clock();
}

// OK in the dialog with the states selected thins their borders under the
// "Thinning Points..." gauge.
TEST_F(BoundaryThinning, ThinningTheSelectedStatesShowsItsGauge)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  int areas = 0;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA) {
      o->Select(0, false, false);
      ++areas;
    }
  }
  list->MarkSelectionStale();
  ASSERT_GT(areas, 40);
  AfxQueueModalAction([&](CWnd* d) {
    g_texts.clear();
    g_clock = SetGaugeClock(&SampleStatusText);
    d->SendMessage(WM_COMMAND, IDOK, 0);
    SetGaugeClock(g_clock);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1109));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "Thinning Points..."), g_texts.end());
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
