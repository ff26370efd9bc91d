// Test support of the workbook codecs: the fixture sheet (numbers, texts
// with commas, quotes, line breaks and UTF-8, empty cells, dates) and the
// independent readers and writers of sheettool.py, whose dumps come back as
// a workbook.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "table/SheetTable.h"

namespace wkstable::testing {

inline Sheet FixtureSheet()
{
  Sheet s;
  s.name = "Data";
  const char* head[] = {"Name", "Value", "When", "Note"};
  for (int c = 0; c < 4; ++c)
    s.Set(0, c, Cell::Txt(head[c]));
  s.Set(1, 0, Cell::Txt("Smith, John"));
  s.Set(1, 1, Cell::Num(1.5));
  s.Set(1, 2, Cell::Dat(45356));  // 2024-03-05
  s.Set(1, 3, Cell::Txt("He said \"hi\", twice"));
  s.Set(2, 0, Cell::Txt("Line one\nLine two"));
  s.Set(2, 1, Cell::Num(-42));
  s.Set(2, 2, Cell::Dat(45356 + (13 * 3600 + 30 * 60 + 15) / 86400.0));
  s.Set(2, 3, Cell::Txt("Z\xC3\xBCrich \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC"));
  s.Set(3, 1, Cell::Num(0));
  s.Set(3, 3, Cell::Txt("it's"));
  s.Set(4, 1, Cell::Num(12345678.125));
  s.Set(4, 2, Cell::Dat(61));  // 1900-03-01
  return s;
}

inline std::string Tool() { return std::string("/usr/bin/python3 ") + LX_SOURCE_DIR "/platform/filters/wks/table/sheettool.py"; }

// Runs a command; its standard output, and its exit status in status.
inline std::string RunCommand(const std::string& command, int* status)
{
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::string Unhex(const std::string& h)
{
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    s.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return s;
}

// A dump of sheettool.py as a workbook.
inline Workbook ParseDump(const std::string& dump)
{
  Workbook book;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string a;
    l >> a;
    if (a == "S") {
      std::string name;
      l >> name;
      book.sheets.emplace_back();
      book.sheets.back().name = Unhex(name);
      continue;
    }
    if (book.sheets.empty())
      continue;
    int r = std::stoi(a), c;
    std::string kind, value;
    l >> c >> kind >> value;
    Cell cell = kind == "T" ? Cell::Txt(Unhex(value))
                : kind == "D" ? Cell::Dat(std::stod(value))
                              : Cell::Num(std::stod(value));
    book.sheets.back().Set(r, c, cell);
  }
  return book;
}

// Cells that differ, as text ("" when both sheets hold the same cells;
// dates to the second).
inline std::string Differences(const Sheet& want, const Sheet& got)
{
  std::ostringstream out;
  int rows = std::max(want.RowCount(), got.RowCount()), cols = std::max(want.ColumnCount(), got.ColumnCount());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Cell &a = want.At(r, c), &b = got.At(r, c);
      bool same = a.kind == b.kind && a.text == b.text &&
                  (a.kind == CellKind::Date ? std::abs(a.number - b.number) < 0.5 / 86400 : a.number == b.number);
      if (!same)
        out << "(" << r << "," << c << ") want kind " << int(a.kind) << " " << a.number << " '" << a.text
            << "' got kind " << int(b.kind) << " " << b.number << " '" << b.text << "'\n";
    }
  return out.str();
}

}  // namespace wkstable::testing
