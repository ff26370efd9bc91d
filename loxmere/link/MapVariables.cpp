#include "link/MapVariables.h"
#include "link/WorksheetIdIndex.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Utilities.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// The row after the last one found: where the next search looks first (each
// thread has its own, so that a drawing thread does not move the interface
// thread's).
thread_local int g_nextRowHint = -1;
constexpr int kTextSize = 256;

// The ID trimmed of blanks and tabs while the search runs; the caller's
// text is put back on every return.
class TrimmedId {
 public:
  explicit TrimmedId(char* id) : m_id(id)
  {
    size_t n = std::strlen(id);
    while (n > 0 && (id[n - 1] == ' ' || id[n - 1] == '\t'))
      --n;
    size_t start = 0;
    while (start < n && (id[start] == ' ' || id[start] == '\t'))
      ++start;
    m_start = id + start;
    m_end = id + n;
    m_saved = *m_end;
    *m_end = 0;
  }
  ~TrimmedId() { *m_end = m_saved; }
  TrimmedId(const TrimmedId&) = delete;
  TrimmedId& operator=(const TrimmedId&) = delete;
  const char* Text() const { return m_start; }
  bool Empty() const { return *m_start == 0; }

 private:
  char* m_id;
  char* m_start;
  char* m_end;
  char m_saved;
};

// The display text of a cell (into 256 bytes); false when the engine gives
// none. A text cell shows its text as it is, so its value is read directly
// (one read, no formatting); numbers and texts too long for the buffer are
// read as the engine displays them.
bool CellText(HWND sheet, int row, int col, char* buffer)
{
  buffer[0] = 0;
  switch (g_wks.engine.wksGetCell(sheet, row, col, buffer, kTextSize)) {
    case WKS_TEXT:
      return true;
    case WKS_EMPTY:
      buffer[0] = 0;
      return true;
    default:
      return g_wks.engine.wksGetCellText(sheet, row, col, buffer, kTextSize);
  }
}

// TrimCompareNoCase without moving the text: the cell text trimmed of
// blanks and tabs (blank orders after every ID), ASCII letters folded, bytes
// compared as unsigned values. The walks of thematic maps make one call per
// object, so it avoids the C library's per-character calls.
int CompareTrimmedNoCase(const char* id, const char* cell)
{
  const char* begin = cell;
  while (*begin == ' ' || *begin == '\t')
    ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
    --end;
  if (begin == end)
    return 1;
  auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : static_cast<int>(c); };
  const auto* x = reinterpret_cast<const unsigned char*>(id);
  const auto* y = reinterpret_cast<const unsigned char*>(begin);
  const auto* yEnd = reinterpret_cast<const unsigned char*>(end);
  for (;; ++x, ++y) {
    int cx = fold(*x), cy = y < yEnd ? fold(*y) : 0;
    if (cx != cy)
      return cx - cy;
    if (!cx)
      return 0;
  }
}

// The ID compared with the trimmed display text of a cell: < 0 the ID comes
// first, 0 equal, > 0 after (a blank cell orders after every ID). No
// text from the engine: *noText.
int CompareCell(const char* id, HWND sheet, int row, int col, bool* noText)
{
  char text[kTextSize];
  *noText = !CellText(sheet, row, col, text);
  if (*noText)
    return 1;
  return CompareTrimmedNoCase(id, text);
}

bool Matches(const char* id, HWND sheet, int row, int col)
{
  bool noText;
  return CompareCell(id, sheet, row, col, &noText) == 0 && !noText;
}

// The binary search and the linear scan over the texts of a column's rows:
// textOf(row, 256-byte buffer) gives a row's display text, null when it has
// none (it orders after every ID there, and matches none).
template <class TextOf>
int BinarySearchBy(const char* id, int first, int last, TextOf textOf)
{
  char buffer[kTextSize];
  int low = first, high = last;
  while (low <= high) {
    int middle = (low + high) / 2;
    const char* text = textOf(middle, buffer);
    if (!text) {
      ++low;
      continue;
    }
    int order = CompareTrimmedNoCase(id, text);
    if (order < 0)
      high = middle - 1;
    else if (order > 0)
      low = middle + 1;
    else
      return middle;
  }
  return -1;
}

