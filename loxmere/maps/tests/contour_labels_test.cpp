// Label placement along contour lines (chord length, spacing along the
// line and across the closing point, edges, bends) and hachures (spacing,
// length and side; which lines get them).
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "maps/ContourLabels.h"
#include "thematic/GridMapRecords.h"

namespace {

std::vector<GPOINT> Circle(double cx, double cy, double r, int n)
{
  std::vector<GPOINT> p;
  for (int i = 0; i <= n; ++i) {
    const double a = -2 * M_PI * (i % n) / n;  // clockwise
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

// Arc position of a point known to lie on segment seg.
double ArcAt(const std::vector<GPOINT>& pts, int seg, GPOINT p)
{
  double s = 0;
  for (int i = 0; i < seg; ++i)
    s += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
  return s + std::hypot(p.x - pts[seg].x, p.y - pts[seg].y);
}

double Length(const std::vector<GPOINT>& pts)
{
  return ArcAt(pts, static_cast<int>(pts.size()) - 2, pts.back());
}

}  // namespace

TEST(ContourLabels, ChordsAreSpacedAlongOpenAndClosedLines)
{
  struct Case {
    bool closed;
    double chord, distance;
  };
  for (const Case& c : {Case{true, 0.05, 0.3}, Case{true, 0.02, 0.1}, Case{false, 0.05, 0.2}}) {
    std::vector<GPOINT> pts = Circle(0.5, 0.5, 0.3, 400);
    if (!c.closed)
      pts.resize(300);
    std::vector<ContourLabel> labels;
    PlaceContourLabels(&labels, 7, pts.data(), static_cast<int>(pts.size()), c.chord, 0.05, c.distance, c.closed,
                       1.0, 1.015);
    ASSERT_GE(labels.size(), 2u) << c.chord;
    const double total = Length(pts);
    for (size_t k = 0; k < labels.size(); ++k) {
      const ContourLabel& l = labels[k];
      EXPECT_EQ(l.line, 7);
      EXPECT_NEAR(std::hypot(l.end.x - l.start.x, l.end.y - l.start.y), c.chord, 1e-12);
      const double s = ArcAt(pts, l.startSegment, l.start);
      double e = ArcAt(pts, l.endSegment, l.end);
      if (l.endSegment < l.startSegment)
        e += total;  // wraps round the closing point
      EXPECT_GT(e, s);
      if (k + 1 < labels.size()) {
        const double next = ArcAt(pts, labels[k + 1].startSegment, labels[k + 1].start);
        EXPECT_GE(next - e, c.distance - 1e-12) << k;
      } else if (c.closed) {
        const double first = ArcAt(pts, labels[0].startSegment, labels[0].start);
        EXPECT_GE(first + total - e, c.distance - 1e-12);  // across the closing point
      }
    }
  }
}

TEST(ContourLabels, ShortLinesEdgesAndBendsGetNoLabel)
{
  std::vector<ContourLabel> labels;
  // Shorter than one chord.
  const GPOINT shortLine[2] = {{0.4, 0.5}, {0.43, 0.5}};
  PlaceContourLabels(&labels, 0, shortLine, 2, 0.05, 0.01, 0.1, false, 1.0, 1.015);
  EXPECT_TRUE(labels.empty());
  // Along the bottom edge, within the edge distance.
  const GPOINT edge[3] = {{0.1, 0.01}, {0.5, 0.02}, {0.9, 0.01}};
  PlaceContourLabels(&labels, 0, edge, 3, 0.05, 0.05, 0.1, false, 1.0, 1.015);
  EXPECT_TRUE(labels.empty());
  // The edge distance in x is scaled by the aspect.
  const GPOINT nearLeft[2] = {{0.02, 0.2}, {0.02, 0.8}};
  PlaceContourLabels(&labels, 0, nearLeft, 2, 0.05, 0.05, 0.1, false, 4.0, 1.015);
  EXPECT_FALSE(labels.empty());  // 0.02 x 4 is beyond the distance
  labels.clear();
  PlaceContourLabels(&labels, 0, nearLeft, 2, 0.05, 0.05, 0.1, false, 1.0, 1.015);
  EXPECT_TRUE(labels.empty());
  // A tight zigzag: every chord spans a bend whose arc is far above 1.015
  // times the chord.
  std::vector<GPOINT> zig;
  for (int i = 0; i < 40; ++i)
    zig.push_back({0.2 + i * 0.015, (i % 2) ? 0.52 : 0.48});
  PlaceContourLabels(&labels, 0, zig.data(), static_cast<int>(zig.size()), 0.06, 0.01, 0.05, false, 1.0, 1.015);
  EXPECT_TRUE(labels.empty());
  // The same chord on a straight run is placed.
  const GPOINT straight[2] = {{0.2, 0.5}, {0.8, 0.5}};
  PlaceContourLabels(&labels, 0, straight, 2, 0.06, 0.01, 0.05, false, 1.0, 1.015);
  EXPECT_FALSE(labels.empty());
}

TEST(ContourLabels, HachuresLieOnTheirSideEveryTwoLengths)
{
  // A counter-clockwise square (round lower values): uphill hachures point
  // left of travel, into the square.
  const GPOINT ring[5] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}};
  for (bool downhill : {false, true}) {
    std::vector<ContourHachure> h;
    PlaceContourHachures(ring, 5, 0.01, 1.0, downhill, &h);
    ASSERT_EQ(h.size(), 120u);  // 2.4 around at one every 0.02
    for (const ContourHachure& x : h) {
      EXPECT_NEAR(std::hypot(x.tip.x - x.base.x, x.tip.y - x.base.y), 0.01, 1e-12);
      const bool inside = x.tip.x > 0.2 && x.tip.x < 0.8 && x.tip.y > 0.2 && x.tip.y < 0.8;
      EXPECT_EQ(inside, !downhill);
    }
    // The first sits one length from the start.
    EXPECT_NEAR(h[0].base.x, 0.21, 1e-12);
  }
  // The aspect scales x back: a hachure of a vertical segment is h / aspect wide.
  const GPOINT up[2] = {{0.5, 0.1}, {0.5, 0.9}};
  std::vector<ContourHachure> v;
  PlaceContourHachures(up, 2, 0.01, 2.0, false, &v);
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(v[0].tip.x - v[0].base.x, -0.005, 1e-12);
}

