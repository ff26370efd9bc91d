// The application object (the part without windows): names and the profile.
//
// The first CWinApp constructed registers itself; AfxGetApp() returns it
// until it is destroyed.
//
// Profile: after SetRegistryKey(key) the profile lives in the registry
// (win/registry.h) under HKEY_CURRENT_USER\Software\<key>\<profile
// name>\<section>; without a registry key it lives in the ini file named by
// m_pszProfileName (default "<app name>.ini"). GetProfileInt reads REG_DWORD
// values, GetProfileString REG_SZ values; other types give the default.
//
// m_pszAppName, m_pszProfileName, m_pszRegistryKey and m_pszExeName may be
// replaced by the program (with a string that outlives the application, or
// the library's own way: free() the old one and set a strdup'd one). The
// destructor frees only the strings this class allocated itself.
#pragma once

#include "afx/CString.h"
#include "afx/DocView.h"
#include "win/types.h"

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;

  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

  // Switches the profile to the registry: key = the company key; the
  // profile name becomes the application name.
  void SetRegistryKey(const char* lpszRegistryKey);

  UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
  CString GetProfileString(const char* lpszSection, const char* lpszEntry,
                           const char* lpszDefault = nullptr);
  bool WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
  // A null entry deletes the whole section, a null value deletes the entry.
  bool WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
  // The registry key of the profile ("Software\<key>\<profile>"), and of one
  // section of it; opened (created when bCreate) under HKEY_CURRENT_USER.
  // Null without a registry key or when it cannot be opened. Close with RegCloseKey.
  HKEY GetAppRegistryKey(bool bCreate = true);
  HKEY GetSectionKey(const char* lpszSection, bool bCreate = true);

  const char* m_pszAppName = nullptr;
  const char* m_pszProfileName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  const char* m_pszExeName = nullptr;

 private:
  void SetOwned(const char*& member, char*& owned, const char* value);
  char* m_ownedAppName = nullptr;
  char* m_ownedProfileName = nullptr;
  char* m_ownedRegistryKey = nullptr;
  char* m_ownedExeName = nullptr;
};

// The application object; null when there is none.
CWinApp* AfxGetApp();
// Its name ("" when there is none).
const char* AfxGetAppName();
