// Small grids for the tests of the grid operations.
#pragma once

#include "meshcraft/Grid.h"
#include "win/crt.h"

namespace grdtest {

// Limits xMin..xMax and yMin..yMax, then the z limits of the nodes.
inline void SetLimits(grd::CGrid& g, double xMin, double xMax, double yMin, double yMax) {
  g.SetXMin(xMin);
  g.SetXMax(xMax);
  g.SetYMin(yMin);
  g.SetYMax(yMax);
  g.UpdateZLimits();
}

// Node (r, c) = f(r, c), at x = c and y = r.
template <class F>
grd::CGrid FunctionGrid(int rows, int cols, F f) {
  grd::CGrid g(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g.SetNode(r, c, f(r, c));
  SetLimits(g, 0, cols - 1, 0, rows - 1);
  return g;
}

// Pseudo-random nodes offset + scale * (0 .. 32767) / 32768, at x = c, y = r.
inline grd::CGrid RandomGrid(int rows, int cols, unsigned seed, double scale = 100.0, double offset = -50.0) {
  CrtRandom rng(seed);
  return FunctionGrid(rows, cols, [&](int, int) { return offset + scale * rng.Next() / 32768.0; });
}

}  // namespace grdtest
