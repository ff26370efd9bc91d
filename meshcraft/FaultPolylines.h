// The library's internal form of a fault set: one polyline of RPoint per
// CFaults polyline.
#pragma once

#include <vector>

#include "meshcraft/Faults.h"
#include "meshcraft/PlanarGeometry.h"

namespace grd {

typedef std::vector<std::vector<RPoint>> FaultPolylines;

// One polyline per CFaults polyline, in the same order, one point per vertex;
// nothing is dropped, merged or tested.
FaultPolylines MakeFaultPolylines(const CFaults& faults);

}  // namespace grd