template <class TextOf>
int LinearScanBy(const char* id, int first, int last, TextOf textOf)
{
  char buffer[kTextSize];
  for (int row = first; row <= last; ++row)
    if (const char* text = textOf(row, buffer); text && CompareTrimmedNoCase(id, text) == 0)
      return row;
  return -1;
}

bool UsedRows(HWND sheet, int* first, int* last)
{
  int fc, lc;
  if (!g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(sheet, first, &fc, last, &lc))
    return false;
  return *last >= *first;
}

// A column's display texts read once for the many searches of one state of
// its sheet (the engine's change stamp tells that the cells are the same):
// the searches then compare in one block of memory instead of asking the
// engine for cell after cell, with the same comparisons and the same rows
// found. Read at the kSearchesBeforeReading-th search of a state, so that a
// sheet that changes between searches is never read whole; one per thread.
constexpr int kSearchesBeforeReading = 16;
constexpr uint32_t kNoText = UINT32_MAX;
bool g_columnTextsOn = true;
bool g_idIndexOn = true;

struct ColumnTexts {
  HWND sheet = nullptr;
  int col = -1;
  uint64_t stamp = 0;
  int searches = 0;
  bool read = false;
  int first = 0, last = -1;     // the used rows when read
  std::vector<uint32_t> offsets;  // per row into pool, kNoText: none
  std::string pool;               // the texts, each ended by a zero
  // The rows by their IDs, made at the first scan of the read column: a
  // scan of shuffled rows per object would cost the whole column each time.
  std::unique_ptr<WorksheetIdIndex> index;
  const char* Text(int row) const
  {
    uint32_t at = offsets[static_cast<size_t>(row - first)];
    return at == kNoText ? nullptr : pool.data() + at;
  }
  const WorksheetIdIndex& Index()
  {
    if (!index) {
      index = std::make_unique<WorksheetIdIndex>();
      for (int row = first; row <= last; ++row)
        if (const char* text = Text(row))
          index->Add(text, row);
    }
    return *index;
  }
};
thread_local ColumnTexts g_columnTexts;

// The column's texts when they are read for the sheet as it is now; counts
// the search otherwise.
ColumnTexts* TextsFor(HWND sheet, int col)
{
  const uint64_t stamp = g_columnTextsOn && g_wks.changeStamp ? g_wks.changeStamp(sheet) : 0;
  if (!stamp)
    return nullptr;
  ColumnTexts& t = g_columnTexts;
  if (t.sheet != sheet || t.col != col || t.stamp != stamp) {
    t.sheet = sheet;
    t.col = col;
    t.stamp = stamp;
    t.searches = 0;
    t.read = false;
    t.offsets.clear();
    t.pool.clear();
    t.index.reset();
  }
  if (t.read)
    return &t;
  if (++t.searches < kSearchesBeforeReading || !UsedRows(sheet, &t.first, &t.last))
    return nullptr;
  t.offsets.reserve(static_cast<size_t>(t.last - t.first + 1));
  char text[kTextSize];
  for (int row = t.first; row <= t.last; ++row) {
    if (CellText(sheet, row, col, text)) {
      t.offsets.push_back(static_cast<uint32_t>(t.pool.size()));
      t.pool.append(text, std::strlen(text) + 1);
    } else {
      t.offsets.push_back(kNoText);
    }
  }
  t.read = true;
  return &t;
}

// The rows first..last (lastRow -1: the used rows, none: -1) searched for
// the ID: a binary search, or a scan from the top.
int SearchRows(const char* id, HWND sheet, int col, int first, int last, bool binary)
{
  ColumnTexts* t = TextsFor(sheet, col);
  if (last == -1) {
    if (t) {
      first = t->first;
      last = t->last;
    } else if (!UsedRows(sheet, &first, &last)) {
      return -1;
    }
  }
  if (t && first >= t->first && last <= t->last) {
    if (!binary && g_idIndexOn)
      return t->Index().Find(id, first, last);
    auto textOf = [t](int row, char*) { return t->Text(row); };
    return binary ? BinarySearchBy(id, first, last, textOf) : LinearScanBy(id, first, last, textOf);
  }
  auto textOf = [sheet, col](int row, char* buffer) -> const char* {
    return CellText(sheet, row, col, buffer) ? buffer : nullptr;
  };
  return binary ? BinarySearchBy(id, first, last, textOf) : LinearScanBy(id, first, last, textOf);
}

