// The data-access library: database tables for map layers over the ODBC
// layer. Each data source is a read-only connection; every call runs one
// statement, and table and field names go into statements quoted with the
// driver's identifier quote (quotes inside doubled).
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataaccess/Ado.h"
#include "dataaccess/VkdInterface.h"

// C linkage keeps the plain name that dlsym looks up, and default visibility exports it even from
// a build that hides its symbols.
#define VKD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace dataaccess;

// One open data source, owned by the session's map. path is kept as the caller gave it, and quote
// is the identifier quote its driver reported on opening.
struct Source {
  std::unique_ptr<Connection> connection;
  std::string path, quote;
  // SQLite files: the connection string, and a second read-only connection
  // that steps through the rows of whole-table reads instead of turning the
  // whole result into texts before the first row (opened on first use)
  std::string sqliteConnection;
  // Stays null for ODBC strings and .mdb files, and for a SQLite file whose second connection
  // could not be opened; whole-table reads then use the first one.
  std::unique_ptr<Connection> rowReader;
};

// The place of one browsing caller between calls. The caller holds it as an opaque pointer, and it
// is freed by a close or by another open on the same pointer.
struct BrowseState {
  std::string table;
  std::unique_ptr<Recordset> records;
  long at = -1;  // the current record of the recordset
};

// The lock is held for the whole of a call, callbacks included. It is not recursive, so a callback
// must not call back into a locking entry with the same session; LastError takes no lock.
struct Session {
  std::mutex lock;
  std::map<int32_t, std::unique_ptr<Source>> sources;
  // Ids start at 1 because 0 means no data source, and a closed id is not handed out again.
  int32_t next = 1;
  std::string error;
};

Session* S(void* s) { return static_cast<Session*>(s); }

// Both ids must be equal and not 0, as OpenDataSource hands out one number for the two. Call it
// with the session locked: the pointer is good only until CloseDataSource erases the entry.
Source* Find(void* session, int32_t connection, int32_t database)
{
  if (!session || connection == 0 || connection != database)
    return nullptr;
  auto it = S(session)->sources.find(connection);
  return it == S(session)->sources.end() ? nullptr : it->second.get();
}

// Keeps one reason, the latest. Successful calls leave it in place, so a caller should read it
// only after a failure.
void Fail(void* session, const std::string& text)
{
  if (session)
    S(session)->error = text;
}

