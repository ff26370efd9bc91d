// Local derivative operators of a grid.
#include "meshcraft/GridCalculus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"

namespace grd {
namespace {

// Computes derivative grids, such as slopes, curvatures and the Laplacian, and a running volume
// from an input grid into an output grid of equal size. Most operators hand a formula to
// LocalOperation, which tests each node's Stencil for blanks and runs inside RowOperation; the
// terrain slope supplies its own row loop. RowOperation blanks the border, computes bands of rows
// on several threads, writes them in order and sets the output's limits. The volume is a separate
// serial loop, because each node builds on earlier results. Each operation first takes a copy of
// the input grid, so input and output may be the same object.
constexpr double kPi = 3.141592653589793;

// The neighbourhood of one node, read from the node block around its centre.
struct Stencil {
  // Points at the centre node, and the accessors below index from it without bounds checks. The
  // centre must therefore lie one node inside the grid, or two for WW, EE, SS and NN.
  const double* p;
  std::int64_t n;  // row stride
  double dx, dy;
  double Z0() const { return p[0]; }
  double W() const { return p[-1]; }
  double E() const { return p[1]; }
  // Rows run from yMin upward, so the row before is south and the row after is north.
  double S() const { return p[-n]; }
  double N() const { return p[n]; }
  double SW() const { return p[-n - 1]; }
  double SE() const { return p[-n + 1]; }
  double NW() const { return p[n - 1]; }
  double NE() const { return p[n + 1]; }
  double WW() const { return p[-2]; }
  double EE() const { return p[2]; }
  double SS() const { return p[-2 * n]; }
  double NN() const { return p[2 * n]; }
  // Central differences divide by twice the spacing, because W and E lie two steps apart. The
  // centre value plays no part.
  double zx() const { return (E() - W()) / (2.0 * dx); }
  double zy() const { return (N() - S()) / (2.0 * dy); }
  double zxx() const { return (E() + W() - 2.0 * Z0()) / (dx * dx); }
  double zyy() const { return (N() + S() - 2.0 * Z0()) / (dy * dy); }
  double zxy() const { return (NE() - NW() - SE() + SW()) / (4.0 * dx * dy); }
};

// Which nodes must be non-blank.
enum StencilSet { kCross, kCrossAndCentre, kNine, kThirteen };

// The sets are nested, each adding nodes to the one before. A set must cover every node its
// formula reads, since a blank is an ordinary large number that would otherwise enter the
// arithmetic.
bool AnyBlank(const Stencil& s, StencilSet set, double blank) {
  if (s.W() >= blank || s.E() >= blank || s.N() >= blank || s.S() >= blank) return true;
  // The centre goes untested here because first derivatives do not read it, so a blank node
  // between four valid neighbours still gets a value.
  if (set == kCross) return false;
  if (s.Z0() >= blank) return true;
  if (set == kCrossAndCentre) return false;
  if (s.NW() >= blank || s.NE() >= blank || s.SW() >= blank || s.SE() >= blank) return true;
  if (set == kNine) return false;
  return s.WW() >= blank || s.EE() >= blank || s.NN() >= blank || s.SS() >= blank;
}

// The running limits of the values and the rule for writing them.
struct Limits {
  double lo = DBL_MAX, hi = -DBL_MAX;
  double Take(double v, double blank) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    // Magnitudes below the smallest normal double are written as zero.
    if (std::fabs(v) < DBL_MIN) return 0.0;
    // The magnitude is compared, so a large negative result is blanked as well.
    if (std::fabs(v) > blank) return blank;
    return v;
  }
};

// The frame shared by the node-local operations: a blank border of `border`
// rows and columns, then every inner node from its stencil. value(s, v)
// returns false for a blank node.
//
// fillRow(t, j, row, limits) computes nodes border .. nCol - 1 - border of
// row j into row[], t being the stencil with the spacings.
template <class Fill>
bool RowOperation(const CGrid& input, CGrid& output, const char* text, int border, Fill fillRow) {
  // The copy keeps the input's nodes even when the output is the input.
  const CGrid source = input;
  const int nRow = source.GetNRow(), nCol = source.GetNCol();
  const double blank = source.GetBlankVal();
  CGrdProgress progress(text, 3, 300);
  // When output is the input, source still holds the block, so this call gives output a private
  // copy and source keeps the old nodes.
  double* out = output.GetWritableData();
  auto at = [&](int r, int c) -> double& { return out[c + static_cast<std::int64_t>(r) * nCol]; };
  for (int c = 0; c < nCol; ++c)
    for (int b = 0; b < border; ++b) at(b, c) = at(nRow - 1 - b, c) = blank;
  for (int r = 0; r < nRow; ++r)
    for (int b = 0; b < border; ++b) at(r, b) = at(r, nCol - 1 - b) = blank;

  Stencil s;
  s.n = nCol;
  // The divisor is not zero because the constructor demands at least three columns and rows.
  s.dx = (source.GetXMax() - source.GetXMin()) / (nCol - 1);
  s.dy = (source.GetYMax() - source.GetYMin()) / (nRow - 1);
  // Bands of rows are computed on the gridding threads, then written in
  // order with progress before each row; the limits are the same for any
  // split of the rows.
  Limits limits;
  std::mutex merge;
  const int last = nRow - 1 - border;
  // A band holds about a million values, or a single row if that is wider. With 1000 columns it
  // has 1048 rows, so 2500 rows with a border of 1 are done in bands of 1048, 1048 and 402.
  const int band = std::max(1, std::min(nRow, (1 << 20) / std::max(nCol, 1)));
  std::vector<double> values(static_cast<size_t>(band) * static_cast<size_t>(nCol));
  for (int first = border; first <= last; first += band) {
    const int count = std::min(band, last + 1 - first);
    ForRowRanges(count, [&](int begin, int end) {
      // Each range works on its own stencil and limits and fills its own rows of values, so only
      // the merge below needs the lock.
      Stencil t = s;
      // Here p is the first node of the grid and not yet a centre; fillRow moves it to the row and
      // column it needs.
      t.p = source.GetData();
      Limits local;
      for (int i = begin; i < end; ++i) fillRow(t, first + i, values.data() + static_cast<size_t>(i) * nCol, local);
      const std::lock_guard<std::mutex> lock(merge);
      limits.lo = std::min(limits.lo, local.lo);
      limits.hi = std::max(limits.hi, local.hi);
    });
    for (int i = 0; i < count; ++i) {
      const int j = first + i;
      // On a cancel the border and the earlier rows are already overwritten while the output keeps
      // its old limits, so callers should not use the result after false.
      if (!progress.SetProgress(j, nRow)) return false;
      const double* row = values.data() + static_cast<size_t>(i) * nCol;
      std::copy(row + border, row + nCol - border, &at(j, border));
    }
  }
  output.SetXMin(source.GetXMin());
  output.SetXMax(source.GetXMax());
  output.SetYMin(source.GetYMin());
  output.SetYMax(source.GetYMax());
  // If every inner node is blank, the limits keep their reversed start values, DBL_MAX and
  // -DBL_MAX.
  output.SetZMin(limits.lo);
  output.SetZMax(limits.hi);
  return true;
}

template <class F>
bool LocalOperation(const CGrid& input, CGrid& output, const char* text, int border, StencilSet set, F value) {
  const double blank = input.GetBlankVal();
  const int nCol = input.GetNCol();
  return RowOperation(input, output, text, border, [&](Stencil t, int j, double* row, Limits& limits) {
    // Keeps the first node of the grid, because t.p is moved to a new centre at each step.
    const double* nodes = t.p;
    for (int k = border; k <= nCol - 1 - border; ++k) {
      t.p = nodes + k + static_cast<std::int64_t>(j) * nCol;
      double v;
      // The blank test comes first, so formulas never see a blank node. v is read only after value
      // has returned true, which is why it may start unset.
      if (AnyBlank(t, set, blank) || !value(t, v))
        row[k] = blank;
      else
        row[k] = limits.Take(v, blank);
    }
  });
}

// A curvature: blank below the minimum gradient, and at a flat node (only
// reachable with a minimum gradient of 0 or less), where it is undefined.
template <class F>
bool Curvature(const CGrid& input, CGrid& output, const char* text, double minGradient, F formula) {
  // The mixed derivative reads the four corners, hence the nine-node set.
  return LocalOperation(input, output, text, 1, kNine, [&](const Stencil& s, double& v) {
    const double zx = s.zx(), zy = s.zy();
    if (std::hypot(zx, zy) < minGradient) return false;
    const double p = zx * zx + zy * zy;
    if (p == 0.0) return false;
    // The last two arguments are the squared gradient p and 1 + p, which the formulas use as
    // divisors; p is not zero here.
    v = formula(s.zxx(), s.zyy(), s.zxy(), zx, zy, p, 1.0 + p);
    return true;
  });
}

}  // namespace

