/*
 * Sorts the rows of a worksheet range by up to three key columns. The command limits the selection
 * to the used cells, asks for the keys in a dialog and passes them on; the sorter then orders an
 * array of row numbers, and cells are moved after that order is complete. A full sort reads its
 * key cells once into items and quicksorts those, while the search for a single rank compares
 * through a small cache of cells. An error in the sorter sets m_failed and makes comparisons
 * return 0, so the loops have to check the flag. Settings accepted in the dialog are kept for the
 * next command.
 */
#include "worksheet/WksSort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/Controls.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Parts up to this size are finished by selection. Larger ones have at least 9 entries, enough for
// the median of three and a pivot set aside next to the end.
constexpr int kSmallPartition = 8;

// Folds A to Z alone, whatever the locale; bytes above 127 pass unchanged.
int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

// Letters decide first and case breaks ties: "apple" comes before "Apple", yet "Apple" comes
// before "apricot", because p against r settles it. A prefix comes first, since its terminator is
// less than the other text's next byte. Bytes are compared unsigned, so those above 127 follow
// ASCII.
int CompareWksTexts(const char* a, const char* b, bool ignoreCase)
{
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  int caseOrder = 0;  // the first difference of case alone
  for (;; ++p, ++q) {
    int x = FoldAscii(*p), y = FoldAscii(*q);
    if (x != y)
      return x < y ? -1 : 1;
    if (!*p)
      break;
    if (!caseOrder && *p != *q)
      caseOrder = *p > *q ? -1 : 1;  // lower case ('a' > 'A' in bytes) first
  }
  return ignoreCase ? 0 : caseOrder;
}

WksRowSorter::WksRowSorter(HWND sheet, int* rows, int count, int key1, int key2, int key3, uint32_t flags,
                           WksSortProgress* progress)
    : m_sheet(sheet), m_rows(rows), m_count(count), m_keys{key1, key2, key3}, m_flags(flags), m_progress(progress)
{
  // The keys end at the first -1, so a gap hides what follows: 2, -1, 5 sorts by column 2 alone.
  // NormalizeSortKeys closes such a gap for the dialog.
  while (m_keyCount < 3 && m_keys[m_keyCount] != -1)
    ++m_keyCount;
}

WksRowSorter::~WksRowSorter()
{
  for (Entry& e : m_cache)
    std::free(e.block);
}

// Gives the cached cell for a row and key index, or reads it into the least recently used entry.
// The pointer holds until that entry is taken for another cell. Null means the error has been
// reported and m_failed is set.
WksRowSorter::Entry* WksRowSorter::Fetch(int row, int key)
{
  Entry* oldest = &m_cache[0];
  for (Entry& e : m_cache) {
    if (e.row == row && e.key == key) {
      e.stamp = ++m_use;
      return &e;
    }
    if (e.stamp < oldest->stamp)
      oldest = &e;
  }
  Entry& e = *oldest;
  // Unmarked before the read, so that after a failure the entry can't be found as the old cell
  // with its value overwritten.
  e.row = e.key = -1;
  int col = m_keys[key];
  // A block once allocated stays with its entry and serves later cells, so not each long text
  // costs an allocation.
  char* into = e.block ? e.block : e.inlineValue;
  int got = E().wksGetCell(m_sheet, row, col, into, e.capacity);
  if (got < 0 && E().wksGetLastError(m_sheet) == WKSERR_BUFFER) {
    // a longer text: a block of its length
    int length = E().wksGetCellTextLength(m_sheet, row, col);
    if (length < 0) {
      ReportWksEngineError(m_sheet);
      m_failed = true;
      return nullptr;
    }
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!block) {
      WKS_PLACE("Sort");
      ReportWksError(WKS_REPORT_ERROR, 19001);
      m_failed = true;
      return nullptr;
    }
    // The old block goes after the new one exists, so a failed allocation leaves the entry with a
    // usable block.
    std::free(e.block);
    e.block = block;
    e.capacity = length + 1;
    got = E().wksGetCell(m_sheet, row, col, block, e.capacity);
  }
  if (got < 0) {
    ReportWksEngineError(m_sheet);
    m_failed = true;
    return nullptr;
  }
  e.type = got;
  if (got == WKS_TEXT && !e.Value()[0])
    e.type = WKS_EMPTY;  // an empty text counts as an empty cell
  e.row = row;
  e.key = key;
  e.stamp = ++m_use;
  return &e;
}

