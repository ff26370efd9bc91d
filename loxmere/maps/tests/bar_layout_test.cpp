// The bar layout against rectangles worked out by hand: stacked bars of
// mixed sign, horizontal bars beside each other with a missing variable, 3-D
// bars to the left of the centroid; lengths at min = max, increment marks
// counted from the baseline, the increment of a new map and the legend's
// samples (two samples give the range's ends, one sample divides by nothing).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/Globals.h"
#include "maps/BarLayout.h"
#include "thematic/ChartRecords.h"

namespace {

class BarLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = g_logPerInch;
    g_logPerInch = 1000;  // thousandths of an inch are page units
  }
  void TearDown() override { g_logPerInch = saved; }

  // n variables of range 0..100 drawn 0..1000 long.
  static std::unique_ptr<BarMapData> Record(int n, WORD flags, std::vector<int> widths)
  {
    auto r = std::make_unique<BarMapData>(n);
    r->flags = flags;
    for (int i = 0; i < n; ++i) {
      BarClass& b = r->Bars()[i];
      b.width = widths[i];
      b.minHeight = 0;
      b.maxHeight = 1000;
      b.dataMin = 0.0;
      b.dataMax = 100.0;
      b.thickness = 100;
      b.markIncrement = 10.0;
    }
    r->rangeMin = 0.0;
    r->rangeMax = 100.0;
    return r;
  }
  static void ExpectRect(const RECT& r, int l, int t, int rr, int b, const char* what)
  {
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
  }
  int saved = 0;
};

struct LayoutCase {
  const char* name;
  WORD flags;
  WORD offsetType;
  std::vector<int> widths;
  std::vector<double> values;
  RECT group;
  std::vector<RECT> bars;
  std::vector<int> variables;
};

TEST_F(BarLayoutTest, RectanglesMatchHandComputedOnes)
{
  const double none = DBL_MAX;
  const LayoutCase cases[] = {
      // Lengths 500, -200, 300: 800 up, 200 down, the baseline at y 1300.
      {"stacked, mixed signs", BAR_STACKED, OFFSET_CENTER, {100, 100, 100}, {50, -20, 30},
       {950, 500, 1050, 1500}, {{950, 800, 1050, 1300}, {950, 1300, 1050, 1500}, {950, 500, 1050, 800}},
       {0, 1, 2}},
      // The missing second variable leaves no gap.
      {"horizontal, unstacked", BAR_HORIZONTAL, OFFSET_CENTER, {100, 200, 150}, {50, none, 30},
       {750, 875, 1250, 1125}, {{750, 875, 1250, 975}, {750, 975, 1050, 1125}}, {0, 2}},
      // Depth 30: widths3D 230, the group's right edge on the centroid.
      {"3-D, left of the centroid", BAR_3D, OFFSET_LEFT, {100, 100}, {50, 30}, {770, 735, 1000, 1265},
       {{770, 765, 870, 1265}, {870, 965, 970, 1265}}, {0, 1}},
  };
  for (const LayoutCase& c : cases) {
    auto r = Record(static_cast<int>(c.widths.size()), c.flags, c.widths);
    r->offsetType = c.offsetType;
    BarGroupMeasure m = MeasureBarGroup(*r, c.values.data());
    GPOINT anchor;
    ASSERT_TRUE(ComputeBarGroupAnchor(*r, GPOINT{1000, 1000}, m, &anchor)) << c.name;
    BarGroupRect g = ComputeBarGroupRect(*r, anchor, m);
    ExpectRect(g.rect, c.group.left, c.group.top, c.group.right, c.group.bottom, c.name);
    std::vector<BarRect> bars;
    LayoutBars(*r, anchor, m, c.values.data(), &bars);
    ASSERT_EQ(bars.size(), c.bars.size()) << c.name;
    for (size_t i = 0; i < bars.size(); ++i) {
      ExpectRect(bars[i].rect, c.bars[i].left, c.bars[i].top, c.bars[i].right, c.bars[i].bottom, c.name);
      EXPECT_EQ(bars[i].variable, c.variables[i]) << c.name;
      EXPECT_EQ(bars[i].drawn, 0) << c.name;
    }
  }
}

