// Polynomial regression: one polynomial trend surface fitted to all active
// data by least squares, its normal equations accumulated in double-double
// arithmetic.
#pragma once

#include <vector>

#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"

namespace grd {

// The terms x^i y^j with i <= maxX (0 .. 15), j <= maxY (0 .. 15) and
// i + j <= maxTotal (0 .. 31), ordered by i and within one i by j, in the
// raw map coordinates. On success coefficients holds one value per term in
// that order.
bool PolynomialRegression_Grid(CGrid& grid, CData& data, int maxX, int maxY, int maxTotal,
                               std::vector<double>& coefficients);
bool PolynomialRegression_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, int maxX,
                                          int maxY, int maxTotal);

// The number of terms of the bounds.
int PolynomialRegressionTerms(int maxX, int maxY, int maxTotal);

}  // namespace grd
