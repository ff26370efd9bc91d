// The Inset Manager over a document's inset list: the rows, the enable
// rules, New, Delete (the active inset followed by identity), reorders,
// visibility, and the layers dialog that never empties its chosen list and
// stores layers in layer-list order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panes/InsetManagerBar.h"
#include "panes/tests/panes_test_support.h"

namespace {

using panetest::UndoText;

class InsetManagerTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    lxtest::DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(pane.CreateIn(nullptr));
    pane.AttachPlotDocument(doc.get());
    a = Layers().GetFirstLayer();
    a->SetName("A");
    b = Layers().AddLayer("B", false);
    c = Layers().AddLayer("C", false);
  }
  void TearDown() override
  {
    pane.Clear();
    pane.DestroyWindow();
    lxtest::DocFixture::TearDown();
  }
  void AddInsets(std::initializer_list<const char*> names)
  {
    for (const char* n : names) {
      InsetRecord r;
      r.flags = kInsetVisible;
      r.name = n;
      r.layers = {a, c};
      doc->m_insets.insets.push_back(r);
    }
    pane.Tree().Changed();
  }
  std::vector<std::string> Names()
  {
    std::vector<std::string> out;
    for (const InsetRecord& r : doc->m_insets.insets)
      out.push_back(r.name.GetString());
    return out;
  }
  void Select(std::initializer_list<int> indexes)
  {
    for (InsetRecord& r : doc->m_insets.insets)
      r.flags &= ~DWORD(kInsetSelected);
    for (int i : indexes)
      doc->m_insets.insets[i].flags |= kInsetSelected;
  }
  std::string ActiveName()
  {
    const InsetList& l = doc->m_insets;
    return l.activeIndex >= 0 ? l.insets[l.activeIndex].name.GetString() : "none";
  }
  CInsetManagerBar pane;
  PlotLayer* a = nullptr;
  PlotLayer* b = nullptr;
  PlotLayer* c = nullptr;
};

TEST_F(InsetManagerTest, RowsRunFromTheTopInsetAndExpandToTheirLayers)
{
  AddInsets({"P", "Q", "R"});
  CInsetTreeCtrl& tree = pane.Tree();
  ASSERT_EQ(tree.GetRowCount(), 3);
  EXPECT_STREQ(tree.GetRowText(0).GetString(), "R");
  EXPECT_STREQ(tree.GetRowText(1).GetString(), "Q");
  EXPECT_STREQ(tree.GetRowText(2).GetString(), "P");
  tree.ClickRow(1, CInsetTreeCtrl::kLineX, false, false);  // Q's expand box
  ASSERT_EQ(tree.GetRowCount(), 5);
  EXPECT_STREQ(tree.GetRowText(2).GetString(), "Layer 1 in inset: A");
  EXPECT_STREQ(tree.GetRowText(3).GetString(), "Layer 2 in inset: C");
  EXPECT_STREQ(tree.GetRowText(4).GetString(), "P");
}

TEST_F(InsetManagerTest, WithoutAnInsetOnlyNewIsEnabled)
{
  for (UINT id : {ID_INSET_DELETE, ID_INSET_ACTIVATE, ID_INSET_SHOW, ID_INSET_HIDE, ID_INSET_MANAGE_LAYERS,
                  ID_INSET_MOVE_FORWARD, ID_INSET_MOVE_BACKWARD, ID_INSET_SHOW_ALL, ID_INSET_HIDE_ALL,
                  ID_INSET_SELECT_ALL, ID_INSET_RENAME})
    EXPECT_FALSE(pane.IsCommandEnabled(id)) << id;
  ASSERT_TRUE(pane.IsCommandEnabled(ID_INSET_NEW));
  ASSERT_TRUE(pane.RunCommand(ID_INSET_NEW));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Inset 1"}));
  EXPECT_EQ(ActiveName(), "Inset 1");
  EXPECT_STREQ(pane.GetTitle().GetString(), "Inset Manager - Active: Inset 1");
  EXPECT_NE(UndoText().find("New Inset"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(doc->m_insets.activeIndex, -1);
  // the numbers of existing names: 1 and 7 give 8
  AddInsets({"Inset 1", "Inset 7"});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_NEW));
  EXPECT_EQ(Names().back(), "Inset 8");
}

