// What the worksheet benchmarks share: the worksheet library started once
// over the engine of the build (LX_ENGINE_FOLDER, LX_ENGINE_FILE).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx/Wnd.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace wksbench {

inline bool Start()
{
  if (IsWksStarted())
    return true;
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.applicationName = "bench";
  return WksStartup(p) != nullptr;
}

// The engine started for a benchmark with a registry store of its own
// (/tmp/lx_bench_<name>_<pid>.reg); the run ends when the engine does not
// start.
inline void StartWithOwnRegistry(const char* name)
{
  const std::string registry = std::string("/tmp/lx_bench_") + name + "_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", registry.c_str(), 1);
  if (!Start()) {
    std::fprintf(stderr, "the worksheet engine does not start\n");
    std::exit(1);
  }
}

}  // namespace wksbench
