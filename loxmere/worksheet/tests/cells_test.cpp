// Inserting, deleting and clearing cells, and the worksheet document and
// its views, over the real engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "base/DataFiles.h"
#include "core/Messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksCells.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// One notification as the recorder saw it. The words are first row, first column, last row and
// last column for WKSN_CELLS_CHANGED, and stay empty for the other recorded codes.
struct Note {
  int code;
  std::vector<int32_t> words;
};
std::vector<Note> g_notes;
std::vector<int> g_reported;

// Stands in front of the program's own callback. It copies the four words by value, so that a note
// remains readable after the notification has returned.
LRESULT Recorder(HWND window, int code, void* data)
{
  if (code == WKSN_CELLS_CHANGED && data) {
    auto* w = static_cast<int32_t*>(data);
    g_notes.push_back({code, {w[0], w[1], w[2], w[3]}});
  } else if (code >= 10011 && code <= 10013) {
    g_notes.push_back({code, {}});
  }
  // Every notification is passed on with its result, because the document and view tests depend on
  // the real routing, for example to see a document become modified.
  return LXWksNotifyCallback(window, code, data);
}

int Reports(const ErrorRecord* r)
{
  // Only records with this flag are noted, so an empty g_reported says nothing about records
  // without it.
  if (r->flags & 0x4000)
    g_reported.push_back(r->id);
  return 1;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Reports, nullptr};

// One engine runs for the suite with the recorder as its callback. Notes, reported ids and dialog
// answers are globals and are emptied before each test, while the sheets belong to the single
// test.
class WksCells : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller, &Recorder)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_notes.clear();
    g_reported.clear();
    AfxClearModalActions();
  }
  HWND Fresh() { return sheets.Fresh(); }
  void Fill(HWND s, int lastRow, int lastCol) { sheets.Fill(s, lastRow, lastCol); }
  double At(HWND s, int r, int c) { return sheets.At(s, r, c); }
  wkstest::Sheets sheets;
  const WksEngineTable& e = g_wks.engine;
};

// Answers the next Insert or Delete dialog with a button (0: Cancel).
void AnswerShiftDialog(int button)
{
  // The action runs later, when the command opens its dialog, so the button is captured by value:
  // the parameter is gone by then.
  AfxQueueModalAction([button](CWnd* dlg) {
    if (button) {
      // Checks one button of the group 101 to 104 and clears the others, so the choice the dialog
      // opened with does not matter.
      dlg->CheckRadioButton(101, 104, button);
      static_cast<CDialog*>(dlg)->OnOK();
    } else {
      static_cast<CDialog*>(dlg)->OnCancel();
    }
  });
}

}  // namespace

TEST_F(WksCells, InsertShiftDownAnnouncesTheMovedCells)
{
  HWND s = Fresh();
  // Fill gives each cell the value row * 100 + column, so a value found elsewhere tells where it
  // came from.
  Fill(s, 10, 3);
  // B3:C4 in engine rows 2..3 of a sheet used to row 10
  ASSERT_TRUE(InsertWksCells(s, RECT{1, 2, 3, 4}, WKS_MODE_VERTICAL));
  ASSERT_EQ(g_notes.size(), 1u);
  // The rectangle is two rows high, so the last used row moves from 10 to 12. The range runs from
  // row 2 to row 12 over columns 1 and 2.
  EXPECT_EQ(g_notes[0].words, std::vector<int32_t>({2, 1, 12, 2}));
  EXPECT_EQ(At(s, 4, 1), 201);
  // At answers -1 for an empty cell, a value that Fill does not produce.
  EXPECT_EQ(At(s, 2, 1), -1);
  EXPECT_EQ(At(s, 2, 0), 200);  // column A stays
  g_notes.clear();
  ASSERT_TRUE(DeleteWksCells(s, RECT{1, 2, 3, 4}, WKS_MODE_VERTICAL));
  // The deletion announces the same range, since the insertion has left the used cells reaching
  // down to row 12.
  EXPECT_EQ(g_notes[0].words, std::vector<int32_t>({2, 1, 12, 2}));
  EXPECT_EQ(At(s, 2, 1), 201);
  // A mode that is not one of the known ones is refused.
  EXPECT_FALSE(InsertWksCells(s, RECT{1, 2, 3, 4}, 7));
}

