// Volumes, cut and fill and areas between two surfaces.
#include "meshcraft/GridVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/GridStats.h"

namespace grd {
namespace {

// The cells of a row pair with every corner there and all on one side of
// zero: their corner sums and steepenings (both triangles), and how many.
struct OneSidedCells {
  double aboveSum = 0, aboveSteep = 0, belowSum = 0, belowSteep = 0;
  int aboveCount = 0, belowCount = 0;
};

// Sums the one-sided cells c = 1 .. n - 1 between two rows and lists the
// others in column order.
// (Kept out of line, so that its sums stay in registers.)
__attribute__((noinline)) void SumOneSidedCells(const double* previous, const double* current, const double* steep1,
                                                const double* steep2, int n, double blank, OneSidedCells& out,
                                                std::vector<int>& others) {
  others.clear();
  double aboveSum = 0, aboveSteep = 0, belowSum = 0, belowSteep = 0;
  int aboveCount = 0, belowCount = 0;
  for (int c = 1; c < n; ++c) {
    const double sw = previous[c - 1], se = previous[c], nw = current[c - 1], ne = current[c];
    const double lo = std::min(std::min(sw, se), std::min(nw, ne));
    const double hi = std::max(std::max(sw, se), std::max(nw, ne));
    const double corners = (sw + se + nw) + (ne + nw + se);
    const double steep = steep1[c] + steep2[c];
    if (lo >= 0 && hi < blank) {
      aboveSum += corners;
      aboveSteep += steep;
      ++aboveCount;
    } else if (hi < 0) {
      belowSum += corners;
      belowSteep += steep;
      ++belowCount;
    } else {
      others.push_back(c);
    }
  }
  out = {aboveSum, aboveSteep, belowSum, belowSteep, aboveCount, belowCount};
}

}  // namespace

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
  double* stored = storeDifference ? work.GetWritableData() : nullptr;
  const double* upperNodes = upper ? upper->GetData() : nullptr;
  const double* lowerNodes = lower ? lower->GetData() : nullptr;

  // Rows are summed a band at a time on the gridding threads: each row's
  // difference surface, its quadrature sums and the sums of the cells
  // between it and the row above, in column order. The caller's thread adds
  // the rows up in order, so the results do not depend on the threads.
  // The difference rows are kept for the caller only when it stores them;
  // otherwise each thread keeps its last two and all rows go at once.
  const bool keep = stored != nullptr;
  const int band = keep ? std::max(1, std::min(nRow, (1 << 18) / std::max(nCol, 1))) : nRow;
  const size_t width = static_cast<size_t>(nCol);
  enum { ROW_QUADRATURE = 0, ROW_CUT = 3, ROW_FILL, ROW_POSITIVE, ROW_NEGATIVE, ROW_SURFACE_P, ROW_SURFACE_N,
         ROW_BLANKED, ROW_SUMS };
  std::vector<double> diff(keep ? static_cast<size_t>(band) * width : 0), sums(static_cast<size_t>(band) * ROW_SUMS);
  std::vector<double> carry(width);  // the difference row above the band

