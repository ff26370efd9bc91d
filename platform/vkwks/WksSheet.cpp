/*
 * Keeps one sheet's cells, formats, line sizes and undo history in memory. Cells live in columns
 * of fixed-size blocks made on first use; a cell holds a type and 64 bits, which are a number or
 * an index into the sheet's text table, and may hold an index into its format table. A public
 * setter checks its range, records the old state while an action is open, changes the store
 * through the raw methods and ends in Touched, which tells the host. BeginAction and EndAction
 * bracket the changes that form one undo step. Undo and redo swap the same records with the sheet.
 */
#include "vkwks/WksSheet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <new>
#include <strings.h>
#include <sys/mman.h>

// All bytes are zeroed before the fields are set, padding included, because formats are compared
// and looked up by their raw bytes.
WksFormat WksDefaultFormat()
{
  WksFormat f;
  std::memset(&f, 0, sizeof f);
  f.digits = 2;
  f.backColor = -1;
  return f;
}

namespace vkwks {

namespace {
// Atomic, so that sheets made on different threads still get different ids.
std::atomic<uint32_t> g_nextSheetId{1};
// the change stamps of every sheet, from one count: no two states of any
// sheets share a stamp
std::atomic<uint64_t> g_nextChange{1};

// The raw bytes serve as the lookup key, with the same meaning of equality as SameFormat.
std::string FormatKey(const WksFormat& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); }

// Numbers and text indexes share one 64-bit slot; the bit pattern is kept as it is, so a number
// comes back exactly.
uint64_t NumberBits(double v) { return std::bit_cast<uint64_t>(v); }
double BitsNumber(uint64_t b) { return std::bit_cast<double>(b); }
// GetText returns a reference, so the answer for a cell without text needs an object that outlives
// the call.
const std::string kEmpty;
}  // namespace

WksFormat WksDefaultFormatRecord() { return WksDefaultFormat(); }

