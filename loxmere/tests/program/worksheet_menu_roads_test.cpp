// The worksheet window's menu commands in the program's real windows, off
// screen: File > Open in a worksheet no layer links reads the file into
// it; File > Save As asks before a workbook of several sheets is written
// over and refuses the name of another open worksheet; Data > Sort orders
// a block by the keys chosen in its dialog (the labels of its first row
// offered as keys, equal keys refused) as one undo step and offers the same
// keys again for the same block, puts numbers before texts before empty
// cells (descending the other way round), refuses a one-row block and takes
// a third key as the second when the second is left out; Data > Number to
// Text converts whole columns from the first row and each of two ranges, and
// Text to Number turns them back; Edit > Insert and Delete take whole
// columns, rows and the sheet without a dialog and ask for a block;
// Data > Transform starts on the selected
// rows, refuses a span it cannot run, inserts a function from its list and
// runs the equation over the rows as one undo step, offering it first the
// next time, starts on the selected rows that are used, shows the span as
// columns for row variables, and logs only failed rows in a window whose
// Copy works once; Format > Cell Properties formats the selected cells with the
// number form chosen (its sample shows it first, 19 digits are refused);
// Format > Row Height and Column Width size the selected rows and columns;
// File > Page Setup edits the worksheet's own print settings (a margin that
// does not fit is refused and the page kept; OK stores the new margin, and
// the next Page Setup opens on the page last used); File > Print prints the
// sheet through the print dialog, a printer that writes files asks "Print
// to File" for the name, and the pages carry the worksheet's name in their
// header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "system_tools.h"
#include "win/memory.h"
#include "worksheet/WksTransformCommand.h"
#include "zadeva/Palette.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"
#include "worksheet/WksServices.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  const std::string t = text ? text : "";
  g_boxes.push_back(t);
  // the save dialog's own "already exists" question: Yes; any other: Cancel
  return t.find("Do you want to replace it?") != std::string::npos ? IDYES : IDCANCEL;
}

std::string Bytes(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TextOf(CWnd* w)
{
  CString text;
  if (w)
    w->GetWindowText(text);
  return text.str();
}

std::string CellText(HWND sheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, buffer, sizeof buffer);
  return buffer;
}

std::string Output(const std::string& command)
{
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
    out.append(buffer, n);
  return out;
}

class WorksheetMenuRoads : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CSplashWnd::HideSplash();
    table = dir / "us_states.csv";
    fs::copy_file(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv", table);
    // File > Open of the table: a worksheet window
    AfxQueueModalAction(lxtest::ChooseFile(table));
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    ASSERT_FALSE(windows.worksheets->Documents().empty());
    sheet = dynamic_cast<CWksDoc*>(windows.worksheets->Documents().back());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(frame->GetShownMenuId(), 102u) << "the worksheet window is active";
    ui.dialogs.clear();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    lxtest::ProgramFixture::TearDown();
  }
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // The worksheet's window, and a block selected there alone.
  CView* SheetView() const
  {
    POSITION pos = sheet->GetFirstViewPosition();
    return pos ? sheet->GetNextView(pos) : nullptr;
  }
  static void SelectOnly(CView* view, const WksRange& block)
  {
    g_wks.engine.wksClearSelection(view->GetSafeHwnd());
    g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &block);
  }
  // A command of the Edit menu, its work done.
  void RunEdit(UINT id)
  {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", id));
    AfxPumpMessages();
  }
  // File > Print on the PDF printer into the file named, `set` setting the
  // print dialog's choices once the printer is chosen; false when the menu
  // does not offer the command.
  bool PrintToPdf(const fs::path& out, std::function<void(CPrintDialog*)> set = nullptr)
  {
    AfxQueueModalAction([set](CWnd* d) {
      auto* dlg = dynamic_cast<CPrintDialog*>(d);
      ASSERT_NE(dlg, nullptr);
      ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
      if (set)
        set(dlg);
      dlg->Accept();
    });
    AfxQueueModalAction([out](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(f, nullptr);
      f->SetFileNameText(out.c_str());
      f->Accept();
    });
    const bool chosen = frame->MenuBar().ChooseMenuItem("File", 57607);
    AfxPumpMessages();
    return chosen;
  }
  // The sheet taken as unchanged: closing it asks nothing.
  void ForgetChanges()
  {
    sheet->SetModifiedFlag(FALSE);
    g_wks.engine.wksSetModified(sheet->GetSheetWindow(), 0);
  }

  fs::path table;
  CWksDoc* sheet = nullptr;
};

// Page Setup of the worksheet menu: the Margins page shows the worksheet's
// margins; a left margin that leaves no room beside the right one is
// refused with "Margin does not fit on page" and the page stays; OK with a
// fitting one stores it in the worksheet's settings, and the next Page
// Setup opens on the Margins page with that value.
TEST_F(WorksheetMenuRoads, PageSetupEditsTheWorksheetsMarginsAndReopensOnThePageLastUsed)
{
  const int before = sheet->GetPrintSettings().leftMargin;
  EXPECT_EQ(before, 254) << "a new worksheet's default margin";
  std::string caption, shownLeft;
  bool refusedKeptThePage = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(ps, nullptr);
    caption = TextOf(d);
    ps->SetActivePage(1);
    CWnd* page = ps->GetActivePage();
    shownLeft = TextOf(page->GetDlgItem(103));
    // millimetres or inches, as the locale says: a left margin wider than
    // the paper is refused either way
    page->SetDlgItemText(103, "3000");
    refusedKeptThePage = !ps->SetActivePage(2) && ps->GetActiveIndex() == 1;
    page->SetDlgItemText(103, "0");
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Page Setup";
  EXPECT_EQ(caption, "Page Setup");
  EXPECT_FALSE(shownLeft.empty());
  EXPECT_TRUE(refusedKeptThePage);
  bool toldMargin = false;
  for (const auto& m : ui.dialogs)
    toldMargin = toldMargin || m.text.find("Margin does not fit on page") != std::string::npos;
  EXPECT_TRUE(toldMargin) << (ui.dialogs.empty() ? "no message" : ui.dialogs.back().text);
  EXPECT_EQ(sheet->GetPrintSettings().leftMargin, 0) << "OK stores the margin in the worksheet";

  int openedOn = -1;
  std::string leftAgain;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    openedOn = ps->GetActiveIndex();
    leftAgain = TextOf(ps->GetActivePage()->GetDlgItem(103));
    Press(d, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  EXPECT_EQ(openedOn, 1) << "the page active at the last OK";
  EXPECT_EQ(leftAgain.find('0'), 0u) << leftAgain;
  EXPECT_EQ(sheet->GetPrintSettings().leftMargin, 0) << "Cancel changes nothing";
}

// File > Page Setup with Landscape chosen on its Page page: the margin
// checks take the paper's sides exchanged, so a left margin wider than the
// paper is in portrait (refused there) fits, and OK stores it with the
// landscape orientation in the worksheet's printer settings.
TEST_F(WorksheetMenuRoads, PageSetupInLandscapeChecksTheMarginsAgainstTheLongerSide)
{
  bool orientable = false, refusedInPortrait = false, acceptedInLandscape = false;
  std::string unitShown, wide;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    ps->SetActivePage(1);
    CWnd* margins = ps->GetActivePage();
    unitShown = TextOf(margins->GetDlgItem(103));
    // wider than A4 or Letter across, narrower than either along, beside a
    // right margin of one inch
    wide = unitShown.find("mm") != std::string::npos ? "230" : "9";
    margins->SetDlgItemText(103, wide.c_str());
    refusedInPortrait = !ps->SetActivePage(0) && ps->GetActiveIndex() == 1;
    margins->SetDlgItemText(103, "0");
    ps->SetActivePage(0);
    CWnd* page = ps->GetActivePage();
    orientable = page->GetDlgItem(108) && page->GetDlgItem(108)->IsWindowEnabled();
    page->CheckRadioButton(107, 108, 108);
    Press(page, 108);
    ps->SetActivePage(1);
    ps->GetActivePage()->SetDlgItemText(103, wide.c_str());
    Press(d, IDOK);
    acceptedInLandscape = !d->IsWindowVisible();
    if (!acceptedInLandscape)
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Page Setup";
  ASSERT_TRUE(orientable) << "the printer has no orientation";
  EXPECT_TRUE(refusedInPortrait) << unitShown;
  EXPECT_TRUE(acceptedInLandscape) << unitShown;
  const WksPrintSettings& settings = sheet->GetPrintSettings();
  EXPECT_EQ(settings.leftMargin, wide == "230" ? 2300 : 2286);
  ASSERT_NE(settings.hDevMode, nullptr);
  const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(settings.hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(settings.hDevMode);
}

// Print of the worksheet menu: the print dialog on the worksheet's
// printer; a printer that writes files asks "Print to File" proposing
// "Output.prn"; Cancel there prints nothing; a name gets the pages, whose
// header centres the worksheet's file name.
TEST_F(WorksheetMenuRoads, PrintWritesThePagesWhereTheUserSaid)
{
  const fs::path out = root / "states.pdf";
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "file name cancelled" : "file name given");
    bool printDialog = false;
    std::string fileTitle, proposed;
    AfxQueueModalAction([&](CWnd* d) {
      auto* dlg = dynamic_cast<CPrintDialog*>(d);
      ASSERT_NE(dlg, nullptr);
      printDialog = true;
      ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
      dlg->Accept();
    });
    AfxQueueModalAction([&](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(f, nullptr);
      fileTitle = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
      proposed = f->GetFileNameText().c_str();
      if (cancel) {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
        return;
      }
      f->SetFileNameText(out.c_str());
      f->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57607));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    EXPECT_TRUE(printDialog);
    EXPECT_EQ(fileTitle, "Print to File");
    EXPECT_EQ(proposed, "Output.prn");
    EXPECT_EQ(fs::exists(out), !cancel);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  }
  ASSERT_GT(fs::file_size(out), 0u);
  std::ifstream pdf(out, std::ios::binary);
  std::string magic(4, '\0');
  pdf.read(magic.data(), 4);
  EXPECT_EQ(magic, "%PDF");
  const std::string pdftotext = lxtest::SystemTool("pdftotext");
  if (pdftotext.empty())
    return;  // the words are read where poppler-utils are installed
  const std::string first = Output(pdftotext + " -f 1 -l 1 '" + out.string() + "' - 2>/dev/null");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.find("us_states.csv"), std::string::npos) << "the default header names the worksheet";
  EXPECT_NE(first.find("Page 1 of"), std::string::npos) << "the default footer counts the pages";
}

