// The graticule's lines, ticks and fill in page units, and their drawing.
#include "graticule/GraticuleDraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Globals.h"
#include "document/LayerDraw.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "graticule/Graticule.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {

// Turns a graticule record into pieces in page units (fill, lines, ticks, labels) and draws them
// or measures their extent. DrawGraticule copies the record under the read scope, has
// BuildGraticulePieces make the pieces, then paints them in order and stores the extent reached.
// On projected maps each line is stepped in the graticule's unit, converted with as few points as
// the tolerance allows, and split at a break; the points are cached between drawings. Unprojected
// maps need only two end points a line. Two locks guard the shared state: one the cache, one the
// stored extent.
constexpr double kTiny = 2.220446e-16;

std::mutex& ExtentLock()
{
  // Serialises the writes of DrawnExtent at the end of DrawGraticule.
  static std::mutex lock;
  return lock;
}

int Type(const CPlotDoc& doc) { return doc.m_mapFrame.coordSystem.params.type; }

// A value point of the graticule's unit on the page; false when it does not convert.
bool CoordToPage(const CPlotDoc& doc, int unit, GPOINT* p)
{
  // The conversion works in place, so after a false return p may no longer hold the caller's
  // value.
  if (!CoordUnitsToMap(doc, unit, p, 1, false) || p->x == DBL_MAX || p->y == DBL_MAX)
    return false;
  if (!MapToPage(doc, p, p, 1))
    return false;
  return std::isfinite(p->x) && std::isfinite(p->y);
}

// Raw points of a line with the break position, converted to page units in
// one pass: failed points are left out and not counted.
void ConvertLine(const CPlotDoc& doc, int unit, const std::vector<GPOINT>& raw, int rawBreak,
                 std::vector<GPOINT>* out, int* breakIndex)
{
  out->assign(raw.begin(), raw.end());
  const int n = static_cast<int>(out->size());
  // The result is not looked at, because failures are found point by point in the loop below.
  CoordUnitsToMap(doc, unit, out->data(), n, false);
  int kept = 0;
  *breakIndex = 0;
  for (int i = 0; i < n; ++i) {
    // The break is counted in kept points. With rawBreak 5 and raw points 1 and 3 failed, points
    // 0, 2 and 4 remain before it and the index becomes 3.
    if (i == rawBreak)
      *breakIndex = kept;
    const GPOINT& p = (*out)[i];
    if (p.x != DBL_MAX && p.y != DBL_MAX && std::isfinite(p.x) && std::isfinite(p.y))
      (*out)[kept++] = p;
  }
  // A break at or past the end puts the whole line before it; a rawBreak of -1 matches nothing and
  // leaves 0.
  if (rawBreak >= n)
    *breakIndex = kept;
  out->resize(kept);
  MapToPage(doc, out->data(), out->data(), kept);
}

