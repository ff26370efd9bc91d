// The Inset Manager's tree under the user's hands, in the program as it
// starts: the arrow, page, Home and End keys move the selection over the
// inset rows (an expanded inset's layer rows are passed over by the
// arrows), Enter makes the focus inset the active one or none, Delete
// removes the selection and selects the inset left in its place; a double
// click acts by the part of the row it hits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/Tool.h"
#include "panes/InsetManagerBar.h"
#include "panes/LayerManagerBar.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace {

class InsetTreeRoad : public lxtest::StatesMapFixture {
 protected:
  void SetUp() override
  {
    lxtest::StatesMapFixture::SetUp();
    if (HasFatalFailure())
      return;
    pane = CInsetManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
  }
  // Map > New Inset, `count` times: "Inset 1" … at indexes 0 …
  void NewInsets(int count)
  {
    for (int i = 0; i < count; ++i)
      ChooseFromMenu("Map", ID_INSET_NEW);
    ASSERT_EQ(Insets().GetCount(), count);
    ASSERT_EQ(Tree().GetList(), &Insets());
  }
  InsetList& Insets() { return doc->m_insets; }
  CInsetTreeCtrl& Tree() { return pane->Tree(); }
  int Y(int row) const { return row * pane->Tree().GetRowHeight() + pane->Tree().GetRowHeight() / 2; }
  POINT Icon(int row) const { return {CInsetTreeCtrl::kIconLeft + 8, Y(row)}; }
  POINT Swatch(int row) const { return {CInsetTreeCtrl::kSwatchLeft + 8, Y(row)}; }
  POINT Box(int row) const { return {CInsetTreeCtrl::kLineX, Y(row)}; }
  POINT Name(int row)
  {
    for (int x = CInsetTreeCtrl::kIconRight + 2; x < CInsetTreeCtrl::kIconRight + 60; ++x) {
      int r = -1;
      if (Tree().HitTest(POINT{x, Y(row)}, &r) == 5)
        return {x + 3, Y(row)};
    }
    ADD_FAILURE() << "no name on row " << row;
    return {0, 0};
  }
  // The selected insets' names, in array order.
  std::string SelectedNames()
  {
    std::string out;
    for (const InsetRecord& r : Insets().insets)
      if (r.IsSelected())
        out += (out.empty() ? "" : ",") + std::string(r.name.GetString());
    return out;
  }
  std::string ActiveName()
  {
    const InsetRecord* active = Insets().GetActive();
    return active ? active->name.GetString() : "none";
  }
  void Key(unsigned key, unsigned modifiers = 0)
  {
    lxtest::Key(&Tree(), key, modifiers);
    AfxPumpMessages();
  }
  static void PumpFor(int milliseconds)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      AfxPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AfxPumpMessages();
  }
  CInsetManagerBar* pane = nullptr;
};

TEST_F(InsetTreeRoad, TheKeysMoveTheSelectionOverTheInsetRowsActivateAndDelete)
{
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);  // each inset shows two layers
  AfxPumpMessages();
  NewInsets(3);
  ASSERT_EQ(Insets().insets[1].layers.size(), 2u);
  // rows: Inset 3, Inset 2 with its two layer rows once expanded, Inset 1
  lxtest::Click(&Tree(), Box(1));
  ASSERT_EQ(Tree().GetRowCount(), 5);
  EXPECT_STREQ(Tree().GetRowText(2).GetString(),
               (std::string("Layer 1 in inset: ") + Insets().insets[1].layers[0]->GetName().GetString()).c_str());
  lxtest::Click(&Tree(), Icon(0));
  EXPECT_EQ(SelectedNames(), "Inset 3");
  Key(VK_DOWN);
  EXPECT_EQ(SelectedNames(), "Inset 2");
  Key(VK_DOWN);  // past Inset 2's layer rows
  EXPECT_EQ(SelectedNames(), "Inset 1");
  Key(VK_DOWN);  // nothing below the last row
  EXPECT_EQ(SelectedNames(), "Inset 1");
  Key(VK_UP);  // to Inset 2's last layer row
  EXPECT_EQ(SelectedNames(), "Inset 2");
  Key(VK_UP);
  EXPECT_EQ(SelectedNames(), "Inset 3");
  Key(VK_END);
  EXPECT_EQ(SelectedNames(), "Inset 1");
  Key(VK_HOME);
  EXPECT_EQ(SelectedNames(), "Inset 3");
  Key(VK_DOWN, lxtest::kShift);  // Shift keeps the anchor and takes the range
  EXPECT_EQ(SelectedNames(), "Inset 2,Inset 3");
  Key(VK_HOME);
  // Page Down: a page less one row down from the focus row, at most the last
  RECT client{};
  Tree().GetClientRect(&client);
  const int perPage = std::max(1, int(client.bottom - client.top) / Tree().GetRowHeight());
  Key(VK_NEXT);
  const int down = std::min(perPage - 1, 4);
  int inset = -1, sub = 0;
  ASSERT_TRUE(GetInsetTreeRow(Insets(), perPage == 1 ? 0 : down, &inset, &sub));
  EXPECT_EQ(SelectedNames(), Insets().insets[inset].name.GetString());
  Key(VK_PRIOR);
  EXPECT_EQ(SelectedNames(), "Inset 3");

  // Enter: the focus inset, the active one, becomes inactive, then active
  // again; each one step "Active Inset"
  ASSERT_EQ(ActiveName(), "Inset 3");
  Key(VK_RETURN);
  EXPECT_EQ(ActiveName(), "none");
  EXPECT_NE(UndoMenuText().find("Active Inset"), std::string::npos) << UndoMenuText();
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(ActiveName(), "Inset 2");
  EXPECT_EQ(pane->GetTitle(), "Inset Manager - Active: Inset 2");

  // Delete: the selected inset goes and the one left in its place is the
  // selection, so a second Delete goes on
  Key(VK_DELETE);
  ASSERT_EQ(Insets().GetCount(), 2);
  EXPECT_EQ(CountSelectedInsets(Insets()), 1);
  EXPECT_EQ(Insets().insets[Tree().GetFocusInset()].IsSelected(), true);
  EXPECT_NE(UndoMenuText().find("Delete Inset"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Insets().GetCount(), 3);
}

