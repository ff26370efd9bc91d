// Map variables: rows found by primary ID through the real worksheet
// engine, values from the worksheet, the objects and the lookup block, and
// the column helpers.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "link/MapVariables.h"
#include "link/WorksheetIdIndex.h"
#include "link/tests/link_support.h"

namespace {

using linktest::Fill;
using linktest::SetNumber;
using linktest::SetText;

class MapVariablesTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    SetNextRowHint(-1);
    wks = std::make_unique<LXWksDoc>();
  }
  void TearDown() override
  {
    wks.reset();
    LinkFixture::TearDown();
  }
  int Find(const char* id, int cached = -1, int first = 0, int last = -1)
  {
    char buf[256];
    std::strcpy(buf, id);
    int row = FindWorksheetRowByID(buf, cached, 0, wks.get(), first, last);
    EXPECT_STREQ(buf, id) << "the caller's text is restored";
    return row;
  }
  std::unique_ptr<LXWksDoc> wks;
};

TEST_F(MapVariablesTest, IdsAreTrimmedAndComparedWithoutCase)
{
  Fill(wks.get(), {{"PID", "Value"}, {"xyz", "1"}, {"ABC ", "2"}, {"\tdef", "3"}});
  EXPECT_EQ(Find("  abc\t"), 2);
  EXPECT_EQ(Find("DEF"), 3);
  EXPECT_EQ(Find("ab"), -1);
  EXPECT_EQ(Find(" \t "), -1) << "an ID blank after trimming finds nothing";
  EXPECT_EQ(Find(""), -1);
  char id[] = "abc";
  EXPECT_EQ(FindWorksheetRowByID(id, -1, -1, wks.get(), 0, -1), -1);
  EXPECT_EQ(FindWorksheetRowByID(id, -1, 0, nullptr, 0, -1), -1);
}

// The index of a column finds the rows the search finds, the first of a
// repeated ID, and the rows added after it was made.
TEST_F(MapVariablesTest, AnIndexOfTheIdColumnFindsWhatTheSearchFinds)
{
  Fill(wks.get(), {{"PID", "Value"}, {"xyz", "1"}, {"ABC ", "2"}, {"\tdef", "3"}, {"abc", "4"}, {"", "5"}});
  SetNumber(wks.get(), 6, 0, 77);
  WorksheetIdIndex index(wks.get(), 0, 1, 6);
  for (const char* id : {"  abc\t", "DEF", "xyz", "77", "ab", " \t ", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(index.Find(id), Find(id, -1, 1, 6));
  }
  EXPECT_EQ(index.Find("abc"), 2);
  index.Add("New ", 7);
  index.Add("ABC", 9);
  EXPECT_EQ(index.Find("new"), 7);
  EXPECT_EQ(index.Find("abc"), 2);
  EXPECT_EQ(WorksheetIdIndex(wks.get(), -1, 1, 6).Find("xyz"), -1);
  EXPECT_EQ(WorksheetIdIndex(nullptr, 0, 1, 6).Find("xyz"), -1);
}

TEST_F(MapVariablesTest, NumericIdsCompareByTheirDisplayedText)
{
  SetText(wks.get(), 0, 0, "PID");
  SetNumber(wks.get(), 1, 0, 1001);
  WksFormat f;
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(wks->GetSheetWindow(), 1, 0, &f));
  f.numericType = 1;  // fixed
  f.digits = 0;
  f.flags |= 1;  // thousands separator
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(wks->GetSheetWindow(), 1, 0, &f));
  ASSERT_EQ(linktest::CellText(wks.get(), 1, 0), "1,001");
  EXPECT_EQ(Find("1001"), -1);
  EXPECT_EQ(Find("1,001"), 1);
}