// Only references are kept, so both grids must outlive this object. The output needs its own nodes
// and the same size beforehand, as nothing here allocates them.
CGridCalculus::CGridCalculus(CGrid& input, CGrid& output) : m_input(input), m_output(output) {
  if (input.GetNCol() <= 2 || input.GetNRow() <= 2) GRD_THROW(-1);
  if (output.GetNCol() != input.GetNCol() || output.GetNRow() != input.GetNRow()) GRD_THROW(-1);
  // Written with a negation so that NaN limits are rejected too.
  if (!(input.GetXMin() < input.GetXMax()) || !(input.GetYMin() < input.GetYMax())) GRD_THROW(-1);
  if (!input.GetData() || !output.GetData()) GRD_THROW(-1);
}

bool CGridCalculus::ComputeProfileCurvature(double g) {
  return Curvature(m_input, m_output, "Profile Curvature", g,
                   [](double zxx, double zyy, double zxy, double zx, double zy, double p, double q) {
                     // The numerator over p is the second derivative along the gradient, and q to
                     // the power 1.5 accounts for the steepness. With zx = 1, zy = 0 and zxx = 2,
                     // p is 1, q is 2 and the result is 2 / 2.83 = 0.71.
                     return (zxx * zx * zx + 2.0 * zxy * zx * zy + zyy * zy * zy) / (std::sqrt(q) * q * p);
                   });
}

