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

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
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

}  // namespace

TEST_F(MapScaleRoad, ASelectedSingleRingStateBecomesTheClipAndGoesThroughApply)
{
  DL_Area* state = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos && !state;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA && static_cast<DL_Area*>(o)->m_nRings == 1)
      state = static_cast<DL_Area*>(o);
  }
  ASSERT_NE(state, nullptr) << "a state of one ring";
  const RECT outline = state->m_bounds;
  const int vertices = state->m_nVertices;
  {
    CurrentDocScope scope(doc, view);
    list->DeselectAll(false, false);
    state->Select(0, false, false);
  }
  ASSERT_EQ(list->GetSelectedCount(), 1);
  bool offered = false, removeLeft = true, areaLeft = true, rectangle = false;
  ChooseFromMenu("Map", 1246, {[&](CWnd* d) {
                   ASSERT_NE(dynamic_cast<CMapLimitsDlg*>(d), nullptr);
                   offered = d->GetDlgItem(CMapLimitsDlg::IDC_SELECTED_AREA)->IsWindowEnabled();
                   EXPECT_FALSE(d->GetDlgItem(CMapLimitsDlg::IDC_REMOVE_AREA)->IsWindowEnabled())
                       << "only for the selected area";
                   d->CheckRadioButton(CMapLimitsDlg::IDC_RECTANGLE, CMapLimitsDlg::IDC_SELECTED_AREA,
                                       CMapLimitsDlg::IDC_SELECTED_AREA);
                   Command(d, CMapLimitsDlg::IDC_SELECTED_AREA);
                   EXPECT_TRUE(d->GetDlgItem(CMapLimitsDlg::IDC_REMOVE_AREA)->IsWindowEnabled());
                   EXPECT_FALSE(d->GetDlgItem(CMapLimitsDlg::IDC_X_MIN)->IsWindowEnabled());
                   d->CheckDlgButton(CMapLimitsDlg::IDC_REMOVE_AREA, 1);
                   Command(d, CMapLimitsDlg::IDC_REMOVE_AREA);
                   Command(d, CMapLimitsDlg::IDC_APPLY);
                   // the area is gone: only rectangles or the data limits are left
                   removeLeft = d->IsDlgButtonChecked(CMapLimitsDlg::IDC_REMOVE_AREA) ||
                                d->GetDlgItem(CMapLimitsDlg::IDC_REMOVE_AREA)->IsWindowEnabled();
                   areaLeft = d->GetDlgItem(CMapLimitsDlg::IDC_SELECTED_AREA)->IsWindowEnabled();
                   rectangle = d->IsDlgButtonChecked(CMapLimitsDlg::IDC_RECTANGLE);
                   Command(d, IDCANCEL);
                 }});
  EXPECT_TRUE(offered) << "one state of one ring is selected";
  EXPECT_FALSE(removeLeft);
  EXPECT_FALSE(areaLeft);
  EXPECT_TRUE(rectangle);
  EXPECT_EQ(list->FindObject(state), nullptr) << "the state was removed";
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  EXPECT_EQ(doc->m_mapFrame.outline.count, vertices);
  const GRECT& clip = doc->m_mapFrame.outline.bounds;
  EXPECT_NEAR(clip.left, outline.left, 1);
  EXPECT_NEAR(clip.right, outline.right, 1);
  EXPECT_NEAR(clip.top, outline.top, 1);
  EXPECT_NEAR(clip.bottom, outline.bottom, 1);
  EXPECT_NE(UndoMenuText().find("Limits"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  EXPECT_NE(list->FindObject(state), nullptr) << "undo brings the state back";
}

TEST_F(MapScaleRoad, AScaleBarFollowsTheMapAndIsMeasuredAgain)
{
  DL_Scale* bar = AddBar();
  ASSERT_NE(bar, nullptr);
  const RECT map = Extent();
  const RECT before = bar->m_bounds;
  const double units = bar->m_unitsPerPageUnit;
  const double spacing = bar->m_cycleSpacing;
  const double cycle = bar->GetCyclePageLength();
  ASSERT_GT(units, 0);
  HalveTheRepresentativeFraction();
  const RECT grown = Extent();
  ASSERT_NEAR(W(grown), 2 * W(map), W(map) * 0.01) << "the map doubled";
  // The bar is not scaled but moved by as much as its centre moved with the
  // map, its offset from the map's centre doubling...
  const double movedX = CX(grown) + 2 * (CX(before) - CX(map)) - CX(before);
  const double movedY = CY(grown) + 2 * (CY(before) - CY(map)) - CY(before);
  const RECT& after = bar->m_bounds;
  EXPECT_NEAR(after.left, before.left + movedX, W(map) * 0.01 + 3);
  EXPECT_NEAR(after.top, before.top + movedY, W(map) * 0.01 + 3);
  EXPECT_NEAR(after.bottom, before.bottom + movedY, W(map) * 0.01 + 3) << "as high as it was";
  // ...then measured again from its left: each cycle keeps its ground length
  // and takes about twice the page.
  EXPECT_DOUBLE_EQ(bar->m_cycleSpacing, spacing);
  EXPECT_NEAR(bar->m_unitsPerPageUnit, units / 2, units * 0.05);
  EXPECT_NEAR(bar->GetCyclePageLength(), 2 * cycle, cycle * 0.1);
  EXPECT_GT(W(after), 1.5 * W(before));
  ChooseFromMenu("Edit", 57643);
  EXPECT_NEAR(bar->m_unitsPerPageUnit, units, units * 0.001);
  EXPECT_NEAR(CX(bar->m_bounds), CX(before), 2);
}

TEST_F(MapScaleRoad, ANewUnitReplacesTheDescriptionAndSpacingAndBoundsTheSpacingTyped)
{
  std::string unitBefore, description, spacingBefore, spacingAfter, offered;
  bool stayedOpen = false;
  ui.dialogs.clear();
  ChooseFromMenu("Map", 1244, {[&](CWnd* d) {
                   auto* unit = static_cast<CComboBox*>(d->GetDlgItem(121));
                   CString text;
                   unit->GetLBText(unit->GetCurSel(), text);
                   unitBefore = text.GetString();
                   for (int i = 0; i < unit->GetCount(); ++i) {
                     unit->GetLBText(i, text);
                     offered += std::string(text.GetString()) + ";";
                   }
                   spacingBefore = Text(d, 100);
                   d->SetDlgItemText(122, "Typed by hand");
                   Command(d, 122, EN_CHANGE);
                   const int km = unit->FindStringExact(-1, "Kilometers");
                   ASSERT_GE(km, 0) << offered;
                   unit->SetCurSel(km);
                   Command(d, 121, CBN_SELCHANGE);
                   description = Text(d, 122);
                   spacingAfter = Text(d, 100);
                   // more than ten times the new spacing is refused at its box
                   d->SetDlgItemText(100, std::to_string(std::stod(spacingAfter) * 11).c_str());
                   Command(d, 100, EN_CHANGE);
                   Command(d, IDOK);
                   stayedOpen = d->IsWindowVisible() != 0;
                   Command(d, IDCANCEL);
                 }});
  EXPECT_EQ(unitBefore, "Miles");
  EXPECT_EQ(offered.find("Map Units;"), std::string::npos) << offered;
  EXPECT_NE(description, "Typed by hand") << "the description is made anew";
  EXPECT_EQ(description.rfind("1 inch on map =", 0), 0u) << description;
  EXPECT_NE(description.find("ilometer"), std::string::npos) << description;
  ASSERT_FALSE(spacingAfter.empty());
  EXPECT_NE(spacingAfter, spacingBefore);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Value must be > 0 and <= ", 0), 0u) << ui.dialogs[0].text;
  // the cancelled bar is not added
  for (POSITION pos = list->GetHeadPosition(); pos;)
    EXPECT_NE(list->GetNextObject(pos)->m_kind, DOK_SCALE);
}

TEST_F(MapScaleRoad, DefaultSizeGivesAStretchedBarItsOwnSizeFromItsTopLeft)
{
  DL_Scale* bar = AddBar();
  ASSERT_NE(bar, nullptr);
  const RECT natural = bar->m_bounds;
  RECT wide = natural;
  wide.right = wide.left + 2 * (natural.right - natural.left);
  {
    CurrentDocScope scope(doc, view);
    list->DeselectAll(false, false);
    bar->Select(0, false, false);
    ASSERT_GT(bar->TransformRectToRect(&natural, &wide, true), 0);
  }
  const RECT stretched = bar->m_bounds;
  ASSERT_NEAR(W(stretched), 2 * W(natural), W(natural) * 0.02) << "stretched";
  view->UpdateWindow();
  POINT at{static_cast<LONG>(CX(stretched)), static_cast<LONG>(CY(stretched))};
  view->LogicalToDevice(&at, 1);
  bool shown = false;
  AfxQueueModalAction([&shown](CWnd* d) {
    shown = d->GetDlgItem(128) != nullptr;
    EXPECT_FALSE(d->IsDlgButtonChecked(128)) << "unchecked when the dialog opens";
    d->CheckDlgButton(128, 1);
    Command(d, 128);
    Command(d, IDOK);
  });
  lxtest::DoubleClick(view, at);
  AfxPumpMessages();
  ASSERT_TRUE(shown) << "the double click opened the bar's dialog";
  // measured again on the map as it is now, so about its own width
  EXPECT_NEAR(W(bar->m_bounds), W(natural), W(natural) * 0.1) << "its own size again";
  EXPECT_NEAR(bar->m_bounds.bottom - bar->m_bounds.top, natural.bottom - natural.top, 3);
  // the bar itself starts at the stretched bar's top-left corner
  EXPECT_DOUBLE_EQ(bar->m_anchor.x, stretched.left);
  EXPECT_DOUBLE_EQ(bar->m_anchor.y, stretched.top);
  ASSERT_TRUE(bar->m_pTransform == nullptr || (std::fabs(bar->m_pTransform->m11 - 1) < 1e-9 &&
                                                std::fabs(bar->m_pTransform->m22 - 1) < 1e-9));
}

TEST_F(MapScaleRoad, ATypedDescriptionStaysThroughARescalingAndNewPageUnitsWriteItAnew)
{
  DL_Scale* bar = AddBar();
  ASSERT_NE(bar, nullptr);
  bar->m_description = "Road distances";
  HalveTheRepresentativeFraction();
  EXPECT_NE(UndoMenuText().find("Scale"), std::string::npos) << UndoMenuText();
  EXPECT_STREQ(bar->m_description.GetString(), "Road distances") << "kept through the refresh";
  // Tools > Options..., the Units page: centimetres, OK
  const int unitsBefore = g_pageUnits;
  const int wanted = unitsBefore == 2 ? 1 : 2;
  bool chosen = false;
  ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                   auto* sheet = dynamic_cast<CPropertySheet*>(w);
                   ASSERT_NE(sheet, nullptr);
                   for (int i = 0; i < sheet->GetPageCount() && !chosen; ++i) {
                     sheet->SetActivePage(i);
                     AfxPumpMessages();
                     CPropertyPage* page = sheet->GetActivePage();
                     auto* units = static_cast<CComboBox*>(page->GetDlgItem(140));
                     if (!units)
                       continue;
                     for (int k = 0; k < units->GetCount(); ++k)
                       if (static_cast<int>(units->GetItemData(k)) == wanted) {
                         units->SetCurSel(k);
                         chosen = true;
                       }
                     page->SendMessage(WM_COMMAND, MAKEWPARAM(140, CBN_SELCHANGE), 0);
                   }
                   sheet->PressButton(PSBTN_OK);
                 }});
  ASSERT_TRUE(chosen);
  ASSERT_EQ(g_pageUnits, wanted);
  const std::string now = bar->m_description.GetString();
  EXPECT_EQ(now.rfind(wanted == 2 ? "1 centimeter on map =" : "1 inch on map =", 0), 0u) << now;
}

