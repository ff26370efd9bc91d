/*
 * Builds, combines, inverts and applies 2D affine and 4x4 transforms. The simple steps update the
 * elements directly instead of forming a second matrix: a step placed after the transform works on
 * columns, a "Pre" step on rows. General products are computed into a local before being stored,
 * which lets the output be one of the operands. The 4x4 point transforms share one projection with
 * its division by W, and they differ only in how the source z is read and the result stored.
 */
#include "base/Transform.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/Rounding.h"
#include "core/Globals.h"

// ---------------------------------------------------------------------------
// CAffine2D

int CAffine2D::SetIdentity() {
  *this = kIdentityAffine;
  return 1;
}

// The comparison is exact, so a matrix rotated by a full turn is normally not the identity,
// because the computed sine is not quite 0.
bool CAffine2D::IsIdentity() const { return *this == kIdentityAffine; }

bool CAffine2D::operator==(const CAffine2D& o) const {
  return m11 == o.m11 && m12 == o.m12 && m21 == o.m21 && m22 == o.m22 && dx == o.dx && dy == o.dy;
}

void CAffine2D::Translate(double tx, double ty) {
  dx += tx;
  dy += ty;
}

// The offset passes through the existing linear part first: with a scale of 2, PreTranslate(3, 0)
// adds 6 to dx where Translate adds 3.
void CAffine2D::PreTranslate(double tx, double ty) {
  dx += tx * m11 + ty * m21;
  dy += tx * m12 + ty * m22;
}

// Scaling after the transform scales the translation too; PreScale leaves dx and dy alone.
void CAffine2D::Scale(double sx, double sy) {
  m11 *= sx;
  m21 *= sx;
  dx *= sx;
  m12 *= sy;
  m22 *= sy;
  dy *= sy;
}

void CAffine2D::PreScale(double sx, double sy) {
  m11 *= sx;
  m12 *= sx;
  m21 *= sy;
  m22 *= sy;
}

// Every row, the translation included, is turned as a vector. At 90 degrees the row (1, 0) becomes
// (0, 1).
void CAffine2D::Rotate(double a) {
  const double c = std::cos(a), s = std::sin(a);
  double* rows[3][2] = {{&m11, &m12}, {&m21, &m22}, {&dx, &dy}};
  for (auto& r : rows) {
    const double p = *r[0], q = *r[1];
    *r[0] = p * c - q * s;
    *r[1] = p * s + q * c;
  }
}

void CAffine2D::PreRotate(double a) {
  const double c = std::cos(a), s = std::sin(a);
  // The old elements are copied because the second row still needs the first row's values after
  // they are overwritten.
  const double a11 = m11, a12 = m12, a21 = m21, a22 = m22;
  m11 = c * a11 + s * a21;
  m12 = c * a12 + s * a22;
  m21 = -s * a11 + c * a21;
  m22 = -s * a12 + c * a22;
}

void CAffine2D::Multiply(CAffine2D* dst, const CAffine2D& s) const {
  const CAffine2D r{m11 * s.m11 + m12 * s.m21,        m11 * s.m12 + m12 * s.m22,
                    m21 * s.m11 + m22 * s.m21,        m21 * s.m12 + m22 * s.m22,
                    dx * s.m11 + dy * s.m21 + s.dx, dx * s.m12 + dy * s.m22 + s.dy};
  *dst = r;
}

void CAffine2D::MultiplyInPlace(const CAffine2D& src) { Multiply(this, src); }

bool CAffine2D::Invert(CAffine2D* out) const {
  // The determinant's terms are summed by sign so that the singularity test
  // is relative to the size of the terms.
  const double t[2] = {m11 * m22, -(m12 * m21)};
  // |P + N| is the determinant's size and P - N the total size of its terms. The rows (1, 1) and
  // (1, 1.0000001) give about 1e-7 / 2 and count as singular, while a uniform scale of 1e-5 gives
  // 1 and is inverted.
  double P = 0, N = 0;
  for (double v : t) (v >= 0 ? P : N) += v;
  if (P == 0 && N == 0) return false;
  if (std::fabs((P + N) / (P - N)) < 1e-6) return false;
  const double D = P + N;
  // The last two elements are the old translation taken through the inverted linear part and
  // negated.
  const CAffine2D r{m22 / D,  -m12 / D, -m21 / D, m11 / D, (dy * m21 - dx * m22) / D,
                    -(dy * m11 - dx * m12) / D};
  *out = r;
  return true;
}

