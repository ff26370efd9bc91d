// The contour map's object and the gridding members over the sample
// terrain: its points as small squares whose centroids carry the
// elevations, the contour map made through its sheet without a window, the
// gridding counted, the grid file read back by an independent reader
// (numpy, from the grid files' layouts).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/terrain_support.h"
#include "automation/maps/tests/twin_dialog_support.h"
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "maps/GridDriver.h"
#include "mapsheets/MapSheets.h"
#include "thematic/GridMapRecords.h"

namespace {

using maptest::Answer;
using maptest::Get;
using maptest::MapOf;
using maptest::Method;
using maptest::Put;

// A contour map of the layer's terrain points, kriged on 30 x 30 nodes
// through the sheet without a window.
bool MakeContourMap(CPlotDoc* doc, PlotLayer* layer)
{
  CurrentDocScope scope(doc, nullptr);
  CContourMapSheet sheet(layer, nullptr);
  if (!sheet.InitFromLayer())
    return false;
  sheet.GetEditCopy()->source.method = GRID_METHOD_KRIGING;
  sheet.GetEditCopy()->source.rows = sheet.GetEditCopy()->source.columns = 30;
  return sheet.Apply();
}

// A page of the contour sheet made active: its window exists from then on.
template <class Page>
CWnd* ContourPage(CWnd* d, Page& (CContourMapSheet::*page)())
{
  auto* sheet = static_cast<CContourMapSheet*>(d);
  sheet->SetActivePage(&(sheet->*page)());
  return &(sheet->*page)();
}

class ContourObjectTest : public maptest::TerrainFixture {
protected:
  void SetUp() override
  {
    TerrainFixture::SetUp();
    RegisterContourMap();
    // the sheet with its Data page, as the program starts it
    InstallMapSheets();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (twin) {
      CUndoSuspendScope suspend;
      twin.reset();
    }
    TerrainFixture::TearDown();
  }
  // The points and a contour map of them made through the sheet.
  void MakeContour(size_t count)
  {
    AddTerrain(count);
    ASSERT_TRUE(MakeContourMap(doc.get(), layer));
    ASSERT_EQ(layer->GetMapType(), MAP_CONTOUR);
    map = MapOf(layer);
    ASSERT_TRUE(map);
  }
  ContourMapData* Record() { return dynamic_cast<ContourMapData*>(layer->GetMapTypeData()); }
  static std::string TempPath(const char* name)
  {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lx_contour_" + std::to_string(::getpid()) + "_" + name;
  }
  std::unique_ptr<CPlotDoc> twin;
};

TEST_F(ContourObjectTest, TypeAndTheMethodsEnumeration)
{
  MakeContour(60);
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 14);
  EXPECT_EQ(MapOf(layer).get(), map.get());
  Answer border = Put(map.get(), "GridMethod", {VariantI4(13)});
  EXPECT_EQ(border.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(border.description, "Parameter 1 must be >= 1 and <= 12");
  EXPECT_EQ(border.helpContext, 0x30000u + 5164);
  EXPECT_EQ(Get(map.get(), "GridMethod").value.lVal, 3);
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "GridMethod").value.lVal, 2);
  EXPECT_EQ(Record()->source.method, GRID_METHOD_INVERSE_DISTANCE);
  // the same object after the put
  EXPECT_EQ(MapOf(layer).get(), map.get());
}

TEST_F(ContourObjectTest, ValidationAdjustsSilently)
{
  MakeContour(60);
  // inverse distance: smoothing at most 1000 times the larger data range
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "Smooth", {VariantR8(1e300)}).hr, S_OK);
  const double smooth = Get(map.get(), "Smooth").value.dblVal;
  EXPECT_LT(smooth, 1e12);
  EXPECT_GT(smooth, 0);
  // local polynomial turns the sector search on
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(4)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "SectorSearch").value.boolVal, VARIANT_TRUE);
  // no arguments: the search's reset values (not under local polynomial)
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "SetSearchValues").hr, S_OK);
  EXPECT_EQ(Get(map.get(), "SectorSearch").value.boolVal, 0);
  EXPECT_EQ(Get(map.get(), "NumSectorsInSearch").value.lVal, 1);
  EXPECT_EQ(Get(map.get(), "MaxTotalDataInSearch").value.lVal, 1);
  EXPECT_EQ(Get(map.get(), "MinTotalDataInSearch").value.lVal, 1);
  EXPECT_EQ(Get(map.get(), "Radius1InSearch").value.dblVal, 1.0);
  EXPECT_EQ(Get(map.get(), "AngleDegreesInSearch").value.dblVal, 0.0);
  EXPECT_EQ(Record()->source.options.noSearch, 0);
}

