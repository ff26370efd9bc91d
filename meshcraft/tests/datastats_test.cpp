// Univariate statistics, the data set's statistics families, nearest
// neighbours and the planar regression.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "meshcraft/Data.h"
#include "meshcraft/DataStats.h"
#include "test_support.h"
#include "win/crt.h"

using namespace grd;

// Both constants are compared with exact equality, so the library must hold the very double that
// std::exp returns for these exponents; a literal rounded to fewer digits would fail.
TEST(UnivariateStats, TinyThresholdIsTheLibraryConstant) {
  EXPECT_EQ(GRD_TINY, std::exp(-354.54478285641));
  EXPECT_EQ(GRD_TINY2, std::exp(-353.446811774586));
}

// Order statistics are elements of the sorted sample and are not interpolated. For 1 2 3 4 the
// expected values sit at indices n/4 = 1, n/2 = 2 and 3n/4 = 3, giving 2, 3 and 4. The deviations
// from the median 3 are 0 1 1 2 when sorted, and index 2 gives 1. The variance divides by n: 5 / 4
// = 1.25.
TEST(UnivariateStats, Table) {
  struct Case {
    std::vector<double> values;
    double median, lower, upper, mad, trim, variance;
  };
  std::vector<double> to21;
  for (int i = 1; i <= 21; ++i) to21.push_back(22 - i);  // descending, so selection matters
  // The last row uses n = 21: indices 5, 10 and 15 give 6, 11 and 16, and the variance of 1..n is
  // (n * n - 1) / 12 = 440 / 12.
  const Case cases[] = {
      {{4, 1, 3, 2}, 3, 2, 4, 1, 2.5, 1.25},
      {{7}, 7, 7, 7, 0, 7, 0},
      {{1, 2, 3}, 2, 1, 3, 1, 2, 2.0 / 3.0},
      {to21, 11, 6, 16, 5, 11, 440.0 / 12.0},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    CUnivariateStats s(v);
    EXPECT_EQ(s.n(), static_cast<int>(c.values.size()));
    EXPECT_EQ(s.Median(), c.median);
    EXPECT_EQ(s.LowerQuartile(), c.lower);
    EXPECT_EQ(s.UpperQuartile(), c.upper);
    EXPECT_EQ(s.MedianAbsDev(), c.mad);
    EXPECT_DOUBLE_EQ(s.TrimMean(), c.trim);
    EXPECT_DOUBLE_EQ(s.Variance(), c.variance);
  }
}

// The input is out of order, so minimum and maximum cannot simply be its ends. The mean square is
// (1 + 4 + 9 + 16) / 4 = 7.5, and the symmetric sample has a skewness of exactly zero.
TEST(UnivariateStats, OneToFour) {
  std::vector<double> v = {3, 1, 4, 2};
  CUnivariateStats s(v);
  EXPECT_EQ(s.Minimum(), 1);
  EXPECT_EQ(s.Maximum(), 4);
  EXPECT_EQ(s.Midrange(), 2.5);
  EXPECT_EQ(s.Range(), 3);
  EXPECT_EQ(s.InterQuartileRange(), 2);
  EXPECT_EQ(s.Mean(), 2.5);
  EXPECT_EQ(s.StandardDeviation(), std::sqrt(1.25));
  EXPECT_EQ(s.MeanSquare(), 7.5);
  EXPECT_EQ(s.RootMeanSquare(), std::sqrt(7.5));
  EXPECT_DOUBLE_EQ(s.CoefVariation(), std::sqrt(1.25) / 2.5);
  EXPECT_EQ(s.CoefSkewness(), 0.0);
  EXPECT_EQ(s.nCells(), 20);
  ASSERT_EQ(s.Cells().size(), 20u);
  EXPECT_EQ(s.Cells()[0], 1);
  EXPECT_EQ(s.Cells()[6], 1);   // (2-1)*20/3 = 6.67
  EXPECT_EQ(s.Cells()[13], 1);  // 13.3
  EXPECT_EQ(s.Cells()[19], 1);  // the maximum falls into the last cell
}

