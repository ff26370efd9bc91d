// The worksheet's computing and its file options on a user's road, in the
// program's real windows off screen: a table opened through File > Open,
// Data > Transform with the interval functions and the evaluator's errors
// (the marks written into the cells and the "Transform Errors" log), and
// Save As to a data file through the delimited export options dialog,
// whose choice writes the file and is kept for the next time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_boxes;
int g_boxAnswer = IDOK;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return g_boxAnswer;
}

std::string CellText(HWND sheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(sheet, row, col, buffer, sizeof buffer);
  return buffer;
}

std::string ReadWhole(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WorksheetParts : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    CSplashWnd::HideSplash();
    g_boxes.clear();
    g_boxAnswer = IDOK;
    oldBox = AfxSetMessageBoxHook(&RecordBox);
    // a header row of text, two rows of numbers (a zero in B3) and a row of
    // text only
    table = dir / "numbers.csv";
    std::ofstream(table) << "x,y,z\n1,2,3\n4,0,6\na,b,c\n";
  }
  void TearDown() override
  {
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldBox);
    lxtest::ProgramFixture::TearDown();
  }

  // File > Open with the file chosen in its dialog: the worksheet's sheet
  // window (null: none opened).
  HWND OpenThroughFileOpen(const fs::path& path)
  {
    const size_t before = windows.worksheets->Documents().size();
    AfxQueueModalAction([path](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      if (!f) {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
        return;
      }
      f->SetFileNameText(path.c_str());
      f->Accept();
    });
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    std::vector<CDocument*> sheets = windows.worksheets->Documents();
    if (sheets.size() <= before)
      return nullptr;
    sheetDoc = sheets.back();
    auto* w = dynamic_cast<CWksDoc*>(sheetDoc);
    return w ? w->GetSheetWindow() : nullptr;
  }

  // Data > Transform from the worksheet window's menu: the equation typed,
  // the mode chosen in its list, the span typed, OK; the error log of the
  // run when its window comes (empty when none does).
  // With `refused` the dialog is expected to stay (its OK refused, the
  // reason reported) and is cancelled then.
  std::string TransformFromTheMenu(const char* equation, int mode, const char* first, const char* last,
                                   bool* ran, bool refused = false)
  {
    std::string log;
    *ran = false;
    AfxQueueModalAction([=](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      if (auto* modes = static_cast<CComboBox*>(dlg->GetDlgItem(303))) {
        modes->SetCurSel(mode);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
      }
      dlg->SetDlgItemText(100, equation);
      dlg->SetDlgItemText(101, first);
      dlg->SetDlgItemText(102, last);
      dlg->OnOK();
      if (refused && dlg->GetSafeHwnd())
        dlg->EndDialog(IDCANCEL);
    });
    if (!refused) {
      AfxQueueModalAction([&log, ran](CWnd* d) {
        CString text;
        d->GetDlgItemText(101, text);
        // the log's lines as the edit field holds them (its line ends
        // are the window system's)
        for (const char* c = text.c_str(); *c; ++c)
          if (*c != '\r')
            log += *c;
        *ran = true;
        static_cast<CDialog*>(d)->EndDialog(IDOK);
      });
    }
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
    AfxPumpMessages();
    if (!refused && AfxPendingModalActions() == 1)
      *ran = true;  // the run had nothing to log
    AfxClearModalActions();
    return log;
  }

  // File > Save As with the worksheet window active: the name typed in the
  // save dialog, then the export options dialog answered by `answer`
  // (its caption kept).
  void SaveAsThroughTheMenu(const fs::path& path, std::function<void(CDialog*)> answer, std::string* caption)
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
    AfxQueueModalAction([answer, caption](CWnd* d) {
      CString text;
      d->GetWindowText(text);
      *caption = text.c_str();
      answer(static_cast<CDialog*>(d));
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }

  // The window of the worksheet opened last, and a block selected in it.
  CView* SheetView() const
  {
    POSITION pos = sheetDoc ? sheetDoc->GetFirstViewPosition() : nullptr;
    return pos ? sheetDoc->GetNextView(pos) : nullptr;
  }
  static void Select(CView* view, const WksRange& block)
  {
    g_wks.engine.wksClearSelection(view->GetSafeHwnd());
    g_wks.engine.wksAddSelection(view->GetSafeHwnd(), &block);
  }

  AfxMessageBoxHook oldBox = nullptr;
  fs::path table;
  CDocument* sheetDoc = nullptr;
};