// File > Print of pages 3 to 4 of a sheet that needs more: only those two
// pages are written, numbered 3 and 4 of the whole count.
TEST_F(WorksheetMenuRoads, PrintOfAPageRangeWritesThosePagesWithTheirNumbers)
{
  const std::string pdftotext = lxtest::SystemTool("pdftotext"), pdfinfo = lxtest::SystemTool("pdfinfo");
  if (pdftotext.empty() || pdfinfo.empty())
    GTEST_SKIP() << "the pages are read with poppler-utils";
  HWND cells = sheet->GetSheetWindow();
  const double far = 1;
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 299, 0, &far, WKS_NUMBER));  // A300: the sheet runs on
  const fs::path out = root / "range.pdf";
  ASSERT_TRUE(PrintToPdf(out, [](CPrintDialog* dlg) {
    dlg->m_pd.Flags = (dlg->m_pd.Flags & ~PD_ALLPAGES) | PD_PAGENUMS;
    dlg->m_pd.nFromPage = 3;
    dlg->m_pd.nToPage = 4;
  }));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  ASSERT_TRUE(fs::exists(out));
  const std::string info = Output(pdfinfo + " '" + out.string() + "' 2>/dev/null");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  const std::string first = Output(pdftotext + " -f 1 -l 1 '" + out.string() + "' - 2>/dev/null");
  const std::string second = Output(pdftotext + " -f 2 -l 2 '" + out.string() + "' - 2>/dev/null");
  const size_t of = first.find("Page 3 of ");
  ASSERT_NE(of, std::string::npos) << first;
  const int total = std::atoi(first.c_str() + of + 10);
  EXPECT_GT(total, 4);
  EXPECT_NE(second.find("Page 4 of " + std::to_string(total)), std::string::npos) << second;
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// File > Print of the selection, whole column B selected: the pages hold
// that column from its first row to the last used one, and no other column.
TEST_F(WorksheetMenuRoads, PrintOfWholeColumnsSelectedWritesThoseColumnsOnly)
{
  const std::string pdftotext = lxtest::SystemTool("pdftotext");
  if (pdftotext.empty())
    GTEST_SKIP() << "the pages are read with poppler-utils";
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  const std::string lastName = CellText(cells, 49, 1);
  ASSERT_FALSE(lastName.empty());
  SelectOnly(view, WksRange{-1, 1, -1, 1});
  const fs::path out = root / "column.pdf";
  bool selectionOffered = false;
  ASSERT_TRUE(PrintToPdf(out, [&](CPrintDialog* dlg) {
    selectionOffered = (dlg->m_pd.Flags & PD_NOSELECTION) == 0;
    dlg->m_pd.Flags = (dlg->m_pd.Flags & ~PD_ALLPAGES) | PD_SELECTION;
  }));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_TRUE(selectionOffered);
  ASSERT_TRUE(fs::exists(out));
  const std::string text = Output(pdftotext + " '" + out.string() + "' - 2>/dev/null");
  EXPECT_NE(text.find("Name"), std::string::npos) << "the column's first row";
  EXPECT_NE(text.find(lastName), std::string::npos) << "its last used row";
  EXPECT_EQ(text.find("PID"), std::string::npos) << "column A is not printed";
  EXPECT_EQ(text.find("Area (sq km)"), std::string::npos) << "column C is not printed";
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// File > Print of pages 1 to 2 in two copies: not collated, each page comes
// twice in a row; collated, the range comes twice, its numbers starting
// again.
TEST_F(WorksheetMenuRoads, PrintOfTwoCopiesRepeatsEachPageOrTheWholeRange)
{
  const std::string pdftotext = lxtest::SystemTool("pdftotext");
  if (pdftotext.empty())
    GTEST_SKIP() << "the pages are read with poppler-utils";
  HWND cells = sheet->GetSheetWindow();
  const double far = 1;
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 299, 0, &far, WKS_NUMBER));
  auto print = [&](bool collate, const fs::path& out) {
    EXPECT_TRUE(PrintToPdf(out, [collate](CPrintDialog* dlg) {
      dlg->m_pd.Flags = (dlg->m_pd.Flags & ~(PD_ALLPAGES | PD_COLLATE)) | PD_PAGENUMS | (collate ? PD_COLLATE : 0);
      dlg->m_pd.nFromPage = 1;
      dlg->m_pd.nToPage = 2;
      dlg->m_pd.nCopies = 2;
      if (DEVMODEA* mode = dlg->GetDevMode()) {
        mode->dmCopies = 2;
        GlobalUnlock(dlg->m_pd.hDevMode);
      }
    }));
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    // the page numbers of the pages written, in order
    std::string numbers;
    for (int page = 1; page <= 6; ++page) {
      const std::string text = Output(pdftotext + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                      " '" + out.string() + "' - 2>/dev/null");
      const size_t at = text.find("Page ");
      if (at == std::string::npos)
        break;
      numbers += text.substr(at + 5, 1);
    }
    return numbers;
  };
  EXPECT_EQ(print(false, root / "uncollated.pdf"), "1122");
  EXPECT_EQ(print(true, root / "collated.pdf"), "1212");
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  // one copy again in the printer settings the worksheet keeps
  if (HGLOBAL held = sheet->GetPrintSettings().hDevMode) {
    static_cast<DEVMODEA*>(GlobalLock(held))->dmCopies = 1;
    GlobalUnlock(held);
  }
}

// File > Page Setup set to fit on one page, then File > Print of a sheet
// far too wide for that: the warning that the picture cannot be reduced
// below 10 percent, and the sheet printed all the same.
TEST_F(WorksheetMenuRoads, PrintFittedToOnePageOfAVeryWideSheetWarnsAtTenPercent)
{
  HWND cells = sheet->GetSheetWindow();
  const double far = 1;
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 0, 600, &far, WKS_NUMBER));
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    ps->SetActivePage(0);
    CWnd* page = ps->GetActivePage();
    page->CheckRadioButton(109, 110, 110);
    page->SetDlgItemText(113, "1");
    page->SetDlgItemText(115, "1");
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Page Setup";
  const fs::path out = root / "wide.pdf";
  ASSERT_TRUE(PrintToPdf(out));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  bool warned = false;
  for (const auto& m : ui.dialogs)
    warned = warned || m.text == "Cannot reduce image to less than 10 percent of full size";
  EXPECT_TRUE(warned) << (ui.dialogs.empty() ? "no message" : ui.dialogs.back().text);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_GT(fs::file_size(out), 0u);
}

// Cell Properties of the Format menu on a block of areas: the Number page
// shows the sample of the active cell as it would look, refuses 19 decimal
// digits with its message and keeps the page; Fixed with 2 digits formats
// every selected cell and no other, as one step that Edit > Undo takes back.
TEST_F(WorksheetMenuRoads, CellPropertiesFormatsTheSelectionAsOneUndoStep)
{
  POSITION pos = sheet->GetFirstViewPosition();
  CView* view = pos ? sheet->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  const std::string area = CellText(cells, 1, 2), below = CellText(cells, 6, 2);
  ASSERT_EQ(area, "135998");
  g_wks.engine.wksClearSelection(view->GetSafeHwnd());
  const WksRange block{1, 2, 5, 2};
  g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &block);
  g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), 1, 2);
  std::string caption, sample;
  bool refused = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(ps, nullptr);
    caption = TextOf(d);
    ps->SetActivePage(0);
    CWnd* page = ps->GetActivePage();
    page->CheckRadioButton(101, 105, 102);
    Press(page, 102);  // Fixed
    page->SetDlgItemText(111, "19");
    refused = !ps->SetActivePage(1) && ps->GetActiveIndex() == 0;
    page->SetDlgItemText(111, "2");
    sample = TextOf(page->GetDlgItem(116));
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Format", 19107));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Cell Format";
  EXPECT_EQ(caption, "Cell Format");
  EXPECT_TRUE(refused);
  bool told = false;
  for (const auto& m : ui.dialogs)
    told = told || m.text.find("less than or equal to 18") != std::string::npos;
  EXPECT_TRUE(told) << (ui.dialogs.empty() ? "no message" : ui.dialogs.back().text);
  EXPECT_EQ(sample, "135998.00");
  EXPECT_EQ(CellText(cells, 1, 2), "135998.00");
  EXPECT_NE(CellText(cells, 5, 2).find(".00"), std::string::npos) << CellText(cells, 5, 2);
  EXPECT_EQ(CellText(cells, 6, 2), below) << "outside the selection nothing changes";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(cells, 1, 2), area);
  EXPECT_EQ(CellText(cells, 5, 2).find(".00"), std::string::npos) << "one step takes back every cell";
}

