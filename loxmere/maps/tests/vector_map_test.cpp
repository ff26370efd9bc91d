// The vector map over grids made by the test: aspect and gradient of a
// hand-made plane, the nodes a frequency draws, directions of given
// aspects, the picture clipped to the areas, the legend items, and the load
// branch keeping or regridding by the data file's digest.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>

#include "base/MD5.h"
#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorMap.h"
#include "thematic/GridMapRecords.h"

namespace {

// z = 2x + y on n x n nodes from (x0, y0) with the spacing.
void Plane(grd::CGrid* g, int n, double x0, double y0, double spacing)
{
  g->Allocate(n, n);
  g->SetXMin(x0);
  // The n nodes of a side enclose n - 1 gaps, so 20 nodes from 0 with spacing 1 end at 19.
  g->SetXMax(x0 + spacing * (n - 1));
  g->SetYMin(y0);
  g->SetYMax(y0 + spacing * (n - 1));
  g->SetBlankVal(1.70141e38);
  // Columns run along x and rows along y, both upwards from (x0, y0). With origin 0 and spacing 1,
  // node (10, 10) holds 2 * 10 + 10 = 30.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      g->SetNode(r, c, 2 * (x0 + c * spacing) + (y0 + r * spacing));
  // The limits come from the node values, so this has to follow the loop.
  g->UpdateZLimits();
}

// Equal grids of the aspect and magnitude given everywhere.
void Uniform(VectorMapData* rec, int n, double aspect, double magnitude)
{
  // An arrow needs the aspect from grid1 and the magnitude from grid2 at the same node, so both
  // get the same size, extent and blank value. The spacing is 1, which makes a node's column and
  // row its x and y.
  for (CMapGrid* g : {&rec->grid1, &rec->grid2}) {
    g->Allocate(n, n);
    g->SetXMin(0);
    g->SetXMax(n - 1);
    g->SetYMin(0);
    g->SetYMax(n - 1);
    g->SetBlankVal(1.70141e38);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      rec->grid1.SetNode(r, c, aspect);
      rec->grid2.SetNode(r, c, magnitude);
    }
  // Equal scale limits give the minimum symbol lengths for every magnitude, so a test fixes the
  // arrow size through the record's minimum lengths alone.
  rec->scaleValue1 = rec->scaleValue2 = magnitude;
}

class VectorMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    // The base fixture goes first because the active layer is read from its document below.
    DocFixture::SetUp();
    RegisterVectorMap();
    g_nonInteractive = 1;
    savedLpi = g_logPerInch;
    // At 100 000 units an inch the 100-pixel test picture has 1000 units a pixel, so a symbol
    // length of 50 thousandths of an inch is 5 pixels.
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    // The hook outlives a test, so it is cleared here; otherwise a later test could grid through
    // GridForTest.
    SetVectorGriddingHook(nullptr);
    DocFixture::TearDown();
  }
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
};