// Compares bytes, not fields: formats that differ only in padding count as different.
bool SameFormat(const WksFormat& a, const WksFormat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {
// Cell blocks come from large slabs of memory backed by huge pages where the
// system offers them: a sheet of a million rows then costs a few hundred
// page faults instead of tens of thousands. Freed blocks are reused; the
// slabs are freed with the pool.
class BlockPool {
 public:
  // Rounds up to a multiple of 64, so that each block starts on a cache line: 100 becomes 128, and
  // 128 stays 128.
  explicit BlockPool(size_t size) : m_size((size + 63) & ~size_t(63)) {}
  // A copy would free the same slabs a second time.
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // Frees the slabs with whatever blocks lie in them, so the pool may go only when Idle says that
  // none is out.
  ~BlockPool()
  {
    for (void* slab : m_slabs)
      std::free(slab);
  }
  // Hands out the block given back last, if there is one, else the next piece of the newest slab.
  // What is left of a slab too short for a block stays unused.
  void* Take()
  {
    if (!m_free.empty()) {
      void* p = m_free.back();
      m_free.pop_back();
      ++m_out;
      return p;
    }
    if (m_left < m_size) {
      constexpr size_t kSlab = size_t(8) << 20;
      // Room is made before the slab is allocated, so that push_back cannot throw and lose the
      // slab.
      m_slabs.reserve(m_slabs.size() + 1);
      void* slab = nullptr;
      // Aligned to 2 MiB, the usual huge page size, so that one slab of 8 MiB can be four such
      // pages.
      if (posix_memalign(&slab, size_t(2) << 20, kSlab) != 0)
        throw std::bad_alloc();
      m_slabs.push_back(slab);
      // Only advice: when the system declines, the slab works with ordinary pages, so the result
      // is not looked at.
      madvise(slab, kSlab, MADV_HUGEPAGE);
      m_next = static_cast<char*>(slab);
      m_left = kSlab;
    }
    void* p = m_next;
    m_next += m_size;
    m_left -= m_size;
    ++m_out;
    return p;
  }
  // The memory goes back to the free list, not to the system; it stays part of its slab.
  void Give(void* p)
  {
    m_free.push_back(p);
    --m_out;
  }
  bool Idle() const { return m_out == 0; }

 private:
  size_t m_size;
  std::vector<void*> m_free;
  std::vector<void*> m_slabs;
  size_t m_out = 0;  // blocks taken and not given back
  // The part of the newest slab not yet handed out: where it starts and how many bytes it has.
  char* m_next = nullptr;
  size_t m_left = 0;
};

// The pool is made with the first block. It goes when the engine's module
// is unloaded (or at exit) if no sheet still holds blocks; a sheet left
// alive keeps it, so its blocks stay valid.
std::mutex g_poolMutex;
// A plain pointer, so that the end of the program does not destroy the pool by itself while blocks
// are still out.
BlockPool* g_pool = nullptr;
// Declared after the mutex and therefore destroyed before it, so the lock can still be taken here.
struct PoolRelease {
  ~PoolRelease()
  {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    if (g_pool && g_pool->Idle()) {
      delete g_pool;
      g_pool = nullptr;
    }
  }
} g_poolRelease;
}  // namespace

// A fixed run of rows of one column. The count must match the number of occupied places at all
// times, because a block whose count is 0 is released without a look at its cells.
struct Sheet::Block {
  // All blocks have the same size, so the size of the first one fixes the pool's. The lock is
  // needed because sheets share the pool and MoveRows makes blocks on several threads.
  static void* operator new(size_t size)
  {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    if (!g_pool)
      g_pool = new BlockPool(size);
    return g_pool->Take();
  }
  static void operator delete(void* p)
  {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    g_pool->Give(p);
  }
  // A number's bit pattern or an index into the sheet's texts, as the type says; without meaning
  // while the type is empty.
  uint64_t bits[kBlockRows];
  uint8_t type[kBlockRows];
  std::unique_ptr<uint32_t[]> format;  // own format index per row; null when none has one
  int count = 0;                       // rows with a value or an own format
  // The value slots are left unset, so the type must be looked at before the bits are used.
  Block() { std::memset(type, 0, sizeof type); }
  // A place with only a format of its own counts too, so clearing a value does not lose the
  // format.
  bool Occupied(int i) const { return type[i] != WKS_EMPTY || (format && format[i] != 0); }
};

// These are defined here because destroying or moving a column's blocks needs the complete Block
// type.
Sheet::Column::Column() = default;
Sheet::Column::~Column() = default;
Sheet::Column::Column(Column&&) noexcept = default;
Sheet::Column& Sheet::Column::operator=(Column&&) noexcept = default;

// An undo record: the state of part of the sheet, swapped with the sheet's
// current state on undo and again on redo.
struct Sheet::Change {
  // List: single cells, in order; Permute: the rows of the block put in
  // `order` (row firstRow + i takes row order[i]), their cells unchanged.
  enum Kind { Cells, List, Rows, Cols, Defaults, Permute } kind = Cells;
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;  // Rows/Cols use the row or the column pair
  // The cells that were occupied, and no others. A text's bits index `texts` of this record, not
  // the sheet's table.
  std::vector<CellRec> cells;   // Cells
  std::deque<CellRec> list;     // List: grows without moving what it holds
  // The record's own copies, so that they outlast changes to the sheet's text table.
  std::vector<std::string> texts;
  // Only the rows or columns that had a format or size of their own; one missing here had neither.
  std::vector<std::pair<int, LineProps>> lines;
  std::vector<int> order;  // Permute
  uint32_t defaultFormat = 0;
  int defaultWidth = 0, defaultHeight = 0;
  Change() = default;
  // A record of the block from (r0, c0) to (r1, c1).
  Change(Kind k, int r0, int c0, int r1, int c1) : kind(k), firstRow(r0), firstCol(c0), lastRow(r1), lastCol(c1) {}
  // An estimate for the host's undo memory figure; 12 bytes stand for each line entry.
  int64_t Bytes() const
  {
    int64_t b = static_cast<int64_t>(sizeof(Change) + (cells.size() + list.size()) * sizeof(CellRec) +
                                     lines.size() * 12 + order.size() * sizeof(int));
    for (const std::string& t : texts)
      b += static_cast<int64_t>(t.capacity() + sizeof t);
    return b;
  }
};

// The order matters: index 0 has to be taken before the first Intern, so that real formats start
// at 1 and 0 can mean that a cell, row or column has none of its own.
Sheet::Sheet() : m_id(g_nextSheetId++)
{
  Changed();
  m_formats.push_back(WksDefaultFormatRecord());  // index 0: "none", never used as a format
  m_defaultFormat = Intern(WksDefaultFormatRecord());
}

Sheet::~Sheet() = default;

// --- raw store ------------------------------------------------------------

Sheet::Column* Sheet::ColumnAt(int col) const
{
  // Columns are held only up to the last one needed; null means that the column is empty.
  if (col < 0 || col >= static_cast<int>(m_columns.size()))
    return nullptr;
  // One lookup serves readers and writers. The pointer is good only until the list of columns
  // grows or shrinks.
  return const_cast<Column*>(&m_columns[col]);
}

// Growing may move the columns, so references to a Column taken earlier must not be used after
// this. The callers check the range.
Sheet::Column& Sheet::EnsureColumn(int col)
{
  if (col >= static_cast<int>(m_columns.size()))
    m_columns.resize(col + 1);
  return m_columns[col];
}

// Takes the null that ColumnAt may give, so the two calls can be nested. A row past the column's
// last block also gives null, which reads as empty.
Sheet::Block* Sheet::BlockAt(const Column* c, int row) const
{
  if (!c)
    return nullptr;
  size_t b = static_cast<size_t>(row) >> kBlockShift;
  return b < c->blocks.size() ? c->blocks[b].get() : nullptr;
}

// Blocks skipped on the way stay null: a lone cell far down costs one block and a list of
// pointers.
Sheet::Block& Sheet::EnsureBlock(Column& c, int row)
{
  size_t b = static_cast<size_t>(row) >> kBlockShift;
  if (b >= c.blocks.size())
    c.blocks.resize(b + 1);
  if (!c.blocks[b])
    c.blocks[b] = std::make_unique<Block>();
  return *c.blocks[b];
}

// To be called after a cell was emptied; the caller's reference to the block may be dead
// afterwards. Trailing null entries go too, so a column with any entries ends in a real block.
void Sheet::ReleaseBlockIfEmpty(Column& c, int row)
{
  size_t b = static_cast<size_t>(row) >> kBlockShift;
  if (b < c.blocks.size() && c.blocks[b] && c.blocks[b]->count == 0) {
    c.blocks[b].reset();
    while (!c.blocks.empty() && !c.blocks.back())
      c.blocks.pop_back();
  }
}

// Drops empty columns at the right end only; those between used columns stay, because a column's
// place in the list is its number.
void Sheet::TrimColumns()
{
  while (!m_columns.empty() && m_columns.back().blocks.empty())
    m_columns.pop_back();
}

// Empties the slot and offers it for reuse; the other indexes stay valid. A slot must be freed
// once only, or two later texts would get the same index.
void Sheet::FreeText(uint64_t bits)
{
  uint32_t index = static_cast<uint32_t>(bits);
  if (index < m_texts.size()) {
    // The swap gives the characters' memory back, where a clear would keep the capacity.
    std::string().swap(m_texts[index]);
    m_freeTexts.push_back(index);
  }
}

// Returns the index to store as a cell's bits, from a freed slot if there is one. The cell that
// gets it owns the slot until FreeText.
uint64_t Sheet::NewText(const char* text, size_t length)
{
  if (!m_freeTexts.empty()) {
    uint32_t index = m_freeTexts.back();
    m_freeTexts.pop_back();
    m_texts[index].assign(text, length);
    return index;
  }
  m_texts.emplace_back(text, length);
  return m_texts.size() - 1;
}

// Returns the index of an equal format or adds a new one. Entries are not removed, so indexes held
// by cells and by undo records stay good.
uint32_t Sheet::Intern(const WksFormat& format)
{
  // Index 0 means that nothing has been interned yet.
  if (m_lastInterned && SameFormat(m_formats[m_lastInterned], format))
    return m_lastInterned;  // runs of cells mostly share one format
  std::string key = FormatKey(format);
  auto it = m_formatIndex.find(key);
  if (it != m_formatIndex.end())
    return m_lastInterned = it->second;
  m_formats.push_back(format);
  uint32_t index = static_cast<uint32_t>(m_formats.size() - 1);
  m_formatIndex.emplace(std::move(key), index);
  return m_lastInterned = index;
}

// Writes one cell and keeps the texts, the block count and the trailing blocks in order, without
// an undo record or a call to the host. A text must already be in the table: the cell takes over
// the index in `bits`. With keepFormat the given format is ignored.
void Sheet::PutRaw(int row, int col, uint8_t type, uint64_t bits, uint32_t format, bool keepFormat)
{
  Changed();
  Column& c = EnsureColumn(col);
  Block& b = EnsureBlock(c, row);
  int i = row & (kBlockRows - 1);
  bool was = b.Occupied(i);
  // The old text is freed unless the same one is being put back, as SetCellFormat does; freeing it
  // then would empty the text that the cell keeps.
  if (b.type[i] == WKS_TEXT && !(type == WKS_TEXT && bits == b.bits[i]))
    FreeText(b.bits[i]);
  b.type[i] = type;
  b.bits[i] = bits;
  if (!keepFormat) {
    // The format array is made with the block's first own format, so that blocks without any stay
    // small.
    if (format && !b.format) {
      b.format = std::make_unique<uint32_t[]>(kBlockRows);
      std::memset(b.format.get(), 0, sizeof(uint32_t) * kBlockRows);
    }
    if (b.format)
      b.format[i] = format;
  }
  bool is = b.Occupied(i);
  // Adds 1, 0 or -1, as the place became occupied, stayed as it was or was emptied.
  b.count += static_cast<int>(is) - static_cast<int>(was);
  // Writing an empty type with no format empties the place. `b`, and perhaps `c`, must not be used
  // after the release.
  if (!is) {
    ReleaseBlockIfEmpty(c, row);
    TrimColumns();
  }
}

// Clears the value, the own format or both; a cell with the other part left stays occupied.
void Sheet::ClearRaw(int row, int col, bool values, bool formats)
{
  Changed();
  Column* c = ColumnAt(col);
  Block* b = BlockAt(c, row);
  // Without a block there is nothing to clear, and none is made for it.
  if (!b)
    return;
  int i = row & (kBlockRows - 1);
  bool was = b->Occupied(i);
  if (values) {
    if (b->type[i] == WKS_TEXT)
      FreeText(b->bits[i]);
    b->type[i] = WKS_EMPTY;
  }
  if (formats && b->format)
    b->format[i] = 0;
  bool is = b->Occupied(i);
  b->count += static_cast<int>(is) - static_cast<int>(was);
  if (!is) {
    ReleaseBlockIfEmpty(*c, row);
    TrimColumns();
  }
}

// Takes the cells of the rows out of the column and returns them in row order. Texts stay in the
// table and now belong to the entries: the caller has to Place the entries or free their texts, or
// the slots are lost.
std::vector<Sheet::Entry> Sheet::Extract(int col, int firstRow, int lastRow)
{
  Changed();
  std::vector<Entry> out;
  Column* c = ColumnAt(col);
  if (!c || firstRow > lastRow)
    return out;
  size_t b0 = static_cast<size_t>(firstRow) >> kBlockShift;
  // Limited to the blocks that exist, so asking up to kMaxRow costs nothing extra.
  size_t b1 = std::min(c->blocks.size(), (static_cast<size_t>(lastRow) >> kBlockShift) + 1);
  for (size_t bi = b0; bi < b1; ++bi) {
    Block* b = c->blocks[bi].get();
    if (!b)
      continue;
    int base = static_cast<int>(bi << kBlockShift);
    // The rows' limits inside this block: a first row 5 past the base gives 5, one before the base
    // gives 0.
    int i0 = std::max(0, firstRow - base);
    int i1 = std::min(kBlockRows - 1, lastRow - base);
    // Ends early once the block has no cells left.
    for (int i = i0; i <= i1 && b->count > 0; ++i) {
      if (!b->Occupied(i))
        continue;
      out.push_back(Entry{base + i, b->type[i], b->bits[i], b->format ? b->format[i] : 0u});
      b->type[i] = WKS_EMPTY;
      if (b->format)
        b->format[i] = 0;
      --b->count;
    }
    if (b->count == 0)
      c->blocks[bi].reset();
  }
  while (!c->blocks.empty() && !c->blocks.back())
    c->blocks.pop_back();
  // May remove this very column, so callers must look it up again after an Extract.
  TrimColumns();
  return out;
}

// Puts extracted entries into a column, `delta` rows further down, or up when negative, and takes
// over their texts. What stood at a target is replaced.
void Sheet::Place(int col, const std::vector<Entry>& entries, int delta)
{
  Changed();
  for (const Entry& e : entries) {
    // Added in a wider type, so that the sum cannot overflow before it is checked.
    long long row = static_cast<long long>(e.row) + delta;
    if (row < 0 || row > kMaxRow || col > kMaxCol) {
      // An entry that lands outside the sheet is dropped, and its text has to go with it.
      if (e.type == WKS_TEXT)
        FreeText(e.bits);
      continue;
    }
    // Looked up for each entry, so that an empty list leaves no empty column behind.
    Column& c = EnsureColumn(col);
    Block& b = EnsureBlock(c, static_cast<int>(row));
    int i = static_cast<int>(row) & (kBlockRows - 1);
    bool was = b.Occupied(i);
    if (b.type[i] == WKS_TEXT)
      FreeText(b.bits[i]);
    b.type[i] = e.type;
    b.bits[i] = e.bits;
    if (e.format && !b.format) {
      b.format = std::make_unique<uint32_t[]>(kBlockRows);
      std::memset(b.format.get(), 0, sizeof(uint32_t) * kBlockRows);
    }
    if (b.format)
      b.format[i] = e.format;
    b.count += static_cast<int>(b.Occupied(i)) - static_cast<int>(was);
  }
  TrimColumns();
}

// Takes a stamp from the common count. The stamp may move although nothing changed, as when
// InsertColumns then refuses its range.
void Sheet::Changed() { m_change = g_nextChange++; }

// The last step of a public change: stamp, modified flag, then the host's callback, which so sees
// the finished state.
void Sheet::Touched()
{
  Changed();
  SetModified(true);
  // Outside an action the redo records no longer fit the sheet and go at once; inside one,
  // EndAction decides.
  if (m_actionDepth == 0)
    m_redo.clear();
  if (onChanged)
    onChanged();
}

// --- cells ----------------------------------------------------------------

int Sheet::GetType(int row, int col) const
{
  // A missing column or block reads as empty. The low bits of the row give the place in the block,
  // the high bits gave the block.
  const Block* b = BlockAt(ColumnAt(col), row);
  return b ? b->type[row & (kBlockRows - 1)] : WKS_EMPTY;
}

double Sheet::GetNumber(int row, int col) const
{
  const Block* b = BlockAt(ColumnAt(col), row);
  int i = row & (kBlockRows - 1);
  // A cell that is not a number gives 0, which only GetType can tell from a real 0.
  return b && b->type[i] == WKS_NUMBER ? BitsNumber(b->bits[i]) : 0.0;
}

// The reference points into the text table; copy the text before changing the sheet.
const std::string& Sheet::GetText(int row, int col) const
{
  const Block* b = BlockAt(ColumnAt(col), row);
  int i = row & (kBlockRows - 1);
  return b && b->type[i] == WKS_TEXT ? m_texts[static_cast<uint32_t>(b->bits[i])] : kEmpty;
}

// Holds a copy of the text, so the result outlives later changes.
CellValue Sheet::GetCell(int row, int col) const
{
  CellValue v;
  v.type = static_cast<uint8_t>(GetType(row, col));
  if (v.type == WKS_NUMBER)
    v.number = GetNumber(row, col);
  else if (v.type == WKS_TEXT)
    v.text = GetText(row, col);
  return v;
}

// kMaxRow and kMaxCol are the last valid indexes, not counts.
static bool ValidCell(int row, int col) { return row >= 0 && row <= kMaxRow && col >= 0 && col <= kMaxCol; }

// False when the cell is outside the sheet or the record is refused; the sheet is then unchanged.
bool Sheet::SetNumber(int row, int col, double value)
{
  // The old state has to be recorded before the write, and only if the open action does not hold
  // it yet.
  if (!ValidCell(row, col) || (InAction() && !CoveredByAction(row, col) && !RecordCells(row, col, row, col)))
    return false;
  // The cell's own format is kept; the 0 passed for it has no effect.
  PutRaw(row, col, WKS_NUMBER, NumberBits(value), 0, true);
  Touched();
  return true;
}

bool Sheet::SetText(int row, int col, const std::string& text) { return SetText(row, col, text.data(), text.size()); }

// The length decides, not a zero byte. The new text is stored first and PutRaw then frees the old
// one.
bool Sheet::SetText(int row, int col, const char* text, size_t length)
{
  if (!ValidCell(row, col) || (InAction() && !CoveredByAction(row, col) && !RecordCells(row, col, row, col)))
    return false;
  PutRaw(row, col, WKS_TEXT, NewText(text, length), 0, true);
  Touched();
  return true;
}

// Removes the value but keeps the cell's own format.
bool Sheet::SetEmpty(int row, int col)
{
  if (!ValidCell(row, col))
    return false;
  // Already empty: a success without a record, a new stamp or a callback.
  if (GetType(row, col) == WKS_EMPTY)
    return true;
  if (InAction() && !CoveredByAction(row, col) && !RecordCells(row, col, row, col))
    return false;
  ClearRaw(row, col, true, false);
  Touched();
  return true;
}

bool Sheet::SetCell(int row, int col, const CellValue& v)
{
  switch (v.type) {
    case WKS_NUMBER: return SetNumber(row, col, v.number);
    case WKS_TEXT: return SetText(row, col, v.text);
    // A type other than number or text empties the cell.
    default: return SetEmpty(row, col);
  }
}

// A number is shown by the format in force for the cell, wherever that comes from; a text is shown
// as it is.
std::string Sheet::DisplayText(int row, int col) const
{
  switch (GetType(row, col)) {
    case WKS_NUMBER: return FormatNumber(GetNumber(row, col), CellFormat(row, col));
    case WKS_TEXT: return GetText(row, col);
    default: return std::string();
  }
}

// --- formats --------------------------------------------------------------

bool Sheet::HasOwnFormat(int row, int col) const
{
  const Block* b = BlockAt(ColumnAt(col), row);
  return b && b->format && b->format[row & (kBlockRows - 1)] != 0;
}

int Sheet::FormatSource(int row, int col) const
{
  // Tests in the same order as CellFormat: cell, row, column, default. The two must stay in step.
  if (!ValidCell(row, col))
    return -1;
  if (HasOwnFormat(row, col))
    return WKS_SOURCE_CELL;
  if (RowHasFormat(row))
    return WKS_SOURCE_ROW;
  if (ColumnHasFormat(col))
    return WKS_SOURCE_COLUMN;
  return WKS_SOURCE_DEFAULT;
}

int Sheet::ValueAt(int row, int col, double* number, const std::string** text) const
{
  // Finds type and value in one lookup. Only the output that fits the type is written, so the
  // caller must test the result first; the text pointer leads into the sheet's table.
  const Block* b = BlockAt(ColumnAt(col), row);
  if (!b)
    return WKS_EMPTY;
  int i = row & (kBlockRows - 1);
  int type = b->type[i];
  if (type == WKS_NUMBER)
    *number = BitsNumber(b->bits[i]);
  else if (type == WKS_TEXT)
    *text = &m_texts[b->bits[i]];
  return type;
}

int Sheet::PeekCell(int row, int col, double* number, const std::string** text, const WksFormat** format) const
{
  // Like ValueAt, with a pointer to the format as well, so that reading many cells copies no
  // formats.
  const Block* b = BlockAt(ColumnAt(col), row);
  int i = row & (kBlockRows - 1);
  int type = b ? b->type[i] : WKS_EMPTY;
  if (type == WKS_NUMBER)
    *number = BitsNumber(b->bits[i]);
  else if (type == WKS_TEXT)
    *text = &m_texts[b->bits[i]];
  if (b && b->format && b->format[i] != 0) {
    *format = &m_formats[b->format[i]];
  } else if (m_rows.empty() && m_cols.empty()) {
    *format = &m_formats[m_defaultFormat];
  } else {
    *format = nullptr;  // the caller asks CellFormat
  }
  return type;
}

// The first format found counts: the cell's own, the row's, the column's, then the sheet's
// default.
WksFormat Sheet::CellFormat(int row, int col) const
{
  const Block* b = BlockAt(ColumnAt(col), row);
  if (b && b->format && b->format[row & (kBlockRows - 1)] != 0)
    return m_formats[b->format[row & (kBlockRows - 1)]];
  // On a sheet without row entries this saves a search for each cell.
  if (!m_rows.empty()) {
    auto r = m_rows.find(row);
    if (r != m_rows.end() && r->second.format)
      return m_formats[r->second.format];
  }
  if (!m_cols.empty()) {
    auto c = m_cols.find(col);
    if (c != m_cols.end() && c->second.format)
      return m_formats[c->second.format];
  }
  return DefaultFormat();
}

bool Sheet::SetCellFormat(int row, int col, const WksFormat* format)
{
  if (!ValidCell(row, col) || (InAction() && !CoveredByAction(row, col) && !RecordCells(row, col, row, col)))
    return false;
  if (format) {
    // A format equal to the default still counts as the cell's own, because Intern never gives 0.
    uint32_t index = Intern(*format);
    Column& c = EnsureColumn(col);
    Block& b = EnsureBlock(c, row);
    int i = row & (kBlockRows - 1);
    // The cell's own type and bits are written back, so only the format changes.
    PutRaw(row, col, b.type[i], b.bits[i], index, false);
  } else {
    // A null format takes the own format away; the cell follows its row, column or the default
    // again.
    ClearRaw(row, col, false, true);
  }
  Touched();
  return true;
}

// Sets what a row or column holds of its own; one left with neither a
// format nor a size of its own is dropped.
template <class Map, class Set>
static void SetLine(Map& lines, int index, Set set)
{
  // Makes the entry if there is none. A size of 0 counts as a size of its own; only a negative one
  // means none.
  auto& p = lines[index];
  set(p);
  if (!p.format && p.size < 0)
    lines.erase(index);
}

bool Sheet::RowHasFormat(int row) const
{
  auto r = m_rows.find(row);
  // An entry may exist for the height alone, so finding one is not enough.
  return r != m_rows.end() && r->second.format != 0;
}

bool Sheet::ColumnHasFormat(int col) const
{
  auto c = m_cols.find(col);
  return c != m_cols.end() && c->second.format != 0;
}

WksFormat Sheet::RowFormat(int row) const { return RowHasFormat(row) ? m_formats[m_rows.at(row).format] : DefaultFormat(); }
WksFormat Sheet::ColumnFormat(int col) const { return ColumnHasFormat(col) ? m_formats[m_cols.at(col).format] : DefaultFormat(); }

// Null removes the row's format. Cells with a format of their own keep showing that one.
bool Sheet::SetRowFormat(int row, const WksFormat* format)
{
  if (row < 0 || row > kMaxRow || (InAction() && !RecordRows(row, row)))
    return false;
  SetLine(m_rows, row, [&](auto& p) { p.format = format ? Intern(*format) : 0; });
  Touched();
  return true;
}

// Null removes the column's format. A cell's own format or its row's still goes before it.
bool Sheet::SetColumnFormat(int col, const WksFormat* format)
{
  if (col < 0 || col > kMaxCol || (InAction() && !RecordColumns(col, col)))
    return false;
  SetLine(m_cols, col, [&](auto& p) { p.format = format ? Intern(*format) : 0; });
  Touched();
  return true;
}

void Sheet::SetDefaultFormat(const WksFormat& format)
{
  if (InAction() && !RecordDefaults())
    return;
  // Cells without a nearer format follow at once, because they store no index.
  m_defaultFormat = Intern(format);
  Touched();
}

// --- sizes ----------------------------------------------------------------

int Sheet::ColumnWidth(int col) const
{
  auto c = m_cols.find(col);
  // A stored 0 is a real width; only a negative one falls back to the default.
  return c != m_cols.end() && c->second.size >= 0 ? c->second.size : m_defaultWidth;
}

int Sheet::RowHeight(int row) const
{
  if (m_rows.empty())
    return m_defaultHeight;
  auto r = m_rows.find(row);
  return r != m_rows.end() && r->second.size >= 0 ? r->second.size : m_defaultHeight;
}

bool Sheet::ColumnHasWidth(int col) const
{
  auto c = m_cols.find(col);
  return c != m_cols.end() && c->second.size >= 0;
}

bool Sheet::RowHasHeight(int row) const
{
  auto r = m_rows.find(row);
  return r != m_rows.end() && r->second.size >= 0;
}

constexpr int kMaxSize = 1440 * 100;  // 100 inches: 512 characters of any dialog font

// A negative width gives the column back to the default and is stored as -1, whatever its value;
// one above kMaxSize is refused.
bool Sheet::SetColumnWidth(int col, int twips)
{
  if (col < 0 || col > kMaxCol || twips > kMaxSize || (InAction() && !RecordColumns(col, col)))
    return false;
  SetLine(m_cols, col, [&](auto& p) { p.size = twips < 0 ? -1 : twips; });
  Touched();
  return true;
}

// The same rules as for a column's width: negative means the default height again.
bool Sheet::SetRowHeight(int row, int twips)
{
  if (row < 0 || row > kMaxRow || twips > kMaxSize || (InAction() && !RecordRows(row, row)))
    return false;
  SetLine(m_rows, row, [&](auto& p) { p.size = twips < 0 ? -1 : twips; });
  Touched();
  return true;
}

bool Sheet::SetDefaultColumnWidth(int twips)
{
  // Unlike a single column's width, the default may not be negative, since there is nothing to
  // fall back on.
  if (twips < 0 || twips > kMaxSize || (InAction() && !RecordDefaults()))
    return false;
  m_defaultWidth = twips;
  Touched();
  return true;
}

bool Sheet::SetDefaultRowHeight(int twips)
{
  if (twips < 0 || twips > kMaxSize || (InAction() && !RecordDefaults()))
    return false;
  m_defaultHeight = twips;
  Touched();
  return true;
}

// --- extents --------------------------------------------------------------

bool Sheet::ColumnExtent(int col, int* firstRow, int* lastRow) const
{
  // Gives the first and last occupied rows, cells with only a format included. The outputs are
  // written only when the result is true.
  const Column* c = ColumnAt(col);
  if (!c || c->blocks.empty())
    return false;
  int first = -1, last = -1;
  // Searches from the top until the first hit, so a column filled from its start costs almost
  // nothing.
  for (size_t bi = 0; bi < c->blocks.size() && first < 0; ++bi)
    if (const Block* b = c->blocks[bi].get())
      for (int i = 0; i < kBlockRows; ++i)
        if (b->Occupied(i)) {
          first = static_cast<int>(bi << kBlockShift) + i;
          break;
        }
  // The index is unsigned: the test comes before the decrement, so that block 0 is still visited
  // and the loop then ends.
  for (size_t bi = c->blocks.size(); bi-- > 0 && last < 0;)
    if (const Block* b = c->blocks[bi].get())
      for (int i = kBlockRows - 1; i >= 0; --i)
        if (b->Occupied(i)) {
          last = static_cast<int>(bi << kBlockShift) + i;
          break;
        }
  if (first < 0)
    return false;
  *firstRow = first;
  *lastRow = last;
  return true;
}

bool Sheet::UsedRange(int* firstRow, int* firstCol, int* lastRow, int* lastCol) const
{
  // Starts past the last row, so that the first column found lowers it.
  int r0 = kMaxRow + 1, c0 = -1, r1 = -1, c1 = -1;
  for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
    int a, b;
    if (!ColumnExtent(c, &a, &b))
      continue;
    if (c0 < 0)
      c0 = c;
    c1 = c;
    r0 = std::min(r0, a);
    r1 = std::max(r1, b);
  }
  // An empty sheet gives 0, 0, -1, -1, so a loop from first to last runs zero times.
  if (c0 < 0) {
    *firstRow = *firstCol = 0;
    *lastRow = *lastCol = -1;
    return false;
  }
  *firstRow = r0;
  *firstCol = c0;
  *lastRow = r1;
  *lastCol = c1;
  return true;
}

