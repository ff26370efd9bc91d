// Regions made from the map's own enclosed objects, in the program's real
// windows off screen: "By Current Selection" copies the selected states (a
// curve in the selection is left alone), with the delete box the states go
// in the same undo step and the handles are laid again around what stays
// selected; Add Regions off replaces the earlier regions, on adds to them;
// "By Selecting..." lists the visible enclosed objects by their IDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "states_fixture.h"

namespace {

class RegionsFromObjects : public lxtest::StatesFixture {
 protected:
  CDisplayList* List() const { return layer->GetDisplayList(); }
  static std::string Pid(const DisplayObject* o)
  {
    const DL_Text* pid = o->GetPIDLabel();
    return pid ? std::string(pid->m_text.c_str()) : std::string();
  }
  DL_Area* State(const std::string& pid) const
  {
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      DisplayObject* o = List()->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && !(o->m_flags & DOF_REGION) && Pid(o) == pid)
        return static_cast<DL_Area*>(o);
    }
    return nullptr;
  }
  std::vector<DL_Area*> RegionAreas() const
  {
    std::vector<DL_Area*> out;
    for (POSITION pos = List()->GetHeadPosition(); pos;) {
      DisplayObject* o = List()->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && (o->m_flags & DOF_REGION))
        out.push_back(static_cast<DL_Area*>(o));
    }
    return out;
  }
  // A curve across the top of the page.
  DL_Curve* Curve()
  {
    const RECT& page = doc->m_pageRect;
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
    const double y = page.top + (page.bottom - page.top) / 10.0;
    v[0] = {double(page.left + (page.right - page.left) / 10), y};
    v[1] = {double(page.left + (page.right - page.left) / 5), y};
    return CreateCurveObject(List(), 0, 1.0, v, 2, nullptr, nullptr, 1);
  }
  // The objects selected alone, the handles laid around them as a click
  // lays them.
  void SelectOnly(std::initializer_list<DisplayObject*> objects)
  {
    List()->DeselectAll(false, false);
    for (DisplayObject* o : objects)
      o->Select(0, true, false);
    DocumentUi().ShowSelectionHandles(doc, false);
    DocumentUi().ShowSelectionHandles(doc, true);
    AfxPumpMessages();
  }
  // The "Regions by Selection" dialog answered with the delete box as given.
  static AfxModalAction BySelection(bool deleteUsed, bool* shown)
  {
    return [deleteUsed, shown](CWnd* d) {
      *shown = true;
      static_cast<CDialog*>(d)->CheckDlgButton(100, deleteUsed ? 1 : 0);
      d->SendMessage(WM_COMMAND, IDOK, 0);
    };
  }
  SelectionHandleState Handles() const { return view->Handles(); }
  static int VertexCount(DisplayObject* o)
  {
    GPOINT* v = nullptr;
    return o->GetVertices(&v);
  }
};

TEST_F(RegionsFromObjects, BySelectionCopiesTheStatesAndWithDeleteTakesThemInOneStep)
{
  DL_Area* ks = State("KS");
  DL_Area* co = State("CO");
  ASSERT_TRUE(ks && co);
  const int ksVertices = VertexCount(ks);
  DL_Curve* road = Curve();
  ASSERT_NE(road, nullptr);
  SelectOnly({ks, co, road});
  ASSERT_EQ(Handles().count, 8);
  const size_t objects = List()->GetCount();

  bool shown = false;
  ChooseFromMenu("Analysis", 1280, {BySelection(true, &shown)});
  ASSERT_TRUE(shown);
  const std::vector<DL_Area*> regions = RegionAreas();
  ASSERT_EQ(regions.size(), 2u) << "one region per selected state; the curve makes none";
  EXPECT_TRUE(std::any_of(regions.begin(), regions.end(),
                          [&](DL_Area* r) { return VertexCount(r) == ksVertices; }));
  EXPECT_EQ(State("KS"), nullptr);
  EXPECT_EQ(State("CO"), nullptr);
  ASSERT_NE(List()->Find(road), nullptr) << "the curve stays, even with the delete box checked";
  EXPECT_TRUE(road->IsSelected());
  // the handles are laid again around what stays selected, as a fresh
  // showing lays them
  const SelectionHandleState after = Handles();
  DocumentUi().ShowSelectionHandles(doc, false);
  DocumentUi().ShowSelectionHandles(doc, true);
  const SelectionHandleState fresh = Handles();
  EXPECT_EQ(after.count, fresh.count);
  EXPECT_TRUE(EqualRect(&after.bounds, &fresh.bounds))
      << "handles " << after.bounds.left << "," << after.bounds.top << " " << after.bounds.right << ","
      << after.bounds.bottom << " where the selection's are " << fresh.bounds.left << "," << fresh.bounds.top << " "
      << fresh.bounds.right << "," << fresh.bounds.bottom;

  EXPECT_NE(UndoMenuText().find("Creation"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_TRUE(RegionAreas().empty());
  EXPECT_NE(State("KS"), nullptr);
  EXPECT_NE(State("CO"), nullptr);
  EXPECT_EQ(List()->GetCount(), objects);
}

TEST_F(RegionsFromObjects, WithAddRegionsOffTheNewRegionsReplaceTheEarlierOnes)
{
  DL_Area* ks = State("KS");
  DL_Area* co = State("CO");
  DL_Area* ne = State("NE");
  ASSERT_TRUE(ks && co && ne);
  doc->m_addRegions = false;
  bool shown = false;
  SelectOnly({ks, co});
  ChooseFromMenu("Analysis", 1280, {BySelection(false, &shown)});
  ASSERT_EQ(RegionAreas().size(), 2u);
  EXPECT_NE(State("KS"), nullptr) << "without the delete box the states stay";
  EXPECT_TRUE(doc->m_addRegions) << "a definition turns Add Regions on";

  doc->m_addRegions = false;
  SelectOnly({ne});
  ChooseFromMenu("Analysis", 1280, {BySelection(false, &shown)});
  EXPECT_EQ(RegionAreas().size(), 1u) << "Add Regions off: the earlier regions go";

  SelectOnly({ks});
  ChooseFromMenu("Analysis", 1280, {BySelection(false, &shown)});
  EXPECT_EQ(RegionAreas().size(), 2u) << "Add Regions on: added to";
}

TEST_F(RegionsFromObjects, BySelectingListsTheVisibleEnclosedObjectsAndMakesThePickedOnes)
{
  ASSERT_NE(State("TX"), nullptr);
  ASSERT_NE(Curve(), nullptr);
  int enclosed = 0;
  for (POSITION pos = List()->GetHeadPosition(); pos;) {
    DisplayObject* o = List()->GetNextObject(pos);
    if (Pid(o) == "TX")
      o->m_flags |= DOF_HIDDEN;  // every part of the state
    enclosed += o->m_kind == DOK_AREA && !o->IsHidden() && !Pid(o).empty();
  }
  ASSERT_GT(enclosed, 40);

  std::vector<std::string> rows;
  ChooseFromMenu("Analysis", 1128, {[&](CWnd* d) {
                   auto* list = static_cast<CListCtrl*>(d->GetDlgItem(100));
                   ASSERT_NE(list, nullptr);
                   for (int i = 0; i < list->GetItemCount(); ++i) {
                     rows.push_back(list->GetItemText(i, 0).GetString());
                     auto* o = reinterpret_cast<DisplayObject*>(list->GetItemData(i));
                     if (Pid(o) == "KS" || Pid(o) == "NE")
                       list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
                   }
                   static_cast<CDialog*>(d)->CheckDlgButton(101, 1);
                   d->SendMessage(WM_COMMAND, IDOK, 0);
                 }});
  EXPECT_EQ(rows.size(), size_t(enclosed)) << "the visible enclosed objects, the curve and the hidden state left out";
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "TX"), rows.end());
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_EQ(RegionAreas().size(), 2u);
  EXPECT_EQ(State("KS"), nullptr);
  EXPECT_EQ(State("NE"), nullptr);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_TRUE(RegionAreas().empty());
  EXPECT_NE(State("KS"), nullptr);
}

}  // namespace

