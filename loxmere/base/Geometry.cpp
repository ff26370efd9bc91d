/*
 * Plane geometry on double points (GPOINT) and integer points (POINT): distances, angles,
 * rotation, segment and polygon intersection, point-in-polygon tests and the flattening of curves.
 * The polygon routines run over edge pairs, usually reject them by bounding box first, and hand
 * the rest to the segment tests. Point-in-ring answers all come from RingEdgeTest, folded over the
 * edges of a ring whose last vertex repeats its first. CRingStrips and CBoxGrid are indexes filled
 * in their constructors and then queried. RotatePointsInt uses the rotation last stored by
 * SetPointRotation, so that call must come first.
 */
#include "base/Geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "afx/Exceptions.h"
#include "base/Rounding.h"
#include "core/Globals.h"
#include "core/Messages.h"

bool IsInsideWorldLimits(const GRECT& r) { return r.IsInside(g_logSpaceMin, g_logSpaceMax); }

namespace {

// An absolute tolerance, in the units of what it is compared with: coordinate differences in Near
// and in snapping, products of two lengths in the parallel tests.
constexpr double kEps = 1e-6;

inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Bounding boxes of two segments meet (touching counts).
inline bool BoxesMeet(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d) {
  return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

// p lies within the bounding box of the segment a-b.
inline bool InSegmentBox(const GPOINT& p, const GPOINT& a, const GPOINT& b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Tested per axis, so the accepted area is a small square around b, its border included.
inline bool Near(const GPOINT& a, const GPOINT& b) {
  return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps;
}

// The ring test shared by the double and integer forms and by plain pairs.
template <class Get>
int RingTest(double px, double py, int n, Get vertex) {
  // Starts outside; each edge that the ray from the point hits flips the sign, so an odd number of
  // hits ends at 1 and an even number at -1. A boundary hit ends the test with 0 at once. No
  // closing edge is added, so the last vertex must repeat the first. With n below 2 there are no
  // edges and the answer is -1.
  int result = -1;
  for (int i = 0; i + 1 < n; ++i) {
    double x1, y1, x2, y2;
    vertex(i, x1, y1);
    vertex(i + 1, x2, y2);
    const int t = RingEdgeTest(px, py, x1, y1, x2, y2);
    if (t == 0) return 0;
    if (t == 1) result = -result;
  }
  return result;
}

// Rings of a multi-ring polygon; counts may be null for one ring.
template <class F>
void ForEachRing(int total, const int* counts, int nrings, F f) {
  // Without counts the whole block is one ring, and total takes the place of its count.
  if (!counts) {
    if (nrings > 0) f(0, 0, total);
    return;
  }
  int offset = 0;
  for (int r = 0; r < nrings; ++r) {
    f(r, offset, counts[r]);
    offset += counts[r];
  }
}

// Vertices before and after vertex i of a closed ring of m vertices.
inline int RingPrev(int i, int m) { return i == 0 ? m - 2 : i - 1; }
// The closing vertex is stored twice, at 0 and at m - 1, so the step across the join skips the
// duplicate. For a square with m = 5, the vertex before 0 is 3 and the vertex after 4 is 1.
inline int RingNext(int i, int m) { return i == m - 1 ? 1 : i + 1; }

// The triangles (a, b, p) and (a, b, q) have signed areas of one sign.
bool SameSideOfLine(const GPOINT& p, const GPOINT& q, const GPOINT& a, const GPOINT& b) {
  // A point exactly on the line gives an area of 0 and so is on neither side: the result is then
  // false, whatever the other point does.
  const double sp = Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
  const double sq = Cross(b.x - a.x, b.y - a.y, q.x - a.x, q.y - a.y);
  return (sp > 0 && sq > 0) || (sp < 0 && sq < 0);
}

// The ray from x through r meets the chord p-n strictly between its ends.
bool RayMeetsChord(const GPOINT& x, const GPOINT& r, const GPOINT& p, const GPOINT& n) {
  // Solves x + s(r - x) = p + u(n - p). The condition s > 0 drops hits behind x, and the open
  // range of u drops rays through p or n. A ray parallel to the chord has no solution and counts
  // as a miss.
  const double rx = r.x - x.x, ry = r.y - x.y, ex = n.x - p.x, ey = n.y - p.y;
  const double den = Cross(rx, ry, ex, ey);
  if (den == 0) return false;
  const double s = Cross(p.x - x.x, p.y - x.y, ex, ey) / den;
  const double u = Cross(p.x - x.x, p.y - x.y, rx, ry) / den;
  return s > 0 && u > 0 && u < 1;
}

// One edge of a ring: its vertex block, ring length and edge index.
struct RingEdge {
  // Borrowed from the caller's point array. The index j may be at most m - 2, because b() reads
  // the vertex after it.
  const GPOINT* v;
  int m;
  int j;
  const GPOINT& a() const { return v[j]; }
  const GPOINT& b() const { return v[j + 1]; }
};

// X (an intersection of the two edges) is a real crossing, not a touch.
bool IsCrossingAtIntersection(const RingEdge& e, const RingEdge& f, const GPOINT& x) {
  // These hold the index of the vertex that X falls on, or -1 when X lies between the ends of that
  // edge. A vertex index leads to both neighbours along the ring, which a single edge cannot
  // supply.
  int ei = -1, fi = -1;
  if (Near(x, e.a()))
    ei = e.j;
  else if (Near(x, e.b()))
    ei = e.j + 1;
  if (Near(x, f.a()))
    fi = f.j;
  else if (Near(x, f.b()))
    fi = f.j + 1;
  // X is between the ends of both edges, so the edges pass through each other.
  if (ei < 0 && fi < 0) return true;
  if (ei >= 0 && fi >= 0) {
    // Both rings have a vertex at X: P and N are the neighbours on the first ring, Q and M those
    // on the second.
    const GPOINT& P = e.v[RingPrev(ei, e.m)];
    const GPOINT& N = e.v[RingNext(ei, e.m)];
    const GPOINT& Q = f.v[RingPrev(fi, f.m)];
    const GPOINT& M = f.v[RingNext(fi, f.m)];
    // The first ring running straight through X: its chord passes through X
    // and no ray from X meets it; the second ring crosses when it comes and
    // goes on opposite sides of that straight line.
    if (Cross(N.x - P.x, N.y - P.y, x.x - P.x, x.y - P.y) == 0) {
      const double sq = Cross(N.x - P.x, N.y - P.y, Q.x - P.x, Q.y - P.y);
      const double sm = Cross(N.x - P.x, N.y - P.y, M.x - P.x, M.y - P.y);
      return (sq > 0 && sm < 0) || (sq < 0 && sm > 0);
    }
    // The arms to P and N form a wedge at X, and a ray that meets the chord P-N runs inside it.
    // The second ring crosses when exactly one of its arms is inside; with both inside or both
    // outside it just touches the corner.
    return RayMeetsChord(x, Q, P, N) != RayMeetsChord(x, M, P, N);
  }
  // At an end of one edge only: the neighbours of that vertex on both sides
  // of the other edge's line make a crossing.
  const RingEdge& at = ei >= 0 ? e : f;
  // From here one ring has a vertex at X and the other runs straight through it, so the line
  // through the other edge separates the two sides.
  const RingEdge& other = ei >= 0 ? f : e;
  const int vi = ei >= 0 ? ei : fi;
  const GPOINT& before = at.v[RingPrev(vi, at.m)];
  const GPOINT& after = at.v[RingNext(vi, at.m)];
  return !SameSideOfLine(before, after, other.a(), other.b());
}

bool EdgesCross(const RingEdge& e, const RingEdge& f) {
  // A cheap rejection before the divisions of the full test. Parallel edges fail in
  // SegmentsIntersect, so edges that overlap along a line do not count as crossing.
  if (!BoxesMeet(e.a(), e.b(), f.a(), f.b())) return false;
  GPOINT x;
  if (!SegmentsIntersect(e.a(), e.b(), f.a(), f.b(), &x)) return false;
  return IsCrossingAtIntersection(e, f, x);
}

// The defaults are the identity, so points keep their place until an angle has been set.
struct PointRotation {
  double cosA = 1, sinA = 0;
  int cx = 0, cy = 0;
};
// One value shared by all callers: a new SetPointRotation replaces the previous setting for every
// later RotatePointsInt.
PointRotation g_rotation;

// The outgoing vertex of a polyline after the shared point x at index i.
bool OutgoingVertex(const GPOINT* p, int np, int i, bool closed, const GPOINT& x, GPOINT* out) {
  // Vertices equal to x are passed over, since a repeated point gives no direction. On false, out
  // is left as it was.
  for (int k = i + 1; k < np; ++k)
    if (p[k] != x) {
      *out = p[k];
      return true;
    }
  // The wrapped search starts at 1 because vertex 0 of a closed ring repeats the last vertex,
  // which was already looked at.
  if (closed)
    for (int k = 1; k <= i && k < np; ++k)
      if (p[k] != x) {
        *out = p[k];
        return true;
      }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Distances

double PointDistanceSq(const GPOINT& a, const GPOINT& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

double PointDistanceSqInt(const POINT& a, const POINT& b) {
  // The conversion to double comes before the subtraction, because the difference of two far-apart
  // integers may not fit an int.
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

namespace {
// Parameter of the point of a-b nearest to p, clamped to [0, 1]; -1 when the
// segment has zero length.
double NearestParam(double px, double py, double ax, double ay, double bx, double by) {
  // Projects p on the line a-b by a dot product divided by the squared length. For a = (0,0), b =
  // (10,0), p = (3,4), t is 30 / 100 = 0.3; a point beyond either end is clamped to that end.
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0) return -1;
  double t = -((ax - px) * dx + (ay - py) * dy) / len2;
  return std::clamp(t, 0.0, 1.0);
}

double SegmentDistSq(double px, double py, double ax, double ay, double bx, double by) {
  const double t = NearestParam(px, py, ax, ay, bx, by);
  // A negative parameter marks a segment shrunk to one point, so the distance to a is the answer.
  // The test works because real parameters are never below 0.
  if (t < 0) return (ax - px) * (ax - px) + (ay - py) * (ay - py);
  const double x = ax + t * (bx - ax) - px, y = ay + t * (by - ay) - py;
  return x * x + y * y;
}
}  // namespace

double PointSegmentDistanceSq(const GPOINT& p, const GPOINT& a, const GPOINT& b) {
  return SegmentDistSq(p.x, p.y, a.x, a.y, b.x, b.y);
}

double PointSegmentDistanceSqInt(const POINT& p, const POINT& a, const POINT& b) {
  return SegmentDistSq(p.x, p.y, a.x, a.y, b.x, b.y);
}

GPOINT* NearestPointOnSegment(const GPOINT& p, const GPOINT& a, const GPOINT& b, GPOINT* out) {
  const double t = NearestParam(p.x, p.y, a.x, a.y, b.x, b.y);
  if (t < 0)
    *out = a;
  else
    *out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  return out;
}

POINT* NearestPointOnSegmentInt(const POINT& p, const POINT& a, const POINT& b, POINT* out) {
  const double t = NearestParam(p.x, p.y, a.x, a.y, b.x, b.y);
  if (t < 0) {
    *out = a;
    return out;
  }
  // The offset from a is added in long long, so the sum cannot overflow before it is clamped to
  // the int range below.
  const long long ox = a.x + static_cast<long long>(ClampToCoordRange(t * (static_cast<double>(b.x) - a.x)));
  const long long oy = a.y + static_cast<long long>(ClampToCoordRange(t * (static_cast<double>(b.y) - a.y)));
  out->x = static_cast<LONG>(std::clamp<long long>(ox, INT_MIN, INT_MAX));
  out->y = static_cast<LONG>(std::clamp<long long>(oy, INT_MIN, INT_MAX));
  return out;
}

int NearestSegment(const GPOINT* points, int n, const GPOINT& p, double* out) {
  // Larger than any squared distance expected from real coordinates, so the first segment wins the
  // first comparison. The strict comparison keeps the lowest index on a tie. With fewer than two
  // points the result is index 0 and the distance stays 1e300.
  double best = 1e300;
  int index = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const double d = PointSegmentDistanceSq(p, points[i], points[i + 1]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  if (out) *out = best;
  return index;
}

int NearestSegmentInt(const POINT* points, int n, const POINT& p, int* out) {
  double best = 1e300;
  int index = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const double d = PointSegmentDistanceSqInt(p, points[i], points[i + 1]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  // The squared distance is compared as a double and fitted to an int at the end, as it soon
  // outgrows one: 100,000 units apart gives 10,000,000,000.
  if (out) *out = lx_detail::TruncClamp(best, INT_MIN, INT_MAX);
  return index;
}

int NearestVertexInt(const POINT* points, int n, const POINT& p) {
  // The first of equally near vertices wins. An empty array also yields 0, so the caller must
  // check n before using the index.
  double best = 1e300;
  int index = 0;
  for (int i = 0; i < n; ++i) {
    const double d = PointDistanceSqInt(p, points[i]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

double PointToRectEdgeDistanceSq(const POINT& p, const RECT& r) {
  // Measures to the four lines that carry the edges. For a point inside the rectangle this is the
  // distance to its border: (3,5) in a square from 0 to 10 gives 3, returned squared as 9.
  const double d = std::min({std::fabs(static_cast<double>(p.x) - r.left), std::fabs(static_cast<double>(p.x) - r.right),
                             std::fabs(static_cast<double>(p.y) - r.top), std::fabs(static_cast<double>(p.y) - r.bottom)});
  return d * d;
}

double PolylineLength(const GPOINT* points, int n) {
  double sum = 0;
  for (int i = 0; i + 1 < n; ++i) sum += std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
  return sum;
}

int VectorLengthInt(int dx, int dy) {
  // Widened before squaring, since the square of an int above 46340 does not fit an int.
  const double x = dx, y = dy;
  return RoundToCoordRange(std::sqrt(x * x + y * y));
}

// ---------------------------------------------------------------------------
// Angles and rotation

double VectorAngle(double dx, double dy) {
  // Angles grow counter-clockwise as seen with y pointing down: (1,0) gives 0, (0,-1) a quarter
  // turn, (-1,0) a half turn and (0,1) three quarters. The vertical case is taken first to avoid
  // dividing by 0, and a zero vector falls into it and gives three quarters of a turn.
  if (dx == 0) return dy < 0 ? kHalfPi : kThreeHalfPi;
  // The angle is found for the first quadrant and then mirrored. For (-1,1) the arctangent is a
  // quarter of pi, the mirror in x makes it three quarters of pi, and the downward direction turns
  // that into five quarters.
  double a = std::atan(std::fabs(dy / dx));
  if (dx < 0) a = kPi - a;
  return dy > 0 ? kTwoPi - a : a;
}

double PseudoAngleInt(int x1, int y1, int x2, int y2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  // The zero vector is answered here because the next line would divide 0 by 0.
  if (dx == 0 && dy == 0) return 0;
  // A value from 0 up to 4 that sorts directions as the true angle would, without trigonometry. It
  // grows from +x towards +y, opposite to VectorAngle: (1,1) gives 0.5, (-1,1) gives 1.5, (-1,-1)
  // gives 2.5 and (1,-1) gives 3.5.
  const double t = dy / (std::fabs(dx) + std::fabs(dy));
  if (dx < 0) return 2 - t;
  if (dy < 0) return t + 4;
  return t;
}

double NormalizeDegrees(double d) {
  // The remainder keeps the sign of d, hence the correction: -90 becomes 270, while 725 becomes 5.
  double r = std::fmod(d, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

void SetPointRotation(int tenths, int cx, int cy) {
  // The angle comes in tenths of a degree, so 900 is a quarter turn.
  const double a = tenths / 10.0 * (kPi / 180.0);
  g_rotation.cosA = std::cos(a);
  g_rotation.sinA = std::sin(a);
  g_rotation.cx = cx;
  g_rotation.cy = cy;
}

void RotatePointsInt(POINT* points, int n) {
  const PointRotation r = g_rotation;
  for (int i = 0; i < n; ++i) {
    // Both differences are taken before either coordinate is overwritten, because each result
    // needs both. With 900 tenths about (0,0), the point (10,0) goes to (0,-10): counter-clockwise
    // when y points down.
    const double dx = static_cast<double>(points[i].x) - r.cx, dy = static_cast<double>(points[i].y) - r.cy;
    points[i].x = RoundToCoordRange(r.cx + (dx * r.cosA + dy * r.sinA));
    points[i].y = RoundToCoordRange(r.cy + (dy * r.cosA - dx * r.sinA));
  }
}

// ---------------------------------------------------------------------------
// Lines and segments

bool LineIntersection(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out) {
  // The cross product of the two directions; near 0 the lines are parallel and have no single
  // meeting point. The lines are treated as endless, so callers that mean segments must check the
  // ends themselves.
  const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
  if (std::fabs(den) < kEps) return false;
  // The position along a-b. For (0,0)-(10,10) against (0,10)-(10,0), den is -200 and t is -100 /
  // -200 = 0.5, which gives (5,5).
  const double t = ((d.y - c.y) * (c.x - a.x) - (d.x - c.x) * (c.y - a.y)) / den;
  GPOINT r{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  // Coordinates within kEps of a given end take its exact value, so that later exact comparisons
  // with that vertex succeed despite rounding. Each axis is snapped on its own; the loop stops
  // once an end matches in both.
  for (const GPOINT* q : {&a, &b, &c, &d}) {
    if (std::fabs(r.x - q->x) < kEps) r.x = q->x;
    if (std::fabs(r.y - q->y) < kEps) {
      r.y = q->y;
      if (r.x == q->x) break;
    }
  }
  *out = r;
  return true;
}

int PointOnSegmentClass(const GPOINT& a, const GPOINT& b, const GPOINT& p) {
  // Returns 0 off the line, 1 before a, 2 on the segment with its ends, 3 beyond b. The bound lets
  // p stray from the line by less than one unit along the axis where the segment is shorter. For
  // (0,0)-(10,5) and p = (4,2.5), the cross product is -5 and the bound 10, so p counts as on the
  // line, half a unit off. A zero-length segment has bound 0 and always gives 0.
  const double cross = (p.x - a.x) * (b.y - a.y) - (b.x - a.x) * (p.y - a.y);
  if (!(std::fabs(cross) < std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))) return 0;
  if ((b.x < a.x && a.x < p.x) || (b.y < a.y && a.y < p.y) || (p.x < a.x && a.x < b.x) ||
      (p.y < a.y && a.y < b.y))
    return 1;
  if ((a.x < b.x && b.x < p.x) || (a.y < b.y && b.y < p.y) || (p.x < b.x && b.x < a.x) ||
      (p.y < b.y && b.y < a.y))
    return 3;
  return 2;
}

bool PointBetweenSegmentEnds(const GPOINT& a, const GPOINT& b, const GPOINT& p) {
  // An axis on which a and b agree is not examined, so p is taken to be on the line already. For a
  // vertical segment the y range alone decides.
  if (a.x != b.x && !(std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x))) return false;
  if (a.y != b.y && !(std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y))) return false;
  return true;
}

bool SegmentsIntersect(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out) {
  // Worked out in a local, so out is written only on success. The ends count as part of both
  // segments; parallel segments give false.
  GPOINT x;
  if (!LineIntersection(a, b, c, d, &x)) return false;
  if (PointOnSegmentClass(a, b, x) != 2 || PointOnSegmentClass(c, d, x) != 2) return false;
  *out = x;
  return true;
}

bool SegmentIntersectionPoint(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d,
                              GPOINT* out) {
  GPOINT x;
  if (LineIntersection(a, b, c, d, &x)) {
    if (PointOnSegmentClass(a, b, x) != 2 || PointOnSegmentClass(c, d, x) != 2) return false;
    *out = x;
    return true;
  }
  // Reached when the lines are parallel or nearly so. An overlap has no single meeting point, so
  // an end stands for it: b when d coincides with an end of a-b and b lies on c-d, otherwise d
  // when it lies on a-b.
  if ((d == a || d == b) && PointOnSegmentClass(c, d, b) == 2) {
    *out = b;
    return true;
  }
  if (PointOnSegmentClass(a, b, d) == 2) {
    *out = d;
    return true;
  }
  return false;
}

int SegmentIntersection(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out) {
  const double ex = d.x - c.x, ey = d.y - c.y;
  const double sa = Cross(a.x - c.x, a.y - c.y, ex, ey);
  const double sb = Cross(b.x - c.x, b.y - c.y, ex, ey);
  // Returns 0 for none, 1 for a crossing between the ends, 2 for a touch at b or d. A start point
  // a on the line c-d counts as none while an end point b may count, so along a chain a touching
  // vertex is taken with the edge that ends there and not again with the next.
  if ((sa > 0 && sb > 0) || (sa < 0 && sb < 0) || sa == 0) return 0;
  if (sb == 0) {
    // b on the line c-d touches only within the segment c-d (both ranges:
    // the x-range alone says nothing for a vertical segment).
    if (InSegmentBox(b, c, d) && b != c) {
      *out = b;
      return 2;
    }
    return 0;
  }
  const double fx = b.x - a.x, fy = b.y - a.y;
  const double sc = Cross(c.x - a.x, c.y - a.y, fx, fy);
  const double sd = Cross(d.x - a.x, d.y - a.y, fx, fy);
  // The same rule with the roles exchanged: the start c on the line a-b is ignored, and the end d
  // may touch.
  if ((sc > 0 && sd > 0) || (sc < 0 && sd < 0) || sc == 0) return 0;
  if (sd == 0) {
    if (InSegmentBox(d, a, b)) {
      *out = d;
      return 2;
    }
    return 0;
  }
  const double den = fx * ey - fy * ex;
  if (std::fabs(den) < kEps) return 0;
  // Both ends of each segment are now known to lie strictly on opposite sides of the other, so t
  // falls between 0 and 1.
  const double t = (ey * (c.x - a.x) - ex * (c.y - a.y)) / den;
  *out = {a.x + t * fx, a.y + t * fy};
  return 1;
}

bool SegmentsParallelOverlap(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d) {
  if (!(std::fabs(Cross(d.x - c.x, d.y - c.y, b.x - a.x, b.y - a.y)) < kEps)) return false;
  return PointBetweenSegmentEnds(a, b, c) || PointBetweenSegmentEnds(a, b, d);
}

bool SegmentIntersectsRect(const GRECT& r, const GPOINT& a, const GPOINT& b) {
  const GRECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (!box.Intersects(r)) return false;
  GPOINT c[4];
  r.GetCorners(c);
  GPOINT x;
  // What counts is contact with the rectangle's border. The remainder closes the loop by pairing
  // corner 3 with corner 0.
  for (int e = 0; e < 4; ++e)
    if (SegmentIntersection(a, b, c[e], c[(e + 1) % 4], &x) != 0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Polylines and polygons

bool PolylinesIntersection(const GPOINT* p, int np, const GPOINT* q, int nq, bool strict, GPOINT* out) {
  for (int i = 0; i + 1 < np; ++i)
    for (int k = 0; k + 1 < nq; ++k) {
      // Pairs are tried in storage order and the first hit is returned, which need not be the one
      // nearest to the start of p. In strict mode parallel edges are ignored; otherwise an overlap
      // can be reported through one of its ends.
      if (!BoxesMeet(p[i], p[i + 1], q[k], q[k + 1])) continue;
      const bool hit = strict ? SegmentsIntersect(p[i], p[i + 1], q[k], q[k + 1], out)
                              : SegmentIntersectionPoint(p[i], p[i + 1], q[k], q[k + 1], out);
      if (hit) return true;
    }
  return false;
}

bool PolyPolygonsIntersect(const GPOINT* p, int np, const int* pcounts, int pn, const GPOINT* q, int nq,
                           const int* qcounts, int qn, bool strict, GPOINT* out) {
  // A closed triangle already takes four stored points, so three or fewer enclose nothing. Only
  // boundaries are compared: a polygon lying wholly inside the other, without contact, gives
  // false.
  if (np <= 3 || nq <= 3) return false;
  bool found = false;
  ForEachRing(np, pcounts, pn, [&](int, int po, int pc) {
    // ForEachRing cannot be stopped early, so the flag turns the remaining rounds into no-ops and
    // keeps the first point in out.
    if (found) return;
    ForEachRing(nq, qcounts, qn, [&](int, int qo, int qc) {
      if (!found && PolylinesIntersection(p + po, pc, q + qo, qc, strict, out)) found = true;
    });
  });
  return found;
}

bool PolyPolygonsShareParallelEdge(const GPOINT* p, int np, const int* pcounts, int pn, const GPOINT* q,
                                   int nq, const int* qcounts, int qn) {
  bool found = false;
  ForEachRing(np, pcounts, pn, [&](int, int po, int pc) {
    ForEachRing(nq, qcounts, qn, [&](int, int qo, int qc) {
      for (int i = 0; !found && i + 1 < pc; ++i)
        for (int k = 0; !found && k + 1 < qc; ++k) {
          const GPOINT &a = p[po + i], &b = p[po + i + 1], &c = q[qo + k], &d = q[qo + k + 1];
          if (BoxesMeet(a, b, c, d) && SegmentsParallelOverlap(a, b, c, d)) found = true;
        }
    });
  });
  return found;
}

bool SegmentCrossesPolyPolygon(const GPOINT* points, int total, const int* counts, int nrings,
                               const GPOINT& a, const GPOINT& b, GPOINT* out) {
  bool found = false;
  ForEachRing(total, counts, nrings, [&](int, int off, int cnt) {
    for (int i = 0; !found && i + 1 < cnt; ++i) {
      const GPOINT &c = points[off + i], &d = points[off + i + 1];
      if (BoxesMeet(a, b, c, d) && SegmentsIntersect(a, b, c, d, out)) found = true;
    }
  });
  return found;
}

bool PolyPolygonSelfIntersects(const GPOINT* points, int total, const int* counts, int nrings) {
  if (nrings <= 0) return false;
  // Without counts the block is a single ring of total points, so counts is not read by the loop
  // over later rings.
  const int rings = counts ? nrings : 1;
  int offset = 0;
  for (int r = 0; r < rings; ++r) {
    const int m = counts ? counts[r] : total;
    const GPOINT* v = points + offset;
    const int edges = m - 1;
    for (int j = 0; j < edges; ++j) {
      const RingEdge e{v, m, j};
      // Starts two edges on, because neighbouring edges share a vertex and would meet there. A
      // square with m = 5 has four edges, and just the pairs 0-2 and 1-3 are tested.
      for (int k = j + 2; k < edges; ++k) {
        if (j == 0 && k == edges - 1) continue;  // they meet at the closing vertex
        if (EdgesCross(e, RingEdge{v, m, k})) return true;
      }
      // Only rings after r are visited, so each pair of rings is compared once; other tracks where
      // ring s begins.
      int other = offset + m;
      for (int s = r + 1; s < rings; ++s) {
        const int ms = counts[s];
        for (int k = 0; k + 1 < ms; ++k)
          if (EdgesCross(e, RingEdge{points + other, ms, k})) return true;
        other += ms;
      }
    }
    offset += m;
  }
  return false;
}

bool RectTouchesPolylineInt(const RECT& rect, const POINT* points, int n) {
  // A rectangle without extent is a single point: it touches when it is in the ring or on its
  // boundary.
  if (rect.left == rect.right && rect.top == rect.bottom)
    return PointInRingInt(POINT{rect.left, rect.top}, points, n) >= 0;
  for (int i = 0; i + 1 < n; ++i) {
    const POINT& a = points[i];
    const POINT& b = points[i + 1];
    const RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!RectsIntersect(&box, &rect)) continue;
    if (a.x != b.x) {
      for (LONG ex : {rect.left, rect.right}) {
        if (box.left <= ex && ex <= box.right) {
          // MulDiv keeps a 64-bit product and rounds to nearest, and the check above keeps its
          // divisor from being 0. For (0,0)-(10,5) and ex = 4, y is 4 * 5 / 10 = 2. The strict
          // range below leaves out hits exactly at the corners.
          const int y = a.y + MulDiv(ex - a.x, b.y - a.y, b.x - a.x);
          if (rect.top < y && y < rect.bottom) return true;
        }
      }
    }
    if (a.y != b.y) {
      for (LONG ey : {rect.top, rect.bottom}) {
        if (box.top <= ey && ey <= box.bottom) {
          const int x = a.x + MulDiv(ey - a.y, b.x - a.x, b.y - a.y);
          if (rect.left < x && x < rect.right) return true;
        }
      }
    }
  }
  // With no side crossed, one may still contain the other. One vertex then stands for the whole
  // polyline and, below, one corner for the whole rectangle.
  if (n > 0 && RectContainsPoint(&points[0], &rect)) return true;
  return PointInRingInt(POINT{rect.left, rect.top}, points, n) >= 0;
}

bool SegmentCrossingAtVertex(const GPOINT* p, int np, int ip, bool pclosed, const GPOINT* q, int nq, int iq,
                             bool qclosed, const GPOINT& x) {
  GPOINT pNext, qNext;
  if (!OutgoingVertex(p, np, ip, pclosed, x, &pNext) || !OutgoingVertex(q, nq, iq, qclosed, x, &qNext))
    return false;
  // Directions are taken outwards from x: back to the vertex the line comes from, and on to the
  // next one that differs from x.
  const double pIn = VectorAngle(p[ip].x - x.x, p[ip].y - x.y);
  const double pOut = VectorAngle(pNext.x - x.x, pNext.y - x.y);
  const double qIn = VectorAngle(q[iq].x - x.x, q[iq].y - x.y);
  const double qOut = VectorAngle(qNext.x - x.x, qNext.y - x.y);
  // The two arms of q split the full turn into the sector from lo to hi and the rest. The line p
  // crosses when its arms fall in different parts: with q at 0 and pi, arms of p at a half and
  // three halves of pi cross. The limits belong to both parts, so an arm running along q makes no
  // crossing.
  const double lo = std::min(qIn, qOut), hi = std::max(qIn, qOut);
  const auto inside = [&](double v) { return lo <= v && v <= hi; };
  const auto outsideOpen = [&](double v) { return v <= lo || v >= hi; };
  if (inside(pIn) && inside(pOut)) return false;
  if (outsideOpen(pIn) && outsideOpen(pOut)) return false;
  return true;
}

double PolygonSignedArea(const GPOINT* v, int n) {
  if (n <= 2) return 0;
  // Heights are measured from the last vertex, which keeps the products small when the polygon
  // lies far from the origin.
  const double ref = v[n - 1].y;
  double sum = 0;
  double prevX = v[n - 1].x, prevY = 0;  // the first term's previous difference is 0
  for (int i = 0; i < n; ++i) {
    const double dy = v[i].y - ref;
    // Adds twice the signed trapezoid under each edge. The first round runs from the last vertex
    // to the first, so the ring may be stored with or without its closing vertex. The unit square
    // (0,0), (1,0), (1,1), (0,1) gives +1, and the reverse order -1.
    sum += (prevX - v[i].x) * (dy + prevY);
    prevX = v[i].x;
    prevY = dy;
  }
  return sum / 2;
}

double PolyPolygonArea(const GPOINT* points, int n, const int* counts, int nrings) {
  if (nrings <= 0) return 0;
  // A single ring keeps its sign, which tells its direction; the sum over several rings below is
  // returned without one.
  if (nrings == 1 || !counts) return PolygonSignedArea(points, counts ? counts[0] : n);
  double sum = 0;
  int offset = 0;
  for (int r = 0; r < nrings; ++r) {
    const double a = std::fabs(PolygonSignedArea(points + offset, counts[r]));
    // A ring whose first vertex lies inside an odd number of the others is a hole and is
    // subtracted. A 10 by 10 square with a 4 by 4 hole gives 100 - 16 = 84, and an island within
    // the hole is added again. One vertex decides for the ring, so rings are expected not to
    // cross.
    const bool lake =
        counts[r] > 0 && PointInPolyPolygon(points, n, counts, nrings, r, points[offset]) == 1;
    sum += lake ? -a : a;
    offset += counts[r];
  }
  return std::fabs(sum);
}

int ReversePoints(GPOINT* points, int n) {
  // A closed ring stays closed, since its first and last points are equal, while its signed area
  // changes sign.
  if (n > 1) std::reverse(points, points + n);
  return 0;
}

bool PerpendicularOffsetPoint(const GPOINT& a, const GPOINT& b, double dist, GPOINT* out) {
  // The point lies at b, moved at right angles to a-b; a negative dist goes to the other side. For
  // (0,0)-(10,0) and dist 2 the result is (10,2). Without a direction, a itself is returned.
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len == 0) {
    *out = a;
    return true;
  }
  *out = {b.x + dist * (a.y - b.y) / len, b.y + dist * (b.x - a.x) / len};
  return true;
}

// ---------------------------------------------------------------------------
// Point in polygon

int RingEdgeTest(double px, double py, double x1, double y1, double x2, double y2) {
  // One edge against a ray from p towards larger y: 1 for a hit, -1 for none, 0 when p is on the
  // edge. Only the start vertex is compared here; p on the end vertex is found when the next edge
  // starts there, so a 0 is reliable only over the whole ring.
  if (x1 == px && y1 == py) return 0;
  if (x1 == x2 && y1 == y2) return -1;
  const double d1x = x1 - px, d1y = y1 - py, d2x = x2 - px, d2y = y2 - py;
  if (d1x == 0 && d2x == 0 && ((d1y >= 0) != (d2y >= 0))) return 0;
  // Zero counts with the positive side, so a vertex exactly on the ray's line is counted for one
  // of two edges passing through it and not for both. Counting it twice would turn inside into
  // outside.
  const bool straddles = (d1x >= 0) != (d2x >= 0);
  if (straddles && d1y == 0 && d2y == 0) return 0;
  if (!straddles || (d1y < 0 && d2y < 0)) return -1;
  if (d1y >= 0 && d2y >= 0) return 1;
  // The height of the edge at p's x, relative to p; the straddle test keeps the divisor from being
  // 0. For p = (5,5) and the edge (0,0)-(10,20), it is (-25 + 75) / 10 = 5, so the edge is hit.
  const double yy = (d1y * d2x - d1x * d2y) / (d2x - d1x);
  if (yy < 0) return -1;
  if (yy == 0) return 0;
  return 1;
}

// Cuts the ring's x range into equal strips and lists for each the edges that reach into it, so
// that a query looks at one strip instead of the whole ring.
CRingStrips::CRingStrips(const GPOINT* ring, int n) {
  double lo = n > 0 ? ring[0].x : 0, hi = lo;
  bool finite = true;
  for (int i = 0; i < n; ++i) {
    lo = std::min(lo, ring[i].x);
    hi = std::max(hi, ring[i].x);
    finite = finite && std::isfinite(ring[i].x);
  }
  // About four vertices a strip: 400 vertices give 100 strips. An infinite or undefined coordinate
  // leaves no usable range, so all edges go into one strip.
  m_count = finite ? std::clamp(n / 4, 1, 1 << 16) : 1;
  m_x0 = lo;
  m_scale = finite && hi > lo ? m_count / (hi - lo) : 0;
  m_first.assign(static_cast<size_t>(m_count) + 1, 0);
  // The first pass counts the edges of each strip, the second writes their numbers. Both must walk
  // the edges identically, or the lists would overrun their space.
  for (int pass = 0; pass < 2; ++pass) {
    // In the second pass this is the write position of each strip, starting where its list begins.
    std::vector<int> fill(m_first.begin(), m_first.end() - 1);
    for (int i = 0; i + 1 < n; ++i) {
      const int a = StripOf(std::min(ring[i].x, ring[i + 1].x)), b = StripOf(std::max(ring[i].x, ring[i + 1].x));
      for (int k = a; k <= b; ++k) {
        if (pass == 0)
          ++m_first[static_cast<size_t>(k) + 1];
        else
          m_edges[static_cast<size_t>(fill[static_cast<size_t>(k)]++)] = i;
      }
    }
    if (pass == 0) {
      // Running totals turn counts into start positions: counts 2, 0, 3 give 0, 2, 2, 5. Strip k
      // then owns the entries from m_first[k] up to, not including, m_first[k + 1].
      for (int k = 0; k < m_count; ++k) m_first[static_cast<size_t>(k) + 1] += m_first[static_cast<size_t>(k)];
      m_edges.resize(static_cast<size_t>(m_first.back()));
    }
  }
}

int CRingStrips::StripOf(double x) const {
  const double s = std::floor((x - m_x0) * m_scale);
  // The negated comparison also sends an undefined value to strip 0. Positions outside the range
  // go to the nearest end strip, and the order of x is kept, so the strips between an edge's two
  // ends cover every x on it.
  return !(s >= 0) ? 0 : s >= m_count ? m_count - 1 : static_cast<int>(s);
}

int CRingStrips::Test(const GPOINT& p, const GPOINT* ring) const {
  // One strip is enough because an edge that does not reach p's x cannot change the result. The
  // ring passed in must hold the same vertices as the one given to the constructor.
  const int k = StripOf(p.x);
  int result = -1;
  for (int e = m_first[static_cast<size_t>(k)]; e < m_first[static_cast<size_t>(k) + 1]; ++e) {
    const int i = m_edges[static_cast<size_t>(e)];
    const int t = RingEdgeTest(p.x, p.y, ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y);
    if (t == 0) return 0;
    if (t == 1) result = -result;
  }
  return result;
}

// Takes over the list; a box is known afterwards by its position in it. Each box is filed in every
// cell it reaches.
CBoxGrid::CBoxGrid(std::vector<Box> boxes) : m_boxes(std::move(boxes)) {
  const int n = static_cast<int>(m_boxes.size());
  double x1 = 0, y1 = 0;
  for (int i = 0; i < n; ++i) {
    const Box& b = m_boxes[static_cast<size_t>(i)];
    m_x0 = i == 0 ? b.x0 : std::min(m_x0, b.x0);
    m_y0 = i == 0 ? b.y0 : std::min(m_y0, b.y0);
    x1 = i == 0 ? b.x1 : std::max(x1, b.x1);
    y1 = i == 0 ? b.y1 : std::max(y1, b.y1);
  }
  // About one cell a box, shaped after the extent.
  const double w = x1 - m_x0, h = y1 - m_y0;
  const double side = std::sqrt(static_cast<double>(std::max(n, 1)));
  // The ratio is limited so that a very flat or narrow extent does not put all cells along one
  // axis. For 100 boxes over 400 by 100, side is 10 and the ratio 4, giving 20 by 5 cells.
  const double aspect = w > 0 && h > 0 && std::isfinite(w / h) ? std::clamp(w / h, 1.0 / side, side) : 1.0;
  m_nx = std::clamp(static_cast<int>(std::ceil(side * std::sqrt(aspect))), 1, 1 << 12);
  m_ny = std::clamp(static_cast<int>(std::ceil(side / std::sqrt(aspect))), 1, 1 << 12);
  while (true) {
    m_sx = w > 0 && std::isfinite(w) ? m_nx / w : 0;
    m_sy = h > 0 && std::isfinite(h) ? m_ny / h : 0;
    long long filed = 0;
    for (const Box& b : m_boxes)
      filed += static_cast<long long>(CellX(b.x1) - CellX(b.x0) + 1) * (CellY(b.y1) - CellY(b.y0) + 1);
    // Large boxes would be filed in very many cells, so the grid is halved along both axes until
    // the entries stay within eight per box plus one per cell. Halving ends at one cell, so the
    // loop terminates.
    if (filed <= 8LL * n + static_cast<long long>(m_nx) * m_ny || (m_nx == 1 && m_ny == 1)) break;
    m_nx = (m_nx + 1) / 2;
    m_ny = (m_ny + 1) / 2;
  }
  const size_t cells = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny);
  m_first.assign(cells + 1, 0);
  // The same count, running total and fill as in CRingStrips, with cells numbered row by row.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> fill(m_first.begin(), m_first.end() - 1);
    for (int i = 0; i < n; ++i) {
      const Box& b = m_boxes[static_cast<size_t>(i)];
      for (int cy = CellY(b.y0), cy1 = CellY(b.y1); cy <= cy1; ++cy)
        for (int cx = CellX(b.x0), cx1 = CellX(b.x1); cx <= cx1; ++cx) {
          const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(m_nx) + static_cast<size_t>(cx);
          if (pass == 0)
            ++m_first[c + 1];
          else
            m_filed[static_cast<size_t>(fill[c]++)] = i;
        }
    }
    if (pass == 0) {
      for (size_t c = 0; c < cells; ++c) m_first[c + 1] += m_first[c];
      m_filed.resize(static_cast<size_t>(m_first.back()));
    }
  }
}

int CBoxGrid::CellX(double x) const {
  const double s = std::floor((x - m_x0) * m_sx);
  return !(s >= 0) ? 0 : s >= m_nx ? m_nx - 1 : static_cast<int>(s);
}

int CBoxGrid::CellY(double y) const {
  const double s = std::floor((y - m_y0) * m_sy);
  return !(s >= 0) ? 0 : s >= m_ny ? m_ny - 1 : static_cast<int>(s);
}

std::pair<const int*, const int*> CBoxGrid::Near(double x, double y) const {
  const size_t c = static_cast<size_t>(CellY(y)) * static_cast<size_t>(m_nx) + static_cast<size_t>(CellX(x));
  const int* filed = m_filed.data();
  // A half-open range of box numbers that points into the grid's own storage, so it must not
  // outlive the grid. These are candidates sharing the cell; the caller has to test the boxes
  // themselves.
  return {filed + m_first[c], filed + m_first[c + 1]};
}

void CBoxGrid::Within(const Box& b, std::vector<int>& out) const {
  out.clear();
  const int cx0 = CellX(b.x0), cx1 = CellX(b.x1), cy0 = CellY(b.y0), cy1 = CellY(b.y1);
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx) {
      const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(m_nx) + static_cast<size_t>(cx);
      for (int k = m_first[c]; k < m_first[c + 1]; ++k) {
        const int i = m_filed[static_cast<size_t>(k)];
        const Box& e = m_boxes[static_cast<size_t>(i)];
        // each box once: in the cell of its first corner
        if (CellX(e.x0) != cx || CellY(e.y0) != cy) continue;
        // Keeps boxes lying wholly within b. The first corner of such a box is within b too, so
        // its cell is among those visited and the check above loses none.
        if (e.x0 >= b.x0 && e.x1 <= b.x1 && e.y0 >= b.y0 && e.y1 <= b.y1) out.push_back(i);
      }
    }
  // The boxes were met cell by cell; sorting gives back the order of the original list.
  std::sort(out.begin(), out.end());
}

int PointInRing(const GPOINT& p, const GPOINT* ring, int n) {
  return RingTest(p.x, p.y, n, [ring](int i, double& x, double& y) {
    x = ring[i].x;
    y = ring[i].y;
  });
}

int PointInRing(double px, double py, const double* xy, int n) {
  return RingTest(px, py, n, [xy](int i, double& x, double& y) {
    // Here n counts points, so the array holds 2n numbers.
    x = xy[2 * i];
    y = xy[2 * i + 1];
  });
}

int PointInRingInt(const POINT& p, const POINT* ring, int n) {
  if (n < 2) return -1;
  return RingTest(p.x, p.y, n, [ring](int i, double& x, double& y) {
    x = ring[i].x;
    y = ring[i].y;
  });
}

int PointInRingInt(int px, int py, const int* xy, int n) {
  if (n < 2) return -1;
  return RingTest(px, py, n, [xy](int i, double& x, double& y) {
    x = xy[2 * i];
    y = xy[2 * i + 1];
  });
}

int PointInPolyPolygon(const GPOINT* points, int total, const int* counts, int nrings, int skip,
                       const GPOINT& p) {
  if (nrings == 1 || !counts) {
    // The ring numbered skip is left out, so that a ring can be tested against the others; a
    // negative number leaves none out. Skipping the single ring leaves nothing to be inside of.
    if (nrings < 1 || skip == 0) return -1;
    return PointInRing(p, points, total);
  }
  int inside = 0;
  int offset = 0;
  for (int r = 0; r < nrings; ++r) {
    if (r != skip) {
      const int res = PointInRing(p, points + offset, counts[r]);
      if (res == 0) return 0;
      if (res == 1) ++inside;
    }
    offset += counts[r];
  }
  if (inside == 0) return -1;
  // Nesting depth decides: inside one ring gives 1, inside two, such as a hole, gives -2, and
  // inside none gives -1. Both outside results are negative, so callers can test the sign.
  return inside % 2 ? 1 : -2;
}

namespace {
// The any/all rule over a per-point classification (1 in, 0 boundary, <0 out).
template <class Classify>
bool PointsRule(int n, bool any, bool boundaryCounts, Classify classify) {
  for (int i = 0; i < n; ++i) {
    const int r = classify(i);
    if (any) {
      if (r == 1 || (r == 0 && boundaryCounts)) return true;
    } else {
      if (r < 0 || (r == 0 && !boundaryCounts)) return false;
    }
  }
  // Without points, "any" yields false and "all" yields true.
  return !any;
}
}  // namespace

bool PointsInPolygon(const GPOINT* points, int n, const GPOINT* ring, int rn, bool any, bool boundaryCounts) {
  return PointsRule(n, any, boundaryCounts, [&](int i) { return PointInRing(points[i], ring, rn); });
}

bool PointsInPolyPolygon(const GPOINT* polyPoints, int total, const int* counts, int nrings, int skip,
                         const GPOINT* points, int n, bool any, bool boundaryCounts) {
  return PointsRule(n, any, boundaryCounts,
                    [&](int i) { return PointInPolyPolygon(polyPoints, total, counts, nrings, skip, points[i]); });
}

bool PointInEllipseBox(const POINT& p, const RECT& rect) {
  const double w = static_cast<double>(rect.right) - rect.left;
  const double h = static_cast<double>(rect.bottom) - rect.top;
  if (w == 0 || h == 0) return false;
  // Only the width and height of the rectangle enter here, so p is measured from its left top
  // corner. For 100 by 50, the point (50,25) gives u = v = 0, the centre.
  const double u = (2.0 * p.x - w) / w, v = (2.0 * p.y - h) / h;
  return u * u + v * v <= 1;
}

namespace {
bool RoundRectTest(const GRECT& r, double rx, double ry, const GPOINT& p, bool strict) {
  if (!(strict ? r.ContainsPointStrict(p) : r.ContainsPoint(p))) return false;
  const bool inX = p.x < r.left + rx || p.x > r.right - rx;
  const bool inY = p.y < r.top + ry || p.y > r.bottom - ry;
  // Rounding matters only where a left or right margin meets a top or bottom one. With a zero
  // radius the point is in no such margin, so the division by the squared radii below is not
  // reached.
  if (!inX || !inY) return true;
  const double cx = p.x < r.left + rx ? r.left + rx : r.right - rx;
  const double cy = p.y < r.top + ry ? r.top + ry : r.bottom - ry;
  const double e = (p.y - cy) * (p.y - cy) / (ry * ry) + (p.x - cx) * (p.x - cx) / (rx * rx);
  return strict ? e < 1 : e <= 1;
}
}  // namespace

bool PointInRoundRect(const GRECT& rect, double rx, double ry, const GPOINT& p) {
  return RoundRectTest(rect, rx, ry, p, false);
}

bool PointInRoundRectStrict(const GRECT& rect, double rx, double ry, const GPOINT& p) {
  return RoundRectTest(rect, rx, ry, p, true);
}

// ---------------------------------------------------------------------------
// Curves to polylines

void BezierSubdivide(GPOINT*& out, const GPOINT& p0, const GPOINT& p1, const GPOINT& p2, const GPOINT& p3,
                     int depth) {
  // Each level halves the curve at its middle by repeated midpoints and handles the first half
  // before the second, so points come out in order. It writes 2^depth points, 16 for depth 4, and
  // moves out past them. The start p0 is not written; the caller must store it and provide the
  // space.
  if (depth <= 0) {
    *out++ = p3;
    return;
  }
  const GPOINT a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  const GPOINT b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  const GPOINT c{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
  const GPOINT ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const GPOINT bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
  const GPOINT mid{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
  if (depth == 1) {
    *out++ = mid;
    *out++ = p3;
    return;
  }
  BezierSubdivide(out, p0, a, ab, mid, depth - 1);
  BezierSubdivide(out, mid, bc, c, p3, depth - 1);
}

int BezierToPolyline(int n, const GPOINT* controls, GPOINT** out) {
  // Curves joined end to end share their end points, so k curves take 3k + 1 controls.
  if (n < 1 || n % 3 != 1) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // An upper bound: one start point and 16 points a curve are written, so 13 controls reserve 69
  // places and use 65.
  const long long capacity = static_cast<long long>(n / 3) * 17 + 1;
  if (capacity >= g_maxPoints) {
    SET_ERRLOC();
    ReportError(5039, g_maxPoints);
    return 0;
  }
  // On success the caller owns this block and releases it with free. On the failures that return
  // 0, out is not set.
  GPOINT* block = static_cast<GPOINT*>(std::malloc(static_cast<size_t>(capacity) * sizeof(GPOINT)));
  if (!block) {
    SET_ERRLOC();
    ReportError(5001);
    return 0;
  }
  GPOINT* w = block;
  *w++ = controls[0];
  for (int k = 0; k + 3 < n; k += 3) BezierSubdivide(w, controls[k], controls[k + 1], controls[k + 2], controls[k + 3], 4);
  *out = block;
  return static_cast<int>(w - block);
}

int EllipseToBezier(const GRECT& r, GPOINT** out) {
  const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // 0.276 of the full width is 0.552 of the radius, the usual handle length for drawing a quarter
  // ellipse as one cubic curve. A width of 100 gives 27.6.
  const double kx = 0.276 * (r.right - r.left), ky = 0.276 * (r.bottom - r.top);
  // Four quarter curves from the left middle by way of the top; the last control repeats the
  // first, so the polyline is closed.
  const GPOINT c[13] = {{r.left, cy},       {r.left, cy - ky},  {cx - kx, r.top},    {cx, r.top},
                        {cx + kx, r.top},   {r.right, cy - ky}, {r.right, cy},       {r.right, cy + ky},
                        {cx + kx, r.bottom}, {cx, r.bottom},    {cx - kx, r.bottom}, {r.left, cy + ky},
                        {r.left, cy}};
  return BezierToPolyline(13, c, out);
}

int RoundRectToPolyline(const GRECT& r, GPOINT* radii, GPOINT** out) {
  const double halfW = (r.right - r.left) / 2, halfH = (r.bottom - r.top) / 2;
  // The radii are cut to half the side in the caller's variable, so the caller sees the values
  // really used.
  if (radii->x > halfW) radii->x = halfW;
  if (radii->y > halfH) radii->y = halfH;
  const double rx = radii->x, ry = radii->y;
  const double kx = 0.5523 * rx, ky = 0.5523 * ry;
  // Four corners of one start point and 16 curve points, plus the closing point: 4 * 17 + 1 = 69.
  // Unlike BezierToPolyline, a failed allocation throws here.
  GPOINT* block = static_cast<GPOINT*>(std::malloc(69 * sizeof(GPOINT)));
  if (!block) AfxThrowMemoryException();
  GPOINT* w = block;
  const GPOINT first{r.left, r.top + ry};
  *w++ = first;
  BezierSubdivide(w, first, {r.left, r.top + ry - ky}, {r.left + rx - kx, r.top}, {r.left + rx, r.top}, 4);
  // Each corner's start is stored by hand because BezierSubdivide leaves it out. When the radius
  // takes up the whole half side, it repeats the point before it.
  const GPOINT tr{r.right - rx, r.top};
  *w++ = tr;
  BezierSubdivide(w, tr, {r.right - rx + kx, r.top}, {r.right, r.top + ry - ky}, {r.right, r.top + ry}, 4);
  const GPOINT br{r.right, r.bottom - ry};
  *w++ = br;
  BezierSubdivide(w, br, {r.right, r.bottom - ry + ky}, {r.right - rx + kx, r.bottom}, {r.right - rx, r.bottom},
                  4);
  const GPOINT bl{r.left + rx, r.bottom};
  *w++ = bl;
  BezierSubdivide(w, bl, {r.left + rx - kx, r.bottom}, {r.left, r.bottom - ry + ky}, {r.left, r.bottom - ry}, 4);
  *w++ = first;
  *out = block;
  return static_cast<int>(w - block);
}

int EllipsePoints(const GRECT& r, int n, GPOINT* out) {
  // The array must hold 4n + 1 points. The last repeats the first, so n = 1 gives the right,
  // bottom, left and top points (y down) and the right one again.
  if (n < 1) return 0;
  const double rx = (r.right - r.left) / 2, ry = (r.bottom - r.top) / 2;
  const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const double step = kPi / 2 / n;
  // One sine and cosine serve all points, each direction being the previous one turned by the same
  // step.
  const double c = std::cos(step), s = std::sin(step);
  // First quarter relative to the centre, by rotating the unit vector.
  double ux = 1, uy = 0;
  for (int i = 0; i <= n; ++i) {
    out[i] = {rx * ux, ry * uy};
    // Held in nx because the next line still needs the old ux.
    const double nx = ux * c - uy * s;
    uy = ux * s + uy * c;
    ux = nx;
  }
  // Second quarter: the first mirrored in x, in reverse order.
  for (int i = 1; i <= n; ++i) out[n + i] = {-out[n - i].x, out[n - i].y};
  // Second half: the first half mirrored in y, in reverse order.
  for (int i = 1; i <= 2 * n; ++i) out[2 * n + i] = {out[2 * n - i].x, -out[2 * n - i].y};
  // The centre is added last.
  const int count = 4 * n + 1;
  // The centre has to wait until now: the mirroring above just flips signs, which works only
  // around the origin.
  for (int i = 0; i < count; ++i) {
    out[i].x += cx;
    out[i].y += cy;
  }
  return count;
}
