// The "Import Options" sheet in the program's windows (off screen): its
// "IDs And Limits" page starts from the file's attribute names and its
// choices reach the import.
#include <set>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "data/ImportOptionsSheet.h"
#include "data/tests/import_test_support.h"

using lxtest::ImportFixture;
using lxtest::OneFile;
using lxtest::Sample;

namespace {

class ImportSheetFixture : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    SetImportOptionsSheet(RunImportOptionsSheet);
    GetImportFlags().specifyOptions = true;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ImportFixture::TearDown();
  }
};

CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }
CButton* Box(CWnd* page, int id) { return static_cast<CButton*>(page->GetDlgItem(id)); }

}  // namespace

TEST_F(ImportSheetFixture, SecondNameFieldChosenOnTheIdPageGivesTheCodes)
{
  bool shown = false;
  AfxQueueModalAction([&](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    shown = true;
    EXPECT_STREQ(sheet->m_strCaption, "Import Options");
    ASSERT_EQ(sheet->GetPageCount(), 1);
    CPropertyPage* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    // the boundary file's two name fields in every list
    CComboBox* primary = Combo(page, 100);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetCount(), 2);
    EXPECT_EQ(primary->GetCurSel(), 0);
    EXPECT_EQ(Combo(page, 101)->GetCurSel(), 1);
    // create boxes: the first four on, the hyperlink off with its list disabled
    for (int id = 106; id <= 109; ++id)
      EXPECT_EQ(Box(page, id)->GetCheck(), 1) << id;
    EXPECT_EQ(Box(page, 110)->GetCheck(), 0);
    EXPECT_FALSE(Combo(page, 104)->IsWindowEnabled());
    // a new map: nothing to limit to
    EXPECT_FALSE(Box(page, 105)->IsWindowEnabled());
    // the second name becomes the primary identifier, the secondary box off
    primary->SetCurSel(1);
    Box(page, 107)->SetCheck(0);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    EXPECT_FALSE(Combo(page, 101)->IsWindowEnabled());
    sheet->PressButton(PSBTN_OK);
  });
  ASSERT_EQ(Import(OneFile(Sample("us_states.bna"))), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_TRUE(shown);
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 185u);
  std::set<std::string> pids;
  for (DL_Area* a : areas) {
    pids.insert(Pid(a));
    EXPECT_EQ(Sid(a), "");  // no secondary labels
  }
  EXPECT_TRUE(pids.count("KS"));
  EXPECT_FALSE(pids.count("Kansas"));
}

TEST_F(ImportSheetFixture, CancelSkipsTheFile)
{
  AfxQueueModalAction([](CWnd* w) { static_cast<CPropertySheet*>(w)->PressButton(PSBTN_CANCEL); });
  EXPECT_NE(Import(OneFile(Sample("us_states.bna"))), 1);
  EXPECT_TRUE(Areas().empty());
}
