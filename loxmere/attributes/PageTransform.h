// Points and rectangles of display objects carried onto the page: through
// the object's own placement transform (when it has one) and then the
// document's current drawing transform, with the results kept inside the
// page-coordinate range g_logSpaceMin..g_logSpaceMax.
//
// The document's current transform is passed in: these helpers combine it
// with the object's transform locally and leave the document untouched, so
// they need no save stack.
#pragma once

#include "base/Transform.h"

// object transform (first) x document transform; the document's when the
// object has none.
CMatrix4x4 CombineObjectTransform(const CAffine2D* objectTransform, const CMatrix4x4& current);

// out[i] = in[i] through the combined matrix (with the perspective divide),
// each coordinate clamped to the page-coordinate range. out may be in.
void TransformPointsToPage(GPOINT* out, const GPOINT* in, const CAffine2D* objectTransform,
                           int count, const CMatrix4x4& current);
// The inverse of the combined matrix, not clamped. A matrix that cannot be
// inverted is an internal error.
void TransformPointsFromPage(const GPOINT* in, GPOINT* out, const CAffine2D* objectTransform,
                             int count, const CMatrix4x4& current);
// The bounds of the four transformed corners: left and top rounded down,
// right and bottom up, all inside the page-coordinate range.
void TransformRectToPage(RECT* out, const GRECT* in, const CAffine2D* objectTransform,
                         const CMatrix4x4& current);
// As above in doubles: left and top raised to g_logSpaceMin, right and bottom
// lowered to g_logSpaceMax.
void TransformDoubleRect(GRECT* out, const GRECT* in, const CAffine2D* objectTransform,
                         const CMatrix4x4& current);
