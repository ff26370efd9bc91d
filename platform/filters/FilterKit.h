// What every import filter of the program shares: the entry table's
// filter half, the progress and record calls back into the program, and a
// reader of text lines that accepts LF, CR LF and CR.
#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vki.h"

namespace vkifilter {

// The handle `initialise` gives: the program's open record was accepted.
struct FilterHandle {
  int version = 0;
};

inline void* Initialise(const VKI_OPEN_RECORD* open)
{
  if (!open || open->version != VKI_VERSION)
    return nullptr;
  auto* h = new FilterHandle;
  h->version = open->version;
  return h;
}
inline void Terminate(void* handle) { delete static_cast<FilterHandle*>(handle); }

// The calls back into the program during one run.
class RunContext {
 public:
  explicit RunContext(const VKI_RUN_RECORD* run) : m_run(run) {}
  // False: the program asked to stop.
  bool Send(const VKI_HEAD* record)
  {
    if (m_stopped)
      return false;
    if (!m_run->entries->record || !m_run->entries->record(record, m_run->state))
      m_stopped = true;
    return !m_stopped;
  }
  // False when the user cancelled.
  bool Progress(double fraction)
  {
    if (!m_run->entries->progress)
      return true;
    VKI_PROGRESS_RECORD p{fraction, 0};
    m_run->entries->progress(0, m_run->state, nullptr, &p);
    if (p.cancel)
      m_stopped = true;
    return !m_stopped;
  }
  bool Stopped() const { return m_stopped; }

