// Help > About Loxmere: the version line, the licence page beside the
// program and the System File Information list, as a user reaches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "program_fixture.h"

namespace {

// Opens the About box from the menu and works through it and the module list with one action for
// each dialog. The actions press buttons by control id and store what they see in locals of the
// test, which are checked after the menu choice returns.
std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class AboutBoxRoad : public lxtest::ProgramFixture {};

TEST_F(AboutBoxRoad, TheAboutBoxShowsTheVersionAndLeadsToTheModuleList)
{
  const std::filesystem::path licence = programDir / "license.htm";
  // With the page gone, the licence button must report the full path it looked for; remove accepts
  // a file that is already absent.
  std::filesystem::remove(licence);
  std::string version;
  int all = -1, inMemory = -1;
  bool allChecked = false;
  ChooseFromMenu("Help", 57664,
                 {[&](CWnd* d) {
                    version = TextOf(d->GetDlgItem(101));
                    Press(d, 107);  // License Agreement: not beside the program
                    Press(d, 105);  // System Info
                    Press(d, IDOK);
                  },
                  [&](CWnd* d) {
                    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(100));
                    ASSERT_NE(list, nullptr);
                    allChecked = static_cast<CButton*>(d->GetDlgItem(101))->GetCheck() == BST_CHECKED;
                    all = list->GetItemCount();
                    static_cast<CButton*>(d->GetDlgItem(101))->SetCheck(BST_UNCHECKED);
                    static_cast<CButton*>(d->GetDlgItem(103))->SetCheck(BST_CHECKED);
                    // SetCheck changes the marks without notifying the dialog, so the click is
                    // sent as well before the list is counted again.
                    Press(d, 103);  // In memory
                    inMemory = list->GetItemCount();
                    Press(d, IDOK);
                  }});
  // rfind from position 0 can match only at the start, which leaves the text after the dash free.
  EXPECT_EQ(version.rfind("Loxmere  Version 7.4.2986 - ", 0), 0u) << version;
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + licence.string());
  EXPECT_TRUE(allChecked);
  EXPECT_GT(inMemory, 0);
  // Equal counts are allowed, since every listed module may be in memory.
  EXPECT_GE(all, inMemory);
}

}  // namespace