// --- structure ------------------------------------------------------------

static bool ValidBlock(int r0, int c0, int r1, int c1)
{
  // All four limits are inclusive, so a single cell has r0 equal to r1 and c0 equal to c1.
  return r0 >= 0 && c0 >= 0 && r1 >= r0 && c1 >= c0 && r1 <= kMaxRow && c1 <= kMaxCol;
}

bool Sheet::InsertCellsDown(int r0, int c0, int r1, int c1)
{
  if (!ValidBlock(r0, c0, r1, c1))
    return false;
  // The first pass only looks, so that a refusal leaves every column as it was.
  int n = r1 - r0 + 1, last = -1;
  for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c) {
    int a, b;
    if (ColumnExtent(c, &a, &b) && b >= r0) {
      // With n = 3, a last cell in row kMaxRow - 2 would land one row past the end, so the call is
      // refused.
      if (b + n > kMaxRow)
        return false;
      last = std::max(last, b);
    }
  }
  // Covers the old places and the new ones: with rows 2 to 3 inserted and the last cell in row 10,
  // it reaches to row 12.
  if (InAction() && last >= 0 && !RecordCells(r0, c0, last + n, c1))
    return false;
  for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c)
    Place(c, Extract(c, r0, kMaxRow), n);
  Touched();
  return true;
}

