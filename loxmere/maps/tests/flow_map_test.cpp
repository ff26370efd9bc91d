// The flow map: the arc of a bulge, its other side, S curves, flows closer
// than their end offsets, labels that never read upside down, widths in
// proportion, a hand-made flows table drawn between the centres, and the
// legend of a single proportional sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/FlowMap.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "thematic/ClassedAreaRecords.h"

namespace {

double DistanceToChord(const GPOINT& p, const GPOINT& a, const GPOINT& b)
{
  // Signed: positive on the left of a -> b on a y-down page.
  const double dx = b.x - a.x, dy = b.y - a.y;
  return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

TEST(FlowGeometry, ABulgeOfAHalfOnAChordOfAHundredHasSagitta25AndRadius62AndAHalf)
{
  const GPOINT a{0, 0}, b{100, 0};
  GPOINT centre;
  EXPECT_DOUBLE_EQ(ComputeArcCenter(0.5, 100, a, &centre, b), 62.5);
  EXPECT_DOUBLE_EQ(std::hypot(centre.x - a.x, centre.y - a.y), 62.5);
  std::vector<GPOINT> pts;
  GRECT bounds;
  ASSERT_EQ(BuildFlowArc(0.5, 100, &bounds, b, &pts, a), 40);
  EXPECT_EQ(pts.front().x, a.x);
  EXPECT_EQ(pts.back().x, b.x);
  double most = 0;
  for (const GPOINT& p : pts)
    if (std::fabs(DistanceToChord(p, a, b)) > std::fabs(most))
      most = DistanceToChord(p, a, b);
  EXPECT_NEAR(std::fabs(most), 25.0, 0.1);
  // The other sign bows to the other side.
  std::vector<GPOINT> other;
  BuildFlowArc(-0.5, 100, &bounds, b, &other, a);
  double most2 = 0;
  for (const GPOINT& p : other)
    if (std::fabs(DistanceToChord(p, a, b)) > std::fabs(most2))
      most2 = DistanceToChord(p, a, b);
  EXPECT_NEAR(most2, -most, 0.1);
  EXPECT_EQ(other.front().x, a.x);  // still from the start to the end
  // No bulge: a straight line.
  EXPECT_EQ(BuildFlowArc(0, 100, &bounds, b, &pts, a), 2);
}

TEST(FlowGeometry, SCurvesHaveAtMostThirtyPointsFromStartToEnd)
{
  const GPOINT a{0, 0}, b{400, 100};
  std::vector<GPOINT> pts;
  GRECT bounds;
  const int n = BuildFlowSCurve(0.6, std::hypot(400, 100), &pts, &bounds, a, b);
  EXPECT_GT(n, 2);
  EXPECT_LE(n, 30);
  EXPECT_NEAR(pts.front().x, 0, 1e-9);
  EXPECT_NEAR(pts.back().x, 400, 1e-9);
  // It bows to both sides of the chord.
  double left = 0, right = 0;
  for (const GPOINT& p : pts) {
    left = std::max(left, DistanceToChord(p, a, b));
    right = std::min(right, DistanceToChord(p, a, b));
  }
  EXPECT_GT(left, 1);
  EXPECT_LT(right, -1);
  // A loose spline swings out as far as the apexes it passes through, not a
  // nearly straight line between them.
  const double chord = std::hypot(400, 100);
  const GPOINT m{200, 50};
  GPOINT apex1, apex2;
  ASSERT_TRUE(ArcLabelPoint(0.6, chord / 4, m, a, &apex1));
  ASSERT_TRUE(ArcLabelPoint(-0.6, chord / 4, b, m, &apex2));
  const double reach1 = std::fabs(DistanceToChord(apex1, a, b)), reach2 = std::fabs(DistanceToChord(apex2, a, b));
  EXPECT_GE(std::max(left, -right), 0.9 * std::max(reach1, reach2));
  EXPECT_GE(std::min(left, -right), 0.9 * std::min(reach1, reach2));
}

TEST(FlowGeometry, CentresCloserThanTwiceTheOffsetGiveAStrokeAtTheMidpoint)
{
  GPOINT a{0, 0}, b{10, 0};
  FlowEndPoints(&a, &b, 6);
  EXPECT_EQ(a.x, 4);
  EXPECT_EQ(a.y, -1);
  EXPECT_EQ(b.x, 6);
  EXPECT_EQ(b.y, 1);
  GPOINT c{0, 0}, d{100, 0};
  EXPECT_EQ(FlowEndPoints(&c, &d, 10), 80);
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(d.x, 90);
}

TEST(FlowGeometry, LabelsNeverReadUpsideDown)
{
  const double pi = 3.14159265358979323846;
  EXPECT_NEAR(FlowLabelAngle({{0, 0}, {100, 0}}), 0, 1e-12);
  EXPECT_NEAR(std::cos(FlowLabelAngle({{100, 0}, {0, 0}})), 1, 1e-12);  // right to left: turned by pi
  // Up or down and to the left: the text still runs to the right.
  EXPECT_GT(std::cos(FlowLabelAngle({{100, 100}, {0, 0}})), 0);
  EXPECT_GT(std::cos(FlowLabelAngle({{100, 0}, {0, 100}})), 0);
  EXPECT_NEAR(FlowLabelAngle({{0, 0}, {0, -100}}), pi / 2, 1e-12);  // straight up stays
}

TEST(FlowClasses, ProportionalWidthsAndBinClasses)
{
  FlowMapData rec;
  rec.AllocClasses(1);
  rec.classes[0].min = 10;
  rec.classes[0].max = 110;
  rec.minWidth = 20;
  rec.maxWidth = 220;
  LINEBUNDLE line;
  EXPECT_EQ(FlowLineForValue(60, rec, &line), 0);
  EXPECT_EQ(line.width, 120);  // 20 + 200 x 0.5
  EXPECT_EQ(FlowLineForValue(10, rec, &line), 0);
  EXPECT_EQ(line.width, 20);
  rec.classes[0].max = 10;  // equal limits: the minimum width
  EXPECT_EQ(FlowLineForValue(10, rec, &line), 0);
  EXPECT_EQ(line.width, 20);
  rec.dataMethod = FLOW_BIN_CLASSES;
  rec.AllocClasses(2);
  rec.classes[0].min = 0, rec.classes[0].max = 5;
  rec.classes[1].min = 5, rec.classes[1].max = 9;
  rec.classes[1].line.width = 77;
  EXPECT_EQ(FlowLineForValue(9, rec, &line), 1);
  EXPECT_EQ(line.width, 77);
  EXPECT_EQ(FlowLineForValue(9.5, rec, &line), -1);
  double v = -5;
  EXPECT_FALSE(FlowValueUsable(rec, &v));
  rec.flags |= FLOW_ABSOLUTE;
  EXPECT_TRUE(FlowValueUsable(rec, &v));
  EXPECT_EQ(v, 5);
}

// A flows table held in memory.
struct Row {
  std::string a, b;
  double v;
};
std::vector<Row>* g_rows = nullptr;
class Rows : public FlowRowSource {
 public:
  int GetRowCount() override { return static_cast<int>(g_rows->size()); }
  bool GetRow(int row, std::string* a, std::string* b, double* v) override
  {
    const Row& r = (*g_rows)[static_cast<size_t>(row)];
    *a = r.a;
    *b = r.b;
    *v = r.v;
    return true;
  }
};
std::unique_ptr<FlowRowSource> MakeRows(PlotLayer*, int, int, int) { return std::make_unique<Rows>(); }

class FlowDrawing : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_rows = &rows;
    SetFlowRowSourceFactory(MakeRows);
    RegisterFlowMap();
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Three small white squares with PID labels; their centres are at
    // pixels (15, 15), (85, 15) and (15, 85).
    const char* names[] = {"A", "B", "C"};
    const int at[][2] = {{-40000, -40000}, {30000, -40000}, {-40000, 30000}};
    for (int i = 0; i < 3; ++i) {
      DL_Area* a = lxtest::AddFilledSquare(layer, at[i][0], at[i][1], 10000, RGB(255, 255, 255));
      AddLabel(layer->GetDisplayList(), a, DOK_PID, names[i]);
      areas.push_back(a);
    }
    auto* rec = new FlowMapData;
    rec->flowMethod = FLOW_CONNECT_CENTROIDS;
    rec->dataMethod = FLOW_BIN_CLASSES;
    rec->AllocClasses(3);
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
    for (int i = 0; i < 3; ++i) {
      rec->classes[i].min = i * 10;
      rec->classes[i].max = (i + 1) * 10;
      InitLineBundle(&rec->classes[i].line, colors[i], 0, (i + 1) * 20);
    }
    InstallLayerRecord(layer, rec, MAP_FLOW);
    record = rec;
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    SetFlowRowSourceFactory(nullptr);
    g_rows = nullptr;
    DocFixture::TearDown();
  }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }
  std::vector<Row> rows;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  FlowMapData* record = nullptr;
  std::vector<DL_Area*> areas;
};

