// The pie map on a layer: slice angles read back from the picture along a
// circle about the centroid, a slice of nearly all the total drawn as a full
// circle, "Left" beside the centroid, a 3-D pie of many thin front slices
// drawn without an error, updates by column, the legend's samples, and the
// command's undo step.
#include <gtest/gtest.h>

#include <cmath>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieMap.h"
#include "maps/tests/chart_test_support.h"
#include "thematic/ChartRecords.h"
#include "vkwks/WksEngine.h"

namespace {

constexpr COLORREF kGrey = RGB(200, 200, 200);
const COLORREF kFills[4] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 160, 0), RGB(255, 200, 0)};

class PieMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<charttest::CellsScope>(&cells);
    RegisterPieMap();
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;  // a thousandth of an inch is 100 units, a pixel 1000
    layer = doc->GetActiveLayer();
    square = lxtest::AddFilledSquare(layer, -40000, -40000, 80000, kGrey);
    SetValues({10, 20, 30, 40});
  }
  void TearDown() override
  {
    SetPieMapSheetRunner(nullptr);
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  void SetValues(const std::vector<double>& v)
  {
    cells.clear();
    for (size_t i = 0; i < v.size(); ++i)
      cells[{square, static_cast<int>(i) + 1}] = v[i];
  }
  static std::unique_ptr<PieMapData> Settings(int n, WORD flags = 0)
  {
    auto r = std::make_unique<PieMapData>(n);
    r->flags = flags;
    InitLineBundle(&r->outline, RGB(0, 0, 0), 5, 0);
    for (int i = 0; i < n; ++i) {
      PieSlice& s = r->Slices()[i];
      s.column = i + 1;
      s.minRadius = 100;
      s.maxRadius = 300;  // 30 pixels
      InitFillBundle(&s.fill, kFills[i % 4], RGB(255, 255, 255), 2, -2, 1.0, 2);
    }
    return r;
  }
  std::unique_ptr<lxtest::DrawPicture> Draw() { return charttest::DrawDocument(doc.get()); }
  static std::vector<COLORREF> Pixels(lxtest::DrawPicture& p) { return charttest::PicturePixels(p); }
  // The colour along a circle of radius r pixels about the picture's centre,
  // a sample every tenth of a degree.
  static std::vector<COLORREF> AlongCircle(lxtest::DrawPicture& p, double r)
  {
    std::vector<COLORREF> out;
    for (int k = 0; k < 3600; ++k) {
      double a = k * 0.1 * 3.14159265358979323846 / 180.0;
      out.push_back(p.At(static_cast<int>(std::floor(50.0 + r * std::cos(a))),
                         static_cast<int>(std::floor(50.0 - r * std::sin(a)))));
    }
    return out;
  }
  const PieMapData* Record() { return static_cast<const PieMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PIE)); }

  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  DL_Area* square = nullptr;
};

TEST_F(PieMapTest, SliceAnglesOnThePictureMatchTheCumulativeSums)
{
  ASSERT_TRUE(ApplyPieMap(layer, *Settings(4), 0));
  auto p = Draw();
  std::vector<COLORREF> ring = AlongCircle(*p, 20.0);
  // Where each slice's colour starts, going counter-clockwise from 0.
  const double ends[4] = {36, 108, 216, 360};
  for (int i = 0; i < 4; ++i) {
    double start = i == 0 ? 0 : ends[i - 1];
    // The middle of the slice has its colour.
    int mid = static_cast<int>((start + ends[i]) / 2 * 10);
    EXPECT_EQ(ring[mid], kFills[i]) << i;
    // The first tenth of a degree of the next colour lies within 1 degree of the end.
    if (i < 3) {
      int k = mid;
      while (k < 3600 && ring[k] != kFills[i + 1])
        ++k;
      EXPECT_NEAR(k / 10.0, ends[i], 1.0) << i;
    }
  }
}

