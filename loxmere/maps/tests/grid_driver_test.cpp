// The gridding driver on the real gridding library: the refusals, the
// parameter adjustments, the dispatch with its blank and flat refusals, the
// stored grid kept when nothing changed (and regridded when a value changed
// inside the old range), and minimum curvature on the sample terrain.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/GridDriver.h"
#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "thematic/GridMapRecords.h"


namespace {

struct Datum {
  double x, y, z;
};

void Fill(grd::CData* data, const std::vector<Datum>& pts)
{
  data->ResetData();
  int id = 1;
  for (const Datum& d : pts)
    data->AddDatum(d.x, d.y, d.z, id++);
}

std::vector<Datum> Scatter(int n, double scale = 100)
{
  std::vector<Datum> pts;
  for (int i = 0; i < n; ++i) {
    const double x = std::fmod(i * 37.0, 101.0) / 101.0 * scale;
    const double y = std::fmod(i * 61.0, 103.0) / 103.0 * scale;
    pts.push_back({x, y, std::sin(x / 20) + std::cos(y / 30) + x / 100});
  }
  return pts;
}

// Library errors as the callback sees them (id of each code-1 report).
std::vector<int>& LibraryErrors()
{
  static std::vector<int> ids;
  return ids;
}
std::intptr_t CountingCallback(unsigned code, std::intptr_t, const void* data)
{
  if (code == grd::GRD_CB_ERROR)
    LibraryErrors().push_back(static_cast<const grd::GrdErrorRecord*>(data)->id);
  if (code == grd::GRD_CB_QUESTION || code == grd::GRD_CB_CONTINUE || code == grd::GRD_CB_PROGRESS_FRACTION)
    return 1;
  return 0;
}

class GridDriverTest : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    LibraryErrors().clear();
    oldCallback = grd::SetGrdCallback(CountingCallback);
    source.rows = 20;
    source.columns = 25;
    source.limits = {0, 0, 100, 100};
  }
  void TearDown() override
  {
    grd::SetGrdCallback(oldCallback);
    MessageFixture::TearDown();
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> t;
    for (const auto& d : ui.dialogs)
      t.push_back(d.text);
    return t;
  }
  bool Validate(bool interactive = false)
  {
    int rule = 2;
    bool filtered = true;
    return ValidateGridParameters(&source, &data, &rule, &filtered, interactive, false);
  }

  grd::GrdCallback oldCallback = nullptr;
  GridSource source;
  grd::CData data;
};

}  // namespace

TEST_F(GridDriverTest, DataThatCannotBeGriddedIsRefused)
{
  struct Case {
    std::vector<Datum> pts;
    int method;
    int rows;
    const char* text;
  };
  const Case cases[] = {
      {{{0, 0, 1}, {10, 10, 2}}, 1, 20, "Insufficient data (3 or more boundary objects required)"},
      {{}, 1, 20, "Insufficient data (3 or more boundary objects required)"},
      {{{0, 0, 1}, {5, 5, 2}, {10, 10, 3}}, 1, 20, "Insufficient data (collinear)"},
      {{{0, 0, 4}, {10, 0, 4}, {0, 10, 4}, {7, 7, 4}}, 1, 20, "Inadequate data (all data lie in a horizontal plane)"},
      {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {7, 7, 4}}, 4, 3, "Grid size must be at least 4 for Minimum Curvature"},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    Fill(&data, c.pts);
    source.method = c.method;
    source.rows = c.rows;
    source.grid = CMapGrid();
    EXPECT_FALSE(Validate()) << c.text;
    ASSERT_EQ(Texts().size(), 1u) << c.text;
    EXPECT_NE(Texts()[0].find(c.text), std::string::npos) << Texts()[0];
    // Nothing is gridded: the source has no grid.
    EXPECT_FALSE(source.grid.HasNodes());
  }
  // Too few, quietly.
  ui.dialogs.clear();
  Fill(&data, {{0, 0, 1}});
  int rule = 2;
  bool filtered = true;
  EXPECT_FALSE(ValidateGridParameters(&source, &data, &rule, &filtered, false, true));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(GridDriverTest, RegressionOrdersComeDownToTheData)
{
  struct Terms {
    int x, y, t, n;
  };
  for (const Terms& c : {Terms{3, 3, 3, 10}, Terms{3, 2, 3, 9}, Terms{2, 2, 3, 8}, Terms{2, 1, 3, 6},
                         Terms{1, 1, 3, 4}, Terms{0, 0, 0, 1}, Terms{2, 2, 1, 3}, Terms{1, 3, 2, 5}})
    EXPECT_EQ(CountRegressionTerms(c.x, c.y, c.t), c.n) << c.x << c.y << c.t;

  Fill(&data, Scatter(5));
  source.method = GRID_METHOD_POLYNOMIAL_REGRESSION;
  source.options.xOrder = source.options.yOrder = source.options.totalOrder = 3;
  // Interactive and cancelled: nothing changes.
  ui.answer = 2;
  EXPECT_FALSE(Validate(true));
  EXPECT_EQ(source.options.xOrder, 3);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find("Regression Order parameter out of range"), std::string::npos);
  ui.answer = 1;
  EXPECT_TRUE(Validate(true));
  EXPECT_EQ(source.options.xOrder, 1);
  EXPECT_EQ(source.options.yOrder, 1);
  EXPECT_EQ(source.options.totalOrder, 3);
}