// The interval functions over the columns of each row: a row with numbers
// gets their sum whichever way the interval is written; a row with only
// text gets the error mark, and the log names its row with the reason.
TEST_F(WorksheetParts, TransformSumsAnIntervalAndLogsTheRowsWithoutNumbers)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  const struct {
    const char* equation;
    const char* values[4];
  } kCases[] = {
      {"D = sum(A..C)", {"#ERROR", "6", "10", "#ERROR"}},
      {"D = sum(C..A)", {"#ERROR", "6", "10", "#ERROR"}},
      {"E = rowmax(A..C) - rowmin(A..C)", {"#ERROR", "2", "6", "#ERROR"}},
      {"F = avg(A..B)", {"#ERROR", "1.5", "2", "#ERROR"}},
      {"G = std(A..A)", {"#ERROR", "0", "0", "#ERROR"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.equation);
    bool ran = false;
    const std::string log = TransformFromTheMenu(c.equation, 0, "1", "4", &ran);
    ASSERT_TRUE(ran);
    const int col = c.equation[0] - 'A';
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(CellText(sheet, r, col), c.values[r]) << "row " << r + 1;
    EXPECT_EQ(log,
              "Row 1:\tThere is no valid data in the range\n"
              "Row 4:\tThere is no valid data in the range\n");
  }
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_TRUE(sheetDoc->IsModified());
}