TEST_F(InsetTreeRoad, ADoubleClickActsByThePartOfTheRowItHits)
{
  NewInsets(2);  // rows: Inset 2 (active), Inset 1
  ASSERT_EQ(ActiveName(), "Inset 2");
  // on the expand box: only the press's expanding, no activation
  const bool expanded = Insets().insets[0].IsExpanded();
  lxtest::DoubleClick(&Tree(), Box(1));
  AfxPumpMessages();
  EXPECT_EQ(ActiveName(), "Inset 2");
  EXPECT_NE(Insets().insets[0].IsExpanded(), expanded);
  lxtest::Click(&Tree(), Box(1));  // folded again: Inset 1 on row 1
  ASSERT_EQ(Insets().insets[0].IsExpanded(), expanded);

  // on the icon: the inset becomes the active one
  lxtest::DoubleClick(&Tree(), Icon(1));
  AfxPumpMessages();
  EXPECT_EQ(SelectedNames(), "Inset 1");
  EXPECT_EQ(ActiveName(), "Inset 1");

  // on the name of the one selected inset: the press armed a rename, the
  // double click activates instead (here: none active) and no edit opens
  CInsetTreeCtrl::SetRenameDelay(30);
  lxtest::DoubleClick(&Tree(), Name(1));
  PumpFor(150);
  EXPECT_EQ(ActiveName(), "none");
  EXPECT_EQ(Tree().RenameEditor(), nullptr);
  // a single click there opens the rename after the delay
  lxtest::Click(&Tree(), Name(1));
  PumpFor(150);
  EXPECT_NE(Tree().RenameEditor(), nullptr);
  lxtest::Key(&Tree(), VK_ESCAPE);
  AfxPumpMessages();
  EXPECT_EQ(Tree().RenameEditor(), nullptr);
  CInsetTreeCtrl::SetRenameDelay(0);

  // on the frame swatch: the frame's properties
  std::string caption;
  AfxQueueModalAction([&caption](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text.GetString();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  lxtest::DoubleClick(&Tree(), Swatch(1));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no sheet opened";
  AfxClearModalActions();
  EXPECT_EQ(caption, "Inset Frame Properties");
  EXPECT_EQ(ActiveName(), "none");
}

// View > Managers > Inset Manager shown: Move/Size Inset on its tool bar
// shows its check mark while its tool is the map's current one.
TEST_F(InsetTreeRoad, MoveSizeInsetIsCheckedWhileItsToolIsCurrent)
{
  NewInsets(1);
  if (!pane->IsWindowVisible())
    ChooseFromMenu("View", 1296);
  g_app.OnIdle(0);
  EXPECT_FALSE(pane->ToolBar().IsButtonChecked(ID_INSET_MOVE_SIZE));
  pane->SendMessage(WM_COMMAND, ID_INSET_MOVE_SIZE, 0);
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), int(ID_INSET_MOVE_SIZE));
  g_app.OnIdle(0);
  EXPECT_TRUE(pane->ToolBar().IsButtonChecked(ID_INSET_MOVE_SIZE));
  // Esc in the map ends the tool and the mark goes
  lxtest::Key(view, VK_ESCAPE);
  AfxPumpMessages();
  g_app.OnIdle(0);
  EXPECT_FALSE(doc->GetCurrentTool() && doc->GetCurrentTool()->GetToolId() == int(ID_INSET_MOVE_SIZE));
  EXPECT_FALSE(pane->ToolBar().IsButtonChecked(ID_INSET_MOVE_SIZE));
}