// Format > Cell Properties on cells that differ only in alignment opens its
// Alignment page with no alignment chosen, and OK without touching it keeps
// each cell's own; on right-aligned cells the page opens on Right, and OK
// keeps them right-aligned.
TEST_F(WorksheetMenuRoads, CellPropertiesKeepsAMixedAlignmentUntilItIsChosen)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  auto align = [&](int row, int col, int16_t alignment) {
    WksFormat f{};
    ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, row, col, &f));
    f.alignment = alignment;
    ASSERT_TRUE(g_wks.engine.wksSetCellFormat(cells, row, col, &f));
  };
  auto alignment = [&](int row, int col) {
    WksFormat f{};
    g_wks.engine.wksGetCellFormat(cells, row, col, &f);
    return f.alignment;
  };
  // B2 left, B3 centre, B4 right; D2:D3 right
  align(1, 1, 1);
  align(2, 1, 2);
  align(3, 1, 3);
  align(1, 3, 3);
  align(2, 3, 3);
  auto open = [&](const WksRange& block, std::vector<int>* checked) {
    SelectOnly(view, block);
    // the active cell joins the region: it is put inside the block
    g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), block.firstRow, block.firstCol);
    AfxQueueModalAction([checked](CWnd* d) {
      auto* ps = static_cast<CPropertySheet*>(d);
      ps->SetActivePage(1);
      CWnd* page = ps->GetActivePage();
      for (int id = 101; id <= 104; ++id)
        if (page->IsDlgButtonChecked(id))
          checked->push_back(id);
      Press(d, IDOK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Format", 19107));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Cell Format";
  };
  std::vector<int> mixed, right;
  open(WksRange{1, 1, 3, 1}, &mixed);
  EXPECT_TRUE(mixed.empty()) << mixed.front();
  EXPECT_EQ(alignment(1, 1), 1);
  EXPECT_EQ(alignment(2, 1), 2);
  EXPECT_EQ(alignment(3, 1), 3);
  open(WksRange{1, 3, 2, 3}, &right);
  EXPECT_EQ(right, std::vector<int>{104});
  EXPECT_EQ(alignment(1, 3), 3);
  EXPECT_EQ(alignment(2, 3), 3);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Sort of the Data menu on a block with a label row: the keys are offered
// by their labels; Area as first key and again as second key is refused
// with "Sort columns must be different" and the dialog stays; descending by
// Area alone orders the block's rows below the labels, moving each row over
// the block's columns only, as one step Edit > Undo takes back; the next
// Sort of the same block opens with those keys.
TEST_F(WorksheetMenuRoads, SortOrdersTheBlockByTheKeysChosenAsOneUndoStep)
{
  POSITION pos = sheet->GetFirstViewPosition();
  CView* view = pos ? sheet->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  constexpr int kLast = 10;
  std::vector<std::pair<double, std::string>> areas;  // (area, PID) of the block's rows
  std::vector<std::string> outside;                   // column 3, beside the block
  for (int r = 1; r <= kLast; ++r) {
    areas.emplace_back(std::stod(CellText(cells, r, 2)), CellText(cells, r, 0));
    outside.push_back(CellText(cells, r, 3));
  }
  const std::string firstBefore = CellText(cells, 1, 0);
  g_wks.engine.wksClearSelection(view->GetSafeHwnd());
  const WksRange block{0, 0, kLast, 2};
  g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &block);
  auto combo = [](CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); };
  std::vector<std::string> offered;
  bool labels = false, stayedOnEqualKeys = false;
  AfxQueueModalAction([&](CWnd* d) {
    CComboBox* first = combo(d, 103);
    for (int i = 0; i < first->GetCount(); ++i) {
      CString text;
      first->GetLBText(i, text);
      offered.push_back(text.str());
    }
    labels = d->IsDlgButtonChecked(113) != 0;
    first->SetCurSel(2);
    combo(d, 104)->SetCurSel(3);  // Area again ("(none)" comes first)
    d->CheckRadioButton(106, 107, 107);
    Press(d, IDOK);
    stayedOnEqualKeys = d->GetSafeHwnd() && d->IsWindowVisible();
    combo(d, 104)->SetCurSel(0);
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Sort";
  EXPECT_EQ(offered, (std::vector<std::string>{"PID", "Name", "Area (sq km)"}));
  EXPECT_TRUE(labels) << "the first row holds only text";
  EXPECT_TRUE(stayedOnEqualKeys);
  bool told = false;
  for (const auto& m : ui.dialogs)
    told = told || m.text.find("Sort columns must be different") != std::string::npos;
  EXPECT_TRUE(told) << (ui.dialogs.empty() ? "no message" : ui.dialogs.back().text);
  std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  EXPECT_EQ(CellText(cells, 0, 2), "Area (sq km)") << "the label row stays";
  for (int r = 1; r <= kLast; ++r) {
    EXPECT_EQ(CellText(cells, r, 0), areas[r - 1].second) << r;
    EXPECT_EQ(CellText(cells, r, 3), outside[r - 1]) << "beside the block nothing moves";
  }
  // the same block again: the keys as they were left
  int firstKey = -1;
  bool descending = false;
  AfxQueueModalAction([&](CWnd* d) {
    firstKey = combo(d, 103)->GetCurSel();
    descending = d->IsDlgButtonChecked(107) != 0;
    Press(d, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_EQ(firstKey, 2);
  EXPECT_TRUE(descending);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(cells, 1, 0), firstBefore) << "Undo puts the rows back";
}

// Transform of the Data menu with rows 2 to 5 selected: the dialog starts
// with "C = A + B" over rows 2 to 5, collapsed to its equation; row 0, and a
// last row above the first, are each refused with their message and the
// dialog stays; "Functions >>" shows the function list, whose Insert puts a
// function into the equation; the equation run over the rows writes its
// column as one step Edit > Undo takes back, and is the first proposal of
// the next Transform.
TEST_F(WorksheetMenuRoads, TransformRunsOverTheSelectedRowsAndKeepsTheEquation)
{
  POSITION pos = sheet->GetFirstViewPosition();
  CView* view = pos ? sheet->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  g_wks.engine.wksClearSelection(view->GetSafeHwnd());
  const WksRange rows{1, 0, 4, 2};
  g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &rows);
  std::string equation, first, last, collapsed, expanded, inserted;
  bool stayedOnRowZero = false, stayedOnReversed = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    equation = TextOf(d->GetDlgItem(100));
    first = TextOf(d->GetDlgItem(101));
    last = TextOf(d->GetDlgItem(102));
    collapsed = TextOf(d->GetDlgItem(103));
    d->SetDlgItemText(101, "0");
    dlg->OnOK();
    stayedOnRowZero = d->GetSafeHwnd() && d->IsWindowVisible();
    d->SetDlgItemText(101, "5");
    d->SetDlgItemText(102, "2");
    dlg->OnOK();
    stayedOnReversed = d->GetSafeHwnd() && d->IsWindowVisible();
    Press(d, 103);  // Functions >>
    expanded = TextOf(d->GetDlgItem(103));
    auto* functions = static_cast<CListBox*>(d->GetDlgItem(200));
    ASSERT_NE(functions, nullptr);
    ASSERT_GT(functions->GetCount(), 0);
    d->SetDlgItemText(100, "G =");
    Press(d, 301);  // Insert
    inserted = TextOf(d->GetDlgItem(100));
    d->SetDlgItemText(100, "G = C * 2");
    d->SetDlgItemText(101, "2");
    d->SetDlgItemText(102, "5");
    dlg->OnOK();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Transform";
  AfxClearModalActions();
  EXPECT_EQ(equation, "C = A + B");
  EXPECT_EQ(first, "2");
  EXPECT_EQ(last, "5");
  EXPECT_EQ(collapsed, "&Functions >>");
  EXPECT_EQ(expanded, "&Functions <<");
  EXPECT_TRUE(stayedOnRowZero);
  EXPECT_TRUE(stayedOnReversed);
  EXPECT_GT(inserted.size(), std::string("G = ").size()) << "the function went into the equation: " << inserted;
  std::vector<std::string> messages;
  for (const auto& m : ui.dialogs)
    messages.push_back(m.text);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("Value must be greater than 0 and less than or equal to ", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1], "Last row cannot be smaller than first row");
  for (int r = 1; r <= 4; ++r)
    EXPECT_DOUBLE_EQ(std::stod(CellText(cells, r, 6)), 2 * std::stod(CellText(cells, r, 2))) << r;
  EXPECT_EQ(CellText(cells, 5, 6), "") << "only the rows of the span";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(CellText(cells, 1, 6), "");
  EXPECT_EQ(CellText(cells, 4, 6), "") << "one step takes back every row";
  std::string proposed;
  AfxQueueModalAction([&](CWnd* d) {
    proposed = TextOf(d->GetDlgItem(100));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  EXPECT_EQ(proposed, "G = C * 2");
}

// File > Save As onto a workbook of several sheets: after the save
// dialog's own replace question, the question names the file; Cancel brings the save dialog back for another name, whose Cancel
// writes nothing. Onto the file another open worksheet shows: refused with
// "Cannot save this file with the same name as an open document", and
// neither file changes.
TEST_F(WorksheetMenuRoads, SaveAsAsksBeforeAWorkbookAndRefusesAnOpenWorksheetsFile)
{
  const fs::path book = dir / "three.xlsx";
  ASSERT_EQ(std::system(("/usr/bin/python3 " LX_SOURCE_DIR "/platform/filters/wks/table/sheettool.py make-xlsx " +
                         book.string())
                            .c_str()),
            0);
  const std::string bookBytes = Bytes(book), tableBytes = Bytes(table);
  AfxMessageBoxHook old = AfxSetMessageBoxHook(&RecordBox);
  g_boxes.clear();
  int saveDialogs = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ++saveDialogs;
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    f->SetFileNameText(book.c_str());
    f->Accept();
  });
  AfxQueueModalAction([&](CWnd* d) {
    ++saveDialogs;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(saveDialogs, 2) << "Cancel of the question asks for another name";
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_NE(g_boxes[0].find("already exists."), std::string::npos) << g_boxes[0];
  EXPECT_EQ(g_boxes[1].rfind("Saving this worksheet will destroy all but one of the sheets", 0), 0u) << g_boxes[1];
  EXPECT_NE(g_boxes[1].find("'three.xlsx'"), std::string::npos) << g_boxes[1];
  EXPECT_EQ(Bytes(book), bookBytes);
  ASSERT_EQ(windows.worksheets->Documents().size(), 1u);

  // a second worksheet (File > Open from the map window), saved under the
  // first one's file
  const fs::path other = dir / "other.csv";
  {
    std::ofstream(other) << "PID,Farms\nAL,3\n";
  }
  windows.files->GetDocumentFrame(doc)->MDIActivate();
  AfxPumpMessages();
  AfxQueueModalAction(lxtest::ChooseFile(other));
  frame->SendMessage(WM_COMMAND, 57601);
  AfxPumpMessages();
  ASSERT_EQ(windows.worksheets->Documents().size(), 2u) << "the second worksheet is open";
  const std::string otherBytes = Bytes(other);
  ui.dialogs.clear();
  AfxQueueModalAction(lxtest::ChooseFile(table));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
  AfxPumpMessages();
  AfxClearModalActions();
  AfxSetMessageBoxHook(old);
  bool refused = false;
  for (const auto& m : ui.dialogs)
    refused = refused || m.text == "Cannot save this file with the same name as an open document";
  EXPECT_TRUE(refused) << (ui.dialogs.empty() ? "no message" : ui.dialogs.back().text);
  EXPECT_EQ(Bytes(table), tableBytes);
  EXPECT_EQ(Bytes(other), otherBytes);
}

// File > Open while the window of a worksheet no layer links is active:
// the file chosen is read into that worksheet, which stays open in its
// window with the file's cells and name.
TEST_F(WorksheetMenuRoads, FileOpenInAnUnlinkedWorksheetWindowReadsIntoIt)
{
  const fs::path other = dir / "farms.csv";
  {
    std::ofstream(other) << "PID,Farms\nAL,3\nAK,4\n";
  }
  AfxQueueModalAction(lxtest::ChooseFile(other));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57601));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  const std::vector<CDocument*> sheets = windows.worksheets->Documents();
  ASSERT_EQ(sheets.size(), 1u) << "the worksheet stays open";
  ASSERT_EQ(sheets[0], sheet);
  EXPECT_EQ(CellText(sheet->GetSheetWindow(), 0, 1), "Farms");
  EXPECT_EQ(CellText(sheet->GetSheetWindow(), 2, 0), "AK");
  EXPECT_EQ(CellText(sheet->GetSheetWindow(), 3, 0), "") << "the file's cells only";
  EXPECT_NE(sheet->GetFirstViewPosition(), nullptr) << "its window is still there";
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Row Height and Column Width of the Format menu: each dialog shows the
// selection's common size ("%.2f"), refuses a size above 512 with its
// message and stays; the size confirmed goes to every selected row (in
// points) or column (in characters) and no other, as one step Edit > Undo
// takes back.
TEST_F(WorksheetMenuRoads, RowHeightAndColumnWidthSizeTheSelectionAsOneUndoStep)
{
  POSITION pos = sheet->GetFirstViewPosition();
  CView* view = pos ? sheet->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  const int rowBefore = g_wks.engine.wksGetRowHeight(cells, 2), colBefore = g_wks.engine.wksGetColumnWidth(cells, 2);
  const struct {
    const char* name;
    UINT command;
    WksRange block;
    const char* size;
    int twips;
  } kCases[] = {
      {"Row Height", 19104, {1, 0, 3, 0}, "30", 600},
      {"Column Width", 19105, {0, 1, 0, 2}, "20", CharactersToTwips(20)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ui.dialogs.clear();
    g_wks.engine.wksClearSelection(view->GetSafeHwnd());
    g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &c.block);
    std::string caption, shown;
    bool stayed = false;
    AfxQueueModalAction([&](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      caption = TextOf(d);
      shown = TextOf(d->GetDlgItem(101));
      d->SetDlgItemText(101, "600");
      dlg->OnOK();
      stayed = d->GetSafeHwnd() && d->IsWindowVisible();
      d->SetDlgItemText(101, c.size);
      dlg->OnOK();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Format", c.command));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    EXPECT_EQ(caption, c.name);
    EXPECT_NE(shown.find('.'), std::string::npos) << "the common size: " << shown;
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs[0].text, "Value must be greater than or equal to 0 and less than or equal to 512");
  }
  EXPECT_EQ(g_wks.engine.wksGetRowHeight(cells, 1), 600);
  EXPECT_EQ(g_wks.engine.wksGetRowHeight(cells, 3), 600);
  EXPECT_EQ(g_wks.engine.wksGetRowHeight(cells, 4), rowBefore) << "only the selected rows";
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 1), CharactersToTwips(20));
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 2), CharactersToTwips(20));
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 3), colBefore) << "only the selected columns";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 1), colBefore) << "the widths in one step";
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 2), colBefore);
  EXPECT_EQ(g_wks.engine.wksGetRowHeight(cells, 1), 600) << "the heights are the step before";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(g_wks.engine.wksGetRowHeight(cells, 1), rowBefore);
}

