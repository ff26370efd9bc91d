// Print jobs to PDF files over the real engine: the pages, their headers and
// footers read back with pdftotext (words and their positions), the cells
// seen by pdftoppm, page ranges, copies, fitting, the file name of a printer
// that writes files, a second job while one runs and a cancelled job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"
#include "worksheet/WksPrinting.h"
#include "sheet_support.h"

namespace fs = std::filesystem;

namespace {

// This is a reference to the list the support code fills, not a copy, so clearing it in SetUp and
// reading it in a test touch the same vector. Tests compare the full list, so an extra id fails
// them as surely as a missing one.
std::vector<int>& g_reported = wkstest::ReportedIds();

// Boxes are in points, 72 to the inch, with the origin at the top left and y growing downwards. On
// Letter paper x runs to 612 and y to 792.
struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// Collects the command's standard output. A command that cannot be started gives an empty string
// and the exit status is not looked at, so callers see a failing tool as a page without words or a
// file without pages.
std::string Run(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A missing or unreadable file yields 0 instead of an exception, so a test that expects pages
// fails on a plain comparison.
int PageCount(const std::string& pdf)
{
  std::smatch m;
  const std::string info = Run("pdfinfo '" + pdf + "' 2>/dev/null");
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

// The text of a word of pdftotext's HTML.
std::string Unescape(std::string t)
{
  // The ampersand has to come last. "&amp;lt;" stands for the text "&lt;" and ends as that here;
  // with "&amp;" replaced first, the next pass would turn it into "<".
  for (auto [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                          {"&amp;", "&"}})
    for (size_t at; (at = t.find(from)) != std::string::npos;)
      t.replace(at, std::strlen(from), to);
  return t;
}

// The words of one page with their boxes in points.
std::vector<Word> Words(const std::string& pdf, int page)
{
  // The page is counted within the PDF from 1, not by the number printed on it: in a job of pages
  // 3 to 4, page 1 of the file says "Page 3 of 6".
  const std::string html = Run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                               pdf + "' - 2>/dev/null");
  std::vector<Word> words;
  // The last group stops at the next "<", which is enough because pdftotext writes a "<" inside a
  // word as an entity. Unescape turns it back afterwards.
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), Unescape((*it)[5])});
  return words;
}

// The result points into the vector passed in, so that vector must outlive it. Calls on a
// temporary list may test the result for null but not read through it.
const Word* Find(const std::vector<Word>& words, const std::string& text)
{
  for (const Word& w : words)
    if (w.text == text)
      return &w;
  return nullptr;
}

