// Sorting rows of a worksheet block over the real engine: the key order,
// ties, the partial selection, the row moves and their formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// A General format with no colour.
WksFormat PlainFormat()
{
  WksFormat f{};
  // The braces set every field to 0, so the -1 that stands for no colour has to be written
  // afterwards.
  f.backColor = -1;
  return f;
}

// The same vector that RecordReport appends to, so a test sees the ids as soon as the library
// reports them.
std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// A cell: a number, a text, or empty ("" with empty = true).
struct Cell {
  // Put looks at this flag first, so text, number and str do not matter once it is set.
  bool empty = false;
  bool text = false;
  double number = 0;
  std::string str;
};
Cell N(double v) { return Cell{false, false, v, {}}; }
// T("") is still a text cell: Put writes an empty string as WKS_TEXT, while Empty() writes a null
// as WKS_EMPTY. The tests rely on both kinds being available.
Cell T(const char* s) { return Cell{false, true, 0, s}; }
Cell Empty() { return Cell{true, false, 0, {}}; }

// The engine starts once for the whole suite and is shared by its tests. They stay apart because
// each takes sheets under fresh handles and because SetUp empties the shared list of reported ids.
class WksSortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override { g_reported.clear(); }
  // A reference to the live table, not a copy: when a test swaps a function in g_wks.engine, calls
  // through e reach the replacement too.
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  void Put(HWND s, int r, int c, const Cell& v)
  {
    if (v.empty)
      e.wksSetCell(s, r, c, nullptr, WKS_EMPTY);
    else if (v.text)
      e.wksSetCell(s, r, c, v.str.c_str(), WKS_TEXT);
    else
      e.wksSetCell(s, r, c, &v.number, WKS_NUMBER);
  }
  // Column 0 holds the keys, column 1 the row each row came from.
  HWND KeyedSheet(const std::vector<Cell>& keys)
  {
    HWND s = sheets.Fresh();
    // Key i and id i both go to row i, so after a sort column 1 spells out the permutation that
    // was applied.
    for (size_t i = 0; i < keys.size(); ++i) {
      Put(s, static_cast<int>(i), 0, keys[i]);
      double id = static_cast<double>(i);
      e.wksSetCell(s, static_cast<int>(i), 1, &id, WKS_NUMBER);
    }
    return s;
  }
  std::vector<int> Ids(HWND s, int rows)
  {
    std::vector<int> out;
    // At gives -1 for a cell without a number, so a lost id shows up as a mismatch with the
    // expected list.
    for (int r = 0; r < rows; ++r)
      out.push_back(static_cast<int>(sheets.At(s, r, 1)));
    return out;
  }
  std::string Text(HWND s, int r, int c) { return sheets.Shown(s, r, c); }
};

}  // namespace

TEST_F(WksSortTest, KeyOrderOfNumbersTextsAndEmptyCells)
{
  // 3, b, empty, -1, a
  const std::vector<Cell> keys = {N(3), T("b"), Empty(), N(-1), T("a")};
  struct Case {
    uint32_t flags;
    // The original row numbers from top to bottom after the sort, as Ids reads them.
    std::vector<int> ids;
  } cases[] = {
      {0, {3, 0, 4, 1, 2}},                         // -1, 3, a, b, empty
      {WKS_SORT_KEY1_DESCENDING, {2, 1, 4, 0, 3}},  // empty, b, a, 3, -1
  };
  for (const Case& c : cases) {
    HWND s = KeyedSheet(keys);
    // The block is rows 0 to 4 and columns 0 to 1, sorted on column 0; the two -1 say there is no
    // second or third key.
    ASSERT_TRUE(SortWorksheetRange(s, 0, 0, 4, 1, 0, -1, -1, c.flags));
    EXPECT_EQ(Ids(s, 5), c.ids) << "flags " << c.flags;
  }
  EXPECT_TRUE(g_reported.empty());
}

