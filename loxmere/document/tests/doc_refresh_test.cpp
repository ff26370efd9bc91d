// Refreshing the thematic layers that depend on other data: one layer by its
// map type, the layers a change affects, the derived layers, every layer
// after a projection change, the prism layers' rendering, and the refit
// after content was added. The map types' entries are fakes that record
// how they were called.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Rounding.h"
#include "document/LayerDraw.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "shell/FrameServices.h"
#include "thematic/GridMapRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/MapTypeData.h"

namespace {

// Checks which thematic layers the document refreshes after a change, with which flags, and what
// it scales and invalidates. The fakes compute nothing: they write their arguments to the
// file-level records, and the update fakes return g_result. DocRefreshTest empties the records,
// installs the fakes and the invalidation hook and attaches a view before a test, then puts the
// old ones back after it. A test adds layers, calls a refresh method of the document and reads the
// records, clearing them itself between calls it wants to tell apart.
struct Update {
  std::string kind;
  PlotLayer* layer;
  bool rebuild;
  bool a;
  bool b;
  bool full;
};
std::vector<Update> g_updates;
// What the update fakes return. A test sets it to false to play a failed update; SetUp puts it
// back to true.
bool g_result = true;
int g_legends = 0;
int g_territoryFlags = 0;
int g_territoryPane = 0;
std::vector<PlotLayer*> g_prismMarks;
// The arguments of one call to scale the map. The fake moves nothing, so the content keeps its
// coordinates after a fit.
struct Scale {
  RECT bounds;
  double factor;
  GPOINT topLeft;
};
std::vector<Scale> g_scales;
int g_scaleBars = 0;
std::vector<RECT> g_invalidated;  // {1, 1, 0, 0} stands for everything

// The prism entry takes neither rebuild nor full, so both are recorded as false whatever the
// document was asked; a test must not read them for this kind.
bool Prism(PlotLayer* l, bool a, bool b)
{
  g_updates.push_back({"prism", l, false, a, b, false});
  return g_result;
}
bool Gradient(PlotLayer* l, bool rebuild, bool a, bool b, bool full)
{
  g_updates.push_back({"gradient", l, rebuild, a, b, full});
  return g_result;
}
// This entry and the vector one have no second flag, so b is recorded as a constant false.
bool Contour(PlotLayer* l, bool rebuild, bool a, bool full)
{
  g_updates.push_back({"contour", l, rebuild, a, false, full});
  return g_result;
}
bool Vector(PlotLayer* l, bool rebuild, bool a, bool full)
{
  g_updates.push_back({"vector", l, rebuild, a, false, full});
  return g_result;
}
// The recorded full is a constant true and says nothing about the call. That a cartogram is
// skipped without full shows only by the missing record.
bool Cartogram(PlotLayer* l, bool a)
{
  g_updates.push_back({"cartogram", l, false, a, false, true});
  return g_result;
}

void Invalidate(CView*, const RECT* r) { g_invalidated.push_back(r ? *r : RECT{1, 1, 0, 0}); }

class DocRefreshTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    // The base makes the document that the view is attached to below, so it must run first.
    DocFixture::SetUp();
    g_updates.clear();
    g_result = true;
    g_legends = g_territoryFlags = g_territoryPane = g_scaleBars = 0;
    g_prismMarks.clear();
    g_scales.clear();
    g_invalidated.clear();
    MapTypeRefreshEntries e;
    e.updatePrism = Prism;
    e.updateGradient = Gradient;
    e.updateContour = Contour;
    e.updateVector = Vector;
    e.updateCartogram = Cartogram;
    e.refreshLayerLegend = [](PlotLayer*) { ++g_legends; };
    e.flagTerritoryRecompute = [](PlotLayer*) { ++g_territoryFlags; };
    e.refreshTerritoryManager = [](CPlotDoc*) { ++g_territoryPane; };
    e.markPrismForRender = [](PlotLayer* l) { g_prismMarks.push_back(l); };
    e.scaleMapCoordinates = [](CPlotDoc*, const RECT& b, double f, const GPOINT& tl) {
      g_scales.push_back({b, f, tl});
    };
    e.updateScaleObjects = [](CPlotDoc*) { ++g_scaleBars; };
    // The setters hand back what was installed before; TearDown needs both values to leave other
    // tests unaffected.
    oldEntries = SetMapTypeRefreshEntries(e);
    oldInvalidate = CPlotDoc::SetViewInvalidateHook(Invalidate);
    doc->AddView(&view);
  }
  void TearDown() override
  {
    // The view is a member of the fixture and the document dies in the base's TearDown, so they
    // are parted while both still exist.
    doc->RemoveView(&view);
    CPlotDoc::SetViewInvalidateHook(oldInvalidate);
    SetMapTypeRefreshEntries(oldEntries);
    // A test may have installed a frame that lived on its own stack and is gone by now, so the
    // pointer must not stay.
    SetFrameServices(nullptr);
    DocFixture::TearDown();
  }
  PlotLayer* Base() { return doc->GetActiveLayer(); }
  // A layer of the map type with an extent; grid-based types get a record
  // that says whether the map is computed from all layers.
  PlotLayer* AddMapLayer(WORD type, const RECT& extent, bool usesAllLayers = false)
  {
    PlotLayer* layer = Layers().AddLayer(nullptr, false);
    layer->SetMapType(type);
    // The extent is set by hand because the layer has no objects; it is the area that a successful
    // refresh adds to the caller's rectangle.
    layer->m_extent = extent;
    if (type == MAP_CONTOUR) {
      ContourMapData* r = CreateContourMapData();
      // With 1 the map also follows changes in other layers; with 0 a change elsewhere leaves it
      // alone.
      r->source.allLayers = usesAllLayers ? 1 : 0;
      layer->SetMapTypeData(r);
    } else if (type == MAP_GRADIENT) {
      GradientMapData* r = CreateGradientMapData();
      r->source.allLayers = usesAllLayers ? 1 : 0;
      layer->SetMapTypeData(r);
    } else if (type == MAP_PRISM) {
      // InvalidatePrismLayers passes over a prism layer without a record, so one is given here.
      // Vector, cartogram and territory layers get none.
      layer->SetMapTypeData(CreatePrismMapData());
    }
    return layer;
  }
  // The kinds in call order, so comparing the result checks the order of the updates as well as
  // their number.
  std::vector<std::string> Kinds() const
  {
    std::vector<std::string> out;
    for (const Update& u : g_updates)
      out.push_back(u.kind);
    return out;
  }

  CView view;
  MapTypeRefreshEntries oldEntries;
  CPlotDoc::ViewInvalidateHook oldInvalidate = nullptr;
};

