/*
 * Places number labels and hachures on contour lines and cuts the lines where labels interrupt
 * them. CreateContourLabels derives a chord length from each labelled line's text and passes the
 * line to PlaceContourLabels, which appends to one list in line order. ContourLabelPlacement turns
 * a label into a text position, and SplitContourLineAtLabels takes one line's run of labels and
 * returns what is left to draw. Points stay in the unit square while lengths are measured with x
 * multiplied by the aspect, so every move along a line divides x by the aspect again.
 */
#include "maps/ContourLabels.h"

#include <cfloat>
#include <cmath>

#include "VoDivUze3/LabelFormat.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "mapview/StatusBar.h"
#include "meshcraft/Grid.h"
#include "thematic/GridMapRecords.h"

namespace {

bool NearAnEdge(double x, double y, double edge, double aspect)
{
  // The distance is in units of the grid's height, so it shrinks in x on a wide grid: 0.1 at
  // aspect 2 is 0.05 of the width.
  const double ex = edge / aspect;
  return x < ex || 1 - x < ex || y < edge || 1 - y < edge;
}

// Both points within the edge distance of the same edge.
bool AlongOneEdge(const GPOINT& p, const GPOINT& q, double edge, double aspect)
{
  const double ex = edge / aspect;
  return (p.x < ex && q.x < ex) || (1 - p.x < ex && 1 - q.x < ex) || (p.y < edge && q.y < edge) ||
         (1 - p.y < edge && 1 - q.y < edge);
}

}  // namespace

