// The Default Settings page of Tools > Options in the program as installed:
// the page lists the shipped map.set that start-up made current, a record
// chosen in its tree and given another value is written back into that file
// after OK and the save question's Yes, and the program's table holds the
// new value at once; No leaves the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "program_fixture.h"
#include "shell/DefaultSettings.h"

namespace {

int g_answer = IDYES;
std::string g_question;

class DefaultSettingsRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void TearDown() override
  {
    AfxSetMessageBoxHook(savedHook);
    ProgramFixture::TearDown();
    lxtest::UninstallAsShipped();
  }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // prCollate chosen in the tree and set to its "Yes" entry, then OK.
  void SetCollateToYes(std::string* shownPath)
  {
    savedHook = AfxSetMessageBoxHook([](const char* text, const char*, UINT) {
      g_question = text;
      return g_answer;
    });
    ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     sheet->SetActivePage(3);
                     AfxPumpMessages();
                     CPropertyPage* page = sheet->GetActivePage();
                     CString path;
                     page->GetDlgItemText(3608, path);
                     *shownPath = path.GetString();
                     auto* tree = static_cast<CTreeCtrl*>(page->GetDlgItem(3601));
                     ASSERT_NE(tree, nullptr);
                     HTREEITEM collate = nullptr;
                     for (HTREEITEM h = tree->GetRootItem(); h && !collate; h = tree->GetNextSiblingItem(h))
                       for (HTREEITEM c = tree->GetChildItem(h); c; c = tree->GetNextSiblingItem(c))
                         if (tree->GetItemText(c) == "prCollate")
                           collate = c;
                     ASSERT_NE(collate, nullptr);
                     tree->SelectItem(collate);
                     auto* value = static_cast<CComboBox*>(page->GetDlgItem(3603));
                     ASSERT_TRUE(value->IsWindowVisible());
                     ASSERT_EQ(value->GetCount(), 3);  // Internal Default, No, Yes
                     value->SetCurSel(2);
                     page->SendMessage(WM_COMMAND, MAKEWPARAM(3603, CBN_SELCHANGE), 0);
                     sheet->PressButton(PSBTN_OK);
                   }});
    AfxSetMessageBoxHook(savedHook);
  }
  AfxMessageBoxHook savedHook = nullptr;
};

TEST_F(DefaultSettingsRoad, YesWritesTheEditedRecordIntoTheCurrentSettingsFile)
{
  const std::string current = GetCurrentSettingsFile();
  ASSERT_FALSE(current.empty()) << "start-up made no settings file current";
  const std::string before = Read(current);
  ASSERT_NE(before.find("prCollate* = ;"), std::string::npos);
  g_answer = IDYES;
  std::string shown;
  SetCollateToYes(&shown);
  EXPECT_EQ(shown, current);
  EXPECT_EQ(g_question, "Save changes to '" + current + "'?");
  const std::string after = Read(current);
  const size_t at = after.find("prCollate* = 1");
  ASSERT_NE(at, std::string::npos);
  // the other records stay as they were
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  const size_t next = after.find('\n', at), nextBefore = before.find('\n', at);
  EXPECT_EQ(after.substr(next), before.substr(nextBefore));
  ASSERT_NE(GetDefSetValue(DS_prCollate), nullptr);
  EXPECT_STREQ(GetDefSetValue(DS_prCollate), "1");
}

TEST_F(DefaultSettingsRoad, NoLeavesTheFileAsItWas)
{
  const std::string current = GetCurrentSettingsFile();
  ASSERT_FALSE(current.empty());
  const std::string before = Read(current);
  g_answer = IDNO;
  std::string shown;
  SetCollateToYes(&shown);
  EXPECT_EQ(Read(current), before);
}

}  // namespace
