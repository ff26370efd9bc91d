// The island and lake commands on the active layer's selected areas: Split
// (1101) makes one area per ring, Combine (1102) makes one many-ring area
// of the selected areas, Reverse (1114) turns every ring's vertex order.
// Each is one undo step.
#pragma once

#include <vector>

#include "geom/Rect.h"

class DL_Area;

// The number of areas split (0: nothing had more than one ring).
int SplitIslandsLakes();
// Only the combined areas are removed: other selected objects stay.
bool CombineIslandsLakes();
bool ReverseIslandsLakes();
// Appends the area's drawn rings (through its transform) to the
// accumulators; false after message 5058 (more than 65535 rings) or 5039
// (too many vertices), the accumulators then emptied.
bool AppendAreaRings(std::vector<GPOINT>& points, DL_Area* area, std::vector<int>& rings);
