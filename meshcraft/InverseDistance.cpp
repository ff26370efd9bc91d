// Inverse distance to a power: five workers (all data without faults, all
// data with faults, sector search; cross-validation with all data and with a
// sector search).
#include "meshcraft/InverseDistance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/SpatialDomain.h"
#include "meshcraft/WorkArrays.h"

namespace grd {
namespace {

// The weight of a datum at squared distance d2, with the clamps that keep
// every weight and every partial sum finite.
class CInverseDistanceWeight {
 public:
  // faultClamps: the bounds of the all-data worker with faults.
  CInverseDistanceWeight(double power, double smoothing, double ratio, bool faultClamps)
      : m_Smoothing2((smoothing * ratio) * (smoothing * ratio)), m_Q(power * -0.5), m_Square(power == 2) {
    // Both limits are powers of the double range, and an exponent above 1 would push DBL_MAX to
    // infinity and DBL_MIN towards 0. Below the threshold power the plain range is used instead;
    // at power 0.5 (or 1 with faultClamps) the exponent is exactly 1, so the two branches meet
    // there.
    if (faultClamps ? power <= 1 : power < 0.5) {
      m_Min = DBL_MIN;
      m_Max = DBL_MAX;
    } else {
      // The power cancels out of the largest weight: DBL_MIN^(0.5/power) raised to -power/2 is
      // DBL_MIN^-0.25, about 8e76, and with faultClamps DBL_MIN^-0.5, about 7e153. For power 2
      // without faultClamps, sigma is therefore weighted between about 1.2e-77 and 1.2e77.
      const double e = faultClamps ? 1 / power : 0.5 / power;
      m_Min = std::pow(DBL_MIN, e);
      m_Max = std::pow(DBL_MAX, e);
    }
    // The cap is the weight at m_Min itself, so the weight does not jump where the clamp takes
    // over.
    m_Cap = std::pow(m_Min, m_Q);
  }

  double Smoothing2() const { return m_Smoothing2; }
  // The weight for sigma = d2 + (s rho)^2; 0 for a datum that gets none.
  double OfSigma(double sigma) const {
    // A datum beyond the limit is dropped rather than given a vanishing weight. If this happens to
    // the whole list, the sum stays 0 and the callers treat the point as having no estimate.
    if (sigma > m_Max) return 0;
    // This also covers sigma = 0, a datum on the point with no smoothing, which would otherwise
    // divide by zero. The cap swamps ordinary weights, so the mean becomes that datum's value;
    // several coincident data get equal caps and are averaged.
    if (sigma < m_Min) return m_Cap;
    return m_Square ? 1 / sigma : std::pow(sigma, m_Q);
  }
  // For callers that hold a plain squared distance. GridAllData adds the smoothing into its row
  // term itself and calls OfSigma, so the smoothing must not be added again there.
  double Of(double d2) const { return OfSigma(d2 + m_Smoothing2); }

 private:
  // Squared once here, because it is added to squared distances: smoothing 2 with ratio 0.5 gives
  // 1.
  double m_Smoothing2;
  // Applied to a squared distance, hence half the power: for power 3 it is -1.5, and sigma 4 gives
  // 0.125, which is 1/2^3.
  double m_Q;
  // Lets power 2 use a division in place of std::pow in the innermost loops.
  bool m_Square;
  double m_Min;
  double m_Max;
  double m_Cap;
};

// The weighting metric: the anisotropy of the weights, measured around the
// faults when there are any.
class CWeightingMetric {
 public:
  // False when the fault-aware domain could not be built (cancelled).
  bool Initialize(double angle, double ratio, const FaultPolylines& polylines) {
    m_Anisotropy.Set(angle, ratio);
    m_Faults = !polylines.empty();
    return m_Domain.Initialize(m_Anisotropy, polylines);
  }
  // Valid only after Initialize has succeeded, which sets both the anisotropy and the choice of
  // metric. Without polylines the domain is bypassed and the anisotropy answers directly.
  double SquaredDistance(const RPoint& p, const RPoint& q) {
    return m_Faults ? m_Domain.Distance(p, q) : m_Anisotropy.SquaredDistance(p, q);
  }

