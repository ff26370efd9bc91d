/*
 * Checks the linear solvers against a slow dense elimination in long double and against small
 * systems worked out by hand. A random covariance matrix with drift rows supplies the large
 * problems: some solvers take the matrix alone, others the bordered system with the drift as a
 * constraint. Factorisations work in place, so the tests pass copies and keep the shared system
 * unchanged. Iterative solvers are also checked for their progress messages, and the dense
 * bordered solver for results that do not depend on the number of threads.
 */
#include "meshcraft/Solvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "meshcraft/DenseMatrix.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"

using namespace grd;

namespace {

// A kriging-like system: exponential covariances between random points of
// the unit square with a nugget, linear drift terms 1, x, y, random values.
struct KrigingSystem {
  // A is n by n and symmetric; P has one row per drift term and one column per datum.
  CMatrix A, P;
  CVector z;
  explicit KrigingSystem(int n, unsigned seed = 11) : A(n, n), P(3, n), z(n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = u(rng);
      y[i] = u(rng);
      z(i) = 10 * u(rng) - 5;
      P(0, i) = 1;
      P(1, i) = x[i];
      P(2, i) = y[i];
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double h = std::hypot(x[i] - x[j], y[i] - y[j]);
        // The 0.25 on the diagonal keeps every eigenvalue of A at 0.25 or above, so A is positive
        // definite even if two points nearly coincide, and all the solvers can be held to tight
        // limits.
        A(i, j) = std::exp(-3 * h / 0.3) + (i == j ? 0.25 : 0.0);
      }
  }
};

// Dense reference: Gaussian elimination with partial pivoting in long double.
std::vector<long double> DenseSolve(std::vector<std::vector<long double>> M, std::vector<long double> b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    // Pivoting is required, not just more accurate: the bordered system has a block of zeros on
    // its diagonal, on which plain elimination could divide by zero.
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(M[i][k]) > std::fabs(M[p][k])) p = i;
    std::swap(M[k], M[p]);
    std::swap(b[k], b[p]);
    for (size_t i = k + 1; i < n; ++i) {
      long double f = M[i][k] / M[k][k];
      if (f == 0) continue;
      for (size_t j = k; j < n; ++j) M[i][j] -= f * M[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<long double> x(n);
  // Back substitution from the last row up. The test decrements after comparing, so the unsigned
  // index ends the loop at 0 without wrapping inside it.
  for (size_t i = n; i-- > 0;) {
    long double s = b[i];
    for (size_t j = i + 1; j < n; ++j) s -= M[i][j] * x[j];
    x[i] = s / M[i][i];
  }
  return x;
}

std::vector<long double> ReferenceSolve(const CMatrix& A, const CVector& b) {
  std::vector<std::vector<long double>> M(A.nRows, std::vector<long double>(A.nCols));
  std::vector<long double> r(b.nRows);
  for (int i = 0; i < A.nRows; ++i) {
    r[i] = b(i);
    for (int j = 0; j < A.nCols; ++j) M[i][j] = A(i, j);
  }
  return DenseSolve(M, r);
}

// The bordered system [A P^T; P 0] [w; c] = [z; 0].
std::vector<long double> ReferenceBordered(const CMatrix& A, const CMatrix& P, const CVector& z) {
  // The n weights come first in the solution and the m drift coefficients after them, which is why
  // callers compare the coefficients at offset n.
  const int n = A.nRows, m = P.nRows;
  std::vector<std::vector<long double>> M(n + m, std::vector<long double>(n + m, 0));
  std::vector<long double> r(n + m, 0);
  for (int i = 0; i < n; ++i) {
    r[i] = z(i);
    for (int j = 0; j < n; ++j) M[i][j] = A(i, j);
    for (int k = 0; k < m; ++k) M[i][n + k] = M[n + k][i] = P(k, i);
  }
  return DenseSolve(M, r);
}

// The largest deviation relative to the largest reference value, not entry by entry, so a tiny
// entry cannot dominate. A reference of all zeros falls back to the absolute error.
double MaxRelError(const CVector& x, const std::vector<long double>& ref, size_t offset = 0) {
  long double scale = 0, err = 0;
  for (int i = 0; i < x.nRows; ++i) scale = std::fmax(scale, std::fabs(ref[offset + i]));
  for (int i = 0; i < x.nRows; ++i) err = std::fmax(err, std::fabs(x(i) - ref[offset + i]));
  return static_cast<double>(err / (scale > 0 ? scale : 1));
}

// The callback is a plain function without state of its own, so the codes it receives are
// collected in a global that each user has to clear.
std::vector<unsigned> g_codes;
std::intptr_t RecordingCallback(unsigned code, std::intptr_t, const void*) {
  g_codes.push_back(code);
  return 1;
}

class SolversTest : public ::testing::Test {
 protected:
  // The system of 300 data is built once for the whole suite. The tests must treat it as
  // read-only, or their results would depend on the order in which they run.
  static void SetUpTestSuite() { system_ = new KrigingSystem(300); }
  static void TearDownTestSuite() { delete system_; }
  static KrigingSystem* system_;
};
KrigingSystem* SolversTest::system_ = nullptr;

}  // namespace

