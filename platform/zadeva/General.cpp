/*
 * Keeps the registered caller instance and an optional replacement for the program's folder, and
 * finds shared files by bare name. A search asks for the folder afresh, so a new setting takes
 * effect at the next call. The folder above is tried only when the program's folder has no such
 * regular file.
 */
#include "zadeva/General.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
// Only the pointer is kept: the registered record must outlive its registration.
const VKCallerInstance* g_caller = nullptr;
std::string g_programFolder;

bool IsFile(const std::string& p)
{
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OwnAndClosed(const std::string& p)
{
  struct stat st;
  if (::stat(p.c_str(), &st) != 0)
    return false;
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ProgramFolder()
{
  if (!g_programFolder.empty())
    return g_programFolder;
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0)
    return ".";
  // readlink adds no terminating zero, so the length has to come from its result.
  std::string s(exe, static_cast<size_t>(n));
  size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
}

bool Take(const std::string& path, char* buffer, int size)
{
  if (path.size() + 1 > static_cast<size_t>(size))
    return false;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", path.c_str());
  return true;
}
}  // namespace

void VKRegisterCallerInstance(const VKCallerInstance* caller) { g_caller = caller; }
const VKCallerInstance* VKGetCallerInstance() { return g_caller; }
void VKSetProgramFolder(const char* folder) { g_programFolder = folder ? folder : ""; }
std::string VKGetProgramFolder() { return ProgramFolder(); }

bool VKIsTrustedLocation(const char* path)
{
  if (!path)
    return false;
  std::string p = path;
  size_t slash = p.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  return OwnAndClosed(folder) && OwnAndClosed(p);
}

BOOL LocateSharedFile(HINSTANCE, const char* name, char* buffer, int size)
{
  if (!name || !*name || !buffer || size < 1)
    return FALSE;
  // From here on a failed search leaves an empty string; the argument failures above leave the
  // buffer as it was.
  buffer[0] = '\0';
  std::string n = name;
  if (n.find('/') != std::string::npos)  // a bare file name only: no paths from outside
    return FALSE;
  std::string folder = ProgramFolder();
  std::string own = folder + "/" + n;
  if (IsFile(own))
    return Take(own, buffer, size);
  // With the folder "/opt/a" the location test splits "/opt/a/../x" at its last slash and checks
  // "/opt/a/..", which stat resolves to "/opt".
  std::string above = folder + "/../" + n;
  if (IsFile(above) && VKIsTrustedLocation(above.c_str()))
    return Take(above, buffer, size);
  return FALSE;
}
