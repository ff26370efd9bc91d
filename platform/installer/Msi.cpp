/*
 * Holds a package's tables in memory, answers a small SELECT language over them and offers
 * installer sessions through C functions. PackageDatabase::Parse turns tab-separated text into
 * tables, ParseQuery and RunQuery read one column of one table, and a Session keeps properties,
 * folder paths and a log. C callers reach these objects by numeric handles stored in g_handles,
 * which g_lock guards. A view is opened, executed and then fetched row by row, and each fetched
 * record is a new handle for the caller to close. Folder paths become available once they are set
 * directly or ResolveDirectories has placed them.
 */
#include "installer/Msi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <variant>

namespace lxinst {

// --- Package database -----------------------------------------------------------

int Table::Column(const std::string& column) const
{
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column)
      return static_cast<int>(i);
  return -1;
}

namespace {

bool IsName(const std::string& s)
{
  if (s.empty())
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
}

std::vector<std::string> SplitFields(const std::string& line)
{
  // Starting with one field means an empty text yields one empty field, and a trailing tab yields
  // an empty last field.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      out.emplace_back();
    } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == 't' || line[i + 1] == 'n' || line[i + 1] == '\\')) {
      const char n = line[++i];
      out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : '\\';
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

// Old tables are dropped before reading and the new ones after an error, so a failed call leaves
// the database empty rather than half filled.
bool PackageDatabase::Parse(const std::string& text, std::string* error)
{
  m_tables.clear();
  std::vector<std::string> lines;
  std::string current;
  // The extra step at i == size stores the last line even without a line break after it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      lines.push_back(current);
      current.clear();
      // Counts a carriage return and line feed pair as one break, which keeps the line numbers in
      // error messages right.
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      current += text[i];
    }
  }
  Table* table = nullptr;
  bool wantColumns = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const auto fail = [&](const std::string& why) {
      if (error)
        *error = "line " + std::to_string(n + 1) + ": " + why;
      m_tables.clear();
      return false;
    };
    if (line.empty() || line[0] == '#')
      continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      if (!IsName(name))
        return fail("bad table name");
      if (Find(name))
        return fail("table " + name + " given twice");
      m_tables.push_back(Table{name, {}, {}});
      table = &m_tables.back();
      // The next line that is neither empty nor a comment is read as column names instead of a
      // row.
      wantColumns = true;
      continue;
    }
    if (!table)
      return fail("row outside a table");
    std::vector<std::string> fields = SplitFields(line);
    if (wantColumns) {
      for (const std::string& c : fields)
        if (!IsName(c))
          return fail("bad column name");
      table->columns = fields;
      wantColumns = false;
      continue;
    }
    if (fields.size() > table->columns.size())
      return fail("more fields than columns");
    // Pads short rows with empty fields so that each parsed row is as long as the column list.
    // RunQuery and the Session methods index rows by column number without a check and rely on
    // this.
    fields.resize(table->columns.size());
    table->rows.push_back(std::move(fields));
  }
  return true;
}

bool PackageDatabase::Load(const std::string& path, std::string* error)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error)
      *error = "cannot read " + path;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  return Parse(all.str(), error);
}

// The pointer refers into m_tables, so it must not be used after another Parse, which clears them.
const Table* PackageDatabase::Find(const std::string& name) const
{
  for (const Table& t : m_tables)
    if (t.name == name)
      return &t;
  return nullptr;
}

// Does not look for an existing table of that name; Find would go on returning the earlier one.
// Rows added through the reference need one field per column, as RunQuery does not check their
// length.
Table& PackageDatabase::Add(const std::string& name, const std::vector<std::string>& columns)
{
  m_tables.push_back(Table{name, columns, {}});
  return m_tables.back();
}

// --- Queries ------------------------------------------------------------------------

