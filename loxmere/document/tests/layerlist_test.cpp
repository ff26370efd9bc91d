// Layers in their list: naming, order, search, locks and visibility,
// removal with the active and graticule layer following, each undoable;
// objects copied and moved between layers with their labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "afx/Controls.h"
#include "afx/Exceptions.h"
#include "document/LayerUndo.h"
#include "document/tests/doc_test_support.h"
#include "testsupport/InternalError.h"

namespace {

using lxtest::DocFixture;

// Builds a small layer list for each test, runs one list operation on it and checks the order, the
// active and graticule layers and what undo and redo bring back. List order runs from the bottom
// layer at the head to the top layer at the tail, and the expected name lists are written that way
// round. Steps that must be undoable stand between BeginUndo and EndUndo, and undo takes the
// closed transactions back newest first. The copy tests further down build on the same fixture
// with two layers and a few labelled objects.
class LayerListTest : public DocFixture {
 protected:
  // Layers named as given, the first one renamed (the document starts with one).
  void MakeLayers(std::initializer_list<const char*> names)
  {
    // Needs a document that still has its single starting layer. The others are appended without
    // being activated, so a test that depends on a certain active layer sets it itself.
    bool first = true;
    for (const char* name : names) {
      if (first)
        Layers().GetFirstLayer()->SetName(name);
      else
        Layers().AddLayer(name, false);
      first = false;
    }
  }
  // Finds the first match from the bottom, so with two layers of one name it gives the lower one.
  // It is looked up anew on each call; keep the pointer instead if the test has to compare with it
  // after a change.
  PlotLayer* L(const char* name) { return Layers().FindByName(name); }
};

// The existing list must hold at least one name, because its first entry renames the layer the
// document starts with.
struct NameCase {
  std::vector<const char*> existing;
  const char* next;
};

TEST_F(LayerListTest, NewLayerNames)
{
  // The next number is one more than the highest one found after the exact prefix, not the count
  // of layers. "Layer # 12abc" skips the blank and stops at the letter, giving 12 and so 13; a
  // signed "+4" gives 5.
  const NameCase cases[] = {
      {{"Layer #1", "Layer #7", "Layer #"}, "Layer #8"},
      {{"Roads"}, "Layer #1"},
      {{"Layer #1"}, "Layer #2"},
      {{"Layer # 12abc", "Layer #3"}, "Layer #13"},
      {{"Layer #x"}, "Layer #1"},  // no digits counts as 0
      {{"Layer #+4", "layer #9"}, "Layer #5"},  // case counts
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CPlotDoc d;
    // Each case gets its own document, made current for this pass. The scope is declared after the
    // document and so ends before the document is destroyed.
    CurrentDocScope s(&d, nullptr);
    d.m_layers.GetFirstLayer()->SetName(cases[i].existing[0]);
    for (size_t k = 1; k < cases[i].existing.size(); ++k)
      d.m_layers.AddLayer(cases[i].existing[k], false);
    // A null name makes the list choose the next free one itself.
    PlotLayer* added = d.m_layers.AddLayer(nullptr, false);
    EXPECT_STREQ(added->GetName().c_str(), cases[i].next) << "case " << i;
    EXPECT_EQ(d.m_layers.GetLastLayer(), added) << "case " << i;
  }
}

TEST_F(LayerListTest, AddLayerIsUndoableAndActivates)
{
  PlotLayer* first = Layers().GetFirstLayer();
  ASSERT_TRUE(BeginUndo(7361));
  // Activation belongs to the same transaction as the insertion, so one undo has to bring back
  // both the old list and the old active layer.
  PlotLayer* added = Layers().AddLayer("Roads", true);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(Layers().GetActiveLayer(), added);
  EXPECT_TRUE(added->IsVisible());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1", "Roads"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), std::vector<std::string>{"Layer #1"});
  EXPECT_EQ(Layers().GetActiveLayer(), first);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1", "Roads"}));
  EXPECT_EQ(Layers().GetLastLayer(), added);  // the same layer comes back
}

TEST_F(LayerListTest, NewLayerDefaults)
{
  // This layer is in no list, so the name and the other values come from the layer's own
  // constructor.
  PlotLayer layer;
  EXPECT_STREQ(layer.GetName().c_str(), "Layer #1");
  EXPECT_EQ(layer.GetMapType(), MAP_BASE);
  EXPECT_EQ(layer.m_dataColumns[0], 1);
  EXPECT_EQ(layer.m_dataColumns[1], 2);
  EXPECT_EQ(layer.m_dataColumns[2], 3);
  EXPECT_EQ(layer.m_dataColumns[3], 0);
  EXPECT_EQ(layer.m_valueMin, 0.0);
  EXPECT_EQ(layer.m_valueMax, 1e9);
  EXPECT_STREQ(layer.m_dataFileDigest.c_str(), "None");
  EXPECT_TRUE(layer.m_legendProps.IsUnset());
  EXPECT_NE(layer.GetDisplayList(), nullptr);
  EXPECT_EQ(layer.GetDisplayList()->GetOwner(), &layer);
  EXPECT_TRUE(layer.IsVisible());
}

TEST_F(LayerListTest, MapTypeNames)
{
  PlotLayer layer;
  // 1079 and 1095 lie just outside the named range 1080 to 1094 and test both of its ends.
  const std::pair<WORD, const char*> cases[] = {
      {1080, "Base map"}, {1083, "Pie map"}, {1088, "Line graph map"},
      {1094, "Vector map"}, {1079, "Unknown"}, {1095, "Unknown"}};
  for (auto& c : cases) {
    layer.SetMapType(c.first);
    EXPECT_STREQ(layer.GetMapTypeName(), c.second) << c.first;
  }
}

TEST_F(LayerListTest, VisibilityAndLocksAreUndoable)
{
  MakeLayers({"A", "B"});
  PlotLayer* a = L("A");
  // No change: false and nothing recorded.
  ASSERT_TRUE(BeginUndo(7353));
  // A new layer is already visible, so this call asks for the state it has.
  EXPECT_FALSE(a->SetVisible(true, true));
  EXPECT_EQ(GetOpenUndoTransaction()->GetEntryCount(), 0);
  EXPECT_TRUE(a->SetVisible(false, true));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_FALSE(a->IsVisible());
  ASSERT_TRUE(BeginUndo(7369));
  // Although the second argument is false, the lock is recorded in the open transaction: the first
  // undo below takes it off again.
  EXPECT_TRUE(a->SetLocked(true, false));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_TRUE(a->WarnIfLocked());
  // Stops the test here if no dialog was shown, since back() on an empty vector is undefined.
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("The layer must be unlocked for this operation: A"),
            std::string::npos);
  // The lock was the later transaction, so it goes first and the visibility only with the second
  // undo.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(a->IsLocked());
  EXPECT_FALSE(a->WarnIfLocked());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(a->IsVisible());
}