// The words of the page's bottom band (below y points), left to right.
std::string LineBelow(const std::vector<Word>& words, double y)
{
  std::vector<Word> line;
  for (const Word& w : words)
    if (w.yMin > y)
      line.push_back(w);
  // Sorting by the left edge makes the result independent of the order in which pdftotext lists
  // the words. Words are then joined by one blank whatever the gap was, so the three footer
  // sections read as one line.
  std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
  std::string text;
  for (const Word& w : line)
    text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// A grey picture of a page (pdftoppm, PGM), row by row.
struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // Rows follow each other without padding: on a page 612 wide, x 10 and y 2 is byte 1234. Nothing
  // checks the range, so callers must stay inside the picture.
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Grey Picture(const std::string& pdf, int page, int dpi, const fs::path& dir)
{
  // With -singlefile the tool writes exactly base plus ".pgm". Without it a page number would go
  // into the name and the open below would find nothing.
  const std::string base = (dir / "page").string();
  std::system(("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
               std::to_string(page) + " -singlefile '" + pdf + "' '" + base + "' >/dev/null 2>&1")
                  .c_str());
  Grey g;
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  // One whitespace byte separates the header from the pixels, and the extraction above leaves it
  // in the stream. Left there, it would become the first pixel and shift the whole picture by one.
  in.get();
  // A failed conversion leaves the magic empty and returns a picture of width 0, which the caller
  // catches by asserting the width before it reads pixels.
  if (magic != "P5" || g.width <= 0)
    return Grey{};
  g.pixels.resize(static_cast<size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  return g;
}

// Observe is a free function and cannot reach the fixture, so what it records and what steers it
// live at file scope. They outlast a test, hence the resets.
std::vector<std::string> g_statuses;
bool g_cancelAtSecond = false;
bool g_secondJobRefused = false;
HWND g_sheet = nullptr;

void Observe(const char* status)
{
  // Runs inside RunWksPrintJob. The status is stored before the count is tested, so the cancel
  // goes out during the second status and the list then holds two entries.
  g_statuses.push_back(status);
  if (g_cancelAtSecond && g_statuses.size() == 2)
    CancelWksPrintJob();
}

class WksPrintJobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    // A skip ends SetUp here, but gtest still calls TearDown. The handles are then still null,
    // which is why TearDown tests them before freeing.
    if (!Have("pdftotext") || !Have("pdfinfo"))
      GTEST_SKIP() << "poppler-utils are not installed";
    g_reported.clear();
    g_statuses.clear();
    g_cancelAtSecond = false;
    SetWksPrintStatusObserver(Observe);
    // The process id and the test name keep parallel runs apart. The directory starts empty
    // because some tests take an empty directory as proof that no file was written.
    dir = fs::temp_directory_path() / ("lx-wks-print-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    pdf = (dir / "out.pdf").string();
    names = AfxMakeDevNames("Print to PDF", false);
    // Letter in portrait is 612 by 792 points; the positions expected in the tests are derived
    // from this size.
    mode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
  }
  void TearDown() override
  {
    SetWksPrintStatusObserver(nullptr);
    if (names)
      GlobalFree(names);
    if (mode)
      GlobalFree(mode);
    fs::remove_all(dir);
  }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;
  fs::path dir;
  std::string pdf;
  HGLOBAL names = nullptr, mode = nullptr;

  // A sheet of columns of 2 inches and rows of 1 inch: `across` × `down`
  // Letter pages with margins of 1 inch on each side (6.5 × 9 inches).
  HWND Sheet(int across, int down)
  {
    HWND s = sheets.Fresh();
    // Three columns take 6 of the 6.5 inches and a fourth would need 8, so a page breaks after
    // three. Nine rows fill the 9 inches exactly. Sheet(2, 3) is thus 6 columns by 27 rows on 6
    // pages.
    const int cols = 3 * across, rows = 9 * down;
    for (int c = 0; c < cols; ++c)
      e.wksSetColumnWidth(s, c, 2 * 1440);
    for (int r = 0; r < rows; ++r)
      e.wksSetRowHeight(s, r, 1440);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        // The value tells where a cell is: F9 is row 8, column 5 and holds 805. Finding a number
        // on a page therefore proves which cell was printed there.
        double v = r * 100 + c;
        e.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
    return s;
  }
  // The job borrows the fixture's device blocks and the buffer of pdf. TearDown frees the blocks,
  // and pdf must not change while a job is in use.
  WksPrintJob Job(const char* footer = "<T><&><D><&>Page <P> of <C>", const char* header = "")
  {
    WksPrintJob job;
    job.hDevNames = names;
    job.hDevMode = mode;
    job.documentName = "Sales.csv";
    job.outputFile = pdf.c_str();
    // Pages count from 0 and both ends are included. A last page far beyond the sheet simply
    // prints to its end.
    job.firstPage = 0;
    job.lastPage = 65534;
    // Lengths are in tenths of a millimetre: 254 is one inch, 127 half an inch.
    job.leftMargin = job.topMargin = job.rightMargin = job.bottomMargin = 254;
    job.headerMargin = job.footerMargin = 127;
    std::snprintf(job.header, sizeof job.header, "%s", header);
    std::snprintf(job.footer, sizeof job.footer, "%s", footer);
    return job;
  }
  std::string Footer(int page) { return LineBelow(Words(pdf, page), 720); }  // the last inch of 792 points
};

}  // namespace

