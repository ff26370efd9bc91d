// The Object Descriptions and ID Position sections on a real document:
// ID labels made and deleted from the PID text, attribute texts, the ID
// rows' lists and states, and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/DescriptionSections.h"
#include "inspector/InspectorItems.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemEdit;

namespace {

// Types values into the rows of both sections and checks what reaches the areas, their ID labels
// and the undo journal. SetUp puts three squares on the active layer. A test selects some of them
// first and then refreshes the pane, because the sections shown depend on the selection. Edit and
// Choose change a row by its id and commit it, and Entries reads back what a list row offers.
class DescriptionTest : public pitest::PaneFixture {
 protected:
  // doc is inherited, so the base set-up has to run before the layer is taken from it.
  void SetUp() override
  {
    pitest::PaneFixture::SetUp();
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
    for (int i = 0; i < 3; ++i)
      squares[i] = AddSquare(list, i * 200, 0);
  }
  // The row is looked up by id on every call, so no pointer from before an earlier commit is used.
  // A failed ASSERT leaves only this helper; the test itself goes on.
  void Edit(UINT section, UINT row, const char* text)
  {
    auto* item = dynamic_cast<COptionTreeItemEdit*>(Section(section)->GetPropItem(row));
    ASSERT_NE(item, nullptr) << row;
    item->SetWindowText(text);
    item->CommitChanges();
  }
  // The entry is a zero-based index into what the list offers at that moment, so the same number
  // can mean another choice for another selection.
  void Choose(UINT section, UINT row, int entry)
  {
    auto* item = dynamic_cast<COptionTreeItemComboBox*>(Section(section)->GetPropItem(row));
    ASSERT_NE(item, nullptr) << row;
    item->SetCurSel(entry);
    item->CommitChanges();
  }
  // A row that is missing or is no combo box gives an empty list, which then fails the comparison
  // in the test. The section itself must exist.
  std::vector<std::string> Entries(UINT section, UINT row)
  {
    std::vector<std::string> out;
    auto* item = dynamic_cast<COptionTreeItemComboBox*>(Section(section)->GetPropItem(row));
    for (int i = 0; item && i < item->GetCount(); ++i)
      out.push_back(item->GetLBText(i).GetString());
    return out;
  }
  // Titles come in tree order, so a comparison checks the order of the sections as well as their
  // presence.
  std::vector<std::string> SectionTitles()
  {
    std::vector<std::string> out;
    for (int i = 0; i < pane.Tree().GetSectionCount(); ++i)
      out.push_back(pane.Tree().GetSection(i)->GetLabelText().GetString());
    return out;
  }

  // These point into the document; the fixture does not delete them.
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  DL_Area* squares[3] = {};
};

TEST_F(DescriptionTest, OneAreaShowsItsDescriptionsWithTheIdRowsOff)
{
  squares[0]->AssignAttrib1("Kansas");
  Select(squares[0]);
  pane.Refresh(doc.get());
  // The exact list also shows that a single area gets no separate ID Position section.
  EXPECT_EQ(SectionTitles(), (std::vector<std::string>{"Line Properties", "Fill Properties", "Object Descriptions"}));
  CLXPISection* d = Section(PI_SECTION_DESCRIPTION);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(dynamic_cast<COptionTreeItemEdit*>(d->GetPropItem(107))->GetWindowText().GetString(), "Kansas");
  // Without ID texts the ID rows cannot be used.
  for (UINT row : {104u, 110u, 100u, 101u, 102u})
    EXPECT_TRUE(d->GetPropItem(row)->IsReadOnly()) << row;
  // With one object the ID rows sit in a group inside the description section.
  EXPECT_STREQ(d->GetPropItem(104)->GetParent()->GetLabelText().GetString(), "ID Position");
}

TEST_F(DescriptionTest, ATypedPidMakesALabelThatStaysWhereItIsMade)
{
  Select(squares[0]);
  pane.Refresh(doc.get());
  Edit(PI_SECTION_DESCRIPTION, 105, "KS");
  DL_Text* label = squares[0]->GetPIDLabel();
  ASSERT_NE(label, nullptr);
  // The label joined the list during the walk over it; the walk went on
  // over the others and touched none of them.
  EXPECT_EQ(list->GetCount(), 4);
  // The fourth entry of the list, after the three squares, has to be the label itself.
  EXPECT_EQ(list->FindObject(label) != nullptr, true);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(squares[i]->GetPIDLabel(), nullptr);
    EXPECT_FALSE(squares[i]->IsSelected());
  }
  EXPECT_STREQ(label->m_text.GetString(), "KS");
  // The new label counts as standing at its current position, the state that entry 0 of row 100
  // sets on purpose.
  EXPECT_TRUE(label->m_labelFlags & IDPOS_CURRENT);
  auto* d = dynamic_cast<CPIObjectDescriptionSection*>(Section(PI_SECTION_DESCRIPTION));
  // Row 104 was read-only before the label existed; the commit alone filled and enabled it, with
  // no further Refresh.
  EXPECT_EQ(Entries(PI_SECTION_DESCRIPTION, 104), (std::vector<std::string>{"PID"}));
  EXPECT_FALSE(d->GetPropItem(104)->IsReadOnly());
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(squares[0]->GetPIDLabel(), nullptr);
}