int WksRowSorter::CompareCells(const Entry& a, const Entry& b)
{
  // A type outside this range has no place in the order. The 0 returned would look like equality,
  // so m_failed must stop the caller.
  if (a.type > WKS_TEXT || b.type > WKS_TEXT || a.type < 0 || b.type < 0) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    m_failed = true;
    return 0;
  }
  if (a.type == WKS_EMPTY && b.type == WKS_EMPTY)
    return 0;
  if (a.type == WKS_NUMBER && b.type == WKS_NUMBER) {
    double x, y;
    std::memcpy(&x, a.Value(), sizeof x);
    std::memcpy(&y, b.Value(), sizeof y);
    // Numbers that agree to about 15 digits count as equal: 0.1 + 0.2 and 0.3 differ by about
    // 5.6e-17, below the 3e-16 allowed. The tolerance scales with x, so for x = 0 it is zero.
    if (std::fabs(x - y) <= std::fabs(x) / 1e15)
      return 0;
    return x < y ? -1 : 1;
  }
  if (a.type == WKS_TEXT && b.type == WKS_TEXT)
    return CompareWksTexts(a.Value(), b.Value(), (m_flags & WKS_SORT_IGNORE_CASE) != 0);
  // numbers, then texts, then empty cells
  auto rank = [](int type) { return type == WKS_NUMBER ? 0 : type == WKS_TEXT ? 1 : 2; };
  return rank(a.type) < rank(b.type) ? -1 : 1;
}

// Tries the keys in turn until one differs. Rows equal in all keys go by row number, so two
// different rows compare as 0 only after a failure, which the caller must look up in m_failed.
int WksRowSorter::CompareRows(int r1, int r2)
{
  if (r1 == r2)
    return 0;
  int result = 0, last = 0;
  for (int k = 0; k < m_keyCount; ++k) {
    last = k;
    Entry* a = Fetch(r1, k);
    if (!a)
      return 0;
    // the second fetch may not evict the first: the cache has 7 entries and
    // the first was stamped last
    Entry* b = Fetch(r2, k);
    if (!b)
      return 0;
    result = CompareCells(*a, *b);
    if (m_failed)
      return 0;
    if (result)
      break;
  }
  if (!result)
    result = r1 < r2 ? -1 : 1;
  // Bit k turns the order of key k, counted from 0. The turn covers the ranking of types and the
  // tie as well: under a descending single key empty cells come first, and equal rows 4 and 9 come
  // out as 9, 4.
  if (m_flags & (1u << last))
    result = -result;
  return result;
}

// Must keep the same order as CompareCells. The packed value is the bits of a double for a number
// and an offset into m_texts for a text.
inline int WksRowSorter::CompareKeys(int typeA, uint64_t a, int typeB, uint64_t b)
{
  if (typeA > WKS_TEXT || typeB > WKS_TEXT) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    m_failed = true;
    return 0;
  }
  if (typeA == WKS_NUMBER && typeB == WKS_NUMBER) {
    double x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (std::fabs(x - y) <= std::fabs(x) / 1e15)
      return 0;
    return x < y ? -1 : 1;
  }
  if (typeA == WKS_EMPTY && typeB == WKS_EMPTY)
    return 0;
  if (typeA == WKS_TEXT && typeB == WKS_TEXT)
    return CompareWksTexts(m_texts.data() + a, m_texts.data() + b, (m_flags & WKS_SORT_IGNORE_CASE) != 0);
  auto rank = [](int type) { return type == WKS_NUMBER ? 0 : type == WKS_TEXT ? 1 : 2; };
  return rank(typeA) < rank(typeB) ? -1 : 1;
}