// Row variables: the rows of each column; a zero divisor writes the
// division mark in its column only, and the log holds one line for it,
// named by the column's letters. row() is the column's number there.
TEST_F(WorksheetParts, TransformOverRowsMarksADivisionByZeroInItsColumn)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  bool ran = false;
  std::string log = TransformFromTheMenu("_5 = _2 / _3", 1, "A", "C", &ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(CellText(sheet, 4, 0), "0.25");
  EXPECT_EQ(CellText(sheet, 4, 1), "#DIV/0!");
  EXPECT_EQ(CellText(sheet, 4, 2), "0.5");
  ASSERT_EQ(log.rfind("Column B:\t", 0), 0u) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;

  log = TransformFromTheMenu("_6 = row()", 1, "A", "C", &ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(log, "");
  EXPECT_EQ(CellText(sheet, 5, 0), "1");
  EXPECT_EQ(CellText(sheet, 5, 2), "3");
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Cell variables: the equation is computed once, for its destination cell
// alone; row() is the destination's row number; a division by zero marks
// the cell and logs one line named by its row; a reference without a row
// number is refused as an invalid cell.
TEST_F(WorksheetParts, TransformOverCellsWritesTheDestinationCellOnce)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  bool ran = false;
  std::string log = TransformFromTheMenu("D3 = A2 * 10 + C3", 2, "1", "4", &ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(log, "");
  EXPECT_EQ(CellText(sheet, 2, 3), "16");
  for (int r : {0, 1, 3})
    EXPECT_EQ(CellText(sheet, r, 3), "") << "row " << r + 1 << " is not the destination";
  log = TransformFromTheMenu("E2 = row()", 2, "1", "4", &ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(CellText(sheet, 1, 4), "2");
  EXPECT_EQ(CellText(sheet, 2, 4), "");
  log = TransformFromTheMenu("F2 = A2 / B3", 2, "1", "4", &ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(CellText(sheet, 1, 5), "#DIV/0!");
  EXPECT_EQ(log.rfind("Row 2:\t", 0), 0u) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
  ResetLastWksReport();
  TransformFromTheMenu("G = A1", 2, "1", "4", &ran, true);
  EXPECT_FALSE(ran);
  EXPECT_EQ(std::string(LastWksReportText()), "Invalid transform equation -- Invalid cell 'G'");
  EXPECT_EQ(CellText(sheet, 0, 6), "");
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// An equation the language cannot read is refused in the dialog with the
// reason, and the sheet is left as it was.
TEST_F(WorksheetParts, TransformRefusesAnEquationItCannotReadWithTheReason)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  // 41 distinct columns: one more than an equation may name
  std::string many = "D = A";
  for (int c = 1; c <= 40; ++c) {
    char letters[8];
    std::snprintf(letters, sizeof letters, "%c%c", 'A' + c / 26, 'A' + c % 26);
    many += std::string(" + ") + letters;
  }
  const struct {
    std::string equation;
    int mode;
    const char* reason;
  } kCases[] = {
      {"D = sum(A, C)", 0, "Missing '..' in 'sum' function"},
      {"D = sum(A..C", 0, "Missing ')' after sum"},
      {"D = row(", 0, "Missing ')' after row"},
      {"_5 = avg(_1..x)", 1, "Invalid row 'x'"},
      {"= 1 + 2", 0, "Missing destination column name"},
      {many, 0, "Too many columns in the expression"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.equation);
    bool ran = false;
    ResetLastWksReport();
    TransformFromTheMenu(c.equation.c_str(), c.mode, c.mode ? "A" : "1", c.mode ? "C" : "4", &ran, true);
    EXPECT_FALSE(ran);
    EXPECT_EQ(LastWksReportId(), 19050);
    EXPECT_EQ(std::string(LastWksReportText()), std::string("Invalid transform equation -- ") + c.reason);
  }
  for (int r = 0; r < 6; ++r)
    for (int col = 3; col < 5; ++col)
      EXPECT_EQ(CellText(sheet, r, col), "") << r << "," << col;
  EXPECT_FALSE(sheetDoc->IsModified());
}

// Data > Transform with empty cells: "C = A + B" leaves C empty where A is
// empty, and with "Treat empty cells as 0.0" writes B there; "D = D * 2"
// keeps D's empty cells empty; a name without parentheses such as pi is a
// column; in "= A + B" A, the first column named, is the destination, which
// leaves the evaluator no A to read: refused with its reason. The equation run twice
// stands once in the equation's list, and a newer one comes before it.
TEST_F(WorksheetParts, TransformTreatsEmptyCellsAsAskedAndKeepsEachEquationOnce)
{
  const fs::path gaps = dir / "gaps.csv";
  std::ofstream(gaps) << "a,b,c,d\n1,10,,5\n2,20\n,30\n";
  HWND sheet = OpenThroughFileOpen(gaps);
  ASSERT_NE(sheet, nullptr);
  // the equation typed over rows 2..4, the empty-cells box as given; a log
  // window, when one comes, is closed. The reason of a refusal (the dialog
  // then cancelled), empty when the equation ran.
  auto run = [&](const char* equation, bool emptyAsZero, std::vector<std::string>* history = nullptr) {
    std::string refused;
    AfxQueueModalAction([=, &refused](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      if (auto* modes = static_cast<CComboBox*>(dlg->GetDlgItem(303))) {
        modes->SetCurSel(0);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(303, CBN_SELCHANGE), 0);
      }
      if (history) {
        auto* list = static_cast<CComboBox*>(dlg->GetDlgItem(100));
        for (int i = 0; list && i < list->GetCount(); ++i) {
          CString text;
          list->GetLBText(i, text);
          history->push_back(text.str());
        }
      }
      dlg->SetDlgItemText(100, equation);
      dlg->SetDlgItemText(101, "2");
      dlg->SetDlgItemText(102, "4");
      dlg->CheckDlgButton(300, emptyAsZero ? 1 : 0);
      ResetLastWksReport();
      dlg->OnOK();
      if (LastWksReportId() != 0) {
        refused = std::to_string(LastWksReportId()) + " " + LastWksReportText();
        dlg->EndDialog(IDCANCEL);
      }
    });
    AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDOK); });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19110));
    AfxPumpMessages();
    AfxClearModalActions();
    return refused;
  };
  EXPECT_EQ(run("C = A + B", false), "");
  EXPECT_EQ(CellText(sheet, 1, 2), "11");
  EXPECT_EQ(CellText(sheet, 2, 2), "22");
  EXPECT_EQ(CellText(sheet, 3, 2), "") << "A4 is empty";
  EXPECT_EQ(run("C = A + B", true), "");
  EXPECT_EQ(CellText(sheet, 3, 2), "30") << "A4 taken as 0";
  EXPECT_EQ(run("D = D * 2", false), "");
  EXPECT_EQ(CellText(sheet, 1, 3), "10");
  EXPECT_EQ(CellText(sheet, 2, 3), "");
  EXPECT_EQ(CellText(sheet, 3, 3), "");
  EXPECT_EQ(run("E = pi + 1", true), "");
  EXPECT_EQ(CellText(sheet, 1, 4), "1") << "PI is an empty column";
  // A, the first reference, is the destination: the evaluator gets the text
  // "_dest = A + B" with the names _dest, B and _roc, so it has no A to read
  const std::string reason = run("= A + B", false);
  EXPECT_EQ(reason.rfind("19050 Invalid transform equation -- ", 0), 0u) << reason;
  EXPECT_NE(reason.find("\"A\""), std::string::npos) << reason;
  EXPECT_EQ(CellText(sheet, 1, 0), "1") << "A stays";
  EXPECT_EQ(CellText(sheet, 1, 1), "10") << "B stays";
  std::vector<std::string> history;
  EXPECT_EQ(run("F = A / B", false), "");
  EXPECT_EQ(run("F = A / B", false), "");
  EXPECT_EQ(run("G = B - A", false), "");
  EXPECT_EQ(run("F = A / B", false, &history), "");
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history[0], "G = B - A") << "the newest first";
  EXPECT_EQ(std::count(history.begin(), history.end(), std::string("F = A / B")), 1) << "run twice, kept once";
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Save As a data file: the delimited export options dialog comes with its
// title; semicolons and no qualifier write the file so and are kept, and
// the next Save As shows them. Cancelled, nothing is written and the kept
// options stay.
TEST_F(WorksheetParts, SaveAsADataFileAsksItsDelimiterAndKeepsIt)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  const fs::path out = dir / "numbers.dat";
  std::string caption;
  SaveAsThroughTheMenu(out,
                       [](CDialog* d) {
                         EXPECT_EQ(d->IsDlgButtonChecked(101), 1u) << "comma is the default";
                         auto* list = static_cast<CComboBox*>(d->GetDlgItem(104));
                         ASSERT_NE(list, nullptr);
                         ASSERT_EQ(list->GetCount(), 3);
                         EXPECT_EQ(list->GetCurSel(), 0);
                         CString none;
                         list->GetLBText(2, none);
                         EXPECT_STREQ(none.c_str(), "(none)");
                         d->CheckRadioButton(100, 103, 102);
                         list->SetCurSel(2);
                         d->OnOK();
                       },
                       &caption);
  EXPECT_EQ(caption, "VKI Data Export Options");
  ASSERT_TRUE(fs::exists(out));
  const std::string written = ReadWhole(out);
  EXPECT_NE(written.find("x;y;z"), std::string::npos) << written;
  EXPECT_NE(written.find("1;2;3"), std::string::npos) << written;
  EXPECT_EQ(written.find(','), std::string::npos) << written;
  EXPECT_EQ(written.find('"'), std::string::npos) << written;
  char kept[512] = "";
  ASSERT_TRUE(ReadExportOptions(1, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=semicolon;TextQualifier=none");

  // the next time: the kept choice shown; cancelled, nothing written
  const fs::path other = dir / "other.dat";
  bool semicolon = false;
  int qualifier = -1;
  SaveAsThroughTheMenu(other,
                       [&](CDialog* d) {
                         semicolon = d->IsDlgButtonChecked(102) == 1;
                         qualifier = static_cast<CComboBox*>(d->GetDlgItem(104))->GetCurSel();
                         d->CheckRadioButton(100, 103, 100);
                         d->EndDialog(IDCANCEL);
                       },
                       &caption);
  EXPECT_TRUE(semicolon);
  EXPECT_EQ(qualifier, 2);
  EXPECT_FALSE(fs::exists(other));
  ASSERT_TRUE(ReadExportOptions(1, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=semicolon;TextQualifier=none");
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// File > Open of a comma-separated file reads its fields as the delimited
// reader does: a quoted field keeps its comma, a quoted part runs on into
// the text after it, a quoted number stays text and a number with a unit is
// text, while 1.5e3, 1.5d3 and .5 are numbers and 1.2.3 is not.
TEST_F(WorksheetParts, FileOpenOfADelimitedFileReadsQuotesAndNumbersAsTheReaderDoes)
{
  const fs::path file = dir / "fields.csv";
  std::ofstream(file) << "x,\"words, and text\",y\n"
                         "\"ab\"cd,\"12\",12,12 kg\n"
                         "1.5e3,1.5d3,.5,1.2.3\n";
  HWND sheet = OpenThroughFileOpen(file);
  ASSERT_NE(sheet, nullptr);
  auto type = [&](int r, int c) { return g_wks.engine.wksGetCellType(sheet, r, c); };
  auto number = [&](int r, int c) {
    double v = 0;
    g_wks.engine.wksGetCell(sheet, r, c, &v, sizeof v);
    return v;
  };
  EXPECT_EQ(CellText(sheet, 0, 0), "x");
  EXPECT_EQ(CellText(sheet, 0, 1), "words, and text");
  EXPECT_EQ(CellText(sheet, 0, 2), "y");
  EXPECT_EQ(CellText(sheet, 0, 3), "") << "three fields";
  EXPECT_EQ(CellText(sheet, 1, 0), "abcd");
  EXPECT_EQ(type(1, 1), WKS_TEXT) << "a quoted number";
  EXPECT_EQ(CellText(sheet, 1, 1), "12");
  EXPECT_EQ(type(1, 2), WKS_NUMBER);
  EXPECT_EQ(type(1, 3), WKS_TEXT) << "12 kg";
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(type(2, c), WKS_NUMBER) << c;
  EXPECT_EQ(number(2, 0), 1500);
  EXPECT_EQ(number(2, 1), 1500);
  EXPECT_EQ(number(2, 2), 0.5);
  EXPECT_EQ(type(2, 3), WKS_TEXT) << "1.2.3";
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// File > Open of a text file with an extension no format knows: it is
// taken as a data file (format 1) and read into a worksheet by its fields.
TEST_F(WorksheetParts, FileOpenOfTextWithAnUnknownExtensionReadsItAsADataFile)
{
  const fs::path file = dir / "readings.xyz";
  std::ofstream(file) << "site,level\nnorth,4\nsouth,7\n";
  HWND sheet = OpenThroughFileOpen(file);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(g_wks.engine.wksGetFileFormat(sheet), WKS_FORMAT_DAT);
  EXPECT_EQ(CellText(sheet, 0, 0), "site");
  EXPECT_EQ(CellText(sheet, 0, 1), "level");
  EXPECT_EQ(CellText(sheet, 2, 0), "south");
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 2, 1), WKS_NUMBER);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// File > Save As a data file of a sheet whose only cell is C5: the file is
// written from A1, four rows with nothing before the row that holds it, two
// empty fields before its value.
TEST_F(WorksheetParts, SaveAsWritesASheetFromItsFirstCellEvenWhenThatIsEmpty)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  Select(view, WksRange{-1, -1, -1, -1});
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 19103));  // Clear
  AfxPumpMessages();
  const double seven = 7;
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 4, 2, &seven, WKS_NUMBER));
  const fs::path out = dir / "c5.dat";
  std::string caption;
  SaveAsThroughTheMenu(out,
                       [](CDialog* d) {
                         d->CheckRadioButton(100, 103, 101);  // comma, as by default
                         static_cast<CComboBox*>(d->GetDlgItem(104))->SetCurSel(0);
                         d->OnOK();
                       },
                       &caption);
  ASSERT_TRUE(fs::exists(out));
  std::string written = ReadWhole(out);
  written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
  std::vector<std::string> lines;
  std::stringstream in(written);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << written;
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(lines[r].find_first_not_of(","), std::string::npos) << "row " << r + 1 << ": " << lines[r];
  EXPECT_EQ(lines[4], ",,7");
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// Save As a data file of a worksheet whose cell has a format of its own:
// the question of the formats that the file type cannot keep comes before
// anything is written; Cancel writes nothing, OK writes the file.
TEST_F(WorksheetParts, SaveAsATypeThatLosesTheFormatsAsksFirst)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  WksFormat format{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(sheet, 1, 1, &format));
  format.numericType = 1;  // fixed
  format.digits = 3;
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(sheet, 1, 1, &format));
  WksFormatInfo info{};
  ASSERT_TRUE(g_wks.engine.wksGetFormatInfo(WKS_FORMAT_DAT, &info));
  const std::string question = std::string("Formatting may be lost by using the ") +
                               std::string(info.description, strnlen(info.description, sizeof info.description)) +
                               " file type.\r\n\r\nProceed?";
  std::string caption;
  const auto accept = [](CDialog* d) { d->OnOK(); };

  const fs::path refused = dir / "refused.dat";
  g_boxAnswer = IDCANCEL;
  SaveAsThroughTheMenu(refused, accept, &caption);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], question);
  EXPECT_FALSE(fs::exists(refused)) << "nothing written after Cancel";

  g_boxes.clear();
  g_boxAnswer = IDOK;
  const fs::path kept = dir / "kept.dat";
  SaveAsThroughTheMenu(kept, accept, &caption);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], question);
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_NE(ReadWhole(kept).find("4"), std::string::npos);
}

