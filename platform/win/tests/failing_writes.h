// Test support: writes that fail as a user's disk makes them fail, each in a
// forked child so that nothing of it reaches the test program.
//   RunInChild        runs a body in a child; its exit code (kChildSkipped
//                     when the machine cannot make the failure)
//   LimitFileSize     a file-size limit (RLIMIT_FSIZE): writes beyond it fail
//                     with EFBIG instead of ending the process
//   MountSmallDisk    a small file system over a folder, in a mount namespace
//                     of the child's own (needs root; else skipped)
//   ObeyFolderModes   root loses the capabilities that pass over the modes of
//                     files and folders, so a read-only folder holds for it too
//   kDiskFailures     the three, for tables of cases: a file-size limit, a
//                     full disk, a folder made read-only just before the
//                     new file is put in place (arrange before any file is
//                     written, Arm right before the save that is to fail)
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "win/replace.h"

namespace lxtest {

constexpr int kChildSkipped = 77;

// The body's return value is the child's exit code; -1 when it died.
inline int RunInChild(const std::function<int()>& body)
{
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0)
    return -1;
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      std::fprintf(stderr, "the child ended with an exception\n");
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

inline bool LimitFileSize(rlim_t bytes)
{
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {bytes, bytes};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

inline bool MountSmallDisk(const std::string& folder, const char* size = "64k")
{
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
    return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  const std::string options = std::string("size=") + size;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

inline bool ObeyFolderModes()
{
  if (::geteuid() != 0)
    return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    return false;
  const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~drop;
  return ::syscall(SYS_capset, &header, data) == 0;
}

struct DiskFailure {
  const char* name;  // also the case's name in the test list
  // Makes the failure in the child for a file of the folder that is about to
  // grow beyond 64 KiB (false: this machine cannot make it).
  bool (*arrange)(const std::string& folder);
  int error;  // the errno the save meets
  bool beforeRename = false;  // Arm puts the failure just before the rename
};

inline std::string& ReadOnlyFolder()
{
  static std::string folder;
  return folder;
}
inline void MakeReadOnlyFolder(const std::string&) { ::chmod(ReadOnlyFolder().c_str(), 0555); }

// Files the body writes must be written after arrange (the small disk
// covers the folder).
inline const DiskFailure kDiskFailures[] = {
    {"FileSizeLimit", [](const std::string&) { return LimitFileSize(64 * 1024); }, EFBIG},
    {"FullDisk", [](const std::string& folder) { return MountSmallDisk(folder, "64k"); }, ENOSPC},
    {"FolderMadeReadOnlyBeforeTheRename",
     [](const std::string& folder) {
       ReadOnlyFolder() = folder;
       return ObeyFolderModes();
     },
     EACCES, true},
};

// Called right before the save that is to fail (the saves before it succeed).
inline void Arm(const DiskFailure& failure)
{
  if (failure.beforeRename)
    lxwin::SetReplaceStepHook(&MakeReadOnlyFolder);
}

// What a refused save must leave: false, the old bytes in the file, nothing
// beside it in the folder, one message naming the file and the cause. 0 when
// all hold, else the number of the first that does not (told on stderr).
inline int CheckRefusedSave(const DiskFailure& failure, bool saved, const std::string& folder,
                            const std::string& path, const std::string& old,
                            const std::vector<std::string>& messages)
{
  ::chmod(folder.c_str(), 0755);
  std::string now;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      now.append(buffer, n);
    std::fclose(f);
  }
  const auto entries = std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator());
  const char* why = std::strerror(failure.error);
  const int bad = saved                                       ? 1
                  : now != old                                ? 2
                  : entries != 1                              ? 3
                  : messages.size() != 1                      ? 4
                  : messages[0].find(path) == std::string::npos ? 5
                  : messages[0].find(why) == std::string::npos  ? 6
                                                              : 0;
  if (bad)
    std::fprintf(stderr, "%s: check %d failed; %s\n", failure.name, bad,
                 messages.empty() ? "no message" : messages[0].c_str());
  return bad;
}

inline std::string DiskFailureName(const ::testing::TestParamInfo<DiskFailure>& info)
{
  return info.param.name;
}

}  // namespace lxtest
