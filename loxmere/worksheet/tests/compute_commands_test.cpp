// The Sort and Statistics commands in their dialogs, driven off screen over
// the real engine: what the dialogs start from, what they refuse, and what
// the sheet holds afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatistics.h"
#include "worksheet/WksStatisticsCommand.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// Runs the sort and statistics commands on real sheets and checks dialogs, reports, notifications
// and cells. A command blocks while its dialog is up, so a test first queues a lambda that works
// the dialog and then calls the command; several queued lambdas serve successive windows in order.
// Error ids gather in g_reported and notification codes in g_notes, two globals that the fixture
// empties before each test. The engine is started once for the suite, while remembered settings in
// the library live on between tests, so a test that depends on them sets them itself.
std::vector<int> g_reported;
std::vector<int> g_notes;
int Reports(const ErrorRecord* r)
{
  // Records without this flag are let through uncounted, so a test that expects an empty
  // g_reported is not upset by them.
  if (r->flags & 0x4000)
    g_reported.push_back(r->id);
  return 1;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Reports, nullptr};
LRESULT Notes(HWND window, int code, void* data)
{
  // Note the code first, then hand it on: the library's own handling must still run for the
  // commands to behave as usual.
  g_notes.push_back(code);
  return WksNotifyCallback(window, code, data);
}

class WksComputeCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller, &Notes)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    g_notes.clear();
    // An action left over from a test that failed early would otherwise be run on the next test's
    // dialog.
    AfxClearModalActions();
  }
  void TearDown() override { AfxClearModalActions(); }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // Makes the block the whole selection: the old one is cleared first because wksAddSelection adds
  // to it. Corners are zero-based and inclusive, so 0, 0, 10, 2 is A1:C11.
  void Select(HWND s, int r0, int c0, int r1, int c1)
  {
    e.wksClearSelection(s);
    WksRange r{r0, c0, r1, c1};
    e.wksAddSelection(s, &r);
  }
  void Text(HWND s, int r, int c, const char* t) { e.wksSetCell(s, r, c, t, WKS_TEXT); }
  void Num(HWND s, int r, int c, double v) { e.wksSetCell(s, r, c, &v, WKS_NUMBER); }
  std::string Shown(HWND s, int r, int c) { return sheets.Shown(s, r, c); }
};

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }
CListBox* List(CWnd* d, int id) { return static_cast<CListBox*>(d->GetDlgItem(id)); }
// Calls the handler directly, so it has finished, with any report already recorded, when the next
// line of the lambda runs.
void Ok(CWnd* d) { static_cast<CDialog*>(d)->OnOK(); }
void Cancel(CWnd* d) { static_cast<CDialog*>(d)->OnCancel(); }

}  // namespace

TEST_F(WksComputeCommands, SortNeedsTwoRows)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 3, 2);
  // One row over three columns: the width does not help, as sorting counts rows.
  Select(s, 1, 0, 1, 2);
  EXPECT_FALSE(WksSortCommand(s, nullptr));
  EXPECT_EQ(g_reported, (std::vector<int>{19035}));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

