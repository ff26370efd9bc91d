// Boundary > Thin Boundary and Smooth Boundary on the sample states in the
// program's windows, off screen: the thinning shows its gauge while the
// borders are thinned; the smoothing previews, takes back and keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "core/ProgramContext.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "status_texts.h"
#include "VoDivUze3/SpinCtrls.h"

namespace {

using BoundaryThinning = lxtest::StatesMapFixture;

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
  AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
  lxtest::StatusTexts texts;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1109));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(texts.Showed("Thinning Points..."));
  // the running count of the selected states as their borders are gathered
  EXPECT_TRUE(texts.Showed("Objects thinned: 1"));
  EXPECT_TRUE(texts.Showed(("Objects thinned: " + std::to_string(areas)).c_str()));
  EXPECT_TRUE(doc->IsModified());
}

// The one selected state's outline, transform included.
struct Outline {
  std::vector<GPOINT> vertices;
  std::vector<int> rings;
  RECT bounds{};
  bool operator==(const Outline& o) const
  {
    return vertices == o.vertices && rings == o.rings && bounds.left == o.bounds.left &&
           bounds.top == o.bounds.top && bounds.right == o.bounds.right && bounds.bottom == o.bounds.bottom;
  }
};

Outline OutlineOf(DL_Area* a)
{
  Outline o;
  o.vertices.assign(a->m_pVertices, a->m_pVertices + a->m_nVertices);
  if (a->m_pRingCounts)
    o.rings.assign(a->m_pRingCounts, a->m_pRingCounts + a->m_nRings);
  o.bounds = a->m_bounds;
  return o;
}

class BoundarySmoothing : public lxtest::StatesMapFixture {
 protected:
  // Selects the first state of one ring with a few hundred vertices at most.
  DL_Area* SelectOneState()
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    DL_Area* chosen = nullptr;
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (!chosen && o->m_kind == DOK_AREA && static_cast<DL_Area*>(o)->m_nRings == 1 &&
          o->GetVertexCount() >= 20 && o->GetVertexCount() <= 400)
        chosen = static_cast<DL_Area*>(o);
    }
    if (chosen) {
      chosen->Select(0, false, false);
      list->MarkSelectionStale();
    }
    return chosen;
  }
  static std::string Text(CWnd* d, int id)
  {
    CString t;
    d->GetDlgItemText(id, t);
    return t.c_str();
  }
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
};

// Preview twice with other counts, then Cancel: the state is as before the
// dialog; the handles are hidden while it is open, shown again after.
TEST_F(BoundarySmoothing, PreviewsAreTakenBackByCancel)
{
  DL_Area* state = SelectOneState();
  ASSERT_NE(state, nullptr);
  const Outline before = OutlineOf(state);
  const int v = state->GetVertexCount();
  ASSERT_TRUE(Enabled(1110));
  bool handlesHidden = false;
  int afterFirst = 0, afterSecond = 0;
  std::string shownAfterPreview;
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(std::string(caption.c_str()), "Spline Smooth Boundary");
    EXPECT_EQ(Text(d, 100), std::to_string(v));
    EXPECT_EQ(Text(d, 103), std::to_string(10 * v));
    EXPECT_EQ(Text(d, 101), "0.01");
    handlesHidden = view->Handles().shown == 0;
    // the tension's spin steps by a hundredth within 0 and 1
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(102));
    ASSERT_NE(spin, nullptr);
    spin->Step(2);
    EXPECT_DOUBLE_EQ(std::atof(Text(d, 101).c_str()), 0.03);
    spin->Step(-10);
    EXPECT_DOUBLE_EQ(std::atof(Text(d, 101).c_str()), 0.0);
    d->SetDlgItemText(103, "50");
    Press(d, 104);
    afterFirst = state->GetVertexCount();
    shownAfterPreview = Text(d, 100);
    d->SetDlgItemText(103, "80");
    Press(d, 104);
    afterSecond = state->GetVertexCount();
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1110));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(handlesHidden) << "the handles are hidden while the dialog is open";
  EXPECT_EQ(afterFirst, 50);
  EXPECT_EQ(shownAfterPreview, "50");
  EXPECT_EQ(afterSecond, 80);
  EXPECT_TRUE(OutlineOf(state) == before) << "Cancel puts the outline back exactly";
  EXPECT_GT(view->Handles().shown, 0) << "the handles come back";
}

// The imported state's measures wait until read: a preview taken back by
// Cancel leaves it measuring as its outline does.
TEST_F(BoundarySmoothing, CancelGivesBackMeasuresStillWaiting)
{
  DL_Area* state = SelectOneState();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(state->MeasuresDue());
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(103, "50");
    Press(d, 104);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1110));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  const double length = state->GetLength(), area = state->GetArea();
  EXPECT_GT(area, 0);
  {
    CurrentDocScope current(doc, view);
    state->UpdateBounds(false, false, false, true, false, true);
  }
  EXPECT_EQ(state->GetLength(), length);
  EXPECT_EQ(state->GetArea(), area);
}

