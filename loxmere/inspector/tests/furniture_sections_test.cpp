// The Scale Bar and Numeric Format sections on a selected scale bar: the
// units a document offers, the label angle and cycle spacing checks, the
// dependent rows, one undo step per change, and the format's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/AttributeSections.h"
#include "inspector/FurnitureSections.h"
#include "inspector/tests/inspector_test_support.h"
#include "objects/DL_Legend.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"

using vkpi::COptionTreeCheckButton;
using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemEdit;
using vkpi::COptionTreeItemSpinner;

namespace {

// Changes the rows of a selected scale bar and compares them with the bar's own fields, the
// messages shown and the undo name. SetUp gives the bar known values, selects it, refreshes the
// pane and then clears the undo journal, so a step found later comes from the test. Type and Check
// commit through Row, which finds a row by section and id and checks its kind. The last test swaps
// the bar for a legend to show where the Numeric Format section is left out.
class FurnitureSectionTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    PaneFixture::SetUp();
    list = doc->GetActiveLayer()->GetDisplayList();
    bar = new DL_Scale;
    // The spacing test counts on this 10: its upper limit is ten times the spacing, here 100.
    bar->m_cycleSpacing = 10;
    bar->m_unitType = kUnitMapUnits;  // what a document without coordinates keeps
    bar->m_labelRotation = 0;
    list->InsertAfter(nullptr, bar);
    Select(bar);
    pane.Refresh(doc.get());
    // Has to come last; otherwise the checks on the undo name could meet a step left by the
    // set-up.
    ClearDocumentUndo(doc.get());
  }
  // Null when the section is absent or the row is of another kind, so callers assert the result
  // before using it.
  template <class T>
  T* Row(UINT section, UINT id)
  {
    CLXPISection* s = Section(section);
    return s ? dynamic_cast<T*>(s->GetPropItem(id)) : nullptr;
  }
  void Type(UINT section, UINT id, const char* text)
  {
    auto* edit = Row<COptionTreeItemEdit>(section, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->SetWindowText(text);
    edit->CommitChanges();
  }
  void Check(UINT section, UINT id, bool on)
  {
    auto* check = Row<COptionTreeCheckButton>(section, id);
    ASSERT_NE(check, nullptr) << id;
    check->SetCheck(on);
    check->CommitChanges();
  }
  std::vector<std::string> Entries(UINT section, UINT id)
  {
    std::vector<std::string> out;
    auto* combo = Row<COptionTreeItemComboBox>(section, id);
    for (int i = 0; combo && i < combo->GetCount(); ++i)
      out.push_back(combo->GetLBText(i).GetString());
    return out;
  }
  // rfind with position 0 matches only at the start of the text. All dialogs of the test so far
  // are searched, not just the latest.
  bool HasMessage(const char* start)
  {
    for (const auto& d : ui.dialogs)
      if (d.text.rfind(start, 0) == 0)
        return true;
    return false;
  }
  CDisplayList* list = nullptr;
  DL_Scale* bar = nullptr;
};

TEST_F(FurnitureSectionTest, AScaleBarShowsItsSectionsAndOnlyMapUnitsWithoutACoordinateSystem)
{
  ASSERT_NE(Section(PI_SECTION_SCALEBAR), nullptr);
  EXPECT_STREQ("Scale Bar Properties", Section(PI_SECTION_SCALEBAR)->GetLabelText().GetString());
  ASSERT_NE(Section(PI_SECTION_NUMERIC), nullptr);  // a scale bar has a label format
  EXPECT_EQ(Entries(PI_SECTION_SCALEBAR, 110), (std::vector<std::string>{"Map Units"}));
  // The cast is unchecked; the ASSERT on the section above makes sure there is one.
  auto* section = static_cast<CPIScaleBarSection*>(Section(PI_SECTION_SCALEBAR));
  EXPECT_EQ(kUnitMapUnits, section->GetSettings().m_unitType);
  EXPECT_EQ(Entries(PI_SECTION_SCALEBAR, 101).size(), 6u);
  EXPECT_EQ("Single bar alternate", Entries(PI_SECTION_SCALEBAR, 101)[0]);
}

