// The symbol map on a layer whose values come from a value source of the
// test: sizes, placement, angles, the picture, the symbol rectangle, the
// legend items and the data ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/SymbolMap.h"
#include "maps/tests/map_test_support.h"
#include "thematic/SymbolRecords.h"

namespace {

// Checks symbol maps at two levels. The first tests call the size, offset, angle, bounds and
// legend-sample functions on bare records, with the units per inch set so that results can be
// worked out by hand. The later ones give four squares values through a value source, compute the
// ranges, install the record in the layer and then measure coloured pixels in a drawn picture or
// the items of a built legend. Both fixtures change the global units per inch and put it back on
// tear-down.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A table row for Record; flags and options have defaults, so rows that need neither leave them
// out. Sizes are in thousandths of an inch.
struct Params {
  double lo, hi;
  int minSize, maxSize;
  BYTE flags = 0;
  WORD options = 0;
};

// The limits go straight into the record as the value range, with no layer or data behind them.
// Origin 50, 50 centres the symbol on its anchor.
std::unique_ptr<SymbolMapData> Record(double lo, double hi, int minSize, int maxSize, BYTE flags = 0,
                                      WORD options = 0)
{
  auto p = std::make_unique<SymbolMapData>();
  SymbolMapData& r = *p;
  r.variable.userMin = lo;
  r.variable.userMax = hi;
  r.variable.options = options;
  r.minSize = minSize;
  r.maxSize = maxSize;
  r.flags = flags;
  r.originX = r.originY = 50;
  return p;
}

class SymbolGeometry : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = g_logPerInch;
    // At this scale a thousandth of an inch is 1000 units, so a size of 250 comes out as 250000
    // and fractions of a thousandth stay visible.
    g_logPerInch = 1000000;
  }
  void TearDown() override { g_logPerInch = saved; }
  int saved = 0;
};

