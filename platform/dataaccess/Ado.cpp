/*
 * Reads databases through ODBC behind connection and recordset classes modelled on ADO. One
 * environment handle serves the whole process; a Connection owns a connection handle, and a
 * Recordset allocates a statement on an open Connection, describes its columns once and then holds
 * the values of the current row, which each move forward replaces. Failed calls are mostly turned
 * into ComError carrying the driver's own text. A Recordset keeps a plain pointer to its
 * Connection, which must outlive it. Free functions list drivers, build and clean connection
 * strings, quote identifiers and inspect SQL text.
 */
#include "dataaccess/Ado.h"

#include <sql.h>
#include <sqlext.h>

#include "vkwks/WksDates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace dataaccess {
namespace {

const char kSource[] = "ODBC";
// The most bytes one value may hold.
constexpr size_t kMaxValueBytes = size_t(256) << 20;

SQLHENV Environment()
{
  // The initialiser runs once, even with several threads. The version must be set before a
  // connection handle is allocated, or the driver manager refuses the allocation. After a failure
  // the handle stays null for the life of the process, which is why callers test it.
  static SQLHENV env = [] {
    SQLHENV e = SQL_NULL_HENV;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
      SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  return env;
}

// The diagnostic records of a handle as one text.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
  std::string text;
  // Records are numbered from 1, and the first call without one ends the loop; at most 19 are
  // read. A message longer than the buffer is cut, which still counts as success.
  for (SQLSMALLINT i = 1; i < 20; ++i) {
    SQLCHAR state[6] = {0}, message[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &len);
    if (!SQL_SUCCEEDED(rc))
      break;
    if (!text.empty())
      text += "\n";
    text += reinterpret_cast<char*>(message);
  }
  return text.empty() ? "The database call failed." : text;
}

// The handle must be the one that holds the error records: the failing handle itself or, when an
// allocation failed, its parent. It must not have been freed yet, since the records go with it.
[[noreturn]] void Throw(HRESULT hr, SQLSMALLINT type, SQLHANDLE handle)
{
  throw ComError(hr, kSource, handle ? Diagnostics(type, handle) : "The database call failed.");
}

bool EqualNoCase(const std::string& a, const char* b)
{
  size_t n = std::strlen(b);
  if (a.size() != n)
    return false;
  // The casts matter because std::tolower is undefined for negative values, which a plain char
  // above 127 can be.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

double DateNumber(int y, int m, int d, int hh, int mi, int ss, unsigned fraction)
{
  // The fraction counts billionths of a second, so 500000000 adds 0.5.
  return vkwks::DateToNumber(y, m, d, hh, mi, ss + fraction / 1e9);
}

}  // namespace

std::string ComError::ErrorMessage() const
{
  // HRESULT is signed and these codes have the top bit set, so the value is compared as unsigned.
  switch (static_cast<uint32_t>(m_hr)) {
    case 0x80004005u:
      return "Unspecified error";
    case 0x80040E14u:
      return "One or more errors occurred during processing of command.";
    case 0x800A0E78u:
      return "Operation is not allowed when the object is closed.";
    case 0x800A0BCDu:
      return "Either BOF or EOF is True, or the current record has been deleted.";
    case 0x8007000Eu:
      return "Not enough memory resources are available to complete this operation.";
    default:
      return "Unknown error";
  }
}

// ---- connections ----------------------------------------------------------

struct Connection::Impl {
  // Allocated by the first Open, kept across Close for later connections and freed by the
  // destructor.
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool open = false;
  // The first is the caller's string, returned by ConnectionString without the separate user and
  // password. The second is the driver's completed form, or the string built in Open, and can
  // therefore hold credentials.
  std::string given, completed;
};

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}
Connection::~Connection()
{
  // Close throws when the disconnect fails, and an exception leaving a destructor would end the
  // program. The disconnect comes first because ODBC does not free a handle that is still
  // connected.
  try {
    Close();
  } catch (...) {
  }
  if (m_impl->dbc)
    SQLFreeHandle(SQL_HANDLE_DBC, m_impl->dbc);
}