TEST(ContourLabels, ClosedOnlyUphillHachuresRingsRoundLowerValues)
{
  ContourMapData record;
  record.levels.SetLevelCount(1);
  record.levels[0].flags = 0x2;
  ContourLineSet lines(3);
  const std::vector<GPOINT> ccw{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.2}};
  lines[0].points = ccw;
  lines[0].flags = CONTOUR_LINE_INTERIOR | CONTOUR_LINE_CLOSED;
  lines[1].points = {ccw.rbegin(), ccw.rend()};
  lines[1].flags = CONTOUR_LINE_INTERIOR | CONTOUR_LINE_CLOSED;
  lines[2].points = {{0, 0.5}, {1, 0.5}};  // border to border
  record.flags = 0;  // closed only, uphill
  EXPECT_TRUE(IsHachuredLine(record, lines, 0));
  EXPECT_FALSE(IsHachuredLine(record, lines, 1));
  EXPECT_FALSE(IsHachuredLine(record, lines, 2));
  record.flags = CONTOUR_HACHURE_DIR;  // downhill: rings round higher values
  EXPECT_FALSE(IsHachuredLine(record, lines, 0));
  EXPECT_TRUE(IsHachuredLine(record, lines, 1));
  record.flags = CONTOUR_HACHURE_ALL;
  EXPECT_TRUE(IsHachuredLine(record, lines, 2));
  record.levels[0].flags = 0;  // the level asks for none
  EXPECT_FALSE(IsHachuredLine(record, lines, 0));
}

