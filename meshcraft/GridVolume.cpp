// Volumes, cut and fill and areas between two surfaces.
#include "meshcraft/GridVolume.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/GridStats.h"

namespace grd {
namespace detail {

void TrapezoidWeights(int n, double* w) {
  for (int i = 0; i < n; ++i) w[i] = 2.0;
  w[0] = 1.0;
  w[n - 1] = 1.0;
}

void SimpsonWeights(int n, double* w) {
  if (n == 2) {
    w[0] = w[1] = 1.5;
    return;
  }
  w[0] = 1.0;
  for (int i = 1; i < n; ++i) w[i] = (i % 2 == 1) ? 4.0 : 2.0;
  if (n % 2 == 1) {
    w[n - 1] = 1.0;
  } else {
    // The last interval by the trapezoidal rule.
    w[n - 2] = 2.5;
    w[n - 1] = 1.5;
  }
}

void Simpson38Weights(int n, double* w) {
  w[0] = 1.0;
  for (int i = 1; i < n; ++i) w[i] = (i % 3 == 0) ? 2.0 : 3.0;
  const int q = (n - 1) / 3 * 3;
  w[q] = q > 0 ? 1.0 : 0.0;
  if (n == q + 2) {  // the last interval by the trapezoidal rule
    w[q] += 4.0 / 3.0;
    w[q + 1] = 4.0 / 3.0;
  } else if (n == q + 3) {  // the last two by Simpson's rule
    w[q] += 8.0 / 9.0;
    w[q + 1] = 32.0 / 9.0;
    w[q + 2] = 8.0 / 9.0;
  }
}

CutFill TriangleCutFill(double p, double q, double r, double blank) {
  bool marked = false;
  auto take = [&](double v) {
    if (v >= blank) {
      marked = true;
      return 0.0;
    }
    return v;
  };
  const double v[3] = {take(p), take(q), take(r)};
  constexpr double kArea = 0.5;
  CutFill out;
  const double total = kArea * (v[0] + v[1] + v[2]) / 3.0;
  const int nonNegative = (v[0] >= 0) + (v[1] >= 0) + (v[2] >= 0);
  if (nonNegative == 3) {
    out.cut = total;
    out.positiveArea = kArea;
  } else if (nonNegative == 0) {
    out.fill = -total;
    out.negativeArea = kArea;
  } else {
    // The corner alone on its side of the zero line cuts off a small
    // triangle; the rest is a quadrilateral of the other sign.
    const bool loneNonNegative = nonNegative == 1;
    int lone = 0;
    while ((v[lone] >= 0) != loneNonNegative) ++lone;
    const double a = v[lone], b = v[(lone + 1) % 3], c = v[(lone + 2) % 3];
    const double fraction = (a / (a - b)) * (a / (a - c));
    const double small = kArea * fraction * a / 3.0;
    const double rest = total - small;
    if (loneNonNegative) {
      out.cut = small;
      out.fill = -rest;
      out.positiveArea = kArea * fraction;
      out.negativeArea = kArea * (1.0 - fraction);
    } else {
      out.fill = -small;
      out.cut = rest;
      out.negativeArea = kArea * fraction;
      out.positiveArea = kArea * (1.0 - fraction);
    }
  }
  if (marked) out.positiveArea = out.negativeArea = 0.0;
  return out;
}

}  // namespace detail

CGridVolume::CGridVolume(CGrid* upperGrid, double upperZ, CGrid* lowerGrid, double lowerZ, double scale)
    : computed(false), upper(upperGrid), lower(lowerGrid), upperLevel(upperZ), lowerLevel(lowerZ), zScale(scale) {
  std::fill(results, results + RESULT_COUNT, 0.0);
}

bool CGridVolume::Compute(bool storeDifference) {
  const int kFlags = CGrid::VALIDATE_DIMS | CGrid::VALIDATE_XY | CGrid::VALIDATE_Z;
  for (CGrid* g : {upper, lower}) {
    if (!g) continue;
    if (!g->Validate(kFlags)) return false;
    if (!g->GetData()) GRD_THROW(-1);
  }
  if (!upper && !lower) GRD_THROW(-1);
  if (upper && lower && (upper->GetNRow() != lower->GetNRow() || upper->GetNCol() != lower->GetNCol()))
    GRD_THROW(-1);

  CGrid& work = lower ? *lower : *upper;
  const int nRow = work.GetNRow(), nCol = work.GetNCol();
  const double dx = (work.GetXMax() - work.GetXMin()) / (nCol - 1);
  const double dy = (work.GetYMax() - work.GetYMin()) / (nRow - 1);
  const double kFactor[3] = {0.5, 1.0 / 3.0, 3.0 / 8.0};
  std::vector<double> wx[3], wy[3];
  for (auto* w : {wx, wy}) {
    const int n = w == wx ? nCol : nRow;
    for (int k = 0; k < 3; ++k) w[k].resize(static_cast<size_t>(n));
    detail::TrapezoidWeights(n, w[0].data());
    detail::SimpsonWeights(n, w[1].data());
    detail::Simpson38Weights(n, w[2].data());
  }
  std::fill(results, results + RESULT_COUNT, 0.0);

  const double blank = work.GetBlankVal();
  const double upperBlank = upper ? upper->GetBlankVal() : 0.0;
  const double lowerBlank = lower ? lower->GetBlankVal() : 0.0;
  const double sx2 = zScale * zScale / (dx * dx), sy2 = zScale * zScale / (dy * dy);
  std::vector<double> previous(static_cast<size_t>(nCol)), current(static_cast<size_t>(nCol));

  CGrdProgress progress("Calculating...", 3, 300);
  for (int r = 0; r < nRow; ++r) {
    if (!progress.SetProgress(r, nRow)) return false;
    for (int c = 0; c < nCol; ++c) {
      const double h = upper ? upper->GetNode(r, c) : upperLevel;
      const double g = lower ? lower->GetNode(r, c) : lowerLevel;
      const bool isBlank = (upper && h >= upperBlank) || (lower && g >= lowerBlank);
      current[c] = isBlank ? blank : h - g;
    }
    if (storeDifference)
      for (int c = 0; c < nCol; ++c) work.SetNode(r, c, current[c]);

    for (int k = 0; k < 3; ++k) {
      double sum = 0.0;
      for (int c = 0; c < nCol; ++c)
        if (current[c] < blank) sum += wx[k][c] * current[c];
      results[k] += wy[k][r] * sum;
    }

    if (r > 0) {
      for (int c = 1; c < nCol; ++c) {
        const double sw = previous[c - 1], se = previous[c], nw = current[c - 1], ne = current[c];
        const detail::CutFill t1 = detail::TriangleCutFill(sw, se, nw, blank);
        const detail::CutFill t2 = detail::TriangleCutFill(ne, nw, se, blank);
        // The surface areas of a triangle whose corners are all there, each
        // piece steepened by the triangle's slope.
        auto surface = [&](const detail::CutFill& t, double ddx, double ddy) {
          const double w = std::sqrt(1.0 + sx2 * ddx * ddx + sy2 * ddy * ddy);
          results[SURFACE_POSITIVE] += t.positiveArea * w;
          results[SURFACE_NEGATIVE] += t.negativeArea * w;
        };
        if (se >= blank || nw >= blank) {
          results[AREA_BLANKED] += 1.0;
        } else {
          if (sw >= blank)
            results[AREA_BLANKED] += 0.5;
          else
            surface(t1, se - sw, nw - sw);
          if (ne >= blank)
            results[AREA_BLANKED] += 0.5;
          else
            surface(t2, ne - nw, ne - se);
        }
        results[VOL_CUT] += t1.cut + t2.cut;
        results[VOL_FILL] += t1.fill + t2.fill;
        results[AREA_POSITIVE] += t1.positiveArea + t2.positiveArea;
        results[AREA_NEGATIVE] += t1.negativeArea + t2.negativeArea;
      }
    }
    std::swap(previous, current);
  }

  for (int k = 0; k < 3; ++k) results[k] = kFactor[k] * dx * results[k] * (kFactor[k] * dy);
  for (int k = VOL_CUT; k <= AREA_BLANKED; ++k) results[k] *= dx * dy;
  for (int k = VOL_TRAPEZOID; k <= VOL_FILL; ++k) results[k] *= zScale;
  computed = true;
  return true;
}

bool CGridVolume::GetResults(double out[RESULT_COUNT]) const {
  if (!computed) return false;
  std::copy(results, results + RESULT_COUNT, out);
  return true;
}

namespace {

void ReportSurface(CGrdReport& r, const char* heading, const CGrid* grid, double level) {
  r.Heading(2, heading);
  r.AppendText("\n");
  if (!grid) {
    r.Printf("Level Surface defined by Z = %.14G\n", level);
  } else {
    r.Printf("Grid File Name: \t%s\n", grid->GetFileName());
    r.Printf("Grid Size: \t%d rows x %d columns\n", grid->GetNRow(), grid->GetNCol());
    r.AppendText("\n");
    ReportGridGeometry(r, *grid);
    r.Printf("Z Minimum:\t%.14G\n", grid->GetZMin());
    r.Printf("Z Maximum:\t%.14G\n", grid->GetZMax());
  }
  r.AppendText("\n\n");
}

}  // namespace

bool CGridVolume::GenerateReport(CGrdReport& r) const {
  if (!computed) return false;
  r.SetTextColor(0);
  r.SetTabSpacing(23, 18, 10);
  ReportSurface(r, "Upper Surface", upper, upperLevel);
  ReportSurface(r, "Lower Surface", lower, lowerLevel);

  r.Heading(2, "Volumes");
  r.AppendText("\n");
  r.Printf("Z Scale Factor:\t%.14G\n", zScale);
  r.AppendText("\n");
  r.Heading(3, "Total Volumes by:");
  r.AppendText("\n");
  r.Printf("Trapezoidal Rule:\t%.14G\n", results[VOL_TRAPEZOID]);
  r.Printf("Simpson's Rule:\t%.14G\n", results[VOL_SIMPSON]);
  r.Printf("Simpson's 3/8 Rule:\t%.14G\n", results[VOL_SIMPSON38]);
  r.AppendText("\n");
  r.Heading(3, "Cut & Fill Volumes");
  r.AppendText("\n");
  r.Printf("Positive Volume [Cut]:\t%.14G\n", results[VOL_CUT]);
  r.Printf("Negative Volume [Fill]:\t%.14G\n", results[VOL_FILL]);
  r.Printf("Net Volume [Cut-Fill]:\t%.14G\n", results[VOL_CUT] - results[VOL_FILL]);
  r.AppendText("\n\n");

  r.Heading(2, "Areas");
  r.AppendText("\n");
  r.Heading(3, "Planar Areas");
  r.AppendText("\n");
  r.Printf("Positive Planar Area [Cut]: \t%.14G\n", results[AREA_POSITIVE]);
  r.Printf("Negative Planar Area [Fill]: \t%.14G\n", results[AREA_NEGATIVE]);
  r.Printf("Blanked Planar Area: \t%.14G\n", results[AREA_BLANKED]);
  r.Printf("Total Planar Area: \t%.14G\n",
           results[AREA_POSITIVE] + results[AREA_NEGATIVE] + results[AREA_BLANKED]);
  r.AppendText("\n");
  r.Heading(3, "Surface Areas");
  r.AppendText("\n");
  r.Printf("Positive Surface Area [Cut]: \t%.14G\n", results[SURFACE_POSITIVE]);
  r.Printf("Negative Surface Area [Fill]: \t%.14G\n", results[SURFACE_NEGATIVE]);
  return true;
}

}  // namespace grd