TEST_F(FlowDrawing, ConnectCentroidsDrawsTheRowsWithObjectsAtBothEnds)
{
  rows = {{"A", "B", 5},    // red, along the top
          {" a ", "C", 15},  // blue, down the left side (IDs trimmed, no case)
          {"B", "X", 25},   // no object X: nothing
          {"B", "B", 25},   // the same object: nothing
          {"C", "B", -5}};  // negative: nothing unless absolute values
  auto p = Draw();
  EXPECT_EQ(p->At(50, 15), RGB(255, 0, 0));
  EXPECT_EQ(p->At(15, 50), RGB(0, 0, 255));
  EXPECT_EQ(p->At(50, 50), RGB(255, 255, 255));  // the diagonal C - B is not drawn
  record->flags |= FLOW_ABSOLUTE;
  auto q = Draw();
  EXPECT_EQ(q->At(50, 50), RGB(255, 0, 0));  // |-5| falls in the first class
  // A hidden end object: no flow.
  areas[2]->m_flags |= DOF_HIDDEN;
  auto r = Draw();
  EXPECT_EQ(r->At(15, 50), RGB(255, 255, 255));
  // Measuring gives the rectangle of the flows and their objects.
  RECT bounds{0, 0, 0, 0};
  ASSERT_TRUE(DrawFlowLines(nullptr, layer, *record, nullptr, false, true, &bounds));
  EXPECT_LE(bounds.left, -40000);
  EXPECT_GE(bounds.right, 40000);
}

