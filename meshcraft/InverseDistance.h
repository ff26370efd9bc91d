// Inverse distance to a power.
#pragma once

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Faults.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchRules.h"

namespace grd {

// Fills the grid with the weighted mean of the data, each weight the inverse
// of the datum's (anisotropic, smoothed) distance to the power.
bool InverseDistance_Grid(CGrid& grid, CData& data, CSearch& search, double power, double smoothing,
                          double anisotropyAngle, double anisotropyRatio, CFaults& faults, CBreakLines& breaklines);
bool InverseDistance_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CSearch& search,
                                     double power, double smoothing, double anisotropyAngle, double anisotropyRatio,
                                     CFaults& faults, CBreakLines& breaklines);

}  // namespace grd
