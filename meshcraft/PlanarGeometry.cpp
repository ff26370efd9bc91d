/*
 * Computes distances, intersections, orientation tests and clipping for the planar types, mostly
 * in plain doubles. Many functions test for undefined input first and answer false, 0 or an
 * undefined object, so the arithmetic after the test works on real coordinates. The triangle tests
 * sort their vertices through MakeCanonical, which makes rounding independent of the order in
 * which the vertices were given. Polygon clipping rests on RHalfPlane::Contains and
 * IntersectLineWithSegmentLine, while SignedArea falls back to exact Expansion sums when the plain
 * result is close to zero.
 */
#include "meshcraft/PlanarGeometry.h"

#include <utility>

#include "meshcraft/DataStats.h"
#include "meshcraft/DoubleDouble.h"

namespace grd {

// --- points ------------------------------------------------------------------

double RPoint::SquaredDistance(const RSegment& s) const {
  // Projects the point on the segment: e <= 0 means the start is nearest, e > vv means the end is.
  // A zero-length segment has e = 0 and leaves at the first test, so vv is never 0 in the
  // division. For (0,0)-(4,0) and the point (1,3), e = 4, vv = 16 and the result is 10 - 16/16 =
  // 9.
  RPoint v = s.end - s.start;
  RPoint w = *this - s.start;
  double e = Dot(v, w);
  if (e <= 0) return SquaredDistance(s.start);
  double vv = Dot(v, v);
  if (e > vv) return SquaredDistance(s.end);
  return Dot(w, w) - e * e / vv;
}

double RPoint::SquaredDistance(const RRect& r) const {
  // Each axis contributes its distance to the nearer side, or 0 between the sides, so a point
  // inside or on the border gets 0.
  double dx = x < r.xMin ? r.xMin - x : (x > r.xMax ? x - r.xMax : 0.0);
  double dy = y < r.yMin ? r.yMin - y : (y > r.yMax ? y - r.yMax : 0.0);
  return dx * dx + dy * dy;
}

double RPoint::DiamondAngleTo(const RPoint& q) const {
  double dx = q.x - x, dy = q.y - y;
  double s = std::fabs(dx) + std::fabs(dy);
  // Within a quadrant t = dy / (|dx| + |dy|) replaces the arctangent and keeps its order.
  // Direction (-1,1) gives t = 0.5 and 1.5, and (1,-1) gives t = -0.5 and 3.5. Coincident points
  // give 0 instead of dividing by zero.
  double t = s < DBL_MIN ? 0.0 : dy / s;
  if (dx < 0) return 2.0 - t;
  if (dy < 0) return 4.0 + t;
  return t;
}

// Brings a pseudo-angle into one turn; fmod keeps the sign of its argument, so -1 comes back as -1
// and needs the added 4 to become 3.
static double Mod4(double a) {
  double r = std::fmod(a, 4.0);
  return r < 0 ? r + 4.0 : r;
}

bool DiamondAngleInRange(double a, double from, double to) {
  double a1 = Mod4(a), f1 = Mod4(from), t1 = Mod4(to);
  // Lifts the angle and the upper limit by a turn when they lie before the start, so a range
  // across 0 becomes an ordinary interval. With a = 0.5, from = 3 and to = 1 the test is 3 <= 4.5
  // < 5, which is true. Equal limits give an empty range, not a full turn.
  if (f1 > a1) a1 += 4.0;
  double t2 = t1 < f1 ? t1 + 4.0 : t1;
  return f1 <= a1 && a1 < t2;
}

double MinOf(const double* values, int n) {
  // An empty array returns this start value, DBL_MAX; NaN entries fail the comparison and are
  // skipped.
  double m = DBL_MAX;
  for (int i = 0; i < n; ++i)
    if (values[i] < m) m = values[i];
  return m;
}

double MaxOf(const double* values, int n) {
  double m = -DBL_MAX;
  for (int i = 0; i < n; ++i)
    if (values[i] > m) m = values[i];
  return m;
}

bool AreCollinear(const RPoint& p0, const RPoint& p1, const RPoint& p2) {
  // The area is half the longest side times the height over it, so the test below amounts to a
  // height under 2 * DBL_EPSILON. That is an absolute tolerance in coordinate units; it does not
  // grow with the size of the triangle.
  double area = 0.5 * std::fabs(p0.x * p1.y + p1.x * p2.y + p0.y * p2.x - (p1.x * p0.y + p1.y * p2.x + p0.x * p2.y));
  double longest = MaxOf3(p0.Distance(p1), p1.Distance(p2), p0.Distance(p2));
  return longest * DBL_EPSILON > area;
}

// --- segments ----------------------------------------------------------------

bool RSegment::Intersects(const RSegment& q) const {
  RPoint d = end - start;
  // o1 and o2 tell on which side of this segment the ends of q lie; the same strict sign rejects q
  // at once.
  double o1 = Cross(d, q.start - start);
  double o2 = Cross(d, q.end - start);
  if (o1 * o2 > 0) return false;
  double o3 = Cross(q.start - start, q.end - start);
  // o4 is the cross product of q's ends taken about this segment's end, got from the earlier three
  // without another product. The last test wants one pair free of zeros: a T-junction has a zero
  // in one pair only, a shared end has one in both, and collinear segments have zeros throughout.
  // For (0,0)-(2,0) and (1,0)-(1,5), o1 = 0, o2 = 10, o3 = 5 and o4 = -5, so they intersect.
  double o4 = o3 + (o1 - o2);
  return o3 * o4 <= 0 && ((o1 != 0 && o2 != 0) || (o3 != 0 && o4 != 0));
}

bool RSegment::Separates(const RPoint& p, const RPoint& q) const {
  RPoint d = end - start;
  return Cross(d, p - start) * Cross(d, q - start) < 0;
}

bool RSegment::IsLeftOfOrOn(const RPoint& p) const {
  // Tests the turn start, p, end: a point on the left makes it clockwise. For (0,0)-(2,0) and p =
  // (1,1) this is -1 <= 1, true. Points on the line pass both this test and IsRightOfOrOn.
  return !p.HasUndefinedCoordinate() && (end.y - p.y) * (p.x - start.x) <= (p.y - start.y) * (end.x - p.x);
}

bool RSegment::IsRightOfOrOn(const RPoint& p) const {
  return !p.HasUndefinedCoordinate() && (end.y - p.y) * (p.x - start.x) >= (p.y - start.y) * (end.x - p.x);
}

// Only the segment's nearest point has to be strictly inside the circle, so a segment that merely
// passes through qualifies and a tangent one does not. RRect::Intersects depends on this meaning.
bool RSegment::LiesWithin(const RCircle& c) const { return c.centre.SquaredDistance(*this) < c.radius * c.radius; }

// --- lines -------------------------------------------------------------------

RLine::RLine(double a_, double b_, double c_) {
  double h = std::hypot(a_, b_);
  if (std::fabs(h) > DBL_MIN) {
    a = a_ / h;
    b = b_ / h;
    c = c_ / h;
  } else {
    a = b = c = 0;
  }
  // Flipping all three signs keeps the same line and makes c non-negative. The sign of a and b
  // therefore says nothing about the direction in which the line was given.
  if (c < 0) {
    a = -a;
    b = -b;
    c = -c;
  }
}

RLine::RLine(const RPoint& p, const RPoint& q) : a(0), b(0), c(0) {
  if (p.HasUndefinedCoordinate() || q.HasUndefinedCoordinate()) return;
  double len = p.Distance(q);
  if (len <= DBL_MIN) return;
  a = (q.y - p.y) / len;
  b = -(q.x - p.x) / len;
  // c is taken at the midpoint of p and q, which treats both points alike. For (0,1) and (1,1), a
  // = 0, b = -1 and c = 1, the line y = 1.
  c = -0.5 * (b * (p.y + q.y) + a * (p.x + q.x));
  if (c < 0) {
    a = -a;
    b = -b;
    c = -c;
  }
}

RLine::RLine(const RSegment& s) : RLine() {
  if (!s.IsUndefined()) *this = RLine(s.start, s.end);
}

RLine RLine::PerpendicularBisector(const RPoint& p, const RPoint& q) {
  if (p.HasUndefinedCoordinate() || q.HasUndefinedCoordinate() || p == q) return RLine();
  RLine pq(p, q);
  double nx, ny;
  // The bisector's normal runs along pq. The general case below gets it as (1/a, -1/b), which is
  // proportional to (b, -a), so horizontal and vertical pq need their own branches to avoid a
  // division by zero. For (0,0) and (4,0) the normal is (1,0), and the constructor turns the line
  // into -x + 2 = 0.
  if (std::fabs(pq.a) <= GRD_TINY) {
    nx = 1;
    ny = 0;
  } else if (std::fabs(pq.b) <= GRD_TINY) {
    nx = 0;
    ny = 1;
  } else {
    nx = 1 / pq.a;
    ny = -1 / pq.b;
    double h = std::hypot(nx, ny);
    if (std::fabs(h) <= GRD_TINY) {
      nx = ny = 0;
    } else {
      nx /= h;
      ny /= h;
    }
  }
  return RLine(nx, ny, -(nx * (p.x + q.x) / 2 + ny * (p.y + q.y) / 2));
}

RPoint IntersectLines(const RLine& l1, const RLine& l2) {
  // With normalised lines e is the sine of the angle between them, so the limit rejects nearly
  // parallel lines, which yield the undefined point.
  double e = l1.a * l2.b - l2.a * l1.b;
  if (std::fabs(e) > GRD_TINY) return RPoint((l1.b * l2.c - l2.b * l1.c) / e, (l2.a * l1.c - l1.a * l2.c) / e);
  return RPoint();
}

RPoint IntersectLineWithSegmentLine(const RLine& l, const RPoint& p, const RPoint& q) {
  double dx = q.x - p.x, dy = q.y - p.y;
  // The intersection is with the whole line through p and q and may fall outside the stretch
  // between them. Here e scales with the distance from p to q, so two very close points are also
  // treated as parallel to l.
  double e = dx * l.a + dy * l.b;
  if (std::fabs(e) > GRD_TINY) {
    double k = dy * p.x - dx * p.y;
    return RPoint((l.b * k - dx * l.c) / e, (-dy * l.c - k * l.a) / e);
  }
  return RPoint();
}

RPoint IntersectSegmentLines(const RSegment& s1, const RSegment& s2) {
  double x1 = s1.start.x, y1 = s1.start.y, x2 = s1.end.x, y2 = s1.end.y;
  double x3 = s2.start.x, y3 = s2.start.y, x4 = s2.end.x, y4 = s2.end.y;
  // Intersects the supporting lines, not the segments; a caller who needs a real crossing has to
  // test RSegment::Intersects as well. Parallel lines give the undefined point.
  double d = (x3 - x4) * (y2 - y1) - (x1 - x2) * (y4 - y3);
  double m = x1 * y2 - y1 * x2;
  double o = x3 * y4 - x4 * y3;
  if (std::fabs(d) > GRD_TINY) return RPoint((m * (x3 - x4) - (x1 - x2) * o) / d, ((y2 - y1) * o - (y4 - y3) * m) / d);
  return RPoint();
}

// --- circles -----------------------------------------------------------------

bool RCircle::Contains(const RCircle& o) const { return centre.Distance(o.centre) + o.radius <= radius; }

bool RCircle::Overlaps(const RCircle& o) const {
  // Comparing squares avoids a square root; circles that only touch from outside do not overlap.
  double sum = radius + o.radius;
  return centre.SquaredDistance(o.centre) < sum * sum;
}

bool RCircle::Contains(const RRect& r) const {
  // Taking the larger distance on each axis picks the farthest corner, and if that corner is
  // inside, the whole rectangle is. For a centre (0,0) and the rectangle (-1,0)-(3,4) these are 3
  // and 4, so a radius of 5 is just enough.
  double dx = std::fmax(std::fabs(r.xMin - centre.x), std::fabs(r.xMax - centre.x));
  double dy = std::fmax(std::fabs(r.yMin - centre.y), std::fabs(r.yMax - centre.y));
  return dx * dx + dy * dy <= radius * radius;
}

RCircle RCircle::operator+(const RPoint& v) const {
  if (IsUndefined() || v.HasUndefinedCoordinate()) return RCircle();
  return RCircle(centre + v, radius);
}

// --- rectangles --------------------------------------------------------------

RRect::RRect(const RPoint& p, const RPoint& q) : RRect() {
  if (p.HasUndefinedCoordinate() || q.HasUndefinedCoordinate()) return;
  *this = RRect(p.x, p.y, q.x, q.y);
}

// Bit code of the sides a point lies beyond: 1 left, 2 right, 4 below, 8 above, and 0 inside or on
// the border. Corner regions add two bits, for example 5 for left and below.
static int OutCode(const RRect& r, const RPoint& p) {
  int code = p.x < r.xMin ? 1 : (p.x > r.xMax ? 2 : 0);
  code += p.y < r.yMin ? 4 : (p.y > r.yMax ? 8 : 0);
  return code;
}

bool RRect::Intersects(const RSegment& s) const {
  int c0 = OutCode(*this, s.start), c1 = OutCode(*this, s.end);
  if (c0 == 0 || c1 == 0) return true;
  // A common bit puts both ends beyond the same side. After that, a pair with no left/right bits,
  // or with no below/above bits, must lie on opposite sides and so crosses the rectangle.
  if (c0 & c1) return false;
  if (((c0 | c1) & 3) == 0 || ((c0 | c1) & 12) == 0) return true;
  RPoint a, b;
  // Picks the two corners that bound the rectangle as seen from the start; the segment hits if its
  // line passes between them. For the rectangle (0,0)-(2,2) and the segment (-1,1)-(1,4), the
  // codes are 1 and 8. Both left corners lie on the same side of the line, which is at y = 2.5
  // when x = 0, so it misses.
  switch (c0) {
    case 1: a = TopLeft(); b = BottomLeft(); break;
    case 2: a = TopRight(); b = BottomRight(); break;
    case 4: a = BottomLeft(); b = BottomRight(); break;
    case 8: a = TopRight(); b = TopLeft(); break;
    case 5: case 10: a = BottomRight(); b = TopLeft(); break;
    case 6: case 9: a = TopRight(); b = BottomLeft(); break;
    default: return false;
  }
  return s.Separates(a, b);
}

bool RRect::Intersects(const RCircle& c) const {
  // Without the centre inside, the circle can only reach the rectangle through an edge. Mere
  // contact from outside does not count.
  return Contains(c.centre) || BottomEdge().LiesWithin(c) || RightEdge().LiesWithin(c) || TopEdge().LiesWithin(c) ||
         LeftEdge().LiesWithin(c);
}

RRect RRect::Intersection(const RRect& o) const {
  if (IsUndefined() || o.IsUndefined()) return RRect();
  RRect r;
  r.xMin = std::fmax(xMin, o.xMin);
  r.yMin = std::fmax(yMin, o.yMin);
  r.xMax = std::fmin(xMax, o.xMax);
  r.yMax = std::fmin(yMax, o.yMax);
  // Rectangles that share just an edge or a corner pass this test and give a result of zero width
  // or height, although Overlaps is false for them.
  if (r.xMin > r.xMax || r.yMin > r.yMax) return RRect();
  return r;
}

RRect RRect::Union(const RRect& a, const RRect& b) {
  // The undefined rectangle is the neutral element. Without these tests its DBL_MAX sides would
  // stretch the result.
  if (b.IsUndefined()) return a;
  if (a.IsUndefined()) return b;
  RRect r;
  r.xMin = a.xMin < b.xMin ? a.xMin : b.xMin;
  r.yMin = a.yMin < b.yMin ? a.yMin : b.yMin;
  r.xMax = a.xMax > b.xMax ? a.xMax : b.xMax;
  r.yMax = a.yMax > b.yMax ? a.yMax : b.yMax;
  return r;
}

RRect RRect::operator+(const RPoint& v) const {
  if (IsUndefined() || v.HasUndefinedCoordinate()) return RRect();
  RRect r = *this;
  r.xMin += v.x;
  r.xMax += v.x;
  r.yMin += v.y;
  r.yMax += v.y;
  return r;
}

// --- triangles ---------------------------------------------------------------

namespace {

// A triangle with its vertices in ascending order, the parity of the sort in sigma, and in D twice
// the signed area of the sorted order. D * sigma gives back the orientation of the original order.
struct Canonical {
  RPoint q[3];
  double sigma = 1;
  double D = 0;
};

Canonical MakeCanonical(const RTriangle& t) {
  Canonical c;
  c.q[0] = t.p0;
  c.q[1] = t.p1;
  c.q[2] = t.p2;
  auto step = [&c](int i, int j) {
    if (c.q[j] < c.q[i]) {
      std::swap(c.q[i], c.q[j]);
      c.sigma = -c.sigma;
    }
  };
  // Three compare-and-swap steps sort three points, and each swap reverses the orientation. (0,0),
  // (1,0), (0,1) needs one swap: sigma = -1 and D = -1, whose product 1 says counterclockwise.
  step(0, 1);
  step(1, 2);
  step(0, 1);
  const RPoint &a = c.q[0], &b = c.q[1], &d = c.q[2];
  c.D = a.x * (b.y - d.y) + b.x * (d.y - a.y) + (a.y - b.y) * d.x;
  return c;
}

}  // namespace

bool RTriangle::IsCounterclockwise() const {
  if (HasUndefinedVertex() || IsDegenerate()) return false;
  Canonical c = MakeCanonical(*this);
  // Collinear vertices have D = 0 and return false, so false does not by itself mean clockwise.
  return c.D * c.sigma > 0;
}

double RTriangle::Area() const {
  if (HasUndefinedVertex() || IsDegenerate()) return 0;
  return std::fabs(MakeCanonical(*this).D) * 0.5;
}

bool RTriangle::Contains(const RPoint& p) const {
  if (p.HasUndefinedCoordinate() || HasUndefinedVertex() || IsDegenerate()) return false;
  Canonical c = MakeCanonical(*this);
  double x1 = c.q[0].x, y1 = c.q[0].y, x2 = c.q[1].x, y2 = c.q[1].y, x3 = c.q[2].x, y3 = c.q[2].y;
  // Each value is the side of p relative to one edge. Sorted vertices may run either way round, so
  // all non-negative and all non-positive both mean inside, and the zeros let border points count.
  double e1 = (x2 - p.x) * (p.y - y1) - (y2 - p.y) * (p.x - x1);
  double e2 = (p.y - y2) * (x3 - p.x) - (p.x - x2) * (y3 - p.y);
  double e3 = (p.y - y3) * (x1 - p.x) - (y1 - p.y) * (p.x - x3);
  return (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
}

bool RTriangle::InCircumcircle(const RPoint& p) const {
  if (p.HasUndefinedCoordinate() || HasUndefinedVertex() || IsDegenerate()) return false;
  Canonical c = MakeCanonical(*this);
  // Moving the origin to the mean of the four points keeps the squares small and limits
  // cancellation when coordinates are large.
  double cx = (c.q[0].x + c.q[1].x + c.q[2].x + p.x) / 4;
  double cy = (c.q[0].y + c.q[1].y + c.q[2].y + p.y) / 4;
  double px = p.x - cx, py = p.y - cy, pl = px * px + py * py;
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    double x = c.q[i].x - cx, y = c.q[i].y - cy;
    m[i][0] = x - px;
    m[i][1] = y - py;
    // This column differs from the squared distance to p only by multiples of the first two
    // columns, so the determinant is that of the usual in-circle test.
    m[i][2] = (x * x + y * y) - pl;
  }
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // The determinant changes sign with the orientation of the sorted vertices, and D's sign undoes
  // that. A point exactly on the circle returns false.
  double sign = c.D < 0 ? -1.0 : 1.0;
  return det * sign > 0;
}

RCircle RTriangle::Circumcircle() const {
  // d0, d1 and d2 are the dot products of the two sides meeting at each vertex. Their pairwise
  // sums are the squared side lengths, and c is four times the squared area. For (0,0), (1,0),
  // (0,1) they are 0, 1 and 1, so c = 1, the centre is (0.5, 0.5) and the squared radius is 0.5.
  double d0 = Dot(p1 - p0, p2 - p0);
  double d1 = Dot(p0 - p1, p2 - p1);
  double d2 = Dot(p1 - p2, p0 - p2);
  double c0 = d1 * d2, c1 = d2 * d0, c2 = d0 * d1;
  double c = c0 + c1 + c2;
  // Written as a negation so that NaN takes this branch too. Collinear points get an undefined
  // centre with radius DBL_MAX.
  if (!(c > GRD_TINY)) return RCircle(RPoint(), DBL_MAX);
  double radius = std::sqrt((d2 + d1) * (d1 + d0) * (d2 + d0) / (4 * c));
  RPoint centre = ((c1 + c2) * p0 + (c2 + c0) * p1 + (c0 + c1) * p2) / (2 * c);
  return RCircle(centre, radius);
}

namespace {

// Exact sums of doubles as non-overlapping expansions, smallest component
// first, zero components dropped.
struct Expansion {
  // Each Add lengthens the expansion by at most one component. SignedArea makes 8 products of two
  // Adds each, so it needs at most 16.
  double e[40];
  int n = 0;

