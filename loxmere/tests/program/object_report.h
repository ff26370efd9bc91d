// View > Report > Object Properties in the program tests: the options
// dialog answered for every object of the layer, and the report's text read
// back as rows of cells.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "afx/Dialog.h"

namespace lxtest {

// Answers the report's options: all objects, visible or not, IDs unquoted.
inline AfxModalAction EveryObjectReported()
{
  return [](CWnd* d) {
    d->CheckDlgButton(100, 0);
    d->CheckDlgButton(101, 0);
    d->CheckDlgButton(102, 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

// The cells of every line of a report's text, split at its tabs.
inline std::vector<std::vector<std::string>> ReportRows(const std::string& text)
{
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream parts(line);
    while (std::getline(parts, cell, '\t'))
      cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// The first row whose first cell is `first` (empty when there is none).
inline std::vector<std::string> ReportRow(const std::string& text, const std::string& first)
{
  for (const std::vector<std::string>& row : ReportRows(text))
    if (!row.empty() && row[0] == first)
      return row;
  return {};
}

}  // namespace lxtest