// The distance of p from the segment a-b.
double DistanceToSegment(const GPOINT& p, const GPOINT& a, const GPOINT& b)
{
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // The foot of the perpendicular is held on the segment. For a (0,0), b (10,0) and p (12,3), t is
  // 1.2, clamped to 1, and the distance is about 3.6. A segment of no length gives the distance to
  // a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// ConvertLine that converts only as many of the raw points as the line
// needs on the page. A stretch between converted points whose middle point
// (and, in a stretch of 8 or more, its quarter points) lies within
// `tolerance` (page units) of its chord keeps no other point; a curved one
// is halved again. The points kept are raw points converted as ConvertLine
// converts them: the line's first two and last two, the two at its break,
// one in every 16, and the middles of the stretches halved (points only
// tested are left out). A stretch with a point that does not convert is
// converted whole, as ConvertLine would.
void ConvertLineWithin(const CPlotDoc& doc, int unit, const std::vector<GPOINT>& raw, int rawBreak, double tolerance,
                       std::vector<GPOINT>* out, int* breakIndex)
{
  const int n = static_cast<int>(raw.size());
  constexpr int kSeedStep = 16;
  // Written as a negation so that a NaN tolerance also takes the full conversion. Lines of up to
  // 32 points are converted whole too.
  if (!(tolerance > 0) || n <= 2 * kSeedStep) {
    ConvertLine(doc, unit, raw, rawBreak, out, breakIndex);
    return;
  }
  enum : char { kUnknown = 0, kGood = 1, kFailed = 2 };
  std::vector<char> state(n, kUnknown);
  std::vector<char> keep(n, 0);  // a point of the line given (when it converts)
  std::vector<GPOINT> page(n);
  std::vector<int> wanted;
  std::vector<GPOINT> batch;
  const auto want = [&](int i) {
    if (i >= 0 && i < n && state[i] == kUnknown) {
      // Marking the point failed at once keeps it from being queued twice, and a point whose
      // conversion fails simply stays that way.
      state[i] = kFailed;  // until converted
      wanted.push_back(i);
    }
  };
  // Converts the wanted points in one call.
  const auto convert = [&] {
    if (wanted.empty())
      return;
    batch.resize(wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k)
      batch[k] = raw[wanted[k]];
    const int m = static_cast<int>(batch.size());
    CoordUnitsToMap(doc, unit, batch.data(), m, false);
    int kept = 0;
    for (int k = 0; k < m; ++k) {
      const GPOINT& p = batch[k];
      if (p.x != DBL_MAX && p.y != DBL_MAX && std::isfinite(p.x) && std::isfinite(p.y)) {
        // The batch and its raw indexes are compacted together, so entry k of both still belongs
        // to the same point when the page values are stored.
        batch[kept] = p;
        wanted[kept++] = wanted[k];
      }
    }
    MapToPage(doc, batch.data(), batch.data(), kept);
    for (int k = 0; k < kept; ++k) {
      page[wanted[k]] = batch[k];
      state[wanted[k]] = kGood;
    }
    wanted.clear();
  };
  // Two points at each end are fixed because ticks and labels take their direction from the first
  // and last segments; a longer chord there would turn them.
  for (int i : {0, 1, n - 2, n - 1})
    want(i);
  // With both sides of the break known, no stretch spans it, so the jump is never tested as if it
  // were part of a curve.
  if (rawBreak > 0 && rawBreak < n) {
    want(rawBreak - 1);
    want(rawBreak);
  }
  for (int i = kSeedStep; i < n; i += kSeedStep)
    want(i);
  for (int i : wanted)
    keep[i] = 1;
  convert();
  std::vector<std::pair<int, int>> stretches, next;
  // Neighbouring known points bound the stretches. For n = 40 without a break the seeds are 0, 1,
  // 16, 32, 38 and 39, which leaves the stretches 1-16, 16-32 and 32-38.
  for (int i = 0, j = 1; j < n; ++j)
    if (state[j] != kUnknown || j == n - 1) {
      if (j - i > 1)
        stretches.emplace_back(i, j);
      i = j;
    }
  while (!stretches.empty()) {
    for (const auto& [i, j] : stretches) {
      const int m = (i + j) / 2;
      want(m);
      // The quarter points catch an S-shaped stretch whose middle happens to lie on the chord. For
      // 16-32 the points tested are 24, 20 and 28.
      if (j - i >= 8) {
        want((i + m) / 2);
        want((m + j) / 2);
      }
    }
    convert();
    next.clear();
    for (const auto& [i, j] : stretches) {
      const int m = (i + j) / 2;
      const int tests[3] = {m, j - i >= 8 ? (i + m) / 2 : m, j - i >= 8 ? (m + j) / 2 : m};
      // An end point that failed leaves no chord to measure against, so such a stretch counts as
      // failed from the start.
      bool failed = state[i] != kGood || state[j] != kGood;
      bool straight = !failed;
      for (int t : tests) {
        if (state[t] != kGood)
          failed = true;
        else if (straight && DistanceToSegment(page[t], page[i], page[j]) > tolerance)
          straight = false;
      }
      if (failed) {
        // All inner points are wanted and kept, including those already converted as tests, so the
        // edge of the convertible area is followed point by point. Nothing is queued for halving.
        for (int k = i + 1; k < j; ++k) {
          want(k);
          keep[k] = 1;
        }
        continue;
      }
      // The tested points stay unmarked in keep and drop out of the line.
      if (straight)
        continue;
      // The middle becomes a shared end of both halves. The quarter points tested in this round
      // are the middles of the next one and are not converted again.
      keep[m] = 1;
      if (m - i > 1)
        next.emplace_back(i, m);
      if (j - m > 1)
        next.emplace_back(m, j);
    }
    // Converts what the failed stretches asked for; after the last round no other call would do
    // it.
    convert();
    stretches.swap(next);
  }
  out->clear();
  *breakIndex = 0;
  // The break is translated as in ConvertLine: it counts the points given out before it.
  for (int i = 0; i < n; ++i) {
    if (i == rawBreak)
      *breakIndex = static_cast<int>(out->size());
    if (keep[i] && state[i] == kGood)
      out->push_back(page[i]);
  }
  if (rawBreak >= n)
    *breakIndex = static_cast<int>(out->size());
}

// The points along one axis value from `from` to `to`, with a break at brk
// (from + ... beyond `to` for none): the stepping of meridians and parallels.
void StepLine(double from, double to, double step, double brk, bool replaceEndAtBreak,
              std::vector<double>* values, int* breakAt)
{
  // Steps stop 0.001 short of the end, so the end value added last has no near duplicate. The step
  // must be positive or the loop would not advance; BuildGraticulePieces returns early for steps
  // of about zero.
  const double limit = to - 0.001;
  *breakAt = -1;
  double v = from;
  while (v < limit) {
    if (v < brk) {
      values->push_back(v);
      v += step;
      continue;
    }
    // A break becomes two points 0.0001 to either side, and breakAt names the second. From 0 to 10
    // by 4 with a break at 5 the values are 0, 4, 4.9999, 5.0001, 8, 10 and breakAt is 3.
    values->push_back(brk - 0.0001);
    *breakAt = static_cast<int>(values->size());
    values->push_back(brk + 0.0001);
    if (brk + 0.0001 < v)
      values->push_back(v);
    v = values->back() + step;
    // Moves the break beyond the end so that it is used only once.
    brk = to + 0.001;
  }
  bool replaced = false;
  // Handles a break between the last step and the end, which the loop did not reach: with steps 0,
  // 4, 8, an end at 10 and a break at 9.
  if (brk < to) {
    values->push_back(brk - 0.0001);
    *breakAt = static_cast<int>(values->size());
    if (brk + 0.0001 < to)
      values->push_back(brk + 0.0001);
  } else if (brk == to && replaceEndAtBreak) {
    values->push_back(brk - 0.0001);
    replaced = true;
  }
  if (!replaced)
    values->push_back(to);
}

}  // namespace

