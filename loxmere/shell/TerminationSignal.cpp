#include "shell/TerminationSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "afx/UiThread.h"

namespace {

int g_pipe[2] = {-1, -1};
std::mutex g_endLock;
std::function<void()> g_end;

// Only what is safe in a signal handler: one byte into the pipe.
void OnTerminationSignal(int)
{
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// Waits on the pipe beside the user-interface thread and hands the end to it.
void WaitForSignal()
{
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n == 1)
      break;
    if (n < 0 && errno == EINTR)
      continue;
    return;
  }
  std::function<void()> end;
  {
    std::lock_guard<std::mutex> lock(g_endLock);
    end = g_end;
  }
  if (end)
    AfxRunOnUiThread(end);
}

}  // namespace

void EndOnTerminationSignal(std::function<void()> end)
{
  {
    std::lock_guard<std::mutex> lock(g_endLock);
    g_end = std::move(end);
  }
  if (g_pipe[0] >= 0)
    return;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  std::thread(WaitForSignal).detach();
  struct sigaction sa {};
  sa.sa_handler = &OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}
