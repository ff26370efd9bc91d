/*
 * Streams rectangles, affine transforms and 4x4 matrices through a CArchive one double at a time;
 * each reader must take the values in exactly the order its writer puts them, since no tag or
 * count marks them.
 */
#include "base/GeometryArchive.h"

#include "afx/Archive.h"

CArchive& operator<<(CArchive& ar, const GRECT& r) {
  return ar << r.left << r.top << r.right << r.bottom;
}

CArchive& operator>>(CArchive& ar, GRECT& r) {
  return ar >> r.left >> r.top >> r.right >> r.bottom;
}

CArchive& operator<<(CArchive& ar, const CAffine2D& m) {
  return ar << m.m11 << m.m12 << m.m21 << m.m22 << m.dx << m.dy;
}

CArchive& operator>>(CArchive& ar, CAffine2D& m) {
  return ar >> m.m11 >> m.m12 >> m.m21 >> m.m22 >> m.dx >> m.dy;
}

CArchive& operator<<(CArchive& ar, const CMatrix4x4& m) {
  for (double v : m.m) ar << v;
  return ar;
}

CArchive& operator>>(CArchive& ar, CMatrix4x4& m) {
  for (double& v : m.m) ar >> v;
  return ar;
}
