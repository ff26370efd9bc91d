/*
 * Fits a polynomial surface in x and y to the active data by least squares and evaluates it at
 * grid nodes or validation points. Both entry points check their arguments first, then build one
 * CTrendSurface, call Fit and read values from it. CMonomials fixes the order of the terms, which
 * the normal equations, the solved coefficients and the evaluation all share. Sums are kept in
 * double-double, but the linear system itself is solved in double. Cancelling at a progress step
 * returns false.
 */
#include "meshcraft/PolynomialRegression.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "meshcraft/DenseMatrix.h"
#include "meshcraft/DoubleDouble.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/Solvers.h"

namespace grd {
namespace {

// A counted block of double-double numbers, all zero at construction.
class CDoubleDoubleVector {
 public:
  explicit CDoubleDoubleVector(int n) {
    // Rejects negative counts before the cast to size_t could turn them into huge ones, and caps
    // the size below 2^28 elements.
    if (n < 0 || n >= (1 << 28)) throw std::bad_alloc();
    m_Data.assign(static_cast<size_t>(n), CDoubleDouble());
  }
  void Fill(const CDoubleDouble& v) { m_Data.assign(m_Data.size(), v); }
  int Size() const { return static_cast<int>(m_Data.size()); }
  CDoubleDouble& operator[](int i) { return m_Data[static_cast<size_t>(i)]; }
  const CDoubleDouble& operator[](int i) const { return m_Data[static_cast<size_t>(i)]; }

 private:
  std::vector<CDoubleDouble> m_Data;
};

// Row-major rows x cols double-double numbers.
class CDoubleDoubleMatrix {
 public:
  // The product is computed in int. The orders are checked to be below 16, so there are at most
  // 256 terms and 65536 elements.
  CDoubleDoubleMatrix(int rows, int cols) : m_Cols(cols), m_Data(rows * cols) {}
  CDoubleDouble& operator()(int i, int j) { return m_Data[i * m_Cols + j]; }
  const CDoubleDouble& operator()(int i, int j) const { return m_Data[i * m_Cols + j]; }

 private:
  int m_Cols;
  CDoubleDoubleVector m_Data;
};

// The monomials in term order, by running products.
class CMonomials {
 public:
  CMonomials(int maxX, int maxY, int maxTotal)
      : m_MaxX(maxX), m_MaxY(maxY), m_MaxTotal(maxTotal), m_Values(PolynomialRegressionTerms(maxX, maxY, maxTotal)) {}
  int Size() const { return m_Values.Size(); }
  // Overwrites the values with the terms at (x, y), powers of y running fastest. With orders 1, 1
  // and total 2, the point (2,3) gives 1, 3, 2, 6. The loop bounds must match
  // PolynomialRegressionTerms, which sized the array.
  void At(double x, double y) {
    int d = 0;
    CDoubleDouble xp(1.0);
    for (int i = 0; i <= m_MaxX; ++i) {
      CDoubleDouble yp(1.0);
      for (int j = 0; j <= m_MaxY && i + j <= m_MaxTotal; ++j) {
        m_Values[d++] = xp * yp;
        yp = yp * y;
      }
      xp = xp * x;
    }
  }
  const CDoubleDouble& operator[](int k) const { return m_Values[k]; }

 private:
  int m_MaxX, m_MaxY, m_MaxTotal;
  CDoubleDoubleVector m_Values;
};

// The fitted surface.
class CTrendSurface {
 public:
  CTrendSurface(int maxX, int maxY, int maxTotal) : m_S(maxX, maxY, maxTotal), m_C(m_S.Size()) {}

  // The normal equations, then their Cholesky solve; false when cancelled
  // or singular (reported).
  bool Fit(const CData& data, CGrdProgress& progress, const char* solvingText) {
    const int t = m_S.Size();
    CDoubleDoubleMatrix N(t, t);
    CDoubleDoubleVector r(t);
    const std::vector<CDatum>& list = data.Active();
    const int n = static_cast<int>(list.size());
    for (int k = 0; k < n; ++k) {
      const CDatum& d = list[static_cast<size_t>(k)];
      m_S.At(d.X(), d.Y());
      for (int a = 0; a < t; ++a) {
        // The matrix is symmetric, so only the lower triangle is summed and later copied.
        for (int b = 0; b <= a; ++b) N(a, b) += m_S[a] * m_S[b];
        r[a] += m_S[a] * d.Z();
      }
      if (!progress.SetProgress(k, n)) return false;
    }
    progress.SetText(solvingText);
    CMatrix M(t, t);
    for (int a = 0; a < t; ++a) {
      // High powers make the sums lose digits quickly, so rounding to double waits until all data
      // are in.
      for (int b = 0; b <= a; ++b) M(a, b) = N(a, b).hi + N(a, b).lo;
      // m_C first holds the right-hand side; the solve then replaces it with the coefficients.
      m_C(a) = r[a].hi + r[a].lo;
    }
    if (!FactorCholesky(M)) return GRD_REPORT(25031);
    SolveCholesky(M, m_C);
    return true;
  }

