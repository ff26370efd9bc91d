// Dense linear solvers of the gridding methods: the bordered (saddle-point)
// system of kriging and radial basis functions, Cholesky, LDL^T, least
// squares by modified Gram-Schmidt, Jacobi eigen-decomposition with
// pseudo-inverse solves, and the dot-product kernels under all of them.
// No solver reports an error: each returns false and its caller decides.
#pragma once

#include "meshcraft/DenseMatrix.h"

namespace grd {

class CGrdProgress;

// Kernels over raw blocks: k = 0 .. n-1 in order, four terms per step.
double DotKernel(int n, const double* p, const double* q);
double DotKernelStrided(int n, const double* p, int sp, const double* q, int sq);
double DotKernelStridedRight(int n, const double* p, const double* q, int sq);
double DotKernelStridedLeft(int n, const double* p, int sp, const double* q);
double SumSquaresKernel(int n, const double* p);
double SumSquaresKernelStrided(int n, const double* p, int sp);

// A w + P^T c = z, P w = 0 by projected conjugate gradients; w holds the
// starting guess on entry. progress may be null.
bool SolveProjectedCG(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c,
                      CGrdProgress* progress);
// The same system through eigen-decompositions and pseudo-inverses.
bool SolveBorderedPseudoInverse(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c,
                                CGrdProgress* progress);
// The same system by one LU factorisation (partial pivoting) of the whole
// bordered matrix [A P^T; P 0], refined against residuals summed in long
// double, the trailing updates split over the gridding threads (the result
// does not depend on their number). Accepted only when the residual of the
// constraint-projected system, also summed in long double, meets the
// threshold of SolveProjectedCG; then w lies in the null space of P and c
// is (P P^T)^-1 P (z - A w), as that solver leaves them. False for a
// singular or too ill-conditioned system, when the caller goes on with the
// iterative road; w and c may then hold anything.
bool SolveBorderedLU(const CMatrix& A, const CMatrix& P, const CVector& z, CVector& w, CVector& c);
// v <- v - P^T (P P^T)^-1 P v with L the Cholesky factor of P P^T; c = (P P^T)^-1 P v.
void ProjectConstraints(const CMatrix& P, const CMatrix& L, CVector& v, CVector& c);

bool FactorCholesky(CMatrix& M);
bool SolveCholesky(const CMatrix& L, CVector& b);
bool FactorLDLT(CMatrix& M);
void SolveLDLT(const CMatrix& LD, CVector& b);
void SolveLDLTMatrix(const CMatrix& LD, CMatrix& B);
// Minimises |A x - b| (A m x n, m >= n, x sized n); A becomes Q, b the residual.
bool SolveLeastSquaresQR(CMatrix& A, CVector& x, CVector& b);
// Eigenvalues by decreasing magnitude; M becomes the eigenvectors (columns).
bool JacobiEigen(CMatrix& M, CVector& eigenvalues, CGrdProgress* progress);
// x <- V L^+ V^T x, eigenvalues below 1e-9 of the largest counting as zero.
void ApplyPseudoInverse(const CMatrix& V, const CVector& lambda, CVector& x);
void ApplyPseudoInverseMatrix(const CMatrix& V, const CVector& lambda, CMatrix& X);

}  // namespace grd
