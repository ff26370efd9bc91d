// Find and Replace over the real engine: the matching rules, the scan
// orders with their wrap-around, replacing, and the search histories.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "worksheet/WksFindReplace.h"
#include "win/registry.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// Bound by reference, so clear() in SetUp empties the shared list itself and not a copy of it.
std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// At namespace scope because CountBox is a free function and cannot reach the fixture; SetUp puts
// it back to zero for each test.
int g_boxes = 0;
// Takes the place of the message box while a test runs: it answers IDOK at once, so nobody has to
// click, and counts the call. A box with any other text fails the test that raised it.
int CountBox(const char* text, const char*, UINT)
{
  EXPECT_STREQ(text, "No match is found");
  ++g_boxes;
  return IDOK;
}

// The engine is started once for the whole suite, while the message box hook and the counters are
// renewed for each test. Tests therefore share one running engine and take their own sheet from
// sheets.Fresh().
class WksFindTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    g_boxes = 0;
    // The previous hook is kept so that TearDown can put it back; otherwise CountBox would go on
    // answering boxes after the test.
    m_oldBox = AfxSetMessageBoxHook(&CountBox);
  }
  void TearDown() override { AfxSetMessageBoxHook(m_oldBox); }
  AfxMessageBoxHook m_oldBox = nullptr;
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // Fills a fresh sheet with text cells: rows[r][c] goes to row r, column c, both counted from
  // zero. A nullptr leaves its cell unset, which is not the same as an empty text.
  HWND Texts(const std::vector<std::vector<const char*>>& rows)
  {
    HWND s = sheets.Fresh();
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        if (rows[r][c])
          e.wksSetCell(s, static_cast<int>(r), static_cast<int>(c), rows[r][c], WKS_TEXT);
    return s;
  }
  // Builds a request over the range in use at the moment of the call, so the cells have to be
  // filled first. Fields not set here keep the defaults of WksFindRequest.
  WksFindRequest Request(HWND s, const char* target, uint16_t flags)
  {
    WksFindRequest q;
    q.view = s;
    q.target = target;
    q.flags = flags;
    int r0, c0, r1, c1;
    e.wksGetUsedRange(s, &r0, &c0, &r1, &c1);
    // RECT wants left, top, right, bottom, so the columns come before the rows, the reverse of the
    // engine's row-first arguments.
    q.area = RECT{c0, r0, c1, r1};
    return q;
  }
  // Gives the top left cell of each selected range, in the engine's order. A range of several
  // cells would show up only as its first one, which is enough for matches selected cell by cell.
  std::vector<std::vector<int>> Selection(HWND s)
  {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < e.wksGetSelectionCount(s); ++i) {
      int r0, c0, r1, c1;
      e.wksGetSelection(s, i, &r0, &c0, &r1, &c1);
      out.push_back({r0, c0});
    }
    return out;
  }
  std::vector<int> Active(HWND s)
  {
    // No cell has these coordinates, so a call that left them untouched could not pass for a real
    // active cell.
    int r = -1, c = -1;
    e.wksGetActiveCell(s, &r, &c);
    return {r, c};
  }
  std::string Shown(HWND s, int r, int c) { return sheets.Shown(s, r, c); }
};

}  // namespace

