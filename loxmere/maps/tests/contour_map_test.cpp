// The contour map on a layer of valued areas: gridded by the real gridding
// library, traced and filled, drawn into a picture (the bands' fills where
// the values lie), kept when nothing changed, and kept as it was when a
// rebuild fails.
#include <gtest/gtest.h>

#include "document/LoadContext.h"

#include <cmath>
#include <map>
#include <memory>

#include <cstdio>
#include <cstring>

#include "base/MD5.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/ContourMap.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "meshcraft/Data.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "thematic/GridMapRecords.h"
#include "testsupport/TempDir.h"

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class ContourMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterContourMap();
    g_nonInteractive = 1;
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // A 5 x 5 lattice of small squares 20 000 apart; a peak of 100 in the
    // middle falling by 5 x (i^2 + j^2).
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        DL_Area* a = lxtest::AddFilledSquare(layer, i * 20000 - 2000, j * 20000 - 2000, 4000, kGrey);
        values[a] = 100 - 5.0 * (i * i + j * j);
      }
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  ContourMapData* Install()
  {
    auto* rec = new ContourMapData;
    rec->source.method = GRID_METHOD_INVERSE_DISTANCE;
    rec->source.rows = rec->source.columns = 41;
    rec->flags = CONTOUR_FILL | CONTOUR_ON_TOP;
    rec->variable.column = 1;
    rec->levels.SetLevelCount(3);
    const COLORREF fills[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      rec->levels[i].value = 70 + 10 * i;
      InitFillBundle(&rec->levels[i].fill, fills[i], fills[i], 2, -2, 1.0, 2);
      InitLineBundle(&rec->levels[i].line, RGB(0, 0, 0), 0, 0);
    }
    InstallLayerRecord(layer, rec, MAP_CONTOUR);
    return rec;
  }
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
};

}  // namespace

TEST_F(ContourMapTest, ValuesAreGriddedTracedAndFilled)
{
  ContourMapData* rec = Install();
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  ASSERT_TRUE(rec->contents);
  ASSERT_TRUE(rec->contents->lines);
  int byLevel[3] = {0, 0, 0};
  for (const ContourLine& line : *rec->contents->lines)
    if (line.level >= 0 && line.level < 3)
      ++byLevel[line.level];
  for (int n : byLevel)
    EXPECT_GE(n, 1);
  ASSERT_TRUE(rec->contents->fill);
  // The grid spans the areas' bounds.
  EXPECT_EQ(rec->source.grid.GetXMin(), -42000);
  EXPECT_EQ(rec->source.grid.GetXMax(), 42000);
  EXPECT_EQ(rec->source.flag5, 0);

  auto p = Draw();
  EXPECT_EQ(p->At(50, 50), kBlue);   // the peak, 100
  EXPECT_EQ(p->At(70, 50), kBlue);   // a datum of 95
  EXPECT_EQ(p->At(90, 50), kGreen);  // a datum of 80
  EXPECT_EQ(p->At(90, 70), kRed);    // 75
  EXPECT_EQ(p->At(10, 10), kGrey);   // 60: below every level, the area shows
  EXPECT_EQ(p->At(3, 3), RGB(255, 255, 255));  // outside the grid
}

TEST_F(ContourMapTest, UnchangedDataAreNotGriddedAgainAndAFailedRebuildKeepsTheMap)
{
  ContourMapData* rec = Install();
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  const std::shared_ptr<const ContourContents> first = rec->contents;
  // A mark in the stored grid survives a rebuild on unchanged data.
  rec->source.grid.SetNode(0, 0, rec->source.grid.GetNode(0, 0) + 1e-9);
  const double marked = rec->source.grid.GetNode(0, 0);
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  EXPECT_EQ(rec->source.grid.GetNode(0, 0), marked);
  EXPECT_NE(rec->contents, first);  // contoured again from the stored grid

  // An option that cannot grid: the message, false, and the map as it was.
  const std::shared_ptr<const ContourContents> kept = rec->contents;
  rec->source.method = GRID_METHOD_MINIMUM_CURVATURE;
  rec->source.rows = 3;
  rec->source.flag5 = 1;
  ui.dialogs.clear();
  g_nonInteractive = 0;
  EXPECT_FALSE(BuildContourMap(rec, layer, false, false));
  g_nonInteractive = 1;
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Grid size must be at least 4"), std::string::npos);
  EXPECT_EQ(rec->contents, kept);
  EXPECT_EQ(rec->source.grid.GetNode(0, 0), marked);
  EXPECT_EQ(rec->source.flag5, 1);
  auto p = Draw();
  EXPECT_EQ(p->At(50, 50), kBlue);

  // A changed value inside the old range grids again.
  rec->source.method = GRID_METHOD_INVERSE_DISTANCE;
  rec->source.rows = 41;
  for (auto& [object, v] : values)
    if (v == 85)
      v = 86;
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  EXPECT_NE(rec->source.grid.GetNode(0, 0), marked);
}

