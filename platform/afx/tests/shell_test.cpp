// Opening addresses and files with the desktop, answered by the test hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Shell.h"

namespace {
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The hook holds a pointer to this fixture, so TearDown has to remove it before the fixture
    // goes away.
    AfxSetShellOpenHook([this](const char* target) -> INT_PTR {
      seen.push_back(target);
      return result;
    });
  }
  void TearDown() override { AfxSetShellOpenHook(nullptr); }
  std::vector<std::string> seen;
  // By the ShellExecute convention values above 32 mean success, so 42 is a success and the 31
  // used later a failure.
  INT_PTR result = 42;
};
}  // namespace

TEST_F(ShellTest, UrlsGoAsGiven)
{
  EXPECT_EQ(AfxShellOpenUrl("mailto:a@b.example?subject=A%20B&body=x"), 42);
  EXPECT_EQ(AfxShellOpenUrl("https://maps.example/p?q=1"), 42);
  result = 31;
  EXPECT_EQ(AfxShellOpenUrl("https://maps.example/"), 31);  // the desktop's answer
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "mailto:a@b.example?subject=A%20B&body=x");  // not encoded again
  // Empty and null addresses fail without reaching the hook: seen stays at three.
  EXPECT_LE(AfxShellOpenUrl(""), 32);
  EXPECT_LE(AfxShellOpenUrl(nullptr), 32);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ShellTest, FilesMustExist)
{
  // mkstemp replaces the X's and creates the file; only the name is needed, so the descriptor is
  // closed at once.
  char tmpl[] = "/tmp/lxshellXXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(AfxShellOpenFile(tmpl), 42);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::string("file://") + tmpl);
  std::remove(tmpl);
  // The same path fails once the file is gone, and the hook isn't asked.
  EXPECT_EQ(AfxShellOpenFile(tmpl), SE_ERR_FNF);
  EXPECT_EQ(AfxShellOpenFile(nullptr), SE_ERR_FNF);
  EXPECT_EQ(seen.size(), 1u);
}