namespace {

// A cursor over the query text in which each reading method skips leading blanks and moves on when
// its piece matches. It keeps a reference, so the text must outlive the reader. After a failed
// Name the cursor may already have moved, which is harmless because ParseQuery gives up at that
// point.
class QueryReader {
 public:
  explicit QueryReader(const std::string& text) : m_text(text) {}
  void Blanks()
  {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                    m_text[m_at] == '\r'))
      ++m_at;
  }
  // A keyword (without case), followed by a blank or the end.
  bool Word(const char* word)
  {
    Blanks();
    const size_t n = std::strlen(word);
    // m_at never passes the end, so this subtraction cannot wrap.
    if (m_text.size() - m_at < n)
      return false;
    // Only the query text is raised to capitals, so callers must pass the keyword in capitals.
    for (size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(m_text[m_at + i])) != word[i])
        return false;
    // Without this check SELECTED would match SELECT. It also makes a blank necessary between a
    // keyword and the grave accent after it.
    if (m_at + n < m_text.size() && m_text[m_at + n] != ' ' && m_text[m_at + n] != '\t' && m_text[m_at + n] != '\n' &&
        m_text[m_at + n] != '\r')
      return false;
    m_at += n;
    return true;
  }
  bool Char(char c)
  {
    Blanks();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  // `name`: no grave accent inside, not empty.
  bool Name(std::string& out)
  {
    Blanks();
    if (m_at >= m_text.size() || m_text[m_at] != '`')
      return false;
    const size_t end = m_text.find('`', m_at + 1);
    if (end == std::string::npos || end == m_at + 1)
      return false;
    out = m_text.substr(m_at + 1, end - m_at - 1);
    m_at = end + 1;
    return IsName(out);
  }
  // 'value' with '' for a quote.
  bool Value(std::string& out)
  {
    Blanks();
    if (m_at >= m_text.size() || m_text[m_at] != '\'')
      return false;
    out.clear();
    for (size_t i = m_at + 1; i < m_text.size(); ++i) {
      if (m_text[i] != '\'') {
        out += m_text[i];
        continue;
      }
      // Two quotes in a row are one quote of the value: 'a''b' reads as a'b. A single quote ends
      // it.
      if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
        out += '\'';
        ++i;
        continue;
      }
      m_at = i + 1;
      return true;
    }
    return false;
  }
  bool AtEnd()
  {
    Blanks();
    return m_at == m_text.size();
  }

 private:
  const std::string& m_text;
  size_t m_at = 0;
};

}  // namespace

// Accepts SELECT `column` FROM `table`, optionally followed by WHERE `column` = 'value', where the
// column may carry the table name and a dot. On failure q may be partly filled and must not be
// run.
bool ParseQuery(const std::string& text, Query& q)
{
  q = Query{};
  QueryReader r(text);
  if (!r.Word("SELECT") || !r.Name(q.column) || !r.Word("FROM") || !r.Name(q.table))
    return false;
  if (r.AtEnd())
    return true;
  if (!r.Word("WHERE") || !r.Name(q.whereTable))
    return false;
  if (r.Char('.')) {
    if (!r.Name(q.whereColumn))
      return false;
  } else {
    // Without a dot the name just read was the column. It has to be copied before whereTable is
    // overwritten with the selected table.
    q.whereColumn = q.whereTable;
    q.whereTable = q.table;
  }
  if (!r.Char('=') || !r.Value(q.value) || !r.AtEnd())
    return false;
  if (q.whereTable != q.table)
    return false;
  q.hasWhere = true;
  return true;
}

// An unknown table or column is reported as a syntax error, whereas a query that matches no row
// succeeds with an empty list. Values are returned in row order, duplicates included.
std::vector<std::string> RunQuery(const PackageDatabase& db, const Query& q, UINT* result)
{
  std::vector<std::string> out;
  const Table* t = db.Find(q.table);
  const int column = t ? t->Column(q.column) : -1;
  const int where = t && q.hasWhere ? t->Column(q.whereColumn) : -1;
  if (!t || column < 0 || (q.hasWhere && where < 0)) {
    *result = MSI_ERROR_BAD_QUERY_SYNTAX;
    return out;
  }
  for (const std::vector<std::string>& row : t->rows)
    if (!q.hasWhere || row[static_cast<size_t>(where)] == q.value)
      out.push_back(row[static_cast<size_t>(column)]);
  *result = MSI_ERROR_SUCCESS;
  return out;
}

// --- Handles -------------------------------------------------------------------------

