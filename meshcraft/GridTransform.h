// Moving a grid in its plane without resampling: shift, scale, quarter turns
// and mirrors. Each changes the grid in place, carries its faults along and
// returns false (after reporting) when the grid fails the geometry check.
#pragma once

#include "meshcraft/Grid.h"

namespace grd {

bool OffsetGrid(CGrid& grid, double dx, double dy);
bool ScaleGrid(CGrid& grid, double sx, double sy);
// Turns by whole quarter turns counter-clockwise (angle in degrees; 89.9995
// counts as one quarter turn, 45 as none, -90 as three).
bool RotateGrid(CGrid& grid, double angle);
bool MirrorXGrid(CGrid& grid);
bool MirrorYGrid(CGrid& grid);

}  // namespace grd