void GraticuleMeridianPoints(const CPlotDoc& doc, const GraticuleRecord& g, double x, double step,
                             std::vector<GPOINT>* out, int* breakIndex, double tolerance)
{
  const ProjectionParams& p = doc.m_mapFrame.coordSystem.params;
  // A break beyond the end of the range means none.
  double brk = g.Lat.End + 0.001;
  double px = x;
  if (g.GratUnitType == 3 && (p.type == 20 || p.type == 28)) {
    const double c = p.latOf1stPt;
    if (g.Lat.Start < -c && -c < g.Lat.End)
      brk = -c;
    const double d = x - p.centralLon;
    // t is the distance from the meridian opposite the central one. With centralLon 10 and x =
    // -170, d is -180 and t is 0, so the step is at most 0.1.
    const double t = std::fabs(std::fabs(d) - 180);
    if (t <= 20) {
      step = std::min(step, 1.0);
      if (t <= 10) {
        step = std::min(step, 0.1);
        // In a range wider than 180 degrees the line is moved one degree towards the central
        // meridian, here from -170 to -169. Labels still use the unmoved value, since only the
        // points take px.
        if (t < 1 && g.Lon.End - g.Lon.Start > 180)
          px = d < 0 ? x + 1 : x - 1;
      }
    }
  }
  std::vector<double> lats;
  int breakAt = -1;
  StepLine(g.Lat.Start, g.Lat.End, step, brk, true, &lats, &breakAt);
  std::vector<GPOINT> raw;
  raw.reserve(lats.size());
  for (double lat : lats)
    raw.push_back({px, lat});
  ConvertLineWithin(doc, g.GratUnitType, raw, breakAt < 0 ? -1 : breakAt, tolerance, out, breakIndex);
  // Callers read a break index of 0 as one unbroken line.
  if (breakAt < 0)
    *breakIndex = 0;
}

void GraticuleParallelPoints(const CPlotDoc& doc, const GraticuleRecord& g, double y, double step,
                             std::vector<GPOINT>* out, int* breakIndex, double tolerance)
{
  const ProjectionParams& p = doc.m_mapFrame.coordSystem.params;
  double brk = g.Lon.End + 0.001;
  if (g.GratUnitType == 3) {
    switch (p.type) {
      case 6: case 7: case 15: case 20: case 21: case 28: {
        // The break lies opposite the central meridian, brought back into -180..180: centralLon
        // 100 gives 280, then -80. The small margins leave 180 itself as it is. A break on or
        // outside the ends of the range is ignored.
        double b = p.centralLon + 180;
        if (b > 180.001)
          b -= 360;
        else if (b < -179.999)
          b += 360;
        if (g.Lon.Start < b && b < g.Lon.End)
          brk = b;
        break;
      }
      default: break;
    }
    if (p.type == 20 || p.type == 28) {
      // Steps get finer towards the latitude -latOf1stPt: at most 2 within 40 degrees of it and at
      // most 1 within 20.
      const double r = std::fabs(y + p.latOf1stPt);
      if (r < 40)
        step = std::min(step, 2.0);
      if (r < 20)
        step = std::min(step, 1.0);
    }
  }
  std::vector<double> lons;
  int breakAt = -1;
  StepLine(g.Lon.Start, g.Lon.End, step, brk, true, &lons, &breakAt);
  std::vector<GPOINT> raw;
  raw.reserve(lons.size());
  for (double lon : lons)
    raw.push_back({lon, y});
  ConvertLineWithin(doc, g.GratUnitType, raw, breakAt < 0 ? -1 : breakAt, tolerance, out, breakIndex);
  if (breakAt < 0)
    *breakIndex = 0;
}

namespace {

// The point at distance `offset` from the start of a line: beyond the first
// point along the first segment for offset >= 0, along the line for a
// negative one (beyond the last point when the line is shorter).
GPOINT PointAtOffset(const GPOINT* pts, int n, double offset)
{
  // At least two points are needed. For points (0,0) and (10,0) an offset of 5 gives (-5,0),
  // outside the line, and -5 gives (5,0), on it.
  if (offset >= 0) {
    const double dx = pts[0].x - pts[1].x, dy = pts[0].y - pts[1].y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
      return pts[0];
    return {pts[0].x + dx / len * offset, pts[0].y + dy / len * offset};
  }
  double left = -offset;
  for (int i = 0; i + 1 < n; ++i) {
    const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
    const double len = std::hypot(dx, dy);
    if (len >= left && len > 0)
      return {pts[i].x + dx / len * left, pts[i].y + dy / len * left};
    // What remains of the distance is carried into the next segment; if the line runs out, the
    // rest is laid off along its last segment.
    left -= len;
  }
  const double dx = pts[n - 1].x - pts[n - 2].x, dy = pts[n - 1].y - pts[n - 2].y;
  const double len = std::hypot(dx, dy);
  if (len == 0)
    return pts[n - 1];
  return {pts[n - 1].x + dx / len * left, pts[n - 1].y + dy / len * left};
}

}  // namespace

bool GraticuleLabelTurn(const GPOINT& u, bool flip, double* h, double* g, int* align)
{
  // h and g describe a baseline along (g, -h) in page units, which is u at unit length. For u =
  // (0,-1) the result is h = 1, g = 0, a quarter turn.
  double dx = -u.y, dy = u.x;
  const double len = std::hypot(dx, dy);
  // Returns before the outputs are touched, so the caller can put in a turn of its own.
  if (len <= 2.2250738585072014e-308)
    return false;
  // Text that would run leftwards is turned by half a circle, and the alignment is swapped so that
  // it stays on the same side of the anchor. A vertical line, with u.x zero, is not flipped.
  if (u.x < 0 && flip) {
    dx = -dx;
    dy = -dy;
    *align = *align == 2 ? 0 : 2;
  }
  *h = dx / len;
  *g = dy / len;
  return true;
}

