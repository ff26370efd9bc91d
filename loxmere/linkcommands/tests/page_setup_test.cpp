// The paper table, the "Page Setup" dialog (503) driven by id off screen,
// and command 1004's undo step on a map document.
#include <gtest/gtest.h>

#include <string>

#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "link/tests/link_support.h"
#include "linkcommands/PageSetup.h"

namespace {

TEST(PaperTable, SizesWithinTenThousandthsMatchTheirPaper)
{
  struct Case {
    int width, height, orientation;
    const char* paper;
  } cases[] = {
      {8500, 11000, 0, "Letter"}, {11000, 8500, 1, "Letter"}, {8505, 11000, 0, "Letter"},
      {8510, 11000, 0, "Custom"}, {8268, 11693, 0, "A4"},     {11693, 8268, 1, "A4"},
      {11693, 8268, 0, "Custom"}, {9843, 13937, 0, "B4"},     {9843, 13898, 0, "Custom"},
      {17000, 11000, 0, "Ledger"}, {11000, 17000, 1, "Ledger"}, {2087, 2913, 0, "A8"},
  };
  for (const Case& c : cases) {
    // A side may be off by less than ten thousandths: 8505 still counts as 8500 and 8510 does not.
    // The sides are compared in the order the orientation gives, so 11693 x 8268 marked 0 is not
    // A4. Without a match the index is kPaperCount, which is tested before kPapers is read.
    const int at = FindPaperIndex(c.width, c.height, c.orientation);
    EXPECT_EQ(at == kPaperCount ? std::string("Custom") : std::string(kPapers[at].name), c.paper)
        << c.width << " x " << c.height << " " << c.orientation;
  }
}

class PageSetup : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    AfxClearModalActions();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    // Undo work that a failed test left open is closed first; then the document's steps are
    // cleared while `doc` still exists.
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    LinkFixture::TearDown();
  }
  // Setting a selection or a radio button by code does not notify the dialog, so the tests send
  // the WM_COMMAND that a user's click would cause and let waiting messages run before they look
  // at the result.
  static void Command(CWnd* w, int id, int code)
  {
    w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
    AfxPumpMessages();
  }
  static std::string Text(CWnd* w, int id)
  {
    CString s;
    w->GetDlgItemText(id, s);
    return static_cast<const char*>(s);
  }
  static int Paper(CWnd* w) { return static_cast<CComboBox*>(w->GetDlgItem(2244))->GetCurSel(); }
};