// In the Scale dialog each box typed into sets the boxes linked to it, and
// the boxes so set do not write back into the one typed: a scale's length
// follows it, a length's scale follows it, "1:1" copies the scale typed
// into the other axis, "Current" keeps the axes' first ratio and "Not 1:1"
// leaves the other axis alone. What cannot be read empties what it sets.
TEST_F(MapScaleRoad, TheScaleDialogsLinkedBoxesFollowWhatIsTypedWithoutEchoingIt)
{
  using D = CScaleDlg;
  ChooseFromMenu("Map", 1245, {[&](CWnd* d) {
                   ASSERT_NE(dynamic_cast<CScaleDlg*>(d), nullptr);
                   const double x0 = std::atof(Text(d, D::IDC_X_SCALE).c_str());
                   const double y0 = std::atof(Text(d, D::IDC_Y_SCALE).c_str());
                   const double xLength0 = std::atof(Text(d, D::IDC_X_LENGTH).c_str());
                   ASSERT_GT(x0, 0);
                   ASSERT_GT(y0, 0);
                   ASSERT_GT(xLength0, 0);
                   auto relate = [&](int relation) {
                     static_cast<CComboBox*>(d->GetDlgItem(D::IDC_RELATION))->SetCurSel(relation);
                     Command(d, D::IDC_RELATION, CBN_SELCHANGE);
                   };
                   // a typed number the dialog would write otherwise: trailing zero, many digits
                   auto typed = [](double v) {
                     char text[64];
                     std::snprintf(text, sizeof text, "%.7f0", v);
                     return std::string(text);
                   };
                   struct Case {
                     int relation;
                     bool x;  // the X scale typed, else the Y scale
                     double factor;
                   } cases[] = {
                       {D::kOneToOne, true, 1.2345671},
                       {D::kOneToOne, false, 0.7654321},
                       {D::kNotOneToOne, true, 1.5432109},
                       {D::kCurrent, true, 2.3456789},
                       {D::kCurrent, false, 0.6543219},
                   };
                   for (const Case& c : cases) {
                     SCOPED_TRACE(::testing::Message() << "relation " << c.relation << (c.x ? " X" : " Y"));
                     relate(c.relation);
                     const int box = c.x ? D::IDC_X_SCALE : D::IDC_Y_SCALE;
                     const int other = c.x ? D::IDC_Y_SCALE : D::IDC_X_SCALE;
                     const std::string otherBefore = Text(d, other);
                     const std::string text = typed((c.x ? x0 : y0) * c.factor);
                     d->SetDlgItemText(box, text.c_str());
                     EXPECT_EQ(Text(d, box), text) << "the typed scale was written over";
                     const double v = std::atof(text.c_str());
                     if (c.relation == D::kOneToOne)
                       EXPECT_EQ(Text(d, other), text);
                     else if (c.relation == D::kNotOneToOne)
                       EXPECT_EQ(Text(d, other), otherBefore);
                     else
                       EXPECT_NEAR(std::atof(Text(d, other).c_str()), c.x ? v * y0 / x0 : v * x0 / y0, v * 1e-9);
                     const double xs = std::atof(Text(d, D::IDC_X_SCALE).c_str());
                     EXPECT_NEAR(std::atof(Text(d, D::IDC_X_LENGTH).c_str()), xLength0 * x0 / xs, 0.006);
                     EXPECT_FALSE(Text(d, D::IDC_Y_LENGTH).empty());
                   }
                   // a length typed sets its scale and is left as typed; "1:1" carries the scale over
                   relate(D::kOneToOne);
                   d->SetDlgItemText(D::IDC_X_LENGTH, "2.5");
                   EXPECT_EQ(Text(d, D::IDC_X_LENGTH), "2.5");
                   const double xs = std::atof(Text(d, D::IDC_X_SCALE).c_str());
                   EXPECT_NEAR(xs * 2.5, x0 * xLength0, x0 * 0.006);
                   EXPECT_EQ(Text(d, D::IDC_Y_SCALE), Text(d, D::IDC_X_SCALE));
                   // choosing "Current" puts the first ratio back at once
                   relate(D::kCurrent);
                   EXPECT_NEAR(std::atof(Text(d, D::IDC_Y_SCALE).c_str()), xs * y0 / x0, xs * 1e-9);
                   // unreadable: the box set from it is emptied
                   relate(D::kNotOneToOne);
                   d->SetDlgItemText(D::IDC_X_LENGTH, "wide");
                   EXPECT_EQ(Text(d, D::IDC_X_SCALE), "");
                   d->SetDlgItemText(D::IDC_Y_SCALE, "tall");
                   EXPECT_EQ(Text(d, D::IDC_Y_LENGTH), "");
                   EXPECT_EQ(Text(d, D::IDC_X_LENGTH), "wide");
                   Command(d, IDCANCEL);
                 }});
}