TEST_F(SolversTest, CholeskyLdltQrAndJacobiAgreeWithDenseReference) {
  const CMatrix& A = system_->A;
  const CVector& z = system_->z;
  std::vector<long double> ref = ReferenceSolve(A, z);

  CMatrix L = A;
  ASSERT_TRUE(FactorCholesky(L));
  // The vector goes in as the right-hand side and comes out as the solution, so it is loaded
  // afresh from z before each solver that works this way.
  CVector x = z;
  ASSERT_TRUE(SolveCholesky(L, x));
  EXPECT_LT(MaxRelError(x, ref), 1e-9);

  CMatrix LD = A;
  ASSERT_TRUE(FactorLDLT(LD));
  x = z;
  SolveLDLT(LD, x);
  EXPECT_LT(MaxRelError(x, ref), 1e-9);

  CMatrix Q = A;
  // The least squares solver returns the residual in its right-hand side, so it gets a copy of z.
  CVector b = z;
  x.Resize(300);
  ASSERT_TRUE(SolveLeastSquaresQR(Q, x, b));
  EXPECT_LT(MaxRelError(x, ref), 1e-9);
  EXPECT_LT(NormInf(b), 1e-9);  // square and regular: no residual

  CMatrix V = A;
  CVector lambda;
  // V is overwritten with the eigenvectors as columns, and lambda must come out ordered by
  // decreasing magnitude.
  ASSERT_TRUE(JacobiEigen(V, lambda, nullptr));
  for (int i = 1; i < lambda.nRows; ++i) ASSERT_GE(std::fabs(lambda(i - 1)), std::fabs(lambda(i)));
  x = z;
  ApplyPseudoInverse(V, lambda, x);
  EXPECT_LT(MaxRelError(x, ref), 1e-9);
}

TEST_F(SolversTest, BorderedSolversAgreeWithDenseReference) {
  const KrigingSystem& s = *system_;
  std::vector<long double> ref = ReferenceBordered(s.A, s.P, s.z);
  // The weights are sized beforehand because they also carry the starting guess; the coefficients
  // are sized by the solver.
  CVector w(300), c;
  ASSERT_TRUE(SolveProjectedCG(s.A, s.P, s.z, w, c, nullptr));
  // Conjugate gradients stop once |residual|^2 < 1e-18 |z|^2: the residual of
  // the whole system is below 1e-9 relative, and the solution as close as
  // that allows.
  CVector aw, ptc;
  Multiply(s.A, w, aw);
  TransposeMultiply(s.P, c, ptc);
  double res = 0;
  // Sums the squared residual of the upper block, A w + P^T c - z. The lower block, P w = 0, is
  // checked separately below.
  for (int i = 0; i < 300; ++i) res += (aw(i) + ptc(i) - s.z(i)) * (aw(i) + ptc(i) - s.z(i));
  EXPECT_LT(std::sqrt(res), 1e-9 * Norm2(s.z));
  EXPECT_LT(MaxRelError(w, ref), 1e-8);
  EXPECT_LT(MaxRelError(c, ref, 300), 1e-8);
  CVector pw;
  Multiply(s.P, w, pw);
  EXPECT_LT(NormInf(pw), 1e-12);

  CVector w2(300), c2;
  ASSERT_TRUE(SolveBorderedPseudoInverse(s.A, s.P, s.z, w2, c2, nullptr));
  EXPECT_LT(MaxRelError(w2, ref), 1e-9);
  EXPECT_LT(MaxRelError(c2, ref, 300), 1e-9);
}

