/*
 * Builds the outline of the zone within a given width of a point, curve or area and makes an area
 * object of it. BuildOffsetRing draws a raw parallel ring, TrimOffsetOutline drops what lies at
 * the wrong distance and splits off pinched parts, and RemoveRingLoops cuts out crossings. Curve
 * zones then pass through CurveBufferSplit, area zones through merging and removal of parts inside
 * the source. Rings lie back to back in one point vector with a list of their counts, and optional
 * markers run in step with the points, so an edit must change these together.
 */
#include "analysis/BufferZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/Geometry.h"
#include "objects/RingRepair.h"
#include "vazudur2/ImaPolygon.h"
#include "zadeva/Arcs.h"

namespace {

constexpr double kEps = 1e-6;
constexpr double kRadToDeg = 57.295779513082195;

bool Near(const GPOINT& a, const GPOINT& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }

double Dist(const GPOINT& a, const GPOINT& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point lies in the segment's bounding box enlarged by d.
bool InBoxOf(const GPOINT& p, const GPOINT& a, const GPOINT& b, double d)
{
  return p.x >= std::min(a.x, b.x) - d && p.x <= std::max(a.x, b.x) + d && p.y >= std::min(a.y, b.y) - d &&
         p.y <= std::max(a.y, b.y) + d;
}

bool BoxesMeet(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d)
{
  return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

void Erase(PointVec& out, PointMarkers* m, int from, int to)  // [from, to)
{
  if (to <= from) return;
  out.erase(out.begin() + from, out.begin() + to);
  if (m) m->erase(m->begin() + from, m->begin() + to);
}

void AppendUnlessLast(PointVec& out, const GPOINT& p)
{
  if (out.empty() || !Near(out.back(), p)) out.push_back(p);
}

// A uniform grid over the segments of a polyline, for the distance queries
// of long sources: gives the segment indices whose enlarged boxes may hold a
// point. Short sources are scanned directly.
class SegmentGrid {
 public:
  // Enters each segment in every cell that its box, enlarged by reach, touches, so a query needs
  // to look at one cell only. One pass counts the entries per cell, a running sum turns the counts
  // into start positions, and a second pass writes the segment numbers in rising order.
  SegmentGrid(const GPOINT* pts, int count, double reach) : m_pts(pts), m_count(count)
  {
    if (count < 64) return;
    GRECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < count; ++i) {
      b.left = std::min(b.left, pts[i].x);
      b.right = std::max(b.right, pts[i].x);
      b.top = std::min(b.top, pts[i].y);
      b.bottom = std::max(b.bottom, pts[i].y);
    }
    m_x0 = b.left - reach;
    m_y0 = b.top - reach;
    const double w = b.right - b.left + 2 * reach, h = b.bottom - b.top + 2 * reach;
    const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
    // A cell is at least reach wide, which limits how many cells the enlargement adds. For 100
    // points in an enlarged extent of 1000 units with reach 10, side is 10 and a cell is 100
    // units.
    m_cell = std::max(std::max(w, h) / side, reach);
    if (!(m_cell > 0)) return;
    m_nx = std::max(1, static_cast<int>(w / m_cell) + 1);
    m_ny = std::max(1, static_cast<int>(h / m_cell) + 1);
    m_start.assign(static_cast<size_t>(m_nx) * m_ny + 1, 0);
    auto forCells = [&](int j, auto&& f) {
      const GPOINT& a = pts[j - 1];
      const GPOINT& c = pts[j];
      const int x0 = Cx(std::min(a.x, c.x) - reach), x1 = Cx(std::max(a.x, c.x) + reach);
      const int y0 = Cy(std::min(a.y, c.y) - reach), y1 = Cy(std::max(a.y, c.y) + reach);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) f(y * m_nx + x);
    };
    // Counts go to slot c + 1, so after the sum the entries of cell c run from m_start[c] up to,
    // not including, m_start[c + 1]. Counts of 2, 0 and 3 give 0, 2, 2, 5.
    for (int j = 1; j < count; ++j) forCells(j, [&](int c) { ++m_start[c + 1]; });
    for (size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
    m_items.resize(m_start.back());
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (int j = 1; j < count; ++j) forCells(j, [&](int c) { m_items[fill[c]++] = j; });
    m_ok = true;
  }

  // Calls f(j) for the candidate segments pts[j-1]→pts[j] in ascending j;
  // stops when f returns false.
  template <class F>
  void ForCandidates(const GPOINT& p, F&& f) const
  {
    if (!m_ok) {
      for (int j = 1; j < m_count; ++j)
        if (!f(j)) return;
      return;
    }
    const int x = static_cast<int>((p.x - m_x0) / m_cell), y = static_cast<int>((p.y - m_y0) / m_cell);
    // The grid covers the source's extent enlarged by reach, so a point off the grid has no
    // segment within reach and f is not called.
    if (x < 0 || y < 0 || x >= m_nx || y >= m_ny) return;
    const int c = y * m_nx + x;
    for (int k = m_start[c]; k < m_start[c + 1]; ++k)
      if (!f(m_items[k])) return;
  }

 private:
  int Cx(double v) const { return std::clamp(static_cast<int>((v - m_x0) / m_cell), 0, m_nx - 1); }
  int Cy(double v) const { return std::clamp(static_cast<int>((v - m_y0) / m_cell), 0, m_ny - 1); }
  const GPOINT* m_pts;
  int m_count;
  bool m_ok = false;
  double m_x0 = 0, m_y0 = 0, m_cell = 0;
  int m_nx = 0, m_ny = 0;
  std::vector<int> m_start, m_items;
};

// A grid over the segments points[i]→points[i+1], first ≤ i < last, for
// finding the segments whose boxes meet a query box.
class SegmentIndex {
 public:
  // Reads pts[last] as the end of the last segment, so last must be a valid index. Segments are
  // entered by their plain boxes; a caller wanting a margin widens the query box. The index does
  // not follow later changes of the points and must then be rebuilt.
  SegmentIndex(const GPOINT* pts, int first, int last) : m_first(first), m_last(last)
  {
    const int n = last - first;
    if (n <= 0) return;
    double x0 = pts[first].x, x1 = x0, y0 = pts[first].y, y1 = y0;
    for (int i = first; i <= last; ++i) {
      x0 = std::min(x0, pts[i].x);
      x1 = std::max(x1, pts[i].x);
      y0 = std::min(y0, pts[i].y);
      y1 = std::max(y1, pts[i].y);
    }
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 1024);
    m_x0 = x0;
    m_y0 = y0;
    // The lower limit keeps a purely vertical or horizontal run, with no extent in one direction,
    // from giving a cell size of zero to divide by.
    m_cw = std::max((x1 - x0) / side, 1e-12);
    m_ch = std::max((y1 - y0) / side, 1e-12);
    m_nx = m_ny = side;
    m_start.assign(static_cast<size_t>(m_nx) * m_ny + 1, 0);
    auto each = [&](int i, auto&& f) {
      const int cx0 = Cx(std::min(pts[i].x, pts[i + 1].x)), cx1 = Cx(std::max(pts[i].x, pts[i + 1].x));
      const int cy0 = Cy(std::min(pts[i].y, pts[i + 1].y)), cy1 = Cy(std::max(pts[i].y, pts[i + 1].y));
      for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x) f(y * m_nx + x);
    };
    for (int i = first; i < last; ++i) each(i, [&](int c) { ++m_start[c + 1]; });
    for (size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
    m_items.resize(m_start.back());
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (int i = first; i < last; ++i) each(i, [&](int c) { m_items[fill[c]++] = i; });
  }

  // The segments whose cells meet the box, ascending and without repeats.
  void Query(double x0, double y0, double x1, double y1, std::vector<int>& out) const
  {
    out.clear();
    if (m_last <= m_first) return;
    for (int y = Cy(y0); y <= Cy(y1); ++y)
      for (int x = Cx(x0); x <= Cx(x1); ++x) {
        const int c = y * m_nx + x;
        out.insert(out.end(), m_items.begin() + m_start[c], m_items.begin() + m_start[c + 1]);
      }
    // A segment crossing several cells is found once in each of them. RemoveRingLoops needs the
    // ascending order to take the lowest crossing first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  int Cx(double v) const { return std::clamp(static_cast<int>((v - m_x0) / m_cw), 0, m_nx - 1); }
  int Cy(double v) const { return std::clamp(static_cast<int>((v - m_y0) / m_ch), 0, m_ny - 1); }
  int m_first, m_last;
  double m_x0 = 0, m_y0 = 0, m_cw = 1, m_ch = 1;
  int m_nx = 1, m_ny = 1;
  std::vector<int> m_start, m_items;
};

constexpr int kIndexFrom = 96;  // rings shorter than this are scanned directly

}  // namespace

// Flattens the arc around centre into count points and appends them. A count under 2 or a failed
// conversion returns false before out is touched. Where the converted ends miss start or end by
// more than kEps, the exact points are added so that the outline still joins.
bool ArcToCurvePoints(const GPOINT& start, const GPOINT& end, const GPOINT& centre, double radius, int count,
                      PointVec& out)
{
  if (count < 2) return false;
  const double r = std::fabs(radius);
  const double arc[8] = {centre.x - r, centre.y + r, centre.x + r, centre.y - r, start.x, start.y, end.x, end.y};
  PointVec buffer(static_cast<size_t>(count));
  if (gfQARDArcToCurve(arc, count, buffer.data(), nullptr) == 0) return false;
  if (!Near(buffer.front(), start)) AppendUnlessLast(out, start);
  out.insert(out.end(), buffer.begin(), buffer.end());
  if (!Near(buffer.back(), end)) AppendUnlessLast(out, end);
  return true;
}

// Appends a ring lying width to one side of a closed path whose last point repeats the first;
// reversing the path moves the ring to the other side. Neighbouring points must differ, as the
// angle formula divides by both edge lengths. The ring can still cross itself or come too near the
// path, which TrimOffsetOutline deals with. Returns the number of points appended.
int BuildOffsetRing(const GPOINT* path, int count, double width, double tolerance, PointVec& out,
                    PointMarkers* markers)
{
  const size_t first = out.size();
  const double far = width + width * tolerance;
  auto emit = [&](const GPOINT& p, std::uint8_t mark) {
    out.push_back(p);
    if (markers) markers->push_back(mark);
  };
  for (int i = 0; i <= count - 2; ++i) {
    const GPOINT& prev = i == 0 ? path[count - 2] : path[i - 1];
    const GPOINT& cur = path[i];
    const GPOINT& next = path[i + 1];
    const double a = Dist(prev, next), b = Dist(prev, cur), c = Dist(cur, next);
    // The law of cosines gives the angle between the two edges at cur: 180 degrees on a straight
    // line, 0 where the path turns back. The clamp absorbs rounding that would push the value past
    // 1 and make acos return NaN.
    double cosine = (c * c + b * b - a * a) / (2 * c * b);
    cosine = std::clamp(cosine, -1.0, 1.0);
    const double theta = std::acos(cosine);
    const double deg = theta * kRadToDeg;
    const double dev = std::fabs(deg - 180);
    // A vertex on a straight line adds nothing to the outline; only vertex 0 still gets its offset
    // point below.
    if (dev < 0.01 && i >= 1) continue;
    GPOINT A;
    PerpendicularOffsetPoint(prev, cur, -width, &A);
    // For a curve's path, which runs out and back, these are the two ends: 4 vertices give 7 path
    // points, and (7 - 1) / 2 = 3 is the far end. The marked points are thus the end caps.
    const std::uint8_t mark = (i == 0 || i == (count - 1) / 2) ? 1 : 0;
    if (dev < 0.01) {
      if (out.empty() || !Near(out.back(), A)) emit(A, mark);
      continue;
    }
    GPOINT B;
    PerpendicularOffsetPoint(next, cur, width, &B);
    const GPOINT quad[4] = {prev, cur, next, prev};
    const double s = PolygonSignedArea(quad, 4);
    // A negative area means the ring runs on the inner side of the bend, where the two offset
    // lines meet in one point M, at 90 degrees 1.41 times width from cur. A path turning straight
    // back has area 0 and takes the arc branch, which gives a round cap.
    if (s < 0) {
      GPOINT M;
      PerpendicularOffsetPoint(cur, A, -width * std::tan(1.5707963267949 - theta * 0.5), &M);
      const double m = Dist(M, cur);
      // An inner corner farther from the vertex than both edges are long lies beyond them and is
      // left out.
      if (!out.empty() && m >= b && m >= c && m >= far) continue;
      if (out.empty() || !Near(out.back(), M)) emit(M, mark);
    } else {
      // One point for each 10 degrees of turn plus the two ends: a right angle gives k = 9 and 11
      // points, a full reversal k = 18 and 20 points.
      const int k = static_cast<int>((180 - deg) / 10);
      const size_t before = out.size();
      if (!ArcToCurvePoints(A, B, cur, width, k + 2, out)) return static_cast<int>(out.size() - first);
      if (markers) markers->resize(markers->size() + (out.size() - before), mark);
    }
  }
  const size_t appended = out.size() - first;
  if (appended > 2 && out[first] != out.back()) {
    const GPOINT p = out[first];
    emit(p, markers ? (*markers)[first] : 0);
  }
  return static_cast<int>(out.size() - first);
}

// Tests the run of points from first up to, not including, end. Neighbouring segments share a
// point and are not compared, hence j starts at i + 2.
bool PolylineSelfIntersects(const GPOINT* points, int first, int end)
{
  if (end - first < kIndexFrom) {
    for (int i = first; i < end - 3; ++i)
      for (int j = i + 2; j < end - 1; ++j) {
        if (!BoxesMeet(points[i], points[i + 1], points[j], points[j + 1])) continue;
        GPOINT x;
        if (SegmentsIntersect(points[i], points[i + 1], points[j], points[j + 1], &x)) return true;
      }
    return false;
  }
  const SegmentIndex index(points, first, end - 1);
  std::vector<int> cand;
  for (int i = first; i < end - 3; ++i) {
    const GPOINT& a = points[i];
    const GPOINT& b = points[i + 1];
    index.Query(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), cand);
    for (int j : cand) {
      if (j < i + 2) continue;
      if (!BoxesMeet(a, b, points[j], points[j + 1])) continue;
      GPOINT x;
      if (SegmentsIntersect(a, b, points[j], points[j + 1], &x)) return true;
    }
  }
  return false;
}