TEST_F(PieMapTest, NearlyAllOfTheTotalIsAFullCircleWithOneRadiusLine)
{
  SetValues({1000000, 1});
  auto s = Settings(2);
  InitLineBundle(&s->outline, RGB(0, 0, 0), 0, 0);  // a visible outline
  ASSERT_TRUE(ApplyPieMap(layer, *s, 0));
  auto p = Draw();
  std::vector<COLORREF> ring = AlongCircle(*p, 20.0);
  int first = 0, black = 0;
  for (COLORREF c : ring) {
    first += c == kFills[0];
    black += c == RGB(0, 0, 0);
  }
  EXPECT_GT(first, 3500);      // all but the line
  EXPECT_GT(black, 0);         // the radius line at 0 degrees
  EXPECT_EQ(ring[1800], kFills[0]);
}

TEST_F(PieMapTest, LeftPutsTheRightEdgeOnTheCentroid)
{
  auto s = Settings(4);
  s->offsetType = OFFSET_LEFT;
  ASSERT_TRUE(ApplyPieMap(layer, *s, 0));
  auto p = Draw();
  EXPECT_EQ(p->At(52, 50), kGrey);
  EXPECT_NE(p->At(45, 50), kGrey);
  EXPECT_NE(p->At(25, 50), kGrey);
  RECT r;
  ASSERT_TRUE(GetPieMapSymbolRect(layer, square, &r));
  EXPECT_NEAR(r.right, 0, 1);
  EXPECT_NEAR(r.left, -60000, 1);
}

TEST_F(PieMapTest, ThreeDWallOfManyThinFrontSlicesDraws)
{
  std::vector<double> v(20, 1.0);
  v[0] = 180;
  v[1] = 162;
  SetValues(v);
  auto s = Settings(20, PIE_3D | PIE_ONE_WALL_FILL | PIE_PERCENT);
  InitFillBundle(&s->wallFill, RGB(90, 90, 90), RGB(255, 255, 255), 2, -2, 1.0, 2);
  ASSERT_TRUE(ApplyPieMap(layer, *s, 0));
  auto p = Draw();
  EXPECT_TRUE(ui.dialogs.empty());
  // The wall below the front of the pie: the top is 15 pixels high, the
  // wall (50 thousandths = 5 pixels) below it.
  int wall = 0;
  for (int y = 60; y < 75; ++y)
    wall += p->At(50, y) == RGB(90, 90, 90);
  EXPECT_GT(wall, 2);
}

TEST_F(PieMapTest, OnlyTheSliceAndIdColumnsRecompute)
{
  ASSERT_TRUE(ApplyPieMap(layer, *Settings(4), 0));
  const int computed = PieComputationCount();
  const PieMapData* before = Record();
  WksRange unrelated{0, 6, 10, 8};
  EXPECT_FALSE(UpdatePieMap(layer, &unrelated));
  EXPECT_EQ(PieComputationCount(), computed);
  EXPECT_EQ(Record(), before);
  WksRange slice{0, 3, 10, 3};
  EXPECT_TRUE(UpdatePieMap(layer, &slice));
  EXPECT_EQ(PieComputationCount(), computed + 1);
}

TEST(PieLegendSamples, StepsOverTenAreMadeWhole)
{
  EXPECT_EQ(PieLegendSampleValues(0, 25, 3), (std::vector<double>{0, 12, 25}));
  EXPECT_EQ(PieLegendSampleValues(3.5, 103.7, 3), (std::vector<double>{4, 54, 103}));
  EXPECT_EQ(PieLegendSampleValues(0, 8, 3), (std::vector<double>{0, 4, 8}));
  EXPECT_EQ(PieLegendSampleValues(2, 8, 1), (std::vector<double>{8}));
  EXPECT_EQ(PieLegendSampleValues(2, 8, 0), (std::vector<double>{8}));
}