TEST_F(ContourMapTest, AnOldFillSetOutlivesARebuild)
{
  // What an undo step or a drawing pass still holds after a rebuild stays
  // whole: the bands keep the lines they were linked from.
  ContourMapData* rec = Install();
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  std::shared_ptr<const ContourFillSet> old = rec->contents->fill;
  ASSERT_TRUE(old);
  std::vector<GPOINT> before;
  old->RingPoints(0, &before);
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  rec->contents.reset();
  GetExternalUndoHooks().freeContourContents(rec);
  std::vector<GPOINT> after;
  old->RingPoints(0, &after);
  EXPECT_EQ(before, after);
  EXPECT_FALSE(old->Lines().empty());
}

TEST_F(ContourMapTest, GatheredDataOfTheLayer)
{
  std::unique_ptr<MapValueSource> source = MakeLayerValueSource(layer, 0, 1);
  grd::CData data;
  RECT bounds;
  int objects = 0;
  // Natural neighbour over the range 0..100: four corner data at -10.
  ASSERT_TRUE(ReadGridDataFromSource(GRID_METHOD_NATURAL_NEIGHBOR, layer, *source, false, false, false, 0, 100,
                                     &objects, &bounds, &data));
  EXPECT_EQ(objects, 25);
  EXPECT_EQ(bounds.left, -42000);
  EXPECT_EQ(bounds.right, 42000);
  ASSERT_EQ(data.nActive(), 29);
  int corners = 0;
  for (const grd::CDatum& d : data.Active())
    if (d.Z() == -10) {
      ++corners;
      EXPECT_TRUE(std::fabs(d.X()) == 42000 && std::fabs(d.Y()) == 42000);
      EXPECT_GT(d.ID(), 25);  // the ids continue the sequence
    }
  EXPECT_EQ(corners, 4);
  // Other methods: no corners; a range limit leaves values out; absolute
  // values turn negatives round.
  ASSERT_TRUE(ReadGridDataFromSource(GRID_METHOD_KRIGING, layer, *source, false, false, true, 80, 100, &objects,
                                     &bounds, &data));
  EXPECT_EQ(data.nActive(), 13);  // 100, 95 x4, 90 x4, 80 x4
  for (auto& [object, v] : values)
    v = -v;
  ASSERT_TRUE(ReadGridDataFromSource(GRID_METHOD_KRIGING, layer, *source, false, true, false, 0, 0, &objects,
                                     &bounds, &data));
  EXPECT_EQ(data.nActive(), 25);
  EXPECT_GT(data.ZMinimum(), 0);
  // No value at all: the data set is empty and the validation says 5243.
  values.clear();
  ASSERT_TRUE(ReadGridDataFromSource(GRID_METHOD_KRIGING, layer, *source, false, false, false, 0, 0, &objects,
                                     &bounds, &data));
  EXPECT_EQ(data.nActive(), 0);
}

TEST_F(ContourMapTest, LabelledAndHachuredLevelsShowTheirTextAndTicks)
{
  ContourMapData* rec = Install();
  rec->flags = CONTOUR_ON_TOP | CONTOUR_HACHURE_ALL;
  rec->font.height = 6;
  rec->font.color = RGB(255, 0, 255);
  rec->labelLineDist = 2000;
  rec->labelEdgeDist = 10;
  rec->hachureLength = 50;
  rec->levels[1].flags = 0x1 | 0x2;  // level 80: labelled and hachured
  InitLineBundle(&rec->levels[1].line, RGB(0, 128, 255), 0, 0);
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  ASSERT_FALSE(rec->contents->labels.empty());
  for (const ContourLabel& l : rec->contents->labels)
    EXPECT_EQ((*rec->contents->lines)[static_cast<size_t>(l.line)].level, 1);
  auto p = Draw();
  int text = 0, line = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      text += p->At(x, y) == RGB(255, 0, 255) ? 1 : 0;
      line += p->At(x, y) == RGB(0, 128, 255) ? 1 : 0;
    }
  EXPECT_GT(text, 0);
  EXPECT_GT(line, 0);
}

