// Helpers of the record classes: creation that turns heap exhaustion into
// the class library's memory exception, the type check of CopyFromRecord,
// and malloc blocks of record entries (the blocks the undo journal takes).
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "afx/afx.h"
#include "base/MemoryBlocks.h"
#include "core/Messages.h"
#include "VoDivUze3/Attrib.h"
#include "base/UndoEntries.h"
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

// CopyFrom and the first `count` entries of the source; a target with room
// for fewer entries is an internal error.
template <class T, class Entry>
void CopyWithEntries(T& target, const T& source, Entry* to, int room, const Entry* from, int count)
{
  if (count > room) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  target.CopyFrom(source);
  for (int i = 0; i < count; ++i)
    to[i].CopyFrom(from[i]);
}

// Clone's frame: make the record (null when it cannot be made), fill it
// (an exception on the way destroys it and goes on to the caller).
template <class T, class Make, class FillFn>
MapTypeData* CloneRecord(Make make, FillFn fill)
{
  T* copy = nullptr;
  try {
    copy = make();
  } catch (CMemoryException* e) {
    e->Delete();
    return nullptr;
  }
  try {
    fill(copy);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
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

// Announces a block a copy has just made to the open undo transaction as a
// slot that held no block (undo empties it again); nothing without an open
// transaction.
template <class T>
void AnnounceNewBlock(T** slot)
{
  T* keep = *slot;
  *slot = nullptr;
  UndoableFree(slot);
  *slot = keep;
}

// Re-index a bundle's style from the source document's table into the
// target document's table (adding the entry when the target lacks it).
// Without both tables of the kind nothing is merged.
void MergeLineStyle(LINEBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target);
void MergeFillPattern(FILLBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target);
void MergeFont(FONTBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target);
void MergeMarker(MARKERBUNDLE* rec, const MapDocStyles* source, MapDocStyles* target);
