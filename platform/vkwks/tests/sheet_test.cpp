// The sheet's store, formats, structure operations and undo.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <random>

#include "vkwks/WksSheet.h"

using namespace vkwks;

namespace {

// The whole content of a sheet as a map, for comparisons.
using Cells = std::map<std::pair<int, int>, std::string>;
// Walks the used range and gives each number or text a tag, so a number 1 and a text "1" stay
// different. Numbers go through std::to_string, which keeps six decimals, so smaller differences
// do not show. Of an own format only the digits are compared.
Cells Content(const Sheet& s)
{
  Cells out;
  int r0, c0, r1, c1;
  // An empty sheet has no used range and gives an empty map.
  if (!s.UsedRange(&r0, &c0, &r1, &c1))
    return out;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      int t = s.GetType(r, c);
      if (t == WKS_NUMBER)
        out[{r, c}] = "n" + std::to_string(s.GetNumber(r, c));
      else if (t == WKS_TEXT)
        out[{r, c}] = "t" + s.GetText(r, c);
      // An empty cell with a format of its own gets an entry here too: += creates the string, so
      // three digits give "/f3". Formats inherited from a row or column are left out.
      if (s.HasOwnFormat(r, c))
        out[{r, c}] += "/f" + std::to_string(s.CellFormat(r, c).digits);
    }
  return out;
}

// Lets a temporary such as Digits(1) be passed where a pointer is wanted. The temporary dies at
// the end of the full expression, so the pointer must not be kept in a variable.
const WksFormat* ptr(const WksFormat& f) { return &f; }

// A Fixed format whose digits serve as a mark: a test reads them back to tell which of several
// formats it got.
WksFormat Digits(int d)
{
  WksFormat f = WksDefaultFormat();
  f.numericType = 1;
  f.digits = static_cast<uint8_t>(d);
  return f;
}

}  // namespace

TEST(Sheet, StoresNumbersTextsAndEmptiesSparsely)
{
  Sheet s;
  EXPECT_TRUE(s.SetNumber(0, 0, 1.5));
  EXPECT_TRUE(s.SetText(kMaxRow, 3, "last row"));
  EXPECT_TRUE(s.SetNumber(5000, 1, -2));
  EXPECT_FALSE(s.SetNumber(kMaxRow + 1, 0, 1));
  EXPECT_FALSE(s.SetNumber(0, kMaxCol + 1, 1));
  EXPECT_EQ(s.GetType(0, 0), WKS_NUMBER);
  EXPECT_EQ(s.GetNumber(0, 0), 1.5);
  EXPECT_EQ(s.GetText(kMaxRow, 3), "last row");
  EXPECT_EQ(s.GetType(1, 0), WKS_EMPTY);
  int r0, c0, r1, c1;
  ASSERT_TRUE(s.UsedRange(&r0, &c0, &r1, &c1));
  // The corners come from different cells: row 0 and column 0 from the first number, kMaxRow and
  // column 3 from the text. Column 2 lies inside this range but holds nothing, so it has no extent
  // below.
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({0, 0, kMaxRow, 3}));
  int a, b;
  ASSERT_TRUE(s.ColumnExtent(1, &a, &b));
  EXPECT_EQ(a, 5000);
  EXPECT_EQ(b, 5000);
  EXPECT_FALSE(s.ColumnExtent(2, &a, &b));
  // a text replaced by a number and then emptied leaves nothing behind
  s.SetText(0, 0, "x");
  s.SetNumber(0, 0, 3);
  s.SetEmpty(0, 0);
  s.SetEmpty(kMaxRow, 3);
  s.SetEmpty(5000, 1);
  EXPECT_FALSE(s.UsedRange(&r0, &c0, &r1, &c1));
  // An empty sheet also sets the corners, with the last row before the first, so a loop from r0 to
  // r1 runs zero times.
  EXPECT_LT(r1, r0);
  EXPECT_EQ(s.UsedColumnCount(), 0);
}

