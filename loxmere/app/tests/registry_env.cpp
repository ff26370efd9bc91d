// Every test of this program keeps its settings in a registry store of its
// own, never in the user's: a store file per run unless a fixture names one.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_runStore;

const bool kRunStore = [] {
  g_runStore = "/tmp/lx_app_tests_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", g_runStore.c_str(), 1);
  std::atexit([] { std::remove(g_runStore.c_str()); });
  return true;
}();
}  // namespace
