/*
 * Wraps malloc, realloc and free so that a failed or negative-sized request throws instead of
 * returning null.
 */
#include "base/MemoryBlocks.h"

#include <cstdlib>

#include "afx/Exceptions.h"

void* CheckedMalloc(int count) {
  if (count < 0) AfxThrowMemoryException();
  // A zero count asks for one byte, since malloc(0) may return null and pass for exhaustion.
  void* p = std::malloc(count ? static_cast<size_t>(count) : 1);
  if (!p) AfxThrowMemoryException();
  return p;
}

void* CheckedRealloc(void* block, int count) {
  if (!block) return CheckedMalloc(count);
  if (count < 0) AfxThrowMemoryException();
  void* p = std::realloc(block, count ? static_cast<size_t>(count) : 1);
  if (!p) AfxThrowMemoryException();
  return p;
}

void FreeIfSet(void* block) {
  if (block) std::free(block);
}