TEST_F(WksCells, ModesAndTheirAnnouncedRanges)
{
  // The rectangle is left, top, right, bottom with exclusive ends, while the announced range is
  // first row, first column, last row, last column with inclusive ends.
  struct Case {
    bool insert;
    int mode;
    RECT rect;
    std::vector<int32_t> announced;
  } cases[] = {
      {true, WKS_MODE_HORIZONTAL, RECT{1, 1, 2, 3}, {1, 1, 2, 4}},
      {true, WKS_MODE_ROWS, RECT{0, 4, 1, 6}, {4, 0, 7, 3}},
      {true, WKS_MODE_COLUMNS, RECT{2, 0, 3, 1}, {0, 2, 5, 4}},
      {false, WKS_MODE_HORIZONTAL, RECT{1, 1, 2, 3}, {1, 1, 2, 3}},
      {false, WKS_MODE_ROWS, RECT{0, 4, 1, 6}, {4, 0, 5, 3}},
      {false, WKS_MODE_COLUMNS, RECT{2, 0, 3, 1}, {0, 2, 5, 3}},
  };
  for (const Case& c : cases) {
    // A new sheet for each case keeps the used area at rows 0 to 5 and columns 0 to 3, on which
    // the expected ranges rest. Inserting rows 4 and 5 stretches it to row 5 + 2 = 7, while
    // deleting them announces only up to the old last row, 5.
    HWND s = Fresh();
    Fill(s, 5, 3);
    // Drops the note of the previous case, so that the count below belongs to this one.
    g_notes.clear();
    ASSERT_TRUE(c.insert ? InsertWksCells(s, c.rect, c.mode) : DeleteWksCells(s, c.rect, c.mode)) << c.mode;
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].words, c.announced) << c.insert << " " << c.mode;
  }
}