TEST_F(WksComputeCommands, SortDialogSortsAndRemembersItsBlock)
{
  HWND s = sheets.Fresh();
  Text(s, 0, 0, "Name");
  Text(s, 0, 1, "Size");
  // pear and apple share size 2, so their order in the result shows whether the later key was
  // used.
  const char* names[] = {"pear", "fig", "apple", "kiwi"};
  const double sizes[] = {2, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    Text(s, i + 1, 0, names[i]);
    Num(s, i + 1, 1, sizes[i]);
  }
  Select(s, 0, 0, 4, 1);
  // The expectations in the lambda count for nothing if no dialog opens; this flag proves that it
  // ran.
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    // labels: every cell of the first row is text
    EXPECT_TRUE(d->IsDlgButtonChecked(113));
    CString entry;
    // The first-key list has no "no key" entry, so entry 1 is the second column, named by its
    // label.
    Combo(d, 103)->GetLBText(1, entry);
    EXPECT_STREQ(entry, "Size");
    EXPECT_EQ(Combo(d, 104)->GetCount(), 3);  // "no key" and the two columns
    EXPECT_EQ(Combo(d, 104)->GetCurSel(), 0);
    Combo(d, 103)->SetCurSel(1);                // Size
    d->CheckRadioButton(106, 107, 107);        // descending
    Combo(d, 104)->SetCurSel(0);                // no second key
    // In this list entry 0 means no key, so entry 1 is the first column. Leaving the second key
    // empty makes the command close the gap.
    Combo(d, 105)->SetCurSel(1);                // third key: Name, ascending
    Ok(d);
  });
  ASSERT_TRUE(WksSortCommand(s, nullptr));
  ASSERT_TRUE(opened);
  EXPECT_EQ(Shown(s, 0, 0), "Name");  // the label row stays
  // By size descending: kiwi 3, then the two 2s by name, apple before pear, then fig 1.
  const char* want[] = {"kiwi", "apple", "pear", "fig"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Shown(s, i + 1, 0), want[i]) << i;
  // key 3 moved into key 2 with its direction
  const WksSortSettings& r = RememberedSortSettings();
  EXPECT_EQ(r.key1, 1);
  EXPECT_EQ(r.key2, 0);
  EXPECT_EQ(r.key3, -1);
  EXPECT_EQ(r.flags, WKS_SORT_KEY1_DESCENDING);
  EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), WKSN_SORTED), g_notes.end());

  // the same block again: the dialog starts from the remembered keys
  Select(s, 0, 0, 4, 1);
  AfxQueueModalAction([&](CWnd* d) {
    // Both lists stand at 1 but mean different columns: Size here, and Name in the second list,
    // whose entries are shifted by "no key".
    EXPECT_EQ(Combo(d, 103)->GetCurSel(), 1);
    EXPECT_EQ(Combo(d, 104)->GetCurSel(), 1);
    EXPECT_TRUE(d->IsDlgButtonChecked(107));
    EXPECT_TRUE(d->IsDlgButtonChecked(113));
    Cancel(d);
  });
  EXPECT_FALSE(WksSortCommand(s, nullptr));
  // another block starts from its first column, keeping only "Ignore case"
  WksSortSettings other = InitialSortSettings(s, 1, 0, 4, 0);
  // The descending flag of the remembered sort must not leak into a block with other corners.
  EXPECT_EQ(other.key1, 0);
  EXPECT_EQ(other.key2, -1);
  EXPECT_EQ(other.flags, 0u);
}