// One value has a zero range, yet it must still be counted, and it lands in cell 0. The
// coefficient of variation is 0 / 5 = 0 here, but a mean of zero gives the sentinel -1 because the
// quotient has no value.
TEST(UnivariateStats, OneValue) {
  std::vector<double> v = {5};
  CUnivariateStats s(v);
  EXPECT_EQ(s.Range(), 0);
  EXPECT_EQ(s.StandardDeviation(), 0);
  EXPECT_EQ(s.CoefVariation(), 0);
  EXPECT_EQ(s.TrimMean(), 5);
  EXPECT_EQ(s.Cells()[0], 1);
  std::vector<double> zero = {0};
  EXPECT_EQ(CUnivariateStats(zero).CoefVariation(), -1);
}

// A negative mean also gives -1 for the coefficient of variation. An empty sample has no cells and
// answers 0 for the mean, so callers have to look at n() to tell it from a real zero.
TEST(UnivariateStats, SentinelsAndSkew) {
  std::vector<double> negative = {-1, -2, -3};
  EXPECT_EQ(CUnivariateStats(negative).CoefVariation(), -1);
  std::vector<double> skewed = {0, 0, 0, 10};
  CUnivariateStats s(skewed);
  // Dividing by n, the mean is 2.5, the second moment 18.75 and the third 93.75, which gives a
  // skewness of about 1.15.
  EXPECT_GT(s.CoefSkewness(), 1.0);
  std::vector<double> empty;
  CUnivariateStats e(empty);
  EXPECT_EQ(e.n(), 0);
  EXPECT_EQ(e.nCells(), 0);
  EXPECT_TRUE(e.Cells().empty());
  EXPECT_EQ(e.Mean(), 0);
}

// The expected counts fit n / 25 held between 20 and 60: 499 gives 19 and is raised to 20, 525
// gives 21, 1000 gives 40, and 10000 would give 400 but stops at 60.
TEST(UnivariateStats, CellCounts) {
  struct Case {
    int n, cells;
  };
  const Case cases[] = {{1, 20}, {499, 20}, {525, 21}, {1000, 40}, {1500, 60}, {10000, 60}};
  for (const Case& c : cases) {
    std::vector<double> v(static_cast<size_t>(c.n));
    // None of the sizes shares a factor with the prime 7919, so this visits each of 0 .. n-1 once
    // in scrambled order. The largest product, 9999 * 7919, still fits an int.
    for (int i = 0; i < c.n; ++i) v[static_cast<size_t>(i)] = (i * 7919) % c.n;
    CUnivariateStats s(v);
    EXPECT_EQ(s.nCells(), c.cells) << c.n;
    // The cells must add up to n, so no value, the maximum included, falls outside the histogram.
    int total = 0;
    for (int k : s.Cells()) total += k;
    EXPECT_EQ(total, c.n);
  }
}

// Five outliers on each side are exactly 5 percent of 100. The plain mean would be 45, and leaving
// even one outlier on each side would give 4500 / 92, so only the full trim yields 50.
TEST(UnivariateStats, TrimMeanDropsFivePercentEachSide) {
  std::vector<double> v;
  for (int i = 0; i < 100; ++i) v.push_back(i < 5 ? -1000 : i >= 95 ? 1000 : 50);
  CUnivariateStats s(v);
  EXPECT_EQ(s.TrimMean(), 50.0);
}

TEST(UnivariateStats, ProgressScopeWithoutCancel) {
  // The recorder has to exist before the statistics object, because the progress scope opens and
  // closes inside the constructor.
  grdtest::ScopedRecorder rec;
  std::vector<double> v = {1, 2};
  CUnivariateStats s(v);
  ASSERT_EQ(rec->Count(GRD_CB_PROGRESS_START), 1);
  EXPECT_EQ(rec->events[0].text, "Computing the statistics...");
  EXPECT_EQ(rec->events[0].flags, 0);
  EXPECT_EQ(rec->events[0].n, 300);
  EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
}

TEST(DataStats, CountsByStatus) {
  CData d;
  d.AddDatum(0, 0, 1, 1);
  d.AddDatum(0, 0, 2, 2);
  d.AddDatum(5, 5, 3, 3);
  d.AddDatum(9, 9, 4, 0);  // invalid: neither active nor original
  EXPECT_EQ(d.nActive(), 3);
  EXPECT_EQ(d.nOriginal(), 3);
  // The two points at (0, 0) form one duplicate group. Both are deleted and one artificial point
  // takes their place, so the active points are that one and the retained (5, 5), while the
  // original count stays 3.
  ASSERT_TRUE(d.FilterDuplicates(14, 0.1, 0.1, false));
  EXPECT_EQ(d.nActive(), 2);
  EXPECT_EQ(d.nOriginal(), 3);
  EXPECT_EQ(d.nDeleted(), 2);
  EXPECT_EQ(d.nRetained(), 1);
  EXPECT_EQ(d.nArtificial(), 1);
  EXPECT_EQ(d.nDupGroup(), 1);
  EXPECT_EQ(d.nExcluded(), 0);
  EXPECT_EQ(d.nSuperseded(), 0);
}

