// Heap blocks that throw instead of returning null.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>

#include "afx/Exceptions.h"
#include "base/MemoryBlocks.h"
#include "testsupport/InternalError.h"

namespace {

TEST(MemoryBlocks, NullIsHarmless) {
  FreeIfSet(nullptr);
  EXPECT_EQ(DuplicateBlock(nullptr), nullptr);
  // Reallocating a null block has to act as a fresh allocation. The heap may round the size up, so
  // the check on usable size is a lower bound.
  void* p = CheckedRealloc(nullptr, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(malloc_usable_size(p), 16u);
  FreeIfSet(p);
}

TEST(MemoryBlocks, ZeroBytesGiveAValidBlock) {
  void* p = CheckedMalloc(0);
  ASSERT_NE(p, nullptr);
  void* q = CheckedRealloc(p, 0);  // kept, never released under the caller
  ASSERT_NE(q, nullptr);
  FreeIfSet(q);
}

TEST(MemoryBlocks, DuplicateCopiesTheResizedBlock) {
  auto* p = static_cast<unsigned char*>(CheckedMalloc(10));
  std::memset(p, 7, 10);
  p = static_cast<unsigned char*>(CheckedRealloc(p, 40));
  // Bytes 0 to 9 still hold 7 and bytes 10 to 39 now hold their own index, so a copy that stopped
  // at the original ten bytes would fail the comparison.
  for (int i = 10; i < 40; ++i) p[i] = static_cast<unsigned char>(i);
  auto* d = static_cast<unsigned char*>(DuplicateBlock(p));
  ASSERT_NE(d, nullptr);
  EXPECT_GE(malloc_usable_size(d), 40u);
  EXPECT_EQ(std::memcmp(p, d, 40), 0);
  FreeIfSet(p);
  FreeIfSet(d);
}

TEST(MemoryBlocks, ExhaustionThrowsAndKeepsTheOldBlock) {
  void* p = CheckedMalloc(8);
  std::memset(p, 0x5A, 8);
  // A negative count stands for a request the heap cannot satisfy.
  LX_EXPECT_THROW(CheckedMalloc(-1), CMemoryException);
  // A failed resize leaves p allocated and owned by the caller, which is why its last byte is read
  // and the block freed afterwards.
  LX_EXPECT_THROW(CheckedRealloc(p, -5), CMemoryException);
  EXPECT_EQ(static_cast<unsigned char*>(p)[7], 0x5A);
  FreeIfSet(p);
}

}  // namespace
