// The selection commands of the Edit menu on the imported states: Invert
// Selection, and Delete of every state, with what the status bar and the
// Property Inspector show after each, and Undo of the deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "mapview/PlotView.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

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
  ASSERT_NE(frame->StatusBar().GetPaneText(2).str(), "") << "the selection's size";
  const int steps = doc->m_nUndoCount;
  ChooseFromMenu("Edit", 57632);  // Delete
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 0) << "no object is left of the file";
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  EXPECT_EQ(StatusText(), "Nothing Selected");
  EXPECT_EQ(frame->StatusBar().GetPaneText(2).str(), "") << "no size of a selection that went";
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

// One state picked by a click: pane 0 describes it (pane 2 cleared at the
// button's release); Select All gives the count and the selection's width
// and height in pane 2; pane 3 holds the active layer's name; the pointer
// moving over the map changes the position in pane 1.
TEST_F(SelectionDeleteRoad, TheStatusBarShowsThePickedStateItsSizeAndTheLayer)
{
  POSITION head = list->GetHeadPosition();
  DisplayObject* state = list->GetNextObject(head);
  list->DeselectAll(false, false);
  const RECT b = state->m_bounds;
  POINT inside{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  view->LogicalToDevice(&inside, 1);
  // a point of the state itself (a state's middle may fall outside it)
  bool picked = false;
  for (int dy = -6; dy <= 6 && !picked; dy += 3)
    for (int dx = -6; dx <= 6 && !picked; dx += 3) {
      lxtest::Click(view, POINT{inside.x + dx, inside.y + dy});
      AfxPumpMessages();
      picked = state->IsSelected() && list->GetSelectedCount() == 1;
    }
  if (!picked) {  // the first state is too small to hit: picked from the list
    list->DeselectAll(false, false);
    state->Select(0, true, true);
    AfxPumpMessages();
  }
  ASSERT_EQ(list->GetSelectedCount(), 1);
  const std::string described = StatusText();
  EXPECT_FALSE(described.empty());
  EXPECT_NE(described, "Nothing Selected");
  EXPECT_NE(described.find("Objects Selected"), 0u);
  if (picked) {  // the select tool's button up clears the object pane
    EXPECT_EQ(frame->StatusBar().GetPaneText(2).str(), "");
  }
  ChooseFromMenu("Edit", 1013);  // Select All: the selection's size
  EXPECT_EQ(StatusText(), std::to_string(list->GetSelectedCount()) + " Objects Selected");
  const std::string size = frame->StatusBar().GetPaneText(2).str();
  EXPECT_NE(size.find(" x "), std::string::npos) << size;
  EXPECT_EQ(frame->StatusBar().GetPaneText(3).str(), std::string(layer->GetName().c_str()));
  lxtest::MouseMove(view, POINT{40, 40});
  AfxPumpMessages();
  const std::string first = frame->StatusBar().GetPaneText(1).str();
  lxtest::MouseMove(view, POINT{140, 90});
  AfxPumpMessages();
  const std::string second = frame->StatusBar().GetPaneText(1).str();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second) << "the position follows the pointer";
}

// With the graticule shown, a Delete draws the whole window again (the
// graticule follows the map's extent), not only the deleted state's place.
TEST_F(SelectionDeleteRoad, WithTheGraticuleShownADeleteRedrawsTheWholeWindow)
{
  // the views' invalidations noted (whole or not) on their way to the views
  static std::vector<bool> wholes;
  static CPlotDoc::ViewInvalidateHook next;
  auto deleteOne = [&] {
    POSITION head = list->GetHeadPosition();
    list->DeselectAll(false, false);
    list->GetNextObject(head)->Select(0, true, true);
    wholes.clear();
    next = CPlotDoc::SetViewInvalidateHook([](CView* v, const RECT* r) {
      wholes.push_back(r == nullptr);
      if (next) next(v, r);
    });
    ChooseFromMenu("Edit", 57632);
    CPlotDoc::SetViewInvalidateHook(next);
    return std::find(wholes.begin(), wholes.end(), true) != wholes.end();
  };
  EXPECT_FALSE(deleteOne()) << "without a graticule only the state's place";
  doc->m_mapFrame.graticule.Flags |= 1;
  ASSERT_TRUE(doc->m_mapFrame.GraticuleShown());
  EXPECT_TRUE(deleteOne()) << "with the graticule the whole window";
  doc->m_mapFrame.graticule.Flags &= ~1;
}

}  // namespace