 private:
  CAnisotropy m_Anisotropy;
  CSpatialDomain m_Domain;
  bool m_Faults = false;
};

// Quadratic-form coefficients of an anisotropy, as it computes them.
void QuadraticForm(const CAnisotropy& a, double& A, double& B, double& C) {
  // The transform is linear, so the images of the two unit vectors fix the squared length of any
  // offset as A dx^2 + B dx dy + C dy^2. If y were halved, A = 1, B = 0 and C = 0.25, and the
  // offset (3, 4) would give 9 + 4 = 13.
  const RPoint e1 = a.Transform(RPoint(1, 0)), e2 = a.Transform(RPoint(0, 1));
  A = e1.y * e1.y + e1.x * e1.x;
  B = 2.0 * (e1.y * e2.y + e1.x * e2.x);
  C = e2.y * e2.y + e2.x * e2.x;
}

// Weighted mean over a list of data; false when the weights sum to nothing.
bool WeightedMean(const std::vector<CDatum>& list, const RPoint& p, const CInverseDistanceWeight& weight,
                  CWeightingMetric& metric, double& estimate) {
  double sw = 0, swz = 0;
  for (const CDatum& d : list) {
    const double w = weight.Of(metric.SquaredDistance(p, RPoint(d.X(), d.Y())));
    sw += w;
    swz += w * d.Z();
  }
  // Written as a negated comparison so that a NaN sum is refused along with a zero one. An empty
  // list ends here too, and the estimate is then left unset.
  if (!(sw > GRD_TINY)) return false;
  estimate = swz / sw;
  return true;
}

// G1: all data, no faults; datum by datum over the whole grid.
bool GridAllData(CGrid& grid, CData& data, double power, double smoothing, double angle, double ratio) {
  CGrdProgress progress("Gridding using inverse distance...", 3, 300);
  progress.Restart();
  const CAnisotropy anisotropy(angle, ratio);
  double A, B, C;
  // With the coefficients at hand the inner loop needs only a few multiplications per node instead
  // of a call to the anisotropy.
  QuadraticForm(anisotropy, A, B, C);
  const CInverseDistanceWeight weight(power, smoothing, ratio, false);
  const double s2 = weight.Smoothing2();
  progress.SetText("Gridding using inverse distance: filling the grid...");

  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  // Running sums of w and w z for each node; they are only added to below, so they must start at
  // zero.
  CDoubleArray2D W(nRow, nCol), WZ(nRow, nCol);
  const std::vector<CDatum>& list = data.Active();
  const int n = static_cast<int>(list.size());

  // Data go in blocks of about 2e8 weights; the rows of a block are shared
  // between threads, and every node adds its data in list order whatever the
  // split. Progress follows each block, datum by datum.
  const long long nodeCount = static_cast<long long>(nRow) * nCol;
  // A grid of 1000 x 500 nodes takes 400 data per block. The lower bound of 1 matters for grids
  // above 2e8 nodes, where the quotient is 0 and the loop over blocks would not advance.
  const int block = static_cast<int>(std::clamp(200000000LL / nodeCount, 1LL, 1LL << 30));
  for (int first = 0; first < n; first += block) {
    const int last = std::min(n, first + block);
    // Each range writes only its own rows of W and WZ, so the threads need no locking.
    ForRowRanges(nRow, [&](int rowBegin, int rowEnd) {
      // Local to the range: the offsets are refilled for every datum, and a shared buffer would be
      // overwritten by other threads.
      std::vector<double> dxRow(static_cast<size_t>(nCol));
      for (int k = first; k < last; ++k) {
        const CDatum& d = list[static_cast<size_t>(k)];
        for (int j = 0; j < nCol; ++j) dxRow[static_cast<size_t>(j)] = d.X() - nodes.X(j);
        const double z = d.Z();
        for (int i = rowBegin; i < rowEnd; ++i) {
          const double dyi = d.Y() - nodes.Y(i);
          // The parts of sigma that stay constant along a row are taken out of the loop over
          // columns. What remains is dx (A dx + B dy), so the whole is s2 + A dx^2 + B dx dy + C
          // dy^2.
          const double base = s2 + dyi * (C * dyi);
          const double bdy = B * dyi;
          double* w = W.At(i, 0);
          double* wz = WZ.At(i, 0);
          for (int j = 0; j < nCol; ++j) {
            const double dxj = dxRow[static_cast<size_t>(j)];
            const double wk = weight.OfSigma(base + dxj * (A * dxj + bdy));
            w[j] += wk;
            wz[j] += wk * z;
          }
        }
      }
    });
    // Reported after the threads have finished the block, so a cancel takes effect only between
    // blocks. The grid has not been written at that point and keeps its former nodes.
    for (int k = first; k < last; ++k)
      if (!progress.SetProgress(k, n)) return false;
  }

  const double blank = grid.GetBlankVal();
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      const double w = *W.At(i, j);
      // Same threshold as WeightedMean, so a node that no datum reaches is blanked rather than
      // divided by zero.
      grid.SetNode(i, j, w > GRD_TINY ? *WZ.At(i, j) / w : blank);
    }
  return true;
}

// G2: all data with faults; node by node.
bool GridAllDataFaults(CGrid& grid, CData& data, double power, double smoothing, double angle, double ratio,
                       const FaultPolylines& polylines) {
  CGrdProgress progress("Gridding using inverse distance...", 3, 300);
  CWeightingMetric metric;
  if (!metric.Initialize(angle, ratio, polylines)) return false;
  const CInverseDistanceWeight weight(power, smoothing, ratio, true);
  progress.SetText("Gridding using inverse distance: filling the grid...");
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double blank = grid.GetBlankVal();
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      double z;
      // z is set only when ok is true, so it must not be read otherwise.
      const bool ok = WeightedMean(data.Active(), RPoint(nodes.X(j), nodes.Y(i)), weight, metric, z);
      grid.SetNode(i, j, ok ? z : blank);
      // Nodes are stored as they are computed, so after a cancel the earlier ones already hold new
      // values, unlike in GridAllData.
      if (!progress.SetProgress(i * nCol + j, nRow * nCol)) return false;
    }
  return true;
}