namespace {

// Appends finished pieces to the caller's vector for one call of BuildGraticulePieces. The axis
// must be set before the lines of each direction are added, because the pieces copy it and the
// drawing picks line style and font by it.
struct Builder {
  const CPlotDoc& doc;
  const GraticuleRecord& g;
  std::vector<GraticulePiece>* pieces;
  int axis = 0;
  // the turn of the last label, for a label without direction: per drawing
  double lastH = -1, lastG = 0;

  // A start (or end) label of line i at the anchor, its value read at the
  // value point, its baseline along u.
  void Label(const GraticuleAxis& a, int index, bool start, const GPOINT& anchor, const GPOINT& u, double value,
             const GPOINT& valuePoint, bool isX)
  {
    if (!(a.Flags & (start ? GRAX_START_LABELS : GRAX_END_LABELS)))
      return;
    if (a.LabelFrequency > 0 && index % a.LabelFrequency != 0)
      return;
    GraticulePiece piece;
    piece.label = true;
    piece.axis = axis;
    piece.anchor = anchor;
    // Start labels with an offset of zero or more and end labels with a negative one get 2, the
    // others 0. The turn below may still swap it.
    piece.align = (start == (a.LabelOffset >= 0)) ? 2 : 0;
    if (GraticuleLabelTurn(u, (g.Flags & GRAT_FLIP_TEXT) != 0, &piece.h, &piece.g, &piece.align)) {
      lastH = piece.h;
      lastG = piece.g;
    } else {
      piece.h = lastH;
      piece.g = lastG;
    }
    char buf[80] = "";
    FormatCoordinateValue(buf, 79, value, valuePoint, isX, g.GratLabUnitType, &a.LabelFormat);
    // With a tick at this end, a space separates it from the text: in front for alignment 0,
    // behind for alignment 2.
    const bool tick = (a.Flags & (start ? GRAX_START_TICKS : GRAX_END_TICKS)) != 0;
    if (!tick)
      piece.text = buf;
    else if (piece.align == 0)
      piece.text = std::string(" ") + buf;
    else
      piece.text = std::string(buf) + (std::strlen(buf) < 78 ? " " : "");
    piece.points = {anchor};
    pieces->push_back(std::move(piece));
  }

  void Add(std::vector<GPOINT> pts, bool tick, bool fill = false)
  {
    // A single point makes no line, so callers may pass a part left short by failed conversions.
    if (pts.size() < 2)
      return;
    GraticulePiece piece;
    piece.points = std::move(pts);
    piece.fill = fill;
    piece.tick = tick;
    piece.axis = fill ? -1 : axis;
    pieces->push_back(std::move(piece));
  }

  // LabelOffset counts thousandths of g_logPerInch, so 250 gives a quarter of it.
  static double OffsetOf(const GraticuleAxis& a) { return double(g_logPerInch) * a.LabelOffset / 1000.0; }

  // Ticks at the ends of a curved line (page points).
  void CurvedTicks(const GraticuleAxis& a, int index, std::vector<GPOINT> pts, int k, bool meridian, double x,
                   const GPOINT& p0, const GPOINT& p1)
  {
    if (!(a.Flags & 0xF))
      return;
    // A lone point before the break is not drawn as a line; left in, it would make the first
    // segment cross the break and turn the start tick the wrong way.
    if (k == 1 && !pts.empty())
      pts.erase(pts.begin());
    const int n = static_cast<int>(pts.size());
    if (n < 2)
      return;
    const double offset = OffsetOf(a);
    // In a range starting at -180 the meridian at 180 may fall on the same page points as the
    // first one. An end that coincides gets no second tick or label.
    const bool dup180 = meridian && g.Lon.Start == -180 && x == 180;
    const auto same = [](const GPOINT& u, const GPOINT& v) { return std::fabs(u.x - v.x) < 1e-6 && std::fabs(u.y - v.y) < 1e-6; };
    // value points: the line's ends, or in another unit the ends' own values
    GPOINT v0 = pts.front(), v1 = pts.back();
    // In units other than 3 the value points come from the ends of the range itself; if either
    // fails to convert, the line gets no ticks or labels.
    if (g.GratUnitType != 3) {
      v0 = meridian ? GPOINT{x, g.Lat.Start} : GPOINT{g.Lon.Start, x};
      v1 = meridian ? GPOINT{x, g.Lat.End} : GPOINT{g.Lon.End, x};
      if (!CoordToPage(doc, g.GratUnitType, &v0) || !CoordToPage(doc, g.GratUnitType, &v1))
        return;
    }
    if ((a.Flags & (GRAX_START_TICKS | GRAX_START_LABELS)) && !(dup180 && same(pts.front(), p0))) {
      const GPOINT A = PointAtOffset(pts.data(), n, offset);
      if (a.Flags & GRAX_START_TICKS)
        Add({pts.front(), A}, true);
      Label(a, index, true, A, {pts[1].x - pts[0].x, pts[1].y - pts[0].y}, x, v0, meridian);
    }
    if ((a.Flags & (GRAX_END_TICKS | GRAX_END_LABELS)) && !(dup180 && same(pts.back(), p1))) {
      // Reversed so that PointAtOffset measures from the far end. The label direction below still
      // uses the original order, so both labels read the same way along the line.
      std::vector<GPOINT> rev(pts.rbegin(), pts.rend());
      const GPOINT B = PointAtOffset(rev.data(), n, offset);
      if (a.Flags & GRAX_END_TICKS)
        Add({rev.front(), B}, true);
      Label(a, index, false, B, {pts[n - 1].x - pts[n - 2].x, pts[n - 1].y - pts[n - 2].y}, x, v1, meridian);
    }
  }