TEST_F(GridDriverTest, ParametersArePulledIntoRange)
{
  Fill(&data, Scatter(10));
  // Inverse distance smoothing above 1000 x the larger span.
  source.method = GRID_METHOD_INVERSE_DISTANCE;
  source.options.smoothing = 1e9;
  EXPECT_TRUE(Validate());
  EXPECT_DOUBLE_EQ(source.options.smoothing, 1000 * std::max(data.XRange(), data.YRange()));
  EXPECT_TRUE(ui.dialogs.empty());  // not interactive: no question
  // Kriging drift without enough data.
  Fill(&data, Scatter(5));
  source.method = GRID_METHOD_KRIGING;
  source.options.drift = 2;
  EXPECT_TRUE(Validate());
  EXPECT_EQ(source.options.drift, 0);
  // Modified Shepard with 10 data and 13 quadratic neighbours uses 10, and
  // the duplicate rule becomes "Average".
  Fill(&data, Scatter(10));
  source.method = GRID_METHOD_MODIFIED_SHEPARD;
  source.options.quadraticNeighbours = 13;
  int rule = 2;
  bool filtered = true;
  EXPECT_TRUE(ValidateGridParameters(&source, &data, &rule, &filtered, false, false));
  EXPECT_EQ(source.options.quadraticNeighbours, 10);
  EXPECT_EQ(rule, 14);
  EXPECT_FALSE(filtered);
  // Minimum curvature residual outside [Z range x 2^-52, Z range].
  source.method = GRID_METHOD_MINIMUM_CURVATURE;
  source.options.maxResidual = 1e6;
  EXPECT_TRUE(Validate());
  EXPECT_DOUBLE_EQ(source.options.maxResidual, data.ZRange());
}

TEST_F(GridDriverTest, DefaultsFollowTheData)
{
  Fill(&data, Scatter(300, 200));
  source.method = GRID_METHOD_MINIMUM_CURVATURE;
  ComputeDefaultGridParameters(&source, &data, true);
  // The longer side gets 100 nodes.
  EXPECT_EQ(std::max(source.rows, source.columns), 100);
  EXPECT_GE(std::min(source.rows, source.columns), 4);
  // Many data: a four-sector search.
  EXPECT_EQ(source.options.noSearch, 1);
  EXPECT_EQ(source.options.numSectors, 4);
  EXPECT_EQ(source.options.minData, 8);
  EXPECT_GT(source.options.maxResidual, 0);
  EXPECT_LE(source.options.maxResidual, data.ZRange() / 1000 * 1.1);
  // Kept options only come into range.
  source.flag4 = 1;
  source.options.dataPerSector = 100000;
  source.options.searchRadius1 = 1e9;
  ComputeDefaultGridParameters(&source, &data, false);
  EXPECT_EQ(source.options.dataPerSector, 300);
  EXPECT_LT(source.options.searchRadius1, 1e9);
  EXPECT_EQ(source.options.searchRadius1, source.options.searchRadius2);
}