// G3: sector search.
bool GridSearch(CGrid& grid, CData& data, const CSearch& search, double power, double smoothing, double angle,
                double ratio, const FaultPolylines& polylines, const CBreakLines& breaklines) {
  CGrdProgress progress("Gridding using inverse distance with a sector search...", 3, 300);
  progress.Restart();
  CSearchEngine engine(search, data);
  // The faults enter twice: here for the choice of neighbours, and below in the metric that weighs
  // them. Both must be built from the same polylines to agree.
  if (!engine.Initialize(polylines, breaklines)) return false;
  CWeightingMetric metric;
  if (!metric.Initialize(angle, ratio, polylines)) return false;
  progress.SetText("Gridding using inverse distance with a sector search: filling the grid...");
  const CInverseDistanceWeight weight(power, smoothing, ratio, false);
  // The search hands over the neighbours of each node, and a false return tells it that they give
  // no estimate.
  return GridBySearch(grid, engine, progress, [&](const std::vector<CDatum>& found, const RPoint& p, double& z) {
    return WeightedMean(found, p, weight, metric, z);
  });
}

// V1: all data.
bool ValidateAllData(CResults& results, const CCrossValidationRules& rules, CData& data, double power,
                     double smoothing, double angle, double ratio, const FaultPolylines& polylines) {
  CWeightingMetric metric;
  if (!metric.Initialize(angle, ratio, polylines)) return false;
  CGrdProgress progress("Cross-validation using inverse distance...", 3, 300);
  const CInverseDistanceWeight weight(power, smoothing, ratio, false);
  const std::vector<CDatum>& list = data.Active();
  const int n = static_cast<int>(list.size());
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    const RPoint p(r.X(), r.Y());
    double sw = 0, swz = 0;
    for (const CDatum& d : list) {
      // The point must not help to estimate itself; its own datum at distance 0 would take the
      // capped weight and hide the error.
      if (IsLeftOut(d, r, rules)) continue;
      const double w = weight.Of(metric.SquaredDistance(p, RPoint(d.X(), d.Y())));
      sw += w;
      swz += w * d.Z();
    }
    if (sw > GRD_TINY) {
      r.E(swz / sw);
      // The residual is estimate minus observation: an estimate of 12 for a measured 10 gives +2.
      // E must be set first because it is read back here.
      r.R(r.E() - r.Z());
      r.N(n);
    } else {
      // The same code as in ValidateSearch for weights that sum to nothing.
      r.Deactivate(-4);
    }
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

// V2: sector search.
bool ValidateSearch(CResults& results, const CCrossValidationRules& rules, CData& data, const CSearch& search,
                    double power, double smoothing, double angle, double ratio, const FaultPolylines& polylines,
                    const CBreakLines& breaklines) {
  CSearchEngine engine(search, data);
  if (!engine.Initialize(polylines, breaklines)) return false;
  CWeightingMetric metric;
  if (!metric.Initialize(angle, ratio, polylines)) return false;
  CGrdProgress progress("Cross-validation using inverse distance...", 3, 300);
  progress.Restart();
  const CInverseDistanceWeight weight(power, smoothing, ratio, false);
  const int minimum = search.minTotalData;
  return CrossValidateBySearch(results, rules, engine, progress, [&](std::vector<CDatum>& found, CResult& r) {
    const int m = static_cast<int>(found.size());
    double z;
    // The size test comes before the weighting, so a sparse neighbourhood is marked -3 even when
    // its weights would also fail; -4 is left for the weights alone.
    if (m <= minimum) {
      r.Deactivate(-3);
    } else if (WeightedMean(found, RPoint(r.X(), r.Y()), weight, metric, z)) {
      r.E(z);
      r.R(z - r.Z());
      r.N(m);
    } else {
      r.Deactivate(-4);
    }
  });
}

// Steps 2 to 9 of both entry points; returns the validated rules.
CSearch CheckArguments(CData& data, const CSearch& search, double power, double smoothing, double angle,
                       double ratio, const CFaults& faults, const CBreakLines& breaklines,
                       FaultPolylines& polylines) {
  CheckData(data, 3, __FILE__);
  // The entry points go on with this copy, so the checks and the computation see the same rules.
  const CSearch rules(search);
  GRD_FRAME_CHECK(rules.IsValid());
  GRD_FRAME_CHECK(power > DBL_EPSILON);
  GRD_FRAME_CHECK(power < GRD_TWO_POW_52);
  GRD_FRAME_CHECK(smoothing >= 0);
  // The limit grows with the data: ranges of 50 and 200 allow smoothing up to 200000.
  GRD_FRAME_CHECK(smoothing <= 1000 * std::max(data.XRange(), data.YRange()));
  CheckAngle(angle, __FILE__);
  CheckRatio(ratio, __FILE__);
  polylines = MakeFaultPolylines(faults);
  CheckBreakLines(breaklines, &rules, __FILE__);
  return rules;
}

}  // namespace

