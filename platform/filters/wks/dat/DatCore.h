// The delimited text reader's core, shared by the text filter (libwsidat32.so)
// and the preview of the text import dialog: the character classes, the
// text test of a sample, the number test, reading one field and the column
// breaks of fixed-width mode. Works on a block of memory.
#pragma once

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace datcore {

enum CharClass : uint8_t { kOrdinary = 0, kDelimiter = 1, kQualifier = 2, kLineEnd = 3 };
constexpr size_t kFieldLimit = 9999;  // characters a field holds; the rest is the next field
constexpr int kEndOfFile = -1;
constexpr int kFieldFull = -2;  // the field ended because it was full

struct Settings {
  std::string delimiters = ",";
  std::string qualifiers = "\"";
  bool delimited = true;
  bool skipExtraDelimiters = false;
  bool eatWhitespace = false;
  bool quotedLineBreaks = false;  // a quoted part may span lines (the filter; never the preview)
  int startRow = 0;               // lines skipped before reading
  std::vector<int> breaks{0, INT_MAX};
  uint8_t classes[256] = {};

  void Rebuild()
  {
    std::memset(classes, kOrdinary, sizeof classes);
    classes[static_cast<uint8_t>('\n')] = kLineEnd;
    classes[static_cast<uint8_t>('\r')] = kLineEnd;
    for (char c : delimiters)
      classes[static_cast<uint8_t>(c)] = kDelimiter;
    for (char c : qualifiers)
      classes[static_cast<uint8_t>(c)] = kQualifier;
  }
};

// Whether a sample of a file's first bytes (at most 4 000) looks like text.
inline bool IsTextSample(const unsigned char* bytes, size_t n)
{
  if (n == 0)
    return true;
  long long text = 0, control = 0, lines = 0, count = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = bytes[i];
    // no text holds a NUL byte; every zip archive (a workbook of the newer
    // form, damaged or whole) and every compound file has them in its
    // first bytes
    if (b == 0)
      return false;
    if (b == 26)
      continue;
    ++count;
    if (b == '\n')
      ++lines;
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f' || (b >= 0x21 && b < 0x7f))
      ++text;
    else if (b < 0x20 || b == 0x7f)
      ++control;
  }
  if (count == 0)
    return true;
  if (control * 100 / count >= 4)
    return false;
  long long pct = text * 100 / count;
  return (pct > 75 || count < 20) && (pct > 95 || count / (lines + 1) < 300);
}