TEST_F(GridDriverTest, DispatchGridsAndRefusesBlankOrFlatGrids)
{
  Fill(&data, Scatter(40));
  source.method = GRID_METHOD_INVERSE_DISTANCE;
  ComputeDefaultGridParameters(&source, &data, false);
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  EXPECT_EQ(source.flag5, 0);
  ASSERT_TRUE(source.grid.HasNodes());
  EXPECT_EQ(source.grid.GetNRow(), 20);
  EXPECT_EQ(source.grid.GetNCol(), 25);
  EXPECT_EQ(source.grid.GetXMax(), 100);
  EXPECT_LT(source.grid.GetZMin(), source.grid.GetZMax());
  const double kept = source.grid.GetNode(3, 4);

  // Nearest neighbour within a range far below the node spacing blanks
  // every node: 5279, the previous grid stays.
  source.flag5 = 1;
  source.method = GRID_METHOD_NEAREST_NEIGHBOR;
  source.options.radius1 = source.options.radius2 = 1e-6;
  Fill(&data, {{0.5, 0.5, 1}, {50.5, 0.3, 2}, {0.2, 70.7, 3}, {33.3, 33.3, 4}});
  EXPECT_FALSE(DispatchGridMethod(&source, &data));
  ASSERT_FALSE(Texts().empty());
  EXPECT_NE(Texts().back().find("Entire grid was blanked"), std::string::npos);
  EXPECT_EQ(source.flag5, 1);
  EXPECT_EQ(source.grid.GetNode(3, 4), kept);

  // A regression of order 0 is one plane: 5280.
  source.method = GRID_METHOD_POLYNOMIAL_REGRESSION;
  source.options.xOrder = source.options.yOrder = source.options.totalOrder = 0;
  Fill(&data, Scatter(10));
  EXPECT_FALSE(DispatchGridMethod(&source, &data));
  EXPECT_NE(Texts().back().find("Grid has constant Z value"), std::string::npos);
  EXPECT_EQ(source.flag5, 1);
  EXPECT_EQ(source.grid.GetNode(3, 4), kept);

  // Code 12 is made by the gradient map, never here.
  source.method = GRID_METHOD_BORDER_COLOR;
  EXPECT_TRUE(lxtest::ThrowsException<CUserException>([&] { DispatchGridMethod(&source, &data); }));
}

TEST_F(GridDriverTest, UnchangedDataAreNotGriddedTwice)
{
  std::vector<Datum> pts = Scatter(30);
  int reads = 0;
  GridDataReader reader = [&](GridSource* s, grd::CData* d) {
    ++reads;
    Fill(d, pts);
    s->limits = {0, 0, 100, 100};
    return true;
  };
  source.method = GRID_METHOD_INVERSE_DISTANCE;
  bool stale = true;
  ASSERT_TRUE(GridData(&source, &data, reader, true, &stale));
  EXPECT_FALSE(stale);
  EXPECT_EQ(source.flag5, 0);
  // Mark the grid: a second gridding would overwrite the mark.
  source.grid.SetNode(0, 0, -12345.0);
  stale = true;
  ASSERT_TRUE(GridData(&source, &data, reader, true, &stale));
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(source.grid.GetNode(0, 0), -12345.0);
  // Not stale and options unchanged: nothing is even read.
  ASSERT_TRUE(GridData(&source, &data, reader, true, &stale));
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(source.grid.GetNode(0, 0), -12345.0);

  // One value changed inside the old range (extent and count alike).
  pts[7].z = (pts[7].z + pts[8].z) / 2;
  stale = true;
  ASSERT_TRUE(GridData(&source, &data, reader, true, &stale));
  EXPECT_NE(source.grid.GetNode(0, 0), -12345.0);

  // An option change (needsRegrid) regrids with regridWhenDirty.
  source.grid.SetNode(0, 0, -12345.0);
  source.flag5 = 1;
  ASSERT_TRUE(GridData(&source, &data, reader, true, &stale));
  EXPECT_NE(source.grid.GetNode(0, 0), -12345.0);
}

namespace {

std::vector<Datum> ReadTerrain()
{
  std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/terrain.dat");
  std::vector<Datum> pts;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream s(line);
    Datum d;
    if (s >> d.x >> d.y >> d.z)
      pts.push_back(d);
  }
  return pts;
}

}  // namespace

