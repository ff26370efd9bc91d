/*
 * Implements owning vectors and row-major matrices of doubles, with the copying, product, norm and
 * printing routines built on them. Storage comes from one allocator that zeroes new blocks and
 * bounds their size, and the Resize methods decide when a block is replaced. Operations that
 * produce a new vector or matrix resize the output first, then fill it by plain loops or by
 * passing rows and strided columns to dot kernels. An output that is also an input could thus lose
 * elements still to be read.
 */
#include "meshcraft/DenseMatrix.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <ostream>

#include "meshcraft/DataStats.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/Solvers.h"

namespace grd {
namespace {

// Blocks of 2^29 elements or more are never requested.
double* NewBlock(std::int64_t count) {
  // A negative count becomes a huge unsigned value and is refused too. The bound also lets the
  // element loops compute nRows * nCols in an int.
  if (static_cast<std::uint64_t>(count) >= (1ull << 29)) throw std::bad_alloc();
  return new double[static_cast<size_t>(count)]();
}

}  // namespace

// --- vector --------------------------------------------------------------------

CVector::CVector(const CVector& v) {
  // The members start out empty, so a nonempty source gets a fresh block and the two objects share
  // no storage.
  Resize(v.nRows);
  for (int i = 0; i < nRows; ++i) data[i] = v.data[i];
}

CVector& CVector::operator=(const CVector& v) {
  if (this == &v) return *this;
  // An equal size keeps the present block, which the loop then overwrites.
  Resize(v.nRows);
  for (int i = 0; i < nRows; ++i) data[i] = v.data[i];
  return *this;
}

CVector::~CVector() {
  delete[] data;
  data = nullptr;
  nRows = 0;
}

void CVector::Resize(int n) {
  if (n == nRows) return;
  delete[] data;
  // The object is made empty before allocating, so if NewBlock throws, the destructor finds no
  // freed block to delete again. The old elements are lost in any change of size.
  data = nullptr;
  nRows = 0;
  if (n <= 0) return;
  data = NewBlock(n);
  nRows = n;
}

void CVector::Fill(double a) {
  for (int i = 0; i < nRows; ++i) data[i] = a;
}

// --- matrix --------------------------------------------------------------------

CMatrix::CMatrix(const CMatrix& m) {
  Resize(m.nRows, m.nCols);
  for (int i = 0; i < nRows * nCols; ++i) data[i] = m.data[i];
}

CMatrix& CMatrix::operator=(const CMatrix& m) {
  if (this == &m) return *this;
  Resize(m.nRows, m.nCols);
  for (int i = 0; i < nRows * nCols; ++i) data[i] = m.data[i];
  return *this;
}

CMatrix::~CMatrix() {
  delete[] data;
  data = nullptr;
  nRows = nCols = 0;
}

void CMatrix::Resize(int rows, int cols) {
  // A matrix without rows or without columns is stored as 0 x 0, so a 0 x 5 request does not
  // remember its 5 columns.
  if (rows <= 0 || cols <= 0) rows = cols = 0;
  // Shapes are compared, not element counts: going from 2 x 3 to 3 x 2 allocates anew and gives
  // zeros.
  if (rows == nRows && cols == nCols) return;
  delete[] data;
  data = nullptr;
  nRows = nCols = 0;
  if (rows == 0) return;
  // The product is formed in 64 bits because 65536 x 65536 is 2^32, which would overflow an int
  // before NewBlock could refuse it.
  data = NewBlock(static_cast<std::int64_t>(rows) * cols);
  nRows = rows;
  nCols = cols;
}

void CMatrix::Fill(double a) {
  for (int i = 0; i < nRows * nCols; ++i) data[i] = a;
}

void Zero(CMatrix& m) { m.Fill(0.0); }

void Identity(CMatrix& m, int n) {
  m.Resize(n, n);
  // Resize keeps old elements when the shape already fits, so the zeros have to be written as
  // well.
  for (int i = 0; i < m.nRows; ++i)
    for (int j = 0; j < m.nCols; ++j) m(i, j) = i == j ? 1.0 : 0.0;
}

// --- rearrangements --------------------------------------------------------------

void SetRow(const CVector& v, int i, CMatrix& m) {
  // The matrix keeps its shape here, so v needs at least nCols elements.
  for (int j = 0; j < m.nCols; ++j) m(i, j) = v(j);
}

void SetColumn(const CVector& v, int j, CMatrix& m) {
  // The length of v governs, so a shorter v leaves the lower part of the column as it was.
  for (int i = 0; i < v.nRows; ++i) m(i, j) = v(i);
}

void SetDiagonal(const CVector& v, CMatrix& m) {
  // Off-diagonal elements are left alone, and m needs at least as many columns as rows.
  for (int i = 0; i < m.nRows; ++i) m(i, i) = v(i);
}

void GetRow(const CMatrix& m, int i, CVector& v) {
  v.Resize(m.nCols);
  for (int j = 0; j < m.nCols; ++j) v(j) = m(i, j);
}

void GetColumn(const CMatrix& m, int j, CVector& v) {
  v.Resize(m.nRows);
  for (int i = 0; i < m.nRows; ++i) v(i) = m(i, j);
}

void GetDiagonal(const CMatrix& m, CVector& v) {
  v.Resize(m.nRows);
  for (int i = 0; i < m.nRows; ++i) v(i) = m(i, i);
}

void Concatenate(const CVector& a, const CVector& b, CVector& out) {
  out.Resize(a.nRows + b.nRows);
  for (int i = 0; i < a.nRows; ++i) out(i) = a(i);
  for (int i = 0; i < b.nRows; ++i) out(a.nRows + i) = b(i);
}

// Copies src with its top left corner at (row, col). M is not resized here, so the caller must
// have made it large enough.
static void Place(const CMatrix& src, int row, int col, CMatrix& M) {
  for (int i = 0; i < src.nRows; ++i)
    for (int j = 0; j < src.nCols; ++j) M(row + i, col + j) = src(i, j);
}

void BlockMatrix(const CMatrix& A, const CMatrix& B, const CMatrix& G, const CMatrix& H, CMatrix& M) {
  M.Resize(A.nRows + G.nRows, A.nCols + B.nCols);
  Place(A, 0, 0, M);
  Place(B, 0, A.nCols, M);
  Place(G, A.nRows, 0, M);
  // The offsets of H come from B and G, so the blocks line up when B has as many rows as A and G
  // as many columns as A.
  Place(H, B.nRows, G.nCols, M);
}

void SymmetricBlockMatrix(const CMatrix& A, const CMatrix& B, const CMatrix& H, CMatrix& M) {
  // A has to be square with as many columns as B. For a 3 x 3 A, a 1 x 3 B and a 1 x 1 H, M is 4 x
  // 4 and H lands at (3, 3).
  M.Resize(A.nRows + B.nRows, A.nCols + B.nRows);
  Place(A, 0, 0, M);
  for (int i = 0; i < B.nRows; ++i)
    for (int j = 0; j < B.nCols; ++j) M(j, A.nCols + i) = B(i, j);
  Place(B, A.nRows, 0, M);
  Place(H, B.nCols, B.nCols, M);
}

void StackRows(const CMatrix& A, const CMatrix& B, CMatrix& M) {
  M.Resize(A.nRows + B.nRows, A.nCols);
  Place(A, 0, 0, M);
  Place(B, A.nRows, 0, M);
}

void Transpose(const CMatrix& a, CMatrix& t) {
  t.Resize(a.nCols, a.nRows);
  for (int i = 0; i < a.nRows; ++i)
    for (int j = 0; j < a.nCols; ++j) t(j, i) = a(i, j);
}

// --- arithmetic ----------------------------------------------------------------

void Add(const CVector& a, const CVector& b, CVector& out) {
  out.Resize(a.nRows);
  for (int i = 0; i < a.nRows; ++i) out(i) = a(i) + b(i);
}

void Subtract(const CVector& a, const CVector& b, CVector& out) {
  out.Resize(a.nRows);
  for (int i = 0; i < a.nRows; ++i) out(i) = a(i) - b(i);
}

void Add(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nRows, A.nCols);
  for (int i = 0; i < A.nRows * A.nCols; ++i) P.data[i] = A.data[i] + B.data[i];
}

