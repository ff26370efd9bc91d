/*
 * Checks where data files are looked for and how the user's own copies come about, on real folders
 * inside the fixture's temporary installation. The tests put files in the program, per-user,
 * all-users, LocalDir and current folders, then compare the path found with the expected one.
 * Others run the set-up step that copies shipped files to the per-user folder and read its error
 * dialogs from the fixture's recorded list. Whether the program stands in a source tree changes
 * both the search and the copying, so tests switch that state through MakeDevTree.
 */
#include "base/DataFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "base/tests/data_env_support.h"

namespace {

using lxtest::DataEnvFixture;
using lxtest::ReadFile;
using lxtest::WriteFile;
namespace fs = std::filesystem;

class DataFiles : public DataEnvFixture {
 protected:
  // Turns a failed search into an empty string, so one comparison checks both the result and the
  // path.
  std::string Find(const char* name, bool searchDataFolders = true)
  {
    char buffer[MAX_PATH];
    if (!FindDataFile(name, buffer, sizeof buffer, searchDataFolders))
      return "";
    return buffer;
  }
};

TEST_F(DataFiles, Folders)
{
  EXPECT_EQ(std::string(GetProgramFolder()), programDir.string());
  EXPECT_FALSE(DevTreeProbe());
  EXPECT_EQ(std::string(MakeDataFolderPath()), UserData().string());
  EXPECT_EQ(std::string(MakeCommonDataFolderPath()), CommonData().string());
  EXPECT_EQ(std::string(GetShellFolderPath(CSIDL_APPDATA)), userBase.string());
  // An id that names no folder gives empty text.
  EXPECT_EQ(std::string(GetShellFolderPath(0x7777)), "");
}

TEST_F(DataFiles, DevTreeIsTheSourceTreeAboveTheProgram)
{
  EXPECT_FALSE(DevTreeProbe());
  // a build folder above the program is where an installed program stands
  WriteFile(install / "CMakeCache.txt", "# build folder\n");
  // The probe has already answered once; the reset makes the next call look at the disk again, so
  // the new file is really judged.
  ResetDataFolderCache();
  EXPECT_FALSE(DevTreeProbe());
  MakeDevTree();
  EXPECT_TRUE(DevTreeProbe());
}

TEST_F(DataFiles, SearchOrder)
{
  // The same file in every place; each removal shows the next place.
  fs::path localDir = root / "local";
  fs::create_directories(localDir);
  fs::create_directories(UserData());
  fs::create_directories(CommonData());
  // Without the source tree the parent folder of the program would not be searched, and the first
  // place in the list would fail.
  MakeDevTree();
  SetLocalDir(localDir.string());
  // The array is in the expected order of search: source tree, LocalDir, per-user, all-users,
  // program folder, current folder.
  const fs::path places[] = {install / "x.ini", localDir / "x.ini", UserData() / "x.ini",
                             CommonData() / "x.ini", programDir / "x.ini", cwd / "x.ini"};
  for (const fs::path& p : places)
    WriteFile(p, p.string());
  // Each file holds its own path and is removed once found, so the next round must fall through to
  // the following place. After the sixth removal nothing is left to find.
  for (const fs::path& p : places) {
    EXPECT_EQ(Find("x.ini"), p.string());
    fs::remove(p);
  }
  EXPECT_EQ(Find("x.ini"), "");
}

TEST_F(DataFiles, WithoutDataFoldersOnlyLocalDirAndTheDefaultSearch)
{
  fs::create_directories(UserData());
  fs::create_directories(CommonData());
  WriteFile(UserData() / "CityState.CSV", "user");
  WriteFile(CommonData() / "CityState.CSV", "common");
  // Both data folders hold the file, yet with the flag off neither is looked at. The copy put
  // beside the program below is then found by the default search.
  EXPECT_EQ(Find("CityState.CSV", false), "");
  EXPECT_EQ(Find("CityState.CSV", true), (UserData() / "CityState.CSV").string());
  WriteFile(programDir / "CityState.CSV", "program");
  EXPECT_EQ(Find("CityState.CSV", false), (programDir / "CityState.CSV").string());
}

TEST_F(DataFiles, LocalDirWinsOverTheUserFolderAndIsReadEachTime)
{
  fs::create_directories(UserData());
  WriteFile(UserData() / "map.ini", "user");
  EXPECT_EQ(Find("map.ini"), (UserData() / "map.ini").string());
  fs::path localDir = root / "local";
  fs::create_directories(localDir);
  WriteFile(localDir / "map.ini", "local");
  SetLocalDir(localDir.string());
  EXPECT_EQ(Find("map.ini"), (localDir / "map.ini").string());
  // The value changes with no cache reset in between, so the search has to read LocalDir anew on
  // each call. A LocalDir without the file does not end the search; the per-user copy is found
  // again.
  SetLocalDir((root / "elsewhere").string());  // a folder without the file
  EXPECT_EQ(Find("map.ini"), (UserData() / "map.ini").string());
}

TEST_F(DataFiles, FindDataFileStringAndSmallBuffers)
{
  WriteFile(programDir / "attrib.ini", "a");
  CString path;
  ASSERT_TRUE(FindDataFileString("attrib.ini", path, true));
  EXPECT_EQ(std::string(path), (programDir / "attrib.ini").string());
  // Eight bytes cannot hold even the bare file name, so the search must report failure although
  // the file exists.
  char tiny[8];
  EXPECT_FALSE(FindDataFile("attrib.ini", tiny, sizeof tiny, true));
  EXPECT_FALSE(FindDataFileString("nowhere.ini", path, true));
}

TEST_F(DataFiles, SetupCopiesOnceAndNeverOverwritesTheUserCopy)
{
  WriteFile(programDir / "map.ini", "shipped 1");
  SetupUserDataFolder("map.ini");
  EXPECT_EQ(ReadFile(UserData() / "map.ini"), "shipped 1");

  WriteFile(UserData() / "map.ini", "the user's own");
  WriteFile(programDir / "map.ini", "shipped 2, newer");
  // The shipped file now differs and is newer, but an existing user copy is kept whatever its age
  // or contents.
  SetupUserDataFolder("map.ini");
  EXPECT_EQ(ReadFile(UserData() / "map.ini"), "the user's own");

  SetupUserDataFolder("STREET.DEF");  // not shipped: nothing happens
  EXPECT_FALSE(fs::exists(UserData() / "STREET.DEF"));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(DataFiles, NoCopiesInTheDevelopmentTree)
{
  // In a source tree the set-up step makes no per-user copy, the search prefers the tree's own
  // file to the one beside the program, and the path for user data leads to the program folder.
  MakeDevTree();
  WriteFile(programDir / "map.set", "shipped");
  WriteFile(install / "map.set", "source tree");
  SetupUserDataFolder("map.set");
  EXPECT_FALSE(fs::exists(UserData() / "map.set"));
  EXPECT_EQ(Find("map.set"), (install / "map.set").string());
  EXPECT_EQ(std::string(GetUserDataFilePath("map.set")), (programDir / "map.set").string());
}

TEST_F(DataFiles, SetupReportsAFolderThatCannotBeMade)
{
  // A file stands where the per-user folder's first level should be.
  WriteFile(userBase / "Veltmark", "not a folder");
  WriteFile(programDir / "attrib.ini", "shipped");
  SetupUserDataFolder("attrib.ini");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks how the message begins and
  // leaves the rest of its text open.
  EXPECT_EQ(ui.dialogs[0].text.rfind("Unable to create folder(s) " + UserData().string(), 0), 0u)
      << ui.dialogs[0].text;
  // The program goes on and finds its own copy by the default search.
  EXPECT_EQ(Find("attrib.ini"), (programDir / "attrib.ini").string());
}

TEST_F(DataFiles, SetupReportsAFailedCopy)
{
  fs::create_directories(UserData());
  WriteFile(programDir / "ColorSpectrum.ini", "x");
  // A dangling link where the copy should go: no user copy, yet the copy
  // cannot be made without replacing something.
  fs::create_symlink(root / "gone", UserData() / "ColorSpectrum.ini");
  // Existence tests follow links, so the dangling link looks like a missing user copy and the copy
  // is attempted.
  SetupUserDataFolder("ColorSpectrum.ini");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  std::string expected = "Unable to copy " + (programDir / "ColorSpectrum.ini").string() + " to " +
                         (UserData() / "ColorSpectrum.ini").string() + "\nError = ";
  EXPECT_EQ(ui.dialogs[0].text.rfind(expected, 0), 0u) << ui.dialogs[0].text;
  // Something must follow "Error = ", but its wording is not fixed here.
  EXPECT_GT(ui.dialogs[0].text.size(), expected.size());
  // Had the copy been written through the link, its target would now exist.
  EXPECT_FALSE(fs::exists(root / "gone"));
}

TEST_F(DataFiles, GetUserDataFilePathMakesTheFolder)
{
  // The folder must be absent beforehand, or the last check would not show that asking for the
  // path created it.
  EXPECT_FALSE(fs::exists(UserData()));
  EXPECT_EQ(std::string(GetUserDataFilePath("UserImages.bmp")),
            (UserData() / "UserImages.bmp").string());
  EXPECT_TRUE(fs::is_directory(UserData()));
}

TEST_F(DataFiles, CreateFolderTree)
{
  fs::path two = root / "a" / "b";
  // Two missing levels are made in one call, and a trailing slash is accepted.
  EXPECT_TRUE(CreateFolderTree((two.string() + "/").c_str()));
  EXPECT_TRUE(fs::is_directory(two));
  EXPECT_TRUE(CreateFolderTree(two.c_str()));  // exists already

  WriteFile(root / "file", "x");
  // Cleared first so that the code checked afterwards can only come from this call. A file in the
  // middle of the path and a file at its end must both give 80.
  SetLastError(0);
  EXPECT_FALSE(CreateFolderTree((root / "file" / "sub").string() + "/"));
  EXPECT_EQ(GetLastError(), 80u);
  EXPECT_FALSE(fs::exists(root / "file" / "sub"));
  SetLastError(0);
  EXPECT_FALSE(CreateFolderTree((root / "file").c_str()));
  EXPECT_EQ(GetLastError(), 80u);
}

TEST_F(DataFiles, TheListOfUserFiles)
{
  std::vector<std::string> names;
  // The list has no count; a null pointer ends it.
  for (const char* const* p = g_userDataFiles; *p; ++p)
    names.push_back(*p);
  const std::vector<std::string> expected = {
      "map.set",           "map.ini",           "attrib.ini", "AttribPicturePatterns.bin",
      "AttribCLStyles.vkl", "ColorSpectrum.ini", "InternetUpdate.ini", "STREET.ABB",
      "STREET.DEF"};
  // Compares order as well as names, so a file added, dropped or moved in the list must be changed
  // here too.
  EXPECT_EQ(names, expected);
}

}  // namespace
