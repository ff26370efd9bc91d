/*
 * Keeps the application object, its names and its stored settings. The constructor takes the names
 * from the executable and directs the settings to an .ini profile; once SetRegistryKey has been
 * called, the same profile calls work on the registry under HKEY_CURRENT_USER instead. The program
 * may point a name member at a string of its own, so each has an owned twin that records which
 * memory this class must free.
 */
#include "afx/WinApp.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "win/files.h"
#include "win/registry.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

// Guards g_pApp only; the names and settings have no lock.
std::mutex g_appMutex;
CWinApp* g_pApp = nullptr;

char* Dup(const char* s) { return s ? ::strdup(s) : nullptr; }

// /usr/bin/paint.bin gives paint, and a name such as .tool keeps its leading dot. A path that
// fills the buffer may have been cut, so it gives the fallback name.
std::string ExeTitle() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "app";
  std::string s(path, n);
  size_t slash = s.find_last_of('/');
  if (slash != std::string::npos) s.erase(0, slash + 1);
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && dot > 0) s.erase(dot);
  return s.empty() ? "app" : s;
}

}  // namespace

CWinApp::CWinApp(const char* lpszAppName) {
  std::string exe = ExeTitle();
  SetOwned(m_pszExeName, m_ownedExeName, exe.c_str());
  SetOwned(m_pszAppName, m_ownedAppName, lpszAppName ? lpszAppName : exe.c_str());
  // Uses m_pszAppName, so it must come after the line that sets it.
  std::string ini = std::string(m_pszAppName) + ".ini";
  SetOwned(m_pszProfileName, m_ownedProfileName, ini.c_str());
  std::lock_guard<std::mutex> lock(g_appMutex);
  if (!g_pApp) g_pApp = this;
}

CWinApp::~CWinApp() {
  {
    std::lock_guard<std::mutex> lock(g_appMutex);
    if (g_pApp == this) g_pApp = nullptr;
  }
  // Free what this class allocated, also a string the program replaced with
  // one of its own (the program's own string is the program's to free).
  auto release = [](const char*& member, char*& owned) {
    // A member that no longer points to our copy holds the program's own string and is left alone.
    if (member == owned) member = nullptr;
    std::free(owned);
    owned = nullptr;
  };
  release(m_pszAppName, m_ownedAppName);
  release(m_pszProfileName, m_ownedProfileName);
  release(m_pszRegistryKey, m_ownedRegistryKey);
  release(m_pszExeName, m_ownedExeName);
}

// The copy is made before the old string is freed, since value may be that very string. A null
// value leaves both pointers null.
void CWinApp::SetOwned(const char*& member, char*& owned, const char* value) {
  char* copy = Dup(value);
  // An old string of ours that the program still uses is kept (leaked) rather
  // than freed under its feet.
  if (owned && member == owned) std::free(owned);
  owned = copy;
  member = copy;
}

// The profile name goes from paint.ini to paint, as it now serves as the last part of the registry
// path. A profile name set before this call is replaced.
void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
  SetOwned(m_pszRegistryKey, m_ownedRegistryKey, lpszRegistryKey);
  SetOwned(m_pszProfileName, m_ownedProfileName, m_pszAppName);
}

// A registry key of Tools and a profile name of paint give Software\Tools\paint. The caller closes
// the returned key; without bCreate a missing key gives null.
HKEY CWinApp::GetAppRegistryKey(bool bCreate) {
  if (!m_pszRegistryKey || !m_pszProfileName) return nullptr;
  std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
  HKEY key = nullptr;
  LONG r = bCreate ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                   : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

HKEY CWinApp::GetSectionKey(const char* lpszSection, bool bCreate) {
  if (!lpszSection) return nullptr;
  HKEY app = GetAppRegistryKey(bCreate);
  if (!app) return nullptr;
  HKEY key = nullptr;
  LONG r = bCreate ? RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                   : RegOpenKeyExA(app, lpszSection, 0, KEY_READ | KEY_WRITE, &key);
  // The section's key stays valid without its parent, so the parent is closed whether or not the
  // open worked. The caller closes the section's key.
  RegCloseKey(app);
  return r == ERROR_SUCCESS ? key : nullptr;
}

// A missing section or entry, or a registry value that is not a four-byte REG_DWORD, gives the
// default. Negative numbers come back unsigned: -1 reads as 4294967295 and is -1 again when cast
// to int.
UINT CWinApp::GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault) {
  if (!lpszSection || !lpszEntry) return static_cast<UINT>(nDefault);
  if (!m_pszRegistryKey)
    return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
  HKEY key = GetSectionKey(lpszSection, false);
  if (!key) return static_cast<UINT>(nDefault);
  DWORD type = 0, value = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return static_cast<UINT>(nDefault);
  return value;
}