bool InverseDistance_Grid(CGrid& grid, CData& data, CSearch& search, double power, double smoothing,
                          double anisotropyAngle, double anisotropyRatio, CFaults& faults, CBreakLines& breaklines) {
  CheckGridGeometry(grid, 1, __FILE__);
  FaultPolylines polylines;
  const CSearch rules = CheckArguments(data, search, power, smoothing, anisotropyAngle, anisotropyRatio, faults,
                                       breaklines, polylines);
  CheckDispatch(rules, __FILE__);
  if (!CheckGridSpacing(grid)) return false;
  // The sector search is tested first because it handles faults itself; the polylines matter for
  // the choice only when all data are used.
  if (rules.sectorSearch == 1)
    return GridSearch(grid, data, rules, power, smoothing, anisotropyAngle, anisotropyRatio, polylines, breaklines);
  // Without faults the distance is a plain quadratic form, which is what the threaded worker
  // relies on. With faults each distance has to come from the domain.
  if (polylines.empty()) return GridAllData(grid, data, power, smoothing, anisotropyAngle, anisotropyRatio);
  return GridAllDataFaults(grid, data, power, smoothing, anisotropyAngle, anisotropyRatio, polylines);
}

bool InverseDistance_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CSearch& search,
                                     double power, double smoothing, double anisotropyAngle, double anisotropyRatio,
                                     CFaults& faults, CBreakLines& breaklines) {
  GRD_FRAME_CHECK(rules.IsValid());
  FaultPolylines polylines;
  const CSearch copy = CheckArguments(data, search, power, smoothing, anisotropyAngle, anisotropyRatio, faults,
                                      breaklines, polylines);
  // Placed after the argument checks, so that a refused argument leaves the results as they were.
  if (!SelectValidationPoints(results, data, rules)) return false;
  CheckDispatch(copy, __FILE__);
  if (copy.sectorSearch == 1)
    return ValidateSearch(results, rules, data, copy, power, smoothing, anisotropyAngle, anisotropyRatio, polylines,
                          breaklines);
  return ValidateAllData(results, rules, data, power, smoothing, anisotropyAngle, anisotropyRatio, polylines);
}

}  // namespace grd