void Connection::Open(const std::string& connectionString, const std::string& userId, const std::string& password,
                      long options)
{
  Close();
  std::string cs = connectionString;
  // Separate credentials are appended as attributes: "DSN=x" with user "app" and password "p;q"
  // becomes "DSN=x;UID=app;PWD={p;q};".
  if (!userId.empty() || !password.empty()) {
    if (!cs.empty() && cs.back() != ';')
      cs += ';';
    if (!userId.empty())
      cs += "UID=" + QuoteConnectionValue(userId) + ";";
    if (!password.empty())
      cs += "PWD=" + QuoteConnectionValue(password) + ";";
  }
  m_impl->given = connectionString;
  if (!Environment())
    throw ComError(kErrUnspecified, kSource, "The ODBC driver manager cannot be started.");
  // On failure the error records are on the environment, since no connection handle exists to ask.
  if (!m_impl->dbc && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &m_impl->dbc)))
    Throw(kErrUnspecified, SQL_HANDLE_ENV, Environment());
  if (cs.empty())
    throw ComError(kErrUnspecified, kSource, "No connection string was given.");
  const bool readOnly = (options & adConnectReadOnly) != 0;
  if (readOnly)
    SQLSetConnectAttr(m_impl->dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  std::vector<SQLCHAR> out(4096);
  SQLSMALLINT outLen = 0;
  // Without a window and with prompting off, the driver has to connect from the string alone or
  // fail.
  SQLRETURN rc = SQLDriverConnect(m_impl->dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                  static_cast<SQLSMALLINT>(cs.size()), out.data(),
                                  static_cast<SQLSMALLINT>(out.size()), &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc))
    Throw(kErrUnspecified, SQL_HANDLE_DBC, m_impl->dbc);
  m_impl->open = true;
  if (readOnly) {
    // SQLite keeps no access mode of its own: the connection is made to
    // refuse every write
    char dbms[64] = "";
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(m_impl->dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len)) &&
        std::string(dbms).find("SQLite") != std::string::npos) {
      SQLHSTMT s = SQL_NULL_HSTMT;
      bool done = false;
      if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_impl->dbc, &s))) {
        char pragma[] = "PRAGMA query_only = 1";
        done = SQL_SUCCEEDED(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(pragma), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, s);
      }
      if (!done) {
        SQLDisconnect(m_impl->dbc);
        m_impl->open = false;
        throw ComError(kErrUnspecified, kSource, "The database cannot be opened read-only.");
      }
    }
  }
  // The driver reports the full length even when the text was cut, so a length that does not fit
  // the buffer means falling back to the string that was sent.
  m_impl->completed = outLen > 0 && outLen < static_cast<SQLSMALLINT>(out.size())
                          ? std::string(reinterpret_cast<char*>(out.data()), outLen)
                          : cs;
}

void Connection::Close()
{
  if (m_impl->open) {
    // Cleared first, so the object counts as closed even when the disconnect throws, and a second
    // Close does nothing.
    m_impl->open = false;
    if (!SQL_SUCCEEDED(SQLDisconnect(m_impl->dbc)))
      Throw(kErrUnspecified, SQL_HANDLE_DBC, m_impl->dbc);
  }
}

long Connection::State() const { return m_impl->open ? adStateOpen : adStateClosed; }

std::string Connection::ConnectionString() const { return m_impl->given; }

// Asks the driver to prepare the text on a temporary statement, without running it or keeping the
// result. How much is checked at this stage is up to the driver.
void Connection::Prepare(const std::string& sql)
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "The connection is not open.");
  SQLHSTMT s = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_impl->dbc, &s)))
    Throw(kErrUnspecified, SQL_HANDLE_DBC, m_impl->dbc);
  std::string text = sql;
  SQLRETURN rc = SQLPrepare(s, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(rc)) {
    // Taken before the statement is freed, because its error records vanish with it.
    std::string why = Diagnostics(SQL_HANDLE_STMT, s);
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    throw ComError(kErrInCommand, kSource, why.empty() ? "The statement was refused." : why);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, s);
}

std::string Connection::IdentifierQuote() const
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "The connection is not open.");
  char quote[8] = {0};
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(m_impl->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &len)))
    return "";
  std::string q(quote);
  // ODBC answers with one space when identifiers cannot be quoted. That and a failed query both
  // give an empty text, for which QuoteIdentifier falls back to square brackets.
  return q == " " ? "" : q;
}