// Removes loops from the closed ring in [first, end) and moves end to the new limit; points behind
// the ring shift down with it. A ring left with fewer than minimumPoints is erased whole, which
// the caller sees as end == first. Segments with a marked end point take no part.
bool RemoveRingLoops(PointVec& out, PointMarkers* markers, int first, int& end, int minimumPoints)
{
  auto marked = [&](int i) { return markers && (*markers)[i] != 0; };
  int b = first;
  bool done = false;
  std::unique_ptr<SegmentIndex> index;
  int indexEnd = -1;
  std::vector<int> cand;
  while (!done && b < end - 3) {
    if (marked(b) || marked(b + 1)) {
      ++b;
      continue;
    }
    bool again = false;
    // The candidate segments j: all of them for short rings, else those the
    // index finds near S1 (rebuilt after each change of the ring).
    if (end - first >= kIndexFrom && (!index || indexEnd != end)) {
      index = std::make_unique<SegmentIndex>(out.data(), first, end - 1);
      indexEnd = end;
    }
    cand.clear();
    if (index) {
      const GPOINT& p = out[b];
      const GPOINT& q = out[b + 1];
      index->Query(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y), cand);
    } else {
      for (int j = b + 2; j <= end - 2; ++j) cand.push_back(j);
    }
    for (int j : cand) {
      if (j < b + 2 || j > end - 2) continue;
      if (marked(j) || marked(j + 1)) continue;
      // The first and last segments meet at the closing point, which is not a crossing.
      if (b == first && j + 2 == end) continue;
      if (!BoxesMeet(out[b], out[b + 1], out[j], out[j + 1])) continue;
      GPOINT x;
      if (!SegmentsIntersect(out[b], out[b + 1], out[j], out[j + 1], &x)) continue;
      // A stretch that crosses itself is passed over here; its inner crossings can be met when b
      // reaches them.
      if (PolylineSelfIntersects(out.data(), b + 1, j)) continue;
      // The stretch is cut out if it has less than half the points. In a ring of 12 with b = 2 and
      // j = 5, the distance 3 is below 6: point 3 becomes the crossing, points 4 and 5 go, and end
      // falls by 2.
      if (j - b < (end - first) / 2) {
        if (!Near(x, out[b]) && !Near(x, out[j + 1])) out[b + 1] = x;
        Erase(out, markers, b + 2, j + 1);
        end -= j - b - 1;
        again = true;
        // The points have moved, so the index no longer fits. b stays where it is, because its
        // changed segment can cross others too.
        index.reset();
      } else {
        // Here the stretch is the larger part and becomes the ring, with the crossing at both
        // ends. With 12 points, first = 0, b = 1 and j = 9, points 1 to 10 stay. The tail is
        // erased before the head so that the indices still hold.
        if (out[b] != x) out[b] = x;
        if (out[j + 1] != x) out[j + 1] = x;
        Erase(out, markers, j + 2, end);
        end = j + 2;
        Erase(out, markers, first, b);
        end -= b - first;
        done = true;
      }
      break;
    }
    if (!again && !done) ++b;
  }
  if (end - first < minimumPoints) {
    Erase(out, markers, first, end);
    end = first;
  } else if (out[first] != out[end - 1]) {
    out[end - 1] = out[first];
  }
  return true;
}