bool Sheet::DeleteCellsUp(int r0, int c0, int r1, int c1)
{
  if (!ValidBlock(r0, c0, r1, c1))
    return false;
  int ur0, uc0, ur1, uc1;
  // Nothing at or below the block: a success without any change.
  if (!UsedRange(&ur0, &uc0, &ur1, &uc1) || ur1 < r0)
    return true;
  // Reaches to the last used row, since the cells below the block move as well.
  if (InAction() && !RecordCells(r0, c0, ur1, c1))
    return false;
  int n = r1 - r0 + 1;
  for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c) {
    // The deleted cells' texts belong to the entries now and have to be freed here.
    for (const Entry& e : Extract(c, r0, r1))
      if (e.type == WKS_TEXT)
        FreeText(e.bits);
    // With rows 2 to 4 deleted n is 3, and row 5 moves to row 2. The gap was emptied just before.
    Place(c, Extract(c, r1 + 1, kMaxRow), -n);
  }
  Touched();
  return true;
}

bool Sheet::InsertCellsRight(int r0, int c0, int r1, int c1)
{
  if (!ValidBlock(r0, c0, r1, c1))
    return false;
  int n = c1 - c0 + 1;
  int last = UsedColumnCount() - 1;
  // Looks only at the columns that would pass kMaxCol when moved n to the right, and there only at
  // the block's rows.
  for (int c = last; c > kMaxCol - n && c >= c0; --c) {
    int a, b;
    if (ColumnExtent(c, &a, &b) && a <= r1 && b >= r0)
      return false;  // cells would be pushed off the sheet
  }
  if (last < c0) {
    Touched();
    return true;
  }
  if (InAction() && !RecordCells(r0, c0, r1, std::min(kMaxCol, last + n)))
    return false;
  // From right to left, so that a column's new place has already been emptied when its cells
  // arrive.
  for (int c = last; c >= c0; --c)
    Place(c + n, Extract(c, r0, r1), 0);
  Touched();
  return true;
}