TEST_F(VectorMapTest, ArrowsOfAPlanePointDownhillWithTheSlopesMagnitude)
{
  VectorMapData rec;
  Plane(&rec.source.grid, 20, 0, 0, 1);
  ASSERT_TRUE(ComputeVectorGrids(&rec));
  EXPECT_FALSE(rec.source.grid.HasNodes());  // the surface is released
  EXPECT_NEAR(rec.scaleValue1, std::sqrt(5.0), 1e-6);
  EXPECT_NEAR(rec.scaleValue2, std::sqrt(5.0), 1e-6);
  // A frequency of 1 starts at node 1 / 2 = 0 and steps by 1, so all nodes are visited and only
  // blank ones drop out: 324 of the 400 remain.
  rec.xFrequency = rec.yFrequency = 1;
  std::vector<VectorNode> nodes;
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  // The edge nodes have no neighbours on one side and stay blank.
  ASSERT_EQ(nodes.size(), 18u * 18u);
  // Downhill is -(2, 1) / sqrt(5); the azimuth of that direction clockwise
  // from +y is 180 + atan(2) = 243.43 degrees.
  EXPECT_NEAR(rec.grid1.GetNode(10, 10), 180 + std::atan(2.0) * 180 / M_PI, 1e-6);
  // The vectors carry the magnitude as their length: sqrt(5) times the unit direction (-2, -1) /
  // sqrt(5) gives (-2, -1).
  for (const VectorNode& n : nodes) {
    EXPECT_NEAR(n.magnitude, std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(n.dx, -2.0, 1e-6);
    EXPECT_NEAR(n.dy, -1.0, 1e-6);
  }
}

TEST_F(VectorMapTest, FrequencyTenOnAHundredNodesDrawsTheNodesFrom5By10)
{
  VectorMapData rec;
  Uniform(&rec, 100, 90, 1);
  rec.xFrequency = rec.yFrequency = 10;
  std::vector<VectorNode> nodes;
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  ASSERT_EQ(nodes.size(), 100u);
  // Nodes are collected row by row, starting at half the frequency. Index 23 is therefore column 3
  // of row 2, anchored at (5 + 30, 5 + 20) = (35, 25).
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].anchor.x, 5 + 10 * static_cast<int>(i % 10)) << i;
    EXPECT_EQ(nodes[i].anchor.y, 5 + 10 * static_cast<int>(i / 10)) << i;
  }
  // A frequency beyond the grid draws only the node at half of it.
  rec.xFrequency = rec.yFrequency = 150;
  // Half of 150 is node 75, inside the 100 nodes, while the next one, 225, is outside. The size of
  // 1 also shows that the call replaces the earlier contents of the vector.
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].anchor.x, 75);
  EXPECT_EQ(nodes[0].anchor.y, 75);
  rec.xFrequency = rec.yFrequency = 250;
  // Half of 250 is node 125, already past the last node 99. Drawing nothing is still a success,
  // unlike the refused frequency below.
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  EXPECT_TRUE(nodes.empty());
  // Blank nodes are skipped, and a frequency of 0 is refused.
  rec.xFrequency = rec.yFrequency = 1;
  // Blanking the magnitude alone is enough to drop the node although its aspect is still valid,
  // which leaves 100 * 100 - 1 nodes.
  rec.grid2.SetNode(3, 4, rec.grid2.GetBlankVal());
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  EXPECT_EQ(nodes.size(), 9999u);
  // Only x becomes 0 and y stays 1, so one bad frequency is enough for the refusal.
  rec.xFrequency = 0;
  EXPECT_FALSE(CollectVectorNodes(rec, &nodes));
}

TEST_F(VectorMapTest, AspectsAreAzimuthsClockwiseFromY)
{
  struct Case {
    double aspect, dx, dy;
  };
  // The components are (sin, cos) of the aspect, not the usual (cos, sin): 90 points along +x and
  // 0 along +y. 360 must give the same direction as 0.
  const Case cases[] = {{0, 0, 1}, {360, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {45, M_SQRT1_2, M_SQRT1_2}};
  for (const Case& c : cases) {
    double dx, dy;
    VectorOfAspect(c.aspect, 1, &dx, &dy);
    EXPECT_NEAR(dx, c.dx, 1e-9) << c.aspect;
    EXPECT_NEAR(dy, c.dy, 1e-9) << c.aspect;
  }
  VectorMapData rec;
  Uniform(&rec, 3, 90, 2);
  rec.xFrequency = rec.yFrequency = 1;
  // Reversing turns the arrow round and keeps its length: aspect 90 with magnitude 2 is (2, 0) and
  // becomes (-2, 0).
  rec.reverse = 1;
  std::vector<VectorNode> nodes;
  ASSERT_TRUE(CollectVectorNodes(rec, &nodes));
  ASSERT_FALSE(nodes.empty());
  EXPECT_NEAR(nodes[0].dx, -2, 1e-9);
  EXPECT_NEAR(nodes[0].dy, 0, 1e-9);
}

TEST_F(VectorMapTest, LimitedToAreasArrowsAppearOnlyInsideThem)
{
  // One white square from (-45 000, -45 000), 20 pixels wide; arrows over
  // the whole picture every 10 pixels.
  lxtest::AddFilledSquare(layer, -45000, -45000, 20000, RGB(255, 255, 255));
  auto* rec = new VectorMapData;
  Uniform(rec, 11, 90, 1);
  // The extent 0 to 10 set by Uniform is stretched over the whole picture; 11 nodes then lie 10
  // 000 units apart, which is 10 pixels.
  for (CMapGrid* g : {&rec->grid1, &rec->grid2}) {
    g->SetXMin(-50000);
    g->SetXMax(50000);
    g->SetYMin(-50000);
    g->SetYMax(50000);
  }
  rec->xFrequency = rec->yFrequency = 1;
  rec->symbol = 3;  // block arrows
  rec->minShaft = rec->maxShaft = 50;  // 5 pixels
  rec->minHead = rec->maxHead = 20;
  rec->minWidth = rec->maxWidth = 40;
  rec->colorMethod = VECCOLOR_UNIFORM;
  InitLineBundle(&rec->symbolLine, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&rec->symbolFill, RGB(0, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  rec->source.limits = RECT{-50000, -50000, 50000, 50000};
  rec->flags = VEC_LIMIT_TO_AREAS;
  InstallLayerRecord(layer, rec, MAP_VECTOR);
  // Each call draws into a new picture, so a change made to the installed record through rec shows
  // up in the next count.
  auto count = [&](bool inside) {
    lxtest::DrawPicture p;
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p.dc, &all, false));
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        // The square's corner at -45 000 is 5000 units from the picture's edge at -50 000, so it
        // covers pixels 5 to 24 both ways.
        const bool in = x >= 5 && x < 25 && y >= 5 && y < 25;
        if (in == inside && p.At(x, y) == RGB(0, 0, 0))
          ++n;
      }
    return n;
  };
  EXPECT_GT(count(true), 0);
  EXPECT_EQ(count(false), 0);
  // Without the flag the same arrows reach the outside, which proves that the zero above came from
  // the clipping and not from a lack of arrows there.
  rec->flags = 0;
  EXPECT_GT(count(false), 20);
}