TEST(Solvers, ProjectedCGWithOneDatumAndSolvedGuess) {
  CMatrix A(1, 1), P(1, 1);
  P(0, 0) = 1;
  CVector z(1), w(1), c;
  z(0) = 3.5;
  // With a single datum the constraint w = 0 fixes the weight, and the drift constant takes the
  // whole value 3.5.
  ASSERT_TRUE(SolveProjectedCG(A, P, z, w, c, nullptr));
  EXPECT_EQ(w(0), 0);
  EXPECT_EQ(c(0), 3.5);

  // A solved starting guess returns at once, without any progress text.
  KrigingSystem s(40, 3);
  CVector ws(40), cs;
  ASSERT_TRUE(SolveProjectedCG(s.A, s.P, s.z, ws, cs, nullptr));
  GrdCallback old = SetGrdCallback(RecordingCallback);
  g_codes.clear();
  {
    CGrdProgress progress("test", 3, 300);
    // Cleared again after the progress object is made, so that codes sent by its constructor are
    // not counted as messages of the solver.
    g_codes.clear();
    CVector again = ws;
    EXPECT_TRUE(SolveProjectedCG(s.A, s.P, s.z, again, cs, &progress));
    EXPECT_TRUE(g_codes.empty());
    // The same system from a fresh vector must report progress, which shows that the silence above
    // came from the solved guess and not from a callback that never fires.
    CVector fresh(40);
    EXPECT_TRUE(SolveProjectedCG(s.A, s.P, s.z, fresh, cs, &progress));
    EXPECT_FALSE(g_codes.empty());
  }
  SetGrdCallback(old);
}

TEST(Solvers, SmallFactorisations) {
  CMatrix m(2, 2);
  m(0, 0) = 4; m(0, 1) = 2; m(1, 0) = 2; m(1, 1) = 3;
  // The factor is 2 in the corner, 2 / 2 = 1 below it and sqrt(3 - 1) on the diagonal.
  ASSERT_TRUE(FactorCholesky(m));
  EXPECT_EQ(m(0, 0), 2);
  EXPECT_EQ(m(1, 0), 1);
  EXPECT_DOUBLE_EQ(m(1, 1), std::sqrt(2.0));
  EXPECT_EQ(m(0, 1), 2);  // the upper triangle is left alone
  CMatrix bad(2, 2);
  bad(0, 0) = 1; bad(0, 1) = 2; bad(1, 0) = 2; bad(1, 1) = 1;
  // The second pivot would be 1 - 2 * 2 = -3, which has no real root, so the matrix is refused.
  EXPECT_FALSE(FactorCholesky(bad));
  CMatrix swap(2, 2);
  swap(0, 1) = swap(1, 0) = 1;
  // The first pivot is zero and the factorisation exchanges no rows, so it fails although the
  // matrix is regular. A negative pivot, as in the next case, is accepted because no root is
  // taken.
  EXPECT_FALSE(FactorLDLT(swap));
  CMatrix neg(2, 2);
  neg(0, 0) = -1; neg(1, 1) = 2;
  EXPECT_TRUE(FactorLDLT(neg));

  CMatrix a(3, 2);
  a(0, 0) = 1; a(1, 1) = 1; a(2, 0) = 1; a(2, 1) = 1;
  CVector x(2), b(3);
  b(0) = 1; b(1) = 1;
  // The normal equations are 2x + y = 1 and x + 2y = 1, so both unknowns are 1/3. The residuals
  // are 1 - 1/3 twice and 0 - 2/3.
  ASSERT_TRUE(SolveLeastSquaresQR(a, x, b));
  EXPECT_NEAR(x(0), 1.0 / 3, 1e-15);
  EXPECT_NEAR(x(1), 1.0 / 3, 1e-15);
  EXPECT_NEAR(b(0), 2.0 / 3, 1e-15);
  EXPECT_NEAR(b(1), 2.0 / 3, 1e-15);
  EXPECT_NEAR(b(2), -2.0 / 3, 1e-15);
  CMatrix zeroColumn(3, 2);
  zeroColumn(0, 0) = 1;
  // A column of zeros leaves the second unknown undetermined, so the solver reports failure.
  EXPECT_FALSE(SolveLeastSquaresQR(zeroColumn, x, b));
}