TEST_F(InsetManagerTest, EnableRulesOfTheSelection)
{
  AddInsets({"P", "Q", "R"});
  Select({2});
  EXPECT_FALSE(pane.IsCommandEnabled(ID_INSET_MOVE_FORWARD));
  EXPECT_TRUE(pane.IsCommandEnabled(ID_INSET_MOVE_BACKWARD));
  EXPECT_TRUE(pane.IsCommandEnabled(ID_INSET_MANAGE_LAYERS));
  Select({1, 2});
  EXPECT_TRUE(pane.IsCommandEnabled(ID_INSET_MOVE_FORWARD));
  EXPECT_FALSE(pane.IsCommandEnabled(ID_INSET_ACTIVATE));
  EXPECT_TRUE(pane.IsCommandEnabled(ID_INSET_DELETE));
}

TEST_F(InsetManagerTest, ReordersAndDeletionFollowTheActiveInset)
{
  AddInsets({"I0", "I1", "I2", "I3"});
  doc->m_insets.activeIndex = 3;
  Select({1, 2});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_MOVE_FORWARD));
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I3", "I1", "I2"}));
  EXPECT_EQ(ActiveName(), "I3");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I1", "I2", "I3"}));
  Select({2, 3});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_MOVE_TO_BACK));
  EXPECT_EQ(Names(), (std::vector<std::string>{"I2", "I3", "I0", "I1"}));
  EXPECT_EQ(ActiveName(), "I3");
  ASSERT_TRUE(UndoLastTransaction());
  // deleting an inset below the active one keeps the same inset active
  Select({0});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_DELETE));
  EXPECT_EQ(Names(), (std::vector<std::string>{"I1", "I2", "I3"}));
  EXPECT_EQ(ActiveName(), "I3");
  EXPECT_NE(UndoText().find("Delete Inset"), std::string::npos);
  // deleting the active inset leaves none active
  Select({2});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_DELETE));
  EXPECT_EQ(ActiveName(), "none");
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I1", "I2", "I3"}));
  EXPECT_EQ(ActiveName(), "I3");
}

TEST_F(InsetManagerTest, ActivateTogglesAndShowHideAreUndoSteps)
{
  AddInsets({"P", "Q"});
  Select({0});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_ACTIVATE));
  EXPECT_EQ(ActiveName(), "P");
  ASSERT_TRUE(pane.RunCommand(ID_INSET_ACTIVATE));
  EXPECT_EQ(ActiveName(), "none");
  ASSERT_TRUE(pane.RunCommand(ID_INSET_HIDE));
  EXPECT_FALSE(doc->m_insets.insets[0].flags & kInsetVisible);
  EXPECT_TRUE(doc->m_insets.insets[1].flags & kInsetVisible);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(doc->m_insets.insets[0].flags & kInsetVisible);
}

TEST_F(InsetManagerTest, ManageLayersNeverEmptiesTheChosenListAndStoresListOrder)
{
  AddInsets({"P"});
  InsetRecord& inset = doc->m_insets.insets[0];
  inset.layers = {b};
  CInsetLayersDlg dialog(doc.get(), &inset);
  ASSERT_TRUE(dialog.Create(667, nullptr));
  auto* available = static_cast<CListBox*>(dialog.GetDlgItem(CInsetLayersDlg::kAvailableId));
  auto* chosen = static_cast<CListBox*>(dialog.GetDlgItem(CInsetLayersDlg::kChosenId));
  ASSERT_EQ(available->GetCount(), 3);  // C, B, A from the top
  // remove the only chosen layer: refused
  chosen->SetSel(0, TRUE);
  dialog.OnRemove();
  EXPECT_EQ(chosen->GetCount(), 1);
  EXPECT_FALSE(dialog.GetDlgItem(CInsetLayersDlg::kRemoveId)->IsWindowEnabled());
  // add A, then C: the chosen list runs from the top
  available->SetSel(-1, FALSE);
  available->SetSel(2, TRUE);  // A
  dialog.OnAdd();
  available->SetSel(-1, FALSE);
  available->SetSel(0, TRUE);  // C
  dialog.OnAdd();
  EXPECT_EQ(dialog.Chosen(), (std::vector<PlotLayer*>{c, b, a}));
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(inset.layers, (std::vector<PlotLayer*>{a, b, c}));
}

}  // namespace
