// Printers' papers: what a printer reports, and the fallback when it
// reports nothing.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinterInfo>

#include "afx/Printing.h"

TEST(AfxPrinting, PapersOfAPrinterOrTheCommonFour)
{
  // An unknown name gives the four common papers, not an empty list, and a null name takes the
  // same way out.
  std::vector<AfxPaperSize> none = AfxGetPrinterPaperSizes("no printer of this name");
  ASSERT_EQ(none.size(), 4u);
  EXPECT_NE(AfxFindPaperSize(none, 2100, 2970, 25), nullptr);
  EXPECT_EQ(AfxFindPaperSize(none, 2100, 2970, 25)->id, DMPAPER_A4);
  EXPECT_EQ(AfxGetPrinterPaperSizes(nullptr).size(), 4u);
  // every printer the system knows: its own list, each paper as Qt names it
  for (const QString& name : QPrinterInfo::availablePrinterNames()) {
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    std::vector<AfxPaperSize> papers = AfxGetPrinterPaperSizes(name.toUtf8().constData());
    ASSERT_FALSE(papers.empty()) << name.toStdString();
    // A printer that reports no sizes has nothing of its own to compare with, so only the
    // non-empty list is checked for it.
    if (info.supportedPageSizes().isEmpty())
      continue;
    for (const AfxPaperSize& p : papers) {
      QPageSize page(QPageSize::id(p.id));
      QSizeF mm = page.size(QPageSize::Millimeter);
      // Qt answers in millimetres, hence the factor of ten; the shorter side is the width, and one
      // unit is left for rounding.
      EXPECT_NEAR(std::min(mm.width(), mm.height()) * 10, p.width, 1) << name.toStdString() << " " << p.id;
    }
  }
}

TEST(AfxPrinting, FindingAPaperWithinTheTolerance)
{
  std::vector<AfxPaperSize> papers = {{DMPAPER_LETTER, 2159, 2794}, {DMPAPER_A4, 2100, 2970}, {70, 1480, 2100}};
  struct Case {
    // 2125 is exactly 25 from A4's 2100 and 34 from Letter's 2159, so neither matches.
    long w, h;
    short want;  // 0: none
  } cases[] = {{2159, 2794, DMPAPER_LETTER}, {2120, 2990, DMPAPER_A4}, {2125, 2970, 0}, {1480, 2100, 70}, {1000, 1000, 0}};
  for (const Case& c : cases) {
    const AfxPaperSize* p = AfxFindPaperSize(papers, c.w, c.h, 25);
    // No match is a null pointer, turned into 0 here to compare with want.
    EXPECT_EQ(p ? p->id : 0, c.want) << c.w << " x " << c.h;
  }
}