namespace {

struct DatabaseRef {
  Session* session;
};
// The values are copies made by MsiViewExecute, so later changes to the tables do not reach a
// running fetch; next is the index of the value to hand out.
struct View {
  Session* session;
  Query query;
  bool executed = false;
  std::vector<std::string> values;
  size_t next = 0;
};
// Holds its own text and no session pointer, so a record stays readable after its session is gone.
struct Record {
  std::vector<std::string> fields;
};
using Object = std::variant<Session*, DatabaseRef, View, Record>;

// Guards g_handles and g_nextHandle. It is not recursive, so NewHandle and Session::FromHandle
// must not be called while it is held.
std::mutex g_lock;
std::map<MSIHANDLE, Object> g_handles;
// Counts from 1 because 0 stands for no handle in the C functions.
MSIHANDLE g_nextHandle = 1;

MSIHANDLE NewHandle(Object object)
{
  std::lock_guard<std::mutex> lock(g_lock);
  const MSIHANDLE h = g_nextHandle++;
  g_handles.emplace(h, std::move(object));
  return h;
}

// Gives null both for an unknown handle and for one of another kind. The caller must hold g_lock
// for the lookup and for as long as it uses the pointer.
template <class T>
T* Get(MSIHANDLE h)
{
  auto it = g_handles.find(h);
  return it == g_handles.end() ? nullptr : std::get_if<T>(&it->second);
}

// On entry *size is the room including the terminator; on return it is the text length without it.
// For "abc" and room 3 the buffer gets "ab", *size becomes 3 and the result is
// MSI_ERROR_MORE_DATA, so a retry needs *size + 1. A null buffer only asks for the length.
UINT CopyOut(const std::string& text, char* buffer, DWORD* size)
{
  if (!size)
    return MSI_ERROR_INVALID_PARAMETER;
  const DWORD room = *size;
  *size = static_cast<DWORD>(text.size());
  if (!buffer)
    return MSI_ERROR_SUCCESS;
  // Must come before the subtraction below, since room - 1 would wrap for an unsigned 0.
  if (room == 0)
    return MSI_ERROR_MORE_DATA;
  const size_t n = std::min<size_t>(text.size(), room - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return text.size() < room ? MSI_ERROR_SUCCESS : MSI_ERROR_MORE_DATA;
}

}  // namespace

// --- Session -----------------------------------------------------------------------

Session::Session() : m_handle(NewHandle(Object(this))) {}

// Records have no owner here and remain until MsiCloseHandle removes them.
Session::~Session()
{
  std::lock_guard<std::mutex> lock(g_lock);
  // every handle that reaches this session goes with it
  for (auto it = g_handles.begin(); it != g_handles.end();) {
    Session* owner = nullptr;
    if (auto* s = std::get_if<Session*>(&it->second))
      owner = *s;
    else if (auto* d = std::get_if<DatabaseRef>(&it->second))
      owner = d->session;
    else if (auto* v = std::get_if<View>(&it->second))
      owner = v->session;
    it = owner == this ? g_handles.erase(it) : std::next(it);
  }
}

// The lock is released on return, so the session must be kept alive by its owner while the pointer
// is in use.
Session* Session::FromHandle(MSIHANDLE handle)
{
  std::lock_guard<std::mutex> lock(g_lock);
  Session** s = Get<Session*>(handle);
  return s ? *s : nullptr;
}

void Session::ApplyPropertyTable()
{
  const Table* t = m_db.Find("Property");
  const int name = t ? t->Column("Property") : -1, value = t ? t->Column("Value") : -1;
  if (name < 0 || value < 0)
    return;
  for (const std::vector<std::string>& row : t->rows)
    SetProperty(row[static_cast<size_t>(name)], row[static_cast<size_t>(value)]);
}

std::string Session::GetProperty(const std::string& name) const
{
  auto it = m_properties.find(name);
  return it == m_properties.end() ? std::string() : it->second;
}

// An empty value removes the entry, so an unset property and an empty one are the same thing to
// GetProperty.
void Session::SetProperty(const std::string& name, const std::string& value)
{
  if (value.empty())
    m_properties.erase(name);
  else
    m_properties[name] = value;
}

bool Session::GetTargetPath(const std::string& directory, std::string& path) const
{
  auto it = m_directories.find(directory);
  if (it == m_directories.end())
    return false;
  path = it->second;
  return true;
}

// Stored paths always end in a slash, which lets ResolveDirectories and callers append a name
// directly.
void Session::SetTargetPath(const std::string& directory, const std::string& path)
{
  std::string p = path;
  if (p.empty() || p.back() != '/')
    p += '/';
  m_directories[directory] = p;
}

// Folders that already have a path are left alone, so a location chosen through SetTargetPath
// beforehand wins over the table. A database without a Directory table succeeds with nothing to
// do.
bool Session::ResolveDirectories(std::string* error)
{
  const Table* t = m_db.Find("Directory");
  if (!t)
    return true;
  const int key = t->Column("Directory"), parent = t->Column("Directory_Parent"), dir = t->Column("DefaultDir");
  if (key < 0 || parent < 0 || dir < 0) {
    if (error)
      *error = "the Directory table lacks a column";
    return false;
  }
  if (m_directories.find("TARGETDIR") == m_directories.end()) {
    const std::string target = GetProperty("TARGETDIR");
    if (target.empty()) {
      if (error)
        *error = "no TARGETDIR";
      return false;
    }
    SetTargetPath("TARGETDIR", target);
  }
  // rows may come in any order: resolve until nothing changes
  for (bool changed = true; changed;) {
    // Each pass places the folders whose parent has a path. If B lies under A but is listed first,
    // pass one places A, pass two places B, and pass three changes nothing and ends the loop.
    changed = false;
    for (const std::vector<std::string>& row : t->rows) {
      const std::string& name = row[static_cast<size_t>(key)];
      if (m_directories.count(name))
        continue;
      auto up = m_directories.find(row[static_cast<size_t>(parent)]);
      if (up == m_directories.end())
        continue;
      const std::string& sub = row[static_cast<size_t>(dir)];
      // Refuses two dots anywhere in the text, so a name like a..b fails as well. Folders placed
      // before the error keep their paths.
      if (sub.find("..") != std::string::npos || (!sub.empty() && sub[0] == '/')) {
        if (error)
          *error = "folder " + name + " leaves its parent";
        return false;
      }
      // An empty DefaultDir or a single dot puts the folder at its parent's own path.
      SetTargetPath(name, sub.empty() || sub == "." ? up->second : up->second + sub);
      changed = true;
    }
  }
  // A row still unplaced names a missing parent or belongs to a circle of parents.
  for (const std::vector<std::string>& row : t->rows)
    if (!m_directories.count(row[static_cast<size_t>(key)])) {
      if (error)
        *error = "folder " + row[static_cast<size_t>(key)] + " has no parent";
      return false;
    }
  // Publishes each folder path as a property of the same name, but keeps a value that is already
  // set.
  for (const auto& [name, path] : m_directories)
    if (GetProperty(name).empty())
      SetProperty(name, path);
  return true;
}

// Replaces [name] by the folder path of that name or else by the property, which is empty when
// unset. A doubled bracket gives a literal one, so [[x] becomes [x], and a bracket that is never
// closed is copied. Inserted text is not expanded again.
std::string Session::Format(const std::string& text) const
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[' && i + 1 < text.size() && text[i + 1] == '[') {
      out += '[';
      ++i;
      continue;
    }
    if (text[i] == '[') {
      const size_t end = text.find(']', i + 1);
      if (end != std::string::npos) {
        const std::string name = text.substr(i + 1, end - i - 1);
        std::string path;
        out += GetTargetPath(name, path) ? path : GetProperty(name);
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void Session::SetLogFile(const std::string& path) { m_logFile = path; }

void Session::Log(const std::string& line)
{
  m_log.push_back(line);
  if (!m_logFile.empty()) {
    // Opening in append mode for each line closes the file again at once, so earlier lines are
    // written out even if the process stops later.
    std::ofstream out(m_logFile, std::ios::app);
    out << line << '\n';
  }
}

void Session::ShowMessage(const std::string& caption, const std::string& text)
{
  // Logged first, so the message is recorded whether it goes to the box or to stderr.
  Log(caption + ": " + text);
  if (!m_quiet && m_box) {
    m_box(caption, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace lxinst

using lxinst::DatabaseRef;
using lxinst::Object;
using lxinst::Record;
using lxinst::Session;
using lxinst::View;
using lxinst::g_handles;
using lxinst::g_lock;

extern "C" {

// The new handle counts as open until the caller closes it or the session is destroyed.
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE install)
{
  Session* s = Session::FromHandle(install);
  return s ? lxinst::NewHandle(Object(DatabaseRef{s})) : 0;
}

UINT MsiCloseHandle(MSIHANDLE handle)
{
  if (handle == 0)
    return MSI_ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_handles.find(handle);
  // A session handle is refused here because it lives as long as the Session object, whose
  // destructor removes it.
  if (it == g_handles.end() || std::holds_alternative<Session*>(it->second))
    return MSI_ERROR_INVALID_HANDLE;
  g_handles.erase(it);
  return MSI_ERROR_SUCCESS;
}

// An unset property is not an error: it gives an empty string and success.
UINT MsiGetPropertyA(MSIHANDLE install, const char* name, char* value, DWORD* size)
{
  Session* s = Session::FromHandle(install);
  if (!s)
    return MSI_ERROR_INVALID_HANDLE;
  if (!name)
    return MSI_ERROR_INVALID_PARAMETER;
  return lxinst::CopyOut(s->GetProperty(name), value, size);
}

// A null or empty value deletes the property.
UINT MsiSetPropertyA(MSIHANDLE install, const char* name, const char* value)
{
  Session* s = Session::FromHandle(install);
  if (!s)
    return MSI_ERROR_INVALID_HANDLE;
  if (!name || !*name)
    return MSI_ERROR_INVALID_PARAMETER;
  s->SetProperty(name, value ? value : "");
  return MSI_ERROR_SUCCESS;
}

UINT MsiGetTargetPathA(MSIHANDLE install, const char* folder, char* path, DWORD* size)
{
  Session* s = Session::FromHandle(install);
  if (!s)
    return MSI_ERROR_INVALID_HANDLE;
  if (!folder)
    return MSI_ERROR_INVALID_PARAMETER;
  std::string target;
  if (!s->GetTargetPath(folder, target))
    return MSI_ERROR_DIRECTORY;
  return lxinst::CopyOut(target, path, size);
}

// Only the grammar is checked here; an unknown table or column shows up in MsiViewExecute.
UINT MsiDatabaseOpenViewA(MSIHANDLE database, const char* query, MSIHANDLE* view)
{
  if (!view)
    return MSI_ERROR_INVALID_PARAMETER;
  *view = 0;
  Session* session = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    DatabaseRef* db = lxinst::Get<DatabaseRef>(database);
    if (!db)
      return MSI_ERROR_INVALID_HANDLE;
    session = db->session;
  }
  View v{session, {}, false, {}, 0};
  if (!query || !lxinst::ParseQuery(query, v.query))
    return MSI_ERROR_BAD_QUERY_SYNTAX;
  *view = lxinst::NewHandle(Object(std::move(v)));
  return MSI_ERROR_SUCCESS;
}

// Running a view again reads the tables afresh and starts from the first value. After a failed run
// executed is false, so MsiViewFetch refuses the view.
UINT MsiViewExecute(MSIHANDLE view, MSIHANDLE)
{
  std::lock_guard<std::mutex> lock(g_lock);
  View* v = lxinst::Get<View>(view);
  if (!v)
    return MSI_ERROR_INVALID_HANDLE;
  UINT result = MSI_ERROR_SUCCESS;
  v->values = lxinst::RunQuery(v->session->Database(), v->query, &result);
  v->next = 0;
  v->executed = result == MSI_ERROR_SUCCESS;
  return result;
}

UINT MsiViewFetch(MSIHANDLE view, MSIHANDLE* record)
{
  if (!record)
    return MSI_ERROR_INVALID_PARAMETER;
  *record = 0;
  // Copied out inside the locked block, because NewHandle below takes the same mutex and would
  // block forever if it were still held.
  std::string value;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    View* v = lxinst::Get<View>(view);
    if (!v)
      return MSI_ERROR_INVALID_HANDLE;
    if (!v->executed)
      return MSI_ERROR_INVALID_HANDLE_STATE;
    if (v->next >= v->values.size())
      return MSI_ERROR_NO_MORE_ITEMS;
    value = v->values[v->next++];
  }
  *record = lxinst::NewHandle(Object(Record{{value}}));
  return MSI_ERROR_SUCCESS;
}

UINT MsiRecordGetStringA(MSIHANDLE record, UINT field, char* value, DWORD* size)
{
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Record* r = lxinst::Get<Record>(record);
    if (!r)
      return MSI_ERROR_INVALID_HANDLE;
    // fields count from 1; field 0 and fields beyond the record are empty
    if (field >= 1 && field <= r->fields.size())
      text = r->fields[field - 1];
  }
  return lxinst::CopyOut(text, value, size);
}

UINT MsiSessionMessageA(MSIHANDLE install, const char* caption, const char* text)
{
  Session* s = Session::FromHandle(install);
  if (!s)
    return MSI_ERROR_INVALID_HANDLE;
  // No lock is held at this point, so a message box callback may itself call functions that use
  // handles.
  s->ShowMessage(caption ? caption : "", text ? text : "");
  return MSI_ERROR_SUCCESS;
}

UINT MsiSessionLogA(MSIHANDLE install, const char* line)
{
  Session* s = Session::FromHandle(install);
  if (!s)
    return MSI_ERROR_INVALID_HANDLE;
  s->Log(line ? line : "");
  return MSI_ERROR_SUCCESS;
}

// Sessions count too: one live session with nothing else open gives 1.
UINT MsiOpenHandleCount()
{
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<UINT>(g_handles.size());
}

}  // extern "C"