// Cleans the raw ring that begins at out[start]. Pinched-off parts move to the front of out and
// ringCounts, and start rises by their length, so the caller must go on with the new start. The
// remaining ring is not entered in ringCounts; the caller does that if enough points are left. The
// result is always true, even when nothing remains.
bool TrimOffsetOutline(const GPOINT* source, int sourceCount, double width, double tolerance, PointVec& out,
                       RingCounts& ringCounts, PointMarkers* markers, int& start, int minimumPoints)
{
  // With width 10 and tolerance 0.01, a point must be at least 9.9 from every source segment and
  // under 10.1 from at least one.
  const double nearD = width - width * tolerance, farD = width + width * tolerance;
  const double near2 = nearD * nearD, far2 = farD * farD;
  auto marked = [&](int i) { return markers && (*markers)[i] != 0; };

  // 1. The distance band. Points are compacted in place.
  {
    const SegmentGrid grid(source, sourceCount, farD);
    const int n = static_cast<int>(out.size());
    int w = start;
    for (int i = start; i < n; ++i) {
      bool keep;
      if (i == n - 1) {
        keep = true;  // the closing point is not tested
      } else if (marked(i)) {
        keep = true;
      } else if (sourceCount < 2) {
        keep = false;
      } else {
        const GPOINT p = out[i];
        bool within = false, tooNear = false;
        grid.ForCandidates(p, [&](int j) {
          if (!InBoxOf(p, source[j - 1], source[j], farD)) return true;
          const double e = PointSegmentDistanceSq(p, source[j - 1], source[j]);
          if (e < near2) {
            tooNear = true;
            // One segment that is too near settles the matter. One within range does not, since a
            // later one can still be too near, so that scan goes on.
            return false;
          }
          if (e < far2) within = true;
          return true;
        });
        keep = !tooNear && within;
      }
      if (keep) {
        out[w] = out[i];
        if (markers) (*markers)[w] = (*markers)[i];
        ++w;
      }
    }
    out.resize(w);
    if (markers) markers->resize(w);
  }
  // 2.
  if (static_cast<int>(out.size()) - start < minimumPoints) {
    Erase(out, markers, start, static_cast<int>(out.size()));
    return true;
  }
  // 3.
  if (out[start] != out.back()) out.back() = out[start];
  // 4. Pinches against the source.
  {
    const int vertexCount = sourceCount - 1;
    std::unique_ptr<SegmentIndex> vertexIndex;
    if (sourceCount >= kIndexFrom) vertexIndex = std::make_unique<SegmentIndex>(source, 0, sourceCount - 1);
    std::vector<int> cand;
    int runStart = -1;
    int u = start;
    while (u < static_cast<int>(out.size()) - 1) {
      if (marked(u) && marked(u + 1)) {
        ++u;
        continue;
      }
      // A bridge is an outline segment passing nearer than nearD to a source vertex. It can arise
      // where the distance band removed the points between two good parts, which are then joined
      // by a straight line across the source.
      bool bridge = false;
      const GPOINT a = out[u], b = out[u + 1];
      auto test = [&](int k) {
        if (!InBoxOf(source[k], a, b, nearD)) return false;
        return PointSegmentDistanceSq(source[k], a, b) < near2;
      };
      if (vertexIndex) {
        vertexIndex->Query(std::min(a.x, b.x) - nearD, std::min(a.y, b.y) - nearD, std::max(a.x, b.x) + nearD,
                           std::max(a.y, b.y) + nearD, cand);
        for (int k : cand) {
          // A source segment k→k+1 in the cells holds the vertices k and k+1.
          if ((k < vertexCount && test(k)) || (k + 1 < vertexCount && test(k + 1))) {
            bridge = true;
            break;
          }
        }
      } else {
        for (int k = 0; k < vertexCount; ++k)
          if (test(k)) {
            bridge = true;
            break;
          }
      }
      if (!bridge) {
        ++u;
        continue;
      }
      // Bridges work in pairs: the first is only remembered, and the points up to the next one
      // form the pinched part. With bridges at segments 5 and 12 the run is points 6 to 12, so L
      // is 7.
      if (runStart < 0) {
        runStart = u + 1;
        ++u;
        continue;
      }
      const int r = runStart;
      const int L = u - r + 1;
      runStart = -1;
      // One or two points enclose nothing and are dropped; the outline then joins across the gap.
      if (L < 3) {
        Erase(out, markers, r, u + 1);
        u = r;
        continue;
      }
      // Move r..u to the front as a ring of its own.
      PointVec loop(out.begin() + r, out.begin() + u + 1);
      PointMarkers loopMarks;
      if (markers) loopMarks.assign(markers->begin() + r, markers->begin() + u + 1);
      Erase(out, markers, r, u + 1);
      int ringLen = L;
      if (loop.front() != loop.back()) {
        loop.push_back(loop.front());
        if (markers) loopMarks.push_back(loopMarks.front());
        ++ringLen;
      }
      // In front, the new ring leaves the one still being walked at the end of out, where start
      // marks it. In the example the closing copy makes ringLen 8, so start first rises by 8.
      out.insert(out.begin(), loop.begin(), loop.end());
      if (markers) markers->insert(markers->begin(), loopMarks.begin(), loopMarks.end());
      ringCounts.insert(ringCounts.begin(), ringLen);
      start += ringLen;
      int ringEnd = ringLen;
      RemoveRingLoops(out, markers, 0, ringEnd, minimumPoints);
      const int shrink = ringLen - ringEnd;
      if (ringEnd == 0)
        ringCounts.erase(ringCounts.begin());
      else
        ringCounts[0] = ringEnd;
      // If loop removal shortens the new ring from 8 to 6 points, start drops by 2 again. With r =
      // 6 the walk resumes at 6 + 6 = 12, where the former point 13 now lies.
      start -= shrink;
      // The former out[u + 1] now follows the removed run at r, shifted by
      // the ring put in front.
      u = r + ringEnd;
    }
  }
  // 5.
  if (static_cast<int>(out.size()) - start < minimumPoints) {
    Erase(out, markers, start, static_cast<int>(out.size()));
    return true;
  }
  if (out[start] != out.back()) out.back() = out[start];
  int end = static_cast<int>(out.size());
  RemoveRingLoops(out, markers, start, end, minimumPoints);
  return true;
}

