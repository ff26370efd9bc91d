// How the map lies on the page, through the program's menus on the imported
// states: Map > Scale... with half the representative fraction doubles the
// map about its centre, the states' labels with them, in one "Scale" step; Map > Limits... with a typed
// X-Max clips the map and Edit > Undo takes the clip away; Boundary >
// Emphasize... and Emphasize Group... scale the selected states by the
// percentage given, which the next time is offered again, and its arrows step
// it by 5 between 10 and 200; the selection's handles follow a rescaled map; one selected state
// of one ring becomes the clip through Apply and is removed when asked; a
// scale bar follows the map through Scale... and is measured again; in the
// Scale Bar dialog a new unit replaces the description and the spacing at
// once and bounds the spacing typed, and "Default scale bar size" gives a
// stretched bar its own size back, the bar starting at its top-left corner.
// A description typed into a bar stays through a rescaling; new page units
// write it anew. The Scale dialog's linked boxes follow what is typed
// without writing back into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/MainFrame.h"
#include "core/Globals.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapLimitsDlg.h"
#include "furniture/ScaleDlg.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "furniture/MapScale.h"
#include "inspector/AttributeSections.h"
#include "inspector_rows.h"
#include "objects/DL_Text.h"
#include "shell/DefaultSettings.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"
#include "VoDivUze3/SpinCtrls.h"

namespace {

void Command(CWnd* d, int id, int code = BN_CLICKED) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return text.GetString();
}

class MapScaleRoad : public lxtest::StatesMapFixture {
 protected:
  // map.set as shipped: the settings it marks are remembered
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void TearDown() override
  {
    StatesMapFixture::TearDown();
    lxtest::UninstallAsShipped();
  }
  void SetUp() override
  {
    StatesMapFixture::SetUp();
    if (HasFatalFailure())
      return;
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  // The union of the states' bounds (their areas).
  RECT Extent()
  {
    RECT all{};
    bool first = true;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_AREA)
        continue;
      const RECT& b = o->m_bounds;
      if (first)
        all = b;
      else
        UnionRect(&all, &all, &b);
      first = false;
    }
    return all;
  }
  void SelectOnly(DisplayObject* a, DisplayObject* b)
  {
    CurrentDocScope scope(doc, view);
    list->DeselectAll(false, false);
    a->Select(0, false, false);
    b->Select(0, false, false);
  }
  // The first and second state of the layer.
  DisplayObject* State(int i)
  {
    POSITION pos = list->GetHeadPosition();
    DisplayObject* o = list->GetNextObject(pos);
    for (; i > 0 && pos; --i)
      o = list->GetNextObject(pos);
    return o;
  }
  // A scale bar as the settings make it, in the states' layer.
  DL_Scale* AddBar()
  {
    CurrentDocScope scope(doc, view);
    auto* bar = new DL_Scale;
    InitScaleFromSettings(doc, bar);
    EXPECT_TRUE(AddScaleObject(doc, list, bar));
    return bar;
  }
  // Map > Scale... with half the representative fraction shown; the
  // fraction shown first.
  std::string HalveTheRepresentativeFraction()
  {
    std::string shown;
    ChooseFromMenu("Map", 1245, {[&shown](CWnd* d) {
                     ASSERT_NE(dynamic_cast<CScaleDlg*>(d), nullptr);
                     auto* method = static_cast<CComboBox*>(d->GetDlgItem(CScaleDlg::IDC_METHOD));
                     method->SetCurSel(CScaleDlg::kRepresentativeFraction);
                     Command(d, CScaleDlg::IDC_METHOD, CBN_SELCHANGE);
                     shown = Text(d, CScaleDlg::IDC_RF);
                     const double half = std::stod(shown) / 2;
                     d->SetDlgItemText(CScaleDlg::IDC_RF, std::to_string(half).c_str());
                     Command(d, CScaleDlg::IDC_RF, EN_CHANGE);
                     Command(d, IDOK);
                   }});
    return shown;
  }
  static double W(const RECT& r) { return r.right - r.left; }
  static double CX(const RECT& r) { return (r.left + r.right) / 2.0; }
  static double CY(const RECT& r) { return (r.top + r.bottom) / 2.0; }

  CDisplayList* list = nullptr;
};