// Format > Column Width with whole rows selected sizes the sheet's default
// width only: a column of its own width keeps it, any other column takes the
// new default. 512 characters and 0 are taken, 512.01 and -1 refused.
TEST_F(WorksheetMenuRoads, ColumnWidthOnWholeRowsChangesTheDefaultWidthOnly)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  ASSERT_TRUE(g_wks.engine.wksSetColumnWidth(cells, 3, 1000));
  auto width = [&](const char* typed, std::vector<std::string>* refusals) {
    SelectOnly(view, WksRange{1, -1, 2, -1});
    ui.dialogs.clear();
    AfxQueueModalAction([=](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      for (const char* bad : {"512.01", "-1"}) {
        d->SetDlgItemText(101, bad);
        dlg->OnOK();
      }
      d->SetDlgItemText(101, typed);
      dlg->OnOK();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Format", 19105));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    for (const auto& m : ui.dialogs)
      refusals->push_back(m.text);
  };
  std::vector<std::string> refusals;
  width("512", &refusals);
  const std::string range = "Value must be greater than or equal to 0 and less than or equal to 512";
  EXPECT_EQ(refusals, (std::vector<std::string>{range, range}));
  EXPECT_EQ(g_wks.engine.wksGetDefaultColumnWidth(cells), CharactersToTwips(512));
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 20), CharactersToTwips(512)) << "a column of the default width";
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 3), 1000) << "a column of its own width";
  refusals.clear();
  width("0", &refusals);
  EXPECT_EQ(refusals.size(), 2u);
  EXPECT_EQ(g_wks.engine.wksGetDefaultColumnWidth(cells), 0);
  EXPECT_EQ(g_wks.engine.wksGetColumnWidth(cells, 3), 1000);
}