// The order of CompareRows over the fetched keys.
template <int K>
inline int WksRowSorter::CompareItems(const Item<K>& a, const Item<K>& b)
{
  if (a.row == b.row)
    return 0;
  int result = 0, last = 0;
  for (int k = 0; k < K; ++k) {
    last = k;
    result = CompareKeys(a.type[k], a.value[k], b.type[k], b.value[k]);
    if (m_failed)
      return 0;
    if (result)
      break;
  }
  if (!result)
    result = a.row < b.row ? -1 : 1;
  if (m_flags & (1u << last))
    result = -result;
  return result;
}

// Every key cell of every row, read once from the engine.
template <int K>
bool WksRowSorter::FetchItems(std::vector<Item<K>>& items)
{
  try {
    items.resize(static_cast<size_t>(m_count));
  } catch (const std::bad_alloc&) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return false;
  }
  char buffer[128];
  std::vector<char> longer;
  for (int i = 0; i < m_count; ++i) {
    Item<K>& item = items[static_cast<size_t>(i)];
    item.row = m_rows[i];
    for (int k = 0; k < K; ++k) {
      const int col = m_keys[k];
      const char* value = buffer;
      int got = E().wksGetCell(m_sheet, item.row, col, buffer, sizeof buffer);
      // Short values take one engine call. A text too long for the buffer is measured and read
      // again into a vector that is reused for the next long one.
      if (got < 0 && E().wksGetLastError(m_sheet) == WKSERR_BUFFER) {
        const int length = E().wksGetCellTextLength(m_sheet, item.row, col);
        if (length < 0)
          return ReportWksEngineError(m_sheet), false;
        try {
          longer.resize(static_cast<size_t>(length) + 1);
        } catch (const std::bad_alloc&) {
          WKS_PLACE("Sort");
          ReportWksError(WKS_REPORT_ERROR, 19001);
          return false;
        }
        got = E().wksGetCell(m_sheet, item.row, col, longer.data(), length + 1);
        value = longer.data();
      }
      if (got < 0)
        return ReportWksEngineError(m_sheet), false;
      // a type beyond the byte is as unknown as any other beyond a text
      item.type[k] = static_cast<uint8_t>(std::min(got, 255));
      item.value[k] = 0;
      if (got == WKS_NUMBER) {
        std::memcpy(&item.value[k], value, sizeof(double));
      } else if (got == WKS_TEXT) {
        if (!value[0]) {
          item.type[k] = WKS_EMPTY;  // an empty text counts as an empty cell
        } else {
          // An offset, not a pointer, because m_texts moves when it grows. "ab" stored at 0 takes
          // three bytes with its terminator, so the next text starts at 3.
          item.value[k] = m_texts.size();
          try {
            m_texts.insert(m_texts.end(), value, value + std::strlen(value) + 1);
          } catch (const std::bad_alloc&) {
            WKS_PLACE("Sort");
            ReportWksError(WKS_REPORT_ERROR, 19001);
            return false;
          }
        }
      }
    }
  }
  return true;
}

// False means that the progress sink asked to stop. The exchange is done by then, so the array
// still holds the same rows.
bool WksRowSorter::Swap(int i, int j)
{
  std::swap(m_rows[i], m_rows[j]);
  return !m_progress || m_progress->Step(m_counter);
}

