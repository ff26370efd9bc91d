// The hatch map on a layer whose values come from a value source of the
// test: classes and counts, the picture of each draw type, the legend items,
// the load branch, undo of an installed record, refresh after a data change
// and a drawing thread copying the record while it is replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <numeric>
#include <thread>

#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "thematic/ClassedAreaRecords.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

using MapValues = maptest::ObjectValues;

class HatchMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterHatchMap();
    g_nonInteractive = 1;  // the built-in defaults: blue to red spectra, solid fills
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Four squares of 20 000 units (20 pixels) along the diagonal of the picture.
    for (int i = 0; i < 4; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 25000, -45000 + i * 25000, 20000, RGB(0, 160, 0)));
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  // A hatch record of k classes by the method over the values, installed.
  HatchMapData* Install(int k, int method = CLASS_EQUAL_NUMBER, int noData = 0, int others = 0)
  {
    std::unique_ptr<HatchMapData> rec = MakeDefaultHatchRecord(1, k, noData, others);
    rec->rangeType = static_cast<WORD>(method);
    MapValues source(layer, 1);
    EXPECT_TRUE(AssignHatchClasses(layer->GetDisplayList(), source, &rec, false, false));
    HatchMapData* raw = rec.release();
    InstallLayerRecord(layer, raw, MAP_HATCH);
    return raw;
  }
  COLORREF CentreOf(lxtest::DrawPicture& p, int i) { return p.At(15 + i * 25, 15 + i * 25); }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(HatchMapTest, AreasTakeTheFillOfTheirClass)
{
  values = {{squares[0], 10}, {squares[1], 20}, {squares[2], 30}, {squares[3], 40}};
  HatchMapData* rec = Install(2);
  ASSERT_EQ(rec->numRanges, 2);
  EXPECT_EQ(rec->Classes()[0].fill.fgColor, 16711680u);  // blue at the low end
  EXPECT_EQ(rec->Classes()[1].fill.fgColor, 255u);       // red at the top
  auto picture = Draw();
  lxtest::DrawPicture& p = *picture;
  EXPECT_EQ(CentreOf(p, 0), RGB(0, 0, 255));
  EXPECT_EQ(CentreOf(p, 1), RGB(0, 0, 255));
  EXPECT_EQ(CentreOf(p, 2), RGB(255, 0, 0));
  EXPECT_EQ(CentreOf(p, 3), RGB(255, 0, 0));
  // The areas' own fill is untouched.
  EXPECT_EQ(squares[0]->m_fill.fgColor, RGB(0, 160, 0));
}

TEST_F(HatchMapTest, ClassRuleUpperLimitsAndSpecialClasses)
{
  values = {{squares[0], 0}, {squares[1], 5}, {squares[2], 10}};  // squares[3]: no value
  std::unique_ptr<HatchMapData> rec = MakeDefaultHatchRecord(1, 2, 1, 1);
  ASSERT_EQ(rec->GetClassCount(), 4);
  rec->rangeType = CLASS_USER_DEFINED;
  HatchClass* c = rec->Classes();
  c[0].min = 0, c[0].max = 5;
  c[1].min = 5, c[1].max = 10;
  EXPECT_EQ(FindHatchClassOfValue(*rec, true, 5), 1);    // another class's upper limit: the next class
  EXPECT_EQ(FindHatchClassOfValue(*rec, true, 10), 1);   // the last class's upper limit: that class
  EXPECT_EQ(FindHatchClassOfValue(*rec, true, 11), 3);   // above every class: "All Others"
  EXPECT_EQ(FindHatchClassOfValue(*rec, false, 0), 2);   // no value: "No Data"
  EXPECT_EQ(c[2].classFlags, HATCH_CLASS_NO_DATA);
  EXPECT_EQ(c[3].classFlags, HATCH_CLASS_ALL_OTHERS);
  values[squares[3]] = 99;
  values.erase(squares[2]);
  MapValues source(layer, 1);
  int total = 0;
  CountHatchClassObjects(rec.get(), layer->GetDisplayList(), source, &total);
  EXPECT_EQ(total, 4);
  const float sum = c[0].percentage + c[1].percentage + c[2].percentage + c[3].percentage;
  EXPECT_FLOAT_EQ(sum, 100.0f);
  EXPECT_EQ(c[0].count, 1);
  EXPECT_EQ(c[1].count, 1);
  EXPECT_EQ(c[2].count, 1);  // squares[2] lost its value
  EXPECT_EQ(c[3].count, 1);  // 99 is above every class
  // Without "All Others" a value above every class has no class.
  std::unique_ptr<HatchMapData> plain(ResizeHatchClasses(*rec, -1, 1, 0));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetClassCount(), 3);
  EXPECT_EQ(FindHatchClassOfValue(*plain, true, 11), -1);
  EXPECT_EQ(plain->Classes()[1].max, 10);  // kept classes keep their limits
}

TEST_F(HatchMapTest, AnAreaWithoutAClassKeepsItsOwnFill)
{
  values = {{squares[0], 1}, {squares[1], 2}, {squares[2], 3}};
  Install(3);
  auto picture = Draw();
  lxtest::DrawPicture& p = *picture;
  EXPECT_EQ(CentreOf(p, 3), RGB(0, 160, 0));  // no value, no "No Data" class
  EXPECT_NE(CentreOf(p, 0), RGB(0, 160, 0));
}