bool CGridCalculus::ComputePlanCurvature(double g) {
  return Curvature(m_input, m_output, "Plan Curvature", g,
                   [](double zxx, double zyy, double zxy, double zx, double zy, double p, double) {
                     // The signs and factors are swapped against the profile formula, which gives
                     // the second derivative across the gradient, along the contour. With zx = 2,
                     // zy = 0 and zyy = 4 the result is 16 / 8 = 2.
                     return (zxx * zy * zy - 2.0 * zxy * zx * zy + zyy * zx * zx) / (std::sqrt(p) * p);
                   });
}

bool CGridCalculus::ComputeTangentialCurvature(double g) {
  return Curvature(m_input, m_output, "Tangential Curvature", g,
                   [](double zxx, double zyy, double zxy, double zx, double zy, double p, double q) {
                     // The numerator is that of the plan curvature; the divisor makes the result
                     // the plan curvature times sqrt(p / q). For zx = 2, zy = 0 and zyy = 4 that
                     // is 2 x 0.894 = 1.79.
                     return (zxx * zy * zy - 2.0 * zxy * zx * zy + zyy * zx * zx) / (p * std::sqrt(q));
                   });
}

bool CGridCalculus::ComputeGradientOperator() {
  return LocalOperation(m_input, m_output, "Gradient", 1, kCross, [](const Stencil& s, double& v) {
    v = std::hypot(s.zx(), s.zy());
    return true;
  });
}

bool CGridCalculus::ComputeLaplacianOperator() {
  // Second differences read the centre, so it must be valid, but the corners are not used and may
  // be blank.
  return LocalOperation(m_input, m_output, "Laplacian", 1, kCrossAndCentre, [](const Stencil& s, double& v) {
    v = s.zxx() + s.zyy();
    return true;
  });
}

