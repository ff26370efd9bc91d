// The pages of Tools > Options... in the program's real windows: the Rulers
// and Grid page names its divisions per inch or per centimetre by the page
// units in force when the sheet opened (a choice on the Units page counts
// only after OK); the General page's Symbol button edits the page's own copy,
// so Cancel in the symbol dialog or in the sheet leaves the map's default
// symbol as it was. The Units page names Map Units "Lat/Lon" for a map with
// a coordinate system, and as they are for one without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/MainFrame.h"
#include "program_fixture.h"
#include "sheet_pages.h"
#include "states_map_fixture.h"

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

// The texts of a list of the Units page, as Tools > Options... shows them.
std::vector<std::string> UnitTexts(CMainFrame* frame, int id)
{
  std::vector<std::string> texts;
  AfxQueueModalAction([&texts, id](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     for (int i = 0; i < sheet->GetPageCount() && texts.empty(); ++i) {
                       sheet->SetActivePage(i);
                       AfxPumpMessages();
                       auto* list = static_cast<CComboBox*>(sheet->GetActivePage()->GetDlgItem(id));
                       if (!list)
                         continue;
                       for (int k = 0; k < list->GetCount(); ++k) {
                         CString text;
                         list->GetLBText(k, text);
                         texts.push_back(text.GetString());
                       }
                     }
                     sheet->PressButton(PSBTN_CANCEL);
                   });
  EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Tools", 1005));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  return texts;
}

bool Holds(const std::vector<std::string>& texts, const char* text)
{
  for (const std::string& t : texts)
    if (t == text)
      return true;
  return false;
}

TEST_F(OptionsPages, AMapWithoutACoordinateSystemListsMapUnits)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsNone());
  const std::vector<std::string> distances = UnitTexts(frame, 142);
  const std::vector<std::string> areas = UnitTexts(frame, 143);
  ASSERT_FALSE(distances.empty());
  EXPECT_TRUE(Holds(distances, "Map Units"));
  EXPECT_FALSE(Holds(distances, "Lat/Lon"));
  EXPECT_TRUE(Holds(areas, "Square Map Units"));
  EXPECT_FALSE(Holds(areas, "Square Lat/Lon"));
}

class OptionsUnitsOnStates : public lxtest::StatesMapFixture {};

TEST_F(OptionsUnitsOnStates, AMapWithACoordinateSystemListsLatLonForMapUnits)
{
  ASSERT_FALSE(doc->m_mapFrame.coordSystem.IsNone());
  const std::vector<std::string> distances = UnitTexts(frame, 142);
  const std::vector<std::string> areas = UnitTexts(frame, 143);
  ASSERT_FALSE(distances.empty());
  EXPECT_TRUE(Holds(distances, "Lat/Lon"));
  EXPECT_FALSE(Holds(distances, "Map Units"));
  EXPECT_TRUE(Holds(areas, "Square Lat/Lon"));
  EXPECT_FALSE(Holds(areas, "Square Map Units"));
}

}  // namespace