TEST_F(GridDriverTest, MinimumCurvatureOnTheSampleTerrain)
{
  const std::vector<Datum> pts = ReadTerrain();
  ASSERT_GT(pts.size(), 1000u);
  Fill(&data, pts);
  source.method = GRID_METHOD_MINIMUM_CURVATURE;
  source.limits = {static_cast<LONG>(std::floor(data.XMinimum())), static_cast<LONG>(std::floor(data.YMinimum())),
                   static_cast<LONG>(std::ceil(data.XMaximum())), static_cast<LONG>(std::ceil(data.YMaximum()))};
  ComputeDefaultGridParameters(&source, &data, false);
  source.rows = source.columns = 100;
  ASSERT_TRUE(Validate());
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  EXPECT_TRUE(LibraryErrors().empty());
  EXPECT_EQ(source.flag5, 0);
  const double node = source.grid.GetNode(50, 50);

  // The same at relaxation 1.6 converges too (the coarse-grid correction
  // keeps it stable).
  source.options.relaxation = 1.6;
  source.flag5 = 1;
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  EXPECT_TRUE(LibraryErrors().empty());
  EXPECT_NEAR(source.grid.GetNode(50, 50), node, 1e-2 * (data.ZRange()));
  const double node16 = source.grid.GetNode(50, 50);

  // A method that cannot converge in its iterations: the library says so
  // once and the map keeps its grid, needing a new gridding.
  source.options.maxIterations = 2;
  source.options.internalTension = source.options.boundaryTension = 0;
  source.flag5 = 1;
  bool ok = true;
  const bool threw = lxtest::ThrowsException<CUserException>([&] { ok = DispatchGridMethod(&source, &data); });
  EXPECT_TRUE(threw || !ok);
  ASSERT_EQ(LibraryErrors().size(), 1u);
  EXPECT_EQ(LibraryErrors()[0], 25026);
  EXPECT_EQ(source.flag5, 1);
  EXPECT_EQ(source.grid.GetNode(50, 50), node16);
}

TEST(GridZLimits, CountsAndSortsTheNonBlankNodes)
{
  // Small and large grids (the large ones take the linear sort): negative,
  // positive, zero and tiny values, and blanked nodes left out.
  for (int side : {7, 300}) {
    grd::CGrid grid(side, side + 3);
    std::vector<double> expected;
    unsigned s = 99;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side + 3; ++c) {
        s = s * 1103515245u + 12345u;
        const int pick = static_cast<int>((s >> 16) % 7);
        double v = ((s >> 8) % 100000) / 37.0 - 1300.0;
        if (pick == 0)
          v = 0.0;
        else if (pick == 1)
          v = -1e-300 * ((s >> 4) % 5 + 1);
        else if (pick == 2)
          v = 1e30 / ((s >> 4) % 5 + 1);
        if (pick == 3) {
          grid.BlankNode(r, c);
          continue;
        }
        grid.SetNode(r, c, v);
        expected.push_back(v);
      }
    std::sort(expected.begin(), expected.end());
    std::vector<double> values;
    EXPECT_EQ(ComputeGridZLimits(grid, &values), static_cast<int>(expected.size()));
    EXPECT_EQ(values, expected);
    EXPECT_EQ(ComputeGridZLimits(grid, nullptr), static_cast<int>(expected.size()));
  }
  grd::CGrid blank(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      blank.BlankNode(r, c);
  std::vector<double> none{1.0};
  EXPECT_EQ(ComputeGridZLimits(blank, &none), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(GridDriverTest, RequestedGridAndTriangleFilesAreWritten)
{
  Fill(&data, Scatter(40));
  struct Case {
    int format;
    const char* magic;
  };
  for (const Case& c : {Case{1, "DSBB"}, Case{2, "DSAA"}, Case{6, "DSRB"}}) {
    const std::string path = (dir / ("grid" + std::to_string(c.format) + ".grd")).string();
    source.method = GRID_METHOD_INVERSE_DISTANCE;
    source.flag2 = 1;
    source.fileFormat = c.format;
    source.name1 = path.c_str();
    ASSERT_TRUE(DispatchGridMethod(&source, &data)) << c.format;
    EXPECT_EQ(source.flag2, 0);  // the request is done
    EXPECT_EQ(lxtest::ReadFile(path).substr(0, 4), c.magic) << c.format;
  }
  // XYZ text: one line per node.
  const std::string xyz = (dir / "grid.dat").string();
  source.flag2 = 1;
  source.fileFormat = 3;
  source.name1 = xyz.c_str();
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  const std::string text = lxtest::ReadFile(xyz);
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 20 * 25);

  // Triangles of the triangulation method: the vertices and triangles.
  const std::string tri = (dir / "triangles.bna").string();
  source.method = GRID_METHOD_TRIANGULATION;
  source.flag3 = 1;
  source.name2 = tri.c_str();
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  EXPECT_EQ(source.flag3, 0);
  // Boundary polygons: a header and four vertices (closed) per triangle.
  std::istringstream in(lxtest::ReadFile(tri));
  std::string line;
  int headers = 0, vertices = 0;
  while (std::getline(in, line)) {
    if (line.rfind("\"Triangle ", 0) == 0) {
      ++headers;
      EXPECT_NE(line.find("\",\"\",4\r"), std::string::npos) << line;
    } else {
      ++vertices;
    }
  }
  EXPECT_GT(headers, 40);
  EXPECT_EQ(vertices, 4 * headers);
  // The same triangles in another of the export formats: MIF regions of
  // one ring of four points each.
  const std::string mif = (dir / "triangles.mif").string();
  source.flag3 = 1;
  source.name2 = mif.c_str();
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  const std::string mifText = lxtest::ReadFile(mif);
  size_t regions = 0;
  for (size_t at = mifText.find("Region 1"); at != std::string::npos; at = mifText.find("Region 1", at + 1)) ++regions;
  EXPECT_EQ(regions, static_cast<size_t>(headers));
  // A name no export format has is refused with its message.
  ui.dialogs.clear();
  source.flag3 = 1;
  source.name2 = (dir / "triangles.txt").string().c_str();
  EXPECT_TRUE(DispatchGridMethod(&source, &data));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find("Unknown export file extension"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "triangles.txt"));

  // A triangles file that cannot be written is said; the grid stays good.
  ui.dialogs.clear();
  source.flag3 = 1;
  source.name2 = (dir / "no such folder" / "t.bna").string().c_str();
  EXPECT_TRUE(DispatchGridMethod(&source, &data));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find("Unable to write"), std::string::npos);
  // A grid file that cannot be written: the library says why.
  LibraryErrors().clear();
  source.method = GRID_METHOD_INVERSE_DISTANCE;
  source.flag2 = 1;
  source.fileFormat = 6;
  source.name1 = (dir / "no such folder" / "g.grd").string().c_str();
  EXPECT_TRUE(DispatchGridMethod(&source, &data));
  EXPECT_FALSE(LibraryErrors().empty());
}