TEST_F(SymbolGeometry, SizesFollowTheValueAcrossTheRange)
{
  struct Case {
    const char* what;
    Params rec;
    double value;
    int size;  // page units at 1 000 000 per inch
  };
  // Linear sizing interpolates between the two sizes: 50 in 0 to 100 gives 250 + 0.5 * 750 = 625.
  // With the minimum at zero the range starts at 0 instead of 30, so 50 gives 200 + 0.5 * 800 =
  // 600; without VAR_ABSOLUTE the flag has no effect and it takes 65, the middle of 30 to 100, to
  // reach 600. The square-root row shows that the size is cut, not rounded: 707106.78 becomes
  // 707106.
  const Case cases[] = {
      {"linear lowest", {0, 100, 250, 1000}, 0, 250000},
      {"linear highest", {0, 100, 250, 1000}, 100, 1000000},
      {"linear middle", {0, 100, 250, 1000}, 50, 625000},
      {"equal range gives the largest", {7, 7, 250, 1000}, 7, 1000000},
      // sqrt(0.5) of the span of 1000 above 0: 707.1 thousandths.
      {"square root middle", {0, 100, 0, 1000, SYM_SQUARE_ROOT}, 50, 707106},
      {"minimum size 0 at the lowest", {10, 20, 0, 1000}, 10, 0},
      // Half of dataMax gets half the span whatever dataMin is.
      {"minimum at zero", {30, 100, 200, 1000, SYM_MIN_SIZE_AT_ZERO, VAR_ABSOLUTE}, 50, 600000},
      {"minimum at zero needs absolute values", {30, 100, 200, 1000, SYM_MIN_SIZE_AT_ZERO}, 65, 600000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SymbolSizeOfValue(*Record(c.rec.lo, c.rec.hi, c.rec.minSize, c.rec.maxSize, c.rec.flags, c.rec.options), c.value),
              c.size)
        << c.what;
  // About 71 % of the span at mid-range with square-root sizing.
  const auto sq = Record(0, 1, 250, 1000, SYM_SQUARE_ROOT);
  // The minimum size is taken off first, because the square root applies to the span above it and
  // not to the whole size.
  const double share = (SymbolSizeOfValue(*sq, 0.5) - 250000.0) / 750000.0;
  EXPECT_NEAR(share, 0.7071, 1e-4);
}

TEST_F(SymbolGeometry, OffsetsAndOriginsPlaceTheSquare)
{
  struct Case {
    const char* what;
    WORD offset;
    int originX, originY;
    RECT expected;  // of a symbol of 1000 units at (10 000, 20 000)
  };
  const Case cases[] = {
      {"centre", SYM_OFFSET_CENTER, 50, 50, {9500, 19500, 10500, 20500}},
      {"left", SYM_OFFSET_LEFT, 50, 50, {9000, 19500, 10000, 20500}},
      {"right", SYM_OFFSET_RIGHT, 50, 50, {10000, 19500, 11000, 20500}},
      {"above moves up by half", SYM_OFFSET_ABOVE, 50, 50, {9500, 19000, 10500, 20000}},
      {"below", SYM_OFFSET_BELOW, 50, 50, {9500, 20000, 10500, 21000}},
      // One inch right and one inch up.
      {"user defined", SYM_OFFSET_USER, 50, 50, {1009500, -980500, 1010500, -979500}},
      {"origin top-left on the anchor", SYM_OFFSET_CENTER, 0, 0, {10000, 20000, 11000, 21000}},
      {"origin bottom-right on the anchor", SYM_OFFSET_CENTER, 100, 100, {9000, 19000, 10000, 20000}},
  };
  for (const Case& c : cases) {
    auto owned = Record(0, 1, 0, 0);
    SymbolMapData& rec = *owned;
    rec.offsetType = c.offset;
    // Set for all rows though just the user-defined one is moved by it: 1000 thousandths are
    // 1000000 units, added to x and taken from y because y grows downward.
    rec.offsetX = rec.offsetY = 1000;
    rec.originX = c.originX;
    rec.originY = c.originY;
    GPOINT p{10000, 20000};
    // The first argument is half the symbol's size of 1000. The offset moves the anchor, so it has
    // to come before the rectangle is laid around it.
    ApplySymbolOffset(500, rec, &p);
    // The origin is the percentage of the symbol that lies left of and above the anchor: 0 puts
    // the rectangle at 10000 to 11000, 100 at 9000 to 10000.
    const RECT r = SymbolRectAt(rec, p, 1000);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

TEST_F(SymbolGeometry, AnglesWrapKeepingTheirFraction)
{
  const std::pair<double, double> cases[] = {{-30.5, 329.5}, {725.25, 5.25}, {365, 5}, {-10, 350},
                                             {0, 0},         {360, 0},       {-720, 0}};
  for (const auto& [in, out] : cases)
    EXPECT_DOUBLE_EQ(WrapSymbolAngle(in), out) << in;
  auto owned = Record(0, 1, 0, 0, SYM_ANGLE_FROM_COLUMN | SYM_PROPORTIONAL_ANGLE);
  SymbolMapData& rec = *owned;
  rec.minAngle = 20;
  rec.maxAngle = 300;
  // Equal limits leave no span to divide by, so any value, even 123, gets the minimum angle.
  rec.angleDataMin = rec.angleDataMax = 4;
  EXPECT_DOUBLE_EQ(SymbolAngleOfValue(rec, true, 123), 20);  // equal limits: the minimum angle
  rec.angleDataMin = 0;
  rec.angleDataMax = 10;
  // Halfway through 0 to 10 is halfway through 20 to 300 degrees: 20 + 140 = 160.
  EXPECT_DOUBLE_EQ(SymbolAngleOfValue(rec, true, 5), 160);
  // Without the proportional flag the value itself is the angle in degrees, wrapped into 0 up to
  // but not including 360.
  rec.flags = SYM_ANGLE_FROM_COLUMN;
  EXPECT_DOUBLE_EQ(SymbolAngleOfValue(rec, true, -30.5), 329.5);
  EXPECT_DOUBLE_EQ(SymbolAngleOfValue(rec, false, 99), 0);  // no value
}

TEST_F(SymbolGeometry, TurnedRectanglesAreBoundedOutward)
{
  const RECT r{0, 0, 100, 50};
  // The turn is about the centre (50, 25), so the 100 by 50 rectangle becomes 50 by 100 around it.
  // Edges that fall on whole units must not be pushed out by one more.
  const RECT quarter = RotatedRectBounds(r, 90);
  EXPECT_EQ(quarter.left, 25);
  EXPECT_EQ(quarter.right, 75);
  EXPECT_EQ(quarter.top, -25);
  EXPECT_EQ(quarter.bottom, 75);
  // 50 - 70.71 = -20.71 goes down to -21 and 50 + 70.71 = 120.71 goes up to 121, so the bounds
  // enclose the whole turned square.
  const RECT eighth = RotatedRectBounds(RECT{0, 0, 100, 100}, 45);
  // Half the diagonal: 70.71 about the centre 50.
  EXPECT_EQ(eighth.left, -21);
  EXPECT_EQ(eighth.right, 121);
  EXPECT_EQ(eighth.top, -21);
  EXPECT_EQ(eighth.bottom, 121);
}

TEST_F(SymbolGeometry, LegendSamplesStepInWholeNumbersAboveTen)
{
  const auto a = Record(3, 100, 100, 1000);
  const std::vector<SymbolLegendSample> four = ComputeSymbolLegendSamples(*a, 4);
  ASSERT_EQ(four.size(), 4u);
  // 97 / 3 = 32.33 is cut to a step of 32. The last sample is the maximum itself, 100, and not 3 +
  // 3 * 32 = 99.
  const double values[] = {3, 35, 67, 100};
  // step 32 over 97: e = 97 / 32 = 3.03125
  const double fractions[] = {0, 1 / 3.03125, 2 / 3.03125, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(four[static_cast<size_t>(i)].value, values[i]) << i;
    EXPECT_NEAR(four[static_cast<size_t>(i)].fraction, fractions[i], 1e-9) << i;
  }
  EXPECT_NEAR(four[1].fraction, 0.33, 0.005);
  EXPECT_NEAR(four[2].fraction, 0.66, 0.005);
  const std::vector<SymbolLegendSample> tens = ComputeSymbolLegendSamples(*Record(0, 30, 100, 1000), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(tens[static_cast<size_t>(i)].value, 10.0 * i) << i;
  // A single sample has no step; it shows the maximum at full size.
  const std::vector<SymbolLegendSample> one = ComputeSymbolLegendSamples(*a, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].value, 100);
  EXPECT_EQ(one[0].fraction, 1);
}

// ---- On a layer ---------------------------------------------------------------

class SymbolMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The scope is given the address of the map, so a test can change, erase or clear values after
    // set-up and the map type sees the change.
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterSymbolMap();
    g_nonInteractive = 1;
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;  // 100 pixels per inch in the picture
    layer = doc->GetActiveLayer();
    // Four squares of 20 000 units along the diagonal; centres at 15, 40, 65, 90 pixels.
    for (int i = 0; i < 4; ++i) {
      // The picture has 1000 units to the pixel, so neighbouring squares are 25 pixels apart both
      // across and down and no two share a pixel row.
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 25000, -45000 + i * 25000, 20000, kWhite));
      values[squares.back()] = 10.0 * (i + 1);
    }
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    // The value source is taken away before the base class tears down and before the map it points
    // to is destroyed.
    scope.reset();
    DocFixture::TearDown();
  }
  SymbolMapData* Install(int minSize, int maxSize, BYTE flags = 0, WORD options = 0, double lo = 0, double hi = 0)
  {
    auto* rec = new SymbolMapData;
    rec->variable.column = 1;
    rec->variable.options = options;
    rec->variable.userMin = lo;
    rec->variable.userMax = hi;
    rec->flags = flags;
    rec->minSize = minSize;
    rec->maxSize = maxSize;
    rec->originX = rec->originY = 50;
    rec->symbol.font = -1;
    rec->symbol.symbol = 0;  // the built-in square
    rec->symbol.fillColor = kRed;
    rec->symbol.lineColor = kRed;
    rec->negativeFillColor = RGB(0, 0, 255);
    rec->negativeEdgeColor = RGB(0, 0, 255);
    // Fills in the value range from the layer's data, which sizing depends on, so it runs before
    // the record is installed and drawn. The default limits of 0 are replaced here unless
    // VAR_USER_LIMITS is set.
    EXPECT_TRUE(ComputeSymbolRanges(layer, rec, -1, false, true));
    InstallLayerRecord(layer, rec, MAP_SYMBOL);
    // The installed record itself, so a test can change its symbol or angle and draw again.
    return rec;
  }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    // Covers the whole logical space, so the rectangle leaves no object out of the drawing.
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }
  // The width in pixels of the red run through the square's centre row.
  int RedWidth(lxtest::DrawPicture& p, int i)
  {
    const int c = 15 + i * 25;
    int n = 0;
    // Counts the red pixels of the whole row. That equals one symbol's width as long as symbols
    // stay under 25 pixels high and cannot reach a neighbour's row.
    for (int x = 0; x < 100; ++x)
      n += p.At(x, c) == kRed;
    return n;
  }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(SymbolMapTest, TheLargestValueGetsTheLargestSymbolAndTheSmallestTheMinimum)
{
  SymbolMapData* rec = Install(50, 150);  // 5 to 15 pixels
  EXPECT_EQ(rec->variable.userMin, 10);
  EXPECT_EQ(rec->variable.userMax, 40);
  auto p = Draw();
  EXPECT_NEAR(RedWidth(*p, 3), 15, 1);
  EXPECT_NEAR(RedWidth(*p, 0), 5, 1);
  // Values 20 and 30 give about 8.3 and 11.7 pixels.
  EXPECT_GT(RedWidth(*p, 2), RedWidth(*p, 1));
  EXPECT_EQ(p->At(15 + 3 * 25, 15 + 3 * 25), kRed);
  EXPECT_EQ(p->At(15 + 3 * 25 - 10, 15 + 3 * 25), kWhite);  // beyond half of 15 pixels
}

