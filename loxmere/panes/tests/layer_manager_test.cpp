// The Layer Manager's commands on a real document: enable rules, the undo
// step of each command (and Undo restoring order, active layer and
// graticule layer exactly), Lock All outside the journal, and the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "mapview/LayersDlg.h"
#include "panes/tests/panes_test_support.h"
#include "testmain/TestInput.h"

namespace {

using panetest::PaneFixture;
using panetest::UndoText;

// Gives the pane a document with three layers, A, B and C in list order. A test marks layers with
// Mark, runs a command by its id, and compares Names or a Snapshot before and after
// UndoLastTransaction.
class LayerManagerTest : public PaneFixture {
 protected:
  void SetUp() override
  {
    PaneFixture::SetUp();
    MakeThreeLayers();
  }
  // Replaces the marks instead of adding to them, so each call starts from a known state. The
  // first layer given also gets the tree's focus on its own row, detail 0.
  void Mark(std::initializer_list<PlotLayer*> marked)
  {
    Layers().MarkAllLayers(false);
    for (PlotLayer* l : marked)
      l->SetManagerSelected(true);
    // An empty list has no first element to read, so the focus then stays where it was.
    if (marked.size() > 0)
      layers.Tree().SetFocusItem({*marked.begin(), 0});
  }
  // What an undo has to bring back. The active and graticule layers are compared by address, so an
  // undo that made a new object for one of them would count as a difference. Marks are not
  // included, so a command may change them.
  struct State {
    std::vector<std::string> names;
    PlotLayer* active;
    PlotLayer* graticule;
    std::vector<bool> visible, locked;
    bool operator==(const State& o) const
    {
      return names == o.names && active == o.active && graticule == o.graticule && visible == o.visible &&
             locked == o.locked;
    }
  };
  // Walks the list from its head, so visible[0] and locked[0] belong to the bottom layer, as the
  // first entry of Names does. GetNextLayer moves pos on, and a null pos ends the loop.
  State Snapshot()
  {
    State s{Names(), Layers().GetActiveLayer(), Layers().GetGraticuleLayer(), {}, {}};
    for (POSITION pos = Layers().GetHeadPosition(); pos;) {
      PlotLayer* l = Layers().GetNextLayer(pos);
      s.visible.push_back(l->IsVisible());
      s.locked.push_back(l->IsLocked());
    }
    return s;
  }
};

TEST_F(LayerManagerTest, EnableRules)
{
  struct Case {
    const char* what;
    std::vector<PlotLayer*> marked;
    UINT id;
    bool enabled;
  };
  // list order A B C: C is the last layer (top of the tree), A the first
  const std::vector<Case> cases = {
      {"top alone forward", {nullptr}, ID_LAYER_MOVE_FORWARD, false},
      {"top alone to front", {nullptr}, ID_LAYER_MOVE_TO_FRONT, false},
      {"top alone backward", {nullptr}, ID_LAYER_MOVE_BACKWARD, true},
      {"two with the top forward", {nullptr, nullptr}, ID_LAYER_MOVE_FORWARD, true},
      {"two with the top to front", {nullptr, nullptr}, ID_LAYER_MOVE_TO_FRONT, true},
      {"bottom alone backward", {}, ID_LAYER_MOVE_BACKWARD, false},
      {"bottom alone to back", {}, ID_LAYER_MOVE_TO_BACK, false},
      {"none marked activate", {}, ID_LAYER_ACTIVATE, false},
  };
  for (const Case& k : cases) {
    // The beginning of the text chooses the marks. rfind with position 0 matches only at the
    // start, so "two with the top forward" marks C and B, while "none marked activate" matches no
    // beginning and marks nothing. A new row needs one of these beginnings to get a mark.
    std::string what = k.what;
    if (what.rfind("top alone", 0) == 0)
      Mark({c});
    else if (what.rfind("two", 0) == 0)
      Mark({c, b});
    else if (what.rfind("bottom alone", 0) == 0)
      Mark({a});
    else
      Mark({});
    EXPECT_EQ(layers.IsCommandEnabled(k.id), k.enabled) << k.what;
  }
  // B is neither the first nor the last layer, and nothing has given it a graticule, boundary
  // files or linked data yet, so the three commands that remove such things are disabled.
  Mark({b});
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_ACTIVATE));
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_RENAME));
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_ASSIGN_GRATICULE));
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_CLEAR_GRATICULE));
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_CLEAR_BOUNDARY_FILES));
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_UNLINK_DATA));
  // A second mark turns Rename off, as it works on one layer, but leaves Delete on.
  Mark({b, c});
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_RENAME));
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_DELETE));
  // a prism map layer cannot carry the graticule
  Mark({b});
  b->SetMapType(MAP_PRISM);
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_ASSIGN_GRATICULE));
  // B must be able to carry the graticule again before the command below assigns it.
  b->SetMapType(MAP_BASE);
  // nor can a second layer while one draws it
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_ASSIGN_GRATICULE));
  ASSERT_TRUE(b->IsGraticuleLayer());
  Mark({c});
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_ASSIGN_GRATICULE));
  // C is marked while B has the graticule, so clearing does not depend on marking the layer that
  // draws it.
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_CLEAR_GRATICULE));
  // The file goes to A while C is still the marked layer, and that is enough to enable the
  // command.
  a->AddBoundaryFile("/maps/a.shp");
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_CLEAR_BOUNDARY_FILES));
  // without a list nothing is enabled
  layers.DetachDocument(doc.get());
  // New is otherwise enabled even with no layer marked, so this shows that the absent list
  // disables it and not the marks.
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_NEW));
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_SELECT_ALL));
}

