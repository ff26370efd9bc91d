#include "vazudur2/RasterFill.h"

#include <cmath>

namespace ima {
namespace {
constexpr double kMargin = 1.0 / 16;

// Whether [lo, hi], widened by the margin, holds no pixel centre k + 0.5.
bool NoCentreWithin(double lo, double hi)
{
  return std::ceil(lo - kMargin - 0.5) > std::floor(hi + kMargin - 0.5);
}
}  // namespace

bool FillSetsNoPixel(const QPointF* pts, int n)
{
  if (!pts || n <= 0) return false;
  double x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
  for (int i = 1; i < n; ++i) {
    const double x = pts[i].x(), y = pts[i].y();
    x0 = x < x0 ? x : x0;
    x1 = x > x1 ? x : x1;
    y0 = y < y0 ? y : y0;
    y1 = y > y1 ? y : y1;
  }
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
  return NoCentreWithin(x0, x1) || NoCentreWithin(y0, y1);
}
}  // namespace ima
