// Nearest neighbour: each node takes the Z of the nearest datum inside a
// search ellipse, measured in the ellipse's metric and around faults.
#pragma once

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Faults.h"
#include "meshcraft/Grid.h"

namespace grd {

bool NearestNeighbor_Grid(CGrid& grid, CData& data, double angle, double radius1, double radius2, CFaults& faults,
                          CBreakLines& breaklines);
bool NearestNeighbor_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                     double radius1, double radius2, CFaults& faults, CBreakLines& breaklines);

}  // namespace grd