TEST(ContourLabels, LinesAreDrawnAroundTheirLabels)
{
  // An open line along x with two labels: three pieces that leave the
  // chords out.
  const std::vector<GPOINT> pts{{0.1, 0.5}, {0.3, 0.5}, {0.5, 0.5}, {0.7, 0.5}, {0.9, 0.5}};
  std::vector<ContourLabel> labels(2);
  labels[0] = {0, 0, {0.2, 0.5}, 1, {0.35, 0.5}};
  labels[1] = {0, 2, {0.6, 0.5}, 2, {0.65, 0.5}};
  const auto pieces = SplitContourLineAtLabels(pts, labels.data(), 2);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], (std::vector<GPOINT>{{0.1, 0.5}, {0.2, 0.5}}));
  EXPECT_EQ(pieces[1], (std::vector<GPOINT>{{0.35, 0.5}, {0.5, 0.5}, {0.6, 0.5}}));
  EXPECT_EQ(pieces[2], (std::vector<GPOINT>{{0.65, 0.5}, {0.7, 0.5}, {0.9, 0.5}}));
  // Without labels the line is one piece.
  EXPECT_EQ(SplitContourLineAtLabels(pts, nullptr, 0).size(), 1u);
  // A closed ring whose last label wraps round the closing point starts at
  // that label's end and has no piece after it.
  const std::vector<GPOINT> ring{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}};
  std::vector<ContourLabel> wrap(2);
  wrap[0] = {0, 1, {0.8, 0.4}, 1, {0.8, 0.6}};
  wrap[1] = {0, 3, {0.2, 0.3}, 0, {0.3, 0.2}};
  const auto rp = SplitContourLineAtLabels(ring, wrap.data(), 2);
  ASSERT_EQ(rp.size(), 2u);
  EXPECT_EQ(rp[0].front(), (GPOINT{0.3, 0.2}));
  EXPECT_EQ(rp[0].back(), (GPOINT{0.8, 0.4}));
  EXPECT_EQ(rp[1].front(), (GPOINT{0.8, 0.6}));
  EXPECT_EQ(rp[1].back(), (GPOINT{0.2, 0.3}));
}

TEST(ContourLabels, LabelledLevelsOfARecordGetLabels)
{
  ContourMapData record;
  record.source.grid = CMapGrid(2, 2);
  record.source.grid.SetXMin(0);
  record.source.grid.SetXMax(200000);
  record.source.grid.SetYMin(0);
  record.source.grid.SetYMax(100000);
  record.levels.SetLevelCount(2);
  record.levels[0].value = 10;
  record.levels[0].flags = 0x1;  // labelled
  record.levels[1].value = 20;
  record.font.height = 10;
  record.labelLineDist = 2000;
  record.labelEdgeDist = 500;
  ContourLineSet lines(3);
  for (int i = 0; i < 3; ++i)
    lines[static_cast<size_t>(i)].points = {{0.05, 0.2 + 0.3 * i}, {0.95, 0.2 + 0.3 * i}};
  lines[0].level = 0;
  lines[1].level = 1;  // not labelled
  lines[2].level = 0;
  lines[2].flags = CONTOUR_LINE_BLANK_EDGE;  // never labelled
  const int savedLpi = g_logPerInch;
  g_logPerInch = 1000;
  // A measure of 30 units a character and a metric of 12 units.
  ContourLabelMeasure measure;
  measure.width = [](const char* text) { return 30.0 * static_cast<double>(std::strlen(text)); };
  measure.metric = 12;
  record.levels[0].line.width = 20;
  const std::vector<ContourLabel> labels = CreateContourLabels(record, lines, measure);
  g_logPerInch = savedLpi;
  ASSERT_FALSE(labels.empty());
  for (const ContourLabel& l : labels)
    EXPECT_EQ(l.line, 0);
  // Two characters of 30 units and a gap of half the line's 20
  // thousandths (20 units at 1000 units an inch) and half the metric on
  // either side, over the grid's height of 100 000, scaled by the aspect 2.
  const double chord = (2 * 30 + 20 + 12) / 100000.0;
  EXPECT_NEAR((labels[0].end.x - labels[0].start.x) * 2, chord, 1e-12);
  // Label distance: 2 inches through the grid's height.
  ASSERT_GE(labels.size(), 2u);
  EXPECT_GE((labels[1].start.x - labels[0].end.x) * 2, 2000 * (1.0 / 100000) - 1e-12);
}
