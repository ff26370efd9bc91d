/*
 * The main task is the bordered system A w + P^T c = z with P w = 0, solved by projected conjugate
 * gradients, by eigen-decomposition with pseudo-inverses, or by LU with refinement. The first and
 * last share ProjectConstraints, which needs the Cholesky factor of P P^T, and apply the same
 * residual tolerance. The factorisations overwrite their matrix and must succeed before the
 * matching solve routine is called. Matrices are dense and stored by rows, so columns are read
 * through the strided kernels that carry most of the inner loops.
 */
#include "meshcraft/Solvers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "meshcraft/DataStats.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"

namespace grd {

// --- kernels -------------------------------------------------------------------

double DotKernel(int n, const double* p, const double* q) {
  // The terms go into one sum in index order, so the unrolling gives the same rounding as a plain
  // loop. With n = 7 the first loop takes 0 to 3 and the second 4 to 6; n = 0 gives 0.
  double s = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    s += p[k] * q[k];
    s += p[k + 1] * q[k + 1];
    s += p[k + 2] * q[k + 2];
    s += p[k + 3] * q[k + 3];
  }
  for (; k < n; ++k) s += p[k] * q[k];
  return s;
}

// Strides count elements, not bytes: a stride of nCols walks down a column of a row-major matrix.
double DotKernelStrided(int n, const double* p, int sp, const double* q, int sq) {
  double s = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    s += p[k * sp] * q[k * sq];
    s += p[(k + 1) * sp] * q[(k + 1) * sq];
    s += p[(k + 2) * sp] * q[(k + 2) * sq];
    s += p[(k + 3) * sp] * q[(k + 3) * sq];
  }
  for (; k < n; ++k) s += p[k * sp] * q[k * sq];
  return s;
}

double DotKernelStridedRight(int n, const double* p, const double* q, int sq) {
  return DotKernelStrided(n, p, 1, q, sq);
}

double DotKernelStridedLeft(int n, const double* p, int sp, const double* q) {
  return DotKernelStrided(n, p, sp, q, 1);
}

double SumSquaresKernel(int n, const double* p) { return DotKernel(n, p, p); }

double SumSquaresKernelStrided(int n, const double* p, int sp) { return DotKernelStrided(n, p, sp, p, sp); }

// --- bordered system -------------------------------------------------------------

void ProjectConstraints(const CMatrix& P, const CMatrix& L, CVector& v, CVector& c) {
  // L must be the Cholesky factor of P P^T. This computes c = (P P^T)^-1 P v and takes P^T c away
  // from v, which leaves P v = 0 up to rounding. The multipliers stay in c for the caller.
  Multiply(P, v, c);
  SolveCholesky(L, c);
  for (int i = 0; i < v.nRows; ++i) v(i) -= DotKernelStridedLeft(P.nRows, P.data + i, P.nCols, c.data);
}