CString CWinApp::GetProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault) {
  CString def(lpszDefault);
  if (!lpszSection || !lpszEntry) return def;
  if (!m_pszRegistryKey) {
    // Grow the buffer until the value fits.
    for (DWORD size = 256;; size *= 4) {
      std::string buf(size, '\0');
      DWORD n = GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buf.data(), size, m_pszProfileName);
      // A value that was cut fills the buffer up to size - 1 characters, so only a shorter one is
      // known to be whole: 255 characters in 256 bytes are read again with 1024. At 16777216 bytes
      // the loop takes what it got.
      if (n + 1 < size || size >= (1u << 24)) {
        buf.resize(n);
        return CString(std::move(buf));
      }
    }
  }
  HKEY key = GetSectionKey(lpszSection, false);
  if (!key) return def;
  DWORD type = 0, size = 0;
  // Without a buffer this call only tells the type and the size.
  LONG r = RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size);
  CString result = def;
  if (r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The extra byte stays zero, so the text ends properly even if it was stored without its
    // terminator.
    std::string buf(size + 1, '\0');
    DWORD got = size + 1;
    r = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (r == ERROR_SUCCESS) result = CString(buf.c_str());
  }
  RegCloseKey(key);
  return result;
}

bool CWinApp::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
  if (!lpszSection || !lpszEntry) return false;
  if (!m_pszRegistryKey) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", nValue);
    return WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName) != FALSE;
  }
  HKEY key = GetSectionKey(lpszSection, true);
  if (!key) return false;
  // The cast keeps the bit pattern, so negative numbers survive the way through REG_DWORD.
  DWORD value = static_cast<DWORD>(nValue);
  LONG r = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// A null entry deletes the whole section and a null value deletes the one entry, as the .ini call
// does. In the registry, deleting something that is not there counts as success.
bool CWinApp::WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue) {
  if (!lpszSection) return false;
  if (!m_pszRegistryKey)
    return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName) != FALSE;
  LONG r;
  if (!lpszEntry) {
    // Opened without creating, so that a deletion does not leave new empty keys behind.
    HKEY app = GetAppRegistryKey(false);
    if (!app) return true;  // nothing to delete
    r = SHDeleteKeyA(app, lpszSection);
    RegCloseKey(app);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  if (!lpszValue) {
    HKEY key = GetSectionKey(lpszSection, false);
    if (!key) return true;
    r = RegDeleteValueA(key, lpszEntry);
    RegCloseKey(key);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = GetSectionKey(lpszSection, true);
  if (!key) return false;
  // The size of a REG_SZ value includes the terminating zero: abc is stored as 4 bytes.
  r = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                     static_cast<DWORD>(std::strlen(lpszValue) + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// Chooses the result of a message whose handler threw, by the message alone; the exception is
// neither examined nor freed here. A null pMsg gives 0.
LRESULT CWinApp::ProcessWndProcException(CException*, const MSG* pMsg) {
  const UINT message = pMsg ? pMsg->message : 0;
  if (message == WM_CREATE) return -1;  // the window is not made
  if (message == WM_COMMAND) return 1;  // the command counts as handled
  return 0;
}

// Null before the first application object is made and after it is destroyed; a second object made
// meanwhile does not move up. The lock covers reading the pointer, not the life of the object.
CWinApp* AfxGetApp() {
  std::lock_guard<std::mutex> lock(g_appMutex);
  return g_pApp;
}

// Gives an empty string, not null, when there is no application object or it has no name.
const char* AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pszAppName ? app->m_pszAppName : "";
}