TEST_F(FurnitureSectionTest, ANegativeAngleIsStoredPlus360InOneUndoStep)
{
  auto* angle = Row<COptionTreeItemSpinner>(PI_SECTION_SCALEBAR, 109);
  ASSERT_NE(angle, nullptr);
  angle->SetEditDouble(-90);
  angle->CommitChanges();
  // -90 + 360 = 270.
  EXPECT_EQ(270, bar->m_labelRotation);
  // Only part of the text is searched for, since the undo entry also carries its menu wording and
  // shortcut.
  EXPECT_NE(pitest::UndoName().find("Edit Properties"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(0, bar->m_labelRotation);
}

TEST_F(FurnitureSectionTest, AZeroSpacingIsRefusedAndChangesNothing)
{
  Type(PI_SECTION_SCALEBAR, 105, "0");
  EXPECT_TRUE(HasMessage("Value must be > 0"));
  EXPECT_EQ(10, bar->m_cycleSpacing);
  // The row has gone back to the stored value and does not keep the refused "0".
  EXPECT_STREQ("10", Row<COptionTreeItemEdit>(PI_SECTION_SCALEBAR, 105)->GetWindowText().GetString());
  EXPECT_TRUE(pitest::UndoName().find("Edit Properties") == std::string::npos);
  // above ten times the spacing is refused too; within, it is written
  Type(PI_SECTION_SCALEBAR, 105, "101");
  // The limit is 10 x 10 = 100, so 101 is the first whole number refused.
  EXPECT_EQ(10, bar->m_cycleSpacing);
  Type(PI_SECTION_SCALEBAR, 105, "25");
  EXPECT_EQ(25, bar->m_cycleSpacing);
}

TEST_F(FurnitureSectionTest, DependentRowsFollowTheirChecks)
{
  // Each case names the id of a check box, the id of the row it governs and the bar's flag behind
  // it.
  struct Case {
    UINT check, dependent;
    WORD flag;
  } cases[] = {{106, 107, SBF_SHOW_SUBDIVISION},
               {111, 112, SBF_SHOW_UNIT_NAME},
               {113, 114, SBF_SHOW_STD_PARALLEL},
               {115, 116, SBF_SHOW_RF_SCALE}};
  for (const Case& c : cases) {
    // Off and then on tests both directions whatever the bar started with, and leaves the flag set
    // for the check at the end of the pass.
    Check(PI_SECTION_SCALEBAR, c.check, false);
    EXPECT_TRUE(Section(PI_SECTION_SCALEBAR)->GetPropItem(c.dependent)->IsReadOnly()) << c.dependent;
    Check(PI_SECTION_SCALEBAR, c.check, true);
    EXPECT_FALSE(Section(PI_SECTION_SCALEBAR)->GetPropItem(c.dependent)->IsReadOnly()) << c.dependent;
    EXPECT_TRUE(bar->m_scaleFlags & c.flag) << c.check;
  }
}

TEST_F(FurnitureSectionTest, TheNumericFormatRowsFollowTheKind)
{
  auto* kind = Row<COptionTreeItemComboBox>(PI_SECTION_NUMERIC, 104);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(3, kind->GetCount());  // no "Character" here
  kind->SetCurSel(0);              // Fixed
  kind->CommitChanges();
  // Row 106 holds the digits, which Fixed needs and General does not.
  EXPECT_FALSE(Section(PI_SECTION_NUMERIC)->GetPropItem(106)->IsReadOnly());
  LABELFORMAT format;
  bar->GetLabelFormat(&format);
  EXPECT_EQ(vkc::LF_FIXED, format.kind);
  kind->SetCurSel(2);  // General: no digits
  kind->CommitChanges();
  EXPECT_TRUE(Section(PI_SECTION_NUMERIC)->GetPropItem(106)->IsReadOnly());
  // Forty characters are typed; the check below finds the first limit of the stored prefix, 31
  // characters.
  Type(PI_SECTION_NUMERIC, 109, "0123456789012345678901234567890123456789");
  bar->GetLabelFormat(&format);
  EXPECT_EQ(std::string(format.prefix).size(), 31u);
}

// A legend has a label format but gets no Numeric Format section.
TEST_F(FurnitureSectionTest, ALegendHasNoNumericFormat)
{
  auto* legend = new DL_Legend;
  list->InsertAfter(nullptr, legend);
  // SetUp left the scale bar selected; without this the pane would describe two objects instead of
  // the legend alone.
  list->DeselectAll(false, false);
  Select(legend);
  pane.Refresh(doc.get());
  LABELFORMAT format;
  // Shows that the section is missing although the legend does supply a format.
  ASSERT_TRUE(legend->GetLabelFormat(&format));
  EXPECT_EQ(Section(PI_SECTION_NUMERIC), nullptr);
}

}  // namespace
