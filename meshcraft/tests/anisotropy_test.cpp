/*
 * Checks the metric of CAnisotropy: separations, the point transform and its inverse, projection
 * onto a segment, and the refusal of bad values by a thrown int. Each test builds its own objects.
 * The last one also swaps the library callback for a silent one and puts the old one back, since
 * that setting outlives the test.
 */
#include "meshcraft/Anisotropy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "meshcraft/GrdError.h"

using namespace grd;

namespace {
std::intptr_t Quiet(unsigned, std::intptr_t, const void*) { return 1; }
}  // namespace

TEST(Anisotropy, Distances) {
  CAnisotropy plain;
  EXPECT_EQ(plain.Distance(RPoint(0, 0), RPoint(3, 4)), 5);
  CAnisotropy a;
  a.Set(30, 2);
  EXPECT_EQ(a.Length1(), 1);
  EXPECT_EQ(a.Length2(), 0.5);
  const double r = 30 * 3.141592653589793 / 180;
  EXPECT_NEAR(a.Length(std::cos(r), std::sin(r)), 1, 1e-15);
  // Across the axis a length is divided by Length2, so a unit step at 120 degrees measures 1 / 0.5
  // = 2.
  EXPECT_NEAR(a.Length(std::cos(r + 3.141592653589793 / 2), std::sin(r + 3.141592653589793 / 2)), 2, 1e-15);
  RPoint p(3.5, -2.25);
  RPoint back = a.InverseTransform(a.Transform(p));
  EXPECT_NEAR(back.x, p.x, 1e-14);
  EXPECT_NEAR(back.y, p.y, 1e-14);
  RPoint t = a.Transform(RPoint(1, 2));
  EXPECT_NEAR(a.SquaredLength(1, 2), t.x * t.x + t.y * t.y, 1e-14);
}

TEST(Anisotropy, ProjectionParameter) {
  CAnisotropy a(70, 3, 0.2);
  RSegment s(1, 1, 5, 3);
  EXPECT_EQ(a.ProjectionParameter(RPoint(1, 1), s), 0);
  EXPECT_EQ(a.ProjectionParameter(RPoint(-4, -1), s), 0);
  // (9, 5) sits at t = 2 on the extended segment, so the result is clamped to 1.
  EXPECT_EQ(a.ProjectionParameter(RPoint(9, 5), s), 1);
  EXPECT_NEAR(a.ProjectionParameter(RPoint(3, 2), s), 0.5, 1e-15);
}

TEST(Anisotropy, InvalidValuesThrowTheInternalError) {
  GrdCallback old = SetGrdCallback(Quiet);
  CAnisotropy a;
  EXPECT_THROW(a.Set(400, 1, 1), int);
  EXPECT_NO_THROW(a.Set(-360, 1, 1));
  EXPECT_NO_THROW(a.Set(360, 1, 1));
  try {
    a.Set(0, 1, 1e-17);
    ADD_FAILURE();
  } catch (int id) {
    EXPECT_EQ(id, 25001);
  }
  EXPECT_THROW(a.Set(0, 0.0), int);   // ratio 0: infinite second length
  EXPECT_THROW(a.Set(0, -2.0), int);  // negative ratio
  EXPECT_THROW(a.SetLength1(0), int);
  SetGrdCallback(old);
}