// Walks the line by arc length, tries label starts at regular steps, and for each looks ahead for
// the point exactly one chord away in a straight line. The first such point that passes the edge,
// distance and curvature tests becomes the label's end.
void PlaceContourLabels(std::vector<ContourLabel>* labels, int line, const GPOINT* points, int count, double chord,
                        double edgeDistance, double labelDistance, bool closed, double aspect,
                        double curveTolerance)
{
  const int n = count - 1;
  // The negated comparison also turns away a chord that is not a number.
  if (n < 1 || !(chord > 0))
    return;
  // Arc positions and unit directions in the scaled space.
  std::vector<double> s(static_cast<size_t>(count), 0.0);
  std::vector<GPOINT> dir(static_cast<size_t>(n));
  std::vector<double> len(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double dx = (points[i + 1].x - points[i].x) * aspect, dy = points[i + 1].y - points[i].y;
    const double l = std::hypot(dx, dy);
    len[static_cast<size_t>(i)] = l;
    dir[static_cast<size_t>(i)] = l > 0 ? GPOINT{dx / l, dy / l} : GPOINT{0, 0};
    s[static_cast<size_t>(i) + 1] = s[static_cast<size_t>(i)] + l;
  }
  const double total = s[static_cast<size_t>(n)];
  // The second term is a tenth of the average segment length. It keeps the number of tries in
  // proportion to the point count when the chord is tiny.
  const double step = std::max(chord, total / (10.0 * n));
  // Far below any arc position, so the distance test cannot hold back the first label.
  double lastEnd = -3.4028234663852886e38;
  double firstStart = -3.4028234663852886e38;
  bool placed = false;
  // A point of segment i at arc t, in unit-square coordinates.
  auto at = [&](int i, double t) {
    // Arc positions and directions are in the scaled space, hence the division of x by the aspect
    // below.
    const double u = t - s[static_cast<size_t>(i)];
    const GPOINT& d = dir[static_cast<size_t>(i)];
    return GPOINT{points[i].x + u * d.x / aspect, points[i].y + u * d.y};
  };
  for (int i = 0; i < n; ++i) {
    // The whole segment ends before the next label may start.
    if (s[static_cast<size_t>(i) + 1] <= lastEnd + labelDistance)
      continue;
    // A straight segment with both ends in one edge strip stays in it, so no start on it could
    // pass.
    if (AlongOneEdge(points[i], points[i + 1], edgeDistance, aspect))
      continue;
    for (double t = s[static_cast<size_t>(i)]; t < s[static_cast<size_t>(i) + 1]; t += step) {
      if (t < lastEnd + labelDistance)
        continue;
      const GPOINT p = at(i, t);
      if (NearAnEdge(p.x, p.y, edgeDistance, aspect))
        continue;
      bool accepted = false;
      // Scan forward; a closed line may run once round past its end.
      for (int k = 0; k < (closed ? n : n - i) && !accepted; ++k) {
        const int j = (i + k) % n;
        // Past the closing point arc positions keep growing. With n = 10, i = 8 and k = 3, segment
        // 1 is measured from s[1] + total, which keeps comparisons with t valid.
        const double offset = (i + k >= n) ? total : 0.0;
        const double segStart = s[static_cast<size_t>(j)] + offset;
        // Arc length only grows from here, so no later segment can satisfy the tolerance. A chord
        // of 0.1 at 1.015 allows 0.1015 of arc.
        if (segStart > t + chord * curveTolerance)
          break;
        // On a closed line the end must also keep its distance from the first label, met again one
        // turn later.
        if (closed && placed && segStart > firstStart + total - labelDistance)
          break;
        const double l = len[static_cast<size_t>(j)];
        if (!(l > 0))
          continue;
        const GPOINT& d = dir[static_cast<size_t>(j)];
        const double vx = (points[j].x - p.x) * aspect, vy = points[j].y - p.y;
        const double vd = vx * d.x + vy * d.y;
        // The end lies on a circle of radius chord round p. Solving |v + r d| = chord for r gives
        // -vd plus or minus the root of this value; when it is negative the segment's line never
        // reaches the circle.
        const double disc = vd * vd - (vx * vx + vy * vy) + chord * chord;
        if (disc < 0)
          break;
        const double root = std::sqrt(disc);
        // The nearer crossing is tried first and dropped if it lies behind the start. With p 0.03
        // along its own segment and a chord of 0.1 the roots are -0.07 and 0.13, and 0.13 is
        // taken.
        double r = -vd - root;
        if (r < 0 || segStart + r < t)
          r = -vd + root;
        const double u = segStart + r;
        // The crossing must fall within this segment, and the arc from t to it may exceed the
        // chord only by the tolerance, which keeps text off sharp bends.
        if (r < 0 || r > l || u < t || u - t > chord * curveTolerance)
          continue;
        const GPOINT e{points[j].x + r * d.x / aspect, points[j].y + r * d.y};
        if (NearAnEdge(e.x, e.y, edgeDistance, aspect))
          continue;
        if (closed && placed && u > firstStart + total - labelDistance)
          continue;
        if (i < 0 || i >= n || j < 0 || j >= n)
          ThrowError(-1);
        ContourLabel label;
        label.line = line;
        label.startSegment = i;
        label.start = p;
        label.endSegment = j;
        label.end = e;
        labels->push_back(label);
        // This can exceed total when the label wraps, which then rules out all further starts.
        lastEnd = u;
        if (!placed)
          firstStart = t;
        placed = true;
        accepted = true;
      }
    }
  }
}

void PlaceContourHachures(const GPOINT* points, int count, double h, double aspect, bool downhill,
                          std::vector<ContourHachure>* out)
{
  const double spacing = 2 * h;
  // A zero spacing would keep the inner loop below from ever ending.
  if (!(spacing > 1.1754944e-38))
    return;
  // Starting at h puts the first base h from the line's start. What remains after a segment
  // carries over, so the spacing runs on across vertices.
  double running = h;
  for (int i = 0; i + 1 < count; ++i) {
    const double dx = (points[i + 1].x - points[i].x) * aspect, dy = points[i + 1].y - points[i].y;
    const double l = std::hypot(dx, dy);
    if (!(l > 0))
      continue;
    running += l;
    // The normal to the left of travel in the scaled space, x scaled back.
    GPOINT normal{-dy / l * h / aspect, dx / l * h};
    if (downhill)
      normal = {-normal.x, -normal.y};
    while (running >= spacing) {
      // With h = 0.01 and a first segment of 0.05, running is 0.06 and back is 0.04, so the first
      // base stands 0.01 along; the next two follow at 0.03 and 0.05.
      const double back = running - spacing;  // from the segment's end
      const double f = (l - back) / l;
      const GPOINT base{points[i].x + f * (points[i + 1].x - points[i].x),
                        points[i].y + f * (points[i + 1].y - points[i].y)};
      out->push_back({base, {base.x + normal.x, base.y + normal.y}});
      running -= spacing;
    }
  }
}