// Key texts longer than a cell buffer are read whole: they differ only
// after their first 300 characters.
TEST_F(WksSortTest, LongKeyTextsCompareOverTheirWholeLength)
{
  // If the comparison stopped inside these 300 equal letters, all five keys would tie and the ids
  // would come out as 0, 1, 2, 3, 4, which neither case expects.
  const std::string lead(300, 'k');
  const std::vector<std::string> texts = {lead + "c", lead + "A", lead + "b", lead + "a", lead + "B"};
  std::vector<Cell> keys;
  for (const std::string& t : texts) keys.push_back(T(t.c_str()));
  struct Case {
    uint32_t flags;
    std::vector<int> ids;
  } cases[] = {
      {0, {3, 1, 2, 4, 0}},                     // a A b B c: lower case first
      {WKS_SORT_IGNORE_CASE, {1, 3, 2, 4, 0}},  // A a b B c: equal keys keep their rows' order
  };
  for (const Case& c : cases) {
    HWND s = KeyedSheet(keys);
    ASSERT_TRUE(SortWorksheetRange(s, 0, 0, 4, 1, 0, -1, -1, c.flags));
    EXPECT_EQ(Ids(s, 5), c.ids) << "flags " << c.flags;
  }
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(WksSortTest, TiesKeepTheirRowOrderAndReverseWhenDescending)
{
  // The second key, 1 + 4e-16, is a different double from 1. An exact comparison would put row 1
  // after row 2 and give 3, 0, 2, 1; the expected 3, 0, 1, 2 needs the three keys to count as
  // equal. Descending reverses the tied rows as well, hence 2, 1, 0 before the 0.5 of row 3.
  struct Case {
    const char* what;
    std::vector<Cell> keys;
    uint32_t flags;
    std::vector<int> ids;
  } cases[] = {
      {"numbers within 1e-15 of the first", {N(1), N(1 + 4e-16), N(1), N(0.5)}, 0, {3, 0, 1, 2}},
      {"the same descending", {N(1), N(1 + 4e-16), N(1), N(0.5)}, WKS_SORT_KEY1_DESCENDING, {2, 1, 0, 3}},
      {"an empty text sorts as an empty cell", {T(""), N(2), Empty(), T("x")}, 0, {1, 3, 0, 2}},
      {"case kept: lower case first", {T("A"), T("a"), T("b"), T("B")}, 0, {1, 0, 2, 3}},
      {"ignore case: a and A equal", {T("A"), T("a"), T("b"), T("B")}, WKS_SORT_IGNORE_CASE, {0, 1, 2, 3}},
      {"ignore case descending: ties reversed",
       {T("A"), T("a"), T("b"), T("B")},
       WKS_SORT_IGNORE_CASE | WKS_SORT_KEY1_DESCENDING,
       {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    HWND s = KeyedSheet(c.keys);
    int last = static_cast<int>(c.keys.size()) - 1;
    ASSERT_TRUE(SortWorksheetRange(s, 0, 0, last, 1, 0, -1, -1, c.flags)) << c.what;
    EXPECT_EQ(Ids(s, last + 1), c.ids) << c.what;
  }
}

TEST_F(WksSortTest, SeveralKeysAgreeWithAStableSortOfTheSameKeys)
{
  // The fixed seed gives the same data on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const int rows = 3000;
  struct Row {
    int a;
    double b;
    int c;
    int id;
  };
  std::vector<Row> data(rows);
  HWND s = sheets.Fresh();
  for (int r = 0; r < rows; ++r) {
    // At most 5 × 7 × 3 = 105 key combinations spread over 3000 rows, so many rows tie on all
    // three keys and their ids test the tie order. The halves in b are exact in a double, which
    // lets the results be compared with ==.
    data[r] = {static_cast<int>(rng() % 5), static_cast<double>(rng() % 7) / 2, static_cast<int>(rng() % 3), r};
    // The cell call reads a double through an untyped pointer, so the int fields are widened into
    // doubles first.
    double a = data[r].a, c = data[r].c, id = r;
    e.wksSetCell(s, r, 0, &a, WKS_NUMBER);
    e.wksSetCell(s, r, 1, &data[r].b, WKS_NUMBER);
    e.wksSetCell(s, r, 2, &c, WKS_NUMBER);
    e.wksSetCell(s, r, 3, &id, WKS_NUMBER);
  }
  // key 1 column 2 ascending, key 2 column 0 descending, key 3 column 1 ascending
  std::vector<int> order(rows);
  // The index array must start out naming each row once; the sort rearranges these numbers.
  for (int r = 0; r < rows; ++r)
    order[r] = r;
  // Afterwards order[i] is the row that belongs at position i. The null last argument means no
  // progress object.
  ASSERT_TRUE(SortRowIndices(s, order.data(), rows, 2, 0, 1, WKS_SORT_KEY2_DESCENDING, nullptr));
  std::vector<Row> want = data;
  // The same three keys written out by hand: c ascending, a descending, b ascending. Rows equal in
  // all three keep their order, which is what an ascending last key asks for, even though key 2
  // descends.
  std::stable_sort(want.begin(), want.end(), [](const Row& x, const Row& y) {
    if (x.c != y.c)
      return x.c < y.c;
    if (x.a != y.a)
      return x.a > y.a;
    return x.b < y.b;
  });
  for (int i = 0; i < rows; ++i)
    ASSERT_EQ(order[i], want[i].id) << "position " << i;

  // and the block itself, every row moved as a whole
  ASSERT_TRUE(SortWorksheetRange(s, 0, 0, rows - 1, 3, 2, 0, 1, WKS_SORT_KEY2_DESCENDING));
  // Columns 0 to 3 hold a, b, c and id, so a row whose cells were torn apart fails in at least one
  // of these checks.
  for (int i = 0; i < rows; ++i) {
    const Row& w = want[i];
    ASSERT_EQ(sheets.At(s, i, 3), w.id) << i;
    ASSERT_EQ(sheets.At(s, i, 0), w.a) << i;
    ASSERT_EQ(sheets.At(s, i, 1), w.b) << i;
    ASSERT_EQ(sheets.At(s, i, 2), w.c) << i;
  }
}

TEST_F(WksSortTest, SelectionPutsTheNthEntryInPlace)
{
  std::mt19937 rng(11);
  const int rows = 501;
  HWND s = sheets.Fresh();
  std::vector<double> values(rows);
  for (int r = 0; r < rows; ++r) {
    // With 100 possible values in 501 rows there must be duplicates, so the checks below compare
    // values and not row numbers, which a tie leaves open.
    values[r] = static_cast<double>(rng() % 100);
    e.wksSetCell(s, r, 0, &values[r], WKS_NUMBER);
  }
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // Both ends, their neighbour at the top, the middle (250 of 501) and one place in between.
  for (int n : {0, 1, 137, 250, 499, 500}) {
    std::vector<int> order(rows);
    for (int r = 0; r < rows; ++r)
      order[r] = r;
    ASSERT_TRUE(SelectRowIndex(s, order.data(), rows, 0, 0, n, nullptr));
    EXPECT_EQ(values[order[n]], sorted[n]) << n;
    // Entries before position n may be in any order among themselves but must not exceed it; those
    // after it must not be smaller.
    for (int i = 0; i < n; ++i)
      ASSERT_LE(values[order[i]], values[order[n]]);
    for (int i = n + 1; i < rows; ++i)
      ASSERT_GE(values[order[i]], values[order[n]]);
  }
  std::vector<int> order(rows, 0);
  g_reported.clear();
  // Valid positions run from 0 to rows - 1, so rows and -1 are both refused, each with one
  // recorded report.
  EXPECT_FALSE(SelectRowIndex(s, order.data(), rows, 0, 0, rows, nullptr));
  EXPECT_FALSE(SelectRowIndex(s, order.data(), rows, 0, 0, -1, nullptr));
  EXPECT_EQ(g_reported, (std::vector<int>{19000, 19000}));
}

TEST_F(WksSortTest, RowsMoveAtMostCountMinusOneTimesWithOrWithoutTheEngineRearrangement)
{
  // without the engine's rearrangement the rows are exchanged through the
  // cell calls: count the writes of two cells per column per exchange
  static int writes = 0;
  // Static because the counting lambda below must convert to a plain function pointer, which rules
  // out captures; it can still reach static variables.
  static BOOL (*realSet)(HWND, int, int, const void*, int) = nullptr;
  realSet = g_wks.engine.wksSetCell;
  WksPermuteRowsFn permute = g_wks.permuteRows;
  ASSERT_NE(permute, nullptr) << "the engine exports its row rearrangement";
  std::mt19937 rng(3);
  for (bool engine : {true, false}) {
    const int rows = 400;
    HWND s = sheets.Fresh();
    std::vector<double> keys(rows);
    for (int r = 0; r < rows; ++r) {
      keys[r] = static_cast<double>(rng() % 1000);
      e.wksSetCell(s, r, 0, &keys[r], WKS_NUMBER);
      std::string t = "row " + std::to_string(r) + std::string(200, 'x');  // longer than any inline buffer
      e.wksSetCell(s, r, 1, t.c_str(), WKS_TEXT);
    }
    // Reset after the sheet is filled, so the count starts at zero in the second pass too and
    // covers the sort alone.
    writes = 0;
    g_wks.engine.wksSetCell = [](HWND sheet, int row, int col, const void* data, int type) -> BOOL {
      ++writes;
      return realSet(sheet, row, col, data, type);
    };
    if (!engine)
      g_wks.permuteRows = nullptr;
    // The result is kept and asserted after both pointers are restored: a failing ASSERT returns
    // from the test at once and would leave the counting function in the shared table for later
    // tests.
    bool ok = SortWorksheetRange(s, 0, 0, rows - 1, 1, 0, -1, -1, 0);
    g_wks.permuteRows = permute;
    g_wks.engine.wksSetCell = realSet;
    ASSERT_TRUE(ok);
    if (engine) {
      EXPECT_EQ(writes, 0);
    } else {
      EXPECT_GT(writes, 0);
      // One exchange writes 2 cells in each of 2 columns, 4 writes. Putting a cycle of k rows in
      // place takes k - 1 exchanges, so 400 rows need at most 399, or 1596 writes.
      EXPECT_EQ(writes % 4, 0);
      EXPECT_LE(writes / 4, rows - 1);
    }
    for (int r = 1; r < rows; ++r)
      ASSERT_LE(sheets.At(s, r - 1, 0), sheets.At(s, r, 0));
    // each text came along with its key
    for (int r = 0; r < rows; ++r) {
      std::string t = Text(s, r, 1);
      // The text begins "row 17xxx": the digits start at offset 4 and stoi stops at the first x,
      // which gives the row the text was written to.
      int from = std::stoi(t.substr(4));
      ASSERT_EQ(keys[from], sheets.At(s, r, 0)) << "engine " << engine << " row " << r;
    }
  }
}

TEST_F(WksSortTest, OwnFormatsMoveWithTheirValuesAndLineFormatsStay)
{
  for (bool engineExchange : {true, false}) {
    WksPermuteRowsFn real = g_wks.permuteRows;
    if (!engineExchange)
      g_wks.permuteRows = nullptr;
    // Keys 3, 2, 1 with ids 0, 1, 2 come out as 1, 2, 3 with ids 2, 1, 0, so rows 0 and 2 trade
    // places.
    HWND s = KeyedSheet({N(3), N(2), N(1)});
    WksFormat fixed = PlainFormat();
    fixed.numericType = 1;
    fixed.digits = 3;
    e.wksSetCellFormat(s, 0, 0, &fixed);  // the 3 shows "3.000"
    WksFormat column = PlainFormat();
    column.numericType = 1;
    column.digits = 1;
    e.wksSetColumnFormat(s, 1, &column);  // every id shows one decimal
    ASSERT_TRUE(SortWorksheetRange(s, 0, 0, 2, 1, 0, -1, -1, 0));
    g_wks.permuteRows = real;
    EXPECT_EQ(Text(s, 0, 0), "1");
    EXPECT_EQ(Text(s, 2, 0), "3.000");
    // Row 0 must give up the format of the 3 that left it, not just receive the new value.
    EXPECT_EQ(e.wksGetCellFormatSource(s, 0, 0), WKS_SOURCE_DEFAULT);
    EXPECT_EQ(e.wksGetCellFormatSource(s, 2, 0), WKS_SOURCE_CELL);
    // The ids moved, yet their format must still come from the column: a move that wrote it into
    // the cells would change the source to WKS_SOURCE_CELL.
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(e.wksGetCellFormatSource(s, r, 1), WKS_SOURCE_COLUMN) << r;
    EXPECT_EQ(Text(s, 0, 1), "2.0");
  }
}

TEST_F(WksSortTest, AStoppedSortReturnsFalseAndAnActionUndoesTheMoves)
{
  struct Stop : WksSortProgress {
    int calls = 0;
    // True for calls 1 to 4 and false on the fifth.
    bool Step(int) override { return ++calls < 5; }
  } stop;
  const int rows = 200;
  HWND s = sheets.Fresh();
  for (int r = 0; r < rows; ++r) {
    double v = rows - r;
    e.wksSetCell(s, r, 0, &v, WKS_NUMBER);
  }
  std::vector<int> order(rows);
  for (int r = 0; r < rows; ++r)
    order[r] = r;
  EXPECT_FALSE(SortRowIndices(s, order.data(), rows, 0, -1, -1, 0, &stop));
  // Exactly 5 also shows that the sort asks no further once it has been told to stop.
  EXPECT_EQ(stop.calls, 5);

  // The action groups all the row moves, so the single wksUndo below takes back the whole sort.
  ASSERT_TRUE(e.wksBeginAction(s, "Sort"));
  ASSERT_TRUE(SortWorksheetRange(s, 0, 0, rows - 1, 0, 0, -1, -1, 0));
  ASSERT_TRUE(e.wksEndAction(s, TRUE));
  EXPECT_EQ(sheets.At(s, 0, 0), 1);
  ASSERT_TRUE(e.wksUndo(s));
  for (int r = 0; r < rows; ++r)
    ASSERT_EQ(sheets.At(s, r, 0), rows - r);
}

// Many rows on few keys of every kind (numbers, texts differing by case
// alone, empty texts and empty cells), beside a plain sort by the key order
// with the row number as the last word: the same rows, each moved whole,
// for one key and for two, either direction, and undone to the start.
TEST_F(WksSortTest, ManyEqualKeysComeOutAsAPlainSortByKeyThenRowPutsThem)
{
  std::mt19937 rng(23);
  const int rows = 4000, columns = 5;
  const char* texts[] = {"pear", "Pear", "apple", "APPLE", "fig", ""};
  std::vector<Cell> k0(rows), k1(rows);
  auto pick = [&]() {
    // One cell in four is a text, one in four empty and half are whole numbers from -4 to 4. The
    // cast to double comes before the subtraction because rng() is unsigned and would wrap below
    // zero.
    switch (rng() % 4) {
      case 0:
        return T(texts[rng() % 6]);
      case 1:
        return Empty();
      default:
        return N(static_cast<double>(rng() % 9) - 4);
    }
  };
  HWND s = sheets.Fresh();
  for (int r = 0; r < rows; ++r) {
    k0[r] = pick();
    k1[r] = pick();
    Put(s, r, 0, k0[r]);
    Put(s, r, 2, k1[r]);
    double id = r;
    e.wksSetCell(s, r, 1, &id, WKS_NUMBER);
    const std::string label = "row " + std::to_string(r);
    e.wksSetCell(s, r, 3, label.c_str(), WKS_TEXT);
    // Rows 0, 3, 6 and so on have no cell in column 4, so the moves must carry blanks along as
    // well as values.
    if (r % 3)
      e.wksSetCell(s, r, 4, &id, WKS_NUMBER);
  }
  // the key order: numbers, texts (letters regardless of case, then lower
  // case first), empty cells and empty texts last
  auto rank = [](const Cell& c) { return c.empty || (c.text && c.str.empty()) ? 2 : c.text ? 1 : 0; };
  // Three-way result for one key, before any direction is applied. Exact equality is enough for
  // numbers here because they are whole, and two cells of rank 2 tie whether they are empty or
  // hold an empty text.
  auto compare = [&](const Cell& a, const Cell& b, bool ignoreCase) {
    if (rank(a) != rank(b))
      return rank(a) < rank(b) ? -1 : 1;
    if (rank(a) == 0)
      return a.number == b.number ? 0 : a.number < b.number ? -1 : 1;
    return rank(a) == 1 ? CompareWksTexts(a.str.c_str(), b.str.c_str(), ignoreCase) : 0;
  };
  // Taken as shown text before the first sort, it serves both as the source of the expected rows
  // and as the state each undo must bring back.
  std::vector<std::vector<std::string>> start(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      start[r].push_back(Text(s, r, c));
  struct Case {
    int key2;
    uint32_t flags;
  } cases[] = {
      {-1, 0},
      {-1, WKS_SORT_KEY1_DESCENDING | WKS_SORT_IGNORE_CASE},
      {2, WKS_SORT_KEY2_DESCENDING},
      {2, WKS_SORT_KEY1_DESCENDING | WKS_SORT_IGNORE_CASE},
  };
  for (const Case& c : cases) {
    const bool ignoreCase = (c.flags & WKS_SORT_IGNORE_CASE) != 0;
    std::vector<int> want(rows);
    for (int r = 0; r < rows; ++r)
      want[r] = r;
    // The direction used is that of the last key looked at. In the fourth case key 1 descends and
    // key 2 ascends, so rows equal in both keep their order; in the second case key 1 is the only
    // key and its ties are reversed.
    std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
      int result = compare(k0[a], k0[b], ignoreCase);
      bool descending = (c.flags & WKS_SORT_KEY1_DESCENDING) != 0;
      if (!result && c.key2 != -1) {
        result = compare(k1[a], k1[b], ignoreCase);
        descending = (c.flags & WKS_SORT_KEY2_DESCENDING) != 0;
      }
      if (!result)
        result = a < b ? -1 : 1;  // equal rows keep their order...
      return (descending ? -result : result) < 0;  // ...reversed by a descending last key
    });
    ASSERT_TRUE(e.wksBeginAction(s, "Sort"));
    ASSERT_TRUE(SortWorksheetRange(s, 0, 0, rows - 1, columns - 1, 0, c.key2, -1, c.flags));
    ASSERT_TRUE(e.wksEndAction(s, TRUE));
    for (int i = 0; i < rows; ++i)
      for (int col = 0; col < columns; ++col)
        ASSERT_EQ(Text(s, i, col), start[want[i]][col]) << "key 2 " << c.key2 << " flags " << c.flags << " row " << i;
    // Each case depends on this: k0, k1 and start describe the rows in their first order, so the
    // next sort must begin from it.
    ASSERT_TRUE(e.wksUndo(s));
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < columns; ++col)
        ASSERT_EQ(Text(s, r, col), start[r][col]) << "undone, row " << r;
  }
}

// Needs no fixture, since the comparison is called directly on strings without a sheet. Results
// are matched exactly as -1, 0 or 1. By character codes "Zed" would precede "abc" and "Banana"
// would precede "apple"; here the letter decides before case does, and a text that is a prefix of
// another comes first.
TEST(WksTextOrder, LettersFirstThenCase)
{
  struct Case {
    const char* a;
    const char* b;
    bool ignoreCase;
    int want;
  } cases[] = {
      {"a", "A", false, -1}, {"A", "a", false, 1},  {"a", "A", true, 0},     {"apple", "Banana", false, -1},
      {"Zed", "abc", true, 1}, {"ab", "abc", false, -1}, {"", "a", false, -1}, {"x1", "X1", true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareWksTexts(c.a, c.b, c.ignoreCase), c.want) << c.a << " / " << c.b;
}