TEST_F(HatchMapTest, CirclesOfTheSymbolWidthOverTheCentres)
{
  values = {{squares[0], 1}, {squares[1], 2}, {squares[2], 3}, {squares[3], 4}};
  Install(2);
  for (int width : {100, 160}) {
    // the layer's record now (the one before was freed when replaced)
    const auto* current = static_cast<HatchMapData*>(layer->GetMapTypeData());
    std::unique_ptr<HatchMapData> copy(new HatchMapData(current->GetClassCount()));
    copy->CopyWithClasses(*current);
    copy->drawType = HATCH_DRAW_CIRCLE;
    copy->symbolWidth = width;  // thousandths of an inch: width x 100 logical units, a pixel per 1000
    InstallLayerRecord(layer, copy.release(), MAP_HATCH);
    auto picture = Draw();
  lxtest::DrawPicture& p = *picture;
    // Count the red pixels of the last square's circle along its middle row.
    int run = 0;
    for (int x = 75; x < 100; ++x)
      run += p.At(x, 90) == RGB(255, 0, 0) ? 1 : 0;
    EXPECT_NEAR(run, width / 10, 1) << width;
    // Outside the circle the square keeps its own fill.
    EXPECT_EQ(p.At(81, 81), RGB(0, 160, 0)) << width;
    RECT r;
    ASSERT_TRUE(GetHatchMapSymbolRect(layer, squares[3], &r));
    EXPECT_EQ(r.right - r.left, width * 100);
  }
}

TEST_F(HatchMapTest, LegendListsTheHighestClassFirstAndTheSpecialClassesLast)
{
  values = {{squares[0], 10}, {squares[1], 20}, {squares[2], 30}};
  Install(3, CLASS_EQUAL_NUMBER, 1, 0);
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_CLASS_HITS;
  layout.gap = 500;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildHatchMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  int boxes = 0;
  for (const LegendItem& item : layout.items) {
    if (item.kind == LegendItem::TEXT || item.kind == LegendItem::CAPTION)
      texts.push_back(item.text);
    boxes += item.kind == LegendItem::BOX;
  }
  EXPECT_EQ(boxes, 4);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Column B: Values");
  EXPECT_EQ(texts[1], "30.00 - 30.00 (1)");
  EXPECT_EQ(texts[3], "10.00 - 20.00 (1)");
  EXPECT_EQ(texts[4], "No Data (1)");
  // Rows go down by box size 0.2 inch plus 0.05 inch.
  EXPECT_EQ(layout.items[3].rect.top - layout.items[1].rect.top, 25000);
  layout = LegendLayout();
  layout.options = LEG_ASCEND | LEG_CLASS_NAME;
  layout.hideCaption = true;
  ASSERT_TRUE(BuildHatchMapLegend(layer, &layout, &font));
  EXPECT_EQ(layout.items[1].text, "Class 1");
  EXPECT_EQ(layout.items.back().text, "No Data");
}

TEST_F(HatchMapTest, LoadBranchKeepsTheRecordAndTheVariableColumn)
{
  values = {{squares[0], 10}};
  HatchMapData* rec = Install(1);
  rec->varColumn = 4;
  rec->typeId = 0;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, true, "/tmp"));
  EXPECT_EQ(rec->typeId, MAPTYPE_HATCH);
  EXPECT_EQ(layer->m_nDataColumns, 1);
  EXPECT_EQ(layer->m_dataColumns[0], 4);
  EXPECT_EQ(layer->GetMapTypeData(), rec);
  // Without a record the load branch refuses.
  layer->SetMapTypeData(nullptr);
  EXPECT_FALSE(RebuildMapAfterLoad(layer, "/tmp"));
  layer->SetMapTypeData(rec);
}

TEST_F(HatchMapTest, UndoOfTheInstalledRecordGivesTheBaseMapPictureBack)
{
  values = {{squares[0], 10}, {squares[1], 20}};
  ASSERT_TRUE(BeginUndo(7328));
  Install(2);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
  auto picture = Draw();
  lxtest::DrawPicture& p = *picture;
  EXPECT_EQ(CentreOf(p, 0), RGB(0, 160, 0));
}

TEST_F(HatchMapTest, AChangedValueMovesTheAreaToAnotherClass)
{
  values = {{squares[0], 10}, {squares[1], 20}, {squares[2], 30}, {squares[3], 40}};
  Install(2, CLASS_EQUAL_INTERVALS);
  EXPECT_EQ(CentreOf(*Draw(), 0), RGB(0, 0, 255));
  values[squares[0]] = 45;  // now the top of the range
  ASSERT_TRUE(UpdateHatchMap(layer, nullptr));
  auto picture = Draw();
  lxtest::DrawPicture& p = *picture;
  EXPECT_EQ(CentreOf(p, 0), RGB(255, 0, 0));
  // Nothing classifiable: the layer becomes a base map.
  values.clear();
  EXPECT_FALSE(UpdateHatchMap(layer, nullptr));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(HatchMapTest, ADrawingThreadCopiesWhileRecordsAreReplaced)
{
  values = {{squares[0], 10}, {squares[1], 20}, {squares[2], 30}, {squares[3], 40}};
  Install(2);
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread drawer([&] {
    while (!stop) {
      lxtest::DrawPicture p;
      RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      DrawHatchMap(layer, &p.dc, &all, false, nullptr);
      ++passes;
    }
  });
  for (int round = 0; round < 500; ++round) {
    std::unique_ptr<HatchMapData> rec = MakeDefaultHatchRecord(1, 2 + round % 5, 0, 0);
    MapValues source(layer, 1);
    AssignHatchClasses(layer->GetDisplayList(), source, &rec, false, true);
    InstallLayerRecord(layer, rec.release(), MAP_HATCH);
  }
  while (passes < 5)
    std::this_thread::yield();
  stop = true;
  drawer.join();
  EXPECT_GE(passes.load(), 5);
}

}  // namespace
