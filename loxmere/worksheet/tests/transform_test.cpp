// Transforms over the real engine with both evaluators, and the Transform
// command in its dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "core/Messages.h"
#include "win/files.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksTransform.h"
#include "worksheet/WksTransformCommand.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// Refers to the list kept by the shared test support, into which its recording caller writes, so
// clearing it here clears the real one.
std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// A cell of a fixture: a number, a text or nothing.
struct V {
  enum { None, Num, Txt } kind = None;
  double n = 0;
  const char* t = "";
  V() = default;
  // The constructors are implicit on purpose: a row can be written as {1.0, "x", V()}.
  V(double x) : kind(Num), n(x) {}
  V(const char* s) : kind(Txt), t(s) {}
};

// Runs its tests once with each evaluator; the parameter is the value for g_wks.davere2, true for
// the typed one.
class WksTransformTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    AfxClearModalActions();
    // Set before a test builds a transform, since the choice shows up in the parsed result as
    // t.typed and in the form of t.names.
    g_wks.davere2 = GetParam();
  }
  // Goes back to the numbers-only evaluator, so the choice does not leak into tests outside this
  // fixture.
  void TearDown() override { g_wks.davere2 = false; }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // Fills a fresh sheet from its top left corner. Rows may differ in length, and cells that are
  // left out or given as V() stay empty.
  HWND Sheet(const std::vector<std::vector<V>>& rows)
  {
    HWND s = sheets.Fresh();
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        Put(s, static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    return s;
  }
  void Put(HWND s, int r, int c, const V& v)
  {
    if (v.kind == V::Num)
      e.wksSetCell(s, r, c, &v.n, WKS_NUMBER);
    else if (v.kind == V::Txt)
      e.wksSetCell(s, r, c, v.t, WKS_TEXT);
  }
  std::string Shown(HWND s, int r, int c) { return sheets.Shown(s, r, c); }
  // Parses and runs; the log comes back.
  std::string Run(HWND s, const char* equation, int mode, int first, int last, bool treat)
  {
    // A new transform for each run, because one that already holds an expression refuses to be
    // parsed again.
    WksTransform t(mode);
    // A failed parse prints the equation and its reason, which would otherwise show up only as
    // wrong cells later.
    EXPECT_TRUE(ParseTransform(t, s, first, equation)) << equation << ": " << t.message;
    WksTransformRun run(s, t, treat);
    EXPECT_TRUE(run.Ready());
    EXPECT_TRUE(RunTransform(run, s, first, last));
    return run.log;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Evaluators, WksTransformTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Typed" : "Numbers"; });

TEST_P(WksTransformTest, EmptyOperandsClearOrCountAsZero)
{
  // treat is the option that counts empty operands as zero. In the third row A is empty and B is
  // 30, so the result is 30 with it and an emptied cell without it.
  for (bool treat : {false, true}) {
    // The 99s in column C make a cleared destination different from one that was simply left
    // alone.
    HWND s = Sheet({{1.0, 10.0, 99.0}, {2.0, 20.0, 99.0}, {V(), 30.0, 99.0}});
    EXPECT_EQ(Run(s, "C = A + B", WKS_TRANSFORM_COLUMNS, 0, 2, treat), "");
    EXPECT_EQ(Shown(s, 0, 2), "11");
    EXPECT_EQ(Shown(s, 1, 2), "22");
    if (treat)
      EXPECT_EQ(Shown(s, 2, 2), "30");
    else
      EXPECT_EQ(e.wksGetCellType(s, 2, 2), WKS_EMPTY) << "an empty operand clears the destination";
  }
  // C = C * 2: the destination read again; its empty cells stay empty
  HWND s = Sheet({{V(), V(), 4.0}, {V(), V(), V()}, {V(), V(), 1.5}});
  EXPECT_EQ(Run(s, "C = C * 2", WKS_TRANSFORM_COLUMNS, 0, 2, false), "");
  EXPECT_EQ(Shown(s, 0, 2), "8");
  EXPECT_EQ(e.wksGetCellType(s, 1, 2), WKS_EMPTY);
  EXPECT_EQ(Shown(s, 2, 2), "3");
}

TEST_P(WksTransformTest, RowNumbersAndIntervalFunctions)
{
  HWND s = Sheet({{1.0, 2.0, 3.0}, {"x", "y", "z"}, {5.0, "t", 7.0}, {4.0}});
  // Goes over zero-based rows 0 to 3, while row() counts from one and gives 1 to 4.
  EXPECT_EQ(Run(s, "E = row()", WKS_TRANSFORM_COLUMNS, 0, 3, false), "");
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(Shown(s, r, 4), std::to_string(r + 1));
  std::string log = Run(s, "D = sum(A..C)", WKS_TRANSFORM_COLUMNS, 0, 2, false);
  EXPECT_EQ(Shown(s, 0, 3), "6");
  EXPECT_EQ(Shown(s, 1, 3), "#ERROR");
  // The text in the middle is skipped, 5 + 7 = 12. Row 2 holds nothing but text, which leaves the
  // sum without data and gives the error mark.
  EXPECT_EQ(Shown(s, 2, 3), "12");
  EXPECT_EQ(log, "Row 2:\tThere is no valid data in the range\r\n");
  // the other way round: the same
  EXPECT_EQ(Run(s, "D = SUM(C..a)", WKS_TRANSFORM_COLUMNS, 0, 2, false), log);
  EXPECT_EQ(Shown(s, 2, 3), "12");
  // std divides by n. For 1, 2 and 3 the squared deviations add up to 2, so the variance is 2/3,
  // and times 3 / 2 this is 1; dividing by n - 1 would give 1.5. A single value gives 0 instead of
  // an error.
  struct Case {
    const char* equation;
    const char* want;  // row 1
  } cases[] = {
      {"F = avg(A..C)", "2"}, {"F = rowmin(C..A)", "1"}, {"F = rowmax(A..C)", "3"},
      {"F = std(A..A)", "0"}, {"F = std(A..C) * std(A..C) * 3 / 2", "1"},
  };
  for (const Case& c : cases) {
    Run(s, c.equation, WKS_TRANSFORM_COLUMNS, 0, 0, false);
    EXPECT_EQ(Shown(s, 0, 5), c.want) << c.equation;
  }
}

TEST_P(WksTransformTest, RowVariablesAndCellVariables)
{
  // columns A..C; row 1 numerators, row 2 divisors (0 in column B)
  HWND s = Sheet({{6.0, 5.0, 9.0}, {3.0, 0.0, 4.5}});
  // In row mode the span counts columns, here A to C, and _4 is the fourth row, index 3. The
  // results are 6 / 3, 5 / 0 and 9 / 4.5.
  std::string log = Run(s, "_4 = _1 / _2", WKS_TRANSFORM_ROWS, 0, 2, false);
  EXPECT_EQ(Shown(s, 3, 0), "2");
  EXPECT_EQ(Shown(s, 3, 1), "#DIV/0!");
  EXPECT_EQ(Shown(s, 3, 2), "2");
  // Log lines name the place by the direction of the run, so a row transform gives the column
  // letter where a column transform gives the row number.
  ASSERT_EQ(log.rfind("Column B:\t", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  // once, into C3
  Run(s, "C3 = A1 * B1 + A2", WKS_TRANSFORM_CELLS, 0, 0, false);
  // 6 * 5 + 3 = 33, written once whatever the span says.
  EXPECT_EQ(Shown(s, 2, 2), "33");
  EXPECT_EQ(e.wksGetCellType(s, 3, 2), WKS_NUMBER) << "the row above is untouched";
}

TEST_P(WksTransformTest, WhatTheEvaluatorIsHanded)
{
  HWND s = Sheet({{1.0, 2.0}});
  bool typed = GetParam();
  // Expected form of the input to the evaluator. The names begin with _dest for the destination
  // and end with _roc, the running row or column; the operands stand between them. Interval
  // functions turn into calls with _roc and zero-based bounds, so sum(A..B) becomes sum(_roc,0,1).
  struct Case {
    const char* equation;
    int mode;
    const char* names;  // numbers-only form
    const char* text;
  } cases[] = {
      {"= A + B", WKS_TRANSFORM_COLUMNS, "_dest B _roc", "_dest = A + B"},
      {"C = a + b*row()", WKS_TRANSFORM_COLUMNS, "_dest A B _roc", "_dest = a + b* _roc "},
      {"C = A", WKS_TRANSFORM_COLUMNS, "_dest A _roc", "_dest = A"},
      {"_3 = _1 + _2", WKS_TRANSFORM_ROWS, "_dest _1 _2 _roc", "_dest = _1 + _2"},
      {"c3 = a1 + sum(A..B)", WKS_TRANSFORM_CELLS, "_dest A1 _roc", "_dest = a1 + sum(_roc,0,1)"},
  };
  for (const Case& c : cases) {
    WksTransform t(c.mode);
    bool parsed = ParseTransform(t, s, 0, c.equation);
    // "= A + B": A is the destination, unknown to the expression
    EXPECT_EQ(parsed, c.equation[0] != '=') << c.equation << ": " << t.message;
    // The typed evaluator gets the same list behind the prefix "auto:".
    std::string names = typed ? std::string("auto:") + c.names : c.names;
    EXPECT_EQ(t.names, names) << c.equation;
    EXPECT_EQ(t.text, c.text) << c.equation;
    EXPECT_EQ(t.typed, typed);
  }
  // pi without parentheses is a column
  WksTransform pi(WKS_TRANSFORM_COLUMNS);
  ParseTransform(pi, s, 0, "B = pi");
  ASSERT_EQ(pi.variables.size(), 2u);
  // Column letters count in base 26 from A = 1, so PI is 16 * 26 + 9 = 425, which is index 424.
  // Entry 0 is the destination.
  EXPECT_EQ(pi.variables[1].column, 16 * 26 + 9 - 1);  // PI: P = 16, I = 9
}

TEST_P(WksTransformTest, ParseFailuresGiveTheirReasons)
{
  HWND s = Sheet({{1.0}});
  std::string many = "A = B";
  char letters[16];
  // Columns 2 to 39 add 38 references to A and B, which makes 40, the most that is accepted.
  for (int c = 2; c <= 39; ++c) {  // A, B and C..AN: 40 references
    ColumnLetters(c, letters);
    many += std::string(" + ") + letters;
  }
  std::string fortyOne = many;
  // Index 40 is AO, the 41st reference, which takes the expression over the limit.
  ColumnLetters(40, letters);
  fortyOne += std::string(" + ") + letters;
  struct Case {
    std::string equation;
    int mode;
    const char* reason;  // null: parses
  } cases[] = {
      {many, WKS_TRANSFORM_COLUMNS, nullptr},
      {fortyOne, WKS_TRANSFORM_COLUMNS, "Too many columns in the expression"},
      {"C = row(1)", WKS_TRANSFORM_COLUMNS, "Missing ')' after row"},
      {"C = sum(A,B)", WKS_TRANSFORM_COLUMNS, "Missing '..' in 'sum' function"},
      {"C = sum(A..1)", WKS_TRANSFORM_COLUMNS, "Invalid column '1'"},
      {"C = avg(A..B", WKS_TRANSFORM_COLUMNS, "Missing ')' after avg"},
      {"_3 = _1 + x", WKS_TRANSFORM_ROWS, "Invalid row 'x'"},
      {"_3 = sum(_1..B)", WKS_TRANSFORM_ROWS, "Invalid row 'B'"},
      {"C3 = A + 1", WKS_TRANSFORM_CELLS, "Invalid cell 'A'"},
      {"C = ABCDEFG", WKS_TRANSFORM_COLUMNS, "Invalid column 'ABCDEFG'"},
      {"", WKS_TRANSFORM_COLUMNS, "Missing destination column name"},
  };
  for (const Case& c : cases) {
    WksTransform t(c.mode);
    bool ok = ParseTransform(t, s, 0, c.equation.c_str());
    if (c.reason) {
      EXPECT_FALSE(ok) << c.equation;
      EXPECT_EQ(t.message, c.reason) << c.equation;
    } else {
      EXPECT_TRUE(ok) << c.equation << ": " << t.message;
      // The single case without a reason is the expression with 40 references, so this count,
      // destination included, belongs to that one.
      EXPECT_EQ(t.variables.size(), 40u);
    }
  }
  // an expression the evaluator refuses: its message is the reason
  WksTransform t(WKS_TRANSFORM_COLUMNS);
  EXPECT_FALSE(ParseTransform(t, s, 0, "C = A +"));
  // The wording comes from the evaluator and may differ between the two, so the test asks only
  // that there is one.
  EXPECT_FALSE(t.message.empty());
  // a transform that holds an expression is not parsed again
  WksTransform held(WKS_TRANSFORM_COLUMNS);
  ASSERT_TRUE(ParseTransform(held, s, 0, "B = A"));
  g_reported.clear();
  EXPECT_FALSE(ParseTransform(held, s, 0, "B = A"));
  // The second parse fails through the error reporting, with 19000, and not just through a message
  // in the transform.
  EXPECT_EQ(g_reported, (std::vector<int>{19000}));
}

TEST_P(WksTransformTest, EvaluationErrorsWriteMarksAndLogLines)
{
  // Each row prepares one outcome: 1 / 0 for the division mark, 1e300 * 1e300 for the overflow, -1
  // for the root, and 2 / 2 as a plain result after the failures.
  HWND s = Sheet({{1.0, 0.0}, {1e300, 1e300}, {-1.0, 1.0}, {2.0, 2.0}});
  std::string log = Run(s, "C = A / B", WKS_TRANSFORM_COLUMNS, 0, 3, false);
  Run(s, "D = A * B", WKS_TRANSFORM_COLUMNS, 0, 1, false);
  Run(s, "E = sqrt(A)", WKS_TRANSFORM_COLUMNS, 2, 2, false);
  EXPECT_EQ(Shown(s, 0, 2), "#DIV/0!");
  EXPECT_EQ(Shown(s, 1, 2), "1");
  EXPECT_EQ(Shown(s, 3, 2), "1");
  EXPECT_EQ(Shown(s, 1, 3), "#OVERFLOW");
  EXPECT_EQ(Shown(s, 2, 4), "#ERROR");
  ASSERT_EQ(log.rfind("Row 1:\t", 0), 0u) << log;
  // One line for the one failing row: the quotients 1e300 / 1e300, -1 / 1 and 2 / 2 are all valid.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  // Faults in single cells go into the log and the marks; the error reporting is not used for
  // them.
  EXPECT_TRUE(g_reported.empty());
}

TEST_P(WksTransformTest, TypedTextsAndTextOperands)
{
  HWND s = Sheet({{"apple", 3.0}, {"pear", 1.0}, {7.0, 2.0}});
  // The evaluators differ here, so each has its own expectations. A text literal stops the
  // numbers-only parse, while a text in an operand cell only empties the result of its row.
  if (!GetParam()) {
    // the numbers-only evaluator has no texts
    WksTransform t(WKS_TRANSFORM_COLUMNS);
    EXPECT_FALSE(ParseTransform(t, s, 0, "C = if(B > 2, \"big\", \"small\")"));
    EXPECT_FALSE(t.message.empty());
    EXPECT_TRUE(TransformWksRange(s, "C = A + B", WKS_TRANSFORM_COLUMNS, 0, 2, false));
    EXPECT_EQ(e.wksGetCellType(s, 0, 2), WKS_EMPTY) << "a text operand clears the destination";
    EXPECT_EQ(Shown(s, 2, 2), "9");
    return;
  }
  EXPECT_EQ(Run(s, "C = if(B > 2, \"big\", \"small\")", WKS_TRANSFORM_COLUMNS, 0, 2, false), "");
  // The first equals sign assigns to D and the second compares, giving 1 or 0.
  EXPECT_EQ(Run(s, "D = A = \"ap*\"", WKS_TRANSFORM_COLUMNS, 0, 2, false), "");
  {
    EXPECT_EQ(Shown(s, 0, 2), "big");
    EXPECT_EQ(Shown(s, 1, 2), "small");
    EXPECT_EQ(Shown(s, 0, 3), "1") << "wildcard compares";
    EXPECT_EQ(Shown(s, 1, 3), "0");
    EXPECT_EQ(e.wksGetCellType(s, 2, 3), WKS_EMPTY) << "a number where a text was compared: cleared";
  }
}

TEST_P(WksTransformTest, WithoutDialogAndItsWarning)
{
  HWND s = Sheet({{1.0}, {2.0}, {3.0}});
  EXPECT_TRUE(TransformWksRange(s, "B = A * 10", WKS_TRANSFORM_COLUMNS, 0, 2, false));
  EXPECT_EQ(Shown(s, 2, 1), "30");
  EXPECT_FALSE(TransformWksRange(s, "B = A * (", WKS_TRANSFORM_COLUMNS, 0, 2, false));
  // Without a dialog to show the reason, a failed parse is reported as message 19050.
  EXPECT_EQ(g_reported, (std::vector<int>{19050}));
}

TEST(WksTransformText, NumberTextsAndTheLogLine)
{
  // A number may be followed by a blank and more text, as in "7 rest", but not directly by other
  // characters, as in "1x". D works as an exponent letter like e, and an exponent needs digits.
  struct Case {
    const char* text;
    bool want;
  } cases[] = {{"12", true},   {" -3.5", true}, {".5", true},  {"5.", true},  {"1e5", true}, {"2D-3", true},
               {"7 rest", true}, {"", false},   {".", false},  {"1e", false}, {"1x", false}, {"+", false},
               {"1.2.3", false}, {"e5", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsNumberText(c.text), c.want) << "'" << c.text << "'";
  // Error 202 gives the division mark and 205 the overflow mark; the other codes tried here give
  // #ERROR. The first argument says whether the code comes from the typed evaluator.
  EXPECT_STREQ(WksTransformMark(false, 202), "#DIV/0!");
  EXPECT_STREQ(WksTransformMark(false, 205), "#OVERFLOW");
  EXPECT_STREQ(WksTransformMark(false, 303), "#ERROR");
  EXPECT_STREQ(WksTransformMark(true, 19052), "#ERROR");
}

TEST(WksTransformText, TheFunctionListStartsWithTheLibrarysOwn)
{
  WksFunctionList list(true);
  ASSERT_GT(list.Count(), 30);
  EXPECT_STREQ(list.Name(0), "row");
  EXPECT_STREQ(list.Description(0), "Row number");
  EXPECT_STREQ(list.ArgumentPattern(0), "( )");
  const char* intervals[] = {"sum", "avg", "std", "rowmin", "rowmax"};
  // The interval functions take entries 1 to 5, right after row.
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(list.Name(i + 1), intervals[i]);
    EXPECT_STREQ(list.ArgumentPattern(i + 1), "( A..Z )");
  }
  bool sawAtan2 = false;
  // Searches by name from entry 6 on, so the test does not depend on where the evaluator lists the
  // function.
  for (int i = 6; i < list.Count(); ++i)
    if (std::string(list.Name(i)) == "atan2") {
      sawAtan2 = true;
      EXPECT_STREQ(list.ArgumentPattern(i), "( X, Y )");
    }
  EXPECT_TRUE(sawAtan2);
  WksFunctionList plain(false);
  // Asking for a list without the library's own functions removes exactly six, row and the five
  // interval functions.
  EXPECT_EQ(plain.Count(), list.Count() - 6);
}

namespace {

class WksTransformCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    AfxClearModalActions();
    g_wks.transformHistory.clear();
    // Together with the emptied history this makes the dialog open with its default equation and
    // span. Without it the results would depend on the test that ran before.
    RememberedTransform() = WksTransformMemory{};
  }
  void TearDown() override { AfxClearModalActions(); }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;
  // Copies the text into a std::string, so it stays usable after the dialog and its controls are
  // gone.
  std::string Text(CWnd* d, int id)
  {
    CString t;
    d->GetDlgItemText(id, t);
    return static_cast<const char*>(t);
  }
};

// Calls the handler directly, as pressing the button would. If the input is refused the dialog
// stays open and the same action can go on.
void Ok(CWnd* d) { static_cast<CDialog*>(d)->OnOK(); }
void Cancel(CWnd* d) { static_cast<CDialog*>(d)->OnCancel(); }

}  // namespace

TEST_F(WksTransformCommandTest, FirstUseAndTheSelectedSpan)
{
  HWND s = sheets.Fresh();
  for (int r = 0; r < 50; ++r) {
    double a = r, b = 100;
    e.wksSetCell(s, r, 0, &a, WKS_NUMBER);
    e.wksSetCell(s, r, 1, &b, WKS_NUMBER);
  }
  int first, last;
  // With nothing selected the span is the first 30 rows, although 50 are filled.
  InitialTransformSpan(s, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 29);
  WksRange sel{4, 0, 99, 2};  // A5:C100
  e.wksAddSelection(s, &sel);
  InitialTransformSpan(s, &first, &last);
  EXPECT_EQ(first, 4);
  // The selection reaches row 100, but the data ends at index 49, so the span is cut there.
  EXPECT_EQ(last, 49);
  bool opened = false;
  // The action has to be queued before the command starts, because the command returns only when
  // its modal dialog has closed.
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    EXPECT_EQ(Text(d, 100), "C = A + B");
    EXPECT_EQ(Text(d, 101), "5");
    EXPECT_EQ(Text(d, 102), "50");
    // first row 0: refused with the sheet's largest row number
    d->SetDlgItemText(101, "0");
    Ok(d);
    // Row 0 is refused while the dialog is open. The same action then corrects the field and
    // confirms again.
    EXPECT_EQ(g_reported, (std::vector<int>{19026}));
    d->SetDlgItemText(101, "5");
    Ok(d);
  });
  ASSERT_TRUE(WksTransformCommand(s, nullptr));
  ASSERT_TRUE(opened);
  // Nothing left over means that the dialog really took the action.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  double c = 0;
  EXPECT_EQ(e.wksGetCell(s, 4, 2, &c, sizeof c), WKS_NUMBER);
  // Row 5 holds 4 in column A, so 4 + 100 = 104. The row above lies outside the span and stays
  // empty.
  EXPECT_EQ(c, 104);
  EXPECT_EQ(e.wksGetCellType(s, 3, 2), WKS_EMPTY);
  EXPECT_EQ(TransformHistoryEntries(g_wks.transformHistory), (std::vector<std::string>{"C = A + B"}));
  // one undo step
  ASSERT_TRUE(e.wksUndo(s));
  // A single undo must remove the results of the whole run.
  EXPECT_EQ(e.wksGetCellType(s, 4, 2), WKS_EMPTY);
}