// The nearest level wins: cell, then row, then column, then default. Cell (4,2) has all three
// formats and takes its own.
TEST(Sheet, FormatSourcesByLevel)
{
  Sheet s;
  s.SetColumnFormat(2, ptr(Digits(1)));
  s.SetRowFormat(4, ptr(Digits(2)));
  s.SetCellFormat(4, 2, ptr(Digits(3)));
  struct Case {
    int row, col, source, digits;
  } cases[] = {
      {0, 0, WKS_SOURCE_DEFAULT, 2}, {0, 2, WKS_SOURCE_COLUMN, 1}, {4, 0, WKS_SOURCE_ROW, 2},
      {4, 2, WKS_SOURCE_CELL, 3},    {5, 2, WKS_SOURCE_COLUMN, 1},
  };
  for (const Case& c : cases) {
    // The source is checked as well as the digits because the default and the row format both have
    // 2 digits; only the source tells (0,0) from (4,0).
    EXPECT_EQ(s.FormatSource(c.row, c.col), c.source) << c.row << "," << c.col;
    EXPECT_EQ(s.CellFormat(c.row, c.col).digits, c.digits) << c.row << "," << c.col;
  }
  EXPECT_EQ(s.FormatSource(-1, 0), -1);
  // a format of its own counts as used; removing it empties the sheet again
  int r0, c0, r1, c1;
  EXPECT_TRUE(s.UsedRange(&r0, &c0, &r1, &c1));
  s.SetCellFormat(4, 2, nullptr);
  EXPECT_EQ(s.FormatSource(4, 2), WKS_SOURCE_ROW);
  // The row and column formats are still set, so this also shows that they do not make a range
  // used, unlike a cell's own format.
  EXPECT_FALSE(s.UsedRange(&r0, &c0, &r1, &c1));
}

TEST(Sheet, DisplayTextOfFormats)
{
  // The arguments are type, digits, flags, date format and time format. The cases show type 0 as
  // General, 1 as Fixed, 2 as exponent form, 3 as currency and 4 as date or time; flag 1 adds the
  // thousands separators in the Fixed case.
  auto fmt = [](int type, int digits, int flags = 0, int date = 0, int time = 0) {
    WksFormat f = WksDefaultFormat();
    f.numericType = static_cast<uint8_t>(type);
    f.digits = static_cast<uint8_t>(digits);
    f.flags = static_cast<uint16_t>(flags);
    f.dateFormat = static_cast<uint8_t>(date);
    f.timeFormat = static_cast<uint8_t>(time);
    return f;
  };
  double when = DateToNumber(1998, 3, 9, 13, 30, 55);
  struct Case {
    double value;
    WksFormat format;
    const char* text;
  } cases[] = {
      {42, fmt(0, 2), "42"},
      {0.1, fmt(0, 2), "0.1"},
      {1234567.891, fmt(1, 2, 1), "1,234,567.89"},
      {-1234.5, fmt(1, 1), "-1234.5"},
      {1500, fmt(2, 2), "1.50E+03"},
      {-3.5, fmt(3, 2), "-$3.50"},
      {1234.5, fmt(3, 2), "$1,234.50"},
      {when, fmt(4, 0, 0, 2), "3/9/98"},
      {when, fmt(4, 0, 0, 9), "March 9, 1998"},
      {when, fmt(4, 0, 0, 13, 0), "9-Mar-1998"},
      {when, fmt(4, 0, 0, 0, 2), "1:30 PM"},
      {when, fmt(4, 0, 0, 12, 3), "3/9/1998 13:30:55"},
      {1.5625, fmt(4, 0, 0, 0, 6), "37:30:00"},
  };
  // The last case shows a duration that passes one day: 1.5625 days are 37.5 hours, shown as
  // 37:30:00 and not wrapped to 13:30:00.
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value;
}

TEST(Sheet, DateNumbersCountDaysFrom18991230)
{
  EXPECT_EQ(DateToNumber(1899, 12, 30), 0);
  // December 30 is day 0 and December 31 day 1, so the first day of 1900 is 2. Earlier dates count
  // below zero.
  EXPECT_EQ(DateToNumber(1900, 1, 1), 2);
  EXPECT_EQ(DateToNumber(1998, 3, 9), 35863);
  EXPECT_EQ(DateToNumber(1899, 12, 29), -1);
  int y, m, d, h, mi;
  double sec;
  // The fraction is the time of day: .5 is 12:00.
  ASSERT_TRUE(NumberToDate(35863.5, &y, &m, &d, &h, &mi, &sec));
  EXPECT_EQ(std::vector<int>({y, m, d, h, mi}), std::vector<int>({1998, 3, 9, 12, 0}));
  // A number too far out for a date is refused instead of giving some wrapped date.
  EXPECT_FALSE(NumberToDate(1e9, &y, &m, &d, &h, &mi, &sec));
}

