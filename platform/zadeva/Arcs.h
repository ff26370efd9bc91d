// Arcs of the general library: circular arcs turned into polylines.
#pragma once

#include "geom/Rect.h"

// Fills points[0..count-1] with count evenly spaced points of a circular arc,
// both ends included. arc holds eight doubles: the circle's bounding
// rectangle (left, top, right, bottom, with top = centre y + radius in y-up
// coordinates), then the start point (x, y) and the end point (x, y). The
// points run counter-clockwise around the centre from the direction of the
// start point to the direction of the end point, at the circle's radius; a
// start in the same direction as the end gives the full circle. The bounds of
// the points go into *bounds when it is given. 0 when count is below 2, the
// rectangle is not a square of positive size or a point is the centre.
int gfQARDArcToCurve(const double* arc, int count, GPOINT* points, GRECT* bounds);