TEST_F(DocRefreshTest, EachMapTypeGetsItsOwnUpdateWithTheFlagsAsGiven)
{
  struct Case {
    WORD type;
    const char* kind;  // null: no update
    bool rebuild, a, b, full;
  };
  const Case cases[] = {
      {MAP_PRISM, "prism", false, true, true, false},
      {MAP_GRADIENT, "gradient", true, true, false, true},
      {MAP_CONTOUR, "contour", true, false, false, true},
      {MAP_VECTOR, "vector", false, true, false, false},
      {MAP_CARTOGRAM, "cartogram", false, true, false, true},
      {MAP_CARTOGRAM, nullptr, false, true, false, false},  // without full: no update
      {MAP_BASE, nullptr, true, true, true, true},
      {MAP_HATCH, nullptr, true, true, true, true},
  };
  for (const Case& c : cases) {
    PlotLayer* layer = AddMapLayer(c.type, RECT{0, 0, 100, 100});
    // Layers of earlier cases stay in the document, so a stray update of one of them would show up
    // in the count below.
    g_updates.clear();
    // Invalidation is off and no rectangle is passed, which leaves the update call and the result
    // as the only things looked at.
    const bool result = doc->RefreshMapTypeLayer(layer, c.rebuild, c.a, c.b, false, nullptr, c.full);
    if (!c.kind) {
      EXPECT_TRUE(g_updates.empty()) << c.type;
      EXPECT_FALSE(result) << c.type;
      continue;
    }
    ASSERT_EQ(g_updates.size(), 1u) << c.type;
    const Update& u = g_updates[0];
    EXPECT_EQ(u.kind, c.kind);
    EXPECT_EQ(u.layer, layer);
    EXPECT_EQ(u.a, c.a) << c.kind;
    // Only these two entries receive the second flag; for the other kinds the fake's constant
    // would be compared.
    if (c.type == MAP_PRISM || c.type == MAP_GRADIENT) {
      EXPECT_EQ(u.b, c.b) << c.kind;
    }
    if (c.type != MAP_PRISM && c.type != MAP_CARTOGRAM) {
      EXPECT_EQ(u.rebuild, c.rebuild) << c.kind;
      EXPECT_EQ(u.full, c.full) << c.kind;
    }
    EXPECT_TRUE(result);
  }
}