TEST(PieLegendSamples, AZeroMinimumLeavesOutTheSampleOfRadiusZero)
{
  // Four samples over 0..9 (steps of 3), the first not shown.
  EXPECT_EQ(PieLegendSampleValues(0, 9, 3, true), (std::vector<double>{3, 6, 9}));
  // Whole steps over 10 between rounded limits: 0, 33, 66, 100 less the first.
  EXPECT_EQ(PieLegendSampleValues(0, 100, 3, true), (std::vector<double>{33, 66, 100}));
  EXPECT_EQ(PieLegendSampleValues(2, 8, 1, true), (std::vector<double>{8}));
}

TEST_F(PieMapTest, LegendHasAWedgePerVariableAndSizeSamples)
{
  ASSERT_TRUE(ApplyPieMap(layer, *Settings(4), 0));
  for (int samples : {3, 1}) {
    LegendLayout layout;
    vkc::InitFixedLabelFormat(&layout.numberFormat);
    layout.options = LEG_ASCEND;
    layout.samples = samples;
    FONTBUNDLE font;
    font.height = 10;
    ASSERT_TRUE(BuildPieMapLegend(layer, &layout, &font));
    int boxes = 0, circles = 0;
    std::vector<std::string> texts;
    for (const LegendItem& item : layout.items) {
      boxes += item.kind == LegendItem::BOX;
      circles += item.kind == LegendItem::CIRCLE;
      if (item.kind == LegendItem::TEXT)
        texts.push_back(item.text);
    }
    EXPECT_EQ(boxes, 4);
    EXPECT_EQ(circles, samples);
    EXPECT_EQ(texts[0], "Column B");
    EXPECT_EQ(texts.back(), "100.00");  // the one sum
  }
}

// The legend's arrangement flags: variable entries and size samples
// stacked or side by side, texts left of their samples; several variables
// sized by their own ranges keep their samples side by side.
TEST_F(PieMapTest, LegendArrangementFollowsTheLayoutFlags)
{
  struct Case {
    WORD options;
    int sizeMapping;
    bool varsStacked, samplesStacked, textLeft;
  };
  const Case cases[] = {
      {LEG_ASCEND | LEG_VERT_VARS | LEG_VERT_SAMPLES, 0, true, true, false},
      {LEG_ASCEND, 0, false, false, false},
      {LEG_ASCEND | LEG_VERT_VARS | LEG_VERT_SAMPLES | LEG_TEXT_LEFT_OF_SAMPLE, 0, true, true, true},
      {LEG_ASCEND | LEG_VERT_VARS | LEG_VERT_SAMPLES, 1, true, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PieMapData> settings = Settings(3);
    settings->sizeMapping = c.sizeMapping;
    ASSERT_TRUE(ApplyPieMap(layer, *settings, 0));
    LegendLayout layout;
    vkc::InitFixedLabelFormat(&layout.numberFormat);
    layout.options = c.options;
    layout.samples = 3;
    layout.gap = 20;
    FONTBUNDLE font;
    font.height = 10;
    ASSERT_TRUE(BuildPieMapLegend(layer, &layout, &font));
    std::vector<RECT> wedges, circles, texts;
    for (const LegendItem& item : layout.items)
      (item.kind == LegendItem::BOX ? wedges : item.kind == LegendItem::CIRCLE ? circles : texts).push_back(item.rect);
    ASSERT_EQ(wedges.size(), 3u);
    ASSERT_EQ(circles.size(), 3u);
    ASSERT_EQ(texts.size(), 6u);  // a name per wedge, then a label per sample
    for (size_t i = 1; i < 3; ++i) {
      if (c.varsStacked) {
        EXPECT_EQ(wedges[i].left, wedges[0].left) << c.options;
        EXPECT_GT(wedges[i].top, wedges[i - 1].top) << c.options;
      } else {
        EXPECT_EQ(wedges[i].top, wedges[0].top) << c.options;
        EXPECT_GT(wedges[i].left, wedges[i - 1].right) << c.options;
      }
      const int centreY = (circles[i].top + circles[i].bottom) / 2, previousY = (circles[i - 1].top + circles[i - 1].bottom) / 2;
      if (c.samplesStacked) {
        EXPECT_GT(circles[i].top, circles[i - 1].top) << c.options;
      } else {
        EXPECT_NEAR(centreY, previousY, 1) << c.options;
        EXPECT_GT(circles[i].left, circles[i - 1].right) << c.options;
      }
    }
    for (size_t i = 0; i < 3; ++i) {
      // Each name beside (stacked) or below (side by side) its wedge.
      const RECT& name = texts[i];
      if (!c.varsStacked)
        EXPECT_GT(name.top, wedges[i].bottom) << c.options;
      else if (c.textLeft)
        EXPECT_LT(name.right, wedges[i].left) << c.options;
      else
        EXPECT_GT(name.left, wedges[i].right) << c.options;
      // Every sample below every wedge.
      EXPECT_GT(circles[i].top, wedges[2].top) << c.options;
      const RECT& label = texts[3 + i];
      if (c.samplesStacked && c.textLeft)
        EXPECT_LT(label.right, circles[i].left) << c.options;
      else if (c.samplesStacked)
        EXPECT_GT(label.left, circles[i].right) << c.options;
      else
        EXPECT_GT(label.top, circles[i].bottom) << c.options;
    }
  }
}

TEST_F(PieMapTest, WithMinimumRadiiZeroNoSampleHasRadiusZero)
{
  std::unique_ptr<PieMapData> s = Settings(2);
  for (int i = 0; i < 2; ++i)
    s->Slices()[i].minRadius = 0;
  ASSERT_TRUE(ApplyPieMap(layer, *s, 0));
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_ASCEND;
  layout.samples = 3;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildPieMapLegend(layer, &layout, &font));
  int circles = 0;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::CIRCLE) {
      ++circles;
      EXPECT_GT(item.rect.right - item.rect.left, 0);
    }
  EXPECT_EQ(circles, 3);
}

