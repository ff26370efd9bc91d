// Periodogram and correlogram of a grid, against the direct sums over all
// nodes and against a plain radix-2 transform written here; and the library's
// discrete Fourier transform against the direct DFT.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridFFT.h"
#include "meshcraft/GridFrame.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::kBlank;
using gridops_test::SampleGrid;
using grdtest::ScopedRecorder;

namespace {

// Used in the reference sums and in the expected axis limits, so one value of pi underlies every
// figure computed here in double.
constexpr double kPi = 3.141592653589793;
typedef std::complex<double> cplx;

// Gives the row or column of the zero frequency (or zero lag) and also how many steps lie to its
// left. For n = 5 it is 2 and the steps run -2..2. For n = 4 it is 1 and they run -1..2, where the
// last one has no mirror partner and is blanked by Layout.
int HalfOf(int n) { return (n - 1) / 2; }

// Averages over the non-blank nodes only, as judged by the grid's own blank value. At least one
// such node is needed, or the division is 0 / 0.
double Mean(const CGrid& g) {
  double s = 0;
  int n = 0;
  for (int r = 0; r < g.GetNRow(); ++r)
    for (int c = 0; c < g.GetNCol(); ++c)
      if (g.GetNode(r, c) < g.GetBlankVal()) {
        s += g.GetNode(r, c);
        ++n;
      }
  return s / n;
}

// A blank node becomes 0, the value of a node that sits exactly on the mean. It therefore adds
// nothing to a sum of products, which gives the same result as skipping it.
double Centred(const CGrid& g, int r, int c, double mean) {
  const double z = g.GetNode(r, c);
  return z < g.GetBlankVal() ? z - mean : 0.0;
}

// The right half by a caller's rule, then the mirror and the blanking of an
// even dimension's last row and column, as the operations lay them out.
std::vector<double> Layout(int nRow, int nCol, const std::function<double(int, int)>& right) {
  const int hr = HalfOf(nRow), hc = HalfOf(nCol);
  // Filled with -1 because the left half of an even grid's last row is reached neither by the rule
  // nor by the mirror; the blanking below overwrites it.
  std::vector<double> out(static_cast<size_t>(nRow) * nCol, -1.0);
  auto at = [&](int r, int c) -> double& { return out[static_cast<size_t>(r) * nCol + c]; };
  // The rule is asked for column steps of zero and above, in every row. Callers may rely on c - hc
  // never being negative, while the row step can have either sign.
  for (int i = 0; i < nRow; ++i)
    for (int c = hc; c < nCol; ++c) at(i, c) = right(i, c);
  // Mirrors through the centre point, so the rows turn round together with the columns. On a 3 x 3
  // grid hr = hc = 1, and node (2, 0) takes the value of (0, 2). Only steps up to hr and hc take
  // part, which leaves out the last row and column of an even size.
  for (int j = 0; j <= 2 * hr; ++j)
    for (int s = 0; s < hc; ++s) at(2 * hr - j, hc - 1 - s) = at(j, hc + 1 + s);
  // Has to come after the mirror and the rule, since the rule also wrote values into this row and
  // into the last column.
  if (nRow % 2 == 0)
    for (int c = 0; c < nCol; ++c) at(nRow - 1, c) = kBlank;
  if (nCol % 2 == 0)
    for (int r = 0; r < nRow; ++r) at(r, nCol - 1) = kBlank;
  return out;
}

// The power by the direct sums over every non-blank node.
std::vector<double> DirectPeriodogram(const CGrid& g) {
  const int nRow = g.GetNRow(), nCol = g.GetNCol(), hr = HalfOf(nRow), hc = HalfOf(nCol);
  // N counts every node, blank ones included, while the mean is taken over the filled ones alone.
  const double mean = Mean(g), N = static_cast<double>(nRow) * nCol;
  return Layout(nRow, nCol, [&](int i, int c) {
    // Output row i stands for row frequency v and column c for column frequency u, both counted
    // from the centre node.
    const int v = i - hr, u = c - hc;
    // Summed in long double to keep the rounding of many terms well under the tolerance of the
    // comparison.
    long double cs = 0, cc = 0;
    for (int l = 0; l < nRow; ++l)
      for (int m = 0; m < nCol; ++m) {
        if (g.GetNode(l, m) >= kBlank) continue;
        // The products are formed in long double before dividing by the node counts, so no integer
        // division takes place. Phases count node indices and not the x and y positions of the
        // grid.
        const long double phi = 2 * kPi * (static_cast<long double>(u) * m / nCol + static_cast<long double>(v) * l / nRow);
        cs += (g.GetNode(l, m) - mean) * std::sin(phi);
        cc += (g.GetNode(l, m) - mean) * std::cos(phi);
      }
    // Squared modulus of the sine and cosine sums, scaled by 4 pi^2 N. The sign convention of the
    // exponent drops out in the squaring.
    return static_cast<double>((cs * cs + cc * cc) / (4 * kPi * kPi * N));
  });
}

// The lag sums over every pair of non-blank nodes, divided by the lag-zero
// sum; lags without a pair blank.
std::vector<double> DirectCorrelogram(const CGrid& g) {
  const int nRow = g.GetNRow(), nCol = g.GetNCol(), hr = HalfOf(nRow), hc = HalfOf(nCol);
  const double mean = Mean(g);
  // Sums the products of nodes that lie a rows and b columns apart and reports through pairs how
  // many there were. The row lag may be negative and is tested at both ends; b comes from Layout's
  // right half and is never negative, so only the upper end needs a test.
  auto sum = [&](int a, int b, int& pairs) {
    long double s = 0;
    pairs = 0;
    for (int m = 0; m < nRow; ++m) {
      if (m + a < 0 || m + a >= nRow) continue;
      for (int n = 0; n + b < nCol; ++n) {
        // Both nodes of a pair must be filled; one blank partner drops the pair from the sum and
        // from the count.
        if (g.GetNode(m, n) >= kBlank || g.GetNode(m + a, n + b) >= kBlank) continue;
        s += static_cast<long double>(g.GetNode(m + a, n + b) - mean) * (g.GetNode(m, n) - mean);
        ++pairs;
      }
    }
    return static_cast<double>(s);
  };
  int pairs;
  // Taken before Layout runs, because every lag is divided by it. It is the sum of squared
  // deviations and must not be 0, so the surface may not be constant.
  const double c0 = sum(0, 0, pairs);
  return Layout(nRow, nCol, [&](int k, int c) {
    const double s = sum(k - hr, c - hc, pairs);
    // The pair count only decides between a blank and a value; the sum is not averaged over its
    // pairs, so lags with little overlap tend towards small values.
    return pairs == 0 ? kBlank : s / c0;
  });
}

// Output nodes against a reference: blanks in the same places, values to
// 1e-9 of the largest.
void ExpectMatches(const CGrid& out, const std::vector<double>& ref, const char* what) {
  // The tolerance is scaled by the largest filled reference value. Nodes that should be almost 0
  // are thus judged against the size of the whole surface and not against themselves.
  double largest = 0;
  for (double v : ref)
    if (v < kBlank) largest = std::max(largest, std::fabs(v));
  for (int r = 0; r < out.GetNRow(); ++r)
    for (int c = 0; c < out.GetNCol(); ++c) {
      const double e = ref[static_cast<size_t>(r) * out.GetNCol() + c], v = out.GetNode(r, c);
      // Blanks must be equal exactly, since a tolerance has no meaning for a marker value.
      if (e >= kBlank)
        EXPECT_EQ(v, kBlank) << what << " at " << r << "," << c;
      else
        EXPECT_NEAR(v, e, 1e-9 * largest) << what << " at " << r << "," << c;
    }
}

// The output grid has the size of the input, as the layout needs one node for each frequency. The
// result is returned even when the operation reports failure, so the caller's own checks still
// run.
CGrid Periodogram(CGrid& g) {
  CGrid out(g.GetNRow(), g.GetNCol());
  CGridCalculus calc(g, out);
  EXPECT_TRUE(calc.ComputeGridPeriodogram());
  return out;
}

// Same pattern as the periodogram helper: the lags fill a grid of the input's size, and a failure
// is recorded without ending the test.
CGrid Correlogram(CGrid& g) {
  CGrid out(g.GetNRow(), g.GetNCol());
  CGridCalculus calc(g, out);
  EXPECT_TRUE(calc.ComputeGridCorrelogram());
  return out;
}

// Rows and columns enter differently and the mean is not 0 in general, so exchanged axes or a mean
// left in would change the results.
double Bumpy(double x, double y) { return std::sin(1.3 * x) * std::cos(0.7 * y) + 0.1 * x * y - 0.05 * y * y; }

// A radix-2 transform (forward, exp(-i ...)) of a power-of-two length.
void Radix2(std::vector<cplx>& a) {
  const size_t n = a.size();
  // Ends the recursion. The length has to be a power of two, because each level halves it and an
  // odd length would lose its last element.
  if (n == 1) return;
  std::vector<cplx> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) {
    even[i] = a[2 * i];
    odd[i] = a[2 * i + 1];
  }
  Radix2(even);
  Radix2(odd);
  for (size_t k = 0; k < n / 2; ++k) {
    // The exponent is evaluated from left to right in double, so k / n is not an integer division.
    const cplx t = std::polar(1.0, -2 * kPi * k / n) * odd[k];
    a[k] = even[k] + t;
    // Half a length further on, the factor has turned by pi and changed its sign, so the same
    // product serves both outputs.
    a[k + n / 2] = even[k] - t;
  }
}