std::unique_ptr<Recordset> Connection::OpenSchema(SchemaEnum schema)
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "The connection is not open.");
  // Other schemas are refused before a recordset is made; the table list comes from the driver's
  // catalogue call, not from SQL text.
  if (schema != adSchemaTables)
    throw ComError(kErrUnspecified, kSource, "The schema is not served.");
  auto rs = std::make_unique<Recordset>();
  rs->OpenTables(*this);
  return rs;
}

// ---- fields ----------------------------------------------------------------

Field& Fields::Item(long index)
{
  // Fields are numbered from 0, unlike ODBC columns, which start at 1; hence the + 1 wherever a
  // column is passed to the driver.
  if (index < 0 || index >= Count())
    throw ComError(static_cast<HRESULT>(0x800A0CC1), kSource,
                   "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  return m_items[static_cast<size_t>(index)];
}

// ---- recordsets -------------------------------------------------------------

struct Recordset::Impl {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // Needed after opening too: RecordCount allocates its own statement through it.
  Connection* connection = nullptr;
  std::string sql;
  bool open = false, eof = true;
  // The value -1 means that counting failed or was not possible.
  long count = -2;  // -2 not counted yet
  Fields fields;
  // The ODBC type of each column, in the same order as the fields; Value picks its conversion by
  // it.
  std::vector<SQLSMALLINT> types;

  // Freeing the statement also drops its cursor. The handle is reset to null, so a repeated call
  // is harmless; the fields and the SQL text are left alone.
  void Free()
  {
    if (stmt) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      stmt = SQL_NULL_HSTMT;
    }
    open = false;
    eof = true;
  }
  // A null table, or a null entry in it, keeps the driver's own column name. A table that is given
  // needs an entry for each column of the result.
  void Describe(const char* const* names)
  {
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &n)))
      Throw(kErrInCommand, SQL_HANDLE_STMT, stmt);
    fields.items().assign(static_cast<size_t>(n), Field());
    types.assign(static_cast<size_t>(n), SQL_VARCHAR);
    for (SQLSMALLINT i = 0; i < n; ++i) {
      SQLCHAR name[512] = {0};
      SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLen, &type,
                                        &size, &digits, &nullable)))
        Throw(kErrInCommand, SQL_HANDLE_STMT, stmt);
      fields.items()[i].Name = names && names[i] ? names[i] : reinterpret_cast<char*>(name);
      // a driver that keeps decimals as texts or doubles (SQLite's) still
      // names the declared type
      SQLCHAR typeName[64] = {0};
      SQLSMALLINT typeNameLen = 0;
      if (type != SQL_DECIMAL && type != SQL_NUMERIC &&
          SQL_SUCCEEDED(SQLColAttribute(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_TYPE_NAME, typeName,
                                        sizeof typeName, &typeNameLen, nullptr))) {
        std::string t(reinterpret_cast<char*>(typeName));
        // Comparing the first seven characters also accepts a declared type with a size, such as
        // "decimal(10,2)". Marking the column as decimal makes Value read it as text and keep its
        // exact digits.
        if (EqualNoCase(t.substr(0, 7), "DECIMAL") || EqualNoCase(t.substr(0, 7), "NUMERIC"))
          type = SQL_DECIMAL;
      }
      types[i] = type;
    }
  }
  // Long data in pieces (text or bytes); false for NULL.
  bool GetLong(SQLUSMALLINT col, SQLSMALLINT ctype, std::string& out)
  {
    out.clear();
    char buf[8192];
    for (;;) {
      SQLLEN ind = 0;
      // Repeated calls for the same column return successive pieces; success with information
      // means that more is to come, plain success that this was the last.
      SQLRETURN rc = SQLGetData(stmt, col, ctype, buf, sizeof buf, &ind);
      if (rc == SQL_NO_DATA)
        return true;
      if (!SQL_SUCCEEDED(rc))
        Throw(kErrUnspecified, SQL_HANDLE_STMT, stmt);
      if (ind == SQL_NULL_DATA)
        return false;
      size_t room = ctype == SQL_C_CHAR ? sizeof buf - 1 : sizeof buf;
      // The indicator tells how much was left before this call, not how much was stored, and text
      // loses one byte per piece to the terminator. A text of 10000 bytes arrives as 8191 and then
      // 1809.
      size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
      out.append(buf, got);
      if (out.size() > kMaxValueBytes)
        throw ComError(kErrOutOfMemory, kSource, "A value of the database is too large.");
      if (rc == SQL_SUCCESS)
        return true;
    }
  }
  // A case that finds a value returns from the method; a case that meets NULL breaks out of the
  // switch and reaches the last line, which sets VT_NULL.
  void Value(SQLUSMALLINT col, SQLSMALLINT type, VARIANT& v)
  {
    v = VARIANT();
    SQLLEN ind = 0;
    // Reads a value of fixed size and returns false for NULL, in which case the target must not be
    // used.
    auto fixed = [&](SQLSMALLINT ctype, void* target, SQLLEN size) {
      SQLRETURN rc = SQLGetData(stmt, col, ctype, target, size, &ind);
      if (!SQL_SUCCEEDED(rc))
        Throw(kErrUnspecified, SQL_HANDLE_STMT, stmt);
      return ind != SQL_NULL_DATA;
    };
    switch (type) {
      case SQL_BIT: {
        unsigned char b = 0;
        if (!fixed(SQL_C_BIT, &b, 1))
          break;
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return;
      }
      case SQL_TINYINT:
      case SQL_SMALLINT:
      case SQL_INTEGER:
      case SQL_BIGINT: {
        SQLBIGINT x = 0;
        if (!fixed(SQL_C_SBIGINT, &x, sizeof x))
          break;
        // One 64-bit read serves all the integer types; the column type picks the variant type,
        // with TINYINT sharing VT_I2.
        v.vt = type == SQL_BIGINT ? VT_I8 : type == SQL_INTEGER ? VT_I4 : VT_I2;
        v.llVal = x;
        return;
      }
      case SQL_REAL: {
        float f = 0;
        if (!fixed(SQL_C_FLOAT, &f, sizeof f))
          break;
        v.vt = VT_R4;
        v.fltVal = f;
        return;
      }
      case SQL_FLOAT:
      case SQL_DOUBLE: {
        double d = 0;
        if (!fixed(SQL_C_DOUBLE, &d, sizeof d))
          break;
        v.vt = VT_R8;
        v.dblVal = d;
        return;
      }
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME:
      case SQL_TYPE_TIMESTAMP:
      case SQL_DATE:
      case SQL_TIME:
      case SQL_TIMESTAMP: {
        // Read as text and not as a date structure, so that content which is no date can still be
        // kept.
        std::string text;
        if (!GetLong(col, SQL_C_CHAR, text))
          break;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double s = 0;
        // The time is optional: "2024-03-05" matches three numbers and leaves the time at zero.
        // With " 06:00:00" or "T06:00:00" after it, all six match and a quarter of a day is added.
        int n = std::sscanf(text.c_str(), "%d-%d-%d%*[ T]%d:%d:%lf", &y, &mo, &d, &h, &mi, &s);
        if (n >= 3 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31) {
          v.vt = VT_DATE;
          v.date = DateNumber(y, mo, d, h, mi, 0, 0) + s / 86400.0;
        } else if (std::sscanf(text.c_str(), "%d:%d:%lf", &h, &mi, &s) == 3) {
          v.vt = VT_DATE;
          // A time alone becomes a fraction of a day: "06:00:00" gives 21600 / 86400 = 0.25.
          v.date = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
        } else if (!text.empty()) {
          v.vt = VT_BSTR;  // a text in a date column stays a text
          v.bstrVal = std::move(text);
        } else {
          v.vt = VT_NULL;
        }
        return;
      }
      case SQL_DECIMAL:
      case SQL_NUMERIC: {
        std::string text;
        if (!GetLong(col, SQL_C_CHAR, text))
          break;
        DECIMAL dec;
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // The exact decimal is preferred. A number that DECIMAL cannot take becomes a double,
        // provided strtod used up the whole text; anything else stays a text.
        if (DecimalFromString(text, &dec)) {
          v.vt = VT_DECIMAL;
          v.decVal = dec;
        } else if (end != text.c_str() && *end == '\0') {
          v.vt = VT_R8;
          v.dblVal = d;
        } else {
          v.vt = VT_BSTR;
          v.bstrVal = std::move(text);
        }
        return;
      }
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: {
        std::string bytes;
        if (!GetLong(col, SQL_C_BINARY, bytes))
          break;
        // The vector is created with as many elements as there are bytes, so replacing its storage
        // keeps count and content in step. Without an array there is nothing to fill.
        v = VariantArray(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
        if (v.parray)
          v.parray->bytes.assign(bytes.begin(), bytes.end());
        return;
      }
      default: {
        std::string text;
        if (!GetLong(col, SQL_C_CHAR, text))
          break;
        v.vt = VT_BSTR;
        v.bstrVal = std::move(text);
        return;
      }
    }
    v.vt = VT_NULL;
  }
  void Fetch()
  {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) {
      eof = true;
      // The last row's values are cleared, so they cannot be mistaken for a current record.
      for (auto& f : fields.items())
        f.Value = VARIANT();
      return;
    }
    if (!SQL_SUCCEEDED(rc))
      Throw(kErrUnspecified, SQL_HANDLE_STMT, stmt);
    eof = false;
    // Columns are read from left to right, since many drivers serve SQLGetData in rising column
    // order alone.
    for (size_t i = 0; i < types.size(); ++i)
      Value(static_cast<SQLUSMALLINT>(i + 1), types[i], fields.items()[i].Value);
  }
  SQLHDBC Dbc(Connection& c)
  {
    if (!c.impl() || c.State() != adStateOpen)
      throw ComError(kErrObjectClosed, kSource, "The connection is not open.");
    return c.impl()->dbc;
  }
  void Allocate(Connection& c)
  {
    // Any earlier statement goes first, which makes a recordset reusable. Dbc throws on a closed
    // connection before a handle is requested.
    Free();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc(c), &stmt)))
      Throw(kErrUnspecified, SQL_HANDLE_DBC, Dbc(c));
    connection = &c;
    count = -2;
  }
};

