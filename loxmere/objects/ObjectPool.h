// The store display objects are allocated from.
//
// A map of a million pins makes two million small objects in one command.
// Taken one by one from the heap, each new page of them is a page fault of
// its own, and on a busy machine those faults cost more than building the
// objects. The pool hands out objects of up to kObjectPoolLargest bytes from
// slabs of kObjectSlabBytes, each slab serving one size class (a multiple of
// 16 bytes) and asking the system for huge pages. A freed object's room goes
// back to its slab's free list; a slab with no live object left goes back to
// the system, except the last one of its class: given back as free when
// needed and kept, up to a bound, for the next objects of any class, so
// that objects made again after others were freed (a file imported again
// after its document was closed) do not have the system clear their pages
// anew.
//
// Every display object comes from here through DisplayObject's own
// operator new and delete, so each way an object is deleted (directly, by its
// list, by the undo journal releasing what it held) returns it to the pool.
// Thread-safe: drawing threads may make and free objects of their own.
#pragma once

#include <cstddef>

inline constexpr std::size_t kObjectSlabBytes = std::size_t{2} << 20;
inline constexpr std::size_t kObjectPoolLargest = 1024;

// Room for an object of size bytes (larger ones come from the heap); throws
// std::bad_alloc when the system has no memory left.
void* AllocateObjectRoom(std::size_t size);
// Gives back the room of an object of size bytes (the size it was made with).
void FreeObjectRoom(void* p, std::size_t size) noexcept;

// The pool's counts, for tests: live objects, slabs serving a size class,
// and emptied slabs kept (given back as free when needed).
struct ObjectPoolCounts {
  std::size_t liveObjects = 0;
  std::size_t slabs = 0;
  std::size_t spareSlabs = 0;
};
ObjectPoolCounts GetObjectPoolCounts();
