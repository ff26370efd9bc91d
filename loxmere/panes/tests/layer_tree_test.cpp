// The layer tree on a real document: rows and their texts, drop targets,
// marks by keys and clicks (real window-system events), rename by a slow
// second click, activation by a double click, and the tree's undo steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linkcommands/InplaceToolTip.h"
#include "panes/PaneSupport.h"
#include "shell/FrameServices.h"
#include "testmain/TestInput.h"
#include "panes/tests/panes_test_support.h"
#include "win/messages.h"

namespace {

using panetest::PaneFixture;
using panetest::PumpFor;
using panetest::UndoText;

class LayerTreeTest : public PaneFixture {
 protected:
  void SetUp() override
  {
    PaneFixture::SetUp();
    MakeThreeLayers();
  }
  void TearDown() override
  {
    for (PlotLayer* l : {a, b, c})
      if (l && Layers().Contains(l))
        *l->LinkedWorksheetSlot() = nullptr;
    PaneFixture::TearDown();
  }
  int RowTop(int row) { return row * Tree().GetRowHeight(); }
};

TEST_F(LayerTreeTest, LayersShowInReverseListOrderAndExpandToTheirDetailRows)
{
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"C", "B", "A"}));
  b->SetManagerExpanded(true);
  EXPECT_EQ(Tree().GetRowCount(), 3 + 4);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"C", "B", "Base map", "0 objects", "Data file: None",
                                                  "Boundary file: None", "A"}));
  b->AddBoundaryFile("/maps/one.shp");
  b->AddBoundaryFile("/maps/two.shp");
  EXPECT_EQ(Tree().GetRowCount(), 3 + 2 + 3);
  std::vector<std::string> texts = RowTexts();
  EXPECT_EQ(texts[5], "Boundary file 1: one.shp (from /maps)");
  EXPECT_EQ(texts[6], "Boundary file 2: two.shp (from /maps)");
}

TEST_F(LayerTreeTest, DetailTexts)
{
  // objects, not counting ID labels
  DL_Area* area = AddSquare(a->GetDisplayList(), 0, 0);
  AddSquare(a->GetDisplayList(), 200, 0);
  AddLabel(a->GetDisplayList(), area, DOK_PID, "P1");
  EXPECT_EQ(std::string(GetLayerTreeRowText({a, 2}).GetString()), "2 objects");

  struct Case {
    const char* path;
    const char* sheet;
    bool linked;
    const char* text;
  } cases[] = {
      {"/data/states.xlsx", "Sheet1", true, "Data file: states.xlsx!Sheet1 (from /data)"},
      {"/data/states.csv", "", true, "Data file: states.csv (from /data)"},
      {"states.csv", "", true, "Data file: states.csv"},
      {"states.xls", "S", true, "Data file: states.xls!S"},
      {"/data/states.csv", "", false, "Data file: None"},
      {"", "", true, "Data file: None"},
  };
  for (const Case& k : cases) {
    std::strncpy(a->m_dataPath, k.path, sizeof a->m_dataPath - 1);
    std::strncpy(a->m_sheetName, k.sheet, sizeof a->m_sheetName - 1);
    *a->LinkedWorksheetSlot() = k.linked ? reinterpret_cast<LXWksDoc*>(a) : nullptr;
    EXPECT_EQ(std::string(GetLayerTreeRowText({a, 3}).GetString()), k.text) << k.path;
  }
  *a->LinkedWorksheetSlot() = nullptr;
  a->AddBoundaryFile("/maps/states.bna");
  EXPECT_EQ(std::string(GetLayerTreeRowText({a, 4}).GetString()), "Boundary file: states.bna (from /maps)");
}

