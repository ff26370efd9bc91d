// The address abbreviation lists dialog (605) off screen: the lists of the
// user's file, OK writing the edited lists, the default list, Delete and
// the file kept whole when it cannot be written.
#include <gtest/gtest.h>

#include "GeoTestSupport.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "geocoding/GeocodeListsDlg.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "win/messages.h"

namespace {

// In these tests 101 is the list of substitutions, 102 that of removals and 103 that of
// truncations, the order of the sections in the file.
CAbbrevListCtrl* List(CWnd* d, int id) { return static_cast<CAbbrevListCtrl*>(d->GetDlgItem(id)); }

class AbbreviationDialog : public lxtest::MessageFixture {
protected:
  void SetUp() override {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    path = (dir / "STREET.ABB").string();
    // The line before the first section and the blanks around APT are there to show that saving
    // keeps both.
    lxtest::WriteFile(path, "Lists\r\n!SUB\r\nST STREET\r\nAVE AVENUE\r\n!REMOVE\r\n#\r\n!TRUNCATION\r\n APT \r\n");
    lxtest::WriteFile(dir / "STREET.DEF", "!SUB\r\nRD ROAD\r\n!REMOVE\r\n!TRUNCATION\r\n");
  }
  void TearDown() override {
    // Drops actions that a failed test queued but never ran, so that they cannot act on the next
    // test's dialog.
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  void Prepare(CAddressAbbreviationDlg& dlg) {
    dlg.m_listPath = path;
    dlg.m_defaultPath = (dir / "STREET.DEF").string();
  }
  std::string path;
};

}  // namespace

TEST_F(AbbreviationDialog, EditsAreWrittenOnOk) {
  std::string first;
  int subs = 0;
  // DoModal returns only when the dialog is closed, so the user's steps are queued beforehand and
  // run while it is open; the last one has to close it.
  AfxQueueModalAction([&](CWnd* d) {
    CAbbrevListCtrl* s = List(d, 101);
    subs = s->GetItemCount();
    first = std::string(s->GetItemText(0, 0).GetString()) + "|" + s->GetItemText(0, 1).GetString();
    s->AddPair("Boulevard", "", 2);
    s->AddPair("avenue", "AV", 3);     // the same original again: dropped
    s->AddPair("", "X", 4);            // no original: dropped
    CAbbrevListCtrl* r = List(d, 102);
    r->AddItem(" ", 1);                // blanks only: dropped
    r->AddItem("# ", 2);               // kept with its blank
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  CAddressAbbreviationDlg dlg;
  Prepare(dlg);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(subs, 2);
  // The list shows the original first and the abbreviation second, sorted by original: AVENUE
  // leads although ST STREET comes first in the file.
  EXPECT_EQ(first, "AVENUE|AVE");
  // An entry is written as abbreviation, blank, original. BOULEVARD with its empty abbreviation
  // therefore starts with two blanks.
  EXPECT_EQ(lxtest::ReadFile(path),
            "Lists\r\n!SUB\r\nAVE AVENUE\r\n  BOULEVARD\r\nST STREET\r\n!REMOVE\r\n#\r\n# \r\n!TRUNCATION\r\n APT \r\n");
  // the substitution by a blank reads back as one
  CGeocoder g;
  ASSERT_TRUE(g.LoadAbbreviationFile(path, false));
  std::string t = "Sunset Boulevard";
  g.StandardizeStreet(t, false);
  EXPECT_EQ(t, "SUNSET");
}

TEST_F(AbbreviationDialog, DefaultListThenOkOrCancel) {
  // Cancel comes first because it must leave the file alone; the OK round then overwrites it.
  for (int ok : {0, 1}) {
    ui.answer = 1;  // Yes: overwrite
    int shown = 0;
    AfxQueueModalAction([&](CWnd* d) {
      d->SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0);
      shown = List(d, 101)->GetItemCount();
      d->SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    std::string before = lxtest::ReadFile(path);
    CAddressAbbreviationDlg dlg;
    Prepare(dlg);
    dlg.DoModal();
    // The default file has a single substitution, RD ROAD, against two in the user's file.
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs.back().text, "Your current list contents will be overwritten. Do you want to continue?");
    if (ok)
      EXPECT_EQ(lxtest::ReadFile(path), "!SUB\r\nRD ROAD\r\n!REMOVE\r\n!TRUNCATION\r\n");
    else
      EXPECT_EQ(lxtest::ReadFile(path), before);
  }
}

TEST_F(AbbreviationDialog, DeleteSelectsTheNextItem) {
  // The starting values differ from the expected results, so a queued action that never ran makes
  // the test fail.
  int afterLast = -2, afterEmpty = -2, count = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CAbbrevListCtrl* s = List(d, 101);
    // Of rows 0 and 1 the last is deleted; no row follows it, so the selection moves back to row
    // 0.
    s->SelectOnly(1);  // the last
    s->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    afterLast = s->GetSelectedItem();
    CAbbrevListCtrl* t = List(d, 103);
    t->SelectOnly(0);
    t->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    t->SendMessage(WM_KEYDOWN, VK_DELETE, 0);  // an empty list: nothing
    afterEmpty = t->GetSelectedItem();
    count = s->GetItemCount();
    s->SendMessage(WM_KEYDOWN, VK_HOME, 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  CAddressAbbreviationDlg dlg;
  Prepare(dlg);
  dlg.DoModal();
  EXPECT_EQ(afterLast, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(afterEmpty, -1);
}

TEST_F(AbbreviationDialog, AFailedSaveKeepsTheFileAndTheDialog) {
  const std::string before = lxtest::ReadFile(path);
  bool open = false;
  AfxQueueModalAction([&](CWnd* d) {
    List(d, 101)->AddPair("PLACE", "PL", 0);
    {
      // The limit of 8 bytes is shorter than the list file, so the write fails. The inner block
      // restores the old limit before the second OK.
      lxtest::FileSizeLimit limit(8);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    open = d->GetSafeHwnd() != nullptr;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // now it is written
  });
  CAddressAbbreviationDlg dlg;
  Prepare(dlg);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(open);
  // A single message in total: the first OK reported its failure and the second raised none.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves its remainder open.
  EXPECT_EQ(ui.dialogs[0].text.rfind("Unable to open " + path, 0), 0u);
  EXPECT_NE(lxtest::ReadFile(path), before);
  EXPECT_NE(lxtest::ReadFile(path).find("PL PLACE"), std::string::npos);
}