bool Sheet::DeleteCellsLeft(int r0, int c0, int r1, int c1)
{
  if (!ValidBlock(r0, c0, r1, c1))
    return false;
  int last = UsedColumnCount() - 1;
  if (last < c0)
    return true;
  if (InAction() && !RecordCells(r0, c0, r1, last))
    return false;
  int n = c1 - c0 + 1;
  // The deleted columns are emptied first; the ones that follow move into their places.
  for (int c = c0; c <= c1 && c <= last; ++c)
    for (const Entry& e : Extract(c, r0, r1))
      if (e.type == WKS_TEXT)
        FreeText(e.bits);
  // From left to right, the opposite of inserting: each target has been emptied by then.
  for (int c = c1 + 1; c <= last; ++c)
    Place(c - n, Extract(c, r0, r1), 0);
  Touched();
  return true;
}

// Removes values and the cells' own formats; formats of rows and columns stay.
bool Sheet::ClearCells(int r0, int c0, int r1, int c1)
{
  if (!ValidBlock(r0, c0, r1, c1))
    return false;
  if (InAction() && !RecordCells(r0, c0, r1, c1))
    return false;
  for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c)
    for (const Entry& e : Extract(c, r0, r1))
      if (e.type == WKS_TEXT)
        FreeText(e.bits);
  Touched();
  return true;
}

// Moves the formats and sizes of the lines from `first` on by `delta` and drops those that leave
// the sheet.
template <class Map>
static void ShiftLines(Map& lines, int first, int delta, int maxIndex)
{
  // Moved entries wait here until the loop ends; put back at once, they could meet entries still
  // to be moved, or be moved twice.
  Map moved;
  for (auto it = lines.begin(); it != lines.end();) {
    if (it->first >= first) {
      long long to = static_cast<long long>(it->first) + delta;
      if (to >= first + std::min(delta, 0) && to >= 0 && to <= maxIndex)
        moved.emplace(static_cast<int>(to), it->second);
      it = lines.erase(it);
    } else {
      ++it;
    }
  }
  // An entry already at a key would win over the moved one, so the deleting callers clear the
  // freed range first.
  lines.merge(moved);
}

bool Sheet::InsertRows(int firstRow, int count)
{
  if (firstRow < 0 || firstRow > kMaxRow || count < 1 || count > kMaxRow + 1)
    return false;
  int ur0, uc0, ur1, uc1;
  bool used = UsedRange(&ur0, &uc0, &ur1, &uc1) && ur1 >= firstRow;
  // Added in a wider type because count may be as large as the whole sheet.
  if (used && static_cast<long long>(ur1) + count > kMaxRow)
    return false;
  // All row entries from firstRow on are recorded, since all of them shift, not just those of the
  // used rows.
  if (InAction() && ((used && !RecordCells(firstRow, 0, ur1 + count, uc1)) || !RecordRows(firstRow, kMaxRow)))
    return false;
  if (used)
    for (int c = 0; c < UsedColumnCount(); ++c)
      Place(c, Extract(c, firstRow, kMaxRow), count);
  // Done even when no cell moves, because rows without cells may have a height or a format.
  ShiftLines(m_rows, firstRow, count, kMaxRow);
  Touched();
  return true;
}

bool Sheet::DeleteRows(int firstRow, int count)
{
  if (firstRow < 0 || firstRow > kMaxRow || count < 1)
    return false;
  // Cut to what is left of the sheet, which also keeps firstRow + count from overflowing below.
  count = std::min(count, kMaxRow + 1 - firstRow);
  int ur0, uc0, ur1, uc1;
  bool used = UsedRange(&ur0, &uc0, &ur1, &uc1) && ur1 >= firstRow;
  if (InAction() && ((used && !RecordCells(firstRow, 0, ur1, uc1)) || !RecordRows(firstRow, kMaxRow)))
    return false;
  if (used)
    for (int c = 0; c < UsedColumnCount(); ++c) {
      for (const Entry& e : Extract(c, firstRow, firstRow + count - 1))
        if (e.type == WKS_TEXT)
          FreeText(e.bits);
      // Each column closes its own gap: the rows below the deleted ones go up by count.
      Place(c, Extract(c, firstRow + count, kMaxRow), -count);
    }
  // The deleted rows' entries go before the shift, as the rows below take their numbers: with rows
  // 3 and 4 deleted, row 5 becomes 3.
  for (auto it = m_rows.lower_bound(firstRow); it != m_rows.end() && it->first < firstRow + count;)
    it = m_rows.erase(it);
  ShiftLines(m_rows, firstRow + count, -count, kMaxRow);
  Touched();
  return true;
}

bool Sheet::InsertColumns(int firstCol, int count)
{
  Changed();
  if (firstCol < 0 || firstCol > kMaxCol || count < 1 || count > kMaxCol + 1)
    return false;
  int used = UsedColumnCount();
  // With 5 columns used and 2 inserted, the last one goes from index 4 to 6, which must still be
  // on the sheet.
  if (used > firstCol && used - 1 + count > kMaxCol)
    return false;
  int ur0, uc0, ur1, uc1;
  bool any = UsedRange(&ur0, &uc0, &ur1, &uc1);
  if (InAction() && ((any && used > firstCol && !RecordCells(0, firstCol, ur1, used - 1 + count)) ||
                     !RecordColumns(firstCol, kMaxCol)))
    return false;
  // Whole columns shift in the list and no cell is touched. Past the last used column there is
  // nothing to move.
  if (used > firstCol) {
    // A Column can be moved but not copied, so the new empty ones are made here and moved in.
    std::vector<Column> fresh(count);
    m_columns.insert(m_columns.begin() + firstCol, std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
  }
  ShiftLines(m_cols, firstCol, count, kMaxCol);
  Touched();
  return true;
}

bool Sheet::DeleteColumns(int firstCol, int count)
{
  Changed();
  if (firstCol < 0 || firstCol > kMaxCol || count < 1)
    return false;
  count = std::min(count, kMaxCol + 1 - firstCol);
  int used = UsedColumnCount();
  int ur0, uc0, ur1, uc1;
  bool any = UsedRange(&ur0, &uc0, &ur1, &uc1);
  if (InAction() && ((any && used > firstCol && !RecordCells(0, firstCol, ur1, used - 1)) ||
                     !RecordColumns(firstCol, kMaxCol)))
    return false;
  if (used > firstCol) {
    int end = std::min(used, firstCol + count);
    // Emptied through Extract, because erasing the columns alone would leave their texts in the
    // table.
    for (int c = firstCol; c < end; ++c)
      for (const Entry& e : Extract(c, 0, kMaxRow))
        if (e.type == WKS_TEXT)
          FreeText(e.bits);
    // Extract may have trimmed columns from the right end, so the limit is taken again before the
    // erase.
    end = std::min(static_cast<int>(m_columns.size()), end);
    if (firstCol < end)
      m_columns.erase(m_columns.begin() + firstCol, m_columns.begin() + end);
    TrimColumns();
  }
  for (auto it = m_cols.lower_bound(firstCol); it != m_cols.end() && it->first < firstCol + count;)
    it = m_cols.erase(it);
  ShiftLines(m_cols, firstCol + count, -count, kMaxCol);
  Touched();
  return true;
}

// Exchanges the contents without copying; `from` is left with the old ones. The history goes, as
// its records describe the old contents.
void Sheet::TakeContents(Sheet& from)
{
  Changed();
  m_undo.clear();
  m_redo.clear();
  // The columns, texts and formats have to be swapped together, because cells refer to both tables
  // by index.
  std::swap(m_columns, from.m_columns);
  m_texts.swap(from.m_texts);
  std::swap(m_freeTexts, from.m_freeTexts);
  std::swap(m_formats, from.m_formats);
  std::swap(m_formatIndex, from.m_formatIndex);
  std::swap(m_defaultFormat, from.m_defaultFormat);
  std::swap(m_lastInterned, from.m_lastInterned);
  std::swap(m_rows, from.m_rows);
  std::swap(m_cols, from.m_cols);
  std::swap(m_defaultWidth, from.m_defaultWidth);
  std::swap(m_defaultHeight, from.m_defaultHeight);
  Touched();
}

void Sheet::Clear()
{
  // Inside an action the whole sheet is recorded first, so that it can be undone; outside one the
  // history is dropped with the contents.
  Changed();
  if (InAction()) {
    int r0, c0, r1, c1;
    if (UsedRange(&r0, &c0, &r1, &c1) && !RecordCells(r0, c0, r1, c1))
      return;
    if (!RecordRows(0, kMaxRow) || !RecordColumns(0, kMaxCol) || !RecordDefaults())
      return;
  } else {
    m_undo.clear();
    m_redo.clear();
  }
  m_columns.clear();
  m_rows.clear();
  m_cols.clear();
  m_texts.clear();  // an open action's record holds copies of the texts
  m_freeTexts.clear();
  // The format table itself is kept, since records of the open action and of earlier ones refer to
  // its indexes.
  m_defaultFormat = Intern(WksDefaultFormatRecord());
  m_defaultWidth = kDefaultColumnWidth;
  m_defaultHeight = kDefaultRowHeight;
  Touched();
}

// Sorts the block's rows by the key columns, given as sheet columns within c0 to c1, the first key
// weighing most. Only the cells of the block move; row heights and row formats stay with their row
// numbers.
bool Sheet::SortRows(int r0, int c0, int r1, int c1, const std::vector<int>& keys, const std::vector<bool>& descending)
{
  if (!ValidBlock(r0, c0, r1, c1) || keys.empty() || keys.size() != descending.size())
    return false;
  for (int k : keys)
    if (k < c0 || k > c1)
      return false;
  if (InAction() && !RecordCells(r0, c0, r1, c1))
    return false;
  int n = r1 - r0 + 1;
  // After the sort, order[i] is the old row whose cells go to row r0 + i.
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i)
    order[i] = r0 + i;
  // Cache the keys column by column: a number, a text or nothing.
  struct Key {
    uint8_t type;
    double number;
    const std::string* text;
  };
  std::vector<std::vector<Key>> cache(keys.size(), std::vector<Key>(n, Key{WKS_EMPTY, 0, nullptr}));
  for (size_t k = 0; k < keys.size(); ++k)
    for (int i = 0; i < n; ++i) {
      int t = GetType(r0 + i, keys[k]);
      cache[k][i].type = static_cast<uint8_t>(t);
      if (t == WKS_NUMBER)
        cache[k][i].number = GetNumber(r0 + i, keys[k]);
      else if (t == WKS_TEXT)
        cache[k][i].text = &GetText(r0 + i, keys[k]);
    }
  // Says whether row a goes before row b. The values 2, "a", nothing and 1 come out as 1, 2, "a",
  // nothing; descending as "a", 2, 1, nothing.
  auto compare = [&](int a, int b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const Key& x = cache[k][a - r0];
      const Key& y = cache[k][b - r0];
      if (x.type != y.type) {
        if (x.type == WKS_EMPTY || y.type == WKS_EMPTY)
          return y.type == WKS_EMPTY;  // empty cells last either way
        bool less = x.type < y.type;    // numbers before texts
        return descending[k] ? !less : less;
      }
      int c = 0;
      if (x.type == WKS_NUMBER)
        c = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
      else if (x.type == WKS_TEXT) {
        // Case is ignored first; the exact comparison then gives texts that differ only in case a
        // fixed order.
        c = strcasecmp(x.text->c_str(), y.text->c_str());
        if (c == 0)
          c = x.text->compare(*y.text);
      }
      if (c != 0)
        return descending[k] ? c > 0 : c < 0;
    }
    return false;
  };
  // Rows equal in all keys keep their order, so sorting by one column after another works.
  std::stable_sort(order.begin(), order.end(), compare);
  MoveRows(r0, c0, r1, c1, order);
  Touched();
  return true;
}