bool PointNearPolyline(const GPOINT* points, int count, GPOINT p, double distance)
{
  const double d2 = distance * distance;
  for (int i = 1; i < count; ++i) {
    if (!InBoxOf(p, points[i - 1], points[i], distance)) continue;
    if (PointSegmentDistanceSq(p, points[i - 1], points[i]) < d2) return true;
  }
  return false;
}

// Goes ring by ring, so the gap between one ring's last point and the next ring's first is not
// taken for a segment.
bool PointNearRings(const GPOINT* points, const int* ringCounts, int ringCount, GPOINT p, double distance)
{
  int offset = 0;
  for (int r = 0; r < ringCount; ++r) {
    if (PointNearPolyline(points + offset, ringCounts[r], p, distance)) return true;
    offset += ringCounts[r];
  }
  return false;
}

// TrimOffsetOutline compares an outline with its own source ring only; this pass tests the
// vertices against all source rings. A ring above 4 points loses the single vertex, a smaller one
// goes altogether. After an erase the index stays, because the next vertex or ring has moved into
// its place.
bool RemoveVerticesNearSource(const GPOINT* source, const int* sourceRingCounts, int sourceRingCount,
                              PointVec& out, RingCounts& outRingCounts, double width, double tolerance)
{
  const double nearD = width - width * tolerance;
  int offset = 0;
  for (size_t r = 0; r < outRingCounts.size();) {
    bool ringRemoved = false;
    for (int i = 0; i < outRingCounts[r];) {
      if (!PointNearRings(source, sourceRingCounts, sourceRingCount, out[offset + i], nearD)) {
        ++i;
        continue;
      }
      if (outRingCounts[r] > 4) {
        out.erase(out.begin() + offset + i);
        --outRingCounts[r];
      } else {
        out.erase(out.begin() + offset, out.begin() + offset + outRingCounts[r]);
        outRingCounts.erase(outRingCounts.begin() + static_cast<long>(r));
        ringRemoved = true;
        break;
      }
    }
    if (!ringRemoved) offset += outRingCounts[r++];
  }
  return true;
}

