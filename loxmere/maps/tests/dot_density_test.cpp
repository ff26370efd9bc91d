// The dot density map: dot counts, dots inside the areas and never in their
// lakes, the seed of an area without a value field value, the same dots in
// every drawing and in two drawing threads at once, drawing that leaves the
// document as it was, the dot value, the legend and the load branch.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <thread>

#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "document/DocumentFile.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/DotDensity.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "thematic/ClassedAreaRecords.h"

namespace {


// Pure red, set apart from the black outline and the white fill, so comparing a pixel with this
// one colour is enough to find a dot.
constexpr COLORREF kDot = RGB(255, 0, 0);

// One area, one layer and a map of values that plays the part of the data column. A test calls
// Install to give the area its value and the layer its record, then Draw to get the pixels. What a
// test changes between two Draw calls, such as the seed value or a flag, is the only thing that
// can make the pictures differ.
class DotDensityTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The scope gets the address of the map, not its contents, so values that tests write later
    // are the ones the drawing finds.
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterDensityMap();
    savedLpi = g_logPerInch;
    // With this scale a pixel is 1000 units. The square from -30000 to 30000 covers pixels 20 to
    // 80 of the 100 pixel picture and the lake covers 40 to 60, which are the bounds the tests
    // compare with.
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // A square of 60 pixels with a lake of 20 in its middle.
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 5, 0);
    InitFillBundle(&fill, RGB(255, 255, 255), RGB(255, 255, 255), 2, -1, 1.0, 2);
    // Both rings stand one after the other in a single array, and the {5, 5} below says where each
    // ends. Each ring repeats its first point as its last, and the lake runs in the opposite
    // direction to the outer ring.
    std::vector<GPOINT> rings = {{-30000, -30000}, {30000, -30000}, {30000, 30000}, {-30000, 30000}, {-30000, -30000},
                                 {-10000, -10000}, {-10000, 10000}, {10000, 10000}, {10000, -10000}, {-10000, -10000}};
    area = CreateAreaFromArrays(layer->GetDisplayList(), rings, {5, 5}, &line, &fill, 1);
    ASSERT_NE(area, nullptr);
  }
  // The scale is a global, so it is put back for the tests that follow in the same process. The
  // scope goes before the base fixture takes the document down.
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  // Gives the area its value and the layer a new density record. The returned pointer is for
  // changing that record in place; no test deletes it. The limit of 5000 dots lies above the
  // counts the drawing tests ask for, at most 600.
  DensityMapData* Install(double value, double dotValue, double dotSize)
  {
    values[area] = value;
    auto* rec = new DensityMapData;
    rec->dotValue = dotValue;
    rec->maxDots = 5000;
    InitMarkerBundle(&rec->dotSymbol, -1, 0, dotSize, kDot, kDot);
    InstallLayerRecord(layer, rec, MAP_DENSITY);
    return rec;
  }
  // Row after row from the top, so pixel x, y is at index y * 100 + x.
  std::vector<COLORREF> Pixels(lxtest::DrawPicture& p)
  {
    std::vector<COLORREF> out;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        out.push_back(p.At(x, y));
    return out;
  }
  // Each call draws into a picture of its own, so no dots remain from an earlier drawing, and the
  // rectangle spans the whole logical space so that none is clipped away. The check is an EXPECT
  // because ASSERT macros cannot be used in a function that returns a value.
  std::vector<COLORREF> Draw()
  {
    lxtest::DrawPicture p;
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(DrawDensityMap(layer, &p.dc, &all, false, nullptr));
    return Pixels(p);
  }

  // An object without an entry has no data; clearing the map leaves the layer with no values.
  // Declared before scope, so it is destroyed after it.
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  DL_Area* area = nullptr;
};