TEST_F(DocRefreshTest, ASuccessfulUpdateAddsTheLayersAreaAndInvalidatesIt)
{
  PlotLayer* layer = AddMapLayer(MAP_GRADIENT, RECT{100, 200, 300, 400});
  // The refresh widens this rectangle instead of replacing it: {0, 0, 50, 50} joined with {100,
  // 200, 300, 400} gives {0, 0, 300, 400}.
  RECT rect{0, 0, 50, 50};
  g_legends = 0;
  ASSERT_TRUE(doc->RefreshMapTypeLayer(layer, true, false, false, true, &rect, true));
  EXPECT_TRUE(lxtest::SameRect(rect, RECT{0, 0, 300, 400}));
  EXPECT_EQ(g_legends, 1);
  ASSERT_EQ(g_invalidated.size(), 1u);
  // The views get the joined rectangle, not just the layer's own extent, so an area the caller had
  // already collected is redrawn too.
  EXPECT_TRUE(lxtest::SameRect(g_invalidated[0], rect));
  // A failed update leaves the rectangle without the layer's area.
  g_result = false;
  RECT other{0, 0, 50, 50};
  EXPECT_FALSE(doc->RefreshMapTypeLayer(layer, true, false, false, false, &other, true));
  EXPECT_TRUE(lxtest::SameRect(other, RECT{0, 0, 50, 50}));
  // Without entries installed the update reports no change.
  SetMapTypeRefreshEntries(MapTypeRefreshEntries());
  EXPECT_FALSE(doc->RefreshMapTypeLayer(layer, true, false, false, false, nullptr, true));
}

TEST_F(DocRefreshTest, ATerritoryLayerIsRefreshedOnlyAsTheActiveLayerWithAMainFrame)
{
  // Adding the layer does not make it active, which the first step below depends on.
  PlotLayer* territory = AddMapLayer(MAP_TERRITORY, RECT{0, 0, 10, 10});
  lxtest::NoFrame frame;
  SetFrameServices(&frame);
  // Not the active layer: nothing.
  EXPECT_FALSE(doc->RefreshMapTypeLayer(territory, true, false, false, true, nullptr, true));
  EXPECT_EQ(g_territoryFlags, 0);
  EXPECT_EQ(g_territoryPane, 0);
  EXPECT_TRUE(g_invalidated.empty());
  // Active, but no main frame: nothing.
  Layers().SetActiveLayer(territory);
  SetFrameServices(nullptr);
  EXPECT_FALSE(doc->RefreshMapTypeLayer(territory, true, false, false, true, nullptr, true));
  EXPECT_EQ(g_territoryFlags, 0);
  // Both: flagged, the pane refreshed, the views invalidated.
  SetFrameServices(&frame);
  EXPECT_TRUE(doc->RefreshMapTypeLayer(territory, true, false, false, true, nullptr, true));
  EXPECT_EQ(g_territoryFlags, 1);
  EXPECT_EQ(g_territoryPane, 1);
  EXPECT_EQ(g_invalidated.size(), 1u);
  // A territory layer has no update entry: the flag and the pane are its whole refresh, even
  // though the result is true.
  EXPECT_TRUE(g_updates.empty());
}

