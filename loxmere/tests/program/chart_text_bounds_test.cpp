// The bounds of the sample states' pies and bar groups with their texts, in
// the program's real windows off screen: the percentage texts of a pie map
// and the value texts of a bar map are measured on the program's reference
// context with the map's label font, as the drawing measures them, so an
// object's bounds follow what that context answers (whatever fonts the
// machine has).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "document/PlotLayer.h"
#include "maps/BarMap.h"
#include "maps/PieMap.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "states_fixture.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

void Tick(CWnd* page, int id)
{
  page->CheckDlgButton(id, 1);
  Command(page, id, BN_CLICKED);
}

// A screen context that answers every text `widen` times as wide as the
// screen does and keeps the fonts it is given.
class WideningContext : public CHdcGDC {
 public:
  explicit WideningContext(double widen) : CHdcGDC(nullptr), m_widen(widen) {}
  void SetFontAttributes(const FONTBUNDLE* rec, const vkc::CFontTable* table, double height, int flags) override
  {
    fonts.push_back(*rec);
    heights.push_back(height);
    CHdcGDC::SetFontAttributes(rec, table, height, flags);
  }
  bool GetTextExtent(const char* text, double* cx, double* cy) override
  {
    if (!CHdcGDC::GetTextExtent(text, cx, cy)) {
      // a screen without fonts: a width the texts' own count cannot give
      *cx = 0.6 * heights.back() * std::string(text).size();
      *cy = heights.back();
    }
    *cx *= m_widen;
    ++answers;
    return true;
  }

  std::vector<FONTBUNDLE> fonts;
  std::vector<double> heights;
  int answers = 0;

 private:
  double m_widen;
};

// The program's reference context replaced for a while; the start-up's one
// put back after.
class ReferenceSwap {
 public:
  explicit ReferenceSwap(CHdcGDC* with) : m_kept(g_app.m_pRefDC) { g_app.m_pRefDC = with; }
  ~ReferenceSwap() { g_app.m_pRefDC = m_kept; }

 private:
  CHdcGDC* m_kept;
};

class ChartTextBounds : public lxtest::StatesFixture {
 protected:
  using SymbolRect = bool (*)(PlotLayer*, DisplayObject*, RECT*);
  std::vector<RECT> Rects(SymbolRect symbolRect)
  {
    std::vector<RECT> out;
    for (DL_Area* a : States()) {
      RECT r{0, 0, 0, 0};
      if (!symbolRect(layer, a, &r))
        r = RECT{0, 0, 0, 0};
      out.push_back(r);
    }
    return out;
  }
  // The map's rectangles on the start-up's reference context, then on one
  // answering each text three times as wide: each object's rectangle holds
  // its first one and those with texts grow, and every measurement was made with the map's label font at
  // its height in logical units.
  void ExpectTheTextsMeasuredOnTheReferenceContext(SymbolRect symbolRect, const FONTBUNDLE& labelFont)
  {
    ASSERT_NE(g_app.m_pRefDC, nullptr) << "the start-up made the reference context";
    const std::vector<RECT> screen = Rects(symbolRect);
    WideningContext wide(3.0);
    std::vector<RECT> widened;
    {
      ReferenceSwap swap(&wide);
      widened = Rects(symbolRect);
    }
    ASSERT_EQ(screen.size(), widened.size());
    // a screen context of the same answers gives the same rectangles
    WideningContext same(1.0);
    std::vector<RECT> again;
    {
      ReferenceSwap swap(&same);
      again = Rects(symbolRect);
    }
    ASSERT_EQ(again.size(), screen.size());
    for (size_t i = 0; i < screen.size(); ++i)
      EXPECT_TRUE(EqualRect(&again[i], &screen[i])) << i;
    int charts = 0, wider = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
      if (screen[i].right <= screen[i].left)
        continue;
      ++charts;
      const RECT& a = screen[i];
      const RECT& b = widened[i];
      EXPECT_TRUE(b.left <= a.left && b.top <= a.top && b.right >= a.right && b.bottom >= a.bottom)
          << i << ": " << a.left << "," << a.top << " " << a.right << "," << a.bottom << " widened " << b.left << ","
          << b.top << " " << b.right << "," << b.bottom;
      wider += b.left < a.left || b.top < a.top || b.right > a.right || b.bottom > a.bottom;
    }
    EXPECT_GT(charts, 40);
    EXPECT_GT(wider, 40) << "the texts measured on the reference context";
    ASSERT_FALSE(wide.fonts.empty());
    EXPECT_GT(wide.answers, 40);
    for (size_t i = 0; i < wide.fonts.size(); ++i) {
      EXPECT_EQ(wide.fonts[i].font, labelFont.font);
      EXPECT_EQ(wide.fonts[i].flags & 0x0001, 0x0001) << "centred";
      EXPECT_DOUBLE_EQ(wide.heights[i], g_logPerInch * labelFont.height / 72.0);
    }
  }
  // Without a reference context the objects keep rectangles holding their
  // charts: the same as on a context that cannot answer.
  void ExpectRectanglesWithoutTheReferenceContext(SymbolRect symbolRect)
  {
    std::vector<RECT> none;
    {
      ReferenceSwap swap(nullptr);
      none = Rects(symbolRect);
    }
    int charts = 0;
    for (const RECT& r : none)
      charts += r.right > r.left && r.bottom > r.top;
    EXPECT_GT(charts, 40);
  }
};

// Map > Pie Map... with percentage texts outside the pies.
TEST_F(ChartTextBounds, APieMapsPercentagesAreMeasuredOnTheReferenceContextWithItsLabelFont)
{
  MapCommand(1083, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 108);
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(1);
    Tick(sheet->GetPage(1), 107);  // percentages
    Tick(sheet->GetPage(1), 110);  // outside the pie
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  const auto* record = dynamic_cast<const PieMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->flags & PIE_PERCENT);
  ASSERT_TRUE(record->flags & PIE_TEXT_OUTSIDE);
  ExpectTheTextsMeasuredOnTheReferenceContext(GetPieMapSymbolRect, record->font);
  ExpectRectanglesWithoutTheReferenceContext(GetPieMapSymbolRect);
}

// Map > Bar Map... with the data value texts.
TEST_F(ChartTextBounds, ABarMapsValueTextsAreMeasuredOnTheReferenceContextWithItsLabelFont)
{
  MapCommand(1084, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 107);
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(1);
    Tick(sheet->GetPage(1), 113);  // data value text
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  const auto* record = dynamic_cast<const BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->flags & BAR_DATA_TEXT);
  ExpectTheTextsMeasuredOnTheReferenceContext(GetBarMapSymbolRect, record->font);
  ExpectRectanglesWithoutTheReferenceContext(GetBarMapSymbolRect);
}

}  // namespace
