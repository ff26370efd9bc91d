// Moving average: each node takes the mean Z of the data inside a search
// ellipse centred on it, or the blank value with fewer than minData.
#pragma once

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"

namespace grd {

bool MovingAverage_Grid(CGrid& grid, CData& data, double angle, double radius1, double radius2, int minData,
                        CBreakLines& breaklines);
bool MovingAverage_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                   double radius1, double radius2, int minData, CBreakLines& breaklines);

}  // namespace grd
