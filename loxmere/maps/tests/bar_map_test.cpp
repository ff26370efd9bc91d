// The bar map on a layer: bars drawn where the layout puts them in their
// variables' fills, the data ranges, an update of an unrelated column that
// recomputes nothing, the legend's samples (the range ends with two, no
// division with one), the load branch, and the command's undo step.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>

#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/BarLayout.h"
#include "maps/BarMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "thematic/ChartRecords.h"
#include "vkwks/WksEngine.h"

namespace {

constexpr COLORREF kGrey = RGB(200, 200, 200);
const COLORREF kFills[3] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 160, 0)};

// The fixture puts two squares on the active layer and feeds the bar map from `cells`, keyed by
// object and column, through a CellsScope. A test changes a value by writing to that map and then
// asks for an update.
class BarMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<charttest::CellsScope>(&cells);
    RegisterBarMap();
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;  // a thousandth of an inch is 100 units, a pixel 1000
    layer = doc->GetActiveLayer();
    for (int i = 0; i < 2; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 50000, -10000, 40000, kGrey));
    // Columns 1..3; the second square has no value in column 2.
    cells = {{{squares[0], 1}, 10}, {{squares[0], 2}, 20}, {{squares[0], 3}, 40},
             {{squares[1], 1}, 30}, {{squares[1], 3}, 5}};
  }
  // The sheet runner and g_logPerInch outlive a test, so both are put back here. The scope ends
  // before the base fixture takes the document down.
  void TearDown() override
  {
    SetBarMapSheetRunner(nullptr);
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  // Builds settings for columns 1 to 3 with lengths in thousandths of an inch; ApplyBarMap works
  // out the data ranges from the cells. At this scale a bar of 50 to 300 thousandths is 5000 to
  // 30000 units, or 5 to 30 pixels. It is static because the captureless runner of the command
  // test calls it as well.
  static std::unique_ptr<BarMapData> Settings(WORD flags = 0)
  {
    auto r = std::make_unique<BarMapData>(3);
    r->flags = flags;
    InitLineBundle(&r->outline, RGB(0, 0, 0), 5, 0);
    for (int i = 0; i < 3; ++i) {
      BarClass& b = r->Bars()[i];
      b.column = i + 1;
      b.width = 80;  // 8 pixels
      b.minHeight = 50;
      b.maxHeight = 300;  // 30 pixels
      b.thickness = 50;
      InitFillBundle(&b.fill, kFills[i], RGB(255, 255, 255), 2, -2, 1.0, 2);
    }
    return r;
  }
  // Looks the record up on each call, so a test sees the one the layer holds at that moment.
  // Helpers that dereference it need a bar map applied first.
  const BarMapData* Record() { return static_cast<const BarMapData*>(GetLayerRecordOfType(layer, MAPTYPE_BAR)); }
  std::unique_ptr<lxtest::DrawPicture> Draw() { return charttest::DrawDocument(doc.get()); }
  static std::vector<COLORREF> Pixels(lxtest::DrawPicture& p) { return charttest::PicturePixels(p); }
  // The pixel at the middle of a page rectangle.
  static COLORREF Middle(lxtest::DrawPicture& p, const RECT& r)
  {
    // A pixel is 1000 units and the page origin lies at pixel 50, so a middle at x = -25000 is
    // read at -25 + 50 = 25.
    return p.At((r.left + r.right) / 2 / 1000 + 50, (r.top + r.bottom) / 2 / 1000 + 50);
  }
  // Repeats the layout for one object from the applied record: values, measure, anchor on the
  // centroid, then rectangles. The record must already hold its data ranges, because the bar
  // lengths depend on them. Tests compare the drawn pixels with these rectangles.
  std::vector<BarRect> Layout(DisplayObject* object)
  {
    double values[kMaxBarVariables];
    EXPECT_TRUE(GetObjectBarValues(object, *Record(), layer, values));
    BarGroupMeasure m = MeasureBarGroup(*Record(), values);
    GPOINT anchor;
    ComputeBarGroupAnchor(*Record(), *object->CentroidRef(), m, &anchor);
    std::vector<BarRect> bars;
    LayoutBars(*Record(), anchor, m, values, &bars);
    return bars;
  }

  // Declared before the scope that is handed its address, so the map still exists when the scope
  // is destroyed.
  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(BarMapTest, BarsStandWhereTheLayoutPutsThemInTheirFills)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  const BarMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BAR);
  // Column 1 holds 10 and 30, column 3 holds 40 and 5. Column 2 has the single value 20, so its
  // minimum equals its maximum, and such a bar is drawn at full length.
  EXPECT_EQ(rec->Bars()[0].dataMin, 10);
  EXPECT_EQ(rec->Bars()[0].dataMax, 30);
  EXPECT_EQ(rec->Bars()[2].dataMin, 5);
  EXPECT_EQ(rec->Bars()[2].dataMax, 40);
  EXPECT_EQ(layer->m_nDataColumns, 3);
  EXPECT_EQ(layer->m_dataColumns[2], 3);
  auto p = Draw();
  // Of the first square's values, 10 is the minimum of its column and gives the shortest bar, 50
  // thousandths or 5000 units. The 20 and the 40 both give 30000 units.
  std::vector<BarRect> first = Layout(squares[0]);
  ASSERT_EQ(first.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Middle(*p, first[i].rect), kFills[i]) << i;
  // The second object has bars of columns 1 and 3 only, side by side.
  std::vector<BarRect> second = Layout(squares[1]);
  ASSERT_EQ(second.size(), 2u);
  // `variable` is the position among the record's bars counted from 0, so 2 means column 3. The
  // next check shows that the missing column 2 takes no width between its neighbours.
  EXPECT_EQ(second[1].variable, 2);
  EXPECT_EQ(second[1].rect.left, second[0].rect.right);
  EXPECT_EQ(Middle(*p, second[0].rect), kFills[0]);
  EXPECT_EQ(Middle(*p, second[1].rect), kFills[2]);
  // The largest value of column 3 is the maximum length.
  EXPECT_EQ(first[2].rect.bottom - first[2].rect.top, 30000);
  // Above the bars the square's own fill.
  EXPECT_EQ(p->At((first[0].rect.left + first[0].rect.right) / 2 / 1000 + 50, first[2].rect.top / 1000 + 50 - 3),
            kGrey);
}