  auto difference = [&](int r, double* out) {
    const std::int64_t offset = static_cast<std::int64_t>(r) * nCol;
    for (int c = 0; c < nCol; ++c) {
      const double h = upperNodes ? upperNodes[offset + c] : upperLevel;
      const double g = lowerNodes ? lowerNodes[offset + c] : lowerLevel;
      const bool isBlank = (upperNodes && h >= upperBlank) || (lowerNodes && g >= lowerBlank);
      out[c] = isBlank ? blank : h - g;
    }
  };
  auto sumRows = [&](int first, int count) {
    ForRowRanges(count, [&](int begin, int end) {
      std::vector<double> above(width), steep1(width), steep2(width), ring(keep ? 0 : 2 * width);
      auto rowOf = [&](int i) {
        return keep ? diff.data() + static_cast<size_t>(i) * width : ring.data() + static_cast<size_t>(i & 1) * width;
      };
      std::vector<int> others;
      if (begin == 0)
        std::copy(carry.begin(), carry.end(), above.begin());
      else if (first + begin > 0)
        difference(first + begin - 1, above.data());
      for (int i = begin; i < end; ++i) {
        const int r = first + i;
        double* current = rowOf(i);
        double* row = sums.data() + static_cast<size_t>(i) * ROW_SUMS;
        difference(r, current);
        // The three rules' sums of the row, each in column order, side by
        // side so that none waits on another.
        double q0 = 0.0, q1 = 0.0, q2 = 0.0;
        const double *w0 = wx[0].data(), *w1 = wx[1].data(), *w2 = wx[2].data();
        for (int c = 0; c < nCol; ++c) {
          if (!(current[c] < blank)) continue;
          q0 += w0[c] * current[c];
          q1 += w1[c] * current[c];
          q2 += w2[c] * current[c];
        }
        row[ROW_QUADRATURE] = q0;
        row[ROW_QUADRATURE + 1] = q1;
        row[ROW_QUADRATURE + 2] = q2;
        const double* previous = i == begin ? above.data() : rowOf(i - 1);
        double cut = 0, fill = 0, positive = 0, negative = 0, surfaceP = 0, surfaceN = 0;
        int halves = 0;
        // The steepening of both triangles of every cell, in loops the
        // compiler can vectorise (cells with a blank corner get values that
        // are not used).
        if (r > 0) {
          for (int c = 1; c < nCol; ++c) {
            const double sw = previous[c - 1], se = previous[c], nw = current[c - 1], ne = current[c];
            double ddx = se - sw, ddy = nw - sw;
            steep1[static_cast<size_t>(c)] = 1.0 + sx2 * ddx * ddx + sy2 * ddy * ddy;
            ddx = ne - nw;
            ddy = ne - se;
            steep2[static_cast<size_t>(c)] = 1.0 + sx2 * ddx * ddx + sy2 * ddy * ddy;
          }
          SqrtArray(steep1.data() + 1, nCol - 1);
          SqrtArray(steep2.data() + 1, nCol - 1);
        }
        OneSidedCells cells;
        if (r > 0) SumOneSidedCells(previous, current, steep1.data(), steep2.data(), nCol, blank, cells, others);
        for (int c : others) {
          const double sw = previous[c - 1], se = previous[c], nw = current[c - 1], ne = current[c];
          const detail::CutFill t1 = detail::TriangleCutFill(sw, se, nw, blank);
          const detail::CutFill t2 = detail::TriangleCutFill(ne, nw, se, blank);
          // The surface areas of a triangle whose corners are all there, each
          // piece steepened by the triangle's slope.
          auto surface = [&](bool cornerBlank, const detail::CutFill& t, double w) {
            if (cornerBlank) {
              ++halves;
              return;
            }
            surfaceP += t.positiveArea * w;
            surfaceN += t.negativeArea * w;
          };
          if (se >= blank || nw >= blank) {
            halves += 2;
          } else {
            surface(sw >= blank, t1, steep1[static_cast<size_t>(c)]);
            surface(ne >= blank, t2, steep2[static_cast<size_t>(c)]);
          }
          cut += t1.cut + t2.cut;
          fill += t1.fill + t2.fill;
          positive += t1.positiveArea + t2.positiveArea;
          negative += t1.negativeArea + t2.negativeArea;
        }
        // Each triangle of such a cell holds half a cell and a third of its
        // corner sum: TriangleCutFill's value for it.
        row[ROW_CUT] = cut + 0.5 * cells.aboveSum / 3.0;
        row[ROW_FILL] = fill - 0.5 * cells.belowSum / 3.0;
        row[ROW_POSITIVE] = positive + cells.aboveCount;
        row[ROW_NEGATIVE] = negative + cells.belowCount;
        row[ROW_SURFACE_P] = surfaceP + 0.5 * cells.aboveSteep;
        row[ROW_SURFACE_N] = surfaceN + 0.5 * cells.belowSteep;
        row[ROW_BLANKED] = 0.5 * halves;
      }
    });
  };

  CGrdProgress progress("Calculating...", 3, 300);
  for (int first = 0; first < nRow; first += band) {
    const int count = std::min(band, nRow - first);
    sumRows(first, count);
    for (int i = 0; i < count; ++i) {
      const int r = first + i;
      if (!progress.SetProgress(r, nRow)) return false;
      if (keep) {
        const double* current = diff.data() + static_cast<size_t>(i) * width;
        std::copy(current, current + nCol, stored + static_cast<std::int64_t>(r) * nCol);
      }
      const double* row = sums.data() + static_cast<size_t>(i) * ROW_SUMS;
      for (int k = 0; k < 3; ++k) results[k] += wy[k][static_cast<size_t>(r)] * row[ROW_QUADRATURE + k];
      if (r == 0) continue;
      results[VOL_CUT] += row[ROW_CUT];
      results[VOL_FILL] += row[ROW_FILL];
      results[AREA_POSITIVE] += row[ROW_POSITIVE];
      results[AREA_NEGATIVE] += row[ROW_NEGATIVE];
      results[SURFACE_POSITIVE] += row[ROW_SURFACE_P];
      results[SURFACE_NEGATIVE] += row[ROW_SURFACE_N];
      results[AREA_BLANKED] += row[ROW_BLANKED];
    }
    if (keep)
      std::copy(diff.data() + static_cast<size_t>(count - 1) * width,
                diff.data() + static_cast<size_t>(count) * width, carry.begin());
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
