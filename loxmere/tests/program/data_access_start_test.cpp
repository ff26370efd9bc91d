// The data-access library at the program's start: without it in the
// program's folder the start names it ("Can't locate VK Data Access DLL",
// with OK and Cancel) and goes on to the map window without database tables; with it beside
// the program the start says nothing and the database branches have it.
#include <gtest/gtest.h>

#include <string>

#include "app/LibraryBinding.h"
#include "link/DatabaseLayers.h"
#include "program_fixture.h"

namespace {

class WithoutDataAccess : public lxtest::ProgramFixture {};

TEST_F(WithoutDataAccess, TheStartNamesTheMissingLibraryAndGoesOn)
{
  int named = 0;
  for (const auto& d : startDialogs)
    if (d.text.find("Can't locate VK Data Access DLL") != std::string::npos) {
      ++named;
      EXPECT_EQ(d.buttonSet, 1) << "a loader's message offers OK and Cancel";
    }
  EXPECT_EQ(named, 1);
  EXPECT_EQ(g_dataAccess, nullptr);
  EXPECT_FALSE(HasDatabaseLibrary());
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(doc, nullptr) << "the start goes on to the first map";
}

class WithDataAccess : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { SetProgramFolderForLoader(LX_PROGRAM_DIR); }
  void TearDown() override
  {
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
};

TEST_F(WithDataAccess, TheStartSaysNothingAndTheDatabaseBranchesHaveIt)
{
  for (const auto& d : startDialogs)
    EXPECT_EQ(d.text.find("VK Data Access"), std::string::npos) << d.text;
  EXPECT_NE(g_dataAccess, nullptr);
  EXPECT_TRUE(HasDatabaseLibrary());
}

}  // namespace
