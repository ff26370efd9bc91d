// Helpers of the grid operation tests: grids sampled from functions.
#pragma once

#include <cstdint>
#include <functional>

#include "meshcraft/Grid.h"

namespace gridops_test {

constexpr double kBlank = grd::CGrid::kDefaultBlank;

// An nRow x nCol grid over [x0, x1] x [y0, y1] with node (r, c) = f(x, y) at
// x = x0 + c dx, y = y0 + r dy; z limits updated.
inline grd::CGrid SampleGrid(int nRow, int nCol, double x0, double x1, double y0, double y1,
                             const std::function<double(double, double)>& f) {
  grd::CGrid g(nRow, nCol);
  g.SetXMin(x0);
  g.SetXMax(x1);
  g.SetYMin(y0);
  g.SetYMax(y1);
  const double dx = (x1 - x0) / (nCol - 1), dy = (y1 - y0) / (nRow - 1);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) g.SetNode(r, c, f(x0 + c * dx, y0 + r * dy));
  g.UpdateZLimits();
  return g;
}

// Node (r, c) = 100 r + c on unit spacing from (0, 0): every node tells
// where it started.
inline grd::CGrid IndexGrid(int nRow, int nCol) {
  grd::CGrid g(nRow, nCol);
  g.SetXMin(0);
  g.SetXMax(nCol - 1);
  g.SetYMin(0);
  g.SetYMax(nRow - 1);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) g.SetNode(r, c, 100.0 * r + c);
  g.UpdateZLimits();
  return g;
}

// A grid of the given size whose every node holds v (limits as IndexGrid).
inline grd::CGrid FilledGrid(int nRow, int nCol, double v) {
  grd::CGrid g = IndexGrid(nRow, nCol);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) g.SetNode(r, c, v);
  return g;
}

}  // namespace gridops_test
