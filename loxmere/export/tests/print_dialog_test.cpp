// The print road through dialog 548: Fit to page and Tiles to a PDF file,
// rasterised by pdftoppm at 100 dpi and checked where the map's colours
// fall on the page; the tile outlines the views show while Tiles is chosen;
// printing the selection only; the dialog's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "afx/Dialog.h"
#include "core/Globals.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_test_support.h"
#include "export/PrintDialog.h"
#include "export/PrintTiles.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace fs = std::filesystem;

namespace {

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

COLORREF Px(const CPicture& p, int x, int y)
{
  const uint32_t v = p.At(x, y);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

class PrintRoad : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_nonInteractive = 0;
    L = g_logPerInch;
    list = doc->GetActiveLayer()->GetDisplayList();
    // a 4 x 2 in map: red left half, blue right half
    red = AddSquare(list, 0, 0, 2 * L);
    blue = AddSquare(list, 2 * L, 0, 2 * L);
    for (DL_Area* x : {red, blue}) {
      x->m_fill.pattern = IMA_FS_SOLID;
      x->m_fill.bkMode = IMA_OPAQUE;
      x->m_line.style = IMA_LS_NULL;
    }
    red->m_fill.fgColor = RGB(255, 0, 0);
    blue->m_fill.fgColor = RGB(0, 0, 255);
    pdf = (fs::path(dir) / "map.pdf").string();
  }
  // Runs dialog 548 with the printer "Print to PDF", the method and what
  // else the test sets, and prints.
  bool Print(int methodId, std::function<void(CWnd*)> more = nullptr)
  {
    AfxQueueModalAction([=](CWnd* d) {
      auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
      ASSERT_NE(dlg, nullptr);
      ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
      dlg->CheckRadioButton(3740, 3743, methodId);
      Click(d, methodId);
      if (more)
        more(d);
      Click(d, IDOK);
    });
    CLoxmerePrintDialog dlg(doc.get());
    if (dlg.DoModal() != IDOK)
      return false;
    return RunPrintJob(dlg, doc.get(), pdf.c_str());
  }
  int Pages()
  {
    for (int n = 1;; ++n) {
      const std::string page = (fs::path(dir) / "page").string();
      std::system(("pdftoppm -r 10 -png -f " + std::to_string(n) + " -l " + std::to_string(n) + " -singlefile " +
                   pdf + " " + page + " >/dev/null 2>&1")
                      .c_str());
      if (!fs::exists(page + ".png"))
        return n - 1;
      fs::remove(page + ".png");
    }
  }
  CPicture Page(int n, int dpi)
  {
    const std::string page = (fs::path(dir) / ("p" + std::to_string(n))).string();
    std::system(("pdftoppm -r " + std::to_string(dpi) + " -png -f " + std::to_string(n) + " -l " + std::to_string(n) +
                 " -singlefile " + pdf + " " + page)
                    .c_str());
    CPicture p;
    EXPECT_TRUE(LoadPicture((page + ".png").c_str(), p));
    return p;
  }

  int L = 0;
  CDisplayList* list = nullptr;
  DL_Area* red = nullptr;
  DL_Area* blue = nullptr;
  std::string pdf;
};

TEST_F(PrintRoad, FitToPagePutsTheMapAcrossTheLetterPage)
{
  ASSERT_TRUE(Print(3741));
  ASSERT_TRUE(fs::exists(pdf));
  if (!Have("pdftoppm"))
    GTEST_SKIP() << "pdftoppm is not installed";
  const CPicture page = Page(1, 100);
  ASSERT_EQ(page.width, 850);  // Letter at 100 dpi
  ASSERT_EQ(page.height, 1100);
  // 8.5 in wide: the 4 x 2 in map is drawn 8.5 x 4.25 in, centred
  const int top = (1100 - 425) / 2;
  EXPECT_EQ(Px(page, 100, top + 200), RGB(255, 0, 0));
  EXPECT_EQ(Px(page, 750, top + 200), RGB(0, 0, 255));
  EXPECT_EQ(Px(page, 425, top - 30), RGB(255, 255, 255));
  EXPECT_EQ(Px(page, 425, top + 455), RGB(255, 255, 255));
}