TEST_F(ContourObjectTest, AQuadraticDriftOnFivePointsReadsNone)
{
  MakeContour(5);
  ASSERT_EQ(Get(map.get(), "GridMethod").value.lVal, 3);
  ASSERT_EQ(Put(map.get(), "KrigingDrift", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "KrigingDrift").value.lVal, 1);
  ASSERT_EQ(Put(map.get(), "KrigingDrift", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "KrigingDrift").value.lVal, 2);
}

TEST_F(ContourObjectTest, ASmallMinimumCurvatureGridFailsAndTheMapStays)
{
  MakeContour(60);
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(5)}).hr, S_OK);
  const ContourMapData* before = Record();
  const int rows = before->source.rows;
  Answer small = Method(map.get(), "SetGridSize", {VariantI4(3), VariantI4(100)});
  EXPECT_EQ(small.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(small.description, "Grid size must be at least 4 for Minimum Curvature");
  EXPECT_EQ(small.helpContext, 0x30000u + 5242);
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(Record()->source.rows, rows);
  EXPECT_EQ(Get(map.get(), "GridRowSize").value.lVal, 3); // waits in the edit copy
  // sizes no gridding page takes never reach the gridding
  for (int bad : {0, 1, 10001, 40000}) {
    Answer a = Method(map.get(), "SetGridSize", {VariantI4(bad), VariantI4(50)});
    EXPECT_EQ(a.description, "Parameter 1 must be >= 2 and <= 10000") << bad;
  }
  ASSERT_EQ(Method(map.get(), "SetGridSize", {VariantI4(20), VariantI4(25)}).hr, S_OK);
  EXPECT_EQ(Record()->source.rows, 20);
  EXPECT_EQ(Record()->source.columns, 25);
  EXPECT_EQ(Record()->source.grid.GetNRow(), 20);
}

TEST_F(ContourObjectTest, WhichPutsGridAgain)
{
  MakeContour(60);
  struct Case {
    const char* member;
    WORD flags;
    std::vector<VARIANT> args;
    bool grids;
  } cases[] = {
      {"ContourOnTop", DISPATCH_PROPERTYPUT, {VariantBool(true)}, false},
      {"NumLevels", DISPATCH_PROPERTYPUT, {VariantI4(7)}, false},
      {"KeepGridOptions", DISPATCH_PROPERTYPUT, {VariantBool(true)}, false},
      {"Power", DISPATCH_PROPERTYPUT, {VariantR8(2.5)}, true},
      {"KeepGridOptions", DISPATCH_PROPERTYPUT, {VariantBool(false)}, true},
      {"SetGridSize", DISPATCH_METHOD, {VariantI4(25), VariantI4(25)}, true},
      {"IncludeAllLayers", DISPATCH_PROPERTYPUT, {VariantBool(true)}, false}, // no other layer has objects
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const auto before = GetGriddingCount();
    const ContourMapData* record = Record();
    ASSERT_EQ(maptest::Call(map.get(), c.member, c.flags, c.args).hr, S_OK);
    EXPECT_NE(Record(), record); // each commits a new record
    EXPECT_EQ(GetGriddingCount() > before, c.grids);
  }
  EXPECT_EQ(Record()->levels.GetCount(), 7);
  EXPECT_TRUE(Record()->flags & CONTOUR_ON_TOP);
}

TEST_F(ContourObjectTest, ABlankLineColourDoesNotGridAgain)
{
  MakeContour(60);
  Answer line = Get(map.get(), "BlankLine");
  ASSERT_EQ(line.hr, S_OK);
  ComPtr<IDispatch> format(line.value.pdispVal);
  const auto before = GetGriddingCount();
  ASSERT_EQ(Put(format.get(), "Color", {VariantI4(RGB(200, 0, 0))}).hr, S_OK);
  EXPECT_EQ(GetGriddingCount(), before);
  EXPECT_EQ(Record()->blankStyle.line.color, RGB(200, 0, 0));
}