TEST_F(SymbolMapTest, ValuesJustOutsideTheUserLimitsGetNoSymbolNorRectangle)
{
  Install(100, 100, 0, VAR_USER_LIMITS, 20, 30);  // 10 and 40 lie outside
  auto p = Draw();
  EXPECT_EQ(RedWidth(*p, 0), 0);
  EXPECT_EQ(RedWidth(*p, 3), 0);
  EXPECT_NEAR(RedWidth(*p, 1), 10, 1);  // on the limits
  EXPECT_NEAR(RedWidth(*p, 2), 10, 1);
  // Recognisable numbers, to tell a rectangle left alone from one that was filled in.
  RECT r{1, 2, 3, 4};
  // A value outside the limits still answers true but leaves the rectangle as it was; a square
  // without a value answers false.
  EXPECT_TRUE(GetSymbolMapSymbolRect(layer, squares[0], &r));
  EXPECT_EQ(r.left, 1);  // untouched
  EXPECT_EQ(r.bottom, 4);
  ASSERT_TRUE(GetSymbolMapSymbolRect(layer, squares[1], &r));
  const GPOINT* c = squares[1]->CentroidRef();
  EXPECT_EQ(r.left, static_cast<LONG>(c->x) - 5000);
  EXPECT_EQ(r.right - r.left, 10000);
  values.erase(squares[2]);
  EXPECT_FALSE(GetSymbolMapSymbolRect(layer, squares[2], &r));  // no value
}

