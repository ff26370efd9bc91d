// Header and footer lines, page counts, the fit-to-pages scale and the page
// order, over the real engine's pagination.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrinting.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

std::vector<int>& g_reported = wkstest::ReportedIds();

class WksPrintingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override { g_reported.clear(); }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // columns of one inch (254 tenths of a millimetre), rows of 288 twips (50)
  HWND Sheet(int rows, int cols)
  {
    HWND s = sheets.Fresh();
    for (int c = 0; c < cols; ++c)
      e.wksSetColumnWidth(s, c, 1440);
    for (int r = 0; r < rows; ++r)
      e.wksSetRowHeight(s, r, 288);
    double v = 1;
    // One value in the far corner is enough to stretch the used area over all rows and columns.
    e.wksSetCell(s, rows - 1, cols - 1, &v, WKS_NUMBER);
    return s;
  }
  // The default area holds ten columns of 254 across. Down, 288 twips are 50.8 units, so twenty
  // rows fit into 1000 because a row counts as 50; unrounded they would need 1016. The offsets of
  // 100 and 50 keep a position from passing for a size.
  WksPageLayout Layout(int rows, int cols, int width = 2540, int height = 1000)
  {
    // The braces set the remaining members to 0, so pagination starts at the first row and column.
    WksPageLayout l{};
    l.areaLeft = 100;
    l.areaTop = 50;
    l.areaRight = 100 + width;
    l.areaBottom = 50 + height;
    l.scaleX = l.scaleY = 100;
    l.flags = 0x0F00;
    l.lastRow = rows - 1;
    l.rowsLeft = rows;
    l.columnsLeft = cols;
    return l;
  }
};

}  // namespace

TEST(WksPrintTemplates, CodesAndSections)
{
  WksPrintTexts t{"Sales.csv", "2", "6", "12/15/2026", "9:41 PM"};
  // The three strings are the left, middle and right section. In "<<P>>" the first bracket starts
  // no known code and stays, the inner code becomes 2 and the last bracket is plain text, giving
  // "<2>".
  struct Case {
    const char* templ;
    std::array<std::string, 3> want;
  } cases[] = {
      {"<T><&><D><&>Page <P> of <C>", {"9:41 PM", "12/15/2026", "Page 2 of 6"}},
      {"<&><F>", {"", "Sales.csv", ""}},
      {"Sales<&>", {"Sales", "", ""}},
      {"a <x> b", {"a <x> b", "", ""}},
      {"<f>, <p>/<c>", {"Sales.csv, 2/6", "", ""}},
      {"one<&>two<&>three<&>four", {"one", "two", "three"}},
      {"<", {"<", "", ""}},
      {"<<P>>", {"<2>", "", ""}},
      {"", {"", "", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandWksPrintTemplate(c.templ, t), c.want) << c.templ;
  std::string longName(500, 'n');
  WksPrintTexts big{longName, "1", "1", "", ""};
  // Two names of 500 characters would make 1000; a section is cut at 399.
  EXPECT_EQ(ExpandWksPrintTemplate("<F><F>", big)[0].size(), 399u);
}

TEST_F(WksPrintingTest, PagesAcrossAndDownWithTheirFill)
{
  HWND s = Sheet(30, 40);
  int across = 0, fa = 0, down = 0, fd = 0;
  // The fill is that of the last page. Forty columns at ten a page end on a full fourth page, 100;
  // thirty rows at twenty a page leave ten on the second, 50.
  ASSERT_TRUE(CountWksPages(s, Layout(30, 40), &across, &fa, &down, &fd));
  EXPECT_EQ(across, 4);  // ten one-inch columns on 10 inches
  EXPECT_EQ(fa, 100);
  EXPECT_EQ(down, 2);  // twenty rows of 5 mm on 100 mm
  EXPECT_EQ(fd, 50);
  // drawing is refused: only layouts
  WksPageLayout l = Layout(30, 40);
  EXPECT_FALSE(e.wksPaginate(s, &l));
  l.flags |= WKS_LAYOUT_ONLY;
  ASSERT_TRUE(e.wksPaginate(s, &l));
  EXPECT_EQ(l.pageColumns, 10);
  EXPECT_EQ(l.pageRows, 20);
  EXPECT_EQ(l.usedRight - l.usedLeft, 2540);
}

TEST_F(WksPrintingTest, FittingToPages)
{
  HWND s = Sheet(30, 40);
  EXPECT_EQ(FitWksPrintScale(s, Layout(30, 40), 1, 1), 25) << "four pages across onto one";
  EXPECT_EQ(FitWksPrintScale(s, Layout(30, 40), 4, 2), 100);
  // Four pages across onto two need 50 percent, while one and a half down onto one would need
  // about 66. The smaller scale wins. The call before shows that a sheet that already fits stays
  // at 100.
  EXPECT_EQ(FitWksPrintScale(s, Layout(30, 40), 2, 1), 50);
  EXPECT_TRUE(g_reported.empty());
  HWND wide = Sheet(5, 400);
  // Forty pages onto one would need 2.5 percent. The scale stops at 10 and 19046 is reported.
  EXPECT_EQ(FitWksPrintScale(wide, Layout(5, 400), 1, 1), 10);
  EXPECT_EQ(g_reported, (std::vector<int>{19046}));
  // an area of no width: one page with no fill, a divisor of 0
  g_reported.clear();
  HWND one = Sheet(3, 1);
  EXPECT_EQ(FitWksPrintScale(one, Layout(3, 1, 0, 1000), 1, 1), 10);
  EXPECT_EQ(g_reported, (std::vector<int>{19046}));
}

TEST_F(WksPrintingTest, ThePageOrders)
{
  HWND s = Sheet(30, 20);
  for (bool downThenAcross : {false, true}) {
    // The start layout is kept unchanged because NextWksPage gets it along with the current page,
    // to go back to the first row or column.
    WksPageLayout start = Layout(30, 20);
    start.flags |= WKS_LAYOUT_ONLY;
    WksPageLayout l = start;
    std::vector<std::pair<int, int>> pages;
    // Each page must be paginated before moving on, because that call fills in how many rows and
    // columns the page held. Breaks fall at row 20 and column 10, which gives four pages.
    do {
      ASSERT_TRUE(e.wksPaginate(s, &l));
      pages.emplace_back(l.firstRow, l.firstColumn);
    } while (NextWksPage(&l, start, downThenAcross));
    std::vector<std::pair<int, int>> want =
        downThenAcross ? std::vector<std::pair<int, int>>{{0, 0}, {20, 0}, {0, 10}, {20, 10}}
                       : std::vector<std::pair<int, int>>{{0, 0}, {0, 10}, {20, 0}, {20, 10}};
    EXPECT_EQ(pages, want) << downThenAcross;
  }
  // This layout was not paginated, so its page holds 0 rows and columns. Moving on would stay on
  // the same spot, so the call refuses and reports it.
  WksPageLayout empty = Layout(3, 3);
  EXPECT_FALSE(NextWksPage(&empty, empty, false)) << "a page that held nothing";
  EXPECT_EQ(g_reported, (std::vector<int>{19000}));
}