  void Add(double b) {
    double q = b;
    int m = 0;
    // q carries the running sum upward while the rounding errors stay behind as components.
    // Writing in place works because m never passes i, so e[i] has been read before its slot is
    // reused.
    for (int i = 0; i < n; ++i) {
      double s, h;
      CDoubleDouble::TwoSum(q, e[i], s, h);
      q = s;
      if (h != 0) e[m++] = h;
    }
    if (q != 0) e[m++] = q;
    n = m;
  }
  void AddProduct(double a, double b) {
    double p, err;
    CDoubleDouble::TwoProd(a, b, p, err);
    Add(err);
    Add(p);
  }
  CDoubleDouble Sum() const {
    CDoubleDouble s;
    for (int i = 0; i < n; ++i) s += e[i];
    return s;
  }
};

}  // namespace

double SignedArea(const RPoint& p0, const RPoint& p1, const RPoint& p2) {
  if (p0.IsUndefined() || p1.IsUndefined() || p2.IsUndefined()) return 0;
  double a = 0.5 * ((p0.x - p2.x) * (p1.y - p2.y) - (p1.x - p2.x) * (p0.y - p2.y));
  // NaN also leaves here, because the comparison is negated; only values really close to zero pay
  // for the exact evaluation.
  if (!(std::fabs(a) < DBL_EPSILON)) return a;
  // Too small to trust: evaluate the same expression exactly from the exact
  // coordinate differences and round the result to double-double.
  CDoubleDouble ax = CDoubleDouble::ExactSum(p0.x, -p2.x), ay = CDoubleDouble::ExactSum(p0.y, -p2.y);
  CDoubleDouble bx = CDoubleDouble::ExactSum(p1.x, -p2.x), by = CDoubleDouble::ExactSum(p1.y, -p2.y);
  Expansion det;
  // Each difference is an exact hi + lo pair, so each of the two products expands into four
  // partial products, and the second group enters with a minus sign.
  const double u[2] = {ax.hi, ax.lo}, v[2] = {by.hi, by.lo}, w[2] = {bx.hi, bx.lo}, z[2] = {ay.hi, ay.lo};
  for (double ui : u)
    for (double vj : v) det.AddProduct(ui, vj);
  for (double wi : w)
    for (double zj : z) det.AddProduct(-wi, zj);
  CDoubleDouble d = det.Sum();
  return 0.5 * d.hi + 0.5 * d.lo;
}

RCircle CircumcircleDD(double x1, double y1, double x2, double y2, double x3, double y3) {
  typedef CDoubleDouble DD;
  DD X1(x1), Y1(y1), X2(x2), Y2(y2), X3(x3), Y3(y3);
  // Follows the formula of RTriangle::Circumcircle, with D1 to D3 as the dot products at the three
  // points and K as their pairwise sum. Rounding to double happens only in the returned values,
  // and collinear points give the same undefined centre with radius DBL_MAX.
  DD D1 = (X3 - X1) * (X2 - X1) + (Y3 - Y1) * (Y2 - Y1);
  DD D2 = (X3 - X2) * (X1 - X2) + (Y3 - Y2) * (Y1 - Y2);
  DD D3 = (X1 - X3) * (X2 - X3) + (Y1 - Y3) * (Y2 - Y3);
  DD K1 = D2 * D3, K2 = D3 * D1, K3 = D1 * D2;
  DD K = (K1 + K2) + K3;
  if (!(K > GRD_TINY)) return RCircle(RPoint(), DBL_MAX);
  DD r = sqrt(((D1 + D2) * (D2 + D3)) * (D3 + D1) / (4.0 * K));
  DD cx = (((K2 + K3) * X1 + (K3 + K1) * X2) + (K1 + K2) * X3) / (2.0 * K);
  DD cy = (((K2 + K3) * Y1 + (K3 + K1) * Y2) + (K1 + K2) * Y3) / (2.0 * K);
  return RCircle(RPoint(cx.hi + cx.lo, cy.hi + cy.lo), r.hi + r.lo);
}

// --- half-planes and polygons --------------------------------------------------

bool RHalfPlane::Contains(const RPoint& p) const {
  if (IsUndefined() || p.HasUndefinedCoordinate()) return false;
  double v = line.b * p.y + line.a * p.x + line.c;
  // The boundary line belongs to the half-plane whichever side is chosen.
  return positiveSide ? v >= 0 : v <= 0;
}

RPolygon::RPolygon(const RTriangle& t) {
  if (t.HasUndefinedVertex()) return;
  // Stores the vertices counterclockwise, reversing them otherwise, because Contains relies on
  // that direction.
  if (t.IsCounterclockwise()) {
    m_Vertices = {t.p0, t.p1, t.p2};
  } else {
    m_Vertices = {t.p2, t.p1, t.p0};
  }
}

double RPolygon::SignedArea() const {
  if (m_Vertices.empty()) return 0;
  double sum = 0;
  for (auto it = m_Vertices.begin(); it != m_Vertices.end(); ++it) {
    auto next = std::next(it);
    const RPoint& q = next == m_Vertices.end() ? m_Vertices.front() : *next;
    // Sums trapezoids between the edges and the x axis, positive for counterclockwise order. In
    // the unit square only the top edge contributes, (1 + 1) * (1 - 0) = 2, so the area is 1.
    sum += (it->y + q.y) * (it->x - q.x);
  }
  return 0.5 * sum;
}

bool RPolygon::Contains(const RPoint& p) const {
  if (m_Vertices.empty() || p.HasUndefinedCoordinate()) return false;
  for (auto it = m_Vertices.begin(); it != m_Vertices.end(); ++it) {
    auto next = std::next(it);
    const RPoint& q = next == m_Vertices.end() ? m_Vertices.front() : *next;
    // Being left of or on every edge means inside only for a convex, counterclockwise polygon.
    if (!RSegment(*it, q).IsLeftOfOrOn(p)) return false;
  }
  return true;
}

void RPolygon::Clip(const RHalfPlane& h) {
  if (m_Vertices.empty()) return;
  if (h.IsUndefined()) {
    m_Vertices.clear();
    return;
  }
  // If the edge is too nearly parallel to the line for an intersection, the edge's outside end
  // stands in for the crossing.
  auto crossing = [&h](const RPoint& a, const RPoint& b, const RPoint& outside) {
    RPoint x = IntersectLineWithSegmentLine(h.line, a, b);
    return x.IsUndefined() ? outside : x;
  };
  std::list<RPoint> out;
  bool deferredExit = false;
  RPoint exitPoint;
  // The walk starts with the closing edge, from the last vertex to the first. The result goes to a
  // separate list, so prev stays valid until the swap.
  const RPoint* prev = &m_Vertices.back();
  bool prevIn = h.Contains(*prev);
  bool first = true;
  for (const RPoint& v : m_Vertices) {
    bool in = h.Contains(v);
    if (in) {
      if (!prevIn) out.push_back(crossing(*prev, v, *prev));
      out.push_back(v);
    } else if (prevIn) {
      // The exit over the closing edge goes at the end.
      if (first) {
        // For the unit square from (0,0) and the half-plane y >= 0.5, the closing edge leaves at
        // (0,0.5). Held back, it follows (1,0.5), (1,1), (0,1), which keeps the order
        // counterclockwise.
        deferredExit = true;
        exitPoint = crossing(*prev, v, v);
      } else {
        out.push_back(crossing(*prev, v, v));
      }
    }
    prev = &v;
    prevIn = in;
    first = false;
  }
  if (deferredExit) out.push_back(exitPoint);
  m_Vertices.swap(out);
}

RPolygon RPolygon::Clipped(const RHalfPlane& h) const {
  RPolygon p;
  if (m_Vertices.empty() || h.IsUndefined()) return p;
  p = *this;
  p.Clip(h);
  return p;
}

}  // namespace grd
