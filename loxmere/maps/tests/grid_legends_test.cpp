// Legends of the contour and gradient maps: one box and value per level in
// the legend's order and columns, the level's fill (hollow without filling);
// the gradient's steps in spectrum colours and "Undefined" for blanked
// nodes.
#include <gtest/gtest.h>

#include <map>

#include "document/LegendAppearance.h"
#include "document/tests/doc_test_support.h"
#include "maps/GradientMap.h"
#include "maps/GridDriver.h"
#include "maps/GridLegends.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/GridMapRecords.h"

namespace {

// The pointers lead into layout.items and hold only while that vector is left alone, so a test has
// to call this again after it resets or rebuilds the layout. Items keep their order, which lets
// texts[i] and boxes[i] be read as row i of the legend.
std::vector<const LegendItem*> Of(const LegendLayout& layout, LegendItem::Kind kind)
{
  std::vector<const LegendItem*> out;
  for (const LegendItem& item : layout.items)
    if (item.kind == kind) out.push_back(&item);
  return out;
}

class GridLegendsTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    layer = doc->GetActiveLayer();
    layout.options = LEG_COLOR_DESC_ONLY;
    layout.gap = 1000;
  }
  PlotLayer* layer = nullptr;
  LegendLayout layout;
  FONTBUNDLE font;
};

TEST_F(GridLegendsTest, ContourLevelsInOrderWithTheirFills)
{
  auto* rec = new ContourMapData;
  rec->levels.SetLevelCount(5);
  for (int i = 0; i < 5; ++i) {
    // Value and red part rise together: i = 4 gives the value 50 and RGB(40, 0, 0), so a box can
    // be traced back to its level after the legend reverses the order.
    rec->levels[i].value = 10 * (i + 1);
    InitFillBundle(&rec->levels[i].fill, RGB(10 * i, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  }
  rec->flags = CONTOUR_FILL;
  // The layer owns the record from here on; rec stays usable only as long as no other record
  // replaces it.
  InstallLayerRecord(layer, rec, MAP_CONTOUR);
  layout.columns = 2;
  ASSERT_TRUE(BuildContourMapLegend(layer, &layout, &font));
  const auto texts = Of(layout, LegendItem::TEXT);
  const auto boxes = Of(layout, LegendItem::BOX);
  ASSERT_EQ(texts.size(), 5u);
  ASSERT_EQ(boxes.size(), 5u);
  // Descending by default; 3 rows in the first column, 2 in the second.
  EXPECT_EQ(texts[0]->text, "50");
  EXPECT_EQ(texts[4]->text, "10");
  EXPECT_EQ(boxes[0]->fill.fgColor, RGB(40, 0, 0));
  std::map<int, int> perColumn;
  // Boxes of one column share their left edge and the map sorts by it, so begin() is the leftmost
  // column, with 3 of the 5 boxes.
  for (const LegendItem* b : boxes) ++perColumn[b->rect.left];
  ASSERT_EQ(perColumn.size(), 2u);
  EXPECT_EQ(perColumn.begin()->second, 3);
  EXPECT_LT(boxes[0]->rect.top, boxes[1]->rect.top);
  // Ascending, and hollow boxes without filling.
  rec->flags = 0;
  // A fresh layout drops the old items, so texts and boxes dangle from here on; the two columns
  // and the gap are gone as well.
  layout = LegendLayout();
  layout.options = LEG_COLOR_DESC_ONLY | LEG_ASCEND;
  ASSERT_TRUE(BuildContourMapLegend(layer, &layout, &font));
  EXPECT_EQ(Of(layout, LegendItem::TEXT)[0]->text, "10");
  EXPECT_EQ(Of(layout, LegendItem::BOX)[0]->fill.pattern, -1);
}

TEST_F(GridLegendsTest, GradientStepsInSpectrumColoursAndUndefinedForBlanks)
{
  auto* rec = new GradientMapData;
  rec->colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 0, 100);
  rec->cornerColor = RGB(1, 2, 3);
  rec->source.method = GRID_METHOD_KRIGING;
  rec->source.grid.Allocate(3, 3);
  // Every node holds 50, yet the legend is expected to run from 0 to 100: the steps follow the
  // colour range, (100 - 0) / (5 - 1) = 25 apart, and not the node values.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rec->source.grid.SetNode(i, j, 50);
  InstallLayerRecord(layer, rec, MAP_GRADIENT);
  layout.samples = 5;
  layout.options |= LEG_ASCEND;
  ASSERT_TRUE(BuildGradientMapLegend(layer, &layout, &font));
  auto texts = Of(layout, LegendItem::TEXT);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0]->text, "0");
  EXPECT_EQ(texts[1]->text, "25");
  EXPECT_EQ(texts[4]->text, "100");
  auto boxes = Of(layout, LegendItem::BOX);
  EXPECT_EQ(boxes[0]->fill.fgColor, RGB(0, 0, 255));
  EXPECT_EQ(boxes[4]->fill.fgColor, RGB(255, 0, 0));
  // A blanked node adds "Undefined" in the border colour.
  rec->source.grid.BlankNode(1, 1);
  layout = LegendLayout();
  layout.options = LEG_COLOR_DESC_ONLY | LEG_ASCEND;
  layout.samples = 5;
  ASSERT_TRUE(BuildGradientMapLegend(layer, &layout, &font));
  texts = Of(layout, LegendItem::TEXT);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[5]->text, "Undefined");
  EXPECT_EQ(Of(layout, LegendItem::BOX)[5]->fill.fgColor, RGB(1, 2, 3));
}

}  // namespace