// Surrounding blanks, a sign, an exponent and leading zeros are accepted. "inf", "nan" and "0x10"
// are refused although strtod would read them, and so is text with anything left over, such as
// "12abc" or "1,000".
TEST(Sheet, ParsesTypedNumbersOnly)
{
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"12.5", true, 12.5}, {" -3 ", true, -3}, {"+4e2", true, 400}, {".5", true, 0.5},
      {"1,000", false, 0},  {"inf", false, 0},  {"nan", false, 0},   {"0x10", false, 0},
      {"", false, 0},       {"-", false, 0},    {"007", true, 7},    {"12abc", false, 0},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseNumber(c.text, &v), c.number) << c.text;
    // The value is compared only on success; what v holds after a refusal is not part of the test.
    if (c.number) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// The structure operations against a model of the cells they move.
TEST(Sheet, StructureOperationsMoveCellsAsAModelDoes)
{
  // Each case pairs the sheet's operation with a small function that says where one cell ends up.
  // Rows and columns count from 0, so B2:C3 is the block (1,1) to (2,2), both corners included.
  struct Op {
    const char* name;
    std::function<bool(Sheet&)> run;
    std::function<bool(int r, int c, int* nr, int* nc)> move;  // where a cell goes; false: it is gone
  } ops[] = {
      {"insert down B2:C3", [](Sheet& s) { return s.InsertCellsDown(1, 1, 2, 2); },
       [](int r, int c, int* nr, int* nc) { *nc = c; *nr = (c >= 1 && c <= 2 && r >= 1) ? r + 2 : r; return true; }},
      {"delete up B2:C3", [](Sheet& s) { return s.DeleteCellsUp(1, 1, 2, 2); },
       [](int r, int c, int* nr, int* nc) {
         *nc = c;
         // Cells in other columns or above the block stay where they are.
         if (c < 1 || c > 2 || r < 1) { *nr = r; return true; }
         // Rows 1 and 2 of these columns are the deleted block; what lies below moves up by its
         // height, so row 3 becomes row 1.
         if (r <= 2) return false;
         *nr = r - 2;
         return true;
       }},
      {"insert right B2:C3", [](Sheet& s) { return s.InsertCellsRight(1, 1, 2, 2); },
       [](int r, int c, int* nr, int* nc) { *nr = r; *nc = (r >= 1 && r <= 2 && c >= 1) ? c + 2 : c; return true; }},
      {"delete left B2:C3", [](Sheet& s) { return s.DeleteCellsLeft(1, 1, 2, 2); },
       [](int r, int c, int* nr, int* nc) {
         *nr = r;
         if (r < 1 || r > 2 || c < 1) { *nc = c; return true; }
         // The same rule turned sideways: columns 1 and 2 vanish and column 3 becomes column 1.
         if (c <= 2) return false;
         *nc = c - 2;
         return true;
       }},
      {"insert rows 3..4", [](Sheet& s) { return s.InsertRows(3, 2); },
       [](int r, int c, int* nr, int* nc) { *nc = c; *nr = r >= 3 ? r + 2 : r; return true; }},
      {"delete rows 3..4", [](Sheet& s) { return s.DeleteRows(3, 2); },
       [](int r, int c, int* nr, int* nc) { *nc = c; if (r == 3 || r == 4) return false; *nr = r > 4 ? r - 2 : r; return true; }},
      {"insert columns B", [](Sheet& s) { return s.InsertColumns(1, 1); },
       [](int r, int c, int* nr, int* nc) { *nr = r; *nc = c >= 1 ? c + 1 : c; return true; }},
      {"delete columns B..C", [](Sheet& s) { return s.DeleteColumns(1, 2); },
       [](int r, int c, int* nr, int* nc) { *nr = r; if (c == 1 || c == 2) return false; *nc = c > 2 ? c - 2 : c; return true; }},
      {"clear B2:C3", [](Sheet& s) { return s.ClearCells(1, 1, 2, 2); },
       [](int r, int c, int* nr, int* nc) { *nr = r; *nc = c; return !(r >= 1 && r <= 2 && c >= 1 && c <= 2); }},
  };
  // A fixed seed gives the same cells on each run, as the standard fixes the output of mt19937, so
  // a failure can be repeated.
  std::mt19937 rng(7);
  for (const Op& op : ops) {
    Sheet s;
    for (int i = 0; i < 60; ++i) {
      // Cells fall in rows 0 to 11 and columns 0 to 5, so that there can be content on all sides
      // of the block. A later draw may hit the same cell and replace what it held.
      int r = static_cast<int>(rng() % 12), c = static_cast<int>(rng() % 6);
      if (rng() % 3 == 0) {
        s.SetText(r, c, "t" + std::to_string(i));
      } else {
        s.SetNumber(r, c, i);
      }
      // About one draw in five adds an own format, which must travel with its cell; Content shows
      // it as the "/f" part.
      if (rng() % 5 == 0)
        s.SetCellFormat(r, c, ptr(Digits(i % 7)));
    }
    Cells before = Content(s), expected;
    for (const auto& [pos, v] : before) {
      int nr, nc;
      // nr and nc are read only when move returns true, as a deleted cell may leave them unset.
      if (op.move(pos.first, pos.second, &nr, &nc))
        expected[{nr, nc}] = v;
    }
    // The action makes the operation one step, so that a single Undo and a single Redo cover all
    // the cells it moved.
    s.BeginAction("Op");
    ASSERT_TRUE(op.run(s)) << op.name;
    s.EndAction(true);
    EXPECT_EQ(Content(s), expected) << op.name;
    ASSERT_TRUE(s.Undo()) << op.name;
    EXPECT_EQ(Content(s), before) << op.name << " undone";
    ASSERT_TRUE(s.Redo()) << op.name;
    EXPECT_EQ(Content(s), expected) << op.name << " redone";
  }
}