bool CGridCalculus::ComputeBiharmonicOperator() {
  // The fourth differences reach two nodes out, hence the border of 2 and the thirteen-node set.
  return LocalOperation(m_input, m_output, "Biharmonic", 2, kThirteen, [](const Stencil& s, double& v) {
    const double dx2 = s.dx * s.dx, dy2 = s.dy * s.dy;
    // Sums the fourth derivative in x, the one in y and twice the mixed one. With unit spacing the
    // centre value gets the weight 6 + 6 + 8 = 20.
    v = (s.WW() - 4.0 * s.W() + 6.0 * s.Z0() - 4.0 * s.E() + s.EE()) / (dx2 * dx2) +
        (s.SS() - 4.0 * s.S() + 6.0 * s.Z0() - 4.0 * s.N() + s.NN()) / (dy2 * dy2) +
        2.0 * (4.0 * s.Z0() - 2.0 * (s.W() + s.E() + s.N() + s.S()) + s.NW() + s.NE() + s.SW() + s.SE()) /
            (dx2 * dy2);
    return true;
  });
}

bool CGridCalculus::ComputeTerrainSlope() {
  // A row at a time: the differences and the blank test in loops the
  // compiler can vectorise, then the angles; each node's arithmetic is the
  // stencil's.
  const double blank = m_input.GetBlankVal();
  const int nCol = m_input.GetNCol();
  return RowOperation(m_input, m_output, "Terrain Slope", 1, [&](const Stencil& t, int j, double* row, Limits& limits) {
    // Each thread reuses its buffers from row to row. They are resized because grids differ in
    // width, and old contents do no harm, since columns 1 to nCol - 2 are overwritten before they
    // are read.
    thread_local std::vector<double> gx, gy;
    thread_local std::vector<unsigned char> off;
    gx.resize(static_cast<size_t>(nCol));
    gy.resize(static_cast<size_t>(nCol));
    off.resize(static_cast<size_t>(nCol));
    const double* p = t.p + static_cast<std::int64_t>(j) * nCol;
    const std::int64_t n = t.n;
    const double hx = 2.0 * t.dx, hy = 2.0 * t.dy;
    for (int k = 1; k < nCol - 1; ++k) {
      const double w = p[k - 1], e = p[k + 1], s = p[k - n], nn = p[k + n];
      // The same four neighbours as in kCross are tested. The differences are computed for blank
      // nodes too, and the flag drops them in the next loop.
      off[static_cast<size_t>(k)] = (w >= blank) | (e >= blank) | (nn >= blank) | (s >= blank);
      gx[static_cast<size_t>(k)] = (e - w) / hx;
      gy[static_cast<size_t>(k)] = (nn - s) / hy;
    }
    for (int k = 1; k < nCol - 1; ++k)
      row[k] = off[static_cast<size_t>(k)]
                   ? blank
                   : limits.Take(std::atan(std::hypot(gx[static_cast<size_t>(k)], gy[static_cast<size_t>(k)])) * 180.0 / kPi,
                                 blank);
  });
}

bool CGridCalculus::ComputeTerrainAspect(double g) {
  return LocalOperation(m_input, m_output, "Terrain Aspect", 1, kCross, [g](const Stencil& s, double& v) {
    const double zx = s.zx(), zy = s.zy();
    if (std::hypot(zx, zy) < g) return false;
    // Turns the uphill direction, counter-clockwise from east, into the downhill azimuth,
    // clockwise from north. A surface rising to the east (zx = 1, zy = 0) faces west and gives
    // 270.
    double a = 270.0 - std::atan2(zy, zx) * 180.0 / kPi;
    if (a < 0.0) a += 360.0;
    // A surface rising to the south-west has atan2 at -135 degrees, so 405 becomes 45. Exactly 360
    // is kept, so a slope facing due north reads 360 and not 0.
    if (a > 360.0) a -= 360.0;
    v = a;
    return true;
  });
}