TEST_F(WksPrintJobTest, TheDefaultFooterHasTheTimeLeftTheDateInTheMiddleAndThePageRight)
{
  HWND s = Sheet(2, 3);
  WksPrintJob job = Job();
  ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
  ASSERT_EQ(PageCount(pdf), 6);
  const std::vector<Word> words = Words(pdf, 2);
  const Word* page = Find(words, "Page");
  ASSERT_TRUE(page);
  // "Page 2 of 6" has 11 characters. Comparing just the tail keeps the time and date, which change
  // from run to run, out of the check.
  EXPECT_EQ(Footer(2).substr(Footer(2).size() - 11), "Page 2 of 6");
  // the page number ends at the right margin (7.5 inches: 540 points)
  const Word* six = nullptr;
  for (const Word& w : words)
    if (w.text == "6" && w.yMin > 720)
      six = &w;
  ASSERT_TRUE(six);
  EXPECT_NEAR(six->xMax, 540, 3);
  // the time at the left margin, the date centred on the page
  std::vector<Word> footer;
  for (const Word& w : words)
    if (w.yMin > 720)
      footer.push_back(w);
  std::sort(footer.begin(), footer.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
  // Time, date and the four words of "Page 2 of 6" make six. After the sort the time is at index 0
  // and the date at index 1.
  ASSERT_GE(footer.size(), 6u);
  EXPECT_TRUE(std::regex_match(footer[0].text, std::regex("\\d\\d:\\d\\d"))) << footer[0].text;
  EXPECT_NEAR(footer[0].xMin, 72, 3);
  EXPECT_TRUE(std::regex_match(footer[1].text, std::regex("\\d\\d/\\d\\d/\\d{4}"))) << footer[1].text;
  EXPECT_NEAR((footer[1].xMin + footer[1].xMax) / 2, 306, 3);
  // the pages go across, then down: page 2 holds columns D..F of rows 1..9
  EXPECT_TRUE(Find(words, "3"));    // D1 holds 3
  EXPECT_TRUE(Find(words, "805"));  // F9 holds 805
  // 900 is A10, the first cell of page 3, so its absence shows that the page stops after row 9.
  EXPECT_FALSE(Find(words, "900"));
  EXPECT_EQ(g_statuses.front(), "Printing page 1 of 6");
  EXPECT_EQ(g_statuses.back(), "Printing page 6 of 6");
}

TEST_F(WksPrintJobTest, HeaderCodesAndSections)
{
  // Empty sections leave no trace in the joined text. The cases also show that codes work in
  // either case, that an unknown code stays as text and that whatever follows a third separator is
  // dropped.
  struct Case {
    const char* header;
    std::string want;
  } cases[] = {
      {"Sales<&>", "Sales"},
      {"a <x> <F>", "a <x> Sales.csv"},
      {"one<&>two<&>three<&>four", "one two three"},
      {"<p>/<C>", "1/1"},
  };
  HWND s = Sheet(1, 1);
  for (const Case& c : cases) {
    WksPrintJob job = Job("", c.header);
    ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job)) << c.header;
    std::vector<Word> top;
    for (const Word& w : Words(pdf, 1))
      if (w.yMax < 72)
        top.push_back(w);
    std::sort(top.begin(), top.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    std::string line;
    for (const Word& w : top)
      line += (line.empty() ? "" : " ") + w.text;
    EXPECT_EQ(line, c.want) << c.header;
    // The text alone would look the same in the middle section, so the position at 72 points
    // proves that it went into the left one.
    if (std::string(c.header) == "Sales<&>") {
      EXPECT_NEAR(top.at(0).xMin, 72, 3);
    }
  }
}

TEST_F(WksPrintJobTest, PagesThreeToFourOfSixArePrintedWithTheirNumbers)
{
  HWND s = Sheet(2, 3);
  WksPrintJob job = Job();
  // Counted from 0, 2 to 3 are the third and fourth page. The total in footer and status stays 6,
  // the size of the whole sheet.
  job.firstPage = 2;
  job.lastPage = 3;
  ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
  ASSERT_EQ(PageCount(pdf), 2);
  EXPECT_NE(Footer(1).find("Page 3 of 6"), std::string::npos) << Footer(1);
  EXPECT_NE(Footer(2).find("Page 4 of 6"), std::string::npos) << Footer(2);
  EXPECT_TRUE(Find(Words(pdf, 1), "900"));  // page 3: A10
  EXPECT_EQ(g_statuses, (std::vector<std::string>{"Printing page 3 of 6", "Printing page 4 of 6"}));
}

TEST_F(WksPrintJobTest, CopiesCollatedOrNotFollowThePageOrder)
{
  HWND s = Sheet(2, 1);
  for (bool collate : {false, true}) {
    // With the page number as the whole footer, each Footer call gives one digit and the six
    // joined together spell the page order.
    WksPrintJob job = Job("<P>");
    job.copies = 3;
    if (collate)
      job.jobFlags |= WKS_JOB_COLLATE;
    // Both rounds share the list. Without this, index 1 in the collated round would still be the
    // second status of the first round.
    g_statuses.clear();
    ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
    ASSERT_EQ(PageCount(pdf), 6);
    std::string order;
    for (int p = 1; p <= 6; ++p)
      order += Footer(p);
    EXPECT_EQ(order, collate ? "121212" : "111222");
    EXPECT_EQ(g_statuses.at(1), collate ? "Printing page 2 of 2 (copy 1 of 3)" : "Printing page 1 of 2 (copy 2 of 3)");
  }
}

