// Sorting and statistics in the running program: the sample table of the
// states opens in a worksheet window, its Sort command orders it by area
// and its Statistics command gives what NumPy gives for the same column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinApp.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "base/tests/data_env_support.h"
#include "shell/MapApp.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"
#include "program_startup_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the Sort, Statistics and Print commands of a worksheet window through WM_COMMAND, as a
// menu would, and compares the outcome with sources outside the program. The dialogs are answered
// by actions queued beforehand, one for each dialog in the order they open. The fixture empties
// that queue before and after each test. Expected values come from reading the CSV file directly,
// from NumPy and from the poppler tools; where those tools are not installed the test is skipped
// at that point.
class WorksheetCompute : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    // The base class goes first, because programDir and windows belong to it.
    ProgramStartupFixture::SetUp();
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
    windows.interactive = false;
    AfxClearModalActions();
  }
  void TearDown() override
  {
    // A test that stops early may leave actions queued, and their lambdas refer to its local
    // variables, which are gone by now.
    AfxClearModalActions();
    ProgramStartupFixture::TearDown();
  }
};

// The areas of the table, read with the standard library: name and area.
std::vector<std::pair<std::string, double>> ReadAreas(const fs::path& csv)
{
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  std::vector<std::pair<std::string, double>> out;
  while (std::getline(in, line)) {
    // The name must stand in quotes. In a line such as AL,"Alabama",135998,... q2 is the closing
    // quote, q2 + 2 skips it and the comma, and stod stops at the next comma.
    size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    std::string name = line.substr(q1 + 1, q2 - q1 - 1);
    double area = std::stod(line.substr(q2 + 2));
    out.emplace_back(name, area);
  }
  return out;
}

// Looks through the document's views for the first worksheet view; null if it has none.
CWksView* FirstView(CDocument* doc)
{
  POSITION pos = doc->GetFirstViewPosition();
  while (pos) {
    CView* v = doc->GetNextView(pos);
    if (v && v->IsKindOf(RUNTIME_CLASS(CWksView)))
      return static_cast<CWksView*>(v);
  }
  return nullptr;
}

TEST_F(WorksheetCompute, TheSampleTableSortsAndItsStatisticsMatchNumPy)
{
  const fs::path table = fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv";
  ASSERT_TRUE(fs::exists(table)) << table;
  ASSERT_TRUE(g_app.InitInstance());
  // Stands in for the file dialog, so it has to be set before OnFileOpen asks for a path.
  windows.files->m_askOpenPath = [&] { return CString(table.c_str()); };
  CDocument* doc = windows.files->OnFileOpen();
  ASSERT_NE(doc, nullptr);
  CWksView* view = FirstView(doc);
  ASSERT_NE(view, nullptr);
  HWND window = view->GetSafeHwnd();
  const WksEngineTable& e = g_wks.engine;
  int r0, c0, r1, c1;
  // Rows and columns count from 0 and row 0 holds the labels, so r1 is also the number of data
  // rows.
  ASSERT_TRUE(e.wksGetUsedRange(window, &r0, &c0, &r1, &c1));

  // Sort: the whole table by area, descending, labels in the first row
  WksRange all{0, 0, r1, c1};
  e.wksClearSelection(window);
  e.wksAddSelection(window, &all);
  bool sorted = false;
  // Queued before the command is sent: SendMessage returns only after the dialog has closed. The
  // flag proves that the dialog really came up.
  AfxQueueModalAction([&](CWnd* d) {
    sorted = true;
    EXPECT_TRUE(d->IsDlgButtonChecked(113));
    static_cast<CComboBox*>(d->GetDlgItem(103))->SetCurSel(2);  // "Area (sq km)"
    d->CheckRadioButton(106, 107, 107);
    static_cast<CDialog*>(d)->OnOK();
  });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WKS_SORT, 0), 0);
  ASSERT_TRUE(sorted);
  auto areas = ReadAreas(table);
  ASSERT_EQ(static_cast<int>(areas.size()), r1);
  // A stable sort keeps equal areas in file order, so the sheet is expected to do the same with
  // ties.
  std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  char text[128];
  ASSERT_TRUE(e.wksGetCellText(window, 0, 1, text, sizeof text));
  EXPECT_STREQ(text, "Name");
  for (int r = 1; r <= r1; ++r) {
    ASSERT_TRUE(e.wksGetCellText(window, r, 1, text, sizeof text));
    // Sheet row 1 is areas[0], because the label row has no entry in the list. Comparing the names
    // shows that whole rows moved, not just the area column.
    EXPECT_EQ(text, areas[static_cast<size_t>(r - 1)].first) << "row " << r;
  }
  EXPECT_TRUE(doc->IsModified());

  // Statistics of the area column, all of them, shown in the results window
  WksRange column{0, 2, r1, 2};
  e.wksClearSelection(window);
  e.wksAddSelection(window, &column);
  // 25 bits set, matching the 25 result rows read below.
  g_wks.statisticsChoices = 0x1FFFFFF;
  std::map<std::string, double> shown;
  // Two dialogs follow each other: this action accepts the choices, the next reads the results
  // window and closes it.
  AfxQueueModalAction([&](CWnd* d) { static_cast<CDialog*>(d)->OnOK(); });
  AfxQueueModalAction([&](CWnd* d) {
    HWND grid = d->GetDlgItem(100)->GetSafeHwnd();
    for (int r = 1; r <= 25; ++r) {
      char label[128] = "";
      double v = 0;
      e.wksGetCellText(grid, r, 0, label, sizeof label);
      // Only numeric cells are kept, so the size check below proves that all 25 results are
      // numbers under different labels.
      if (e.wksGetCell(grid, r, 1, &v, sizeof v) == WKS_NUMBER)
        shown[label] = v;
    }
    static_cast<CDialog*>(d)->OnCancel();
  });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WKS_STATISTICS, 0), 0);
  ASSERT_EQ(shown.size(), 25u);
  // The label in row 0 is part of the selection but must not be counted as a value.
  EXPECT_EQ(shown["Number of values"], r1);

  if (access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
    // GTEST_SKIP leaves the function, so the program has to be shut down first.
    g_app.ExitInstance();
    GTEST_SKIP() << "no /usr/bin/python3 with numpy";
  }
  // genfromtxt splits at every comma, quoted or not, so names in the table must not contain one.
  // ddof=1 divides by n - 1. The hazen 50th percentile is the ordinary median: for four values it
  // lies midway between the second and third.
  std::string cmd =
      "/usr/bin/python3 -c \"import numpy as np; a = np.genfromtxt('" + table.string() +
      "', delimiter=',', skip_header=1, usecols=2); "
      "print(a.mean(), a.std(ddof=1), np.percentile(a, 50, method='hazen'), a.sum(), a.var(ddof=1))\"";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  double mean = 0, sd = 0, median = 0, sum = 0, var = 0;
  ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf %lf %lf", &mean, &sd, &median, &sum, &var), 5);
  pclose(pipe);
  // the derived results carry one significant digit more than the most
  // precise area shows (six digits): seven, half a unit of the seventh
  auto close = [](double a, double b) { return std::fabs(a - b) <= std::fabs(b) * 5e-7; };
  EXPECT_TRUE(close(shown["Mean"], mean)) << shown["Mean"] << " / " << mean;
  EXPECT_TRUE(close(shown["Standard deviation"], sd)) << shown["Standard deviation"] << " / " << sd;
  EXPECT_TRUE(close(shown["Median"], median)) << shown["Median"] << " / " << median;
  EXPECT_TRUE(close(shown["Variance"], var)) << shown["Variance"] << " / " << var;
  // Compared exactly: Python prints a float with enough digits to read back the same double.
  EXPECT_EQ(shown["Sum"], sum);
  g_app.ExitInstance();
}