TEST(Sheet, InsertRowsMovesRowFormatsAndHeightsAndUndoRestoresThem)
{
  Sheet s;
  s.SetRowFormat(5, ptr(Digits(4)));
  s.SetRowHeight(6, 400);
  s.SetColumnWidth(3, 2000);
  s.BeginAction("Insert");
  ASSERT_TRUE(s.InsertRows(2, 3));
  ASSERT_TRUE(s.InsertColumns(0, 1));
  // Both inserts belong to one action, so the one Undo below must put back rows and columns
  // together.
  s.EndAction(true);
  EXPECT_FALSE(s.RowHasFormat(5));
  EXPECT_TRUE(s.RowHasFormat(8));
  EXPECT_EQ(s.RowHeight(9), 400);
  EXPECT_EQ(s.ColumnWidth(4), 2000);
  // Old column 2 has moved here with its default width; the set width went on to column 4.
  EXPECT_EQ(s.ColumnWidth(3), kDefaultColumnWidth);
  ASSERT_TRUE(s.Undo());
  EXPECT_TRUE(s.RowHasFormat(5));
  EXPECT_EQ(s.RowHeight(6), 400);
  EXPECT_EQ(s.ColumnWidth(3), 2000);
}

TEST(Sheet, CellsPushedOffTheSheetRefuseTheInsert)
{
  Sheet s;
  s.SetNumber(kMaxRow, 0, 1);
  // The number in the last row would fall off the end, so the insert returns false and leaves it
  // in place. InsertRows refuses for the same reason, since it moves the whole width of the sheet.
  EXPECT_FALSE(s.InsertCellsDown(0, 0, 0, 0));
  EXPECT_FALSE(s.InsertRows(0, 1));
  EXPECT_EQ(s.GetNumber(kMaxRow, 0), 1);
  EXPECT_TRUE(s.InsertCellsDown(0, 1, 0, 1));  // another column has room
}

