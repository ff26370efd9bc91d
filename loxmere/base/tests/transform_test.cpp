/*
 * Verifies the 2D affine and 4x4 matrix types and the rectangle mapping built on them. Points are
 * row vectors multiplied from the left, so plain operations such as Translate act after the
 * existing transform and the Pre forms act before it. Inversion and decomposition can refuse,
 * which callers must check, and integer outputs round halves away from zero and clamp to the page
 * limits. Most tests build a transform, push a few points through it and compare with values
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "base/Transform.h"
#include "core/Globals.h"

namespace {

constexpr double kDeg = 3.1415926535898 / 180;

// Compares field by field with a tolerance, since sines and cosines leave rounding errors that the
// exact operator== would reject.
void ExpectNear(const CAffine2D& a, const CAffine2D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.m11, b.m11, tol);
  EXPECT_NEAR(a.m12, b.m12, tol);
  EXPECT_NEAR(a.m21, b.m21, tol);
  EXPECT_NEAR(a.m22, b.m22, tol);
  EXPECT_NEAR(a.dx, b.dx, tol);
  EXPECT_NEAR(a.dy, b.dy, tol);
}

TEST(Affine, IdentityAndExactComparison) {
  CAffine2D m{2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(m.IsIdentity());
  EXPECT_EQ(m.SetIdentity(), 1);
  EXPECT_TRUE(m.IsIdentity());
  EXPECT_EQ(m, kIdentityAffine);
  // The identity check has no tolerance, so even this tiny offset counts as a difference.
  m.dx = 1e-300;
  EXPECT_FALSE(m.IsIdentity());
}

struct SingularCase {
  CAffine2D m;
};
class AffineSingular : public ::testing::TestWithParam<SingularCase> {};

TEST_P(AffineSingular, RefusesAndLeavesOutUnchanged) {
  // The nines are a marker: a refused inversion must not have written any field.
  CAffine2D out{9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(GetParam().m.Invert(&out));
  EXPECT_EQ(out, (CAffine2D{9, 9, 9, 9, 9, 9}));
}

// The third determinant is 1e8 * (1e8 + 1) - 1e16 = 1e8. That is far from zero, but only 1e-8 of
// the products it comes from, so an absolute threshold would let it pass.
INSTANTIATE_TEST_SUITE_P(Cases, AffineSingular,
                         ::testing::Values(SingularCase{{0, 0, 0, 0, 5, 5}}, SingularCase{{1, 2, 2, 4, 0, 0}},
                                           // relative test: terms huge, determinant tiny
                                           SingularCase{{1e8, 1e8, 1e8, 1e8 + 1, 0, 0}}));

TEST(Affine, InverseOfRotationAndTranslationGivesIdentity) {
  CAffine2D m;
  m.SetIdentity();
  m.Rotate(30 * kDeg);
  m.Translate(12, -7);
  CAffine2D inv, prod;
  ASSERT_TRUE(m.Invert(&inv));
  // The product goes to the first argument. Both orders are tried because an inverse has to cancel
  // the transform from either side.
  m.Multiply(&prod, inv);
  ExpectNear(prod, kIdentityAffine);
  inv.Multiply(&prod, m);
  ExpectNear(prod, kIdentityAffine);
  // Invert in place works too.
  CAffine2D self = m;
  // The output is the object itself, so its fields must not be overwritten while they are still
  // needed for the calculation.
  ASSERT_TRUE(self.Invert(&self));
  EXPECT_EQ(self, inv);
}

TEST(Affine, MultiplyAppliesTheArgumentAfter) {
  CAffine2D rot;
  rot.SetIdentity();
  rot.Rotate(90 * kDeg);
  const CAffine2D shift{1, 0, 0, 1, 5, 0};
  CAffine2D both;
  // The rotation takes (1, 0) to (0, 1) and the shift then gives (5, 1). In the opposite order (6,
  // 0) would be rotated to (0, 6).
  rot.Multiply(&both, shift);
  const GPOINT p = GPOINT{1, 0} * both;
  EXPECT_NEAR(p.x, 5, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  CAffine2D in = rot;
  in.MultiplyInPlace(shift);
  EXPECT_EQ(in, both);
}

TEST(Affine, PreOperationsActBeforeTheExistingTransform) {
  CAffine2D base{2, 0, 0, 3, 10, 20};
  const GPOINT p{1, 1};

  CAffine2D t = base;
  t.PreTranslate(1, 2);
  GPOINT q = p * t;
  EXPECT_EQ(q, (GPOINT{2 * 2 + 10, 3 * 3 + 20}));

  CAffine2D s = base;
  s.PreScale(4, 5);
  q = p * s;
  EXPECT_EQ(q, (GPOINT{4 * 2 + 10, 5 * 3 + 20}));

  CAffine2D r = base;
  r.PreRotate(90 * kDeg);  // (1, 1) rotated first: (-1, 1)
  q = p * r;
  EXPECT_NEAR(q.x, -2 + 10, 1e-12);
  EXPECT_NEAR(q.y, 3 + 20, 1e-12);

  CAffine2D after = base;
  // Scale acts after the transform and so multiplies the translation as well: x is (2 + 10) * 2 =
  // 24.
  after.Scale(2, 10);
  q = p * after;
  EXPECT_EQ(q, (GPOINT{(2 + 10) * 2, (3 + 20) * 10.0}));
}

TEST(Affine, DecomposeOfComposeRoundTrips) {
  CAffine2D m;
  // Compose takes its parts in the order in which Decompose returns them: translation, scale,
  // angle, then the fourth value.
  m.Compose({3, 4}, {2, 5}, 0.3, 0.25);
  GPOINT t, s;
  double a, h;
  ASSERT_TRUE(m.Decompose(&t, &s, &a, &h));
  EXPECT_NEAR(t.x, 3, 1e-12);
  EXPECT_NEAR(t.y, 4, 1e-12);
  EXPECT_NEAR(s.x, 2, 1e-12);
  EXPECT_NEAR(s.y, 5, 1e-12);
  EXPECT_NEAR(a, 0.3, 1e-12);
  EXPECT_NEAR(h, 0.25, 1e-12);
  // Null outputs are allowed; a zero determinant is refused.
  EXPECT_TRUE(m.Decompose(nullptr, nullptr, &a, nullptr));
  EXPECT_FALSE((CAffine2D{1, 2, 2, 4, 0, 0}).Decompose(&t, &s, &a, &h));
}

TEST(Affine, TransformInPlaceAndToInt) {
  const CAffine2D m{1, 0, 0, 1, -3, 0.5};
  GPOINT pts[3] = {{0.5, 2}, {5.5, -3}, {0, 0}};
  m.TransformPoints(pts, pts, 3);
  EXPECT_EQ(pts[0], (GPOINT{-2.5, 2.5}));
  EXPECT_EQ(pts[1], (GPOINT{2.5, -2.5}));
  POINT ip[3];
  // The points are now (-2.5, 2.5) and (2.5, -2.5), so both signs of a half are covered.
  kIdentityAffine.TransformToInt(pts, ip, 3);
  EXPECT_EQ(ip[0], (POINT{-3, 3}));
  EXPECT_EQ(ip[1], (POINT{3, -3}));
  // Values far beyond the integer range have to end at the page limits, not wrap around.
  const GPOINT far[2] = {{1e12, -1e12}, {DBL_MAX, -DBL_MAX}};
  kIdentityAffine.TransformToInt(far, ip, 2);
  EXPECT_EQ(ip[0], (POINT{g_logSpaceMax, g_logSpaceMin}));
  EXPECT_EQ(ip[1], (POINT{g_logSpaceMax, g_logSpaceMin}));
  GPOINT one{1, 1};
  one *= m;
  EXPECT_EQ(one, (GPOINT{-2, 1.5}));
}

TEST(RectToRect, WidensAZeroWidthDestination) {
  CAffine2D m;
  // Left and right are both 100, so the right edge is moved to 101 and the x factor becomes 1 /
  // 10. The height needs no help: 20 / 10 = 2.
  EXPECT_EQ(RectToRectTransform({0, 0, 10, 10}, {100, 100, 100, 120}, &m), 1);
  EXPECT_DOUBLE_EQ(m.m11, 0.1);
  EXPECT_DOUBLE_EQ(m.m22, 2);
  EXPECT_EQ(GPOINT({0, 0}) * m, (GPOINT{100, 100}));
  const GPOINT br = GPOINT{10, 10} * m;
  EXPECT_DOUBLE_EQ(br.x, 101);
  EXPECT_DOUBLE_EQ(br.y, 120);
}

TEST(RectToRect, WidensLeftwardsAtThePageLimitAndNormalises) {
  const double hi = g_logSpaceMax;
  CAffine2D m;
  // At the upper page limit there is no room to the right or below, so the left and top edges move
  // to hi - 1 instead.
  RectToRectTransform({0, 0, 10, 10}, {hi, hi, hi, hi}, &m);
  EXPECT_EQ(GPOINT({0, 0}) * m, (GPOINT{hi - 1, hi - 1}));
  EXPECT_EQ(GPOINT({10, 10}) * m, (GPOINT{hi, hi}));
  // Inverted input: the top-left corner of the normalised source maps onto
  // the top-left of the normalised destination; no flip.
  RectToRectTransform({10, 10, 0, 0}, {20, 40, 0, 0}, &m);
  EXPECT_EQ(GPOINT({0, 0}) * m, (GPOINT{0, 0}));
  EXPECT_EQ(GPOINT({10, 10}) * m, (GPOINT{20, 40}));
  // A source of zero size keeps the factor 1.
  RectToRectTransform({5, 5, 5, 5}, {0, 0, 10, 10}, &m);
  // With a factor of 1 the offset is 0 - 5 = -5; dividing by the source size would have meant
  // dividing by zero.
  EXPECT_EQ(m, (CAffine2D{1, 0, 0, 1, -5, -5}));
}

CMatrix4x4 Identity4() {
  CMatrix4x4 m;
  m.SetIdentity();
  return m;
}

TEST(Matrix4, FromAffineMatchesTheAffineTransform) {
  CAffine2D a;
  a.Compose({3, -2}, {1.5, 0.5}, 0.7, 0.1);
  CMatrix4x4 m;
  // The points have no z and W stays 1, so the matrix has to agree with the affine form in x and
  // y.
  m.FromAffine(a);
  const GPOINT src[2] = {{1, 2}, {-4, 8}};
  GPOINT viaA[2], viaM[2];
  a.TransformPoints(src, viaA, 2);
  m.TransformPoints(src, viaM, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(viaA[i].x, viaM[i].x);
    EXPECT_DOUBLE_EQ(viaA[i].y, viaM[i].y);
  }
  EXPECT_TRUE(Identity4().IsIdentity());
}

TEST(Matrix4, InvertOfAnAffineMatrixGivesIdentity) {
  CMatrix4x4 m = Identity4();
  m.RotateX(0.3);
  m.RotateY(-0.8);
  m.Scale(2, 3, 4);
  m.Translate(5, -6, 7);
  CMatrix4x4 inv, prod;
  ASSERT_TRUE(m.Invert(&inv));
  m.Multiply(&prod, inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], Identity4().m[i], 1e-12) << i;
}

TEST(Matrix4, InvertRefusesSingularMatricesAndTakesThePerspectiveColumnAsAffine) {
  CMatrix4x4 flat = Identity4();
  // A zero y factor flattens space and makes the determinant zero. The 42 set below shows whether
  // the refused call touched its output.
  flat.Scale(1, 0, 1);
  CMatrix4x4 out = Identity4();
  out.m[5] = 42;
  EXPECT_FALSE(flat.Invert(&out));
  EXPECT_EQ(out.m[5], 42);

  // A perspective column is read as (0, 0, 0, 1): the inverse is that of the
  // affine part, and its own column 3 is (0, 0, 0, 1).
  CMatrix4x4 affine = Identity4();
  affine.Scale(2, 3, 4);
  affine.Translate(5, -6, 7);
  CMatrix4x4 persp = affine;
  // Column 3 feeds W, while the translation sits in row 3 and is left alone here.
  persp.at(0, 3) = 0.25;
  persp.at(1, 3) = -0.5;
  persp.at(2, 3) = 0.1;
  persp.at(3, 3) = 3;
  CMatrix4x4 fromPersp, fromAffine;
  ASSERT_TRUE(persp.Invert(&fromPersp));
  ASSERT_TRUE(affine.Invert(&fromAffine));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fromPersp.at(i, 3), 0) << i;
  EXPECT_EQ(fromPersp.at(3, 3), 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(fromPersp.at(i, j), fromAffine.at(i, j), 1e-12) << i << j;
}

TEST(Matrix4, AfterAndBeforeOperations) {
  CMatrix4x4 m = Identity4();
  m.Scale(2, 3, 4);
  // Each coordinate is scaled and then shifted, so x is 1 * 2 + 1 = 3.
  m.Translate(1, 1, 1);  // after the scale
  GPOINT3 p{1, 1, 1};
  p *= m;
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(p.z, 5);

  CMatrix4x4 n = Identity4();
  n.Scale(2, 3, 4);
  // Now the shift comes first, so x is (1 + 1) * 2 = 4.
  n.PreTranslate(1, 1, 1);  // before the scale
  const GPOINT3 q = GPOINT3{1, 1, 1} * n;
  EXPECT_EQ(q.x, 4);
  EXPECT_EQ(q.y, 6);
  EXPECT_EQ(q.z, 8);

  CMatrix4x4 r = Identity4();
  r.Translate(1, 0, 0);
  // 1 * 10 + 1 = 11, whereas scaling after the translation would give 20.
  r.PreScale(10, 1, 1);  // before the translation
  EXPECT_EQ((GPOINT3{1, 0, 0} * r).x, 11);

  CMatrix4x4 z = Identity4();
  z.RotateZ(90 * kDeg);
  const GPOINT3 rz = GPOINT3{1, 0, 0} * z;
  EXPECT_NEAR(rz.x, 0, 1e-12);
  EXPECT_NEAR(rz.y, 1, 1e-12);
  CMatrix4x4 x = Identity4();
  x.RotateX(90 * kDeg);
  const GPOINT3 rx = GPOINT3{0, 1, 0} * x;
  EXPECT_NEAR(rx.y, 0, 1e-12);
  EXPECT_NEAR(rx.z, 1, 1e-12);
  CMatrix4x4 y = Identity4();
  // Positive angles turn x to y, y to z and z to x, which is why x goes to minus z here.
  y.RotateY(90 * kDeg);
  const GPOINT3 ry = GPOINT3{1, 0, 0} * y;
  EXPECT_NEAR(ry.x, 0, 1e-12);
  EXPECT_NEAR(ry.z, -1, 1e-12);
}

TEST(Matrix4, ZeroWIsDividedByDblMinAndClampedInIntegerForms) {
  CMatrix4x4 m = Identity4();
  m.m[15] = 0;  // W = 0 for every point with z = 0 and no x/y terms in column 3
  GPOINT g;
  const GPOINT src{1, -1};
  m.TransformPoints(&src, &g, 1);
  // Either infinity or a huge finite number is accepted, but the signs must follow the input
  // point.
  EXPECT_TRUE(std::isinf(g.x) || std::fabs(g.x) > 1e300);
  EXPECT_GT(g.x, 0);
  EXPECT_LT(g.y, 0);
  POINT ip;
  m.TransformToInt(&src, &ip, 1);
  EXPECT_EQ(ip, (POINT{g_logSpaceMax, g_logSpaceMin}));
  // A tiny negative W becomes positive.
  CMatrix4x4 n = Identity4();
  // This W is negative and smaller in magnitude than DBL_MIN; dividing by it directly would flip
  // the sign of x.
  n.m[15] = -1e-310;
  n.TransformPoints(&src, &g, 1);
  EXPECT_GT(g.x, 0);
}

TEST(Matrix4, IntegerFormsRoundHalfAwayFromZero) {
  CMatrix4x4 m = Identity4();
  // The half offsets turn whole inputs into ties: -2 - 0.5 = -2.5 gives -3, and 3 - 0.5 = 2.5
  // gives 3.
  m.Translate(-0.5, 0.5, 0);
  const POINT ip[2] = {{-2, 2}, {3, -3}};
  POINT out[2];
  m.TransformIntPoints(ip, out, 2);
  EXPECT_EQ(out[0], (POINT{-3, 3}));
  EXPECT_EQ(out[1], (POINT{3, -3}));
  GPOINT g[2];
  // The same points written as doubles keep their fraction, since nothing is rounded in this form.
  m.TransformIntToG(ip, g, 2);
  EXPECT_EQ(g[0], (GPOINT{-2.5, 2.5}));
  const GPOINT3 p3[1] = {{2, -3, 7}};
  // The z value 7 does not influence the result, as this matrix has no perspective.
  m.TransformPoints3DToInt(p3, out, 1);
  EXPECT_EQ(out[0], (POINT{2, -3}));  // 1.5 -> 2, -2.5 -> -3
  GPOINT g3;
  m.TransformPoints3D(p3, &g3, 1);
  EXPECT_EQ(g3, (GPOINT{1.5, -2.5}));
}

TEST(Matrix4, ViewAndPerspective) {
  // Eye on the +z axis (phi = 0) at distance 10: the origin lies 10 in front.
  CMatrix4x4 m = Identity4();
  m.PreView(0, 0, 10);
  GPOINT3 o{0, 0, 0};
  o *= m;
  EXPECT_NEAR(o.z, 10, 1e-12);
  // A perspective with d = 2 divides by z/d.
  CMatrix4x4 p = Identity4();
  p.PrePerspective(2);
  // W is z / d = 8 / 2 = 4, and all three coordinates are divided by it, giving (1, 1.5, 2). The
  // resulting z equals d.
  const GPOINT3 q = GPOINT3{4, 6, 8} * p;
  EXPECT_DOUBLE_EQ(q.x, 1);
  EXPECT_DOUBLE_EQ(q.y, 1.5);
  EXPECT_DOUBLE_EQ(q.z, 2);
}

}  // namespace
