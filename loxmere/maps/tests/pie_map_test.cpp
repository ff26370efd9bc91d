// The pie map on a layer: slice angles read back from the picture along a
// circle about the centroid, a slice of nearly all the total drawn as a full
// circle, "Left" beside the centroid, a 3-D pie of many thin front slices
// drawn without an error, updates by column, the legend's samples, and the
// command's undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieGeometry.h"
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

// The legend's items read back: the variable entries (a 42-point wedge, a
// wall with a 3-D pie, the name), the wedges naming the rows of values of a
// table, and the size samples (the shapes of one sample, then its labels).
struct PieLegendParts {
  std::vector<const LegendItem*> wedges, walls, names, tableWedges;
  struct Sample {
    std::vector<const LegendItem*> shapes;
    std::vector<const LegendItem*> labels;
    RECT rect{0, 0, 0, 0};
  };
  std::vector<Sample> samples;
};

PieLegendParts ReadPieLegend(const LegendLayout& layout, int variables)
{
  PieLegendParts parts;
  size_t i = 0;
  const auto& items = layout.items;
  for (int v = 0; v < variables && i < items.size(); ++v) {
    if (items[i].kind == LegendItem::AREA && items[i].points.size() == 42)
      parts.wedges.push_back(&items[i++]);
    if (i < items.size() && items[i].kind == LegendItem::AREA && items[i].points.size() == 81)
      parts.walls.push_back(&items[i++]);
    if (i < items.size() && items[i].kind == LegendItem::TEXT)
      parts.names.push_back(&items[i++]);
  }
  while (i < items.size() && items[i].kind == LegendItem::AREA && items[i].points.size() == 42)
    parts.tableWedges.push_back(&items[i++]);
  while (i < items.size()) {
    PieLegendParts::Sample sample;
    while (i < items.size() && items[i].kind != LegendItem::TEXT)
      sample.shapes.push_back(&items[i++]);
    while (i < items.size() && items[i].kind == LegendItem::TEXT)
      sample.labels.push_back(&items[i++]);
    if (!sample.shapes.empty()) {
      sample.rect = sample.shapes[0]->rect;
      for (const LegendItem* s : sample.shapes) {
        sample.rect.left = std::min(sample.rect.left, s->rect.left);
        sample.rect.top = std::min(sample.rect.top, s->rect.top);
        sample.rect.right = std::max(sample.rect.right, s->rect.right);
        sample.rect.bottom = std::max(sample.rect.bottom, s->rect.bottom);
      }
    }
    parts.samples.push_back(sample);
  }
  return parts;
}

// The angle (degrees, counter-clockwise as seen, y down) of p about c.
double AngleAbout(const GPOINT& c, const GPOINT& p)
{
  double a = std::atan2(-(p.y - c.y), p.x - c.x) * 180.0 / 3.14159265358979323846;
  return a < 0 ? a + 360 : a;
}

LegendLayout BuildLegend(PlotLayer* layer, WORD options, int samples)
{
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = options;
  layout.samples = samples;
  layout.gap = 20;
  FONTBUNDLE font;
  font.height = 10;
  EXPECT_TRUE(BuildPieMapLegend(layer, &layout, &font));
  return layout;
}

TEST(PieLegendWedge, FortyPointsOnTheEllipseCentredOnTheDownwardDirection)
{
  GPOINT p[40];
  const GRECT box{0, 0, 400, 200};
  ASSERT_TRUE(ComputeLegendWedgePoints(72, 40, p, box));
  const GPOINT c{200, 100};
  EXPECT_NEAR(AngleAbout(c, p[0]), 234, 1e-6);
  EXPECT_NEAR(AngleAbout(c, p[39]), 306, 1e-6);
  for (const GPOINT& q : p) {
    const double dx = (q.x - c.x) / 200, dy = (q.y - c.y) / 100;
    EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-9);
    EXPECT_GT(q.y, c.y);  // below the centre
  }
  // an odd count puts the middle point at the bottom middle exactly
  GPOINT odd[41];
  ASSERT_TRUE(ComputeLegendWedgePoints(72, 41, odd, box));
  EXPECT_EQ(odd[20].x, 200);
  EXPECT_EQ(odd[20].y, 200);
  EXPECT_FALSE(ComputeLegendWedgePoints(72, 1, p, box));
  EXPECT_FALSE(ComputeLegendWedgePoints(72, 40, p, GRECT{0, 0, 0, 200}));
}