// A press on a selected inset keeps the selection until the release, so a
// drag takes every selected inset along; a press beside every part of a row
// deselects all.
TEST_F(InsetTreeRoad, DraggingOneOfSeveralSelectedInsetsMovesThemAll)
{
  NewInsets(3);  // rows: Inset 3, Inset 2, Inset 1
  lxtest::Click(&Tree(), Icon(0));
  lxtest::Click(&Tree(), Icon(2), lxtest::kLeft, lxtest::kControl);
  ASSERT_EQ(SelectedNames(), "Inset 1,Inset 3");
  // pressed and released on one of them without moving: that one alone
  lxtest::Click(&Tree(), Icon(2));
  EXPECT_EQ(SelectedNames(), "Inset 1");
  lxtest::Click(&Tree(), Icon(0), lxtest::kLeft, lxtest::kControl);
  ASSERT_EQ(SelectedNames(), "Inset 1,Inset 3");
  // dragged from Inset 1 to the top of the list: both go in front of all
  lxtest::Drag(&Tree(), Icon(2), POINT{CInsetTreeCtrl::kIconLeft + 8, 1});
  AfxPumpMessages();
  std::string order;
  for (const InsetRecord& r : Insets().insets)
    order += (order.empty() ? "" : ",") + std::string(r.name.GetString());
  EXPECT_EQ(order, "Inset 2,Inset 1,Inset 3");
  EXPECT_EQ(SelectedNames(), "Inset 1,Inset 3");
  EXPECT_NE(UndoMenuText().find("Order Change"), std::string::npos) << UndoMenuText();
  // a press on no part of a row: nothing selected
  RECT client{};
  Tree().GetClientRect(&client);
  lxtest::Click(&Tree(), POINT{client.right - 3, Y(0)});
  EXPECT_EQ(SelectedNames(), "");
}

std::vector<std::vector<UINT>> g_popups;
UINT RecordPopup(CMenu* menu)
{
  const std::vector<UINT> ids = lxtest::MenuItemIds(menu);
  g_popups.push_back(ids);
  return 0;
}

// A right click opens the Inset Manager's own menu (New first); the
// keyboard's menu key opens the map's context menu.
TEST_F(InsetTreeRoad, TheRightButtonAndTheMenuKeyOpenTheirMenus)
{
  NewInsets(1);
  g_popups.clear();
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&RecordPopup);
  lxtest::Click(&Tree(), Icon(0), lxtest::kRight);
  AfxPumpMessages();
  ASSERT_EQ(g_popups.size(), 1u);
  ASSERT_FALSE(g_popups[0].empty());
  EXPECT_EQ(g_popups[0][0], UINT(ID_INSET_NEW));
  Tree().SendMessage(WM_KEYDOWN, 0x5D, 0);
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  ASSERT_EQ(g_popups.size(), 2u) << "the menu key opened no menu";
  EXPECT_NE(g_popups[1], g_popups[0]);
}

