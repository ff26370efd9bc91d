// Scale bars measured against the document, their refresh, the rescaling
// of the map with its mapping, and the map limits.
#include <gtest/gtest.h>

#include "document/DocumentFile.h"

#include <cmath>
#include <string>

#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LayerDraw.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "furniture/Emphasize.h"
#include "furniture/MapScale.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"

namespace {

class MapScaleTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 1;
    g_logPerInch = 1000;
    InstallMapScale();
    layer = doc->GetActiveLayer();
    // 10 000 page units (10 inches) are 100 map units: 100 page units a map unit.
    doc->m_mapFrame.pageMapRect = GRECT{-5000, -5000, 5000, 5000};
    doc->m_mapFrame.mapRect = GRECT{0, 100, 100, 0};
    square = lxtest::AddFilledSquare(layer, -4000, -2000, 6000, RGB(0, 160, 0));
    square->UpdateBounds(false, true, true, true, true, true);
    doc->ComputeBounds(true, true, false, true, true, true, true, true);
  }
  void TearDown() override
  {
    g_nonInteractive = 0;
    DocFixture::TearDown();
  }
  DL_Scale* NewBar()
  {
    auto* bar = new DL_Scale;
    InitScaleFromSettings(doc.get(), bar);
    AddScaleObject(doc.get(), layer->GetDisplayList(), bar);
    return bar;
  }
  PlotLayer* layer = nullptr;
  DL_Area* square = nullptr;
};

TEST_F(MapScaleTest, NewBarWithoutCoordinateSystemCountsMapUnitsHalfAnInchBelowTheMap)
{
  DL_Scale* bar = NewBar();
  EXPECT_EQ(bar->m_numCycles, 4);
  EXPECT_EQ(bar->m_subDivision, 5);
  EXPECT_EQ(bar->m_style, 0);
  EXPECT_EQ(bar->m_scaleFlags, 0x00F1);
  EXPECT_EQ(bar->m_unitType, kUnitMapUnits);
  EXPECT_STREQ(bar->m_unitName.c_str(), "Map Units");
  // The square is 60 map units wide: 0.01 map units a page unit.
  EXPECT_NEAR(bar->m_unitsPerPageUnit, 0.01, 1e-12);
  // Width 60, 8 half-cycles: 7.5 -> 10 (1000 page units a cycle).
  EXPECT_DOUBLE_EQ(bar->m_cycleSpacing, 10);
  EXPECT_DOUBLE_EQ(bar->GetCyclePageLength(), 1000);
  // Centred under the map, its top half an inch below it.
  const RECT map = square->m_bounds;
  EXPECT_NEAR(bar->m_anchor.x + 2 * bar->GetCyclePageLength(), (map.left + map.right) / 2.0, 1);
  EXPECT_NEAR(bar->m_anchor.y, map.bottom + 500, 1);
  EXPECT_STREQ(bar->m_description.c_str(), "1 inch on map = 10.00 map units");
  EXPECT_LE(bar->m_frame.left, bar->m_anchor.x);
  EXPECT_GE(bar->m_frame.right, bar->m_anchor.x + 4000);
}

TEST_F(MapScaleTest, RefreshSwitchesMapUnitsToMilesOnceACoordinateSystemExists)
{
  DL_Scale* bar = NewBar();
  bar->m_description = "My own words";
  doc->m_mapFrame.coordSystem.params.type = 0;  // longitude and latitude
  ASSERT_TRUE(bar->RefreshScale());
  EXPECT_EQ(bar->m_unitType, kUnitMiles);
  EXPECT_STREQ(bar->m_unitName.c_str(), "Miles");
  // Measured along the map's middle line: ten degrees of longitude there
  // (about 691 miles at the equator) over 1000 page units.
  const RECT b = doc->m_mapFrame.bounds;  // the map and the bar itself
  EXPECT_NEAR(bar->m_trueScaleLatitude, 100 - ((b.top + b.bottom) / 2.0 + 5000) / 100.0, 1e-6);
  EXPECT_NEAR(bar->m_unitsPerPageUnit, 0.6911 * std::cos(bar->m_trueScaleLatitude * 3.14159265358979 / 180), 0.006);
  EXPECT_GT(bar->m_cycleSpacing, 0);
  EXPECT_GE(bar->GetCyclePageLength(), 400);
  // The user's description stays through refreshes...
  EXPECT_STREQ(bar->m_description.c_str(), "My own words");
  // ...but a change of page units rewrites it.
  UpdateScaleDescriptions(doc.get(), 2);
  EXPECT_EQ(std::string(bar->m_description.c_str()).rfind("1 centimeter on map = ", 0), 0u) << bar->m_description.c_str();
  EXPECT_NE(std::string(bar->m_description.c_str()).find("miles"), std::string::npos);
}