// Searches only among vectors with P w = 0, so A has to be positive definite just there. On entry
// w is the starting guess. The result is false when P P^T cannot be factored, when the progress
// object stops the run, or when the tolerance is not met.
bool SolveProjectedCG(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c,
                      CGrdProgress* progress) {
  const int n = P.nCols, m = P.nRows;
  const double zeta = SumSquaresKernel(z.nRows, z.data);
  // These are squared norms, so 1e-18 means a residual of 1e-9 relative to z. The second term
  // keeps the tolerance above zero when z is zero.
  const double eps = std::fmax(1e-18 * zeta, 2.220446049250313e-16);
  const double lnZeta = std::log(zeta), lnTarget = std::log(1e-18);

  CMatrix G;
  MultiplyTranspose(P, P, G);
  // Fails when the rows of P are linearly dependent or nearly so.
  if (!FactorCholesky(G)) return false;
  ProjectConstraints(P, G, w, c);

  CVector s, q, r, t;
  Multiply(A, w, t);
  Subtract(z, t, s);
  // At the solution z - A w equals P^T c, so projecting the full residual yields the wanted
  // multipliers in c as well as the part still to be reduced.
  ProjectConstraints(P, G, s, c);
  double e = SumSquaresKernel(s.nRows, s.data);
  if (e < eps) return true;

  double best = 0;
  if (progress != nullptr) {
    progress->SetText("Solving the system of equations: initializing...");
    progress->Restart();
  }
  CVector scratch;
  // Each pass restarts from a freshly computed residual, because the one updated within a pass
  // drifts from the true value by rounding.
  for (int pass = 1; pass <= 8; ++pass) {
    if (progress != nullptr) {
      char text[128];
      std::snprintf(text, sizeof text, "Solving the system of equations: iteration %d...", pass);
      progress->SetText(text);
    }
    r = s;
    // The vectors with P v = 0 form a space of n - m dimensions, the number of steps after which
    // conjugate gradients would finish in exact arithmetic.
    for (int step = 0; step < n - m; ++step) {
      Multiply(A, r, q);
      double rho = DotKernel(r.nRows, r.data, q.data);
      // Stops at a direction in which A has almost no curvature, or a negative one. The factor is
      // 2^-23, so alpha can not exceed 2^23.
      if (rho < e * 1.1920928955078125e-07) break;
      double alpha = e / rho;
      AddScaled(w, alpha, r);
      AddScaled(s, -alpha, q);
      // Multiplying by A leads out of the constrained space, so the residual is projected again.
      // The multipliers go to scratch, since they belong to the update and not to the whole
      // residual.
      ProjectConstraints(P, G, s, scratch);
      double e1 = SumSquaresKernel(s.nRows, s.data);
      double beta = e1 / e;
      e = e1;
      if (e < eps) break;
      ScaleAndAdd(beta, r, s);
      if (progress != nullptr) {
        // Progress runs on a logarithmic scale: a residual fallen to 1e-9 of zeta counts as one
        // half. The largest value so far is shown because the residual may rise between steps.
        double v = (std::log(e) - lnZeta) / lnTarget;
        if (v > best) best = v;
        if (!progress->SetFraction(best)) return false;
      }
    }
    ProjectConstraints(P, G, w, c);
    Multiply(A, w, t);
    Subtract(z, t, s);
    ProjectConstraints(P, G, s, c);
    e = SumSquaresKernel(s.nRows, s.data);
    if (e < eps) break;
  }
  if (!(e > eps)) {
    if (progress != nullptr) progress->SetFraction(1);
    return true;
  }
  return false;
}

// Eliminates w: with A+ the pseudo-inverse of A, c = (P A+ P^T)+ P A+ z and w = A+ z - A+ P^T c.
// For A = 2I of order 2, P = [1 1] and z = (4, 0), y is (2, 0), S is 1, c is 2 and w is (1, -1).
bool SolveBorderedPseudoInverse(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c,
                                CGrdProgress* progress) {
  if (progress != nullptr) {
    progress->SetText("Solving the system of equations: using the alternate algorithm...");
    progress->Restart();
  }
  // JacobiEigen replaces its matrix by the eigenvectors, so it works on a copy.
  CMatrix V = A;
  CVector lambda;
  if (!JacobiEigen(V, lambda, progress)) return false;
  CMatrix T, S;
  Transpose(P, T);
  ApplyPseudoInverseMatrix(V, lambda, T);
  Multiply(P, T, S);
  CMatrix B = P;
  // With one constraint S is a single number and a division replaces the second
  // eigen-decomposition.
  if (P.nRows < 2) {
    double s = S(0, 0);
    if (std::fabs(s) < GRD_TINY) return false;
    Scale(1.0 / s, B);
  } else {
    CMatrix W = S;
    CVector mu;
    if (!JacobiEigen(W, mu, nullptr)) return false;
    ApplyPseudoInverseMatrix(W, mu, B);
  }
  CVector y = z;
  ApplyPseudoInverse(V, lambda, y);
  Multiply(B, y, c);
  CVector tc;
  Multiply(T, c, tc);
  Subtract(y, tc, w);
  if (progress != nullptr) progress->SetFraction(1);
  return true;
}

