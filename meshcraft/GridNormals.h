// Unit surface normals of a grid, for shading and 3-D display.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

// The normal (nx, ny, nz) at node (row, col): the normalised
// (-dz/dx, -dz/dy, 1), by central differences where both neighbours are there
// and one-sided ones at edges and next to missing nodes. With skipBlanks, blank
// nodes (the centre too) are missing; without it they take blankSubstitute.
// The grid must hold nodes and the node must lie in the grid (else internal
// error, thrown).
void CalcGridNormal(const CGrid& grid, int row, int col, bool skipBlanks, double blankSubstitute,
                    double normal[3]);
// The normals of all nodes, three floats per node, rows from 0 (yMin) up and
// within a row columns from 0 (xMin) up: 3 x nRow x nCol floats.
void CalcAllGridNormals(const CGrid& grid, bool skipBlanks, double blankSubstitute, float* normals);

}  // namespace grd
