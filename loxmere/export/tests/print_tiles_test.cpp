// The tile layout, the tile list, the spooler's messages and the page loop
// of printing, on a printer of the test's own (banding or not) and on PDF
// files of the graphics layer.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "export/PrintTiles.h"
#include "testsupport/MessageFixture.h"
#include "vazudur2/Gdi.h"

namespace {

struct ListCase {
  int n;
  const char* text;
  TileListError error;
  std::vector<int> tiles;
};

TEST(TileList, ParsesItemsRangesAndRefusals)
{
  const ListCase cases[] = {
      {12, "1,3,5-7,10", TileListError::None, {1, 3, 5, 6, 7, 10}},
      {12, "1, 3", TileListError::Format, {}},
      {12, "5 -7", TileListError::None, {5}},
      {12, "7-5", TileListError::None, {5, 6, 7}},
      {4, "0", TileListError::Range, {}},
      {4, "2-5", TileListError::Range, {}},
      {4, "2-", TileListError::Format, {}},
      {4, "2-x", TileListError::Format, {}},
      {4, "3,", TileListError::None, {3}},
      {4, "", TileListError::Empty, {}},
      {4, "4xyz,1", TileListError::None, {1, 4}},
      {4, "99999999999999999999", TileListError::Range, {}},
      {4, "a", TileListError::Format, {}},
  };
  for (const ListCase& c : cases) {
    std::vector<bool> sel;
    EXPECT_EQ(ParseTileListText(c.n, c.text, &sel), c.error) << c.text;
    ASSERT_EQ(sel.size(), static_cast<size_t>(c.n));
    if (c.error != TileListError::None)
      continue;
    std::vector<int> got;
    for (int k = 0; k < c.n; ++k)
      if (sel[static_cast<size_t>(k)])
        got.push_back(k + 1);
    EXPECT_EQ(got, c.tiles) << c.text;
  }
}

TileLayout Layout(RECT area, int scale, int overlap)
{
  TileLayout t;
  t.area = area;
  t.printWidth = 800;  // 8 x 10 in at 100 dpi
  t.printHeight = 1000;
  t.dpiX = t.dpiY = 100;
  t.scale = scale;
  t.overlapX = t.overlapY = overlap;
  return t;
}

TEST(TileLayout, TilesStartAtTheBottomLeftAndStepByTheirSizeLessTheOverlap)
{
  const int L = g_logPerInch;
  // 10 x 12 in area, tiles of 8 x 10 in, overlap 0.25 in
  const RECT area{0, 0, 10 * L, 12 * L};
  std::vector<PrintTile> tiles;
  ASSERT_EQ(LayOutTiles(Layout(area, 100, 250), [&](const PrintTile& t) {
              tiles.push_back(t);
              return true;
            }),
            TileLayoutResult::Done);
  const int OX = L / 4, W = 8 * L, H = 10 * L;
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[0].rect.left, -OX);
  EXPECT_EQ(tiles[0].rect.right, -OX + W);
  EXPECT_EQ(tiles[0].rect.bottom, 12 * L + OX);
  EXPECT_EQ(tiles[0].rect.top, 12 * L + OX - H);
  EXPECT_EQ(tiles[1].rect.left, tiles[0].rect.right - OX);  // overlap between neighbours
  EXPECT_EQ(tiles[2].rect.bottom, tiles[0].rect.top + OX);  // the next row up
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles[static_cast<size_t>(i)].number, i + 1);
    EXPECT_EQ(tiles[static_cast<size_t>(i)].deviceWidth, 800);
  }
}

