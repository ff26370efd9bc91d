// The engine's sheet: a sparse, column-wise cell store with formats, sizes,
// named undo and the structure operations. Plain C++ (no window system).
//
// Store: each column is a list of blocks of 1024 rows; a block holds for each
// row an 8-byte value and a 1-byte type (9 bytes per number cell), and, only
// when one of its cells has a format of its own, a 4-byte format index per
// row. Texts live in a pool of the sheet; a text cell's value holds its index.
// Formats are interned: a sheet keeps each distinct record once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vkwks/WksDates.h"
#include "vkwks/WksEngine.h"

namespace vkwks {

constexpr int kMaxRow = 1048575;   // largest row index
constexpr int kMaxCol = 16383;     // largest column index
constexpr int kBlockShift = 10;
constexpr int kBlockRows = 1 << kBlockShift;
constexpr int kDefaultColumnWidth = 960;  // twips
constexpr int kDefaultRowHeight = 255;    // twips

// A cell as it travels (undo, copies).
struct CellValue {
  uint8_t type = WKS_EMPTY;
  double number = 0;
  std::string text;
};

// The text of a number in a format.
std::string FormatNumber(double value, const WksFormat& format);
// A typed entry that reads as a number (optional blanks, sign, digits,
// decimal point, exponent); false otherwise.
bool ParseNumber(const std::string& text, double* value);
bool SameFormat(const WksFormat& a, const WksFormat& b);

class Sheet {
 public:
  Sheet();
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // --- cells (no undo of their own: an open action records them) ---
  int GetType(int row, int col) const;
  double GetNumber(int row, int col) const;
  const std::string& GetText(int row, int col) const;  // text cells; "" otherwise
  CellValue GetCell(int row, int col) const;
  bool SetNumber(int row, int col, double value);
  bool SetText(int row, int col, const std::string& text);
  // The same from a run of bytes (a filter's cell, without a copy first).
  bool SetText(int row, int col, const char* text, size_t length);
  bool SetEmpty(int row, int col);
  bool SetCell(int row, int col, const CellValue& value);
  // A cell's type, number or text and effective format with one look-up
  // (for writers that walk a whole block).
  // The stamp of the sheet's cells as they are: every change of a cell, a
  // line or the whole contents gives a new one, unique among all sheets.
  uint64_t ChangeStamp() const { return m_change; }
  // The type of a cell with its number or text, in one look at its block.
  int ValueAt(int row, int col, double* number, const std::string** text) const;
  int PeekCell(int row, int col, double* number, const std::string** text, const WksFormat** format) const;
  // The text as shown: numbers through the cell's effective format.
  std::string DisplayText(int row, int col) const;

  // --- formats ---
  WksFormat CellFormat(int row, int col) const;  // effective
  int FormatSource(int row, int col) const;
  bool HasOwnFormat(int row, int col) const;
  bool SetCellFormat(int row, int col, const WksFormat* format);  // null removes the own format
  bool RowHasFormat(int row) const;
  bool ColumnHasFormat(int col) const;
  WksFormat RowFormat(int row) const;     // own, else the default
  WksFormat ColumnFormat(int col) const;  // own, else the default
  bool SetRowFormat(int row, const WksFormat* format);
  bool SetColumnFormat(int col, const WksFormat* format);
  const WksFormat& DefaultFormat() const { return m_formats[m_defaultFormat]; }
  void SetDefaultFormat(const WksFormat& format);

  // --- sizes (twips) ---
  int ColumnWidth(int col) const;
  int RowHeight(int row) const;
  bool ColumnHasWidth(int col) const;
  bool RowHasHeight(int row) const;
  bool SetColumnWidth(int col, int twips);  // negative removes the own width
  bool SetRowHeight(int row, int twips);
  int DefaultColumnWidth() const { return m_defaultWidth; }
  int DefaultRowHeight() const { return m_defaultHeight; }
  bool SetDefaultColumnWidth(int twips);
  bool SetDefaultRowHeight(int twips);

  // --- extents: cells with a value or a format of their own ---
  bool UsedRange(int* firstRow, int* firstCol, int* lastRow, int* lastCol) const;
  bool ColumnExtent(int col, int* firstRow, int* lastRow) const;
  int UsedColumnCount() const { return static_cast<int>(m_columns.size()); }

  // --- structure (ranges inclusive, -1 forms resolved by the caller) ---
  bool InsertCellsDown(int firstRow, int firstCol, int lastRow, int lastCol);
  bool InsertCellsRight(int firstRow, int firstCol, int lastRow, int lastCol);
  bool DeleteCellsUp(int firstRow, int firstCol, int lastRow, int lastCol);
  bool DeleteCellsLeft(int firstRow, int firstCol, int lastRow, int lastCol);
  bool ClearCells(int firstRow, int firstCol, int lastRow, int lastCol);  // values and own formats
  bool InsertRows(int firstRow, int count);
  bool DeleteRows(int firstRow, int count);
  bool InsertColumns(int firstCol, int count);
  bool DeleteColumns(int firstCol, int count);
  void Clear();  // everything: cells, formats, sizes, defaults
  // Takes the cells, formats, sizes and defaults of another sheet (which
  // gets these of this one), outside an open action; drops the undo data.
  void TakeContents(Sheet& from);
  // Sorts the rows of a block by key columns (stable; numbers before texts,
  // empty cells last).
  bool SortRows(int firstRow, int firstCol, int lastRow, int lastCol, const std::vector<int>& keys,
                const std::vector<bool>& descending);
  // Rearranges the rows of a block: row order[i] goes to firstRow + i, with
  // the cells' own formats. False when order is not a permutation of the
  // block's rows.
  bool PermuteRows(int firstRow, int firstCol, int lastRow, int lastCol, const std::vector<int>& order);

