// Helpers of the geocoding tests: a file-size limit that makes writes fail
// as on a full disk (also for the superuser), and the fixture folders.
#pragma once

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace lxtest {

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = m_old;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

inline std::string GeoData(const std::string& name) { return std::string(LX_GEOCODING_TEST_DATA) + "/" + name; }

}  // namespace lxtest