// A query computes the family on demand and sets its valid bit. Adding a datum clears the bit, so
// the next query sees the new point; a stale cache would still answer 4 for the X maximum.
TEST(DataStats, UnivariateAndCaching) {
  CData d;
  for (int i = 1; i <= 4; ++i) d.AddDatum(i, 10 * i, 100 * i, i);
  EXPECT_EQ(d.XMedian(), 3);
  EXPECT_EQ(d.YMedian(), 30);
  EXPECT_EQ(d.ZVariance(), 12500);
  EXPECT_EQ(d.XnCells(), 20);
  EXPECT_TRUE(d.Valid() & CData::VALID_UNIVARIATE);
  d.AddDatum(5, 50, 500, 5);
  EXPECT_FALSE(d.Valid() & CData::VALID_UNIVARIATE);
  EXPECT_EQ(d.XMaximum(), 5);
  CData empty;
  EXPECT_EQ(empty.XMean(), 0);
  EXPECT_EQ(empty.ZnCells(), 0);
}

// The data lie exactly on z = 2x + 3y + 5, so the fit has to return the coefficients up to
// rounding. The fixed seed makes each run use the same points.
TEST(DataStats, PlanarRegressionOfAnExactPlane) {
  CData d;
  CrtRandom rng(7);
  for (int i = 1; i <= 200; ++i) {
    double x = rng.Next() / 100.0, y = rng.Next() / 100.0;
    d.AddDatum(x, y, 2 * x + 3 * y + 5, i);
  }
  EXPECT_NEAR(d.A(), 2.0, 1e-10);
  EXPECT_NEAR(d.B(), 3.0, 1e-10);
  EXPECT_NEAR(d.C(), 5.0, 1e-8);
  EXPECT_NEAR(d.R2(), 1.0, 1e-12);
  // The regression has two slopes, hence two degrees of freedom, and the total sum of squares
  // splits into the regression and error parts.
  EXPECT_NEAR(d.MSR(), d.SSR() / 2, 1e-6);
  EXPECT_NEAR(d.SST(), d.SSR() + d.SSE(), 1e-6 * d.SST());
  EXPECT_NEAR(d.XZCorrelation(), d.XZCovariance() / (d.XStandardDeviation() * d.ZStandardDeviation()), 1e-15);
}

TEST(DataStats, RegressionSentinels) {
  // Two points do not fix a plane. Slopes and covariances then read 0, while error measures read
  // -1, a value that a real sum of squares cannot take.
  CData two;
  two.AddDatum(0, 0, 1, 1);
  two.AddDatum(1, 1, 2, 2);
  EXPECT_EQ(two.A(), 0);
  EXPECT_EQ(two.AStdDev(), -1);
  EXPECT_EQ(two.R2(), -1);
  EXPECT_EQ(two.XYCovariance(), 0);

  CData line;  // collinear: singular plane, covariances still computed
  for (int i = 0; i < 3; ++i) line.AddDatum(i, 2 * i, i, i + 1);
  EXPECT_EQ(line.A(), 0);
  EXPECT_EQ(line.B(), 0);
  EXPECT_EQ(line.SSE(), -1);
  EXPECT_EQ(line.ABCorrelation(), 0);
  // The deviation products add up to (-1)(-2) + 0 + (1)(2) = 4, and the divisor is n = 3.
  EXPECT_DOUBLE_EQ(line.XYCovariance(), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(line.XYCorrelation(), 1.0);

  CData three;  // exactly determined
  three.AddDatum(0, 0, 1, 1);
  three.AddDatum(1, 0, 3, 2);
  three.AddDatum(0, 1, 4, 3);
  // Three points leave n - 3 = 0 degrees of freedom for the error, so its mean square is the
  // sentinel although the plane itself is found.
  EXPECT_EQ(three.MSE(), -1);
  EXPECT_NEAR(three.R2(), 1.0, 1e-12);
  EXPECT_NEAR(three.A(), 2.0, 1e-12);
  EXPECT_NEAR(three.B(), 3.0, 1e-12);
}

namespace {

// Brute-force nearest neighbour over every pair.
void BruteForce(const std::vector<CDatum>& pts, std::vector<double>& s, std::vector<double>& dz) {
  const size_t n = pts.size();
  s.assign(n, 0);
  dz.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // With a single point this stays infinite, so the input needs at least two.
    double best = std::numeric_limits<double>::infinity();
    double z = 0;
    for (size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      double dx = pts[i].X() - pts[j].X(), dy = pts[i].Y() - pts[j].Y();
      double d2 = dx * dx + dy * dy;
      // The strict comparison keeps the first of several equally near points. The z difference
      // therefore depends on the order of the list, which is why the caller must pass the points
      // in the library's order.
      if (d2 < best) {
        best = d2;
        z = pts[i].Z() - pts[j].Z();
      }
    }
    s[i] = std::sqrt(best);
    dz[i] = std::fabs(z);
  }
}

}  // namespace