std::string Lower(std::string s)
{
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // be.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The last extension in lower case with its dot, so "/x/A.MDB" gives ".mdb". A dot before the last
// slash belongs to a directory: "/a.b/file" has no extension.
std::string Extension(const std::string& path)
{
  size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(path.substr(dot));
}

bool IsSqliteFile(const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  char head[16] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The text has 15 characters, and its terminating zero is the sixteenth byte compared. A shorter
  // file fails on n.
  return n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// The connection string of a path: an ODBC string as it is; a SQLite file;
// an .mdb file through the MDB tools driver when it is installed.
bool ConnectionStringFor(const std::string& path, std::string* out, std::string* why)
{
  // Any '=' makes the path an ODBC string, so a file whose path contains one cannot be opened by
  // its name.
  if (path.find('=') != std::string::npos) {
    *out = path;
    return true;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "The database file " + path + " does not exist.";
    return false;
  }
  const std::string ext = Extension(path);
  // Picked by extension, before the header check below, which an .mdb file would not pass. The
  // first installed driver with "mdb" in its name is taken.
  if (ext == ".mdb") {
    for (const std::string& d : OdbcDrivers())
      if (Lower(d).find("mdb") != std::string::npos) {
        *out = "Driver=" + QuoteConnectionValue(d) + ";DBQ=" + QuoteConnectionValue(path) + ";";
        return true;
      }
    *why = "No ODBC driver for .mdb files is installed.";
    return false;
  }
  if (!IsSqliteFile(path)) {
    *why = path + " is not a database file.";
    return false;
  }
  std::string driver = DefaultSqliteDriver();
  if (driver.empty()) {
    *why = "The SQLite ODBC driver is not installed.";
    return false;
  }
  *out = SqliteConnectionString(path, driver);
  return true;
}

// A null table gives a quoted empty name, so callers need not test for null before building their
// statement.
std::string Quoted(const Source& s, const char* table) { return QuoteIdentifier(table ? table : "", s.quote); }

// Looks only at the first word, past blanks and opening parentheses. A write can start with WITH
// as well, so this test does not replace opening the connections read-only.
bool IsSelect(const std::string& sql)
{
  size_t b = sql.find_first_not_of(" \t\r\n(");
  if (b == std::string::npos)
    return false;
  std::string word = Lower(sql.substr(b, 6));
  return word == "select" || Lower(sql.substr(b, 4)) == "with";
}

// Runs one statement; false (the reason kept) when it is not one or fails.
std::unique_ptr<Recordset> Run(void* session, Source& s, const std::string& sql, Connection* on = nullptr)
{
  // Both checks work on the text alone and come before anything reaches the driver.
  if (!IsSingleStatement(sql) || !IsSelect(sql)) {
    Fail(session, "Only one SELECT statement can be run: " + sql);
    return nullptr;
  }
  try {
    auto rs = std::make_unique<Recordset>();
    Command c;
    // ReadDataTable passes the row connection here; with null the statement runs on the source's
    // first connection.
    c.ActiveConnection = on ? on : s.connection.get();
    c.CommandText = sql;
    rs->Open(c, adOpenForwardOnly, adLockReadOnly, 0);
    return rs;
  } catch (const ComError& e) {
    Fail(session, e.Description());
    return nullptr;
  }
}

// Turns one value into the plain struct that callbacks get. NULL and empty become type 0, whatever
// converts to a double becomes a number, and the rest becomes text, cut to the size of the text
// array.
void FillField(DataAccessField& f, const VARIANT& v)
{
  std::memset(&f, 0, sizeof f);
  double d;
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
    f.type = 0;
  } else if (FieldValueToDouble(v, &d)) {
    f.type = kDataFieldNumber;
    f.number = d;
  } else {
    f.type = kDataFieldText;
    std::snprintf(f.text, sizeof f.text, "%s", VariantToString(v).c_str());
  }
}

std::vector<std::string> FieldNames(void* session, Source& s, const char* table)
{
  std::vector<std::string> names;
  // The condition is never true, so the result has columns but no rows. An empty list from this
  // function means that the statement failed, with the reason kept.
  auto rs = Run(session, s, "SELECT * FROM " + Quoted(s, table) + " WHERE 1 = 0");
  if (!rs)
    return names;
  for (Field& f : rs->GetFields().items())
    names.push_back(f.Name);
  return names;
}

// --- the entries ---------------------------------------------------------------

void* OpenSession(const DataAccessStart* start)
{
  // The version is checked before anything is created; null tells the caller that there is no
  // session.
  if (!start || start->version != 3)
    return nullptr;
  return new Session;
}

void CloseSession(void* session) { delete S(session); }

int OdbcInstalled() { return OdbcDrivers().empty() ? 0 : 1; }

int OpenDataSource(HWND, void* session, int32_t* connection, int32_t* database, const char* path)
{
  if (!session || !connection || !database || !path)
    return 0;
  std::lock_guard<std::mutex> hold(S(session)->lock);
  *connection = *database = 0;
  std::string cs, why;
  if (!ConnectionStringFor(path, &cs, &why)) {
    Fail(session, why);
    return 0;
  }
  auto src = std::make_unique<Source>();
  src->connection = std::make_unique<Connection>();
  src->path = path;
  // Past ConnectionStringFor, a path with no '=' and no .mdb extension can only be a SQLite file.
  // Keeping its string is what lets ReadDataTable open the second connection.
  if (path && std::strchr(path, '=') == nullptr && Extension(path) != ".mdb")
    src->sqliteConnection = cs;
  try {
    src->connection->Open(cs, "", "", adConnectReadOnly);
    src->quote = src->connection->IdentifierQuote();
  } catch (const ComError& e) {
    // The connection string goes into the reason without its passwords, because callers can show
    // this text.
    Fail(session, e.Description() + " (" + ConnectionStringWithoutPasswords(cs) + ")");
    return 0;
  }
  // The id is taken and the source stored only after the open has succeeded, so a failed open
  // leaves no entry behind.
  int32_t id = S(session)->next++;
  S(session)->sources[id] = std::move(src);
  *connection = *database = id;
  return 1;
}

int CloseDataSource(void* session, int32_t* connection, int32_t* database)
{
  if (!session || !connection || !database)
    return 0;
  std::lock_guard<std::mutex> hold(S(session)->lock);
  int ok = 1;
  // An unknown pair of ids is not an error: the ids are set to 0 and the answer is 1.
  if (Source* s = Find(session, *connection, *database)) {
    try {
      if (s->rowReader)
        s->rowReader->Close();
      s->connection->Close();
    } catch (const ComError& e) {
      Fail(session, e.Description());
      ok = 0;
    }
    // Done even when closing failed, so the source is gone either way and the ids are cleared.
    S(session)->sources.erase(*connection);
  }
  *connection = *database = 0;
  return ok;
}

// Runs one statement and hands each record's fields to `each` (false
// stops); 1 when the statement ran.
template <class Each>
int WalkRecords(void* session, int32_t connection, int32_t database, const char* sql, Each each)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !sql)
    return 0;
  auto rs = Run(session, *s, sql);
  if (!rs)
    return 0;
  try {
    while (!rs->IsEOF()) {
      // Stopping early leaves the loop but still counts as success, as does a statement that
      // yields no rows.
      if (!each(rs->GetFields()))
        break;
      rs->MoveNext();
    }
  } catch (const ComError& e) {
    Fail(session, e.Description());
    return 0;
  }
  return 1;
}