  // A straight line of the linear mode with its ticks; values in map units.
  void LinearLine(const GraticuleAxis& a, int index, bool lon, double v, bool skipLine)
  {
    GPOINT m0 = lon ? GPOINT{v, g.Lat.Start} : GPOINT{g.Lon.Start, v};
    GPOINT m1 = lon ? GPOINT{v, g.Lat.End} : GPOINT{g.Lon.End, v};
    GPOINT p[2] = {m0, m1};
    MapToPage(doc, p, p, 2);
    // A skipped line loses only its stroke; its ticks and labels follow as usual.
    if (!skipLine)
      Add({p[0], p[1]}, false);
    if (!(a.Flags & 0xF))
      return;
    // the map length of the offset measured from P0 along the other axis
    const double offset = OffsetOf(a);
    // The offset is a page length, while the anchors are set in map units. Two page points that
    // far apart are converted and their difference taken as t.
    GPOINT q[2] = {p[0], {p[0].x + (lon ? 0 : offset), p[0].y + (lon ? offset : 0)}};
    PageToMap(doc, q, q, 2);
    // The absolute value removes the direction of the page axes; the sign of LabelOffset is put
    // back after it, so a negative offset moves the anchors into the range.
    double t = lon ? std::fabs(q[1].y - q[0].y) : std::fabs(q[1].x - q[0].x);
    if (a.LabelOffset < 0)
      t = -t;
    const GPOINT u{p[1].x - p[0].x, p[1].y - p[0].y};
    if (a.Flags & (GRAX_START_TICKS | GRAX_START_LABELS)) {
      GPOINT A = lon ? GPOINT{v, g.Lat.Start - t} : GPOINT{g.Lon.Start - t, v};
      MapToPage(doc, &A, &A, 1);
      if (a.Flags & GRAX_START_TICKS)
        Add({p[0], A}, true);
      Label(a, index, true, A, u, v, p[0], lon);
    }
    if (a.Flags & (GRAX_END_TICKS | GRAX_END_LABELS)) {
      GPOINT B = lon ? GPOINT{v, g.Lat.End + t} : GPOINT{g.Lon.End + t, v};
      MapToPage(doc, &B, &B, 1);
      if (a.Flags & GRAX_END_TICKS)
        Add({p[1], B}, true);
      Label(a, index, false, B, u, v, p[1], lon);
    }
  }
};

// Runs line(i) for i in 0..n-1: the first on this thread (it sets up what
// the conversions share), the others spread over the processors (at most
// eight threads) when there are many. Each thread converts through its
// own projection state.
template <typename F>
void ForEachLine(size_t n, F line)
{
  if (n == 0)
    return;
  line(0);
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; that is taken as one processor
  // and everything runs on this thread.
  const unsigned workers = std::min(8u, hardware == 0 ? 1u : hardware);
  if (n < 24 || workers < 2) {
    for (size_t i = 1; i < n; ++i)
      line(i);
    return;
  }
  std::atomic<size_t> next{1};
  const auto run = [&] {
    for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1))
      line(i);
  };
  std::vector<std::thread> threads;
  // One thread fewer than workers is started, as the calling thread takes lines too.
  for (unsigned w = 1; w < workers; ++w)
    threads.emplace_back(run);
  run();
  // All threads are joined before returning, since they hold references to this function's locals.
  for (std::thread& t : threads)
    t.join();
}

// The page points of one axis's projected lines, with what they were made
// from: a redrawing of the same graticule over the same map takes them
// again instead of projecting every point once more.
struct ProjectedLines {
  bool lon = false;
  int unit = 0;
  std::vector<double> values;
  double step = 0;
  double tolerance = 0;
  double lonStart = 0, lonEnd = 0, latStart = 0, latEnd = 0;  // the ranges
  GRECT pageMapRect{0, 0, 0, 0}, mapRect{0, 0, 0, 0};
  CProjection projection;
  // The results; they take no part in the comparison below.
  std::vector<std::vector<GPOINT>> points;
  std::vector<int> breaks;