TEST_F(MapVariablesTest, DuplicatesResolveByCacheHintBinarySearchThenTopmost)
{
  // sorted: a a b c c c d  (rows 0..6)
  Fill(wks.get(), {{"a"}, {"a"}, {"b"}, {"c"}, {"c"}, {"c"}, {"d"}});
  struct Case {
    const char* what;
    int cached, hint;
    int expected, hintAfter;
  } cases[] = {
      {"cache wins", 5, 3, 5, 6},
      {"a cache that does not match is passed over for the hint", 2, 4, 4, 5},
      {"the hint wins", -1, 4, 4, 5},
      {"the hint is not checked against the first row", -1, 3, 3, 4},
      {"the binary search meets the middle row first", -1, -1, 3, 4},
  };
  for (const Case& c : cases) {
    SetNextRowHint(c.hint);
    EXPECT_EQ(Find("c", c.cached), c.expected) << c.what;
    EXPECT_EQ(GetNextRowHint(), c.hintAfter) << c.what;
  }
  // unsorted: the binary search misses, the linear scan takes the topmost
  std::unique_ptr<LXWksDoc> unsorted = std::make_unique<LXWksDoc>();
  std::swap(wks, unsorted);
  // q m a z q: the binary search meets a, then z, and misses
  Fill(wks.get(), {{"q"}, {"m"}, {"a"}, {"z"}, {"q"}});
  SetNextRowHint(-1);
  EXPECT_EQ(Find("q"), 0);
  EXPECT_EQ(GetNextRowHint(), 1);
  // a range keeps the search inside, but the hint may still answer above it
  SetNextRowHint(-1);
  EXPECT_EQ(Find("q", -1, 2, 4), 4);
  SetNextRowHint(0);
  EXPECT_EQ(Find("q", -1, 2, 4), 0);
  SetNextRowHint(-1);
  EXPECT_EQ(Find("m", -1, 2, 4), -1);
  EXPECT_EQ(GetNextRowHint(), -1) << "a miss keeps the hint";
}

TEST_F(MapVariablesTest, ValuesFallThroughTheObjectAndLookupSources)
{
  Fill(wks.get(), {{"PID", "Pop"}, {"A", "10"}, {"B", "20"}, {"C", "x"}});
  DL_Area* a = AddArea("A");
  DL_Area* b = AddArea("B");
  DL_Area* c = AddArea("C");
  DL_Area* none = AddArea(nullptr);
  // lookup block: 1 column (id 1), values for rows 0..3
  struct Block {
    int32_t n = 1;
    int32_t column = 1;
    double values[4] = {0, 2147483647.0, 2147483648.0, 7};
  } block;
  void* saved = layer->m_hLookupTable;
  layer->m_hLookupTable = &block;
  struct Case {
    const char* what;
    WORD flags;
    DL_Area* object;
    double own;
    int cachedRow;
    bool ok;
    double value;
  } cases[] = {
      {"the worksheet", 0, a, 5, -1, true, 10},
      {"own value with flag 0x2", PLF_OBJECT_VALUES, a, 5, -1, true, 5},
      {"own DBL_MAX falls through to the sheet", PLF_OBJECT_VALUES, b, DBL_MAX, -1, true, 20},
      {"lookup value 2147483647 is a value", PLF_LOOKUP_VALUES, a, 5, 1, true, 2147483647.0},
      {"lookup value 2147483648 is none: the sheet", PLF_LOOKUP_VALUES, b, 5, 2, true, 20},
      {"a cached row of -1 falls through", PLF_LOOKUP_VALUES, a, 5, -1, true, 10},
      {"a text cell is no value", 0, c, 5, -1, false, 0},
      {"no PID label, no value", PLF_OBJECT_VALUES, none, 5, -1, false, 0},
  };
  for (const Case& k : cases) {
    layer->m_flags = static_cast<WORD>((layer->m_flags & ~(PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES)) | k.flags);
    k.object->m_value = k.own;
    k.object->m_idNumber = k.cachedRow;
    double v = -1;
    EXPECT_EQ(VariableValue(k.object, wks.get(), 0, 1, &v, 0, -1), k.ok) << k.what;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.what;
    }
  }
  // a lookup column missing from the block: 5000, then the sheet
  layer->m_flags = static_cast<WORD>((layer->m_flags & ~PLF_OBJECT_VALUES) | PLF_LOOKUP_VALUES);
  a->m_idNumber = 1;
  double v = 0;
  ui.dialogs.clear();
  EXPECT_FALSE(VariableValue(a, wks.get(), 0, 2, &v, 0, -1)) << "the sheet has no number in column C";
  EXPECT_FALSE(ui.dialogs.empty());
  layer->m_hLookupTable = saved;
  layer->m_flags = static_cast<WORD>(layer->m_flags & ~(PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES));
  // no PID: FindWorksheetRowOfObject keeps the cache
  none->m_idNumber = 3;
  EXPECT_EQ(FindWorksheetRowOfObject(none, wks.get(), 0, 0, -1), -1);
  EXPECT_EQ(none->m_idNumber, 3);
  c->m_idNumber = -1;
  EXPECT_EQ(FindWorksheetRowOfObject(c, wks.get(), 0, 0, -1), 3);
  EXPECT_EQ(c->m_idNumber, 3);
  // several columns at once
  WORD cols[2] = {0, 1};
  double out[2];
  layer->m_pWorksheet = wks.get();
  EXPECT_TRUE(ObjectVariableValues(b, layer, 2, cols, out));
  layer->m_pWorksheet = nullptr;
  EXPECT_EQ(out[0], DBL_MAX);
  EXPECT_EQ(out[1], 20);
  char text[256];
  EXPECT_TRUE(ObjectVariableText(c, wks.get(), 0, 1, text, 0, -1));
  EXPECT_STREQ(text, "x");
}