TEST_F(SymbolMapTest, NegativeValuesTakeTheirColoursAndTheLegendTheirRun)
{
  // The values are now -40, 0, 30 and 40. With absolute values the range is 0 to 40, and the sign
  // decides the colour alone.
  values[squares[0]] = -40;
  values[squares[1]] = 0;
  Install(100, 100, SYM_NEGATIVE_COLORS, VAR_ABSOLUTE);
  auto p = Draw();
  EXPECT_EQ(p->At(15, 15), RGB(0, 0, 255));
  EXPECT_EQ(p->At(15 + 75, 15 + 75), kRed);
  LegendLayout layout;
  layout.options = LEG_VERT_SAMPLES | LEG_ASCEND | LEG_COLOR_DESC_ONLY;
  // Three samples make 0, 20 and 40. The negative run repeats them without the 0, which gives five
  // rows.
  layout.samples = 3;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildSymbolMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT)
      texts.push_back(item.text);
  // 0..40 in three samples: negative run descending (no "-0"), then positive.
  const std::vector<std::string> expected = {"-40", "-20", "0", "20", "40"};
  EXPECT_EQ(texts, expected);
  int symbols = 0;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::SYMBOL) {
      // The rows for -40 and -20 come first and take the negative colour; 0 counts as positive.
      EXPECT_EQ(item.marker.fillColor, symbols < 2 ? RGB(0, 0, 255) : kRed) << symbols;
      ++symbols;
    }
  EXPECT_EQ(symbols, 5);
}

