// The layers of a map in the program's real windows, off screen: the Layer
// Manager's New button names the new layer after the largest "Layer #"
// number, closes an open "Data Records in Specified Zone" window and is
// named in the status bar; its Delete button refuses to take every layer away and asks
// before a layer with objects goes; Edit > Move to Another Layer... with
// "[New Layer]" puts the selection in a new layer on top while the active
// layer stays, and a locked layer is not offered as the target; a legend
// copied into a base map is left behind with its message; Lock All is no
// undo step while Lock on the marked layer is one; the top layer marked alone
// cannot move forward, marked with another it can; the pane's title names the
// active layer, and only "Layer Manager" once no map is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Legend.h"
#include "objects/DisplayList.h"
#include "mapview/StatusBar.h"
#include "panes/LayerManagerBar.h"
#include "program_fixture.h"
#include "shell/DialogHelpers.h"
#include "testmain/TestInput.h"
#include "tools/SelectionDialogs.h"

namespace {

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT type)
{
  g_boxes.push_back(text);
  return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

class LayerListRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    pane = CLayerManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetAttachedDocument(), doc);
    g_boxes.clear();
    oldHook = AfxSetMessageBoxHook(&RecordBox);
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    AfxClearModalActions();
    ProgramFixture::TearDown();
  }
  // Three squares in a layer.
  void AddSquares(PlotLayer* layer)
  {
    CurrentDocScope scope(doc, view);
    for (int i = 0; i < 3; ++i)
      ASSERT_NE(CreateAreaObject(layer->GetDisplayList(), 0, 0, 0.0, lxtest::SquareBlock(1000 + 300 * i, 1000, 200), 4, nullptr, 1,
                                 nullptr, nullptr, 1),
                nullptr);
  }
  // A click in the middle of a button of the pane's "Layer Settings" bar.
  void ClickButton(UINT id)
  {
    CPaneButtonBar& bar = pane->ToolBar();
    pane->UpdateButtons();
    ASSERT_TRUE(bar.IsButtonEnabled(id)) << id;
    const RECT r = bar.GetButtonRect(id);
    lxtest::Click(&bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AfxPumpMessages();
  }
  // A click on the tree's row of the layer (it alone is marked).
  void ClickRow(PlotLayer* layer)
  {
    CLayerTreeCtrl& tree = pane->Tree();
    const int row = tree.RowOfItem({layer, 0}) - tree.GetFirstRow();
    ASSERT_GE(row, 0);
    const int h = tree.GetRowHeight();
    lxtest::Click(&tree, POINT{tree.GetCharWidth() * 12, row * h + h / 2});
    AfxPumpMessages();
    ASSERT_TRUE(layer->IsManagerSelected());
    ASSERT_EQ(doc->GetLayerList().CountMarkedLayers(), 1);
  }
  // The names of the tree's rows, the top layer first.
  std::vector<std::string> TreeNames()
  {
    std::vector<std::string> out;
    CLayerTreeCtrl& tree = pane->Tree();
    for (int r = 0; r < tree.GetRowCount(); ++r) {
      LayerTreeItem item;
      if (tree.GetRowItem(r, &item) && item.detail == 0)
        out.emplace_back(item.layer->GetName().GetString());
    }
    return out;
  }

  CLayerManagerBar* pane = nullptr;
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(LayerListRoad, NewLayerTakesTheNumberAfterTheLargestOneAndUndoTakesItAway)
{
  CLayerList& list = doc->GetLayerList();
  {
    CurrentDocScope scope(doc, view);
    list.GetFirstLayer()->SetName("Layer #1");
    list.AddLayer("Layer #7", false);
    list.AddLayer("Layer #", false);
  }
  PlotLayer* const active = list.GetFirstLayer();
  ClickButton(ID_LAYER_NEW);
  ASSERT_EQ(list.GetCount(), 4);
  PlotLayer* made = list.GetLastLayer();
  EXPECT_STREQ(made->GetName().GetString(), "Layer #8");
  EXPECT_EQ(list.GetActiveLayer(), made);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Layer #8", "Layer #", "Layer #7", "Layer #1"}));
  EXPECT_STREQ(pane->GetTitle().GetString(), "Layer Manager - Layer #8");
  EXPECT_NE(UndoMenuText().find("Create Layer"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Layer #", "Layer #7", "Layer #1"}));
  EXPECT_EQ(list.GetActiveLayer(), active);
  // a map whose only layer is named otherwise starts again at 1
  {
    CurrentDocScope scope(doc, view);
    list.GetFirstLayer()->SetName("Roads");
    for (PlotLayer* l : {list.NextLayer(list.GetFirstLayer()), list.GetLastLayer()})
      list.RemoveLayer(l);
  }
  ASSERT_EQ(list.GetCount(), 1);
  ClickButton(ID_LAYER_NEW);
  EXPECT_STREQ(list.GetLastLayer()->GetName().GetString(), "Layer #1");
}

TEST_F(LayerListRoad, ANewLayerIsNamedInTheStatusBarAndClosesTheZoneRecordsWindow)
{
  CLayerList& list = doc->GetLayerList();
  list.GetFirstLayer()->SetName("States");
  CMapStatusBar& bar = frame->StatusBar();
  // an open "Data Records in Specified Zone" window
  CDialog zone(510);
  ASSERT_TRUE(zone.Create(510));
  g_zoneRecordsDlg = &zone;
  ClickButton(ID_LAYER_NEW);
  const bool closed = zone.GetSafeHwnd() == nullptr;
  if (g_zoneRecordsDlg == &zone)
    g_zoneRecordsDlg = nullptr;
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(closed);
  EXPECT_EQ(list.GetActiveLayer(), list.GetLastLayer());
  // the status bar names the new active layer
  EXPECT_STREQ(static_cast<const char*>(bar.GetPaneText(3)), "Layer #1");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list.GetCount(), 1);
  // Undo takes it away: the status bar names the active layer again
  EXPECT_STREQ(static_cast<const char*>(bar.GetPaneText(3)), "States");
}

TEST_F(LayerListRoad, DeleteRefusesToTakeEveryLayerAndAsksBeforeALayerWithObjects)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* states = list.GetFirstLayer();
  states->SetName("States");
  AddSquares(states);
  ClickButton(ID_LAYER_NEW);
  PlotLayer* empty = list.GetLastLayer();
  ASSERT_EQ(list.GetCount(), 2);
  // every layer marked (the context menu's Select All): nothing goes
  frame->SendMessage(WM_COMMAND, ID_LAYER_SELECT_ALL, 0);
  AfxPumpMessages();
  ASSERT_EQ(list.CountMarkedLayers(), 2);
  ClickButton(ID_LAYER_DELETE);
  EXPECT_EQ(list.GetCount(), 2);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "The document must contain at least one layer.");
  EXPECT_TRUE(ui.dialogs.empty());
  // the layer with the squares: the question first, Cancel keeps it
  ClickRow(states);
  ui.answer = 2;
  ClickButton(ID_LAYER_DELETE);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text,
            "The layer to be deleted contains objects.  They will be lost when you delete the layer.");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Contains(states));
  // OK: it goes, its neighbour is the active layer; Undo brings it back
  // with its squares
  ui.answer = 1;
  ui.dialogs.clear();
  ClickButton(ID_LAYER_DELETE);
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(list.Contains(states));
  EXPECT_EQ(list.GetActiveLayer(), empty);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Layer #1"}));
  EXPECT_NE(UndoMenuText().find("Delete Layer"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Contains(states));
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 3);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Layer #1", "States"}));
  // an empty layer goes without a question
  ui.dialogs.clear();
  ClickRow(empty);
  ClickButton(ID_LAYER_DELETE);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(list.GetCount(), 1);
}