Recordset::Recordset() : m_impl(std::make_unique<Impl>()) {}
Recordset::~Recordset() { m_impl->Free(); }

// The three unnamed numbers are ignored: the statement runs with the driver's default cursor, and
// rows are read forward.
void Recordset::Open(const Command& source, long, long, long)
{
  if (!source.ActiveConnection)
    throw ComError(kErrObjectClosed, kSource, "The command has no connection.");
  if (m_impl->open)
    throw ComError(static_cast<HRESULT>(0x800A0E79), kSource, "Operation is not allowed when the object is open.");
  m_impl->Allocate(*source.ActiveConnection);
  m_impl->sql = source.CommandText;
  std::string sql = source.CommandText;
  SQLRETURN rc = SQLExecDirect(m_impl->stmt, reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size()));
  // ODBC 3 reports an update or delete that touched no row as SQL_NO_DATA, which is not an error.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    std::string text = Diagnostics(SQL_HANDLE_STMT, m_impl->stmt);
    m_impl->Free();
    throw ComError(kErrInCommand, kSource, text);
  }
  // Comes before the open flag, so a recordset whose columns cannot be described stays closed; the
  // next Allocate or the destructor frees the statement.
  m_impl->Describe(nullptr);
  m_impl->open = true;
  // A statement without columns, such as an INSERT, has no result to fetch from; it counts as open
  // and at its end.
  if (m_impl->types.empty())
    m_impl->eof = true;
  else
    m_impl->Fetch();
}

