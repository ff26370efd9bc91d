// Two-dimensional affine transforms and homogeneous 4x4 matrices.
//
// Row-vector convention: a point is a row vector multiplied on the left of
// the matrix, so in a product A*B the transform A is applied first. "Pre"
// operations put the new step before the existing transform, the others after.
//
// The point transforms work on caller-supplied arrays (source and destination
// may be the same array) and never allocate. Integer output is rounded half
// away from zero and clamped to the page-coordinate limits.
#pragma once

#include "geom/Rect.h"

// {m11, m12, m21, m22, dx, dy}: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct CAffine2D {
  double m11;
  double m12;
  double m21;
  double m22;
  double dx;
  double dy;

  int SetIdentity();
  bool IsIdentity() const;
  bool operator==(const CAffine2D& o) const;
  bool operator!=(const CAffine2D& o) const { return !(*this == o); }

  void Translate(double tx, double ty);
  void PreTranslate(double tx, double ty);
  void Scale(double sx, double sy);
  void PreScale(double sx, double sy);
  void Rotate(double a);     // radians
  void PreRotate(double a);  // radians

  // dst = M*src: M first, then src. dst may be this or &src.
  void Multiply(CAffine2D* dst, const CAffine2D& src) const;
  void MultiplyInPlace(const CAffine2D& src);

  // False when the matrix is singular (relative determinant test 1e-6); out
  // is left unchanged then.
  bool Invert(CAffine2D* out) const;
  // Translation, scales, rotation (radians) and shear; each output may be
  // null. False when the determinant is exactly 0.
  bool Decompose(GPOINT* t, GPOINT* s, double* a, double* h) const;
  // The inverse of Decompose (for a positive y scale).
  void Compose(const GPOINT& t, const GPOINT& s, double a, double h);

  void TransformPoints(const GPOINT* src, GPOINT* dst, int n) const;
  void TransformToInt(const GPOINT* src, POINT* dst, int n) const;

  GPOINT Apply(const GPOINT& p) const {
    return GPOINT{p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
  }
};

constexpr CAffine2D kIdentityAffine{1, 0, 0, 1, 0, 0};

// A point transformed in place, and a transformed copy.
inline GPOINT& operator*=(GPOINT& p, const CAffine2D& m) { return p = m.Apply(p); }
inline GPOINT operator*(const GPOINT& p, const CAffine2D& m) { return m.Apply(p); }

// M maps the rectangle src onto dst, top-left corner onto top-left corner; a
// destination of zero width or height is widened to one unit. Returns 1.
int RectToRectTransform(const GRECT& src, const GRECT& dst, CAffine2D* M);

// Sixteen doubles, row-major: element (i, j) at index 4i + j. A point
// (x, y, z) is the row vector (x, y, z, 1); the results are divided by W, a W
// of magnitude below DBL_MIN being replaced by +DBL_MIN.
struct CMatrix4x4 {
  double m[16];

  double& at(int i, int j) { return m[4 * i + j]; }
  double at(int i, int j) const { return m[4 * i + j]; }

  void FromAffine(const CAffine2D& a);
  void SetIdentity();
  bool IsIdentity() const;
  bool operator==(const CMatrix4x4& o) const;
  bool operator!=(const CMatrix4x4& o) const { return !(*this == o); }

  void Translate(double tx, double ty, double tz);
  void PreTranslate(double tx, double ty, double tz);
  void Scale(double sx, double sy, double sz);
  void PreScale(double sx, double sy, double sz);
  void RotateX(double a);
  void RotateY(double a);
  void RotateZ(double a);

  // out = M*B; out may be this or &B.
  void Multiply(CMatrix4x4* out, const CMatrix4x4& B) const;
  // Inverse of an affine matrix (column 3 = (0, 0, 0, 1)). False, with out
  // unchanged, when the 3x3 block is singular or the matrix has a
  // perspective column, which the affine inverse cannot undo.
  bool Invert(CMatrix4x4* out) const;

  void TransformPoints(const GPOINT* src, GPOINT* dst, int n) const;
  void TransformIntToG(const POINT* src, GPOINT* dst, int n) const;
  void TransformIntPoints(const POINT* src, POINT* dst, int n) const;
  void TransformToInt(const GPOINT* src, POINT* dst, int n) const;
  void TransformPoints3D(const GPOINT3* src, GPOINT* dst, int n) const;
  void TransformPoints3DToInt(const GPOINT3* src, POINT* dst, int n) const;
  void TransformPoints3DTo3D(const GPOINT3* src, GPOINT3* dst, int n) const;

  // M = V*M with the viewing matrix of an eye at azimuth theta, polar angle
  // phi and distance rho, looking at the origin (radians).
  void PreView(double theta, double phi, double rho);
  // M = P*M with P the identity except m23 = 1/d and m33 = 0.
  void PrePerspective(double d);
};

// A 3D point transformed in place, and a transformed copy.
GPOINT3& operator*=(GPOINT3& p, const CMatrix4x4& m);
GPOINT3 operator*(const GPOINT3& p, const CMatrix4x4& m);
