/*
 * Exercises events, critical sections, interlocked operations and thread ids through their
 * Windows-style calls. Tests on one thread mostly poll with a timeout of 0, so a wait reports the
 * object's present state instead of blocking. Tests with several threads pass results back through
 * captured locals and join the threads before they close or delete the object those threads use.
 * Each test creates its own objects, so the tests can run in any order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win/win.h"

namespace {

TEST(Events, AutoResetReleasesOneWaitAndResetsItself) {
  // The second argument selects auto-reset and the third makes the event start signalled, so the
  // first wait succeeds without a SetEvent.
  HANDLE ev = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(ev));
  // No thread is waiting, so the signal from SetEvent is still pending here. ResetEvent withdraws
  // it, and the 10 ms wait below has to run out.
  EXPECT_TRUE(ResetEvent(ev));
  EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(ev));
}

TEST(Events, ManualResetStaysSetUntilReset) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  // Returns at once because a manual-reset event survives successful waits. If the wait above had
  // consumed the signal, this line would block forever.
  EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
}

TEST(Events, ATimedWaitLastsAtLeastItsTimeout) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(ev, 30), WAIT_TIMEOUT);
  // One millisecond of slack is allowed: a measured difference of 29 passes for a wait of 30.
  EXPECT_GE(GetTickCount64() - t0, 29u);
  CloseHandle(ev);
}

TEST(Events, StartAndDoneEventsDriveAWorker) {
  // The pattern of a drawing thread: wait for start, work, signal done.
  HANDLE start = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Auto-reset, so each wait in the loop below uses up one round's signal and the next round
  // cannot pass on a stale one.
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  int rounds = 0;  // written by the worker only between start and done
  std::thread worker([&] {
    // The result is WAIT_OBJECT_0 plus the array index, and the lowest signalled index wins. With
    // quit at 0 and start at 1, quitting takes precedence if both are set.
    HANDLE both[2] = {quit, start};
    for (;;) {
      DWORD w = WaitForMultipleObjects(2, both, FALSE, INFINITE);
      if (w == WAIT_OBJECT_0) return;
      ASSERT_EQ(w, WAIT_OBJECT_0 + 1);
      // Must come before SetEvent(done): the main thread reads rounds as soon as its wait on done
      // returns.
      ++rounds;
      SetEvent(done);
    }
  });
  for (int i = 1; i <= 3; ++i) {
    SetEvent(start);
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(rounds, i);
  }
  // The last done has been received by now, so no round is in progress. The worker still waits on
  // these handles until join returns, hence closing them comes last.
  SetEvent(quit);
  worker.join();
  for (HANDLE h : {start, done, quit}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Events, OneSetOfAnAutoResetEventReleasesOneOfTwoWaiters) {
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(ev, 5000) == WAIT_OBJECT_0) ++released;
    });
  // Gives both threads time to start waiting. A late one loses nothing, since the signal stays set
  // until some wait takes it.
  Sleep(20);
  SetEvent(ev);
  while (released.load() == 0) Sleep(1);
  // Leaves time for a wrong second release to show up before the count is checked.
  Sleep(30);
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);  // consumed by the release
  // Frees the remaining waiter. Without it, that thread would time out after 5000 ms and the count
  // would stay at 1.
  SetEvent(ev);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 2);
  CloseHandle(ev);
}

TEST(Events, WaitAllNeedsEveryObject) {
  HANDLE a = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {a, b};
  // Only a is signalled, so waiting for all fails, and it must do so without taking the signal
  // from a.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // a was not consumed by the failed wait
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);  // both consumed
  SetEvent(b);
  // With FALSE any one object is enough. Only b is set, so the result carries its index, 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Events, ClosedOrForeignHandlesFail) {
  HANDLE ev = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(ev));
  EXPECT_FALSE(CloseHandle(ev));
  // Read directly after the failing call, because a later call may replace the thread's last
  // error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(ev));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner may enter again
  // Starts as the opposite of the expected result, so the check fails unless the thread really
  // made its attempt.
  BOOL otherGot = TRUE;
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_FALSE(otherGot);
  // Two leaves balance the Enter and the successful TryEnter. After just one, the section would
  // still be owned and the next thread would be refused.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGot);

  long counter = 0;  // plain data guarded by the section
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& th : threads) th.join();
  // 4 threads times 5000 rounds; a lost update would leave a smaller number.
  EXPECT_EQ(counter, 20000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountersAndExchanges) {
  LONG busy = 0;
  std::atomic<LONG> atomicBusy{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        InterlockedIncrement(&busy);
        InterlockedIncrement(&atomicBusy);
        // Each round adds 1, takes 1 away and adds 1 again, a net gain of 1, so busy ends at 4 *
        // 10000 = 40000 like atomicBusy.
        InterlockedDecrement(&busy);
        InterlockedIncrement(&busy);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(busy, 40000);
  EXPECT_EQ(atomicBusy.load(), 40000);

  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  // The argument order is target, new value, expected value. The return value is what the target
  // held before, so success shows as a result equal to the expected value.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  // Returns the value before the addition, unlike InterlockedIncrement, which returns the new one.
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
  EXPECT_EQ(InterlockedCompareExchange(&atomicBusy, 0, 40000), 40000);
  EXPECT_EQ(atomicBusy.load(), 0);
}

TEST(Threads, IdsDifferBetweenThreads) {
  DWORD mine = GetCurrentThreadId(), other = mine;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

}  // namespace