TEST_F(PageSetup, A4InLandscapeKeepsItsExactSize)
{
  CPageSetupDlg dlg;
  dlg.m_width = 8500;
  dlg.m_height = 11000;
  dlg.m_orientation = 0;
  struct Seen {
    int papers = 0, first = -1, afterTyping = -1, afterCustom = -1;
    std::string width, height, swappedWidth, a4Width, a4Height, customWidth;
  } seen;
  AfxQueueModalAction([&](CWnd* w) {
    seen.papers = static_cast<CComboBox*>(w->GetDlgItem(2244))->GetCount();
    seen.first = Paper(w);
    seen.width = Text(w, 100);
    seen.height = Text(w, 102);
    // landscape swaps the fields
    w->CheckRadioButton(105, 106, 106);
    Command(w, 106, BN_CLICKED);
    seen.swappedWidth = Text(w, 100);
    // A4 in landscape
    static_cast<CComboBox*>(w->GetDlgItem(2244))->SetCurSel(13);
    // Landscape is already set, so A4 comes in with its long side as the width: 11693 shows as
    // "11.69 in".
    Command(w, 2244, CBN_SELCHANGE);
    seen.a4Width = Text(w, 100);
    seen.a4Height = Text(w, 102);
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seen.papers, 24);
  EXPECT_EQ(seen.first, 0) << "Letter";
  EXPECT_EQ(seen.width, "8.50 in");
  EXPECT_EQ(seen.height, "11.00 in");
  EXPECT_EQ(seen.swappedWidth, "11.00 in");
  EXPECT_EQ(seen.a4Width, "11.69 in");
  EXPECT_EQ(seen.a4Height, "8.27 in");
  EXPECT_EQ(dlg.m_orientation, 1);
  // The fields show 11.69 and 8.27, yet the result is 11693 and 8268, not 11690 and 8270. OK must
  // keep the paper's exact size and not read the rounded texts back.
  EXPECT_EQ(dlg.m_width, 11693) << "11.693 in";
  EXPECT_EQ(dlg.m_height, 8268) << "8.268 in";
}

TEST_F(PageSetup, TypingSelectsCustomAndShortSidesAreRefused)
{
  CPageSetupDlg dlg;
  dlg.m_width = 8268;
  dlg.m_height = 11693;
  int first = -1, afterTyping = -1, stayed = 0;
  std::string afterCustom, message;
  AfxQueueModalAction([&](CWnd* w) {
    first = Paper(w);
    w->SetDlgItemText(100, "1.5");
    Command(w, 100, EN_CHANGE);
    afterTyping = Paper(w);
    // choosing "Custom" leaves the fields
    static_cast<CComboBox*>(w->GetDlgItem(2244))->SetCurSel(kPaperCount);
    Command(w, 2244, CBN_SELCHANGE);
    afterCustom = Text(w, 100);
    ui.dialogs.clear();
    // 1.5 in is under the least side of 2, so OK is refused and the dialog stays open. `stayed`
    // and the message are taken at this point because the second OK closes it.
    Command(w, IDOK, BN_CLICKED);
    stayed = w->IsWindowVisible() ? 1 : 0;
    message = ui.dialogs.empty() ? "" : ui.dialogs.back().text;
    w->SetDlgItemText(100, "7.25");
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(first, 13) << "A4";
  EXPECT_EQ(afterTyping, kPaperCount);
  EXPECT_EQ(afterCustom, "1.5");
  EXPECT_EQ(stayed, 1);
  // rfind limited to position 0 tests how the message begins and leaves its ending open.
  EXPECT_EQ(message.rfind("Value must be >= 2", 0), 0u) << message;
  EXPECT_EQ(dlg.m_width, 7250);
  EXPECT_EQ(dlg.m_height, 11693);
}

TEST_F(PageSetup, TheCommandAppliesThePageInOneUndoStep)
{
  PageSetupInfo before;
  doc->GetPageSetup(&before);
  const RECT pageBefore = doc->m_pageRect;
  AfxQueueModalAction([&](CWnd* w) {
    // Legal comes in as 8500 x 14000 and the landscape click turns it to 14000 x 8500, the size
    // expected below.
    static_cast<CComboBox*>(w->GetDlgItem(2244))->SetCurSel(3);  // Legal
    Command(w, 2244, CBN_SELCHANGE);
    w->CheckRadioButton(105, 106, 106);
    Command(w, 106, BN_CLICKED);
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(PageSetupCmd(doc.get()));
  PageSetupInfo after;
  doc->GetPageSetup(&after);
  EXPECT_EQ(after.width, 14000);
  EXPECT_EQ(after.height, 8500);
  EXPECT_EQ(after.landscape, 1);
  char name[256] = "";
  ASSERT_TRUE(GetUndoMenuText(name, false));
  EXPECT_NE(std::string(name).find("Page Setup"), std::string::npos) << name;
  // A single undo has to bring back width, height and orientation together. The page is compared
  // by its extents, not by its corners.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_pageRect.right - doc->m_pageRect.left, pageBefore.right - pageBefore.left);
  EXPECT_EQ(doc->m_pageRect.bottom - doc->m_pageRect.top, pageBefore.bottom - pageBefore.top);
  EXPECT_EQ(doc->m_landscape, before.landscape == 1);
  // Cancel changes nothing
  AfxQueueModalAction([](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
  EXPECT_FALSE(PageSetupCmd(doc.get()));
}

}  // namespace
