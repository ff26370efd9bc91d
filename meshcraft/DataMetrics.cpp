/*
 * Fills a grid with one statistic of the scattered data found around each node, such as a quartile
 * of Z, a data density or a terrain slope. DataMetrics_Grid checks its arguments, prepares a
 * search engine with the faults and breaklines, and visits the nodes row by row. The points
 * selected for a node go to Metric, which computes the single value requested. A node with no
 * selected points gets the blank value, or 0 where nothing found is itself an answer. The
 * catalogue describes the same metric codes as a two-level list for display.
 */
#include "meshcraft/DataMetrics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "meshcraft/DataStats.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"

namespace grd {
namespace {

const double kPi = 3.141592653589793;

// Rows of depth 1 are headings and have metric -1; rows of depth 2 are the metrics listed under
// them. The codes are not in sequence, as 14 comes before 12, so a row must be found by its code
// and not by position. The last row, with depth -1, ends the search in FromMetric and has to stay
// last.
const CDataMetricsTreeNode kCatalogue[30] = {
    {1, -1, "Z Order Statistics", " "},
    {2, 0, "Minimum", "Minimum Z value within the search."},
    {2, 1, "Lower Quartile", "Lower quartile Z value within the search."},
    {2, 2, "Median", "Median Z value within the search."},
    {2, 3, "Upper Quartile", "Upper quartile Z value within the search."},
    {2, 4, "Maximum", "Maximum Z value within the search."},
    {2, 5, "Range", "Range of Z values within the search."},
    {2, 6, "Midrange", "Midrange Z value within the search."},
    {2, 7, "Interquartile Range", "Interquartile range Z value within the search."},
    {1, -1, "Z Moment Statistics", " "},
    {2, 8, "Mean", "Mean Z value within the search."},
    {2, 9, "Standard Deviation", "Z standard deviation value within the search."},
    {2, 10, "Variance", "Z variance value within the search."},
    {2, 11, "Coef. of Variation", "Z coefficient of variation within the search."},
    {1, -1, "Other Z Statistics", " "},
    {2, 14, "Sum", "Z sum within the search."},
    {2, 12, "M.A.D.", "Z median absolute deviation within the search."},
    {2, 13, "R.M.S.", "Z root mean square within the search."},
    {1, -1, "Data Location Statistics", " "},
    {2, 15, "Count", "Number of samples within the search."},
    {2, 16, "Approximate Density", "Data density within the search."},
    {2, 17, "Distance to Nearest", "Distance to the nearest sample within the search."},
    {2, 18, "Distance to Farthest", "Distance to the farthest sample within the search."},
    {2, 19, "Median Distance", "Median distance to the samples within the search."},
    {2, 20, "Average Distance", "Average distance to the samples within the search."},
    {2, 21, "Offset Distance", "Distance between the node and the centroid of samples within the search."},
    {1, -1, "Terrain Statistics", " "},
    {2, 22, "Terrain Slope", "Terrain slope of the samples within the search."},
    {2, 23, "Terrain Aspect", "Terrain aspect of the samples within the search."},
    {-1, -1, "END-OF-LIST SENTINAL", " "},
};

// The values count up from 0 and must equal the codes in the catalogue, ending with kAspect at 23.
// A new metric belongs at the end, along with a larger upper limit in DataMetrics_Grid.
enum {
  kMinimum, kLowerQuartile, kMedian, kUpperQuartile, kMaximum, kRange, kMidrange, kInterQuartileRange, kMean,
  kStandardDeviation, kVariance, kCoefVariation, kMedianAbsDev, kRootMeanSquare, kSum, kCount, kDensity,
  kNearest, kFarthest, kMedianDistance, kAverageDistance, kOffsetDistance, kSlope, kAspect
};

// The element at index k of the ascending order of the values.
double Select(std::vector<double>& values, size_t k) {
  // Rearranges the caller's vector, and k must be less than its size. A full sort is not needed
  // for one position.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// Gradient (a, b) of the least-squares plane z = a x + b y + c; false for
// fewer than three data or data on one line. The fit works in coordinates
// centred on the node and then on the data's mean, so projected coordinates
// far from the origin keep their precision.
bool FitPlane(const std::vector<CDatum>& s, double x0, double y0, double& a, double& b) {
  const size_t n = s.size();
  if (n < 3) return false;
  double mx = 0, my = 0, mz = 0;
  for (const CDatum& d : s) {
    mx += d.X() - x0;
    my += d.Y() - y0;
    mz += d.Z();
  }
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  mz /= static_cast<double>(n);
  double sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
  for (const CDatum& d : s) {
    const double x = (d.X() - x0) - mx, y = (d.Y() - y0) - my, z = d.Z() - mz;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
  }
  // Determinant of the normal equations for a and b. It equals the product sxx * syy when x and y
  // are uncorrelated and falls to 0 when the data lie on one line, so the test below is relative
  // to that product and does not depend on the units.
  const double det = sxx * syy - sxy * sxy;
  // Collinear data leave only rounding in the determinant.
  if (!(det > 1e-12 * (sxx * syy)) || !(det * static_cast<double>(n) >= GRD_TINY)) return false;
  // Cramer's rule. For z = 2x at (0,0), (1,0) and (0,1), sxx and syy are 2/3, sxy is -1/3, sxz is
  // 4/3, syz is -2/3 and the determinant is 1/3, which gives a = 2 and b = 0.
  a = (sxz * syy - sxy * syz) / det;
  b = (sxx * syz - sxy * sxz) / det;
  return true;
}

// The metric of the selected data at the node (x0, y0).
double Metric(int metric, const std::vector<CDatum>& s, double x0, double y0, double blank,
              std::vector<double>& work) {
  // The selection must not be empty: the means divide by n, and the extremes start from s[0]. The
  // caller deals with empty selections.
  const size_t n = s.size();
  const double dn = static_cast<double>(n);
  // Copies the Z values into the shared buffer, because Select rearranges what it is given and the
  // selection has to keep its order.
  auto zValues = [&]() -> std::vector<double>& {
    work.clear();
    for (const CDatum& d : s) work.push_back(d.Z());
    return work;
  };
  auto distance = [x0, y0](const CDatum& d) { return std::hypot(d.X() - x0, d.Y() - y0); };
  auto mean = [&]() {
    double sum = 0;
    for (const CDatum& d : s) sum += d.Z();
    return sum / dn;
  };
  auto squares = [&](double m) {
    double sum = 0;
    for (const CDatum& d : s) sum += (d.Z() - m) * (d.Z() - m);
    return sum;
  };
  auto zMin = [&]() {
    double v = s[0].Z();
    for (const CDatum& d : s) v = std::min(v, d.Z());
    return v;
  };
  auto zMax = [&]() {
    double v = s[0].Z();
    for (const CDatum& d : s) v = std::max(v, d.Z());
    return v;
  };

  switch (metric) {
    case kMinimum: return zMin();
    // Order statistics are actual data values, with no interpolation. For 10 points the quartiles
    // and median are at indexes 2, 7 and 5, so the median of an even count is the upper of the two
    // middle values.
    case kLowerQuartile: return Select(zValues(), n / 4);
    case kMedian: return Select(zValues(), n / 2);
    case kUpperQuartile: return Select(zValues(), 3 * n / 4);
    case kMaximum: return zMax();
    case kRange: return zMax() - zMin();
    case kMidrange: return (zMax() + zMin()) * 0.5;
    case kInterQuartileRange: {
      std::vector<double>& z = zValues();
      const double upper = Select(z, 3 * n / 4);
      // A second selection in the same buffer works because the first one only changed the order
      // of its values.
      return upper - Select(z, n / 4);
    }
    case kMean: return mean();
    case kStandardDeviation: {
      // Divides by n and not n - 1, so a single point has a deviation of 0 and not an undefined
      // one.
      const double v = squares(mean()) / dn;
      return v > 0 ? std::sqrt(v) : 0;
    }
    case kVariance: {
      const double sum = squares(mean());
      return sum > 0 ? sum / dn : 0;
    }
    case kCoefVariation: {
      const double m = mean();
      // The ratio is given only for a mean above GRD_TINY; a mean near zero or below it yields the
      // blank value.
      if (!(m > GRD_TINY)) return blank;
      const double v = squares(m) / dn;
      return (v > 0 ? std::sqrt(v) : 0) / m;
    }
    case kMedianAbsDev: {
      const double median = Select(zValues(), n / 2);
      // The median is already held as a number, so the buffer can be refilled with the deviations.
      // Z values 1, 2, 3, 4 and 100 have the median 3 and the deviations 2, 1, 0, 1 and 97, whose
      // median is 1.
      work.clear();
      for (const CDatum& d : s) work.push_back(std::fabs(d.Z() - median));
      return Select(work, n / 2);
    }
    case kRootMeanSquare: {
      double sum = 0;
      for (const CDatum& d : s) sum += d.Z() * d.Z();
      return std::sqrt(sum / dn);
    }
    case kSum: {
      double sum = 0;
      for (const CDatum& d : s) sum += d.Z();
      return sum;
    }
    case kCount: return dn;
    case kDensity: {
      // The area is the circle that reaches the farthest selected point, not the search area. Four
      // points with the farthest at distance 2 give 4 / (pi * 4), about 0.318.
      double r = 0;
      for (const CDatum& d : s) r = std::max(r, distance(d));
      // Every datum on the node: no extent to divide by.
      if (!(r > 0)) return blank;
      return dn / (kPi * (r * r));
    }
    case kNearest: {
      double v = DBL_MAX;
      for (const CDatum& d : s) v = std::min(v, distance(d));
      return v;
    }
    case kFarthest: {
      double v = 0;
      for (const CDatum& d : s) v = std::max(v, distance(d));
      return v;
    }
    case kMedianDistance: {
      work.clear();
      for (const CDatum& d : s) work.push_back(distance(d));
      return Select(work, n / 2);
    }
    case kAverageDistance: {
      double sum = 0;
      for (const CDatum& d : s) sum += distance(d);
      return sum / dn;
    }
    case kOffsetDistance: {
      double sx = 0, sy = 0;
      for (const CDatum& d : s) {
        sx += d.X();
        sy += d.Y();
      }
      return std::hypot(sx / dn - x0, sy / dn - y0);
    }
    case kSlope:
    case kAspect: {
      double a, b;
      // FitPlane leaves a and b unset when it fails, so they may be read only after it returns
      // true.
      if (!FitPlane(s, x0, y0, a, b)) return blank;
      // Steepness as an angle in degrees: a gradient of length 1 gives 45.
      if (metric == kSlope) return std::atan(std::sqrt(a * a + b * b)) * 180 / kPi;
      double aspect = 270 - std::atan2(a, b) * 180 / kPi;
      if (aspect < 0) aspect += 360;
      if (aspect > 360) aspect -= 360;
      return aspect;
    }
    // DataMetrics_Grid admits only codes 0 to 23, each of which has a case above.
    default: GRD_THROW(-1);
  }
}

}  // namespace

const CDataMetricsTreeNode* CDataMetricsTreeNode::TreeRoot() { return &kCatalogue[0]; }

// Returns the first row with this code, or null if there is none. Headings share the code -1, so
// asking for -1 gives the first heading.
const CDataMetricsTreeNode* CDataMetricsTreeNode::FromMetric(int metric) {
  const CDataMetricsTreeNode* row = &kCatalogue[0];
  if (row->metric == metric) return row;
  for (++row; row->depth >= 0; ++row)
    if (row->metric == metric) return row;
  return nullptr;
}

// Returns false if the spacing check or the engine's initialization fails, or if progress is
// stopped.
bool DataMetrics_Grid(CGrid& grid, CData& data, CSearch& search, int metric, CFaults& faults,
                      CBreakLines& breaklines) {
  GRD_FRAME_CHECK(grid.GetNRow() > 0);
  GRD_FRAME_CHECK(grid.GetNRow() < CGrid::kMaxValidDim);
  GRD_FRAME_CHECK(grid.GetNCol() > 0);
  GRD_FRAME_CHECK(grid.GetNCol() < CGrid::kMaxValidDim);
  GRD_FRAME_CHECK(grid.GetXMin() <= grid.GetXMax());
  GRD_FRAME_CHECK(grid.GetYMin() <= grid.GetYMax());
  // Breaklines can stand in for scattered points, so an empty data set is accepted if there is at
  // least one.
  GRD_FRAME_CHECK(data.nActive() >= 1 || breaklines.GetCount() >= 1);
  const CSearch rules(search);
  GRD_FRAME_CHECK(rules.IsValid());
  // Keeps an unknown code from reaching the default branch of Metric.
  GRD_FRAME_CHECK(metric >= 0 && metric <= 23);
  const FaultPolylines polylines = MakeFaultPolylines(faults);
  GRD_FRAME_CHECK(breaklines.IsValid());
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Computing the selected data metrics...", 3, 300);
  progress.Restart();
  CSearchEngine engine(rules, data);
  // Has to come before the first Search, since it gives the engine the faults and breaklines.
  if (!engine.Initialize(polylines, breaklines)) return false;

  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), yMin = grid.GetYMin();
  // The outer nodes lie on the grid limits, so the extent is divided by the number of intervals: 5
  // columns from 0 to 100 are 25 apart.
  const double dx = (grid.GetXMax() - xMin) / (nCol - 1), dy = (grid.GetYMax() - yMin) / (nRow - 1);
  const double blank = grid.GetBlankVal();
  // Both buffers live outside the loops so that their memory is reused from node to node.
  std::vector<CDatum> selected;
  std::vector<double> work;
  for (int row = 0; row < nRow; ++row)
    for (int col = 0; col < nCol; ++col) {
      // Multiplying the index, instead of adding dx repeatedly, keeps rounding errors from
      // building up along a row.
      const double x0 = col * dx + xMin, y0 = row * dy + yMin;
      double value;
      // With nothing found, the count and the density are truly 0, while other metrics have no
      // value. This test also guarantees Metric a selection that is not empty.
      if (!engine.Search(RPoint(x0, y0), selected) || selected.empty())
        value = (metric == kCount || metric == kDensity) ? 0 : blank;
      else
        value = Metric(metric, selected, x0, y0, blank, work);
      grid.SetNode(row, col, value);
      // A stop leaves the nodes written so far in the grid and the later ones as they were, so the
      // caller must not take the grid as complete after false.
      if (!progress.SetProgress(row * nCol + col, nRow * nCol)) return false;
    }
  return true;
}

}  // namespace grd