bool CAffine2D::Decompose(GPOINT* t, GPOINT* s, double* a, double* h) const {
  if (m11 * m22 - m12 * m21 == 0) return false;
  // The first row is sx * (c, sn), which yields the x scale and the rotation. The second row's
  // component along that direction is hp, and the length of what remains is sy. For rows (2, 0)
  // and (3, 4): sx = 2, hp = 3, sy = 4 and the shear is 0.75.
  const double sx = std::hypot(m11, m12);
  const double c = m11 / sx, sn = m12 / sx;
  const double hp = m22 * sn + m21 * c;
  const double sy = std::hypot(m21 - c * hp, m22 - sn * hp);
  if (t) *t = {dx, dy};
  if (s) *s = {sx, sy};
  if (a) *a = std::atan2(sn, c);
  if (h) *h = hp / sy;
  return true;
}

// The order scale, shear, rotate, translate is the one Decompose assumes; another order would give
// its numbers a different meaning.
void CAffine2D::Compose(const GPOINT& t, const GPOINT& s, double a, double h) {
  SetIdentity();
  Scale(s.x, s.y);
  MultiplyInPlace(CAffine2D{1, 0, h, 1, 0, 0});
  Rotate(a);
  Translate(t.x, t.y);
}

void CAffine2D::TransformPoints(const GPOINT* src, GPOINT* dst, int n) const {
  for (int i = 0; i < n; ++i) {
    // Both coordinates are read before either is written, so that src and dst may be the same
    // array.
    const double x = src[i].x, y = src[i].y;
    dst[i].x = x * m11 + y * m21 + dx;
    dst[i].y = x * m12 + y * m22 + dy;
  }
}

void CAffine2D::TransformToInt(const GPOINT* src, POINT* dst, int n) const {
  const double lo = g_logSpaceMin, hi = g_logSpaceMax;
  for (int i = 0; i < n; ++i) {
    const double x = src[i].x, y = src[i].y;
    dst[i].x = lx_detail::RoundToLimits(x * m11 + y * m21 + dx, lo, hi);
    dst[i].y = lx_detail::RoundToLimits(x * m12 + y * m22 + dy, lo, hi);
  }
}

int RectToRectTransform(const GRECT& srcRect, const GRECT& dstRect, CAffine2D* M) {
  GRECT s = srcRect, d = dstRect;
  s.Normalize();
  d.Normalize();
  const double hi = g_logSpaceMax;
  // An empty extent normally grows at its far edge, 5..5 becoming 5..6. At the upper coordinate
  // limit the near edge moves back instead, which keeps the rectangle within the limit.
  if (d.right - d.left == 0) {
    if (d.left >= hi)
      d.left -= 1;
    else
      d.right += 1;
  }
  if (d.bottom - d.top == 0) {
    if (d.top >= hi)
      d.top -= 1;
    else
      d.bottom += 1;
  }
  // A source of zero width or height gets the factor 1 in that direction, which avoids a division
  // by zero.
  const double sw = s.right - s.left, sh = s.bottom - s.top;
  const double fx = sw == 0 ? 1.0 : (d.right - d.left) / sw;
  const double fy = sh == 0 ? 1.0 : (d.bottom - d.top) / sh;
  // The source corner goes to the origin, is scaled there and then moves to the destination
  // corner. With x from 10..20 onto 100..150 the factor is 5, and 12 goes to 2, 10 and finally
  // 110.
  M->SetIdentity();
  M->Translate(-s.left, -s.top);
  M->Scale(fx, fy);
  M->Translate(d.left, d.top);
  return 1;
}

// ---------------------------------------------------------------------------
// CMatrix4x4

namespace {
constexpr double kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Projected {
  double x, y, z;
};

inline Projected Project(const double* m, double x, double y, double z) {
  const double X = x * m[0] + y * m[4] + z * m[8] + m[12];
  const double Y = x * m[1] + y * m[5] + z * m[9] + m[13];
  const double Z = x * m[2] + y * m[6] + z * m[10] + m[14];
  double W = x * m[3] + y * m[7] + z * m[11] + m[15];
  // With X and W both 0 the quotient is then 0 rather than NaN.
  if (std::fabs(W) < DBL_MIN) W = DBL_MIN;
  return {X / W, Y / W, Z / W};
}
}  // namespace

void CMatrix4x4::FromAffine(const CAffine2D& a) {
  // The 2D translation goes into row 3, and z passes through unchanged.
  const double v[16] = {a.m11, a.m12, 0, 0, a.m21, a.m22, 0, 0, 0, 0, 1, 0, a.dx, a.dy, 0, 1};
  std::memcpy(m, v, sizeof m);
}

