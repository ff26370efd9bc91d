// A termination signal sent to the program by its id runs the program's own
// end once; a second one is left to the system.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "afx/Wnd.h"
#include "shell/TerminationSignal.h"

namespace {

TEST(TerminationSignal, TheFirstSignalRunsTheEndAndTheHandlerIsThenTheSystemsAgain)
{
  std::atomic<int> ends{0};
  EndOnTerminationSignal([&] { ++ends; });
  ASSERT_EQ(::raise(SIGTERM), 0);  // the process lives on: the end is the program's
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // the end runs on the user-interface thread, this one
  while (ends == 0 && std::chrono::steady_clock::now() < until) {
    AfxPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ends, 1);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
