// The Layer Manager's tree under the user's hands, in the program as it
// starts: the arrow, Home and End keys move the mark over the layer rows
// (an expanded layer's detail rows are passed over by Down), Space shows or
// hides the marked layers, Enter activates the focus layer and Delete
// removes the marked one; a click on a row's icons toggles the layer's
// visibility and lock, each one undo step; a double click on the name
// activates the layer, one on the expand box does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "app/MainFrame.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "panes/LayerManagerBar.h"
#include "panes/LayerTreeCtrl.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector_rows.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "program_fixture.h"
#include "states_fixture.h"
#include "testmain/TestInput.h"

namespace {

class LayerTreeRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    pane = CLayerManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
    // three layers: rows from the top "Layer #3", "Layer #2", "Layer #1"
    for (int i = 0; i < 2; ++i) {
      frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
      AfxPumpMessages();
    }
    ASSERT_EQ(doc->m_layers.GetCount(), 3);
    ASSERT_EQ(Tree().GetRowCount(), 3);
    // room for every row and the detail rows of one expanded layer
    RECT place{};
    Tree().GetWindowRect(&place);
    pane->ScreenToClient(&place);
    Tree().MoveWindow(place.left, place.top, place.right - place.left, 12 * Tree().GetRowHeight());
  }
  CLayerTreeCtrl& Tree() { return pane->Tree(); }
  int Y(int row) { return row * Tree().GetRowHeight() + Tree().GetRowHeight() / 2; }
  // A client point of the row on the given hit part.
  POINT Part(int row, int part)
  {
    RECT client{};
    Tree().GetClientRect(&client);
    for (int x = 0; x < client.right; ++x) {
      LayerTreeItem item;
      int r = -1;
      if (Tree().HitTest(POINT{x, Y(row)}, &item, &r) == part)
        return {x + 1, Y(row)};
    }
    ADD_FAILURE() << "no part " << part << " on row " << row;
    return {0, 0};
  }
  PlotLayer* RowLayer(int row)
  {
    LayerTreeItem item;
    int r = -1;
    Tree().HitTest(Part(row, 6), &item, &r);
    return item.layer;
  }
  // The marked layers' names, top first.
  std::string Marked()
  {
    std::string out;
    for (POSITION pos = doc->m_layers.GetTailPosition(); pos;) {
      PlotLayer* l = doc->m_layers.GetPrevLayer(pos);
      if (l->IsManagerSelected())
        out += (out.empty() ? "" : ",") + std::string(l->GetName().GetString());
    }
    return out;
  }
  void Key(unsigned key, unsigned modifiers = 0)
  {
    lxtest::Key(&Tree(), key, modifiers);
    AfxPumpMessages();
  }
  CLayerManagerBar* pane = nullptr;
};