TEST_F(DescriptionTest, ClearingThePidDeletesTheLabel)
{
  AddLabel(list, squares[0], DOK_PID, "KS");
  Select(squares[0]);
  pane.Refresh(doc.get());
  // Without this check the null label expected after the edit would prove nothing.
  ASSERT_NE(squares[0]->GetPIDLabel(), nullptr);
  Edit(PI_SECTION_DESCRIPTION, 105, "");
  EXPECT_EQ(squares[0]->GetPIDLabel(), nullptr);
  // The label is asked for again after the undo, so the test does not need the same object to come
  // back.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_NE(squares[0]->GetPIDLabel(), nullptr);
  EXPECT_STREQ(squares[0]->GetPIDLabel()->m_text.GetString(), "KS");
}

TEST_F(DescriptionTest, Attrib2LeavesTheBoundsAndIsUndone)
{
  Select(squares[1]);
  pane.Refresh(doc.get());
  const RECT before = squares[1]->m_bounds;
  auto* d = dynamic_cast<CLXPISection*>(Section(PI_SECTION_DESCRIPTION));
  // Assigned behind the pane's back, after the refresh, to give the undo a known value to return
  // to.
  squares[1]->AssignAttrib2("old");
  EXPECT_FALSE(d->ApplyToObject(squares[1], 0));  // no group: nothing written
  Edit(PI_SECTION_DESCRIPTION, 108, "Sunflower State");
  EXPECT_STREQ(squares[1]->Attrib2.GetString(), "Sunflower State");
  EXPECT_EQ(squares[1]->m_bounds.left, before.left);
  EXPECT_EQ(squares[1]->m_bounds.right, before.right);
  // One undo stops at "old", so the direct assignment is not part of the recorded step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_STREQ(squares[1]->Attrib2.GetString(), "old");
}

TEST_F(DescriptionTest, AHyperlinkIsKeptAsTyped)
{
  Select(squares[2]);
  pane.Refresh(doc.get());
  auto* link = dynamic_cast<CLXOptionTreeItemHyperlink*>(Section(PI_SECTION_DESCRIPTION)->GetPropItem(109));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetItemType(), PI_KIND_HYPERLINK);
  link->SetFieldText("http://example.org/ks|Kansas pages");
  link->CommitChanges();
  // The target and the description after the bar are stored as one string.
  EXPECT_STREQ(squares[2]->HyperlinkStr.GetString(), "http://example.org/ks|Kansas pages");
}

TEST_F(DescriptionTest, SeveralObjectsWithSidLabelsOnlyListSid)
{
  AddLabel(list, squares[0], DOK_SID, "20");
  AddLabel(list, squares[2], DOK_SID, "29");
  Select(squares[0]);
  Select(squares[2]);
  pane.Refresh(doc.get());
  ASSERT_NE(Section(PI_SECTION_IDPOSITION), nullptr);
  EXPECT_EQ(Section(PI_SECTION_DESCRIPTION), nullptr);
  // PID is not offered because neither selected square has such a label.
  EXPECT_EQ(Entries(PI_SECTION_IDPOSITION, 104), (std::vector<std::string>{"SID"}));
  // Not curves: no curve placement offered.
  EXPECT_EQ(Entries(PI_SECTION_IDPOSITION, 100),
            (std::vector<std::string>{"Current ID position", "In relation to bounds"}));
}

TEST_F(DescriptionTest, CurrentIdPositionFixesTheAlignmentRows)
{
  DL_Text* pid = AddLabel(list, squares[0], DOK_PID, "KS");
  AddLabel(list, squares[1], DOK_PID, "MO");
  Select(squares[0]);
  Select(squares[1]);
  pane.Refresh(doc.get());
  // s is used again after several commits, so the test also relies on the section surviving them.
  CLXPISection* s = Section(PI_SECTION_IDPOSITION);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->GetPropItem(101)->IsReadOnly());
  Choose(PI_SECTION_IDPOSITION, 100, 0);
  EXPECT_TRUE(s->GetPropItem(101)->IsReadOnly());
  EXPECT_TRUE(s->GetPropItem(102)->IsReadOnly());
  EXPECT_TRUE(pid->m_labelFlags & IDPOS_CURRENT);
  // Back to "In relation to bounds" first, because the alignment rows are read-only while the
  // current position is kept.
  Choose(PI_SECTION_IDPOSITION, 100, 1);
  Choose(PI_SECTION_IDPOSITION, 101, 2);  // Right
  // Masking all three flags shows that choosing Right left neither the current-position flag nor
  // the left flag set.
  EXPECT_EQ(pid->m_labelFlags & (IDPOS_CURRENT | IDPOS_LEFT | IDPOS_RIGHT), IDPOS_RIGHT);
  Choose(PI_SECTION_IDPOSITION, 110, 1);  // Show ID: No
  EXPECT_TRUE(pid->IsHidden());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(pid->IsHidden());
}

}  // namespace
