/*
 * Gives critical sections, events, waits and thread helpers over the standard library. Critical
 * sections forward to the recursive mutex in their record, while events live in one table from
 * handle to shared object. Creating, setting, resetting, closing and waiting all take g_lock; a
 * wait then sleeps on g_changed until its predicate finds the events it needs and resets the
 * automatic ones. Only events are in the table, so any other handle ends in ERROR_INVALID_HANDLE.
 */
#include "win/sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "win/files.h"

namespace {

struct Event {
  bool manualReset;
  bool signalled;
};

// All events share one lock and one condition: a change of any event wakes
// the waiters, which then look at the objects they wait for. Handles map to
// shared objects, so a wait keeps its event alive when the handle is closed
// meanwhile.
std::mutex g_lock;
std::condition_variable g_changed;
std::unordered_map<HANDLE, std::shared_ptr<Event>> g_events;
// Only counts up (0x10000, 0x10004, ...), so a closed handle's value is not given to the next
// event.
ULONG_PTR g_nextHandle = 0x10000;

// The caller must hold g_lock.
std::shared_ptr<Event> Find(HANDLE h) {
  auto it = g_events.find(h);
  return it == g_events.end() ? nullptr : it->second;
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION*) {}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION*, DWORD) { return TRUE; }

void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION*) {}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto ev = std::make_shared<Event>(Event{manualReset != FALSE, initialState != FALSE});
  std::lock_guard<std::mutex> lock(g_lock);
  HANDLE h = reinterpret_cast<HANDLE>(g_nextHandle);
  g_nextHandle += 4;
  g_events.emplace(h, std::move(ev));
  return h;
}

namespace {

BOOL SetSignal(HANDLE h, bool signalled) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto ev = Find(h);
    if (!ev) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    ev->signalled = signalled;
  }
  // Outside the lock, so woken threads need not block on it at once. All are woken because one
  // condition serves every event: a single wake-up could reach a thread waiting for another one. A
  // reset cannot satisfy a wait and wakes nobody.
  if (signalled) g_changed.notify_all();
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE h) { return SetSignal(h, true); }

BOOL ResetEvent(HANDLE h) { return SetSignal(h, false); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeout) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(g_lock);
  std::vector<std::shared_ptr<Event>> events;
  for (DWORD i = 0; i < count; ++i) {
    auto ev = Find(objects[i]);
    if (!ev) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    events.push_back(std::move(ev));
  }
  DWORD result = WAIT_TIMEOUT;
  // Runs with g_lock held, so testing and resetting are one step and no two waiters take the same
  // automatic-reset signal.
  auto ready = [&] {
    if (waitAll) {
      for (auto& ev : events)
        if (!ev->signalled) return false;
      // Reset only after all were found set; an unfinished wait leaves the signals to others.
      for (auto& ev : events)
        if (!ev->manualReset) ev->signalled = false;
      result = WAIT_OBJECT_0;
      return true;
    }
    // The lowest signalled index wins, and later signalled events stay set.
    for (DWORD i = 0; i < count; ++i)
      if (events[i]->signalled) {
        if (!events[i]->manualReset) events[i]->signalled = false;
        result = WAIT_OBJECT_0 + i;
        return true;
      }
    return false;
  };
  if (timeout == INFINITE) {
    g_changed.wait(lock, ready);
  } else {
    // A timeout of 0 tests once without sleeping; result stays WAIT_TIMEOUT unless the predicate
    // succeeds.
    g_changed.wait_for(lock, std::chrono::milliseconds(timeout), ready);
  }
  return result;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeout) {
  return WaitForMultipleObjects(1, &object, FALSE, timeout);
}

BOOL CloseHandle(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_events.erase(h) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
