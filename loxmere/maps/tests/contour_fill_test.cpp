// Filled contours: bands of linked rings that partition the grid (every
// sample point in exactly one band under even-odd filling, every interior
// node in the band of its value), the outer band, and the closing of
// border lines along one side with and without the four corners.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "maps/ContourFill.h"
#include "maps/ContourTrace.h"
#include "meshcraft/Grid.h"

namespace {

grd::CGrid MakeGrid(int nCol, int nRow, const std::function<double(int, int)>& z)
{
  grd::CGrid grid(nRow, nCol);
  grid.SetXMin(0);
  grid.SetXMax(nCol - 1);
  grid.SetYMin(0);
  grid.SetYMax(nRow - 1);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c)
      grid.SetNode(r, c, z(c, r));
  grid.UpdateZLimits();
  return grid;
}

struct Filled {
  std::shared_ptr<ContourLineSet> lines;
  std::unique_ptr<ContourFillSet> fill;
};

Filled Fill(const grd::CGrid& grid, const std::vector<double>& levels)
{
  ContourTraceSettings settings;
  settings.fill = true;
  settings.outlineBlanks = true;
  ContourTracer tracer(grid, levels, settings);
  Filled f;
  f.lines = std::make_shared<ContourLineSet>();
  tracer.TraceContourLevels(f.lines.get());
  const double first = grid.GetNode(0, 0);
  f.fill = std::make_unique<ContourFillSet>(f.lines, levels, grid.GetZMin(), grid.GetZMax(), first,
                                            grid.IsBlanked(first));
  return f;
}

// Even-odd: inside when a ray to the right crosses the rings an odd number
// of times.
bool Inside(const std::vector<GPOINT>& pts, const std::vector<int>& counts, GPOINT p)
{
  bool in = false;
  size_t at = 0;
  for (int n : counts) {
    for (int i = 0; i + 1 < n; ++i) {
      const GPOINT& a = pts[at + static_cast<size_t>(i)];
      const GPOINT& b = pts[at + static_cast<size_t>(i) + 1];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
        in = !in;
    }
    at += static_cast<size_t>(n);
  }
  return in;
}

// Every sample point is in exactly one band; every interior node not
// blanked lies in the band whose level range holds its value.
void ExpectPartition(const grd::CGrid& grid, const std::vector<double>& levels, const ContourFillSet& fill)
{
  const int nCol = grid.GetNCol(), nRow = grid.GetNRow();
  std::vector<std::vector<GPOINT>> pts(fill.Bands().size());
  std::vector<std::vector<int>> counts(fill.Bands().size());
  for (size_t b = 0; b < fill.Bands().size(); ++b)
    fill.BandPolygon(static_cast<int>(b), &pts[b], &counts[b]);
  auto bandsAt = [&](GPOINT p, int* which) {
    int n = 0;
    for (size_t b = 0; b < pts.size(); ++b)
      if (Inside(pts[b], counts[b], p)) {
        ++n;
        *which = static_cast<int>(b);
      }
    return n;
  };
  for (int i = 0; i < 97; ++i)
    for (int j = 0; j < 89; ++j) {
      const GPOINT p{(i + 0.37) / 97.0, (j + 0.61) / 89.0};
      int which = -1;
      EXPECT_EQ(bandsAt(p, &which), 1) << p.x << " " << p.y;
    }
  for (int r = 1; r < nRow - 1; ++r)
    for (int c = 1; c < nCol - 1; ++c) {
      const double z = grid.GetNode(r, c);
      int which = -1;
      ASSERT_EQ(bandsAt({c / (nCol - 1.0), r / (nRow - 1.0)}, &which), 1) << c << " " << r;
      const int level = fill.Bands()[static_cast<size_t>(which)].level;
      if (grid.IsBlanked(z)) {
        EXPECT_EQ(level, CONTOUR_BLANK_LEVEL) << c << " " << r;
        continue;
      }
      // The outline of a blanked region runs through its neighbours' nodes.
      bool nextToBlank = false;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          nextToBlank |= grid.IsBlanked(r + dr, c + dc);
      if (nextToBlank)
        continue;
      ASSERT_NE(level, CONTOUR_BLANK_LEVEL) << c << " " << r;
      if (level >= 0) {
        EXPECT_GE(z, levels[static_cast<size_t>(level)]) << c << " " << r;
      }
      // Below the next level that has a band.
      for (size_t b = 0; b < fill.Bands().size(); ++b) {
        const int l = fill.Bands()[b].level;
        if (l > level) {
          EXPECT_LT(z, levels[static_cast<size_t>(l)]) << c << " " << r;
        }
      }
    }
}

}  // namespace

