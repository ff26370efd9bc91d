// The custom actions the installation calls by name: the all-users record,
// the shell folders as properties, the desktop launcher, starting the
// installed program, the shared data folder's permissions and the removal
// of an obsolete library. Each returns 0 on success, the code of a
// VKInstException after its box, -1 after the box of any other exception;
// none lets an exception out.
#include "vkinstallapi/CustomActions.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    // the shared data stay the installation's: readable by all, written by
    // nobody else (each user changes copies in the user's own folders)
    std::function<void(const std::string&)> walk = [&](const std::string& path) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        SetErrno(errno);
        throw VKInstException(__FILE__, __LINE__, 0, true);
      }
      if (S_ISLNK(st.st_mode))
        return;
      const mode_t mode = S_ISDIR(st.st_mode) ? 0755 : ((st.st_mode & 0111) ? 0755 : 0644);
      if (::chmod(path.c_str(), mode) != 0) {
        SetErrno(errno);
        throw VKInstException(__FILE__, __LINE__, 0, true);
      }
      if (!S_ISDIR(st.st_mode))
        return;
      DIR* dir = ::opendir(path.c_str());
      if (!dir) {
        SetErrno(errno);
        throw VKInstException(__FILE__, __LINE__, 0, true);
      }
      std::vector<std::string> names;
      while (dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          names.emplace_back(entry->d_name);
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
