// Opening a worksheet file by File > Open, in the program's real windows off
// screen: a workbook of several sheets asks which sheet to open and titles
// the window "file!sheet"; Cancel there opens nothing and says nothing; the
// read shows the "Loading File" progress window, whose Cancel stops it
// with nothing opened; the file goes on the recent-file list; a file that a
// worksheet window already shows brings that window forward. The
// worksheet window's Merge shows "Merging Files" while it reads and copies,
// and Copy and Paste show their own progress windows. A table format the
// ini file's "Worksheet Filters" declares is registered at start-up and
// read with its default options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}

std::string CellText(HWND sheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, buffer, sizeof buffer);
  return buffer;
}

std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

// What the sheet dialog showed, and how it is answered.
struct SheetDialogSeen {
  bool shown = false;
  std::string caption, file;
  std::vector<std::string> names;
  int selected = -1;
};

// The progress window of the read, as the library's notifications reach
// the program.
struct ProgressSeen {
  int reports = 0;
  bool windowShown = false;
  std::string title, description;
  std::vector<std::string> descriptions;  // each one once, in order
  bool pressCancel = false;
};
ProgressSeen* g_progressSeen = nullptr;
WksNotifyCallbackFn g_programNotify = nullptr;
LRESULT WatchProgress(HWND window, int code, void* data)
{
  LRESULT r = g_programNotify(window, code, data);
  if (code == WKSN_LIB_PROGRESS && g_progressSeen && data) {
    auto* rec = static_cast<WksProgressRecord*>(data);
    ++g_progressSeen->reports;
    if (VKProgressReporter* p = GetLXWksProgressReporter()) {
      g_progressSeen->windowShown |= p->IsShown();
      g_progressSeen->title = p->Record().title ? p->Record().title : "";
      g_progressSeen->description = p->Record().description ? p->Record().description : "";
      if (g_progressSeen->descriptions.empty() || g_progressSeen->descriptions.back() != g_progressSeen->description)
        g_progressSeen->descriptions.push_back(g_progressSeen->description);
      if (g_progressSeen->pressCancel && rec->done < rec->total)
        p->PressCancel();  // the user's Cancel, seen at the next step
    }
  }
  return r;
}

class WorksheetOpenRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    CSplashWnd::HideSplash();
    g_boxes.clear();
    oldBox = AfxSetMessageBoxHook(&RecordBox);
    g_programNotify = g_wks.notifyCallback;
    g_wks.notifyCallback = &WatchProgress;
  }
  void TearDown() override
  {
    g_wks.notifyCallback = g_programNotify;
    g_progressSeen = nullptr;
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldBox);
    lxtest::ProgramFixture::TearDown();
  }

  fs::path MakeWorkbook(const char* name)
  {
    fs::path path = dir / name;
    const std::string command = "/usr/bin/python3 " LX_SOURCE_DIR "/platform/filters/wks/table/sheettool.py make-xlsx " +
                                path.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }

  // File > Open with the file chosen in its dialog; then the sheet dialog
  // (when it comes) answered with the sheet of that index, -1 Cancel.
  void QueueOpen(const fs::path& path, SheetDialogSeen* seen, int sheetIndex)
  {
    AfxQueueModalAction([path](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      if (!f) {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
        return;
      }
      f->SetFileNameText(path.c_str());
      f->Accept();
    });
    if (!seen)
      return;
    AfxQueueModalAction([seen, sheetIndex](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      seen->shown = true;
      seen->caption = TextOf(dlg);
      seen->file = TextOf(dlg->GetDlgItem(101));
      auto* list = static_cast<CListBox*>(dlg->GetDlgItem(100));
      if (!list) {
        dlg->EndDialog(IDCANCEL);
        return;
      }
      for (int i = 0; i < list->GetCount(); ++i) {
        CString t;
        list->GetText(i, t);
        seen->names.push_back(t.str());
      }
      seen->selected = list->GetCurSel();
      if (sheetIndex < 0) {
        dlg->SendMessage(WM_COMMAND, IDCANCEL);
        return;
      }
      list->SetCurSel(sheetIndex);
      // a double click on the entry chooses it, as OK does
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), LPARAM(list->GetSafeHwnd()));
    });
  }
  CDocument* Open(const fs::path& path, SheetDialogSeen* seen = nullptr, int sheetIndex = 0)
  {
    QueueOpen(path, seen, sheetIndex);
    const size_t before = windows.worksheets->Documents().size();
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    std::vector<CDocument*> sheets = windows.worksheets->Documents();
    return sheets.size() > before ? sheets.back() : nullptr;
  }
  static CView* ViewOf(CDocument* d)
  {
    POSITION pos = d ? d->GetFirstViewPosition() : nullptr;
    return pos ? d->GetNextView(pos) : nullptr;
  }
  static void Select(CView* view, const WksRange& block)
  {
    g_wks.engine.wksClearSelection(view->GetSafeHwnd());
    g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &block);
  }
  static HWND SheetOf(CDocument* d)
  {
    auto* w = dynamic_cast<CWksDoc*>(d);
    return w ? w->GetSheetWindow() : nullptr;
  }

  AfxMessageBoxHook oldBox = nullptr;
};

