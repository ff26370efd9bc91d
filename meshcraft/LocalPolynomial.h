// Local polynomials: at every node a polynomial of order 1 to 3, centred on
// the node, fitted by weighted least squares to the neighbours of a sector
// search; the node receives its constant term.
#pragma once

#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchRules.h"

namespace grd {

// power: 0 .. 100, the exponent of the weight (1 - d)^power, d the distance
// normalised by the search ellipse. order: 1, 2 or 3 (3, 6 or 10 terms).
// A neighbourhood with fewer data of positive weight than terms cannot
// determine the polynomial: its node is blank. A validation point left with
// fewer neighbours than terms is deactivated with -3, one whose neighbours
// weigh too little with -4.
bool LocalPolynomial_Grid(CGrid& grid, CData& data, CSearch& search, double power, int order,
                          CBreakLines& breakLines);
bool LocalPolynomial_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data,
                                     CSearch& search, double power, int order, CBreakLines& breakLines);

}  // namespace grd