 private:
  const VKI_RUN_RECORD* m_run;
  bool m_stopped = false;
};

// Text lines of a file; every line end form is accepted.
class LineReader {
 public:
  explicit LineReader(const char* path) : m_file(std::fopen(path, "rb")) {}
  ~LineReader()
  {
    if (m_file)
      std::fclose(m_file);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool IsOpen() const { return m_file != nullptr; }
  // The byte position of the line that the next Next() returns.
  long Position() const { return m_position; }
  // The number of the line the last Next() returned, 1 for the first.
  long Line() const { return m_line; }
  bool Next(std::string& line)
  {
    line.clear();
    if (!m_file)
      return false;
    int c = std::fgetc(m_file);
    if (c == EOF)
      return false;
    ++m_line;
    ++m_position;
    while (c != EOF && c != '\n' && c != '\r') {
      line.push_back(static_cast<char>(c));
      c = std::fgetc(m_file);
      if (c != EOF)
        ++m_position;
    }
    if (c == '\r') {
      int d = std::fgetc(m_file);
      if (d == '\n')
        ++m_position;
      else if (d != EOF)
        std::ungetc(d, m_file);
    }
    return true;
  }
  long Size()
  {
    if (!m_file)
      return 0;
    long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long size = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return size;
  }

 private:
  std::FILE* m_file;
  long m_position = 0;
  long m_line = 0;
};

// The query of a vector filter: no special file type.
inline int Query(VKI_QUERY_RECORD* query, void*)
{
  if (!query)
    return 0;
  query->fileType = 0;
  return 1;
}

// A vertex line: two numbers separated by a comma and/or blanks, nothing
// after them.
inline bool ParseVertex(const std::string& line, double& x, double& y)
{
  const char* s = line.c_str();
  char* end = nullptr;
  x = std::strtod(s, &end);
  if (end == s)
    return false;
  s = end;
  while (*s == ' ' || *s == '\t')
    ++s;
  if (*s == ',')
    ++s;
  y = std::strtod(s, &end);
  if (end == s)
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  return *end == 0 && std::isfinite(x) && std::isfinite(y);
}

// A text of the file as a message shows it: quoted, at most 40
// characters, bytes that are not printable ASCII as \xNN.
inline std::string ShownText(std::string_view text)
{
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (text.size() > 40)
    out += "...";
  return out + "\"";
}

inline void InitHead(VKI_HEAD* head, int type, long position)
{
  head->type = type;
  head->position = static_cast<int32_t>(position);
  head->flags = 0;
  head->typeFlags = 0;
}

// The filter's half of the entry table; 0 for another interface version.
// Every filter reads files only: the memory run answers 0.
inline int NoMemoryRun(void*, const VKI_RUN_RECORD*, const void*, size_t) { return 0; }
inline int FillEntries(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries,
                       int (*run)(void* handle, const VKI_RUN_RECORD* run))
{
  if (!info || !entries || info->version != VKI_VERSION)
    return 0;
  entries->initialise = Initialise;
  entries->terminate = Terminate;
  entries->query = Query;
  entries->run = run;
  entries->runMemory = NoMemoryRun;
  return 1;
}

// The records most filters send. False: the program asked to stop.
inline bool SendPolygon(RunContext& ctx, long position, int32_t flags, VKI_IDS* ids, const VKI_ATTRIBUTE_LIST* attrs,
                        int32_t ringCount, const int32_t* ringCounts, const double* xy)
{
  VKI_POLYGON rec{};
  InitHead(&rec.head, VKI_REC_POLYGON, position);
  rec.head.flags = flags;
  rec.ids = ids;
  rec.attributes = attrs;
  rec.ringCount = ringCount;
  rec.ringCounts = ringCounts;
  rec.vertices = xy;
  return ctx.Send(&rec.head);
}
inline bool SendPolyline(RunContext& ctx, long position, int32_t flags, VKI_IDS* ids,
                         const VKI_ATTRIBUTE_LIST* attrs, int32_t count, const double* xy)
{
  VKI_POLYLINE rec{};
  InitHead(&rec.head, VKI_REC_POLYLINE, position);
  rec.head.flags = flags;
  rec.ids = ids;
  rec.attributes = attrs;
  rec.count = count;
  rec.vertices = xy;
  return ctx.Send(&rec.head);
}
inline bool SendPoint(RunContext& ctx, long position, int32_t flags, VKI_IDS* ids, const VKI_ATTRIBUTE_LIST* attrs,
                      double x, double y)
{
  VKI_POINT rec{};
  InitHead(&rec.head, VKI_REC_POINT, position);
  rec.head.flags = flags;
  rec.ids = ids;
  rec.attributes = attrs;
  rec.line.style = -1;
  rec.x = x;
  rec.y = y;
  return ctx.Send(&rec.head);
}
// The record that makes the file wrong; the run's answer (the program
// names the record, or with VKI_FAULT_LINE the line, in its message).
inline int SendFault(RunContext& ctx, long position, int32_t number, const char* reason, int32_t flags = 0)
{
  VKI_FAULT rec{};
  InitHead(&rec.head, VKI_REC_FAULT, position);
  rec.head.flags = flags;
  rec.number = number;
  rec.reason = reason;
  ctx.Send(&rec.head);
  return VKI_RESULT_WRONG_FORMAT;
}
// The end-of-file record; the run's answer.
inline int SendEnd(RunContext& ctx)
{
  VKI_HEAD end{};
  InitHead(&end, VKI_REC_END, 0);
  ctx.Send(&end);
  return VKI_RESULT_OK;
}

inline void CopyText(char* dst, size_t size, const std::string& src)
{
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

inline std::string Lower(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline bool ReadWholeFile(const std::string& path, std::string& out)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Tokens of the text: words, numbers, quoted strings (without their
// quotes) and the punctuation "(", ")" and ",". Each keeps its byte
// position.
struct Token {
  std::string text;
  bool quoted = false;
  long position = 0;
};
inline std::vector<Token> Tokenize(const std::string& s, size_t from)
{
  std::vector<Token> out;
  size_t i = from;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      Token t{"", true, static_cast<long>(i)};
      ++i;
      while (i < s.size() && s[i] != '"')
        t.text.push_back(s[i++]);
      ++i;
      out.push_back(t);
    } else if (c == '(' || c == ')' || c == ',') {
      out.push_back({std::string(1, c), false, static_cast<long>(i)});
      ++i;
    } else {
      Token t{"", false, static_cast<long>(i)};
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '(' && s[i] != ')' &&
             s[i] != ',' && s[i] != '"')
        t.text.push_back(s[i++]);
      out.push_back(t);
    }
  }
  return out;
}

inline bool Number(const Token& t, double& v)
{
  if (t.quoted || t.text.empty())
    return false;
  char* end = nullptr;
  v = std::strtod(t.text.c_str(), &end);
  return end && *end == 0 && std::isfinite(v);
}
inline bool Count(const Token& t, long& v)
{
  if (t.quoted || t.text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtol(t.text.c_str(), &end, 10);
  return end && *end == 0 && errno == 0 && v >= 0;
}

}  // namespace vkifilter