TEST(Sheet, NamedUndoAndRedo)
{
  Sheet s;
  EXPECT_FALSE(s.CanUndo());
  s.BeginAction("Entry");
  s.SetText(0, 0, "a");
  s.EndAction(true);
  s.BeginAction("Paste");
  s.SetNumber(0, 0, 2);
  s.SetNumber(1, 0, 3);
  s.EndAction(true);
  EXPECT_EQ(s.UndoName(), "Paste");
  ASSERT_TRUE(s.Undo());
  // One Undo takes back both edits of "Paste": the first cell gets its earlier text back and the
  // second becomes empty.
  EXPECT_EQ(s.GetText(0, 0), "a");
  EXPECT_EQ(s.GetType(1, 0), WKS_EMPTY);
  EXPECT_EQ(s.UndoName(), "Entry");
  EXPECT_EQ(s.RedoName(), "Paste");
  ASSERT_TRUE(s.Undo());
  EXPECT_EQ(s.GetType(0, 0), WKS_EMPTY);
  // With no step left, Undo only returns false, and the step just undone can still be redone.
  EXPECT_FALSE(s.Undo());
  ASSERT_TRUE(s.Redo());
  EXPECT_EQ(s.GetText(0, 0), "a");
  // a new action forgets what could be redone
  s.BeginAction("Clear");
  s.ClearCells(0, 0, 0, 0);
  s.EndAction(true);
  EXPECT_FALSE(s.CanRedo());
  // names are cut to 39 characters
  s.BeginAction(std::string(60, 'x'));
  s.SetNumber(3, 3, 1);
  s.EndAction(true);
  EXPECT_EQ(s.UndoName().size(), 39u);
}

TEST(Sheet, FailedActionLeavesTheSheetAsItWas)
{
  Sheet s;
  s.SetNumber(0, 0, 1);
  Cells before = Content(s);
  s.BeginAction("Paste");
  s.SetNumber(0, 0, 9);
  s.SetText(4, 4, "x");
  // Moves the cells just edited down two rows, so the rollback has to take back a structure change
  // on top of cell changes.
  s.InsertRows(0, 2);
  s.EndAction(false);
  EXPECT_EQ(Content(s), before);
  // An action ended with false is rolled back and leaves no undo step behind.
  EXPECT_FALSE(s.CanUndo());
}

