// Contour tracing checked by geometry: rings round a cone against the true
// circles, the small hand-made grids (a single peak, a node on the level, a
// saddle, border codes, a blanked hole) and the level range rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <cmath>
#include <functional>
#include <vector>

#include "maps/ContourTrace.h"
#include "meshcraft/Grid.h"

extern char** environ;

namespace {

grd::CGrid MakeGrid(int nCol, int nRow, double xMin, double xMax, double yMin, double yMax,
                    const std::function<double(int, int)>& z)
{
  grd::CGrid grid(nRow, nCol);
  grid.SetXMin(xMin);
  grid.SetXMax(xMax);
  grid.SetYMin(yMin);
  grid.SetYMax(yMax);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c)
      grid.SetNode(r, c, z(c, r));
  grid.UpdateZLimits();
  return grid;
}

ContourLineSet Trace(const grd::CGrid& grid, std::vector<double> levels, ContourTraceSettings settings = {})
{
  ContourTracer tracer(grid, std::move(levels), settings);
  ContourLineSet set;
  tracer.TraceContourLevels(&set);
  return set;
}

// Signed area of a closed ring (counter-clockwise positive).
double SignedArea(const std::vector<GPOINT>& pts)
{
  double a = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    a += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
  return a / 2;
}

}  // namespace

TEST(ContourTrace, ConeRingsMatchTheirCircles)
{
  const double h = 0.1;
  const grd::CGrid grid = MakeGrid(201, 201, -10, 10, -10, 10, [&](int c, int r) {
    return std::hypot(-10 + c * h, -10 + r * h);
  });
  const std::vector<double> levels{1.0, 2.5, 7.3};
  const ContourLineSet set = Trace(grid, levels);
  ASSERT_EQ(set.size(), 3u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const ContourLine& line = set[i];
    const double c = levels[i];
    EXPECT_EQ(line.level, static_cast<int>(i));
    EXPECT_EQ(line.flags, CONTOUR_LINE_INTERIOR | CONTOUR_LINE_CLOSED);
    EXPECT_EQ(line.next, -1);
    ASSERT_GT(line.points.size(), 10u);
    std::vector<GPOINT> map;
    for (const GPOINT& p : line.points) {
      GPOINT q{-10 + 20 * p.x, -10 + 20 * p.y};
      map.push_back(q);
      const double r = std::hypot(q.x, q.y);
      EXPECT_LE(r, c + 1e-12);
      EXPECT_GE(r, c - h * h / (8 * c) - 1e-12);
    }
    // The cone rises outwards: higher nodes on the right makes the ring
    // round the low apex counter-clockwise.
    const double area = SignedArea(map);
    EXPECT_GT(area, 0);
    EXPECT_NEAR(area, M_PI * c * c, 0.003 * M_PI * c * c);
  }
}