  // Compares exactly, without tolerance. Anything else that GraticuleMeridianPoints or
  // GraticuleParallelPoints comes to depend on must be added to the fields and compared here, or a
  // drawing would reuse outdated points.
  bool SameInput(const ProjectedLines& o) const
  {
    const auto same = [](const GRECT& a, const GRECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    return lon == o.lon && unit == o.unit && values == o.values && step == o.step && tolerance == o.tolerance &&
           lonStart == o.lonStart &&
           lonEnd == o.lonEnd && latStart == o.latStart && latEnd == o.latEnd &&
           same(pageMapRect, o.pageMapRect) && same(mapRect, o.mapRect) &&
           projection.params.type == o.projection.params.type && projection.datumType == o.projection.datumType &&
           ProjectionParamsEqual(projection, o.projection);
  }
};

std::mutex& LinesCacheLock()
{
  static std::mutex lock;
  return lock;
}

// The last few axes drawn (most recent last).
std::vector<std::shared_ptr<const ProjectedLines>>& LinesCache()
{
  static std::vector<std::shared_ptr<const ProjectedLines>> cache;
  return cache;
}

std::shared_ptr<const ProjectedLines> AxisLines(const CPlotDoc& doc, const GraticuleRecord& g, bool lon,
                                                const std::vector<double>& values, double step, double tolerance)
{
  auto made = std::make_shared<ProjectedLines>();
  made->lon = lon;
  made->unit = g.GratUnitType;
  made->values = values;
  made->step = step;
  made->tolerance = tolerance;
  made->lonStart = g.Lon.Start;
  made->lonEnd = g.Lon.End;
  made->latStart = g.Lat.Start;
  made->latEnd = g.Lat.End;
  made->pageMapRect = doc.m_mapFrame.pageMapRect;
  made->mapRect = doc.m_mapFrame.mapRect;
  made->projection = doc.m_mapFrame.coordSystem;
  {
    // The lock is held only for the search, so a long projection does not hold up other drawings.
    // Two of them may therefore compute the same lines, and both add their entry.
    std::lock_guard<std::mutex> lock(LinesCacheLock());
    for (const auto& entry : LinesCache())
      if (entry->SameInput(*made))
        return entry;
  }
  // Sized before the threads start, so that each of them writes only to its own elements and the
  // vectors do not move.
  made->points.resize(values.size());
  made->breaks.assign(values.size(), 0);
  ForEachLine(values.size(), [&](size_t i) {
    if (lon)
      GraticuleMeridianPoints(doc, g, values[i], step, &made->points[i], &made->breaks[i], tolerance);
    else
      GraticuleParallelPoints(doc, g, values[i], step, &made->points[i], &made->breaks[i], tolerance);
  });
  std::lock_guard<std::mutex> lock(LinesCacheLock());
  auto& cache = LinesCache();
  cache.push_back(made);
  // Four entries are kept and the oldest made is dropped; a hit does not change the order. A
  // drawing that still uses a dropped entry keeps it alive through its shared pointer.
  if (cache.size() > 4)
    cache.erase(cache.begin());
  return made;
}

// The values of the lines of an axis: Start, Start + Increment, ... and a
// last line exactly at End.
std::vector<double> LineValues(const GraticuleAxis& a, bool inclusive)
{
  std::vector<double> v;
  // The negated tests also reject NaN. An increment of zero or less gives no lines, where the loop
  // would otherwise repeat the start value.
  if (!(a.Increment > 0) || !(a.End >= a.Start))
    return v;
  for (long i = 0;; ++i) {
    // Multiplied rather than summed, so rounding errors do not build up over many lines.
    const double x = a.Start + i * a.Increment;
    // Without inclusive, a value within a billionth of a step of End is left out and End itself
    // added below, so comparing the last line with End holds exactly. For 0..10 by 4 the values
    // are 0, 4, 8, 10.
    if (inclusive ? x > a.End + 1e-9 * a.Increment : x >= a.End - 1e-9 * a.Increment)
      break;
    v.push_back(x);
    // Bounds the work for a tiny increment over a wide range.
    if (v.size() > 100000)
      break;
  }
  if (v.empty() || v.back() < a.End)
    v.push_back(a.End);
  return v;
}

}  // namespace

