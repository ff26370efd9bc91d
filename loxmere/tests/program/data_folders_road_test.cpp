// The data files of the started program: the start copies the shipped
// files into the user's data folder and reads map.ini from there; a user
// copy made earlier is kept as it is and read; a map.ini in the LocalDir
// folder of the registry wins over the user's; run from its build tree the
// program copies nothing and finds the files above its folder first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Globals.h"
#include "program_fixture.h"
#include "shell/MessageDialog.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

const std::string kReportIni = "[Loxmere]\nErrFlags=" + std::to_string(146 | 0x4000) + "\n";

class DataFoldersRoad : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    ProgramFixture::TearDown();
    DestroyMessageReportWindow();
  }
  fs::path MapIni() const { return fs::path(static_cast<const char*>(g_app.m_mapIniPath)); }
};

class ShippedFiles : public DataFoldersRoad {};

TEST_F(ShippedFiles, AreCopiedForTheUserAndMapIniIsReadFromThere)
{
  for (const char* name : {"map.ini", "attrib.ini", "ColorSpectrum.ini"}) {
    ASSERT_TRUE(fs::exists(UserData() / name)) << name;
    EXPECT_EQ(Read(UserData() / name), Read(programDir / name)) << name;
  }
  // files the installation does not hold are not made up
  EXPECT_FALSE(fs::exists(UserData() / "STREET.DEF"));
  EXPECT_EQ(fs::canonical(MapIni()), fs::canonical(UserData() / "map.ini"));
  EXPECT_EQ(g_errFlags & 0x4000, 0u);
}

class AnEarlierUserCopy : public DataFoldersRoad {
 protected:
  void BeforeStart() override
  {
    fs::create_directories(UserData());
    lxtest::WriteFile(UserData() / "map.ini", kReportIni);
  }
};

TEST_F(AnEarlierUserCopy, IsKeptAsItIsAndRead)
{
  EXPECT_EQ(Read(UserData() / "map.ini"), kReportIni) << "the program's copy does not overwrite it";
  EXPECT_NE(Read(programDir / "map.ini"), kReportIni);
  EXPECT_EQ(fs::canonical(MapIni()), fs::canonical(UserData() / "map.ini"));
  EXPECT_NE(g_errFlags & 0x4000, 0u) << "the user's map.ini was read";
}

class LocalDirMapIni : public DataFoldersRoad {
 protected:
  void BeforeStart() override
  {
    fs::create_directories(root / "local");
    lxtest::WriteFile(root / "local" / "map.ini", kReportIni);
    SetLocalDir((root / "local").string());
  }
};

TEST_F(LocalDirMapIni, WinsOverTheUsersCopy)
{
  ASSERT_TRUE(fs::exists(UserData() / "map.ini"));
  EXPECT_EQ(fs::canonical(MapIni()), fs::canonical(root / "local" / "map.ini"));
  EXPECT_NE(g_errFlags & 0x4000, 0u);
}

class FromTheBuildTree : public DataFoldersRoad {
 protected:
  void BeforeStart() override
  {
    MakeDevTree();
    lxtest::WriteFile(install / "map.ini", kReportIni);
  }
};

TEST_F(FromTheBuildTree, CopiesNothingAndFindsTheFilesAboveItsFolderFirst)
{
  EXPECT_FALSE(fs::exists(UserData() / "map.ini"));
  EXPECT_FALSE(fs::exists(UserData() / "attrib.ini"));
  EXPECT_EQ(fs::canonical(MapIni()), fs::canonical(install / "map.ini"));
  EXPECT_NE(g_errFlags & 0x4000, 0u);
}

}  // namespace
