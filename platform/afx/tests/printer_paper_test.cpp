// The paper of a printer description: the printer's own paper within
// 2.5 mm, else a custom size; a description without blocks changes nothing.
#include <gtest/gtest.h>

#include "afx/PrinterPaper.h"
#include "win/memory.h"

namespace {

// Lengths are in tenths of a millimetre, so A4 is 2100 by 2970; id is the value dmPaperSize must
// hold after the request.
struct PaperCase {
  long width, length;
  short id;
};

TEST(PrinterPaper, SizesMatchThePrintersPapersWithinTolerance)
{
  HGLOBAL mode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
  HGLOBAL names = AfxMakeDevNames("Print to PDF", false);
  {
    CPrinterPaper paper(mode, names);
    ASSERT_GT(paper.GetPaperSizes(nullptr), 0);
    // 2120 x 2990 is 20 units off A4 on both sides and still counts as A4, while 2125 x 2970 is
    // exactly 25 off in width and becomes a custom size: the limit itself no longer matches.
    for (const PaperCase& c : {PaperCase{2100, 2970, DMPAPER_A4}, PaperCase{2120, 2990, DMPAPER_A4},
                               PaperCase{2125, 2970, DMPAPER_USER}, PaperCase{2159, 2794, DMPAPER_LETTER},
                               PaperCase{1000, 1500, DMPAPER_USER}}) {
      ASSERT_TRUE(paper.SetPaperDimensions(c.width, c.length)) << c.width;
      EXPECT_EQ(paper.m_pDevMode->dmPaperSize, c.id) << c.width << " x " << c.length;
      long w = 0, l = 0;
      paper.GetPaperDimensions(&w, &l);
      // A custom size reads back exactly; a matched paper reads back with its own dimensions,
      // which may differ from the request.
      if (c.id == DMPAPER_USER) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(l, c.length);
      } else {
        EXPECT_NEAR(w, c.width, 25);
        EXPECT_NEAR(l, c.length, 25);
      }
    }
    std::vector<short> ids;
    EXPECT_EQ(GetPrinterPaperList("Print to PDF", &ids), paper.GetPaperSizes(nullptr));
  }
  // The inner block has ended the paper's life before the two blocks it was built from are freed.
  GlobalFree(mode);
  GlobalFree(names);
}

TEST(PrinterPaper, WithoutBlocksNothingIsSupported)
{
  CPrinterPaper paper(nullptr, nullptr);
  EXPECT_EQ(paper.GetSupportedFields(), 0u);
  EXPECT_FALSE(paper.SetPaperSize(DMPAPER_A4));
  EXPECT_FALSE(paper.SetPaperWidth(2100));
  EXPECT_FALSE(paper.SetPaperDimensions(2100, 2970));
  long w = 0, l = 0;
  // The getter fills both outputs even without a description: 8.5 by 11 inches at 254 units an
  // inch.
  paper.GetPaperDimensions(&w, &l);
  EXPECT_EQ(w, 2159);  // US Letter
  EXPECT_EQ(l, 2794);
}

}  // namespace
