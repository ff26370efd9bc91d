// The Property Inspector's "ID Position" section on the imported states, all
// selected from the Edit menu: its rows place and show the PID labels of
// every selected state, each change one step that Edit > Undo takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "inspector/AttributeSections.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "inspector_rows.h"
#include "states_fixture.h"

namespace {

class InspectorIdPositionRoad : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure()) return;
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    ChooseFromMenu("Edit", 1013);  // Select All
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)); a && a->IsSelected() && a->GetPIDLabel())
        states.push_back(a);
    ASSERT_GE(states.size(), 2u);
    section = lxtest::InspectorSection(PI_SECTION_IDPOSITION);
    ASSERT_NE(section, nullptr) << "several states with ID labels: the ID Position section";
  }
  vkpi::COptionTreeItemComboBox* Row(UINT id) const
  {
    return dynamic_cast<vkpi::COptionTreeItemComboBox*>(section->GetPropItem(id));
  }
  void Choose(UINT id, int entry)
  {
    vkpi::COptionTreeItemComboBox* row = Row(id);
    ASSERT_NE(row, nullptr) << id;
    ASSERT_FALSE(row->IsReadOnly()) << id;
    lxtest::CommitAtOnce(row, [&] { row->SetCurSel(entry); });
  }
  std::vector<std::string> Entries(UINT id) const
  {
    std::vector<std::string> out;
    if (vkpi::COptionTreeItemComboBox* row = Row(id))
      for (int i = 0; i < row->GetCount(); ++i) out.push_back(row->GetLBText(i).GetString());
    return out;
  }
  // The placement bits of every selected state's PID label, as one word
  // when they agree (-1 when they do not).
  int Placement() const
  {
    int word = -2;
    for (DL_Area* a : states) {
      const int w = a->GetPIDLabel()->m_labelFlags & 0x1F4;
      if (word == -2) word = w;
      else if (word != w) return -1;
    }
    return word;
  }
  int HiddenLabels() const
  {
    int n = 0;
    for (DL_Area* a : states) n += a->GetPIDLabel()->IsHidden() ? 1 : 0;
    return n;
  }
  std::vector<DL_Area*> states;
  CLXPISection* section = nullptr;
};

TEST_F(InspectorIdPositionRoad, TheRowsPlaceAndShowEverySelectedStatesLabel)
{
  EXPECT_EQ(Entries(104), (std::vector<std::string>{"PID", "SID"}));
  // areas: no placement along a curve
  EXPECT_EQ(Entries(100), (std::vector<std::string>{"Current ID position", "In relation to bounds"}));
  EXPECT_EQ(Entries(101), (std::vector<std::string>{"Left", "Center", "Right"}));
  EXPECT_EQ(Entries(102), (std::vector<std::string>{"Above", "Center", "Below"}));
  const int hiddenBefore = HiddenLabels();
  ASSERT_TRUE(hiddenBefore == 0 || hiddenBefore == int(states.size())) << hiddenBefore;
  // kept where they are: the alignment rows cannot be changed
  if (Row(100)->GetCurSel() != 0) Choose(100, 0);
  EXPECT_TRUE(Row(101)->IsReadOnly());
  EXPECT_TRUE(Row(102)->IsReadOnly());
  EXPECT_EQ(Placement() & 0x04, 0x04);
  const int steps = doc->m_nUndoCount;
  // by the bounds, left and above: every selected state's label, a step each
  Choose(100, 1);
  EXPECT_FALSE(Row(101)->IsReadOnly());
  Choose(101, 0);
  Choose(102, 0);
  EXPECT_EQ(Placement(), 0x50);
  Choose(101, 2);
  Choose(102, 2);
  EXPECT_EQ(Placement(), 0xA0);
  EXPECT_EQ(doc->m_nUndoCount, steps + 5);
  // shown or hidden together
  Choose(110, hiddenBefore ? 0 : 1);  // Show ID: Yes when hidden, else No
  EXPECT_EQ(HiddenLabels(), hiddenBefore ? 0 : int(states.size()));
  EXPECT_EQ(doc->m_nUndoCount, steps + 6);
  // Undo step by step
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(HiddenLabels(), hiddenBefore);
  for (int i = 0; i < 2; ++i) ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(Placement(), 0x50);
  for (int i = 0; i < 3; ++i) ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(Placement() & 0x04, 0x04);
  EXPECT_EQ(doc->m_nUndoCount, steps);
}

}  // namespace