// Save As an Excel workbook: the Excel export options dialog comes with
// its title and shows the kept file format (BIFF8 when none is kept, the
// value read without regard to case); a value it does not know is reported
// and checks nothing. The choice is kept and the workbook written.
TEST_F(WorksheetParts, SaveAsAnExcelWorkbookAsksItsFileFormat)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  const struct {
    const char* kept;
    bool biff8, biff5;
    int report;
  } kCases[] = {
      {"", true, false, 0},
      {"FileFormat=biff5", false, true, 0},
      {"FileFormat=XLS", false, false, 19017},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kept);
    ASSERT_TRUE(WriteExportOptions(5, c.kept));
    ResetLastWksReport();
    bool biff8 = false, biff5 = false;
    int report = -1;
    std::string caption;
    const fs::path out = dir / "numbers.xls";
    fs::remove(out);
    SaveAsThroughTheMenu(out,
                         [&](CDialog* d) {
                           biff8 = d->IsDlgButtonChecked(100) == 1;
                           biff5 = d->IsDlgButtonChecked(101) == 1;
                           report = LastWksReportId();
                           d->CheckRadioButton(100, 101, 101);
                           d->OnOK();
                         },
                         &caption);
    EXPECT_EQ(caption, "Excel Export Options");
    EXPECT_EQ(biff8, c.biff8);
    EXPECT_EQ(biff5, c.biff5);
    EXPECT_EQ(report, c.report);
    if (c.report) {
      EXPECT_STREQ(LastWksReportText(), "Invalid worksheet option value: 'FileFormat=XLS'");
    }
    char kept[512] = "";
    ASSERT_TRUE(ReadExportOptions(5, kept, sizeof kept));
    EXPECT_STREQ(kept, "FileFormat=BIFF5");
    ASSERT_TRUE(fs::exists(out));
    const std::string written = ReadWhole(out);
    EXPECT_EQ(written.substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4)) << "a workbook file";
  }
}