// Splits an outline that runs along both sides of the curve where it passes too close to it. Each
// outline segment nearer than 0.99 width to a tested curve vertex is a cut. Fewer than two cuts or
// an odd number returns false and changes nothing; otherwise the points from start on are replaced
// by the new rings.
bool CurveBufferSplit(const GPOINT* curve, int n, double width, PointVec& out, RingCounts& ringCounts, int start)
{
  const double reach = 0.99 * width, reach2 = reach * reach;
  std::vector<int> s;
  for (int u = start; u + 1 < static_cast<int>(out.size()); ++u) {
    for (int k = 0; k <= n - 2; ++k) {
      if (!InBoxOf(curve[k], out[u], out[u + 1], reach)) continue;
      if (PointSegmentDistanceSq(curve[k], out[u], out[u + 1]) < reach2) {
        s.push_back(u);
        break;
      }
    }
  }
  const int m = static_cast<int>(s.size());
  if (m < 2 || m % 2 != 0) return false;
  const int total = static_cast<int>(out.size());
  std::vector<PointVec> rings;
  auto span = [&](PointVec& ring, int from, int to) {  // out[from..to] inclusive
    for (int i = from; i <= to && i < total; ++i) ring.push_back(out[i]);
  };
  PointVec first;
  span(first, start, s[0]);
  span(first, s[m - 1] + 1, total - 1);
  rings.push_back(std::move(first));
  // Pairs the cuts from the outside in, the way out with the way back. With four cuts, the first
  // ring above has the points up to s[0] and after s[3], ring 1 joins s[0]+1..s[1] with
  // s[2]+1..s[3], and ring 2 is s[1]+1..s[2] alone.
  for (int k = 1; k <= m / 2; ++k) {
    PointVec ring;
    span(ring, s[k - 1] + 1, s[k]);
    if (k != m / 2) span(ring, s[m - k - 1] + 1, s[m - k]);
    rings.push_back(std::move(ring));
  }
  out.resize(start);
  for (auto& ring : rings) {
    if (!ring.empty() && !Near(ring.front(), ring.back())) ring.push_back(ring.front());
    // Pieces under 4 points are dropped, so a split can succeed with no ring left;
    // BuildCurveBufferOutline checks for that.
    if (ring.size() < 4) continue;
    out.insert(out.end(), ring.begin(), ring.end());
    ringCounts.push_back(static_cast<int>(ring.size()));
  }
  return true;
}

// Appends a full circle flattened to 36 points, starting at the largest x. On failure zone keeps
// its former length.
bool BuildPointBufferOutline(const GPOINT& position, double width, PointVec& zone)
{
  const size_t before = zone.size();
  const GPOINT start{position.x + width, position.y};
  if (!(width > 0) || !ArcToCurvePoints(start, start, position, width, 36, zone)) return false;
  if (zone.size() - before < 4) {
    zone.resize(before);
    return false;
  }
  return true;
}

bool BuildCurveBufferOutline(const GPOINT* vertices, int n, double width, double tolerance, PointVec& zone,
                             RingCounts& zoneCounts)
{
  PointVec v;
  v.reserve(n);
  // Drops repeated neighbours, since an edge without length would make BuildOffsetRing divide by
  // zero.
  for (int i = 0; i < n; ++i)
    if (v.empty() || v.back() != vertices[i]) v.push_back(vertices[i]);
  const int m = static_cast<int>(v.size());
  if (m < 2 || !(width > 0)) return false;
  // With the curve's ends less than two widths apart, the end caps can reach into each other.
  // Their points are then marked, which exempts them from the distance band and from loop removal
  // inside TrimOffsetOutline.
  const bool close = Dist(v.front(), v.back()) < 2 * width;
  PointVec path(v);
  // Going out and back turns the open curve into a closed path, so an offset to one side covers
  // both: vertices 0 1 2 3 become 0 1 2 3 2 1 0.
  for (int i = m - 2; i >= 0; --i) path.push_back(v[i]);
  PointVec outline;
  PointMarkers marks;
  PointMarkers* mk = close ? &marks : nullptr;
  BuildOffsetRing(path.data(), static_cast<int>(path.size()), width, tolerance, outline, mk);
  RingCounts counts;
  int start = 0;
  TrimOffsetOutline(v.data(), m, width, tolerance, outline, counts, mk, start, 4);
  const bool split = CurveBufferSplit(v.data(), m, width, outline, counts, start);
  if (!split) {
    if (static_cast<int>(outline.size()) - start >= 4)
      counts.push_back(static_cast<int>(outline.size()) - start);
    else
      outline.resize(start);
  } else if (outline.size() < 4) {
    return false;
  }
  int offset = 0;
  for (size_t r = 0; r < counts.size();) {
    int end = offset + counts[r];
    // Runs without markers, so crossings at the end caps are now removed as well. Later rings
    // shift down, hence offset advances by the shortened length.
    RemoveRingLoops(outline, nullptr, offset, end, 4);
    if (end == offset) {
      counts.erase(counts.begin() + static_cast<long>(r));
    } else {
      counts[r] = end - offset;
      offset = end;
      ++r;
    }
  }
  if (counts.empty()) return false;
  zone.insert(zone.end(), outline.begin(), outline.end());
  zoneCounts.insert(zoneCounts.end(), counts.begin(), counts.end());
  return true;
}

