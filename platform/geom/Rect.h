// Double points and rectangles, the three-dimensional box, and the functions
// on integer page rectangles.
//
// A GRECT is used in one of two orientations, chosen by the caller:
//   y-down (page and display coordinates, the default): top is the smaller y;
//   y-up ("Flipped", map coordinates): top is the larger y.
// Each operation exists for the orientation it serves. The empty sentinels
// hold the extreme values so that growing by points and unions need no
// emptiness test: the first point or rectangle added replaces the sentinel.
//   y-down empty {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}
//   y-up empty   {DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX}
//   RECT empty   {INT_MAX, INT_MAX, INT_MIN, INT_MIN}
// A vertex whose x or y is DBL_MAX is unset.
#pragma once

#include <cfloat>

#include "win/types.h"

struct GPOINT {
  double x;
  double y;

  // atan2(y, x) of the point as a vector; 0 when |x| and |y| are both at most 1e-6.
  double Angle() const;

  bool operator==(const GPOINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const GPOINT& o) const { return !(*this == o); }
};

struct GPOINT3 {
  double x;
  double y;
  double z;
};

struct GRECT {
  double left;
  double top;
  double right;
  double bottom;

  void SetEmpty();         // y-down sentinel
  void SetEmptyFlipped();  // y-up sentinel
  bool IsEmpty() const;
  bool IsEmptyFlipped() const;
  // Both axes within lo..hi (base/Geometry.h checks the page-coordinate limits).
  bool IsInside(double lo, double hi) const;

  // left/top by floor, right/bottom by ceil (covers the double rectangle).
  void ToRectOutward(RECT* out) const;

  void ExtendByPoint(const GPOINT& p);
  void ExtendByPoints(const GPOINT* points, int n);
  void ExtendByPointFlipped(const GPOINT& p);
  void ExtendByPointsFlipped(const GPOINT* points, int n);

  bool ContainsPoint(const GPOINT& p) const;
  bool ContainsPointStrict(const GPOINT& p) const;
  // Touching edges count as intersecting.
  bool Intersects(const GRECT& r) const;
  bool IntersectsIntRect(const RECT& r) const;
  // Overlap by more than m on both axes (touching with m = 0 does not count).
  bool IntersectsWithMargin(const GRECT& r, double m) const;
  bool IntersectsIntRectWithMargin(const RECT& r, double m) const;
  bool Contains(const GRECT& r) const;
  bool ContainsStrict(const GRECT& r) const;
  bool ContainsFlipped(const GRECT& r) const;
  bool ContainsIntRect(const RECT& r) const;
  bool ContainsIntRectStrict(const RECT& r) const;

  void Union(const GRECT& r);
  void UnionFlipped(const GRECT& r);
  void UnionIntRect(const RECT& r);
  // May leave an inverted rectangle when the two do not overlap.
  void Intersect(const GRECT& r);
  void Inflate(double dx, double dy);
  void InflateFlipped(double dx, double dy);
  void Offset(double dx, double dy);
  void Normalize();
  // (left, top), (right, top), (right, bottom), (left, bottom)
  void GetCorners(GPOINT corners[4]) const;

  int SetBounds(const GPOINT* points, int n);
  int SetBoundsSkipUnset(const GPOINT* points, int n);
  int SetBoundsFlipped(const GPOINT* points, int n);

  bool operator==(const GRECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const GRECT& o) const { return !(*this == o); }
};

constexpr GRECT kEmptyGRect{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
constexpr GRECT kEmptyGRectFlipped{DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX};

// The box of the 3D views; empty is {1e300, -1e300, ...} (not DBL_MAX).
struct CBox3D {
  double xmin;
  double xmax;
  double ymin;
  double ymax;
  double zmin;
  double zmax;

  void SetEmpty();
  void Union(const CBox3D& other);
  void ExtendByPoint(double x, double y, double z);
  bool ContainsPoint(double x, double y, double z) const;
  void SetBounds(const GPOINT3* points, int n);
  // The bottom face (zmin) first, then the top face, each in the order
  // (xmin, ymin), (xmin, ymax), (xmax, ymax), (xmax, ymin).
  void GetCorners(GPOINT3 corners[8]) const;
};

// Integer page rectangles (always y-down).
RECT* RectSetEmpty(RECT* r);
void RectNormalize(RECT* r);
RECT* RectUnion(RECT* a, const RECT* b);
RECT* RectUnionGRect(RECT* a, const GRECT* g);
RECT* RectIntersect(RECT* a, const RECT* b);
bool RectsIntersect(const RECT* a, const RECT* b);
bool RectsIntersectInflated(const RECT* a, const RECT* b, int m);
bool RectContainsPoint(const POINT* p, const RECT* r);
bool RectContainsRect(const RECT* a, const RECT* b);
bool RectContainsRectStrict(const RECT* a, const RECT* b);
void RectExtendByPoint(const POINT* p, RECT* r);
void RectExtendByGPoint(const GPOINT* p, RECT* r);
void RectGetCorners(const RECT* r, POINT corners[4]);
void RectFromPoints(const POINT* points, int n, RECT* out);
RECT* RectInflate(RECT* r, int dx, int dy);