TEST(BarShade, BandsRunAcrossTheBarFromForegroundToBackground)
{
  // With shading across the bar, a width of 10 units gives ten bands, one unit each. The end bands
  // must carry the two colours exactly, not a mix.
  const std::vector<BarShadeBand> v = BarShadeBands(RECT{100, 0, 110, 50}, false, RGB(200, 0, 0), RGB(0, 0, 200));
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v.front().color, RGB(200, 0, 0));
  EXPECT_EQ(v.back().color, RGB(0, 0, 200));
  // Band i runs from 100 + i to 101 + i, so neighbours share an edge with no gap or overlap, and
  // each reaches the full height of the bar.
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].rect.left, 100 + static_cast<LONG>(i));
    EXPECT_EQ(v[i].rect.right, 101 + static_cast<LONG>(i));
    EXPECT_EQ(v[i].rect.bottom, 50);
  }
  // Horizontal bars shade from top to bottom; wide bars take 32 bands.
  const std::vector<BarShadeBand> h = BarShadeBands(RECT{0, 0, 500, 640}, true, 0, 0xFFFFFF);
  // 640 units of height in 32 bands make 20 units a band: the first ends at 20 and the last at
  // 640, with none of the height lost.
  ASSERT_EQ(h.size(), 32u);
  EXPECT_EQ(h[0].rect.top, 0);
  EXPECT_EQ(h[0].rect.bottom, 20);
  EXPECT_EQ(h[31].rect.bottom, 640);
  EXPECT_EQ(h[31].rect.right, 500);
}

TEST_F(BarMapTest, AShadedFaceRunsFromTheFillToItsBackground)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(BAR_SHADING), 0));
  auto p = Draw();
  std::vector<BarRect> first = Layout(squares[0]);
  ASSERT_EQ(first.size(), 3u);
  const RECT& r = first[2].rect;
  // Samples the middle row of the third bar, one pixel inside each side edge, which keeps clear of
  // the outline. The bar is only 8 pixels wide.
  const int y = (r.top + r.bottom) / 2 / 1000 + 50;
  const COLORREF left = p->At(r.left / 1000 + 50 + 1, y);
  const COLORREF right = p->At(r.right / 1000 + 50 - 1, y);
  // Nearer the fill's colour on the left, nearer white on the right.
  auto distance = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
  };
  // By this distance the fill RGB(0, 160, 0) and white are 255 + 95 + 255 = 605 apart. The test
  // asks only which end a pixel is nearer to, so it doesn't depend on the exact band colours.
  EXPECT_LT(distance(left, kFills[2]), distance(left, RGB(255, 255, 255)));
  EXPECT_LT(distance(right, RGB(255, 255, 255)), distance(right, kFills[2]));
  EXPECT_NE(left, right);
}

