// Independent references of the interpolation tests: dense solves by
// Gaussian elimination with partial pivoting in long double, and
// least-squares fits by the normal equations in long double.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace grdtest {

typedef std::vector<std::vector<long double>> DenseMatrix;

// Solves M x = b; false when a pivot vanishes.
inline bool DenseSolve(DenseMatrix M, std::vector<long double> b, std::vector<long double>& x) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t best = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(M[i][k]) > std::fabs(M[best][k])) best = i;
    if (M[best][k] == 0) return false;
    std::swap(M[k], M[best]);
    std::swap(b[k], b[best]);
    for (size_t i = k + 1; i < n; ++i) {
      const long double f = M[i][k] / M[k][k];
      for (size_t j = k; j < n; ++j) M[i][j] -= f * M[k][j];
      b[i] -= f * b[k];
    }
  }
  x.assign(n, 0);
  for (size_t k = n; k-- > 0;) {
    long double s = b[k];
    for (size_t j = k + 1; j < n; ++j) s -= M[k][j] * x[j];
    x[k] = s / M[k][k];
  }
  return true;
}

// The coefficients minimising sum (rows[i] . c - rhs[i])^2.
inline bool LeastSquares(const DenseMatrix& rows, const std::vector<long double>& rhs, std::vector<long double>& c) {
  const size_t t = rows.empty() ? 0 : rows[0].size();
  DenseMatrix N(t, std::vector<long double>(t, 0));
  std::vector<long double> r(t, 0);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t a = 0; a < t; ++a) {
      r[a] += rows[i][a] * rhs[i];
      for (size_t b = 0; b < t; ++b) N[a][b] += rows[i][a] * rows[i][b];
    }
  return DenseSolve(N, r, c);
}

}  // namespace grdtest
