/*
 * Hands out heap blocks whose handle is the block's own address, and keeps a table of them with
 * size and lock count under one mutex. Allocate enters a block; the lock, size, resize and free
 * calls look a handle up there and set ERROR_INVALID_HANDLE when it is absent. The Local calls
 * share the table, so either family can free the other's blocks. AdviseHugePages stands apart and
 * uses no table.
 */
#include "win/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/files.h"

namespace {

struct BlockInfo {
  SIZE_T size;
  unsigned locks;
};

// Every block handed out, so that foreign or freed handles are recognised
// instead of being dereferenced.
std::mutex g_blockLock;
std::unordered_map<void*, BlockInfo> g_blocks;

void* Allocate(UINT flags, SIZE_T bytes) {
  // A block of 0 bytes still gets an address of its own.
  void* p =
      (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_blockLock);
  g_blocks[p] = BlockInfo{bytes, 0};
  return p;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes); }

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(g_blockLock);
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const SIZE_T old = it->second.size;
  if (bytes <= old) {  // shrinking keeps the block where it is
    it->second.size = bytes;
    return block;
  }
  // Growing may move the block, so it needs GMEM_MOVEABLE in this call's flags and no lock held,
  // as a locked pointer may be in use.
  if (!(flags & GMEM_MOVEABLE) || it->second.locks > 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  g_blocks.erase(it);
  void* p = std::realloc(block, bytes);
  if (!p) {
    g_blocks[block] = BlockInfo{old, 0};
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Clears from the recorded size, not the heap's: 100 bytes cut to 40 and then grown to 60 get
  // bytes 40 to 59 zeroed.
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
  g_blocks[p] = BlockInfo{bytes, 0};
  return p;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_blockLock);
    // The entry goes before the memory. Were the memory freed first, another thread could be given
    // the same address and enter it, and this erase would drop that new entry.
    if (g_blocks.erase(block) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return block;
    }
  }
  std::free(block);
  return nullptr;
}

void* GlobalLock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_blockLock);
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return block;
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_blockLock);
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // Reaching 0 returns FALSE as well; NO_ERROR tells it from the ERROR_NOT_LOCKED case.
  if (--it->second.locks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

SIZE_T GlobalSize(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_blockLock);
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes); }

HLOCAL LocalFree(HLOCAL block) { return GlobalFree(block); }

namespace lxwin {
void AdviseHugePages(const void* start, SIZE_T bytes)
{
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (!start || bytes < 2 * kHuge)
    return;
  // Rounds the start up and the end down to 2 MB: a 4 MB block at 3 MB ends at 7 MB, so the range
  // is 4 MB to 6 MB.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHuge - 1);
  if (to > from)
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
}  // namespace lxwin