  // Needs a successful Fit. It reuses m_S as working storage, so it is not const and one surface
  // cannot serve two threads at once.
  double Value(double x, double y) {
    m_S.At(x, y);
    CDoubleDouble sum;
    // Large terms of opposite sign can cancel, hence the double-double sum.
    for (int k = 0; k < m_S.Size(); ++k) sum += m_C(k) * m_S[k];
    return sum.hi + sum.lo;
  }
  const CVector& Coefficients() const { return m_C; }

 private:
  // m_S must stay declared before m_C, because the constructor sizes m_C from it.
  CMonomials m_S;
  CVector m_C;
};

// Steps 2 to 5 of both entry points; false after a reported refusal.
bool CheckArguments(const CData& data, int maxX, int maxY, int maxTotal) {
  CheckData(data, 3, __FILE__);
  GRD_FRAME_CHECK(maxX >= 0 && maxX < 16);
  GRD_FRAME_CHECK(maxY >= 0 && maxY < 16);
  GRD_FRAME_CHECK(maxTotal >= 0 && maxTotal < 32);
  // With fewer data than terms the normal matrix cannot have full rank, and the solve would have
  // no unique answer.
  if (data.nActive() < PolynomialRegressionTerms(maxX, maxY, maxTotal))
    return GRD_REPORT(0, "There is insufficient data for the requested polynomial regression.");
  const double ax = std::fmax(std::fabs(data.XMinimum()), std::fabs(data.XMaximum()));
  const double ay = std::fmax(std::fabs(data.YMinimum()), std::fabs(data.YMaximum()));
  int px, py;
  // Estimates the largest monomial by giving the coordinate of larger magnitude its full order and
  // the other what the total leaves. For magnitudes 1e6 and 10, orders 15 and 15 and total 20,
  // that is x^15 y^5.
  if (ay < ax) {
    px = maxX;
    py = std::min(maxTotal - maxX, maxY);
  } else {
    py = maxY;
    px = std::min(maxTotal - maxY, maxX);
  }
  // Logarithms test the size without forming the power, which could overflow. These are natural
  // logarithms: the example above gives about 207.2 + 11.5 = 218.7 and passes.
  if (px * std::log(ax) + py * std::log(ay) > 308)
    return GRD_REPORT(0, "The requested maximum polynomial orders are too large for the data set.");
  return true;
}

}  // namespace

// Counts the terms x^i y^j within all three limits. For 2, 2 and total 2 the rows give 3 + 2 + 1 =
// 6.
int PolynomialRegressionTerms(int maxX, int maxY, int maxTotal) {
  int t = 0;
  for (int i = 0; i <= maxX; ++i)
    for (int j = 0; j <= maxY && i + j <= maxTotal; ++j) ++t;
  return t;
}

bool PolynomialRegression_Grid(CGrid& grid, CData& data, int maxX, int maxY, int maxTotal,
                               std::vector<double>& coefficients) {
  CheckGridGeometry(grid, 1, __FILE__);
  if (!CheckArguments(data, maxX, maxY, maxTotal)) return false;
  if (!CheckGridSpacing(grid)) return false;
  CGrdProgress progress("Gridding using polynomial regression: creating the regression equations...", 3, 300);
  progress.Restart();
  CTrendSurface surface(maxX, maxY, maxTotal);
  if (!surface.Fit(data, progress, "Gridding using polynomial regression: solving the regression equations..."))
    return false;
  progress.SetText("Gridding using polynomial regression:  filling the grid...");
  progress.Restart();
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  for (int i = 0; i < nRow; ++i) {
    for (int j = 0; j < nCol; ++j) grid.SetNode(i, j, surface.Value(nodes.X(j), nodes.Y(i)));
    // Cancelling here leaves the rows done so far in the grid and the caller's coefficients
    // untouched.
    if (!progress.SetProgress(i, nRow)) return false;
  }
  const CVector& c = surface.Coefficients();
  // Copied in the order of CMonomials::At: the constant first, then the powers of y, then the
  // terms with x.
  coefficients.assign(c.data, c.data + c.nRows);
  return true;
}

bool PolynomialRegression_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, int maxX,
                                          int maxY, int maxTotal) {
  GRD_FRAME_CHECK(rules.IsValid());
  if (!CheckArguments(data, maxX, maxY, maxTotal)) return false;
  if (!SelectValidationPoints(results, data, rules)) return false;
  CGrdProgress progress("Cross-validation using polynomial regression: creating the regression equations...", 3,
                        300);
  progress.Restart();
  CTrendSurface surface(maxX, maxY, maxTotal);
  // One fit over the active data serves all validation points; the surface is not refitted with a
  // point left out.
  if (!surface.Fit(data, progress,
                   "Cross-validation using polynomial regression: solving the regression equations..."))
    return false;
  progress.SetText("Cross-validation using polynomial regression:  interpolating...");
  progress.Restart();
  std::vector<CResult>& all = results.Results();
  const int count = static_cast<int>(all.size());
  const int n = data.nActive();
  for (int k = 0; k < count; ++k) {
    CResult& r = all[static_cast<size_t>(k)];
    const double e = surface.Value(r.X(), r.Y());
    r.E(e);
    // Positive where the fitted surface lies above r.Z().
    r.R(e - r.Z());
    // The same count goes to each result, because the whole active set shaped the surface.
    r.N(n);
    if (!progress.SetProgress(k, count)) return false;
  }
  return true;
}

}  // namespace grd
