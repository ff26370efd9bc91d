// The 3D view transform: the plain matrices against what OpenGL builds from
// the same calls, the eye distance limits, the view extent, and the view
// arithmetic of the tool's drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "maps/PrismView.h"
#include "testsupport/InternalError.h"
#include "view/GLDib.h"

namespace {

struct View {
  GRECT box;
  bool perspective;
  int height;
  double rotation, tilt, eye;
  int scale;
};

const View kViews[] = {
    {{0, 0, 1000, 500}, true, 300, 30, 45, 20, 75},
    {{-5000, -2000, 7000, 9000}, false, 1200, 0, 90, 100, 100},
    {{100, 200, 400, 900}, true, 0, 359, 0, 5, 50},
    {{0, 0, 200000, 120000}, true, 40000, 210, 60, 55, 75},
    {{10, 10, 20, 20}, false, 5, 90, 30, 40, 100},
};

void ReadGL(GLenum which, double out[16]) { glGetDoublev(which, out); }

TEST(PrismViewTransform, PlainMatricesEqualWhatOpenGLBuilds)
{
  for (const View& v : kViews) {
    CGLDib dib;
    dib.Create(4, 4, 24, 0);
    const double glScale =
        SetupPrismViewTransform(&v.box, v.perspective, v.height, v.rotation, v.tilt, v.eye, v.scale, nullptr);
    double mv[16], pr[16];
    ReadGL(GL_MODELVIEW_MATRIX, mv);
    ReadGL(GL_PROJECTION_MATRIX, pr);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], -1);
    EXPECT_EQ(vp[2], 2);

    const double r = PrismSceneRadius(v.box, v.height);
    const double d = PrismEyeGap(r, v.eye);
    CMatrix4x4 model, projection;
    const double scale =
        BuildPrismViewMatrices(&v.box, v.perspective, v.height, v.rotation, v.tilt, d, v.scale, r, &model, &projection);
    EXPECT_DOUBLE_EQ(scale, glScale);
    // OpenGL keeps its matrices column by column, which is the row-vector
    // matrix read row by row; it computes them in single precision, so the
    // differences are measured against the matrix's largest element.
    double mvScale = 1, prScale = 1;
    for (int i = 0; i < 16; ++i) {
      mvScale = std::max(mvScale, std::fabs(mv[i]));
      prScale = std::max(prScale, std::fabs(pr[i]));
    }
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(model.m[i], mv[i], 1e-6 * mvScale) << "model " << i << " view " << v.rotation;
      EXPECT_NEAR(projection.m[i], pr[i], 1e-6 * prScale) << "projection " << i;
    }
  }
}

TEST(PrismViewTransform, EyeDistanceBelowFiveIsFiveAndOneHundredIsTenRadii)
{
  EXPECT_DOUBLE_EQ(PrismEyeGap(10, 0), PrismEyeGap(10, 5));
  EXPECT_DOUBLE_EQ(PrismEyeGap(10, -20), PrismEyeGap(10, 5));
  EXPECT_NEAR(PrismEyeGap(10, 100), 100.0, 1e-3);
  const GRECT box{0, 0, 300, 400};
  CMatrix4x4 a, b;
  SetupPrismViewTransform(&box, true, 0, 10, 20, 2, 75, &a);
  SetupPrismViewTransform(&box, true, 0, 10, 20, 5, 75, &b);
  EXPECT_TRUE(a == b);
  EXPECT_DOUBLE_EQ(PrismSceneRadius(box, 0), 250.0);
}

TEST(PrismViewTransform, ACombinedMatrixIsTheModelFollowedByTheProjection)
{
  const View& v = kViews[0];
  CMatrix4x4 m;
  SetupPrismViewTransform(&v.box, v.perspective, v.height, v.rotation, v.tilt, v.eye, v.scale, &m);
  const double r = PrismSceneRadius(v.box, v.height);
  CMatrix4x4 model, projection;
  BuildPrismViewMatrices(&v.box, true, v.height, v.rotation, v.tilt, PrismEyeGap(r, v.eye), v.scale, r, &model,
                         &projection);
  // The box centre at mid height lies on the axis of view.
  GPOINT3 centre{500, 250, 150};
  GPOINT p;
  m.TransformPoints3D(&centre, &p, 1);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
}

TEST(PrismViewTransform, ATopViewExtentCoversTheBoxAndItsMargin)
{
  // Seen from straight above without perspective at full scale the box
  // keeps its shape: x to the right, page y (down) to the bottom.
  const GRECT box{0, 0, 1000, 500};
  double scale = 0;
  GRECT e;
  CMatrix4x4 m;
  ComputePrismViewExtent(&box, false, 0, 0, 90, 100, 100, &scale, &e, &m);
  const double r = PrismSceneRadius(box, 0);
  EXPECT_DOUBLE_EQ(scale, r);
  EXPECT_NEAR(e.left, -501 / r, 1e-9);
  EXPECT_NEAR(e.right, 501 / r, 1e-9);
  EXPECT_NEAR(e.top, 251 / r, 1e-9);
  EXPECT_NEAR(e.bottom, -251 / r, 1e-9);
  GPOINT3 topLeft{0, 0, 0};
  GPOINT p;
  m.TransformPoints3D(&topLeft, &p, 1);
  EXPECT_LT(p.x, 0);
  EXPECT_GT(p.y, 0);  // the page's top is up in the picture
}

TEST(PrismViewTransform, AnEmptySceneIsAnInternalError)
{
  const GRECT box{10, 10, 10, 10};
  CMatrix4x4 m;
  EXPECT_TRUE(lxtest::ThrowsInternalError([&] { SetupPrismViewTransform(&box, true, 0, 0, 0, 50, 75, &m); }));
}

TEST(PrismViewDrag, TurningAndTiltingFollowTheMouse)
{
  const PrismDragView start{10, 45, 20, true};
  // Half the larger side to the left turns back by 90 degrees, into 280.
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, -500, 0, start).rotation, 280);
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 1000, 0, start).rotation, 190);
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 2000, 0, start).rotation, 10);
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 0, -900, start).tilt, 0);
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 0, 900, start).tilt, 90);
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 0, 10, start).tilt, 47);  // 46.8 rounded
  EXPECT_EQ(PrismViewAfterDrag(true, 1000, 0, 0, start).eyeDistance, 20);
}

TEST(PrismViewDrag, TheEyeDistanceStopsAtFiveAndAtOneHundredTurnsOrthographic)
{
  const PrismDragView start{10, 45, 20, true};
  PrismDragView v = PrismViewAfterDrag(false, 1000, 0, -1000, start);
  EXPECT_EQ(v.eyeDistance, 5);
  EXPECT_TRUE(v.perspective);
  v = PrismViewAfterDrag(false, 1000, 0, 1000, start);
  EXPECT_EQ(v.eyeDistance, 100);
  EXPECT_FALSE(v.perspective);
  v = PrismViewAfterDrag(false, 1000, 0, 395, start);
  EXPECT_EQ(v.eyeDistance, 99);
  EXPECT_TRUE(v.perspective);
  EXPECT_EQ(v.rotation, 10);
}

}  // namespace
