// The session access of the custom actions and the actions themselves, on
// a temporary prefix with the user's folders and the registry store inside.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vkinstallapi/CustomActions.h"
#include "vkinstallapi/VKInstWI.h"
#include "vkinstallapi/tests/actions_support.h"
#include "win/files.h"

using actions_test::ActionsTest;
using actions_test::Read;
using actions_test::Write;

namespace {

ino_t Inode(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An access list entry as the file system keeps it: tag, rights, id.
struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
  bool operator==(const AclEntry& o) const { return tag == o.tag && perm == o.perm && id == o.id; }
};
constexpr uint32_t kNoId = 0xFFFFFFFFu;

void PrintTo(const AclEntry& e, std::ostream* os) { *os << "{" << e.tag << "," << e.perm << "," << e.id << "}"; }

// The list of that kind on the file (empty when it has none).
std::vector<AclEntry> Acl(const std::string& path, const char* name)
{
  std::vector<AclEntry> out;
  unsigned char data[1024];
  const ssize_t n = ::getxattr(path.c_str(), name, data, sizeof data);
  for (ssize_t at = 4; n > 0 && at + 8 <= n; at += 8) {
    const unsigned char* e = data + at;
    out.push_back({uint16_t(e[0] | e[1] << 8), uint16_t(e[2] | e[3] << 8),
                   uint32_t(e[4]) | uint32_t(e[5]) << 8 | uint32_t(e[6]) << 16 | uint32_t(e[7]) << 24});
  }
  return out;
}

bool SetAcl(const std::string& path, const char* name, const std::vector<AclEntry>& entries)
{
  std::vector<unsigned char> data = {2, 0, 0, 0};
  for (const AclEntry& e : entries)
    for (uint32_t v : {uint32_t(e.tag) | uint32_t(e.perm) << 16, e.id})
      for (int b = 0; b < 4; ++b) data.push_back(uint8_t(v >> (8 * b)));
  return ::setxattr(path.c_str(), name, data.data(), data.size(), 0) == 0;
}

}  // namespace

TEST(InstallerTexts, ErrorTextsPathsAndFormatting)
{
  EXPECT_EQ(SystemErrorText(987654), "error 987654");
  const std::string known = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(known.empty());
  EXPECT_NE(known.rfind("error ", 0), 0u) << known;
  EXPECT_EQ(known.find_first_of("\r\n"), std::string::npos);
  EXPECT_NE(known.back(), ' ');

  const struct {
    const char* path;
    const char* last;
  } paths[] = {
      {"/opt/Loxmere/Maps/", "Maps"}, {"/opt/Loxmere/Maps", "Maps"}, {"C:\\Programs\\Loxmere\\", "Loxmere"},
      {"bare", ""},                   {"", ""},                      {"/", ""},
  };
  for (const auto& p : paths)
    EXPECT_EQ(LastPathComponent(p.path), p.last) << p.path;
  // only the first 255 characters count
  EXPECT_EQ(LastPathComponent(std::string(250, 'a') + "/bcdefghij"), "bcde");

  for (size_t n : {10u, 255u, 256u, 1000u, 8191u})
    EXPECT_EQ(FormatText("%s", std::string(n, 'x').c_str()).size(), n) << n;
  EXPECT_EQ(FormatText("%s", std::string(20000, 'x').c_str()).size(), 8191u);  // up to 8192 with its end
  EXPECT_EQ(FormatText("error %d", 5), "error 5");
}

TEST(InstallerTexts, TheTextsOfTheThreeCatchClauses)
{
  VKInstException e("Actions.cpp", 42, 5, std::string("Access is denied."));
  EXPECT_EQ(e.module, "VKInstallAPI");
  EXPECT_EQ(InstExceptionText(e, "VKRemovePSAPI"),
            "Access is denied.\nFunction: VKRemovePSAPI\nError code: 5\nModule: VKInstallAPI\nFile: Actions.cpp, Line 42");
  const std::string std = StdExceptionText(std::runtime_error("bad things"), "VKStartAppAsync");
  EXPECT_EQ(std.rfind("bad things\nFunction: VKStartAppAsync\nError code: -1\nModule: VKInstallAPI\nFile: ", 0), 0u)
      << std;
  EXPECT_NE(std.find("VKInstWI.cpp, Line "), std::string::npos);
  const std::string unknown = UnknownExceptionText("VKSetVK_CSIDL_APPDATA");
  EXPECT_EQ(unknown.rfind("Unknown error\nFunction: VKSetVK_CSIDL_APPDATA\nError code: -1\nModule: VKInstallAPI\n", 0),
            0u);
  // the code from the last error, with its text
  SetLastError(ERROR_ACCESS_DENIED);
  VKInstException last("f", 1, 0, true);
  EXPECT_EQ(last.code, static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(last.description, SystemErrorText(ERROR_ACCESS_DENIED));
}

TEST_F(ActionsTest, BoxesAreCutAt511AndQuietRunsOnlyLogThem)
{
  ShowWarningBox(session.Handle(), "Caption", "%s", std::string(600, 'y').c_str());
  const std::vector<std::string> shown = Messages("Caption");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::string(511, 'y'));
}