namespace {

// Columns factored together before the trailing rows are updated.
constexpr int kLUPanel = 48;

// M (N x N, row-major) = P L U in place: L unit lower triangular below the
// diagonal, U on and above it; pivot[k] is the row exchanged with row k at
// step k. False when a pivot is below the pivot tolerance.
bool FactorLU(std::vector<double>& M, int N, std::vector<int>& pivot) {
  pivot.assign(static_cast<size_t>(N), 0);
  auto row = [&M, N](int i) { return M.data() + static_cast<size_t>(i) * N; };
  // N = 100 gives panels 0-47, 48-95 and 96-99. Within a panel only its own columns are updated;
  // the columns to the right wait until the panel is complete.
  for (int k0 = 0; k0 < N; k0 += kLUPanel) {
    const int k1 = std::min(N, k0 + kLUPanel);
    for (int k = k0; k < k1; ++k) {
      int p = k;
      double best = std::fabs(row(k)[k]);
      for (int i = k + 1; i < N; ++i) {
        const double a = std::fabs(row(i)[k]);
        if (a > best) {
          best = a;
          p = i;
        }
      }
      // Written as a negation so that a NaN on the diagonal, which no comparison can replace as
      // best, also ends the factorisation.
      if (!(best >= GRD_TINY)) return false;
      pivot[static_cast<size_t>(k)] = p;
      // Whole rows are exchanged, including the multipliers already stored on the left. SolveLU
      // can therefore apply all exchanges to b before it substitutes.
      if (p != k) std::swap_ranges(row(k), row(k) + N, row(p));
      const double* rk = row(k);
      const double d = rk[k];
      for (int i = k + 1; i < N; ++i) {
        double* ri = row(i);
        const double l = ri[k] / d;
        ri[k] = l;
        if (l != 0)
          for (int j = k + 1; j < k1; ++j) ri[j] -= l * rk[j];
      }
    }
    if (k1 == N) break;
    // Brings the panel's own rows up to date right of the panel. Row k uses the finished rows
    // above it, so the order matters; row k0 needs no change.
    for (int k = k0 + 1; k < k1; ++k) {
      double* rk = row(k);
      for (int p = k0; p < k; ++p) {
        const double l = rk[p];
        const double* rp = row(p);
        if (l != 0)
          for (int j = k1; j < N; ++j) rk[j] -= l * rp[j];
      }
    }
    // Every element of a trailing row is updated in the same order on any
    // number of threads.
    ForRowRanges(N - k1, [&](int begin, int end) {
      // Each trailing row reads the finished panel rows and writes only itself, so the ranges can
      // run independently.
      for (int i = k1 + begin; i < k1 + end; ++i) {
        double* ri = row(i);
        for (int p = k0; p < k1; ++p) {
          const double l = ri[p];
          const double* rp = row(p);
          if (l != 0)
            for (int j = k1; j < N; ++j) ri[j] -= l * rp[j];
        }
      }
    });
  }
  return true;
}

// Overwrites b with the solution: exchanges in the order of factoring, forward substitution with
// L, whose unit diagonal needs no division, then back substitution with U.
void SolveLU(const std::vector<double>& M, int N, const std::vector<int>& pivot, std::vector<double>& b) {
  for (int k = 0; k < N; ++k) std::swap(b[static_cast<size_t>(k)], b[static_cast<size_t>(pivot[static_cast<size_t>(k)])]);
  for (int i = 1; i < N; ++i) b[static_cast<size_t>(i)] -= DotKernel(i, M.data() + static_cast<size_t>(i) * N, b.data());
  for (int i = N - 1; i >= 0; --i) {
    const double* ri = M.data() + static_cast<size_t>(i) * N;
    b[static_cast<size_t>(i)] = (b[static_cast<size_t>(i)] - DotKernel(N - 1 - i, ri + i + 1, b.data() + i + 1)) / ri[i];
  }
}

// [z; 0] - [A P^T; P 0] x, summed in long double.
void BorderedResidual(const CMatrix& A, const CMatrix& P, const CVector& z, const std::vector<double>& x,
                      std::vector<double>& r) {
  // x holds w in its first n places and c in the last m. Near the solution the large terms almost
  // cancel, which is why the sums are carried in long double.
  const int n = A.nRows, m = P.nRows;
  for (int i = 0; i < n; ++i) {
    const double* ai = A.Row(i);
    long double s = z(i);
    for (int j = 0; j < n; ++j) s -= static_cast<long double>(ai[j]) * x[static_cast<size_t>(j)];
    for (int k = 0; k < m; ++k) s -= static_cast<long double>(P(k, i)) * x[static_cast<size_t>(n + k)];
    r[static_cast<size_t>(i)] = static_cast<double>(s);
  }
  for (int k = 0; k < m; ++k) {
    const double* pk = P.Row(k);
    long double s = 0;
    for (int i = 0; i < n; ++i) s -= static_cast<long double>(pk[i]) * x[static_cast<size_t>(i)];
    r[static_cast<size_t>(n + k)] = static_cast<double>(s);
  }
}

}  // namespace

