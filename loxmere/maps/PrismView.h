// The view transform of every 3D picture of the program (prism maps and the
// textured renders of the off-screen services): a scene box of the page
// (y down) with a height, turned about the vertical axis, tilted, seen from
// an eye distance, either as OpenGL matrix calls on the current context or
// as plain matrices for projecting points without OpenGL; and the view
// arithmetic of the Prism View tool's drags.
#pragma once

#include "base/Transform.h"
#include "geom/Rect.h"

// The half diagonal of the scene box: 0.5 * sqrt(dx^2 + dy^2 + h^2).
double PrismSceneRadius(const GRECT& box, int height);
// The distance from the sphere of that radius to the near plane for an eye
// distance in percent (below 5 counts as 5): r * e^2 * 0.001 + 0.0005.
double PrismEyeGap(double radius, double eyeDistance);

// The view as row-vector matrices (a point is multiplied on the left, the
// model first): model = translate(-centre, -height / 2), scale(s, -s, 1),
// rotate z by rotation, rotate x by tilt - 90, translate(0, 0, -(d + r));
// projection = the frustum (perspective) or the box (orthographic) of the
// sphere, as OpenGL builds them. Returns the view scale: (r + d) * w / d in
// perspective, r orthographic.
double BuildPrismViewMatrices(const GRECT* box, bool perspective, int height, double rotation,
                              double tilt, double d, int scalePercent, double r,
                              CMatrix4x4* model, CMatrix4x4* projection);

// With a matrix: it becomes model x projection and no OpenGL is called.
// Without: the projection and model-view matrices of the current OpenGL
// context are set (the model-view is not reset first: a fresh context's
// identity is assumed), the matrix mode is left at model-view and the
// viewport at (-1, -1, 2, 2). A scene of no size or a non-positive eye gap
// is an internal error, as is a missing context. Returns the view scale.
double SetupPrismViewTransform(const GRECT* box, bool perspective, int height, double rotation,
                               double tilt, double eyeDistance, int scalePercent,
                               CMatrix4x4* matrix);

// The normalised view extent of the scene box widened by one unit on every
// side (z from -1 to height + 1), as a y-up rectangle (top its largest y),
// with the scale and the view matrix.
void ComputePrismViewExtent(const GRECT* box, bool perspective, int height, double rotation,
                            double tilt, double eyeDistance, int scalePercent, double* scale,
                            GRECT* extent, CMatrix4x4* matrix);

// The view during a drag of the Prism View tool. f is the larger of the
// window's client width and height in page units; (dx, dy) the mouse's move
// from the anchor in page units. Rotating: rotation 180 / f * dx + start,
// rounded half away from zero, into 0..359; tilt 180 / f * dy + start,
// clamped to 0..90 and rounded. Eye distance: 200 / f * dy + start, rounded
// and clamped to 5..100; perspective unless it is 100.
struct PrismDragView {
  int rotation = 0;
  int tilt = 0;
  int eyeDistance = 0;
  bool perspective = false;
};
PrismDragView PrismViewAfterDrag(bool rotating, double f, double dx, double dy,
                                 const PrismDragView& start);
