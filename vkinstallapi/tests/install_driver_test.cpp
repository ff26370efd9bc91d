// lx_install on a temporary prefix with HOME, the XDG folders and the
// registry store inside it, checked by the desktop's own tools: the
// launcher validates, the MIME database knows *.vkm, the default
// application of the type is our launcher, nothing is writable by group or
// others, and the uninstall leaves only the user's files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool HaveTool(const char* tool)
{
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Everything under the folder (files and folders), as paths relative to it.
std::set<std::string> Tree(const std::string& folder)
{
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out.insert(fs::relative(entry.path(), folder).string());
  return out;
}

// A folder that holds nothing but empty folders.
bool OnlyFolders(const std::string& folder)
{
  if (!fs::is_directory(folder))
    return false;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory())
      return false;
  return true;
}

class InstallDriverTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    root = dir.str();
    home = root + "/home";
    prefix = root + "/prefix";
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/maps");
    std::ofstream(home + "/maps/mine.vkm") << "the user's own map";
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    env = "env -i PATH=/usr/bin:/bin HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" +
          home + "/.local/share' XDG_DATA_DIRS='" + root + "/system' XDG_CONFIG_DIRS='" + root +
          "/systemconfig' LX_REGISTRY_FILE='" + home + "/.config/registry' ";
  }
  // Runs the driver with the arguments; its exit code.
  int Install(const std::string& arguments)
  {
    const std::string command = env + "'" + LX_INSTALL_DRIVER + "' --package '" + LX_PACKAGE + "' --prefix '" +
                                prefix + "' --quiet --log '" + root + "/install.log' " + arguments + " 2>>'" + root +
                                "/stderr.txt'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs a desktop tool inside the test's folders; its output.
  std::string Tool(const std::string& command)
  {
    const std::string out = root + "/tool.txt";
    std::system((env + command + " > '" + out + "' 2>&1").c_str());
    return Read(out);
  }

  lxtest::TempDir dir{"lxinstall"};
  std::string root, home, prefix, env;
};

}  // namespace

TEST_F(InstallDriverTest, TheDesktopKnowsTheProgramAndUninstallTakesItAllAway)
{
  const std::set<std::string> before = Tree(root);
  ASSERT_EQ(Install("--desktop"), 0) << Read(root + "/install.log") << Read(root + "/stderr.txt");
  const std::string launcher = home + "/.local/share/applications/loxmere.desktop";
  ASSERT_TRUE(fs::exists(launcher)) << Read(root + "/install.log");
  const std::string text = Read(launcher);
  EXPECT_NE(text.find("Exec=" + prefix + "/lib/loxmere/loxmere %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=application/x-loxmere-map;\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(home + "/Desktop/loxmere.desktop"));

  if (HaveTool("desktop-file-validate")) {
    EXPECT_EQ(Tool("desktop-file-validate '" + launcher + "'"), "");
  }
  // update-mime-database took the package
  const std::string globs = Read(home + "/.local/share/mime/globs2");
  EXPECT_NE(globs.find("application/x-loxmere-map:*.vkm"), std::string::npos) << globs;
  if (HaveTool("xdg-mime")) {
    EXPECT_EQ(Tool("xdg-mime query default application/x-loxmere-map"), "loxmere.desktop\n");
  }
  // the program's file-type keys and its all-users record in the store
  const std::string store = Read(home + "/.config/registry");
  EXPECT_NE(store.find("[HKEY_CLASSES_ROOT\\.vkm]\n@=\"Loxmere.Map\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"AllUsers\"=dword:00000000"), std::string::npos) << store;
  // nothing the run made is writable by group or others
  EXPECT_EQ(Tool("find '" + root + "' -perm /022 ! -type l"), "");

  ASSERT_EQ(Install("--uninstall"), 0) << Read(root + "/install.log");
  std::set<std::string> after = Tree(root);
  for (const char* ours : {"install.log", "stderr.txt", "tool.txt", "home/.config/registry"})
    after.erase(ours);
  // the standard folders of a user's home may stay, empty
  for (const char* folder : {"home/.local/share", "home/.local", "home/Desktop", "prefix"})
    if (OnlyFolders(root + "/" + folder))
      after.erase(folder);
  EXPECT_EQ(after, before);
  EXPECT_EQ(Read(home + "/maps/mine.vkm"), "the user's own map");
  EXPECT_EQ(Read(home + "/.config/registry").find("Loxmere"), std::string::npos);
}

TEST_F(InstallDriverTest, AllUsersGoesUnderThePrefixWithTheMachinesStore)
{
  ASSERT_EQ(Install("--all-users"), 0) << Read(root + "/install.log") << Read(root + "/stderr.txt");
  EXPECT_TRUE(fs::exists(prefix + "/share/applications/loxmere.desktop"));
  EXPECT_FALSE(fs::exists(home + "/.local/share/applications/loxmere.desktop"));
  EXPECT_TRUE(fs::exists(prefix + "/share/mime/packages/loxmere.xml"));
  EXPECT_NE(Read(prefix + "/etc/xdg/mimeapps.list").find("application/x-loxmere-map=loxmere.desktop;"),
            std::string::npos);
  const std::string machine = Read(prefix + "/etc/xdg/Veltmark/registry");
  EXPECT_NE(machine.find("[HKEY_LOCAL_MACHINE\\Software\\Veltmark\\Loxmere\\7]"), std::string::npos) << machine;
  EXPECT_NE(machine.find("\"AllUsers\"=dword:00000001"), std::string::npos) << machine;
  EXPECT_FALSE(fs::exists(home + "/.config/registry"));
  // nothing the run made is writable by others, nor by a group but the
  // shared data folder, which the users group may write
  EXPECT_EQ(Tool("find '" + root + "' -perm /002 ! -type l"), "");
  EXPECT_EQ(Tool("find '" + root + "' -perm /020 ! -type l"), prefix + "/share/Veltmark/Loxmere/7\n");
  ASSERT_EQ(Install("--all-users --uninstall"), 0);
  EXPECT_FALSE(fs::exists(prefix + "/share/applications/loxmere.desktop"));
  EXPECT_EQ(Read(prefix + "/etc/xdg/Veltmark/registry").find("AllUsers"), std::string::npos);
}

TEST_F(InstallDriverTest, AFailingActionRollsTheRunBack)
{
  // the package with an action the library does not have
  std::string package = Read(LX_PACKAGE);
  package.replace(package.find("VKRemovePSAPI\t210"), 17, "VKNoSuchAction\t210");
  const std::string broken = root + "/broken.pkg";
  std::ofstream(broken) << package;
  const std::set<std::string> before = Tree(root);
  const std::string command = env + "'" + LX_INSTALL_DRIVER + "' --package '" + broken + "' --prefix '" + prefix +
                              "' --quiet 2>'" + root + "/stderr.txt'";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(Read(root + "/stderr.txt").find("The installer action VKNoSuchAction is missing."), std::string::npos);
  std::set<std::string> after = Tree(root);
  after.erase("stderr.txt");
  after.erase("home/.config/registry");
  for (const char* folder : {"home/.local/share", "home/.local", "prefix"})
    if (OnlyFolders(root + "/" + folder))
      after.erase(folder);
  EXPECT_EQ(after, before);
  EXPECT_EQ(Read(home + "/.config/registry").find("Loxmere.Map"), std::string::npos);
}

TEST_F(InstallDriverTest, BadArgumentsAreRefused)
{
  EXPECT_EQ(Install("--bogus"), 2);
  EXPECT_EQ(std::system((env + "'" + LX_INSTALL_DRIVER + "' --prefix 2>/dev/null").c_str()) >> 8, 2);
}
