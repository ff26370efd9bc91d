// The custom actions' access to the installer session: properties, folders,
// the package database and registry values (VKInstWI), the one exception
// type of the library (VKInstException) with the system's text of its code,
// and the warning boxes through which an action reports a failure. Boxes go
// to the installer session: shown while the installation is interactive,
// written to the log and the error stream when it runs quietly.
#pragma once

#include <exception>
#include <string>

#include "installer/Msi.h"
#include "win/registry.h"
#include "win/types.h"

class VKInstException {
 public:
  // With takeLastError the code is the thread's last error; the description
  // is the system's text of the code.
  VKInstException(const char* file, int line, int code, bool takeLastError);
  VKInstException(const char* file, int line, int code, const std::string& description);

  int code;
  int line;
  std::string module;
  std::string file;
  std::string description;
};

#define VKINST_THROW(code) throw VKInstException(__FILE__, __LINE__, (code), false)

// The system's text of a code, trimmed of blanks, CR, LF and TAB at both
// ends; "error <code>" when the system has none.
std::string SystemErrorText(int code);
std::string LastErrorText();
// printf into 256 characters, doubling up to 8192 while the text does not
// fit; the text cut at 8191 characters beyond that.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What follows the last separator ('/' or '\') of at most 255 characters of
// the path, less one trailing separator; "" without a separator.
std::string LastPathComponent(const std::string& path);

// The message box of an action: the text formatted into at most 511
// characters (longer text is cut), to the session (no session: the error
// stream). A beep goes with it unless quiet.
void ShowWarningBox(MSIHANDLE install, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same box without the beep.
void ShowSilentWarningBox(MSIHANDLE install, const char* caption, const std::string& text);

// The reporters of the three catch clauses of every action; the text is
// "%s\nFunction: %s\nError code: %d\nModule: %s\nFile: %s, Line %d" under
// the caption "VKInstallAPI Error".
void ReportInstException(MSIHANDLE install, const VKInstException& e, const char* function);
void ReportStdException(MSIHANDLE install, const std::exception& e, const char* function);
void ReportUnknownException(MSIHANDLE install, const char* function);
// The texts those reporters show (for the log and the tests).
std::string InstExceptionText(const VKInstException& e, const char* function);
std::string StdExceptionText(const std::exception& e, const char* function);
std::string UnknownExceptionText(const char* function);

// Owns an open registry key and closes it when it leaves scope.
class RegKeyHolder {
 public:
  RegKeyHolder() = default;
  explicit RegKeyHolder(HKEY key) : m_key(key) {}
  ~RegKeyHolder();
  RegKeyHolder(const RegKeyHolder&) = delete;
  RegKeyHolder& operator=(const RegKeyHolder&) = delete;
  HKEY* Out() { return &m_key; }
  HKEY Get() const { return m_key; }
  HKEY Release();

 private:
  HKEY m_key = nullptr;
};

class VKInstWI {
 public:
  // The session's database; none (a handle that is no session) raises 6.
  explicit VKInstWI(MSIHANDLE install);
  ~VKInstWI();
  VKInstWI(const VKInstWI&) = delete;
  VKInstWI& operator=(const VKInstWI&) = delete;

  MSIHANDLE Session() const { return m_install; }
  // Up to 255 characters; a longer value raises ERROR_MORE_DATA (234).
  std::string GetProperty(const char* name);
  void SetProperty(const char* name, const std::string& value);
  std::string GetTargetPath(const char* directory);
  // A shell folder; failure raises the last error with "Can't get CSIDL ID %d".
  std::string GetFolderPath(int csidl);
  std::string GetAppBaseFileName() { return GetProperty("VKProp_AppBaseFileName"); }
  // The result column of the first row whose key column holds the value;
  // no such row raises ERROR_NO_MORE_ITEMS (259).
  std::string QueryValue(const char* table, const char* keyColumn, const std::string& keyValue,
                         const char* resultColumn);
  DWORD ReadRegistryDword(HKEY root, const std::string& subKey, const char* name);
  void WriteRegistryDword(HKEY root, const std::string& subKey, const char* name, DWORD value);

 private:
  MSIHANDLE m_install = 0;
  MSIHANDLE m_database = 0;
};