void Recordset::OpenTables(Connection& connection)
{
  m_impl->Allocate(connection);
  // With no filter given, the driver lists all the tables it can show. No SQL text is stored, so a
  // recordset made by OpenSchema answers -1 to RecordCount.
  if (!SQL_SUCCEEDED(SQLTables(m_impl->stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0))) {
    std::string text = Diagnostics(SQL_HANDLE_STMT, m_impl->stmt);
    m_impl->Free();
    throw ComError(kErrUnspecified, kSource, text);
  }
  // The ODBC column names are replaced by ADO's; the fifth, REMARKS, becomes DESCRIPTION. Null
  // entries keep the names of extra columns a driver may add.
  static const char* const names[] = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION",
                                      nullptr, nullptr, nullptr};
  m_impl->Describe(names);
  m_impl->open = true;
  m_impl->Fetch();
}

void Recordset::Close()
{
  // Closing twice is an error here, unlike on a connection; the destructor avoids it by calling
  // Free directly.
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "Operation is not allowed when the object is closed.");
  m_impl->Free();
  m_impl->fields.items().clear();
}

long Recordset::State() const { return m_impl->open ? adStateOpen : adStateClosed; }

bool Recordset::IsEOF() const
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "Operation is not allowed when the object is closed.");
  return m_impl->eof;
}