TEST_F(VectorMapTest, LegendSamplesAndTheirColumns)
{
  auto* rec = new VectorMapData;
  Uniform(rec, 3, 90, 1);
  // These replace the equal limits set by Uniform, since the samples need a range to spread over.
  rec->scaleValue1 = 0;
  rec->scaleValue2 = 100;
  rec->minShaft = 100;
  rec->maxShaft = 300;
  rec->minHead = rec->maxHead = 50;
  rec->minWidth = rec->maxWidth = 60;
  rec->colorMethod = VECCOLOR_UNIFORM;
  InstallLayerRecord(layer, rec, MAP_VECTOR);
  LegendLayout layout;
  layout.options = LEG_COLOR_DESC_ONLY | LEG_ASCEND;
  layout.samples = 5;
  layout.columns = 1;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildVectorMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT)
      texts.push_back(item.text);
  // Five samples over 0 to 100 are 20 apart; they begin one step above the lower limit and end on
  // the upper one.
  EXPECT_EQ(texts, (std::vector<std::string>{"20", "40", "60", "80", "100"}));
  // Seven samples in three columns: 3, 2 and 2 rows, each column to the
  // right of the one before.
  layout = LegendLayout();
  layout.options = LEG_COLOR_DESC_ONLY | LEG_ASCEND;
  layout.samples = 7;
  layout.columns = 3;
  ASSERT_TRUE(BuildVectorMapLegend(layer, &layout, &font));
  std::vector<int> lefts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT)
      lefts.push_back(item.rect.left);
  ASSERT_EQ(lefts.size(), 7u);
  EXPECT_EQ(lefts[0], lefts[2]);
  EXPECT_LT(lefts[2], lefts[3]);
  EXPECT_EQ(lefts[3], lefts[4]);
  EXPECT_LT(lefts[4], lefts[5]);
  EXPECT_EQ(lefts[5], lefts[6]);
  // Uniform colour adds no class rows; the line class method does.
  rec->colorMethod = VECCOLOR_LINE_CLASS;
  InitVectorClasses(&rec->classes, 2, true);
  rec->classes.classes[0].min = 0;
  rec->classes.classes[0].max = 50;
  rec->classes.classes[1].min = 50;
  rec->classes.classes[1].max = 100;
  layout = LegendLayout();
  layout.options = LEG_ASCEND;
  layout.options |= LEG_COLOR_DESC_ONLY;
  layout.samples = 2;
  ASSERT_TRUE(BuildVectorMapLegend(layer, &layout, &font));
  int rows = 0;
  // A class row names its two limits with " - " between them, while a sample row shows a single
  // number, so the two samples are not counted.
  for (const LegendItem& item : layout.items)
    rows += item.kind == LegendItem::TEXT && item.text.find(" - ") != std::string::npos;
  EXPECT_EQ(rows, 2);
}