TEST_F(PrintRoad, TilesPrintOnePageEachFromTheBottomRowWithTheOverlap)
{
  // scale 400: a tile holds 2.125 x 2.75 in of the 4 x 2 in map, the
  // 0.25 in overlap is 0.0625 in of map and 25 pixels on paper at 100 dpi
  ASSERT_TRUE(Print(3742, [](CWnd* d) { d->SetDlgItemText(3736, "400"); }));
  EXPECT_EQ(doc->m_printTiles.size(), 0u);  // the dialog is gone: no outlines
  if (!Have("pdftoppm"))
    GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_EQ(Pages(), 2);
  const CPicture first = Page(1, 100);
  const CPicture second = Page(2, 100);
  ASSERT_FALSE(first.IsEmpty());
  ASSERT_FALSE(second.IsEmpty());
  const int y = 1100 - 60;
  // the first tile starts one overlap left of and below the map
  EXPECT_EQ(Px(first, 10, y), RGB(255, 255, 255));
  EXPECT_EQ(Px(first, 40, 1100 - 10), RGB(255, 255, 255));
  EXPECT_EQ(Px(first, 40, y), RGB(255, 0, 0));
  // its last 25 pixels are the second tile's first 25: the blue half begins
  // at the second tile's left edge
  EXPECT_EQ(Px(first, 850 - 30, y), RGB(255, 0, 0));
  EXPECT_EQ(Px(first, 850 - 20, y), RGB(0, 0, 255));
  EXPECT_EQ(Px(second, 5, y), RGB(0, 0, 255));
  EXPECT_EQ(Px(second, 20, y), RGB(0, 0, 255));
  // the map is 8 in tall on paper: white above it
  EXPECT_EQ(Px(first, 40, 1100 - 25 - 800 - 20), RGB(255, 255, 255));
}

TEST_F(PrintRoad, TheViewShowsTileOutlinesWhileTilesIsChosen)
{
  auto outlineShown = [&] {
    CDibGDC dib(400, 200, 32);
    dib.FillDib(RGB(255, 255, 255));
    dib.SetMapMode(IMA_MM_ANISOTROPIC);
    dib.SetWindowOrg(-L, -L);
    dib.SetWindowExt(8 * L, 4 * L);
    dib.SetViewportOrg(0, 0);
    dib.SetViewportExt(400, 200);
    RECT r{-10 * L, -10 * L, 10 * L, 10 * L};
    doc->Draw(&dib, &r, false);
    int redOutline = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x)
        if (dib.GetDibPixel(x, y) == RGB(255, 0, 0) && (x < 40 || x > 360 || y < 40 || y > 160))
          ++redOutline;  // outside the map: only tile outlines are red there
    return redOutline > 0;
  };
  CLoxmerePrintDialog dlg(doc.get());
  ASSERT_TRUE(dlg.SelectPrinter("Print to PDF"));
  dlg.m_method = 2;
  dlg.ApplyMethodRule();
  EXPECT_FALSE(doc->m_printTiles.empty());
  EXPECT_TRUE(outlineShown());
  dlg.m_method = 1;
  dlg.ApplyMethodRule();
  EXPECT_TRUE(doc->m_printTiles.empty());
  EXPECT_FALSE(outlineShown());
}

TEST_F(PrintRoad, SelectionPrintsOnlyTheSelectedObjects)
{
  Select(blue);
  ASSERT_TRUE(Print(3741, [](CWnd* d) {
    d->CheckRadioButton(1056, 1058, 1057);
  }));
  if (!Have("pdftoppm"))
    GTEST_SKIP() << "pdftoppm is not installed";
  const CPicture page = Page(1, 100);
  const int top = (1100 - 425) / 2;
  EXPECT_EQ(Px(page, 100, top + 200), RGB(255, 255, 255));  // red is not selected
  EXPECT_EQ(Px(page, 750, top + 200), RGB(0, 0, 255));
}