TEST_F(WksComputeCommands, SortDialogRefusesRepeatedKeysAndOffersNoLabelsOnTwoRows)
{
  HWND s = sheets.Fresh();
  Text(s, 0, 0, "b");
  Text(s, 1, 0, "a");
  Text(s, 0, 1, "x");
  Text(s, 1, 1, "y");
  Select(s, 0, 0, 1, 1);
  AfxQueueModalAction([&](CWnd* d) {
    // Both cells of the first row are text, yet no labels are offered: using one of two rows as
    // labels would leave a single row to sort.
    EXPECT_FALSE(d->IsDlgButtonChecked(113));
    EXPECT_FALSE(d->GetDlgItem(113)->IsWindowEnabled());
    Combo(d, 104)->SetCurSel(1);  // the same column as key 1
    Ok(d);
    EXPECT_EQ(g_reported, (std::vector<int>{19034}));
    EXPECT_TRUE(d->IsWindowVisible()) << "the dialog stays open";
    Combo(d, 104)->SetCurSel(2);
    Ok(d);
  });
  ASSERT_TRUE(WksSortCommand(s, nullptr));
  // "a" came up from the second row, so the first row was sorted as data.
  EXPECT_EQ(Shown(s, 0, 0), "a");

  // -1 stands for no key; control is 0 for good keys, or the id of the list that repeats an
  // earlier key. A third key without a second moves up and takes its own direction along: in the
  // second case a stale key 2 descending flag is dropped because key 3 was ascending. Refused keys
  // come back unchanged.
  struct Case {
    int k1, k2, k3;
    uint32_t flags;
    int control;
    int wantK2, wantK3;
    uint32_t wantFlags;
  } cases[] = {
      {0, -1, 2, WKS_SORT_KEY3_DESCENDING, 0, 2, -1, WKS_SORT_KEY2_DESCENDING},
      {0, -1, 2, WKS_SORT_KEY2_DESCENDING, 0, 2, -1, 0},
      {0, 0, -1, 0, 104, 0, -1, 0},
      {0, 1, 1, 0, 105, 1, 1, 0},
      {0, 1, 0, 0, 105, 1, 0, 0},
      {0, 1, 2, 0, 0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    WksSortSettings t;
    t.key1 = c.k1;
    t.key2 = c.k2;
    t.key3 = c.k3;
    t.flags = c.flags;
    EXPECT_EQ(NormalizeSortKeys(t), c.control);
    EXPECT_EQ(t.key2, c.wantK2);
    EXPECT_EQ(t.key3, c.wantK3);
    EXPECT_EQ(t.flags, c.wantFlags);
  }
}

namespace {

// A1:C11 with labels in row 1: three columns of ten numbers shown with 0,
// 1 and 2 decimals.
HWND LabelledBlock(const WksEngineTable& e, wkstest::Sheets& sheets)
{
  HWND s = sheets.Fresh();
  const char* labels[] = {"Height", "Weight", "Width"};
  for (int c = 0; c < 3; ++c) {
    e.wksSetCell(s, 0, c, labels[c], WKS_TEXT);
    // Starting from the default format leaves every field but the two set below at its normal
    // value.
    WksFormat f;
    e.wksGetDefaultFormat(s, &f);
    f.numericType = c == 0 ? 0 : 1;
    f.digits = static_cast<uint8_t>(c);
    for (int r = 1; r <= 10; ++r) {
      // Weight gets a long fraction, 1.5 + 1/7 = 1.642857... in the first row, so its cells hold
      // more digits than they show. Width is cut to two decimals below: 1.7857... becomes 1.78.
      double v = c == 0 ? r * 3 : r * 1.5 + c / 7.0;
      if (c == 2)
        v = std::floor(v * 100) / 100;
      e.wksSetCell(s, r, c, &v, WKS_NUMBER);
      e.wksSetCellFormat(s, r, c, &f);
    }
  }
  return s;
}

}  // namespace

TEST_F(WksComputeCommands, StatisticsWindowShowsTheDefaultRowsRounded)
{
  HWND s = LabelledBlock(e, sheets);
  Select(s, 0, 0, 10, 2);
  // The choices are global and outlive a command, so the test sets them rather than inherit those
  // of an earlier run.
  g_wks.statisticsChoices = 0x20174;
  std::vector<std::vector<std::string>> shown;
  // This action serves the choice dialog; the one queued after it serves the result window that OK
  // brings up.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_TRUE(d->IsDlgButtonChecked(105));
    EXPECT_TRUE(d->IsDlgButtonChecked(106));
    EXPECT_FALSE(d->GetDlgItem(109)->IsWindowEnabled());
    CString text;
    d->GetDlgItemText(109, text);
    // The proposed corner leaves column D blank between the data and the output.
    EXPECT_STREQ(text, "E1");
    EXPECT_EQ(List(d, 102)->GetCount(), 25);
    Ok(d);
  });
  AfxQueueModalAction([&](CWnd* d) {
    // The result grid is itself a sheet, so its cells can be read with the same helper as the
    // worksheet's.
    HWND grid = d->GetDlgItem(100)->GetSafeHwnd();
    for (int r = 0; r <= 6; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c <= 3; ++c)
        row.push_back(Shown(grid, r, c));
      shown.push_back(row);
    }
    Cancel(d);
  });
  EXPECT_FALSE(WksStatisticsCommand(s, nullptr)) << "nothing is written to the sheet";
  // Must stop the test on failure, since the lines below index all seven rows: the labels and six
  // statistics.
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"", "Height", "Weight", "Width"}));
  const char* labels[] = {"Number of values", "Sum", "Minimum", "Maximum", "Mean", "Standard deviation"};
  for (int r = 1; r <= 6; ++r)
    EXPECT_EQ(shown[r][0], labels[r - 1]);
  EXPECT_EQ(shown[1][1], "10");
  // Height: 3..30, one digit at most shown (2): mean 16.5 to 3 digits
  double mean = 0, sd = 0;
  for (int r = 1; r <= 10; ++r)
    mean += r * 3 / 10.0;
  for (int r = 1; r <= 10; ++r)
    sd += (r * 3 - mean) * (r * 3 - mean) / 9;
  sd = std::sqrt(sd);
  char want[32];
  std::snprintf(want, sizeof want, "%.2E", sd);
  EXPECT_EQ(shown[5][1], "16.5");
  // Compared as numbers, so it does not matter whether the grid writes 9.08 or 9.08E+00.
  EXPECT_EQ(std::stod(shown[6][1]), std::stod(want));
  EXPECT_EQ(g_wks.statisticsChoices, 0x20174u);
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(WksComputeCommands, StatisticsCopyToTheWorksheetWithPopulation)
{
  HWND s = LabelledBlock(e, sheets);
  Num(s, 0, 4, 123);  // the corner of the output: cleared by the copy
  Select(s, 0, 0, 10, 2);
  g_wks.statisticsChoices = 0x20174 | WKS_STAT_STANDARD_ERROR | WKS_STAT_KS_STATISTIC;
  // Static because the hook lambda captures nothing; hence also the reset on the next line.
  static int questions = 0;
  questions = 0;
  AfxMessageBoxHook old = AfxSetMessageBoxHook([](const char* text, const char*, UINT) {
    ++questions;
    EXPECT_STREQ(text, "Destination area is not blank.  Overwrite existing data?");
    return IDOK;
  });
  AfxQueueModalAction([&](CWnd* d) {
    d->CheckRadioButton(103, 104, 104);
    // CheckRadioButton moves the mark but sends no click, so the notification is sent by hand to
    // make the dialog react.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
    CString entry;
    List(d, 102)->GetText(12, entry);  // standard error: not for a population
    EXPECT_EQ(std::string(entry).find("[x]"), std::string::npos) << entry;
    List(d, 102)->SetCurSel(12);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(102, LBN_DBLCLK), 0);  // cannot be toggled
    d->CheckRadioButton(106, 107, 107);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    EXPECT_TRUE(d->GetDlgItem(109)->IsWindowEnabled());
    Ok(d);
  });
  bool ok = WksStatisticsCommand(s, nullptr);
  // Put back before the assertion, which would leave the test and keep the hook installed.
  AfxSetMessageBoxHook(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(questions, 1);
  // remembered as checked, not computed
  EXPECT_TRUE(g_wks.statisticsChoices & WKS_STAT_STANDARD_ERROR);
  EXPECT_EQ(e.wksGetCellType(s, 0, 4), WKS_EMPTY);
  EXPECT_EQ(Shown(s, 0, 5), "Height");
  EXPECT_EQ(Shown(s, 1, 4), "Number of values");
  EXPECT_EQ(Shown(s, 6, 4), "Standard deviation");
  EXPECT_EQ(e.wksGetCellType(s, 7, 4), WKS_EMPTY) << "no standard error or K-S rows";
  // population deviation of 3..30
  double mean = 16.5, v = 0;
  for (int r = 1; r <= 10; ++r)
    v += (r * 3 - mean) * (r * 3 - mean) / 10;
  // The population deviation divides by 10: the root of 74.25 is about 8.617, rounded to 8.62.
  char want[32];
  std::snprintf(want, sizeof want, "%.2E", std::sqrt(v));
  double got = 0;
  e.wksGetCell(s, 6, 5, &got, sizeof got);
  // Read from the cell, not from its shown text: the rounded number itself is stored.
  EXPECT_EQ(got, std::stod(want));
  // the output area is selected: the labels reach one row further
  int r0, c0, r1, c1;
  ASSERT_TRUE(e.wksGetSelection(s, 0, &r0, &c0, &r1, &c1));
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({0, 4, 7, 7}));
  EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), WKSN_STATISTICS), g_notes.end());
  // one undo step takes it back
  ASSERT_TRUE(e.wksUndo(s));
  // The undo must also restore the 123 that the copy cleared, not just remove the output.
  double corner = 0;
  EXPECT_EQ(e.wksGetCell(s, 0, 4, &corner, sizeof corner), WKS_NUMBER);
  EXPECT_EQ(corner, 123);
}

