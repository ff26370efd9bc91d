/*
 * Loads shared libraries at run time and looks up their functions by name. LoadBoundLibrary works
 * through two replaceable hooks, one that loads and one that reports failure.
 * LoadDatabaseImportDll does its own search for the database library, has it fill a function table
 * and opens a session, sending errors to the caller instance's callback. UnloadDatabaseImportDll
 * takes such a session down again. The searches share the program folder, which can be overridden.
 */
#include "app/LibraryBinding.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "afx/Wnd.h"
#include "base/DataFiles.h"
#include "core/StringTable.h"
#include "win/files.h"

DataAccessSession* g_dataAccess = nullptr;
DataAccessFns g_dataAccessFns{};

namespace {
HINSTANCE g_instance = nullptr;
PreLoadHook g_preLoad = &LoadLibrarySearched;
FailureHook g_failure = &ReportLibraryLoadFailure;
std::string g_programFolder;  // empty: the program's own
SharedFileLocator g_locator = nullptr;
LoaderCallerInstance g_ownCaller{nullptr, "Loxmere", &DispatchErrorRecord, nullptr};
const LoaderCallerInstance* g_caller = &g_ownCaller;

bool FileExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Owned by the user or root, and not writable by group or others.
bool Trusted(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return false;
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// RTLD_NOW makes a library with unresolved functions fail here rather than at a later call.
HMODULE Open(const std::string& path) { return reinterpret_cast<HMODULE>(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)); }

// Reports a loader error through the caller instance: a probe first, the
// whole record when the probe is answered with 1.
void LoaderError(int id, const char* text, int line) {
  if (!g_caller || !g_caller->callback) return;
  ErrorRecord probe{};
  probe.flags = MSGLEVEL_WARNING;
  probe.id = static_cast<short>(id);
  probe.size = 56;
  probe.style = 8;
  if (g_caller->callback(&probe) != 1) return;
  char fallback[64];
  const char* msg = text;
  // The caller's text wins, then the string table, then a built text such as "VKDLOAD: Error
  // #17702".
  if (!msg) msg = LoadStringText(id);
  if (!msg) {
    std::snprintf(fallback, sizeof fallback, "VKDLOAD: Error #%u", static_cast<unsigned>(id));
    msg = fallback;
  }
  ErrorRecord rec = probe;
  rec.flags = static_cast<WORD>(int(MSGLEVEL_WARNING) | ERREC_COMPLETE);
  rec.instance = g_caller->instance;
  rec.module = g_caller->module;
  rec.file = "vkdload";
  rec.line = line;
  // The text may lie in the local buffer, so the record is valid only during the callback.
  rec.text = msg;
  rec.helpFile = g_caller->helpFile;
  g_caller->callback(&rec);
}
}  // namespace

void InitDelayLoadHooks(HINSTANCE instance, PreLoadHook preLoad, FailureHook failure) {
  g_instance = instance;
  // Null puts the default hook back rather than switching the step off.
  g_preLoad = preLoad ? preLoad : &LoadLibrarySearched;
  g_failure = failure ? failure : &ReportLibraryLoadFailure;
}
HINSTANCE GetDelayLoadInstance() { return g_instance; }

void SetProgramFolderForLoader(const char* folder) { g_programFolder = folder ? folder : ""; }

std::string GetProgramFolderForLoader() {
  if (!g_programFolder.empty()) return g_programFolder;
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  // A length that fills the buffer means a truncated path, so the current folder is used instead.
  if (n == 0 || n >= sizeof exe) return ".";
  std::string s(exe, n);
  size_t slash = s.find_last_of('/');
  // "/opt/lox/prog" gives "/opt/lox". A program directly under the root gives an empty string,
  // which still works because the searches here add the slash themselves.
  return slash == std::string::npos ? "." : s.substr(0, slash);
}

bool IsTrustedLibraryLocation(const char* path) {
  if (!path) return false;
  std::string p = path;
  size_t slash = p.find_last_of('/');
  // A bare name is checked against the current folder, and "/x.so" against the root.
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  return Trusted(folder) && Trusted(p);
}

HMODULE LoadLibrarySearched(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  const std::string name = fileName;
  const std::string folder = GetProgramFolderForLoader();
  const std::string own = folder + "/" + name;
  // A file that exists but does not load is no final failure; the search goes on to the next
  // place.
  if (FileExists(own))
    if (HMODULE m = Open(own)) return m;
  const std::string above = folder + "/../" + name;
  if (FileExists(above) && IsTrustedLibraryLocation(above.c_str()))
    if (HMODULE m = Open(above)) return m;
  // the system's search path (a bare name; never the current folder)
  if (name.find('/') == std::string::npos) return Open(name);
  return nullptr;
}

