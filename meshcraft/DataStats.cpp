// Order statistics, moments and histogram of a list of numbers, and the
// statistics of the data set.
#include "meshcraft/DataStats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"

namespace grd {

// Turns lists of numbers and the points of a CData into cached statistics. Compute partitions the
// caller's vector with nth_element instead of sorting it, so the vector comes back in another
// order, and the result replaces m_v. The univariate and neighbour methods of CData fill scratch
// vectors, pass them through Compute and keep the results, while the count and multivariate
// methods make their own passes over the points. Each CData method ends by setting its bit in
// m_Valid. They are const yet write these members, and ComputeNeighborStats can also reorder
// m_Data.
bool CUnivariateStats::Compute(std::vector<double>& values) {
  CGrdProgress progress("Computing the statistics...", 0, 300);
  const int n = static_cast<int>(values.size());
  m_n = n;
  m_v = UnivariateValues();
  if (n == 0) return true;

  UnivariateValues& r = m_v;
  auto v = values.begin();
  const int iMedian = n / 2;
  const int iLower = n / 4;
  // The product is formed in 64 bits because 3 * n would overflow an int above about 715 million
  // values.
  const int iUpper = static_cast<int>(3LL * n / 4);

  // Quantiles are single elements, not averages: for n = 4 the median is the third smallest. This
  // split puts smaller values on the left and larger ones on the right, so each quartile needs
  // just its own half.
  std::nth_element(v, v + iMedian, values.end());
  r.Median = v[iMedian];
  std::nth_element(v, v + iLower, v + iMedian);
  r.LowerQuartile = v[iLower];
  std::nth_element(v + iMedian, v + iUpper, values.end());
  r.UpperQuartile = v[iUpper];
  // The values before iLower are no larger than the lower quartile, so the minimum is among them.
  // For n below 4 that part is empty and the lower quartile itself is the minimum.
  r.Minimum = iLower > 0 ? *std::min_element(v, v + iLower) : v[iLower];
  r.Maximum = *std::max_element(v + iUpper, values.end());
  r.Midrange = (r.Maximum + r.Minimum) * 0.5;
  r.Range = r.Maximum - r.Minimum;
  r.InterQuartileRange = r.UpperQuartile - r.LowerQuartile;

  {
    // Works on a copy, so the deviations do not overwrite the values still needed for the moments.
    std::vector<double> deviations(values.size());
    for (int i = 0; i < n; ++i) deviations[i] = std::fabs(v[i] - r.Median);
    std::nth_element(deviations.begin(), deviations.begin() + iMedian, deviations.end());
    r.MedianAbsDev = deviations[iMedian];
  }

  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += v[i];
  r.Mean = sum / n;

  double s2 = 0.0, s3 = 0.0, sq = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = v[i] - r.Mean;
    s2 += d * d;
    s3 += d * d * d;
    sq += v[i] * v[i];
  }
  r.Variance = s2 / n;
  if (r.Variance > 0) {
    r.StandardDeviation = std::sqrt(r.Variance);
  } else {
    r.Variance = 0.0;
    r.StandardDeviation = 0.0;
  }
  // -1 marks a coefficient that is not usable: a mean that is zero, negative or tiny, or a ratio
  // above 1000.
  r.CoefVariation = r.Mean > GRD_TINY ? r.StandardDeviation / r.Mean : -1.0;
  if (r.CoefVariation < 0.0 || r.CoefVariation > 1000.0) r.CoefVariation = -1.0;
  // Variance times standard deviation is the cubed deviation that scales the third moment; without
  // spread the skewness is set to 0.
  double vs = r.Variance * r.StandardDeviation;
  r.CoefSkewness = vs > GRD_TINY ? s3 / (n * vs) : 0.0;
  r.MeanSquare = sq / n;
  if (r.MeanSquare > 0) {
    r.RootMeanSquare = std::sqrt(r.MeanSquare);
  } else {
    r.MeanSquare = 0.0;
    r.RootMeanSquare = 0.0;
  }