TEST_F(ActionsTest, SessionAccessRaisesTheCallsResults)
{
  VKInstWI wi(session.Handle());
  EXPECT_EQ(wi.GetProperty("ProductName"), "Loxmere");
  EXPECT_EQ(wi.GetTargetPath("INSTALLDIR"), prefix + "/lib/loxmere/");
  const auto code = [](auto&& call) {
    try {
      call();
    } catch (const VKInstException& e) {
      return e.code;
    }
    return 0;
  };
  session.SetProperty("Long", std::string(256, 'p'));
  EXPECT_EQ(code([&] { wi.GetProperty("Long"); }), 234);
  EXPECT_EQ(code([&] { wi.GetTargetPath("NOWHERE"); }), 267);
  // the key value is one value, whatever it holds
  EXPECT_EQ(code([&] { wi.QueryValue("Shortcut", "Shortcut", "x' OR 'a'='a", "Directory_"); }), 259);
  EXPECT_EQ(code([&] { wi.QueryValue("Shortcut", "Shortcut", "loxmere' --", "Directory_"); }), 259);
  EXPECT_EQ(wi.QueryValue("Shortcut", "Shortcut", "loxmere", "Directory_"), "ProgramMenuFolder");
  try {
    wi.GetFolderPath(0x07);
    ADD_FAILURE() << "no folder 7 here";
  } catch (const VKInstException& e) {
    EXPECT_EQ(e.description, "Can't get CSIDL ID 7");
  }
  EXPECT_EQ(code([] { VKInstWI none(999999); }), 6);
}

TEST_F(ActionsTest, AllUsersIsRecordedOnlyWhenItDiffers)
{
  const std::string store = root + "/registry";
  const auto allUsers = [&]() -> long long {
    lxwin::RegistryReset();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltmark\\Loxmere\\7", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return -1;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, "AllUsers", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -2;
  };
  // ALLUSERS empty, no value yet: 0 is written
  EXPECT_EQ(VKSetAllUsersRegistryKey(session.Handle()), 0u);
  EXPECT_EQ(allUsers(), 0);
  // ALLUSERS set: 1
  session.SetProperty("ALLUSERS", "1");
  EXPECT_EQ(VKSetAllUsersRegistryKey(session.Handle()), 0u);
  EXPECT_EQ(allUsers(), 1);
  // and again: nothing is written (the store is replaced on every write)
  const ino_t before = Inode(store);
  EXPECT_EQ(VKSetAllUsersRegistryKey(session.Handle()), 0u);
  EXPECT_EQ(Inode(store), before);
  // a value of another type is replaced by the DWORD
  lxwin::RegistryReset();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltmark\\Loxmere\\7", 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "AllUsers", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  RegCloseKey(key);
  EXPECT_EQ(VKSetAllUsersRegistryKey(session.Handle()), 0u);
  EXPECT_EQ(allUsers(), 1);
  EXPECT_TRUE(Messages("VKInstallAPI Error").empty());

  // without the Registry row: the query's result, and its box
  lxinst::Session bare;
  bare.SetQuiet(true);
  EXPECT_EQ(VKSetAllUsersRegistryKey(bare.Handle()), 1615u);
  ASSERT_EQ(bare.LogLines().size(), 2u);  // the log line and the box
  EXPECT_NE(bare.LogLines()[1].find("Function: VKSetAllUsersRegistryKey\nError code: 1615\nModule: VKInstallAPI"),
            std::string::npos);
  // a handle that is no session
  EXPECT_EQ(VKSetAllUsersRegistryKey(424242), 6u);
}

