// The Inset Manager over a document's inset list: the rows, the enable
// rules, New, Delete (the active inset followed by identity), reorders,
// visibility, and the layers dialog that never empties its chosen list and
// stores layers in layer-list order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "linkcommands/InplaceToolTip.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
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
  // Inset i shows the page square 0..40000 in the box.
  void Box(int i, const GRECT& box)
  {
    InsetRecord& r = doc->m_insets.insets[static_cast<size_t>(i)];
    const GRECT source{0, 0, 40000, 40000};
    r.frame.m_rect = source;
    CAffine2D m;
    RectToRectTransform(source, box, &m);
    *r.frame.EnsureTransform() = m;
    r.frame.m_bounds = RECT{LONG(box.left), LONG(box.top), LONG(box.right), LONG(box.bottom)};
    r.contentTransform = m;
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
  // deleting the active last inset makes the new last one active
  Select({2});
  ASSERT_TRUE(pane.RunCommand(ID_INSET_DELETE));
  EXPECT_EQ(ActiveName(), "I2");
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

TEST_F(InsetManagerTest, AClickOnTheMapActivatesTheTopmostFrameOrLeavesTheActiveOne)
{
  AddInsets({"P", "Q"});
  Box(0, GRECT{0, 0, 4000, 4000});
  Box(1, GRECT{2000, 2000, 6000, 6000});
  doc->m_insets.insets[1].SetVisible(false, false);  // hidden frames take the click too
  // Inside both: the one drawn last.
  ASSERT_TRUE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{3000, 3000}));
  EXPECT_EQ(ActiveName(), "Q");
  EXPECT_STREQ(pane.GetTitle().GetString(), "Inset Manager - Active: Q");
  EXPECT_NE(UndoText().find("Active Inset"), std::string::npos);
  // Inside the active one only: nothing changes and no step is recorded.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{3000, 3000}));
  EXPECT_TRUE(UndoText().find("Active Inset") != std::string::npos);
  ClearDocumentUndo(doc.get());
  EXPECT_FALSE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{5000, 5000}));
  EXPECT_EQ(ActiveName(), "Q");
  EXPECT_TRUE(UndoText().empty());
  // Inside P only: P.
  ASSERT_TRUE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{1000, 1000}));
  EXPECT_EQ(ActiveName(), "P");
  // Outside every frame: none.
  ASSERT_TRUE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{30000, 30000}));
  EXPECT_EQ(ActiveName(), "none");
  EXPECT_FALSE(CInsetManagerBar::ActivateInsetAtPoint(doc.get(), GPOINT{30000, 30000}));
  // The select tool's press goes through the same road.
  EXPECT_TRUE(RunInsetClick(doc.get(), GPOINT{1000, 1000}));
  EXPECT_EQ(ActiveName(), "P");
}