TEST_F(WksTransformCommandTest, ModesChangeTheSpanNotationAndTheErrorsWindowOpensOnlyOnFailure)
{
  HWND s = sheets.Fresh();
  double one = 1, zero = 0;
  e.wksSetCell(s, 0, 0, &one, WKS_NUMBER);
  e.wksSetCell(s, 0, 1, &zero, WKS_NUMBER);
  AfxQueueModalAction([&](CWnd* d) {
    auto* modes = static_cast<CComboBox*>(d->GetDlgItem(303));
    EXPECT_EQ(modes->GetCount(), 3);
    EXPECT_EQ(modes->GetCurSel(), 0);
    modes->SetCurSel(1);
    // Setting the selection from code sends no notification, so the test sends the one a user's
    // choice would cause.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
    EXPECT_EQ(Text(d, 101), "A");
    // The default span keeps its 30 places in the new notation: column AD is index 29.
    EXPECT_EQ(Text(d, 102), "AD");
    EXPECT_EQ(Text(d, 104), "Fi&rst col");
    modes->SetCurSel(2);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
    // A cell transform runs once, so its span fields are switched off.
    EXPECT_FALSE(d->GetDlgItem(101)->IsWindowEnabled());
    modes->SetCurSel(0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
    EXPECT_EQ(Text(d, 102), "30");
    // the function area
    EXPECT_FALSE(d->GetDlgItem(200)->IsWindowVisible());
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    EXPECT_EQ(Text(d, 103), "&Functions <<");
    auto* list = static_cast<CListBox*>(d->GetDlgItem(200));
    ASSERT_GT(list->GetCount(), 30);
    CString firstEntry;
    list->GetText(0, firstEntry);
    // The dialog shows the functions in sorted order, so its first entry is not the first entry of
    // WksFunctionList.
    EXPECT_STREQ(firstEntry, "ACOS( X )");
    d->SetDlgItemText(100, "C = A / B");
    d->SetDlgItemText(101, "1");
    d->SetDlgItemText(102, "1");
    Ok(d);
  });
  bool errorsShown = false;
  // Queued second, for the errors window that opens after the transform dialog has closed.
  AfxQueueModalAction([&](CWnd* d) {
    errorsShown = true;
    EXPECT_EQ(Text(d, 101), "Row 1:\tDivision by zero at position 11\n");  // the edit shows CR LF as one break
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0);
    EXPECT_FALSE(d->GetDlgItem(100)->IsWindowEnabled()) << "Copy works once";
    Cancel(d);
  });
  ASSERT_TRUE(WksTransformCommand(s, nullptr));
  EXPECT_TRUE(errorsShown);
  // a run without failures shows no window
  e.wksSetCell(s, 0, 1, &one, WKS_NUMBER);
  // Just one action is waiting this time; B now holds 1, so the division succeeds and the
  // transform dialog is the only window to need one.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_EQ(Text(d, 100), "C = A / B") << "the newest equation";
    Ok(d);
  });
  ASSERT_TRUE(WksTransformCommand(s, nullptr));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Two runs of the same equation leave one entry in the history.
  EXPECT_EQ(TransformHistoryEntries(g_wks.transformHistory), (std::vector<std::string>{"C = A / B"}));
}

