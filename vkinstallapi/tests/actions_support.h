// Shared set-up of the custom-action tests: a session over a small package
// in a temporary folder, with HOME, the XDG folders and the registry store
// inside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "installer/Msi.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

namespace actions_test {

// A file that cannot be opened reads as "", so check that it exists where empty and missing must
// differ.
inline std::string Read(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ActionsTest : public ::testing::Test {
 protected:
  // The order matters: the environment comes before the registry reset, the package before its
  // properties, and TARGETDIR before the directories are resolved beneath it. INSTALLDIR then
  // becomes the prefix plus "/lib/loxmere/".
  void SetUp() override
  {
    root = dir.str();
    home = root + "/home";
    prefix = root + "/prefix";
    std::system(("mkdir -p '" + home + "/.config' '" + prefix + "/lib/loxmere' '" + prefix + "/share/loxmere'").c_str());
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", home + "/.config");
    Set("XDG_DATA_HOME", home + "/.local/share");
    Set("XDG_DATA_DIRS", root + "/system");
    Set("LX_COMMON_APPDATA_DIR", prefix + "/share");
    // Keeps a value inherited from the caller's environment out of the tests.
    unsetenv("LX_APPDATA_DIR");
    Set("LX_REGISTRY_FILE", root + "/registry");
    lxwin::RegistryReset();
    std::string error;
    ASSERT_TRUE(session.Database().Parse(kPackage, &error)) << error;
    session.ApplyPropertyTable();
    session.SetProperty("TARGETDIR", prefix);
    session.SetTargetPath("ProgramMenuFolder", home + "/.local/share/applications");
    ASSERT_TRUE(session.ResolveDirectories(&error)) << error;
    session.SetQuiet(true);
  }
  // Drops the registry state held in memory, so the next test does not start with this one's.
  void TearDown() override { lxwin::RegistryReset(); }
  static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  // The messages the actions showed (the log's lines of boxes).
  std::vector<std::string> Messages(const std::string& caption) const
  {
    std::vector<std::string> out;
    // Keeps lines starting with the caption and ": ", then cuts both off: "Caption: text" loses 7
    // + 2 characters.
    for (const std::string& line : session.LogLines())
      if (line.rfind(caption + ": ", 0) == 0)
        out.push_back(line.substr(caption.size() + 2));
    return out;
  }

  // Each table is its name, a line of columns and tab-separated rows. The Shortcut key must equal
  // VKProp_AppBaseFileName, by which the launcher is found.
  static constexpr char kPackage[] =
      "[Property]\nProperty\tValue\nProductName\tLoxmere\nVKProp_AppBaseFileName\tloxmere\n"
      "[Directory]\nDirectory\tDirectory_Parent\tDefaultDir\n"
      "INSTALLDIR\tTARGETDIR\tlib/loxmere\nAPPDATA\tTARGETDIR\tshare/loxmere\n"
      "[Shortcut]\nShortcut\tDirectory_\tName\nloxmere\tProgramMenuFolder\tLoxmere\n"
      "[Registry]\nRegistry\tRoot\tKey\tName\tValue\n"
      "LocalMachineBaseKey\t2\tSoftware\\Veltmark\\Loxmere\\7\tInstallDir\t[INSTALLDIR]\n";

  // Declared first and so destroyed last: the folder outlives the session that works in it.
  lxtest::TempDir dir{"lxactions"};
  std::string root, home, prefix;
  lxinst::Session session;
};

}  // namespace actions_test
