// The plain table the workbook codecs (.xls, .xlsx, the Lotus formats) read
// into and write from: sheets of cells by row and column, each empty, a
// number, a text or a date (a date number: days from 1899-12-30, the
// fraction the time of day). Readers bound every count by the limits below
// before they allocate anything, and report a damaged file with one message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace wkstable {

enum class CellKind : uint8_t { Empty, Number, Text, Date };

struct Cell {
  CellKind kind = CellKind::Empty;
  double number = 0;  // Number and Date
  std::string text;   // Text (UTF-8)

  static Cell Num(double v) { return Cell{CellKind::Number, v, {}}; }
  static Cell Txt(std::string t) { return Cell{CellKind::Text, 0, std::move(t)}; }
  static Cell Dat(double v) { return Cell{CellKind::Date, v, {}}; }
  bool operator==(const Cell&) const = default;
};

// The largest sheet any codec keeps (the size of the largest workbook grid).
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// The most sheets a workbook may name.
constexpr int kMaxSheets = 1024;
// The most cells (used or lying before a used one in its row) a sheet may
// hold: a file that names cells far apart cannot make a reader take all
// memory.
constexpr size_t kMaxCells = size_t(1) << 23;

class Sheet {
 public:
  std::string name;

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  // The widest row's cell count.
  int ColumnCount() const { return m_columns; }
  // The cell, or an empty one outside the used rows and columns.
  const Cell& At(int row, int col) const
  {
    static const Cell empty;
    if (row < 0 || row >= RowCount() || col < 0 || col >= static_cast<int>(m_rows[row].size()))
      return empty;
    return m_rows[row][col];
  }
  // False outside the limits (the sheet is unchanged).
  bool Set(int row, int col, Cell cell)
  {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
      return false;
    if (cell.kind == CellKind::Empty && At(row, col).kind == CellKind::Empty)
      return true;
    size_t have = row < RowCount() ? m_rows[row].size() : 0;
    if (static_cast<size_t>(col) >= have) {
      size_t grow = static_cast<size_t>(col) + 1 - have;
      if (m_cells + grow > kMaxCells)
        return false;
      m_cells += grow;
    }
    if (row >= RowCount())
      m_rows.resize(row + 1);
    auto& r = m_rows[row];
    if (col >= static_cast<int>(r.size()))
      r.resize(col + 1);
    r[col] = std::move(cell);
    if (col + 1 > m_columns)
      m_columns = col + 1;
    return true;
  }
  void Reserve(int rows) { m_rows.reserve(rows > 0 && rows <= kMaxRows ? rows : 0); }
  // The cells of one row (may be shorter than ColumnCount).
  const std::vector<Cell>& Row(int row) const { return m_rows[row]; }

 private:
  std::vector<std::vector<Cell>> m_rows;
  int m_columns = 0;
  size_t m_cells = 0;
};

struct Workbook {
  std::vector<Sheet> sheets;
};

// Writes by way of a temporary file beside the target, renamed over it when
// the whole file is written: a failed write leaves an old file whole.
class ReplaceFile {
 public:
  explicit ReplaceFile(std::string path) : m_path(std::move(path)), m_temp(m_path + ".lxtmp") {}
  ~ReplaceFile()
  {
    if (!m_done)
      std::remove(m_temp.c_str());
  }
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;
  const std::string& TempPath() const { return m_temp; }
  // False when the rename failed (the temporary file is removed).
  bool Commit()
  {
    bool ok = std::rename(m_temp.c_str(), m_path.c_str()) == 0;
    if (!ok)
      std::remove(m_temp.c_str());
    m_done = true;
    return ok;
  }

 private:
  std::string m_path, m_temp;
  bool m_done = false;
};

// Writes the bytes by way of ReplaceFile; false with a message.
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
  ReplaceFile out(path);
  std::FILE* f = std::fopen(out.TempPath().c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0)
    ok = false;
  if (!ok || !out.Commit()) {
    error = "The file cannot be written to " + path + ".";
    return false;
  }
  return true;
}

}  // namespace wkstable