// The "Move to Layer" dialog: the texts it offers kept, the row of the
// layer (null "[New Layer]") chosen and OK; Cancel when it is not offered.
AfxModalAction ChooseTarget(PlotLayer* target, std::vector<std::string>* offered)
{
  return [target, offered](CWnd* w) {
    auto* d = dynamic_cast<CMoveToLayerDlg*>(w);
    ASSERT_NE(d, nullptr);
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
    int row = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      offered->emplace_back(text.GetString());
      if (combo->GetItemDataPtr(i) == target)
        row = i;
    }
    if (row < 0) {
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    combo->SetCurSel(row);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

TEST_F(LayerListRoad, MoveToANewLayerKeepsTheActiveLayerAndALockedLayerIsNoTarget)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* states = list.GetFirstLayer();
  states->SetName("States");
  AddSquares(states);
  {
    CurrentDocScope scope(doc, view);
    list.AddLayer("Layer #4", false);
    list.SetActiveLayer(states);
  }
  ChooseFromMenu("Edit", 1013);  // Select All
  ASSERT_EQ(states->GetDisplayList()->GetSelectedCount(), 3);
  std::vector<std::string> offered;
  ChooseFromMenu("Edit", 1012, {ChooseTarget(nullptr, &offered)});
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0], "[New Layer]");
  ASSERT_EQ(list.GetCount(), 3);
  PlotLayer* made = list.GetLastLayer();
  EXPECT_STREQ(made->GetName().GetString(), "Layer #5");
  EXPECT_EQ(list.GetActiveLayer(), states);
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(made->GetDisplayList()->GetCount(), 3);
  EXPECT_EQ(made->GetDisplayList()->GetSelectedCount(), 0) << "the copies are not selected";
  EXPECT_NE(UndoMenuText().find("Move to Another Layer"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 3);
  // a copy into the other layer keeps the squares where they were
  PlotLayer* other = list.GetLastLayer();
  ChooseFromMenu("Edit", 1013);
  offered.clear();
  ChooseFromMenu("Edit", 1011, {ChooseTarget(other, &offered)});
  EXPECT_EQ(offered, (std::vector<std::string>{"[New Layer]", "Layer #4"})) << "the active layer is no target";
  EXPECT_EQ(other->GetDisplayList()->GetCount(), 3);
  EXPECT_EQ(other->GetDisplayList()->GetSelectedCount(), 0) << "the copies are not selected";
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 3);
  EXPECT_NE(UndoMenuText().find("Copy to Another Layer"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(other->GetDisplayList()->GetCount(), 0);
  // a locked layer is not offered as the target: nothing is copied
  other->SetLocked(true, true);
  ChooseFromMenu("Edit", 1013);
  offered.clear();
  ChooseFromMenu("Edit", 1011, {ChooseTarget(other, &offered)});
  EXPECT_EQ(offered, std::vector<std::string>{"[New Layer]"});
  EXPECT_EQ(other->GetDisplayList()->GetCount(), 0);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(LayerListRoad, ALegendCopiedIntoABaseMapIsLeftBehindWithItsMessage)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* states = list.GetFirstLayer();
  AddSquares(states);
  PlotLayer* base = nullptr;
  {
    CurrentDocScope scope(doc, view);
    auto* legend = new DL_Legend;
    legend->m_bounds = RECT{1000, 1500, 1600, 1900};
    states->GetDisplayList()->InsertAfter(nullptr, legend);
    states->m_pLegend = legend;
    base = list.AddLayer("Roads", false);
    list.SetActiveLayer(states);
  }
  ASSERT_EQ(base->GetMapType(), MAP_BASE);
  ChooseFromMenu("Edit", 1013);  // Select All
  ASSERT_EQ(states->GetDisplayList()->GetSelectedCount(), 4);
  std::vector<std::string> offered;
  g_boxes.clear();
  ui.dialogs.clear();
  ChooseFromMenu("Edit", 1011, {ChooseTarget(base, &offered)});
  EXPECT_EQ(base->GetDisplayList()->GetCount(), 3) << "the squares without the legend";
  EXPECT_EQ(base->m_pLegend, nullptr);
  for (POSITION pos = base->GetDisplayList()->GetHeadPosition(); pos;)
    EXPECT_NE(base->GetDisplayList()->GetNextObject(pos)->m_kind, DOK_LEGEND);
  std::string said;
  for (const std::string& box : g_boxes)
    said += box + "|";
  for (const auto& d : ui.dialogs)
    said += d.text + "|";
  EXPECT_EQ(said, "One legend is supported per layer with thematic map. The incoming legend is removed.|");
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 4) << "the source keeps everything";
}