TEST_F(BarMapTest, AVariableWithoutDataIsRefused)
{
  auto s = Settings();
  // No cell is filled in column 7. Columns count from 0 with A, hence the H in the expected
  // message.
  s->Bars()[1].column = 7;
  EXPECT_FALSE(ApplyBarMap(layer, *s, 0));
  // A refusal must leave the layer as it was, with its base map, and tell the user exactly once.
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "There is no valid numeric data (within limits) in column H, or PID is invalid");
}

TEST_F(BarMapTest, OnlyTheVariableAndIdColumnsRecompute)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  // The pointer is kept to show that an unrelated change leaves the very same record in place, not
  // an equal new one.
  const BarMapData* before = Record();
  // Later checks are made relative to this count, so computations from earlier tests don't matter.
  const int computed = BarComputationCount();
  // The second and fourth numbers are the first and last column: this range covers columns 5 to 9,
  // none of which the map uses.
  WksRange unrelated{0, 5, 100, 9};
  EXPECT_FALSE(UpdateBarMap(layer, &unrelated));
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(BarComputationCount(), computed);
  // 80 exceeds the old maximum of 40, so a recomputation shows up in the range of column 3 as well
  // as in the count.
  cells[{squares[1], 3}] = 80;
  WksRange variable{0, 3, 100, 3};
  EXPECT_TRUE(UpdateBarMap(layer, &variable));
  EXPECT_EQ(BarComputationCount(), computed + 1);
  EXPECT_EQ(Record()->Bars()[2].dataMax, 80);
  // Column 0 holds the ids that tie rows to objects. No bar reads it as a value, yet a change
  // there can give every object other values, so it must recompute too.
  WksRange id{0, 0, 100, 0};
  EXPECT_TRUE(UpdateBarMap(layer, &id));
  EXPECT_EQ(BarComputationCount(), computed + 2);
}

TEST_F(BarMapTest, LegendSamples)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  FONTBUNDLE font;
  font.height = 10;
  for (int samples : {2, 1}) {
    // One layout serves both rounds, so the items of the first are dropped before those of the
    // second are counted.
    layout.items.clear();
    layout.samples = samples;
    layout.options = LEG_ASCEND;
    ASSERT_TRUE(BuildBarMapLegend(layer, &layout, &font)) << samples;
    std::vector<std::string> texts;
    int boxes = 0;
    for (const LegendItem& item : layout.items) {
      if (item.kind == LegendItem::TEXT)
        texts.push_back(item.text);
      boxes += item.kind == LegendItem::BOX;
    }
    EXPECT_EQ(boxes, 3 * samples);
    // Two samples give each variable its minimum and maximum; column 2, with only one value, shows
    // 20.00 twice. One sample gives the maximum alone.
    if (samples == 2)
      EXPECT_EQ(texts, (std::vector<std::string>{"10.00", "30.00", "20.00", "20.00", "5.00", "40.00"}));
    else
      EXPECT_EQ(texts, (std::vector<std::string>{"30.00", "20.00", "40.00"}));
  }
}

// The legend's arrangement flags: samples one below the other or side by
// side, texts before or after their bars, variables below or beside one
// another.
TEST_F(BarMapTest, LegendArrangementFollowsTheLayoutFlags)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  // The expected arrangement for a set of flags. `textLeft` is looked at only when the samples are
  // stacked; samples side by side must have their texts below the bars.
  struct Case {
    WORD options;
    bool samplesStacked, varsStacked, textLeft;
  };
  const Case cases[] = {
      {LEG_ASCEND | LEG_VERT_SAMPLES | LEG_VERT_VARS, true, true, false},
      {LEG_ASCEND | LEG_VERT_SAMPLES | LEG_VERT_VARS | LEG_TEXT_LEFT_OF_SAMPLE, true, true, true},
      {LEG_ASCEND, false, false, false},
      {LEG_ASCEND | LEG_VERT_VARS, false, true, false},
  };
  for (const Case& c : cases) {
    LegendLayout layout;
    vkc::InitFixedLabelFormat(&layout.numberFormat);
    layout.options = c.options;
    layout.samples = 3;
    layout.gap = 20;
    FONTBUNDLE font;
    font.height = 10;
    ASSERT_TRUE(BuildBarMapLegend(layer, &layout, &font));
    std::vector<RECT> bars, labels;
    for (const LegendItem& item : layout.items) {
      if (item.kind == LegendItem::BOX)
        bars.push_back(item.rect);
      else if (item.kind == LegendItem::TEXT)
        labels.push_back(item.rect);
    }
    // Three variables of three samples each. Column 2 keeps its three samples although its range
    // is a single value.
    ASSERT_EQ(bars.size(), 9u) << c.options;
    ASSERT_EQ(labels.size(), 9u) << c.options;
    for (size_t v = 0; v < 3; ++v)
      for (size_t n = 0; n < 3; ++n) {
        // Items come variable by variable with the samples in order, so variable 1, sample 2 is
        // item 5. For the same reason bars[2] below is the first variable's last sample and
        // bars[3] the second's first.
        const size_t k = v * 3 + n;
        if (c.samplesStacked && c.textLeft)
          EXPECT_LT(labels[k].right, bars[k].left) << c.options;
        else if (c.samplesStacked)
          EXPECT_GT(labels[k].left, bars[k].right) << c.options;
        else
          EXPECT_GE(labels[k].top, bars[k].bottom) << c.options;
        if (n > 0) {
          if (c.samplesStacked)
            EXPECT_GT(bars[k].top, bars[k - 1].top) << c.options;
          else
            EXPECT_GT(bars[k].left, bars[k - 1].left) << c.options;
        }
      }
    // The second variable's first sample below the first variable's last,
    // or beside all of it.
    if (c.varsStacked)
      EXPECT_GT(bars[3].top, std::max(bars[2].bottom, labels[2].bottom)) << c.options;
    else
      EXPECT_GT(bars[3].left, std::max(bars[2].right, labels[2].right)) << c.options;
  }
}

