// The worksheet clipboard over the real engine: copies into the library's
// clipboard sheet, the promised formats rendered for the clipboard's owner,
// pastes of our own copies and of another program's text, Paste Special's
// choices.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "win/memory.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// The host's clipboard owner: renders the promised formats as the main frame does.
class Owner : public CWnd {
 public:
  // Answers the two requests for promised data and leaves other messages to CWnd. Only requests
  // for a single format are counted, so the tests can tell which reads caused rendering.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_RENDERFORMAT) {
      ++rendered;
      RenderWksClipboardFormat(static_cast<unsigned>(wParam));
      return 0;
    }
    if (message == WM_RENDERALLFORMATS) {
      RenderAllWksClipboardFormats();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int rendered = 0;
};

// Reads one format as text. Asking for a promised format makes its owner render it during the
// call, which is how the tests trigger rendering. A clipboard that cannot be opened gives a text
// of its own, so it is not mistaken for an empty one.
std::string ClipboardBytes(HWND owner, UINT format)
{
  if (!OpenClipboard(owner))
    return "(not open)";
  std::string out;
  if (HGLOBAL h = GetClipboardData(format)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // The block may be larger than its text, so the copy ends at the first zero or at the block's
    // size, whichever comes first. The handle stays the clipboard's and is not freed here.
    out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Each test has its own clipboard owner window, which is also made the library's main window. The
// engine is shared by the suite, and sheets and selections are reached through short helpers.
class WksClip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    g_wks.mainWindow = owner.GetSafeHwnd();
  }
  void TearDown() override
  {
    if (OpenClipboard(owner.GetSafeHwnd())) {
      // Emptied while the owner window still exists, so no promised format is left behind for the
      // next test or for the window's destruction.
      EmptyClipboard();
      CloseClipboard();
    }
  }
  HWND Fresh() { return sheets.Fresh(); }
  void Fill(HWND s, int lastRow, int lastCol) { sheets.Fill(s, lastRow, lastCol); }
  double At(HWND s, int r, int c) { return sheets.At(s, r, c); }
  wkstest::Sheets sheets;
  // Replaces the selection by one range with inclusive ends. A first row of -1 with a last row of
  // 0 selects entire columns.
  void Select(HWND s, int r0, int c0, int r1, int c1)
  {
    e.wksClearSelection(s);
    WksRange r{r0, c0, r1, c1};
    e.wksAddSelection(s, &r);
  }
  // Returns the first selection only, or an empty vector when there is none, so a comparison with
  // expected numbers simply fails in that case.
  std::vector<int> Selection(HWND s)
  {
    int r0, c0, r1, c1;
    if (!e.wksGetSelection(s, 0, &r0, &c0, &r1, &c1))
      return {};
    return {r0, c0, r1, c1};
  }
  Owner owner;
  const WksEngineTable& e = g_wks.engine;
};

}  // namespace

TEST_F(WksClip, ThreeCopiedColumnsIntoTwoFillTwo)
{
  HWND src = Fresh(), dst = Fresh();
  Fill(src, 2, 2);
  Select(src, 0, 0, 2, 2);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  Select(dst, 5, 1, 9, 2);  // two columns, five rows
  ASSERT_TRUE(PasteWksClipboard(dst, owner.GetSafeHwnd()));
  EXPECT_EQ(At(dst, 5, 1), 0);
  // Destination (7, 2) is two rows and one column into the block, so it holds source cell (2, 1),
  // the value 201.
  EXPECT_EQ(At(dst, 7, 2), 201);
  EXPECT_EQ(At(dst, 5, 3), -1);  // the third column is not pasted
  EXPECT_EQ(At(dst, 8, 1), -1);  // three rows only
  EXPECT_EQ(Selection(dst), std::vector<int>({5, 1, 9, 2}));  // the selection stays
  char name[40];
  ASSERT_TRUE(e.wksGetUndoName(dst, name, sizeof name));
  EXPECT_STREQ(name, "Paste");
  EXPECT_EQ(owner.rendered, 0);  // our own copy needs no rendering
  ASSERT_TRUE(e.wksUndo(dst));
  // The paste is one undo step, so a single undo empties the pasted cells.
  EXPECT_EQ(At(dst, 5, 1), -1);
}

TEST_F(WksClip, WithoutASelectionTheBlockLandsAtTheActiveCellSelected)
{
  HWND src = Fresh(), dst = Fresh();
  Fill(src, 3, 1);
  Select(src, 1, 0, 3, 1);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  e.wksSetActiveCell(dst, 10, 4);
  ASSERT_TRUE(PasteWksClipboard(dst, owner.GetSafeHwnd()));
  // The copied block starts at source (1, 0), so 100 lands on the active cell. Three rows and two
  // columns end at (12, 5) with source (3, 1), the value 301.
  EXPECT_EQ(At(dst, 10, 4), 100);
  EXPECT_EQ(At(dst, 12, 5), 301);
  EXPECT_EQ(Selection(dst), std::vector<int>({10, 4, 12, 5}));
}