TEST_F(LayerListRoad, LockAllIsNoUndoStepWhileLockOnTheMarkedLayerIsOne)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* other = nullptr;
  {
    CurrentDocScope scope(doc, view);
    other = list.AddLayer("Roads", false);
    list.SetActiveLayer(list.GetFirstLayer());
  }
  const std::string undoBefore = UndoMenuText();
  pane->SendMessage(WM_COMMAND, ID_LAYER_LOCK_ALL, 0);
  AfxPumpMessages();
  for (POSITION pos = list.GetHeadPosition(); pos;)
    EXPECT_TRUE(list.GetNextLayer(pos)->IsLocked());
  EXPECT_EQ(UndoMenuText(), undoBefore) << "no step to undo";
  pane->SendMessage(WM_COMMAND, ID_LAYER_UNLOCK_ALL, 0);
  AfxPumpMessages();
  ASSERT_FALSE(other->IsLocked());
  // Lock on the marked layer alone, one step
  ClickRow(other);
  pane->SendMessage(WM_COMMAND, ID_LAYER_LOCK, 0);
  AfxPumpMessages();
  EXPECT_TRUE(other->IsLocked());
  EXPECT_FALSE(list.GetFirstLayer()->IsLocked());
  ASSERT_NE(UndoMenuText(), undoBefore);
  ChooseFromMenu("Edit", 57643);
  EXPECT_FALSE(other->IsLocked()) << "Undo unlocks it";
}