TEST_F(LayerTreeTest, DropTargets)
{
  b->SetManagerExpanded(true);  // rows: C, B, 4 details of B, A
  const int h = Tree().GetRowHeight();
  ASSERT_GE(h, 12);
  struct Case {
    double rowPosition;  // in rows from the top
    bool drop;
    PlotLayer* target;
    bool before;
  } cases[] = {
      {0.0, true, c, true},           // the very top
      {1.0 + 1.0 / 3, false, nullptr, false},  // a third of a row below the C/B boundary
      {1.0 + 0.2, true, c, false},    // within a quarter row of the C/B boundary
      {1.0 - 0.2, true, c, false},
      {2.0, false, nullptr, false},   // B and its own detail row
      {6.0, true, b, false},          // the last detail of B above A
      {7.0, true, a, false},          // the very bottom
      {0.5, false, nullptr, false},   // the middle of a row
  };
  for (const Case& k : cases) {
    const int y = static_cast<int>(k.rowPosition * h + 0.5);
    EXPECT_EQ(Tree().ComputeDropTarget(y), k.drop) << k.rowPosition;
    EXPECT_EQ(Tree().GetDropTarget().layer, k.target) << k.rowPosition;
    if (k.drop) {
      EXPECT_EQ(Tree().IsDropBefore(), k.before) << k.rowPosition;
    }
  }
}

TEST_F(LayerTreeTest, DroppingAtTheTopAndBottomAndBetweenLayersIsOneUndoStep)
{
  a->SetManagerSelected(true);
  Tree().SetFocusItem({a, 0});
  // the very top: A goes on top of the drawing order
  ASSERT_TRUE(Tree().ComputeDropTarget(0));
  Tree().DropLayers(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_NE(UndoText().find("Order Change"), std::string::npos);
  EXPECT_EQ(Tree().GetFocusItem().layer, a);
  // the very bottom (rows A, C, B): A back to the bottom
  ASSERT_TRUE(Tree().ComputeDropTarget(3 * Tree().GetRowHeight()));
  Tree().DropLayers(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // between C and B (rows C, B, A): A lands between them
  ASSERT_TRUE(Tree().ComputeDropTarget(Tree().GetRowHeight()));
  Tree().DropLayers(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // no target: nothing moves and no step is recorded
  Tree().ComputeDropTarget(Tree().GetRowHeight() / 2);
  const std::string before = UndoText();
  Tree().DropLayers(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(UndoText(), before);
}

TEST_F(LayerTreeTest, ClicksAndKeysMarkLayers)
{
  lxtest::Click(&Tree(), NamePoint(0));  // C
  AfxPumpMessages();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(Tree().GetFocusItem().layer, c);
  // Shift+Down extends the marks to the next layer
  lxtest::Key(&Tree(), VK_DOWN, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"B", "C"}));
  // Ctrl+click toggles one layer's mark
  lxtest::Click(&Tree(), NamePoint(2), lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A", "B", "C"}));
  lxtest::Click(&Tree(), NamePoint(1), lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"A", "C"}));
  // a plain Down moves the focus and the mark
  Tree().SetFocusItem({c, 0});
  lxtest::Key(&Tree(), VK_DOWN);
  AfxPumpMessages();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"B"}));
  // a click beside every row part unmarks everything
  lxtest::Click(&Tree(), POINT{250, Tree().GetRowHeight() / 2});
  AfxPumpMessages();
  EXPECT_TRUE(Marked().empty());
}