// A quicksort of the items (median of three, selection under 9 entries);
// the keys are fetched once and travel with their rows, so a comparison
// reads nothing from the engine.
template <int K>
bool WksRowSorter::SortItems()
{
  std::vector<Item<K>> items;
  if (!FetchItems(items)) {
    m_failed = true;
    return false;
  }
  // Copies the row numbers back on each return from here on, cancel and failure included, so the
  // caller's array keeps the same rows in some order. It is declared after items and therefore
  // runs while they still exist.
  struct WriteBack {
    std::vector<Item<K>>& items;
    int* rows;
    ~WriteBack()
    {
      for (size_t i = 0; i < items.size(); ++i)
        rows[i] = items[i].row;
    }
  } writeBack{items, m_rows};
  auto swap = [&](int i, int j) {
    std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
    return !m_progress || m_progress->Step(m_counter);
  };
  auto cmp = [&](int i, int j) { return CompareItems(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]); };
  // A pass over neighbours returns at once when the rows are already in order, without a swap, and
  // ends at the first pair that is not.
  bool inOrder = true;
  for (int i = 0; i + 1 < m_count && inOrder; ++i) {
    if (cmp(i, i + 1) > 0)
      inOrder = false;
    if (m_failed)
      return false;
  }
  if (inOrder)
    return true;
  std::vector<std::pair<int, int>> stack;
  int lo = 0, hi = m_count - 1;
  for (;;) {
    if (hi - lo + 1 <= kSmallPartition) {
      // selection: the greatest entry to the end, repeatedly
      m_counter += hi - lo + 1;
      // Each round brings the greatest of lo..end to end with at most one swap: 3 1 2 becomes 2 1
      // 3, then 1 2 3.
      for (int end = hi; end > lo; --end) {
        int best = lo;
        for (int i = lo + 1; i <= end; ++i) {
          if (cmp(i, best) > 0)
            best = i;
          if (m_failed)
            return false;
        }
        if (best != end && !swap(best, end))
          return false;
      }
      // No deferred part is left, so all rows are in place.
      if (stack.empty())
        return true;
      std::tie(lo, hi) = stack.back();
      stack.pop_back();
      continue;
    }
    // The pivot of this round reaches its final place and counts as one finished row. Small and
    // single parts add their own sizes, so a complete quicksort raises the counter by the number
    // of rows.
    ++m_counter;
    int mid = lo + (hi - lo) / 2;
    // the median of three, the three put in order
    if (cmp(lo, mid) > 0 && !swap(lo, mid))
      return false;
    if (cmp(mid, hi) > 0 && !swap(mid, hi))
      return false;
    if (cmp(lo, mid) > 0 && !swap(lo, mid))
      return false;
    if (m_failed)
      return false;
    // The pivot waits at hi - 1. The entry at lo is not greater than it and stops the downward
    // scan, and the pivot itself stops the upward one, so neither scan needs a bounds check.
    if (!swap(mid, hi - 1))
      return false;
    const Item<K> pivot = items[static_cast<size_t>(hi - 1)];
    int i = lo, j = hi - 1;
    for (;;) {
      while (CompareItems(items[static_cast<size_t>(++i)], pivot) < 0)
        ;
      while (CompareItems(items[static_cast<size_t>(--j)], pivot) > 0)
        ;
      // After a failure comparisons give 0, which ends both scans; without this check the swaps
      // would go on from meaningless results.
      if (m_failed)
        return false;
      if (i >= j)
        break;
      if (!swap(i, j))
        return false;
    }
    // The entry at i belongs right of the pivot, so this exchange puts the pivot between the two
    // parts, where it stays.
    if (i != hi - 1 && !swap(i, hi - 1))
      return false;
    // the smaller part next, the larger one deferred
    int leftLo = lo, leftHi = i - 1, rightLo = i + 1, rightHi = hi;
    // Going on with the smaller part at least halves the size for each deferred entry, so the
    // stack stays short: fewer than 20 entries for a million rows.
    if (leftHi - leftLo > rightHi - rightLo) {
      stack.emplace_back(leftLo, leftHi);
      lo = rightLo;
      hi = rightHi;
    } else {
      stack.emplace_back(rightLo, rightHi);
      lo = leftLo;
      hi = leftHi;
    }
    if (hi <= lo) {
      // an empty or single part is in place
      m_counter += hi == lo ? 1 : 0;
      // The larger part was pushed just above, so the stack can't be empty here.
      std::tie(lo, hi) = stack.back();
      stack.pop_back();
    }
  }
}