// The 2-D transform of a rows x cols array (both powers of two).
void Radix2D(std::vector<cplx>& a, int rows, int cols, bool inverse) {
  // The backward transform is the conjugate of the forward transform of the conjugate. It is not
  // scaled, so whoever goes forward and back must divide by rows x cols.
  auto run = [inverse](std::vector<cplx>& v) {
    if (inverse)
      for (cplx& x : v) x = std::conj(x);
    Radix2(v);
    if (inverse)
      for (cplx& x : v) x = std::conj(x);
  };
  std::vector<cplx> line(static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) line[c] = a[static_cast<size_t>(r) * cols + c];
    run(line);
    for (int c = 0; c < cols; ++c) a[static_cast<size_t>(r) * cols + c] = line[c];
  }
  // The one buffer serves rows first and then columns. The column pass works on the output of the
  // row pass, which is allowed since the 2-D transform separates.
  line.resize(static_cast<size_t>(rows));
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) line[r] = a[static_cast<size_t>(r) * cols + c];
    run(line);
    for (int r = 0; r < rows; ++r) a[static_cast<size_t>(r) * cols + c] = line[r];
  }
}

}  // namespace

TEST(GridSpectral, CosinePeaksAtItsFrequency) {
  const int nRow = 21, nCol = 40, u0 = 5;
  // The x limits give a node spacing of 1, so the cosine completes exactly 5 cycles over the 40
  // columns and its power falls on a single frequency pair.
  CGrid g = SampleGrid(nRow, nCol, 0, nCol - 1, 0, nRow - 1,
                       [&](double x, double) { return 3 + std::cos(2 * kPi * u0 * x / nCol); });
  CGrid out = Periodogram(g);
  const int hr = 10, hc = 19;
  double best = -1;
  int bestRow = -1, bestCol = -1;
  // The search stops before the last column: 40 is even, so that column is blank, and the huge
  // blank value would win.
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol - 1; ++c)
      if (out.GetNode(r, c) > best) {
        best = out.GetNode(r, c);
        bestRow = r;
        bestCol = c;
      }
  EXPECT_EQ(bestRow, hr);
  // The two mirrored nodes carry the same power, so the search may end on either.
  EXPECT_TRUE(bestCol == hc + u0 || bestCol == hc - u0) << bestCol;
  EXPECT_DOUBLE_EQ(out.GetNode(hr, hc + u0), out.GetNode(hr, hc - u0));
  // All of the power is there: (N / 2)^2 / (4 pi^2 N).
  const double N = nRow * nCol;
  // With N = 840 the cosine sum is 420, and 420^2 / (4 pi^2 x 840) is about 5.32.
  EXPECT_NEAR(out.GetNode(hr, hc + u0), (N / 2) * (N / 2) / (4 * kPi * kPi * N), 1e-9);
  // The constant 3 is removed with the mean, which leaves only rounding at the zero frequency.
  EXPECT_NEAR(out.GetNode(hr, hc), 0, 1e-20);
  // The Z maximum has to pass over the blanked last column.
  EXPECT_EQ(out.GetZMax(), out.GetNode(hr, hc + u0));
}