TEST_F(PrintRoad, ABadTileListKeepsTheDialogOpen)
{
  int opened = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ++opened;
    auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
    ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
    dlg->CheckRadioButton(3740, 3743, 3742);
    Click(d, 3742);
    dlg->CheckRadioButton(3745, 3747, 3747);
    Click(d, 3747);
    EXPECT_TRUE(d->GetDlgItem(3751)->IsWindowEnabled());
    EXPECT_FALSE(d->GetDlgItem(3748)->IsWindowEnabled());
    d->SetDlgItemText(3751, "1, 3");
    ui.dialogs.clear();
    Click(d, IDOK);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_NE(ui.dialogs[0].text.find("Format not recognized"), std::string::npos);
    d->SetDlgItemText(3751, "0");
    Click(d, IDOK);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].text.rfind("Value must be >= 1 and <= ", 0), 0u) << ui.dialogs[1].text;
    EXPECT_TRUE(d->IsWindowVisible());
    d->SetDlgItemText(3751, "1");
    Click(d, IDOK);
  });
  CLoxmerePrintDialog dlg(doc.get());
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(opened, 1);
  ASSERT_FALSE(dlg.m_tileSelection.empty());
  EXPECT_TRUE(dlg.m_tileSelection[0]);
}

}  // namespace

namespace {

// What the input pump saw of the "Printing" box while the job ran; with
// cancel set it answers the box's Cancel the first time.
struct ProgressWatch {
  static ProgressWatch* s_current;
  bool cancel = false;
  int calls = 0;
  bool visible = false;
  std::string document, printer;
  static bool Pump()
  {
    ProgressWatch& w = *s_current;
    CMapPrintProgress* box = CurrentMapPrintProgress();
    if (!box)
      return false;
    if (++w.calls == 1) {
      w.visible = box->IsWindowVisible() != FALSE;
      w.document = box->Line(0);
      w.printer = box->Line(1);
    }
    if (w.cancel)
      box->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return false;
  }
};
ProgressWatch* ProgressWatch::s_current = nullptr;

}  // namespace

TEST_F(PrintRoad, ThePrintingBoxNamesTheDocumentAndThePrinterWhileTheJobRuns)
{
  ProgressWatch watch;
  ProgressWatch::s_current = &watch;
  SetPrintInputPump(ProgressWatch::Pump);
  const bool printed = Print(3741);
  SetPrintInputPump(nullptr);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(fs::exists(pdf));
  ASSERT_GT(watch.calls, 0);
  EXPECT_TRUE(watch.visible);
  EXPECT_EQ(watch.document.rfind("Printing '", 0), 0u) << watch.document;
  EXPECT_EQ(watch.document.substr(watch.document.size() - 8), "' on the") << watch.document;
  EXPECT_EQ(watch.printer, "Print to PDF to '" + pdf + "'");
  EXPECT_EQ(CurrentMapPrintProgress(), nullptr);  // gone with the job
}

TEST_F(PrintRoad, ThePrintingBoxsCancelStopsTheJobAndLeavesNoFile)
{
  ProgressWatch watch;
  watch.cancel = true;
  ProgressWatch::s_current = &watch;
  SetPrintInputPump(ProgressWatch::Pump);
  ui.dialogs.clear();
  // tiles at 400 %: many pages, of which the cancel lets none finish
  const bool printed = Print(3742, [](CWnd* d) { d->SetDlgItemText(3736, "400"); });
  SetPrintInputPump(nullptr);
  EXPECT_FALSE(printed);
  EXPECT_GT(watch.calls, 0);
  EXPECT_TRUE(doc->m_printingCancelled);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;  // a cancel is no error
  EXPECT_EQ(CurrentMapPrintProgress(), nullptr);
}