// Without a key the rows stay in the order given. Otherwise the number of keys picks the item
// type, so a sort by one key fetches and carries one cell per row.
bool WksRowSorter::Sort()
{
  if (m_count < 2 || m_keyCount == 0)
    return true;
  switch (m_keyCount) {
    case 1:
      return SortItems<1>();
    case 2:
      return SortItems<2>();
    default:
      return SortItems<3>();
  }
}

// Reorders the rows just far enough that rows[n], counted from 0, is the one a full sort would put
// there; the parts on either side stay unsorted. With keys 5 1 4 2 3 and n = 2 the first pivot is
// 4. The pass leaves 3 1 2 4 5 with j = 2 and i = 3, so the search goes on in the first three.
bool WksRowSorter::Select(int n)
{
  if (n < 0 || n >= m_count) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  int lo = 0, hi = m_count - 1;
  while (lo < hi) {
    ++m_counter;
    // Held as a row number, not a position, because the swaps below may move it.
    int pivot = m_rows[lo + (hi - lo) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (CompareRows(m_rows[i], pivot) < 0)
        ++i;
      while (CompareRows(m_rows[j], pivot) > 0)
        --j;
      if (m_failed)
        return false;
      if (i <= j) {
        if (i != j && !Swap(i, j))
          return false;
        ++i;
        --j;
      }
    }
    if (n <= j) {
      // The rows after j can no longer hold rank n and count as finished; the other branch does
      // the same with those before i.
      m_counter += hi - j;
      hi = j;
    } else if (n >= i) {
      m_counter += i - lo;
      lo = i;
    } else {
      break;  // rows[n] is the pivot itself
    }
  }
  return true;
}

bool SortRowIndices(HWND sheet, int* rows, int count, int key1, int key2, int key3, uint32_t flags,
                    WksSortProgress* progress)
{
  WksRowSorter sorter(sheet, rows, count, key1, key2, key3, flags, progress);
  return sorter.Sort();
}

// For 101 rows n = 50 leaves the median row in rows[50].
bool SelectRowIndex(HWND sheet, int* rows, int count, int keyColumn, uint32_t flags, int n,
                    WksSortProgress* progress)
{
  WksRowSorter sorter(sheet, rows, count, keyColumn, -1, -1, flags, progress);
  return sorter.Select(n);
}

namespace {

// Exchanges the cells of two rows over a column span, with their formats
// where either has one that is not the sheet's default.
bool ExchangeRows(HWND sheet, const WksRange& block, int a, int b)
{
  if (a == b)
    return true;
  int firstColumn = block.firstCol, lastColumn = block.lastCol;
  char bufA[128], bufB[128];
  for (int c = firstColumn; c <= lastColumn; ++c) {
    int ta = 0, tb = 0;
    // Both values are read before either cell is written, or the first write would destroy the
    // other's source. A pointer other than the local buffer is a block that must be freed on each
    // way out.
    void* va = ReadCellIntoBuffer(sheet, a, c, bufA, sizeof bufA, &ta);
    if (!va)
      return false;
    void* vb = ReadCellIntoBuffer(sheet, b, c, bufB, sizeof bufB, &tb);
    if (!vb) {
      if (va != bufA)
        WksFree(va);
      return false;
    }
    bool ok = E().wksSetCell(sheet, a, c, vb, tb) && E().wksSetCell(sheet, b, c, va, ta);
    if (va != bufA)
      WksFree(va);
    if (vb != bufB)
      WksFree(vb);
    if (!ok)
      return ReportWksEngineError(sheet);
    // a cell's own format goes with its value; what it takes from its row
    // or column stays with the line
    bool ownA = E().wksGetCellFormatSource(sheet, a, c) == WKS_SOURCE_CELL;
    bool ownB = E().wksGetCellFormatSource(sheet, b, c) == WKS_SOURCE_CELL;
    if (ownA || ownB) {
      WksFormat fa, fb;
      // The formats too are read before either is set.
      if ((ownA && !E().wksGetCellFormat(sheet, a, c, &fa)) || (ownB && !E().wksGetCellFormat(sheet, b, c, &fb)))
        return ReportWksEngineError(sheet);
      // A cell whose partner had no format of its own is given null.
      if (!E().wksSetCellFormat(sheet, a, c, ownB ? &fb : nullptr) ||
          !E().wksSetCellFormat(sheet, b, c, ownA ? &fa : nullptr))
        return ReportWksEngineError(sheet);
    }
  }
  return true;
}

// Ordering fills the first half of the progress. With 1000 rows the total is 2000, the counter is
// held at 1000 at most, and the row exchanges report from 1000 on.
struct ReporterSink : WksSortProgress {
  WksProgress* progress;
  int limit;
  bool Step(int counter) override { return StepWksProgress(*progress, std::min(counter, limit)); }
};

}  // namespace

