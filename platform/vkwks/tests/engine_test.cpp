// The engine through its table, as the worksheet library calls it: windows
// sharing sheets, cells through buffers, selections, actions, notifications
// and the in-memory table formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vkwks/WksEngine.h"

namespace {

// One notification as the engine sent it; word is the first 32 bits of its data, or 0 without
// data.
struct Note {
  HWND window;
  int code;
  int word;
};
std::vector<Note> g_notes;
// The answer Recorder gives when the engine asks about undo memory; SetUp puts it back to 1 for
// each test.
int g_undoAnswer = 1;

// Stands in for the host program: it logs each notification and answers the undo memory question
// by writing into the record. The word is read before that answer is written, so the log holds
// what the engine sent.
LRESULT Recorder(HWND window, int code, void* data)
{
  int word = data ? *static_cast<int32_t*>(data) : 0;
  if (code == WKSN_UNDO_MEMORY) {
    static_cast<WksUndoMemoryRecord*>(data)->result = g_undoAnswer;
  }
  g_notes.push_back({window, code, word});
  return 0;
}

// Makes a distinct non-null handle that belongs to no real window. The engine gives an unknown
// handle a sheet of its own, so each test uses numbers of its own.
HWND H(uintptr_t n) { return reinterpret_cast<HWND>(n * 16); }

// Starts the engine for each test with Recorder as its callback and ends it afterwards.
// wksInitialize fills the table t, through which the tests make their calls.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override
  {
    WksInfoRecord info{7, 0, 0};
    ASSERT_TRUE(wksGetInfo(&info));
    WksInitRecord init{};
    init.version = 7;
    init.applicationName = "Loxmere";
    init.notifyCallback = Recorder;
    init.engineFlags = 0x7C00;
    instance = wksInitialize(&init, &t);
    ASSERT_NE(instance, nullptr);
    // Cleared after the start, so a test sees only notifications from its own calls.
    g_notes.clear();
    g_undoAnswer = 1;
  }
  void TearDown() override { EXPECT_TRUE(t.wksTerminate(instance)); }
  WksEngineTable t{};
  void* instance = nullptr;
};