void Subtract(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nRows, A.nCols);
  for (int i = 0; i < A.nRows * A.nCols; ++i) P.data[i] = A.data[i] - B.data[i];
}

void OuterProduct(const CVector& x, const CVector& y, CMatrix& m) {
  m.Resize(x.nRows, y.nRows);
  for (int i = 0; i < m.nRows; ++i)
    for (int j = 0; j < m.nCols; ++j) m(i, j) = x(i) * y(j);
}

void Scale(double a, CVector& x) {
  for (int i = 0; i < x.nRows; ++i) x(i) *= a;
}

void Scale(double a, CMatrix& m) {
  for (int i = 0; i < m.nRows * m.nCols; ++i) m.data[i] *= a;
}

void AddScaled(CVector& y, double a, const CVector& x) {
  // The length of x governs, so further elements of y keep their values; ScaleAndAdd treats z the
  // same way.
  for (int i = 0; i < x.nRows; ++i) y(i) += a * x(i);
}

void ScaleAndAdd(double a, CVector& y, const CVector& z) {
  for (int i = 0; i < z.nRows; ++i) y(i) = a * y(i) + z(i);
}

void Multiply(const CMatrix& A, const CVector& x, CVector& y) {
  y.Resize(A.nRows);
  for (int i = 0; i < A.nRows; ++i) y(i) = DotKernel(A.nCols, A.Row(i), x.data);
}