namespace {

// "By Current Selection" wants an enclosed object among the selected ones,
// an unlocked layer that is neither a prism nor a cartogram map, and no
// active inset.
TEST_F(RegionsFromObjects, BySelectionIsEnabledOnlyWithAnEnclosedObjectSelected)
{
  DL_Area* ks = State("KS");
  DL_Curve* road = Curve();
  ASSERT_TRUE(ks && road);
  SelectOnly({road});
  EXPECT_FALSE(Enabled(1280)) << "a curve alone";
  SelectOnly({road, ks});
  EXPECT_TRUE(Enabled(1280));
  const int type = layer->GetMapType();
  for (int mapType : {1086, 1092}) {
    layer->SetMapType(mapType);
    EXPECT_FALSE(Enabled(1280)) << mapType;
    EXPECT_FALSE(Enabled(1128)) << mapType;
  }
  layer->SetMapType(type);
  EXPECT_TRUE(Enabled(1280));
}

}  // namespace

namespace {

// On a prism layer the region commands sent straight to the map window
// (past their disabled menu items) open nothing and make no region.
TEST_F(RegionsFromObjects, OnAPrismLayerTheCommandsSentDirectlyDoNothing)
{
  DL_Area* ks = State("KS");
  ASSERT_NE(ks, nullptr);
  SelectOnly({ks});
  layer->SetMapType(1086);
  for (UINT id : {1280u, 1128u}) {
    bool shown = false;
    AfxQueueModalAction([&](CWnd* d) {
      shown = true;
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, id, 0);
    AfxPumpMessages();
    AfxClearModalActions();
    EXPECT_FALSE(shown) << id;
  }
  layer->SetMapType(1080);
  EXPECT_TRUE(RegionAreas().empty());
}

}  // namespace

namespace {

// Intersect Areas on two states far apart (Maine and California): the
// dialog opens with its caption, OK finds no common part, says so, and
// leaves the states and the undo list as they were.
TEST_F(RegionsFromObjects, IntersectingStatesThatDoNotOverlapSaysSoAndChangesNothing)
{
  DL_Area* me = State("ME");
  DL_Area* ca = State("CA");
  ASSERT_NE(me, nullptr);
  ASSERT_NE(ca, nullptr);
  SelectOnly({me, ca});
  const int count = List()->GetCount();
  const std::string undo = UndoMenuText();
  std::string caption;
  ui.dialogs.clear();
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = static_cast<const char*>(text);
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1104, 0);  // Intersect Areas...
  AfxPumpMessages();
  EXPECT_EQ(caption, "Intersect Areas");
  bool said = false;
  for (const auto& m : ui.dialogs)
    said = said || m.text.find("The areas don't intersect") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(List()->GetCount(), count);
  EXPECT_TRUE(me->IsSelected() && ca->IsSelected());
  EXPECT_EQ(UndoMenuText(), undo) << "no step";
}

}  // namespace