// The engine's cell reads counted.
BOOL (*g_realText)(HWND, int, int, char*, int) = nullptr;
int (*g_realCell)(HWND, int, int, void*, int) = nullptr;
long g_reads = 0;
BOOL CountingText(HWND s, int r, int c, char* b, int n)
{
  ++g_reads;
  return g_realText(s, r, c, b, n);
}
int CountingCell(HWND s, int r, int c, void* b, int n)
{
  ++g_reads;
  return g_realCell(s, r, c, b, n);
}

TEST_F(MapVariablesTest, AWalkInSheetOrderCostsAboutOneReadPerObject)
{
  const int n = 10000;
  HWND sheet = wks->GetSheetWindow();
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "K%05d", i);
    ids.push_back(id);
    g_wks.engine.wksSetCell(sheet, i, 0, id, WKS_TEXT);
    double v = i * 2.0;
    g_wks.engine.wksSetCell(sheet, i, 1, &v, WKS_NUMBER);
  }
  std::vector<DL_Area*> objects;
  std::map<DL_Area*, double> expected;
  for (int i = 0; i < n; ++i) {
    objects.push_back(AddArea(ids[static_cast<size_t>(i)].c_str(), i % 100, i / 100, 1));
    expected[objects.back()] = i * 2.0;
  }
  g_realText = g_wks.engine.wksGetCellText;
  g_realCell = g_wks.engine.wksGetCell;
  g_wks.engine.wksGetCellText = &CountingText;
  g_wks.engine.wksGetCell = &CountingCell;
  SetColumnTextReading(false);  // cell by cell first; the column read once below
  g_reads = 0;
  for (int i = 0; i < n; ++i) {
    double v;
    ASSERT_TRUE(VariableValue(objects[static_cast<size_t>(i)], wks.get(), 0, 1, &v, 0, -1));
    ASSERT_EQ(v, i * 2.0);
  }
  const long firstWalk = g_reads;
  // the second walk finds each object's cached row
  g_reads = 0;
  for (int i = 0; i < n; ++i) {
    double v;
    VariableValue(objects[static_cast<size_t>(i)], wks.get(), 0, 1, &v, 0, -1);
  }
  const long secondWalk = g_reads;
  // shuffled over the sorted sheet without caches: the binary search
  for (DL_Area* o : objects)
    o->m_idNumber = -1;
  std::mt19937 rng(5);
  std::shuffle(objects.begin(), objects.end(), rng);
  g_reads = 0;
  for (DL_Area* o : objects) {
    double v;
    ASSERT_TRUE(VariableValue(o, wks.get(), 0, 1, &v, 0, -1));
  }
  const long shuffled = g_reads;
  // with the column read once for the unchanged sheet: the column, then
  // the hint's cell and the value cell of each object
  SetColumnTextReading(true);
  for (DL_Area* o : objects)
    o->m_idNumber = -1;
  std::shuffle(objects.begin(), objects.end(), rng);
  g_reads = 0;
  for (DL_Area* o : objects) {
    double v;
    ASSERT_TRUE(VariableValue(o, wks.get(), 0, 1, &v, 0, -1));
    ASSERT_EQ(v, expected[o]);
  }
  const long shuffledRead = g_reads;
  g_wks.engine.wksGetCellText = g_realText;
  g_wks.engine.wksGetCell = g_realCell;
  EXPECT_LT(shuffledRead, 4 * n + 16 * 17) << "the ID column once, then two cells an object";
  // each object: its ID cell, then its value cell
  EXPECT_LE(firstWalk, 2 * n + 20) << "after the first search the hint finds each next row at once";
  EXPECT_EQ(secondWalk, 2 * n);
  EXPECT_LT(shuffled, n * 17) << "about log2(10000) reads each";
  EXPECT_GT(shuffled, n * 6);
}

