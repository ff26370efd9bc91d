// Natural neighbour interpolation: Sibson weights accumulated over the
// Delaunay triangles whose circumcircles hold the node.
#pragma once

#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/DelaunayTriangulation.h"
#include "meshcraft/Grid.h"

namespace grd {

bool NaturalNeighbor_Grid(CGrid& grid, CData& data, double angle, double ratio, CTriangulation* triangulation);
bool NaturalNeighbor_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                     double ratio);

}  // namespace grd