TEST_F(WksClip, EntireColumnsCopyTheUsedRows)
{
  HWND src = Fresh(), dst = Fresh();
  Fill(src, 9, 3);
  Select(src, -1, 1, 0, 2);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  // Rows 0 to 9 are used, so the two entire columns become a block of ten rows by two columns that
  // starts at the origin of the clipboard sheet.
  EXPECT_EQ(Selection(g_wks.clipboardWindow->GetSafeHwnd()), std::vector<int>({0, 0, 9, 1}));
  e.wksSetActiveCell(dst, 0, 0);
  ASSERT_TRUE(PasteWksClipboard(dst, owner.GetSafeHwnd()));
  EXPECT_EQ(At(dst, 9, 0), 901);
  EXPECT_EQ(At(dst, 10, 0), -1);
}

TEST_F(WksClip, OurSylkAndTextMatchHandWrittenOnes)
{
  std::ifstream in(std::string(LX_TEST_DIR) + "/fixtures/towns.slk", std::ios::binary);
  std::stringstream fixture;
  // The file is opened in binary and taken whole, because the comparison below is byte for byte,
  // line ends included.
  fixture << in.rdbuf();
  HWND src = Fresh();
  e.wksSetCell(src, 0, 0, "Town", WKS_TEXT);
  e.wksSetCell(src, 0, 1, "Pop", WKS_TEXT);
  // The semicolon separates fields in SYLK, so this text also checks how the writer escapes it. In
  // tab-delimited text it stays as it is.
  e.wksSetCell(src, 1, 0, "Oak;Hill", WKS_TEXT);
  double pop = 1250.5;
  e.wksSetCell(src, 1, 1, &pop, WKS_NUMBER);
  Select(src, 0, 0, 1, 1);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  EXPECT_EQ(ClipboardBytes(owner.GetSafeHwnd(), 4), fixture.str());
  EXPECT_EQ(ClipboardBytes(owner.GetSafeHwnd(), CF_TEXT), "Town\tPop\r\nOak;Hill\t1250.5\r\n");
  // The copy only promises its formats. Each of the two reads above causes one rendering, hence 2.
  EXPECT_EQ(owner.rendered, 2);
}

TEST_F(WksClip, AnotherProgramsTextPastesCellByCell)
{
  CWnd other;
  ASSERT_TRUE(other.Create(nullptr, "other", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  const char text[] = "1\t2\r\nthree\t4.5\r\n";
  ASSERT_TRUE(OpenClipboard(other.GetSafeHwnd()));
  // Emptying makes the other window the clipboard's owner and drops our formats, the marker
  // included, so the paste has to read the text.
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(h), text, sizeof text);
  GlobalUnlock(h);
  // The size above includes the closing zero. From here on the block belongs to the clipboard, so
  // the test does not free it.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  // only text is there: Paste Special offers one choice
  ASSERT_TRUE(OpenClipboard(owner.GetSafeHwnd()));
  // The choices are read from the clipboard as it stands, so it is held open around the call.
  std::vector<WksPasteChoice> choices = ListWksPasteChoices();
  CloseClipboard();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].text, "Text [Text (Tab delimited)]");
  HWND dst = Fresh();
  e.wksSetActiveCell(dst, 2, 2);
  ASSERT_TRUE(PasteWksClipboard(dst, owner.GetSafeHwnd()));
  EXPECT_EQ(At(dst, 2, 2), 1);
  EXPECT_EQ(At(dst, 3, 3), 4.5);
  char cell[16];
  // The type is checked along with the text: \"three\" must arrive as text, while the other fields
  // became numbers.
  EXPECT_EQ(e.wksGetCell(dst, 3, 2, cell, sizeof cell), WKS_TEXT);
  EXPECT_STREQ(cell, "three");
  EXPECT_EQ(Selection(dst), std::vector<int>({2, 2, 3, 3}));
}

TEST_F(WksClip, PasteSpecialListsSylkAndTextWhenBothAreThere)
{
  HWND src = Fresh();
  Fill(src, 1, 1);
  Select(src, 0, 0, 1, 1);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  ASSERT_TRUE(OpenClipboard(owner.GetSafeHwnd()));
  std::vector<WksPasteChoice> choices = ListWksPasteChoices();
  CloseClipboard();
  // The order matters as well as the count: SYLK comes before text.
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].text, "Sylk [Symbolic Link (SYLK)]");
  EXPECT_EQ(choices[0].clipboardFormat, 4u);
  EXPECT_EQ(choices[1].text, "Text [Text (Tab delimited)]");
  EXPECT_EQ(choices[1].engineFormat, WKS_FORMAT_CLIPTEXT);
  // Paste Special with SYLK reads the copy through the engine
  HWND dst = Fresh();
  e.wksSetActiveCell(dst, 0, 3);
  ASSERT_TRUE(PasteWksIntoSelection(dst, owner.GetSafeHwnd(), true, 4, WKS_FORMAT_SYLK));
  // The block starts at the active cell (0, 3), so (1, 4) holds source cell (1, 1), the value 101.
  EXPECT_EQ(At(dst, 1, 4), 101);
}