TEST(DataStats, NearestNeighboursEqualBruteForceOn5000RandomPoints) {
  CData d;
  CrtRandom rng(12345);
  for (int i = 1; i <= 5000; ++i) {
    double x = rng.Next() + rng.Next() / 32768.0;
    double y = rng.Next() + rng.Next() / 32768.0;
    d.AddDatum(x, y, rng.Next(), i);
  }
  // This call has to come before d.Active() is read, because it triggers the neighbour computation
  // that sorts the list.
  const double sMean = d.SMean();
  // The computation sorted the active list; the brute force walks it in the
  // same order, so the arrays are equal element for element.
  ASSERT_TRUE(std::is_sorted(d.Active().begin(), d.Active().end()));
  std::vector<double> s, dz;
  BruteForce(d.Active(), s, dz);
  CUnivariateStats bs(s), bd(dz);
  EXPECT_EQ(sMean, bs.Mean());
  EXPECT_EQ(d.SMinimum(), bs.Minimum());
  EXPECT_EQ(d.SMedian(), bs.Median());
  EXPECT_EQ(d.SMaximum(), bs.Maximum());
  EXPECT_EQ(d.SVariance(), bs.Variance());
  EXPECT_EQ(d.STrimMean(), bs.TrimMean());
  EXPECT_EQ(d.SMeanSquare(), bs.MeanSquare());
  EXPECT_EQ(d.SCells(), bs.Cells());
  EXPECT_EQ(d.DMean(), bd.Mean());
  EXPECT_EQ(d.DMedian(), bd.Median());
  EXPECT_EQ(d.DMaximum(), bd.Maximum());
  EXPECT_EQ(d.DCells(), bd.Cells());
  // Lambda is the point density, the count over the area of the bounding rectangle. These
  // expressions are compared bit for bit, so regrouping their factors can change the rounding and
  // fail the test.
  const double lambda = 5000.0 / (d.XRange() * d.YRange());
  EXPECT_EQ(d.Lambda(), lambda);
  EXPECT_EQ(d.ClarkEvans(), 2 * std::sqrt(lambda) * bs.Mean());
  EXPECT_EQ(d.Skellam(), 5000.0 * 2 * 3.141592653589793 * lambda * bs.MeanSquare());
  // Complete spatial randomness: Clark and Evans near 1 for uniform points.
  EXPECT_NEAR(d.ClarkEvans(), 1.0, 0.05);
}

TEST(DataStats, NeighboursOfFewOrDegeneratePoints) {
  CData one;
  one.AddDatum(1, 1, 1, 1);
  EXPECT_EQ(one.SMean(), 0);
  EXPECT_EQ(one.Lambda(), 0);
  EXPECT_EQ(one.SnCells(), 0);

  // The rectangle has zero area, so the density and both indices built on it are -1, while the
  // distances remain valid. Inner points have two neighbours at distance 2; whichever is taken,
  // the smallest and largest z differences stay 1 and 5.
  CData row;  // on a line parallel to X: no area
  for (int i = 0; i < 4; ++i) row.AddDatum(i * 2.0, 3, i * i, i + 1);
  EXPECT_EQ(row.Lambda(), -1);
  EXPECT_EQ(row.ClarkEvans(), -1);
  EXPECT_EQ(row.Skellam(), -1);
  EXPECT_EQ(row.SMean(), 2.0);
  EXPECT_EQ(row.DMinimum(), 1.0);   // |0-1|
  EXPECT_EQ(row.DMaximum(), 5.0);   // |9-4|
}