// Read in binary, so line ends stay as they are for comparing bytes. A file that can't be opened
// gives an empty string, which the caller has to check.
std::string Fixture(const char* name)
{
  std::ifstream in(std::string(LX_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(EngineInfo, AcceptsVersionsUpToSeven)
{
  // Tries both sides of each limit: 0 and 8 are refused, 1 and 7 accepted.
  for (uint16_t v : {0, 1, 7, 8, 9}) {
    WksInfoRecord info{v, 0, 0};
    EXPECT_EQ(wksGetInfo(&info) != 0, v >= 1 && v <= 7) << v;
  }
  WksInitRecord init{};
  init.version = 9;
  WksEngineTable t{};
  EXPECT_EQ(wksInitialize(&init, &t), nullptr);
}

TEST_F(Engine, WindowsOfOneSheetShareItsCells)
{
  HWND doc = H(1), view = H(2), other = H(3);
  // From here view shows doc's sheet, so a cell written through one is read through the other;
  // other is never attached and keeps its own.
  ASSERT_TRUE(t.wksAttachWindow(doc, view));
  EXPECT_NE(t.wksGetSheetId(doc), 0u);
  EXPECT_EQ(t.wksGetSheetId(doc), t.wksGetSheetId(view));
  EXPECT_NE(t.wksGetSheetId(other), t.wksGetSheetId(doc));
  double v = 2.5;
  ASSERT_TRUE(t.wksSetCell(view, 3, 1, &v, WKS_NUMBER));
  double got = 0;
  EXPECT_EQ(t.wksGetCell(doc, 3, 1, &got, sizeof got), WKS_NUMBER);
  EXPECT_EQ(got, 2.5);
  EXPECT_EQ(t.wksGetCellType(other, 3, 1), WKS_EMPTY);
  HWND windows[4];
  EXPECT_EQ(t.wksEnumSheetWindows(view, windows, 4), 2);
  EXPECT_EQ(windows[0], doc);
  // Two sheets for three windows: the shared one and the one of other.
  EXPECT_EQ(t.wksEnumSheets(instance, nullptr, 0), 2);
  // the sheet's windows hear of its modified flag
  int modified = 0;
  for (const Note& n : g_notes)
    if (n.code == WKSN_MODIFIED && n.word == 1)
      ++modified;
  // The single wksSetCell gives one notification for each of the sheet's two windows.
  EXPECT_EQ(modified, 2);
  EXPECT_TRUE(t.wksIsModified(doc));
}

TEST_F(Engine, TextCellsNeedTheirLengthPlusOne)
{
  HWND s = H(5);
  std::string text(100, 'x');
  ASSERT_TRUE(t.wksSetCell(s, 0, 0, text.c_str(), WKS_TEXT));
  EXPECT_EQ(t.wksGetCellTextLength(s, 0, 0), 100);
  std::vector<char> small(100, '?');
  // 100 characters need 101 bytes with the ending null, so this buffer is one short: the call
  // fails as a whole instead of cutting the text.
  EXPECT_EQ(t.wksGetCell(s, 0, 0, small.data(), 100), -1);
  EXPECT_EQ(t.wksGetLastError(s), WKSERR_BUFFER);
  EXPECT_EQ(small[99], '?');  // nothing written past what it holds
  std::vector<char> enough(101);
  EXPECT_EQ(t.wksGetCell(s, 0, 0, enough.data(), 101), WKS_TEXT);
  EXPECT_EQ(std::string(enough.data()), text);
  // Unlike wksGetCell, the display text is cut to fit: 8 bytes hold seven characters and the null.
  char cut[8];
  ASSERT_TRUE(t.wksGetCellText(s, 0, 0, cut, sizeof cut));
  EXPECT_EQ(std::string(cut), "xxxxxxx");
  EXPECT_EQ(t.wksGetCell(s, -1, 0, enough.data(), 101), -1);
  EXPECT_EQ(t.wksGetLastError(s), WKSERR_ARGUMENT);
}

TEST_F(Engine, SelectionsReportTheSheetLimits)
{
  HWND s = H(6);
  // A first row of -1 stands for whole columns, a first column of -1 for whole rows, and both for
  // the whole sheet.
  WksRange all{-1, -1, 0, 0}, cols{-1, 1, 0, 2}, block{1, 1, 3, 4};
  ASSERT_TRUE(t.wksAddSelection(s, &all));
  ASSERT_TRUE(t.wksAddSelection(s, &cols));
  ASSERT_TRUE(t.wksAddSelection(s, &block));
  EXPECT_EQ(t.wksGetSelectionCount(s), 3);
  int r0, c0, r1, c1;
  ASSERT_TRUE(t.wksGetSelection(s, 0, &r0, &c0, &r1, &c1));
  // The -1 comes back as given, but the open end is replaced by the last index: 1048576 rows and
  // 16384 columns, counted from 0.
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({-1, -1, 1048575, 16383}));
  ASSERT_TRUE(t.wksGetSelection(s, 1, &r0, &c0, &r1, &c1));
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({-1, 1, 1048575, 2}));
  ASSERT_TRUE(t.wksGetSelection(s, 2, &r0, &c0, &r1, &c1));
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({1, 1, 3, 4}));
  EXPECT_FALSE(t.wksGetSelection(s, 3, &r0, &c0, &r1, &c1));
  // Ends at row 2, before its first row 3, so it is refused.
  WksRange bad{3, 1, 2, 1};
  EXPECT_FALSE(t.wksAddSelection(s, &bad));
  ASSERT_TRUE(t.wksClearSelection(s));
  EXPECT_EQ(t.wksGetSelectionCount(s), 0);
}