TEST_F(BarMapTest, LoadBranchTakesTheRecordsColumns)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  // The pointer is taken before typeId is cleared, because Record() asks for the record by its
  // type. Clearing typeId and the column count leaves the load branch something to restore.
  auto* rec = const_cast<BarMapData*>(Record());
  rec->typeId = 0;
  layer->m_nDataColumns = 0;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, true, "/tmp"));
  // Read through the old pointer: the load branch completes the record in place, and the layer's
  // columns come back from the record's bars.
  EXPECT_EQ(rec->typeId, MAPTYPE_BAR);
  EXPECT_EQ(layer->m_nDataColumns, 3);
  EXPECT_EQ(layer->m_dataColumns[1], 2);
}

TEST_F(BarMapTest, TheCommandRoadKeepsOneStepAndNoneOnCancel)
{
  // The runner takes the place of the sheet: applying the map and returning true acts as OK,
  // returning false as Cancel. It goes through the same command as a user's choice, and that is
  // where the undo step is counted.
  SetBarMapSheetRunner([](PlotLayer* l) {
    auto s = Settings(BAR_3D | BAR_BASELINE | BAR_MARKS);
    for (int i = 0; i < 3; ++i)
      s->Bars()[i].markIncrement = 5;
    return ApplyBarMap(l, *s, 0);
  });
  auto base = Pixels(*Draw());
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BAR);
  EXPECT_NE(Pixels(*Draw()), base);
  // The undo must bring back both the map type and the picture. The second undo fails, which
  // proves that the command left one step and not several.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(Pixels(*Draw()), base);
  EXPECT_FALSE(UndoLastTransaction());
  SetBarMapSheetRunner([](PlotLayer*) { return false; });
  CreateOrEditMapLayer(layer, MAP_BAR, false, "");
  EXPECT_FALSE(UndoLastTransaction());
}

// Value texts widen a group's symbol rectangle by the texts and their
// leads: above the bars the rectangle reaches up over the texts' rows.
TEST_F(BarMapTest, TheSymbolRectangleTakesInTheValueTexts)
{
  ASSERT_TRUE(ApplyBarMap(layer, *Settings(), 0));
  // The rectangle without texts is the measure for the second one. Both maps use the same bars and
  // cells, so only the texts and their leads can make a difference.
  RECT plain{};
  ASSERT_TRUE(GetBarMapSymbolRect(layer, squares[0], &plain));
  auto s = Settings(BAR_DATA_TEXT);
  s->vertLead = 50;
  s->horzLead = 50;
  ASSERT_TRUE(ApplyBarMap(layer, *s, 0));
  RECT texts{};
  ASSERT_TRUE(GetBarMapSymbolRect(layer, squares[0], &texts));
  // Font heights are in points, 72 to the inch: a height of 10 would be 100000 x 10 / 72, cut to
  // 13888 units. Rising by more than two such rows shows that all three texts are counted.
  EXPECT_LT(texts.top, plain.top - 2 * static_cast<LONG>(g_logPerInch * s->font.height / 72.0))
      << "three rows of texts above the bars";
  EXPECT_GT(texts.right, plain.right) << "the texts' column right of the last bar";
  EXPECT_LE(texts.left, plain.left);
  EXPECT_EQ(texts.bottom, plain.bottom);
}

}  // namespace