bool BuildGraticulePieces(const CPlotDoc& doc, const GraticuleRecord& g, int parts,
                          std::vector<GraticulePiece>* pieces, const GraticuleScreenStep* screen)
{
  // The fill is added before the lines, and DrawGraticule paints in this order, so the lines lie
  // on top of it.
  pieces->clear();
  Builder b{doc, g, pieces};
  const bool fill = (parts & GRAT_PART_FILL) && (g.Flags & GRAT_SHOW_BKFILL);
  const bool lines = (parts & GRAT_PART_LINES) != 0;
  if (!doc.m_mapFrame.coordSystem.IsProjected()) {
    if (fill) {
      GPOINT r[5] = {{g.Lon.Start, g.Lat.End}, {g.Lon.End, g.Lat.End}, {g.Lon.End, g.Lat.Start},
                     {g.Lon.Start, g.Lat.Start}, {g.Lon.Start, g.Lat.End}};
      MapToPage(doc, r, r, 5);
      b.Add(std::vector<GPOINT>(r, r + 5), false, true);
    }
    if (lines) {
      for (int axis = 0; axis < 2; ++axis) {
        const bool lon = axis == 0;
        const GraticuleAxis& a = lon ? g.Lon : g.Lat;
        if (!(g.Flags & (lon ? GRAT_SHOW_LON : GRAT_SHOW_LAT)))
          continue;
        b.axis = axis;
        const bool limit = (g.Flags & (lon ? GRAT_LIMIT_LON : GRAT_LIMIT_LAT)) != 0;
        int index = 0;
        // The index advances for limited lines as well, so label frequency does not depend on
        // which lines are drawn. With the limit set, only the lines at Start and End are stroked.
        for (double v : LineValues(a, true))
          b.LinearLine(a, index++, lon, v, limit && v != a.Start && v != a.End);
      }
    }
    return true;
  }
  // projected: about 10 device pixels a step, between 50 and 300 steps over a range
  const double rLon = std::fabs(g.Lon.End - g.Lon.Start), rLat = std::fabs(g.Lat.End - g.Lat.Start);
  double stepLon = rLon, stepLat = rLat;
  // Lines drawn on a device leave out points within half a pixel of them.
  const double tolerance =
      screen ? 0.05 * std::min(std::fabs(screen->tenPixels.x), std::fabs(screen->tenPixels.y)) : 0.0;
  if (screen) {
    GPOINT q[2] = {screen->centre, {screen->centre.x + screen->tenPixels.x, screen->centre.y + screen->tenPixels.y}};
    PageToMap(doc, q, q, 2);
    MapToCoordUnits(doc, g.GratUnitType, q, 2, false);
    // If the conversion fails, the steps stay at the full ranges, which bound then cuts to a
    // fiftieth.
    if (q[0].x != DBL_MAX && q[1].x != DBL_MAX && std::isfinite(q[0].x) && std::isfinite(q[1].x)) {
      stepLon = std::fabs(q[1].x - q[0].x);
      stepLat = std::fabs(q[1].y - q[0].y);
    }
  }
  // For a range of 360 the step is held between 1.2 and 7.2: a step of 0.01 becomes 1.2 and one of
  // 20 becomes 7.2.
  const auto bound = [](double range, double step) {
    if (range == 0)
      return step;
    if (step <= kTiny || range / step > 300)
      return range / 300;
    if (range / step < 50)
      return range / 50;
    return step;
  };
  stepLon = bound(rLon, stepLon);
  stepLat = bound(rLat, stepLat);
  if (g.GratUnitType == 3 && Type(doc) == 15) {
    stepLon = std::min(stepLon, 2.0);
    stepLat = std::min(stepLat, 2.0);
  }
  // A step of about zero would keep StepLine from advancing. A range with no width ends here when
  // no screen step is known, with neither fill nor lines.
  if (stepLon <= kTiny || stepLat <= kTiny)
    return true;
  if (fill) {
    std::vector<GPOINT> outline;
    // Appends one side of the fill's ring. Reversing also mirrors the break: 10 points with a
    // break at 3 have it at 7 afterwards. The rotation then puts the part after the break first,
    // so the jump inside the side disappears.
    const auto side = [&](std::vector<GPOINT> pts, int k, bool reverse) {
      if (reverse) {
        std::reverse(pts.begin(), pts.end());
        if (k > 0)
          k = static_cast<int>(pts.size()) - k;
      }
      if (k > 0 && k < static_cast<int>(pts.size()))
        std::rotate(pts.begin(), pts.begin() + k, pts.end());
      outline.insert(outline.end(), pts.begin(), pts.end());
    };
    std::vector<GPOINT> pts;
    int k = 0;
    // The sides follow each other around the range: up at Lon.Start, along Lat.End, back down at
    // Lon.End and back along Lat.Start, the last two reversed.
    GraticuleMeridianPoints(doc, g, g.Lon.Start, stepLat, &pts, &k);
    side(pts, k, false);
    GraticuleParallelPoints(doc, g, g.Lat.End, stepLon, &pts, &k);
    side(pts, k, false);
    GraticuleMeridianPoints(doc, g, g.Lon.End, stepLat, &pts, &k);
    side(pts, k, true);
    GraticuleParallelPoints(doc, g, g.Lat.Start, stepLon, &pts, &k);
    side(pts, k, true);
    if (!outline.empty() && (outline.back().x != outline.front().x || outline.back().y != outline.front().y))
      outline.push_back(outline.front());
    b.Add(std::move(outline), false, true);
  }
  if (!lines)
    return true;
  for (int axis = 0; axis < 2; ++axis) {
    const bool lon = axis == 0;
    const GraticuleAxis& a = lon ? g.Lon : g.Lat;
    if (!(g.Flags & (lon ? GRAT_SHOW_LON : GRAT_SHOW_LAT)))
      continue;
    b.axis = axis;
    const bool limit = (g.Flags & (lon ? GRAT_LIMIT_LON : GRAT_LIMIT_LAT)) != 0;
    // The page positions of the ends of the first line, which CurvedTicks needs to recognise a
    // meridian at 180 lying on the one at -180.
    GPOINT p0 = lon ? GPOINT{g.Lon.Start, g.Lat.Start} : GPOINT{g.Lon.Start, g.Lat.Start};
    GPOINT p1 = lon ? GPOINT{g.Lon.Start, g.Lat.End} : GPOINT{g.Lon.End, g.Lat.Start};
    CoordToPage(doc, g.GratUnitType, &p0);
    CoordToPage(doc, g.GratUnitType, &p1);
    // the lines' points (their projection is the work) on several threads,
    // then the pieces in order
    const std::vector<double> values = LineValues(a, false);
    const std::shared_ptr<const ProjectedLines> lines =
        AxisLines(doc, g, lon, values, lon ? stepLat : stepLon, tolerance);
    int index = -1;
    for (size_t line = 0; line < values.size(); ++line) {
      // Counted before short lines are left out, so a line that does not convert does not shift
      // the labels of those after it.
      ++index;
      const double v = values[line];
      const int k = lines->breaks[line];
      const std::vector<GPOINT>& pts = lines->points[line];
      const int n = static_cast<int>(pts.size());
      if (n < 2)
        continue;
      const bool skip = limit && v != a.Start && v != a.End;
      if (!skip) {
        // Points 0..k-1 lie before the break and k..n-1 after it. They become separate pieces so
        // that no stroke joins the two sides; with k = 0 the second piece is the whole line.
        if (k > 1)
          b.Add(std::vector<GPOINT>(pts.begin(), pts.begin() + k), false);
        if (n - k > 1)
          b.Add(std::vector<GPOINT>(pts.begin() + k, pts.end()), false);
      }
      b.CurvedTicks(a, index, pts, k, lon, v, p0, p1);
    }
  }
  return true;
}

namespace {

RECT PieceRect(const GraticulePiece& piece)
{
  // Rounds outwards so the rectangle covers the whole piece: 10.2..19.7 becomes 10..20. The piece
  // must have at least one point, or the starting values would be converted to LONG.
  double l = DBL_MAX, t = DBL_MAX, r = -DBL_MAX, bt = -DBL_MAX;
  for (const GPOINT& p : piece.points) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    bt = std::max(bt, p.y);
  }
  return RECT{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(t)), static_cast<LONG>(std::ceil(r)),
              static_cast<LONG>(std::ceil(bt))};
}

void Merge(RECT* into, const RECT& r)
{
  // A rectangle with left greater than right counts as empty and is replaced rather than widened.
  if (into->left > into->right) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

bool Meets(const RECT* clip, const RECT& r)
{
  // Touching edges count as meeting, so a level or upright line, whose rectangle may have no
  // height or width, is not lost. No clip lets everything through.
  return !clip || (r.left <= clip->right && r.right >= clip->left && r.top <= clip->bottom && r.bottom >= clip->top);
}

}  // namespace