TEST_F(DotDensityTest, DotsAreTheValueOverTheDotValueRounded)
{
  DensityMapData rec;
  rec.dotValue = 1;
  EXPECT_EQ(DensityDotCount(rec, 2.4), 2);
  EXPECT_EQ(DensityDotCount(rec, 2.5), 3);
  EXPECT_EQ(DensityDotCount(rec, 0.4), 0);
  EXPECT_EQ(DensityDotCount(rec, 5000.5), 5001);  // the "Dot ratio" limit still takes 5000.5
  // Past the limit the count is 0, not the limit itself: an area with too many dots gets none.
  EXPECT_EQ(DensityDotCount(rec, 5000.6), 0);
  rec.flags = DENSITY_DOT_SUM;
  EXPECT_EQ(DensityDotCount(rec, 9000), 9000);  // no limit with "Dot sum"
  // A dot value of 0 gives no dots instead of a division by zero.
  rec.dotValue = 0;
  EXPECT_EQ(DensityDotCount(rec, 10), 0);
}

TEST_F(DotDensityTest, DotsLieInsideTheAreaAndNeverInItsLake)
{
  Install(600, 1, 0);  // one-pixel dots
  const std::vector<COLORREF> p = Draw();
  int inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (p[static_cast<size_t>(y * 100 + x)] != kDot)
        continue;
      // The outer bounds include the edge pixels and the lake bounds leave them out, so a dot on
      // the shore line, at x = 40 for instance, is accepted.
      const bool inOuter = x >= 20 && x <= 80 && y >= 20 && y <= 80;
      const bool inLake = x > 40 && x < 60 && y > 40 && y < 60;
      EXPECT_TRUE(inOuter && !inLake) << x << "," << y;
      ++inside;
    }
  // Evenly spread, 600 dots would colour about 547 different pixels of the 3200, so 300 leaves a
  // wide margin for chance.
  EXPECT_GT(inside, 300);  // 600 dots over 3200 pixels, a few on the same pixel
  EXPECT_LE(inside, 600);
}

TEST_F(DotDensityTest, SymbolDotsKeepTheirWholeSquareInside)
{
  Install(80, 1, 40);  // dots of 4 pixels
  const std::vector<COLORREF> p = Draw();
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (p[static_cast<size_t>(y * 100 + x)] == kDot) {
        ++red;
        // One pixel looser than the test of one-pixel dots, on the shore and on the outer edge,
        // since a 4 pixel square may round outward by a pixel.
        EXPECT_FALSE(x > 41 && x < 59 && y > 41 && y < 59) << x << "," << y;
        EXPECT_TRUE(x >= 19 && x <= 81 && y >= 19 && y <= 81) << x << "," << y;
      }
  // Without this the loop would also pass on a picture with no dots.
  EXPECT_GT(red, 0);
}

TEST_F(DotDensityTest, AnAreaWithoutAValueFieldValueIsSeededWithOneAndNeverWritten)
{
  Install(300, 1, 0);
  // DBL_MAX is the mark of an area without a value; it must still be there after drawing.
  ASSERT_EQ(area->GetValue(), DBL_MAX);
  std::vector<BYTE> before, after;
  ASSERT_TRUE(SaveDocumentToBytes(*doc, before, "dots.vkm"));
  const std::vector<COLORREF> first = Draw();
  EXPECT_EQ(area->GetValue(), DBL_MAX);
  EXPECT_EQ(Draw(), first);
  ASSERT_TRUE(SaveDocumentToBytes(*doc, after, "dots.vkm"));
  EXPECT_TRUE(before == after);
  // Seeded with 1: the first draws of the generator started at 1 give the first dot.
  area->m_value = 1;
  EXPECT_EQ(Draw(), first);
  // Another value must move the dots, which shows that the match with 1 is not just a picture that
  // ignores the seed.
  area->m_value = 77;
  EXPECT_NE(Draw(), first);
}

// The seed is the area's value truncated toward zero and clamped to the int
// range: 77.9 seeds as 77, 3e9 as 2147483647, -3e9 as -2147483648.
TEST_F(DotDensityTest, TheSeedIsTheValueTruncatedAndClampedToTheIntRange)
{
  Install(300, 1, 0);
  // Each pair must seed alike: value is drawn against same, a whole number already inside the int
  // range.
  const struct {
    double value, same;
  } cases[] = {{77.9, 77.0}, {-5.7, -5.0}, {3e9, 2147483647.0}, {-3e9, -2147483648.0}};
  for (const auto& c : cases) {
    area->m_value = c.same;
    const std::vector<COLORREF> expected = Draw();
    area->m_value = c.value;
    EXPECT_EQ(Draw(), expected) << c.value;
  }
  area->m_value = 3e9;
  const std::vector<COLORREF> above = Draw();
  // One below the upper clamp has to look different, so 3e9 lands exactly on 2147483647 and large
  // seeds are not all merged.
  area->m_value = 2147483646.0;
  EXPECT_NE(Draw(), above);
}