TEST_F(ActionsTest, FolderActionsPublishTheUsersFolders)
{
  Write(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  const struct {
    UINT (*action)(MSIHANDLE);
    const char* property;
    std::string expected;
  } cases[] = {
      {VKSetVK_CSIDL_PERSONAL, "VK_CSIDL_PERSONAL", home + "/Papers"},
      {VKSetVK_CSIDL_COMMON_DOCUMENTS, "VK_CSIDL_COMMON_DOCUMENTS", home + "/Papers"},
      {VKSetVK_CSIDL_APPDATA, "VK_CSIDL_APPDATA", home + "/.local/share"},
      {VKSetVK_CSIDL_COMMON_APPDATA, "VK_CSIDL_COMMON_APPDATA", prefix + "/share"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action(session.Handle()), 0u) << c.property;
    EXPECT_EQ(session.GetProperty(c.property), c.expected);
  }
  EXPECT_EQ(::access((home + "/Papers").c_str(), F_OK), -1);  // published, not made
}

TEST_F(ActionsTest, RemovePsapiBranches)
{
  const std::string file = prefix + "/lib/loxmere/PSAPI.DLL";
  // none there
  EXPECT_EQ(VKRemovePSAPI(session.Handle()), 0u);
  EXPECT_TRUE(Messages("VKRemovePSAPI").empty());
  // there and removed
  Write(file, "old");
  EXPECT_EQ(VKRemovePSAPI(session.Handle()), 0u);
  EXPECT_EQ(::access(file.c_str(), F_OK), -1);
  EXPECT_TRUE(Messages("VKRemovePSAPI").empty());
  // there and not removable (a folder of that name): reported, still 0
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  EXPECT_EQ(VKRemovePSAPI(session.Handle()), 0u);
  const std::vector<std::string> shown = Messages("VKRemovePSAPI");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("The file \"" + file + "\" could not be removed at this time.  It must be removed manually.\nReason: ",
                           0),
            0u)
      << shown[0];
  EXPECT_GT(shown[0].size(), shown[0].find("Reason: ") + 8);
}

namespace {
std::vector<UINT> g_beeps;
}

TEST_F(ActionsTest, TheUnremovableLibrarysNoticeComesWithoutABeepAnErrorBoxWithOne)
{
  const std::string file = prefix + "/lib/loxmere/PSAPI.DLL";
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  session.SetQuiet(false);  // no box handler: the boxes go to the error stream
  g_beeps.clear();
  auto oldBeep = lxwin::SetBeepSink([](UINT type) { g_beeps.push_back(type); });
  EXPECT_EQ(VKRemovePSAPI(session.Handle()), 0u);
  EXPECT_EQ(Messages("VKRemovePSAPI").size(), 1u);
  EXPECT_TRUE(g_beeps.empty());
  // the error boxes of the actions beep
  ShowWarningBox(session.Handle(), "VKInstallAPI Error", "%s", "x");
  lxwin::SetBeepSink(oldBeep);
  ASSERT_EQ(g_beeps.size(), 1u);
  EXPECT_EQ(g_beeps[0], UINT(MB_OK));
}