// Four variables: a 72-degree wedge per variable in its fill, and size
// samples that are pies of four equal slices in the four fills; one
// variable: one wedge and circles of its one colour.
TEST_F(PieMapTest, LegendHasAWedgePerVariableAndSizeSamples)
{
  for (int variables : {4, 1}) {
    SCOPED_TRACE(variables);
    ASSERT_TRUE(ApplyPieMap(layer, *Settings(variables), 0));
    for (int samples : {3, 1}) {
      SCOPED_TRACE(samples);
      const LegendLayout layout = BuildLegend(layer, LEG_ASCEND, samples);
      const PieLegendParts parts = ReadPieLegend(layout, variables);
      ASSERT_EQ(parts.wedges.size(), static_cast<size_t>(variables));
      ASSERT_EQ(parts.names.size(), static_cast<size_t>(variables));
      EXPECT_TRUE(parts.walls.empty());
      EXPECT_STREQ(parts.names[0]->text.c_str(), "Column B");
      for (int v = 0; v < variables; ++v) {
        const LegendItem& w = *parts.wedges[v];
        EXPECT_EQ(w.fill.fgColor, kFills[v]);
        EXPECT_EQ(w.points.front().x, w.points.back().x);
        EXPECT_NEAR(AngleAbout(w.points[0], w.points[1]), 234, 1e-6);
        EXPECT_NEAR(AngleAbout(w.points[0], w.points[40]), 306, 1e-6);
      }
      ASSERT_EQ(parts.samples.size(), static_cast<size_t>(samples));
      for (const auto& sample : parts.samples) {
        ASSERT_EQ(sample.labels.size(), 1u);
        if (variables == 1) {
          ASSERT_EQ(sample.shapes.size(), 1u);
          EXPECT_EQ(sample.shapes[0]->kind, LegendItem::CIRCLE);
          EXPECT_EQ(sample.shapes[0]->fill.fgColor, kFills[0]);
          continue;
        }
        ASSERT_EQ(sample.shapes.size(), 4u);
        for (int v = 0; v < 4; ++v) {
          const LegendItem& slice = *sample.shapes[v];
          ASSERT_EQ(slice.kind, LegendItem::AREA);
          EXPECT_EQ(slice.fill.fgColor, kFills[v]);
          // the arc of 90 degrees in 50 points, the centre and its first point again
          ASSERT_EQ(slice.points.size(), 52u);
          const GPOINT centre = slice.points[50];
          EXPECT_NEAR(std::remainder(AngleAbout(centre, slice.points[0]) - 90.0 * (v + 1), 360.0), 0, 1e-6);
          EXPECT_NEAR(AngleAbout(centre, slice.points[49]), 90.0 * v, 1e-6);
        }
      }
      // the one sum
      EXPECT_STREQ(parts.samples.back().labels.back()->text.c_str(), variables == 4 ? "100.00" : "10.00");
    }
  }
}

// A 3-D pie: every wedge has its wall below (the 40 arc points and the same
// moved down by the smallest wall height), in the darkened fill; the
// samples have the front walls of the slices ending beyond 180 degrees.
TEST_F(PieMapTest, ThreeDimensionalLegendHasWallsUnderWedgesAndSamples)
{
  std::unique_ptr<PieMapData> settings = Settings(4, PIE_3D);
  settings->minWallHeight = 20;
  ASSERT_TRUE(ApplyPieMap(layer, *settings, 0));
  const LegendLayout layout = BuildLegend(layer, LEG_ASCEND, 2);
  const PieLegendParts parts = ReadPieLegend(layout, 4);
  ASSERT_EQ(parts.wedges.size(), 4u);
  ASSERT_EQ(parts.walls.size(), 4u);
  const double depth = MulDiv(g_logPerInch, 20, 1000);
  for (int v = 0; v < 4; ++v) {
    const LegendItem& wall = *parts.walls[v];
    EXPECT_EQ(wall.fill.fgColor, GetPieWallFill(*Record(), Record()->Slices()[v].fill).fgColor);
    EXPECT_NE(wall.fill.fgColor, kFills[v]);
    EXPECT_EQ(wall.points[0].x, parts.wedges[v]->points[1].x);
    EXPECT_EQ(wall.points[0].y, parts.wedges[v]->points[1].y);
    EXPECT_EQ(wall.points[79].y, parts.wedges[v]->points[1].y + depth);
  }
  ASSERT_EQ(parts.samples.size(), 2u);
  for (const auto& sample : parts.samples) {
    // four slices and the walls of the two in front (ending at 270 and 360)
    ASSERT_EQ(sample.shapes.size(), 6u);
    // the pie's ellipse half as high as wide
    const LegendItem& first = *sample.shapes[0];
    const GPOINT centre = first.points[first.points.size() - 2];
    double dx = 0, dy = 0;
    for (const GPOINT& q : first.points)
      dx = std::max(dx, std::fabs(q.x - centre.x)), dy = std::max(dy, std::fabs(q.y - centre.y));
    EXPECT_NEAR(2 * dy, dx, 2);
    for (size_t k = 4; k < 6; ++k) {
      EXPECT_EQ(sample.shapes[k]->kind, LegendItem::AREA);
      EXPECT_GT(sample.shapes[k]->rect.bottom, centre.y);  // the walls hang below the centre
    }
  }
}

