// Global and local memory blocks (clipboard data, buffers handed between
// calls). A handle is the address of the block itself, so GMEM_FIXED and
// GMEM_MOVEABLE blocks work alike; blocks never move.
#pragma once

#include "win/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Null when memory is exhausted (ERROR_NOT_ENOUGH_MEMORY).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The new block (the old one is freed) or null (the old one stays).
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null on success, the block when it is not one of ours.
HGLOBAL GlobalFree(HGLOBAL block);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);  // FALSE once the lock count is 0
SIZE_T GlobalSize(HGLOBAL block);  // 0 for null or a foreign block

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);

namespace lxwin {
// Asks for huge pages under the 2 MB-aligned part of a large block (4 MB or
// more), so that its first touches fault once per 2 MB rather than every
// 4 KB. A hint only: nothing changes for the block's user.
void AdviseHugePages(const void* start, SIZE_T bytes);
}  // namespace lxwin