// Factors the whole matrix of order n + m, which takes (n + m)^2 doubles of extra storage. It
// returns false for mismatched sizes, a pivot that is too small, or a result that misses the
// tolerance.
bool SolveBorderedLU(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c) {
  const int n = P.nCols, m = P.nRows, N = n + m;
  if (n < 1 || m < 1 || A.nRows != n || A.nCols != n || z.nRows != n) return false;
  std::vector<double> K(static_cast<size_t>(N) * N, 0.0);
  for (int i = 0; i < n; ++i) {
    double* ki = K.data() + static_cast<size_t>(i) * N;
    std::copy(A.Row(i), A.Row(i) + n, ki);
    // P goes below A and its transpose to the right; the lower right block stays zero, so the
    // factorisation depends on row exchanges.
    for (int k = 0; k < m; ++k) ki[n + k] = K[static_cast<size_t>(n + k) * N + i] = P(k, i);
  }
  std::vector<int> pivot;
  if (!FactorLU(K, N, pivot)) return false;

  std::vector<double> x(static_cast<size_t>(N), 0.0), r(static_cast<size_t>(N));
  std::copy(z.data, z.data + n, x.begin());
  SolveLU(K, N, pivot, x);
  // Refinement: each step solves for the correction of the residual; it
  // stops once the correction no longer shrinks or is at rounding level.
  double last = HUGE_VAL;
  for (int step = 0; step < 6; ++step) {
    // FactorLU has overwritten K, so the residual is formed from A and P themselves.
    BorderedResidual(A, P, z, x, r);
    SolveLU(K, N, pivot, r);
    double dmax = 0, xmax = 0;
    for (int i = 0; i < N; ++i) {
      dmax = std::fmax(dmax, std::fabs(r[static_cast<size_t>(i)]));
      xmax = std::fmax(xmax, std::fabs(x[static_cast<size_t>(i)]));
    }
    // Tested before the correction is added, so one that is no smaller than the last is discarded.
    if (!(dmax < last)) break;
    for (int i = 0; i < N; ++i) x[static_cast<size_t>(i)] += r[static_cast<size_t>(i)];
    last = dmax;
    if (dmax <= 1e-15 * xmax) break;
  }

  // The form in which the iterative road leaves its solution, and its test.
  w.Resize(n);
  std::copy(x.begin(), x.begin() + n, w.data);
  CMatrix G;
  MultiplyTranspose(P, P, G);
  if (!FactorCholesky(G)) return false;
  // Only w is taken from x. The c written here is temporary; the projection of the residual below
  // replaces it with the final multipliers.
  ProjectConstraints(P, G, w, c);
  CVector s(n);
  for (int i = 0; i < n; ++i) {
    const double* ai = A.Row(i);
    long double t = z(i);
    for (int j = 0; j < n; ++j) t -= static_cast<long double>(ai[j]) * w(j);
    s(i) = static_cast<double>(t);
  }
  ProjectConstraints(P, G, s, c);
  const double zeta = SumSquaresKernel(z.nRows, z.data);
  const double eps = std::fmax(1e-18 * zeta, 2.220446049250313e-16);
  const double e = SumSquaresKernel(s.nRows, s.data);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(w(i))) return false;
  return e < eps;
}

// --- factorisations --------------------------------------------------------------

bool FactorCholesky(CMatrix& M) {
  // Works in place on the lower triangle and leaves the elements above the diagonal untouched. For
  // [4 2; 2 5] the first column becomes 2 and 1, then 5 - 1 = 4 gives the last diagonal element 2.
  const int k = M.nRows;
  for (int i = 0; i < k; ++i) {
    if (i > 0)
      for (int j = i; j < k; ++j) M(j, i) -= DotKernel(i, M.Row(i), M.Row(j));
    // A negative pivot fails here too, so the matrix must be positive definite. On failure M is
    // left partly overwritten.
    if (M(i, i) < GRD_TINY) return false;
    M(i, i) = std::sqrt(M(i, i));
    for (int j = i + 1; j < k; ++j) M(j, i) /= M(i, i);
  }
  return true;
}

