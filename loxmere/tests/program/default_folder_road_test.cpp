// The default folder in the started program: the folder stored in the
// settings is made current at start-up; the folder typed on the General page
// of Tools > Options is made current at once and stored; an empty one makes
// the per-user folder named in the registry (LocalDir) current, or the
// program's folder without it, and is stored empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/PropSheet.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path CurrentFolder() { return fs::canonical(fs::current_path()); }

class DefaultFolderRoad : public lxtest::ProgramFixture {
 protected:
  // Tools > Options with the default folder box of the General page set to
  // the text, then OK.
  void OptionsDefaultFolder(const std::string& text)
  {
    ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     ASSERT_EQ(sheet->GetActiveIndex(), 0);
                     sheet->GetActivePage()->SetDlgItemText(146, text.c_str());
                     sheet->PressButton(PSBTN_OK);
                   }});
  }
  std::string StoredDefaultFolder()
  {
    return static_cast<const char*>(g_app.GetVersionedProfileString("Settings", "DefaultPath", "?"));
  }
};

TEST_F(DefaultFolderRoad, TheFolderTypedInOptionsBecomesCurrentAndIsStored)
{
  const fs::path maps = root / "maps";
  fs::create_directories(maps);
  ASSERT_NE(CurrentFolder(), maps);
  OptionsDefaultFolder(maps.string());
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(CurrentFolder(), maps);
  EXPECT_EQ(StoredDefaultFolder(), maps.string());
  EXPECT_EQ(std::string(static_cast<const char*>(g_app.GetDefaultPath())), maps.string());
}

TEST_F(DefaultFolderRoad, AnEmptyFolderWithoutLocalDirMakesTheProgramFolderCurrentAndIsStoredEmpty)
{
  const fs::path maps = root / "maps";
  fs::create_directories(maps);
  OptionsDefaultFolder(maps.string());
  ASSERT_EQ(CurrentFolder(), maps);
  OptionsDefaultFolder("");
  EXPECT_EQ(CurrentFolder(), fs::canonical(programDir));
  EXPECT_EQ(StoredDefaultFolder(), "");
}

TEST_F(DefaultFolderRoad, AnEmptyFolderMakesTheLocalDirOfTheRegistryCurrent)
{
  const fs::path maps = root / "maps", local = root / "local";
  fs::create_directories(maps);
  fs::create_directories(local);
  SetLocalDir(local.string());
  OptionsDefaultFolder(maps.string());
  ASSERT_EQ(CurrentFolder(), maps);
  OptionsDefaultFolder("");
  EXPECT_EQ(CurrentFolder(), local);
  EXPECT_EQ(StoredDefaultFolder(), "");
}

// The folder stored by an earlier run is current once the program has started.
class DefaultFolderAtStart : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    fs::create_directories(root / "stored");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Settings", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string folder = (root / "stored").string();
    ASSERT_EQ(RegSetValueExA(key, "DefaultPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(DefaultFolderAtStart, TheStoredFolderIsCurrent)
{
  EXPECT_EQ(CurrentFolder(), root / "stored");
}

}  // namespace