TEST_F(PieMapTest, TheCommandRoadKeepsOneStepAndNoneOnCancel)
{
  SetPieMapSheetRunner([](PlotLayer* l) { return ApplyPieMap(l, *Settings(4, PIE_3D), 0); });
  auto base = Pixels(*Draw());
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  EXPECT_NE(Pixels(*Draw()), base);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(Pixels(*Draw()), base);
  SetPieMapSheetRunner([](PlotLayer*) { return false; });
  CreateOrEditMapLayer(layer, MAP_PIE, false, "");
  EXPECT_FALSE(UndoLastTransaction());
}

}  // namespace

namespace {

// Turned sample labels: with the samples side by side and vertical labels,
// every sample's and variable's text is turned by -90 degrees in a
// rectangle a text height wide; without, none is turned.
TEST_F(PieMapTest, VerticalSampleLabelsAreTurned)
{
  ASSERT_TRUE(ApplyPieMap(layer, *Settings(1), 0));
  for (bool vertical : {true, false}) {
    LegendLayout layout;
    vkc::InitFixedLabelFormat(&layout.numberFormat);
    layout.options = static_cast<WORD>(LEG_ASCEND | (vertical ? LEG_VERT_SAMPLE_LABEL : 0));
    layout.samples = 3;
    FONTBUNDLE font;
    font.height = 10;
    ASSERT_TRUE(BuildPieMapLegend(layer, &layout, &font));
    const int h = LegendTextHeight(&font);
    int turned = 0, texts = 0;
    for (const LegendItem& item : layout.items) {
      if (item.kind != LegendItem::TEXT || item.text == "Column B")
        continue;
      ++texts;
      if (item.angle == -90.0) {
        ++turned;
        EXPECT_EQ(item.rect.right - item.rect.left, h - h % 2) << item.text;
      } else {
        EXPECT_EQ(item.angle, 0.0) << item.text;
      }
    }
    EXPECT_EQ(turned, vertical ? texts : 0);
    EXPECT_GE(texts, 3);
  }
}

}  // namespace