// Several variables sized by their own ranges: each sample lists one value
// per variable, and the rows of values are named by a wedge of each
// variable at the legend's left edge.
TEST_F(PieMapTest, OwnRangesGiveEachSampleAValuePerVariable)
{
  std::unique_ptr<PieMapData> settings = Settings(3);
  settings->sizeMapping = 1;
  ASSERT_TRUE(ApplyPieMap(layer, *settings, 0));
  const LegendLayout layout = BuildLegend(layer, LEG_ASCEND | LEG_VERT_VARS, 3);
  const PieLegendParts parts = ReadPieLegend(layout, 3);
  ASSERT_EQ(parts.wedges.size(), 3u);
  ASSERT_EQ(parts.tableWedges.size(), 3u);
  ASSERT_EQ(parts.samples.size(), 3u);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(parts.tableWedges[v]->fill.fgColor, kFills[v]);
    EXPECT_LT(parts.tableWedges[v]->rect.right, parts.samples[0].rect.left);
  }
  for (const auto& sample : parts.samples) {
    ASSERT_EQ(sample.labels.size(), 3u);
    for (int v = 1; v < 3; ++v)
      EXPECT_GT(sample.labels[v]->rect.top, sample.labels[v - 1]->rect.top);
  }
  // the last sample shows each variable's largest value (10, 20, 30)
  EXPECT_STREQ(parts.samples[2].labels[0]->text.c_str(), "10.00");
  EXPECT_STREQ(parts.samples[2].labels[2]->text.c_str(), "30.00");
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
    const LegendLayout layout = BuildLegend(layer, c.options, 3);
    const PieLegendParts parts = ReadPieLegend(layout, 3);
    ASSERT_EQ(parts.wedges.size(), 3u);
    ASSERT_EQ(parts.names.size(), 3u);
    ASSERT_EQ(parts.samples.size(), 3u);
    std::vector<RECT> wedges, circles;
    for (const LegendItem* w : parts.wedges)
      wedges.push_back(w->rect);
    for (const auto& sample : parts.samples) {
      circles.push_back(sample.rect);
      // a label per sample, or one per variable with their own ranges
      ASSERT_EQ(sample.labels.size(), c.sizeMapping ? 3u : 1u);
    }
    for (size_t i = 1; i < 3; ++i) {
      if (c.varsStacked) {
        EXPECT_NEAR(wedges[i].left, wedges[0].left, 1) << c.options;
        EXPECT_GT(wedges[i].top, wedges[i - 1].top) << c.options;
      } else {
        EXPECT_NEAR(wedges[i].top, wedges[0].top, 1) << c.options;
        EXPECT_GT(wedges[i].left, wedges[i - 1].right) << c.options;
      }
      const int centreY = (circles[i].top + circles[i].bottom) / 2, previousY = (circles[i - 1].top + circles[i - 1].bottom) / 2;
      if (c.samplesStacked) {
        EXPECT_GT(circles[i].top, circles[i - 1].top) << c.options;
      } else {
        if (!c.sizeMapping) {
          EXPECT_NEAR(centreY, previousY, 1) << c.options;
        }
        EXPECT_GT(circles[i].left, circles[i - 1].right) << c.options;
      }
    }
    for (size_t i = 0; i < 3; ++i) {
      // Each name beside (stacked) or below (side by side) its wedge.
      const RECT& name = parts.names[i]->rect;
      if (!c.varsStacked)
        EXPECT_GT(name.top, wedges[i].bottom) << c.options;
      else if (c.textLeft)
        EXPECT_LT(name.right, wedges[i].left) << c.options;
      else
        EXPECT_GT(name.left, wedges[i].right) << c.options;
      // Every sample below every wedge.
      EXPECT_GT(circles[i].top, wedges[2].top) << c.options;
      const RECT& label = parts.samples[i].labels[0]->rect;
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
  const LegendLayout layout = BuildLegend(layer, LEG_ASCEND, 3);
  const PieLegendParts parts = ReadPieLegend(layout, 2);
  ASSERT_EQ(parts.samples.size(), 3u);
  for (const auto& sample : parts.samples) {
    EXPECT_GT(sample.rect.right - sample.rect.left, 0);
    EXPECT_EQ(sample.shapes.size(), 2u);  // two equal slices
  }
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

// Percentage texts widen a pie's symbol rectangle only with two or more
// slices and slice angles by share: one slice, or radii by value (equal
// angles), shows none.
TEST_F(PieMapTest, OneSliceOrRadiiByValueShowNoPercentageTexts)
{
  auto width = [this](int n, WORD flags, int mapping) {
    auto s = Settings(n, flags);
    s->sizeMapping = mapping;
    s->textOffset = 100;
    EXPECT_TRUE(ApplyPieMap(layer, *s, 0));
    RECT r{};
    EXPECT_TRUE(GetPieMapSymbolRect(layer, square, &r));
    return r.right - r.left;
  };
  const WORD texts = PIE_PERCENT | PIE_TEXT_OUTSIDE;
  EXPECT_GT(width(4, texts, 0), width(4, 0, 0)) << "four slices by share show their texts";
  EXPECT_EQ(width(1, texts, 0), width(1, 0, 0)) << "one slice";
  EXPECT_EQ(width(4, texts, 1), width(4, 0, 1)) << "radii by value";
}

}  // namespace