TEST_F(BarLayoutTest, ThreeDTextReferenceIsTheMiddleOfTheHighestTopFace)
{
  auto r = Record(2, BAR_3D, {100, 100});
  double values[] = {50, 30};
  BarGroupMeasure m = MeasureBarGroup(*r, values);
  EXPECT_DOUBLE_EQ(m.up, 530.0);
  EXPECT_DOUBLE_EQ(m.topHalf, 515.0);
  EXPECT_DOUBLE_EQ(m.maxDepth, 30.0);
  BarGroupRect g = ComputeBarGroupRect(*r, GPOINT{1000, 1000}, m);
  EXPECT_DOUBLE_EQ(g.textReference, 735.0 + 15.0);
}

TEST_F(BarLayoutTest, OneValueRangeDrawsAtMaximumLengthAndOffsetsFollowTheType)
{
  auto r = Record(1, 0, {100});
  r->Bars()[0].dataMin = r->Bars()[0].dataMax = 7.0;
  r->Bars()[0].minHeight = 200;
  r->Bars()[0].maxHeight = 640;
  EXPECT_DOUBLE_EQ(ComputeBarLength(*r, 0, 7.0), 640.0);
  // Negative bars with all values at the base: length 0.
  r->flags = BAR_NEGATIVE;
  r->Bars()[0].dataMin = r->Bars()[0].dataMax = 0.0;
  EXPECT_DOUBLE_EQ(ComputeBarLength(*r, 0, 0.0), 0.0);
  r->Bars()[0].dataMin = -50;
  r->Bars()[0].dataMax = 20;
  EXPECT_DOUBLE_EQ(ComputeBarLength(*r, 0, -25.0), -320.0);

  // Offsets: vertical group 100 wide and 640 high about (0, 0).
  auto v = Record(1, 0, {100});
  double value[] = {64};
  BarGroupMeasure m = MeasureBarGroup(*v, value);
  struct Offset {
    WORD type;
    GPOINT expected;
  };
  v->offsetX = 30;
  v->offsetY = 40;
  const Offset offsets[] = {{OFFSET_CENTER, {0, 0}},   {OFFSET_LEFT, {-50, 0}},  {OFFSET_RIGHT, {50, 0}},
                            {OFFSET_ABOVE, {0, -320}}, {OFFSET_BELOW, {0, 320}}, {OFFSET_USER, {30, -40}}};
  for (const Offset& o : offsets) {
    v->offsetType = o.type;
    GPOINT a;
    EXPECT_TRUE(ComputeBarGroupAnchor(*v, GPOINT{0, 0}, m, &a));
    EXPECT_DOUBLE_EQ(a.x, o.expected.x) << o.type;
    EXPECT_DOUBLE_EQ(a.y, o.expected.y) << o.type;
  }
  v->offsetType = 9;
  GPOINT a;
  EXPECT_FALSE(ComputeBarGroupAnchor(*v, GPOINT{5, 6}, m, &a));
  EXPECT_EQ(a, (GPOINT{5, 6}));
}

TEST_F(BarLayoutTest, IncrementMarksCountFromTheBaseline)
{
  auto r = Record(3, BAR_STACKED | BAR_MARKS, {100, 100, 100});
  double values[] = {50, -20, 30};
  BarGroupMeasure m = MeasureBarGroup(*r, values);
  GPOINT anchor{1000, 1000};
  std::vector<BarRect> bars;
  LayoutBars(*r, anchor, m, values, &bars);
  int base = static_cast<int>(BarBaseline(*r, anchor, m));
  ASSERT_EQ(base, 1300);
  // Spacing |1000 x 10 / 100| = 100.
  EXPECT_EQ(BarMarkCoordinates(*r, 0, base, bars[0].rect), (std::vector<int>{1200, 1100, 1000, 900}));
  EXPECT_EQ(BarMarkCoordinates(*r, 1, base, bars[1].rect), (std::vector<int>{1400}));
  // The second positive segment goes on counting: 700 and 600, not 700 - 300.
  EXPECT_EQ(BarMarkCoordinates(*r, 2, base, bars[2].rect), (std::vector<int>{700, 600}));
  // No range or no spacing: no marks.
  r->Bars()[0].markIncrement = 0.0;
  EXPECT_TRUE(BarMarkCoordinates(*r, 0, base, bars[0].rect).empty());
  r->Bars()[1].dataMin = r->Bars()[1].dataMax = 5.0;
  EXPECT_TRUE(BarMarkCoordinates(*r, 1, base, bars[1].rect).empty());
}

