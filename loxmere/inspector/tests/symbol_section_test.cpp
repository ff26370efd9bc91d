// The Symbol section on real point objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/Tables.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"

namespace {

class SymbolSectionTest : public pitest::PaneFixture {
 protected:
  void SetUp() override
  {
    pitest::PaneFixture::SetUp();
    vkc::FONTITEM face;
    std::strcpy(face.face, "DejaVu Sans");
    // Puts at least one font in the table, so the symbol set combo offers a choice besides the
    // default symbols.
    faceIndex = doc->GetFontTable().Add(face);
    ASSERT_GE(faceIndex, 0);
    point = new DL_Point;
    doc->GetActiveLayer()->GetDisplayList()->AddObject(point);
    MARKERBUNDLE marker;
    InitMarkerBundle(&marker, -1, 3, 100.0, RGB(0, 0, 255), RGB(0, 0, 0));
    point->SetMarkerBundle(&marker, 0xFF, false);
    Select(point);
    // Refresh comes last, once the point has its marker and is selected, because the pane shows
    // the selection.
    pane.Refresh(doc.get());
  }
  CLXPISection* Section() { return PaneFixture::Section(PI_SECTION_SYMBOL); }
  // Reads the marker from the point on each call, so the checks see what was stored and not what
  // the pane shows.
  MARKERBUNDLE MarkerOf()
  {
    MARKERBUNDLE m;
    point->GetMarkerBundle(&m);
    return m;
  }
  DL_Point* point = nullptr;
  int faceIndex = -1;
};

TEST_F(SymbolSectionTest, APointShowsItsSymbolAndTakesNewColours)
{
  ASSERT_NE(Section(), nullptr);
  EXPECT_STREQ(Section()->GetLabelText().GetString(), "Symbol Properties");
  auto* set = dynamic_cast<vkpi::COptionTreeItemComboBox*>(Section()->GetPropItem(101));
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->GetValueText().GetString(), "Default Symbols");
  EXPECT_EQ(set->GetCount(), doc->GetFontTable().GetCount() + 1);  // the fonts and the default symbols
  auto* fill = dynamic_cast<vkpi::COptionTreeItemVKColor*>(Section()->GetPropItem(102));
  EXPECT_EQ(fill->GetColor(), RGB(0, 0, 255));
  fill->SetColor(RGB(255, 255, 0));
  fill->CommitChanges();
  EXPECT_EQ(MarkerOf().fillColor, RGB(255, 255, 0));
  // Committing the fill writes the fill only; the symbol number set up before must survive.
  EXPECT_EQ(MarkerOf().symbol, 3);
  // Writing the colours alone returns false, while writing the size returns true.
  EXPECT_FALSE(Section()->ApplyToObject(point, PI_SYMBOL_FILL | PI_SYMBOL_LINE));
  EXPECT_TRUE(Section()->ApplyToObject(point, PI_SYMBOL_SIZE));
}

TEST_F(SymbolSectionTest, ASizeAboveFourInchesIsRefused)
{
  auto* size = dynamic_cast<vkpi::COptionTreeItemEdit*>(Section()->GetPropItem(104));
  ASSERT_NE(size, nullptr);
  double shown = 0;
  ASSERT_TRUE(size->GetEditDouble(shown));
  // The row shows inches and the marker stores thousandths of an inch, so 100.0 appears as 0.1.
  EXPECT_DOUBLE_EQ(shown, 0.1);
  size->SetWindowText("5");
  size->CommitChanges();
  // The value 5 is over the limit of 4: one message appears and the point keeps its 100.0. The
  // accepted 0.25 is then stored as 250.0.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Value must be >= 0 and <= 4");
  EXPECT_DOUBLE_EQ(MarkerOf().size, 100.0);
  size->SetWindowText("0.25");
  size->CommitChanges();
  EXPECT_DOUBLE_EQ(MarkerOf().size, 250.0);
}

TEST_F(SymbolSectionTest, AFontChosenAsSymbolSetIsStoredByItsIndex)
{
  auto* set = dynamic_cast<vkpi::COptionTreeItemComboBox*>(Section()->GetPropItem(101));
  // Looks the font up by name, so the test does not depend on its place in the combo.
  set->SetCurSel(set->FindStringExact("DejaVu Sans"));
  set->CommitChanges();
  EXPECT_EQ(MarkerOf().font, faceIndex);
  CurrentDocScope scope(doc.get(), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  // One undo returns the font from the table index to -1, the default symbols.
  EXPECT_EQ(MarkerOf().font, -1);
}

}  // namespace
