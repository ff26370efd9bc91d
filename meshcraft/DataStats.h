// Order statistics, moments and histogram of a list of numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace grd {

// Below this a determinant, pivot, weight sum or norm counts as zero:
// e^-354.54478285641 (about 2^-511.5), as the C library computes it.
inline constexpr double GRD_TINY = 0x1.6a09e667f6e52p-512;
// e^-353.446811774586.
inline constexpr double GRD_TINY2 = 0x1.0f5ade3c0095cp-510;

// The seventeen statistics with the histogram, as the data set caches them.
struct UnivariateValues {
  double Minimum = 0, LowerQuartile = 0, Median = 0, UpperQuartile = 0, Maximum = 0, Midrange = 0,
         Range = 0, InterQuartileRange = 0, MedianAbsDev = 0, Mean = 0, TrimMean = 0,
         StandardDeviation = 0, Variance = 0, CoefVariation = 0, CoefSkewness = 0, MeanSquare = 0,
         RootMeanSquare = 0;
  std::int32_t nCells = 0;
  std::vector<std::int32_t> Cells;
};

class CUnivariateStats {
 public:
  CUnivariateStats() = default;
  explicit CUnivariateStats(std::vector<double>& values) { Compute(values); }

  void Reset() { *this = CUnivariateStats(); }
  // Fills every field from the values (reordering them); always true.
  bool Compute(std::vector<double>& values);

  int n() const { return m_n; }
  double Minimum() const { return m_v.Minimum; }
  double LowerQuartile() const { return m_v.LowerQuartile; }
  double Median() const { return m_v.Median; }
  double UpperQuartile() const { return m_v.UpperQuartile; }
  double Maximum() const { return m_v.Maximum; }
  double Midrange() const { return m_v.Midrange; }
  double Range() const { return m_v.Range; }
  double InterQuartileRange() const { return m_v.InterQuartileRange; }
  double MedianAbsDev() const { return m_v.MedianAbsDev; }
  double Mean() const { return m_v.Mean; }
  double TrimMean() const { return m_v.TrimMean; }
  double StandardDeviation() const { return m_v.StandardDeviation; }
  double Variance() const { return m_v.Variance; }
  double CoefVariation() const { return m_v.CoefVariation; }
  double CoefSkewness() const { return m_v.CoefSkewness; }
  double MeanSquare() const { return m_v.MeanSquare; }
  double RootMeanSquare() const { return m_v.RootMeanSquare; }
  int nCells() const { return m_v.nCells; }
  const std::vector<std::int32_t>& Cells() const { return m_v.Cells; }
  const UnivariateValues& Values() const { return m_v; }

 private:
  std::int32_t m_n = 0;
  UnivariateValues m_v;
};

}  // namespace grd