void CMatrix4x4::SetIdentity() { std::memcpy(m, kIdentity4, sizeof m); }

bool CMatrix4x4::IsIdentity() const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != kIdentity4[i]) return false;
  return true;
}

bool CMatrix4x4::operator==(const CMatrix4x4& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

// Each row's offset is weighted by its column 3 element. In an affine matrix only row 3 has a
// weight, 1; with perspective the weighting makes the offset come out as tx, ty, tz after the
// division by W.
void CMatrix4x4::Translate(double tx, double ty, double tz) {
  for (int i = 0; i < 4; ++i) {
    const double w = at(i, 3);
    at(i, 0) += tx * w;
    at(i, 1) += ty * w;
    at(i, 2) += tz * w;
  }
}

// Column 3 is included, since with a perspective matrix moving the source point also changes its
// W.
void CMatrix4x4::PreTranslate(double tx, double ty, double tz) {
  for (int j = 0; j < 4; ++j) at(3, j) += tx * at(0, j) + ty * at(1, j) + tz * at(2, j);
}

void CMatrix4x4::Scale(double sx, double sy, double sz) {
  for (int i = 0; i < 4; ++i) {
    at(i, 0) *= sx;
    at(i, 1) *= sy;
    at(i, 2) *= sz;
  }
}

void CMatrix4x4::PreScale(double sx, double sy, double sz) {
  for (int j = 0; j < 4; ++j) {
    at(0, j) *= sx;
    at(1, j) *= sy;
    at(2, j) *= sz;
  }
}

// A positive angle turns +y towards +z.
void CMatrix4x4::RotateX(double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double c1 = at(i, 1), c2 = at(i, 2);
    at(i, 1) = c1 * c - c2 * s;
    at(i, 2) = c1 * s + c2 * c;
  }
}

// The signs are opposite to those of the other two rotations because a positive angle turns +z
// towards +x.
void CMatrix4x4::RotateY(double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double c0 = at(i, 0), c2 = at(i, 2);
    at(i, 0) = c0 * c + c2 * s;
    at(i, 2) = -c0 * s + c2 * c;
  }
}

// A positive angle turns +x towards +y, as in CAffine2D::Rotate.
void CMatrix4x4::RotateZ(double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double c0 = at(i, 0), c1 = at(i, 1);
    at(i, 0) = c0 * c - c1 * s;
    at(i, 1) = c0 * s + c1 * c;
  }
}

void CMatrix4x4::Multiply(CMatrix4x4* out, const CMatrix4x4& B) const {
  // The local array keeps both operands intact until all sums are done.
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[4 * i + k] * B.m[4 * k + j];
      r[4 * i + j] = sum;
    }
  std::memcpy(out->m, r, sizeof r);
}

bool CMatrix4x4::Invert(CMatrix4x4* out) const {
  // The matrix is taken as affine: column 3 is read as (0, 0, 0, 1) whatever
  // it holds, and the inverse's own column 3 is (0, 0, 0, 1).
  const double a00 = at(0, 0), a01 = at(0, 1), a02 = at(0, 2);
  const double a10 = at(1, 0), a11 = at(1, 1), a12 = at(1, 2);
  const double a20 = at(2, 0), a21 = at(2, 1), a22 = at(2, 2);
  // These are the six products of the 3x3 determinant. They are gathered below by the sign of
  // their value, not by their place in the formula, for the same relative test as in
  // CAffine2D::Invert.
  const double terms[6] = {a00 * a11 * a22,    a01 * a12 * a20,    a02 * a10 * a21,
                           -(a02 * a11 * a20), -(a00 * a12 * a21), -(a01 * a10 * a22)};
  double P = 0, N = 0;
  for (double v : terms) (v >= 0 ? P : N) += v;
  if (P == 0 && N == 0) return false;
  if (std::fabs((P + N) / (P - N)) < 1e-6) return false;
  const double D = P + N;
  double inv[3][3];
  // The inverse is the transposed cofactor matrix divided by D, so element (i, j) uses the
  // cofactor of (j, i).
  inv[0][0] = (a11 * a22 - a12 * a21) / D;
  inv[0][1] = -(a01 * a22 - a02 * a21) / D;
  inv[0][2] = (a01 * a12 - a02 * a11) / D;
  inv[1][0] = -(a10 * a22 - a12 * a20) / D;
  inv[1][1] = (a00 * a22 - a02 * a20) / D;
  inv[1][2] = -(a00 * a12 - a02 * a10) / D;
  inv[2][0] = (a10 * a21 - a11 * a20) / D;
  inv[2][1] = -(a00 * a21 - a01 * a20) / D;
  inv[2][2] = (a00 * a11 - a01 * a10) / D;
  const double t0 = at(3, 0), t1 = at(3, 1), t2 = at(3, 2);
  CMatrix4x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.at(i, j) = inv[i][j];
    r.at(i, 3) = 0;
  }
  // The old translation goes through the inverted block and is negated: a scale of 2 with an
  // offset of 6 gives an offset of -3.
  for (int j = 0; j < 3; ++j) r.at(3, j) = -(t0 * inv[0][j] + t1 * inv[1][j] + t2 * inv[2][j]);
  r.at(3, 3) = 1;
  *out = r;
  return true;
}