TEST(WksTransformHistory, NewestFirstWithoutRepeatsBelow499Bytes)
{
  std::string h;
  AddTransformHistory(h, "C = A / B");
  AddTransformHistory(h, "C = A / B");
  EXPECT_EQ(TransformHistoryEntries(h), (std::vector<std::string>{"C = A / B"}));
  AddTransformHistory(h, "D = A");
  EXPECT_EQ(TransformHistoryEntries(h), (std::vector<std::string>{"D = A", "C = A / B"}));
  // Using an older equation again moves it to the front instead of adding it twice.
  AddTransformHistory(h, "C = A / B");
  EXPECT_EQ(TransformHistoryEntries(h), (std::vector<std::string>{"C = A / B", "D = A"}));
  // 99-character equations: four fit (400 bytes with their zeros and the end)
  std::string filler(98, 'x');
  for (char c : std::string("abcdef"))
    AddTransformHistory(h, (std::string(1, c) + filler).c_str());
  std::vector<std::string> entries = TransformHistoryEntries(h);
  // Each equation takes 100 bytes with its zero. Four and the end make 401; a fifth would make 501
  // and pass the limit, so the oldest entries go.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0][0], 'f');
  EXPECT_EQ(entries[3][0], 'c');
  EXPECT_LT(h.size(), 499u);
  // one that would reach 499 bytes is dropped
  std::string big(396, 'y');
  AddTransformHistory(h, big.c_str());
  AddTransformHistory(h, "Z = A");
  entries = TransformHistoryEntries(h);
  // "Z = A" takes 6 bytes and the long equation 397. Another entry of 100 would make 503, so the
  // older ones are dropped and two remain.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], "Z = A");
  EXPECT_EQ(entries[1], big);
  EXPECT_LT(h.size(), 499u);
}

