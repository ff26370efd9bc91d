// The spline under tension through a chain of points, parametrised by the
// chord length, used to draw spline areas and spline curves.
#pragma once

#include "geom/Rect.h"

// Writes the spline through points[0..n-1] into out. *count holds the room
// of out on entry (the callers give 10 points per input point) and the
// number of points produced on return, which is also the result. closed: a
// closed curve when the first and last points coincide (a periodic spline
// through the ring). Consecutive equal points are taken once. Ten points
// per span: an open chain of m distinct points gives 10 (m - 1) + 1 points,
// a closed ring its first point again at the end. tension > 0; near 0 the
// spline is cubic, large tensions pull it towards the polyline. Fewer than
// 3 distinct points: the points themselves.
int TensionSplineCurve(const GPOINT* points, int n, bool closed, GPOINT* out, int* count, double tension);