// The question is asked when a change needs much undo memory. Answer 1 goes on and keeps the undo
// step, 2 goes on without undo, and 3 gives up the change.
TEST(Sheet, UndoMemoryAnswers)
{
  struct Case {
    int answer;
    bool done, undoable;
  } cases[] = {{1, true, true}, {2, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    Sheet s;
    for (int r = 0; r < 50000; ++r)
      s.SetNumber(r, 0, r);
    s.BeginAction("Small");
    s.SetNumber(0, 1, 1);
    s.EndAction(true);
    int asked = 0;
    // Set only after "Small" has ended, so the count covers the deletion alone.
    s.undoMemoryQuestion = [&](int64_t) { ++asked; return c.answer; };
    s.BeginAction("Delete");
    bool ok = s.DeleteRows(0, 10);
    // With answer 3, DeleteRows returns false and the action is closed as failed.
    s.EndAction(ok);
    EXPECT_EQ(asked, 1) << c.answer;
    EXPECT_EQ(ok, c.done) << c.answer;
    // Without rows 0 to 9, old row 10 with its value 10 comes first; a refused deletion leaves 0
    // there.
    EXPECT_EQ(s.GetNumber(0, 0), c.done ? 10 : 0) << c.answer;
    EXPECT_EQ(s.CanUndo() && s.UndoName() == "Delete", c.undoable) << c.answer;
    if (c.answer == 2) {
      EXPECT_FALSE(s.CanUndo());
    }  // older steps cannot be undone across it
  }
}

TEST(Sheet, SortsRowsByKeys)
{
  Sheet s;
  const char* names[] = {"pear", "Apple", "fig", "apple"};
  double values[] = {2, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    s.SetText(i, 0, names[i]);
    s.SetNumber(i, 1, values[i]);
  }
  s.SetNumber(4, 1, 0);  // no key: last
  // The arguments are the block's corners, the key columns and a descending flag for each key.
  // Case is ignored in the comparison, so "Apple" and "apple" stand together before "fig".
  ASSERT_TRUE(s.SortRows(0, 0, 4, 1, {0}, {false}));
  EXPECT_EQ(s.GetText(0, 0), "Apple");
  EXPECT_EQ(s.GetText(1, 0), "apple");
  EXPECT_EQ(s.GetText(2, 0), "fig");
  EXPECT_EQ(s.GetText(3, 0), "pear");
  // The number 2 came along with "pear": whole rows of the block move, not just the key column.
  EXPECT_EQ(s.GetNumber(3, 1), 2);
  EXPECT_EQ(s.GetType(4, 0), WKS_EMPTY);
  // The first key is column 1 descending, giving 3, 2, 2, 1, 0; the second, the name ascending,
  // decides between the two rows with 2.
  ASSERT_TRUE(s.SortRows(0, 0, 4, 1, {1, 0}, {true, false}));
  EXPECT_EQ(s.GetNumber(0, 1), 3);
  EXPECT_EQ(s.GetText(1, 0), "fig");  // 2 and 2: by name
  EXPECT_EQ(s.GetText(2, 0), "pear");
}

TEST(Sheet, ModifiedFlagIsAnnounced)
{
  Sheet s;
  std::vector<bool> seen;
  s.onModifiedChanged = [&](bool f) { seen.push_back(f); };
  s.SetNumber(0, 0, 1);
  s.SetNumber(0, 1, 1);
  s.SetModified(false);
  // Two edits give one announcement: the second finds the flag already set, and only a change of
  // the flag is reported.
  EXPECT_EQ(seen, std::vector<bool>({true, false}));
}

TEST(Sheet, RowsOfABlockAreRearrangedAtOnceAndUndoneInOneStep)
{
  Sheet s;
  WksFormat fixed = WksDefaultFormat();
  fixed.numericType = 1;
  fixed.digits = 2;
  for (int r = 0; r < 3000; ++r) {  // over two blocks of rows
    s.SetNumber(r, 0, r);
    s.SetText(r, 1, "t" + std::to_string(r));
  }
  s.SetCellFormat(5, 0, &fixed);
  s.SetNumber(10, 2, 99);  // outside the block's columns
  // Entry i names the row whose content goes to row i. In this reversed order row 2994 receives
  // row 5, together with the own format set there.
  std::vector<int> order(3000);
  for (int i = 0; i < 3000; ++i)
    order[i] = 2999 - i;
  ASSERT_TRUE(s.BeginAction("Sort"));
  ASSERT_TRUE(s.PermuteRows(0, 0, 2999, 1, order));
  ASSERT_TRUE(s.EndAction(true));
  EXPECT_EQ(s.GetNumber(0, 0), 2999);
  EXPECT_EQ(s.GetText(0, 1), "t2999");
  EXPECT_EQ(s.GetNumber(2994, 0), 5);
  EXPECT_TRUE(s.HasOwnFormat(2994, 0));
  EXPECT_FALSE(s.HasOwnFormat(5, 0));
  // Column 2 is outside the block, so its value stays in row 10 although columns 0 and 1 of that
  // row moved.
  EXPECT_EQ(s.GetNumber(10, 2), 99);
  ASSERT_TRUE(s.Undo());
  EXPECT_EQ(s.GetNumber(0, 0), 0);
  EXPECT_EQ(s.GetText(2999, 1), "t2999");
  EXPECT_TRUE(s.HasOwnFormat(5, 0));
  // not a permutation of the block's rows: refused, nothing changes
  for (const std::vector<int>& bad : {std::vector<int>{0, 0, 2}, std::vector<int>{0, 1, 3}, std::vector<int>{1, 0}})
    EXPECT_FALSE(s.PermuteRows(0, 0, 2, 1, bad));
  // The refused orders name row 0 twice, name row 3 outside rows 0 to 2, and give two entries for
  // three rows.
  EXPECT_EQ(s.GetNumber(1, 0), 1);
}

// Undo puts the rows back by the way back alone: a rotation (not its own
// inverse), an edit after it in the same action, then redo.
TEST(Sheet, RowsPutInOrderComeBackThroughUndoAndGoAgainThroughRedo)
{
  Sheet s;
  const int rows = 2500;
  for (int r = 0; r < rows; ++r) {
    s.SetNumber(r, 0, r);
    // Every third row has no text, so empty cells have to move as well.
    if (r % 3) s.SetText(r, 1, "t" + std::to_string(r));
  }
  std::vector<int> order(rows);
  // Row 0 receives row 7. Applying the same order again would bring row 14 there, so Undo succeeds
  // only with the inverse order.
  for (int i = 0; i < rows; ++i) order[i] = (i + 7) % rows;
  const int64_t before = s.UndoBytes();
  ASSERT_TRUE(s.BeginAction("Sort"));
  ASSERT_TRUE(s.PermuteRows(0, 0, rows - 1, 1, order));
  s.SetNumber(0, 0, -1);  // row 0 now holds row 7
  ASSERT_TRUE(s.EndAction(true));
  // The limit is one double for each of the 5,000 cells, 40,000 bytes. The order alone, at four
  // bytes a row, takes 10,000.
  EXPECT_LT(s.UndoBytes() - before, static_cast<int64_t>(rows * 2 * sizeof(double)));  // no copy of the cells
  // Checks the rows against the order, or against their first state when sorted is false. An
  // ASSERT that fails leaves only this lambda, not the test.
  auto expectOrdered = [&](bool sorted) {
    for (int i = 0; i < rows; ++i) {
      const int from = sorted ? order[static_cast<size_t>(i)] : i;
      // Row 0 shows -1 from the later edit, but its text must still be that of row 7, so Undo and
      // Redo have to handle the edit and the move in the right sequence.
      ASSERT_EQ(s.GetNumber(i, 0), sorted && i == 0 ? -1 : from) << i;
      if (from % 3)
        ASSERT_EQ(s.GetText(i, 1), "t" + std::to_string(from)) << i;
      else
        ASSERT_EQ(s.GetType(i, 1), WKS_EMPTY) << i;
    }
  };
  expectOrdered(true);
  ASSERT_TRUE(s.Undo());
  expectOrdered(false);
  ASSERT_TRUE(s.Redo());
  expectOrdered(true);
  ASSERT_TRUE(s.Undo());
  expectOrdered(false);
}

// A large block is moved by several threads, a few columns each: every
// column, with its texts, own formats, empty cells and an absent stretch of
// rows, ends as one move of each row would leave it.
TEST(Sheet, ALargeBlockOfManyColumnsMovesEveryCellToItsRow)
{
  Sheet s;
  WksFormat fixed = WksDefaultFormat();
  fixed.numericType = 1;
  fixed.digits = 2;
  const int rows = 150000, cols = 11;
  // Leaves one cell in five empty, and in column 4 also the whole stretch of rows 40000 to 69999.
  auto filled = [](int r, int c) { return (r + c) % 5 != 0 && !(c == 4 && r >= 40000 && r < 70000); };
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      if (!filled(r, c))
        continue;
      // Columns 1, 4, 7 and 10 hold texts. The number r * cols + c is different for each cell, so
      // a cell that lands in a wrong row or column is noticed.
      if (c % 3 == 1)
        s.SetText(r, c, "t" + std::to_string(r * cols + c));
      else
        s.SetNumber(r, c, r * cols + c);
    }
  // Some of these formats fall on empty cells, such as row 388, so a format must move even where
  // there is no content.
  for (int r = 0; r < rows; r += 97)
    s.SetCellFormat(r, 7, &fixed);
  std::vector<int> order(rows);
  // As the factor shares no divisor with the row count, each row appears exactly once. Neighbours
  // are scattered: row 1 receives row 7919 and row 19 receives row 461.
  for (int i = 0; i < rows; ++i)
    order[i] = static_cast<int>((static_cast<long long>(i) * 7919) % rows);  // 7919 is prime to 150000
  ASSERT_TRUE(s.PermuteRows(0, 0, rows - 1, cols - 1, order));
  for (int i = 0; i < rows; ++i) {
    const int from = order[i];
    for (int c = 0; c < cols; ++c) {
      if (!filled(from, c)) {
        ASSERT_EQ(s.GetType(i, c), WKS_EMPTY) << i << " " << c;
      } else if (c % 3 == 1) {
        ASSERT_EQ(s.GetText(i, c), "t" + std::to_string(from * cols + c)) << i << " " << c;
      } else {
        ASSERT_EQ(s.GetNumber(i, c), from * cols + c) << i << " " << c;
      }
    }
    ASSERT_EQ(s.HasOwnFormat(i, 7), from % 97 == 0) << i;
  }
}

