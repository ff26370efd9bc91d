/*
 * Samples a circular arc into evenly spaced points and, on request, measures the box around them.
 * The input checks come before the first write, so a rejected arc leaves both outputs untouched.
 */
#include "zadeva/Arcs.h"

#include <cmath>

namespace {
constexpr double kTwoPiArc = 6.283185307179586;
}

int gfQARDArcToCurve(const double* arc, int count, GPOINT* points, GRECT* bounds)
{
  if (arc == nullptr || points == nullptr || count < 2) return 0;
  const double left = arc[0], top = arc[1], right = arc[2], bottom = arc[3];
  const double w = right - left, h = top - bottom;
  // Written as negations so that a NaN size is rejected too.
  if (!(w > 0) || !(h > 0) || std::fabs(w - h) > 1e-9 * (w + h)) return 0;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, r = w / 2;
  const double sx = arc[4] - cx, sy = arc[5] - cy, ex = arc[6] - cx, ey = arc[7] - cy;
  if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0)) return 0;
  const double a0 = std::atan2(sy, sx);
  double sweep = std::atan2(ey, ex) - a0;
  while (sweep < 0) sweep += kTwoPiArc;
  while (sweep >= kTwoPiArc) sweep -= kTwoPiArc;
  // Directions within a hair of each other are one direction: the full circle.
  if (sweep < 1e-12 || kTwoPiArc - sweep < 1e-12) sweep = kTwoPiArc;
  // There is one step fewer than there are points: a quarter circle with count 3 advances by 45
  // degrees.
  const double step = sweep / (count - 1);
  for (int i = 0; i < count; ++i) {
    const double a = a0 + step * i;
    points[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  if (bounds != nullptr) {
    // The box spans the sampled points, not the true arc: two points of a half circle from right
    // to left give a box of almost no height.
    GRECT b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
      if (points[i].x < b.left) b.left = points[i].x;
      if (points[i].x > b.right) b.right = points[i].x;
      if (points[i].y < b.top) b.top = points[i].y;
      if (points[i].y > b.bottom) b.bottom = points[i].y;
    }
    *bounds = b;
  }
  return count;
}
