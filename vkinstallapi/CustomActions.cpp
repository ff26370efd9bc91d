// The custom actions the installation calls by name: the all-users record,
// the shell folders as properties, the desktop launcher, starting the
// installed program, the users group's rights on the shared data folder and the removal
// of an obsolete library. Each returns 0 on success, the code of a
// VKInstException after its box, -1 after the box of any other exception;
// none lets an exception out.
#include "vkinstallapi/CustomActions.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "installer/DesktopEntry.h"
#include "vkinstallapi/VKInstWI.h"
#include "win/shellfolders.h"

extern char** environ;

namespace {

// The error flow every action follows.
UINT RunAction(MSIHANDLE install, const char* name, const std::function<UINT(VKInstWI&)>& body)
{
  try {
    VKInstWI session(install);
    return body(session);
  } catch (const VKInstException& e) {
    MsiSessionLogA(install, InstExceptionText(e, name).c_str());
    ReportInstException(install, e, name);
    return static_cast<UINT>(e.code);
  } catch (const std::exception& e) {
    ReportStdException(install, e, name);
    return static_cast<UINT>(-1);
  } catch (...) {
    ReportUnknownException(install, name);
    return static_cast<UINT>(-1);
  }
}

bool AllUsers(VKInstWI& s) { return !s.GetProperty("ALLUSERS").empty(); }

std::string StripSlash(std::string path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

void SetErrno(int err) { SetLastError(lxwin::ErrorFromErrno(err)); }

// A folder's access list, as the file system keeps it (the extended
// attributes "system.posix_acl_access" and "system.posix_acl_default": a
// version word 2, then entries of a 16-bit tag, 16-bit rights and a 32-bit
// id, little-endian, in the order of their tags and ids).
struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                   kAclOther = 0x20;
constexpr uint16_t kAclFull = 7;  // read, write, search
constexpr uint32_t kAclNoId = 0xFFFFFFFFu;
constexpr DWORD kNoneMapped = 1332;  // no such account or group
const char kAccessList[] = "system.posix_acl_access";
const char kDefaultList[] = "system.posix_acl_default";

// The list, or none (false) when the folder has none of that kind.
bool ReadAcl(const std::string& path, const char* name, std::vector<AclEntry>& entries)
{
  entries.clear();
  std::vector<unsigned char> data(4 + 8 * 64);
  ssize_t n = ::getxattr(path.c_str(), name, data.data(), data.size());
  if (n < 0 && errno == ERANGE) {
    n = ::getxattr(path.c_str(), name, nullptr, 0);
    if (n > 0) {
      data.resize(size_t(n));
      n = ::getxattr(path.c_str(), name, data.data(), data.size());
    }
  }
  if (n < 0) {
    if (errno == ENODATA)
      return false;
    SetErrno(errno);
    throw VKInstException(__FILE__, __LINE__, 0, true);
  }
  for (size_t at = 4; at + 8 <= size_t(n); at += 8) {
    const unsigned char* e = data.data() + at;
    entries.push_back({uint16_t(e[0] | e[1] << 8), uint16_t(e[2] | e[3] << 8),
                       uint32_t(e[4]) | uint32_t(e[5]) << 8 | uint32_t(e[6]) << 16 | uint32_t(e[7]) << 24});
  }
  return true;
}

void WriteAcl(const std::string& path, const char* name, std::vector<AclEntry> entries)
{
  std::sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) {
    return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
  });
  std::vector<unsigned char> data = {2, 0, 0, 0};
  for (const AclEntry& e : entries) {
    const unsigned char bytes[8] = {uint8_t(e.tag),       uint8_t(e.tag >> 8),  uint8_t(e.perm),      uint8_t(e.perm >> 8),
                                    uint8_t(e.id),        uint8_t(e.id >> 8),   uint8_t(e.id >> 16),  uint8_t(e.id >> 24)};
    data.insert(data.end(), bytes, bytes + 8);
  }
  if (::setxattr(path.c_str(), name, data.data(), data.size(), 0) != 0) {
    SetErrno(errno);
    throw VKInstException(__FILE__, __LINE__, 0, true);
  }
}