TEST_F(LayerTreeRoad, TheKeysMoveTheMarkShowActivateAndDelete)
{
  PlotLayer* top = RowLayer(0);
  PlotLayer* middle = RowLayer(1);
  PlotLayer* bottom = RowLayer(2);
  const std::string topName = top->GetName().GetString(), middleName = middle->GetName().GetString(),
                    bottomName = bottom->GetName().GetString();
  lxtest::Click(&Tree(), Part(1, 1));  // the middle layer expanded: its detail rows follow it
  ASSERT_GT(Tree().GetRowCount(), 3);
  const int last = Tree().GetRowCount() - 1;
  lxtest::Click(&Tree(), Part(0, 6));
  EXPECT_EQ(Marked(), topName);
  Key(VK_DOWN);
  EXPECT_EQ(Marked(), middleName);
  Key(VK_DOWN);  // past the detail rows
  EXPECT_EQ(Marked(), bottomName);
  Key(VK_UP);
  EXPECT_EQ(Marked(), middleName);
  Key(VK_HOME);
  EXPECT_EQ(Marked(), topName);
  Key(VK_END);
  EXPECT_EQ(Marked(), bottomName);
  EXPECT_EQ(Tree().GetRowCount() - 1, last);
  Key(VK_UP, lxtest::kShift);  // the range from the focus layer
  EXPECT_EQ(Marked(), middleName + "," + bottomName);

  // Space: the marked layers hidden, one step "Visibility"
  Key(VK_SPACE);
  EXPECT_FALSE(middle->IsVisible());
  EXPECT_FALSE(bottom->IsVisible());
  EXPECT_TRUE(top->IsVisible());
  EXPECT_NE(UndoMenuText().find("Visibility"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_TRUE(middle->IsVisible());
  EXPECT_TRUE(bottom->IsVisible());

  // Enter activates the focus layer
  Key(VK_HOME);
  Key(VK_RETURN);
  EXPECT_EQ(doc->GetActiveLayer(), top);
  Key(VK_END);
  Key(VK_RETURN);
  EXPECT_EQ(doc->GetActiveLayer(), bottom);

  // Delete: the marked, empty layer goes; the layer given back is marked
  Key(VK_HOME);
  Key(VK_DELETE);
  ASSERT_EQ(doc->m_layers.GetCount(), 2);
  EXPECT_EQ(doc->m_layers.CountMarkedLayers(), 1);
  EXPECT_TRUE(Tree().GetFocusItem().layer && Tree().GetFocusItem().layer->IsManagerSelected());
  EXPECT_NE(UndoMenuText().find("Delete Layer"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(doc->m_layers.GetCount(), 3);
}

TEST_F(LayerTreeRoad, TheRowsIconsToggleVisibilityAndLockAndADoubleClickOnTheNameActivates)
{
  PlotLayer* top = RowLayer(0);
  PlotLayer* bottom = RowLayer(2);
  ASSERT_NE(doc->GetActiveLayer(), bottom);
  lxtest::Click(&Tree(), Part(2, 2));
  EXPECT_FALSE(bottom->IsVisible());
  EXPECT_NE(UndoMenuText().find("Visibility"), std::string::npos) << UndoMenuText();
  lxtest::Click(&Tree(), Part(2, 2));
  EXPECT_TRUE(bottom->IsVisible());
  lxtest::Click(&Tree(), Part(2, 3));
  EXPECT_TRUE(bottom->IsLocked());
  EXPECT_NE(UndoMenuText().find("Lock State"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_FALSE(bottom->IsLocked());

  // a double click on the expand box expands, and activates nothing
  PlotLayer* active = doc->GetActiveLayer();
  lxtest::DoubleClick(&Tree(), Part(2, 1));
  AfxPumpMessages();
  EXPECT_EQ(doc->GetActiveLayer(), active);
  lxtest::Click(&Tree(), Part(2, 1));  // folded again
  ASSERT_EQ(Tree().GetRowCount(), 3);
  // on the name it activates the layer
  lxtest::DoubleClick(&Tree(), Part(2, 6));
  AfxPumpMessages();
  EXPECT_EQ(doc->GetActiveLayer(), bottom);
  lxtest::DoubleClick(&Tree(), Part(0, 6));
  AfxPumpMessages();
  EXPECT_EQ(doc->GetActiveLayer(), top);
}

UINT g_choice = 0;
std::vector<UINT> g_offered;
UINT ChoosePopupItem(CMenu* menu)
{
  g_offered.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
    g_offered.push_back(menu->GetMenuItemID(int(i)));
  return g_choice;
}

class LayerManagerMenuRoad : public lxtest::StatesFixture {
 protected:
  // A right click on the tree's first row with the item chosen from the menu.
  void ChooseFromTreeMenu(UINT id)
  {
    CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
    CLayerTreeCtrl& tree = pane->Tree();
    g_choice = id;
    AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChoosePopupItem);
    lxtest::Click(&tree, POINT{100, tree.GetRowHeight() / 2}, lxtest::kRight);
    AfxPumpMessages();
    AfxSetPopupMenuHook(old);
    g_choice = 0;
  }
};

// The Layer Manager's context menu on the imported, linked states: "Clear
// Boundary Filename List" empties the layer's list of boundary files in one
// step "Clear" that Undo takes back; "Unlink Data" lets the data file go.
TEST_F(LayerManagerMenuRoad, ClearBoundaryFilenamesAndUnlinkData)
{
  ASSERT_GT(layer->m_boundaryFiles.GetSize(), 0);
  ChooseFromTreeMenu(ID_LAYER_CLEAR_BOUNDARY_FILES);
  EXPECT_NE(std::find(g_offered.begin(), g_offered.end(), UINT(ID_LAYER_UNLINK_DATA)), g_offered.end());
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 0);
  EXPECT_NE(UndoMenuText().find("Clear"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_GT(layer->m_boundaryFiles.GetSize(), 0);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  layer->GetLinkedWorksheet()->SetModifiedFlag(false);
  ChooseFromTreeMenu(ID_LAYER_UNLINK_DATA);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
}

// "Unlink Data" of a hatch map of the states is one step: the layer turns
// into a base map without its data file; Edit > Undo links the same file
// and sheet again and gives the hatch map back, Redo unlinks once more.
TEST_F(LayerManagerMenuRoad, UndoOfUnlinkDataLinksTheFileAgainWithTheMap)
{
  ChooseFromMenu("Map", 1081, {[](CWnd* d) { lxtest::ChooseHatchClasses(d, 5); }});
  ASSERT_EQ(layer->GetMapType(), 1081);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  const std::string path = layer->m_dataPath, sheet = layer->m_sheetName;
  ASSERT_FALSE(path.empty());
  layer->GetLinkedWorksheet()->SetModifiedFlag(false);
  ChooseFromTreeMenu(ID_LAYER_UNLINK_DATA);
  ASSERT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_NE(layer->GetMapType(), 1081);
  EXPECT_NE(UndoMenuText(), "") << "one step";

  doc->SetModifiedFlag(false);
  ChooseFromMenu("Edit", 57643);
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr) << "Undo links the file again";
  EXPECT_TRUE(doc->IsModified()) << "the undo went through to its end";
  EXPECT_EQ(std::string(layer->m_dataPath), path);
  EXPECT_EQ(std::string(layer->m_sheetName), sheet);
  EXPECT_EQ(layer->GetMapType(), 1081);
  EXPECT_STRNE(GetLayerTreeRowText(LayerTreeItem{layer, 3}).GetString(), "Data file: None");

  layer->GetLinkedWorksheet()->SetModifiedFlag(false);
  ChooseFromMenu("Edit", 57644);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_NE(layer->GetMapType(), 1081);
}

}  // namespace

namespace {

// A click on the expand box of the imported, linked states opens their
// detail rows; the data file row names the linked file's name, with its
// sheet when one is kept, and its folder; unlinked it reads "Data file: None".
TEST_F(LayerManagerMenuRoad, TheDataFileRowNamesTheLinkedFileAndItsFolder)
{
  CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  CLayerTreeCtrl& tree = pane->Tree();
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  ASSERT_NE(layer->m_dataPath[0], 0);
  const int rows = tree.GetRowCount();
  lxtest::Click(&tree, POINT{18, tree.GetRowHeight() / 2});
  AfxPumpMessages();
  ASSERT_TRUE(layer->IsManagerExpanded());
  ASSERT_GT(tree.GetRowCount(), rows + 3);
  // the data file row: the layer's third detail row
  const LayerTreeItem item{layer, 3};
  const std::filesystem::path path(layer->m_dataPath);
  std::string expected = "Data file: " + path.filename().string();
  if (layer->m_sheetName[0])
    expected += std::string("!") + layer->m_sheetName;
  if (path.has_parent_path())
    expected += " (from " + path.parent_path().string() + ")";
  EXPECT_EQ(GetLayerTreeRowText(item).GetString(), expected);
  EXPECT_NE(expected.find(" (from "), std::string::npos) << "the states' file lies in a folder";
  layer->GetLinkedWorksheet()->SetModifiedFlag(false);
  ChooseFromTreeMenu(ID_LAYER_UNLINK_DATA);
  ASSERT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_STREQ(GetLayerTreeRowText(LayerTreeItem{layer, 3}).GetString(), "Data file: None");
}

// An area of the active layer picked with the inspector shown, then the
// layer locked from its row's lock icon: the inspector shows the area's
// rows read only, its Apply and Cancel disabled; unlocked again, the rows
// can be edited.
TEST_F(LayerTreeRoad, LockingTheLayerMakesTheInspectorsRowsReadOnly)
{
  PlotLayer* active = doc->GetActiveLayer();
  int row = -1;
  for (int r = 0; r < 3; ++r)
    if (RowLayer(r) == active) row = r;
  ASSERT_GE(row, 0);
  DL_Area* area = nullptr;
  {
    CurrentDocScope scope(doc, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    const RECT& page = doc->m_pageRect;
    const double l = page.left + (page.right - page.left) * 0.3, t = page.top + (page.bottom - page.top) * 0.3;
    const double side = (page.right - page.left) * 0.2;
    area = CreateAreaFromArrays(active->GetDisplayList(), {{l, t}, {l + side, t}, {l + side, t + side}, {l, t + side}, {l, t}},
                                {5}, &line, &fill, 1);
  }
  ASSERT_NE(area, nullptr);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  lxtest::PickAlone(view, active->GetDisplayList(), area->m_bounds);
  ASSERT_TRUE(area->IsSelected());
  CPropertyInspectorPane* inspector = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(inspector, nullptr);
  auto rowsReadOnly = [&](bool expected) {
    int rows = 0;
    std::vector<vkpi::COptionTreeItem*> open;
    for (int i = 0; i < inspector->Tree().GetSectionCount(); ++i) open.push_back(inspector->Tree().GetSection(i));
    while (!open.empty()) {
      vkpi::COptionTreeItem* item = open.back();
      open.pop_back();
      for (int c = 0; c < item->GetChildCount(); ++c) {
        vkpi::COptionTreeItem* child = item->GetChild(c);
        open.push_back(child);
        if (expected) {
          EXPECT_TRUE(child->IsReadOnly()) << child->GetLabelText().GetString();
        }
        ++rows;
      }
    }
    return rows;
  };
  vkpi::COptionTreeItem* width = lxtest::InspectorSection(PI_SECTION_LINE)
                                     ? lxtest::InspectorSection(PI_SECTION_LINE)->GetPropItem(102)
                                     : nullptr;
  ASSERT_NE(width, nullptr);
  EXPECT_FALSE(width->IsReadOnly()) << "an unlocked layer's area can be edited";

  lxtest::Click(&Tree(), Part(row, 3));
  AfxPumpMessages();
  ASSERT_TRUE(active->IsLocked());
  EXPECT_GT(rowsReadOnly(true), 10) << "every row read only";
  EXPECT_FALSE(inspector->ApplyButton().IsWindowEnabled());
  EXPECT_FALSE(inspector->CancelButton().IsWindowEnabled());

  lxtest::Click(&Tree(), Part(row, 3));
  AfxPumpMessages();
  ASSERT_FALSE(active->IsLocked());
  width = lxtest::InspectorSection(PI_SECTION_LINE) ? lxtest::InspectorSection(PI_SECTION_LINE)->GetPropItem(102)
                                                     : nullptr;
  ASSERT_NE(width, nullptr);
  EXPECT_FALSE(width->IsReadOnly()) << "unlocked again";
}

}  // namespace
