// Grid resampling by nearest node, bilinear interpolation and cubic
// convolution.
#include "meshcraft/GridResample.h"

#include <cmath>
#include <cstdint>

#include "meshcraft/GrdError.h"

namespace grd {
namespace {

// Converts a point to a fractional node position, picks the cell around it and evaluates the
// chosen method from the offsets within that cell. Position checks the grid before dividing by the
// node spacing, and CellIndex keeps the cell inside the grid, so points beyond the border work
// with offsets below 0 or above 1. The clipped forms test the position first and then call
// Resample, which derives it again.
constexpr double kEps = 1e-14;

struct Cell {
  double fx, fy;  // position in node units
  int row, col;   // lower-left node of the cell
  double dx, dy;  // offsets within the cell (not limited)
};

// Index of the cell holding f, limited to 0..n - 2 (NaN goes to 0).
int CellIndex(double f, int n) {
  // The limits are compared as doubles, so a huge or infinite position never reaches the cast to
  // int. Needs n >= 2, which Position ensures.
  const double c = std::floor(f);
  if (!(c >= 0.0)) return 0;
  if (c > n - 2) return n - 2;
  return static_cast<int>(c);
}

void Position(const CGrid& g, double x, double y, double& fx, double& fy) {
  const double xSize = g.GetXSize(), ySize = g.GetYSize();
  if (!g.GetData() || g.GetNRow() < 2 || g.GetNCol() < 2 || !(xSize > 0.0) || !(ySize > 0.0)) GRD_THROW(-1);
  fx = (x - g.GetXMin()) / xSize;
  fy = (y - g.GetYMin()) / ySize;
}

// Keys' cubic convolution kernel (a = -0.5): the weights of the nodes at
// -1, 0, +1, +2 for an offset t.
void CubicWeights(double t, double w[4]) {
  // f1 serves distances up to 1 and f2 those from 1 to 2. At t = 0 the weights are 0, 1, 0, 0; at
  // t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, again adding up to 1.
  auto f1 = [](double s) { return (1.5 * s - 2.5) * s * s + 1.0; };
  auto f2 = [](double s) { return ((-0.5 * s + 2.5) * s - 4.0) * s + 2.0; };
  w[0] = f2(t + 1.0);
  w[1] = f1(t);
  w[2] = f1(1.0 - t);
  w[3] = f2(2.0 - t);
}

double Bilinear(const CGrid& g, const Cell& c) {
  const double blank = g.GetBlankVal();
  const double z00 = g.GetNode(c.row, c.col), z01 = g.GetNode(c.row, c.col + 1);
  const double z10 = g.GetNode(c.row + 1, c.col), z11 = g.GetNode(c.row + 1, c.col + 1);
  // One bit per blank corner: z01 and z10 blank give 2 + 4 = 6. bottom and top may mix in blank
  // values, but are used just where both their corners hold data.
  const int b = (z00 >= blank) + 2 * (z01 >= blank) + 4 * (z10 >= blank) + 8 * (z11 >= blank);
  const double dx = c.dx, dy = c.dy;
  const double bottom = z00 + dx * (z01 - z00);
  const double top = z10 + dx * (z11 - z10);
  auto near = [](double a, double v) { return std::fabs(a - v) <= kEps; };
  switch (b) {
    case 0: return bottom + dy * (top - bottom);
    // One blank corner leaves a plane through the other three, valid on their side of the
    // diagonal: dx = 0.75, dy = 0.5 weighs z11, z10 and z01 by 0.25, 0.25 and 0.5.
    case 1: return dx + dy >= 1.0 ? (dx + dy - 1.0) * z11 + (1.0 - dx) * z10 + (1.0 - dy) * z01 : blank;
    case 2: return dy >= dx ? (dy - dx) * z10 + (1.0 - dy) * z00 + dx * z11 : blank;
    // With two blanks on one side, just the opposite edge has a value, to within kEps.
    case 3: return near(dy, 1.0) ? top : blank;
    case 4: return dy <= dx ? (dx - dy) * z01 + dy * z11 + (1.0 - dx) * z00 : blank;
    case 5: return near(dx, 1.0) ? z01 + dy * (z11 - z01) : blank;
    case 6:
      if (near(dx, 0.0) && near(dy, 0.0)) return z00;
      return near(dx, 1.0) && near(dy, 1.0) ? z11 : blank;
    case 7: return near(dx, 1.0) && near(dy, 1.0) ? z11 : blank;
    case 8: return dx + dy <= 1.0 ? (1.0 - dx - dy) * z00 + dx * z01 + dy * z10 : blank;
    case 9:
      if (near(dx, 0.0) && near(dy, 1.0)) return z10;
      return near(dx, 1.0) && near(dy, 0.0) ? z01 : blank;
    case 10: return near(dx, 0.0) ? z00 + dy * (z10 - z00) : blank;
    case 11: return near(dx, 0.0) && near(dy, 1.0) ? z10 : blank;
    case 12: return near(dy, 0.0) ? bottom : blank;
    case 13: return near(dx, 1.0) && near(dy, 0.0) ? z01 : blank;
    case 14: return near(dx, 0.0) && near(dy, 0.0) ? z00 : blank;
    default: return blank;
  }
}

double Cubic(const CGrid& g, const Cell& c) {
  const double blank = g.GetBlankVal();
  const int nRow = g.GetNRow(), nCol = g.GetNCol();
  auto node = [&](int r, int k) {
    // Neighbours beyond the border repeat the border node, so row -1 reads row 0.
    r = r < 0 ? 0 : (r > nRow - 1 ? nRow - 1 : r);
    k = k < 0 ? 0 : (k > nCol - 1 ? nCol - 1 : k);
    return g.GetNode(r, k);
  };
  double w[4];
  // On a grid column the other columns would weigh 0, yet a blank among them would still blank the
  // result, so they are not read.
  if (c.dx <= kEps) {
    if (c.dy <= kEps) return g.GetNode(c.row, c.col);
    double z[4];
    for (int i = 0; i < 4; ++i) {
      z[i] = node(c.row - 1 + i, c.col);
      if (z[i] >= blank) return blank;
    }
    CubicWeights(c.dy, w);
    return w[0] * z[0] + w[1] * z[1] + w[2] * z[2] + w[3] * z[3];
  }
  CubicWeights(c.dx, w);
  // On a blank node v takes that node's value, so callers can return v whether this succeeds or
  // not.
  auto rowValue = [&](int r, double& v) {
    double z[4];
    for (int i = 0; i < 4; ++i) {
      z[i] = node(r, c.col - 1 + i);
      if (z[i] >= blank) {
        v = z[i];
        return false;
      }
    }
    v = w[0] * z[0] + w[1] * z[1] + w[2] * z[2] + w[3] * z[3];
    return true;
  };
  double v;
  if (c.dy <= kEps) {
    rowValue(c.row, v);
    return v;
  }
  double rows[4];
  for (int i = 0; i < 4; ++i)
    if (!rowValue(c.row - 1 + i, rows[i])) return rows[i];
  double wy[4];
  CubicWeights(c.dy, wy);
  return wy[0] * rows[0] + wy[1] * rows[1] + wy[2] * rows[2] + wy[3] * rows[3];
}

}  // namespace

double Resample(const CGrid& grid, double x, double y, int method) {
  Cell c;
  Position(grid, x, y, c.fx, c.fy);
  c.row = CellIndex(c.fy, grid.GetNRow());
  c.col = CellIndex(c.fx, grid.GetNCol());
  // With 5 columns, fx = 6.25 gives col = 3 and dx = 3.25.
  c.dx = c.fx - c.col;
  c.dy = c.fy - c.row;
  switch (method) {
    // Halves go to the higher node. The last node is reached from the cell before it, with an
    // offset of 1.
    case RESAMPLE_NEAREST: return grid.GetNode(c.row + (c.dy >= 0.5 ? 1 : 0), c.col + (c.dx >= 0.5 ? 1 : 0));
    case RESAMPLE_BILINEAR: return Bilinear(grid, c);
    case RESAMPLE_CUBIC: return Cubic(grid, c);
    default: return grid.GetBlankVal();
  }
}

bool ClippedResample(const CGrid& grid, double x, double y, int method, double& z) {
  double fx, fy;
  Position(grid, x, y, fx, fy);
  // Written so that a NaN position counts as outside.
  if (!(fx >= -0.0001 && fx <= grid.GetNCol() - 1 + 0.0001 && fy >= -0.0001 && fy <= grid.GetNRow() - 1 + 0.0001))
    return false;
  z = Resample(grid, x, y, method);
  return true;
}

double ClippedResample(const CGrid& grid, double x, double y, int method) {
  double z;
  // Here a point outside and a blank result look the same; the bool form tells them apart.
  return ClippedResample(grid, x, y, method, z) ? z : grid.GetBlankVal();
}

}  // namespace grd
