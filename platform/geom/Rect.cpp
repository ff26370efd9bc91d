/*
 * Computes bounds, unions, intersections, containment tests and outward rounding for double
 * rectangles, integer rectangles and a three-dimensional box. Bounds are built by storing an
 * inverted sentinel and then growing it point by point, so each builder resets first and extends
 * afterwards. Inclusive and strict tests are separate functions, and the y-up variants swap the
 * roles of top and bottom, so one rectangle must stay with one family. Double edges become
 * integers through two helpers that floor the low edges and ceil the high ones. The only state is
 * the rectangle or box being worked on.
 */
#include "geom/Rect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "geom/Clamp.h"

namespace {
// Outward conversions do not clamp to the page limits; the int range is only
// kept so that a wild value cannot make the conversion undefined.
int FloorToInt(double v) { return lx_detail::TruncClamp(std::floor(v), INT_MIN, INT_MAX); }
int CeilToInt(double v) { return lx_detail::TruncClamp(std::ceil(v), INT_MIN, INT_MAX); }
}  // namespace

double GPOINT::Angle() const {
  // The threshold applies to each component: {1e-6, -1e-6} gives 0, while {0, 2e-6} goes on to
  // atan2 and gives a quarter turn in radians.
  if (std::fabs(x) <= 1e-6 && std::fabs(y) <= 1e-6) return 0;
  return std::atan2(y, x);
}

// ---------------------------------------------------------------------------
// GRECT

void GRECT::SetEmpty() { *this = kEmptyGRect; }
void GRECT::SetEmptyFlipped() { *this = kEmptyGRectFlipped; }
// Compares with the exact sentinel, so an inverted rectangle such as {5, 5, 1, 1}, which Intersect
// can leave, does not count as empty.
bool GRECT::IsEmpty() const { return *this == kEmptyGRect; }
bool GRECT::IsEmptyFlipped() const { return *this == kEmptyGRectFlipped; }

// Each edge is tested against one limit only, so the answer presumes left <= right and top <=
// bottom.
bool GRECT::IsInside(double lo, double hi) const {
  return lo <= left && right <= hi && lo <= top && bottom <= hi;
}

void GRECT::ToRectOutward(RECT* out) const {
  out->left = FloorToInt(left);
  out->top = FloorToInt(top);
  out->right = CeilToInt(right);
  out->bottom = CeilToInt(bottom);
}

// The two tests per axis are independent because the first point added to the sentinel must set
// both edges; with an else between them, right would stay at -DBL_MAX.
void GRECT::ExtendByPoint(const GPOINT& p) {
  if (p.x < left) left = p.x;
  if (p.x > right) right = p.x;
  if (p.y < top) top = p.y;
  if (p.y > bottom) bottom = p.y;
}

void GRECT::ExtendByPoints(const GPOINT* points, int n) {
  for (int i = 0; i < n; ++i) ExtendByPoint(points[i]);
}

// Here bottom takes the smaller y and top the larger, so the rectangle must start from the y-up
// sentinel.
void GRECT::ExtendByPointFlipped(const GPOINT& p) {
  if (p.x < left) left = p.x;
  if (p.x > right) right = p.x;
  if (p.y < bottom) bottom = p.y;
  if (p.y > top) top = p.y;
}

void GRECT::ExtendByPointsFlipped(const GPOINT* points, int n) {
  for (int i = 0; i < n; ++i) ExtendByPointFlipped(points[i]);
}