bool SortWorksheetRange(HWND sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, int key1, int key2,
                        int key3, uint32_t flags)
{
  int count = lastRow - firstRow + 1;
  if (count < 1 || lastColumn < firstColumn) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  std::vector<int> order, position, standing;
  try {
    order.resize(count);
    position.resize(count);
    standing.resize(count);
  } catch (const std::bad_alloc&) {
    WKS_PLACE("Sort");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return false;
  }
  // order[i] will be the row that belongs at offset i. The other two arrays are inverses of each
  // other and must be updated together with each exchange.
  for (int i = 0; i < count; ++i) {
    order[i] = firstRow + i;
    position[i] = i;  // where row firstRow + i now stands (offset)
    standing[i] = firstRow + i;  // which row stands at offset i
  }
  WksProgress progress;
  if (!InitWksProgress(progress, sheet, 19238, true))
    return false;
  StartWksProgress(progress, 2 * count, 200);
  ReporterSink sink;
  sink.progress = &progress;
  sink.limit = count;
  bool ok = SortRowIndices(sheet, order.data(), count, key1, key2, key3, flags, &sink);
  // No cell has been changed up to here, so a cancel or failure during the ordering leaves the
  // sheet as it was.
  if (!ok) {
    EndWksProgress(progress);
    return false;
  }
  E().wksGetLastError(sheet);
  const WksRange block{firstRow, firstColumn, lastRow, lastColumn};
  {
    WksRedrawSuspendScope suspend(sheet);
    if (g_wks.permuteRows) {
      // the engine puts every row into its place at once
      ok = g_wks.permuteRows(sheet, &block, order.data()) || ReportWksEngineError(sheet);
      if (ok && !StepWksProgress(progress, 2 * count))
        ok = false;
    }
    // else row exchanges: each row goes into its final place once
    for (int i = 0; i < count && ok && !g_wks.permuteRows; ++i) {
      int want = order[i] - firstRow;
      int p = position[want];
      // Take firstRow 10 and order 12, 10, 11. At i = 0 row 12 stands at offset 2, so offsets 0
      // and 2 are exchanged, leaving 12, 11, 10. At i = 1 row 10 is now at offset 2, as position
      // recorded, and the exchange gives 12, 10, 11. At i = 2 row 11 is in place. Three rows took
      // two exchanges.
      if (p != i) {
        if (!ExchangeRows(sheet, block, firstRow + i, firstRow + p)) {
          ok = false;
          break;
        }
        int displaced = standing[i] - firstRow;
        position[displaced] = p;
        standing[p] = standing[i];
        standing[i] = order[i];
        position[want] = i;
      }
      if (!StepWksProgress(progress, count + i))
        ok = false;
    }
    int32_t range[4] = {firstRow, firstColumn, lastRow, lastColumn};
    // Sent after a failure or cancel too, since some rows may have moved by then, and while
    // painting is still suspended.
    SendWksNotification(sheet, WKSN_CELLS_CHANGED, range);
  }
  EndWksProgress(progress);
  return ok;
}

// One set of settings for the whole process: WksSortCommand stores it, InitialSortSettings reads
// it.
WksSortSettings& RememberedSortSettings()
{
  static WksSortSettings settings;
  return settings;
}