TEST_F(VectorMapTest, SymbolLengthsAreCheckedInTheOptionsPagesOrder)
{
  struct Case {
    int shaft0, shaft1, head0, head1, width0, width1;
    const char* message;  // null: accepted
  };
  // Equal limits pass the order checks. The third row breaks two rules, and the shaft order is
  // reported before the comparison with the head. In the last row the width of 120 to 140 is below
  // the largest shaft, 500, but above the smallest, 100, and that is enough to refuse it.
  const Case cases[] = {
      {100, 500, 50, 100, 20, 40, nullptr},
      {500, 500, 600, 600, 20, 20, "Symbol width and head size must be <= shaft length"},  // 0.5 and 0.6 inch
      {200, 100, 600, 600, 20, 20, "Minimum shaft length must be <= maximum shaft length"},
      {100, 500, 90, 80, 20, 40, "Minimum head size must be <= maximum head size"},
      {100, 500, 50, 100, 50, 40, "Minimum symbol width must be <= maximum symbol width"},
      {100, 500, 50, 100, 120, 140, "Symbol width and head size must be <= shaft length"},
  };
  for (const Case& c : cases) {
    VectorMapData rec;
    rec.minShaft = c.shaft0;
    rec.maxShaft = c.shaft1;
    rec.minHead = c.head0;
    rec.maxHead = c.head1;
    rec.minWidth = c.width0;
    rec.maxWidth = c.width1;
    // Dialogs pile up across the cases; clearing them lets the count below show that a refusal
    // reports just one message.
    ui.dialogs.clear();
    EXPECT_EQ(ValidateVectorSymbolLengths(rec), c.message == nullptr) << c.shaft0;
    if (c.message) {
      ASSERT_EQ(ui.dialogs.size(), 1u);
      EXPECT_EQ(ui.dialogs[0].text, c.message);
    } else {
      EXPECT_TRUE(ui.dialogs.empty());
    }
  }
}

bool g_gridded = false;
// Stands in for the real gridding. Its surface has 5 rows where the test's own grids have 4, so
// the row count tells which ones the record holds.
bool GridForTest(PlotLayer*, VectorMapData* rec)
{
  g_gridded = true;
  Plane(&rec->source.grid, 5, 0, 0, 1);
  return true;
}

TEST_F(VectorMapTest, LoadingKeepsTheGridsWhileTheDataFileIsUnchanged)
{
  const std::string data = (dir / "wells.csv").string();
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before its digest is taken.
  std::ofstream(data) << "x,y,z\n1,2,3\n";
  auto* rec = new VectorMapData;
  Uniform(rec, 4, 90, 1);
  InstallLayerRecord(layer, rec, MAP_VECTOR);
  std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", data.c_str());
  layer->m_dataFileDigest = GetFileMD5(data.c_str()).c_str();
  SetVectorGriddingHook(GridForTest);
  // The data file is not linked again here (no worksheet engine runs).
  PlotLayerServices& services = GetPlotLayerServices();
  // The service is shared by the whole program, so it is put back right after each call and before
  // the ASSERT, which would leave the test on failure.
  const auto linkDataFile = services.linkDataFile;
  services.linkDataFile = nullptr;
  g_gridded = false;
  const bool kept = EditVectorMap(true, layer, "");
  services.linkDataFile = linkDataFile;
  ASSERT_TRUE(kept);
  EXPECT_FALSE(g_gridded);
  EXPECT_EQ(rec->grid1.GetNRow(), 4);
  // The added row changes the file's digest while the layer still holds the old one, and that
  // difference triggers the regridding.
  std::ofstream(data, std::ios::app) << "4,5,6\n";
  services.linkDataFile = nullptr;
  const bool regridded = EditVectorMap(true, layer, "");
  services.linkDataFile = linkDataFile;
  ASSERT_TRUE(regridded);
  EXPECT_TRUE(g_gridded);
  EXPECT_EQ(rec->grid1.GetNRow(), 5);  // from the new surface
}

}  // namespace