// The active layer deleted while it is the only one shown: its neighbour
// becomes the active layer and is shown; Undo brings the deleted layer back
// as the active one and hides its neighbour again, Redo does both again.
TEST_F(LayerListRoad, DeletingTheOnlyShownLayerShowsTheNextOneAndUndoHidesItAgain)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* states = list.GetFirstLayer();
  AddSquares(states);
  ClickButton(ID_LAYER_NEW);
  ASSERT_EQ(list.GetCount(), 2);
  PlotLayer* made = list.GetLastLayer();
  ASSERT_EQ(list.GetActiveLayer(), made);
  {
    CurrentDocScope scope(doc, view);
    states->SetVisible(false, true);
  }
  ASSERT_FALSE(states->IsVisible());
  ClickRow(made);
  ClickButton(ID_LAYER_DELETE);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetActiveLayer(), states);
  EXPECT_TRUE(states->IsVisible()) << "a map shows one layer at least";
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{states->GetName().GetString()}));

  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Contains(made));
  EXPECT_EQ(list.GetLastLayer(), made);
  EXPECT_EQ(list.GetActiveLayer(), made);
  EXPECT_FALSE(states->IsVisible()) << "the undo takes the shown neighbour back too";
  EXPECT_EQ(states->GetDisplayList()->GetCount(), 3);

  ChooseFromMenu("Edit", 57644);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetActiveLayer(), states);
  EXPECT_TRUE(states->IsVisible());
}