TEST_F(ContourObjectTest, AFontSizeGridsAgainAndAFontColourDoesNot)
{
  MakeContour(60);
  Answer font = Get(map.get(), "LabelFont");
  ASSERT_EQ(font.hr, S_OK) << font.description;
  ComPtr<IDispatch> f(font.value.pdispVal);
  auto count = GetGriddingCount();
  ASSERT_EQ(Put(f.get(), "ForeColor", {VariantI4(RGB(0, 0, 200))}).hr, S_OK);
  EXPECT_EQ(GetGriddingCount(), count);
  EXPECT_EQ(Record()->font.color, RGB(0, 0, 200));
  ASSERT_EQ(Put(f.get(), "Size", {VariantR8(14)}).hr, S_OK);
  EXPECT_GT(GetGriddingCount(), count);
  EXPECT_NEAR(Record()->font.height, 14, 0.5);
  // the number format of the labels changes their text: rebuilt as well
  Answer format = Get(map.get(), "LabelFormat");
  ASSERT_EQ(format.hr, S_OK) << format.description;
  ComPtr<IDispatch> lf(format.value.pdispVal);
  EXPECT_EQ(Get(map.get(), "LabelFormat").value.pdispVal, lf.get());
  count = GetGriddingCount();
  ASSERT_EQ(Put(lf.get(), "Postfix", {VariantBstr(" m")}).hr, S_OK);
  EXPECT_STREQ(Record()->labelFormat.suffix, " m");
  EXPECT_GT(GetGriddingCount(), count);
}

TEST_F(ContourObjectTest, TheLevelsObjectEditsTheLevelsAndMakesThemUserDefined)
{
  MakeContour(60);
  Answer got = Get(map.get(), "Levels");
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> levels(got.value.pdispVal);
  ASSERT_TRUE(levels);
  EXPECT_EQ(Get(map.get(), "Levels").value.pdispVal, levels.get());
  EXPECT_EQ(Get(levels.get(), "Count").value.lVal, Record()->levels.GetCount());
  ASSERT_NE(Record()->classMethod, 2); // 2: user defined levels
  Answer item = Method(levels.get(), "Item", {VariantI4(2)});
  ASSERT_EQ(item.hr, S_OK) << item.description;
  ComPtr<IDispatch> level(item.value.pdispVal);
  const double between = (Record()->levels[0].value + Record()->levels[1].value) / 2;
  ASSERT_EQ(Put(level.get(), "Value", {VariantR8(between)}).hr, S_OK);
  // the layer's record holds the level, and keeps it as the user's
  EXPECT_DOUBLE_EQ(Record()->levels[1].value, between);
  EXPECT_EQ(Record()->classMethod, 2);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  // a level line through the levels object reaches the layer too
  Answer line = Get(level.get(), "Line");
  ASSERT_EQ(line.hr, S_OK) << line.description;
  ComPtr<IDispatch> l(line.value.pdispVal);
  ASSERT_EQ(Put(l.get(), "Color", {VariantI4(RGB(250, 0, 0))}).hr, S_OK);
  EXPECT_EQ(Record()->levels[1].line.color, RGB(250, 0, 0));
  // the objects go with the layer's map
  {
    CUndoSuspendScope suspend;
    layer->ResetToBaseMap();
  }
  map.Reset();
  EXPECT_EQ(Get(levels.get(), "Count").hr, RPC_E_DISCONNECTED);
}

