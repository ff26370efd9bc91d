// The "Import Options" sheet in the program's windows (off screen): its
// "IDs And Limits" page starts from the file's attribute names and its
// choices reach the import.
#include <cmath>
#include <set>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "data/ImportOptionsSheet.h"
#include "data/tests/import_test_support.h"
#include "reproject/ImportProjectionPage.h"
#include "reproject/ProjectionDialogs.h"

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

// A file found without a coordinate system: the sheet opens on the
// projection page, which names the file; the system chosen there is the
// file's, and the new map adopts it.
TEST_F(ImportSheetFixture, TheProjectionPageAssignsAFileItsSystem)
{
  InstallImportProjectionPage();
  const std::string path =
      WriteText("plain.vki", "VKI 1\nEXTENT -100 41 -99 40\nDATA\nPOLYGON 1 4 -100 40 -99 40 -99 41 -100 41\nEND\n");
  std::string notice;
  int pages = 0;
  AfxQueueModalAction([&](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    pages = sheet->GetPageCount();
    auto* page = dynamic_cast<CProjectionPage*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    if (CWnd* line = page->GetDlgItem(108)) {
      CString text;
      line->GetWindowText(text);
      notice = static_cast<const char*>(text);
    }
    CComboBox* types = Combo(page, page->choice.ids.projection);
    ASSERT_NE(types, nullptr);
    ASSERT_TRUE(SelectComboItemData(types, 0));  // latitude/longitude
    page->SendMessage(WM_COMMAND, MAKEWPARAM(page->choice.ids.projection, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(types->GetSafeHwnd()));
    sheet->PressButton(PSBTN_OK);
  });
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_EQ(pages, 1);  // no names: no ID page
  EXPECT_EQ(std::string(notice), "No projection was found in plain.vki.");
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  ASSERT_EQ(Areas().size(), 1u);
  // the geographic fit: x and y scales differ by the cosine of the middle latitude
  EXPECT_NEAR(std::fabs(doc->m_mapToPageScale.x / doc->m_mapToPageScale.y), std::cos(40.5 * M_PI / 180), 1e-9);
  SetImportProjectionPageFactory(nullptr);
}

TEST_F(ImportSheetFixture, CancelOnTheProjectionPageSkipsTheFile)
{
  InstallImportProjectionPage();
  const std::string path =
      WriteText("plain.vki", "VKI 1\nEXTENT 0 1 1 0\nDATA\nPOLYGON 1 4 0 0 1 0 1 1 0 1\nEND\n");
  AfxQueueModalAction([](CWnd* w) { static_cast<CPropertySheet*>(w)->PressButton(PSBTN_CANCEL); });
  EXPECT_NE(Import(OneFile(path)), 1);
  EXPECT_TRUE(Areas().empty());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, -1);
  SetImportProjectionPageFactory(nullptr);
}