TEST_F(LayerListTest, ShowAndLockSeveralLayers)
{
  MakeLayers({"A", "B", "C"});
  L("A")->SetManagerSelected(true);
  L("C")->SetManagerSelected(true);
  // The second argument limits the call to the marked layers: A and C are hidden and unmarked B
  // stays as it is. The result says whether anything changed.
  EXPECT_TRUE(Layers().ShowLayers(false, true));
  EXPECT_FALSE(L("A")->IsVisible());
  EXPECT_TRUE(L("B")->IsVisible());
  EXPECT_FALSE(L("C")->IsVisible());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(Layers().ShowLayers(false, true));  // nothing changes
  // With false the unmarked layer is toggled too: hidden A and C appear and visible B disappears,
  // which leaves two visible.
  EXPECT_TRUE(Layers().ToggleLayersVisible(false));
  EXPECT_TRUE(L("A")->IsVisible());
  EXPECT_FALSE(L("B")->IsVisible());
  EXPECT_EQ(Layers().CountVisibleLayers(), 2);
  EXPECT_TRUE(Layers().LockLayers(true, true));
  EXPECT_TRUE(L("A")->IsLocked());
  EXPECT_FALSE(L("B")->IsLocked());
  EXPECT_EQ(Layers().CountMarkedLayers(), 2);
  EXPECT_EQ(Layers().FirstMarkedLayer(), L("C"));  // from the top
}

TEST_F(LayerListTest, SearchAndOrder)
{
  // The name A occurs twice on purpose, to show which of the two a search by name returns.
  MakeLayers({"A", "B", "A", "C"});
  PlotLayer* first = Layers().GetFirstLayer();
  EXPECT_EQ(L("A"), first);
  EXPECT_EQ(L("a"), nullptr);
  EXPECT_EQ(Layers().NextLayer(first)->GetName(), CString("B"));
  EXPECT_EQ(Layers().PreviousLayer(first), nullptr);
  EXPECT_EQ(Layers().NextLayer(Layers().GetLastLayer()), nullptr);
  PlotLayer stray;
  // A layer that is not in the list is an error for NextLayer, while ListIndexFromTail answers the
  // same question with -1.
  LX_EXPECT_THROW(Layers().NextLayer(&stray), CUserException);
  EXPECT_EQ(ListIndexFromTail(&Layers(), Layers().GetLastLayer()), 0);
  // Counted from the tail, which is 0, so the head of four layers has index 3.
  EXPECT_EQ(ListIndexFromTail(&Layers(), first), 3);
  EXPECT_EQ(ListIndexFromTail(&Layers(), &stray), -1);
  EXPECT_TRUE(Layers().IsBefore(first, L("B"), true));   // from the top B comes first
  // The result tells whether the second layer comes ahead of the first in the chosen direction.
  // From the bottom the first layer is met before B, hence false.
  EXPECT_FALSE(Layers().IsBefore(first, L("B"), false));
  EXPECT_FALSE(first->IsNotBottomLayer());
  EXPECT_TRUE(L("B")->IsNotBottomLayer());
}