TEST_F(InsetManagerTest, RenameInPlaceStoresTheNameOnlyWhenAsked)
{
  AddInsets({"P", "Q"});
  CInsetTreeCtrl& tree = pane.Tree();
  tree.SelectRow(1, false, false);  // P
  ASSERT_EQ(tree.GetFocusInset(), 0);
  EXPECT_FALSE(tree.ArmRename(MK_SHIFT, 0));
  EXPECT_FALSE(tree.ArmRename(0, 1)) << "only the focus inset";
  ASSERT_TRUE(tree.ArmRename(0, 0));
  tree.BeginRename();
  ASSERT_NE(tree.RenameEditor(), nullptr);
  CString text;
  tree.RenameEditor()->GetWindowText(text);
  EXPECT_STREQ(text.GetString(), "P");
  tree.RenameEditor()->SetWindowText("Harbour");
  tree.EndRename(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"P", "Q"}));
  ASSERT_TRUE(tree.ArmRename(0, 0));
  tree.BeginRename();
  tree.RenameEditor()->SetWindowText("Harbour");
  tree.EndRename(true);
  EXPECT_EQ(tree.RenameEditor(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Harbour", "Q"}));
  EXPECT_TRUE(UndoText().find("Harbour") == std::string::npos) << "renaming records no step";
  // The command arms the rename of the focus inset; the timer opens it.
  CInsetTreeCtrl::SetRenameDelay(20);
  ASSERT_TRUE(pane.RunCommand(ID_INSET_RENAME));
  panetest::PumpFor(120);
  ASSERT_NE(tree.RenameEditor(), nullptr);
  tree.EndRename(false);
  CInsetTreeCtrl::SetRenameDelay(0);
}

TEST_F(InsetManagerTest, DraggingSelectedInsetsDropsThemBelowTheTargetRow)
{
  AddInsets({"I0", "I1", "I2", "I3"});  // rows: I3, I2, I1, I0
  doc->m_insets.activeIndex = 3;
  CInsetTreeCtrl& tree = pane.Tree();
  const int h = tree.GetRowHeight();
  int target = -1;
  bool above = false;
  EXPECT_FALSE(tree.FindDropTarget(h + h / 2, &target, &above)) << "the middle of a row";
  ASSERT_TRUE(tree.FindDropTarget(0, &target, &above));
  EXPECT_EQ(target, 3);
  EXPECT_TRUE(above);
  ASSERT_TRUE(tree.FindDropTarget(2 * h, &target, &above));
  EXPECT_EQ(target, 2);  // the border below I2
  EXPECT_FALSE(above);
  // Drag I3 (row 0) by its icon to the border below I1 (row 2).
  tree.SelectRow(0, false, false);
  const int x = CInsetTreeCtrl::kIconLeft + 4;
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, h / 2));
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, h));
  ASSERT_TRUE(tree.IsDragging());
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 3 * h));
  tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 3 * h));
  EXPECT_FALSE(tree.IsDragging());
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I3", "I1", "I2"}));
  EXPECT_EQ(ActiveName(), "I3");
  EXPECT_NE(UndoText().find("Order Change"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I1", "I2", "I3"}));
}

TEST_F(InsetManagerTest, DraggingBelowTheTreeScrollsItFasterTheFartherThePointerIs)
{
  AddInsets({"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11"});  // rows: I11 ... I0
  pane.MoveWindow(0, 0, 300, 160);
  AfxPumpMessages();
  CInsetTreeCtrl& tree = pane.Tree();
  const int h = tree.GetRowHeight();
  RECT client{};
  tree.GetClientRect(&client);
  ASSERT_LT(client.bottom, 12 * h) << "not every row fits";
  auto tick = [&](int n) {
    for (int i = 0; i < n; ++i)
      tree.SendMessage(WM_TIMER, 2, 0);
  };
  tree.SelectRow(0, false, false);
  const int x = CInsetTreeCtrl::kIconLeft + 4;
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, h / 2));
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, h));
  ASSERT_TRUE(tree.IsDragging());
  // Inside the tree nothing scrolls.
  tick(6);
  EXPECT_EQ(tree.GetFirstRow(), 0);
  // 130 pixels below: a row on every tick.
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom + 130));
  tick(3);
  EXPECT_EQ(tree.GetFirstRow(), 3);
  // 26 pixels below: a row on every fifth tick (ticks 10 to 14 hold one).
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom + 25));
  tick(5);
  EXPECT_EQ(tree.GetFirstRow(), 4);
  // Dropped on the top border of the scrolled window: below row 3 (I8).
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 0));
  tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 0));
  EXPECT_FALSE(tree.IsDragging());
  EXPECT_EQ(Names(), (std::vector<std::string>{"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I11", "I8", "I9",
                                               "I10"}));
  // The timer no longer scrolls; the wheel does, one row a notch.
  tick(6);
  EXPECT_EQ(tree.GetFirstRow(), 4);
  tree.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(x, 10));
  EXPECT_EQ(tree.GetFirstRow(), 3);
}

TEST_F(InsetManagerTest, ACutOffLayerRowShowsItsWholeTextInATipAlsoWhenScrolled)
{
  c->SetName("Counties of the fifty states with their seats and townships");
  AddInsets({"P", "Q", "R", "S", "T"});  // rows: T, S, R, Q, P
  doc->m_insets.insets[0].SetExpanded(true);  // P's two layer rows at the bottom: rows 5 and 6
  pane.MoveWindow(0, 0, 200, 200);
  pane.Tree().Changed();
  AfxPumpMessages();
  CInsetTreeCtrl& tree = pane.Tree();
  const int h = tree.GetRowHeight();
  const int left = CInsetTreeCtrl::kLineX + CInsetTreeCtrl::kIndent + 18;
  int row = -1;
  for (int r = 0; r < tree.GetRowCount(); ++r)
    if (std::string(tree.GetRowText(r).GetString()).find("Counties") != std::string::npos)
      row = r;
  ASSERT_GE(row, 5);
  // Scrolled by two rows, the row sits two rows higher.
  tree.ScrollToRow(2);
  const int y = (row - 2) * h + h / 2;
  tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left + 20, y));
  ASSERT_NE(tree.GetToolTip(), nullptr);
  EXPECT_EQ(tree.GetToolTip()->GetTipText(), std::string(tree.GetRowText(row).GetString()));
  POINT corner{left, (row - 2) * h};
  tree.ClientToScreen(&corner);
  EXPECT_EQ(tree.GetToolTip()->GetTipRect().top, corner.y);
  // Inset rows and short layer rows show none; a button press hides it.
  tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left + 20, h / 2));
  EXPECT_EQ(tree.GetToolTip()->GetTipText(), "");
  tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left + 20, y));
  EXPECT_NE(tree.GetToolTip()->GetTipText(), "");
  tree.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(tree.GetToolTip()->GetTipText(), "");
}