TEST_F(DocRefreshTest, AContourLayerFollowsAnEditedBaseLayerOnlyWhenItsRecordAsks)
{
  // Two contour layers that differ only in the record: the change of the base layer must reach the
  // first and leave the second alone.
  PlotLayer* fromAll = AddMapLayer(MAP_CONTOUR, RECT{0, 0, 100, 100}, true);
  AddMapLayer(MAP_CONTOUR, RECT{0, 0, 100, 100}, false);
  RECT rect;
  RectSetEmpty(&rect);
  // The last three flags are the triggers for prism and cartogram layers; contour layers are
  // refreshed without them.
  ASSERT_TRUE(doc->RefreshAffectedLayers(Base(), false, false, false, &rect, true, false, false, false));
  ASSERT_EQ(g_updates.size(), 1u);
  EXPECT_EQ(g_updates[0].layer, fromAll);
  EXPECT_FALSE(g_updates[0].full);  // computed from another layer: full off
  EXPECT_TRUE(lxtest::SameRect(rect, RECT{0, 0, 100, 100}));
  // The changed contour layer itself gets full as given.
  g_updates.clear();
  // Added last, so it is updated after the layer computed from all layers, which is refreshed
  // again because this one changed.
  PlotLayer* edited = AddMapLayer(MAP_CONTOUR, RECT{0, 0, 10, 10}, false);
  doc->RefreshAffectedLayers(edited, false, false, false, nullptr, true, false, false, false);
  ASSERT_EQ(g_updates.size(), 2u);  // the one from all layers, and the edited one
  EXPECT_EQ(g_updates[1].layer, edited);
  EXPECT_TRUE(g_updates[1].full);
}

TEST_F(DocRefreshTest, PrismAndCartogramLayersNeedTheirTriggers)
{
  PlotLayer* prism = AddMapLayer(MAP_PRISM, RECT{0, 0, 10, 10});
  PlotLayer* cartogram = AddMapLayer(MAP_CARTOGRAM, RECT{0, 0, 10, 10});
  // A prism layer is refreshed by t2 or t3 and a cartogram only by t1, and both only when they are
  // the changed layer themselves.
  struct Case {
    PlotLayer* changed;
    bool t1, t2, t3;
    const char* expected;  // null: nothing refreshed
  };
  const Case cases[] = {
      {prism, false, false, false, nullptr}, {prism, false, false, true, "prism"},
      {prism, false, true, false, "prism"},  {cartogram, false, true, true, nullptr},
      {cartogram, true, false, false, "cartogram"},
      {Base(), true, true, true, nullptr},  // neither is the changed layer
  };
  for (const Case& c : cases) {
    g_updates.clear();
    g_invalidated.clear();
    // Full is passed as true because a cartogram is not updated without it, and its t1 case would
    // then fail for the wrong reason.
    const bool any = doc->RefreshAffectedLayers(c.changed, false, false, true, nullptr, true, c.t1, c.t2, c.t3);
    EXPECT_EQ(any, c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(Kinds(), std::vector<std::string>{c.expected});
      EXPECT_FALSE(g_invalidated.empty());
    } else {
      EXPECT_TRUE(g_updates.empty());
      EXPECT_TRUE(g_invalidated.empty());
    }
  }
}

TEST_F(DocRefreshTest, TheUnionIsInvalidatedOnceAndReturned)
{
  AddMapLayer(MAP_GRADIENT, RECT{0, 0, 100, 100}, true);
  AddMapLayer(MAP_VECTOR, RECT{500, 500, 600, 700});
  PlotLayer* vector = Layers().GetLastLayer();
  // The start rectangle lies outside both layers, so the result proves that it is kept: joined
  // with {0, 0, 100, 100} and {500, 500, 600, 700} it becomes {-10, -10, 600, 700}.
  RECT rect{-10, -10, 0, 0};
  ASSERT_TRUE(doc->RefreshAffectedLayers(vector, false, false, true, &rect, true, false, false, false));
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"gradient", "vector"}));
  EXPECT_TRUE(lxtest::SameRect(rect, RECT{-10, -10, 600, 700}));
  // Two layers were refreshed but the views are told once, after the areas have been joined.
  ASSERT_EQ(g_invalidated.size(), 1u);
  EXPECT_TRUE(lxtest::SameRect(g_invalidated[0], rect));
}