TEST_F(LayerListTest, FindUnlockedByNameWrapsAround)
{
  MakeLayers({"Rivers", "B", "C"});
  // The search starts at C, the last layer, so it can reach Rivers at the head only by wrapping
  // around. The position is passed by address and is left at the layer found.
  POSITION pos = Layers().FindLayer(L("C"));
  PlotLayer* found = Layers().FindUnlockedByName("Rivers", &pos);
  EXPECT_EQ(found, Layers().GetFirstLayer());
  EXPECT_EQ(pos, Layers().GetHeadPosition());
  // The only layer of that name is now locked, so the search must come back empty instead of
  // returning it.
  Layers().GetFirstLayer()->SetLocked(true, false);
  POSITION none = nullptr;
  EXPECT_EQ(Layers().FindUnlockedByName("Rivers", &none), nullptr);
}

TEST_F(LayerListTest, NonPrismLayerSearchStartsAtTheLayerAndWraps)
{
  MakeLayers({"A", "B", "C"});
  // The starting layer itself is a candidate and is returned if it is not a prism map.
  EXPECT_EQ(Layers().FindNonPrismLayerFrom(L("B")), L("B"));
  L("B")->SetMapType(MAP_PRISM);
  L("C")->SetMapType(MAP_PRISM);
  // From B the search passes C, also a prism map, and wraps to A. Once A is one too there is no
  // answer left and the result is null.
  EXPECT_EQ(Layers().FindNonPrismLayerFrom(L("B")), L("A"));
  L("A")->SetMapType(MAP_PRISM);
  EXPECT_EQ(Layers().FindNonPrismLayerFrom(L("B")), nullptr);
}

TEST_F(LayerListTest, MovesAreUndoable)
{
  MakeLayers({"A", "B", "C", "D"});
  ASSERT_TRUE(BeginUndo(7352));
  // B drawn just above D.
  EXPECT_TRUE(Layers().MoveLayerBeforeAuto(L("B"), L("D")));
  ASSERT_TRUE(EndUndo(true));
  // B leaves its place and comes right after D in the list: A B C D becomes A C D B. Later in the
  // list means higher in the drawing.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "D", "B"}));
  ASSERT_TRUE(BeginUndo(7352));
  L("A")->SetManagerSelected(true);
  // A step of 1 moves the marked layer A one place toward the tail, past C.
  EXPECT_TRUE(Layers().MoveMarkedLayers(1));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "A", "D", "B"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "D", "B"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
  // Two transactions were undone, and redo starts with the older one, so only the move of B is
  // repeated.
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "D", "B"}));
}

TEST_F(LayerListTest, MoveLayerStepOfTheLastLayerTowardTheEndChangesNothing)
{
  MakeLayers({"A", "B"});
  POSITION pos = Layers().FindLayer(L("B"));
  // Nothing moved, so the position is still that of B and can be used for the next call.
  EXPECT_FALSE(Layers().MoveLayerStep(L("B"), pos, 1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(Layers().MoveLayerStep(L("B"), pos, -1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(LayerListTest, MoveLayersAfterKeepsTheirOrder)
{
  MakeLayers({"A", "B", "C", "D", "E"});
  L("B")->SetManagerSelected(true);
  L("D")->SetManagerSelected(true);
  // B and D go after E as a group in their old order, and the result is the number of layers
  // moved.
  EXPECT_EQ(Layers().MoveLayersAfter(&Layers(), L("E"), true), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "E", "B", "D"}));
  // A null target puts them at the head of the list. Both layers are still marked after the first
  // move, so nothing is marked again here.
  EXPECT_EQ(Layers().MoveLayersAfter(&Layers(), nullptr, true), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D", "A", "C", "E"}));
}

TEST_F(LayerListTest, RemovingTheActiveLayerActivatesTheNextAndUndoRestores)
{
  MakeLayers({"A", "B", "C"});
  Layers().SetActiveLayer(L("B"));
  ASSERT_TRUE(BeginUndo(7362));
  // The returned layer is the one that takes over as active: the next one toward the top, here C.
  PlotLayer* neighbour = Layers().RemoveLayer(L("B"));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_STREQ(neighbour->GetName().c_str(), "C");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Layers().GetActiveLayer(), L("C"));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Layers().GetActiveLayer(), L("B"));
  // Undo also has to tell the interface that the layers changed and a redraw is due, or the views
  // would go on showing the old state.
  EXPECT_TRUE(docUi.lastFlags.layerChange);
  EXPECT_TRUE(docUi.lastFlags.redraw);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Layers().GetActiveLayer(), L("C"));
}

TEST_F(LayerListTest, RemovingTheLastLayerActivatesThePrevious)
{
  MakeLayers({"A", "B", "C"});
  Layers().SetActiveLayer(L("C"));
  ASSERT_TRUE(BeginUndo(7362));
  // The top layer has no next one, so the layer before it takes over.
  EXPECT_EQ(Layers().RemoveLayer(L("C")), L("B"));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(Layers().GetActiveLayer(), L("B"));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Layers().GetActiveLayer(), L("C"));
}

