// Convex hulls of point sets in page coordinates.
#pragma once

#include <vector>

#include "geom/Rect.h"

// The convex hull of the points as a closed counter-clockwise ring (last
// point repeating the first), starting at the first point of least x. Points
// on the hull's edges are not vertices. false (ring empty) when the hull has
// no area: fewer than three points or all of them on one line.
bool ConvexHullRing(const GPOINT* points, int n, std::vector<GPOINT>& ring);

// --- on map objects -------------------------------------------------------
#include "analysis/SetOpIdOptions.h"

#include "VoDivUze3/Attrib.h"
class PlotLayer;

// Convex-hull areas of the selected areas, curves and points of the active
// layer: one around all of them (perGroup) or one per object, on the target
// layer (null: a new layer, removed again when nothing is made), in one undo
// transaction "Creation". Sources are removed with undo only after their
// hull was made; a group on one line makes nothing, says so and removes
// nothing. true when a hull was made.
bool CreateConvexHulls(PlotLayer* targetLayer, bool perGroup, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                       const SetOpIdOptions& ids, bool keepOriginals);