bool GRECT::ContainsPoint(const GPOINT& p) const {
  return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool GRECT::ContainsPointStrict(const GPOINT& p) const {
  return left < p.x && p.x < right && top < p.y && p.y < bottom;
}

// Negates the four ways of lying apart, using strict comparisons so that a shared edge or corner
// still intersects.
bool GRECT::Intersects(const GRECT& r) const {
  return !(right < r.left || left > r.right || bottom < r.top || top > r.bottom);
}

bool GRECT::IntersectsIntRect(const RECT& r) const {
  return !(right < r.left || left > r.right || bottom < r.top || top > r.bottom);
}

// For {0, 0, 10, 10} and {5, 5, 15, 15}, m = 4 passes since 5 < 6 and 4 < 15, but m = 5 fails
// since 5 < 5 is false. A negative m accepts a gap smaller than its size.
bool GRECT::IntersectsWithMargin(const GRECT& r, double m) const {
  return r.left < right - m && left + m < r.right && r.top < bottom - m && top + m < r.bottom;
}

bool GRECT::IntersectsIntRectWithMargin(const RECT& r, double m) const {
  return r.left < right - m && left + m < r.right && r.top < bottom - m && top + m < r.bottom;
}

bool GRECT::Contains(const GRECT& r) const {
  return left <= r.left && right >= r.right && top <= r.top && bottom >= r.bottom;
}

bool GRECT::ContainsStrict(const GRECT& r) const {
  return left < r.left && right > r.right && top < r.top && bottom > r.bottom;
}

bool GRECT::ContainsFlipped(const GRECT& r) const {
  return left <= r.left && right >= r.right && top >= r.top && bottom <= r.bottom;
}

bool GRECT::ContainsIntRect(const RECT& r) const {
  return left <= r.left && right >= r.right && top <= r.top && bottom >= r.bottom;
}

bool GRECT::ContainsIntRectStrict(const RECT& r) const {
  return left < r.left && right > r.right && top < r.top && bottom > r.bottom;
}

// An empty r changes nothing, since its extremes lose each comparison.
void GRECT::Union(const GRECT& r) {
  if (r.left < left) left = r.left;
  if (r.top < top) top = r.top;
  if (r.right > right) right = r.right;
  if (r.bottom > bottom) bottom = r.bottom;
}

void GRECT::UnionFlipped(const GRECT& r) {
  if (r.left < left) left = r.left;
  if (r.right > right) right = r.right;
  if (r.top > top) top = r.top;
  if (r.bottom < bottom) bottom = r.bottom;
}

void GRECT::UnionIntRect(const RECT& r) {
  Union(GRECT{static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
              static_cast<double>(r.bottom)});
}

// Takes the inner edge on each side: {0, 0, 1, 1} with {5, 5, 6, 6} becomes {5, 5, 1, 1}. Callers
// detect a miss by left > right or top > bottom, not by IsEmpty.
void GRECT::Intersect(const GRECT& r) {
  if (r.left > left) left = r.left;
  if (r.top > top) top = r.top;
  if (r.right < right) right = r.right;
  if (r.bottom < bottom) bottom = r.bottom;
}

// Negative amounts shrink and can invert: width 10 with dx = -6 turns edges 0 and 10 into 6 and 4.
void GRECT::Inflate(double dx, double dy) {
  left -= dx;
  right += dx;
  top -= dy;
  bottom += dy;
}

void GRECT::InflateFlipped(double dx, double dy) {
  left -= dx;
  right += dx;
  top += dy;
  bottom -= dy;
}

void GRECT::Offset(double dx, double dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

// Meant for a rectangle with real edges: the empty sentinel would be swapped into one spanning the
// whole double range.
void GRECT::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void GRECT::GetCorners(GPOINT corners[4]) const {
  corners[0] = {left, top};
  corners[1] = {right, top};
  corners[2] = {right, bottom};
  corners[3] = {left, bottom};
}

// The result is 0 whatever the input. With n = 0 the points are not read, so null is accepted, and
// the sentinel remains.
int GRECT::SetBounds(const GPOINT* points, int n) {
  SetEmpty();
  ExtendByPoints(points, n);
  return 0;
}

int GRECT::SetBoundsSkipUnset(const GPOINT* points, int n) {
  SetEmpty();
  // One unset coordinate drops the whole point; otherwise DBL_MAX would become the right or bottom
  // edge.
  for (int i = 0; i < n; ++i)
    if (points[i].x != DBL_MAX && points[i].y != DBL_MAX) ExtendByPoint(points[i]);
  return 0;
}

int GRECT::SetBoundsFlipped(const GPOINT* points, int n) {
  SetEmptyFlipped();
  ExtendByPointsFlipped(points, n);
  return 0;
}

// ---------------------------------------------------------------------------
// CBox3D

void CBox3D::SetEmpty() { *this = CBox3D{1e300, -1e300, 1e300, -1e300, 1e300, -1e300}; }

void CBox3D::Union(const CBox3D& o) {
  xmin = std::min(xmin, o.xmin);
  ymin = std::min(ymin, o.ymin);
  zmin = std::min(zmin, o.zmin);
  xmax = std::max(xmax, o.xmax);
  ymax = std::max(ymax, o.ymax);
  zmax = std::max(zmax, o.zmax);
}

void CBox3D::ExtendByPoint(double x, double y, double z) {
  if (x < xmin) xmin = x;
  if (x > xmax) xmax = x;
  if (y < ymin) ymin = y;
  if (y > ymax) ymax = y;
  if (z < zmin) zmin = z;
  if (z > zmax) zmax = z;
}

bool CBox3D::ContainsPoint(double x, double y, double z) const {
  return xmin <= x && x <= xmax && ymin <= y && y <= ymax && zmin <= z && z <= zmax;
}

// With no points the box keeps its inverted sentinel, and ContainsPoint then rejects ordinary
// points.
void CBox3D::SetBounds(const GPOINT3* points, int n) {
  SetEmpty();
  for (int i = 0; i < n; ++i) ExtendByPoint(points[i].x, points[i].y, points[i].z);
}

void CBox3D::GetCorners(GPOINT3 c[8]) const {
  const double z[2] = {zmin, zmax};
  // The face number shifts the index by four, so f = 0 fills 0 to 3 at zmin and f = 1 fills 4 to 7
  // at zmax.
  for (int f = 0; f < 2; ++f) {
    c[4 * f + 0] = {xmin, ymin, z[f]};
    c[4 * f + 1] = {xmin, ymax, z[f]};
    c[4 * f + 2] = {xmax, ymax, z[f]};
    c[4 * f + 3] = {xmax, ymin, z[f]};
  }
}

// ---------------------------------------------------------------------------
// Integer rectangles

RECT* RectSetEmpty(RECT* r) {
  *r = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  return r;
}

void RectNormalize(RECT* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

RECT* RectUnion(RECT* a, const RECT* b) {
  a->left = std::min(a->left, b->left);
  a->top = std::min(a->top, b->top);
  a->right = std::max(a->right, b->right);
  a->bottom = std::max(a->bottom, b->bottom);
  return a;
}

// Edges of a are whole numbers, so comparing before rounding is enough: a double edge that does
// not pass a's edge cannot pass it once rounded outward. {0, 0, 10, 10} with {-0.5, 2, 10.25, 10}
// becomes {-1, 0, 11, 10}.
RECT* RectUnionGRect(RECT* a, const GRECT* g) {
  if (g->left < a->left) a->left = FloorToInt(g->left);
  if (g->top < a->top) a->top = FloorToInt(g->top);
  if (g->right > a->right) a->right = CeilToInt(g->right);
  if (g->bottom > a->bottom) a->bottom = CeilToInt(g->bottom);
  return a;
}

// Writes into a; rectangles that do not overlap leave it inverted, not set to the sentinel.
RECT* RectIntersect(RECT* a, const RECT* b) {
  a->left = std::max(a->left, b->left);
  a->top = std::max(a->top, b->top);
  a->right = std::min(a->right, b->right);
  a->bottom = std::min(a->bottom, b->bottom);
  return a;
}

bool RectsIntersect(const RECT* a, const RECT* b) {
  return a->left <= b->right && a->right >= b->left && a->top <= b->bottom && a->bottom >= b->top;
}

bool RectsIntersectInflated(const RECT* a, const RECT* b, int m) {
  // In 64 bits: the empty sentinel's extremes must not overflow with a margin.
  const long long mm = m;
  return a->left < b->right - mm && b->left + mm < a->right && a->top < b->bottom - mm &&
         b->top + mm < a->bottom;
}

bool RectContainsPoint(const POINT* p, const RECT* r) {
  return r->left <= p->x && p->x <= r->right && r->top <= p->y && p->y <= r->bottom;
}

bool RectContainsRect(const RECT* a, const RECT* b) {
  return a->left <= b->left && a->right >= b->right && a->top <= b->top && a->bottom >= b->bottom;
}

bool RectContainsRectStrict(const RECT* a, const RECT* b) {
  return a->left < b->left && a->right > b->right && a->top < b->top && a->bottom > b->bottom;
}

void RectExtendByPoint(const POINT* p, RECT* r) {
  if (p->x < r->left) r->left = p->x;
  if (p->x > r->right) r->right = p->x;
  if (p->y < r->top) r->top = p->y;
  if (p->y > r->bottom) r->bottom = p->y;
}

// A fractional point widens to the unit cell around it: {1.5, -2.5} added to the empty sentinel
// gives {1, -3, 2, -2}.
void RectExtendByGPoint(const GPOINT* p, RECT* r) {
  if (p->x < r->left) r->left = FloorToInt(p->x);
  if (p->x > r->right) r->right = CeilToInt(p->x);
  if (p->y < r->top) r->top = FloorToInt(p->y);
  if (p->y > r->bottom) r->bottom = CeilToInt(p->y);
}

void RectGetCorners(const RECT* r, POINT c[4]) {
  c[0] = {r->left, r->top};
  c[1] = {r->right, r->top};
  c[2] = {r->right, r->bottom};
  c[3] = {r->left, r->bottom};
}

void RectFromPoints(const POINT* points, int n, RECT* out) {
  RectSetEmpty(out);
  for (int i = 0; i < n; ++i) RectExtendByPoint(&points[i], out);
}

// The sums use the integer type of the edges, so edge and amount together must fit it. An inflated
// empty sentinel no longer equals the sentinel.
RECT* RectInflate(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return r;
}
