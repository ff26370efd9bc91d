// The primary and secondary IDs of an area, and a curve's PID, typed into
// the Object Manager in the started program: a new text makes or changes
// the object's label in one "Edit Properties" step, which Edit > Undo takes
// back; the same text again adds no step.
#include <gtest/gtest.h>

#include <string>

#include "app/MainFrame.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "panes/ObjectManagerBar.h"
#include "active_list_fixture.h"
#include "testmain/TestInput.h"

namespace {

class AreaLabelEditRoad : public lxtest::ActiveListFixture {
 protected:
  void SetUp() override
  {
    ActiveListFixture::SetUp();
    if (HasFatalFailure())
      return;
    ChooseFromMenu("Draw", 1051);
    for (const POINT p : {POINT{80, 60}, POINT{200, 70}, POINT{150, 170}}) {
      lxtest::Click(view, p);
      AfxPumpMessages();
    }
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
    ASSERT_EQ(list->GetCount(), 1);
    area = dynamic_cast<DL_Area*>(list->GetObjectAt(list->GetHeadPosition()));
    ASSERT_NE(area, nullptr);
    if (!frame->Pane(PaneObject).IsVisible())
      ChooseFromMenu("View", 1040);
    pane = CObjectManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
    pane->Refresh(true);
    AfxPumpMessages();
  }
  // The text typed into the area's cell of the column (1 PID, 2 SID).
  void Type(int column, const char* text)
  {
    CObjectListCtrl& grid = pane->List();
    int row = grid.RowOfObject(object ? object : area);
    ASSERT_GE(row, 0);
    CEdit* editor = grid.EditSubItem(row, column);
    ASSERT_NE(editor, nullptr);
    editor->SetWindowText(text);
    grid.EndEdit(true);
    AfxPumpMessages();
  }
  static std::string LabelText(DL_Text* label)
  {
    return label ? std::string(static_cast<const char*>(label->m_text)) : std::string("(none)");
  }
  DL_Area* area = nullptr;
  DisplayObject* object = nullptr;  // the row typed into, when not the area
  CObjectManagerBar* pane = nullptr;
};

TEST_F(AreaLabelEditRoad, TypedIDsMakeTheLabelsInOneEditPropertiesStepEach)
{
  ASSERT_TRUE(area->SupportsAttribute(1));
  ASSERT_TRUE(area->SupportsAttribute(2));
  EXPECT_EQ(area->HasLabel(1), 0);
  const std::string before = UndoMenuText();
  for (const auto& [column, text] : {std::pair{1, "Iowa"}, std::pair{2, "IA"}}) {
    SCOPED_TRACE(column);
    Type(column, text);
    DL_Text* label = column == 1 ? area->GetPIDLabel() : area->GetSIDLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(LabelText(label), text);
    EXPECT_EQ(area->HasLabel(column), column);
    EXPECT_EQ(label->m_kind, column == 1 ? 10 : 11);
    EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  }
  // the same text again: no step (one Undo takes the SID away)
  Type(2, "IA");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(area->GetSIDLabel(), nullptr);
  EXPECT_EQ(LabelText(area->GetPIDLabel()), "Iowa");
  // a new text changes the label that is there
  Type(1, "Ohio");
  EXPECT_EQ(LabelText(area->GetPIDLabel()), "Ohio");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(LabelText(area->GetPIDLabel()), "Iowa");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(area->GetPIDLabel(), nullptr);
  EXPECT_EQ(UndoMenuText(), before);
}

// A curve's PID typed the same way: its label, one step, the type name and
// the PID in its description.
TEST_F(AreaLabelEditRoad, ACurvesTypedPIDMakesItsLabelInOneStep)
{
  GPOINT* v = nullptr;
  area->GetVertices(&v);
  DL_Curve* curve = PutSelectedCurve(v[0], v[1]);
  ASSERT_NE(curve, nullptr);
  pane->Refresh(true);
  AfxPumpMessages();
  object = curve;
  const std::string before = UndoMenuText();
  Type(1, "Route 6");
  ASSERT_NE(curve->GetPIDLabel(), nullptr);
  EXPECT_EQ(LabelText(curve->GetPIDLabel()), "Route 6");
  EXPECT_EQ(curve->HasLabel(1), 1);
  EXPECT_STREQ(curve->GetDescription(), "Curve (PID - \"Route 6\")");
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  Type(1, "Route 6");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(curve->GetPIDLabel(), nullptr);
  EXPECT_EQ(UndoMenuText(), before);
}

}  // namespace
