// A comma-separated text reader for the tests: fills a worksheet cell by
// cell through the engine (numbers as numbers, quoted fields as text),
// standing in for the program's file readers. Fails on a missing file.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "link/tests/link_support.h"

namespace linktest {

inline std::vector<std::string> SplitCsvLine(const std::string& line)
{
  std::vector<std::string> out;
  std::string cell;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      out.push_back(wasQuoted ? "\x01" + cell : cell);
      cell.clear();
      wasQuoted = false;
    } else if (c != '\r') {
      cell += c;
    }
  }
  out.push_back(wasQuoted ? "\x01" + cell : cell);
  return out;
}

inline int g_csvReads = 0;

inline bool ReadCsvForTests(LXWksDoc* doc, const char* path, const char*)
{
  std::ifstream in(path);
  if (!in)
    return false;
  ++g_csvReads;
  std::string line;
  int row = 0;
  HWND sheet = doc->GetSheetWindow();
  while (std::getline(in, line)) {
    std::vector<std::string> cells = SplitCsvLine(line);
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string& s = cells[c];
      if (s.empty())
        continue;
      if (s[0] == '\x01') {
        g_wks.engine.wksSetCell(sheet, row, static_cast<int>(c), s.c_str() + 1, WKS_TEXT);
        continue;
      }
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      if (end && *end == 0)
        g_wks.engine.wksSetCell(sheet, row, static_cast<int>(c), &v, WKS_NUMBER);
      else
        g_wks.engine.wksSetCell(sheet, row, static_cast<int>(c), s.c_str(), WKS_TEXT);
    }
    ++row;
  }
  return true;
}

}  // namespace linktest
