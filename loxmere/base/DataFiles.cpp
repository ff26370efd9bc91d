/*
 * Finds the program's data files and prepares the folder for a user's own copies. A lookup goes
 * from the source tree to a folder named in the registry, then to the user's and the common data
 * folder if asked, and last to the system's default search; the first hit wins. Folder paths and
 * the source-tree test are worked out once and kept in one cache behind a mutex until it is reset.
 * That mutex is not recursive, so no function may call another that locks it while holding it. In
 * a source-tree run, user file paths point to the program folder and nothing is copied.
 */
#include "base/DataFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/Utilities.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "win/win.h"

// The closing nullptr ends the list for code that walks it without a count, so new names go before
// it.
const char* const g_userDataFiles[] = {"map.set",           "map.ini",
                                       "attrib.ini",        "AttribPicturePatterns.bin",
                                       "AttribCLStyles.vkl", "ColorSpectrum.ini",
                                       "InternetUpdate.ini", "STREET.ABB",
                                       "STREET.DEF",        nullptr};

namespace {

// The program's main source file: a program folder whose parent holds it
// runs in the source tree.
const char kMainSourceName[] = "Loxmere.cpp";

// The flags, not the strings, tell whether a path has been worked out, so an empty program folder
// is remembered too. A default-made object means that nothing is known yet, which is what a reset
// assigns.
struct FolderCache {
  bool haveProgram = false;
  CString program;
  int devTree = -1;  // -1 not yet tested
  bool haveUser = false;
  CString user;
  bool haveCommon = false;
  CString common;
};

std::mutex g_cacheMutex;
FolderCache g_cache;

enum class PathKind { Missing, Folder, File };

// Every failure of stat counts as Missing, as do null and empty paths. Anything that exists and is
// not a folder counts as File.
PathKind KindOf(const char* path)
{
  struct stat st;
  if (!path || !*path || ::stat(lxwin::NativePath(path).c_str(), &st) != 0)
    return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

CString StripTrailingSeparators(CString path)
{
  std::string text(static_cast<const char*>(path));
  // Stops at one character so that the root "/" survives; "/a//" becomes "/a".
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
    text.pop_back();
  return CString(text.c_str());
}

// "/a" and "/a/" both give "/a/b" for the name b. An empty folder gives "/b", a path in the root,
// so a caller that may have an empty folder must test for it.
CString JoinPath(const CString& folder, const char* name)
{
  CString path(folder);
  if (path.IsEmpty() || (path[path.GetLength() - 1] != '/' && path[path.GetLength() - 1] != '\\'))
    path += "/";
  path += name;
  return path;
}

// <shell folder>/Veltmark/Loxmere/7, or the program folder when the shell
// gives none.
CString MakeVersionedDataFolder(int csidl)
{
  // The flag creates the shell's own folder only; the versioned folders below it are left to
  // CreateFolderTree.
  CString folder = GetShellFolderPath(csidl | CSIDL_FLAG_CREATE);
  if (!folder.IsEmpty()) {
    CString tail;
    tail.Format("Veltmark/Loxmere/%d", 7);
    folder = JoinPath(folder, tail);
  } else {
    folder = GetProgramFolder();
  }
  if (folder.IsEmpty()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return folder;
}

bool SearchIn(const char* folder, const char* name, char* buffer, int size)
{
  if (size <= 0)
    return false;
  DWORD n = SearchPathA(folder, name, nullptr, static_cast<DWORD>(size), buffer, nullptr);
  // SearchPathA returns 0 when nothing is found and the needed size when the buffer is too small.
  // With size 10 and a path of 12 characters it returns 13, which fails the test, so a cut path is
  // never taken for a hit.
  return n > 0 && n < static_cast<DWORD>(size);
}

}  // namespace

void ResetDataFolderCache()
{
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache = FolderCache();
}

CString GetProgramFolder()
{
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (!g_cache.haveProgram) {
    char path[MAX_PATH + 1] = {0};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path too long for the buffer returns MAX_PATH itself; the array has one more element, so
    // the terminator still fits.
    path[n < MAX_PATH ? n : MAX_PATH] = 0;
    g_cache.program = StripTrailingSeparators(GetFolderPart(path));
    g_cache.haveProgram = true;
  }
  return g_cache.program;
}

// For a program in "/src/bin" this looks for the main source file in "/src". The lock is dropped
// in between because GetProgramFolder takes the same mutex. Two threads may therefore both do the
// test, and each stores its result.
bool DevTreeProbe()
{
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cache.devTree >= 0)
      return g_cache.devTree == 1;
  }
  CString parent = GetFolderPart(GetProgramFolder());
  bool dev = !parent.IsEmpty() && KindOf(JoinPath(parent, kMainSourceName)) == PathKind::File;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.devTree = dev ? 1 : 0;
  return dev;
}

