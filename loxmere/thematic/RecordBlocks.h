// Helpers of the record classes: creation that turns heap exhaustion into
// the class library's memory exception, the type check of CopyFromRecord,
// and malloc blocks of record entries (the blocks the undo journal takes).
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "afx/afx.h"
#include "attributes/MemoryBlocks.h"
#include "shell/Messages.h"
#include "thematic/MapTypeData.h"

template <class T, class... Args>
T* NewRecord(Args&&... args)
{
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

// The source as the record class T; another type is an internal error.
template <class T>
const T& RecordOfType(const MapTypeData& source, int typeCode)
{
  const T* typed = source.typeId == typeCode ? dynamic_cast<const T*>(&source) : nullptr;
  if (!typed) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return *typed;
}

// A malloc block of n default entries (null for n <= 0).
template <class T>
T* NewEntries(int n)
{
  if (n <= 0)
    return nullptr;
  if (n > 0x7FFFFFFF / static_cast<int>(sizeof(T)))
    AfxThrowMemoryException();
  T* block = static_cast<T*>(CheckedMalloc(n * static_cast<int>(sizeof(T))));
  for (int i = 0; i < n; ++i)
    new (block + i) T();
  return block;
}

// A malloc copy of n entries (null for a null block or n <= 0). The
// entries are copied byte for byte, automation wrappers included: the
// caller clears those.
template <class T>
T* DuplicateEntries(const T* entries, int n)
{
  if (!entries || n <= 0)
    return nullptr;
  if (n > 0x7FFFFFFF / static_cast<int>(sizeof(T)))
    AfxThrowMemoryException();
  T* block = static_cast<T*>(CheckedMalloc(n * static_cast<int>(sizeof(T))));
  std::memcpy(static_cast<void*>(block), entries, static_cast<size_t>(n) * sizeof(T));
  return block;
}
