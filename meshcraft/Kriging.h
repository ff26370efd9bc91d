// Kriging with a variogram model: ordinary kriging or universal kriging with
// a linear or quadratic drift, estimating the value at each node (point) or
// the mean over the node's cell (block).
#pragma once

#include <vector>

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchRules.h"
#include "meshcraft/VariogramModel.h"

namespace grd {

// drift: 0 none, 1 linear, 2 quadratic. krigingType: 0 point, 1 block.
// With wantStdDev (sector search only) stdDevGrid, of the grid's geometry,
// receives the kriging standard deviation of every node.
//
// The data must have gone through a duplicate filter that removes
// coincident points: a set filtered with rule 0 ("All") and a set that was
// never filtered (which reports rule 0) are refused with the internal error.
bool Kriging_Grid(CGrid& grid, CData& data, CSearch& search, std::vector<VarioComponent>& components, int drift,
                  int krigingType, CBreakLines& breakLines, CGrid& stdDevGrid, bool wantStdDev);
bool Kriging_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CSearch& search,
                             std::vector<VarioComponent>& components, int drift, int krigingType,
                             CBreakLines& breakLines);

// The largest system: all data, or the neighbours of a sector search.
inline constexpr int KRIGING_MAX_DATA = 750;

}  // namespace grd