// A count below five per ring is refused with its range and the dialog
// stays; OK then keeps the smoothed outline as one step Edit > Undo takes
// back, and the Coordinates Manager shows the new vertices.
TEST_F(BoundarySmoothing, OkKeepsTheSplineAsOneUndoStep)
{
  DL_Area* state = SelectOneState();
  ASSERT_NE(state, nullptr);
  const Outline before = OutlineOf(state);
  bool stayedOpen = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(103, "4");
    d->SendMessage(WM_COMMAND, IDOK, 0);
    stayedOpen = d->GetSafeHwnd() && d->IsWindowVisible() && state->GetVertexCount() == int(before.vertices.size());
    d->SetDlgItemText(103, "60");
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  ui.dialogs.clear();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1110));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(stayedOpen);
  bool refused = false;
  for (const auto& m : ui.dialogs)
    refused = refused || m.text.find("Value must be >= 5 and <= 100000") != std::string::npos;
  EXPECT_TRUE(refused);
  ASSERT_EQ(state->GetVertexCount(), 60);
  EXPECT_EQ(state->m_pVertices[0], state->m_pVertices[59]) << "the ring is closed";
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));  // Undo
  AfxPumpMessages();
  EXPECT_TRUE(OutlineOf(state) == before) << "one step takes the smoothing back";
}

using ThinningDialog = BoundarySmoothing;

// The method list shows the chosen method's field alone under its label; a
// rate of 0 is refused and the dialog stays; previews by rate count the
// points left and the rate's arrows step it; Cancel puts the state back.
TEST_F(ThinningDialog, PreviewsByRateAreTakenBackByCancel)
{
  DL_Area* state = SelectOneState();
  ASSERT_NE(state, nullptr);
  const Outline before = OutlineOf(state);
  const int v = state->GetVertexCount();
  const int undo = doc->m_nUndoCount;
  std::string shownAtStart, label, afterThree, afterFour, rateAfterStep;
  bool rateShown = false, distanceShown = true, stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    shownAtStart = Text(d, 100);
    auto* method = static_cast<CComboBox*>(d->GetDlgItem(108));
    method->SetCurSel(1);  // Keep every nth vertex
    d->SendMessage(WM_COMMAND, MAKEWPARAM(108, CBN_SELCHANGE), 0);
    label = Text(d, 109);
    rateShown = d->GetDlgItem(103)->IsWindowVisible() != FALSE;
    distanceShown = d->GetDlgItem(101)->IsWindowVisible() != FALSE;
    d->SetDlgItemText(103, "0");
    Press(d, 107);
    stayed = d->GetSafeHwnd() && d->IsWindowVisible();
    d->SetDlgItemText(103, "3");
    Press(d, 107);
    afterThree = Text(d, 100);
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(104));
    EXPECT_NE(spin, nullptr);
    if (spin) spin->Step(1);
    rateAfterStep = Text(d, 103);
    Press(d, 107);
    afterFour = Text(d, 100);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ui.dialogs.clear();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1109));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(shownAtStart, std::to_string(v));
  EXPECT_EQ(label, "Removal rate:");
  EXPECT_TRUE(rateShown);
  EXPECT_FALSE(distanceShown);
  EXPECT_TRUE(stayed);
  bool refused = false;
  for (const auto& m : ui.dialogs) refused = refused || m.text.find("Value must be > 0") != std::string::npos;
  EXPECT_TRUE(refused);
  EXPECT_EQ(rateAfterStep, "4");
  ASSERT_FALSE(afterThree.empty());
  ASSERT_FALSE(afterFour.empty());
  EXPECT_LT(std::stoi(afterThree), v);
  EXPECT_LT(std::stoi(afterFour), std::stoi(afterThree));
  EXPECT_TRUE(OutlineOf(state) == before) << "Cancel puts the outline back exactly";
  EXPECT_EQ(doc->m_nUndoCount, undo);
}

// In a centimetre document the deviation distance is shown and checked in
// centimetres: its limit of 10 inches is said as 25.4.
TEST_F(ThinningDialog, TheDeviationDistanceIsAPageLengthOfTheDocumentsUnits)
{
  DL_Area* state = SelectOneState();
  ASSERT_NE(state, nullptr);
  doc->SetPageUnits(PU_CENTIMETRES);
  std::string shown, afterStep;
  AfxQueueModalAction([&](CWnd* d) {
    static_cast<CComboBox*>(d->GetDlgItem(108))->SetCurSel(0);  // Deviation distance
    d->SendMessage(WM_COMMAND, MAKEWPARAM(108, CBN_SELCHANGE), 0);
    shown = Text(d, 101);
    d->SetDlgItemText(101, "30");
    Press(d, 107);
    d->SetDlgItemText(101, "0.5");
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(102));
    EXPECT_NE(spin, nullptr);
    if (spin) spin->Step(1);
    afterStep = Text(d, 101);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ui.dialogs.clear();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Boundary", 1109));
  AfxPumpMessages();
  doc->SetPageUnits(PU_INCHES);
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(shown.rfind("0.03", 0), 0u) << shown;  // 0.01 inch
  EXPECT_NE(shown.find("cm"), std::string::npos) << shown;
  bool said = false;
  for (const auto& m : ui.dialogs) said = said || m.text.find("Value must be > 0 and <= 25.4") != std::string::npos;
  EXPECT_TRUE(said) << (ui.dialogs.empty() ? std::string("no message") : ui.dialogs.back().text);
  EXPECT_EQ(afterStep, "0.51");
}

}  // namespace