CString GetShellFolderPath(int csidl)
{
  char path[MAX_PATH + 1] = {0};
  HRESULT hr = SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (FAILED(hr))
    return CString();
  path[MAX_PATH] = 0;
  return CString(path);
}

namespace {

// A data folder computed once: *have and *value live in the cache.
CString CachedDataFolder(bool FolderCache::*have, CString FolderCache::*value, int csidl)
{
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cache.*have)
      return g_cache.*value;
  }
  // Worked out without the lock, since the fallback calls GetProgramFolder, which would otherwise
  // wait for itself.
  CString folder = MakeVersionedDataFolder(csidl);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.*value = folder;
  g_cache.*have = true;
  return folder;
}

}  // namespace

CString MakeDataFolderPath()
{
  return CachedDataFolder(&FolderCache::haveUser, &FolderCache::user, CSIDL_APPDATA);
}

CString MakeCommonDataFolderPath()
{
  return CachedDataFolder(&FolderCache::haveCommon, &FolderCache::common, CSIDL_COMMON_APPDATA);
}

// Makes missing parents first by calling itself. For "/a/b/c" with only "/a" present it goes up to
// "/a", finds a folder, then makes b and c on the way back.
bool CreateFolderTree(CString path)
{
  path = StripTrailingSeparators(path);
  if (path.IsEmpty())
    return false;
  switch (KindOf(path)) {
    case PathKind::Folder:
      return true;
    case PathKind::File:
      // Leaves a reason in the last error, as a failed CreateDirectoryA does.
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    case PathKind::Missing:
      break;
  }
  std::string text(static_cast<const char*>(path));
  size_t last = text.find_last_of("/\\");
  // A separator at position 0 is the root, which is not to be created, so "/a" ends the climb.
  if (last != std::string::npos && last > 0) {
    if (!CreateFolderTree(CString(text.substr(0, last).c_str())))
      return false;
  }
  return CreateDirectoryA(path, nullptr) != FALSE;
}

// A path that does not fit the buffer counts as not found at that place, and the search goes on to
// the next one.
bool FindDataFile(const char* name, char* buffer, int size, bool searchDataFolders)
{
  if (!name || !*name || !buffer || size <= 0)
    return false;
  // 1. The development tree: the parent of the program folder.
  if (DevTreeProbe()) {
    CString parent = GetFolderPart(GetProgramFolder());
    if (SearchIn(parent, name, buffer, size))
      return true;
  }
  // 2. LocalDir, read each time.
  if (const char* registryPath = LoadStringText(7000)) {
    char path[257];
    StrCopyTerminated(path, registryPath, sizeof path);
    char localDir[MAX_PATH + 1];
    if (ReadRegistryPathValue(path, localDir, sizeof localDir) > 0 &&
        SearchIn(localDir, name, buffer, size))
      return true;
  }
  // 3. The per-user, then the all-users data folder.
  if (searchDataFolders) {
    if (SearchIn(MakeDataFolderPath(), name, buffer, size))
      return true;
    if (SearchIn(MakeCommonDataFolderPath(), name, buffer, size))
      return true;
  }
  // 4. The default search.
  return SearchIn(nullptr, name, buffer, size);
}

// On failure path keeps its old value.
bool FindDataFileString(const char* name, CString& path, bool searchDataFolders)
{
  char buffer[MAX_PATH] = {0};
  if (!FindDataFile(name, buffer, sizeof buffer, searchDataFolders))
    return false;
  path = buffer;
  return true;
}

void SetupUserDataFolder(const char* name)
{
  if (!name || !*name || DevTreeProbe())
    return;
  CString folder = MakeDataFolderPath();
  CString target = JoinPath(folder, name);
  if (!folder.IsEmpty() && KindOf(target) != PathKind::Missing)
    return;  // the user's copy stays as it is
  CString source = JoinPath(GetProgramFolder(), name);
  if (KindOf(source) != PathKind::File)
    return;
  if (!CreateFolderTree(folder)) {
    SET_ERRLOC();
    ReportError(0, "Unable to create folder(s) %s", static_cast<const char*>(folder));
    return;
  }
  // TRUE refuses to overwrite, so a user's file that appears after the test above is kept.
  if (!CopyFileA(source, target, TRUE)) {
    std::string error = lxwin::ErrorText(GetLastError());
    SET_ERRLOC();
    ReportError(0, "Unable to copy %s to %s\nError = %s", static_cast<const char*>(source),
                static_cast<const char*>(target), error.c_str());
  }
}

// Gives a path even when the folder could not be made: the failure is reported, and opening the
// file is where the caller will notice it. The file itself need not exist.
CString GetUserDataFilePath(const char* name)
{
  if (DevTreeProbe())
    return JoinPath(GetProgramFolder(), name ? name : "");
  CString folder = MakeDataFolderPath();
  if (!CreateFolderTree(folder)) {
    SET_ERRLOC();
    ReportError(0, "Unable to create folder(s) %s", static_cast<const char*>(folder));
  }
  return JoinPath(folder, name ? name : "");
}
