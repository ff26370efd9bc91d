// The file-association prompt after start-up over the registry store's
// HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Dialog.h"
#include "app/FileAssociations.h"
#include "app/tests/main_frame_support.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "win/registry.h"
#include "testsupport/TempDir.h"

namespace {

// Gives the key's default value, which is the one read under a null name. A missing key and a key
// without a default both give an empty string, and only exists tells them apart. The buffer is
// zeroed first, so a query that finds no value still leaves a valid empty string.
std::string DefaultValue(const char* subKey, bool* exists = nullptr)
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    if (exists)
      *exists = false;
    return "";
  }
  if (exists)
    *exists = true;
  char value[512] = {0};
  DWORD size = sizeof value;
  RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return value;
}

// RegSetValueA sets the default value and creates the key if it is missing, so the tests can name
// keys, and subkeys after a backslash, that do not exist yet.
void SetDefault(const char* subKey, const char* value)
{
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, subKey, REG_SZ, value, DWORD(std::strlen(value))), ERROR_SUCCESS);
}

// Filled in while the prompt is open. If shown is still false afterwards, no prompt came up.
struct Shown {
  bool shown = false;
  std::vector<std::string> listed;
};

// Answers the prompt: records what it lists, keeps the given entries
// selected, sets the check box and ends with the result.
void QueueAnswer(Shown& shown, std::vector<int> keep, bool tick, int result)
{
  // The action does not run here but when the next modal dialog opens, within
  // CheckFileAssociations. The Shown object is held by reference and has to live until then, while
  // the other arguments are copied.
  AfxQueueModalAction([&shown, keep, tick, result](CWnd* w) {
    auto* dlg = static_cast<CDialog*>(w);
    shown.shown = true;
    EXPECT_EQ(dlg->m_nIDTemplate, 586u);
    auto* list = static_cast<CListBox*>(dlg->GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    // Every entry is set explicitly, on or off, so the selection the prompt starts with does not
    // matter. With {1} and the list .vkb, .vki only .vki stays selected.
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      shown.listed.push_back(text.str());
      bool selected = false;
      for (int k : keep)
        selected = selected || k == i;
      list->SetSel(i, selected);
    }
    dlg->CheckDlgButton(101, tick ? 1 : 0);
    // OK goes through the dialog's own handler, so what it does with the selection and the check
    // box is part of the test. EndDialog only closes with the given result.
    if (result == IDOK)
      static_cast<CDialog*>(dlg)->OnOK();
    else
      dlg->EndDialog(result);
  });
}

class FileAssociationsTest : public ::testing::Test {
 protected:
  // The registry path is set before the reset, so the store that is emptied is this test's own.
  // The check runs at most once per run, and its mark has to be cleared or only the first test
  // would see a prompt.
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    dir = tempDir.str();
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    lxwin::RegistryReset();
    g_app.SetRegistryKey("FileAssociationsTest");
    ResetFileAssociationCheck();
    // ".vkm" is ours (in other case), ".vkb" belongs to another program,
    // ".vki" has no key.
    SetDefault(".vkm", "loxmere.MAP");
    SetDefault(".vkb", "Other.Program");
    SetDefault(".vkb\\ShellNew", "kept unless re-associated");
  }
  void TearDown() override
  {
    // An answer whose prompt never came would otherwise wait for the next dialog, in another test.
    AfxClearModalActions();
    lxwin::RegistryReset();
  }
  // Falls back to 0, so 0 means either that a zero was stored or that nothing was.
  int DisableValue() { return int(g_app.GetVersionedProfileInt("Settings", "DisableAssocDlg", 0)); }
  lxtest::TempDir tempDir{"lxassoc"};
  std::string dir;
};

}  // namespace

TEST_F(FileAssociationsTest, OnlyTheExtensionsNotOursNeedIt)
{
  struct Case {
    const char* ext;
    bool needs;
  } cases[] = {{".vkm", false}, {".vkb", true}, {".vki", true}};
  for (const Case& c : cases)
    EXPECT_EQ(ExtensionNeedsAssociation(c.ext), c.needs) << c.ext;
  // A key without a default value needs it too.
  HKEY key = nullptr;
  // Creates the key and sets no value, the state between a missing key and one that belongs to
  // another program.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".vki", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(ExtensionNeedsAssociation(".vki"));
  std::vector<CString> list = GetUnassociatedExtensions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0], ".vkb");
  EXPECT_STREQ(list[1], ".vki");
}

TEST_F(FileAssociationsTest, ThePromptListsTheUnassociatedAndOkWritesTheChosenOnes)
{
  Shown shown;
  QueueAnswer(shown, {1}, true, IDOK);  // only ".vki", box ticked
  CheckFileAssociations();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(shown.listed, (std::vector<std::string>{".vkb", ".vki"}));
  EXPECT_EQ(DefaultValue(".vki"), "Loxmere.Map");
  EXPECT_EQ(DefaultValue(".vkb"), "Other.Program");  // not chosen: unchanged
  EXPECT_EQ(DefaultValue(".vkb\\ShellNew"), "kept unless re-associated");
  EXPECT_EQ(DisableValue(), 1);

  // At most once per run.
  Shown again;
  // Queued as a detector: if the prompt opened a second time, this action would run and set
  // again.shown.
  QueueAnswer(again, {0, 1}, false, IDOK);
  CheckFileAssociations();
  EXPECT_FALSE(again.shown);
  AfxClearModalActions();
}