// Data > Sort over values of every kind: ascending, numbers come first, then
// texts, then empty cells (an empty text among them); descending reverses
// that order. A first row that is not all text offers the columns by their
// letters and leaves the labels off.
TEST_F(WorksheetMenuRoads, SortPutsNumbersBeforeTextsBeforeEmptyCellsAndDescendingReversesThem)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  // column K: 3, b, (nothing), -1, a, "" ; column L marks each row
  const double three = 3, minusOne = -1;
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 0, 10, &three, WKS_NUMBER));
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 1, 10, "b", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 3, 10, &minusOne, WKS_NUMBER));
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 4, 10, "a", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(cells, 5, 10, "", WKS_TEXT));
  for (int r = 0; r <= 5; ++r)
    ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, 11, ("r" + std::to_string(r + 1)).c_str(), WKS_TEXT));
  auto marks = [&] {
    std::string out;
    for (int r = 0; r <= 5; ++r)
      out += CellText(cells, r, 11) + " ";
    return out;
  };
  const WksRange block{0, 10, 5, 11};
  auto combo = [](CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); };
  auto sortBy = [&](bool descending, std::vector<std::string>* offered, bool* labels) {
    SelectOnly(view, block);
    AfxQueueModalAction([&, descending, offered, labels](CWnd* d) {
      if (offered) {
        for (int i = 0; i < combo(d, 103)->GetCount(); ++i) {
          CString text;
          combo(d, 103)->GetLBText(i, text);
          offered->push_back(text.str());
        }
      }
      if (labels)
        *labels = d->IsDlgButtonChecked(113) != 0;
      combo(d, 103)->SetCurSel(0);
      d->CheckRadioButton(106, 107, descending ? 107 : 106);
      Press(d, IDOK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Sort";
  };
  std::vector<std::string> offered;
  bool labels = true;
  sortBy(false, &offered, &labels);
  EXPECT_EQ(offered, (std::vector<std::string>{"Column K", "Column L"}));
  EXPECT_FALSE(labels) << "the first row holds a number";
  EXPECT_EQ(marks(), "r4 r1 r5 r2 r3 r6 ") << "-1, 3, a, b, then the empty cells in their order";
  EXPECT_EQ(CellText(cells, 2, 10), "a");
  sortBy(true, nullptr, nullptr);
  EXPECT_EQ(marks(), "r6 r3 r2 r5 r1 r4 ") << "empty cells, b, a, 3, -1";
  EXPECT_EQ(CellText(cells, 2, 10), "b");
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Data > Sort on blocks too small or with a key left out: a block of one row
// is refused with "The selection does not include enough data" before any
// dialog; a block of two rows offers no label option; the second key left
// at "(none)" with a third one set sorts by the third as the second key,
// in the third key's direction, and the next Sort of the same block shows it
// as the second key; another block starts from its first column ascending.
TEST_F(WorksheetMenuRoads, SortOfTooSmallABlockIsRefusedAndAMissingSecondKeyTakesTheThird)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  auto select = [&](const WksRange& r) { SelectOnly(view, r); };
  auto combo = [](CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); };
  // K: 1 1 2 2 with L: 1 2 3 4, rows 0 to 3
  for (int r = 0; r < 4; ++r) {
    const double k = r < 2 ? 1 : 2, l = r + 1;
    ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, 10, &k, WKS_NUMBER));
    ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, 11, &l, WKS_NUMBER));
  }
  // one row: refused, no dialog
  select(WksRange{0, 10, 0, 11});
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    Press(d, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_FALSE(opened);
  AfxClearModalActions();
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("The selection does not include enough data"), std::string::npos)
      << ui.dialogs.back().text;
  // two rows: no label option
  select(WksRange{0, 10, 1, 11});
  bool labelsEnabled = true, labelsChecked = true;
  AfxQueueModalAction([&](CWnd* d) {
    labelsEnabled = d->GetDlgItem(113)->IsWindowEnabled() != FALSE;
    labelsChecked = d->IsDlgButtonChecked(113) != 0;
    Press(d, IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_FALSE(labelsEnabled);
  EXPECT_FALSE(labelsChecked);
  // four rows: K ascending, second key "(none)", third key L descending
  const WksRange four{0, 10, 3, 11};
  select(four);
  AfxQueueModalAction([&](CWnd* d) {
    combo(d, 103)->SetCurSel(0);
    d->CheckRadioButton(106, 107, 106);
    combo(d, 104)->SetCurSel(0);
    combo(d, 105)->SetCurSel(2);  // Column L
    d->CheckRadioButton(110, 111, 111);
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Sort";
  std::string order;
  for (int r = 0; r < 4; ++r)
    order += CellText(cells, r, 11) + " ";
  EXPECT_EQ(order, "2 1 4 3 ") << "within each K, L descending";
  // the same block again: L is the second key, descending, and no third key
  int second = -1, third = -1;
  bool secondDescending = false;
  AfxQueueModalAction([&](CWnd* d) {
    second = combo(d, 104)->GetCurSel();
    third = combo(d, 105)->GetCurSel();
    secondDescending = d->IsDlgButtonChecked(109) != 0;
    Press(d, IDCANCEL);
  });
  select(four);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 0);
  EXPECT_TRUE(secondDescending);
  // another block: its first column, ascending, no other key
  int first = -1;
  bool firstDescending = true;
  second = -1;
  AfxQueueModalAction([&](CWnd* d) {
    first = combo(d, 103)->GetCurSel();
    second = combo(d, 104)->GetCurSel();
    firstDescending = d->IsDlgButtonChecked(107) != 0;
    Press(d, IDCANCEL);
  });
  select(WksRange{0, 11, 3, 11});
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(firstDescending);
}

// Data > Number to Text over whole columns K:L converts from the sheet's
// first row, with the digits asked in its dialog (whose digit controls
// follow the fixed-width box as it is toggled); over two ranges it converts
// both and leaves the cell between them; Data > Text to Number over the same
// two ranges makes them numbers again.
TEST_F(WorksheetMenuRoads, NumberToTextConvertsWholeColumnsFromTheFirstRowAndEachOfTwoRanges)
{
  // the options are remembered for the program's run: given back as found
  struct KeepOptions {
    WksNumberToTextOptions kept = RememberedNumberToTextOptions();
    ~KeepOptions() { RememberedNumberToTextOptions() = kept; }
  } keep;
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  auto put = [&](int r, int c, double v) { ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, c, &v, WKS_NUMBER)); };
  put(0, 10, 7);
  put(0, 11, 8);
  put(2, 10, 9);
  put(0, 13, 12);
  put(1, 14, 56);
  put(2, 15, 34);
  SelectOnly(view, WksRange{-1, 10, -1, 11});  // whole columns K:L
  struct Enabled {
    bool label = false, digits = false, zeros = false;
  } off{true, true, true}, on;
  auto read = [](CWnd* d, Enabled* e) {
    e->label = d->GetDlgItem(101)->IsWindowEnabled() != FALSE;
    e->digits = d->GetDlgItem(102)->IsWindowEnabled() != FALSE;
    e->zeros = d->GetDlgItem(103)->IsWindowEnabled() != FALSE;
  };
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CDialog*>(d);
    dlg->CheckDlgButton(100, 0);
    Press(d, 100);
    read(d, &off);
    dlg->CheckDlgButton(100, 1);
    Press(d, 100);
    read(d, &on);
    dlg->SetDlgItemText(102, "2");
    dlg->CheckDlgButton(103, 1);
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19113));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Number to Text";
  EXPECT_FALSE(off.label || off.digits || off.zeros) << "fixed width cleared";
  EXPECT_TRUE(on.label && on.digits && on.zeros) << "fixed width checked again";
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 0, 10), WKS_TEXT);
  EXPECT_EQ(CellText(cells, 0, 10), "07");
  EXPECT_EQ(CellText(cells, 0, 11), "08");
  EXPECT_EQ(CellText(cells, 2, 10), "09");
  // N1 and P3, O2 between them
  g_wks.engine.wksClearSelection(view->GetSafeHwnd());
  const WksRange n1{0, 13, 0, 13}, p3{2, 15, 2, 15};
  g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &n1);
  g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &p3);
  g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), 0, 13);
  std::string digitsOffered;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetDlgItemText(102, text);
    digitsOffered = text.str();
    static_cast<CDialog*>(d)->CheckDlgButton(100, 0);
    Press(d, 100);
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19113));
  AfxPumpMessages();
  EXPECT_EQ(digitsOffered, "2") << "the digits of the last OK";
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 0, 13), WKS_TEXT);
  EXPECT_EQ(CellText(cells, 0, 13), "12");
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 2, 15), WKS_TEXT);
  EXPECT_EQ(CellText(cells, 2, 15), "34") << "no fixed width";
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 1, 14), WKS_NUMBER) << "between the ranges nothing changes";
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19112));
  AfxPumpMessages();
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 0, 13), WKS_NUMBER);
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 2, 15), WKS_NUMBER);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Edit > Insert and Delete take whole columns, whole rows and the whole
// sheet as they are, with no dialog: column B inserted moves B to C, rows 2
// and 3 deleted move row 4 up, the whole sheet inserted (as many columns as
// it has) is refused by the engine without a word and leaves no step; a block answers the dialog: Insert with the button it opens on
// shifts cells right, Delete with "Shift Cells Left" pulls them back, and
// Delete with "Entire Column" takes the block's columns. Edit > Undo takes
// each back.
TEST_F(WorksheetMenuRoads, InsertAndDeleteTakeWholeColumnsRowsAndTheSheetWithoutAsking)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  auto select = [&](const WksRange& r) { SelectOnly(view, r); };
  auto run = [&](UINT id) {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", id));
    AfxPumpMessages();
  };
  auto undo = [&] { run(57643); };
  const std::string a2 = CellText(cells, 1, 0), b2 = CellText(cells, 1, 1), c2 = CellText(cells, 1, 2);
  const std::string a4 = CellText(cells, 3, 0), a5 = CellText(cells, 4, 0);
  ASSERT_FALSE(a2.empty() || b2.empty() || c2.empty());
  bool opened = false;
  auto noDialog = [&] {
    AfxQueueModalAction([&](CWnd* d) {
      opened = true;
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
  };

  noDialog();
  select(WksRange{-1, 1, -1, 1});
  run(19101);
  EXPECT_FALSE(opened) << "whole columns: no dialog";
  AfxClearModalActions();
  EXPECT_EQ(CellText(cells, 1, 1), "");
  EXPECT_EQ(CellText(cells, 1, 2), b2);
  EXPECT_EQ(CellText(cells, 1, 0), a2);
  undo();
  EXPECT_EQ(CellText(cells, 1, 1), b2);

  noDialog();
  select(WksRange{1, -1, 2, -1});
  run(19102);
  EXPECT_FALSE(opened) << "whole rows: no dialog";
  AfxClearModalActions();
  EXPECT_EQ(CellText(cells, 1, 0), a4);
  EXPECT_EQ(CellText(cells, 2, 0), a5);
  undo();
  EXPECT_EQ(CellText(cells, 1, 0), a2);

  // the whole sheet: as many columns as the sheet has, from column 0; the
  // engine will not push the used columns off the sheet, so the command
  // fails quietly and leaves no step
  char before[40] = "", after[40] = "";
  g_wks.engine.wksGetRedoName(cells, before, sizeof before);
  noDialog();
  select(WksRange{-1, -1, -1, -1});
  run(19101);
  EXPECT_FALSE(opened) << "the whole sheet: no dialog";
  AfxClearModalActions();
  EXPECT_EQ(CellText(cells, 0, 0), "PID");
  EXPECT_EQ(CellText(cells, 1, 2), c2);
  g_wks.engine.wksGetRedoName(cells, after, sizeof after);
  EXPECT_STREQ(after, before) << "no step added";
  EXPECT_STREQ(after, "Delete") << "the undone row deletion is still there to redo";

  // the block A2:A2
  auto answer = [&](int button, bool* firstChosen) {
    AfxQueueModalAction([=](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      *firstChosen = dlg->IsDlgButtonChecked(101) == BST_CHECKED;
      if (button)
        dlg->CheckRadioButton(101, 104, button);
      Press(d, IDOK);
    });
  };
  bool first = false;
  answer(0, &first);
  select(WksRange{1, 0, 1, 0});
  run(19101);
  EXPECT_TRUE(first);
  EXPECT_EQ(CellText(cells, 1, 0), "");
  EXPECT_EQ(CellText(cells, 1, 1), a2) << "shifted right";
  EXPECT_EQ(CellText(cells, 1, 2), b2);
  EXPECT_FALSE(CellText(cells, 2, 0).empty()) << "the row below stays";
  first = false;
  answer(101, &first);
  select(WksRange{1, 0, 1, 0});
  run(19102);
  EXPECT_TRUE(first);
  EXPECT_EQ(CellText(cells, 1, 0), a2) << "shifted left again";
  EXPECT_EQ(CellText(cells, 1, 1), b2);
  answer(104, &first);
  select(WksRange{1, 0, 1, 0});
  run(19102);
  EXPECT_EQ(CellText(cells, 1, 0), b2) << "column A taken";
  EXPECT_EQ(CellText(cells, 0, 0), "Name");
  undo();
  EXPECT_EQ(CellText(cells, 1, 0), a2);
  EXPECT_EQ(CellText(cells, 0, 0), "PID");
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Data > Transform with A5:C100 selected on a sheet used to row 50 starts
// on rows 5 to 50; choosing row variables shows the same span as columns E
// to AX, and column variables again as rows. A run in which rows fail shows
// the "Transform Errors" window, whose Copy puts the log on the clipboard
// once and then is disabled; a run without a failed row shows no window.
TEST_F(WorksheetMenuRoads, TransformStartsOnTheSelectedRowsUsedAndLogsOnlyFailedRows)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  SelectOnly(view, WksRange{4, 0, 99, 2});
  auto mode = [](CWnd* d, int m) {
    static_cast<CComboBox*>(d->GetDlgItem(303))->SetCurSel(m);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
  };
  std::string rows[2], columns[2], again[2];
  AfxQueueModalAction([&](CWnd* d) {
    mode(d, 0);  // the mode is the one last used in this run
    rows[0] = TextOf(d->GetDlgItem(101));
    rows[1] = TextOf(d->GetDlgItem(102));
    mode(d, 1);
    columns[0] = TextOf(d->GetDlgItem(101));
    columns[1] = TextOf(d->GetDlgItem(102));
    mode(d, 0);
    again[0] = TextOf(d->GetDlgItem(101));
    again[1] = TextOf(d->GetDlgItem(102));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  EXPECT_EQ(rows[0], "5");
  EXPECT_EQ(rows[1], "50");
  EXPECT_EQ(columns[0], "E");
  EXPECT_EQ(columns[1], "AX");
  EXPECT_EQ(again[0], "5");
  EXPECT_EQ(again[1], "50");

  // a zero divisor on every row of the span
  auto run = [&](const char* equation, const char* first, const char* last) {
    AfxQueueModalAction([=](CWnd* d) {
      mode(d, 0);
      d->SetDlgItemText(100, equation);
      d->SetDlgItemText(101, first);
      d->SetDlgItemText(102, last);
      static_cast<CDialog*>(d)->OnOK();
    });
  };
  std::string log, pasted;
  bool copyBefore = false, copyAfter = true;
  run("H = C / (C - C)", "2", "3");
  AfxQueueModalAction([&](CWnd* d) {
    log = TextOf(d->GetDlgItem(101));
    copyBefore = d->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    Press(d, 100);
    copyAfter = d->GetDlgItem(100)->IsWindowEnabled() != FALSE;
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Transform Errors window";
  AfxClearModalActions();
  EXPECT_NE(log.find("Row 2:"), std::string::npos) << log;
  EXPECT_NE(log.find("Row 3:"), std::string::npos) << log;
  EXPECT_TRUE(copyBefore);
  EXPECT_FALSE(copyAfter) << "Copy works once";
  ASSERT_TRUE(OpenClipboard(nullptr));
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    pasted = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  pasted.erase(std::remove(pasted.begin(), pasted.end(), '\r'), pasted.end());
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  EXPECT_EQ(pasted, log) << "line ends apart";
  EXPECT_EQ(CellText(cells, 1, 7), "#DIV/0!");

  // every row computes: no window
  bool logShown = false;
  run("H = C * 2", "2", "3");
  AfxQueueModalAction([&](CWnd* d) {
    logShown = true;
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_FALSE(logShown);
  EXPECT_EQ(CellText(cells, 1, 7), std::to_string(2 * std::stoi(CellText(cells, 1, 2))));
}

// Edit > Copy of A1:C3, then Edit > Paste: into a selection two columns
// wide it fills only those two columns; with no selection the whole block
// lands at the active cell and is selected; text alone on the clipboard, as
// another program leaves it, is pasted cell by cell.
TEST_F(WorksheetMenuRoads, PasteFitsTheSelectionOrTakesTheActiveCellAndReadsPlainText)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow(), v = view->GetSafeHwnd();
  auto run = [&](UINT id) {
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", id));
    AfxPumpMessages();
  };
  SelectOnly(view, WksRange{0, 0, 2, 2});
  run(57634);  // Copy
  SelectOnly(view, WksRange{0, 10, 2, 11});  // K1:L3
  run(57637);  // Paste
  EXPECT_EQ(CellText(cells, 0, 10), CellText(cells, 0, 0));
  EXPECT_EQ(CellText(cells, 2, 11), CellText(cells, 2, 1));
  EXPECT_EQ(CellText(cells, 0, 12), "") << "the third column is not pasted";
  EXPECT_EQ(CellText(cells, 2, 12), "");

  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksSetActiveCell(v, 9, 14);  // O10
  run(57637);
  EXPECT_EQ(CellText(cells, 9, 14), CellText(cells, 0, 0));
  EXPECT_EQ(CellText(cells, 11, 16), CellText(cells, 2, 2)) << "the whole block at the active cell";
  WksRange selected{};
  ASSERT_EQ(g_wks.engine.wksGetSelectionCount(v), 1);
  ASSERT_TRUE(g_wks.engine.wksGetSelection(v, 0, &selected.firstRow, &selected.firstCol, &selected.lastRow,
                                           &selected.lastCol));
  EXPECT_EQ(selected.firstRow, 9);
  EXPECT_EQ(selected.firstCol, 14);
  EXPECT_EQ(selected.lastRow, 11);
  EXPECT_EQ(selected.lastCol, 16);

  const char kText[] = "7\t8\r\n9\tten\r\n";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof kText);
  std::memcpy(GlobalLock(block), kText, sizeof kText);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksSetActiveCell(v, 19, 0);  // A20
  run(57637);
  EXPECT_EQ(g_wks.engine.wksGetCellType(cells, 19, 0), WKS_NUMBER);
  EXPECT_EQ(CellText(cells, 19, 0), "7");
  EXPECT_EQ(CellText(cells, 19, 1), "8");
  EXPECT_EQ(CellText(cells, 20, 0), "9");
  EXPECT_EQ(CellText(cells, 20, 1), "ten");
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

// Edit > Clear of the whole column B together with the block B2:C3: the
// selection is taken as column B and C2:C3, so all of B and those two
// cells of C are cleared, C1 and C4 and column A stay.
TEST_F(WorksheetMenuRoads, ClearOfAColumnAndAnOverlappingBlockClearsTheirUnion)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow(), v = view->GetSafeHwnd();
  const std::string a2 = CellText(cells, 1, 0), c1 = CellText(cells, 0, 2), c4 = CellText(cells, 3, 2);
  ASSERT_FALSE(c4.empty());
  g_wks.engine.wksClearSelection(v);
  const WksRange column{-1, 1, -1, 1}, block{1, 1, 2, 2};
  g_wks.engine.wksAddSelection(v, &column);
  g_wks.engine.wksAddSelection(v, &block);
  g_wks.engine.wksSetActiveCell(v, 1, 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19103));
  AfxPumpMessages();
  for (int r = 0; r < 50; ++r)
    EXPECT_EQ(CellText(cells, r, 1), "") << "B" << r + 1;
  EXPECT_EQ(CellText(cells, 1, 2), "");
  EXPECT_EQ(CellText(cells, 2, 2), "");
  EXPECT_EQ(CellText(cells, 0, 2), c1);
  EXPECT_EQ(CellText(cells, 3, 2), c4);
  EXPECT_EQ(CellText(cells, 1, 0), a2);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

}  // namespace

namespace {

// With nothing selected the commands take the active cell: Copy copies C4
// alone (pasted at O20 it fills that cell only) and Clear empties C4 alone;
// a whole column copied is its cells down to the sheet's last used row
// (pasted at Q1, the block pasted and selected is Q1 to that row).
TEST_F(WorksheetMenuRoads, WithNothingSelectedTheActiveCellIsTheRangeAndAWholeColumnEndsAtTheUsedRows)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow(), v = view->GetSafeHwnd();
  auto nothingSelectedAt = [&](int row, int col) {
    g_wks.engine.wksClearSelection(v);
    g_wks.engine.wksSetActiveCell(v, row, col);
    ASSERT_EQ(g_wks.engine.wksGetSelectionCount(v), 0);
  };
  int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  ASSERT_TRUE(g_wks.engine.wksGetUsedRange(cells, &r0, &c0, &r1, &c1));
  ASSERT_GT(r1, 20);
  ASSERT_LT(c1, 14) << "columns O and Q are free";
  const std::string c3 = CellText(cells, 2, 2), c4 = CellText(cells, 3, 2), c5 = CellText(cells, 4, 2),
                    b4 = CellText(cells, 3, 1), d4 = CellText(cells, 3, 3);
  ASSERT_FALSE(c4.empty());

  nothingSelectedAt(3, 2);
  RunEdit(57634);  // Copy
  nothingSelectedAt(19, 14);
  RunEdit(57637);  // Paste
  EXPECT_EQ(CellText(cells, 19, 14), c4);
  EXPECT_EQ(CellText(cells, 20, 14), "") << "one cell only";
  EXPECT_EQ(CellText(cells, 19, 15), "");

  nothingSelectedAt(3, 2);
  RunEdit(19103);  // Clear
  EXPECT_EQ(CellText(cells, 3, 2), "");
  EXPECT_EQ(CellText(cells, 2, 2), c3);
  EXPECT_EQ(CellText(cells, 4, 2), c5);
  EXPECT_EQ(CellText(cells, 3, 1), b4);
  EXPECT_EQ(CellText(cells, 3, 3), d4);
  RunEdit(57643);  // Undo
  ASSERT_EQ(CellText(cells, 3, 2), c4);

  SelectOnly(view, WksRange{-1, 2, -1, 2});  // column C
  RunEdit(57634);
  nothingSelectedAt(0, 16);
  RunEdit(57637);
  EXPECT_EQ(CellText(cells, 0, 16), CellText(cells, 0, 2));
  EXPECT_EQ(CellText(cells, r1, 16), CellText(cells, r1, 2));
  EXPECT_EQ(CellText(cells, r1 + 1, 16), "");
  // the pasted block, selected: rows 0 to the last used row of column Q
  WksRange pasted{};
  ASSERT_EQ(g_wks.engine.wksGetSelectionCount(v), 1);
  ASSERT_TRUE(g_wks.engine.wksGetSelection(v, 0, &pasted.firstRow, &pasted.firstCol, &pasted.lastRow,
                                           &pasted.lastCol));
  EXPECT_EQ(pasted.firstRow, 0);
  EXPECT_EQ(pasted.firstCol, 16);
  EXPECT_EQ(pasted.lastRow, r1) << "the copy ends at the last used row";
  EXPECT_EQ(pasted.lastCol, 16);
  ForgetChanges();
}

}  // namespace

namespace {

// The Insert and Delete dialogs' other two choices on a block, from the
// Edit menu: Insert "Shift Cells Down" on B2:C3 moves B2:C3 two rows down
// and leaves columns A and D; Delete "Entire Row" on B2 takes row 2 whole;
// each dialog opens on its first button again whatever was chosen last.
TEST_F(WorksheetMenuRoads, InsertShiftsDownAndDeleteTakesEntireRowsFromABlock)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  bool firstChosen = false;
  auto answer = [&](int button) {
    AfxQueueModalAction([&firstChosen, button](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      firstChosen = dlg->IsDlgButtonChecked(101) == BST_CHECKED;
      dlg->CheckRadioButton(101, 104, button);
      Press(d, IDOK);
    });
  };
  const std::string a2 = CellText(cells, 1, 0), b2 = CellText(cells, 1, 1), c3 = CellText(cells, 2, 2),
                    d2 = CellText(cells, 1, 3), a3 = CellText(cells, 2, 0);
  ASSERT_FALSE(b2.empty());
  ASSERT_FALSE(c3.empty());

  SelectOnly(view, WksRange{1, 1, 2, 2});
  answer(102);  // Shift Cells Down
  RunEdit(19101);
  EXPECT_TRUE(firstChosen);
  EXPECT_EQ(CellText(cells, 1, 1), "");
  EXPECT_EQ(CellText(cells, 2, 2), "");
  EXPECT_EQ(CellText(cells, 3, 1), b2) << "two rows down";
  EXPECT_EQ(CellText(cells, 4, 2), c3);
  EXPECT_EQ(CellText(cells, 1, 0), a2) << "column A stays";
  EXPECT_EQ(CellText(cells, 1, 3), d2) << "column D stays";
  RunEdit(57643);
  ASSERT_EQ(CellText(cells, 1, 1), b2);

  SelectOnly(view, WksRange{1, 1, 1, 1});
  answer(103);  // Entire Row
  RunEdit(19102);
  EXPECT_TRUE(firstChosen) << "the first button again";
  EXPECT_EQ(CellText(cells, 1, 0), a3) << "row 2 taken whole";
  RunEdit(57643);
  ASSERT_EQ(CellText(cells, 1, 0), a2);

  SelectOnly(view, WksRange{1, 1, 1, 1});
  answer(101);
  RunEdit(19101);
  EXPECT_TRUE(firstChosen) << "after Entire Row, Insert opens on its first button";
  RunEdit(57643);
  EXPECT_EQ(CellText(cells, 1, 1), b2);
  ForgetChanges();
}

}  // namespace

namespace {

// Format > Column Width over two columns of different widths shows an
// empty box (no common width); once both are 20 characters wide it shows
// "20.00", and Row Height over rows set to 30 points shows "30.00". A
// column beyond the used ones counts with the default width: with a used
// column of the default width it shows that width, with a used column of
// another width none.
TEST_F(WorksheetMenuRoads, ColumnWidthAndRowHeightShowTheCommonSizeOrNothing)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  ASSERT_TRUE(g_wks.engine.wksGetUsedRange(cells, &r0, &c0, &r1, &c1));
  auto shownBy = [&](UINT command, const WksRange& block, const char* typed) {
    SelectOnly(view, block);
    // the active cell joins the region: it is put inside the block
    g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), block.firstRow, block.firstCol);
    std::string shown;
    AfxQueueModalAction([&shown, typed](CWnd* d) {
      shown = TextOf(d->GetDlgItem(101));
      if (typed) {
        d->SetDlgItemText(101, typed);
        static_cast<CDialog*>(d)->OnOK();
      } else {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
      }
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Format", command));
    AfxPumpMessages();
    AfxClearModalActions();
    return shown;
  };
  ASSERT_TRUE(g_wks.engine.wksSetColumnWidth(cells, 2, CharactersToTwips(30)));
  ASSERT_TRUE(g_wks.engine.wksSetRowHeight(cells, 2, 400));
  EXPECT_EQ(shownBy(19105, WksRange{0, 1, 0, 2}, "20"), "") << "B and C differ";
  EXPECT_EQ(shownBy(19105, WksRange{0, 1, 0, 2}, nullptr), "20.00");
  EXPECT_EQ(shownBy(19104, WksRange{1, 0, 2, 0}, "30"), "");
  EXPECT_EQ(shownBy(19104, WksRange{1, 0, 2, 0}, nullptr), "30.00");
  // the last used column with the one beyond it
  const int defaultWidth = g_wks.engine.wksGetDefaultColumnWidth(cells);
  ASSERT_TRUE(g_wks.engine.wksSetColumnWidth(cells, c1, defaultWidth));
  const std::string atDefault = shownBy(19105, WksRange{0, c1, 0, c1 + 1}, nullptr);
  EXPECT_FALSE(atDefault.empty()) << "the column beyond has the default width too";
  ASSERT_TRUE(g_wks.engine.wksSetColumnWidth(cells, c1, CharactersToTwips(30)));
  EXPECT_EQ(shownBy(19105, WksRange{0, c1, 0, c1 + 1}, nullptr), "");
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ForgetChanges();
}

}  // namespace

namespace {

// What travels with Copy and Paste of the Edit menu: a cell with a format
// of its own keeps it (C2 Fixed with 2 digits, pasted at O2, shows its
// digits there); a whole column copied into a whole column brings its
// cells with the format they showed.
TEST_F(WorksheetMenuRoads, CopyAndPasteCarryTheCellsAndTheColumnsFormats)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow(), v = view->GetSafeHwnd();
  WksFormat fixed{};
  fixed.numericType = 1;
  fixed.digits = 2;
  fixed.backColor = -1;
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(cells, 1, 2, &fixed));
  const std::string shown = CellText(cells, 1, 2);
  ASSERT_NE(shown.find('.'), std::string::npos) << shown;
  SelectOnly(view, WksRange{1, 2, 1, 2});
  RunEdit(57634);  // Copy
  g_wks.engine.wksClearSelection(v);
  g_wks.engine.wksSetActiveCell(v, 1, 14);
  RunEdit(57637);  // Paste
  EXPECT_EQ(CellText(cells, 1, 14), shown) << "the digits came along";
  WksFormat pasted{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, 1, 14, &pasted));
  EXPECT_EQ(pasted.numericType, 1);
  EXPECT_EQ(pasted.digits, 2);

  // column B centred by its column format, copied as a whole column into
  // column Q: the copy is made concrete (rows 0 to the last used one), so
  // its cells arrive each with the format they showed, centred
  WksFormat centred{};
  centred.alignment = 2;
  centred.backColor = -1;
  ASSERT_TRUE(g_wks.engine.wksSetColumnFormat(cells, 1, &centred));
  SelectOnly(view, WksRange{-1, 1, -1, 1});
  RunEdit(57634);
  SelectOnly(view, WksRange{-1, 16, -1, 16});
  RunEdit(57637);
  for (int r : {0, 1, 5}) {
    EXPECT_EQ(CellText(cells, r, 16), CellText(cells, r, 1)) << r;
    WksFormat got{};
    ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, r, 16, &got));
    EXPECT_EQ(got.alignment, 2) << r;
  }
  ForgetChanges();
}

}  // namespace

