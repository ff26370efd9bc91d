// The stages of the analysis commands on the status bar's gauge, in the
// program's windows off screen, on the sample states: the crossings of a
// curve with a state found, then made points; Thiessen cells made points;
// points dispersed and texts rearranged after they were gathered; the
// self-intersecting areas converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "status_texts.h"

namespace {

using AnalysisStages = lxtest::StatesMapFixture;

// The first area of the layer, alone selected.
DisplayObject* SelectFirstArea(CDisplayList* list)
{
  DisplayObject* area = nullptr;
  list->DeselectAll(false, false);
  for (POSITION p = list->GetHeadPosition(); p && !area;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA) area = o;
  }
  if (area) area->Select(0, false, false);
  list->MarkSelectionStale();
  return area;
}

int Count(CDisplayList* list, int kind)
{
  int n = 0;
  for (POSITION p = list->GetHeadPosition(); p;) n += list->GetNextObject(p)->m_kind == kind;
  return n;
}

// Boundary > Intersection Points on a state and a curve across it: the
// crossings are looked for, then made points, each stage on the gauge.
TEST_F(AnalysisStages, IntersectionPointsShowTheSearchThenTheMaking)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* state = SelectFirstArea(list);
  ASSERT_NE(state, nullptr);
  const RECT b = state->m_bounds;
  const double y = (b.top + b.bottom) / 2.0;
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
  v[0] = {b.left - 1000.0, y};
  v[1] = {b.right + 1000.0, y};
  DisplayObject* road = CreateCurveObject(list, 0, 1.0, v, 2, nullptr, nullptr, 1);
  ASSERT_NE(road, nullptr);
  road->Select(0, false, false);
  list->MarkSelectionStale();
  const int points = Count(list, DOK_POINT);
  AfxQueueModalAction([&](CWnd* d) {
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  lxtest::StatusTexts texts;
  view->SendMessage(WM_COMMAND, 1192);
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_GE(Count(list, DOK_POINT), points + 2);
  EXPECT_TRUE(texts.Showed("Calculating intersection points..."));
  EXPECT_TRUE(texts.Showed("Creating intersection points..."));
}

// Thiessen polygons made as points: "Creating points" on the gauge.
TEST_F(AnalysisStages, ThiessenPointsShowTheirMaking)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* state = SelectFirstArea(list);
  ASSERT_NE(state, nullptr);
  const RECT b = state->m_bounds;
  list->DeselectAll(false, false);
  const double w = b.right - b.left, h = b.bottom - b.top;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      CreatePointObject(list, GPOINT{b.left + w * (i + 0.5 + 0.1 * (j % 2)) / 6, b.top + h * (j + 0.5) / 6}, nullptr,
                        0, 1, 0, -1)
          ->Select(0, false, false);
  list->MarkSelectionStale();
  const int points = Count(list, DOK_POINT);
  AfxQueueModalAction([&](CWnd* d) {
    auto* kind = static_cast<CComboBox*>(d->GetDlgItem(101));
    kind->SetCurSel(2);  // "Point"
    d->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  lxtest::StatusTexts texts;
  view->SendMessage(WM_COMMAND, 1191);
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_GT(Count(list, DOK_POINT), points);
  EXPECT_TRUE(texts.Showed("Creating points"));
}

// Boundary > Disperse Points on two points at one place, then Auto
// Rearrange Text on two texts at one place (the states' labels hidden from
// the run): each gathers, then moves, under its gauge.
TEST_F(AnalysisStages, DispersalAndRearrangementShowTheirStages)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* state = SelectFirstArea(list);
  ASSERT_NE(state, nullptr);
  list->DeselectAll(false, false);
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->IsIDLabel()) o->m_flags |= DOF_HIDDEN;
  }
  const RECT b = state->m_bounds;
  const GPOINT at{(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0};
  CreatePointObject(list, at, nullptr, 0, 1, 0, -1);
  CreatePointObject(list, at, nullptr, 0, 1, 0, -1);
  list->MarkSelectionStale();
  struct Stage {
    UINT command;
    const char* gathering;
    const char* moving;
  };
  for (const Stage& stage : {Stage{1077, "Preparing points...", "Dispersing points..."},
                             Stage{1078, "Preparing text...", "Auto arranging text..."}}) {
    SCOPED_TRACE(stage.moving);
    if (stage.command == 1078) {
      CreateTextObject(list, DOK_TEXT, at, 0, &doc->m_defFont, "Overlapping", 0, 1, 1);
      CreateTextObject(list, DOK_TEXT, at, 0, &doc->m_defFont, "Overlapping", 0, 1, 1);
    }
    AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
    lxtest::StatusTexts texts;
    view->SendMessage(WM_COMMAND, stage.command);
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    const auto gathered = texts.Place(stage.gathering);
    const auto moved = texts.Place(stage.moving);
    EXPECT_NE(gathered, texts.Shown().end());
    ASSERT_NE(moved, texts.Shown().end());
    EXPECT_LT(gathered, moved);
  }
}

// Edit > Reroute on a selected state: the areas converted under their gauge.
TEST_F(AnalysisStages, ReroutingAreasShowsTheirConversion)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_NE(SelectFirstArea(list), nullptr);
  lxtest::StatusTexts texts;
  view->SendMessage(WM_COMMAND, 1324);
  AfxPumpMessages();
  EXPECT_TRUE(texts.Showed("Converting self-intersecting areas..."));
}

}  // namespace

namespace {

// Analysis > Query within Range, "Select" on the states within about 500 km
// of Kansas: the status bar counts the new selection.
TEST_F(AnalysisStages, QueryWithinRangeCountsItsSelectionInTheStatusBar)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* kansas = nullptr;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->GetPIDLabel() && std::string(o->GetPIDLabel()->m_text.c_str()) == "KS")
      kansas = o;
  }
  ASSERT_NE(kansas, nullptr);
  list->DeselectAll(false, false);
  kansas->Select(0, false, false);
  list->MarkSelectionStale();
  frame->StatusBar().ShowSelectionCount();
  const std::string before = frame->StatusBar().GetPaneText(0).str();
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* action = static_cast<CComboBox*>(dlg->GetDlgItem(101));
    action->SetCurSel(0);  // Select
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), reinterpret_cast<LPARAM>(action->GetSafeHwnd()));
    auto* types = static_cast<CListBox*>(dlg->GetDlgItem(114));
    for (int i = 0; i < types->GetCount(); ++i)
      types->SetSel(i, types->GetItemData(i) == 0x2);  // Areas
    char unit[64] = "";
    dlg->GetDlgItemText(106, unit, sizeof unit);
    const std::string u = unit;
    dlg->SetDlgItemText(105, u == "Kilometers" ? "500" : u == "Miles" ? "310" : u == "Meters" ? "500000" : "?");
    static_cast<CButton*>(dlg->GetDlgItem(107))->SetCheck(BST_CHECKED);  // partially within range
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1122));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  list->MarkSelectionStale();
  const int selected = list->GetSelectedCount();
  ASSERT_GE(selected, 3) << "Kansas and its near neighbours";
  EXPECT_NE(frame->StatusBar().GetPaneText(0).str(), before);
  EXPECT_EQ(frame->StatusBar().GetPaneText(0).str(), std::to_string(selected) + " Objects Selected");
}

}  // namespace
