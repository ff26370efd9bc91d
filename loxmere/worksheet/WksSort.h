// Sorting the rows of a block of a worksheet by up to three key columns: the
// row sorter (orders an array of row numbers by the values of key cells,
// without touching the sheet), the block sort that then moves the rows, and
// the Sort command with its dialog (19160).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

class CWnd;

// Sort flags
constexpr uint32_t WKS_SORT_KEY1_DESCENDING = 0x01;
constexpr uint32_t WKS_SORT_KEY2_DESCENDING = 0x02;
constexpr uint32_t WKS_SORT_KEY3_DESCENDING = 0x04;
constexpr uint32_t WKS_SORT_IGNORE_CASE = 0x10;

// The optional progress sink of a sort: false stops it.
struct WksSortProgress {
  virtual ~WksSortProgress() = default;
  virtual bool Step(int counter) = 0;
};

// Orders row numbers by the key cells of a sheet. Key cells are read through
// a 7-entry cache, so comparisons against a pivot read its cells once.
class WksRowSorter {
 public:
  WksRowSorter(HWND sheet, int* rows, int count, int key1, int key2, int key3, uint32_t flags,
               WksSortProgress* progress);
  ~WksRowSorter();
  WksRowSorter(const WksRowSorter&) = delete;
  WksRowSorter& operator=(const WksRowSorter&) = delete;

  bool Sort();
  bool Select(int n);
  int Counter() const { return m_counter; }
  // -1, 0 or 1; sets the failed state on an engine or type error.
  int CompareRows(int r1, int r2);
  bool Failed() const { return m_failed; }

 private:
  struct Entry {
    int row = -1, key = -1;
    uint32_t stamp = 0;
    int type = 0;
    char inlineValue[128];
    char* block = nullptr;
    int capacity = 128;
    const char* Value() const { return block ? block : inlineValue; }
  };
  // The key cells of one row, fetched once before a full sort and moved
  // with the row: a number's bits, or the offset of a text in m_texts.
  // Kept small (16 bytes for one key), so a swap moves little memory.
  template <int K>
  struct Item {
    uint64_t value[K];
    uint8_t type[K];
    int32_t row;
  };
  Entry* Fetch(int row, int key);
  int CompareCells(const Entry& a, const Entry& b);
  int CompareKeys(int typeA, uint64_t a, int typeB, uint64_t b);
  template <int K>
  int CompareItems(const Item<K>& a, const Item<K>& b);
  template <int K>
  bool FetchItems(std::vector<Item<K>>& items);
  template <int K>
  bool SortItems();
  bool Swap(int i, int j);

  HWND m_sheet;
  int* m_rows;
  int m_count;
  int m_keys[3];
  int m_keyCount = 0;
  uint32_t m_flags;
  WksSortProgress* m_progress;
  int m_counter = 0;
  Entry m_cache[7];
  std::vector<char> m_texts;  // the key texts of the items, each with its 0
  uint32_t m_use = 0;
  bool m_failed = false;
};

// Full sort of the row array, ascending by the keys. False when stopped
// (engine error, out of memory, progress sink).
bool SortRowIndices(HWND sheet, int* rows, int count, int key1, int key2, int key3, uint32_t flags,
                    WksSortProgress* progress);
// Partial sort by one key: afterwards rows[n] holds what a full sort would
// put there, nothing before it greater and nothing after it smaller.
bool SelectRowIndex(HWND sheet, int* rows, int count, int keyColumn, uint32_t flags, int n,
                    WksSortProgress* progress);
// Sorts rows firstRow..lastRow of the block; each row moves as a whole over
// firstColumn..lastColumn, with the cells' own formats.
bool SortWorksheetRange(HWND sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, int key1, int key2,
                        int key3, uint32_t flags);

// The Sort dialog's record, remembered for the run.
struct WksSortSettings {
  HWND sheet = nullptr;
  int32_t key1 = 0, key2 = -1, key3 = -1;
  uint32_t flags = 0;
  int32_t labels = 0;
  int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};
WksSortSettings& RememberedSortSettings();
// The settings the command starts from for a block (the remembered ones
// when they are of the same sheet, first row, first column and last column).
WksSortSettings InitialSortSettings(HWND sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);

// Library notification of a confirmed sort (payload: the settings record).
enum { WKSN_SORTED = 10020 };

// The dialog's OK on the keys: 0, or the list (104, 105) whose key repeats
// another; key 3 moves into an unset key 2 with its direction.
int NormalizeSortKeys(WksSortSettings& settings);

bool WksSortCommand(HWND sheet, CWnd* parent);

// Locale order of two texts as the system's user locale compares them:
// letters without regard to case first, then lower case before upper case.
int CompareWksTexts(const char* a, const char* b, bool ignoreCase);