TEST_F(WksTransformCommandTest, TheSimpleAndTheSeparateFunctionsDialogs)
{
  namespace fs = std::filesystem;
  const fs::path ini = fs::temp_directory_path() / ("lx_wks_transform_" + std::to_string(getpid()) + ".ini");
  // The path is global library state and is put back at the end of the test.
  const std::string savedIni = g_wks.iniFile;
  g_wks.iniFile = ini.string();
  struct Case {
    const char* value;
    int variant;
    const char* firstLabel;
    std::string inserted;  // what the Functions dialog's choice adds
  } cases[] = {
      {"1", 1, "F&irst row:", " "},
      {"2", 2, "Fi&rst row:", ""},
      {"7", 3, "Fi&rst row", ""},
  };
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so the setting is on disk before the library reads it.
      std::ofstream out(ini);
      out << "[Worksheet]\nTransformDialog=" << c.value << "\n";
    }
    // The variant is kept after its first use, so each round has to reset it before the changed
    // setting can take effect.
    ResetWksTransformDialogVariant();
    EXPECT_EQ(WksTransformDialogVariant(), c.variant) << c.value;
    // For the third variant only the mapping from the setting is checked, with 7 as an example of
    // a value other than 1 and 2.
    if (c.variant == 3)
      continue;
    HWND s = sheets.Fresh();
    for (int r = 0; r < 3; ++r) {
      double a = r + 1;
      e.wksSetCell(s, r, 0, &a, WKS_NUMBER);
    }
    std::string label, button, chosen, equation;
    bool collapsed = false;
    AfxQueueModalAction([&](CWnd* d) {
      label = Text(d, 104);
      button = Text(d, 103);
      // In the second variant the function list must be hidden at the start while the equation
      // field is visible.
      if (c.variant == 2)
        collapsed = !d->GetDlgItem(200)->IsWindowVisible() && d->GetDlgItem(100)->IsWindowVisible();
      d->SetDlgItemText(100, "C =");
      d->SetDlgItemText(101, "1");
      d->SetDlgItemText(102, "3");
      // the Functions dialog: the first function is shown; Insert takes it
      AfxQueueModalAction([&](CWnd* f) {
        // Runs inside the Functions dialog. It is queued before the button is pressed, because the
        // press returns only after that dialog has closed.
        chosen = Text(f, 201);
        auto* list = static_cast<CListBox*>(f->GetDlgItem(200));
        EXPECT_GT(list->GetCount(), 5);
        Ok(f);
      });
      d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
      // Read after the inserted function has arrived and before the field gets a valid equation
      // for the run.
      equation = Text(d, 100);
      d->SetDlgItemText(100, "C = A * 2");
      Ok(d);
    });
    ASSERT_TRUE(WksTransformCommand(s, nullptr)) << c.variant;
    EXPECT_EQ(label, c.firstLabel);
    EXPECT_EQ(button, "&Functions...");
    if (c.variant == 2) {
      EXPECT_TRUE(collapsed);
    }
    ASSERT_FALSE(chosen.empty());
    // The first variant puts a blank before the function and takes up to 28 characters of the
    // shown text; the second adds no blank and takes up to 19.
    EXPECT_EQ(equation, "C =" + c.inserted + chosen.substr(0, c.variant == 1 ? 28 : 19));
    // Row 3 holds 3, and the replaced equation C = A * 2 makes 6 of it.
    EXPECT_EQ(sheets.At(s, 2, 2), 6);
  }
  fs::remove(ini);
  g_wks.iniFile = savedIni;
  // Drops the variant taken from the temporary file, so later dialogs choose theirs from the
  // restored path.
  ResetWksTransformDialogVariant();
}

