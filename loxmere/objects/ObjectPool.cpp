#include "objects/ObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Under AddressSanitizer every object comes from the heap, so a use after
// free is still caught; so also under valgrind (below).
#if defined(__SANITIZE_ADDRESS__)
#define LX_OBJECT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LX_OBJECT_POOL_OFF 1
#endif
#endif

#ifdef LX_OBJECT_POOL_OFF

void* AllocateObjectRoom(std::size_t size) { return ::operator new(size); }

void FreeObjectRoom(void* p, std::size_t) noexcept { ::operator delete(p); }

ObjectPoolCounts GetObjectPoolCounts() { return {}; }

#else

namespace {

constexpr std::size_t kUnit = 16;
constexpr std::size_t kClasses = kObjectPoolLargest / kUnit;

struct Slab {
  Slab* prev;
  Slab* next;
  void* freeList;  // rooms given back, each holding the next
  char* bump;      // the first room never handed out
  char* end;
  std::size_t live;
  std::size_t roomBytes;
  bool inPartial;  // in its class's list of slabs with room
};

constexpr std::size_t kHeader = (sizeof(Slab) + 63) / 64 * 64;

struct SizeClass {
  Slab* partial = nullptr;  // slabs with room, the one handing out first
  std::size_t slabs = 0;
};

// Emptied slabs kept for the next objects, of any class; each is given
// back to the system as free when needed, so while the system has memory
// to spare the next objects find their room already there instead of the
// system clearing fresh pages for them.
constexpr std::size_t kSpareSlabs = 128;

struct Pool {
  std::mutex lock;
  SizeClass classes[kClasses];
  std::size_t live = 0;
  std::size_t slabs = 0;
  Slab* spare[kSpareSlabs] = {};
  std::size_t spares = 0;
};

Pool& ThePool()
{
  static Pool* pool = new Pool;  // never destroyed: objects may outlive static teardown
  return *pool;
}

Slab* SlabOf(void* p)
{
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kObjectSlabBytes - 1));
}

void LinkPartial(SizeClass& c, Slab* s)
{
  s->prev = nullptr;
  s->next = c.partial;
  if (c.partial)
    c.partial->prev = s;
  c.partial = s;
  s->inPartial = true;
}

void UnlinkPartial(SizeClass& c, Slab* s)
{
  if (s->prev)
    s->prev->next = s->next;
  else
    c.partial = s->next;
  if (s->next)
    s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  s->inPartial = false;
}

// A slab aligned to its own size, so a room finds its slab by its address.
Slab* MapSlab()
{
  const std::size_t span = 2 * kObjectSlabBytes;
  void* m = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t aligned = (start + kObjectSlabBytes - 1) & ~(kObjectSlabBytes - 1);
  if (aligned > start)
    ::munmap(m, aligned - start);
  if (const std::uintptr_t tail = start + span - (aligned + kObjectSlabBytes))
    ::munmap(reinterpret_cast<void*>(aligned + kObjectSlabBytes), tail);
  ::madvise(reinterpret_cast<void*>(aligned), kObjectSlabBytes, MADV_HUGEPAGE);
  return reinterpret_cast<Slab*>(aligned);
}

// A kept slab, or a new one, handing out rooms of roomBytes from its start.
Slab* TakeSlab(Pool& pool, std::size_t roomBytes)
{
  Slab* s = pool.spares > 0 ? pool.spare[--pool.spares] : MapSlab();
  const auto aligned = reinterpret_cast<std::uintptr_t>(s);
  s->prev = s->next = nullptr;
  s->freeList = nullptr;
  s->bump = reinterpret_cast<char*>(aligned) + kHeader;
  s->end = reinterpret_cast<char*>(aligned) + kObjectSlabBytes;
  s->live = 0;
  s->roomBytes = roomBytes;
  s->inPartial = false;
  return s;
}

bool IsFull(const Slab* s) { return !s->freeList && s->bump + s->roomBytes > s->end; }

// Whether the process runs under valgrind, which preloads its own library:
// then the heap serves every object, so its checks see them.
bool UnderValgrind()
{
  static const bool under = [] {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload") != nullptr;
  }();
  return under;
}

}  // namespace

void* AllocateObjectRoom(std::size_t size)
{
  if (size > kObjectPoolLargest || UnderValgrind())
    return ::operator new(size);
  const std::size_t index = size == 0 ? 0 : (size - 1) / kUnit;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  SizeClass& c = pool.classes[index];
  Slab* s = c.partial;
  if (!s) {
    s = TakeSlab(pool, (index + 1) * kUnit);
    LinkPartial(c, s);
    ++c.slabs;
    ++pool.slabs;
  }
  void* room;
  if (s->freeList) {
    room = s->freeList;
    s->freeList = *static_cast<void**>(room);
  } else {
    room = s->bump;
    s->bump += s->roomBytes;
  }
  ++s->live;
  ++pool.live;
  if (IsFull(s))
    UnlinkPartial(c, s);
  return room;
}

void FreeObjectRoom(void* p, std::size_t size) noexcept
{
  if (!p)
    return;
  if (size > kObjectPoolLargest || UnderValgrind()) {
    ::operator delete(p);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  Slab* s = SlabOf(p);
  SizeClass& c = pool.classes[(s->roomBytes - 1) / kUnit];
  *static_cast<void**>(p) = s->freeList;
  s->freeList = p;
  --s->live;
  --pool.live;
  if (!s->inPartial)
    LinkPartial(c, s);
  if (s->live == 0) {
    // Kept while it is the class's only slab with room, so a class that
    // makes and frees one object at a time does not map a slab each time.
    if (s->prev || s->next) {
      UnlinkPartial(c, s);
      --c.slabs;
      --pool.slabs;
      if (pool.spares < kSpareSlabs && ::madvise(s, kObjectSlabBytes, MADV_FREE) == 0)
        pool.spare[pool.spares++] = s;
      else
        ::munmap(s, kObjectSlabBytes);
    } else {
      // It stays, handing out from its start again.
      s->freeList = nullptr;
      s->bump = reinterpret_cast<char*>(s) + kHeader;
    }
  }
}

ObjectPoolCounts GetObjectPoolCounts()
{
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return {pool.live, pool.slabs, pool.spares};
}

#endif