// Puts row order[i] into row r0 + i for columns c0 to c1. The order must be a permutation of the
// block's rows: text indexes move with their cells, and a row used twice would give two cells the
// same text.
void Sheet::MoveRows(int r0, int c0, int r1, int c1, const std::vector<int>& order)
{
  Changed();
  const int n = r1 - r0 + 1;
  // Columns past the last used one hold nothing to move.
  const int lastCol = std::min(c1, UsedColumnCount() - 1);
  if (lastCol < c0) {
    TrimColumns();
    return;
  }
  // The block's cells are read a few columns at a time into one array, the
  // cells of a row side by side, and written back in the sorted order: each
  // row's move then reads one stretch of memory for all those columns.
  // Large blocks split both passes by rows over a few threads, the writing
  // pass at block boundaries so that each block has one writer; each cell
  // ends the same whichever thread moved it.
  struct Cell {
    uint64_t bits;
    uint32_t format;
    uint8_t type;
  };
  // The cache-line layout and the aligned start of the array both count on this size.
  static_assert(sizeof(Cell) == 16);
  constexpr int kGroup = 4;  // 4 cells of 16 bytes: one cache line a row
  // The first group is the widest, so its width is enough room for the later ones.
  const int width0 = std::min(kGroup, lastCol - c0 + 1);
  // every cell of the room is written by the reading pass before it is read
  std::unique_ptr<Cell[]> room(new Cell[static_cast<size_t>(n) * static_cast<size_t>(width0) + 4]);
  // the rows start on cache-line boundaries
  Cell* const cells = room.get() + ((64 - reinterpret_cast<uintptr_t>(room.get()) % 64) % 64) / sizeof(Cell);

  // The system may answer 0 when it does not know, hence the least value of 1.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Below 100000 rows the work stays on the calling thread; above, at most four threads share it.
  const int threads = n < 100000 ? 1 : std::min(4, cores);
  // offsets 0 = b[0] <= b[1] <= ... <= b[threads] = n, inner ones where a
  // block of the store starts
  std::vector<int> bounds(static_cast<size_t>(threads) + 1, n);
  bounds[0] = 0;
  for (int t = 1; t < threads; ++t) {
    // The absolute row is rounded down to a block start and turned back into an offset. If a block
    // had 1024 rows, then r0 = 100, n = 200000, 4 threads and t = 1 give row 50100, rounded 49152,
    // offset 49052. The clamp keeps the bounds rising; a share may then be empty.
    const int64_t at = static_cast<int64_t>(n) * t / threads + r0;
    bounds[static_cast<size_t>(t)] =
        std::clamp(static_cast<int>((at & ~static_cast<int64_t>(kBlockRows - 1)) - r0), bounds[static_cast<size_t>(t) - 1], n);
  }
  // Runs the work on each share of the rows and returns only when all are done, which is what lets
  // the writing pass start after the reading pass.
  auto split = [&](const auto& work) {
    if (threads <= 1) {
      work(0, n);
      return;
    }
    std::mutex failing;
    std::exception_ptr failure;  // the first thread's failure, raised here
    auto run = [&](int t) {
      // An exception that left a thread's function would end the program, so it is caught and
      // carried over to the caller.
      try {
        work(bounds[static_cast<size_t>(t)], bounds[static_cast<size_t>(t) + 1]);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failing);
        if (!failure)
          failure = std::current_exception();
      }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
      helpers.emplace_back(run, t);
    // The calling thread does the first share itself instead of waiting.
    run(0);
    for (std::thread& t : helpers)
      t.join();
    if (failure)
      std::rethrow_exception(failure);
  };

  for (int g0 = c0; g0 <= lastCol; g0 += kGroup) {
    const int width = std::min(kGroup, lastCol - g0 + 1);
    // rows lo..hi-1 of the block into the room, a block's stretch of rows at
    // a time: one look for each column's block, then each row's cells side
    // by side
    split([&](int lo, int hi) {
      for (int i = lo; i < hi;) {
        const int row = r0 + i, k0 = row & (kBlockRows - 1);
        // Up to the end of the share or of the block, whichever comes first.
        const int span = std::min(hi - i, kBlockRows - k0);
        const Block* from[kGroup];
        for (int g = 0; g < width; ++g)
          from[g] = BlockAt(&m_columns[g0 + g], row);
        Cell* into = cells + static_cast<size_t>(i) * static_cast<size_t>(width);
        for (int j = 0; j < span; ++j)
          for (int g = 0; g < width; ++g, ++into) {
            const Block* b = from[g];
            // A missing block reads as empty cells; these must be stored too, because the array
            // still holds the previous group's.
            into->type = b ? b->type[k0 + j] : static_cast<uint8_t>(WKS_EMPTY);
            into->bits = b ? b->bits[k0 + j] : 0;
            into->format = b && b->format ? b->format[k0 + j] : 0u;
          }
        i += span;
      }
    });
    // the writers make blocks only in their own slots
    for (int g = 0; g < width; ++g) {
      Column& col = m_columns[g0 + g];
      // Sized before the threads start: EnsureBlock then only fills a slot and does not resize a
      // list that other writers are using.
      const size_t needed = (static_cast<size_t>(r1) >> kBlockShift) + 1;
      if (col.blocks.size() < needed)
        col.blocks.resize(needed);
    }
    // rows lo..hi-1 of the block from the room in the sorted order
    split([&](int lo, int hi) {
      Block* into[kGroup] = {};  // each column's block of the row being written, when it has one
      for (int i = lo; i < hi; ++i) {
        const int row = r0 + i, k = row & (kBlockRows - 1);
        // The blocks are looked up at the start of the share and at each block boundary; in
        // between they stay the same.
        if (i == lo || k == 0)
          for (int g = 0; g < width; ++g)
            into[g] = BlockAt(&m_columns[g0 + g], row);
        // the rows a few moves ahead are asked for now, so that their reads
        // overlap instead of waiting one after another
        constexpr int kAhead = 16;
        if (i + kAhead < hi)
          __builtin_prefetch(cells + static_cast<size_t>(order[i + kAhead] - r0) * static_cast<size_t>(width));
        const Cell* from = cells + static_cast<size_t>(order[i] - r0) * static_cast<size_t>(width);
        for (int g = 0; g < width; ++g) {
          const Cell& cell = from[g];
          bool occupied = cell.type != WKS_EMPTY || cell.format != 0;
          // A block is made only when an occupied cell arrives, so empty stretches take no memory.
          if (occupied && !into[g])
            into[g] = &EnsureBlock(m_columns[g0 + g], row);
          Block* b = into[g];
          if (!b)
            continue;
          bool was = b->Occupied(k);
          // The old cell is overwritten without freeing its text: the array holds its index, and
          // the cell turns up in another row.
          b->type[k] = cell.type;
          b->bits[k] = cell.bits;
          if (cell.format && !b->format) {
            b->format = std::make_unique<uint32_t[]>(kBlockRows);
            std::memset(b->format.get(), 0, sizeof(uint32_t) * kBlockRows);
          }
          if (b->format)
            b->format[k] = cell.format;
          // A plain counter will do, because the shares end at block boundaries and each block has
          // one writer.
          b->count += static_cast<int>(b->Occupied(k)) - static_cast<int>(was);
        }
      }
    });
    // Blocks that lost all their cells go, and so do the unused slots added above. This waits
    // until the threads are done.
    for (int g = 0; g < width; ++g) {
      Column& col = m_columns[g0 + g];
      for (size_t bi = static_cast<size_t>(r0) >> kBlockShift; bi < col.blocks.size(); ++bi)
        if (col.blocks[bi] && col.blocks[bi]->count == 0)
          col.blocks[bi].reset();
      while (!col.blocks.empty() && !col.blocks.back())
        col.blocks.pop_back();
    }
  }
  TrimColumns();
}

