// The engine's own table formats: tab-separated text (the plain-text
// clipboard) and SYLK. Readers accept LF, CR LF and CR line ends; writers end
// lines with CR LF.
#include <charconv>
#include <cstring>

#include "vkwks/WksWindows.h"

namespace vkwks {

namespace {

// Splits data into lines; with quotes, a quoted field may hold line ends.
template <class OnLine>
void ForEachLine(const char* data, size_t size, bool quotes, OnLine onLine)
{
  size_t start = 0, i = 0;
  bool inQuotes = false;
  while (i < size) {
    char ch = data[i];
    if (quotes && ch == '"')
      inQuotes = !inQuotes;
    if (!inQuotes && (ch == '\r' || ch == '\n')) {
      onLine(std::string_view(data + start, i - start));
      if (ch == '\r' && i + 1 < size && data[i + 1] == '\n')
        ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < size)
    onLine(std::string_view(data + start, size - start));
}

void PutValue(Sheet& sheet, int row, int col, const std::string& text, bool maybeNumber)
{
  if (text.empty() || row > kMaxRow || col > kMaxCol)
    return;
  double v;
  if (maybeNumber && ParseNumber(text, &v))
    sheet.SetNumber(row, col, v);
  else
    sheet.SetText(row, col, text);
}

std::string NumberText(double v)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

bool ImportText(Sheet& sheet, const char* data, size_t size, int row, int col, WksRange* block)
{
  int lines = 0, widest = 0;
  ForEachLine(data, size, true, [&](std::string_view line) {
    int field = 0;
    size_t i = 0;
    while (true) {
      std::string value;
      bool quoted = i < line.size() && line[i] == '"';
      if (quoted) {
        ++i;
        while (i < line.size()) {
          if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
              value += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          value += line[i++];
        }
        while (i < line.size() && line[i] != '\t')
          value += line[i++];
      } else {
        size_t tab = line.find('\t', i);
        value = std::string(line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
        i = tab == std::string_view::npos ? line.size() : tab;
      }
      PutValue(sheet, row + lines, col + field, value, !quoted);
      ++field;
      if (i >= line.size())
        break;
      ++i;  // the tab
    }
    widest = std::max(widest, field);
    ++lines;
  });
  *block = WksRange{row, col, row + lines - 1, col + widest - 1};
  return true;
}

std::string ExportText(const Sheet& sheet, const WksRange& r)
{
  std::string out;
  for (int row = r.firstRow; row <= r.lastRow; ++row) {
    for (int col = r.firstCol; col <= r.lastCol; ++col) {
      if (col > r.firstCol)
        out += '\t';
      std::string t = sheet.DisplayText(row, col);
      if (t.find_first_of("\t\r\n\"") != std::string::npos) {
        std::string q = "\"";
        for (char ch : t)
          q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        t = q + "\"";
      }
      out += t;
    }
    out += "\r\n";
  }
  return out;
}

bool ImportSylk(Sheet& sheet, const char* data, size_t size, int row, int col, WksRange* block)
{
  bool first = true, bad = false, ended = false;
  int x = 1, y = 1, maxX = 0, maxY = 0;
  ForEachLine(data, size, false, [&](std::string_view line) {
    if (bad || ended || line.empty())
      return;
    // fields separated by ';' (";;" is a ';' inside a field)
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ';') {
        if (i + 1 < line.size() && line[i + 1] == ';') {
          fields.back() += ';';
          ++i;
        } else {
          fields.emplace_back();
        }
      } else {
        fields.back() += line[i];
      }
    }
    const std::string& type = fields[0];
    if (first) {
      first = false;
      if (type != "ID")
        bad = true;
      return;
    }
    if (type == "E") {
      ended = true;
      return;
    }
    if (type != "C" && type != "F")
      return;
    std::string value;
    bool hasValue = false;
    for (size_t f = 1; f < fields.size(); ++f) {
      const std::string& fld = fields[f];
      if (fld.empty())
        continue;
      if (fld[0] == 'X' || fld[0] == 'Y') {
        int n = 0;
        auto res = std::from_chars(fld.data() + 1, fld.data() + fld.size(), n);
        if (res.ec != std::errc() || n < 1 || n > kMaxRow + 1) {
          bad = true;
          return;
        }
        (fld[0] == 'X' ? x : y) = n;
      } else if (fld[0] == 'K' && type == "C") {
        value = fld.substr(1);
        hasValue = true;
      }
    }
    if (!hasValue)
      return;
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      PutValue(sheet, row + y - 1, col + x - 1, value.substr(1, value.size() - 2), false);
    else
      PutValue(sheet, row + y - 1, col + x - 1, value, true);
  });
  if (bad || first)
    return false;
  *block = WksRange{row, col, row + maxY - 1, col + maxX - 1};
  return true;
}

std::string ExportSylk(const Sheet& sheet, const WksRange& r)
{
  int rows = r.lastRow - r.firstRow + 1, cols = r.lastCol - r.firstCol + 1;
  std::string out = "ID;PVKWKS\r\n";
  out += "B;Y" + std::to_string(rows) + ";X" + std::to_string(cols) + ";D0 0 " + std::to_string(rows - 1) + " " +
         std::to_string(cols - 1) + "\r\n";
  for (int row = r.firstRow; row <= r.lastRow; ++row)
    for (int col = r.firstCol; col <= r.lastCol; ++col) {
      int type = sheet.GetType(row, col);
      if (type == WKS_EMPTY)
        continue;
      out += "C;Y" + std::to_string(row - r.firstRow + 1) + ";X" + std::to_string(col - r.firstCol + 1) + ";K";
      if (type == WKS_NUMBER) {
        out += NumberText(sheet.GetNumber(row, col));
      } else {
        out += '"';
        for (char ch : sheet.GetText(row, col)) {
          if (ch == ';')
            out += ";;";
          else if (ch == '\r' || ch == '\n')
            out += ' ';  // a record holds no line end
          else
            out += ch;
        }
        out += '"';
      }
      out += "\r\n";
    }
  out += "E\r\n";
  return out;
}

}  // namespace vkwks