TEST_F(ContourObjectTest, LevelsAndPageLengths)
{
  MakeContour(60);
  struct Case {
    int pageUnits;
    const char* member;
    VARIANT value;
    const char* message; // empty: accepted
  } cases[] = {
      {1, "NumLevels", VariantI4(0), "Parameter 1 must be >= 1 and <= 100"},
      {1, "NumLevels", VariantI4(101), "Parameter 1 must be >= 1 and <= 100"},
      {1, "SmoothContours", VariantI4(5), "Parameter 1 must be >= 1 and <= 4"},
      {1, "HachDirection", VariantI4(3), "Parameter 1 must be >= 1 and <= 2"},
      {1, "LabelTolerance", VariantR8(1), "Parameter 1 must be > 1"},
      {1, "LabelLabelDist", VariantR8(5), "Parameter 1 must be >= 0 and <= 4"},
      {1, "HachLength", VariantR8(1.5), "Parameter 1 must be >= 0 and <= 1"},
      {1, "ClassMethod", VariantI4(6), "Parameter 1 must be >= 1 and <= 5"},
      // the level source and the arrows are stored as given
      {1, "LevelInfoType", VariantI4(3), ""},
      {1, "HachStartArrow", VariantI4(6), ""},
      {1, "HachArrowScale", VariantR8(-2), ""},
      {1, "LabelTolerance", VariantR8(1.5), ""},
      {1, "HachLength", VariantR8(0.25), ""},
      {2, "LabelLabelDist", VariantR8(10), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.pageUnits));
    doc->SetPageUnits(c.pageUnits);
    Answer a = Put(map.get(), c.member, {c.value});
    if (*c.message) {
      EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(a.description, c.message);
    } else {
      EXPECT_EQ(a.hr, S_OK);
    }
  }
  EXPECT_EQ(Record()->labelLineDist, 3937);
  EXPECT_EQ(Record()->levelSourceType, 2);
  EXPECT_EQ(Get(map.get(), "HachStartArrow").value.lVal, 6);
  EXPECT_EQ(Record()->hachureEnds.scale, -2);
  EXPECT_NEAR(Get(map.get(), "LabelLabelDist").value.dblVal, 9.99998, 1e-9);
  doc->SetPageUnits(1);
  EXPECT_DOUBLE_EQ(Get(map.get(), "HachLength").value.dblVal, 0.25);
  // ten levels, automatic levels off
  ASSERT_EQ(Put(map.get(), "AutoDetermineLevels", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 2);
  ASSERT_EQ(Put(map.get(), "NumLevels", {VariantI4(12)}).hr, S_OK);
  EXPECT_EQ(Record()->levels.GetCount(), 12);
  EXPECT_EQ(Get(map.get(), "AutoDetermineLevels").value.boolVal, 0);
  // the box and the limit to areas exclude each other
  ASSERT_EQ(Put(map.get(), "DrawContourBox", {VariantBool(true)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "LimitContoursToArea", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "DrawContourBox").value.boolVal, 0);
  // smoothing: none keeps the degree, then high
  ASSERT_EQ(Put(map.get(), "SmoothContours", {VariantI4(3)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "SmoothContours", {VariantI4(1)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "SmoothContours").value.lVal, 1);
  ASSERT_EQ(Put(map.get(), "SmoothContours", {VariantI4(4)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "SmoothContours").value.lVal, 4);
  // the standard deviation increment
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 4);
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(-1)}).hr, S_FALSE);
  // a boolean of 1 (not -1) is false
  VARIANT one = VariantBool(true);
  one.boolVal = 1;
  ASSERT_EQ(Put(map.get(), "HachClosedOnly", {one}).hr, S_OK);
  EXPECT_TRUE(Record()->flags & CONTOUR_HACHURE_ALL);
}

// Everything the contour record keeps that the levels and the gridding
// decide, as text.
std::string ContourOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const ContourMapData*>(m);
  if (!r)
    return "no contour map";
  std::ostringstream s;
  s << "flags " << r->flags << " method " << r->classMethod << " info " << r->levelSourceType << " interval "
    << r->interval << " levels " << r->minLevel << " " << r->maxLevel << " grid " << r->source.method << " "
    << r->source.rows << " x " << r->source.columns << " z " << r->source.grid.GetZMin() << " "
    << r->source.grid.GetZMax() << " curves " << r->numCurves << " labels " << r->numLabelPoints << "\n";
  for (int i = 0; i < r->levels.GetCount(); ++i) {
    const LevelRecord& l = r->levels[i];
    s << l.flags << " " << l.value << " " << l.count << " " << l.percentage << " " << l.line.color << " "
      << l.line.width << " " << l.fill.fgColor << "\n";
  }
  return s.str();
}