// A workbook of two sheets: the sheet dialog lists both, the first chosen;
// the second sheet opens under the title "two.xlsx!Second sheet", shown on
// its window, and the file is first on the recent-file list.
TEST_F(WorksheetOpenRoad, AWorkbookOfSeveralSheetsAsksWhichSheetToOpen)
{
  const fs::path book = MakeWorkbook("two.xlsx");
  SheetDialogSeen seen;
  CDocument* sheet = Open(book, &seen, 1);
  ASSERT_TRUE(seen.shown) << "no sheet dialog";
  EXPECT_EQ(seen.caption, "Select Sheet");
  EXPECT_EQ(seen.file, "two.xlsx");
  ASSERT_EQ(seen.names.size(), 2u);
  EXPECT_EQ(seen.names[1], "Second sheet");
  EXPECT_EQ(seen.selected, 0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(CellText(SheetOf(sheet), 2, 1), "far");
  EXPECT_STREQ(sheet->GetTitle(), "two.xlsx!Second sheet");
  CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(sheet);
  ASSERT_NE(sheetFrame, nullptr);
  EXPECT_NE(TextOf(sheetFrame).find("two.xlsx!Second sheet"), std::string::npos) << TextOf(sheetFrame);
  EXPECT_FALSE(sheet->IsModified());
  CMapRecentFileList* recent = g_app.GetRecentFileList();
  ASSERT_NE(recent, nullptr);
  ASSERT_GT(recent->GetSize(), 0);
  EXPECT_EQ((*recent)[0].str(), book.string());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();

  // the first sheet, chosen as it stands, of another such workbook, opened
  // from the map window (in a worksheet window Open reads into that one)
  const fs::path other = MakeWorkbook("other.xlsx");
  ASSERT_NE(doc, nullptr);
  windows.files->GetDocumentFrame(doc)->MDIActivate();
  AfxPumpMessages();
  SheetDialogSeen again;
  CDocument* first = Open(other, &again, 0);
  ASSERT_TRUE(again.shown);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, sheet);
  EXPECT_EQ(CellText(SheetOf(first), 1, 0), "Smith, John");
  EXPECT_EQ(first->GetTitle().str().rfind("other.xlsx!", 0), 0u) << first->GetTitle().str();
  EXPECT_EQ((*recent)[0].str(), other.string());
}