bool IsHachuredLine(const ContourMapData& record, const ContourLineSet& lines, int index)
{
  const ContourLine& line = lines[static_cast<size_t>(index)];
  // A level index outside the record's table gives no flags, so such a line is never hachured.
  const WORD levelFlags = line.level == CONTOUR_BLANK_LEVEL ? record.blankStyle.flags
                          : (line.level >= 0 && line.level < record.levels.GetCount())
                              ? record.levels[line.level].flags
                              : 0;
  if (!(levelFlags & 0x2))
    return false;
  if (record.flags & CONTOUR_HACHURE_ALL)
    return true;
  if (!(line.flags & CONTOUR_LINE_INTERIOR) || line.points.size() < 3)
    return false;
  const GPOINT& a = line.points.front();
  const GPOINT& b = line.points.back();
  // A line that does not return to its first point within this margin has no inside, and its area
  // would mean nothing.
  const double eps = 2.220446049250313e-16;
  if (std::fabs(a.x - b.x) > eps || std::fabs(a.y - b.y) > eps)
    return false;
  // Only the sign is used, so the sum needs neither halving nor scaling by the aspect.
  double area = 0;
  for (size_t i = 0; i + 1 < line.points.size(); ++i)
    area += line.points[i].x * line.points[i + 1].y - line.points[i + 1].x * line.points[i].y;
  const bool downhill = (record.flags & CONTOUR_HACHURE_DIR) != 0;
  // A ring of negative area is hachured only with the direction flag set, any other only with it
  // clear.
  return (area < 0) == downhill;
}

double ContourLabelGap(const LevelRecord& level, double k, double metric, double gridHeight)
{
  // With width 10, k 0.001, metric 0.2 and height 10 this is (0.01 + 0.02) / 2 = 0.015. Without a
  // height the metric is left out.
  return (level.line.width * k + (gridHeight > 0 ? metric / gridHeight : 0.0)) / 2;
}

bool ContourLabelPlacement(const ContourLabel& label, double aspect, double gap, bool uphill, GPOINT* anchor,
                           GPOINT* direction)
{
  const double dx = (label.end.x - label.start.x) * aspect, dy = label.end.y - label.start.y;
  const double length = std::hypot(dx, dy);
  // The outputs are left untouched in this case, so the caller must check the result.
  if (length <= 1.1754944e-38)
    return false;
  // A vertical chord has dx 0 and is therefore read from its end unless uphill is set. A chord
  // from x 0.5 to 0.4 at aspect 1 and gap 0.01 is anchored at 0.41 and reads to the right.
  const bool forward = uphill || dx > 0;
  const GPOINT& from = forward ? label.start : label.end;
  *direction = forward ? GPOINT{dx / length, dy / length} : GPOINT{-dx / length, -dy / length};
  *anchor = GPOINT{from.x + gap * direction->x / aspect, from.y + gap * direction->y};
  return true;
}