TEST_F(BarLayoutTest, FacesAndSideFill)
{
  POINT faces[9];
  MakeBarFaces3D(RECT{10, 20, 30, 90}, 5, faces);
  const POINT expected[9] = {{10, 20}, {30, 20}, {30, 90}, {35, 85}, {35, 15}, {30, 20}, {35, 15}, {15, 15}, {10, 20}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(faces[i].x, expected[i].x) << i;
    EXPECT_EQ(faces[i].y, expected[i].y) << i;
  }
  auto r = Record(1, BAR_3D, {100});
  r->Bars()[0].fill.fgColor = RGB(200, 30, 50);
  EXPECT_EQ(GetBarSideFill(*r, 0).fgColor, RGB(150, 0, 0));
  r->flags |= BAR_ONE_SIDE_FILL;
  r->sideFill3D.fgColor = RGB(1, 2, 3);
  EXPECT_EQ(GetBarSideFill(*r, 0).fgColor, RGB(1, 2, 3));
}

TEST(BarIncrement, WholePartWhenAtLeastOne)
{
  EXPECT_DOUBLE_EQ(BarIncrementFromStatistics(15.7, 3.0), 12.0);
  EXPECT_DOUBLE_EQ(BarIncrementFromStatistics(0.9, 0.5), 0.9 - 0.5);
  EXPECT_DOUBLE_EQ(BarIncrementFromStatistics(1.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(MakeNiceLegendStep(12.5), 12.0);
  EXPECT_DOUBLE_EQ(MakeNiceLegendStep(9.5), 9.5);
  EXPECT_DOUBLE_EQ(MakeNiceLegendStep(40.0), 40.0);
}

TEST_F(BarLayoutTest, LegendSamples)
{
  auto r = Record(2, 0, {100, 100});
  r->Bars()[0].dataMin = 0.0;
  r->Bars()[0].dataMax = 25.0;
  r->Bars()[0].minHeight = 100;
  r->Bars()[0].maxHeight = 700;
  // Two samples: the ends.
  auto two = BarLegendSamples(*r, 0, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].value, 0.0);
  EXPECT_DOUBLE_EQ(two[1].value, 25.0);
  EXPECT_EQ(two[0].length, 100);
  EXPECT_EQ(two[1].length, 700);
  // Three: the step 12.5 is cut to 12, the last is the end.
  auto three = BarLegendSamples(*r, 0, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[1].value, 12.0);
  EXPECT_DOUBLE_EQ(three[2].value, 25.0);
  EXPECT_EQ(three[1].length, 400);
  // One sample, plain and proportional: the end, no division.
  for (WORD flags : {WORD(0), WORD(BAR_PROPORTIONAL), WORD(BAR_PROPORTIONAL | BAR_NEGATIVE)}) {
    r->flags = flags;
    for (int n : {1, 0}) {
      auto one = BarLegendSamples(*r, 0, n);
      ASSERT_EQ(one.size(), 1u);
      EXPECT_TRUE(std::isfinite(one[0].value));
      EXPECT_GE(one[0].length, 0);
    }
  }
  // Negative bars around the base: magnitudes with "+/-".
  r->flags = BAR_NEGATIVE;
  r->Bars()[0].dataMin = -40.0;
  r->Bars()[0].dataMax = 10.0;
  r->Bars()[0].dataExtra = 0.0;
  auto mags = BarLegendSamples(*r, 0, 3);
  EXPECT_DOUBLE_EQ(mags[0].value, 0.0);
  EXPECT_EQ(mags[0].prefix, "");
  EXPECT_DOUBLE_EQ(mags[1].value, 20.0);
  EXPECT_EQ(mags[1].prefix, "+/-");
  EXPECT_DOUBLE_EQ(mags[2].value, 40.0);
  EXPECT_EQ(mags[2].length, 700);
}

}  // namespace