namespace {

// Data > Transform with nothing selected: the span is the remembered one,
// rows 1 to 30 at first; row variables show it as columns A to AD. The
// function list is sorted, its first entry shown with its description when
// the area opens; Insert puts a blank and the entry into the equation where
// the caret was, and selects the entry's argument placeholder.
TEST_F(WorksheetMenuRoads, TransformWithoutASelectionStartsOnRowsOneToThirtyAndInsertsAFunctionWithItsPlaceholderSelected)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  g_wks.engine.wksClearSelection(view->GetSafeHwnd());
  std::string first, last, columnsFirst, columnsLast, shownName, equation, selected;
  std::vector<std::string> entries;
  int chosen = -1;
  AfxQueueModalAction([&](CWnd* d) {
    first = TextOf(d->GetDlgItem(101));
    last = TextOf(d->GetDlgItem(102));
    auto* modes = static_cast<CComboBox*>(d->GetDlgItem(303));
    ASSERT_NE(modes, nullptr);
    modes->SetCurSel(1);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
    columnsFirst = TextOf(d->GetDlgItem(101));
    columnsLast = TextOf(d->GetDlgItem(102));
    modes->SetCurSel(0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
    Press(d, 103);  // Functions >>
    auto* functions = static_cast<CListBox*>(d->GetDlgItem(200));
    ASSERT_NE(functions, nullptr);
    for (int i = 0; i < functions->GetCount(); ++i) {
      CString text;
      functions->GetText(i, text);
      entries.emplace_back(text.c_str());
    }
    chosen = functions->GetCurSel();
    shownName = TextOf(d->GetDlgItem(201));
    d->SetDlgItemText(100, "G =");
    Press(d, 301);  // Insert
    auto* box = static_cast<CComboBox*>(d->GetDlgItem(100));
    equation = TextOf(box);
    const DWORD sel = box->GetEditSel();
    selected = equation.substr(LOWORD(sel), HIWORD(sel) - LOWORD(sel));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(first, "1");
  EXPECT_EQ(last, "30");
  EXPECT_EQ(columnsFirst, "A");
  EXPECT_EQ(columnsLast, "AD");
  ASSERT_GT(entries.size(), 6u);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << entries.front();
  EXPECT_EQ(chosen, 0) << "the first entry chosen";
  EXPECT_EQ(shownName, entries.front());
  EXPECT_EQ(equation, "G = " + entries.front());
  const size_t open = entries.front().rfind('('), close = entries.front().rfind(')');
  ASSERT_NE(open, std::string::npos);
  EXPECT_EQ(selected, entries.front().substr(open + 1, close - open - 1)) << equation;
}

}  // namespace

namespace {

// The layout map.ini's "TransformDialog" names: 1 the simple dialog and 2
// the full one, each with a separate "Functions" dialog behind
// "&Functions..." (no list of its own); its Insert puts the chosen entry
// into the equation, after a blank in the simple dialog and without one in
// the full dialog, cut to 28 or 19 characters.
TEST_F(WorksheetMenuRoads, TheTransformDialogNamedInMapIniTakesItsFunctionsFromTheirOwnDialog)
{
  const struct {
    int variant;
    const char* separator;
    size_t cut;
  } kCases[] = {{1, " ", 28}, {2, "", 19}};
  ASSERT_FALSE(g_wks.iniFile.empty());
  const std::string kept = Bytes(g_wks.iniFile);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.variant);
    lxtest::WriteFile(g_wks.iniFile, kept + "\n[Worksheet]\nTransformDialog=" + std::to_string(c.variant) + "\n");
    ResetWksTransformDialogVariant();  // as the library's next start does
    std::string button, caption, entry, equation;
    bool ownList = true;
    AfxQueueModalAction([&](CWnd* d) {
      button = TextOf(d->GetDlgItem(103));
      ownList = d->GetDlgItem(200) && d->GetDlgItem(200)->IsWindowVisible();
      d->SetDlgItemText(100, "G =");
      AfxQueueModalAction([&](CWnd* f) {
        caption = TextOf(f);
        auto* list = static_cast<CListBox*>(f->GetDlgItem(200));
        ASSERT_NE(list, nullptr);
        CString text;
        list->GetText(list->GetCurSel(), text);
        entry = text.c_str();
        Press(f, IDOK);  // Insert
      });
      Press(d, 103);
      equation = TextOf(d->GetDlgItem(100));
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
    AfxPumpMessages();
    AfxClearModalActions();
    EXPECT_EQ(button, "&Functions...");
    EXPECT_FALSE(ownList);
    EXPECT_EQ(caption, "Functions");
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(equation, "G =" + std::string(c.separator) + entry.substr(0, c.cut));
  }
  lxtest::WriteFile(g_wks.iniFile, kept);
  ResetWksTransformDialogVariant();
}

}  // namespace

namespace {

std::vector<std::string> g_codeMenu;
UINT g_codeChoice = 0;
UINT ChooseCode(CMenu* menu)
{
  g_codeMenu.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    g_codeMenu.emplace_back(text.c_str());
  }
  return g_codeChoice;
}

// File > Page Setup, Options page: the small button beside the header
// opens the codes menu and "&Page Number" puts "<P>" at the header's
// caret; the footer's button with "Total Page &Count" puts "<C>" at its
// caret; OK keeps both templates in the worksheet.
TEST_F(WorksheetMenuRoads, PageSetupsCodeButtonsPutTheChosenCodeAtTheCaret)
{
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChooseCode);
  std::vector<std::string> menu;
  std::string header, footer;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    ps->SetActivePage(2);
    CWnd* page = ps->GetActivePage();
    auto* head = static_cast<CEdit*>(page->GetDlgItem(108));
    auto* foot = static_cast<CEdit*>(page->GetDlgItem(109));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(foot, nullptr);
    head->SetWindowText("Page  here");
    head->SetSel(5, 5);
    g_codeChoice = 101;
    Press(page, 110);
    menu = g_codeMenu;
    header = TextOf(head);
    foot->SetWindowText("of");
    foot->SetSel(0, 0);
    g_codeChoice = 102;
    Press(page, 111);
    footer = TextOf(foot);
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  AfxClearModalActions();
  AfxSetPopupMenuHook(old);
  EXPECT_EQ(menu, (std::vector<std::string>{"&File Name", "&Page Number", "Total Page &Count", "", "Current &Date",
                                            "Current &Time", "", "Left/Center/Right &Separator"}));
  EXPECT_EQ(header, "Page <P> here");
  EXPECT_EQ(footer, "<C>of");
  EXPECT_STREQ(sheet->GetPrintSettings().header, "Page <P> here");
  EXPECT_STREQ(sheet->GetPrintSettings().footer, "<C>of");
  ForgetChanges();
}

}  // namespace

