// The line and fill pages of the object sheets driven off screen in a
// sheet: the dialogs' controls without OK and Cancel, choices mark the page
// modified and reach the record and mask on the sheet's OK, a value out of
// range keeps the page shown, an unseen page reports nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/AttributePages.h"
#include "dialog_test_support.h"
#include "testsupport/MessageFixture.h"

using namespace lxtest;

namespace {

// The message box hook is a plain function with no state of its own, so the texts are gathered
// here and cleared in SetUp.
std::vector<std::string> g_boxes;
// Answering at once keeps a refused value from waiting on a box nobody can close. A null text is
// stored as an empty one, since a string can't be built from null.
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return IDOK;
}

// The page objects belong to the test and outlive the sheet's DoModal, so the tests read the mask
// and the record from them afterwards.
class AttributePages : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    g_boxes.clear();
    oldHook = AfxSetMessageBoxHook(RecordBox);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    // The hook is global, so the one found in SetUp is put back.
    AfxSetMessageBoxHook(oldHook);
    MessageFixture::TearDown();
  }
  AfxMessageBoxHook oldHook = nullptr;
  // Picks an entry as a user would: SetCurSel alone notifies nobody, and the page acts on
  // CBN_SELCHANGE.
  static void Select(CWnd* d, int id, int index)
  {
    static_cast<CComboBox*>(d->GetDlgItem(id))->SetCurSel(index);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
  }
};

TEST_F(AttributePages, TheLinePageEditsItsRecordAndEnds)
{
  CLXLinePropPage page;
  vkc::InitLineBundle(&page.m_line, RGB(0, 0, 0), vkc::LS_SOLID, 10);
  LINEENDSTYLE ends;
  // The page is given a pointer to the caller's line ends but works on its own copy, m_endsEdit.
  page.m_ends = &ends;
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  // Each flag starts opposite to what is expected, so the test fails if the queued action never
  // runs.
  bool ownButtonsShown = true, modifiedBefore = true, modifiedAfter = false, keptOpen = false;
  AfxQueueModalAction([&](CWnd* d) {
    // The button may be missing or merely hidden; either counts as not shown.
    ownButtonsShown = page.GetDlgItem(IDOK) && page.GetDlgItem(IDOK)->IsWindowVisible();
    modifiedBefore = page.IsModified() != FALSE;
    Select(&page, vkc::IDC_LA_STYLE, 2);
    modifiedAfter = page.IsModified() != FALSE;
    Select(&page, vkc::IDC_LA_END, 1);
    TypeInto(&page, vkc::IDC_LA_WIDTH, "40");  // above the widest line
    ClickItem(d, IDOK);
    keptOpen = d->IsWindowVisible() != FALSE;
    // The record counts thousandths of the typed unit: 0.03 becomes 30. The page began at 10, so
    // the width really changes.
    TypeInto(&page, vkc::IDC_LA_WIDTH, "0.03");
    ClickItem(d, IDOK);
  });
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_FALSE(ownButtonsShown);
  EXPECT_EQ("Line", std::string(static_cast<const char*>(page.m_strCaption)));
  EXPECT_FALSE(modifiedBefore);
  EXPECT_TRUE(modifiedAfter);
  EXPECT_TRUE(keptOpen);
  // The refused 40 gave one box, and the OK that followed gave none.
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ(0u, g_boxes[0].find("Enter a width from 0 to"));
  EXPECT_TRUE(page.Committed());
  // Style, width and ends were touched and nothing else, so the colour has no bit.
  EXPECT_EQ(WORD(vkc::LB_STYLE | vkc::LB_WIDTH | vkc::LB_ENDS), page.m_mask);
  EXPECT_EQ(30, page.m_line.width);
  EXPECT_EQ(1, page.m_endsEdit.end);
  EXPECT_EQ(0, ends.end);  // the caller's record is the sheet's to change
  EXPECT_EQ(RGB(0, 0, 0), page.m_line.color);
}

TEST_F(AttributePages, TheFillPageTakesAColourAndPattern)
{
  CLXFillPropPage page;
  vkc::InitFillBundle(&page.m_fill, RGB(0, 0, 0), RGB(255, 255, 255), vkc::FILL_TRANSPARENT, vkc::FP_SOLID, 1.0, 1);
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  bool modeEnabledOnSolid = true, modified = false;
  AfxQueueModalAction([&](CWnd* d) {
    // A solid pattern leaves no background to show, so the mode has nothing to act on and is
    // disabled.
    modeEnabledOnSolid = page.GetDlgItem(vkc::IDC_FA_MODE)->IsWindowEnabled() != FALSE;
    // This opens a second modal window inside the sheet's action. It takes the next queued action,
    // which picks item 22, and control comes back here once the popup is closed.
    static_cast<vkc::CColorButton*>(page.GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
    modified = page.IsModified() != FALSE;
    ClickItem(d, IDOK);
  });
  // Queued after the sheet's action and before DoModal: the actions are used in order, so the
  // other way round the sheet would get the popup's.
  AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_FALSE(modeEnabledOnSolid);
  EXPECT_TRUE(modified);
  EXPECT_EQ(WORD(vkc::FB_FGCOLOR), page.m_mask);
  EXPECT_EQ(vkc::GetPaletteColor(22), page.m_fill.fgColor);
}

// A page never shown, or a sheet cancelled, reports no change.
TEST_F(AttributePages, AnUnseenPageOrCancelReportsNothing)
{
  CLXLinePropPage line;
  CLXFillPropPage fill;
  vkc::InitLineBundle(&line.m_line, RGB(0, 0, 0), vkc::LS_SOLID, 10);
  vkc::InitFillBundle(&fill.m_fill, RGB(0, 0, 0), RGB(255, 255, 255), vkc::FILL_TRANSPARENT, vkc::FP_SOLID, 1.0, 1);
  {
    CPropertySheet sheet("Properties");
    sheet.AddPage(&line);
    sheet.AddPage(&fill);
    // The sheet opens on its first page, and the fill page is never brought up before OK. Its mask
    // must stay 0 and Committed false although the sheet as a whole was accepted.
    AfxQueueModalAction([&](CWnd* d) {
      Select(&line, vkc::IDC_LA_STYLE, 3);
      ClickItem(d, IDOK);
    });
    ASSERT_EQ(IDOK, sheet.DoModal());
  }
  EXPECT_EQ(WORD(vkc::LB_STYLE), line.m_mask);
  EXPECT_EQ(0, fill.m_mask);
  EXPECT_FALSE(fill.Committed());
  // A fresh page, since the mask of the first one is already set by the accepted sheet.
  CLXLinePropPage again;
  vkc::InitLineBundle(&again.m_line, RGB(0, 0, 0), vkc::LS_SOLID, 10);
  CPropertySheet sheet("Properties");
  sheet.AddPage(&again);
  AfxQueueModalAction([&](CWnd* d) {
    // The same choice that set LB_STYLE above, so only Cancel can explain the mask of 0.
    Select(&again, vkc::IDC_LA_STYLE, 3);
    ClickItem(d, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_EQ(0, again.m_mask);
}

}  // namespace