  if (n <= 3) {
    r.TrimMean = r.Median;
  } else if (n <= 20) {
    // Drops one value at each end: 1, 2, 3, 10 gives (16 - 1 - 10) / 2 = 2.5.
    r.TrimMean = (sum - r.Minimum - r.Maximum) / (n - 2);
  } else {
    // Cuts a twentieth from each end, so for n = 100 five values go on both sides and 90 are
    // averaged. The first split moves the k largest to the back, the second the k smallest to the
    // front.
    const int k = n / 20;
    std::nth_element(v, v + (n - k), values.end());
    std::nth_element(v, v + k, v + (n - k));
    double trimmed = 0.0;
    for (int i = k; i < n - k; ++i) trimmed += v[i];
    r.TrimMean = trimmed / (n - 2 * k);
  }

  // One cell per 25 values, held between 20 and 60: 1000 values give 40 cells.
  r.nCells = std::clamp(n / 25, 20, 60);
  r.Cells.assign(static_cast<size_t>(r.nCells), 0);
  for (int i = 0; i < n; ++i) {
    int cell = 0;
    if (r.Range > GRD_TINY) {
      double c = (v[i] - r.Minimum) * r.nCells / r.Range;
      // The maximum lands exactly on nCells and is put in the last cell. With minimum 0, range 10
      // and 20 cells, 2.6 goes to cell 5 and 10 to cell 19. The bound is tested before the cast,
      // as converting an out-of-range double to int is undefined.
      cell = c >= static_cast<double>(r.nCells) ? r.nCells - 1 : (c > 0.0 ? static_cast<int>(c) : 0);
    }
    if (cell < 0) cell = 0;
    if (cell >= r.nCells) cell = r.nCells - 1;
    ++r.Cells[static_cast<size_t>(cell)];
  }
  return true;
}

}  // namespace grd

// The statistics of the data set.