TEST(GridSpectral, MatchTheDirectSums) {
  // The sizes mix odd and even, square and elongated, and include the primes 7, 11 and 41 as well
  // as powers of two.
  struct Case {
    int nRow, nCol;
  } cases[] = {{3, 3}, {4, 4}, {7, 9}, {8, 6}, {5, 12}, {11, 3}, {6, 41}};
  for (const Case& k : cases) {
    CGrid g = SampleGrid(k.nRow, k.nCol, -2, 5, 1, 3, Bumpy);
    // The two smallest grids stay complete; the others lose an inner node, one in the last row and
    // one in the last column.
    if (k.nRow > 4) {
      g.BlankNode(1, 2);
      g.BlankNode(k.nRow - 1, 0);
      g.BlankNode(k.nRow / 2, k.nCol - 1);
    }
    ExpectMatches(Periodogram(g), DirectPeriodogram(g), "periodogram");
    CGrid out = Correlogram(g);
    ExpectMatches(out, DirectCorrelogram(g), "correlogram");
    // The zero lag is a sum divided by itself and is expected to be exactly 1, which is stricter
    // than the tolerance used above.
    EXPECT_EQ(out.GetNode(HalfOf(k.nRow), HalfOf(k.nCol)), 1.0);
  }
  // Many blanks, so that the pairs of each lag are counted.
  CGrid holes = SampleGrid(9, 8, -2, 5, 1, 3, Bumpy);
  // Blanks a block of 25 nodes out of 72, and the corner below makes 26.
  for (int r = 2; r < 7; ++r)
    for (int c = 1; c < 6; ++c) holes.BlankNode(r, c);
  holes.BlankNode(0, 7);
  ExpectMatches(Correlogram(holes), DirectCorrelogram(holes), "correlogram with holes");
}

