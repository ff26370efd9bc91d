// Turns a list of line segments into a planar network: end points snapped to
// an integer grid over the segments' extent, coincident points merged, and
// edges split at every crossing, T-junction and collinear overlap, so that
// the returned edges meet only at shared end points.
#pragma once

#include <vector>

#include "meshcraft/PlanarGeometry.h"

namespace grd {

// segments: the raw segments on entry, the network's edges on return (each
// from its smaller vertex to its larger one, in order). vertices: every
// vertex of the network. step: the grid step. Returns the number of edges,
// 0 for an empty input or one of no extent.
int BuildSegmentNetwork(std::vector<RSegment>& segments, std::vector<RPoint>& vertices, double& step);

}  // namespace grd
