/*
 * Turns doubles into ints and snaps numbers to significant digits or multiples. The conversions to
 * int pass a lower and an upper limit to the lx_detail helpers: either the int range or the
 * g_logSpace globals, which are read at call time and so must be set first.
 */
#include "base/Rounding.h"

#include <climits>
#include <cmath>

#include "base/ClampInt.h"
#include "core/Globals.h"

int RoundToInt(double v) {
  v = v < 0 ? v - 0.5 : v + 0.5;
  return lx_detail::TruncClamp(v, INT_MIN, INT_MAX);
}

int ClampDoubleToInt(double x) { return lx_detail::TruncClamp(x, INT_MIN, INT_MAX); }

int RoundToCoordRange(double v) { return lx_detail::RoundToLimits(v, g_logSpaceMin, g_logSpaceMax); }

int ClampToCoordRange(double v) { return lx_detail::TruncClamp(v, g_logSpaceMin, g_logSpaceMax); }

int MidpointInt(int a, int b) {
  // Summing as doubles avoids int overflow; 1 and 2 give 4.0 / 2 = 2.
  double m = (static_cast<double>(a) + static_cast<double>(b) + 1.0) / 2.0;
  return lx_detail::TruncClamp(m, INT_MIN, INT_MAX);
}

double MidpointDouble(double a, double b) { return (a + b) / 2.0; }

double RoundUpSignificant(double x, int digits) {
  if (x == 0) return 0;
  // For x = 1234 and 2 digits c is 100, and floor(12.34) + 1 = 13 gives 1300; 1200 also gives
  // 1300.
  double c = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - digits + 1);
  double r = (std::floor(x / c) + 1) * c;
  while (x >= r) r += c;
  return r;
}

double RoundDownSignificant(double x, int digits) {
  if (digits < 1 || digits > 15 || x == 0) return x;
  double c = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(x))));
  // Floor goes toward minus infinity, so -1234 at 2 digits becomes -1300.
  return std::floor(x * c) / c;
}

double CeilSignificant(double x, int digits) {
  if (digits < 1 || digits > 15 || x == 0) return x;
  double c = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(x))));
  return std::ceil(x * c) / c;
}

double RoundHalfAwayFromZero(double x) {
  double whole = std::trunc(x);
  double frac = x - whole;
  if (std::fabs(frac) >= 0.5) whole += x < 0 ? -1.0 : 1.0;
  return whole;
}

double RoundToMultiple(double x, double step) {
  if (x == 0 || step == 0) return x;
  double q = x / step;
  return q > 0 ? step * std::floor(q + 0.5) : step * std::ceil(q - 0.5);
}

int RoundIntToMultiple(int a, int b) {
  if (a == 0 || b == 0) return a;
  // The quotient is clamped to the page range first, and the 64-bit product lets the checks below
  // see an overflow.
  long long r = static_cast<long long>(b) * RoundToCoordRange(static_cast<double>(a) / b);
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<int>(r);
}

double CeilToMultiple(double a, double step) {
  // The negated test also catches a NaN step.
  if (!(step > 0)) return a;  // a step of 0 or below would never end the loops
  double r = step * std::ceil(a / step);
  while (a > r) r += step;
  while (a + step < r) r -= step;
  return r;
}
