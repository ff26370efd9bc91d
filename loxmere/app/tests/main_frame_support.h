// Test support for the main frame: a registry store of the test's own, the
// program's menus, every pane shown as on a first run, and a frame made and
// settled.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "shell/MapApp.h"
#include "testsupport/TempDir.h"

namespace lxtest {

// Where the tests leave the pictures they take, to be looked at: the folder
// "shots" beside the test program.
inline std::string ShotPath(const char* name)
{
  char self[4096] = {0};
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = n > 0 ? std::string(self, size_t(n)) : std::string("./x");
  folder = folder.substr(0, folder.rfind('/')) + "/shots";
  std::system(("mkdir -p '" + folder + "'").c_str());
  return folder + "/" + name;
}

class MainFrameFixture : public ::testing::Test {
 protected:
  explicit MainFrameFixture(const char* registryKey) : m_registryKey(registryKey) {}
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    RegisterProgramMenus();
    dir = tempDir.str();
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    g_app.SetRegistryKey(m_registryKey);
    for (int i = 0; i < PaneCount; ++i)
      g_app.WriteVersionedProfileInt("Settings", GetMainPaneInfo(i).showKey, PaneShown);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  void Make(CMainFrame& f)
  {
    ASSERT_TRUE(f.LoadFrame(100, 0x00CF8000));
    AfxPumpMessages();
  }
  lxtest::TempDir tempDir{"lxframe"};
  std::string dir;

 private:
  const char* m_registryKey;
};

}  // namespace lxtest