// Both against a transform written here: the periodogram is the squared
// modulus of the 2-D transform, the correlogram the transform back of that
// on a surface padded to twice its size.
TEST(GridSpectral, AgreeWithARadix2Transform) {
  // Powers of two, as Radix2 needs; hr and hc are HalfOf of the two sizes.
  const int nRow = 16, nCol = 32, hr = 7, hc = 15;
  CGrid g = SampleGrid(nRow, nCol, 0, 10, 0, 4, Bumpy);
  g.BlankNode(3, 3);
  g.BlankNode(9, 20);
  const double mean = Mean(g), N = nRow * nCol;

  std::vector<cplx> a(static_cast<size_t>(nRow) * nCol);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) a[static_cast<size_t>(r) * nCol + c] = Centred(g, r, c, mean);
  Radix2D(a, nRow, nCol, false);
  const std::vector<double> power = Layout(nRow, nCol, [&](int i, int c) {
    // The transform keeps negative row frequencies at the end of the array. Output row 0 is
    // frequency -7 and is read from row (0 - 7 + 16) % 16 = 9. Columns need no wrap, as u starts
    // at 0.
    const int v = (i - hr + nRow) % nRow, u = c - hc;
    return std::norm(a[static_cast<size_t>(v) * nCol + u]) / (4 * kPi * kPi * N);
  });
  ExpectMatches(Periodogram(g), power, "periodogram");

  // The padding keeps lags from wrapping round. Without it, a product of the last rows with the
  // first ones would be added to a short lag.
  const int P = 2 * nRow, Q = 2 * nCol;
  std::vector<cplx> z(static_cast<size_t>(P) * Q, 0.0), mask(static_cast<size_t>(P) * Q, 0.0);
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) {
      z[static_cast<size_t>(r) * Q + c] = Centred(g, r, c, mean);
      // The mask is 1 on filled nodes, so its correlation at a lag is the number of pairs there.
      mask[static_cast<size_t>(r) * Q + c] = g.GetNode(r, c) < kBlank ? 1.0 : 0.0;
    }
  for (auto* v : {&z, &mask}) {
    Radix2D(*v, P, Q, false);
    // The squared modulus between the two transforms turns them into a correlation of the array
    // with itself.
    for (cplx& x : *v) x = std::norm(x);
    Radix2D(*v, P, Q, true);
  }
  auto lag = [&](const std::vector<cplx>& v, int a, int b) {
    // Negative row lags sit at the end, so lag -7 is read from row 25. The division by P x Q
    // supplies the scale that the backward transform leaves out.
    return v[static_cast<size_t>((a + P) % P) * Q + b].real() / (P * Q);
  };
  const double c0 = lag(z, 0, 0);
  const std::vector<double> corr = Layout(nRow, nCol, [&](int k, int c) {
    // The pair count comes out of a transform and is whole only up to rounding; 0.5 separates no
    // pair from one.
    return lag(mask, k - hr, c - hc) < 0.5 ? kBlank : lag(z, k - hr, c - hc) / c0;
  });
  ExpectMatches(Correlogram(g), corr, "correlogram");
}

