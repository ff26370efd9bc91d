// Grid normals.
#include "meshcraft/GridNormals.h"

#include <cmath>
#include <cstdint>

#include "meshcraft/GrdError.h"

namespace grd {
namespace {

// Turns height differences between a node and its four neighbours into a unit vector. Both entry
// points check the grid, derive the node spacing from its limits and call Normal, which fetches
// the nodes and gets one slope term per axis from Term. The whole-grid form works out the spacing
// once and writes its output in row order.
struct Spacing {
  double dx, dy;
};

Spacing GetSpacing(const CGrid& g) {
  const int nRow = g.GetNRow(), nCol = g.GetNCol();
  Spacing s;
  s.dx = (nCol < 2 || !(g.GetXMax() > g.GetXMin())) ? 0.0 : (g.GetXMax() - g.GetXMin()) / (nCol - 1);
  s.dy = (nRow < 2 || !(g.GetYMax() > g.GetYMin())) ? 0.0 : (g.GetYMax() - g.GetYMin()) / (nRow - 1);
  return s;
}

// One difference term from the centre and its two neighbours along an axis
// (lo at the lower index, hi at the higher): (lo - hi) / (2 h) with both,
// one-sided with one of them and the centre, else 0.
double Term(bool hasLo, double lo, bool hasC, double c, bool hasHi, double hi, double h) {
  // Lower minus higher makes a rise negative: 4 and 10 at h = 2 give (4 - 10) / 4 = -1.5. The
  // centre is not consulted, so a missing centre between two neighbours still gets a slope.
  if (hasLo && hasHi) return (lo - hi) / (2.0 * h);
  if (hasLo) return hasC ? (lo - c) / h : 0.0;
  if (hasHi) return hasC ? (c - hi) / h : 0.0;
  return 0.0;
}

void Normal(const CGrid& g, const Spacing& s, int row, int col, bool skipBlanks, double substitute, double n[3]) {
  const int nRow = g.GetNRow(), nCol = g.GetNCol();
  const double blank = g.GetBlankVal();
  // Fetches a node: false when missing.
  auto get = [&](int r, int c, double& z) {
    if (r < 0 || r >= nRow || c < 0 || c >= nCol) return false;
    z = g.GetNode(r, c);
    if (z >= blank) {
      if (skipBlanks) return false;
      z = substitute;
    }
    return true;
  };
  double zc = 0, ze = 0, zw = 0, zn = 0, zs = 0;
  const bool hc = get(row, col, zc);
  const bool he = get(row, col + 1, ze), hw = get(row, col - 1, zw);
  const bool hn = get(row + 1, col, zn), hs = get(row - 1, col, zs);
  const double u = Term(hw, zw, hc, zc, he, ze, s.dx);
  const double v = Term(hs, zs, hc, zc, hn, zn, s.dy);
  // The 1.0 keeps h from reaching 0 on a flat surface; u = v = 2 gives h = 3 and (2/3, 2/3, 1/3).
  const double h = std::sqrt(u * u + v * v + 1.0);
  n[0] = u / h;
  n[1] = v / h;
  n[2] = 1.0 / h;
}

}  // namespace

void CalcGridNormal(const CGrid& grid, int row, int col, bool skipBlanks, double blankSubstitute,
                    double normal[3]) {
  // Normal would take a node outside the grid as missing and return (0, 0, 1), so the range is
  // checked first.
  if (!grid.GetData() || row < 0 || row >= grid.GetNRow() || col < 0 || col >= grid.GetNCol()) GRD_THROW(-1);
  Normal(grid, GetSpacing(grid), row, col, skipBlanks, blankSubstitute, normal);
}

void CalcAllGridNormals(const CGrid& grid, bool skipBlanks, double blankSubstitute, float* normals) {
  if (!grid.GetData() || !normals) GRD_THROW(-1);
  const Spacing s = GetSpacing(grid);
  float* out = normals;
  for (int row = 0; row < grid.GetNRow(); ++row) {
    for (int col = 0; col < grid.GetNCol(); ++col) {
      double n[3];
      Normal(grid, s, row, col, skipBlanks, blankSubstitute, n);
      *out++ = static_cast<float>(n[0]);
      *out++ = static_cast<float>(n[1]);
      *out++ = static_cast<float>(n[2]);
    }
  }
}

}  // namespace grd