// A large block that starts and ends inside blocks of the store, over some
// columns only, and runs past the last filled row: its rows move, split over
// threads, and every cell outside it stays.
TEST(Sheet, ALargeBlockInsideTheSheetMovesItsRowsAndLeavesTheRestAlone)
{
  Sheet s;
  const int rows = 130000, cols = 8, r0 = 1500, r1 = 133333, c0 = 2, c1 = 5;
  auto value = [](int r, int c) { return static_cast<double>(r) * 10 + c; };
  auto filled = [](int r, int c) { return (r * 3 + c) % 7 != 0; };
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      if (filled(r, c)) {
        if (c == 3)
          s.SetText(r, c, "t" + std::to_string(r));
        else
          s.SetNumber(r, c, value(r, c));
      }
  const int n = r1 - r0 + 1;
  std::vector<int> order(n);
  // The entries are rows of the sheet, not offsets into the block, hence the added r0; the first
  // entry is 1511.
  for (int i = 0; i < n; ++i)
    order[i] = r0 + static_cast<int>((static_cast<long long>(i) * 7919 + 11) % n);  // 7919 is prime to n
  ASSERT_TRUE(s.PermuteRows(r0, c0, r1, c1, order));
  for (int r = 0; r <= r1; ++r)
    for (int c = 0; c < cols; ++c) {
      // The loops also visit the rows above the block and the columns on both sides, where each
      // cell must still hold its own row's value.
      const bool inside = r >= r0 && c >= c0 && c <= c1;
      const int from = inside ? order[r - r0] : r;
      // Rows 130000 to 133333 of the block were never filled; wherever the order puts them, the
      // cells must be empty.
      if (from >= rows || !filled(from, c))
        ASSERT_EQ(s.GetType(r, c), WKS_EMPTY) << r << " " << c;
      else if (c == 3)
        ASSERT_EQ(s.GetText(r, c), "t" + std::to_string(from)) << r << " " << c;
      else
        ASSERT_EQ(s.GetNumber(r, c), value(from, c)) << r << " " << c;
    }
  EXPECT_EQ(s.GetType(r1 + 1, c0), WKS_EMPTY);
}