void Recordset::MoveNext()
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "Operation is not allowed when the object is closed.");
  // Stepping off the last row is allowed and sets the end flag; a further step is refused.
  if (m_impl->eof)
    throw ComError(kErrNoCurrentRecord, kSource, "Either BOF or EOF is True, or the current record has been deleted.");
  m_impl->Fetch();
}

long Recordset::RecordCount()
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "Operation is not allowed when the object is closed.");
  if (m_impl->count != -2)
    return m_impl->count;
  // Stored before the attempt, so that a failure on any path below is remembered and the query is
  // not run again.
  m_impl->count = -1;
  if (m_impl->sql.empty() || !m_impl->connection)
    return -1;
  // counted by the database on a statement of its own
  SQLHSTMT s = SQL_NULL_HSTMT;
  // The separate statement leaves the current row and cursor untouched.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_impl->connection->impl()->dbc, &s)))
    return -1;
  std::string sql = m_impl->sql;
  // A semicolon inside the brackets would break the outer query: "SELECT * FROM t; " is counted as
  // "SELECT COUNT(*) FROM (SELECT * FROM t) lx_counted". The name at the end is there because
  // several databases demand one for a subquery.
  while (!sql.empty() && (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back()))))
    sql.pop_back();
  std::string count = "SELECT COUNT(*) FROM (" + sql + ") lx_counted";
  SQLBIGINT n = 0;
  SQLLEN ind = 0;
  if (SQL_SUCCEEDED(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(count.data()), static_cast<SQLINTEGER>(count.size()))) &&
      SQL_SUCCEEDED(SQLFetch(s)) && SQL_SUCCEEDED(SQLGetData(s, 1, SQL_C_SBIGINT, &n, sizeof n, &ind)) &&
      ind != SQL_NULL_DATA && n >= 0 && n <= 0x7FFFFFFF)
    m_impl->count = static_cast<long>(n);
  SQLFreeHandle(SQL_HANDLE_STMT, s);
  return m_impl->count;
}

Fields& Recordset::GetFields()
{
  if (!m_impl->open)
    throw ComError(kErrObjectClosed, kSource, "Operation is not allowed when the object is closed.");
  // This is the recordset's own object, not a copy: its values change with each MoveNext, and
  // Close empties it.
  return m_impl->fields;
}

// ---- driver manager lists and strings ------------------------------------------

std::vector<std::string> OdbcDrivers()
{
  std::vector<std::string> out;
  SQLHENV env = Environment();
  if (!env)
    return out;
  SQLCHAR name[256], attrs[1024];
  SQLSMALLINT nameLen, attrLen;
  // The first call restarts the list and the later ones continue it; the first unsuccessful call,
  // normally the end of the list, stops the loop.
  SQLUSMALLINT dir = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDrivers(env, dir, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrLen))) {
    out.emplace_back(reinterpret_cast<char*>(name));
    dir = SQL_FETCH_NEXT;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> OdbcDataSources()
{
  std::vector<std::pair<std::string, std::string>> out;
  SQLHENV env = Environment();
  if (!env)
    return out;
  SQLCHAR name[256], desc[512];
  SQLSMALLINT nameLen, descLen;
  SQLUSMALLINT dir = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDataSources(env, dir, name, sizeof name, &nameLen, desc, sizeof desc, &descLen))) {
    out.emplace_back(reinterpret_cast<char*>(name), reinterpret_cast<char*>(desc));
    dir = SQL_FETCH_NEXT;
  }
  return out;
}

std::string DefaultSqliteDriver()
{
  std::string fallback;
  for (const std::string& d : OdbcDrivers()) {
    // An exact name wins wherever it stands in the list. Otherwise the first driver whose name
    // begins that way is taken, such as "SQLite3 Unicode", and without one the result is empty.
    if (EqualNoCase(d, "SQLite3"))
      return d;
    if (fallback.empty() && d.size() >= 7 && EqualNoCase(d.substr(0, 7), "SQLite3"))
      fallback = d;
  }
  return fallback;
}

