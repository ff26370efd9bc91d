/*
 * Carries points and rectangles between object space and the page through one combined matrix: the
 * object's placement, then the current transform passed in. Both rectangle functions take the same
 * corner bounds and differ in how they round and limit them. Results for the page are limited to
 * the global range; the way back is not.
 */
#include "attributes/PageTransform.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"

namespace {

double ClampToSpace(double v) {
  // NaN is passed on as it is, so a caller converting to an integer must handle it first.
  if (std::isnan(v)) return v;
  return std::clamp(v, static_cast<double>(g_logSpaceMin), static_cast<double>(g_logSpaceMax));
}

GRECT TransformedBounds(const GRECT* in, const CAffine2D* objectTransform,
                        const CMatrix4x4& current) {
  // A rotation can make any corner the extreme: a 10 by 10 square at the origin turned by 45
  // degrees has corners at x 0, 7.07, 0 and -7.07, so left becomes -7.07.
  GPOINT corners[4] = {
      {in->left, in->top}, {in->right, in->top}, {in->right, in->bottom}, {in->left, in->bottom}};
  CombineObjectTransform(objectTransform, current).TransformPoints(corners, corners, 4);
  GRECT r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const GPOINT& p : corners) {
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
    r.top = std::min(r.top, p.y);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

}  // namespace

CMatrix4x4 CombineObjectTransform(const CAffine2D* objectTransform, const CMatrix4x4& current) {
  if (!objectTransform) return current;
  CMatrix4x4 object, combined;
  object.FromAffine(*objectTransform);
  object.Multiply(&combined, current);
  return combined;
}

void TransformPointsToPage(GPOINT* out, const GPOINT* in, const CAffine2D* objectTransform,
                           int count, const CMatrix4x4& current) {
  if (count <= 0) return;
  CombineObjectTransform(objectTransform, current).TransformPoints(in, out, count);
  for (int i = 0; i < count; ++i) {
    out[i].x = ClampToSpace(out[i].x);
    out[i].y = ClampToSpace(out[i].y);
  }
}

void TransformPointsFromPage(const GPOINT* in, GPOINT* out, const CAffine2D* objectTransform,
                             int count, const CMatrix4x4& current) {
  CMatrix4x4 inverse;
  // The inversion comes before the count test, so a singular matrix raises the error even without
  // points.
  if (!CombineObjectTransform(objectTransform, current).Invert(&inverse)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (count > 0) inverse.TransformPoints(in, out, count);
}

void TransformRectToPage(RECT* out, const GRECT* in, const CAffine2D* objectTransform,
                         const CMatrix4x4& current) {
  GRECT r = TransformedBounds(in, objectTransform, current);
  // Every side is kept inside the range, so that the conversion to integers
  // is always defined.
  auto side = [](double v, bool up) {
    // Casting NaN to LONG is undefined, so such a side becomes the lower limit.
    if (std::isnan(v)) return g_logSpaceMin;
    return static_cast<LONG>(ClampToSpace(up ? std::ceil(v) : std::floor(v)));
  };
  out->left = side(r.left, false);
  out->top = side(r.top, false);
  out->right = side(r.right, true);
  out->bottom = side(r.bottom, true);
}

void TransformDoubleRect(GRECT* out, const GRECT* in, const CAffine2D* objectTransform,
                         const CMatrix4x4& current) {
  GRECT r = TransformedBounds(in, objectTransform, current);
  // Each side is limited in one direction only, so a rectangle wholly beyond the upper limit comes
  // out with left greater than right.
  out->left = std::max(r.left, static_cast<double>(g_logSpaceMin));
  out->top = std::max(r.top, static_cast<double>(g_logSpaceMin));
  out->right = std::min(r.right, static_cast<double>(g_logSpaceMax));
  out->bottom = std::min(r.bottom, static_cast<double>(g_logSpaceMax));
}