TEST_F(MapVariablesTest, ColumnLettersAndLabels)
{
  struct Case {
    int column;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, ""}, {-1, ""}};
  for (const Case& c : cases) {
    char buf[3];
    EXPECT_STREQ(ColumnNumberToLetters(c.column, buf), c.letters) << c.column;
    if (*c.letters) {
      EXPECT_EQ(LettersToColumnNumber(c.letters), c.column);
    }
  }
  EXPECT_EQ(LettersToColumnNumber("az"), 51);
  EXPECT_EQ(LettersToColumnNumber("B1"), 1);
  EXPECT_EQ(LettersToColumnNumber("AAA"), -1);
  EXPECT_EQ(LettersToColumnNumber("1A"), -1);
  Fill(wks.get(), {{"PID", "", "12", "Population"}, {"a", "x", "3", "4"}});
  char label[256];
  ColumnLabel(wks.get(), 0, label);
  EXPECT_STREQ(label, "Column A: PID");
  ColumnLabel(wks.get(), 2, label);
  EXPECT_STREQ(label, "Column C");
  ColumnLabel(wks.get(), 3, label);
  EXPECT_STREQ(label, "Column D: Population");
  EXPECT_EQ(FirstNumericColumn(wks.get()), 2);
  WORD count = 3, cols[20] = {7, 3, 9};
  EXPECT_TRUE(ValidateColumnList(wks.get(), &count, cols));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(cols[0], 3);
  count = 1;
  cols[0] = 12;
  EXPECT_TRUE(ValidateColumnList(wks.get(), &count, cols));
  EXPECT_EQ(cols[0], 2) << "an emptied list takes the first numeric column";
  LXWksDoc empty;
  EXPECT_FALSE(ValidateColumnList(&empty, &count, cols));
  EXPECT_EQ(FirstNumericColumn(&empty), -1);
}

TEST_F(MapVariablesTest, SearchesWithoutTheHintAndTheLinkedDataChecks)
{
  // unsorted: the binary search misses what the scan finds
  Fill(wks.get(), {{"PID", "V"}, {"q", "1"}, {"m", "x"}, {"a", "3"}, {"z", "4"}, {"Q", "5"}});
  char id[8] = " Q ";
  SetNextRowHint(3);
  EXPECT_EQ(FindWorksheetRowByText(id, -1, 0, wks.get(), 0, -1), 1) << "the topmost, whatever the hint";
  EXPECT_STREQ(id, " Q ");
  EXPECT_EQ(FindWorksheetRowByText(id, 5, 0, wks.get(), 0, -1), 5) << "the cached row first";
  EXPECT_EQ(FindWorksheetRowBinary(id, 0, wks.get(), 0, -1, -1), -1);
  char z[] = "z";
  EXPECT_EQ(FindWorksheetRowBinary(z, 0, wks.get(), 0, -1, -1), 4);
  EXPECT_EQ(GetNextRowHint(), 3) << "neither search moves the hint";
  // linked data: only a number counts; areas pass every filter but curves'
  DL_Area* m = AddArea("m");
  EXPECT_FALSE(ObjectHasLinkedData(1, layer->GetDisplayList(), wks.get(), 0)) << "m holds text";
  EXPECT_FALSE(CurvesHaveLinkedData(1, layer->GetDisplayList(), wks.get(), 0));
  AddArea("Z");
  EXPECT_TRUE(ObjectHasLinkedData(1, layer->GetDisplayList(), wks.get(), 0));
  EXPECT_TRUE(ObjectsHaveLinkedData(1, layer->GetDisplayList(), wks.get(), 0));
  EXPECT_FALSE(CurvesHaveLinkedData(1, layer->GetDisplayList(), wks.get(), 0));
  (void)m;
}

}  // namespace