// Map > Insets > Manage Layers...: a double click on an available layer adds
// it alone, in its place of the layer list.
TEST_F(InsetTreeRoad, ADoubleClickOnAnAvailableLayerAddsIt)
{
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  NewInsets(1);
  ASSERT_EQ(Insets().insets[0].layers.size(), 2u);
  lxtest::Click(&Tree(), Icon(0));
  ASSERT_EQ(SelectedNames(), "Inset 1");
  int chosenAfterRemove = -1, chosenAfterAdd = -1;
  ChooseFromMenu("Map", ID_INSET_MANAGE_LAYERS, {[&](CWnd* d) {
                   auto* available = static_cast<CListBox*>(d->GetDlgItem(CInsetLayersDlg::kAvailableId));
                   auto* chosen = static_cast<CListBox*>(d->GetDlgItem(CInsetLayersDlg::kChosenId));
                   ASSERT_NE(available, nullptr);
                   ASSERT_NE(chosen, nullptr);
                   chosen->SetSel(-1, FALSE);
                   chosen->SetSel(0, TRUE);  // the top layer
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(CInsetLayersDlg::kRemoveId, BN_CLICKED), 0);
                   chosenAfterRemove = chosen->GetCount();
                   available->SetSel(-1, FALSE);
                   available->SetCurSel(0);  // the top layer, double-clicked
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(CInsetLayersDlg::kAvailableId, LBN_DBLCLK),
                                  reinterpret_cast<LPARAM>(available->GetSafeHwnd()));
                   chosenAfterAdd = chosen->GetCount();
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_EQ(chosenAfterRemove, 1);
  EXPECT_EQ(chosenAfterAdd, 2);
  ASSERT_EQ(Insets().insets[0].layers.size(), 2u);
  EXPECT_EQ(Insets().insets[0].layers[0], doc->m_layers.GetFirstLayer()) << "layer-list order";
  EXPECT_EQ(Insets().insets[0].layers[1], doc->m_layers.GetLastLayer());
}

// A command of the pane ends a tool of the map other than the select tool
// before it runs.
TEST_F(InsetTreeRoad, APaneCommandEndsTheMapsToolFirst)
{
  NewInsets(1);
  frame->SendMessage(WM_COMMAND, ID_INSET_MOVE_SIZE, 0);
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), int(ID_INSET_MOVE_SIZE));
  pane->SendMessage(WM_COMMAND, ID_INSET_HIDE_ALL, 0);
  AfxPumpMessages();
  EXPECT_FALSE(Insets().insets[0].IsVisible());
  EXPECT_FALSE(doc->GetCurrentTool() && doc->GetCurrentTool()->GetToolId() == int(ID_INSET_MOVE_SIZE));
}

// Space flips each selected inset's visibility, a hidden one among them
// shown, in one step Undo takes back.
TEST_F(InsetTreeRoad, SpaceFlipsEachSelectedInsetsVisibility)
{
  NewInsets(3);
  {
    CurrentDocScope scope(doc, view);
    Insets().insets[1].SetVisible(false, true);
  }
  Tree().SetFocus();
  Key(VK_HOME);
  Key(VK_END, lxtest::kShift);
  ASSERT_EQ(SelectedNames(), "Inset 1,Inset 2,Inset 3");
  Key(VK_SPACE);
  EXPECT_FALSE(Insets().insets[0].IsVisible());
  EXPECT_TRUE(Insets().insets[1].IsVisible()) << "the hidden one shown";
  EXPECT_FALSE(Insets().insets[2].IsVisible());
  EXPECT_NE(UndoMenuText().find("Visibility"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_TRUE(Insets().insets[0].IsVisible());
  EXPECT_FALSE(Insets().insets[1].IsVisible());
  EXPECT_TRUE(Insets().insets[2].IsVisible());
}

// Delete in the tree: an inset deleted below the active one leaves that
// same inset active; the active inset deleted hands its place to the inset
// that now has its index, the last one's to the new last one, and the last
// inset deleted leaves none.
TEST_F(InsetTreeRoad, DeletingKeepsTheActiveInsetOrItsPlace)
{
  NewInsets(4);
  // with no row expanded, row r is the inset at index count - 1 - r
  auto clickInset = [&](int index) { lxtest::Click(&Tree(), Icon(Insets().GetCount() - 1 - index)); };
  clickInset(1);
  Key(VK_RETURN);
  ASSERT_EQ(ActiveName(), "Inset 2");
  clickInset(0);
  ASSERT_EQ(SelectedNames(), "Inset 1");
  Key(VK_DELETE);
  ASSERT_EQ(Insets().GetCount(), 3);
  EXPECT_EQ(ActiveName(), "Inset 2");
  clickInset(0);
  ASSERT_EQ(SelectedNames(), "Inset 2");
  Key(VK_DELETE);
  ASSERT_EQ(Insets().GetCount(), 2);
  EXPECT_EQ(ActiveName(), "Inset 3");
  EXPECT_EQ(pane->GetTitle(), "Inset Manager - Active: Inset 3");
  clickInset(1);
  Key(VK_RETURN);
  ASSERT_EQ(ActiveName(), "Inset 4");
  Key(VK_DELETE);
  ASSERT_EQ(Insets().GetCount(), 1);
  EXPECT_EQ(ActiveName(), "Inset 3");
  clickInset(0);
  Key(VK_DELETE);
  EXPECT_EQ(Insets().GetCount(), 0);
  EXPECT_EQ(ActiveName(), "none");
  // one step each: Undo gives the last inset back with its place active
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(Insets().GetCount(), 1);
  EXPECT_EQ(ActiveName(), "Inset 3");
}

}  // namespace