// The number of a cell; false when it holds none.
bool CellNumber(HWND sheet, int row, int col, double* out)
{
  double v = 0;
  if (!g_wks.engine.wksGetCell || g_wks.engine.wksGetCell(sheet, row, col, &v, sizeof v) != WKS_NUMBER)
    return false;
  *out = v;
  return true;
}

// The PID label text of an object into 256 bytes; false without a label.
bool PIDText(DisplayObject* object, char* buffer)
{
  DL_Text* label = object ? object->GetPIDLabel() : nullptr;
  if (!label)
    return false;
  StrCopyTerminated(buffer, label->m_text, kTextSize);
  return true;
}

}  // namespace

void SetColumnTextReading(bool on)
{
  g_columnTextsOn = on;
  g_columnTexts = ColumnTexts{};
}

void SetIdIndexLookup(bool on)
{
  g_idIndexOn = on;
}

int GetNextRowHint()
{
  return g_nextRowHint;
}

void SetNextRowHint(int row)
{
  g_nextRowHint = row;
}

HWND SheetOf(CWksDoc* worksheet)
{
  return worksheet ? worksheet->GetSheetWindow() : nullptr;
}

int FindWorksheetRowByID(char* id, int cachedRow, int idColumn, CWksDoc* worksheet, int firstRow, int lastRow)
{
  if (!worksheet || idColumn < 0 || !id || !*id)
    return -1;
  HWND sheet = SheetOf(worksheet);
  TrimmedId trimmed(id);
  if (trimmed.Empty())
    return -1;
  const char* key = trimmed.Text();
  if (cachedRow != -1 && Matches(key, sheet, cachedRow, idColumn)) {
    g_nextRowHint = cachedRow + 1;
    return cachedRow;
  }
  // The hint is tried before the used rows are asked for: a cell that
  // matches is not blank, so it lies inside them (the sheet's extent costs
  // more than one cell).
  if (g_nextRowHint != -1 && (lastRow == -1 || g_nextRowHint <= lastRow) &&
      Matches(key, sheet, g_nextRowHint, idColumn))
    return g_nextRowHint++;
  int row = SearchRows(key, sheet, idColumn, firstRow, lastRow, true);
  if (row < 0)
    row = SearchRows(key, sheet, idColumn, firstRow, lastRow, false);
  if (row >= 0)
    g_nextRowHint = row + 1;
  return row;
}

namespace {

// The cached row, then a binary search or a linear scan; no hint.
int SearchWithoutHint(char* id, int cachedRow, int column, CWksDoc* worksheet, int firstRow, int lastRow,
                      bool binary)
{
  if (!worksheet || column < 0 || !id || !*id)
    return -1;
  HWND sheet = SheetOf(worksheet);
  TrimmedId trimmed(id);
  if (trimmed.Empty())
    return -1;
  if (cachedRow != -1 && Matches(trimmed.Text(), sheet, cachedRow, column))
    return cachedRow;
  return SearchRows(trimmed.Text(), sheet, column, firstRow, lastRow, binary);
}

}  // namespace

int FindWorksheetRowBinary(char* id, int idColumn, CWksDoc* worksheet, int firstRow, int lastRow, int cachedRow)
{
  return SearchWithoutHint(id, cachedRow, idColumn, worksheet, firstRow, lastRow, true);
}

int FindWorksheetRowByText(char* text, int cachedRow, int column, CWksDoc* worksheet, int firstRow, int lastRow)
{
  return SearchWithoutHint(text, cachedRow, column, worksheet, firstRow, lastRow, false);
}