TEST_F(MapScaleTest, RescalingKeepsMapCoordinatesAndTheScaleBarsSize)
{
  DL_Scale* bar = NewBar();
  const RECT barBefore = bar->m_bounds;
  const GPOINT corner{double(square->m_bounds.left), double(square->m_bounds.top)};
  GPOINT mapBefore;
  PageToMap(*doc, &corner, &mapBefore, 1);
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  const RECT bounds = doc->m_mapFrame.bounds;
  const RECT squareBefore = square->m_bounds;
  ASSERT_TRUE(BeginUndo(7315));
  // Twice the size about the bounds' centre.
  const GPOINT topLeft{bounds.left - (bounds.right - bounds.left) / 2.0, bounds.top - (bounds.bottom - bounds.top) / 2.0};
  ASSERT_GT(ScaleMapCoordinates(doc.get(), 2, 2, bounds, topLeft), 0);
  EXPECT_NEAR(square->m_bounds.right - square->m_bounds.left, 2 * (squareBefore.right - squareBefore.left), 2);
  // The square's corner is still the same map point.
  const GPOINT corner2{double(square->m_bounds.left), double(square->m_bounds.top)};
  GPOINT mapAfter;
  PageToMap(*doc, &corner2, &mapAfter, 1);
  EXPECT_NEAR(mapAfter.x, mapBefore.x, 0.05);
  EXPECT_NEAR(mapAfter.y, mapBefore.y, 0.05);
  // The bar keeps its page size and follows the map's centre...
  EXPECT_NEAR(bar->m_bounds.right - bar->m_bounds.left, barBefore.right - barBefore.left, 3);
  const double cx = (barBefore.left + barBefore.right) / 2.0, cy = (barBefore.top + barBefore.bottom) / 2.0;
  EXPECT_NEAR((bar->m_bounds.left + bar->m_bounds.right) / 2.0, topLeft.x + 2 * (cx - bounds.left), 3);
  EXPECT_NEAR((bar->m_bounds.top + bar->m_bounds.bottom) / 2.0, topLeft.y + 2 * (cy - bounds.top), 3);
  // ...and when measured again its cycles keep their ground length, now
  // twice as long on the page.
  UpdateScaleObjects(doc.get(), nullptr);
  EndUndo(true);
  EXPECT_NEAR(bar->m_unitsPerPageUnit, 0.005, 1e-9);
  EXPECT_DOUBLE_EQ(bar->m_cycleSpacing, 10);
  EXPECT_DOUBLE_EQ(bar->GetCyclePageLength(), 2000);
  // One undo step puts everything back.
  UndoLastTransaction();
  EXPECT_EQ(square->m_bounds.right - square->m_bounds.left, squareBefore.right - squareBefore.left);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.right, 5000);
}

TEST_F(MapScaleTest, FitToPageLeavesHalfAnInchOnTheNarrowSides)
{
  // A letter page; the map (-4000..5000 by -2000..4000) is wider than tall.
  doc->m_pageRect = RECT{-4250, -5500, 4250, 5500};
  lxtest::AddFilledSquare(layer, 2000, -2000, 3000, RGB(0, 0, 160))->UpdateBounds(false, true, true, true, true, true);
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  ASSERT_EQ(doc->m_mapFrame.bounds.right - doc->m_mapFrame.bounds.left, 9000);
  ASSERT_TRUE(doc->FitMapToPage());
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  const RECT b = doc->m_mapFrame.bounds;
  EXPECT_NEAR(b.left, -4250 + 500, 3);
  EXPECT_NEAR(b.right, 4250 - 500, 3);
}