TEST(WksFindMatching, TheFourMethodsAndTheWildcards)
{
  const uint16_t E = WKS_FIND_EXACT, P = WKS_FIND_PHRASE, ALL = WKS_FIND_ALL_WORDS, ANY = WKS_FIND_ANY_WORD,
                 C = WKS_FIND_MATCH_CASE;
  // With WKS_FIND_EXACT the pattern has to cover the whole text; with WKS_FIND_PHRASE it may sit
  // inside, as "b*d" does in "abcd". An empty token matches only an empty text when exact but any
  // text as a phrase, and an empty token list matches nothing. Note the wildcard limits the table
  // fixes: "*a" is not expected to cover "aXa", nor "?bc" to be found in "xabc".
  struct Case {
    std::vector<std::string> tokens;
    const char* text;
    uint16_t flags;
    bool want;
  } cases[] = {
      {{"abc"}, "abc", E, true},
      {{"abc"}, "ABC", E, true},
      {{"abc"}, "abcd", E, false},
      {{"abc"}, "ABC", E | C, false},
      {{"abc"}, "abc", E | C, true},
      {{"b*d"}, "abcd", P, true},
      {{"b*d"}, "xbyd", P, true},
      {{"?bc"}, "abcd", P, true},
      {{"?bc"}, "xabc", P, false},
      {{"*a"}, "aXa", E, false},
      {{"*a"}, "xya", E, true},
      {{"a*"}, "aXa", E, true},
      {{"a?c"}, "AbC", E, true},
      {{"a?c"}, "AbC", E | C, false},
      {{""}, "", E, true},
      {{""}, "x", E, false},
      {{""}, "x", P, true},
      {{"red", "blue"}, "blue sky", ANY, true},
      {{"red", "blue"}, "blue sky", ALL, false},
      {{"red", "blue"}, "a red and blue sky", ALL, true},
      {{"sky"}, "Blue SKY", P, true},
      {{"sky"}, "Blue SKY", P | C, false},
      {{}, "x", P, false},
  };
  for (const Case& c : cases) {
    // The last case has no tokens, and tokens[0] on an empty vector would be undefined, hence the
    // substitute label.
    std::string what = (c.tokens.empty() ? std::string("(none)") : c.tokens[0]) + " in " + c.text;
    EXPECT_EQ(WksCellTextMatches(c.tokens, c.text, c.flags), c.want) << what << " flags " << c.flags;
  }
  // Here the target is one plain string, not tokens, and its wildcards do not count: "b*d" leaves
  // "abcd" alone. Inserted text is not searched again, so "aaa" with "a" made "aa" ends at six
  // letters instead of growing for ever. An empty target returns the text unchanged.
  struct Rep {
    const char* text;
    const char* target;
    const char* with;
    uint16_t flags;
    const char* want;
  } reps[] = {
      {"ab-Ab", "AB", "x", P, "x-x"},
      {"ab-Ab", "AB", "x", P | C, "ab-Ab"},
      {"ab", "AB", "x", E, "x"},
      {"1.5", "1", "2", P, "2.5"},
      {"abcd", "b*d", "z", P, "abcd"},
      {"aaa", "a", "aa", P, "aaaaaa"},
      {"abc", "", "z", P, "abc"},
  };
  for (const Rep& r : reps)
    EXPECT_EQ(WksReplacedText(r.text, r.target, r.with, r.flags), r.want) << r.text;
}

TEST_F(WksFindTest, FindNextWrapsAroundOnceAndSaysSoOnceWhenNothingMatches)
{
  // The two matches are B1 and A2, placed so that going by columns and going by rows meet them in
  // different orders.
  HWND s = Texts({{"x", "abc"}, {"abc", "y"}, {"z", "w"}});
  // by columns from A1: A2, then B1, then around to A2 again
  WksFindRequest q = Request(s, "abc", WKS_FIND_EXACT);
  e.wksSetActiveCell(s, 0, 0);
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  EXPECT_EQ(Active(s), (std::vector<int>{1, 0}));
  // The search starts after the active cell: from A2 it passes A3 and reaches B1. The next call
  // passes B2, B3 and A1 before it is back at A2.
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  EXPECT_EQ(Active(s), (std::vector<int>{0, 1}));
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  EXPECT_EQ(Active(s), (std::vector<int>{1, 0})) << "wrapped to the top of the area";
  // by rows: from A2 the next is B1? no: along row 2, then row 3, around to B1
  q.order = WKS_FIND_BY_ROWS;
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  EXPECT_EQ(Active(s), (std::vector<int>{0, 1}));
  // Four searches have succeeded by now, two of them past the end of the area, and wrapping alone
  // must not raise a box.
  EXPECT_EQ(g_boxes, 0);
  q.target = "nothing";
  EXPECT_FALSE(FindReplaceInSheet(s, q));
  EXPECT_EQ(g_boxes, 1);
  // automation: never a message box
  q.givenStart = true;
  EXPECT_FALSE(FindReplaceInSheet(s, q));
  EXPECT_EQ(g_boxes, 1);
  // one column and one row
  q = Request(s, "abc", WKS_FIND_EXACT);
  q.scope = WKS_FIND_COLUMN;
  // B1 is the only match in column B and also the start, so the search has to go all the way round
  // and accept the start cell last. A2 plays the same part in row 2 below.
  e.wksSetActiveCell(s, 0, 1);
  ASSERT_TRUE(FindReplaceInSheet(s, q)) << "down column B and around to B1";
  EXPECT_EQ(Active(s), (std::vector<int>{0, 1}));
  q.scope = WKS_FIND_ROW;
  e.wksSetActiveCell(s, 1, 0);
  ASSERT_TRUE(FindReplaceInSheet(s, q)) << "along row 2 and around to A2";
  EXPECT_EQ(Active(s), (std::vector<int>{1, 0}));
}