namespace {

// Every search of the rows, with the column read once or cell by cell.
std::vector<int> SearchAll(LXWksDoc* wks, const std::vector<std::string>& keys, bool reading)
{
  SetColumnTextReading(reading);
  std::vector<int> rows;
  for (int pass = 0; pass < 2; ++pass)  // the second pass searches the read column
    for (const std::string& k : keys)
      for (auto [first, last] : {std::pair{0, -1}, std::pair{3, 40}, std::pair{10, 10}}) {
        char a[256], b[256];
        std::snprintf(a, sizeof a, "%s", k.c_str());
        std::snprintf(b, sizeof b, "%s", k.c_str());
        SetNextRowHint(-1);
        rows.push_back(FindWorksheetRowByID(a, -1, 0, wks, first, last));
        rows.push_back(FindWorksheetRowByText(b, -1, 0, wks, first, last));
        rows.push_back(FindWorksheetRowBinary(b, 0, wks, first, last, -1));
      }
  SetColumnTextReading(true);
  return rows;
}

}  // namespace

TEST_F(MapVariablesTest, SearchesOfAReadColumnFindTheRowsTheCellsGive)
{
  std::mt19937 rng(17);
  std::vector<std::string> keys = {"k03", "K03 ", "k40", "k99", "zzz", "", " ", "7", "1,001", "blank"};
  for (int sheetKind = 0; sheetKind < 3; ++sheetKind) {
    auto doc = std::make_unique<LXWksDoc>();
    HWND sheet = doc->GetSheetWindow();
    for (int r = 0; r < 60; ++r) {
      char id[16];
      std::snprintf(id, sizeof id, "k%02d", sheetKind == 0 ? r / 2 : static_cast<int>(rng() % 50));
      if (r % 11 == 5)
        continue;  // blank cells among them
      if (r % 13 == 7) {
        double v = r;
        g_wks.engine.wksSetCell(sheet, r, 0, &v, WKS_NUMBER);  // numbers by their shown text
      } else {
        g_wks.engine.wksSetCell(sheet, r, 0, id, WKS_TEXT);
      }
    }
    if (sheetKind == 2) {  // a sheet sorted but for a few rows
      g_wks.engine.wksSetCell(sheet, 20, 0, "a00", WKS_TEXT);
      g_wks.engine.wksSetCell(sheet, 41, 0, "k03", WKS_TEXT);
    }
    EXPECT_EQ(SearchAll(doc.get(), keys, true), SearchAll(doc.get(), keys, false)) << sheetKind;
  }
}

TEST_F(MapVariablesTest, AChangedCellIsSeenByTheNextSearch)
{
  HWND sheet = wks->GetSheetWindow();
  for (int r = 0; r < 40; ++r) {
    char id[16];
    std::snprintf(id, sizeof id, "k%02d", r);
    g_wks.engine.wksSetCell(sheet, r, 0, id, WKS_TEXT);
  }
  for (int i = 0; i < 40; ++i) {  // the column is read after some searches
    SetNextRowHint(-1);
    ASSERT_EQ(Find("k25"), 25);
  }
  g_wks.engine.wksSetCell(sheet, 25, 0, "k25x", WKS_TEXT);
  SetNextRowHint(-1);
  EXPECT_EQ(Find("k25"), -1);
  SetNextRowHint(-1);
  EXPECT_EQ(Find("k25x"), 25);
  g_wks.engine.wksSetCell(sheet, 26, 0, "k25", WKS_TEXT);
  for (int i = 0; i < 40; ++i) {
    SetNextRowHint(-1);
    ASSERT_EQ(Find("k25"), 26) << i;
  }
  // the whole sheet cleared: nothing is found
  g_wks.engine.wksClearSheet(sheet);
  SetNextRowHint(-1);
  EXPECT_EQ(Find("k26"), -1);
}

namespace {

// The searches of every key over a few ranges (the scan of the read column
// answered by its index or row after row): by ID from the top (no cache,
// no hint), by text, and the binary search.
std::vector<int> SearchKeys(LXWksDoc* wks, int column, const std::vector<std::string>& keys,
                            const std::vector<std::pair<int, int>>& ranges, bool indexed)
{
  SetIdIndexLookup(indexed);
  std::vector<int> rows;
  for (const std::string& k : keys)
    for (auto [first, last] : ranges) {
      char a[256], b[256];
      std::snprintf(a, sizeof a, "%s", k.c_str());
      std::snprintf(b, sizeof b, "%s", k.c_str());
      SetNextRowHint(-1);
      rows.push_back(FindWorksheetRowByID(a, -1, column, wks, first, last));
      rows.push_back(FindWorksheetRowByText(b, -1, column, wks, first, last));
    }
  SetIdIndexLookup(true);
  return rows;
}

}  // namespace