TEST(TileLayout, ScaleAndOverlapEdgeCases)
{
  const int L = g_logPerInch;
  int W, H, OX, OY;
  TileSizes(Layout({0, 0, 1, 1}, 100, 0), &W, &H, &OX, &OY);
  EXPECT_EQ(W, 8 * L);  // one page's printable area at scale 100
  EXPECT_EQ(H, 10 * L);
  EXPECT_EQ(OX, 0);
  TileSizes(Layout({0, 0, 1, 1}, 200, 250), &W, &H, &OX, &OY);
  EXPECT_EQ(W, 4 * L);  // half as much of the map at scale 200
  EXPECT_EQ(OX, L / 8);

  // A tile ending exactly on the area's right edge is followed by one more.
  std::vector<RECT> rects;
  const int ox = L / 4;
  ASSERT_EQ(LayOutTileRects(Layout({0, 0, 8 * L - ox, 9 * L}, 100, 250), &rects), TileLayoutResult::Done);
  EXPECT_EQ(rects.size(), 2u);
  ASSERT_EQ(LayOutTileRects(Layout({0, 0, 8 * L - ox - 1, 9 * L}, 100, 250), &rects), TileLayoutResult::Done);
  EXPECT_EQ(rects.size(), 1u);
}

TEST(TileLayout, AnOverlapAsLargeAsTheTileIsRefusedInsteadOfLoopingForever)
{
  TileLayout t = Layout({0, 0, 1000, 1000}, 100, 2000);
  t.printWidth = 150;  // 1.5 in wide tiles, 2 in overlap
  int calls = 0;
  EXPECT_EQ(LayOutTiles(t, [&](const PrintTile&) { return ++calls < 100000; }), TileLayoutResult::OverlapTooLarge);
  EXPECT_EQ(calls, 0);
  EXPECT_NE(TileLayoutMessage(TileLayoutResult::OverlapTooLarge), nullptr);
  // An area needing more tiles than the list holds is refused before any tile.
  t = Layout({-1000000000, -1000000000, 1000000000, 1000000000}, 2000, 0);
  EXPECT_EQ(LayOutTiles(t, [&](const PrintTile&) { return ++calls > 0; }), TileLayoutResult::TooManyTiles);
  EXPECT_EQ(calls, 0);
}

// Truncate puts the document page's centre on the sheet's centre: a page
// point's device pixel, with the printable area's offset on the sheet, at
// 100 and 200 percent.
TEST(TruncatedPage, ThePagesCentreLandsOnTheSheetsCentreAtTheScale)
{
  const int saved = g_logPerInch;
  g_logPerInch = 1000;
  struct Case {
    RECT page;
    int scale;
    PrintSheet sheet;
    POINT pagePoint;
    POINT device;  // in the printable area
  };
  const Case cases[] = {
      // an 8.5 x 11 in page on a sheet of the same size, no offset: as on the page
      {{-4250, -5500, 4250, 5500}, 100, {0, 0, 850, 1100}, {-4250, -5500}, {0, 0}},
      {{-4250, -5500, 4250, 5500}, 100, {0, 0, 850, 1100}, {0, 0}, {425, 550}},
      {{-4250, -5500, 4250, 5500}, 100, {0, 0, 850, 1100}, {1000, 2000}, {525, 750}},
      // a printable area 25 pixels in from the sheet's edges
      {{-4250, -5500, 4250, 5500}, 100, {25, 25, 850, 1100}, {0, 0}, {400, 525}},
      // twice as large about the centre
      {{-4250, -5500, 4250, 5500}, 200, {0, 0, 850, 1100}, {1000, 2000}, {625, 950}},
      // a page of another place and size, centred on the sheet
      {{0, 0, 4000, 3000}, 100, {0, 0, 850, 1100}, {0, 0}, {225, 400}},
  };
  for (const Case& c : cases) {
    const int w = c.sheet.width - 2 * c.sheet.offsetX, h = c.sheet.height - 2 * c.sheet.offsetY;
    POINT wo, vo;
    SIZE we, ve;
    TruncatedPageMapping(c.page, c.scale, w, h, c.sheet, 100, 100, &wo, &we, &vo, &ve);
    const double x = vo.x + double(c.pagePoint.x - wo.x) * ve.cx / we.cx;
    const double y = vo.y + double(c.pagePoint.y - wo.y) * ve.cy / we.cy;
    EXPECT_NEAR(x, c.device.x, 1) << c.pagePoint.x << " at " << c.scale;
    EXPECT_NEAR(y, c.device.y, 1) << c.pagePoint.y << " at " << c.scale;
  }
  g_logPerInch = saved;
}