TEST(GridSpectral, LayoutOfSmallGrids) {
  CGrid g3 = SampleGrid(3, 3, 0, 2, 0, 2, Bumpy);
  CGrid p3 = Periodogram(g3);
  // Column 0 is column 2 with the rows reversed, which is the mirror through the centre and not a
  // plain left-right flip.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(p3.GetNode(2 - j, 0), p3.GetNode(j, 2));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_LT(p3.GetNode(r, c), kBlank);
  CGrid g4 = SampleGrid(4, 4, 0, 3, 0, 3, Bumpy);
  for (CGrid out : {Periodogram(g4), Correlogram(g4)}) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out.GetNode(3, i), kBlank);
      EXPECT_EQ(out.GetNode(i, 3), kBlank);
    }
    // Node (2, 2) is the last one inside the mirrored 3 x 3 part, so the blanking must stop short
    // of it.
    EXPECT_LT(out.GetNode(2, 2), kBlank);
  }
}

TEST(GridSpectral, OutputLimits) {
  CGrid g = SampleGrid(4, 5, 0, 100, -10, 20, Bumpy);
  CGrid p = Periodogram(g);
  // The step between frequencies is 2 pi over the extent of the grid, here 100 in x and 30 in y.
  EXPECT_DOUBLE_EQ(p.GetXMin(), -2 * 2 * kPi / 100);
  EXPECT_DOUBLE_EQ(p.GetXMax(), 2 * 2 * kPi / 100);
  EXPECT_DOUBLE_EQ(p.GetYMin(), -1 * 2 * kPi / 30);
  // Four rows have steps -1..2. The limits cover the blanked last row too, so the upper one is 2
  // steps and not 1.
  EXPECT_DOUBLE_EQ(p.GetYMax(), 2 * 2 * kPi / 30);
  CGrid c = Correlogram(g);
  // The correlogram keeps the node spacing of the input: 100 / 4 = 25 in x and 30 / 3 = 10 in y.
  EXPECT_DOUBLE_EQ(c.GetXMin(), -2 * 25.0);
  EXPECT_DOUBLE_EQ(c.GetXMax(), 2 * 25.0);
  EXPECT_DOUBLE_EQ(c.GetYMin(), -10.0);
  EXPECT_DOUBLE_EQ(c.GetYMax(), 20.0);
  EXPECT_EQ(c.GetZMax(), 1.0);
}

TEST(GridSpectral, ConstantAndEmptySurfaces) {
  CGrid flat = gridops_test::FilledGrid(5, 6, 2.5);
  CGrid p = Periodogram(flat);
  // Every deviation from the mean is exactly 0, so the power is too. Column 5 is left out because
  // it is blank.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(p.GetNode(r, c), 0.0);
  CGrid out = gridops_test::FilledGrid(5, 6, -3);
  CGridCalculus calc(flat, out);
  EXPECT_FALSE(calc.ComputeGridCorrelogram());  // the lag-zero sum is 0

  CGrid blank = gridops_test::FilledGrid(5, 6, kBlank);
  CGrid untouched = gridops_test::FilledGrid(5, 6, -3);
  // An odd limit and odd node values make it visible if a failed call writes anything to its
  // output.
  untouched.SetXMin(-9);
  CGridCalculus none(blank, untouched);
  EXPECT_FALSE(none.ComputeGridPeriodogram());
  EXPECT_FALSE(none.ComputeGridCorrelogram());
  EXPECT_EQ(untouched.GetNode(2, 3), -3);
  EXPECT_EQ(untouched.GetXMin(), -9);
}

TEST(GridSpectral, LagsWithoutPairsAreBlank) {
  CGrid g = SampleGrid(5, 7, 0, 6, 0, 4, Bumpy);
  // Five filled nodes in one column still form pairs at each row lag from -2 to 2, but none at
  // another column lag.
  for (int r = 0; r < 5; ++r)
    for (int c = 1; c < 7; ++c) g.BlankNode(r, c);  // only column 0 is left
  CGrid out = Correlogram(g);
  const int hr = 2, hc = 3;
  EXPECT_EQ(out.GetNode(hr, hc), 1.0);
  for (int r = 0; r < 5; ++r) {
    EXPECT_LT(out.GetNode(r, hc), kBlank);  // column lag 0
    for (int c = 0; c < 7; ++c)
      if (c != hc) { EXPECT_EQ(out.GetNode(r, c), kBlank) << r << "," << c; }
  }
}

