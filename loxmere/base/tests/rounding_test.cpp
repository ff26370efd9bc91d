/*
 * Pins down how the rounding helpers treat halves, signs, extreme values and unusable arguments,
 * mostly as exact input and result pairs. Conversions to integers saturate instead of overflowing,
 * and a step or digit count that makes no sense returns the input unchanged. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "base/Rounding.h"
#include "core/Globals.h"

namespace {

TEST(Rounding, PageCoordinatesRoundHalfAwayAndClamp) {
  EXPECT_EQ(RoundToCoordRange(-2.5), -3);
  EXPECT_EQ(RoundToCoordRange(2.5), 3);
  EXPECT_EQ(RoundToCoordRange(2.49), 2);
  EXPECT_EQ(RoundToCoordRange(-0.4), 0);
  EXPECT_EQ(RoundToCoordRange(1e20), g_logSpaceMax);
  EXPECT_EQ(RoundToCoordRange(-1e20), g_logSpaceMin);
  EXPECT_EQ(RoundToCoordRange(INFINITY), g_logSpaceMax);
  // NaN has no order relative to the limits, so clamping cannot place it; its result is fixed at
  // 0.
  EXPECT_EQ(RoundToCoordRange(NAN), 0);
  // Clamping drops the fraction towards zero, so -2.5 gives -2 here but -3 when rounded.
  EXPECT_EQ(ClampToCoordRange(-2.5), -2);
  EXPECT_EQ(ClampToCoordRange(2.9), 2);
  EXPECT_EQ(ClampToCoordRange(1e20), g_logSpaceMax);
  EXPECT_EQ(RoundToInt(-2.5), -3);
  EXPECT_EQ(RoundToInt(1e20), INT_MAX);
  EXPECT_EQ(RoundToInt(-1e20), INT_MIN);
}

TEST(Rounding, Midpoints) {
  EXPECT_EQ(MidpointInt(-3, 0), -1);
  // The integer midpoint is (a + b + 1) / 2 truncated towards zero: (-3 + 0 + 1) / 2 = -1, and 2
  // with 5 gives 8 / 2 = 4.
  EXPECT_EQ(MidpointInt(2147483647, 2147483647), 2147483647);
  EXPECT_EQ(MidpointInt(INT_MIN, INT_MIN), INT_MIN + 1);  // (2 INT_MIN + 1) / 2, truncated
  EXPECT_EQ(MidpointInt(2, 5), 4);
  EXPECT_EQ(MidpointDouble(2, 5), 3.5);
}

TEST(Rounding, SignificantDigits) {
  EXPECT_EQ(RoundUpSignificant(123, 2), 130);
  // A value that already has two digits still moves a whole step: 130 becomes 140.
  EXPECT_EQ(RoundUpSignificant(130, 2), 140);
  EXPECT_EQ(RoundUpSignificant(-123, 2), -120);
  EXPECT_EQ(RoundUpSignificant(0, 2), 0);
  EXPECT_DOUBLE_EQ(RoundUpSignificant(0.0123, 1), 0.02);
  EXPECT_DOUBLE_EQ(RoundDownSignificant(123.456, 2), 120);
  EXPECT_EQ(RoundDownSignificant(123.456, 0), 123.456);
  EXPECT_EQ(RoundDownSignificant(123.456, 16), 123.456);
  // Down means towards minus infinity, so a negative value grows in magnitude.
  EXPECT_DOUBLE_EQ(RoundDownSignificant(-123.456, 2), -130);
  EXPECT_DOUBLE_EQ(CeilSignificant(123.456, 2), 130);
  EXPECT_DOUBLE_EQ(CeilSignificant(0.001234, 3), 0.00124);
  EXPECT_EQ(CeilSignificant(0, 3), 0);
}

TEST(Rounding, HalvesAwayFromZeroAndMultiples) {
  EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3);
  EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3);
  EXPECT_EQ(RoundHalfAwayFromZero(-2.4), -2);
  EXPECT_EQ(RoundHalfAwayFromZero(1e17), 1e17);
  EXPECT_EQ(RoundToMultiple(-7.5, 5), -10);
  EXPECT_EQ(RoundToMultiple(7.4, 5), 5);
  EXPECT_EQ(RoundToMultiple(7.5, 5), 10);
  EXPECT_EQ(RoundToMultiple(7.5, 0), 7.5);
  EXPECT_EQ(RoundToMultiple(0, 5), 0);
  EXPECT_EQ(RoundIntToMultiple(7, 5), 5);
  EXPECT_EQ(RoundIntToMultiple(-8, 5), -10);
  EXPECT_EQ(RoundIntToMultiple(0, 5), 0);
  EXPECT_EQ(RoundIntToMultiple(7, 0), 7);
  EXPECT_EQ(RoundIntToMultiple(INT_MAX, 1), g_logSpaceMax);  // the quotient is a page coordinate
}

TEST(Rounding, CeilToMultipleStaysWithinOneStep) {
  // With 0.3 and 0.1 the wanted value is the double 3 * 0.1, which lies just above 0.3.
  const struct {
    double a, step, want;
  } cases[] = {{7, 5, 10}, {10, 5, 10}, {-7, 5, -5}, {0.3, 0.1, 0.30000000000000004}, {0, 2, 0}};
  for (const auto& c : cases) {
    const double r = CeilToMultiple(c.a, c.step);
    EXPECT_DOUBLE_EQ(r, c.want) << c.a << " " << c.step;
    EXPECT_LE(c.a, r);
    EXPECT_LE(r, c.a + c.step);
  }
  EXPECT_EQ(CeilToMultiple(7, -5), 7);  // not a positive step: no endless loop
  EXPECT_EQ(CeilToMultiple(7, 0), 7);
}

}  // namespace
