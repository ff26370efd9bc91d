// Small pieces shared by the symbol, prism, pin, territory and grid-based
// records: private copies of opaque heap blocks whose byte size the record
// keeps, and COLORREF values in archives.
#pragma once

#include <cstring>

#include "afx/Archive.h"
#include "base/MemoryBlocks.h"
#include "win/win.h"

// A private copy of `bytes` bytes of a block (null for none).
inline void* CopyHeapBytes(const void* block, int bytes)
{
  if (!block || bytes <= 0)
    return nullptr;
  void* copy = CheckedMalloc(bytes);
  std::memcpy(copy, block, static_cast<size_t>(bytes));
  return copy;
}

inline void WriteColor(CArchive& ar, COLORREF c) { ar << static_cast<DWORD>(c); }
inline COLORREF ReadColor(CArchive& ar)
{
  DWORD c = 0;
  ar >> c;
  return c;
}