// Rearranges rows by an order the caller gives: with r0 = 5, the order 7, 5, 6 puts old row 7 into
// row 5.
bool Sheet::PermuteRows(int r0, int c0, int r1, int c1, const std::vector<int>& order)
{
  int n = r1 - r0 + 1;
  if (!ValidBlock(r0, c0, r1, c1) || static_cast<int>(order.size()) != n)
    return false;
  // Marks the rows met so far. With the length checked, no repeats and no row outside, each row
  // occurs exactly once, as MoveRows requires.
  std::vector<char> seen(n, 0);
  for (int row : order) {
    if (row < r0 || row > r1 || seen[row - r0])
      return false;  // not a permutation of the block's rows
    seen[row - r0] = 1;
  }
  // Keeps only the order for undo, not the cells.
  if (InAction() && !RecordPermutation(r0, c0, r1, c1, order))
    return false;
  MoveRows(r0, c0, r1, c1, order);
  Touched();
  return true;
}

// --- undo -----------------------------------------------------------------

void Sheet::SetModified(bool modified)
{
  // The callback hears only real changes of the flag, so Touched may call this after each edit.
  if (m_modified == modified)
    return;
  m_modified = modified;
  if (onModifiedChanged)
    onModifiedChanged(modified);
}

// Actions nest: only the outermost call opens a record and gives the name, cut to 39 bytes.
bool Sheet::BeginAction(const std::string& name)
{
  if (m_actionDepth++ == 0) {
    m_open = Action{};
    m_open.name = name.substr(0, 39);
    m_recording = true;
    m_cancelled = false;
  }
  return true;
}

bool Sheet::EndAction(bool success)
{
  if (m_actionDepth == 0)
    return false;
  // Inner ends only count down; their success value is not used, and the outermost call decides
  // for all.
  if (--m_actionDepth > 0)
    return true;
  Action done = std::move(m_open);
  m_open = Action{};
  if (!m_recording)
    return true;  // went on without undo: nothing to keep or roll back
  // Latest change first, since each record fits the state just after its own change.
  if (!success) {
    // a failed operation leaves the sheet as it was
    for (auto it = done.changes.rbegin(); it != done.changes.rend(); ++it)
      Swap(**it, true);
    if (!done.changes.empty() && onChanged)
      onChanged();
    return true;
  }
  // An action that recorded nothing leaves no undo step and keeps the redo steps.
  if (!done.changes.empty()) {
    m_undo.push_back(std::move(done));
    m_redo.clear();
  }
  return true;
}

std::string Sheet::UndoName() const { return m_undo.empty() ? std::string() : m_undo.back().name; }
std::string Sheet::RedoName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }

// Refused while an action is open. The swap leaves the newer state in the same records, so the
// action can go over to the redo stack as it is.
bool Sheet::Undo()
{
  if (m_undo.empty() || InAction())
    return false;
  Action a = std::move(m_undo.back());
  m_undo.pop_back();
  for (auto it = a.changes.rbegin(); it != a.changes.rend(); ++it)
    Swap(**it, true);
  m_redo.push_back(std::move(a));
  SetModified(true);
  if (onChanged)
    onChanged();
  return true;
}

// The reverse of Undo: the changes run in the order in which they were made.
bool Sheet::Redo()
{
  if (m_redo.empty() || InAction())
    return false;
  Action a = std::move(m_redo.back());
  m_redo.pop_back();
  for (auto& c : a.changes)
    Swap(*c, false);
  m_undo.push_back(std::move(a));
  SetModified(true);
  if (onChanged)
    onChanged();
  return true;
}

// Counts both stacks; an action still open is not included.
int64_t Sheet::UndoBytes() const
{
  int64_t total = 0;
  for (const auto* stack : {&m_undo, &m_redo})
    for (const Action& a : *stack)
      for (const auto& c : a.changes)
        total += c->Bytes();
  return total;
}

// Tells whether the open action can already restore this cell, so that a second record is not
// needed.
bool Sheet::CoveredByAction(int row, int col) const
{
  if (!m_recording)
    return true;  // nothing is kept: no record needed
  if (!m_open.changes.empty() && m_open.changes.back()->kind == Change::List) {
    // The list is not empty: RecordCells adds a cell right after making it.
    const CellRec& last = m_open.changes.back()->list.back();
    if (last.row == row && last.col == col)
      return true;  // the value and then the format of one cell: one record
  }
  // Looks at the last 16 changes only, to keep single writes quick. A miss costs one more record,
  // and undo still ends at the oldest state because it runs backward.
  int seen = 0;
  for (auto it = m_open.changes.rbegin(); it != m_open.changes.rend() && seen < 16; ++it, ++seen) {
    const Change& c = **it;
    if (c.kind == Change::Cells && row >= c.firstRow && row <= c.lastRow && col >= c.firstCol && col <= c.lastCol)
      return true;
  }
  return false;
}

// An upper estimate: blocks cut by r0 or r1 count in full. The texts' own sizes are not included.
int64_t Sheet::CellBytes(int r0, int c0, int r1, int c1) const
{
  int64_t cells = 0;
  for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c) {
    const Column* col = ColumnAt(c);
    size_t b0 = static_cast<size_t>(r0) >> kBlockShift;
    size_t b1 = std::min(col->blocks.size(), (static_cast<size_t>(r1) >> kBlockShift) + 1);
    for (size_t bi = b0; bi < b1; ++bi)
      if (col->blocks[bi])
        cells += col->blocks[bi]->count;
  }
  return cells * static_cast<int64_t>(sizeof(CellRec));
}

constexpr int64_t kAskAbove = 1 << 20;  // undo data above this is negotiated with the host

bool Sheet::Record(std::unique_ptr<Change> change, int64_t bytes)
{
  // Without recording the change is dropped and the operation goes on.
  if (!m_recording)
    return true;
  m_open.changes.push_back(std::move(change));
  return true;
}

// Asks before a large snapshot; false cancels the operation.
#define WKS_ASK(bytes)                                          \
  do {                                                          \
    if (!m_recording)                                           \
      return true;                                              \
    if ((bytes) > kAskAbove && undoMemoryQuestion) {            \
      int answer = undoMemoryQuestion(bytes);                   \
      if (answer == 3) {                                        \
        m_cancelled = true;                                     \
        return false;                                           \
      }                                                         \
      if (answer != 1) {                                        \
        m_recording = false;                                    \
        m_open.changes.clear();                                 \
        m_undo.clear();                                         \
        m_redo.clear();                                         \
        return true;                                            \
      }                                                         \
    }                                                           \
  } while (0)