TEST_F(InsetManagerTest, TheRowShowsTheFramesSwatchAndTheBoxCommandsNeedAnActiveInset)
{
  AddInsets({"P"});
  InsetRecord& r = doc->m_insets.insets[0];
  r.frame.m_fill.fgColor = RGB(0, 200, 0);
  r.frame.m_fill.pattern = -2;
  pane.MoveWindow(0, 0, 300, 200);
  CInsetTreeCtrl& tree = pane.Tree();
  RECT client{};
  tree.GetClientRect(&client);
  ASSERT_GT(client.right, CInsetTreeCtrl::kIconRight);
  panetest::PaintedPicture picture(client.right, client.bottom);
  ASSERT_TRUE(picture.Ok());
  tree.Paint(picture.Dc(), client);
  const int mid = tree.GetRowHeight() / 2;
  EXPECT_EQ(picture.At((CInsetTreeCtrl::kSwatchLeft + CInsetTreeCtrl::kSwatchRight) / 2, mid), 0x00C800u);
  EXPECT_EQ(picture.At(CInsetTreeCtrl::kIconLeft + 9, mid), 0xFFFF00u) << "the icon's yellow";
  EXPECT_FALSE(pane.IsCommandEnabled(ID_INSET_MOVE_SIZE));
  EXPECT_FALSE(pane.IsCommandEnabled(ID_INSET_FIT_TO_BOX));
  doc->m_insets.activeIndex = 0;
  EXPECT_TRUE(pane.IsCommandEnabled(ID_INSET_MOVE_SIZE));
  EXPECT_FALSE(pane.IsCommandEnabled(ID_INSET_FIT_TO_BOX)) << "its layers have no objects";
}

// The frame's properties open the shape sheet titled "Inset Frame
// Properties": a circle frame changed to a rounded rectangle on its "Change
// Solid Shape" page gets the corners of an eighth of an inch, and one Undo
// of the "Edit Inset" step gives the circle back.
TEST_F(InsetManagerTest, TheFramesPropertiesChangeItsShapeInOneStep)
{
  AddInsets({"P"});
  Box(0, GRECT{0, 0, 4000, 4000});
  InsetRecord& inset = doc->m_insets.insets[0];
  inset.frame.m_kind = DOK_CIRCLE;
  Select({0});
  ClearDocumentUndo(doc.get());
  std::string caption, pageCaption;
  int pages = 0, shown = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    CString text;
    d->GetWindowText(text);
    caption = text.GetString();
    pages = sheet->GetPageCount();
    sheet->SetActivePage(pages - 1);
    CPropertyPage* page = sheet->GetActivePage();
    pageCaption = page->m_strCaption.GetString();
    auto* shapes = static_cast<CComboBox*>(page->GetDlgItem(2200));
    ASSERT_NE(shapes, nullptr);
    shown = shapes->GetCurSel();
    shapes->SetCurSel(1);  // "Rounded Rectangle"
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(pane.RunCommand(ID_INSET_PROPERTIES));
  EXPECT_EQ(caption, "Inset Frame Properties");
  EXPECT_EQ(pages, 3);  // line, fill and the shape
  EXPECT_EQ(pageCaption, "Change Solid Shape");
  EXPECT_EQ(shown, 2);  // a circle shows as an ellipse
  EXPECT_EQ(doc->m_insets.insets[0].frame.m_kind, DOK_ROUNDRECT);
  EXPECT_DOUBLE_EQ(doc->m_insets.insets[0].frame.m_corner, g_logPerInch * 0.125);
  EXPECT_NE(UndoText().find("Edit Inset"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_insets.insets[0].frame.m_kind, DOK_CIRCLE);
  EXPECT_FALSE(UndoLastTransaction());  // it was one step
  // Cancel changes nothing and leaves no step
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  ASSERT_TRUE(pane.RunCommand(ID_INSET_PROPERTIES));
  EXPECT_EQ(doc->m_insets.insets[0].frame.m_kind, DOK_CIRCLE);
  EXPECT_TRUE(UndoText().empty());
}

TEST_F(InsetManagerTest, FitToInsetBoxPutsTheInsetsLayersIntoItsBox)
{
  // through the document's map view: its zoom margin, half on each side of
  // the box, 0.05 in of the 3 inches
  CPlotView view;
  doc->AddView(&view);
  view.OnSize(0, 400, 300);
  AddInsets({"P"});
  Box(0, GRECT{1e6, 1e6, 4e6, 4e6});  // the page's 0..40000 at 75 times
  AddSquare(a->GetDisplayList(), 1000, 2000, 3000);
  doc->m_insets.activeIndex = 0;
  doc->m_insets.insets[0].layers = {a};
  ASSERT_TRUE(pane.IsCommandEnabled(ID_INSET_FIT_TO_BOX));
  ASSERT_TRUE(pane.RunCommand(ID_INSET_FIT_TO_BOX));
  const CAffine2D& m = doc->m_insets.insets[0].contentTransform;
  // The square 1000..4000 x 2000..5000 fills the box less the margin, centred.
  const GPOINT lo = m.Apply(GPOINT{1000, 2000});
  const GPOINT hi = m.Apply(GPOINT{4000, 5000});
  EXPECT_NEAR(lo.x, 1.05e6, 1);
  EXPECT_NEAR(hi.x, 3.95e6, 1);
  EXPECT_NEAR((lo.y + hi.y) / 2, 2.5e6, 1);
  EXPECT_NEAR(m.m11, 2.9e6 / 3000, 1e-9);
  EXPECT_NE(UndoText().find("Zoom"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(doc->m_insets.insets[0].contentTransform.m11, 75.0, 1e-9);
  doc->RemoveView(&view);
}

}  // namespace