TEST_F(WksPrintJobTest, FittingFourPagesAcrossOnOnePrintsAtAQuarter)
{
  HWND s = Sheet(4, 1);
  WksPrintJob job = Job();
  job.jobFlags |= WKS_JOB_FIT;
  job.pagesAcross = job.pagesDown = 1;
  ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
  // The job writes the scale it found back into the record. Twelve columns of 2 inches are 24
  // inches wide; at 25 percent they take 6 and fit into 6.5.
  EXPECT_NEAR(job.scalePercent, 25, 1);
  EXPECT_EQ(PageCount(pdf), 1);
  const std::vector<Word> words = Words(pdf, 1);
  EXPECT_TRUE(Find(words, "11"));   // L1, the last column
  EXPECT_TRUE(Find(words, "811"));  // L9
}

TEST_F(WksPrintJobTest, TheCellsAreDrawnWhereTheyBelong)
{
  if (!Have("pdftoppm"))
    GTEST_SKIP() << "pdftoppm is not installed";
  HWND s = sheets.Fresh();
  e.wksSetColumnWidth(s, 0, 2 * 1440);
  e.wksSetRowHeight(s, 0, 1440);
  e.wksSetRowHeight(s, 1, 1440);
  double v = 12.5;
  e.wksSetCell(s, 0, 0, &v, WKS_NUMBER);
  e.wksSetCell(s, 1, 0, "Pine Creek", WKS_TEXT);
  WksPrintJob job = Job("");
  ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
  const std::vector<Word> words = Words(pdf, 1);
  const Word* number = Find(words, "12.5");
  const Word* pine = Find(words, "Pine");
  ASSERT_TRUE(number && pine);
  // A1 spans 1..3 inches across and 1..2 down; numbers lean right, texts left
  EXPECT_GT(number->xMax, 200);
  EXPECT_LE(number->xMax, 216);
  EXPECT_GT(number->yMin, 72);
  EXPECT_LT(number->yMax, 144);
  EXPECT_GE(pine->xMin, 72);
  EXPECT_LT(pine->xMin, 90);
  EXPECT_GT(pine->yMin, 144);
  EXPECT_LT(pine->yMax, 216);
  // ink where the texts are, paper around them
  const Grey g = Picture(pdf, 1, 72, dir);
  ASSERT_EQ(g.width, 612);
  auto inked = [&](const Word& w) {
    int dark = 0;
    for (int y = int(w.yMin); y <= int(w.yMax); ++y)
      for (int x = int(w.xMin); x <= int(w.xMax); ++x)
        dark += g.At(x, y) < 128;
    return dark;
  };
  EXPECT_GT(inked(*number), 5);
  EXPECT_GT(inked(*pine), 5);
  // The two cells end at 216 points both ways, so this area must be blank paper. The limit of 250
  // is stricter than the 128 used for ink and catches faint lines too.
  int stray = 0;
  for (int y = 300; y < 700; ++y)
    for (int x = 300; x < 500; ++x)
      stray += g.At(x, y) < 250;
  EXPECT_EQ(stray, 0);
}

TEST_F(WksPrintJobTest, APrinterThatWritesFilesAsksForTheName)
{
  HWND s = Sheet(1, 1);
  const std::string chosen = (dir / "chosen.prn").string();
  // Cancel: nothing printed
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  WksPrintJob job = Job();
  job.outputFile = nullptr;
  EXPECT_FALSE(RunWksPrintJob(s, nullptr, &job));
  EXPECT_TRUE(g_reported.empty());
  EXPECT_TRUE(fs::is_empty(dir));
  // a name: the pages go there, and the job's own name is given back
  std::string title, name;
  // Capturing locals by reference works because the action runs during the call below. The
  // suggested name is read before it is replaced.
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = static_cast<CFileDialog*>(d);
    title = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
    name = f->GetFileNameText().c_str();
    f->SetFileNameText(chosen.c_str());
    f->Accept();
  });
  ASSERT_TRUE(RunWksPrintJob(s, nullptr, &job));
  EXPECT_EQ(title, "Print to File");
  EXPECT_EQ(name, "Output.prn");
  // With the pointer back at null, the same record would ask for a name again on its next run.
  EXPECT_EQ(job.outputFile, nullptr);
  EXPECT_EQ(PageCount(chosen), 1);
}

