/*
 * Checks the dense vector and matrix classes with small values worked out by hand. Sizing comes
 * first, since the products rely on it: they receive empty result objects and give them their
 * shape. Products are tested against each other, for example a product with a transpose against an
 * explicit transpose followed by a plain multiplication. The last tests cover block assembly,
 * Householder vectors and the exact text of the printers.
 */
#include "meshcraft/DenseMatrix.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "text_report.h"

using namespace grd;

TEST(DenseMatrix, SizingAndCopies) {
  CMatrix m(2, 3);
  m(1, 2) = 7;
  // Resizing to the same shape keeps the contents, while a new shape clears them. Both shapes hold
  // six elements and (1, 2) and (2, 1) are both element 5, so a buffer that was kept would still
  // show the 7.
  m.Resize(2, 3);
  EXPECT_EQ(m(1, 2), 7);
  m.Resize(3, 2);
  EXPECT_EQ(m(2, 1), 0);
  EXPECT_EQ(m(0, 0), 0);
  CVector v(4);
  v(3) = 2;
  v.Resize(4);
  EXPECT_EQ(v(3), 2);
  v.Resize(5);
  EXPECT_EQ(v(3), 0);
  CVector e(-2), e2(e);
  EXPECT_EQ(e.nRows, 0);
  EXPECT_EQ(e.data, nullptr);
  EXPECT_EQ(e2.data, nullptr);
  CMatrix z(0, 5), z2;
  z2 = z;
  EXPECT_EQ(z.nCols, 0);
  EXPECT_EQ(z2.data, nullptr);
  CMatrix id(2, 2);
  id.Fill(9);
  Identity(id, 2);
  EXPECT_EQ(id(0, 1), 0);
  EXPECT_EQ(id(1, 1), 1);
  EXPECT_THROW(CVector huge(1 << 29), std::bad_alloc);
}

TEST(DenseMatrix, NormsAndProducts) {
  CVector tiny(2);
  // The square, 1e-320, is still a nonzero subnormal, so the zero norm comes from a cutoff and not
  // from underflow.
  tiny(0) = 1e-160;
  EXPECT_EQ(Norm2(tiny), 0);
  EXPECT_EQ(NormInf(CVector()), 0);
  EXPECT_EQ(Norm1(CMatrix()), 0);
  EXPECT_EQ(NormInf(CMatrix()), 0);
  EXPECT_EQ(Trace(CMatrix()), 0);
  CMatrix a(2, 3);
  double values[6] = {1, -2, 3, -4, 5, -6};
  for (int i = 0; i < 6; ++i) a.data[i] = values[i];
  EXPECT_EQ(Norm1(a), 9);
  EXPECT_EQ(NormInf(a), 15);
  EXPECT_DOUBLE_EQ(NormFrobenius(a), std::sqrt(91.0));
  EXPECT_EQ(OffDiagonalSum(a), 6);  // leading 2 x 2: |-2| + |-4|
  EXPECT_EQ(SymmetricOffDiagonalSum(a), 4);
  CMatrix p, t, q;
  MultiplyTranspose(a, a, p);  // 2 x 2
  Transpose(a, t);
  Multiply(a, t, q);
  EXPECT_EQ(p.nRows, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.data[i], q.data[i]);
  EXPECT_EQ(p(0, 1), -4 - 10 - 18);
  CMatrix ata, ata2;
  TransposeMultiply(a, a, ata);
  Multiply(t, a, ata2);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ata.data[i], ata2.data[i]);
  CVector x(3), y;
  x(0) = 1; x(1) = 1; x(2) = 1;
  Multiply(a, x, y);
  EXPECT_EQ(y(0), 2);
  EXPECT_EQ(y(1), -5);
  double f;
  CVector u(2);
  u(0) = 1; u(1) = 2;
  BilinearForm(u, a, x, f);
  EXPECT_EQ(f, 2 - 10);
  TransposeBilinearForm(x, a, u, f);
  EXPECT_EQ(f, 2 - 10);
}

TEST(DenseMatrix, BlocksAndHouseholder) {
  CMatrix A(2, 2), B(1, 2), H(1, 1), M;
  A(0, 0) = 1; A(1, 1) = 2;
  B(0, 0) = 3; B(0, 1) = 4;
  H(0, 0) = 5;
  SymmetricBlockMatrix(A, B, H, M);
  ASSERT_EQ(M.nRows, 3);
  ASSERT_EQ(M.nCols, 3);
  EXPECT_EQ(M(0, 2), 3);
  EXPECT_EQ(M(1, 2), 4);
  EXPECT_EQ(M(2, 0), 3);
  EXPECT_EQ(M(2, 2), 5);
  CVector h(3);
  h(0) = 2;
  // Nothing below the first entry needs eliminating, so the factor stored in h(0) is zero and the
  // reflection is the identity.
  HouseholderVector(h);
  EXPECT_EQ(h(0), 0);
  CVector r(2);
  r(0) = 3; r(1) = 4;
  // The vector is replaced in place: beta goes into r(0), the tail of v into r(1), and the leading
  // 1 of v is implied.
  HouseholderVector(r);
  // (I - beta v v^T) x maps x = (0.75, 1) onto the first axis.
  double beta = r(0), v1 = r(1), dot = 0.75 + v1 * 1;
  EXPECT_NEAR(1 - beta * v1 * dot, 0, 1e-15);
}

TEST(DenseMatrix, Printers) {
  CVector a(3), b(5);
  for (int i = 0; i < 5; ++i) b(i) = i;
  TextReport report;
  ReportVectorPair(a, b, "Pair", report);
  EXPECT_NE(report.text.find("a.nRows =          3\nb.nRows =          5\n"), std::string::npos);
  EXPECT_NE(report.text.find("N/A\t    3.0000E+000\tN/A\n"), std::string::npos);
  EXPECT_NE(report.text.find("N/A\t    4.0000E+000\tN/A\n"), std::string::npos);
  EXPECT_NE(report.text.find("    0.0000E+000\t    2.0000E+000\t   -2.0000E+000\n"), std::string::npos);
  std::ostringstream os;
  // A stream drops its width after one item, so the operator has to apply the 4 to each element
  // itself.
  os.width(4);
  CMatrix m(2, 2);
  m(0, 1) = 1;
  os << m;
  EXPECT_EQ(os.str(), "   0   1\n   0   0\n");
}