// Keeps a copy of the cells before they change. True means go ahead, with or without a record;
// false means the host cancelled.
bool Sheet::RecordCells(int r0, int c0, int r1, int c1)
{
  r1 = std::min(r1, kMaxRow);
  c1 = std::min(c1, kMaxCol);
  // A single cell joins the list at the end of the action, so that a run of single writes makes
  // one change and asks no question.
  if (r0 == r1 && c0 == c1) {
    if (!m_recording)
      return true;
    if (m_open.changes.empty() || m_open.changes.back()->kind != Change::List) {
      auto list = std::make_unique<Change>();
      list->kind = Change::List;
      m_open.changes.push_back(std::move(list));
    }
    Change& list = *m_open.changes.back();
    // The snapshot's text goes into the list's own texts.
    list.list.push_back(Snap(r0, c0, list.texts));
    return true;
  }
  int64_t bytes = CellBytes(r0, c0, r1, c1);
  // May leave the method here. Above the limit the host's answer decides: 1 keeps the record, 3
  // cancels with false, any other drops the whole history and goes on unrecorded with true.
  WKS_ASK(bytes);
  auto ch = std::make_unique<Change>(Change::Cells, r0, c0, r1, c1);
  // Every place of the block's rows in the blocks its used columns hold:
  // the column, the block, the block's first row and the place in it.
  const auto eachPlace = [&](auto&& visit) {
    for (int c = c0; c <= c1 && c < UsedColumnCount(); ++c) {
      const Column* col = ColumnAt(c);
      size_t b0 = static_cast<size_t>(r0) >> kBlockShift;
      size_t b1 = std::min(col->blocks.size(), (static_cast<size_t>(r1) >> kBlockShift) + 1);
      for (size_t bi = b0; bi < b1; ++bi) {
        const Block* b = col->blocks[bi].get();
        if (!b)
          continue;
        int base = static_cast<int>(bi << kBlockShift);
        int i0 = std::max(0, r0 - base), i1 = std::min(kBlockRows - 1, r1 - base);
        for (int i = i0; i <= i1; ++i) visit(c, b, base, i);
      }
    }
  };
  // The record's room at once: a large block grows it by millions of cells.
  size_t cells = 0, texts = 0;
  // The first pass counts, the second copies.
  eachPlace([&](int, const Block* b, int, int i) {
    cells += b->Occupied(i) ? 1 : 0;
    texts += b->type[i] == WKS_TEXT ? 1 : 0;
  });
  ch->cells.reserve(cells);
  ch->texts.reserve(texts);
  eachPlace([&](int c, const Block* b, int base, int i) {
    if (!b->Occupied(i))
      return;
    CellRec rec{base + i, c, b->format ? b->format[i] : 0u, b->type[i], b->bits[i]};
    if (rec.type == WKS_TEXT) {
      ch->texts.push_back(m_texts[static_cast<uint32_t>(b->bits[i])]);
      // From here on the bits index the record's texts, not the sheet's.
      rec.bits = ch->texts.size() - 1;
    }
    ch->cells.push_back(rec);
  });
  return Record(std::move(ch), bytes);
}

namespace {

// The order that puts rows moved by `order` back (both within r0 ...).
std::vector<int> InverseOrder(const std::vector<int>& order, int r0)
{
  std::vector<int> inverse(order.size());
  // With r0 = 5, the order 7, 5, 6 gives 6, 7, 5: old row 5 went to row 6, so row 5 is filled from
  // row 6 again.
  for (size_t i = 0; i < order.size(); ++i) inverse[static_cast<size_t>(order[i] - r0)] = r0 + static_cast<int>(i);
  return inverse;
}

}  // namespace

bool Sheet::RecordPermutation(int r0, int c0, int r1, int c1, const std::vector<int>& order)
{
  // The rows' cells stay the same cells in other rows: the record keeps
  // only the way back, whatever the block holds.
  const int64_t bytes = static_cast<int64_t>(order.size() * sizeof(int));
  // At 4 bytes a row the question comes up only above 262144 rows.
  WKS_ASK(bytes);
  auto ch = std::make_unique<Change>(Change::Permute, r0, c0, r1, c1);
  ch->order = InverseOrder(order, r0);
  return Record(std::move(ch), bytes);
}

// Saves the entries that exist between the two rows; on undo, rows without a saved entry lose what
// they got since.
bool Sheet::RecordRows(int r0, int r1)
{
  // The size is estimated from all row entries, not only those in the range.
  WKS_ASK(static_cast<int64_t>(m_rows.size()) * 16);
  auto ch = std::make_unique<Change>();
  ch->kind = Change::Rows;
  ch->firstRow = r0;
  ch->lastRow = r1;
  for (auto it = m_rows.lower_bound(r0); it != m_rows.end() && it->first <= r1; ++it)
    ch->lines.emplace_back(*it);
  return Record(std::move(ch), 0);
}

// Works like RecordRows but does not ask.
bool Sheet::RecordColumns(int c0, int c1)
{
  auto ch = std::make_unique<Change>();
  ch->kind = Change::Cols;
  ch->firstCol = c0;
  ch->lastCol = c1;
  for (auto it = m_cols.lower_bound(c0); it != m_cols.end() && it->first <= c1; ++it)
    ch->lines.emplace_back(*it);
  return Record(std::move(ch), 0);
}

bool Sheet::RecordDefaults()
{
  auto ch = std::make_unique<Change>();
  ch->kind = Change::Defaults;
  // The index is enough, because formats stay in the table.
  ch->defaultFormat = m_defaultFormat;
  ch->defaultWidth = m_defaultWidth;
  ch->defaultHeight = m_defaultHeight;
  return Record(std::move(ch), 0);
}

Sheet::CellRec Sheet::Snap(int row, int col, std::vector<std::string>& texts) const
{
  // A place without a block gives an empty record, which clears the cell again on undo.
  CellRec rec{row, col, 0u, WKS_EMPTY, 0};
  if (const Block* b = BlockAt(ColumnAt(col), row)) {
    int i = row & (kBlockRows - 1);
    rec.type = b->type[i];
    rec.bits = b->bits[i];
    rec.format = b->format ? b->format[i] : 0u;
    if (rec.type == WKS_TEXT) {
      // Copies the text into the given list and turns the bits into its index there.
      texts.push_back(m_texts[static_cast<uint32_t>(rec.bits)]);
      rec.bits = texts.size() - 1;
    }
  }
  return rec;
}

// Exchanges a record with the sheet's current state, so that a second call reverses the first. The
// direction matters for List alone. The modified flag and the callback are left to the callers.
void Sheet::Swap(Change& ch, bool backward)
{
  switch (ch.kind) {
    case Change::List: {
      std::vector<std::string> texts;
      // Takes the current cell, clears it, writes the recorded one and keeps the taken one in its
      // place.
      auto one = [&](CellRec& rec) {
        CellRec now = Snap(rec.row, rec.col, texts);
        ClearRaw(rec.row, rec.col, true, true);
        if (rec.type != WKS_EMPTY || rec.format)
          PutRaw(rec.row, rec.col, rec.type, rec.type == WKS_TEXT ? NewText(ch.texts[rec.bits].data(), ch.texts[rec.bits].size()) : rec.bits, rec.format,
                 false);
        rec = now;
      };
      // A cell may be listed twice: set from 1 to 2 and later to 3, it holds 1 and then 2. Undo
      // has to put back 2 first and 1 last; redo goes forward and ends at 3.
      if (backward)
        for (auto it = ch.list.rbegin(); it != ch.list.rend(); ++it)
          one(*it);
      else
        for (auto& rec : ch.list)
          one(rec);
      // Replaced only now, because the records not yet visited still referred to the old texts.
      ch.texts = std::move(texts);
      break;
    }
    case Change::Cells: {
      std::vector<CellRec> current;
      std::vector<std::string> texts;
      // Empties the whole block first, so that cells filled since the record do not stay behind.
      for (int c = ch.firstCol; c <= ch.lastCol && c < UsedColumnCount(); ++c)
        for (const Entry& e : Extract(c, ch.firstRow, ch.lastRow)) {
          CellRec rec{e.row, c, e.format, e.type, e.bits};
          if (e.type == WKS_TEXT) {
            // The text is moved out rather than copied, since its slot is freed next.
            texts.push_back(std::move(m_texts[static_cast<uint32_t>(e.bits)]));
            FreeText(e.bits);
            rec.bits = texts.size() - 1;
          }
          current.push_back(rec);
        }
      for (const CellRec& rec : ch.cells)
        PutRaw(rec.row, rec.col, rec.type, rec.type == WKS_TEXT ? NewText(ch.texts[rec.bits].data(), ch.texts[rec.bits].size()) : rec.bits, rec.format,
               false);
      ch.cells = std::move(current);
      ch.texts = std::move(texts);
      break;
    }
    case Change::Rows:
    case Change::Cols: {
      bool rows = ch.kind == Change::Rows;
      auto& lines = rows ? m_rows : m_cols;
      int first = rows ? ch.firstRow : ch.firstCol, last = rows ? ch.lastRow : ch.lastCol;
      std::vector<std::pair<int, LineProps>> current;
      // All entries in the range are taken out first; those added since the record would otherwise
      // remain.
      for (auto it = lines.lower_bound(first); it != lines.end() && it->first <= last;) {
        current.emplace_back(*it);
        it = lines.erase(it);
      }
      for (const auto& l : ch.lines)
        lines[l.first] = l.second;
      ch.lines = std::move(current);
      break;
    }
    case Change::Permute:
      // The stored order leads back; after the move its inverse leads forward again, ready for the
      // next swap.
      MoveRows(ch.firstRow, ch.firstCol, ch.lastRow, ch.lastCol, ch.order);
      ch.order = InverseOrder(ch.order, ch.firstRow);
      break;
    case Change::Defaults:
      std::swap(ch.defaultFormat, m_defaultFormat);
      std::swap(ch.defaultWidth, m_defaultWidth);
      std::swap(ch.defaultHeight, m_defaultHeight);
      break;
  }
}

}  // namespace vkwks