TEST_F(LayerListTest, GraticuleFollowsRemovalAndSkipsPrismLayers)
{
  MakeLayers({"A", "B", "C"});
  // This bit has to be set for a layer to count as the graticule layer; the reference alone is not
  // enough.
  doc->m_mapFrame.graticule.Flags |= 1;
  Layers().SetGraticuleLayerRef(L("B"));
  Layers().SetActiveLayer(L("B"));
  // C will become the active layer when B goes, and as a prism map it cannot take the graticule.
  // So the two roles that B held must end up on different layers.
  L("C")->SetMapType(MAP_PRISM);
  ASSERT_TRUE(BeginUndo(7362));
  Layers().RemoveLayer(L("B"));
  ASSERT_TRUE(EndUndo(true));
  // The new active layer C is a prism map: the graticule goes to A.
  EXPECT_EQ(Layers().GetActiveLayer(), L("C"));
  EXPECT_EQ(Layers().GetGraticuleLayer(), L("A"));
  EXPECT_TRUE(L("A")->IsGraticuleLayer());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // One undo restores both roles along with the layer.
  EXPECT_EQ(Layers().GetGraticuleLayer(), L("B"));
  EXPECT_EQ(Layers().GetActiveLayer(), L("B"));
}

TEST_F(LayerListTest, IsGraticuleLayerNeedsTheGraticuleShown)
{
  MakeLayers({"A"});
  Layers().SetGraticuleLayerRef(L("A"));
  doc->m_mapFrame.graticule.Flags = 0;
  EXPECT_FALSE(L("A")->IsGraticuleLayer());
  ASSERT_TRUE(BeginUndo(7338));
  // The reference already points to A but the graticule is off. The call switches it on, and the
  // undo below switches it off again.
  L("A")->SetGraticuleLayer(true);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_TRUE(L("A")->IsGraticuleLayer());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(L("A")->IsGraticuleLayer());
}

TEST_F(LayerListTest, RemovingTheOnlyVisibleLayerShowsTheNewActiveOne)
{
  MakeLayers({"A", "B"});
  // With A hidden, removing B would leave nothing visible, so the removal also shows A. That
  // change is part of the same transaction, and undo hides A again.
  L("A")->SetVisible(false, false);
  Layers().SetActiveLayer(L("B"));
  ASSERT_TRUE(BeginUndo(7362));
  Layers().RemoveLayer(L("B"));
  ASSERT_TRUE(EndUndo(true));
  EXPECT_TRUE(L("A")->IsVisible());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(L("A")->IsVisible());
  EXPECT_TRUE(L("B")->IsVisible());
}

TEST_F(LayerListTest, TheOnlyLayerIsNeverRemoved)
{
  PlotLayer* only = Layers().GetFirstLayer();
  doc->m_mapFrame.graticule.Flags |= 1;
  Layers().SetGraticuleLayerRef(only);
  ASSERT_TRUE(BeginUndo(7362));
  EXPECT_EQ(Layers().RemoveLayer(only), nullptr);
  // RemoveLayer answers null for the only layer, while this lower-level function throws. Both must
  // refuse before anything is recorded, which the entry count of 0 confirms.
  LX_EXPECT_THROW(UndoableRemoveLayer(only, nullptr), CUserException);
  EXPECT_EQ(GetOpenUndoTransaction()->GetEntryCount(), 0);
  EndUndo(false);
  // Nothing changed on the way: still there, active and the graticule layer.
  EXPECT_EQ(Layers().GetCount(), 1);
  EXPECT_EQ(Layers().GetActiveLayer(), only);
  EXPECT_EQ(Layers().GetGraticuleLayer(), only);
}