WksSortSettings InitialSortSettings(HWND sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
  const WksSortSettings& r = RememberedSortSettings();
  // The last row is left out of the match, so a table that has grown or shrunk at its end still
  // gets its old keys back.
  if (r.sheet == sheet && r.firstRow == firstRow && r.firstColumn == firstColumn && r.lastColumn == lastColumn) {
    WksSortSettings s = r;
    s.lastRow = lastRow;
    return s;
  }
  WksSortSettings s;
  s.sheet = sheet;
  s.key1 = firstColumn;
  s.key2 = s.key3 = -1;
  // For another range the old key columns mean nothing, so just the case choice carries over.
  s.flags = r.flags & WKS_SORT_IGNORE_CASE;
  s.labels = RowIsAllText(sheet, firstRow, firstColumn, lastColumn);
  s.firstRow = firstRow;
  s.firstColumn = firstColumn;
  s.lastRow = lastRow;
  s.lastColumn = lastColumn;
  return s;
}

// Gives 0 when the keys are usable, else the id of the list with the repeated column: 104 for the
// second key, 105 for the third.
int NormalizeSortKeys(WksSortSettings& s)
{
  if (s.key2 != -1 && s.key2 == s.key1)
    return 104;
  if (s.key3 != -1 && (s.key3 == s.key1 || s.key3 == s.key2))
    return 105;
  // The sorter stops at the first -1, so a third key without a second would be lost. It moves up
  // with its direction: 2, -1, 5 becomes 2, 5, -1.
  if (s.key2 == -1 && s.key3 != -1) {
    s.key2 = s.key3;
    s.key3 = -1;
    s.flags = (s.flags & ~WKS_SORT_KEY2_DESCENDING) | ((s.flags & WKS_SORT_KEY3_DESCENDING) ? WKS_SORT_KEY2_DESCENDING : 0);
    s.flags &= ~WKS_SORT_KEY3_DESCENDING;
  }
  return 0;
}

namespace {

// Dialog 19160: three key lists with their directions, "Ignore case" and
// "Labels in first row".
class CWksSortDlg : public CWLDialog {
  HWND m_sheet;

 public:
  CWksSortDlg(HWND sheet, const WksSortSettings& s, CWnd* parent) : CWLDialog(19160, parent), m_sheet(sheet), m_s(s) {}
  WksSortSettings m_s;

  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    // With two rows a label row would leave a single row and nothing to sort, so the choice is
    // cleared and disabled.
    bool small = m_s.lastRow - m_s.firstRow + 1 <= 2;
    if (small)
      m_s.labels = 0;
    CheckDlgButton(113, m_s.labels != 0);
    if (small)
      if (CWnd* c = GetDlgItem(113))
        c->EnableWindow(FALSE);
    Fill(m_s.key1, m_s.key2, m_s.key3);
    CheckRadioButton(106, 107, (m_s.flags & WKS_SORT_KEY1_DESCENDING) ? 107 : 106);
    CheckRadioButton(108, 109, (m_s.flags & WKS_SORT_KEY2_DESCENDING) ? 109 : 108);
    CheckRadioButton(110, 111, (m_s.flags & WKS_SORT_KEY3_DESCENDING) ? 111 : 110);
    CheckDlgButton(112, (m_s.flags & WKS_SORT_IGNORE_CASE) != 0);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    BOOL done = CWLDialog::OnCommand(wParam, lParam);
    if (LOWORD(wParam) == 113 && HIWORD(wParam) == BN_CLICKED) {
      int k1, k2, k3;
      // The keys are read before the lists are emptied. Labels change the entries' texts, not
      // their order, so the same columns are selected again afterwards.
      Keys(&k1, &k2, &k3);
      m_s.labels = IsDlgButtonChecked(113) != 0;
      Fill(k1, k2, k3);
    }
    return done;
  }
  void OnOK() override
  {
    // Works on a copy: when a repeated key is refused, the dialog stays open with m_s as it was.
    WksSortSettings s = m_s;
    Keys(&s.key1, &s.key2, &s.key3);
    s.flags = (IsDlgButtonChecked(107) ? WKS_SORT_KEY1_DESCENDING : 0) |
              (IsDlgButtonChecked(109) ? WKS_SORT_KEY2_DESCENDING : 0) |
              (IsDlgButtonChecked(111) ? WKS_SORT_KEY3_DESCENDING : 0) |
              (IsDlgButtonChecked(112) ? WKS_SORT_IGNORE_CASE : 0);
    s.labels = IsDlgButtonChecked(113) != 0;
    if (int control = NormalizeSortKeys(s)) {
      ReportWksDialogError(this, control, 19034);
      return;
    }
    m_s = s;
    CWLDialog::OnOK();
  }