namespace {

// Orients rings: outer rings (inside an even number of others) counter-
// clockwise and holes clockwise; reversed for an inside buffer.
void OrientForBuffer(PointVec& pts, const RingCounts& counts, bool inside)
{
  std::vector<int> offsets;
  int o = 0;
  for (int c : counts) {
    offsets.push_back(o);
    o += c;
  }
  for (size_t r = 0; r < counts.size(); ++r) {
    const GPOINT* ring = pts.data() + offsets[r];
    int depth = 0;
    for (size_t q = 0; q < counts.size(); ++q) {
      if (q == r || counts[q] < 3) continue;
      if (PointInRing(ring[0], pts.data() + offsets[q], counts[q]) > 0) ++depth;
    }
    const bool outer = depth % 2 == 0;
    // BuildOffsetRing offsets to one fixed side, so a ring's direction decides on which side its
    // zone falls. A ring of zero area has no direction and stays as it is.
    const bool wantCcw = outer != inside;
    const double s = PolygonSignedArea(ring, counts[r]);
    if ((s > 0) != wantCcw && s != 0) std::reverse(pts.begin() + offsets[r], pts.begin() + offsets[r] + counts[r]);
  }
}

}  // namespace

namespace {

// Whether any zone vertex (but the closing ones) may lie inside or on the
// source by the even-odd rule: a ray count over edges kept in horizontal
// strips, with every vertex within 1e-7 of an edge counted as "may". false
// means the removal of vertices inside the source has nothing to do.
bool AnyZoneVertexInsideSource(const PointVec& zone, const RingCounts& zoneCounts, const GPOINT* src,
                               const RingCounts& srcCounts)
{
  constexpr double kNear = 1e-7;
  struct E {
    GPOINT a, b;
  };
  std::vector<E> edges;
  double y0 = 1e300, y1 = -1e300;
  int off = 0;
  for (int c : srcCounts) {
    for (int i = 0; i < c; ++i) {
      const GPOINT& a = src[off + i];
      // The wrap to point 0 closes a ring stored open; in a closed ring that edge has no length
      // and is skipped.
      const GPOINT& b = src[off + (i + 1) % c];
      if (a == b) continue;
      edges.push_back({a, b});
      y0 = std::min(y0, std::min(a.y, b.y));
      y1 = std::max(y1, std::max(a.y, b.y));
    }
    off += c;
  }
  if (edges.empty()) return false;
  // 400 edges give 20 strips. An edge goes into each strip its height range touches, widened by
  // kNear, so a vertex needs to look in one strip only.
  const int nb = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(edges.size()))), 1, 4096);
  const double h = std::max((y1 - y0) / nb, 1e-12);
  auto bucket = [&](double y) { return std::clamp(static_cast<int>((y - y0) / h), 0, nb - 1); };
  std::vector<std::vector<int>> strips(nb);
  for (int k = 0; k < static_cast<int>(edges.size()); ++k) {
    const E& e = edges[k];
    for (int b = bucket(std::min(e.a.y, e.b.y) - kNear); b <= bucket(std::max(e.a.y, e.b.y) + kNear); ++b)
      strips[b].push_back(k);
  }
  off = 0;
  for (int c : zoneCounts) {
    for (int i = 0; i + 1 < c; ++i) {
      const GPOINT& p = zone[off + i];
      if (p.y < y0 - kNear || p.y > y1 + kNear) continue;
      bool odd = false;
      for (int k : strips[bucket(p.y)]) {
        const E& e = edges[k];
        if (InBoxOf(p, e.a, e.b, kNear) && PointSegmentDistanceSq(p, e.a, e.b) < kNear * kNear) return true;
        // Taking one end as strictly above and the other as not above counts a vertex shared by
        // two edges correctly. It also skips horizontal edges, so the division below never has a
        // zero divisor.
        if ((e.a.y > p.y) != (e.b.y > p.y)) {
          const double x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
          if (x > p.x) odd = !odd;
        }
      }
      if (odd) return true;
    }
    off += c;
  }
  return false;
}

}  // namespace

namespace {

// The extent of a closed ring. A point strictly outside it is outside the
// ring for PointInRing; an open ring (last point not the first) gets an
// extent that holds everything, so it is always tested in full.
using RingBox = ZoneCutter::Box;

RingBox BoxOfRing(const GPOINT* ring, int n)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (n < 2 || ring[0].x != ring[n - 1].x || ring[0].y != ring[n - 1].y) return {-inf, -inf, inf, inf};
  RingBox b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (int i = 1; i < n; ++i) {
    b.x0 = std::min(b.x0, ring[i].x);
    b.x1 = std::max(b.x1, ring[i].x);
    b.y0 = std::min(b.y0, ring[i].y);
    b.y1 = std::max(b.y1, ring[i].y);
  }
  return b;
}

constexpr int kStripRingPoints = 64;  // shorter rings are walked whole

}  // namespace

// Keeps references, so both vectors must outlive the cutter. Between cuts rings may only be
// appended, because the starts, boxes and strips of rings already tracked are not computed again.
ZoneCutter::ZoneCutter(PointVec& zone, RingCounts& zoneCounts) : zone_(zone), counts_(zoneCounts)
{
  Track();
}

ZoneCutter::~ZoneCutter() = default;

// Settles the question by the cheapest means: first the box, then a full walk for short rings,
// else strips built at first use and kept. The ring pointer is taken anew on each call, as
// appending to zone_ can move its storage.
int ZoneCutter::InZone(const GPOINT& p, int z)
{
  if (boxes_[z].Excludes(p)) return -1;
  const GPOINT* ring = zone_.data() + starts_[z];
  const int n = counts_[z];
  if (n <= kStripRingPoints) return PointInRing(p, ring, n);
  if (!strips_[z]) strips_[z] = std::make_unique<CRingStrips>(ring, n);
  return strips_[z]->Test(p, ring);
}

void ZoneCutter::Track()
{
  for (size_t z = starts_.size(); z < counts_.size(); ++z) {
    const int at = starts_.empty() ? 0 : starts_.back() + counts_[z - 1];
    starts_.push_back(at);
    boxes_.push_back(BoxOfRing(zone_.data() + at, counts_[z]));
    taken_.push_back(0);
    strips_.emplace_back();
  }
}

