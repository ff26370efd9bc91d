// Helpers the vertex objects share: reading and copying the malloc blocks
// of their records, and the line changes made through the journal.
#pragma once

#include <cstdlib>
#include <cstring>

#include "VoDivUze3/vkc.h"
#include "afx/Archive.h"
#include "afx/Exceptions.h"

// Reads n elements into a malloc block grown in steps, so that a damaged
// count ends in the end-of-file error and not in a huge allocation.
template <class T>
T* ReadRecordBlock(CArchive& ar, int n)
{
  if (n <= 0)
    return nullptr;
  constexpr int kStep = 65536;
  T* block = nullptr;
  int done = 0;
  try {
    while (done < n) {
      int k = n - done < kStep ? n - done : kStep;
      void* p = std::realloc(block, sizeof(T) * static_cast<size_t>(done + k));
      if (!p)
        AfxThrowMemoryException();
      block = static_cast<T*>(p);
      const size_t bytes = sizeof(T) * static_cast<size_t>(k);
      if (ar.Read(block + done, static_cast<UINT>(bytes)) != bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile);
      done += k;
    }
  } catch (...) {
    std::free(block);
    throw;
  }
  return block;
}

// A malloc copy of n elements (null for none).
template <class T>
T* CopyRecordBlock(const T* src, int n)
{
  if (!src || n <= 0)
    return nullptr;
  T* p = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n)));
  if (!p)
    AfxThrowMemoryException();
  std::memcpy(p, src, sizeof(T) * static_cast<size_t>(n));
  return p;
}

// The masked fields of the line (the fill) changed, the old ones recorded.
void ModifyLineRecorded(LINEBUNDLE* line, WORD mask, const LINEBUNDLE* source);
void ModifyFillRecorded(FILLBUNDLE* fill, WORD mask, const FILLBUNDLE* source);
// Objects pasted at another scale (notification 9): a width in page units
// (width -1) becomes thousandths of an inch, the real width times the
// factor times 1000, truncated and clamped to 0..500. False when the width
// was not in page units.
bool ApplyPasteScale(LINEBUNDLE* line, const void* factor);