TEST_F(WksClip, AfterRenderAllAPasteNoLongerTakesTheMarker)
{
  HWND src = Fresh();
  Fill(src, 1, 1);
  Select(src, 0, 0, 1, 1);
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  unsigned cf = 0;
  ASSERT_TRUE(OpenClipboard(owner.GetSafeHwnd()));
  // While the copy is only promised, the choice is -3 with the marker format, which stands for our
  // own copy in the clipboard sheet.
  EXPECT_EQ(ChooseWksClipboardFormat(owner.GetSafeHwnd(), &cf, nullptr), -3);
  EXPECT_EQ(cf, g_wks.markerFormat);
  CloseClipboard();
  owner.DestroyWindow();  // the owner goes: every promised format is rendered
  // The destroyed window can no longer open the clipboard, so the owner gets a new one before the
  // second look.
  ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(OpenClipboard(owner.GetSafeHwnd()));
  int format = ChooseWksClipboardFormat(owner.GetSafeHwnd(), &cf, nullptr);
  CloseClipboard();
  // The marker is no longer chosen, so the choice falls to the first real format, SYLK.
  EXPECT_EQ(format, WKS_FORMAT_SYLK);
  EXPECT_EQ(cf, 4u);
}

TEST_F(WksClip, CutIsUndoneAsDelete)
{
  HWND s = Fresh();
  Fill(s, 2, 2);
  Select(s, 0, 0, 0, 1);
  ASSERT_TRUE(CutWksSelection(s, owner.GetSafeHwnd()));
  EXPECT_EQ(At(s, 0, 0), -1);
  char name[40];
  ASSERT_TRUE(e.wksGetUndoName(s, name, sizeof name));
  // A cut is a copy followed by a deletion, and only the deletion changes the sheet, so that is
  // the name the undo step carries.
  EXPECT_STREQ(name, "Delete");
  ASSERT_TRUE(e.wksUndo(s));
  EXPECT_EQ(At(s, 0, 1), 1);
}

TEST_F(WksClip, AClipboardHeldOpenReports19030Only)
{
  CWnd other;
  ASSERT_TRUE(other.Create(nullptr, "other", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  // Stays open in the name of the other window across the paste, so the paste cannot open the
  // clipboard for itself.
  ASSERT_TRUE(OpenClipboard(other.GetSafeHwnd()));
  HWND s = Fresh();
  EXPECT_FALSE(PasteWksClipboard(s, owner.GetSafeHwnd()));
  CloseClipboard();
  // Comparing the whole list shows that the failed opening is reported once and is not followed by
  // the message for unreadable contents.
  EXPECT_EQ(g_reported, std::vector<int>({19030}));
  // and a clipboard without anything we read: 19031
  g_reported.clear();
  ASSERT_TRUE(OpenClipboard(owner.GetSafeHwnd()));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(PasteWksClipboard(s, owner.GetSafeHwnd()));
  EXPECT_EQ(g_reported, std::vector<int>({19031}));
}

TEST_F(WksClip, TheProgramsProgressWindowCancelsACopy)
{
  HWND src = Fresh();
  Fill(src, 99, 9);  // 1000 cells: reports after 512
  Select(src, 0, 0, 99, 9);
  // The suite runs without the program's callback. It is put in for this test, since it is what
  // opens the progress window, and the old one is restored at the end.
  WksNotifyCallbackFn saved = g_wks.notifyCallback;
  g_wks.notifyCallback = &LXWksNotifyCallback;
  WksProgressRecord first{1, 1000, 0, "Copying Cell Data", nullptr, 0};
  LXWksNotifyCallback(src, WKSN_LIB_PROGRESS, &first);
  ASSERT_NE(GetLXWksProgressReporter(), nullptr);  // the window is up
  // Pressing Cancel stops nothing by itself. The wish is handed over at the next progress
  // notification, which returns 1, sets the record's cancel field and closes the window.
  GetLXWksProgressReporter()->PressCancel();
  WksProgressRecord next{2, 1000, 0, "Copying Cell Data", nullptr, 0};
  EXPECT_EQ(LXWksNotifyCallback(src, WKSN_LIB_PROGRESS, &next), 1);  // stop
  EXPECT_EQ(next.cancel, 1);
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr);
  // a whole copy opens the window and closes it at its end
  ASSERT_TRUE(CopyWksSelection(src, owner.GetSafeHwnd()));
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr);
  g_wks.notifyCallback = saved;
}
