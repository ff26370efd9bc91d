// The surface value of a grid at any point: nearest node, bilinear (still
// giving values next to blank nodes where the other corners allow it) or
// cubic convolution.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

enum GridResampleMethod { RESAMPLE_NEAREST = 0, RESAMPLE_BILINEAR = 1, RESAMPLE_CUBIC = 2 };

// The grid must hold nodes, at least 2 rows and 2 columns and increasing
// limits (else internal error, thrown). Points outside the grid extrapolate
// from the border cell; any other method gives the blank value.
double Resample(const CGrid& grid, double x, double y, int method);
// The blank value for points outside the grid (by more than 1e-4 of a cell).
double ClippedResample(const CGrid& grid, double x, double y, int method);
// False for points outside the grid (z untouched).
bool ClippedResample(const CGrid& grid, double x, double y, int method, double& z);

}  // namespace grd
