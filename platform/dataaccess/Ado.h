// The data-access layer: connections, commands, recordsets, fields and the
// schema call of the database import, over the ODBC driver manager
// (unixODBC). A connection string is an ODBC one ("Driver=SQLite3;
// Database=/path/file.db;" without a data source name, or "DSN=name;").
// Every failing call throws ComError with an HRESULT, a source and the
// driver's description, as the automation objects of a database layer do.
// Field values are VARIANTs (Variant.h).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataaccess/Variant.h"
// (the ODBC headers define Windows names of their own: this header keeps
// to the standard types)

namespace dataaccess {

using HRESULT = int32_t;

// Results of the layer's failures
constexpr HRESULT kErrUnspecified = static_cast<HRESULT>(0x80004005);     // E_FAIL
constexpr HRESULT kErrInCommand = static_cast<HRESULT>(0x80040E14);       // the statement failed
constexpr HRESULT kErrObjectClosed = static_cast<HRESULT>(0x800A0E78);    // the object is not open
constexpr HRESULT kErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD); // at the end of the records
constexpr HRESULT kErrOutOfMemory = static_cast<HRESULT>(0x8007000E);

class ComError : public std::exception {
 public:
  ComError(HRESULT hr, std::string source, std::string description)
      : m_hr(hr), m_source(std::move(source)), m_description(std::move(description))
  {
  }
  HRESULT Error() const { return m_hr; }
  const std::string& Source() const { return m_source; }
  const std::string& Description() const { return m_description; }
  // The system's text of the code.
  std::string ErrorMessage() const;
  const char* what() const noexcept override { return m_description.c_str(); }

 private:
  HRESULT m_hr;
  std::string m_source, m_description;
};

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum { adOpenForwardOnly = 0, adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockBatchOptimistic = 4 };
enum CommandTypeEnum { adCmdUnknown = 8 };
enum SchemaEnum { adSchemaTables = 20 };
// Options of Connection::Open: a connection on which nothing can be
// written (the driver's read-only access mode; SQLite files also refuse
// every write on the connection).
enum ConnectOptionEnum { adConnectReadOnly = 0x100 };

class Recordset;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A user id and password, when given, are added to the string as UID and PWD.
  void Open(const std::string& connectionString, const std::string& userId, const std::string& password,
            long options);
  void Close();
  long State() const;
  // The string the connection was opened with.
  std::string ConnectionString() const;
  // adSchemaTables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
  // ("TABLE", "VIEW", "SYSTEM TABLE", ...), DESCRIPTION.
  std::unique_ptr<Recordset> OpenSchema(SchemaEnum schema);
  // Has the driver prepare the statement without running it; throws with
  // the driver's description when it is refused.
  void Prepare(const std::string& sql);
  // The driver's quote of identifiers in statements ("\"" for most; "" when
  // it has none).
  std::string IdentifierQuote() const;

  struct Impl;
  Impl* impl() const { return m_impl.get(); }

 private:
  std::unique_ptr<Impl> m_impl;
};

struct Command {
  Connection* ActiveConnection = nullptr;
  std::string CommandText;
};

struct Field {
  std::string Name;
  VARIANT Value;
};

class Fields {
 public:
  long Count() const { return static_cast<long>(m_items.size()); }
  // Throws for an index outside 0..Count-1.
  Field& Item(long index);
  std::vector<Field>& items() { return m_items; }

 private:
  std::vector<Field> m_items;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  long CursorLocation = adUseServer;
  // Runs the command's statement; the first record is current (or EOF).
  void Open(const Command& source, long cursorType, long lockType, long options);
  void Close();
  long State() const;
  bool IsEOF() const;
  void MoveNext();
  // The number of records (counted by the database), -1 when not known.
  long RecordCount();
  Fields& GetFields();

  struct Impl;
  void OpenTables(Connection& connection);

 private:
  std::unique_ptr<Impl> m_impl;
};

// The installed ODBC drivers, and the data source names with their
// drivers' descriptions.
std::vector<std::string> OdbcDrivers();
std::vector<std::pair<std::string, std::string>> OdbcDataSources();
// The driver the layer takes for SQLite files (the SQLite 3 ODBC driver),
// "" when none is installed.
std::string DefaultSqliteDriver();
// A value of a connection string, in braces when it holds ; { } or blanks
// at its ends (a closing brace doubled).
std::string QuoteConnectionValue(const std::string& value);
// A string without a data source name for the driver and its database file.
std::string SqliteConnectionString(const std::string& file, const std::string& driver = DefaultSqliteDriver());
// The string with the values of its Password and Pwd keys (any case) left
// out, for messages.
std::string ConnectionStringWithoutPasswords(const std::string& connectionString);
// Whether the text is one statement: no ";" outside quoted texts, quoted
// or bracketed names and comments, except ";" and blanks at its end.
bool IsSingleStatement(const std::string& sql);

// The name as a quoted identifier: enclosed in the quote, every quote
// inside doubled. With "[" (or no quote from the driver) it is enclosed in
// [ and ], every "]" doubled.
std::string QuoteIdentifier(const std::string& name, const std::string& quote);

}  // namespace dataaccess