TEST_F(MapScaleTest, LimitsHoldingTheWholeMapSwitchClippingOff)
{
  // Map coordinates of the square: x 10..70, y 70..10.
  ASSERT_TRUE(ApplyMapLimits(doc.get(), false, false, GPOINT{0, 100}, GPOINT{100, 0}));
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  EXPECT_EQ(doc->m_mapFrame.outline.count, 5);
  ASSERT_TRUE(ApplyMapLimits(doc.get(), false, false, GPOINT{20, 60}, GPOINT{60, 20}));
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.left, -3000);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.right, 1000);
  // Limits in the wrong order are refused.
  EXPECT_FALSE(ApplyMapLimits(doc.get(), false, false, GPOINT{60, 20}, GPOINT{20, 60}));
}

TEST_F(MapScaleTest, LimitingToTheSelectedAreaCanRemoveIt)
{
  square->Select(0, false, false);
  ASSERT_TRUE(BeginUndo(7318));
  ASSERT_TRUE(ApplyMapLimits(doc.get(), true, true, GPOINT{0, 0}, GPOINT{0, 0}));
  EndUndo(true);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.left, -4000);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.bottom, 4000);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 0);
}

TEST_F(MapScaleTest, EmphasizeAtOneHundredChangesNothingAndGroupPullsInward)
{
  DL_Area* other = lxtest::AddFilledSquare(layer, 3000, 3000, 1000, RGB(0, 0, 160));
  other->UpdateBounds(false, true, true, true, true, true);
  square->Select(0, false, false);
  other->Select(0, false, false);
  const RECT a = square->m_bounds, b = other->m_bounds;
  EXPECT_EQ(EmphasizeSelectedObjects(doc.get(), 100, true), 0);
  EXPECT_EQ(square->m_bounds.left, a.left);
  // Each about its own centre: the centres stay, the sizes halve.
  ASSERT_EQ(EmphasizeSelectedObjects(doc.get(), 50, false), 2);
  EXPECT_NEAR(square->m_bounds.right - square->m_bounds.left, (a.right - a.left) / 2.0, 2);
  EXPECT_NEAR((square->m_bounds.left + square->m_bounds.right) / 2.0, (a.left + a.right) / 2.0, 2);
  // As a group about the selection's centre: the gap between them shrinks too.
  const RECT a2 = square->m_bounds, b2 = other->m_bounds;
  ASSERT_EQ(EmphasizeSelectedObjects(doc.get(), 50, true), 2);
  const double before = (b2.left + b2.right) / 2.0 - (a2.left + a2.right) / 2.0;
  const double after = (other->m_bounds.left + other->m_bounds.right) / 2.0 - (square->m_bounds.left + square->m_bounds.right) / 2.0;
  EXPECT_NEAR(after, before / 2, 3);
  (void)b;
}

TEST_F(MapScaleTest, FilesWithoutAStoredScaleMeasureItFromTheMapping)
{
  // Files before 600 keep no denominator: the reader asks the hook.
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  ASSERT_NE(hooks.computeMapScale, nullptr);
  double expected = 0;
  ASSERT_TRUE(GetMapScale(doc.get(), doc->GetPageUnits(), &expected));
  doc->m_mapScaleDenominator = 1;
  EXPECT_DOUBLE_EQ(hooks.computeMapScale(doc.get()), expected);
  EXPECT_GT(expected, 1.0);
  // Nothing to measure: the stored value stays.
  doc->m_mapFrame.pageMapRect = GRECT{0, 0, 0, 0};
  doc->m_mapFrame.mapRect = GRECT{0, 0, 0, 0};
  doc->m_mapScaleDenominator = 123;
  EXPECT_DOUBLE_EQ(hooks.computeMapScale(doc.get()), 123);
}

}  // namespace
