// The recent-file list of the started program as a user changes it: the
// count set on the General page of Tools > Options replaces the list at
// once, and the files saved or opened afterwards are the ones it remembers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/PropSheet.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

class RecentFilesRoad : public lxtest::ProgramFixture {
 protected:
  // Tools > Options with the recent-file count set to the text, then OK.
  void SetRecentFileCount(const char* count)
  {
    ChooseFromMenu("Tools", 1005, {[count](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     sheet->GetActivePage()->SetDlgItemText(2678, count);
                     sheet->PressButton(PSBTN_OK);
                   }});
  }
  std::string SaveMapAs(const char* name)
  {
    const fs::path path = root / name;
    ChooseFromMenu("File", 57604, {lxtest::ChooseFile(path.string())});
    EXPECT_TRUE(fs::exists(path));
    return path.string();
  }
};

TEST_F(RecentFilesRoad, AMapSavedAfterTheCountChangedIsRememberedFirst)
{
  ASSERT_NE(g_app.GetRecentFileList(), nullptr);
  SetRecentFileCount("6");
  CMapRecentFileList* recent = g_app.GetRecentFileList();
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->GetSize(), 6);
  const std::string path = SaveMapAs("kept.vkm");
  ASSERT_EQ(g_app.GetRecentFileList(), recent);
  EXPECT_EQ(std::string((*recent)[0].GetString()), path);
  EXPECT_EQ(std::string(g_app.GetVersionedProfileString("Recent File List", "File1", "").GetString()), path);
}

// A program started with no recent-file list gets one when the count is
// raised, and it takes the next file saved.
class NoRecentFilesAtStart : public RecentFilesRoad {
 protected:
  void BeforeStart() override { ASSERT_TRUE(g_app.WriteVersionedProfileInt("Settings", "MRUSize", 0)); }
};

TEST_F(NoRecentFilesAtStart, RaisingTheCountStartsAListThatTakesTheNextSavedMap)
{
  EXPECT_EQ(g_app.GetRecentFileList(), nullptr);
  SetRecentFileCount("3");
  CMapRecentFileList* recent = g_app.GetRecentFileList();
  ASSERT_NE(recent, nullptr);
  const std::string path = SaveMapAs("first.vkm");
  EXPECT_EQ(std::string((*recent)[0].GetString()), path);
  // and none again: nothing is remembered, nothing breaks
  SetRecentFileCount("0");
  EXPECT_EQ(g_app.GetRecentFileList(), nullptr);
  SaveMapAs("second.vkm");
  EXPECT_EQ(std::string(g_app.GetVersionedProfileString("Recent File List", "File1", "").GetString()), path);
}

}  // namespace

namespace {

// The File menu names the remembered maps in place of its "Recent File"
// item, most recent first; choosing one opens it again. With none
// remembered the item stands greyed.
TEST_F(RecentFilesRoad, TheFileMenuOpensARememberedMap)
{
  ChooseFromMenu("File", 1007);  // Close All: nothing remembered yet
  EXPECT_FALSE(frame->MenuBar().ChooseMenuItem("File", 57616));
  ChooseFromMenu("File", 57600);
  const std::string older = SaveMapAs("older.vkm");
  ChooseFromMenu("File", 57600);
  const std::string newer = SaveMapAs("newer.vkm");
  ChooseFromMenu("File", 1007);
  ASSERT_TRUE(windows.files->Documents().empty());
  ChooseFromMenu("File", 57617);  // the second entry: the older map
  ASSERT_EQ(windows.files->Documents().size(), 1u);
  EXPECT_EQ(std::string(windows.files->Documents()[0]->GetPathName().GetString()), older);
  // it is now the most recent
  ASSERT_NE(g_app.GetRecentFileList(), nullptr);
  EXPECT_EQ(std::string((*g_app.GetRecentFileList())[0].GetString()), older);
  EXPECT_EQ(std::string((*g_app.GetRecentFileList())[1].GetString()), newer);
}

// A remembered map whose file has gone since: choosing it says "Unable to
// find" with its path, and no map opens.
TEST_F(RecentFilesRoad, ARememberedMapThatHasGoneIsNotFound)
{
  const std::string gone = SaveMapAs("gone.vkm");
  ChooseFromMenu("File", 1007);
  ASSERT_TRUE(windows.files->Documents().empty());
  ASSERT_TRUE(fs::remove(gone));
  ui.dialogs.clear();
  ChooseFromMenu("File", 57616);
  EXPECT_TRUE(windows.files->Documents().empty());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + gone);
}

}  // namespace