TEST_F(WksCells, ClearingTwoRangesAnnouncesOneBox)
{
  HWND s = Fresh();
  Fill(s, 9, 5);
  WksRegionScope region(MakeRegion({RangeToRect(1, 1, 2, 2), RangeToRect(6, 4, 7, 5)}));
  ASSERT_TRUE(ClearWksRanges(s, region.Get()));
  ASSERT_EQ(g_notes.size(), 1u);
  // The box spans both ranges: it starts at (1, 1) of the first and ends at (7, 5) of the second.
  EXPECT_EQ(g_notes[0].words, std::vector<int32_t>({1, 1, 7, 5}));
  EXPECT_EQ(At(s, 1, 1), -1);
  EXPECT_EQ(At(s, 7, 5), -1);
  // This cell lies inside the announced box but in neither range, so its value must survive. The
  // box says where to look, not what was cleared.
  EXPECT_EQ(At(s, 3, 3), 303);
  WksRegionScope none(MakeRegion({}));
  g_notes.clear();
  // A region without rectangles counts as success, yet nothing is announced.
  EXPECT_TRUE(ClearWksRanges(s, none.Get()));
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(WksCells, CommandsAreUndoableActions)
{
  HWND s = Fresh();
  Fill(s, 5, 3);
  WksRange b2c3{1, 1, 2, 2};
  e.wksAddSelection(s, &b2c3);
  AnswerShiftDialog(102);  // shift cells down
  ASSERT_TRUE(WksInsertCommand(s, nullptr));
  // The selection is two rows high, so the value 101 moves from row 1 to row 3.
  EXPECT_EQ(At(s, 3, 1), 101);
  char name[40];
  ASSERT_TRUE(e.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Insert");
  // The announcement of the insertion is the last note, after that of the changed cells.
  EXPECT_EQ(g_notes.back().code, WKSN_CELLS_INSERTED);
  ASSERT_TRUE(e.wksUndo(s));
  EXPECT_EQ(At(s, 1, 1), 101);
  // Cancel changes nothing and leaves nothing to undo
  AnswerShiftDialog(0);
  EXPECT_FALSE(WksDeleteCommand(s, nullptr));
  EXPECT_EQ(At(s, 1, 1), 101);
  // An empty queue shows that the dialog really opened and used up the Cancel. A command that
  // failed earlier would have left the answer waiting.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Clear over the selection and the active cell
  e.wksSetActiveCell(s, 5, 3);
  // The active cell at (5, 3) lies outside the selected B2:C3, so the two checks below show that
  // both are cleared.
  ASSERT_TRUE(WksClearCommand(s));
  EXPECT_EQ(At(s, 1, 1), -1);
  EXPECT_EQ(At(s, 5, 3), -1);
  ASSERT_TRUE(e.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Clear");
  // several selections are refused before anything happens
  WksRange other{4, 0, 4, 0};
  e.wksAddSelection(s, &other);
  // No dialog answer is queued here: the refusal with 19020 must come before a dialog is opened.
  EXPECT_FALSE(WksInsertCommand(s, nullptr));
  EXPECT_EQ(g_reported, std::vector<int>({19020}));
}

TEST_F(WksCells, WholeLinesNeedNoDialog)
{
  HWND s = Fresh();
  Fill(s, 3, 3);
  // In a WksRange the ends are inclusive, and a first column of -1 with a last column of 0 marks
  // entire rows. This is row 1 alone.
  WksRange rows{1, -1, 1, 0};
  e.wksAddSelection(s, &rows);
  ASSERT_TRUE(WksDeleteCommand(s, nullptr));
  // Row 2 has moved up by one, so its value 200 now stands in row 1.
  EXPECT_EQ(At(s, 1, 0), 200);
  e.wksClearSelection(s);
  WksRange all{-1, -1, 0, 0};
  e.wksAddSelection(s, &all);
  g_notes.clear();
  // the whole sheet: entire columns from column 0; the engine refuses to
  // push the used cells off the sheet, and the sheet keeps them
  EXPECT_FALSE(WksInsertCommand(s, nullptr));
  ASSERT_FALSE(g_notes.empty());
  // The second word is the first column, so 0 shows that the insertion was tried from column A.
  EXPECT_EQ(g_notes[0].words[1], 0);
  // Fill put 0 * 100 + 0 = 0 here. An emptied cell would read -1, so this 0 is the original value.
  EXPECT_EQ(At(s, 0, 0), 0);
}

TEST_F(WksCells, TwoViewsOfOneSheetShowEachOthersEdits)
{
  LXWksDoc doc;
  CWnd frame1, frame2;
  ASSERT_TRUE(frame1.Create(nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(frame2.Create(nullptr, "two", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  auto* v1 = new LXWksView;
  auto* v2 = new LXWksView;
  // The views join the document before their windows are created, so that each window can be
  // attached to the document's sheet.
  doc.AddView(v1);
  doc.AddView(v2);
  ASSERT_TRUE(v1->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame1, 1));
  ASSERT_TRUE(v2->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame2, 1));
  frame1.ShowWindow(SW_SHOW);
  // Equal sheet ids mean that both view windows and the document's own window show one sheet, not
  // copies of it.
  EXPECT_EQ(e.wksGetSheetId(v1->GetSafeHwnd()), e.wksGetSheetId(v2->GetSafeHwnd()));
  EXPECT_EQ(e.wksGetSheetId(doc.GetSheetWindow()), e.wksGetSheetId(v1->GetSafeHwnd()));
  double v = 7;
  ASSERT_TRUE(e.wksSetCell(v1->GetSafeHwnd(), 2, 2, &v, WKS_NUMBER));
  EXPECT_EQ(At(v2->GetSafeHwnd(), 2, 2), 7);
  EXPECT_TRUE(doc.IsModified());  // through notification 134 and the document routing
  doc.SetModifiedFlag(false);
  // Clearing the document's flag must clear the engine's as well, or the two would disagree about
  // unsaved changes.
  EXPECT_FALSE(e.wksIsModified(doc.GetSheetWindow()));
  // the windows' documents and views
  EXPECT_EQ(FindWksDocForWindow(v2->GetSafeHwnd(), false), &doc);
  // With true the lookup no longer leads from a view's window to its document. The same argument
  // cuts off the way from the document's window to a view below.
  EXPECT_EQ(FindWksDocForWindow(v2->GetSafeHwnd(), true), nullptr);
  // Both views show this sheet, and the one added first is the answer.
  EXPECT_EQ(FindWksViewForWindow(doc.GetSheetWindow(), false), v1);
  EXPECT_EQ(FindWksViewForWindow(doc.GetSheetWindow(), true), nullptr);
  // hit areas 16 and 17 give the help topics 19278 and 19277
  AfxPumpMessages();
  RECT rc;
  v1->GetClientRect(&rc);
  // Areas 9 and 15 follow 19261 plus the area: 19270 and 19276. Areas 16 and 17 are swapped
  // against that rule, since 19261 + 16 would be 19277 but the horizontal bar gives 19278.
  EXPECT_EQ(v1->HelpTopicAt(POINT{rc.right - 3, 100}), 19276u);  // the vertical scroll bar: area 15
  EXPECT_EQ(v1->HelpTopicAt(POINT{100, rc.bottom - 3}), 19278u);  // the horizontal one: 16
  EXPECT_EQ(v1->HelpTopicAt(POINT{100, 30}), 19270u);              // a cell: 9
  EXPECT_EQ(v1->HelpTopicAt(POINT{rc.right - 3, rc.bottom - 3}), 19277u);
  // closing moves the document's sheet window onto an empty sheet
  doc.OnCloseDocument();
  EXPECT_EQ(At(doc.GetSheetWindow(), 2, 2), -1);
  // The view keeps the shared sheet after the document's window has left it, so the sheet's
  // contents outlive the close.
  EXPECT_EQ(At(v1->GetSafeHwnd(), 2, 2), 7);
  // The windows are destroyed first, then the views leave the document, and only then are they
  // deleted, so the document holds no pointer to a deleted view.
  v1->DestroyWindow();
  v2->DestroyWindow();
  doc.RemoveView(v1);
  doc.RemoveView(v2);
  delete v1;
  delete v2;
}

TEST_F(WksCells, NotificationsForWindowsWithoutADocumentGoToTheDefault)
{
  HWND s = Fresh();
  // No document stands behind this window, so the default handling answers the question with 1 and
  // reports nothing.
  EXPECT_EQ(WksDocNotify(s, WKSN_QUESTION, nullptr), 1);
  EXPECT_TRUE(g_reported.empty());
}

// These name checks need no engine, so they are plain tests outside the fixture. Replaced
// characters become one underscore each, and .xls is added only to names without a dot. That is
// why the title with slashes and dots gets none, and a title of dots alone gives no name.
TEST(WksHostNames, FileNamesFromTitlesHoldNoForbiddenCharacter)
{
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {
      {"My Sheet;1%", "My_Sheet_1_.xls"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.xls"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"tab\there", "tab_here.xls"},
      {"towns.csv", "towns.csv"},
      {"#1\\2/3", "_1_2_3.xls"},
      {"", ""},
      {"..", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SheetFileNameFromTitle(c.title), c.name) << c.title;
}

// Codes pass through unchanged, including the negative one, except 15, which becomes 17. The codes
// 0, 13 and 16 are refused.
TEST(WksHostNames, AutomationFileFormats)
{
  struct Case {
    int code;
    bool ok;
    int engine;
  } cases[] = {{1, true, 1}, {12, true, 12}, {13, false, 0}, {14, true, 14}, {15, true, 17},
               {-3, true, -3}, {16, false, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    int engine = 0;
    EXPECT_EQ(MapAutomationFileFormat(c.code, &engine), c.ok) << c.code;
    // For a refused code only the result is checked, so callers should not read the engine value
    // then.
    if (c.ok) {
      EXPECT_EQ(engine, c.engine) << c.code;
    }
  }
}

TEST_F(WksCells, SavingASheetWithoutAPathWritesIntoTheUsersDataFolder)
{
  namespace fs = std::filesystem;
  fs::path user = fs::temp_directory_path() / "lx_wks_host_user";
  // Removes what an interrupted earlier run may have left, which could otherwise make the later
  // check for the file pass by itself.
  fs::remove_all(user);
  fs::create_directories(user);
  ::setenv("LX_APPDATA_DIR", user.c_str(), 1);
  // The data folder is remembered once found, so the new environment value takes effect only after
  // the cache is reset.
  ResetDataFolderCache();
  HWND s = Fresh();
  e.wksSetPath(s, "/no/such/folder/My Sheet;1%");  // a title with a blank, a semicolon and a percent sign
  WksEngineHost host;
  char title[64];
  ASSERT_TRUE(host.GetSheetTitle(s, title, sizeof title));
  // The title is the last part of the path. The folder need not exist for that.
  EXPECT_STREQ(title, "My Sheet;1%");
  e.wksSetPath(s, "");
  EXPECT_FALSE(host.GetSheetTitle(s, title, sizeof title));
  // without a path the title is needed: a document gives it
  LXWksDoc doc;
  doc.SetTitle("My Sheet;1%");
  double v = 3;
  e.wksSetCell(doc.GetSheetWindow(), 0, 0, &v, WKS_NUMBER);
  WksHost docHost;
  // With no file name given, the host has to build the path itself from the document's title and
  // the user's data folder.
  ASSERT_TRUE(docHost.SaveSheetFile(doc.GetSheetWindow(), nullptr, WKS_FORMAT_CLIPTEXT, nullptr));
  std::string expected = std::string(GetUserDataFilePath("My_Sheet_1_.xls"));
  EXPECT_TRUE(fs::exists(expected)) << expected;
  // rfind from position 0 compares only the beginning of the string. Two steps up from the file
  // must still lie in the test's folder, so the file is at least one folder below it.
  EXPECT_EQ(fs::path(expected).parent_path().parent_path().string().rfind(user.string(), 0), 0u) << expected;
  // The document takes over the path it was saved under.
  EXPECT_EQ(std::string(doc.GetPathName()), expected);
  ::unsetenv("LX_APPDATA_DIR");
  // Without this second reset, later tests would still be sent to the folder that is deleted next.
  ResetDataFolderCache();
  fs::remove_all(user);
}

TEST_F(WksCells, ClosingTheLastViewOfAModifiedDocumentAsksNothing)
{
  LXWksDoc doc;
  CWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  auto* view = new LXWksView;
  doc.AddView(view);
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 1));
  doc.SetModifiedFlag(true);
  WksHost host;
  EXPECT_TRUE(host.CloseSheetWindow(view->GetSafeHwnd()));
  // Closing the only view clears the modified flag, so nothing is left for the document to ask
  // about.
  EXPECT_FALSE(doc.IsModified());
  // The document's own sheet window has no view of its own, so the host refuses to close it.
  EXPECT_FALSE(host.CloseSheetWindow(doc.GetSheetWindow()));  // not a view
  // one of two views: the document stays modified (its other view may ask)
  auto* second = new LXWksView;
  doc.AddView(second);
  ASSERT_TRUE(second->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 2));
  doc.SetModifiedFlag(true);
  EXPECT_TRUE(host.CloseSheetWindow(second->GetSafeHwnd()));
  EXPECT_TRUE(doc.IsModified());
  // The view objects still belong to the test after the host's close, so both are taken out of the
  // document and deleted here.
  for (LXWksView* v : {view, second}) {
    v->DestroyWindow();
    doc.RemoveView(v);
    delete v;
  }
}

TEST_F(WksCells, ScrollCellIntoViewPutsTheCellTopLeftAndKeepsTheActiveCell)
{
  LXWksDoc doc;
  CWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
  auto* view = new LXWksView;
  doc.AddView(view);
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 1));
  frame.ShowWindow(SW_SHOW);
  AfxPumpMessages();
  HWND w = view->GetSafeHwnd();
  // Set once before the loop. Each scroll must leave it at (2, 1), even when that cell is far out
  // of sight.
  ASSERT_TRUE(e.wksSetActiveCell(w, 2, 1));
  struct Case {
    // The targets go down, back up, to the origin and far down again, so scrolling is tried in
    // both directions and not only from the top.
    int row, col;
  } cases[] = {{500, 30}, {40, 3}, {0, 0}, {1000, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ScrollCellIntoView(w, c.row, c.col)) << c.row;
    int top = -1, left = -1, r = -1, col = -1;
    ASSERT_TRUE(e.wksGetScrollPosition(w, &top, &left));
    EXPECT_EQ(top, c.row);
    EXPECT_EQ(left, c.col);
    ASSERT_TRUE(e.wksGetActiveCell(w, &r, &col));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(col, 1);
  }
}

TEST_F(WksCells, InsertingIntoAnEditsTextKeepsItsSize)
{
  CWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 300, 100), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 24), &frame, 108));
  edit.SetWindowText("Page  of");
  // Position 5 lies between the two blanks. The result is the position behind the inserted text: 5
  // + 3 = 8.
  EXPECT_EQ(InsertIntoEditText(&edit, "<P>", 5, 200), 8);
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "Page <P> of");
  // twelve characters and the zero do not fit in twelve: the text stays
  EXPECT_EQ(InsertIntoEditText(&edit, "<C>", 11, 12), 11);
  // A refused insertion gives back the position it was handed, 11, so a caller can go on using the
  // result as the caret position.
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "Page <P> of");
}