// Appends source rings to the zone as further rings and returns whether there were any. Each
// source ring is assigned to a zone ring around its first point, enclosing rings are appended
// before those they hold, and the ones set aside can still serve zone rings that got none. source
// must not point into zone_, which grows meanwhile.
bool ZoneCutter::Cut(const GPOINT* source, const int* sourceCounts, int sourceRings)
{
  struct Record {
    int start, count, zoneRing;
    RingBox box;
  };
  Track();
  ++stamp_;  // taken_[z] == stamp_: zone ring z took a source ring in this cut
  const int zoneRings = static_cast<int>(counts_.size());
  auto inZone = [&](const GPOINT& p, int z) { return InZone(p, z); };
  auto inSource = [&](const GPOINT& p, const Record& r) {
    if (r.box.Excludes(p)) return -1;
    return PointInRing(p, source + r.start, r.count);
  };
  std::vector<Record> records;
  int at = 0;
  for (int r = 0; r < sourceRings; ++r) {
    const GPOINT first = source[at];
    int candidate = -1;
    for (int z = 0; z < zoneRings; ++z) {
      if (inZone(first, z) != 1) continue;
      // A later zone ring replaces the candidate only if it lies inside it, which leads to the
      // innermost one. A source ring whose first point is in no zone ring gets no record.
      if (candidate < 0 || inZone(zone_[starts_[z]], candidate) == 1) candidate = z;
    }
    if (candidate >= 0) records.push_back({at, sourceCounts[r], candidate, BoxOfRing(source + at, sourceCounts[r])});
    at += sourceCounts[r];
  }
  std::vector<Record> aside;
  int appended = 0;
  auto append = [&](const Record& r) {
    zone_.insert(zone_.end(), source + r.start, source + r.start + r.count);
    counts_.push_back(r.count);
    ++appended;
  };
  while (!records.empty()) {
    Record cur = records.front();
    records.erase(records.begin());
    for (size_t j = 0; j < records.size();) {
      if (records[j].zoneRing != cur.zoneRing) {
        ++j;
        continue;
      }
      // Of two nested source rings the outer stays in cur and the inner goes aside. For an area
      // with a hole, both in one zone ring, the outer boundary is appended and the hole waits.
      // Rings lying side by side stay in records for a later turn.
      if (inSource(source[cur.start], records[j]) == 1) {
        aside.push_back(cur);
        cur = records[j];
        records.erase(records.begin() + static_cast<long>(j));
      } else if (inSource(source[records[j].start], cur) == 1) {
        aside.push_back(records[j]);
        records.erase(records.begin() + static_cast<long>(j));
      } else {
        ++j;
      }
    }
    append(cur);
    taken_[cur.zoneRing] = stamp_;
  }
  // A zone ring that took nothing may itself lie in a hole of the source. It gets the innermost
  // ring set aside around its first point, one at most. Rings appended during this cut are not
  // considered.
  for (int z = 0; z < zoneRings && !aside.empty(); ++z) {
    if (taken_[z] == stamp_) continue;
    const GPOINT v = zone_[starts_[z]];
    int chosen = -1;
    for (int k = 0; k < static_cast<int>(aside.size()); ++k) {
      if (inSource(v, aside[k]) != 1) continue;
      if (chosen < 0 || inSource(source[aside[k].start], aside[chosen]) == 1) chosen = k;
    }
    if (chosen < 0) continue;
    append(aside[chosen]);
    aside.erase(aside.begin() + chosen);
  }
  Track();
  return appended > 0;
}

bool CutSourceRingsIntoZone(const GPOINT* source, const int* sourceCounts, int sourceRings, PointVec& zone,
                            RingCounts& zoneCounts)
{
  ZoneCutter cutter(zone, zoneCounts);
  return cutter.Cut(source, sourceCounts, sourceRings);
}

// Unites rings whose bounding boxes meet and leaves the others alone. When no boxes meet, it
// returns true without a change. When a union fails, the overlapping rings are already gone from
// zone, so the caller must discard it.
bool MergeOverlappingRings(PointVec& zone, RingCounts& zoneCounts)
{
  const int rings = static_cast<int>(zoneCounts.size());
  if (rings < 2) return false;
  std::vector<BoundsAreaEntry> list;
  for (int r = 0; r < rings; ++r) {
    GRECT b;
    b.SetEmpty();
    b.ExtendByPoints(zone.data() + RingStart(zoneCounts, r), zoneCounts[r]);
    InsertByBoundsArea({static_cast<DWORD>(r), 0, b}, list);
  }
  auto meets = [](const GRECT& a, const GRECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
  };
  std::vector<BoundsAreaEntry> work;
  for (size_t i = 0; i < list.size(); ++i) {
    bool any = false;
    for (size_t k = 0; k < list.size() && !any; ++k) any = k != i && meets(list[i].rect, list[k].rect);
    if (any) work.push_back(list[i]);
  }
  if (work.empty()) return true;
  // The overlapping rings in list order, then out of the zone (highest first).
  PointVec wp;
  RingCounts wc;
  std::vector<int> taken;
  for (const auto& e : work) {
    const int r = static_cast<int>(e.first);
    const int at = RingStart(zoneCounts, r);
    wp.insert(wp.end(), zone.begin() + at, zone.begin() + at + zoneCounts[r]);
    wc.push_back(zoneCounts[r]);
    taken.push_back(r);
  }
  // The highest number goes first, so that an erase does not shift the rings still to be removed.
  std::sort(taken.rbegin(), taken.rend());
  for (int r : taken) {
    const int at = RingStart(zoneCounts, r);
    zone.erase(zone.begin() + at, zone.begin() + at + zoneCounts[r]);
    zoneCounts.erase(zoneCounts.begin() + r);
  }
  // Nesting: a ring's parent is the first other ring holding all its vertices.
  const int wn = static_cast<int>(wc.size());
  std::vector<RingTreeEntry> tree(wn);
  for (int l = 0; l < wn; ++l)
    for (int m = 0; m < wn; ++m) {
      if (m == l) continue;
      if (PointsInPolygon(wp.data() + RingStart(wc, l), wc[l], wp.data() + RingStart(wc, m), wc[m], false, true)) {
        tree[m].children.push_back(l);
        break;
      }
    }
  CImaPolygon result;
  for (int r = wn - 1; r >= 0; --r) {
    CImaPolygon part;
    if (!PolygonFromRingTree(wp.data(), wc, tree, r, part)) continue;
    if (result.GetNumContours() == 0) {
      result = part;
    } else if (!result.Union(part)) {
      return false;
    }
  }
  // The first call, without buffers, gives the number of points to allocate; the second fills
  // them.
  const unsigned total = result.GetPolyPolygon(nullptr, static_cast<int*>(nullptr), true);
  PointVec pts(total);
  RingCounts counts(result.GetNumContours());
  result.GetPolyPolygon(pts.data(), counts.data(), true);
  zone.insert(zone.end(), pts.begin(), pts.end());
  zoneCounts.insert(zoneCounts.end(), counts.begin(), counts.end());
  return zone.size() >= 4 && !zoneCounts.empty();
}