TEST_F(LayerListRoad, TheTopLayerMarkedAloneCannotMoveForwardButWithAnotherItCan)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* bottom = list.GetFirstLayer();
  PlotLayer* top = nullptr;
  {
    CurrentDocScope scope(doc, view);
    top = list.AddLayer("Roads", false);
  }
  ASSERT_EQ(list.GetLastLayer(), top);
  CPaneButtonBar& bar = pane->ToolBar();
  ClickRow(top);
  pane->UpdateButtons();
  EXPECT_FALSE(bar.IsButtonEnabled(ID_LAYER_MOVE_FORWARD));
  EXPECT_TRUE(bar.IsButtonEnabled(ID_LAYER_MOVE_BACKWARD));
  // Move to Front is on the context menu only
  EXPECT_FALSE(pane->IsCommandEnabled(ID_LAYER_MOVE_TO_FRONT));
  // Ctrl+click marks the other one too
  CLayerTreeCtrl& tree = pane->Tree();
  const int row = tree.RowOfItem({bottom, 0}) - tree.GetFirstRow();
  ASSERT_GE(row, 0);
  const int h = tree.GetRowHeight();
  lxtest::Click(&tree, POINT{tree.GetCharWidth() * 12, row * h + h / 2}, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  ASSERT_TRUE(bottom->IsManagerSelected());
  ASSERT_TRUE(top->IsManagerSelected());
  pane->UpdateButtons();
  EXPECT_TRUE(bar.IsButtonEnabled(ID_LAYER_MOVE_FORWARD));
  EXPECT_TRUE(pane->IsCommandEnabled(ID_LAYER_MOVE_TO_FRONT));
}

// Move Backward of the top layer is one step: the drawing order of the
// layers comes back with Edit > Undo and goes again with Redo.
TEST_F(LayerListRoad, MoveBackwardIsUndoneToTheOldDrawingOrder)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* bottom = list.GetFirstLayer();
  bottom->SetName("States");
  PlotLayer* top = nullptr;
  {
    CurrentDocScope scope(doc, view);
    top = list.AddLayer("Roads", false);
  }
  ClickRow(top);
  ClickButton(ID_LAYER_MOVE_BACKWARD);
  ASSERT_EQ(list.GetFirstLayer(), top);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"States", "Roads"}));
  ASSERT_NE(UndoMenuText(), "");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list.GetFirstLayer(), bottom);
  EXPECT_EQ(list.GetLastLayer(), top);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Roads", "States"}));
  ChooseFromMenu("Edit", 57644);
  EXPECT_EQ(list.GetFirstLayer(), top);
  EXPECT_EQ(TreeNames(), (std::vector<std::string>{"States", "Roads"}));
}

TEST_F(LayerListRoad, ThePanesTitleNamesTheActiveLayerAndNoneWithoutAMap)
{
  CLayerList& list = doc->GetLayerList();
  PlotLayer* roads = nullptr;
  {
    CurrentDocScope scope(doc, view);
    list.GetFirstLayer()->SetName("States");
    roads = list.AddLayer("Roads", false);
  }
  ClickRow(roads);
  pane->SendMessage(WM_COMMAND, ID_LAYER_ACTIVATE, 0);
  AfxPumpMessages();
  ASSERT_EQ(list.GetActiveLayer(), roads);
  EXPECT_STREQ(pane->GetTitle().GetString(), "Layer Manager - Roads");
  ClickRow(list.GetFirstLayer());
  pane->SendMessage(WM_COMMAND, ID_LAYER_ACTIVATE, 0);
  AfxPumpMessages();
  EXPECT_STREQ(pane->GetTitle().GetString(), "Layer Manager - States");
  // File > Close of the only map, its changes discarded
  AfxSetMessageBoxHook([](const char*, const char*, UINT type) {
    return (type & MB_TYPEMASK) == MB_YESNOCANCEL ? IDNO : IDOK;
  });
  ChooseFromMenu("File", 57602);
  AfxSetMessageBoxHook(&RecordBox);
  doc = nullptr;
  view = nullptr;
  EXPECT_STREQ(pane->GetTitle().GetString(), "Layer Manager");
}

}  // namespace
