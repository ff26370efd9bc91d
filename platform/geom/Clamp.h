// Saturating conversions of doubles to ints: a value outside the limits
// gives the nearer limit and NaN gives 0, so that no conversion is undefined.
#pragma once

namespace lx_detail {
// Saturating truncation toward zero of a double into [lo, hi]; NaN gives 0.
inline int TruncClamp(double v, double lo, double hi) {
  if (v != v) return 0;
  if (v < lo) return static_cast<int>(lo);
  if (v > hi) return static_cast<int>(hi);
  return static_cast<int>(v);
}
// RoundToCoordRange with the limits given (loops read them once).
inline int RoundToLimits(double v, double lo, double hi) {
  return TruncClamp(v < 0 ? v - 0.5 : v + 0.5, lo, hi);
}
}  // namespace lx_detail
