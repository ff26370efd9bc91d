// The data-access library's binary interface: the start record, the record
// its "VKD_INFO" entry receives, and the function table it fills. The
// program loads the library at start-up; the library serves database
// tables over ODBC (SQLite files by default). Connections and databases are
// 32-bit identifiers the library hands out (0: none), so a layer can keep
// them in its record.
#pragma once

#include <cstdint>

#include "win/types.h"

struct ErrorRecord;

struct DataAccessStart {
  WORD version = 3;
  HINSTANCE instance = nullptr;
  const char* title = nullptr;
  const char* mapIniPath = nullptr;
  int (*callback)(const ErrorRecord*) = nullptr;
  HWND mainWindow = nullptr;
};
struct DataAccessInfo {
  WORD version;
  WORD zero;
};

// A field as the callbacks receive it (136 bytes): type 1 text, 2 number,
// any other empty; `cut` -1 when the text holds a tab-separated part to cut.
struct DataAccessField {
  WORD type;
  WORD pad;
  int32_t cut;
  union {
    char text[128];
    double number;
  };
};
static_assert(sizeof(DataAccessField) == 136, "the field record is 136 bytes");
enum : WORD { kDataFieldText = 1, kDataFieldNumber = 2 };

// A record of a query: status 1 for a data record, and the text of the
// selected field.
struct DataAccessRecord {
  int32_t status;
  const char* text;
};

// Callbacks: a table's row (the row's fields), a queried record, a browsed
// record (its fields and the width of the longest field name), a name for
// a list; each answers nonzero to go on.
using DataRowCallback = int (*)(const DataAccessField* fields, void* context, int count);
using DataRecordCallback = int (*)(const DataAccessRecord* record, void* context, void* user);
using DataBrowseCallback = int (*)(const DataAccessField* fields, void* context, int nameWidth, int count);
using DataNameCallback = void (*)(const char* name, void* context);

// Requests of tableInfo.
enum : int {
  kDataInfoRecordCount = 1,
  kDataInfoFieldCount = 2,
  kDataInfoFieldName = 3,
  kDataInfoSourceName = 5,
  kDataInfoCheckStatement = 6
};
// Modes of browseRecords.
enum : int { kDataBrowseOpen = 0, kDataBrowseGoTo = 1, kDataBrowseClose = 2 };

// Filled by "VKD_INFO": slot 0 opens a session from the start record (null
// on failure), slot 1 closes it, slot 2 answers 1 when ODBC is installed.
// The entries after the module answer 1 on success.
struct DataAccessFns {
  void* (*open)(const DataAccessStart* start);
  void (*close)(void* session);
  int (*odbcInstalled)();
  HMODULE module;  // the loaded library (set by the loader)

  // A data source for a database file (".db", ".sqlite", ".mdb") or an ODBC
  // connection string, opened read-only.
  int (*openDataSource)(HWND owner, void* session, int32_t* connection, int32_t* database, const char* path);
  // Closes the pair (both cleared); 1 as well when nothing was open.
  int (*closeDataSource)(void* session, int32_t* connection, int32_t* database);
  // Runs one statement, a row at a time.
  int (*readDataTable)(void* session, int32_t connection, int32_t database, const char* query,
                       DataRowCallback callback, void* context);
  // Runs one statement; the first field of each record goes to the callback.
  int (*queryRecords)(void* session, int32_t connection, int32_t database, const char* statement, int mode,
                      DataRecordCallback callback, void* context, void* user);
  // Requests above; table names are given as they are, statements (6) whole.
  int (*tableInfo)(void* session, int32_t connection, int32_t database, const char* tableOrStatement, int request,
                   int index, int* count, char* text, int size);
  int (*tableExists)(void* session, int32_t connection, int32_t database, const char* table);
  // Browsing a table: mode 0 opens at the record, 1 goes to one, 2 closes;
  // `state` is the caller's slot; the buffer holds fieldCount fields.
  int (*browseRecords)(void* session, int32_t connection, int32_t database, const char* table, int mode, int record,
                       int fieldCount, void** state, DataAccessField* buffer, DataBrowseCallback callback,
                       void* context);
  int (*listTables)(void* session, int32_t connection, int32_t database, DataNameCallback add, void* context);
  int (*listFields)(void* session, int32_t connection, int32_t database, const char* table, DataNameCallback add,
                    void* context);
  int (*tableUsable)(void* session, int32_t connection, int32_t database, const char* table);
  // The name as the data source's statements take it: in the driver's
  // identifier quote, quotes inside doubled (its length; 0 on failure).
  int (*quoteName)(void* session, int32_t connection, int32_t database, const char* name, char* text, int size);
  // The text of the session's last failure (its length; 0 when none).
  int (*lastError)(void* session, char* text, int size);
};
using VkdInfoFn = BOOL (*)(const DataAccessInfo* info, DataAccessFns* table);