TEST_F(Engine, ActionsGiveNamedUndo)
{
  HWND s = H(7);
  char name[40];
  EXPECT_FALSE(t.wksGetUndoName(s, name, sizeof name));
  ASSERT_TRUE(t.wksBeginAction(s, "Entry"));
  ASSERT_TRUE(t.wksSetCell(s, 0, 0, "abc", WKS_TEXT));
  ASSERT_TRUE(t.wksEndAction(s, TRUE));
  ASSERT_TRUE(t.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Entry");
  ASSERT_TRUE(t.wksUndo(s));
  EXPECT_EQ(t.wksGetCellType(s, 0, 0), WKS_EMPTY);
  ASSERT_TRUE(t.wksGetRedoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Entry");
  ASSERT_TRUE(t.wksRedo(s));
  EXPECT_EQ(t.wksGetCellType(s, 0, 0), WKS_TEXT);
  // The action was already ended above, so there is none left to close.
  EXPECT_FALSE(t.wksEndAction(s, TRUE));
  EXPECT_EQ(t.wksGetLastError(s), WKSERR_NO_ACTION);
}

TEST_F(Engine, LargeChangesAskForUndoMemory)
{
  HWND s = H(8);
  // Enough cells that deleting rows at the top, which moves all those below, makes the engine ask
  // before keeping the undo data.
  for (int r = 0; r < 60000; ++r) {
    double v = r;
    t.wksSetCell(s, r, 0, &v, WKS_NUMBER);
  }
  g_notes.clear();
  g_undoAnswer = 3;
  // The first column of -1 makes this the whole rows 0 to 9.
  WksRange rows{0, -1, 9, 0};
  ASSERT_TRUE(t.wksBeginAction(s, "Delete"));
  EXPECT_FALSE(t.wksDeleteCells(s, &rows, WKS_DELETE_UP));
  EXPECT_EQ(t.wksGetLastError(s), WKSERR_CANCELLED);
  t.wksEndAction(s, FALSE);
  // The question is the only notification: a cancelled delete reports no change.
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, WKSN_UNDO_MEMORY);
  EXPECT_EQ(g_notes[0].window, s);
  // Starts at -1 so that a 0 must come from the cell. Had the rows gone, row 10 would have moved
  // up and the cell would read 10.
  double first = -1;
  t.wksGetCell(s, 0, 0, &first, sizeof first);
  EXPECT_EQ(first, 0);
}

TEST_F(Engine, StructureThroughRanges)
{
  HWND s = H(9);
  for (int r = 0; r <= 10; ++r)
    for (int c = 0; c < 4; ++c) {
      // Each value tells the cell it was written to: 11 is row 1, column 1. This shows below
      // whether the cells came back to their places.
      double v = r * 10 + c;
      t.wksSetCell(s, r, c, &v, WKS_NUMBER);
    }
  WksRange b2c3{1, 1, 2, 2};
  ASSERT_TRUE(t.wksInsertCells(s, &b2c3, WKS_INSERT_DOWN));
  int r0, c0, r1, c1;
  ASSERT_TRUE(t.wksGetUsedRange(s, &r0, &c0, &r1, &c1));
  // Columns 1 and 2 moved down by the block's two rows, taking their last cell from row 10 to 12;
  // column 0 lies outside the block and still ends at 10.
  EXPECT_EQ(r1, 12);
  int first, last;
  ASSERT_TRUE(t.wksGetColumnExtent(s, 0, &first, &last));
  EXPECT_EQ(last, 10);
  EXPECT_EQ(t.wksGetCellType(s, 1, 1), WKS_EMPTY);
  ASSERT_TRUE(t.wksDeleteCells(s, &b2c3, WKS_DELETE_UP));
  double v = 0;
  t.wksGetCell(s, 1, 1, &v, sizeof v);
  EXPECT_EQ(v, 11);
  WksRange whole{-1, -1, 0, 0};
  // A full sheet has nowhere to move its cells, so the insert is refused, while clearing the same
  // range works and leaves no used range.
  EXPECT_FALSE(t.wksInsertCells(s, &whole, WKS_INSERT_DOWN));
  ASSERT_TRUE(t.wksDeleteCells(s, &whole, WKS_DELETE_CLEAR));
  EXPECT_FALSE(t.wksGetUsedRange(s, &r0, &c0, &r1, &c1));
}

TEST_F(Engine, SylkMatchesAHandWrittenFile)
{
  std::string fixture = Fixture("block.slk");
  ASSERT_FALSE(fixture.empty());
  HWND s = H(10);
  WksImportRequest in{0, 0, nullptr, fixture.data(), fixture.size(), WKS_FORMAT_SYLK, ""};
  ASSERT_TRUE(t.wksImportData(s, &in));
  char text[32];
  EXPECT_EQ(t.wksGetCell(s, 0, 1, text, sizeof text), WKS_TEXT);
  // The semicolon separates fields in SYLK, so text holding one shows that it is read as part of
  // the value.
  EXPECT_STREQ(text, "a;b");
  double v;
  EXPECT_EQ(t.wksGetCell(s, 1, 0, &v, sizeof v), WKS_NUMBER);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(t.wksGetCellType(s, 1, 1), WKS_EMPTY);
  // the import selects what it read
  int r0, c0, r1, c1;
  ASSERT_EQ(t.wksGetSelectionCount(s), 1);
  t.wksGetSelection(s, 0, &r0, &c0, &r1, &c1);
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({0, 0, 1, 2}));
  WksExportRequest out{{0, 0, 1, 2}, nullptr, WKS_FORMAT_SYLK, "", nullptr, 0};
  ASSERT_TRUE(t.wksExportData(s, &out));
  // Exporting the imported block must give the fixture back byte for byte, so a change to the
  // writer's record order or line ends fails here.
  EXPECT_EQ(std::string(static_cast<char*>(out.data), out.size), fixture);
  // The engine hands over the exported data, and the caller releases it with free.
  std::free(out.data);
  const char bad[] = "C;Y1;X1;K1\r\nE\r\n";  // no ID record
  WksImportRequest wrong{0, 0, nullptr, bad, sizeof bad - 1, WKS_FORMAT_SYLK, ""};
  EXPECT_FALSE(t.wksImportData(H(11), &wrong));
  EXPECT_EQ(t.wksGetLastError(H(11)), WKSERR_FORMAT);
}