TEST_F(LayerListTest, RemovalWithoutJournalDeletesTheLayer)
{
  MakeLayers({"A", "B"});
  // No transaction is open here. The false means that nothing was recorded, not that the removal
  // failed: B is gone afterwards.
  EXPECT_FALSE(UndoableRemoveLayer(L("B"), nullptr));
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
  EXPECT_EQ(Layers().GetActiveLayer(), L("A"));
}

TEST_F(LayerListTest, DeleteMarkedLayersRefusesToDeleteAll)
{
  MakeLayers({"A", "B"});
  Layers().MarkAllLayers(true);
  EXPECT_EQ(Layers().DeleteMarkedLayers(), nullptr);
  EXPECT_EQ(Layers().GetCount(), 2);
  ASSERT_EQ(docUi.stops.size(), 1u);
  EXPECT_EQ(docUi.stops[0], "The document must contain at least one layer.");
  // In non-interactive mode the deletion is refused just the same but without a message, so the
  // number of messages stays at 1.
  g_nonInteractive = 1;
  EXPECT_EQ(Layers().DeleteMarkedLayers(), nullptr);
  EXPECT_EQ(docUi.stops.size(), 1u);
}

TEST_F(LayerListTest, DeleteMarkedLayersAsksForLayersWithObjects)
{
  MakeLayers({"A", "B", "C"});
  AddSquare(L("B")->GetDisplayList(), 0, 0);
  L("B")->SetManagerSelected(true);
  L("C")->SetManagerSelected(true);
  doc->m_insets.insets.push_back(InsetRecord{});
  // The inset refers to one layer that stays and one that will be deleted, so both the cleaning of
  // its references and their return by undo can be seen.
  doc->m_insets.insets[0].layers = {L("A"), L("C")};
  ui.answer = 2;  // Cancel
  ASSERT_TRUE(BeginUndo(7362));
  // Two layers are marked but only B holds objects, and a single question is asked for both.
  // Cancel keeps them all, including the empty C.
  EXPECT_EQ(Layers().DeleteMarkedLayers(), nullptr);
  EndUndo(false);
  EXPECT_EQ(Layers().GetCount(), 3);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("The layer to be deleted contains objects."), std::string::npos);
  ui.answer = 1;
  // Kept as a pointer because the checks below compare the layer itself with the result and with
  // the inset's reference.
  PlotLayer* a = L("A");
  ASSERT_TRUE(BeginUndo(7362));
  EXPECT_EQ(Layers().DeleteMarkedLayers(), a);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
  EXPECT_EQ(doc->m_insets.insets[0].layers, std::vector<PlotLayer*>{a});
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(doc->m_insets.insets[0].layers.size(), 2u);
  EXPECT_EQ(doc->m_insets.insets[0].layers[1], L("C"));
}

TEST_F(LayerListTest, ManagerRows)
{
  MakeLayers({"A", "B"});
  // A collapsed layer takes one row.
  EXPECT_EQ(Layers().CountManagerRows(), 2);
  L("A")->SetManagerExpanded(true);
  EXPECT_EQ(Layers().CountManagerRows(), 6);  // 1 + 4 without boundary files
  L("A")->AddBoundaryFile("states.bna");
  L("A")->AddBoundaryFile("STATES.BNA");  // the same name without case
  L("A")->AddBoundaryFile("roads.bna");
  EXPECT_EQ(L("A")->m_boundaryFiles.GetSize(), 2);
  EXPECT_EQ(Layers().CountManagerRows(), 7);  // 1 + 2 + 3, and B
  CLayerList::ManagerRow rows[4];
  // Rows are counted from the top layer down: B is row 0, A's own row is 1 with detail 0, and A's
  // first detail line is row 2.
  ASSERT_TRUE(Layers().GetManagerRowItems(0, 3, rows));
  EXPECT_EQ(rows[0].layer, L("B"));
  EXPECT_EQ(rows[1].layer, L("A"));
  EXPECT_EQ(rows[1].detail, 0);
  EXPECT_EQ(rows[2].detail, 1);
  EXPECT_FALSE(Layers().GetManagerRowItems(5, 4, rows));  // only 2 rows left
  // Asking for no rows succeeds, while a negative start throws instead of returning false.
  EXPECT_TRUE(Layers().GetManagerRowItems(3, 0, rows));
  LX_EXPECT_THROW(Layers().GetManagerRowItems(-1, 1, rows), CUserException);
}