void TransposeMultiply(const CMatrix& A, const CVector& x, CVector& y) {
  y.Resize(A.nCols);
  // Column j of a row-major matrix starts at data + j and advances by nCols, so no transposed copy
  // is needed.
  for (int j = 0; j < A.nCols; ++j) y(j) = DotKernelStridedLeft(A.nRows, A.data + j, A.nCols, x.data);
}

void Multiply(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nRows, B.nCols);
  // Row i of A is contiguous while column j of B is walked in steps of B.nCols; A.nCols must equal
  // B.nRows.
  for (int i = 0; i < P.nRows; ++i)
    for (int j = 0; j < P.nCols; ++j) P(i, j) = DotKernelStridedRight(A.nCols, A.Row(i), B.data + j, B.nCols);
}

void TransposeMultiply(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nCols, B.nCols);
  // Both factors are read down their columns, so both need a stride, and their row counts must
  // agree.
  for (int i = 0; i < P.nRows; ++i)
    for (int j = 0; j < P.nCols; ++j) P(i, j) = DotKernelStrided(A.nRows, A.data + i, A.nCols, B.data + j, B.nCols);
}

void MultiplyTranspose(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nRows, B.nRows);
  for (int i = 0; i < P.nRows; ++i)
    for (int j = 0; j < P.nCols; ++j) P(i, j) = DotKernel(A.nCols, A.Row(i), B.Row(j));
}

void TransposeMultiplyTranspose(const CMatrix& A, const CMatrix& B, CMatrix& P) {
  P.Resize(A.nCols, B.nRows);
  for (int i = 0; i < P.nRows; ++i)
    for (int j = 0; j < P.nCols; ++j) P(i, j) = DotKernelStridedLeft(A.nRows, A.data + i, A.nCols, B.Row(j));
}

void Dot(const CVector& x, const CVector& y, double& out) { out = DotKernel(x.nRows, x.data, y.data); }

void BilinearForm(const CVector& x, const CMatrix& A, const CVector& y, double& out) {
  double sum = 0;
  // One row of A is reduced at a time, so A y needs no temporary vector.
  for (int i = 0; i < x.nRows; ++i) sum += x(i) * DotKernel(A.nCols, A.Row(i), y.data);
  out = sum;
}

void TransposeBilinearForm(const CVector& x, const CMatrix& A, const CVector& y, double& out) {
  double sum = 0;
  // Column i of A stands in for row i, so x must match the columns of A and y its rows.
  for (int i = 0; i < x.nRows; ++i) sum += x(i) * DotKernelStridedLeft(A.nRows, A.data + i, A.nCols, y.data);
  out = sum;
}

// --- norms ---------------------------------------------------------------------

double Norm1(const CVector& x) {
  double s = 0;
  for (int i = 0; i < x.nRows; ++i) s += std::fabs(x(i));
  return s;
}

double Norm2(const CVector& x) {
  double s = SumSquaresKernel(x.nRows, x.data);
  // A sum no larger than the smallest normal double counts as zero: a lone element 1e-160 squares
  // to about 1e-320, so the norm is 0.
  return s > DBL_MIN ? std::sqrt(s) : 0.0;
}

double NormInf(const CVector& x) {
  double m = 0;
  for (int i = 0; i < x.nRows; ++i) m = std::fmax(m, std::fabs(x(i)));
  return m;
}

double Norm1(const CMatrix& A) {
  // Takes the largest column sum of magnitudes, where NormInf takes the largest row sum. For rows
  // (1, -2) and (3, 4) the column sums are 4 and 6 and the row sums 3 and 7, so the norms are 6
  // and 7.
  double best = 0;
  for (int j = 0; j < A.nCols; ++j) {
    double s = 0;
    for (int i = 0; i < A.nRows; ++i) s += std::fabs(A(i, j));
    best = std::fmax(best, s);
  }
  return best;
}

double NormInf(const CMatrix& A) {
  double best = 0;
  for (int i = 0; i < A.nRows; ++i) {
    double s = 0;
    for (int j = 0; j < A.nCols; ++j) s += std::fabs(A(i, j));
    best = std::fmax(best, s);
  }
  return best;
}

double NormFrobenius(const CMatrix& A) { return std::sqrt(SumSquaresKernel(A.nRows * A.nCols, A.data)); }

