// The sample map printed with Fit to page through dialog 548 to a PDF
// file: pdftoppm's page at 100 dpi shows every state in its colour where
// the document, drawn off screen with the page's mapping, has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "afx/Dialog.h"
#include "document/DocumentFile.h"
#include "export/PrintDialog.h"
#include "export/PrintTiles.h"
#include "link/tests/link_support.h"
#include "maps/tests/sample_map_support.h"
#include "screenshot/Picture.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

class SamplePrint : public lxtest::SampleMapFixture {};

TEST_F(SamplePrint, FitToPageShowsEachStateInItsColourAtItsPagePosition)
{
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftoppm is not installed";
  CPlotDoc sample;
  CurrentDocScope scope(&sample, nullptr);
  ASSERT_TRUE(OpenDocumentFile(sample, path.c_str()));
  g_nonInteractive = 0;
  AfxQueueModalAction([](CWnd* d) {
    auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
    dlg->CheckRadioButton(3740, 3743, 3741);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(3741, 0), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  });
  CLoxmerePrintDialog dlg(&sample);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  const std::string pdf = (dir / "sample.pdf").string();
  ASSERT_TRUE(RunPrintJob(dlg, &sample, pdf.c_str()));
  g_nonInteractive = 1;
  const std::string page = (dir / "page").string();
  ASSERT_EQ(std::system(("pdftoppm -r 100 -png -singlefile " + pdf + " " + page).c_str()), 0);
  CPicture printed;
  ASSERT_TRUE(LoadPicture((page + ".png").c_str(), printed));
  ASSERT_EQ(printed.width, 850);
  ASSERT_EQ(printed.height, 1100);

  // the document drawn with the page's mapping at 100 dpi
  POINT wo, vo;
  SIZE we, ve;
  SinglePageMapping(1, dlg.m_printArea, 100, 850, 1100, 100, 100, &wo, &we, &vo, &ve);
  CDibGDC dib(850, 1100, 32);
  dib.FillDib(RGB(255, 255, 255));
  dib.SetMapMode(IMA_MM_ISOTROPIC);
  dib.SetWindowOrg(wo.x, wo.y);
  dib.SetWindowExt(we.cx, we.cy);
  dib.SetViewportOrg(vo.x, vo.y);
  dib.SetViewportExt(ve.cx, ve.cy);
  RECT r = dlg.m_printArea;
  sample.Draw(&dib, &r, false);

  int coloured = 0, same = 0;
  for (int y = 0; y < 1100; y += 3)
    for (int x = 0; x < 850; x += 3) {
      const COLORREF want = dib.GetDibPixel(x, y);
      if (want == RGB(255, 255, 255))
        continue;
      // inside a state: a pixel whose eight neighbours have its colour
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; dy += 2)
        for (int dx = -2; dx <= 2 && inside; dx += 2)
          inside = x + dx >= 0 && y + dy >= 0 && x + dx < 850 && y + dy < 1100 && dib.GetDibPixel(x + dx, y + dy) == want;
      if (!inside)
        continue;
      ++coloured;
      const uint32_t v = printed.At(x, y);
      const int pr = (v >> 16) & 255, pg = (v >> 8) & 255, pb = v & 255;
      if (std::abs(pr - GetRValue(want)) <= 8 && std::abs(pg - GetGValue(want)) <= 8 && std::abs(pb - GetBValue(want)) <= 8)
        ++same;
    }
  EXPECT_GT(coloured, 5000);  // the map fills much of the page
  EXPECT_GE(same, coloured * 98 / 100) << same << " of " << coloured;
}

}  // namespace