TEST_F(LayerListTest, MarkLayerRangeInListOrder)
{
  MakeLayers({"A", "B", "C", "D"});
  // The ends are given from top to bottom on purpose: the range is the same either way round and
  // includes both of them.
  Layers().MarkLayerRange(L("C"), L("A"));
  EXPECT_TRUE(L("A")->IsManagerSelected());
  EXPECT_TRUE(L("B")->IsManagerSelected());
  EXPECT_TRUE(L("C")->IsManagerSelected());
  EXPECT_FALSE(L("D")->IsManagerSelected());
}

TEST_F(LayerListTest, ActiveLayerScope)
{
  MakeLayers({"A", "B"});
  Layers().SetActiveLayer(L("A"));
  {
    ActiveLayerScope scope(&Layers(), L("B"));
    EXPECT_EQ(Layers().GetActiveLayer(), L("B"));
  }
  EXPECT_EQ(Layers().GetActiveLayer(), L("A"));
  // With a null list the scope must do nothing, both when it is made and when it ends.
  ActiveLayerScope none(nullptr, L("B"));  // nothing without a list
}

// --- Objects between layers --------------------------------------------------------

class CopyObjectsTest : public LayerListTest {
 protected:
  void SetUp() override
  {
    LayerListTest::SetUp();
    MakeLayers({"Source", "Target"});
    source = L("Source");
    target = L("Target");
    // CopyOrMoveObjectsToLayerAuto is given only a target, so the source is made the active layer
    // here.
    Layers().SetActiveLayer(source);
    CDisplayList* list = source->GetDisplayList();
    area = AddSquare(list, 0, 0);
    // The source list is now built up in the order area, two labels, other area, four objects in
    // all. Only the first area gets selected, so each label that turns up in a target came along
    // with its owner.
    pid = AddLabel(list, area, DOK_PID, "A1");
    sid = AddLabel(list, area, DOK_SID, "B1");
    other = AddSquare(list, 500, 500);
    Select(area);
  }
  // Borrowed pointers to objects of the document, which the tests compare by identity and do not
  // delete.
  PlotLayer* source = nullptr;
  PlotLayer* target = nullptr;
  DL_Area* area = nullptr;
  DL_Text* pid = nullptr;
  DL_Text* sid = nullptr;
  DL_Area* other = nullptr;
};

TEST_F(CopyObjectsTest, CopyTakesTheLabelsAlong)
{
  ASSERT_TRUE(CopyOrMoveObjectsToLayerAuto(target, false));
  CDisplayList* t = target->GetDisplayList();
  // One area and its two labels; the unselected second area stays out.
  ASSERT_EQ(t->GetCount(), 3);
  POSITION pos = t->GetHeadPosition();
  DisplayObject* copy = t->GetNextObject(pos);
  EXPECT_EQ(copy->m_kind, DOK_AREA);
  EXPECT_FALSE(copy->IsSelected());
  ASSERT_NE(copy->GetPIDLabel(), nullptr);
  EXPECT_STREQ(copy->GetPIDLabel()->m_text.c_str(), "A1");
  // The copied label must belong to the copied area and to the target's list. A link left to the
  // original would tie the two layers together.
  EXPECT_EQ(copy->GetPIDLabel()->m_pOwner, copy);
  EXPECT_EQ(copy->GetPIDLabel()->m_pList, t);
  EXPECT_STREQ(copy->GetSIDLabel()->m_text.c_str(), "B1");
  EXPECT_EQ(source->GetDisplayList()->GetCount(), 4);
  // One transaction: undo takes the copies away.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(t->GetCount(), 0);
  EXPECT_EQ(source->GetDisplayList()->GetCount(), 4);
}

TEST_F(CopyObjectsTest, MoveTakesTheObjectWithItsLabelsAndUndoPutsThemBack)
{
  ASSERT_TRUE(CopyOrMoveObjectsToLayerAuto(target, true));
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 3);
  ASSERT_EQ(source->GetDisplayList()->GetCount(), 1);
  EXPECT_EQ(source->GetDisplayList()->GetObjectAt(source->GetDisplayList()->GetHeadPosition()),
            other);
  ASSERT_TRUE(UndoLastTransaction());
  CDisplayList* s = source->GetDisplayList();
  ASSERT_EQ(s->GetCount(), 4);
  POSITION pos = s->GetHeadPosition();
  // Undo brings back the very same objects, not new ones, at their old places in the list and with
  // the links between area and labels intact.
  EXPECT_EQ(s->GetNextObject(pos), area);
  EXPECT_EQ(s->GetNextObject(pos), pid);
  EXPECT_EQ(s->GetNextObject(pos), sid);
  EXPECT_EQ(s->GetNextObject(pos), other);
  EXPECT_EQ(area->GetPIDLabel(), pid);
  EXPECT_EQ(pid->m_pOwner, area);
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 0);
}