// Printing: the view's Print command to the PDF printer, which asks for the
// file's name; the pages hold the table's cells (pdftotext finds them where
// the first columns are, pdftoppm sees their ink).
TEST_F(WorksheetCompute, TheSampleTablePrintsItsCellsToPdf)
{
  // Tested before InitInstance, so there is nothing to shut down when skipping.
  if (access("/usr/bin/pdftotext", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0)
    GTEST_SKIP() << "poppler-utils are not installed";
  const fs::path table = fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv";
  ASSERT_TRUE(g_app.InitInstance());
  windows.files->m_askOpenPath = [&] { return CString(table.c_str()); };
  CDocument* doc = windows.files->OnFileOpen();
  ASSERT_NE(doc, nullptr);
  CWksView* view = FirstView(doc);
  ASSERT_NE(view, nullptr);
  // The process id keeps parallel runs apart, and removing an old file makes its later existence
  // proof of this run.
  const fs::path pdf = fs::temp_directory_path() / ("lx-app-wks-print-" + std::to_string(getpid()) + ".pdf");
  fs::remove(pdf);
  bool dialog = false, asked = false;
  AfxQueueModalAction([&](CWnd* d) {
    dialog = true;
    auto* p = static_cast<CPrintDialog*>(d);
    EXPECT_TRUE(p->SelectPrinter("Print to PDF"));
    p->Accept();
  });
  // The second dialog, which asks for the output file, opens only after the print dialog is
  // accepted.
  AfxQueueModalAction([&](CWnd* d) {
    asked = true;
    auto* f = static_cast<CFileDialog*>(d);
    f->SetFileNameText(pdf.c_str());
    f->Accept();
  });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WKS_PRINT, 0), 0);
  EXPECT_TRUE(dialog);
  EXPECT_TRUE(asked);
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  if (FILE* p = popen(("/usr/bin/pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      text.append(buf, n);
    pclose(p);
  }
  EXPECT_NE(text.find("Alabama"), std::string::npos);
  EXPECT_NE(text.find("135998"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of"), std::string::npos);
  EXPECT_NE(text.find("us_states"), std::string::npos);  // the document's title in the header
  // ink on the first page where the cells are
  const fs::path png = fs::temp_directory_path() / ("lx-app-wks-print-" + std::to_string(getpid()));
  // Renders page 1 in grey at 30 dots per inch. With -singlefile the output name gets no page
  // number, just .pgm.
  ASSERT_EQ(std::system(("/usr/bin/pdftoppm -gray -r 30 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + png.string() + "'").c_str()), 0);
  std::ifstream in(png.string() + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // One whitespace byte separates the PGM header from the pixels; left unread, it would shift the
  // whole image by one.
  in.get();
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  int dark = 0;
  // Looks at the part from one eighth to one half of the page in both directions, leaving out the
  // margins. On a page of 255 x 330 pixels that is columns 31 to 126 and rows 41 to 164.
  for (int y = h / 8; y < h / 2; ++y)
    for (int x = w / 8; x < w / 2; ++x)
      dark += pixels[static_cast<size_t>(y) * w + x] < 160;
  EXPECT_GT(dark, 50);
  fs::remove(pdf);
  fs::remove(png.string() + ".pgm");
  g_app.ExitInstance();
}

}  // namespace