// Fit to page keeping the "Current" relation: the states, wider than tall,
// take the page's width less an inch, keep their shape and sit in the
// middle of the page.
TEST_F(MapScaleRoad, FitToPageKeepingTheCurrentRelationFillsThePageWidthLessAnInch)
{
  const RECT before = Extent();
  bool lengthsOff = false;
  ChooseFromMenu("Map", 1245, {[&](CWnd* d) {
                   ASSERT_NE(dynamic_cast<CScaleDlg*>(d), nullptr);
                   auto choose = [d](int id, int item) {
                     static_cast<CComboBox*>(d->GetDlgItem(id))->SetCurSel(item);
                     Command(d, id, CBN_SELCHANGE);
                   };
                   choose(CScaleDlg::IDC_METHOD, CScaleDlg::kFitToPage);
                   choose(CScaleDlg::IDC_RELATION, CScaleDlg::kCurrent);
                   lengthsOff = !d->GetDlgItem(CScaleDlg::IDC_X_LENGTH)->IsWindowEnabled();
                   Command(d, IDOK);
                 }});
  EXPECT_TRUE(lengthsOff);
  const RECT after = Extent();
  const RECT& page = doc->GetPageRect();
  const double usable = (page.right - page.left) - g_logPerInch;
  ASSERT_GT(W(before), 0);
  EXPECT_NEAR(W(after), usable, usable * 0.02);
  const double H0 = before.bottom - before.top, H1 = after.bottom - after.top;
  EXPECT_NEAR(H1 / W(after), H0 / W(before), 0.01 * H0 / W(before)) << "the map changed its shape";
  EXPECT_NEAR(CX(after), (page.left + page.right) / 2.0, usable * 0.02);
  EXPECT_NEAR(CY(after), (page.top + page.bottom) / 2.0, usable * 0.02);
  EXPECT_NE(UndoMenuText().find("Scale"), std::string::npos) << UndoMenuText();
}