TEST_F(DocRefreshTest, DerivedLayersAreRebuiltWithoutInvalidation)
{
  AddMapLayer(MAP_PRISM, RECT{0, 0, 1, 1});
  AddMapLayer(MAP_GRADIENT, RECT{0, 0, 1, 1});
  AddMapLayer(MAP_CARTOGRAM, RECT{0, 0, 1, 1});
  AddMapLayer(MAP_CONTOUR, RECT{0, 0, 1, 1});
  PlotLayer* vector = AddMapLayer(MAP_VECTOR, RECT{0, 0, 1, 1});
  PlotLayer* territory = AddMapLayer(MAP_TERRITORY, RECT{0, 0, 1, 1});
  doc->RefreshDependentLayers(true, nullptr, true);
  // List order, without the base layer and the territory layer. The gradient and contour records
  // do not ask for all layers, and they are rebuilt all the same.
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"prism", "gradient", "cartogram", "contour", "vector"}));
  for (const Update& u : g_updates)
    if (u.kind != "prism" && u.kind != "cartogram") {
      EXPECT_TRUE(u.rebuild) << u.kind;
    }
  EXPECT_TRUE(g_invalidated.empty());
  // Only the active layer: a territory layer is no derived layer.
  g_updates.clear();
  Layers().SetActiveLayer(territory);
  doc->RefreshDependentLayers(false, nullptr, true);
  EXPECT_TRUE(g_updates.empty());
  Layers().SetActiveLayer(vector);
  // Unlike the first call, full is false here and must reach the vector entry unchanged.
  doc->RefreshDependentLayers(false, nullptr, false);
  ASSERT_EQ(Kinds(), std::vector<std::string>{"vector"});
  EXPECT_FALSE(g_updates[0].full);
}

TEST_F(DocRefreshTest, AllMapTypeLayersRefreshWithEachLayerActive)
{
  // Static, so that the lambda below can reach it without a capture.
  static std::vector<PlotLayer*> activeDuring;
  activeDuring.clear();
  // Starts from the installed fakes, so only the contour entry is replaced; TearDown puts the old
  // entries back in any case.
  MapTypeRefreshEntries e = GetMapTypeRefreshEntries();
  e.updateContour = [](PlotLayer* l, bool, bool, bool full) {
    activeDuring.push_back(GetCurrentActiveLayer());
    g_updates.push_back({"contour", l, false, false, false, full});
    return true;
  };
  SetMapTypeRefreshEntries(e);
  PlotLayer* a = AddMapLayer(MAP_CONTOUR, RECT{0, 0, 1, 1});
  PlotLayer* b = AddMapLayer(MAP_CONTOUR, RECT{0, 0, 1, 1});
  PlotLayer* before = doc->GetActiveLayer();
  doc->RefreshAllMapTypeLayers(true, false, false, nullptr);
  // Contour layer a was active during its own update and b during its own, although neither was
  // active before the call.
  EXPECT_EQ(activeDuring, (std::vector<PlotLayer*>{a, b}));
  for (const Update& u : g_updates)
    EXPECT_TRUE(u.full);
  // The switching is temporary: the layer that was active before must be active again afterwards.
  EXPECT_EQ(doc->GetActiveLayer(), before);
}

TEST_F(DocRefreshTest, PrismLayersWithARecordAreMarkedForRendering)
{
  PlotLayer* withRecord = AddMapLayer(MAP_PRISM, RECT{0, 0, 1, 1});
  // Built by hand, because AddMapLayer would give a prism layer its record.
  PlotLayer* without = Layers().AddLayer(nullptr, false);
  without->SetMapType(MAP_PRISM);
  AddMapLayer(MAP_GRADIENT, RECT{0, 0, 1, 1});
  doc->InvalidatePrismLayers();
  EXPECT_EQ(g_prismMarks, std::vector<PlotLayer*>{withRecord});
}

// --- After adding content ---------------------------------------------------

TEST_F(DocRefreshTest, AddedContentInsideTheOldBoundsOrThePageDoesNotRescale)
{
  PlotLayer* gradient = AddMapLayer(MAP_GRADIENT, RECT{0, 0, 1, 1});
  const RECT page = doc->GetPageRect();
  AddSquare(Base()->GetDisplayList(), page.left + 10, page.top + 10, 1000);
  // These old bounds begin 100 units to the right of the page, so neither rectangle holds both
  // squares: one is inside the page only, the other inside the old bounds only.
  RECT oldBounds{page.right + 100, page.top, page.right + 5000, page.top + 5000};
  AddSquare(Base()->GetDisplayList(), oldBounds.left + 10, oldBounds.top + 10, 1000);
  doc->FitAddedContent(oldBounds);
  EXPECT_TRUE(g_scales.empty());
  EXPECT_EQ(g_scaleBars, 0);
  ASSERT_EQ(g_updates.size(), 1u);
  EXPECT_EQ(g_updates[0].layer, gradient);
  EXPECT_FALSE(g_updates[0].full);  // not refitted
  ASSERT_EQ(g_invalidated.size(), 1u);
  EXPECT_EQ(g_invalidated[0].left, 1);  // everything
}