TEST(Sheet, NumbersShowAsPrintfWouldPrintThem)
{
  // General: whole numbers below 1e15 as integers, others with 15 digits;
  // Fixed with its decimals
  WksFormat general = WksDefaultFormat();
  WksFormat fixed = WksDefaultFormat();
  fixed.numericType = 1;
  const double values[] = {0, -0.0, 1, -7, 123456789012345, 1e15, 1.5, -2.25, 0.1, 1.0 / 3, 6.02214076e23,
                           -1e-300, 99999999999999.9, 1e300, 2.5, 3.5, -0.5};
  for (double v : values) {
    // Large enough for the longest case: 1e300 with 7 decimals has 301 digits, a point and the
    // decimals.
    char want[512];
    // Repeats the rule for General: 123456789012345 prints as an integer, while 1e15 is just past
    // the limit and prints as 1e+15. Negative zero counts as whole and keeps its sign, "-0".
    if (std::fabs(v) < 1e15 && v == std::floor(v))
      std::snprintf(want, sizeof want, "%.0f", v);
    else
      std::snprintf(want, sizeof want, "%.15g", v);
    EXPECT_EQ(FormatNumber(v, general), want) << v;
    // With 0 digits, ties go to the even neighbour: 2.5 shows as 2 and 3.5 as 4.
    for (int digits : {0, 2, 7}) {
      fixed.digits = static_cast<uint8_t>(digits);
      std::snprintf(want, sizeof want, "%.*f", digits, v);
      EXPECT_EQ(FormatNumber(v, fixed), want) << v << " with " << digits;
    }
  }
}

TEST(Sheet, ChangeStampsFollowEveryChangeAndNoTwoSheetsShareOne)
{
  Sheet a, b;
  EXPECT_NE(a.ChangeStamp(), b.ChangeStamp());
  const uint64_t fresh = a.ChangeStamp();
  (void)a.GetText(0, 0);
  (void)a.DisplayText(3, 3);
  EXPECT_EQ(a.ChangeStamp(), fresh) << "reading changes nothing";
  // Holds all stamps met so far, the other sheet's included. A new stamp must differ from the
  // whole list, so undo may not return to an older stamp even though it brings back older content.
  std::vector<uint64_t> seen{fresh, b.ChangeStamp()};
  auto changed = [&](const char* what) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), a.ChangeStamp()), 0) << what;
    seen.push_back(a.ChangeStamp());
  };
  a.BeginAction("Entry");
  a.SetText(0, 0, "x");
  a.EndAction(true);
  changed("a text");
  a.SetNumber(1, 0, 2);
  changed("a number");
  ASSERT_TRUE(a.Undo());
  changed("undo");
  ASSERT_TRUE(a.Redo());
  changed("redo");
  ASSERT_TRUE(a.InsertRows(0, 1));
  changed("inserted rows");
  ASSERT_TRUE(a.DeleteColumns(0, 1));
  changed("deleted columns");
  a.Clear();
  changed("cleared");
}