TEST_F(DotDensityTest, TwoDrawingThreadsAtOnceShowTheSameDots)
{
  Install(500, 1, 0);
  const std::vector<COLORREF> expected = Draw();
  // Each thread writes only its own vector, and both are read after the joins. They hold the last
  // of the 20 drawings. A random generator shared by the threads would mix their draws and move
  // the dots.
  std::vector<COLORREF> a, b;
  std::thread one([&] {
    for (int i = 0; i < 20; ++i)
      a = Draw();
  });
  std::thread two([&] {
    for (int i = 0; i < 20; ++i)
      b = Draw();
  });
  one.join();
  two.join();
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
}

TEST_F(DotDensityTest, RandomPlacementGivesNewDotsAtEachDrawing)
{
  DensityMapData* rec = Install(300, 1, 0);
  // With this flag the area's value no longer fixes the seed, so two drawings of an unchanged
  // document differ.
  rec->flags |= DENSITY_RANDOM;
  EXPECT_NE(Draw(), Draw());
}

TEST_F(DotDensityTest, DotValueFromTheLargestValueOrTheSumAndNegativeValues)
{
  std::vector<GPOINT> ring = {{40000, 40000}, {45000, 40000}, {45000, 45000}, {40000, 45000}, {40000, 40000}};
  DL_Area* second = CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, nullptr, nullptr, 1);
  DensityMapData* rec = Install(100, 1, 0);
  values[second] = -300;
  rec->maxDots = 50;
  ASSERT_TRUE(RecomputeDensityDotValue(layer, rec));
  EXPECT_EQ(rec->dotValue, 2.0);  // 100 / 50, the negative value left out
  // The absolute flag turns -300 into 300, and the sum flag divides the sum of the values, not the
  // largest one, by dotSum.
  rec->flags = DENSITY_ABSOLUTE | DENSITY_DOT_SUM;
  rec->dotSum = 800;
  ASSERT_TRUE(RecomputeDensityDotValue(layer, rec));
  EXPECT_EQ(rec->dotValue, 0.5);  // (100 + 300) / 800
  // With no values left the call fails, shows one message and turns the layer back into a base
  // map. The record is not touched after this point.
  values.clear();
  EXPECT_FALSE(RecomputeDensityDotValue(layer, rec));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "There is no valid numeric data (within limits) in column A, or PID is invalid");
}

TEST_F(DotDensityTest, LegendSaysWhatADotIsWorth)
{
  DensityMapData* rec = Install(100, 2.5, 0);
  rec->flags = DENSITY_ABSOLUTE | DENSITY_NEG_COLORS;
  rec->maxDots = 40;
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_COLOR_DESC_ONLY;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildDensityMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  int symbols = 0;
  for (const LegendItem& item : layout.items) {
    if (item.kind == LegendItem::TEXT)
      texts.push_back(item.text);
    // The comparison adds 1 for a symbol and 0 for other items. Two are expected, one for each
    // sign.
    symbols += item.kind == LegendItem::SYMBOL;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Each Dot = 2.50 Units", "Dots for max data value = 40", "Positive values",
                                             "Negative values"}));
  EXPECT_EQ(symbols, 2);
}

TEST_F(DotDensityTest, LoadBranchKeepsTheRecordAndTheVariableColumn)
{
  DensityMapData* rec = Install(100, 1, 0);
  rec->varColumn = 3;
  // Cleared so that the check below can only pass if the load branch sets the type itself. The
  // column in varColumn must become the layer's single data column.
  rec->typeId = 0;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_DENSITY, true, "/tmp"));
  EXPECT_EQ(rec->typeId, MAPTYPE_DENSITY);
  EXPECT_EQ(layer->m_nDataColumns, 1);
  EXPECT_EQ(layer->m_dataColumns[0], 3);
}

}  // namespace