// Random edits of two columns of two sheets, with searches between them
// that move from sheet to sheet and column to column: after each edit the
// index of the read column finds the rows the scan finds (the first of a
// repeated ID inside the range, none for blank cells and other texts).
TEST_F(MapVariablesTest, TheIndexOfAReadColumnFindsWhatTheScanFindsThroughRandomEdits)
{
  std::mt19937 rng(23);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int rows = 80;
  std::unique_ptr<LXWksDoc> sheets[2] = {std::make_unique<LXWksDoc>(), std::make_unique<LXWksDoc>()};
  // IDs with repeats, in other cases and with blanks and tabs around them
  auto randomId = [&]() -> std::string {
    char id[32];
    std::snprintf(id, sizeof id, "%sk%02d%s", pick(5) == 0 ? " " : "", pick(30), pick(7) == 0 ? "\t" : "");
    std::string s = id;
    if (pick(4) == 0)
      for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (auto& s : sheets)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 2; ++c)
        g_wks.engine.wksSetCell(s->GetSheetWindow(), r, c, randomId().c_str(), WKS_TEXT);
  std::vector<std::string> keys = {"", " ", "7", "k99", "K0"};
  for (int i = 0; i < 30; ++i)
    keys.push_back(i % 3 ? "k" + std::to_string(10 + i) : " K" + std::to_string(10 + i) + " ");
  for (int i = 0; i < 10; ++i)
    keys.push_back("k0" + std::to_string(i));
  int found = 0;
  for (int edit = 0; edit < 60; ++edit) {
    SCOPED_TRACE(edit);
    LXWksDoc* wks = sheets[pick(2)].get();
    const int column = pick(2);
    HWND sheet = wks->GetSheetWindow();
    const int row = pick(rows + 5);  // now and then past the used rows
    switch (pick(6)) {
      case 0:
        g_wks.engine.wksSetCell(sheet, row, column, nullptr, WKS_EMPTY);
        break;
      case 5:  // the rows below move up
        g_wks.engine.wksDeleteRows(sheet, row, 1);
        break;
      case 1: {
        const double v = pick(12);  // a number, found by its shown text
        g_wks.engine.wksSetCell(sheet, row, column, &v, WKS_NUMBER);
        break;
      }
      case 2:
        g_wks.engine.wksSetCell(sheet, row, column, "  ", WKS_TEXT);
        break;
      default:
        g_wks.engine.wksSetCell(sheet, row, column, randomId().c_str(), WKS_TEXT);
    }
    const std::vector<std::pair<int, int>> ranges = {{0, -1}, {pick(20), 30 + pick(50)}, {row, row}, {1, rows + 3}};
    // the scans row after row first: they read the column for its state,
    // and the indexed searches then find it read
    const std::vector<int> scanned = SearchKeys(wks, column, keys, ranges, false);
    const std::vector<int> indexed = SearchKeys(wks, column, keys, ranges, true);
    ASSERT_EQ(indexed, scanned) << "sheet " << (wks == sheets[0].get() ? 0 : 1) << " column " << column;
    for (size_t i = 0; i < scanned.size(); ++i)
      found += scanned[i] >= 0;
  }
  EXPECT_GT(found, 1000) << "most searches found a row";
  for (auto& s : sheets)
    s.reset();
}

// The index keeps every row of a repeated ID: a range that starts past the
// first one finds the next inside it.
TEST_F(MapVariablesTest, AnIndexFindsTheFirstRowOfARepeatedIdInsideARange)
{
  WorksheetIdIndex index;
  index.Add("b", 2);
  index.Add(" A ", 3);
  index.Add("a", 9);
  index.Add("A\t", 6);
  index.Add("", 4);
  struct Case {
    const char* id;
    int first, last, row;
  } cases[] = {{"a", 0, 20, 3}, {"a", 4, 20, 6}, {"a", 7, 20, 9}, {"a", 7, 8, -1}, {"a", 10, 20, -1},
               {"b", 0, 1, -1}, {"b", 2, 2, 2},  {"b", 3, 9, -1},  {"", 0, 9, -1},  {"c", 0, 9, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(index.Find(c.id, c.first, c.last), c.row) << c.id << " " << c.first << ".." << c.last;
  EXPECT_EQ(index.Find("A"), 3) << "the first row added";
}
