/*
 * Turns a prism map's box, height and view angles into a 3D view. A sphere around the scene gives
 * the radius, the eye distance gives the gap in front of it, and both place the near and far
 * planes. The view is either returned as a matrix or loaded into the current OpenGL context, so
 * the two routes must stay equivalent. Drag offsets are turned into new view settings separately.
 */
#include "maps/PrismView.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "opengl/Wgl.h"

namespace {

// The angles of the view are turned into radians with this value of pi.
constexpr double kViewPi = 3.1415926535898;

[[noreturn]] void ViewInternalError(const char* file, int line)
{
  // The location goes into the globals first, as ThrowError is passed only the code and must not
  // return.
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}
#define VIEW_INTERNAL_ERROR() ViewInternalError(__FILE__, __LINE__)

// Halves move away from zero: -2.5 gives -3, where floor(v + 0.5) alone would give -2.
double RoundHalfAway(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

}  // namespace

// Half the box's space diagonal, so the unscaled box stays inside the sphere at any rotation and
// tilt.
double PrismSceneRadius(const GRECT& box, int height)
{
  const double dx = box.right - box.left, dy = box.bottom - box.top, h = height;
  return 0.5 * std::sqrt(dx * dx + dy * dy + h * h);
}

double PrismEyeGap(double radius, double eyeDistance)
{
  const double e = std::max(eyeDistance, 5.0);
  // The gap grows with the square of the distance: radius 200 and distance 20 give 80.0005.
  return radius * e * e * 0.001 + 0.0005;
}

double BuildPrismViewMatrices(const GRECT* box, bool perspective, int height, double rotation,
                              double tilt, double d, int scalePercent, double r,
                              CMatrix4x4* model, CMatrix4x4* projection)
{
  double scale;
  projection->SetIdentity();
  if (perspective) {
    // The view's side planes touch the sphere, whose centre is r + d away: r = 4 and d = 1 give w
    // = 4/3 and scale 20/3, the half-width seen at the centre's depth.
    const double w = r * d / std::sqrt(2 * r * d + d * d);
    projection->at(0, 0) = projection->at(1, 1) = d / w;
    // OpenGL's frustum from d to d + 2r: the near plane goes to depth -1.
    projection->at(2, 2) = -(d / r + 1);
    projection->at(2, 3) = -1;
    projection->at(3, 2) = -d * (d / r + 2);
    projection->at(3, 3) = 0;
    scale = (r + d) * w / d;
  } else {
    projection->at(0, 0) = projection->at(1, 1) = 1 / r;
    projection->at(2, 2) = -1 / r;
    projection->at(3, 2) = -(d / r) - 1;
    scale = r;
  }
  const double s = scalePercent / 100.0;
  model->SetIdentity();
  // The box's centre must reach the origin before scaling and turning, and the step back from the
  // eye comes last. Scaling flips y and leaves heights alone; tilt 90 looks straight down, 0 from
  // the side.
  model->Translate(-(box->left + box->right) / 2, -(box->top + box->bottom) / 2, -height / 2.0);
  model->Scale(s, -s, 1);
  model->RotateZ(rotation * kViewPi / 180.0);
  model->RotateX((tilt - 90) * kViewPi / 180.0);
  model->Translate(0, 0, -(d + r));
  return scale;
}

double SetupPrismViewTransform(const GRECT* box, bool perspective, int height, double rotation,
                               double tilt, double eyeDistance, int scalePercent,
                               CMatrix4x4* matrix)
{
  const double r = PrismSceneRadius(*box, height);
  if (!(r > 0)) VIEW_INTERNAL_ERROR();
  const double d = PrismEyeGap(r, eyeDistance);
  if (!(d > 0)) VIEW_INTERNAL_ERROR();
  if (matrix) {
    CMatrix4x4 model, projection;
    const double scale = BuildPrismViewMatrices(box, perspective, height, rotation, tilt, d,
                                                scalePercent, r, &model, &projection);
    model.Multiply(matrix, projection);
    return scale;
  }
  if (!wglGetCurrentContext()) VIEW_INTERNAL_ERROR();
  double scale;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (perspective) {
    const double w = r * d / std::sqrt(2 * r * d + d * d);
    glFrustum(-w, w, -w, w, d, d + 2 * r);
    scale = (r + d) * w / d;
  } else {
    glOrtho(-r, r, -r, r, d, d + 2 * r);
    scale = r;
  }
  const double s = scalePercent / 100.0;
  glMatrixMode(GL_MODELVIEW);
  // OpenGL applies the last call to a vertex first, so these are BuildPrismViewMatrices' steps in
  // reverse.
  glTranslated(0, 0, -(r + d));
  glRotated(tilt - 90, 1, 0, 0);
  glRotated(rotation, 0, 0, 1);
  glScaled(s, -s, 1);
  glTranslated(-(box->left + box->right) / 2, -(box->top + box->bottom) / 2, -height / 2.0);
  // This viewport makes window x and y equal the normalised -1 to 1 coordinates.
  glViewport(-1, -1, 2, 2);
  return scale;
}

void ComputePrismViewExtent(const GRECT* box, bool perspective, int height, double rotation,
                            double tilt, double eyeDistance, int scalePercent, double* scale,
                            GRECT* extent, CMatrix4x4* matrix)
{
  // Leaves a margin of one unit on each side. The matrix must not be null, since the corners are
  // projected through it.
  CBox3D b{box->left - 1, box->right + 1, box->top - 1, box->bottom + 1, -1.0, height + 1.0};
  GPOINT3 corners[8];
  b.GetCorners(corners);
  *scale = SetupPrismViewTransform(box, perspective, height, rotation, tilt, eyeDistance,
                                   scalePercent, matrix);
  GPOINT projected[8];
  matrix->TransformPoints3D(corners, projected, 8);
  extent->SetBoundsFlipped(projected, 8);
}

PrismDragView PrismViewAfterDrag(bool rotating, double f, double dx, double dy,
                                 const PrismDragView& start)
{
  PrismDragView v = start;
  if (!(f > 0)) return v;
  if (rotating) {
    int rot = static_cast<int>(RoundHalfAway(180.0 / f * dx + start.rotation)) % 360;
    // The remainder keeps its sign: f = 400, dx = -100 and start 30 give -15, wrapped to 345.
    if (rot < 0) rot += 360;
    v.rotation = rot;
    const double tilt = std::clamp(180.0 / f * dy + start.tilt, 0.0, 90.0);
    v.tilt = static_cast<int>(RoundHalfAway(tilt));
  } else {
    const double eye = RoundHalfAway(200.0 / f * dy + start.eyeDistance);
    v.eyeDistance = static_cast<int>(std::clamp(eye, 5.0, 100.0));
    // Reaching 100 switches to parallel projection; any nearer distance turns perspective on, even
    // if the drag started without it.
    v.perspective = v.eyeDistance != 100;
  }
  return v;
}