namespace {

void WriteText(const std::string& path, const char* text)
{
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

}  // namespace

// On load the stored grid stands while the layer's data file has the digest
// it was saved with; a changed file (or no stored grid) grids anew.
TEST_F(ContourMapTest, LoadKeepsTheStoredGridWhileTheDataFileIsUnchanged)
{
  lxtest::TempDir dir("lx_contour_load");
  const std::string data = dir.File("values.csv");
  WriteText(data, "PID,Value\n1,100\n");
  ContourMapData* rec = Install();
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  std::strncpy(layer->m_dataPath, data.c_str(), sizeof layer->m_dataPath - 1);
  layer->m_dataFileDigest = GetFileMD5(data.c_str()).c_str();
  // What a loaded record looks like: the stored grid, the options marked
  // changed; a mark in the grid tells whether it was made again.
  rec->source.flag5 = 1;
  rec->source.grid.SetNode(0, 0, rec->source.grid.GetNode(0, 0) + 1e-9);
  const double marked = rec->source.grid.GetNode(0, 0);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, true, ""));
  EXPECT_EQ(rec->source.grid.GetNode(0, 0), marked);
  ASSERT_TRUE(rec->contents);

  // A file of another resolution grids anew, the data file unchanged.
  {
    CDocArchiveContext context("other resolution");
    context.factor = 2.0;
    CDocArchiveBinding binding(doc.get(), &context);
    rec->source.flag5 = 1;
    ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, true, ""));
    EXPECT_NE(rec->source.grid.GetNode(0, 0), marked);
  }
  rec->source.grid.SetNode(0, 0, marked);

  WriteText(data, "PID,Value\n1,101\n");
  rec->source.flag5 = 1;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, true, ""));
  EXPECT_NE(rec->source.grid.GetNode(0, 0), marked);
}

// "Limit contours to areas": the bands show inside the squares only; without
// it they fill the grid between them too.
TEST_F(ContourMapTest, LimitedToAreasTheBandsStayInsideTheSquares)
{
  ContourMapData* rec = Install();
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  auto open = Draw();
  EXPECT_EQ(open->At(60, 50), kBlue);  // between the squares, above 90
  rec->flags |= CONTOUR_LIMIT_TO_AREA;
  SnapshotLayerForDrawing(layer);
  auto limited = Draw();
  EXPECT_EQ(limited->At(50, 50), kBlue);  // inside the peak's square
  EXPECT_EQ(limited->At(60, 50), RGB(255, 255, 255));
  EXPECT_EQ(limited->At(69, 50), kBlue);  // inside the square of 95
}

// Switching to a base map with "Keep contours": the bands become areas and
// the lines curves with their level's line, behind the layer's squares;
// without the option nothing is made.
TEST_F(ContourMapTest, KeptContoursBecomeObjectsBehindTheLayersObjects)
{
  ContourMapData* rec = Install();
  rec->flags = CONTOUR_FILL | CONTOUR_KEEP;
  rec->levels[1].line.color = RGB(0, 128, 0);
  ASSERT_TRUE(BuildContourMap(rec, layer, false, true));
  size_t lines = 0;
  for (const ContourLine& line : *rec->contents->lines)
    lines += !(line.flags & CONTOUR_LINE_BLANK_EDGE) && line.points.size() >= 2;
  ASSERT_GT(lines, 0u);
  const intptr_t before = layer->GetDisplayList()->GetCount();
  POSITION head = layer->GetDisplayList()->GetHeadPosition();
  DisplayObject* firstSquare = layer->GetDisplayList()->GetNextObject(head);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BASE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  CDisplayList* list = layer->GetDisplayList();
  int curves = 0, areas = 0, green = 0;
  bool behind = true, seenSquare = false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o == firstSquare) seenSquare = true;
    if (o->m_kind == DOK_CURVE) {
      ++curves;
      behind = behind && !seenSquare;
      green += static_cast<DL_Curve*>(o)->m_line.color == RGB(0, 128, 0);
    } else if (o->m_kind == DOK_AREA) {
      ++areas;
    }
  }
  EXPECT_EQ(static_cast<size_t>(curves), lines);
  EXPECT_GT(areas, 25);  // the squares and the bands
  EXPECT_GT(green, 0);   // the lines of level 80
  EXPECT_TRUE(behind);
  EXPECT_GT(list->GetCount(), before);
}