// The rows of a table in batches from a reading thread: while the caller
// hands one batch to its callback (a worksheet filling its cells), the next
// is fetched from the database. The callback runs on the calling thread;
// the statement is used by the reading thread only.
class RowPipeline {
 public:
  static constexpr size_t kBatchRows = 4096;
  // Bounds the memory: four batches waiting, one full batch held by the reader and one with the
  // caller make at most 6 * 4096 = 24576 rows at a time.
  static constexpr size_t kQueued = 4;
  // Rows lie one after another in fields, so row r starts at r * columns. The vector is sized for
  // a full batch, and rows says how much of it is filled.
  struct Batch {
    std::vector<DataAccessField> fields;
    int columns = 0;
    size_t rows = 0;
  };

  // Fetches every row of the recordset; false when the caller stopped.
  void Produce(Recordset& rs)
  {
    try {
      while (!rs.IsEOF()) {
        auto batch = std::make_unique<Batch>();
        Fields& f = rs.GetFields();
        batch->columns = static_cast<int>(f.Count());
        batch->fields.resize(kBatchRows * static_cast<size_t>(batch->columns));
        while (batch->rows < kBatchRows && !rs.IsEOF()) {
          DataAccessField* row = batch->fields.data() + batch->rows * static_cast<size_t>(batch->columns);
          for (int i = 0; i < batch->columns; ++i)
            FillField(row[i], rs.GetFields().Item(i).Value);
          ++batch->rows;
          rs.MoveNext();
        }
        if (!Push(std::move(batch)))
          return;
      }
    } catch (const ComError& e) {
      // Set before m_done, so once Pop has answered null the failure is already there to be seen.
      // The batch being filled when the error came is not delivered.
      std::lock_guard<std::mutex> hold(m_lock);
      m_error = e.Description();
      m_failed = true;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // Reached after an error as well; without it the caller would wait in Pop for ever. When Push
    // refuses a batch it sets the flag itself.
    m_done = true;
    m_ready.notify_all();
  }
  // The next batch, null at the end.
  std::unique_ptr<Batch> Pop()
  {
    std::unique_lock<std::mutex> hold(m_lock);
    // Waiting batches are handed out even after the reader is done, so null comes only once the
    // queue is empty and nothing more will arrive.
    m_ready.wait(hold, [&] { return !m_queue.empty() || m_done; });
    if (m_queue.empty())
      return nullptr;
    auto batch = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    m_room.notify_all();
    return batch;
  }
  // Wakes a reader that waits for room, so that its Push gives up.
  void Stop()
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
    m_room.notify_all();
  }
  bool Failed(std::string* why)
  {
    std::lock_guard<std::mutex> hold(m_lock);
    *why = m_error;
    return m_failed;
  }