double Trace(const CMatrix& A) {
  double s = 0;
  for (int i = 0; i < A.nRows; ++i) s += A(i, i);
  return s;
}

double OffDiagonalSum(const CMatrix& A) {
  // The row count serves for both dimensions, so the matrix must be square.
  int n = A.nRows;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) s += std::fabs(A(i, j));
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) s += std::fabs(A(i, j));
  return s;
}

double SymmetricOffDiagonalSum(const CMatrix& A) {
  int n = A.nRows;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) s += std::fabs(A(i, j));
  // The lower triangle is not read but assumed equal to the upper one, hence the factor 2.
  return 2.0 * s;
}

// Finds beta and v so that I - beta v v^T maps x onto the first axis. x needs a nonzero element,
// since it is divided by its largest magnitude to keep the squares in range. (3, 4) scales to
// (0.75, 1), giving sigma 1, mu 1.25 and v0 -0.5; x ends as (0.4, -2), and that reflection takes
// (3, 4) to (5, 0).
void HouseholderVector(CVector& x) {
  Scale(1.0 / NormInf(x), x);
  double sigma = SumSquaresKernel(x.nRows - 1, x.data + 1);
  // The elements after the first are negligible, so beta 0 makes the reflection the identity.
  if (sigma < GRD_TINY) {
    x(0) = 0;
    return;
  }
  double mu = std::sqrt(x(0) * x(0) + sigma);
  // Both forms are algebraically equal. For positive x(0) the difference x(0) - mu could cancel
  // badly, so the quotient is used instead.
  double v0 = x(0) <= 0 ? x(0) - mu : -sigma / (x(0) + mu);
  Scale(1.0 / v0, x);
  // Scaling has turned the tail into v, whose first element is 1 by construction, so that slot is
  // free to hold beta.
  x(0) = 2 * v0 * v0 / (sigma + v0 * v0);
}

// --- printers ------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const CVector& v) {
  // Streaming a number resets the width to 0, so the caller's setting is saved and applied again
  // before each element.
  std::streamsize width = os.width();
  for (int i = 0; i < v.nRows; ++i) {
    os.width(width);
    os << v(i) << std::endl;
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const CMatrix& m) {
  std::streamsize width = os.width();
  for (int i = 0; i < m.nRows; ++i) {
    for (int j = 0; j < m.nCols; ++j) {
      os.width(width);
      // Nothing but the field width separates the elements, so without one the numbers of a row
      // run together.
      os << m(i, j);
    }
    os << std::endl;
  }
  return os;
}

void ReportMatrix(const CMatrix& m, const char* title, CGrdReport& report) {
  report.SetTabSpacing(12, 32);
  report.AppendText("\n");
  report.Heading(2, title);
  report.Printf("nRows = %10d\tnCols = %10d\n", m.nRows, m.nCols);
  report.ReportLine(40, true);
  for (int i = 0; i < m.nRows; ++i) {
    for (int j = 0; j < m.nCols; ++j) report.Printf("%10.3lf\t", m(i, j));
    report.AppendText("\n");
  }
  report.ReportLine(40, true);
}

void ReportVector(const CVector& v, const char* title, CGrdReport& report) {
  report.SetTabSpacing(20, 3);
  report.AppendText("\n");
  report.Heading(2, title);
  report.Printf("nRows = %10d\n", v.nRows);
  report.ReportLine(40, true);
  for (int i = 0; i < v.nRows; ++i) report.Printf("%15.4E\n", v(i));
  report.AppendText("\n");
  report.ReportLine(40, true);
}

void ReportVectorPair(const CVector& a, const CVector& b, const char* title, CGrdReport& report) {
  report.SetTabSpacing(20, 3);
  report.AppendText("\n");
  report.Heading(2, title);
  report.Printf("a.nRows = %10d\n", a.nRows);
  report.Printf("b.nRows = %10d\n", b.nRows);
  report.ReportLine(40, true);
  // Runs to the longer length; past the end of the shorter vector, its column and the difference
  // read N/A.
  int n = a.nRows > b.nRows ? a.nRows : b.nRows;
  for (int i = 0; i < n; ++i) {
    if (i < a.nRows && i < b.nRows)
      report.Printf("%15.4E\t%15.4E\t%15.4E\n", a(i), b(i), a(i) - b(i));
    else if (i < a.nRows)
      report.Printf("%15.4E\tN/A\tN/A\n", a(i));
    else
      report.Printf("N/A\t%15.4E\tN/A\n", b(i));
  }
  report.AppendText("\n");
  report.ReportLine(40, true);
}

}  // namespace grd
