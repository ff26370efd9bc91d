// A socket watched from the user-interface thread's event loop.
#pragma once

#include <functional>

// Made on the user-interface thread: from then on its loop calls readable()
// when the socket can be read (or has closed) and writable() when it can be
// written, as far as Want asks for them (reads only at first). The
// callbacks run on that thread, also in a nested loop (a modal dialog).
class CSocketWatch {
public:
  CSocketWatch(int fd, std::function<void()> readable, std::function<void()> writable);
  // Stops watching; allowed inside the watch's own callbacks.
  ~CSocketWatch();
  CSocketWatch(const CSocketWatch&) = delete;
  CSocketWatch& operator=(const CSocketWatch&) = delete;
  void Want(bool read, bool write);

private:
  struct Impl;
  Impl* m;
};
