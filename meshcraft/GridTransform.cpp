// Grid transforms: limits, node order and faults move together.
#include "meshcraft/GridTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "meshcraft/GrdError.h"

namespace grd {
namespace {

bool CheckGrid(const CGrid& grid) {
  if (!grid.Validate(CGrid::VALIDATE_DIMS | CGrid::VALIDATE_XY | CGrid::VALIDATE_Z)) return false;
  if (!grid.GetData()) GRD_THROW(-1);
  return true;
}

template <class F>
void TransformFaults(CGrid& grid, F f) {
  if (grid.GetFaults().IsEmpty()) return;
  CFaults faults = grid.GetFaults();
  for (CFaults::Polyline& line : faults.Polylines())
    for (xy& p : line) p = f(p);
  grid.SetFaults(faults);
}

// Quarter turns of the nodes: node (i, j) of an nRow x nCol grid goes to
// (j, nRow - 1 - i) of the nCol x nRow result; n turns compose to one move.
// Done in square tiles, so that both the reads and the writes stay within a
// few cache lines.
void TurnNodes(const double* src, double* dst, int nRow, int nCol, int n) {
  constexpr int kTile = 32;
  for (int i0 = 0; i0 < nRow; i0 += kTile) {
    const int i1 = std::min(nRow, i0 + kTile);
    for (int j0 = 0; j0 < nCol; j0 += kTile) {
      const int j1 = std::min(nCol, j0 + kTile);
      for (int i = i0; i < i1; ++i) {
        const double* row = src + static_cast<std::int64_t>(i) * nCol;
        for (int j = j0; j < j1; ++j) {
          const std::int64_t k = n == 1 ? static_cast<std::int64_t>(j) * nRow + (nRow - 1 - i)
                                        : static_cast<std::int64_t>(nCol - 1 - j) * nRow + i;  // n == 3
          dst[k] = row[j];
        }
      }
    }
  }
}

}  // namespace

bool OffsetGrid(CGrid& grid, double dx, double dy) {
  if (!CheckGrid(grid)) return false;
  grid.SetXMin(grid.GetXMin() + dx);
  grid.SetXMax(grid.GetXMax() + dx);
  grid.SetYMin(grid.GetYMin() + dy);
  grid.SetYMax(grid.GetYMax() + dy);
  TransformFaults(grid, [dx, dy](xy p) { return xy{p.x + dx, p.y + dy}; });
  return true;
}

bool ScaleGrid(CGrid& grid, double sx, double sy) {
  if (!CheckGrid(grid)) return false;
  const double x0 = grid.GetXMin(), y0 = grid.GetYMin();
  grid.SetXMax(x0 + (grid.GetXMax() - x0) * sx);
  grid.SetYMax(y0 + (grid.GetYMax() - y0) * sy);
  TransformFaults(grid, [=](xy p) { return xy{x0 + sx * (p.x - x0), y0 + sy * (p.y - y0)}; });
  return true;
}

bool RotateGrid(CGrid& grid, double angle) {
  if (!CheckGrid(grid)) return false;
  int n = static_cast<int>(std::fabs(angle) / 90.0 + 0.00001) % 4;
  if (angle < 0) n = (4 - n) % 4;
  if (n == 0) return true;

  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  double xMin = grid.GetXMin(), xMax = grid.GetXMax(), yMin = grid.GetYMin(), yMax = grid.GetYMax();

  // The faults follow the nodes: one quarter turn takes (x, y) to
  // (yMin + yMax - y, x), with the limits of the grid before that turn.
  CFaults faults = grid.GetFaults();
  {
    double x0 = xMin, x1 = xMax, y0 = yMin, y1 = yMax;
    for (int t = 0; t < n; ++t) {
      for (CFaults::Polyline& line : faults.Polylines())
        for (xy& p : line) p = xy{y0 + y1 - p.y, p.x};
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
  }

  if (n == 2) {
    // A half turn reverses both the row and the column order: the whole
    // node block read backwards.
    double* p = grid.GetWritableData();
    std::reverse(p, p + static_cast<std::int64_t>(nRow) * nCol);
    grid.SetFaults(faults);
    return true;
  }

  CGrid work(nCol, nRow);  // 25008 when there is no memory; the grid is unchanged then
  TurnNodes(grid.GetData(), work.GetWritableData(), nRow, nCol, n);

  const double blank = grid.GetBlankVal(), rotation = grid.GetRotation();
  const double zMin = grid.GetZMin(), zMax = grid.GetZMax();
  const int format = grid.GetFileFormat();
  const std::string name = grid.GetFileName();
  grid = work;  // takes over the turned nodes and dimensions
  grid.SetBlankVal(blank);
  grid.SetRotation(rotation);
  grid.SetFileFormat(format);
  grid.SetFileName(name.c_str());
  grid.SetXMin(yMin);
  grid.SetXMax(yMax);
  grid.SetYMin(xMin);
  grid.SetYMax(xMax);
  grid.SetZMin(zMin);
  grid.SetZMax(zMax);
  grid.SetFaults(faults);
  return true;
}

bool MirrorXGrid(CGrid& grid) {
  if (!CheckGrid(grid)) return false;
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  double* p = grid.GetWritableData();
  for (int i = 0; i < nRow; ++i) {
    double* row = p + static_cast<std::int64_t>(i) * nCol;
    std::reverse(row, row + nCol);
  }
  const double s = grid.GetXMax() + grid.GetXMin();
  TransformFaults(grid, [s](xy v) { return xy{s - v.x, v.y}; });
  return true;
}

bool MirrorYGrid(CGrid& grid) {
  if (!CheckGrid(grid)) return false;
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  double* p = grid.GetWritableData();
  for (int j = 0; j < nRow / 2; ++j)
    std::swap_ranges(p + static_cast<std::int64_t>(j) * nCol, p + static_cast<std::int64_t>(j + 1) * nCol,
                     p + static_cast<std::int64_t>(nRow - 1 - j) * nCol);
  const double s = grid.GetYMax() + grid.GetYMin();
  TransformFaults(grid, [s](xy v) { return xy{v.x, s - v.y}; });
  return true;
}

}  // namespace grd