// Save As composes the name from the type chosen in the dialog: a name
// without an extension gets the type's, a name with the extension of
// another writable type keeps it and is written as that type (no options
// asked), an unknown extension gets the type's appended after it.
TEST_F(WorksheetParts, SaveAsComposesTheNameFromTheChosenType)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  const int dataEntry = CWksFormatList(kWksWritable).Find(1) + 1;
  ASSERT_GT(dataEntry, 0);
  const struct {
    const char* typed;
    const char* written;
    bool options;
    char delimiter;
  } kCases[] = {
      {"plain", "plain.dat", true, ';'},
      {"named.csv", "named.csv", false, ','},
      {"odd.xyz", "odd.xyz.dat", true, ';'},
  };
  ASSERT_TRUE(WriteExportOptions(1, "Delimiter=semicolon;TextQualifier=none"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    const fs::path typed = dir / c.typed;
    AfxQueueModalAction([&](CWnd* d) {
      auto* f = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(f, nullptr);
      f->SelectFilter(dataEntry);
      f->SetFileNameText(typed.c_str());
      f->Accept();
    });
    bool asked = false;
    AfxQueueModalAction([&asked](CWnd* d) {
      asked = true;
      static_cast<CDialog*>(d)->OnOK();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
    AfxPumpMessages();
    AfxClearModalActions();
    EXPECT_EQ(asked, c.options);
    const fs::path written = dir / c.written;
    ASSERT_TRUE(fs::exists(written));
    EXPECT_NE(ReadWhole(written).find(std::string("1") + c.delimiter + "2" + c.delimiter + "3"), std::string::npos)
        << ReadWhole(written);
    EXPECT_EQ(fs::path(sheetDoc->GetPathName().c_str()), written);
  }
  EXPECT_FALSE(fs::exists(dir / "odd.dat"));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// File > Save As of a worksheet whose name has blanks: the dialog proposes
// the table's name under its own type; choosing another type in the list
// replaces the extension in the name box, a name holding a double quote is
// left as typed; the name then accepted is written in the type chosen.
TEST_F(WorksheetParts, SaveAsReplacesTheExtensionWhenTheTypeChanges)
{
  const fs::path spaced = dir / "my old table.csv";
  std::ofstream(spaced) << "x,y\n1,2\n";
  HWND sheet = OpenThroughFileOpen(spaced);
  ASSERT_NE(sheet, nullptr);
  CWksFormatList writable(kWksWritable);
  const int dataEntry = writable.Find(1) + 1, csvEntry = writable.Find(3) + 1;
  ASSERT_GT(dataEntry, 0);
  ASSERT_GT(csvEntry, 0);
  const std::string dataName = ReplaceWksExtension("my old table.csv", 1);
  ASSERT_NE(dataName, "my old table.csv");
  std::string proposed, afterChange, quoted, beforeAccept;
  int presetEntry = 0;
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(f, nullptr);
    presetEntry = static_cast<int>(f->m_ofn.nFilterIndex);
    proposed = f->GetFileNameText().str();
    f->SelectFilter(dataEntry);
    afterChange = f->GetFileNameText().str();
    f->SetFileNameText("\"x.csv\"");
    f->SelectFilter(csvEntry);
    quoted = f->GetFileNameText().str();
    f->SetFileNameText(afterChange.c_str());
    f->SelectFilter(dataEntry);
    beforeAccept = f->GetFileNameText().str();
    f->Accept();
  });
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->OnOK(); });  // the data file's options
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57604));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(presetEntry, csvEntry) << "the table's own type";
  EXPECT_EQ(fs::path(proposed).filename().string(), "my old table.csv");
  EXPECT_EQ(fs::path(afterChange).filename().string(), dataName);
  EXPECT_EQ(quoted, "\"x.csv\"");
  EXPECT_EQ(beforeAccept, afterChange);
  const fs::path written = dir / dataName;
  EXPECT_TRUE(fs::exists(written));
  EXPECT_EQ(fs::path(sheetDoc->GetPathName().c_str()), written);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace

namespace {

// The library's dialogs keep one place: the Sort dialog moved and closed
// with Cancel, the next library dialog (the data file's export options of
// Save As) opens where the Sort dialog was, not centred.
TEST_F(WorksheetParts, TheLibrarysDialogsOpenWhereTheLastOneWasClosed)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  Select(view, WksRange{-1, -1, -1, -1});
  bool sorted = false;
  AfxQueueModalAction([&sorted](CWnd* d) {
    sorted = true;
    d->SetWindowPos(nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    static_cast<CDialog*>(d)->OnCancel();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_TRUE(sorted);
  RECT placed{-1, -1, -1, -1};
  std::string caption;
  SaveAsThroughTheMenu(dir / "placed.dat",
                       [&placed](CDialog* d) {
                         d->GetWindowRect(&placed);
                         d->EndDialog(IDCANCEL);
                       },
                       &caption);
  EXPECT_EQ(caption, "VKI Data Export Options");
  EXPECT_EQ(placed.left, 37);
  EXPECT_EQ(placed.top, 41);
}

// Where a library dialog opens: with no position remembered, centred on the
// main window's client area; a remembered position beyond the screen's right
// edge, or above its top, brings the dialog back fully on the screen.
TEST_F(WorksheetParts, TheLibrarysFirstDialogIsCentredAndARememberedPositionStaysOnTheScreen)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  Select(view, WksRange{-1, -1, -1, -1});
  ASSERT_EQ(ReadWksRegistryInt("Settings", "DlgPosLeft", -12345), -12345) << "a position is remembered already";
  RECT placed{}, parentClient{};
  auto sort = [&]() {
    AfxQueueModalAction([&](CWnd* d) {
      d->GetWindowRect(&placed);
      if (CWnd* parent = d->GetParent()) {
        parent->GetClientRect(&parentClient);
        parent->ClientToScreen(&parentClient);
      }
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19108));
    AfxPumpMessages();
    AfxClearModalActions();
  };
  sort();
  const int w = placed.right - placed.left, h = placed.bottom - placed.top;
  ASSERT_GT(w, 0);
  const int cx = (parentClient.left + parentClient.right) / 2, cy = (parentClient.top + parentClient.bottom) / 2;
  EXPECT_NEAR(placed.left, std::max(0, std::min(cx - w / 2, GetSystemMetrics(SM_CXSCREEN) - w)), 1);
  EXPECT_NEAR(placed.top, std::max(0, std::min(cy - h / 2, GetSystemMetrics(SM_CYSCREEN) - h)), 1);
  // beyond the right edge and above the top
  ASSERT_TRUE(WriteWksRegistryInt("Settings", "DlgPosLeft", 100000));
  ASSERT_TRUE(WriteWksRegistryInt("Settings", "DlgPosTop", -40));
  sort();
  EXPECT_EQ(placed.left, GetSystemMetrics(SM_CXSCREEN) - w);
  EXPECT_EQ(placed.top, 0);
}

}  // namespace

namespace {

// Data > Number to Text on the selected numbers: the dialog starts with
// fixed width, 5 digits and leading zeros, 3 digits typed give "001"; the
// next time it shows the 3; Data > Text to Number makes them numbers
// again; each is one step of Edit > Undo.
TEST_F(WorksheetParts, NumberToTextAndTextToNumberFromTheDataMenu)
{
  HWND sheet = OpenThroughFileOpen(table);
  ASSERT_NE(sheet, nullptr);
  CView* view = SheetView();
  ASSERT_NE(view, nullptr);
  Select(view, WksRange{1, 0, 2, 2});
  g_wks.engine.wksSetActiveCell(view->GetSafeHwnd(), 1, 0);
  struct Seen {
    bool fixed = false, zeros = false, digitsEnabled = false;
    std::string digits;
  } first, second;
  auto answer = [](Seen* seen, const char* digits) {
    AfxQueueModalAction([seen, digits](CWnd* d) {
      auto* dlg = static_cast<CDialog*>(d);
      seen->fixed = dlg->IsDlgButtonChecked(100) != 0;
      seen->zeros = dlg->IsDlgButtonChecked(103) != 0;
      seen->digitsEnabled = dlg->GetDlgItem(102)->IsWindowEnabled() != 0;
      CString text;
      dlg->GetDlgItemText(102, text);
      seen->digits = text.str();
      if (digits) {
        dlg->SetDlgItemText(102, digits);
        dlg->OnOK();
      } else {
        dlg->OnCancel();
      }
    });
  };
  answer(&first, "3");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19113));
  AfxPumpMessages();
  EXPECT_TRUE(first.fixed);
  EXPECT_TRUE(first.zeros);
  EXPECT_TRUE(first.digitsEnabled);
  EXPECT_EQ(first.digits, "5");
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 1, 0), WKS_TEXT);
  EXPECT_EQ(CellText(sheet, 1, 0), "001");
  EXPECT_EQ(CellText(sheet, 2, 2), "006");
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 0, 0), WKS_TEXT) << "the header stays";

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19112));
  AfxPumpMessages();
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 1, 0), WKS_NUMBER);
  EXPECT_EQ(CellText(sheet, 2, 2), "6");
  frame->SendMessage(WM_COMMAND, 57643);  // Edit > Undo: the texts again
  AfxPumpMessages();
  EXPECT_EQ(CellText(sheet, 2, 2), "006");

  answer(&second, nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Data", 19113));
  AfxPumpMessages();
  EXPECT_EQ(second.digits, "3");
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace
