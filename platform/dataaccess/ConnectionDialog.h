// Our connection dialog: the user picks a SQLite file (the default), an
// installed ODBC driver with a database, or a data source name, and gives a
// user name and password; the answer is a connection string without a data
// source name where it can be one.
#pragma once

#include <string>

class CWnd;

namespace dataaccess {

enum ConnectionKind { kSqliteFile = 0, kDriver = 1, kDataSource = 2 };

// The string of a choice: "Driver=...;Database=...;" (a SQLite file or a
// driver's database), "DSN=...;" for a data source; UID and PWD when given.
std::string BuildConnectionString(ConnectionKind kind, const std::string& name, const std::string& database,
                                  const std::string& user, const std::string& password);

// Shows the dialog (id 19190, "Database Connection"); false when cancelled.
bool PromptForConnection(CWnd* owner, std::string* connectionString);

// Control ids of the dialog
enum {
  IDD_DB_CONNECTION = 19190,
  IDC_DB_SOURCE = 1001,
  IDC_DB_FILE = 1002,
  IDC_DB_BROWSE = 1003,
  IDC_DB_USER = 1004,
  IDC_DB_PASSWORD = 1005,
};

}  // namespace dataaccess
