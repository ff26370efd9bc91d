// Planar geometry of the gridding library: points, segments, lines,
// triangles, rectangles, circles, half-planes and convex polygons, with the
// predicates and measures that the search, the faults and the triangulation
// use. Every type has an undefined value built from the undefined point
// (DBL_MAX, DBL_MAX).
#pragma once

#include <cfloat>
#include <cmath>
#include <list>

namespace grd {

class CDoubleDouble;
// Declared ahead because RPoint's distance members take these types by reference before their
// definitions.
struct RSegment;
struct RRect;
struct RCircle;

// The types below compare with DBL_MAX directly, so changing this constant alone would not change
// their undefined value.
constexpr double GRD_UNDEFINED = DBL_MAX;

struct RPoint {
  double x;
  double y;

  // A default point is the undefined point, not the origin.
  RPoint() : x(DBL_MAX), y(DBL_MAX) {}
  RPoint(double x_, double y_) : x(x_), y(y_) {}

  // Equals the undefined point in both coordinates.
  bool IsUndefined() const { return x == DBL_MAX && y == DBL_MAX; }
  // Either coordinate is DBL_MAX.
  bool HasUndefinedCoordinate() const { return x == DBL_MAX || y == DBL_MAX; }

  bool operator==(const RPoint& q) const { return x == q.x && y == q.y; }
  bool operator!=(const RPoint& q) const { return x != q.x || y != q.y; }
  // Orders by x, then by y. MakeCanonical sorts triangle vertices with it.
  bool operator<(const RPoint& q) const { return x < q.x || (x == q.x && y < q.y); }
  bool operator<=(const RPoint& q) const { return x < q.x || (x == q.x && y <= q.y); }
  bool operator>(const RPoint& q) const { return q < *this; }
  bool operator>=(const RPoint& q) const { return q <= *this; }

  // Point arithmetic does not look for undefined operands; callers such as the circle and
  // rectangle translations test first.
  RPoint operator+(const RPoint& q) const { return RPoint(x + q.x, y + q.y); }
  RPoint operator-(const RPoint& q) const { return RPoint(x - q.x, y - q.y); }
  RPoint& operator+=(const RPoint& q) { x += q.x; y += q.y; return *this; }
  RPoint& operator-=(const RPoint& q) { x -= q.x; y -= q.y; return *this; }
  // (x/s, y/s), or the undefined point when |s| <= DBL_MIN.
  RPoint operator/(double s) const { return std::fabs(s) > DBL_MIN ? RPoint(x / s, y / s) : RPoint(); }