TEST(ContourFill, PeakBandIsInsideItsRingAndTheRestIsTheOuterBand)
{
  const grd::CGrid grid = MakeGrid(9, 9, [](int c, int r) { return std::exp(-((c - 4) * (c - 4) + (r - 4) * (r - 4)) / 4.0); });
  const std::vector<double> levels{0.5};
  Filled f = Fill(grid, levels);
  const ContourFillSet& fill = *f.fill;
  EXPECT_EQ(fill.OuterBand(), CONTOUR_BAND_BELOW);
  ASSERT_EQ(fill.Bands().size(), 2u);
  EXPECT_EQ(fill.Bands()[0].level, CONTOUR_BAND_BELOW);
  EXPECT_EQ(fill.Bands()[0].ringCount, 0);
  EXPECT_EQ(fill.Bands()[1].level, 0);
  EXPECT_EQ(fill.Bands()[1].ringCount, 1);
  std::vector<GPOINT> pts;
  std::vector<int> counts;
  EXPECT_EQ(fill.BandPolygon(0, &pts, &counts), 2);  // the grid rectangle with the ring as its hole
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(fill.BandPolygon(1, &pts, &counts), 1);
  EXPECT_TRUE(Inside(pts, counts, {0.5, 0.5}));
  EXPECT_FALSE(Inside(pts, counts, {0.1, 0.1}));
  ExpectPartition(grid, levels, fill);
}

TEST(ContourFill, BandsPartitionAWavySurfaceWithAHole)
{
  grd::CGrid grid = MakeGrid(41, 31, [](int c, int r) { return std::sin(c * 0.31) * std::cos(r * 0.27 + 0.4); });
  for (int r = 12; r <= 15; ++r)
    for (int c = 20; c <= 24; ++c)
      grid.BlankNode(r, c);
  grid.UpdateZLimits();
  const std::vector<double> levels{-0.75, -0.5, -0.25, 0.0, 0.25, 0.5, 0.75};
  Filled f = Fill(grid, levels);
  bool blankBand = false;
  for (const ContourFillSet::Band& b : f.fill->Bands())
    blankBand |= b.level == CONTOUR_BLANK_LEVEL;
  EXPECT_TRUE(blankBand);
  ExpectPartition(grid, levels, *f.fill);
  EXPECT_GT(f.fill->MaxVertices(), 0);
  EXPECT_GT(f.fill->MaxRings(), 0);

  // Without the hole, and with a depression inside (a band whose rings are
  // all interior).
  const grd::CGrid bowl = MakeGrid(25, 25, [](int c, int r) { return std::hypot(c - 12.3, r - 11.8); });
  const std::vector<double> rings{2, 4, 6, 8, 10};
  Filled g = Fill(bowl, rings);
  ExpectPartition(bowl, rings, *g.fill);
}

TEST(ContourFill, BorderLinesCloseAlongTheirSide)
{
  // A bump and a dip on the last row: each level's line enters and leaves
  // through that side.
  struct Case {
    double sign;
    int corners;  // corner points of the closing piece, 0 for none
  };
  for (const Case& c : {Case{1, 0}, Case{-1, 4}}) {
    const grd::CGrid grid = MakeGrid(11, 8, [&](int col, int row) {
      return c.sign * std::exp(-((col - 5) * (col - 5) + (row - 7) * (row - 7)) / 6.0);
    });
    const std::vector<double> levels{c.sign * 0.5};
    Filled f = Fill(grid, levels);
    ASSERT_EQ(f.lines->size(), 1u);
    EXPECT_EQ((*f.lines)[0].startCode >> 16, 0);
    const ContourFillSet& fill = *f.fill;
    ASSERT_EQ(fill.Bands().size(), 2u);
    const ContourFillSet::Band& band = fill.Bands()[1];
    ASSERT_EQ(band.ringCount, 1);
    const ContourFillSet::Ring& ring = fill.Rings()[static_cast<size_t>(band.firstRing)];
    int corners = 0;
    for (int i = 0; i < ring.pieceCount; ++i) {
      const ContourFillSet::Piece& p = fill.Pieces()[static_cast<size_t>(ring.firstPiece + i)];
      if (p.line < 0)
        corners += p.count;
    }
    EXPECT_EQ(corners, c.corners) << c.sign;
    ExpectPartition(grid, levels, fill);
  }
}

TEST(ContourFill, WithoutLinesOneLevelCoversTheGrid)
{
  EXPECT_EQ(ContourLevelWithoutLines({-5, -1, 3}, 0, 1), 1);
  EXPECT_EQ(ContourLevelWithoutLines({2, 3}, 0, 1), -1);
  EXPECT_EQ(ContourLevelWithoutLines({}, 0, 1), -1);
  // A level below every node gives no line at all.
  const grd::CGrid grid = MakeGrid(5, 5, [](int c, int r) { return 1.0 + c + r; });
  Filled f = Fill(grid, {0.5});
  EXPECT_TRUE(f.lines->empty());
  EXPECT_TRUE(f.fill->Bands().empty());
}