namespace {
struct Unforeseen {};
// Throws from the first gauge the library starts.
std::intptr_t ThrowingCallback(unsigned code, std::intptr_t handle, const void* data)
{
  if (code == grd::GRD_CB_PROGRESS_START)
    throw Unforeseen{};
  return CountingCallback(code, handle, data);
}
}  // namespace

// What the methods throw ends the command: the library's error id (it has
// said why: data kriging refuses because they were never filtered) and
// anything else after the internal error, which is passed on; the stored
// grid stays.
TEST_F(GridDriverTest, WhatAMethodThrowsAbandonsTheCommandAndKeepsTheGrid)
{
  Fill(&data, Scatter(40));
  source.method = GRID_METHOD_KRIGING;
  ComputeDefaultGridParameters(&source, &data, false);
  // Kriging wants the duplicates filtered: its refusal is its own message,
  // through its callback, and the command ends without a second one.
  EXPECT_TRUE(lxtest::ThrowsException<CUserException>([&] { DispatchGridMethod(&source, &data); }));
  EXPECT_EQ(LibraryErrors().size(), 1u);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_FALSE(source.grid.HasNodes());

  ASSERT_TRUE(ApplyDuplicateFilter(&data, 2, 1e-9, 1e-9, nullptr, false));
  ASSERT_TRUE(DispatchGridMethod(&source, &data));
  ASSERT_TRUE(source.grid.HasNodes());
  const double kept = source.grid.GetNode(3, 4);

  source.flag5 = 1;
  grd::SetGrdCallback(ThrowingCallback);
  bool passedOn = false;
  try {
    DispatchGridMethod(&source, &data);
  } catch (const Unforeseen&) {
    passedOn = true;
  }
  grd::SetGrdCallback(CountingCallback);
  EXPECT_TRUE(passedOn);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts().front().rfind("Internal Error", 0), 0u) << Texts().front();
  EXPECT_EQ(source.flag5, 1);
  EXPECT_EQ(source.grid.GetNode(3, 4), kept);
}