TEST(TileLayout, ATilePastTheLargestCoordinateIsCutAndEndsTheRow)
{
  const int L = g_logPerInch;
  TileLayout t = Layout({INT_MAX - 4 * L, 0, INT_MAX - L, 9 * L}, 100, 0);
  std::vector<PrintTile> tiles;
  ASSERT_EQ(LayOutTiles(t, [&](const PrintTile& p) {
              tiles.push_back(p);
              return true;
            }),
            TileLayoutResult::Done);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].rect.right, INT_MAX);
  EXPECT_EQ(tiles[0].deviceWidth, MulDiv(800, 4 * L, 8 * L));
}

struct ErrorCase {
  int code, step;
  bool cancelled;
  int id;
  const char* text;
};

class PrintMessages : public lxtest::MessageFixture {};

TEST_F(PrintMessages, TheSpoolerErrorRule)
{
  const ErrorCase cases[] = {
      {SP_OUTOFMEMORY, 939, false, 5034, "Insufficient memory for spooler, Line=939"},
      {SP_OUTOFDISK, 963, false, 5033, "Insufficient disk space for spooler, Line=963"},
      {SP_APPABORT, 950, false, 0, ""},
      {SP_ERROR, 953, false, 5035, "Print aborted Code=-1, Line=953"},
      {SP_ERROR, 953, true, 0, ""},
      {0, 963, false, 0, ""},  // lacks the not-yet-reported bit
      {0x4001, 963, false, 5035, "Print aborted Code=16385, Line=963"},
  };
  for (const ErrorCase& c : cases) {
    std::string text;
    EXPECT_EQ(PrintErrorMessage(c.code, c.step, c.cancelled, &text), c.id) << c.code;
    EXPECT_EQ(text, c.text);
  }
  ui.dialogs.clear();
  ReportPrintError(SP_OUTOFDISK, 963, false);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Insufficient disk space for spooler, Line=963");
}

// A printer that hands out each page in bands of 100 rows and remembers what
// was asked of it; it draws into a PDF of the graphics layer.
class BandingPrinter : public CPrintTarget {
 public:
  explicit BandingPrinter(HDC hdc) : m_hdc(hdc) {}
  HDC GetDC() const override { return m_hdc; }
  int StartPage() override
  {
    ++pages;
    m_next = 0;
    return ::StartPage(m_hdc);
  }
  int EndPage() override { return endAnswer; }
  int AbortDoc() override
  {
    ++aborts;
    return ::AbortDoc(m_hdc);
  }
  bool Bands() const override { return true; }
  int NextBand(RECT* band) override
  {
    ++bandCalls;
    if (bandCalls == failAtBand)
      return SP_OUTOFMEMORY;
    if (m_next >= 300)
      *band = RECT{0, 0, 0, 0};
    else
      *band = RECT{0, m_next, 200, m_next + 100};
    m_next += 100;
    return 1;
  }
  int pages = 0, aborts = 0, bandCalls = 0, failAtBand = 0, endAnswer = 1;

 private:
  HDC m_hdc;
  int m_next = 0;
};

class PrintPages : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    pdf = (std::filesystem::temp_directory_path() / ("lx_print_pages_" + std::to_string(::getpid()) + ".pdf")).string();
    hdc = CreatePdfPrinterDC(pdf.c_str(), 2, 3, 100);
    ASSERT_NE(hdc, nullptr);
    job.doc = &doc;
    job.printWidth = 200;
    job.printHeight = 300;
  }
  void TearDown() override
  {
    DeleteDC(hdc);
    std::filesystem::remove(pdf);
    MessageFixture::TearDown();
  }
  bool Page()
  {
    return PrintTilePage(job, POINT{0, 0}, SIZE{2000, 3000}, POINT{0, 0}, SIZE{200, 300}, nullptr);
  }
  std::string pdf;
  HDC hdc = nullptr;
  CPlotDoc doc;
  PrintJob job;
};