TEST_F(CopyObjectsTest, NewLayerGetsTheNextNameAtTheTopWithoutActivation)
{
  ASSERT_TRUE(CopyOrMoveObjectsToLayerAuto(nullptr, false));
  PlotLayer* top = Layers().GetLastLayer();
  // Source and Target carry no layer number, so the highest found is 0 and the new layer becomes
  // number 1.
  EXPECT_STREQ(top->GetName().c_str(), "Layer #1");
  EXPECT_EQ(top->GetDisplayList()->GetCount(), 3);
  EXPECT_EQ(Layers().GetActiveLayer(), source);
  // Making the layer and filling it are one transaction, so a single undo removes both.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Layers().GetCount(), 2);
}

TEST_F(CopyObjectsTest, LockedTargetChangesNothing)
{
  target->SetLocked(true, false);
  EXPECT_FALSE(CopyOrMoveObjectsToLayerAuto(target, true));
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(source->GetDisplayList()->GetCount(), 4);
  // The refusal comes without leaving any undo list on the document.
  EXPECT_EQ(doc->m_pUndoList, nullptr);
}

TEST_F(CopyObjectsTest, NothingSelectedCopiesNothing)
{
  area->m_flags &= static_cast<BYTE>(~DOF_SELECTED);
  // The flag was cleared directly on the object, so the list has to be told that what it knows
  // about the selection is out of date.
  area->MarkSelectionStale();
  // An empty selection counts as success, not as a failed copy.
  EXPECT_TRUE(source->CopySelectionTo(target));
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(LayerListTest, LayerComboListsFromTheTop)
{
  MakeLayers({"A", "B", "C", "D"});
  L("B")->SetLocked(true, false);
  L("C")->SetMapType(MAP_CARTOGRAM);
  Layers().SetActiveLayer(L("A"));
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, "Layers", WS_OVERLAPPED, RECT{0, 0, 200, 200}, nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 200}, &parent, 1));
  // With the first two flags false, locked B and the cartogram C are left out; the third adds the
  // entry for a new layer at the top. That leaves three rows: the new layer, D and A.
  Layers().FillLayerCombo(&combo, false, false, true);
  ASSERT_EQ(combo.GetCount(), 3);
  CString text;
  combo.GetLBText(0, text);
  EXPECT_STREQ(text.c_str(), "[New Layer]");
  // Item data 0 tells this entry from the others, whose data is the pointer to their layer.
  EXPECT_EQ(combo.GetItemData(0), 0u);
  combo.GetLBText(1, text);
  EXPECT_STREQ(text.c_str(), "D");
  EXPECT_EQ(combo.GetItemDataPtr(2), L("A"));
  EXPECT_EQ(combo.GetCurSel(), 2);  // the active layer
  Layers().FillLayerCombo(&combo, true, true, false);
  // Filling starts from an empty box: four layers give four rows, not seven.
  EXPECT_EQ(combo.GetCount(), 4);
  EXPECT_EQ(combo.GetItemDataPtr(0), L("D"));
  EXPECT_EQ(combo.GetCurSel(), 3);
  Layers().SetActiveLayer(L("B"));
  Layers().FillLayerCombo(&combo, false, true, false);
  // B is locked and not listed, so the selection falls back to the first row.
  EXPECT_EQ(combo.GetCurSel(), 0);  // the active layer is not offered
}

// An object whose copy fails as an exhausted heap does.
class UncopyableText : public DL_Text {
 public:
  UncopyableText() : DL_Text(DOK_TEXT) {}
  // The throw does not return, so no result is needed. It comes from inside the copying, after the
  // target layer has been chosen or made.
  DisplayObject* Clone(CDisplayList*) override { AfxThrowMemoryException(); }
};

TEST_F(CopyObjectsTest, AFailedCopyLeavesNoLayerAndNoObjectBehind)
{
  auto* bad = new UncopyableText;
  bad->m_bounds = RECT{0, 0, 5, 5};
  source->GetDisplayList()->AddObject(bad);
  Select(bad);
  ASSERT_EQ(Layers().GetCount(), 2);
  // The exception must not reach the caller: the function reports it and returns false.
  EXPECT_FALSE(CopyOrMoveObjectsToLayerAuto(nullptr, false));
  // The layer made for the copy is gone again, the source is as it was,
  // the failure was reported and nothing is on the journal.
  EXPECT_EQ(Layers().GetCount(), 2);
  // The four objects from SetUp and the one added here.
  EXPECT_EQ(source->GetDisplayList()->GetCount(), 5);
  EXPECT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  // Into an existing target: the copies made before the failure go again.
  EXPECT_FALSE(CopyOrMoveObjectsToLayerAuto(target, true));
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(source->GetDisplayList()->GetCount(), 5);
}

}  // namespace