// Cancel in the sheet dialog opens nothing and reports nothing.
TEST_F(WorksheetOpenRoad, CancelInTheSheetDialogOpensNothing)
{
  const fs::path book = MakeWorkbook("two.xlsx");
  const size_t before = windows.worksheets->Documents().size();
  SheetDialogSeen seen;
  EXPECT_EQ(Open(book, &seen, -1), nullptr);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(windows.worksheets->Documents().size(), before);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// The read shows the "Loading File" window naming the file; its Cancel
// stops the read and no worksheet is left open.
TEST_F(WorksheetOpenRoad, TheReadShowsItsProgressWindowAndItsCancelStopsIt)
{
  const fs::path table = dir / "many.csv";
  {
    std::ofstream out(table);
    out << "PID,Value\n";
    for (int i = 1; i <= 250000; ++i)  // a few megabytes: a report each megabyte
      out << i << "," << i * 3 << "\n";
  }
  ProgressSeen shown;
  g_progressSeen = &shown;
  CDocument* sheet = Open(table);
  ASSERT_NE(sheet, nullptr);
  EXPECT_GT(shown.reports, 0);
  EXPECT_TRUE(shown.windowShown);
  EXPECT_EQ(shown.title, "Loading File");
  EXPECT_EQ(shown.description, "Reading: many.csv");
  EXPECT_EQ(CellText(SheetOf(sheet), 250000, 1), "750000");
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr) << "the window closes at the end";
  windows.worksheets->DiscardDocument(sheet);

  ProgressSeen cancelled;
  cancelled.pressCancel = true;
  g_progressSeen = &cancelled;
  const size_t before = windows.worksheets->Documents().size();
  EXPECT_EQ(Open(table), nullptr);
  EXPECT_GT(cancelled.reports, 0);
  EXPECT_EQ(windows.worksheets->Documents().size(), before);
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// A file that a worksheet window shows already: File > Open brings that
// window forward and makes no second worksheet.
TEST_F(WorksheetOpenRoad, AFileAWorksheetAlreadyShowsBringsThatWorksheetForward)
{
  const fs::path table = dir / "us_states.csv";
  fs::copy_file(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv", table);
  CDocument* sheet = Open(table);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(doc, nullptr);
  windows.files->GetDocumentFrame(doc)->MDIActivate();
  AfxPumpMessages();
  ASSERT_EQ(frame->GetActiveDocument(), doc);
  const size_t before = windows.worksheets->Documents().size();
  QueueOpen(table, nullptr, 0);
  frame->SendMessage(WM_COMMAND, 57601);
  AfxPumpMessages();
  EXPECT_EQ(windows.worksheets->Documents().size(), before);
  EXPECT_EQ(frame->GetActiveDocument(), sheet);
}

// A table of the rows given, one number a row and its triple beside it.
void WriteTable(const fs::path& path, int rows)
{
  std::ofstream out(path);
  out << "PID,Value\n";
  for (int i = 1; i <= rows; ++i)
    out << i << "," << i * 3 << "\n";
}

// Merge in the worksheet window (its menu's command, the file chosen in
// "Merge"): the "Merging Files" window reads the file, then copies its
// block; the merged cells stand below the active cell.
TEST_F(WorksheetOpenRoad, MergeShowsItsProgressWhileReadingAndCopying)
{
  const fs::path small = dir / "small.csv", big = dir / "big.csv";
  WriteTable(small, 3);
  WriteTable(big, 250000);
  CDocument* sheet = Open(small);
  ASSERT_NE(sheet, nullptr);
  CView* sheetView = ViewOf(sheet);
  ASSERT_NE(sheetView, nullptr);
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 4, 0);
  std::string caption;
  AfxQueueModalAction([&caption, big](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    caption = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
    f->SetFileNameText(big.c_str());
    f->Accept();
  });
  ProgressSeen merging;
  g_progressSeen = &merging;
  sheetView->SendMessage(WM_COMMAND, 19100);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Merge");
  EXPECT_TRUE(merging.windowShown);
  EXPECT_EQ(merging.title, "Merging Files");
  ASSERT_GE(merging.descriptions.size(), 2u);
  EXPECT_EQ(merging.descriptions.front(), "Reading: big.csv");
  EXPECT_EQ(merging.descriptions.back(), "Merging Data");
  EXPECT_EQ(CellText(SheetOf(sheet), 4, 0), "PID");
  EXPECT_EQ(CellText(SheetOf(sheet), 4 + 250000, 1), "750000");
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Copy and Paste of a large block in the worksheet window: each shows its
// own window, "Copying Clipboard Data" and "Pasting Clipboard Data".
TEST_F(WorksheetOpenRoad, CopyAndPasteShowTheirProgress)
{
  const fs::path table = dir / "table.csv";
  WriteTable(table, 2000);
  CDocument* sheet = Open(table);
  ASSERT_NE(sheet, nullptr);
  CView* sheetView = ViewOf(sheet);
  ASSERT_NE(sheetView, nullptr);
  Select(sheetView, WksRange{0, 0, 2000, 1});
  ProgressSeen copying;
  g_progressSeen = &copying;
  sheetView->SendMessage(WM_COMMAND, 57634);  // Edit > Copy
  AfxPumpMessages();
  EXPECT_TRUE(copying.windowShown);
  EXPECT_EQ(copying.title, "Copying Clipboard Data");
  EXPECT_EQ(copying.description, "Copying Cell Data");
  Select(sheetView, WksRange{0, 3, 2000, 4});
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 0, 3);
  ProgressSeen pasting;
  g_progressSeen = &pasting;
  sheetView->SendMessage(WM_COMMAND, 57637);  // Edit > Paste
  AfxPumpMessages();
  EXPECT_TRUE(pasting.windowShown);
  EXPECT_EQ(pasting.title, "Pasting Clipboard Data");
  EXPECT_EQ(CellText(SheetOf(sheet), 2000, 4), "6000");
  EXPECT_EQ(GetLXWksProgressReporter(), nullptr);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace

namespace {

// The program started with a table format of its own in the ini file's
// "Worksheet Filters": a pipe-separated text read by the data file filter
// with the default options "Delimiter=|".
class WorksheetFiltersRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    std::ofstream(programDir / "map.ini") << "[Loxmere]\n\n[Worksheet Filters]\nPipe Table=pip \"Delimiter=|\"\n";
  }
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CSplashWnd::HideSplash();
  }
};