TEST_F(LayerTreeTest, IconClicksToggleVisibilityAndLockAsUndoSteps)
{
  const CLayerTreeCtrl::RowLayout l = Tree().LayoutRow({c, 0});
  const int y = Tree().GetRowHeight() / 2;
  lxtest::Click(&Tree(), POINT{(l.visibility.left + l.visibility.right) / 2, y});
  AfxPumpMessages();
  EXPECT_FALSE(c->IsVisible());
  EXPECT_NE(UndoText().find("Visibility"), std::string::npos);
  lxtest::Click(&Tree(), POINT{(l.lock.left + l.lock.right) / 2, y});
  AfxPumpMessages();
  EXPECT_TRUE(c->IsLocked());
  EXPECT_NE(UndoText().find("Lock State"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(c->IsVisible());
  EXPECT_FALSE(c->IsLocked());
  // the expand box
  lxtest::Click(&Tree(), POINT{(l.expand.left + l.expand.right) / 2, y});
  AfxPumpMessages();
  EXPECT_TRUE(c->IsManagerExpanded());
  EXPECT_EQ(Tree().GetRowCount(), 7);
}

TEST_F(LayerTreeTest, SlowSecondClickRenamesAndFastDoubleClickActivates)
{
  AfxSetDoubleClickTime(60);
  lxtest::Click(&Tree(), NamePoint(1));  // B marked and focused
  AfxPumpMessages();
  ASSERT_EQ(Marked(), (std::vector<std::string>{"B"}));
  // a second click after the double-click time opens the editor once the
  // time has passed
  PumpFor(120);
  lxtest::Click(&Tree(), NamePoint(1));
  AfxPumpMessages();
  EXPECT_FALSE(Tree().IsRenaming());
  PumpFor(150);
  ASSERT_TRUE(Tree().IsRenaming());
  Tree().GetEditor()->SetWindowText("Roads");
  lxtest::Key(&Tree(), VK_RETURN);
  AfxPumpMessages();
  EXPECT_FALSE(Tree().IsRenaming());
  EXPECT_EQ(std::string(b->GetName().GetString()), "Roads");

  // a fast double click activates the layer instead
  AfxSetDoubleClickTime(400);
  lxtest::DoubleClick(&Tree(), NamePoint(1));
  AfxPumpMessages();
  EXPECT_EQ(Layers().GetActiveLayer(), b);
  EXPECT_NE(UndoText().find("Active Layer"), std::string::npos);
  PumpFor(450);
  EXPECT_FALSE(Tree().IsRenaming());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Layers().GetActiveLayer(), a);
}

TEST_F(LayerTreeTest, EscapeEndsTheRenameWithoutRenaming)
{
  Layers().MarkAllLayers(false);
  c->SetManagerSelected(true);
  Tree().SetFocusItem({c, 0});
  Tree().BeginRename();
  ASSERT_TRUE(Tree().IsRenaming());
  Tree().GetEditor()->SetWindowText("Other");
  Tree().HandleKey(VK_ESCAPE);
  EXPECT_FALSE(Tree().IsRenaming());
  EXPECT_EQ(std::string(c->GetName().GetString()), "C");
}

TEST_F(LayerTreeTest, SpaceAndDeleteRunAsUndoSteps)
{
  b->SetManagerSelected(true);
  Tree().SetFocusItem({b, 0});
  lxtest::Key(&Tree(), VK_SPACE);
  AfxPumpMessages();
  EXPECT_FALSE(b->IsVisible());
  EXPECT_NE(UndoText().find("Visibility"), std::string::npos);
  lxtest::Key(&Tree(), VK_DELETE);
  AfxPumpMessages();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_NE(UndoText().find("Delete Layer"), std::string::npos);
  ASSERT_NE(Tree().GetFocusItem().layer, nullptr);
  EXPECT_TRUE(Tree().GetFocusItem().layer->IsManagerSelected());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(b->IsVisible());
}

TEST_F(LayerTreeTest, PaintsTheActiveLayerMarkerAndTheMarkedRow)
{
  c->SetManagerSelected(true);
  Tree().SetFocusItem({c, 0});
  Layers().SetActiveLayer(a);
  RECT client{};
  Tree().GetClientRect(&client);
  panetest::PaintedPicture picture(client.right, client.bottom);
  ASSERT_TRUE(picture.Ok());
  Tree().Paint(picture.Dc(), client);
  auto pixel = [&](int x, int y) { return picture.At(x, y); };
  const int h = Tree().GetRowHeight();
  // the red triangle in front of A (row 2), none in front of C (row 0)
  int red = 0, redTop = 0;
  for (int y = 2 * h; y < 3 * h; ++y)
    for (int x = 0; x < 12; ++x)
      red += pixel(x, y) == 0xFF0000;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 12; ++x)
      redTop += pixel(x, y) == 0xFF0000;
  EXPECT_GT(red, 10);
  EXPECT_EQ(redTop, 0);
  // the marked name on the highlight colour
  const CLayerTreeCtrl::RowLayout l = Tree().LayoutRow({c, 0});
  int highlight = 0;
  for (int x = l.textLeft; x < l.textRight; ++x)
    highlight += pixel(x, 2) == 0x0078D7;
  EXPECT_GT(highlight, 0);
}

