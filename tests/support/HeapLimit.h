// The address space of the test process limited for the length of a scope
// to what it uses now and `headroom` bytes more, so that a large block
// cannot be had (tests of what exhausting the heap does).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace lxtest {

class HeapLimit {
 public:
  explicit HeapLimit(size_t headroom)
  {
    getrlimit(RLIMIT_AS, &m_old);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1)
        pages = 0;
      std::fclose(f);
    }
    rlimit lim = m_old;
    lim.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    m_ok = pages > 0 && setrlimit(RLIMIT_AS, &lim) == 0;
  }
  ~HeapLimit() { setrlimit(RLIMIT_AS, &m_old); }
  HeapLimit(const HeapLimit&) = delete;
  HeapLimit& operator=(const HeapLimit&) = delete;
  // False when the limit could not be set.
  bool ok() const { return m_ok; }

 private:
  rlimit m_old{};
  bool m_ok = false;
};

}  // namespace lxtest
