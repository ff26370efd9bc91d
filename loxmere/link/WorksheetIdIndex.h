// The rows of a worksheet's ID column indexed once by their IDs, for walks
// that look up every object of a layer: the search of FindWorksheetRowByID
// (IDs trimmed of blanks and tabs, ASCII letters compared without case)
// without a scan of the column per object.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CWksDoc;

class WorksheetIdIndex {
 public:
  // An empty index, filled by Add.
  WorksheetIdIndex() = default;
  // The ID cells of rows firstRow..lastRow of the column; where an ID
  // repeats, its first row.
  WorksheetIdIndex(CWksDoc* worksheet, int idColumn, int firstRow, int lastRow);
  // The row whose ID reads the text, -1 for none (and for a blank text).
  int Find(const char* id) const;
  // The first row of firstRow..lastRow whose ID reads the text (the row a
  // scan of those rows from the top meets first), -1 for none.
  int Find(const char* id, int firstRow, int lastRow) const;
  // A row written after the index was made (the first row of an ID stays).
  void Add(const char* id, int row);

 private:
  static std::string Key(const char* text);
  std::unordered_map<std::string, int> m_rows;
  // Every row of the IDs that repeat, in ascending order.
  std::unordered_map<std::string, std::vector<int>> m_repeats;
};