TEST(GridSpectral, ProgressAndCancel) {
  CGrid g = SampleGrid(9, 12, 0, 1, 0, 1, Bumpy);
  for (bool periodogram : {true, false}) {
    {
      // The inner block ends this recorder's life before the cancelling one below is set up.
      ScopedRecorder rec;
      CGrid out = gridops_test::FilledGrid(9, 12, 0.0);
      CGridCalculus calc(g, out);
      EXPECT_TRUE(periodogram ? calc.ComputeGridPeriodogram() : calc.ComputeGridCorrelogram());
      ASSERT_FALSE(rec->events.empty());
      EXPECT_EQ(rec->events[0].text, periodogram ? "Periodogram" : "Correlogram");
      EXPECT_EQ(rec->events[0].flags, 3);
      EXPECT_EQ(rec->events[0].n, 300);
      EXPECT_GT(rec->Count(GRD_CB_PROGRESS_FRACTION), 3);
      EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
    }
    ScopedRecorder rec;
    // The run must stop at the third fraction, and the end of the progress must still be reported
    // exactly once.
    rec->cancelAfterFractions = 2;
    CGrid out = gridops_test::FilledGrid(9, 12, 0.0);
    CGridCalculus calc(g, out);
    EXPECT_FALSE(periodogram ? calc.ComputeGridPeriodogram() : calc.ComputeGridCorrelogram());
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_FRACTION), 3);
    EXPECT_EQ(rec->Count(GRD_CB_PROGRESS_END), 1);
  }
}

// A larger surface: the power adds up to the surface's variance sum
// (Parseval), and sampled lags match their direct sums.
TEST(GridSpectral, LargeSurfaces) {
  // Both sizes are odd, so no row or column is blanked and the plain sum over all nodes below is
  // complete.
  CGrid g = SampleGrid(301, 299, 0, 50, 0, 40, Bumpy);
  g.BlankNode(100, 100);
  const double mean = Mean(g);
  long double squares = 0;
  for (int r = 0; r < 301; ++r)
    for (int c = 0; c < 299; ++c) squares += Centred(g, r, c, mean) * Centred(g, r, c, mean);
  CGrid p = Periodogram(g);
  long double total = 0;
  for (int r = 0; r < 301; ++r)
    for (int c = 0; c < 299; ++c) total += p.GetNode(r, c);  // odd sizes: every frequency once
  // The squared moduli add up to N times the sum of squares; the division by 4 pi^2 N in each node
  // leaves squares / (4 pi^2).
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(squares / (4 * kPi * kPi)), 1e-9 * static_cast<double>(total));

  CGrid c = Correlogram(g);
  const int hr = 150, hc = 149;
  // Row lags include both ends of the output. Column lags start at 0, since the left half is a
  // mirror image.
  for (int a : {-150, -37, 0, 5, 150})
    for (int b : {0, 1, 64, 149}) {
      long double s = 0;
      // The bounds keep m and m + a inside the grid: for a = -37, m runs from 37 to 300.
      for (int m = std::max(0, -a); m < std::min(301, 301 - a); ++m)
        for (int n = 0; n + b < 299; ++n) s += Centred(g, m + a, n + b, mean) * Centred(g, m, n, mean);
      EXPECT_NEAR(c.GetNode(a + hr, b + hc), static_cast<double>(s / squares), 1e-11) << a << "," << b;
    }
}