// The entry merged into the list (an entry for the same group replaced),
// the mask then the union of the group class, so the entry counts in full.
void MergeAcl(std::vector<AclEntry>& entries, const AclEntry& entry)
{
  bool merged = false;
  for (AclEntry& e : entries)
    if (e.tag == entry.tag && e.id == entry.id) {
      e.perm = entry.perm;
      merged = true;
    }
  if (!merged)
    entries.push_back(entry);
  uint16_t mask = 0;
  for (const AclEntry& e : entries)
    if (e.tag == kAclUser || e.tag == kAclGroupObj || e.tag == kAclGroup)
      mask |= e.perm;
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const AclEntry& e) { return e.tag == kAclMask; }),
                entries.end());
  entries.push_back({kAclMask, mask, kAclNoId});
}

// The entry granted on the folder and made inherited by what is made in it.
void GrantToFolder(const std::string& path, mode_t mode, const AclEntry& entry)
{
  std::vector<AclEntry> access;
  if (!ReadAcl(path, kAccessList, access))
    access = {{kAclUserObj, uint16_t((mode >> 6) & 7), kAclNoId},
              {kAclGroupObj, uint16_t((mode >> 3) & 7), kAclNoId},
              {kAclOther, uint16_t(mode & 7), kAclNoId}};
  MergeAcl(access, entry);
  WriteAcl(path, kAccessList, access);
  std::vector<AclEntry> inherited;
  if (!ReadAcl(path, kDefaultList, inherited))
    inherited = access;
  MergeAcl(inherited, entry);
  WriteAcl(path, kDefaultList, inherited);
}

}  // namespace

std::string VKLauncherFileName(VKInstWI& s) { return s.GetAppBaseFileName() + ".desktop"; }

std::string VKLocateLauncher(VKInstWI& s)
{
  const std::string program = s.GetAppBaseFileName();
  const std::string directory = s.QueryValue("Shortcut", "Shortcut", program, "Directory_");
  const std::string target = StripSlash(s.GetTargetPath(directory.c_str()));
  const std::string folderName = LastPathComponent(target);
  const std::string programs = StripSlash(s.GetFolderPath(AllUsers(s) ? CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_DONT_VERIFY
                                                                      : CSIDL_PROGRAMS | CSIDL_FLAG_DONT_VERIFY));
  // the launchers' folder itself, or a folder of the menu inside it
  const std::string folder = target == programs ? programs : programs + "/" + folderName;
  return folder + "/" + VKLauncherFileName(s);
}

extern "C" {

UINT VKSetAllUsersRegistryKey(MSIHANDLE install)
{
  return RunAction(install, "VKSetAllUsersRegistryKey", [](VKInstWI& s) -> UINT {
    const std::string key = s.QueryValue("Registry", "Registry", "LocalMachineBaseKey", "Key");
    const DWORD wanted = AllUsers(s) ? 1 : 0;
    long long present = -1;
    try {
      present = s.ReadRegistryDword(HKEY_LOCAL_MACHINE, key, "AllUsers");
    } catch (const VKInstException&) {
      present = -1;  // missing key or value, or another type: written below
    }
    if (present != static_cast<long long>(wanted))
      s.WriteRegistryDword(HKEY_LOCAL_MACHINE, key, "AllUsers", wanted);
    return 0;
  });
}

#define VK_FOLDER_ACTION(function, csidl, property)                          \
  UINT function(MSIHANDLE install)                                           \
  {                                                                          \
    return RunAction(install, #function, [](VKInstWI& s) -> UINT {           \
      s.SetProperty(property, s.GetFolderPath((csidl) | CSIDL_FLAG_DONT_VERIFY)); \
      return 0;                                                              \
    });                                                                      \
  }

VK_FOLDER_ACTION(VKSetVK_CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_DOCUMENTS, "VK_CSIDL_COMMON_DOCUMENTS")
VK_FOLDER_ACTION(VKSetVK_CSIDL_APPDATA, CSIDL_APPDATA, "VK_CSIDL_APPDATA")
VK_FOLDER_ACTION(VKSetVK_CSIDL_COMMON_APPDATA, CSIDL_COMMON_APPDATA, "VK_CSIDL_COMMON_APPDATA")
VK_FOLDER_ACTION(VKSetVK_CSIDL_PERSONAL, CSIDL_PERSONAL, "VK_CSIDL_PERSONAL")