TEST(DragScrollStep, QuickensAsThePointerLeavesTheTree)
{
  struct Case {
    int ticks, y, expected;
  };
  // A client area 100 pixels high.
  const Case cases[] = {
      {6, 50, 0},    {6, 0, 0},     {6, 99, 0},  // inside: never
      {6, -1, -1},   {5, -1, 0},                 // just above: every sixth tick
      {4, -45, -1},  {5, -45, 0},                // 45 pixels above: every fourth
      {7, -130, -1}, {1, -300, -1},              // 120 and more: every tick
      {5, 120, 1},   {4, 120, 0},                // 21 below: every fifth
      {1, 250, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragScrollStep(c.ticks, c.y, 100), c.expected) << c.ticks << " ticks at " << c.y;
}

TEST_F(LayerTreeTest, ACutOffFileNameShowsItsWholeTextInATip)
{
  layers.MoveWindow(0, 0, 160, 400);
  AfxPumpMessages();
  a->AddBoundaryFile("/maps/boundaries/of/the/fifty/states/and/their/counties.bna");
  a->SetManagerExpanded(true);  // rows: C, B, A, Base map, 0 objects, Data file, Boundary file
  Tree().InvalidateTree();
  AfxPumpMessages();
  const int h = Tree().GetRowHeight();
  LayerTreeItem item;
  ASSERT_TRUE(Tree().GetRowItem(6, &item));
  ASSERT_EQ(item.detail, 4);
  const CLayerTreeCtrl::RowLayout l = Tree().LayoutRow(item);
  RECT client{};
  Tree().GetClientRect(&client);
  ASSERT_GT(l.textRight, client.right) << "the text runs past the pane";
  lxtest::MouseMove(&Tree(), POINT{l.textLeft + 10, 6 * h + h / 2});
  AfxPumpMessages();
  ASSERT_NE(Tree().GetToolTip(), nullptr);
  EXPECT_EQ(Tree().GetToolTip()->GetTipText(), std::string(GetLayerTreeRowText(item).GetString()));
  POINT corner{l.textLeft, 6 * h};
  Tree().ClientToScreen(&corner);
  EXPECT_EQ(Tree().GetToolTip()->GetTipRect().left, corner.x);
  EXPECT_EQ(Tree().GetToolTip()->GetTipRect().top, corner.y);
  // A short detail text ("Data file: None") and a layer row show none.
  for (int row : {5, 0}) {
    lxtest::MouseMove(&Tree(), POINT{40, row * h + h / 2});
    AfxPumpMessages();
    EXPECT_EQ(Tree().GetToolTip()->GetTipText(), "") << "row " << row;
  }
}

class MenuRecordingFrame : public CFrameServices {
 public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  void RefreshPanes(bool, int) override {}
  void UpdatePanesForSelection() override {}
  void ShowMapContextMenu(CWnd*, POINT screenPoint) override
  {
    points.push_back(screenPoint);
    document = GetCurrentPlotDoc();
  }
  std::vector<POINT> points;
  CPlotDoc* document = nullptr;
};

TEST_F(LayerTreeTest, TheContextMenuKeyShowsTheMapMenuAtTheFocusRow)
{
  MenuRecordingFrame frame;
  CFrameServices* old = SetFrameServices(&frame);
  Tree().SetFocusItem(LayerTreeItem());
  lxtest::Key(&Tree(), VK_F10, lxtest::kShift);
  AfxPumpMessages();
  Tree().SetFocusItem({b, 0});  // row 1
  lxtest::Key(&Tree(), VK_F10, lxtest::kShift);
  AfxPumpMessages();
  SetFrameServices(old);
  ASSERT_EQ(frame.points.size(), 2u);
  EXPECT_EQ(frame.points[0].x, 10);
  EXPECT_EQ(frame.points[0].y, 10);
  RECT client{};
  Tree().GetClientRect(&client);
  POINT middle{client.right / 2, Tree().GetRowHeight() + Tree().GetRowHeight() / 2};
  Tree().ClientToScreen(&middle);
  EXPECT_EQ(frame.points[1].x, middle.x);
  EXPECT_EQ(frame.points[1].y, middle.y);
  EXPECT_EQ(frame.document, doc.get());
}

}  // namespace