namespace grd {

void CData::ComputeCountStats() const {
  m_nActive = m_nOriginal = m_nExcluded = m_nDeleted = m_nRetained = m_nArtificial = m_nSuperseded =
      m_nDupGroup = 0;
  for (const CDatum& d : m_Data) {
    // The sign of the ID tells original points from artificial ones; removed originals are added
    // in the second loop.
    if (d.ID() > 0) ++m_nOriginal;
    if (d.ID() < 0) ++m_nArtificial;
    if (d.IsDuplicate() && d.Status() >= 0) ++m_nRetained;
    if (d.IsActive()) ++m_nActive;
  }
  for (const CDatum& d : m_Removed) {
    if (d.ID() > 0) ++m_nOriginal;
    if (d.IsExcluded()) ++m_nExcluded;
    if (d.IsSuperseded()) ++m_nSuperseded;
    if (d.IsDeleted()) ++m_nDeleted;
    m_nDupGroup = std::max(m_nDupGroup, d.GetGroup());
  }
  m_Valid |= VALID_COUNTS;
}

void CData::ComputeUnivariateStats() const {
  if (m_Data.empty()) {
    m_X = m_Y = m_Z = UnivariateValues();
  } else {
    std::vector<double> values(m_Data.size());
    CUnivariateStats stats;
    // The buffer is refilled completely for each coordinate, because Compute has reordered it.
    for (size_t i = 0; i < m_Data.size(); ++i) values[i] = m_Data[i].X();
    stats.Compute(values);
    m_X = stats.Values();
    for (size_t i = 0; i < m_Data.size(); ++i) values[i] = m_Data[i].Y();
    stats.Compute(values);
    m_Y = stats.Values();
    for (size_t i = 0; i < m_Data.size(); ++i) values[i] = m_Data[i].Z();
    stats.Compute(values);
    m_Z = stats.Values();
  }
  m_Valid |= VALID_UNIVARIATE;
}

void CData::ComputeMultivariateStats() const {
  const double n = static_cast<double>(m_Data.size());
  // Coefficients and their correlations become 0, while -1 marks the deviations, sums and ratios
  // as undefined.
  auto failedFit = [this] {
    m_A = m_B = m_C = 0.0;
    m_AStdDev = m_BStdDev = m_CStdDev = m_SSR = m_SSE = m_SST = m_MSR = m_MSE = m_F = m_R2 = -1.0;
    m_ABCorrelation = m_ACCorrelation = m_BCCorrelation = 0.0;
  };
  if (m_Data.size() < 3) {
    failedFit();
    m_XYCovariance = m_XZCovariance = m_YZCovariance = 0.0;
    m_XYCorrelation = m_XZCorrelation = m_YZCorrelation = 0.0;
    m_Valid |= VALID_MULTIVARIATE;
    return;
  }
  double Sx = 0, Sy = 0, Sz = 0, Sxx = 0, Syy = 0, Szz = 0, Sxy = 0, Sxz = 0, Syz = 0;
  for (const CDatum& d : m_Data) {
    const double x = d.X(), y = d.Y(), z = d.Z();
    Sx += x;
    Sy += y;
    Sz += z;
    Sxx += x * x;
    Syy += y * y;
    Szz += z * z;
    Sxy += x * y;
    Sxz += x * z;
    Syz += y * z;
  }
  // Determinant of the 3 by 3 normal equations for Z = AX + BY + C. The next three results follow
  // by Cramer's rule, with the Z sums replacing one column at a time.
  const double det = Sxx * (n * Syy - Sy * Sy) - Sxy * (n * Sxy - Sy * Sx) + Sx * (Sxy * Sy - Sx * Syy);
  if (std::fabs(det) < GRD_TINY) {
    failedFit();
  } else {
    m_A = (Sxz * (n * Syy - Sy * Sy) - Sxy * (n * Syz - Sz * Sy) + Sx * (Syz * Sy - Sz * Syy)) / det;
    m_B = (Sxx * (n * Syz - Sz * Sy) - Sxz * (n * Sxy - Sy * Sx) + Sx * (Sz * Sxy - Syz * Sx)) / det;
    m_C = (Sxx * (Sz * Syy - Syz * Sy) - Sxy * (Sz * Sxy - Syz * Sx) + Sxz * (Sxy * Sy - Sx * Syy)) / det;
    m_SSE = Szz - (m_B * Syz + m_A * Sxz + m_C * Sz);
    m_SST = Szz - Sz * Sz / n;
    m_SSR = m_SST - m_SSE;
    m_MSR = m_SSR * 0.5;
    // Three points leave no degrees of freedom, so the mean square is -1. The variances below then
    // turn negative, and the deviations and correlations end as 0.
    m_MSE = n > 3 ? m_SSE / (n - 3) : -1.0;
    m_F = m_SSE > DBL_MIN ? (n - 3) * (m_SSR / m_SSE) * 0.5 : -1.0;
    m_R2 = m_SST > DBL_MIN ? 1.0 - m_SSE / m_SST : -1.0;
    const double varA = m_MSE * (n * Syy - Sy * Sy) / det;
    const double varB = m_MSE * (n * Sxx - Sx * Sx) / det;
    const double varC = m_MSE * (Sxx * Syy - Sxy * Sxy) / det;
    m_AStdDev = varA > DBL_MIN ? std::sqrt(varA) : 0.0;
    m_BStdDev = varB > DBL_MIN ? std::sqrt(varB) : 0.0;
    m_CStdDev = varC > DBL_MIN ? std::sqrt(varC) : 0.0;
    const double covAB = -m_MSE * (n * Sxy - Sx * Sy) / det;
    const double covAC = m_MSE * (Sxy * Sy - Sx * Syy) / det;
    const double covBC = -m_MSE * (Sxx * Sy - Sx * Sxy) / det;
    auto correlation = [](double cov, double s1, double s2) { return s1 * s2 > DBL_MIN ? cov / (s1 * s2) : 0.0; };
    m_ABCorrelation = correlation(covAB, m_AStdDev, m_BStdDev);
    m_ACCorrelation = correlation(covAC, m_AStdDev, m_CStdDev);
    m_BCCorrelation = correlation(covBC, m_BStdDev, m_CStdDev);
  }
  // A second pass around the means loses less precision than subtracting large raw sums. It also
  // runs when the plane fit failed.
  const double mx = Sx / n, my = Sy / n, mz = Sz / n;
  double cxy = 0, cxz = 0, cyz = 0;
  for (const CDatum& d : m_Data) {
    cxy += (d.X() - mx) * (d.Y() - my);
    cxz += (d.Z() - mz) * (d.X() - mx);
    cyz += (d.Z() - mz) * (d.Y() - my);
  }
  m_XYCovariance = cxy / n;
  m_XZCovariance = cxz / n;
  m_YZCovariance = cyz / n;
  const double sx = XStandardDeviation(), sy = YStandardDeviation(), sz = ZStandardDeviation();
  m_XYCorrelation = sx * sy > DBL_MIN ? m_XYCovariance / (sx * sy) : 0.0;
  m_XZCorrelation = sx * sz > DBL_MIN ? m_XZCovariance / (sx * sz) : 0.0;
  m_YZCorrelation = sy * sz > DBL_MIN ? m_YZCovariance / (sy * sz) : 0.0;
  m_Valid |= VALID_MULTIVARIATE;
}

void CData::ComputeNeighborStats() const {
  const size_t n = m_Data.size();
  if (n < 2) {
    m_S = m_D = UnivariateValues();
    m_Lambda = m_ClarkEvans = m_Skellam = 0.0;
    m_Valid |= VALID_NEIGHBOR;
    return;
  }
  CGrdProgress progress("Computing nearest neighbor statistics...", 2, 300);
  // The scan below stops early on the X distance, so it depends on operator< ordering the points
  // by X first.
  if (!std::is_sorted(m_Data.begin(), m_Data.end())) std::stable_sort(m_Data.begin(), m_Data.end());

  std::vector<double> separation(n), difference(n);
  const double infinity = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < n; ++i) {
    progress.SetProgress(static_cast<int>(i), static_cast<int>(n));
    const CDatum& p = m_Data[i];
    double best = infinity;
    double dz = 0.0;
    auto consider = [&](const CDatum& q) {
      const double dx = p.X() - q.X();
      // No point further along in this direction can be nearer once the X gap alone exceeds the
      // best distance: with best = 4 (squared), a gap of 3 gives 9 and ends the scan.
      if (best < dx * dx) return false;
      const double dy = p.Y() - q.Y();
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        dz = p.Z() - q.Z();
      }
      return true;
    };
    for (size_t j = i + 1; j < n && consider(m_Data[j]); ++j) {
    }
    // Continues to the left with the best distance found on the right. The test precedes the
    // decrement's use, so i = 0 ends at once.
    for (size_t j = i; j-- > 0 && consider(m_Data[j]);) {
    }
    separation[i] = std::sqrt(best);
    difference[i] = std::fabs(dz);
  }
  CUnivariateStats stats;
  stats.Compute(separation);
  m_S = stats.Values();
  stats.Compute(difference);
  m_D = stats.Values();

  const double area = XRange() * YRange();
  if (area > DBL_MIN) {
    m_Lambda = static_cast<double>(n) / area;
    // Observed mean distance over the 1 / (2 * sqrt(Lambda)) expected for random points: 100
    // points on area 400 with mean distance 1 give 2 * 0.5 * 1 = 1.
    m_ClarkEvans = 2.0 * std::sqrt(m_Lambda) * m_S.Mean;
    m_Skellam = static_cast<double>(n) * 2.0 * 3.141592653589793 * m_Lambda * m_S.MeanSquare;
  } else {
    m_Lambda = m_ClarkEvans = m_Skellam = -1.0;
  }
  m_Valid |= VALID_NEIGHBOR;
}

}  // namespace grd
