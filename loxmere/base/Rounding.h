// Rounding of numbers: to integers and page coordinates, to significant
// digits and to multiples, and midpoints.
//
// Page coordinates become integers by rounding half away from zero and
// clamping to g_logSpaceMin..g_logSpaceMax (the page-coordinate limits set at
// start-up). A NaN becomes 0 wherever a double turns into an int here.
//
// Meshcraft has rounding helpers of its own (meshcraft/GrdUtil.h) only
// because it must not depend on the program; the two are kept apart for that
// reason alone.
#pragma once

#include "geom/Clamp.h"

// Half away from zero, clamped to the int range.
int RoundToInt(double v);
// Half away from zero (0.5 subtracted from negative values, added to others,
// then truncated), clamped to the page-coordinate limits.
int RoundToCoordRange(double v);
// Truncated toward zero, clamped to the page-coordinate limits.
int ClampToCoordRange(double v);

// (a + b + 1) / 2 in floating point, clamped to the int range, truncated.
int MidpointInt(int a, int b);
double MidpointDouble(double a, double b);

// The smallest multiple of 10^(floor(log10|x|) - digits + 1) strictly above
// x; 0 for x = 0.
double RoundUpSignificant(double x, int digits);
// x cut (floor / ceil) to the given number of significant digits; x itself
// when digits is outside 1..15 or x is 0.
double RoundDownSignificant(double x, int digits);
double CeilSignificant(double x, int digits);
// The integer part of x, moved one away from zero when the fraction's
// magnitude is at least 0.5.
double RoundHalfAwayFromZero(double x);
// The multiple of step nearest to x, halves away from zero; x when x or step
// is 0.
double RoundToMultiple(double x, double step);
// b times a/b rounded as a page coordinate; a when a or b is 0.
int RoundIntToMultiple(int a, int b);
// A multiple of step between a and a + step (step must be positive).
double CeilToMultiple(double a, double step);