TEST_F(LayerManagerTest, LockAllIsNoUndoStepButLockIs)
{
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_LOCK_ALL));
  EXPECT_TRUE(a->IsLocked() && b->IsLocked() && c->IsLocked());
  // The result is left unchecked because it does not matter whether an earlier step was there to
  // undo. What counts is that the three locks survive the call.
  UndoLastTransaction();
  EXPECT_TRUE(a->IsLocked() && b->IsLocked() && c->IsLocked());
  // B has to start unlocked, or the Lock command below would change nothing that an undo could
  // take back.
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_UNLOCK_ALL));
  Mark({b});
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_LOCK));
  EXPECT_TRUE(b->IsLocked());
  EXPECT_NE(UndoText().find("Lock State"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(b->IsLocked());
}

TEST_F(LayerManagerTest, EveryCommandWithAnUndoNameIsOneStepThatUndoRestores)
{
  struct Case {
    UINT id;
    const char* undoName;
    std::vector<PlotLayer*> marked;
  };
  // Every row starts from the same A, B, C because the loop undoes each command. The rows after
  // Delete mark B through the same pointer, so they also rely on the undo putting back the same
  // layer object.
  const std::vector<Case> cases = {
      {ID_LAYER_NEW, "Create Layer", {}},
      {ID_LAYER_DELETE, "Delete Layer", {nullptr}},
      {ID_LAYER_LOCK, "Lock State", {nullptr}},
      {ID_LAYER_HIDE, "Visibility", {nullptr}},
      {ID_LAYER_HIDE_ALL, "Visibility", {}},
      {ID_LAYER_ASSIGN_GRATICULE, "Graticule", {nullptr}},
      {ID_LAYER_MOVE_FORWARD, "Order Change", {nullptr}},
      {ID_LAYER_MOVE_BACKWARD, "Order Change", {nullptr}},
      {ID_LAYER_MOVE_TO_FRONT, "Order Change", {nullptr}},
      {ID_LAYER_MOVE_TO_BACK, "Order Change", {nullptr}},
      {ID_LAYER_ACTIVATE, "Active Layer", {nullptr}},
  };
  for (const Case& k : cases) {
    // The case's list only tells whether to mark: empty means no layer, anything else means B. The
    // null entry is never handed to Mark, which would call through it. B is in the middle, so all
    // four moves change the order: forward gives A, C, B and backward gives B, A, C.
    Mark(k.marked.empty() ? std::initializer_list<PlotLayer*>{} : std::initializer_list<PlotLayer*>{b});
    const State before = Snapshot();
    ASSERT_TRUE(layers.RunCommand(k.id));
    EXPECT_NE(UndoText().find(k.undoName), std::string::npos) << k.id << " " << UndoText();
    // Without a visible change the comparison after the undo would pass even if the command had
    // done nothing.
    EXPECT_FALSE(Snapshot() == before) << k.id;
    ASSERT_TRUE(UndoLastTransaction()) << k.id;
    EXPECT_TRUE(Snapshot() == before) << k.id;
  }
  // with the graticule on B, Clear Graticule is one step too
  Mark({b});
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_ASSIGN_GRATICULE));
  // Taken after the assignment, since a single undo of Clear Graticule must come back to this
  // state and not to the one before it.
  const State withGraticule = Snapshot();
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_CLEAR_GRATICULE));
  EXPECT_FALSE(b->IsGraticuleLayer());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Snapshot() == withGraticule);
  EXPECT_TRUE(b->IsGraticuleLayer());
}