// With ALLUSERS the users group gets full rights on the shared data folder,
// merged into its list, and inherited by the folders in it (those already
// there too); files keep theirs and a link is not followed.
TEST_F(ActionsTest, DataFolderGivesTheUsersGroupFullRightsWithAllUsersOnly)
{
  const std::string data = prefix + "/share/loxmere";
  const std::string outside = root + "/outside";
  std::system(("mkdir -p '" + data + "/sub/deep' '" + outside + "'").c_str());
  Write(data + "/map.set", "x");
  ::chmod((data + "/map.set").c_str(), 0640);
  ::chmod((data + "/sub").c_str(), 0700);
  ::chmod((data + "/sub/deep").c_str(), 0755);
  ASSERT_EQ(::symlink(outside.c_str(), (data + "/link").c_str()), 0);
  // an entry of the folder's own, which stays
  const std::vector<AclEntry> own = {{1, 7, kNoId}, {2, 5, 4242}, {4, 5, kNoId}, {0x10, 5, kNoId}, {0x20, 5, kNoId}};
  if (!SetAcl(data, "system.posix_acl_access", own))
    GTEST_SKIP() << "the file system of the test folder keeps no access lists";
  const group* users = ::getgrnam("users");
  ASSERT_NE(users, nullptr);
  const AclEntry granted{8, 7, uint32_t(users->gr_gid)};

  EXPECT_EQ(VKSet_APPDATA_Permissions(session.Handle()), 0u);  // not for all users: nothing
  EXPECT_EQ(Acl(data + "/sub", "system.posix_acl_access").size(), 0u);
  session.SetProperty("ALLUSERS", "1");
  for (int round = 0; round < 2; ++round) {  // a second run changes nothing more
    SCOPED_TRACE(round);
    EXPECT_EQ(VKSet_APPDATA_Permissions(session.Handle()), 0u);
    EXPECT_TRUE(Messages("VKSet_APPDATA_Permissions").empty());
    EXPECT_EQ(Acl(data, "system.posix_acl_access"),
              (std::vector<AclEntry>{{1, 7, kNoId}, {2, 5, 4242}, {4, 5, kNoId}, granted, {0x10, 7, kNoId},
                                     {0x20, 5, kNoId}}));
    EXPECT_EQ(Acl(data, "system.posix_acl_default"), Acl(data, "system.posix_acl_access"));
    for (const std::string& folder : {data + "/sub", data + "/sub/deep"}) {
      SCOPED_TRACE(folder);
      const mode_t mode = Mode(folder);
      const std::vector<AclEntry> expected = {{1, uint16_t((mode >> 6) & 7), kNoId},
                                              {4, folder == data + "/sub" ? uint16_t(0) : uint16_t(5), kNoId},
                                              granted,
                                              {0x10, 7, kNoId},
                                              {0x20, folder == data + "/sub" ? uint16_t(0) : uint16_t(5), kNoId}};
      EXPECT_EQ(Acl(folder, "system.posix_acl_access"), expected);
      EXPECT_EQ(Acl(folder, "system.posix_acl_default"), expected);
    }
  }
  EXPECT_EQ(Acl(data + "/map.set", "system.posix_acl_access").size(), 0u);
  EXPECT_EQ(Mode(data + "/map.set"), 0640u);
  EXPECT_EQ(Acl(outside, "system.posix_acl_access").size(), 0u);
  // a folder made afterwards inherits the entry
  ASSERT_EQ(::mkdir((data + "/later").c_str(), 0755), 0);
  const std::vector<AclEntry> later = Acl(data + "/later", "system.posix_acl_access");
  EXPECT_NE(std::find(later.begin(), later.end(), granted), later.end());
}

TEST_F(ActionsTest, DesktopLauncherIsCopiedAndRemoved)
{
  const std::string menu = home + "/.local/share/applications";
  std::system(("mkdir -p '" + menu + "'").c_str());
  Write(menu + "/loxmere.desktop", "[Desktop Entry]\nType=Application\nName=Loxmere\nExec=/bin/true\n");
  EXPECT_EQ(VKAddAppShortcutToDesktop(session.Handle()), 0u);
  const std::string onDesktop = home + "/Desktop/loxmere.desktop";
  EXPECT_EQ(Read(onDesktop), Read(menu + "/loxmere.desktop"));
  EXPECT_EQ(VKRemoveAppShortcutFromDesktop(session.Handle()), 0u);
  EXPECT_EQ(::access(onDesktop.c_str(), F_OK), -1);
  // none on either desktop: 0 without a box
  EXPECT_EQ(VKRemoveAppShortcutFromDesktop(session.Handle()), 0u);
  EXPECT_TRUE(Messages("VKInstallAPI Error").empty());
}

TEST_F(ActionsTest, StartAppRunsTheLaunchersProgramWithoutAShell)
{
  // a program folder whose name a shell would take apart
  const std::string odd = root + "/odd \"dir\" & x; y";
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  const std::string stub = odd + "/stub";
  const std::string out = root + "/started.txt";
  Write(stub, "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; pwd; } > '" +
                  out + ".part' && mv '" + out + ".part' '" + out + "'\n");
  ::chmod(stub.c_str(), 0755);
  // the launcher as the desktop's files write it: the path quoted, its
  // quotes escaped for the Exec key and once more for the string value
  const std::string menu = home + "/.local/share/applications";
  std::system(("mkdir -p '" + menu + "'").c_str());
  Write(menu + "/loxmere.desktop", "[Desktop Entry]\nType=Application\nName=Loxmere\nExec=\"" + root +
                                       "/odd \\\\\"dir\\\\\" & x; y/stub\" --map \"a;b&c\" %f\n");
  session.SetProperty("INSTALLDIR", odd + "/");
  EXPECT_EQ(VKStartAppAsync(session.Handle()), 0u);
  for (int i = 0; i < 100 && ::access(out.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Read(out), stub + "\n2\n[--map]\n[a;b&c]\n" + odd + "\n");
  // nothing ran in the folder above: the names were not commands
  EXPECT_EQ(::access((root + "/x").c_str(), F_OK), -1);
}