TEST(Solvers, JacobiEigenAndPseudoInverse) {
  CMatrix m(2, 2);
  m(0, 0) = 2; m(0, 1) = 1; m(1, 0) = 1; m(1, 1) = 2;
  CVector lambda;
  ASSERT_TRUE(JacobiEigen(m, lambda, nullptr));
  EXPECT_NEAR(lambda(0), 3, 1e-15);
  EXPECT_NEAR(lambda(1), 1, 1e-15);
  // Eigenvectors are fixed only up to their sign, so the size of an entry and the relations within
  // each column are tested: equal entries for 3, opposite ones for 1.
  EXPECT_NEAR(std::fabs(m(0, 0)), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(m(0, 0), m(1, 0), 1e-15);
  EXPECT_NEAR(m(0, 1), -m(1, 1), 1e-15);

  // An already-diagonal matrix (any 1 x 1 too) is solved, not a failure.
  struct Diagonal {
    int n;
    double d[3];
  } cases[] = {{1, {5, 0, 0}}, {3, {1, -4, 2}}, {2, {0, 0, 0}}};
  for (const Diagonal& c : cases) {
    CMatrix d(c.n, c.n);
    for (int i = 0; i < c.n; ++i) d(i, i) = c.d[i];
    GrdCallback old = SetGrdCallback(RecordingCallback);
    CGrdProgress progress("eigen", 3, 300);
    CVector l;
    EXPECT_TRUE(JacobiEigen(d, l, &progress)) << c.n;
    SetGrdCallback(old);
    EXPECT_EQ(std::fabs(l(0)), std::fmax(std::fabs(c.d[0]), std::fmax(std::fabs(c.d[1]), std::fabs(c.d[2]))));
  }
  // Equal magnitudes: the later index first.
  CMatrix e(2, 2);
  e(0, 0) = 1; e(1, 1) = -1;
  ASSERT_TRUE(JacobiEigen(e, lambda, nullptr));
  EXPECT_EQ(lambda(0), -1);
  EXPECT_EQ(m.nRows, 2);

  CMatrix V;
  Identity(V, 2);
  CVector l(2), x(2);
  l(0) = 1; l(1) = 1e-12;
  x(0) = 2; x(1) = 3;
  // The eigenvalue 1e-12 is negligible beside 1 and is treated as zero, so its component is
  // dropped; dividing by it would have given 3e12.
  ApplyPseudoInverse(V, l, x);
  EXPECT_EQ(x(0), 2);
  EXPECT_EQ(x(1), 0);
}

TEST_F(SolversTest, BorderedLUAgreesWithDenseReferenceOnAnyThreads) {
  const KrigingSystem& s = *system_;
  std::vector<long double> ref = ReferenceBordered(s.A, s.P, s.z);
  CVector w, c;
  // One thread gives the reference run, which is compared with the dense solution first.
  SetGriddingThreads(1);
  ASSERT_TRUE(SolveBorderedLU(s.A, s.P, s.z, w, c));
  EXPECT_LT(MaxRelError(w, ref), 1e-12);
  EXPECT_LT(MaxRelError(c, ref, 300), 1e-12);
  CVector pw;
  Multiply(s.P, w, pw);
  EXPECT_LT(NormInf(pw), 1e-12);
  for (int threads : {2, 3, 7}) {
    SetGriddingThreads(threads);
    CVector w2, c2;
    ASSERT_TRUE(SolveBorderedLU(s.A, s.P, s.z, w2, c2));
    // Equality is exact here, not within a tolerance: the number of threads may change who does
    // the work but not the order of the operations that make up a value.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(w2(i), w(i)) << threads << " threads, weight " << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c2(k), c(k));
  }
  // The thread count is a global setting, so it is put back for the tests that follow.
  SetGriddingThreads(0);
}

// Two data at one place with different values: no weights satisfy both, so
// the dense road refuses and leaves the system to the iterative one.
TEST(Solvers, BorderedLURefusesAnInconsistentSystem) {
  KrigingSystem s(30, 5);
  // Datum 29 becomes a twin of datum 28 in rows, columns and drift. The diagonal value is copied
  // to the off-diagonal entries too, as the nugget would otherwise still tell the two rows apart.
  for (int j = 0; j < 30; ++j) {
    s.A(29, j) = s.A(j, 29) = s.A(28, j);
  }
  s.A(29, 29) = s.A(28, 28);
  s.A(28, 29) = s.A(29, 28) = s.A(28, 28);
  for (int k = 0; k < 3; ++k) s.P(k, 29) = s.P(k, 28);
  // Two equal rows now demand right-hand sides that differ by 1, so the system has no solution.
  s.z(29) = s.z(28) + 1;
  CVector w, c;
  EXPECT_FALSE(SolveBorderedLU(s.A, s.P, s.z, w, c));
  // Mismatched shapes are refused too.
  CMatrix small(3, 3);
  EXPECT_FALSE(SolveBorderedLU(small, s.P, s.z, w, c));
}