UINT VKAddAppShortcutToDesktop(MSIHANDLE install)
{
  return RunAction(install, "VKAddAppShortcutToDesktop", [install](VKInstWI& s) -> UINT {
    const std::string launcher = VKLocateLauncher(s);
    const std::string desktop =
        s.GetFolderPath((AllUsers(s) ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) | CSIDL_FLAG_CREATE);
    const std::string target = desktop + "/" + VKLauncherFileName(s);
    // copied over an older one; a failing copy is logged, not reported
    std::ifstream in(launcher, std::ios::binary);
    const std::string temp = target + ".part";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (!in || !out || ::chmod(temp.c_str(), 0755) != 0 || std::rename(temp.c_str(), target.c_str()) != 0) {
      std::remove(temp.c_str());
      MsiSessionLogA(install, ("VKAddAppShortcutToDesktop: cannot copy " + launcher + " to " + target).c_str());
    } else {
      MsiSessionLogA(install, ("desktop launcher " + target).c_str());
    }
    return 0;
  });
}

UINT VKRemoveAppShortcutFromDesktop(MSIHANDLE install)
{
  return RunAction(install, "VKRemoveAppShortcutFromDesktop", [](VKInstWI& s) -> UINT {
    const std::string name = VKLauncherFileName(s);
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOP}) {
      char path[MAX_PATH];
      if (SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path) == S_OK)
        ::unlink((std::string(path) + "/" + name).c_str());  // none there: nothing to do
    }
    return 0;
  });
}

UINT VKStartAppAsync(MSIHANDLE install)
{
  return RunAction(install, "VKStartAppAsync", [install](VKInstWI& s) -> UINT {
    const std::string folder = s.GetProperty("INSTALLDIR");
    const std::string launcher = VKLocateLauncher(s);
    std::ifstream in(launcher, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> arguments;
    if (!in || !lxinst::SplitExec(lxinst::DesktopEntryValue(text.str(), "Exec"), arguments) || arguments.empty()) {
      MsiSessionLogA(install, ("VKStartAppAsync: no program in " + launcher).c_str());
      return 0;
    }
    // the program itself, no shell: its arguments arrive as written
    std::vector<char*> argv;
    for (std::string& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
      posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    MsiSessionLogA(install, err == 0 ? ("started " + arguments[0]).c_str()
                                     : ("VKStartAppAsync: cannot start " + arguments[0] + ": " + std::strerror(err)).c_str());
    return 0;
  });
}

UINT VKSet_APPDATA_Permissions(MSIHANDLE install)
{
  return RunAction(install, "VKSet_APPDATA_Permissions", [](VKInstWI& s) -> UINT {
    if (!AllUsers(s))
      return 0;
    const std::string folder = StripSlash(s.GetTargetPath("APPDATA"));
    // the "users" group gets full rights on the shared data folder, and
    // every folder made in it inherits them
    group found{};
    group* users = nullptr;
    std::vector<char> names(4096);
    if (::getgrnam_r("users", &found, names.data(), names.size(), &users) != 0 || !users) {
      SetLastError(kNoneMapped);
      throw VKInstException(__FILE__, __LINE__, 0, true);
    }
    const AclEntry entry{kAclGroup, kAclFull, static_cast<uint32_t>(users->gr_gid)};
    // the folders already there inherit the entry too; files keep theirs
    std::function<void(const std::string&)> walk = [&](const std::string& path) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        SetErrno(errno);
        throw VKInstException(__FILE__, __LINE__, 0, true);
      }
      if (!S_ISDIR(st.st_mode))
        return;
      GrantToFolder(path, st.st_mode, entry);
      DIR* dir = ::opendir(path.c_str());
      if (!dir) {
        SetErrno(errno);
        throw VKInstException(__FILE__, __LINE__, 0, true);
      }
      std::vector<std::string> names;
      while (dirent* item = ::readdir(dir))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
          names.emplace_back(item->d_name);
      ::closedir(dir);
      for (const std::string& n : names)
        walk(path + "/" + n);
    };
    walk(folder);
    return 0;
  });
}

UINT VKRemovePSAPI(MSIHANDLE install)
{
  return RunAction(install, "VKRemovePSAPI", [install](VKInstWI& s) -> UINT {
    const std::string file = s.GetProperty("INSTALLDIR") + "PSAPI.DLL";
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || ::unlink(file.c_str()) == 0)
      return 0;
    SetErrno(errno);
    // no removal at the next restart here
    std::string message = "The file \"" + file + "\" could not be removed at this time.  ";
    message += "It must be removed manually.";
    message += "\nReason: " + LastErrorText();
    // a notice rather than an error: no beep
    ShowSilentWarningBox(install, "VKRemovePSAPI", message);
    return 0;
  });
}

}  // extern "C"