 private:
  // Waits while four batches are queued, which holds the reader back to the pace of the callback.
  // After Stop the batch is dropped, even if there is room for it.
  bool Push(std::unique_ptr<Batch> batch)
  {
    std::unique_lock<std::mutex> hold(m_lock);
    m_room.wait(hold, [&] { return m_queue.size() < kQueued || m_stopped; });
    if (m_stopped) {
      m_done = true;
      m_ready.notify_all();
      return false;
    }
    m_queue.push_back(std::move(batch));
    m_ready.notify_all();
    return true;
  }
  std::mutex m_lock;
  std::condition_variable m_ready, m_room;
  std::vector<std::unique_ptr<Batch>> m_queue;
  bool m_done = false, m_stopped = false, m_failed = false;
  std::string m_error;
};

int ReadDataTable(void* session, int32_t connection, int32_t database, const char* query, DataRowCallback callback,
                  void* context)
{
  if (!callback)
    return 0;
  // Held until the reading thread has been joined, so no other locking call on this session can
  // use the connection in the meantime.
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !query)
    return 0;
  if (!s->sqliteConnection.empty() && !s->rowReader) {
    auto reader = std::make_unique<Connection>();
    try {
      reader->Open(s->sqliteConnection + "StepAPI=1;", "", "", adConnectReadOnly);
      s->rowReader = std::move(reader);
    } catch (const ComError&) {
      // Clearing the string also keeps later reads from trying the second connection again.
      s->sqliteConnection.clear();  // the rows come through the first connection
    }
  }
  auto rs = Run(session, *s, query, s->rowReader.get());
  if (!rs)
    return 0;
  RowPipeline pipeline;
  // The thread uses pipeline and rs by reference, so it must be joined before this function
  // returns. A callback that throws would destroy a running std::thread, which ends the program.
  std::thread reader([&] { pipeline.Produce(*rs); });
  bool stopped = false;
  while (auto batch = pipeline.Pop()) {
    for (size_t r = 0; r < batch->rows && !stopped; ++r)
      stopped = callback(batch->fields.data() + r * static_cast<size_t>(batch->columns), context, batch->columns) == 0;
    if (stopped) {
      pipeline.Stop();
      // Empties the queue and waits until the reader has set m_done. The batches still waiting are
      // thrown away without reaching the callback.
      while (pipeline.Pop()) {
      }
      break;
    }
  }
  reader.join();
  std::string why;
  // Asked after the join, when the outcome is final. Rows from earlier batches may already have
  // gone to the callback when a read fails.
  if (pipeline.Failed(&why)) {
    Fail(session, why);
    return 0;
  }
  return 1;
}

// Hands over the first field of each record as text, with status 0 for NULL and 1 for a value. The
// other fields and the unnamed int are not used.
int QueryRecords(void* session, int32_t connection, int32_t database, const char* statement, int,
                 DataRecordCallback callback, void* context, void* user)
{
  if (!callback)
    return 0;
  return WalkRecords(session, connection, database, statement, [&](Fields& fields) {
    std::string text;
    DataAccessRecord r{0, ""};
    if (fields.Count() > 0) {
      const VARIANT& v = fields.Item(0).Value;
      r.status = v.vt == VT_EMPTY || v.vt == VT_NULL ? 0 : 1;
      text = VariantToString(v);
      // Points into the local string, so the callback must copy the text if it wants to keep it.
      r.text = text.c_str();
    }
    return callback(&r, context, user) != 0;
  });
}