TEST_F(WksFindTest, FindAllSelectsExactlyTheMatches)
{
  HWND s = Texts({{"red car", "blue"}, {"x", "Red"}, {"red", nullptr}});
  // B3 is selected beforehand and holds no match; WKS_FIND_DESELECT has to drop it, so it must be
  // missing from the selection checked below.
  WksRange old{2, 1, 2, 1};
  e.wksAddSelection(s, &old);
  WksFindRequest q = Request(s, "red", WKS_FIND_PHRASE | WKS_FIND_ALL | WKS_FIND_DESELECT);
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  // The order is by columns: A1, A3, then B2. "Red" counts because WKS_FIND_MATCH_CASE is not
  // given, and "red car" because a phrase may be part of the text.
  EXPECT_EQ(Selection(s), (std::vector<std::vector<int>>{{0, 0}, {2, 0}, {1, 1}}));
  EXPECT_EQ(Active(s), (std::vector<int>{1, 1})) << "the last match is active";
}

TEST_F(WksFindTest, ReplaceTheStartCellThenMoveToTheNextMatch)
{
  HWND s = Texts({{"ab-Ab"}, {"keep"}, {"ab"}});
  WksFindRequest q = Request(s, "AB", WKS_FIND_PHRASE);
  q.replacement = "x";
  q.replace = true;
  // The start cell itself holds a match, so it is the one replaced, both occurrences at once,
  // before the search moves on past "keep" to A3.
  e.wksSetActiveCell(s, 0, 0);
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  EXPECT_EQ(Shown(s, 0, 0), "x-x");
  EXPECT_EQ(Shown(s, 2, 0), "ab") << "the next match is found, not replaced";
  EXPECT_EQ(Active(s), (std::vector<int>{2, 0}));
  ASSERT_TRUE(e.wksUndo(s));
  EXPECT_EQ(Shown(s, 0, 0), "ab-Ab") << "one undoable Replace";
}