// Offsets each ring by itself in local vectors, then unites and cleans the result. The output
// vectors are touched only on success, and an inner zone too wide for the area can end with no
// ring and return false.
bool BuildAreaBufferOutline(const GPOINT* points, const int* ringCounts, int ringCount, double width, bool inside,
                            double tolerance, PointVec& zone, RingCounts& zoneCounts)
{
  if (ringCount < 1 || !(width > 0)) return false;
  RingCounts srcCounts(ringCounts, ringCounts + ringCount);
  int total = 0;
  for (int c : srcCounts) total += c;
  PointVec src(points, points + total);
  // Has to come before the offsetting, because the direction alone selects the outer or inner
  // side.
  OrientForBuffer(src, srcCounts, inside);
  PointVec z;
  RingCounts zc;
  int offset = 0;
  for (int r = 0; r < ringCount; ++r) {
    const GPOINT* ring = src.data() + offset;
    const int n = srcCounts[r];
    offset += n;
    if (n < 4) continue;
    int start = static_cast<int>(z.size());
    const int k = BuildOffsetRing(ring, n, width, tolerance, z, nullptr);
    if (k > 0) {
      RingCounts one{k};
      RemoveSpikes(z, start, one);
    }
    TrimOffsetOutline(ring, n, width, tolerance, z, zc, nullptr, start, 4);
    // TrimOffsetOutline may have put split-off rings in front and raised start. What remains from
    // start on is the newest ring and is counted last, which keeps zc in the order of z.
    if (static_cast<int>(z.size()) - start < 4)
      z.resize(start);
    else
      zc.push_back(static_cast<int>(z.size()) - start);
  }
  if (zc.size() >= 2 && !MergeOverlappingRings(z, zc)) return false;
  if (ringCount > 1) RemoveVerticesNearSource(src.data(), srcCounts.data(), ringCount, z, zc, width, tolerance);
  // An inner zone lies within the source as a whole, so only outer zones lose vertices found
  // there. The quick test lets the full removal run only when some vertex may be affected.
  if (!inside && !zc.empty()) {
    if (AnyZoneVertexInsideSource(z, zc, src.data(), srcCounts))
      RemoveVerticesInside(zc, src.data(), total, srcCounts.data(), ringCount, z);
    // A ring can lie inside another only when there are two.
    if (zc.size() >= 2) RemoveFreeNestedRings(src.data(), total, srcCounts.data(), ringCount, z, zc);
  }
  RemoveSpikes(z, 0, zc);
  if (zc.empty()) return false;
  zone.insert(zone.end(), z.begin(), z.end());
  zoneCounts.insert(zoneCounts.end(), zc.begin(), zc.end());
  return true;
}

// ---------------------------------------------------------------------------
// On map objects

#include "afx/Exceptions.h"
#include "analysis/ResultLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/ObjectDocument.h"

namespace {

// The arrays come from malloc and go to CreateAreaObject; they are not freed here after the call.
// A single ring is passed with a null count array.
bool MakeZoneArea(CDisplayList* target, const PointVec& zone, const RingCounts& counts)
{
  if (zone.size() < 4 || counts.empty()) return false;
  auto* pts = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * zone.size()));
  if (pts == nullptr) AfxThrowMemoryException();
  std::copy(zone.begin(), zone.end(), pts);
  int* rc = nullptr;
  if (counts.size() >= 2) {
    rc = static_cast<int*>(std::malloc(sizeof(int) * counts.size()));
    if (rc == nullptr) {
      std::free(pts);
      AfxThrowMemoryException();
    }
    std::copy(counts.begin(), counts.end(), rc);
  }
  const CObjectDocument& doc = CurrentObjectDocumentOrDefault();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  doc.GetDefaultLine(&line);
  doc.GetDefaultFill(&fill);
  return CreateAreaObject(target, 1127, 0, 1.0, pts, static_cast<int>(zone.size()), rc,
                          static_cast<int>(counts.size()), &line, &fill, 3) != nullptr;
}

bool AreaZone(DL_Area* area, CDisplayList* target, double pageWidth, bool inner, double tolerance)
{
  PointVec pts;
  RingCounts counts;
  if (!GetObjectOutline(area, pts, counts)) return false;
  PointVec zone;
  RingCounts zc;
  if (!BuildAreaBufferOutline(pts.data(), counts.data(), static_cast<int>(counts.size()), pageWidth, inner, tolerance,
                              zone, zc))
    return false;
  return MakeZoneArea(target, zone, zc);
}

bool CurveZone(DisplayObject* curve, CDisplayList* target, double pageWidth, double tolerance)
{
  PointVec pts;
  RingCounts counts;
  if (!GetObjectOutline(curve, pts, counts)) return false;
  PointVec zone;
  RingCounts zc;
  if (!BuildCurveBufferOutline(pts.data(), static_cast<int>(pts.size()), pageWidth, tolerance, zone, zc)) return false;
  return MakeZoneArea(target, zone, zc);
}

// The unnamed last parameter takes the place of the tolerance, which a circle does not need; the
// signature has to match the other builders.
bool PointZone(DisplayObject* point, CDisplayList* target, double pageWidth, double)
{
  GPOINT c;
  point->GetCenter(&c);
  PointVec zone;
  if (!BuildPointBufferOutline(c, pageWidth, zone)) return false;
  return MakeZoneArea(target, zone, {static_cast<int>(zone.size())});
}

}  // namespace

// Registers the three builders, which are local to this file and reached from outside through
// these setters.
void InstallBufferBuilders()
{
  SetAreaBufferBuilder(AreaZone);
  SetCurveBufferBuilder(CurveZone);
  SetPointBufferBuilder(PointZone);
}