  // --- actions and undo ---
  // The host's answer before undo data of this many bytes is kept: 1 keep,
  // 2 go on without undo, 3 cancel. Unset: always keep.
  std::function<int(int64_t bytes)> undoMemoryQuestion;
  bool BeginAction(const std::string& name);
  bool EndAction(bool success);
  bool InAction() const { return m_actionDepth > 0; }
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  std::string UndoName() const;
  std::string RedoName() const;
  bool Undo();
  bool Redo();
  // The last operation was refused by undoMemoryQuestion's cancel.
  bool WasCancelled() const { return m_cancelled; }

  // --- state ---
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified);
  std::function<void(bool)> onModifiedChanged;
  std::function<void()> onChanged;  // any change of cells, formats or sizes
  uint32_t Id() const { return m_id; }
  std::string path;
  std::string name;
  int fileFormat = -3;

  // Bytes of undo data held (for the undo memory question).
  int64_t UndoBytes() const;

 private:
  struct Block;
  struct Column {
    std::vector<std::unique_ptr<Block>> blocks;
    ~Column();
    Column();
    Column(Column&&) noexcept;
    Column& operator=(Column&&) noexcept;
  };
  struct LineProps {
    uint32_t format = 0;  // 0: none of its own
    int size = -1;        // twips; -1 none of its own
  };
  struct Entry {  // a cell read out of a column
    int row;
    uint8_t type;
    uint64_t bits;
    uint32_t format;
  };
  struct CellRec {  // a cell in an undo record (24 bytes): a text's value is its index in the record's texts
    int32_t row, col;
    uint32_t format;
    uint8_t type;
    uint64_t bits;
  };
  struct Change;
  struct Action {
    std::string name;
    std::vector<std::unique_ptr<Change>> changes;
  };

  // raw store
  Column* ColumnAt(int col) const;
  Column& EnsureColumn(int col);
  Block* BlockAt(const Column* c, int row) const;
  Block& EnsureBlock(Column& c, int row);
  void ReleaseBlockIfEmpty(Column& c, int row);
  void PutRaw(int row, int col, uint8_t type, uint64_t bits, uint32_t format, bool keepFormat);
  void ClearRaw(int row, int col, bool values, bool formats);
  std::vector<Entry> Extract(int col, int firstRow, int lastRow);  // removes them (texts kept)
  void Place(int col, const std::vector<Entry>& entries, int delta);
  void FreeText(uint64_t bits);
  uint64_t NewText(const char* text, size_t length);
  uint32_t Intern(const WksFormat& format);
  void TrimColumns();
  void Touched();
  void Changed();  // a new change stamp
  void MoveRows(int firstRow, int firstCol, int lastRow, int lastCol, const std::vector<int>& order);

  // undo
  bool Record(std::unique_ptr<Change> change, int64_t bytes);
  bool RecordCells(int firstRow, int firstCol, int lastRow, int lastCol);
  // The rows of a block about to be put in `order`: undo puts them back.
  bool RecordPermutation(int firstRow, int firstCol, int lastRow, int lastCol, const std::vector<int>& order);
  bool RecordRows(int firstRow, int lastRow);
  bool RecordColumns(int firstCol, int lastCol);
  bool RecordDefaults();
  bool CoveredByAction(int row, int col) const;
  void Swap(Change& change, bool backward);
  CellRec Snap(int row, int col, std::vector<std::string>& texts) const;
  int64_t CellBytes(int firstRow, int firstCol, int lastRow, int lastCol) const;

  std::vector<Column> m_columns;
  // The texts of text cells by index, in chunks of 4096: growing never
  // moves the texts already kept (a file of millions of texts reads
  // without copying them over and over), and an index costs one look into
  // the short chunk list.
  class TextStore {
   public:
    size_t size() const { return m_size; }
    std::string& operator[](size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const std::string& operator[](size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    void emplace_back(const char* text, size_t length)
    {
      if ((m_size & kMask) == 0 && (m_size >> kShift) == m_chunks.size())
        m_chunks.push_back(std::make_unique<std::string[]>(kMask + 1));
      (*this)[m_size].assign(text, length);
      ++m_size;
    }
    void clear()
    {
      m_chunks.clear();
      m_size = 0;
    }
    void swap(TextStore& other) noexcept
    {
      m_chunks.swap(other.m_chunks);
      std::swap(m_size, other.m_size);
    }

   private:
    static constexpr size_t kShift = 12, kMask = (size_t(1) << kShift) - 1;
    std::vector<std::unique_ptr<std::string[]>> m_chunks;
    size_t m_size = 0;
  };
  TextStore m_texts;
  uint64_t m_change = 0;
  std::vector<uint32_t> m_freeTexts;
  std::vector<WksFormat> m_formats;  // index 0: none
  std::unordered_map<std::string, uint32_t> m_formatIndex;
  uint32_t m_defaultFormat = 1;
  uint32_t m_lastInterned = 0;
  std::map<int, LineProps> m_rows;
  std::map<int, LineProps> m_cols;
  int m_defaultWidth = kDefaultColumnWidth;
  int m_defaultHeight = kDefaultRowHeight;

  std::vector<Action> m_undo;
  std::vector<Action> m_redo;
  Action m_open;
  int m_actionDepth = 0;
  bool m_recording = false;  // the open action keeps undo data
  bool m_cancelled = false;
  bool m_modified = false;
  uint32_t m_id;
};

}  // namespace vkwks