TEST_F(WksCells, AFocusedEditBoxTakesUndoAndDisablesRedo)
{
  LXWksDoc doc;
  CWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
  auto* view = new LXWksView;
  doc.AddView(view);
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &frame, 1));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 220, 200, 244), &frame, 108));
  frame.ShowWindow(SW_SHOW);
  AfxPumpMessages();
  // an undoable step and a redoable one in the sheet
  double v = 1;
  // Each begin and end pair makes one undo step with its own name. Undoing the second leaves
  // \"Entry\" to undo and \"Clear\" to redo, so the two menu texts can be told apart.
  ASSERT_TRUE(e.wksBeginAction(doc.GetSheetWindow(), "Entry"));
  e.wksSetCell(doc.GetSheetWindow(), 0, 0, &v, WKS_NUMBER);
  e.wksEndAction(doc.GetSheetWindow(), TRUE);
  ASSERT_TRUE(e.wksBeginAction(doc.GetSheetWindow(), "Clear"));
  e.wksSetCell(doc.GetSheetWindow(), 0, 1, &v, WKS_NUMBER);
  e.wksEndAction(doc.GetSheetWindow(), TRUE);
  ASSERT_TRUE(e.wksUndo(doc.GetSheetWindow()));
  CCmdUI undo, redo;
  undo.m_nID = ID_WKS_UNDO;
  redo.m_nID = ID_WKS_REDO;
  // The update is routed through the view like a menu update, and the handlers leave the text and
  // the enabled state in the CCmdUI objects.
  undo.DoUpdate(view, FALSE);
  redo.DoUpdate(view, FALSE);
  EXPECT_EQ(std::string(undo.m_strText), "&Undo Entry");
  EXPECT_EQ(std::string(redo.m_strText), "&Redo Clear");
  EXPECT_TRUE(redo.m_bEnabled);
  // with the edit box focused its own undo counts and Redo is off
  edit.SetFocus();
  AfxPumpMessages();
  // The rest depends on real keyboard focus, so the test is skipped where the window system does
  // not grant it.
  if (!IsEditBoxFocused())
    GTEST_SKIP() << "the window system gives no focus here";
  undo.DoUpdate(view, FALSE);
  redo.DoUpdate(view, FALSE);
  // No action name follows the verb: the sheet's steps must not show while the edit box has the
  // focus.
  EXPECT_EQ(std::string(undo.m_strText), "&Undo ");
  EXPECT_FALSE(undo.m_bEnabled);  // the box has nothing to undo
  EXPECT_EQ(std::string(redo.m_strText), "&Redo ");
  EXPECT_FALSE(redo.m_bEnabled);
  // Undo goes to the box, not to the sheet
  view->OnEditUndo();
  // The cell keeps its 1. Had the undo reached the sheet, \"Entry\" would have been taken back and
  // the cell would be empty.
  EXPECT_EQ(At(doc.GetSheetWindow(), 0, 0), 1);
}