TEST_F(PrintPages, ABandingPrinterIsDrawnBandByBand)
{
  BandingPrinter printer(hdc);
  job.target = &printer;
  int polls = 0;
  job.keepGoing = [&] { return ++polls > 0; };
  EXPECT_TRUE(Page());
  EXPECT_EQ(printer.bandCalls, 4);  // three bands and the empty one
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(job.pagesPrinted, 1);
}

TEST_F(PrintPages, AFailingBandRequestIsReportedWithItsStep)
{
  BandingPrinter printer(hdc);
  job.target = &printer;
  printer.failAtBand = 2;
  EXPECT_FALSE(Page());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Insufficient memory for spooler, Line=950");
  EXPECT_TRUE(job.aborted);
  EXPECT_FALSE(Page());  // nothing more prints on an aborted job
  EXPECT_EQ(printer.pages, 1);
}

TEST_F(PrintPages, ACancelAnswersFalseAbortsTheJobAndLeavesNoFile)
{
  CHdcPrintTarget printer(hdc);
  job.target = &printer;
  StartDoc(hdc, nullptr);
  EXPECT_TRUE(Page());
  doc.m_printingCancelled = true;
  EXPECT_FALSE(Page());
  EXPECT_TRUE(job.aborted);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(job.pagesPrinted, 1);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(GetPrinterPartialFile(hdc)));
}

TEST_F(PrintPages, TheAbortProcedureStopsAPageAndTheTileLoop)
{
  CHdcPrintTarget printer(hdc);
  job.target = &printer;
  SetPrintAbortDocument(&doc);
  SetAbortProc(hdc, PrintAbortProc);
  static CPlotDoc* s_doc;
  s_doc = &doc;
  // the input the pump dispatches is the user's Cancel
  SetPrintInputPump([] {
    s_doc->m_printingCancelled = true;
    return true;
  });
  TileLayout t;
  t.area = {0, 0, 4 * g_logPerInch, 4 * g_logPerInch};
  t.printWidth = 200;
  t.printHeight = 300;
  t.dpiX = t.dpiY = 100;
  t.overlapX = t.overlapY = 0;
  EXPECT_FALSE(PrintTiles(job, t));
  EXPECT_EQ(job.pagesPrinted, 0);
  EXPECT_TRUE(job.aborted);
  SetPrintInputPump(nullptr);
  SetPrintAbortDocument(nullptr);
}

TEST_F(PrintPages, TilesOfTheRangeAndOfTheListPrint)
{
  CHdcPrintTarget printer(hdc);
  job.target = &printer;
  TileLayout t;
  t.area = {0, 0, 5 * g_logPerInch, 5 * g_logPerInch};  // 3 x 2 tiles of 2 x 3 in
  t.printWidth = 200;
  t.printHeight = 300;
  t.dpiX = t.dpiY = 100;
  t.overlapX = t.overlapY = 0;
  std::vector<RECT> rects;
  ASSERT_EQ(LayOutTileRects(t, &rects), TileLayoutResult::Done);
  ASSERT_EQ(rects.size(), 6u);
  job.rangeMode = 1;
  job.from = 2;
  job.to = 4;
  EXPECT_TRUE(PrintTiles(job, t));
  EXPECT_EQ(job.pagesPrinted, 3);
  job.rangeMode = 2;
  ASSERT_EQ(ParseTileListText(6, "1,6", &job.selection), TileListError::None);
  EXPECT_TRUE(PrintTiles(job, t));
  EXPECT_EQ(job.pagesPrinted, 5);
}

}  // namespace
