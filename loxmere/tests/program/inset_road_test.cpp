// Insets of the imported states through the program's Map > Insets menu: a
// new inset is named after the largest "Inset " number, shows every layer
// in a box at the lower-left quarter of the map at least two inches on its
// smaller side, becomes the active one, is one undo step and comes back from
// the map's file; a layer deleted from the Layer Manager leaves the insets
// that showed it; a click on the map activates the inset whose frame it hits
// last, hidden or not, and a click outside every frame leaves none active.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "panes/LayerManagerBar.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace {

namespace fs = std::filesystem;

class InsetRoad : public lxtest::StatesMapFixture {
 protected:
  InsetList& Insets() { return doc->m_insets; }
};

TEST_F(InsetRoad, ANewInsetShowsEveryLayerInTheLowerLeftQuarterAndComesBackFromTheFile)
{
  CurrentDocScope scope(doc, view);
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  const RECT map = doc->m_mapFrame.bounds;
  ChooseFromMenu("Map", 1265);
  ASSERT_EQ(Insets().insets.size(), 1u);
  const InsetRecord& inset = Insets().insets[0];
  EXPECT_STREQ(inset.GetName().GetString(), "Inset 1");
  EXPECT_EQ(Insets().activeIndex, 0);
  ASSERT_EQ(inset.layers.size(), 1u);
  EXPECT_EQ(inset.layers[0], doc->GetActiveLayer());
  // the box: from the map's lower-left corner, a quarter of its size or two
  // inches on the smaller side, the map's proportions
  const RECT box = inset.frame.m_bounds;
  const double w = box.right - box.left, h = box.bottom - box.top;
  EXPECT_NEAR(box.left, map.left, 2);
  EXPECT_NEAR(box.bottom, map.bottom, 2);
  EXPECT_GE(std::min(w, h), 2.0 * g_logPerInch - 2);
  EXPECT_GE(w, 0.25 * (map.right - map.left) - 2);
  EXPECT_NEAR(w / h, double(map.right - map.left) / (map.bottom - map.top), 0.01);
  // a second one takes the next number and becomes the active one
  ChooseFromMenu("Map", 1265);
  ASSERT_EQ(Insets().insets.size(), 2u);
  EXPECT_STREQ(Insets().insets[1].GetName().GetString(), "Inset 2");
  EXPECT_EQ(Insets().activeIndex, 1);
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(Insets().insets.size(), 1u);
  EXPECT_EQ(Insets().activeIndex, 0);
  // saved, closed and opened again
  const fs::path path = dir / "inset.vkm";
  SaveCloseAndReopen(path);
  if (HasFatalFailure())
    return;
  ASSERT_EQ(Insets().insets.size(), 1u);
  const InsetRecord& back = Insets().insets[0];
  EXPECT_STREQ(back.GetName().GetString(), "Inset 1");
  ASSERT_EQ(back.layers.size(), 1u);
  EXPECT_EQ(back.layers[0], doc->GetActiveLayer());
  EXPECT_EQ(back.frame.m_bounds.left, box.left);
  EXPECT_EQ(back.frame.m_bounds.bottom, box.bottom);
  EXPECT_EQ(back.frame.m_bounds.right, box.right);
}

TEST_F(InsetRoad, ALayerDeletedInTheLayerManagerLeavesTheInsetsThatShowedIt)
{
  CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  CLayerList& list = doc->GetLayerList();
  PlotLayer* states = list.GetFirstLayer();
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  ASSERT_EQ(list.GetCount(), 2);
  PlotLayer* empty = list.GetLastLayer();
  ChooseFromMenu("Map", 1265);
  ASSERT_EQ(Insets().insets.size(), 1u);
  ASSERT_EQ(Insets().insets[0].layers.size(), 2u);
  // the new, empty layer marked alone and deleted
  {
    CurrentDocScope scope(doc, view);
    list.MarkAllLayers(false);
    empty->SetManagerSelected(true);
  }
  frame->SendMessage(WM_COMMAND, ID_LAYER_DELETE, 0);
  AfxPumpMessages();
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_EQ(Insets().insets[0].layers.size(), 1u);
  EXPECT_EQ(Insets().insets[0].layers[0], states);
  // Undo brings the layer back into the inset
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Insets().insets[0].layers.size(), 2u);
}

TEST_F(InsetRoad, AClickOnTheMapActivatesTheLastFrameItHitsHiddenOrNot)
{
  ChooseFromMenu("Map", 1265);
  ChooseFromMenu("Map", 1265);
  ASSERT_EQ(Insets().insets.size(), 2u);
  InsetRecord& second = Insets().insets[1];
  {
    CurrentDocScope scope(doc, view);
    second.SetVisible(false, true);
  }
  ASSERT_FALSE(second.IsVisible());
  const RECT box = second.frame.m_bounds;
  ASSERT_EQ(Insets().insets[0].frame.m_bounds.left, box.left) << "the two frames lie on each other";
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  const RECT map = doc->m_mapFrame.bounds;
  auto click = [this](LONG x, LONG y) {
    POINT at{x, y};
    view->LogicalToDevice(&at, 1);
    lxtest::Click(view, at);
    AfxPumpMessages();
  };
  // outside every frame: none is active
  click(map.right - (map.right - map.left) / 20, map.top + (map.bottom - map.top) / 20);
  EXPECT_EQ(Insets().activeIndex, -1);
  EXPECT_NE(UndoMenuText().find("Active Inset"), std::string::npos) << UndoMenuText();
  // inside both: the last one, though hidden
  const LONG cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  click(cx, cy);
  EXPECT_EQ(Insets().activeIndex, 1);
  // inside the active one again: no change and no step of its own, so one
  // Undo goes back to none
  click(cx + (box.right - box.left) / 8, cy);
  EXPECT_EQ(Insets().activeIndex, 1);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Insets().activeIndex, -1);
}

}  // namespace