int FindWorksheetRowOfObject(DisplayObject* object, CWksDoc* worksheet, int idColumn, int firstRow, int lastRow)
{
  char id[kTextSize];
  if (!PIDText(object, id))
    return -1;
  int row = FindWorksheetRowByID(id, object->GetIDNumber(), idColumn, worksheet, firstRow, lastRow);
  if (int* cache = object->IDNumberRef())
    *cache = row;
  return row;
}

bool ObjectVariableText(DisplayObject* object, CWksDoc* worksheet, int idColumn, int column, char* buffer,
                        int firstRow, int lastRow)
{
  buffer[0] = 0;
  char id[kTextSize];
  if (!PIDText(object, id))
    return false;
  int row = FindWorksheetRowByID(id, object->GetIDNumber(), idColumn, worksheet, firstRow, lastRow);
  if (row < 0)
    return false;
  if (int* cache = object->IDNumberRef())
    *cache = row;
  return CellText(SheetOf(worksheet), row, column, buffer) && buffer[0];
}

bool VariableValueFromObjectOrTable(DisplayObject* object, int valueColumn, double* out)
{
  PlotLayer* active = GetCurrentActiveLayer();
  if (!active || !object)
    return false;
  if (active->GetFlags() & PLF_OBJECT_VALUES) {
    double v = object->GetValue();
    if (v == kNoValue)
      return false;
    *out = v;
    return true;
  }
  if (!(active->GetFlags() & PLF_LOOKUP_VALUES))
    return false;
  int row = object->GetIDNumber();
  if (row == -1)
    return false;
  const auto* block = static_cast<const unsigned char*>(active->m_hLookupTable);
  if (!block) {
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  int32_t n;
  std::memcpy(&n, block, 4);
  int k = -1;
  for (int i = 0; i < n; ++i) {
    int32_t id;
    std::memcpy(&id, block + 4 + 4 * i, 4);
    if (id == valueColumn) {
      k = i;
      break;
    }
  }
  if (k < 0) {
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  double v;
  std::memcpy(&v, block + 4 + 4 * static_cast<size_t>(n) + sizeof(double) * (static_cast<size_t>(row) * n + k),
              sizeof v);
  if (v > kLookupValueLimit)
    return false;
  *out = v;
  return true;
}

bool VariableValue(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                   int firstRow, int lastRow)
{
  char id[kTextSize];
  if (!PIDText(object, id))
    return false;
  if (VariableValueFromObjectOrTable(object, valueColumn, out))
    return true;
  // The object's row is a hint kept in the object. A map type drawing on
  // its own thread reads it but leaves it (the object stays as it was: the
  // interface thread may read it, and a saved document does not change by
  // drawing); both sides reach it atomically.
  int* cache = object->IDNumberRef();
  const int cached = cache ? std::atomic_ref<int>(*cache).load(std::memory_order_relaxed) : object->GetIDNumber();
  int row = FindWorksheetRowByID(id, cached, idColumn, worksheet, firstRow, lastRow);
  if (row < 0)
    return false;
  if (cache && row != cached && !IsDrawingMapType())
    std::atomic_ref<int>(*cache).store(row, std::memory_order_relaxed);
  return CellNumber(SheetOf(worksheet), row, valueColumn, out);
}

bool ObjectVariableValues(DisplayObject* object, PlotLayer* layer, int count, const WORD* columns, double* out)
{
  char id[kTextSize];
  if (!layer || !PIDText(object, id))
    return false;
  CWksDoc* worksheet = layer->GetLinkedWorksheet();
  int row = FindWorksheetRowByID(id, object->GetIDNumber(), layer->m_idColumn, worksheet, 0, -1);
  if (row < 0)
    return false;
  if (int* cache = object->IDNumberRef())
    *cache = row;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    out[i] = kNoValue;
    if (CellNumber(SheetOf(worksheet), row, columns[i], &out[i]))
      any = true;
  }
  return any;
}

bool ObjectHasVariableValue(DisplayObject* object, PlotLayer* layer)
{
  if (!layer || !layer->GetLinkedWorksheet() || !layer->GetMapTypeData())
    return false;
  double v;
  return VariableValue(object, layer->GetLinkedWorksheet(), layer->m_idColumn, layer->m_dataColumns[0], &v, 0, -1);
}

namespace {

bool ValueByRowSearch(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                      int firstRow, int lastRow, bool binary)
{
  char id[kTextSize];
  if (!PIDText(object, id))
    return false;
  if (VariableValueFromObjectOrTable(object, valueColumn, out))
    return true;
  int row = binary ? FindWorksheetRowBinary(id, idColumn, worksheet, firstRow, lastRow, object->GetIDNumber())
                   : FindWorksheetRowByText(id, object->GetIDNumber(), idColumn, worksheet, firstRow, lastRow);
  if (row < 0)
    return false;
  if (int* cache = object->IDNumberRef())
    *cache = row;
  return CellNumber(SheetOf(worksheet), row, valueColumn, out);
}

template <class Filter>
bool HasLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn, Filter pass)
{
  int first, last;
  if (!list || !worksheet || !UsedRows(SheetOf(worksheet), &first, &last))
    return false;
  CMapStatusBar* bar = GetMapStatusBar();
  bool found = false;
  for (int passNo = 1; passNo <= 2 && !found; ++passNo) {
    int counted = 0;
    for (POSITION pos = list->GetHeadPosition(); pos && !found;) {
      DisplayObject* object = list->GetNextObject(pos);
      if (!pass(object))
        continue;
      if (++counted % 10 == 0 && bar) {
        char text[64];
        std::snprintf(text, sizeof text, "Checking boundaries - Pass %d: %d", passNo, counted);
        bar->SetPaneTextNow(0, text);
      }
      double v;
      found = passNo == 1 ? ValueByRowSearch(object, worksheet, idColumn, valueColumn, &v, first, last, true)
                          : ValueByRowSearch(object, worksheet, idColumn, valueColumn, &v, first, last, false);
    }
  }
  if (bar)
    bar->ShowSelectionCount();
  return found;
}

}  // namespace

