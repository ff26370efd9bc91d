// The Text section on real text objects: the values of the text on top,
// groups written only where changed, the text of one object and undo.
#include <gtest/gtest.h>

#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/Tables.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

using vkpi::COptionTreeItemComboBox;

namespace {

// Two texts share the same box and the same font settings except for the bold flag. The bold one
// is added last, so it lies on top, and its values are the ones the pane shows when both are
// selected.
class TextSectionTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    pitest::PaneFixture::SetUp();
    list = doc->GetActiveLayer()->GetDisplayList();
    vkc::FONTITEM face;
    std::strcpy(face.face, "DejaVu Sans");
    doc->GetFontTable().Add(face);
    plain = AddText("Topeka", 0);
    bold = AddText("Wichita", vkc::FONT_BOLD);
  }
  DL_Text* AddText(const char* text, WORD flags)
  {
    DL_Text* t = MakeTextObject(DOK_TEXT, text, RECT{0, 0, 2000, 400});
    list->AddObject(t);
    FONTBUNDLE font;
    InitFontBundle(&font, 0, flags, 12, RGB(0, 0, 0), RGB(255, 255, 255));
    t->SetFontBundle(&font, 0xFFFF, false);
    return t;
  }
  // Gives null when the section is absent or of another type. Combo() uses the result unchecked,
  // so it needs a selection that shows the Text section.
  CPIFontSection* Section() { return dynamic_cast<CPIFontSection*>(PaneFixture::Section(PI_SECTION_TEXT)); }
  COptionTreeItemComboBox* Combo(UINT row) { return dynamic_cast<COptionTreeItemComboBox*>(Section()->GetPropItem(row)); }
  FONTBUNDLE FontOf(DL_Text* t)
  {
    FONTBUNDLE f;
    t->GetFontBundle(&f);
    return f;
  }

  CDisplayList* list = nullptr;
  DL_Text* plain = nullptr;
  DL_Text* bold = nullptr;
};

TEST_F(TextSectionTest, TwoTextsShowTheUpperAndAColourKeepsEachBold)
{
  Select(plain);
  Select(bold);
  pane.Refresh(doc.get());
  ASSERT_NE(Section(), nullptr);
  EXPECT_STREQ(Section()->GetLabelText().GetString(), "Text Properties ");
  EXPECT_STREQ(Combo(102)->GetValueText().GetString(), "Yes");  // the bold one is on top
  EXPECT_EQ(Section()->GetPropItem(109), nullptr);  // no alignment rows for several
  EXPECT_TRUE(Section()->GetPropItem(111)->IsReadOnly());
  // With two texts selected there is no single text to edit, so the row is read-only and a sample
  // is shown instead.
  EXPECT_STREQ(Section()->GetText().GetString(), "Sample Text");
  auto* color = dynamic_cast<vkpi::COptionTreeItemVKColor*>(Section()->GetPropItem(106));
  color->SetColor(RGB(200, 0, 0));
  color->CommitChanges();
  EXPECT_EQ(FontOf(plain).color, RGB(200, 0, 0));
  EXPECT_EQ(FontOf(bold).color, RGB(200, 0, 0));
  // The pane showed "Yes" for bold, yet the plain text must not become bold: a commit writes only
  // the group that was changed, not all the values shown.
  EXPECT_FALSE(FontOf(plain).flags & vkc::FONT_BOLD);
  EXPECT_TRUE(FontOf(bold).flags & vkc::FONT_BOLD);
  CurrentDocScope scope(doc.get(), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  // The undo gives the plain text its black colour back.
  EXPECT_EQ(FontOf(plain).color, RGB(0, 0, 0));
}

TEST_F(TextSectionTest, AColourOnlyChangeLeavesTheExtent)
{
  Select(bold);
  pane.Refresh(doc.get());
  // The result tells whether the change can affect the extent: colours cannot, so both calls give
  // false, while bold changes the width of the letters and gives true.
  EXPECT_FALSE(Section()->ApplyToObject(bold, PI_TEXT_COLOR));
  EXPECT_FALSE(Section()->ApplyToObject(bold, PI_TEXT_COLOR | PI_TEXT_BKCOLOR));
  EXPECT_TRUE(Section()->ApplyToObject(bold, PI_TEXT_BOLD));
}

TEST_F(TextSectionTest, OneTextEditsItsTextAndAlignment)
{
  Select(plain);
  pane.Refresh(doc.get());
  ASSERT_NE(Section()->GetPropItem(109), nullptr);
  ASSERT_NE(Section()->GetPropItem(110), nullptr);
  auto* text = dynamic_cast<vkpi::COptionTreeItemEdit*>(Section()->GetPropItem(111));
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->IsReadOnly());
  EXPECT_TRUE(text->GetEditOptions() & vkpi::OT_EDIT_MULTILINE);
  text->SetWindowText("Topeka\nKansas");
  text->CommitChanges();
  // The line break must reach the object unchanged, which is why the row has to be a multiline
  // edit.
  EXPECT_STREQ(plain->m_text.GetString(), "Topeka\nKansas");
  auto* bottom = Combo(110);
  bottom->SetCurSel(3);  // Bottom
  bottom->CommitChanges();
  // The mask isolates the vertical alignment bits, so other flags cannot disturb the comparison.
  EXPECT_EQ(FontOf(plain).flags & vkc::FONT_VALIGN_MASK, 0x8);
  auto* center = Combo(110);
  center->SetCurSel(1);  // Center: both bits
  center->CommitChanges();
  // Center is 0x4 and 0x8 together, so going from Bottom (0x8) to Center adds a bit and gives 0xC.
  EXPECT_EQ(FontOf(plain).flags & vkc::FONT_VALIGN_MASK, 0xC);
  CurrentDocScope scope(doc.get(), nullptr);
  // Three commits made three steps: text, bottom, center. They are undone in reverse, so the text
  // comes back only with the third undo.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_STREQ(plain->m_text.GetString(), "Topeka");
}

TEST_F(TextSectionTest, OpaqueSetsTheBackgroundBoxAndPointsAreChecked)
{
  Select(plain);
  pane.Refresh(doc.get());
  auto* mode = Combo(108);
  mode->SetCurSel(1);
  mode->CommitChanges();
  // Only the background flag is compared, since the other flags play no part in this row.
  EXPECT_EQ(FontOf(plain).flags & vkc::FONT_BACKGROUND, vkc::FONT_BACKGROUND);
  auto* points = dynamic_cast<vkpi::COptionTreeItemEdit*>(Section()->GetPropItem(101));
  points->SetWindowText("800");
  points->CommitChanges();
  // 800 is over the limit of 720, so there is one message, the height stays 12 and the edit goes
  // back to showing 12.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Value must be >= 0 and <= 720");
  EXPECT_DOUBLE_EQ(FontOf(plain).height, 12);
  EXPECT_STREQ(points->GetWindowText().GetString(), "12");
}

}  // namespace
