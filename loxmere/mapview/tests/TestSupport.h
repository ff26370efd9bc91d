// Shared set-up of the map view tests: a registry store of their own, so the
// view settings read by constructors are the defaults.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace mapview_test {
inline bool UsePrivateRegistry()
{
  static const bool done = [] {
    std::string path = "/tmp/lx_mapview_tests_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    return true;
  }();
  return done;
}
}  // namespace mapview_test
