// Minimum curvature: the smoothest surface in tension through the data,
// solved by over-relaxed Gauss-Seidel on ever finer levels; across faults the
// links between nodes that cannot see each other are cut.
#pragma once

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Faults.h"
#include "meshcraft/Grid.h"

namespace grd {

bool MinimumCurvature_Grid(CGrid& grid, CData& data, double maxResidual, int maxIterations, double anisotropyRatio,
                           double internalTension, double boundaryTension, double relaxation, CFaults& faults,
                           CBreakLines& breaklines);
bool MinimumCurvature_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CGridGeom& geom,
                                      double maxResidual, int maxIterations, double anisotropyRatio,
                                      double internalTension, double boundaryTension, double relaxation,
                                      CFaults& faults, CBreakLines& breaklines);

}  // namespace grd