TEST_F(SymbolMapTest, LegendRowsGrowFromTheMinimumAndStepDownward)
{
  Install(100, 400);
  LegendLayout layout;
  layout.options = LEG_VERT_SAMPLES | LEG_ASCEND | LEG_COLOR_DESC_ONLY;
  layout.samples = 4;
  layout.gap = 1000;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildSymbolMapLegend(layer, &layout, &font));
  std::vector<const LegendItem*> symbols;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::SYMBOL)
      symbols.push_back(&item);
  ASSERT_EQ(symbols.size(), 4u);
  // 10..40 in steps of 10: 100, 200, 300, 400 thousandths.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(symbols[i]->marker.size, 100.0 * (i + 1)) << i;
  for (size_t i = 1; i < 4; ++i)
    EXPECT_GT(symbols[i]->rect.top, symbols[i - 1]->rect.bottom) << i;
  // Descending order puts the largest first.
  layout = LegendLayout();
  // The layout was reset first, so the items of the ascending legend are gone and the first symbol
  // found belongs to this build.
  layout.options = LEG_VERT_SAMPLES | LEG_COLOR_DESC_ONLY;
  layout.samples = 4;
  ASSERT_TRUE(BuildSymbolMapLegend(layer, &layout, &font));
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::SYMBOL) {
      EXPECT_DOUBLE_EQ(item.marker.size, 400);
      break;
    }
}

TEST_F(SymbolMapTest, ATurnedTriangleDrawsUpsideDown)
{
  SymbolMapData* rec = Install(150, 150);
  rec->symbol.symbol = 2;  // the built-in triangle, apex up
  auto upright = Draw();
  const int c = 15 + 3 * 25;
  // Apex up: the row above the centre is narrower than the row below.
  auto width = [&](lxtest::DrawPicture& p, int y) {
    // Looks 10 pixels to either side of the centre, enough for a symbol 15 pixels wide; rows 4
    // above and below still lie inside it.
    int n = 0;
    for (int x = c - 10; x <= c + 10; ++x)
      n += p.At(x, y) == kRed;
    return n;
  };
  EXPECT_LT(width(*upright, c - 4), width(*upright, c + 4));
  rec->angle = 180;
  auto turned = Draw();
  EXPECT_GT(width(*turned, c - 4), width(*turned, c + 4));
  // The rectangle of a 45-degree symbol is the bounds of the turned square.
  rec->angle = 45;
  RECT r;
  ASSERT_TRUE(GetSymbolMapSymbolRect(layer, squares[3], &r));
  // A 15000 unit square turned by 45 degrees is about 21213 wide; the tolerance leaves room for
  // rounding outward.
  EXPECT_NEAR(r.right - r.left, 15000 * std::sqrt(2.0), 3);
}

TEST_F(SymbolMapTest, NoDataTurnsTheLayerBackIntoABaseMapWith5098)
{
  Install(100, 200);
  // The record keeps its computed range, but the update finds no value left to map.
  values.clear();
  EXPECT_TRUE(UpdateSymbolMap(layer, nullptr));  // the entry answers true
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_FALSE(ui.dialogs.empty());
  // Column index 1 in the record is shown as B, so the index counts from 0.
  EXPECT_EQ(ui.dialogs.back().text, "There is no valid numeric data (within limits) in column B, or PID is invalid");
}

TEST_F(SymbolMapTest, UndoOfAnInstalledRecordGivesTheBaseMapBack)
{
  BeginUndo(7328);
  // Installing between BeginUndo and EndUndo makes the change of map type one step, which a single
  // undo takes back.
  Install(100, 200);
  EndUndo(true);
  EXPECT_EQ(layer->GetMapType(), MAP_SYMBOL);
  auto p = Draw();
  EXPECT_GT(RedWidth(*p, 3), 0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  auto after = Draw();
  EXPECT_EQ(RedWidth(*after, 3), 0);
}

}  // namespace
