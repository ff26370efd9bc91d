// The pages of Tools > Options... in the program's real windows: the Rulers
// and Grid page names its divisions per inch or per centimetre by the page
// units in force when the sheet opened (a choice on the Units page counts
// only after OK); the General page's Symbol button edits the page's own copy,
// so Cancel in the symbol dialog or in the sheet leaves the map's default
// symbol as it was.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "program_fixture.h"
#include "sheet_pages.h"

namespace {

std::string Text(CWnd* w, int id)
{
  CString text;
  w->GetDlgItemText(id, text);
  return text.GetString();
}

class OptionsPages : public lxtest::ProgramFixture {
 protected:
  // The page of the sheet that holds the control.
  static CPropertyPage* PageWith(CPropertySheet* sheet, int id) { return lxtest::PageHolding(sheet, id); }
  // The four division labels of the Rulers and Grid page.
  static std::vector<std::string> DivisionLabels(CPropertySheet* sheet)
  {
    CPropertyPage* page = PageWith(sheet, 2680);
    if (!page)
      return {};
    return {Text(page, 2680), Text(page, 2683), Text(page, 2690), Text(page, 2693)};
  }
  // The page units list of the Units page set to the entry of the code.
  static void ChoosePageUnits(CPropertySheet* sheet, int code)
  {
    CPropertyPage* page = PageWith(sheet, 140);
    ASSERT_NE(page, nullptr);
    auto* units = static_cast<CComboBox*>(page->GetDlgItem(140));
    for (int i = 0; i < units->GetCount(); ++i)
      if (static_cast<int>(units->GetItemData(i)) == code)
        units->SetCurSel(i);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(140, CBN_SELCHANGE), 0);
  }
};

TEST_F(OptionsPages, TheDivisionLabelsFollowThePageUnitsInForceWhenTheSheetOpened)
{
  const std::vector<std::string> inches = {"R&uler Divisions per In:", "Gr&id Divisions per In:",
                                           "R&uler Divisions per In:", "Gr&id Divisions per In:"};
  const std::vector<std::string> centimetres = {"R&uler Divisions per Cm:", "Gr&id Divisions per Cm:",
                                                "R&uler Divisions per Cm:", "Gr&id Divisions per Cm:"};
  std::vector<std::string> first, afterChoice;
  // centimetres chosen, the Rulers and Grid page shown again before OK
  ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                   auto* sheet = dynamic_cast<CPropertySheet*>(w);
                   ASSERT_NE(sheet, nullptr);
                   first = DivisionLabels(sheet);
                   ChoosePageUnits(sheet, 2);
                   afterChoice = DivisionLabels(sheet);
                   sheet->PressButton(PSBTN_OK);
                 }});
  EXPECT_EQ(first, inches);
  EXPECT_EQ(afterChoice, inches) << "the choice counts after OK";
  EXPECT_EQ(doc->GetPageUnits(), 2);
  std::vector<std::string> next;
  ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                   auto* sheet = dynamic_cast<CPropertySheet*>(w);
                   ASSERT_NE(sheet, nullptr);
                   next = DivisionLabels(sheet);
                   sheet->PressButton(PSBTN_CANCEL);
                 }});
  EXPECT_EQ(next, centimetres);
}

TEST_F(OptionsPages, CancelAfterAnotherPageUnitLeavesThePageUnitsAsTheyWere)
{
  ASSERT_EQ(doc->GetPageUnits(), 1);
  ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                   auto* sheet = dynamic_cast<CPropertySheet*>(w);
                   ASSERT_NE(sheet, nullptr);
                   ChoosePageUnits(sheet, 2);
                   DivisionLabels(sheet);  // another page shown
                   sheet->PressButton(PSBTN_CANCEL);
                 }});
  EXPECT_EQ(doc->GetPageUnits(), 1);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(OptionsPages, TheSymbolButtonEditsThePagesCopyOnly)
{
  const MARKERBUNDLE before = doc->m_defMarker;
  bool opened = false;
  // the symbol dialog cancelled, the sheet confirmed: nothing changed
  ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                   auto* sheet = dynamic_cast<CPropertySheet*>(w);
                   ASSERT_NE(sheet, nullptr);
                   CPropertyPage* general = PageWith(sheet, 122);
                   ASSERT_NE(general, nullptr);
                   AfxQueueModalAction([&](CWnd* d) {
                     opened = true;
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                   });
                   general->SendMessage(WM_COMMAND, MAKEWPARAM(122, BN_CLICKED), 0);
                   sheet->PressButton(PSBTN_OK);
                 }});
  EXPECT_TRUE(opened) << "no symbol dialog";
  EXPECT_EQ(doc->m_defMarker.symbol, before.symbol);
  EXPECT_EQ(doc->m_defMarker.size, before.size);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