  double SquaredDistance(const RPoint& q) const { return (q.y - y) * (q.y - y) + (q.x - x) * (q.x - x); }
  double Distance(const RPoint& q) const { return std::sqrt(SquaredDistance(q)); }
  double SquaredDistance(const RSegment& s) const;
  double Distance(const RSegment& s) const { return std::sqrt(SquaredDistance(s)); }
  double SquaredDistance(const RRect& r) const;
  double Distance(const RRect& r) const { return std::sqrt(SquaredDistance(r)); }
  // Pseudo-angle in [0, 4) of the direction toward q (0 along +x, 1 along +y).
  double DiamondAngleTo(const RPoint& q) const;
  // atan2(dx, dy): the angle from +y toward +x, radians.
  double BearingTo(const RPoint& q) const { return std::atan2(q.x - x, q.y - y); }
};

inline RPoint operator*(double s, const RPoint& p) { return RPoint(s * p.x, s * p.y); }

// Positive when v lies counterclockwise of u: (1,0) and (0,1) give 1. Parallel vectors give 0.
inline double Cross(const RPoint& u, const RPoint& v) { return u.x * v.y - u.y * v.x; }
inline double Dot(const RPoint& u, const RPoint& v) { return u.x * v.x + u.y * v.y; }

// Counterclockwise range test of pseudo-angles: from <= a < to, modulo 4.
bool DiamondAngleInRange(double a, double from, double to);

double MinOf(const double* values, int n);
double MaxOf(const double* values, int n);
inline double MinOf3(double a, double b, double c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
inline double MaxOf3(double a, double b, double c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
// True when the three points lie on one line within rounding.
bool AreCollinear(const RPoint& p0, const RPoint& p1, const RPoint& p2);

// Start and end give the segment a direction, which decides left and right; equality ignores it.
struct RSegment {
  RPoint start;
  RPoint end;

  RSegment() = default;
  RSegment(const RPoint& s, const RPoint& e) : start(s), end(e) {}
  RSegment(double x0, double y0, double x1, double y1) : start(x0, y0), end(x1, y1) {}

  // Either direction matches, so (p,q) equals (q,p).
  bool operator==(const RSegment& o) const {
    return (start == o.start && end == o.end) || (start == o.end && end == o.start);
  }
  bool operator!=(const RSegment& o) const { return !(*this == o); }
  RSegment operator+(const RPoint& v) const { return RSegment(start + v, end + v); }
  RSegment operator-(const RPoint& v) const { return RSegment(start - v, end - v); }
  RSegment& operator+=(const RPoint& v) { start += v; end += v; return *this; }
  RSegment& operator-=(const RPoint& v) { start -= v; end -= v; return *this; }

  // One undefined coordinate at either end is enough, a stricter rule than RPoint::IsUndefined.
  bool IsUndefined() const { return start.HasUndefinedCoordinate() || end.HasUndefinedCoordinate(); }
  double Length() const { return IsUndefined() ? 0.0 : start.Distance(end); }
  double SquaredDistance(const RPoint& p) const { return p.SquaredDistance(*this); }
  double Distance(const RPoint& p) const { return p.Distance(*this); }
  // Proper crossings and T-junctions; not shared ends, collinear or disjoint segments.
  bool Intersects(const RSegment& other) const;
  // The segment's line separates p and q strictly.
  bool Separates(const RPoint& p, const RPoint& q) const;
  // Both side tests look along start to end and refer to the infinite line. A point on the line
  // satisfies both, and a point with an undefined coordinate satisfies neither.
  bool IsLeftOfOrOn(const RPoint& p) const;
  bool IsRightOfOrOn(const RPoint& p) const;
  bool LiesWithin(const RCircle& c) const;
};

// The line a x + b y + c = 0, normalised: a^2 + b^2 = 1, c >= 0. The null line
// (0, 0, 0) is the undefined line.
struct RLine {
  // (a, b) is the unit normal, which is what makes Value a distance.
  double a;
  double b;
  double c;

  RLine() : a(0), b(0), c(0) {}
  RLine(double a_, double b_, double c_);
  RLine(const RPoint& p, const RPoint& q);
  explicit RLine(const RSegment& s);

  // The line of points equally far from p and q; null when the points are equal or one has an
  // undefined coordinate.
  static RLine PerpendicularBisector(const RPoint& p, const RPoint& q);

  // Exact comparison without tolerance, so the same line computed from different points may
  // compare unequal through rounding.
  bool operator==(const RLine& o) const { return a == o.a && b == o.b && c == o.c; }
  bool operator!=(const RLine& o) const { return !(*this == o); }
  bool IsNull() const { return a == 0 && b == 0 && c == 0; }
  // Signed distance from the line. At the origin it equals c, so the origin is never on the
  // negative side; to pick a side by a point, use the RHalfPlane constructor that takes one.
  double Value(const RPoint& p) const { return b * p.y + a * p.x + c; }
};

// All three intersections return the undefined point for parallel or nearly parallel lines, so the
// result has to be tested before use.
RPoint IntersectLines(const RLine& l1, const RLine& l2);
RPoint IntersectLineWithSegmentLine(const RLine& l, const RPoint& p, const RPoint& q);
RPoint IntersectSegmentLines(const RSegment& s1, const RSegment& s2);

struct RCircle {
  RPoint centre;
  double radius;

  RCircle() : radius(0) {}
  // A negative radius becomes 0.
  RCircle(const RPoint& c, double r) : centre(c), radius(r < 0 ? 0 : r) {}
  RCircle(double x, double y, double r) : centre(x, y), radius(r < 0 ? 0 : r) {}

  bool operator==(const RCircle& o) const { return centre == o.centre && radius == o.radius; }
  bool operator!=(const RCircle& o) const { return !(*this == o); }
  // The radius must be 0 as well. The circle that Circumcircle returns for collinear points has an
  // undefined centre but radius DBL_MAX, so it does not count as undefined here.
  bool IsUndefined() const { return centre.IsUndefined() && radius == 0; }
  bool IsEmpty() const { return IsUndefined() || radius <= 0; }
  double Area() const { return radius * (radius * 3.141592653589793); }
  double Circumference() const { return radius * 6.283185307179586; }
  // Points on the circle count as inside. For the circumcircle of collinear points both sides
  // overflow to infinity, so ordinary points pass.
  bool Contains(const RPoint& p) const {
    return radius * radius >= (p.y - centre.y) * (p.y - centre.y) + (p.x - centre.x) * (p.x - centre.x);
  }
  bool Contains(const RCircle& o) const;
  bool Overlaps(const RCircle& o) const;
  bool Contains(const RRect& r) const;
  RCircle operator+(const RPoint& v) const;
  RCircle operator-(const RPoint& v) const { return *this + RPoint(-v.x, -v.y); }
  RCircle& operator+=(const RPoint& v) { return *this = *this + v; }
  RCircle& operator-=(const RPoint& v) { return *this = *this - v; }
};

// An axis-parallel rectangle with closed borders. Its methods expect xMin <= xMax and yMin <=
// yMax.
struct RRect {
  double xMin;
  double yMin;
  double xMax;
  double yMax;

  // The undefined rectangle.
  RRect() : xMin(DBL_MAX), yMin(DBL_MAX), xMax(DBL_MAX), yMax(DBL_MAX) {}
  // Accepts opposite corners in either order and sorts each axis: (3,0,1,2) becomes xMin = 1 and
  // xMax = 3.
  RRect(double x0, double y0, double x1, double y1)
      : xMin(x0 < x1 ? x0 : x1), yMin(y0 < y1 ? y0 : y1), xMax(x0 > x1 ? x0 : x1), yMax(y0 > y1 ? y0 : y1) {}
  RRect(const RPoint& p, const RPoint& q);

  // Sets the sides directly, without the sorting done by the four-number constructor, so w and h
  // must not be negative.
  static RRect Centred(const RPoint& c, double w, double h) {
    RRect r;
    r.xMin = c.x - w * 0.5;
    r.yMin = c.y - h * 0.5;
    r.xMax = c.x + w * 0.5;
    r.yMax = c.y + h * 0.5;
    return r;
  }
  static RRect Bound(const RSegment& s) { return s.IsUndefined() ? RRect() : RRect(s.start, s.end); }
  // An undefined circle has radius 0, so its four sides come out as DBL_MAX, the undefined
  // rectangle.
  static RRect Bound(const RCircle& c) {
    return RRect(c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius, c.centre.y + c.radius);
  }

  bool operator==(const RRect& o) const {
    return xMin == o.xMin && yMin == o.yMin && xMax == o.xMax && yMax == o.yMax;
  }
  bool operator!=(const RRect& o) const { return !(*this == o); }
  bool IsUndefined() const { return xMin == DBL_MAX && yMin == DBL_MAX && xMax == DBL_MAX && yMax == DBL_MAX; }
  // Zero width or height already counts as empty, though Contains still accepts points on such a
  // rectangle.
  bool IsEmpty() const { return IsUndefined() || xMax <= xMin || yMax <= yMin; }
  // Width and Height return 0 for the undefined rectangle, which makes its Area and Perimeter 0
  // too.
  double Width() const { return IsUndefined() ? 0.0 : xMax - xMin; }
  double Height() const { return IsUndefined() ? 0.0 : yMax - yMin; }
  double Area() const { return Width() * Height(); }
  double Perimeter() const { return 2.0 * (Width() + Height()); }
  RPoint Centre() const { return RPoint((xMax + xMin) * 0.5, (yMax + yMin) * 0.5); }
  RPoint TopLeft() const { return RPoint(xMin, yMax); }
  RPoint TopRight() const { return RPoint(xMax, yMax); }
  RPoint BottomLeft() const { return RPoint(xMin, yMin); }
  RPoint BottomRight() const { return RPoint(xMax, yMin); }
  // The four edges run counterclockwise, so the interior is to the left of each.
  RSegment BottomEdge() const { return RSegment(xMin, yMin, xMax, yMin); }
  RSegment RightEdge() const { return RSegment(xMax, yMin, xMax, yMax); }
  RSegment TopEdge() const { return RSegment(xMax, yMax, xMin, yMax); }
  RSegment LeftEdge() const { return RSegment(xMin, yMax, xMin, yMin); }

  bool Contains(const RPoint& p) const {
    return !IsUndefined() && !p.HasUndefinedCoordinate() && xMin <= p.x && p.x <= xMax && yMin <= p.y &&
           p.y <= yMax;
  }
  // A rectangle is convex, so having both ends inside puts the whole segment inside.
  bool Contains(const RSegment& s) const { return Contains(s.start) && Contains(s.end); }
  bool Contains(const RRect& o) const {
    return !IsUndefined() && !o.IsUndefined() && xMin <= o.xMin && o.xMax <= xMax && yMin <= o.yMin &&
           o.yMax <= yMax;
  }
  // A circle fits exactly when its bounding square does. An undefined circle is bounded by the
  // undefined rectangle and gives false.
  bool Contains(const RCircle& c) const { return Contains(Bound(c)); }
  // The strict comparisons exclude rectangles that only share a border, and they also turn down
  // the undefined rectangle, since no side can be greater than DBL_MAX in finite data.
  bool Overlaps(const RRect& o) const { return o.xMin < xMax && o.xMax > xMin && o.yMin < yMax && o.yMax > yMin; }
  // The segment meets the closed rectangle.
  bool Intersects(const RSegment& s) const;
  // True when the centre is inside or an edge comes closer to the centre than the radius.
  bool Intersects(const RCircle& c) const;

  RRect Intersection(const RRect& o) const;
  // Once the result is undefined it stays so through further Intersect calls.
  RRect& Intersect(const RRect& o) { return *this = Intersection(o); }
  static RRect Union(const RRect& a, const RRect& b);
  // Starting from a default rectangle and adding others builds their common bounds, because an
  // undefined operand is ignored.
  RRect& UnionWith(const RRect& o) { return *this = Union(*this, o); }
  RRect operator+(const RPoint& v) const;
  RRect operator-(const RPoint& v) const { return *this + RPoint(-v.x, -v.y); }
  RRect& operator+=(const RPoint& v) { return *this = *this + v; }
  RRect& operator-=(const RPoint& v) { return *this = *this - v; }

  double SquaredDistance(const RPoint& p) const { return p.SquaredDistance(*this); }
};

// Vertices may be given in either orientation; the methods that depend on it work it out
// themselves.
struct RTriangle {
  RPoint p0;
  RPoint p1;
  RPoint p2;

  RTriangle() = default;
  RTriangle(const RPoint& a, const RPoint& b, const RPoint& c) : p0(a), p1(b), p2(c) {}

  // A vertex counts only when both its coordinates are DBL_MAX.
  bool HasUndefinedVertex() const { return p0.IsUndefined() || p1.IsUndefined() || p2.IsUndefined(); }
  // Detects coinciding vertices only; three distinct collinear points are not degenerate by this
  // test.
  bool IsDegenerate() const { return p0 == p1 || p1 == p2 || p0 == p2; }
  bool IsCounterclockwise() const;
  double Area() const;
  bool Contains(const RPoint& p) const;
  // Strictly inside: a point on the circumcircle, including a vertex, is outside in exact
  // arithmetic.
  bool InCircumcircle(const RPoint& p) const;
  RRect Bound() const {
    return RRect(MinOf3(p0.x, p1.x, p2.x), MinOf3(p0.y, p1.y, p2.y), MaxOf3(p0.x, p1.x, p2.x),
                 MaxOf3(p0.y, p1.y, p2.y));
  }
  RCircle Circumcircle() const;
};

// Twice-checked signed area of a triangle: positive for counterclockwise
// points, 0 when a point is undefined. Near zero the exact value decides.
double SignedArea(const RPoint& p0, const RPoint& p1, const RPoint& p2);
// The circumcircle of three points computed in double-double throughout.
RCircle CircumcircleDD(double x1, double y1, double x2, double y2, double x3, double y3);

// (a x + b y + c >= 0) when positiveSide, (<= 0) otherwise. The undefined
// half-plane is the null line on the negative side.
struct RHalfPlane {
  RLine line;
  bool positiveSide;

  // A null line on the positive side is not the undefined half-plane: its value is 0 everywhere,
  // so Contains accepts every defined point.
  RHalfPlane() : positiveSide(true) {}
  RHalfPlane(const RLine& l, bool positive) : line(l), positiveSide(positive) {}
  // Chooses the side that holds p. A point exactly on the line selects the negative side, and a
  // null line therefore yields the undefined half-plane.
  RHalfPlane(const RLine& l, const RPoint& p) : line(l), positiveSide(l.a * p.x + l.b * p.y + l.c > 0) {}

  static RHalfPlane Undefined() { return RHalfPlane(RLine(), false); }
  bool IsUndefined() const { return line.IsNull() && !positiveSide; }
  bool operator==(const RHalfPlane& o) const { return line == o.line && positiveSide == o.positiveSide; }
  bool operator!=(const RHalfPlane& o) const { return !(*this == o); }
  bool Contains(const RPoint& p) const;
};

// A convex counterclockwise polygon: the last vertex joins the first.
class RPolygon {
 public:
  RPolygon() = default;
  // An undefined vertex leaves the polygon empty; clockwise triangles are reversed.
  explicit RPolygon(const RTriangle& t);

  void Clear() { m_Vertices.clear(); }
  bool IsEmpty() const { return m_Vertices.empty(); }
  int Count() const { return static_cast<int>(m_Vertices.size()); }
  // Nothing checks the order or convexity of appended points. The caller has to add them
  // counterclockwise, or Contains and Clip give meaningless answers.
  void Append(const RPoint& p) { m_Vertices.push_back(p); }
  // The reference stays with the polygon, but iterators into the list do not survive Clip, which
  // replaces its contents.
  const std::list<RPoint>& Vertices() const { return m_Vertices; }

  // Positive for counterclockwise vertices and 0 for an empty polygon.
  double SignedArea() const;
  bool Contains(const RPoint& p) const;
  // Keeps the part inside the half-plane.
  void Clip(const RHalfPlane& h);
  // Leaves this polygon unchanged; an undefined half-plane gives an empty result, as Clip does.
  RPolygon Clipped(const RHalfPlane& h) const;

 private:
  std::list<RPoint> m_Vertices;
};

}  // namespace grd
