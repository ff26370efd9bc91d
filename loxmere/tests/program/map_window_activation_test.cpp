// Leaving the map windows for a worksheet window and coming back, in the
// program's real windows off screen: the docking panes hide their contents
// and the first four status panes are emptied while the worksheet is
// active; the map window shows the panes again and fills the status bar
// from its document. An Undo that deselects tells the status bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "states_fixture.h"

namespace {

class MapWindowActivation : public lxtest::StatesFixture {
 protected:
  std::vector<std::string> StatusPanes()
  {
    std::vector<std::string> texts;
    for (int pane = 0; pane < 4; ++pane)
      texts.push_back(frame->StatusBar().GetPaneText(pane).str());
    return texts;
  }
  std::string Title(int pane)
  {
    CString title;
    frame->Pane(pane).GetWindowText(title);
    return static_cast<const char*>(title);
  }
};

TEST_F(MapWindowActivation, AWorksheetWindowHidesThePanesAndTheMapWindowBringsThemBack)
{
  frame->ShowControlBar(&frame->Pane(PaneLayer), TRUE, FALSE, TRUE);
  frame->ShowControlBar(&frame->Pane(PaneObject), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  list->DeselectAll(false, false);
  POSITION first = list->GetHeadPosition();
  list->GetNextObject(first)->Select(0, false, false);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  {
    CurrentDocScope scope(doc, view);
    GetMapStatusBar()->ShowSelectionCount();  // as a click shows it
  }
  const std::vector<std::string> mapStatus = StatusPanes();
  ASSERT_FALSE(mapStatus[0].empty()) << "the selection count";
  const std::string layerTitle = Title(PaneLayer);
  ASSERT_NE(layerTitle, "Layer Manager") << "the pane names the map";

  ChooseFromMenu("File", 1003);  // the active layer's worksheet window
  ASSERT_NE(frame->MDIGetActive(), mapFrame) << "the worksheet window is active";
  for (int pane : {PaneLayer, PaneObject}) {
    EXPECT_FALSE(frame->Pane(pane).AreContentsShown()) << pane;
    EXPECT_TRUE(frame->Pane(pane).IsVisible()) << "the pane's frame stays: " << pane;
  }
  EXPECT_EQ(Title(PaneLayer), "Layer Manager");
  EXPECT_EQ(StatusPanes(), std::vector<std::string>(4)) << "status panes 0 to 3 emptied";

  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  for (int pane : {PaneLayer, PaneObject})
    EXPECT_TRUE(frame->Pane(pane).AreContentsShown()) << pane;
  EXPECT_EQ(Title(PaneLayer), layerTitle);
  EXPECT_EQ(StatusPanes()[0], mapStatus[0]);
}

}  // namespace

namespace {

// A state picked with the select tool and moved to the front: Edit > Undo
// takes the step back and deselects it, and the status bar's first pane
// says so instead of naming the state still.
TEST_F(MapWindowActivation, UndoTellsTheStatusBarThatNothingIsSelectedAnyMore)
{
  CDisplayList* list = layer->GetDisplayList();
  list->DeselectAll(false, false);
  DisplayObject* state = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos && !state;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA)
      state = o;
  }
  ASSERT_NE(state, nullptr);
  state->Select(0, false, false);
  {
    CurrentDocScope scope(doc, view);
    GetMapStatusBar()->ShowSelectionCount();  // as the click that picks it shows it
  }
  const std::string picked = StatusPanes()[0];
  ASSERT_NE(picked, "Nothing Selected");
  ChooseFromMenu("Arrange", 1070);  // Move to Front
  ASSERT_TRUE(state->IsSelected());
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_FALSE(state->IsSelected()) << "Undo deselects";
  EXPECT_EQ(StatusPanes()[0], "Nothing Selected");
}

}  // namespace

namespace {

// The states' layer deleted from the Layer Manager while its worksheet is
// shown in a window: the window closes with the layer; Undo brings the
// layer back with its worksheet.
TEST_F(MapWindowActivation, DeletingALayerClosesItsWorksheetsWindow)
{
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  ASSERT_NE(sheet, nullptr);
  ChooseFromMenu("File", 1003);  // the active layer's worksheet window
  ASSERT_NE(windows.worksheets->GetDocumentFrame(sheet), nullptr);
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  frame->MDIActivate(mapFrame);
  frame->ShowControlBar(&frame->Pane(PaneLayer), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  PlotLayer* other = doc->m_layers.AddLayer(nullptr, false);  // a document keeps one layer
  ASSERT_NE(other, nullptr);
  other->SetManagerSelected(false);
  layer->SetManagerSelected(true);
  frame->SendMessage(WM_COMMAND, 1247, 0);  // the Layer Manager's Delete
  AfxPumpMessages();
  ASSERT_FALSE(doc->m_layers.Contains(layer)) << "the layer was deleted";
  EXPECT_EQ(windows.worksheets->GetDocumentFrame(sheet), nullptr) << "its worksheet's window closed";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  ASSERT_TRUE(doc->m_layers.Contains(layer));
  EXPECT_EQ(layer->GetLinkedWorksheet(), sheet);
}

}  // namespace