TEST_F(WksComputeCommands, StatisticsDestinationChecks)
{
  HWND s = LabelledBlock(e, sheets);
  WksStatisticsChoice ch;
  ch.flags = 0x20174;
  ch.labels = 1;
  ch.firstColumn = 0;
  ch.lastColumn = 2;
  ch.maxRow = g_wks.maxRow;
  ch.maxColumn = g_wks.maxCol;
  // The output takes eight rows and four columns, one of them for the row names. Starting at
  // maxRow - 7 it ends exactly on the last row, and at maxCol - 3 on the last column; one further
  // is refused.
  struct Case {
    int row, column, want;
  } cases[] = {
      {g_wks.maxRow, 4, 19037},
      {g_wks.maxRow - 7, 4, 0},
      {g_wks.maxRow - 6, 4, 19037},
      {0, g_wks.maxCol - 3, 0},
      {0, g_wks.maxCol - 2, 19037},
  };
  for (const Case& c : cases) {
    ch.destRow = c.row;
    ch.destColumn = c.column;
    EXPECT_EQ(CheckStatisticsDestination(s, ch), c.want) << c.row << "," << c.column;
  }
  // Letters come before digits, in either case, with blanks allowed before and between. AB is 1 *
  // 26 + 2 = 28, so index 27, and row 12 is index 11. Rows count from 1, which rules out E0, and
  // nothing may follow the digits.
  struct Ref {
    const char* text;
    bool ok;
    int row, column;
  } refs[] = {{"E1", true, 0, 4},  {"  ab 12", true, 11, 27}, {"E0", false, 0, 0},
              {"1E", false, 0, 0}, {"E1x", false, 0, 0},      {"", false, 0, 0}};
  for (const Ref& r : refs) {
    int row = -1, column = -1;
    EXPECT_EQ(ParseWksCellReference(r.text, g_wks.maxRow, &row, &column), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(row, r.row) << r.text;
      EXPECT_EQ(column, r.column) << r.text;
    }
  }
  // the dialog keeps itself open on a bad reference and on the sheet's edge
  Select(s, 0, 0, 10, 2);
  AfxQueueModalAction([&](CWnd* d) {
    d->CheckRadioButton(106, 107, 107);
    d->SetDlgItemText(109, "E0");
    Ok(d);
    // Row maxRow + 1 in a reference is the last row of the sheet, index maxRow: a valid cell, but
    // with no room for the output below it. Hence a different report from the one for E0.
    d->SetDlgItemText(109, ("E" + std::to_string(g_wks.maxRow + 1)).c_str());
    Ok(d);
    EXPECT_TRUE(d->IsWindowVisible());
    Cancel(d);
  });
  EXPECT_FALSE(WksStatisticsCommand(s, nullptr));
  EXPECT_EQ(g_reported, (std::vector<int>{19038, 19037}));
  // one data row: not enough
  g_reported.clear();
  Select(s, 1, 0, 1, 2);
  EXPECT_FALSE(WksStatisticsCommand(s, nullptr));
  EXPECT_EQ(g_reported, (std::vector<int>{19035}));
}