// The transforms of rows and columns are shared among the gridding threads:
// every output node and both limits are the same on any number of them, with
// pairs counted (many blanks) and without.
TEST(GridSpectral, SameOnAnyNumberOfThreads) {
  CGrid few = SampleGrid(203, 157, 0, 50, 0, 40, Bumpy);
  few.BlankNode(17, 30);
  CGrid many = SampleGrid(120, 96, 0, 30, 0, 20, Bumpy);
  // Blanks one node in three, shifted by one column from row to row, so each row loses 32 of its
  // 96 nodes.
  for (int r = 0; r < 120; ++r)
    for (int c = (r * 7) % 3; c < 96; c += 3) many.BlankNode(r, c);
  for (CGrid* g : {&few, &many})
    for (bool periodogram : {true, false}) {
      std::vector<double> first;
      double firstLo = 0, firstHi = 0;
      // The run on one thread has to come first, as it supplies the values the others are compared
      // with.
      for (int threads : {1, 2, 3, 7}) {
        SetGriddingThreads(threads);
        CGrid out = gridops_test::FilledGrid(g->GetNRow(), g->GetNCol(), 0.0);
        CGridCalculus calc(*g, out);
        ASSERT_TRUE(periodogram ? calc.ComputeGridPeriodogram() : calc.ComputeGridCorrelogram());
        const std::vector<double> nodes(out.GetData(), out.GetData() + static_cast<size_t>(out.GetNRow()) * out.GetNCol());
        if (threads == 1) {
          first = nodes;
          firstLo = out.GetZMin();
          firstHi = out.GetZMax();
          continue;
        }
        EXPECT_EQ(out.GetZMin(), firstLo) << periodogram << " " << threads;
        EXPECT_EQ(out.GetZMax(), firstHi) << periodogram << " " << threads;
        // Compared for exact equality, so how the lines are split among threads may not change
        // even the rounding.
        for (size_t i = 0; i < nodes.size(); ++i)
          ASSERT_EQ(nodes[i], first[i]) << periodogram << " " << threads << " node " << i;
      }
    }
  // The thread number is set outside any grid, so the last value of 7 would otherwise stay in
  // force for later tests.
  SetGriddingThreads(0);
}

TEST(GridFFT, MatchesTheDirectTransform) {
  std::vector<int> lengths;
  for (int n = 1; n <= 64; ++n) lengths.push_back(n);
  // Adds larger primes (97, 101, 509), pure powers (128, 243) and products of several primes (210,
  // 330).
  for (int n : {82, 97, 101, 128, 210, 243, 330, 509}) lengths.push_back(n);
  for (int n : lengths) {
    std::vector<cplx> x(static_cast<size_t>(n));
    // A complex input without symmetry, so a mistaken sign or order of the output shows.
    for (int j = 0; j < n; ++j) x[j] = cplx(std::sin(0.37 * j + 1) + 0.1 * j, std::cos(1.9 * j * j + 0.2));
    // Transform works in place, so the input is kept for the direct sum and for the way back.
    std::vector<cplx> y = x;
    detail::CFourierTransform fft(n);
    fft.Transform(y.data(), false);
    double norm = 0, err = 0;
    for (int k = 0; k < n; ++k) {
      std::complex<long double> s = 0;
      for (int j = 0; j < n; ++j) {
        // The product j x k is reduced modulo n first, which leaves the phase unchanged and keeps
        // the angle below one turn, where sine and cosine lose no digits.
        const long double phi = -2.0L * 3.14159265358979323846L * ((static_cast<long long>(j) * k) % n) / n;
        s += std::complex<long double>(x[j].real(), x[j].imag()) * std::complex<long double>(std::cos(phi), std::sin(phi));
      }
      norm = std::max(norm, static_cast<double>(std::abs(s)));
      err = std::max(err, std::abs(cplx(static_cast<double>(s.real()), static_cast<double>(s.imag())) - y[k]));
    }
    EXPECT_LT(err, 1e-13 * std::max(norm, 1.0)) << "length " << n;
    // Going back is not scaled either: the result is n times the input, hence the division below.
    fft.Transform(y.data(), true);
    double size = 0;
    for (const cplx& v : x) size = std::max(size, std::abs(v));
    for (int j = 0; j < n; ++j) EXPECT_LT(std::abs(y[j] / static_cast<double>(n) - x[j]), 1e-14 * size) << n;
  }
}

TEST(GridFFT, GoodSizes) {
  // The result is the argument itself or a larger length with small prime factors: 12 = 2^2 x 3,
  // 6048 = 2^5 x 3^3 x 7, 98 = 2 x 7^2.
  EXPECT_EQ(detail::CFourierTransform::GoodSize(1), 1);
  EXPECT_EQ(detail::CFourierTransform::GoodSize(11), 12);
  EXPECT_EQ(detail::CFourierTransform::GoodSize(5999), 6000);
  EXPECT_EQ(detail::CFourierTransform::GoodSize(6001), 6048);
  EXPECT_EQ(detail::CFourierTransform::GoodSize(97), 98);
}