TEST_F(FlowDrawing, ASingleProportionalLegendSampleNeedsNoSecondOne)
{
  record->dataMethod = FLOW_PROPORTION;
  record->minWidth = 10;
  record->maxWidth = 90;
  record->classes[0].min = 1;
  record->classes[0].max = 9;
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.hideCaption = true;
  layout.samples = 1;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildFlowMapLegend(layer, &layout, &font));
  ASSERT_EQ(layout.items.size(), 2u);
  EXPECT_EQ(layout.items[0].line.width, 90);
  EXPECT_EQ(layout.items[1].text, "9.00");
  layout = LegendLayout();
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.hideCaption = true;
  layout.samples = 3;
  ASSERT_TRUE(BuildFlowMapLegend(layer, &layout, &font));
  ASSERT_EQ(layout.items.size(), 6u);
  EXPECT_EQ(layout.items[0].line.width, 90);
  EXPECT_EQ(layout.items[2].line.width, 50);
  EXPECT_EQ(layout.items[4].line.width, 10);
  EXPECT_EQ(layout.items[5].text, "1.00");
}

}  // namespace

namespace {

// Every curve of the layer holds the value 15 (the second class).
class FifteenEach : public MapValueSource {
 public:
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return nullptr; }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    *value = 15;
    return object && object->m_kind == DOK_CURVE;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return "B"; }
};
std::unique_ptr<MapValueSource> MakeFifteens(PlotLayer*, int, int) { return std::make_unique<FifteenEach>(); }