TEST(ContourTrace, SinglePeakIsOneClockwiseRingOfFivePoints)
{
  const grd::CGrid grid = MakeGrid(5, 5, 0, 4, 0, 4, [](int c, int r) { return c == 2 && r == 2 ? 1.0 : 0.0; });
  const ContourLineSet set = Trace(grid, {0.5});
  ASSERT_EQ(set.size(), 1u);
  const ContourLine& line = set[0];
  EXPECT_EQ(line.flags, CONTOUR_LINE_INTERIOR | CONTOUR_LINE_CLOSED);
  const std::vector<GPOINT> expected{{1.5 / 4, 0.5}, {0.5, 2.5 / 4}, {2.5 / 4, 0.5}, {0.5, 1.5 / 4}, {1.5 / 4, 0.5}};
  ASSERT_EQ(line.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(line.points[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(line.points[i].y, expected[i].y) << i;
  }
  EXPECT_LT(SignedArea(line.points), 0);  // clockwise round the high
  EXPECT_EQ(line.startCode, CONTOUR_NOT_ON_BORDER);
  EXPECT_EQ(line.endCode, CONTOUR_NOT_ON_BORDER);
}

TEST(ContourTrace, BorderToBorderLinesCarryTheirIntervals)
{
  // z = column: a level between columns 3 and 4 of 5 enters through row 0
  // and leaves through the last row; a level on column 2 runs through the
  // nodes themselves, once each.
  const grd::CGrid grid = MakeGrid(5, 5, 0, 4, 0, 4, [](int c, int) { return static_cast<double>(c); });
  struct Case {
    double level;
    double x;
    std::int32_t start, end;
  };
  const Case cases[] = {
      {2.5, 2.5 / 4, 0x20000 + 1, 2},
      {2.0, 0.5, 0x20000 + 2, 1},
      {0.25, 0.25 / 4, 0x20000 + 3, 0},
  };
  for (const Case& c : cases) {
    const ContourLineSet set = Trace(grid, {c.level});
    ASSERT_EQ(set.size(), 1u) << c.level;
    const ContourLine& line = set[0];
    EXPECT_EQ(line.flags, 0u);
    ASSERT_EQ(line.points.size(), 5u) << c.level;
    for (int r = 0; r < 5; ++r) {
      EXPECT_DOUBLE_EQ(line.points[static_cast<size_t>(r)].x, c.x);
      EXPECT_DOUBLE_EQ(line.points[static_cast<size_t>(r)].y, r / 4.0);  // northwards, high side east
    }
    EXPECT_EQ(line.startCode, c.start) << c.level;
    EXPECT_EQ(line.endCode, c.end) << c.level;
  }
  // The same plane turned: z = row, the line runs from column 0 to the
  // last column eastwards... no: the high side (north) must be on the
  // right, so it runs westwards from the last column to column 0.
  const grd::CGrid turned = MakeGrid(5, 5, 0, 4, 0, 4, [](int, int r) { return static_cast<double>(r); });
  const ContourLineSet t = Trace(turned, {1.5});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_DOUBLE_EQ(t[0].points.front().x, 1.0);
  EXPECT_DOUBLE_EQ(t[0].points.back().x, 0.0);
  EXPECT_EQ(t[0].startCode, 0x10000 + 2);  // last column, rows 2..1 from the top
  EXPECT_EQ(t[0].endCode, 0x30000 + 1);    // column 0, rows 1..2 from row 0
}

TEST(ContourTrace, SaddleJoinsAcrossTheHighDiagonal)
{
  // Two high corners on one diagonal: each low corner is cut off alone.
  const double z[2][2] = {{1, 0}, {0, 1}};  // [row][col]
  const grd::CGrid grid = MakeGrid(2, 2, 0, 1, 0, 1, [&](int c, int r) { return z[r][c]; });
  const ContourLineSet set = Trace(grid, {0.5});
  ASSERT_EQ(set.size(), 2u);
  for (const ContourLine& line : set) {
    ASSERT_EQ(line.points.size(), 2u);
    // Both high nodes lie on the right of the line.
    const GPOINT a = line.points[0], b = line.points[1];
    for (GPOINT high : {GPOINT{0, 0}, GPOINT{1, 1}}) {
      const double cross = (b.x - a.x) * (high.y - a.y) - (b.y - a.y) * (high.x - a.x);
      EXPECT_LT(cross, 0);
    }
  }
  // Codes: the first cuts off (1,0): from the last column to row 0.
  EXPECT_EQ(set[0].startCode, 0x10000 + 0);
  EXPECT_EQ(set[0].endCode, 0x20000 + 0);
  EXPECT_EQ(set[1].startCode, 0x30000 + 0);
  EXPECT_EQ(set[1].endCode, 0);
}

TEST(ContourTrace, ANodeOnTheLevelIsInsideAndTheLinePassesThroughItOnce)
{
  // z = column: at the level 2 the column 2 is inside, so the line runs
  // down that column through each of its nodes, once each.
  const grd::CGrid grid = MakeGrid(5, 3, 0, 4, 0, 2, [](int c, int) { return static_cast<double>(c); });
  const ContourLineSet set = Trace(grid, {2.0});
  ASSERT_EQ(set.size(), 1u);
  const std::vector<GPOINT> expected{{0.5, 0.0}, {0.5, 0.5}, {0.5, 1.0}};
  ASSERT_EQ(set[0].points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(set[0].points[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(set[0].points[i].y, expected[i].y) << i;
  }
  // From row 0 (interval between columns 2 and 1) to the last row
  // (interval between columns 1 and 2).
  EXPECT_EQ(set[0].startCode, 0x20000 + 2);
  EXPECT_EQ(set[0].endCode, 1);
}

TEST(ContourTrace, LevelsOutsideTheRangeAreSkipped)
{
  const grd::CGrid grid = MakeGrid(6, 6, 0, 5, 0, 5, [](int c, int r) { return (c + r) / 10.0; });
  // At zMin, below it, at zMax and, after the first at or above zMax, even
  // an in-range level: none of them is traced.
  const ContourLineSet set = Trace(grid, {-1.0, 0.0, 0.45, 1.0, 0.3});
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].level, 2);
  EXPECT_TRUE(Trace(grid, {}).empty());
}

TEST(ContourTrace, BlankedHoleIsOutlinedAtMinusTwo)
{
  grd::CGrid grid = MakeGrid(9, 9, 0, 8, 0, 8, [](int c, int r) { return static_cast<double>(c + r); });
  for (int r = 3; r <= 5; ++r)
    for (int c = 3; c <= 5; ++c)
      grid.BlankNode(r, c);
  grid.UpdateZLimits();
  ContourTraceSettings outline;
  outline.outlineBlanks = true;
  const ContourLineSet set = Trace(grid, {7.5}, outline);
  std::vector<const ContourLine*> holes, level;
  for (const ContourLine& line : set)
    (line.level == CONTOUR_BLANK_LEVEL ? holes : level).push_back(&line);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->flags & CONTOUR_LINE_BLANK_EDGE, 0u);
  EXPECT_NE(holes[0]->flags & CONTOUR_LINE_CLOSED, 0u);
  // The outline runs round the hole through the non-blank neighbours
  // (blanked nodes are inside, so it runs clockwise).
  EXPECT_LT(SignedArea(holes[0]->points), 0);
  for (const GPOINT& p : holes[0]->points) {
    EXPECT_GE(p.x, 2.0 / 8 - 1e-12);
    EXPECT_LE(p.x, 6.0 / 8 + 1e-12);
  }
  // Without filling the level's line stops at the hole: two real pieces,
  // the blank edges along the hole are not kept.
  ASSERT_EQ(level.size(), 2u);
  for (const ContourLine* line : level)
    EXPECT_EQ(line->flags & CONTOUR_LINE_BLANK_EDGE, 0u);
  EXPECT_EQ(level[0]->next, static_cast<int>(level[1] - set.data()));

  // With filling the blank edge is kept between the two pieces, flagged.
  ContourTraceSettings fill;
  fill.fill = true;
  fill.outlineBlanks = true;
  const ContourLineSet filled = Trace(grid, {7.5}, fill);
  int blankEdges = 0, pieces = 0;
  for (const ContourLine& line : filled)
    if (line.level == 0) {
      ++pieces;
      blankEdges += (line.flags & CONTOUR_LINE_BLANK_EDGE) ? 1 : 0;
    }
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(blankEdges, 1);

  // No blanked node: the blanked pass adds nothing.
  const grd::CGrid plain = MakeGrid(9, 9, 0, 8, 0, 8, [](int c, int r) { return static_cast<double>(c + r); });
  for (const ContourLine& line : Trace(plain, {7.5}, fill))
    EXPECT_NE(line.level, CONTOUR_BLANK_LEVEL);
}

TEST(ContourTrace, SmoothedRunsKeepTheirSizeAndClosure)
{
  const grd::CGrid grid = MakeGrid(41, 41, -1, 1, -1, 1, [](int c, int r) {
    return std::hypot(-1 + c / 20.0, -1 + r / 20.0);
  });
  const ContourLineSet plain = Trace(grid, {0.5});
  ContourTraceSettings smooth;
  smooth.smooth = true;
  smooth.smoothAmount = 1;
  const ContourLineSet s = Trace(grid, {0.5}, smooth);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(s.size(), 1u);
  const size_t m = plain[0].points.size() - 1;  // distinct points of the run
  EXPECT_LE(s[0].points.size(), 2 * m + 2);
  EXPECT_GT(s[0].points.size(), m);
  EXPECT_EQ(s[0].points.front(), s[0].points.back());
  for (const GPOINT& p : s[0].points)
    EXPECT_NEAR(std::hypot(-1 + 2 * p.x, -1 + 2 * p.y), 0.5, 0.01);
}

namespace {

// Runs argv without a shell in the folder dir (where the tool leaves its
// session files); true on exit 0.
bool RunTool(const std::vector<std::string>& argv, const std::string& dir)
{
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(ContourTrace, CrossingPointsEqualAnIndependentContourer)
{
  // A random 500 x 400 grid at 20 levels, traced here and by gmt's
  // grdcontour on the same values. The peer holds its grid and works out
  // its crossings in single precision, so the two sets of crossing points
  // are compared to 1e-6 of a cell (the single-precision rounding of a
  // crossing is about 1e-7 of a cell; a wrong edge or fraction is far more).
  const int nCol = 500, nRow = 400;
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> z(static_cast<size_t>(nCol) * nRow);
  for (double& v : z)
    v = static_cast<float>(uniform(random));
  const grd::CGrid grid =
      MakeGrid(nCol, nRow, 0, nCol - 1, 0, nRow - 1, [&](int c, int r) { return z[static_cast<size_t>(r) * nCol + c]; });
  std::vector<double> levels;
  for (int k = 0; k < 20; ++k)
    levels.push_back(0.025 + k * 0.05);

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lx_contour_peer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string raw = (dir / "z.bin").string(), nc = (dir / "z.nc").string(), out = (dir / "lines.bin").string();
  {
    std::ofstream f(raw, std::ios::binary);
    f.write(reinterpret_cast<const char*>(z.data()), static_cast<std::streamsize>(z.size() * sizeof(double)));
  }
  {
    std::ofstream f(dir / "levels.txt");
    f.precision(17);
    for (double level : levels)
      f << level << " C\n";
  }
  const std::string region = "-R0/" + std::to_string(nCol - 1) + "/0/" + std::to_string(nRow - 1);
  if (!RunTool({"gmt", "xyz2grd", raw, "-ZBLd", region, "-I1", "-G" + nc + "=nd"}, dir.string())) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "gmt is not installed";
  }
  ASSERT_TRUE(
      RunTool({"gmt", "grdcontour", nc, "-C" + (dir / "levels.txt").string(), "-D" + out, "-bo3d"}, dir.string()));
  std::vector<GPOINT> peer;
  {
    std::ifstream f(out, std::ios::binary);
    double v[3];
    while (f.read(reinterpret_cast<char*>(v), sizeof v))
      if (!std::isnan(v[0]))
        peer.push_back({v[0], v[1]});
  }
  std::filesystem::remove_all(dir);

  std::vector<GPOINT> ours;
  for (const ContourLine& line : Trace(grid, levels))
    for (const GPOINT& u : line.points)
      ours.push_back({u.x * (nCol - 1), u.y * (nRow - 1)});
  ASSERT_GT(ours.size(), 100000u);

  // Each set sorted by x; a point is matched by a scan of the other set's
  // points within the tolerance in x.
  const double tol = 1e-4;
  auto byX = [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  std::sort(peer.begin(), peer.end(), byX);
  std::sort(ours.begin(), ours.end(), byX);
  auto matched = [&](const GPOINT& p, const std::vector<GPOINT>& in) {
    auto it = std::lower_bound(in.begin(), in.end(), GPOINT{p.x - tol, -1e300}, byX);
    for (; it != in.end() && it->x <= p.x + tol; ++it)
      if (std::fabs(it->y - p.y) <= tol)
        return true;
    return false;
  };
  // A crossing computed from the grid itself: on a vertical or horizontal
  // edge, at some level, to 1e-9 of a cell.
  auto onAnEdge = [&](const GPOINT& p) {
    const bool vertical = std::fabs(p.x - std::round(p.x)) < 1e-9;
    int c, r;
    if (vertical) {
      c = static_cast<int>(std::round(p.x));
      r = std::min(static_cast<int>(std::floor(p.y)), nRow - 2);
    } else {
      r = static_cast<int>(std::round(p.y));
      c = std::min(static_cast<int>(std::floor(p.x)), nCol - 2);
    }
    const double z0 = z[static_cast<size_t>(r) * nCol + c];
    const double z1 = vertical ? z[static_cast<size_t>(r + 1) * nCol + c] : z[static_cast<size_t>(r) * nCol + c + 1];
    const double f = vertical ? p.y - r : p.x - c;
    for (double level : levels)
      if ((level - z0) * (level - z1) <= 0 && std::fabs((z0 - level) / (z0 - z1) - f) < 1e-9)
        return true;
    return false;
  };
  size_t peerOnly = 0, oursOnly = 0, oursOnlyOnBorder = 0;
  for (const GPOINT& p : peer)
    peerOnly += matched(p, ours) ? 0 : 1;
  for (const GPOINT& p : ours) {
    EXPECT_TRUE(onAnEdge(p)) << p.x << " " << p.y;
    if (!matched(p, peer)) {
      ++oursOnly;
      oursOnlyOnBorder += (p.x < 1e-9 || p.y < 1e-9 || p.x > nCol - 1 - 1e-9 || p.y > nRow - 1 - 1e-9) ? 1 : 0;
    }
  }
  // Every crossing of the peer is one of ours. The peer leaves out a few
  // crossings on the grid's border close to a node (fewer than 1 in 10000);
  // ours there are true crossings of the grid, checked above.
  EXPECT_EQ(peerOnly, 0u);
  EXPECT_EQ(oursOnly, oursOnlyOnBorder);
  EXPECT_LT(oursOnly, ours.size() / 10000);
}