namespace {

TEST_F(LayerListTest, CopiedLayerTakesTheSettingsButNotTheObjects)
{
  // Static so that the lambda below can count without a capture, and set to 0 on each run because
  // a static keeps its value when the test is repeated.
  static int refs = 0;
  refs = 0;
  GetPlotLayerServices().addWorksheetRef = [](LXWksDoc*) { ++refs; };
  PlotLayer* src = Layers().GetFirstLayer();
  src->SetName("Counties");
  src->SetMapType(MAP_HATCH);
  src->m_valueMin = 5;
  src->m_valueMax = 50;
  src->m_dataColumns[3] = 9;
  src->m_idColumn = 4;
  src->m_linkWords[2] = 77;
  std::strcpy(src->m_dataPath, "/data/c.xls");
  src->AddBoundaryFile("c.bna");
  src->m_legendProps.title = "Legend of Counties";
  // Not a real worksheet, only a recognisable pointer value to compare. It must never be followed,
  // and both layers are cleared of it before they are destroyed.
  src->m_pWorksheet = reinterpret_cast<LXWksDoc*>(0x10);
  src->m_hLookupTable = std::malloc(16);
  // All 16 bytes are filled so that the check of the last one, index 15, shows that the whole
  // block was copied.
  std::memset(src->m_hLookupTable, 3, 16);
  src->GetDisplayList()->m_showKinds = 0x5;
  AddSquare(src->GetDisplayList(), 0, 0);
  CPlotDoc other;
  PlotLayer copy(*src, &other.m_layers);
  EXPECT_EQ(copy.GetOwnerList(), &other.m_layers);
  EXPECT_STREQ(copy.GetName().c_str(), "Counties");
  EXPECT_EQ(copy.GetMapType(), MAP_HATCH);
  EXPECT_EQ(copy.m_valueMax, 50);
  EXPECT_EQ(copy.m_dataColumns[3], 9);
  EXPECT_EQ(copy.m_idColumn, 4);
  EXPECT_EQ(copy.m_linkWords[2], 77);
  EXPECT_STREQ(copy.m_dataPath, "/data/c.xls");
  EXPECT_EQ(copy.m_boundaryFiles.GetSize(), 1);
  EXPECT_STREQ(copy.m_legendProps.title.c_str(), "Legend of Counties");
  EXPECT_EQ(copy.GetLinkedWorksheet(), src->GetLinkedWorksheet());
  EXPECT_EQ(refs, 1);  // the shared worksheet gets one more reference
  ASSERT_NE(copy.m_hLookupTable, nullptr);
  // The table is a block of its own, unlike the worksheet, which both layers share.
  EXPECT_NE(copy.m_hLookupTable, src->m_hLookupTable);
  EXPECT_EQ(static_cast<unsigned char*>(copy.m_hLookupTable)[15], 3);
  EXPECT_EQ(copy.GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(copy.GetDisplayList()->m_showKinds, 0x5u);
  EXPECT_EQ(copy.GetAuxWorksheet(), nullptr);
  EXPECT_EQ(copy.m_pLegend, nullptr);
  copy.m_pWorksheet = nullptr;
  // The copy was given the other document's list as its owner but was not added to that list here.
  copy.SetOwnerList(nullptr);
  src->m_pWorksheet = nullptr;
  // The services are global, so the counting function must be taken out again before other tests
  // run.
  GetPlotLayerServices() = PlotLayerServices{};
}

TEST_F(LayerListTest, SaveAndLoadFailuresNameTheFile)
{
  // This exception has no file name yet, so the reporter fills in the path it was given. The
  // second one brings its own name, which must not be overwritten.
  CArchiveException e(CArchiveException::badIndex, nullptr);
  doc->ReportSaveLoadException("/maps/broken.vkm", &e, false, 0);
  EXPECT_STREQ(e.m_strFileName.c_str(), "/maps/broken.vkm");
  CFileException f(CFileException::endOfFile, -1, "/other.vkm");
  doc->ReportSaveLoadException("/maps/broken.vkm", &f, false, 0);
  EXPECT_STREQ(f.m_strFileName.c_str(), "/other.vkm");
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

}  // namespace