// Replaces b by the solution of L L^T x = b. A false return can leave b partly changed.
bool SolveCholesky(const CMatrix& L, CVector& b) {
  const int n = L.nRows;
  for (int i = 0; i < n; ++i) {
    if (std::fabs(L(i, i)) < GRD_TINY) return false;
    b(i) = (b(i) - DotKernel(i, L.Row(i), b.data)) / L(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    if (std::fabs(L(i, i)) < GRD_TINY) return false;
    // Column i of L below the diagonal is row i of L^T, hence the stride of a full row.
    b(i) = (b(i) - DotKernelStridedLeft(n - 1 - i, L.data + (i + 1) * L.nCols + i, L.nCols, b.data + i + 1)) / L(i, i);
  }
  return true;
}

// Leaves D on the diagonal and the unit lower L below it. Without square roots negative pivots are
// allowed: [4 2; 2 -3] gives D = 4, -4 and L(1,0) = 0.5. Rows are not exchanged, so a leading zero
// fails even in a regular matrix such as [0 1; 1 0].
bool FactorLDLT(CMatrix& M) {
  const int k = M.nCols;
  CVector v(k);
  for (int i = 0; i < k; ++i) {
    // v holds D times row i of L, so each dot product below already includes the factor D.
    for (int j = 0; j < i; ++j) v(j) = M(j, j) * M(i, j);
    M(i, i) -= DotKernel(i, M.Row(i), v.data);
    if (std::fabs(M(i, i)) < GRD_TINY) return false;
    for (int l = i + 1; l < k; ++l) M(l, i) = (M(l, i) - DotKernel(i, M.Row(l), v.data)) / M(i, i);
  }
  return true;
}

// Solves with L, then D, then L^T, in b itself. The last loop starts at n - 2 because the last
// unknown has nothing below it.
void SolveLDLT(const CMatrix& LD, CVector& b) {
  const int n = LD.nCols;
  for (int i = 1; i < n; ++i) b(i) -= DotKernel(i, LD.Row(i), b.data);
  for (int i = 0; i < n; ++i) b(i) /= LD(i, i);
  for (int i = n - 2; i >= 0; --i)
    b(i) -= DotKernelStridedLeft(n - 1 - i, LD.data + (i + 1) * LD.nCols + i, LD.nCols, b.data + i + 1);
}

void SolveLDLTMatrix(const CMatrix& LD, CMatrix& B) {
  CVector column;
  for (int j = 0; j < B.nCols; ++j) {
    GetColumn(B, j, column);
    SolveLDLT(LD, column);
    SetColumn(column, j, B);
  }
}

// Modified Gram-Schmidt: the columns of A become orthonormal, and b ends as the residual. x must
// already have n elements. For A = (1, 1) and b = (1, 3), R is sqrt(2), x is 2 and b becomes (-1,
// 1).
bool SolveLeastSquaresQR(CMatrix& A, CVector& x, CVector& b) {
  const int m = A.nRows, n = A.nCols, stride = A.nCols;
  CMatrix R(n, n);
  for (int j = 0; j < n; ++j) {
    double* cj = A.data + j;
    double sigma = SumSquaresKernelStrided(m, cj, stride);
    // What remains of the column after removing the earlier directions is nearly zero, so the
    // columns are dependent.
    if (sigma < GRD_TINY) return false;
    R(j, j) = std::sqrt(sigma);
    for (int k = 0; k < m; ++k) cj[k * stride] /= R(j, j);
    for (int l = j + 1; l < n; ++l) {
      double* cl = A.data + l;
      R(j, l) = DotKernelStrided(m, cj, stride, cl, stride);
      for (int k = 0; k < m; ++k) cl[k * stride] -= R(j, l) * cj[k * stride];
    }
    // Until the back substitution x holds the components of b along the orthonormal columns. Each
    // is removed from b before the next is measured, which limits the build-up of rounding errors.
    x(j) = DotKernelStridedLeft(m, cj, stride, b.data);
    for (int k = 0; k < m; ++k) b(k) -= x(j) * cj[k * stride];
  }
  for (int i = n - 1; i >= 0; --i) {
    if (std::fabs(R(i, i)) < GRD_TINY) return false;
    x(i) = (x(i) - DotKernel(n - 1 - i, R.Row(i) + i + 1, x.data + i + 1)) / R(i, i);
  }
  return true;
}

// --- eigen-decomposition -----------------------------------------------------------

bool JacobiEigen(CMatrix& M, CVector& lambda, CGrdProgress* progress) {
  // Rotates the symmetric M towards diagonal form using its upper triangle, then stores the
  // eigenvectors in its columns. Running out of sweeps returns false but still fills M and lambda;
  // a stop by the progress object leaves lambda unset and M half rotated.
  const int k = M.nRows;
  if (progress != nullptr) progress->Restart();
  const double s0 = SymmetricOffDiagonalSum(M);
  CMatrix V;
  Identity(V, k);
  double best = 0;
  bool converged = false;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double s = SymmetricOffDiagonalSum(M);
    if (progress != nullptr) {
      // An exactly diagonal matrix has nothing left to do.
      double v = (s > 0 && s0 > 0) ? (std::log(s) - std::log(s0)) / std::log(1e-16) : 1.0;
      if (v > best) best = v;
      if (!progress->SetFraction(best)) return false;
    }
    // A matrix that is (or has become) exactly diagonal has converged, also
    // when it started diagonal and the relative test can never be met.
    if (s < s0 * 1e-16 || s == 0) {
      converged = true;
      break;
    }
    // Small elements wait for a later sweep, while the bar falls with the sweep number: for k = 10
    // it is s / 100 in the first and s / 200 in the second.
    const double threshold = s / (static_cast<double>(k) * k * (sweep + 1));
    for (int j = 0; j < k - 1; ++j) {
      for (int l = j + 1; l < k; ++l) {
        double ajl = M(j, l);
        if (!(std::fabs(ajl) > threshold)) continue;
        double theta = (M(l, l) - M(j, j)) / (2 * ajl);
        // Of the two tangents that clear the element this is the smaller, at most 1 in size, so
        // the angle stays within 45 degrees. For [2 1; 1 2] theta is 0 and t is 1, giving the
        // diagonal 1 and 3.
        double t = theta >= 0 ? 1 / (theta + std::hypot(1.0, theta)) : -1 / (std::hypot(1.0, theta) - theta);
        double cs = 1 / std::hypot(1.0, t);
        double sn = t * cs;
        auto rotate = [cs, sn](double& a, double& b) {
          double a0 = a, b0 = b;
          a = cs * a0 - sn * b0;
          b = sn * a0 + cs * b0;
        };
        // The three loops cover the elements above j, between j and l, and right of l, choosing
        // indices that stay in the upper triangle.
        for (int h = 0; h < j; ++h) rotate(M(h, j), M(h, l));
        for (int h = j + 1; h < l; ++h) rotate(M(j, h), M(h, l));
        for (int h = l + 1; h < k; ++h) rotate(M(j, h), M(l, h));
        M(j, j) -= t * ajl;
        M(l, l) += t * ajl;
        M(j, l) = 0;
        for (int h = 0; h < k; ++h) rotate(V(h, j), V(h, l));
      }
    }
  }
  // Eigenvalues by decreasing magnitude (insertion; among equal magnitudes
  // the later index comes first), eigenvectors following them.
  lambda.Resize(k);
  // Maps each sorted position to its original column. A diagonal of 1, -3, 2 gives lambda = -3, 2,
  // 1 and order = 1, 2, 0.
  std::vector<int> order(static_cast<size_t>(k > 0 ? k : 0));
  for (int i = 0; i < k; ++i) {
    double x = M(i, i);
    int j = i;
    while (j > 0 && std::fabs(lambda(j - 1)) <= std::fabs(x)) {
      lambda(j) = lambda(j - 1);
      order[j] = order[j - 1];
      --j;
    }
    lambda(j) = x;
    order[j] = i;
  }
  for (int i = 0; i < k; ++i)
    for (int h = 0; h < k; ++h) M(h, i) = V(h, order[i]);
  if (converged) return true;
  if (progress != nullptr) progress->SetFraction(1);
  return false;
}

