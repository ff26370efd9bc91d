// The spline under tension through a polyline: x and y are interpolated
// separately as functions of the cumulative chord length, with the same
// tension factor (85 x tension) on every interval and second-derivative
// continuity at the knots. Tension 0 is the cubic spline with constrained
// end slopes, tension 1 keeps the curve close to the polyline.
//
// The one smoothing routine of display objects, contour lines, flow arcs,
// the spline tools and the smoothing command. It keeps no state of its own
// and is safe to call from several drawing threads at once.
#pragma once

#include "geom/Rect.h"

// Writes *count points (the number wanted on entry, at least 2) evenly
// spaced along the curve's parameter, the first at the first vertex and the
// last at the last knot (the first vertex again for a closed curve).
// closed: the curve returns to its first vertex; a last vertex equal to the
// first is dropped first. Consecutive equal vertices are taken once.
// Too few distinct vertices (fewer than 2, or fewer than 3 with the closing
// knot of a closed curve): the vertices are copied to out unchanged (out
// must hold them), *count becomes their number and the result is false.
// Scratch memory that cannot be had raises the memory exception.
bool TensionSplineCurve(const GPOINT* points, int n, bool closed, GPOINT* out, int* count, double tension);

// The same over integer points; each output coordinate is rounded half
// away from zero and clamped to the 32-bit range.
bool TensionSplineCurveInt(const POINT* points, int n, bool closed, POINT* out, int* count, double tension);

// The interval of the knot parameters t[0..k-1] that holds s, found by
// halving from the interval found last (kept for the whole program, so not
// for the drawing threads: the curve routines above never use it).
int FindSplineInterval(double s, int k, const double* t);