// One entry for several questions: the two counts need count, the two names need text and size,
// and kDataInfoCheckStatement takes a whole statement in place of the table name.
int TableInfo(void* session, int32_t connection, int32_t database, const char* table, int request, int index,
              int* count, char* text, int size)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s)
    return 0;
  // Answers 0 without a buffer; a text that is too long is cut to size - 1 characters and still
  // answers 1.
  auto put = [&](const std::string& t) {
    if (!text || size <= 0)
      return 0;
    std::snprintf(text, static_cast<size_t>(size), "%s", t.c_str());
    return 1;
  };
  switch (request) {
    case kDataInfoRecordCount: {
      auto rs = Run(session, *s, "SELECT COUNT(*) FROM " + Quoted(*s, table));
      double n = 0;
      if (!rs || rs->IsEOF() || !FieldValueToDouble(rs->GetFields().Item(0).Value, &n) || !count)
        return 0;
      *count = static_cast<int>(n);
      return 1;
    }
    case kDataInfoFieldCount: {
      auto rs = Run(session, *s, "SELECT * FROM " + Quoted(*s, table) + " WHERE 1 = 0");
      if (!rs || !count)
        return 0;
      *count = static_cast<int>(rs->GetFields().Count());
      return 1;
    }
    case kDataInfoFieldName: {
      std::vector<std::string> names = FieldNames(session, *s, table);
      // index counts from 0. After a failed query the list is empty, so every index is out of
      // range here.
      if (index < 0 || index >= static_cast<int>(names.size()))
        return 0;
      return put(names[static_cast<size_t>(index)]);
    }
    case kDataInfoSourceName:
      return put(s->path);
    case kDataInfoCheckStatement: {
      std::string sql = table ? table : "";
      if (!IsSingleStatement(sql) || !IsSelect(sql)) {
        Fail(session, "Only one SELECT statement can be run: " + sql);
        return 0;
      }
      try {
        // The statement is only prepared and its rows are not read. An unknown table is found at
        // this point, since the text checks above do not know the tables.
        s->connection->Prepare(sql);
      } catch (const ComError& e) {
        Fail(session, e.Description());
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

std::vector<std::string> TableNames(void* session, Source& s)
{
  std::vector<std::string> names;
  try {
    auto schema = s.connection->OpenSchema(adSchemaTables);
    while (!schema->IsEOF()) {
      // In the tables schema, column 2 is the name and column 3 the type. Other types are left out
      // of the list.
      std::string type = VariantToString(schema->GetFields().Item(3).Value);
      if (type == "TABLE" || type == "VIEW")
        names.push_back(VariantToString(schema->GetFields().Item(2).Value));
      schema->MoveNext();
    }
  } catch (const ComError& e) {
    Fail(session, e.Description());
  }
  return names;
}

int TableExists(void* session, int32_t connection, int32_t database, const char* table)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !table || !*table)
    return 0;
  // Goes through the whole list on each call, comparing without case, so "US_STATES" finds
  // us_states.
  for (const std::string& n : TableNames(session, *s))
    if (strcasecmp(n.c_str(), table) == 0)
      return 1;
  return 0;
}

int TableUsable(void* session, int32_t connection, int32_t database, const char* table)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  // Selecting no rows shows that the driver can open the table under its quoted name, without the
  // cost of reading it.
  return s && table && Run(session, *s, "SELECT * FROM " + Quoted(*s, table) + " WHERE 1 = 0") ? 1 : 0;
}

int ListTables(void* session, int32_t connection, int32_t database, DataNameCallback add, void* context)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !add)
    return 0;
  for (const std::string& n : TableNames(session, *s))
    add(n.c_str(), context);
  return 1;
}

int ListFields(void* session, int32_t connection, int32_t database, const char* table, DataNameCallback add,
               void* context)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !add)
    return 0;
  std::vector<std::string> names = FieldNames(session, *s, table);
  for (const std::string& n : names)
    add(n.c_str(), context);
  // No names means that the query failed, so the caller gets 0 and can ask LastError for the
  // reason.
  return names.empty() ? 0 : 1;
}