// Computes V diag(1 / lambda) V^T x in x. Directions whose eigenvalue is at most 1e-9 of the
// largest are set to zero, not divided by. The cut reads lambda(0), so it relies on the order
// JacobiEigen produces.
void ApplyPseudoInverse(const CMatrix& V, const CVector& lambda, CVector& x) {
  CVector y;
  TransposeMultiply(V, x, y);
  const double cut = lambda.nRows > 0 ? 1e-9 * std::fabs(lambda(0)) : 0.0;
  for (int i = 0; i < y.nRows; ++i) y(i) = std::fabs(lambda(i)) > cut ? y(i) / lambda(i) : 0.0;
  Multiply(V, y, x);
}

void ApplyPseudoInverseMatrix(const CMatrix& V, const CVector& lambda, CMatrix& X) {
  CMatrix Y;
  TransposeMultiply(V, X, Y);
  const double cut = lambda.nRows > 0 ? 1e-9 * std::fabs(lambda(0)) : 0.0;
  for (int i = 0; i < Y.nRows; ++i) {
    // Row i of Y belongs to eigenvalue i, so one decision serves the whole row and all columns of
    // X get the same cut. If every eigenvalue is zero, the strict comparison yields a zero result.
    const bool keep = std::fabs(lambda(i)) > cut;
    for (int j = 0; j < Y.nCols; ++j) Y(i, j) = keep ? Y(i, j) / lambda(i) : 0.0;
  }
  Multiply(V, Y, X);
}

}  // namespace grd