TEST_F(WksPrintJobTest, ACancelledJobLeavesNoFileBehind)
{
  HWND s = Sheet(2, 2);
  g_cancelAtSecond = true;
  WksPrintJob job = Job();
  EXPECT_FALSE(RunWksPrintJob(s, nullptr, &job));
  EXPECT_TRUE(g_reported.empty());  // a cancel says nothing
  // The sheet has four pages, so a list that stops at two shows that no further page was announced
  // after the cancel.
  EXPECT_EQ(g_statuses.size(), 2u);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(IsWksPrintJobRunning());
}

namespace {
// Called from within the first job, so the inner call meets a job in progress. Once refused it
// does not try again, which keeps the report list at a single 19041.
void TrySecondJob(const char*)
{
  if (g_secondJobRefused)
    return;
  WksPrintJob again;
  again.outputFile = "/nonexistent/never.pdf";
  g_secondJobRefused = !RunWksPrintJob(g_sheet, nullptr, &again);
}
}  // namespace

TEST_F(WksPrintJobTest, ASecondJobWhileOneRunsIsRefused)
{
  g_sheet = Sheet(1, 1);
  g_secondJobRefused = false;
  SetWksPrintStatusObserver(TrySecondJob);
  WksPrintJob job = Job();
  EXPECT_TRUE(RunWksPrintJob(g_sheet, nullptr, &job));
  EXPECT_TRUE(g_secondJobRefused);
  EXPECT_EQ(g_reported, std::vector<int>{19041});
  EXPECT_FALSE(fs::exists("/nonexistent/never.pdf"));
}

TEST_F(WksPrintJobTest, PrintWorksheetTakesTheDialogsChoicesAndResetsTheCopies)
{
  HWND s = Sheet(1, 2);
  // whole columns A..B selected: rows 0 to the last used row, columns A and B
  e.wksClearSelection(s);
  // The fields run first row, first column, last row, last column; -1 for both rows marks entire
  // columns.
  WksRange cols{-1, 0, -1, 1};
  e.wksAddSelection(s, &cols);
  WksPrintSettings settings;
  // These blocks are separate from the fixture's because FreeWksPrintSettings releases them at the
  // end, while TearDown frees its own.
  settings.hDevNames = AfxMakeDevNames("Print to PDF", false);
  settings.hDevMode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
  settings.options |= WKS_PRINT_FIT;
  settings.pagesAcross = settings.pagesDown = 1;
  bool selectable = false;
  // The queue is served in order: the print dialog takes this action, the file name dialog the
  // next one.
  AfxQueueModalAction([&](CWnd* d) {
    auto* p = static_cast<CPrintDialog*>(d);
    selectable = (p->m_pd.Flags & PD_NOSELECTION) == 0;
    p->m_pd.Flags |= PD_SELECTION;
    // GetDevMode locks the block, so the unlock has to follow once the copies are set.
    if (DEVMODEA* m = p->GetDevMode()) {
      m->dmCopies = 2;
      GlobalUnlock(p->m_pd.hDevMode);
    }
    p->Accept();
  });
  AfxQueueModalAction([&](CWnd* d) {
    auto* f = static_cast<CFileDialog*>(d);
    f->SetFileNameText(pdf.c_str());
    f->Accept();
  });
  ASSERT_TRUE(PrintWorksheet(s, nullptr, &settings, "Sales"));
  EXPECT_TRUE(selectable);
  EXPECT_EQ(PageCount(pdf), 2);  // two copies of one fitted page
  const std::vector<Word> words = Words(pdf, 1);
  EXPECT_TRUE(Find(words, "1701"));  // B18, the last used row
  EXPECT_FALSE(Find(words, "102"));  // column C is not printed
  // Eighteen rows of one inch cannot fit on a page 11 inches high, so fitting has to bring the
  // scale below 100.
  EXPECT_LT(settings.scalePercent, 100);
  auto* m = static_cast<DEVMODEA*>(GlobalLock(settings.hDevMode));
  // The two copies chosen in the dialog applied to that job alone; the stored mode is back at one
  // for the next print.
  EXPECT_EQ(m->dmCopies, 1);
  GlobalUnlock(settings.hDevMode);
  FreeWksPrintSettings(&settings);
}