TEST_F(DocRefreshTest, AddedContentOutsideIsFittedToThePageByTheFormula)
{
  AddMapLayer(MAP_GRADIENT, RECT{0, 0, 1, 1});
  // In thousandths of an inch: a page of 8.5 by 11 inches, of which one inch in each direction is
  // kept as margin.
  doc->SetPageSize(8500, 11000);
  const RECT page = doc->GetPageRect();
  const double lpi = g_logPerInch;
  // A map 20 inches wide and 10 tall: the width decides.
  const int w = static_cast<int>(20 * lpi), h = static_cast<int>(10 * lpi);
  DL_Area* big = AddSquare(Base()->GetDisplayList(), -w / 2, -h / 2, w);
  // AddSquare makes the object as tall as it is wide. Only its bounds are shortened, to get a map
  // of 20 by 10 inches.
  big->m_bounds.bottom = big->m_bounds.top + h;
  // The page is also passed as the old bounds, so there is no other rectangle that could hold the
  // content and prevent the fit.
  doc->FitAddedContent(page);
  ASSERT_EQ(g_scales.size(), 1u);
  const double usableWidth = (page.right - page.left) - lpi;   // 7.5 inches
  const double usableHeight = (page.bottom - page.top) - lpi;  // 10 inches
  // The smaller ratio wins so that both sides fit: 10 / 10 = 1 for the height, 7.5 / 20 = 0.375
  // for the width.
  const double expected = std::min(usableHeight / h, usableWidth / w);
  EXPECT_DOUBLE_EQ(g_scales[0].factor, expected);
  EXPECT_NEAR(g_scales[0].factor, 0.375, 1e-12);
  // The right side is written as -w / 2 + w because halving drops the remainder: with w = 5 the
  // square runs from -2 to 3, not to 2.
  EXPECT_TRUE(lxtest::SameRect(g_scales[0].bounds, RECT{-w / 2, -h / 2, -w / 2 + w, -h / 2 + h}));
  // The scaled map is centred on the page. It is 20 * 0.375 = 7.5 inches wide, so it starts 3.75
  // inches left of the page's middle.
  EXPECT_DOUBLE_EQ(g_scales[0].topLeft.x, MidpointInt(page.left, page.right) - w * expected / 2);
  EXPECT_DOUBLE_EQ(g_scales[0].topLeft.y, MidpointInt(page.top, page.bottom) - h * expected / 2);
  EXPECT_EQ(g_scaleBars, 1);
  ASSERT_EQ(g_updates.size(), 1u);
  EXPECT_TRUE(g_updates[0].full);  // refitted
}

TEST_F(DocRefreshTest, FittingABoundsWithoutAreaUsesItsOtherSideOrNothing)
{
  doc->SetPageSize(8500, 11000);
  const double lpi = g_logPerInch;
  const RECT page = doc->GetPageRect();
  // The height is 0 and cannot give a ratio, so the width alone decides: 7.5 / 15 = 0.5.
  doc->m_mapFrame.bounds = RECT{0, 0, static_cast<LONG>(15 * lpi), 0};  // a horizontal line
  ASSERT_TRUE(doc->FitMapToPage());
  ASSERT_EQ(g_scales.size(), 1u);
  EXPECT_DOUBLE_EQ(g_scales[0].factor, ((page.right - page.left) - lpi) / (15 * lpi));
  doc->m_mapFrame.bounds = RECT{5, 5, 5, 5};  // a point: nothing to fit
  ASSERT_TRUE(doc->FitMapToPage());
  // Still the one call from the line above. The fit of a point succeeds without scaling.
  EXPECT_EQ(g_scales.size(), 1u);
}

}  // namespace