bool ObjectVariableValueByID(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                             int firstRow, int lastRow)
{
  return ValueByRowSearch(object, worksheet, idColumn, valueColumn, out, firstRow, lastRow, true);
}

bool ObjectVariableValueByID2(DisplayObject* object, CWksDoc* worksheet, int idColumn, int valueColumn, double* out,
                              int firstRow, int lastRow)
{
  return ValueByRowSearch(object, worksheet, idColumn, valueColumn, out, firstRow, lastRow, false);
}

bool ObjectsHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn)
{
  return HasLinkedData(valueColumn, list, worksheet, idColumn,
                       [](DisplayObject* o) { return o->m_kind == DOK_AREA; });
}

bool CurvesHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn)
{
  return HasLinkedData(valueColumn, list, worksheet, idColumn,
                       [](DisplayObject* o) { return o->m_kind == DOK_CURVE; });
}

bool ObjectHasLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn)
{
  return HasLinkedData(valueColumn, list, worksheet, idColumn,
                       [](DisplayObject* o) { return o->IsBoundaryObject(); });
}

bool CurvesOrPointsHaveLinkedData(int valueColumn, CDisplayList* list, CWksDoc* worksheet, int idColumn)
{
  return HasLinkedData(valueColumn, list, worksheet, idColumn,
                       [](DisplayObject* o) { return o->m_kind == DOK_CURVE || o->m_kind == DOK_POINT; });
}

// --- Columns ------------------------------------------------------------------------

const char* ColumnNumberToLetters(int column, char* buffer)
{
  if (column < 0 || column > 701) {
    buffer[0] = 0;
  } else if (column < 26) {
    buffer[0] = static_cast<char>('A' + column);
    buffer[1] = 0;
  } else {
    buffer[0] = static_cast<char>('A' + column / 26 - 1);
    buffer[1] = static_cast<char>('A' + column % 26);
    buffer[2] = 0;
  }
  return buffer;
}