namespace {
// One loop for every point form: z of the source (0 for 2D points) and the
// store into the destination (doubles, rounded integers, or 3D).
inline double ZOf(const GPOINT&) { return 0; }
inline double ZOf(const POINT&) { return 0; }
inline double ZOf(const GPOINT3& p) { return p.z; }

// The destination type picks the overload; a 2D destination drops z.
struct StoreDouble {
  void operator()(GPOINT& d, const Projected& p) const { d = {p.x, p.y}; }
  void operator()(GPOINT3& d, const Projected& p) const { d = {p.x, p.y, p.z}; }
};
// The limits are read once when the object is made, so one call uses the same pair for its whole
// array.
struct StoreRounded {
  double lo = g_logSpaceMin, hi = g_logSpaceMax;
  void operator()(POINT& d, const Projected& p) const {
    d = {lx_detail::RoundToLimits(p.x, lo, hi), lx_detail::RoundToLimits(p.y, lo, hi)};
  }
};

// Project returns its result by value before the store writes, which makes transforming an array
// onto itself possible.
template <class Src, class Dst, class Store>
void ProjectAll(const double* m, const Src* src, Dst* dst, int n, Store store) {
  for (int i = 0; i < n; ++i) store(dst[i], Project(m, src[i].x, src[i].y, ZOf(src[i])));
}
}  // namespace

void CMatrix4x4::TransformPoints(const GPOINT* src, GPOINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreDouble{});
}

void CMatrix4x4::TransformIntToG(const POINT* src, GPOINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreDouble{});
}

void CMatrix4x4::TransformIntPoints(const POINT* src, POINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreRounded{});
}

void CMatrix4x4::TransformToInt(const GPOINT* src, POINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreRounded{});
}

void CMatrix4x4::TransformPoints3D(const GPOINT3* src, GPOINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreDouble{});
}

void CMatrix4x4::TransformPoints3DToInt(const GPOINT3* src, POINT* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreRounded{});
}

void CMatrix4x4::TransformPoints3DTo3D(const GPOINT3* src, GPOINT3* dst, int n) const {
  ProjectAll(m, src, dst, n, StoreDouble{});
}

GPOINT3& operator*=(GPOINT3& p, const CMatrix4x4& m) {
  m.TransformPoints3DTo3D(&p, &p, 1);
  return p;
}

GPOINT3 operator*(const GPOINT3& p, const CMatrix4x4& m) {
  GPOINT3 r;
  m.TransformPoints3DTo3D(&p, &r, 1);
  return r;
}

// The origin lands at (0, 0, rho) and the eye itself at z = 0, so z grows away from the eye. As
// the view goes in front of the existing matrix, a perspective that should follow it must already
// be in there.
void CMatrix4x4::PreView(double theta, double phi, double rho) {
  const double st = std::sin(theta), ct = std::cos(theta);
  const double sp = std::sin(phi), cp = std::cos(phi);
  CMatrix4x4 V{{-st, -cp * ct, -sp * ct, 0,  //
                ct, -cp * st, -sp * st, 0,   //
                0, sp, -cp, 0,               //
                0, 0, rho, 1}};
  V.Multiply(this, *this);
}

// P makes W = z / d, so a point alone under P gets x * d / z. With d = 2 the point (4, 0, 8) has W
// = 4 and lands at (1, 0, 2). d must not be 0.
void CMatrix4x4::PrePerspective(double d) {
  CMatrix4x4 P;
  P.SetIdentity();
  P.at(2, 3) = 1.0 / d;
  P.at(3, 3) = 0;
  P.Multiply(this, *this);
}
