// Cell formats over regions, and column widths and row heights, over the
// real engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "core/Messages.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// Both names refer to the recorder in sheet_support, so the ids that the engine reports through
// this caller are what the tests compare.
std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// One real engine serves the whole suite, and each test works on new sheets in it. The list of
// reported ids, the queue of dialog answers and the scan limit live outside the fixture, so they
// are put back around each test.
class WksCellFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    AfxClearModalActions();
    SetWksFormatScanLimit(1000);
  }
  void TearDown() override
  {
    // TearDown runs even when an ASSERT has left the test early, so neither an unused dialog
    // answer nor a changed scan limit reaches the next test.
    AfxClearModalActions();
    SetWksFormatScanLimit(1000);
  }
  // Calls through this table go straight to the engine. The tests use it to prepare sheets and to
  // check results without relying on the functions under test.
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  WksFormat Def(HWND s)
  {
    WksFormat f;
    e.wksGetDefaultFormat(s, &f);
    return f;
  }
  // Starts from the sheet's own default format so that the fields not named here hold valid
  // values, then narrows the three arguments to the field sizes of the struct.
  WksFormat With(HWND s, int type, int digits, int align = 0)
  {
    WksFormat f = Def(s);
    f.numericType = static_cast<uint8_t>(type);
    f.digits = static_cast<uint8_t>(digits);
    f.alignment = static_cast<int16_t>(align);
    return f;
  }
  // Gives the format the cell shows, wherever it comes from: a cell without a format of its own
  // answers with that of its column or row.
  WksFormat Cell(HWND s, int r, int c)
  {
    WksFormat f;
    e.wksGetCellFormat(s, r, c, &f);
    return f;
  }
};

// A region of view rectangles: {first column, first row, end column, end row}.
WksRegion* Rects(std::vector<RECT> rects) { return MakeRegion(rects); }
// A first row of -1 with an end row of 0 marks entire columns. The end column is exclusive, so 1
// to 3 means columns 1 and 2, which are B and C.
const RECT kWholeColumnsBC{1, -1, 3, 0};
// The same marking for rows: the columns are -1 and 0, and rows 1 to 2 exclusive leave engine row
// 1, the sheet's second row.
const RECT kWholeRows2{-1, 1, 0, 2};
const RECT kWholeSheet{-1, -1, 0, 0};

}  // namespace

TEST_F(WksCellFormatsTest, TheReferenceFormatOfARegion)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 5, 5);
  // Each format has its own numeric type, so the type read back tells which of the four sources
  // was taken as the reference.
  WksFormat colB = With(s, 1, 2), row2 = With(s, 2, 3), cell = With(s, 3, 1), def = With(s, 0, 4);
  e.wksSetColumnFormat(s, 1, &colB);
  e.wksSetRowFormat(s, 1, &row2);
  e.wksSetCellFormat(s, 4, 4, &cell);
  // The active cell is the one with type 3 and fills the block {4, 4, 5, 5} alone, so a block that
  // answers 3 has read its active cell.
  e.wksSetActiveCell(s, 4, 4);
  struct Case {
    const char* what;
    std::vector<RECT> rects;
    int wantType;
  } cases[] = {
      {"whole columns and a block: the first whole column", {{4, 4, 5, 5}, kWholeColumnsBC}, 1},
      {"whole rows and whole columns: the column", {kWholeRows2, kWholeColumnsBC}, 1},
      {"whole rows and a block: the row", {{4, 4, 5, 5}, kWholeRows2}, 2},
      {"a block: its active cell", {{4, 4, 5, 5}}, 3},
  };
  // The first three cases list the winning rectangle last or the losing one first on purpose,
  // except that rows stand before columns in the second. The kind of rectangle decides, not its
  // place: columns before rows, rows before blocks.
  for (const Case& c : cases) {
    WksRegionScope region(Rects(c.rects));
    WksFormat f;
    uint32_t mixed = 0;
    ASSERT_TRUE(GetWksRegionFormat(s, region.Get(), &f, &mixed)) << c.what;
    EXPECT_EQ(f.numericType, c.wantType) << c.what;
  }
  // The default is changed only after the loop, so the cases above run against the sheet's
  // original one. Its 4 digits occur in none of the other formats.
  e.wksSetDefaultFormat(s, &def);
  WksRegionScope all(Rects({kWholeSheet}));
  WksFormat f;
  // Starting from 0xFF makes the later check for 0 fail if the call leaves the mask untouched.
  uint32_t mixed = 0xFF;
  ASSERT_TRUE(GetWksRegionFormat(s, all.Get(), &f, &mixed));
  EXPECT_EQ(f.digits, 4) << "only the whole sheet takes the default";
  EXPECT_EQ(mixed, 0u) << "the view's whole sheet compares only the default";

  // an empty sheet: the reference, nothing mixed
  HWND empty = sheets.Fresh();
  WksRegionScope block(Rects({{0, 0, 3, 3}}));
  mixed = 0xFF;
  ASSERT_TRUE(GetWksRegionFormat(empty, block.Get(), &f, &mixed));
  EXPECT_EQ(mixed, 0u);
}