namespace {
int g_transformBeeps = 0;
// Takes the place of the real beep, so the test can count the sounds.
void CountTransformBeep(UINT) { ++g_transformBeeps; }
}  // namespace

TEST_F(WksTransformCommandTest, AFunctionGoesInAtTheCaretWithItsArgumentSelected)
{
  HWND s = sheets.Fresh();
  double one = 1;
  e.wksSetCell(s, 0, 0, &one, WKS_NUMBER);
  g_transformBeeps = 0;
  // The former sink is kept and put back after the command, so later tests do not count into this
  // variable.
  auto oldBeep = lxwin::SetBeepSink(&CountTransformBeep);
  std::string entry, after, selected, full;
  DWORD selection = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* box = static_cast<CComboBox*>(d->GetDlgItem(100));
    d->SetDlgItemText(100, "C = A + ");
    box->SetEditSel(4, 4);  // the caret after "C = "
    d->GetDlgItem(301)->SetFocus();  // the edit keeps its caret while the focus is away
    auto* list = static_cast<CListBox*>(d->GetDlgItem(200));
    // the first entry with an argument in parentheses
    for (int i = 0; i < list->GetCount() && entry.empty(); ++i) {
      CString t;
      list->GetText(i, t);
      std::string text = t.c_str();
      // Asks for at least one character between the last pair of parentheses, so that there is
      // something to select after the insertion.
      if (text.find('(') != std::string::npos && text.rfind(')') > text.rfind('(') + 1) {
        list->SetCurSel(i);
        entry = text;
      }
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), 0);
    after = Text(d, 100);
    // The edit selection comes packed in one value, with the start in the low word and the end in
    // the high word.
    selection = box->GetEditSel();
    selected = after.substr(LOWORD(selection), HIWORD(selection) - LOWORD(selection));
    // no room left: a beep and the text as it was
    full = "C = " + std::string(250, '1');
    d->SetDlgItemText(100, full.c_str());
    box->SetEditSel(4, 4);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), 0);
    // Keeps "kept" on success and the changed text otherwise, so a failure below shows what the
    // field really held.
    full = Text(d, 100) == full ? "kept" : Text(d, 100);
    Cancel(d);
  });
  // Leaving the dialog with Cancel makes the command answer false.
  EXPECT_FALSE(WksTransformCommand(s, nullptr));
  lxwin::SetBeepSink(oldBeep);
  ASSERT_FALSE(entry.empty());
  // The entry goes in at position 4 with a blank before it, which gives two blanks after the
  // equals sign, and the rest of the equation follows directly.
  EXPECT_EQ(after, "C =  " + entry + "A + ");
  const size_t open = entry.rfind('('), close = entry.rfind(')');
  EXPECT_EQ(selected, entry.substr(open + 1, close - open - 1));
  // The caret position 4, the added blank, the offset of the parenthesis in the entry and one more
  // to step past it.
  EXPECT_EQ(LOWORD(selection), 4 + 1 + open + 1);
  EXPECT_EQ(full, "kept");
  // The one beep belongs to the full field; the insertion that succeeded made none.
  EXPECT_EQ(g_transformBeeps, 1);
}