// The number test: optional blanks, optional sign, digits with at most one
// decimal point (one digit at least), an optional exponent (e, E, d or D,
// optional sign, one digit at least), then blanks only. On success the
// value by the standard decimal conversion (d and D as e).
inline bool ParseNumberText(std::string_view s, double* value)
{
  size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-'))
    negative = s[i++] == '-';
  // the digits and point are read in place; only a d or D exponent makes a
  // copy with e (numbers of more than 120 characters are texts)
  const size_t mantissa = i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  size_t k = i - mantissa;
  if (digits == 0 || k > 120)
    return false;
  size_t numberEnd = i;
  bool rewrite = false;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-'))
      ++j;
    size_t expStart = j;
    while (j < n && s[j] >= '0' && s[j] <= '9')
      ++j;
    if (j == expStart)
      return false;
    if (k + (j - i) + 2 >= 128)
      return false;
    rewrite = s[i] == 'd' || s[i] == 'D' || s[i + 1] == '+';
    numberEnd = j;
    i = j;
  }
  while (i < n && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  if (i != n)
    return false;
  const char* from = s.data() + mantissa;
  const char* to = s.data() + numberEnd;
  char buf[128];
  if (rewrite) {
    // the exponent as e with its sign but no plus
    size_t m = 0;
    for (const char* p = from; p < to; ++p) {
      char c = *p;
      if (c == 'd' || c == 'D' || c == 'E')
        c = 'e';
      if (c == '+')
        continue;
      buf[m++] = c;
    }
    from = buf;
    to = buf + m;
  }
  double v = 0;
  auto r = std::from_chars(from, to, v);
  if (r.ec == std::errc::result_out_of_range) {
    // beyond a double: the conversion's infinity or zero
    bool tiny = false;
    for (const char* p = from; p < to; ++p)
      if (*p == 'e' || *p == 'E')
        tiny = p + 1 < to && p[1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc() || r.ptr != to) {
    return false;
  }
  *value = negative ? -v : v;
  return true;
}

// The column breaks of a text: 0, every run of decimal digits, INT_MAX,
// sorted and without duplicates.
inline std::vector<int> ColumnBreaks(std::string_view text)
{
  std::vector<int> out{0, INT_MAX};
  long long n = -1;
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ' ';
    if (c >= '0' && c <= '9') {
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      if (n > INT_MAX)
        n = INT_MAX;
    } else if (n >= 0) {
      out.push_back(static_cast<int>(n));
      n = -1;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

inline std::string ColumnBreaksText(const std::vector<int>& breaks)
{
  std::string out;
  for (size_t i = 1; i + 1 < breaks.size(); ++i) {
    if (!out.empty())
      out += ' ';
    out += std::to_string(breaks[i]);
  }
  return out;
}

// A reader of fields over a block of memory.
class FieldReader {
 public:
  FieldReader(const Settings& s, const char* data, size_t size) : m_s(s), m_p(data), m_end(data + size), m_begin(data) {}

  bool AtEnd() const { return m_p >= m_end; }
  size_t Position() const { return static_cast<size_t>(m_p - m_begin); }

  // One line without its end (CR LF, LF or CR); false at the end when
  // nothing is left.
  bool ReadLine(std::string_view* line)
  {
    if (m_p >= m_end)
      return false;
    const char* start = m_p;
    while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
      ++m_p;
    *line = std::string_view(start, static_cast<size_t>(m_p - start));
    if (m_p < m_end) {
      if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n')
        ++m_p;
      ++m_p;
    }
    return true;
  }

  // Reads one field into field; answers the character that ended it (a
  // delimiter, '\n' for any line end, kEndOfFile or kFieldFull).
  int ReadField(std::string& field, bool* quoted)
  {
    field.clear();
    *quoted = false;
    const uint8_t* cls = m_s.classes;
    if (m_s.eatWhitespace) {
      while (m_p < m_end && *m_p == ' ')
        ++m_p;
      if (m_p < m_end && cls[static_cast<uint8_t>(*m_p)] == kDelimiter && m_lastDelimiter == ' ') {
        ++m_p;
        while (m_p < m_end && *m_p == ' ')
          ++m_p;
      }
    }
    int ending = kEndOfFile;
    while (m_p < m_end) {
      char c = *m_p;
      uint8_t k = cls[static_cast<uint8_t>(c)];
      if (k == kOrdinary) {
        if (field.size() >= kFieldLimit) {
          ending = kFieldFull;
          break;
        }
        // a run of ordinary characters at once
        const char* run = m_p;
        size_t room = kFieldLimit - field.size();
        while (m_p < m_end && room > 0 && cls[static_cast<uint8_t>(*m_p)] == kOrdinary) {
          ++m_p;
          --room;
        }
        field.append(run, static_cast<size_t>(m_p - run));
        continue;
      }
      if (k == kQualifier) {
        ++m_p;
        *quoted = true;
        int end = QuotedPart(field, c);
        if (end != 0) {
          ending = end;
          break;
        }
        continue;
      }
      ++m_p;
      if (k == kLineEnd) {
        if (c == '\r' && m_p < m_end && *m_p == '\n')
          ++m_p;
        ending = '\n';
      } else {
        ending = static_cast<unsigned char>(c);
      }
      break;
    }
    if (m_s.skipExtraDelimiters && ending >= 0 && ending != '\n') {
      while (m_p < m_end && cls[static_cast<uint8_t>(*m_p)] == kDelimiter)
        ending = static_cast<unsigned char>(*m_p++);
    }
    m_lastDelimiter = ending;
    return ending;
  }

 private:
  // After an opening qualifier q: the part up to its closing qualifier, and
  // what follows it up to the field's end. 0: the field goes on (ordinary
  // text after the closing qualifier is read by the caller); otherwise the
  // ending character.
  int QuotedPart(std::string& field, char q)
  {
    const uint8_t* cls = m_s.classes;
    for (;;) {
      // inside the part
      bool closed = false;
      while (m_p < m_end) {
        char c = *m_p;
        if (c == q) {
          ++m_p;
          closed = true;
          break;
        }
        if (cls[static_cast<uint8_t>(c)] == kLineEnd && !m_s.quotedLineBreaks)
          break;
        if (field.size() >= kFieldLimit)
          return kFieldFull;
        field += c;
        ++m_p;
      }
      if (!closed)
        return 0;  // a line end or the end of the file: the caller ends the field on it
      // after the closing qualifier
      if (m_p >= m_end)
        return kEndOfFile;
      char c = *m_p;
      if (c == q) {  // a doubled qualifier: one literal, the part goes on
        if (field.size() >= kFieldLimit)
          return kFieldFull;
        field += q;
        ++m_p;
        continue;
      }
      if (cls[static_cast<uint8_t>(c)] == kQualifier) {  // another qualifier starts a new part
        q = c;
        ++m_p;
        continue;
      }
      return 0;
    }
  }

  const Settings& m_s;
  const char* m_p;
  const char* m_end;
  const char* m_begin;
  int m_lastDelimiter = 0;
};

// Trailing spaces and tabs removed.
inline std::string_view TrimRight(std::string_view s)
{
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Reads delimited or fixed-width text; calls put(row, col, text, quoted)
// for every non-empty field and stops when it answers false or after
// maxRows rows (-1: all). Answers false when put stopped it.
template <class Put>
bool ReadCells(const Settings& s, const char* data, size_t size, long long maxRows, Put put,
               size_t* position = nullptr)
{
  FieldReader reader(s, data, size);
  std::string_view line;
  for (int i = 0; i < s.startRow; ++i)
    if (!reader.ReadLine(&line))
      return true;
  long long row = 0;
  if (!s.delimited) {
    while ((maxRows < 0 || row < maxRows) && reader.ReadLine(&line)) {
      for (size_t b = 0; b + 1 < s.breaks.size(); ++b) {
        size_t from = static_cast<size_t>(s.breaks[b]);
        if (from >= line.size())
          break;
        size_t to = std::min(line.size(), static_cast<size_t>(s.breaks[b + 1]));
        std::string_view f = line.substr(from, to - from);
        while (!f.empty() && f.front() == ' ')
          f.remove_prefix(1);
        f = TrimRight(f);
        if (!f.empty() && !put(row, static_cast<long long>(b), f, false))
          return false;
      }
      ++row;
      if (position)
        *position = reader.Position();
    }
    return true;
  }
  std::string field;
  long long col = 0;
  bool lineHasData = false;
  while (maxRows < 0 || row < maxRows) {
    if (reader.AtEnd())
      break;
    bool quoted = false;
    int ending = reader.ReadField(field, &quoted);
    if (!field.empty() || quoted) {
      if (!field.empty() && !put(row, col, std::string_view(field), quoted))
        return false;
      lineHasData = true;
      ++col;
    } else if (ending != '\n' && ending != kEndOfFile) {
      ++col;
      lineHasData = true;
    }
    if (ending == '\n') {
      ++row;
      col = 0;
      lineHasData = false;
      if (position)
        *position = reader.Position();
    }
  }
  (void)lineHasData;
  return true;
}

}  // namespace datcore
