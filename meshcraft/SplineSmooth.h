// Spline smoothing: a grid resampled onto new row and column counts over the
// same limits by natural cubic splines, along the rows and then along the
// columns. Blank nodes split the lines into runs splined separately.
#pragma once

#include <vector>

namespace grd {

class CGrid;

// One interval between adjacent nodes: at a fraction t of the interval the
// value is a (1 - t)^3 + b t^3 + c (1 - t) + d t. kSplineNoValue in c or d
// marks an interval end without a value.
struct SplineSegment {
  double a, b, c, d;
};

constexpr double kSplineNoValue = 9.9e37;

// Scratch storage of the solves, sized once per smoothing.
struct SplineWork {
  explicit SplineWork(int n = 0) : m(n), g(n), h(n), r(n) {}
  std::vector<double> m, g, h, r;
};

// Segments 0 .. count - 2 of the natural cubic spline through count >= 2
// values at unit spacing.
void SolveNaturalSpline(const double* y, int count, SplineSegment* segments, SplineWork& work);
// Segments of a line of count >= 2 node values in which values at or above
// `blank` have no value.
void BuildSplineSegments(const double* values, int count, double blank, SplineWork& work,
                         SplineSegment* segments);
// The value at position x (in node units) of a line of `count` segments, or
// kSplineNoValue.
double EvalSplineSegments(int count, double x, const SplineSegment* segments);

// Resamples input onto nRow x nCol nodes in output (its limits become the
// input's; its own blank value marks nodes without a value). The output's z
// limits are not recomputed. False after a reported error or a cancel.
bool SplineSmooth(const CGrid& input, CGrid& output, int nRow, int nCol);

}  // namespace grd
