// The installer session: the properties of one installation, its package
// database (FORMATS.md), the resolved folders, its log and the messages it
// shows, reached by the custom actions through handles and the installer
// calls below.
//
// Handles are numbers of one table for the process; a handle of the wrong
// kind or one already closed gives ERROR_INVALID_HANDLE. Text results go
// into the caller's buffer of *size characters: the length without the NUL
// comes back in *size; a buffer too small gets as much as fits and
// ERROR_MORE_DATA (234).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using MSIHANDLE = unsigned long;
using UINT = unsigned int;
using DWORD = uint32_t;

enum : UINT {
  MSI_ERROR_SUCCESS = 0,
  MSI_ERROR_INVALID_HANDLE = 6,
  MSI_ERROR_INVALID_PARAMETER = 87,
  MSI_ERROR_MORE_DATA = 234,
  MSI_ERROR_NO_MORE_ITEMS = 259,
  MSI_ERROR_DIRECTORY = 267,
  MSI_ERROR_INVALID_HANDLE_STATE = 1609,
  MSI_ERROR_BAD_QUERY_SYNTAX = 1615,
  MSI_ERROR_FUNCTION_FAILED = 1627,
};

namespace lxinst {

// One table of the package database.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int Column(const std::string& column) const;  // -1 when none
};

class PackageDatabase {
 public:
  // Reads the text (FORMATS.md); false with the reason in *error.
  bool Parse(const std::string& text, std::string* error);
  bool Load(const std::string& path, std::string* error);
  const Table* Find(const std::string& name) const;
  Table& Add(const std::string& name, const std::vector<std::string>& columns);
  const std::vector<Table>& Tables() const { return m_tables; }

 private:
  std::vector<Table> m_tables;
};

// A parsed SELECT: the result column, the table and the optional
// condition column = value.
struct Query {
  std::string column, table, whereTable, whereColumn, value;
  bool hasWhere = false;
};
// Parses the one statement of FORMATS.md; false for anything else.
bool ParseQuery(const std::string& text, Query& query);
// The values of the query's column in the rows that satisfy it.
std::vector<std::string> RunQuery(const PackageDatabase& db, const Query& query, UINT* result);

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  MSIHANDLE Handle() const { return m_handle; }
  PackageDatabase& Database() { return m_db; }

  // The rows of the package's Property table as properties.
  void ApplyPropertyTable();
  std::string GetProperty(const std::string& name) const;
  void SetProperty(const std::string& name, const std::string& value);
  // The target path of a directory key (ends with '/'); false when none.
  bool GetTargetPath(const std::string& directory, std::string& path) const;
  void SetTargetPath(const std::string& directory, const std::string& path);
  // Every folder of the Directory table from TARGETDIR down (FORMATS.md);
  // the special folders are given by the caller first.
  bool ResolveDirectories(std::string* error);
  // [NAME] replaced by the folder's target path or the property's value.
  std::string Format(const std::string& text) const;

  // The log: a file when set; every line also kept in memory.
  void SetLogFile(const std::string& path);
  void Log(const std::string& line);
  const std::vector<std::string>& LogLines() const { return m_log; }

  // Messages to the person who runs the installation: interactive runs show
  // them through the box handler; quiet runs (or without a handler) write
  // them to the log and the error stream and never wait.
  using BoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
  void SetBoxHandler(BoxHandler handler) { m_box = std::move(handler); }
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  bool IsQuiet() const { return m_quiet; }
  void ShowMessage(const std::string& caption, const std::string& text);

  // The session of a handle (null for any other handle).
  static Session* FromHandle(MSIHANDLE handle);

 private:
  MSIHANDLE m_handle;
  PackageDatabase m_db;
  std::map<std::string, std::string> m_properties;
  std::map<std::string, std::string> m_directories;
  std::vector<std::string> m_log;
  std::string m_logFile;
  BoxHandler m_box;
  bool m_quiet = false;
};

}  // namespace lxinst

// --- The installer calls ------------------------------------------------------
extern "C" {
// The session's database (a new handle to close); 0 for a handle that is
// no session.
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE install);
UINT MsiCloseHandle(MSIHANDLE handle);
UINT MsiGetPropertyA(MSIHANDLE install, const char* name, char* value, DWORD* size);
UINT MsiSetPropertyA(MSIHANDLE install, const char* name, const char* value);
UINT MsiGetTargetPathA(MSIHANDLE install, const char* folder, char* path, DWORD* size);
UINT MsiDatabaseOpenViewA(MSIHANDLE database, const char* query, MSIHANDLE* view);
UINT MsiViewExecute(MSIHANDLE view, MSIHANDLE record);
UINT MsiViewFetch(MSIHANDLE view, MSIHANDLE* record);
UINT MsiRecordGetStringA(MSIHANDLE record, UINT field, char* value, DWORD* size);
// A message of a custom action to the session (the box or the log).
UINT MsiSessionMessageA(MSIHANDLE install, const char* caption, const char* text);
// A line of the session's log.
UINT MsiSessionLogA(MSIHANDLE install, const char* line);
// The number of handles open (for checks of leaks).
UINT MsiOpenHandleCount();
}