namespace {

// Header and footer templates typed in Page Setup, then File > Print to a
// PDF file: "Sales<&>" prints Sales alone; in "<x>Alpha<&>Beta<&>Gamma<&>
// Delta" the unknown code prints itself and only the first three sections
// print.
TEST_F(WorksheetMenuRoads, PrintedTemplatesKeepTheirFirstThreeSectionsAndUnknownCodes)
{
  const std::string pdftotext = lxtest::SystemTool("pdftotext");
  if (pdftotext.empty())
    GTEST_SKIP() << "the pages are read with poppler-utils";
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    ps->SetActivePage(2);
    ps->GetActivePage()->SetDlgItemText(108, "Sales<&>");
    ps->GetActivePage()->SetDlgItemText(109, "<x>Alpha<&>Beta<&>Gamma<&>Delta");
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 19111));
  AfxPumpMessages();
  ASSERT_STREQ(sheet->GetPrintSettings().footer, "<x>Alpha<&>Beta<&>Gamma<&>Delta");
  const fs::path out = root / "templates.pdf";
  ASSERT_TRUE(PrintToPdf(out));
  AfxClearModalActions();
  ASSERT_TRUE(fs::exists(out));
  const std::string first = Output(pdftotext + " -f 1 -l 1 '" + out.string() + "' - 2>/dev/null");
  EXPECT_NE(first.find("Sales"), std::string::npos) << first;
  EXPECT_NE(first.find("<x>Alpha"), std::string::npos) << first;
  EXPECT_NE(first.find("Beta"), std::string::npos) << first;
  EXPECT_NE(first.find("Gamma"), std::string::npos) << first;
  EXPECT_EQ(first.find("Delta"), std::string::npos) << "a fourth section is not printed";
  ForgetChanges();
}

}  // namespace

