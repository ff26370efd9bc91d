// Plain heap blocks of the run-time library's heap (malloc, realloc, free)
// whose allocation never returns null: heap exhaustion throws the class
// library's memory exception.
#pragma once

// A new block of count bytes (not cleared); a count of 0 gives a valid
// block. A negative count is refused like an exhausted heap.
void* CheckedMalloc(int count);
// Resizes the block (null: a new one), keeping its leading bytes; on
// failure the exception leaves the old block valid and owned by the caller.
// A count of 0 keeps a block of one byte, so the caller never holds a
// released pointer.
void* CheckedRealloc(void* block, int count);
// Releases the block; null is ignored.
void FreeIfSet(void* block);
// A copy of the whole block as the heap records its size (null for null).
// Defined with the undo journal (base/UndoEntries.cpp).
void* DuplicateBlock(const void* block);
