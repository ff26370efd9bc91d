// The line graph map on a layer: the mark filled up to each object's value,
// user limits that leave the objects outside without a mark and keep the
// marks of the smallest and largest in-limit values, fewer than two values
// refused with 5120, updates by column, the legend and the command's step.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/LineGraphMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "thematic/ChartRecords.h"
#include "vkwks/WksEngine.h"

namespace {

constexpr COLORREF kGrey = RGB(200, 200, 200);
constexpr COLORREF kGraph = RGB(255, 0, 0);
constexpr COLORREF kProfile = RGB(0, 0, 255);

class LineGraphMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<charttest::CellsScope>(&cells);
    RegisterLineGraphMap();
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Four squares of 24 pixels in a row; values 10, 20, 30, 40 in column 1.
    for (int i = 0; i < 4; ++i) {
      squares.push_back(lxtest::AddFilledSquare(layer, -50000 + i * 25000, -12000, 24000, kGrey));
      cells[{squares[i], 1}] = 10.0 * (i + 1);
    }
  }
  void TearDown() override
  {
    SetLineGraphMapSheetRunner(nullptr);
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  static std::unique_ptr<LineGraphMapData> Settings()
  {
    auto r = std::make_unique<LineGraphMapData>();
    r->variable.column = 1;
    r->width = 200;  // 20 pixels
    r->graphHeight = 200;
    r->baseHeight = 0;
    InitFillBundle(&r->fill, kGraph, RGB(255, 255, 255), 2, -2, 1.0, 2);
    InitFillBundle(&r->profileFill, kProfile, RGB(255, 255, 255), 2, -2, 1.0, 2);
    InitLineBundle(&r->line, kGraph, 5, 0);
    InitLineBundle(&r->profileLine, kProfile, 5, 0);
    return r;
  }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }
  // A pixel in the lower right of square i's mark (inside the profile).
  static COLORREF LowerRight(lxtest::DrawPicture& p, int i) { return p.At(12 + i * 25 + 7, 50 + 7); }
  // A pixel in the lower left of the mark (inside any filled value part
  // beyond the first entry).
  static COLORREF LowerLeft(lxtest::DrawPicture& p, int i) { return p.At(12 + i * 25 - 8, 59); }

  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(LineGraphMapTest, MarksAreFilledUpToTheObjectsValue)
{
  ASSERT_TRUE(ApplyLineGraphMap(layer, *Settings(), 0));
  auto p = Draw();
  EXPECT_EQ(LowerRight(*p, 0), kProfile);  // 10: nothing filled
  EXPECT_EQ(LowerRight(*p, 3), kGraph);    // 40: everything
  EXPECT_EQ(LowerLeft(*p, 1), kGraph);     // 20: the left part
  EXPECT_EQ(LowerRight(*p, 1), kProfile);
  EXPECT_EQ(p->At(12, 40), kGrey);  // above the profile's left end
}

TEST_F(LineGraphMapTest, UserLimitsKeepTheInLimitExtremes)
{
  auto s = Settings();
  s->variable.options = VAR_USER_LIMITS;
  s->variable.userMin = 15;
  s->variable.userMax = 35;
  ASSERT_TRUE(ApplyLineGraphMap(layer, *s, 0));
  const auto* rec = static_cast<const LineGraphMapData*>(GetLayerRecordOfType(layer, MAPTYPE_LINEGRAPH));
  ASSERT_EQ(rec->numColumns, 4);  // 15, 20, 30, 35
  auto p = Draw();
  EXPECT_EQ(LowerRight(*p, 0), kGrey);  // 10 lies outside: no mark
  EXPECT_EQ(LowerRight(*p, 3), kGrey);  // 40 too
  EXPECT_EQ(LowerLeft(*p, 1), kGraph);  // 20, the smallest in-limit value, has its mark
  EXPECT_EQ(LowerLeft(*p, 2), kGraph);  // 30, the largest
  EXPECT_EQ(LowerRight(*p, 2), kProfile);
}

TEST_F(LineGraphMapTest, OneValueIsRefused)
{
  for (DL_Area* s : squares)
    cells[{s, 1}] = 7;
  EXPECT_FALSE(ApplyLineGraphMap(layer, *Settings(), 0));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Column B must contain more than one data value for linked boundaries");
}

TEST_F(LineGraphMapTest, OnlyTheVariableAndIdColumnsRecompute)
{
  ASSERT_TRUE(ApplyLineGraphMap(layer, *Settings(), 0));
  const int computed = LineGraphComputationCount();
  WksRange unrelated{0, 3, 10, 5};
  EXPECT_FALSE(UpdateLineGraphMap(layer, &unrelated));
  EXPECT_EQ(LineGraphComputationCount(), computed);
  cells[{squares[0], 1}] = 25;
  WksRange variable{0, 1, 10, 1};
  EXPECT_TRUE(UpdateLineGraphMap(layer, &variable));
  EXPECT_EQ(LineGraphComputationCount(), computed + 1);
  const auto* rec = static_cast<const LineGraphMapData*>(GetLayerRecordOfType(layer, MAPTYPE_LINEGRAPH));
  EXPECT_EQ(rec->columns[0].value, 20);
}

TEST_F(LineGraphMapTest, LegendShowsTheEnds)
{
  auto s = Settings();
  s->flags = LG_BREAKLINE;
  s->breakValue = 25;
  ASSERT_TRUE(ApplyLineGraphMap(layer, *s, 0));
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_COLOR_DESC_ONLY;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildLineGraphMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT)
      texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Max: 40.00", "Min: 10.00", "Break: 25.00"}));
}

TEST_F(LineGraphMapTest, TheCommandRoadKeepsOneStep)
{
  SetLineGraphMapSheetRunner([](PlotLayer* l) { return ApplyLineGraphMap(l, *Settings(), 0); });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_FALSE(UndoLastTransaction());
}

// A drawing thread draws from its own copy of the record while the
// interface thread applies a new one 500 times (checked under
// ThreadSanitizer too): every pass ends and the last record stays.
TEST_F(LineGraphMapTest, DrawingThreadRacesApply)
{
  ASSERT_TRUE(ApplyLineGraphMap(layer, *Settings(), 0));
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread drawer([&] {
    while (!stop) {
      lxtest::DrawPicture p;
      RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      DrawLineGraphMap(layer, &p.dc, &all, false, nullptr);
      ++passes;
    }
  });
  while (passes == 0)
    std::this_thread::yield();
  // 500 Applies, and more until the drawing thread has made passes while
  // they ran.
  auto s = Settings();
  const int first = passes;
  for (int i = 0; i < 1000000; ++i) {
    s->width = 150 + (i % 2) * 100;
    ASSERT_TRUE(ApplyLineGraphMap(layer, *s, 0));
    if (i >= 499 && i % 2 == 1 && passes >= first + 3)
      break;
  }
  stop = true;
  drawer.join();
  EXPECT_GE(passes.load(), first + 3);
  const auto* rec = dynamic_cast<const LineGraphMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->width, 250);
}

}  // namespace
