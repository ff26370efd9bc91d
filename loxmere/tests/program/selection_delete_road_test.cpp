// The selection commands of the Edit menu on the imported states: Invert
// Selection, and Delete of every state, with what the status bar and the
// Property Inspector show after each, and Undo of the deletion.
#include <gtest/gtest.h>

#include <string>

#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "states_map_fixture.h"

namespace {

class SelectionDeleteRoad : public lxtest::StatesMapFixture {
 protected:
  void SetUp() override
  {
    StatesMapFixture::SetUp();
    if (HasFatalFailure()) return;
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    list = layer->GetDisplayList();
    ASSERT_GT(list->GetCount(), 40);
  }
  std::string StatusText() { return frame->StatusBar().GetPaneText(0).str(); }
  static std::string InspectorTitle()
  {
    CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
    return pane ? std::string(pane->GetTitle().GetString()) : std::string();
  }

  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
};

// Invert Selection after Select All selects nothing; after one state is
// picked it selects every other state, and the status bar counts them.
TEST_F(SelectionDeleteRoad, InvertSelectionSelectsTheOthers)
{
  ChooseFromMenu("Edit", 1013);  // Select All
  const int count = list->GetSelectedCount();  // the states (their labels go with them)
  ASSERT_GT(count, 40);
  ChooseFromMenu("Edit", 1017);  // Invert Selection
  EXPECT_EQ(list->GetSelectedCount(), 0);
  EXPECT_EQ(StatusText(), "Nothing Selected");
  EXPECT_EQ(InspectorTitle(), "Property Inspector - Nothing selected");

  POSITION head = list->GetHeadPosition();
  DisplayObject* first = list->GetNextObject(head);
  first->Select(0, true, true);
  ASSERT_EQ(list->GetSelectedCount(), 1);
  ChooseFromMenu("Edit", 1017);
  EXPECT_FALSE(first->IsSelected());
  EXPECT_EQ(list->GetSelectedCount(), count - 1);
  EXPECT_EQ(StatusText(), std::to_string(count - 1) + " Objects Selected");
}

// Delete of every state empties the layer's list of boundary files in the
// same step; the inspector has nothing left to show; Undo brings the
// states and the file back.
TEST_F(SelectionDeleteRoad, DeletingEveryStateEmptiesTheBoundaryFilesAndUndoBringsThemBack)
{
  const int count = list->GetCount();
  ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  const std::string file = layer->m_boundaryFiles[0].GetString();
  ChooseFromMenu("Edit", 1013);
  const int steps = doc->m_nUndoCount;
  ChooseFromMenu("Edit", 57632);  // Delete
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 0) << "no object is left of the file";
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  EXPECT_EQ(StatusText(), "Nothing Selected");
  EXPECT_EQ(InspectorTitle(), "Property Inspector - Nothing selected");
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(list->GetCount(), count);
  ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  EXPECT_EQ(std::string(layer->m_boundaryFiles[0].GetString()), file);
}

// Delete of some states keeps the boundary files.
TEST_F(SelectionDeleteRoad, DeletingSomeStatesKeepsTheBoundaryFiles)
{
  const int count = list->GetCount();
  POSITION head = list->GetHeadPosition();
  list->GetNextObject(head)->Select(0, true, true);
  ChooseFromMenu("Edit", 57632);
  EXPECT_LT(list->GetCount(), count);
  EXPECT_GT(list->GetCount(), 0);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 1);
}

}  // namespace