TEST_F(WksCellFormatsTest, AUniformBlockReadsUniformWhereverTheActiveCellIs)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 6, 3);
  WksFormat two = With(s, 1, 2, 3);
  // The numbers are first row, first column, last row and last column, both ends included, so six
  // cells are formatted. The final 0 keeps nothing of the old formats.
  ASSERT_TRUE(ApplyWksRangeFormat(s, 1, 1, 3, 2, two, 0));
  e.wksSetActiveCell(s, 6, 0);  // outside the block, General
  WksFormat f;
  uint32_t mixed = 0xFF;
  ASSERT_TRUE(GetWksRangeFormat(s, 1, 1, 3, 2, &f, &mixed));
  EXPECT_EQ(mixed, 0u);
  EXPECT_EQ(f.numericType, 1);
  EXPECT_EQ(f.digits, 2);
  // one cell differs in digits and alignment: those bits, and no others
  WksFormat other = With(s, 1, 5, 1);
  e.wksSetCellFormat(s, 3, 2, &other);
  ASSERT_TRUE(GetWksRangeFormat(s, 1, 1, 3, 2, &f, &mixed));
  // Both formats have type 1, so the type bit stays clear. Digits differ as 2 against 5 and
  // alignment as 3 against 1, which gives exactly these two bits.
  EXPECT_EQ(mixed, WKS_FMT_DIGITS | WKS_FMT_ALIGNMENT);
}

TEST_F(WksCellFormatsTest, WholeColumnsSpareRowFormattedCellsUnlessOnlyPartChanges)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 3, 3);
  WksFormat row = With(s, 2, 3, 2);
  // Row 1 crosses columns B and C, so cell (1, 1) has a row format and a column format competing
  // for it.
  e.wksSetRowFormat(s, 1, &row);
  WksFormat full = With(s, 1, 1, 3);
  WksRegionScope cols(Rects({kWholeColumnsBC}));
  ASSERT_TRUE(ApplyWksRegionFormat(s, cols.Get(), full, 0));
  EXPECT_EQ(e.wksGetCellFormatSource(s, 1, 1), WKS_SOURCE_ROW) << "full format: the row-formatted cell is spared";
  EXPECT_EQ(Cell(s, 0, 1).numericType, 1);
  EXPECT_EQ(e.wksGetCellFormatSource(s, 0, 1), WKS_SOURCE_COLUMN);
  // a partial change (keep everything but the alignment)
  WksFormat left = With(s, 0, 0, 1);
  left.dateFormat = 9;
  left.timeFormat = 3;
  // A set bit keeps the old field. All of the low seven bits are set except the alignment's, so
  // the type 0 and digits 0 in the new format must not reach any cell.
  uint32_t keep = ~WKS_FMT_ALIGNMENT & 0x7F;
  ASSERT_TRUE(ApplyWksRegionFormat(s, cols.Get(), left, keep));
  // A partial change needs the old values of the cell as its base. The row-formatted cell
  // therefore gets a format of its own: type 2 and 3 digits from the row, alignment 1 from the
  // change.
  EXPECT_EQ(e.wksGetCellFormatSource(s, 1, 1), WKS_SOURCE_CELL);
  WksFormat merged = Cell(s, 1, 1);
  EXPECT_EQ(merged.numericType, 2) << "the row's type kept";
  EXPECT_EQ(merged.digits, 3);
  EXPECT_EQ(merged.alignment, 1) << "the new alignment";
  EXPECT_EQ(merged.dateFormat, 9) << "date and time bytes always written";
  EXPECT_EQ(merged.timeFormat, 3);
  // Column C itself was merged too: type 1 remains from the full format applied first, while the
  // alignment and the date byte come from the second call.
  WksFormat column;
  e.wksGetColumnFormat(s, 2, &column);
  EXPECT_EQ(column.numericType, 1);
  EXPECT_EQ(column.alignment, 1);
  EXPECT_EQ(column.dateFormat, 9);
  EXPECT_EQ(Cell(s, 1, 0).alignment, 2) << "outside the columns nothing changes";
}