namespace {

// Format > Cell Properties on a cell whose background is none of the
// palette's 46 colours: the Background page shows that colour as a 47th
// cell, chosen; OK leaves the cell's colour as it was.
TEST_F(WorksheetMenuRoads, CellPropertiesShowsABackgroundOutsideThePaletteAsItsLastCell)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  WksFormat own{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, 1, 2, &own));
  own.backColor = static_cast<int32_t>(RGB(1, 2, 3));
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(cells, 1, 2, &own));
  SelectOnly(view, WksRange{1, 2, 1, 2});
  g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), 1, 2);
  int count = -1, chosen = -1;
  COLORREF last = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* ps = static_cast<CPropertySheet*>(d);
    ps->SetActivePage(2);
    CWnd* place = ps->GetActivePage()->GetDlgItem(100);  // the palette sits in its place holder
    ASSERT_NE(place, nullptr);
    auto* palette = dynamic_cast<CVKPalette*>(place->GetDlgItem(101));
    ASSERT_NE(palette, nullptr);
    count = palette->GetCount();
    chosen = palette->GetSelection();
    last = count > 0 ? palette->GetColor(count - 1) : 0;
    Press(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Format", 19107));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(count, 47);
  EXPECT_EQ(chosen, 46);
  EXPECT_EQ(last, RGB(1, 2, 3));
  WksFormat after{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, 1, 2, &after));
  EXPECT_EQ(after.backColor, static_cast<int32_t>(RGB(1, 2, 3)));
  ForgetChanges();
}

}  // namespace

namespace {

// Data > Sort with "Ignore case": b, A, a, B sort to A, a, b, B (equal
// texts keep their row order) and descending to B, b, a, A (that order
// reversed); a cell's own format moves with its value.
TEST_F(WorksheetMenuRoads, SortIgnoringCaseKeepsEqualTextsInRowOrderAndMovesOwnFormats)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  HWND cells = sheet->GetSheetWindow();
  const char* texts[] = {"b", "A", "a", "B"};
  for (int r = 0; r < 4; ++r) {
    ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, 10, texts[r], WKS_TEXT));
    ASSERT_TRUE(g_wks.engine.wksSetCell(cells, r, 11, ("r" + std::to_string(r + 1)).c_str(), WKS_TEXT));
  }
  WksFormat right{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, 1, 11, &right));
  right.alignment = 3;
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(cells, 1, 11, &right));  // r2's mark right-aligned
  auto order = [&] {
    std::string out;
    for (int r = 0; r < 4; ++r)
      out += CellText(cells, r, 11) + " ";
    return out;
  };
  auto sortBy = [&](bool descending) {
    SelectOnly(view, WksRange{0, 10, 3, 11});
    AfxQueueModalAction([descending](CWnd* d) {
      static_cast<CComboBox*>(d->GetDlgItem(103))->SetCurSel(0);
      d->CheckRadioButton(106, 107, descending ? 107 : 106);
      d->CheckDlgButton(112, 1);  // Ignore case
      d->CheckDlgButton(113, 0);  // no labels
      Press(d, IDOK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "no Sort";
    AfxClearModalActions();
  };
  sortBy(false);
  EXPECT_EQ(order(), "r2 r3 r1 r4 ");
  WksFormat moved{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(cells, 0, 11, &moved));
  EXPECT_EQ(moved.alignment, 3) << "r2's own format came with it to the first row";
  sortBy(true);
  EXPECT_EQ(order(), "r4 r1 r3 r2 ");
  ForgetChanges();
}

}  // namespace

namespace {

// Data > Number to Text in a run of the program that has not used it yet
// (whatever an earlier start of the program chose): fixed width on, 5
// digits, leading zeros on.
TEST_F(WorksheetMenuRoads, NumberToTextStartsEachRunOnFiveDigitsWithLeadingZeros)
{
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  SelectOnly(view, WksRange{1, 2, 3, 2});
  bool fixed = false, zeros = false;
  std::string digits;
  AfxQueueModalAction([&](CWnd* d) {
    fixed = d->IsDlgButtonChecked(100) != 0;
    digits = TextOf(d->GetDlgItem(102));
    zeros = d->IsDlgButtonChecked(103) != 0;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19113));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(fixed);
  EXPECT_EQ(digits, "5");
  EXPECT_TRUE(zeros);
}

}  // namespace