std::string QuoteConnectionValue(const std::string& value)
{
  // Semicolons and braces would be read as syntax, and spaces at the ends could be trimmed, so
  // such values go in braces. A closing brace inside is doubled: "a;b}c" becomes "{a;b}}c}".
  bool braces = value.find_first_of(";{}") != std::string::npos ||
                (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!braces)
    return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}')
      out += '}';
  }
  return out + "}";
}

std::string SqliteConnectionString(const std::string& file, const std::string& driver)
{
  return "Driver=" + QuoteConnectionValue(driver.empty() ? "SQLite3" : driver) +
         ";Database=" + QuoteConnectionValue(file) + ";";
}

// Empties the values of Password and Pwd but keeps their keys: "UID=a;PWD={p;}}q};DSN=x" gives
// "UID=a;PWD=;DSN=x".
std::string ConnectionStringWithoutPasswords(const std::string& cs)
{
  // attributes key=value separated by ";", a value possibly in braces
  std::string out;
  size_t i = 0;
  while (i < cs.size()) {
    size_t eq = cs.find('=', i), semi = cs.find(';', i);
    // A piece with no equals sign before its semicolon is copied unchanged.
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      size_t end = semi == std::string::npos ? cs.size() : semi + 1;
      out += cs.substr(i, end - i);
      i = end;
      continue;
    }
    std::string key = cs.substr(i, eq - i);
    size_t v = eq + 1, end;
    if (v < cs.size() && cs[v] == '{') {
      end = v + 1;
      // Inside braces a semicolon is part of the value and a doubled closing brace does not end
      // it. A brace that is never closed runs to the end of the string, so the whole rest belongs
      // to the value.
      while (end < cs.size()) {
        if (cs[end] == '}') {
          if (end + 1 < cs.size() && cs[end + 1] == '}') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      size_t s = cs.find(';', end);
      end = s == std::string::npos ? cs.size() : s;
    } else {
      size_t s = cs.find(';', v);
      end = s == std::string::npos ? cs.size() : s;
    }
    // Spaces around the key are dropped for the comparison alone; the output keeps the key as it
    // was written.
    std::string trimmed = key;
    while (!trimmed.empty() && trimmed.front() == ' ')
      trimmed.erase(trimmed.begin());
    while (!trimmed.empty() && trimmed.back() == ' ')
      trimmed.pop_back();
    bool secret = EqualNoCase(trimmed, "Password") || EqualNoCase(trimmed, "Pwd");
    out += key + "=" + (secret ? std::string() : cs.substr(v, end - v));
    if (end < cs.size())
      out += ';';
    i = end + 1;
  }
  return out;
}

std::string QuoteIdentifier(const std::string& name, const std::string& quote)
{
  // An empty quote means the driver named none. A closing bracket in the name is doubled, so "a]b"
  // becomes "[a]]b]".
  if (quote.empty() || quote == "[") {
    std::string out = "[";
    for (char c : name) {
      out += c;
      if (c == ']')
        out += ']';
    }
    return out + "]";
  }
  std::string out = quote;
  for (size_t i = 0; i < name.size(); ++i) {
    // The whole quote text is compared, as it may be longer than one character; the index then
    // skips the rest of it, and the loop adds the last step.
    if (name.compare(i, quote.size(), quote) == 0) {
      out += quote + quote;
      i += quote.size() - 1;
    } else {
      out += name[i];
    }
  }
  return out + quote;
}

}  // namespace dataaccess

namespace dataaccess {

// Skips quoted parts and comments, so semicolons inside them do not count, and lets the first bare
// semicolon decide. "SELECT ';';" passes, "SELECT 1; SELECT 2" does not, and an empty text passes.
bool IsSingleStatement(const std::string& sql)
{
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (true) {
        j = sql.find(close, j);
        if (j == std::string::npos)
          return false;  // an open quote
        if (j + 1 < n && sql[j + 1] == close) {
          j += 2;  // doubled: part of the text
          continue;
        }
        break;
      }
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t e = sql.find('\n', i);
      i = e == std::string::npos ? n : e + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos)
        return false;
      i = e + 2;
    } else if (c == ';') {
      // Further semicolons and blanks may follow; anything else, even a comment, makes the answer
      // false.
      return sql.find_first_not_of("; \t\r\n", i) == std::string::npos;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace dataaccess