TEST_F(FileAssociationsTest, ChosenKeysAreWrittenAnewAndTheMapTypeIsRegistered)
{
  // Takes the one extension that was ours away, so all three are listed and can be chosen by the
  // indices 0 to 2.
  SetDefault(".vkm", "Somebody.Else");
  SetDefault(".vkm\\OpenWithProgids", "stale");
  Shown shown;
  QueueAnswer(shown, {0, 1, 2}, false, IDOK);
  CheckFileAssociations();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(shown.listed, (std::vector<std::string>{".vkm", ".vkb", ".vki"}));
  for (const char* ext : {".vkm", ".vkb", ".vki"})
    EXPECT_EQ(DefaultValue(ext), "Loxmere.Map") << ext;
  // Starts as true, so only a key that is really missing can turn it to false.
  bool exists = true;
  DefaultValue(".vkm\\OpenWithProgids", &exists);
  EXPECT_FALSE(exists);  // deleted with all its subkeys
  DefaultValue(".vkb\\ShellNew", &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(DefaultValue("Loxmere.Map"), "Map Document");
  const std::string open = DefaultValue("Loxmere.Map\\shell\\open\\command");
  // Guards the substr below. The shortest possible form is two quotes around an empty path, then a
  // space and the quoted %1, 2 + 5 = 7 characters.
  ASSERT_GE(open.size(), 7u);
  EXPECT_EQ(open.front(), '"');  // the program's path quoted
  EXPECT_EQ(open.substr(open.size() - 5), " \"%1\"");
  EXPECT_FALSE(DefaultValue("Loxmere.Map\\DefaultIcon").empty());  // the compatible form
  EXPECT_EQ(DisableValue(), 0);  // box not ticked
  EXPECT_TRUE(GetUnassociatedExtensions().empty());
}

TEST_F(FileAssociationsTest, CancelChangesNothingEvenWithTheBoxTicked)
{
  Shown shown;
  // The entries are selected and the box is ticked, so a prompt that stored anything before
  // looking at the result would be caught.
  QueueAnswer(shown, {0, 1}, true, IDCANCEL);
  CheckFileAssociations();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(DefaultValue(".vkb"), "Other.Program");
  bool exists = true;
  DefaultValue(".vki", &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(DisableValue(), 0);
}

TEST_F(FileAssociationsTest, NeverShownWhenDisabledOrWhenAllAreAssociated)
{
  // Each row has one reason only for staying quiet: first the stored setting while two extensions
  // are still unassociated, then no extension left while the setting is 0. The second row's
  // registry entries remain, so it has to come last.
  struct Case {
    bool disable;
    bool allOurs;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    // Without clearing the mark, the second row would stay quiet merely because the check had
    // already run.
    ResetFileAssociationCheck();
    g_app.WriteVersionedProfileInt("Settings", "DisableAssocDlg", c.disable ? 1 : 0);
    if (c.allOurs)
      for (const char* ext : {".vkb", ".vki"})
        SetDefault(ext, "Loxmere.Map");
    Shown shown;
    QueueAnswer(shown, {0}, false, IDOK);
    CheckFileAssociations();
    EXPECT_FALSE(shown.shown);
    AfxClearModalActions();
  }
  // Still in its first spelling, so an extension that counts as ours is not rewritten.
  EXPECT_EQ(DefaultValue(".vkm"), "loxmere.MAP");
}

// What the prompt says and how it looks: the desktop's file manager (not the
// other system's), the two buttons side by side below the check box.
TEST_F(FileAssociationsTest, ThePromptSpeaksOfTheFileManagerWithItsButtonsInOneRow)
{
  bool shown = false;
  const std::string shot = lxtest::ShotPath("file-associations-586.png");
  // Removes a picture from an earlier run, so one found afterwards is from this run.
  std::remove(shot.c_str());
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDialog*>(w);
    shown = true;
    AfxPumpMessages();
    std::vector<std::string> texts;
    CString caption;
    dlg->GetWindowText(caption);
    texts.push_back(caption.str());
    // GetChild gives null after the last child, which ends the loop. With the caption, this
    // gathers all the texts of the prompt.
    for (int i = 0; CWnd* c = dlg->GetChild(i); ++i) {
      CString text;
      c->GetWindowText(text);
      texts.push_back(text.str());
    }
    bool fileManager = false;
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find("Windows"), std::string::npos) << t;
      fileManager = fileManager || t.find("the desktop's file manager") != std::string::npos;
    }
    EXPECT_TRUE(fileManager);
    RECT box, ok, cancel, check;
    dlg->GetWindowRect(&box);
    dlg->GetDlgItem(IDOK)->GetWindowRect(&ok);
    dlg->GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    dlg->GetDlgItem(101)->GetWindowRect(&check);
    EXPECT_EQ(ok.top, cancel.top);  // one row
    EXPECT_EQ(ok.bottom, cancel.bottom);
    EXPECT_LT(ok.right, cancel.left);  // OK first
    EXPECT_GE(ok.top, check.bottom);   // below the check box
    EXPECT_EQ(ok.right - ok.left, cancel.right - cancel.left);
    // In a dialog 300 wide each button has to stay under 100.
    EXPECT_LT(cancel.right - cancel.left, (box.right - box.left) / 3);  // neither stretched
    EXPECT_TRUE(SaveWindowShot(dlg, shot.c_str()));
    // Ends with Cancel, so the look at the prompt writes nothing; the check of the setting below
    // relies on it.
    dlg->EndDialog(IDCANCEL);
  });
  CheckFileAssociations();
  EXPECT_TRUE(shown);
  EXPECT_EQ(DisableValue(), 0);
}