class FlowOverlay : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    RegisterFlowMap();
    oldValues = SetLayerValueSourceFactory(MakeFifteens);
    layer = doc->GetActiveLayer();
    auto* pts = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));  // the curve takes it over
    pts[0] = {0, 0};
    pts[1] = {10000, 0};
    LINEBUNDLE thin;
    InitLineBundle(&thin, RGB(0, 0, 0), 0, 0);
    curve = CreateCurveObject(layer->GetDisplayList(), 0, 0, pts, 2, &thin, nullptr, 1);
    auto* rec = new FlowMapData;
    rec->flowMethod = FLOW_OVERLAY_CURVES;
    rec->dataMethod = FLOW_BIN_CLASSES;
    rec->AllocClasses(3);
    for (int i = 0; i < 3; ++i) {
      rec->classes[i].min = i * 10;
      rec->classes[i].max = (i + 1) * 10;
      InitLineBundle(&rec->classes[i].line, RGB(0, 0, 255), 0, (i + 1) * 100);
      rec->classes[i].lineEnds.scale = 2.0;
    }
    InstallLayerRecord(layer, rec, MAP_FLOW);
    record = rec;
  }
  void TearDown() override
  {
    SetLayerValueSourceFactory(oldValues);
    DocFixture::TearDown();
  }
  LayerValueSourceFactory oldValues = nullptr;
  PlotLayer* layer = nullptr;
  DL_Curve* curve = nullptr;
  FlowMapData* record = nullptr;
};

// An overlaid curve's rectangle is its points' rectangle grown by half its
// class's flow line (200 thousandths of an inch: 100) and the line ends
// (scale 2: a tenth of an inch); it goes into the curve's bounds.
TEST_F(FlowOverlay, ACurvesSymbolRectangleHoldsItsFlowLineAndLineEnds)
{
  ASSERT_NE(curve, nullptr);
  RECT r{};
  ASSERT_TRUE(GetFlowMapSymbolRect(layer, curve, &r));
  const double grow = 200.0 * g_logPerInch / 2000.0 + 2.0 * g_logPerInch / 20.0;
  EXPECT_EQ(r.left, static_cast<LONG>(std::floor(0 - grow)));
  EXPECT_EQ(r.right, static_cast<LONG>(std::ceil(10000 + grow)));
  EXPECT_EQ(r.top, static_cast<LONG>(std::floor(0 - grow)));
  EXPECT_EQ(r.bottom, static_cast<LONG>(std::ceil(0 + grow)));
  // through the document's map-type extent
  RECT extent{};
  ASSERT_TRUE(doc->GetMapTypeObjectExtent(curve, &extent));
  EXPECT_EQ(extent.left, r.left);
  EXPECT_EQ(extent.bottom, r.bottom);
  // "Connect centroids" and objects that are no curves have none
  record->flowMethod = FLOW_CONNECT_CENTROIDS;
  EXPECT_FALSE(GetFlowMapSymbolRect(layer, curve, &r));
  record->flowMethod = FLOW_OVERLAY_CURVES;
  DL_Area* square = lxtest::AddFilledSquare(layer, 0, 0, 1000, RGB(255, 255, 255));
  EXPECT_FALSE(GetFlowMapSymbolRect(layer, square, &r));
  // a value outside the user's limits has none
  record->flags |= FLOW_USER_LIMITS;
  record->classes[2].max = 12;
  record->classes[1].max = 12;
  EXPECT_FALSE(GetFlowMapSymbolRect(layer, curve, &r));
}

}  // namespace