 private:
  CComboBox* List(int id) { return static_cast<CComboBox*>(GetDlgItem(id)); }
  std::string EntryText(int column)
  {
    if (m_s.labels) {
      char text[64] = "";
      // A label that is empty or can't be read falls back to the column's letters.
      if (E().wksGetCellText(m_sheet, m_s.firstRow, column, text, sizeof text) && text[0])
        return text;
    }
    char letters[16];
    ColumnLetters(column, letters);
    return std::string("Column ") + letters;
  }
  void Fill(int k1, int k2, int k3)
  {
    int keys[3] = {k1, k2, k3};
    for (int i = 0; i < 3; ++i) {
      CComboBox* list = List(103 + i);
      if (!list)
        continue;
      list->ResetContent();
      if (i > 0)
        list->AddString("");  // no key
      for (int c = m_s.firstColumn; c <= m_s.lastColumn; ++c)
        list->AddString(EntryText(c).c_str());
      // The second and third lists start with an empty entry, so their columns sit one place
      // lower. With columns from 3 on, key 5 is index 2 in the first list and 3 in the others;
      // Keys undoes this, 3 + 3 - 1 = 5.
      int index = keys[i] == -1 ? 0 : keys[i] - m_s.firstColumn + (i > 0 ? 1 : 0);
      list->SetCurSel(index);
    }
  }
  void Keys(int* k1, int* k2, int* k3)
  {
    int* out[3] = {k1, k2, k3};
    for (int i = 0; i < 3; ++i) {
      CComboBox* list = List(103 + i);
      int sel = list ? list->GetCurSel() : (i ? 0 : 0);
      // Without a selection the first list stands for the first column and the others for no key.
      if (sel < 0)
        sel = 0;
      if (i == 0)
        *out[i] = m_s.firstColumn + sel;
      else
        *out[i] = sel == 0 ? -1 : m_s.firstColumn + sel - 1;
    }
  }
};

}  // namespace

bool WksSortCommand(HWND sheet, CWnd* parent)
{
  // Each way through the function reaches wksEndAction below, which is told whether the sort
  // succeeded; an early return would leave the action open.
  BeginWksAction(sheet, 19220);
  bool ok = false;
  int r0, c0, r1, c1;
  if (GetSelectionWithinUsed(sheet, &r0, &c0, &r1, &c1)) {
    if (r1 - r0 + 1 < 2 || c1 < c0) {
      WKS_PLACE("Sort");
      ReportWksError(WKS_REPORT_WARNING, 19035);
    } else {
      EnsureProgramDialogs();
      CWksSortDlg dlg(sheet, InitialSortSettings(sheet, r0, c0, r1, c1), parent);
      if (dlg.DoModal() == IDOK) {
        WksSortSettings s = dlg.m_s;
        s.firstRow = r0;
        s.lastRow = r1;
        // Stored before the sort runs, so the choices are offered again even if it fails or is
        // cancelled.
        RememberedSortSettings() = s;
        // The label row stays in place: a selection of rows 4 to 20 sorts 5 to 20, while the
        // stored settings keep 4 so that the next command finds the same range.
        int first = s.labels ? r0 + 1 : r0;
        ok = first <= r1 && SortWorksheetRange(sheet, first, c0, r1, c1, s.key1, s.key2, s.key3, s.flags);
        if (ok)
          SendWksNotification(sheet, WKSN_SORTED, &RememberedSortSettings());
      }
    }
  }
  E().wksEndAction(sheet, ok);
  return ok;
}
