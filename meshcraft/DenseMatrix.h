// Dense vectors and row-major matrices of doubles with the elementary
// rearrangements, products, norms and printers of the linear solvers.
// Shapes are the caller's responsibility; outputs are resized by the
// operation and must be distinct from its inputs.
#pragma once

#include <iosfwd>

namespace grd {

class CGrdReport;

class CVector {
 public:
  CVector() = default;
  explicit CVector(int n) { Resize(n); }
  CVector(const CVector& v);
  CVector& operator=(const CVector& v);
  ~CVector();

  // Keeps the elements when n is the current size; otherwise n zeros.
  void Resize(int n);
  void Fill(double a);

  int nRows = 0;
  double* data = nullptr;

  double& operator()(int i) { return data[i]; }
  double operator()(int i) const { return data[i]; }
  double& operator[](int i) { return data[i]; }
  double operator[](int i) const { return data[i]; }
  double* Data() { return data; }
  const double* Data() const { return data; }
  int Size() const { return nRows; }
};

class CMatrix {
 public:
  CMatrix() = default;
  CMatrix(int rows, int cols) { Resize(rows, cols); }
  CMatrix(const CMatrix& m);
  CMatrix& operator=(const CMatrix& m);
  ~CMatrix();

  // Keeps the elements when the shape is unchanged; otherwise zeros.
  void Resize(int rows, int cols);
  void Fill(double a);

  int nRows = 0;
  int nCols = 0;
  double* data = nullptr;

  double& operator()(int i, int j) { return data[i * nCols + j]; }
  double operator()(int i, int j) const { return data[i * nCols + j]; }
  double* Row(int i) { return data + i * nCols; }
  const double* Row(int i) const { return data + i * nCols; }
  double* Data() { return data; }
  const double* Data() const { return data; }
};

void Zero(CMatrix& m);
void Identity(CMatrix& m, int n);

void SetRow(const CVector& v, int i, CMatrix& m);
void SetColumn(const CVector& v, int j, CMatrix& m);
void SetDiagonal(const CVector& v, CMatrix& m);
void GetRow(const CMatrix& m, int i, CVector& v);
void GetColumn(const CMatrix& m, int j, CVector& v);
void GetDiagonal(const CMatrix& m, CVector& v);
void Concatenate(const CVector& a, const CVector& b, CVector& out);
// [A B; G H]
void BlockMatrix(const CMatrix& A, const CMatrix& B, const CMatrix& G, const CMatrix& H, CMatrix& M);
// [A B^T; B H]
void SymmetricBlockMatrix(const CMatrix& A, const CMatrix& B, const CMatrix& H, CMatrix& M);
// [A; B]
void StackRows(const CMatrix& A, const CMatrix& B, CMatrix& M);
void Transpose(const CMatrix& a, CMatrix& t);

void Add(const CVector& a, const CVector& b, CVector& out);
void Subtract(const CVector& a, const CVector& b, CVector& out);
void Add(const CMatrix& A, const CMatrix& B, CMatrix& P);
void Subtract(const CMatrix& A, const CMatrix& B, CMatrix& P);
void OuterProduct(const CVector& x, const CVector& y, CMatrix& m);
void Scale(double a, CVector& x);
void Scale(double a, CMatrix& m);
// y += a x
void AddScaled(CVector& y, double a, const CVector& x);
// y = a y + z
void ScaleAndAdd(double a, CVector& y, const CVector& z);
void Multiply(const CMatrix& A, const CVector& x, CVector& y);
void TransposeMultiply(const CMatrix& A, const CVector& x, CVector& y);
void Multiply(const CMatrix& A, const CMatrix& B, CMatrix& P);
void TransposeMultiply(const CMatrix& A, const CMatrix& B, CMatrix& P);
void MultiplyTranspose(const CMatrix& A, const CMatrix& B, CMatrix& P);
void TransposeMultiplyTranspose(const CMatrix& A, const CMatrix& B, CMatrix& P);
void Dot(const CVector& x, const CVector& y, double& out);
// x^T A y
void BilinearForm(const CVector& x, const CMatrix& A, const CVector& y, double& out);
// x^T A^T y
void TransposeBilinearForm(const CVector& x, const CMatrix& A, const CVector& y, double& out);

double Norm1(const CVector& x);
double Norm2(const CVector& x);
double NormInf(const CVector& x);
double Norm1(const CMatrix& A);
double NormInf(const CMatrix& A);
double NormFrobenius(const CMatrix& A);
double Trace(const CMatrix& A);
double OffDiagonalSum(const CMatrix& A);
double SymmetricOffDiagonalSum(const CMatrix& A);

// In place: beta in x(0), the reflector (first element 1, not stored) in x(1..).
void HouseholderVector(CVector& x);

std::ostream& operator<<(std::ostream& os, const CVector& v);
std::ostream& operator<<(std::ostream& os, const CMatrix& m);
void ReportMatrix(const CMatrix& m, const char* title, CGrdReport& report);
void ReportVector(const CVector& v, const char* title, CGrdReport& report);
void ReportVectorPair(const CVector& a, const CVector& b, const char* title, CGrdReport& report);

}  // namespace grd
