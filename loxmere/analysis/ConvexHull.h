// Convex hulls of point sets in page coordinates.
#pragma once

#include <vector>

#include "geom/Rect.h"

// The convex hull of the points as a closed counter-clockwise ring (last
// point repeating the first), starting at the first point of least x. Points
// on the hull's edges are not vertices. false (ring empty) when the hull has
// no area: fewer than three points or all of them on one line.
bool ConvexHullRing(const GPOINT* points, int n, std::vector<GPOINT>& ring);