TEST_F(ContourObjectTest, NumLevelsEqualsTheSameChangeInTheSheetsWindowOnATwinDocument)
{
  MakeContour(60);
  // the twin: the same points and values, its map made the same way
  twin = std::make_unique<CPlotDoc>();
  PlotLayer* other = twin->GetActiveLayer();
  for (const maptest::TerrainPoint& p : maptest::Terrain(60))
    values[lxtest::AddFilledSquare(other, p.x * 1000, p.y * 1000, 50, RGB(0, 160, 0))] = p.z;
  ASSERT_TRUE(MakeContourMap(twin.get(), other));
  ASSERT_EQ(ContourOf(Record()), ContourOf(other->GetMapTypeData()));
  // the contours drawn beyond the points' small squares first (the options
  // page), then the count typed in the levels page (the map starts with
  // ten: seven first, then ten again)
  const maptest::DialogCase cases[] = {
      {"LimitContoursToArea off",
       [](IDispatch* m) { return Put(m, "LimitContoursToArea", {VariantBool(false)}).hr; },
       [](CWnd* d) { maptest::Check(ContourPage(d, &CContourMapSheet::GetOptionsPage), 1106, false); }},
      {"NumLevels 7", [](IDispatch* m) { return Put(m, "NumLevels", {VariantI4(7)}).hr; },
       [](CWnd* d) { maptest::SetText(ContourPage(d, &CContourMapSheet::GetLevelsPage), 1001, "7"); }},
      {"NumLevels 10", [](IDispatch* m) { return Put(m, "NumLevels", {VariantI4(10)}).hr; },
       [](CWnd* d) { maptest::SetText(ContourPage(d, &CContourMapSheet::GetLevelsPage), 1001, "10"); }},
  };
  // the picture of the points' extent
  RECT e{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const maptest::TerrainPoint& p : maptest::Terrain(60)) {
    e.left = std::min(e.left, static_cast<LONG>(p.x * 1000) - 100);
    e.right = std::max(e.right, static_cast<LONG>(p.x * 1000) + 150);
    e.top = std::min(e.top, static_cast<LONG>(p.y * 1000) - 100);
    e.bottom = std::max(e.bottom, static_cast<LONG>(p.y * 1000) + 150);
  }
  const auto picture = [e](CPlotDoc* d) { return maptest::ExtentPicture(d, e, 200, 200); };
  for (const maptest::DialogCase& c : cases) {
    maptest::ExpectPutEqualsDialog(dir, MAP_CONTOUR, c, {doc.get(), layer}, {twin.get(), other}, ContourOf,
                                   picture);
  }
  EXPECT_FALSE(Record()->flags & CONTOUR_LIMIT_TO_AREA);
  EXPECT_EQ(Record()->levels.GetCount(), 10);
}

// What an independent reader (numpy, from the files' layouts: read_grid.py)
// found in a grid file: the format's letter, the size, the X, Y and Z
// limits and the nodes row by row.
struct GridFileRead {
  char kind = '?';
  int columns = 0, rows = 0;
  double limits[6] = {};
  std::vector<std::vector<double>> nodes;
  std::string failure;
};

GridFileRead ReadGridFile(const std::string& path)
{
  GridFileRead r;
  const std::string command = "/usr/bin/python3 " LX_TEST_DIR "/read_grid.py '" + path + "' 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p))
      out += buffer;
    if (pclose(p) != 0)
      r.failure = out.empty() ? "the reader failed" : out;
  } else {
    r.failure = "the reader did not start";
  }
  std::istringstream lines(out);
  std::string line;
  if (!std::getline(lines, line))
    return r;
  std::istringstream head(line);
  head >> r.kind >> r.columns >> r.rows;
  for (double& v : r.limits)
    head >> v;
  while (std::getline(lines, line)) {
    std::istringstream row(line);
    std::vector<double> values;
    for (double v; row >> v;)
      values.push_back(v);
    r.nodes.push_back(values);
  }
  return r;
}