int LettersToColumnNumber(const char* text)
{
  auto letter = [](char c) -> int {
    if (c >= 'a' && c <= 'z')
      return c - 'a';
    if (c >= 'A' && c <= 'Z')
      return c - 'A';
    return -1;
  };
  if (!text || !text[0] || std::strlen(text) > 2)
    return -1;
  int first = letter(text[0]);
  if (first < 0)
    return -1;
  if (!text[1])
    return first;
  int second = letter(text[1]);
  if (second < 0)
    return first;  // a non-letter second character is ignored
  return (first + 1) * 26 + second;
}

bool GetUsedExtent(CWksDoc* worksheet, int* firstRow, int* firstCol, int* lastRow, int* lastCol)
{
  if (!worksheet || !g_wks.engine.wksGetUsedRange)
    return false;
  if (!g_wks.engine.wksGetUsedRange(SheetOf(worksheet), firstRow, firstCol, lastRow, lastCol))
    return false;
  return *lastRow >= *firstRow && *lastCol >= *firstCol;
}

void ColumnLabel(CWksDoc* worksheet, int column, char* buffer)
{
  char letters[3];
  std::snprintf(buffer, kTextSize, "Column %s", ColumnNumberToLetters(column, letters));
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return;
  char text[kTextSize];
  if (g_wks.engine.wksGetCell(SheetOf(worksheet), fr, column, text, sizeof text) != WKS_TEXT)
    return;
  text[kTextSize - 1] = 0;
  size_t used = std::strlen(buffer);
  std::snprintf(buffer + used, kTextSize - used, ": %s", text);
}

int FirstNumericColumn(CWksDoc* worksheet)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return -1;
  int row = lr > fr ? fr + 1 : fr;
  double v;
  for (int c = fc; c <= lc; ++c)
    if (CellNumber(SheetOf(worksheet), row, c, &v))
      return c;
  return -1;
}

bool ValidateColumnList(CWksDoc* worksheet, WORD* count, WORD* columns)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  WORD kept = 0;
  for (WORD i = 0; i < *count && i < kMaxVariables; ++i)
    if (columns[i] >= fc && columns[i] <= lc)
      columns[kept++] = columns[i];
  if (kept == 0) {
    int c = FirstNumericColumn(worksheet);
    columns[0] = static_cast<WORD>(c >= 0 ? c : fc);
    kept = 1;
  }
  *count = kept;
  return true;
}

// ---- an index of an ID column ----

std::string WorksheetIdIndex::Key(const char* text)
{
  const char* begin = text;
  while (*begin == ' ' || *begin == '\t')
    ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
    --end;
  std::string key(begin, end);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return key;
}

WorksheetIdIndex::WorksheetIdIndex(CWksDoc* worksheet, int idColumn, int firstRow, int lastRow)
{
  HWND sheet = SheetOf(worksheet);
  if (!sheet || idColumn < 0)
    return;
  m_rows.reserve(static_cast<size_t>(std::max(0, lastRow - firstRow + 1)));
  char text[kTextSize];
  for (int row = firstRow; row <= lastRow; ++row)
    if (CellText(sheet, row, idColumn, text))
      Add(text, row);
}

int WorksheetIdIndex::Find(const char* id) const
{
  const auto it = m_rows.find(Key(id));
  return it == m_rows.end() ? -1 : it->second;
}

int WorksheetIdIndex::Find(const char* id, int firstRow, int lastRow) const
{
  const std::string key = Key(id);
  const auto it = m_rows.find(key);
  if (it == m_rows.end())
    return -1;
  int row = it->second;
  if (const auto more = m_repeats.find(key); more != m_repeats.end()) {
    const std::vector<int>& rows = more->second;
    const auto at = std::lower_bound(rows.begin(), rows.end(), firstRow);
    row = at == rows.end() ? -1 : *at;
  } else if (row < firstRow) {
    row = -1;
  }
  return row >= 0 && row <= lastRow ? row : -1;
}

void WorksheetIdIndex::Add(const char* id, int row)
{
  std::string key = Key(id);
  if (key.empty())
    return;
  const auto [it, added] = m_rows.emplace(key, row);
  if (added)
    return;
  std::vector<int>& rows = m_repeats[std::move(key)];
  if (rows.empty())
    rows.push_back(it->second);
  rows.insert(std::upper_bound(rows.begin(), rows.end(), row), row);
}