std::vector<ContourLabel> CreateContourLabels(const ContourMapData& record, const ContourLineSet& lines,
                                              const ContourLabelMeasure& measure)
{
  std::vector<ContourLabel> labels;
  const grd::CGrid& grid = record.source.grid;
  const double width = grid.GetXMax() - grid.GetXMin(), height = grid.GetYMax() - grid.GetYMin();
  // An empty measuring function would throw when called, and a flat grid would make the divisions
  // below meaningless.
  if (!(width > 0) || !(height > 0) || !measure.width)
    return labels;
  const double aspect = width / height;
  // Turns thousandths of an inch into the height-based unit that all label lengths share.
  const double k = (g_logPerInch / 1000.0) / height;
  const double tolerance = record.curveTolerance > 0 ? record.curveTolerance : 1.015;
  char text[101];
  // "Creating labels..." stands in the status bar while the lines are
  // walked (the placement cannot be interrupted).
  CStatusGauge gauge("Creating labels...", 0, 100);
  const int count = static_cast<int>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    gauge.Step(static_cast<int>(i) + 1, count, count / 100);
    const ContourLine& line = lines[i];
    if ((line.flags & CONTOUR_LINE_BLANK_EDGE) || line.points.size() < 2)
      continue;
    const LevelRecord* level = line.level == CONTOUR_BLANK_LEVEL ? &record.blankStyle
                               : (line.level >= 0 && line.level < record.levels.GetCount())
                                   ? &record.levels[line.level]
                                   : nullptr;
    if (!level || !(level->flags & 0x1))
      continue;
    FormatNumber(&record.labelFormat, level->value, text, static_cast<int>(sizeof text));
    const double w = measure.width(text) / height;
    const double gap = ContourLabelGap(*level, k, measure.metric, height);
    // The gap is added on both sides of the text: a width of 0.06 and a gap of 0.01 ask for a
    // chord of 0.08.
    PlaceContourLabels(&labels, static_cast<int>(i), line.points.data(), static_cast<int>(line.points.size()),
                       w + 2 * gap, record.labelEdgeDist * k, record.labelLineDist * k,
                       (line.flags & CONTOUR_LINE_CLOSED) != 0, aspect, tolerance);
  }
  return labels;
}

// Expects the labels in order along the line, as PlaceContourLabels appends them; current and
// segment mark where the undrawn rest begins.
std::vector<std::vector<GPOINT>> SplitContourLineAtLabels(const std::vector<GPOINT>& points,
                                                          const ContourLabel* labels, int count)
{
  std::vector<std::vector<GPOINT>> pieces;
  const int n = static_cast<int>(points.size());
  if (n < 2)
    return pieces;
  if (count == 0) {
    pieces.push_back(points);
    return pieces;
  }
  auto dist2 = [](const GPOINT& a, const GPOINT& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };
  const ContourLabel& lastLabel = labels[count - 1];
  // A wrapping last label covers the line's first point, so drawing begins at its end and the
  // final stretch after the loop is dropped.
  const bool wraps = lastLabel.endSegment < lastLabel.startSegment;
  GPOINT current = wraps ? lastLabel.end : points[0];
  int segment = wraps ? lastLabel.endSegment : 0;
  for (int k = 0; k < count; ++k) {
    const ContourLabel& l = labels[k];
    // A line of n points has segments 0 to n - 2.
    if (l.startSegment < 0 || l.startSegment >= n - 1 || l.endSegment < 0 || l.endSegment >= n - 1)
      ThrowError(-1);
    std::vector<GPOINT> piece;
    if (segment < l.startSegment) {
      piece.push_back(current);
      // From segment 2 to a label starting on segment 5 the piece takes vertices 3, 4 and 5
      // between its two end points.
      for (int i = segment + 1; i <= l.startSegment; ++i)
        piece.push_back(points[static_cast<size_t>(i)]);
      piece.push_back(l.start);
    } else if (segment == l.startSegment &&
               dist2(l.start, points[static_cast<size_t>(segment)]) > dist2(current, points[static_cast<size_t>(segment)])) {
      // Both points lie on one segment, so their distances from its first vertex show whether any
      // line is left between the labels.
      piece = {current, l.start};
    }
    if (piece.size() >= 2)
      pieces.push_back(std::move(piece));
    current = l.end;
    segment = l.endSegment;
  }
  if (!wraps) {
    std::vector<GPOINT> piece{current};
    // The last label ends on segment n - 2 at most, so at least the line's final point is added.
    for (int i = segment + 1; i < n; ++i)
      piece.push_back(points[static_cast<size_t>(i)]);
    if (piece.size() >= 2)
      pieces.push_back(std::move(piece));
  }
  return pieces;
}