TEST_F(WksFindTest, ReplacingKeepsTypesAndWholeTexts)
{
  HWND s = sheets.Fresh();
  double n = 1.5;
  e.wksSetCell(s, 0, 0, &n, WKS_NUMBER);
  e.wksSetCell(s, 1, 0, "abc1", WKS_TEXT);
  e.wksSetCell(s, 2, 0, "017", WKS_TEXT);
  // The only character to change is the last of 301, so a text cut short anywhere on the way would
  // lose it and fail the comparison.
  std::string longText = std::string(300, 'q') + "1";
  e.wksSetCell(s, 3, 0, longText.c_str(), WKS_TEXT);
  WksFindRequest q = Request(s, "1", WKS_FIND_PHRASE | WKS_FIND_ALL);
  q.replacement = "0";
  q.replace = true;
  q.target = "1";
  q.replacement = "2";
  ASSERT_TRUE(FindReplaceInSheet(s, q));
  double got = 0;
  // The type is checked as well as the value: 1.5 is matched as the text "1.5", becomes "2.5", and
  // must be stored as a number again.
  EXPECT_EQ(e.wksGetCell(s, 0, 0, &got, sizeof got), WKS_NUMBER);
  EXPECT_EQ(got, 2.5);
  EXPECT_EQ(Shown(s, 1, 0), "abc2");
  EXPECT_EQ(e.wksGetCellType(s, 2, 0), WKS_TEXT) << "a text cell stays text";
  // The leading zero shows that the cell was not turned into a number on the way, which would
  // leave 27.
  EXPECT_EQ(Shown(s, 2, 0), "027");
  char buf[400] = "";
  e.wksGetCell(s, 3, 0, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), std::string(300, 'q') + "2") << "a long text is replaced whole";
}

TEST_F(WksFindTest, ReplaceAllWithAnEmptyTargetChangesNothing)
{
  HWND s = sheets.Fresh();
  e.wksSetCell(s, 0, 0, "007", WKS_TEXT);
  double n = 3;
  e.wksSetCell(s, 1, 0, &n, WKS_NUMBER);
  // Cleared after the cells are filled, so the flag read at the end speaks only for the replace.
  e.wksSetModified(s, FALSE);
  WksFindRequest q = Request(s, "", WKS_FIND_PHRASE | WKS_FIND_ALL);
  q.replace = true;
  // Finding and rewriting are separate results: the call succeeds because cells match, yet each
  // text stays as it was. Rewriting "007" could have cost it its zeros or its type.
  ASSERT_TRUE(FindReplaceInSheet(s, q)) << "an empty target matches every cell";
  EXPECT_EQ(e.wksGetCellType(s, 0, 0), WKS_TEXT);
  EXPECT_EQ(Shown(s, 0, 0), "007");
  EXPECT_FALSE(e.wksIsModified(s)) << "no cell was rewritten";
}

TEST_F(WksFindTest, HistoriesKeepFifteenDistinctTextsMostRecentFirst)
{
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time from sharing a registry file, and
  // the remove below clears a leftover of the same name.
  std::string reg = (fs::temp_directory_path() / ("lx_wks_find_registry_" + std::to_string(getpid()))).string();
  fs::remove(reg);
  ::setenv("LX_REGISTRY_FILE", reg.c_str(), 1);
  lxwin::RegistryReset();
  std::vector<std::string> list;
  // Twenty texts, five more than the history keeps, promoted in turn so that "text 19" ends up on
  // top.
  for (int i = 0; i < 20; ++i)
    PromoteWksFindHistory(list, "text " + std::to_string(i));
  PromoteWksFindHistory(list, "TEXT 3");  // found without regard to case: moved up
  PromoteWksFindHistory(list, "TEXT 3");  // at the top already: nothing changes
  // Only a lower bound for the list in memory, which also makes list[14] below valid; the limit of
  // fifteen is checked on what is read back.
  ASSERT_GE(list.size(), 15u);
  EXPECT_EQ(list[0], "TEXT 3");
  // Had the second promotion added a duplicate, "TEXT 3" would stand here too.
  EXPECT_EQ(list[1], "text 19");
  // The new spelling takes the place of the old one instead of standing beside it.
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& t) { return t == "text 3"; }), 0);
  WriteWksFindHistory("Find", list);
  std::vector<std::string> back = ReadWksFindHistory("Find");
  ASSERT_EQ(back.size(), 15u);
  EXPECT_EQ(back[0], "TEXT 3");
  // The last of the fifteen: after "TEXT 3" come "text 19" down to "text 6", so the order has
  // survived to the very end.
  EXPECT_EQ(back[14], list[14]);
  // the values are in the store, as written
  EXPECT_EQ(ReadWksRegistryString("Find", "Val1", ""), "text 19");
  // The two histories are stored apart: writing "Find" must leave "Replace" empty.
  EXPECT_TRUE(ReadWksFindHistory("Replace").empty());
  fs::remove(reg);
  ::unsetenv("LX_REGISTRY_FILE");
  lxwin::RegistryReset();
}