bool CGridCalculus::ComputeDirectionalFirstDerivative(double angle) {
  // The angle is in degrees, counter-clockwise from the x axis: 0 gives zx and 90 gives zy.
  const double t = angle * kPi / 180.0, c = std::cos(t), sn = std::sin(t);
  return LocalOperation(m_input, m_output, "Directional First Derivative", 1, kCross,
                        [=](const Stencil& s, double& v) {
                          v = s.zx() * c + s.zy() * sn;
                          return true;
                        });
}

bool CGridCalculus::ComputeDirectionalSecondDerivative(double angle) {
  const double t = angle * kPi / 180.0, c = std::cos(t), sn = std::sin(t);
  return LocalOperation(m_input, m_output, "Directional Second Derivative", 1, kNine,
                        [=](const Stencil& s, double& v) {
                          // At 45 degrees this is half of zxx, plus zxy, plus half of zyy.
                          v = s.zxx() * c * c + 2.0 * s.zxy() * sn * c + s.zyy() * sn * sn;
                          return true;
                        });
}

bool CGridCalculus::ComputeDirectionalCurvature(double angle) {
  const double t = angle * kPi / 180.0, c = std::cos(t), sn = std::sin(t);
  return LocalOperation(m_input, m_output, "Directional Curvature", 1, kNine, [=](const Stencil& s, double& v) {
    const double second = s.zxx() * c * c + 2.0 * s.zxy() * sn * c + s.zyy() * sn * sn;
    const double first = s.zx() * c + s.zy() * sn;
    // The result has no sign, unlike the profile and plan curvatures. Where the surface is level
    // in the chosen direction, it is just the size of the second derivative.
    v = std::fabs(second) / std::pow(1.0 + first * first, 1.5);
    return true;
  });
}

bool CGridCalculus::ComputeIntegratedVolume() {
  const CGrid source = m_input;
  const int nRow = source.GetNRow(), nCol = source.GetNCol();
  const double blank = source.GetBlankVal();
  const double dx = (source.GetXMax() - source.GetXMin()) / (nCol - 1);
  const double dy = (source.GetYMax() - source.GetYMin()) / (nRow - 1);
  CGrdProgress progress("Integrated Volume", 3, 300);
  const double* z = source.GetData();
  double* out = m_output.GetWritableData();
  auto idx = [nCol](int r, int c) { return c + static_cast<std::int64_t>(r) * nCol; };
  // The first column and row enclose no area, so they hold zero and start the sums below.
  for (int r = 0; r < nRow; ++r) out[idx(r, 0)] = 0.0;
  for (int c = 0; c < nCol; ++c) out[idx(0, c)] = 0.0;
  Limits limits;
  for (int j = 1; j < nRow; ++j) {
    if (!progress.SetProgress(j, nRow)) return false;
    for (int k = 1; k < nCol; ++k) {
      double& o = out[idx(j, k)];
      const double a = z[idx(j - 1, k - 1)], b = z[idx(j - 1, k)], c = z[idx(j, k)], d = z[idx(j, k - 1)];
      if (a >= blank || b >= blank || c >= blank || d >= blank) {
        o = blank;
        continue;
      }
      // A cell's volume is the mean of its four corner heights times its area.
      const double cell = (a + b + c + d) * dx * dy * 0.25;
      const double left = out[idx(j, k - 1)], below = out[idx(j - 1, k)], corner = out[idx(j - 1, k - 1)];
      // The sums read back from the output may be blank themselves. One blank input node therefore
      // blanks every result whose row and column are both at or beyond it.
      if (cell >= blank || left >= blank || below >= blank || corner >= blank) {
        o = blank;
        continue;
      }
      // The left and lower sums both contain the corner sum, so it is subtracted once. With all
      // heights 2 and unit spacing, node (2, 2) gets 4 + 4 - 2 + 2 = 8, four cells of 2.
      o = limits.Take(left + below - corner + cell, blank);
    }
  }
  m_output.SetXMin(source.GetXMin());
  m_output.SetXMax(source.GetXMax());
  m_output.SetYMin(source.GetYMin());
  m_output.SetYMax(source.GetYMax());
  m_output.SetZMin(limits.lo);
  m_output.SetZMax(limits.hi);
  return true;
}

}  // namespace grd