// At start-up the format is registered with the engine and its default
// options are kept under "WKS Import Options,Pipe Table"; File > Open of a
// ".pip" file reads it with those options into a worksheet window.
TEST_F(WorksheetFiltersRoad, AFormatOfTheIniFileIsRegisteredAndReadsWithItsOptions)
{
  const int code = FindFormatByExtension("farms.pip");
  ASSERT_GE(code, 1000) << "registered at start-up";
  char kept[512] = "";
  ASSERT_TRUE(ReadImportOptions(code, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=|");
  const fs::path file = dir / "farms.pip";
  std::ofstream(file) << "PID|Farms\nAL|3\nAK|4\n";
  AfxQueueModalAction(lxtest::ChooseFile(file));
  frame->SendMessage(WM_COMMAND, 57601);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  ASSERT_FALSE(windows.worksheets->Documents().empty());
  auto* sheet = dynamic_cast<CWksDoc*>(windows.worksheets->Documents().back());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(CellText(sheet->GetSheetWindow(), 0, 1), "Farms") << "split at the filter's delimiter";
  EXPECT_EQ(CellText(sheet->GetSheetWindow(), 2, 1), "4");
  EXPECT_EQ(g_wks.engine.wksGetFileFormat(sheet->GetSheetWindow()), code);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Merge of two files chosen together at the active cell B3: the first
// file's block from B3, the second's below it, each block from its own
// first used cell; an empty cell of a file clears the cell under it; and
// the merge is one step that Edit > Undo takes back.
TEST_F(WorksheetOpenRoad, MergeOfTwoFilesPutsTheirBlocksOneBelowTheOther)
{
  const fs::path target = dir / "target.csv", first = dir / "first.csv", second = dir / "second.csv";
  std::ofstream(target) << "a,b,c,d\n1,2,3,4\n5,6,7,8\n9,10,11,12\n13,14,15,16\n";
  // two rows, the second with an empty middle cell
  std::ofstream(first) << "x,y,z\n1,,3\n";
  // its first used cell is C2 (a blank row and two blank columns before)
  std::ofstream(second) << ",,,\n,,p,q\n,,r,s\n";
  CDocument* sheet = Open(target);
  ASSERT_NE(sheet, nullptr);
  CView* sheetView = ViewOf(sheet);
  ASSERT_NE(sheetView, nullptr);
  const HWND cells = SheetOf(sheet);
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 2, 1);  // B3
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    f->SetFileNameText(("\"" + first.string() + "\" \"" + second.string() + "\"").c_str());
    f->Accept();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19100));  // File > Merge
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  // row 3: x y z from B; row 4: 1, cleared, 3
  EXPECT_EQ(CellText(cells, 2, 0), "5");
  EXPECT_EQ(CellText(cells, 2, 1), "x");
  EXPECT_EQ(CellText(cells, 2, 3), "z");
  EXPECT_EQ(CellText(cells, 3, 1), "1");
  EXPECT_EQ(CellText(cells, 3, 2), "") << "the file's empty cell cleared 11";
  EXPECT_EQ(CellText(cells, 3, 3), "3");
  // rows 5 and 6: the second file's block from its C2
  EXPECT_EQ(CellText(cells, 4, 1), "p");
  EXPECT_EQ(CellText(cells, 4, 2), "q");
  EXPECT_EQ(CellText(cells, 4, 3), "16") << "outside the block: untouched";
  EXPECT_EQ(CellText(cells, 5, 1), "r");
  EXPECT_EQ(CellText(cells, 5, 2), "s");

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(cells, 2, 1), "6");
  EXPECT_EQ(CellText(cells, 3, 2), "11");
  EXPECT_EQ(CellText(cells, 5, 1), "");
}

}  // namespace

namespace {

// File > Merge of a comma-separated text named readings.xyz (an extension
// no format claims): the text reader reads it, and its block lands at the
// active cell C2 like any data file's.
TEST_F(WorksheetOpenRoad, MergeOfTextWithAnUnknownExtensionReadsItAsADataFile)
{
  const fs::path target = dir / "target.csv", readings = dir / "readings.xyz";
  std::ofstream(target) << "a,b,c\n1,2,3\n";
  std::ofstream(readings) << "depth,level\n4.5,7\n";
  CDocument* sheet = Open(target);
  ASSERT_NE(sheet, nullptr);
  CView* sheetView = ViewOf(sheet);
  ASSERT_NE(sheetView, nullptr);
  const HWND cells = SheetOf(sheet);
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 1, 2);  // C2
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    f->SetFileNameText(readings.c_str());
    f->Accept();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19100));  // File > Merge
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_EQ(CellText(cells, 1, 2), "depth");
  EXPECT_EQ(CellText(cells, 1, 3), "level");
  EXPECT_EQ(CellText(cells, 2, 2), "4.5");
  EXPECT_EQ(CellText(cells, 2, 3), "7");
  EXPECT_EQ(CellText(cells, 1, 1), "2") << "left of the block: untouched";
  sheet->SetModifiedFlag(FALSE);
  g_wks.engine.wksSetModified(cells, 0);
}

}  // namespace