void ReportLibraryLoadFailure(const char* fileName) {
  std::string text = std::string("Can't locate/load ") + (fileName ? fileName : "");
  // The setter returns the previous hook, so the current one is read by taking it out and putting
  // it straight back.
  AfxMessageBoxHook hook = AfxSetMessageBoxHook(nullptr);
  AfxSetMessageBoxHook(hook);
  if (hook) {
    hook(text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The failure hook only reports and cannot supply a replacement, so callers must still expect
// null.
HMODULE LoadBoundLibrary(const char* fileName) {
  HMODULE m = g_preLoad ? g_preLoad(fileName) : nullptr;
  if (!m && g_failure) g_failure(fileName);
  return m;
}

void* GetBoundProcAddress(HMODULE module, const char* name) { return module && name ? ::dlsym(module, name) : nullptr; }
void FreeBoundLibrary(HMODULE module) {
  if (module) ::dlclose(module);
}

void SetSharedFileLocator(SharedFileLocator locator) { g_locator = locator; }
// Only the pointer is kept, so the instance must outlive its use here. Null silences the loader's
// error reports.
void SetLoaderCallerInstance(const LoaderCallerInstance* caller) { g_caller = caller; }

// The table must not be null and must outlive the session, which keeps a pointer to it. Each
// failure after the library is loaded closes it again before null is returned.
DataAccessSession* LoadDatabaseImportDll(HINSTANCE, const DataAccessStart& start, DataAccessFns* table) {
  const char* name = LoadStringText(17600);
  if (!name || !*name) {
    LoaderError(17702, nullptr, 104);
    return nullptr;
  }
  char path[256];
  path[0] = 0;
  bool found = false;
  // A locator replaces both the program folder and the data file search, but when it finds nothing
  // the lib*.so name below is still tried.
  if (g_locator) {
    found = g_locator(name, path, sizeof path);
  } else {
    std::string own = GetProgramFolderForLoader() + "/" + name;
    // The size test keeps a long path from being cut short; 255 characters still fit with the
    // terminating zero.
    if (FileExists(own) && own.size() < sizeof path) {
      std::snprintf(path, sizeof path, "%s", own.c_str());
      found = true;
    } else {
      CString data;
      if (FindDataFileString(name, data, true) && data.GetLength() < static_cast<int>(sizeof path)) {
        std::snprintf(path, sizeof path, "%s", data.c_str());
        found = true;
      }
    }
  }
  if (!found) {
    // the library's name on this system: "VKDA.DLL" is libvkda.so
    std::string stem = name;
    // More than four characters are required so that a name of just ".dll" does not leave an empty
    // stem.
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".dll") == 0) {
      stem.resize(stem.size() - 4);
      for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string own = GetProgramFolderForLoader() + "/lib" + stem + ".so";
      if (FileExists(own) && own.size() < sizeof path) {
        std::snprintf(path, sizeof path, "%s", own.c_str());
        found = true;
      }
    }
  }
  if (!found) {
    LoaderError(17703, nullptr, 119);
    return nullptr;
  }
  HMODULE module = Open(path);
  if (!module) {
    std::string text = std::string("Can't load \"") + path;
    // Each sentence is added only while the whole stays under 256 characters. The opening takes
    // 12, the sentences 57 and 36: a path of 150 gets both (255), one of 160 only the first (229),
    // one of 200 only the second (248). From 244 on, message 17704 is sent instead.
    if (text.size() < 256) {
      const char* more = ".\nODBC DLLs may be missing from Windows system directory.";
      if (text.size() + std::strlen(more) < 256) text += more;
      const char* last = "\nYou won't be able to read database.";
      if (text.size() + std::strlen(last) < 256) text += last;
      LoaderError(0, text.c_str(), 140);
    } else {
      LoaderError(17704, nullptr, 143);
    }
    return nullptr;
  }
  auto info = reinterpret_cast<VkdInfoFn>(::dlsym(module, "VKD_INFO"));
  if (!info) {
    std::string text = std::string(LoadStringText(17705) ? LoadStringText(17705) : "") + path;
    LoaderError(17705, text.c_str(), 162);
    ::dlclose(module);
    return nullptr;
  }
  DataAccessInfo rec{start.version, 0};
  // The library receives the wanted version and fills the table; zero means it refused.
  if (!info(&rec, table)) {
    LoaderError(17706, nullptr, 176);
    ::dlclose(module);
    return nullptr;
  }
  void* handle = table->open ? table->open(&start) : nullptr;
  if (!handle) {
    LoaderError(17707, nullptr, 184);
    ::dlclose(module);
    return nullptr;
  }
  // Stored after VKD_INFO has filled the table, so that the library cannot overwrite it. Unloading
  // takes the module from here.
  table->module = module;
  auto* session = new DataAccessSession;
  session->handle = handle;
  session->fns = table;
  return session;
}

void UnloadDatabaseImportDll(DataAccessSession* session, DataAccessFns* table) {
  if (!session) return;
  // The close function is code inside the library, so it must run before the library is freed at
  // the end.
  if (table && table->close) table->close(session->handle);
  // Saved now because the table's field is cleared before the library is freed.
  HMODULE module = table ? table->module : nullptr;
  if (session == g_dataAccess) g_dataAccess = nullptr;
  delete session;
  if (table) table->module = nullptr;
  FreeBoundLibrary(module);
}