TEST_F(WksCellFormatsTest, TheScanGivesUpAfterItsTime)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 99, 9);  // 1000 cells
  SetWksFormatScanLimit(0);
  WksFormat f;
  uint32_t mixed = 0;
  // Running out of time is not a failure here: the call still returns true and reports 19032 once.
  EXPECT_TRUE(GetWksRangeFormat(s, 0, 0, 99, 9, &f, &mixed));
  EXPECT_EQ(g_reported, (std::vector<int>{19032}));
  int twips = 0;
  double v = 1;
  e.wksSetCell(s, 0, 299, &v, WKS_NUMBER);  // 300 used columns, all of the default width
  // The end column is exclusive, so 300 covers columns 0 to 299, the last of them being the one
  // just filled.
  WksRegionScope cols(Rects({{0, -1, 300, 0}}));
  EXPECT_FALSE(GetWksColumnWidth(s, cols.Get(), &twips)) << "no common width once the time is up";
  // The same region now succeeds, which shows that the time limit alone caused the refusal above
  // and not a difference in width.
  SetWksFormatScanLimit(1000);
  EXPECT_TRUE(GetWksColumnWidth(s, cols.Get(), &twips));
  EXPECT_EQ(twips, e.wksGetDefaultColumnWidth(s));
}

TEST_F(WksCellFormatsTest, ColumnWidthsAndRowHeights)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 4, 4);
  WksRegionScope cols(Rects({kWholeColumnsBC}));
  int twips = 0;
  ASSERT_TRUE(GetWksColumnWidth(s, cols.Get(), &twips));
  EXPECT_EQ(twips, e.wksGetDefaultColumnWidth(s));
  ASSERT_TRUE(SetWksColumnWidths(s, cols.Get(), 2000));
  EXPECT_EQ(e.wksGetColumnWidth(s, 1), 2000);
  EXPECT_EQ(e.wksGetColumnWidth(s, 2), 2000);
  ASSERT_TRUE(GetWksColumnWidth(s, cols.Get(), &twips));
  EXPECT_EQ(twips, 2000);
  // Columns 1 to 3: B and C are 2000 wide and D is not, so there is no common width to return.
  WksRegionScope wide(Rects({{1, -1, 4, 0}}));
  EXPECT_FALSE(GetWksColumnWidth(s, wide.Get(), &twips)) << "column D has the default width";
  // whole rows selected: the default column width only
  int before = e.wksGetColumnWidth(s, 0);
  WksRegionScope rows(Rects({kWholeRows2}));
  ASSERT_TRUE(SetWksColumnWidths(s, rows.Get(), 1234));
  EXPECT_EQ(e.wksGetDefaultColumnWidth(s), 1234);
  EXPECT_NE(before, 1234);
  // Column B was given its own width earlier, so the new default of 1234 does not touch it.
  EXPECT_EQ(e.wksGetColumnWidth(s, 1), 2000);
  ASSERT_TRUE(SetWksRowHeights(s, rows.Get(), 500));
  EXPECT_EQ(e.wksGetRowHeight(s, 1), 500);
}

TEST_F(WksCellFormatsTest, TheColumnWidthDialogTakesZeroTo512Characters)
{
  HWND s = sheets.Fresh();
  sheets.Fill(s, 3, 3);
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"0", true}, {"512", true}, {"512.01", false}, {"-1", false}, {"wide", false}};
  for (const Case& c : cases) {
    g_reported.clear();
    // The command gets no region and the sheet is new to selections, so the active cell picks the
    // column to change: column 1.
    e.wksSetActiveCell(s, 0, 1);
    bool refused = false;
    // The answer has to be queued before the command runs, because the command does not return
    // until its dialog is closed. The captured locals outlive the dialog for the same reason.
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(101, c.text);
      static_cast<CDialog*>(d)->OnOK();
      // A refused value leaves the dialog open after OnOK. It must then be cancelled, or the
      // command would go on waiting for an answer.
      refused = d->IsWindowVisible();
      if (refused)
        static_cast<CDialog*>(d)->OnCancel();
    });
    bool ok = WksColumnWidthCommand(s, nullptr);
    EXPECT_EQ(ok, c.accepted) << c.text;
    EXPECT_EQ(refused, !c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(e.wksGetColumnWidth(s, 1), CharactersToTwips(std::stod(c.text))) << c.text;
    } else if (std::string(c.text) != "wide") {
      // Numbers outside 0 to 512 must report 19024. For the text that is no number, only the
      // refusal is checked.
      EXPECT_EQ(g_reported, (std::vector<int>{19024})) << c.text;
    }
  }
  // Row Height: points
  e.wksSetActiveCell(s, 2, 0);
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    EXPECT_STREQ(caption, "Row Height");
    d->SetDlgItemText(101, "18.5");
    static_cast<CDialog*>(d)->OnOK();
  });
  ASSERT_TRUE(WksRowHeightCommand(s, nullptr));
  // Heights are kept in twips, twenty to a point: 18.5 * 20 = 370.
  EXPECT_EQ(e.wksGetRowHeight(s, 2), 370);
}