// Shows one record at a time, counted from 0, with its place kept in *state. The caller sets
// *state to null before the first open, and the buffer must have room for fieldCount entries.
int BrowseRecords(void* session, int32_t connection, int32_t database, const char* table, int mode, int record,
                  int fieldCount, void** state, DataAccessField* buffer, DataBrowseCallback callback, void* context)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  if (!state)
    return 0;
  auto* b = static_cast<BrowseState*>(*state);
  if (mode == kDataBrowseClose) {
    // Closing comes before the source is looked up, so it works without valid ids, and with a null
    // state as well.
    delete b;
    *state = nullptr;
    return 1;
  }
  Source* s = Find(session, connection, database);
  if (!s || !table || record < 0 || !buffer || fieldCount <= 0)
    return 0;
  if (mode == kDataBrowseOpen) {
    // Opening again on the same pointer frees the earlier place first. *state must therefore be
    // null or come from this function.
    delete b;
    b = new BrowseState;
    b->table = table;
    *state = b;
  } else if (!b) {
    return 0;
  }
  // the records run forward: going back starts them again
  if (!b->records || record < b->at) {
    // Going from 48 to 1 runs the query again and then moves once; going from 1 to 48 just moves
    // 47 times. If the query fails, records stays null and the next call tries again.
    b->records = Run(session, *s, "SELECT * FROM " + Quoted(*s, b->table.c_str()));
    b->at = 0;
    if (!b->records)
      return 0;
  }
  try {
    while (b->at < record && !b->records->IsEOF()) {
      b->records->MoveNext();
      ++b->at;
    }
    // The record number is past the last one. The place stays at the end, and a smaller number
    // starts the query again.
    if (b->records->IsEOF())
      return 0;
    Fields& fields = b->records->GetFields();
    int n = std::min<int>(fieldCount, static_cast<int>(fields.Count()));
    int width = 0;
    for (int i = 0; i < n; ++i) {
      Field& f = fields.Item(i);
      width = std::max(width, static_cast<int>(f.Name.size()));
      DataAccessField& out = buffer[i];
      std::memset(&out, 0, sizeof out);
      out.type = kDataFieldText;
      // Name and value share one text with a tab between them, such as PID, tab, AL. The width
      // handed to the callback is that of the longest name among the fields shown.
      std::snprintf(out.text, sizeof out.text, "%s\t%s", f.Name.c_str(), VariantToString(f.Value).c_str());
    }
    if (callback)
      callback(buffer, context, width, n);
  } catch (const ComError& e) {
    Fail(session, e.Description());
    return 0;
  }
  return 1;
}

int QuoteName(void* session, int32_t connection, int32_t database, const char* name, char* text, int size)
{
  std::lock_guard<std::mutex> hold(S(session)->lock);
  Source* s = Find(session, connection, database);
  if (!s || !name || !text || size <= 0)
    return 0;
  std::string q = Quoted(*s, name);
  // Refuses rather than cuts, because a shortened name would lose its closing quote and spoil the
  // statement. The eight characters of "we]ird" with its quotes need a size of at least 9.
  if (static_cast<int>(q.size()) >= size)
    return 0;
  std::snprintf(text, static_cast<size_t>(size), "%s", q.c_str());
  return static_cast<int>(q.size());
}

// Answers the full length even when the text was cut, so a call with a null text tells how large a
// buffer is needed.
int LastError(void* session, char* text, int size)
{
  if (!session)
    return 0;
  const std::string& e = S(session)->error;
  if (text && size > 0)
    std::snprintf(text, static_cast<size_t>(size), "%s", e.c_str());
  return static_cast<int>(e.size());
}

}  // namespace

VKD_EXPORT BOOL VKD_INFO(const DataAccessInfo* info, DataAccessFns* table)
{
  // Checked before the table is touched, so a refused caller's table stays as it was.
  if (!info || !table || info->version != 3 || info->zero != 0)
    return FALSE;
  table->open = &OpenSession;
  table->close = &CloseSession;
  table->odbcInstalled = &OdbcInstalled;
  table->openDataSource = &OpenDataSource;
  table->closeDataSource = &CloseDataSource;
  table->readDataTable = &ReadDataTable;
  table->queryRecords = &QueryRecords;
  table->tableInfo = &TableInfo;
  table->tableExists = &TableExists;
  table->browseRecords = &BrowseRecords;
  table->listTables = &ListTables;
  table->listFields = &ListFields;
  table->tableUsable = &TableUsable;
  table->quoteName = &QuoteName;
  table->lastError = &LastError;
  return TRUE;
}
