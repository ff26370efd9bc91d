// The engine's own table format: tab-separated text (the plain-text
// clipboard). Readers accept LF, CR LF and CR line ends; writers end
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
  // A doubled quote inside a quoted field flips inQuotes twice, so the state is unchanged and line
  // ends in that field still do not split it.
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
  // This is reached with text left over when the last line has no line end. Data that ends in CR
  // LF gets no extra empty line.
  if (start < size)
    onLine(std::string_view(data + start, size - start));
}

void PutValue(Sheet& sheet, int row, int col, const std::string& text, bool maybeNumber)
{
  // An empty field leaves the cell as it was, and fields past the last row or column are dropped.
  if (text.empty() || row > kMaxRow || col > kMaxCol)
    return;
  double v;
  if (maybeNumber && ParseNumber(text, &v))
    sheet.SetNumber(row, col, v);
  else
    sheet.SetText(row, col, text);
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
        // Text between the closing quote and the next tab is joined to the value, so "a"b reads as
        // ab.
        while (i < line.size() && line[i] != '\t')
          value += line[i++];
      } else {
        size_t tab = line.find('\t', i);
        value = std::string(line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
        i = tab == std::string_view::npos ? line.size() : tab;
      }
      // A quoted field is stored as text even when it looks like a number.
      PutValue(sheet, row + lines, col + field, value, !quoted);
      ++field;
      // The test comes before the tab is skipped, so a tab that ends the line still opens one
      // more, empty field: "a" and a tab count as two fields.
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
      // These characters would split or unquote the field in ImportText. The text a"b is written
      // as "a""b".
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

}  // namespace vkwks
