// Spline smoothing by natural cubic splines on unit node spacing.
#include "meshcraft/SplineSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "meshcraft/GrdError.h"
#include "meshcraft/Grid.h"

namespace grd {
namespace {

constexpr double kSmallestNormalFloat = 1.1754944e-38;
// Used in place of 1/6 in the constant terms of the segments.
constexpr double kSixth = 0.16666667;

}  // namespace

void SolveNaturalSpline(const double* y, int count, SplineSegment* segments, SplineWork& work) {
  double* M = work.m.data();
  M[0] = M[count - 1] = 0.0;
  if (count > 2) {
    // M(i-1) + 4 M(i) + M(i+1) = 6 (y(i+1) - 2 y(i) + y(i-1)), M(i) = g(i) M(i+1) + h(i).
    double* g = work.g.data();
    double* h = work.h.data();
    double gPrev = 0.0, hPrev = 0.0;
    for (int i = 1; i <= count - 2; ++i) {
      const double rhs = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
      g[i] = -1.0 / (4.0 + gPrev);  // -0.25 for the first row
      h[i] = -g[i] * (rhs - hPrev);
      gPrev = g[i];
      hPrev = h[i];
    }
    for (int i = count - 2; i >= 1; --i) M[i] = g[i] * M[i + 1] + h[i];
  }
  for (int i = 0; i <= count - 2; ++i) {
    segments[i].a = M[i] / 6.0;
    segments[i].b = M[i + 1] / 6.0;
    segments[i].c = y[i] - kSixth * M[i];
    segments[i].d = y[i + 1] - kSixth * M[i + 1];
  }
}

void BuildSplineSegments(const double* values, int count, double blank, SplineWork& work,
                         SplineSegment* segments) {
  int i = 0;
  while (i < count) {
    if (values[i] >= blank) {
      if (i > 0 && values[i - 1] < blank) segments[i - 1] = {0.0, 0.0, values[i - 1], kSplineNoValue};
      if (i < count - 1) segments[i] = {0.0, 0.0, kSplineNoValue, values[i + 1]};
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < count && values[j] < blank) ++j;
    if (j - i >= 2) SolveNaturalSpline(values + i, j - i, segments + i, work);
    i = j;
  }
}

double EvalSplineSegments(int count, double x, const SplineSegment* segments) {
  int i = static_cast<int>(x);
  if (i > count - 1) i = count - 1;
  if (i < 0) i = 0;
  const double t = x - i;
  const SplineSegment& s = segments[i];
  if (s.d == kSplineNoValue) return std::fabs(t) < kSmallestNormalFloat ? s.c : kSplineNoValue;
  if (s.c == kSplineNoValue) return std::fabs(1.0 - t) < kSmallestNormalFloat ? s.d : kSplineNoValue;
  const double u = 1.0 - t;
  return s.a * u * u * u + s.b * t * t * t + s.c * u + s.d * t;
}

bool SplineSmooth(const CGrid& input, CGrid& output, int nRow, int nCol) {
  if (!input.Validate(CGrid::VALIDATE_DIMS | CGrid::VALIDATE_XY | CGrid::VALIDATE_Z)) return false;
  if (!input.GetData() || nRow < 2 || nCol < 2) GRD_THROW(-1);
  const int inRows = input.GetNRow();
  const int inCols = input.GetNCol();
  // A copy sharing the input's nodes keeps them when the output is (or
  // shares a block with) the input.
  const CGrid source(input);
  const double inBlank = source.GetBlankVal();

  output.Allocate(std::max(inRows, nRow), nCol);
  output.SetXMin(source.GetXMin());
  output.SetXMax(source.GetXMax());
  output.SetYMin(source.GetYMin());
  output.SetYMax(source.GetYMax());
  const double outBlank = output.GetBlankVal();
  double* out = output.GetWritableData();
  const double* in = source.GetData();

  const int n = std::max({inRows, inCols, nRow});
  SplineWork work(n);
  std::vector<double> line(static_cast<size_t>(n));
  std::vector<SplineSegment> segments(static_cast<size_t>(n));

  CGrdProgress progress("Creating grid...", 3, 300);
  const double total = static_cast<double>(nCol) * (static_cast<double>(inRows) + nRow);
  double done = 0.0;
  // Evaluations without a value, and values at or above the input's blank
  // value (the end of a line of blanks), become the output's blank value, so
  // that the second pass and the caller see one blank value.
  auto store = [&](double v) { return v == kSplineNoValue || v >= inBlank ? outBlank : v; };

  for (int r = 0; r < inRows; ++r) {
    if (!progress.SetFraction(done / total)) return false;
    const double* row = in + static_cast<std::int64_t>(r) * inCols;
    BuildSplineSegments(row, inCols, inBlank, work, segments.data());
    double* outRow = out + static_cast<std::int64_t>(r) * nCol;
    for (int j = 0; j < nCol; ++j) {
      const double x = static_cast<double>(j) * (inCols - 1) / (nCol - 1);
      outRow[j] = store(EvalSplineSegments(inCols - 1, x, segments.data()));
    }
    done += nCol;
  }
  const double blank2 = std::min(inBlank, outBlank);
  for (int j = 0; j < nCol; ++j) {
    if (!progress.SetFraction(done / total)) return false;
    for (int r = 0; r < inRows; ++r) line[r] = out[j + static_cast<std::int64_t>(r) * nCol];
    BuildSplineSegments(line.data(), inRows, blank2, work, segments.data());
    for (int i = 0; i < nRow; ++i) {
      const double x = static_cast<double>(i) * (inRows - 1) / (nRow - 1);
      out[j + static_cast<std::int64_t>(i) * nCol] = store(EvalSplineSegments(inRows - 1, x, segments.data()));
    }
    done += nRow;
  }
  output.SetNRow(nRow);
  return true;
}

}  // namespace grd