TEST_F(ContourObjectTest, OutputFilesWritesTheGridOfTheNextGridding)
{
  MakeContour(60);
  struct Case {
    int format;
    const char* name;
    char kind;
    // the binary grid's nodes are single precision; the text files keep 14
    // significant digits
    bool single;
  } cases[] = {{1, "grid.grd", 'B', true}, {2, "grid_text.grd", 'A', false}, {3, "grid.dat", 'X', false}};
  int size = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::remove(path.c_str());
    ASSERT_EQ(Method(map.get(), "OutputFiles", {VariantBool(true), VariantBstr(path.c_str()), VariantI4(c.format)}).hr,
              S_OK);
    // no regridding was pending: the request waits
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
    ++size;
    ASSERT_EQ(Method(map.get(), "SetGridSize", {VariantI4(size), VariantI4(size + 1)}).hr, S_OK);
    const grd::CGrid& grid = Record()->source.grid;
    ASSERT_EQ(grid.GetNRow(), size);
    ASSERT_EQ(grid.GetNCol(), size + 1);
    const GridFileRead read = ReadGridFile(path);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.columns, size + 1);
    EXPECT_EQ(read.rows, size);
    // the X and Y limits (the XYZ file's from its last node's position),
    // then the Z limits
    const double expected[6] = {grid.GetXMin(), grid.GetXMax(), grid.GetYMin(),
                                grid.GetYMax(), grid.GetZMin(), grid.GetZMax()};
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(read.limits[i], expected[i], c.single ? 0.0 : 1e-12 * std::max(1.0, std::fabs(expected[i])))
          << "limit " << i;
    EXPECT_LT(grid.GetZMin(), grid.GetZMax());
    ASSERT_EQ(read.nodes.size(), static_cast<size_t>(size));
    int differ = 0;
    for (int row = 0; row < size; ++row) {
      ASSERT_EQ(read.nodes[row].size(), static_cast<size_t>(size + 1)) << "row " << row;
      for (int col = 0; col <= size; ++col) {
        const double z = grid.GetNode(row, col);
        const double want = c.single ? static_cast<double>(static_cast<float>(z)) : z;
        const double tolerance = c.single ? 0.0 : 1e-12 * std::max(1.0, std::fabs(z));
        if (std::fabs(read.nodes[row][col] - want) > tolerance && differ++ < 5)
          ADD_FAILURE() << "node " << row << ", " << col << ": " << read.nodes[row][col] << " for " << z;
      }
    }
    EXPECT_EQ(differ, 0);
    std::remove(path.c_str());
    // served once: the next gridding writes nothing
    ASSERT_EQ(Method(map.get(), "SetGridSize", {VariantI4(size), VariantI4(size)}).hr, S_OK);
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  }
}

TEST_F(ContourObjectTest, OutputFilesThatCannotBeWritten)
{
  MakeContour(60);
  const std::string missing = TempPath("no_such_folder") + "/grid.grd";
  Answer a = Method(map.get(), "OutputFiles", {VariantBool(true), VariantBstr(missing.c_str()), VariantI4(2)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Unable to write " + missing);
  EXPECT_EQ(a.helpContext, 0x30000u + 5014);
  EXPECT_EQ(Record()->source.flag2, 0);
  Answer format = Method(map.get(), "OutputFiles", {VariantBool(true), VariantBstr(TempPath("g.grd").c_str()),
                                                    VariantI4(4)});
  EXPECT_EQ(format.description, "Parameter 3 must be >= 1 and <= 3");
}

TEST_F(ContourObjectTest, AbsoluteValuesAndTheDataMembers)
{
  MakeContour(60);
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "UseAbsoluteValue").value.boolVal, VARIANT_TRUE);
  EXPECT_TRUE(Record()->variable.options & VAR_ABSOLUTE);
  // limits that leave no value: 5098 names the column, nothing is committed
  const ContourMapData* before = Record();
  Answer none = Method(map.get(), "SetUserLimits", {VariantBool(true), VariantR8(1e9), VariantR8(2e9)});
  EXPECT_EQ(none.hr, DISP_E_EXCEPTION);
  EXPECT_NE(none.description.find("column C"), std::string::npos) << none.description;
  EXPECT_EQ(Record(), before);
  ASSERT_EQ(Method(map.get(), "SetUserLimits", {VariantBool(false)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "UserLimits").value.boolVal, 0);
  // a column outside the used ones
  EXPECT_EQ(Put(map.get(), "VarCol", {VariantI4(7)}).description, "Parameter 1 must be >= 1 and <= 3");
}

TEST_F(ContourObjectTest, TheObjectGoesWithTheLayersMap)
{
  MakeContour(60);
  Answer fill = Get(map.get(), "BlankFill");
  ASSERT_EQ(fill.hr, S_OK);
  ComPtr<IDispatch> format(fill.value.pdispVal);
  {
    CurrentDocScope scope(doc.get(), nullptr);
    layer->ResetToBaseMap();
  }
  EXPECT_EQ(Get(map.get(), "NumLevels").hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Put(format.get(), "ForeColor", {VariantI4(0)}).hr, RPC_E_DISCONNECTED);
}

} // namespace