TEST_F(LayerManagerTest, MoveCommandsKeepTheInsetsInStep)
{
  InsetRecord inset;
  inset.name = "Alaska";
  // The inset refers to its layers by pointer, so a deletion has to take the reference out as well
  // as the layer.
  inset.layers = {a, b};
  doc->m_insets.insets.push_back(inset);
  Mark({a});
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_DELETE));
  // the deleted layer's reference is gone from the inset
  ASSERT_EQ(doc->m_insets.insets[0].layers.size(), 1u);
  EXPECT_EQ(doc->m_insets.insets[0].layers[0], b);
  // Brings A back, so the move below works on three layers again.
  ASSERT_TRUE(UndoLastTransaction());
  Mark({b});
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_MOVE_TO_FRONT));
  // The end of the list is the top of the drawing order, so moving B to the front makes it the
  // last name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // The inset itself stays through the deletion, the move and both undos.
  ASSERT_EQ(doc->m_insets.insets.size(), 1u);
}

TEST_F(LayerManagerTest, ClearBoundaryFilesIsOneStep)
{
  a->AddBoundaryFile("/maps/a.shp");
  a->AddBoundaryFile("/maps/b.shp");
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_CLEAR_BOUNDARY_FILES));
  EXPECT_EQ(a->m_boundaryFiles.GetSize(), 0);
  EXPECT_NE(UndoText().find("Clear"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  // One undo returns both files. With a step for each file the count would be 1 here.
  EXPECT_EQ(a->m_boundaryFiles.GetSize(), 2);
}

TEST_F(LayerManagerTest, TitleFollowsTheActiveLayer)
{
  a->SetName("Roads");
  // The rename above goes straight to the layer, so the title is asked to catch up. The Activate
  // command below needs no such call.
  layers.SetTitle(false);
  EXPECT_EQ(std::string(layers.GetTitle().GetString()), "Layer Manager - Roads");
  Mark({c});
  ASSERT_TRUE(layers.RunCommand(ID_LAYER_ACTIVATE));
  EXPECT_EQ(std::string(layers.GetTitle().GetString()), "Layer Manager - C");
  layers.DetachDocument(doc.get());
  EXPECT_EQ(std::string(layers.GetTitle().GetString()), "Layer Manager");
}

TEST_F(LayerManagerTest, ToolBarButtonsFollowTheEnableRules)
{
  Mark({c});
  // Mark changes the layers directly, so the buttons are brought up to date before they are read.
  layers.UpdateButtons();
  EXPECT_FALSE(layers.ToolBar().IsButtonEnabled(ID_LAYER_MOVE_FORWARD));
  EXPECT_TRUE(layers.ToolBar().IsButtonEnabled(ID_LAYER_MOVE_BACKWARD));
  Mark({});
  layers.UpdateButtons();
  EXPECT_FALSE(layers.ToolBar().IsButtonEnabled(ID_LAYER_DELETE));
  EXPECT_TRUE(layers.ToolBar().IsButtonEnabled(ID_LAYER_NEW));
}

TEST_F(LayerManagerTest, AButtonClickRunsItsCommandAndADisabledOneDoesNothing)
{
  CPaneButtonBar& bar = layers.ToolBar();
  ASSERT_EQ(bar.GetButtonCount(), 10);
  for (int i = 0; i < bar.GetButtonCount(); ++i)
    EXPECT_TRUE(bar.HasImage(bar.GetButtonCommand(i))) << bar.GetButtonCommand(i);
  // Gives the middle of a button from its rectangle in the bar: edges at 24 and 48 give x = 36.
  auto centre = [&](UINT id) {
    const RECT r = bar.GetButtonRect(id);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  Mark({c});
  layers.UpdateButtons();
  // The click below only proves something if the button really is disabled: C is already on top,
  // so it has nowhere to go forward.
  ASSERT_FALSE(bar.IsButtonEnabled(ID_LAYER_MOVE_FORWARD));
  lxtest::Click(&bar, centre(ID_LAYER_MOVE_FORWARD));
  AfxPumpMessages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // C goes one place down from the top, which swaps it with B in the list.
  lxtest::Click(&bar, centre(ID_LAYER_MOVE_BACKWARD));
  AfxPumpMessages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_NE(UndoText().find("Order Change"), std::string::npos);
  // the buttons follow the marks at once
  EXPECT_TRUE(bar.IsButtonEnabled(ID_LAYER_MOVE_FORWARD));
}

// Command 1099 sent to the pane opens the "Layers" dialog (534) over the
// attached document; what it applies is one "Change layers" step, and the
// tree shows it.
TEST_F(LayerManagerTest, LayerPropertiesOpenTheLayersDialogInOneStep)
{
  EXPECT_TRUE(layers.IsCommandEnabled(ID_LAYER_PROPERTIES));
  // Drops the steps left by the setup, so that the second undo further down can fail and prove
  // that the dialog made just one.
  ClearDocumentUndo(doc.get());
  std::string caption, topRow;
  UINT dialogTemplate = 0;
  // The action is queued before the command is sent because a modal dialog keeps SendMessage from
  // returning until it closes. The action reads the dialog, renames its first row and presses OK
  // to end it.
  AfxQueueModalAction([&](CWnd* w) {
    auto* dialog = dynamic_cast<CLayersDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    dialogTemplate = dialog->m_nIDTemplate;
    CString text;
    w->GetWindowText(text);
    caption = text.GetString();
    auto* list = static_cast<CListCtrl*>(w->GetDlgItem(100));
    topRow = list->GetItemText(0, 0).GetString();
    dialog->RenameRow(0, "Top");
    list->SetItemText(0, 0, "Top");
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  layers.SendMessage(WM_COMMAND, ID_LAYER_PROPERTIES, 0);
  AfxPumpMessages();
  EXPECT_EQ(dialogTemplate, 534u);
  EXPECT_EQ(caption, "Layers");
  EXPECT_EQ(topRow, "C");  // the top layer first
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Top"}));
  EXPECT_EQ(RowTexts().front(), "Top");
  EXPECT_NE(UndoText().find("Change layers"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(UndoLastTransaction());  // one step
  // without a document the command does nothing
  layers.DetachDocument(doc.get());
  EXPECT_FALSE(layers.IsCommandEnabled(ID_LAYER_PROPERTIES));
  // The action queued above has been used up, so nothing is left over for the second command.
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  layers.SendMessage(WM_COMMAND, ID_LAYER_PROPERTIES, 0);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

}  // namespace
