// Synchronisation under the system's names, over the standard library:
// critical sections (recursive, like the system's), events (manual and
// automatic reset), waits, interlocked counters and Sleep.
#pragma once

#include <atomic>
#include <mutex>

#include "win/types.h"

// ---------------------------------------------------------------------------
// Critical sections: the owning thread may enter again; each Enter needs a
// Leave. The record holds its mutex, so it must not be copied or moved.
struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// ---------------------------------------------------------------------------
// Events and waits
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// An event. A manual-reset event stays set until ResetEvent and releases
// every waiter; an automatic-reset event releases one waiter and is reset by
// that release. The name is ignored (events are not shared between
// processes). Null when the event cannot be made.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_TIMEOUT after timeout ms (INFINITE: no limit), or
// WAIT_FAILED for a handle that is not a waitable object
// (ERROR_INVALID_HANDLE).
DWORD WaitForSingleObject(HANDLE object, DWORD timeout);
// WAIT_OBJECT_0 + index of the first signalled object (waitAll false), or
// WAIT_OBJECT_0 when all are signalled at once (waitAll true).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeout);
// Closes an event handle; the object lives on while a wait still uses it.
BOOL CloseHandle(HANDLE object);

// ---------------------------------------------------------------------------
// Interlocked operations: sequentially consistent, on a plain LONG (through
// std::atomic_ref) or on a std::atomic<LONG>. Increment and Decrement return
// the new value, Exchange and CompareExchange the old one.
inline LONG InterlockedIncrement(LONG* p) { return std::atomic_ref<LONG>(*p).fetch_add(1) + 1; }
inline LONG InterlockedDecrement(LONG* p) { return std::atomic_ref<LONG>(*p).fetch_sub(1) - 1; }
inline LONG InterlockedExchange(LONG* p, LONG v) { return std::atomic_ref<LONG>(*p).exchange(v); }
inline LONG InterlockedExchangeAdd(LONG* p, LONG v) {
  return std::atomic_ref<LONG>(*p).fetch_add(v);
}
inline LONG InterlockedCompareExchange(LONG* p, LONG exchange, LONG comparand) {
  std::atomic_ref<LONG>(*p).compare_exchange_strong(comparand, exchange);
  return comparand;
}
inline LONG InterlockedIncrement(std::atomic<LONG>* p) { return p->fetch_add(1) + 1; }
inline LONG InterlockedDecrement(std::atomic<LONG>* p) { return p->fetch_sub(1) - 1; }
inline LONG InterlockedExchange(std::atomic<LONG>* p, LONG v) { return p->exchange(v); }
inline LONG InterlockedExchangeAdd(std::atomic<LONG>* p, LONG v) { return p->fetch_add(v); }
inline LONG InterlockedCompareExchange(std::atomic<LONG>* p, LONG exchange, LONG comparand) {
  p->compare_exchange_strong(comparand, exchange);
  return comparand;
}

// ---------------------------------------------------------------------------
void Sleep(DWORD milliseconds);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