bool DrawGraticule(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool extentOnly, int parts)
{
  if (!doc)
    return true;
  GraticuleRecord& record = doc->m_mapFrame.graticule;
  if (!(parts & (GRAT_PART_FILL | GRAT_PART_LINES)))
    return true;
  GraticuleRecord g;
  {
    // The user-interface thread changes the record (a sheet's Apply, Undo)
    // under the model's write lock; the drawing works on a copy.
    CModelReadScope read;
    g.CopyFrom(record);
  }
  if (!g.Shown())
    return true;
  // The range is computed into the copy, so the document's record keeps its stored one. An
  // extent-only call works with that stored range.
  if (!extentOnly && (g.Flags & GRAT_AUTO_RANGE))
    ComputeGraticuleLimitsOf(*doc, &g);
  GraticuleScreenStep screen;
  bool haveScreen = false;
  if (dc && !extentOnly) {
    double wx = 0, wy = 0, vx = 0, vy = 0;
    dc->GetWindowExt(&wx, &wy);
    dc->GetViewportExt(&vx, &vy);
    if (vx != 0 && vy != 0) {
      const RECT r = clip ? *clip : doc->GetPageRect();
      screen.centre = {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
      // Ten device pixels in page units: a window extent of 1000 over a viewport of 500 gives 20.
      screen.tenPixels = {std::fabs(10 * wx / vx), std::fabs(10 * wy / vy)};
      haveScreen = true;
    }
  }
  std::vector<GraticulePiece> pieces;
  if (!BuildGraticulePieces(*doc, g, parts, &pieces, haveScreen ? &screen : nullptr))
    return false;
  RECT extent;
  RectSetEmpty(&extent);
  bool ok = true;
  for (size_t i = 0; i < pieces.size() && ok; ++i) {
    const GraticulePiece& piece = pieces[i];
    const GraticuleAxis* axis = piece.axis == 1 ? &g.Lat : &g.Lon;
    if (piece.label) {
      // The font height is in points, 72 to the inch.
      const double size = double(g_logPerInch) * axis->LabelFont.height / 72.0;
      FONTBUNDLE font;
      font.CopyFields(axis->LabelFont);
      // The low two bits of the font flags are replaced by the alignment of this label.
      font.flags = static_cast<WORD>((font.flags & ~3) | piece.align);
      IMARECT box{0, 0, 0, 0};
      // Without a context the box stays empty, and the label adds only its anchor to the extent.
      if (dc && size > 0) {
        dc->SetFontAttributes(&font, &doc->GetFontTable(), size, (font.flags & vkc::FONT_BOLD) ? 7 : 4);
        dc->MTXGetTextBounds(piece.text.c_str(), &box);
      }
      // the box about the anchor, turned so that its baseline runs along the line
      const GPOINT a = piece.anchor;
      GPOINT corners[4] = {{a.x + box.left, a.y + box.top}, {a.x + box.right, a.y + box.top},
                           {a.x + box.right, a.y + box.bottom}, {a.x + box.left, a.y + box.bottom}};
      GraticulePiece turned;
      // Turns the box about the anchor. With h = 1 and g = 0 a corner 10 to the right of the
      // anchor moves to 10 less in y.
      for (GPOINT& p : corners)
        turned.points.push_back({a.x + piece.g * (p.x - a.x) + piece.h * (p.y - a.y),
                                 a.y - piece.h * (p.x - a.x) + piece.g * (p.y - a.y)});
      const RECT r = PieceRect(turned);
      // Merged before the clip test, so labels outside the clip still count in the extent, as the
      // other pieces do below.
      Merge(&extent, r);
      if (extentOnly || !dc || size <= 0 || !Meets(clip, r))
        continue;
      // the context turns text by its own angle about the anchor
      dc->SetTextAngle(std::atan2(piece.h, piece.g) * 180 / M_PI);
      dc->MTXTextOutAt(a, piece.text.c_str());
      // Set back so that text drawn later through the same context is not turned.
      dc->SetTextAngle(0);
      continue;
    }
    const RECT r = PieceRect(piece);
    Merge(&extent, r);
    if (extentOnly || !dc || !Meets(clip, r))
      continue;
    const int n = static_cast<int>(piece.points.size());
    if (piece.fill) {
      dc->SetFillBundle(&g.BkFill, &doc->GetFillPatternTable());
      dc->Polygon(piece.points.data(), n);
      continue;
    }
    dc->SetLineBundle(&axis->Line, &doc->GetLineStyleTable());
    dc->Polyline(piece.points.data(), n);
    // A nonzero result stops the loop and makes the function return false; the extent stored below
    // then covers only the pieces handled so far.
    if (dc->CallProgress())
      ok = false;
  }
  // The read scope keeps out changes to the model, and the mutex keeps out other drawings storing
  // their extent at the same time.
  CModelReadScope read;
  std::lock_guard<std::mutex> lock(ExtentLock());
  record.DrawnExtent = extent;
  return ok;
}

void InstallGraticuleDrawing()
{
  // Starts from the hooks already set and replaces only the graticule entry, so the others stay in
  // force.
  DocDrawHooks hooks = GetDocDrawHooks();
  hooks.drawGraticule = [](CPlotDoc* doc, CProgressGDC* dc, const RECT* rect, int mode, int parts) {
    return DrawGraticule(doc, dc, rect, mode == 1, parts);
  };
  SetDocDrawHooks(hooks);
}
