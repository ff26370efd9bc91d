// Work arrays.
#include <gtest/gtest.h>

#include <new>

#include "meshcraft/WorkArrays.h"

using namespace grd;

// Checks that the arrays keep count and capacity apart, zero or fill only the counted elements,
// copy by value and refuse oversized blocks. Elements beyond the count stay readable through
// Data() while the block is kept, and the tests use this to see what Resize and Fill leave alone.
TEST(WorkArrays, AllocateZeroesAndFillsOnlyTheCount) {
  CDoubleArray a;
  a.Allocate(5);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a.Capacity(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0.0);
  a.Fill(2.5);
  a.Resize(3);  // smaller: keeps the block, zeroes the first three
  EXPECT_EQ(a.Capacity(), 5);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a.Data()[4], 2.5);
  a.Fill(7);
  EXPECT_EQ(a[2], 7.0);
  EXPECT_EQ(a.Data()[3], 2.5);  // beyond the count: untouched
}

TEST(WorkArrays, ReserveDiscardsAndResizeGrows) {
  CDoubleArray a(4, 1.0);
  const double* before = a.Data();
  // Asking for no more than the present capacity must keep the block, so pointers into it stay
  // valid.
  a.Reserve(4);
  EXPECT_EQ(a.Data(), before);
  a.Reserve(8);
  EXPECT_EQ(a.Capacity(), 8);
  EXPECT_EQ(a.Count(), 4);  // the count is not changed
  a.Resize(10);
  EXPECT_EQ(a.Capacity(), 10);
  EXPECT_EQ(a[9], 0.0);
  CDoubleArray empty(0);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_NE(empty.Data(), nullptr);
}

TEST(WorkArrays, AssignmentCopiesCountAndValues) {
  CDoubleArray a(3, 4.0), b(1, 0.0);
  b = a;
  EXPECT_EQ(b.Count(), 3);
  EXPECT_EQ(b[2], 4.0);
  a[2] = 1;
  EXPECT_EQ(b[2], 4.0);
  CDoubleArray big(10), small(2, 9.0);
  // The larger block is reused: the count drops to 2 while the capacity stays 10.
  big = small;
  EXPECT_EQ(big.Capacity(), 10);
  EXPECT_EQ(big.Count(), 2);
}

TEST(WorkArrays, TwoDimensional) {
  CDoubleArray2D m(3, 4);
  // Rows are stored one after another, so At(2, 3) lies 2 * 4 + 3 = 11 elements from the start.
  EXPECT_EQ(m.At(2, 3) - m.At(0, 0), 11);
  EXPECT_EQ(m.At(1, 0) - m.At(0, 0), 4);
  *m.At(2, 1) = 5;
  EXPECT_EQ(m.Elements()[9], 5.0);
  m.Fill(1.5);
  EXPECT_EQ(*m.At(0, 3), 1.5);
  CIntArray2D k(2, 2, 7);
  EXPECT_EQ(*k.At(1, 1), 7);
  CPointArray p(2);
  EXPECT_EQ(p[1].y, 0.0);
}

TEST(WorkArrays, OversizedBlocksThrowBadAlloc) {
  CDoubleArray a;
  EXPECT_THROW(a.Allocate(1 << 29), std::bad_alloc);
  EXPECT_THROW(a.Allocate(-1), std::bad_alloc);
  EXPECT_EQ(a.Count(), 0);
  CDoubleArray2D m;
  // The product is 2^32 elements, which would wrap to 0 in 32 bits.
  EXPECT_THROW(m.Resize(1 << 16, 1 << 16), std::bad_alloc);
  CByteArray bytes;
  bytes.Allocate(1000);  // a byte array's limit is in bytes too
  EXPECT_EQ(bytes.Count(), 1000);
}