TEST_F(WksFindTest, TheFindAndReplaceSheet)
{
  namespace fs = std::filesystem;
  // A different name from the history test's, since both tests may run in one process and so have
  // the same process id.
  std::string reg = (fs::temp_directory_path() / ("lx_wks_sheet_registry_" + std::to_string(getpid()))).string();
  fs::remove(reg);
  ::setenv("LX_REGISTRY_FILE", reg.c_str(), 1);
  lxwin::RegistryReset();
  HWND s = Texts({{"one", "two"}, {"Two", "three"}});
  e.wksSetActiveCell(s, 0, 0);
  // The remembered search outlives a dialog, so it is reset here to keep an earlier search from
  // filling in the fields.
  RememberedFind() = WksFindMemory{};
  // The action is queued first because ShowFindReplace does not return until the dialog closes; it
  // runs inside that call and has to press Close itself.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_STREQ([&] { CString t; d->GetDlgItem(IDOK)->GetWindowText(t); return t; }(), "Find Ne&xt");
    ASSERT_NE(d->GetDlgItem(110), nullptr);
    // The control exists on both pages and is only hidden here, so visibility is what tells them
    // apart; the same holds for edit 114 below.
    EXPECT_FALSE(d->GetDlgItem(115)->IsWindowVisible()) << "Replace only on the Replace page";
    auto* sheet = static_cast<CPropertySheet*>(d);
    CWnd* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetDlgItem(114)->IsWindowVisible());
    page->SetDlgItemText(101, "two");
    // The sheet stays open after a find, so the active cell can be checked before Close is
    // pressed.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Find Next
    EXPECT_EQ(Active(s), (std::vector<int>{1, 0})) << "Two, by columns, case ignored";
    d->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);  // Close
  });
  ASSERT_TRUE(ShowFindReplace(s, nullptr, false, false));
  EXPECT_EQ(RememberedFind().text, "two");
  EXPECT_EQ(ReadWksFindHistory("Find"), (std::vector<std::string>{"two"}));
  // Find Next without a sheet, from the remembered text
  ASSERT_TRUE(ShowFindReplace(s, nullptr, true, false));
  // The third argument repeats the search with no dialog, so no action was queued for it. From A2,
  // the last row in use, the search goes on to the top of column B.
  EXPECT_EQ(Active(s), (std::vector<int>{0, 1}));
  // Replace All on the Replace page
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    CWnd* page = sheet->GetActivePage();
    EXPECT_TRUE(d->GetDlgItem(115)->IsWindowVisible());
    CString all;
    d->GetDlgItem(110)->GetWindowText(all);
    EXPECT_STREQ(all, "Replace A&ll");
    page->SetDlgItemText(101, "t");
    page->SetDlgItemText(114, "T");
    // An exact match would need a cell holding just "t". As a phrase, without regard to case, it
    // changes "two" and "three", leaves "Two" looking the same and does not touch "one".
    static_cast<CComboBox*>(page->GetDlgItem(109))->SetCurSel(1);  // phrase
    d->SendMessage(WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
  });
  // The last argument opens the sheet on its Replace page, which is why button 115 is expected to
  // be visible this time.
  ASSERT_TRUE(ShowFindReplace(s, nullptr, false, true));
  EXPECT_EQ(Shown(s, 0, 1), "Two");
  EXPECT_EQ(Shown(s, 1, 1), "Three");
  EXPECT_EQ(Shown(s, 0, 0), "one");
  EXPECT_EQ(ReadWksFindHistory("Replace"), (std::vector<std::string>{"T"}));
  fs::remove(reg);
  ::unsetenv("LX_REGISTRY_FILE");
  lxwin::RegistryReset();
}