TEST_F(MapScaleRoad, HalfTheRepresentativeFractionDoublesTheMapAboutItsCentre)
{
  const RECT before = Extent();
  const std::string shown = HalveTheRepresentativeFraction();
  ASSERT_FALSE(shown.empty());
  const RECT after = Extent();
  EXPECT_NEAR(W(after), 2 * W(before), W(before) * 0.01);
  EXPECT_NEAR(CX(after), CX(before), W(before) * 0.01);
  EXPECT_NEAR(CY(after), CY(before), W(before) * 0.01);
  EXPECT_NEAR(doc->m_mapScaleDenominator, std::stod(shown) / 2, 1);
  // the states' ID labels go with them, once: each stays inside its state
  int labels = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    DisplayObject* owner = o->IsIDLabel() ? static_cast<DL_Text*>(o)->m_pOwner : nullptr;
    if (!owner)
      continue;
    ++labels;
    const RECT& b = owner->m_bounds;
    const RECT& l = o->m_bounds;
    EXPECT_TRUE(CX(l) >= b.left && CX(l) <= b.right && CY(l) >= b.top && CY(l) <= b.bottom)
        << static_cast<DL_Text*>(o)->m_text.GetString();
  }
  EXPECT_GT(labels, 40);
  EXPECT_NE(UndoMenuText().find("Scale"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_NEAR(W(Extent()), W(before), 2);
}

TEST_F(MapScaleRoad, TypedLimitsClipTheMapAndUndoTakesTheClipAway)
{
  ASSERT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  std::string xMin, xMax;
  ChooseFromMenu("Map", 1246, {[&](CWnd* d) {
                   ASSERT_NE(dynamic_cast<CMapLimitsDlg*>(d), nullptr);
                   EXPECT_TRUE(d->IsDlgButtonChecked(CMapLimitsDlg::IDC_DATA_LIMITS));
                   EXPECT_FALSE(d->GetDlgItem(CMapLimitsDlg::IDC_SELECTED_AREA)->IsWindowEnabled())
                       << "no state selected";
                   xMin = Text(d, CMapLimitsDlg::IDC_X_MIN);
                   xMax = Text(d, CMapLimitsDlg::IDC_X_MAX);
                   const double middle = (std::stod(xMin) + std::stod(xMax)) / 2;
                   d->SetDlgItemText(CMapLimitsDlg::IDC_X_MAX, std::to_string(middle).c_str());
                   Command(d, CMapLimitsDlg::IDC_X_MAX, EN_CHANGE);
                   EXPECT_TRUE(d->IsDlgButtonChecked(CMapLimitsDlg::IDC_RECTANGLE)) << "typing chooses a rectangle";
                   Command(d, IDOK);
                 }});
  ASSERT_LT(std::stod(xMin), std::stod(xMax));
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  const RECT map = Extent();
  EXPECT_NEAR(doc->m_mapFrame.outline.bounds.right, CX(map), W(map) * 0.02) << "clipped at the middle";
  EXPECT_NE(UndoMenuText().find("Limits"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  // the data limits hold the whole map: no clip
  ChooseFromMenu("Map", 1246, {[](CWnd* d) {
                   d->CheckRadioButton(CMapLimitsDlg::IDC_RECTANGLE, CMapLimitsDlg::IDC_SELECTED_AREA,
                                       CMapLimitsDlg::IDC_DATA_LIMITS);
                   Command(d, CMapLimitsDlg::IDC_DATA_LIMITS);
                   Command(d, IDOK);
                 }});
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
}

TEST_F(MapScaleRoad, EmphasizeScalesTheSelectedStatesByThePercentageGiven)
{
  DisplayObject* a = State(0);
  DisplayObject* b = State(1);
  SelectOnly(a, b);
  const RECT ra = a->m_bounds, rb = b->m_bounds;
  std::string offered;
  auto answer = [&offered](const char* percent) {
    return [&offered, percent](CWnd* d) {
      offered = Text(d, 100);
      d->SetDlgItemText(100, percent);
      Command(d, IDOK);
    };
  };
  ChooseFromMenu("Boundary", 1106, {answer("50")});
  EXPECT_EQ(offered, "75") << "the setting's default";
  // each about its own centre
  EXPECT_NEAR(W(a->m_bounds), W(ra) / 2, W(ra) * 0.02 + 1);
  EXPECT_NEAR(CX(a->m_bounds), CX(ra), W(ra) * 0.02 + 1);
  EXPECT_NEAR(CX(b->m_bounds), CX(rb), W(rb) * 0.02 + 1);
  EXPECT_NE(UndoMenuText().find("Emphasize"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_NEAR(W(a->m_bounds), W(ra), 2);
  SelectOnly(a, b);
  // as a group: both move towards the selection's centre
  ChooseFromMenu("Boundary", 1107, {answer("50")});
  EXPECT_EQ(offered, "50") << "the last percentage is offered again";
  EXPECT_NEAR(W(a->m_bounds), W(ra) / 2, W(ra) * 0.02 + 1);
  RECT both;
  UnionRect(&both, &ra, &rb);
  EXPECT_NEAR(CX(a->m_bounds), CX(both) + (CX(ra) - CX(both)) / 2, W(both) * 0.02 + 1);
  // 100 changes nothing
  const RECT now = a->m_bounds;
  ChooseFromMenu("Boundary", 1106, {answer("100")});
  EXPECT_EQ(a->m_bounds.left, now.left);
  EXPECT_EQ(a->m_bounds.right, now.right);
}

TEST_F(MapScaleRoad, TheSelectionHandlesFollowTheRescaledMap)
{
  // one state selected with its handles laid around it
  DisplayObject* state = State(0);
  {
    CurrentDocScope scope(doc, view);
    list->DeselectAll(false, false);
    state->Select(0, false, false);
    ShowHandlesOf(view, false);
    InvalidateSelectionOf(view, nullptr);
    ShowHandlesOf(view, true);
  }
  AfxPumpMessages();
  // where the eight handles of a rectangle on the page lie on the window
  auto expected = [this](RECT r) {
    view->LogicalToDevice(&r);
    RECT d{std::min(r.left, r.right) - 1, std::min(r.top, r.bottom) - 1, std::max(r.left, r.right) + 1,
           std::max(r.top, r.bottom) + 1};
    RECT rects[8], bounds;
    ComputeHandleRects(d, g_handleWidth, g_handleHeight, rects, &bounds);
    return bounds;
  };
  auto near = [](const RECT& a, const RECT& b) {
    return std::abs(a.left - b.left) <= 2 && std::abs(a.top - b.top) <= 2 && std::abs(a.right - b.right) <= 2 &&
           std::abs(a.bottom - b.bottom) <= 2;
  };
  ASSERT_EQ(view->Handles().count, 8);
  ASSERT_TRUE(near(view->Handles().bounds, expected(state->m_bounds))) << "the handles around the state";
  const RECT before = state->m_bounds;
  ASSERT_FALSE(HalveTheRepresentativeFraction().empty());
  AfxPumpMessages();
  ASSERT_NE(state->m_bounds.right - state->m_bounds.left, before.right - before.left) << "the state grew";
  EXPECT_EQ(view->Handles().count, 8);
  EXPECT_GT(view->Handles().shown, 0) << "shown again";
  const RECT now = view->Handles().bounds, want = expected(state->m_bounds);
  EXPECT_TRUE(near(now, want)) << "handles " << now.left << "," << now.top << "," << now.right << "," << now.bottom
                               << " where the grown state wants " << want.left << "," << want.top << "," << want.right
                               << "," << want.bottom;
}

TEST_F(MapScaleRoad, TheEmphasizePercentageSpinsInFivesFromTenToTwoHundred)
{
  SelectOnly(State(0), State(1));
  double minimum = 0, maximum = 0, step = 0;
  bool found = false;
  std::string up, top, bottom;
  ChooseFromMenu("Boundary", 1106, {[&](CWnd* d) {
                   auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(101));
                   found = spin != nullptr;
                   if (!spin) {
                     Command(d, IDCANCEL);
                     return;
                   }
                   minimum = spin->GetMinimum();
                   maximum = spin->GetMaximum();
                   step = spin->GetStep();
                   d->SetDlgItemText(100, "75");
                   spin->Step(1);
                   up = Text(d, 100);
                   d->SetDlgItemText(100, "200");
                   spin->Step(1);
                   top = Text(d, 100);
                   d->SetDlgItemText(100, "10");
                   spin->Step(-1);
                   bottom = Text(d, 100);
                   Command(d, IDCANCEL);
                 }});
  ASSERT_TRUE(found) << "the percentage's arrows";
  EXPECT_EQ(minimum, 10);
  EXPECT_EQ(maximum, 200);
  EXPECT_EQ(step, 5);
  EXPECT_EQ(up, "80");
  EXPECT_EQ(top, "200") << "it stops at the top";
  EXPECT_EQ(bottom, "10") << "and at the bottom";
}

// A bar on the states' map (which has a coordinate system) picked with the
// inspector shown: its Unit Type row offers every unit but "Map Units"; a
// spacing of 0 is refused with its message and the old value comes back;
// Kilometers writes the description and the spacing anew and bounds the
// next spacing by ten times the new one; the subdivisions, unit name
// position, parallel position and RF scale position rows are read only
// until the check above each is ticked.
TEST_F(MapScaleRoad, TheInspectorsBarRowsOfferTheUnitsRefuseABadSpacingAndUnlockTheirDependents)
{
  DL_Scale* bar = AddBar();
  ASSERT_NE(bar, nullptr);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  lxtest::PickAlone(view, list, bar->m_bounds);
  ASSERT_TRUE(bar->IsSelected());
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_SCALEBAR);
  ASSERT_NE(section, nullptr);
  auto* units = dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(110));
  auto* spacing = dynamic_cast<vkpi::COptionTreeItemEdit*>(section->GetPropItem(105));
  auto* description = dynamic_cast<vkpi::COptionTreeItemEdit*>(section->GetPropItem(102));
  ASSERT_TRUE(units && spacing && description);
  std::string offered;
  for (int i = 0; i < units->GetCount(); ++i) offered += std::string(units->GetLBText(i).GetString()) + ";";
  EXPECT_EQ(units->GetCount(), 14) << offered;
  EXPECT_EQ(offered.find("Map Units;"), std::string::npos) << offered;
  EXPECT_STREQ(units->GetValueText().GetString(), "Miles");

  const std::string spacingBefore = spacing->GetWindowText().GetString();
  const double barSpacing = bar->m_cycleSpacing;
  const int steps = doc->m_nUndoCount;
  ui.dialogs.clear();
  lxtest::CommitAtOnce(spacing, [&] { spacing->SetWindowText("0"); });
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Value must be > 0 and <= ", 0), 0u) << ui.dialogs[0].text;
  EXPECT_EQ(std::string(spacing->GetWindowText().GetString()), spacingBefore) << "the old value back";
  EXPECT_EQ(bar->m_cycleSpacing, barSpacing);
  EXPECT_EQ(doc->m_nUndoCount, steps) << "nothing changed";

  int km = -1;
  for (int i = 0; i < units->GetCount(); ++i)
    if (units->GetLBText(i) == "Kilometers") km = i;
  ASSERT_GE(km, 0) << offered;
  lxtest::CommitAtOnce(units, [&] { units->SetCurSel(km); });
  EXPECT_EQ(bar->m_unitType, 2);
  const std::string written = description->GetWindowText().GetString();
  EXPECT_EQ(written.rfind("1 inch on map =", 0), 0u) << written;
  EXPECT_NE(written.find("ilometer"), std::string::npos) << written;
  EXPECT_STREQ(bar->m_description.GetString(), written.c_str());
  const std::string spacingAfter = spacing->GetWindowText().GetString();
  EXPECT_NE(spacingAfter, spacingBefore);
  ui.dialogs.clear();
  lxtest::CommitAtOnce(spacing, [&] { spacing->SetWindowText(std::to_string(std::stod(spacingAfter) * 11).c_str()); });
  ASSERT_EQ(ui.dialogs.size(), 1u) << "more than ten times the new spacing";
  EXPECT_EQ(std::string(spacing->GetWindowText().GetString()), spacingAfter);

  const std::pair<UINT, UINT> pairs[] = {{106, 107}, {111, 112}, {113, 114}, {115, 116}};
  for (const auto& [check, dependent] : pairs) {
    auto* box = dynamic_cast<vkpi::COptionTreeCheckButton*>(section->GetPropItem(check));
    vkpi::COptionTreeItem* row = section->GetPropItem(dependent);
    ASSERT_TRUE(box && row) << check;
    const bool ticked = box->GetCheck();
    EXPECT_EQ(row->IsReadOnly(), !ticked) << dependent;
    lxtest::CommitAtOnce(box, [&] { box->SetCheck(!ticked); });
    EXPECT_EQ(row->IsReadOnly(), ticked) << dependent << " follows " << check;
  }
}

}  // namespace