TEST_F(Engine, TabTextRoundTrip)
{
  // Mixes the three line ends, CR LF, LF and CR, leaves the last line open, and has a quoted field
  // with a doubled quote and a tab inside it.
  const char text[] = "Name\tValue\r\nA\t1.5\n\"q\"\"t\tx\"\t-2\rlast";
  HWND s = H(12);
  // Placed at row 2, column 1, so the third line lands in row 4 and its quoted field in column 1.
  WksImportRequest in{2, 1, nullptr, text, sizeof text - 1, WKS_FORMAT_CLIPTEXT, ""};
  ASSERT_TRUE(t.wksImportData(s, &in));
  char buf[32];
  EXPECT_EQ(t.wksGetCell(s, 4, 1, buf, sizeof buf), WKS_TEXT);
  EXPECT_STREQ(buf, "q\"t\tx");
  double v;
  EXPECT_EQ(t.wksGetCell(s, 3, 2, &v, sizeof v), WKS_NUMBER);
  EXPECT_EQ(v, 1.5);
  WksExportRequest out{{2, 1, 5, 2}, nullptr, WKS_FORMAT_CLIPTEXT, "", nullptr, 0};
  ASSERT_TRUE(t.wksExportData(s, &out));
  // Whatever line ends came in, each row goes out with CR LF. The last row had one field, and its
  // empty second column still gets its tab.
  EXPECT_EQ(std::string(static_cast<char*>(out.data), out.size),
            "Name\tValue\r\nA\t1.5\r\n\"q\"\"t\tx\"\t-2\r\nlast\t\r\n");
  std::free(out.data);
}

TEST_F(Engine, FormatsAndSizesThroughTheTable)
{
  HWND s = H(13);
  WksFormat f = WksDefaultFormat();
  f.numericType = 1;
  f.digits = 3;
  ASSERT_TRUE(t.wksSetColumnFormat(s, 2, &f));
  double v = 2;
  t.wksSetCell(s, 0, 2, &v, WKS_NUMBER);
  char text[32];
  t.wksGetCellText(s, 0, 2, text, sizeof text);
  EXPECT_STREQ(text, "2.000");
  // The cell has no format of its own, so the column's applies: 2 with three digits shows as
  // "2.000".
  EXPECT_EQ(t.wksGetCellFormatSource(s, 0, 2), WKS_SOURCE_COLUMN);
  EXPECT_TRUE(t.wksColumnHasFormat(s, 2));
  // Format and width are kept apart: setting the one doesn't count as setting the other.
  EXPECT_FALSE(t.wksColumnHasWidth(s, 2));
  ASSERT_TRUE(t.wksSetColumnWidth(s, 2, 1440));
  EXPECT_EQ(t.wksGetColumnWidth(s, 2), 1440);
  EXPECT_TRUE(t.wksColumnHasWidth(s, 2));
  EXPECT_EQ(t.wksGetColumnWidth(s, 3), t.wksGetDefaultColumnWidth(s));
  ASSERT_TRUE(t.wksSetDefaultRowHeight(s, 300));
  // Row 7 was never given a height, so it follows the new default.
  EXPECT_EQ(t.wksGetRowHeight(s, 7), 300);
  EXPECT_FALSE(t.wksSetColumnWidth(s, -1, 10));
}
